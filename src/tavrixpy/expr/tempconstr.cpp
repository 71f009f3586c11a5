// TempConstr: a comparison written down for the constraint builders.  An
// ordinary class with the instance attributes `_lhs`, `_sense` and `_rhs`.
#include "expr/linexpr_impl.h"

namespace tvx {

namespace {

const char *kDoc =
    "Tavrix temporary constraint object.  This is the intermediate result of\n"
    "comparing expressions with the overloaded operators <=, >= and ==, and\n"
    "of joining a condition and a constraint with >> (indicator).  It is\n"
    "consumed by Model.addConstr() and the other constraint builders.\n";

// The constructor's rewrite of the sides: a one-element matrix variable
// equal to a general expression becomes its variable; any other matrix side
// moves to the left as lhs - rhs, with 0.0 on the right.
void rewrite_sides(nb::object &lhs, nb::object &rhs) {
  PyObject *mvar = lx::global_or_null(lx::K_MVar);
  // This case must come before the general matrix test, which would also match the matrix variable
  // and turn the pair into a difference.
  if (lx::isinstance_of_cls(lhs, mvar) && lx::isinstance_global(rhs, lx::K_GenExpr)) {
    nb::object item = lhs.attr(lx::names().s_item)();
    lhs = linexpr_from(item);
    return;
  }
  PyObject *mlin = lx::global_or_null(lx::K_MLinExpr), *mquad = lx::global_or_null(lx::K_MQuadExpr);
  // With none of the three classes available, neither side can be an instance of one.
  if (!mvar && !mlin && !mquad) return;
  bool matrix = false;
  for (PyObject *cls : {mvar, mlin, mquad})
    if (lx::isinstance_of_cls(lhs, cls) || lx::isinstance_of_cls(rhs, cls)) matrix = true;
  if (matrix) {
    // The same value leaves both sides, so the sense stays valid: a matrix `A <= 5` becomes `A - 5
    // <= 0.0`. Both sides are replaced only after the subtraction succeeds, so an error leaves
    // them as they were.
    PyObject *d = PyNumber_Subtract(lhs.ptr(), rhs.ptr());
    if (!d) raise_pending();
    lhs = nb::steal(d);
    rhs = nb::float_(0.0);
  }
}

void store(nb::handle self, nb::handle lhs, nb::handle sense, nb::handle rhs) {
  const lx::Names &n = lx::names();
  // The stores go through normal attribute setting and stop at the first failure; attributes set
  // before it stay set.
  if (PyObject_SetAttr(self.ptr(), n.s_lhs.ptr(), lhs.ptr()) < 0 ||
      PyObject_SetAttr(self.ptr(), n.s_sense.ptr(), sense.ptr()) < 0 ||
      PyObject_SetAttr(self.ptr(), n.s_rhs.ptr(), rhs.ptr()) < 0)
    raise_pending();
}

// The sides are held in local references because rewrite_sides may replace them. The sense is
// stored as given, without a check.
void tc_init(nb::handle self, nb::handle lhs, nb::handle sense, nb::handle rhs) {
  nb::object l = nb::borrow(lhs), r = nb::borrow(rhs);
  rewrite_sides(l, r);
  store(self, l, sense, r);
}

bool sense_is(nb::handle sense, lx::Key name) {
  // The comparison is Python's `==` with identity counting as equal, so it can run code and raise;
  // -1 passes that error on.
  int r = PyObject_RichCompareBool(sense.ptr(), lx::sense_const(name).ptr(), Py_EQ);
  if (r < 0) raise_pending();
  return r == 1;
}

nb::object tc_repr(nb::handle self) {
  nb::object sense = self.attr(lx::names().s_sense);
  // `==` is the fallback: a sense that equals neither of the two tested constants prints that way.
  const char *middle = sense_is(sense, lx::K_LESS_EQUAL)      ? " <= "
                       : sense_is(sense, lx::K_GREATER_EQUAL) ? " >= "
                                                          : " == ";
  nb::object l = self.attr(lx::names().s_lhs), r = self.attr(lx::names().s_rhs);
  // Building nb::str from a handle calls Python's str(), so each side appears in its own text
  // form.
  nb::str lhs(nb::handle(l.ptr())), rhs(nb::handle(r.ptr()));
  return nb::str("<tavrix.TempConstr: ") + lhs + nb::str(middle) + rhs + nb::str(">");
}

}  // namespace

bool is_tempconstr(nb::handle o) {
  // Until init_tempconstr has stored the class, the answer is false for every object.
  return state().TempConstr.is_valid() && isinstance_of(o, state().TempConstr);
}

// Builds the object without running `__init__`, so the rewrite of the sides has to happen here as
// well. Any change to tc_init must be mirrored in this function.
nb::object make_tempconstr(nb::handle lhs, nb::handle sense, nb::handle rhs) {
  nb::object l = nb::borrow(lhs), r = nb::borrow(rhs);
  // A linear expression against a number or another linear expression has
  // no matrix side: nothing to rewrite.
  PyTypeObject *lt = reinterpret_cast<PyTypeObject *>(state().LinExpr.ptr());
  // The type tests are exact: a subclass of LinExpr or of int, bool included, takes the slower
  // path through rewrite_sides.
  bool plain = Py_TYPE(l.ptr()) == lt &&
               (PyFloat_CheckExact(r.ptr()) || PyLong_CheckExact(r.ptr()) || Py_TYPE(r.ptr()) == lt);
  if (!plain) rewrite_sides(l, r);
  // object.__new__ and the three stores, as the constructor does them.
  PyTypeObject *tp = reinterpret_cast<PyTypeObject *>(state().TempConstr.ptr());
  nb::object empty = nb::steal(PyTuple_New(0));
  // tp_new only allocates the instance; the three attributes do not exist until store has run.
  nb::object self = nb::steal(PyBaseObject_Type.tp_new(tp, empty.ptr(), nullptr));
  if (!self.is_valid()) raise_pending();
  store(self, l, sense, r);
  return self;
}

// These accessors read the instance attributes on each call, so a value assigned from Python later
// is what they return.
nb::object tempconstr_lhs(nb::handle tc) { return tc.attr(lx::names().s_lhs); }
nb::object tempconstr_sense(nb::handle tc) { return tc.attr(lx::names().s_sense); }
nb::object tempconstr_rhs(nb::handle tc) { return tc.attr(lx::names().s_rhs); }

// Returns 0 for anything but a one-character ASCII string: "I" gives 'I', while "<=", an empty
// string or a number gives 0. Callers get no exception and must test for 0.
char sense_char(nb::handle s) {
  if (!PyUnicode_Check(s.ptr()) || PyUnicode_GetLength(s.ptr()) != 1) return 0;
  Py_UCS4 c = PyUnicode_ReadChar(s.ptr(), 0);
  return c < 128 ? (char)c : 0;
}

char tempconstr_sense_char(nb::handle tc) { return sense_char(tempconstr_sense(tc)); }

void init_tempconstr(nb::module_ &m) {
  nb::object cls = make_class("TempConstr", nb::make_tuple(nb::handle(reinterpret_cast<PyObject *>(&PyBaseObject_Type))),
                              kDoc);
  method(cls, "__init__", &tc_init, na("lhs"), na("sense"), na("rhs"));
  method(cls, "__repr__", &tc_repr);
  method(
      cls, "__rshift__",
      [](nb::handle self, nb::handle other) -> nb::object {
        // The condition becomes the left side and the constraint the right side, with "I" as the
        // sense that marks an indicator.
        return make_tempconstr(self, nb::str("I"), other);
      },
      na("other"));
  method(
      cls, "__le__",
      [](nb::handle, nb::handle) -> nb::object { raise_tavrix(0, "Constraint comparison not implemented"); },
      na("rhs"));
  method(
      cls, "__ge__",
      [](nb::handle, nb::handle) -> nb::object { raise_tavrix(0, "Constraint comparison not implemented"); },
      na("rhs"));
  // Python evaluates `lb <= expr <= ub` as `(lb <= expr) and (expr <= ub)`, which asks the first
  // constraint for its truth value. Without this error the first would count as true and be
  // silently lost, leaving only `expr <= ub`.
  method(cls, "__bool__", [](nb::handle) -> nb::object {
    raise_tavrix(0, "Constraint has no bool value (are you trying \"lb <= expr <= ub\"?)");
  });
  // make_tempconstr and is_tempconstr take the class from here, so this must run before the first
  // comparison builds a constraint.
  state().TempConstr = cls;
  bind("TempConstr", cls);
  (void)m;
}

}  // namespace tvx
