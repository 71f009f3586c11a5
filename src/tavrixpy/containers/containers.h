// The index containers as seen from the rest of the module: fast builders
// for the results of the bulk model-building methods.
#pragma once
#include "core.h"

namespace tvx {

// A new `tupledict` holding keys[i] -> values[i], inserted in that order in
// one pass (the dictionary's own insertion, no per-key bookkeeping: the
// order map stays empty, as after the constructor).  `keys` and `values`
// are lists or tuples of the same length; a later repeated key replaces the
// value of the first and keeps its place.  Raises ValueError when the
// lengths differ and TypeError for an unhashable key.
nb::object tupledict_from(nb::handle keys, nb::handle values);

// tupledict_from followed by tupledict_setord(td, keys) in one faster pass,
// for lists of distinct keys: the tupledict that assigning values[i] under
// keys[i] one by one, in order, gives.  When a key repeats, returns an
// invalid object (and makes nothing).
nb::object tupledict_from_ordered(nb::handle keys, nb::handle values);

// `td.setord(ord)` without the Python call: the order map of `td` becomes
// ord[i] -> i.  `ord` is a list or tuple (any sequence with len and integer
// indexing works).  A built key list is kept.
void tupledict_setord(nb::handle td, nb::handle ord);

// A new `tuplelist` (wildcard "*") holding the members of `members` (a list
// or tuple, or any iterable), checked as the constructor checks them:
// ValueError when scalars and tuples are mixed or tuple lengths differ.
nb::object tuplelist_from(nb::handle members);

// Instance tests against the module's container classes.
bool is_tupledict(nb::handle obj);
bool is_tuplelist(nb::handle obj);

}  // namespace tvx
