// Unboundedness of a convex QP, proved with an LP.
//
// A convex QP min c'x + 1/2 x'Qx over a polyhedron P with a feasible point
// is unbounded exactly when a direction d of P's recession cone has Qd = 0
// and c'd < 0: along x + t d the objective is f(x) + t c'd.  The LP asks for
// such a d with c'd <= -1 (the sense's sign applied); the d it returns is
// checked in the store's own numbers before it is taken.
#include "engines/highs/highs_model.h"
#include "solve/certificates.h"
#include "params/param_table.h"
#include "solve/point_check.h"
#include "solve/solve_callback.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace xrv {

namespace {

// Feasibility tolerance of the LP that looks for d.
constexpr double kRayTol = 1e-9;

struct SparseRows {
  std::vector<std::map<int, double>> rows;
  std::vector<double> lo, up;
  void add(std::map<int, double> row, double l, double u) {
    rows.push_back(std::move(row));
    lo.push_back(l);
    up.push_back(u);
  }
};

// Q's rows (Qd)_k, from the objective's terms v x_r x_c.
std::vector<std::map<int, double>> hessian_rows(const ModelStore &s) {
  std::vector<std::map<int, double>> q((size_t)s.numvars());
  const QuadTerms &t = s.qobj;
  for (size_t k = 0; k < t.size(); ++k) {
    const int r = t.row[k], c = t.col[k];
    const double v = t.val[k];
    if (r == c) {
      q[r][r] += 2 * v;
    } else {
      q[r][c] += v;
      q[c][r] += v;
    }
  }
  return q;
}

}  // namespace

// step: QP ray proof, else hand-over
bool qp_descent_ray(const ModelStore &s, const XRVenv *env, SolveContext &ctx, std::vector<double> &d) {
  const int n = s.numvars(), m = s.numconstrs();
  const double sense = s.modelsense == XRV_MAXIMIZE ? -1.0 : 1.0;
  HighsLp lp;
  lp.num_col_ = n;
  lp.col_cost_.assign((size_t)n, 0.0);
  lp.col_lower_.resize((size_t)n);
  lp.col_upper_.resize((size_t)n);
  for (int j = 0; j < n; ++j) {
    lp.col_lower_[j] = s.lb[j] > -XRV_INFINITY ? 0.0 : -kHighsInf;
    lp.col_upper_[j] = s.ub[j] < XRV_INFINITY ? 0.0 : kHighsInf;
  }
  // The rows' recession cone: a finite side stays a side at 0.
  SparseRows rows;
  for (int i = 0; i < m; ++i) {
    double lo, up;
    row_bounds(s, i, lo, up);
    std::map<int, double> row;
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) row[s.rind[k]] += s.rval[k];
    rows.add(std::move(row), std::isinf(lo) ? -kHighsInf : 0.0, std::isinf(up) ? kHighsInf : 0.0);
  }
  for (size_t k = 0; k < s.xval.size(); ++k) rows.rows[(size_t)s.xrow[k]][s.xcol[k]] += s.xval[k];
  const std::vector<std::map<int, double>> q = hessian_rows(s);
  for (const auto &row : q)
    if (!row.empty()) rows.add(row, 0.0, 0.0);
  std::map<int, double> cost;
  for (int j = 0; j < n; ++j)
    if (s.obj[j] != 0.0) cost[j] = sense * s.obj[j];
  if (cost.empty()) return false;  // no linear term: nothing falls along a direction with Qd = 0
  rows.add(cost, -kHighsInf, -1.0);

  lp.num_row_ = (HighsInt)rows.rows.size();
  lp.row_lower_ = rows.lo;
  lp.row_upper_ = rows.up;
  HighsSparseMatrix &a = lp.a_matrix_;
  a.format_ = MatrixFormat::kRowwise;
  a.num_col_ = n;
  a.num_row_ = lp.num_row_;
  a.start_.assign(1, 0);
  for (const auto &row : rows.rows) {
    for (const auto &e : row)
      if (e.second != 0.0) {
        a.index_.push_back(e.first);
        a.value_.push_back(e.second);
      }
    a.start_.push_back((HighsInt)a.index_.size());
  }

  Highs h;
  h.setOptionValue("output_flag", false);
  set_engine_threads(env, h);
  set_engine_infinity(h);
  h.setOptionValue("primal_feasibility_tolerance", kRayTol);
  if (h.passModel(std::move(lp)) == HighsStatus::kError) return false;
  if (run_check(h, ctx) != HighsModelStatus::kOptimal) return false;
  d = h.getSolution().col_value;
  if ((int)d.size() != n) return false;

  // The check, in the store's numbers (solve/certificates.h): from any x,
  // since Qd = 0 leaves the objective's slope c'd.
  const std::vector<double> origin((size_t)n, 0.0);
  return improving_ray(s, (int)sense, origin.data(), d, true, false);
}

}  // namespace xrv

namespace xrv {

bool has_feasible_point(XRVmodel *model, ModelStore &s, const XRVenv *env, SolveContext &ctx) {
  ModelKind kind = model_kind(s);
  kind.qp = kind.mip = false;
  HighsModel hm;
  if (build_engine_model(model, s, kind, true, nullptr, hm)) return false;
  hm.hessian_.clear();
  std::fill(hm.lp_.col_cost_.begin(), hm.lp_.col_cost_.end(), 0.0);
  hm.lp_.offset_ = 0.0;
  Highs h;
  h.setOptionValue("output_flag", false);
  set_engine_threads(env, h);
  set_engine_infinity(h);
  if (h.passModel(std::move(hm)) == HighsStatus::kError) return false;
  if (run_check(h, ctx) != HighsModelStatus::kOptimal) return false;
  // A point of the model, as every point the library stands on.
  const HighsSolution &sol = h.getSolution();
  const ParamIds &P = param_ids();
  return sol.value_valid && (int)sol.col_value.size() >= s.numvars() &&
         !point_miss(s, sol.col_value.data(), {env->getd(P.FeasibilityTol), env->getd(P.IntFeasTol)});
}

}  // namespace xrv
