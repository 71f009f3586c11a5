// The model first solved without its far finite bounds (far_bounds.h).
#include "solve/far_bounds.h"

#include "core/magnitudes.h"
#include "solve/engine_solve.h"
#include "solve/units/genconstr_sink.h"

#include <chrono>
#include <cmath>

namespace xrv {

namespace {

bool far(double v) { return std::fabs(v) >= kTolerancesEnd && std::fabs(v) < XRV_INFINITY; }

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
  if (rr.status == XRV_INFEASIBLE) {
    ctx.log("The relaxation is infeasible: so is the model\n");
    r = std::move(rr);
    return true;
  }
  for (size_t k = 0; k < rr.pool.size(); ++k)
    if (model_point(rr.pool[k])) points.emplace_back(rr.poolobj[k], rr.pool[k]);
  if (own_stop || (rr.status == XRV_TIME_LIMIT && ctx.time_left() > 0.0)) {
    ctx.log("The relaxation did not settle the model in half the time: solving it with its bounds\n");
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
