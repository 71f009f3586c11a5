// How large a model's data are, for the decisions that depend on it
// (core/magnitudes.h): which engine, which of SCIP's settings, how wide the
// first box.  Only the values that can matter are seen: the sides of rows,
// the bounds of the columns that enter a constraint (a column in no row,
// quadratic row, SOS or general constraint is settled by its bound and its
// objective alone, at whatever size), and the data of general constraints
// (breakpoints, constants, an indicator's side).
#pragma once
#include "store/model_store.h"

namespace xrv {

// The largest finite magnitude among those values (1 at least).
double model_scale(const ModelStore &s);

// How far points of the model may have to reach: model_scale, and beyond it
// the spread of each row's coefficients (1e6 y <= w opens y only where w
// passes 1e6; entries that move their row by no more than `tol`, the
// feasibility tolerance, over their column's range left out), each
// quadratic row's linear against its quadratic terms, and a polynomial's
// coefficients (1 at least).
double reach_scale(const ModelStore &s, double tol);

// The least cost the data put on a direction, where it lies below `below`
// and moves the objective by more than 1e-6 over its room: a column's
// objective coefficient over its bounds (integer columns too), the costs
// of columns that equations of two columns tie together summed along the
// direction they leave them (per unit of its largest component), and the slope
// of a piecewise-linear function (an objective term or a constraint) over
// its segment (the end segments reach without end); `below` where there is
// none.  An engine takes a cost within its dual tolerance as zero, and over
// a column that moves 1e8 its optimum came from the wrong end.
double least_small_cost(const ModelStore &s, double below);

// Costs below this magnitude, all of them (linear and quadratic), are
// handed to the engines scaled up: their tolerances are absolute (a dual
// tolerance of 1e-7; HiGHS's MIP search prunes a node within 1e-6 of the
// incumbent's objective, SCIP compares objective values to 1e-9), so that
// over costs of 1e-8 an LP stopped 20 % above its optimum and set cover
// MIPs ended at up to ten times their optimum, called optimal; HiGHS's log
// advises the same.
constexpr double kSmallObjective = 1e-3;

// The largest magnitude of the objective's costs (linear and quadratic).
double largest_cost(const ModelStore &s);

// The power of two by which an engine's objective is scaled when the
// largest magnitude of its costs is `cmax`: 1 unless that is below
// kSmallObjective, else the one that puts it in [0.5, 1) (a power of two:
// scaling and unscaling are exact).
double small_objective_scale(double cmax);
// The same for the objective of `s` (linear and quadratic costs).
double small_objective_scale(const ModelStore &s);

// The tightest dual tolerance the engines are given (the least HiGHS
// takes).
constexpr double kTightestDualTolerance = 1e-10;

// The dual tolerance for a MIP of `s` on an engine whose own is `tol`: a
// tenth of the least small cost below ten times `tol` where that is
// tighter (at least kTightestDualTolerance), else `tol`.  The reduced costs
// of an engine's LPs combine the costs: slopes of 3.4e-7 and -4.1e-7 of a
// piecewise-linear term over 2.9e7 each left SCIP at 1e-7 one unit short.
// `obj_scale`: the engine is given the objective times this, and `tol` and
// the result are in its units; `least`, where given, gets the least small
// cost below ten times `tol` in those units (ten times `tol` where none is).
double dual_tolerance_for(const ModelStore &s, double tol, double obj_scale = 1.0, double *least = nullptr);

}  // namespace xrv
