// Piecewise-linear objective terms as columns, rows and SOS2 constraints
// (units/pwl_objective.cpp).
#pragma once
#include "store/model_store.h"

#include <vector>

namespace xrv {

// One term f(x) of the objective as the engines get it:
// f(x) = scale * t + slope * x + shift, slope * x added to x's cost and
// shift to the objective's constant (add_pwl_costs).
//  - A term that is linear (one segment, or all on one line; a constant
//    too) is its slope and intercept, without a column t (t = -1).
//  - Any other term is stated against the line of one of its end segments
//    (slope, and its part of shift), the one on the side where x's range
//    reaches farther past the breakpoints, where that segment's slope is
//    the least of the term's or cancels part of x's own cost (end_side):
//    t stands for g = f - that line, which is flat on that end, so that
//    along it x moves at its own cost plus the segment's slope, one number
//    that the engines and the library's checks see (a slope of -9.174e-8
//    beside a cost of 9.17e-8 on x without an upper bound is a cost of
//    -4.3e-11: unbounded; through a row of the term the engines took it
//    for zero, and a last slope of 5.6e-8 after one of 0.1 too).
//    Otherwise g = f.
//  - t is in g's units: `scale` is a power of two (exact both ways), 1
//    unless g's slopes (and jumps) are all below 1; then it puts the
//    largest of them in [0.5, 1), and g's value at the breakpoint nearest
//    0 goes to shift.  So g's rows and breakpoints are of the size of x's,
//    and the engines' absolute feasibility tolerance moves the term by a
//    tolerance of x, not by 1e-6 in the objective's units: at slopes of
//    1e-8 that absorbed the whole term (OPTIMAL -4e-8 at a point whose
//    objective is 2e-8).  t's cost `scale` stands beside the linear costs
//    as what it is, and the rule that scales the objective for the
//    engines sees it.
struct PwlTerm {
  int x = -1, t = -1;
  double scale = 1.0, slope = 0.0, shift = 0.0;
  PWLObj f;
};

// Rewrites every piecewise-linear objective term f_j(x_j) of `s` that is
// not linear as a new column t_j (appended after the existing ones) for
// g_j (PwlTerm), and clears s.pwlobj; s.obj holds x_j's own costs (those
// of objective 0), by which a side is chosen.  `dir` is the sign with which
// the terms are minimized (+1: they are minimized, as in a minimization
// with a positive weight; -1: maximized).  A term that is convex for its
// direction (convex when minimized, concave when maximized) becomes t_j
// with one row per piece of g_j (scale_j t_j + shift >= a x_j + b when
// minimized): an LP, exact because the solve drives t_j down to its
// piece.  Any other term becomes the piecewise-linear constraint
// scale_j t_j + shift = g_j(x_j) (a general constraint, stated exactly by
// its unit).  A term kept within a bound by a row of the same direction
// stays exact too.  Returns the terms in the order of the variables; the
// caller gives them their costs (add_pwl_costs).
std::vector<PwlTerm> expand_pwl_objective(ModelStore &s, int dir);

// The terms' costs times `weight` added to `cost` (over the rewritten
// store's columns) and their constants to `*constant`.
void add_pwl_costs(const std::vector<PwlTerm> &terms, double weight, std::vector<double> &cost, double *constant);

// The sum of the terms' values f_j(x_j) at a point of the rewritten store
// (its columns t_j included).  Within `tol` of a jump of f_j the term takes
// the one of its two values nearer to what its columns hold, as the solve
// may (the general constraint lets t_j take either; the point check holds
// x to the same tolerance).
double pwl_terms_value(const std::vector<PwlTerm> &terms, const double *x, double tol);

// Whether f is convex (slopes non-decreasing, no jump) or concave.
bool pwl_is_convex(const PWLObj &f);
bool pwl_is_concave(const PWLObj &f);

}  // namespace xrv
