// Irreducible inconsistent subsystems through the engine's IIS search.
//
// The search runs on the LP relaxation.  For an LP the answer is an IIS:
// the rows and bounds it names are infeasible together, and dropping any one
// of them makes the rest feasible (IISMinimal 1).  For a MIP whose relaxation
// is infeasible, the same set is infeasible for the MIP too, but it need not
// be minimal there (IISMinimal 0); a MIP that is infeasible only through its
// integrality is not supported.
#include "engines/highs/highs_model.h"
#include "store/model_checks.h"
#include "params/param_table.h"
#include "engines/highs/highs_callback.h"

namespace xrv {
namespace {

void size_iis(SolveResult &r, const ModelStore &s) {
  r.iis_lb.assign((size_t)s.numvars(), 0);
  r.iis_ub.assign((size_t)s.numvars(), 0);
  r.iis_constr.assign((size_t)s.numconstrs(), 0);
  r.iis_qconstr.assign((size_t)s.numqconstrs(), 0);
  r.iis_sos.assign((size_t)s.numsos(), 0);
  r.iis_genconstr.assign((size_t)s.numgenconstrs(), 0);
}

// Whether the MIP itself has a feasible point (the relaxation has one).
bool mip_feasible(XRVmodel *model, const ModelKind &kind, SolveContext &ctx) {
  HighsModel hm;
  if (build_engine_model(model, model->store, kind, false, nullptr, hm)) return false;
  Highs h;
  h.setOptionValue("output_flag", false);
  attach_callbacks(ctx, h);
  apply_engine_options(model->env, kind, h);
  h.setOptionValue("mip_max_improving_sols", (HighsInt)1);
  if (h.passModel(std::move(hm)) == HighsStatus::kError) return false;
  EngineInUse in_use;
  h.run();
  ctx.flush_log();
  return h.getInfo().primal_solution_status == kSolutionStatusFeasible;
}

}  // namespace
}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVcomputeIIS(XRVmodel *model) {
  if (int rc = check_model(model)) return rc;
  SolveClaim claim(model);
  if (!claim.claimed())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "The model is already being solved");
  if (int rc = model_update(model)) return rc;
  model->result.clear();
  ModelStore &s = model->store;
  const ModelKind kind = model_kind(s);
  if (int rc = check_iis_support(model, s)) return rc;

  const ParamIds &P = param_ids();
  XRVenv *env = model->env;
  SolveResult &r = model->result;

  SolveContext ctx;
  ctx.model = model;
  ctx.store = &s;
  ctx.env = model->env;
  ctx.cb = model->cb;
  ctx.usrdata = model->cb_usrdata;
  ctx.iis = true;
  ctx.sense = s.modelsense == XRV_MAXIMIZE ? -1 : 1;
  ctx.numvars = s.numvars();
  ctx.cbvars = ctx.numvars;
  SignalGuard sigint(model->sigint_armed.exchange(false));
  ctx.sigint = sigint.active();
  ctx.log(format("zuduroviv110 %d.%d.%d: computing an IIS: %d rows, %d columns, %lld nonzeros\n",
                 XRV_VERSION_MAJOR, XRV_VERSION_MINOR, XRV_VERSION_TECHNICAL, s.numconstrs(),
                 s.numvars(), (long long)s.numnzs()));
  ctx.call_polling();
  struct Consume {
    XRVmodel *m;
    ~Consume() { m->terminate_requested.store(false); }
  } consume{model};

  size_iis(r, s);
  if (s.numvars() == 0) {
    // Only rows without terms: one whose sides exclude 0 is an IIS alone.
    for (int i = 0; i < s.numconstrs(); ++i) {
      double lo, up;
      row_bounds(s, i, lo, up);
      if (lo > 0 || up < 0) {
        r.iis_constr[i] = 1;
        r.has_iis = true;
        r.iisminimal = 1;
        ctx.log("IIS found: 1 constraint, 0 bounds\n");
        return 0;
      }
    }
    r = SolveResult();
    return fail(model, XRV_ERROR_IIS_NOT_INFEASIBLE, "Cannot compute an IIS of a feasible model");
  }

  HighsModel hm;
  if (int rc = build_engine_model(model, s, kind, true, nullptr, hm)) return rc;
  Highs h;
  h.setOptionValue("output_flag", false);
  attach_callbacks(ctx, h);
  ModelKind lpkind = kind;
  lpkind.mip = lpkind.qp = false;
  apply_engine_options(model->env, lpkind, h);
  h.setOptionValue("iis_strategy", (HighsInt)(kIisStrategyFromLp | kIisStrategyIrreducible));
  const double tl = env->getd(P.TimeLimit);
  if (tl < XRV_INFINITY) h.setOptionValue("iis_time_limit", tl);
  if (h.passModel(std::move(hm)) == HighsStatus::kError) {
    ctx.flush_log();
    r = SolveResult();
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                ctx.last_error.empty() ? std::string("The engine refused the model data")
                                       : "The engine refused the model data: " + ctx.last_error);
  }
  // What the callback learns during the search (IIS): the subsystem has
  // between 0 and all of the rows and finite bounds.
  {
    int bounds = 0;
    for (int j = 0; j < s.numvars(); ++j)
      bounds += (s.lb[j] > -XRV_INFINITY) + (s.ub[j] < XRV_INFINITY);
    CbInfo &in = ctx.iis_info;
    in.iis_constrmin = in.iis_boundmin = 0;
    in.iis_constrmax = s.numconstrs();
    in.iis_boundmax = bounds;
  }
  HighsIis iis;
  HighsStatus st;
  {
    EngineInUse in_use;
    st = h.getIis(iis);
  }
  ctx.flush_log();

  if (iis.valid_ && iis.status_ == kIisModelStatusFeasible) {
    r = SolveResult();
    if (kind.mip && !mip_feasible(model, kind, ctx))
      return fail(model, XRV_ERROR_NOT_SUPPORTED,
                  "IIS computation is not supported for a MIP whose LP relaxation is feasible");
    return fail(model, XRV_ERROR_IIS_NOT_INFEASIBLE, "Cannot compute an IIS of a feasible model");
  }
  const bool found = iis.valid_ && (!iis.col_index_.empty() || !iis.row_index_.empty());
  if (st == HighsStatus::kError || !found) {
    r = SolveResult();
    if (ctx.stop.load() != 0)
      return fail(model, XRV_ERROR_DATA_NOT_AVAILABLE,
                  "IIS computation interrupted before an infeasible subsystem was found");
    if (iis.status_ == kIisModelStatusTimeLimit)
      return fail(model, XRV_ERROR_DATA_NOT_AVAILABLE,
                  "Time limit reached before an infeasible subsystem was found");
    return fail(model, XRV_ERROR_NUMERIC,
                ctx.last_error.empty() ? std::string("The IIS computation failed")
                                       : "The IIS computation failed: " + ctx.last_error);
  }
  int nbounds = 0, nrows = 0;
  for (size_t k = 0; k < iis.col_index_.size(); ++k) {
    const int j = iis.col_index_[k];
    if (j < 0 || j >= s.numvars()) continue;
    const int b = k < iis.col_bound_.size() ? iis.col_bound_[k] : kIisBoundStatusNull;
    if (b == kIisBoundStatusLower || b == kIisBoundStatusBoxed) r.iis_lb[j] = 1, ++nbounds;
    if (b == kIisBoundStatusUpper || b == kIisBoundStatusBoxed) r.iis_ub[j] = 1, ++nbounds;
  }
  for (size_t k = 0; k < iis.row_index_.size(); ++k) {
    const int i = iis.row_index_[k];
    if (i < 0 || i >= s.numconstrs()) continue;
    if (k < iis.row_bound_.size() && iis.row_bound_[k] == kIisBoundStatusDropped) continue;
    r.iis_constr[i] = 1;
    ++nrows;
  }
  r.has_iis = true;
  r.iisminimal = (iis.status_ == kIisModelStatusIrreducible && !kind.mip) ? 1 : 0;
  {
    CbInfo &in = ctx.iis_info;
    in.iis_constrguess = nrows;
    in.iis_boundguess = nbounds;
    in.iis_constrmax = nrows;
    in.iis_boundmax = nbounds;
    if (r.iisminimal) {
      in.iis_constrmin = nrows;
      in.iis_boundmin = nbounds;
    }
    ctx.on_report(XRV_CB_IIS, in);
  }
  r.status = XRV_INFEASIBLE;
  r.runtime = ctx.elapsed();
  ctx.log(format("IIS found: %d constraint%s, %d bound%s%s\n", nrows, nrows == 1 ? "" : "s",
                 nbounds, nbounds == 1 ? "" : "s", r.iisminimal ? "" : " (not minimal)"));
  return 0;
}

}  // extern "C"
