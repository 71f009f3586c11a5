// MVar: a numpy object array of Var handles.  Construction, shape and element
// access are here; the attribute arrays, arithmetic and sums belong to the
// matrix-variable operations, which are not built yet.
#include "core.h"

namespace tvx {

namespace {

const char *kMVarDoc =
    "Matrix variable handle, acting as an array of Var objects.\n"
    "\n"
    "You create such objects through Model.addMVar() or MVar.fromlist().\n"
    "Its concepts, properties and methods follow those of numpy's ndarray; see\n"
    "the numpy documentation for the meaning of shape, dimensions and\n"
    "broadcasting.\n";

nb::object np() { return nb::module_::import_("numpy"); }
nb::object arr_of(nb::handle self) { return nb::borrow(self).attr("_vararr"); }

void set_plain(nb::handle self, const char *name, nb::handle value) {
  nb::str n(name);
  if (PyObject_GenericSetAttr(self.ptr(), n.ptr(), value.ptr()) < 0) raise_pending();
}

void mvar_init(nb::handle self, nb::object arr) {
  if (isinstance_of(arr, global("Var"))) {
    nb::module_::import_("warnings").attr("warn")(
        "The MVar constructor is deprecated, use MVar.fromvar instead",
        nb::handle(PyExc_DeprecationWarning));
    nb::list l;
    l.append(arr);
    arr = l;
  } else if (!isinstance_of(arr, np().attr("ndarray"))) {
    nb::module_::import_("warnings").attr("warn")(
        "The MVar constructor is deprecated, use MVar.fromlist instead",
        nb::handle(PyExc_DeprecationWarning));
  }
  nb::object copy = np().attr("array")(arr, nb::arg("copy") = true);
  nb::object cmodel = nb::none();
  if (nb::cast<Py_ssize_t>(copy.attr("size")) > 0) cmodel = copy.attr("flat")[nb::int_(0)].attr("_cmodel");
  set_plain(self, "_vararr", copy);
  set_plain(self, "_cmodel", cmodel);
}

nb::object make(nb::handle arr) { return global("MVar")(arr); }

// A 0-d object array holding `item`, made without numpy inspecting the item.
nb::object zero_d(nb::handle item) {
  nb::object a = np().attr("empty")(nb::tuple(), nb::arg("dtype") = "O");
  a[nb::tuple()] = item;
  return a;
}

nb::object mvar_fromlist(nb::object varlist) {
  nb::object numpy = np();
  nb::object Var = global("Var");
  nb::object array;
  bool fast = false;
  if (PyList_Check(varlist.ptr())) {
    nb::object ver = numpy.attr("lib").attr("NumpyVersion")(numpy.attr("__version__"));
    fast = PyObject_RichCompareBool(ver.ptr(), nb::str("1.23.0").ptr(), Py_GE) == 1;
    if (fast)
      for (nb::handle item : varlist)
        if (!isinstance_of(item, Var)) {
          fast = false;
          break;
        }
  }
  if (fast) {
    array = numpy.attr("fromiter")(varlist, nb::arg("count") = nb::len(varlist), nb::arg("dtype") = "O");
  } else {
    array = numpy.attr("array")(varlist, nb::arg("dtype") = "O");
    for (nb::handle el : array.attr("flat"))
      if (!isinstance_of(el, Var))
        raise_py(PyExc_ValueError, "MVar.fromlist expects a list of Vars, '" + pystr(el) +
                                       "' is not valid input");
  }
  return make(array);
}

nb::object mvar_getitem(nb::handle self, nb::handle obj) {
  nb::object r = arr_of(self)[obj];
  if (isinstance_of(r, global("Var"))) r = zero_d(r);
  return make(r);
}

nb::object mvar_idxarr(nb::handle self) {
  nb::object numpy = np();
  nb::object arr = arr_of(self);
  nb::object out = numpy.attr("empty_like")(arr, nb::arg("dtype") = numpy.attr("int32"));
  nb::list idx;
  for (nb::handle el : arr.attr("flat")) idx.append(el.attr("_colno"));
  out.attr("flat")[nb::slice(nb::none(), nb::none(), nb::none())] = idx;
  return out;
}

// Names starting with an underscore are the object's own attributes; every
// other name is a variable attribute, read and written as arrays.
nb::object mvar_getattr(nb::handle self, nb::str name) {
  if (PyUnicode_GetLength(name.ptr()) > 0 && PyUnicode_ReadChar(name.ptr(), 0) == '_')
    raise_py(PyExc_AttributeError, "'MVar' object has no attribute '" + pystr(name) + "'");
  raise_py(PyExc_NotImplementedError, "MVar.__getattr__ is not supported yet");
}

void mvar_setattr(nb::handle self, nb::str name, nb::object value) {
  if (PyUnicode_GetLength(name.ptr()) > 0 && PyUnicode_ReadChar(name.ptr(), 0) == '_') {
    if (PyObject_GenericSetAttr(self.ptr(), name.ptr(), value.ptr()) < 0) raise_pending();
    return;
  }
  raise_py(PyExc_NotImplementedError, "MVar.__setattr__ is not supported yet");
}

const StubMember kStubsA[] = {
    {"__dir__", "self", StubKind::Method},
    {"__repr__", "self", StubKind::Method},
};
const StubMember kStubsB[] = {
    {"__mul__", "self, other", StubKind::Method},
    {"__pow__", "self, other", StubKind::Method},
    {"__matmul__", "self, other", StubKind::Method},
    {"__add__", "self, other", StubKind::Method},
    {"__radd__", "self, other", StubKind::Method},
    {"__sub__", "self, other", StubKind::Method},
    {"__rsub__", "self, other", StubKind::Method},
    {"__rmul__", "self, other", StubKind::Method},
    {"__rmatmul__", "self, other", StubKind::Method},
    {"__neg__", "self", StubKind::Method},
    {"__pos__", "self", StubKind::Method},
    {"__truediv__", "self, other", StubKind::Method},
};
const StubMember kStubsC[] = {
    {"_toexpr", "self", StubKind::Method},
};
const StubMember kStubsD[] = {
    {"sum", "self, axis=None", StubKind::Method},
};
const StubMember kStubsE[] = {
    {"_indexed_data", "self, a, dtype", StubKind::Method},
    {"getAttr", "self, attrname", StubKind::Method},
    {"setAttr", "self, attrname, value", StubKind::Method},
    {"prefetchAttr", "self, attrname", StubKind::Method},
};
const StubMember kStubsF[] = {
    {"__le__", "self, rhs", StubKind::Method},
    {"__ge__", "self, rhs", StubKind::Method},
    {"__eq__", "self, rhs", StubKind::Method},
    {"__ne__", "self, rhs", StubKind::Method},
};

}  // namespace

void init_mvar(nb::module_ &) {
  nb::object cls = make_class("MVar", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), kMVarDoc);
  cls.attr("__array_priority__") = nb::int_(100);
  method(cls, "__init__", &mvar_init, na("arr"));
  define_stubs(cls, "MVar", kStubsA);
  method(cls, "copy", [](nb::handle self) { return make(arr_of(self)); });
  method(cls, "tolist", [](nb::handle self) { return arr_of(self).attr("tolist")(); });
  static_method(cls, "fromlist", &mvar_fromlist, na("varlist"));
  static_method(cls, "fromvar", [](nb::object var) {
    return make(zero_d(var));
  }, na("var"));
  method(cls, "transpose", [](nb::handle self) { return make(arr_of(self).attr("transpose")()); });
  ro_property(cls, "T", [](nb::handle self) { return nb::borrow(self).attr("transpose")(); });
  method(cls, "reshape", [](nb::handle self, nb::args shape, nb::object order) {
    nb::object r = arr_of(self).attr("reshape")(*shape, nb::arg("order") = order);
    return make(r);
  }, nb::arg("shape"), nb::kw_only(), na("order") = "C");
  method(cls, "__getitem__", &mvar_getitem, na("obj"));
  method(cls, "item", [](nb::handle self) { return arr_of(self).attr("item")(); });
  ro_property(cls, "_typename", [](nb::handle) { return nb::str("MVar"); });
  ro_property(cls, "_typeenum", [](nb::handle) { return nb::int_(1); });
  method(cls, "__getattr__", &mvar_getattr, na("name"));
  method(cls, "__setattr__", &mvar_setattr, na("name"), na("value"));
  define_stubs(cls, "MVar", kStubsB);
  method(cls, "_squeeze", [](nb::handle self, nb::object axis) {
    return make(arr_of(self).attr("squeeze")(nb::arg("axis") = axis));
  }, na("axis") = nb::none());
  define_stubs(cls, "MVar", kStubsC);
  method(cls, "_idxarr", &mvar_idxarr);
  define_stubs(cls, "MVar", kStubsD);
  method(cls, "diagonal", [](nb::handle self, nb::object offset, nb::object axis1, nb::object axis2) {
    return make(arr_of(self).attr("diagonal")(offset, axis1, axis2));
  }, na("offset") = 0, na("axis1") = 0, na("axis2") = 1);
  define_stubs(cls, "MVar", kStubsE);
  ro_property(cls, "shape", [](nb::handle self) -> nb::object { return arr_of(self).attr("shape"); },
              "The shape of the matrix variable, as a tuple of ints");
  ro_property(cls, "ndim", [](nb::handle self) -> nb::object { return arr_of(self).attr("ndim"); },
              "The number of dimensions of this matrix variable");
  ro_property(cls, "size", [](nb::handle self) -> nb::object { return arr_of(self).attr("size"); },
              "The number of elements in this matrix variable");
  define_stubs(cls, "MVar", kStubsF);
  // Equality is defined without a hash: instances are unhashable.
  cls.attr("__hash__") = nb::none();
  state().MVar = cls;
  bind("MVar", cls);
}

}  // namespace tvx
