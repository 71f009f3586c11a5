// MQuadExpr: an array of quadratic expressions in one of two forms.
//
//  - compact (shapes of at most two dimensions and at most one element):
//    `_quadparts`, a list of (x, Q, y) triples whose value is x'Qy (x and y
//    1-D MVar objects, Q a float64 COO matrix of shape (x.size, y.size));
//  - full: `_qearr`, an object array holding one QuadExpr per element with
//    that element's quadratic terms only.
//
// In both forms `_ndle`, an MLinExpr of the expression's shape, holds every
// element's linear terms and constant.  Exactly one of `_quadparts` and
// `_qearr` is set.  A compact expression becomes full in place when an
// operation needs its elements (`_convert_to_full`); nothing turns a full
// one back.  The compact form keeps its terms only as the arrays of its
// sparse matrices: QuadExpr term lists are built from them only when a
// conversion asks for them.
//
// This file holds the forms, their constructors and conversions, the zero
// expressions, the element-wise product of two matrix variables and the
// quadratic forms from matrices; copies, indexing, sums and values are in
// mquadexpr_access.cpp, the operators in mquadexpr_ops.cpp.
#include "matrix/mquadexpr.h"

#include <cstring>

#include "matrix/mlinexpr.h"

#include <climits>

namespace tvx {
using namespace mx;

namespace mx {

// Returns a reference into the Python object itself, so a push through it changes that element in
// place, which mqe_from_mvar_times_mvar relies on. The object must stay alive while the reference
// is in use. Anything that is not a QuadExpr raises TypeError.
qx::QuadExprObj &qed(PyObject *o) {
  if (!qx::is_qx(o)) {
    PyErr_Format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(o)->tp_name, "QuadExpr");
    throw nb::python_error();
  }
  return qx::data(o);
}

nb::object new_quadexpr() { return qx::wrap(qx::empty()); }

// Puts a single object into an array of shape (). The empty tuple used as an index addresses the
// one element such an array has. Constructors need this because `_qearr` must be an array even
// when the expression is a scalar.
nb::object wrap0d(nb::handle item) {
  nb::object a = empty_obj(nb::tuple());
  a[nb::tuple()] = item;
  return a;
}

void refuse_empty(nb::handle arr) {
  if (size_of(arr) == 0) raise_py(PyExc_ValueError, "Iteration of zero-sized operands is not enabled");
}

}  // namespace mx

namespace {

const char *kDoc =
    "Matrix quadratic expression handle, acting as an array of QuadExpr objects.\n"
    "\n"
    "Such objects result from operations on MVar and MLinExpr objects; an\n"
    "all-zero expression comes from MQuadExpr.zeros().  Its concepts, properties\n"
    "and methods follow those of numpy's ndarray; see the numpy documentation\n"
    "for details.\n";

const char *kZerosDoc =
    "ROUTINE:\n"
    "  zeros(shape)\n"
    "\n"
    "PURPOSE:\n"
    "  Construct an all-zero MQuadExpr object of given shape.\n"
    "\n"
    "ARGUMENTS:\n"
    "  shape: (int, or tuple of ints):  The requested shape.\n"
    "\n"
    "RETURN VALUE:\n"
    "  An MQuadExpr object, filled with zeros.\n"
    "\n"
    "EXAMPLE:\n"
    "  expr = MQuadExpr.zeros(3)\n"
    "  x = model.addMVar(3)\n"
    "  expr += x * x\n";

const char *kItemDoc =
    "ROUTINE:\n"
    "  item()\n"
    "\n"
    "PURPOSE:\n"
    "  For an MQuadExpr of size 1, return a copy of its only element as a\n"
    "  QuadExpr object.\n"
    "\n"
    "ARGUMENTS:\n"
    "  None.\n"
    "\n"
    "EXAMPLE:\n"
    "  mqe = x * y   # a 2 x 2 MQuadExpr\n"
    "  qe = mqe[0, 1].item()\n"
    "\n"
    "NOTES:\n"
    "  Works only for an MQuadExpr of size 1; any other size raises a ValueError.\n";

nb::object cls_obj() { return state().MQuadExpr; }
nb::object f64() { return np().attr("float64"); }

// True for fewer than three dimensions with no dimension above 1: (), (1,), (1, 1) and also (0,)
// pass, while (2, 1) and (1, 1, 1) fail. A compact expression may therefore have no elements at
// all, and code that adds parts has to check the size as well. Dimensions are compared as Python
// objects, so numpy integers work too.
bool allows_compact_q(nb::handle shape) {
  Py_ssize_t n = PyObject_Length(shape.ptr());
  if (n < 0) raise_pending();
  bool small = true;
  nb::object one = nb::int_(1);
  for (nb::handle d : shape) {
    int gt = PyObject_RichCompareBool(d.ptr(), one.ptr(), Py_GT);
    if (gt < 0) raise_pending();
    if (gt) small = false;
  }
  return n < 3 && small;
}

bool keep_compact_of(nb::handle cls) { return py_eq(field(cls, "_keep_compact"), nb::int_(1)); }

nb::object mle_zeros(nb::handle shape) { return field(state().MLinExpr, "zeros")(shape); }

// Follows Python's own unpacking rules and messages: two items where three are expected give "not
// enough values to unpack (expected 3, got 2)". The input may be any iterable, and the returned
// tuple holds its own references to the items.
nb::tuple unpack(nb::handle seq_in, Py_ssize_t n) {
  nb::object seq = nb::steal(PySequence_Tuple(seq_in.ptr()));
  if (!seq.is_valid()) raise_pending();
  Py_ssize_t got = PyTuple_GET_SIZE(seq.ptr());
  if (got < n)
    raise_py(PyExc_ValueError,
             "not enough values to unpack (expected " + std::to_string(n) + ", got " + std::to_string(got) + ")");
  if (got > n) raise_py(PyExc_ValueError, "too many values to unpack (expected " + std::to_string(n) + ")");
  return nb::borrow<nb::tuple>(seq);
}

// ---- constructor and form ---------------------------------------------------------------------
void mqe_init(nb::handle self, nb::object qearr, nb::object quadparts, nb::object ndle) {
  // The linear part is required in both forms. The given objects are stored as they are, not
  // copied, so a caller that wants an independent expression has to pass copies, as mqe_to_full
  // does for the linear part.
  massert(!ndle.is_none());
  if (!qearr.is_none()) {
    massert(quadparts.is_none());
    if (assertions_on()) massert(py_eq(field(qearr, "shape"), field(ndle, "shape")));
    set_field(self, "_qearr", qearr);
    set_field(self, "_quadparts", nb::none());
    set_field(self, "_ndle", ndle);
    return;
  }
  massert(!quadparts.is_none());
  if (assertions_on()) {
    nb::object shp = field(ndle, "shape");
    massert(allows_compact_q(shp));
    // An expression without elements must have no parts, since there is no element their value
    // could belong to.
    massert(size_of(ndle) > 0 || nb::len(quadparts) == 0);
  }
  nb::object numpy = np(), s = sp();
  nb::object dt64 = numpy.attr("dtype")(f64());
  nb::object integer = numpy.attr("integer");
  nb::object it = nb::steal(PyObject_GetIter(quadparts.ptr()));
  if (!it.is_valid()) raise_pending();
  // PyIter_Next returns null both at the end and on an error; the PyErr_Occurred test after the
  // loop tells the two apart. Unpacking runs even with assertions off, so a part that is not a
  // triple, or a Q whose shape is not a pair, fails here in any case.
  while (PyObject *raw = PyIter_Next(it.ptr())) {
    nb::object part = nb::steal(raw);
    nb::tuple t = unpack(part, 3);
    nb::object x = t[0], Q = t[1], y = t[2];
    if (assertions_on()) {
      massert(isinstance_of(Q, s.attr("coo_matrix")));
      massert(py_eq(field(field(Q, "data"), "dtype"), dt64));
      massert(truthy(numpy.attr("issubdtype")(field(field(Q, "row"), "dtype"), integer)));
      massert(truthy(numpy.attr("issubdtype")(field(field(Q, "col"), "dtype"), integer)));
    }
    nb::tuple qs = unpack(field(Q, "shape"), 2);
    if (assertions_on()) {
      // The sizes must chain: for a Q of shape (2, 3), x has shape (2,) and y has shape (3,).
      massert(is_mvar(x));
      massert(py_eq(shape_of(x), nb::make_tuple(qs[0])));
      massert(is_mvar(y));
      massert(py_eq(shape_of(y), nb::make_tuple(qs[1])));
    }
  }
  if (PyErr_Occurred()) raise_pending();
  // The fields are set only after each part has passed, so a failed check leaves none of them
  // changed. `_quadparts` is the caller's own list object, and mqe_add_quadpart later appends to
  // it.
  set_field(self, "_qearr", nb::none());
  set_field(self, "_quadparts", quadparts);
  set_field(self, "_ndle", ndle);
}

nb::object mqe_repr(nb::handle self) {
  (void)np();
  std::string aux;
  nb::object target = nb::borrow(self);
  if (mqe_compact(self)) {
    // The parts must be counted before mqe_to_full runs, because that call merges the parts of
    // self into one. The count shows in the header as trailing spaces: one for no parts, two for
    // one part, three for two or more.
    size_t n = nb::len(field(self, "_quadparts"));
    aux = n == 0 ? " " : n == 1 ? "  " : "   ";
    // Only the temporary target is full; self stays compact, so printing an expression does not
    // change its form.
    target = mqe_to_full(self);
  }
  nb::object ndle = field(self, "_ndle");
  nb::object learr = mle_compact(ndle) ? field(mle_to_full(ndle), "_learr") : field(ndle, "_learr");
  nb::object qearr = field(target, "_qearr");
  // One new QuadExpr per element: its quadratic terms plus its linear element.
  nb::object E = empty_obj(shape_of(qearr));
  {
    nb::object k1, k2;
    std::vector<PyObject *> q = obj_items(qearr, k1), l = obj_items(learr, k2);
    View ev;
    ev.open(E, 'O', true, true);
    PyObject **p = ev.data<PyObject *>();
    for (size_t i = 0; i < q.size(); ++i) {
      PyObject *r = PyNumber_Add(q[i], l[i]);
      if (!r) raise_pending();
      // The sum is a new reference that the slot takes over. What the slot held before is released
      // first, and the X variant allows for a null slot.
      Py_XDECREF(p[i]);
      p[i] = r;
    }
  }
  std::string t = array_body(E, true);
  return nb::str(("<MQuadExpr " + shape_text(mqe_shape(target)) + aux + ">\n" + t).c_str());
}

// A compact expression is read through a temporary full copy, so self keeps its form. The size
// check is numpy's: item() on an array that does not have exactly one element raises ValueError.
// The result joins the quadratic element with the linear one, which are stored apart.
nb::object mqe_item(nb::handle self) {
  if (mqe_compact(self)) return field(mqe_to_full(self), "item")();
  nb::object el = field(self, "_qearr").attr("item")();
  nb::object le = field(self, "_ndle").attr("item")();
  PyObject *r = PyNumber_Add(el.ptr(), le.ptr());
  if (!r) raise_pending();
  return nb::steal(r);
}

// ---- compact parts --------------------------------------------------------------------------------
nb::object coo(nb::handle Q, bool copy) {
  // With copy false, a Q that is already a float64 COO matrix shares its arrays with the result,
  // so a later change to those arrays shows in both.
  return sp().attr("coo_matrix")(Q, nb::arg("dtype") = f64(), nb::arg("copy") = copy);
}

// The COO arrays of Q as int64 / float64 buffers.
struct CooView {
  // These own the arrays that the views below read, which may be converted copies of Q's arrays,
  // so they have to live as long as the views do.
  nb::object r, c, d;
  View rv, cv, dv;
  Py_ssize_t nnz = 0;
  void open(nb::handle Q) {
    nb::object numpy = np();
    nb::object i64 = numpy.attr("int64");
    r = require(field(Q, "row"), i64);
    c = require(field(Q, "col"), i64);
    d = require(field(Q, "data"), f64());
    rv.open(r, 'q');
    cv.open(c, 'q');
    dv.open(d, 'd');
    nnz = dv.size();
    // Entry k is read from all three arrays without further checks, so their lengths must agree.
    if (rv.size() != nnz || cv.size() != nnz) raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
  }
};

}  // namespace

bool mqe_keep_compact() { return keep_compact_of(cls_obj()); }

// The form is decided by `_quadparts` alone. With assertions on, each call also checks that the
// other field is None or set to match and that the shape fits the form, so most entry points
// verify the object just by asking.
bool mqe_compact(nb::handle self) {
  bool compact = !field(self, "_quadparts").is_none();
  if (assertions_on()) {
    nb::object ndle = field(self, "_ndle");
    massert(!ndle.is_none());
    nb::object qearr = field(self, "_qearr");
    if (compact) {
      massert(qearr.is_none());
      massert(allows_compact_q(field(ndle, "shape")));
    } else {
      massert(!qearr.is_none());
      massert(py_eq(field(qearr, "shape"), field(ndle, "shape")));
    }
  }
  return compact;
}

nb::object mqe_make_full(nb::handle qearr, nb::handle ndle) {
  return cls_obj()(nb::arg("qearr") = qearr, nb::arg("ndle") = ndle);
}
nb::object mqe_make_compact(nb::handle quadparts, nb::handle ndle) {
  return cls_obj()(nb::arg("quadparts") = quadparts, nb::arg("ndle") = ndle);
}

nb::tuple mqe_shape(nb::handle self) {
  // Called only for its consistency checks; the shape comes from the linear part in both forms.
  mqe_compact(self);
  return shape_of(field(self, "_ndle"));
}
Py_ssize_t mqe_size(nb::handle self) { return size_of(field(self, "_ndle")); }

// Appends the term x'Qy without merging it with earlier parts, so adding stays cheap and the
// joining is left to mqe_concat_parts. It works on compact expressions only: a full one has no
// list and raises AttributeError. Q may go on sharing its arrays with the caller's matrix.
void mqe_add_quadpart(nb::handle self, nb::handle x, nb::handle Q, nb::handle y) {
  if (assertions_on()) {
    massert(nb::cast<Py_ssize_t>(field(x, "ndim")) == 1);
    massert(nb::cast<Py_ssize_t>(field(Q, "ndim")) == 2);
    massert(nb::cast<Py_ssize_t>(field(y, "ndim")) == 1);
    nb::tuple qs = shape_of(Q);
    massert(py_eq(qs[0], shape_of(x)[0]));
    massert(py_eq(qs[1], shape_of(y)[0]));
    massert(mqe_size(self) > 0);
  }
  nb::object Qc = coo(Q, false);
  nb::object parts = field(self, "_quadparts");
  if (parts.is_none()) raise_py(PyExc_AttributeError, "'NoneType' object has no attribute 'append'");
  if (PyList_Append(parts.ptr(), nb::make_tuple(nb::borrow(x), Qc, nb::borrow(y)).ptr()) < 0) raise_pending();
}

// Rewrites several parts as one of equal value: with the x and y vectors joined end to end and the
// matrices placed along a diagonal, x'Qy is the sum of the single products. A variable that occurs
// in two parts stays there twice. With fewer than two parts nothing changes, so a single part
// remains the same tuple object, which the check in mqe_squares_sign depends on.
void mqe_concat_parts(nb::handle self) {
  nb::object parts = field(self, "_quadparts");
  if (parts.is_none()) raise_py(PyExc_TypeError, "object of type 'NoneType' has no len()");
  Py_ssize_t n = nb::len(parts);
  if (n < 2) return;
  nb::object numpy = np();
  nb::list xs, ys;
  std::vector<nb::object> Qs;
  for (nb::handle part : parts) {
    nb::tuple t = unpack(part, 3);
    xs.append(mvar_arr(t[0]));
    Qs.push_back(coo(t[1], false));
    ys.append(mvar_arr(t[2]));
  }
  nb::object x_all = mvar_wrap(numpy.attr("concatenate")(xs));
  nb::object y_all = mvar_wrap(numpy.attr("concatenate")(ys));
  // The block-diagonal matrix of the parts, their entries part by part in
  // stored order, the indices shifted by the preceding blocks.
  int64_t M = 0, N = 0, nnz = 0;
  std::vector<CooView> views(Qs.size());
  std::vector<int64_t> roff(Qs.size()), coff(Qs.size());
  for (size_t j = 0; j < Qs.size(); ++j) {
    views[j].open(Qs[j]);
    nb::tuple qs = shape_of(Qs[j]);
    // The offsets are the rows and columns used so far. For parts of shape (2, 3) and (1, 2) the
    // second gets offsets 2 and 3, so its entry (0, 1) moves to (2, 4) in a matrix of shape (3,
    // 5).
    roff[j] = M;
    coff[j] = N;
    M += nb::cast<int64_t>(qs[0]);
    N += nb::cast<int64_t>(qs[1]);
    nnz += views[j].nnz;
  }
  // The largest index is M - 1 or N - 1, so 32-bit indices are enough when both sizes fit. Sums
  // are formed in 64 bits and narrowed only then.
  bool small = M <= INT32_MAX && N <= INT32_MAX;
  nb::object idt = small ? numpy.attr("int32") : numpy.attr("int64");
  nb::object row = numpy.attr("empty")(nnz, nb::arg("dtype") = idt);
  nb::object col = numpy.attr("empty")(nnz, nb::arg("dtype") = idt);
  nb::object dat = numpy.attr("empty")(nnz, nb::arg("dtype") = f64());
  {
    View rv, cv, dv;
    rv.open(row, small ? 'i' : 'q', true);
    cv.open(col, small ? 'i' : 'q', true);
    dv.open(dat, 'd', true);
    int64_t pos = 0;
    for (size_t j = 0; j < views.size(); ++j) {
      const CooView &v = views[j];
      const int64_t *r = v.rv.data<int64_t>(), *c = v.cv.data<int64_t>();
      const double *d = v.dv.data<double>();
      for (Py_ssize_t k = 0; k < v.nnz; ++k, ++pos) {
        if (small) {
          rv.data<int32_t>()[pos] = (int32_t)(r[k] + roff[j]);
          cv.data<int32_t>()[pos] = (int32_t)(c[k] + coff[j]);
        } else {
          rv.data<int64_t>()[pos] = r[k] + roff[j];
          cv.data<int64_t>()[pos] = c[k] + coff[j];
        }
        dv.data<double>()[pos] = d[k];
      }
    }
  }
  nb::object Q_all = sp().attr("coo_matrix")(nb::make_tuple(dat, nb::make_tuple(row, col)),
                                             nb::arg("shape") = nb::make_tuple(M, N), nb::arg("copy") = false);
  // A new list is set instead of emptying the old one, so anyone still holding the old list keeps
  // its parts. The merged part is a new tuple, which ends any claim recorded for an earlier part.
  set_field(self, "_quadparts", nb::list());
  mqe_add_quadpart(self, x_all, Q_all, y_all);
}

namespace {

// A checksum of the bytes of a contiguous buffer, folded into h; false when
// the object has none.
bool fold_bytes(nb::handle arr, uint64_t &h) {
  // An array that is not contiguous, or an object without a buffer, is no error here: the
  // exception is cleared and false tells the caller that no checksum exists.
  Py_buffer v{};
  if (PyObject_GetBuffer(arr.ptr(), &v, PyBUF_ANY_CONTIGUOUS | PyBUF_FORMAT) < 0) {
    PyErr_Clear();
    return false;
  }
  auto mix = [](uint64_t a, uint64_t b) {
    a ^= b * 0x9E3779B97F4A7C15ull;
    a *= 0xBF58476D1CE4E5B9ull;
    return a ^ (a >> 31);
  };
  const unsigned char *p = static_cast<const unsigned char *>(v.buf);
  const size_t n = (size_t)v.len;
  // Four lanes with different starting values take 8 bytes each per round of 32. For a buffer of
  // 70 bytes, two rounds cover 64 and the last 6 go into the tail below.
  uint64_t lane[4] = {h, h ^ 0x13198A2E03707344ull, h ^ 0xA4093822299F31D0ull, h ^ 0x082EFA98EC4E6C89ull};
  size_t k = 0;
  for (; k + 32 <= n; k += 32)
    for (int l = 0; l < 4; ++l) {
      uint64_t w;
      std::memcpy(&w, p + k + 8 * l, 8);
      lane[l] = mix(lane[l], w);
    }
  uint64_t tail = 0;
  // The position is placed above the byte's 8 bits so that it cannot overlap the value: byte 5 at
  // position 2 enters as 517.
  for (size_t t = 0; k < n; ++k, ++t) tail = mix(tail, p[k] + (t << 8));
  // Length, item size and type code are folded in too, so equal bytes read as another element type
  // give a different input to the checksum.
  h = mix(h, (uint64_t)n);
  h = mix(h, (uint64_t)v.itemsize);
  h = mix(h, v.format ? (uint64_t)(unsigned char)v.format[0] : 0);
  for (uint64_t l : lane) h = mix(h, l);
  h = mix(h, tail);
  PyBuffer_Release(&v);
  return true;
}

// The checksum of a part (x, Q, y): Q's shape and arrays, and the indices
// of x and y.
bool part_key(nb::handle part, uint64_t &h) {
  if (!PyTuple_Check(part.ptr()) || PyTuple_GET_SIZE(part.ptr()) != 3) return false;
  nb::handle x = PyTuple_GET_ITEM(part.ptr(), 0), Q = PyTuple_GET_ITEM(part.ptr(), 1),
             y = PyTuple_GET_ITEM(part.ptr(), 2);
  if (!isinstance_of(Q, sp().attr("coo_matrix"))) return false;
  h = 0x243F6A8885A308D3ull;
  nb::tuple qs = unpack(field(Q, "shape"), 2);
  // The shape has to take part, because the same entries in a (2, 3) and a (3, 2) matrix have
  // identical row, column and data arrays.
  h ^= (uint64_t)nb::cast<int64_t>(qs[0]) * 0x9E3779B97F4A7C15ull + (uint64_t)nb::cast<int64_t>(qs[1]);
  // The chain stops at the first array that cannot be read. h then holds a partial value, and both
  // callers discard it when the result is false.
  return fold_bytes(field(Q, "row"), h) && fold_bytes(field(Q, "col"), h) && fold_bytes(field(Q, "data"), h) &&
         fold_bytes(field(x, "_idxarr")(), h) && fold_bytes(field(y, "_idxarr")(), h);
}

// The expression's only part, or an invalid handle.
nb::handle only_part(nb::handle self) {
  // The returned handle is borrowed. It stays valid only while self keeps the same list with the
  // same item, so callers must not change the parts while they use it.
  nb::object parts = field(self, "_quadparts");
  if (parts.is_none() || !PyList_Check(parts.ptr()) || PyList_GET_SIZE(parts.ptr()) != 1) return nb::handle();
  return PyList_GET_ITEM(parts.ptr(), 0);
}

}  // namespace

// Records the caller's claim about the only part, together with a checksum of its present
// contents; the claim itself is not tested here. Storing the part keeps it alive, so its address
// cannot be reused by another tuple and the identity test in mqe_squares_sign stays meaningful.
// With no parts, several parts or no checksum, nothing is recorded and an earlier claim stays in
// place.
void mqe_claim_squares(nb::handle self) {
  nb::handle part = only_part(self);
  uint64_t h;
  if (!part.is_valid() || !part_key(part, h)) return;
  set_field(self, "_sq", nb::make_tuple(nb::borrow(part), nb::int_(h)));
}

// Returns 1 while the claim still holds and 0 otherwise. The part must be the same object, and its
// checksum must be unchanged, which catches edits made in place, such as a new value in Q.data.
// Adding a second part gives 0, as does a conversion to full form. The linear terms are not part
// of the check.
int mqe_squares_sign(nb::handle self) {
  nb::object claim = nb::getattr(self, "_sq", nb::none());
  if (claim.is_none() || !PyTuple_Check(claim.ptr()) || PyTuple_GET_SIZE(claim.ptr()) != 2) return 0;
  nb::handle part = only_part(self);
  if (!part.is_valid() || !part.is(PyTuple_GET_ITEM(claim.ptr(), 0))) return 0;
  uint64_t h;
  if (!part_key(part, h)) return 0;
  return nb::cast<uint64_t>(nb::handle(PyTuple_GET_ITEM(claim.ptr(), 1))) == h ? 1 : 0;
}

// Merges the parts of self in place and returns the single triple, so a second call gives the same
// tuple without new work. A compact zero expression gives three None values, which callers must
// expect; a full expression raises TypeError.
nb::tuple mqe_extract_xqy(nb::handle self) {
  nb::object parts = field(self, "_quadparts");
  if (parts.is_none()) raise_py(PyExc_TypeError, "object of type 'NoneType' has no len()");
  if (nb::len(parts) == 0) return nb::make_tuple(nb::none(), nb::none(), nb::none());
  mqe_concat_parts(self);
  nb::object part = field(self, "_quadparts")[0];
  if (PyTuple_Check(part.ptr())) return nb::borrow<nb::tuple>(part);
  return unpack(part, 3);
}

// Builds the quadratic terms only; the linear part stays in `_ndle` for the caller to add. Each
// stored entry becomes one term, so an entry 2.5 at (0, 1) gives 2.5 times x[0] times y[1], and
// repeated positions give separate terms. As a side effect, several parts of self are merged.
nb::object mqe_extract_quadexpr(nb::handle self) {
  nb::object qe = new_quadexpr();
  nb::object parts = field(self, "_quadparts");
  if (parts.is_none()) raise_py(PyExc_TypeError, "object of type 'NoneType' has no len()");
  if (nb::len(parts) == 0) return qe;
  mqe_concat_parts(self);
  nb::tuple t = unpack(field(self, "_quadparts")[0], 3);
  nb::object x = t[0], Q = t[1], y = t[2];
  // The pointers are indexed directly below, which needs one-dimensional contiguous storage; a
  // strided slice is copied here.
  nb::object xa = np().attr("ascontiguousarray")(mvar_arr(x)).attr("reshape")(-1);
  nb::object ya = np().attr("ascontiguousarray")(mvar_arr(y)).attr("reshape")(-1);
  CooView cv;
  cv.open(Q);
  View xv, yv;
  xv.open(xa, 'O');
  yv.open(ya, 'O');
  PyObject **xp = xv.data<PyObject *>(), **yp = yv.data<PyObject *>();
  qx::QuadExprObj &q = qx::data(qe);
  q.reserve_more((size_t)cv.nnz);
  for (Py_ssize_t k = 0; k < cv.nnz; ++k) {
    int64_t r = cv.rv.data<int64_t>()[k], c = cv.cv.data<int64_t>()[k];
    // Raw pointers have no bounds check of their own, so each index is tested before it is used.
    if (r < 0 || r >= xv.size() || c < 0 || c >= yv.size()) raise_py(PyExc_IndexError, "index out of bounds");
    // In an object array a null slot stands for None.
    PyObject *a = xp[r] ? xp[r] : Py_None, *b = yp[c] ? yp[c] : Py_None;
    q.push(cv.dv.data<double>()[k], a, b);
  }
  return qe;
}

// Returns a new full expression and leaves self compact. The linear part is copied, so changing
// the result does not alter self.
nb::object mqe_to_full(nb::handle self) {
  nb::object qe = mqe_extract_quadexpr(self);
  nb::object qearr = empty_obj(mqe_shape(self));
  {
    View v;
    v.open(qearr, 'O', true, true);
    PyObject **p = v.data<PyObject *>();
    // Each slot gets the same QuadExpr with a reference of its own. No two elements end up sharing
    // it, because the compact form has at most one element; for an empty shape the loop does not
    // run.
    for (Py_ssize_t i = 0; i < v.size(); ++i) {
      Py_INCREF(qe.ptr());
      Py_XDECREF(p[i]);
      p[i] = qe.ptr();
    }
  }
  return mqe_make_full(qearr, mle_copy(field(self, "_ndle")));
}

void mqe_convert_to_full(nb::handle self) {
  if (!mqe_compact(self)) return;
  // The full version is built completely before any field changes, so a failure here leaves self a
  // valid compact expression. The three assignments belong together, since between them the fields
  // do not describe either form.
  nb::object tmp = mqe_to_full(self);
  set_field(self, "_quadparts", nb::none());
  set_field(self, "_qearr", field(tmp, "_qearr"));
  set_field(self, "_ndle", field(tmp, "_ndle"));
}

// ---- zero expressions and conversions ---------------------------------------------------------
nb::object mqe_zeros_full(nb::handle cls, nb::handle shape) {
  nb::object shp = global("_broadcast_shapes")(shape);
  nb::object out = empty_obj(shp);
  View v;
  v.open(out, 'O', true, true);
  PyObject **p = v.data<PyObject *>();
  // Each slot needs a QuadExpr of its own because elements are later extended in place; with a
  // shared one, a term pushed to one element would appear in all of them.
  for (Py_ssize_t i = 0; i < v.size(); ++i) {
    nb::object q = new_quadexpr();
    Py_XDECREF(p[i]);
    p[i] = q.release().ptr();
  }
  return nb::borrow(cls)(nb::arg("qearr") = out, nb::arg("ndle") = mle_zeros(shp));
}

// Shape 1 gives a compact expression with an empty part list, shape 3 a full one. The choice and
// the full constructor are looked up on cls, so a class that overrides them is respected.
nb::object mqe_zeros(nb::handle cls, nb::handle shape) {
  nb::object shp = global("_broadcast_shapes")(shape);
  if (keep_compact_of(cls) && truthy(field(cls, "_allows_compact")(shp)))
    return nb::borrow(cls)(nb::arg("quadparts") = nb::list(), nb::arg("ndle") = mle_zeros(shp));
  return field(cls, "_zeros_full")(shp);
}

nb::object mqe_from_quad_expr(nb::handle cls, nb::handle qe) {
  if (!qx::is_qx(qe)) {
    nb::object lin = field(qe, "getLinExpr")();
    raise_py(PyExc_TypeError, "Cannot convert " + std::string(Py_TYPE(qe.ptr())->tp_name) + " to QuadExpr");
  }
  qx::QuadExprObj &q = qx::data(qe);
  qx::flatten(q);
  nb::object ndle = mle_from_linexpr(state().MLinExpr, nb::handle(q.lin));
  qx::QuadExprObj c = qx::copy_of(q);
  // The linear terms and constant now live in ndle, so they must leave the copy. Otherwise readers
  // that add both parts would count them twice: x*x + 3 would come out of item() as x*x + 6.
  c.linear().reset();
  nb::object qearr = wrap0d(qx::wrap(std::move(c)));
  return nb::borrow(cls)(nb::arg("ndle") = ndle, nb::arg("qearr") = qearr);
}

// Starts from zero and uses the in-place addition of the class, so the rules for adding linear
// terms stay in one place. The operator's result is returned rather than ret, because an in-place
// operator may hand back another object.
nb::object mqe_from_mlinexpr(nb::handle cls, nb::handle ndle, bool force_full) {
  nb::object shp = field(ndle, "shape");
  nb::object ret = force_full ? field(cls, "_zeros_full")(shp) : field(cls, "zeros")(shp);
  PyObject *r = PyNumber_InPlaceAdd(ret.ptr(), ndle.ptr());
  if (!r) raise_pending();
  return nb::steal(r);
}

nb::object mqe_from_mvar_times_mvar(nb::handle cls, nb::handle left, nb::handle right, bool force_full) {
  nb::object numpy = np();
  (void)sp();
  nb::tuple rs = broadcast_shapes(field(left, "shape"), field(right, "shape"));
  if (keep_compact_of(cls) && truthy(field(cls, "_allows_compact")(rs)) && !force_full) {
    nb::object ndle = mle_zeros(rs);
    nb::list parts;
    // Shapes (0,) and (1,) broadcast to (0,). Without this test the empty operand could not be
    // reshaped to one element, and an empty expression would receive a part.
    if (size_of(ndle) > 0) {
      nb::object one = nb::make_tuple(1);
      // The operands may have shape () or (1, 1), but a part needs 1-D variables. The product is
      // then the 1 by 1 form with the single coefficient 1.
      nb::object x = mvar_new(mvar_arr(left).attr("reshape")(one));
      nb::object i32 = numpy.attr("int32");
      nb::object Q = sp().attr("coo_matrix")(
          nb::make_tuple(numpy.attr("ones")(1, nb::arg("dtype") = f64()),
                         nb::make_tuple(numpy.attr("zeros")(1, nb::arg("dtype") = i32),
                                        numpy.attr("zeros")(1, nb::arg("dtype") = i32))),
          nb::arg("shape") = nb::make_tuple(1, 1));
      nb::object y = mvar_new(mvar_arr(right).attr("reshape")(one));
      parts.append(nb::make_tuple(x, Q, y));
    }
    return mqe_make_compact(parts, ndle);
  }
  nb::object ret = mqe_zeros_full(cls_obj(), rs);
  nb::object qearr = field(ret, "_qearr");
  nb::object k1, k2, k3;
  // Broadcasting repeats the variables without copying them. Shapes (2, 1) and (3,) give (2, 3),
  // and each of the six fresh zero elements then receives one term with coefficient 1.
  std::vector<PyObject *> a = obj_items(numpy.attr("broadcast_to")(mvar_arr(left), rs), k1);
  std::vector<PyObject *> b = obj_items(numpy.attr("broadcast_to")(mvar_arr(right), rs), k2);
  std::vector<PyObject *> out = obj_items(qearr, k3);
  for (size_t i = 0; i < out.size(); ++i) qed(out[i]).push(1.0, a[i], b[i]);
  return ret;
}

namespace {

// ---- quadratic forms from matrices ------------------------------------------------------------
nb::object from_quadfun_compact(nb::handle cls, nb::handle x, nb::handle Q, nb::handle y, nb::handle ndle) {
  nb::object numpy = np();
  (void)sp();
  if (assertions_on()) {
    for (nb::handle v : {x, y}) {
      // Product equal to maximum means that no more than one dimension exceeds 1: (1, 4) passes
      // with 4 and 4, (2, 3) fails with 6 and 3. Only then does flattening keep the meaning of the
      // product.
      nb::object shp = field(v, "shape");
      massert(py_eq(numpy.attr("prod")(shp), numpy.attr("max")(shp)));
    }
  }
  nb::object xf = mvar_new(mvar_arr(x).attr("flatten")());
  // This has to come before the cast to float, which would drop imaginary parts.
  refuse_complex(Q, "Q");
  // Q is copied, and flatten copies x and y, so later changes to the caller's arrays do not reach
  // the expression.
  nb::object Qc = sp().attr("coo_matrix")(Q, nb::arg("copy") = true, nb::arg("dtype") = "float");
  nb::object yf = mvar_new(mvar_arr(y).attr("flatten")());
  nb::list parts;
  parts.append(nb::make_tuple(xf, Qc, yf));
  return nb::borrow(cls)(nb::arg("quadparts") = parts, nb::arg("ndle") = ndle);
}

nb::object from_quadfun_full(nb::handle cls, nb::handle x, nb::handle Qin, nb::handle y, nb::handle ndle) {
  nb::object numpy = np();
  nb::object Q = nb::borrow(Qin);
  // The products below run on object arrays with numpy's matrix multiplication, which needs a
  // dense operand.
  if (isinstance_of(Q, sp().attr("spmatrix"))) Q = Q.attr("toarray")();
  nb::object p = py_binop(PyNumber_MatrixMultiply, mvar_arr(x), Q);
  p = py_binop(PyNumber_MatrixMultiply, p, mvar_arr(y));
  nb::object arr = numpy.attr("asarray")(p, nb::arg("dtype") = "O");
  // Adding zeros stretches the quadratic part to the shape of ndle, as the constructor requires: a
  // product of shape (2,) with an ndle of shape (3, 2) becomes (3, 2). For 0-d operands numpy
  // returns the bare element, so the next line wraps it again.
  nb::object qearr = py_binop(PyNumber_Add, arr, numpy.attr("zeros")(field(ndle, "shape")));
  if (!is_ndarray(qearr)) qearr = wrap0d(qearr);
  return nb::borrow(cls)(nb::arg("qearr") = qearr, nb::arg("ndle") = ndle);
}

nb::object from_quadfun(nb::handle cls, nb::handle x, nb::handle Q, nb::handle y, nb::handle c, nb::handle z,
                        nb::handle d) {
  nb::object numpy = np();
  // The shape of x @ Q @ y is worked out before any product is formed: (2, 3) with (3, 3) gives
  // (2, 3), and that with (3,) gives (2,). The linear part c @ z + d is then added to zeros of
  // this shape; z is used only when c is given.
  nb::object inner = matmul_shape(field(x, "shape"), field(Q, "shape"));
  nb::object qshape = matmul_shape(inner, field(y, "shape"));
  nb::object ndle = mle_zeros(qshape);
  if (!c.is_none()) ndle = py_binop(PyNumber_Add, ndle, py_binop(PyNumber_MatrixMultiply, c, z));
  if (!d.is_none()) ndle = py_binop(PyNumber_Add, ndle, d);
  nb::tuple rs = broadcast_shapes(qshape, field(ndle, "shape"));
  ndle = py_binop(PyNumber_Add, ndle, numpy.attr("zeros")(rs));
  // The form depends on the final shape, not on that of the product. A scalar x'Qy with a d of
  // shape (3,) has three elements and so takes the full path.
  if (truthy(field(cls, "_keep_compact")) && truthy(field(cls, "_allows_compact")(rs)))
    return field(cls, "_from_quadfun_compact")(x, Q, y, ndle);
  return field(cls, "_from_quadfun_full")(x, Q, y, ndle);
}

}  // namespace

void init_mquadexpr_access(nb::handle cls);
void init_mquadexpr_ops(nb::handle cls);

void init_mquadexpr(nb::module_ &) {
  nb::object cls = make_class("MQuadExpr", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), kDoc);
  // Makes numpy arrays on the left of an operator give way to this class, so that array +
  // expression reaches the reflected operator here instead of being applied element by element.
  cls.attr("__array_priority__") = nb::int_(100);
  cls.attr("_keep_compact") = nb::int_(1);
  // Must be set before an expression is built, because the C++ constructors find the class through
  // state().
  state().MQuadExpr = cls;
  method(cls, "__init__", &mqe_init, na("qearr") = nb::none(), na("quadparts") = nb::none(), na("ndle") = nb::none());
  method(cls, "__repr__", &mqe_repr);
  ro_property(cls, "shape", [](nb::handle self) { return mqe_shape(self); },
              "The shape of the expression, as a tuple of ints");
  ro_property(cls, "ndim", [](nb::handle self) { return field(field(self, "_ndle"), "ndim"); },
              "The number of dimensions of this expression");
  ro_property(cls, "size", [](nb::handle self) { return field(field(self, "_ndle"), "size"); },
              "The number of elements in this expression");
  ro_property(cls, "_is_compact", [](nb::handle self) { return nb::bool_(mqe_compact(self)); });
  static_method(cls, "_allows_compact", [](nb::handle shape) { return allows_compact_q(shape); }, na("shape"));
  method(cls, "item", &mqe_item, kItemDoc);
  method(cls, "_add_quadpart", &mqe_add_quadpart, na("x"), na("Q"), na("y"));
  method(cls, "_concat_quadparts", [](nb::handle self) { mqe_concat_parts(self); });
  method(cls, "_extract_xQy", [](nb::handle self) { return mqe_extract_xqy(self); });
  method(cls, "_extract_quadexpr", [](nb::handle self) { return mqe_extract_quadexpr(self); });
  method(cls, "_to_full", [](nb::handle self) { return mqe_to_full(self); });
  method(cls, "_convert_to_full", [](nb::handle self) { mqe_convert_to_full(self); });
  class_method(cls, "zeros", [](nb::handle c, nb::handle shape) { return mqe_zeros(c, shape); }, na("cls"),
               na("shape"), kZerosDoc);
  class_method(cls, "_zeros_full", [](nb::handle c, nb::handle shape) { return mqe_zeros_full(c, shape); },
               na("cls"), na("shape"));
  class_method(
      cls, "_from_mvar_times_mvar",
      [](nb::handle c, nb::handle l, nb::handle r, nb::handle ff) { return mqe_from_mvar_times_mvar(c, l, r, truthy(ff)); },
      na("cls"), na("mvar_left"), na("mvar_right"), na("force_full") = false);
  class_method(cls, "_from_quad_expr", &mqe_from_quad_expr, na("cls"), na("qe"));
  class_method(cls, "_from_quadfun", &from_quadfun, na("cls"), na("x"), na("Q"), na("y"), na("c") = nb::none(),
               na("z") = nb::none(), na("d") = nb::none());
  class_method(cls, "_from_quadfun_compact", &from_quadfun_compact, na("cls"), na("x"), na("Q"), na("y"),
               na("ndle"));
  class_method(cls, "_from_quadfun_full", &from_quadfun_full, na("cls"), na("x"), na("Q"), na("y"), na("ndle"));
  class_method(
      cls, "_from_mlinexpr",
      [](nb::handle c, nb::handle ndle, nb::handle ff) { return mqe_from_mlinexpr(c, ndle, truthy(ff)); },
      na("cls"), na("ndle"), na("force_full") = false);
  // These add the remaining methods to the same class object, so they run before it is bound to
  // its public name.
  init_mquadexpr_access(cls);
  init_mquadexpr_ops(cls);
  // Equality is defined without a hash: instances are unhashable.
  cls.attr("__hash__") = nb::none();
  bind("MQuadExpr", cls);
}

}  // namespace tvx
