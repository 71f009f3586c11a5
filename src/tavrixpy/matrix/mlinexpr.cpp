// MLinExpr: an array of linear expressions in one of two forms.
//
//  - compact: `_matmulparts`, a list of (A, x) pairs (A a float64 CSR matrix
//    with one row per element in C order, x a 1-D MVar of its columns'
//    variables), and `_const`, the float64 constants of the expression's
//    shape.  Only shapes of at most two dimensions with at most one of them
//    above 1 hold parts; a constant-only expression may have any shape.
//  - full: `_learr`, an object array holding one LinExpr per element.
//
// Exactly one form's fields are set.  A compact expression becomes full in
// place when an operation needs its elements (`_convert_to_full`); nothing
// turns a full one back.  This file holds the forms and their constructors;
// the operators are in mlinexpr_ops.cpp, indexing, copies and values in
// mlinexpr_access.cpp.
#include "matrix/mlinexpr.h"

namespace tvx {
using namespace mx;

namespace {

// Creates MLinExpr objects and moves them from the compact to the full form. Products enter
// through from_matmul and variables through mle_from_mvar; both take the compact path when the
// class's `_keep_compact` is 1 and the shape allows it, and otherwise build one LinExpr per
// element. Compact construction normally runs through mle_from_compact_affine, and both paths end
// in the constructor, which sets the three state fields. Later matrix parts are merely appended,
// and mle_concat_parts merges them once a single matrix or the elements are needed. Many steps are
// called through class attributes, so a replaced class method takes effect here too.
const char *kDoc =
    "Matrix linear expression handle, acting as an array of LinExpr objects.\n"
    "\n"
    "Such objects result from operations on MVar objects (for example addition,\n"
    "multiplication or matrix multiplication); an all-zero expression comes from\n"
    "MLinExpr.zeros().  Its concepts, properties and methods follow those of\n"
    "numpy's ndarray; see the numpy documentation for details.\n";

const char *kZerosDoc =
    "ROUTINE:\n"
    "  zeros(shape)\n"
    "\n"
    "PURPOSE:\n"
    "  Construct an all-zero MLinExpr object of given shape.\n"
    "\n"
    "ARGUMENTS:\n"
    "  shape: (int, or tuple of ints):  The requested shape.\n"
    "\n"
    "RETURN VALUE:\n"
    "  An MLinExpr object, filled with zeros.\n"
    "\n"
    "EXAMPLE:\n"
    "  expr = MLinExpr.zeros(3)\n"
    "  x = model.addMVar(3)\n"
    "  expr += 2 * x\n";

const char *kItemDoc =
    "ROUTINE:\n"
    "  item()\n"
    "\n"
    "PURPOSE:\n"
    "  For an MLinExpr of size 1, return a copy of its only element as a\n"
    "  LinExpr object.\n"
    "\n"
    "ARGUMENTS:\n"
    "  None.\n"
    "\n"
    "EXAMPLE:\n"
    "  mle = A @ x   # a 2 x 2 MLinExpr\n"
    "  e = mle[0, 1]   # 0-D MLinExpr holding the resident LinExpr object\n"
    "  le = e.item()   # a copy of that LinExpr object\n"
    "\n"
    "NOTES:\n"
    "  Works only for an MLinExpr of size 1; any other size raises a ValueError.\n";

// The complex test has to come before the conversion to float64, which would drop the imaginary
// parts. With `copy` false the result may share its arrays with A, so it must not be modified in
// place.
nb::object csr(nb::handle A, bool copy) {
  refuse_complex(A, "The matrix");
  return sp().attr("csr_matrix")(A, nb::arg("dtype") = np().attr("float64"), nb::arg("copy") = copy);
}

// ---- constructor and form -----------------------------------------------------------------
void mle_init(nb::handle self, nb::object wraponly, nb::object matmulparts, nb::object b) {
  nb::object numpy = np();
  nb::object s = sp();
  // Full form: the array is kept as given, without a copy, so the caller must hand over one whose
  // elements may be shared. The other two fields are set to None to keep one form active.
  if (!wraponly.is_none()) {
    massert(matmulparts.is_none());
    massert(b.is_none());
    massert(isinstance_of(wraponly, numpy.attr("ndarray")));
    set_field(self, "_learr", wraponly);
    set_field(self, "_matmulparts", nb::none());
    set_field(self, "_const", nb::none());
    return;
  }
  massert(!matmulparts.is_none());
  massert(!b.is_none());
  massert(isinstance_of(b, numpy.attr("ndarray")));
  // An expression without elements may not hold parts. This is why the builders below send empty
  // shapes to zeros().
  massert(size_of(b) > 0 || nb::len(matmulparts) == 0);
  nb::object f64 = numpy.attr("dtype")(numpy.attr("float64"));
  nb::object integer = numpy.attr("integer");
  for (nb::handle part : matmulparts) {
    // Mirrors Python's `A, x = part`, including its messages: a part of one entry reports
    // "expected 2, got 1", and one of three reports too many values.
    nb::object seq = nb::steal(PySequence_Tuple(part.ptr()));
    if (!seq.is_valid()) raise_pending();
    if (PyTuple_GET_SIZE(seq.ptr()) != 2)
      raise_py(PyExc_ValueError, PyTuple_GET_SIZE(seq.ptr()) < 2
                                     ? "not enough values to unpack (expected 2, got " +
                                           std::to_string(PyTuple_GET_SIZE(seq.ptr())) + ")"
                                     : "too many values to unpack (expected 2)");
    nb::object A = seq[0], x = seq[1];
    // The arguments of massert are evaluated even when it does nothing, so this guard spares the
    // attribute lookups and numpy calls under -O.
    if (assertions_on()) {
      massert(isinstance_of(A, s.attr("csr_matrix")));
      massert(py_eq(field(field(A, "data"), "dtype"), f64));
      massert(truthy(numpy.attr("issubdtype")(field(field(A, "indptr"), "dtype"), integer)));
      massert(truthy(numpy.attr("issubdtype")(field(field(A, "indices"), "dtype"), integer)));
    }
    nb::tuple shp = shape_of(A);
    if (nb::len(shp) != 2) raise_py(PyExc_ValueError, "A matrix part must have two dimensions");
    nb::object n = shp[1];
    massert(is_mvar(x));
    // The variables match the columns of A: a 2 x 3 matrix needs an x of shape (3,).
    if (assertions_on()) massert(py_eq(shape_of(x), nb::make_tuple(n)));
  }
  set_field(self, "_learr", nb::none());
  // The list itself is stored, not a copy, and mle_add_matmul_part later appends to it. Two
  // expressions must therefore not be given the same list.
  set_field(self, "_matmulparts", matmulparts);
  set_field(self, "_const", b);
}

nb::object zeros_full(nb::handle cls, nb::handle shape) {
  // Normalises the shape, so that a plain integer such as 3 becomes (3,).
  nb::object shp = global("_broadcast_shapes")(shape);
  nb::object out = empty_obj(shp);
  View vw;
  vw.open(out, 'O', true, true);
  PyObject **p = vw.data<PyObject *>();
  for (Py_ssize_t i = 0; i < vw.size(); ++i) {
    // Each slot gets an object of its own. LinExpr is mutable, so one shared zero would let a
    // change to one element show up in the others.
    nb::object le = new_linexpr();
    // The slot holds an owned reference to None from empty_obj. It is given up before the new
    // reference is moved in, which keeps the counts balanced.
    Py_XDECREF(p[i]);
    p[i] = le.release().ptr();
  }
  return nb::borrow(cls)(out);
}

nb::object zeros(nb::handle cls, nb::handle shape) {
  nb::object shp = global("_broadcast_shapes")(shape);
  // The compact zero has an empty part list and a zero constant array. It is chosen when the class
  // switch is 1 and the shape may hold parts later; otherwise a full array of empty expressions is
  // made.
  if (py_eq(field(cls, "_keep_compact"), nb::int_(1)) && truthy(field(cls, "_allows_compact")(shp)))
    return nb::borrow(cls)(nb::arg("matmulparts") = nb::list(), nb::arg("b") = np().attr("zeros")(shp));
  return zeros_full(cls, shp);
}

}  // namespace

// Merges the parts into one by placing the matrices side by side and chaining their variables: 2 x
// 3 and 2 x 2 parts become one 2 x 5 part with five variables. A variable occurring in both parts
// keeps two columns. The value of the expression is unchanged, but its part list is replaced.
void mle_concat_parts(nb::handle self) {
  nb::object parts = field(self, "_matmulparts");
  Py_ssize_t n = nb::len(parts);
  if (n < 2) return;
  std::vector<nb::object> As;
  nb::list xs;
  for (nb::handle part : parts) {
    As.push_back(nb::borrow(part)[0]);
    xs.append(mvar_arr(nb::borrow(part)[1]));
  }
  nb::object A = csr_hstack(As);
  // concatenate returns a new array that nothing else holds, as mvar_wrap requires.
  nb::object x = mvar_wrap(np().attr("concatenate")(xs));
  nb::list single;
  single.append(nb::make_tuple(A, x));
  set_field(self, "_matmulparts", single);
}

// Returns (A, x, constants) with the parts merged, which rewrites `_matmulparts` of self. A and x
// are None when there are no parts. The constants are the expression's own array, not a copy.
nb::tuple mle_extract_axb(nb::handle self) {
  if (assertions_on()) massert(mle_compact(self));
  nb::object parts = field(self, "_matmulparts");
  // Reached with a full expression when assertions are off; the error is the one Python's
  // len(None) gives.
  if (parts.is_none()) raise_py(PyExc_TypeError, "object of type 'NoneType' has no len()");
  nb::object A = nb::none(), x = nb::none();
  if (nb::len(parts) > 0) {
    mle_concat_parts(self);
    nb::object part = field(self, "_matmulparts")[0];
    nb::object seq = nb::steal(PySequence_Tuple(part.ptr()));
    if (!seq.is_valid()) raise_pending();
    A = seq[0];
    x = seq[1];
  }
  return nb::make_tuple(A, x, field(self, "_const"));
}

// Builds a new full expression and leaves self in compact form, though its parts may get merged on
// the way. Constants are filled in first, then the terms of each matrix row go to the element at
// the same C-order position.
nb::object mle_to_full(nb::handle self) {
  nb::object ret = zeros_full(state().MLinExpr, mle_shape(self));
  nb::object learr = field(ret, "_learr");
  nb::object keep;
  std::vector<PyObject *> items = obj_items(learr, keep);
  // The constants, element by element in C order.
  nb::object cflat = require(field(self, "_const"), np().attr("float64"));
  {
    View cv;
    cv.open(cflat.attr("reshape")(-1), 'd');
    const double *c = cv.data<double>();
    for (size_t k = 0; k < items.size(); ++k) led(items[k]).constant += c[k];
  }
  nb::object parts = field(self, "_matmulparts");
  if (nb::len(parts) > 0) {
    mle_concat_parts(self);
    nb::object part = field(self, "_matmulparts")[0];
    nb::object A = part[0], x = part[1];
    (void)shape_of(A);
    nb::object vararr = np().attr("ascontiguousarray")(mvar_arr(x));
    View beg, ind, val, vars;
    // scipy may store indices as int64, while the loops below read int32, so the index arrays are
    // converted where needed. The objects returned by require are kept in locals beside the views
    // over them.
    nb::object b32 = require(field(A, "indptr"), np().attr("int32"));
    nb::object i32 = require(field(A, "indices"), np().attr("int32"));
    nb::object d64 = require(field(A, "data"), np().attr("float64"));
    beg.open(b32, 'i');
    ind.open(i32, 'i');
    val.open(d64, 'd');
    vars.open(vararr.attr("reshape")(-1), 'O');
    const int *bp = beg.data<int>(), *ip = ind.data<int>();
    const double *vp = val.data<double>();
    PyObject **xv = vars.data<PyObject *>();
    Py_ssize_t nv = vars.size(), nnz = val.size();
    // n rows need n + 1 row pointers. The loop reads bp[k + 1], so a shorter array must be refused
    // before it starts.
    if (beg.size() < (Py_ssize_t)items.size() + 1) raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
    for (size_t k = 0; k < items.size(); ++k) {
      lx::LinExprObj &le = led(items[k]);
      // Row k owns the entries from bp[k] up to but not including bp[k + 1]. With pointers 0, 2, 3
      // row 0 has entries 0 and 1, and row 1 has entry 2.
      int s = bp[k], e = bp[k + 1];
      if (s < 0 || e > nnz || s > e) raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
      // The row is assembled aside and moved in when complete, so an index error halfway leaves
      // the element as it was. The move replaces the whole element, which is why the constant set
      // earlier is carried over first.
      lx::LinExprObj fresh;
      fresh.constant = le.constant;
      fresh.coeffs.assign(vp + s, vp + e);
      fresh.vars.reserve((size_t)(e - s));
      for (int p = s; p < e; ++p) {
        if (ip[p] < 0 || ip[p] >= nv) raise_py(PyExc_IndexError, "index out of bounds");
        // `xv` holds borrowed references while `vars` owns its entries, hence the extra reference.
        Py_INCREF(xv[ip[p]]);
        fresh.vars.push_back(xv[ip[p]]);
      }
      le = std::move(fresh);
    }
  }
  return ret;
}

// Works in place and does nothing on a full expression. The conversion finishes before a field is
// changed, so an error during it leaves self compact and usable.
void mle_convert_to_full(nb::handle self) {
  if (!mle_compact(self)) return;
  nb::object full = mle_to_full(self);
  set_field(self, "_learr", field(full, "_learr"));
  set_field(self, "_matmulparts", nb::none());
  set_field(self, "_const", nb::none());
}

// ---- compact construction -------------------------------------------------------------------
nb::object mle_from_compact_affine(nb::handle cls, nb::handle x_left, nb::handle A, nb::handle x_right,
                                   nb::handle b) {
  nb::object numpy = np();
  nb::object f64 = numpy.attr("float64");
  nb::object P;
  bool have_p = false;
  // One product has variables on one side: A @ x_right or x_left @ A. Giving both sides is an
  // error, as is a matrix without variables. With neither, the result is a constant.
  if (!x_right.is_none() && !x_left.is_none())
    raise_py(PyExc_ValueError, "Matmul expression has too many variables");
  if (!x_right.is_none()) {
    P = matmul_shape(field(A, "shape"), shape_of(x_right));
    have_p = true;
  } else if (!x_left.is_none()) {
    P = matmul_shape(shape_of(x_left), field(A, "shape"));
    have_p = true;
  } else if (!A.is_none()) {
    raise_py(PyExc_ValueError, "Matmul expression has no variables");
  }
  if (!A.is_none()) refuse_complex(A, "The matrix");
  if (!b.is_none()) refuse_complex(b, "The constant");
  // The constants are copied in each case where b is given, so later in-place changes to the
  // expression do not reach the caller's array. With neither product nor b, the result is a 0-D
  // zero.
  nb::object bb;
  if (!have_p) {
    bb = b.is_none() ? numpy.attr("array")(0, nb::arg("copy") = true, nb::arg("dtype") = f64)
                     : numpy.attr("array")(b, nb::arg("copy") = true, nb::arg("dtype") = f64);
  } else if (b.is_none()) {
    bb = numpy.attr("zeros")(P, nb::arg("dtype") = f64);
  } else {
    bb = numpy.attr("array")(b, nb::arg("copy") = true, nb::arg("dtype") = f64);
    // The result takes the shape that product and constant broadcast to. A product of shape (1,)
    // plus a b of shape (3,) gives (3,).
    nb::tuple S = broadcast_shapes(P, shape_of(bb));
    if (!allows_compact(S)) raise_py(PyExc_ValueError, "Compact state cannot have shape " + shape_text(S));
    // A one-row product broadcast to more elements: its row is repeated
    // below, so that every element keeps the product's terms.
    bb = numpy.attr("broadcast_to")(bb, S).attr("copy")();
  }
  nb::list parts;
  if (have_p) {
    bool right = !x_right.is_none();
    nb::handle X = right ? x_right : x_left;
    nb::tuple xs = shape_of(X);
    if (!allows_compact(xs))
      raise_py(PyExc_ValueError, std::string(right ? "Right" : "Left") + " variable's shape " +
                                     shape_text(xs) + " is not compact");
    // The variables are flattened to 1-D, as a part requires, and mvar_new copies them, so the
    // part does not depend on the caller's MVar.
    nb::object v = mvar_new(mvar_arr(X).attr("reshape")(-1));
    // A part has one row per result element. For the left product these rows are the columns of A,
    // since x @ A equals A.T @ x, so the transpose is taken.
    nb::object Ap = dense_csr(A, !right);
    if (Ap.is_valid()) {
      // made in one pass, already canonical
    } else if (right) {
      Ap = csr(A, true);
    } else {
      Ap = csr(field(A, "T"), true);
      // Sorts in place. The copy requested in the line before matters here, because a transpose
      // may share its arrays with the caller's matrix.
      Ap.attr("sort_indices")();
    }
    if (nb::len(xs) == 2) {
      Py_ssize_t dim = nb::cast<Py_ssize_t>(xs[right ? 1 : 0]);
      // A row of variables on the right, or a column on the left, is a broadcast by a single
      // number. With x of shape (1, 4) and A = [[2]], element j is 2 * x[0, j], so the part
      // becomes a 4 x 4 diagonal matrix of twos.
      if (dim > 1) {
        massert(py_eq(shape_of(Ap), nb::make_tuple(1, 1)));
        nb::object d = numpy.attr("empty")(dim);
        d.attr("fill")(Ap[nb::make_tuple(0, 0)]);
        Ap = sp().attr("spdiags")(d, 0, dim, dim, nb::arg("format") = "csr");
      }
    }
    Py_ssize_t rows = nb::cast<Py_ssize_t>(shape_of(Ap)[0]);
    Py_ssize_t m = size_of(bb);
    // Applies when b widened a one-element product. A 1 x 3 matrix and m = 4 give a 4 x 3 matrix
    // with four equal rows, so the row count again matches the number of constants.
    if (rows == 1 && m != 1) {
      // b broadcast the one-element product to m elements: repeat its row.
      Ap = csr(sp().attr("kron")(numpy.attr("ones")(nb::make_tuple(m, 1)), Ap), false);
    }
    parts.append(nb::make_tuple(Ap, v));
  }
  return nb::borrow(cls)(nb::arg("matmulparts") = parts, nb::arg("b") = bb);
}

// Adds the term A @ x by appending a pair to the existing list, without touching the other
// matrices, so a chain of additions costs one merge later on. A needs one row per element of the
// expression and one column per variable. The expression must be compact and not empty, and the
// stored matrix may share its arrays with A.
void mle_add_matmul_part(nb::handle self, nb::handle A, nb::handle x) {
  massert(nb::cast<Py_ssize_t>(field(A, "ndim")) == 2);
  massert(nb::cast<Py_ssize_t>(field(x, "ndim")) == 1);
  nb::tuple as = shape_of(A);
  massert(nb::cast<Py_ssize_t>(as[0]) == size_of(field(self, "_const")));
  massert(py_eq(as[1], shape_of(x)[0]));
  massert(mle_size(self) > 0);
  nb::object Ac = csr(A, false);
  nb::object parts = field(self, "_matmulparts");
  if (PyList_Append(parts.ptr(), nb::make_tuple(Ac, x).ptr()) < 0) raise_pending();
}

// ---- products of a numeric matrix and an MVar ----------------------------------------------
namespace {

// Turns a failed lookup of `shape` into a ValueError naming the object, with the first error
// chained as its context. That error is taken off before pystr runs, because formatting calls
// Python code, which must not start with an error pending.
nb::object shape_or_raise(nb::handle A) {
  PyObject *s = PyObject_GetAttr(A.ptr(), ikey("shape"));
  if (s) return nb::steal(s);
  nb::object ctx = take_error();
  PyErr_SetString(PyExc_ValueError, ("Cannot construct MLinExpr from " + pystr(A)).c_str());
  chain_pending(ctx);
  throw nb::python_error();
}

// False for the 0-D shape (), which has one element.
bool has_zero(nb::handle shape) {
  for (nb::handle d : shape)
    if (py_eq(d, nb::int_(0))) return true;
  return false;
}

// The product loops count in int, so a dimension beyond 32 bits is refused and not truncated.
int to_i32(nb::handle v) {
  long long x = nb::cast<long long>(v);
  if (x > INT32_MAX || x < INT32_MIN) raise_py(PyExc_OverflowError, "value too large to convert to int");
  return (int)x;
}

// One new LinExpr per (row of A, column of vararr) pair, or (row of vararr,
// column of A) for the left product; dense A.
nb::object matmul_ndarray(nb::handle cls, nb::handle Ain, nb::handle x, bool right) {
  nb::object numpy = np();
  nb::object vararr = mvar_arr(x);
  nb::object A = nb::borrow(Ain);
  // Follows numpy's rule for 1-D operands: each gets an extra axis of length 1 for the loop, and
  // that axis is removed from the result. A of shape (2, 3) times x of shape (3,) uses x as (3,
  // 1), gives (2, 1) and ends as (2,). Two 1-D operands end as a 0-D result.
  nb::list squeeze;
  if (right) {
    if (nb::cast<int>(field(A, "ndim")) == 1) { A = numpy.attr("expand_dims")(A, 0); squeeze.append(0); }
    if (nb::cast<int>(field(vararr, "ndim")) == 1) { vararr = numpy.attr("expand_dims")(vararr, 1); squeeze.append(1); }
  } else {
    if (nb::cast<int>(field(vararr, "ndim")) == 1) { vararr = numpy.attr("expand_dims")(vararr, 0); squeeze.append(0); }
    if (nb::cast<int>(field(A, "ndim")) == 1) { A = numpy.attr("expand_dims")(A, 1); squeeze.append(1); }
  }
  int m = to_i32(shape_of(right ? A : vararr)[0]);
  int n = to_i32(shape_of(right ? vararr : A)[1]);
  nb::object result = numpy.attr("empty")(nb::make_tuple(m, n), nb::arg("dtype") = "O");
  nb::object LinExpr = state().LinExpr;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      nb::object coeffs, vars;
      nb::object all = nb::slice(nb::none(), nb::none(), nb::none());
      if (right) {
        coeffs = A[nb::make_tuple(i, all)];
        vars = vararr[nb::make_tuple(all, j)];
      } else {
        coeffs = A[nb::make_tuple(all, j)];
        vars = vararr[nb::make_tuple(i, all)];
      }
      result[nb::make_tuple(i, j)] = LinExpr(coeffs, vars);
    }
  if (nb::len(squeeze) > 0) result = numpy.attr("squeeze")(result, nb::tuple(squeeze));
  return nb::borrow(cls)(result);
}

// Sparse A: the stored entries of one row (right product) or column (left
// product) of A with the matching variables.
nb::object matmul_spmatrix(nb::handle cls, nb::handle Ain, nb::handle x, bool right) {
  nb::object numpy = np();
  nb::object s = sp();
  nb::object vararr = mvar_arr(x);
  nb::object A;
  bool one_d = nb::cast<int>(field(vararr, "ndim")) == 1;
  refuse_complex(Ain, "The matrix");
  if (right) {
    // Row storage puts the entries of one result row next to each other. The left product needs
    // the entries of one column together and therefore uses column storage.
    A = s.attr("csr_matrix")(Ain, nb::arg("dtype") = numpy.attr("float64"), nb::arg("copy") = false);
    if (one_d) vararr = numpy.attr("expand_dims")(vararr, 1);
  } else {
    A = s.attr("csc_matrix")(Ain, nb::arg("dtype") = numpy.attr("float64"), nb::arg("copy") = false);
    // sorted_indices returns a new matrix, so the order of the caller's matrix, which A may share,
    // is left alone.
    if (!truthy(field(A, "has_sorted_indices"))) A = A.attr("sorted_indices")();
    if (one_d) vararr = numpy.attr("expand_dims")(vararr, 0);
  }
  // The loops compute flat positions in `vararr` themselves, which holds in C order alone.
  vararr = numpy.attr("ascontiguousarray")(vararr);
  nb::tuple vs = shape_of(vararr), as = shape_of(A);
  int m = to_i32(right ? as[0] : vs[0]);
  int n = to_i32(right ? vs[1] : as[1]);
  // The dimension summed over. A stored index of A selects a variable along it, so it must lie
  // below k.
  int k = to_i32(right ? vs[0] : vs[1]);
  nb::object result = numpy.attr("empty")(nb::make_tuple(m, n), nb::arg("dtype") = "O");
  View beg, ind, val, vars, out;
  nb::object b32 = require(field(A, "indptr"), numpy.attr("int32"));
  nb::object i32 = require(field(A, "indices"), numpy.attr("int32"));
  nb::object d64 = require(field(A, "data"), numpy.attr("float64"));
  beg.open(b32, 'i');
  ind.open(i32, 'i');
  val.open(d64, 'd');
  vars.open(vararr, 'O', false, true);
  out.open(result, 'O', true, true);
  const int *bp = beg.data<int>(), *ip = ind.data<int>();
  const double *vp = val.data<double>();
  PyObject **xv = vars.data<PyObject *>();
  PyObject **rv = out.data<PyObject *>();
  // `outer` runs over the compressed axis of A, `inner` over the other axis of the result. The
  // entries of one outer step are checked once and then reused for each inner step.
  const int outer = right ? m : n, inner = right ? n : m;
  if (beg.size() < outer + 1) raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
  for (int o = 0; o < outer; ++o) {
    int s0 = bp[o], e0 = bp[o + 1];
    if (s0 < 0 || e0 > val.size() || s0 > e0) raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
    for (int p = s0; p < e0; ++p) {
      if (!finite(vp[p])) raise_invalid("Coefficient is Nan or Inf");
      if (ip[p] < 0 || ip[p] >= k) raise_py(PyExc_IndexError, "index out of bounds");
    }
    for (int q = 0; q < inner; ++q) {
      lx::LinExprObj le;
      le.coeffs.assign(vp + s0, vp + e0);
      le.vars.reserve((size_t)(e0 - s0));
      for (int p = s0; p < e0; ++p) {
        // For the right product x is k x n and variable (ip, q) sits at ip * n + q. For the left
        // product x is m x k and variable (q, ip) sits at q * k + ip.
        PyObject *v = right ? xv[(size_t)ip[p] * n + q] : xv[(size_t)q * k + ip[p]];
        if (!lx::is_var_obj(v)) raise_invalid("Second argument should be a list of Var");
        Py_INCREF(v);
        le.vars.push_back(v);
      }
      // `outer` is the row of the result on the right and its column on the left. In a left
      // product with n = 3, o = 1 and q = 1 give position 1 * 3 + 1 = 4.
      size_t pos = right ? (size_t)o * n + q : (size_t)q * n + o;
      nb::object obj = lx::wrap(std::move(le));
      Py_XDECREF(rv[pos]);
      rv[pos] = obj.release().ptr();
    }
  }
  // Here x alone can have been widened, so one axis is removed: the column axis on the right, the
  // row axis on the left.
  if (one_d) result = numpy.attr("squeeze")(result, right ? 1 : 0);
  return nb::borrow(cls)(result);
}

// Checks the operands, settles the result shape and picks one of three routes: zeros for empty
// cases, the compact form, or a full array built from dense or sparse A.
nb::object from_matmul(nb::handle cls, nb::handle A, nb::handle x, bool right) {
  nb::object numpy = np();
  (void)sp();
  if (!is_mvar(x)) raise_py(PyExc_ValueError, "Cannot construct MLinExpr from " + pystr(x));
  nb::tuple xs = shape_of(x);
  nb::object as = shape_or_raise(A);
  nb::tuple res = right ? matmul_shape(as, xs) : matmul_shape(xs, as);
  if (!right) {
    // The left product also returns zeros when the summed dimension is 0: x of shape (0,) times A
    // of shape (0, 3) has three elements but no terms.
    if (py_eq(xs[nb::len(xs) - 1], nb::int_(0)) || py_eq(nb::borrow(as)[0], nb::int_(0)) || has_zero(res))
      return field(cls, "zeros")(res);
  } else if (has_zero(res)) {
    return field(cls, "zeros")(res);
  }
  // Both shapes must allow the compact form. A of shape (2,) times x of shape (2, 3) gives (3,),
  // which would qualify, but x does not, so the elements are built one by one.
  if (py_eq(field(cls, "_keep_compact"), nb::int_(1)) && truthy(field(cls, "_allows_compact")(res)) &&
      truthy(field(cls, "_allows_compact")(xs))) {
    if (right) return field(cls, "_from_compact_affine_expr")(nb::arg("A") = A, nb::arg("x_right") = x);
    return field(cls, "_from_compact_affine_expr")(nb::arg("x_left") = x, nb::arg("A") = A);
  }
  if (isinstance_of(A, numpy.attr("ndarray")))
    return right ? field(cls, "_from_matmul_right_ndarray")(A, x) : field(cls, "_from_matmul_left_ndarray")(x, A);
  if (is_sparse(A))
    return right ? field(cls, "_from_matmul_right_spmatrix")(A, x) : field(cls, "_from_matmul_left_spmatrix")(x, A);
  raise_py(PyExc_ValueError, "Cannot construct MLinExpr from " + pystr(A));
}

// ---- from variables and scalar expressions --------------------------------------------------
nb::object from_mvar_full(nb::handle cls, nb::handle mv) {
  // Gives each variable an expression of its own with coefficient 1.0, at the same C-order
  // position.
  nb::object src = mvar_arr(mv);
  nb::object keep;
  std::vector<PyObject *> items = obj_items(src, keep);
  nb::object learr = empty_obj(shape_of(mv));
  View out;
  out.open(learr, 'O', true, true);
  PyObject **p = out.data<PyObject *>();
  for (size_t i = 0; i < items.size(); ++i) {
    lx::LinExprObj le;
    le.push(1.0, items[i]);
    nb::object o = lx::wrap(std::move(le));
    Py_XDECREF(p[i]);
    p[i] = o.release().ptr();
  }
  return nb::borrow(cls)(learr);
}

// The n x n identity, made directly in CSR form (scipy's eye goes through
// the diagonal format, which costs more than the matrix itself).
nb::object identity(nb::handle n) {
  nb::object numpy = np();
  nb::object i32 = numpy.attr("int32");
  nb::object one = nb::int_(1);
  // For n = 3 the row pointers are 0, 1, 2, 3 and the column indices 0, 1, 2, which puts a single
  // 1.0 on the diagonal of each row.
  nb::object indptr = numpy.attr("arange")(nb::borrow(n) + one, nb::arg("dtype") = i32);
  nb::object indices = numpy.attr("arange")(n, nb::arg("dtype") = i32);
  nb::object data = numpy.attr("ones")(n, nb::arg("dtype") = numpy.attr("float64"));
  return sp().attr("csr_matrix")(nb::make_tuple(data, indices, indptr), nb::arg("shape") = nb::make_tuple(n, n),
                                 nb::arg("copy") = false);
}

nb::object from_mvar_compact(nb::handle cls, nb::handle x) {
  nb::tuple shp = shape_of(x);
  // An empty part would fail the constructor's assertion, so an array without elements becomes a
  // zero expression.
  if (has_zero(shp)) return zeros(state().MLinExpr, shp);
  size_t nd = nb::len(shp);
  nb::object f = field(cls, "_from_compact_affine_expr");
  // A 0-D variable is written as [1.0] @ x with x reshaped to (1,); the product of two 1-D
  // operands has shape (), as wanted. The reshape is done on a copy, so the caller's MVar keeps
  // its shape.
  if (nd == 0) {
    nb::object A = np().attr("array")(nb::make_tuple(1.0));
    nb::object x1 = mvar_copy(x);
    set_field(x1, "_vararr", np().attr("reshape")(mvar_arr(x1), nb::make_tuple(1)));
    return f(nb::arg("A") = A, nb::arg("x_right") = x1);
  }
  // The shortcut holds while cls has the same `_from_compact_affine_expr` as MLinExpr itself. If
  // the two differ, the call further down is made, so a replacement is honoured.
  if (nd == 1 && py_eq(field(cls, "_from_compact_affine_expr"), field(state().MLinExpr, "_from_compact_affine_expr"))) {
    // What _from_compact_affine_expr makes of the identity, without copying
    // the identity it was just given.
    nb::list parts;
    parts.append(nb::make_tuple(identity(shp[0]), mvar_new(mvar_arr(x).attr("reshape")(-1))));
    return nb::borrow(cls)(nb::arg("matmulparts") = parts,
                           nb::arg("b") = np().attr("zeros")(shp, nb::arg("dtype") = np().attr("float64")));
  }
  if (nd == 1) return f(nb::arg("A") = identity(shp[0]), nb::arg("x_right") = x);
  // A (1, n) array stays on the left, x @ I, and an (n, 1) array goes on the right, I @ x. Each
  // keeps its 2-D shape that way, and the (1, 1) case is caught by the first.
  if (nd == 2 && nb::cast<Py_ssize_t>(shp[0]) <= 1)
    return f(nb::arg("A") = identity(shp[1]), nb::arg("x_left") = x);
  if (nd == 2 && nb::cast<Py_ssize_t>(shp[1]) <= 1)
    return f(nb::arg("A") = identity(shp[0]), nb::arg("x_right") = x);
  // No compact shape gets this far. The raise that follows covers Python with -O, where massert
  // lets control pass.
  massert(false);
  raise_py(PyExc_AssertionError, "");
}

}  // namespace

// Goes through the class's own methods for either form. `force_full` overrides the class switch,
// for callers that need the element array at once.
nb::object mle_from_mvar(nb::handle cls, nb::handle mv, bool force_full) {
  if (py_eq(field(cls, "_keep_compact"), nb::int_(1)) && truthy(field(cls, "_allows_compact")(shape_of(mv))) &&
      !force_full)
    return field(cls, "_from_mvar_compact")(mv);
  return field(cls, "_from_mvar_full")(mv);
}

// The result is a 0-D full expression with one term of coefficient 1.0.
nb::object mle_from_var(nb::handle cls, nb::handle v) {
  if (!lx::is_var_obj(v.ptr())) raise_py(PyExc_Exception, "Wrong type");
  lx::LinExprObj le;
  le.push(1.0, v.ptr());
  nb::object a = empty_obj(nb::tuple());
  a[nb::tuple()] = lx::wrap(std::move(le));
  return nb::borrow(cls)(a);
}

// The expression is copied, so changing the MLinExpr later leaves the caller's LinExpr as it was.
nb::object mle_from_linexpr(nb::handle cls, nb::handle e) {
  if (!lx::is_lx(e)) raise_py(PyExc_Exception, "Wrong type");
  nb::object a = empty_obj(nb::tuple());
  a[nb::tuple()] = linexpr_copy(e.ptr());
  return nb::borrow(cls)(a);
}

namespace {

nb::object from_linexprs(nb::handle cls, nb::handle les) {
  // Listing the input first lets it be any iterable, including a generator, which numpy would take
  // as a single object.
  nb::object lst = nb::steal(PySequence_List(les.ptr()));
  if (!lst.is_valid()) raise_pending();
  nb::object arr = np().attr("array")(lst, nb::arg("dtype") = "O");
  if (size_of(arr) == 0)
    raise_py(PyExc_ValueError, "cannot call `vectorize` on size 0 inputs unless `otypes` is set");
  nb::object keep;
  std::vector<PyObject *> items = obj_items(arr, keep);
  nb::object out = empty_obj(shape_of(arr));
  View vw;
  vw.open(out, 'O', true, true);
  PyObject **p = vw.data<PyObject *>();
  for (size_t i = 0; i < items.size(); ++i) {
    nb::object o = nb::borrow(items[i]);
    // An MLinExpr entry counts as one element, so it must have size 1; item() raises ValueError
    // for other sizes.
    if (is_mle(o)) o = o.attr("item")();
    nb::object le = linexpr_from(o);
    Py_XDECREF(p[i]);
    p[i] = le.release().ptr();
  }
  return nb::borrow(cls)(out);
}

// ---- display and shape --------------------------------------------------------------------------
nb::object mle_repr(nb::handle self) {
  (void)np();
  std::string aux;
  nb::object target = nb::borrow(self);
  if (mle_compact(self)) {
    size_t n = nb::len(field(self, "_matmulparts"));
    // The blanks before ">" tell the state: none for the full form, one without parts, two with
    // one part, three with more. The count has to be read before mle_to_full, which merges the
    // parts; a second print of the same expression therefore shows two blanks where the first
    // showed three.
    aux = n == 0 ? " " : n == 1 ? "  " : "   ";
    target = mle_to_full(self);
  }
  nb::object learr = field(target, "_learr");
  std::string t = array_body(learr, true);
  return nb::str(("<MLinExpr " + shape_text(shape_of(learr)) + aux + ">\n" + t).c_str());
}

nb::object mle_shape_prop(nb::handle self) {
  if (mle_compact(self)) {
    nb::object c = field(self, "_const");
    // numpy's matrix class is 2-D in every case and could not carry the shape of a 0-D or 1-D
    // expression.
    if (assertions_on()) massert(!isinstance_of(c, np().attr("matrix")));
    return field(c, "shape");
  }
  return field(field(self, "_learr"), "shape");
}

nb::object mle_item(nb::handle self) {
  // A compact expression is expanded into a temporary and asked again, so self does not change
  // form. The full branch copies the element, and numpy's item() refuses sizes other than 1.
  if (mle_compact(self)) return mle_to_full(self).attr("item")();
  nb::object el = field(self, "_learr").attr("item")();
  return linexpr_copy(el.ptr());
}

}  // namespace

void init_mlinexpr_ops(nb::handle cls);
void init_mlinexpr_access(nb::handle cls);

void init_mlinexpr(nb::module_ &) {
  nb::object cls = make_class("MLinExpr", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), kDoc);
  // numpy arrays have priority 0. The higher value makes `array + expr` defer to this class's
  // reflected operator, where numpy would otherwise apply the operation entry by entry.
  cls.attr("__array_priority__") = nb::int_(100);
  // A switch on the class: with a value other than 1, zeros, variables and matrix products are
  // built in full form from then on. Existing objects keep their form.
  cls.attr("_keep_compact") = nb::int_(1);
  state().MLinExpr = cls;
  method(cls, "__init__", &mle_init, na("wraponly") = nb::none(), na("matmulparts") = nb::none(),
         na("b") = nb::none());
  ro_property(cls, "_is_compact", [](nb::handle self) { return nb::bool_(mle_compact(self)); });
  static_method(cls, "_allows_compact", [](nb::handle shape) { return allows_compact(shape); }, na("shape"));
  class_method(cls, "zeros", [](nb::handle c, nb::handle shape) { return zeros(c, shape); }, na("cls"), na("shape"),
               kZerosDoc);
  class_method(cls, "_zeros_full", [](nb::handle c, nb::handle shape) { return zeros_full(c, shape); }, na("cls"),
               na("shape"));
  method(cls, "_concat_matmulparts", [](nb::handle self) { mle_concat_parts(self); });
  method(cls, "_extract_Axb", [](nb::handle self) { return mle_extract_axb(self); });
  method(cls, "_convert_to_full", [](nb::handle self) { mle_convert_to_full(self); });
  method(cls, "_to_full", [](nb::handle self) { return mle_to_full(self); });
  class_method(cls, "_from_compact_affine_expr", &mle_from_compact_affine, na("cls"), na("x_left") = nb::none(),
               na("A") = nb::none(), na("x_right") = nb::none(), na("b") = nb::none());
  method(cls, "_add_matmul_part", &mle_add_matmul_part, na("A"), na("x"));
  // The right and left variants share one implementation and differ in the flag. Their Python
  // arguments follow the written product: (A, x) for A @ x and (x, A) for x @ A.
  class_method(cls, "_from_matmul_right",
               [](nb::handle c, nb::handle A, nb::handle x) { return from_matmul(c, A, x, true); }, na("cls"), na("A"), na("x"));
  class_method(cls, "_from_matmul_left",
               [](nb::handle c, nb::handle x, nb::handle A) { return from_matmul(c, A, x, false); }, na("cls"), na("x"), na("A"));
  class_method(cls, "_from_matmul_right_ndarray",
               [](nb::handle c, nb::handle A, nb::handle x) { return matmul_ndarray(c, A, x, true); }, na("cls"), na("A"), na("x"));
  class_method(cls, "_from_matmul_right_spmatrix",
               [](nb::handle c, nb::handle A, nb::handle x) { return matmul_spmatrix(c, A, x, true); }, na("cls"), na("A"), na("x"));
  class_method(cls, "_from_matmul_left_ndarray",
               [](nb::handle c, nb::handle x, nb::handle A) { return matmul_ndarray(c, A, x, false); }, na("cls"), na("x"), na("A"));
  class_method(cls, "_from_matmul_left_spmatrix",
               [](nb::handle c, nb::handle x, nb::handle A) { return matmul_spmatrix(c, A, x, false); }, na("cls"), na("x"), na("A"));
  class_method(cls, "_from_mvar",
               [](nb::handle c, nb::handle mv, nb::handle force_full) { return mle_from_mvar(c, mv, truthy(force_full)); }, na("cls"),
               na("fromobj"), na("force_full") = false);
  class_method(cls, "_from_mvar_compact", [](nb::handle c, nb::handle x) { return from_mvar_compact(c, x); }, na("cls"), na("x"));
  class_method(cls, "_from_mvar_full", [](nb::handle c, nb::handle x) { return from_mvar_full(c, x); }, na("cls"), na("fromobj"));
  class_method(cls, "_from_var", &mle_from_var, na("cls"), na("fromobj"));
  class_method(cls, "_from_linexpr", &mle_from_linexpr, na("cls"), na("fromobj"));
  class_method(cls, "_from_linexprs", [](nb::handle c, nb::handle les) { return from_linexprs(c, les); }, na("cls"), na("les"));
  method(cls, "__repr__", &mle_repr);
  ro_property(cls, "ndim", [](nb::handle self) { return field(mle_compact(self) ? field(self, "_const") : field(self, "_learr"), "ndim"); },
              "The number of dimensions of this expression");
  ro_property(cls, "shape", &mle_shape_prop, "The shape of the expression, as a tuple of ints");
  ro_property(cls, "size", [](nb::handle self) { return field(mle_compact(self) ? field(self, "_const") : field(self, "_learr"), "size"); },
              "The number of elements in this expression");
  // Reads `_const`, so it has meaning in compact form alone, where it equals the number of rows
  // each part must have.
  ro_property(cls, "_leading_adim", [](nb::handle self) { return field(field(self, "_const"), "size"); });
  method(cls, "item", &mle_item, kItemDoc);
  init_mlinexpr_access(cls);
  init_mlinexpr_ops(cls);
  // Equality is defined without a hash: instances are unhashable.
  cls.attr("__hash__") = nb::none();
  bind("MLinExpr", cls);
}

}  // namespace tvx
