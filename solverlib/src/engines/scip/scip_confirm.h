// Confirmation of SCIP's infeasibility verdicts.
//
// SCIP 10.0.2 has called a feasible convex MIQCP (5 integer columns,
// optimum 11) infeasible; without presolve it finds the optimum.  An
// INFEASIBLE from a SCIP solve that used presolve is therefore reported
// only when a second solve without presolve, in what is left of the time
// limit, says INFEASIBLE too.  When the second solve finds a solution, its
// answer is the one reported; when it ends without a verdict (a limit, a
// stop), its status is; when it fails, NUMERIC.  Models whose SCIP solve is
// INFEASIBLE both ways are reported INFEASIBLE: SCIP's verdict is not
// proven otherwise (README, "What it does not do yet").
#pragma once
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

#include <functional>

namespace xrv::scip {

// `solve_without_presolve()` solves job again without presolve into
// *job.result and returns its status code.
int confirm_infeasible(const SolveJob &job, SolveContext &ctx,
                       const std::function<int()> &solve_without_presolve);

}  // namespace xrv::scip
