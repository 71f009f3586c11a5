// Replacing the values of a new dictionary in insertion order, without a
// lookup per key.
//
// A dictionary copied from another keeps its keys, their hashes and their
// order; giving it other values through item assignment hashes and probes
// every key again, which for millions of keys costs as much as building it.
// This writes the values into the entries directly.  It reads the layout of
// CPython 3.11's combined tables (the internal header of that version), and
// only for a dictionary that nothing else has seen yet: an exact dict whose
// entries are all in use, in a table of its own.  Anything else, and any
// other interpreter version, takes the ordinary item assignment.
#include "containers/dict_values.h"

#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000
#define Py_BUILD_CORE 1
#include <internal/pycore_dict.h>
#undef Py_BUILD_CORE
#define TVX_DICT_LAYOUT 1
#endif

namespace tvx::cont {

namespace {

#ifdef TVX_DICT_LAYOUT
bool replace_in_place(PyObject *d, PyObject *const *values, Py_ssize_t n) {
  PyDictObject *mp = reinterpret_cast<PyDictObject *>(d);
  if (!PyDict_CheckExact(d) || mp->ma_values || mp->ma_used != n) return false;
  PyDictKeysObject *dk = mp->ma_keys;
  if (dk->dk_kind != DICT_KEYS_GENERAL || dk->dk_nentries != n || dk->dk_refcnt != 1) return false;
  PyDictKeyEntry *e = DK_ENTRIES(dk);
  for (Py_ssize_t i = 0; i < n; ++i)
    if (!e[i].me_key || !e[i].me_value) return false;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject *old = e[i].me_value;
    Py_INCREF(values[i]);
    e[i].me_value = values[i];
    Py_DECREF(old);
  }
  return true;
}
#else
bool replace_in_place(PyObject *, PyObject *const *, Py_ssize_t) { return false; }
#endif

}  // namespace

void replace_values_in_order(PyObject *d, PyObject *const *values, Py_ssize_t n) {
  if (replace_in_place(d, values, n)) return;
  // The ordinary way: the keys in insertion order, each assigned anew.
  nb::object keys = nb::steal(PyDict_Keys(d));
  if (!keys.is_valid()) raise_pending();
  if (PyList_GET_SIZE(keys.ptr()) != n) raise_py(PyExc_ValueError, "dictionary and values differ in length");
  for (Py_ssize_t i = 0; i < n; ++i)
    if (PyDict_SetItem(d, PyList_GET_ITEM(keys.ptr(), i), values[i]) < 0) raise_pending();
}

}  // namespace tvx::cont
