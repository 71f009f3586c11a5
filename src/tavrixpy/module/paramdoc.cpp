// The parameter overview shown by paramHelp() and help(XRV.param).
namespace tvx {
const char *param_overview_doc() {
  return "\n"
         "  Tavrix parameters are used to control the optimization process.\n"
         "  Every parameter has a default value; values are changed with setParam()\n"
         "  and current values are read with Model.getParamInfo().\n"
         "  Parameters fall into the following categories:\n"
         "  ";
}
const char *param_class_doc() { return param_overview_doc(); }
}  // namespace tvx
