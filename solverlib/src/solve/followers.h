// Moves of one column with the results of the general constraints that
// follow it: the tests of an optimum beyond the move of a single column of
// the linear part (engine_solve.h, the single-column check).
//
// A general constraint whose result is a function of its operands (max,
// min, abs, the 1-, 2- and max-norms, a piecewise-linear function, the
// function constraints) follows a moved operand: its result column takes
// the value the function gives, and so on down a chain.  The point so
// reached is checked like any other (point_check.h); it shows an engine's
// optimum wrong when its objective is better (SCIP called z = e^x with
// z <= 3.69e11 max(x, 0) + 1 over x in [0, 28.9] optimal at x = 0, where
// x = 28.9 gives 3.56e12).  Along a column without a bound, the results
// that follow it linearly (a piecewise-linear function beyond its last
// breakpoint, a polynomial of degree 1) make a direction that the ray
// checker judges (certificates.h): a piecewise-linear objective falling
// by 7e-9 a unit beyond its last breakpoint is unbounded, which both
// engines called optimal within their tolerances.
#pragma once
#include "store/model_store.h"

#include <vector>

namespace xrv {

// The value closest to y among those a piecewise-linear function through
// (xs, ys) may take at x (a jump offers two; with y NaN the one on its
// left), with x within tol of a segment counting as on it.  Before the
// first and after the last point the function goes on along the first and
// last segment (flat where that end is a jump), as the piecewise-linear
// units read the breakpoints.  NaN without breakpoints.
double pwl_value(const std::vector<double> &xs, const std::vector<double> &ys, double x, double y, double tol);

// Calls f(j) for each operand column j of gc (its result excluded; none
// for an indicator).
template <class F>
void each_operand(const GenConstrData &gc, F f) {
  if (gc.type == XRV_GENCONSTR_INDICATOR) return;
  if (gc.xvar >= 0) f(gc.xvar);
  for (int j : gc.vars) f(j);
}

// The value general constraint `gc`'s result takes at x (NaN where the
// result is no function followed here: and, or, indicators, 0-norms).
double result_value(const GenConstrData &gc, const double *x);

// The general constraints each column is an operand of (a result not
// counted as an operand of its own constraint), built in one pass over the
// operands: the moves of one column then touch only its own constraints.
class OperandIndex {
 public:
  explicit OperandIndex(const ModelStore &s);
  bool operand(int j) const { return beg_[(size_t)j + 1] > beg_[(size_t)j]; }
  template <class F>
  void each_constraint(int j, F f) const {
    for (int64_t k = beg_[(size_t)j]; k < beg_[(size_t)j + 1]; ++k) f(gc_[(size_t)k]);
  }
  // Operands over every constraint: the measure of a follow's work.
  size_t total() const { return gc_.size(); }

 private:
  std::vector<int64_t> beg_;
  std::vector<int> gc_;
};

// Sets, in x, every result that follows the columns listed in `moved`
// (recursively), appending the results moved to the list; false when a
// moved column is an operand of a constraint whose result is not followed,
// or a result leaves the finite values (a function outside its domain).
// Each constraint is evaluated at most a bounded number of times (a cycle
// of results stops there); `work`, when given, grows by the operands read.
bool follow_results(const ModelStore &s, const OperandIndex &ops, std::vector<double> &x, std::vector<int> &moved,
                    size_t *work = nullptr);

// The direction along column j (dir +1 or -1) with the results that follow
// it linearly (their first level), as sparse (column, component) terms;
// false where a result follows j otherwise.
bool follower_direction(const ModelStore &s, const OperandIndex &ops, int j, int dir,
                        std::vector<std::pair<int, double>> &d);

// The point a ray along j starts from: x itself, or, where j is a
// piecewise-linear function's argument, x moved beyond its last breakpoint
// on that side with the results followed; false where the results cannot
// follow.
bool follower_ray_start(const ModelStore &s, const OperandIndex &ops, const std::vector<double> &x, int j, int dir,
                        std::vector<double> &from);

}  // namespace xrv
