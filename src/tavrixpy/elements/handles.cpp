// The five element handle classes: construction, index codes, type
// information and attribute routing.
#include "elements/handles.h"

#include <cstring>
#include <string>

namespace tvx {

HandleTypes &handle_types() {
  static HandleTypes t;
  return t;
}

bool is_handle(nb::handle o) {
  const HandleTypes &t = handle_types();
  PyTypeObject *tp = Py_TYPE(o.ptr());
  if (tp == t.var || tp == t.constr || tp == t.sos || tp == t.qconstr || tp == t.genconstr) return true;
  return is_var(o) || is_constr(o) || is_sos(o) || is_qconstr(o) || is_genconstr(o);
}

namespace {

PyTypeObject *type_for(int elemtype) {
  const HandleTypes &t = handle_types();
  switch (elemtype) {
    case ELEM_VAR: return t.var;
    case ELEM_CONSTR: return t.constr;
    case ELEM_SOS: return t.sos;
    case ELEM_QCONSTR: return t.qconstr;
    default: return t.genconstr;
  }
}

// Index field name and Python-visible class name per element type.
struct Spec {
  const char *cls, *field, *ctorarg;
  int elem;
};

// Assignment: names starting with "_" are the handle's own (the capsule and
// the index field natively, everything else in the instance dictionary);
// every other name is a library attribute.
template <int Elem>
void handle_setattr(nb::handle self, nb::str name, nb::object value) {
  Py_ssize_t n = PyUnicode_GetLength(name.ptr());
  if (n < 0) raise_pending();
  if (n == 0) raise_py(PyExc_IndexError, "string index out of range");
  if (PyUnicode_ReadChar(name.ptr(), 0) == '_') {
    const char *s = PyUnicode_AsUTF8(name.ptr());
    Handle *h = handle_of(self);
    static const char *field = Elem == ELEM_VAR      ? "_colno"
                               : Elem == ELEM_CONSTR ? "_rowno"
                               : Elem == ELEM_SOS    ? "_sosno"
                               : Elem == ELEM_QCONSTR ? "_qconstrno"
                                                      : "_genconstrno";
    if (strcmp(s, "_cmodel") == 0) {
      h->cmodel = value;
      return;
    }
    if (strcmp(s, field) == 0) {
      h->index = nb::cast<int>(value);
      return;
    }
    PyObject *dict = PyObject_GenericGetDict(self.ptr(), nullptr);
    if (!dict) raise_pending();
    int rc = PyDict_SetItem(dict, name.ptr(), value.ptr());
    Py_DECREF(dict);
    if (rc < 0) raise_pending();
    return;
  }
  self.attr("setAttr")(name, value);
}

nb::object handle_getattr(nb::handle self, nb::str name) {
  return self.attr("getAttr")(name);
}

template <int Elem>
nb::list handle_dir(nb::handle self) {
  nb::object attrs = global("_attrlist")(handle_of(self)->cmodel, Elem);
  nb::set all;
  nb::object cls = nb::borrow(reinterpret_cast<PyObject *>(Py_TYPE(self.ptr())));
  for (nb::handle n : nb::steal(PyObject_Dir(cls.ptr()))) all.add(n);
  nb::dict d = nb::steal<nb::dict>(PyObject_GenericGetDict(self.ptr(), nullptr));
  for (auto kv : d) all.add(kv.first);
  for (nb::handle a : attrs) all.add(a);
  nb::list out = nb::steal<nb::list>(PySequence_List(all.ptr()));
  out.sort();
  return out;
}

template <class T, int Elem>
nb::class_<T> define_handle(nb::module_ &m, const char *name, const char *field, const char *ctorarg,
                            const char *doc) {
  nb::class_<T> cls(m, name, nb::dynamic_attr(), doc);
  cls.def("__init__",
          [](T *self, nb::object cmodel, int index) { new (self) T{{cmodel, index}}; },
          na("cmodel"), nb::arg(ctorarg));
  cls.def("__cindex__", [](T &self) { return cindex_of(self.index); });
  cls.def_prop_rw(
      "_cmodel", [](T &self) { return self.cmodel; },
      [](T &self, nb::object v) { self.cmodel = v; });
  cls.def_prop_rw(
      field, [](T &self) { return self.index; }, [](T &self, int v) { self.index = v; });
  cls.def_prop_ro("_typename", [name](T &) { return name; });
  cls.def_prop_ro("_typeenum", [](T &) { return Elem; });
  cls.def("__getattr__", &handle_getattr, na("name"));
  cls.def("__setattr__", &handle_setattr<Elem>, na("name"), na("value"));
  cls.def("__dir__", &handle_dir<Elem>);
  cls.def("getAttr", [](nb::handle self, nb::object attrname) -> nb::object {
    return global("_getattr")(self, attrname);
  }, na("attrname"));
  cls.def("setAttr", [](nb::handle self, nb::object attrname, nb::object newval) {
    global("_setattr")(self, attrname, newval);
  }, na("attrname"), na("newval"));
  cls.def("prefetchAttr", [](nb::handle self, nb::object attrname) {
    global("_prefetchattr")(self, attrname);
  }, na("attrname"));
  return cls;
}

int count_attr(const Handle &h, const char *attr) {
  int count = 0;
  XRVmodel *model = h.cmodel.is_none() ? nullptr : model_of(h);
  XRVgetintattr(model, attr, &count);
  return count;
}

}  // namespace

nb::object make_handle(int elemtype, nb::handle cmodel, int index) {
  PyTypeObject *tp = type_for(elemtype);
  nb::object obj = nb::inst_alloc(nb::handle(reinterpret_cast<PyObject *>(tp)));
  new (nb::inst_ptr<Handle>(obj)) Handle{nb::borrow(cmodel), index};
  nb::inst_mark_ready(obj);
  return obj;
}

void init_var(nb::module_ &m) {
  auto cls = define_handle<VarH, ELEM_VAR>(m, "Var", "_colno", "colno",
      "Tavrix variable object.  Commonly used attributes include:\n"
      "  obj: linear objective coefficient\n  lb: lower bound\n  ub: upper bound\n"
      "  varName: variable name\n  vType: variable type\n  x: solution value\n"
      "  rc: reduced cost\n  xn: solution value in an alternate MIP solution\n\n"
      "Use help(XRV.attr) for a list of all attributes.  Attribute changes take\n"
      "effect after the next Model.update() or Model.optimize().");
  cls.def("__numcols__", [](VarH &self) { return count_attr(self, "NumVars"); });
  cls.def_prop_ro("index", [](VarH &self) { return cindex_of(self.index); },
                  "Index of the variable in the model: -2 removed, -1 not in the model,\n"
                  "0 or more its index.");
  handle_types().var = reinterpret_cast<PyTypeObject *>(cls.ptr());
  state().Var = cls;
}

void init_constr(nb::module_ &m) {
  auto cls = define_handle<ConstrH, ELEM_CONSTR>(m, "Constr", "_rowno", "rowno",
      "Tavrix constraint object.  Commonly used attributes include:\n"
      "  sense: constraint sense\n  rhs: right-hand side\n  constrName: constraint name\n"
      "  pi: dual value\n  slack: slack value\n\n"
      "Use help(XRV.attr) for a list of all attributes.  Attribute changes take\n"
      "effect after the next Model.update() or Model.optimize().");
  cls.def("__numrows__", [](ConstrH &self) { return count_attr(self, "NumConstrs"); });
  cls.def_prop_ro("index", [](ConstrH &self) { return cindex_of(self.index); },
                  "Index of the constraint in the model: -2 removed, -1 not in the model,\n"
                  "0 or more its index.");
  handle_types().constr = reinterpret_cast<PyTypeObject *>(cls.ptr());
  state().Constr = cls;
}

void init_sos(nb::module_ &m) {
  auto cls = define_handle<SOSH, ELEM_SOS>(m, "SOS", "_sosno", "sosno",
      "Tavrix SOS constraint object.  Commonly used attributes include:\n"
      "  IISSOS: whether the SOS constraint is part of the IIS\n");
  cls.def_prop_ro("index", [](SOSH &self) { return cindex_of(self.index); },
                  "Index of the SOS constraint in the model: -2 removed, -1 not in the\n"
                  "model, 0 or more its index.");
  handle_types().sos = reinterpret_cast<PyTypeObject *>(cls.ptr());
  state().SOS = cls;
}

void init_qconstr(nb::module_ &m) {
  auto cls = define_handle<QConstrH, ELEM_QCONSTR>(m, "QConstr", "_qconstrno", "qconstrno",
      "Tavrix quadratic constraint object.  Commonly used attributes include:\n"
      "  QCSense: constraint sense\n  QCRHS: right-hand side\n  QCName: constraint name\n"
      "  QCPi: dual value\n  QCSlack: slack value\n\n"
      "Use help(XRV.attr) for a list of all attributes.  Attribute changes take\n"
      "effect after the next Model.update() or Model.optimize().");
  handle_types().qconstr = reinterpret_cast<PyTypeObject *>(cls.ptr());
  state().QConstr = cls;
}

void init_genconstr(nb::module_ &m) {
  auto cls = define_handle<GenConstrH, ELEM_GENCONSTR>(m, "GenConstr", "_genconstrno", "genconstrno",
      "Tavrix general constraint object.  Commonly used attributes include:\n"
      "  GenConstrName: constraint name\n  GenConstrType: constraint type\n"
      "  FuncPieces: number of pieces of a function constraint\n\n"
      "Use help(XRV.attr) for a list of all attributes.  Attribute changes take\n"
      "effect after the next Model.update() or Model.optimize().");
  handle_types().genconstr = reinterpret_cast<PyTypeObject *>(cls.ptr());
  state().GenConstr = cls;
}

}  // namespace tvx
