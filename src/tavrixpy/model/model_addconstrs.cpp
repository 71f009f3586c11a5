// Model.addConstrs: one constraint per element of a generator, keyed by the
// values of the generator's loop variables, and Model.__genexpr_key, which
// finds those variables.
//
// The loop variables are the generator code's cell and local names (its
// first local is the hidden argument that holds the outermost iterable),
// ordered by the first line of the code's instruction listing that ends with
// the name in parentheses; the listing is made once per call.  A key is read
// from the generator's frame right after it produced its element.
#include "model/model_impl.h"
#include "module/interpreter_exit.h"
#include "model/genframe.h"
#include "containers/containers.h"
#include "containers/dict_positions.h"

#include <memory>
#include <string>
#include <vector>

namespace tvx {

namespace {

struct GenKey {
  nb::object gen, frame;
  std::vector<nb::object> names;  // the loop variables, in key order
  std::vector<int> slots;         // their frame slots, when they can be read there
  bool single = false;            // one name: the key is its value, not a tuple
};

// Frame slots of the key's variables (all or none).
void find_slots(GenKey &k) {
  for (auto &n : k.names) {
    int s = genframe_slot(k.gen.ptr(), n.ptr());
    if (s < 0) {
      k.slots.clear();
      return;
    }
    k.slots.push_back(s);
  }
}

GenKey genexpr_key_data(nb::handle x) {
  GenKey k;
  k.gen = nb::borrow(x);
  k.frame = x.attr("gi_frame");
  nb::object code = k.frame.attr("f_code");
  std::vector<nb::object> cand;
  for (nb::handle n : nb::tuple(code.attr("co_cellvars"))) cand.push_back(nb::borrow(n));
  nb::tuple varnames(code.attr("co_varnames"));
  for (size_t i = 1; i < nb::len(varnames); ++i) cand.push_back(nb::borrow(varnames[i]));
  if (cand.size() < 2) {
    k.single = true;
    k.names = cand;  // none at all: reading a key fails (see read_key)
    find_slots(k);
    return k;
  }
  // Patterns "\(name\)$" in candidate order; a matched name leaves the set.
  nb::object re_compile = global("re").attr("compile");
  std::vector<std::pair<nb::object, nb::object>> pats;  // (name, compiled)
  for (auto &n : cand) {
    std::string text = "\\(" + pystr(n) + "\\)$";
    pats.emplace_back(n, re_compile(nb::str(text.c_str(), text.size())));
  }
  nb::object stream = global("XRVStringIO")();
  nb::object dis = global("dis");
  try {
    dis.attr("disassemble")(code, nb::arg("file") = stream);
  } catch (nb::python_error &e) {
    if (!e.matches(PyExc_TypeError)) throw;
    // A listing function without `file`: it writes to sys.stdout.
    nb::object sys = nb::module_::import_("sys");
    nb::object saved = sys.attr("stdout");
    sys.attr("stdout") = stream;
    try {
      dis.attr("disassemble")(code);
    }
    TVX_RETHROW_FORCED_UNWIND
    catch (...) {
      sys.attr("stdout") = saved;
      throw;
    }
    sys.attr("stdout") = saved;
  }
  nb::str text(stream.attr("getvalue")());
  stream.attr("close")();
  nb::list lines(text.attr("split")("\n"));
  for (nb::handle line : lines) {
    if (pats.empty()) break;
    if (PySequence_Contains(line.ptr(), nb::str("MAKE_CELL").ptr()) == 1) continue;
    for (size_t i = 0; i < pats.size(); ++i) {
      if (!pats[i].second.attr("search")(line).is_none()) {
        k.names.push_back(pats[i].first);
        pats.erase(pats.begin() + (long)i);
        break;
      }
    }
  }
  find_slots(k);
  return k;
}

nb::object read_key(const GenKey &k) {
  if (k.names.empty()) raise_py(PyExc_KeyError, "Missing constraint index");
  nb::object locals;
  auto get = [&](size_t i) {
    PyObject *v;
    if (!k.slots.empty() && genframe_read(k.gen.ptr(), k.slots[i], &v) == 0) {
      if (!v) {
        PyErr_SetObject(PyExc_KeyError, k.names[i].ptr());
        raise_pending();
      }
      return nb::borrow(v);
    }
    if (!locals.is_valid()) locals = k.frame.attr("f_locals");
    v = PyObject_GetItem(locals.ptr(), k.names[i].ptr());
    if (!v) raise_pending();
    return nb::steal(v);
  };
  if (k.single) return get(0);
  nb::object t = nb::steal(PyTuple_New((Py_ssize_t)k.names.size()));
  bool atomic = true;
  for (size_t i = 0; i < k.names.size(); ++i) {
    PyObject *v = get(i).release().ptr();
    atomic = atomic && !PyObject_GC_IsTracked(v);
    PyTuple_SET_ITEM(t.ptr(), i, v);
  }
  // A tuple of untracked members (numbers, strings) can hold no cycle: the
  // collector would untrack it at its next pass anyway; a million keys kept
  // in the result need not be traversed until then.
  if (atomic) PyObject_GC_UnTrack(t.ptr());
  return t;
}

GenKey genexpr_key_or_missing(nb::handle constrs) {
  try {
    return genexpr_key_data(constrs);
  } catch (nb::python_error &e) {
    if (!e.matches(PyExc_AttributeError)) throw;
    raise_py(PyExc_KeyError, "Missing constraint index");
  }
}

}  // namespace

nb::object md::genexpr_key(nb::handle x) {
  auto data = std::make_shared<GenKey>(genexpr_key_data(x));
  return nb::cpp_function([data]() -> nb::object { return read_key(*data); });
}

namespace {

// Adds a note to the pending exception (the interpreter's add_note).
void note_pending(const std::string &text) {
  PyObject *t, *v, *tb;
  PyErr_Fetch(&t, &v, &tb);
  PyErr_NormalizeException(&t, &v, &tb);
  if (v) {
    PyObject *r = PyObject_CallMethod(v, "add_note", "s", text.c_str());
    if (r) Py_DECREF(r);
    else PyErr_Clear();
  }
  PyErr_Restore(t, v, tb);
}

}  // namespace

nb::object md::add_constrs(nb::handle self, nb::handle constrs, nb::handle name) {
  GenKey key = genexpr_key_or_missing(constrs);
  nb::object add = self.attr("addConstr");
  // Model.addConstr itself is called natively; an override through Python.
  nb::object func = nb::getattr(add, "__func__", nb::none());
  const bool native = func.ptr() == addconstr_function().ptr();
  const bool by_dict = PyDict_Check(name.ptr());
  const bool by_key = !by_dict && nb::str("_").equal(name);
  const bool unnamed = !by_dict && !by_key && !PyObject_IsTrue(name.ptr());
  if (PyErr_Occurred()) raise_pending();
  nb::object empty = nb::str("");
  nb::object kwnames = nb::make_tuple(nb::str("name"));
  // Keys, their hashes and the constraints, in order; the result is built
  // from them at the end, in one pass.
  nb::list keys, values;
  std::vector<Py_hash_t> hashes;
  try {
    for (;;) {
      nb::object c = nb::steal(PyIter_Next(constrs.ptr()));
      if (!c.is_valid()) {
        if (PyErr_Occurred()) raise_pending();
        break;
      }
      nb::object k = read_key(key);
      const Py_hash_t h = PyObject_Hash(k.ptr());  // a usable key, before the row goes in
      if (h == -1) raise_pending();
      nb::object nm;
      if (unnamed) nm = empty;
      else if (by_dict) nm = name.attr("get")(k, empty);
      else if (by_key) nm = k;
      else nm = index_name(name, k);
      nb::object r;
      if (native) {
        r = add_constr(self, c, nb::none(), nb::none(), nm);
      } else {
        PyObject *args[2] = {c.ptr(), nm.ptr()};
        r = nb::steal(PyObject_Vectorcall(add.ptr(), args, 1, kwnames.ptr()));
        if (!r.is_valid()) raise_pending();
      }
      if (PyList_Append(keys.ptr(), k.ptr()) < 0 || PyList_Append(values.ptr(), r.ptr()) < 0) raise_pending();
      hashes.push_back(h);
    }
  } catch (nb::python_error &e) {
    if (nb::len(keys) > 0) {
      e.restore();
      note_pending("Model.addConstrs: the constraints of the first " + std::to_string(nb::len(keys)) +
                   " element(s) of the generator were added before this error and stay in the model");
      throw nb::python_error();
    }
    throw;
  }
  // The tupledict that assigning each constraint under its key in turn
  // gives: its entries, and the order map key -> the map's size before the
  // assignment (with distinct keys: each key's position).
  const Py_ssize_t n = PyList_GET_SIZE(keys.ptr());
  nb::object items = nb::steal(_PyDict_NewPresized(n));
  if (!items.is_valid()) raise_pending();
  for (Py_ssize_t i = 0; i < n; ++i)
    if (_PyDict_SetItem_KnownHash(items.ptr(), PyList_GET_ITEM(keys.ptr(), i), PyList_GET_ITEM(values.ptr(), i),
                                  hashes[(size_t)i]) < 0)
      raise_pending();
  nb::object order;
  if (PyDict_GET_SIZE(items.ptr()) == n) {
    order = nb::steal(dict_position_map(items.ptr()));
    if (!order.is_valid()) raise_pending();
  } else {
    order = nb::steal(_PyDict_NewPresized(n));
    if (!order.is_valid()) raise_pending();
    for (Py_ssize_t i = 0; i < n; ++i) {
      nb::object place = nb::steal(PyLong_FromSsize_t(PyDict_GET_SIZE(order.ptr())));
      if (!place.is_valid() ||
          _PyDict_SetItem_KnownHash(order.ptr(), PyList_GET_ITEM(keys.ptr(), i), place.ptr(), hashes[(size_t)i]) < 0)
        raise_pending();
    }
  }
  return tupledict_adopt(items, order);
}

}  // namespace tvx
