// Finite bounds far out: the model is first solved without them.
//
// Bounds from kTolerancesEnd up to the refused values (core/magnitudes.h)
// are where the engines' tolerances stop holding: HiGHS's QP solver
// stopped early under bounds of +-5.21e13 and reported a point 57 above
// the optimum of a strictly convex QP of three columns, and SCIP answered
// -13 for -37 for a non-convex MIQP with lazy rows under bounds of
// +-4.41e12.  Most such bounds are not active at the optimum, and then a
// relaxation settles the model: the model with every such bound dropped.
//  - Its proven optimum at a point of the model (within the far bounds) is
//    the model's optimum: no point of the model beats the relaxation's
//    bound, and the point is one of the model.
//  - Its infeasibility proven by a Farkas certificate checked in its own
//    coefficients is the model's.  An INFEASIBLE without one is not taken:
//    the engines' numbers run further without the far bounds (HiGHS's
//    primal simplex went to 1e17 along the ray of an unbounded relaxation
//    and called it infeasible; SCIP without presolve called a feasible one
//    infeasible after its LP failed), and the model with its bounds is the
//    independent solve that settles it.
//  - Anything else (the relaxation unbounded, its optimum beyond a far
//    bound, no answer) says nothing of the model, which is then solved with
//    its bounds; its answer sits where the tolerances do not hold (the
//    warning for values of 1e10 and more).  The relaxation gets at most
//    half the time left (its columns without bounds can make it the harder
//    model: SCIP's spatial search over a column it had bounded at 3.94e10
//    did not end); a stop during it (terminate, Ctrl-C, the solve's own
//    limit) ends the solve with the stop's status and the points of the
//    model it found.  A stop that its points bring about (SolutionLimit,
//    BestObjStop) is the model's only where those points are the model's
//    (SolutionLimit of them, or a full pool; BestBdStop met by its bound
//    holds for the model): one reached at points beyond the dropped bounds
//    says nothing of the model, which is then solved with its bounds.  The points of the model a relaxation that does not
//    settle it found count beside the model's own answer (a convex MIQP
//    under bounds of 6.31e14 was called optimal at 1 with the bound 1,
//    where its relaxation had found -0.943 within them), the checked point
//    an unbounded relaxation's proof rests on among them (SCIP called an
//    SOS model boxed at 1e12 infeasible, with and without presolve, whose
//    relaxation had found points at 1e4 and 1e5).
// Binaries, and columns in no constraint and not in the objective, are
// left as they are.
#pragma once
#include "solve/solve_job.h"
#include "solve/solve_callback.h"
#include "solve/routing.h"

#include <functional>

namespace xrv {

// Whether the store has a finite bound of magnitude kTolerancesEnd or more.
bool has_far_bounds(const ModelStore &s);

// Solves the relaxation of job.store without its far bounds with `run` (the
// driver's engine steps, for a job and a plan) and, where it settles the
// model, puts the answer into job.result and returns true (*rc: run's
// code).  `model_point` tells whether a point is one of the model.
// Where it does not, the points of the model it found are left in
// `points` (objective, x) for the verdict over the model's own solve.
bool settle_by_relaxation(const SolveJob &job, SolveContext &ctx,
                          const std::function<int(const SolveJob &, Plan &)> &run,
                          const std::function<bool(const std::vector<double> &)> &model_point,
                          std::vector<std::pair<double, std::vector<double>>> &points, int *rc);

}  // namespace xrv
