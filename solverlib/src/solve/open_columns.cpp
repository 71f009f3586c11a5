// SCIP solves of models with columns that have no finite bound: see
// open_columns.h for the rules.
#include "solve/open_columns.h"

#include "params/param_table.h"
#include "solve/certificates.h"
#include "store/activities.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace xrv {

namespace {

// An answer with a value at or beyond this (or a million times the
// model's largest finite bound or side) is not taken from the engine.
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

class Boxes {
 public:
  explicit Boxes(EngineSolve &es)
      : es_(es), ctx_(es.ctx), s_(*es.job.store), r_(*es.job.result), sense_(es.ctx.sense) {
    first_box_ = std::max(10.0 * data_scale(s_), kNarrowestBox);
    widest_box_ = std::max(kWidestBox, 1e3 * first_box_);
    huge_ = std::max(kHugeValue, 1e6 * data_scale(s_));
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

  // Whether `b` is an OPTIMAL answer at a point of the model with sizes
  // below the huge value: evidence.
  bool evidence(const SolveResult &b) const {
    if (b.status != XRV_OPTIMAL || b.solcount == 0 || !(std::fabs(b.objval) < huge_)) return false;
    for (double v : b.x)
      if (!(std::fabs(v) < huge_)) return false;
    return !es_.miss(b.x.data());
  }

  void count(const SolveResult &b) {
    iters_ += b.itercount;
    bariters_ += b.baritercount;
    nodes_ += b.nodecount;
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
    if (start) b.start.assign(start->begin(), start->begin() + b.numvars());
    out.clear();
    out.is_mip = r_.is_mip;
    // The box is a model of its own: its route decides the engine (HiGHS
    // takes the linear forms that finite bounds allow), and the log says
    // which one answered.
    Plan bp;
    const SolveJob &job = es_.job;
    if (decide_route(job.model, b, job.env, bp) != 0) bp = es_.plan;
    if (bp.engine == Engine::HiGHS && !es_.plan.lazy && !es_.plan.cuts) {
      EngineSolve highs(job, ctx_, bp);
      run_boxed(highs, b, out, v);
    } else {
      run_boxed(es_, b, out, v);
      bp.engine = Engine::SCIP;
    }
    count(out);
    ctx_.log(format("Columns boxed at %g (%s): %s\n", B, engine_name(bp.engine),
                    evidence(out) ? format("optimal %.10g", out.objval).c_str()
                                  : format("status %d%s", out.status,
                                           out.solcount > 0 ? ", no optimum of the model" : "")
                                        .c_str()));
  }

  void run_boxed(EngineSolve &es, ModelStore &b, SolveResult &out, const Variant &v) {
    ctx_.boxed = true;
    const EngineOutcome o = es.solve(b, out, v, Voice::NoLog);
    ctx_.boxed = false;
    if (o.rc != 0 || !o.answered()) out.set_no_answer(XRV_NUMERIC, sense_);
  }

  // Reports `b` (a boxed solve) as the model's answer with `status`.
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
    totals();
  }

  // Reports `status` without a solution.
  void verdict(int status) {
    r_.set_no_answer(status, sense_);
    totals();
  }

  void totals() {
    r_.itercount = iters_;
    r_.baritercount = bariters_;
    r_.nodecount = nodes_;
  }

  // The growing boxes, from B (after `first`, an optimum of the model from
  // the boxed solve at B/10, when given).
  void grow(double B, SolveResult *first) {
    SolveResult best;  // the last boxed optimum
    bool have = false, have_gain = false, growing = false;
    double last_gain = 0;
    if (first) {
      best = std::move(*first);
      have = true;
    }
    B = std::min(B, widest_box_);
    for (double next = 0;;) {
      if (next > 0) {
        if (B >= widest_box_) break;
        B = std::min(B * next, widest_box_);
      }
      next = 10;
      SolveResult b;
      boxed(B, have ? &best.x : nullptr, b, have ? &best.objval : nullptr);
      if (!have) {
        if (b.status == XRV_INFEASIBLE) continue;  // no point within this box
        if (!evidence(b)) {
          verdict(stopped(b.status) ? b.status : XRV_NUMERIC);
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
        if (stopped(b.status)) {
          adopt(best, b.status);
        } else if (b.status == XRV_INFEASIBLE || (b.status == XRV_OPTIMAL && evidence(b))) {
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
      verdict(XRV_NUMERIC);
    }
  }

 private:
  EngineSolve &es_;
  SolveContext &ctx_;
  const ModelStore &s_;
  SolveResult &r_;
  const int sense_;
  double first_box_ = kNarrowestBox, widest_box_ = kWidestBox, huge_ = kHugeValue;
  double iters_ = 0, bariters_ = 0, nodes_ = 0;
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

bool rows_bound_open_columns(const ModelStore &s) {
  const int n = s.numvars();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> lo((size_t)n), up((size_t)n);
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
  if (!open) return true;
  // A derived bound counts only within the widest box: beyond it the
  // engines' tolerances are what the boxes are for.
  auto take = [](double v, double &bound, double sign) {
    if (!std::isfinite(v) || std::fabs(v) > kWidestBox) return false;
    bound = v + sign * 1e-6 * (1.0 + std::fabs(v));  // outward, past rounding
    return true;
  };
  for (int round = 0; round < 20; ++round) {
    bool changed = false;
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
          if (a > 0 && std::isinf(up[j])) changed |= take(v, up[j], 1.0);
          if (a < 0 && std::isinf(lo[j])) changed |= take(v, lo[j], -1.0);
        }
        // a x_j >= rlo - (greatest activity of the other terms)
        if (has_lo && nmax - (std::isfinite(tmax) ? 0 : 1) == 0) {
          const double rest = amax - (std::isfinite(tmax) ? tmax : 0.0);
          const double v = (rlo - rest) / a;
          if (a > 0 && std::isinf(lo[j])) changed |= take(v, lo[j], -1.0);
          if (a < 0 && std::isinf(up[j])) changed |= take(v, up[j], 1.0);
        }
      }
    }
    if (!changed) break;
  }
  for (int j = 0; j < n; ++j)
    if (std::isinf(lo[(size_t)j]) || std::isinf(up[(size_t)j])) return false;
  return true;
}

bool needs_boxes(const ModelStore &s, const Plan &plan) {
  // Rows that bound every open column leave nothing for the boxes to do:
  // the model is a bounded one.
  if (rows_bound_open_columns(s)) return false;
  if (plan.lazy || plan.cuts || !plan.units.empty() || plan.nonconvex || s.numqconstrs() > 0) return true;
  for (int j = 0; j < s.numvars(); ++j)
    if (open_column(s, j) && s.vtype[j] != XRV_CONTINUOUS) return true;
  return false;
}

int solve_open_columns(EngineSolve &es) {
  SolveContext &ctx = es.ctx;
  ModelStore &s = *es.job.store;
  SolveResult &r = *es.job.result;
  const Plan &plan = es.plan;
  if (!needs_boxes(s, plan)) return es.solve(s, r).rc;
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
      boxes.grow(10 * boxes.first_box(), &b);
      return 0;
    }
    if (stopped(b.status) || ctx.stopping()) {
      boxes.verdict(stopped(b.status) ? b.status : XRV_INTERRUPTED);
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
    boxes.grow(boxes.first_box(), nullptr);
    if (r.status != (either ? XRV_UNBOUNDED : XRV_OPTIMAL)) {
      ctx.log("The boxes do not settle the verdict: it stands\n");
      r = std::move(kept);
      boxes.totals();
    }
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
    boxes.grow(boxes.first_box(), nullptr);
    return 0;
  }
  const double B = std::max(boxes.first_box(), 10.0 * boxes.open_extent(r.x));
  if (B > boxes.widest_box()) {
    boxes.grow(boxes.first_box(), nullptr);
    return 0;
  }
  SolveResult b;
  boxes.boxed(B, &r.x, b, &r.objval);
  const bool better = boxes.evidence(b) && boxes.gain(r.objval, b.objval) > boxes.tol(r.objval);
  if (better) {
    ctx.log("A boxed solve beats SCIP's optimum: solving with growing boxes\n");
    boxes.grow(10 * B, &b);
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
