// The data's scale (model_scale.h).
#include "solve/model_scale.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

struct Scale {
  double v = 1.0;
  void see(double x) {
    if (std::fabs(x) < XRV_INFINITY) v = std::max(v, std::fabs(x));
  }
  // The spread max|a| / min|a| of a row's nonzero coefficients.
  template <class It>
  void spread(It first, It last) {
    double lo = HUGE_VAL, hi = 0.0;
    for (It it = first; it != last; ++it) {
      const double a = std::fabs(*it);
      if (a == 0.0 || !std::isfinite(a)) continue;
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
    if (hi > 0.0) see(hi / lo);
  }
};

}  // namespace

double model_scale(const ModelStore &s) {
  const int n = s.numvars();
  std::vector<char> used((size_t)n, 0);
  auto use = [&](int j) {
    if (j >= 0 && j < n) used[(size_t)j] = 1;
  };
  for (int j : s.rind) use(j);
  for (const QConstrData &q : s.qconstrs) {
    for (int j : q.lind) use(j);
    for (size_t k = 0; k < q.q.size(); ++k) use(q.q.row[k]), use(q.q.col[k]);
  }
  for (const SOSData &so : s.sos)
    for (int j : so.ind) use(j);
  Scale sc;
  for (const GenConstrData &g : s.genconstrs) {
    use(g.resvar);
    use(g.xvar);
    for (int j : g.vars) use(j);
    switch (g.type) {
      case XRV_GENCONSTR_PWL:
        for (double v : g.vals) sc.see(v);
        for (double v : g.vals2) sc.see(v);
        break;
      case XRV_GENCONSTR_MAX:
      case XRV_GENCONSTR_MIN:
      case XRV_GENCONSTR_INDICATOR:
        sc.see(g.constant);
        break;
      default: break;
    }
  }
  for (int j = 0; j < n; ++j) {
    if (!used[(size_t)j]) continue;
    sc.see(s.lb[(size_t)j]);
    sc.see(s.ub[(size_t)j]);
  }
  for (double v : s.rhs) sc.see(v);
  for (const auto &lo : s.range_lo) sc.see(lo.second);
  for (const QConstrData &q : s.qconstrs) sc.see(q.rhs);
  return sc.v;
}

double least_small_cost(const ModelStore &s, double below) {
  double least = below;
  // A cost c over a room of `room` (infinite: none).
  auto see = [&](double c, double room) {
    c = std::fabs(c);
    if (c > 0 && c < least && (!(room < XRV_INFINITY) || c * room > 1e-6)) least = c;
  };
  // Integer columns too: the engine's LPs price them alike, and costs of
  // 1e-8 on integers that move 8e7 left a MILP's optimum at the wrong end.
  for (int j = 0; j < s.numvars(); ++j) {
    double lo, up;
    s.column_bounds(j, &lo, &up);
    if (s.vtype[(size_t)j] == XRV_SEMICONT || s.vtype[(size_t)j] == XRV_SEMIINT) {
      lo = std::min(lo, 0.0);
      up = std::max(up, 0.0);
    }
    see(s.obj[(size_t)j], up - lo);
  }
  auto slopes = [&](const std::vector<double> &xs, const std::vector<double> &ys) {
    const size_t n = std::min(xs.size(), ys.size());
    for (size_t k = 0; k + 1 < n; ++k) {
      if (!(xs[k + 1] > xs[k])) continue;
      const bool end = k == 0 || k + 2 == n;
      see((ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]), end ? XRV_INFINITY : xs[k + 1] - xs[k]);
    }
  };
  for (const auto &t : s.pwlobj) slopes(t.second.x, t.second.y);
  for (const GenConstrData &gc : s.genconstrs)
    if (gc.type == XRV_GENCONSTR_PWL) slopes(gc.vals, gc.vals2);
  return least;
}

double small_objective_scale(double cmax) {
  if (!(cmax > 0.0) || cmax >= kSmallObjective) return 1.0;
  int e = 0;
  std::frexp(cmax, &e);
  return std::ldexp(1.0, -e);
}

double small_objective_scale(const ModelStore &s) {
  double cmax = 0.0;
  for (double c : s.obj) cmax = std::max(cmax, std::fabs(c));
  for (double q : s.qobj.val) cmax = std::max(cmax, std::fabs(q));
  return small_objective_scale(cmax);
}

double dual_tolerance_for(const ModelStore &s, double tol, double obj_scale) {
  const double least = least_small_cost(s, 10 * tol / obj_scale) * obj_scale;
  return std::max(kTightestDualTolerance, std::min(tol, least / 10));
}

double reach_scale(const ModelStore &s) {
  Scale sc;
  sc.see(model_scale(s));
  for (int i = 0; i < s.numconstrs(); ++i)
    sc.spread(s.rval.begin() + s.rbeg[(size_t)i], s.rval.begin() + s.rbeg[(size_t)i + 1]);
  for (const QConstrData &q : s.qconstrs) {
    std::vector<double> all(q.lval);
    all.insert(all.end(), q.q.val.begin(), q.q.val.end());
    sc.spread(all.begin(), all.end());
  }
  for (const GenConstrData &g : s.genconstrs)
    if (g.type == XRV_GENCONSTR_POLY) sc.spread(g.vals.begin(), g.vals.end());
  return sc.v;
}

}  // namespace xrv
