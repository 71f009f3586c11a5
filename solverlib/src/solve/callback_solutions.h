// Solutions handed in by a solve callback (XRVcbsolution), settled against
// the model before an engine tries them.
#pragma once
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

#include <vector>

namespace xrv {

enum class Settled { Feasible, Infeasible, Open };

// Looks at `x` (one value per store column, XRV_UNDEFINED where open) for
// the solve of `job`:
//  - given values outside their bounds or not integral where they must be:
//    Infeasible;
//  - a complete `x`: Feasible when it is a point of the model
//    (point_check.h), else Infeasible;
//  - open entries: completed by a small MIP over the model with the given
//    values fixed (at most SubMIPNodes nodes), when the model is one the
//    linear engine takes: Feasible (x completed) or Infeasible; otherwise
//    Open, and the engine fills the open entries itself.
// *objP receives the objective of a Feasible x.
Settled settle_solution(const SolveJob &job, const SolveContext &ctx, std::vector<double> &x,
                        double *objP);

}  // namespace xrv
