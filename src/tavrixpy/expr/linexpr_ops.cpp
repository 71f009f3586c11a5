// LinExpr operators: sums with the chain rule, differences, products,
// division, power, negation, the in-place forms and the comparisons, and the
// number slots that serve both operand orders.
#include "expr/quadexpr_impl.h"

namespace tvx::lx {

namespace {

// A linear operand: a Var, a LinExpr or anything float() accepts.
bool lin_operand(nb::handle o) { return is_var_obj(o.ptr()) || is_lx(o) || isscalar(o); }

// A null result means that a Python error is pending, so it is thrown; otherwise the new reference
// is taken over without another increment.
nb::object checked_result(PyObject *r) {
  if (!r) raise_pending();
  return nb::steal(r);
}

// The product of two linear operands with terms is quadratic: QuadExpr(self)
// multiplied in place by `other`.
nb::object quad_product(nb::handle self, nb::handle other) { return qx::product(self, other); }

}  // namespace

// binary_slot also calls this with the operands swapped, so self may be the right one; its terms
// still come first in the sum.
nb::object op_add(nb::handle self, nb::handle other) {
  if (!lin_operand(other)) return not_implemented();
  nb::object r = new_empty();
  LinExprObj &e = data(r);
  copy_into(e, data(self));
  add(e, other, names().one_float);
  if (e.size() < kChainThreshold) return r;
  // The filled head goes behind a fresh empty one, so that the next `+`
  // copies a short head only.
  nb::object head = new_empty();
  // The reference held by r moves into cont, and the constant stays in the link. For example, 199
  // head terms plus one Var make 200, so the result is an empty head in front of a 200-term link.
  data(head).cont = r.release().ptr();
  return head;
}

nb::object op_sub(nb::handle self, nb::handle other) {
  if (!lin_operand(other)) return not_implemented();
  // Python's own operators do the work: `e - x` becomes `e + (-1 * x)`, so overrides in a Python
  // subclass take part and the sum follows the chain rule of op_add.
  nb::object neg = checked_result(PyNumber_Multiply(names().minus_one_int.ptr(), other.ptr()));
  return checked_result(PyNumber_Add(self.ptr(), neg.ptr()));
}

nb::object op_rsub(nb::handle self, nb::handle other) {
  if (!lin_operand(other)) return not_implemented();
  // self is the right operand here, so it is the one negated: `5 - e` becomes `5 + (-1 * e)`.
  nb::object neg = checked_result(PyNumber_Multiply(names().minus_one_int.ptr(), self.ptr()));
  return checked_result(PyNumber_Add(other.ptr(), neg.ptr()));
}

nb::object op_mul(nb::handle self, nb::handle other) {
  if (!lin_operand(other)) return not_implemented();
  LinExprObj &s = data(self);
  // size() counts the head alone. Without this fold, the empty head that op_add puts before a full
  // link would pass for a constant and the linked terms would be missing from the product.
  flatten(s);
  if (s.size() == 0) {
    // A constant expression acts as a number.
    LinExprObj r = construct(other, nb::none());
    mul(r, nb::float_(s.constant));
    return wrap(std::move(r));
  }
  bool other_lx = is_lx(other);
  if (other_lx) {
    LinExprObj &o = data(other);
    flatten(o);
    // The same shortcut for the other side: self's terms are scaled by the constant, so the result
    // stays linear instead of becoming a QuadExpr.
    if (o.size() == 0) {
      nb::object r = new_empty();
      copy_into(data(r), s);
      mul(data(r), nb::float_(o.constant));
      return r;
    }
  }
  if (other_lx || is_var_obj(other.ptr())) return quad_product(self, other);
  nb::object r = new_empty();
  copy_into(data(r), s);
  mul(data(r), other);
  return r;
}

nb::object op_truediv(nb::handle self, nb::handle other) {
  double c;
  if (!float_or_error(other.ptr(), &c)) raise_invalid_from_pending("Divisor must be a constant");
  // Tested before the reciprocal, which would be infinite. `e / 4` multiplies by 0.25; a divisor
  // such as 3 brings in the rounding of 1.0 / 3.
  if (c == 0.0) raise_py(PyExc_ZeroDivisionError, "float division");
  return op_mul(self, nb::float_(1.0 / c));
}

nb::object op_iadd(nb::handle self, nb::handle other) {
  PyObject *o = other.ptr();
  if (is_var_obj(o)) {
    // The term goes onto the head in place, with no merging and no chain rule: adding x twice
    // leaves two terms of x, and the head may grow past kChainThreshold.
    data(self).push(1.0, o);
    return nb::borrow(self);
  }
  if (is_lx(o) || isscalar(other)) {
    add(data(self), other, names().one_float);
    return nb::borrow(self);
  }
  return not_implemented();
}

nb::object op_isub(nb::handle self, nb::handle other) {
  if (!lin_operand(other)) return not_implemented();
  // The factor -1.0 subtracts in place, without the negated temporary that op_sub builds.
  add(data(self), other, -1.0);
  return nb::borrow(self);
}

nb::object op_imul(nb::handle self, nb::handle other) {
  if (!lin_operand(other)) return not_implemented();
  nb::object first;  // the error of the in-place attempt
  double f;
  if (never_number(other.ptr())) {
    first = nb::none();
  } else if (float_or_error(other.ptr(), &f)) {
    try {
      mul(data(self), nb::float_(f));
      return nb::borrow(self);
    } catch (nb::python_error &e) {
      // Puts the exception back as the pending Python error, so that take_error picks it up as it
      // does after a failed conversion.
      e.restore();
      first = take_error();
    }
  } else {
    first = take_error();
  }
  // Not a finite number: the product, evaluated while the first error is
  // being handled.
  PyObject *r = PyNumber_Multiply(self.ptr(), other.ptr());
  if (!r) {
    chain_pending(first);
    raise_pending();
  }
  // This is a new object, not self: when e has terms, `e *= x` binds the name to the quadratic
  // product, while other references keep the linear expression.
  return nb::steal(r);
}

// Comparisons build a constraint, not a truth value. For `5 <= e` Python falls back to the
// mirrored `e >= 5`, so self is still the LinExpr.
nb::object richcompare(nb::handle self, nb::handle other, int op) {
  switch (op) {
    case Py_LE: return make_tempconstr(self, sense_const(K_LESS_EQUAL), other);
    case Py_GE: return make_tempconstr(self, sense_const(K_GREATER_EQUAL), other);
    case Py_EQ:
      if (other.is_none()) return nb::borrow(Py_False);
      return make_tempconstr(self, sense_const(K_EQUAL), other);
    case Py_NE: raise_tavrix(0, "Inequality constraints not supported");
    default:
      // Strict `<` and `>` end here.
      PyErr_SetNone(PyExc_NotImplementedError);
      raise_pending();
  }
}

// ---- slots ---------------------------------------------------------------------------------
namespace {

PyObject *slot_pow(PyObject *a, PyObject *b, PyObject *c) {
  return slot_guard([&]() -> nb::object {
    // Python also tries this slot for the right operand: `2 ** e` arrives with the LinExpr in b
    // and is declined, as is pow() with a modulus.
    if (!is_lx(a) || c != Py_None) return not_implemented();
    int eq = PyObject_RichCompareBool(b, names().two_int.ptr(), Py_EQ);
    if (eq < 0) raise_pending();
    if (!eq) return not_implemented();
    return checked_result(PyNumber_Multiply(a, a));
  });
}

PyObject *slot_neg(PyObject *a) {
  return slot_guard([&] { return op_mul(a, names().minus_one_int); });
}

PyObject *slot_richcompare(PyObject *a, PyObject *b, int op) {
  return slot_guard([&] { return richcompare(a, b, op); });
}

PyObject *slot_repr(PyObject *a) {
  return slot_guard([&]() -> nb::object {
    nb::object s = pretty(a);
    return nb::steal(PyUnicode_FromFormat("<tavrix.LinExpr: %U>", s.ptr()));
  });
}

PyObject *slot_str(PyObject *a) {
  return slot_guard([&] { return pretty(a); });
}

// Cyclic garbage collection: the terms' variables and the chain link.
int slot_traverse(PyObject *self, visitproc visit, void *arg) {
  Py_VISIT(Py_TYPE(self));
  // The field is read directly because data() would set `ready`, making a collection turn a merely
  // allocated object into an initialised one.
  LinExprObj &d = reinterpret_cast<LinExprPy *>(self)->d;
  for (PyObject *v : d.vars) Py_VISIT(v);
  Py_VISIT(d.cont);
  return 0;
}

int slot_clear(PyObject *self) {
  reinterpret_cast<LinExprPy *>(self)->d.reset();
  return 0;
}

}  // namespace

// Sum and product use one function for both orders, while a difference needs op_rsub. left_slot
// declines `2 / e`. The zero entry ends the table.
PyType_Slot kNumberSlots[] = {
    {Py_nb_add, (void *)lx::binary_slot<is_lx, op_add, op_add>},
    {Py_nb_subtract, (void *)lx::binary_slot<is_lx, op_sub, op_rsub>},
    {Py_nb_multiply, (void *)lx::binary_slot<is_lx, op_mul, op_mul>},
    {Py_nb_true_divide, (void *)lx::left_slot<is_lx, op_truediv>},
    {Py_nb_power, (void *)slot_pow},
    {Py_nb_negative, (void *)slot_neg},
    {Py_nb_inplace_add, (void *)lx::left_slot<is_lx, op_iadd>},
    {Py_nb_inplace_subtract, (void *)lx::left_slot<is_lx, op_isub>},
    {Py_nb_inplace_multiply, (void *)lx::left_slot<is_lx, op_imul>},
    {Py_tp_richcompare, (void *)slot_richcompare},
    {Py_tp_repr, (void *)slot_repr},
    {Py_tp_str, (void *)slot_str},
    {Py_tp_traverse, (void *)slot_traverse},
    {Py_tp_clear, (void *)slot_clear},
    {Py_tp_new, (void *)linexpr_tp_new},
    {Py_tp_dealloc, (void *)linexpr_tp_dealloc},
    {0, nullptr},
};

}  // namespace tvx::lx
