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
#include "solve/relaxation_gap.h"
#include "solve/resolution_watch.h"
#include "solve/verdict.h"
#include "store/activities.h"
#include "store/value_rule.h"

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

EngineOutcome EngineSolve::again(Again why, ModelStore &store, SolveResult &into, const Variant &w, Voice voice,
                                 XRVenv *env, const Work &before) {
  const bool engine_alone = why == Again::FittingScale || why == Again::WithPresolve ||
                            why == Again::WithoutPresolve || why == Again::DualTol || why == Again::NoPresolve ||
                            why == Again::Polish;
  EngineOutcome out;
  if (engine_alone) {
    const XRVcallback cb = ctx.cb;
    if (voice == Voice::Silent) ctx.cb = nullptr;
    out = run(store, env, into, w);
    ctx.cb = cb;
  } else {
    out = solve(store, into, w, voice);
  }
  into.itercount += before.iters;
  into.baritercount += before.bariters;
  into.nodecount += before.nodes;
  return out;
}

EngineOutcome EngineSolve::solve(ModelStore &store, SolveResult &r, const Variant &asked, Voice voice) {
  const ParamIds &P = param_ids();
  // SCIP's epigraph row of a quadratic objective: the gap it must resolve,
  // where the relaxation tells it before the search (relaxation_gap.h);
  // found once per solve (a box's answers lie above the model's
  // relaxation too).
  Variant v = asked;
  if (plan.engine == Engine::SCIP && std::isnan(v.obj_scale) && std::isnan(v.row_gap) && !v.fix &&
      store.qobj.size() > 0) {
    if (!row_gap_known_) {
      row_gap_ = relaxation_gap(job, ctx, *job.store);
      row_gap_known_ = true;
    }
    v.row_gap = row_gap_;
  }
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
    ctx.lazy_rows_after_dual_reductions = false;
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
    Variant w = v;
    w.obj_scale = watch->scale_to();
    // The nodes searched so far count against NodeLimit.
    w.node_limit = std::min(v.node_limit, std::max(0.0, env->getd(P.NodeLimit) - r.nodecount));
    out = again(Again::FittingScale, store, r, w, voice, env, work_of(r));
  } else if (watch && watch->fired() && r.status == XRV_INTERRUPTED && !ctx.stopping()) {
    r.status = XRV_TIME_LIMIT;  // stopped for the scale, with no time left to solve at it
  }
  // HiGHS's MIP INFEASIBLE stands only where a run with the other presolve
  // setting confirms it, and that run's answer is the answer: from a run
  // without presolve (Presolve 0, or the rule for small costs: 1e7 x0 in
  // [1.2e8, 1.2e8 + 10], 100 x0 + x2 >= 1238.8, 1e7 x2 + 1e7 x3 <= 3.07e8
  // over an integer x0 was called infeasible, and SCIP found x0 = 12), or
  // beside a point it found and rejected, its search's point mapped back
  // through presolve missing the model (by 2.6e-6, free integer columns
  // beside entries of 1.4e-5 on a column whose points lie at 3e8; without
  // presolve it found one at once).  An infeasible MIP whose search found
  // no point at all pays nothing.
  if (plan.engine == Engine::HiGHS && out.answered() && r.status == XRV_INFEASIBLE && !kEngineAlone &&
      !ctx.stopping() && (out.mip_unpresolved || out.rejected > 0.0)) {
    const bool with = out.mip_unpresolved;
    ctx.flush_log();
    ctx.log(with ? std::string("HiGHS calls the MIP infeasible without presolve: confirming with presolve\n")
                 : format("HiGHS calls the MIP infeasible after rejecting a point that misses its model by %.1e once "
                          "mapped back through presolve: confirming without presolve\n",
                          out.rejected));
    Variant w = v;
    w.presolve_on = with;
    w.presolve_off = !with;
    out = again(with ? Again::WithPresolve : Again::WithoutPresolve, store, r, w, voice, env, work_of(r));
    // Otherwise its own answer: a limit, a stop, INF_OR_UNBD, UNBOUNDED or
    // NUMERIC.
    if (out.answered())
      ctx.log(format(r.status == XRV_INFEASIBLE ? "%s the MIP is infeasible too\n"
                     : r.solcount > 0           ? "%s a solution was found: the MIP is feasible\n"
                                                : "%s the verdict is not confirmed\n",
                     with ? "With presolve" : "Without presolve"));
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
    out = again(Again::DualTol, store, r, loose, voice, env, work_of(r));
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
    Variant off = v;
    off.presolve_off = true;
    out = again(Again::NoPresolve, store, r, off, voice, env);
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
  // 3. The objective the engine states at its point (an objective SCIP
  // holds through its epigraph row lies within that row's tolerance of
  // the point's: 1.4e-6 apart at -0.7647 made a convex MIQP SUBOPTIMAL;
  // and any amount on its worse side, where the row is slack: SCIP stated
  // -2015.94 for a point at -2016.06, its bound 1.1e-3 below the point).
  const double row_part = r.obj_scale > 0 ? r.obj_row_resolution / r.obj_scale : 0.0;
  const double stated_apart =
      row_part > 0.0 ? -ctx.sense * (r.engine_obj - r.objval) : std::fabs(r.engine_obj - r.objval);
  if (point && std::isfinite(r.engine_obj) &&
      stated_apart > 1e-6 * std::max(1.0, std::fabs(r.objval)) + row_part) {
    if (!v.no_start && has_start(store) && !ctx.stopping()) {
      ctx.log(format("%s states the objective %.10g for a point whose objective is %.10g: solving "
                     "again without the start\n",
                     engine_name(plan.engine), r.engine_obj, r.objval));
      Variant w = v;
      w.no_start = true;
      return again(Again::NoStart, store, r, w, voice, env);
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
  if (lazy_rows_not_taken(ctx, r) || cut_off) return again(Again::LazyRows, store, r, v, voice, env, work_of(r));
  // Stopped, the lazy rows may have left no solution to check.
  if (r.solcount == 0 || (int)r.x.size() < store.numvars()) return out;
  // step: point check
  std::vector<double> held;  // a polished point not taken (check_point)
  const PointMiss pm = check_point(store, r, v, &held);
  // A SCIP optimum that misses is made again: SCIP's test of a side is
  // relative to the magnitudes (|a - b| / max(|a|, |b|, 1) <= feastol): max
  // n + b with n <= 999999 over n in [0, 10^6] was OPTIMAL at n = 10^6, a
  // whole unit off.  Where its point misses the model within that test, the
  // run is made again with a tolerance that sees the miss, as far as SCIP
  // takes one (feastol_seeing); otherwise without presolve (SCIP's presolve
  // has cut off optima of models it then solved right without it,
  // pure-integer QCPs, its point then missing the model: "best solution is
  // not feasible in original problem").  That run's answer is taken where
  // it has a point (its own checks passed it) or, without one, a verdict.
  if (pm && plan.engine == Engine::SCIP && r.status == XRV_OPTIMAL && !v.fix && !kEngineAlone && !ctx.stopping()) {
    const double sees = std::isnan(v.feastol) ? feastol_seeing(store, r) : std::numeric_limits<double>::quiet_NaN();
    Variant w = v;
    const bool tighten = !std::isnan(sees);
    const bool unpresolve = !tighten && !v.presolve_off && env->geti(P.Presolve) != 0;
    if (tighten) {
      w.feastol = std::max(sees, kScipLeastFeastol);
      ctx.log(format("SCIP's optimum misses %s %d by %.2e, within its test relative to the magnitudes: solving "
                     "again with numerics/feastol %.1e\n",
                     pm.what, pm.index, pm.amount, w.feastol));
    } else if (unpresolve) {
      w.presolve_off = true;
      ctx.log(format("SCIP's optimum misses %s %d by %.2e and could not be polished: solving again without "
                     "presolve\n",
                     pm.what, pm.index, pm.amount));
    }
    if (tighten || unpresolve) {
      SolveResult r2;
      r2.is_mip = r.is_mip;
      const EngineOutcome o =
          again(tighten ? Again::Feastol : Again::NoPresolvePoint, store, r2, w, voice, env, work_of(r));
      const bool verdict =
          r2.status == XRV_INFEASIBLE || r2.status == XRV_INF_OR_UNBD || r2.status == XRV_UNBOUNDED;
      if (o.answered() && (r2.solcount > 0 || verdict)) {
        if (r2.solcount == 0)
          ctx.log(format("So solved, SCIP finds no point and calls the model %s\n",
                         r2.status == XRV_INFEASIBLE    ? "infeasible"
                         : r2.status == XRV_INF_OR_UNBD ? "infeasible or unbounded"
                                                        : "unbounded"));
        r = std::move(r2);
        return o;
      }
    }
  }
  if (pm && !held.empty()) {
    // The runs that could have met the gap did not: the polished point,
    // beyond the gap asked from the engine's bound.
    ctx.log("The polished solution lies beyond the gap asked from SCIP's bound: reported as suboptimal\n");
    r.x = r.pool[0] = held;
    r.objval = r.poolobj[0] = ctx.objective_of(held.data());
    r.status = XRV_SUBOPTIMAL;
  } else if (pm) {
    // No point of the model, whatever the engine's status: it leaves the
    // answer (pool solutions that miss have left already).  An OPTIMAL or
    // SUBOPTIMAL left without a point is NUMERIC; any other status (a
    // limit's, a verdict for the driver's steps) stands without it.
    ctx.log(format("Warning: the solution misses %s %d by %.2e (FeasibilityTol %.0e, IntFeasTol %.0e) and could "
                   "not be polished: it is not a solution\n",
                   pm.what, pm.index, pm.amount, tol.feas, tol.integrality));
    r.filter_pool([](size_t k) { return k > 0; });
    if (r.solcount == 0) {
      if (r.status == XRV_OPTIMAL || r.status == XRV_SUBOPTIMAL) {
        r.set_no_answer(XRV_NUMERIC, ctx.sense);
      } else {
        r.x.clear();
        r.objval = ctx.sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
        r.mipgap = XRV_INFINITY;
      }
      return out;
    }
    r.x = r.pool[0];
    r.objval = r.poolobj[0];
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

double EngineSolve::feastol_seeing(const ModelStore &store, const SolveResult &r) {
  const std::vector<SideRow> lazy = ctx.lazy_constraints();
  const double sees = relative_tolerance_seeing(store, r.x.data(), tol, lazy.empty() ? nullptr : &lazy) / 2;
  const double used = std::min(tol.feas, tol.integrality);
  return sees < used && used > kScipLeastFeastol ? sees : std::numeric_limits<double>::quiet_NaN();
}

PointMiss EngineSolve::check_point(ModelStore &store, SolveResult &r, const Variant &v, std::vector<double> *held) {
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
      if (takes_whole_values(t)) fix[j] = std::round(r.x[j]);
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
    EngineOutcome po = again(Again::Polish, store, pr, fixed, Voice::Silent, &tight);
    if (po.answered() && pr.status == XRV_OPTIMAL && pr.solcount > 0 && !miss(pr.x.data())) {
      // A SCIP optimum that held a row only to SCIP's test, relative to
      // the side's size (feastol_seeing), and that the polish moves beyond
      // the gap asked from its bound (a lazy row of 1.4e8 missed by 2:
      // OPTIMAL 2 below the optimum at MIPGap 1e-9): its search saw the
      // rows that loosely, and the run is made again with a tolerance that
      // sees the miss.
      if (plan.engine == Engine::SCIP && r.status == XRV_OPTIMAL && std::isnan(v.feastol) &&
          std::fabs(r.objbound) < XRV_INFINITY &&
          ctx.sense * (pr.objval - r.objbound) > gap_asked(pr.objval, r.objbound, pr.x.data()) &&
          !std::isnan(feastol_seeing(store, r))) {
        *held = pr.x;
        return m;
      }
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

}  // namespace xrv
