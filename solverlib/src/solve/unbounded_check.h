// SCIP solves of models with columns that have no finite bound.
//
// SCIP's answers for such models cannot be taken as they are: it has
// reported OPTIMAL for unbounded models (with an objective of 1e80, of
// infinity, or a finite value a feasible point beats), UNBOUNDED for a
// bounded one, run to the time limit on models with small finite optima,
// and failed in its branching ("all external candidates have huge
// bounds").  Its answers for the same model with those columns boxed at
// finite bounds are sound, so such models are solved in boxes
// (solve_with_engine on a copy of the store with every infinite bound replaced by a finite
// one, ±B around the column's finite side), B growing tenfold per solve
// from max(1e4, ten times the largest finite bound or side):
//
//  - an optimum that stops moving is the answer (OPTIMAL);
//  - UNBOUNDED: for a model of rows, bounds, types and a (quadratic)
//    objective, two boxed optima whose difference is a ray of the model
//    along which the objective improves without bound; for other models
//    an optimum that improves by no less at each of two tenfold growths,
//    with the solution out at the box, when the two last points move along
//    a ray of the rows and bounds; otherwise (an optimum far beyond the
//    data grows so too, towards a row or bound, until the box passes it)
//    only when it grows so over a box a thousand times wider as well;
//  - what neither settles by a box of 1e10 (or a thousand times the first)
//    is SUBOPTIMAL with the best point found (NUMERIC without one).
//
// Which models: every one but convex continuous models, whose SCIP optimum
// is taken when it is a point of the model; a model without a point in the
// first box goes to SCIP as it is, and SCIP's answer is then tested: an
// OPTIMAL by one boxed solve ten times wider than the solution (whose
// optimum must not beat it), an answer at or beyond 1e15 or an engine
// failure by the growing boxes; INF_OR_UNBD is replaced only by an
// UNBOUNDED from the boxes, UNBOUNDED only by an OPTIMAL.
// Every point reported is checked against the store's bounds, integrality,
// semi-continuity, linear rows, quadratic constraints and general
// constraints other than function constraints; a boxed optimum that fails
// the check (a big-M reformulation of a wide box can leave one off by its
// tolerance times M) counts for its value only, and a wider box with a
// worse optimum ends the boxes SUBOPTIMAL.  Solves with a callback are
// boxed too: each boxed solve calls the callback, and its lazy rows and
// cuts hold there (SCIP alone, with or without presolve, has called
// OPTIMAL values that points of such models beat by far, and a bounded
// one UNBOUNDED).
//
// Boxes: infinite bounds, and bounds of semi-continuous columns too large
// for SCIP (which its solves keep).  The first box comes from the data
// without the other bounds too large for SCIP unless the objective pulls
// their column towards them; a boxed solve is never boxed again.
#pragma once
#include "solve/routing.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

namespace xrv {

// scip_solve, with the answer tested as above when the store has columns
// without a finite bound.
int scip_solve_checked(const SolveJob &job, SolveContext &ctx, const Plan &plan);

}  // namespace xrv
