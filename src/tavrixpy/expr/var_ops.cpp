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
  nb::object o = lx::new_empty();
  lx::data(o).push(c, self.ptr());
  return o;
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

// ---- direct number slots ------------------------------------------------------------
// The methods above are what Python sees (Var.__add__ ...), and assigning
// them gave the type CPython's generic slots, which look the method up and
// call it on every operation.  The slots below take the common operands
// (exact Var, LinExpr, float and int) straight to the same functions, and
// give every other operand the generic slots' treatment: the methods found
// on the types, with a subclass's reflected method first.  Assigning one of
// these methods anew on the class puts the generic slot back, as usual.
struct SavedSlots {
  unaryfunc neg = nullptr;
  richcmpfunc cmp = nullptr;
} g_saved;
PyTypeObject *g_vartype = nullptr;

inline bool exact_var(PyObject *o) { return Py_TYPE(o) == g_vartype; }
inline bool exact_number(PyObject *o) { return PyFloat_CheckExact(o) || PyLong_CheckExact(o); }
// Operands whose own operators never come first or take part otherwise.
inline bool plain_operand(PyObject *o) {
  return exact_number(o) || exact_var(o) || Py_TYPE(o) == lx::linexpr_type();
}

// type(self).<name>(self, arg) as CPython calls an operator method:
// NotImplemented when the type has none.
PyObject *call_special(PyObject *self, PyObject *name, PyObject *arg) {
  PyObject *f = _PyType_Lookup(Py_TYPE(self), name);
  if (!f) Py_RETURN_NOTIMPLEMENTED;
  Py_INCREF(f);
  PyObject *r;
  if (descrgetfunc get = Py_TYPE(f)->tp_descr_get) {
    PyObject *bound = get(f, self, reinterpret_cast<PyObject *>(Py_TYPE(self)));
    Py_DECREF(f);
    if (!bound) return nullptr;
    r = PyObject_CallOneArg(bound, arg);
    Py_DECREF(bound);
  } else {
    PyObject *args[2] = {self, arg};
    r = PyObject_Vectorcall(f, args, 2, nullptr);
    Py_DECREF(f);
  }
  return r;
}

// Whether `right` (a subtype of `left`) defines the reflected method anew.
int overloads(PyTypeObject *left, PyTypeObject *right, PyObject *rname) {
  PyObject *a = PyObject_GetAttr(reinterpret_cast<PyObject *>(left), rname);
  if (!a) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
    PyErr_Clear();
  }
  PyObject *b = PyObject_GetAttr(reinterpret_cast<PyObject *>(right), rname);
  if (!b) {
    Py_XDECREF(a);
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
    PyErr_Clear();
    return 0;
  }
  int ok = a ? PyObject_RichCompareBool(a, b, Py_NE) : 1;
  Py_XDECREF(a);
  Py_DECREF(b);
  return ok;
}

// The generic binary slot of CPython, for types whose slot is `fast`.
template <binaryfunc PyNumberMethods::*Slot>
PyObject *generic_binary(PyObject *a, PyObject *b, binaryfunc fast, const char *op, const char *rop) {
  static PyObject *name = PyUnicode_InternFromString(op);
  static PyObject *rname = PyUnicode_InternFromString(rop);
  auto uses = [&](PyObject *o) {
    PyNumberMethods *nm = Py_TYPE(o)->tp_as_number;
    return nm && nm->*Slot == fast;
  };
  bool do_other = Py_TYPE(a) != Py_TYPE(b) && uses(b);
  if (uses(a)) {
    if (do_other && PyType_IsSubtype(Py_TYPE(b), Py_TYPE(a))) {
      int ok = overloads(Py_TYPE(a), Py_TYPE(b), rname);
      if (ok < 0) return nullptr;
      if (ok) {
        PyObject *r = call_special(b, rname, a);
        if (r != Py_NotImplemented) return r;
        Py_DECREF(r);
        do_other = false;
      }
    }
    PyObject *r = call_special(a, name, b);
    if (r != Py_NotImplemented || Py_TYPE(b) == Py_TYPE(a)) return r;
    Py_DECREF(r);
  }
  if (do_other) return call_special(b, rname, a);
  Py_RETURN_NOTIMPLEMENTED;
}

PyObject *fast_add(PyObject *a, PyObject *b) {
  if (exact_var(a) && plain_operand(b))
    return lx::slot_guard([&] { return lx::op_iadd(one_term(a), b); });
  if (exact_var(b) && exact_number(a)) return lx::slot_guard([&] { return lx::op_iadd(one_term(b), a); });
  return generic_binary<&PyNumberMethods::nb_add>(a, b, fast_add, "__add__", "__radd__");
}

PyObject *fast_sub(PyObject *a, PyObject *b) {
  if (exact_var(a) && plain_operand(b))
    return lx::slot_guard([&] { return lx::op_isub(one_term(a), b); });
  if (exact_var(b) && exact_number(a))
    return lx::slot_guard([&] {
      nb::object e = one_term(b);
      PyObject *r = PyNumber_Subtract(a, e.ptr());
      if (!r) raise_pending();
      return nb::steal(r);
    });
  return generic_binary<&PyNumberMethods::nb_subtract>(a, b, fast_sub, "__sub__", "__rsub__");
}

PyObject *fast_mul(PyObject *a, PyObject *b) {
  if (exact_var(a) && plain_operand(b)) return lx::slot_guard([&] { return product(a, b); });
  if (exact_var(b) && exact_number(a)) return lx::slot_guard([&] { return product(b, a); });
  return generic_binary<&PyNumberMethods::nb_multiply>(a, b, fast_mul, "__mul__", "__rmul__");
}

// The generic unary and comparison slots look the method up whatever the
// type's slot is: they serve as they are.
PyObject *fast_neg(PyObject *a) {
  if (exact_var(a)) return lx::slot_guard([&] { return lx::op_imul(one_term(a), lx::names().minus_one_int); });
  return g_saved.neg(a);
}

PyObject *fast_richcompare(PyObject *a, PyObject *b, int op) {
  if (exact_var(a)) {
    switch (op) {
      case Py_LE: return lx::slot_guard([&] { return compare(a, b, lx::K_LESS_EQUAL); });
      case Py_GE: return lx::slot_guard([&] { return compare(a, b, lx::K_GREATER_EQUAL); });
      case Py_EQ:
        if (b != Py_None) return lx::slot_guard([&] { return compare(a, b, lx::K_EQUAL); });
        break;
      default: break;
    }
  }
  return g_saved.cmp(a, b, op);
}

void install_fast_slots(nb::handle cls) {
  PyTypeObject *tp = reinterpret_cast<PyTypeObject *>(cls.ptr());
  PyNumberMethods *nm = tp->tp_as_number;
  if (!nm || !nm->nb_add || !nm->nb_subtract || !nm->nb_multiply || !nm->nb_negative || !tp->tp_richcompare)
    return;
  g_vartype = tp;
  g_saved = {nm->nb_negative, tp->tp_richcompare};
  nm->nb_add = fast_add;
  nm->nb_subtract = fast_sub;
  nm->nb_multiply = fast_mul;
  nm->nb_negative = fast_neg;
  tp->tp_richcompare = fast_richcompare;
  PyType_Modified(tp);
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
  install_fast_slots(cls);
  (void)m;
}

}  // namespace tvx
