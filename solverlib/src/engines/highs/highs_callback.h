// HiGHS's callback events as the engine-neutral solve context takes them.
#pragma once
#include "solve/solve_callback.h"

#include "Highs.h"

namespace xrv {

// Registers the engine callbacks on `highs`: log lines, interrupt checks
// (SIMPLEX, BARRIER, MIP progress) and improving MIP solutions.
void attach_callbacks(SolveContext &ctx, Highs &highs);

}  // namespace xrv
