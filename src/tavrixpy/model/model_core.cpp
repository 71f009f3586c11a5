// Model: construction, disposal, handle lists, removal and update, model
// attributes, parameters and messages.
#include "model/model_impl.h"
#include "env/env.h"
#include "containers/containers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tvx {

// ---- instance dictionary -------------------------------------------------------------
nb::dict inst_dict(nb::handle self) {
  // PyObject_GenericGetDict creates the dictionary when the instance has none yet and returns a
  // new reference, which steal takes over without a further increment.
  PyObject *d = PyObject_GenericGetDict(self.ptr(), nullptr);
  if (!d) raise_pending();
  return nb::steal<nb::dict>(d);
}

// The instance dictionary, borrowed (created when missing).
PyObject *idict(nb::handle self) {
  // Looks at the dictionary slot directly, which neither creates a dictionary nor touches a
  // reference count. The generic call below is needed just for an instance whose slot is still
  // empty.
  PyObject **dp = _PyObject_GetDictPtr(self.ptr());
  if (dp && *dp) return *dp;
  PyObject *d = PyObject_GenericGetDict(self.ptr(), nullptr);
  if (!d) raise_pending();
  Py_DECREF(d);  // the instance holds it
  return d;
}

// Returns a borrowed entry, or null when the name is missing. The WithError lookup lets a missing
// key be told apart from a lookup that failed, and the failure is raised here.
PyObject *dict_entry(PyObject *dict, const char *name) {
  PyObject *v = PyDict_GetItemWithError(dict, ikey(name));
  if (!v && PyErr_Occurred()) raise_pending();
  return v;
}

// A missing entry and a stored None both come back as None, so callers test is_none() for either
// case. The read goes to the instance dictionary itself, so class attributes and properties are
// not consulted.
nb::object inst_get(nb::handle self, const char *name) {
  PyObject *v = dict_entry(idict(self), name);
  return v ? nb::borrow(v) : nb::none();
}

// Writes into the dictionary directly and so bypasses model_setattr_hook. That is what lets
// model_init store "Params" and "params", which the hook would otherwise pass on to setAttr.
void inst_set(nb::handle self, const char *name, nb::handle value) {
  if (PyDict_SetItem(idict(self), ikey(name), value.ptr()) < 0) raise_pending();
}

void raise_freed() { raise_tavrix(0, "Model has already been freed"); }

// Raises when the model has been disposed of or was never initialized. Calls that can go on
// without a model use model_ptr_or_null instead.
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
  // The lists are None until model_setup has run and again after model_dispose, so this check also
  // catches a call made outside that span.
  if (!PyList_Check(l.ptr())) raise_py(PyExc_AttributeError, std::string("model has no list ") + name);
  return nb::borrow<nb::list>(l);
}

bool model_owns(nb::handle self, nb::handle obj) {
  nb::object theirs = obj.attr("_cmodel");
  nb::object mine = inst_get(self, "_cmodel");
  // RichCompareBool takes identical objects as equal without calling their comparison, so the
  // usual case of a shared capsule is quick. Distinct capsule objects go through ==, which may
  // fail and then raises.
  int r = PyObject_RichCompareBool(theirs.ptr(), mine.ptr(), Py_EQ);
  if (r < 0) raise_pending();
  return r == 1;
}

// Quick form of checked_var_index for loops over many variables: the caller fetches the model's
// capsule once and passes it as cmodel, which saves a dictionary lookup per variable.
int checked_var_index_in(nb::handle self, PyObject *cmodel, PyObject *var, const char *msg) {
  // An exact type match, so a subclass of the variable type takes the general path at the end.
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

// Returns the index of var after checking that it belongs to this model. Raises with the caller's
// msg when the owner differs or the index is negative, so a returned index is at least 0.
int checked_var_index(nb::handle self, nb::handle var, const char *msg) {
  int idx;
  bool owned;
  if (is_var(var)) {
    Handle *h = handle_of(var);
    idx = cindex_of(h->index);
    nb::object mine = inst_get(self, "_cmodel");
    // The identity test comes first because model_owns reads an attribute and may run a Python
    // comparison.
    owned = h->cmodel.ptr() == mine.ptr() || model_owns(self, var);
  } else {
    // Objects that are not variable handles can take part as long as they offer __cindex__() and
    // _cmodel.
    idx = nb::cast<int>(var.attr("__cindex__")());
    owned = model_owns(self, var);
  }
  if (!owned || idx < 0) raise_tavrix(XRV_ERROR_NOT_IN_MODEL, msg);
  return idx;
}

namespace {

// The order is shared by several pieces of code: kListElem and the counts in model_setup run
// parallel to it, model_append_handle indexes it with elemtype - 1, and model_setup treats the
// first two entries as the numbered lists. Reordering one means changing them all.
const char *const kListNames[] = {"_Model__vars", "_Model__constrs", "_Model__sos",
                                  "_Model__qconstrs", "_Model__genconstrs"};
const int kListElem[] = {ELEM_VAR, ELEM_CONSTR, ELEM_SOS, ELEM_QCONSTR, ELEM_GENCONSTR};

}  // namespace

nb::object md::model_new(nb::handle cls, nb::args, nb::kwargs) {
  nb::object self = object_new(cls);
  // Gives an instance whose model_init has not run the state of an empty model: model_repr prints
  // the empty text and model_dispose returns at once.
  inst_set(self, "_cmodel", nb::none());
  return self;
}

// Either wraps the library model passed as cmodel or creates a new one in env, falling back to the
// default environment. The remaining steps are common to both, except that the handle lists are
// built here just for a new model.
void md::model_init(nb::handle self, nb::object name, nb::object env, nb::object cmodel) {
  inst_set(self, "_cmodel", nb::none());
  inst_set(self, "_callback", nb::none());
  // -1 marks the update mode as not yet read; model_updatemode fills it in on first use.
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
    // Stored before the later steps, which can still raise, so that model_dispose finds the
    // library model and can free it.
    inst_set(self, "_cmodel", wrap_ptr(m));
  }
  XRVmodel *mp = model_ptr(self);
  XRVenv *menv = XRVgetenv(mp);
  inst_set(self, "_uenv", uenv);
  // The environment is fetched from the model itself, not taken from the caller. _env therefore
  // holds the model's own environment, used for parameters, while _uenv keeps the one the user
  // supplied.
  inst_set(self, "_env", state().Env(nb::arg("cenv") = wrap_ptr(menv)));
  for (const char *n : kListNames) inst_set(self, n, nb::none());
  // A new model has no elements, so its lists can be made without asking for counts. For a wrapped
  // model they stay None until the first lookup calls model_setup, and the update below skips None
  // lists.
  if (cmodel.is_none()) model_setup(self, true);
  nb::object params = global("ParamClass")(inst_get(self, "_env"));
  inst_set(self, "Params", params);
  inst_set(self, "params", params);
  int rc = XRVsetlogcallbackfunc(mp, &logcallbackstub, nullptr);
  if (rc) raise_tavrix(rc, self);
  self.attr("update")();
}

void md::model_dispose(nb::handle self) {
  nb::object c = inst_get(self, "_cmodel");
  // Makes a second disposal do nothing.
  if (c.is_none()) return;
  XRVmodel *mp = static_cast<XRVmodel *>(ptr_of(c));
  // A model that is still being optimized cannot be freed now, so its pointer is handed to
  // defer_model_free. The Python side is detached below in either case.
  if (XRVfreemodel(mp) == XRV_ERROR_OPTIMIZATION_IN_PROGRESS) defer_model_free(mp);
  // Other objects may still hold this capsule. Marking the capsule itself reaches them too, while
  // clearing _cmodel further down affects just this instance.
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
        // The lists can be reached from Python, so an entry is checked before it is read as a
        // handle.
        if (is_handle(h)) {
          Handle *hd = handle_of(h);
          // Detaches handles that user code still holds: they no longer refer to the capsule, and
          // -1 is the code of an element without a position.
          hd->cmodel = nb::none();
          hd->index = -1;
        }
      }
    }
    inst_set(self, n, nb::none());
  }
  inst_set(self, "_uenv", nb::none());
}

nb::str md::model_repr(nb::handle self) {
  if (inst_get(self, "_cmodel").is_none()) return nb::str("<tavrix.Model empty model>");
  nb::object ismip = self.attr("IsMIP");
  nb::object ncons = self.attr("NumConstrs");
  nb::object nvars = self.attr("NumVars");
  nb::object mname = self.attr("ModelName");
  std::string type = nb::int_(1).equal(ismip) ? "MIP" : "Continuous";
  std::string name = pystr(mname);
  // The name is replaced just in the text; a model without a name prints, for instance, as
  // "<tavrix.Model MIP instance Unnamed: 3 constrs, 5 vars, ...>".
  if (name.empty()) name = "Unnamed";
  std::string changes = pystr(inst_get(self, "Params").attr("_getChangeList")());
  std::string text = "<tavrix.Model " + type + " instance " + name + ": " + pystr(ncons) +
                     " constrs, " + pystr(nvars) + " vars, " + changes + ">";
  return nb::str(text.c_str(), text.size());
}

// ---- handle lists --------------------------------------------------------------------
void model_setup(nb::handle self, bool empty) {
  // The variable list serves as the marker that setup is done, so lookups can call this each time
  // at little cost.
  if (!inst_get(self, "_Model__vars").is_none()) return;
  long counts[5] = {0, 0, 0, 0, 0};
  if (!empty) {
    const char *names[5] = {"NumVars", "NumConstrs", "NumSOS", "NumQConstrs", "NumGenConstrs"};
    for (int k = 0; k < 5; ++k) counts[k] = nb::cast<long>(self.attr(names[k]));
  }
  // Creating a handle per element would set off repeated garbage collections, so the first
  // threshold is raised to the number of handles about to be made. With 50000 elements and a
  // threshold of 700 it becomes 50000; with 10 elements it stays at 700.
  nb::object gc = nb::module_::import_("gc");
  nb::object saved = nb::tuple(gc.attr("get_threshold")())[0];
  long total = counts[0] + counts[1] + counts[2] + counts[3] + counts[4];
  long sv = nb::cast<long>(saved);
  gc.attr("set_threshold")(total > sv ? total : sv);
  nb::object cm = inst_get(self, "_cmodel");
  for (int k = 0; k < 5; ++k) {
    nb::object lst = nb::steal(PyList_New(counts[k]));
    if (!lst.is_valid()) raise_pending();
    // Variables and linear constraints get their positions at once. SOS, quadratic and general
    // constraints start at -1 and are numbered by update_other in the update call below.
    bool numbered = k < 2;
    for (long i = 0; i < counts[k]; ++i)
      PyList_SET_ITEM(lst.ptr(), i, make_handle(kListElem[k], cm, numbered ? (int)i : -1).release().ptr());
    inst_set(self, kListNames[k], lst);
    if (k == 0) {
      // The live count splits the list: entries before it were present at the last update, entries
      // after it have been appended since.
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
  // The mode is read from the parameters once per batch of additions and then kept. model_update
  // puts -1 back, so a changed parameter takes effect with the next batch.
  if (nb::int_(-1).equal(cur)) {
    cur = inst_get(self, "params").attr("updatemode");
    inst_set(self, "_Model__updatemode", cur);
  }
  return nb::cast<int>(cur);
}

// Appends a handle for an element just added and returns it. elemtype must be one of the codes in
// kListElem, since it selects the list without a range check.
nb::object model_append_handle(nb::handle self, int elemtype) {
  int k = elemtype - 1;
  nb::list lst = model_list(self, kListNames[k]);
  // -1 means added but without a position until the next update.
  int index = -1;
  if (elemtype == ELEM_VAR || elemtype == ELEM_CONSTR) {
    // The update mode cached for this batch of additions, when it is read.
    PyObject *um = dict_entry(idict(self), "_Model__updatemode");
    long mode = um && PyLong_CheckExact(um) ? PyLong_AsLong(um) : -1;
    // A stored number too large for a long also yields -1, with an error set. It is cleared
    // because the mode is then simply read again through model_updatemode.
    if (mode == -1 && PyErr_Occurred()) PyErr_Clear();
    if (mode != 0 && mode != 1) mode = model_updatemode(self);
    // Under mode 1 the new element can be used by index before an update. Its position is the
    // list's length before the append, so with 3 entries present it gets 3.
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
  // The pointer is borrowed: the instance dictionary keeps the list alive just as long as the
  // entry is not replaced.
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
    // Must come before the index is read, because handle_of is applied to whatever the list holds.
    // Subtypes of the expected type pass.
    if (!is_type_or_sub(o, tp))
      raise_py(PyExc_TypeError, std::string(listname) + " holds an object of the wrong type");
    const int code = handle_of(o)->index;
    // At position 7, codes -1 and 4 ask for numbering, while 7 is already right. Codes of -2 and
    // below stand for removed elements and must survive until the deletion pass.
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
      // Undoes the coding of removeone: -7 gives -(3 - 7) = 4, the position the element had when
      // its removal was asked for. It is passed as it stands, with no shift for deletions made
      // earlier in this pass.
      int index = -(3 + h->index);
      int rc = del(model_ptr(self), 1, &index);
      if (rc) raise_tavrix(rc, self);
      // Recorded right after each deletion that succeeds. If a later one fails and the update is
      // repeated, this element is dropped from the list without being deleted a second time.
      h->index = -2;
    } else if (h->index != -2) {
      // The length before the append is the position the handle is about to take.
      if (renumber) h->index = (int)nb::len(kept);
      kept.append(nb::handle(o));
    }
  }
  return kept;
}

// Brings the list of variables or linear constraints up to date: numbers the new entries, carries
// out pending removals and stores the new live count. A list that was not set up is left alone.
void update_numbered(nb::handle self, const char *listname, const char *livename,
                     const char *delname, DelFn del, PyTypeObject *tp) {
  PyObject *lst = model_handle_list(self, listname);
  if (!lst) return;
  // Holds a reference of its own, since the calls below can run Python code that replaces the list
  // in the instance dictionary.
  nb::object keep = nb::borrow(lst);
  // What can run Python code comes first: the list's size is read after it.
  const int removals = PyObject_IsTrue(inst_get(self, delname).ptr());
  if (removals < 0) raise_pending();
  const Py_ssize_t live_count = nb::cast<Py_ssize_t>(inst_get(self, livename));
  Py_ssize_t m = PyList_GET_SIZE(lst);
  // The count is read from an entry that Python code can change, and it is the start of the loops
  // below, so it is held within 0 and the list's length.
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
  // Traced on index codes 0, -4, 2: the element at position 1 is deleted, the first handle keeps 0
  // and the last one moves from 2 to 1.
  if (removals) {
    nb::list newlist = deletion_pass(self, lst, del, true);
    // List and flag change only after the whole pass has succeeded. When a deletion raises, the
    // old list and the raised flag remain, so the next update tries again.
    inst_set(self, listname, newlist);
    inst_set(self, delname, nb::bool_(false));
    lst = newlist.ptr();
  }
  inst_set(self, livename, nb::int_(PyList_GET_SIZE(lst)));
}

// These kinds have neither a live count nor a removal flag, so each update scans the whole list
// for removals and then numbers it from the start.
void update_other(nb::handle self, const char *listname, DelFn del, PyTypeObject *tp) {
  PyObject *lst = checked_list(self, listname, tp);
  if (!lst) return;
  Py_ssize_t m = PyList_GET_SIZE(lst);
  bool any = false;
  for (Py_ssize_t j = 0; j < m && !any; ++j)
    if (handle_of(PyList_GET_ITEM(lst, j))->index <= -2) any = true;
  if (any) {
    // No renumbering is asked for in the pass, because the loop at the end numbers each remaining
    // handle anyway.
    nb::list newlist = deletion_pass(self, lst, del, false);
    inst_set(self, listname, newlist);
    lst = newlist.ptr();
    m = PyList_GET_SIZE(lst);
  }
  for (Py_ssize_t j = 0; j < m; ++j) handle_of(PyList_GET_ITEM(lst, j))->index = (int)j;
}

}  // namespace

// Puts the Python lists in order first and lets the library apply its pending changes last. The
// deletions in between are issued with the positions from before this update.
void model_update(nb::handle self) {
  if (inst_get(self, "_cmodel").is_none()) raise_freed();
  nb::object vars = inst_get(self, "_Model__vars");
  if (!vars.is_none()) {
    long nr = nb::cast<long>(inst_get(self, "_Model__newranges"));
    nb::object cm = inst_get(self, "_cmodel");
    // Variables counted in _Model__newranges have no handle yet. They are appended here, ahead of
    // update_numbered, so that the same update also gives them positions.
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
  // Ends the batch: the next addition reads the update mode afresh.
  inst_set(self, "_Model__updatemode", nb::int_(-1));
  int rc = XRVupdatemodel(model_ptr(self));
  if (rc) raise_tavrix(rc, self);
}

// ---- removal --------------------------------------------------------------------------
void md::removeone(nb::handle self, nb::handle item) {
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
  // The element was added but has no position yet, so there is nothing the library could be told
  // to delete.
  if (n == -1) raise_tavrix(-1, msg);
  // Codes below -1 mean removed or waiting to be, so removing the same item twice is harmless.
  if (n < -1) return;
  // Keeps the position inside the code: 0 becomes -3 and 4 becomes -7. The offset of 3 keeps clear
  // of -1 (no position) and -2 (already deleted).
  h->index = -3 - n;
  // The flag tells update_numbered to run the deletion pass. The other kinds need none, as
  // update_other looks at each code.
  if (kind == 1) inst_set(self, "_Model__delvars", nb::bool_(true));
  if (kind == 2) inst_set(self, "_Model__delconstrs", nb::bool_(true));
}

void md::remove_items(nb::handle self, nb::handle items) {
  auto each = [&](nb::handle seq) {
    for (nb::handle x : seq) self.attr("_removeone")(x);
  };
  if (PyList_Check(items.ptr()) || PyTuple_Check(items.ptr())) {
    each(items);
    return;
  }
  if (PyDict_Check(items.ptr())) {
    // For a dictionary the elements are its values; iterating over it directly would give the
    // keys.
    each(items.attr("values")());
    return;
  }
  for (const char *cls : {"MConstr", "MQConstr", "MVar", "MGenConstr"}) {
    // The class is looked up by name in the module globals and skipped when it is not there.
    PyObject *c = PyDict_GetItemString(state().globals.ptr(), cls);
    if (c && isinstance_of(items, c)) {
      const char *field = std::string(cls) == "MVar" ? "_vararr"
                          : std::string(cls) == "MQConstr" ? "_qconstrarr" : "_constrarr";
      // The flat view visits the single elements of an array of any shape, where plain iteration
      // over two dimensions would give rows.
      each(items.attr(field).attr("flat"));
      return;
    }
  }
  self.attr("_removeone")(items);
}

// ---- lists and lookups -----------------------------------------------------------------
nb::list md::getlist_live(nb::handle self, const char *listname, const char *livename) {
  model_setup(self);
  nb::list l = model_list(self, listname);
  Py_ssize_t live = nb::cast<Py_ssize_t>(inst_get(self, livename));
  // The slice is a new list, so a caller may change it without disturbing the model's own. Entries
  // appended since the last update lie beyond the live count and are left out.
  return nb::steal<nb::list>(PyList_GetSlice(l.ptr(), 0, live));
}

nb::list md::getlist_indexed(nb::handle self, const char *listname) {
  model_setup(self);
  nb::list l = model_list(self, listname);
  nb::list out;
  for (nb::handle h : l)
    if (cindex_of(checked_handle(h)->index) >= 0) out.append(h);
  return out;
}

nb::object md::getbyindex(nb::handle self, const char *listname, nb::handle i) {
  model_setup(self);
  nb::list l = model_list(self, listname);
  // Goes through the general item lookup, so Python's rules hold: -1 gives the last entry, and an
  // index out of range raises IndexError.
  PyObject *r = PyObject_GetItem(l.ptr(), i.ptr());
  if (!r) raise_pending();
  return nb::steal(r);
}

nb::object md::getbyname(nb::handle self, nb::handle name, bool var) {
  model_setup(self);
  nb::bytes b = to_bytes(name);
  int idx = -1;
  int rc = var ? XRVgetvarbyname(model_ptr_or_null(self), b.c_str(), &idx)
               : XRVgetconstrbyname(model_ptr_or_null(self), b.c_str(), &idx);
  if (rc) raise_tavrix(rc, self);
  // A negative index means that no element has this name, which is reported as None and not as an
  // error.
  if (idx < 0) return nb::none();
  return model_list(self, var ? "_Model__vars" : "_Model__constrs")[idx];
}

// ---- attributes -----------------------------------------------------------------------
nb::object md::model_getattr_method(nb::handle self, nb::object attrname, nb::object objs) {
  if (inst_get(self, "_cmodel").is_none()) raise_freed();
  nb::tuple info = nb::borrow<nb::tuple>(global("_getattrinfo")(self, attrname));
  nb::object attrtype = info[0];
  int attrsize = nb::cast<int>(info[1]);
  // Without objects the attribute's own kind decides: element attributes are read for all elements
  // of that kind, and others are read from the model itself.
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
        // An element of another kind is sent through the ordinary single lookup, so that any error
        // this raises is the one the user sees.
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
    // Keys and values of an unchanged dictionary come in the same order, which pairs each result
    // with its key in the returned tupledict.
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

void md::model_setattr_method(nb::handle self, nb::object attrname, nb::object arg1, nb::object arg2) {
  if (inst_get(self, "_cmodel").is_none()) raise_freed();
  nb::tuple info = nb::borrow<nb::tuple>(global("_getattrinfo")(self, attrname));
  int attrtype = nb::cast<int>(info[0]);
  int attrsize = nb::cast<int>(info[1]);
  int settable = nb::cast<int>(info[2]);
  std::string an = pystr(attrname);
  if (attrtype < 0) raise_py(PyExc_AttributeError, "No attribute named '" + an + "'");
  // A missing third argument means the two-argument form, which is meant for model attributes. An
  // element attribute given without its elements is refused here.
  if (arg2.is_none() && attrsize != 0)
    raise_py(PyExc_AttributeError, "Attribute '" + an + "' is not a Model attribute");
  if (settable == 0) raise_py(PyExc_AttributeError, "Attribute '" + an + "' cannot be set");
  if (arg2.is_none()) {
    global("_setattr")(self, attrname, arg1);
    return;
  }
  nb::object isscalar = global("_isscalar");
  auto scalarish = [&](nb::handle v) {
    // A string counts as one value although it has a length: "abc" given for three variables is
    // set on each of them and not spread letter by letter.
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
        // Values are fetched by key and not by position, so arg2 may hold further keys or another
        // order; a key it lacks raises.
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
      // Only a TypeError says that arg1 has no length and is to be treated as a single element.
      // Any other error came from the object's own code and is passed on.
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
      // Paired by position, so three elements with two values raise here, before any value is set.
      if (m != n)
        raise_py(PyExc_AttributeError, "Attribute '" + an + "' inconsistent lengths of both arguments");
      values = arg2;
    }
  }
  // Ownership is checked for all elements before the single call that sets the values, so one
  // foreign element stops the whole assignment.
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

void md::model_setattr_hook(nb::handle self, nb::str name, nb::object value) {
  Py_ssize_t n = PyUnicode_GetLength(name.ptr());
  // Names with a leading underscore are stored as ordinary Python attributes. The rest are taken
  // as model attributes or parameters and left to setAttr.
  if (n > 0 && PyUnicode_ReadChar(name.ptr(), 0) == '_') {
    if (PyObject_GenericSetAttr(self.ptr(), name.ptr(), value.ptr()) < 0) raise_pending();
    return;
  }
  self.attr("setAttr")(name, value);
}

nb::list md::model_dir(nb::handle self) {
  // A set, because a name can turn up among the library attributes, the class and the instance
  // alike.
  nb::set all;
  nb::object cm = inst_get(self, "_cmodel");
  // The capsule can be marked released while the instance still holds it, so a None test alone
  // would not be enough before it is used.
  if (!cm.is_none() && !is_released(cm))
    for (nb::handle a : global("_attrlist")(cm, 0)) all.add(a);
  // Listing the type instead of the instance keeps PyObject_Dir from calling back into an
  // instance's __dir__.
  nb::object cls = nb::borrow(reinterpret_cast<PyObject *>(Py_TYPE(self.ptr())));
  for (nb::handle n : nb::steal(PyObject_Dir(cls.ptr()))) all.add(n);
  for (auto kv : inst_dict(self)) all.add(kv.first);
  nb::list out = nb::steal<nb::list>(PySequence_List(all.ptr()));
  out.sort();
  return out;
}

// ---- parameters and messages ------------------------------------------------------------
void md::model_message(nb::handle self, nb::object msg) {
  nb::object text = msg + nb::str("\n");
  nb::bytes b = to_bytes(text);
  XRVmodel *mp = model_ptr_or_null(self);
  // Without a model the message is still sent, with a null environment.
  XRVmsg(mp ? XRVgetenv(mp) : nullptr, b.c_str());
}

// Sends the text in pieces of at most length characters, each cut at the last break character that
// fits. length must be positive, or the window would not advance. For "aaaa bbbb cccc" with a
// space as sep and length 10, the cut falls at 9: first "aaaa bbbb", then " cccc".
void md::model_splitlongmessage(nb::handle self, nb::str longstring, nb::str sep, Py_ssize_t length) {
  Py_ssize_t total = PyUnicode_GetLength(longstring.ptr());
  Py_ssize_t start = 0, end = length;
  nb::object msg = self.attr("message");
  while (end < total) {
    Py_ssize_t best = -1;
    for (nb::handle s : sep) {
      Py_ssize_t p = nb::cast<Py_ssize_t>(longstring.attr("rfind")(s, start, end));
      // The break characters have no order of preference; the one found furthest to the right
      // wins, which gives the longest piece.
      if (p > best) best = p;
    }
    if (best <= start) best = end;  // no break character: cut hard so the loop ends
    end = best;
    msg(nb::steal(PyUnicode_Substring(longstring.ptr(), start, end)).attr("strip")());
    // The break character stays at the head of the next piece. strip() removes it from the pieces
    // sent in the loop, while the final piece is sent as it is.
    start = end;
    end += length;
  }
  if (start < total) msg(nb::steal(PyUnicode_Substring(longstring.ptr(), start, total)));
}

nb::object md::model_getparaminfo(nb::handle self, nb::object paramname) {
  nb::object env = inst_get(self, "_env");
  nb::list names = nb::borrow<nb::list>(env.attr("_paramlist")(paramname));
  // Several matches are listed for the user and none is chosen, so the caller gets a record only
  // when the name is unambiguous.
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

void md::model_resetparams(nb::handle self) {
  nb::object env = inst_get(self, "_env");
  env.attr("resetParams")();
  nb::object tv = state().tavrix;
  if (PyObject_IsTrue(tv.attr("_tavrix__interactive").ptr()) &&
      tv.attr("_getdefaultenv")(nb::arg("create") = false).ptr() == inst_get(self, "_uenv").ptr())
    env.attr("setParam")("LogFile", "tavrix.log");
}

nb::object md::model_copy(nb::handle self, nb::object env) {
  XRVmodel *mp = model_ptr(self);
  XRVmodel *copy = nullptr;
  nb::object newenv;
  int rc;
  if (env.is_none()) {
    rc = XRVcopymodeltoenv(mp, nullptr, &copy);
    // The copy's user environment is the one of the original when none is given.
    newenv = inst_get(self, "_uenv");
  } else {
    nb::object cenv = env.attr("_cenv");
    if (cenv.is_none()) raise_tavrix(-1, "Environment is in invalid or closed state");
    rc = XRVcopymodeltoenv(mp, static_cast<XRVenv *>(ptr_of(cenv)), &copy);
    newenv = env;
  }
  end_claimed_call(mp, rc, self);
  // Passing cmodel takes the wrapping branch of model_init, so no second library model is created
  // and the handle lists are built on first use.
  return state().Model(nb::arg("cmodel") = wrap_ptr(copy), nb::arg("env") = newenv);
}

void md::model_write(nb::handle self, nb::object filename) {
  nb::bytes b = to_bytes(file_name_arg(filename, "Model.write()"));
  // Pending changes are applied first so that a model or attribute file includes them. The model
  // pointer is fetched after this call, since update runs through Python.
  if (XRVismodelfile(b.c_str()) || XRVisattrfile(b.c_str())) self.attr("update")();
  XRVmodel *mp = model_ptr(self);
  end_claimed_call(mp, XRVwrite(mp, b.c_str()), self);
}

void md::model_read(nb::handle self, nb::object filename) {
  filename = file_name_arg(filename, "Model.read()");
  if (has_wildcard(filename)) {
    // Wildcards match file names in the named directory only: the directory
    // part is taken literally.
    nb::object path = nb::module_::import_("os").attr("path");
    nb::object glob = nb::module_::import_("glob");
    nb::tuple parts = nb::borrow<nb::tuple>(path.attr("split")(filename));
    nb::object pattern = filename;
    // Escaping turns the directory "run[1]" into "run[[]1]", which matches just itself, while the
    // file part keeps its wildcards. With no directory part the name is used as it is.
    if (PyObject_IsTrue(parts[0].ptr())) pattern = path.attr("join")(glob.attr("escape")(parts[0]), parts[1]);
    nb::list matches = nb::borrow<nb::list>(glob.attr("glob")(pattern));
    if (nb::len(matches) == 0) {
      nb::str name = nb::borrow<nb::str>(nb::module_::import_("os").attr("fsdecode")(filename));
      self.attr("message")(nb::str("No file matching '") + name + nb::str("' found"));
      return;
    }
    // When several files match, the first one is read; glob returns them in no particular order.
    filename = matches[0];
  }
  nb::bytes b = to_bytes(filename);
  XRVmodel *mp = model_ptr(self);
  end_claimed_call(mp, XRVread(mp, b.c_str()), self);
}

nb::object md::model_getjson(nb::handle self) {
  char *text = nullptr;
  int rc = XRVgetjsonsolution(model_ptr(self), &text);
  if (rc) raise_tavrix(rc, self);
  size_t n = text ? std::strlen(text) : 0;
  PyObject *s = PyUnicode_DecodeUTF8(text ? text : "", (Py_ssize_t)n, "strict");
  // Released before the decoding result is checked, so text that is not valid UTF-8 raises without
  // leaking the library's buffer.
  XRVfree(text);
  if (!s) raise_pending();
  return nb::steal(s);
}

// Model._owns: whether `obj` names this model's library model.
nb::object md::owns_object(nb::handle self, nb::handle obj) {
  nb::object theirs = obj.attr("_cmodel");
  // Hands back the comparison's own result object, where model_owns reduces it to a bool.
  return nb::steal(PyObject_RichCompare(theirs.ptr(), inst_get(self, "_cmodel").ptr(), Py_EQ));
}

void md::model_reset(nb::handle self, nb::object clearall) {
  // The comparison follows Python equality, so False counts as 0 here.
  bool extra = !nb::int_(0).equal(clearall);
  self.attr("message")(nb::str(extra ? "Discarded solution information including additional information"
                                     : "Discarded solution information"));
  const int v = to_c_int(clearall.ptr());
  int rc = XRVreset(model_ptr_or_null(self), v);
  if (rc) raise_tavrix(rc, self);
}

int md::model_isattravailable(nb::handle self, nb::object attrname) {
  nb::bytes b = to_bytes(attrname);
  return XRVisattravailable(model_ptr_or_null(self), b.c_str());
}

void md::model_prefetchattr(nb::handle self, nb::object attrname) {
  // Checked here so that a disposed model gives the same error as in the attribute methods above.
  if (inst_get(self, "_cmodel").is_none()) raise_freed();
  global("_prefetchattr")(self, attrname);
}

}  // namespace tvx
