// Piecewise-linear objective terms for the engines: see pwl_objective.h.
// A term that is not convex for its direction becomes the piecewise-linear
// constraint t = g(x) of the general-constraint units (in t's units), which
// state it exactly for either engine (binaries over the pieces where x's
// range is finite, implications or an exact nonlinear form where it is not).
#include "solve/pwl_objective.h"

#include "core/magnitudes.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

double slope(const PWLObj &f, size_t k) { return (f.y[k + 1] - f.y[k]) / (f.x[k + 1] - f.x[k]); }

void add_row(ModelStore &s, const std::vector<int> &ind, const std::vector<double> &val, char sense,
             double rhs) {
  s.append_row((int)ind.size(), ind.data(), val.data(), sense, rhs, nullptr);
}

// The rows of g (PwlTerm): scale t + shift >= a x + b (minimized; <= when
// maximized) per piece of g, over scale:
// t - (a / scale) x >= (g_k - shift) / scale - (a / scale) x_k.
void epigraph(ModelStore &s, const PwlTerm &p, const PWLObj &g, double shift, int dir) {
  for (size_t k = 0; k + 1 < g.x.size(); ++k) {
    const double a = slope(g, k) / p.scale;
    const double rhs = (g.y[k] - shift) / p.scale - a * g.x[k];
    add_row(s, {p.t, p.x}, {1.0, -a}, dir > 0 ? XRV_GREATER_EQUAL : XRV_LESS_EQUAL, rhs);
  }
}

void pwl_constraint(ModelStore &s, const PwlTerm &p, const PWLObj &g, double shift) {
  GenConstrData gc;
  gc.type = XRV_GENCONSTR_PWL;
  gc.xvar = p.x;
  gc.resvar = p.t;
  gc.vals = g.x;
  gc.vals2.reserve(g.y.size());
  for (double y : g.y) gc.vals2.push_back((y - shift) / p.scale);
  s.genconstrs.push_back(std::move(gc));
  s.genconstrnames.names.emplace_back();
  s.genconstrnames.index_valid = false;
}

// t's units (PwlTerm) for g: from its largest slope or jump; the shift is
// g's value at the breakpoint nearest x = 0, where the rows' sides are
// taken.
double choose_units(PwlTerm &p, const PWLObj &g) {
  double big = 0.0;
  for (size_t k = 0; k + 1 < g.x.size(); ++k)
    big = std::max(big, std::fabs(g.x[k + 1] > g.x[k] ? slope(g, k) : g.y[k + 1] - g.y[k]));
  if (!(big > 0.0) || !(big < 1.0)) return 0.0;
  int e = 0;
  std::frexp(big, &e);
  p.scale = std::ldexp(1.0, e);
  size_t r = 0;
  for (size_t k = 1; k < g.x.size(); ++k)
    if (std::fabs(g.x[k]) < std::fabs(g.x[r])) r = k;
  return g.y[r];
}

// The end of f whose segment the term is stated against (PwlTerm): +1 the
// last, -1 the first, 0 neither.  The side where x's range reaches farther
// past the breakpoints (where it reaches without end on both, the one whose
// slope comes nearer to cancelling x's own cost `c`), if its slope is the
// least of f's in magnitude or cancels part of c.  Not otherwise: a slope
// of 4 at the end taken from slopes of 7e-9 in the middle left them as
// differences of 4 and 4 to the engine, which took 8e-9 a unit for zero.
int end_side(const PWLObj &f, double lb, double ub, double c) {
  const size_t n = f.x.size();
  const double right = ub >= kNoBound ? HUGE_VAL : ub - f.x[n - 1];
  const double left = lb <= -kNoBound ? HUGE_VAL : f.x[0] - lb;
  if (!(right > 0.0) && !(left > 0.0)) return 0;
  int side;
  if (right != left) side = right > left ? 1 : -1;
  else side = std::fabs(c + slope(f, n - 2)) <= std::fabs(c + slope(f, 0)) ? 1 : -1;
  const double a = slope(f, side > 0 ? n - 2 : 0);
  double least = HUGE_VAL;
  for (size_t k = 0; k + 1 < n; ++k)
    if (f.x[k + 1] > f.x[k]) least = std::min(least, std::fabs(slope(f, k)));
  return std::fabs(a) <= least || std::fabs(c + a) < std::fabs(c) ? side : 0;
}

// Whether f is one line (or a constant): its slope and intercept.
bool linear(const PWLObj &f, double *a, double *b) {
  if (f.y.empty()) {
    *a = *b = 0.0;
    return true;
  }
  bool same = true;
  for (double y : f.y) same = same && y == f.y[0];
  if (same) {
    *a = 0.0;
    *b = f.y[0];
    return true;
  }
  if (f.x.size() < 2 || !pwl_is_convex(f) || !pwl_is_concave(f)) return false;
  *a = slope(f, 0);
  *b = f.y[0] - *a * f.x[0];
  return std::isfinite(*a) && std::isfinite(*b);
}

}  // namespace

bool pwl_is_convex(const PWLObj &f) {
  for (size_t k = 1; k < f.x.size(); ++k)
    if (!(f.x[k] > f.x[k - 1])) return false;
  for (size_t k = 1; k + 1 < f.x.size(); ++k)
    if (slope(f, k) < slope(f, k - 1)) return false;
  return true;
}

bool pwl_is_concave(const PWLObj &f) {
  for (size_t k = 1; k < f.x.size(); ++k)
    if (!(f.x[k] > f.x[k - 1])) return false;
  for (size_t k = 1; k + 1 < f.x.size(); ++k)
    if (slope(f, k) > slope(f, k - 1)) return false;
  return true;
}

std::vector<PwlTerm> expand_pwl_objective(ModelStore &s, int dir) {
  std::vector<int> vars;
  for (const auto &kv : s.pwlobj) vars.push_back(kv.first);
  std::sort(vars.begin(), vars.end());
  std::vector<PwlTerm> terms;
  for (int x : vars) {
    PwlTerm p;
    p.x = x;
    p.f = s.pwlobj.at(x);
    const PWLObj &f = p.f;
    if (linear(f, &p.slope, &p.shift)) {
      terms.push_back(std::move(p));
      continue;
    }
    // g = f less the line of its end segment on the side chosen: g is flat
    // there (its two last values exactly 0), so that along that side x
    // moves at its own cost plus the segment's slope, one number, with t
    // still.
    PWLObj g = f;
    const size_t n = f.x.size();
    if (const int side = end_side(f, s.lb[(size_t)x], s.ub[(size_t)x], s.obj[(size_t)x])) {
      const size_t k0 = side > 0 ? n - 1 : 0, k1 = side > 0 ? n - 2 : 1;
      const double a = slope(f, side > 0 ? n - 2 : 0);
      for (size_t k = 0; k < n; ++k) g.y[k] = f.y[k] - f.y[k0] - a * (f.x[k] - f.x[k0]);
      g.y[k0] = g.y[k1] = 0.0;
      p.slope = a;
      p.shift = f.y[k0] - a * f.x[k0];
    }
    p.t = s.numvars();
    const double shift = choose_units(p, g);
    p.shift += shift;
    s.append_var(-XRV_INFINITY, XRV_INFINITY, 0.0, XRV_CONTINUOUS, nullptr);
    const bool fits = dir > 0 ? pwl_is_convex(f) : pwl_is_concave(f);
    if (fits)
      epigraph(s, p, g, shift, dir);
    else
      pwl_constraint(s, p, g, shift);
    terms.push_back(std::move(p));
  }
  s.pwlobj.clear();
  return terms;
}

void add_pwl_costs(const std::vector<PwlTerm> &terms, double weight, std::vector<double> &cost, double *constant) {
  for (const PwlTerm &p : terms) {
    if (p.t >= 0) cost[(size_t)p.t] += weight * p.scale;
    cost[(size_t)p.x] += weight * p.slope;
    *constant += weight * p.shift;
  }
}

double pwl_terms_value(const std::vector<PwlTerm> &terms, const double *x, double tol) {
  double v = 0.0;
  for (const PwlTerm &p : terms) {
    const PWLObj &f = p.f;
    const double xv = x[p.x];
    double fv = pwl_value(f, xv);
    for (size_t k = 0; p.t >= 0 && k + 1 < f.x.size(); ++k) {
      if (f.x[k + 1] > f.x[k] || !(std::fabs(xv - f.x[k]) <= tol)) continue;
      // At a jump: the value of the two nearer to the term's columns'.
      const double have = p.scale * x[p.t] + p.slope * xv + p.shift;
      fv = std::fabs(f.y[k] - have) < std::fabs(f.y[k + 1] - have) ? f.y[k] : f.y[k + 1];
      break;
    }
    v += fv;
  }
  return v;
}

}  // namespace xrv
