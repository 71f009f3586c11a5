// Settling a solution from a solve callback: see callback_solutions.h.
#include "solve/callback_solutions.h"

#include "engines/highs/highs_engine.h"
#include "params/param_table.h"
#include "solve/point_check.h"
#include "solve/routing.h"
#include "store/activities.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

bool is_int(char t) { return t == XRV_BINARY || t == XRV_INTEGER || t == XRV_SEMIINT; }
bool is_semi(char t) { return t == XRV_SEMICONT || t == XRV_SEMIINT; }

// Bounds and integrality of the given entries; integral values rounded.
bool entries_ok(const ModelStore &s, const XRVenv *env, std::vector<double> &x) {
  const ParamIds &P = param_ids();
  const double feastol = env->getd(P.FeasibilityTol), inttol = env->getd(P.IntFeasTol);
  for (int j = 0; j < s.numvars(); ++j) {
    double &v = x[(size_t)j];
    if (v >= XRV_UNDEFINED) continue;
    const char t = s.vtype[j];
    const double tol = feastol * (1.0 + std::fabs(v));
    const bool off = is_semi(t) && std::fabs(v) <= tol;
    if (!off && (v < s.lb[j] - tol || v > s.ub[j] + tol)) return false;
    if (is_int(t)) {
      if (std::fabs(v - std::round(v)) > inttol) return false;
      v = std::round(v);
    }
  }
  return true;
}

}  // namespace

// step: callback solutions completed
Settled settle_solution(const SolveJob &job, const SolveContext &ctx, std::vector<double> &x,
                        double *objP) {
  const ModelStore &s = *job.store;
  const ParamIds &P = param_ids();
  if ((int)x.size() != s.numvars() || !entries_ok(s, job.env, x)) return Settled::Infeasible;
  const bool complete = std::all_of(x.begin(), x.end(), [](double v) { return v < XRV_UNDEFINED; });
  if (complete) {
    if (point_miss(s, x.data(), {job.env->getd(P.FeasibilityTol), job.env->getd(P.IntFeasTol)}))
      return Settled::Infeasible;
    *objP = ctx.objective_of(x.data());
    return Settled::Feasible;
  }
  // A copy of the model with the given values fixed, solved quietly by the
  // linear engine when it takes the model (lazy constraints and cuts of the
  // callback play no part here: the engine checks the completed solution).
  ModelStore d = s;
  for (int j = 0; j < s.numvars(); ++j)
    if (x[(size_t)j] < XRV_UNDEFINED) {
      d.lb[j] = d.ub[j] = x[(size_t)j];
      if (is_semi(d.vtype[j])) d.vtype[j] = is_int(d.vtype[j]) ? XRV_INTEGER : XRV_CONTINUOUS;
    }
  XRVenv quiet(job.env->params);
  quiet.params.num[P.OutputFlag] = 0;
  quiet.params.num[P.LazyConstraints] = 0;
  quiet.params.num[P.PreCrush] = 0;
  const int nodes = job.env->geti(P.SubMIPNodes);
  quiet.params.num[P.NodeLimit] = nodes < 0 ? 500 : nodes;
  const double tl = job.env->getd(P.TimeLimit);
  if (tl < XRV_INFINITY) quiet.params.num[P.TimeLimit] = std::max(0.0, tl - ctx.elapsed());
  Plan plan;
  if (decide_route(job.model, d, &quiet, plan, true) || plan.engine != Engine::HiGHS) return Settled::Open;
  SolveResult r;
  if (highs_solve_derived(job, d, quiet, plan, ctx.sense, r, &ctx) != 0 || r.solcount == 0 ||
      (int)r.x.size() != s.numvars())
    return Settled::Infeasible;
  x = r.x;
  *objP = ctx.objective_of(x.data());
  return Settled::Feasible;
}

}  // namespace xrv
