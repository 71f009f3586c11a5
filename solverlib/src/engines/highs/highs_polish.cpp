// Polishing of a MIP solution: the engine accepts a MIP solution when its
// rows hold to its own feasibility tolerance, measured on its presolved and
// scaled model, so a returned point can miss a row of the user's model by
// more than FeasibilityTol.  A solution reported feasible must meet the
// user's tolerances in the user's model: the final solution is checked
// there, and one that misses is polished by solving the LP that is left
// with every integer column fixed at its rounded value.  When that fails
// too, the solution is kept but the status says SUBOPTIMAL and the log
// says by how much it misses.
#include "engines/highs/highs_model.h"
#include "params/param_table.h"
#include "solve/solve_callback.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

bool integral_type(char t) { return t == XRV_INTEGER || t == XRV_BINARY || t == XRV_SEMIINT; }
bool semi_type(char t) { return t == XRV_SEMICONT || t == XRV_SEMIINT; }

// Largest violation of a bound or row of the store at `x` (integrality
// apart), and the largest distance of an integer column from an integer
// (*intviol).
double violation(const ModelStore &s, const std::vector<double> &x, double inttol,
                 double *intviol) {
  double v = 0.0, iv = 0.0;
  for (int j = 0; j < s.numvars(); ++j) {
    double lb = s.lb[j], ub = s.ub[j];
    const char t = s.vtype[j];
    if (t == XRV_BINARY) {
      lb = std::max(lb, 0.0);
      ub = std::min(ub, 1.0);
    }
    const double xj = x[j];
    if (semi_type(t) && std::fabs(xj) <= inttol) continue;  // off: 0 is allowed
    if (lb > -XRV_INFINITY) v = std::max(v, lb - xj);
    if (ub < XRV_INFINITY) v = std::max(v, xj - ub);
    if (integral_type(t)) iv = std::max(iv, std::fabs(xj - std::round(xj)));
  }
  for (int i = 0; i < s.numconstrs(); ++i) {
    double act = 0.0;
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) act += s.rval[k] * x[s.rind[k]];
    double lo, up;
    row_bounds(s, i, lo, up);
    if (lo > -kHighsInf) v = std::max(v, lo - act);
    if (up < kHighsInf) v = std::max(v, act - up);
  }
  *intviol = iv;
  return v;
}

// The LP left when the integer columns are fixed at their rounded values
// (semi-continuous columns at 0 when they are off); false when it has no
// solution within the tolerances.
bool fixed_integer_lp(XRVmodel *model, const std::vector<double> &x, double inttol,
                      std::vector<double> &out, double &objval) {
  const ModelStore &s = model->store;
  ModelKind lp = model_kind(s);
  HighsModel hm;
  if (build_engine_model(model, lp, true, hm)) return false;
  lp.mip = false;
  HighsLp &e = hm.lp_;
  for (int j = 0; j < s.numvars(); ++j) {
    const char t = s.vtype[j];
    if (semi_type(t) && std::fabs(x[j]) <= inttol) {
      e.col_lower_[j] = e.col_upper_[j] = 0.0;
      continue;
    }
    if (semi_type(t)) {
      // On: within its own bounds.
      e.col_lower_[j] = engine_bound(s.lb[j]);
      e.col_upper_[j] = engine_bound(s.ub[j]);
    }
    if (integral_type(t)) {
      const double v = std::round(x[j]);
      e.col_lower_[j] = e.col_upper_[j] = v;
    }
  }
  Highs h;
  h.setOptionValue("output_flag", false);
  apply_engine_options(model, lp, h);
  if (h.passModel(std::move(hm)) == HighsStatus::kError) return false;
  h.run();
  const HighsSolution &sol = h.getSolution();
  if (h.getModelStatus() != HighsModelStatus::kOptimal || !sol.value_valid ||
      h.getInfo().primal_solution_status != kSolutionStatusFeasible ||
      (int)sol.col_value.size() != s.numvars())
    return false;
  out = sol.col_value;
  objval = h.getInfo().objective_function_value;
  return true;
}

}  // namespace

void polish_mip_solution(XRVmodel *model, SolveContext &ctx, SolveResult &r) {
  if (r.solcount == 0 || (int)r.x.size() != model->store.numvars()) return;
  const ModelStore &s = model->store;
  const ParamIds &P = param_ids();
  const double feastol = model->env->getd(P.FeasibilityTol);
  const double inttol = model->env->getd(P.IntFeasTol);
  double intviol = 0.0;
  const double viol = violation(s, r.x, inttol, &intviol);
  if (viol <= feastol && intviol <= inttol) return;

  std::vector<double> x;
  double objval = 0.0, newintviol = 0.0;
  if (intviol <= 0.5 && fixed_integer_lp(model, r.x, inttol, x, objval) &&
      violation(s, x, inttol, &newintviol) <= feastol && newintviol <= inttol) {
    ctx.log(format("Polished the solution: it missed the model by %.2e, more than the "
                   "tolerances allow; objective %.10e after polishing\n",
                   std::max(viol, intviol), objval));
    r.x = std::move(x);
    r.objval = objval;
    // The bound cannot be better than a feasible solution.
    if ((r.objbound - objval) * ctx.sense > 0) r.objbound = r.objboundc = objval;
    r.mipgap = objval == 0.0 ? (r.objbound == 0.0 ? 0.0 : XRV_INFINITY)
                             : std::fabs(objval - r.objbound) / std::fabs(objval);
    for (int i = 0; i < s.numconstrs(); ++i) {
      double act = 0.0;
      for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) act += s.rval[k] * r.x[s.rind[k]];
      r.slack[i] = s.rhs[i] - act;
    }
    return;
  }
  ctx.log(format("Warning: the solution misses the model by %.2e (FeasibilityTol %.0e, "
                 "IntFeasTol %.0e) and could not be polished; reported as suboptimal\n",
                 std::max(viol, intviol), feastol, inttol));
  if (r.status == XRV_OPTIMAL) r.status = XRV_SUBOPTIMAL;
}

}  // namespace xrv
