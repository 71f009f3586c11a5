// The attribute accessors' shared parts: lookup of a name, the checks every
// read and write makes, and the selectors.  The accessors themselves are
// attr_read.cpp (reads), attr_write.cpp (writes, queued and applied by the
// update) and attr_statistics.cpp (model statistics and solution quality).
//
// Rules shared by every getter and setter:
//  - Names are matched without regard to case; an unknown name fails with
//    XRV_ERROR_UNKNOWN_ATTRIBUTE.
//  - Each getter and setter serves exactly one value type: an int attribute
//    is read only by the int getters, a double attribute only by the double
//    getters, and so on.  No widening is done (an int attribute cannot be
//    read as a double); a mismatch fails with XRV_ERROR_INVALID_ARGUMENT.
//  - Model attributes take the scalar form (XRVgetintattr ...), element
//    attributes the element and list forms.
//  - Reads see the model as of the last update: element indices run up to
//    the counts of that update.  Writes are queued and applied by the next
//    update, so they may name an element added since (up to the store size).
//  - List forms check every index (and, for writes, every value) before they
//    read or queue anything.
#pragma once
#include "attrs/attr_table.h"
#include "store/model_store.h"

#include <algorithm>
#include <new>
#include <vector>

namespace xrv {
namespace attrs {

constexpr double kInf = XRV_INFINITY;
constexpr double kUndef = XRV_UNDEFINED;
inline constexpr char kEmpty[] = "";

// Elements of an owner as of the last update, and as the store holds them
// (writes may name elements added since).
int visible_count(const XRVmodel *m, int owner);
int store_count(const XRVmodel *m, int owner);

int param_int(const XRVmodel *m, int idx);

// Optional per-element data is kept in vectors that grow only when written;
// a missing entry reads as the default.
template <class T>
T opt(const std::vector<T> &v, int i, T def) {
  return (size_t)i < v.size() ? v[(size_t)i] : def;
}
template <class T>
void put(std::vector<T> &v, int count, int i, T def, T val) {
  if ((size_t)i >= v.size()) v.resize((size_t)std::max(count, i + 1), def);
  v[(size_t)i] = val;
}

// ---- lookup and the checks common to every call ------------------------------

enum class Form { Scalar, Element };

// Finds attribute `name` for a read or (`set`) a write of values of `type`
// in `form`, or fails with the reason.
int resolve(XRVmodel *m, const char *name, int type, Form form, bool set, const AttrDef **out);
int bad_index(XRVmodel *m, const AttrDef &d);
int unavailable(XRVmodel *m, const AttrDef &d);
// The arguments of a list read or write.
int check_list_args(XRVmodel *m, const AttrDef &d, int len, const int *ind, const void *values);

// Runs an accessor: out of memory is a status.
template <class F>
int guarded(XRVmodel *m, F &&f) {
  try {
    return f();
  } catch (const std::bad_alloc &) {
    return fail(m, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  }
}

// Checks the selector parameter of a selector attribute (ObjNumber,
// ScenarioNumber, StartNumber) against the number of objectives, scenarios
// or starts; `pending` counts queued count changes (for writes).  On success
// *sel is the selected number (0 for other attributes).
int check_selector(XRVmodel *m, const AttrDef &d, bool pending, int *sel);

// ---- statistics (attr_statistics.cpp) ------------------------------------------

bool is_mip(const XRVmodel *m);
// Whether a piecewise-linear objective term is convex (no jump, slopes rising).
bool pwl_convex(const PWLObj &p);
// The solution quality attributes (MaxVio to IntVioSum).
inline bool is_quality(AttrId id) { return id >= AttrId::MaxVio && id <= AttrId::IntVioSum; }
// Value of a model statistic (counts, coefficient ranges, fingerprint) or
// of a solution quality measure, after the read was prepared; any other
// attribute is unavailable.
int read_statistic(XRVmodel *m, const AttrDef &d, double *v);

}  // namespace attrs
}  // namespace xrv
