// An INFEASIBLE or INF_OR_UNBD verdict of the engine on a MIP, settled
// before it is reported.
//
// The engine has called a feasible MIP with an unbounded LP relaxation
// infeasible, with and without presolve: its branch-and-bound does not
// handle a root LP without a finite optimum.  For a MIP with rational data
// (every double is one) the LP relaxation settles it:
//  - a direction d of the relaxation's recession cone along which the
//    objective improves, and one integer-feasible point, prove the MIP
//    unbounded (the integer hull has the relaxation's recession cone);
//  - no such direction: the MIP is not unbounded, so it is infeasible or has
//    an optimum.
// So: a direction is looked for with an LP (and checked in the engine
// model's own numbers).  With one, a feasibility solve of the MIP (objective
// zero, so no root LP is unbounded) decides: a point (checked against the
// user's model) and the direction checked as a ray of the user's model from
// it (its own coefficients: the engine drops entries at or below its
// threshold, and a direction of the model without them is none of the
// user's) give UNBOUNDED; a point without such a ray leaves UNBOUNDED
// unproven, for the driver to prove or replace (solve/unbounded_proof.h); a
// proof of infeasibility gives INFEASIBLE, anything else INF_OR_UNBD.  Without
// one, an INFEASIBLE verdict stands (the engine's branch-and-bound had a
// bounded relaxation), and INF_OR_UNBD becomes INFEASIBLE when the
// feasibility solve proves it (NUMERIC when it finds a point: the engine
// failed on a feasible, bounded MIP).  The checks cost one LP of the
// model's size, and one MIP without objective where a direction exists.
#include "engines/highs/highs_model.h"
#include "solve/certificates.h"
#include "solve/engine_alone.h"
#include "solve/solve_callback.h"
#include "solve/point_check.h"
#include "params/param_table.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

// Relative tolerance of the check of a direction: rows and bounds.
constexpr double kDirTol = 1e-9;
// Nodes of the search for a feasible point.
constexpr HighsInt kFeasibilityNodes = 1000;

// 1: the relaxation of `lp` has a checked direction of unbounded
// improvement (`d`, one value per engine column); 0: the LP proves it has
// none; -1: not settled.
int improving_direction(const HighsLp &lp, double zero_entry, const XRVenv *env, SolveContext &ctx,
                        std::vector<double> &d) {
  const HighsInt n = lp.num_col_, m = lp.num_row_;
  const double sigma = lp.sense_ == ObjSense::kMaximize ? -1.0 : 1.0;
  const HighsSparseMatrix &a = lp.a_matrix_;
  HighsModel cm;
  HighsLp &c = cm.lp_;
  c.num_col_ = n;
  c.num_row_ = m + 1;
  c.col_cost_.assign((size_t)n, 0.0);
  c.col_lower_.resize((size_t)n);
  c.col_upper_.resize((size_t)n);
  for (HighsInt j = 0; j < n; ++j) {
    c.col_lower_[j] = std::isinf(lp.col_lower_[j]) ? -kHighsInf : 0.0;
    c.col_upper_[j] = std::isinf(lp.col_upper_[j]) ? kHighsInf : 0.0;
  }
  c.row_lower_.resize((size_t)m + 1);
  c.row_upper_.resize((size_t)m + 1);
  for (HighsInt i = 0; i < m; ++i) {
    c.row_lower_[i] = std::isinf(lp.row_lower_[i]) ? -kHighsInf : 0.0;
    c.row_upper_[i] = std::isinf(lp.row_upper_[i]) ? kHighsInf : 0.0;
  }
  // The objective row: sigma c'd <= -1.
  c.row_lower_[m] = -kHighsInf;
  c.row_upper_[m] = -1.0;
  HighsSparseMatrix &ca = c.a_matrix_;
  ca.format_ = MatrixFormat::kColwise;
  ca.num_col_ = n;
  ca.num_row_ = m + 1;
  ca.start_.assign(1, 0);
  bool has_cost = false;
  for (HighsInt j = 0; j < n; ++j) {
    for (HighsInt p = a.start_[j]; p < a.start_[j + 1]; ++p) {
      ca.index_.push_back(a.index_[p]);
      ca.value_.push_back(a.value_[p]);
    }
    if (lp.col_cost_[j] != 0.0) {
      ca.index_.push_back(m);
      ca.value_.push_back(sigma * lp.col_cost_[j]);
      has_cost = true;
    }
    ca.start_.push_back((HighsInt)ca.index_.size());
  }
  if (!has_cost) return 0;  // nothing improves along any direction

  Highs h;
  h.setOptionValue("output_flag", false);
  set_engine_threads(env, h);
  set_engine_infinity(h);
  h.setOptionValue("primal_feasibility_tolerance", kDirTol);
  h.setOptionValue("small_matrix_value", engine_zero_entry(cm, zero_entry, m));
  if (h.passModel(std::move(cm)) == HighsStatus::kError) return -1;
  const HighsModelStatus ms = run_check(h, ctx);
  if (ms == HighsModelStatus::kInfeasible) return 0;
  if (ms != HighsModelStatus::kOptimal) return -1;
  d = h.getSolution().col_value;
  if ((HighsInt)d.size() != n) return -1;

  // The check, in the engine model's numbers: d on the bounds' side, the
  // rows in their cone, each to kDirTol relative to d, and c'd falling.
  double dmax = 0.0;
  for (HighsInt j = 0; j < n; ++j) {
    if (!std::isinf(lp.col_lower_[j])) d[j] = std::max(d[j], 0.0);
    if (!std::isinf(lp.col_upper_[j])) d[j] = std::min(d[j], 0.0);
    dmax = std::max(dmax, std::fabs(d[j]));
  }
  if (dmax == 0.0) return -1;
  std::vector<double> act((size_t)m, 0.0), amax((size_t)m, 0.0);
  double slope = 0.0;
  for (HighsInt j = 0; j < n; ++j) {
    slope += sigma * lp.col_cost_[j] * d[j];
    for (HighsInt p = a.start_[j]; p < a.start_[j + 1]; ++p) {
      act[a.index_[p]] += a.value_[p] * d[j];
      amax[a.index_[p]] = std::max(amax[a.index_[p]], std::fabs(a.value_[p]));
    }
  }
  if (slope > -0.5) return -1;  // sigma c'd <= -1 asked for
  for (HighsInt i = 0; i < m; ++i) {
    const double tol = kDirTol * amax[i] * dmax;
    if (!std::isinf(lp.row_lower_[i]) && act[i] < -tol) return -1;
    if (!std::isinf(lp.row_upper_[i]) && act[i] > tol) return -1;
  }
  return 1;
}

// The engine's verdict on the MIP `model` (that of `engine`'s run) without
// its objective:
// kOptimal (a point of the user's model, `x`), kInfeasible, or another
// status (not settled).
HighsModelStatus feasibility_verdict(const Highs &engine, const HighsModel &model, const XRVenv *env,
                                     const ModelKind &kind, SolveContext &ctx, std::vector<double> &x) {
  HighsModel f = model;
  std::fill(f.lp_.col_cost_.begin(), f.lp_.col_cost_.end(), 0.0);
  f.lp_.offset_ = 0.0;
  Highs h;
  h.setOptionValue("output_flag", false);
  apply_engine_options(env, kind, h);
  // A run with presolve whatever Presolve says (the confirmation of a
  // verdict reached without it: highs_solve.cpp) looks with presolve too.
  std::string presolve;
  engine.getOptionValue("presolve", presolve);
  if (presolve == "on") h.setOptionValue("presolve", "on");
  // Branching on columns without finite bounds need not end (2x - 2y = 1
  // over the integers): the search is cut short, and the verdict left open.
  HighsInt nodes = kHighsIInf;
  h.getOptionValue("mip_max_nodes", nodes);
  h.setOptionValue("mip_max_nodes", std::min(nodes, kFeasibilityNodes));
  h.setOptionValue("small_matrix_value", engine_zero_entry(engine));
  if (h.passModel(std::move(f)) == HighsStatus::kError) return HighsModelStatus::kNotset;
  const HighsModelStatus ms = run_check(h, ctx);
  if (ms != HighsModelStatus::kOptimal) return ms;
  // The point must be a point of the model, as every solution the library
  // reports is.
  const HighsSolution &sol = h.getSolution();
  const ParamIds &P = param_ids();
  if (!sol.value_valid || (int)sol.col_value.size() < ctx.store->numvars() ||
      point_miss(*ctx.store, sol.col_value.data(), {env->getd(P.FeasibilityTol), env->getd(P.IntFeasTol)}))
    return HighsModelStatus::kNotset;
  x.assign(sol.col_value.begin(), sol.col_value.begin() + ctx.store->numvars());
  return ms;
}

// Whether the direction `d` of the engine's relaxation (its first columns
// the user's) is an improving ray of the user's model from its point x: the
// model's own rows, bounds and constraints (certificates.h), integral steps
// not asked for (with a point and rational data the relaxation's ray
// proves the MIP unbounded).
bool ray_of_model(SolveContext &ctx, const std::vector<double> &x, const std::vector<double> &d) {
  const ModelStore &s = *ctx.store;
  const int n = s.numvars();
  if (!ray_checkable(s) || (int)d.size() < n || (int)x.size() < n) return false;
  const std::vector<double> du(d.begin(), d.begin() + n);
  return improving_ray(s, ctx.sense, x.data(), du, true, false, ctx.lazy_constraints());
}

}  // namespace

// step: MIP verdict settling
int settle_mip_verdict(const Highs &engine, const XRVenv *env, const ModelKind &kind, SolveContext &ctx,
                       int status, bool *proven) {
  *proven = false;
  if ((status != XRV_INFEASIBLE && status != XRV_INF_OR_UNBD) || ctx.stopping() || kEngineAlone) return status;
  HighsModel model = engine.getModel();
  model.lp_.ensureColwise();
  std::vector<double> d, x;
  // The engine's model and threshold (solve/engine_form.h), its rows
  // lifted as it got them.
  const int dir = improving_direction(model.lp_, engine_zero_entry(engine), env, ctx, d);
  // Not settled, or a bounded relaxation under an INFEASIBLE verdict: the
  // verdict as it was.
  if (dir < 0 || (dir == 0 && status == XRV_INFEASIBLE) || ctx.stopping()) return status;
  const HighsModelStatus fs = feasibility_verdict(engine, model, env, kind, ctx, x);
  if (ctx.stopping()) return XRV_INF_OR_UNBD;
  if (dir == 1) {
    if (fs == HighsModelStatus::kOptimal) {
      if (!ray_of_model(ctx, x, d)) {
        ctx.log("The MIP has a feasible point, and the engine's relaxation a direction of unbounded "
                "improvement that is no ray of the model: its unboundedness is not shown\n");
        return XRV_UNBOUNDED;
      }
      ctx.log("The MIP has a feasible point and its relaxation a direction of unbounded improvement: "
              "it is unbounded\n");
      *proven = true;
      return XRV_UNBOUNDED;
    }
    if (fs == HighsModelStatus::kInfeasible) return XRV_INFEASIBLE;
    ctx.log("The MIP's relaxation is unbounded and no feasible point was found or ruled out: "
            "infeasible or unbounded\n");
    return XRV_INF_OR_UNBD;
  }
  // No direction: the MIP is not unbounded.
  if (fs == HighsModelStatus::kInfeasible) return XRV_INFEASIBLE;
  if (fs == HighsModelStatus::kOptimal) {
    ctx.log("Warning: the engine called a feasible MIP with a bounded relaxation infeasible or "
            "unbounded\n");
    return XRV_NUMERIC;
  }
  return XRV_INF_OR_UNBD;
}

}  // namespace xrv
