// Polishing of a SCIP solution that misses the user's general constraints.
//
// SCIP checks the rows of the forms the units gave it, each to its own
// tolerance, and their errors add up in the constraint the user stated (a
// piecewise-linear result 4.4e-6 off its line, FeasibilityTol 1e-6).  A
// solution reported feasible meets the user's tolerances, as for MIP rows
// (highs_polish.cpp): the final solution is checked against the store's
// general constraints (genconstr_check.h); one that misses is solved again
// with every integer column fixed at its rounded value and the tolerances a
// hundred times tighter, quietly and without callbacks.  When that fails
// too, the solution stays and an OPTIMAL status becomes SUBOPTIMAL.  Other
// pool solutions that miss leave the pool.
#pragma once
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

#include <functional>
#include <vector>

namespace xrv::scip {

// `solve_fixed(job, fix)` solves `job` (its store, a quiet environment and
// a result of its own) with the integer columns fixed at `fix`.
using FixedSolve = std::function<int(const SolveJob &, const std::vector<double> &)>;

void polish_general_constraints(const SolveJob &job, SolveContext &ctx,
                                const FixedSolve &solve_fixed);

}  // namespace xrv::scip
