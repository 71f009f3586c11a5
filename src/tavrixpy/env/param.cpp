// ParamClass: attribute-style access to the parameters of one environment.
#include "env/env.h"

namespace tvx {

namespace {

// The environment, read from the instance itself: an object made without
// its constructor (as copying does) has none, and asking for it must not
// come back through __getattr__.
nb::object pc_env(nb::handle self) {
  PyObject *env = PyObject_GenericGetAttr(self.ptr(), nb::str("_ParamClass__env").ptr());
  if (!env) raise_pending();
  return nb::steal(env);
}

// This assignment passes through pc_setattr, whose underscore branch stores it on the instance.
// The other branch would need the environment that is just being set.
void pc_init(nb::handle self, nb::object env) { self.attr("_ParamClass__env") = env; }

// Python calls __getattr__ only after normal lookup has failed, so a method or instance attribute
// hides a parameter of the same name. Item 2 of the record is the parameter's current value.
nb::object pc_getattr(nb::handle self, nb::str name) {
  nb::object rec = pc_env(self).attr("_getParamInfo")(name);
  if (rec.is_none())
    raise_py(PyExc_AttributeError,
             nb::cast<std::string>(nb::str("No parameter named '{}'").attr("format")(name)));
  return rec[2];
}

// A leading underscore marks an ordinary instance attribute; other names become parameter changes.
// So p.TimeLimit = 10 calls setParam("TimeLimit", 10), while p._x = 10 leaves the environment
// alone. The empty name, possible through setattr(), is refused before its first character is
// read.
void pc_setattr(nb::handle self, nb::str name, nb::object value) {
  if (PyUnicode_GetLength(name.ptr()) == 0) raise_py(PyExc_IndexError, "string index out of range");
  if (PyUnicode_ReadChar(name.ptr(), 0) == '_') {
    if (PyObject_GenericSetAttr(self.ptr(), name.ptr(), value.ptr()) < 0) raise_pending();
    return;
  }
  pc_env(self).attr("setParam")(name, value);
}

// Merges the class's names, the instance's own attributes and the parameter names. The set removes
// duplicates, and the list is sorted because a set has no useful order.
nb::list pc_dir(nb::handle self) {
  nb::object names = pc_env(self).attr("_paramlist")("*");
  nb::set all;
  nb::object cls = nb::borrow(reinterpret_cast<PyObject *>(Py_TYPE(self.ptr())));
  for (nb::handle n : nb::steal(PyObject_Dir(cls.ptr()))) all.add(n);
  // An instance without a dictionary makes this call fail with an error set, which the else branch
  // clears so that it does not surface in a later call.
  nb::object d = nb::steal(PyObject_GenericGetDict(self.ptr(), nullptr));
  if (d.is_valid())
    for (nb::handle k : d) all.add(k);
  else
    PyErr_Clear();
  for (nb::handle n : names) all.add(nb::str(n));
  nb::list out = nb::steal<nb::list>(PySequence_List(all.ptr()));
  out.sort();
  return out;
}

nb::str pc_changelist(nb::handle self) { return env_changelist(pc_env(self)); }

nb::str pc_repr(nb::handle self) {
  return nb::str(nb::str("<tavrixpy.ParamClass: ") + nb::str(self.attr("_getChangeList")()) + nb::str(">"));
}

}  // namespace

void init_param(nb::module_ &m, const char *doc) {
  nb::object cls = make_class("ParamClass", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), doc);
  method(cls, "__init__", &pc_init, na("env"));
  method(cls, "__repr__", &pc_repr);
  method(cls, "__dir__", &pc_dir);
  method(cls, "__getattr__", &pc_getattr, na("name"));
  method(cls, "__setattr__", &pc_setattr, na("name"), na("value"));
  method(cls, "_getChangeList", &pc_changelist);
  bind("ParamClass", cls);
  (void)m;
}

}  // namespace tvx
