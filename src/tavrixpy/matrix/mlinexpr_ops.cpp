// The operators of MLinExpr: +, -, +=, -=, *, *=, /, /=, @, unary signs and
// the comparisons.
//
// Every two-operand operator first decides on self's form: the compact path
// runs while self is compact and MLinExpr._keep_compact (read on the class)
// is 1; otherwise self is switched to the full form in place before the
// operand is even looked at.  Each path then tests the operand's kind in a
// fixed order and answers NotImplemented for kinds it does not take.
// Products whose two operands both hold variables are quadratic and give an
// MQuadExpr: in the compact form by sparse algebra on the operands' merged
// parts when the product has at most one element, otherwise element by
// element, split into quadratic terms and an affine part.
#include "matrix/mlinexpr.h"
#include "matrix/mquadexpr.h"

#include "expr/scalar.h"

namespace tvx {
using namespace mx;

namespace {



bool compact_path(nb::handle self) { return mle_compact(self) && keep_compact(); }

// `obj.attr op= value` as Python writes it: in-place operation, then the
// result stored back.
void field_iadd(nb::handle o, const char *name, nb::handle v) {
  // The store matters when py_iadd returns a new object, as it does for a numpy scalar or an
  // immutable value. For an ndarray it returns the same array, already changed in its own buffer,
  // so whatever else holds that array sees the new values too.
  set_field(o, name, py_iadd(field(o, name), v));
}
void field_imul(nb::handle o, const char *name, nb::handle v) {
  set_field(o, name, py_imul(field(o, name), v));
}

// Indexing with the empty tuple stores the item itself as the one element of a shape () object
// array. Callers need this because numpy hands back the bare element when all operands of an
// operation are 0-d.
nb::object zero_d(nb::handle item) {
  nb::object a = empty_obj(nb::tuple());
  a[nb::tuple()] = item;
  return a;
}

// The entries of `arr` broadcast to `shape` (the target is never enlarged:
// numpy refuses a shape that does not broadcast to it), in C order.
std::vector<PyObject *> broadcast_items(nb::handle arr, nb::handle shape, nb::object &keep) {
  // The vector holds raw pointers without references of its own, so `keep` must outlive their use.
  // Broadcasting repeats pointers rather than objects: one entry broadcast to shape (3,) appears
  // three times, and changing it through one position changes all three.
  nb::object b = np().attr("broadcast_to")(arr, shape);
  return obj_items(b, keep);
}

// A numeric operand as float64 under numpy's safe casting, broadcast to `shape`.
nb::object as_f64(nb::handle arr, nb::handle shape) {
  // "safe" casting lets integers such as int32 through and makes numpy raise TypeError for an
  // object array. The result is flat, contiguous and in C order, so position i matches position i
  // of the entries from obj_items: [[1], [2]] broadcast to (2, 3) reads 1, 1, 1, 2, 2, 2.
  nb::object numpy = np();
  refuse_complex(arr, "The operand");
  nb::object a = numpy.attr("asarray")(arr);
  a = a.attr("astype")(numpy.attr("float64"), nb::arg("casting") = "safe");
  return numpy.attr("ascontiguousarray")(numpy.attr("broadcast_to")(a, shape)).attr("reshape")(-1);
}

// ---- addition ------------------------------------------------------------------------------
nb::object add_full_mlinexpr(nb::handle self, nb::handle other) {
  // numpy broadcasts and adds the two object arrays element by element, which creates new
  // elements. When both are 0-d it returns a bare LinExpr, which has to be wrapped again because
  // the full form stores an array.
  nb::object r = py_add(field(self, "_learr"), field(other, "_learr"));
  if (lx::is_lx(r)) r = zero_d(r);
  return mle_full(r);
}

nb::object add_full_ndarray(nb::handle self, nb::handle other) {
  nb::object r = py_add(field(self, "_learr"), other);
  if (lx::is_lx(r)) r = zero_d(r);
  return mle_full(r);
}

// Adds A1 x1 + b1 and A2 x2 + b2 by stacking the matrices side by side and joining the variable
// vectors, while numpy adds the constants. A variable found in both operands keeps two columns;
// nothing is merged here.
nb::object add_compact_mlinexpr_compact(nb::handle self, nb::handle other) {
  nb::object numpy = np();
  nb::object b = py_add(field(self, "_const"), field(other, "_const"));
  // Adding two 0-d arrays gives a numpy scalar, which is turned back into an array before its size
  // and shape are used.
  if (!is_ndarray(b)) b = numpy.attr("array")(b);
  Py_ssize_t m = size_of(b);
  massert(allows_compact(shape_of(b)));
  std::vector<nb::object> Aparts;
  nb::list xparts;
  for (nb::handle e : {self, other}) {
    // The size of _const is the operand's number of elements and so its number of matrix rows.
    // Only a full-size operand or a single element to be repeated can be stacked; any other
    // broadcast must have gone to the full form earlier.
    Py_ssize_t lead = size_of(field(e, "_const"));
    massert(lead == 1 || lead == m);
    if (nb::len(field(e, "_matmulparts")) == 0 || m == 0) continue;
    // After merging, part 0 holds all the terms of the operand. This rearranges how the operand
    // stores its parts but not its value.
    mle_concat_parts(e);
    nb::object part = field(e, "_matmulparts")[0];
    nb::object A = part[0], x = part[1];
    // A one-element operand has a one-row matrix, and the Kronecker product with a column of ones
    // repeats that row m times. With m = 3, the row [2 5] becomes three rows [2 5], one for each
    // element of the result.
    if (lead != m) A = sp().attr("kron")(numpy.attr("ones")(nb::make_tuple(m, 1)), A);
    Aparts.push_back(A);
    xparts.append(mvar_arr(x));
  }
  nb::list parts;
  // The quick way is only for a single block that is already CSR with float64 data. A block that
  // came out of kron in another format, or with another dtype, goes through csr_hstack even when
  // it is alone.
  if (Aparts.size() == 1 && sp().attr("isspmatrix_csr")(Aparts[0]).equal(nb::bool_(true)) &&
      py_eq(field(field(Aparts[0], "data"), "dtype"), numpy.attr("dtype")(numpy.attr("float64")))) {
    // One block: a copy of it (the result shares no matrix with an operand).
    parts.append(nb::make_tuple(Aparts[0].attr("copy")(), mvar_new(xparts[0])));
  } else if (!Aparts.empty()) {
    // The columns of the blocks and the variables are joined in the same order, self first, so
    // column j still belongs to variable j. A 3 by 2 and a 3 by 4 block give a 3 by 6 matrix with
    // six variables.
    nb::object A = csr_hstack(Aparts);
    nb::object x = mvar_wrap(numpy.attr("concatenate")(xparts));
    parts.append(nb::make_tuple(A, x));
  }
  return mle_make_compact(parts, b);
}

nb::object add_compact_mlinexpr(nb::handle self, nb::handle other) {
  nb::tuple rs = broadcast_shapes(mle_shape(self), mle_shape(other));
  if (!mle_compact(other)) {
    // tmp is a separate full object, so self keeps its compact form. If tmp already has the
    // result's shape the addition can run in place on it and save an allocation; otherwise the
    // result is larger than self and needs a new array.
    nb::object tmp = mle_to_full(self);
    if (py_eq(rs, mle_shape(tmp))) return call(tmp, "_iadd_full_mlinexpr", other);
    return call(tmp, "_add_full_mlinexpr", other);
  }
  // Two compact operands can broadcast to a shape that is not compact. Such a sum has to be caught
  // here, because the block-stacking method asserts a compact result and operands of either one
  // element or full size.
  if (!allows_compact(rs)) {
    nb::object l = mle_to_full(self), r = mle_to_full(other);
    return call(l, "_add_full_mlinexpr", r);
  }
  return call(self, "_add_compact_mlinexpr_compact", other);
}

// Mostly a dispatcher: foreign operands are first turned into an MLinExpr in the form that self
// has, or self is copied and the work is left to +=. The operands themselves keep their values.
nb::object mle_add(nb::handle self, nb::handle other) {
  nb::object cls = mle_cls();
  if (compact_path(self)) {
    if (is_mle(other)) return call(self, "_add_compact_mlinexpr", other);
    if (is_mvar(other)) return call(self, "_add_compact_mlinexpr", mle_from_mvar(cls, other, false));
    if (is_ndarray(other))
      return call(self, "_add_compact_mlinexpr", mle_from_compact_affine(cls, nb::none(), nb::none(), nb::none(), other));
    if (is_sparse(other))
      return call(self, "_add_compact_mlinexpr",
                  mle_from_compact_affine(cls, nb::none(), nb::none(), nb::none(), call(other, "toarray")));
    if (lx::is_var_obj(other.ptr()) || lx::is_lx(other)) {
      // The += acts on a copy, so self is not changed by a plain addition. It enters mle_iadd
      // again, which picks the method for a variable or a linear expression.
      nb::object r = call(self, "copy");
      return py_iadd(r, other);
    }
    if (mx::is_quadexpr(other)) {
      // A sum with a quadratic expression cannot be held by an MLinExpr, so self is first lifted
      // to an MQuadExpr and the addition continues there.
      nb::object r = field(state().MQuadExpr, "_from_mlinexpr")(self);
      return py_iadd(r, other);
    }
    double d;
    if (try_float(other, &d)) {
      nb::object r = call(self, "copy");
      return py_iadd(r, nb::float_(d));
    }
    return not_implemented();
  }
  // From here on self stays in the full form even after the operator returns. Its value is the
  // same, but later operations on it no longer take the compact path.
  mle_convert_to_full(self);
  if (is_mle(other)) {
    nb::object o = mle_compact(other) ? mle_to_full(other) : nb::borrow(other);
    return call(self, "_add_full_mlinexpr", o);
  }
  if (is_mvar(other)) return call(self, "_add_full_mlinexpr", mle_from_mvar(cls, other, true));
  if (is_ndarray(other)) return call(self, "_add_full_ndarray", other);
  if (is_sparse(other)) return call(self, "_add_full_ndarray", call(other, "toarray"));
  if (mx::is_quadexpr(other)) {
    nb::object r = field(state().MQuadExpr, "_from_mlinexpr")(self);
    return py_iadd(r, other);
  }
  if (isscalar(other) || lx::is_var_obj(other.ptr()) || lx::is_lx(other)) {
    nb::object r = call(self, "copy");
    return py_iadd(r, other);
  }
  return not_implemented();
}

nb::object mle_sub(nb::handle self, nb::handle other) {
  // Negation goes through the operand's own multiplication, so subtraction needs no list of kinds.
  // An operand that cannot be multiplied by a float raises from this line, before __add__ gets the
  // chance to answer NotImplemented.
  nb::object neg = py_mul(nb::float_(-1.0), other);
  return py_add(self, neg);
}

nb::object mle_rsub(nb::handle self, nb::handle other) {
  // Computes other - self as (-self) + other. Keeping the negated self on the left means its own
  // __add__ is tried first, whatever type other has.
  nb::object ret = py_mul(nb::float_(-1.0), self);
  return py_add(ret, other);
}

// ---- in-place addition ---------------------------------------------------------------------
nb::object iadd_compact_mlinexpr_compact(nb::handle self, nb::handle other) {
  massert(mle_compact(self));
  massert(mle_compact(other));
  // The shape is not used; the call is there for its check that the operands can be broadcast,
  // made before anything in self changes.
  broadcast_shapes(mle_shape(self), mle_shape(other));
  // The constants go first because numpy refuses an in-place addition that would enlarge the left
  // array. A shape mismatch therefore surfaces while the terms of self are still as they were.
  field_iadd(self, "_const", field(other, "_const"));
  if (nb::len(field(other, "_matmulparts")) == 0) return nb::borrow(self);
  mle_concat_parts(other);
  nb::object part = field(other, "_matmulparts")[0];
  nb::object A = part[0], x = part[1];
  Py_ssize_t m = size_of(field(self, "_const"));
  if (m == 0) return nb::borrow(self);  // nothing to hold terms
  Py_ssize_t rows = nb::cast<Py_ssize_t>(shape_of(A)[0]);
  if (rows == m) {
    // The copies are needed because scaling multiplies a matrix's data in place: with a shared
    // block, a later self *= 2 would also double the terms of other. They also make self += self
    // work, as the added block is separate from the one already held.
    mle_add_matmul_part(self, call(A, "copy"), mvar_copy(x));
  } else if (rows == 1) {
    // other has a single element, so its one row is repeated for each of the m elements of self.
    nb::object K = sp().attr("kron")(np().attr("ones")(nb::make_tuple(m, 1)), A);
    mle_add_matmul_part(self, K, mvar_copy(x));
  } else {
    massert(false);
  }
  return nb::borrow(self);
}

nb::object iadd_compact_mlinexpr(nb::handle self, nb::handle other) {
  if (mle_compact(other)) return call(self, "_iadd_compact_mlinexpr_compact", other);
  // The sum is built on a full copy, and self takes over the finished array only afterwards. If
  // the addition raises, self still has its compact fields.
  nb::object tmp = mle_to_full(self);
  call(tmp, "_iadd_full_mlinexpr", other);
  set_field(self, "_learr", field(tmp, "_learr"));
  // Once _learr holds the whole expression, the compact fields are cleared so that the terms are
  // not held in both forms. The object stays the same, as in-place operators require.
  set_field(self, "_matmulparts", nb::none());
  set_field(self, "_const", nb::none());
  return nb::borrow(self);
}

nb::object iadd_compact_var(nb::handle self, nb::handle v) {
  Py_ssize_t m = size_of(field(self, "_const"));
  if (m == 0) return nb::borrow(self);
  // An m by 1 column of ones times the one-variable vector [v] adds v once to each element. The
  // constants are not touched.
  nb::object A = np().attr("ones")(nb::make_tuple(m, 1), nb::arg("dtype") = np().attr("float64"));
  nb::object arr = empty_obj(nb::make_tuple(1));
  arr[0] = v;
  mle_add_matmul_part(self, A, mvar_new(arr));
  return nb::borrow(self);
}

nb::object iadd_compact_linexpr(nb::handle self, nb::handle e) {
  lx::LinExprObj &le = led(e.ptr());
  // Flattening acts on the data of e itself, so that coeffs, vars and constant together hold the
  // whole expression before they are copied out.
  lx::flatten(le);
  Py_ssize_t m = size_of(field(self, "_const"));
  size_t n = le.size();
  nb::object coeffs = np().attr("empty")(n);
  {
    View cv;
    cv.open(coeffs, 'd', true);
    std::copy(le.coeffs.begin(), le.coeffs.end(), cv.data<double>());
  }
  nb::object vars = empty_obj(nb::make_tuple(n));
  {
    View vv;
    vv.open(vars, 'O', true);
    PyObject **p = vv.data<PyObject *>();
    for (size_t i = 0; i < n; ++i) {
      // The object array owns a reference to each of its entries. The new variable is therefore
      // counted first, and the placeholder that the slot held is released before being
      // overwritten.
      Py_INCREF(le.vars[i]);
      Py_XDECREF(p[i]);
      p[i] = le.vars[i];
    }
  }
  double constant = le.constant;
  // Every element of self receives the same expression, so the coefficient row is repeated m
  // times: 2x + 3y added to two elements gives [[2, 3], [2, 3]]. broadcast_to only makes a
  // read-only view whose rows share memory, hence the copy taken when the part is added.
  nb::object A = np().attr("broadcast_to")(coeffs, nb::make_tuple(m, n));
  nb::object x = mvar_new(vars);
  field_iadd(self, "_const", nb::float_(constant));
  // The view has no entries if self has no elements or the expression has no terms; in the second
  // case the constant added above is all there is to do.
  if (size_of(A) > 0) mle_add_matmul_part(self, call(A, "copy"), x);
  return nb::borrow(self);
}

// Adds the terms and the constant of one linear expression to another. Terms are appended without
// merging, so x + x is held as two terms.
void append_terms(lx::LinExprObj &l, PyObject *robj) {
  lx::LinExprObj &r = lx::data(robj);
  if (r.cont) {
    // The operand is flattened on a copy, so that adding it leaves its own storage unchanged. The
    // copy also covers the case where both sides are the same expression.
    lx::LinExprObj flat = lx::copy_of(r);
    lx::flatten(flat);
    l.constant += flat.constant;
    for (size_t i = 0; i < flat.size(); ++i) l.push(flat.coeffs[i], flat.vars[i]);
    return;
  }
  l.constant += r.constant;
  // When an expression is added to itself, pushing would lengthen the very vectors being read, and
  // the loop would never reach their end. Local copies fix the number of terms: 2x + 1 becomes 2x
  // + 2x + 2.
  if (&l == &r) {
    std::vector<double> c = r.coeffs;
    std::vector<PyObject *> v = r.vars;
    for (size_t i = 0; i < c.size(); ++i) l.push(c[i], v[i]);
    return;
  }
  l.reserve_more(r.size());
  for (size_t i = 0; i < r.size(); ++i) l.push(r.coeffs[i], r.vars[i]);
}

nb::object iadd_full_mlinexpr(nb::handle self, nb::handle other) {
  nb::object learr = field(self, "_learr");
  nb::object k1, k2;
  // Only the right side is broadcast, to the shape of self, so an operand that would enlarge self
  // is refused before any element changes.
  std::vector<PyObject *> right = broadcast_items(field(other, "_learr"), shape_of(learr), k2);
  std::vector<PyObject *> left = obj_items(learr, k1);
  for (size_t i = 0; i < left.size(); ++i) {
    lx::LinExprObj &l = led(left[i]);
    led(right[i]);
    // The LinExpr objects in self's array are changed themselves, not replaced. Two positions that
    // held the same object would both show each addition, so the elements of a full expression
    // must be distinct objects.
    append_terms(l, right[i]);
  }
  return nb::borrow(self);
}

nb::object iadd_full_ndarray(nb::handle self, nb::handle other) {
  nb::object learr = field(self, "_learr");
  // Conversion and broadcasting come before the loop, so a wrong dtype or shape raises while all
  // constants are still unchanged.
  nb::object vals = as_f64(other, shape_of(learr));
  nb::object k;
  std::vector<PyObject *> left = obj_items(learr, k);
  View vv;
  vv.open(vals, 'd');
  const double *v = vv.data<double>();
  for (size_t i = 0; i < left.size(); ++i) led(left[i]).constant += v[i];
  return nb::borrow(self);
}

nb::object iadd_full_scalar(nb::handle self, nb::handle other) {
  // The operand is checked before the shortcut for zero, so an unsuitable value is not passed over
  // silently.
  double val = real_number(other);
  if (py_eq(other, nb::float_(0.0))) return nb::borrow(self);
  nb::object k;
  for (PyObject *o : obj_items(field(self, "_learr"), k)) led(o).constant += val;
  return nb::borrow(self);
}

// Changes self and returns it, or returns NotImplemented. After NotImplemented Python falls back
// to __add__, which is how `e += q` with a quadratic expression q works: the name is bound to a
// new MQuadExpr.
nb::object mle_iadd(nb::handle self, nb::handle other) {
  nb::object cls = mle_cls();
  if (compact_path(self)) {
    if (lx::is_var_obj(other.ptr())) return call(self, "_iadd_compact_var", other);
    if (lx::is_lx(other)) return call(self, "_iadd_compact_linexpr", other);
    if (is_mvar(other)) return call(self, "_iadd_compact_mlinexpr", mle_from_mvar(cls, other, false));
    if (is_mle(other)) return call(self, "_iadd_compact_mlinexpr", other);
    if (is_ndarray(other)) {
      // A constant array only touches _const. numpy's in-place rules apply, so the array may be
      // broadcast to self but cannot enlarge it.
      field_iadd(self, "_const", other);
      return nb::borrow(self);
    }
    if (is_sparse(other)) {
      field_iadd(self, "_const", call(other, "toarray"));
      return nb::borrow(self);
    }
    if (isscalar(other)) {
      field_iadd(self, "_const", other);
      return nb::borrow(self);
    }
    return not_implemented();
  }
  mle_convert_to_full(self);
  if (is_mle(other)) {
    nb::object o = mle_compact(other) ? mle_to_full(other) : nb::borrow(other);
    return call(self, "_iadd_full_mlinexpr", o);
  }
  if (is_mvar(other)) return call(self, "_iadd_full_mlinexpr", mle_from_mvar(cls, other, true));
  if (lx::is_lx(other)) return call(self, "_iadd_full_mlinexpr", mle_from_linexpr(cls, other));
  if (lx::is_var_obj(other.ptr())) return call(self, "_iadd_full_mlinexpr", mle_from_var(cls, other));
  if (is_ndarray(other)) return call(self, "_iadd_full_ndarray", other);
  if (is_sparse(other)) return call(self, "_iadd_full_ndarray", call(other, "toarray"));
  if (isscalar(other)) return call(self, "_iadd_full_scalar", other);
  return not_implemented();
}

nb::object mle_isub(nb::handle self, nb::handle other) {
  // The negated operand is a new object, so other itself is not modified. The in-place addition
  // then handles all supported kinds.
  nb::object neg = py_mul(nb::float_(-1.0), other);
  return py_iadd(self, neg);
}

// ---- scaling ------------------------------------------------------------------------------------
nb::object imul_compact_scalar(nb::handle self, double value) {
  // Multiplying by one changes nothing, so the merging of parts is skipped as well.
  if (value == 1.0) return nb::borrow(self);
  nb::object v = nb::float_(value);
  field_imul(self, "_const", v);
  if (nb::len(field(self, "_matmulparts")) == 0) return nb::borrow(self);
  // Scaling A x + b by v means scaling both b and the entries of A. Merging the parts first leaves
  // a single matrix to scale.
  mle_concat_parts(self);
  nb::object A = field(self, "_matmulparts")[0][0];
  // The data array is modified in its own buffer, so the returned object can be dropped. The
  // sparsity pattern stays the same, even for a factor of zero, which leaves stored zeros.
  py_imul(field(A, "data"), v);
  return nb::borrow(self);
}

nb::object imul_compact_ndarray(nb::handle self, nb::handle arr) {
  nb::object numpy = np();
  // Checked before the first change, so a multiplier with an infinity or NaN leaves self as it
  // was. This also catches array division by zero, where the reciprocal contains an infinity.
  if (!truthy(numpy.attr("all")(numpy.attr("isfinite")(arr))))
    raise_invalid("Multiplier is infinite or NaN");
  // numpy refuses a multiplier that would enlarge self. After this line the multiplier therefore
  // has either one entry or one for each element, as the assertion below states.
  field_imul(self, "_const", arr);
  Py_ssize_t asz = size_of(arr), m = size_of(field(self, "_const"));
  massert(asz == 1 || asz == m);
  if (nb::len(field(self, "_matmulparts")) == 0) return nb::borrow(self);
  mle_concat_parts(self);
  nb::object A = field(self, "_matmulparts")[0][0];
  if (asz == 1) {
    py_imul(field(A, "data"), nb::float_(to_float(call(arr, "item"))));
    return nb::borrow(self);
  }
  // Flattening in C order gives factor i for element i, which is row i of the matrix. Factors and
  // row pointers are brought to fixed types because the loop reads their raw buffers, and scipy
  // often stores indptr as int32.
  nb::object rscale = numpy.attr("ascontiguousarray")(require(arr, numpy.attr("float64")).attr("reshape")(-1));
  nb::object ptr = require(field(A, "indptr"), numpy.attr("int64"));
  View sv, pv, dv;
  sv.open(rscale, 'd');
  pv.open(ptr, 'q');
  dv.open(field(A, "data"), 'd', true);
  const double *r = sv.data<double>();
  const int64_t *ip = pv.data<int64_t>();
  double *d = dv.data<double>();
  if (pv.size() < m + 1 || sv.size() < m) raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
  for (Py_ssize_t i = 0; i < m; ++i) {
    if (ip[i] < 0 || ip[i + 1] > dv.size() || ip[i] > ip[i + 1])
      raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
    // In CSR, the entries of row i lie between indptr[i] and indptr[i + 1]. With indptr [0, 2, 3],
    // data [1, 2, 3] and factors [10, 5], the data becomes [10, 20, 15].
    for (int64_t p = ip[i]; p < ip[i + 1]; ++p) d[p] *= r[i];
  }
  return nb::borrow(self);
}

nb::object imul_scalar(nb::handle self, nb::handle other) {
  double val = real_number(other);
  if (val == 1.0) return nb::borrow(self);
  nb::object k;
  for (PyObject *o : obj_items(field(self, "_learr"), k)) lx::mul(led(o), val);
  return nb::borrow(self);
}

void refuse_zero_size(nb::handle arr) {
  // Callers on the element-by-element paths raise ValueError for an empty array instead of
  // returning an empty product.
  if (size_of(arr) == 0) raise_py(PyExc_ValueError, "Iteration of zero-sized operands is not enabled");
}

nb::object imul_ndarray(nb::handle self, nb::handle other) {
  nb::object learr = field(self, "_learr");
  refuse_zero_size(learr);
  // The values are converted and broadcast to the shape of self before the first element is
  // scaled, so a refused operand changes nothing.
  nb::object vals = as_f64(other, shape_of(learr));
  nb::object k;
  std::vector<PyObject *> left = obj_items(learr, k);
  View vv;
  vv.open(vals, 'd');
  const double *v = vv.data<double>();
  for (size_t i = 0; i < left.size(); ++i) lx::mul(led(left[i]), v[i]);
  return nb::borrow(self);
}

nb::object mle_imul(nb::handle self, nb::handle other) {
  // Complex operands are refused before the path is chosen, and so before self can be switched to
  // the full form.
  if (is_ndarray(other) || is_sparse(other)) refuse_complex(other, "The operand");
  if (compact_path(self)) {
    if (is_ndarray(other)) return call(self, "_imul_compact_ndarray", other);
    if (is_sparse(other)) return call(self, "_imul_compact_spmatrix", other);
    double d;
    if (try_float(other, &d)) return call(self, "_imul_compact_scalar", nb::float_(d));
    // Variables and expressions end up here, since their product is quadratic and does not fit
    // into self. On NotImplemented Python tries __mul__, so `e *= x` still works but binds the
    // name to a new MQuadExpr.
    return not_implemented();
  }
  mle_convert_to_full(self);
  if (is_ndarray(other)) return call(self, "_imul_ndarray", other);
  if (is_sparse(other)) return call(self, "_imul_full_spmatrix", other);
  if (isscalar(other)) return call(self, "_imul_scalar", other);
  return not_implemented();
}

// The reciprocal of a divisor, or null for a kind division does not take.
nb::object reciprocal(nb::handle other) {
  (void)sp();
  nb::object one = nb::float_(1.0);
  // A failed numpy division returns null with a Python error set, while an unsupported kind
  // returns null without one; callers tell the two apart by PyErr_Occurred. Zeros in an array give
  // infinities by numpy's rules rather than ZeroDivisionError.
  if (is_ndarray(other)) return nb::steal(PyNumber_TrueDivide(one.ptr(), other.ptr()));
  if (is_sparse(other)) {
    // Division needs every entry, including the zeros that a sparse matrix does not store, so the
    // divisor is made dense first.
    nb::object dense = call(other, "toarray");
    return nb::steal(PyNumber_TrueDivide(one.ptr(), dense.ptr()));
  }
  double d;
  if (try_float(other, &d)) {
    if (d == 0.0) raise_py(PyExc_ZeroDivisionError, "float division by zero");
    // Division becomes multiplication by the reciprocal, for example 4 gives 0.25. For a divisor
    // such as 3 the result can differ from a direct division in the last bit.
    return nb::float_(1.0 / d);
  }
  return nb::object();
}

nb::object mle_itruediv(nb::handle self, nb::handle other) {
  // The divisor is inverted before self is touched. A zero number or a failing array operation
  // therefore raises with self unchanged, and the rest is left to __imul__.
  nb::object r = reciprocal(other);
  if (!r.is_valid()) {
    if (PyErr_Occurred()) raise_pending();
    return not_implemented();
  }
  return py_imul(self, r);
}

nb::object mle_truediv(nb::handle self, nb::handle other) {
  // Same as the in-place form, except that the final multiplication creates a new object.
  nb::object r = reciprocal(other);
  if (!r.is_valid()) {
    if (PyErr_Occurred()) raise_pending();
    return not_implemented();
  }
  return py_mul(self, r);
}

// ---- element-wise products ------------------------------------------------------------------
nb::object mul_compact_ndarray(nb::handle self, nb::handle other) {
  nb::object numpy = np();
  nb::tuple rs = broadcast_shapes(mle_shape(self), shape_of(other));
  if (!allows_compact(rs)) {
    nb::object tmp = mle_to_full(self);
    return py_mul(tmp, other);
  }
  // broadcast_to returns a read-only view with shared entries, so a real copy is made. The result
  // must have its final shape from the start, because the in-place multiplication at the end
  // cannot enlarge it.
  nb::object b = numpy.attr("array")(numpy.attr("broadcast_to")(field(self, "_const"), rs));
  nb::object ret = mle_make_compact(nb::list(), b);
  Py_ssize_t m = size_of(b);
  if (nb::len(field(self, "_matmulparts")) > 0 && m > 0) {
    mle_concat_parts(self);
    nb::object part = field(self, "_matmulparts")[0];
    nb::object A = part[0], x = part[1];
    Py_ssize_t osz = size_of(other), lead = size_of(field(self, "_const"));
    nb::object An;
    // A single factor, or one for each element of self, leaves the number of rows as it is, and a
    // copy of A will do. Otherwise self has one element and its row is repeated for each factor.
    if (osz == 1 || osz == lead)
      An = sp().attr("csr_matrix")(A, nb::arg("copy") = true);
    else
      An = sp().attr("kron")(numpy.attr("ones")(nb::make_tuple(m, 1)), A);
    if (nb::cast<Py_ssize_t>(shape_of(An)[0]) != m)
      An = sp().attr("kron")(numpy.attr("ones")(nb::make_tuple(m, 1)), A);
    mle_add_matmul_part(ret, An, mvar_copy(x));
  }
  // Up to here ret is self broadcast to the result's shape; the factors are applied only now. For
  // 2x + 1 with one element times [3, 4], constants [1, 1] and rows [2], [2] become [3, 4] and
  // [6], [8].
  return py_imul(ret, other);
}

nb::object mul_ndarray_numpy(nb::handle self, nb::handle other) {
  nb::tuple rs = broadcast_shapes(mle_shape(self), shape_of(other));
  nb::object out = empty_obj(rs);
  refuse_zero_size(out);
  nb::object k1;
  std::vector<PyObject *> left = broadcast_items(field(self, "_learr"), rs, k1);
  nb::object vals = as_f64(other, rs);
  View vv, ov;
  vv.open(vals, 'd');
  ov.open(out, 'O', true, true);
  const double *v = vv.data<double>();
  PyObject **p = ov.data<PyObject *>();
  for (size_t i = 0; i < left.size(); ++i) {
    // Each position gets its own copy before scaling. Scaling the entry itself would change self,
    // and an entry repeated by broadcasting would be multiplied by several factors.
    lx::LinExprObj t = lx::copy_of(led(left[i]));
    lx::mul(t, v[i]);
    nb::object o = lx::wrap(std::move(t));
    Py_XDECREF(p[i]);
    // The array slot takes over the reference held by o, so no extra count is needed; the slot's
    // earlier content was released just before.
    p[i] = o.release().ptr();
  }
  return mle_full(out);
}

// The variable operand of an element-wise quadratic product as an MVar or an
// MLinExpr that broadcasts against self, or an invalid object.
nb::object variable_operand(nb::handle other) {
  // A single variable or linear expression is wrapped as a matrix object, so the product method
  // has to deal only with MVar and MLinExpr. The invalid object tells the caller to try the
  // operand as a number instead.
  if (is_mvar(other) || is_mle(other)) return nb::borrow(other);
  if (lx::is_var_obj(other.ptr())) return field(state().MVar, "fromlist")(other);
  if (lx::is_lx(other)) return mle_from_linexpr(mle_cls(), other);
  return nb::object();
}

nb::object mle_mul(nb::handle self, nb::handle other) {
  if (is_ndarray(other) || is_sparse(other)) refuse_complex(other, "The operand");
  if (compact_path(self)) {
    if (is_ndarray(other)) return call(self, "_mul_compact_ndarray", other);
    if (is_sparse(other)) return call(self, "_mul_compact_ndarray", call(other, "toarray"));
    nb::object v = variable_operand(other);
    if (v.is_valid()) {
      // A separate full object is used for the quadratic product, so self remains compact after
      // the multiplication.
      nb::object tmp = mle_to_full(self);
      return call(tmp, "_mul_full_mlinexpr_mvar", v);
    }
    double d;
    if (try_float(other, &d)) {
      // Scaling works in place, so it is applied to a copy, and self keeps its coefficients.
      nb::object r = call(self, "copy");
      return py_imul(r, nb::float_(d));
    }
    return not_implemented();
  }
  mle_convert_to_full(self);
  if (is_ndarray(other)) return call(self, "_mul_ndarray_numpy", other);
  if (is_sparse(other)) return call(self, "_mul_ndarray_numpy", call(other, "toarray"));
  nb::object v = variable_operand(other);
  if (v.is_valid()) return call(self, "_mul_full_mlinexpr_mvar", v);
  double d;
  if (try_float(other, &d)) {
    nb::object r = call(self, "copy");
    return py_imul(r, nb::float_(d));
  }
  return not_implemented();
}

nb::object mle_rmul(nb::handle self, nb::handle other) {
  // Element-wise multiplication commutes, so other * self is computed as self * other. The kinds
  // are checked first so that an unknown left operand yields NotImplemented instead of starting a
  // new multiplication.
  if (lx::is_var_obj(other.ptr()) || lx::is_lx(other) || is_mvar(other) || is_mle(other) ||
      is_ndarray(other) || is_sparse(other) || isscalar(other))
    return py_mul(self, other);
  return not_implemented();
}

// ---- matrix products with constant matrices --------------------------------------------------
void size_warning(nb::handle a, nb::handle b) {
  bool big = false;
  for (nb::handle shp : {a, b})
    for (nb::handle d : shp)
      if (nb::cast<Py_ssize_t>(d) > 25) big = true;
  // One dimension above 25 is enough: shapes (26, 1) and (1, 1) warn, (25, 25) and (25,) do not.
  // If warnings are turned into errors this call raises, and the product is not computed.
  if (big)
    nb::module_::import_("warnings").attr("warn")(
        "Chained matrix multiplications of MVars is inefficient, collect numeric terms first when building expressions",
        nb::handle(PyExc_RuntimeWarning));
}

bool has_zero(nb::handle shape) {
  for (nb::handle d : shape)
    if (nb::cast<Py_ssize_t>(d) == 0) return true;
  return false;
}

nb::object wrap_product(nb::object prod) {
  // A product of two 1-D operands is a single bare LinExpr, which is wrapped as a 0-d array to fit
  // the full form.
  if (lx::is_lx(prod)) prod = zero_d(prod);
  nb::object ret = mle_full(prod);
  // Each product element is a sum over the inner dimension, in which the same variable can turn up
  // several times, so the result is normalised before it is returned.
  call(ret, "_normalize");
  return ret;
}

nb::object matmul_full_const(nb::handle self, nb::handle other) {
  nb::tuple ss = mle_shape(self), os = shape_of(other);
  size_warning(ss, os);
  nb::tuple rs = matmul_shape(ss, os);
  // With an empty inner dimension each element is a sum without terms, from which numpy could not
  // build a linear expression. Shapes (2, 0) and (0, 3) thus give a 2 by 3 expression of zeros
  // directly.
  if (nb::cast<Py_ssize_t>(ss[nb::len(ss) - 1]) == 0 || nb::cast<Py_ssize_t>(os[0]) == 0 || has_zero(rs))
    return field(mle_cls(), "zeros")(rs);
  nb::object o = is_sparse(other) ? call(other, "toarray") : nb::borrow(other);
  return wrap_product(py_matmul(field(self, "_learr"), o));
}

nb::object rmatmul_full_const(nb::handle self, nb::handle other) {
  nb::tuple ss = mle_shape(self), os = shape_of(other);
  // The operands swap places here: the constant's last dimension meets the first dimension of
  // self. The order is kept in the product below too, as matrix multiplication does not commute.
  nb::tuple rs = matmul_shape(os, ss);
  if (nb::cast<Py_ssize_t>(os[nb::len(os) - 1]) == 0 || nb::cast<Py_ssize_t>(ss[0]) == 0 || has_zero(rs))
    return field(mle_cls(), "zeros")(rs);
  size_warning(ss, os);
  nb::object o = is_sparse(other) ? call(other, "toarray") : nb::borrow(other);
  return wrap_product(py_matmul(o, field(self, "_learr")));
}

// A matrix that is already CSR may share its arrays with the result, so this suits only freshly
// computed products.
nb::object csr_nocopy(nb::handle a) { return sp().attr("csr_matrix")(a, nb::arg("copy") = false); }

nb::object matmul_compact_const(nb::handle self, nb::handle M, bool self_left) {
  nb::object numpy = np();
  nb::tuple ss = mle_shape(self), ms = shape_of(M);
  nb::tuple rs = self_left ? matmul_shape(ss, ms) : matmul_shape(ms, ss);
  // The compact form depends on the shape of the product, not only on that of self. A product that
  // does not fit is computed on a full copy, and self stays compact.
  if (!allows_compact(rs)) {
    nb::object tmp = mle_to_full(self);
    return call(tmp, self_left ? "_matmul_full_spmatrix_or_ndarray" : "_rmatmul_full_spmatrix_or_ndarray", M);
  }
  // The product distributes over A x + b: the constants are multiplied here and the coefficient
  // matrix further down. A sparse M can make this product sparse, so it is brought back to a dense
  // array.
  nb::object c = self_left ? py_matmul(field(self, "_const"), M) : py_matmul(M, field(self, "_const"));
  if (is_sparse(c)) c = call(c, "toarray");
  c = numpy.attr("asarray")(c);
  nb::object ret = mle_from_compact_affine(mle_cls(), nb::none(), nb::none(), nb::none(), c);
  if (nb::len(field(self, "_matmulparts")) == 0) return ret;
  nb::tuple axb = mle_extract_axb(self);
  // A result without elements has no rows to hold terms, so the constant part alone is complete.
  if (has_zero(rs)) return ret;
  nb::object A = axb[0], x = axb[1];
  size_t nd = nb::len(ss);
  bool row = nd == 2 && nb::cast<Py_ssize_t>(ss[0]) == 1;
  nb::object Aout;
  if (self_left) {
    nb::object MT = field(M, "T");
    // Element j of the product is the sum over i of M[i, j] times element i of self, so its
    // coefficients are row j of M' A. With M = [[1], [2]] and A = [[3], [4]] that is 1*3 + 2*4 =
    // 11.
    if (nd == 1 || row) Aout = csr_nocopy(py_matmul(MT, A));
    else Aout = sp().attr("kron")(MT, A, nb::arg("format") = "csr");
  } else {
    // M times a one-row self is an outer product: element (i, j) is M[i, 0] times element j of
    // self. The Kronecker product lists these rows with j running fastest, which is C order.
    if (row) Aout = sp().attr("kron")(M, A, nb::arg("format") = "csr");
    else Aout = csr_nocopy(py_matmul(M, A));
  }
  mle_add_matmul_part(ret, Aout, mvar_copy(x));
  return ret;
}

nb::object mle_matmul(nb::handle self, nb::handle other) {
  (void)np();
  (void)sp();
  if (compact_path(self)) {
    // The order of kinds matters less than the fixed side: self is the left factor in all these
    // calls. Plain numbers are not taken, since @ is defined for arrays only.
    if (is_sparse(other) || is_ndarray(other)) return call(self, "_matmul_compact_spmatrix_or_ndarray", other);
    if (is_mvar(other)) return call(self, "_matmul_compact_mvar", other);
    if (is_mle(other)) return call(self, "_matmul_compact_mlinexpr", other);
    return not_implemented();
  }
  mle_convert_to_full(self);
  if (is_sparse(other) || is_ndarray(other)) return call(self, "_matmul_full_spmatrix_or_ndarray", other);
  if (is_mvar(other)) return call(self, "_matmul_full_mvar", other);
  if (is_mle(other)) return call(self, "_matmul_full_mlinexpr", other);
  return not_implemented();
}

nb::object mle_rmatmul(nb::handle self, nb::handle other) {
  (void)np();
  (void)sp();
  if (compact_path(self)) {
    // There is no case for an MLinExpr on the left, because its own __matmul__ handles that
    // product and Python does not ask the right operand of the same type.
    if (is_sparse(other) || is_ndarray(other)) return call(self, "_rmatmul_compact_spmatrix_or_ndarray", other);
    if (is_mvar(other)) return call(self, "_rmatmul_compact_mvar", other);
    return not_implemented();
  }
  mle_convert_to_full(self);
  if (is_sparse(other) || is_ndarray(other)) return call(self, "_rmatmul_full_spmatrix_or_ndarray", other);
  if (is_mvar(other)) return call(self, "_rmatmul_full_mvar", other);
  return not_implemented();
}

// ---- quadratic products ---------------------------------------------------------------------------
// Splits an array of element products (QuadExpr or LinExpr) in place into
// its quadratic terms and returns the array of its linear parts: every
// element is normalised; a QuadExpr hands over its linear part object, a
// LinExpr moves over whole and leaves an empty QuadExpr behind.
nb::object split_lin_quad(nb::handle mixarr) {
  nb::object numpy = np();
  refuse_zero_size(mixarr);
  nb::object learr = empty_obj(shape_of(mixarr));
  bool contiguous = truthy(field(field(mixarr, "flags"), "c_contiguous"));
  // The loop needs the elements as one contiguous run in C order. For another layout it works on a
  // copy, and the changed entries are written back at the end.
  nb::object work = contiguous ? nb::borrow(mixarr) : numpy.attr("ascontiguousarray")(mixarr);
  {
    View mv, lv;
    mv.open(work, 'O', true, true);
    lv.open(learr, 'O', true, true);
    PyObject **m = mv.data<PyObject *>(), **l = lv.data<PyObject *>();
    for (Py_ssize_t i = 0; i < mv.size(); ++i) {
      PyObject *o = m[i] ? m[i] : Py_None;
      if (qx::is_qx(o)) {
        qx::QuadExprObj &q = qx::data(o);
        qx::normalize(q);
        nb::object fresh = new_linexpr();
        // Exchanges the linear part for an empty one without touching the reference count of the
        // old part, which passes to learr. An element x*y + 2x + 1 leaves x*y in the mixed array
        // and 2x + 1 in the linear one.
        PyObject *old = q.lin;
        q.lin = fresh.release().ptr();
        Py_XDECREF(l[i]);
        l[i] = old;  // the reference moves over
        continue;
      }
      lx::LinExprObj &le = led(o);
      lx::normalize(le);
      // The extra reference for learr is taken before the mixed array gives up its own a few lines
      // below. In the other order the expression could be freed while it is still being moved.
      Py_INCREF(o);
      Py_XDECREF(l[i]);
      l[i] = o;
      nb::object q = new_quadexpr();
      Py_XDECREF(m[i]);
      m[i] = q.release().ptr();
    }
  }
  // Needed because slots that held a LinExpr now hold a new QuadExpr in the working copy only. The
  // buffer views are closed by then.
  if (!contiguous) mixarr[nb::ellipsis()] = work;
  return learr;
}

nb::object quad_result(nb::object mixarr) {
  // The split changes mixarr itself, so it must be finished before the quadratic result is built
  // from the same array.
  nb::object learr = split_lin_quad(mixarr);
  return mqe_make_full(mixarr, mle_full(learr));
}

// self * other element by element, for a full self and an MVar or MLinExpr
// operand; both are broadcast.
nb::object mul_full_mlinexpr_mvar(nb::handle self, nb::handle other) {
  nb::object numpy = np();
  nb::object arr;
  if (is_mle(other)) {
    // A compact operand is expanded into a separate object, so other keeps its form.
    nb::object o = mle_compact(other) ? mle_to_full(other) : nb::borrow(other);
    arr = field(o, "_learr");
  } else {
    arr = mvar_arr(other);
  }
  nb::object left = field(self, "_learr");
  // numpy broadcasts and multiplies the elements through their own operators. The products may be
  // a mixture of QuadExpr and LinExpr, which the later split accepts.
  nb::object prod = py_mul(left, arr);
  if (!is_ndarray(prod)) {
    // Two 0-d operands: numpy hands back the bare element product.
    if (mx::is_quadexpr(prod)) return mqe_from_quad_expr(state().MQuadExpr, prod);
    led(prod.ptr());
    // A purely linear product still has to be returned as an MQuadExpr, so it is paired with an
    // empty quadratic element.
    nb::object qearr = wrap0d(new_quadexpr());
    return mqe_make_full(qearr, mle_full(wrap0d(prod)));
  }
  return quad_result(prod);
}

bool dim0(nb::handle shape, bool last) {
  size_t n = nb::len(shape);
  // The shape must have at least one dimension, because the index n - 1 is taken from an unsigned
  // length.
  return nb::cast<Py_ssize_t>(nb::borrow(shape)[last ? n - 1 : 0]) == 0;
}

bool zero_product(nb::handle ls, nb::handle rs, nb::handle res) {
  // True if the inner dimension is zero on either side or the result has no elements. The matrix
  // products test this first, since the later split refuses zero-sized arrays.
  return dim0(ls, true) || dim0(rs, false) || has_zero(res);
}

nb::object as_array(nb::object prod) {
  if (!is_ndarray(prod)) return wrap0d(prod);
  return prod;
}

nb::object matmul_full_mvar(nb::handle self, nb::handle y, bool self_left) {
  (void)np();
  nb::tuple ss = mle_shape(self), ys = shape_of(y);
  nb::tuple rs = self_left ? matmul_shape(ss, ys) : matmul_shape(ys, ss);
  if (self_left ? zero_product(ss, ys, rs) : zero_product(ys, ss, rs)) return mqe_zeros(state().MQuadExpr, rs);
  // Both orders are written out because the factors of a matrix product cannot be exchanged. For
  // two 1-D operands numpy returns a bare element, which as_array wraps.
  nb::object prod = self_left ? py_matmul(field(self, "_learr"), mvar_arr(y)) : py_matmul(mvar_arr(y), field(self, "_learr"));
  return quad_result(as_array(prod));
}

nb::object matmul_compact_mvar(nb::handle self, nb::handle y, bool self_left) {
  nb::tuple ss = mle_shape(self), ys = shape_of(y);
  nb::tuple rs = self_left ? matmul_shape(ss, ys) : matmul_shape(ys, ss);
  nb::object Q = state().MQuadExpr;
  if (!truthy(field(Q, "_allows_compact")(rs))) {
    nb::object tmp = mle_to_full(self);
    return call(tmp, self_left ? "_matmul_full_mvar" : "_rmatmul_full_mvar", y);
  }
  // A product without elements holds no term.
  if (has_zero(rs)) return mqe_zeros(Q, rs);
  nb::tuple axb = mle_extract_axb(self);
  nb::object A = axb[0], x = axb[1], b = axb[2];
  // The product is y'(A x) plus the constants of self times y. This line forms the second, linear
  // part, and the branch below adds the first if self has any terms.
  nb::object ndle = self_left ? py_matmul(b, y) : py_matmul(y, b);
  nb::list parts;
  if (!A.is_none()) {
    nb::object yv = mvar_new(mvar_arr(y).attr("reshape")(-1));
    nb::object Qc = sp().attr("coo_matrix")(A, nb::arg("copy") = true);
    // The triple stands for yv' Qc x. With A = [[2, 0], [0, 3]] it holds 2*y0*x0 + 3*y1*x1. As the
    // result has one element, the same triple serves y on either side.
    parts.append(nb::make_tuple(yv, Qc, mvar_copy(x)));
  }
  return mqe_make_compact(parts, ndle);
}

nb::object matmul_full_mlinexpr(nb::handle self, nb::handle other) {
  (void)np();
  nb::tuple ss = mle_shape(self), os = mle_shape(other);
  nb::tuple rs = matmul_shape(ss, os);
  if (zero_product(ss, os, rs)) return mqe_zeros(state().MQuadExpr, rs);
  bool big = false;
  for (nb::handle shp : {nb::handle(ss), nb::handle(os)})
    for (nb::handle d : shp)
      if (nb::cast<Py_ssize_t>(d) > 25) big = true;
  if (big)
    nb::module_::import_("warnings").attr("warn")(
        "Chained matrix multiplications of MVars is inefficient, collect numeric terms first when building expressions",
        nb::handle(PyExc_RuntimeWarning));
  // This switches other itself to the full form in place, so it stays full after the product; its
  // value does not change.
  mle_convert_to_full(other);
  nb::object prod = as_array(py_matmul(field(self, "_learr"), field(other, "_learr")));
  if (assertions_on()) massert(py_eq(shape_of(prod), rs));
  return quad_result(prod);
}

// Whether two CSR blocks are the same matrix: the same object, or equal
// arrays (a block stored in another order counts as different).
bool same_matrix(nb::handle A, nb::handle C) {
  if (A.is(C)) return true;
  nb::object csr = sp().attr("csr_matrix");
  // The shapes have to be compared as well: two CSR matrices can have equal indptr, indices and
  // data and still differ in their number of columns.
  if (!isinstance_of(A, csr) || !isinstance_of(C, csr) || !py_eq(field(A, "shape"), field(C, "shape"))) return false;
  nb::object eq = np().attr("array_equal");
  for (const char *name : {"indptr", "indices", "data"})
    if (!truthy(eq(field(A, name), field(C, name)))) return false;
  return true;
}

// Whether two MVars are the same variables in the same order.
bool same_vars(nb::handle x, nb::handle y) {
  if (x.is(y)) return true;
  // Compares the index arrays of the two vectors, so separate MVar objects over the same variables
  // count as equal, but a different order does not.
  return truthy(np().attr("array_equal")(field(x, "_idxarr")(), field(y, "_idxarr")()));
}

nb::object matmul_compact_mlinexpr_compact(nb::handle self, nb::handle other) {
  nb::object numpy = np();
  nb::tuple rs = matmul_shape(mle_shape(self), mle_shape(other));
  nb::object Q = state().MQuadExpr;
  // A product without elements holds no term.
  if (has_zero(rs)) return mqe_zeros(Q, rs);
  nb::tuple t1 = mle_extract_axb(self);
  nb::tuple t2 = mle_extract_axb(other);
  nb::object A = t1[0], x = t1[1], b = t1[2];
  nb::object C = t2[0], y = t2[1], d = t2[2];
  // The product (A x + b)'(C y + d) expands to x'A'C y + b'C y + d'A x + b'd. This is the last
  // term; the others are gathered below, and those whose matrix is missing are left out.
  nb::object bout = numpy.attr("asarray")(py_matmul(b, d), nb::arg("dtype") = numpy.attr("float64"));
  nb::object f64 = numpy.attr("float64");
  // A product of a vector with a matrix may come back dense or sparse, 1-D or 2-D. This brings it
  // to a one-row CSR matrix, the coefficient row of the single result element.
  auto row = [&](nb::object v) {
    if (is_sparse(v)) v = call(v, "toarray");
    v = numpy.attr("asarray")(v, nb::arg("dtype") = f64).attr("reshape")(1, -1);
    return sp().attr("csr_matrix")(v, nb::arg("copy") = false);
  };
  nb::list mparts;
  if (!C.is_none()) mparts.append(nb::make_tuple(row(py_matmul(b, C)), y));
  // For (2x + 1)(3y + 4) the constant is 4, the row for y is 1*3 = 3 and the row for x is 4*2 = 8.
  // The quadratic matrix below is 2*3 = 6, giving 6xy + 3y + 8x + 4.
  if (!A.is_none()) mparts.append(nb::make_tuple(row(py_matmul(field(d, "T"), A)), x));
  nb::object lin = mle_make_compact(mparts, bout);
  nb::list qparts;
  if (!A.is_none() && !C.is_none()) {
    nb::object AtC = py_matmul(field(A, "T"), C);
    qparts.append(nb::make_tuple(x, sp().attr("coo_matrix")(AtC, nb::arg("copy") = false), y));
  }
  // The claim made below concerns only the quadratic term, so it compares the matrices and
  // variables but not b and d: (A x + b)'(A x + d) qualifies as well.
  nb::object res = mqe_make_compact(qparts, lin);
  // (A x)'(A x) is a sum of squares: the product says so.
  if (!A.is_none() && !C.is_none() && same_matrix(A, C) && same_vars(x, y)) mqe_claim_squares(res);
  return res;
}

nb::object matmul_compact_mlinexpr(nb::handle self, nb::handle other) {
  nb::tuple rs = matmul_shape(mle_shape(self), mle_shape(other));
  if (!mle_compact(other) || !truthy(field(state().MQuadExpr, "_allows_compact")(rs))) {
    // If other is full or the result is too large for the compact quadratic form, self is
    // converted in place and keeps the full form afterwards.
    mle_convert_to_full(self);
    return call(self, "_matmul_full_mlinexpr", other);
  }
  return call(self, "_matmul_compact_mlinexpr_compact", other);
}

nb::object compare(nb::handle self, const char *sense, nb::handle rhs) {
  // A comparison yields a temporary constraint object rather than a truth value, so == cannot be
  // used to test whether two expressions are equal.
  return make_tempconstr(self, xrv_attr(sense), rhs);
}

}  // namespace

// Attaches the operators and their steps to the Python class. The operators reach many of those
// steps by name through call, so a name registered here must match the string used there; a
// mismatch shows only at run time.
void init_mlinexpr_ops(nb::handle cls) {
  method(cls, "__add__", &mle_add, na("other"));
  method(cls, "_add_compact_mlinexpr", &add_compact_mlinexpr, na("other"));
  method(cls, "_add_compact_mlinexpr_compact", &add_compact_mlinexpr_compact, na("other"));
  method(cls, "_add_full_mlinexpr", &add_full_mlinexpr, na("other"));
  method(cls, "_add_full_ndarray", &add_full_ndarray, na("other"));
  // Addition commutes, so the reflected form simply starts self + other.
  method(cls, "__radd__", [](nb::handle self, nb::handle other) { return py_add(self, other); }, na("other"));
  method(cls, "__iadd__", &mle_iadd, na("other"));
  method(cls, "_iadd_compact_mlinexpr_compact", &iadd_compact_mlinexpr_compact, na("other"));
  method(cls, "_iadd_compact_var", &iadd_compact_var, na("other"));
  method(cls, "_iadd_compact_linexpr", &iadd_compact_linexpr, na("other"));
  method(cls, "_iadd_compact_mlinexpr", &iadd_compact_mlinexpr, na("other"));
  method(cls, "_iadd_full_scalar", &iadd_full_scalar, na("other"));
  method(cls, "_iadd_full_ndarray", &iadd_full_ndarray, na("other"));
  method(cls, "_iadd_full_mlinexpr", &iadd_full_mlinexpr, na("other"));
  method(cls, "__sub__", &mle_sub, na("other"));
  method(cls, "__rsub__", &mle_rsub, na("other"));
  method(cls, "__isub__", &mle_isub, na("other"));
  method(cls, "__itruediv__", &mle_itruediv, na("other"));
  method(cls, "__truediv__", &mle_truediv, na("other"));
  method(cls, "__imul__", &mle_imul, na("other"));
  method(cls, "_imul_compact_scalar",
         [](nb::handle self, nb::handle v) { return imul_compact_scalar(self, to_float(v)); }, na("value"));
  method(cls, "_imul_compact_ndarray", &imul_compact_ndarray, na("arr"));
  // Sparse multipliers are made dense, because an entry that is not stored is a factor of zero and
  // has to clear the matching element, constant included.
  method(cls, "_imul_compact_spmatrix",
         [](nb::handle self, nb::handle s) { return call(self, "_imul_compact_ndarray", call(s, "toarray")); }, na("spmat"));
  method(cls, "_imul_full_spmatrix",
         [](nb::handle self, nb::handle s) { return call(self, "_imul_ndarray", call(s, "toarray")); }, na("spmat"));
  method(cls, "_imul_scalar", &imul_scalar, na("other"));
  method(cls, "_imul_ndarray", &imul_ndarray, na("other"));
  method(cls, "__mul__", &mle_mul, na("other"));
  method(cls, "_mul_compact_ndarray", &mul_compact_ndarray, na("other"));
  method(cls, "_mul_ndarray_numpy", &mul_ndarray_numpy, na("other"));
  method(cls, "_mul_full_mlinexpr_mvar", &mul_full_mlinexpr_mvar, na("other"));
  method(cls, "__rmul__", &mle_rmul, na("other"));
  static_method(cls, "_split_lin_quad", &split_lin_quad, na("mixarr"));
  method(cls, "__matmul__", &mle_matmul, na("other"));
  method(cls, "_matmul_compact_spmatrix_or_ndarray",
         [](nb::handle self, nb::handle m) { return matmul_compact_const(self, m, true); }, na("spmat"));
  method(cls, "_matmul_full_spmatrix_or_ndarray", &matmul_full_const, na("other"));
  method(cls, "_matmul_compact_mvar", [](nb::handle self, nb::handle y) { return matmul_compact_mvar(self, y, true); },
         na("y"));
  method(cls, "_matmul_full_mvar", [](nb::handle self, nb::handle y) { return matmul_full_mvar(self, y, true); },
         na("y"));
  method(cls, "_matmul_compact_mlinexpr", &matmul_compact_mlinexpr, na("ndle"));
  method(cls, "_matmul_compact_mlinexpr_compact", &matmul_compact_mlinexpr_compact, na("ndle"));
  method(cls, "_matmul_full_mlinexpr", &matmul_full_mlinexpr, na("ndle"));
  method(cls, "__rmatmul__", &mle_rmatmul, na("other"));
  method(cls, "_rmatmul_compact_spmatrix_or_ndarray",
         [](nb::handle self, nb::handle m) { return matmul_compact_const(self, m, false); }, na("spmat"));
  method(cls, "_rmatmul_full_spmatrix_or_ndarray", &rmatmul_full_const, na("other"));
  method(cls, "_rmatmul_full_mvar", [](nb::handle self, nb::handle y) { return matmul_full_mvar(self, y, false); },
         na("y"));
  method(cls, "_rmatmul_compact_mvar", [](nb::handle self, nb::handle y) { return matmul_compact_mvar(self, y, false); },
         na("y"));
  // Returns a copy rather than self, so an in-place change to the result of +e does not reach e.
  method(cls, "__pos__", [](nb::handle self) { return call(self, "copy"); });
  method(cls, "__neg__", [](nb::handle self) { return py_mul(self, nb::float_(-1.0)); });
  method(cls, "__le__", [](nb::handle self, nb::handle rhs) { return compare(self, "LESS_EQUAL", rhs); }, na("rhs"));
  method(cls, "__ge__", [](nb::handle self, nb::handle rhs) { return compare(self, "GREATER_EQUAL", rhs); }, na("rhs"));
  method(cls, "__eq__", [](nb::handle self, nb::handle rhs) { return compare(self, "EQUAL", rhs); }, na("rhs"));
  // Defined so that != raises. Otherwise Python would derive it by inverting the truth value of
  // what __eq__ returns, which here is a constraint.
  method(cls, "__ne__", [](nb::handle, nb::handle) -> nb::object {
    raise_tavrix(0, "Inequality constraints not supported");
  }, na("rhs"));
}

}  // namespace tvx
