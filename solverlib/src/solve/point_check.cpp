// The check of a point against the user's model (point_check.h).
#include "solve/point_check.h"

#include "solve/followers.h"
#include "solve/units/genconstr_sink.h"
#include "store/activities.h"
#include "store/value_rule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace xrv {

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// The rounding of a row's sum, relative to its largest term or side: about
// ninety units in the last place.
constexpr double kSumRounding = 1e-14;

// The largest violation of a general constraint beyond its tolerance (0
// when every one holds); *which: that constraint.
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
      case XRV_GENCONSTR_MAX:  // without a constant: -infinity (MAX) or +infinity (MIN)
      case XRV_GENCONSTR_MIN:
      case XRV_GENCONSTR_ABS: want = result_value(gc, x); break;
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
        // Their operands are binaries whatever their own type says.
        for (int j : gc.vars) {
          const double d = std::min(std::fabs(x[j]), std::fabs(x[j] - 1.0)) - inttol;
          if (d > worst) {
            worst = d;
            *which = g;
          }
        }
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
          // The count of nonzeros lies between the counts with either
          // tolerance for a zero.
          double most = 0.0, fewest = 0.0;
          for (int j : gc.vars) {
            most += std::fabs(x[j]) > feastol ? 1.0 : 0.0;
            fewest += std::fabs(x[j]) > inttol ? 1.0 : 0.0;
          }
          const double off = std::max(fewest - 0.5 - have, have - most - 0.5);
          if (off > worst) {
            worst = off;
            *which = g;
          }
          break;
        }
        want = v;
        break;
      }
      case XRV_GENCONSTR_INDICATOR: {
        bool ok;
        if (bin(gc.resvar, &ok) != (double)gc.binval || !ok) break;
        const double act = terms_value(gc.vars, gc.vals, x);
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
      default:
        // A function's x within its domain (tan's on its branch), as
        // every form of it keeps x; y is not checked (see point_check.h).
        if (gc.type >= XRV_GENCONSTR_POLY && gc.xvar >= 0) {
          const double xv = x[gc.xvar];
          const double off = function_domain_distance(s, gc, xv) - feastol * (1.0 + std::fabs(xv));
          if (off > worst) {
            worst = off;
            *which = g;
          }
        }
        break;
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

// Violation of lo <= act <= up beyond feas (absolute: a tolerance relative
// to the side, SCIP's test, passed n <= 999999 at n = 10^6) and the rounding
// of a sum whose largest term is `maxterm`.
double side_miss(double act, double maxterm, double lo, double up, double feas) {
  double v = 0.0;
  if (lo > -XRV_INFINITY) v = std::max(v, lo - act - feas - kSumRounding * std::max(maxterm, std::fabs(lo)));
  if (up < XRV_INFINITY) v = std::max(v, act - up - feas - kSumRounding * std::max(maxterm, std::fabs(up)));
  return v;
}

double terms_miss(const std::vector<int> &ind, const std::vector<double> &val, const double *x, double lo,
                  double up, double feas) {
  double act = 0.0, mag = 0.0;
  for (size_t k = 0; k < ind.size(); ++k) {
    const double t = val[k] * x[ind[k]];
    act += t;
    mag = std::max(mag, std::fabs(t));
  }
  return side_miss(act, mag, lo, up, feas);
}

bool is_semi(char t) { return t == XRV_SEMICONT || t == XRV_SEMIINT; }

}  // namespace

bool side_row_holds(const SideRow &r, const double *x, double feas) {
  return terms_miss(r.ind, r.val, x, r.lo, r.up, feas) <= 0.0;
}

namespace {

PointMiss miss_as_given(const ModelStore &s, const double *x, const PointTolerances &tol,
                        const std::vector<SideRow> *extra) {
  PointMiss m;
  auto see = [&](const char *what, int index, double amount) {
    if (amount > m.amount) {
      m.what = what;
      m.index = index;
      m.amount = amount;
    }
  };
  const double feas = tol.feas, inttol = tol.integrality;
  for (int j = 0; j < s.numvars(); ++j) {
    const double v = x[j];
    const char t = s.vtype[j];
    if (!std::isfinite(v)) {
      see("bound", j, XRV_INFINITY);
      continue;
    }
    if (takes_whole_values(t)) see("integrality", j, std::fabs(v - std::round(v)) - inttol);
    if (is_semi(t) && std::fabs(v) <= feas) continue;
    double lb, ub;
    s.column_bounds(j, &lb, &ub);
    see("bound", j, std::max(lb - v, v - ub) - feas);
  }
  for (int i = 0; i < s.numconstrs(); ++i) {
    double lo, up, mag;
    row_sides(s, i, &lo, &up);
    const double act = row_activity(s, i, x, &mag);
    see("row", i, side_miss(act, mag, lo, up, feas));
  }
  for (int i = 0; i < s.numqconstrs(); ++i) {
    const QConstrData &q = s.qconstrs[i];
    double mag = 0.0;
    for (size_t k = 0; k < q.lind.size(); ++k) mag = std::max(mag, std::fabs(q.lval[k] * x[q.lind[k]]));
    for (size_t k = 0; k < q.q.size(); ++k)
      mag = std::max(mag, std::fabs(q.q.val[k] * x[q.q.row[k]] * x[q.q.col[k]]));
    const double lo = q.sense == XRV_LESS_EQUAL ? -XRV_INFINITY : q.rhs;
    const double up = q.sense == XRV_GREATER_EQUAL ? XRV_INFINITY : q.rhs;
    see("quadratic row", i, side_miss(qrow_activity(q, x), mag, lo, up, feas));
  }
  for (int k = 0; k < s.numsos(); ++k) {
    const SOSData &sos = s.sos[k];
    std::vector<std::pair<double, int>> order;
    for (size_t t = 0; t < sos.ind.size(); ++t) order.emplace_back(sos.weight[t], (int)t);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    int first = -1, count = 0;
    double over = 0.0;  // how far beyond feas the members past the allowed ones are
    for (size_t p = 0; p < order.size(); ++p) {
      const double v = std::fabs(x[sos.ind[(size_t)order[p].second]]) - feas;
      if (v <= 0.0) continue;
      if (first < 0) first = (int)p;
      const bool allowed = sos.type == 1 ? count == 0 : (int)p - first <= 1;
      if (!allowed) over = std::max(over, v);
      ++count;
    }
    see("SOS constraint", k, over);
  }
  int which = -1;
  const double g = genconstr_miss(s, x, feas, inttol, &which);
  see("general constraint", which, g);
  if (extra)
    for (size_t k = 0; k < extra->size(); ++k) {
      const SideRow &r = (*extra)[k];
      see("lazy constraint", (int)k, terms_miss(r.ind, r.val, x, r.lo, r.up, feas));
    }
  return m;
}

// What a miss of the point with its integer columns rounded is called.
const char *rounded(const char *what) {
  static const char *const kinds[][2] = {
      {"bound", "bound at the rounded integers"},
      {"row", "row at the rounded integers"},
      {"quadratic row", "quadratic row at the rounded integers"},
      {"SOS constraint", "SOS constraint at the rounded integers"},
      {"general constraint", "general constraint at the rounded integers"},
      {"lazy constraint", "lazy constraint at the rounded integers"}};
  for (const auto &k : kinds)
    if (std::strcmp(k[0], what) == 0) return k[1];
  return what;
}

// The point with its integer columns rounded (empty where they are whole).
std::vector<double> rounded_point(const ModelStore &s, const double *x) {
  std::vector<double> r;
  for (int j = 0; j < s.numvars(); ++j) {
    if (!takes_whole_values(s.vtype[j]) || x[j] == std::round(x[j])) continue;
    if (r.empty()) r.assign(x, x + s.numvars());
    r[(size_t)j] = std::round(x[j]);
  }
  return r;
}

// relative_tolerance_seeing at one point.
double relative_tolerance_at(const ModelStore &s, const double *x, double feas, const std::vector<SideRow> *extra) {
  double least = XRV_INFINITY;
  // A miss of lo <= act <= up: the relative test sees it at
  // feas / max(1, |act|, |side|).
  auto see = [&](double act, double maxterm, double lo, double up) {
    if (!(side_miss(act, maxterm, lo, up, feas) > 0.0)) return;
    const double side = act < lo ? lo : up;
    least = std::min(least, feas / std::max({1.0, std::fabs(act), std::fabs(side)}));
  };
  for (int j = 0; j < s.numvars(); ++j) {
    if (!std::isfinite(x[j]) || (is_semi(s.vtype[j]) && std::fabs(x[j]) <= feas)) continue;
    double lb, ub;
    s.column_bounds(j, &lb, &ub);
    see(x[j], 0.0, lb, ub);
  }
  for (int i = 0; i < s.numconstrs(); ++i) {
    double lo, up, mag;
    row_sides(s, i, &lo, &up);
    const double act = row_activity(s, i, x, &mag);
    see(act, mag, lo, up);
  }
  for (const QConstrData &q : s.qconstrs) {
    double mag = 0.0;
    for (size_t k = 0; k < q.lind.size(); ++k) mag = std::max(mag, std::fabs(q.lval[k] * x[q.lind[k]]));
    for (size_t k = 0; k < q.q.size(); ++k)
      mag = std::max(mag, std::fabs(q.q.val[k] * x[q.q.row[k]] * x[q.q.col[k]]));
    see(qrow_activity(q, x), mag, q.sense == XRV_LESS_EQUAL ? -XRV_INFINITY : q.rhs,
        q.sense == XRV_GREATER_EQUAL ? XRV_INFINITY : q.rhs);
  }
  if (extra)
    for (const SideRow &r : *extra) {
      double act = 0.0, mag = 0.0;
      for (size_t k = 0; k < r.ind.size(); ++k) {
        const double t = r.val[k] * x[r.ind[k]];
        act += t;
        mag = std::max(mag, std::fabs(t));
      }
      see(act, mag, r.lo, r.up);
    }
  return least;
}

}  // namespace

double relative_tolerance_seeing(const ModelStore &s, const double *x, const PointTolerances &tol,
                                 const std::vector<SideRow> *extra) {
  double least = relative_tolerance_at(s, x, tol.feas, extra);
  const std::vector<double> r = rounded_point(s, x);
  if (!r.empty()) least = std::min(least, relative_tolerance_at(s, r.data(), tol.feas, extra));
  return least;
}

PointMiss point_miss(const ModelStore &s, const double *x, const PointTolerances &tol,
                     const std::vector<SideRow> *extra) {
  const PointMiss m = miss_as_given(s, x, tol, extra);
  if (m) return m;
  // Integer columns within IntFeasTol of an integer stand for that integer:
  // the point they stand for must meet the model too (a quadratic row with
  // terms of 1e12 met at x1 = 1000088.999999 missed its side by 1.0 at
  // x1 = 1000089, where no integer point existed).
  const std::vector<double> r = rounded_point(s, x);
  if (r.empty()) return m;
  PointMiss mr = miss_as_given(s, r.data(), tol, extra);
  if (mr) mr.what = rounded(mr.what);
  return mr;
}

}  // namespace xrv
