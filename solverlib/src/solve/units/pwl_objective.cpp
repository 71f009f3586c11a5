// Piecewise-linear objective terms for the engines: see pwl_objective.h.
// A term that is not convex for its direction becomes the piecewise-linear
// constraint t = f(x) of the general-constraint units, which state it
// exactly for either engine (binaries over the pieces where x's range is
// finite, implications or an exact nonlinear form where it is not).
#include "solve/pwl_objective.h"

#include <algorithm>

namespace xrv {

namespace {

double slope(const PWLObj &f, size_t k) { return (f.y[k + 1] - f.y[k]) / (f.x[k + 1] - f.x[k]); }

void add_row(ModelStore &s, const std::vector<int> &ind, const std::vector<double> &val, char sense,
             double rhs) {
  s.append_row((int)ind.size(), ind.data(), val.data(), sense, rhs, nullptr);
}

void epigraph(ModelStore &s, int x, int t, const PWLObj &f, int dir) {
  // t >= a x + b (minimized) or t <= a x + b (maximized) per piece.
  for (size_t k = 0; k + 1 < f.x.size(); ++k) {
    const double a = slope(f, k), b = f.y[k] - a * f.x[k];
    add_row(s, {t, x}, {1.0, -a}, dir > 0 ? XRV_GREATER_EQUAL : XRV_LESS_EQUAL, b);
  }
}

void pwl_constraint(ModelStore &s, int x, int t, const PWLObj &f) {
  GenConstrData gc;
  gc.type = XRV_GENCONSTR_PWL;
  gc.xvar = x;
  gc.resvar = t;
  gc.vals = f.x;
  gc.vals2 = f.y;
  s.genconstrs.push_back(std::move(gc));
  s.genconstrnames.names.emplace_back();
  s.genconstrnames.index_valid = false;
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

std::vector<int> expand_pwl_objective(ModelStore &s, int dir) {
  std::vector<int> vars;
  for (const auto &kv : s.pwlobj) vars.push_back(kv.first);
  std::sort(vars.begin(), vars.end());
  std::vector<int> tcols;
  for (int x : vars) {
    const PWLObj f = s.pwlobj.at(x);
    const int t = s.numvars();
    tcols.push_back(t);
    if (f.x.size() == 1) {  // a constant
      s.append_var(f.y[0], f.y[0], 0.0, XRV_CONTINUOUS, nullptr);
      continue;
    }
    s.append_var(-XRV_INFINITY, XRV_INFINITY, 0.0, XRV_CONTINUOUS, nullptr);
    const bool fits = dir > 0 ? pwl_is_convex(f) : pwl_is_concave(f);
    if (fits)
      epigraph(s, x, t, f, dir);
    else
      pwl_constraint(s, x, t, f);
  }
  s.pwlobj.clear();
  return tcols;
}

}  // namespace xrv
