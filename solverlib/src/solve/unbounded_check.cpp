// SCIP solves of models with columns that have no finite bound: see
// unbounded_check.h for the rules.
#include "solve/unbounded_check.h"
#include "solve/engine_alone.h"

#include "engines/scip/scip_engine.h"
#include "params/param_table.h"
#include "store/genconstr.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

// An answer with a value at or beyond this (or a million times the
// model's largest finite bound or side) is not taken from the engine.
constexpr double kHugeValue = 1e15;
// The widest box tried (or a thousand times the first box).
constexpr double kWidestBox = 1e10;
// The narrowest box tried.
constexpr double kNarrowestBox = 1e4;
// Row and bound tolerance of the point check, relative to the row's scale.
constexpr double kPointTol = 1e-5;

bool infinite(double v) { return std::fabs(v) >= XRV_INFINITY; }
bool is_semi(char t) { return t == XRV_SEMICONT || t == XRV_SEMIINT; }
bool is_integral(char t) { return t == XRV_INTEGER || t == XRV_BINARY || t == XRV_SEMIINT; }

// A bound the boxes replace: an infinite one (a binary's bounds are [0, 1]
// whatever is stored).
bool wide_lower(const ModelStore &s, int j) { return s.vtype[j] != XRV_BINARY && infinite(s.lb[j]); }

bool wide_upper(const ModelStore &s, int j) { return s.vtype[j] != XRV_BINARY && infinite(s.ub[j]); }

bool open_column(const ModelStore &s, int j) { return wide_lower(s, j) || wide_upper(s, j); }

bool has_open_columns(const ModelStore &s, bool semi_only) {
  for (int j = 0; j < s.numvars(); ++j)
    if (open_column(s, j) && (!semi_only || is_semi(s.vtype[j]))) return true;
  return false;
}

// The largest finite magnitude among bounds and right-hand sides.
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

// y of the piecewise-linear function through (xs, ys) at v, on any of its
// pieces (a jump gives two values): true when one is within tol of y.
bool pwl_holds(const std::vector<double> &xs, const std::vector<double> &ys, double v, double y,
               double tol) {
  const size_t n = std::min(xs.size(), ys.size());
  if (n == 0) return true;
  auto near = [&](double f) { return std::fabs(f - y) <= tol * std::max(1.0, std::fabs(y)); };
  if (n == 1) return near(ys[0]);
  auto line = [&](size_t k, double at) {
    return ys[k] + (at - xs[k]) * (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]);
  };
  const double at = tol * std::max(1.0, std::fabs(v));
  // Beyond the ends: the first and last pieces extended.
  if (v < xs[0] - at) return near(xs[1] > xs[0] ? line(0, v) : ys[0]);
  if (v > xs[n - 1] + at) return near(xs[n - 1] > xs[n - 2] ? line(n - 2, v) : ys[n - 1]);
  for (size_t k = 0; k < n; ++k) {
    if (std::fabs(v - xs[k]) <= at && near(ys[k])) return true;
    if (k + 1 < n && xs[k + 1] > xs[k] && v >= xs[k] && v <= xs[k + 1] && near(line(k, v)))
      return true;
  }
  return false;
}

// Whether x satisfies the general constraints of the kinds with an exact
// value (function constraints, which a solve may approximate, are left to
// the engine that found x).
bool genconstrs_hold(const ModelStore &s, const std::vector<double> &x) {
  const double tol = 1e-4;
  auto close = [&](double a, double b) {
    return std::fabs(a - b) <= tol * std::max({1.0, std::fabs(a), std::fabs(b)});
  };
  auto on = [&](int j) { return x[j] > 0.5; };
  for (const GenConstrData &g : s.genconstrs) {
    switch (g.type) {
      case XRV_GENCONSTR_MAX:
      case XRV_GENCONSTR_MIN: {
        const bool mx = g.type == XRV_GENCONSTR_MAX;
        double v = infinite(g.constant) ? (mx ? -XRV_INFINITY : XRV_INFINITY) : g.constant;
        for (int j : g.vars) v = mx ? std::max(v, x[j]) : std::min(v, x[j]);
        if (!infinite(v) && !close(x[g.resvar], v)) return false;
        break;
      }
      case XRV_GENCONSTR_ABS:
        if (!close(x[g.resvar], std::fabs(x[g.xvar]))) return false;
        break;
      case XRV_GENCONSTR_AND:
      case XRV_GENCONSTR_OR: {
        const bool all = g.type == XRV_GENCONSTR_AND;
        bool v = all;
        for (int j : g.vars) v = all ? v && on(j) : v || on(j);
        if (on(g.resvar) != v) return false;
        break;
      }
      case XRV_GENCONSTR_NORM: {
        // The count of nonzeros (norm 0) within the counts with either
        // tolerance for a zero.
        double v = 0, fewest = 0;
        for (int j : g.vars) {
          const double a = std::fabs(x[j]);
          if (g.constant == 0) {
            v += a > 1e-7 ? 1 : 0;
            fewest += a > tol ? 1 : 0;
          } else if (g.constant == 1) {
            v += a;
          } else if (g.constant == 2) {
            v += a * a;
          } else {
            v = std::max(v, a);
          }
        }
        if (g.constant == 2) v = std::sqrt(v);
        if (g.constant == 0 ? x[g.resvar] < fewest - 0.5 || x[g.resvar] > v + 0.5
                            : !close(x[g.resvar], v))
          return false;
        break;
      }
      case XRV_GENCONSTR_INDICATOR: {
        if (on(g.resvar) != (g.binval != 0)) break;
        double act = 0, size = 0;
        for (size_t k = 0; k < g.vars.size(); ++k) {
          act += g.vals[k] * x[g.vars[k]];
          size += std::fabs(g.vals[k] * x[g.vars[k]]);
        }
        const double slack = tol * std::max({1.0, std::fabs(g.constant), size});
        if (g.sense == XRV_LESS_EQUAL ? act > g.constant + slack
            : g.sense == XRV_GREATER_EQUAL ? act < g.constant - slack
                                           : std::fabs(act - g.constant) > slack)
          return false;
        break;
      }
      case XRV_GENCONSTR_PWL:
        if (!pwl_holds(g.vals, g.vals2, x[g.xvar], x[g.resvar], tol)) return false;
        break;
      default: break;
    }
  }
  return true;
}

// Whether x satisfies the store's bounds, integrality, semi-continuity,
// linear rows, quadratic constraints and general constraints of the kinds
// with an exact value (function constraints and SOS are left to the engine
// that found x).
bool point_holds(const ModelStore &s, const std::vector<double> &x) {
  if ((int)x.size() < s.numvars()) return false;
  for (int j = 0; j < s.numvars(); ++j) {
    const double v = x[j];
    if (!std::isfinite(v)) return false;
    const double tol = kPointTol * std::max(1.0, std::fabs(v));
    if (is_integral(s.vtype[j]) && std::fabs(v - std::round(v)) > kPointTol) return false;
    if (is_semi(s.vtype[j]) && std::fabs(v) <= tol) continue;
    if (v < s.lb[j] - tol || v > s.ub[j] + tol) return false;
  }
  auto holds = [](double act, double size, char sense, double rhs) {
    const double tol = kPointTol * std::max({1.0, std::fabs(rhs), size});
    if (sense == XRV_LESS_EQUAL) return act <= rhs + tol;
    if (sense == XRV_GREATER_EQUAL) return act >= rhs - tol;
    return std::fabs(act - rhs) <= tol;
  };
  for (int i = 0; i < s.numconstrs(); ++i) {
    double act = 0, size = 0;
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) {
      act += s.rval[k] * x[s.rind[k]];
      size += std::fabs(s.rval[k] * x[s.rind[k]]);
    }
    if (!holds(act, size, s.sense[i], s.rhs[i])) return false;
    auto lo = s.range_lo.find(i);
    if (lo != s.range_lo.end() && !holds(act, size, XRV_GREATER_EQUAL, lo->second)) return false;
  }
  for (const QConstrData &q : s.qconstrs) {
    double act = 0, size = 0;
    for (size_t k = 0; k < q.lind.size(); ++k) {
      act += q.lval[k] * x[q.lind[k]];
      size += std::fabs(q.lval[k] * x[q.lind[k]]);
    }
    for (size_t k = 0; k < q.q.size(); ++k) {
      const double t = q.q.val[k] * x[q.q.row[k]] * x[q.q.col[k]];
      act += t;
      size += std::fabs(t);
    }
    if (!holds(act, size, q.sense, q.rhs)) return false;
  }
  return genconstrs_hold(s, x);
}

// Models whose every element point_holds checks: linear rows, bounds,
// types (semi-continuous included) and a quadratic objective.  For them a
// ray can be checked exactly.
bool ray_checkable(const ModelStore &s) {
  return s.numgenconstrs() == 0 && s.numqconstrs() == 0 && s.numsos() == 0 && s.pwlobj.empty();
}

// Whether xb + t d, d = xb - xa, is a point of the model for every t >= 0
// (d integral on integer columns: for integer t) along which the objective
// improves without bound: the proof that the model is unbounded.
bool ray_holds(const ModelStore &s, int sense, const std::vector<double> &xa,
               const std::vector<double> &xb, bool with_objective = true) {
  const int n = s.numvars();
  std::vector<double> d((size_t)n);
  double dmax = 0;
  for (int j = 0; j < n; ++j) {
    d[j] = xb[j] - xa[j];
    dmax = std::max(dmax, std::fabs(d[j]));
  }
  if (!(dmax > 0)) return false;
  const double eps = 1e-7 * dmax;
  for (int j = 0; j < n; ++j) {
    if (is_integral(s.vtype[j]) && std::fabs(d[j] - std::round(d[j])) > 1e-6 * std::max(1.0, std::fabs(d[j])))
      return false;
    if (is_semi(s.vtype[j]) && std::fabs(xb[j]) <= kPointTol && std::fabs(d[j]) > eps) return false;
    if (!infinite(s.ub[j]) && d[j] > eps) return false;
    if (!infinite(s.lb[j]) && d[j] < -eps) return false;
  }
  for (int i = 0; i < s.numconstrs(); ++i) {
    double ad = 0, size = 0;
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) {
      ad += s.rval[k] * d[s.rind[k]];
      size += std::fabs(s.rval[k] * d[s.rind[k]]);
    }
    const double tol = 1e-6 * std::max(1.0, std::fabs(s.rhs[i])) + 1e-9 * size;
    const bool two_sided = s.sense[i] == XRV_EQUAL || s.range_lo.count(i) > 0;
    if ((s.sense[i] == XRV_LESS_EQUAL || two_sided) && ad > tol) return false;
    if ((s.sense[i] == XRV_GREATER_EQUAL || two_sided) && ad < -tol) return false;
  }
  if (!with_objective) return true;
  // f(xb + t d) = f(xb) + t g1 + t^2 g2, to be minimised (sense 1) or maximised.
  double g1 = 0, g1size = 0, g2 = 0, g2size = 0;
  for (int j = 0; j < n; ++j) {
    g1 += s.obj[j] * d[j];
    g1size += std::fabs(s.obj[j] * d[j]);
  }
  for (size_t k = 0; k < s.qobj.size(); ++k) {
    const int r = s.qobj.row[k], c = s.qobj.col[k];
    const double v = s.qobj.val[k];
    g2 += v * d[r] * d[c];
    g2size += std::fabs(v * d[r] * d[c]);
    const double l = v * (xb[r] * d[c] + d[r] * xb[c]);
    g1 += l;
    g1size += std::fabs(l);
  }
  g1 *= sense;
  g2 *= sense;
  if (g2 < -1e-9 * g2size) return true;
  return g2 <= 1e-9 * g2size && g1 < -1e-9 * g1size;
}

// Statuses of a solve stopped by a limit or a request.
bool stopped(int status) {
  switch (status) {
    case XRV_TIME_LIMIT:
    case XRV_NODE_LIMIT:
    case XRV_ITERATION_LIMIT:
    case XRV_SOLUTION_LIMIT:
    case XRV_INTERRUPTED:
    case XRV_USER_OBJ_LIMIT:
    case XRV_MEM_LIMIT:
      return true;
    default: return false;
  }
}

// Set while a boxed solve runs on this thread.
thread_local bool in_boxed_solve = false;

class Checker {
 public:
  Checker(const SolveJob &job, SolveContext &ctx)
      : job_(job), ctx_(ctx), s_(*job.store), r_(*job.result), sense_(ctx.sense) {
    first_box_ = std::max(10.0 * data_scale(s_), kNarrowestBox);
    widest_box_ = std::max(kWidestBox, 1e3 * first_box_);
    huge_ = std::max(kHugeValue, 1e6 * data_scale(s_));
  }

  double first_box() const { return first_box_; }
  // Whether the last boxed solve's optimum was no point of the model.
  bool off_point() const { return off_point_; }
  double widest_box() const { return widest_box_; }

  // Improvement of objective `to` over `from` for the model's sense.
  double gain(double from, double to) const { return sense_ * (from - to); }

  // What counts as the same optimum.
  double tol(double f) const {
    const XRVenv *env = job_.env;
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

  // Whether r_ holds an OPTIMAL answer that can be looked at: a point of
  // the model with sizes below kHugeValue.
  bool sound_optimum() const {
    if (r_.status != XRV_OPTIMAL || r_.solcount == 0 || !(std::fabs(r_.objval) < huge_))
      return false;
    for (double v : r_.x)
      if (!(std::fabs(v) < huge_)) return false;
    return point_holds(s_, r_.x);
  }

  void count(const SolveResult &b) {
    iters_ += b.itercount;
    bariters_ += b.baritercount;
    nodes_ += b.nodecount;
  }

  // One solve of the store with its open columns boxed at ±B, quietly, in
  // what is left of the time limit; `start` (if any) as its MIP start.
  int boxed(double B, const std::vector<double> *start, SolveResult &out) {
    ModelStore b = s_;
    for (int j = 0; j < b.numvars(); ++j) {
      const double lo = s_.lb[j], up = s_.ub[j];
      const bool wlo = wide_lower(s_, j), wup = wide_upper(s_, j);
      if (wlo) b.lb[j] = std::max(lo, (wup ? 0.0 : std::min(up, 0.0)) - B);
      if (wup) b.ub[j] = std::min(up, (wlo ? 0.0 : std::max(lo, 0.0)) + B);
    }
    if (start) b.start.assign(start->begin(), start->begin() + b.numvars());
    const ParamIds &P = param_ids();
    XRVenv quiet(job_.env->params);
    quiet.params.num[P.OutputFlag] = 0;
    quiet.params.num[P.TimeLimit] = ctx_.time_left();
    quiet.params.num[P.Cutoff] = sense_ > 0 ? XRV_INFINITY : -XRV_INFINITY;
    SolveJob sub = job_;
    sub.store = &b;
    sub.env = &quiet;
    sub.result = &out;
    sub.log_frame = false;
    out.clear();
    off_point_ = false;
    // The boxed store can still hold a semi-continuous bound too large for
    // SCIP (a box wider than it): its solve is SCIP's, not boxed again.
    struct Boxed {
      Boxed() { in_boxed_solve = true; }
      ~Boxed() { in_boxed_solve = false; }
    };
    int rc;
    {
      Boxed boxed_solve;
      rc = solve_with_engine(sub);
    }
    count(out);
    if (rc) {
      out.clear();
      out.status = XRV_NUMERIC;
    } else if (out.solcount > 0 && !point_holds(s_, out.x)) {
      // Not a point of the model (a big-M reformulation of a wide box can
      // leave one off by its tolerance times M): the optimum's value still
      // tells whether the optimum moves, but the point is never reported.
      off_point_ = true;
    } else if (out.status == XRV_SUBOPTIMAL && out.solcount > 0) {
      // The engine's optimum missed a constraint by more than its tolerance
      // and could not be polished (the same big-M effect): its value counts,
      // its point does not.
      out.status = XRV_OPTIMAL;
      off_point_ = true;
    }
    ctx_.log(format("Columns boxed at %g: %s%s%s\n", B,
                    out.status == XRV_OPTIMAL ? "optimal" : "status ",
                    out.status == XRV_OPTIMAL ? format(" %.10g", out.objval).c_str()
                                              : format("%d", out.status).c_str(),
                    off_point_ ? " (at no point of the model)" : ""));
    return 0;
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
    const bool mip = r_.is_mip;
    r_.clear();
    r_.is_mip = mip;
    r_.status = status;
    r_.objval = sense_ > 0 ? XRV_INFINITY : -XRV_INFINITY;
    r_.objbound = r_.objboundc = -r_.objval;
    r_.mipgap = XRV_INFINITY;
    totals();
  }

  void totals() {
    r_.itercount = iters_;
    r_.baritercount = bariters_;
    r_.nodecount = nodes_;
  }

  // The growing boxes, from B (after `first`, the boxed solve at B/10, when
  // given; `first_off`: its optimum is no point of the model).
  int grow(double B, SolveResult *first, bool first_off = false) {
    SolveResult best;                 // the last boxed optimum that is a point of the model
    bool have = false, have_prev = false, have_gain = false, growing = false, prev_off = first_off;
    double prev = 0, last_gain = 0;   // the last boxed optimum's value, its gain
    std::vector<double> prev_x;
    if (first) {
      prev = first->objval;
      prev_x = first->x;
      have_prev = true;
      if (!first_off) {
        best = std::move(*first);
        have = true;
      }
    }
    B = std::min(B, widest_box_);
    for (double next = 0;;) {
      if (next > 0) {
        if (B >= widest_box_) break;
        B = std::min(B * next, widest_box_);
      }
      next = 10;
      SolveResult b;
      boxed(B, have ? &best.x : nullptr, b);
      const bool off = off_point_;
      if (b.status == XRV_INFEASIBLE && !have_prev) continue;  // no point within this box
      if (b.status != XRV_OPTIMAL || b.solcount == 0) {
        // Stopped (with the better of the points found so far), or a wider
        // box lost what a narrower one held.
        const int status = stopped(b.status) ? b.status : have ? XRV_SUBOPTIMAL : XRV_NUMERIC;
        if (!off && b.solcount > 0 && (!have || gain(best.objval, b.objval) > 0))
          adopt(b, status);
        else if (have)
          adopt(best, status);
        else
          verdict(status);
        return 0;
      }
      if (have_prev) {
        const double g = gain(prev, b.objval);
        const double t = tol(b.objval);
        if (std::fabs(g) <= t) {
          // The optimum does not move: reported with a point of the model
          // at that value.
          if (!off || (have && std::fabs(gain(best.objval, b.objval)) <= t)) {
            ctx_.log("The optimum does not move with the box: it is the model's\n");
            adopt(off ? best : b, XRV_OPTIMAL);
            return 0;
          }
        } else if (g < 0 && !off && !prev_off) {
          // A wider box with a worse optimum: the engine contradicts itself.
          adopt(have && gain(best.objval, b.objval) < 0 ? best : b, XRV_SUBOPTIMAL);
          return 0;
        }
        if (g <= t) {
          // No decision from points off the model: the next box.
          prev = b.objval;
          prev_x = b.x;
          prev_off = off;
          if (!off) {
            best = std::move(b);
            have = true;
          }
          continue;
        }
        const bool out = open_extent(b.x) >= 0.5 * B;
        if (ray_checkable(s_)) {
          // Exact: the two points give a ray of the model.
          if (!off && ray_holds(s_, sense_, prev_x, b.x)) {
            ctx_.log("The optima of two boxes give an improving ray: the model is unbounded\n");
            verdict(XRV_UNBOUNDED);
            return 0;
          }
        } else if (growing && g >= last_gain && out) {
          // It kept growing, out at the box, over a box a thousand times
          // wider as well.
          ctx_.log("The optimum grows with the box: the model is unbounded\n");
          verdict(XRV_UNBOUNDED);
          return 0;
        } else if (have_gain && g >= last_gain && out) {
          if (ray_holds(s_, sense_, prev_x, b.x, false)) {
            // The points move along a ray of the rows and bounds.
            ctx_.log("The optimum grows with the box along a ray of the rows: the model is unbounded\n");
            verdict(XRV_UNBOUNDED);
            return 0;
          }
          // Growing so far, but towards a row or bound: an optimum far
          // beyond the data grows so too, until the box passes it.  The
          // next box is a thousand times wider.
          growing = true;
          next = 1e3;
        } else {
          growing = false;
        }
        last_gain = g;
        have_gain = true;
      }
      prev = b.objval;
      prev_x = b.x;
      prev_off = off;
      have_prev = true;
      if (!off) {
        best = std::move(b);
        have = true;
      }
    }
    if (have) {
      ctx_.log("The boxes settle no answer: the best point found is reported\n");
      adopt(best, XRV_SUBOPTIMAL);
    } else {
      verdict(XRV_NUMERIC);
    }
    return 0;
  }

 private:
  const SolveJob &job_;
  SolveContext &ctx_;
  const ModelStore &s_;
  SolveResult &r_;
  const int sense_;
  double first_box_ = kNarrowestBox, widest_box_ = kWidestBox, huge_ = kHugeValue;
  double iters_ = 0, bariters_ = 0, nodes_ = 0;
  bool off_point_ = false;
};

}  // namespace

int scip_solve_checked(const SolveJob &job, SolveContext &ctx, const Plan &plan) {
  const ModelStore &s = *job.store;
  if (in_boxed_solve || !has_open_columns(s, false) || kEngineAlone) return scip_solve(job, ctx, plan);
  Checker check(job, ctx);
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
    check.boxed(check.first_box(), nullptr, b);
    empty_box = check.first_box();
    if (b.status != XRV_INFEASIBLE) {
      if (b.status == XRV_OPTIMAL && b.solcount > 0)
        return check.grow(10 * check.first_box(), &b, check.off_point());
      const int status = stopped(b.status) ? b.status : XRV_NUMERIC;
      if (b.solcount > 0)
        check.adopt(b, status);
      else
        check.verdict(status);
      return 0;
    }
  }
  if (int rc = scip_solve(job, ctx, plan)) return rc;
  SolveResult &r = *job.result;
  check.count(r);
  if (r.status == XRV_INF_OR_UNBD) {
    // A model with a point is not infeasible: only an UNBOUNDED from the
    // boxes replaces the verdict.
    ctx.flush_log();
    ctx.log("SCIP found the model infeasible or unbounded: solving with growing boxes\n");
    SolveResult kept = r;
    check.grow(check.first_box(), nullptr);
    if (r.status != XRV_UNBOUNDED) {
      ctx.log("The boxes do not prove the model unbounded: the verdict stands\n");
      r = std::move(kept);
      check.totals();
    }
    return 0;
  }
  if (r.status == XRV_UNBOUNDED) {
    // SCIP has called bounded models unbounded: an optimum of the boxes
    // that stops moving replaces the verdict.
    ctx.flush_log();
    ctx.log("SCIP found the model unbounded: solving with growing boxes\n");
    SolveResult kept = r;
    check.grow(check.first_box(), nullptr);
    if (r.status != XRV_OPTIMAL) {
      r = std::move(kept);
      check.totals();
    }
    return 0;
  }
  if (r.status != XRV_OPTIMAL && r.status != XRV_NUMERIC) return 0;
  const bool sound = check.sound_optimum();
  if (sound && empty_box > 0 && check.open_extent(r.x) <= empty_box) {
    // A point of the model within the box the engine called empty: the
    // engine contradicts itself on this model (a box beyond SCIP's infinity
    // is no box, and a model with a huge bound the objective pulls to has
    // been called infeasible boxed and OPTIMAL -10 unboxed, where its
    // optimum is -2e20).  No box it solves confirms the point as optimal.
    ctx.flush_log();
    ctx.log("SCIP called a box holding this point empty: the optimum is not proven\n");
    r.status = XRV_SUBOPTIMAL;
    r.objbound = r.objboundc = ctx.sense > 0 ? -XRV_INFINITY : XRV_INFINITY;
    r.mipgap = XRV_INFINITY;
    check.totals();
    return 0;
  }
  if (sound && convex_continuous) return 0;
  ctx.flush_log();
  if (!sound) {
    ctx.log(r.status == XRV_OPTIMAL
                ? "SCIP's optimum is not a point of the model: solving with growing boxes\n"
                : "SCIP ended without an answer: solving with growing boxes\n");
    return check.grow(check.first_box(), nullptr);
  }
  const double B = std::max(check.first_box(), 10.0 * check.open_extent(r.x));
  if (B > check.widest_box()) return check.grow(check.first_box(), nullptr);
  SolveResult b;
  check.boxed(B, &r.x, b);
  if (b.status == XRV_OPTIMAL && b.solcount > 0) {
    if (check.gain(r.objval, b.objval) <= check.tol(r.objval)) {
      check.totals();
      return 0;  // confirmed
    }
    ctx.log("A boxed solve beats SCIP's optimum: solving with growing boxes\n");
    return check.grow(10 * B, &b, check.off_point());
  }
  // The check did not finish: the answer stands unconfirmed.
  r.status = stopped(b.status) ? b.status : XRV_SUBOPTIMAL;
  check.totals();
  return 0;
}

}  // namespace xrv
