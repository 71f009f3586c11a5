// The entry points of the C API that have no implementation yet.
//
// Each one answers XRV_ERROR_NOT_SUPPORTED and records "<name> is not
// supported yet" as the last error of its first handle (environment, model,
// batch or callback data; the library-wide text when it has none), through
// the null-safe helpers of internal.h.  Out-handles and out-strings that the
// caller passed are set to NULL first, so a caller that reads them anyway
// never sees garbage.  Calls that answer with a count or a yes/no instead of
// a status record the error and answer 0; calls that return a pointer
// record it and return NULL; void calls only record it.
//
// When a function gets its real implementation, delete its stub here.
#include "core/internal.h"

namespace {

template <class T>
void clear_out(T **p) {
  if (p) *p = nullptr;
}

}  // namespace


/* ---- tuning ------------------------------------------------------------ */

/* ---- models: life cycle, files and copies ------------------------------ */

/* ---- attributes: information ------------------------------------------- */

/* ---- solving ----------------------------------------------------------- */
extern "C" XRV_API int XRVoptimizebatch(XRVmodel *model, char *batchid) {
  return xrv::unsupported(model, "XRVoptimizebatch");
}

/* ---- sub-solve environments (owned by the model; NULL when none) ------- */
extern "C" XRV_API XRVenv *XRVgetconcurrentenv(XRVmodel *model, int num) {
  xrv::unsupported(model, "XRVgetconcurrentenv");
  return nullptr;
}
extern "C" XRV_API XRVenv *XRVgetmultiobjenv(XRVmodel *model, int num) {
  xrv::unsupported(model, "XRVgetmultiobjenv");
  return nullptr;
}
extern "C" XRV_API int XRVdiscardconcurrentenvs(XRVmodel *model) {
  return xrv::unsupported(model, "XRVdiscardconcurrentenvs");
}
extern "C" XRV_API int XRVdiscardmultiobjenvs(XRVmodel *model) {
  return xrv::unsupported(model, "XRVdiscardmultiobjenvs");
}

/* ---- derived models (a new model in *resultP, NULL when none) ---------- */
extern "C" XRV_API int XRVrelaxmodel(XRVmodel *model, XRVmodel **resultP) {
  clear_out(resultP);
  return xrv::unsupported(model, "XRVrelaxmodel");
}
extern "C" XRV_API int XRVfixmodel(XRVmodel *model, XRVmodel **resultP) {
  clear_out(resultP);
  return xrv::unsupported(model, "XRVfixmodel");
}
extern "C" XRV_API int XRVpresolvemodel(XRVmodel *model, XRVmodel **resultP) {
  clear_out(resultP);
  return xrv::unsupported(model, "XRVpresolvemodel");
}
extern "C" XRV_API int XRVdualmodel(XRVmodel *model, XRVmodel **resultP) {
  clear_out(resultP);
  return xrv::unsupported(model, "XRVdualmodel");
}
extern "C" XRV_API int XRVfeasibility(XRVmodel *model, XRVmodel **resultP) {
  clear_out(resultP);
  return xrv::unsupported(model, "XRVfeasibility");
}
extern "C" XRV_API int XRVlinearizemodel(XRVmodel *model, XRVmodel **resultP) {
  clear_out(resultP);
  return xrv::unsupported(model, "XRVlinearizemodel");
}
extern "C" XRV_API int XRVsinglescenariomodel(XRVmodel *model,
                                              XRVmodel **resultP) {
  clear_out(resultP);
  return xrv::unsupported(model, "XRVsinglescenariomodel");
}
extern "C" XRV_API int XRVconverttofixed(XRVmodel *model) {
  return xrv::unsupported(model, "XRVconverttofixed");
}
extern "C" XRV_API int XRVfeasrelax(XRVmodel *model, int relaxobjtype,
                                    int minrelax, double *lbpen, double *ubpen,
                                    double *rhspen, double *feasobjP) {
  return xrv::unsupported(model, "XRVfeasrelax");
}

/* ---- inside a solve callback (cbdata as the callback received it) ------ */
extern "C" XRV_API int XRVcbstoponemultiobj(XRVmodel *model, void *cbdata,
                                            int objnum) {
  return xrv::unsupported(model, "XRVcbstoponemultiobj");
}

/* ---- batch requests ---------------------------------------------------- */
extern "C" XRV_API int XRVgetbatch(XRVenv *env, const char *batchid,
                                   XRVbatch **batchP) {
  clear_out(batchP);
  return xrv::unsupported(env, "XRVgetbatch");
}
extern "C" XRV_API XRVenv *XRVgetbatchenv(XRVbatch *batch) {
  xrv::unsupported(batch, "XRVgetbatchenv");
  return nullptr;
}
extern "C" XRV_API int XRVfreebatch(XRVbatch *batch) {
  return xrv::unsupported(batch, "XRVfreebatch");
}
extern "C" XRV_API int XRVgetbatchattrflags(XRVbatch *batch,
                                            const char *attrname, int *flagsP) {
  return xrv::unsupported(batch, "XRVgetbatchattrflags");
}
extern "C" XRV_API int XRVgetbatchintattr(XRVbatch *batch,
                                          const char *attrname, int *valueP) {
  return xrv::unsupported(batch, "XRVgetbatchintattr");
}
extern "C" XRV_API int XRVgetbatchstrattr(XRVbatch *batch,
                                          const char *attrname, char **valueP) {
  clear_out(valueP);
  return xrv::unsupported(batch, "XRVgetbatchstrattr");
}
extern "C" XRV_API int XRVgetnumbatchattributes(XRVenv *env) {
  xrv::unsupported(env, "XRVgetnumbatchattributes");
  return 0;
}
extern "C" XRV_API int XRVgetbatchattrname(XRVenv *env, int i, char **nameP) {
  clear_out(nameP);
  return xrv::unsupported(env, "XRVgetbatchattrname");
}
extern "C" XRV_API int XRVabortbatch(XRVbatch *batch) {
  return xrv::unsupported(batch, "XRVabortbatch");
}
extern "C" XRV_API int XRVretrybatch(XRVbatch *batch) {
  return xrv::unsupported(batch, "XRVretrybatch");
}
extern "C" XRV_API int XRVdiscardbatch(XRVbatch *batch) {
  return xrv::unsupported(batch, "XRVdiscardbatch");
}
extern "C" XRV_API int XRVupdatebatch(XRVbatch *batch) {
  return xrv::unsupported(batch, "XRVupdatebatch");
}
extern "C" XRV_API int XRVgetbatchjsonsolution(XRVbatch *batch, char **jsonP) {
  clear_out(jsonP);
  return xrv::unsupported(batch, "XRVgetbatchjsonsolution");
}
extern "C" XRV_API int XRVwritebatchjsonsolution(XRVbatch *batch,
                                                 const char *filename) {
  return xrv::unsupported(batch, "XRVwritebatchjsonsolution");
}
