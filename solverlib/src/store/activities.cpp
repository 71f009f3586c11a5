// Row activities at a point: see activities.h.
#include "store/activities.h"

#include <algorithm>
#include <cmath>

namespace xrv {

// The running sum begins at `start` instead of adding it at the end, which lets qrow_activity
// chain the quadratic terms onto it without changing the order of rounding. `val` must be at least
// as long as `ind`.
double terms_value(const std::vector<int> &ind, const std::vector<double> &val, const double *x,
                   double start) {
  double v = start;
  for (size_t k = 0; k < ind.size(); ++k) v += val[k] * x[ind[k]];
  return v;
}

double quad_value(const QuadTerms &q, const double *x, double start) {
  double v = start;
  for (size_t k = 0; k < q.size(); ++k) v += q.val[k] * x[q.row[k]] * x[q.col[k]];
  return v;
}

double CompensatedSum::error() const {
  // The errors are exact; only their sum `err` is rounded, by at most
  // gamma_n times the sum of their magnitudes, and value() by half a unit.
  const double g = steps * kUnitRoundoff / (1.0 - steps * kUnitRoundoff);
  // Adding 1e16, 1 and -1e16 leaves sum 0 and err 1, so value() is 1; with three steps the bound
  // is about 8.9e-16. The tiny constant keeps the bound above zero even when all terms are zero.
  return 2.0 * (g * errmag + kUnitRoundoff * std::fabs(value())) + 1e-300;
}

// Only a '<' row looks into range_lo; a row without an entry there keeps -XRV_INFINITY below. An
// equality row gets its right-hand side on both sides.
void row_sides(const ModelStore &s, int i, double *lo, double *up) {
  const double rhs = s.rhs[i];
  switch (s.sense[i]) {
    case XRV_LESS_EQUAL: {
      *lo = -XRV_INFINITY;
      *up = rhs;
      auto it = s.range_lo.empty() ? s.range_lo.end() : s.range_lo.find(i);
      if (it != s.range_lo.end()) *lo = it->second;
      break;
    }
    case XRV_GREATER_EQUAL:
      *lo = rhs;
      *up = XRV_INFINITY;
      break;
    default: *lo = *up = rhs; break;
  }
}

double objective_value(const ModelStore &s, const double *x) {
  CompensatedSum v;
  v.add(s.objcon);
  for (int j = 0; j < s.numvars(); ++j)
    if (s.obj[j] != 0.0) v.add_product(s.obj[j], x[j]);
  const QuadTerms &q = s.qobj;
  for (size_t k = 0; k < q.size(); ++k) {
    // (q x_r) x_c: the first product's error times x_c joins the sum too.
    const double a = q.val[k], xr = x[q.row[k]], xc = x[q.col[k]];
    const double p = a * xr;
    // Once the first product has overflowed, fma(a, xr, -p) would give an infinity or NaN instead
    // of a rounding error, so the correction is added only for a finite p.
    v.add_product(p, xc);
    if (std::isfinite(p)) v.add_product(std::fma(a, xr, -p), xc);
  }
  return v.value();
}

double row_activity(const ModelStore &s, int i, const double *x) {
  double a = 0.0;
  for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) a += s.rval[k] * x[s.rind[k]];
  return a;
}

// Terms are added in the same order as in the form without `maxterm`, so both return the same
// bits.
double row_activity(const ModelStore &s, int i, const double *x, double *maxterm) {
  double a = 0.0, mag = 0.0;
  for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) {
    const double term = s.rval[k] * x[s.rind[k]];
    a += term;
    mag = std::max(mag, std::fabs(term));
  }
  *maxterm = mag;
  return a;
}

std::vector<double> row_activities(const ModelStore &s, int rows, const double *x) {
  std::vector<double> act((size_t)rows, 0.0);
  for (int i = 0; i < rows; ++i) act[(size_t)i] = row_activity(s, i, x);
  return act;
}

double qrow_activity(const QConstrData &q, const double *x) {
  return quad_value(q.q, x, terms_value(q.lind, q.lval, x));
}

}  // namespace xrv
