// SCIP's work on one of the library's threads (core/library_threads.h).
#pragma once
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

#include <functional>

namespace xrv {

// Runs `work` (every SCIP call of one solve) on a library thread.  A stop
// (terminate, Ctrl-C, a driver's cancel) or the end of the time limit
// while the solve waits for a thread ends it there, INTERRUPTED or
// TIME_LIMIT without a solution; a solve that may get no thread (nested
// too deep in callbacks, or in a process forked during a SCIP solve) fails
// with XRV_ERROR_NOT_SUPPORTED and the pool's text.
int scip_on_library_thread(const SolveJob &job, SolveContext &ctx, const std::function<int()> &work);

}  // namespace xrv
