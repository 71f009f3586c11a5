// The model first solved without its far finite bounds (far_bounds.h).
#include "solve/far_bounds.h"

#include "core/magnitudes.h"
#include "params/param_table.h"
#include "solve/engine_solve.h"
#include "solve/units/genconstr_sink.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace xrv {

namespace {

bool far(double v) { return std::fabs(v) >= kTolerancesEnd && std::fabs(v) < XRV_INFINITY; }

// Whether a stop of the relaxation that its points may have brought about
// (its solution limit, BestObjStop) is the model's too: only where enough of
// those points are the model's.  A relaxation stopped at its first point
// beyond a dropped bound said nothing of the model (SolutionLimit 1 over an
// equation 7 x0 - 5.09e-11 x1 = -6.26 with x1 <= 4.03e10: SOLUTION_LIMIT
// without a point, for a model that is infeasible).  BestBdStop met by the
// relaxation's bound is met by the model's.
bool point_stop_holds(const SolveJob &job, const SolveContext &ctx, const SolveResult &rr, size_t model_points) {
  if (rr.status == XRV_SOLUTION_LIMIT) {
    const size_t limit = (size_t)std::max(1, job.env->geti(param_ids().SolutionLimit));
    return model_points >= std::min(limit, ctx.pool_cap);
  }
  if (rr.status == XRV_USER_OBJ_LIMIT && model_points == 0)
    return ctx.has_bestbd && std::isfinite(rr.objbound) && ctx.sense * (rr.objbound - ctx.bestbd_stop) >= 0.0;
  return true;
}

}  // namespace

bool has_far_bounds(const ModelStore &s) {
  for (int j = 0; j < s.numvars(); ++j) {
    if (s.vtype[(size_t)j] == XRV_BINARY) continue;
    if (far(s.lb[(size_t)j]) || far(s.ub[(size_t)j])) return true;
  }
  return false;
}

// step: far bounds relaxed
bool settle_by_relaxation(const SolveJob &job, SolveContext &ctx,
                          const std::function<int(const SolveJob &, Plan &)> &run,
                          const std::function<bool(const std::vector<double> &)> &model_point,
                          std::vector<std::pair<double, std::vector<double>>> &points, int *rc) {
  const ModelStore &s = *job.store;
  ModelStore relaxed = s;
  int dropped = 0;
  for (int j = 0; j < relaxed.numvars(); ++j) {
    if (relaxed.vtype[(size_t)j] == XRV_BINARY) continue;
    if (far(relaxed.lb[(size_t)j])) relaxed.lb[(size_t)j] = -XRV_INFINITY, ++dropped;
    if (far(relaxed.ub[(size_t)j])) relaxed.ub[(size_t)j] = XRV_INFINITY, ++dropped;
  }
  keep_function_domains(s, relaxed);
  Plan plan;
  if (decide_route(job.model, relaxed, job.env, plan) != 0) return false;
  ctx.flush_log();
  ctx.log(format("%d finite bounds of magnitude %.0e or more dropped: solving that relaxation first (%s)\n",
                 dropped, kTolerancesEnd, engine_name(plan.engine)));
  SolveJob sub = job;
  sub.store = &relaxed;
  SolveResult rr;
  rr.is_mip = job.result->is_mip;
  sub.result = &rr;
  // Half the time left at most: where the relaxation does not settle the
  // model (its columns without bounds can make it the harder one), the
  // model itself gets the rest.
  const auto deadline = ctx.deadline;
  const double left = ctx.time_left();
  if (left < XRV_INFINITY)
    ctx.deadline = std::min(deadline, std::chrono::steady_clock::now() +
                                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(left / 2)));
  *rc = run(sub, plan);
  ctx.deadline = deadline;
  if (*rc) return true;
  // A stop of the relaxation's own time is none of the solve's.
  bool own_stop = false;
  if (ctx.stop.load() == (int)StopReason::TimeLimit && ctx.time_left() > 0.0) {
    ctx.stop.store(0);
    own_stop = true;
  }
  ctx.flush_log();
  SolveResult &r = *job.result;
  const bool point = rr.solcount > 0 && model_point(rr.x);
  if (rr.status == XRV_OPTIMAL && point) {
    ctx.log("The relaxation's optimum lies within the dropped bounds: it is the model's\n");
    r = std::move(rr);
    r.filter_pool([&](size_t k) { return k == 0 || model_point(r.pool[k]); });
    return true;
  }
  // Its INFEASIBLE is the model's only with a checked certificate (the
  // header says why).
  if (rr.status == XRV_INFEASIBLE && rr.infeasible_certified) {
    ctx.log("A checked Farkas certificate proves the relaxation infeasible: so is the model\n");
    r = std::move(rr);
    return true;
  }
  if (rr.status == XRV_INFEASIBLE) {
    ctx.log("The relaxation is called infeasible without a checked certificate: solving the model with its "
            "bounds\n");
    return false;
  }
  for (size_t k = 0; k < rr.pool.size(); ++k)
    if (model_point(rr.pool[k])) points.emplace_back(rr.poolobj[k], rr.pool[k]);
  // An unbounded relaxation's checked point lies within the far bounds as
  // often as not: a point of the model, which the model's own solve (its
  // optimum out at those bounds, where the tolerances do not hold) may miss
  // (SCIP called an SOS model boxed at 1e12 infeasible, twice, whose
  // relaxation's boxes had found points at 1e4 and 1e5).
  if (rr.status == XRV_UNBOUNDED && model_point(rr.unbdpoint))
    points.emplace_back(ctx.objective_of(rr.unbdpoint.data()), rr.unbdpoint);
  if (own_stop || (rr.status == XRV_TIME_LIMIT && ctx.time_left() > 0.0)) {
    ctx.log("The relaxation did not settle the model in half the time: solving it with its bounds\n");
    return false;
  }
  if (!ctx.stopping() && ctx.time_left() > 0.0 && !point_stop_holds(job, ctx, rr, points.size())) {
    ctx.log("The relaxation's points that ended it lie beyond the dropped bounds: solving the model with its "
            "bounds\n");
    return false;
  }
  if (stopped(rr.status) || ctx.stopping() || ctx.time_left() <= 0.0) {
    // A stop: the points of the model it found, with its status.
    const int st = stopped(rr.status) ? rr.status : ctx.stopping() ? ctx.stop_status() : XRV_TIME_LIMIT;
    r = std::move(rr);
    r.filter_pool([&](size_t k) { return model_point(r.pool[k]); });
    const bool any = !r.pool.empty();
    const double iters = r.itercount, bar = r.baritercount, nodes = r.nodecount;
    if (any) {
      r.x = r.pool[0];
      r.objval = r.poolobj[0];
      r.status = st;
      r.has_dual = r.has_basis = r.has_ray = r.has_farkas = false;
      r.unbounded_unchecked = false;
    } else {
      r.set_no_answer(st, ctx.sense);
      r.itercount = iters, r.baritercount = bar, r.nodecount = nodes;
    }
    return true;
  }
  ctx.log("The relaxation does not settle the model: solving it with its bounds\n");
  return false;
}

}  // namespace xrv
