// Activities of the model's rows at a point x: every place that checks a
// row, reports its slack or measures its violation sums it here, so that
// they agree to the last bit.
//
// The sums run in one fixed order, which results and tests rely on: a
// linear row's terms in the store's order; a quadratic row's linear terms
// first and then its quadratic ones, in one running sum; each quadratic term
// as (q_k x_row) x_col.  A row of huge terms is only known to a small
// multiple of the rounding unit of its largest term: the form with
// `maxterm` gives that term's magnitude for a rounding allowance.
#pragma once
#include "store/model_store.h"

#include <cmath>
#include <vector>

namespace xrv {

// The unit roundoff of doubles (2^-53): every rounding allowance is a
// multiple of it.
constexpr double kUnitRoundoff = 1.1102230246251565e-16;

// A sum of terms and products with the rounding error of every step carried
// along (TwoSum, and fma for products): value() is as accurate as a sum in
// twice the working precision, and the exact sum lies within error() of it.
// Every check that must not be fooled by rounding (objective values at
// large points, certificates of infeasibility and of unboundedness) sums
// with it.
struct CompensatedSum {
  double sum = 0.0, err = 0.0, errmag = 0.0;
  int steps = 0;
  // Adds a exactly.  (Inline, for the sums over every entry of a matrix;
  // no caller is compiled to fuse its steps into multiply-adds, which would
  // lose the errors they keep.)
  void add(double a) {
    const double t = sum + a;
    const double z = t - sum;
    const double e = (sum - (t - z)) + (a - z);
    err += e;
    errmag += std::fabs(e);
    sum = t;
    ++steps;
  }
  // Adds a * b with the product's rounding error.
  void add_product(double a, double b) {
    const double p = a * b;
    add(p);
    if (std::isfinite(p)) {
      const double pe = std::fma(a, b, -p);
      err += pe;
      errmag += std::fabs(pe);
      ++steps;
    }
  }
  double value() const { return std::isfinite(sum) ? sum + err : sum; }
  // A bound on |exact sum - value()|.
  double error() const;
};

// The sides of linear row i: lo <= a_i x <= up, +-XRV_INFINITY where there
// is none (a '<' row with a range has both).
void row_sides(const ModelStore &s, int i, double *lo, double *up);

// start + sum val_k x[ind_k].
double terms_value(const std::vector<int> &ind, const std::vector<double> &val, const double *x,
                   double start = 0.0);
// start + sum q_k x[row_k] x[col_k].
double quad_value(const QuadTerms &q, const double *x, double start = 0.0);

// objcon + c'x + x'Qx summed with the error of every product and sum
// carried along (fma, TwoSum): as accurate as a sum in twice the working
// precision.  An optimum at bounds of 1e19 has terms of that size whose sum
// is small (3e19 - 3e19 - 3): a plain sum loses the small part.
double objective_value(const ModelStore &s, const double *x);

// a_i x of linear row i; with `maxterm`, also max_k |a_ik x_k| (0 for an
// empty row).
double row_activity(const ModelStore &s, int i, const double *x);
double row_activity(const ModelStore &s, int i, const double *x, double *maxterm);
// a_i x of the first `rows` linear rows.
std::vector<double> row_activities(const ModelStore &s, int rows, const double *x);

// l'x + x'Qx of a quadratic row.
double qrow_activity(const QConstrData &q, const double *x);

}  // namespace xrv
