// The bound check of an answer (engine_solve.h, step 5): a bound beyond
// the point's objective is none; an OPTIMAL answer's bound must lie within
// the gap (verdict.h) at a resolution of the engine's search that resolves
// it (SolveResult::obj_resolution; resolution_meets_gap), or an
// objective's tangent, its steps or its floor over the columns' ranges must
// prove it; else the run is made again at the scale of the objective that
// resolves it (EngineSolve::again), with a budget of nodes, else the answer
// is SUBOPTIMAL with the bound that holds.
#include "solve/engine_solve.h"

#include "engines/highs/highs_engine.h"
#include "engines/scip/scip_engine.h"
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
  SolveResult dr;
  if (highs_solve_quietly(job, d, sense, dr, &ctx) != 0 || ctx.stopping() || dr.status != XRV_OPTIMAL || !dr.has_dual)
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
    if (takes_whole_values(store.vtype[(size_t)j])) xj = std::round(xj);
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

// step: bound check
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
  // it within the gap, or what is asked is a positive absolute gap that the
  // resolution meets (resolution_meets_gap), the engine must resolve
  // the gap asked, and an objective it holds through a row that row's
  // feasibility tolerance within the gap allowed: else solved again with
  // its objective scaled up so that it does, as far as the costs allow; else
  // the answer is no proven optimum.
  const Resolution rs = resolution_of(r);
  const double floor = objective_floor(store);
  const bool floor_proves = std::fabs(floor) < XRV_INFINITY && sense * (r.objval - floor) <= asked * (1 + 1e-9);
  const bool met = resolution_meets_gap(job.env, *job.store, r);
  const bool blurred = !met && !floor_proves && rs.short_of(asked, allowed) && !(objective_step(store) > 2 * rs.all());
  // (Within the engine's resolution of a positive absolute gap it is met:
  // answer_gap_allowed.)
  if (diff <= answer_gap_allowed(job.env, *job.store, r) * (1 + 1e-9) && !blurred) return true;
  if (tangent_proves(store, r)) return true;
  if (blurred && diff <= std::max(rs.all(), allowed) * (1 + 1e-9) && std::isnan(v.obj_scale) && !ctx.stopping() &&
      ctx.time_left() > 0.0) {
    // The scale that fits the resolution the engine may have there (SCIP's
    // epsilon rises with the costs it lifts: at an epsilon of 1.3e-10 from a
    // net cost of 2.6e-10, the scale of 8 that fitted it took the cost past
    // the default epsilon, and the answer at 0 stayed unresolved).
    const double limit = largest_objective_scale(store);
    const double top = std::max(rs.search, (r.obj_resolution_top - r.obj_row_resolution) / r.obj_scale);
    const double scale = fitting_objective_scale(r.obj_scale, top, asked, limit, kResolutionMargin);
    // An objective held by a row (SCIP's epigraph row) is resolved by the
    // engine's feasibility tolerance, down to its least, and beyond that by
    // the scale (Variant::row_gap).
    const bool row_short =
        rs.row > allowed && (r.obj_row_resolution > kScipLeastFeastol || r.obj_scale < limit);
    if (scale > r.obj_scale || row_short) {
      ctx.log(format("%s closes nodes within %.1e of its incumbent, more than the gap allows at the objective "
                     "%.10e: solving again with the objective times %g%s\n",
                     engine_name(plan.engine), rs.all(), r.objval, scale,
                     row_short ? format(", its row resolving %.1e", allowed / kResolutionMargin).c_str() : ""));
      // A fresh solve: started from the first answer's point, HiGHS
      // restarted ten times on lotsize (four times as long as a cold run),
      // and SCIP took a point 1e-8 outside a bound that the larger scale
      // made worth 6.5e-4 for its optimum.
      // It gets a budget of nodes: SCIP's cuts leave an objective held by
      // its epigraph row apart from its bound by what their least efficacy
      // allows, and at a finer gap it branched without end (a convex QP of
      // one column, min 64 (z + 1000 z^2): no end in 40,000 nodes).
      Variant w = v;
      w.obj_scale = scale;
      if (row_short) w.row_gap = std::min(allowed / kResolutionMargin, v.row_gap > 0.0 ? v.row_gap : XRV_INFINITY);
      w.node_limit = std::min(v.node_limit, std::max(1000.0, 3 * r.nodecount));
      SolveResult r2;
      r2.is_mip = r.is_mip;
      const EngineOutcome o = again(Again::ResolvingScale, store, r2, w, voice, job.env);
      if (o.answered() && r2.status == XRV_NODE_LIMIT && r2.nodecount < job.env->getd(param_ids().NodeLimit) &&
          !ctx.stopping())
        settle_budget_end(store, r2);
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
      // The second run keeps what the first found: its point, where it
      // beats the second's (a bound of the second it beats beyond the
      // tolerances is none) or the second stopped without one, and with
      // SCIP its bound less its resolution, where the second's is looser
      // (portfolio MIQPs at MIPGap 1e-9 whose second run ended at its time
      // limit 60 % above its bound had the optimum and its bound from the
      // first).
      const bool second_point = r2.solcount > 0 && (int)r2.x.size() >= store.numvars();
      if (o.answered() && (second_point || stopped(r2.status))) {
        if ((!second_point || sense * (r.objval - r2.objval) < -objective_tolerance(r2.objval)) &&
            !miss(r.x.data())) {
          if (second_point && sense * (r2.objbound - r.objval) > objective_tolerance(r.objval)) {
            ctx.log(format("The first answer's point (objective %.10g) beats the bound %.10g of the second: no "
                           "bound is taken\n",
                           r.objval, r2.objbound));
            if (r2.status == XRV_OPTIMAL) r2.status = XRV_SUBOPTIMAL;
            r2.objbound = r2.objboundc = -sense * XRV_INFINITY;
          }
          lead_with(r2, r.x, r.objval, ctx.env, sense);
        }
        const double held = r.objbound - sense * rs.all();
        if (plan.engine == Engine::SCIP && std::fabs(held) < XRV_INFINITY && r2.solcount > 0 &&
            sense * (held - r2.objbound) > 0 && sense * (held - r2.objval) <= objective_tolerance(r2.objval))
          r2.objbound = r2.objboundc = sense * (held - r2.objval) > 0 ? r2.objval : held;
        r2.mipgap = SolveResult::gap_of(r2.objval, r2.objbound);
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
    // columns' ranges, if any (the engine's, less its resolution in the
    // model's units, is none: over a penalty of 2^32 HiGHS's own scaling of
    // the costs took its search's resolution far beyond its tolerance).
    ctx.log(format("Warning: %s closes nodes within %.1e of its incumbent, more than the gap allows at the "
                   "objective %.10e, and no scale of the objective resolves it: reported as suboptimal\n",
                   engine_name(plan.engine), rs.all(), r.objval));
    hold_bound(r, floor);
    r.status = XRV_SUBOPTIMAL;
    return true;
  }
  ctx.log(format("Warning: %s calls the solution optimal with the objective %.10e and the bound "
                 "%.10e, further apart than the gap allows; reported as suboptimal\n",
                 engine_name(plan.engine), r.objval, r.objbound));
  r.status = XRV_SUBOPTIMAL;
  return false;
}

EngineSolve::Resolution EngineSolve::resolution_of(const SolveResult &r) {
  Resolution rs;
  if (!(r.obj_scale > 0)) return rs;
  rs.row = r.obj_row_resolution / r.obj_scale;
  rs.search = std::max(0.0, r.obj_resolution - r.obj_row_resolution) / r.obj_scale;
  return rs;
}

void EngineSolve::hold_bound(SolveResult &r, double floor) const {
  const double bound = std::fabs(floor) < XRV_INFINITY ? floor : -ctx.sense * XRV_INFINITY;
  r.objbound = r.objboundc = bound;
  r.mipgap = SolveResult::gap_of(r.objval, bound);
}

void EngineSolve::settle_budget_end(const ModelStore &store, SolveResult &r) {
  // A search that ran out of its budget of nodes is SUBOPTIMAL with the
  // bound that holds (hold_bound), and the gap says why (its own bound,
  // equal to its objective, said nothing).
  ctx.log("The search at that scale ran out of its budget of nodes: reported as suboptimal\n");
  hold_bound(r, objective_floor(store));
  r.status = XRV_SUBOPTIMAL;
}

}  // namespace xrv
