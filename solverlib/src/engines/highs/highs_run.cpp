// Running the engine, with the library's guards around faults of the
// engine that would otherwise reach users as certain, wrong answers.
//
//  - Presolve: HiGHS's LP presolve has called a feasible, unbounded LP
//    infeasible (1.15 and 1.16), and 1.15's MIP presolve a feasible MIP;
//    1.16's MIP presolve stops unbounded MIPs at "infeasible or unbounded".
//    So an INFEASIBLE or INF_OR_UNBD verdict of any solve that used
//    presolve is confirmed by solving again without presolve before it is
//    reported; the second solve's answer is the answer.
//  - Time limit: the library's clock runs from the start of XRVoptimize
//    (hand-over included); the engine gets what is left of the limit for
//    each run, and the interrupt checks stop it once the limit has passed
//    on the library's clock (solve_callback.cpp).
#include "engines/highs/highs_model.h"
#include "solve/engine_alone.h"
#include "solve/solve_callback.h"

namespace xrv {

namespace {
void set_time_left(Highs &h, const SolveContext &ctx) {
  const double left = ctx.time_left();
  if (left < XRV_INFINITY) h.setOptionValue("time_limit", left);
}
}  // namespace

void run_engine(Highs &h, SolveContext &ctx) {
  EngineInUse in_use;
  set_time_left(h, ctx);
  h.run();
  if (ctx.stop.load() != 0 || kEngineAlone) return;
  const HighsModelStatus ms = h.getModelStatus();
  if (ms != HighsModelStatus::kInfeasible && ms != HighsModelStatus::kUnboundedOrInfeasible) return;
  std::string presolve;
  h.getOptionValue("presolve", presolve);
  if (presolve == "off") return;
  ctx.log("Confirming the infeasibility found with presolve: solving again without presolve\n");
  h.clearSolver();
  h.setOptionValue("presolve", "off");
  set_time_left(h, ctx);
  h.run();
  h.setOptionValue("presolve", presolve);
}

}  // namespace xrv
