// Finite column bounds too large for HiGHS to solve with.
//
// HiGHS takes every finite bound as a number (its infinity is set to the
// double's), and a column bounded by +-1e50 or more ruins its scaling and
// tolerances: random MIPs whose optimum has that column at a few dozen were
// reported with worse optima or INFEASIBLE (28 of 300 at +-1e50, 98 of 300
// at +-1e80), random LPs ended NUMERIC (75 of 900), and an infeasible LP
// over columns in +-1e30 came back OPTIMAL 2e30 (a point missing a row by 2,
// hidden in the rounding of its terms).
// As on the SCIP route (engines/scip/scip_huge_bounds.h), such bounds are
// left out first (handed over as infinite): the answer of that relaxation
// holds for the model when it is infeasible, or when its solution lies
// within the bounds left out.  Otherwise (the relaxation is unbounded, or
// its optimum lies beyond such a bound) the model is solved again with its
// bounds as given (as is a relaxation HiGHS gives up on, a QP, before it
// goes to SCIP).  The engine's answers with such bounds are checked: a
// solution must meet the rows beyond the rounding of its terms (which are
// as large as the bounds), and an INFEASIBLE verdict, or a solution that
// fails that check, is confirmed by a Farkas certificate of the LP
// relaxation checked the same way; otherwise the status is NUMERIC (or
// INF_OR_UNBD where the relaxation left that open), never OPTIMAL or
// INFEASIBLE.
#pragma once
#include "engines/highs/highs_model.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

#include <functional>

namespace xrv {

// Leaves the huge finite bounds of the store's columns out of `hm` (the
// engine model of `s`, its first columns the store's): they become
// infinite.  Semi-continuous columns keep theirs, as do binaries (their
// engine bounds are [0, 1]).
void leave_out_huge_bounds(const ModelStore &s, HighsModel &hm);

// Solves the model of `job` with `once(relax, keep)`, which solves it with
// the huge bounds left out (relax) or as given, and puts the engine's model
// into `keep` when it is not null; first without them where the store has
// such bounds (see the top of the file).
int solve_huge_bounds_first(const SolveJob &job, SolveContext &ctx,
                            const std::function<int(bool, HighsModel *)> &once);

}  // namespace xrv
