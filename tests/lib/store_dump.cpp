// Test helper: reads a model file with XRVreadmodel and prints what the
// library's store holds, one `key value...` line per fact, for
// test_readmodel.py.  It reads the store through the library's own header,
// as the library's code does.
#include "store/model_store.h"

#include <cstdio>

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  XRVenv *env = nullptr;
  XRVemptyenvadvinternal(&env, 0, XRV_VERSION_MAJOR, XRV_VERSION_MINOR, XRV_VERSION_TECHNICAL,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  XRVsetintparam(env, "OutputFlag", 0);
  XRVstartenv(env);
  XRVmodel *m = nullptr;
  int rc = XRVreadmodel(env, argv[1], &m);
  std::printf("status %d\n", rc);
  if (rc) {
    std::printf("error %s\n", XRVgeterrormsg(env));
    return 0;
  }
  const xrv::ModelStore &s = m->store;
  std::printf("name %s\n", s.modelname.c_str());
  std::printf("visible %d %d\n", m->vis_vars, m->vis_constrs);
  std::printf("sense %d\nobjcon %.17g\n", s.modelsense, s.objcon);
  for (int j = 0; j < s.numvars(); ++j)
    std::printf("var %s %.17g %.17g %.17g %c\n", s.varnames.names[j].c_str(), s.lb[j], s.ub[j], s.obj[j],
                s.vtype[j]);
  for (int i = 0; i < s.numconstrs(); ++i) {
    std::printf("row %s %c %.17g", s.constrnames.names[i].c_str(), s.sense[i], s.rhs[i]);
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) std::printf(" %d:%.17g", s.rind[k], s.rval[k]);
    std::printf("\n");
  }
  for (size_t k = 0; k < s.qobj.size(); ++k)
    std::printf("q %d %d %.17g\n", s.qobj.row[k], s.qobj.col[k], s.qobj.val[k]);
  XRVfreemodel(m);
  XRVfreeenv(env);
  return 0;
}
