// Polishing of a MIP solution.  The engine accepts a MIP solution when its
// rows hold to its own feasibility tolerance, measured on its presolved and
// scaled model, so a returned point can miss a row of the model it was
// given by more than FeasibilityTol.  A solution reported feasible must meet
// the user's tolerances: the final solution is checked against the model
// handed to the engine (the user's rows and bounds, and the rows and columns
// of the units' linear forms), and one that misses is polished by solving
// the LP that is left with every integer column fixed at its rounded value.
// When that fails too, the caller keeps the solution and says SUBOPTIMAL.
#include "engines/highs/highs_model.h"
#include "params/param_table.h"
#include "solve/solve_callback.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

bool integral(HighsVarType t) {
  return t == HighsVarType::kInteger || t == HighsVarType::kSemiInteger;
}
bool semi(HighsVarType t) {
  return t == HighsVarType::kSemiContinuous || t == HighsVarType::kSemiInteger;
}

// Largest violation of a bound or row of `lp` at `x`, and the largest
// distance of an integer column from an integer (*intviol).  A row's
// violation leaves out what rounding in the sum of its activity can make
// (a small multiple of the rounding unit of its largest term): a point exactly
// FeasibilityTol off a row is computed a hair further off.
double violation(const HighsLp &lp, const std::vector<double> &x, double inttol, double *intviol) {
  const bool typed = lp.integrality_.size() == (size_t)lp.num_col_;
  double v = 0.0, iv = 0.0;
  std::vector<double> act((size_t)lp.num_row_, 0.0), mag((size_t)lp.num_row_, 0.0);
  const HighsSparseMatrix &a = lp.a_matrix_;
  for (HighsInt j = 0; j < lp.num_col_; ++j) {
    const double xj = x[j];
    const HighsVarType t = typed ? lp.integrality_[j] : HighsVarType::kContinuous;
    for (HighsInt p = a.start_[j]; p < a.start_[j + 1]; ++p) {
      const double term = a.value_[p] * xj;
      act[a.index_[p]] += term;
      mag[a.index_[p]] = std::max(mag[a.index_[p]], std::fabs(term));
    }
    if (semi(t) && std::fabs(xj) <= inttol) continue;  // off: 0 is allowed
    if (lp.col_lower_[j] > -kHighsInf) v = std::max(v, lp.col_lower_[j] - xj);
    if (lp.col_upper_[j] < kHighsInf) v = std::max(v, xj - lp.col_upper_[j]);
    if (integral(t)) iv = std::max(iv, std::fabs(xj - std::round(xj)));
  }
  auto finite_abs = [](double b) { return std::fabs(b) < kHighsInf ? std::fabs(b) : 0.0; };
  for (HighsInt i = 0; i < lp.num_row_; ++i) {
    const double rounding =
        1e-14 * std::max({mag[i], finite_abs(lp.row_lower_[i]), finite_abs(lp.row_upper_[i])});
    if (lp.row_lower_[i] > -kHighsInf) v = std::max(v, lp.row_lower_[i] - act[i] - rounding);
    if (lp.row_upper_[i] < kHighsInf) v = std::max(v, act[i] - lp.row_upper_[i] - rounding);
  }
  *intviol = iv;
  return v;
}

}  // namespace

int polish_mip_solution(const HighsModel &model, const XRVenv *env, SolveContext &ctx,
                        std::vector<double> &x, double &objval, double *miss) {
  const HighsLp &lp = model.lp_;
  if ((HighsInt)x.size() != lp.num_col_ || lp.a_matrix_.format_ != MatrixFormat::kColwise) return 0;
  const ParamIds &P = param_ids();
  const double feastol = env->getd(P.FeasibilityTol);
  const double inttol = env->getd(P.IntFeasTol);
  double intviol = 0.0;
  const double viol = violation(lp, x, inttol, &intviol);
  *miss = std::max(viol, intviol);
  if (viol <= feastol && intviol <= inttol) return 0;

  // The LP left with the integer columns fixed (semi-continuous ones at 0
  // when they are off, within their bounds when on).
  HighsModel fixed = model;
  HighsLp &f = fixed.lp_;
  if (f.integrality_.size() == (size_t)f.num_col_) {
    for (HighsInt j = 0; j < f.num_col_; ++j) {
      const HighsVarType t = f.integrality_[j];
      if (semi(t) && std::fabs(x[j]) <= inttol) {
        f.col_lower_[j] = f.col_upper_[j] = 0.0;
      } else if (integral(t)) {
        f.col_lower_[j] = f.col_upper_[j] = std::round(x[j]);
      }
    }
    f.integrality_.clear();
  }
  ModelKind kind;
  Highs h;
  h.setOptionValue("output_flag", false);
  apply_engine_options(env, kind, h);
  if (h.passModel(std::move(fixed)) != HighsStatus::kError) {
    const double left = ctx.time_left();
    if (left < XRV_INFINITY) h.setOptionValue("time_limit", std::max(left, 1.0));
    EngineInUse in_use;
    h.run();
    const HighsSolution &sol = h.getSolution();
    double newint = 0.0;
    if (h.getModelStatus() == HighsModelStatus::kOptimal && sol.value_valid &&
        h.getInfo().primal_solution_status == kSolutionStatusFeasible &&
        (HighsInt)sol.col_value.size() == lp.num_col_ &&
        violation(lp, sol.col_value, inttol, &newint) <= feastol && newint <= inttol) {
      ctx.log(format("Polished the solution: it missed the model by %.2e, more than the "
                     "tolerances allow; objective %.10e after polishing\n",
                     *miss, h.getInfo().objective_function_value));
      x = sol.col_value;
      objval = h.getInfo().objective_function_value;
      return 1;
    }
  }
  ctx.log(format("Warning: the solution misses the model by %.2e (FeasibilityTol %.0e, "
                 "IntFeasTol %.0e) and could not be polished; reported as suboptimal\n",
                 *miss, feastol, inttol));
  return -1;
}

}  // namespace xrv
