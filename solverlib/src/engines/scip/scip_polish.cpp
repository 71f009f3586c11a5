// Polishing of a SCIP solution (scip_polish.h).
#include "engines/scip/scip_polish.h"

#include "params/param_table.h"
#include "solve/genconstr_check.h"

#include <algorithm>
#include <cmath>

namespace xrv::scip {

// Measures the best pool entry against the store's general constraints and, on a miss, solves
// again through solve_fixed with the integers pinned. The new point replaces the old only if it
// passes the same check at the user's own tolerances. Pool entry, x, objective, bound and gap then
// change together, so they describe one point.
void polish_general_constraints(const SolveJob &job, SolveContext &ctx,
                                const FixedSolve &solve_fixed) {
  const ModelStore &s = *job.store;
  SolveResult &r = *job.result;
  if (s.numgenconstrs() == 0 || r.pool.empty()) return;
  const ParamIds &P = param_ids();
  const double feastol = job.env->getd(P.FeasibilityTol), inttol = job.env->getd(P.IntFeasTol);
  int which = -1;
  const double miss = genconstr_miss(s, r.pool[0].data(), feastol, inttol, &which);
  // Other pool solutions that miss leave the pool.
  r.filter_pool([&](size_t k) {
    int w;
    // Entry 0 stays even when it misses, because the code below still reads and may replace
    // r.pool[0].
    return k == 0 || genconstr_miss(s, r.pool[k].data(), feastol, inttol, &w) <= 0.0;
  });
  if (miss <= 0.0) return;

  std::vector<double> fix = r.pool[0];
  for (int j = 0; j < s.numvars(); ++j) {
    const char t = s.vtype[j];
    if (t == XRV_BINARY || t == XRV_INTEGER || t == XRV_SEMIINT) fix[j] = std::round(fix[j]);
    else fix[j] = XRV_UNDEFINED;  // left free
  }
  XRVenv quiet(job.env->params);
  quiet.params.num[P.OutputFlag] = 0;
  // A feastol of 1e-6 becomes 1e-8, while 1e-8 stops at the floor of 1e-9.
  quiet.params.num[P.FeasibilityTol] = std::max(1e-9, feastol / 100);
  quiet.params.num[P.IntFeasTol] = std::max(1e-9, inttol / 100);
  SolveResult pr;
  // The copy shares the store but writes to pr, so a failed attempt leaves r untouched.
  SolveJob sub = job;
  sub.env = &quiet;
  sub.result = &pr;
  // ctx belongs to the outer solve too, so its callback is put back before the outcome is
  // examined.
  const XRVcallback cb = ctx.cb;
  ctx.cb = nullptr;
  const int rc = solve_fixed(sub, fix);
  ctx.cb = cb;
  int w;
  if (rc == 0 && pr.status == XRV_OPTIMAL && !pr.pool.empty() &&
      genconstr_miss(s, pr.pool[0].data(), feastol, inttol, &w) <= 0.0) {
    ctx.log(format("Polished the solution: it missed general constraint %d by %.2e, more than "
                   "the tolerances allow; objective %.10e after polishing\n",
                   which, miss, pr.poolobj[0]));
    r.pool[0] = pr.pool[0];
    r.poolobj[0] = pr.poolobj[0];
    r.x = pr.pool[0];
    r.objval = pr.poolobj[0];
    // With sense 1, bound 10 and polished objective 9.5, the bound would lie past the objective,
    // so it drops to 9.5.
    if (r.status == XRV_OPTIMAL && ctx.sense * (r.objbound - r.objval) > 0)
      r.objbound = r.objboundc = r.objval;
    const double diff = std::fabs(r.objval - r.objbound);
    // Equality is tested first, so an objective and bound of 0 give gap 0, not infinity.
    r.mipgap = diff == 0.0 ? 0.0
               : std::fabs(r.objbound) >= XRV_INFINITY || r.objval == 0.0 ? XRV_INFINITY
                                                                         : diff / std::fabs(r.objval);
    return;
  }
  ctx.log(format("Warning: the solution misses general constraint %d by %.2e (FeasibilityTol "
                 "%.0e) and could not be polished; reported as suboptimal\n",
                 which, miss, feastol));
  if (r.status == XRV_OPTIMAL) r.status = XRV_SUBOPTIMAL;
}

}  // namespace xrv::scip
