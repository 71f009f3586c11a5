// Confirmation of SCIP's infeasibility verdicts (scip_confirm.h).
#include "engines/scip/scip_confirm.h"
#include "solve/engine_alone.h"

#include "params/param_table.h"

namespace xrv::scip {

// Solves an INFEASIBLE model a second time through the caller's callback, which overwrites the
// same result object; the return is 0 on every path, so a failed rerun shows only in the status.
int confirm_infeasible(const SolveJob &job, SolveContext &ctx,
                       const std::function<int()> &solve_without_presolve) {
  SolveResult &r = *job.result;
  if (r.status != XRV_INFEASIBLE || job.env->geti(param_ids().Presolve) == 0 || ctx.stopping() || kEngineAlone)
    return 0;
  ctx.log("SCIP found the model infeasible: confirming without presolve\n");
  const bool is_mip = r.is_mip;
  const double nodes = r.nodecount, iters = r.itercount;
  // Clearing would lose the first solve's counts, so they are saved above and added to the
  // rerun's: 40 nodes, then 60, report 100.
  r.clear();
  r.is_mip = is_mip;
  const int rc = solve_without_presolve();
  r.nodecount += nodes;
  r.itercount += iters;
  if (rc != 0) {
    ctx.log("SCIP failed in the confirming solve: the verdict is not confirmed\n");
    const double no_best = ctx.sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
    r.clear();
    r.is_mip = is_mip;
    r.status = XRV_NUMERIC;
    r.objval = no_best;
    // With sense > 0, objval is +infinity and both bounds are -infinity.
    r.objbound = r.objboundc = -no_best;
    r.mipgap = XRV_INFINITY;
    return 0;
  }
  if (r.status != XRV_INFEASIBLE)
    ctx.log(r.solcount > 0 ? "SCIP without presolve found a solution: the model is feasible\n"
                           : "SCIP without presolve did not confirm the verdict\n");
  return 0;
}

}  // namespace xrv::scip
