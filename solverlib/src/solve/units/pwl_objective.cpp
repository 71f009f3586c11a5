// Piecewise-linear objective terms for the engines: see pwl_objective.h.
// A term that is not convex for its direction becomes the piecewise-linear
// constraint t = f(x) of the general-constraint units (in t's units), which
// state it exactly for either engine (binaries over the pieces where x's
// range is finite, implications or an exact nonlinear form where it is not).
#include "solve/pwl_objective.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

double slope(const PWLObj &f, size_t k) { return (f.y[k + 1] - f.y[k]) / (f.x[k + 1] - f.x[k]); }

void add_row(ModelStore &s, const std::vector<int> &ind, const std::vector<double> &val, char sense,
             double rhs) {
  s.append_row((int)ind.size(), ind.data(), val.data(), sense, rhs, nullptr);
}

void epigraph(ModelStore &s, const PwlTerm &p, int dir) {
  // scale t + shift >= a x + b (minimized; <= maximized) per piece, over
  // scale: t - (a / scale) x >= (y_k - shift) / scale - (a / scale) x_k.
  const PWLObj &f = p.f;
  for (size_t k = 0; k + 1 < f.x.size(); ++k) {
    const double a = slope(f, k) / p.scale;
    const double rhs = (f.y[k] - p.shift) / p.scale - a * f.x[k];
    add_row(s, {p.t, p.x}, {1.0, -a}, dir > 0 ? XRV_GREATER_EQUAL : XRV_LESS_EQUAL, rhs);
  }
}

void pwl_constraint(ModelStore &s, const PwlTerm &p) {
  GenConstrData gc;
  gc.type = XRV_GENCONSTR_PWL;
  gc.xvar = p.x;
  gc.resvar = p.t;
  gc.vals = p.f.x;
  gc.vals2.reserve(p.f.y.size());
  for (double y : p.f.y) gc.vals2.push_back((y - p.shift) / p.scale);
  s.genconstrs.push_back(std::move(gc));
  s.genconstrnames.names.emplace_back();
  s.genconstrnames.index_valid = false;
}

// The term's units (PwlTerm): from its largest slope or jump.
void choose_units(PwlTerm &p) {
  const PWLObj &f = p.f;
  double big = 0.0;
  for (size_t k = 0; k + 1 < f.x.size(); ++k)
    big = std::max(big, std::fabs(f.x[k + 1] > f.x[k] ? slope(f, k) : f.y[k + 1] - f.y[k]));
  if (!(big > 0.0) || !(big < 1.0)) return;
  int e = 0;
  std::frexp(big, &e);
  p.scale = std::ldexp(1.0, e);
  // f's value at the breakpoint nearest x = 0, where the rows' sides are
  // taken.
  size_t r = 0;
  for (size_t k = 1; k < f.x.size(); ++k)
    if (std::fabs(f.x[k]) < std::fabs(f.x[r])) r = k;
  p.shift = f.y[r];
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

namespace {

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

std::vector<PwlTerm> expand_pwl_objective(ModelStore &s, int dir) {
  std::vector<int> vars;
  for (const auto &kv : s.pwlobj) vars.push_back(kv.first);
  std::sort(vars.begin(), vars.end());
  std::vector<PwlTerm> terms;
  for (int x : vars) {
    PwlTerm p;
    p.x = x;
    p.f = s.pwlobj.at(x);
    if (linear(p.f, &p.scale, &p.shift)) {
      p.t = -1;
      terms.push_back(std::move(p));
      continue;
    }
    p.t = s.numvars();
    choose_units(p);
    s.append_var(-XRV_INFINITY, XRV_INFINITY, 0.0, XRV_CONTINUOUS, nullptr);
    const bool fits = dir > 0 ? pwl_is_convex(p.f) : pwl_is_concave(p.f);
    if (fits)
      epigraph(s, p, dir);
    else
      pwl_constraint(s, p);
    terms.push_back(std::move(p));
  }
  s.pwlobj.clear();
  return terms;
}

void add_pwl_costs(const std::vector<PwlTerm> &terms, double weight, std::vector<double> &cost, double *constant) {
  for (const PwlTerm &p : terms) {
    cost[(size_t)(p.t >= 0 ? p.t : p.x)] += weight * p.scale;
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
      // At a jump: the value of the two nearer to the column's.
      const double have = p.scale * x[p.t] + p.shift;
      fv = std::fabs(f.y[k] - have) < std::fabs(f.y[k + 1] - have) ? f.y[k] : f.y[k + 1];
      break;
    }
    v += fv;
  }
  return v;
}

}  // namespace xrv
