// The gap an engine's objective row must resolve, known before its search
// (relaxation_gap.h).
#include "solve/relaxation_gap.h"

#include "engines/highs/highs_engine.h"
#include "params/param_table.h"
#include "solve/model_kind.h"
#include "solve/routing.h"
#include "solve/verdict.h"
#include "store/value_rule.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace xrv {

double relaxation_gap(const SolveJob &job, SolveContext &ctx, const ModelStore &store) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  const ParamIds &P = param_ids();
  std::string why;
  if (store.qobj.size() == 0 || store.numqconstrs() > 0 || !store.pwlobj.empty() || ctx.stopping() ||
      objective_convexity(store, 0.0, &why) != 0)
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
      dr.status != XRV_OPTIMAL || !(std::fabs(dr.objval) < XRV_INFINITY) || (int)dr.x.size() < store.numvars())
    return none;
  const double *x = dr.x.data();
  const double allowed = gap_allowed(job.env, store, dr.objval, dr.objval, x);
  // Where that is a positive MIPGapAbs alone, the engine's resolution meets
  // it within FeasibilityTol of the objective's terms (an optimum of 0
  // inside the rows: resolution_meets_gap), where they are larger (at an
  // optimum of 0 at 0 they are none: the row resolved 1.4e-23, at a scale
  // of 2^31, and SCIP's LPs failed).
  if (absolute_gap_asked(job.env, store, dr.objval, dr.objval, x) && !(allowed > job.env->getd(P.MIPGapAbs)))
    return std::max(allowed, job.env->getd(P.FeasibilityTol) * objective_terms(store, x));
  return allowed;
}

}  // namespace xrv
