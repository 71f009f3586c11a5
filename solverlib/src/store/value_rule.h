// Large values: the one rule every entry of a number follows.
//
//  - A bound or a side (column bounds, right-hand sides and range ends of
//    linear and quadratic rows, an indicator's right-hand side, the
//    constant of a MAX or MIN constraint, a scenario's bounds and sides, a
//    lazy row's or cut's side) at or beyond kNoBound means none, as in
//    HiGHS and SCIP, whose default infinity is 1e20, and as in the files
//    their writers write (1e30 and 1e20 for "no bound" are common): it is
//    stored as +-XRV_INFINITY where it enters (API calls, attribute
//    writes, every file reader), so every later reader of the store sees
//    "no bound", and an attribute read gives the infinite value back.
//  - A column's lower bound at or above kNoBound, or an upper bound at or
//    below -kNoBound, is infinite on the wrong side: no value lies within
//    it, and it is refused where it enters.  A row's side on the wrong side
//    (expr <= -1e30) is a row no point meets, kept as such: the engines get
//    a row they read as empty and the model is infeasible.
//  - Finite values of magnitude kRefusedValue and up to kNoBound, and
//    coefficients of kRefusedValue and more, are refused by every solve
//    (solve/solvable_values.h): both engines' absolute tolerances are finer
//    than the spacing of doubles there.
#pragma once
#include "core/magnitudes.h"
#include "zuduroviv110.h"

namespace xrv {


// A bound or side as the store keeps it: +-XRV_INFINITY from kNoBound on.
inline double bound_value(double v) {
  if (v >= kNoBound) return XRV_INFINITY;
  if (v <= -kNoBound) return -XRV_INFINITY;
  return v;
}

// The range of values of a column within [lo, up] that may also be 0 (a
// semi-continuous or semi-integer one): [min(lo, 0), max(up, 0)].  The one
// rule wherever such a range is read or handed over: in the store's terms
// (ModelStore::value_range), an engine's (HiGHS's relaxations, SCIP's
// columns), the big-M of a linearisation and the relaxed model.
// Each end comes from the bound on its side, also where [lo, up] is empty
// and 0 is the column's one value (lb 5, ub 3: [0, 3]): a relaxation then
// loses an end with the bound it comes from, as an IIS reads it (as {0},
// the IIS of x + y >= 2 over such an x and y <= 1 left out its lower bound,
// without which x = 3 meets the rest).  What keeps such a column at 0 is
// the engine's: HiGHS's semi-continuous columns, the unit's row on SCIP
// (solve/units/semicont_unit.cpp).
inline void semi_value_range(bool semi, double *lo, double *up) {
  if (!semi) return;
  if (*lo > 0.0) *lo = 0.0;
  if (*up < 0.0) *up = 0.0;
}

// Whether a column of type `t` takes whole values only (binary, integer,
// semi-integer).
inline bool takes_whole_values(char t) { return t == XRV_BINARY || t == XRV_INTEGER || t == XRV_SEMIINT; }

// A lower bound no value reaches, and an upper bound no value stays below.
inline bool lower_out_of_reach(double v) { return v >= kNoBound; }
inline bool upper_out_of_reach(double v) { return v <= -kNoBound; }

}  // namespace xrv
