// Piecewise-linear constraints y = f(x), f through the given breakpoints.
//
// Meaning of the breakpoints: consecutive points with different x span a
// segment; two points at one x make a jump there (y may take either of the
// two values at that x); before the first and after the last point f goes
// on along the first and last segment (flat when that end is a jump).
//
// Formulation (also used for the approximations of function constraints):
// the pieces of f over x's range, one binary s_k per piece, exactly one set.
//  - x's range finite (every piece finite): each piece is the convex
//    combination of its two end points, la_k + lb_k = s_k,
//    x = sum (xa_k la_k + xb_k lb_k), y = sum (ya_k la_k + yb_k lb_k).  The
//    coefficients are the points themselves (never slopes, which can be
//    large), and there is no big-M at all.
//  - otherwise: s_k = 1 => xa_k <= x <= xb_k and y = slope_k x + c_k, as
//    implications (native indicator constraints where x is unbounded).
#include "solve/units/genconstr_sink.h"
#include "core/magnitudes.h"

#include <cmath>

namespace xrv {

std::vector<Piece> pieces_from_points(const std::vector<double> &xs, const std::vector<double> &ys,
                                      double L, double U) {
  std::vector<Piece> raw;
  const size_t n = xs.size();
  if (n == 0) return raw;
  auto slope_of = [&](size_t k) { return (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]); };
  const double s0 = n >= 2 && xs[1] > xs[0] ? slope_of(0) : 0.0;
  const double s1 = n >= 2 && xs[n - 1] > xs[n - 2] ? slope_of(n - 2) : 0.0;
  raw.push_back({-HUGE_VAL, xs[0], NAN, ys[0], s0});
  for (size_t k = 0; k + 1 < n; ++k)
    if (xs[k + 1] > xs[k]) raw.push_back({xs[k], xs[k + 1], ys[k], ys[k + 1], slope_of(k)});
  raw.push_back({xs[n - 1], HUGE_VAL, ys[n - 1], NAN, s1});
  std::vector<Piece> out;
  for (const Piece &p : raw) {
    const double a = std::max(p.xa, L), b = std::min(p.xb, U);
    if (a > b) continue;
    Piece c{a, b, std::isfinite(a) ? p.at(a) : NAN, std::isfinite(b) ? p.at(b) : NAN, p.slope};
    // Keep the given values at the given points (no rounding through the slope).
    if (a == p.xa) c.ya = p.ya;
    if (b == p.xb) c.yb = p.yb;
    if (a == b) c.slope = 0;
    if (!out.empty()) {
      Piece &q = out.back();
      if (q.xb == c.xa && q.slope == c.slope && q.yb == c.ya && q.xa < q.xb && c.xa < c.xb) {
        // A line over all of x keeps its value at 0 (it has no finite end).
        if (!std::isfinite(q.xa) && !std::isfinite(c.xb)) q.ya = q.intercept();
        q.xb = c.xb;
        q.yb = c.yb;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

void state_pieces(GenSink &sink, int x, int y, const std::vector<Piece> &pieces) {
  const size_t K = pieces.size();
  if (K == 0) {
    // x's range meets no piece: no value of x is allowed.
    sink.row({}, {}, 1, 1);
    return;
  }
  // y - slope x = c on the line of a piece.
  auto line = [&](const Piece &p, double *c) {
    *c = std::isfinite(p.xa) ? p.ya - p.slope * p.xa
         : std::isfinite(p.xb) ? p.yb - p.slope * p.xb
                               : p.ya;
    return p.slope;
  };
  if (K == 1) {
    const Piece &p = pieces[0];
    if (std::isfinite(p.xa) || std::isfinite(p.xb))
      sink.row({x}, {1.0}, std::isfinite(p.xa) ? p.xa : -HUGE_VAL,
               std::isfinite(p.xb) ? p.xb : HUGE_VAL);
    double c;
    const double slope = line(p, &c);
    sink.row({y, x}, {1.0, -slope}, c, c);  // merged when y is x
    return;
  }
  bool finite = true;
  for (const Piece &p : pieces) finite = finite && std::isfinite(p.xa) && std::isfinite(p.xb);
  std::vector<int> pick;
  for (size_t k = 0; k < K; ++k) pick.push_back(sink.add_col(0, 1, XRV_BINARY));
  sink.row(pick, std::vector<double>(K, 1.0), 1, 1);
  if (finite) {
    std::vector<int> xi{x}, yi{y};
    std::vector<double> xv{1.0}, yv{1.0};
    auto weight = [&](double px, double py) {
      const int l = sink.add_col(0, 1, XRV_CONTINUOUS);
      xi.push_back(l);
      xv.push_back(-px);
      yi.push_back(l);
      yv.push_back(-py);
      return l;
    };
    for (size_t k = 0; k < K; ++k) {
      const Piece &p = pieces[k];
      if (p.xa == p.xb) {
        xi.push_back(pick[k]);
        xv.push_back(-p.xa);
        yi.push_back(pick[k]);
        yv.push_back(-p.ya);
        continue;
      }
      const int la = weight(p.xa, p.ya), lb = weight(p.xb, p.yb);
      sink.row({la, lb, pick[k]}, {1.0, 1.0, -1.0}, 0, 0);
    }
    sink.row(xi, xv, 0, 0);
    sink.row(yi, yv, 0, 0);  // also right when y is x: the weights are new columns
    return;
  }
  bool contiguous = true;
  for (size_t k = 0; k + 1 < K; ++k)
    contiguous = contiguous && pieces[k].xb == pieces[k + 1].xa && pieces[k].xa < pieces[k].xb;
  contiguous = contiguous && pieces[K - 1].xa < pieces[K - 1].xb;
  // Over an x with finite bounds (pieces cut at a far end, write_pwl) the
  // relaxation of the implications is bounded, and they state f: of 2,000
  // models with general constraints over columns bounded at 1e10 to
  // 9.9e14, 13 ended without an answer (a limit, NUMERIC) against 19 with
  // the expression, in four fifths of its time.
  const bool x_bounded = std::isfinite(sink.lb(x)) && std::isfinite(sink.ub(x));
  if (sink.global() && contiguous && !x_bounded) {
    // x unbounded: f as an exact expression, so that the relaxation stays
    // bounded where x is.  With breakpoints x_k (where piece k - 1 meets
    // piece k), slopes s_k and jumps J_k:
    //   f(x) = y_1 + s_0 (x - x_1) + sum_k (s_k - s_{k-1}) max(0, x - x_k) + sum_k J_k h_k,
    // max(0, t) = (t + |t|) / 2, and h_k binary with h_k = 1 => x >= x_k,
    // h_k = 0 => x <= x_k (either value at the jump itself).
    NlExpr e;
    std::vector<int> kids{e.var(y)};
    std::vector<double> coefs{1.0};
    const double x1 = pieces[0].xb, y1 = pieces[0].yb;
    double a = y1 - pieces[0].slope * x1, b = pieces[0].slope;
    int prev_h = -1;
    for (size_t k = 1; k < K; ++k) {
      const double xk = pieces[k].xa;
      const double c = 0.5 * (pieces[k].slope - pieces[k - 1].slope);
      if (c != 0) {
        b += c;
        a -= c * xk;
        kids.push_back(e.fn(NlExpr::Abs, e.sum({e.var(x)}, {1.0}, -xk)));
        coefs.push_back(-c);
      }
      const double jump = pieces[k].ya - pieces[k - 1].yb;
      if (jump != 0) {
        const int h = sink.add_col(0, 1, XRV_BINARY);
        sink.implies(h, 1, {x}, {1.0}, XRV_GREATER_EQUAL, xk);
        sink.implies(h, 0, {x}, {1.0}, XRV_LESS_EQUAL, xk);
        if (prev_h >= 0) sink.row({prev_h, h}, {1.0, -1.0}, 0, HUGE_VAL);
        prev_h = h;
        kids.push_back(e.var(h));
        coefs.push_back(-jump);
      }
    }
    if (b != 0) {
      kids.push_back(e.var(x));
      coefs.push_back(-b);
    }
    e.sum(kids, coefs, -a);
    sink.nonlinear(e, 0, 0);
    return;
  }
  for (size_t k = 0; k < K; ++k) {
    const Piece &p = pieces[k];
    if (std::isfinite(p.xa)) sink.implies(pick[k], 1, {x}, {1.0}, XRV_GREATER_EQUAL, p.xa);
    if (std::isfinite(p.xb)) sink.implies(pick[k], 1, {x}, {1.0}, XRV_LESS_EQUAL, p.xb);
    double c;
    const double slope = line(p, &c);
    if (y == x) sink.implies(pick[k], 1, {x}, {1.0 - slope}, XRV_EQUAL, c);
    else sink.implies(pick[k], 1, {y, x}, {1.0, -slope}, XRV_EQUAL, c);
  }
}

namespace {

// The range of x over which some piece keeps y within [ylo, yhi], widened
// past rounding (lo > hi: none).
void range_for_y(const std::vector<Piece> &ps, double ylo, double yhi, double *lo, double *hi) {
  *lo = HUGE_VAL;
  *hi = -HUGE_VAL;
  for (const Piece &p : ps) {
    double a = p.xa, b = p.xb;
    if (p.slope == 0 || a == b) {
      const double y = std::isfinite(p.xa) ? p.ya : std::isfinite(p.xb) ? p.yb : p.ya;
      if (!(y >= ylo && y <= yhi)) continue;
    } else {
      const double c = p.intercept();
      const double x1 = (ylo - c) / p.slope, x2 = (yhi - c) / p.slope;
      a = std::max(a, std::min(x1, x2));
      b = std::min(b, std::max(x1, x2));
      if (!(a <= b)) continue;
    }
    *lo = std::min(*lo, a - 1e-9 * (1 + std::fabs(a)));
    *hi = std::max(*hi, b + 1e-9 * (1 + std::fabs(b)));
  }
}

}  // namespace

void write_pwl(int type, GenSink &sink) {
  const ModelStore &s = sink.store;
  for (int g = 0; g < s.numgenconstrs(); ++g) {
    const GenConstrData &gc = s.genconstrs[(size_t)g];
    if (gc.type != type) continue;
    sink.begin(g);
    sink.bound_row(gc.resvar);
    const int x = gc.xvar;
    // A bound of 1e15 or more is no end of a piece: a piece from -1e18 put
    // 1e18 into the convex combination's rows, and SCIP called a feasible
    // model infeasible.  Such a piece is stated by implications, as over an
    // unbounded x (the column's bound still holds).
    auto end = [](double v) { return std::fabs(v) >= kRefusedValue ? std::copysign(HUGE_VAL, v) : v; };
    double L = end(sink.lb(x)), U = end(sink.ub(x));
    // Only the x whose y meets y's bounds: a piece out to x's far bound
    // put its value there into the rows (y = 1.4e15 at x = 2.03e13, y
    // bounded by 4), and SCIP missed the optimum at a breakpoint.
    const double ylo = sink.lb(gc.resvar), yhi = sink.ub(gc.resvar);
    if (std::fabs(ylo) < kRefusedValue || std::fabs(yhi) < kRefusedValue) {
      double lo, hi;
      range_for_y(pieces_from_points(gc.vals, gc.vals2, -HUGE_VAL, HUGE_VAL), ylo, yhi, &lo, &hi);
      if (lo <= hi) {
        L = std::max(L, lo);
        U = std::min(U, hi);
      }
    }
    // On the global engine an end of x's range further than kBigMLimit
    // from the breakpoints is no end of a piece either: the convex
    // combination holds a point d beyond the last breakpoint by a weight of
    // d / (length of the piece), and SCIP's presolve took the weight of a
    // point 5 beyond it, 5 / 5.04e13, for zero and fixed x there (OPTIMAL
    // -12 where 13 is optimal; 6 of 2,000 models with general constraints
    // over columns bounded at 1e10 to 9.9e14 missed their optimum so,
    // from bounds of 6e9 on).  The pieces reaching out there are stated by
    // implications (state_pieces), which hold x itself.
    if (sink.global() && !gc.vals.empty()) {
      if (std::isfinite(L) && gc.vals.front() - L > kBigMLimit) L = -HUGE_VAL;
      if (std::isfinite(U) && U - gc.vals.back() > kBigMLimit) U = HUGE_VAL;
    }
    state_pieces(sink, x, gc.resvar, pieces_from_points(gc.vals, gc.vals2, L, U));
  }
}

}  // namespace xrv
