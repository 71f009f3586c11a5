// Certificates (certificates.h).
#include "solve/certificates.h"

#include "store/activities.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

bool infinite(double v) { return std::fabs(v) >= XRV_INFINITY; }

// The bounds a column's values lie in, whatever its type says beyond them
// (a binary's are [0, 1]; a semi-continuous column may also be 0).
void value_range(const ModelStore &s, int j, double *lo, double *up) {
  s.column_bounds(j, lo, up);
  if (s.vtype[j] == XRV_SEMICONT || s.vtype[j] == XRV_SEMIINT) {
    *lo = std::min(*lo, 0.0);
    *up = std::max(*up, 0.0);
  }
}

}  // namespace

bool farkas_certificate(const ModelStore &s, const std::vector<double> &ray, std::vector<double> &y,
                        double &proof) {
  const int m = s.numconstrs(), n = s.numvars();
  if ((int)ray.size() < m) return false;
  double scale = 0;
  for (int i = 0; i < m; ++i) scale = std::max(scale, std::fabs(ray[i]));
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  // A' y by columns, from the row store.
  for (double sgn : {1.0, -1.0}) {
    y.assign((size_t)m, 0.0);
    CompensatedSum beta;
    bool ok = true;
    for (int i = 0; i < m && ok; ++i) {
      const double l = sgn * ray[i] / scale;
      if (std::fabs(l) <= 1e-9) continue;  // a row left out of y
      double lo, up;
      row_sides(s, i, &lo, &up);
      const double side = l > 0 ? lo : up;
      if (infinite(side)) ok = false;
      y[i] = l;
      beta.add_product(l, side);
    }
    if (!ok) continue;
    std::vector<CompensatedSum> d((size_t)n);
    for (int i = 0; i < m; ++i) {
      if (y[i] == 0.0) continue;
      for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) d[s.rind[k]].add_product(s.rval[k], y[i]);
    }
    // maxv: the largest d'x over the bounds, each d_j known to its error.
    CompensatedSum maxv;
    double slack = 0.0;  // sum of err_j |bound_j|
    for (int j = 0; j < n && ok; ++j) {
      const double dv = d[j].value(), de = d[j].error();
      double lo, up;
      value_range(s, j, &lo, &up);
      if (std::fabs(dv) <= de) {
        // d_j is 0 to the rounding of its sum: over a side without a bound
        // it is taken as 0; over finite bounds its error counts.
        if (!infinite(lo) && !infinite(up)) slack += de * std::max(std::fabs(lo), std::fabs(up));
        continue;
      }
      const double bound = dv > 0 ? up : lo;
      if (infinite(bound)) {
        ok = false;
        break;
      }
      maxv.add_product(dv, bound);
      slack += de * std::fabs(bound);
    }
    if (!ok) continue;
    // The gap beta - maxv less every error, and the rounding of these few
    // operations themselves.
    constexpr double kUnit = 1.1102230246251565e-16;
    const double low = (beta.value() - beta.error()) - (maxv.value() + maxv.error()) - slack;
    const double sure = low - 8 * kUnit * (std::fabs(beta.value()) + std::fabs(maxv.value()) + slack);
    if (sure > 0.0 && sure > 1e-9 * (beta.value() - maxv.value())) {
      proof = beta.value() - maxv.value();
      return true;
    }
  }
  return false;
}

bool ray_checkable(const ModelStore &s) {
  return s.numgenconstrs() == 0 && s.numsos() == 0 && s.pwlobj.empty();
}

namespace {

// Along x + t d a quadratic form l'x + x'Qx is f(x) + t g1 + t^2 g2; the
// sizes are the sums of the terms' magnitudes, for a relative tolerance.
struct Slopes {
  double g1 = 0, g1size = 0, g2 = 0, g2size = 0;
  Slopes(const std::vector<int> &ind, const std::vector<double> &val, const QuadTerms &q, const double *x,
         const std::vector<double> &d) {
    for (size_t k = 0; k < ind.size(); ++k) see1(val[k] * d[ind[k]]);
    for (size_t k = 0; k < q.size(); ++k) {
      const int r = q.row[k], c = q.col[k];
      const double v = q.val[k];
      const double t2 = v * d[r] * d[c];
      g2 += t2;
      g2size += std::fabs(t2);
      see1(v * (x[r] * d[c] + d[r] * x[c]));
    }
  }
  void see1(double t) {
    g1 += t;
    g1size += std::fabs(t);
  }
  // Never increasing along the ray (both slopes at most 0, to 1e-9 of
  // their terms): sufficient for a '<' side met at x to stay met.
  bool never_up() const { return g2 <= 1e-9 * g2size && g1 <= 1e-9 * g1size; }
  bool never_down() const { return g2 >= -1e-9 * g2size && g1 >= -1e-9 * g1size; }
};

// Whether a linear row's activity never moves towards a finite side along
// d (to 1e-9 of its terms).
bool row_keeps_sides(const int *ind, const double *val, size_t len, const std::vector<double> &d, double lo,
                     double up) {
  double ad = 0, size = 0;
  for (size_t k = 0; k < len; ++k) {
    const double t = val[k] * d[(size_t)ind[k]];
    ad += t;
    size += std::fabs(t);
  }
  const double tol = 1e-9 * size;
  return (infinite(up) || ad <= tol) && (infinite(lo) || ad >= -tol);
}

}  // namespace

bool improving_ray(const ModelStore &s, int sense, const double *x, const std::vector<double> &d,
                   bool improving, bool integral_steps, const std::vector<SideRow> &extra) {
  const int n = s.numvars();
  if ((int)d.size() < n) return false;
  double dmax = 0;
  for (int j = 0; j < n; ++j) dmax = std::max(dmax, std::fabs(d[j]));
  if (!(dmax > 0) || !std::isfinite(dmax)) return false;
  const double eps = 1e-9 * dmax;
  for (int j = 0; j < n; ++j) {
    const char t = s.vtype[j];
    const bool integral = t == XRV_INTEGER || t == XRV_BINARY || t == XRV_SEMIINT;
    if (integral_steps && integral && std::fabs(d[j] - std::round(d[j])) > 1e-6 * std::max(1.0, std::fabs(d[j])))
      return false;
    if ((t == XRV_SEMICONT || t == XRV_SEMIINT) && std::fabs(x[j]) <= 1e-9 && std::fabs(d[j]) > eps)
      return false;
    double lo, up;
    s.column_bounds(j, &lo, &up);
    if (!infinite(up) && d[j] > eps) return false;
    if (!infinite(lo) && d[j] < -eps) return false;
  }
  for (int i = 0; i < s.numconstrs(); ++i) {
    double lo, up;
    row_sides(s, i, &lo, &up);
    const int64_t b = s.rbeg[i];
    if (!row_keeps_sides(&s.rind[b], &s.rval[b], (size_t)(s.rbeg[i + 1] - b), d, lo, up)) return false;
  }
  for (const SideRow &row : extra)
    if (!row_keeps_sides(row.ind.data(), row.val.data(), row.ind.size(), d, row.lo, row.up)) return false;
  // A quadratic row met at x stays met when it never moves towards its
  // side along the ray (a sufficient test: a concave row that first rises
  // is refused).
  for (const QConstrData &q : s.qconstrs) {
    const Slopes sl(q.lind, q.lval, q.q, x, d);
    if (q.sense != XRV_GREATER_EQUAL && !sl.never_up()) return false;
    if (q.sense != XRV_LESS_EQUAL && !sl.never_down()) return false;
  }
  if (!improving) return true;
  // f(x + t d) = f(x) + t g1 + t^2 g2, to be minimised (sense 1) or maximised.
  std::vector<int> ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j)
    if (s.obj[j] != 0.0) {
      ind.push_back(j);
      val.push_back(s.obj[j]);
    }
  const Slopes f(ind, val, s.qobj, x, d);
  const double g1 = sense * f.g1, g2 = sense * f.g2;
  if (g2 < -1e-9 * f.g2size) return true;
  return g2 <= 1e-9 * f.g2size && g1 < -1e-9 * f.g1size;
}

}  // namespace xrv
