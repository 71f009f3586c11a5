// tupledict: a dict keyed by tuples (or scalars) with a cached key list in
// key order, through which keys are selected by wildcard patterns, summed
// and multiplied with coefficients.
#include <algorithm>
#include <numeric>
#include <vector>

#include "containers/impl.h"
#include "containers/dict_values.h"

namespace tvx::cont {

namespace {

// Not an owned reference: init_tupledict fills it in, and the class is kept alive by
// state().tupledict.
PyTypeObject *g_tupledict = nullptr;

// The base dict's own methods, called with the instance as first argument.
struct DictMethods {
  // Owned references taken in init_tupledict and kept for the life of the process. Calling them
  // reaches the base behaviour although tupledict overrides the same names, so the overrides below
  // can use them without calling themselves.
  PyObject *keys, *values, *items, *clear, *pop, *popitem, *update, *setitem, *delitem;
} g_dict;

const char *kLegacyWarning = "Python2 legacy behaviour for tupledict is deprecated.";

// An exact tupledict takes the direct C path; a subclass goes through Python method calls and item
// lookup, so that what it overrides still takes effect.
bool is_exact(nb::handle self) { return Py_TYPE(self.ptr()) == g_tupledict; }

nb::object pylong(Py_ssize_t v) { return steal_or_raise(PyLong_FromSsize_t(v)); }

// method(self, *args, **kwargs) for a method of the base dict.
nb::object call_dict(PyObject *method, nb::handle self, nb::handle args, nb::handle kwargs = nb::handle()) {
  Py_ssize_t n = args.is_valid() ? PyTuple_GET_SIZE(args.ptr()) : 0;
  nb::object all = steal_or_raise(PyTuple_New(n + 1));
  Py_INCREF(self.ptr());
  PyTuple_SET_ITEM(all.ptr(), 0, self.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject *a = PyTuple_GET_ITEM(args.ptr(), i);
    Py_INCREF(a);
    PyTuple_SET_ITEM(all.ptr(), i + 1, a);
  }
  PyObject *kw = kwargs.is_valid() && PyDict_GET_SIZE(kwargs.ptr()) ? kwargs.ptr() : nullptr;
  return steal_or_raise(PyObject_Call(method, all.ptr(), kw));
}

nb::object call_dict1(PyObject *method, nb::handle self) {
  PyObject *argv[1] = {self.ptr()};
  return steal_or_raise(PyObject_Vectorcall(method, argv, 1, nullptr));
}

// self[key], as the container's own lookup gives it.
nb::object value_of(nb::handle self, nb::handle key) {
  if (is_exact(self)) {
    // A missing key comes back as nullptr without an error, so the KeyError has to be raised by
    // hand. An error that is already set, such as one from an unhashable key, goes through
    // unchanged.
    PyObject *r = PyDict_GetItemWithError(self.ptr(), key.ptr());
    if (!r) {
      if (PyErr_Occurred()) raise_pending();
      raise_keyerror(key);
    }
    return nb::borrow(r);
  }
  return steal_or_raise(PyObject_GetItem(self.ptr(), key.ptr()));
}

bool legacy() {
  nb::object cls = global("tupledict");
  // The switch is read from the class at each call, so changing it affects existing tupledicts
  // from their next call on.
  return truth(getf(cls, names().legacy));
}

void warn(const char *msg) {
  // A warning filter set to "error" turns the warning into an exception, which leaves here before
  // the caller has built its result.
  if (PyErr_WarnEx(PyExc_DeprecationWarning, msg, 1) < 0) raise_pending();
}

// ---- key list -----------------------------------------------------------------------------
void td_clean(nb::handle self) { setf(self, names().td_keys, nb::none()); }

// self.clean(), honouring an override in a subclass.
void call_clean(nb::handle self) {
  if (is_exact(self)) {
    td_clean(self);
    return;
  }
  PyObject *argv[1] = {self.ptr()};
  steal_or_raise(PyObject_VectorcallMethod(names().clean, argv, 1 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

// Sorts the fresh key list `tl` in key order: by the key's entry in the
// order map, or the map's size plus one without one; stable.
void sort_by_positions(nb::handle self, nb::handle tl) {
  // With the map {a: 0, b: 1} and the keys inserted as c, b, a, the sort values are 3, 1, 0 and
  // the order becomes a, b, c. The map may still hold deleted keys and may lack keys that came
  // through update(); the lookup goes from the list to the map, so neither disturbs the sort.
  nb::object pos = getf(self, names().td_pos);
  Py_ssize_t mapsize = PyObject_Size(pos.ptr());
  if (mapsize < 0) raise_pending();
  if (mapsize == 0) return;  // every key sorts equal: insertion order stays
  const Py_ssize_t n = PyList_GET_SIZE(tl.ptr());
  // The bulk builders set the order with the very key objects they
  // inserted, in insertion order: then every key sits at its position and
  // nothing needs hashing.
  if (PyDict_CheckExact(pos.ptr()) && mapsize == n) {
    Py_ssize_t it = 0, i = 0;
    PyObject *k, *v;
    bool in_place = true;
    // Keys are compared by identity, which runs no Python code. An equal but distinct key object
    // merely sends the list down the slower path.
    while (in_place && PyDict_Next(pos.ptr(), &it, &k, &v)) {
      in_place = k == PyList_GET_ITEM(tl.ptr(), i) && PyLong_CheckExact(v) && PyLong_AsSsize_t(v) == i;
      ++i;
    }
    if (PyErr_Occurred()) PyErr_Clear();  // an index beyond Py_ssize_t: not in place
    else if (in_place) return;
  }
  // tl is not reachable by any other code yet, so its items stay put.
  std::vector<long long> ipos((size_t)n);
  std::vector<nb::object> opos;  // positions that are not plain ints
  bool plain = true;
  // The size plus one, not the size: assigning an existing key again records the map's current
  // size. In {a: 2, b: 1} the number 2 is thus already taken by a, and a key without an entry
  // needs 3 to come after it.
  nb::object deflt = pylong(mapsize + 1);
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject *r = map_lookup(pos, nb::handle(PyList_GET_ITEM(tl.ptr(), i)));
    nb::object p = r ? nb::steal(r) : deflt;
    // `ipos` counts only while each position is an exact int that fits a long long. The first one
    // that is not switches the whole sort to comparing the objects in `opos`, which is therefore
    // filled for every key in both cases.
    if (plain && PyLong_CheckExact(p.ptr())) {
      int overflow = 0;
      long long v = PyLong_AsLongLongAndOverflow(p.ptr(), &overflow);
      if (!overflow) {
        ipos[(size_t)i] = v;
        opos.push_back(p);
        continue;
      }
    }
    plain = false;
    opos.push_back(p);
  }
  std::vector<Py_ssize_t> perm((size_t)n);
  std::iota(perm.begin(), perm.end(), 0);
  if (plain) {
    if (std::is_sorted(ipos.begin(), ipos.end())) return;
    std::stable_sort(perm.begin(), perm.end(), [&](Py_ssize_t a, Py_ssize_t b) { return ipos[(size_t)a] < ipos[(size_t)b]; });
  } else {
    std::stable_sort(perm.begin(), perm.end(), [&](Py_ssize_t a, Py_ssize_t b) {
      // This comparison may run Python code and may raise, for instance for positions of unrelated
      // types. The exception then leaves with the list unchanged, because it is `perm` that is
      // being sorted.
      int lt = PyObject_RichCompareBool(opos[(size_t)a].ptr(), opos[(size_t)b].ptr(), Py_LT);
      if (lt < 0) raise_pending();
      return lt == 1;
    });
  }
  PyObject **items = PySequence_Fast_ITEMS(tl.ptr());
  // `old` preserves the order being read while `items` is overwritten. No reference count changes,
  // since `perm` is a permutation and each pointer is put back exactly once.
  std::vector<PyObject *> old(items, items + n);
  for (Py_ssize_t i = 0; i < n; ++i) items[i] = old[(size_t)perm[(size_t)i]];
}

nb::object keys_internal(nb::handle self) {
  const Names &n = names();
  nb::object kl = getf(self, n.td_keys);
  // None, as clean() leaves it, and an empty list both count as not built, so an empty tupledict
  // makes its list anew each time. A built list is handed out itself, not as a copy.
  if (truth(kl)) return kl;
  nb::object keys = steal_or_raise(PyDict_Keys(self.ptr()));
  nb::object tl = tl_new(getf(self, n.wild));
  tl_extend_list(tl, keys);
  sort_by_positions(self, tl);
  // Stored last: if building or sorting raises, the field still reads as not built.
  setf(self, n.td_keys, tl);
  return tl;
}

nb::object call_keys_internal(nb::handle self) {
  if (is_exact(self)) return keys_internal(self);
  PyObject *argv[1] = {self.ptr()};
  return steal_or_raise(
      PyObject_VectorcallMethod(names().keys_internal, argv, 1 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

// The selected keys, in selection order.
nb::object selected(nb::handle self, nb::handle vals) { return tl_select(call_keys_internal(self), vals); }

void setord(nb::handle self, nb::handle ord) {
  // The map is built aside and stored at the end, so an unhashable item leaves the old order in
  // place. A repeated item keeps its last index: [a, b, a] gives {a: 2, b: 1}.
  Py_ssize_t n = PyObject_Size(ord.ptr());
  if (n < 0) raise_pending();
  PyObject *presized = _PyDict_NewPresized(n);
  if (!presized) raise_pending();
  nb::dict map = nb::steal<nb::dict>(presized);
  const bool seq = PyList_Check(ord.ptr()) || PyTuple_Check(ord.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    nb::object idx = pylong(i);
    nb::object item;
    // Hashing an item may run Python code that shortens the list, and a subclass may report a
    // length of its own, so the index is tested against the real size. Beyond it the item is
    // requested by ordinary indexing, which may raise.
    if (seq && i < PySequence_Fast_GET_SIZE(ord.ptr()))
      item = nb::borrow(PySequence_Fast_GET_ITEM(ord.ptr(), i));
    else
      item = steal_or_raise(PyObject_GetItem(ord.ptr(), idx.ptr()));
    if (PyDict_SetItem(map.ptr(), item.ptr(), idx.ptr()) < 0) raise_pending();
  }
  // The cached key list is not dropped here: one that was already built keeps its old order until
  // clean() or a change of the dictionary.
  setf(self, names().td_pos, map);
}

// ---- views ---------------------------------------------------------------------------------
nb::object td_keys(nb::handle self) {
  if (legacy()) {
    // In legacy mode the result is the key list, in key order; otherwise it is the dict's live
    // view, in insertion order. The two orders can differ once the order map has entries.
    warn(kLegacyWarning);
    return call_keys_internal(self);
  }
  return call_dict1(g_dict.keys, self);
}

nb::object call_keys(nb::handle self) {
  if (is_exact(self)) return td_keys(self);
  PyObject *argv[1] = {self.ptr()};
  return steal_or_raise(PyObject_VectorcallMethod(names().keys, argv, 1 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

nb::object td_values(nb::handle self) {
  if (!legacy()) return call_dict1(g_dict.values, self);
  warn(kLegacyWarning);
  // The values follow the key list, so that they line up with what keys() returns in legacy mode
  // and not with the dict's own order.
  nb::object kl = call_keys_internal(self);
  nb::list out;
  nb::object it = steal_or_raise(PyObject_GetIter(kl.ptr()));
  while (PyObject *k = PyIter_Next(it.ptr())) {
    nb::object key = nb::steal(k);
    out.append(value_of(self, key));
  }
  if (PyErr_Occurred()) raise_pending();
  return out;
}

nb::object td_items(nb::handle self) {
  if (!legacy()) return call_dict1(g_dict.items, self);
  warn(kLegacyWarning);
  nb::object kl = call_keys_internal(self);
  nb::list out;
  nb::object it = steal_or_raise(PyObject_GetIter(kl.ptr()));
  while (PyObject *k = PyIter_Next(it.ptr())) {
    nb::object key = nb::steal(k);
    out.append(nb::make_tuple(key, value_of(self, key)));
  }
  if (PyErr_Occurred()) raise_pending();
  return out;
}

// ---- generator bodies ---------------------------------------------------------------------
#define VISIT_OBJ(o) Py_VISIT((o).ptr())

// Keys (or their values) of self.keys(), after an optional warning.
struct KeysBody : LazyBody {
  // `it` stays empty until the first next(), which is the sign that the warning is still due and
  // keys() has not been called. `self` is an owned reference, so the dictionary lives as long as
  // the iterator over it.
  nb::object self, it;
  const char *warning;
  bool values;
  KeysBody(nb::handle s, const char *w, bool v) : self(nb::borrow(s)), warning(w), values(v) {}
  PyObject *next() override {
    if (!it.is_valid()) {
      if (warning) warn(warning);
      // Going through keys() means that in legacy mode its own warning is given as well and the
      // iteration follows the key order.
      it = steal_or_raise(PyObject_GetIter(call_keys(self).ptr()));
    }
    PyObject *k = PyIter_Next(it.ptr());
    if (!k) {
      if (PyErr_Occurred()) raise_pending();
      return nullptr;
    }
    nb::object key = nb::steal(k);
    if (!values) return key.release().ptr();
    return value_of(self, key).release().ptr();
  }
  int traverse(visitproc visit, void *arg) override {
    // Each object the body holds must be visited, or a reference cycle running through the
    // iterator could not be collected. Py_VISIT skips a null pointer, so `it` may still be unset.
    VISIT_OBJ(self);
    VISIT_OBJ(it);
    return 0;
  }
};

// Over the selected keys: pairs, values, or the terms d[k] * self[k] for
// the keys that are also keys of d.
struct SelectBody : LazyBody {
  enum Mode { pairs, values, terms };
  // `d` is given for the terms mode and stays empty in the other modes, which do not touch it
  // outside traverse().
  nb::object self, vals, d, it;
  const char *warning;
  Mode mode;
  SelectBody(nb::handle s, nb::handle v, const char *w, Mode m, nb::handle dd = nb::handle())
      : self(nb::borrow(s)), vals(nb::borrow(v)), d(nb::borrow(dd)), warning(w), mode(m) {}
  PyObject *next() override {
    if (!it.is_valid()) {
      if (warning) warn(warning);
      // The selection is made once, at the first request, so changes made to the dictionary
      // between creating the iterator and using it are seen.
      it = steal_or_raise(PyObject_GetIter(selected(self, vals).ptr()));
    }
    for (;;) {
      PyObject *k = PyIter_Next(it.ptr());
      if (!k) {
        if (PyErr_Occurred()) raise_pending();
        return nullptr;
      }
      nb::object key = nb::steal(k);
      // The value is looked up before `d` is asked, so a selected key that self does not hold
      // raises even when `d` would have skipped it.
      nb::object value = value_of(self, key);
      switch (mode) {
        case pairs: return nb::make_tuple(key, value).release().ptr();
        case values: return value.release().ptr();
        case terms: {
          // With self = {1: x, 2: y} and d = {2: 3}, key 1 is skipped and the single term is 3 *
          // y. The coefficient is the left operand.
          if (!contains(d, key)) continue;
          nb::object coeff = steal_or_raise(PyObject_GetItem(d.ptr(), key.ptr()));
          return steal_or_raise(PyNumber_Multiply(coeff.ptr(), value.ptr())).release().ptr();
        }
      }
    }
  }
  int traverse(visitproc visit, void *arg) override {
    VISIT_OBJ(self);
    VISIT_OBJ(vals);
    VISIT_OBJ(d);
    VISIT_OBJ(it);
    return 0;
  }
};

// The terms v * self[k] for the entries (k, v) of d.items() whose key is a
// key of self.
struct DictTermsBody : LazyBody {
  nb::object self, d, it;
  DictTermsBody(nb::handle s, nb::handle dd) : self(nb::borrow(s)), d(nb::borrow(dd)) {}
  PyObject *next() override {
    if (!it.is_valid()) {
      // items() is called by name, so a dict subclass that overrides it supplies its own entries.
      nb::object items = steal_or_raise(PyObject_CallMethodNoArgs(d.ptr(), names().items));
      it = steal_or_raise(PyObject_GetIter(items.ptr()));
    }
    for (;;) {
      PyObject *e = PyIter_Next(it.ptr());
      if (!e) {
        if (PyErr_Occurred()) raise_pending();
        return nullptr;
      }
      nb::object entry = nb::steal(e);
      // An overridden items() may yield entries of another shape. Each is unpacked as "k, v =
      // entry" would do it: an iterable of two elements is accepted, and another count raises
      // ValueError.
      nb::object kv = steal_or_raise(PySequence_Tuple(entry.ptr()));
      if (PyTuple_GET_SIZE(kv.ptr()) != 2) {
        PyErr_Format(PyExc_ValueError,
                     PyTuple_GET_SIZE(kv.ptr()) < 2 ? "not enough values to unpack (expected 2, got %zd)"
                                                     : "too many values to unpack (expected 2)",
                     PyTuple_GET_SIZE(kv.ptr()));
        raise_pending();
      }
      nb::object key = nb::borrow(PyTuple_GET_ITEM(kv.ptr(), 0));
      nb::object coeff = nb::borrow(PyTuple_GET_ITEM(kv.ptr(), 1));
      // The terms come in the order of `d` here, while SelectBody gives them in the order of the
      // selection.
      if (!contains(self, key)) continue;
      nb::object value = value_of(self, key);
      return steal_or_raise(PyNumber_Multiply(coeff.ptr(), value.ptr())).release().ptr();
    }
  }
  int traverse(visitproc visit, void *arg) override {
    VISIT_OBJ(self);
    VISIT_OBJ(d);
    VISIT_OBJ(it);
    return 0;
  }
};

// The terms d[i] * self[i] for the elements of the list d whose index i is
// a key of self.
struct ListTermsBody : LazyBody {
  nb::object self, d, it;
  // Starts at -1 because the index advances before the key is tested, so that skipped elements are
  // counted too: d = [5, 0, 7] with the keys 0 and 2 gives 5 * self[0] and 7 * self[2].
  Py_ssize_t index = -1;
  ListTermsBody(nb::handle s, nb::handle dd) : self(nb::borrow(s)), d(nb::borrow(dd)) {}
  PyObject *next() override {
    if (!it.is_valid()) it = steal_or_raise(PyObject_GetIter(d.ptr()));
    for (;;) {
      PyObject *e = PyIter_Next(it.ptr());
      if (!e) {
        if (PyErr_Occurred()) raise_pending();
        return nullptr;
      }
      nb::object coeff = nb::steal(e);
      // The key is a plain int, so a tupledict keyed by tuples alone contributes no terms to a
      // list of coefficients.
      nb::object key = pylong(++index);
      if (!contains(self, key)) continue;
      nb::object value = value_of(self, key);
      return steal_or_raise(PyNumber_Multiply(coeff.ptr(), value.ptr())).release().ptr();
    }
  }
  int traverse(visitproc visit, void *arg) override {
    VISIT_OBJ(self);
    VISIT_OBJ(d);
    VISIT_OBJ(it);
    return 0;
  }
};

// quicksum is looked up at call time, so it has to be bound before the first sum and not already
// when tupledict is initialised.
nb::object quicksum_of(nb::object gen) { return global("quicksum")(gen); }

// ---- construction ----------------------------------------------------------------------
nb::object td_init(nb::handle self, nb::handle args, nb::handle kwargs) {
  PyObject *kw = PyDict_GET_SIZE(kwargs.ptr()) ? kwargs.ptr() : nullptr;
  // If the dict refuses the arguments, this raises before a field is set. Calling __init__ again
  // merges the new entries into the present ones, as for a dict, but resets the wildcard and the
  // order map.
  if (PyDict_Type.tp_init(self.ptr(), args.ptr(), kw) < 0) raise_pending();
  setf(self, names().wild, names().star);
  setf(self, names().td_pos, nb::dict());
  // Comes last, so that a subclass's clean() finds the other fields set.
  call_clean(self);
  return nb::none();
}

// ---- selection -------------------------------------------------------------------------
nb::object td_select(nb::handle self, nb::handle vals) {
  nb::object keys = selected(self, vals);
  nb::list out;
  if (PyList_Check(keys.ptr()) && Py_TYPE(keys.ptr()) == tuplelist_type()) {
    // The size is read again on each turn and the key is held by its own reference, because
    // looking up a value may run Python code (a key's comparison, an overridden lookup) that
    // changes the list.
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(keys.ptr()); ++i) {
      nb::object key = nb::borrow(PyList_GET_ITEM(keys.ptr(), i));
      if (PyList_Append(out.ptr(), value_of(self, key).ptr()) < 0) raise_pending();
    }
    return out;
  }
  nb::object it = steal_or_raise(PyObject_GetIter(keys.ptr()));
  while (PyObject *k = PyIter_Next(it.ptr())) {
    nb::object key = nb::steal(k);
    out.append(value_of(self, key));
  }
  if (PyErr_Occurred()) raise_pending();
  return out;
}

nb::object td_subset(nb::handle self, nb::handle vals) {
  nb::object result = state().tupledict();
  {
    nb::object it = steal_or_raise(PyObject_GetIter(selected(self, vals).ptr()));
    while (PyObject *k = PyIter_Next(it.ptr())) {
      nb::object key = nb::steal(k);
      nb::object value = value_of(self, key);
      // This bypasses tupledict's own item assignment, which would update the order map and drop
      // the key list at each key. The map is made in one go by setord below.
      if (PyDict_SetItem(result.ptr(), key.ptr(), value.ptr()) < 0) raise_pending();
    }
    if (PyErr_Occurred()) raise_pending();
  }
  // Positions are counted within the subset, from 0, and not taken from self: selecting b and c
  // out of a, b, c gives {b: 0, c: 1}.
  setord(result, selected(self, vals));
  // The constructor has set the default wildcard. A different one stored on self has to be carried
  // over, or the same pattern would select differently from the subset.
  setf(result, names().wild, getf(self, names().wild));
  return result;
}

nb::object td_sum(nb::handle self, nb::handle vals) {
  return quicksum_of(make_lazy(std::make_unique<SelectBody>(self, vals, nullptr, SelectBody::values)));
}

nb::object td_prod(nb::handle self, nb::handle d, nb::handle vals) {
  const bool pattern = PyTuple_GET_SIZE(vals.ptr()) > 0;
  if (PyDict_Check(d.ptr())) {
    Py_ssize_t nd = PyObject_Size(d.ptr());
    if (nd < 0) raise_pending();
    Py_ssize_t ns = PyObject_Size(self.ptr());
    if (ns < 0) raise_pending();
    // Without a pattern the smaller side is walked: 3 coefficients against 1000 keys take 3 steps
    // instead of 1000. With a pattern, or when `d` has at least as many entries as self, the keys
    // of self are walked.
    if (!pattern && nd < ns) return quicksum_of(make_lazy(std::make_unique<DictTermsBody>(self, d)));
    return quicksum_of(make_lazy(std::make_unique<SelectBody>(self, vals, nullptr, SelectBody::terms, d)));
  }
  if (PyList_Check(d.ptr()) && !pattern) {
    // The sum runs inside this block, so an error raised while a term is computed, such as an
    // unsupported multiplication, is also reported as the TypeError below.
    try {
      return quicksum_of(make_lazy(std::make_unique<ListTermsBody>(self, d)));
    } catch (nb::python_error &e) {
      // The failure becomes the context of the error raised in its place.
      e.restore();
      PyObject *type, *value, *tb;
      PyErr_Fetch(&type, &value, &tb);
      // Normalising makes `value` a real exception object, which the traceback and context calls
      // need.
      PyErr_NormalizeException(&type, &value, &tb);
      if (tb) PyException_SetTraceback(value, tb);
      Py_XDECREF(type);
      Py_XDECREF(tb);
      PyErr_SetString(PyExc_TypeError, "Invalid tupledict.prod argument");
      PyObject *ntype, *nvalue, *ntb;
      PyErr_Fetch(&ntype, &nvalue, &ntb);
      PyErr_NormalizeException(&ntype, &nvalue, &ntb);
      PyException_SetContext(nvalue, value);  // steals value
      // PyErr_Restore takes over the three references, and raise_pending turns the pending error
      // into the C++ exception that `guarded` handles.
      PyErr_Restore(ntype, nvalue, ntb);
      raise_pending();
    }
  }
  // Reached for an argument that is neither a dict nor a list, and also for a list combined with a
  // pattern.
  raise_py(PyExc_TypeError, "tupledict.prod requires a dictionary");
}

// ---- mutation ---------------------------------------------------------------------------
PyObject *fast_setitem(PyObject *self, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
  return guarded([&]() -> nb::object {
    const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    const bool has_kw = kwnames && PyTuple_GET_SIZE(kwnames) > 0;
    if (nargs == 2 && !has_kw) {
      // The dictionary is written first: an unhashable key raises here, with the order map and the
      // key list untouched.
      if (PyDict_SetItem(self, args[0], args[1]) < 0) raise_pending();
    } else {
      // The dict's own assignment refuses these calls.
      call_dict(g_dict.setitem, self, args_tuple(args, nargs), kwargs_dict(args, nargs, kwnames));
    }
    // Exactly two positional arguments are present here, since the refused calls have raised. With
    // the map {a: 0, b: 1}, a new key c is recorded as 2. Assigning a again records 2 for it as
    // well, which moves it behind b in the key list while the dict keeps its place.
    nb::object pos = getf(self, names().td_pos);
    Py_ssize_t n = PyObject_Size(pos.ptr());
    if (n < 0) raise_pending();
    map_store(pos, nb::handle(args[0]), pylong(n));
    call_clean(self);
    return nb::none();
  });
}

PyObject *fast_prod(PyObject *self, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
  return guarded([&]() -> nb::object {
    const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    PyObject *d = nargs > 0 ? args[0] : nullptr;
    for (Py_ssize_t i = 0; i < nkw; ++i) {
      PyObject *name = PyTuple_GET_ITEM(kwnames, i);
      // `d` is the first positional argument or, without one, a keyword. Patterns are positional
      // and follow `d`, so a call that names d= cannot have patterns.
      if (PyUnicode_Check(name) && PyUnicode_CompareWithASCIIString(name, "d") == 0 && !d) {
        d = args[nargs + i];
        continue;
      }
      if (PyUnicode_Check(name) && PyUnicode_CompareWithASCIIString(name, "d") == 0)
        raise_py(PyExc_TypeError, "tupledict.prod() got multiple values for argument 'd'");
      PyErr_Format(PyExc_TypeError, "tupledict.prod() got an unexpected keyword argument '%U'", name);
      raise_pending();
    }
    if (!d) raise_py(PyExc_TypeError, "tupledict.prod() missing 1 required positional argument: 'd'");
    nb::object vals = nargs > 1 ? args_tuple(args + 1, nargs - 1) : args_tuple(args, 0);
    return td_prod(self, d, vals);
  });
}

nb::object td_delitem(nb::handle self, nb::handle args, nb::handle kwargs) {
  if (PyTuple_GET_SIZE(args.ptr()) == 1 && PyDict_GET_SIZE(kwargs.ptr()) == 0) {
    // The order map keeps the entry of the deleted key. The key list asks for present keys alone,
    // so the entry is not seen. As the map does not shrink, later keys still get higher numbers:
    // after deleting b from {a: 0, b: 1, c: 2}, a new key d is recorded as 3.
    if (PyDict_DelItem(self.ptr(), PyTuple_GET_ITEM(args.ptr(), 0)) < 0) raise_pending();
  } else {
    call_dict(g_dict.delitem, self, args, kwargs);
  }
  call_clean(self);
  return nb::none();
}

nb::object td_clear(nb::handle self, nb::handle args, nb::handle kwargs) {
  // The order map is not emptied: with {a: 0, b: 1} before the call, the next new key is recorded
  // as 2.
  call_dict(g_dict.clear, self, args, kwargs);
  call_clean(self);
  return nb::none();
}

nb::object td_pop(nb::handle self, nb::handle args, nb::handle kwargs) {
  refuse_kwargs("tupledict.pop", kwargs);
  // A missing key without a default raises here, before the key list is dropped. `r` owns the
  // removed value while clean() runs.
  nb::object r = call_dict(g_dict.pop, self, args);
  call_clean(self);
  return r;
}

nb::object td_popitem(nb::handle self, nb::handle args, nb::handle kwargs) {
  refuse_kwargs("tupledict.popitem", kwargs);
  // The pair removed is the last in the dict's insertion order, which need not be the last of the
  // key list.
  nb::object r = call_dict(g_dict.popitem, self, args);
  call_clean(self);
  return r;
}

nb::object td_update(nb::handle self, nb::handle args, nb::handle kwargs) {
  refuse_kwargs("tupledict.update", kwargs);
  // New keys that arrive this way get no entry in the order map. Once the map has entries they
  // sort behind the recorded keys, and among themselves in insertion order.
  call_dict(g_dict.update, self, args);
  call_clean(self);
  return nb::none();
}

// ---- entry points ------------------------------------------------------------------------
nb::object e_clean(nb::handle s) {
  // This must not go through call_clean: a subclass whose clean() calls this one would then be
  // called again without end.
  td_clean(s);
  return nb::none();
}
const Params kSetord{"tupledict.setord", {"ord"}, 1, 1};
nb::object e_setord(nb::handle s, PyObject **a) {
  setord(s, a[0]);
  return nb::none();
}
nb::object e_iteritems(nb::handle s, nb::handle vals) {
  // The text is handed to the body, so the warning appears when the first value is requested and
  // not when iteritems() is called.
  return make_lazy(std::make_unique<SelectBody>(s, vals, "tupledict.iteritems() is deprecated, use .items() instead",
                                                SelectBody::pairs));
}
nb::object e_iterkeys(nb::handle s) {
  return make_lazy(std::make_unique<KeysBody>(s, "tupledict.iterkeys() is deprecated, use .keys() instead", false));
}
nb::object e_itervalues(nb::handle s) {
  return make_lazy(std::make_unique<KeysBody>(s, "tupledict.itervalues() is deprecated, use .values() instead", true));
}
// Iterates through keys(), so a subclass that overrides keys() also changes what a loop over the
// instance yields.
nb::object e_iter(nb::handle s) { return make_lazy(std::make_unique<KeysBody>(s, nullptr, false)); }
nb::object e_iteritems_internal(nb::handle s, nb::handle vals) {
  return make_lazy(std::make_unique<SelectBody>(s, vals, nullptr, SelectBody::pairs));
}

const char *kClassDoc =
    "\n"
    "  Custom Tavrix class: tupledict is a subclass of dict where\n"
    "  the keys are a tuplelist.\n"
    "  ";

}  // namespace

PyTypeObject *tupledict_type() { return g_tupledict; }

// ---- lookups in grids -----------------------------------------------------------------------
// `x[i, j]` on the tupledict that addVars(n, m) returns: the value of key
// (i, j) sits at position i * m + j of the insertion order.  A marked
// tupledict is remembered with the dictionary's version tag, which every
// change of the dictionary replaces by a new, never reused one; while the
// tag is the same, the dictionary holds exactly the marked keys and values
// (so the values, borrowed here, are alive), and a key of ints in range is
// answered from its position.  Anything else is the dictionary's own lookup.
namespace {

struct Grid {
  PyObject *td = nullptr;  // borrowed; only compared with a live tupledict
  uint64_t version = 0;
  std::vector<Py_ssize_t> dims;
  std::vector<PyObject *> values;  // borrowed: the dictionary holds them
  uint64_t serial = 0;             // which marking the slot holds
  // Weak reference to td that forgets it when it goes (a raw pointer: the
  // table lives as long as the process, past the interpreter).
  PyObject *watch = nullptr;
};
constexpr int kGrids = 8;
Grid g_grids[kGrids];
// The slots are filled in turn: the ninth marking takes slot 0 again, and the tupledict marked
// first returns to ordinary lookups.
int g_next_grid = 0;
uint64_t g_grid_serial = 0;

void forget_grid(Grid &g) {
  // `watch` is left alone because this also runs inside that weak reference's own callback.
  // Swapping with empty vectors gives their memory back, which clear() need not do.
  g.td = nullptr;
  std::vector<Py_ssize_t>().swap(g.dims);
  std::vector<PyObject *>().swap(g.values);
}
// Set by install_grid_lookup before td_subscript is put in place, so it is valid by the first
// lookup that needs it.
binaryfunc g_dict_subscript = nullptr;

#if PY_VERSION_HEX < 0x030C0000
inline uint64_t dict_version(PyObject *d) { return reinterpret_cast<PyDictObject *>(d)->ma_version_tag; }
constexpr bool kGridLookups = true;
#else
inline uint64_t dict_version(PyObject *) { return 0; }
// With this false nothing is installed or marked, so the constant version 0 is not relied on for a
// lookup.
constexpr bool kGridLookups = false;
#endif

// The position of `key` in the grid, or -1.
Py_ssize_t grid_position(const Grid &g, PyObject *key) {
  const size_t nd = g.dims.size();
  auto coord = [](PyObject *o, Py_ssize_t dim) -> Py_ssize_t {
    // Exact ints alone qualify. True and 1.0 equal the key 1, but they take the dict's own lookup,
    // which finds it by equality. Negative and too large indices go there as well and end in its
    // KeyError.
    if (!PyLong_CheckExact(o)) return -1;
    int overflow = 0;
    long v = PyLong_AsLongAndOverflow(o, &overflow);
    if (overflow || v < 0 || v >= dim) return -1;
    return (Py_ssize_t)v;
  };
  if (nd == 1) return coord(key, g.dims[0]);
  if (!PyTuple_CheckExact(key) || PyTuple_GET_SIZE(key) != (Py_ssize_t)nd) return -1;
  Py_ssize_t pos = 0;
  // For dims 3, 4 and the key (2, 1) this gives 0 * 3 + 2 = 2 and then 2 * 4 + 1 = 9. Each
  // coordinate is below its dimension, so the result stays below the product of the dimensions,
  // which is the length of `values`.
  for (size_t d = 0; d < nd; ++d) {
    Py_ssize_t c = coord(PyTuple_GET_ITEM(key, (Py_ssize_t)d), g.dims[d]);
    if (c < 0) return -1;
    pos = pos * g.dims[d] + c;
  }
  return pos;
}

PyObject *td_subscript(PyObject *self, PyObject *key) {
  for (const Grid &g : g_grids) {
    // Both tests are needed: a new dictionary may get the address of one that is gone, and a live
    // one may have changed since it was marked.
    if (g.td != self || g.version != dict_version(self)) continue;
    Py_ssize_t pos = grid_position(g, key);
    // Not a plain key of the grid, so the dict's own lookup decides, including how a missing key
    // is reported.
    if (pos < 0) break;
    PyObject *v = g.values[(size_t)pos];
    // The slot has to return a new reference, while the table's pointers are borrowed.
    Py_INCREF(v);
    return v;
  }
  return g_dict_subscript(self, key);
}

}  // namespace

void install_grid_lookup(PyTypeObject *tp) {
  // tupledict defines no __getitem__: its lookup is the dictionary's own,
  // reached by CPython through a generic slot.  Assigning __getitem__ on the
  // class later puts a generic slot back, as usual.
  if (!kGridLookups || !tp->tp_as_mapping || !PyDict_Type.tp_as_mapping) return;
  g_dict_subscript = PyDict_Type.tp_as_mapping->mp_subscript;
  tp->tp_as_mapping->mp_subscript = td_subscript;
  // The slot was written behind the type's back, so the interpreter has to drop what it has cached
  // about the class.
  PyType_Modified(tp);
}

}  // namespace tvx::cont

namespace tvx {

nb::object tupledict_from(nb::handle keys, nb::handle values) {
  // A list or tuple is used as it is; another iterable is first copied into a list.
  nb::object ks = cont::steal_or_raise(PySequence_Fast(keys.ptr(), "tupledict keys must be a sequence"));
  nb::object vs = cont::steal_or_raise(PySequence_Fast(values.ptr(), "tupledict values must be a sequence"));
  if (PySequence_Fast_GET_SIZE(ks.ptr()) != PySequence_Fast_GET_SIZE(vs.ptr()))
    raise_py(PyExc_ValueError, "keys and values differ in length");
  nb::object td = state().tupledict();
  // Filled in a dictionary sized for all keys at once, whose table the
  // empty tupledict then takes over whole (no growing, no second hashing).
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(ks.ptr());
  nb::object items = cont::steal_or_raise(_PyDict_NewPresized(n));
  // Both sizes are read on each turn and both items are held, since comparing keys may run Python
  // code that changes the lists. The keys a, b, a with the values 1, 2, 3 give {a: 3, b: 2}.
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(ks.ptr()) && i < PySequence_Fast_GET_SIZE(vs.ptr()); ++i) {
    nb::object k = nb::borrow(PySequence_Fast_GET_ITEM(ks.ptr(), i));
    nb::object v = nb::borrow(PySequence_Fast_GET_ITEM(vs.ptr(), i));
    if (PyDict_SetItem(items.ptr(), k.ptr(), v.ptr()) < 0) raise_pending();
  }
  // PyDict_Update does not call tupledict's own update(). The new instance has no key list yet, so
  // there is nothing to drop.
  if (PyDict_Update(td.ptr(), items.ptr()) < 0) raise_pending();
  return td;
}

nb::object tupledict_from_ordered(nb::handle keys, nb::handle values) {
  // Other sequences and unequal lengths take the two separate steps; the ValueError for unequal
  // lengths comes from tupledict_from.
  if (!PyList_Check(keys.ptr()) || !PyList_Check(values.ptr()) ||
      PyList_GET_SIZE(keys.ptr()) != PyList_GET_SIZE(values.ptr())) {
    nb::object td = tupledict_from(keys, values);
    tupledict_setord(td, keys);
    return td;
  }
  const Py_ssize_t n = PyList_GET_SIZE(keys.ptr());
  nb::object items = cont::steal_or_raise(_PyDict_NewPresized(n));
  for (Py_ssize_t i = 0; i < n; ++i)
    if (PyDict_SetItem(items.ptr(), PyList_GET_ITEM(keys.ptr(), i), PyList_GET_ITEM(values.ptr(), i)) < 0)
      raise_pending();
  nb::object td = state().tupledict();
  if (PyDict_Update(td.ptr(), items.ptr()) < 0) raise_pending();
  // Fewer entries than keys means a repeat: a, b, a leaves 2 entries for n = 3. setord then
  // records {a: 2, b: 1}, which simply numbering the entries would not give.
  if (PyDict_GET_SIZE(items.ptr()) != n) {
    // A repeated key: the order map as setord writes it.
    tupledict_setord(td, keys);
    return td;
  }
  // Distinct keys: the order map has the same keys in the same order, with
  // their positions as values.  The tupledict took a copy of the table, so
  // `items` itself becomes the map.
  nb::object pos = std::move(items);
  // `ints` owns the numbers and `raw` lends their pointers as the plain array the next call takes.
  // The dictionary gets its own references, so both vectors can go at the end.
  std::vector<nb::object> ints((size_t)n);
  std::vector<PyObject *> raw((size_t)n);
  for (Py_ssize_t i = 0; i < n; ++i) {
    ints[(size_t)i] = cont::pylong(i);
    raw[(size_t)i] = ints[(size_t)i].ptr();
  }
  cont::replace_values_in_order(pos.ptr(), raw.data(), n);
  // The map now holds the very key objects that were inserted, each with its own position, so
  // sort_by_positions recognises the order without hashing a key.
  cont::setf(td, cont::names().td_pos, pos);
  return td;
}

nb::object tupledict_adopt(nb::handle items, nb::handle pos) {
  if (!PyDict_CheckExact(items.ptr()) || !PyDict_CheckExact(pos.ptr()))
    raise_py(PyExc_TypeError, "tupledict_adopt takes two dicts");
  nb::object td = state().tupledict();
  // An empty target takes the other dict's finished table as it is.
  if (PyDict_Update(td.ptr(), items.ptr()) < 0) raise_pending();
  // `pos` itself becomes the order map, not a copy. Later item assignments write into it, so the
  // caller must not go on using it for another purpose.
  cont::setf(td, cont::names().td_pos, pos);
  return td;
}

void tupledict_mark_grid(nb::handle td, const std::vector<Py_ssize_t> &dims, nb::handle values) {
  // Marking is an optional speed-up: where a condition fails, the function returns quietly and
  // lookups remain the dictionary's own.
  if (!cont::kGridLookups || Py_TYPE(td.ptr()) != cont::tupledict_type() || !PyList_Check(values.ptr()) ||
      dims.empty())
    return;
  size_t total = 1;
  for (Py_ssize_t d : dims) total *= (size_t)d;
  // The sizes are all that is compared. That the keys form the product in row-major order, and
  // that `values` holds the very objects stored in the dictionary, is up to the caller; otherwise
  // lookups would return values of other keys.
  if (total != (size_t)PyList_GET_SIZE(values.ptr()) || total != (size_t)PyDict_GET_SIZE(td.ptr())) return;
  const int slot = cont::g_next_grid;
  cont::Grid &g = cont::g_grids[slot];
  cont::g_next_grid = (cont::g_next_grid + 1) % cont::kGrids;
  cont::forget_grid(g);
  Py_CLEAR(g.watch);
  const uint64_t serial = ++cont::g_grid_serial;
  // The positions of a tupledict that is gone are given back at once.  (The
  // weak reference stays in the slot until the slot is reused: it may not
  // be released from its own callback.)
  nb::object on_gone = nb::cpp_function([slot, serial](nb::handle) {
    cont::Grid &gg = cont::g_grids[slot];
    // The marking number ties the callback to its own marking. Slot 2 first holds marking 3 and
    // later marking 11, and a callback made for marking 3 must not erase marking 11.
    if (gg.serial == serial) cont::forget_grid(gg);
  });
  PyObject *ref = PyWeakref_NewRef(td.ptr(), on_gone.ptr());
  if (!ref) {
    // A failure is not reported: the slot was emptied above and stays so, and the tupledict is
    // simply not marked.
    PyErr_Clear();
    return;
  }
  g.watch = ref;
  g.serial = serial;
  g.td = td.ptr();
  // Read once the dictionary is complete. Storing a different value for even one key afterwards
  // changes the tag and ends the lookups by position for this marking.
  g.version = cont::dict_version(td.ptr());
  g.dims = dims;
  PyObject **items = PySequence_Fast_ITEMS(values.ptr());
  g.values.assign(items, items + total);
}

void tupledict_setord(nb::handle td, nb::handle ord) {
  if (!PyDict_Check(td.ptr())) raise_py(PyExc_TypeError, "setord needs a tupledict");
  cont::setord(td, ord);
}

void init_tupledict(nb::module_ &m) {
  using namespace cont;
  // The names and the iterator type come first, because the methods bound below read the names and
  // create such iterators.
  init_names();
  init_lazy_type();
  bind("warnings", nb::module_::import_("warnings"));

  nb::object cls = make_class("tupledict", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyDict_Type))),
                              kClassDoc);
  g_tupledict = reinterpret_cast<PyTypeObject *>(cls.ptr());
  install_grid_lookup(g_tupledict);
  nb::object dt = nb::borrow(reinterpret_cast<PyObject *>(&PyDict_Type));
  g_dict.keys = nb::object(dt.attr("keys")).release().ptr();
  g_dict.values = nb::object(dt.attr("values")).release().ptr();
  g_dict.items = nb::object(dt.attr("items")).release().ptr();
  g_dict.clear = nb::object(dt.attr("clear")).release().ptr();
  g_dict.pop = nb::object(dt.attr("pop")).release().ptr();
  g_dict.popitem = nb::object(dt.attr("popitem")).release().ptr();
  g_dict.update = nb::object(dt.attr("update")).release().ptr();
  g_dict.setitem = nb::object(dt.attr("__setitem__")).release().ptr();
  g_dict.delitem = nb::object(dt.attr("__delitem__")).release().ptr();

  cls.attr("_legacy_tupledict_behavior") = false;
  // None of the methods bound here is __getitem__: defining one would replace the lookup slot
  // installed above.
  def_method(cls, "__init__", as_cfunc(&any_entry<td_init>), kNamed, "__init__($self, /, *args, **kwargs)\n--\n\n");
  def_method(cls, "clean", as_cfunc(&plain_entry<e_clean>), METH_NOARGS, "clean($self, /)\n--\n\n");
  def_method(cls, "setord", as_cfunc(&named_entry<kSetord, e_setord>), kNamed, "setord($self, /, ord)\n--\n\n");
  def_method(cls, "iteritems", as_cfunc(&var_entry<e_iteritems>), METH_FASTCALL,
             "iteritems($self, /, *vals)\n--\n\n");
  def_method(cls, "iterkeys", as_cfunc(&plain_entry<e_iterkeys>), METH_NOARGS, "iterkeys($self, /)\n--\n\n");
  def_method(cls, "itervalues", as_cfunc(&plain_entry<e_itervalues>), METH_NOARGS,
             "itervalues($self, /)\n--\n\n");
  def_method(cls, "keys", as_cfunc(&plain_entry<td_keys>), METH_NOARGS, "keys($self, /)\n--\n\n");
  def_method(cls, "values", as_cfunc(&plain_entry<td_values>), METH_NOARGS, "values($self, /)\n--\n\n");
  def_method(cls, "items", as_cfunc(&plain_entry<td_items>), METH_NOARGS, "items($self, /)\n--\n\n");
  def_method(cls, "__iter__", as_cfunc(&plain_entry<e_iter>), METH_NOARGS, "__iter__($self, /)\n--\n\n");
  def_method(cls, "_keys_internal", as_cfunc(&plain_entry<keys_internal>), METH_NOARGS,
             "_keys_internal($self, /)\n--\n\n");
  def_method(cls, "_iteritems_internal", as_cfunc(&var_entry<e_iteritems_internal>), METH_FASTCALL,
             "_iteritems_internal($self, /, *vals)\n--\n\n");
  def_method(cls, "subset", as_cfunc(&var_entry<td_subset>), METH_FASTCALL, "subset($self, /, *vals)\n--\n\n");
  def_method(cls, "select", as_cfunc(&var_entry<td_select>), METH_FASTCALL, "select($self, /, *vals)\n--\n\n");
  def_method(cls, "sum", as_cfunc(&var_entry<td_sum>), METH_FASTCALL, "sum($self, /, *vals)\n--\n\n");
  // fast_prod and fast_setitem already have the fast-call signature and do their own argument
  // checks, so they are bound without an entry template.
  def_method(cls, "prod", as_cfunc(&fast_prod), kNamed, "prod($self, /, d, *vals)\n--\n\n");
  def_method(cls, "__delitem__", as_cfunc(&any_entry<td_delitem>), kNamed,
             "__delitem__($self, /, *args, **kwargs)\n--\n\n");
  def_method(cls, "__setitem__", as_cfunc(&fast_setitem), kNamed, "__setitem__($self, /, *args, **kwargs)\n--\n\n");
  def_method(cls, "clear", as_cfunc(&any_entry<td_clear>), kNamed, "clear($self, /, *args, **kwargs)\n--\n\n");
  def_method(cls, "pop", as_cfunc(&any_entry<td_pop>), kNamed, "pop($self, /, *args)\n--\n\n");
  def_method(cls, "popitem", as_cfunc(&any_entry<td_popitem>), kNamed, "popitem($self, /, *args)\n--\n\n");
  def_method(cls, "update", as_cfunc(&any_entry<td_update>), kNamed, "update($self, /, *args)\n--\n\n");

  // From here on the builders can make instances, since they call state().tupledict().
  state().tupledict = cls;
  bind("tupledict", cls);
  (void)m;
}

}  // namespace tvx
