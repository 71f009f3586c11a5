// Reading expression terms through the expressions' Python-level fields.
#include "model/exprview.h"

namespace tvx {

namespace {
bool isinst(nb::handle obj, const char *cls) {
  PyObject *c = PyDict_GetItemString(state().globals.ptr(), cls);
  return c && isinstance_of(obj, c);
}
}  // namespace

bool is_linexpr(nb::handle obj) { return isinst(obj, "LinExpr"); }
bool is_tempconstr(nb::handle obj) { return isinst(obj, "TempConstr"); }

void read_linear(nb::handle expr, LinView &out) {
  expr.attr("_flatten")();
  nb::object coeffs = nb::steal(PySequence_List(expr.attr("_coeffs").ptr()));
  nb::object vars = nb::steal(PySequence_List(expr.attr("_vars").ptr()));
  if (!coeffs.is_valid() || !vars.is_valid()) raise_pending();
  Py_ssize_t n = PyList_GET_SIZE(vars.ptr());
  out.coef.resize((size_t)n);
  out.vars.resize((size_t)n);
  for (Py_ssize_t i = 0; i < n; ++i) {
    double c = PyFloat_AsDouble(PyList_GET_ITEM(coeffs.ptr(), i));
    if (c == -1.0 && PyErr_Occurred()) raise_pending();
    out.coef[i] = c;
    out.vars[i] = PyList_GET_ITEM(vars.ptr(), i);
  }
  double k = PyFloat_AsDouble(expr.attr("_constant").ptr());
  if (k == -1.0 && PyErr_Occurred()) raise_pending();
  out.constant = k;
  out.keep = vars;
}

}  // namespace tvx
