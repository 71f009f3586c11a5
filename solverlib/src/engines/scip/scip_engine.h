// The SCIP engine as the solve driver sees it.
#pragma once
#include "solve/engine.h"
#include "solve/routing.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

#include <string>

namespace xrv {

// Whether SCIP can be loaded (loading it if not done yet); the reason when not.
bool scip_available(std::string *why);
std::string scip_version();

// Solves job.store with SCIP in variant `v` and fills *job.result; or fails
// (an error of SCIP's in its solve: no answer).
EngineOutcome scip_solve(const SolveJob &job, SolveContext &ctx, const Plan &plan, const Variant &v);

}  // namespace xrv
