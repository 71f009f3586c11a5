// The attribute utilities: attribute information and error text, single
// reads and writes, list reads and writes, and prefetch, between Python
// values and the library's typed attribute functions.
//
// They serve a Model, the element handles and the matrix handles alike,
// reading `_cmodel`, `_typename`, `_typeenum` and `__cindex__()` from the
// object.  For the five native handle classes themselves these are read from
// the handle's fields; any other object (a subclass included) is asked
// through Python attribute access.
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "elements/handles.h"
#include "expr/scalar.h"

namespace tvx {

// A Python int (or an object with an integer conversion) as a C int.
int to_c_int(PyObject *o) {
  // `num` owns the converted integer until the function returns, because `o` is redirected to
  // point into it.
  nb::object num;
  if (!PyLong_Check(o)) {
    PyNumberMethods *nm = Py_TYPE(o)->tp_as_number;
    // A str has no integer slot and stops here with TypeError, while the float 3.9 goes through
    // its own slot and comes out as 3. A bool is an int subclass, so it skips this block.
    if (!nm || !nm->nb_int) raise_py(PyExc_TypeError, "an integer is required");
    num = nb::steal(nm->nb_int(o));
    if (!num.is_valid()) raise_pending();
    if (!PyLong_Check(num.ptr())) raise_py(PyExc_TypeError, "an integer is required");
    o = num.ptr();
  }
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
  // -1 is also a legitimate value, so it counts as a failure when a Python error is pending. A
  // number too large for long long sets `overflow` instead, without an exception.
  if (v == -1 && PyErr_Occurred()) raise_pending();
  // 2147483648 fits in a long long and leaves `overflow` at 0, so the comparison with INT_MAX is
  // what refuses it.
  if (overflow || v < INT_MIN || v > INT_MAX)
    raise_py(PyExc_OverflowError, "value too large to convert to int");
  return (int)v;
}

namespace {

// The utilities as first bound: while the module still holds them, calls
// between them stay native.  Never destroyed (released with the interpreter).
struct Bound {
  // Set by init_attrutil and compared by identity in attr_info, which calls through Python once
  // the module attribute holds another object.
  nb::object getattrinfo;
};
Bound &bound() {
  static auto *b = new Bound();
  return *b;
}

// These codes are what the library reports as an attribute's type and what callers pass as
// `attrtype`. type_code counts from kChar to kStr, so they must stay consecutive.
constexpr int kChar = 0, kInt = 1, kDbl = 2, kStr = 3;

// ---- reading the object ------------------------------------------------------------

// A handle of exactly one of the five native classes, or nullptr.
Handle *native_handle(nb::handle obj) {
  const HandleTypes &t = handle_types();
  // The type is compared exactly, without isinstance, because a subclass may override the
  // attributes that the native path would bypass.
  PyTypeObject *tp = Py_TYPE(obj.ptr());
  if (tp == t.var || tp == t.constr || tp == t.sos || tp == t.qconstr || tp == t.genconstr)
    return handle_of(obj);
  return nullptr;
}

// Call this after native_handle has accepted the object: the last branch takes whatever matched
// nothing before it as a general constraint.
int native_typeenum(nb::handle obj) {
  const HandleTypes &t = handle_types();
  PyTypeObject *tp = Py_TYPE(obj.ptr());
  return tp == t.var ? ELEM_VAR : tp == t.constr ? ELEM_CONSTR : tp == t.sos ? ELEM_SOS
         : tp == t.qconstr ? ELEM_QCONSTR : ELEM_GENCONSTR;
}

const char *native_typename(int elem) {
  switch (elem) {
    case ELEM_VAR: return "Var";
    case ELEM_CONSTR: return "Constr";
    case ELEM_SOS: return "SOS";
    case ELEM_QCONSTR: return "QConstr";
    default: return "GenConstr";
  }
}

nb::object cmodel_of(nb::handle obj) {
  if (Handle *h = native_handle(obj)) return h->cmodel;
  return obj.attr("_cmodel");
}

nb::object typename_of(nb::handle obj) {
  if (native_handle(obj)) return nb::str(native_typename(native_typeenum(obj)));
  return obj.attr("_typename");
}

// `attrsize != obj._typeenum`, compared as Python does.
bool owner_differs(nb::handle obj, int attrsize) {
  // An attribute owned by ELEM_CONSTR and asked of a Var gives true here, which callers turn into
  // "has no attribute".
  if (native_handle(obj)) return attrsize != native_typeenum(obj);
  nb::object te = obj.attr("_typeenum");
  nb::object sz = nb::int_(attrsize);
  int r = PyObject_RichCompareBool(sz.ptr(), te.ptr(), Py_NE);
  if (r < 0) raise_pending();
  return r == 1;
}

// The native test comes first, so that element handles skip the namespace lookup and the
// isinstance call. Subclasses of Model count as models.
bool is_model(nb::handle obj) { return !native_handle(obj) && isinstance_of(obj, global("Model")); }

// Raises TavrixError for a released model, unlike live_or_null below, which turns one into a null
// pointer. Use this one wherever the library needs a real model.
XRVmodel *model_ptr(nb::handle cmodel) { return static_cast<XRVmodel *>(ptr_of(cmodel)); }

// ---- values ---------------------------------------------------------------------------

// The infinity mapping of doubles read from the library.
struct InfMap {
  double inf, undef;
  // Both constants are looked up through the module on construction, so a list read builds one
  // InfMap and reuses it for the whole list.
  InfMap() : inf(xrv_double("INFINITY")), undef(xrv_double("UNDEFINED")) {}
  double operator()(double v) const {
    // Tested before the range checks, so that the undefined marker comes back unchanged even if it
    // lies beyond `inf`. A NaN fails the three comparisons and also passes through.
    if (v == undef) return v;
    if (v >= inf) return std::numeric_limits<double>::infinity();
    if (v <= -inf) return -std::numeric_limits<double>::infinity();
    return v;
  }
};

// A library character as a one-character str; bytes above 127 read as
// negative numbers and have no character.
nb::object char_value(char c) {
  // The cast fixes the sign, since plain char is unsigned on some platforms. 'B' gives 66 and the
  // str "B"; byte 0xE9 gives -23 and raises ValueError.
  int code = (signed char)c;
  if (code < 0) raise_py(PyExc_ValueError, "chr() arg not in range(0x110000)");
  return nb::steal(PyUnicode_FromOrdinal(code));
}

// The C string of a name or value; an embedded NUL would cut it short.
const char *c_string(const nb::bytes &b) {
  // The pointer belongs to `b`, so the caller must keep that bytes object alive through the
  // library call.
  const char *s = b.c_str();
  if (std::strlen(s) != b.size()) raise_py(PyExc_ValueError, "embedded null byte");
  return s;
}

// float(value) succeeds.
bool is_scalar(nb::handle value) {
  // A borrowed reference, null when the name is not bound. If the module has its own `_isscalar`,
  // that function decides; otherwise a trial float conversion does.
  PyObject *fn = PyDict_GetItemString(state().globals.ptr(), "_isscalar");
  if (fn) return PyObject_IsTrue(nb::handle(fn)(value).ptr()) == 1;
  PyObject *f = PyNumber_Float(value.ptr());
  if (!f) {
    PyErr_Clear();
    return false;
  }
  Py_DECREF(f);
  return true;
}

// Python equality with float("inf") / float("-inf").
int infinite_sign(PyObject *v) {
  if (PyFloat_CheckExact(v)) {
    double d = PyFloat_AS_DOUBLE(v);
    return std::isinf(d) ? (d > 0 ? 1 : -1) : 0;
  }
  // A Python int never equals an infinity, so the two comparisons below are left to other types,
  // such as float subclasses.
  if (PyLong_CheckExact(v)) return 0;
  static PyObject *pinf = PyFloat_FromDouble(std::numeric_limits<double>::infinity());
  static PyObject *ninf = PyFloat_FromDouble(-std::numeric_limits<double>::infinity());
  // Equality runs the object's own code, which can fail; a negative result means that an exception
  // is pending.
  int r = PyObject_RichCompareBool(v, pinf, Py_EQ);
  if (r < 0) raise_pending();
  if (r) return 1;
  r = PyObject_RichCompareBool(v, ninf, Py_EQ);
  if (r < 0) raise_pending();
  return r ? -1 : 0;
}

// A value written to a double attribute: infinities become XRV.INFINITY,
// anything else goes through the float conversion.
double write_double(PyObject *v, double inf) {
  int s = infinite_sign(v);
  // If INFINITY were 1e100, float("-inf") would give s = -1 and be written as -1e100.
  if (s) return s * inf;
  // Plain floats and ints skip this test. For other types a true result means an error is already
  // pending, and it is passed on before the float conversion is tried.
  if (!PyFloat_Check(v) && !PyLong_Check(v) && refused_complex(v)) raise_pending();
  double d = PyFloat_AsDouble(v);
  // -1.0 is a valid attribute value, so the pending error is what tells a failed conversion apart.
  if (d == -1.0 && PyErr_Occurred()) raise_pending();
  return d;
}

// ---- errors ----------------------------------------------------------------------------

[[noreturn]] void no_attribute(nb::handle obj, nb::handle attrname) {
  // For a variable and the name Foo the text reads "'tavrixpy.Var' object has no attribute 'Foo'".
  nb::object tn = typename_of(obj);
  PyErr_Format(PyExc_AttributeError, "'tavrixpy.%S' object has no attribute '%S'", tn.ptr(),
               attrname.ptr());
  throw nb::python_error();
}

// `tail` follows the closing quote directly, so it must bring its own leading space.
[[noreturn]] void attr_message(nb::handle attrname, const char *tail) {
  PyErr_Format(PyExc_AttributeError, "Attribute '%S'%s", attrname.ptr(), tail);
  throw nb::python_error();
}

nb::str errormsg(nb::handle obj);

// Turns a nonzero return code into AttributeError with the library's current error text. Call it
// right after the failing call, before another library call can replace that text.
[[noreturn]] void library_failure(nb::handle obj) {
  nb::str msg = errormsg(obj);
  PyErr_SetObject(PyExc_AttributeError, msg.ptr());
  throw nb::python_error();
}

// The handle's index checks; returns the index to hand to the library.
int checked_index(nb::handle obj) {
  int index;
  if (Handle *h = native_handle(obj)) {
    index = cindex_of(h->index);
  } else {
    // The value is compared as a Python object before it is narrowed, so a number below -1 of
    // whatever size becomes -2 and cannot overflow in to_c_int. For example -1 stays -1, -5
    // becomes -2 and 7 stays 7.
    nb::object ci = obj.attr("__cindex__")();
    nb::object minus1 = nb::int_(-1);
    int eq = PyObject_RichCompareBool(ci.ptr(), minus1.ptr(), Py_EQ);
    if (eq < 0) raise_pending();
    int lt = eq ? 0 : PyObject_RichCompareBool(ci.ptr(), minus1.ptr(), Py_LT);
    if (lt < 0) raise_pending();
    index = eq ? -1 : lt ? -2 : to_c_int(ci.ptr());
  }
  // -1 marks an object still waiting to be added and lower values one that was removed. Both raise
  // TavrixError with code 0, so callers receive an index of 0 or more.
  if (index == -1)
    raise_tavrix(0, pystr(typename_of(obj)) + " has not yet been added to the model");
  if (index < -1) raise_tavrix(0, pystr(typename_of(obj)) + " was removed from the model");
  return index;
}

// ---- the utilities -----------------------------------------------------------------

struct Info {
  // `type` is one of the k codes above, `owner` is compared with the object's ELEM code, and a
  // `settable` of 0 makes setattr_ refuse an element attribute.
  int type, owner, settable;
};

// A released capsule reads as a null handle: its object is gone, and the
// library then answers with the text of the calls without owner.
template <class T>
T *live_or_null(nb::handle capsule) {
  if (capsule.is_none() || is_released(capsule)) return nullptr;
  return static_cast<T *>(ptr_of(capsule));
}


// Asks the library directly, whatever `_getattrinfo` is bound to. Any failure of the query is
// reported as an unknown attribute.
Info info_native(nb::handle obj, nb::handle attrname) {
  nb::bytes name = to_bytes(attrname);
  const char *cname = c_string(name);
  // The information does not depend on the model: a freed one is asked as
  // none, so that names keep their meaning on handles that outlived it.
  XRVmodel *m = live_or_null<XRVmodel>(cmodel_of(obj));
  Info i{0, 0, 0};
  if (XRVgetattrinfo(m, cname, &i.type, &i.owner, &i.settable) != 0) no_attribute(obj, attrname);
  return i;
}

Info attr_info(nb::handle obj, nb::handle attrname) {
  PyObject *fn = PyDict_GetItemString(state().globals.ptr(), "_getattrinfo");
  // While the module still holds the original function, the round trip through a Python tuple is
  // skipped. A replacement is called instead and must return three integers.
  if (fn && fn == bound().getattrinfo.ptr()) return info_native(obj, attrname);
  nb::object t = global("_getattrinfo")(obj, attrname);
  nb::tuple tup = nb::cast<nb::tuple>(t);
  if (tup.size() != 3) raise_py(PyExc_ValueError, "_getattrinfo must return three values");
  return Info{nb::cast<int>(tup[0]), nb::cast<int>(tup[1]), nb::cast<int>(tup[2])};
}

nb::tuple getattrinfo(nb::object obj, nb::object attrname) {
  // Goes to info_native and not attr_info: a replacement that calls this original function would
  // otherwise be called back from here without end.
  Info i = info_native(obj, attrname);
  return nb::make_tuple(i.type, i.owner, i.settable);
}

// Looks an attribute up the way hasattr does: any exception counts as absent.
nb::object optional_attr(nb::handle obj, const char *name) {
  PyObject *v = PyObject_GetAttrString(obj.ptr(), name);
  if (!v) PyErr_Clear();
  // A failed lookup gives an invalid object, so callers must test is_valid() before using the
  // result.
  return nb::steal(v);
}

nb::str errormsg(nb::handle obj) {
  // The model is tried before the environment, and an object with neither gives an empty text. A
  // released handle is passed on as null, so that building an error message does not itself raise.
  if (Handle *h = native_handle(obj)) return model_errormsg(live_or_null<XRVmodel>(h->cmodel));
  nb::object cm = optional_attr(obj, "_cmodel");
  if (cm.is_valid()) return model_errormsg(live_or_null<XRVmodel>(cm));
  nb::object ce = optional_attr(obj, "_cenv");
  if (ce.is_valid()) return env_errormsg(live_or_null<XRVenv>(ce));
  return nb::str("");
}

nb::str geterrormsg(nb::object obj) { return errormsg(obj); }

nb::object getattr_(nb::object obj, nb::object attrname) {
  nb::bytes name = to_bytes(attrname);
  Info info = attr_info(obj, attrname);
  const char *cname = c_string(name);
  int rc = 0;
  // A model has no index and its attribute owner is not compared here. What the library refuses
  // comes back as a nonzero code and ends in library_failure.
  if (is_model(obj)) {
    XRVmodel *m = model_ptr(cmodel_of(obj));
    switch (info.type) {
      case kInt: {
        int v = 0;
        if ((rc = XRVgetintattr(m, cname, &v))) library_failure(obj);
        return nb::int_(v);
      }
      case kDbl: {
        double v = 0;
        if ((rc = XRVgetdblattr(m, cname, &v))) library_failure(obj);
        return nb::float_(InfMap()(v));
      }
      case kStr: {
        // Starts as null, which str_from_lib reads as "", so a string the library leaves unset is
        // not an error.
        char *v = nullptr;
        if ((rc = XRVgetstrattr(m, cname, &v))) library_failure(obj);
        return str_from_lib(v);
      }
      default:
        // The library has no scalar character getter.
        attr_message(attrname, " cannot be read from a model");
    }
  }
  // The index is checked before the owner: a handle that was not yet added or was removed says so,
  // even when the attribute belongs to another kind of object.
  int index = checked_index(obj);
  if (owner_differs(obj, info.owner)) no_attribute(obj, attrname);
  // This raises for a released model. Up to here a freed model was tolerated, so an unknown name
  // still gives AttributeError while a known one gives TavrixError.
  XRVmodel *m = model_ptr(cmodel_of(obj));
  switch (info.type) {
    case kChar: {
      char v = 0;
      if ((rc = XRVgetcharattrelement(m, cname, index, &v))) library_failure(obj);
      return char_value(v);
    }
    case kInt: {
      int v = 0;
      if ((rc = XRVgetintattrelement(m, cname, index, &v))) library_failure(obj);
      return nb::int_(v);
    }
    case kDbl: {
      double v = 0;
      if ((rc = XRVgetdblattrelement(m, cname, index, &v))) library_failure(obj);
      return nb::float_(InfMap()(v));
    }
    case kStr: {
      char *v = nullptr;
      if ((rc = XRVgetstrattrelement(m, cname, index, &v))) library_failure(obj);
      return str_from_lib(v);
    }
    default:
      attr_message(attrname, " has a type that cannot be read");
  }
}

void setattr_(nb::object obj, nb::object attrname, nb::object newval) {
  nb::bytes name = to_bytes(attrname);
  Info info = attr_info(obj, attrname);
  const char *cname = c_string(name);
  PyObject *v = newval.ptr();
  if (is_model(obj)) {
    switch (info.type) {
      case kInt: {
        // True passes as an int and writes 1, but 2.0 is refused with AttributeError, although
        // to_c_int alone would convert it.
        if (!PyLong_Check(v)) attr_message(attrname, " takes integer value");
        int iv = to_c_int(v);
        if (XRVsetintattr(model_ptr(cmodel_of(obj)), cname, iv)) library_failure(obj);
        return;
      }
      case kDbl: {
        if (!is_scalar(newval)) attr_message(attrname, " takes double value");
        double d = write_double(v, xrv_double("INFINITY"));
        if (XRVsetdblattr(model_ptr(cmodel_of(obj)), cname, d)) library_failure(obj);
        return;
      }
      case kStr: {
        if (!PyUnicode_Check(v)) attr_message(attrname, " takes string value");
        // `b` owns the text handed to the library and must stay in scope until the setter returns.
        nb::bytes b = to_bytes(newval);
        if (XRVsetstrattr(model_ptr(cmodel_of(obj)), cname, c_string(b))) library_failure(obj);
        return;
      }
      default:
        return;  // no scalar character setter: nothing to write
    }
  }
  int index = checked_index(obj);
  if (owner_differs(obj, info.owner)) no_attribute(obj, attrname);
  // Comes after the index and owner checks, so a read-only attribute on a removed handle reports
  // the removal. The model branch above does not consult `settable`.
  if (info.settable == 0) attr_message(attrname, " cannot be set");
  int rc = 0;
  switch (info.type) {
    case kChar: {
      if (!PyUnicode_Check(v)) attr_message(attrname, " takes character value");
      // A longer text is accepted here and its first character used, so "BINARY" writes 'B'. The
      // list setter is stricter and wants exactly one character.
      if (PyUnicode_GetLength(v) < 1) raise_py(PyExc_IndexError, "string index out of range");
      char c = (char)(PyUnicode_ReadChar(v, 0) & 0xFF);
      rc = XRVsetcharattrelement(model_ptr(cmodel_of(obj)), cname, index, c);
      break;
    }
    case kInt: {
      if (!PyLong_Check(v)) attr_message(attrname, " takes integer value");
      int iv = to_c_int(v);
      rc = XRVsetintattrelement(model_ptr(cmodel_of(obj)), cname, index, iv);
      break;
    }
    case kDbl: {
      if (!is_scalar(newval)) attr_message(attrname, " takes double value");
      double d = write_double(v, xrv_double("INFINITY"));
      rc = XRVsetdblattrelement(model_ptr(cmodel_of(obj)), cname, index, d);
      break;
    }
    case kStr: {
      if (!PyUnicode_Check(v)) attr_message(attrname, " takes string value");
      nb::bytes b = to_bytes(newval);
      rc = XRVsetstrattrelement(model_ptr(cmodel_of(obj)), cname, index, c_string(b));
      break;
    }
    default:
      return;
  }
  if (rc) library_failure(obj);
}

void prefetchattr(nb::object obj, nb::object attrname) {
  nb::bytes name = to_bytes(attrname);
  Info info = attr_info(obj, attrname);
  // The index is not checked, because the library call takes just a name; a handle not yet added
  // to the model can therefore prefetch.
  if (!is_model(obj) && owner_differs(obj, info.owner)) no_attribute(obj, attrname);
  if (XRVprefetchattr(model_ptr(cmodel_of(obj)), c_string(name))) library_failure(obj);
}

// ---- lists ------------------------------------------------------------------------------

// A 1-dimensional contiguous buffer of the given element kind, if `obj` has one.
struct Buffer {
  Py_buffer view{};
  // Records that a view is held, not that its format fits. get() may return false with `ok` set,
  // and the destructor must still release the view.
  bool ok = false;
  ~Buffer() {
    if (ok && !ended_by_exit()) PyBuffer_Release(&view);
  }
  // kind 'i': signed integers of 4 or 8 bytes; 'd': doubles.
  bool get(PyObject *obj, char kind) {
    if (!PyObject_CheckBuffer(obj)) return false;
    // Call get() once per Buffer, since a second view would overwrite the first. A stepped slice
    // is not contiguous and fails here; the error is cleared and the caller reads entry by entry.
    if (PyObject_GetBuffer(obj, &view, PyBUF_FORMAT | PyBUF_C_CONTIGUOUS) < 0) {
      PyErr_Clear();
      return false;
    }
    ok = true;
    // By the buffer protocol a null format means unsigned bytes.
    const char *f = view.format ? view.format : "B";
    // A '>' prefix, for big-endian data, is not skipped, so it fails the letter tests below and
    // such arrays are read entry by entry.
    if (*f == '@' || *f == '=' || *f == '<') ++f;
    // Exactly one format letter may remain, which rules out structured and repeated formats such
    // as "2i". The test for an empty format comes first, so that f[1] is not read past the end.
    if (view.ndim != 1 || f[0] == '\0' || f[1] != '\0') return false;
    if (kind == 'd') return f[0] == 'd' && view.itemsize == 8;
    // The letter alone does not fix the width: 'l' is 4 bytes on Windows and 8 on 64-bit Linux.
    // int_at therefore chooses by `itemsize`.
    return (f[0] == 'i' || f[0] == 'l' || f[0] == 'q') && (view.itemsize == 4 || view.itemsize == 8);
  }
  Py_ssize_t size() const { return view.shape ? view.shape[0] : view.len / view.itemsize; }
  long long int_at(Py_ssize_t k) const {
    return view.itemsize == 4 ? (long long)static_cast<const int32_t *>(view.buf)[k]
                              : (long long)static_cast<const int64_t *>(view.buf)[k];
  }
  double dbl_at(Py_ssize_t k) const { return static_cast<const double *>(view.buf)[k]; }
};

// Entry k of a sequence-like object (integer indexing).
nb::object item(PyObject *seq, Py_ssize_t k) {
  if (PyList_CheckExact(seq)) {
    // The size is tested again on each call, since converting an earlier entry may run Python code
    // that shortens the list. An index past the end falls through to PyObject_GetItem, which
    // raises the usual IndexError.
    if (k < PyList_GET_SIZE(seq)) return nb::borrow(PyList_GET_ITEM(seq, k));
  } else if (PyTuple_CheckExact(seq)) {
    if (k < PyTuple_GET_SIZE(seq)) return nb::borrow(PyTuple_GET_ITEM(seq, k));
  }
  nb::object key = nb::steal(PyLong_FromSsize_t(k));
  PyObject *r = PyObject_GetItem(seq, key.ptr());
  if (!r) raise_pending();
  return nb::steal(r);
}

std::vector<int> index_array(nb::handle list) {
  Py_ssize_t n = PyObject_Length(list.ptr());
  if (n < 0) raise_pending();
  std::vector<int> ind((size_t)n);
  Buffer buf;
  // The buffer is used when its element count equals len(). Otherwise the entries are fetched and
  // converted one at a time, with the same OverflowError for values outside the int range.
  if (buf.get(list.ptr(), 'i') && buf.size() == n) {
    for (Py_ssize_t k = 0; k < n; ++k) {
      long long v = buf.int_at(k);
      if (v < INT_MIN || v > INT_MAX) raise_py(PyExc_OverflowError, "value too large to convert to int");
      ind[(size_t)k] = (int)v;
    }
    return ind;
  }
  for (Py_ssize_t k = 0; k < n; ++k) ind[(size_t)k] = to_c_int(item(list.ptr(), k).ptr());
  return ind;
}

int type_code(nb::handle attrtype) {
  for (int code = kChar; code <= kStr; ++code) {
    nb::object c = nb::int_(code);
    // Python equality lets other number types match: 2.0 selects kDbl and True selects kInt.
    int r = PyObject_RichCompareBool(attrtype.ptr(), c.ptr(), Py_EQ);
    if (r < 0) raise_pending();
    if (r) return code;
  }
  return -1;
}

nb::list gettypedattrlist(nb::object obj, nb::object attrname, nb::object attrtype,
                          nb::object inputlist) {
  nb::bytes name = to_bytes(attrname);
  const char *cname = c_string(name);
  std::vector<int> ind = index_array(inputlist);
  const int n = (int)ind.size();
  // The library counts in int. A length of 4294967299 would narrow to 3 and differ from the real
  // size, so it is refused before the library call.
  if ((size_t)n != ind.size()) raise_py(PyExc_OverflowError, "value too large to convert to int");
  const int code = type_code(attrtype);
  if (code < 0) raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Invalid attribute type");
  XRVmodel *m = model_ptr(cmodel_of(obj));
  // data() of an empty vector may or may not be null, so the empty case is made null explicitly.
  int *pind = ind.empty() ? nullptr : ind.data();
  // The new list starts with null slots, so it must not reach Python code before it is filled. If
  // a conversion raises halfway, destroying the partly filled list is allowed.
  nb::list out = nb::steal<nb::list>(PyList_New(n));
  if (!out.is_valid()) raise_pending();
  // Fills the new list; each entry is a new reference handed to the list.
  auto fill = [&](Py_ssize_t k, nb::object value) { PyList_SET_ITEM(out.ptr(), k, value.release().ptr()); };
  switch (code) {
    case kChar: {
      std::vector<char> v((size_t)n);
      if (int rc = XRVgetcharattrlist(m, cname, n, pind, v.data())) raise_tavrix(rc, obj);
      for (int k = 0; k < n; ++k) fill(k, char_value(v[(size_t)k]));
      break;
    }
    case kInt: {
      std::vector<int> v((size_t)n);
      if (int rc = XRVgetintattrlist(m, cname, n, pind, v.data())) raise_tavrix(rc, obj);
      for (int k = 0; k < n; ++k) fill(k, nb::int_(v[(size_t)k]));
      break;
    }
    case kDbl: {
      std::vector<double> v((size_t)n);
      if (int rc = XRVgetdblattrlist(m, cname, n, pind, v.data())) raise_tavrix(rc, obj);
      InfMap map;
      for (int k = 0; k < n; ++k) fill(k, nb::float_(map(v[(size_t)k])));
      break;
    }
    default: {
      std::vector<char *> v((size_t)n, nullptr);
      if (int rc = XRVgetstrattrlist(m, cname, n, pind, v.data())) raise_tavrix(rc, obj);
      // Copied at once: the library's strings last only until its next call.
      for (int k = 0; k < n; ++k) fill(k, str_from_lib(v[(size_t)k]));
      break;
    }
  }
  return out;
}

char char_entry(PyObject *v) {
  if (PyUnicode_Check(v)) {
    Py_ssize_t len = PyUnicode_GetLength(v);
    // Requires a single character, so both "" and "BC" raise ValueError; for bytes and bytearray
    // the same mistake raises TypeError below.
    if (len != 1) {
      PyErr_Format(PyExc_ValueError,
                   "only single character unicode strings can be converted to Py_UCS4, got length %zd",
                   len);
      throw nb::python_error();
    }
    return (char)(PyUnicode_ReadChar(v, 0) & 0xFF);
  }
  if (PyBytes_Check(v) || PyByteArray_Check(v)) {
    Py_ssize_t len = PyBytes_Check(v) ? PyBytes_GET_SIZE(v) : PyByteArray_GET_SIZE(v);
    if (len != 1) {
      PyErr_Format(PyExc_TypeError, "ord() expected a character, but string of length %zd found", len);
      throw nb::python_error();
    }
    return PyBytes_Check(v) ? PyBytes_AS_STRING(v)[0] : PyByteArray_AS_STRING(v)[0];
  }
  PyErr_Format(PyExc_TypeError, "ord() expected string of length 1, but %.200s found", Py_TYPE(v)->tp_name);
  throw nb::python_error();
}

void settypedattrlist(nb::object obj, nb::object attrname, nb::object attrtype, nb::object indlist,
                      nb::object newval) {
  nb::bytes name = to_bytes(attrname);
  const char *cname = c_string(name);
  // Indices and values are converted in full before the one library call of each case, so an entry
  // that cannot be converted leaves the model unchanged.
  std::vector<int> ind = index_array(indlist);
  const int n = (int)ind.size();
  if ((size_t)n != ind.size()) raise_py(PyExc_OverflowError, "value too large to convert to int");
  const int code = type_code(attrtype);
  if (code < 0) return;  // nothing to write for an unknown type code
  PyObject *vals = newval.ptr();
  int *pind = ind.empty() ? nullptr : ind.data();
  int rc = 0;
  switch (code) {
    case kChar: {
      std::vector<char> v((size_t)n);
      // The first n values are taken: with two indices and three values the third is ignored, and
      // with one value item() raises the sequence's own IndexError.
      for (int k = 0; k < n; ++k) v[(size_t)k] = char_entry(item(vals, k).ptr());
      rc = XRVsetcharattrlist(model_ptr(cmodel_of(obj)), cname, n, pind, v.data());
      break;
    }
    case kInt: {
      std::vector<int> v((size_t)n);
      Buffer buf;
      // A longer buffer is accepted and its surplus ignored. A shorter one goes to the
      // entry-by-entry path, which raises at the first missing value.
      if (buf.get(vals, 'i') && buf.size() >= n) {
        for (int k = 0; k < n; ++k) {
          long long x = buf.int_at(k);
          if (x < INT_MIN || x > INT_MAX) raise_py(PyExc_OverflowError, "value too large to convert to int");
          v[(size_t)k] = (int)x;
        }
      } else {
        for (int k = 0; k < n; ++k) v[(size_t)k] = to_c_int(item(vals, k).ptr());
      }
      rc = XRVsetintattrlist(model_ptr(cmodel_of(obj)), cname, n, pind, v.data());
      break;
    }
    case kDbl: {
      std::vector<double> v((size_t)n);
      const double inf = xrv_double("INFINITY");
      Buffer buf;
      // An integer array is not a double buffer, so its entries take the slower path through
      // write_double, which maps infinities in the same way.
      if (buf.get(vals, 'd') && buf.size() >= n) {
        for (int k = 0; k < n; ++k) {
          double x = buf.dbl_at(k);
          v[(size_t)k] = std::isinf(x) ? (x > 0 ? inf : -inf) : x;
        }
      } else {
        for (int k = 0; k < n; ++k) v[(size_t)k] = write_double(item(vals, k).ptr(), inf);
      }
      rc = XRVsetdblattrlist(model_ptr(cmodel_of(obj)), cname, n, pind, v.data());
      break;
    }
    default: {
      // Every value is converted first, in iteration order, then the first n
      // are taken.
      std::vector<nb::bytes> all;
      // Values are iterated and not indexed, so a generator works here, while the other types need
      // a sequence. `all` keeps the converted bytes alive for the pointers collected in `v`.
      nb::object it = nb::steal(PyObject_GetIter(vals));
      if (!it.is_valid()) raise_pending();
      while (PyObject *x = PyIter_Next(it.ptr())) {
        nb::object xo = nb::steal(x);
        all.push_back(to_bytes(xo));
      }
      // PyIter_Next returns null both at the end and on an error, so the pending exception has to
      // be checked after the loop.
      if (PyErr_Occurred()) raise_pending();
      std::vector<char *> v((size_t)n);
      for (int k = 0; k < n; ++k) {
        if ((size_t)k >= all.size()) raise_py(PyExc_IndexError, "list index out of range");
        v[(size_t)k] = const_cast<char *>(c_string(all[(size_t)k]));
      }
      rc = XRVsetstrattrlist(model_ptr(cmodel_of(obj)), cname, n, pind, v.data());
      break;
    }
  }
  // A failed write raises AttributeError with the library's text, whereas gettypedattrlist raises
  // TavrixError with the return code.
  if (rc) library_failure(obj);
}

}  // namespace

void init_attrutil(nb::module_ &m) {
  m.def("_geterrormsg", &geterrormsg, na("obj"));
  m.def("_getattrinfo", &getattrinfo, na("obj"), na("attrname"));
  // Must follow the definition above and precede any rebinding: attr_info compares the module's
  // entry with this very object to decide whether to stay native.
  bound().getattrinfo = m.attr("_getattrinfo");
  m.def("_getattr", &getattr_, na("obj"), na("attrname"));
  m.def("_gettypedattrlist", &gettypedattrlist, na("obj"), na("attrname"), na("attrtype"),
        na("inputlist"));
  m.def("_setattr", &setattr_, na("obj"), na("attrname"), na("newval"));
  m.def("_settypedattrlist", &settypedattrlist, na("obj"), na("attrname"), na("attrtype"),
        na("indlist"), na("newval"));
  m.def("_prefetchattr", &prefetchattr, na("obj"), na("attrname"));
}

}  // namespace tvx
