// Lazy constraints and the answers of the runs that added them.
//
// A lazy constraint the callback adds cuts off what the engine meets after
// it: a solution the engine took before (SCIP keeps its incumbents, and a
// candidate it accepted before the callback added a row stays accepted)
// may break it.  An answer resting on such a solution is no answer of the
// model: max z over z in [0, 100] with z <= -1 added at z = 100 ended at
// z = 0, taken before the row, where the model is infeasible.  So after a
// run that added lazy constraints, the solutions that break one of them
// leave the pool, and a run whose answer broke one is made again: every
// run starts with all the lazy constraints of the solve as rows
// (SolveContext::lazy_rows), so the engine cannot take that point again,
// and a row that leaves no point makes its answer INFEASIBLE.  A SCIP run
// before the callback's first lazy constraint makes dual reductions (the
// callback that adds none pays nothing for it); the first one stops it,
// and the run is made again without them (engines/scip/scip_plugins.cpp).
// A run that could not take a lazy constraint whole (its threshold for
// zeros is set as it starts, for the rows it knows: solve/engine_form.h) is
// made again the same way.
#pragma once
#include "solve/point_check.h"
#include "solve/solve_callback.h"

namespace xrv {

// After an engine run over `store` that started with `rows_before` lazy
// constraints: drops the pool solutions of `r` that break a constraint
// added during the run.  Returns true when the answer's own solution broke
// one and the solve is not stopping: the run is to be made again.  When it
// is stopping, the best solution left is the answer (none left: no
// solution, and an OPTIMAL status becomes the stop's).
bool lazy_rows_void_answer(SolveContext &ctx, const ModelStore &store, SolveResult &r, size_t rows_before,
                           const PointTolerances &tol);

// After an engine run: whether a lazy constraint added during it held
// entries that the run's threshold for zeros, fixed as it started, did not
// take as the step of every engine model would, or entries of 1e-9 and
// less of its largest that matter (SolveContext::lazy_rows_unfit,
// solve/engine_form.h).  Such a run solved another model,
// and its answer is void: true when the run is to be made again (its
// model then holds the row from its start, with the threshold the step
// gives it).  Where it cannot be (stopping, or the solve's reruns used up)
// the answer is made what is known: OPTIMAL becomes SUBOPTIMAL at its point
// (NUMERIC without one), an INFEASIBLE or INF_OR_UNBD the stop's status or
// NUMERIC, and a stop's bound goes.  So is the answer of a run that made
// dual reductions and saw the callback's first lazy constraint
// (SolveContext::lazy_rows_after_dual_reductions): it is made again once,
// or where it cannot be, ends with the stop's status, its points and no
// bound.  Clears the marks.
bool lazy_rows_not_taken(SolveContext &ctx, SolveResult &r);

}  // namespace xrv
