// Finite column bounds too large for HiGHS (highs_huge_bounds.h).
#include "engines/highs/highs_huge_bounds.h"

#include "engines/scip/scip_huge_bounds.h"
#include "params/param_table.h"

#include <mutex>

namespace xrv {

void leave_out_huge_bounds(const ModelStore &s, HighsModel &hm) {
  HighsLp &lp = hm.lp_;
  const int n = std::min<int>(s.numvars(), (int)lp.num_col_);
  for (int j = 0; j < n; ++j) {
    const char t = s.vtype[j];
    if (t == XRV_SEMICONT || t == XRV_SEMIINT) continue;
    // The engine's bound, not only the store's: a binary's is 0 or 1.
    if (scip::huge_bound(s.lb[j]) && scip::huge_bound(lp.col_lower_[j])) lp.col_lower_[j] = -kHighsInf;
    if (scip::huge_bound(s.ub[j]) && scip::huge_bound(lp.col_upper_[j])) lp.col_upper_[j] = kHighsInf;
  }
}

int solve_huge_bounds_first(const SolveJob &job, SolveContext &ctx, const std::function<int(bool)> &once) {
  const ModelStore &s = *job.store;
  if (!scip::has_huge_bounds(s)) return once(false);
  SolveResult &r = *job.result;
  int rc = once(true);
  // A model HiGHS gives up on goes to SCIP, which has its own way with them.
  if (rc || !ctx.gave_up.empty() || ctx.stopping()) return rc;
  const int relaxed = r.status;
  if (scip::relaxed_answer_holds(s, job.env->getd(param_ids().FeasibilityTol), r)) return 0;
  ctx.log("HiGHS without the bounds of magnitude 1e15 or more does not answer the model: "
          "solving again with them\n");
  const bool is_mip = r.is_mip;
  r.clear();
  r.is_mip = is_mip;
  {
    // The relaxation's solutions are not the model's.
    std::lock_guard<std::mutex> lock(ctx.sol_mu);
    ctx.improving.clear();
  }
  rc = once(false);
  if (rc || !ctx.gave_up.empty()) return rc;
  if (r.status == XRV_INFEASIBLE) {
    // With such bounds the engine has called feasible models infeasible,
    // and the relaxation found points (or could not rule them out).
    ctx.log("Warning: HiGHS calls the model infeasible with bounds of magnitude 1e15 or more, "
            "which it does not solve reliably; the verdict is not confirmed\n");
    r.status = relaxed == XRV_INF_OR_UNBD ? XRV_INF_OR_UNBD : XRV_NUMERIC;
    r.has_farkas = false;
    r.farkasdual.clear();
    r.farkasproof = 0.0;
  }
  return 0;
}

}  // namespace xrv
