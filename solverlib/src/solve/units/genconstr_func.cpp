// Function constraints y = f(x): polynomial, exp, exp to base a, log, log to
// base a, power, sin, cos, tan and logistic.
//
// Exact (the default): y - f(x) = 0 as a nonlinear constraint of the global
// engine, solved to global optimality.  Approximated (FuncNonlinear 0, or
// own piece settings, see store/genconstr.h): f is replaced by pieces and
// stated like a piecewise-linear constraint, which the linear-MIP engine
// solves.
//
// Domains.  Where f is undefined or infinite, x keeps a distance of kGap
// (1e-6) from it, unless x's bounds already keep it off that point:
//   log, log to base a   x >= 1e-6
//   power, a not integer x >= 0 (a > 0) or x >= 1e-6 (a < 0)
//   power, a negative integer   x <= -1e-6 or x >= 1e-6 (a binary picks the side)
//   tan                  one branch (k pi - pi/2, k pi + pi/2), 1e-6 inside
//                        its poles: the branch holding the point of x's range
//                        nearest to 0
// Everything else is defined for every x.  x's range is its own bounds in
// the model (tan_branch_point): bounds that rows or other constraints imply,
// and the boxes and relaxations a solve makes of the model, never move the
// branch; every form, the point check and the followers take it from here.
//
// Approximation.  Over x's range clipped to [-FuncMaxVal, FuncMaxVal], and
// further to where |f(x)| <= FuncMaxVal at the ends of each domain interval:
//   FuncPieces n >= 1   n pieces of equal length (over all intervals)
//   FuncPieces 0        pieces of length FuncPieceLength
//   FuncPieces -1       pieces halved until the error is at most FuncPieceError
//   FuncPieces -2       the same with FuncPieceError relative to max(1, |f|)
// at most kMaxPieces pieces per constraint (a longer request is cut, with a
// line in the log).  FuncPieceRatio -1 joins the function values at the
// breakpoints; r in [0, 1] shifts each piece to lie below f (0), above f
// (1) or in between, so that the error counts f's distance to the piece on
// both sides.
#include "solve/units/genconstr_sink.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

constexpr double kGap = 1e-6;
constexpr int kMaxPieces = 10000;
constexpr double kPi = 3.14159265358979323846;

struct Interval {
  double lo, hi;
};

double fvalue(const GenConstrData &gc, double x) {
  const double a = gc.constant;
  switch (gc.type) {
    case XRV_GENCONSTR_POLY: {
      double v = 0;
      for (double c : gc.vals) v = v * x + c;
      return v;
    }
    case XRV_GENCONSTR_EXP: return std::exp(x);
    case XRV_GENCONSTR_EXPA: return std::exp(x * std::log(a));
    case XRV_GENCONSTR_LOG: return std::log(x);
    case XRV_GENCONSTR_LOGA: return std::log(x) / std::log(a);
    case XRV_GENCONSTR_POW: return a == 0 ? 1.0 : std::pow(x, a);
    case XRV_GENCONSTR_SIN: return std::sin(x);
    case XRV_GENCONSTR_COS: return std::cos(x);
    case XRV_GENCONSTR_TAN: return std::tan(x);
    case XRV_GENCONSTR_LOGISTIC: return 1.0 / (1.0 + std::exp(-x));
    default: return NAN;
  }
}

// TAN's branch holding the point `at`, kGap inside its poles.
Interval tan_branch(double at) {
  const double k = std::isfinite(at) ? std::floor((at + kPi / 2) / kPi) : 0.0;
  return {k * kPi - kPi / 2 + kGap, k * kPi + kPi / 2 - kGap};
}

// Where f is defined, within [L, U] (for TAN: on the branch of the model
// `s` is, or was derived from).
std::vector<Interval> domain(const ModelStore &s, const GenConstrData &gc, double L, double U) {
  std::vector<Interval> d;
  const double a = gc.constant;
  // The gap keeps x off a singular point at 0 only where x's own bounds do
  // not already do so.
  const double pos = L > 0 ? L : kGap, neg = U < 0 ? U : -kGap;
  switch (gc.type) {
    case XRV_GENCONSTR_LOG:
    case XRV_GENCONSTR_LOGA:
      d.push_back({pos, HUGE_VAL});
      break;
    case XRV_GENCONSTR_POW:
      if (a == std::floor(a)) {
        if (a >= 0) {
          d.push_back({-HUGE_VAL, HUGE_VAL});
        } else {
          d.push_back({-HUGE_VAL, neg});
          d.push_back({pos, HUGE_VAL});
        }
      } else {
        d.push_back({a > 0 ? 0.0 : pos, HUGE_VAL});
      }
      break;
    case XRV_GENCONSTR_TAN:
      d.push_back(tan_branch(tan_branch_point(s, gc)));
      break;
    default:
      d.push_back({-HUGE_VAL, HUGE_VAL});
  }
  std::vector<Interval> out;
  for (Interval iv : d) {
    iv.lo = std::max(iv.lo, L);
    iv.hi = std::min(iv.hi, U);
    if (iv.lo <= iv.hi) out.push_back(iv);
  }
  return out;
}

// y - f(x) as an expression tree.
NlExpr exact_expr(const GenConstrData &gc) {
  NlExpr e;
  const int x = gc.xvar, y = gc.resvar;
  const double a = gc.constant;
  int f;
  switch (gc.type) {
    case XRV_GENCONSTR_POLY: {
      const int d = (int)gc.vals.size() - 1;
      std::vector<int> kids;
      std::vector<double> coefs;
      double constant = 0;
      for (int k = 0; k <= d; ++k) {
        const double c = gc.vals[(size_t)k];
        const int power = d - k;
        if (c == 0) continue;
        if (power == 0) {
          constant = c;
          continue;
        }
        kids.push_back(power == 1 ? e.var(x) : e.pow(e.var(x), (double)power));
        coefs.push_back(c);
      }
      f = e.sum(kids, coefs, constant);
      break;
    }
    case XRV_GENCONSTR_EXP: f = e.fn(NlExpr::Exp, e.var(x)); break;
    case XRV_GENCONSTR_EXPA: f = e.fn(NlExpr::Exp, e.sum({e.var(x)}, {std::log(a)})); break;
    case XRV_GENCONSTR_LOG: f = e.fn(NlExpr::Log, e.var(x)); break;
    case XRV_GENCONSTR_LOGA: f = e.sum({e.fn(NlExpr::Log, e.var(x))}, {1.0 / std::log(a)}); break;
    case XRV_GENCONSTR_POW:
      f = a == 0 ? e.constant(1.0) : (a == 1 ? e.var(x) : e.pow(e.var(x), a));
      break;
    case XRV_GENCONSTR_SIN: f = e.fn(NlExpr::Sin, e.var(x)); break;
    case XRV_GENCONSTR_COS: f = e.fn(NlExpr::Cos, e.var(x)); break;
    case XRV_GENCONSTR_TAN:
      f = e.product({e.fn(NlExpr::Sin, e.var(x)), e.pow(e.fn(NlExpr::Cos, e.var(x)), -1.0)});
      break;
    default: {  // logistic: (1 + exp(-x))^-1
      const int ex = e.fn(NlExpr::Exp, e.sum({e.var(x)}, {-1.0}));
      f = e.pow(e.sum({ex}, {1.0}, 1.0), -1.0);
    }
  }
  e.sum({e.var(y), f}, {1.0, -1.0});
  return e;
}

// Largest deviations of f above and below the chord over [u, v].
void deviation(const GenConstrData &gc, double u, double v, double fu, double fv, double *above,
               double *below, double *fmax) {
  const int m = 32;
  const double slope = (fv - fu) / (v - u);
  *above = 0;
  *below = 0;
  *fmax = std::max(std::fabs(fu), std::fabs(fv));
  for (int k = 1; k < m; ++k) {
    const double x = u + (v - u) * k / m;
    const double f = fvalue(gc, x), c = fu + slope * (x - u);
    *above = std::max(*above, f - c);
    *below = std::max(*below, c - f);
    *fmax = std::max(*fmax, std::fabs(f));
  }
}

// The part of [iv.lo, iv.hi] between the first and the last x where
// ylo <= f(x) <= yhi (f is continuous on a domain interval, so the ends are
// found by bisection between sample points).
bool within_values(const GenConstrData &gc, Interval &iv, double ylo, double yhi) {
  auto ok = [&](double x) {
    const double f = fvalue(gc, x);
    return std::isfinite(f) && f >= ylo && f <= yhi;
  };
  if (iv.lo == iv.hi) return ok(iv.lo);
  const int m = 1000;
  int first = -1, last = -1;
  for (int k = 0; k <= m; ++k) {
    const double x = iv.lo + (iv.hi - iv.lo) * k / m;
    if (ok(x)) {
      if (first < 0) first = k;
      last = k;
    }
  }
  if (first < 0) return false;
  auto edge = [&](double good, double bad) {
    for (int it = 0; it < 60; ++it) {
      const double mid = 0.5 * (good + bad);
      if (ok(mid)) good = mid;
      else bad = mid;
    }
    return good;
  };
  const double step = (iv.hi - iv.lo) / m;
  const double lo = first > 0 ? edge(iv.lo + step * first, iv.lo + step * (first - 1)) : iv.lo;
  const double hi = last < m ? edge(iv.lo + step * last, iv.lo + step * (last + 1)) : iv.hi;
  iv = {lo, hi};
  return true;
}

// Breakpoints over one interval.
std::vector<double> breakpoints(const GenConstrData &gc, const FuncSettings &fs, Interval iv,
                                int count) {
  std::vector<double> bp;
  const double len = iv.hi - iv.lo;
  if (len <= 0) return {iv.lo};
  if (count > 0) {
    for (int k = 0; k <= count; ++k) bp.push_back(iv.lo + len * k / count);
    bp.back() = iv.hi;
    return bp;
  }
  // Error-driven: halve pieces until they meet the error (or the limit).
  const bool relative = fs.pieces == -2;
  bp.push_back(iv.lo);
  std::vector<std::pair<double, int>> todo{{iv.hi, 0}};  // right ends, depth
  double u = iv.lo, fu = fvalue(gc, u);
  int made = 0;
  while (!todo.empty()) {
    const double v = todo.back().first;
    const int depth = todo.back().second;
    const double fv = fvalue(gc, v);
    double above, below, fmax;
    deviation(gc, u, v, fu, fv, &above, &below, &fmax);
    const double err = fs.ratio < 0 ? std::max(above, below) : above + below;
    const double tol = relative ? fs.error * std::max(1.0, fmax) : fs.error;
    if (err > tol && depth < 50 && made + (int)todo.size() < kMaxPieces) {
      todo.back().second = depth + 1;
      todo.push_back({0.5 * (u + v), depth + 1});
      continue;
    }
    todo.pop_back();
    bp.push_back(v);
    u = v;
    fu = fv;
    ++made;
  }
  return bp;
}

std::vector<Piece> approximate(GenSink &sink, int g, const GenConstrData &gc, const FuncSettings &fs,
                               const std::vector<Interval> &dom) {
  // x and f(x) within FuncMaxVal, and f(x) within y's own bounds: where y
  // cannot follow f, x need not be approximated (and steep ends of f would
  // only bring large coefficients).
  const double mv = fs.maxval;
  const double ylo = std::max(-mv, sink.lb(gc.resvar)), yhi = std::min(mv, sink.ub(gc.resvar));
  std::vector<Interval> ivs;
  for (Interval iv : dom) {
    iv.lo = std::max(iv.lo, -mv);
    iv.hi = std::min(iv.hi, mv);
    if (iv.lo > iv.hi) continue;
    if (within_values(gc, iv, ylo, yhi)) ivs.push_back(iv);
  }
  // Pieces per interval for the count and length modes.
  double total = 0;
  for (const Interval &iv : ivs) total += iv.hi - iv.lo;
  std::vector<int> counts(ivs.size(), 0);
  bool cut = false;
  if (fs.pieces >= 1 || fs.pieces == 0) {
    double want = 0;
    for (size_t i = 0; i < ivs.size(); ++i) {
      const double len = ivs[i].hi - ivs[i].lo;
      const double c = fs.pieces >= 1 ? (total > 0 ? fs.pieces * len / total : 1.0)
                                      : std::ceil(len / fs.length);
      want += c;
      counts[i] = (int)std::max(1.0, std::min(std::round(c), (double)kMaxPieces));
    }
    if (want > kMaxPieces) {
      cut = true;
      for (size_t i = 0; i < ivs.size(); ++i)
        counts[i] = (int)std::max(1.0, std::floor(kMaxPieces * (ivs[i].hi - ivs[i].lo) / total));
    }
  }
  std::vector<Piece> out;
  for (size_t i = 0; i < ivs.size(); ++i) {
    const std::vector<double> bp = breakpoints(gc, fs, ivs[i], counts[i]);
    if (bp.size() == 1) {
      const double f = fvalue(gc, bp[0]);
      out.push_back({bp[0], bp[0], f, f, 0.0});
      continue;
    }
    if (fs.pieces < 0 && bp.size() > (size_t)kMaxPieces) cut = true;
    for (size_t k = 0; k + 1 < bp.size(); ++k) {
      const double u = bp[k], v = bp[k + 1];
      const double fu = fvalue(gc, u), fv = fvalue(gc, v);
      const double slope = (fv - fu) / (v - u);
      double shift = 0;
      if (fs.ratio >= 0) {
        double above, below, fmax;
        deviation(gc, u, v, fu, fv, &above, &below, &fmax);
        shift = fs.ratio * above - (1 - fs.ratio) * below;
      }
      out.push_back({u, v, fu + shift, fv + shift, slope});
    }
  }
  if (cut && !sink.checking())
    env_log(const_cast<XRVenv *>(sink.env),
            format("Warning: the approximation of general constraint %d (%s) is limited to %d "
                   "pieces\n",
                   g, genconstr_kind_name(gc.type), kMaxPieces));
  return out;
}

}  // namespace

double function_value(const GenConstrData &gc, double x) { return fvalue(gc, x); }

double tan_branch_point(const ModelStore &s, const GenConstrData &gc) {
  if (!std::isnan(gc.branch_point)) return gc.branch_point;
  double lo, up;
  own_bounds(s, gc.xvar, &lo, &up);
  return lo > 0 ? lo : (up < 0 ? up : 0.0);
}

void keep_function_domains(const ModelStore &model, ModelStore &copy) {
  if (copy.genconstrs.size() != model.genconstrs.size()) return;
  for (size_t g = 0; g < copy.genconstrs.size(); ++g) {
    GenConstrData &c = copy.genconstrs[g];
    if (c.type == XRV_GENCONSTR_TAN && std::isnan(c.branch_point) && c.xvar == model.genconstrs[g].xvar)
      c.branch_point = tan_branch_point(model, model.genconstrs[g]);
  }
}

double function_domain_distance(const ModelStore &s, const GenConstrData &gc, double x) {
  double L, U;
  own_bounds(s, gc.xvar, &L, &U);
  if (gc.type == XRV_GENCONSTR_TAN) {
    // On the branch's far side of a pole (or at one) tan is another
    // function: no distance from the branch makes that a near miss.
    const Interval b = tan_branch(tan_branch_point(s, gc));
    if (!(x > b.lo - kGap && x < b.hi + kGap)) return HUGE_VAL;
  }
  double best = HUGE_VAL;
  for (const Interval &iv : domain(s, gc, L, U))
    best = std::min(best, x < iv.lo ? iv.lo - x : (x > iv.hi ? x - iv.hi : 0.0));
  return best;
}

bool function_range(const ModelStore &s, const GenConstrData &gc, double L, double U, double *lo, double *up) {
  *lo = HUGE_VAL;
  *up = -HUGE_VAL;
  const double a = gc.constant;
  for (const Interval &iv : domain(s, gc, L, U)) {
    double l = -HUGE_VAL, u = HUGE_VAL;
    switch (gc.type) {
      case XRV_GENCONSTR_SIN:
      case XRV_GENCONSTR_COS:
        l = -1.0, u = 1.0;
        break;
      case XRV_GENCONSTR_LOGISTIC:
        l = 0.0, u = 1.0;
        break;
      case XRV_GENCONSTR_POLY: {
        if (!std::isfinite(iv.lo) || !std::isfinite(iv.hi)) {
          // Unbounded along an infinite end unless the polynomial is a
          // constant there.
          bool constant = true;
          for (size_t k = 0; k + 1 < gc.vals.size(); ++k) constant = constant && gc.vals[k] == 0.0;
          if (constant && !gc.vals.empty()) l = u = gc.vals.back();
          break;
        }
        // Horner's scheme over the interval: an enclosure of the values.
        l = u = 0.0;
        for (double c : gc.vals) {
          const double p[4] = {l * iv.lo, l * iv.hi, u * iv.lo, u * iv.hi};
          l = std::min({p[0], p[1], p[2], p[3]}) + c;
          u = std::max({p[0], p[1], p[2], p[3]}) + c;
        }
        break;
      }
      case XRV_GENCONSTR_POW:
        if (a == 0) {
          l = u = 1.0;
          break;
        }
        [[fallthrough]];
      default: {
        // Monotone on each interval (power: on each side of 0, and 0 at 0
        // for a positive power); an infinite end leaves that side open,
        // but exp and a^x stay positive.
        if (gc.type == XRV_GENCONSTR_EXP || (gc.type == XRV_GENCONSTR_EXPA && a > 0)) l = 0.0;
        if (!std::isfinite(iv.lo) || !std::isfinite(iv.hi)) break;
        const double fa = fvalue(gc, iv.lo), fb = fvalue(gc, iv.hi);
        if (!std::isfinite(fa) || !std::isfinite(fb)) break;
        l = std::min(fa, fb), u = std::max(fa, fb);
        if (gc.type == XRV_GENCONSTR_POW && iv.lo < 0 && iv.hi > 0) l = std::min(l, 0.0), u = std::max(u, 0.0);
      }
    }
    *lo = std::min(*lo, l);
    *up = std::max(*up, u);
  }
  if (*lo > *up) return false;
  // An approximation (FuncNonlinear 0) lies near f, not on it; and the
  // enclosure is only as exact as its rounding: a margin of the size of
  // the values keeps every bound safe (only finiteness matters here).
  if (std::isfinite(*lo)) *lo -= 1.0 + std::fabs(*lo);
  if (std::isfinite(*up)) *up += 1.0 + std::fabs(*up);
  return std::isfinite(*lo) || std::isfinite(*up);
}

void write_function(int type, GenSink &sink) {
  const ModelStore &s = sink.store;
  for (int g = 0; g < s.numgenconstrs(); ++g) {
    const GenConstrData &gc = s.genconstrs[(size_t)g];
    if (gc.type != type) continue;
    sink.begin(g);
    const int x = gc.xvar, y = gc.resvar;
    const std::vector<Interval> dom = domain(s, gc, sink.lb(x), sink.ub(x));
    const FuncSettings fs = func_settings(sink.env, gc);
    if (fs.approximate) {
      state_pieces(sink, x, y, approximate(sink, g, gc, fs, dom));
      continue;
    }
    // Exact: x within the domain, then y = f(x).
    if (dom.empty()) {
      sink.row({}, {}, 1, 1);
      continue;
    }
    if (dom.size() == 1) {
      const double lo = dom[0].lo > sink.lb(x) ? dom[0].lo : -HUGE_VAL;
      const double hi = dom[0].hi < sink.ub(x) ? dom[0].hi : HUGE_VAL;
      if (std::isfinite(lo) || std::isfinite(hi)) sink.row({x}, {1.0}, lo, hi);
    } else {
      const int side = sink.add_col(0, 1, XRV_BINARY);
      sink.implies(side, 1, {x}, {1.0}, XRV_GREATER_EQUAL, dom[1].lo);
      sink.implies(side, 0, {x}, {1.0}, XRV_LESS_EQUAL, dom[0].hi);
    }
    sink.nonlinear(exact_expr(gc), 0, 0);
  }
}

}  // namespace xrv
