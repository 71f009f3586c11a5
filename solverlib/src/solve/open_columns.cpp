// SCIP solves of models with columns that have no finite bound: see
// open_columns.h for the rules.
#include "solve/open_columns.h"

#include "params/param_table.h"
#include "solve/certificates.h"
#include "solve/units/genconstr_sink.h"
#include "store/activities.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace xrv {

namespace {

// The values rule refuses finite data of this magnitude (solvable_values.h):
// no answer with a value at or beyond it is taken from the engine, and no
// box reaches it (at such values both engines' tolerances are finer than
// the spacing of doubles, and the checks of a point hold only to its
// rounding: a lazy row broken by 5.75 at columns of 3.9e15 passed).
constexpr double kHugeValue = 1e15;
// The widest box tried (or a thousand times the first box).
constexpr double kWidestBox = 1e10;
// The narrowest box tried.
constexpr double kNarrowestBox = 1e4;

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
  return std::max(0.0, (kHugeValue - side) * (1.0 - 1e-6));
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

class Boxes {
 public:
  explicit Boxes(EngineSolve &es)
      : es_(es), ctx_(es.ctx), s_(*es.job.store), r_(*es.job.result), sense_(es.ctx.sense) {
    implied_bounds(s_, true, implied_lo_, implied_up_, kHugeValue, true);
    largest_ = largest_box(s_);
    first_box_ = std::min(std::max(10.0 * data_scale(s_), kNarrowestBox), largest_);
    widest_box_ = std::min(std::max(kWidestBox, 1e3 * first_box_), largest_);
  }

  double first_box() const { return first_box_; }
  double widest_box() const { return widest_box_; }

  // Improvement of objective `to` over `from` for the model's sense.
  double gain(double from, double to) const { return sense_ * (from - to); }

  // What counts as the same optimum.
  double tol(double f) const {
    const XRVenv *env = es_.job.env;
    const ParamIds &P = param_ids();
    return std::max({1e-6 * std::max(1.0, std::fabs(f)), env->getd(P.MIPGapAbs),
                     env->getd(P.MIPGap) * std::fabs(f)});
  }

  // Largest magnitude of x over the columns without a finite bound.
  double open_extent(const std::vector<double> &x) const {
    double m = 0;
    for (int j = 0; j < s_.numvars() && j < (int)x.size(); ++j)
      if (open_column(s_, j)) m = std::max(m, std::fabs(x[j]));
    return m;
  }

  // Whether `x` is a point of the model (the lazy constraints of the run
  // so far included) with every value below the huge value.
  bool model_point(const std::vector<double> &x) {
    if ((int)x.size() < s_.numvars()) return false;
    for (double v : x)
      if (!(std::fabs(v) < kHugeValue)) return false;
    return !es_.miss(x.data());
  }

  // Whether `b` is an OPTIMAL answer at a point of the model with sizes
  // below the huge value: evidence.
  bool evidence(const SolveResult &b) {
    if (b.status != XRV_OPTIMAL || b.solcount == 0 || !(std::fabs(b.objval) < kHugeValue)) return false;
    return model_point(b.x);
  }

  void count(const SolveResult &b) {
    iters_ += b.itercount;
    bariters_ += b.baritercount;
    nodes_ += b.nodecount;
  }

  // Keeps the points of the model among the solutions of `b` (an answer of
  // a box, or of the engine over the model): every one is a solution of the
  // model, whatever the answer's status, and a solve stopped by a limit
  // reports the best of them.
  void keep_points(const SolveResult &b) {
    for (size_t k = 0; k < b.pool.size(); ++k) {
      const std::vector<double> &x = b.pool[k];
      if (!model_point(x)) continue;
      const double obj = b.poolobj[k];
      bool seen = false;
      for (size_t i = 0; i < found_.size() && !seen; ++i) seen = found_[i].second == x;
      if (!seen) found_.emplace_back(obj, x);
    }
    std::stable_sort(found_.begin(), found_.end(),
                     [&](const auto &a, const auto &b) { return sense_ * (a.first - b.first) < 0; });
    if (found_.size() > ctx_.pool_cap) found_.resize(ctx_.pool_cap);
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
    for (int j = 0; j < b.numvars(); ++j) {
      const double lo = s_.lb[j], up = s_.ub[j];
      const bool wlo = wide_lower(s_, j), wup = wide_upper(s_, j);
      if (wlo) b.lb[j] = std::max(lo, (wup ? 0.0 : std::min(up, 0.0)) - B);
      if (wup) b.ub[j] = std::min(up, (wlo ? 0.0 : std::max(lo, 0.0)) + B);
    }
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
    ctx_.log(format("Columns boxed at %g (%s): %s\n", B, engine_name(es_.plan.engine),
                    evidence(out) ? format("optimal %.10g", out.objval).c_str()
                                  : format("status %d%s", out.status,
                                           out.solcount > 0 ? ", no optimum of the model" : "")
                                        .c_str()));
  }

  // Reports `b` (a boxed solve) as the model's answer with `status`, its
  // pool those of the points found that are still points of the model.
  void adopt(SolveResult &b, int status) {
    const bool mip = r_.is_mip;
    r_ = std::move(b);
    r_.is_mip = mip;
    r_.status = status;
    r_.has_dual = r_.has_basis = r_.has_ray = r_.has_farkas = false;
    if (status != XRV_OPTIMAL) {
      // The boxed model's bound is no bound of the model.
      r_.objbound = r_.objboundc = sense_ > 0 ? -XRV_INFINITY : XRV_INFINITY;
      r_.mipgap = XRV_INFINITY;
    }
    if (r_.solcount > 0) {
      keep_points(r_);
      pool_from_found(r_.x);
    }
    totals();
  }

  // The pool of the answer: the points found, `x` first.
  void pool_from_found(const std::vector<double> &x) {
    const double objx = r_.objval;
    r_.pool.assign(1, x);
    r_.poolobj.assign(1, objx);
    for (const auto &p : found_) {
      if (r_.pool.size() >= ctx_.pool_cap) break;
      if (p.second != x && model_point(p.second)) {
        r_.pool.push_back(p.second);
        r_.poolobj.push_back(p.first);
      }
    }
    r_.solcount = (int)r_.pool.size();
  }

  // Reports `status` without a solution.
  void verdict(int status) {
    r_.set_no_answer(status, sense_);
    totals();
  }

  // Reports `status` (a limit, a stop, or no settled answer) with the best
  // point of the model any solve found, if there is one (SUBOPTIMAL for an
  // unsettled answer with one, NUMERIC without).
  void best_found(int status) {
    std::vector<std::pair<double, std::vector<double>>> live;
    for (auto &p : found_)
      if (model_point(p.second)) live.push_back(std::move(p));
    found_ = std::move(live);
    if (found_.empty()) {
      verdict(status == XRV_SUBOPTIMAL ? XRV_NUMERIC : status);
      return;
    }
    if (status != XRV_SUBOPTIMAL && !stopped(status)) status = XRV_SUBOPTIMAL;
    r_.set_no_answer(status, sense_);
    r_.objval = found_[0].first;
    r_.x = found_[0].second;
    pool_from_found(found_[0].second);
    totals();
  }

  bool found_any() const { return !found_.empty(); }

  void totals() {
    r_.itercount = iters_;
    r_.baritercount = bariters_;
    r_.nodecount = nodes_;
  }

  // The status of a stop: the answer's, or the solve's own when it was
  // asked to stop between two solves.
  int stop_status_of(const SolveResult &b) {
    if (stopped(b.status)) return b.status;
    if (b.status == XRV_OPTIMAL || b.status == XRV_INFEASIBLE) return 0;  // a complete answer
    if (ctx_.stopping()) return ctx_.stop_status();
    if (ctx_.time_left() <= 0.0) return XRV_TIME_LIMIT;
    return 0;
  }

  // The growing boxes, from B (after `first`, an optimum of the model from
  // the boxed solve at `narrower`, when given).  A box no wider than the
  // last one (the largest box reached) confirms nothing.
  void grow(double B, SolveResult *first = nullptr, double narrower = 0) {
    SolveResult best;  // the last boxed optimum
    bool have = false, have_gain = false, growing = false;
    double last_gain = 0;
    if (first) {
      best = std::move(*first);
      have = true;
    }
    B = std::min(B, widest_box_);
    double last_box = first ? narrower : 0;
    const size_t lazy_at_start = ctx_.lazy_constraints().size();
    for (double next = 0;;) {
      if (next > 0) {
        if (B >= widest_box_) break;
        B = std::min(B * next, widest_box_);
      }
      next = 10;
      if (B <= last_box) break;
      last_box = B;
      SolveResult b;
      boxed(B, have ? &best.x : nullptr, b, have ? &best.objval : nullptr);
      if (const int st = stop_status_of(b)) {
        best_found(st);
        return;
      }
      if (have && !evidence(best)) {
        // A lazy constraint added in this box cuts off the narrower box's
        // optimum: the boxes start again, every such constraint now in
        // each of them.
        if (restarts_++ < kMaxRestarts && ctx_.lazy_constraints().size() > lazy_at_start) {
          ctx_.log("A lazy constraint cuts off the optimum of a narrower box: the boxes start again\n");
          grow(first_box_);
        } else {
          best_found(XRV_SUBOPTIMAL);
        }
        return;
      }
      if (!have) {
        if (b.status == XRV_INFEASIBLE) continue;  // no point within this box
        if (!evidence(b)) {
          best_found(XRV_SUBOPTIMAL);
          return;
        }
        best = std::move(b);
        have = true;
        continue;
      }
      // The wider box was asked only for points that beat the optimum.
      const double t = tol(best.objval);
      const double g = evidence(b) ? gain(best.objval, b.objval) : 0.0;
      if (g < -t) {
        // A wider box with a worse optimum: the engine contradicts itself.
        adopt(best, XRV_SUBOPTIMAL);
        return;
      }
      if (g <= t) {
        if (b.status == XRV_INFEASIBLE || (b.status == XRV_OPTIMAL && evidence(b))) {
          ctx_.log("No point of the wider box beats the optimum: it is the model's\n");
          adopt(best, XRV_OPTIMAL);
        } else {
          // A point that is none of the model, or no answer: unproven.
          adopt(best, XRV_SUBOPTIMAL);
        }
        return;
      }
      std::vector<double> d(b.x.size());
      for (size_t j = 0; j < d.size(); ++j) d[j] = b.x[j] - best.x[j];
      const bool out = open_extent(b.x) >= 0.5 * B;
      const std::vector<SideRow> lazy = ctx_.lazy_constraints();
      if (ray_checkable(s_)) {
        // Exact: the two points give a ray of the model; or its large part
        // alone does (columns the rows hold near the data moved a little
        // between the two optima).
        std::vector<double> large = d;
        double dmax = 0;
        for (double v : d) dmax = std::max(dmax, std::fabs(v));
        for (double &v : large)
          if (std::fabs(v) < 1e-3 * dmax) v = 0.0;
        if (improving_ray(s_, sense_, b.x.data(), d, true, true, lazy) ||
            (large != d && improving_ray(s_, sense_, b.x.data(), large, true, true, lazy))) {
          ctx_.log("The optima of two boxes give an improving ray: the model is unbounded\n");
          verdict(XRV_UNBOUNDED);
          return;
        }
      } else if (growing && g >= last_gain && out) {
        // It kept growing, out at the box, over a box a thousand times
        // wider as well.
        ctx_.log("The optimum grows with the box: the model is unbounded\n");
        verdict(XRV_UNBOUNDED);
        return;
      } else if (have_gain && g >= last_gain && out) {
        if (improving_ray(s_, sense_, b.x.data(), d, false, true, lazy)) {
          // The points move along a ray of the rows and bounds.
          ctx_.log("The optimum grows with the box along a ray of the rows: the model is unbounded\n");
          verdict(XRV_UNBOUNDED);
          return;
        }
        // Growing so far, but towards a row or bound: an optimum far beyond
        // the data grows so too, until the box passes it.  The next box is
        // a thousand times wider.
        growing = true;
        next = 1e3;
      } else {
        growing = false;
      }
      last_gain = g;
      have_gain = true;
      best = std::move(b);
    }
    if (have) {
      ctx_.log("The boxes settle no answer: the best point found is reported\n");
      adopt(best, XRV_SUBOPTIMAL);
    } else {
      best_found(XRV_SUBOPTIMAL);
    }
  }

 private:
  // Restarts of the boxes after lazy constraints cut off an optimum.
  static constexpr int kMaxRestarts = 20;
  EngineSolve &es_;
  SolveContext &ctx_;
  const ModelStore &s_;
  SolveResult &r_;
  const int sense_;
  double first_box_ = kNarrowestBox, widest_box_ = kWidestBox, largest_ = kHugeValue;
  double iters_ = 0, bariters_ = 0, nodes_ = 0;
  int restarts_ = 0;
  // The bounds the rows and general constraints imply, for every box.
  std::vector<double> implied_lo_, implied_up_;
  // The points of the model found so far, best first (objective, point).
  std::vector<std::pair<double, std::vector<double>>> found_;
};

}  // namespace

bool has_open_columns(const ModelStore &s) {
  for (int j = 0; j < s.numvars(); ++j)
    if (open_column(s, j)) return true;
  return false;
}

double data_scale(const ModelStore &s) {
  double scale = 1.0;
  auto see = [&](double v) {
    if (!infinite(v)) scale = std::max(scale, std::fabs(v));
  };
  for (int j = 0; j < s.numvars(); ++j) {
    see(s.lb[j]);
    see(s.ub[j]);
  }
  for (double v : s.rhs) see(v);
  for (const auto &lo : s.range_lo) see(lo.second);
  for (const QConstrData &q : s.qconstrs) see(q.rhs);
  return scale;
}

bool open_nonlinear_at_large_scale(const ModelStore &s) {
  if (data_scale(s) < std::sqrt(kHugeValue)) return false;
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
                                      function_range(gc, lo[(size_t)gc.xvar], up[(size_t)gc.xvar], &l, &u)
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
  implied_bounds(s, true, lo, up, kHugeValue, false);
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
  return implied_bounds(s, true, lo, up, kWidestBox, false);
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

int solve_open_columns(EngineSolve &es) {
  SolveContext &ctx = es.ctx;
  ModelStore &s = *es.job.store;
  SolveResult &r = *es.job.result;
  const Plan &plan = es.plan;
  std::vector<double> lo, up;
  // Linear rows that bound every open column leave nothing for the boxes
  // to do: the model is a bounded one, solved as it is (a pooling QCP with
  // flows bounded by capacities and demands was solved twice).
  if (implied_bounds(s, false, lo, up, kWidestBox, false) || !needs_boxes(s, plan)) return es.solve(s, r).rc;
  if (implied_bounds(s, true, lo, up, kWidestBox, true)) {
    // With the general constraints they do: the model is solved within
    // those bounds, a box that holds every point of the model, so that its
    // answer is the model's.  (SCIP alone failed in its branching, "all
    // external candidates have huge bounds", on an integer column that
    // only a piecewise-linear function's end bounded.)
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
  Boxes boxes(es);
  const bool convex_continuous =
      !plan.kind.mip && plan.units.empty() && !plan.nonconvex && s.numsos() == 0;
  // The box the engine called empty (0: none).
  double empty_box = 0;
  if (!convex_continuous) {
    // SCIP runs to the time limit on many of these (semi-continuous
    // columns, general constraints, non-convex quadratics over such
    // columns): the boxes come first, and only a model without a point in
    // the first box goes to SCIP as it is.
    ctx.log("Columns without a finite bound: solving with growing boxes\n");
    SolveResult b;
    boxes.boxed(boxes.first_box(), nullptr, b);
    if (boxes.evidence(b)) {
      boxes.grow(10 * boxes.first_box(), &b, boxes.first_box());
      return 0;
    }
    if (const int st = boxes.stop_status_of(b)) {
      boxes.best_found(st);
      return 0;
    }
    // No point in the first box, or no answer from it: the model as it is.
    if (b.status == XRV_INFEASIBLE) empty_box = boxes.first_box();
  }
  const EngineOutcome out = es.solve(s, r);
  if (out.rc) return out.rc;
  boxes.count(r);
  if (r.status == XRV_INF_OR_UNBD || r.status == XRV_UNBOUNDED) {
    // Only an UNBOUNDED from the boxes replaces INF_OR_UNBD (a model with a
    // point is not infeasible), and only an OPTIMAL replaces UNBOUNDED (SCIP
    // has called bounded models unbounded).
    const bool either = r.status == XRV_INF_OR_UNBD;
    ctx.flush_log();
    ctx.log(format("SCIP found the model %s: solving with growing boxes\n",
                   either ? "infeasible or unbounded" : "unbounded"));
    SolveResult kept = r;
    boxes.grow(boxes.first_box());
    if (r.status != (either ? XRV_UNBOUNDED : XRV_OPTIMAL)) {
      ctx.log("The boxes do not settle the verdict: it stands\n");
      r = std::move(kept);
      boxes.totals();
    }
    return 0;
  }
  if (stopped(r.status)) {
    // Stopped over the model itself: its answer stands, or, without a
    // solution, the best point the first box found.
    if (r.solcount == 0 && boxes.found_any()) boxes.best_found(r.status);
    return 0;
  }
  if (r.status != XRV_OPTIMAL && r.status != XRV_NUMERIC && r.status != XRV_SUBOPTIMAL) return 0;
  const bool sound = boxes.evidence(r);
  if (sound && empty_box > 0 && boxes.open_extent(r.x) <= empty_box) {
    // A point of the model within the box the engine called empty: the
    // engine contradicts itself on this model.  No box it solves confirms
    // the point as optimal.
    ctx.flush_log();
    ctx.log("SCIP called a box holding this point empty: the optimum is not proven\n");
    r.status = XRV_SUBOPTIMAL;
    r.objbound = r.objboundc = ctx.sense > 0 ? -XRV_INFINITY : XRV_INFINITY;
    r.mipgap = XRV_INFINITY;
    boxes.totals();
    return 0;
  }
  ctx.flush_log();
  if (!sound) {
    ctx.log(r.solcount > 0 ? "SCIP's answer is no optimum of the model: solving with growing boxes\n"
                           : "SCIP ended without an answer: solving with growing boxes\n");
    boxes.grow(boxes.first_box());
    return 0;
  }
  if (convex_continuous && objective_bounded(s, ctx.sense)) {
    // What the confirming box is for (SCIP called unbounded convex QCPs
    // OPTIMAL) cannot happen: the objective is bounded.  Its optimum
    // stands, also where a box ten times wider than it would pass the
    // largest box (an optimum at a bound of 9.99e14).
    boxes.totals();
    return 0;
  }
  const double B = std::max(boxes.first_box(), 10.0 * boxes.open_extent(r.x));
  if (B > boxes.widest_box()) {
    boxes.grow(boxes.first_box());
    return 0;
  }
  SolveResult b;
  boxes.boxed(B, &r.x, b, &r.objval);
  const bool better = boxes.evidence(b) && boxes.gain(r.objval, b.objval) > boxes.tol(r.objval);
  if (better) {
    ctx.log("A boxed solve beats SCIP's optimum: solving with growing boxes\n");
    boxes.grow(10 * B, &b, B);
    return 0;
  }
  if (!boxes.model_point(r.x)) {
    // A lazy constraint added in the box cuts off the engine's optimum.
    ctx.log("A lazy constraint cuts off SCIP's optimum: solving with growing boxes\n");
    boxes.grow(boxes.first_box());
    return 0;
  }
  // Confirmed when no point of a box ten times wider beats it; otherwise
  // (the check did not finish) it stands unconfirmed.
  if (b.status != XRV_INFEASIBLE && b.status != XRV_OPTIMAL)
    r.status = stopped(b.status) ? b.status : XRV_SUBOPTIMAL;
  boxes.totals();
  return 0;
}

}  // namespace xrv
