// The gap an engine's objective row must resolve, known before its search
// (relaxation_gap.h).
#include "solve/relaxation_gap.h"

#include "engines/highs/highs_engine.h"
#include "params/param_table.h"
#include "solve/model_kind.h"
#include "solve/routing.h"
#include "solve/verdict.h"
#include "store/value_rule.h"

#include <cmath>
#include <limits>
#include <string>

namespace xrv {

double relaxation_gap(const SolveJob &job, SolveContext &ctx, const ModelStore &store) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  const ParamIds &P = param_ids();
  std::string why;
  if (store.qobj.size() == 0 || store.numqconstrs() > 0 || !store.pwlobj.empty() || ctx.stopping() ||
      !(job.env->getd(P.MIPGap) > 0.0) || objective_convexity(store, 0.0, &why) != 0)
    return none;
  ModelStore d = store;
  d.flush_column_entries();
  for (int j = 0; j < d.numvars(); ++j) {
    char &t = d.vtype[(size_t)j];
    double lo = d.lb[(size_t)j], up = d.ub[(size_t)j];
    semi_value_range(t == XRV_SEMICONT || t == XRV_SEMIINT, &lo, &up);
    d.lb[(size_t)j] = lo;
    d.ub[(size_t)j] = up;
    t = XRV_CONTINUOUS;
  }
  d.sos.clear();
  d.genconstrs.clear();
  d.start.clear();
  d.vbasis.clear();
  d.cbasis.clear();
  SolveResult dr;
  if (highs_solve_quietly(job, d, ctx.sense, dr, &ctx) != 0 || ctx.stopping() ||
      dr.status != XRV_OPTIMAL || !(std::fabs(dr.objval) < XRV_INFINITY))
    return none;
  // Minimizing, every answer lies above the relaxation's optimum, so the
  // answers' objectives are kept from 0 only where it is positive.
  const double near = ctx.sense * dr.objval;
  if (!(near > 0.0)) return none;
  // Near enough to 0 for a positive MIPGapAbs to be what is asked, the
  // answer is judged by the engine's resolution there (verdict.h,
  // resolution_meets_gap): nothing is known before the search.
  const double abs_gap = job.env->getd(P.MIPGapAbs);
  if (abs_gap > 0.0 && job.env->getd(P.MIPGap) * near <= abs_gap) return none;
  const double lo = ctx.sense > 0 ? near : -XRV_INFINITY, hi = ctx.sense > 0 ? XRV_INFINITY : -near;
  const double asked = least_gap_asked(job.env, store, lo, hi);
  return std::max(asked, job.env->getd(P.FeasibilityTol) * near);
}

}  // namespace xrv
