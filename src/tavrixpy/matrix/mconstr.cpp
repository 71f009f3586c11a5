// MConstr: a numpy object array of Constr handles.  Construction and shape
// are here; indexing, printing and the attribute arrays belong to the matrix
// model-building operations, which are not built yet.
#include "matrix/mconstr.h"

#include <string>

namespace tvx {

namespace {

bool starts_with_underscore(nb::handle name) {
  return PyUnicode_GetLength(name.ptr()) > 0 && PyUnicode_ReadChar(name.ptr(), 0) == '_';
}

void set_plain(nb::handle self, const char *name, nb::handle value) {
  nb::str n(name);
  if (PyObject_GenericSetAttr(self.ptr(), n.ptr(), value.ptr()) < 0) raise_pending();
}

}  // namespace

nb::object define_mconstr_class(const MConstrSpec &spec) {
  const std::string cls_name = spec.cls;
  const std::string field = spec.field;
  // MGenConstr is written without a base list.
  nb::object bases = spec.countname ? nb::object(nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))))
                                    : nb::object(nb::tuple());
  nb::object cls = make_class(spec.cls, bases, spec.doc);
  auto arr = [field](nb::handle self) -> nb::object { return nb::borrow(self).attr(field.c_str()); };
  auto stub = [&](const char *name, const char *args, StubKind kind = StubKind::Method) {
    StubMember m{name, args, kind};
    define_stubs(cls, spec.cls, &m, 1);
  };
  // Stores the array as given (no copy); the model handle is its first
  // element's.
  method(cls, "__init__", [field](nb::handle self, nb::object constrarr) {
    if (!Py_OptimizeFlag &&
        !isinstance_of(constrarr, nb::module_::import_("numpy").attr("ndarray")))
      raise_py(PyExc_AssertionError, "");
    nb::object cmodel = nb::none();
    if (nb::cast<Py_ssize_t>(constrarr.attr("size")) > 0)
      cmodel = constrarr.attr("flat")[nb::int_(0)].attr("_cmodel");
    set_plain(self, "_cmodel", cmodel);
    set_plain(self, field.c_str(), constrarr);
  }, na(spec.ctorarg));
  stub("__dir__", "self");
  stub("__repr__", "self");
  auto getattr_fn = [cls_name](nb::handle, nb::str name) -> nb::object {
    if (starts_with_underscore(name))
      raise_py(PyExc_AttributeError, "'" + cls_name + "' object has no attribute '" + pystr(name) + "'");
    raise_py(PyExc_NotImplementedError, cls_name + ".__getattr__ is not supported yet");
  };
  auto setattr_fn = [cls_name](nb::handle self, nb::str name, nb::object value) {
    if (!starts_with_underscore(name))
      raise_py(PyExc_NotImplementedError, cls_name + ".__setattr__ is not supported yet");
    if (PyObject_GenericSetAttr(self.ptr(), name.ptr(), value.ptr()) < 0) raise_pending();
  };
  auto item = [arr](nb::handle self) -> nb::object { return arr(self).attr("item")(); };
  auto tolist = [arr](nb::handle self) -> nb::object { return arr(self).attr("tolist")(); };
  auto shape = [arr](nb::handle self) -> nb::object { return arr(self).attr("shape"); };
  auto size = [arr](nb::handle self) -> nb::object { return arr(self).attr("size"); };
  auto ndim = [arr](nb::handle self) -> nb::object { return arr(self).attr("ndim"); };
  auto tname = [cls_name](nb::handle) -> nb::object { return nb::str(cls_name.c_str()); };
  int te = spec.typeenum;
  auto tenum = [te](nb::handle) -> nb::object { return nb::int_(te); };
  std::string listargs = std::string("cls, ") + spec.listarg;
  static std::string keep[3];  // the signature texts outlive this call
  if (spec.countname) {
    // MConstr and MQConstr.
    stub("__getitem__", "self, obj");
    method(cls, "__getattr__", getattr_fn, na("name"));
    method(cls, "__setattr__", setattr_fn, na("name"), na("value"));
    method(cls, "item", item);
    stub("_idxarr", "self");
    stub(spec.countname, "self");
    method(cls, "tolist", tolist);
    StubMember fl{"fromlist", nullptr, StubKind::Class};
    std::string &sig = keep[spec.typeenum == 2 ? 0 : 1];
    sig = listargs;
    fl.args = sig.c_str();
    define_stubs(cls, spec.cls, &fl, 1);
    stub("getAttr", "self, attrname");
    stub("setAttr", "self, attrname, value");
    stub("prefetchAttr", "self, attrname");
    ro_property(cls, "shape", shape);
    ro_property(cls, "size", size);
    ro_property(cls, "ndim", ndim);
    ro_property(cls, "_typename", tname);
    ro_property(cls, "_typeenum", tenum);
  } else {
    // MGenConstr.
    ro_property(cls, "shape", shape);
    ro_property(cls, "size", size);
    ro_property(cls, "ndim", ndim);
    method(cls, "item", item);
    method(cls, "tolist", tolist);
    StubMember fl{"fromlist", nullptr, StubKind::Class};
    keep[2] = listargs;
    fl.args = keep[2].c_str();
    define_stubs(cls, spec.cls, &fl, 1);
    ro_property(cls, "_typename", tname);
    ro_property(cls, "_typeenum", tenum);
    stub("__getitem__", "self, obj");
    stub("_idxarr", "self");
    stub("getAttr", "self, attrname");
    stub("setAttr", "self, attrname, value");
    method(cls, "__getattr__", getattr_fn, na("name"));
    method(cls, "__setattr__", setattr_fn, na("name"), na("value"));
  }
  bind(spec.cls, cls);
  return cls;
}

void init_mconstr(nb::module_ &) {
  static const MConstrSpec spec{
      "MConstr",
      "Matrix constraint handle, acting as an array of Constr objects.\n"
      "\n"
      "You normally receive such objects from Model.addConstr() given an\n"
      "MLinExpr (or from Model.addMConstr()) rather than build them directly.\n",
      "_constrarr", "constrarr", "constrlist", "_numrows", 2, true};
  state().MConstr = define_mconstr_class(spec);
}

}  // namespace tvx
