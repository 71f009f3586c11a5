// Model: construction, disposal, handle lists, removal and update, model
// attributes, parameters and messages.
#include "model/model.h"
#include "env/env.h"
#include "containers/containers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tvx {

// ---- instance dictionary -------------------------------------------------------------
nb::dict inst_dict(nb::handle self) {
  PyObject *d = PyObject_GenericGetDict(self.ptr(), nullptr);
  if (!d) raise_pending();
  return nb::steal<nb::dict>(d);
}

// The instance dictionary, borrowed (created when missing).
PyObject *idict(nb::handle self) {
  PyObject **dp = _PyObject_GetDictPtr(self.ptr());
  if (dp && *dp) return *dp;
  PyObject *d = PyObject_GenericGetDict(self.ptr(), nullptr);
  if (!d) raise_pending();
  Py_DECREF(d);  // the instance holds it
  return d;
}

PyObject *dict_entry(PyObject *dict, const char *name) {
  PyObject *v = PyDict_GetItemWithError(dict, ikey(name));
  if (!v && PyErr_Occurred()) raise_pending();
  return v;
}

nb::object inst_get(nb::handle self, const char *name) {
  PyObject *v = dict_entry(idict(self), name);
  return v ? nb::borrow(v) : nb::none();
}

void inst_set(nb::handle self, const char *name, nb::handle value) {
  if (PyDict_SetItem(idict(self), ikey(name), value.ptr()) < 0) raise_pending();
}

void raise_freed() { raise_tavrix(0, "Model has already been freed"); }

XRVmodel *model_ptr(nb::handle self) {
  nb::object c = inst_get(self, "_cmodel");
  if (c.is_none()) raise_freed();
  return static_cast<XRVmodel *>(ptr_of(c));
}

XRVmodel *model_ptr_or_null(nb::handle self) {
  nb::object c = inst_get(self, "_cmodel");
  return c.is_none() ? nullptr : static_cast<XRVmodel *>(ptr_of(c));
}

nb::list model_list(nb::handle self, const char *name) {
  nb::object l = inst_get(self, name);
  if (!PyList_Check(l.ptr())) raise_py(PyExc_AttributeError, std::string("model has no list ") + name);
  return nb::borrow<nb::list>(l);
}

bool model_owns(nb::handle self, nb::handle obj) {
  nb::object theirs = obj.attr("_cmodel");
  nb::object mine = inst_get(self, "_cmodel");
  int r = PyObject_RichCompareBool(theirs.ptr(), mine.ptr(), Py_EQ);
  if (r < 0) raise_pending();
  return r == 1;
}

int checked_var_index_in(nb::handle self, PyObject *cmodel, PyObject *var, const char *msg) {
  if (Py_TYPE(var) == handle_types().var) {
    Handle *h = handle_of(var);
    int idx = cindex_of(h->index);
    if (h->cmodel.ptr() != cmodel || idx < 0) {
      // Capsules compare by identity; anything else takes the general test.
      if (idx < 0 || !model_owns(self, var)) raise_tavrix(XRV_ERROR_NOT_IN_MODEL, msg);
    }
    return idx;
  }
  return checked_var_index(self, var, msg);
}

int checked_var_index(nb::handle self, nb::handle var, const char *msg) {
  int idx;
  bool owned;
  if (is_var(var)) {
    Handle *h = handle_of(var);
    idx = cindex_of(h->index);
    nb::object mine = inst_get(self, "_cmodel");
    owned = h->cmodel.ptr() == mine.ptr() || model_owns(self, var);
  } else {
    idx = nb::cast<int>(var.attr("__cindex__")());
    owned = model_owns(self, var);
  }
  if (!owned || idx < 0) raise_tavrix(XRV_ERROR_NOT_IN_MODEL, msg);
  return idx;
}

namespace {

const char *const kListNames[] = {"_Model__vars", "_Model__constrs", "_Model__sos",
                                  "_Model__qconstrs", "_Model__genconstrs"};
const int kListElem[] = {ELEM_VAR, ELEM_CONSTR, ELEM_SOS, ELEM_QCONSTR, ELEM_GENCONSTR};

nb::object model_new(nb::handle cls, nb::args, nb::kwargs) {
  nb::object self = object_new(cls);
  inst_set(self, "_cmodel", nb::none());
  return self;
}

void model_init(nb::handle self, nb::object name, nb::object env, nb::object cmodel) {
  inst_set(self, "_cmodel", nb::none());
  inst_set(self, "_callback", nb::none());
  inst_set(self, "_Model__updatemode", nb::int_(-1));
  inst_set(self, "_Model__newranges", nb::int_(0));
  nb::object uenv = env;
  if (!cmodel.is_none()) {
    inst_set(self, "_cmodel", cmodel);
  } else {
    if (uenv.is_none()) uenv = state().tavrix.attr("_getdefaultenv")();
    nb::object cenv = uenv.attr("_cenv");
    XRVenv *e = cenv.is_none() ? nullptr : static_cast<XRVenv *>(ptr_of(cenv));
    nb::bytes bname = to_bytes(name);
    XRVmodel *m = nullptr;
    int rc = XRVnewmodel(e, &m, bname.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rc) raise_tavrix(rc, uenv);
    inst_set(self, "_cmodel", wrap_ptr(m));
  }
  XRVmodel *mp = model_ptr(self);
  XRVenv *menv = XRVgetenv(mp);
  inst_set(self, "_uenv", uenv);
  inst_set(self, "_env", state().Env(nb::arg("cenv") = wrap_ptr(menv)));
  for (const char *n : kListNames) inst_set(self, n, nb::none());
  if (cmodel.is_none()) model_setup(self, true);
  nb::object params = global("ParamClass")(inst_get(self, "_env"));
  inst_set(self, "Params", params);
  inst_set(self, "params", params);
  int rc = XRVsetlogcallbackfunc(mp, &logcallbackstub, nullptr);
  if (rc) raise_tavrix(rc, self);
  self.attr("update")();
}

void model_dispose(nb::handle self) {
  nb::object c = inst_get(self, "_cmodel");
  if (c.is_none()) return;
  XRVmodel *mp = static_cast<XRVmodel *>(ptr_of(c));
  if (XRVfreemodel(mp) == XRV_ERROR_OPTIMIZATION_IN_PROGRESS) defer_model_free(mp);
  mark_released(c, "Model has already been freed");
  // The model's own environment went with it.
  nb::object env = inst_get(self, "_env");
  if (!env.is_none()) {
    nb::object cenv = env.attr("_cenv");
    if (!cenv.is_none()) mark_released(cenv, "Model has already been freed");
  }
  inst_set(self, "_cmodel", nb::none());
  for (const char *n : kListNames) {
    nb::object l = inst_get(self, n);
    if (PyList_Check(l.ptr())) {
      Py_ssize_t len = PyList_GET_SIZE(l.ptr());
      for (Py_ssize_t i = 0; i < len; ++i) {
        PyObject *h = PyList_GET_ITEM(l.ptr(), i);
        if (is_handle(h)) {
          Handle *hd = handle_of(h);
          hd->cmodel = nb::none();
          hd->index = -1;
        }
      }
    }
    inst_set(self, n, nb::none());
  }
  inst_set(self, "_uenv", nb::none());
}

nb::str model_repr(nb::handle self) {
  if (inst_get(self, "_cmodel").is_none()) return nb::str("<tavrix.Model empty model>");
  nb::object ismip = self.attr("IsMIP");
  nb::object ncons = self.attr("NumConstrs");
  nb::object nvars = self.attr("NumVars");
  nb::object mname = self.attr("ModelName");
  std::string type = nb::int_(1).equal(ismip) ? "MIP" : "Continuous";
  std::string name = pystr(mname);
  if (name.empty()) name = "Unnamed";
  std::string changes = pystr(inst_get(self, "Params").attr("_getChangeList")());
  std::string text = "<tavrix.Model " + type + " instance " + name + ": " + pystr(ncons) +
                     " constrs, " + pystr(nvars) + " vars, " + changes + ">";
  return nb::str(text.c_str(), text.size());
}

}  // namespace

// ---- handle lists --------------------------------------------------------------------
void model_setup(nb::handle self, bool empty) {
  if (!inst_get(self, "_Model__vars").is_none()) return;
  long counts[5] = {0, 0, 0, 0, 0};
  if (!empty) {
    const char *names[5] = {"NumVars", "NumConstrs", "NumSOS", "NumQConstrs", "NumGenConstrs"};
    for (int k = 0; k < 5; ++k) counts[k] = nb::cast<long>(self.attr(names[k]));
  }
  nb::object gc = nb::module_::import_("gc");
  nb::object saved = nb::tuple(gc.attr("get_threshold")())[0];
  long total = counts[0] + counts[1] + counts[2] + counts[3] + counts[4];
  long sv = nb::cast<long>(saved);
  gc.attr("set_threshold")(total > sv ? total : sv);
  nb::object cm = inst_get(self, "_cmodel");
  for (int k = 0; k < 5; ++k) {
    nb::object lst = nb::steal(PyList_New(counts[k]));
    if (!lst.is_valid()) raise_pending();
    bool numbered = k < 2;
    for (long i = 0; i < counts[k]; ++i)
      PyList_SET_ITEM(lst.ptr(), i, make_handle(kListElem[k], cm, numbered ? (int)i : -1).release().ptr());
    inst_set(self, kListNames[k], lst);
    if (k == 0) {
      inst_set(self, "_Model__livevars", nb::int_(counts[0]));
      inst_set(self, "_Model__delvars", nb::bool_(false));
    } else if (k == 1) {
      inst_set(self, "_Model__liveconstrs", nb::int_(counts[1]));
      inst_set(self, "_Model__delconstrs", nb::bool_(false));
    }
  }
  self.attr("update")();
  gc.attr("set_threshold")(saved);
}

int model_updatemode(nb::handle self) {
  nb::object cur = inst_get(self, "_Model__updatemode");
  if (nb::int_(-1).equal(cur)) {
    cur = inst_get(self, "params").attr("updatemode");
    inst_set(self, "_Model__updatemode", cur);
  }
  return nb::cast<int>(cur);
}

nb::object model_append_handle(nb::handle self, int elemtype) {
  int k = elemtype - 1;
  nb::list lst = model_list(self, kListNames[k]);
  int index = -1;
  if (elemtype == ELEM_VAR || elemtype == ELEM_CONSTR) {
    // The update mode cached for this batch of additions, when it is read.
    PyObject *um = dict_entry(idict(self), "_Model__updatemode");
    long mode = um && PyLong_CheckExact(um) ? PyLong_AsLong(um) : -1;
    if (mode == -1 && PyErr_Occurred()) PyErr_Clear();
    if (mode != 0 && mode != 1) mode = model_updatemode(self);
    if (mode == 1) index = (int)PyList_GET_SIZE(lst.ptr());
  }
  PyObject *cm = dict_entry(idict(self), "_cmodel");
  nb::object h = make_handle(elemtype, cm ? nb::handle(cm) : nb::handle(Py_None), index);
  if (PyList_Append(lst.ptr(), h.ptr()) < 0) raise_pending();
  return h;
}

namespace {

typedef int (*DelFn)(XRVmodel *, int, int *);

// Numbers new entries, then runs the deletion pass, for variables and
// linear constraints.
// The handle lists are the model's own, but they are reachable from Python:
// check what is in them before reading it as handles.  The list, or None.
PyObject *model_handle_list(nb::handle self, const char *listname) {
  nb::object lo = inst_get(self, listname);
  if (lo.is_none()) return nullptr;
  if (!PyList_Check(lo.ptr())) raise_py(PyExc_TypeError, std::string(listname) + " is not a list");
  return lo.ptr();
}

// Checks the entries from `from` on (an update reads only those); returns
// whether any of them has an index code other than its position that
// numbering would change (-1 or a number).
bool check_entries(PyObject *lst, const char *listname, PyTypeObject *tp, Py_ssize_t from = 0) {
  Py_ssize_t m = PyList_GET_SIZE(lst);
  bool renumber = false;
  for (Py_ssize_t j = from; j < m; ++j) {
    PyObject *o = PyList_GET_ITEM(lst, j);
    if (!is_type_or_sub(o, tp))
      raise_py(PyExc_TypeError, std::string(listname) + " holds an object of the wrong type");
    const int code = handle_of(o)->index;
    renumber |= code >= -1 && code != (int)j;
  }
  return renumber;
}

PyObject *checked_list(nb::handle self, const char *listname, PyTypeObject *tp) {
  PyObject *lst = model_handle_list(self, listname);
  if (lst) check_entries(lst, listname, tp);
  return lst;
}

// Deletes the elements whose removal is pending, one library call each, and
// returns the list of the handles kept (those not removed); `renumber` gives
// each kept handle its position in the new list.
nb::list deletion_pass(nb::handle self, PyObject *lst, DelFn del, bool renumber) {
  nb::list kept;
  const Py_ssize_t m = PyList_GET_SIZE(lst);
  for (Py_ssize_t j = 0; j < m; ++j) {
    PyObject *o = PyList_GET_ITEM(lst, j);
    Handle *h = handle_of(o);
    if (h->index <= -3) {
      int index = -(3 + h->index);
      int rc = del(model_ptr(self), 1, &index);
      if (rc) raise_tavrix(rc, self);
      h->index = -2;
    } else if (h->index != -2) {
      if (renumber) h->index = (int)nb::len(kept);
      kept.append(nb::handle(o));
    }
  }
  return kept;
}

void update_numbered(nb::handle self, const char *listname, const char *livename,
                     const char *delname, DelFn del, PyTypeObject *tp) {
  PyObject *lst = model_handle_list(self, listname);
  if (!lst) return;
  nb::object keep = nb::borrow(lst);
  // What can run Python code comes first: the list's size is read after it.
  const int removals = PyObject_IsTrue(inst_get(self, delname).ptr());
  if (removals < 0) raise_pending();
  const Py_ssize_t live_count = nb::cast<Py_ssize_t>(inst_get(self, livename));
  Py_ssize_t m = PyList_GET_SIZE(lst);
  Py_ssize_t live = std::clamp(live_count, (Py_ssize_t)0, m);
  // Without removals only the entries added since the last update are read:
  // checking the whole list at every update would make a loop of additions
  // and updates quadratic.
  // Handles added under UpdateMode 1 carry their position already: then the
  // check is the only pass over them.
  const bool renumber = check_entries(lst, listname, tp, removals ? 0 : live);
  for (Py_ssize_t j = live; j < m && renumber; ++j) {
    Handle *h = handle_of(PyList_GET_ITEM(lst, j));
    // A handle dropped by an earlier failed pass (-2) keeps its code.
    if (h->index >= -1) h->index = (int)j;
  }
  if (removals) {
    nb::list newlist = deletion_pass(self, lst, del, true);
    inst_set(self, listname, newlist);
    inst_set(self, delname, nb::bool_(false));
    lst = newlist.ptr();
  }
  inst_set(self, livename, nb::int_(PyList_GET_SIZE(lst)));
}

void update_other(nb::handle self, const char *listname, DelFn del, PyTypeObject *tp) {
  PyObject *lst = checked_list(self, listname, tp);
  if (!lst) return;
  Py_ssize_t m = PyList_GET_SIZE(lst);
  bool any = false;
  for (Py_ssize_t j = 0; j < m && !any; ++j)
    if (handle_of(PyList_GET_ITEM(lst, j))->index <= -2) any = true;
  if (any) {
    nb::list newlist = deletion_pass(self, lst, del, false);
    inst_set(self, listname, newlist);
    lst = newlist.ptr();
    m = PyList_GET_SIZE(lst);
  }
  for (Py_ssize_t j = 0; j < m; ++j) handle_of(PyList_GET_ITEM(lst, j))->index = (int)j;
}

}  // namespace

void model_update(nb::handle self) {
  if (inst_get(self, "_cmodel").is_none()) raise_freed();
  nb::object vars = inst_get(self, "_Model__vars");
  if (!vars.is_none()) {
    long nr = nb::cast<long>(inst_get(self, "_Model__newranges"));
    nb::object cm = inst_get(self, "_cmodel");
    for (long i = 0; i < nr; ++i) nb::borrow<nb::list>(vars).append(make_var(cm, -1));
    // Counted once: a failing update retried must not append them again.
    inst_set(self, "_Model__newranges", nb::int_(0));
  }
  const HandleTypes &ht = handle_types();
  update_numbered(self, "_Model__vars", "_Model__livevars", "_Model__delvars", &XRVdelvars, ht.var);
  update_numbered(self, "_Model__constrs", "_Model__liveconstrs", "_Model__delconstrs", &XRVdelconstrs,
                  ht.constr);
  update_other(self, "_Model__sos", &XRVdelsos, ht.sos);
  update_other(self, "_Model__qconstrs", &XRVdelqconstrs, ht.qconstr);
  update_other(self, "_Model__genconstrs", &XRVdelgenconstrs, ht.genconstr);
  inst_set(self, "_Model__newranges", nb::int_(0));
  inst_set(self, "_Model__updatemode", nb::int_(-1));
  int rc = XRVupdatemodel(model_ptr(self));
  if (rc) raise_tavrix(rc, self);
}

namespace {

// ---- removal --------------------------------------------------------------------------
void removeone(nb::handle self, nb::handle item) {
  if (!is_handle(item))
    raise_tavrix(-1, "Item to be removed not a Var, Constr, SOS, QConstr, or GenConstr");
  if (!model_owns(self, item)) raise_tavrix(-1, "Item to be removed is not in model");
  Handle *h = handle_of(item);
  const char *msg;
  int kind;
  if (is_var(item)) { msg = "Tried to remove a variable that does not exist"; kind = 1; }
  else if (is_constr(item)) { msg = "Tried to remove a constraint that does not exist"; kind = 2; }
  else if (is_sos(item)) { msg = "Tried to remove an SOS that does not exist"; kind = 3; }
  else if (is_qconstr(item)) { msg = "Tried to remove a quadratic constraint that does not exist"; kind = 4; }
  else { msg = "Tried to remove a general constraint that does not exist"; kind = 5; }
  int n = h->index;
  if (n == -1) raise_tavrix(-1, msg);
  if (n < -1) return;
  h->index = -3 - n;
  if (kind == 1) inst_set(self, "_Model__delvars", nb::bool_(true));
  if (kind == 2) inst_set(self, "_Model__delconstrs", nb::bool_(true));
}

void remove_items(nb::handle self, nb::handle items) {
  auto each = [&](nb::handle seq) {
    for (nb::handle x : seq) self.attr("_removeone")(x);
  };
  if (PyList_Check(items.ptr()) || PyTuple_Check(items.ptr())) {
    each(items);
    return;
  }
  if (PyDict_Check(items.ptr())) {
    each(items.attr("values")());
    return;
  }
  for (const char *cls : {"MConstr", "MQConstr", "MVar", "MGenConstr"}) {
    PyObject *c = PyDict_GetItemString(state().globals.ptr(), cls);
    if (c && isinstance_of(items, c)) {
      const char *field = std::string(cls) == "MVar" ? "_vararr"
                          : std::string(cls) == "MQConstr" ? "_qconstrarr" : "_constrarr";
      each(items.attr(field).attr("flat"));
      return;
    }
  }
  self.attr("_removeone")(items);
}

// ---- lists and lookups -----------------------------------------------------------------
nb::list getlist_live(nb::handle self, const char *listname, const char *livename) {
  model_setup(self);
  nb::list l = model_list(self, listname);
  Py_ssize_t live = nb::cast<Py_ssize_t>(inst_get(self, livename));
  return nb::steal<nb::list>(PyList_GetSlice(l.ptr(), 0, live));
}

nb::list getlist_indexed(nb::handle self, const char *listname) {
  model_setup(self);
  nb::list l = model_list(self, listname);
  nb::list out;
  for (nb::handle h : l)
    if (cindex_of(checked_handle(h)->index) >= 0) out.append(h);
  return out;
}

nb::object getbyindex(nb::handle self, const char *listname, nb::handle i) {
  model_setup(self);
  nb::list l = model_list(self, listname);
  PyObject *r = PyObject_GetItem(l.ptr(), i.ptr());
  if (!r) raise_pending();
  return nb::steal(r);
}

nb::object getbyname(nb::handle self, nb::handle name, bool var) {
  model_setup(self);
  nb::bytes b = to_bytes(name);
  int idx = -1;
  int rc = var ? XRVgetvarbyname(model_ptr_or_null(self), b.c_str(), &idx)
               : XRVgetconstrbyname(model_ptr_or_null(self), b.c_str(), &idx);
  if (rc) raise_tavrix(rc, self);
  if (idx < 0) return nb::none();
  return model_list(self, var ? "_Model__vars" : "_Model__constrs")[idx];
}

// ---- attributes -----------------------------------------------------------------------
nb::object model_getattr_method(nb::handle self, nb::object attrname, nb::object objs) {
  if (inst_get(self, "_cmodel").is_none()) raise_freed();
  nb::tuple info = nb::borrow<nb::tuple>(global("_getattrinfo")(self, attrname));
  nb::object attrtype = info[0];
  int attrsize = nb::cast<int>(info[1]);
  if (objs.is_none()) {
    switch (attrsize) {
      case 1: objs = self.attr("getVars")(); break;
      case 2: objs = self.attr("getConstrs")(); break;
      case 3: objs = self.attr("getSOSs")(); break;
      case 4: objs = self.attr("getQConstrs")(); break;
      case 5: objs = self.attr("getGenConstrs")(); break;
      default: return global("_getattr")(self, attrname);
    }
  }
  auto check = [&](nb::handle elems) {
    for (nb::handle e : elems) {
      if (nb::cast<int>(e.attr("_typeenum")) != attrsize) {
        global("_getattr")(e, attrname);
        break;
      }
    }
    for (nb::handle e : elems)
      if (!model_owns(self, e))
        raise_tavrix(XRV_ERROR_NOT_IN_MODEL,
                     pystr(nb::handle(reinterpret_cast<PyObject *>(Py_TYPE(e.ptr()))).attr("__name__")) + " not in model");
  };
  auto indices_of = [&](nb::handle elems) {
    nb::list idx;
    for (nb::handle e : elems) {
      if (is_handle(e))
        idx.append(nb::int_(cindex_of(handle_of(e)->index)));
      else
        idx.append(e.attr("__cindex__")());
    }
    return idx;
  };
  if (PyDict_Check(objs.ptr())) {
    nb::object values = objs.attr("values")();
    check(values);
    nb::list keys = nb::steal<nb::list>(PySequence_List(objs.attr("keys")().ptr()));
    nb::list idx = indices_of(objs.attr("values")());
    nb::object vals = global("_gettypedattrlist")(self, attrname, attrtype, idx);
    return tupledict_from(keys, nb::steal(PySequence_List(vals.ptr())));
  }
  nb::object Iterable = nb::module_::import_("collections.abc").attr("Iterable");
  if (isinstance_of(objs, Iterable)) {
    check(objs);
    nb::list idx = indices_of(objs);
    return global("_gettypedattrlist")(self, attrname, attrtype, idx);
  }
  raise_tavrix(-1, "Unrecognized argument to getAttr");
}

void model_setattr_method(nb::handle self, nb::object attrname, nb::object arg1, nb::object arg2) {
  if (inst_get(self, "_cmodel").is_none()) raise_freed();
  nb::tuple info = nb::borrow<nb::tuple>(global("_getattrinfo")(self, attrname));
  int attrtype = nb::cast<int>(info[0]);
  int attrsize = nb::cast<int>(info[1]);
  int settable = nb::cast<int>(info[2]);
  std::string an = pystr(attrname);
  if (attrtype < 0) raise_py(PyExc_AttributeError, "No attribute named '" + an + "'");
  if (arg2.is_none() && attrsize != 0)
    raise_py(PyExc_AttributeError, "Attribute '" + an + "' is not a Model attribute");
  if (settable == 0) raise_py(PyExc_AttributeError, "Attribute '" + an + "' cannot be set");
  if (arg2.is_none()) {
    global("_setattr")(self, attrname, arg1);
    return;
  }
  nb::object isscalar = global("_isscalar");
  auto scalarish = [&](nb::handle v) {
    return PyUnicode_Check(v.ptr()) || nb::cast<bool>(isscalar(v));
  };
  nb::object elements, values;
  Py_ssize_t n;
  if (PyDict_Check(arg1.ptr())) {
    nb::list keys = nb::steal<nb::list>(PySequence_List(arg1.attr("keys")().ptr()));
    nb::list el;
    // Looked up before they are appended: a lookup that fails raises here.
    for (nb::handle k : keys) {
      nb::object e = arg1[k];
      el.append(e);
    }
    elements = el;
    n = (Py_ssize_t)nb::len(el);
    if (scalarish(arg2)) {
      nb::list v;
      for (Py_ssize_t i = 0; i < n; ++i) v.append(arg2);
      values = v;
    } else if (PyDict_Check(arg2.ptr()) ||
               isinstance_of(arg2, nb::module_::import_("collections.abc").attr("Iterable"))) {
      nb::list v;
      for (nb::handle k : keys) {
        nb::object e = arg2[k];
        v.append(e);
      }
      values = v;
    } else {
      raise_py(PyExc_AttributeError, "Attribute '" + an + "' argument types do not match");
    }
  } else {
    n = PyObject_Length(arg1.ptr());
    if (n < 0) {
      if (!PyErr_ExceptionMatches(PyExc_TypeError)) raise_pending();
      PyErr_Clear();
      nb::list one;
      one.append(arg1);
      elements = one;
      n = 1;
    } else {
      elements = arg1;
    }
    if (scalarish(arg2)) {
      nb::list v;
      for (Py_ssize_t i = 0; i < n; ++i) v.append(arg2);
      values = v;
    } else {
      Py_ssize_t m = PyObject_Length(arg2.ptr());
      if (m < 0) raise_pending();
      if (m != n)
        raise_py(PyExc_AttributeError, "Attribute '" + an + "' inconsistent lengths of both arguments");
      values = arg2;
    }
  }
  for (nb::handle e : elements)
    if (!model_owns(self, e))
      raise_tavrix(XRV_ERROR_NOT_IN_MODEL,
                   pystr(nb::handle(reinterpret_cast<PyObject *>(Py_TYPE(e.ptr()))).attr("__name__")) + " not in model");
  nb::list idx;
  for (Py_ssize_t i = 0; i < n; ++i) {
    nb::object e = elements[nb::int_(i)];
    idx.append(is_handle(e) ? nb::int_(cindex_of(handle_of(e)->index)) : nb::object(e.attr("__cindex__")()));
  }
  global("_settypedattrlist")(self, attrname, nb::int_(attrtype), idx, values);
}

void model_setattr_hook(nb::handle self, nb::str name, nb::object value) {
  Py_ssize_t n = PyUnicode_GetLength(name.ptr());
  if (n > 0 && PyUnicode_ReadChar(name.ptr(), 0) == '_') {
    if (PyObject_GenericSetAttr(self.ptr(), name.ptr(), value.ptr()) < 0) raise_pending();
    return;
  }
  self.attr("setAttr")(name, value);
}

nb::list model_dir(nb::handle self) {
  nb::set all;
  nb::object cm = inst_get(self, "_cmodel");
  if (!cm.is_none() && !is_released(cm))
    for (nb::handle a : global("_attrlist")(cm, 0)) all.add(a);
  nb::object cls = nb::borrow(reinterpret_cast<PyObject *>(Py_TYPE(self.ptr())));
  for (nb::handle n : nb::steal(PyObject_Dir(cls.ptr()))) all.add(n);
  for (auto kv : inst_dict(self)) all.add(kv.first);
  nb::list out = nb::steal<nb::list>(PySequence_List(all.ptr()));
  out.sort();
  return out;
}

// ---- parameters and messages ------------------------------------------------------------
void model_message(nb::handle self, nb::object msg) {
  nb::object text = msg + nb::str("\n");
  nb::bytes b = to_bytes(text);
  XRVmodel *mp = model_ptr_or_null(self);
  XRVmsg(mp ? XRVgetenv(mp) : nullptr, b.c_str());
}

void model_splitlongmessage(nb::handle self, nb::str longstring, nb::str sep, Py_ssize_t length) {
  Py_ssize_t total = PyUnicode_GetLength(longstring.ptr());
  Py_ssize_t start = 0, end = length;
  nb::object msg = self.attr("message");
  while (end < total) {
    Py_ssize_t best = -1;
    for (nb::handle s : sep) {
      Py_ssize_t p = nb::cast<Py_ssize_t>(longstring.attr("rfind")(s, start, end));
      if (p > best) best = p;
    }
    if (best <= start) best = end;  // no break character: cut hard so the loop ends
    end = best;
    msg(nb::steal(PyUnicode_Substring(longstring.ptr(), start, end)).attr("strip")());
    start = end;
    end += length;
  }
  if (start < total) msg(nb::steal(PyUnicode_Substring(longstring.ptr(), start, total)));
}

nb::object model_getparaminfo(nb::handle self, nb::object paramname) {
  nb::object env = inst_get(self, "_env");
  nb::list names = nb::borrow<nb::list>(env.attr("_paramlist")(paramname));
  if (nb::len(names) > 1) {
    self.attr("_splitlongmessage")(nb::str("Matching parameters:") + nb::str(names));
    return nb::none();
  }
  if (nb::len(names) == 0) {
    self.attr("message")(nb::str("No parameters matching '") + nb::str(paramname) + nb::str("' found"));
    return nb::none();
  }
  nb::object rec = env.attr("_getParamInfo")(names[0]);
  return nb::make_tuple(rec[0], rec[1], rec[2], rec[3], rec[4], rec[5]);
}

void model_resetparams(nb::handle self) {
  nb::object env = inst_get(self, "_env");
  env.attr("resetParams")();
  nb::object tv = state().tavrix;
  if (PyObject_IsTrue(tv.attr("_tavrix__interactive").ptr()) &&
      tv.attr("_getdefaultenv")(nb::arg("create") = false).ptr() == inst_get(self, "_uenv").ptr())
    env.attr("setParam")("LogFile", "tavrix.log");
}

nb::object model_copy(nb::handle self, nb::object env) {
  XRVmodel *mp = model_ptr(self);
  XRVmodel *copy = nullptr;
  nb::object newenv;
  int rc;
  if (env.is_none()) {
    rc = XRVcopymodeltoenv(mp, nullptr, &copy);
    newenv = inst_get(self, "_uenv");
  } else {
    nb::object cenv = env.attr("_cenv");
    if (cenv.is_none()) raise_tavrix(-1, "Environment is in invalid or closed state");
    rc = XRVcopymodeltoenv(mp, static_cast<XRVenv *>(ptr_of(cenv)), &copy);
    newenv = env;
  }
  if (rc) raise_tavrix(rc, self);
  return state().Model(nb::arg("cmodel") = wrap_ptr(copy), nb::arg("env") = newenv);
}

void model_write(nb::handle self, nb::object filename) {
  nb::bytes b = to_bytes(filename);
  if (XRVismodelfile(b.c_str()) || XRVisattrfile(b.c_str())) self.attr("update")();
  int rc = XRVwrite(model_ptr(self), b.c_str());
  if (rc) raise_tavrix(rc, self);
}

void model_read(nb::handle self, nb::object filename) {
  nb::str fn = nb::borrow<nb::str>(filename);
  if (nb::cast<long>(fn.attr("find")("*")) >= 0 || nb::cast<long>(fn.attr("find")("?")) >= 0) {
    // Wildcards match file names in the named directory only: the directory
    // part is taken literally.
    nb::object path = nb::module_::import_("os").attr("path");
    nb::object glob = nb::module_::import_("glob");
    nb::tuple parts = nb::borrow<nb::tuple>(path.attr("split")(fn));
    nb::object pattern = fn;
    if (PyObject_IsTrue(parts[0].ptr())) pattern = path.attr("join")(glob.attr("escape")(parts[0]), parts[1]);
    nb::list matches = nb::borrow<nb::list>(glob.attr("glob")(pattern));
    if (nb::len(matches) == 0) {
      self.attr("message")(nb::str("No file matching '") + fn + nb::str("' found"));
      return;
    }
    filename = matches[0];
  }
  nb::bytes b = to_bytes(filename);
  int rc = XRVread(model_ptr(self), b.c_str());
  if (rc) raise_tavrix(rc, self);
}

nb::object model_getjson(nb::handle self) {
  char *text = nullptr;
  int rc = XRVgetjsonsolution(model_ptr(self), &text);
  if (rc) raise_tavrix(rc, self);
  size_t n = text ? std::strlen(text) : 0;
  PyObject *s = PyUnicode_DecodeUTF8(text ? text : "", (Py_ssize_t)n, "strict");
  XRVfree(text);
  if (!s) raise_pending();
  return nb::steal(s);
}

}  // namespace

void init_model_build(nb::handle cls);
void init_model_solve(nb::handle cls);
void init_model_genconstr(nb::handle cls);
void init_model_members(nb::handle cls);
void init_model_derived(nb::handle cls);
void init_model_reports(nb::handle cls);
void init_model_matrix(nb::handle cls);
nb::object reorder_model_class(nb::handle cls);

void init_model(nb::module_ &m) {
  nb::object imp = nb::module_::import_("builtins").attr("__import__");
  for (const char *mod : {"types", "gc", "itertools", "re", "dis", "numbers"})
    bind(mod, nb::module_::import_(mod));
  nb::object sio;
  try {
    sio = nb::module_::import_("StringIO").attr("StringIO");
  } catch (nb::python_error &e) {
    if (!e.matches(PyExc_ImportError) && !e.matches(PyExc_AttributeError)) throw;
    sio = nb::module_::import_("io").attr("StringIO");
  }
  bind("XRVStringIO", sio);

  nb::object cls = make_class("Model", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))),
      "Tavrix model object.  Commonly used methods include:\n"
      "  addVar(), addVars(), addConstr(), setObjective(), optimize(), update(),\n"
      "  getVars(), getConstrs(), getAttr(), setAttr(), dispose().\n\n"
      "Model attributes are read and set as ordinary attributes (e.g.,\n"
      "model.ObjVal, model.ModelSense = XRV.MAXIMIZE).  Use help(XRV.attr) for\n"
      "the list of attributes.");
  static_method(cls, "__new__", &model_new, na("cls"), na("args"), na("kwargs"));
  method(cls, "__init__", &model_init, na("name") = "", na("env") = nb::none(), na("cmodel") = nb::none());
  method(cls, "dispose", &model_dispose,
         "ROUTINE:\n  dispose()\n\nPURPOSE:\n  Free all resources associated with this Model object.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.dispose()\n");
  method(cls, "close", [](nb::handle self) -> nb::object { return self.attr("dispose")(); },
         "ROUTINE:\n  close()\n\nPURPOSE:\n  Synonymous to Model.dispose().\n");
  method(cls, "__del__", [](nb::handle self) { self.attr("close")(); });
  method(cls, "__enter__", [](nb::handle self) { return nb::borrow(self); });
  method(cls, "__exit__", [](nb::handle self, nb::handle, nb::handle, nb::handle) {
    self.attr("close")();
    return false;
  }, na("exc_type"), na("exc_value"), na("traceback"));
  method(cls, "__repr__", &model_repr);
  ro_property(cls, "_typename", [](nb::handle) { return "Model"; });
  ro_property(cls, "_typeenum", [](nb::handle) { return 0; });

  method(cls, "_Model__setup", [](nb::handle self, nb::object empty) {
    model_setup(self, PyObject_IsTrue(empty.ptr()) == 1);
  }, na("empty") = false);
  const char *const getters[] = {"_Model__getVar", "_Model__getConstr", "_Model__getSOS",
                                 "_Model__getQConstr", "_Model__getGenConstr"};
  const char *const argnames[] = {"j", "i", "s", "i", "i"};
  for (int k = 0; k < 5; ++k) {
    const char *ln = kListNames[k];
    method(cls, getters[k], [ln](nb::handle self, nb::handle i) { return getbyindex(self, ln, i); },
           na(argnames[k]));
  }
  method(cls, "getVars", [](nb::handle self) { return getlist_live(self, "_Model__vars", "_Model__livevars"); },
         "ROUTINE:\n  getVars()\n\nPURPOSE:\n  Retrieve the list of variables in the model.\n\n"
         "RETURN VALUE:\n  A list of Var objects.\n\nEXAMPLE:\n  vars = model.getVars()\n");
  method(cls, "getConstrs", [](nb::handle self) { return getlist_live(self, "_Model__constrs", "_Model__liveconstrs"); },
         "ROUTINE:\n  getConstrs()\n\nPURPOSE:\n  Retrieve the list of linear constraints in the model.\n\n"
         "RETURN VALUE:\n  A list of Constr objects.\n\nEXAMPLE:\n  constrs = model.getConstrs()\n");
  method(cls, "getSOSs", [](nb::handle self) { return getlist_indexed(self, "_Model__sos"); },
         "ROUTINE:\n  getSOSs()\n\nPURPOSE:\n  Retrieve the list of SOS constraints in the model.\n");
  method(cls, "getQConstrs", [](nb::handle self) { return getlist_indexed(self, "_Model__qconstrs"); },
         "ROUTINE:\n  getQConstrs()\n\nPURPOSE:\n  Retrieve the list of quadratic constraints in the model.\n");
  method(cls, "getGenConstrs", [](nb::handle self) { return getlist_indexed(self, "_Model__genconstrs"); },
         "ROUTINE:\n  getGenConstrs()\n\nPURPOSE:\n  Retrieve the list of general constraints in the model.\n");
  method(cls, "getVarByName", [](nb::handle self, nb::handle name) { return getbyname(self, name, true); },
         na("name"),
         "ROUTINE:\n  getVarByName(name)\n\nPURPOSE:\n  Retrieve a variable by name.\n\n"
         "ARGUMENTS:\n  name: Name of the variable.\n\nRETURN VALUE:\n  A Var object, or None.\n");
  method(cls, "getConstrByName", [](nb::handle self, nb::handle name) { return getbyname(self, name, false); },
         na("name"),
         "ROUTINE:\n  getConstrByName(name)\n\nPURPOSE:\n  Retrieve a linear constraint by name.\n\n"
         "ARGUMENTS:\n  name: Name of the constraint.\n\nRETURN VALUE:\n  A Constr object, or None.\n");
  method(cls, "_owns", [](nb::handle self, nb::handle obj) {
    nb::object theirs = obj.attr("_cmodel");
    return nb::steal(PyObject_RichCompare(theirs.ptr(), inst_get(self, "_cmodel").ptr(), Py_EQ));
  }, na("object"));

  method(cls, "remove", &remove_items, na("items"),
         "ROUTINE:\n  remove(items)\n\nPURPOSE:\n  Remove variables or constraints of any kind from the model.\n\n"
         "ARGUMENTS:\n  items: A Var, Constr, SOS, QConstr or GenConstr, a matrix handle, or a\n"
         "    list, tuple or dict of them (a dict's values are removed, not its keys).\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.remove(model.getVars()[0])\n");
  method(cls, "_removeone", &removeone, na("item"));
  method(cls, "update", [](nb::handle self) { model_update(self); },
         "ROUTINE:\n  update()\n\nPURPOSE:\n  Process any pending model modifications.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.update()\n\n"
         "NOTES:\n  Model changes are handled lazily: they take effect at the next update()\n"
         "  or optimize().\n");
  method(cls, "reset", [](nb::handle self, nb::object clearall) {
    bool extra = !nb::int_(0).equal(clearall);
    self.attr("message")(nb::str(extra ? "Discarded solution information including additional information"
                                       : "Discarded solution information"));
    const int v = to_c_int(clearall.ptr());
    int rc = XRVreset(model_ptr_or_null(self), v);
    if (rc) raise_tavrix(rc, self);
  }, na("clearall") = 0,
         "ROUTINE:\n  reset(clearall=0)\n\nPURPOSE:\n  Discard any solution information, so that the next optimize()\n"
         "  starts from scratch.\n\nARGUMENTS:\n  clearall: Also clear additional information such as MIP starts,\n"
         "    variable hints, branching priorities, lazy flags and partitions.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.reset()\n");
  method(cls, "_Model__getupdatemode", [](nb::handle self) { return model_updatemode(self); });

  method(cls, "__getattr__", [](nb::handle self, nb::object name) -> nb::object {
    return self.attr("getAttr")(name);
  }, na("name"));
  method(cls, "__setattr__", &model_setattr_hook, na("name"), na("value"));
  method(cls, "__dir__", &model_dir);
  method(cls, "_Model__isAttrAvailable", [](nb::handle self, nb::object attrname) {
    nb::bytes b = to_bytes(attrname);
    return XRVisattravailable(model_ptr_or_null(self), b.c_str());
  }, na("attrname"));
  method(cls, "getAttr", &model_getattr_method, na("attrname"), na("objs") = nb::none(),
         "ROUTINE:\n  getAttr(attrname, objs=None)\n\nPURPOSE:\n  Query the value of an attribute.\n\n"
         "ARGUMENTS:\n  attrname: Name of the attribute.\n  objs (optional): Elements whose attribute values are queried\n"
         "    (a list or a dict of them).\n\nRETURN VALUE:\n  A value, a list of values or a tupledict of values.\n\n"
         "EXAMPLE:\n  print(model.getAttr('ObjVal'))\n  print(model.getAttr('X', model.getVars()))\n");
  method(cls, "setAttr", &model_setattr_method, na("attrname"), na("arg1"), na("arg2") = nb::none(),
         "ROUTINE:\n  setAttr(attrname, arg1, arg2=None)\n\nPURPOSE:\n  Change the value of an attribute.\n\n"
         "ARGUMENTS:\n  attrname: Name of the attribute.\n  arg1: The new value of a model attribute, or the elements.\n"
         "  arg2 (optional): The new value or values for the elements.\n\nRETURN VALUE:\n  None.\n\n"
         "EXAMPLE:\n  model.setAttr('LB', model.getVars(), [0.0] * model.NumVars)\n");
  method(cls, "prefetchAttr", [](nb::handle self, nb::object attrname) {
    if (inst_get(self, "_cmodel").is_none()) raise_freed();
    global("_prefetchattr")(self, attrname);
  }, na("attrname"));

  method(cls, "message", &model_message, na("msg"),
         "ROUTINE:\n  message(msg)\n\nPURPOSE:\n  Append a message to the log.\n\n"
         "ARGUMENTS:\n  msg: The text of the message.\n\nRETURN VALUE:\n  None.\n");
  method(cls, "_splitlongmessage", &model_splitlongmessage, na("longstring"), na("sep") = " ",
         na("length") = 90);
  method(cls, "getParamInfo", &model_getparaminfo, na("paramname"),
         "ROUTINE:\n  getParamInfo(paramname)\n\nPURPOSE:\n  Retrieve information about a parameter.\n\n"
         "ARGUMENTS:\n  paramname: Name of the parameter (wildcards allowed).\n\n"
         "RETURN VALUE:\n  A tuple (name, type, value, minimum, maximum, default).\n");
  method(cls, "setParam", [](nb::handle self, nb::object paramname, nb::object newval) {
    inst_get(self, "_env").attr("setParam")(paramname, newval);
  }, na("paramname"), na("newval"),
         "ROUTINE:\n  setParam(paramname, newval)\n\nPURPOSE:\n  Set a parameter of this model.\n\n"
         "ARGUMENTS:\n  paramname: Name of the parameter (wildcards allowed).\n"
         "  newval: The new value; \"default\" restores the default.\n\nRETURN VALUE:\n  None.\n\n"
         "EXAMPLE:\n  model.setParam('TimeLimit', 60)\n");
  method(cls, "resetParams", &model_resetparams,
         "ROUTINE:\n  resetParams()\n\nPURPOSE:\n  Reset all parameters of this model to their default values.\n");
  method(cls, "copy", &model_copy, na("env") = nb::none(),
         "ROUTINE:\n  copy(env=None)\n\nPURPOSE:\n  Make an exact copy of the model.\n\n"
         "RETURN VALUE:\n  A new Model object.\n");
  method(cls, "write", &model_write, na("filename"),
         "ROUTINE:\n  write(filename)\n\nPURPOSE:\n  Write the model or its data to a file, chosen by suffix:\n"
         "  .lp and .mps (the model), .mst (the current solution as a MIP start),\n"
         "  .bas (the current simplex basis) and .prm (the changed parameters).\n");
  method(cls, "read", &model_read, na("filename"),
         "ROUTINE:\n  read(filename)\n\nPURPOSE:\n  Read data into the model, chosen by suffix: .mst (MIP start data),\n"
         "  .bas (basis information) and .prm (parameter settings).  With several\n"
         "  matches of a wildcard name the first is read.\n");
  method(cls, "getJSONSolution", &model_getjson,
         "ROUTINE:\n  getJSONSolution()\n\nPURPOSE:\n  Retrieve the solution as a JSON string (after optimize()).\n");

  init_model_build(cls);
  init_model_solve(cls);
  init_model_genconstr(cls);
  init_model_derived(cls);
  init_model_reports(cls);
  init_model_members(cls);
  init_model_matrix(cls);
  cls = reorder_model_class(cls);
  state().Model = cls;
  bind("Model", cls);
  (void)m;
  (void)imp;
}

}  // namespace tvx
