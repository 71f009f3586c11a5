// Attribute arrays of the matrix handles (MVar, MConstr, MQConstr,
// MGenConstr): one attribute read or write for every element, as one library
// list call over the elements' index codes in C order.
//
// Reads fill a numpy array straight from the library (int32, float64) or from
// one block of bytes (characters); only string attributes make a Python object
// per element.  Writes hand the index array and a typed value array to the
// list-write utility, which converts them without a Python object per element.
//
// A handle keeps the model handle it copied when it was built; once the
// model is disposed that capsule is marked released, and any use of it for a
// library call raises TavrixError instead of reaching a freed model.
#include "matrix/mattr.h"

#include <cmath>
#include <limits>

namespace tvx {
using namespace mx;

namespace {
constexpr int kChar = 0, kInt = 1, kDbl = 2;
}

nb::object attr_array_read(nb::handle owner, nb::handle attrname, int attrtype, nb::handle idxarr,
                           nb::handle shape) {
  nb::object numpy = np();
  nb::object idx = require(idxarr, numpy.attr("int32")).attr("reshape")(-1);
  View iv;
  iv.open(idx, 'i');
  const int n = (int)iv.size();
  if ((Py_ssize_t)n != iv.size()) raise_py(PyExc_OverflowError, "value too large to convert to int");
  int *ind = n ? iv.data<int>() : nullptr;
  nb::bytes name = to_bytes(attrname);
  XRVmodel *m = ptr_as<XRVmodel>(field(owner, "_cmodel"));
  if (!m) raise_tavrix(0, "Model has already been freed");
  const char *cname = PyBytes_AS_STRING(name.ptr());
  nb::object out;
  switch (attrtype) {
    case kInt: {
      out = numpy.attr("empty")(n, nb::arg("dtype") = numpy.attr("int32"));
      View ov;
      ov.open(out, 'i', true);
      if (int rc = XRVgetintattrlist(m, cname, n, ind, n ? ov.data<int>() : nullptr)) raise_tavrix(rc, owner);
      break;
    }
    case kDbl: {
      out = numpy.attr("empty")(n, nb::arg("dtype") = numpy.attr("float64"));
      View ov;
      ov.open(out, 'd', true);
      double *d = n ? ov.data<double>() : nullptr;
      if (int rc = XRVgetdblattrlist(m, cname, n, ind, d)) raise_tavrix(rc, owner);
      const double inf = xrv_double("INFINITY"), undef = xrv_double("UNDEFINED");
      for (int k = 0; k < n; ++k) {
        if (d[k] == undef) continue;
        if (d[k] >= inf) d[k] = std::numeric_limits<double>::infinity();
        else if (d[k] <= -inf) d[k] = -std::numeric_limits<double>::infinity();
      }
      break;
    }
    case kChar: {
      std::string buf((size_t)n, '\0');
      if (int rc = XRVgetcharattrlist(m, cname, n, ind, n ? buf.data() : nullptr)) raise_tavrix(rc, owner);
      for (char c : buf)
        if ((signed char)c < 0) raise_py(PyExc_ValueError, "chr() arg not in range(0x110000)");
      nb::object b = nb::bytes(buf.data(), buf.size());
      out = numpy.attr("frombuffer")(b, nb::arg("dtype") = "S1").attr("astype")("U1");
      break;
    }
    default: {
      std::vector<char *> v((size_t)n, nullptr);
      if (int rc = XRVgetstrattrlist(m, cname, n, ind, n ? v.data() : nullptr)) raise_tavrix(rc, owner);
      out = empty_obj(nb::make_tuple(n));
      View ov;
      ov.open(out, 'O', true);
      PyObject **p = ov.data<PyObject *>();
      for (int k = 0; k < n; ++k) {
        nb::object s = str_from_lib(v[(size_t)k]);
        Py_XDECREF(p[k]);
        p[k] = s.release().ptr();
      }
      break;
    }
  }
  return out.attr("reshape")(shape);
}

namespace {

// A full-shape ndarray's values, flattened in C order, as the typed array the
// list-write utility reads natively; other dtypes go as a list of the
// elements, unconverted.
nb::object flat_values(nb::handle value, int attrtype) {
  nb::object numpy = np();
  nb::object flat = numpy.attr("ascontiguousarray")(value).attr("reshape")(-1);
  nb::object kind = field(field(flat, "dtype"), "kind");
  std::string k = pystr(kind);
  if (attrtype == kDbl && (k == "f" || k == "i" || k == "u" || k == "b"))
    return flat.attr("astype")(numpy.attr("float64"));
  if (attrtype == kInt && (k == "i" || k == "u" || k == "b"))
    return flat.attr("astype")(numpy.attr("int64"));
  return flat.attr("tolist")();
}

// n copies of one value: a typed array for numbers, a list otherwise.
nb::object repeated(nb::handle v, Py_ssize_t n, int attrtype) {
  nb::object numpy = np();
  if (attrtype == kDbl && PyFloat_Check(v.ptr()))
    return numpy.attr("full")(n, v, nb::arg("dtype") = numpy.attr("float64"));
  nb::list l = nb::steal<nb::list>(PyList_New(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    Py_INCREF(v.ptr());
    PyList_SET_ITEM(l.ptr(), i, v.ptr());
  }
  return l;
}

}  // namespace

nb::object attr_flat_value(nb::handle self, nb::handle value, int attrtype, nb::handle shape) {
  nb::object numpy = np();
  Py_ssize_t n = nb::cast<Py_ssize_t>(numpy.attr("prod")(shape, nb::arg("dtype") = "i"));
  if (PyUnicode_Check(value.ptr())) return repeated(value, n, attrtype);
  if (is_ndarray(value)) {
    if (size_of(value) == 1) return repeated(nb::float_(to_float(value.attr("item")())), n, attrtype);
    if (!py_eq(shape_of(value), shape)) raise_py(PyExc_AttributeError, "Shape mismatch");
    return flat_values(value, attrtype);
  }
  double d;
  if (try_float(value, &d)) return repeated(nb::float_(d), n, attrtype);
  if (lx::is_iterable(value)) {
    nb::object L = nb::steal(PySequence_List(value.ptr()));
    if (!L.is_valid()) raise_pending();
    if (nb::len(L) == 1) {
      if (PyList_Check(value.ptr()) || PyTuple_Check(value.ptr())) {
        PyObject *r = PySequence_Repeat(value.ptr(), n);
        if (!r) raise_pending();
        return nb::steal(r);
      }
      PyErr_Format(PyExc_TypeError, "unsupported operand type(s) for *: '%.200s' and 'int'",
                   Py_TYPE(value.ptr())->tp_name);
      throw nb::python_error();
    }
    nb::tuple shp = nb::borrow<nb::tuple>(shape);
    if (nb::len(shp) != 1 || nb::cast<Py_ssize_t>(shp[0]) != (Py_ssize_t)nb::len(L))
      raise_py(PyExc_AttributeError, "Shape mismatch");
    return L;
  }
  (void)self;
  raise_py(PyExc_AttributeError, "Use scalar or ndarray to set attribute");
}

bool without_model(nb::handle self, nb::handle arr) {
  if (!field(self, "_cmodel").is_none()) return false;
  if (nb::cast<Py_ssize_t>(field(arr, "size")) > 0) raise_tavrix(0, "Model has already been freed");
  return true;
}

nb::object attr_info(nb::handle self, nb::handle attrname) {
  return global("_getattrinfo")(self, attrname);
}

void attr_array_write(nb::handle owner, nb::handle attrname, int attrtype, nb::handle idxarr,
                      nb::handle flatvalue) {
  if (ptr_of(field(owner, "_cmodel")) == nullptr) raise_tavrix(0, "Model has already been freed");
  nb::object idx = require(idxarr, np().attr("int32")).attr("reshape")(-1);
  global("_settypedattrlist")(owner, attrname, attrtype, idx, flatvalue);
}

}  // namespace tvx
