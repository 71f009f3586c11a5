// The verdict of a solve, decided in one place from what its solves
// produced.  The rule every route obeys:
//
//  - points may come from anywhere (an engine over the model, a box, a
//    heuristic, a callback, a polish); each is checked in the user's model
//    (point_check.h) before it is one;
//  - OPTIMAL needs a point and a bound within the gap from a solve over the
//    user's model or a relaxation of it (the model with or without
//    presolve, with finite bounds dropped, before lazy rows were added,
//    with integrality relaxed).  A restriction (a box, fixed columns)
//    gives points, never a bound.  The one exception, a convex continuous
//    model's optimum strictly inside a box, is argued where it is used
//    (open_columns.cpp, interior_optimum);
//  - UNBOUNDED needs a point and an improving ray, both checked
//    (certificates.h: every row, bound, SOS and general constraint holds
//    for every step along it);
//  - INFEASIBLE needs a proof for the model or a relaxation of it (a
//    checked Farkas certificate, or the engine's verdict over the model,
//    confirmed as solve_with_engine.cpp says; over a model holding entries
//    the engine drops, solve/zero_entries.h, only the certificate), never a
//    restriction's;
//  - where there is no proof: the limit's status when a limit or a stop
//    ended the work, else SUBOPTIMAL with the best point found, else
//    INF_OR_UNBD for an engine that claimed unboundedness, else NUMERIC.
// A point better than the bound beyond the gap shows that the bound is
// wrong (an engine contradicted by a point of the model): it is dropped.
#pragma once
#include "solve/engine_solve.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace xrv {

struct Evidence {
  // Points of the user's model (checked), best first: (objective, x).
  std::vector<std::pair<double, std::vector<double>>> points;
  // A bound from a solve over the model or a relaxation of it (NaN: none),
  // in the model's sense (below every objective when minimizing).
  double bound = std::numeric_limits<double>::quiet_NaN();
  // A checked improving ray from a point of the model (its direction).
  std::vector<double> ray;
  // Infeasibility proven for the model or a relaxation of it.
  bool infeasible = false;
  // The status of a limit or stop that ended the work (0: none).
  int stop = 0;
  // The engine's unproven claim of unboundedness (UNBOUNDED or
  // INF_OR_UNBD; 0: none): what is reported when no point is found.
  int claim = 0;

  bool has_bound() const { return bound == bound; }
  // Adds a point of the model (already checked), keeping the list sorted
  // best first, without repeats, at most `cap` long.
  void add_point(double obj, const std::vector<double> &x, int sense, size_t cap);
  // A bound, when it is better than the one held (the tighter of two
  // valid bounds).
  void add_bound(double b, int sense);
};

// Sets r's status, solution, pool, bound and gap from `ev` (the rules
// above), keeping r's work counts and what else r holds for the status it
// keeps (duals, basis).  `who` names the source of the bound in the log
// when a point contradicts it.
void decide_verdict(EngineSolve &es, Evidence &ev, SolveResult &r);

// The last step of every engine solve of the driver: the answer as the
// steps left it must be one the rules above allow (an OPTIMAL with a point
// and its bound within the gap, an UNBOUNDED with its proof, an INFEASIBLE
// without a point); one that is not is decided again from its points and
// bound.  Limits and stops stand as they are.
// `more`: points of the model that other solves of it found (a
// relaxation's): one better than the answer's decides again with them.
void settle_verdict(EngineSolve &es, const std::vector<std::pair<double, std::vector<double>>> &more = {});

// The sum of the magnitudes of the objective's terms at x (its constant
// included).
double objective_terms(const ModelStore &s, const double *x);

// The gap asked: how far an objective (of the point `x`, where given) may
// lie from a bound on its worse side for an optimum of the model `s`:
// MIPGap relative to the larger of the two, MIPGapAbs, and the rounding of
// the objective's own terms (of x's terms, else of the two values).  The
// engine's search must resolve it (its resolution,
// SolveResult::obj_resolution, in the model's units): where it does not,
// its objective is scaled up until it does (engine_solve.h).  No absolute
// allowance: HiGHS stops once its bound is within 1e-6 of its incumbent,
// and over costs of 1e-9 beside a cost of 1 an allowance of FeasibilityTol
// times the largest cost passed answers 25 % and more from their bound.
double gap_asked(const XRVenv *env, const ModelStore &s, double obj, double bound, const double *x = nullptr);

// How far an objective and a bound may lie apart for an OPTIMAL answer:
// the gap asked, and FeasibilityTol relative to the objective (a point
// polished onto its rows, or beside a bound from a relaxation held to the
// engine's tolerances, moves about that much: SCIP's bound of a PWL
// function's rows lay 8.7e-6 below the polished point's 9.034).  Compared
// with the search's resolution it let set covers at MIPGap 0 end above
// their optimum, with a bound above it: the resolution is held to the gap
// asked.
double gap_allowed(const XRVenv *env, const ModelStore &s, double obj, double bound, const double *x = nullptr);

// Whether the gap asked there (gap_asked) is a positive MIPGapAbs beside a
// positive MIPGap, MIPGap of the objective and the rounding of its terms
// being no larger (the objective near 0).  The engine's resolution meets
// such a gap: at the default MIPGapAbs an optimum of 0 is asked no gap any
// engine resolves at any scale (SCIP's bound lies 1e-9 to 5e-9 from a
// convex MIQP's optimum of 0), and the engine alone is right there within
// its tolerances.  A relative gap, a MIPGapAbs of 0, and MIPGapAbs at
// MIPGap 0 (taken as met, HiGHS's presolve dropped costs of 4e-9 beside a
// cost of 1 and an answer 5.4e-8 above the optimum was OPTIMAL) are held
// to the engine's resolution (engine_solve.h).
bool absolute_gap_asked(const XRVenv *env, const ModelStore &s, double obj, double bound, const double *x = nullptr);

// Whether the resolution of the engine's search that gave r
// (SolveResult::obj_resolution, in the model's units) meets the gap asked
// of it: where that is a positive absolute gap (absolute_gap_asked) and the
// resolution lies within FeasibilityTol of the magnitude of the
// objective's terms at r's point (within the tolerances, a point moves the
// objective that much; an objective whose terms are all far below 1, costs
// of 1e-8 beside a penalty of 1 in a row, is held to its gap: HiGHS called
// such set covers optimal at ten times their optimum, with that bound), and
// no cost that decides lies below what the engine sees
// (small_costs_decide: a piecewise-linear slope of -9.174e-8 beside a cost
// of 9.17e-8 on a column without an upper bound leaves -4.3e-11 a unit,
// which only a larger scale shows unbounded).
bool resolution_meets_gap(const XRVenv *env, const ModelStore &s, const SolveResult &r);

// How far r's objective (at its point) and bound may lie apart for an
// OPTIMAL answer: gap_allowed, and where the engine's resolution meets the
// gap asked (resolution_meets_gap) that resolution.
double answer_gap_allowed(const XRVenv *env, const ModelStore &s, const SolveResult &r);

// The least gap asked of an answer whose objective and bound lie in
// [lo, hi] that the engine must resolve: MIPGapAbs, MIPGap of the objective
// nearest 0 there, and the rounding of the constant (a term of every
// objective) or of that value; the part of [lo, hi] near 0 where a
// positive MIPGapAbs is what is asked beside a positive MIPGap
// (absolute_gap_asked) left out (infinite where nothing is left).
double least_gap_asked(const XRVenv *env, const ModelStore &s, double lo, double hi);

// How far two objective values of points of the model `s` may lie apart
// and be the same, or a point beat a bound and the bound stand: the gap,
// and FeasibilityTol of the objective and of the largest cost that decides
// the answer where that is below 1 (deciding_cost, model_scale.h): within
// the feasibility tolerances a point moves the objective by about that
// much.
// With `x`, the rounding of the terms of x's objective is allowed too (an
// objective of 0 from costs of 7 over whole columns came back from an LP
// with its integers fixed at -7.1e-15).
double objective_tolerance(const XRVenv *env, const ModelStore &s, double obj, const double *x = nullptr);

}  // namespace xrv
