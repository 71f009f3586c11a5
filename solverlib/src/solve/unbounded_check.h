// SCIP solves of models with columns that have no finite bound.
//
// SCIP's answers for such models cannot be taken as they are: it has
// reported OPTIMAL for unbounded models (with an objective of 1e80, of
// infinity, or a finite value a feasible point beats), run to the time
// limit on unbounded semi-continuous columns, and failed in its branching
// ("all external candidates have huge bounds").  Its answers for the same
// model with those columns boxed at finite bounds are sound, so the answer
// is tested against boxed solves (solve_single on a copy of the store with
// every infinite bound replaced by a finite one, ±B around the column's
// finite side):
//
//  - an OPTIMAL answer is confirmed by one boxed solve with the box ten
//    times wider than the solution: an optimum no better than SCIP's
//    confirms it;
//  - otherwise (a better boxed optimum, an answer at or beyond 1e15, an
//    engine failure, or a semi-continuous column without a finite bound,
//    which is boxed from the start) the box grows tenfold per solve:
//    an optimum that stops moving is the answer (OPTIMAL).  UNBOUNDED:
//    for a model of rows, bounds, types and a (quadratic) objective, two
//    boxed optima whose difference is a ray of the model along which the
//    objective improves without bound; for other models an optimum that
//    improves by no less at each of two growths, with the solution out at
//    the box.  What neither settles by a box of 1e10 (or a thousand times
//    the first) is SUBOPTIMAL with the best point found (NUMERIC without
//    one);
//  - SCIP's INF_OR_UNBD goes through the same boxes and is replaced only
//    by an UNBOUNDED from them.
// Every point reported is checked against the store's bounds, integrality,
// semi-continuity, linear rows and quadratic constraints.
// Convex continuous models with a sound OPTIMAL answer and solves with a
// callback (whose lazy rows and cuts a boxed solve would not get) are
// reported as SCIP answers them.
#pragma once
#include "solve/routing.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

namespace xrv {

// scip_solve, with the answer tested as above when the store has columns
// without a finite bound.
int scip_solve_checked(const SolveJob &job, SolveContext &ctx, const Plan &plan);

}  // namespace xrv
