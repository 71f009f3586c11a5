// Running the engine on the library's clock: the library's clock runs from
// the start of XRVoptimize (hand-over included); the engine gets what is
// left of the limit, and the interrupt checks stop it once the limit has
// passed on the library's clock (solve_callback.cpp).
#include "engines/highs/highs_model.h"
#include "solve/solve_callback.h"

namespace xrv {

void run_engine(Highs &h, SolveContext &ctx) {
  EngineInUse in_use;
  const double left = ctx.time_left();
  if (left < XRV_INFINITY) h.setOptionValue("time_limit", left);
  h.run();
}

}  // namespace xrv
