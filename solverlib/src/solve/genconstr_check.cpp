// The check of general constraints at a point (genconstr_check.h).
#include "solve/genconstr_check.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace xrv {

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// The value closest to y among those f may take at x (a jump offers two);
// the breakpoints as the piecewise-linear units read them: before the first
// and after the last point f goes on along the first and last segment (flat
// where that end is a jump).
double pwl_value(const std::vector<double> &xs, const std::vector<double> &ys, double x, double y,
                 double tol) {
  const size_t n = std::min(xs.size(), ys.size());
  if (n == 0) return kNoValue;
  if (n == 1) return ys[0];
  double best = kNoValue;
  auto take = [&](double v) {
    if (std::isnan(best) || std::fabs(v - y) < std::fabs(best - y)) best = v;
  };
  auto slope = [&](size_t k) { return (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]); };
  if (x <= xs[0] + tol) take(ys[0] + (xs[1] > xs[0] ? slope(0) : 0.0) * (x - xs[0]));
  if (x >= xs[n - 1] - tol)
    take(ys[n - 1] + (xs[n - 1] > xs[n - 2] ? slope(n - 2) : 0.0) * (x - xs[n - 1]));
  for (size_t k = 0; k + 1 < n; ++k) {
    if (xs[k + 1] > xs[k]) {
      if (x >= xs[k] - tol && x <= xs[k + 1] + tol) take(ys[k] + slope(k) * (x - xs[k]));
    } else if (std::fabs(x - xs[k]) <= tol) {
      take(ys[k]);
      take(ys[k + 1]);
    }
  }
  return best;
}

}  // namespace

double genconstr_miss(const ModelStore &s, const double *x, double feastol, double inttol,
                      int *which) {
  double worst = 0.0;
  *which = -1;
  auto bin = [&](int j, bool *ok) {
    const double r = std::round(x[j]);
    *ok = std::fabs(x[j] - r) <= inttol && (r == 0.0 || r == 1.0);
    return r;
  };
  for (int g = 0; g < s.numgenconstrs(); ++g) {
    const GenConstrData &gc = s.genconstrs[g];
    double want = kNoValue;  // the value the result column should take
    double have = gc.resvar >= 0 ? x[gc.resvar] : 0.0;
    switch (gc.type) {
      case XRV_GENCONSTR_MAX:
      case XRV_GENCONSTR_MIN: {
        const bool mx = gc.type == XRV_GENCONSTR_MAX;
        // Without a constant it is -infinity (MAX) or +infinity (MIN).
        double v = gc.constant;
        for (int j : gc.vars) v = mx ? std::max(v, x[j]) : std::min(v, x[j]);
        if (std::fabs(v) < XRV_INFINITY) want = v;
        break;
      }
      case XRV_GENCONSTR_ABS: want = std::fabs(x[gc.xvar]); break;
      case XRV_GENCONSTR_AND:
      case XRV_GENCONSTR_OR: {
        const bool is_and = gc.type == XRV_GENCONSTR_AND;
        bool all_ok = true, ok;
        double v = is_and ? 1.0 : 0.0;
        for (int j : gc.vars) {
          const double b = bin(j, &ok);
          all_ok = all_ok && ok;
          v = is_and ? std::min(v, b) : std::max(v, b);
        }
        if (all_ok) want = v;
        break;
      }
      case XRV_GENCONSTR_NORM: {
        const double p = gc.constant;
        double v = 0.0;
        if (p == 1.0) {
          for (int j : gc.vars) v += std::fabs(x[j]);
        } else if (p == 2.0) {
          for (int j : gc.vars) v += x[j] * x[j];
          v = std::sqrt(v);
        } else if (p >= XRV_INFINITY) {
          for (int j : gc.vars) v = std::max(v, std::fabs(x[j]));
        } else {
          break;  // the 0-norm counts nonzeros: not checked
        }
        want = v;
        break;
      }
      case XRV_GENCONSTR_INDICATOR: {
        bool ok;
        if (bin(gc.resvar, &ok) != (double)gc.binval || !ok) break;
        double act = 0.0;
        for (size_t k = 0; k < gc.vars.size(); ++k) act += gc.vals[k] * x[gc.vars[k]];
        const double tol = feastol * (1.0 + std::fabs(gc.constant));
        double viol = 0.0;
        if (gc.sense != XRV_GREATER_EQUAL) viol = std::max(viol, act - gc.constant);
        if (gc.sense != XRV_LESS_EQUAL) viol = std::max(viol, gc.constant - act);
        if (viol - tol > worst) {
          worst = viol - tol;
          *which = g;
        }
        continue;
      }
      case XRV_GENCONSTR_PWL:
        want = pwl_value(gc.vals, gc.vals2, x[gc.xvar], have, feastol);
        break;
      default: break;
    }
    if (std::isnan(want)) continue;
    const double miss = std::fabs(have - want) - feastol * (1.0 + std::fabs(want));
    if (miss > worst) {
      worst = miss;
      *which = g;
    }
  }
  return worst;
}

}  // namespace xrv
