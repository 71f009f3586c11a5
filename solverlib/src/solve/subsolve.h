// Solves made of several sub-solves: the dispatch to them, the concurrent
// optimiser, the scenarios of a multi-scenario model, and the environments
// that give concurrent runs and multi-objective passes their own parameters.
#pragma once
#include "solve/solve_job.h"

namespace xrv {

// XRVoptimize's solve of a model its caller has claimed (SolveClaim): its
// pending changes applied, its result replaced, the result file written.
int optimize_claimed(XRVmodel *model);

// Solves the model of `job` (its pending changes applied, its solve claim
// held): every scenario of a multi-scenario model (scenarios.cpp), the
// concurrent runs when they are asked for (concurrent.cpp), or one solve
// (solve_objectives); in dispatch_solve.cpp.
int dispatch_solve(const SolveJob &job);

// The parameters of multi-objective pass `pass`: the environment made for
// it by XRVgetmultiobjenv, or else the model's own.
XRVenv *multiobj_pass_env(XRVmodel *model, int pass);

// The drivers behind dispatch_solve.
int solve_scenarios(const SolveJob &job);
// True when the model's parameters or concurrent environments ask for
// concurrent runs.
bool wants_concurrent(XRVmodel *model, const ModelStore &s);
int solve_concurrent(const SolveJob &job);

}  // namespace xrv
