// Running the engine on the library's clock: the library's clock runs from
// the start of XRVoptimize (hand-over included); the engine gets what is
// left of the limit, and the interrupt checks stop it once the limit has
// passed on the library's clock (solve_callback.cpp).  Every run of the
// engine inside a solve goes through here: the solve's own runs (with the
// callbacks highs_solve attaches), and the runs of its checks (a direction
// LP, a feasibility solve, the presolve that shows how the search will see
// a MIP), which get the same clock and the same stops (terminate, Ctrl-C,
// the callback's stop of a pass, the deadline) without the log or the
// callback.
#include "engines/highs/highs_model.h"
#include "solve/solve_callback.h"

#include "io/HighsIO.h"
#include "lp_data/HighsSolve.h"

namespace xrv {

void run_engine(Highs &h, SolveContext &ctx, bool resolve) {
  EngineInUse in_use;
  const double left = ctx.time_left();
  if (left < XRV_INFINITY) h.setOptionValue("time_limit", left);
  if (resolve) h.optimizeModel();
  else h.run();
}

bool log_checked_model(const Highs &h) {
  const HighsOptions &o = h.getOptions();
  const HighsLp &lp = h.getLp();
  if (o.log_dev_level != 0 || h.getModel().isQp() || lp.isMip() || !lp.a_matrix_.isColwise()) return false;
  if (!o.output_flag) return true;
  h.logHeader();  // (once an instance)
  const HighsInt nz = lp.a_matrix_.numNz();
  highsLogUser(o.log_options, HighsLogType::kInfo, "LP%s%s has %d row%s; %d col%s; %d nonzero%s\n",
               lp.model_name_.empty() ? "" : " ", lp.model_name_.c_str(), (int)lp.num_row_,
               highsIntToPlural(lp.num_row_).c_str(), (int)lp.num_col_, highsIntToPlural(lp.num_col_).c_str(),
               (int)nz, highsIntToPlural(nz).c_str());
  HighsUserScaleData unscaled;
  assessExcessiveObjectiveBoundScaling(o, h.getModel(), unscaled);
  return true;
}

namespace {

// The solve's stops, through the engine's interrupt callbacks.
void attach_stops(Highs &h, SolveContext &ctx) {
  SolveContext *c = &ctx;
  h.setCallback(
      [c](int type, const std::string &, const HighsCallbackOutput *, HighsCallbackInput *in, void *) {
        if (type != kCallbackSimplexInterrupt && type != kCallbackIpmInterrupt && type != kCallbackMipInterrupt)
          return;
        c->stopping();
        if (c->time_left() <= 0.0) c->request_stop(StopReason::TimeLimit);
        if (c->stop.load() != 0 && in) in->user_interrupt = true;
      },
      nullptr);
  h.startCallback(kCallbackSimplexInterrupt);
  h.startCallback(kCallbackIpmInterrupt);
  h.startCallback(kCallbackMipInterrupt);
}

}  // namespace

HighsModelStatus run_check(Highs &h, SolveContext &ctx, bool resolve) {
  h.setOptionValue("output_flag", false);
  if (ctx.stopping()) return HighsModelStatus::kInterrupt;
  attach_stops(h, ctx);
  run_engine(h, ctx, resolve);
  return h.getModelStatus();
}

HighsPresolveStatus presolve_check(Highs &h, SolveContext &ctx) {
  h.setOptionValue("output_flag", false);
  if (ctx.stopping()) return HighsPresolveStatus::kTimeout;
  attach_stops(h, ctx);
  EngineInUse in_use;
  const double left = ctx.time_left();
  if (left < XRV_INFINITY) h.setOptionValue("time_limit", left);
  if (h.presolve() == HighsStatus::kError) return HighsPresolveStatus::kNotPresolved;
  return h.getModelPresolveStatus();
}

}  // namespace xrv
