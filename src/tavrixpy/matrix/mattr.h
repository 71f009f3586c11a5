// Attribute arrays of the matrix handles (see mattr.cpp).
#pragma once
#include "matrix/mcommon.h"

namespace tvx {

// The attribute for every index code of `idxarr` (C order), as a numpy array
// of `shape`: int32, float64 (library infinities mapped), "U1" or object.
// A library failure raises TavrixError(status, owner).
nb::object attr_array_read(nb::handle owner, nb::handle attrname, int attrtype, nb::handle idxarr,
                           nb::handle shape);
// The value list of setAttr for a handle of `shape` (string, one-element
// array, full-shape array, number, iterable), or AttributeError.
nb::object attr_flat_value(nb::handle self, nb::handle value, int attrtype, nb::handle shape);
// Writes the values through the list-write utility (AttributeError on a
// library failure).
void attr_array_write(nb::handle owner, nb::handle attrname, int attrtype, nb::handle idxarr,
                      nb::handle flatvalue);
// Whether a matrix handle of the elements of `arr` has no model to ask
// (its `_cmodel` is None): true for one without elements; one with
// elements whose model was disposed before the handle was made raises
// TavrixError, as a use of a disposed model does.
bool without_model(nb::handle self, nb::handle arr);
// `_getattrinfo(self, attrname)`.
nb::object attr_info(nb::handle self, nb::handle attrname);

}  // namespace tvx
