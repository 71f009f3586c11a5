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

/* ---- model building: objectives ---------------------------------------- */
extern "C" XRV_API int XRVsetobjectiven(XRVmodel *model, int index,
                                        int priority, double weight,
                                        double abstol, double reltol,
                                        const char *name, double constant,
                                        int lnz, int *lind, double *lval) {
  return xrv::unsupported(model, "XRVsetobjectiven");
}
extern "C" XRV_API int XRVsetpwlobj(XRVmodel *model, int var, int npoints,
                                    double *x, double *y) {
  return xrv::unsupported(model, "XRVsetpwlobj");
}

/* ---- model queries ----------------------------------------------------- */
extern "C" XRV_API int XRVgetpwlobj(XRVmodel *model, int var, int *npointsP,
                                    double *x, double *y) {
  return xrv::unsupported(model, "XRVgetpwlobj");
}

/* ---- general constraints: adding --------------------------------------- */
extern "C" XRV_API int XRVaddgenconstrMax(XRVmodel *model, const char *name,
                                          int resvar, int nvars, int *vars,
                                          double constant) {
  return xrv::unsupported(model, "XRVaddgenconstrMax");
}
extern "C" XRV_API int XRVaddgenconstrMin(XRVmodel *model, const char *name,
                                          int resvar, int nvars, int *vars,
                                          double constant) {
  return xrv::unsupported(model, "XRVaddgenconstrMin");
}
extern "C" XRV_API int XRVaddgenconstrAbs(XRVmodel *model, const char *name,
                                          int resvar, int argvar) {
  return xrv::unsupported(model, "XRVaddgenconstrAbs");
}
extern "C" XRV_API int XRVaddgenconstrAnd(XRVmodel *model, const char *name,
                                          int resvar, int nvars, int *vars) {
  return xrv::unsupported(model, "XRVaddgenconstrAnd");
}
extern "C" XRV_API int XRVaddgenconstrOr(XRVmodel *model, const char *name,
                                         int resvar, int nvars, int *vars) {
  return xrv::unsupported(model, "XRVaddgenconstrOr");
}
extern "C" XRV_API int XRVaddgenconstrNorm(XRVmodel *model, const char *name,
                                           int resvar, int nvars, int *vars,
                                           double which) {
  return xrv::unsupported(model, "XRVaddgenconstrNorm");
}
extern "C" XRV_API int XRVaddgenconstrIndicator(XRVmodel *model,
                                                const char *name, int binvar,
                                                int binval, int nvars,
                                                int *ind, double *val,
                                                char sense, double rhs) {
  return xrv::unsupported(model, "XRVaddgenconstrIndicator");
}
extern "C" XRV_API int XRVaddgenconstrPWL(XRVmodel *model, const char *name,
                                          int xvar, int yvar, int npts,
                                          double *xpts, double *ypts) {
  return xrv::unsupported(model, "XRVaddgenconstrPWL");
}
extern "C" XRV_API int XRVaddgenconstrPoly(XRVmodel *model, const char *name,
                                           int xvar, int yvar, int plen,
                                           double *p, const char *options) {
  return xrv::unsupported(model, "XRVaddgenconstrPoly");
}
extern "C" XRV_API int XRVaddgenconstrExp(XRVmodel *model, const char *name,
                                          int xvar, int yvar,
                                          const char *options) {
  return xrv::unsupported(model, "XRVaddgenconstrExp");
}
extern "C" XRV_API int XRVaddgenconstrExpA(XRVmodel *model, const char *name,
                                           int xvar, int yvar, double a,
                                           const char *options) {
  return xrv::unsupported(model, "XRVaddgenconstrExpA");
}
extern "C" XRV_API int XRVaddgenconstrLog(XRVmodel *model, const char *name,
                                          int xvar, int yvar,
                                          const char *options) {
  return xrv::unsupported(model, "XRVaddgenconstrLog");
}
extern "C" XRV_API int XRVaddgenconstrLogA(XRVmodel *model, const char *name,
                                           int xvar, int yvar, double a,
                                           const char *options) {
  return xrv::unsupported(model, "XRVaddgenconstrLogA");
}
extern "C" XRV_API int XRVaddgenconstrLogistic(XRVmodel *model,
                                               const char *name, int xvar,
                                               int yvar, const char *options) {
  return xrv::unsupported(model, "XRVaddgenconstrLogistic");
}
extern "C" XRV_API int XRVaddgenconstrPow(XRVmodel *model, const char *name,
                                          int xvar, int yvar, double a,
                                          const char *options) {
  return xrv::unsupported(model, "XRVaddgenconstrPow");
}
extern "C" XRV_API int XRVaddgenconstrSin(XRVmodel *model, const char *name,
                                          int xvar, int yvar,
                                          const char *options) {
  return xrv::unsupported(model, "XRVaddgenconstrSin");
}
extern "C" XRV_API int XRVaddgenconstrCos(XRVmodel *model, const char *name,
                                          int xvar, int yvar,
                                          const char *options) {
  return xrv::unsupported(model, "XRVaddgenconstrCos");
}
extern "C" XRV_API int XRVaddgenconstrTan(XRVmodel *model, const char *name,
                                          int xvar, int yvar,
                                          const char *options) {
  return xrv::unsupported(model, "XRVaddgenconstrTan");
}

/* ---- general constraints: reading back (NULL pointers are left alone) -- */
extern "C" XRV_API int XRVgetgenconstrMax(XRVmodel *model, int genconstr,
                                          int *resvarP, int *nvarsP, int *vars,
                                          double *constantP) {
  return xrv::unsupported(model, "XRVgetgenconstrMax");
}
extern "C" XRV_API int XRVgetgenconstrMin(XRVmodel *model, int genconstr,
                                          int *resvarP, int *nvarsP, int *vars,
                                          double *constantP) {
  return xrv::unsupported(model, "XRVgetgenconstrMin");
}
extern "C" XRV_API int XRVgetgenconstrAbs(XRVmodel *model, int genconstr,
                                          int *resvarP, int *argvarP) {
  return xrv::unsupported(model, "XRVgetgenconstrAbs");
}
extern "C" XRV_API int XRVgetgenconstrAnd(
    XRVmodel *model,
    int genconstr,
    int *resvarP,
    int *nvarsP,
    int *vars) {
  return xrv::unsupported(model, "XRVgetgenconstrAnd");
}
extern "C" XRV_API int XRVgetgenconstrOr(XRVmodel *model, int genconstr,
                                         int *resvarP, int *nvarsP, int *vars) {
  return xrv::unsupported(model, "XRVgetgenconstrOr");
}
extern "C" XRV_API int XRVgetgenconstrNorm(XRVmodel *model, int genconstr,
                                           int *resvarP, int *nvarsP,
                                           int *vars, double *whichP) {
  return xrv::unsupported(model, "XRVgetgenconstrNorm");
}
extern "C" XRV_API int XRVgetgenconstrIndicator(XRVmodel *model, int genconstr,
                                                int *binvarP, int *binvalP,
                                                int *nvarsP, int *ind,
                                                double *val, char *senseP,
                                                double *rhsP) {
  return xrv::unsupported(model, "XRVgetgenconstrIndicator");
}
extern "C" XRV_API int XRVgetgenconstrPWL(XRVmodel *model, int genconstr,
                                          int *xvarP, int *yvarP, int *nptsP,
                                          double *xpts, double *ypts) {
  return xrv::unsupported(model, "XRVgetgenconstrPWL");
}
extern "C" XRV_API int XRVgetgenconstrPoly(XRVmodel *model, int genconstr,
                                           int *xvarP, int *yvarP, int *plenP,
                                           double *p) {
  return xrv::unsupported(model, "XRVgetgenconstrPoly");
}
extern "C" XRV_API int XRVgetgenconstrExp(XRVmodel *model, int genconstr,
                                          int *xvarP, int *yvarP) {
  return xrv::unsupported(model, "XRVgetgenconstrExp");
}
extern "C" XRV_API int XRVgetgenconstrExpA(XRVmodel *model, int genconstr,
                                           int *xvarP, int *yvarP, double *aP) {
  return xrv::unsupported(model, "XRVgetgenconstrExpA");
}
extern "C" XRV_API int XRVgetgenconstrLog(XRVmodel *model, int genconstr,
                                          int *xvarP, int *yvarP) {
  return xrv::unsupported(model, "XRVgetgenconstrLog");
}
extern "C" XRV_API int XRVgetgenconstrLogA(XRVmodel *model, int genconstr,
                                           int *xvarP, int *yvarP, double *aP) {
  return xrv::unsupported(model, "XRVgetgenconstrLogA");
}
extern "C" XRV_API int XRVgetgenconstrLogistic(XRVmodel *model, int genconstr,
                                               int *xvarP, int *yvarP) {
  return xrv::unsupported(model, "XRVgetgenconstrLogistic");
}
extern "C" XRV_API int XRVgetgenconstrPow(XRVmodel *model, int genconstr,
                                          int *xvarP, int *yvarP, double *aP) {
  return xrv::unsupported(model, "XRVgetgenconstrPow");
}
extern "C" XRV_API int XRVgetgenconstrSin(XRVmodel *model, int genconstr,
                                          int *xvarP, int *yvarP) {
  return xrv::unsupported(model, "XRVgetgenconstrSin");
}
extern "C" XRV_API int XRVgetgenconstrCos(XRVmodel *model, int genconstr,
                                          int *xvarP, int *yvarP) {
  return xrv::unsupported(model, "XRVgetgenconstrCos");
}
extern "C" XRV_API int XRVgetgenconstrTan(XRVmodel *model, int genconstr,
                                          int *xvarP, int *yvarP) {
  return xrv::unsupported(model, "XRVgetgenconstrTan");
}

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
extern "C" XRV_API int XRVsingularvectors(XRVmodel *model, double *left,
                                          double *right) {
  return xrv::unsupported(model, "XRVsingularvectors");
}

/* ---- inside a solve callback (cbdata as the callback received it) ------ */
extern "C" XRV_API int XRVcbsolution(void *cbdata, double *solution,
                                     double *objvalP) {
  return xrv::unsupported_cb(cbdata, "XRVcbsolution");
}
extern "C" XRV_API int XRVcbcut(void *cbdata, int cutlen, int *cutind,
                                double *cutval, char cutsense, double cutrhs) {
  return xrv::unsupported_cb(cbdata, "XRVcbcut");
}
extern "C" XRV_API int XRVcblazy(void *cbdata, int lazylen, int *lazyind,
                                 double *lazyval, char lazysense,
                                 double lazyrhs) {
  return xrv::unsupported_cb(cbdata, "XRVcblazy");
}
extern "C" XRV_API int XRVcbproceed(void *cbdata) {
  return xrv::unsupported_cb(cbdata, "XRVcbproceed");
}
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
