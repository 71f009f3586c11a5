// QuadExpr operators: sums with the chain rule, differences, products,
// division, negation, the in-place forms and the comparisons, and the number
// slots that serve both operand orders.
#include "expr/quadexpr_impl.h"

namespace tvx::qx {

namespace {

// A quadratic operand: a Var, a LinExpr, a QuadExpr or anything float()
// accepts.
bool quad_operand(nb::handle o) {
  PyObject *p = o.ptr();
  return lx::is_var_obj(p) || lx::is_lx(p) || is_qx(p) || isscalar(o);
}

nb::object checked_result(PyObject *r) {
  if (!r) raise_pending();
  return nb::steal(r);
}

}  // namespace

nb::object op_add(nb::handle self, nb::handle other) {
  if (!quad_operand(other)) return lx::not_implemented();
  QuadExprObj e = copy_of(data(self));
  add(e, other, lx::names().one_float);
  if (e.size() < kChainThreshold && e.linear().size() < kChainThreshold) return wrap(std::move(e));
  // The filled head goes behind a fresh empty one, so that the next `+`
  // copies a short head only.
  const bool sq = e.sq;
  const uint64_t key = e.sq_key;
  nb::object link = wrap(std::move(e));
  QuadExprObj head = empty();
  head.cont = link.release().ptr();
  head.sq = sq;  // the same terms, behind an empty head
  head.sq_key = key;
  return wrap(std::move(head));
}

namespace {

nb::object op_sub(nb::handle self, nb::handle other) {
  if (!quad_operand(other)) return lx::not_implemented();
  nb::object neg = checked_result(PyNumber_Multiply(lx::names().minus_one_int.ptr(), other.ptr()));
  return checked_result(PyNumber_Add(self.ptr(), neg.ptr()));
}

nb::object op_rsub(nb::handle self, nb::handle other) {
  if (!quad_operand(other)) return lx::not_implemented();
  nb::object neg = checked_result(PyNumber_Multiply(lx::names().minus_one_int.ptr(), self.ptr()));
  return checked_result(PyNumber_Add(other.ptr(), neg.ptr()));
}

nb::object op_mul(nb::handle self, nb::handle other) {
  if (!quad_operand(other)) return lx::not_implemented();
  // A copy of the head: `self` is not even folded.
  QuadExprObj e = copy_of(data(self));
  mul(e, other);
  return wrap(std::move(e));
}

nb::object op_truediv(nb::handle self, nb::handle other) {
  double c;
  if (!float_or_error(other.ptr(), &c)) raise_invalid_from_pending("Divisor must be a constant");
  if (c == 0.0) raise_invalid("Divisor must be a constant");
  return op_mul(self, nb::float_(1.0 / c));
}

nb::object op_isub(nb::handle self, nb::handle other) {
  if (!quad_operand(other)) return lx::not_implemented();
  add(data(self), other, nb::float_(-1.0));
  return nb::borrow(self);
}

nb::object op_imul(nb::handle self, nb::handle other) {
  if (!quad_operand(other)) return lx::not_implemented();
  mul(data(self), other);
  return nb::borrow(self);
}

}  // namespace

nb::object op_iadd(nb::handle self, nb::handle other) {
  if (!quad_operand(other)) return lx::not_implemented();
  add(data(self), other, lx::names().one_float);
  return nb::borrow(self);
}

// ---- slots ---------------------------------------------------------------------------------
namespace {

using lx::is_not_implemented;
using lx::not_implemented;
using lx::slot_guard;

PyObject *slot_neg(PyObject *a) {
  return slot_guard([&] { return op_mul(a, lx::names().minus_one_int); });
}

PyObject *slot_richcompare(PyObject *a, PyObject *b, int op) {
  return slot_guard([&] { return lx::richcompare(a, b, op); });
}

PyObject *slot_repr(PyObject *a) {
  return slot_guard([&]() -> nb::object {
    nb::object s = pretty(a);
    return nb::steal(PyUnicode_FromFormat("<tavrix.QuadExpr: %U>", s.ptr()));
  });
}

PyObject *slot_str(PyObject *a) {
  return slot_guard([&] { return pretty(a); });
}

// Cyclic garbage collection: the linear part, the terms' variables and the
// chain link.
int slot_traverse(PyObject *self, visitproc visit, void *arg) {
  Py_VISIT(Py_TYPE(self));
  if (!nb::inst_ready(self)) return 0;
  QuadExprObj &d = *nb::inst_ptr<QuadExprObj>(self);
  Py_VISIT(d.lin);
  for (PyObject *v : d.vars1) Py_VISIT(v);
  for (PyObject *v : d.vars2) Py_VISIT(v);
  Py_VISIT(d.cont);
  return 0;
}

int slot_clear(PyObject *self) {
  // A cleared object that is used again gets a new empty linear part (data()).
  if (nb::inst_ready(self)) nb::inst_ptr<QuadExprObj>(self)->reset();
  return 0;
}

}  // namespace

PyType_Slot kSlots[] = {
    {Py_nb_add, (void *)lx::binary_slot<is_qx, op_add, op_add>},
    {Py_nb_subtract, (void *)lx::binary_slot<is_qx, op_sub, op_rsub>},
    {Py_nb_multiply, (void *)lx::binary_slot<is_qx, op_mul, op_mul>},
    {Py_nb_true_divide, (void *)lx::left_slot<is_qx, op_truediv>},
    {Py_nb_negative, (void *)slot_neg},
    {Py_nb_inplace_add, (void *)lx::left_slot<is_qx, op_iadd>},
    {Py_nb_inplace_subtract, (void *)lx::left_slot<is_qx, op_isub>},
    {Py_nb_inplace_multiply, (void *)lx::left_slot<is_qx, op_imul>},
    {Py_tp_richcompare, (void *)slot_richcompare},
    {Py_tp_repr, (void *)slot_repr},
    {Py_tp_str, (void *)slot_str},
    {Py_tp_traverse, (void *)slot_traverse},
    {Py_tp_clear, (void *)slot_clear},
    {0, nullptr},
};

}  // namespace tvx::qx
