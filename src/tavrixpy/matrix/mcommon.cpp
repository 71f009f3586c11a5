// Shared services of the matrix classes (see mcommon.h).
#include "matrix/mcommon.h"
#include "module/interpreter_exit.h"
#include "expr/scalar.h"

#include <cstring>

namespace tvx::mx {

namespace {
// If the import raises, `slot` stays null and the next call tries again. The object it points to
// is never deleted, so no static destructor drops a Python reference after the interpreter has
// shut down.
nb::object *import_once(const char *name, nb::object *&slot) {
  if (!slot) slot = new nb::object(nb::module_::import_(name));  // kept for the process
  return slot;
}
}  // namespace

nb::object np() {
  static nb::object *m = nullptr;
  return *import_once("numpy", m);
}
nb::object sp() {
  static nb::object *m = nullptr;
  return *import_once("scipy.sparse", m);
}

// Acts like Python's `assert`: with `-O`, `Py_OptimizeFlag` is set and a false `ok` passes without
// an error, so input checks that must hold in such runs need a real exception instead.
void massert(bool ok) {
  if (ok || Py_OptimizeFlag) return;
  PyErr_SetNone(PyExc_AssertionError);
  throw nb::python_error();
}

bool is_ndarray(nb::handle o) { return isinstance_of(o, np().attr("ndarray")); }
bool is_sparse(nb::handle o) { return truthy(sp().attr("issparse")(o)); }
bool is_complex(nb::handle o) {
  if (PyComplex_Check(o.ptr())) return true;
  // Plain numbers and strings leave here before numpy is needed. What remains must be an ndarray,
  // a numpy scalar or a sparse matrix before its `dtype` is read, since other objects may have
  // none.
  if (PyFloat_Check(o.ptr()) || PyLong_Check(o.ptr()) || PyUnicode_Check(o.ptr())) return false;
  nb::object numpy = np();
  if (!isinstance_of(o, numpy.attr("ndarray")) && !isinstance_of(o, numpy.attr("generic")) && !is_sparse(o))
    return false;
  return pystr(field(field(o, "dtype"), "kind")) == "c";
}

// Raises TypeError for complex input and changes nothing: the array made from a list or tuple
// serves the test alone and is dropped. `[1, 2j]` becomes a complex128 array and is refused, while
// an object array has kind "O" and passes.
void refuse_complex(nb::handle o, const char *what) {
  nb::object v = nb::borrow(o);
  if (PyList_Check(o.ptr()) || PyTuple_Check(o.ptr())) {
    // A sequence counts by the array numpy makes of it; one numpy cannot
    // make an array of is left to the conversion that follows.
    PyObject *a = PyObject_CallOneArg(np().attr("asarray").ptr(), o.ptr());
    if (!a) {
      PyErr_Clear();
      return;
    }
    v = nb::steal(a);
  }
  if (!is_complex(v)) return;
  // A numpy complex128 scalar is also a Python `complex`, so the second test sends it to its dtype
  // name: `1j` is reported as "complex", the numpy scalar as "complex128".
  std::string kind = PyComplex_Check(v.ptr()) && !isinstance_of(v, np().attr("generic"))
                         ? std::string("complex")
                         : pystr(field(v, "dtype"));
  raise_py(PyExc_TypeError, std::string(what) + " must hold real numbers, not complex ones (" + kind + ")");
}

bool is_mvar(nb::handle o) { return isinstance_of(o, state().MVar); }
bool is_mle(nb::handle o) { return isinstance_of(o, state().MLinExpr); }
bool is_mqe(nb::handle o) { return isinstance_of(o, state().MQuadExpr); }
// The class is looked up in the module globals at each call, and a missing name gives false
// instead of an error. `c` is a borrowed reference.
bool is_quadexpr(nb::handle o) {
  PyObject *c = PyDict_GetItem(state().globals.ptr(), ikey("QuadExpr"));
  return c && isinstance_of(o, c);
}

// Returns the repr without its last comma-separated part, so `array([a, b], dtype=object)` becomes
// `array([a, b])`. This relies on the repr ending in a dtype part, as it does for object arrays;
// otherwise the cut would fall between elements.
std::string array_body(nb::handle arr, bool spaced) {
  nb::object text;
  if (!spaced) {
    text = checked(PyObject_Repr(arr.ptr()));
  } else {
    nb::dict fmt;
    fmt["object"] = nb::cpp_function([](nb::handle e) { return nb::str(" ") + nb::str(e); });
    nb::object ctx = np().attr("printoptions")(nb::arg("formatter") = fmt);
    // A `with` block run by hand: `__exit__` must follow on the normal path and on an exception
    // alike, or the formatter would stay in force for later numpy output.
    ctx.attr("__enter__")();
    try {
      text = checked(PyObject_Repr(arr.ptr()));
    }
    TVX_RETHROW_FORCED_UNWIND
    catch (...) {
      ctx.attr("__exit__")(nb::none(), nb::none(), nb::none());
      throw;
    }
    ctx.attr("__exit__")(nb::none(), nb::none(), nb::none());
  }
  std::string t = pystr(text);
  size_t cut = t.rfind(',');
  if (cut != std::string::npos) t = t.substr(0, cut) + ")";
  return t;
}

// Maps each element, in C order, to the flat position of the sum it belongs to, and gives the
// shape of the result. For shape (2, 3) summed over axis 0, the kept shape is (3,), the strides
// are (0, 1) and the targets are 0, 1, 2, 0, 1, 2.
AxisSum axis_sum(nb::handle shape, nb::handle axis) {
  nb::tuple shp = nb::borrow<nb::tuple>(shape);
  const size_t nd = nb::len(shp);
  nb::object axes;
  try {
    axes = global("_axis_to_axeslist")(axis, nd);
  } catch (nb::python_error &e) {
    // Only an IndexError is reworded as a TavrixError, with the first error handed to
    // `chain_pending`; other exceptions pass through unchanged.
    if (!e.matches(PyExc_IndexError)) throw;
    e.restore();
    nb::object ctx = take_error();
    nb::object txt = checked(PyObject_Format(axis.ptr(), nb::str("").ptr()));
    nb::object exc = state().TavrixError(-1, nb::str("Invalid axis specifications: ") + nb::str(txt));
    PyErr_SetObject(state().TavrixError.ptr(), exc.ptr());
    chain_pending(ctx);
    throw nb::python_error();
  }
  std::vector<Py_ssize_t> dims(nd), stride(nd, 0);
  nb::list kept;
  for (size_t i = 0; i < nd; ++i) {
    dims[i] = nb::cast<Py_ssize_t>(shp[i]);
    // An entry of -1 in `axes` marks an axis that is summed away; the others stay in the result
    // shape.
    if (nb::cast<long>(axes[i]) != -1) kept.append(shp[i]);
  }
  Py_ssize_t st = 1, total = 1;
  // Going from the last axis to the first gives the kept axes C-order strides within the result.
  // Summed axes keep stride 0, so moving along them stays on the same target. With no axes `total`
  // is 1; with a zero-length axis it is 0 and the loop below does not run.
  for (size_t i = nd; i-- > 0;) {
    total *= dims[i];
    if (nb::cast<long>(axes[i]) != -1) {
      stride[i] = st;
      st *= dims[i];
    }
  }
  AxisSum out{nb::tuple(kept), {}};
  out.target.resize((size_t)total);
  std::vector<Py_ssize_t> idx(nd, 0);
  for (Py_ssize_t f = 0; f < total; ++f) {
    Py_ssize_t r = 0;
    for (size_t i = 0; i < nd; ++i) r += idx[i] * stride[i];
    out.target[(size_t)f] = r;
    // Steps the index like an odometer: the last axis moves fastest, and an axis that reaches its
    // length returns to 0 and carries into the one before it.
    for (size_t i = nd; i-- > 0;) {
      if (++idx[i] < dims[i]) break;
      idx[i] = 0;
    }
  }
  return out;
}

nb::object field(nb::handle o, const char *name) {
  PyObject *v = PyObject_GetAttr(o.ptr(), ikey(name));
  if (!v) raise_pending();
  return nb::steal(v);
}
void set_field(nb::handle o, const char *name, nb::handle v) {
  if (PyObject_SetAttr(o.ptr(), ikey(name), v.ptr()) < 0) raise_pending();
}
bool truthy(nb::handle o) {
  int r = PyObject_IsTrue(o.ptr());
  if (r < 0) raise_pending();
  return r == 1;
}
bool py_eq(nb::handle a, nb::handle b) {
  int r = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_EQ);
  if (r < 0) raise_pending();
  return r == 1;
}
nb::tuple shape_of(nb::handle o) {
  nb::object s = field(o, "shape");
  if (PyTuple_Check(s.ptr())) return nb::borrow<nb::tuple>(s);
  return nb::tuple(s);
}
Py_ssize_t size_of(nb::handle o) { return nb::cast<Py_ssize_t>(field(o, "size")); }
std::string shape_text(nb::handle shape) { return pystr(shape); }

nb::tuple broadcast_shapes(nb::handle a, nb::handle b) {
  return nb::borrow<nb::tuple>(global("_broadcast_shapes")(a, b));
}
nb::tuple matmul_shape(nb::handle l, nb::handle r) {
  return nb::borrow<nb::tuple>(global("_matmul_shape")(l, r, nb::arg("do_raise") = true));
}
// True for at most two dimensions of which no more than one exceeds 1: (), (5,), (1, 5) and (5, 1)
// qualify, (2, 3) and (1, 1, 1) do not.
bool allows_compact(nb::handle shape) {
  Py_ssize_t n = PyObject_Length(shape.ptr());
  if (n < 0) raise_pending();
  if (n >= 3) return false;
  int big = 0;
  nb::object one = nb::int_(1);
  for (nb::handle d : shape) {
    int gt = PyObject_RichCompareBool(d.ptr(), one.ptr(), Py_GT);
    if (gt < 0) raise_pending();
    big += gt;
  }
  return big < 2;
}

nb::object mvar_arr(nb::handle mv) { return field(mv, "_vararr"); }
nb::object mvar_new(nb::handle arr) { return state().MVar(arr); }
nb::object mvar_copy(nb::handle mv) { return mvar_new(mvar_arr(mv)); }

// Wraps an ndarray without calling the MVar class as `mvar_new` does, so both fields must be set
// here. The array is stored as it is, not copied, and a later change to it shows in the handle.
nb::object mvar_wrap(nb::handle fresh) {
  if (!is_ndarray(fresh)) return mvar_new(fresh);
  nb::object mv = object_new(state().MVar);
  nb::object cmodel = nb::none();
  // The first element's model stands for the whole array. An empty array has no element to ask and
  // keeps None, the case `without_model` tests for.
  if (size_of(fresh) > 0) cmodel = field(field(fresh, "flat")[nb::int_(0)], "_cmodel");
  // The generic setter writes the fields directly, past any `__setattr__` the class defines.
  for (auto [name, value] : {std::pair<const char *, nb::handle>{"_vararr", fresh}, {"_cmodel", cmodel}})
    if (PyObject_GenericSetAttr(mv.ptr(), ikey(name), value.ptr()) < 0) raise_pending();
  return mv;
}

void IndexArray::open(nb::handle arr) {
  nb::object a = nb::borrow(arr);
  std::string kind = pystr(field(field(a, "dtype"), "kind"));
  Py_ssize_t isz = nb::cast<Py_ssize_t>(field(field(a, "dtype"), "itemsize"));
  // Signed 4-byte and 8-byte integers are read in place; unsigned, 2-byte and other types become
  // int64 first, so that `wide` has just two layouts to tell apart.
  if (!((kind == "i") && (isz == 4 || isz == 8))) a = require(a, np().attr("int64"));
  keep = a;
  // A strided array such as `a[::2]` fails the contiguous request. The error is cleared and a
  // contiguous copy of the same dtype is tried once more.
  if (PyObject_GetBuffer(keep.ptr(), &v, PyBUF_FORMAT | PyBUF_C_CONTIGUOUS) < 0) {
    PyErr_Clear();
    keep = require(keep, field(keep, "dtype"));
    if (PyObject_GetBuffer(keep.ptr(), &v, PyBUF_FORMAT | PyBUF_C_CONTIGUOUS) < 0) raise_pending();
  }
  // Set before the dimension test, so that the buffer counts as held even when that test raises.
  ok = true;
  if (v.ndim != 1) raise_py(PyExc_ValueError, "Buffer has wrong number of dimensions (expected 1, got " + std::to_string(v.ndim) + ")");
  wide = v.itemsize == 8;
}

nb::object mle_cls() { return state().MLinExpr; }
bool keep_compact() { return py_eq(field(state().MLinExpr, "_keep_compact"), nb::int_(1)); }
// An expression has one of two forms: compact, with `_matmulparts` and `_const` but no `_learr`,
// or full, with `_learr` alone. `mle_shape` and `mle_size` rely on this when they choose by
// `_const`.
bool mle_compact(nb::handle e) {
  bool compact = !field(e, "_matmulparts").is_none();
  if (assertions_on()) {
    bool c = !field(e, "_const").is_none(), l = !field(e, "_learr").is_none();
    massert(compact ? (c && !l) : (!c && l));
  }
  return compact;
}
nb::object mle_full(nb::handle arr) { return state().MLinExpr(arr); }
nb::object mle_make_compact(nb::handle parts, nb::handle b) {
  return state().MLinExpr(nb::arg("matmulparts") = parts, nb::arg("b") = b);
}
nb::tuple mle_shape(nb::handle e) {
  nb::object c = field(e, "_const");
  return shape_of(c.is_none() ? field(e, "_learr") : c);
}
Py_ssize_t mle_size(nb::handle e) {
  nb::object c = field(e, "_const");
  return size_of(c.is_none() ? field(e, "_learr") : c);
}

// Takes a C-contiguous buffer and checks its element type, because `data<T>()` is later used with
// the type that `fmt` promises. Unless `any_ndim` is set, the buffer must have one dimension.
void View::open(nb::handle arr, char fmt, bool writable, bool any_ndim) {
  int flags = PyBUF_FORMAT | PyBUF_C_CONTIGUOUS | (writable ? PyBUF_WRITABLE : 0);
  if (PyObject_GetBuffer(arr.ptr(), &v, flags) < 0) raise_pending();
  ok = true;
  if (!any_ndim && v.ndim != 1) raise_py(PyExc_ValueError, "Buffer has wrong number of dimensions (expected 1, got " + std::to_string(v.ndim) + ")");
  const char *f = v.format ? v.format : "B";
  // Only these byte-order marks are skipped. A big-endian `>` stays in place and fails the match
  // below.
  if (*f == '@' || *f == '=' || *f == '<' || *f == '|') ++f;
  bool good = false;
  switch (fmt) {
    // C `long` has 4 bytes on some platforms and 8 on others, so format `l` is accepted here or
    // under 'q' according to the item size.
    case 'i': good = (f[0] == 'i' || (f[0] == 'l' && v.itemsize == 4)) && v.itemsize == 4; break;
    case 'q': good = (f[0] == 'q' || f[0] == 'l') && v.itemsize == 8; break;
    case 'd': good = f[0] == 'd' && v.itemsize == 8; break;
    case 'O': good = f[0] == 'O'; break;
    case 'c': {
      const char *g = f;
      if (g[0] == '1') ++g;
      good = (g[0] == 's' || g[0] == 'S' || g[0] == 'c' || g[0] == 'b' || g[0] == 'B') && v.itemsize == 1;
      break;
    }
  }
  if (!good) raise_py(PyExc_ValueError, std::string("Buffer dtype mismatch (format '") + f + "')");
}

// Gives a C-contiguous array of `dtype`. Complex input is refused first, since numpy would drop
// the imaginary part with no more than a warning. An array that already fits is returned itself,
// so writing to the result can change the caller's data.
nb::object require(nb::handle a, nb::handle dtype) {
  nb::list req;
  req.append("C");
  nb::object numpy = np();
  nb::object arr = is_ndarray(a) ? nb::borrow(a) : numpy.attr("asarray")(a);
  refuse_complex(arr, "The array");
  return numpy.attr("require")(arr, nb::arg("dtype") = dtype, nb::arg("requirements") = req);
}

nb::object empty_obj(nb::handle shape) { return np().attr("empty")(shape, nb::arg("dtype") = "O"); }

// The pointers are borrowed from the array in `keep`, which must outlive the vector and stay
// unchanged while they are used. Elements come in C order whatever the number of dimensions.
std::vector<PyObject *> obj_items(nb::handle arr, nb::object &keep) {
  keep = np().attr("ascontiguousarray")(arr);
  std::vector<PyObject *> out;
  View vw;
  vw.open(keep, 'O', false, true);
  Py_ssize_t n = vw.size();
  out.assign(vw.data<PyObject *>(), vw.data<PyObject *>() + n);
  for (PyObject *&p : out)
    if (!p) p = Py_None;
  return out;
}

nb::object new_linexpr() { return lx::wrap(lx::LinExprObj()); }
nb::object linexpr_copy(PyObject *o) { return lx::wrap(lx::copy_of(led(o))); }

double real_number(nb::handle o) {
  if (!PyFloat_Check(o.ptr()) && !PyLong_Check(o.ptr()) && refused_complex(o.ptr())) raise_pending();
  double d = PyFloat_AsDouble(o.ptr());
  // -1.0 is both a valid value and the error signal, so only a pending exception tells them apart.
  if (d == -1.0 && PyErr_Occurred()) raise_pending();
  return d;
}

}  // namespace tvx::mx

namespace tvx::mx {

namespace {

// The arrays of a new CSR matrix (float64) of m rows, n columns and nnz
// stored entries, with 32-bit indices when they fit.
struct CsrOut {
  const int64_t m, n;
  const bool small;
  nb::object indptr, indices, data;
  View pv, iv, dv;
  // 32-bit indices need both limits: `indptr` holds values up to `nnz` and `indices` values up to
  // `n - 1`. The number of rows is not stored in either array, so it does not count.
  CsrOut(int64_t m_, int64_t n_, int64_t nnz) : m(m_), n(n_), small(nnz <= INT32_MAX && n_ <= INT32_MAX) {
    nb::object numpy = np();
    nb::object idt = small ? numpy.attr("int32") : numpy.attr("int64");
    // The arrays start uninitialised. A caller must fill all `nnz` entries and call `row_start`
    // for rows 0 to m, the last call with the end position, before `matrix()`.
    indptr = numpy.attr("empty")(m + 1, nb::arg("dtype") = idt);
    indices = numpy.attr("empty")(nnz, nb::arg("dtype") = idt);
    data = numpy.attr("empty")(nnz, nb::arg("dtype") = numpy.attr("float64"));
    pv.open(indptr, small ? 'i' : 'q', true);
    iv.open(indices, small ? 'i' : 'q', true);
    dv.open(data, 'd', true);
  }
  void row_start(int64_t r, int64_t pos) {
    if (small) pv.data<int32_t>()[r] = (int32_t)pos;
    else pv.data<int64_t>()[r] = pos;
  }
  nb::object matrix() {
    return sp().attr("csr_matrix")(nb::make_tuple(data, indices, indptr), nb::arg("shape") = nb::make_tuple(m, n),
                                   nb::arg("copy") = false);
  }
};

}  // namespace

// Joins blocks side by side in two passes: the first converts each to CSR, checks it and adds up
// columns and entries; the second copies row by row. With blocks of 2 and 3 columns the offsets
// are 0 and 2, so column 1 of the second block becomes column 3 of 5.
nb::object csr_hstack(const std::vector<nb::object> &mats) {
  nb::object numpy = np();
  nb::object f64 = numpy.attr("float64");
  size_t k = mats.size();
  std::vector<nb::object> vals(k);
  std::vector<IndexArray> pv(k), iv(k);
  std::vector<View> dv(k);
  int64_t m = -1, ncols = 0, nnz = 0;
  std::vector<int64_t> offs(k);
  for (size_t j = 0; j < k; ++j) {
    refuse_complex(mats[j], "The matrix");
    nb::object A = sp().attr("csr_matrix")(mats[j], nb::arg("dtype") = f64, nb::arg("copy") = false);
    nb::tuple shp = shape_of(A);
    int64_t rows = nb::cast<int64_t>(shp[0]);
    // -1 means that no block has been seen yet, so the first one sets the row count for the rest.
    if (m >= 0 && rows != m) raise_py(PyExc_ValueError, "blocks must have the same number of rows");
    m = rows;
    offs[j] = ncols;
    ncols += nb::cast<int64_t>(shp[1]);
    pv[j].open(field(A, "indptr"));
    iv[j].open(field(A, "indices"));
    vals[j] = require(field(A, "data"), f64);
    dv[j].open(vals[j], 'd');
    if (pv[j].size() < rows + 1) raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
    // The entry count comes from the last row pointer, not the array length, because CSR arrays
    // may be longer than the entries in use.
    int64_t nz = pv[j][rows];
    if (nz > iv[j].size() || nz > dv[j].size()) raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
    nnz += nz;
  }
  if (m < 0) m = 0;
  CsrOut out(m, ncols, nnz);
  const bool small = out.small;
  double *dd = out.dv.data<double>();
  int64_t pos = 0;
  for (int64_t r = 0; r < m; ++r) {
    out.row_start(r, pos);
    for (size_t j = 0; j < k; ++j) {
      const IndexArray &p = pv[j], &ind = iv[j];
      const double *val = dv[j].data<double>();
      int64_t b = p[r], e = p[r + 1];
      if (b < 0 || b > e) raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
      const int64_t off = offs[j];
      if (small) {
        int32_t *o = out.iv.data<int32_t>() + pos;
        for (int64_t q = b; q < e; ++q) *o++ = (int32_t)(ind[q] + off);
      } else {
        int64_t *o = out.iv.data<int64_t>() + pos;
        for (int64_t q = b; q < e; ++q) *o++ = ind[q] + off;
      }
      std::copy(val + b, val + e, dd + pos);
      pos += e - b;
    }
  }
  out.row_start(m, pos);
  return out.matrix();
}

// Returns an invalid `nb::object`, not None, for input it does not handle: non-arrays, other
// dtypes, or dimensions other than 1 or 2. Callers must test for that. A 1-D array becomes a
// single row, with or without `transpose`.
nb::object dense_csr(nb::handle arr, bool transpose) {
  nb::object numpy = np();
  if (!is_ndarray(arr)) return nb::object();
  std::string kind = pystr(field(field(arr, "dtype"), "kind"));
  if (kind != "f" && kind != "i" && kind != "u" && kind != "b") return nb::object();
  Py_ssize_t nd = nb::cast<Py_ssize_t>(field(arr, "ndim"));
  if (nd != 1 && nd != 2) return nb::object();
  nb::object a = nb::borrow(arr);
  if (nd == 1) a = a.attr("reshape")(1, -1);
  else if (transpose) a = field(a, "T");
  // The loops below walk plain row-major float64 memory, so a transposed view has to be laid out
  // anew here.
  a = numpy.attr("ascontiguousarray")(a, nb::arg("dtype") = numpy.attr("float64"));
  nb::tuple shp = shape_of(a);
  const int64_t m = nb::cast<int64_t>(shp[0]), n = nb::cast<int64_t>(shp[1]);
  View av;
  av.open(a, 'd', false, true);
  const double *d = av.data<double>();
  int64_t nnz = 0;
  // Counting first gives the exact array size, and the fill loop must use the same test. NaN
  // counts as an entry, -0.0 does not. For [[0, 5], [7, 0]] the result has row starts 0, 1, 2,
  // columns 1, 0 and values 5, 7.
  for (int64_t k = 0; k < m * n; ++k) nnz += d[k] != 0.0;
  CsrOut out(m, n, nnz);
  double *vals = out.dv.data<double>();
  int64_t pos = 0;
  for (int64_t i = 0; i < m; ++i) {
    out.row_start(i, pos);
    const double *row = d + i * n;
    for (int64_t j = 0; j < n; ++j)
      if (row[j] != 0.0) {
        if (out.small) out.iv.data<int32_t>()[pos] = (int32_t)j;
        else out.iv.data<int64_t>()[pos] = j;
        vals[pos++] = row[j];
      }
  }
  out.row_start(m, pos);
  return out.matrix();
}

}  // namespace tvx::mx
