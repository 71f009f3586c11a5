// The five element handle classes: construction, index codes, type
// information and attribute routing.
#include "elements/handles.h"

#include <structmember.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

namespace tvx {

// Builds the five Python classes for model elements and the objects behind them, each pairing a
// model capsule with an index code. define_handle makes a class from shared slots, and each init
// function adds its own methods and records the type in the table returned here. make_handle and
// the is_ tests read that table, so the init functions must run first. Reads that normal lookup
// cannot answer go to getAttr, and assigned names go to setAttr unless they start with an
// underscore. Representations, hash and sameAs work from the index code, some after comparing it
// with the model's element count.
HandleTypes &handle_types() {
  static HandleTypes t;
  return t;
}

// Accepts any of the five classes, not just the one whose method is running: a Constr passed as
// self to a Var method gets through. Code that depends on the element type needs its own test.
Handle *checked_handle(nb::handle o) {
  if (!is_handle(o))
    raise_py(PyExc_TypeError, std::string("descriptor requires an element handle, not '") +
                                  Py_TYPE(o.ptr())->tp_name + "'");
  return handle_of(o);
}

bool is_handle(nb::handle o) {
  const HandleTypes &t = handle_types();
  PyTypeObject *tp = Py_TYPE(o.ptr());
  // Plain instances are settled by five pointer comparisons. Instances of Python subclasses, and
  // objects that are no handle at all, fall through to the tests below, which also look at the
  // base classes.
  if (tp == t.var || tp == t.constr || tp == t.sos || tp == t.qconstr || tp == t.genconstr) return true;
  return is_var(o) || is_constr(o) || is_sos(o) || is_qconstr(o) || is_genconstr(o);
}

namespace {

PyObject *handle_ensure_dict(PyObject *self);

PyTypeObject *type_for(int elemtype) {
  const HandleTypes &t = handle_types();
  switch (elemtype) {
    case ELEM_VAR: return t.var;
    case ELEM_CONSTR: return t.constr;
    case ELEM_SOS: return t.sos;
    case ELEM_QCONSTR: return t.qconstr;
    // Besides ELEM_GENCONSTR, this branch takes any unknown number and ELEM_MODEL, so callers must
    // pass one of the five element types.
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
  // The length is checked before the first character is read, because index 0 exists only in a
  // non-empty string. A negative length means that a Python exception is already set.
  Py_ssize_t n = PyUnicode_GetLength(name.ptr());
  if (n < 0) raise_pending();
  if (n == 0) raise_py(PyExc_IndexError, "string index out of range");
  if (PyUnicode_ReadChar(name.ptr(), 0) == '_') {
    const char *s = PyUnicode_AsUTF8(name.ptr());
    Handle *h = checked_handle(self);
    // Elem is a compile-time constant, so each class gets its own field name. On a Var, "_colno"
    // sets the index code, while "_rowno" is an ordinary name that lands in the instance
    // dictionary.
    static const char *field = Elem == ELEM_VAR      ? "_colno"
                               : Elem == ELEM_CONSTR ? "_rowno"
                               : Elem == ELEM_SOS    ? "_sosno"
                               : Elem == ELEM_QCONSTR ? "_qconstrno"
                                                      : "_genconstrno";
    if (strcmp(s, "_cmodel") == 0) {
      // Written straight into the struct. A dictionary entry of this name would stay invisible,
      // since the type's "_cmodel" descriptor has a setter and so takes precedence on reading.
      h->cmodel = value;
      return;
    }
    if (strcmp(s, field) == 0) {
      // The cast throws when the value does not convert to an int, and the old index code then
      // stays in place.
      h->index = nb::cast<int>(value);
      return;
    }
    // The first such name creates the dictionary and hands the object to the cyclic collector. The
    // pointer is borrowed, so nothing is released here.
    PyObject *dict = handle_ensure_dict(self.ptr());
    if (!dict || PyDict_SetItem(dict, name.ptr(), value.ptr()) < 0) raise_pending();
    return;
  }
  // Goes through Python lookup, so a subclass that overrides setAttr also sees plain assignments
  // such as v.ub = 0.0.
  self.attr("setAttr")(name, value);
}

// Installed as __getattr__, which Python calls only after normal lookup has failed. Methods,
// properties and entries of the instance dictionary therefore do not arrive here, but an
// underscore name that was never set does.
nb::object handle_getattr(nb::handle self, nb::str name) {
  return self.attr("getAttr")(name);
}

// Merges three sources: the names on the class, those in the instance dictionary and the attribute
// names known for this element type. The set removes duplicates before the list is sorted.
template <int Elem>
nb::list handle_dir(nb::handle self) {
  nb::object attrs = global("_attrlist")(checked_handle(self)->cmodel, Elem);
  nb::set all;
  // The class is listed instead of self, because PyObject_Dir on self would call this very __dir__
  // again without end.
  nb::object cls = nb::borrow(reinterpret_cast<PyObject *>(Py_TYPE(self.ptr())));
  for (nb::handle n : nb::steal(PyObject_Dir(cls.ptr()))) all.add(n);
  // Reads the field directly; going through handle_ensure_dict would create a dictionary just for
  // listing names.
  if (PyObject *d = reinterpret_cast<HandleObject *>(self.ptr())->dict)
    for (auto kv : nb::borrow<nb::dict>(d)) all.add(kv.first);
  for (nb::handle a : attrs) all.add(a);
  nb::list out = nb::steal<nb::list>(PySequence_List(all.ptr()));
  out.sort();
  return out;
}

// Help texts of getAttr and setAttr, naming typical attributes of the class.
struct AttrHelp {
  const char *get, *set;
};

// The lambda runs once per element type, on the first call, and later calls return the same two
// pointers.
template <int Elem>
const AttrHelp &attr_help() {
  static const AttrHelp help = [] {
    struct Words {
      const char *what, *obj, *get1, *get2, *set1, *val1, *set2, *val2;
    };
    // Each row holds the words for one class, and the val entries are pasted in as Python source
    // text, hence the escaped quotes in the last row. The variable row yields var.setAttr("ub",
    // 0.0) and, in the notes, var.ub = 0.0.
    const Words w =
        Elem == ELEM_VAR      ? Words{"variable", "var", "VarName", "lb", "ub", "0.0", "vType", "XRV.INTEGER"}
        : Elem == ELEM_CONSTR ? Words{"constraint", "constr", "constrName", "sense", "rhs", "1.0", "sense", "XRV.LESS_EQUAL"}
        : Elem == ELEM_SOS    ? Words{"SOS constraint", "sos", "IISSOSForce", "IISSOSForce", "IISSOSForce", "1", "IISSOSForce", "0"}
        : Elem == ELEM_QCONSTR ? Words{"quadratic constraint", "qc", "QCname", "QCsense", "QCrhs", "1.0", "QCsense", "XRV.GREATER_EQUAL"}
                               : Words{"general constraint", "gc", "GenConstrName", "GenConstrName", "GenConstrName", "\"c1\"", "GenConstrName", "\"c2\""};
    std::string get = std::string("ROUTINE:\n  getAttr(attrname)\n\nPURPOSE:\n  Query the value of a ") + w.what +
                      " attribute.\n\nARGUMENTS:\n  attrname (string): The attribute being queried.\n\n"
                      "RETURN VALUE:\n  The current value of the requested attribute.\n\nEXAMPLE:\n  print(" +
                      w.obj + ".getAttr(\"" + w.get1 + "\"))\n  print(" + w.obj + ".getAttr(\"" + w.get2 +
                      "\"))\n\nNOTES:\n  Attribute names are not case sensitive.  The attribute can also be\n"
                      "  read as " + w.obj + "." + w.get2 + ".\n";
    std::string set = std::string("ROUTINE:\n  setAttr(attrname, newval)\n\nPURPOSE:\n  Set the value of a ") + w.what +
                      " attribute.\n\nARGUMENTS:\n  attrname (string): The attribute being modified.\n"
                      "  newval: The desired new value of the attribute.\n\nRETURN VALUE:\n  None.\n\nEXAMPLE:\n  " +
                      w.obj + ".setAttr(\"" + w.set1 + "\", " + w.val1 + ")\n  " + w.obj + ".setAttr(\"" + w.set2 +
                      "\", " + w.val2 + ")\n\nNOTES:\n  Attribute changes take effect lazily, after the next\n"
                      "  Model.update() or Model.optimize().  The attribute can also be set as\n  " +
                      w.obj + "." + w.set1 + " = " + w.val1 + ".\n";
    // The two strings are deliberately left on the heap: the struct keeps bare pointers into them,
    // which must stay valid as long as the docstrings are in use.
    return AttrHelp{(new std::string(get))->c_str(), (new std::string(set))->c_str()};
  }();
  return help;
}

// ---- the extension type ------------------------------------------------------------
PyObject *handle_ensure_dict(PyObject *self) {
  // Returns a borrowed reference, or null with a Python exception set. A caller that passes the
  // dictionary on must add a reference, as get_dict does.
  HandleObject *o = reinterpret_cast<HandleObject *>(self);
  if (!o->dict) {
    o->dict = PyDict_New();
    if (!o->dict) return nullptr;
  }
  // From now on a cycle can run through the dictionary.
  if (!PyObject_GC_IsTracked(self)) PyObject_GC_Track(self);
  return o->dict;
}

// Ignores the constructor arguments, which handle_tp_init parses afterwards.
PyObject *handle_tp_new(PyTypeObject *type, PyObject *, PyObject *) {
  PyObject *self = type->tp_alloc(type, 0);
  if (!self) return nullptr;
  HandleObject *o = reinterpret_cast<HandleObject *>(self);
  // tp_alloc returns zeroed memory, not a constructed C++ object, so the Handle is built in place.
  // A subclass whose __init__ never calls the base still gets a valid handle, with no model and
  // index code -1.
  new (&o->h) Handle{nb::none(), -1};
  o->dict = nullptr;
  return self;
}

template <int Elem>
int handle_tp_init(PyObject *self, PyObject *args, PyObject *kwds) {
  static const char *field = Elem == ELEM_VAR      ? "colno"
                             : Elem == ELEM_CONSTR ? "rowno"
                             : Elem == ELEM_SOS    ? "sosno"
                             : Elem == ELEM_QCONSTR ? "qconstrno"
                                                    : "genconstrno";
  // The second keyword differs by class, as in Var(cmodel=c, colno=3) and Constr(cmodel=c,
  // rowno=3).
  static char *kwlist[] = {const_cast<char *>("cmodel"), const_cast<char *>(field), nullptr};
  PyObject *cmodel = nullptr, *index = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "OO:__init__", kwlist, &cmodel, &index)) return -1;
  int overflow = 0;
  long v = PyLong_AsLongAndOverflow(index, &overflow);
  // -1 is a legal index code as well as the error marker of the conversion, so only a pending
  // exception tells the two apart.
  if (v == -1 && PyErr_Occurred()) return -1;
  // Where long has 64 bits, 3000000000 converts without setting the overflow flag and is caught by
  // the INT_MAX test. Where long has 32 bits, the flag catches it.
  if (overflow || v > INT_MAX || v < INT_MIN) {
    PyErr_SetString(PyExc_OverflowError, "index code out of range");
    return -1;
  }
  HandleObject *o = reinterpret_cast<HandleObject *>(self);
  // Both fields are stored only after all checks have passed, so a failing __init__ leaves the
  // handle as it was.
  o->h.cmodel = nb::borrow(cmodel);
  o->h.index = (int)v;
  return 0;
}

void handle_tp_dealloc(PyObject *self) {
  PyTypeObject *tp = Py_TYPE(self);
  // Must come first, so that the collector cannot traverse an object whose fields are being torn
  // down. The call also accepts handles that were never tracked.
  PyObject_GC_UnTrack(self);
  HandleObject *o = reinterpret_cast<HandleObject *>(self);
  Py_CLEAR(o->dict);
  // The Handle was built with placement new, so its destructor has to be called by hand; this
  // releases the reference to the capsule.
  o->h.~Handle();
  tp->tp_free(self);
  // An instance of a heap type owns a reference to its type. It is dropped last, through the saved
  // pointer, because self is already freed and tp_free was read from the type.
  Py_DECREF(tp);
}

// Reports each reference the object owns, including the one to its type, so that the collector can
// account for cycles through them.
int handle_tp_traverse(PyObject *self, visitproc visit, void *arg) {
  HandleObject *o = reinterpret_cast<HandleObject *>(self);
  Py_VISIT(Py_TYPE(self));
  Py_VISIT(o->dict);
  Py_VISIT(o->h.cmodel.ptr());
  return 0;
}

// Breaks cycles at the dictionary only. The capsule stays until deallocation, so h.cmodel remains
// usable if other code touches the handle during a collection.
int handle_tp_clear(PyObject *self) {
  HandleObject *o = reinterpret_cast<HandleObject *>(self);
  Py_CLEAR(o->dict);
  return 0;
}

// Returns a new reference, and None when the field holds no object.
PyObject *get_cmodel(PyObject *self, void *) {
  PyObject *c = reinterpret_cast<HandleObject *>(self)->h.cmodel.ptr();
  if (!c) c = Py_None;
  Py_INCREF(c);
  return c;
}

int set_cmodel(PyObject *self, PyObject *value, void *) {
  if (!value) {
    PyErr_SetString(PyExc_TypeError, "cannot delete _cmodel");
    return -1;
  }
  reinterpret_cast<HandleObject *>(self)->h.cmodel = nb::borrow(value);
  return 0;
}

PyObject *get_index(PyObject *self, void *) {
  return PyLong_FromLong(reinterpret_cast<HandleObject *>(self)->h.index);
}

// Follows the same conversion and range rules as the constructor. Any int is accepted, negative
// codes included, and nothing compares it with the model.
int set_index(PyObject *self, PyObject *value, void *) {
  if (!value) {
    PyErr_SetString(PyExc_TypeError, "cannot delete the index field");
    return -1;
  }
  int overflow = 0;
  long v = PyLong_AsLongAndOverflow(value, &overflow);
  if (v == -1 && PyErr_Occurred()) return -1;
  if (overflow || v > INT_MAX || v < INT_MIN) {
    PyErr_SetString(PyExc_OverflowError, "index code out of range");
    return -1;
  }
  reinterpret_cast<HandleObject *>(self)->h.index = (int)v;
  return 0;
}

// Merely reading __dict__ creates the dictionary and starts tracking, so code that handles many
// objects should not touch it without need.
PyObject *get_dict(PyObject *self, void *) {
  PyObject *d = handle_ensure_dict(self);
  Py_XINCREF(d);
  return d;
}

int set_dict(PyObject *self, PyObject *value, void *) {
  if (!value || !PyDict_Check(value)) {
    PyErr_SetString(PyExc_TypeError, "__dict__ must be set to a dictionary");
    return -1;
  }
  HandleObject *o = reinterpret_cast<HandleObject *>(self);
  Py_INCREF(value);
  // Installs the new dictionary before releasing the old one, since that release can run Python
  // code that looks at this object again.
  Py_XSETREF(o->dict, value);
  if (!PyObject_GC_IsTracked(self)) PyObject_GC_Track(self);
  return 0;
}

template <int Elem>
nb::object define_handle(nb::module_ &m, const char *name, const char *field, const char *ctorarg,
                         const char *doc) {
  // The type keeps pointers into these tables, so they are static, one set per Elem. They take
  // their values from the first call, so each element type may be defined only once.
  static PyGetSetDef getset[] = {
      {"_cmodel", get_cmodel, set_cmodel, nullptr, nullptr},
      {const_cast<char *>(field), get_index, set_index, nullptr, nullptr},
      {"__dict__", get_dict, set_dict, nullptr, nullptr},
      {nullptr, nullptr, nullptr, nullptr, nullptr}};
  static PyMemberDef members[] = {
      {"__dictoffset__", T_PYSSIZET, (Py_ssize_t)offsetof(HandleObject, dict), READONLY, nullptr},
      {nullptr, 0, 0, 0, nullptr}};
  // The docstring carries the constructor's signature for introspection.
  static std::string fulldoc = std::string(name) + "(cmodel, " + ctorarg + ")\n--\n\n" + doc;
  static std::string qualname = std::string("tavrixpy.") + name;
  static PyType_Slot slots[] = {
      {Py_tp_new, reinterpret_cast<void *>(&handle_tp_new)},
      {Py_tp_init, reinterpret_cast<void *>(&handle_tp_init<Elem>)},
      {Py_tp_dealloc, reinterpret_cast<void *>(&handle_tp_dealloc)},
      {Py_tp_traverse, reinterpret_cast<void *>(&handle_tp_traverse)},
      {Py_tp_clear, reinterpret_cast<void *>(&handle_tp_clear)},
      {Py_tp_getset, getset},
      {Py_tp_members, members},
      {Py_tp_doc, const_cast<char *>(fulldoc.c_str())},
      {0, nullptr}};
  static PyType_Spec spec = {qualname.c_str(), (int)sizeof(HandleObject), 0,
                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC, slots};
  PyObject *tp = PyType_FromModuleAndSpec(m.ptr(), &spec, nullptr);
  if (!tp) raise_pending();
  nb::object cls = nb::steal(tp);
  // Unlike the raw index field, this undoes the coding of a pending removal: code -5 gives 5 - 3 =
  // 2, the former index. Codes from -2 upwards pass unchanged.
  method(cls, "__cindex__", [](nb::handle self) { return cindex_of(checked_handle(self)->index); });
  // The lambda keeps only the pointer, so name must outlive the class; the init functions pass
  // string literals.
  ro_property(cls, "_typename", [name](nb::handle) { return name; });
  ro_property(cls, "_typeenum", [](nb::handle) { return Elem; });
  method(cls, "__getattr__", &handle_getattr, na("name"));
  method(cls, "__setattr__", &handle_setattr<Elem>, na("name"), na("value"));
  method(cls, "__dir__", &handle_dir<Elem>);
  // The module-level function is fetched at call time, not when the class is built, so it may be
  // bound after this point.
  method(cls, "getAttr", [](nb::handle self, nb::object attrname) -> nb::object {
    return global("_getattr")(self, attrname);
  }, na("attrname"), attr_help<Elem>().get);
  method(cls, "setAttr", [](nb::handle self, nb::object attrname, nb::object newval) {
    global("_setattr")(self, attrname, newval);
  }, na("attrname"), na("newval"), attr_help<Elem>().set);
  method(cls, "prefetchAttr", [](nb::handle self, nb::object attrname) {
    global("_prefetchattr")(self, attrname);
  }, na("attrname"));
  nb::setattr(m, name, cls);
  return cls;
}

int count_attr_of(const Handle &h, const char *attr) {
  int count = 0;
  // A model that was freed has no elements left to count.
  XRVmodel *model = (h.cmodel.is_none() || is_released(h.cmodel)) ? nullptr : model_of(h);
  // The return code is ignored, so count keeps its initial 0 when the call does not write a value.
  XRVgetintattr(model, attr, &count);
  return count;
}

// ---- names, representations, hashing and sameness ---------------------------------

// The count of elements of the kind that `code` may index, when the code is
// a library index: an index at or beyond it still awaits the update.
bool awaits_update(const Handle &h, const char *count_attr) {
  // With NumVars at 10 the valid indices are 0 to 9, so index 9 is in the model and index 10 still
  // waits. Codes of -2 and below return false and are left to the caller. On a freed model the
  // count is 0, so each index from 0 up counts as waiting.
  if (h.index == -1) return true;
  return h.index >= 0 && h.index >= count_attr_of(h, count_attr);
}

// (name, is_pending, is_removed) of a variable in any index state.
nb::tuple var_safename(nb::handle self) {
  // The two states without a readable name are dealt with first; VarName is queried only for a
  // variable in the model or one whose removal is pending.
  const Handle &h = *checked_handle(self);
  if (awaits_update(h, "NumVars")) return nb::make_tuple("*Awaiting Model Update*", true, false);
  if (h.index == -2) return nb::make_tuple("*Removed*", false, true);
  nb::object name = self.attr("VarName");
  // Both flags are always equal here: code -5 gives (name, true, true) and code 4 gives (name,
  // false, false). var_repr relies on this to tell these states from the two above.
  return nb::make_tuple(name, h.index <= -3, h.index <= -3);
}

nb::object var_repr(nb::handle self) {
  nb::tuple sn = nb::cast<nb::tuple>(self.attr("_safename")());
  nb::object namestr = sn[0];
  bool pending = PyObject_IsTrue(sn[1].ptr()) == 1, removed = PyObject_IsTrue(sn[2].ptr()) == 1;
  // Exactly one flag set means a placeholder such as "*Removed*" stands in for the name, and there
  // is nothing to add to it.
  if (pending != removed) return nb::str("<tavrix.Var {}>").format(namestr);
  nb::object out = nb::str("<tavrix.Var {}").format(namestr);
  if (removed) {
    out = out + nb::str(" (Removed)");
  } else {
    // Best effort: the value is shown when a solution can be read.
    try {
      int solcount = 0;
      const Handle &h = *checked_handle(self);
      XRVmodel *model = h.cmodel.is_none() ? nullptr : model_of(h);
      XRVgetintattr(model, "SolCount", &solcount);
      if (solcount >= 1) {
        nb::object x = self.attr("X");
        // Appending is the last step of the block, so an exception from the query or from reading
        // X leaves the text with just the name.
        out = out + nb::str(" (value ") + nb::str(x) + nb::str(")");
      }
    } catch (nb::python_error &) {
    } catch (std::exception &) {
    }
  }
  return out + nb::str(">");
}

// The hash is the index code itself, so it exists only for variables in the model. With NumVars at
// 10, index 3 hashes to 3, while index 10 and the codes below 0 raise.
Py_ssize_t var_hash(nb::handle self) {
  const Handle &h = *checked_handle(self);
  if (awaits_update(h, "NumVars")) raise_tavrix(0, "Variable has not yet been added to the model");
  if (h.index < -1) raise_tavrix(0, "Variable was removed from the model");
  return h.index;
}

nb::object constr_repr(nb::handle self) {
  const Handle &h = *checked_handle(self);
  if (awaits_update(h, "NumConstrs")) return nb::str("<tavrix.Constr *Awaiting Model Update*>");
  if (h.index == -2) return nb::str("<tavrix.Constr *Removed*>");
  // Also reached while a removal is pending, when the name is still asked for and " (Removed)" is
  // added after it.
  nb::object name = self.attr("ConstrName");
  return nb::str("<tavrix.Constr ") + nb::str(name) +
         nb::str(h.index <= -3 ? " (Removed)>" : ">");
}

template <int Elem>
nb::object numbered_repr(nb::handle self) {
  // Shared by the two classes shown by number instead of name. It works from the index code alone
  // and never asks the model for a count.
  const char *word = Elem == ELEM_SOS ? "SOS" : "GenConstr";
  const int n = checked_handle(self)->index;
  std::string s = std::string("<tavrix.") + word + " ";
  if (n == -1) return nb::str((s + "*Awaiting Model Update*>").c_str());
  if (n == -2) return nb::str((s + "*Removed*>").c_str());
  // Recovers the former index from the code: -5 gives 5 - 3 = 2, shown as "2 (Removed)".
  if (n <= -3) return nb::str((s + std::to_string(-n - 3) + " (Removed)>").c_str());
  return nb::str((s + std::to_string(n) + ">").c_str());
}

nb::object qconstr_repr(nb::handle self) {
  // Works from the code alone, without the element count that var_repr and constr_repr use. An
  // index of 0 or more therefore always leads to a query of QCName.
  const int n = checked_handle(self)->index;
  if (n == -1) return nb::str("<tavrix.QConstr Not Yet Added>");
  if (n == -2) return nb::str("<tavrix.QConstr Deleted>");
  nb::object name = self.attr("QCName");
  return nb::str("<tavrix.QConstr ") + nb::str(name) + nb::str(n <= -3 ? " (Deleted)>" : ">");
}

// The instance state compared by sameAs: the model handle, the index code
// and every other "_" attribute the instance holds.
bool same_state(nb::handle a, nb::handle b) {
  // The cheap integer comparison comes first; the two Python comparisons after it can run foreign
  // code and raise.
  const Handle &ha = *checked_handle(a), &hb = *checked_handle(b);
  if (ha.index != hb.index) return false;
  int r = PyObject_RichCompareBool(ha.cmodel.ptr(), hb.cmodel.ptr(), Py_EQ);
  if (r < 0) raise_pending();
  if (!r) return false;
  // A handle without a dictionary counts as one with an empty dictionary. Otherwise two handles to
  // one element would differ merely because __dict__ had been read on one of them.
  auto extra = [](nb::handle o) -> nb::object {
    PyObject **dp = _PyObject_GetDictPtr(o.ptr());
    return (dp && *dp) ? nb::borrow(*dp) : nb::object(nb::dict());
  };
  r = PyObject_RichCompareBool(extra(a).ptr(), extra(b).ptr(), Py_EQ);
  if (r < 0) raise_pending();
  return r == 1;
}

template <int Elem>
bool same_as(nb::handle self, nb::handle other) {
  // Only other is tested against the class, and a wrong type gives false instead of an error. self
  // is checked in same_state, which raises TypeError if it is no handle.
  PyTypeObject *tp = type_for(Elem);
  if (!is_type_or_sub(other.ptr(), tp)) return false;
  return same_state(self, other);
}

}  // namespace

// Bypasses __new__ and __init__, so no arguments are parsed and the index is stored unchecked.
nb::object make_handle(int elemtype, nb::handle cmodel, int index) {
  PyTypeObject *tp = type_for(elemtype);
  // Made untracked (see HandleObject).
  HandleObject *o = PyObject_GC_New(HandleObject, tp);
  if (!o) raise_pending();
  PyObject *self = reinterpret_cast<PyObject *>(o);
  // PyObject_GC_New leaves the fields after the object header uninitialised. Both must be set
  // before the object is handed to Python or released, since deallocation reads them.
  new (&o->h) Handle{nb::borrow(cmodel), index};
  o->dict = nullptr;
  return nb::steal(self);
}

void init_var(nb::module_ &m) {
  nb::object cls = define_handle<ELEM_VAR>(m, "Var", "_colno", "colno",
      "Tavrix variable object.  Attributes of a variable can be set (v.ub = 0.0)\n"
      "or only queried (v.x).  Commonly used attributes include:\n"
      "  obj: linear objective coefficient\n  lb: lower bound\n  ub: upper bound\n"
      "  varName: variable name\n  vType: variable type\n  x: solution value\n"
      "  rc: reduced cost\n  xn: solution value in an alternate MIP solution\n\n"
      "Use help(XRV.attr) for a list of all attributes.  Attribute changes take\n"
      "effect after the next Model.update() or Model.optimize().");
  method(cls, "__numcols__", [](nb::handle self) { return count_attr_of(*checked_handle(self), "NumVars"); });
  method(cls, "_safename", &var_safename);
  method(cls, "__repr__", &var_repr);
  method(cls, "__hash__", &var_hash);
  method(cls, "sameAs", &same_as<ELEM_VAR>, na("other"));
  // For a variable whose removal is pending this gives the former index, not a negative number;
  // _colno shows the raw code.
  ro_property(cls, "index", [](nb::handle self) { return cindex_of(checked_handle(self)->index); },
                  "Index of the variable in the model: -2 removed, -1 not in the model,\n"
                  "0 or more its index.");
  // The table stores a bare pointer without a reference of its own. From here on make_handle can
  // create variables and is_var recognises them.
  handle_types().var = reinterpret_cast<PyTypeObject *>(cls.ptr());
  state().Var = cls;
}

void init_constr(nb::module_ &m) {
  nb::object cls = define_handle<ELEM_CONSTR>(m, "Constr", "_rowno", "rowno",
      "Tavrix constraint object.  Attributes of a constraint can be set\n"
      "(c.rhs = 1.0) or only queried (c.pi).  Commonly used attributes include:\n"
      "  sense: constraint sense\n  rhs: right-hand side\n  constrName: constraint name\n"
      "  pi: dual value\n  slack: slack value\n\n"
      "Use help(XRV.attr) for a list of all attributes.  Attribute changes take\n"
      "effect after the next Model.update() or Model.optimize().");
  method(cls, "__numrows__", [](nb::handle self) { return count_attr_of(*checked_handle(self), "NumConstrs"); });
  method(cls, "__repr__", &constr_repr);
  method(cls, "sameAs", &same_as<ELEM_CONSTR>, na("other"));
  ro_property(cls, "index", [](nb::handle self) { return cindex_of(checked_handle(self)->index); },
                  "Index of the constraint in the model: -2 removed, -1 not in the model,\n"
                  "0 or more its index.");
  // Until this is set, type_for has no type to give for ELEM_CONSTR.
  handle_types().constr = reinterpret_cast<PyTypeObject *>(cls.ptr());
  state().Constr = cls;
}

void init_sos(nb::module_ &m) {
  nb::object cls = define_handle<ELEM_SOS>(m, "SOS", "_sosno", "sosno",
      "Tavrix SOS object.  Commonly used attributes include:\n"
      "  IISSOS: whether the SOS constraint belongs to the IIS (after\n"
      "          Model.computeIIS())\n");
  ro_property(cls, "index", [](nb::handle self) { return cindex_of(checked_handle(self)->index); },
                  "Index of the SOS constraint in the model: -2 removed, -1 not in the\n"
                  "model, 0 or more its index.");
  // Shown by number, so printing an SOS handle needs no attribute query.
  method(cls, "__repr__", &numbered_repr<ELEM_SOS>);
  handle_types().sos = reinterpret_cast<PyTypeObject *>(cls.ptr());
  state().SOS = cls;
}

void init_qconstr(nb::module_ &m) {
  nb::object cls = define_handle<ELEM_QCONSTR>(m, "QConstr", "_qconstrno", "qconstrno",
      "Tavrix quadratic constraint object.  Attributes of a quadratic constraint\n"
      "can be set (qc.QCRHS = 1.0) or only queried (qc.QCPi).  Commonly used\n"
      "attributes include:\n"
      "  QCSense: constraint sense\n  QCRHS: right-hand side\n  QCName: constraint name\n"
      "  QCPi: dual value\n  QCSlack: slack value\n\n"
      "Use help(XRV.attr) for a list of all attributes.  Attribute changes take\n"
      "effect after the next Model.update() or Model.optimize().");
  // Installed after define_handle, which supplies no __repr__ of its own.
  method(cls, "__repr__", &qconstr_repr);
  handle_types().qconstr = reinterpret_cast<PyTypeObject *>(cls.ptr());
  state().QConstr = cls;
}

void init_genconstr(nb::module_ &m) {
  nb::object cls = define_handle<ELEM_GENCONSTR>(m, "GenConstr", "_genconstrno", "genconstrno",
      "Tavrix GenConstr object.  Commonly used attributes include:\n"
      "  GenConstrName: constraint name (can be set)\n"
      "  GenConstrType: constraint type (can only be queried)\n"
      "  FuncPieces, FuncPieceLength, FuncPieceError, FuncPieceRatio: the\n"
      "  approximation of a function constraint (can be set)\n\n"
      "Use help(XRV.attr) for a list of all attributes.  Attribute changes take\n"
      "effect after the next Model.update() or Model.optimize().");
  method(cls, "__repr__", &numbered_repr<ELEM_GENCONSTR>);
  handle_types().genconstr = reinterpret_cast<PyTypeObject *>(cls.ptr());
  state().GenConstr = cls;
}

}  // namespace tvx
