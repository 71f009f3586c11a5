// SCIP solves of models with columns that have no finite bound: see
// open_columns.h for the rules.
#include "solve/open_columns.h"

#include "core/magnitudes.h"
#include "params/param_table.h"
#include "solve/certificates.h"
#include "solve/engine_form.h"
#include "solve/model_scale.h"
#include "solve/unbounded_proof.h"
#include "solve/verdict.h"
#include "solve/units/genconstr_sink.h"
#include "store/activities.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace xrv {

namespace {

// Implied bounds are taken up to here: below the values the solve refuses,
// with room for their outward margins.
constexpr double kImpliedLimit = 0.99 * kRefusedValue;

// The least budget of nodes of SCIP's solve of the model after the boxes
// found a point, where no time limit ends it (or 100 times the boxes'
// nodes).
constexpr double kModelNodeBudget = 1e5;

// Whether a solve's NODE_LIMIT is the user's NodeLimit rather than a budget
// of the library's.
bool stopped_by_user(SolveContext &ctx, const XRVenv *env, const SolveResult &r) {
  return ctx.stopping() || r.nodecount >= env->getd(param_ids().NodeLimit);
}

bool infinite(double v) { return std::fabs(v) >= XRV_INFINITY; }

// A bound the boxes replace: an infinite one (ModelStore::column_bounds: a
// binary's bounds are [0, 1] whatever is stored).
bool wide_lower(const ModelStore &s, int j) {
  double lo, up;
  s.column_bounds(j, &lo, &up);
  return infinite(lo);
}
bool wide_upper(const ModelStore &s, int j) {
  double lo, up;
  s.column_bounds(j, &lo, &up);
  return infinite(up);
}
bool open_column(const ModelStore &s, int j) { return wide_lower(s, j) || wide_upper(s, j); }

// The largest half-width of a box whose bounds all stay below the huge
// value: each open column is boxed around its finite side (0 when it has
// none).
double largest_box(const ModelStore &s) {
  double side = 0.0;
  for (int j = 0; j < s.numvars(); ++j) {
    if (!open_column(s, j)) continue;
    double lo, up;
    s.column_bounds(j, &lo, &up);
    if (!infinite(lo)) side = std::max(side, std::fabs(lo));
    if (!infinite(up)) side = std::max(side, std::fabs(up));
  }
  // A margin of a millionth keeps the edge clear of the rounding of side + B.
  return std::max(0.0, (kRefusedValue - side) * (1.0 - 1e-6));
}

bool implied_bounds(const ModelStore &s, bool genconstrs, std::vector<double> &lo, std::vector<double> &up,
                    double limit, bool tighten);

// Replaces the bounds of `b` (a copy of `s`) by the tighter ones in [lo,
// up] that the rows and general constraints imply; semi-continuous columns
// and columns whose implied range is empty keep theirs.  Every point of
// the model lies within them, so the model is unchanged; but the units'
// forms get the narrower ranges (SCIP missed the optimum -15 of a
// piecewise-linear term whose argument was bounded at -1.6e13, where the
// rows keep it within [-5.9, -1.5]).
void implied_into(const ModelStore &s, ModelStore &b, const std::vector<double> &lo, const std::vector<double> &up) {
  for (int j = 0; j < b.numvars() && j < (int)lo.size(); ++j) {
    const char t = s.vtype[j];
    if (t == XRV_SEMICONT || t == XRV_SEMIINT || t == XRV_BINARY || lo[(size_t)j] > up[(size_t)j]) continue;
    if (std::isfinite(lo[(size_t)j])) b.lb[j] = std::max(b.lb[j], lo[(size_t)j]);
    if (std::isfinite(up[(size_t)j])) b.ub[j] = std::min(b.ub[j], up[(size_t)j]);
  }
}

// A bound the verdict would take from `ev` is tested by the recession
// cone of the linear part from the best point (the unbounded proof's LP,
// cone_ray): SCIP's presolve and its dual tolerance take costs that cancel
// along free columns to a rest of 1e-8 a unit for zero (equations written
// as two rows, rows whose sides lie 1e-7 apart, a bounded slack beside
// them), and its solves ended at an optimum of an unbounded model.  A
// checked ray makes it UNBOUNDED; where a callback adds lazy rows, which
// has seen no point far along it, the bound is only not taken.
void test_bound(EngineSolve &es, Evidence &ev) {
  SolveContext &ctx = es.ctx;
  const ModelStore &s = *es.job.store;
  if (!ev.has_bound() || !ev.ray.empty() || ev.points.empty() || ev.stop != 0 || !ray_checkable(s) ||
      ctx.stopping())
    return;
  std::vector<double> d;
  const int found = cone_ray(es, ev.points[0].second, d);
  if (found == 1) {
    ctx.log("An improving ray of the model from the best point, checked: the model is unbounded\n");
    clean_direction(s, d);
    ev.ray = d;
  } else if (found == 2) {
    ctx.log("The objective falls along a ray of the rows known so far, where the callback has been shown no "
            "point: its bound is not taken\n");
    ev.bound = std::numeric_limits<double>::quiet_NaN();
  }
}

class Boxes {
 public:
  Boxes(EngineSolve &es, bool convex_continuous)
      : es_(es), ctx_(es.ctx), s_(*es.job.store), r_(*es.job.result), sense_(es.ctx.sense),
        convex_(convex_continuous) {
    implied_bounds(s_, true, implied_lo_, implied_up_, kImpliedLimit, true);
    largest_ = largest_box(s_);
    reach();
  }

  // The first and the widest box, from the reach of the data as the solve
  // now knows them: the lazy rows the callback has added are rows of the
  // model (an equation of 1e9 y + 3.12e-10 x = 0 added lazily opens x to
  // 1e18; boxes of 1e4 from the store alone found the optimum -5.33 of a
  // model whose optimum is 6e12).
  double first_box() {
    reach();
    return first_box_;
  }
  double widest_box() {
    reach();
    return widest_box_;
  }
  Evidence &evidence_found() { return ev_; }

  // Improvement of objective `to` over `from` for the model's sense.
  double gain(double from, double to) const { return sense_ * (from - to); }

  // What counts as the same optimum.
  double tol(double f) const { return objective_tolerance(es_.job.env, s_, f); }

  // Largest magnitude of x over the columns without a finite bound.
  double open_extent(const std::vector<double> &x) const {
    double m = 0;
    for (int j = 0; j < s_.numvars() && j < (int)x.size(); ++j)
      if (open_column(s_, j)) m = std::max(m, std::fabs(x[j]));
    return m;
  }

  // Whether `x` is a point of the model (the lazy constraints of the run
  // so far included) with every value below the refused values.
  bool model_point(const std::vector<double> &x) {
    if ((int)x.size() < s_.numvars()) return false;
    for (double v : x)
      if (!(std::fabs(v) < kRefusedValue)) return false;
    return !es_.miss(x.data());
  }

  // Whether `b` is an OPTIMAL answer at a point of the model with values
  // below the refused ones.
  bool optimum_at_point(const SolveResult &b) {
    if (b.status != XRV_OPTIMAL || b.solcount == 0 || !(std::fabs(b.objval) < kRefusedValue)) return false;
    return model_point(b.x);
  }

  void count(const SolveResult &b) {
    iters_ += b.itercount;
    bariters_ += b.baritercount;
    nodes_ += b.nodecount;
  }

  // Keeps the points of the model among the solutions of `b` (an answer of
  // a box, or of the engine over the model), whatever the answer's status.
  void keep_points(const SolveResult &b) {
    for (size_t k = 0; k < b.pool.size(); ++k)
      if (model_point(b.pool[k])) ev_.add_point(b.poolobj[k], b.pool[k], sense_, ctx_.pool_cap);
  }

  // The box of half-width B around column j's finite side (0 when it has
  // none), for a column without a finite bound on that side.
  void box_bounds(int j, double B, double *lo, double *up) const {
    *lo = s_.lb[j];
    *up = s_.ub[j];
    const bool wlo = wide_lower(s_, j), wup = wide_upper(s_, j);
    if (wlo) *lo = std::max(s_.lb[j], (wup ? 0.0 : std::min(s_.ub[j], 0.0)) - B);
    if (wup) *up = std::min(s_.ub[j], (wlo ? 0.0 : std::max(s_.lb[j], 0.0)) + B);
  }

  // One solve of the store with its open columns boxed at +-B, without its
  // log; `start` (if any) as its MIP start.  With `beat` (an optimum of a
  // narrower box) as a cutoff, only points better than it by more than its
  // tolerance count: the wider box then only has to show that there is none
  // (INFEASIBLE), which costs less than its optimum.
  void boxed(double B, const std::vector<double> *start, SolveResult &out, const double *beat = nullptr) {
    ModelStore b = s_;
    Variant v;
    if (beat) v.cutoff = *beat - sense_ * tol(*beat);
    for (int j = 0; j < b.numvars(); ++j) box_bounds(j, B, &b.lb[j], &b.ub[j]);
    implied_into(s_, b, implied_lo_, implied_up_);
    if (start) b.start.assign(start->begin(), start->begin() + b.numvars());
    out.clear();
    out.is_mip = r_.is_mip;
    // Every box is solved by the route's engine: the route was decided for
    // the model, and a box routed again went to HiGHS's linear forms, whose
    // integrality tolerance let an SOS member of 1.0 stand beside its binary
    // at 0 in a box of 1e5.
    ctx_.boxed = true;
    const EngineOutcome o = es_.solve(b, out, v, Voice::NoLog);
    ctx_.boxed = false;
    if (o.rc != 0 || !o.answered()) out.set_no_answer(XRV_NUMERIC, sense_);
    count(out);
    keep_points(out);
    // What this box shows: no point within it better than its optimum, or
    // than the cutoff it found nothing beyond.
    const bool none_beyond = beat && out.status == XRV_INFEASIBLE;
    if ((optimum_at_point(out) && !beat) || none_beyond) {
      const double f = none_beyond ? *beat : out.objval;
      if (B > searched_box_ || (B == searched_box_ && gain(searched_obj_, f) < 0)) {
        searched_box_ = B;
        searched_obj_ = f;
      }
    }
    // (A box asked only for points beyond a cutoff that has none is
    // infeasible, as expected.)
    ctx_.log(format("Columns boxed at %g (%s): %s\n", B, engine_name(es_.plan.engine),
                    optimum_at_point(out) ? format("optimal %.10g", out.objval).c_str()
                    : none_beyond         ? format("no point better than %.10g", *beat).c_str()
                                          : format("status %d%s", out.status,
                                                   out.solcount > 0 ? ", no optimum of the model" : "")
                                                .c_str()));
  }

  // A convex continuous model's box optimum at which no box bound is met
  // is the model's optimum: near it the box takes nothing away from the
  // model, so it is a local optimum of the model, and a local optimum of a
  // convex problem is a global one.  This is the one optimum a box proves
  // (verdict.h); the implied bounds every box carries hold at every point
  // of the model and take nothing away.  Only a box at least proof_box_
  // wide proves it (reach()).
  bool interior_optimum(const SolveResult &b, double B) {
    reach();
    // (Costs that cancel along an open chain, which the box's solve may
    // take for zero, stopping short of the box's bounds at no cost: the
    // recession cone tests the bound, test_bound.)
    if (!convex_ || B < proof_box_ || !optimum_at_point(b) || meets_box(b.x, B)) return false;
    ctx_.log(format("The optimum of the box of %g meets none of its bounds: for a convex model it is the "
                    "model's\n",
                    B));
    ev_.add_bound(b.objval, sense_);
    return true;
  }

  // Whether the point x meets a bound of the box of B.
  bool meets_box(const std::vector<double> &x, double B) const {
    for (int j = 0; j < s_.numvars(); ++j) {
      if (!open_column(s_, j)) continue;
      double lo, up;
      box_bounds(j, B, &lo, &up);
      const double margin = 1e-6 * (1.0 + B);
      if ((wide_lower(s_, j) && x[j] <= lo + margin) || (wide_upper(s_, j) && x[j] >= up - margin)) return true;
    }
    return false;
  }

  // Whether a box of B or wider was shown to hold no point better than f
  // beyond its tolerance.
  bool searched(double B, double f) const { return searched_box_ >= B && gain(f, searched_obj_) <= tol(f); }

  // The status of a stop: the answer's, or the solve's own when it was
  // asked to stop between two solves.
  int stop_status_of(const SolveResult &b) {
    if (stopped(b.status)) return b.status;
    if (b.status == XRV_OPTIMAL || b.status == XRV_INFEASIBLE) return 0;  // a complete answer
    if (ctx_.stopping()) return ctx_.stop_status();
    if (ctx_.time_left() <= 0.0) return XRV_TIME_LIMIT;
    return 0;
  }

  // Whether `d`, from the point `x` of the model, is an improving ray of it
  // (certificates.h); or its large part alone is (columns the rows hold
  // near the data moved a little between two optima).
  bool take_ray(const std::vector<double> &x, std::vector<double> d) {
    if (!ray_checkable(s_)) return false;
    const std::vector<SideRow> lazy = ctx_.lazy_constraints();
    std::vector<double> large = d;
    double dmax = 0;
    for (double v : d) dmax = std::max(dmax, std::fabs(v));
    for (double &v : large)
      if (std::fabs(v) < 1e-3 * dmax) v = 0.0;
    for (std::vector<double> *c : {&d, &large}) {
      if (c == &large && large == d) break;
      if (!improving_ray(s_, sense_, x.data(), *c, true, true, lazy)) continue;
      clean_direction(s_, *c);
      ev_.ray = *c;
      return true;
    }
    return false;
  }

  // How a search of growing boxes ended.
  enum class Ended {
    Proof,      // a checked ray, or a convex model's interior optimum
    Stop,       // a limit or a stop (ev_.stop)
    Settled,    // a wider box holds no better point: the optimum stopped moving
    Exhausted,  // the optimum still moved at the widest box
    NoAnswer,   // a box gave neither an optimum at a point nor "none better"
  };

  // Growing boxes, from B (after `first`, an optimum of the model from the
  // boxed solve at `narrower`, when given): a source of points and of rays,
  // never of a bound (a box is a restriction of the model), but for the
  // interior optimum of a convex model.  A wider box is asked only for
  // points that beat the narrower one's optimum; two optima whose
  // difference is a checked improving ray prove the model unbounded.
  Ended search(double B, SolveResult *first = nullptr, double narrower = 0) {
    SolveResult best;  // the last boxed optimum
    bool have = false;
    bool moving = false;  // a wider box beat the narrower one's optimum
    if (first) {
      best = std::move(*first);
      have = true;
      if (interior_optimum(best, narrower)) return Ended::Proof;
    }
    B = std::min(B, widest_box());
    double last_box = first ? narrower : 0;
    const size_t lazy_at_start = ctx_.lazy_count();
    for (bool next = false;; next = true) {
      if (next) {
        if (B >= widest_box_) return have ? Ended::Exhausted : Ended::NoAnswer;
        B = std::min(B * 10, widest_box_);
      }
      if (B <= last_box) return have ? Ended::Exhausted : Ended::NoAnswer;
      last_box = B;
      SolveResult b;
      boxed(B, have ? &best.x : nullptr, b, have ? &best.objval : nullptr);
      if (const int st = stop_status_of(b)) {
        ev_.stop = st;
        return Ended::Stop;
      }
      if (have && !optimum_at_point(best)) {
        // A lazy constraint added in this box cuts off the narrower box's
        // optimum: the boxes start again, every such constraint now in
        // each of them.
        if (restarts_++ < kMaxRestarts && ctx_.lazy_count() > lazy_at_start) {
          ctx_.log("A lazy constraint cuts off the optimum of a narrower box: the boxes start again\n");
          return search(first_box());
        }
        return Ended::NoAnswer;
      }
      if (!have) {
        if (b.status == XRV_INFEASIBLE) continue;  // no point within this box
        if (!optimum_at_point(b)) return Ended::NoAnswer;
        best = std::move(b);
        have = true;
        if (interior_optimum(best, B)) return Ended::Proof;
        continue;
      }
      // The wider box was asked only for points that beat the optimum.  One
      // that gives no answer after wider boxes kept beating the narrower
      // ones leaves the optimum moving as far as the boxes reached (SCIP
      // failed at a box of 1.07e10 beside optima of -47.9, -609 and -6222
      // at 1.07e7 to 1.07e9, and its solve of the model was then taken as
      // an optimum of an unbounded model).
      if (b.status == XRV_INFEASIBLE) return Ended::Settled;
      if (!optimum_at_point(b)) return moving ? Ended::Exhausted : Ended::NoAnswer;
      if (gain(best.objval, b.objval) <= tol(best.objval)) return Ended::Settled;
      std::vector<double> d(b.x.size());
      for (size_t j = 0; j < d.size(); ++j) d[j] = b.x[j] - best.x[j];
      // A callback that adds lazy constraints has seen the points of these
      // boxes only: a row it adds further out may hold the ray (a cap at
      // 5e6 on a chain of free columns, boxes of 1e4 and 1e5: UNBOUNDED
      // for a model whose optimum is -4753.8).  Its ray is taken from the
      // widest box, where the callback has seen the points the tolerances
      // hold at.
      const bool unseen = es_.plan.lazy && ctx_.cb && B < widest_box();
      if (!unseen && take_ray(b.x, d)) {
        ctx_.log("The optima of two boxes give an improving ray, checked: the model is unbounded\n");
        return Ended::Proof;
      }
      best = std::move(b);
      moving = true;
      if (interior_optimum(best, B)) return Ended::Proof;
    }
  }

  // The boxes from the first one, searched again after SCIP's solve of the
  // model: where the search before that solve settled and no lazy
  // constraint came since, the same boxes would give the same optima, and
  // are not solved again (3015.mps with entries of 1e-10 on a free column:
  // 0.4 s of the 1.4 s its solve took).
  Ended search_from_first() {
    if (settled_lazy_ >= 0 && ctx_.lazy_count() == (size_t)settled_lazy_) {
      ctx_.log(format("The boxes up to %g settled before SCIP's solve of the model: not solved again\n",
                      searched_box_));
      return Ended::Settled;
    }
    // first_box() takes in the lazy rows added since the boxes were last
    // sized: the first box read straight from the member stayed at 1e4
    // after a lazy equation 1e9 x1 + 3.12e-10 x0 = 0 opened x0 to 1e18.
    return search(first_box());
  }

  // The search before SCIP's solve of the model settled (search_from_first).
  void settled_first() { settled_lazy_ = (long)ctx_.lazy_count(); }

  double nodes() const { return nodes_; }

  // The verdict from what the boxes and the solves over the model found,
  // its bound tested by the recession cone (test_bound).
  void decide() {
    test_bound(es_, ev_);
    decide_verdict(es_, ev_, r_);
    r_.itercount = iters_;
    r_.baritercount = bariters_;
    r_.nodecount = nodes_;
  }

 private:
  // Restarts of the boxes after lazy constraints cut off an optimum.
  static constexpr int kMaxRestarts = 20;
  // first_box_ and widest_box_ from the data and the lazy rows so far
  // (they only grow).
  void reach() {
    if (reach_seen_ >= 0 && (size_t)reach_seen_ == ctx_.lazy_count()) return;
    const std::vector<SideRow> lazy = ctx_.lazy_constraints();
    const bool first = reach_seen_ < 0;
    reach_seen_ = (long)lazy.size();
    const double tol = es_.job.env->getd(param_ids().FeasibilityTol);
    const double reach = reach_scale(s_, tol, &lazy);
    const double fb = std::min(std::max(10.0 * reach, kNarrowestBox), largest_);
    // A box narrower than the reach of every entry (small ones far below
    // their row's largest included) proves nothing by its interior optimum:
    // the engine's box optimum may not see them (a row 1e9 x1 + 3.12e-10 x0
    // = 0 opens x0 to 1e18; the box of 1e4 answered -5.33 for 6.02e12).
    const double pb = std::min(std::max(10.0 * reach_scale(s_, tol, &lazy, false), kNarrowestBox), largest_);
    proof_box_ = first ? pb : std::max(proof_box_, pb);
    first_box_ = first ? fb : std::max(first_box_, fb);
    const double wb = std::min(std::max(kTolerancesEnd, kWidestBoxFactor * first_box_), largest_);
    widest_box_ = first ? wb : std::max(widest_box_, wb);
  }
  long reach_seen_ = -1;
  // The narrowest box whose interior optimum proves the model's.
  double proof_box_ = 0;
  EngineSolve &es_;
  SolveContext &ctx_;
  const ModelStore &s_;
  SolveResult &r_;
  const int sense_;
  const bool convex_;
  double first_box_ = kNarrowestBox, widest_box_ = kTolerancesEnd, largest_ = kRefusedValue;
  double iters_ = 0, bariters_ = 0, nodes_ = 0;
  int restarts_ = 0;
  // The widest box shown to hold no point better than searched_obj_.
  double searched_box_ = 0, searched_obj_ = 0;
  // The count of lazy constraints when the search from the first box
  // settled before SCIP's solve of the model; -1 where it did not.
  long settled_lazy_ = -1;
  // The bounds the rows and general constraints imply, for every box.
  std::vector<double> implied_lo_, implied_up_;
  // What the solves found: points, a bound over the model, a ray.
  Evidence ev_;
};

}  // namespace

bool has_open_columns(const ModelStore &s) {
  for (int j = 0; j < s.numvars(); ++j)
    if (open_column(s, j)) return true;
  return false;
}

bool open_nonlinear_at_large_scale(const ModelStore &s) {
  if (model_scale(s) < std::sqrt(kRefusedValue)) return false;
  std::vector<char> nl((size_t)s.numvars(), 0);
  auto mark = [&](const QuadTerms &q) {
    for (size_t k = 0; k < q.size(); ++k) nl[(size_t)q.row[k]] = nl[(size_t)q.col[k]] = 1;
  };
  mark(s.qobj);
  for (const QConstrData &q : s.qconstrs) mark(q.q);
  for (const GenConstrData &g : s.genconstrs) {
    const bool norm2 = g.type == XRV_GENCONSTR_NORM && g.constant == 2.0;
    const bool func = g.type >= XRV_GENCONSTR_POLY;
    if (!norm2 && !func) continue;
    if (g.resvar >= 0) nl[(size_t)g.resvar] = 1;
    if (g.xvar >= 0) nl[(size_t)g.xvar] = 1;
    for (int j : g.vars) nl[(size_t)j] = 1;
  }
  for (int j = 0; j < s.numvars(); ++j)
    if (nl[(size_t)j] && open_column(s, j)) return true;
  return false;
}

namespace {

// One pass of what the general constraints imply for the bounds in [lo,
// up] (`take` sets one where it may): each
// result's range from its operands' (functions included), and operands
// bounded by their result (max: x <= z, min: x >= z, abs and the 1-, 2- and
// max-norms: |x| <= z, a piecewise-linear function with sloped ends: x
// within where f stays in y's bounds).
template <class Take>
bool genconstrs_bound(const ModelStore &s, std::vector<double> &lo, std::vector<double> &up, Take take) {
  const int n = s.numvars();
  bool changed = false;
  auto upper = [&](int j, double v) {
    if (j >= 0 && j < n) changed |= take(v, up[(size_t)j], true, 0.0);
  };
  auto lower = [&](int j, double v) {
    if (j >= 0 && j < n) changed |= take(v, lo[(size_t)j], false, 0.0);
  };
  for (const GenConstrData &gc : s.genconstrs) {
    const int z = gc.resvar;
    if (z < 0 || z >= n) continue;
    double l, u;
    const bool function = gc.type >= XRV_GENCONSTR_POLY;
    const bool range = function ? gc.xvar >= 0 && gc.xvar < n &&
                                      function_range(s, gc, lo[(size_t)gc.xvar], up[(size_t)gc.xvar], &l, &u)
                                : genconstr_result_range(gc, lo, up, &l, &u);
    if (range) {
      if (std::isfinite(l)) lower(z, l);
      if (std::isfinite(u)) upper(z, u);
    }
    const double zl = lo[(size_t)z], zu = up[(size_t)z];
    switch (gc.type) {
      case XRV_GENCONSTR_MAX:
        if (std::isfinite(zu))
          for (int x : gc.vars) upper(x, zu);
        break;
      case XRV_GENCONSTR_MIN:
        if (std::isfinite(zl))
          for (int x : gc.vars) lower(x, zl);
        break;
      case XRV_GENCONSTR_ABS:
      case XRV_GENCONSTR_NORM:
        if (std::isfinite(zu) && (gc.type == XRV_GENCONSTR_ABS || gc.constant != 0.0)) {
          const std::vector<int> ops = gc.type == XRV_GENCONSTR_ABS ? std::vector<int>{gc.xvar} : gc.vars;
          for (int x : ops) {
            upper(x, zu);
            lower(x, -zu);
          }
        }
        break;
      case XRV_GENCONSTR_PWL: {
        const auto &xs = gc.vals, &ys = gc.vals2;
        const size_t np = xs.size();
        if (np < 2) break;
        // Left of the first point f = y0 + s0 (x - x0); right of the last
        // f = y1 + s1 (x - x1): a sloped end meets y's bound somewhere.
        if (xs[1] > xs[0]) {
          const double s0 = (ys[1] - ys[0]) / (xs[1] - xs[0]);
          const double yb = s0 > 0 ? zl : zu;
          if (s0 != 0 && std::isfinite(yb)) lower(gc.xvar, std::min(xs[0], xs[0] + (yb - ys[0]) / s0));
        }
        if (xs[np - 1] > xs[np - 2]) {
          const double s1 = (ys[np - 1] - ys[np - 2]) / (xs[np - 1] - xs[np - 2]);
          const double yb = s1 > 0 ? zu : zl;
          if (s1 != 0 && std::isfinite(yb)) upper(gc.xvar, std::max(xs[np - 1], xs[np - 1] + (yb - ys[np - 1]) / s1));
        }
        break;
      }
      default: break;
    }
  }
  return changed;
}

// Bounds of every column from the linear rows (bound propagation over
// their activities) and, with `genconstrs`, the general constraints, each
// taken only within `limit` (the widest box: beyond it the engines'
// tolerances are what the boxes are for): false when a column without a
// finite bound keeps an infinite one.
bool implied_bounds(const ModelStore &s, bool genconstrs, std::vector<double> &lo, std::vector<double> &up,
                    double limit, bool tighten) {
  const int n = s.numvars();
  const double inf = std::numeric_limits<double>::infinity();
  lo.assign((size_t)n, 0.0);
  up.assign((size_t)n, 0.0);
  bool open = false;
  for (int j = 0; j < n; ++j) {
    double l, u;
    s.column_bounds(j, &l, &u);
    if (s.vtype[j] == XRV_SEMICONT || s.vtype[j] == XRV_SEMIINT) {
      l = std::min(l, 0.0);
      u = std::max(u, 0.0);
    }
    lo[(size_t)j] = infinite(l) ? -inf : l;
    up[(size_t)j] = infinite(u) ? inf : u;
    open = open || infinite(l) || infinite(u);
  }
  if (!open && !tighten) return true;
  // A derived bound `v` replaces an infinite one (with `tighten`, also a
  // finite one it improves on visibly, so that the passes settle), outward
  // by `margin` past rounding: a millionth for the rows' sums (their terms
  // may cancel); none for what the general constraints imply from the
  // bounds themselves (their rounding is far below every tolerance, and a
  // result the objective pushes to its bound sits there: |x| below a bound
  // of -1e-9 showed in the objective).
  auto take = [limit, tighten](double v, double &bound, bool upper, double margin) {
    if (!std::isfinite(v) || std::fabs(v) > limit) return false;
    const double b = v + (upper ? 1.0 : -1.0) * margin * (1.0 + std::fabs(v));
    if (!std::isinf(bound)) {
      const double visible = 1e-6 * (1.0 + std::fabs(bound));
      if (!tighten || (upper ? b >= bound - visible : b <= bound + visible)) return false;
    }
    bound = b;
    return true;
  };
  for (int round = 0; round < 20; ++round) {
    bool changed = genconstrs && genconstrs_bound(s, lo, up, take);
    for (int i = 0; i < s.numconstrs(); ++i) {
      double rlo, rup;
      row_sides(s, i, &rlo, &rup);
      const bool has_up = !infinite(rup), has_lo = !infinite(rlo);
      // The least and greatest activity over the finite terms, and how many
      // terms are unbounded each way.
      double amin = 0, amax = 0;
      int nmin = 0, nmax = 0;
      for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1]; ++k) {
        const double a = s.rval[(size_t)k];
        const int j = s.rind[(size_t)k];
        const double tmin = a > 0 ? a * lo[(size_t)j] : a * up[(size_t)j];
        const double tmax = a > 0 ? a * up[(size_t)j] : a * lo[(size_t)j];
        if (std::isfinite(tmin)) amin += tmin; else ++nmin;
        if (std::isfinite(tmax)) amax += tmax; else ++nmax;
      }
      for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1]; ++k) {
        const double a = s.rval[(size_t)k];
        if (a == 0.0) continue;
        const size_t j = (size_t)s.rind[(size_t)k];
        const double tmin = a > 0 ? a * lo[j] : a * up[j];
        const double tmax = a > 0 ? a * up[j] : a * lo[j];
        // a x_j <= rup - (least activity of the other terms)
        if (has_up && nmin - (std::isfinite(tmin) ? 0 : 1) == 0) {
          const double rest = amin - (std::isfinite(tmin) ? tmin : 0.0);
          const double v = (rup - rest) / a;
          if (a > 0) changed |= take(v, up[j], true, 1e-6);
          if (a < 0) changed |= take(v, lo[j], false, 1e-6);
        }
        // a x_j >= rlo - (greatest activity of the other terms)
        if (has_lo && nmax - (std::isfinite(tmax) ? 0 : 1) == 0) {
          const double rest = amax - (std::isfinite(tmax) ? tmax : 0.0);
          const double v = (rlo - rest) / a;
          if (a > 0) changed |= take(v, lo[j], false, 1e-6);
          if (a < 0) changed |= take(v, up[j], true, 1e-6);
        }
      }
    }
    if (!changed) break;
  }
  for (int j = 0; j < n; ++j)
    if (std::isinf(lo[(size_t)j]) || std::isinf(up[(size_t)j])) return false;
  return true;
}

// Whether the objective is bounded in its direction over the bounds the
// rows and general constraints imply (below the values the values rule
// refuses): each linear term bounded on its improving side, and every
// column of a quadratic term bounded on both.  The model then has no
// improving ray.
bool objective_bounded(const ModelStore &s, int sense) {
  std::vector<double> lo, up;
  implied_bounds(s, true, lo, up, kImpliedLimit, false);
  for (int j = 0; j < s.numvars(); ++j) {
    const double c = sense * s.obj[j];
    if ((c > 0 && std::isinf(lo[(size_t)j])) || (c < 0 && std::isinf(up[(size_t)j]))) return false;
  }
  for (size_t k = 0; k < s.qobj.size(); ++k)
    for (int j : {s.qobj.row[k], s.qobj.col[k]})
      if (std::isinf(lo[(size_t)j]) || std::isinf(up[(size_t)j])) return false;
  return true;
}

}  // namespace

bool rows_bound_open_columns(const ModelStore &s) {
  std::vector<double> lo, up;
  return implied_bounds(s, true, lo, up, kImpliedLimit, false);
}

namespace {

// The classes of models whose SCIP answers over open columns are tested by
// boxes (open_columns.h).
bool needs_boxes(const ModelStore &s, const Plan &plan) {
  if (plan.lazy || plan.cuts || !plan.units.empty() || plan.nonconvex || s.numqconstrs() > 0) return true;
  for (int j = 0; j < s.numvars(); ++j)
    if (open_column(s, j) && s.vtype[j] != XRV_CONTINUOUS) return true;
  return false;
}

}  // namespace

// step: boxes
int solve_open_columns(EngineSolve &es) {
  SolveContext &ctx = es.ctx;
  ModelStore &s = *es.job.store;
  SolveResult &r = *es.job.result;
  const Plan &plan = es.plan;
  std::vector<double> lo, up;
  // Linear rows that bound every open column leave nothing for the boxes
  // to do: the model is a bounded one, solved as it is (a pooling QCP with
  // flows bounded by capacities and demands was solved twice).
  if (implied_bounds(s, false, lo, up, kImpliedLimit, false)) return es.solve(s, r).rc;
  if (!needs_boxes(s, plan)) {
    // Solved as it is, its optimum's bound tested by the recession cone.
    const int rc = es.solve(s, r).rc;
    if (rc != 0 || r.status != XRV_OPTIMAL || r.solcount == 0 || (int)r.x.size() < s.numvars()) return rc;
    Evidence ev;
    ev.add_bound(r.objbound, ctx.sense);
    for (size_t k = 0; k < r.pool.size(); ++k) ev.add_point(r.poolobj[k], r.pool[k], ctx.sense, ctx.pool_cap);
    test_bound(es, ev);
    if (!ev.ray.empty() || !ev.has_bound()) {
      const double iters = r.itercount, bar = r.baritercount, nodes = r.nodecount;
      decide_verdict(es, ev, r);
      r.itercount = iters, r.baritercount = bar, r.nodecount = nodes;
    }
    return 0;
  }
  if (implied_bounds(s, true, lo, up, kImpliedLimit, true)) {
    // With the general constraints they do: the model is solved within
    // those bounds, which every point of the model meets, so that its
    // answer (its bound included) is the model's.  (SCIP alone failed in
    // its branching, "all external candidates have huge bounds", on an
    // integer column that only a piecewise-linear function's end bounded.)
    ctx.log("The rows and general constraints bound every column without a finite bound: solving within "
            "those bounds\n");
    ModelStore b = s;
    implied_into(s, b, lo, up);
    for (int j = 0; j < b.numvars(); ++j) {
      if (wide_lower(s, j)) b.lb[j] = lo[(size_t)j];
      if (wide_upper(s, j)) b.ub[j] = up[(size_t)j];
    }
    return es.solve(b, r).rc;
  }
  const bool convex_continuous = !plan.kind.mip && plan.units.empty() && !plan.nonconvex && s.numsos() == 0;
  Boxes boxes(es, convex_continuous);
  Evidence &ev = boxes.evidence_found();
  if (!convex_continuous) {
    // SCIP alone has run to its time limit on many of these (semi-continuous
    // columns, general constraints, non-convex quadratics over such
    // columns) where a box answered at once, and without end on unbounded
    // ones: boxes first, for points and rays.  Only once the boxes' optimum
    // has stopped moving (or no box holds one) is the model itself solved,
    // from the best point found, for its bound; an optimum still moving at
    // the widest box, without a ray, is reported as the best point found.
    ctx.log("Columns without a finite bound: boxes for points first, then the model itself for its bound\n");
    SolveResult b;
    boxes.boxed(boxes.first_box(), nullptr, b);
    if (const int st = boxes.stop_status_of(b)) {
      ev.stop = st;
      boxes.decide();
      return 0;
    }
    if (boxes.optimum_at_point(b)) {
      const Boxes::Ended how = boxes.search(10 * boxes.first_box(), &b, boxes.first_box());
      if (how == Boxes::Ended::Proof || how == Boxes::Ended::Stop) {
        boxes.decide();
        return 0;
      }
      if (how == Boxes::Ended::Exhausted) {
        ctx.log("The boxes' optimum grows as far as they reach, along no ray that can be checked: the best "
                "point found is reported\n");
        boxes.decide();
        return 0;
      }
      if (how == Boxes::Ended::Settled) boxes.settled_first();
    }
  }
  // The model itself: the only source of a bound, from the best point
  // found.  Where the boxes hold a point and no time limit ends the solve,
  // it gets a budget of nodes (SCIP's spatial search over columns without
  // bounds need not end: "cannot guarantee finite termination"); out of
  // it, the best point is reported with SCIP's bound.
  const bool budget = !ev.points.empty() && !(ctx.time_left() < XRV_INFINITY);
  auto solve_model = [&](SolveResult &into, bool presolve_off) {
    ModelStore started;
    ModelStore *model = &s;
    if (!ev.points.empty()) {
      started = s;
      started.start = ev.points[0].second;
      model = &started;
    }
    Variant v;
    v.presolve_off = presolve_off;
    if (budget) v.node_limit = std::max(kModelNodeBudget, 100.0 * boxes.nodes());
    const EngineOutcome out = es.solve(*model, into, v);
    if (out.rc) return out.rc;
    boxes.count(into);
    boxes.keep_points(into);
    ctx.flush_log();
    if (budget && into.status == XRV_NODE_LIMIT && !stopped_by_user(ctx, es.job.env, into)) {
      ctx.log("SCIP's search of the model ran out of its budget of nodes\n");
      into.status = XRV_SUBOPTIMAL;
    }
    return 0;
  };
  // Where SCIP gives no bound over the model but the boxes hold a point,
  // the model is solved once more without presolve from that point (SCIP's
  // presolve has answered wrongly where the search without it was right).
  auto again_without_presolve = [&]() {
    if (ev.points.empty() || ev.stop || !ev.ray.empty() || es.job.env->geti(param_ids().Presolve) == 0 ||
        ctx.stopping())
      return 0;
    ctx.log("No bound of the model from SCIP: solving it again without presolve from the best point found\n");
    SolveResult again;
    again.is_mip = r.is_mip;
    if (const int rc = solve_model(again, true)) return rc;
    if (stopped(again.status)) ev.stop = again.status;
    if (again.status == XRV_OPTIMAL && boxes.optimum_at_point(again)) ev.add_bound(again.objbound, ctx.sense);
    return 0;
  };
  if (const int rc = solve_model(r, false)) return rc;
  const int st = r.status;
  if (st == XRV_UNBOUNDED && !r.unbounded_unchecked) return 0;  // proven with its ray
  if (stopped(st)) {
    ev.stop = st;
    ev.add_bound(r.objbound, ctx.sense);
    boxes.decide();
    return 0;
  }
  if (st == XRV_INFEASIBLE) {
    // Stands (confirmed without presolve later), unless a box found a point.
    if (ev.points.empty()) return 0;
    ctx.log("SCIP calls the model infeasible, but a box holds a point of it\n");
    if (const int rc = again_without_presolve()) return rc;
    boxes.decide();
    return 0;
  }
  if (st == XRV_UNBOUNDED || st == XRV_INF_OR_UNBD) {
    // A point and a ray prove it: the boxes look for both.
    ctx.log(format("SCIP found the model %s: looking for a point and a ray with growing boxes\n",
                   st == XRV_INF_OR_UNBD ? "infeasible or unbounded" : "unbounded"));
    ev.claim = st;
    const Boxes::Ended how = boxes.search_from_first();
    if (how == Boxes::Ended::Settled)
      if (const int rc = again_without_presolve()) return rc;
    if (ev.ray.empty() && ev.stop == 0 && !ev.has_bound() && !ev.points.empty()) {
      // The driver's proof (unbounded_proof.h) tries the recession cone
      // from the best point found.
      SolveResult claim;
      claim.is_mip = r.is_mip;
      claim.set_no_answer(XRV_UNBOUNDED, ctx.sense);
      claim.unbounded_unchecked = true;
      claim.pool.assign(1, ev.points[0].second);
      claim.poolobj.assign(1, ev.points[0].first);
      claim.nodecount = r.nodecount;
      r = std::move(claim);
      return 0;
    }
    if (ev.ray.empty() && ev.points.empty() && ev.stop == 0) return 0;  // the engine's claim, for the proof
    boxes.decide();
    return 0;
  }
  // An optimum or another answer of the engine over the model: its bound
  // is one of the model, tested by the points the boxes find.
  if (st == XRV_OPTIMAL) ev.add_bound(r.objbound, ctx.sense);
  if (st == XRV_OPTIMAL && ev.points.size() && ctx.sense * (ev.points[0].first - r.objval) < -boxes.tol(r.objval)) {
    ctx.log("A box holds a point better than SCIP's optimum: its bound is not taken\n");
    boxes.search(10 * boxes.first_box());
    boxes.decide();
    return 0;
  }
  if (st == XRV_OPTIMAL && boxes.optimum_at_point(r)) {
    if (convex_continuous && objective_bounded(s, ctx.sense)) {
      // What the confirming box is for (SCIP called unbounded convex QCPs
      // OPTIMAL) cannot happen: the objective is bounded.
      boxes.decide();
      return 0;
    }
    const double B = std::max(boxes.first_box(), 10.0 * boxes.open_extent(r.x));
    if (B <= boxes.widest_box() && !boxes.searched(B, r.objval)) {
      // A box ten times wider than the solution, asked only for points that
      // beat it, unless a box as wide showed there are none: SCIP has
      // called unbounded models OPTIMAL.
      SolveResult b;
      boxes.boxed(B, &r.x, b, &r.objval);
      if (boxes.optimum_at_point(b) && boxes.gain(r.objval, b.objval) > boxes.tol(r.objval)) {
        ctx.log("A boxed solve beats SCIP's optimum: its bound is not taken\n");
        ev.bound = std::numeric_limits<double>::quiet_NaN();
        boxes.search(10 * B, &b, B);
      } else if (const int bs = boxes.stop_status_of(b)) {
        ev.stop = bs;
      }
    }
    boxes.decide();
    return 0;
  }
  // No optimum of the model from the engine (a failure, a point that missed
  // the model, an unproven optimum, the budget spent): the boxes look for
  // points and rays, and the engine's bound over the model, where it gave
  // one, still counts.
  ctx.log(r.solcount > 0 ? "SCIP's answer is no optimum of the model: looking for points with growing boxes\n"
                         : "SCIP ended without an answer: looking for points with growing boxes\n");
  if (std::fabs(r.objbound) < XRV_INFINITY && st != XRV_NUMERIC) ev.add_bound(r.objbound, ctx.sense);
  const Boxes::Ended how = boxes.search_from_first();
  if (how == Boxes::Ended::Settled && !ev.has_bound())
    if (const int rc = again_without_presolve()) return rc;
  boxes.decide();
  return 0;
}

}  // namespace xrv
