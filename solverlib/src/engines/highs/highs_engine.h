// The HiGHS engine as the solve driver sees it.
#pragma once
#include "solve/engine.h"
#include "solve/routing.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

#include <string>

namespace xrv {

// Solves job.store with HiGHS (units linearized as the plan lists them) in
// variant `v` and fills *job.result; or gives up on the model (it is then
// SCIP's), or fails, the result left without an answer to take.
EngineOutcome highs_solve(const SolveJob &job, SolveContext &ctx, const Plan &plan, const Variant &v);

// Solves `d`, a store derived from the job's model, with HiGHS under `env`
// into `r`: no callback, no log frame, the objective sense `sense`, none of
// the driver's checks; within the clock and stops of `parent` (terminate,
// Ctrl-C, the deadline) where given.  A model HiGHS gives up on or fails on
// ends NUMERIC, without a solution (no other engine is tried).
int highs_solve_derived(const SolveJob &job, ModelStore &d, XRVenv &env, const Plan &plan, int sense,
                        SolveResult &r, const SolveContext *parent = nullptr);

std::string highs_version();

}  // namespace xrv
