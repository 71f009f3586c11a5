// The gap an engine's objective row must resolve, known before its search.
//
// SCIP holds a quadratic objective through its epigraph row, to that row's
// feasibility tolerance, and prunes by the epigraph variable: its answers
// are resolved to that tolerance only (SolveResult::obj_row_resolution),
// which the bound check holds to the gap an answer is allowed
// (engine_solve.h).  Where the optimum lies near enough to 0 for that gap
// to be finer, the engine must be given its objective scaled up, and
// finding that out after the search costs a second full solve (a
// portfolio MIQP with its optimum at 7.3e-3, MIPGap 1e-4: solved twice, at
// 2.1 times pyscipopt's time).  The continuous relaxation of a convex
// quadratic objective over the model's linear rows and bounds (integrality,
// SOS and general constraints dropped; HiGHS's QP solver, a fraction of the
// search's time) bounds the optimum away from 0, and with it the least gap
// allowed of any answer: the scale that resolves it is chosen before the
// search (Variant::row_gap).
#pragma once
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

namespace xrv {

// The least gap allowed (verdict.h, gap_allowed) of any answer of `store`,
// from the optimum of its continuous relaxation where that lies away from 0
// on the side the answers lie (minimizing: above it); NaN where it is not
// known (no convex quadratic objective over linear rows, a quadratic row,
// no optimum, or a relaxation whose optimum does not keep the answers
// from 0).
double relaxation_gap(const SolveJob &job, SolveContext &ctx, const ModelStore &store);

}  // namespace xrv
