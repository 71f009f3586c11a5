// Translation of HiGHS's callback events into the solve context's calls
// (solve/solve_callback.h): log text, progress reports with what the engine
// says at each where-code, and improving MIP solutions.
#include "engines/highs/highs_callback.h"
#include "engines/highs/highs_model.h"

#include "params/param_table.h"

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
              HighsCallbackInput *in) {
  if (ctx.on_progress(where, info_of(where, out)) && in) in->user_interrupt = true;
}

void on_incumbent(SolveContext &ctx, const HighsCallbackOutput *out) {
  // Units' extra columns follow the store's: the store's part is the solution.
  if (!out || (int)out->mip_solution.size() < ctx.numvars) return;
  const std::vector<double> x(out->mip_solution.begin(), out->mip_solution.begin() + ctx.numvars);
  ctx.on_incumbent(x, ctx.objective_of(x.data()), info_of(XRV_CB_MIPSOL, out));
}

}  // namespace

void attach_callbacks(SolveContext &ctx, Highs &highs) {
  SolveContext *c = &ctx;
  highs.setCallback(
      [c](int type, const std::string &msg, const HighsCallbackOutput *out,
          HighsCallbackInput *in, void *) {
        switch (type) {
          case kCallbackLogging:
            c->on_log(msg, out && out->log_type == HighsLogType::kError);
            break;
          case kCallbackSimplexInterrupt:
            on_check(*c, XRV_CB_SIMPLEX, out, in);
            break;
          case kCallbackIpmInterrupt:
            on_check(*c, XRV_CB_BARRIER, out, in);
            break;
          case kCallbackMipInterrupt:
            on_check(*c, XRV_CB_MIP, out, in);
            break;
          case kCallbackMipImprovingSolution:
            on_incumbent(*c, out);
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
  }
  if (ctx.env->geti(param_ids().OutputFlag) != 0) highs.startCallback(kCallbackLogging);
}

}  // namespace xrv
