// The index containers as seen from the rest of the module: fast builders
// for the results of the bulk model-building methods.
#pragma once
#include "core.h"

#include <vector>

namespace tvx {

// A new `tupledict` holding keys[i] -> values[i], inserted in that order in
// one pass (the dictionary's own insertion, no per-key bookkeeping: the
// order map stays empty, as after the constructor).  `keys` and `values`
// are lists or tuples of the same length; a later repeated key replaces the
// value of the first and keeps its place.  Raises ValueError when the
// lengths differ and TypeError for an unhashable key.
nb::object tupledict_from(nb::handle keys, nb::handle values);

// tupledict_from(keys, values) followed by setord(keys), for lists of the
// same length; with distinct keys the order map is made from the same table
// of keys instead of hashing every key again.
nb::object tupledict_from_ordered(nb::handle keys, nb::handle values);

// A new tupledict holding the entries of the dict `items`, with the dict
// `pos` as its order map: the caller built both as item assignments build
// them (pos[key] = the map's size before the assignment), so that the
// result is the tupledict those assignments give.
nb::object tupledict_adopt(nb::handle items, nb::handle pos);

// `td.setord(ord)` without the Python call: the order map of `td` becomes
// ord[i] -> i.  `ord` is a list or tuple (any sequence with len and integer
// indexing works).  A built key list is kept.
void tupledict_setord(nb::handle td, nb::handle ord);

// Marks `td`, a tupledict just built with the keys of the product of the
// ranges range(dims[0]), ..., range(dims[k-1]) in row-major order (plain ints
// for one range, tuples of ints otherwise) and `values` (a list) in the same
// order, so that looking up such a key finds its value by position instead
// of by hashing, for as long as the dictionary is not changed.  The most
// recently marked tupledicts are remembered (a few).
void tupledict_mark_grid(nb::handle td, const std::vector<Py_ssize_t> &dims, nb::handle values);

}  // namespace tvx
