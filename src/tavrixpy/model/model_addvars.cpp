// Bulk variables: index sets, per-key values, element names and addVars.
#include "model/model_impl.h"
#include "containers/containers.h"
#include "expr/scalar.h"

#include <cstring>
#include <string>
#include <vector>

namespace tvx {

// The keys of the index sets: one set gives its members, several the
// product, with exact tuples spliced into the key.  `ranges`, when given,
// receives the sizes of the sets when every set was an int (a range: the
// keys are then distinct ints, or tuples of ints in row-major order), and is
// left empty otherwise.
nb::list make_keys(nb::args indexes, std::vector<Py_ssize_t> *ranges) {
  // Called without an index set, this ends in an IndexError, so the code below can count on at
  // least one set.
  if (nb::len(indexes) == 0) raise_py(PyExc_IndexError, "list index out of range");
  std::vector<nb::list> sets;
  bool all_ranges = true;
  for (nb::handle s : indexes) {
    nb::object it = nb::borrow(s);
    // An exact int n stands for range(n): 3 gives the members 0, 1, 2, and a negative number gives
    // an empty set. The exact type test leaves out True and False, which fail as not iterable in
    // the next step.
    if (Py_TYPE(s.ptr()) == &PyLong_Type) it = nb::module_::import_("builtins").attr("range")(s);
    else all_ranges = false;
    // The copy walks a generator once and cuts the tie to the caller's own list, which Python code
    // may still change.
    nb::object lst = nb::steal(PySequence_List(it.ptr()));
    if (!lst.is_valid()) raise_pending();
    sets.push_back(nb::borrow<nb::list>(lst));
  }
  // For sets 2 and 3 this gives {2, 3}; one set of another type, even a list [0, 1], leaves it
  // empty.
  if (ranges) {
    ranges->clear();
    if (all_ranges)
      for (auto &st : sets) ranges->push_back(PyList_GET_SIZE(st.ptr()));
  }
  // With one set its members are the keys as they stand: they are not wrapped in a 1-tuple, and a
  // tuple member stays whole.
  if (sets.size() == 1) return sets[0];
  // The sets are lists of our own: their sizes and members stay put.
  const size_t nd = sets.size();
  std::vector<Py_ssize_t> len(nd);
  std::vector<PyObject **> members(nd);
  // One empty set makes the product 0, and the result is then an empty list.
  size_t total = 1;
  bool spliced = false;
  for (size_t d = 0; d < nd; ++d) {
    len[d] = PyList_GET_SIZE(sets[d].ptr());
    members[d] = PySequence_Fast_ITEMS(sets[d].ptr());
    total *= (size_t)len[d];
    // One exact tuple in any set sends all keys down the splicing path. Instances of tuple
    // subclasses, such as named tuples, do not count and stay one member of the key.
    for (Py_ssize_t t = 0; t < len[d] && !spliced; ++t)
      if (Py_TYPE(members[d][t]) == &PyTuple_Type) spliced = true;
  }
  FillingList filling((Py_ssize_t)total);
  PyObject *keys = filling.list.ptr();
  std::vector<size_t> pos(nd, 0);
  std::vector<PyObject *> items;
  for (size_t k = 0; k < total; ++k) {
    PyObject *key;
    if (!spliced) {
      key = PyTuple_New((Py_ssize_t)nd);
      if (!key) raise_pending();
      bool atomic = true;
      for (size_t d = 0; d < nd; ++d) {
        PyObject *m = members[d][pos[d]];
        // PyTuple_SET_ITEM takes over a reference, and the same member goes into many keys, so
        // each use needs a reference of its own.
        Py_INCREF(m);
        PyTuple_SET_ITEM(key, (Py_ssize_t)d, m);
        atomic = atomic && !PyObject_IS_GC(m);
      }
      // A tuple of ints or strings can be in no cycle: the collector would
      // stop tracking it at its first pass anyway.
      if (atomic) PyObject_GC_UnTrack(key);
    } else {
      // The buffer is reused from key to key and holds borrowed pointers, which the lists in
      // `sets` keep alive. Sets [(1, 2), (3, 4)] and ['a'] give (1, 2, 'a') and (3, 4, 'a');
      // tuples of unequal length give keys of unequal length.
      items.clear();
      for (size_t d = 0; d < nd; ++d) {
        PyObject *m = members[d][pos[d]];
        if (Py_TYPE(m) == &PyTuple_Type) {
          for (Py_ssize_t t = 0; t < PyTuple_GET_SIZE(m); ++t) items.push_back(PyTuple_GET_ITEM(m, t));
        } else {
          items.push_back(m);
        }
      }
      key = PyTuple_New((Py_ssize_t)items.size());
      if (!key) raise_pending();
      for (size_t t = 0; t < items.size(); ++t) {
        Py_INCREF(items[t]);
        PyTuple_SET_ITEM(key, (Py_ssize_t)t, items[t]);
      }
    }
    PyList_SET_ITEM(keys, (Py_ssize_t)k, key);
    // Advances like an odometer, the last set fastest: sizes 2 and 3 give positions (0,0), (0,1),
    // (0,2), (1,0) and so on. This is the row-major order that `ranges` promises, and flattened
    // nested value lists line up with it.
    for (size_t d = nd; d-- > 0;) {
      if (++pos[d] < (size_t)len[d]) break;
      pos[d] = 0;
    }
  }
  return filling.done();
}

// Takes off one level of nesting per call until an element cannot be walked: [[1, 2], [3, 4]]
// becomes [1, 2, 3, 4], where iterating over 1 ends the recursion. `x` is walked more than once;
// listify_obj passes a list made for it.
nb::object flatten(nb::object x) {
  // A str is iterable too, so without this test a list of names would be broken up into single
  // characters.
  for (nb::handle m : x)
    if (PyUnicode_Check(m.ptr())) return x;
  nb::list w;
  try {
    for (nb::handle m : x)
      for (nb::handle e : m) w.append(e);
    // Ends the recursion for an empty list, which has no element to raise the TypeError below.
    if (w.equal(x)) return x;
    return flatten(w);
  } catch (nb::python_error &e) {
    // The usual end: some element is not iterable, so this level is returned whole and the partly
    // filled `w` is dropped. A mixed list such as [[1], 2] therefore stays as it is.
    if (e.matches(PyExc_TypeError)) return x;
    throw;
  }
}

// Spreads one keyword's value over the keys: a dict is looked up per key, another iterable is
// flattened and taken in order, and a single value is repeated. The length of a flattened list is
// not compared with the keys here; the callers in this file do that.
nb::object listify_obj(nb::handle keys, nb::handle kwargs, nb::handle arg, nb::handle dflt) {
  PyObject *v = PyDict_GetItemWithError(kwargs.ptr(), arg.ptr());
  if (!v && PyErr_Occurred()) raise_pending();
  nb::object val = v ? nb::borrow(v) : nb::borrow(dflt);
  Py_ssize_t n = PyList_GET_SIZE(keys.ptr());
  // This test must come before the one for iterables, since walking a dict would give its keys
  // instead of its values.
  if (PyDict_Check(val.ptr())) {
    nb::list out;
    for (nb::handle k : keys) out.append(val.attr("get")(k, dflt));
    return out;
  }
  nb::object Iterable = nb::module_::import_("collections.abc").attr("Iterable");
  // A str counts as one value to repeat. For addVars(2, 3), two nested lists of three values
  // flatten to six, one per key.
  if (!PyUnicode_Check(val.ptr()) && isinstance_of(val, Iterable))
    return flatten(nb::steal(PySequence_List(val.ptr())));
  nb::list out = nb::steal<nb::list>(PyList_New(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    Py_INCREF(val.ptr());
    PyList_SET_ITEM(out.ptr(), i, val.ptr());
  }
  return out;
}

namespace {

nb::object listify(nb::handle keys, nb::handle kwargs, const char *arg, nb::handle dflt) {
  return listify_obj(keys, kwargs, nb::str(arg), dflt);
}

// Appends str(o) to `out`, natively for ints and strs.
void append_str(std::string &out, PyObject *o) {
  // Exact types only: a subclass may have its own str(), as True does, which must read 'True' and
  // not '1'. An int beyond 64 bits sets `overflow` and takes the general path at the end.
  if (PyLong_CheckExact(o)) {
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (!overflow) {
      out += std::to_string(v);
      return;
    }
  }
  if (PyUnicode_CheckExact(o)) {
    Py_ssize_t n;
    const char *c = PyUnicode_AsUTF8AndSize(o, &n);
    if (!c) raise_pending();
    out.append(c, (size_t)n);
    return;
  }
  out += pystr(o);
}

// Builds name[index] in `out`: 'x' with key (1, 'a') gives x[1,a], and with key 3 gives x[3]. A
// false name, such as '', leaves `out` empty and returns false.
bool name_of(nb::handle name, nb::handle index, std::string &out) {
  out.clear();
  int t = PyObject_IsTrue(name.ptr());
  if (t < 0) raise_pending();
  if (!t) return false;
  append_str(out, name.ptr());
  out += '[';
  if (PyUnicode_Check(index.ptr())) {
    append_str(out, index.ptr());
  } else if (PyTuple_Check(index.ptr())) {
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(index.ptr()); ++i) {
      if (i) out += ',';
      append_str(out, PyTuple_GET_ITEM(index.ptr(), i));
    }
  } else {
    // Other iterables are joined with commas like a tuple; a TypeError here just means a plain
    // value, which is written with its str().
    PyObject *it = PyObject_GetIter(index.ptr());
    if (!it) {
      if (!PyErr_ExceptionMatches(PyExc_TypeError)) raise_pending();
      PyErr_Clear();
      append_str(out, index.ptr());
    } else {
      bool first = true;
      while (PyObject *m = PyIter_Next(it)) {
        if (!first) out += ',';
        first = false;
        append_str(out, m);
        Py_DECREF(m);
      }
      Py_DECREF(it);
      // PyIter_Next returns null both at the end and on failure; the pending exception tells them
      // apart.
      if (PyErr_Occurred()) raise_pending();
    }
  }
  out += ']';
  return true;
}

// A per-variable list of the wrong length.
[[noreturn]] void length_mismatch(const char *kw, size_t got, size_t want) {
  raise_py(PyExc_AssertionError, std::string("Model.addVars(): '") + kw + "' has " +
                                     std::to_string(got) + " entries, one per variable (" +
                                     std::to_string(want) + ") expected");
}

void fill_values(nb::handle keys, nb::handle kwargs, const char *kw, nb::handle dflt,
                 std::vector<double> &out) {
  size_t n = out.size();
  PyObject *v = PyDict_GetItemString(kwargs.ptr(), kw);
  nb::object val = v ? nb::borrow(v) : nb::borrow(dflt);
  // A single float fills the array without a list of `n` references being built first; an int goes
  // through listify.
  if (PyFloat_Check(val.ptr())) {
    double d = PyFloat_AS_DOUBLE(val.ptr());
    std::fill(out.begin(), out.end(), d);
    return;
  }
  nb::object lst = listify(keys, kwargs, kw, dflt);
  if ((size_t)PyList_GET_SIZE(lst.ptr()) != n) length_mismatch(kw, (size_t)PyList_GET_SIZE(lst.ptr()), n);
  for (size_t i = 0; i < n; ++i) {
    PyObject *item = PyList_GET_ITEM(lst.ptr(), (Py_ssize_t)i);
    if (!PyFloat_Check(item) && !PyLong_Check(item) && refused_complex(item)) raise_pending();
    double d = PyFloat_AsDouble(item);
    // -1.0 is also a valid value, so it counts as a failure only together with a pending
    // exception.
    if (d == -1.0 && PyErr_Occurred()) raise_pending();
    out[i] = d;
  }
}

char type_code(nb::handle c) {
  if (PyUnicode_Check(c.ptr())) {
    if (PyUnicode_GetLength(c.ptr()) != 1)
      raise_py(PyExc_ValueError, "only single character unicode strings can be converted to Py_UCS4, got length " +
                                     std::to_string(PyUnicode_GetLength(c.ptr())));
    return (char)(PyUnicode_ReadChar(c.ptr(), 0) & 0xff);
  }
  if (PyBytes_Check(c.ptr()) && PyBytes_GET_SIZE(c.ptr()) == 1) return PyBytes_AS_STRING(c.ptr())[0];
  raise_py(PyExc_TypeError, "expected a single character");
}

}  // namespace

nb::str index_name(nb::handle name, nb::handle index) {
  std::string s;
  name_of(name, index, s);
  return nb::str(s.c_str(), s.size());
}

// The caller's keys, names and values are checked and converted before XRVaddvars adds the
// columns; the handles and the result are made afterwards, in key order.
nb::object md::add_vars(nb::handle self, nb::args indexes, nb::kwargs kwargs) {
  if (inst_get(self, "_cmodel").is_none()) raise_freed();
  nb::list bad;
  for (auto kv : kwargs) {
    std::string k = pystr(kv.first);
    if (k != "lb" && k != "ub" && k != "obj" && k != "vtype" && k != "name") bad.append(kv.first);
  }
  if (nb::len(bad))
    raise_py(PyExc_TypeError, "addVars() got unexpected keyword argument(s) " + pystr(bad));
  std::vector<Py_ssize_t> ranges;
  nb::list keys = make_keys(indexes, &ranges);
  size_t num = nb::len(keys);
  // Without keys there is nothing to add, so the value keywords are not looked at and the model
  // stays untouched.
  if (num == 0) return global("tupledict")();
  model_setup(self);

  // Keys become the result's keys: refuse unhashable and repeated keys before
  // anything reaches the library, so no column is left without its handle.
  // Keys made from ranges alone are distinct ints or tuples of ints.
  if (ranges.empty()) {
    nb::set seen;
    for (nb::handle k : keys) {
      if (PySet_Add(seen.ptr(), k.ptr()) < 0) raise_pending();
    }
    // Keys that compare equal collapse in the set: [1, 1.0] leaves one member for two keys and is
    // refused.
    if (nb::len(seen) != num) raise_py(PyExc_KeyError, "Duplicate keys in Model.addVars()");
  }

  // Names.
  std::vector<std::string> names;
  bool have_names = false;
  {
    PyObject *nv = PyDict_GetItemString(kwargs.ptr(), "name");
    nb::object name = nv ? nb::borrow(nv) : nb::str("");
    bool none = nb::str("").equal(name) || name.is_none();
    if (!none) {
      names.resize(num);
      if (PyUnicode_Check(name.ptr())) {
        for (size_t i = 0; i < num; ++i) name_of(name, keys[i], names[i]);
      } else {
        nb::object lst = listify(keys, kwargs, "name", nb::str(""));
        if ((size_t)PyList_GET_SIZE(lst.ptr()) != num)
          length_mismatch("name", (size_t)PyList_GET_SIZE(lst.ptr()), num);
        nb::object first = nb::borrow(PyList_GET_ITEM(lst.ptr(), 0));
        nb::object last = nb::borrow(PyList_GET_ITEM(lst.ptr(), (Py_ssize_t)num - 1));
        // A list whose first and last entries are equal and not empty is taken as one name to
        // subscript: ['x', 'x'] gives x[0] and x[1] for keys 0 and 1. A list of one entry always
        // meets this, so ['x'] for key 0 gives x[0]. The entries between are not compared.
        bool subscript = PyObject_IsTrue(first.ptr()) == 1 && first.equal(last);
        for (size_t i = 0; i < num; ++i) {
          if (subscript) {
            name_of(first, keys[i], names[i]);
          } else {
            PyObject *e = PyList_GET_ITEM(lst.ptr(), (Py_ssize_t)i);
            if (PyObject_Length(e) < 0) raise_pending();
            if (!PyUnicode_Check(e)) raise_py(PyExc_TypeError, "an element name must be a str");
            names[i] = pystr(e);
          }
        }
      }
      for (size_t i = 0; i < num; ++i) {
        // The names go to the library as C strings, which would end at an embedded null.
        if (names[i].find('\0') != std::string::npos) raise_py(PyExc_ValueError, "embedded null byte");
        for (unsigned char ch : names[i]) {
          if (ch > 127) {
            nb::object args = nb::make_tuple("Cannot convert ", nb::str(names[i].c_str(), names[i].size()),
                                             "to ASCII characters");
            PyErr_SetObject(PyExc_OverflowError, args.ptr());
            throw nb::python_error();
          }
        }
        if (!names[i].empty()) have_names = true;
      }
    }
  }

  std::vector<double> lb(num), ub(num), obj(num);
  fill_values(keys, kwargs, "lb", nb::float_(0.0), lb);
  fill_values(keys, kwargs, "ub", xrv_attr("INFINITY"), ub);
  fill_values(keys, kwargs, "obj", nb::float_(0.0), obj);
  std::vector<char> vtype(num);
  {
    PyObject *tv = PyDict_GetItemString(kwargs.ptr(), "vtype");
    nb::object t = tv ? nb::borrow(tv) : xrv_attr("CONTINUOUS");
    // A str is one code for all variables; 'BI' is refused for its length, not spread over two
    // variables.
    if (PyUnicode_Check(t.ptr())) {
      std::fill(vtype.begin(), vtype.end(), type_code(t));
    } else {
      nb::object lst = listify(keys, kwargs, "vtype", xrv_attr("CONTINUOUS"));
      if ((size_t)PyList_GET_SIZE(lst.ptr()) != num)
        length_mismatch("vtype", (size_t)PyList_GET_SIZE(lst.ptr()), num);
      for (size_t i = 0; i < num; ++i) vtype[i] = type_code(PyList_GET_ITEM(lst.ptr(), (Py_ssize_t)i));
    }
  }
  // These pointers lead into `names`, which must stay unchanged until XRVaddvars has returned.
  std::vector<const char *> cnames;
  if (have_names) {
    cnames.resize(num);
    for (size_t i = 0; i < num; ++i) cnames[i] = names[i].c_str();
  }
  if (num > 2147483647u) raise_py(PyExc_OverflowError, "value too large to convert to int");
  int rc = XRVaddvars(model_ptr(self), (int)num, 0, nullptr, nullptr, nullptr, obj.data(), lb.data(),
                      ub.data(), vtype.data(), have_names ? const_cast<char **>(cnames.data()) : nullptr);
  if (rc) raise_tavrix(rc, self);

  nb::list vars = model_list(self, "_Model__vars");
  nb::object cm = inst_get(self, "_cmodel");
  // In update mode 1 the new handles get their final indexes at once: with 4 variables in the
  // list, three new ones get 4, 5 and 6. Otherwise they get -1. The length has to be read before
  // the handles are appended below.
  int col = model_updatemode(self) == 1 ? (int)nb::len(vars) : -1;
  FillingList filling((Py_ssize_t)num);
  for (size_t i = 0; i < num; ++i)
    PyList_SET_ITEM(filling.list.ptr(), (Py_ssize_t)i, make_var(cm, col >= 0 ? col + (int)i : -1).release().ptr());
  nb::list handles = filling.done();
  nb::object result = tupledict_from_ordered(keys, handles);
  // A slice beyond the end appends the handles in one step.
  if (PyList_SetSlice(vars.ptr(), PY_SSIZE_T_MAX, PY_SSIZE_T_MAX, handles.ptr()) < 0) raise_pending();
  // Only for index sets that were all ints do the sizes describe the keys completely, so other
  // results are not marked.
  if (!ranges.empty()) tupledict_mark_grid(result, ranges, handles);
  return result;
}

}  // namespace tvx
