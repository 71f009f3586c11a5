// Reading a suspended generator's local variables from its frame slots
// (genframe.cpp); both functions return -1 where that is not possible and
// the caller reads the frame's f_locals instead.
#pragma once
#include <Python.h>

namespace tvx {

// The frame slot of the local (or cell) variable `name` of generator `gen`.
int genframe_slot(PyObject *gen, PyObject *name);
// The value of slot `slot`: 0 with *value borrowed (NULL when the variable
// has no value), or -1.
int genframe_read(PyObject *gen, int slot, PyObject **value);

}  // namespace tvx
