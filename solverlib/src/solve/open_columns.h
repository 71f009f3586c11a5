// SCIP solves of models with columns that have no finite bound.
//
// SCIP's answers for such models cannot always be taken as they are: it
// has reported OPTIMAL for unbounded models (with an objective of 1e80, of
// infinity, or a finite value a feasible point beats), UNBOUNDED for a
// bounded one, run to the time limit on models with small finite optima,
// and failed in its branching ("all external candidates have huge
// bounds").  Boxes help: the same engine on a copy of the store with every
// infinite bound replaced by a finite one (+-B around the column's finite
// side; a binary's bounds are [0, 1] whatever is stored), B growing tenfold
// per solve from max(1e4, ten times the data's reach: solve/model_scale.h,
// breakpoints and the spread of rows' coefficients included).  But a box is
// a restriction of the model: it gives points and tests answers, and never
// a bound (verdict.h).  So:
//  - a box first, for points (convex continuous models: SCIP first), the
//    best of them the start of SCIP's solve of the model, whose bound is
//    the model's;
//  - SCIP's OPTIMAL is tested by a box ten times wider than its solution
//    (no point of it may beat the bound), unless the objective is bounded
//    over the bounds the rows and general constraints imply; any box point
//    beyond SCIP's bound shows the bound wrong;
//  - where SCIP says UNBOUNDED or INF_OR_UNBD, or gives no optimum, growing
//    boxes look for points and rays (those a search before SCIP's solve
//    settled, no lazy constraint coming since, are not solved again): two
//    box optima whose difference is an improving ray of the model
//    (certificates.h, checked: a column with a finite bound never moves
//    along it) prove it UNBOUNDED; a claim with a point but no such ray
//    goes to the driver's unbounded proof;
//  - a convex continuous model's box optimum at which no box bound is met
//    is the model's optimum (a local optimum of a convex model): the one
//    optimum a box proves;
//  - the verdict is decide_verdict's (verdict.h) over the points found,
//    SCIP's bound and the ray: OPTIMAL only with that bound within the gap.
//  - Every box is solved by the route's engine, as the route was decided
//    for the model (a box routed again went to HiGHS's linear forms, whose
//    integrality tolerance let an SOS member of 1.0 stand beside its
//    binary at 0 in a box of 1e5).
//  - No box reaches the values the values rule refuses (1e15,
//    solvable_values.h), and no point with a value beyond them counts.
//  - Every box also has the bounds that the rows and general constraints
//    imply for every column (bound propagation; they hold at every point
//    of the model, so the model is unchanged): the units' forms then span
//    the ranges the model allows, not the stored ones (SCIP missed the
//    optimum -15 of a piecewise-linear term over a column bounded at
//    -1.6e13 that the rows keep within [-5.9, -1.5]).
// Every point of the model any solve here finds (a box's pool, whatever
// its status) is kept: a solve stopped by a limit, terminate or Ctrl-C
// reports the best of them with the stop's status, the others in its pool.
// A lazy constraint added in a box that cuts off the optimum of a narrower
// box starts the boxes again, with it in each (lazy_rows.h).
//
// Which models get boxes (needs_boxes), as measured model class by model
// class with tools/crosscheck_classes.py (3,000 seeded models each, SCIP's
// own answer against an oracle that does not use SCIP):
//  - none: models whose linear rows bound every such column (bound
//    propagation over their activities, up to the refused values: a
//    pooling QCP with flows bounded by capacities and demands was solved
//    twice);
//  - none: models whose only nonlinear part is a convex quadratic objective,
//    with linear rows, no SOS, semi-continuous or general constraints, no
//    callback that adds rows, and no integer column without a finite bound
//    (portfolio MIQPs with binaries and a free column: SCIP alone right on
//    all 3,000, the boxes cost 2.4 times its time);
//  - none either where the rows and general constraints together bound
//    every such column (a result of max, abs, a piecewise-linear or
//    polynomial function, ... over bounded operands; operands bounded by
//    their result): the model is solved once within those bounds, which
//    every point of it meets, so that its answer is the model's (SCIP
//    alone failed in its branching on an integer column that only a
//    piecewise-linear function's end bounded; z = 1e9 x + 1 over x in
//    [0, 10] is bounded at 1e10 + 1 so);
//  - everything else: boxes and SCIP over the model as above.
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
// without a finite bound, each below the refused values (bound propagation over the
// rows' activities and the constraints' ranges; a semi-continuous column's
// domain taken as [min(0, lb), max(0, ub)]): the model's feasible set is
// then bounded, and it cannot be unbounded.
bool rows_bound_open_columns(const ModelStore &s);

}  // namespace xrv
