// SCIP's work on one of the library's threads (scip_thread.h).
#include "engines/scip/scip_thread.h"

#include "core/library_threads.h"

namespace xrv {

// Runs the work through the pool and returns its code if it ran. The stop check turns an expired
// time limit into a stop request, so a wait ended there becomes a normal result, while other
// refusals become errors.
int scip_on_library_thread(const SolveJob &job, SolveContext &ctx, const std::function<int()> &work) {
  auto stop = [&] {
    if (ctx.time_left() <= 0.0) ctx.request_stop(StopReason::TimeLimit);
    return ctx.stopping();
  };
  NotRun not_run = NotRun::No;
  const int rc = run_on_library_thread(work, stop, &not_run);
  if (not_run == NotRun::No) return rc;
  if (not_run != NotRun::Stopped) return fail(job.model, XRV_ERROR_NOT_SUPPORTED, not_run_text(not_run));
  SolveResult &r = *job.result;
  // With sense 1 this gives objval +infinity and both bounds -infinity.
  const double no_best = ctx.sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
  r.objval = no_best;
  r.objbound = r.objboundc = -no_best;
  r.mipgap = XRV_INFINITY;
  r.status = ctx.stop_status();
  return 0;
}

}  // namespace xrv
