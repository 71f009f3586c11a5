// The dual bound check of an OPTIMAL answer of HiGHS over linear rows
// (engine_solve.h, step 7): a bound that holds whatever the tolerances,
// from an LP's own duals or from the LP of a MILP with its integer columns
// fixed at the answer (certificates.h, safe_dual_bound), must meet the
// objective; else the run is made again with a tighter dual tolerance
// (EngineSolve::again), else the answer is SUBOPTIMAL.
#include "solve/engine_solve.h"

#include "engines/highs/highs_engine.h"
#include "params/param_table.h"
#include "core/magnitudes.h"
#include "solve/certificates.h"
#include "solve/engine_form.h"
#include "solve/followers.h"
#include "solve/units/genconstr_sink.h"
#include "solve/engine_alone.h"
#include "solve/lazy_rows.h"
#include "solve/model_kind.h"
#include "solve/model_scale.h"
#include "solve/open_columns.h"
#include "solve/resolution_watch.h"
#include "solve/verdict.h"
#include "store/activities.h"
#include "store/value_rule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace xrv {

double EngineSolve::fixed_lp_bound(const ModelStore &store, const std::vector<double> &x, double tol,
                                   std::vector<double> &point, std::vector<double> &ray, double *passed) {
  ModelStore d = store;
  for (int j = 0; j < d.numvars(); ++j)
    if (takes_whole_values(d.vtype[(size_t)j])) {
      d.lb[(size_t)j] = d.ub[(size_t)j] = std::round(x[(size_t)j]);
      d.vtype[(size_t)j] = XRV_CONTINUOUS;
    }
  SolveResult dr;
  const double none = -ctx.sense * XRV_INFINITY;
  if (highs_solve_quietly(job, d, ctx.sense, dr, &ctx, tol) != 0 || ctx.stopping())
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

// step: dual bound check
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
  const double allowed = r.is_mip ? xrv::objective_tolerance(job.env, *job.store, r.objval, r.x.data())
                                  : 1e-6 * std::max(std::fabs(r.objval), deciding_cost(store, 1.0)) + 1e-290;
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
    // A column without a finite bound moves as far as the rows leave it
    // (row_ranges: egout's flows, capped by its binaries, paid a solve per
    // answer that could change nothing).
    bool far = false, open = false;
    for (int j = 0; j < store.numvars() && !far; ++j) {
      if (takes_whole_values(store.vtype[(size_t)j])) continue;
      double lo, up;
      store.column_bounds(j, &lo, &up);
      open = open || !(up - lo < XRV_INFINITY);
      far = up - lo < XRV_INFINITY && tol / r.obj_scale * (up - lo) > allowed;
    }
    if (!far && open) {
      std::vector<double> lo, up;
      row_ranges(store, lo, up);
      for (int j = 0; j < store.numvars() && !far; ++j)
        far = !takes_whole_values(store.vtype[(size_t)j]) &&
              !(tol / r.obj_scale * (up[(size_t)j] - lo[(size_t)j]) <= allowed);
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
  // The point of the LP at the answer's integer columns, where it beats
  // the answer: the answer moves there, and the engine's bound no further
  // than it (a chain of free columns whose costs cancel to 4.2e-8 a unit
  // beside costs of 1.2e6: HiGHS without presolve stopped its root LP 6e6
  // units short of the end of the chain, OPTIMAL 0.26 above the optimum
  // with its bound there; the bound held to the gap asked, not beyond the
  // point the check found).
  auto take_point = [&]() {
    const double at_point = point.empty() ? r.objval : ctx.objective_of(point.data());
    if (!(ctx.sense * (at_point - r.objval) < 0) || miss(point.data())) return false;
    lead_with(r, point, at_point, ctx.env, ctx.sense);
    return true;
  };
  if (meets && !unconfirmed) {
    if (take_point() && ctx.sense * (r.objbound - r.objval) > 0) {
      r.objbound = r.objboundc = r.objval;
      r.mipgap = SolveResult::gap_of(r.objval, r.objbound);
    }
    return;
  }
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
    const EngineOutcome o = this->again(Again::TighterDualTol, store, r2, again, voice, job.env);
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
  take_point();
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

}  // namespace xrv
