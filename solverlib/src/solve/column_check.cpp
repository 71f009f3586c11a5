// The single-column check of an OPTIMAL answer (engine_solve.h, step 6):
// a column of the linear part alone, or an operand of general constraints
// with the results that follow it (followers.h), moved to a better point;
// a column without a bound on one side along a checked improving ray.
// One pass over the matrix per answer, a move per operand's bound (at most
// kMaxFollowerMoves) and a few ray checks (kMaxColumnRays): the check
// stays cheap beside the engine's solve.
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

namespace {

// Operands of general constraints moved to a bound, and rays along single
// columns, tried per answer (the single-column check's cost stays small).
constexpr int kMaxFollowerMoves = 100;
constexpr int kMaxColumnRays = 20;

}  // namespace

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
  std::vector<std::vector<std::pair<int, double>>> lazy_of(lazy.empty() ? 0 : (size_t)n);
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
    if (!(t > 0)) continue;  // at its bound: neither its rows nor the rounding below give it room
    for (int64_t k = cc.beg[(size_t)j]; k < cc.beg[(size_t)j + 1] && t > 0; ++k) {
      double rlo, rup;
      const int i = cc.row[(size_t)k];
      row_sides(store, i, &rlo, &rup);
      t = std::min(t, room(act[(size_t)i], rlo, rup, dir * cc.val[(size_t)k]));
    }
    if (!lazy.empty())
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
    if (takes_whole_values(type)) lo = std::ceil(lo - 1e-9), up = std::floor(up + 1e-9);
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
  // Where a callback adds lazy rows, one it adds further out may hold the
  // ray: it proves nothing there (cone_ray, unbounded_proof.h).
  if ((int)r.x.size() < n || (plan.lazy && ctx.cb)) return false;
  const std::vector<SideRow> lazy = ctx.lazy_constraints();
  bool has_int = false;
  for (int j = 0; j < n; ++j) has_int = has_int || takes_whole_values(store.vtype[(size_t)j]);
  std::vector<char> quadratic((size_t)n, 0);
  for (size_t k = 0; k < store.qobj.size(); ++k) quadratic[(size_t)store.qobj.row[k]] = quadratic[(size_t)store.qobj.col[k]] = 1;
  const OperandIndex ops(store);
  store.ensure_column_cache();
  const auto &cc = store.colcache;
  const double sense = ctx.sense;
  std::vector<std::pair<int, double>> dir_terms;
  int tries = 0;
  // Tries the direction `dir` along column j: 1 where it is a checked
  // improving ray, -1 where the tries are spent, 0 otherwise.
  auto try_ray = [&](int j, int dir) {
    // The column's own rows: a finite side its move goes towards stops it.
    bool blocked = false;
    for (int64_t k = cc.beg[(size_t)j]; k < cc.beg[(size_t)j + 1] && !blocked; ++k) {
      double rlo, rup;
      row_sides(store, cc.row[(size_t)k], &rlo, &rup);
      const double delta = dir * cc.val[(size_t)k];
      blocked = (delta > 0 && rup < XRV_INFINITY) || (delta < 0 && rlo > -XRV_INFINITY);
    }
    if (blocked || !follower_direction(store, ops, j, dir, dir_terms)) return 0;
    // The objective must fall along it (to first order, or through a
    // quadratic term, which the ray checker judges).
    double slope = 0;
    bool quad = false;
    for (const auto &t : dir_terms) {
      slope += store.obj[(size_t)t.first] * t.second;
      quad = quad || quadratic[(size_t)t.first];
    }
    if (!(ctx.sense * slope < 0) && !quad) return 0;
    if (++tries > kMaxColumnRays) return -1;
    if (!follower_ray_start(store, ops, r.x, j, dir, from) || miss(from.data())) return 0;
    d.assign((size_t)n, 0.0);
    for (const auto &t : dir_terms) d[(size_t)t.first] += t.second;
    if (!improving_ray(store, ctx.sense, from.data(), d, true, has_int, lazy)) return 0;
    clean_direction(store, d);
    col = j;
    return 1;
  };
  for (int j = 0; j < n; ++j) {
    if ((j & 1023) == 0 && out_of_time()) return false;
    double lo, up;
    store.column_bounds(j, &lo, &up);
    // A column that moves alone, outside the quadratic terms, is a ray
    // only towards the side its cost falls to (as its slope says).
    if (!ops.operand(j) && !quadratic[(size_t)j]) {
      const double c = sense * store.obj[(size_t)j];
      const int dir = c < 0 ? 1 : -1;
      if (!(c < 0 || c > 0) || (dir > 0 ? up < XRV_INFINITY : lo > -XRV_INFINITY)) continue;
      if (const int found = try_ray(j, dir)) return found > 0;
      continue;
    }
    for (int dir : {1, -1}) {
      if (dir > 0 ? up < XRV_INFINITY : lo > -XRV_INFINITY) continue;
      if (const int found = try_ray(j, dir)) return found > 0;
    }
  }
  return false;
}

// step: single-column check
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
  const EngineOutcome o = this->again(Again::FromPoint, from, again, w, voice, job.env);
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

}  // namespace xrv
