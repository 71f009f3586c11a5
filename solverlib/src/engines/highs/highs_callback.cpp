// Translation of HiGHS's callback events into the solve context's calls
// (solve/solve_callback.h): log text, progress reports with what the engine
// says at each where-code, and improving MIP solutions.
#include "engines/highs/highs_callback.h"
#include "engines/highs/highs_model.h"

#include "params/param_table.h"

#include <memory>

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

// When a MIP dive ends, stopped or not, HiGHS hands each of its open nodes
// back to the node queue with the bound changes of its whole path
// (HighsSearch::openNodesToQueue), at a cost that grows with the square of
// the dive's depth and that no check interrupts: 20 s for a dive 70,000
// nodes deep.  On unbounded integers it dives without end.  The depth is
// counted as the interrupt checks seen while the node count stands still
// (the count moves only between dives), and reported as the cost of a
// stop, so that a time limit stops such a dive in time.  Seconds per
// squared depth: 2e-10 to 5e-10 measured on an idle machine.
constexpr double kDiveCleanupSeconds = 5e-10;

// What the checks of one solve remember between calls.
struct Track {
  int64_t nodes = -1, checks = 0;  // the current dive (see above)
  int ipm_iter = 0;                // last barrier iteration count reported
};

void on_check(SolveContext &ctx, Track &dive, int where, const HighsCallbackOutput *out,
              HighsCallbackInput *in) {
  CbInfo info = info_of(where, out);
  if (where == XRV_CB_BARRIER) {
    // Checks outside the iterations proper (basis set-up, crossover) carry
    // no count: they report the last one.
    if (info.bar_itrcnt >= 0) dive.ipm_iter = info.bar_itrcnt;
    info.bar_itrcnt = dive.ipm_iter;
  }
  if (where == XRV_CB_MIP && out) {
    if (out->mip_node_count != dive.nodes) {
      dive.nodes = out->mip_node_count;
      dive.checks = 0;
    }
    const double d = (double)++dive.checks;
    info.stop_cost = kDiveCleanupSeconds * d * d;
  }
  if (ctx.on_progress(where, info) && in) in->user_interrupt = true;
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
  auto dive = std::make_shared<Track>();
  highs.setCallback(
      [c, dive](int type, const std::string &msg, const HighsCallbackOutput *out,
                HighsCallbackInput *in, void *) {
        switch (type) {
          case kCallbackLogging:
            c->on_log(msg, out && out->log_type == HighsLogType::kError);
            break;
          case kCallbackSimplexInterrupt:
            on_check(*c, *dive, XRV_CB_SIMPLEX, out, in);
            break;
          case kCallbackIpmInterrupt:
            on_check(*c, *dive, XRV_CB_BARRIER, out, in);
            break;
          case kCallbackMipInterrupt:
            on_check(*c, *dive, XRV_CB_MIP, out, in);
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
