// UNBOUNDED only with its proof: a point of the user's model and an
// improving ray, both checked.
//
// An engine's UNBOUNDED is its word (SolveResult::unbounded_unchecked, set
// by EngineSolve for every UNBOUNDED that came without a proof): SCIP has
// called an infeasible MILP unbounded (2a - 4b + 6c = 1 over free integers,
// without presolve) and bounded models unbounded.  The driver proves it
// here, or reports what is known:
//  - the point: a solution of the answer that is a point of the model
//    (point_check.h, the lazy constraints of the run included), else one
//    from a solve of the model without its objective on its own route (at
//    most max(10^4, 10x the answer's) nodes);
//  - the ray: the engine's own (HiGHS's primal ray of an LP), else a
//    direction d of the recession cone of the linear rows, the lazy rows
//    and the bounds, within a box, along which c'd (the sense's sign
//    applied, the costs scaled up) falls the most, Qd = 0 for a
//    quadratic objective, and no move of the columns of quadratic rows'
//    quadratic parts or of semi-continuous columns that are off at the
//    point; an LP by HiGHS, its values on integer columns made integral by
//    scaling (else the same cone with those columns integer, at most 1000
//    nodes); checked with improving_ray (certificates.h), integral steps
//    on integer columns, from the point, both ways (a fall within the
//    engine's tolerance may end the LP at the other end of a line); none
//    where a callback adds lazy rows (cone_ray);
//  - both: UNBOUNDED (UnbdRay, the checked ray, for an LP with
//    InfUnbdInfo);
//  - no point: INF_OR_UNBD;
//  - a point without a ray: SUBOPTIMAL at the best point of the model
//    found (the engine's word is all there is for unboundedness; for a
//    linear or convex objective over rows, bounds and types, where no
//    direction exists, the model is a bounded one whose optimum is not
//    known).
// Models with SOS, general constraints or piecewise-linear objective terms
// beyond what improving_ray follows have no checked ray (ray_checkable):
// SUBOPTIMAL at a point the answer holds, or INF_OR_UNBD.
// Costs nothing for a proven answer; else one LP (a MIP where the LP's
// direction is not integral) and, without a point at hand, one solve of
// the model without its objective.
#pragma once
#include "solve/engine_solve.h"

namespace xrv {

// The ray of the proof above from the point `x` of the model: 1 with a
// checked improving ray in `d`; 2 with one where a callback adds lazy rows
// (no proof: the callback has seen no point far along it, and a row it
// adds there may hold it; but the rows known so far bound nothing along
// it); -1 where the cone has no direction and the objective is linear or
// convex (no ray of the model exists); 0 where none was found.  One LP, a
// MIP where its direction is not integral.
int cone_ray(EngineSolve &es, const std::vector<double> &x, std::vector<double> &d);

// Proves the job result's UNBOUNDED or replaces it with what is known (as
// above); the result left as it is unless it is an unchecked UNBOUNDED.
void settle_unbounded(EngineSolve &es);

}  // namespace xrv
