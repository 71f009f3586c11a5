// The order map of a tupledict built in one go: a dict mapping every key of
// a dict to its insertion position.
//
// On the interpreter version this file knows (3.11) the map is a copy of
// the dict's table (a block copy, no hashing) whose values are then
// replaced in place, in entry order; any other version, or a table that is
// not a fresh combined one, inserts each key with its stored hash.  This
// file alone sees the interpreter's internal dict layout.
#define Py_BUILD_CORE
#include <Python.h>

#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000
#include <internal/pycore_dict.h>
#define TVX_DICT_LAYOUT 1
#endif

#include "containers/dict_positions.h"

namespace tvx {

namespace {

#ifdef TVX_DICT_LAYOUT
// Rewrites the values of a fresh copy in place; false when its table is not
// one this code knows how to walk.
bool rewrite_in_place(PyObject *copy) {
  PyDictObject *d = reinterpret_cast<PyDictObject *>(copy);
  PyDictKeysObject *k = d->ma_keys;
  if (d->ma_values != nullptr || k->dk_kind == DICT_KEYS_SPLIT || k->dk_nentries != d->ma_used)
    return false;
  const Py_ssize_t n = k->dk_nentries;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject *place = PyLong_FromSsize_t(i);
    if (!place) return false;  // the error stays set; the caller sees it
    PyObject **slot = k->dk_kind == DICT_KEYS_GENERAL ? &DK_ENTRIES(k)[i].me_value
                                                      : &DK_UNICODE_ENTRIES(k)[i].me_value;
    PyObject *old = *slot;
    *slot = place;
    Py_XDECREF(old);
  }
  return true;
}
#endif

}  // namespace

PyObject *dict_position_map(PyObject *items) {
  const Py_ssize_t n = PyDict_GET_SIZE(items);
#ifdef TVX_DICT_LAYOUT
  if (PyDict_CheckExact(items)) {
    PyObject *copy = PyDict_Copy(items);
    if (!copy) return nullptr;
    if (rewrite_in_place(copy)) return copy;
    Py_DECREF(copy);
    if (PyErr_Occurred()) return nullptr;
  }
#endif
  PyObject *map = _PyDict_NewPresized(n);
  if (!map) return nullptr;
  Py_ssize_t pos = 0, i = 0;
  PyObject *key, *value;
  Py_hash_t hash;
  while (_PyDict_Next(items, &pos, &key, &value, &hash)) {
    PyObject *place = PyLong_FromSsize_t(i++);
    if (!place || _PyDict_SetItem_KnownHash(map, key, place, hash) < 0) {
      Py_XDECREF(place);
      Py_DECREF(map);
      return nullptr;
    }
    Py_DECREF(place);
  }
  return map;
}

}  // namespace tvx
