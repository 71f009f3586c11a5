// The verdict of a solve from what its solves produced (verdict.h).
#include "solve/verdict.h"

#include "core/magnitudes.h"
#include "params/param_table.h"
#include "solve/model_scale.h"
#include "store/activities.h"

#include <algorithm>
#include <cmath>

namespace xrv {

void Evidence::add_point(double obj, const std::vector<double> &x, int sense, size_t cap) {
  for (const auto &p : points)
    if (p.second == x) return;
  auto at = std::find_if(points.begin(), points.end(), [&](const auto &p) { return sense * (obj - p.first) < 0; });
  points.emplace(at, obj, x);
  if (points.size() > std::max<size_t>(1, cap)) points.resize(std::max<size_t>(1, cap));
}

void Evidence::add_bound(double b, int sense) {
  if (!(std::fabs(b) < XRV_INFINITY)) return;
  if (!has_bound() || sense * (b - bound) > 0) bound = b;
}

namespace {

// The rounding allowed an objective's value beside its terms: a thousand
// units in the last place of their sum of magnitudes (an engine sums them
// in another order, over its presolved model, in its units).
constexpr double kObjectiveRounding = 1000 * kUnitRoundoff;

// The sum of the magnitudes of the objective's terms at x.
double terms_at(const ModelStore &s, const double *x) {
  double terms = std::fabs(s.objcon);
  for (size_t j = 0; j < s.obj.size(); ++j) terms += std::fabs(s.obj[j] * x[j]);
  for (size_t k = 0; k < s.qobj.size(); ++k) terms += std::fabs(s.qobj.val[k] * x[s.qobj.row[k]] * x[s.qobj.col[k]]);
  return terms;
}

}  // namespace

double objective_terms(const ModelStore &s, const double *x) { return terms_at(s, x); }

double gap_asked(const XRVenv *env, const ModelStore &s, double obj, double bound, const double *x) {
  const ParamIds &P = param_ids();
  const double size = std::max(std::fabs(obj), std::fabs(bound));
  const double terms = x ? std::max(terms_at(s, x), size) : size;
  return std::max({env->getd(P.MIPGapAbs), env->getd(P.MIPGap) * size, kObjectiveRounding * terms});
}

double gap_allowed(const XRVenv *env, const ModelStore &s, double obj, double bound, const double *x) {
  return std::max(gap_asked(env, s, obj, bound, x), env->getd(param_ids().FeasibilityTol) * std::fabs(obj));
}

bool absolute_gap_asked(const XRVenv *env, const ModelStore &s, double obj, double bound, const double *x) {
  const ParamIds &P = param_ids();
  const double abs_gap = env->getd(P.MIPGapAbs);
  return abs_gap > 0.0 && env->getd(P.MIPGap) > 0.0 && gap_asked(env, s, obj, bound, x) <= abs_gap;
}

bool resolution_meets_gap(const XRVenv *env, const ModelStore &s, const SolveResult &r) {
  const double *x = r.x.size() >= s.obj.size() ? r.x.data() : nullptr;
  if (!x || !(r.obj_scale > 0) || !absolute_gap_asked(env, s, r.objval, r.objbound, x)) return false;
  return r.obj_resolution / r.obj_scale <= env->getd(param_ids().FeasibilityTol) * terms_at(s, x) &&
         !small_costs_decide(s, r.obj_scale);
}

double answer_gap_allowed(const XRVenv *env, const ModelStore &s, const SolveResult &r) {
  const double *x = r.x.size() >= s.obj.size() ? r.x.data() : nullptr;
  const double allowed = gap_allowed(env, s, r.objval, r.objbound, x);
  return resolution_meets_gap(env, s, r) ? std::max(allowed, r.obj_resolution / r.obj_scale) : allowed;
}

double least_gap_asked(const XRVenv *env, const ModelStore &s, double lo, double hi) {
  const ParamIds &P = param_ids();
  const double abs_gap = env->getd(P.MIPGapAbs), rel_gap = env->getd(P.MIPGap);
  // The objective nearest 0 in [lo, hi], and the constant, one of its terms.
  double near = lo > 0.0 ? lo : hi < 0.0 ? -hi : 0.0;
  // Where a positive MIPGapAbs is asked beside a positive MIPGap (up to
  // the objective where MIPGap of it and its rounding reach MIPGapAbs, the
  // constant's rounding no larger), the resolution meets it: only what
  // lies beyond counts.
  if (abs_gap > 0.0 && rel_gap > 0.0 && kObjectiveRounding * std::fabs(s.objcon) <= abs_gap) {
    const double governed = abs_gap / std::max(rel_gap, kObjectiveRounding);
    if (near <= governed) {
      if (!(std::max(std::fabs(lo), std::fabs(hi)) > governed)) return XRV_INFINITY;
      near = governed;
    }
  }
  return std::max({abs_gap, rel_gap * near, kObjectiveRounding * std::max(near, std::fabs(s.objcon))});
}

double objective_tolerance(const XRVenv *env, const ModelStore &s, double obj, const double *x) {
  const ParamIds &P = param_ids();
  return std::max(gap_allowed(env, s, obj, obj, x), env->getd(P.FeasibilityTol) * deciding_cost(s, 1.0));
}

void decide_verdict(EngineSolve &es, Evidence &ev, SolveResult &r) {
  SolveContext &ctx = es.ctx;
  const int sense = ctx.sense;
  const XRVenv *env = es.job.env;
  // Only points of the model count, with the lazy constraints the solve
  // knows by now (one added after a point was found may cut it off).
  std::vector<std::pair<double, std::vector<double>>> live;
  for (auto &p : ev.points)
    if ((int)p.second.size() >= es.job.store->numvars() && !es.miss(p.second.data())) live.push_back(std::move(p));
  ev.points = std::move(live);
  const bool point = !ev.points.empty();
  // A point beyond the bound shows the bound wrong.
  if (point && ev.has_bound()) {
    const double best = ev.points[0].first;
    if (sense * (ev.bound - best) > objective_tolerance(env, *es.job.store, best)) {
      ctx.log(format("A point of the model with the objective %.10g beats the bound %.10g: the bound is not "
                     "taken\n",
                     best, ev.bound));
      ev.bound = std::numeric_limits<double>::quiet_NaN();
    }
  }
  auto with_points = [&](int status) {
    r.set_no_answer(status, sense);
    r.pool.clear();
    r.poolobj.clear();
    for (const auto &p : ev.points) {
      r.pool.push_back(p.second);
      r.poolobj.push_back(p.first);
    }
    r.solcount = (int)r.pool.size();
    if (point) {
      r.x = ev.points[0].second;
      r.objval = ev.points[0].first;
    }
    if (ev.has_bound()) {
      r.objbound = r.objboundc = point && sense * (ev.bound - r.objval) > 0 ? r.objval : ev.bound;
      if (point) r.mipgap = SolveResult::gap_of(r.objval, r.objbound);
    }
  };
  if (point && !ev.ray.empty()) {
    r.set_no_answer(XRV_UNBOUNDED, sense);
    r.unbounded_unchecked = false;
    r.unbdray = ev.ray;
    r.unbdpoint = ev.points[0].second;
    return;
  }
  if (ev.infeasible && !point) {
    r.set_no_answer(XRV_INFEASIBLE, sense);
    return;
  }
  if (ev.infeasible) ctx.log("A point of the model contradicts the verdict of infeasibility: it is not taken\n");
  // (A point that beats the bound within the tolerances beats it by its
  // rows' tolerances only: the bound stands, and the optimum with it.)
  if (point && ev.has_bound() &&
      sense * (ev.points[0].first - ev.bound) <=
          gap_allowed(env, *es.job.store, ev.points[0].first, ev.bound, ev.points[0].second.data()) *
              (1 + 1e-9)) {
    with_points(XRV_OPTIMAL);
    return;
  }
  if (ev.stop) {
    with_points(ev.stop);
    return;
  }
  if (point) {
    with_points(XRV_SUBOPTIMAL);
    return;
  }
  r.set_no_answer(ev.claim ? XRV_INF_OR_UNBD : XRV_NUMERIC, sense);
}

// step: verdict
void settle_verdict(EngineSolve &es, const std::vector<std::pair<double, std::vector<double>>> &more) {
  SolveResult &r = *es.job.result;
  const int sense = es.ctx.sense;
  const bool point = r.solcount > 0 && !r.pool.empty();
  // A point found elsewhere that beats the answer's (or the answer has
  // none, and is no proof of unboundedness: a point of the model
  // contradicts an INFEASIBLE, which the far bounds' relaxation can find
  // where the model's own solve, at bounds beyond what the tolerances
  // hold, ends infeasible).
  bool better = false;
  const double same = point ? objective_tolerance(es.job.env, *es.job.store, r.objval) : 0.0;
  for (const auto &p : more)
    better = better || (point ? sense * (p.first - r.objval) < -same
                              : !(r.status == XRV_UNBOUNDED && !r.unbounded_unchecked));
  if (better) {
    es.ctx.log("Another solve of the model found a better point than the answer: decided again with it\n");
    Evidence ev;
    for (size_t k = 0; k < r.pool.size(); ++k) ev.add_point(r.poolobj[k], r.pool[k], sense, es.ctx.pool_cap);
    for (const auto &p : more) ev.add_point(p.first, p.second, sense, es.ctx.pool_cap);
    if (r.status == XRV_OPTIMAL || r.status == XRV_SUBOPTIMAL || stopped(r.status)) ev.add_bound(r.objbound, sense);
    if (stopped(r.status)) ev.stop = r.status;
    ev.infeasible = r.status == XRV_INFEASIBLE;
    const double iters = r.itercount, bar = r.baritercount, nodes = r.nodecount;
    decide_verdict(es, ev, r);
    r.itercount = iters, r.baritercount = bar, r.nodecount = nodes;
    return;
  }
  bool allowed = true;
  switch (r.status) {
    case XRV_OPTIMAL: {
      // An LP's bound is its dual solution's, which the engine's status
      // flags have checked; a search's bound is the one it reports.
      const bool search = r.is_mip || es.plan.engine == Engine::SCIP;
      // The point no worse than the bound beyond the gap, nor better than it
      // beyond the tolerances (a bound it beats further is no bound).
      const ModelStore &s = *es.job.store;
      const double apart = sense * (r.objval - r.objbound);
      const double *x = r.x.size() >= s.obj.size() ? r.x.data() : nullptr;
      allowed = point && (!search || (apart <= answer_gap_allowed(es.job.env, s, r) * (1 + 1e-9) &&
                                      -apart <= objective_tolerance(es.job.env, s, r.objval, x)));
      break;
    }
    case XRV_UNBOUNDED: allowed = !r.unbounded_unchecked; break;
    case XRV_INFEASIBLE:
    case XRV_INF_OR_UNBD: allowed = !point; break;
    default: return;  // SUBOPTIMAL, NUMERIC, limits and stops: what is known
  }
  if (allowed) return;
  es.ctx.log(format("The answer (status %d) lacks what that status needs: decided again from its points and "
                    "bound\n",
                    r.status));
  Evidence ev;
  for (size_t k = 0; k < r.pool.size(); ++k) ev.points.emplace_back(r.poolobj[k], r.pool[k]);
  if (r.status == XRV_OPTIMAL) ev.add_bound(r.objbound, sense);
  if (r.status == XRV_UNBOUNDED || r.status == XRV_INF_OR_UNBD) ev.claim = r.status;
  decide_verdict(es, ev, r);
}

}  // namespace xrv
