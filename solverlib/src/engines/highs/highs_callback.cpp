// Translation of HiGHS's callback events into the solve context's calls
// (solve/solve_callback.h): log text, progress reports with what the engine
// says at each where-code, improving MIP solutions, and the engine's
// queries for solutions handed in by the callback (HighsActions).
#include "engines/highs/highs_callback.h"
#include "engines/highs/highs_model.h"

#include "params/param_table.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

CbInfo info_of(int where, const HighsCallbackOutput *out) {
  CbInfo in;
  if (!out) return in;
  switch (where) {
    case XRV_CB_SIMPLEX:
      in.itrcnt = (double)out->simplex_iteration_count;
      in.objval = out->objective_function_value;
      break;
    case XRV_CB_BARRIER:
      in.bar_itrcnt = (int)out->ipm_iteration_count;
      break;
    default:
      in.objbnd = user_value(out->mip_dual_bound);
      in.nodcnt = (double)out->mip_node_count;
      in.itrcnt = (double)out->mip_total_lp_iterations;
      break;
  }
  return in;
}

void on_check(SolveContext &ctx, int where, const HighsCallbackOutput *out,
              HighsCallbackInput *in, HighsActions *actions) {
  if (ctx.on_progress(where, info_of(where, out), actions) && in) in->user_interrupt = true;
}

void on_incumbent(SolveContext &ctx, const HighsCallbackOutput *out, HighsActions *actions) {
  // Units' extra columns follow the store's: the store's part is the solution.
  if (!out || (int)out->mip_solution.size() < ctx.numvars) return;
  const std::vector<double> x(out->mip_solution.begin(), out->mip_solution.begin() + ctx.numvars);
  ctx.on_incumbent(x, ctx.objective_of(x.data()), info_of(XRV_CB_MIPSOL, out), actions);
}

void on_user_solution_query(HighsActions *actions, HighsCallbackInput *in) {
  std::vector<double> x;
  if (!actions || !in || !actions->take(x)) return;
  in->setSolution((HighsInt)x.size(), x.data());
}

}  // namespace

void attach_callbacks(SolveContext &ctx, Highs &highs, HighsActions *actions) {
  SolveContext *c = &ctx;
  highs.setCallback(
      [c, actions](int type, const std::string &msg, const HighsCallbackOutput *out,
                   HighsCallbackInput *in, void *) {
        switch (type) {
          case kCallbackLogging:
            c->on_log(msg, out && out->log_type == HighsLogType::kError);
            break;
          case kCallbackSimplexInterrupt:
            on_check(*c, XRV_CB_SIMPLEX, out, in, actions);
            break;
          case kCallbackIpmInterrupt:
            on_check(*c, XRV_CB_BARRIER, out, in, actions);
            break;
          case kCallbackMipInterrupt:
            on_check(*c, XRV_CB_MIP, out, in, actions);
            break;
          case kCallbackMipImprovingSolution:
            on_incumbent(*c, out, actions);
            break;
          case kCallbackMipUserSolution:
            on_user_solution_query(actions, in);
            break;
          default:
            break;
        }
      },
      nullptr);
  highs.startCallback(kCallbackSimplexInterrupt);
  highs.startCallback(kCallbackIpmInterrupt);
  if (ctx.mip) {
    highs.startCallback(kCallbackMipInterrupt);
    highs.startCallback(kCallbackMipImprovingSolution);
    if (actions) highs.startCallback(kCallbackMipUserSolution);
  }
  if (ctx.env->geti(param_ids().OutputFlag) != 0) highs.startCallback(kCallbackLogging);
}

// ---- callback actions ---------------------------------------------------------------------

int HighsActions::lazy(CbData &, int, const int *, const double *, char, double, std::string *err) {
  *err = "Lazy constraints cannot be added in this solve (the engine running it does not take "
         "them; set LazyConstraints to 1 before the solve)";
  return XRV_ERROR_NOT_SUPPORTED;
}

int HighsActions::cut(CbData &, int, const int *, const double *, char, double, std::string *err) {
  *err = "Cuts cannot be added in this solve (the engine running it does not take them; set "
         "PreCrush to 1 before the solve)";
  return XRV_ERROR_NOT_SUPPORTED;
}

int HighsActions::proceed(CbData &, std::string *) {
  // The engine's search is one phase: the request is served as it stands.
  return 0;
}

int HighsActions::solution(CbData &d, const double *x, double *objP, std::string *err) {
  if (!mip_ || (d.where != XRV_CB_MIP && d.where != XRV_CB_MIPSOL && d.where != XRV_CB_MIPNODE)) {
    *err = "Solutions can be handed in during a MIP search only (at MIP, MIPSOL and MIPNODE)";
    return XRV_ERROR_CALLBACK;
  }
  const ParamIds &P = param_ids();
  const XRVenv *env = ctx_.env;
  const double feastol = env->getd(P.FeasibilityTol), inttol = env->getd(P.IntFeasTol);
  const HighsModel &model = h_.getModel();
  const HighsLp &lp = model.lp_;
  const int given_cols = std::min(ctx_.cbvars, (int)lp.num_col_);
  std::vector<double> lo(lp.col_lower_), up(lp.col_upper_);
  const bool has_int = !lp.integrality_.empty();
  std::vector<HighsInt> unsemi;
  for (int j = 0; j < given_cols; ++j) {
    double v = x[j];
    if (v >= XRV_UNDEFINED) continue;
    const HighsVarType t = has_int ? lp.integrality_[j] : HighsVarType::kContinuous;
    const bool semi = t == HighsVarType::kSemiContinuous || t == HighsVarType::kSemiInteger;
    const double tol = feastol * (1.0 + std::fabs(v));
    const bool off = semi && std::fabs(v) <= tol;
    if (!off && (v < lo[j] - tol || v > up[j] + tol)) return 0;  // out of bounds
    if (t == HighsVarType::kInteger || t == HighsVarType::kSemiInteger) {
      const double r = std::round(v);
      if (std::fabs(v - r) > inttol) return 0;  // not integral
      v = r;
    }
    v = off ? 0.0 : std::min(std::max(v, lo[j]), up[j]);
    lo[j] = up[j] = v;
    if (semi) unsemi.push_back(j);  // fixed: no longer "0 or in range"
  }
  // The rest of the model decides: a copy with the given values fixed.
  Highs sub;
  sub.passOptions(h_.getOptions());
  sub.setOptionValue("output_flag", false);
  int nodes = env->geti(P.SubMIPNodes);
  sub.setOptionValue("mip_max_nodes", (HighsInt)(nodes < 0 ? 500 : nodes));
  const double tl = env->getd(P.TimeLimit);
  sub.setOptionValue("time_limit", tl >= XRV_INFINITY ? kHighsInf : std::max(0.0, tl - ctx_.elapsed()));
  if (sub.passModel(model) == HighsStatus::kError) {
    *err = "The solution could not be checked: the engine refused a copy of the model";
    return XRV_ERROR_INTERNAL;
  }
  for (int j = 0; j < given_cols; ++j)
    if (x[j] < XRV_UNDEFINED) sub.changeColBounds(j, lo[j], up[j]);
  for (HighsInt j : unsemi) sub.changeColIntegrality(j, HighsVarType::kContinuous);
  sub.run();
  const HighsSolution &sol = sub.getSolution();
  if (!sol.value_valid || sub.getInfo().primal_solution_status != kSolutionStatusFeasible ||
      (int)sol.col_value.size() != (int)lp.num_col_)
    return 0;  // no feasible completion
  std::vector<double> full = sol.col_value;
  const double obj = ctx_.objective_of(full.data());
  *objP = obj;
  std::lock_guard<std::mutex> lock(mu_);
  queue_.emplace_back(obj, std::move(full));
  return 0;
}

bool HighsActions::take(std::vector<double> &x) {
  std::lock_guard<std::mutex> lock(mu_);
  if (queue_.empty()) return false;
  auto best = queue_.begin();
  for (auto it = queue_.begin(); it != queue_.end(); ++it)
    if (ctx_.sense * (it->first - best->first) < 0) best = it;
  x = std::move(best->second);
  queue_.erase(best);
  return true;
}

}  // namespace xrv
