// A dict's keys mapped to their insertion positions (dict_positions.cpp).
#pragma once
#include <Python.h>

namespace tvx {

// A new dict mapping each key of the dict `items` to its position in
// `items`' order (0, 1, ...); NULL with an error set on failure.
PyObject *dict_position_map(PyObject *items);

}  // namespace tvx
