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

namespace {

// The range a column's values lie in (semi-continuous ones include 0).
double column_range(const ModelStore &s, int j) {
  double lo, up;
  s.column_bounds(j, &lo, &up);
  if (s.vtype[(size_t)j] == XRV_SEMICONT || s.vtype[(size_t)j] == XRV_SEMIINT) {
    lo = std::min(lo, 0.0);
    up = std::max(up, 0.0);
  }
  return up - lo;
}

// The directions that equations of two columns, a x_p + b x_q = h, leave
// their columns: each set of columns such rows join moves along one
// direction d (d_q = -a / b d_p), unless the rows disagree on it (a cycle
// of other ratios), which leaves them none.  Kept as a forest: each column's
// component of d relative to its parent's.
struct EquationChains {
  std::vector<int> parent;
  std::vector<double> rel;    // d_j / d_parent
  std::vector<char> blocked;  // at roots: the rows leave no direction

  explicit EquationChains(const ModelStore &s) {
    const int n = s.numvars();
    parent.resize((size_t)n);
    for (int j = 0; j < n; ++j) parent[(size_t)j] = j;
    rel.assign((size_t)n, 1.0);
    blocked.assign((size_t)n, 0);
    for (int i = 0; i < s.numconstrs(); ++i) {
      if (s.sense[(size_t)i] != XRV_EQUAL) continue;
      int p = -1, q = -1;
      double a = 0.0, b = 0.0;
      bool two = true;
      for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1] && two; ++k) {
        const int j = s.rind[(size_t)k];
        const double v = s.rval[(size_t)k];
        if (v == 0.0) continue;
        if (p < 0 || j == p) {
          p = j;
          a += v;
        } else if (q < 0 || j == q) {
          q = j;
          b += v;
        } else {
          two = false;
        }
      }
      if (!two || p < 0 || q < 0 || a == 0.0 || b == 0.0) continue;
      join(p, q, -a / b);
    }
  }

  // The root of j and d_j / d_root; the path is compressed on the way (a
  // chain of a million equations is walked once).
  int find(int j, double *f) {
    path.clear();
    int k = j;
    while (parent[(size_t)k] != k) {
      path.push_back(k);
      k = parent[(size_t)k];
    }
    // From the column nearest the root outwards, each now hangs on the root.
    for (size_t t = path.size(); t-- > 1;) {
      const int c = path[t - 1], above = path[t];
      rel[(size_t)c] *= rel[(size_t)above];
      parent[(size_t)c] = k;
    }
    *f = path.empty() ? 1.0 : rel[(size_t)j];
    return k;
  }
  std::vector<int> path;

  // d_q = ratio * d_p.
  void join(int p, int q, double ratio) {
    double fp, fq;
    const int rp = find(p, &fp), rq = find(q, &fq);
    if (rp == rq) {
      if (std::fabs(fq - ratio * fp) > 1e-9 * std::fabs(fq)) blocked[(size_t)rp] = 1;
      return;
    }
    // d_rq = ratio * fp / fq * d_rp.
    parent[(size_t)rq] = rp;
    rel[(size_t)rq] = ratio * fp / fq;
    blocked[(size_t)rp] = blocked[(size_t)rp] || blocked[(size_t)rq];
  }
};

}  // namespace

double least_small_cost(const ModelStore &s, double below) {
  double least = below;
  // A cost c over a room of `room` (infinite: none).
  auto see = [&](double c, double room) {
    c = std::fabs(c);
    if (c > 0 && c < least && (!(room < XRV_INFINITY) || c * room > 1e-6)) least = c;
  };
  // Integer columns too: the engine's LPs price them alike, and costs of
  // 1e-8 on integers that move 8e7 left a MILP's optimum at the wrong end.
  const int n = s.numvars();
  for (int j = 0; j < n; ++j) see(s.obj[(size_t)j], column_range(s, j));
  // Columns tied by equations move together: their costs add up along the
  // direction the equations leave them (costs of 1 and -(1 - 1e-8) on x = z
  // cost 1e-8 a unit, which the engine took as zero over a reach of 1e8),
  // per unit of its largest component.
  EquationChains chains(s);
  std::vector<double> g((size_t)n, 0.0), big((size_t)n, 0.0), room((size_t)n, XRV_INFINITY);
  std::vector<int> members((size_t)n, 0);
  for (int j = 0; j < n; ++j) {
    double f;
    const int r = chains.find(j, &f);
    ++members[(size_t)r];
    g[(size_t)r] += s.obj[(size_t)j] * f;
    big[(size_t)r] = std::max(big[(size_t)r], std::fabs(f));
    const double range = column_range(s, j);
    if (range < XRV_INFINITY && f != 0.0) room[(size_t)r] = std::min(room[(size_t)r], range / std::fabs(f));
  }
  for (int r = 0; r < n; ++r)
    if (members[(size_t)r] > 1 && !chains.blocked[(size_t)r] && big[(size_t)r] > 0.0)
      see(g[(size_t)r] / big[(size_t)r], room[(size_t)r] * big[(size_t)r]);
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

double largest_cost(const ModelStore &s) {
  double cmax = 0.0;
  for (double c : s.obj) cmax = std::max(cmax, std::fabs(c));
  for (double q : s.qobj.val) cmax = std::max(cmax, std::fabs(q));
  return cmax;
}

double small_objective_scale(const ModelStore &s) { return small_objective_scale(largest_cost(s)); }

double dual_tolerance_for(const ModelStore &s, double tol, double obj_scale, double *least_out) {
  const double least = least_small_cost(s, 10 * tol / obj_scale) * obj_scale;
  if (least_out) *least_out = least;
  return std::max(kTightestDualTolerance, std::min(tol, least / 10));
}

double reach_scale(const ModelStore &s, double tol) {
  Scale sc;
  sc.see(model_scale(s));
  // An entry that moves its row by no more than `tol` over its column's
  // range spreads nothing: 1e-10 on a column in [0, 100] beside entries of
  // 100 made a spread of 1e12, and a first box of 1e13 where 1e5 served.
  std::vector<double> felt;
  for (int i = 0; i < s.numconstrs(); ++i) {
    felt.clear();
    for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1]; ++k) {
      const double a = s.rval[(size_t)k];
      if (std::fabs(a) * column_range(s, s.rind[(size_t)k]) > tol) felt.push_back(a);
    }
    sc.spread(felt.begin(), felt.end());
  }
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
