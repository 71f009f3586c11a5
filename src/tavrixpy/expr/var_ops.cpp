// The operators of Var: comparisons into TempConstr and arithmetic into
// LinExpr, each through a one-term expression made from the variable.
#include "expr/linexpr_impl.h"

namespace tvx {

namespace {

void check_var(nb::handle self) {
  if (!is_var(self)) {
    PyErr_Format(PyExc_TypeError, "descriptor requires a 'Var' object but received a '%s'",
                 Py_TYPE(self.ptr())->tp_name);
    raise_pending();
  }
}

// LinExpr(self): the single term 1.0 * self.
nb::object one_term(nb::handle self, double c = 1.0) {
  check_var(self);
  lx::LinExprObj d;
  d.push(c, self.ptr());
  return lx::wrap(std::move(d));
}

nb::object compare(nb::handle self, nb::handle rhs, lx::Key sense) {
  return make_tempconstr(one_term(self), lx::sense_const(sense), rhs);
}

// Product rule: a number gives the one-term expression directly; anything
// else goes to the in-place product of LinExpr(self).
nb::object product(nb::handle self, nb::handle expr) {
  check_var(self);
  double c;
  if (!lx::never_number(expr.ptr()) && try_float(expr, &c)) return one_term(self, c);
  return lx::op_imul(one_term(self), expr);
}

nb::object divide(nb::handle self, nb::handle constant) {
  check_var(self);
  double c;
  if (!float_or_error(constant.ptr(), &c)) raise_invalid_from_pending("Divisor must be a constant");
  if (c == 0.0) {
    PyErr_SetString(PyExc_ZeroDivisionError, "float division by zero");
    raise_invalid_from_pending("Divisor must be a constant");
  }
  return lx::op_imul(one_term(self), nb::float_(1.0 / c));
}

}  // namespace

void init_var_ops(nb::module_ &m) {
  nb::handle cls = state().Var;
  method(cls, "__le__", [](nb::handle self, nb::handle rhs) { return compare(self, rhs, lx::K_LESS_EQUAL); },
         na("rhs"));
  method(cls, "__ge__", [](nb::handle self, nb::handle rhs) { return compare(self, rhs, lx::K_GREATER_EQUAL); },
         na("rhs"));
  method(
      cls, "__eq__",
      [](nb::handle self, nb::handle rhs) -> nb::object {
        check_var(self);
        if (rhs.is_none()) return nb::borrow(Py_False);
        return compare(self, rhs, lx::K_EQUAL);
      },
      na("rhs"));
  method(
      cls, "__ne__",
      [](nb::handle self, nb::handle rhs) -> nb::object {
        check_var(self);
        if (rhs.is_none()) return nb::borrow(Py_True);
        raise_tavrix(0, "Inequality constraints not supported");
      },
      na("rhs"));
  auto add = [](nb::handle self, nb::handle expr) { return lx::op_iadd(one_term(self), expr); };
  method(cls, "__add__", add, na("expr"));
  method(cls, "__radd__", add, na("expr"));
  method(cls, "__iadd__", add, na("expr"));
  auto sub = [](nb::handle self, nb::handle expr) { return lx::op_isub(one_term(self), expr); };
  method(cls, "__sub__", sub, na("expr"));
  method(
      cls, "__rsub__",
      [](nb::handle self, nb::handle expr) -> nb::object {
        nb::object e = one_term(self);
        PyObject *r = PyNumber_Subtract(expr.ptr(), e.ptr());
        if (!r) raise_pending();
        return nb::steal(r);
      },
      na("expr"));
  method(cls, "__isub__", sub, na("expr"));
  method(cls, "__mul__", &product, na("expr"));
  method(cls, "__rmul__", &product, na("expr"));
  method(
      cls, "__imul__", [](nb::handle self, nb::handle expr) { return lx::op_imul(one_term(self), expr); },
      na("expr"));
  method(cls, "__div__", &divide, na("constant"));
  method(cls, "__truediv__", &divide, na("constant"));
  method(cls, "__neg__", [](nb::handle self) { return lx::op_imul(one_term(self), lx::names().minus_one_int); });
  method(
      cls, "__pow__",
      [](nb::handle self, nb::handle exponent) -> nb::object {
        check_var(self);
        int eq = PyObject_RichCompareBool(exponent.ptr(), lx::names().two_int.ptr(), Py_EQ);
        if (eq < 0) raise_pending();
        if (!eq) return lx::not_implemented();
        PyObject *r = PyNumber_Multiply(self.ptr(), self.ptr());
        if (!r) raise_pending();
        return nb::steal(r);
      },
      na("exponent"));
  (void)m;
}

}  // namespace tvx
