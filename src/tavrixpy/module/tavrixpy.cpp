// Module entry point: defines every class, function and module variable in
// a fixed order.
#include "core.h"

namespace tvx {
void init_extern(nb::module_ &m);
void init_env(nb::module_ &m);
void init_model(nb::module_ &m);
void init_var(nb::module_ &m);
void init_constr(nb::module_ &m);
void init_sos(nb::module_ &m);
void init_qconstr(nb::module_ &m);
void init_genconstr(nb::module_ &m);
void init_attrconst(nb::module_ &m);
void init_param(nb::module_ &m, const char *doc);
void init_paramconst(nb::module_ &m);
void init_exception(nb::module_ &m);
void init_callback(nb::module_ &m);
void init_errorconst(nb::module_ &m);
void init_statusconst(nb::module_ &m);
void init_xrv(nb::module_ &m);
void init_tavrix_class(nb::module_ &m);
void init_module_param_functions(nb::module_ &m);
void init_linexpr_type(nb::module_ &m);
void init_tempconstr(nb::module_ &m);
void init_linexpr_methods(nb::module_ &m);
void init_var_ops(nb::module_ &m);
void init_util(nb::module_ &m);
void init_quicksum(nb::module_ &m);
const char *param_class_doc();
}  // namespace tvx

NB_MODULE(tavrixpy, m) {
  using namespace tvx;
  ModuleState &st = state();
  st.module = m;
  st.globals = nb::borrow<nb::dict>(PyModule_GetDict(m.ptr()));
  init_linexpr_type(m);
  init_extern(m);
  init_env(m);
  init_var(m);
  init_constr(m);
  init_sos(m);
  init_qconstr(m);
  init_genconstr(m);
  init_tempconstr(m);
  init_linexpr_methods(m);
  init_var_ops(m);
  init_util(m);
  init_model(m);
  init_attrconst(m);
  init_param(m, param_class_doc());
  init_paramconst(m);
  init_exception(m);
  init_callback(m);
  init_errorconst(m);
  init_statusconst(m);
  init_xrv(m);
  init_tavrix_class(m);
  init_quicksum(m);
  init_module_param_functions(m);
  m.attr("__test__") = nb::dict();
}
