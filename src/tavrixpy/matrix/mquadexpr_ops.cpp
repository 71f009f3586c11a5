// The operators of MQuadExpr: +=, +, -, -=, *, *=, /, /=, @, unary signs and
// the comparisons.
//
// Every two-operand operator first decides on self's form: the compact path
// runs while self is compact and MQuadExpr._keep_compact (read on the class)
// is 1; otherwise self is switched to the full form in place before the
// operand is even looked at.  Each path tests the operand's kind in a fixed
// order and answers NotImplemented for kinds it does not take.  Everything
// linear goes to the affine part `_ndle` through MLinExpr's own operators;
// only the quadratic part is handled here.  The compact path scales or joins
// the sparse blocks of the parts; the full path works element by element on
// the QuadExpr objects natively.
#include "matrix/mquadexpr.h"

#include "matrix/mlinexpr.h"

namespace tvx {
using namespace mx;

namespace {



// The compact gate: self compact and the class flag 1.
bool gate_open(nb::handle self) { return mqe_compact(self) && mqe_keep_compact(); }

// `self._ndle op= v`, stored back as Python writes an augmented attribute.
void ndle_iadd(nb::handle self, nb::handle v) { set_field(self, "_ndle", py_iadd(field(self, "_ndle"), v)); }
// The result has to be stored back, since an in-place operator may answer with a different object.
void ndle_imul(nb::handle self, nb::handle v) { set_field(self, "_ndle", py_imul(field(self, "_ndle"), v)); }

// Multiplication and division use this to keep variables and expressions away from the number
// conversions, so that such operands end in NotImplemented.
bool is_var_or_expr(nb::handle o) {
  return lx::is_var_obj(o.ptr()) || lx::is_lx(o) || qx::is_qx(o);
}

// A numeric operand as contiguous float64 under numpy's safe casting,
// broadcast to `shape` (never the other way round), in C order.
nb::object as_f64(nb::handle arr, nb::handle shape) {
  nb::object numpy = np();
  refuse_complex(arr, "The operand");
  // Safe casting lets integers and float32 through but refuses types that could lose information.
  // For shape (2, 3) the operand [1, 2, 3] comes out as 1, 2, 3, 1, 2, 3, so entry i belongs to
  // flat element i.
  nb::object a = numpy.attr("asarray")(arr).attr("astype")(numpy.attr("float64"), nb::arg("casting") = "safe");
  return numpy.attr("ascontiguousarray")(numpy.attr("broadcast_to")(a, shape)).attr("reshape")(-1);
}

// The shape () gives false: a 0-d array has no dimension that could be zero, and holds one
// element.
bool has_zero(nb::handle shape) {
  for (nb::handle d : shape)
    if (nb::cast<Py_ssize_t>(d) == 0) return true;
  return false;
}

// Scales the data of Q in place.
void scale_q(nb::handle Q, double value) {
  // Only stored entries are scaled, which is enough since c * x'Qy = x'(cQ)y. The caller must own
  // Q's data, because other holders of the array would see the change. Changed contents also no
  // longer match the checksum of a sum-of-squares claim.
  nb::object data = field(Q, "data");
  View dv;
  dv.open(data, 'd', true);
  double *d = dv.data<double>();
  for (Py_ssize_t i = 0; i < dv.size(); ++i) d[i] *= value;
}

// ---- in-place addition ----------------------------------------------------------------------------
nb::object iadd_compact_mquadexpr(nb::handle self, nb::handle other) {
  // The affine parts are added first; the quadratic part then depends on the form of other.
  ndle_iadd(self, field(other, "_ndle"));
  if (mqe_compact(other)) {
    // Joining other's parts in place leaves its value alone and means that only parts[0] has to be
    // added.
    mqe_concat_parts(other);
    nb::object parts = field(other, "_quadparts");
    if (nb::len(parts) == 0) return nb::borrow(self);
    // An expression without elements holds no part.
    if (mqe_size(self) == 0) return nb::borrow(self);
    nb::object part = parts[0];
    // The arrays are copied because self may scale its Q in place later: after a += b, a *= 2 must
    // not double b. The copies also make a += a work.
    nb::object xc = call(nb::borrow(part)[0], "copy");
    nb::object Qc = call(nb::borrow(part)[1], "copy");
    nb::object yc = call(nb::borrow(part)[2], "copy");
    field(self, "_add_quadpart")(xc, Qc, yc);
    return nb::borrow(self);
  }
  // A full operand cannot be joined as a sparse block, so self gives up its compact form. item()
  // then needs exactly one element on each side.
  mqe_convert_to_full(self);
  if (mqe_size(self) == 0) return nb::borrow(self);
  nb::object qthis = field(self, "_qearr").attr("item")();
  nb::object qother = field(other, "_qearr").attr("item")();
  qx::add(qed(qthis.ptr()), qother, lx::names().one_float);
  return nb::borrow(self);
}

nb::object iadd_full_mquadexpr(nb::handle self, nb::handle other) {
  nb::object numpy = np();
  ndle_iadd(self, field(other, "_ndle"));
  // mqe_to_full builds a separate expression, so a compact right operand keeps its form.
  nb::object qo = mqe_compact(other) ? field(mqe_to_full(other), "_qearr") : field(other, "_qearr");
  nb::object qearr = field(self, "_qearr");
  nb::object k1, k2;
  std::vector<PyObject *> left = obj_items(qearr, k1);
  // Only the right side is broadcast, as an in-place operator cannot change self's shape: (2, 2)
  // += (2,) works, (2,) += (2, 2) raises.
  std::vector<PyObject *> right = obj_items(numpy.attr("broadcast_to")(qo, shape_of(qearr)), k2);
  for (size_t i = 0; i < left.size(); ++i) {
    // Called for its type check: an element that is not a QuadExpr raises TypeError before it is
    // added.
    qed(right[i]);
    qx::add(qed(left[i]), nb::handle(right[i]), lx::names().one_float);
  }
  return nb::borrow(self);
}

nb::object mqe_iadd(nb::handle self, nb::handle other) {
  (void)np();
  (void)sp();
  // The form is decided once, before the operand is examined, so even an operand that ends in
  // NotImplemented can leave self in full form.
  bool open = gate_open(self);
  if (!open) mqe_convert_to_full(self);
  if (lx::is_var_obj(other.ptr()) || lx::is_lx(other) || is_mle(other) || is_ndarray(other) || is_sparse(other)) {
    ndle_iadd(self, other);
    return nb::borrow(self);
  }
  // The QuadExpr is wrapped as an MQuadExpr and sent through += again, where it takes the matrix
  // branch below.
  if (qx::is_qx(other)) return py_iadd(self, mqe_from_quad_expr(state().MQuadExpr, other));
  if (is_mqe(other))
    return open ? call(self, "_iadd_compact_mquadexpr", other) : call(self, "_iadd_full_mquadexpr", other);
  if (isscalar(other)) {
    ndle_iadd(self, other);
    return nb::borrow(self);
  }
  return not_implemented();
}

// ---- addition and subtraction -----------------------------------------------------------------------
// One new QuadExpr per element of `src` broadcast to `shape`: each element
// plus 0.0, a new expression carrying the source element's terms.
nb::object broadcast_copies(nb::handle src, nb::handle shape) {
  nb::object numpy = np();
  // Each slot gets its own object even where broadcasting repeats a source. From shape (1,) to
  // (3,), sharing would put one QuadExpr in three slots, and a later in-place change to one
  // element would alter all three.
  nb::object out = empty_obj(shape);
  nb::object k;
  std::vector<PyObject *> items = obj_items(numpy.attr("broadcast_to")(src, shape), k);
  View ov;
  ov.open(out, 'O', true, true);
  PyObject **p = ov.data<PyObject *>();
  nb::handle zero = lx::names().zero_float;
  for (size_t i = 0; i < items.size(); ++i) {
    qed(items[i]);
    nb::object r = qx::op_add(nb::handle(items[i]), zero);
    Py_XDECREF(p[i]);
    p[i] = r.release().ptr();
  }
  return out;
}

nb::object add_full_mlinexpr(nb::handle self, nb::handle other) {
  // The affine sum fixes the shape of the result, and the quadratic part follows it: (3,) plus (2,
  // 3) gives (2, 3), with each quadratic element copied into both rows.
  nb::object ndle = py_add(field(self, "_ndle"), other);
  nb::object qearr = broadcast_copies(field(self, "_qearr"), field(ndle, "shape"));
  return mqe_make_full(qearr, ndle);
}

nb::object add_full_mquadexpr(nb::handle self, nb::handle other_in) {
  nb::object numpy = np();
  nb::object other = mqe_compact(other_in) ? mqe_to_full(other_in) : nb::borrow(other_in);
  // The shape comes from the affine sum, so either side may be broadcast here, unlike in +=.
  nb::object ndle = py_add(field(self, "_ndle"), field(other, "_ndle"));
  nb::object shape = field(ndle, "shape");
  nb::object out = empty_obj(shape);
  nb::object k1, k2;
  std::vector<PyObject *> a = obj_items(numpy.attr("broadcast_to")(field(self, "_qearr"), shape), k1);
  std::vector<PyObject *> b = obj_items(numpy.attr("broadcast_to")(field(other, "_qearr"), shape), k2);
  View ov;
  ov.open(out, 'O', true, true);
  PyObject **p = ov.data<PyObject *>();
  for (size_t i = 0; i < a.size(); ++i) {
    qed(a[i]);
    nb::object r = qx::op_add(nb::handle(a[i]), nb::handle(b[i]));
    // py_add goes through Python's full operator protocol, which also tries the right operand's
    // reflected method.
    if (is_not_implemented(r)) r = py_add(nb::handle(a[i]), nb::handle(b[i]));
    Py_XDECREF(p[i]);
    p[i] = r.release().ptr();
  }
  return mqe_make_full(out, ndle);
}

nb::object add_compact_mquadexpr(nb::handle self, nb::handle other) {
  // With a full right operand the sum is made on a full version of self, held in a separate
  // object, so self remains compact.
  if (!mqe_compact(other)) {
    nb::object tmp = mqe_to_full(self);
    return call(tmp, "_add_full_mquadexpr", other);
  }
  nb::object ndle = py_add(field(self, "_ndle"), field(other, "_ndle"));
  // Collects the parts of both operands as they are, without joining them in the operands
  // themselves.
  nb::list incoming;
  for (nb::handle e : {self, other})
    for (nb::handle part : field(e, "_quadparts")) incoming.append(part);
  // A result without elements holds no part.
  if (nb::len(incoming) == 0 || size_of(ndle) == 0) return mqe_make_compact(nb::list(), ndle);
  // A lone part still belongs to one of the operands, so its arrays are copied before the result
  // takes them.
  if (nb::len(incoming) == 1) {
    nb::object part = incoming[0];
    nb::object xc = call(nb::borrow(part)[0], "copy");
    nb::object Qc = call(nb::borrow(part)[1], "copy");
    nb::object yc = call(nb::borrow(part)[2], "copy");
    nb::list parts;
    parts.append(nb::make_tuple(xc, Qc, yc));
    return mqe_make_compact(parts, ndle);
  }
  // With two or more parts the result is built on the collected list and then joined, so it ends
  // with a single part.
  nb::object ret = mqe_make_compact(incoming, ndle);
  mqe_concat_parts(ret);
  return ret;
}

nb::object add_compact_mlinexpr(nb::handle self, nb::handle other) {
  // Adding an array can widen the shape, so the affine sum is formed first and its shape decides
  // whether the result may be compact.
  nb::object ndle = py_add(field(self, "_ndle"), other);
  nb::object shape = field(ndle, "shape");
  if (truthy(field(state().MQuadExpr, "_allows_compact")(shape))) {
    nb::list parts = size_of(ndle) > 0 ? mqe_copy_quadparts(self) : nb::list();
    return mqe_make_compact(parts, ndle);
  }
  // The shape has outgrown the compact form, so the quadratic part becomes one QuadExpr that is
  // copied into each element. A 0-d x'Qx plus a vector of length 3 gives three elements, each with
  // its own copy of the terms.
  nb::object common = mqe_extract_quadexpr(self);
  nb::object out = empty_obj(shape);
  View ov;
  ov.open(out, 'O', true, true);
  PyObject **p = ov.data<PyObject *>();
  const qx::QuadExprObj &c = qx::data(common);
  for (Py_ssize_t i = 0; i < ov.size(); ++i) {
    nb::object q = qx::wrap(qx::copy_of(c));
    Py_XDECREF(p[i]);
    p[i] = q.release().ptr();
  }
  return mqe_make_full(out, ndle);
}

nb::object mqe_add(nb::handle self, nb::handle other) {
  (void)np();
  (void)sp();
  bool open = gate_open(self);
  if (!open) mqe_convert_to_full(self);
  // Operands with a shape of their own may broadcast the result beyond self's shape, so they go to
  // methods that build a new expression.
  if (is_mle(other) || is_mvar(other) || is_ndarray(other) || is_sparse(other))
    return open ? call(self, "_add_compact_mlinexpr", other) : call(self, "_add_full_mlinexpr", other);
  // These operands have no shape and cannot widen the result, so a copy of self followed by += is
  // enough.
  if (is_var_or_expr(other) || isscalar(other)) {
    nb::object ret = mqe_copy(self);
    return py_iadd(ret, other);
  }
  if (is_mqe(other))
    return open ? call(self, "_add_compact_mquadexpr", other) : call(self, "_add_full_mquadexpr", other);
  return not_implemented();
}

// Builds the negated operand as a new object through Python's *, so the operand itself is not
// modified.
nb::object minus(nb::handle o) { return py_mul(nb::float_(-1.0), o); }

// a - b is formed as a + (-1.0 * b), so subtraction follows the same form and broadcasting rules
// as addition.
nb::object mqe_sub(nb::handle self, nb::handle other) { return mqe_add(self, minus(other)); }

// other - self is formed as (-self) + other: with self worth 2, 5 - self gives -2 + 5 = 3. The
// negated expression stands on the left, so mqe_add can do the rest.
nb::object mqe_rsub(nb::handle self, nb::handle other) {
  nb::object ret = minus(self);
  return mqe_add(ret, other);
}

// The negated operand is complete before self changes, so e -= e reads the old terms.
nb::object mqe_isub(nb::handle self, nb::handle other) { return mqe_iadd(self, minus(other)); }

// ---- element-wise multiplication ------------------------------------------------------------------
nb::object imul_compact_scalar(nb::handle self, nb::handle other) {
  ndle_imul(self, other);
  // The tuple is (x, Q, y), with Q None when there is no quadratic part. Scaling works in place on
  // Q, and x and y stay as they are.
  nb::tuple t = mqe_extract_xqy(self);
  if (!nb::object(t[1]).is_none()) scale_q(t[1], to_float(other));
  return nb::borrow(self);
}

nb::object imul_compact_ndarray(nb::handle self, nb::handle other) {
  ndle_imul(self, other);
  // The compact form takes one factor for the whole expression, so item() requires an array with
  // exactly one element.
  double value = to_float(call(other, "item"));
  nb::tuple t = mqe_extract_xqy(self);
  if (!nb::object(t[1]).is_none()) scale_q(t[1], value);
  return nb::borrow(self);
}

nb::object imul_full_scalar(nb::handle self, nb::handle other) {
  // The conversion runs before anything is multiplied, so an operand it rejects leaves the terms
  // untouched. The affine part and the elements then use the same float.
  double value = real_number(other);
  nb::object v = nb::float_(value);
  ndle_imul(self, v);
  nb::object k;
  for (PyObject *o : obj_items(field(self, "_qearr"), k)) qx::mul(qed(o), v);
  return nb::borrow(self);
}

nb::object imul_full_ndarray(nb::handle self, nb::handle other) {
  ndle_imul(self, other);
  nb::object qearr = field(self, "_qearr");
  // The factors are broadcast to self's shape and flattened in element order: for shape (2, 2),
  // the operand [10, 100] gives the factors 10, 100, 10, 100.
  nb::object vals = as_f64(other, shape_of(qearr));
  View vv;
  vv.open(vals, 'd');
  nb::object k;
  std::vector<PyObject *> items = obj_items(qearr, k);
  for (size_t i = 0; i < items.size(); ++i) qx::mul(qed(items[i]), nb::float_(vv.data<double>()[i]));
  return nb::borrow(self);
}

nb::object mqe_imul(nb::handle self, nb::handle other) {
  (void)np();
  (void)sp();
  bool open = gate_open(self);
  if (!open) mqe_convert_to_full(self);
  nb::object o = nb::borrow(other);
  // A sparse operand is made dense because * is element-wise here; a matrix product needs @.
  if (!is_ndarray(o) && is_sparse(o)) o = call(o, "toarray");
  if (is_ndarray(o)) refuse_complex(o, "The operand");
  if (is_ndarray(o)) return open ? call(self, "_imul_compact_ndarray", o) : call(self, "_imul_full_ndarray", o);
  // Variables and expressions are ruled out before the scalar test, as their product with a
  // quadratic expression would exceed degree two.
  if (!is_var_or_expr(o) && isscalar(o))
    return open ? call(self, "_imul_compact_scalar", o) : call(self, "_imul_full_scalar", o);
  return not_implemented();
}

nb::object mul_full_ndarray(nb::handle self, nb::handle other) {
  // The affine product fixes the result's shape, to which both the factors and the elements are
  // then broadcast.
  nb::object ndle = py_mul(field(self, "_ndle"), other);
  nb::object shape = field(ndle, "shape");
  nb::object vals = as_f64(other, shape);
  nb::object k;
  std::vector<PyObject *> items = obj_items(np().attr("broadcast_to")(field(self, "_qearr"), shape), k);
  nb::object out = empty_obj(shape);
  View vv, ov;
  vv.open(vals, 'd');
  ov.open(out, 'O', true, true);
  PyObject **p = ov.data<PyObject *>();
  for (size_t i = 0; i < items.size(); ++i) {
    // Each element is scaled on a copy. This protects self, and also the cases where broadcasting
    // repeats an element: scaled in place, it would collect the factors of all its positions.
    qx::QuadExprObj c = qx::copy_of(qed(items[i]));
    qx::mul(c, nb::float_(vv.data<double>()[i]));
    nb::object q = qx::wrap(std::move(c));
    Py_XDECREF(p[i]);
    p[i] = q.release().ptr();
  }
  return mqe_make_full(out, ndle);
}

nb::object mul_compact_ndarray(nb::handle self, nb::handle other) {
  nb::object ndle = py_mul(field(self, "_ndle"), other);
  // A result that still fits the compact form needs only one factor, applied to copied parts so
  // that self's Q keeps its values.
  if (truthy(field(state().MQuadExpr, "_allows_compact")(field(ndle, "shape")))) {
    double value = to_float(call(other, "item"));
    nb::list parts = mqe_copy_quadparts(self);
    for (nb::handle part : parts) scale_q(nb::borrow(part)[1], value);
    return mqe_make_compact(parts, ndle);
  }
  // The product has outgrown the compact form, for instance a 0-d expression times an array of
  // length 3. Self is switched to full form and the product is done again element by element.
  mqe_convert_to_full(self);
  return call(self, "_mul_full_ndarray", other);
}

nb::object mqe_mul(nb::handle self, nb::handle other) {
  (void)np();
  (void)sp();
  bool open = gate_open(self);
  if (!open) mqe_convert_to_full(self);
  nb::object o = nb::borrow(other);
  if (!is_ndarray(o) && is_sparse(o)) o = call(o, "toarray");
  if (is_ndarray(o)) refuse_complex(o, "The operand");
  if (is_ndarray(o)) return open ? call(self, "_mul_compact_ndarray", o) : call(self, "_mul_full_ndarray", o);
  double d;
  if (!is_var_or_expr(o) && try_float(o, &d)) {
    // The scalar case multiplies a copy in place, so self's terms are unchanged.
    nb::object ret = mqe_copy(self);
    return py_imul(ret, nb::float_(d));
  }
  return not_implemented();
}

nb::object mqe_rmul(nb::handle self, nb::handle other) {
  (void)sp();
  // Element-wise products commute, so the reflected form hands over to mqe_mul. The kinds are
  // tested first, so a refused operand does not switch self to full form.
  if (is_ndarray(other) || is_sparse(other) || (!is_var_or_expr(other) && isscalar(other)))
    return mqe_mul(self, other);
  return not_implemented();
}

// ---- division ----------------------------------------------------------------------------------------
// The reciprocal of a divisor, or an invalid object for a kind division does
// not take.
nb::object reciprocal(nb::handle other) {
  (void)sp();
  nb::object one = nb::float_(1.0);
  // Array division follows numpy, where a float zero divisor gives inf with a warning; the scalar
  // branch below raises ZeroDivisionError.
  if (is_ndarray(other)) return checked(PyNumber_TrueDivide(one.ptr(), other.ptr()));
  if (is_sparse(other)) {
    // The entries a sparse matrix does not store become zeros here and take part in the division
    // as such.
    nb::object dense = call(other, "toarray");
    return checked(PyNumber_TrueDivide(one.ptr(), dense.ptr()));
  }
  double d;
  if (!is_var_or_expr(other) && try_float(other, &d)) {
    if (d == 0.0) raise_py(PyExc_ZeroDivisionError, "float division by zero");
    // Division is carried out as multiplication, so a divisor of 4 becomes the factor 0.25. The
    // last digit can differ from a direct division: 3 * (1 / 10) gives 0.30000000000000004, while
    // 3 / 10 gives 0.3.
    return nb::float_(1.0 / d);
  }
  return nb::object();
}

nb::object mqe_itruediv(nb::handle self, nb::handle other) {
  nb::object r = reciprocal(other);
  // The answer for an unsupported divisor is given before self is touched.
  if (!r.is_valid()) return not_implemented();
  return mqe_imul(self, r);
}

nb::object mqe_truediv(nb::handle self, nb::handle other) {
  nb::object r = reciprocal(other);
  if (!r.is_valid()) return not_implemented();
  return mqe_mul(self, r);
}

// ---- matrix products with constant matrices ------------------------------------------------------
nb::object matmul_compact(nb::handle self, nb::handle other, bool self_left) {
  // The operand order is kept, since matrix products do not commute. The resulting shape decides
  // whether the compact form can stay.
  nb::object ndle = self_left ? py_matmul(field(self, "_ndle"), other) : py_matmul(other, field(self, "_ndle"));
  nb::object shape = field(ndle, "shape");
  if (truthy(field(state().MQuadExpr, "_allows_compact")(shape))) {
    // A matrix without elements has no item() to read, and a sum over no products is zero.
    if (has_zero(shape_of(other))) return mqe_zeros(state().MQuadExpr, shape);
    nb::object o = is_sparse(other) ? call(other, "toarray") : nb::borrow(other);
    // With a single-element matrix the product is a plain scaling, applied below to copies of the
    // parts.
    double value = to_float(call(o, "item"));
    nb::list parts = mqe_copy_quadparts(self);
    for (nb::handle part : parts) scale_q(nb::borrow(part)[1], value);
    return mqe_make_compact(parts, ndle);
  }
  // The result needs the full form, so self is switched in place and the full method repeats the
  // product on the same side.
  mqe_convert_to_full(self);
  return call(self, self_left ? "_matmul_full_ndarray_or_spmatrix" : "_rmatmul_full_ndarray_or_spmatrix", other);
}

// The product of the element array and a numeric matrix, element by element:
// result element (i, j) collects the terms of every product, k increasing,
// then the result is normalised.
nb::object matmul_full(nb::handle self, nb::handle other, bool self_left) {
  nb::object numpy = np();
  nb::tuple ss = mqe_shape(self), os = shape_of(other);
  // Shapes are combined in operand order, so ls and rgt below are the true left and right operands
  // whichever side self is on.
  nb::tuple rs = self_left ? matmul_shape(ss, os) : matmul_shape(os, ss);
  nb::tuple ls = self_left ? ss : os, rgt = self_left ? os : ss;
  // An inner dimension of zero makes each result element an empty sum, and a zero in the result
  // shape leaves no elements at all. Returning here also keeps empty arrays away from the
  // normalisation at the end.
  if (nb::cast<Py_ssize_t>(ls[nb::len(ls) - 1]) == 0 || nb::cast<Py_ssize_t>(rgt[0]) == 0 || has_zero(rs))
    return mqe_zeros(state().MQuadExpr, rs);
  nb::object ndle = self_left ? py_matmul(field(self, "_ndle"), other) : py_matmul(other, field(self, "_ndle"));
  nb::object M = is_sparse(other) ? call(other, "toarray") : nb::borrow(other);
  // Both operands as 2-D: m x n on the left, n x p on the right.
  bool l1 = nb::len(ls) == 1, r1 = nb::len(rgt) == 1;
  // A 1-D left operand counts as one row and a 1-D right operand as one column. For (3,) @ (3, 2)
  // this gives m = 1, n = 3, p = 2, and the positions i * p + j = 0, 1 fit the result shape (2,).
  Py_ssize_t m = l1 ? 1 : nb::cast<Py_ssize_t>(ls[0]);
  Py_ssize_t n = nb::cast<Py_ssize_t>(ls[nb::len(ls) - 1]);
  Py_ssize_t p = r1 ? 1 : nb::cast<Py_ssize_t>(rgt[1]);
  nb::object k1;
  std::vector<PyObject *> q = obj_items(field(self, "_qearr"), k1);
  nb::object vals = numpy.attr("ascontiguousarray")(M, nb::arg("dtype") = numpy.attr("float64")).attr("reshape")(-1);
  View vv;
  vv.open(vals, 'd');
  const double *c = vv.data<double>();
  // The product loop reads stored term lists only, so chains are folded first. This rearranges
  // self's elements but keeps their value.
  for (PyObject *o : q) qx::flatten(qed(o));
  nb::object out = empty_obj(rs);
  View ov;
  ov.open(out, 'O', true, true);
  PyObject **dst = ov.data<PyObject *>();
  for (Py_ssize_t i = 0; i < m; ++i)
    for (Py_ssize_t j = 0; j < p; ++j) {
      qx::QuadExprObj acc = qx::empty();
      for (Py_ssize_t k = 0; k < n; ++k) {
        // Both operands are addressed as flat C-order arrays. For a 2 x 3 self on the left and a 3
        // x 2 matrix, result (1, 0) uses elements 3, 4, 5 with factors c[0], c[2], c[4] and is
        // stored at position 2.
        const qx::QuadExprObj &e = self_left ? qx::data(q[(size_t)(i * n + k)]) : qx::data(q[(size_t)(k * p + j)]);
        double f = self_left ? c[k * p + j] : c[i * n + k];
        acc.reserve_more(e.size());
        for (size_t t = 0; t < e.size(); ++t) acc.push(f * e.coeffs[t], e.vars1[t], e.vars2[t]);
      }
      nb::object r = qx::wrap(std::move(acc));
      Py_ssize_t pos = i * p + j;
      Py_XDECREF(dst[pos]);
      dst[pos] = r.release().ptr();
    }
  nb::object ret = mqe_make_full(out, ndle);
  // Terms with the same pair of variables can arrive from several k and are only appended in the
  // loop, so the result is normalised once here, affine part included.
  mqe_normalize(ret);
  return ret;
}

// self_left tells self @ other from other @ self and is passed on through the choice of method
// name. Only arrays and sparse matrices are taken; a scalar gets NotImplemented.
nb::object mqe_matmul(nb::handle self, nb::handle other, bool self_left) {
  (void)np();
  (void)sp();
  if (gate_open(self)) {
    if (is_ndarray(other) || is_sparse(other))
      return call(self, self_left ? "_matmul_compact_ndarray_or_spmatrix" : "_rmatmul_compact_ndarray_or_spmatrix",
                  other);
    return not_implemented();
  }
  mqe_convert_to_full(self);
  if (is_ndarray(other) || is_sparse(other))
    return call(self, self_left ? "_matmul_full_ndarray_or_spmatrix" : "_rmatmul_full_ndarray_or_spmatrix", other);
  return not_implemented();
}

// A comparison builds a constraint object from both sides instead of answering true or false, so
// == cannot be used to test whether two expressions are equal.
nb::object compare(nb::handle self, const char *sense, nb::handle rhs) {
  return make_tempconstr(self, xrv_attr(sense), rhs);
}

}  // namespace

// The operators reach their compact and full steps by these registered names through Python calls,
// so a name changed here has to be changed at its call site too.
void init_mquadexpr_ops(nb::handle cls) {
  method(cls, "__iadd__", &mqe_iadd, na("other"));
  method(cls, "_iadd_compact_mquadexpr", &iadd_compact_mquadexpr, na("other"));
  method(cls, "_iadd_full_mquadexpr", &iadd_full_mquadexpr, na("other"));
  method(cls, "__add__", &mqe_add, na("other"));
  method(cls, "_add_full_mlinexpr", &add_full_mlinexpr, na("other"));
  method(cls, "_add_compact_mquadexpr", &add_compact_mquadexpr, na("other"));
  method(cls, "_add_full_mquadexpr", &add_full_mquadexpr, na("other"));
  method(cls, "_add_compact_mlinexpr", &add_compact_mlinexpr, na("other"));
  // Addition commutes, so the reflected form uses the same function with self still on the left.
  method(cls, "__radd__", [](nb::handle self, nb::handle other) { return mqe_add(self, other); }, na("other"));
  method(cls, "__sub__", &mqe_sub, na("other"));
  method(cls, "__rsub__", &mqe_rsub, na("other"));
  method(cls, "__isub__", &mqe_isub, na("other"));
  method(cls, "__itruediv__", &mqe_itruediv, na("other"));
  method(cls, "__truediv__", &mqe_truediv, na("other"));
  method(cls, "__imul__", &mqe_imul, na("other"));
  method(cls, "_imul_compact_scalar", &imul_compact_scalar, na("other"));
  method(cls, "_imul_compact_ndarray", &imul_compact_ndarray, na("other"));
  method(cls, "_imul_full_scalar", &imul_full_scalar, na("other"));
  method(cls, "_imul_full_ndarray", &imul_full_ndarray, na("other"));
  method(cls, "__mul__", &mqe_mul, na("other"));
  method(cls, "__rmul__", &mqe_rmul, na("other"));
  method(cls, "_mul_compact_ndarray", &mul_compact_ndarray, na("other"));
  method(cls, "_mul_full_ndarray", &mul_full_ndarray, na("other"));
  // The lambdas fix self_left: true for __matmul__ and its steps, false for the reflected ones.
  method(cls, "__matmul__", [](nb::handle self, nb::handle o) { return mqe_matmul(self, o, true); }, na("other"));
  method(cls, "_matmul_compact_ndarray_or_spmatrix",
         [](nb::handle self, nb::handle o) { return matmul_compact(self, o, true); }, na("other"));
  method(cls, "_matmul_full_ndarray_or_spmatrix",
         [](nb::handle self, nb::handle o) { return matmul_full(self, o, true); }, na("other"));
  method(cls, "__rmatmul__", [](nb::handle self, nb::handle o) { return mqe_matmul(self, o, false); }, na("other"));
  method(cls, "_rmatmul_compact_ndarray_or_spmatrix",
         [](nb::handle self, nb::handle o) { return matmul_compact(self, o, false); }, na("other"));
  method(cls, "_rmatmul_full_ndarray_or_spmatrix",
         [](nb::handle self, nb::handle o) { return matmul_full(self, o, false); }, na("other"));
  method(cls, "__le__", [](nb::handle self, nb::handle rhs) { return compare(self, "LESS_EQUAL", rhs); }, na("rhs"));
  method(cls, "__ge__", [](nb::handle self, nb::handle rhs) { return compare(self, "GREATER_EQUAL", rhs); }, na("rhs"));
  method(cls, "__eq__", [](nb::handle self, nb::handle rhs) { return compare(self, "EQUAL", rhs); }, na("rhs"));
  // Defined so that != raises. Without it Python would derive != from __eq__ and return a plain
  // bool.
  method(cls, "__ne__", [](nb::handle, nb::handle) -> nb::object {
    raise_tavrix(0, "Inequality constraints not supported");
  }, na("rhs"));
  // Unary plus returns a copy, so changing the result in place leaves the original alone.
  method(cls, "__pos__", [](nb::handle self) { return mqe_copy(self); });
  method(cls, "__neg__", [](nb::handle self) { return py_mul(self, nb::float_(-1.0)); });
}

}  // namespace tvx
