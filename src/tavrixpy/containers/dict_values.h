// Replacing the values of a dictionary in insertion order (dict_values.cpp).
#pragma once
#include "core.h"

namespace tvx::cont {

// Gives the i-th key of `d` (in insertion order) the value values[i], for
// every i < n; `d` must hold exactly n keys.  Meant for a dictionary just
// made by copying another one: then it writes the values without a lookup
// per key.
void replace_values_in_order(PyObject *d, PyObject *const *values, Py_ssize_t n);

}  // namespace tvx::cont
