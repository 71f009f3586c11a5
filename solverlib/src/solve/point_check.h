// Whether a point is a point of the user's model: the one check that every
// answer reported as feasible passes, whichever engine found it and however
// (a solve, a box, a polish, a callback's solution).
//
// What holds, with FeasibilityTol (feas) and IntFeasTol (int):
//  - bounds: lb - feas <= x <= ub + feas (a binary's are [0, 1]);
//    integrality within int; a semi-continuous column may instead be 0
//    (within feas);
//  - linear rows and quadratic rows: each side met to feas, absolutely,
//    beyond the rounding of the activity's sum (1e-14 of its largest term
//    or side): a tolerance relative to the side (SCIP's |a - b| /
//    max(|a|, |b|, 1) <= feastol) passes a whole unit from 10^6 on;
//  - SOS: at most one (type 1) or two adjacent (type 2) members beyond feas
//    from 0, in the order of their weights;
//  - general constraints as the user stated them (not the forms an engine
//    was given: an engine checks each row of its reformulation to its
//    tolerance, and the errors add up): MAX, MIN, ABS, AND, OR, NORM (1, 2
//    and the maximum; the 0-norm counts nonzeros within both tolerances),
//    INDICATOR and PWL, each result within feas * (1 + |value|).  Of a
//    function constraint (exp, log, ...) x lies within f's domain to
//    feas * (1 + |x|) (tan's x on its branch, strictly inside its poles);
//    its y is not checked: an approximation of f is what the user asked for;
//  - extra rows (the lazy constraints a callback added during the run).
#pragma once
#include "store/model_store.h"

#include <vector>

namespace xrv {

// A linear row lo <= a'x <= up of the solve rather than of the store (a
// lazy constraint from the callback).
struct SideRow {
  std::vector<int> ind;
  std::vector<double> val;
  double lo = -XRV_INFINITY, up = XRV_INFINITY;
};

struct PointTolerances {
  double feas = 1e-6;
  double integrality = 1e-5;
};

// What a point misses first by the most: `what` names the kind of element
// ("bound", "integrality", "row", ...; null when the point holds), `index`
// the element and `amount` the violation beyond its tolerance.
struct PointMiss {
  const char *what = nullptr;
  int index = -1;
  double amount = 0.0;
  explicit operator bool() const { return what != nullptr; }
};

PointMiss point_miss(const ModelStore &s, const double *x, const PointTolerances &tol,
                     const std::vector<SideRow> *extra = nullptr);

// The least tolerance at which a test relative to the magnitudes, as SCIP's
// (|a - b| <= tol * max(|a|, |b|, 1)), sees every miss beyond `tol.feas` of
// x (as given, and with its integer columns rounded) among the column
// bounds, rows, quadratic rows and `extra` rows; +XRV_INFINITY where x
// misses none of them.
double relative_tolerance_seeing(const ModelStore &s, const double *x, const PointTolerances &tol,
                                 const std::vector<SideRow> *extra = nullptr);

// Whether row `r` holds at x to `feas` (the rule above).
bool side_row_holds(const SideRow &r, const double *x, double feas);

}  // namespace xrv
