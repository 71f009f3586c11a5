// SCIP solves of models with columns that have no finite bound.
//
// SCIP's answers for such models cannot always be taken as they are: it
// has reported OPTIMAL for unbounded models (with an objective of 1e80, of
// infinity, or a finite value a feasible point beats), UNBOUNDED for a
// bounded one, run to the time limit on models with small finite optima,
// and failed in its branching ("all external candidates have huge
// bounds").  Its answers for the same model with those columns boxed at
// finite bounds are sound, so such models are solved in boxes: the same
// engine on a copy of the store with every infinite bound replaced by a
// finite one (+-B around the column's finite side; a binary's bounds are
// [0, 1] whatever is stored), B growing tenfold per solve from max(1e4, ten
// times the largest finite bound or side).
//  - Every box is solved by the route's engine, as the route was decided
//    for the model (a box routed again went to HiGHS's linear forms, whose
//    integrality tolerance let an SOS member of 1.0 stand beside its
//    binary at 0 in a box of 1e5).
//  - No box reaches the values the values rule refuses (1e15,
//    solvable_values.h): B stops where a boxed bound would reach it, and a
//    box no wider than the last confirms nothing.  At such values the
//    checks of a point hold only to its rounding (a lazy row broken by
//    5.75 at columns of 3.9e15 passed).
//  - Every box also has the bounds that the rows and general constraints
//    imply for every column (bound propagation; they hold at every point
//    of the model, so the model is unchanged): the units' forms then span
//    the ranges the model allows, not the stored ones (SCIP missed the
//    optimum -15 of a piecewise-linear term over a column bounded at
//    -1.6e13 that the rows keep within [-5.9, -1.5]).
//
// Only points count.  A boxed answer is evidence when it is OPTIMAL at a
// point of the user's model (point_check.h: bounds, types, rows, quadratic
// rows, SOS, semi-continuity, general constraints and the lazy constraints
// of the run; every answer is polished first, engine_solve.h) with every
// value below 1e15; any other answer ends the boxes.  Then:
//  - an optimum that stops moving is the answer (OPTIMAL);
//  - UNBOUNDED: two boxed optima whose difference is a ray of the model
//    along which the objective improves without bound (certificates.h) for
//    models of rows, quadratic rows, bounds, types, SOS, general
//    constraints of the kinds linear along a ray that keeps to one of
//    their pieces (max, min, abs, and, or, indicators, the 1- and
//    max-norms, piecewise-linear functions continued beyond their end
//    points along their end segments) and a (quadratic) objective; for
//    other models (functions, the 0- and 2-norms) an optimum that improves
//    by no less at each of two tenfold growths, with the solution out at
//    the box, when the two last points move along a ray of the model as
//    far as the check sees it; otherwise only when it grows so over a box
//    a thousand times wider as well;
//  - what neither settles by a box of 1e10 (or a thousand times the first,
//    or the largest box) is SUBOPTIMAL with the best point found (NUMERIC
//    without one).
// Every point of the model any solve here finds (a box's pool, whatever
// its status) is kept: a solve stopped by a limit, terminate or Ctrl-C
// reports the best of them with the stop's status, the others in its pool.
// A lazy constraint added in a box that cuts off the optimum of a narrower
// box starts the boxes again, with it in each (lazy_rows.h).
//
// Which models (needs_boxes), as measured model class by model class with
// tools/crosscheck_classes.py (3,000 seeded models each, SCIP's own answer
// against an oracle that does not use SCIP):
//  - none: models whose linear rows bound every such column (bound
//    propagation over their activities, each within 1e10: a pooling QCP
//    with flows bounded by capacities and demands was solved twice);
//  - none: models whose only nonlinear part is a convex quadratic objective,
//    with linear rows, no SOS, semi-continuous or general constraints, no
//    callback that adds rows, and no integer column without a finite bound
//    (portfolio MIQPs with binaries and a free column: SCIP alone right on
//    all 3,000, the boxes cost 2.4 times its time);
//  - one box: models whose rows and general constraints together bound
//    every such column (a result of max, abs, a piecewise-linear or
//    polynomial function, ... over bounded operands; operands bounded by
//    their result): solved once within those bounds, a box that holds
//    every point of the model, so that its answer is the model's (SCIP
//    alone failed in its branching on an integer column that only a
//    piecewise-linear function's end bounded; the boxes took an optimum
//    of 1e9 for unboundedness);
//  - convex continuous models (convex quadratic rows): SCIP as it is, its
//    optimum then confirmed by one box ten times wider than the solution
//    (SCIP alone called 57 of 3,000 unbounded convex QCPs OPTIMAL), unless
//    the objective is bounded over the bounds the rows and general
//    constraints imply, where that cannot happen;
//  - everything else: the boxes first (SCIP alone was wrong on general
//    constraints 20, SOS 10, non-convex MIQPs 10 and non-convex QCPs 5
//    times in 3,000, and ran to time limits on them).
// When the boxes come first, a model without a point in the first box, or
// one the first box gives no optimum of the model for, goes to SCIP as it
// is, and SCIP's answer is then tested: an OPTIMAL by one boxed solve ten
// times wider than the solution (no point of which may beat it), an answer
// at or beyond 1e15 or an engine failure by the growing boxes; INF_OR_UNBD
// is replaced only by an UNBOUNDED from the boxes, UNBOUNDED only by an
// OPTIMAL.
//
// While the engine runs over a box the callback sees no bound (a box's
// bound is not the model's), and every lazy constraint the callback added
// in any box holds in every later one (the solve context keeps them).
// Every boxed solve runs in what is left of the solve's time limit.
#pragma once
#include "solve/engine_solve.h"

namespace xrv {

// Whether the store has a column without a finite bound (binaries never).
bool has_open_columns(const ModelStore &s);

// The SCIP solve of a model with such columns, into the job's result.
int solve_open_columns(EngineSolve &es);

// Whether a column without a finite bound enters a nonlinear term (the
// quadratic objective or rows, a 2-norm, a function constraint) of a model
// whose data reach sqrt(1e15): its feasible points may need values whose
// squares pass 1e15, where SCIP's tolerances no longer hold (SCIP called a
// model with a 2-norm feasible at x = -5e11 infeasible).  SCIP's
// INFEASIBLE for such a model is not reported (solve_with_engine.cpp).
bool open_nonlinear_at_large_scale(const ModelStore &s);

// Whether the linear rows and the general constraints bound every column
// without a finite bound, each within 1e10 (bound propagation over the
// rows' activities and the constraints' ranges; a semi-continuous column's
// domain taken as [min(0, lb), max(0, ub)]): the model's feasible set is
// then bounded, and it cannot be unbounded.
bool rows_bound_open_columns(const ModelStore &s);

// The largest finite magnitude among bounds and right-hand sides (1 at
// least).
double data_scale(const ModelStore &s);

}  // namespace xrv
