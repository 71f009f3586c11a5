// One engine of a solve with the checks every answer passes (engine_solve.h).
#include "solve/engine_solve.h"

#include "engines/highs/highs_engine.h"
#include "engines/scip/scip_engine.h"
#include "params/param_table.h"
#include "core/magnitudes.h"
#include "solve/certificates.h"
#include "solve/followers.h"
#include "solve/units/genconstr_sink.h"
#include "solve/engine_alone.h"
#include "solve/lazy_rows.h"
#include "solve/model_kind.h"
#include "solve/engine_form.h"
#include "solve/model_scale.h"
#include "solve/open_columns.h"
#include "solve/resolution_watch.h"
#include "solve/verdict.h"
#include "store/activities.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace xrv {

bool stopped(int status) {
  switch (status) {
    case XRV_TIME_LIMIT:
    case XRV_NODE_LIMIT:
    case XRV_ITERATION_LIMIT:
    case XRV_SOLUTION_LIMIT:
    case XRV_INTERRUPTED:
    case XRV_USER_OBJ_LIMIT:
      return true;
    default: return false;
  }
}

namespace {

bool has_start(const ModelStore &s) {
  for (double v : s.start)
    if (v < XRV_UNDEFINED && !std::isnan(v)) return true;
  return !s.vbasis.empty();
}

bool integral(char t) { return t == XRV_BINARY || t == XRV_INTEGER || t == XRV_SEMIINT; }

// Operands of general constraints moved to a bound, and rays along single
// columns, tried per answer (the single-column check's cost stays small).
constexpr int kMaxFollowerMoves = 100;
constexpr int kMaxColumnRays = 20;

}  // namespace

EngineSolve::EngineSolve(const SolveJob &j, SolveContext &c, Plan &p) : job(j), ctx(c), plan(p) {
  const ParamIds &P = param_ids();
  job.store->flush_column_entries();
  tol.feas = job.env->getd(P.FeasibilityTol);
  tol.integrality = job.env->getd(P.IntFeasTol);
}

bool EngineSolve::out_of_time() { return ctx.stopping() || ctx.time_left() <= 0.0; }

PointMiss EngineSolve::miss(const double *x) {
  const std::vector<SideRow> lazy = ctx.lazy_constraints();
  return point_miss(*job.store, x, tol, lazy.empty() ? nullptr : &lazy);
}

EngineOutcome EngineSolve::run(ModelStore &store, XRVenv *env, SolveResult &r, const Variant &v) {
  // A copy with other bounds (a box, implied bounds) keeps the function
  // domains of the store whose points the answers must be.
  if (&store != job.store) keep_function_domains(*job.store, store);
  SolveJob sub = job;
  sub.store = &store;
  sub.env = env;
  sub.result = &r;
  const bool is_mip = r.is_mip;
  r.clear();
  r.is_mip = is_mip;
  const XRVenv *outer = ctx.env;
  ctx.env = env;
  EngineOutcome out = plan.engine == Engine::SCIP ? scip_solve(sub, ctx, plan, v)
                                                  : highs_solve(sub, ctx, plan, v);
  ctx.env = outer;
  return out;
}

EngineOutcome EngineSolve::solve(ModelStore &store, SolveResult &r, const Variant &v, Voice voice) {
  const ParamIds &P = param_ids();
  XRVenv quiet_env(job.env->params);
  XRVenv *env = job.env;
  const XRVcallback cb = ctx.cb;
  if (voice != Voice::Full) {
    quiet_env.params.num[P.OutputFlag] = 0;
    env = &quiet_env;
  }
  if (voice == Voice::Silent) ctx.cb = nullptr;
  struct RestoreCallback {
    SolveContext &ctx;
    XRVcallback cb;
    ~RestoreCallback() { ctx.cb = cb; }
  } restore{ctx, cb};

  const size_t lazy_before = ctx.lazy_count();
  // HiGHS's search is watched for a gap asked finer than it resolves
  // (resolution_watch.h), and stopped once its root bound and first
  // incumbent show it, to be made again at the scale that fits.
  std::unique_ptr<ResolutionWatch> watch;
  if (plan.engine == Engine::HiGHS && std::isnan(v.obj_scale) && !v.fix)
    watch = std::make_unique<ResolutionWatch>(job.env, store, r);
  {
    std::lock_guard<std::mutex> lock(ctx.lazy_mu);
    ctx.lazy_rows_unfit = false;
  }
  EngineOutcome out;
  {
    ResolutionWatch *outer = ctx.resolution_watch;
    ctx.resolution_watch = watch.get();
    out = run(store, env, r, v);
    ctx.resolution_watch = outer;
  }
  if (watch && watch->fired() && !ctx.stopping() && ctx.time_left() > 0.0) {
    ctx.log(format("%s closes nodes within %.1e of its incumbent, more than the least gap an answer between its "
                   "bound and its incumbent may be asked (%.1e): solving again with the objective times %g\n",
                   engine_name(plan.engine), watch->resolution(), watch->gap(), watch->scale_to()));
    Variant again = v;
    again.obj_scale = watch->scale_to();
    const double iters = r.itercount, nodes = r.nodecount;
    out = run(store, env, r, again);
    r.itercount += iters;
    r.nodecount += nodes;
  } else if (watch && watch->fired() && r.status == XRV_INTERRUPTED && !ctx.stopping()) {
    r.status = XRV_TIME_LIMIT;  // stopped for the scale, with no time left to solve at it
  }
  // step: engine failure
  // 0. HiGHS without a verdict at its own dual tolerance, tighter than
  // OptimalityTol: once more at OptimalityTol (its simplex without presolve
  // ended "unknown" on an infeasible LP at 1e-7, and settled it at 1e-6).
  const double opttol = env->getd(P.OptimalityTol);
  if (out.answered() && r.status == XRV_NUMERIC && plan.engine == Engine::HiGHS && std::isnan(v.dual_tol) &&
      r.dual_tol < opttol && !ctx.stopping()) {
    ctx.log(format("HiGHS reached no verdict at a dual tolerance of %.0e: solving again at %.0e\n", r.dual_tol,
                   opttol));
    Variant loose = v;
    loose.dual_tol = opttol;
    const double iters = r.itercount;
    out = run(store, env, r, loose);
    r.itercount += iters;
  }
  // 1. The engine failed: HiGHS hands the model to SCIP where it can be
  // loaded (HiGHS's MIP solver has failed its own final check of a
  // semi-continuous column, with and without presolve, on a model SCIP
  // solves); otherwise once more without presolve, then no answer.
  std::string why;
  if (out.rc == 0 && out.next == EngineOutcome::Next::Failed && plan.engine == Engine::HiGHS &&
      !ctx.stopping() && scip_available(&why)) {
    ctx.log(out.reason + "\n");
    return EngineOutcome::needs_other_engine("failed in its solve");
  }
  if (out.rc == 0 && out.next == EngineOutcome::Next::Failed && !v.presolve_off &&
      env->geti(P.Presolve) != 0 && !ctx.stopping()) {
    ctx.log(format("%s failed in its solve: solving again without presolve\n", engine_name(plan.engine)));
    Variant again = v;
    again.presolve_off = true;
    out = run(store, env, r, again);
  }
  if (out.rc == 0 && out.next == EngineOutcome::Next::Failed) {
    ctx.log(out.reason + "\n");
    // A point the engine failed at counts only as a point of the model.
    if (r.solcount > 0 && (int)r.x.size() >= store.numvars() && !miss(r.x.data())) {
      ctx.log("The point the engine stopped at is a point of the model: reported as suboptimal\n");
      r.status = XRV_SUBOPTIMAL;
      r.solcount = 1;
      r.pool.resize(1);
      r.poolobj.resize(1);
      r.objbound = r.objboundc = ctx.sense > 0 ? -XRV_INFINITY : XRV_INFINITY;
      r.mipgap = XRV_INFINITY;
    } else {
      r.set_no_answer(XRV_NUMERIC, ctx.sense);
    }
    return EngineOutcome::done();
  }
  if (!out.answered()) return out;
  // 2. The verdicts: an engine's UNBOUNDED stands proven only with its
  // proof; an infeasible LP's dual ray is a Farkas certificate once checked.
  // step: unchecked UNBOUNDED marked
  r.unbounded_unchecked = r.status == XRV_UNBOUNDED && !out.proven;
  // step: Farkas certificate
  check_farkas(store, r);
  const bool point = r.solcount > 0 && (int)r.x.size() >= store.numvars();

  // step: objective check
  // 3. The objective the engine states at its point.
  if (point && std::isfinite(r.engine_obj) &&
      std::fabs(r.engine_obj - r.objval) > 1e-6 * std::max(1.0, std::fabs(r.objval))) {
    if (!v.no_start && has_start(store) && !ctx.stopping()) {
      ctx.log(format("%s states the objective %.10g for a point whose objective is %.10g: solving "
                     "again without the start\n",
                     engine_name(plan.engine), r.engine_obj, r.objval));
      Variant again = v;
      again.no_start = true;
      return solve(store, r, again, voice);
    }
    ctx.log(format("Warning: %s states the objective %.10g for a point whose objective is %.10g\n",
                   engine_name(plan.engine), r.engine_obj, r.objval));
    if (r.status == XRV_OPTIMAL) r.status = XRV_SUBOPTIMAL;
  }
  // 4. The point, in the user's model; a lazy constraint added during the
  // run that cuts it off voids the answer, and so does one the run could
  // not take whole (its threshold for zeros was set as it started, for the
  // rows it knew: engine_form.h), whatever the answer; the run is made
  // again with every lazy constraint as a row (lazy_rows.h).
  // step: lazy constraints and earlier solutions
  const bool cut_off = lazy_rows_void_answer(ctx, store, r, lazy_before, tol);
  if (cut_off) ctx.log("A lazy constraint added during the solve cuts off its solution: solving again\n");
  if (lazy_rows_not_taken(ctx, r) || cut_off) {
    const double iters = r.itercount, bariters = r.baritercount, nodes = r.nodecount;
    out = solve(store, r, v, voice);
    r.itercount += iters, r.baritercount += bariters, r.nodecount += nodes;
    return out;
  }
  // Stopped, the lazy rows may have left no solution to check.
  if (r.solcount == 0 || (int)r.x.size() < store.numvars()) return out;
  // step: point check
  const PointMiss pm = check_point(store, r, v);
  if (pm && plan.engine == Engine::SCIP && r.status == XRV_OPTIMAL && !v.presolve_off && !v.fix && !kEngineAlone &&
      env->geti(P.Presolve) != 0 && !ctx.stopping()) {
    // SCIP's presolve has cut off optima of models it then solved right
    // without it (pure-integer QCPs), its point then missing the model
    // ("best solution is not feasible in original problem").
    ctx.log(format("SCIP's optimum misses %s %d by %.2e and could not be polished: solving again without "
                   "presolve\n",
                   pm.what, pm.index, pm.amount));
    SolveResult again;
    again.is_mip = r.is_mip;
    Variant off = v;
    off.presolve_off = true;
    const EngineOutcome o = solve(store, again, off, voice);
    if (o.answered() && again.solcount > 0 && (int)again.x.size() >= store.numvars() && !miss(again.x.data())) {
      again.itercount += r.itercount;
      again.nodecount += r.nodecount;
      r = std::move(again);
      return o;
    }
  }
  if (pm) {
    ctx.log(format("Warning: the solution misses %s %d by %.2e (FeasibilityTol %.0e, IntFeasTol %.0e) "
                   "and could not be polished; reported as suboptimal\n",
                   pm.what, pm.index, pm.amount, tol.feas, tol.integrality));
    if (r.status == XRV_OPTIMAL) r.status = XRV_SUBOPTIMAL;
  }
  // 5. The bound (under a cutoff the engine's bound is the cutoff's).
  // step: bound check
  const bool bound_apart = std::isnan(v.cutoff) && !check_bound(store, r, v, voice);
  // 6. An optimum no single column improves on (SCIP called 0.575 optimal
  // over x + 1e-8 y >= 1 added lazily during its search, whose optimum is
  // 0.01: its LP over the row added there stopped at the incumbent; solved
  // again from the moved point, the row in its model, it found 0.01).
  // step: single-column check
  // (Under a callback that adds lazy constraints a moved point may break
  // one not yet added: it only starts the solve again, whose engine hands
  // it to the callback, and is never reported itself.)
  if (r.status == XRV_OPTIMAL && std::isnan(v.cutoff) && !v.fix && !in_column_check_ && !kEngineAlone &&
      !ctx.stopping())
    check_columns(store, r, v, voice);
  // 7. The bound whatever the tolerances.
  // step: dual bound check
  if ((r.status == XRV_OPTIMAL || bound_apart) && plan.engine == Engine::HiGHS && std::isnan(v.cutoff) && !v.fix &&
      !kEngineAlone && !ctx.stopping())
    check_dual_bound(store, r, v, voice, bound_apart);
  return out;
}

// The columns a move of one of them alone may be judged for: each appears
// only in the linear rows, the linear objective and its bounds.
std::vector<char> EngineSolve::movable_columns(const ModelStore &store) const {
  const int n = store.numvars();
  std::vector<char> ok((size_t)n, 1);
  auto pin = [&](int j) {
    if (j >= 0 && j < n) ok[(size_t)j] = 0;
  };
  for (size_t k = 0; k < store.qobj.size(); ++k) pin(store.qobj.row[k]), pin(store.qobj.col[k]);
  for (const QConstrData &q : store.qconstrs) {
    for (int j : q.lind) pin(j);
    for (size_t k = 0; k < q.q.size(); ++k) pin(q.q.row[k]), pin(q.q.col[k]);
  }
  for (const SOSData &so : store.sos)
    for (int j : so.ind) pin(j);
  for (const GenConstrData &g : store.genconstrs) {
    pin(g.resvar);
    pin(g.xvar);
    for (int j : g.vars) pin(j);
  }
  for (const auto &t : store.pwlobj) pin(t.first);
  for (int j = 0; j < n; ++j) {
    const char t = store.vtype[(size_t)j];
    if (t == XRV_SEMICONT || t == XRV_SEMIINT) pin(j);
  }
  return ok;
}

bool EngineSolve::column_move(ModelStore &store, const SolveResult &r, std::vector<double> &x, double &obj,
                              int &col) {
  const int n = store.numvars(), m = store.numconstrs();
  if ((int)r.x.size() < n || !(std::fabs(r.objval) < XRV_INFINITY)) return false;
  const std::vector<char> movable = movable_columns(store);
  const std::vector<SideRow> lazy = ctx.lazy_constraints();
  store.ensure_column_cache();
  const auto &cc = store.colcache;
  const std::vector<double> act = row_activities(store, m, r.x.data());
  std::vector<std::vector<std::pair<int, double>>> lazy_of((size_t)n);
  std::vector<double> lazy_act(lazy.size());
  for (size_t k = 0; k < lazy.size(); ++k) {
    lazy_act[k] = terms_value(lazy[k].ind, lazy[k].val, r.x.data());
    for (size_t e = 0; e < lazy[k].ind.size(); ++e)
      if (lazy[k].ind[e] >= 0 && lazy[k].ind[e] < n) lazy_of[(size_t)lazy[k].ind[e]].emplace_back((int)k, lazy[k].val[e]);
  }
  // How far a row lets x_j move when its activity moves by `delta` per unit
  // (a side met within the tolerances counts as met exactly).
  auto room = [](double a, double lo, double up, double delta) {
    if (delta > 0) return std::fabs(up) < XRV_INFINITY ? std::max(0.0, up - a) / delta : XRV_INFINITY;
    if (delta < 0) return std::fabs(lo) < XRV_INFINITY ? std::max(0.0, a - lo) / -delta : XRV_INFINITY;
    return XRV_INFINITY;
  };
  const double allowed = objective_tolerance(r.objval);
  col = -1;
  double best_gain = allowed, best_step = 0;
  for (int j = 0; j < n; ++j) {
    const double c = store.obj[(size_t)j] * ctx.sense;  // > 0: a lower x_j is better
    if (!movable[(size_t)j] || c == 0.0) continue;
    const double dir = c > 0 ? -1.0 : 1.0;
    double lo, up;
    store.column_bounds(j, &lo, &up);
    const double xj = r.x[(size_t)j];
    double t = dir > 0 ? (std::fabs(up) < XRV_INFINITY ? up - xj : XRV_INFINITY)
                       : (std::fabs(lo) < XRV_INFINITY ? xj - lo : XRV_INFINITY);
    for (int64_t k = cc.beg[(size_t)j]; k < cc.beg[(size_t)j + 1] && t > 0; ++k) {
      double rlo, rup;
      const int i = cc.row[(size_t)k];
      row_sides(store, i, &rlo, &rup);
      t = std::min(t, room(act[(size_t)i], rlo, rup, dir * cc.val[(size_t)k]));
    }
    for (const auto &e : lazy_of[(size_t)j])
      t = std::min(t, room(lazy_act[(size_t)e.first], lazy[(size_t)e.first].lo, lazy[(size_t)e.first].up,
                           dir * e.second));
    const char type = store.vtype[(size_t)j];
    if (type == XRV_INTEGER || type == XRV_BINARY) t = std::floor(t + 1e-9);
    if (!(t > 0)) continue;
    // Without an end the column is a ray of the model: any step shows
    // that the answer is no optimum.
    if (!(t < XRV_INFINITY)) t = std::max(1.0, std::fabs(xj));
    if (std::fabs(c) * t > best_gain) {
      col = j;
      best_gain = std::fabs(c) * t;
      best_step = dir * t;
    }
  }
  if (col < 0) return false;
  x = r.x;
  x[(size_t)col] += best_step;
  const char type = store.vtype[(size_t)col];
  if (type == XRV_INTEGER || type == XRV_BINARY) x[(size_t)col] = std::round(x[(size_t)col]);
  if (miss(x.data())) return false;
  obj = ctx.objective_of(x.data());
  return ctx.sense * (r.objval - obj) > allowed;
}

bool EngineSolve::follower_move(ModelStore &store, const SolveResult &r, std::vector<double> &x, double &obj,
                                int &col) {
  const int n = store.numvars();
  if (store.genconstrs.empty() || (int)r.x.size() < n || !(std::fabs(r.objval) < XRV_INFINITY)) return false;
  const OperandIndex ops(store);
  std::vector<char> result((size_t)n, 0);
  for (const GenConstrData &gc : store.genconstrs)
    if (gc.type != XRV_GENCONSTR_INDICATOR && gc.resvar >= 0) result[(size_t)gc.resvar] = 1;
  const double allowed = objective_tolerance(r.objval);
  const bool linear_objective = store.qobj.size() == 0;
  const double base = ctx.objective_of(r.x.data());
  // The moves read the constraints they touch: a few passes over the
  // operands in all, however many the tries.
  const size_t budget = 4 * (ops.total() + (size_t)n);
  size_t work = 0;
  double best = r.objval;
  col = -1;
  int tries = 0;
  std::vector<double> y = r.x;
  std::vector<int> moved;
  for (int j = 0; j < n && tries < kMaxFollowerMoves && work < budget; ++j) {
    if (!ops.operand(j) || result[(size_t)j]) continue;
    if (out_of_time()) return false;
    ++tries;
    double lo, up;
    store.column_bounds(j, &lo, &up);
    const char type = store.vtype[(size_t)j];
    if (integral(type)) lo = std::ceil(lo - 1e-9), up = std::floor(up + 1e-9);
    for (double to : {lo, up}) {
      if (!(std::fabs(to) < kRefusedValue) || to == r.x[(size_t)j]) continue;
      y[(size_t)j] = to;
      moved.assign(1, j);
      // Within the bounds of the store solved (a box's too), better by the
      // objective's linear part where that is all of it, and a point of
      // the model.
      bool take = follow_results(store, ops, y, moved, &work);
      double gain = 0;
      for (size_t e = 0; e < moved.size() && take; ++e) {
        const int k = moved[e];
        double klo, kup;
        store.column_bounds(k, &klo, &kup);
        const double t = tol.feas * (1.0 + std::fabs(y[(size_t)k]));
        take = y[(size_t)k] >= klo - t && y[(size_t)k] <= kup + t;
        gain += store.obj[(size_t)k] * (y[(size_t)k] - r.x[(size_t)k]);
      }
      if (take && linear_objective) take = ctx.sense * (base + gain - best) < -allowed;
      if (take && !miss(y.data())) {
        const double o = ctx.objective_of(y.data());
        if (ctx.sense * (best - o) > allowed) {
          best = o;
          x = y;
          obj = o;
          col = j;
        }
      }
      for (int k : moved) y[(size_t)k] = r.x[(size_t)k];
    }
  }
  return col >= 0;
}

bool EngineSolve::column_ray(ModelStore &store, const SolveResult &r, std::vector<double> &from,
                             std::vector<double> &d, int &col) {
  const int n = store.numvars();
  if ((int)r.x.size() < n) return false;
  const std::vector<SideRow> lazy = ctx.lazy_constraints();
  bool has_int = false;
  for (int j = 0; j < n; ++j) has_int = has_int || integral(store.vtype[(size_t)j]);
  std::vector<char> quadratic((size_t)n, 0);
  for (size_t k = 0; k < store.qobj.size(); ++k) quadratic[(size_t)store.qobj.row[k]] = quadratic[(size_t)store.qobj.col[k]] = 1;
  const OperandIndex ops(store);
  store.ensure_column_cache();
  const auto &cc = store.colcache;
  std::vector<std::pair<int, double>> dir_terms;
  int tries = 0;
  for (int j = 0; j < n; ++j) {
    if ((j & 1023) == 0 && out_of_time()) return false;
    double lo, up;
    store.column_bounds(j, &lo, &up);
    for (int dir : {1, -1}) {
      if (dir > 0 ? up < XRV_INFINITY : lo > -XRV_INFINITY) continue;
      // The column's own rows: a finite side its move goes towards stops it.
      bool blocked = false;
      for (int64_t k = cc.beg[(size_t)j]; k < cc.beg[(size_t)j + 1] && !blocked; ++k) {
        double rlo, rup;
        row_sides(store, cc.row[(size_t)k], &rlo, &rup);
        const double delta = dir * cc.val[(size_t)k];
        blocked = (delta > 0 && rup < XRV_INFINITY) || (delta < 0 && rlo > -XRV_INFINITY);
      }
      if (blocked || !follower_direction(store, ops, j, dir, dir_terms)) continue;
      // The objective must fall along it (to first order, or through a
      // quadratic term, which the ray checker judges).
      double slope = 0;
      bool quad = false;
      for (const auto &t : dir_terms) {
        slope += store.obj[(size_t)t.first] * t.second;
        quad = quad || quadratic[(size_t)t.first];
      }
      if (!(ctx.sense * slope < 0) && !quad) continue;
      if (++tries > kMaxColumnRays) return false;
      if (!follower_ray_start(store, ops, r.x, j, dir, from) || miss(from.data())) continue;
      d.assign((size_t)n, 0.0);
      for (const auto &t : dir_terms) d[(size_t)t.first] += t.second;
      if (improving_ray(store, ctx.sense, from.data(), d, true, has_int, lazy)) {
        clean_direction(store, d);
        col = j;
        return true;
      }
    }
  }
  return false;
}

void EngineSolve::check_columns(ModelStore &store, SolveResult &r, const Variant &v, Voice voice) {
  std::vector<double> x;
  double obj = 0;
  int col = -1;
  {
    std::vector<double> from, d;
    if (column_ray(store, r, from, d, col)) {
      ctx.log(format("%s calls the objective %.10g optimal, but along column %d the model has an improving ray, "
                     "checked from a point of it: the model is unbounded\n",
                     engine_name(plan.engine), r.objval, col));
      const bool lp = !r.is_mip && store.qobj.size() == 0 && store.numqconstrs() == 0;
      r.set_no_answer(XRV_UNBOUNDED, ctx.sense);
      r.unbounded_unchecked = false;
      r.has_ray = lp && job.env->geti(param_ids().InfUnbdInfo) != 0;
      if (r.has_ray) r.unbdray = d;
      // An LP reports the ray's start, a checked point of the model, as its
      // solution (as every unbounded LP does); a MIP reports no point.
      if (lp) {
        r.x = from;
        r.objval = ctx.objective_of(from.data());
        r.pool.assign(1, from);
        r.poolobj.assign(1, r.objval);
        r.solcount = 1;
      }
      return;
    }
  }
  if (!column_move(store, r, x, obj, col) && !follower_move(store, r, x, obj, col)) return;
  ctx.log(format("%s calls the objective %.10g optimal, but column %d moved from %.10g to %.10g "
                 "gives %.10g: solving again from that point\n",
                 engine_name(plan.engine), r.objval, col, r.x[(size_t)col], x[(size_t)col], obj));
  // Solved again with the better point as its start: an optimum that no
  // single column improves on is taken; otherwise the best point found,
  // without a proof of its optimality.
  ModelStore from = store;
  from.start = x;
  SolveResult again;
  again.is_mip = r.is_mip;
  Variant w = v;
  w.no_start = false;
  in_column_check_ = true;
  const EngineOutcome o = solve(from, again, w, voice);
  in_column_check_ = false;
  const double nodes = r.nodecount + again.nodecount, iters = r.itercount + again.itercount;
  std::vector<double> x2;
  double obj2 = 0;
  int col2 = -1;
  const bool point = o.answered() && again.solcount > 0 && (int)again.x.size() >= store.numvars() &&
                     !miss(again.x.data());
  if (point && again.status == XRV_OPTIMAL && !column_move(store, again, x2, obj2, col2) &&
      !follower_move(store, again, x2, obj2, col2)) {
    r = std::move(again);
    r.nodecount = nodes;
    r.itercount = iters;
    return;
  }
  if (point && ctx.sense * (again.objval - obj) < 0) {
    r = std::move(again);
  } else if (plan.lazy) {
    // The moved point meets the lazy rows added so far, but the callback
    // has not judged it: the best point the engine's solves found stands,
    // without a proof.
    if (point && ctx.sense * (again.objval - r.objval) < 0) r = std::move(again);
  } else {
    r.x = x;
    r.objval = obj;
    r.pool.assign(1, x);
    r.poolobj.assign(1, obj);
    r.solcount = 1;
  }
  r.nodecount = nodes;
  r.itercount = iters;
  ctx.log("The optimum is not proven: reported as suboptimal\n");
  r.status = XRV_SUBOPTIMAL;
  r.objbound = r.objboundc = ctx.sense > 0 ? -XRV_INFINITY : XRV_INFINITY;
  r.mipgap = XRV_INFINITY;
}

double EngineSolve::fixed_lp_bound(const ModelStore &store, const std::vector<double> &x, double tol,
                                   std::vector<double> &point, std::vector<double> &ray, double *passed) {
  const ParamIds &P = param_ids();
  ModelStore d = store;
  for (int j = 0; j < d.numvars(); ++j)
    if (integral(d.vtype[(size_t)j])) {
      d.lb[(size_t)j] = d.ub[(size_t)j] = std::round(x[(size_t)j]);
      d.vtype[(size_t)j] = XRV_CONTINUOUS;
    }
  XRVenv quiet(job.env->params);
  quiet.params.num[P.OutputFlag] = 0;
  quiet.params.num[P.OptimalityTol] = tol;
  Plan lp;
  lp.kind = model_kind(d);
  SolveResult dr;
  const double none = -ctx.sense * XRV_INFINITY;
  if (highs_solve_derived(job, d, quiet, lp, ctx.sense, dr, &ctx) != 0 || ctx.stopping())
    return std::numeric_limits<double>::quiet_NaN();
  if (dr.status == XRV_UNBOUNDED && (int)dr.unbdray.size() >= store.numvars()) {
    // Unbounded with the answer's integer columns: a ray of the model from
    // the answer's point, once checked.
    std::vector<double> d2(dr.unbdray.begin(), dr.unbdray.begin() + store.numvars());
    if (improving_ray(store, ctx.sense, x.data(), d2, true, true, ctx.lazy_constraints())) ray = std::move(d2);
    return none;
  }
  // Any other answer but an optimum with duals leaves the answer unproven.
  if (dr.status != XRV_OPTIMAL || !dr.has_dual) return none;
  point = dr.x;
  return safe_dual_bound(d, ctx.sense, dr.pi, passed);
}

void EngineSolve::check_dual_bound(ModelStore &store, SolveResult &r, const Variant &v, Voice voice,
                                   bool bound_apart) {
  if (store.qobj.size() > 0 || store.numqconstrs() > 0 || !(std::fabs(r.objval) < XRV_INFINITY)) return;
  const double tol = r.dual_tol;
  if (!(tol > 0)) return;
  // An LP's optimum to 1e-6 of its objective, or of its largest cost that
  // decides the answer where that is smaller than 1 (a model whose costs are
  // all 1e-8 is held as one whose costs are 1 is), beyond the bound's own
  // rounding floor (an objective without costs); a MILP's within the
  // tolerance of its objective values.
  const double allowed = r.is_mip ? objective_tolerance(r.objval)
                                  : 1e-6 * std::max(std::fabs(r.objval), std::min(1.0, deciding_cost(store))) + 1e-290;
  double bound = r.objbound;
  // The largest reduced cost over a side without room that the bound took
  // for the engine's rounding (safe_dual_bound).
  double passed = 0.0;
  std::vector<double> point;
  if (bound_apart) {
    // The engine's own bound is short already (the bound check).
    if (!r.is_mip || !plan.units.empty()) return;
  } else if (!r.is_mip) {
    if (!r.has_dual || !plan.units.empty()) return;
    bound = safe_dual_bound(store, ctx.sense, r.pi, &passed);
  } else {
    // The MILP's own LPs give no duals here: the LP at the answer's
    // integer columns stands for them.  Only columns that can move far
    // enough for the tolerance to matter make it worth its solve.
    if (!plan.units.empty()) return;
    bool far = false;
    for (int j = 0; j < store.numvars() && !far; ++j) {
      if (integral(store.vtype[(size_t)j])) continue;
      double lo, up;
      store.column_bounds(j, &lo, &up);
      far = !(up - lo < XRV_INFINITY) || tol / r.obj_scale * (up - lo) > allowed;
    }
    if (!far) return;
    std::vector<double> ray;
    bound = fixed_lp_bound(store, r.x, tol, point, ray, &passed);
    if (std::isnan(bound)) return;
    if (!ray.empty()) {
      ctx.log(format("%s calls the objective %.10g optimal, but the LP with its integer columns fixed has an "
                     "improving ray, checked from its point: the model is unbounded\n",
                     engine_name(plan.engine), r.objval));
      r.set_no_answer(XRV_UNBOUNDED, ctx.sense);
      r.unbounded_unchecked = false;
      return;
    }
  }
  const char *whose = r.is_mip ? "the duals of its LP with the integer columns fixed" : "its duals";
  const bool meets = !bound_apart && ctx.sense * (r.objval - bound) <= allowed;
  // A bound that meets the objective only because a reduced cost over a
  // side without room passed for rounding holds only if it is rounding:
  // costs of 1e7 - 1e-8 and -1e7 on free columns tied by x = z leave
  // 9.3e-9 a unit along them, which no duals make 0 and which the engine at
  // 1e-7 took for zero.  Where a tighter run can resolve that cost (above
  // the tightest tolerance, in the engine's units), one at a tenth of it
  // confirms the answer first, an LP's without presolve (which sums the
  // costs of columns it substitutes: along a chain of costs of 2.5e7 it
  // lost a rest of 1.9e-9 a unit at every tolerance), and its own answer
  // stands; a run that is the tighter one already, or at the tightest
  // tolerance, is taken at its word.  The rests of 1e-16 to 1e-11 the
  // engine's arithmetic leaves on public LPs ask for no second run.
  const bool tighter = std::isnan(v.dual_tol) && tol > kTightestDualTolerance;
  const double rest = passed * r.obj_scale;
  const bool unsure = tighter && rest > kTightestDualTolerance;
  const bool unconfirmed = meets && unsure;
  if (meets && !unconfirmed) return;
  if (tighter && !ctx.stopping() && ctx.time_left() > 0.0) {
    const double tight = std::max(kTightestDualTolerance, unconfirmed ? std::min(tol / 100, rest / 10) : tol / 100);
    if (bound_apart)
      ctx.log(format("Solving again with a dual tolerance of %.0e\n", tight));
    else if (unconfirmed)
      ctx.log(format("%s calls the objective %.10g optimal, but %s bound it there only with a reduced cost of "
                     "%.2e over a column without room taken for rounding: solving again with a dual tolerance "
                     "of %.0e%s\n",
                     engine_name(plan.engine), r.objval, whose, passed, tight,
                     r.is_mip ? "" : " and without presolve"));
    else
      ctx.log(format("%s calls the objective %.10g optimal, but %s bound it only at %.10g whatever the "
                     "tolerances: solving again with a dual tolerance of %.0e\n",
                     engine_name(plan.engine), r.objval, whose, bound, tight));
    Variant again = v;
    again.dual_tol = tight;
    if (unconfirmed && !r.is_mip) again.presolve_off = true;
    SolveResult r2;
    r2.is_mip = r.is_mip;
    const EngineOutcome o = solve(store, r2, again, voice);
    // (A confirming run that reaches no verdict, as the engine may at a
    // tolerance near its arithmetic's rounding of the costs, confirms
    // nothing: the answer is not proven.)
    if (o.answered() && r2.solcount > 0 && (int)r2.x.size() >= store.numvars() &&
        !(unconfirmed && r2.status == XRV_NUMERIC)) {
      r2.itercount += r.itercount;
      r2.nodecount += r.nodecount;
      r = std::move(r2);
      return;
    }
    // The tighter run calls the model unbounded (or infeasible or
    // unbounded) where no duals bounded it but by an allowance, and the
    // answer's point is one of the model: the verdict goes to the unbounded
    // proof (a checked ray from that point), which reports what it cannot
    // prove as SUBOPTIMAL at the point.
    if (o.answered() && (r2.status == XRV_UNBOUNDED || r2.status == XRV_INF_OR_UNBD) &&
        (passed > 0.0 || !(std::fabs(bound) < XRV_INFINITY)) && !rows_bound_open_columns(store)) {
      ctx.log(format("Solved again, %s calls the model %s: its point is one of the model, and the verdict "
                     "needs its proof\n",
                     engine_name(plan.engine), r2.status == XRV_UNBOUNDED ? "unbounded" : "infeasible or unbounded"));
      r.status = XRV_UNBOUNDED;
      r.unbounded_unchecked = true;
      r.unbdray = std::move(r2.unbdray);
      r.has_ray = false;
      r.objbound = r.objboundc = ctx.sense > 0 ? -XRV_INFINITY : XRV_INFINITY;
      r.mipgap = XRV_INFINITY;
      r.itercount += r2.itercount;
      r.nodecount += r2.nodecount;
      return;
    }
  }
  if (bound_apart) return;  // SUBOPTIMAL already
  // Not proven: the best point known, with the bound that holds (none
  // where it stood by an allowance that no run confirmed).
  if (unsure) bound = ctx.sense > 0 ? -XRV_INFINITY : XRV_INFINITY;
  const double at_point = point.empty() ? r.objval : ctx.objective_of(point.data());
  if (ctx.sense * (at_point - r.objval) < 0 && !miss(point.data())) {
    r.x = point;
    r.objval = at_point;
    r.pool.insert(r.pool.begin(), point);
    r.poolobj.insert(r.poolobj.begin(), r.objval);
  }
  if (unconfirmed)
    ctx.log(format("The optimum is not proven: %s bound it there only with a reduced cost of %.2e over a column "
                   "without room taken for rounding; reported as suboptimal\n",
                   whose, passed));
  else
    ctx.log(format("The optimum is not proven: %s bound it only at %.10g whatever the tolerances; reported as "
                   "suboptimal\n",
                   whose, bound));
  r.status = XRV_SUBOPTIMAL;
  if (r.is_mip) {
    r.objbound = r.objboundc = ctx.sense > 0 ? -XRV_INFINITY : XRV_INFINITY;
    r.mipgap = XRV_INFINITY;
  } else {
    r.objbound = r.objboundc = bound;
  }
}

void EngineSolve::check_farkas(const ModelStore &store, SolveResult &r) {
  if (r.has_farkas || r.farkasdual.empty()) return;
  std::vector<double> ray;
  ray.swap(r.farkasdual);
  if (!farkas_certificate(store, ray, r.farkasdual, r.farkasproof)) {
    r.farkasdual.clear();
    return;
  }
  r.has_farkas = true;
  r.infeasible_certified = true;
  if (r.status == XRV_INF_OR_UNBD) {
    ctx.log("A Farkas certificate proves the model infeasible\n");
    r.status = XRV_INFEASIBLE;
  }
}

PointMiss EngineSolve::check_point(ModelStore &store, SolveResult &r, const Variant &v) {
  const PointMiss m = miss(r.x.data());
  // Other pool solutions that miss leave the pool (the first one is
  // polished below, or stays).
  if (r.pool.size() > 1)
    r.filter_pool([&](size_t k) { return k == 0 || !miss(r.pool[k].data()); });
  if (!m) return m;
  const int n = store.numvars();
  if (!v.fix && !ctx.stopping()) {
    std::vector<double> fix((size_t)n, XRV_UNDEFINED);
    for (int j = 0; j < n; ++j) {
      const char t = store.vtype[j];
      if (integral(t)) fix[j] = std::round(r.x[j]);
      if ((t == XRV_SEMICONT || t == XRV_SEMIINT) && std::fabs(r.x[j]) <= tol.feas) fix[j] = 0.0;
    }
    const ParamIds &P = param_ids();
    XRVenv tight(job.env->params);
    tight.params.num[P.OutputFlag] = 0;
    tight.params.num[P.FeasibilityTol] = std::max(1e-9, tol.feas / 100);
    tight.params.num[P.IntFeasTol] = std::max(1e-9, tol.integrality / 100);
    SolveResult pr;
    pr.is_mip = r.is_mip;
    Variant fixed = v;
    fixed.fix = &fix;
    fixed.no_start = true;
    const XRVcallback cb = ctx.cb;
    ctx.cb = nullptr;
    EngineOutcome po = run(store, &tight, pr, fixed);
    ctx.cb = cb;
    if (po.answered() && pr.status == XRV_OPTIMAL && pr.solcount > 0 && !miss(pr.x.data())) {
      ctx.log(format("Polished the solution: it missed %s %d by %.2e, more than the tolerances allow; "
                     "objective %.10e after polishing\n",
                     m.what, m.index, m.amount, pr.objval));
      r.x = pr.x;
      r.objval = pr.objval;
      r.pool[0] = pr.x;
      r.poolobj[0] = pr.objval;
      r.itercount += pr.itercount;
      return PointMiss();
    }
  }
  return m;
}

double EngineSolve::gap_allowed(double obj, double bound, const double *x) const {
  return xrv::gap_allowed(job.env, *job.store, obj, bound, x);
}

double EngineSolve::gap_asked(double obj, double bound, const double *x) const {
  return xrv::gap_asked(job.env, *job.store, obj, bound, x);
}

double EngineSolve::objective_tolerance(double obj) const {
  return xrv::objective_tolerance(job.env, *job.store, obj);
}

double EngineSolve::tangent_bound(const ModelStore &store, const std::vector<double> &x) {
  const int n = store.numvars(), sense = ctx.sense;
  const double none = -sense * XRV_INFINITY;
  std::string why;
  if (store.qobj.size() == 0 || !store.pwlobj.empty() || (int)x.size() < n || store.numgenconstrs() > 0 ||
      objective_convexity(store, 0.0, &why) != 0)
    return none;
  ModelStore d = store;
  d.flush_column_entries();
  // The objective's gradient at x.
  std::vector<double> g(store.obj.begin(), store.obj.end());
  g.resize((size_t)n, 0.0);
  const QuadTerms &q = store.qobj;
  for (size_t k = 0; k < q.size(); ++k) {
    g[(size_t)q.row[k]] += q.val[k] * x[(size_t)q.col[k]];
    g[(size_t)q.col[k]] += q.val[k] * x[(size_t)q.row[k]];
  }
  // Convex quadratic rows by their tangents at x (each holds the row's
  // points), the others left out.
  std::vector<int> ind;
  std::vector<double> val;
  for (int i = 0; i < store.numqconstrs(); ++i) {
    const QConstrData &c = store.qconstrs[(size_t)i];
    if (qconstr_convexity(store, i, 0.0, &why) != 0) continue;
    std::vector<double> grad((size_t)n, 0.0);
    double at = 0.0;
    for (size_t k = 0; k < c.lind.size(); ++k) {
      grad[(size_t)c.lind[k]] += c.lval[k];
      at += c.lval[k] * x[(size_t)c.lind[k]];
    }
    for (size_t k = 0; k < c.q.size(); ++k) {
      const int a = c.q.row[k], b = c.q.col[k];
      grad[(size_t)a] += c.q.val[k] * x[(size_t)b];
      grad[(size_t)b] += c.q.val[k] * x[(size_t)a];
      at += c.q.val[k] * x[(size_t)a] * x[(size_t)b];
    }
    ind.clear();
    val.clear();
    double shift = 0.0;
    for (int j = 0; j < n; ++j)
      if (grad[(size_t)j] != 0.0) {
        ind.push_back(j);
        val.push_back(grad[(size_t)j]);
        shift += grad[(size_t)j] * x[(size_t)j];
      }
    d.append_row((int)ind.size(), ind.data(), val.data(), c.sense, c.rhs - at + shift, nullptr);
  }
  d.qconstrs.clear();
  d.qcnames = NameList();
  d.sos.clear();
  d.qobj = QuadTerms();
  d.objcon = 0.0;
  d.obj = g;
  d.start.clear();
  d.vbasis.clear();
  d.cbasis.clear();
  for (int j = 0; j < n; ++j) {
    double lo, up;
    store.value_range(j, &lo, &up);
    d.lb[(size_t)j] = lo;
    d.ub[(size_t)j] = up;
    d.vtype[(size_t)j] = XRV_CONTINUOUS;
  }
  const ParamIds &P = param_ids();
  XRVenv quiet(job.env->params);
  quiet.params.num[P.OutputFlag] = 0;
  Plan lp;
  lp.kind = model_kind(d);
  SolveResult dr;
  if (highs_solve_derived(job, d, quiet, lp, sense, dr, &ctx) != 0 || ctx.stopping() || dr.status != XRV_OPTIMAL ||
      !dr.has_dual)
    return none;
  const double lin = safe_dual_bound(d, sense, dr.pi);
  if (!(std::fabs(lin) < XRV_INFINITY)) return none;
  double shift = 0.0;
  for (int j = 0; j < n; ++j) shift += g[(size_t)j] * x[(size_t)j];
  return ctx.objective_of(x.data()) - shift + lin;
}

bool EngineSolve::tangent_proves(const ModelStore &store, SolveResult &r) {
  // A convex quadratic objective's tangent at the answer, or at the point
  // the answer stands for (its values within the feasibility tolerance of
  // 0 at 0, its integers rounded), may bound it there (tangent_bound): the
  // bound then holds whatever the search resolved.
  const int sense = ctx.sense;
  if (store.qobj.size() == 0 || ctx.stopping() || r.solcount == 0 || (int)r.x.size() < store.numvars() ||
      !(std::fabs(r.objval) < XRV_INFINITY))
    return false;
  std::vector<double> at = r.x;
  for (int j = 0; j < store.numvars(); ++j) {
    double &xj = at[(size_t)j];
    if (integral(store.vtype[(size_t)j])) xj = std::round(xj);
    else if (std::fabs(xj) <= tol.feas) xj = 0.0;
  }
  const bool other = at != r.x && !miss(at.data());
  for (const std::vector<double> *p : {&r.x, other ? &at : nullptr}) {
    if (!p) continue;
    const double obj = ctx.objective_of(p->data());
    if (sense * (obj - r.objval) > objective_tolerance(r.objval)) continue;
    const double tb = tangent_bound(store, *p);
    if (!(std::fabs(tb) < XRV_INFINITY) || sense * (obj - tb) > gap_allowed(obj, tb, p->data()) * (1 + 1e-9))
      continue;
    ctx.log(format("The objective's tangent at %s bounds it at %.10g: the answer is proven\n",
                   p == &r.x ? "the answer" : "the point the answer stands for", tb));
    if (p != &r.x) {
      r.x = *p;
      r.objval = obj;
      if (!r.pool.empty()) r.pool[0] = r.x, r.poolobj[0] = obj;
    }
    r.objbound = r.objboundc = sense * (tb - r.objval) > 0 ? r.objval : tb;
    r.mipgap = SolveResult::gap_of(r.objval, r.objbound);
    r.status = XRV_OPTIMAL;
    return true;
  }
  return false;
}

bool EngineSolve::check_bound(ModelStore &store, SolveResult &r, const Variant &v, Voice voice) {
  const int sense = ctx.sense;
  if (!(std::fabs(r.objval) < XRV_INFINITY)) return true;
  // A bound beyond a feasible point's objective within the tolerances is
  // met there; further beyond, it is no bound (SCIP, taking a cost of
  // -2.8e-10 for zero, bounded an unbounded MIQP at -3 beside its own point
  // at -14.96, and that bound moved to the point made it OPTIMAL).
  if (sense * (r.objbound - r.objval) > objective_tolerance(r.objval)) {
    ctx.log(format("%s bounds the objective at %.10g, beyond its own point's %.10g: no bound is taken\n",
                   engine_name(plan.engine), r.objbound, r.objval));
    r.objbound = r.objboundc = -sense * XRV_INFINITY;
  } else if (sense * (r.objbound - r.objval) > 0) {
    r.objbound = r.objboundc = r.objval;
  }
  r.mipgap = r.is_mip || plan.engine == Engine::SCIP ? SolveResult::gap_of(r.objval, r.objbound) : 0.0;
  // SCIP's presolve adds up the costs along columns that equations tie
  // together: a rest within their rounding may become zero there, and an
  // open direction none (costs of -1.694e7 and -2.541e7 cancelling to
  // 2e-9 along four free columns: OPTIMAL -18450 for a model without
  // bound; capped at 1e9, 7.45e-9 a unit left the optimum 7.45 below its
  // answer).  Its bound rests on that sum where the rest moves the
  // objective by more than the gap over the chain's room from the answer:
  // it is no bound, whatever the status (an answer whose point the checks
  // did not take kept it, and a point polished onto it was OPTIMAL).
  const double *point = (int)r.x.size() >= store.numvars() ? r.x.data() : nullptr;
  if (plan.engine == Engine::SCIP && std::fabs(r.objbound) < XRV_INFINITY &&
      cancelled_chain_move(store, ctx.lazy_constraints(), sense, point) > gap_allowed(r.objval, r.objval, point)) {
    ctx.log("Costs cancel along free columns that equations tie together to a rest within their rounding, which "
            "SCIP's presolve may take for zero: its bound is not taken\n");
    if (r.status == XRV_OPTIMAL) r.status = XRV_SUBOPTIMAL;
    r.objbound = r.objboundc = -sense * XRV_INFINITY;
    r.mipgap = XRV_INFINITY;
    return true;
  }
  if (r.status != XRV_OPTIMAL || !(r.is_mip || plan.engine == Engine::SCIP)) return true;
  const double diff = std::fabs(r.objval - r.objbound);
  const double *at = r.x.size() >= store.obj.size() ? r.x.data() : nullptr;
  const double allowed = gap_allowed(r.objval, r.objbound, at), asked = gap_asked(r.objval, r.objbound, at);
  // The engine's search closes a node whose bound lies within its objective
  // resolution of the incumbent's objective: its bound holds to that much
  // only, and a better point may lie there (over costs of 1e-9 beside a
  // penalty of 1 in a row, HiGHS called set covers optimal at ten times
  // their optimum with that bound; at MIPGap 0, set covers with costs
  // 1..5 perturbed by 3e-7 above it, the bound too).  Unless the objective
  // moves in steps beyond it, or the costs over the columns' ranges bound
  // it within the gap, the engine must resolve the gap asked: solved again
  // with its objective scaled up so that it does, as far as the costs
  // allow; else the answer is no proven optimum.
  const double res = r.obj_scale > 0 ? r.obj_resolution / r.obj_scale : 0.0;
  const double floor = objective_floor(store);
  const bool floor_proves = std::fabs(floor) < XRV_INFINITY && sense * (r.objval - floor) <= asked * (1 + 1e-9);
  const bool blurred = res > asked && !floor_proves && !(objective_step(store) > 2 * res);
  if (diff <= allowed * (1 + 1e-9) && !blurred) return true;
  if (tangent_proves(store, r)) return true;
  if (blurred && diff <= std::max(res, allowed) * (1 + 1e-9) && std::isnan(v.obj_scale) && !ctx.stopping() &&
      ctx.time_left() > 0.0) {
    // The scale that fits the resolution the engine may have there (SCIP's
    // epsilon rises with the costs it lifts: at an epsilon of 1.3e-10 from a
    // net cost of 2.6e-10, the scale of 8 that fitted it took the cost past
    // the default epsilon, and the answer at 0 stayed unresolved).
    const double top = std::max(res, r.obj_resolution_top / r.obj_scale);
    const double scale =
        fitting_objective_scale(r.obj_scale, top, asked, largest_objective_scale(store), kResolutionMargin);
    if (scale > r.obj_scale) {
      ctx.log(format("%s closes nodes within %.1e of its incumbent, more than the gap allows at the objective "
                     "%.10e: solving again with the objective times %g\n",
                     engine_name(plan.engine), res, r.objval, scale));
      // A fresh solve: started from the first answer's point, HiGHS
      // restarted ten times on lotsize (four times as long as a cold run),
      // and SCIP took a point 1e-8 outside a bound that the larger scale
      // made worth 6.5e-4 for its optimum.
      // It gets a budget of nodes: SCIP's cuts leave an objective held by
      // its epigraph row apart from its bound by what their least efficacy
      // allows, and at a finer gap it branched without end (a convex QP of
      // one column, min 64 (z + 1000 z^2): no end in 40,000 nodes).
      Variant again = v;
      again.obj_scale = scale;
      again.node_limit = std::min(v.node_limit, std::max(1000.0, 3 * r.nodecount));
      SolveResult r2;
      r2.is_mip = r.is_mip;
      const EngineOutcome o = solve(store, r2, again, voice);
      if (o.answered() && r2.status == XRV_NODE_LIMIT && r2.nodecount < job.env->getd(param_ids().NodeLimit) &&
          !ctx.stopping()) {
        ctx.log("The search at that scale ran out of its budget of nodes: reported as suboptimal\n");
        r2.status = XRV_SUBOPTIMAL;
      }
      // Not proven there either: the objective's tangent at its point may.
      if (o.answered() && r2.status != XRV_OPTIMAL && r2.status != XRV_UNBOUNDED) (void)tangent_proves(store, r2);
      // At a scale where the costs count, the model may show itself
      // unbounded (a verdict the driver proves where the engine did not).
      if (o.answered() && r2.status == XRV_UNBOUNDED) {
        r2.itercount += r.itercount;
        r2.nodecount += r.nodecount;
        r = std::move(r2);
        return true;
      }
      if (o.answered() && r2.solcount > 0 && (int)r2.x.size() >= store.numvars()) {
        // The first answer's point, where it beats the second's (and a
        // bound of the second it beats beyond the tolerances is none).
        if (sense * (r.objval - r2.objval) < -objective_tolerance(r2.objval) && !miss(r.x.data())) {
          if (sense * (r2.objbound - r.objval) > objective_tolerance(r.objval)) {
            ctx.log(format("The first answer's point (objective %.10g) beats the bound %.10g of the second: no "
                           "bound is taken\n",
                           r.objval, r2.objbound));
            if (r2.status == XRV_OPTIMAL) r2.status = XRV_SUBOPTIMAL;
            r2.objbound = r2.objboundc = -sense * XRV_INFINITY;
          }
          r2.x = r.x;
          r2.objval = r.objval;
          r2.pool.insert(r2.pool.begin(), r.x);
          r2.poolobj.insert(r2.poolobj.begin(), r.objval);
          r2.solcount = (int)r2.pool.size();
          r2.mipgap = SolveResult::gap_of(r2.objval, r2.objbound);
        }
        r2.itercount += r.itercount;
        r2.nodecount += r.nodecount;
        r = std::move(r2);
        return true;
      }
    }
  }
  if (diff <= allowed * (1 + 1e-9)) {
    // Within the gap, but only to the engine's resolution, whose LPs did
    // not resolve the costs either: the bound the costs give over the
    // columns' ranges, if any.
    const double bound = std::fabs(floor) < XRV_INFINITY ? floor : -sense * XRV_INFINITY;
    ctx.log(format("Warning: %s closes nodes within %.1e of its incumbent, more than the gap allows at the "
                   "objective %.10e, and no scale of the objective resolves it: reported as suboptimal\n",
                   engine_name(plan.engine), res, r.objval));
    r.objbound = r.objboundc = bound;
    r.mipgap = SolveResult::gap_of(r.objval, bound);
    r.status = XRV_SUBOPTIMAL;
    return true;
  }
  ctx.log(format("Warning: %s calls the solution optimal with the objective %.10e and the bound "
                 "%.10e, further apart than the gap allows; reported as suboptimal\n",
                 engine_name(plan.engine), r.objval, r.objbound));
  r.status = XRV_SUBOPTIMAL;
  return false;
}

}  // namespace xrv
