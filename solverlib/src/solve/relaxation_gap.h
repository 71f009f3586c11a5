// The gap an engine's objective row must resolve, known before its search.
//
// SCIP holds a quadratic objective through its epigraph row, to that row's
// feasibility tolerance, and prunes by the epigraph variable: its answers
// are resolved to that tolerance only (SolveResult::obj_row_resolution),
// which the bound check holds to the gap an answer is allowed
// (engine_solve.h).  Finding that out after the search costs a second full
// solve (a portfolio MIQP with its optimum at 7.3e-3, MIPGap 1e-4: solved
// twice, at 2.1 times pyscipopt's time).  The continuous relaxation of a
// convex quadratic objective over the model's linear rows and bounds
// (integrality, SOS and general constraints dropped; HiGHS's QP solver, a
// fraction of the search's time) gives a point that stands for the answer
// before the search: the gap allowed there is the one the row is given
// (Variant::row_gap; SCIP's feasibility tolerance resolves it,
// engines/scip/scip_model.cpp).  Minimizing, an optimum of the relaxation
// above 0 lies below every answer, and the gap allowed there is the least
// any answer is allowed; elsewhere the answer may lie nearer 0, and the
// bound check makes the run again where the row was not fine enough.
#pragma once
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

namespace xrv {

// The gap allowed (verdict.h, gap_allowed) at the optimum of the continuous
// relaxation of `store`, or where that is a positive MIPGapAbs alone,
// FeasibilityTol of the objective's terms there (what resolution_meets_gap
// holds the engine's resolution to); NaN where it is not known (no convex
// quadratic objective over linear rows, a quadratic row, no optimum).
double relaxation_gap(const SolveJob &job, SolveContext &ctx, const ModelStore &store);

}  // namespace xrv
