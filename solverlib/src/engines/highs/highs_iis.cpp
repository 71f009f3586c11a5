// The engine's IIS search over the linear rows and bounds of a store (the
// LP relaxation: integrality dropped, semi-continuous columns over their
// hull, SOS, quadratic and general constraints left out).  For an LP the
// answer is an IIS: the rows and bounds it names are infeasible together,
// and dropping any one of them makes the rest feasible.  The driver
// (solve/iis.cpp) takes it as it is for an LP and as the start of its
// deletion filter otherwise.
#include "engines/highs/highs_engine.h"
#include "engines/highs/highs_callback.h"
#include "engines/highs/highs_model.h"
#include "params/param_table.h"

namespace xrv {

int highs_lp_iis(XRVmodel *model, ModelStore &lp, SolveContext &ctx, LpIis &out) {
  out = LpIis();
  HighsModel hm;
  ModelKind kind = model_kind(lp);
  if (int rc = build_engine_model(model, lp, kind, true, nullptr, hm)) return rc;
  Highs h;
  h.setOptionValue("output_flag", false);
  attach_callbacks(ctx, h);
  kind.mip = kind.qp = false;
  apply_engine_options(ctx.env, kind, h);
  h.setOptionValue("iis_strategy", (HighsInt)(kIisStrategyFromLp | kIisStrategyIrreducible));
  const double left = ctx.time_left();
  if (left < XRV_INFINITY) h.setOptionValue("iis_time_limit", left);
  if (h.passModel(std::move(hm)) == HighsStatus::kError) {
    ctx.flush_log();
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                ctx.last_error.empty() ? std::string("The engine refused the model data")
                                       : "The engine refused the model data: " + ctx.last_error);
  }
  HighsIis iis;
  HighsStatus st;
  {
    EngineInUse in_use;
    st = h.getIis(iis);
  }
  ctx.flush_log();

  if (iis.valid_ && iis.status_ == kIisModelStatusFeasible) {
    out.outcome = LpIis::Feasible;
    return 0;
  }
  const bool found = iis.valid_ && (!iis.col_index_.empty() || !iis.row_index_.empty());
  if (st == HighsStatus::kError || !found) {
    if (ctx.stop.load() != 0)
      out.outcome = ctx.stop.load() == (int)StopReason::TimeLimit ? LpIis::TimeLimit : LpIis::Stopped;
    else if (iis.status_ == kIisModelStatusTimeLimit || ctx.time_left() <= 0)
      out.outcome = LpIis::TimeLimit;
    else
      out.outcome = LpIis::Failed;
    out.error = ctx.last_error;
    return 0;
  }
  const int n = lp.numvars(), m = lp.numconstrs();
  out.lb.assign((size_t)n, 0);
  out.ub.assign((size_t)n, 0);
  out.rows.assign((size_t)m, 0);
  for (size_t k = 0; k < iis.col_index_.size(); ++k) {
    const int j = iis.col_index_[k];
    if (j < 0 || j >= n) continue;
    const int b = k < iis.col_bound_.size() ? iis.col_bound_[k] : kIisBoundStatusNull;
    if (b == kIisBoundStatusLower || b == kIisBoundStatusBoxed) out.lb[j] = 1;
    if (b == kIisBoundStatusUpper || b == kIisBoundStatusBoxed) out.ub[j] = 1;
  }
  for (size_t k = 0; k < iis.row_index_.size(); ++k) {
    const int i = iis.row_index_[k];
    if (i < 0 || i >= m) continue;
    if (k < iis.row_bound_.size() && iis.row_bound_[k] == kIisBoundStatusDropped) continue;
    out.rows[i] = 1;
  }
  out.outcome = LpIis::Found;
  out.irreducible = iis.status_ == kIisModelStatusIrreducible;
  return 0;
}

}  // namespace xrv
