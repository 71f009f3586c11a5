// Matrix model building: arrays of variables, blocks of linear constraints
// from matrices, matrix comparisons into constraints, the matrix objective,
// and the constraint and objective matrices read back.
//
// Rules a maintainer must know:
//  - A block of rows reaches the library in one bulk call (XRVaddconstrs),
//    which either appends every row or none.  Everything that can fail is
//    checked first (shapes, lengths, names, the variables' model), so a
//    refused call leaves the model and its handle lists unchanged.
//  - Variable index codes are taken from the handles as they stand (an
//    MVar's `_idxarr`); a variable of another model, or of a disposed one,
//    is refused with ERROR_NOT_IN_MODEL before the library is called.
//  - Rows are cleaned (repeated variables merged into their first term, zero
//    coefficients dropped) only when the matrix is not in canonical CSR form
//    or the variables' codes do not ascend; otherwise the stored entries go
//    over as they are, explicit zeros included.
#include "model/model_impl.h"
#include "matrix/mlinexpr.h"
#include "matrix/mquadexpr.h"
#include "expr/scalar.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace tvx {
using namespace mx;

namespace {

// Goes through __index__, so Python and NumPy integers pass while a float such as 2.0 is a
// TypeError. Anything outside the 32-bit range raises OverflowError instead of wrapping, which
// matters because callers use the result as a row, column or term count.
int to_int32(nb::handle v) {
  nb::object iv = nb::steal(PyNumber_Index(v.ptr()));
  if (!iv.is_valid()) raise_pending();
  int overflow = 0;
  long long x = PyLong_AsLongLongAndOverflow(iv.ptr(), &overflow);
  // -1 is both a legal value and the error return, so the pending exception decides. A number too
  // big for long long sets `overflow` without raising, hence the separate test that follows.
  if (x == -1 && PyErr_Occurred()) raise_pending();
  if (overflow || x > INT_MAX || x < INT_MIN) raise_py(PyExc_OverflowError, "value too large to convert to int");
  return (int)x;
}

}  // namespace

// ---- element names ------------------------------------------------------------------------
nb::list md::nd_indexed_names(nb::handle prefix, nb::handle shape) {
  // Names come out in C order, the last index running fastest: prefix "x" with shape (2, 3) gives
  // x[0,0], x[0,1], x[0,2], x[1,0] and so on. add_mvar and add_nd_constr pair these names with
  // elements by position, so the order must stay that of a C-order flatten.
  std::string p = pystr(prefix);
  nb::tuple shp = nb::borrow<nb::tuple>(nb::tuple(shape));
  size_t nd = nb::len(shp);
  nb::list out;
  // A zero-dimensional shape has one element and no index to print, so the prefix is used without
  // brackets.
  if (nd == 0) {
    out.append(prefix);
    return out;
  }
  std::vector<long long> dims(nd);
  long long total = 1;
  for (size_t i = 0; i < nd; ++i) {
    dims[i] = nb::cast<long long>(shp[i]);
    total *= dims[i];
  }
  // One dimension of 0 makes the product 0, and the list is empty.
  if (total <= 0) return out;
  std::vector<long long> idx(nd, 0);
  std::string s;
  for (long long k = 0; k < total; ++k) {
    s = p;
    s += '[';
    for (size_t i = 0; i < nd; ++i) {
      if (i) s += ',';
      s += std::to_string(idx[i]);
    }
    s += ']';
    PyObject *u = PyUnicode_FromStringAndSize(s.data(), (Py_ssize_t)s.size());
    // PyList_Append takes its own reference, so `u` is released here on both paths; on the failure
    // path it may also be null.
    if (!u || PyList_Append(out.ptr(), u) < 0) {
      Py_XDECREF(u);
      raise_pending();
    }
    Py_DECREF(u);
    // Counts like an odometer from the last index. With shape (2, 3), after [0,2] the last index
    // reaches 3, is reset to 0 and carries into the first, giving [1,0].
    for (size_t i = nd; i-- > 0;) {
      if (++idx[i] < dims[i]) break;
      idx[i] = 0;
    }
  }
  return out;
}

namespace {

// ---- variables ------------------------------------------------------------------------------
nb::object flat_array(nb::handle v, nb::handle shape, nb::handle dtype) {
  // Yields one value per element in C order, in a fresh contiguous array whose buffer can go to
  // the library. With shape (2, 3) a scalar 5 becomes six entries, and a list of three is repeated
  // for both rows. A value that does not broadcast to the shape raises here.
  nb::object numpy = np();
  nb::object a = numpy.attr("array")(v, nb::arg("dtype") = dtype);
  return numpy.attr("broadcast_to")(a, shape).attr("flatten")();
}

}  // namespace

// Converts and checks the arguments first, then adds `count` columns in one library call, then
// creates one handle per column. The handles go both into the model's variable list and into the
// object array behind the returned MVar, in the same C order as the bounds and names. A wrong
// shape, name or bound therefore raises before a column exists.
nb::object md::add_mvar(nb::handle self, nb::object shape, nb::object lb, nb::object ub, nb::object obj,
                    nb::object vtype, nb::object name) {
  nb::object numpy = np();
  if (inst_get(self, "_cmodel").is_none()) raise_freed();
  // A bare number n stands for the shape (n,).
  if (!PyTuple_CheckExact(shape.ptr())) shape = nb::make_tuple(shape);
  int count = 1;
  for (nb::handle d : shape) {
    nb::object di = nb::steal(PyNumber_Long(d.ptr()));
    if (!di.is_valid()) raise_pending();
    int overflow = 0;
    const long long dim = PyLong_AsLongLongAndOverflow(di.ptr(), &overflow);
    if (dim == -1 && PyErr_Occurred()) raise_pending();
    if (overflow || dim > INT_MAX || dim < INT_MIN)
      raise_py(PyExc_OverflowError, "value too large to convert to int");
    // Both factors fit in 32 bits, so their product is at most 2^62 in size and cannot overflow
    // long long. Testing after each dimension keeps that true for the next one.
    long long c = (long long)count * dim;
    if (c > INT_MAX || c < INT_MIN) raise_py(PyExc_OverflowError, "value too large to convert to int");
    count = (int)c;
  }
  // Nothing is added for an empty shape: the library is not called, and the bounds, types and
  // names are not looked at.
  if (count == 0) return state().MVar(numpy.attr("empty")(shape, nb::arg("dtype") = "O"));
  nb::object result = numpy.attr("ndarray")(shape, nb::arg("dtype") = "O");
  nb::object f64 = numpy.attr("float64");
  // Comes before the conversion to float64, which would drop an imaginary part.
  refuse_complex(lb, "lb");
  refuse_complex(ub, "ub");
  refuse_complex(obj, "obj");
  // An argument left as None stays an invalid object here and reaches XRVaddvars as a null pointer
  // instead of an array.
  nb::object clb = lb.is_none() ? nb::object() : flat_array(lb, shape, f64);
  nb::object cub = ub.is_none() ? nb::object() : flat_array(ub, shape, f64);
  nb::object cobj = obj.is_none() ? nb::object() : flat_array(obj, shape, f64);
  // One byte per variable is what the library call takes. NumPy's S1 keeps the first byte of a
  // longer text, so "BINARY" becomes B.
  nb::object cvt = vtype.is_none() ? nb::object() : flat_array(vtype, shape, nb::str("S1"));
  // `names` holds raw pointers into the bytes objects owned by `keep`, so `keep` has to live until
  // XRVaddvars has returned.
  std::vector<nb::object> keep;
  std::vector<const char *> names;
  if (!name.is_none()) {
    nb::list lst;
    if (PyUnicode_Check(name.ptr())) {
      lst = nd_indexed_names(name, shape);
    } else {
      nb::object arr = numpy.attr("array")(name, nb::arg("dtype") = nb::borrow(reinterpret_cast<PyObject *>(&PyUnicode_Type)));
      // Names are not broadcast as the bounds are: their array must have exactly the shape of the
      // variables.
      if (!py_eq(field(arr, "shape"), shape)) raise_py(PyExc_ValueError, "name argument has incompatible shape");
      // NumPy's fixed-width strings drop trailing NULs ("b\0" becomes "b"):
      // the names as given are checked.
      if (!(is_ndarray(name) && nb::str(field(field(name, "dtype"), "kind")).equal(nb::str("U")))) {
        // Dtype "O" keeps each item as it was passed in, trailing NULs included, so both the str
        // and the bytes items can be examined before the fixed-width copy in `arr` is used.
        nb::object given = numpy.attr("array")(name, nb::arg("dtype") = "O").attr("reshape")(-1).attr("tolist")();
        for (nb::handle item : given) {
          if (PyUnicode_Check(item.ptr()) && PyUnicode_FindChar(item.ptr(), 0, 0, PyUnicode_GetLength(item.ptr()), 1) >= 0)
            raise_py(PyExc_ValueError, "embedded null byte");
          if (PyBytes_Check(item.ptr()) && std::strlen(PyBytes_AS_STRING(item.ptr())) != (size_t)PyBytes_GET_SIZE(item.ptr()))
            raise_py(PyExc_ValueError, "embedded null byte");
        }
      }
      // C order again, so that name j belongs to the same element as entry j of the flattened
      // bounds.
      lst = nb::borrow<nb::list>(arr.attr("flatten")(nb::arg("order") = "C").attr("tolist")());
    }
    names.resize((size_t)count);
    keep.reserve((size_t)count);
    for (int j = 0; j < count; ++j) {
      nb::object b = nb::steal(PyUnicode_AsUTF8String(PyList_GET_ITEM(lst.ptr(), j)));
      if (!b.is_valid()) raise_pending();
      // The pointer leads into the Python bytes object, not into the local holder `b`, so it stays
      // valid once `keep` shares ownership.
      names[(size_t)j] = PyBytes_AS_STRING(b.ptr());
      // A C string ends at an embedded NUL: refused, as addVar does.
      if (std::strlen(names[(size_t)j]) != (size_t)PyBytes_GET_SIZE(b.ptr()))
        raise_py(PyExc_ValueError, "embedded null byte");
      keep.push_back(b);
    }
  }
  model_setup(self);
  View vlb, vub, vobj, vvt;
  if (clb.is_valid()) vlb.open(clb, 'd');
  if (cub.is_valid()) vub.open(cub, 'd');
  if (cobj.is_valid()) vobj.open(cobj, 'd');
  if (cvt.is_valid()) vvt.open(cvt, 'c');
  // The 0 and the three null pointers are the column entries: the new variables start with no
  // coefficient in an existing row.
  int rc = XRVaddvars(model_ptr(self), count, 0, nullptr, nullptr, nullptr,
                      cobj.is_valid() ? vobj.data<double>() : nullptr, clb.is_valid() ? vlb.data<double>() : nullptr,
                      cub.is_valid() ? vub.data<double>() : nullptr, cvt.is_valid() ? vvt.data<char>() : nullptr,
                      names.empty() ? nullptr : const_cast<char **>(names.data()));
  if (rc) raise_tavrix(rc, self);
  nb::list vars = model_list(self, "_Model__vars");
  // The list length before appending is the position of the first new column. With 10 variables
  // present and immediate update mode, three new ones get the indices 10, 11 and 12; in the other
  // modes each handle starts at -1.
  int col = (int)nb::len(vars);
  bool immediate = model_updatemode(self) == 1;
  nb::object cm = inst_get(self, "_cmodel");
  View out;
  out.open(result, 'O', true, true);
  PyObject **p = out.data<PyObject *>();
  for (int k = 0; k < count; ++k) {
    nb::object h = make_var(cm, immediate ? col + k : -1);
    // The list takes its own reference, while the array slot takes over the one held by `h`
    // through release(). Whatever the slot held before is dropped first and may be null.
    if (PyList_Append(vars.ptr(), h.ptr()) < 0) raise_pending();
    Py_XDECREF(p[k]);
    p[k] = h.release().ptr();
  }
  return mvar_wrap(result);  // the array is new: MVar(result) would copy it once more
}

// Brings an `x` argument into MVar form: an MVar is returned as it is, None stands for the model's
// whole variable list in column order, and anything else is handed to MVar.fromlist. The callers
// compare the length of the result with their matrix afterwards.
nb::object md::create_x(nb::handle self, nb::handle x) {
  if (is_mvar(x)) return nb::borrow(x);
  nb::object eq = nb::steal(PyObject_RichCompare(x.ptr(), Py_None, Py_EQ));
  if (!eq.is_valid()) raise_pending();
  if (truthy(eq)) {
    model_setup(self);
    return field(state().MVar, "fromlist")(model_list(self, "_Model__vars"));
  }
  return field(state().MVar, "fromlist")(x);
}

namespace {

// The index codes of a one-dimensional MVar's variables, which must belong
// to this model (read in one pass over the handles).
std::vector<int> owned_codes(nb::handle self, nb::handle mv) {
  nb::object cm = inst_get(self, "_cmodel");
  nb::object arr = mvar_arr(mv);
  // The codes are matched with matrix columns by position, which has a meaning for one dimension
  // only.
  if (nb::cast<Py_ssize_t>(field(arr, "ndim")) != 1)
    raise_py(PyExc_ValueError, "Buffer has wrong number of dimensions (expected 1, got " +
                                   pystr(field(arr, "ndim")) + ")");
  nb::object k;
  // `k` is handed in to hold what the raw pointers in `items` depend on, so it must stay in scope
  // until the loop is done.
  std::vector<PyObject *> items = obj_items(arr, k);
  std::vector<int> codes(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    PyObject *v = items[i];
    // is_var comes first because handle_of reads the object as a variable handle; an object of
    // another type gets the same error as a foreign variable.
    if (!is_var(nb::handle(v)) || handle_of(nb::handle(v))->cmodel.ptr() != cm.ptr())
      raise_tavrix(XRV_ERROR_NOT_IN_MODEL, "Variable not in model");
    // The code is copied unexamined: a handle that add_mvar created with -1 gives -1 here.
    codes[i] = handle_of(nb::handle(v))->index;
  }
  return codes;
}

// The variables of `x` must belong to this model.
void check_owned(nb::handle self, nb::handle mv);

// The index codes of the variables of a one-dimensional `mv` for the
// library: ValueError for another number of dimensions, then
// `length_check(len)`, then the ownership test (TavrixError).
template <class F>
std::vector<int> model_codes(nb::handle self, nb::handle mv, F &&length_check) {
  // Only the exact MVar type is read straight from its handles. Any other type, a subclass
  // included, is asked through its own _idxarr() below.
  if (Py_TYPE(mv.ptr()) == reinterpret_cast<PyTypeObject *>(state().MVar.ptr())) {
    nb::object nd = field(mvar_arr(mv), "ndim");
    if (nb::cast<Py_ssize_t>(nd) != 1)
      raise_py(PyExc_ValueError, "Buffer has wrong number of dimensions (expected 1, got " + pystr(nd) + ")");
    // The caller's length test runs before the ownership test, so an argument that fails both is
    // reported as a length mismatch.
    length_check(to_int32(shape_of(mv)[0]));
    return owned_codes(self, mv);
  }
  nb::object idx = require(field(mv, "_idxarr")(), np().attr("int32"));
  View iv;
  iv.open(idx, 'i');
  int n = to_int32(shape_of(mv)[0]);
  length_check(n);
  check_owned(self, mv);
  // The codes come from a method that need not agree with the shape, so their number is checked
  // before n of them are copied. The copy also makes the result independent of the view.
  if (iv.size() < n) raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
  return std::vector<int>(iv.data<int>(), iv.data<int>() + n);
}

// Something that is not a variable yields a null pointer, which differs from the model's own and
// so is refused like a variable of another model.
void check_owned(nb::handle self, nb::handle mv) {
  nb::object cm = inst_get(self, "_cmodel");
  nb::object k;
  for (PyObject *v : obj_items(mvar_arr(mv), k)) {
    PyObject *vc = is_var(nb::handle(v)) ? handle_of(nb::handle(v))->cmodel.ptr() : nullptr;
    if (vc != cm.ptr()) raise_tavrix(XRV_ERROR_NOT_IN_MODEL, "Variable not in model");
  }
}

// ---- rows ------------------------------------------------------------------------------------------
// The rows of one bulk call, in CSR layout over library column indices.
struct Rows {
  // Row i runs from beg[i] to beg[i + 1], and the last row to ind.size(), with no closing entry
  // stored. With beg {0, 2} and five entries, row 0 holds entries 0 and 1, row 1 entries 2 to 4.
  // The type is size_t because a bulk call may hold more than INT_MAX entries.
  std::vector<size_t> beg;  // one per row
  std::vector<int> ind;
  std::vector<double> val;
  std::vector<char> sense;
  std::vector<double> rhs;
  // These point into the bytes objects in `keep`; the two must be filled together and live until
  // the library call returns.
  std::vector<const char *> names;  // empty: no names
  std::vector<nb::object> keep;     // owners of the name texts
};

// Merges repeated columns of each row into their first term and drops zero
// coefficients, in place (the rows only shrink).
void clean_rows(Rows &r) {
  // Works in two passes per row. For columns {4, 7, 4} with values {1, 2, -1}, the first pass
  // merges them into {4, 7} with {0, 2}, and the second drops the zero and leaves {7} with {2}.
  // The write position `out` never passes the read position, so no unread entry is overwritten.
  const size_t m = r.beg.size();
  std::unordered_map<int, size_t> first;
  size_t out = 0;
  for (size_t i = 0; i < m; ++i) {
    // The end is read from the next row's original start, which is still untouched: each turn
    // rewrites only its own beg[i].
    const size_t b = r.beg[i], e = i + 1 < m ? r.beg[i + 1] : r.ind.size();
    r.beg[i] = out;
    const size_t start = out;
    first.clear();
    for (size_t p = b; p < e; ++p) {
      // try_emplace stores the write position only if the column is new to this row; otherwise it
      // returns the earlier position and the value is added there. The map is cleared for each
      // row, since the same column in two rows must not be merged.
      auto [it, fresh] = first.try_emplace(r.ind[p], out);
      if (!fresh) {
        r.val[it->second] += r.val[p];
        continue;
      }
      r.ind[out] = r.ind[p];
      r.val[out] = r.val[p];
      ++out;
    }
    // Zeros can be dropped only after the whole row is merged, because a later repeat may cancel a
    // term or make a zero one nonzero again. Removing them earlier would also shift the positions
    // stored in `first`.
    size_t kept = start;
    for (size_t p = start; p < out; ++p) {
      if (r.val[p] == 0.0) continue;
      r.ind[kept] = r.ind[p];
      r.val[kept] = r.val[p];
      ++kept;
    }
    out = kept;
  }
  r.ind.resize(out);
  r.val.resize(out);
}

// Appends the rows and returns their new handles as an object array of m.
nb::object append_rows(nb::handle self, Rows &r) {
  // The row count is taken from `sense`, so beg, rhs and, when present, names must have the same
  // length. The library call comes before any handle is made: if it fails, the model's constraint
  // list has not been touched.
  const int m = (int)r.sense.size();
  XRVmodel *mp = model_ptr(self);
  if (m > 0) {
    char **names = r.names.empty() ? nullptr : const_cast<char **>(r.names.data());
    int *ind = r.ind.empty() ? nullptr : r.ind.data();
    double *val = r.val.empty() ? nullptr : r.val.data();
    int rc;
    // The plain call takes int starts and an int entry count. No start exceeds the entry count, so
    // the copy into ints loses nothing; a larger block goes through the size_t variant.
    if (r.ind.size() <= (size_t)INT_MAX) {
      std::vector<int> beg(r.beg.begin(), r.beg.end());
      rc = XRVaddconstrs(mp, m, (int)r.ind.size(), beg.data(), ind, val, r.sense.data(), r.rhs.data(), names);
    } else {
      rc = XRVXaddconstrs(mp, m, r.ind.size(), r.beg.data(), ind, val, r.sense.data(), r.rhs.data(), names);
    }
    if (rc) raise_tavrix(rc, self);
  }
  nb::object out = np().attr("empty")(m, nb::arg("dtype") = "O");
  nb::list constrs = model_list(self, "_Model__constrs");
  // Read before the loop appends, so that row i gets index old + i in immediate update mode. In
  // the other modes the handles start at -1, as in add_mvar.
  int old = (int)nb::len(constrs);
  bool immediate = model_updatemode(self) == 1;
  nb::object cm = inst_get(self, "_cmodel");
  View ov;
  ov.open(out, 'O', true);
  PyObject **p = ov.data<PyObject *>();
  for (int i = 0; i < m; ++i) {
    nb::object h = make_handle(ELEM_CONSTR, cm, immediate ? old + i : -1);
    if (PyList_Append(constrs.ptr(), h.ptr()) < 0) raise_pending();
    Py_XDECREF(p[i]);
    p[i] = h.release().ptr();
  }
  return out;
}

// Row names: "" or None for none, a non-empty str as prefix[i], otherwise
// item i of a sequence (str or bytes).
void row_names(Rows &r, nb::handle name, int m) {
  // Leaving r.names empty is how append_rows learns that there are no names; it then passes a null
  // pointer.
  if (name.is_none()) return;
  if (PyUnicode_Check(name.ptr())) {
    if (PyUnicode_GetLength(name.ptr()) == 0) return;
    std::string p = pystr(name);
    // Tested once on the prefix, since the "[i]" added to it cannot contain a NUL.
    if (p.find('\0') != std::string::npos) raise_py(PyExc_ValueError, "embedded null byte");
    r.names.resize((size_t)m);
    r.keep.reserve((size_t)m);
    for (int i = 0; i < m; ++i) {
      // A single text is a prefix even for one row: "c" with m = 1 gives "c[0]". A caller that
      // wants the text used unchanged has to pass it in a list.
      std::string s = p + "[" + std::to_string(i) + "]";
      nb::object b = nb::bytes(s.data(), s.size());
      r.names[(size_t)i] = PyBytes_AS_STRING(b.ptr());
      r.keep.push_back(b);
    }
    return;
  }
  r.names.resize((size_t)m);
  r.keep.reserve((size_t)m);
  for (int i = 0; i < m; ++i) {
    // The sequence protocol is tried first, then plain subscripting with an int, which serves
    // objects such as a dict keyed 0 to m - 1. A sequence with fewer than m items raises here,
    // before the library is called; items past m are not read.
    nb::object item = nb::steal(PySequence_GetItem(name.ptr(), i));
    if (!item.is_valid()) {
      PyErr_Clear();
      item = nb::borrow(name)[nb::int_(i)];
    }
    nb::bytes b = to_bytes(item);
    r.names[(size_t)i] = PyBytes_AS_STRING(b.ptr());
    r.keep.push_back(b);
  }
}

}  // namespace

// Adds the rows A x (sense) b in one bulk call. The matrix is turned into CSR, its column numbers
// are replaced by the library indices of x, the rows are cleaned if they need it, and append_rows
// hands them over and makes the handles. The shapes, lengths, index ranges, variables and names
// are checked on the way, all before append_rows.
nb::object md::add_mconstr(nb::handle self, nb::object A, nb::object x, nb::object sense, nb::object b,
                       nb::object name) {
  nb::object numpy = np();
  nb::object s = sp();
  refuse_complex(A, "A");
  refuse_complex(b, "b");
  // A plain list has no shape to read the rows and columns from.
  if (!PyObject_HasAttrString(A.ptr(), "shape"))
    raise_py(PyExc_TypeError, std::string("addMConstr: A must be a two-dimensional numpy array or a SciPy sparse "
                                          "matrix, not '") +
                                  Py_TYPE(A.ptr())->tp_name + "'");
  nb::object shp = field(A, "shape");
  nb::object seq = nb::steal(PySequence_Tuple(shp.ptr()));
  if (!seq.is_valid()) raise_pending();
  Py_ssize_t nsh = PyTuple_GET_SIZE(seq.ptr());
  if (nsh < 2) raise_py(PyExc_ValueError, "not enough values to unpack (expected 2, got " + std::to_string(nsh) + ")");
  if (nsh > 2) raise_py(PyExc_ValueError, "too many values to unpack (expected 2)");
  int m = to_int32(nb::borrow(seq)[0]), n = to_int32(nb::borrow(seq)[1]);
  x = create_x(self, x);
  nb::object csense;
  // One text serves every row: it is assigned to a whole array of m one-byte entries, so "<" with
  // m = 3 becomes three "<" entries. Any other argument must bring one sense per row, which the
  // length test below enforces.
  if (PyUnicode_Check(sense.ptr())) {
    nb::object cs = numpy.attr("empty")(m, nb::arg("dtype") = "S1");
    cs[nb::slice(nb::none(), nb::none(), nb::none())] = sense;
    sense = cs;
  }
  csense = require(sense, nb::str("S1"));
  nb::object crhs = require(b, numpy.attr("float64"));
  View sv, bv;
  sv.open(csense, 'c');
  bv.open(crhs, 'd');
  model_setup(self);
  if (!py_eq(shape_of(x)[0], nb::int_(n))) raise_tavrix(-1, "Incompatible no. columns in argument 'A'");
  if ((Py_ssize_t)nb::len(sense) != m) raise_tavrix(-1, "Incompatible 'sense' argument length");
  if ((Py_ssize_t)nb::len(b) != m) raise_tavrix(-1, "Incompatible 'rhs' argument length");
  // With copy=False a matrix that is already CSR in float64 may share its arrays with the caller,
  // so the code below only reads them and writes to `r`.
  nb::object Ac = s.attr("csr_matrix")(A, nb::arg("dtype") = numpy.attr("float64"), nb::arg("copy") = false);
  nb::object pval = require(field(Ac, "data"), numpy.attr("float64"));
  IndexArray bp, ip;
  // SciPy stores these two arrays with 32-bit or 64-bit integers depending on the matrix, so they
  // are not opened as an 'i' view like the other index arrays.
  bp.open(field(Ac, "indptr"));
  ip.open(field(Ac, "indices"));
  View valv;
  valv.open(pval, 'd');
  // The variables' codes: natively from the handles of a plain MVar (which
  // also checks their model), otherwise through its _idxarr.
  std::vector<int> xcodes;
  if (Py_TYPE(x.ptr()) == reinterpret_cast<PyTypeObject *>(state().MVar.ptr())) {
    xcodes = owned_codes(self, x);
  } else {
    nb::object xind = require(field(x, "_idxarr")(), numpy.attr("int32"));
    View xv;
    xv.open(xind, 'i');
    check_owned(self, x);
    xcodes.assign(xv.data<int>(), xv.data<int>() + xv.size());
  }
  const int *xp = xcodes.data();
  const double *vp = valv.data<double>();
  const Py_ssize_t nnz_all = valv.size(), nx = (Py_ssize_t)xcodes.size();
  if (bp.size() < (Py_ssize_t)m + 1) raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
  // Canonical form means that each row's column numbers ascend without repeats. If the codes of x
  // ascend strictly too, no row can name a library column twice. If x lists the same variable
  // twice, two distinct matrix columns land on one library column and the rows must be merged.
  bool clean = !truthy(field(Ac, "has_canonical_format"));
  for (Py_ssize_t k = 1; k < nx && !clean; ++k)
    if (xp[k] <= xp[k - 1]) clean = true;
  Rows r;
  r.beg.resize((size_t)m);
  r.sense.assign(sv.data<char>(), sv.data<char>() + m);
  r.rhs.assign(bv.data<double>(), bv.data<double>() + m);
  size_t total = 0;
  for (int i = 0; i < m; ++i) {
    // The matrix's row pointers are checked before use: each row must start at 0 or later, end
    // within the data and not run backwards. The differences summed into `total` are then
    // non-negative, and `r` is sized exactly once.
    if (bp[i] < 0 || bp[i + 1] > nnz_all || bp[i] > bp[i + 1])
      raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
    total += (size_t)(bp[i + 1] - bp[i]);
  }
  r.ind.resize(total);
  r.val.resize(total);
  size_t out = 0;
  for (int i = 0; i < m; ++i) {
    r.beg[(size_t)i] = out;
    for (int64_t q = bp[i]; q < bp[i + 1]; ++q) {
      // An entry beyond the end of the index array is given column -1, so the one range test below
      // refuses it together with columns outside x.
      int64_t col = q < ip.size() ? ip[q] : -1;
      if (col < 0 || col >= nx) raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
      // Maps a matrix column to a library column: with codes {5, 9}, an entry in matrix column 1
      // goes to column 9.
      r.ind[out] = xp[col];
      r.val[out] = vp[q];
      ++out;
    }
  }
  if (clean) clean_rows(r);
  row_names(r, name, m);
  return state().MConstr(append_rows(self, r));
}

// ---- matrix comparisons into constraints -----------------------------------------------------
nb::object md::add_nd_constr(nb::handle self, nb::object ndle, nb::object sense, nb::object name) {
  nb::object numpy = np();
  // The compact form goes through addMConstr, which needs a matrix and variables. An expression
  // with only a constant has neither, so it is expanded and takes the row-per-element path below.
  if (mle_compact(ndle) && nb::object(mle_extract_axb(ndle)[0]).is_none()) ndle = mle_to_full(ndle);
  nb::tuple shape = mle_shape(ndle);
  nb::object names;  // None, an object array of the shape, or a list
  auto mismatch = [&](nb::handle arrshape) {
    raise_py(PyExc_ValueError, "Mismatch between name array shape " + shape_text(arrshape) +
                                   " and constraint shape " + shape_text(shape));
  };
  // Arrays are tested before truthy(), because the truth value of a NumPy array with several
  // elements raises.
  if (is_ndarray(name)) {
    if (!py_eq(shape_of(name), shape)) mismatch(shape_of(name));
    names = name.attr("astype")("O");
  } else if (!truthy(name)) {
    names = nb::none();
  } else if (PyUnicode_Check(name.ptr())) {
    names = nd_indexed_names(nb::str(name), shape);
  } else {
    nb::object arr = numpy.attr("array")(name, nb::arg("dtype") = "O");
    if (!py_eq(shape_of(arr), shape)) mismatch(shape_of(arr));
    names = arr;
  }
  if (mle_compact(ndle)) {
    nb::tuple axb = mle_extract_axb(ndle);
    nb::object A = axb[0], x = axb[1], b = axb[2];
    massert(!A.is_none() && !x.is_none());
    nb::object bulk_names;
    if (names.is_none()) {
      bulk_names = nb::str("");
    } else if (is_ndarray(names)) {
      // A (3, 1) array of names becomes a flat list of three. A single name comes out of tolist()
      // as a bare string and is put back in a list, since row_names would take a string as a
      // prefix and turn "c" into "c[0]".
      bulk_names = numpy.attr("squeeze")(names).attr("tolist")();
      if (!PyList_Check(bulk_names.ptr())) {
        nb::list l;
        l.append(bulk_names);
        bulk_names = l;
      }
    } else {
      bulk_names = names;
    }
    // The expression stands for A x + b compared with 0, so the constant changes sides: b = 3
    // gives the right-hand side -3.
    nb::object rhs = nb::steal(PyNumber_Negative(b.attr("reshape")(-1).ptr()));
    if (!rhs.is_valid()) raise_pending();
    nb::object mc = field(self, "addMConstr")(A, x, sense, rhs, bulk_names);
    // The rows come back as a flat array, one per row of A, and take the shape of the expression
    // again.
    nb::object arr = field(mc, "_constrarr").attr("reshape")(shape_of(field(ndle, "_const")));
    return state().MConstr(arr);
  }
  // Full form: one row per element, all handed over in one bulk call.
  model_setup(self);
  nb::object learr = field(ndle, "_learr");
  nb::object keep;
  std::vector<PyObject *> items = obj_items(learr, keep);
  const int m = (int)items.size();
  nb::object cm = inst_get(self, "_cmodel");
  char sc = 0;
  {
    nb::object st = nb::borrow(sense);
    if (!PyUnicode_Check(st.ptr()) || PyUnicode_GetLength(st.ptr()) < 1)
      raise_py(PyExc_TypeError, "expected a single character");
    // The first character is taken and cut to eight bits, so "<=" counts as "<"; the same sense
    // then applies to every row.
    sc = (char)(PyUnicode_ReadChar(st.ptr(), 0) & 0xff);
  }
  Rows r;
  r.beg.resize((size_t)m);
  r.sense.assign((size_t)m, sc);
  r.rhs.resize((size_t)m);
  for (int i = 0; i < m; ++i) {
    lx::LinExprObj &le = led(items[(size_t)i]);
    lx::flatten(le);
    // Set before the terms are added, so an element without variables becomes an empty row that
    // starts where the next one does.
    r.beg[(size_t)i] = r.ind.size();
    for (size_t t = 0; t < le.size(); ++t) {
      PyObject *v = le.vars[t];
      if (handle_of(nb::handle(v))->cmodel.ptr() != cm.ptr())
        raise_tavrix(XRV_ERROR_NOT_IN_MODEL, "Variable not in model");
      r.ind.push_back(cindex_of(handle_of(nb::handle(v))->index));
      r.val.push_back(le.coeffs[t]);
    }
    // Subtracting from 0.0 moves the constant to the right and gives 0.0 for a zero constant,
    // where a plain negation would give -0.0.
    r.rhs[(size_t)i] = 0.0 - le.constant;
  }
  // Run unconditionally here: an expression may name a variable twice, and its terms are in no
  // particular order.
  clean_rows(r);
  if (!names.is_none()) {
    // Flattened in C order to match `items`, and always a list, so that row_names takes each entry
    // as a finished name and not as a prefix.
    nb::object flat = numpy.attr("array")(names, nb::arg("dtype") = "O").attr("reshape")(-1).attr("tolist")();
    row_names(r, flat, m);
  }
  nb::object handles = append_rows(self, r);
  return state().MConstr(handles.attr("reshape")(shape));
}

namespace {

// ---- objective -----------------------------------------------------------------------------------
struct Terms {
  std::vector<int> ind, row, col;
  std::vector<double> val, qval;
};

// c[i] as doubles: numeric arrays converted in one step, anything else
// element by element through the number protocol.
std::vector<double> coef_values(nb::handle c, Py_ssize_t n) {
  std::vector<double> out((size_t)n);
  if (is_ndarray(c)) {
    std::string kind = pystr(field(field(c, "dtype"), "kind"));
    // Float, signed, unsigned and boolean arrays convert as a block. Other kinds, such as object
    // arrays, take the loop below, where real_number judges each element.
    if (kind == "f" || kind == "i" || kind == "u" || kind == "b") {
      nb::object a = np().attr("ascontiguousarray")(c, nb::arg("dtype") = np().attr("float64")).attr("reshape")(-1);
      View v;
      v.open(a, 'd');
      if (v.size() < n) raise_py(PyExc_IndexError, "index out of bounds");
      std::copy(v.data<double>(), v.data<double>() + n, out.begin());
      return out;
    }
  }
  for (Py_ssize_t i = 0; i < n; ++i) out[(size_t)i] = real_number(nb::borrow(c)[nb::int_(i)]);
  return out;
}

// ---- quadratic constraints ---------------------------------------------------------------------
// The sense as the one-byte code of a C char: a one-character str (its code
// cut to eight bits) or a bytes / bytearray object of one byte.
char sense_code(nb::handle sense) {
  PyObject *o = sense.ptr();
  if (PyUnicode_Check(o)) {
    if (PyUnicode_GetLength(o) != 1) raise_py(PyExc_ValueError, "only single character unicode strings can be converted to Py_UCS4, got length " + std::to_string(PyUnicode_GetLength(o)));
    return (char)(PyUnicode_ReadChar(o, 0) & 0xff);
  }
  if (PyBytes_Check(o) || PyByteArray_Check(o)) {
    Py_ssize_t n = PyBytes_Check(o) ? PyBytes_GET_SIZE(o) : PyByteArray_GET_SIZE(o);
    if (n != 1)
      raise_py(PyExc_TypeError, "expected a bytes-like object of length 1, " + std::string(Py_TYPE(o)->tp_name) +
                                    " of length " + std::to_string(n) + " found");
    return PyBytes_Check(o) ? PyBytes_AS_STRING(o)[0] : PyByteArray_AS_STRING(o)[0];
  }
  raise_py(PyExc_TypeError, "expected bytes of length 1, " + std::string(Py_TYPE(o)->tp_name) + " found");
}

// The terms of one quadratic constraint or objective over library indices.
struct QTerms {
  // Parallel arrays: lval[k] belongs to variable lind[k], and qv[k] to the product of variables
  // qr[k] and qc[k]. Code that drops terms must shorten the arrays of a group together.
  std::vector<int> lind, qr, qc;
  std::vector<double> lval, qv;
  // The quadratic terms read in place from Q's own arrays (bn of them, kept
  // alive by `keep`) instead of qr, qc, qv, when quad_terms was asked to and
  // both vectors are the model's first variables in order.
  const int *bqr = nullptr, *bqc = nullptr;
  const double *bqv = nullptr;
  size_t bn = 0;
  nb::object keep;
  // A non-null bqv is what marks the borrowed form, and these accessors choose by it. clean_quad
  // and add_qrow look at the owned vectors only, so borrowed terms must not be passed to them. The
  // const_casts are there only because the library's parameters are not const.
  int qn() const { return bqv ? (int)bn : (int)qv.size(); }
  int *qrow() { return bqv ? const_cast<int *>(bqr) : (qr.empty() ? nullptr : qr.data()); }
  int *qcol() { return bqv ? const_cast<int *>(bqc) : (qc.empty() ? nullptr : qc.data()); }
  double *qval() { return bqv ? const_cast<double *>(bqv) : (qv.empty() ? nullptr : qv.data()); }
};

// The linear part c' xc: c a 1-D array, xc an MVar (or what _createX takes).
void linear_terms(nb::handle self, nb::handle c, nb::object xc, QTerms &t) {
  if (nb::len(field(c, "shape")) != 1) raise_tavrix(-1, "'c' argument must be a 1-D array");
  xc = md::create_x(self, xc);
  // The lambda runs inside model_codes before the ownership test, so a wrong length is reported
  // ahead of a foreign variable.
  t.lind = model_codes(self, xc, [&](int lnz) {
    if (!py_eq(nb::int_(lnz), field(c, "shape")[0])) raise_tavrix(-1, "Incompatible 'c' argument length");
  });
  int lnz = (int)t.lind.size();
  t.lval = coef_values(c, lnz);
}

// The quadratic part xQ_L' Q xQ_R; returns whether the index codes of both
// vectors ascend strictly (then no two terms share a position unless Q
// repeats one).
bool quad_terms(nb::handle self, nb::handle Qin, nb::object xl, nb::object xr, QTerms &t, bool borrow = false) {
  nb::object numpy = np();
  refuse_complex(Qin, "Q");
  xl = md::create_x(self, xl);
  xr = md::create_x(self, xr);
  // Coordinate form gives one (row, column, value) triple per term. With copy=False the arrays may
  // be the caller's own, so they are only read here.
  nb::object Q = sp().attr("coo_matrix")(Qin, nb::arg("dtype") = numpy.attr("float64"), nb::arg("copy") = false);
  nb::tuple qs = shape_of(Q);
  if (!py_eq(qs[0], shape_of(xl)[0]) || !py_eq(qs[1], shape_of(xr)[0]))
    raise_tavrix(-1, "Q and x dimensions do not match");
  int qnz = to_int32(field(Q, "nnz"));
  // Nothing was stored, so there is nothing to clean and `true` tells the caller so. The variables
  // of xl and xr are not checked in this case.
  if (qnz == 0) return true;
  nb::object i32 = numpy.attr("int32");
  nb::object rr = require(field(Q, "row"), i32), cc = require(field(Q, "col"), i32);
  nb::object dd = require(field(Q, "data"), numpy.attr("float64"));
  nb::object li = require(field(xl, "_idxarr")(), i32), ri = require(field(xr, "_idxarr")(), i32);
  View rv, cv, dv, lv, rvv;
  rv.open(rr, 'i');
  cv.open(cc, 'i');
  dv.open(dd, 'd');
  lv.open(li, 'i');
  rvv.open(ri, 'i');
  check_owned(self, xl);
  check_owned(self, xr);
  auto increasing = [](const View &v) {
    for (Py_ssize_t k = 1; k < v.size(); ++k)
      if (v.data<int>()[k] <= v.data<int>()[k - 1]) return false;
    return true;
  };
  // Both vectors matter, as a term's position is a pair. If xl held one variable twice, rows 0 and
  // 1 of Q would fall on the same library row and their terms could coincide.
  bool both = increasing(lv) && increasing(rvv);
  if (rv.size() < qnz || cv.size() < qnz || dv.size() < qnz)
    raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
  const int *r = rv.data<int>(), *c = cv.data<int>(), *L = lv.data<int>(), *R = rvv.data<int>();
  const double *d = dv.data<double>();
  const Py_ssize_t nl = lv.size(), nr = rvv.size();
  if (borrow && both && (nl == 0 || L[nl - 1] == nl - 1) && (nr == 0 || R[nr - 1] == nr - 1)) {
    // Strictly ascending codes ending at n - 1 are 0 .. n - 1: a term's
    // position in Q is its pair of variables, and Q's arrays serve as they
    // are once checked.
    for (int k = 0; k < qnz; ++k)
      if (r[k] < 0 || r[k] >= nl || c[k] < 0 || c[k] >= nr)
        raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
    // The views close when this function returns, but the pointers stored in `t` lead into these
    // arrays. The tuple keeps the arrays alive for as long as `t` exists.
    t.keep = nb::make_tuple(rr, cc, dd);
    t.bqr = r;
    t.bqc = c;
    t.bqv = d;
    t.bn = (size_t)qnz;
    return both;
  }
  t.qr.resize((size_t)qnz);
  t.qc.resize((size_t)qnz);
  t.qv.assign(d, d + qnz);
  for (int k = 0; k < qnz; ++k) {
    // Q's positions are checked against the two vectors before they index L and R.
    if (r[k] < 0 || r[k] >= nl || c[k] < 0 || c[k] >= nr)
      raise_py(PyExc_IndexError, "Out of bounds on buffer access (axis 0)");
    // Translates a position in Q into two library columns: with L = {4, 6} and R = {1, 3}, a term
    // at (1, 0) belongs to variables 6 and 1.
    t.qr[(size_t)k] = L[r[k]];
    t.qc[(size_t)k] = R[c[k]];
  }
  return both;
}

// Removes zero terms in place, and merges repeated variables when the order leaves room for any.
// For indices {2, 5, 9} with values {1, 0, 3} the ascending branch keeps {2, 9} with {1, 3}; n
// never runs ahead of k, so nothing unread is overwritten.
void clean_linear(QTerms &t) {
  // Ascending indices hold no repeat: only zeros need dropping then.
  bool ascending = true;
  for (size_t k = 1; k < t.lind.size() && ascending; ++k) ascending = t.lind[k] > t.lind[k - 1];
  int n = 0;
  if (ascending) {
    for (size_t k = 0; k < t.lind.size(); ++k)
      if (t.lval[k] != 0.0) {
        t.lind[(size_t)n] = t.lind[k];
        t.lval[(size_t)n] = t.lval[k];
        ++n;
      }
  } else {
    n = (int)t.lind.size();
    // XRVclean2 works on the arrays in place and lowers n to the number of terms left, to which
    // both vectors are then cut.
    XRVclean2(&n, t.lind.data(), t.lval.data());
  }
  t.lind.resize((size_t)n);
  t.lval.resize((size_t)n);
}

// Cleans the owned quadratic vectors in place; n comes back as the remaining count, and the three
// vectors are cut to it together.
void clean_quad(QTerms &t) {
  int n = (int)t.qv.size();
  XRVclean3(&n, t.qr.empty() ? nullptr : t.qr.data(), t.qc.empty() ? nullptr : t.qc.data(),
            t.qv.empty() ? nullptr : t.qv.data());
  t.qr.resize((size_t)n);
  t.qc.resize((size_t)n);
  t.qv.resize((size_t)n);
}

}  // namespace

void md::set_mobjective(nb::handle self, nb::object Q, nb::object c, nb::object constant, nb::object xQ_L,
                    nb::object xQ_R, nb::object xc, nb::object sense) {
  set_mobjective_claimed(self, Q, c, constant, xQ_L, xQ_R, xc, sense, 0);
}

void set_mobjective_claimed(nb::handle self, nb::object Q, nb::object c, nb::object constant, nb::object xQ_L,
                            nb::object xQ_R, nb::object xc, nb::object sense, int qsign) {
  (void)np();
  (void)sp();
  model_setup(self);
  int objsense = 0;
  // PyNumber_Long also takes a float, so a sense of -1.0 is passed on as -1. With None the library
  // receives 0.
  if (!sense.is_none()) objsense = to_int32(checked(PyNumber_Long(sense.ptr())));
  refuse_complex(Q, "Q");
  refuse_complex(c, "c");
  refuse_complex(constant, "constant");
  QTerms t;
  if (!c.is_none()) {
    linear_terms(self, c, xc, t);
    // Linear terms are always cleaned, as xc may list a variable more than once.
    clean_linear(t);
  }
  // Borrowing is allowed here because quad_terms borrows only when it returns true, and then
  // clean_quad is skipped. Owned terms are cleaned when the codes of either vector do not ascend;
  // otherwise Q's entries go over as stored.
  if (!Q.is_none() && !quad_terms(self, Q, xQ_L, xQ_R, t, true)) clean_quad(t);
  XRVmodel *mp = model_ptr(self);
  double cst = real_number(constant);
  // The library copies the terms: Q's arrays are read, never written.
  int rc = XRVsetobjectivesq(mp, objsense, (int)t.lind.size(), t.lind.empty() ? nullptr : t.lind.data(),
                             t.lval.empty() ? nullptr : t.lval.data(), t.qn(), t.qrow(), t.qcol(), t.qval(), cst,
                             qsign);
  if (rc) raise_tavrix(rc, self);
}

namespace {

// Sends one quadratic row from the owned vectors of `t`. An empty vector is passed as a null
// pointer with the count 0.
int add_qrow(XRVmodel *mp, QTerms &t, char sense, double rhs, const char *name) {
  return XRVaddqconstr(mp, (int)t.lind.size(), t.lind.empty() ? nullptr : t.lind.data(),
                       t.lval.empty() ? nullptr : t.lval.data(), (int)t.qv.size(), t.qr.empty() ? nullptr : t.qr.data(),
                       t.qc.empty() ? nullptr : t.qc.data(), t.qv.empty() ? nullptr : t.qv.data(), sense, rhs, name);
}

}  // namespace

nb::object md::add_mqconstr(nb::handle self, nb::object Q, nb::object c, nb::object sense, nb::object rhs,
                        nb::object xQ_L, nb::object xQ_R, nb::object xc, nb::object name) {
  nb::object numpy = np();
  (void)sp();
  refuse_complex(Q, "Q");
  refuse_complex(c, "c");
  refuse_complex(rhs, "rhs");
  // item() takes the value out of an array with exactly one element, of any number of dimensions,
  // and raises for other sizes.
  if (is_ndarray(rhs)) rhs = rhs.attr("item")();
  double rv = to_float(rhs);
  model_setup(self);
  QTerms t;
  if (!c.is_none()) {
    linear_terms(self, c, xc, t);
    clean_linear(t);
  }
  if (!Q.is_none()) {
    // Called without borrowing, because clean_quad and add_qrow below work on the owned vectors.
    quad_terms(self, Q, xQ_L, xQ_R, t);
    if (!t.qv.empty()) clean_quad(t);
  }
  // The name and the sense are converted before the library call, so a bad one raises with no row
  // added. `uname` owns the text that the call reads.
  nb::bytes uname = to_bytes(name);
  XRVmodel *mp = model_ptr(self);
  char sc = sense_code(sense);
  int rc = add_qrow(mp, t, sc, rv, uname.c_str());
  if (rc) raise_tavrix(rc, self);
  // Reached only after the library has accepted the row, so the handle list gains no entry for a
  // refused one.
  return model_append_handle(self, ELEM_QCONSTR);
}

namespace {

// One quadratic constraint per element of a full-form expression: every
// element's terms are gathered and checked (the variables' model, finite
// coefficients) before the first constraint goes to the library.
nb::object add_nd_qconstr_full(nb::handle self, nb::handle ndqe, nb::handle sense, nb::handle namelist) {
  nb::object numpy = np();
  nb::object ndle = field(ndqe, "_ndle");
  // The conversion acts on `ndle` itself, whose _learr is read below; element i of that array
  // belongs to element i of _qearr.
  mle_convert_to_full(ndle);
  nb::tuple shape = mqe_shape(ndqe);
  nb::object k1, k2;
  std::vector<PyObject *> qs = obj_items(field(ndqe, "_qearr"), k1);
  std::vector<PyObject *> ls = obj_items(field(ndle, "_learr"), k2);
  model_setup(self);
  nb::object cm = inst_get(self, "_cmodel");
  char sc = 0;
  {
    nb::object st = nb::borrow(sense);
    if (!PyUnicode_Check(st.ptr()) || PyUnicode_GetLength(st.ptr()) < 1)
      raise_py(PyExc_TypeError, "expected a single character");
    sc = (char)(PyUnicode_ReadChar(st.ptr(), 0) & 0xff);
  }
  const size_t m = qs.size();
  std::vector<QTerms> rows(m);
  std::vector<double> rhs(m);
  auto bad = [](double v) { return !std::isfinite(v); };
  for (size_t i = 0; i < m; ++i) {
    qx::QuadExprObj &q = qed(qs[i]);
    qx::flatten(q);
    lx::LinExprObj &le = led(ls[i]);
    lx::flatten(le);
    lx::LinExprObj &ql = q.linear();
    QTerms &t = rows[i];
    // A row's linear terms come from two places: the linear part inside the quadratic expression
    // and the separate linear expression. They are simply joined, and clean_linear below merges a
    // variable that occurs in both.
    for (const lx::LinExprObj *part : {&ql, &le}) {
      for (size_t j = 0; j < part->size(); ++j) {
        t.lind.push_back(checked_var_index_in(self, cm.ptr(), part->vars[j]));
        // Each coefficient is tested as given, before the cleaning adds up repeats or drops terms.
        if (bad(part->coeffs[j])) raise_invalid("Invalid coefficient: NaN or infinite");
        t.lval.push_back(part->coeffs[j]);
      }
    }
    for (size_t j = 0; j < q.size(); ++j) {
      t.qr.push_back(checked_var_index_in(self, cm.ptr(), q.vars1[j]));
      t.qc.push_back(checked_var_index_in(self, cm.ptr(), q.vars2[j]));
      if (bad(q.coeffs[j])) raise_invalid("Invalid coefficient: NaN or infinite");
      t.qv.push_back(q.coeffs[j]);
    }
    double cst = ql.constant + le.constant;
    // Only NaN is refused, which includes the sum of inf and -inf; an infinite constant passes on.
    // Constants 2 and 3 give the right-hand side -5.
    if (std::isnan(cst)) raise_invalid("Invalid right-hand side: NaN");
    rhs[i] = 0.0 - cst;
    clean_linear(t);
    clean_quad(t);
  }
  // The names too are converted before the first library call, so a name that cannot be converted
  // leaves the model as it was.
  std::vector<nb::bytes> names;
  if (!namelist.is_none()) {
    names.reserve(m);
    for (size_t i = 0; i < m; ++i) names.push_back(to_bytes(nb::borrow(namelist)[nb::int_((Py_ssize_t)i)]));
  }
  nb::object constrs = empty_obj(shape);
  View ov;
  ov.open(constrs, 'O', true, true);
  PyObject **p = ov.data<PyObject *>();
  XRVmodel *mp = model_ptr(self);
  for (size_t i = 0; i < m; ++i) {
    // These rows go over one at a time. Each handle is appended right after its row is accepted,
    // so if a later row is refused, the earlier rows and their handles still match.
    int rc = add_qrow(mp, rows[i], sc, rhs[i], names.empty() ? "" : names[i].c_str());
    if (rc) raise_tavrix(rc, self);
    nb::object h = model_append_handle(self, ELEM_QCONSTR);
    Py_XDECREF(p[i]);
    p[i] = h.release().ptr();
  }
  return state().MQConstr(constrs);
}

}  // namespace

nb::object md::add_nd_qconstr(nb::handle self, nb::object ndqe, nb::object sense, nb::object name) {
  nb::object numpy = np();
  nb::tuple shape = mqe_shape(ndqe);
  // An empty expression returns at once, with no call to the library and no look at the sense or
  // name.
  if (mqe_size(ndqe) == 0) return state().MQConstr(empty_obj(shape));
  nb::object namelist = nb::none();
  // The index is part of the name even for a single element: "q" with shape (1, 1) gives "q[0,0]",
  // while a zero-dimensional expression keeps the bare "q".
  if (truthy(name)) namelist = nd_indexed_names(nb::str(name), shape);
  if (!mqe_compact(ndqe)) return add_nd_qconstr_full(self, ndqe, sense, namelist);
  // The compact form is a single product xl' Q xr plus a linear part of one element, so it becomes
  // exactly one constraint.
  nb::tuple xqy = mqe_extract_xqy(ndqe);
  nb::object xl = xqy[0], Q = xqy[1], xr = xqy[2];
  nb::object ndle = field(ndqe, "_ndle");
  if (assertions_on()) {
    nb::object s = field(ndle, "shape");
    massert(py_eq(s, nb::tuple()) || py_eq(s, nb::make_tuple(1)) || py_eq(s, nb::make_tuple(1, 1)));
  }
  nb::object c = nb::none(), xc = nb::none(), constant;
  if (mle_compact(ndle)) {
    nb::tuple axb = mle_extract_axb(ndle);
    constant = nb::borrow(axb[2]).attr("item")();
    // Without a matrix the linear part is only a constant; c and xc then stay None, and
    // add_mqconstr skips its linear terms.
    if (!nb::object(axb[0]).is_none()) {
      // The linear part is a sparse matrix with one row; linear_terms accepts only a 1-D array, so
      // it is made dense and flattened.
      c = nb::borrow(axb[0]).attr("toarray")().attr("reshape")(-1);
      xc = axb[1];
    }
  } else {
    nb::object le = field(ndle, "_learr").attr("item")();
    lx::LinExprObj &l = led(le.ptr());
    // Done before _coeffs, _vars and _constant are read, since normalize works on the expression
    // itself and the three must describe the same state.
    lx::normalize(l);
    c = numpy.attr("array")(field(le, "_coeffs"), nb::arg("dtype") = numpy.attr("float64"));
    xc = state().MVar(numpy.attr("array")(field(le, "_vars"), nb::arg("dtype") = "O"));
    constant = field(le, "_constant");
  }
  // The constant moves to the right-hand side with its sign changed: a constant of 4 gives -4.
  nb::object rhs = nb::float_(-to_float(constant));
  nb::object qc = truthy(name) ? field(self, "addMQConstr")(Q, c, sense, rhs, xl, xr, xc, namelist[0])
                               : field(self, "addMQConstr")(Q, c, sense, rhs, xl, xr, xc);
  nb::object constrs = empty_obj(shape);
  // Assigning through the ellipsis fills the single slot whatever the shape, the zero-dimensional
  // one included.
  constrs[nb::ellipsis()] = qc;
  return state().MQConstr(constrs);
}

// ---- matrices read back ------------------------------------------------------------------------
nb::object md::get_a(nb::handle self) {
  nb::object numpy = np();
  nb::object s = sp();
  // Applies pending changes first, so that the three counts read next and the matrix itself
  // describe the same model.
  model_update(self);
  int rows = nb::cast<int>(field(self, "numConstrs"));
  int cols = nb::cast<int>(field(self, "numVars"));
  long long nnz = nb::cast<long long>(field(self, "numNzs"));
  XRVmodel *mp = model_ptr(self);
  // The count the library will write, so that the buffers always hold it.
  size_t have = 0;
  if (nnz > 0) {
    // With null arrays the call reports only the number of entries, which is then used if it
    // exceeds the attribute.
    if (int rc = XRVXgetconstrs(mp, &have, nullptr, nullptr, nullptr, 0, rows)) raise_tavrix(rc, self);
    if ((long long)have > nnz) nnz = (long long)have;
  }
  nb::object i32 = numpy.attr("int32");
  // Starts as zeros so that a model without entries gets valid row pointers with no further call:
  // each row is empty.
  nb::object beg = numpy.attr("zeros")(rows + 1, nb::arg("dtype") = i32);
  nb::object ind = numpy.attr("empty")(nnz, nb::arg("dtype") = i32);
  nb::object val = numpy.attr("empty")(nnz, nb::arg("dtype") = numpy.attr("float64"));
  if (nnz > 0) {
    // The index arrays and the plain library call below use 32-bit ints, which cannot count beyond
    // INT_MAX.
    if (nnz > INT_MAX) raise_tavrix(XRV_ERROR_EXCEED_2B_NONZEROS, "The constraint matrix holds more than 2 billion nonzeros");
    View bv, iv, vv;
    bv.open(beg, 'i', true);
    iv.open(ind, 'i', true);
    vv.open(val, 'd', true);
    int nz = 0;
    if (int rc = XRVgetconstrs(mp, &nz, bv.data<int>(), iv.data<int>(), vv.data<double>(), 0, rows))
      raise_tavrix(rc, self);
    // CSR in SciPy needs rows + 1 pointers, so the closing one is written here from the count the
    // library returned. Two rows with 3 and 2 entries give {0, 3, 5}.
    bv.data<int>()[rows] = nz;
  }
  return s.attr("csr_matrix")(nb::make_tuple(val, ind, beg), nb::arg("shape") = nb::make_tuple(rows, cols),
                              nb::arg("copy") = false);
}

nb::object md::get_q(nb::handle self) {
  nb::object s = sp();
  int cols = nb::cast<int>(field(self, "numVars"));
  int qnz = nb::cast<int>(field(self, "numQNZs"));
  XRVmodel *mp = model_ptr(self);
  int have = 0;
  // The first call, with null arrays, only asks for the number of terms; the second fills the
  // buffers.
  if (int rc = XRVgetq(mp, &have, nullptr, nullptr, nullptr)) raise_tavrix(rc, self);
  // Sized for whichever count is larger; `qnz` terms are read back.
  size_t cap = (size_t)std::max(qnz, have);
  std::vector<int> qrow(cap), qcol(cap);
  std::vector<double> qval(cap);
  int qnz2 = 0;
  if (int rc = XRVgetq(mp, &qnz2, qrow.data(), qcol.data(), qval.data())) raise_tavrix(rc, self);
  // Keeps to the smaller of the model's own count and the count just written, so no unfilled
  // buffer entry is read.
  int take = std::min(qnz, qnz2);
  nb::list val, row, col;
  for (int k = 0; k < take; ++k) {
    val.append(qval[(size_t)k]);
    row.append(qrow[(size_t)k]);
    col.append(qcol[(size_t)k]);
  }
  // The shape is given explicitly because SciPy would otherwise derive it from the largest index,
  // which is too small when the last variables have no quadratic term and impossible with no
  // terms.
  return s.attr("coo_matrix")(nb::make_tuple(val, nb::make_tuple(row, col)), nb::arg("shape") = nb::make_tuple(cols, cols));
}

}  // namespace tvx
