// Piecewise-linear objective terms as columns, rows and SOS2 constraints
// (units/pwl_objective.cpp).
#pragma once
#include "store/model_store.h"

#include <vector>

namespace xrv {

// Rewrites every piecewise-linear objective term f_j(x_j) of `s` as a new
// column t_j (appended after the existing ones) with t_j = f_j(x_j), and
// clears s.pwlobj.  `dir` is the sign with which the terms are minimized
// (+1: they are minimized, as in a minimization with a positive weight;
// -1: maximized).  A term that is convex for its direction (convex when
// minimized, concave when maximized) becomes t_j with one row per piece
// (t_j >= a x_j + b when minimized): an LP, exact because the solve drives
// t_j down to f_j.  Any other term becomes the piecewise-linear constraint
// t_j = f_j(x_j) (a general constraint, stated exactly by its unit).  A
// term kept within a bound by a row of the same direction stays exact too.
// Returns the columns t_j in the order of the variables; the caller gives
// them their objective coefficients.
std::vector<int> expand_pwl_objective(ModelStore &s, int dir);

// Whether f is convex (slopes non-decreasing, no jump) or concave.
bool pwl_is_convex(const PWLObj &f);
bool pwl_is_concave(const PWLObj &f);

}  // namespace xrv
