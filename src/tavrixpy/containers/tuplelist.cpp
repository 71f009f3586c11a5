// tuplelist: a list of scalars or of equal-length tuples, with wildcard
// selection from per-pattern indexes that are built on first use and
// dropped by every checked mutation.
#include <vector>

#include "containers/impl.h"

namespace tvx::cont {

namespace {

// Filled by init_names, which must run before anything else here: nearly every function below
// reads attribute and method names from this table.
Names g_names;

// The base list's own methods, called with the instance as first argument.
struct ListMethods {
  // Strong references taken from the built-in list type itself, so calling one with a tuplelist
  // runs the base behaviour and cannot come back into the checked methods of this class.
  PyObject *append, *insert, *extend, *pop, *remove, *repr;
} g_list;

// Set once by init_tuplelist. It serves both for creating instances and for the exact-type tests,
// and takes no reference of its own.
PyTypeObject *g_tuplelist = nullptr;

// The array has room for four arguments including the instance. The largest call made here, for
// insert, passes three.
nb::object call_list(PyObject *method, std::initializer_list<PyObject *> args) {
  PyObject *argv[4];
  size_t n = 0;
  for (PyObject *a : args) argv[n++] = a;
  return steal_or_raise(PyObject_Vectorcall(method, argv, n, nullptr));
}

// True for tuplelist itself but not for a subclass. The direct C++ shortcuts are taken only when
// this holds, because a subclass may have overridden the method that the shortcut would bypass.
bool is_exact(nb::handle self) { return Py_TYPE(self.ptr()) == g_tuplelist; }

nb::object pylong(Py_ssize_t v) { return steal_or_raise(PyLong_FromSsize_t(v)); }

// ---- consistency checks ----------------------------------------------------------------
[[noreturn]] void raise_mix() { raise_py(PyExc_ValueError, "Cannot mix scalar and tuple values in a tuplelist"); }
[[noreturn]] void raise_len() { raise_py(PyExc_ValueError, "All tuples in a tuplelist must be the same length"); }

// The items of a batch as a sequence that can be walked by position.
nb::object batch_items(nb::handle x) {
  // A list or tuple comes back as the same object, not a copy, so callers read its size again on
  // each turn of a loop instead of remembering it.
  if (PyList_Check(x.ptr()) || PyTuple_Check(x.ptr())) return nb::borrow(x);
  return steal_or_raise(PySequence_List(x.ptr()));
}

// Checks a batch against the list's mode before anything is added, so a refusal leaves the members
// as they were. The mode is None while undecided, True for scalars and False for tuples; the tuple
// length is None until the first tuple fixes it. For example, adding (1, 2) to an empty list
// stores False and 2, after which 5 raises the mixing error and (1, 2, 3) the length error.
void scalaraddcheck(nb::handle self, nb::handle x) {
  const Names &n = g_names;
  // The first item decides an undecided list; an empty batch passes.
  nb::object first;
  if (PyList_Check(x.ptr()) || PyTuple_Check(x.ptr())) {
    if (PySequence_Fast_GET_SIZE(x.ptr()) == 0) return;
    first = nb::borrow(PySequence_Fast_GET_ITEM(x.ptr(), 0));
  } else {
    nb::object zero = pylong(0);
    PyObject *f = PyObject_GetItem(x.ptr(), zero.ptr());
    // For other containers, an IndexError from item 0 is how an empty batch shows itself. Any
    // other error is passed on to the caller.
    if (!f) {
      if (!PyErr_ExceptionMatches(PyExc_IndexError)) raise_pending();
      PyErr_Clear();
      return;
    }
    first = nb::steal(f);
  }
  nb::object sc = getf(self, n.tl_scalar);
  if (sc.is_none()) {
    // Only an exact tuple counts as a tuple. An instance of a tuple subclass, such as a named
    // tuple, is treated as a scalar here and in the loop below.
    sc = nb::bool_(!PyTuple_CheckExact(first.ptr()));
    setf(self, n.tl_scalar, sc);
  }
  const bool scalar = truth(sc);
  nb::object items = batch_items(x);
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(items.ptr()); ++i) {
    bool item_scalar = !PyTuple_CheckExact(PySequence_Fast_GET_ITEM(items.ptr(), i));
    if (item_scalar != scalar) raise_mix();
  }
  // Scalars have no length to compare, so the stored tuple length stays untouched in this mode.
  if (scalar) return;
  nb::object tl = getf(self, n.tl_tuplelen);
  if (tl.is_none()) {
    Py_ssize_t len = PyObject_Size(first.ptr());
    if (len < 0) raise_pending();
    tl = pylong(len);
    setf(self, n.tl_tuplelen, tl);
  }
  // Every item is an exact tuple by now.
  Py_ssize_t want = -1;
  // The usual case compares plain C integers. The stored length is an ordinary Python attribute,
  // so a value that is not an exact int, or is too large for Py_ssize_t, leaves want at -1 and is
  // compared through Python's own != instead.
  if (PyLong_CheckExact(tl.ptr())) {
    want = PyLong_AsSsize_t(tl.ptr());
    if (want == -1 && PyErr_Occurred()) PyErr_Clear();
  }
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(items.ptr()); ++i) {
    PyObject *item = PySequence_Fast_GET_ITEM(items.ptr(), i);
    if (!PyTuple_CheckExact(item)) raise_mix();  // the batch changed under a comparison
    Py_ssize_t size = PyTuple_GET_SIZE(item);
    if (want >= 0) {
      if (size != want) raise_len();
      continue;
    }
    int ne = PyObject_RichCompareBool(pylong(size).ptr(), tl.ptr(), Py_NE);
    if (ne < 0) raise_pending();
    if (ne) raise_len();
  }
}

// Returns an emptied list to the undecided state, so that its next member may be of either kind
// and any length: after the last pair is popped, a triple can be appended. It looks at the current
// size and so has to run after the removal.
void scalardelcheck(nb::handle self) {
  if (PyList_GET_SIZE(self.ptr()) == 0) {
    setf(self, g_names.tl_scalar, nb::none());
    setf(self, g_names.tl_tuplelen, nb::none());
  }
}

// Drops every cache.  A cache that is already an empty dict (or, for the
// membership map, None) is left as it is: dropping it would only replace
// it by another empty one, and runs of single appends reach here each time.
void clean(nb::handle self) {
  // The instance dictionary is read directly to see what is there without raising for an absent
  // name. An absent cache is created, which is why tl_new and make_bucket call this to give a
  // fresh instance its full set of attributes.
  const Names &n = g_names;
  PyObject *dict = PyObject_GenericGetDict(self.ptr(), nullptr);
  if (!dict) raise_pending();
  nb::object d = nb::steal(dict);
  auto reset = [&](PyObject *name) {
    PyObject *v = PyDict_GetItemWithError(dict, name);
    if (!v && PyErr_Occurred()) raise_pending();
    if (v && PyDict_CheckExact(v) && PyDict_GET_SIZE(v) == 0) return;
    setf(self, name, nb::dict());
  };
  reset(n.tl_index);
  PyObject *c = PyDict_GetItemWithError(dict, n.tl_contents);
  if (!c && PyErr_Occurred()) raise_pending();
  // The membership map uses None, not an empty dict, for "not built", because an empty dict is a
  // valid map for an empty list.
  if (c != Py_None) setf(self, n.tl_contents, nb::none());
  reset(n.tl_prev);
  reset(n.tl_next);
  reset(n.tl_prevc);
  reset(n.tl_nextc);
}

// `self.extend(x)` looked up on the instance (a subclass may override it).
void call_extend(nb::handle self, nb::handle x);

// The shared path for adding many members: check, drop the caches, then let the base list do the
// work.
void extend(nb::handle self, nb::handle L) {
  // A list is used as it is; anything else is copied first. The batch is walked by the check and
  // again by the base extend, and a generator could be consumed only once.
  nb::object batch = PyList_Check(L.ptr()) ? nb::borrow(L) : steal_or_raise(PySequence_List(L.ptr()));
  scalaraddcheck(self, batch);
  clean(self);
  call_list(g_list.extend, {self.ptr(), batch.ptr()});
}

void call_extend(nb::handle self, nb::handle x) {
  if (is_exact(self)) {
    extend(self, x);
    return;
  }
  // The instance sits in the first slot, which is what the offset flag requires: a bound call may
  // then temporarily overwrite that slot instead of copying the arguments.
  PyObject *argv[2] = {self.ptr(), x.ptr()};
  steal_or_raise(PyObject_VectorcallMethod(g_names.extend, argv, 2 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

}  // namespace

// ---- mapping helpers (the caches are dicts unless a program replaced them) ------
PyObject *map_lookup(nb::handle m, nb::handle key) {
  // Returns a new reference, or nullptr with no Python error set when the key is absent. An exact
  // dict is probed without ever raising KeyError; any other mapping goes through its own item
  // lookup, and its KeyError is cleared to give the same result.
  if (PyDict_CheckExact(m.ptr())) {
    PyObject *r = PyDict_GetItemWithError(m.ptr(), key.ptr());
    if (!r && PyErr_Occurred()) raise_pending();
    Py_XINCREF(r);
    return r;
  }
  PyObject *r = PyObject_GetItem(m.ptr(), key.ptr());
  if (!r) {
    if (!PyErr_ExceptionMatches(PyExc_KeyError)) raise_pending();
    PyErr_Clear();
  }
  return r;
}

void map_store(nb::handle m, nb::handle key, nb::handle value) {
  // The generic call works for a dict and for a replacement mapping alike, matching what
  // map_lookup accepts.
  if (PyObject_SetItem(m.ptr(), key.ptr(), value.ptr()) < 0) raise_pending();
}

namespace {

// ---- construction ----------------------------------------------------------------------
nb::object shared_default_data() {
  // One list for every call that omits data, kept for the life of the
  // process (never released at exit, when the interpreter is gone).
  static PyObject *data = PyList_New(0);
  if (!data) raise_pending();
  return nb::borrow(data);
}

void tl_init(nb::handle self, nb::object data, nb::object wild) {
  // The base list's initialiser with no arguments empties the list.
  if (PyList_Type.tp_init(self.ptr(), g_names.empty_tuple, nullptr) < 0) raise_pending();
  // The order matters when __init__ is called again on a list in use. The list is emptied first,
  // so the next step sees size zero and forgets the old kind and length; only then is the new data
  // checked. Otherwise it would be judged by members that are gone.
  setf(self, g_names.tl_wild, wild);
  scalardelcheck(self);
  call_extend(self, data);
}

// ---- selection -------------------------------------------------------------------------
// The key of `member` for `pattern` (itemgetter semantics), or nullptr when
// a pattern position is out of range for it.
template <class Pattern>
PyObject *member_key(PyObject *member, const Pattern &pattern, const std::vector<nb::object> &pattern_ints) {
  // Returns a new reference to one field. Exact tuples are read directly, and pattern positions
  // are argument numbers and thus never negative, so the upper bound is the only range test
  // needed. Other members go through Python indexing, where an IndexError likewise means the
  // position is missing.
  auto field = [&](size_t j) -> PyObject * {
    if (PyTuple_CheckExact(member)) {
      if (pattern[j] >= PyTuple_GET_SIZE(member)) return nullptr;
      PyObject *f = PyTuple_GET_ITEM(member, pattern[j]);
      Py_INCREF(f);
      return f;
    }
    PyObject *f = PyObject_GetItem(member, pattern_ints[j].ptr());
    if (!f) {
      if (!PyErr_ExceptionMatches(PyExc_IndexError)) raise_pending();
      PyErr_Clear();
    }
    return f;
  };
  // A single position gives the bare field, not a 1-tuple, and select_args builds its lookup key
  // by the same rule. For the member (1, 3), position 0 gives 1, while positions 0 and 1 give the
  // tuple (1, 3).
  if (pattern.size() == 1) return field(0);
  PyObject *key = PyTuple_New((Py_ssize_t)pattern.size());
  if (!key) raise_pending();
  // Owns the partly filled tuple, so leaving early on a missing field or an exception frees it
  // with the fields already stored. The tuple is handed to the caller only once every slot is set.
  nb::object guard = nb::steal(key);
  for (size_t j = 0; j < pattern.size(); ++j) {
    PyObject *f = field(j);
    if (!f) return nullptr;
    PyTuple_SET_ITEM(key, (Py_ssize_t)j, f);
  }
  return guard.release().ptr();
}

// A bucket: a new tuplelist with the default wildcard holding `members`
// (a non-empty list of one kind and length), its mode and length taken from
// the first of them, as tuplelist(members) would set them.
nb::object make_bucket(PyObject *members) {
  const Names &n = g_names;
  // Created through tp_new alone, so __init__ does not run and each attribute has to be set here
  // by hand.
  PyObject *o = g_tuplelist->tp_new(g_tuplelist, n.empty_tuple, nullptr);
  if (!o) raise_pending();
  nb::object b = nb::steal(o);
  PyObject *first = PyList_GET_ITEM(members, 0);
  setf(b, n.tl_wild, n.star);
  if (PyTuple_CheckExact(first)) {
    setf(b, n.tl_scalar, Py_False);
    setf(b, n.tl_tuplelen, pylong(PyTuple_GET_SIZE(first)));
  } else {
    setf(b, n.tl_scalar, Py_True);
    setf(b, n.tl_tuplelen, Py_None);
  }
  clean(b);
  // Puts all members in at once through the C API, past the per-item checks. That relies on the
  // precondition above, which bucket_append upholds while the plain list grows.
  if (PyList_SetSlice(o, 0, 0, members) < 0) raise_pending();
  return b;
}

// A bucket with one member. The extra reference is needed because PyList_SET_ITEM takes over the
// one it is given.
nb::object new_bucket(PyObject *member) {
  nb::object one = steal_or_raise(PyList_New(1));
  Py_INCREF(member);
  PyList_SET_ITEM(one.ptr(), 0, member);
  return make_bucket(one.ptr());
}

// Appends `member` to the members of a bucket under construction, with the
// check that the bucket's own `append` makes (against its first member,
// which set its mode).
void bucket_append(PyObject *members, PyObject *member) {
  // Comparing with the first member alone is enough: every later one passed the same test, so all
  // share its kind and length.
  PyObject *first = PyList_GET_ITEM(members, 0);
  bool first_scalar = !PyTuple_CheckExact(first);
  if (first_scalar != !PyTuple_CheckExact(member)) raise_mix();
  if (!first_scalar && PyTuple_GET_SIZE(first) != PyTuple_GET_SIZE(member)) raise_len();
  if (PyList_Append(members, member) < 0) raise_pending();
}

// The positions of a pattern: on the stack for the usual few.
class SmallVec {
 public:
  // Positions go inline up to kInline. The 17th push copies the 16 inline values to the heap
  // vector and appends there, so the heap then holds the whole sequence and not just the overflow.
  void push_back(Py_ssize_t v) {
    if (n_ < kInline) inline_[n_] = v;
    else {
      if (heap_.empty()) heap_.assign(inline_, inline_ + kInline);
      heap_.push_back(v);
    }
    ++n_;
  }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  // With exactly 16 elements the data is still inline; only a larger count reads the heap. A
  // pointer obtained here can be outdated by a later push.
  const Py_ssize_t *data() const { return n_ <= kInline ? inline_ : heap_.data(); }
  Py_ssize_t operator[](size_t i) const { return data()[i]; }

 private:
  static constexpr size_t kInline = 16;
  Py_ssize_t inline_[kInline];
  std::vector<Py_ssize_t> heap_;
  size_t n_ = 0;
};

// The index of `self` for a pattern; `scalar` selects the identity key.
// A bucket is held as the plain list of its members until a selection
// first asks for it (`index_bucket`): most buckets of a fine pattern are
// never asked for, and a plain list costs a fraction of a tuplelist.
nb::dict make_index(nb::handle self, bool scalar, const SmallVec &pattern) {
  // The positions as Python ints, made once for the whole scan; member_key needs them for members
  // that are not exact tuples.
  std::vector<nb::object> pattern_ints;
  for (size_t j = 0; j < pattern.size(); ++j) pattern_ints.push_back(pylong(pattern[j]));
  nb::dict index;
  // The size is read afresh and each member is held by a reference, since hashing or comparing
  // keys can run Python code that alters the list. For [(1, 2), (1, 3), (2, 3)] and position 0 the
  // result is {1: [(1, 2), (1, 3)], 2: [(2, 3)]}, each bucket keeping list order.
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(self.ptr()); ++i) {
    nb::object member = nb::borrow(PyList_GET_ITEM(self.ptr(), i));
    nb::object key;
    if (scalar) {
      key = member;
    } else {
      PyObject *k = member_key(member.ptr(), pattern, pattern_ints);
      if (!k) continue;  // an IndexError leaves the member out
      key = nb::steal(k);
    }
    PyObject *bucket = PyDict_GetItemWithError(index.ptr(), key.ptr());
    // Buckets are found by Python equality, so the scalars 1 and 1.0 share one bucket, under
    // whichever came first.
    if (bucket) {
      nb::object hold = nb::borrow(bucket);
      bucket_append(bucket, member.ptr());
    } else {
      if (PyErr_Occurred()) raise_pending();
      nb::object members = steal_or_raise(PyList_New(1));
      PyList_SET_ITEM(members.ptr(), 0, member.inc_ref().ptr());
      if (PyDict_SetItem(index.ptr(), key.ptr(), members.ptr()) < 0) raise_pending();
    }
  }
  return index;
}

// The bucket of `key` in `index`, made a tuplelist (and kept so) on first
// request; an invalid object when the key has none.
nb::object index_bucket(nb::handle index, nb::handle key) {
  PyObject *found = map_lookup(index, key);
  if (!found) return nb::object();
  nb::object bucket = nb::steal(found);
  // An exact plain list marks a bucket that has not been asked for yet. Once the tuplelist is
  // stored in its place this test fails, so later selections with the same key get that same
  // object.
  if (PyList_CheckExact(found) && PyList_GET_SIZE(found) > 0) {
    bucket = make_bucket(found);
    map_store(index, key, bucket);
  }
  return bucket;
}

// __makeindex(getkey) with any key function.
nb::dict make_index_with(nb::handle self, nb::handle getkey) {
  // Unlike make_index, this makes each bucket a tuplelist at once and returns the finished dict
  // without storing it in the instance's caches. A member for which getkey raises IndexError is
  // left out; other errors end the scan.
  nb::dict index;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(self.ptr()); ++i) {
    nb::object member = nb::borrow(PyList_GET_ITEM(self.ptr(), i));
    PyObject *k = PyObject_CallOneArg(getkey.ptr(), member.ptr());
    if (!k) {
      if (!PyErr_ExceptionMatches(PyExc_IndexError)) raise_pending();
      PyErr_Clear();
      continue;
    }
    nb::object key = nb::steal(k);
    PyObject *bucket = PyDict_GetItemWithError(index.ptr(), key.ptr());
    if (bucket) {
      nb::object b = nb::borrow(bucket);
      if (Py_TYPE(bucket) == g_tuplelist) {
        // The same sequence as tl_append, applied to the bucket: check, drop caches, then call the
        // base append.
        scalaraddcheck(b, nb::make_tuple(member));
        clean(b);
      }
      call_list(g_list.append, {bucket, member.ptr()});
    } else {
      if (PyErr_Occurred()) raise_pending();
      if (PyDict_SetItem(index.ptr(), key.ptr(), new_bucket(member.ptr()).ptr()) < 0) raise_pending();
    }
  }
  return index;
}

// Whether iterating `v` would fail with TypeError for want of an iterator
// (the test iter() makes), decided without raising.
bool plainly_not_iterable(PyObject *v) {
  // Lets plain numbers and None be skipped cheaply, without creating and clearing an exception for
  // each argument of each selection.
  return Py_TYPE(v)->tp_iter == nullptr && !PySequence_Check(v);
}

// The errors that mean "this argument cannot be expanded". Anything else raised during an
// expansion reaches the caller.
bool is_index_or_type_error() {
  return PyErr_ExceptionMatches(PyExc_IndexError) || PyErr_ExceptionMatches(PyExc_TypeError);
}

nb::object select_args(nb::handle self, PyObject *const *args, Py_ssize_t nargs);

// Stage 1: the first list-valued argument whose expansion succeeds is
// expanded into one selection per alternative, concatenated in order.
// Returns an invalid object when no argument expands.
nb::object expand_alternatives(nb::handle self, PyObject *const *args, Py_ssize_t nargs) {
  for (Py_ssize_t k = 0; k < nargs; ++k) {
    PyObject *v = args[k];
    // Strings are iterable in Python but count here as single values, so 'ab' is matched whole and
    // not letter by letter.
    if (PyUnicode_Check(v) || plainly_not_iterable(v)) continue;
    nb::object hold_v = nb::borrow(v);
    try {
      // Starts empty for each argument tried, so a partial result from a failed attempt is
      // discarded. An empty list of alternatives expands successfully to an empty tuplelist.
      nb::object result = tl_new(g_names.star);
      nb::object it = steal_or_raise(PyObject_GetIter(v));
      // The arguments with each alternative in place k.
      std::vector<PyObject *> sub(args, args + nargs);
      while (PyObject *item = PyIter_Next(it.ptr())) {
        nb::object hold_item = nb::steal(item);
        // Only place k changes. Other list arguments stay in place and are expanded by the nested
        // selection: ([1, 2], [3, 4]) becomes (1, [3, 4]) and (2, [3, 4]), and each of those
        // expands again. The vector borrows its items, so hold_item keeps the alternative alive
        // during the call.
        sub[(size_t)k] = item;
        nb::object part;
        // A subclass gets its own select called for every alternative, so an override also sees
        // the expanded arguments.
        if (is_exact(self)) {
          part = select_args(self, sub.data(), nargs);
        } else {
          nb::object fn = getf(self, g_names.select);
          part = steal_or_raise(PyObject_Vectorcall(fn.ptr(), sub.data(), (size_t)nargs, nullptr));
        }
        // Plain concatenation with no removal of duplicates: an alternative given twice
        // contributes its members twice.
        extend(result, part);
      }
      // PyIter_Next returns null both at the end and on failure, so only the error indicator tells
      // them apart.
      if (PyErr_Occurred()) raise_pending();
      return result;
    } catch (nb::python_error &e) {
      // Puts the error back into the interpreter so that its type can be tested. If it is an
      // IndexError or TypeError it is cleared and the next argument is tried.
      e.restore();
      if (!is_index_or_type_error()) raise_pending();
      PyErr_Clear();
    }
  }
  return nb::object();
}

// Whether argument `a` constrains its position (`a != wild`).
bool constrains(PyObject *a, PyObject *wild) {
  // Shortcuts for a string wildcard, which exact ints, floats and None can never equal. Every
  // other pairing asks Python's != operator, whose result need not be a bool and is therefore
  // tested for truth.
  if (PyUnicode_CheckExact(wild)) {
    if (a == wild) return false;
    if (PyUnicode_CheckExact(a)) return PyUnicode_Compare(a, wild) != 0;
    if (PyLong_CheckExact(a) || PyFloat_CheckExact(a) || a == Py_None) return true;
  }
  nb::object ne = steal_or_raise(PyObject_RichCompare(a, wild, Py_NE));
  return truth(ne);
}

// The pattern tuple (the constrained positions) for a bit mask of them;
// those of up to eight arguments are made once.
nb::object pattern_tuple(const Py_ssize_t *pattern, size_t npattern, unsigned mask, bool small) {
  // Indexed by the mask, which identifies a pattern only when there are at most eight arguments:
  // positions 0 and 2 give binary 101, which is 5, and the tuple (0, 2). With more arguments
  // positions from 8 up are not in the mask, so the caller passes small as false and a new tuple
  // is made.
  static PyObject *cache[256] = {};
  if (small && cache[mask]) return nb::borrow(cache[mask]);
  nb::object t = steal_or_raise(PyTuple_New((Py_ssize_t)npattern));
  for (size_t j = 0; j < npattern; ++j) PyTuple_SET_ITEM(t.ptr(), (Py_ssize_t)j, pylong(pattern[j]).release().ptr());
  // The additional reference belongs to the static table and is not released, so cached pattern
  // tuples live as long as the process.
  if (small) cache[mask] = t.inc_ref().ptr();
  return t;
}

// Answers a selection in four stages: expand list arguments, find the constrained positions, get
// the index for them, look up the bucket. With the default wildcard, select(1, '*') on a list of
// pairs has pattern (0,) and key 1. select(1) has the same pattern and so uses the same index.
nb::object select_args(nb::handle self, PyObject *const *args, Py_ssize_t nargs) {
  const Names &n = g_names;
  // Expanding alternatives re-enters this function, so nesting is counted against the
  // interpreter's recursion limit. A list that contains itself then ends in a Python error and not
  // in a crashed stack.
  if (Py_EnterRecursiveCall(" in tuplelist.select")) raise_pending();
  struct Leave {
    ~Leave() {
      if (!ended_by_exit()) Py_LeaveRecursiveCall();
    }
  } leave;

  nb::object expanded = expand_alternatives(self, args, nargs);
  // When this is valid, the nested selections have already done the remaining stages for every
  // alternative.
  if (expanded.is_valid()) return expanded;

  // Stage 2: pattern of the constrained positions.
  Fields fields(self);
  nb::object wild = fields[n.tl_wild];
  SmallVec pattern;
  unsigned mask = 0;
  for (Py_ssize_t k = 0; k < nargs; ++k) {
    if (constrains(args[k], wild.ptr())) {
      pattern.push_back(k);
      if (k < 8) mask |= 1u << k;
    }
  }
  const bool scalar = truth(fields[n.tl_scalar]);
  // An undecided list has None here, which is false, so an empty list takes the other branch and
  // skips the length check: any number of arguments is accepted.
  if (scalar) {
    if (nargs > 1) raise_py(PyExc_IndexError, "Too many indices for tuplelist with scalar keys");
  } else if (PyList_GET_SIZE(self.ptr()) > 0) {
    // The first member stands for all, since the checked mutations keep the lengths equal. Fewer
    // arguments than fields is allowed and leaves the trailing fields unconstrained.
    nb::object first = nb::borrow(PyList_GET_ITEM(self.ptr(), 0));
    Py_ssize_t len = PyObject_Size(first.ptr());
    if (len < 0) raise_pending();
    if (nargs > len)
      raise_py(PyExc_IndexError, "Too many indices for tuplelist with " + std::to_string(len) + "-tuple keys");
  }

  // Stage 3: the index of the pattern, built on first use.
  if (pattern.empty()) return nb::borrow(self);
  nb::object ptuple = pattern_tuple(pattern.data(), pattern.size(), mask, nargs <= 8);
  nb::object cache = fields[n.tl_index];
  nb::object index;
  if (PyObject *found = map_lookup(cache, ptuple)) {
    index = nb::steal(found);
  } else {
    index = make_index(self, scalar, pattern);
    // Stored under the pattern tuple, so an instance can keep several indexes side by side, one
    // for each combination of constrained positions. A checked mutation discards them together
    // through clean.
    map_store(cache, ptuple, index);
  }

  // Stage 4: the bucket of the key, or a new empty list.
  nb::object key;
  // Must mirror how make_index forms its keys: the member itself for scalars, the bare field for
  // one position, and a tuple in position order for several. In scalar mode a non-empty pattern
  // can only be position 0.
  if (scalar || pattern.size() == 1) {
    key = nb::borrow(args[scalar ? 0 : pattern[0]]);
  } else {
    key = steal_or_raise(PyTuple_New((Py_ssize_t)pattern.size()));
    for (size_t j = 0; j < pattern.size(); ++j) {
      PyObject *f = args[pattern[j]];
      Py_INCREF(f);
      PyTuple_SET_ITEM(key.ptr(), (Py_ssize_t)j, f);
    }
  }
  if (nb::object bucket = index_bucket(index, key); bucket.is_valid()) return bucket;
  // A miss is not recorded in the index; each such selection gets its own new list, undecided and
  // with the default wildcard.
  return tl_new(n.star);
}


// ---- membership ----------------------------------------------------------------------
nb::object tl_contains(nb::handle self, nb::handle val) {
  nb::object contents = getf(self, g_names.tl_contents);
  if (contents.is_none()) {
    // Maps every member to True, so duplicates collapse into one entry. All members are hashed
    // here, which makes an unhashable member raise on the first membership test.
    nb::dict map;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(self.ptr()); ++i) {
      nb::object m = nb::borrow(PyList_GET_ITEM(self.ptr(), i));
      if (PyDict_SetItem(map.ptr(), m.ptr(), Py_True) < 0) raise_pending();
    }
    setf(self, g_names.tl_contents, map);
    contents = map;
  }
  if (PyDict_CheckExact(contents.ptr())) {
    PyObject *r = PyDict_GetItemWithError(contents.ptr(), val.ptr());
    if (!r && PyErr_Occurred()) raise_pending();
    // The map holds True for each member, so its value can be returned directly as the answer.
    return nb::borrow(r ? r : Py_False);
  }
  return contents.attr("get")(val, false);
}

// ---- neighbours -------------------------------------------------------------------------
enum class Nb { prev, next, prevc, nextc };

// All four directions share this code and differ in the pairs they store. For [10, 20, 30], next
// holds {10: 20, 20: 30} and nextc adds 30: 10; prev holds {20: 10, 30: 20} and prevc adds 10: 30.
// A value without a neighbour in the map, such as 30 for next, raises KeyError.
nb::object neighbour(nb::handle self, nb::handle v, Nb which) {
  const Names &n = g_names;
  PyObject *field = which == Nb::prev ? n.tl_prev : which == Nb::next ? n.tl_next
                  : which == Nb::prevc ? n.tl_prevc : n.tl_nextc;
  nb::object map = getf(self, field);
  // An empty map means "not built". A list too short to have any pairs therefore goes through the
  // build again on each call.
  if (!truth(map)) {
    nb::dict built;
    // Snapshot: hashing may run Python code.
    nb::object members = steal_or_raise(PyList_GetSlice(self.ptr(), 0, PyList_GET_SIZE(self.ptr())));
    Py_ssize_t cnt = PyList_GET_SIZE(members.ptr());
    auto item = [&](Py_ssize_t i) { return PyList_GET_ITEM(members.ptr(), i); };
    Py_ssize_t expected = 0;
    for (Py_ssize_t i = 0; i < cnt; ++i) {
      PyObject *key = nullptr, *val = nullptr;
      switch (which) {
        case Nb::prev:
          // The ends have no neighbour in the non-circular directions. This continue belongs to
          // the for loop, so it also skips the count and the store below.
          if (i == 0) continue;
          key = item(i), val = item(i - 1);
          break;
        case Nb::next:
          if (i == cnt - 1) continue;
          key = item(i), val = item(i + 1);
          break;
        case Nb::prevc:
          // The ends wrap round, so in a list of one member that member is its own neighbour.
          key = item(i), val = item(i == 0 ? cnt - 1 : i - 1);
          break;
        case Nb::nextc:
          key = item(i), val = item(i == cnt - 1 ? 0 : i + 1);
          break;
      }
      ++expected;
      if (PyDict_SetItem(built.ptr(), key, val) < 0) raise_pending();
    }
    // Every store was counted, so fewer entries than stores means that equal keys overwrote each
    // other and the neighbour would be ambiguous. For [1, 2, 1], nextc makes three stores but gets
    // two keys and raises. The map is saved on the instance only after this test.
    if (PyDict_GET_SIZE(built.ptr()) < expected) raise_py(PyExc_KeyError, "Duplicate values in tupledict");
    setf(self, field, built);
    map = built;
  }
  if (PyObject *r = map_lookup(map, v)) return nb::steal(r);
  raise_keyerror(v);
}

// ---- mutation ---------------------------------------------------------------------------
void tl_append(nb::handle self, nb::object x) {
  // The check expects a batch, so the single value is wrapped in a 1-tuple. This also keeps a
  // tuple member whole: (1, 2) is checked as one pair and not as two scalars.
  scalaraddcheck(self, nb::make_tuple(x));
  clean(self);
  call_list(g_list.append, {self.ptr(), x.ptr()});
}

void tl_insert(nb::handle self, nb::object i, nb::object x) {
  scalaraddcheck(self, nb::make_tuple(x));
  clean(self);
  call_list(g_list.insert, {self.ptr(), i.ptr(), x.ptr()});
}


// Removals run in the opposite order to additions: the base list acts first. If it raises, for a
// bad index or an empty list, the mode and the caches are left valid for the unchanged members.
nb::object tl_pop(nb::handle self, nb::object i) {
  nb::object r = call_list(g_list.pop, {self.ptr(), i.ptr()});
  scalardelcheck(self);
  clean(self);
  return r;
}

void tl_remove(nb::handle self, nb::object x) {
  // The base method deletes the first equal member and raises ValueError when there is none,
  // before any state of the tuplelist is touched.
  call_list(g_list.remove, {self.ptr(), x.ptr()});
  scalardelcheck(self);
  clean(self);
}

void del_subscript(nb::handle self, nb::handle i) {
  // The base list's own slot accepts both an index and a slice, and a null value asks it to
  // delete. Going through the type's slot avoids calling this class's __delitem__ again.
  if (PyList_Type.tp_as_mapping->mp_ass_subscript(self.ptr(), i.ptr(), nullptr) < 0) raise_pending();
  scalardelcheck(self);
  clean(self);
}

void tl_delitem(nb::handle self, nb::object i) {
  del_subscript(self, i);
}

void tl_delslice(nb::handle self, nb::object i, nb::object j) {
  nb::object sl = steal_or_raise(PySlice_New(i.ptr(), j.ptr(), nullptr));
  del_subscript(self, sl);
}

nb::object tl_add(nb::handle self, nb::object other) {
  // Works on a plain copy, so self and its caches stay as they are. The constructor then checks
  // the joined items, and a mix of kinds or lengths raises there. The result keeps this list's
  // wildcard.
  nb::object data = steal_or_raise(PyList_GetSlice(self.ptr(), 0, PyList_GET_SIZE(self.ptr())));
  call_list(g_list.extend, {data.ptr(), other.ptr()});
  return global("tuplelist")(data, getf(self, g_names.tl_wild));
}

nb::object tl_iadd(nb::handle self, nb::object other) {
  PyObject *argv[2] = {self.ptr(), other.ptr()};
  // Calls extend by name even for an exact tuplelist, so an override is honoured. The instance is
  // returned because Python rebinds the left side of += to the result.
  steal_or_raise(PyObject_VectorcallMethod(g_names.extend, argv, 2 | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
  return nb::borrow(self);
}

nb::object tl_getslice(nb::handle self, nb::object b, nb::object c) {
  nb::object sl = steal_or_raise(PySlice_New(b.ptr(), c.ptr(), nullptr));
  // The base slot yields a plain list for a slice; the constructor then turns it into a tuplelist
  // with the same wildcard and a freshly decided mode.
  nb::object part = steal_or_raise(PyList_Type.tp_as_mapping->mp_subscript(self.ptr(), sl.ptr()));
  return global("tuplelist")(part, getf(self, g_names.tl_wild));
}

// ---- printing -----------------------------------------------------------------------------
nb::object tl_repr(nb::handle self) {
  nb::object sc = getf(self, g_names.tl_scalar);
  // Empty, scalar and undecided lists print as ordinary lists. Only a mode of exactly False gets
  // the table, and the tuple length is then expected to be a number.
  if (PyList_GET_SIZE(self.ptr()) == 0 || sc.ptr() != Py_False)
    return call_list(g_list.repr, {self.ptr()});

  nb::object tl = getf(self, g_names.tl_tuplelen);
  const Py_ssize_t tuplelen = PyNumber_AsSsize_t(steal_or_raise(PyNumber_Index(tl.ptr())).ptr(), PyExc_OverflowError);
  if (tuplelen == -1 && PyErr_Occurred()) raise_pending();
  const Py_ssize_t width_count = tuplelen < 0 ? 0 : tuplelen;
  // Converting fields to text can run Python code, so both passes work on a snapshot whose size
  // cannot change.
  nb::object members = steal_or_raise(PyList_GetSlice(self.ptr(), 0, PyList_GET_SIZE(self.ptr())));
  const Py_ssize_t count = PyList_GET_SIZE(members.ptr());

  // The text of every field, and the widest text of every column.
  std::vector<nb::object> texts;
  // Texts are stored row by row: field p of row i is at i * width_count + p. The second pass
  // depends on this order when it walks them with one running counter.
  texts.reserve((size_t)(count * width_count));
  std::vector<Py_ssize_t> widths((size_t)width_count, 0);
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyObject *m = PyList_GET_ITEM(members.ptr(), i);
    for (Py_ssize_t p = 0; p < width_count; ++p) {
      nb::object field = steal_or_raise(PySequence_GetItem(m, p));
      nb::object s = steal_or_raise(PyObject_Str(field.ptr()));
      Py_ssize_t len = PyUnicode_GetLength(s.ptr());
      if (len > widths[(size_t)p]) widths[(size_t)p] = len;
      texts.push_back(std::move(s));
    }
  }
  nb::list pieces;
  std::string header = "<tavrix.tuplelist (" + std::to_string(count) + " tuples, " + std::to_string(tuplelen) +
                       " values each):\n";
  pieces.append(nb::str(header.c_str(), header.size()));
  nb::str sep(", "), open(" ( "), close(")\n"), space(" ");
  size_t t = 0;
  for (Py_ssize_t i = 0; i < count; ++i) {
    pieces.append(open);
    for (Py_ssize_t p = 0; p < width_count; ++p, ++t) {
      if (p) pieces.append(sep);
      pieces.append(texts[t]);
      // Pads each text to its column's width plus one, so there is always at least one space. For
      // [(1, 20), (100, 3)] the widths are 3 and 2: the 1 is followed by three spaces and the 100
      // by one, which lines up the commas.
      Py_ssize_t pad = widths[(size_t)p] + 1 - PyUnicode_GetLength(texts[t].ptr());
      nb::object fill = steal_or_raise(PySequence_Repeat(space.ptr(), pad));
      pieces.append(fill);
    }
    pieces.append(close);
  }
  pieces.append(nb::str(">"));
  return steal_or_raise(PyUnicode_Join(nb::str("").ptr(), pieces.ptr()));
}

// ---- private helpers reachable by their stored names ---------------------------------
nb::object tl_repl(nb::object x, nb::object k, nb::object v) {
  // Returns a new list with position k set to v. The sequence passed in is not modified, which
  // also lets it be a tuple.
  nb::object out = steal_or_raise(PySequence_List(x.ptr()));
  if (PyObject_SetItem(out.ptr(), k.ptr(), v.ptr()) < 0) raise_pending();
  return out;
}

// Accepts subclasses of str too, as the argument test in expand_alternatives does.
nb::object isstr(nb::handle x) { return nb::bool_(PyUnicode_Check(x.ptr())); }

// ---- entry points ------------------------------------------------------------------------
const Params kInit{"tuplelist.__init__", {"data", "wild"}, 2, 0};
nb::object e_init(nb::handle s, PyObject **a) {
  // Slots of omitted arguments are null and get their defaults here: the shared empty list, which
  // is only read from, and "*".
  tl_init(s, a[0] ? nb::borrow(a[0]) : shared_default_data(), nb::borrow(a[1] ? a[1] : g_names.star));
  return nb::none();
}
const Params kV{"tuplelist.prev", {"v"}, 1, 1};
const Params kVc{"tuplelist.prevc", {"v"}, 1, 1};
const Params kVn{"tuplelist.next", {"v"}, 1, 1};
const Params kVnc{"tuplelist.nextc", {"v"}, 1, 1};
// The direction is a template argument, so each of the four methods gets its own plain function
// pointer without passing a flag at run time.
template <Nb W>
nb::object e_neighbour(nb::handle s, PyObject **a) { return neighbour(s, a[0], W); }
nb::object e_scalardelcheck(nb::handle s) {
  scalardelcheck(s);
  return nb::none();
}
const Params kAddCheck{"tuplelist.__scalaraddcheck", {"x"}, 1, 1};
nb::object e_scalaraddcheck(nb::handle s, PyObject **a) {
  scalaraddcheck(s, a[0]);
  return nb::none();
}
nb::object e_clean(nb::handle s) {
  clean(s);
  return nb::none();
}
// Registered as METH_FASTCALL without keywords, because select takes any number of positional
// values and hands the argument array straight to select_args.
PyObject *e_select(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
  return guarded([&] { return select_args(self, args, nargs); });
}
PyObject *e_contains(PyObject *self, PyObject *val) {
  return guarded([&] { return tl_contains(self, val); });
}
const Params kMakeIndex{"tuplelist.__makeindex", {"getkey"}, 1, 1};
nb::object e_makeindex(nb::handle s, PyObject **a) { return make_index_with(s, a[0]); }
const Params kAppend{"tuplelist.append", {"x"}, 1, 1};
nb::object e_append(nb::handle s, PyObject **a) {
  tl_append(s, nb::borrow(a[0]));
  return nb::none();
}
const Params kExtend{"tuplelist.extend", {"L"}, 1, 1};
nb::object e_extend(nb::handle s, PyObject **a) {
  extend(s, a[0]);
  return nb::none();
}
const Params kInsert{"tuplelist.insert", {"i", "x"}, 2, 2};
nb::object e_insert(nb::handle s, PyObject **a) {
  tl_insert(s, nb::borrow(a[0]), nb::borrow(a[1]));
  return nb::none();
}
const Params kPop{"tuplelist.pop", {"i"}, 1, 0};
// The default index is supplied here, so tl_pop always passes an explicit one to the base pop.
nb::object e_pop(nb::handle s, PyObject **a) { return tl_pop(s, a[0] ? nb::borrow(a[0]) : pylong(-1)); }
const Params kRemove{"tuplelist.remove", {"x"}, 1, 1};
nb::object e_remove(nb::handle s, PyObject **a) {
  tl_remove(s, nb::borrow(a[0]));
  return nb::none();
}
const Params kDelItem{"tuplelist.__delitem__", {"i"}, 1, 1};
nb::object e_delitem(nb::handle s, PyObject **a) {
  tl_delitem(s, nb::borrow(a[0]));
  return nb::none();
}
const Params kDelSlice{"tuplelist.__delslice__", {"i", "j"}, 2, 2};
nb::object e_delslice(nb::handle s, PyObject **a) {
  tl_delslice(s, nb::borrow(a[0]), nb::borrow(a[1]));
  return nb::none();
}
const Params kAdd{"tuplelist.__add__", {"other"}, 1, 1};
nb::object e_add(nb::handle s, PyObject **a) { return tl_add(s, nb::borrow(a[0])); }
const Params kIAdd{"tuplelist.__iadd__", {"other"}, 1, 1};
nb::object e_iadd(nb::handle s, PyObject **a) { return tl_iadd(s, nb::borrow(a[0])); }
const Params kGetSlice{"tuplelist.__getslice__", {"b", "c"}, 2, 2};
nb::object e_getslice(nb::handle s, PyObject **a) { return tl_getslice(s, nb::borrow(a[0]), nb::borrow(a[1])); }
const Params kRepl{"tuplelist.__repl", {"x", "k", "v"}, 3, 3};
// Registered as a static method, so the first parameter carries no instance and x, k and v all
// come from the bound arguments.
PyObject *e_repl(PyObject *, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
  return guarded([&] {
    PyObject *a[4] = {};
    bind_args(kRepl, args, nargsf, kwnames, a);
    return tl_repl(nb::borrow(a[0]), nb::borrow(a[1]), nb::borrow(a[2]));
  });
}
const Params kIsStr{"_isstr", {"x"}, 1, 1};
PyObject *e_isstr(PyObject *, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
  return guarded([&] {
    PyObject *a[4] = {};
    bind_args(kIsStr, args, nargsf, kwnames, a);
    return isstr(a[0]);
  });
}

const char *kClassDoc =
    "\n"
    "  Custom Tavrix class: tuplelist is a subclass of list that is\n"
    "  designed to efficiently support selection of sub-lists of tuples.\n"
    "\n"
    "  The select() method picks the members that match given values in\n"
    "  given fields; \"*\" stands for any value in its field, and a list\n"
    "  argument matches when any of its items matches.  Selections are\n"
    "  answered from indexes that are built on first use and kept until\n"
    "  the list changes.\n"
    "\n"
    "  EXAMPLE:\n"
    "    l = tuplelist([(1, 2), (1, 3), (2, 3), (2, 4)])\n"
    "    print(l.select(1, '*'))   # [(1, 2), (1, 3)]\n"
    "    print(l.select('*', 3))   # [(1, 3), (2, 3)]\n"
    "\n"
    "  NOTES:\n"
    "    Store tuples of scalar values (numbers, strings) only: members\n"
    "    that are tuples of tuples may give unpredictable results.\n"
    "  ";

// Python reads the first line, up to the "--" marker and blank line, as the text signature and
// shows only the rest as the docstring. Changing that layout would make the signature appear as
// ordinary text.
const char *kCleanDoc =
    "clean($self, /)\n--\n\n"
    "ROUTINE:\n"
    "  clean()\n"
    "\n"
    "PURPOSE:\n"
    "  Discards the indexes that select() and the membership test build,\n"
    "  freeing the memory they hold.  They are built again when needed.\n"
    "\n"
    "ARGUMENTS:\n"
    "  None.\n"
    "\n"
    "RETURN VALUE:\n"
    "  None.\n"
    "\n"
    "EXAMPLE:\n"
    "  l = tuplelist([(1, 2), (1, 3)])\n"
    "  l.select(1, '*')\n"
    "  l.clean()\n";

const char *kSelectDoc =
    "select($self, /, *vals)\n--\n\n"
    "ROUTINE:\n"
    "  select(pattern)\n"
    "\n"
    "PURPOSE:\n"
    "  Returns a tuplelist that contains the members that match the\n"
    "  specified pattern, in list order.\n"
    "\n"
    "ARGUMENTS:\n"
    "  pattern: one value per field.  \"*\" stands for any value in its\n"
    "  field, and so do fields left out at the end.  Any argument may be\n"
    "  a list, which matches when any of its items matches.\n"
    "\n"
    "RETURN VALUE:\n"
    "  A tuplelist that contains the matching members.\n"
    "\n"
    "EXAMPLE:\n"
    "  l = tuplelist([(1, 2), (1, 3), (2, 3), (2, 4)])\n"
    "  print(l.select(1, '*'))        # [(1, 2), (1, 3)]\n"
    "  print(l.select('*', [3, 4]))   # [(1, 3), (2, 3), (2, 4)]\n";

const char *kContainsDoc =
    "__contains__($self, val, /)\n--\n\n"
    "ROUTINE:\n"
    "  __contains__(val)\n"
    "\n"
    "PURPOSE:\n"
    "  Tests whether a value is a member of the list, through the 'in'\n"
    "  operator.  The answer comes from a hash map built on first use, so\n"
    "  inside loops it is much faster than the test of a plain list.\n"
    "\n"
    "ARGUMENTS:\n"
    "  val: the value to look for.\n"
    "\n"
    "RETURN VALUE:\n"
    "  True when the value is a member of the list, else False.\n"
    "\n"
    "EXAMPLE:\n"
    "  l = tuplelist([(1, 2), (1, 3)])\n"
    "  if (1, 3) in l:\n"
    "    print('found')\n";

}  // namespace

// ---- shared internals ---------------------------------------------------------------------
const Names &names() { return g_names; }

void init_names() {
  // The empty tuple is created last, so a non-null value shows that all the names are in place. If
  // an earlier step fails it stays null, and a later call starts over.
  if (g_names.empty_tuple) return;
  auto in = [](const char *s) {
    PyObject *o = PyUnicode_InternFromString(s);
    if (!o) raise_pending();
    return o;
  };
  Names &n = g_names;
  // These spellings are what Python's name mangling makes of private attributes such as __wild
  // inside a class named tuplelist, so the values are ordinary instance attributes under those
  // names.
  n.tl_wild = in("_tuplelist__wild");
  n.tl_scalar = in("_tuplelist__scalar");
  n.tl_tuplelen = in("_tuplelist__tuplelen");
  n.tl_index = in("_tuplelist__index");
  n.tl_contents = in("_tuplelist__contents");
  n.tl_prev = in("_tuplelist__prev");
  n.tl_next = in("_tuplelist__next");
  n.tl_prevc = in("_tuplelist__prevc");
  n.tl_nextc = in("_tuplelist__nextc");
  n.td_pos = in("_tupledict__pos");
  n.td_keys = in("_tupledict__keys");
  n.wild = in("wild");
  n.select = in("select");
  n.extend = in("extend");
  n.clean = in("clean");
  n.keys = in("keys");
  n.items = in("items");
  n.keys_internal = in("_keys_internal");
  n.legacy = in("_legacy_tupledict_behavior");
  n.star = in("*");
  n.empty_tuple = PyTuple_New(0);
  if (!n.empty_tuple) raise_pending();
}

void raise_keyerror(nb::handle key) {
  // The exception is built first, with the key as its single argument. Given a bare tuple as
  // value, PyErr_SetObject would spread it over the constructor's arguments, so a key such as (1,
  // 2) would arrive as two arguments.
  nb::object exc = steal_or_raise(PyObject_CallOneArg(PyExc_KeyError, key.ptr()));
  PyErr_SetObject(PyExc_KeyError, exc.ptr());
  raise_pending();
}

void refuse_kwargs(const char *qualname, nb::handle kwargs) {
  // No dictionary and an empty one both mean that no keywords were given. Otherwise the first
  // entry is named in the TypeError, and any others go unreported.
  if (!kwargs.is_valid() || !PyDict_Check(kwargs.ptr()) || PyDict_GET_SIZE(kwargs.ptr()) == 0) return;
  Py_ssize_t pos = 0;
  PyObject *k, *v;
  PyDict_Next(kwargs.ptr(), &pos, &k, &v);
  PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", qualname, k);
  raise_pending();
}

bool contains(nb::handle container, nb::handle key) {
  // PySequence_Contains has three outcomes, 1, 0 and -1; the last is turned into an exception so
  // that a failed test is not taken for "absent".
  int r = PySequence_Contains(container.ptr(), key.ptr());
  if (r < 0) raise_pending();
  return r == 1;
}

PyTypeObject *tuplelist_type() { return g_tuplelist; }

// Makes an empty, undecided list without running __init__. It needs g_tuplelist and the names, so
// it can be used only after init_tuplelist has set them.
nb::object tl_new(nb::handle wild) {
  PyObject *o = g_tuplelist->tp_new(g_tuplelist, g_names.empty_tuple, nullptr);
  if (!o) raise_pending();
  nb::object self = nb::steal(o);
  const Names &n = g_names;
  setf(self, n.tl_wild, wild);
  setf(self, n.tl_scalar, nb::none());
  setf(self, n.tl_tuplelen, nb::none());
  clean(self);
  return self;
}

void tl_extend_list(nb::handle self, nb::handle batch) { extend(self, batch); }

nb::object tl_select(nb::handle self, nb::handle args) {
  // The arguments must come as a tuple. An exact tuplelist is served directly, while a subclass
  // goes through its own select attribute.
  if (is_exact(self)) return select_args(self, PySequence_Fast_ITEMS(args.ptr()), PyTuple_GET_SIZE(args.ptr()));
  nb::object fn = getf(self, g_names.select);
  return steal_or_raise(PyObject_Call(fn.ptr(), args.ptr(), nullptr));
}

}  // namespace tvx::cont

namespace tvx {

void init_tuplelist(nb::module_ &m) {
  using namespace cont;
  // The names come first because the rest of the module depends on them. The type pointer and the
  // base methods are set further down, and the functions registered here need them as soon as the
  // first tuplelist is created.
  init_names();
  bind("operator", nb::module_::import_("operator"));
  def_function("_isstr", as_cfunc(&e_isstr), kNamed, "_isstr(x)\n--\n\n");

  nb::object cls = make_class("tuplelist", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyList_Type))),
                              kClassDoc);
  g_tuplelist = reinterpret_cast<PyTypeObject *>(cls.ptr());
  nb::object lt = nb::borrow(reinterpret_cast<PyObject *>(&PyList_Type));
  // Each release gives up ownership without dropping the reference, so the raw pointers in g_list
  // stay valid after these temporaries are gone.
  g_list.append = nb::object(lt.attr("append")).release().ptr();
  g_list.insert = nb::object(lt.attr("insert")).release().ptr();
  g_list.extend = nb::object(lt.attr("extend")).release().ptr();
  g_list.pop = nb::object(lt.attr("pop")).release().ptr();
  g_list.remove = nb::object(lt.attr("remove")).release().ptr();
  g_list.repr = nb::object(lt.attr("__repr__")).release().ptr();

  def_static(cls, "_tuplelist__repl", as_cfunc(&e_repl), kNamed, "_tuplelist__repl(x, k, v)\n--\n\n");
  def_method(cls, "__init__", as_cfunc(&named_entry<kInit, e_init>), kNamed,
             "__init__($self, /, data=[], wild='*')\n--\n\n");
  def_method(cls, "prev", as_cfunc(&named_entry<kV, e_neighbour<Nb::prev>>), kNamed, "prev($self, /, v)\n--\n\n");
  def_method(cls, "prevc", as_cfunc(&named_entry<kVc, e_neighbour<Nb::prevc>>), kNamed,
             "prevc($self, /, v)\n--\n\n");
  def_method(cls, "next", as_cfunc(&named_entry<kVn, e_neighbour<Nb::next>>), kNamed, "next($self, /, v)\n--\n\n");
  def_method(cls, "nextc", as_cfunc(&named_entry<kVnc, e_neighbour<Nb::nextc>>), kNamed,
             "nextc($self, /, v)\n--\n\n");
  // The internal checks are registered under their mangled names, so code written inside a class
  // named tuplelist would reach them with the double-underscore spelling.
  def_method(cls, "_tuplelist__scalardelcheck", as_cfunc(&plain_entry<e_scalardelcheck>), METH_NOARGS,
             "_tuplelist__scalardelcheck($self, /)\n--\n\n");
  def_method(cls, "_tuplelist__scalaraddcheck", as_cfunc(&named_entry<kAddCheck, e_scalaraddcheck>), kNamed,
             "_tuplelist__scalaraddcheck($self, /, x)\n--\n\n");
  def_method(cls, "__repr__", as_cfunc(&plain_entry<tl_repr>), METH_NOARGS, "__repr__($self, /)\n--\n\n");
  def_method(cls, "clean", as_cfunc(&plain_entry<e_clean>), METH_NOARGS, kCleanDoc);
  def_method(cls, "select", as_cfunc(&e_select), METH_FASTCALL, kSelectDoc);
  def_method(cls, "__contains__", as_cfunc(&e_contains), METH_O, kContainsDoc);
  def_method(cls, "_tuplelist__makeindex", as_cfunc(&named_entry<kMakeIndex, e_makeindex>), kNamed,
             "_tuplelist__makeindex($self, /, getkey)\n--\n\n");
  def_method(cls, "append", as_cfunc(&named_entry<kAppend, e_append>), kNamed, "append($self, /, x)\n--\n\n");
  def_method(cls, "extend", as_cfunc(&named_entry<kExtend, e_extend>), kNamed, "extend($self, /, L)\n--\n\n");
  def_method(cls, "insert", as_cfunc(&named_entry<kInsert, e_insert>), kNamed, "insert($self, /, i, x)\n--\n\n");
  def_method(cls, "pop", as_cfunc(&named_entry<kPop, e_pop>), kNamed, "pop($self, /, i=-1)\n--\n\n");
  def_method(cls, "remove", as_cfunc(&named_entry<kRemove, e_remove>), kNamed, "remove($self, /, x)\n--\n\n");
  def_method(cls, "__delitem__", as_cfunc(&named_entry<kDelItem, e_delitem>), kNamed,
             "__delitem__($self, /, i)\n--\n\n");
  def_method(cls, "__delslice__", as_cfunc(&named_entry<kDelSlice, e_delslice>), kNamed,
             "__delslice__($self, /, i, j)\n--\n\n");
  def_method(cls, "__add__", as_cfunc(&named_entry<kAdd, e_add>), kNamed, "__add__($self, /, other)\n--\n\n");
  def_method(cls, "__iadd__", as_cfunc(&named_entry<kIAdd, e_iadd>), kNamed, "__iadd__($self, /, other)\n--\n\n");
  def_method(cls, "__getslice__", as_cfunc(&named_entry<kGetSlice, e_getslice>), kNamed,
             "__getslice__($self, /, b, c)\n--\n\n");

  state().tuplelist = cls;
  bind("tuplelist", cls);
  (void)m;
}

}  // namespace tvx
