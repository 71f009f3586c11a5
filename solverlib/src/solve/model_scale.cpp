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
