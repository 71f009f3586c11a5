// Finite column bounds too large for HiGHS (highs_huge_bounds.h).
#include "engines/highs/highs_huge_bounds.h"

#include "engines/scip/scip_huge_bounds.h"
#include "params/param_table.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace xrv {

namespace {

// Whether `x` meets the bounds and rows of `s` to `feastol` beyond doubt: a
// row's activity, a sum of terms up to 1e50 or more, is only known to a
// small multiple of the rounding unit of its largest term, and a row counts
// as met when it is met with that margin too (x = 1e30, y = -1e30 was
// returned feasible for x + y >= 2).
bool surely_feasible(const ModelStore &s, const std::vector<double> &x, double feastol) {
  const int n = s.numvars();
  if ((int)x.size() < n) return false;
  for (int j = 0; j < n; ++j) {
    const char t = s.vtype[j];
    if ((t == XRV_SEMICONT || t == XRV_SEMIINT) && std::fabs(x[j]) <= feastol) continue;
    double lb = s.lb[j], ub = s.ub[j];
    if (t == XRV_BINARY) {
      lb = std::max(lb, 0.0);
      ub = std::min(ub, 1.0);
    }
    if (!std::isfinite(x[j]) || x[j] < lb - feastol || x[j] > ub + feastol) return false;
  }
  for (int i = 0; i < s.numconstrs(); ++i) {
    double act = 0.0, mag = 0.0;
    const int64_t b = s.rbeg[i], e = s.rbeg[i + 1];
    for (int64_t k = b; k < e; ++k) {
      const double term = s.rval[k] * x[s.rind[k]];
      act += term;
      mag = std::max(mag, std::fabs(term));
    }
    double lo = -XRV_INFINITY, up = XRV_INFINITY;
    switch (s.sense[i]) {
      case XRV_LESS_EQUAL: {
        up = s.rhs[i];
        auto it = s.range_lo.empty() ? s.range_lo.end() : s.range_lo.find(i);
        if (it != s.range_lo.end()) lo = it->second;
        break;
      }
      case XRV_GREATER_EQUAL: lo = s.rhs[i]; break;
      default: lo = up = s.rhs[i]; break;
    }
    const bool has_lo = lo > -XRV_INFINITY, has_up = up < XRV_INFINITY;
    const double side = std::max(has_lo ? std::fabs(lo) : 0.0, has_up ? std::fabs(up) : 0.0);
    const double err = 4.0 * (double)(e - b + 1) * 2.3e-16 * std::max(mag, side);
    if (has_up && act - up + err > feastol) return false;
    if (has_lo && lo - act + err > feastol) return false;
  }
  return true;
}

}  // namespace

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
  const double feastol = job.env->getd(param_ids().FeasibilityTol);
  if (r.solcount > 0 && !surely_feasible(s, r.x, feastol)) {
    // The engine's point, at such magnitudes, is not shown to meet the
    // model: no verdict and no solution.
    ctx.log("Warning: HiGHS's solution with bounds of magnitude 1e15 or more cannot be shown to "
            "meet the model's rows; it is not reported\n");
    const bool mip = r.is_mip;
    const double itc = r.itercount, bitc = r.baritercount, nodes = r.nodecount;
    const double none = s.modelsense == XRV_MAXIMIZE ? -XRV_INFINITY : XRV_INFINITY;
    r.clear();
    r.is_mip = mip;
    r.itercount = itc;
    r.baritercount = bitc;
    r.nodecount = nodes;
    r.status = XRV_NUMERIC;
    r.objval = none;
    r.objbound = r.objboundc = -none;
    r.mipgap = XRV_INFINITY;
    return 0;
  }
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
