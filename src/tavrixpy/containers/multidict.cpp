// multidict: splits a dict of value lists into its key tuplelist and one
// tupledict per value position.
#include <vector>

#include "containers/impl.h"

namespace tvx::cont {

namespace {

// One tupledict per value position, for as many positions as the shortest
// value has items; the keys pair up with the items in the order of `keys`.
nb::list split_columns(nb::handle keys, nb::handle values) {
  // One iterator per value, all advanced in step, so a value may be any iterable and not just a
  // list. A value that is not iterable raises TypeError here, before a column exists.
  std::vector<nb::object> iters;
  nb::object vit = steal_or_raise(PyObject_GetIter(values.ptr()));
  while (PyObject *v = PyIter_Next(vit.ptr())) {
    nb::object value = nb::steal(v);
    iters.push_back(steal_or_raise(PyObject_GetIter(value.ptr())));
  }
  if (PyErr_Occurred()) raise_pending();
  nb::list columns;
  if (iters.empty()) return columns;
  nb::object tupledict = global("tupledict");
  for (;;) {
    nb::list column;
    for (nb::object &it : iters) {
      PyObject *item = PyIter_Next(it.ptr());
      if (!item) {
        // The first exhausted iterator ends the split and drops the partly filled column: the
        // values [1, 2] and [5] give the column 1, 5, and the 2 is discarded. A value without
        // items therefore means no columns at all.
        if (PyErr_Occurred()) raise_pending();
        return columns;
      }
      column.append(nb::steal(item));
    }
    nb::object td = tupledict();
    nb::object kit = steal_or_raise(PyObject_GetIter(keys.ptr()));
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(column.ptr()); ++i) {
      PyObject *k = PyIter_Next(kit.ptr());
      if (!k) {
        if (PyErr_Occurred()) raise_pending();
        break;
      }
      nb::object key = nb::steal(k);
      // Plain dict insertion leaves the tupledict's order map empty, so its key list will keep the
      // insertion order.
      if (PyDict_SetItem(td.ptr(), key.ptr(), PyList_GET_ITEM(column.ptr(), i)) < 0) raise_pending();
    }
    columns.append(td);
  }
}

nb::object multidict(nb::object data) {
  nb::object d = global("tupledict")(data);
  nb::object keys = d.attr("keys")();
  nb::list result;
  result.append(global("tuplelist")(keys));
  try {
    nb::object values = d.attr("values")();
    nb::list columns = split_columns(keys, values);
    if (PyList_SetSlice(result.ptr(), 1, 1, columns.ptr()) < 0) raise_pending();
  } catch (nb::python_error &e) {
    // {'a': 1, 'b': 2} ends up here because 1 is not iterable. `result` still holds just the key
    // list, as the columns are inserted in one step after the split, so the answer is [keys, d].
    // Other errors go on to the caller.
    if (!e.matches(PyExc_TypeError)) throw;
    result.append(d);
  }
  return result;
}

const Params kMultidict{"multidict", {"data"}, 1, 1};
PyObject *e_multidict(PyObject *, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
  return guarded([&] {
    PyObject *a[4] = {};
    bind_args(kMultidict, args, nargsf, kwnames, a);
    // a[0] is set at this point: `data` is required, so bind_args has raised if it was not given.
    return multidict(nb::borrow(a[0]));
  });
}

const char *kDoc =
    "multidict(data)\n--\n\n"
    "ROUTINE:\n"
    "  multidict(data)\n"
    "\n"
    "PURPOSE:\n"
    "  Splits a dict that maps each key to a list of n values into the list\n"
    "  of its keys and n dicts, one per value position.\n"
    "\n"
    "ARGUMENTS:\n"
    "  data: a dict mapping each key to a list of values.\n"
    "\n"
    "RETURN VALUE:\n"
    "  A list: the keys as a tuplelist, then one tupledict per value\n"
    "  position.\n"
    "\n"
    "EXAMPLE:\n"
    "  keys, dict1, dict2 = multidict({'key1': [1, 2],\n"
    "                                 'key2': [1, 3],\n"
    "                                 'key3': [1, 4]})\n";

}  // namespace

}  // namespace tvx::cont

namespace tvx {

void init_multidict(nb::module_ &m) {
  cont::init_names();
  cont::def_function("multidict", cont::as_cfunc(&cont::e_multidict), cont::kNamed, cont::kDoc);
  (void)m;
}

}  // namespace tvx
