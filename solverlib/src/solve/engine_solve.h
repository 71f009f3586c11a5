// One engine of a solve with the checks every answer passes, whichever
// engine gave it and whatever variant it solved (the model, a box of it, the
// model without presolve, with its integers fixed):
//
//  1. a HiGHS run without a verdict (NUMERIC) at the engine's own dual
//     tolerance, tighter than OptimalityTol, is made again at OptimalityTol;
//     a failure of the engine in its solve: HiGHS hands the model to SCIP
//     (where SCIP can be loaded); otherwise solved again without presolve
//     (SCIP's presolvers have failed on their own reductions); failing
//     again, the answer is NUMERIC with the engine's text in the log (or
//     SUBOPTIMAL at the point it stopped at, when that is a point of the
//     model);
//  2. the verdicts: an UNBOUNDED without its proof (EngineOutcome::proven)
//     is marked as the engine's word (SolveResult::unbounded_unchecked),
//     for the driver to prove or replace; an engine's dual ray of an
//     infeasible LP is kept only as a checked Farkas certificate
//     (certificates.h), and an INF_OR_UNBD with one is INFEASIBLE;
//  3. the objective the engine states at its point against the model's
//     (HiGHS has taken a MIP start with the objective of its presolved
//     space, -2, for a point whose objective is 0, and pruned the optimum
//     with it): apart by more than 1e-6 relative, the solve is made again
//     without the start; apart without a start, OPTIMAL becomes SUBOPTIMAL;
//  4. the point against the user's model (point_check.h, the lazy
//     constraints of the solve included): one that misses is polished, by a
//     solve of the same store with the integer columns fixed at their
//     rounded values and the tolerances a hundred times tighter; failing
//     that, a SCIP optimum whose miss SCIP's test of a side, relative to
//     its size, let pass (n <= 999999 met at n = 10^6) is solved again
//     with the feasibility tolerance that sees it (relative_tolerance_
//     seeing, point_check.h; 1e-10 at the least), any other SCIP optimum
//     without presolve (its presolve cut off optima of pure-integer QCPs,
//     its point then missing the model), and that answer is taken when it
//     has a point of the model or, without a point, a verdict (at 1e-10
//     SCIP called x0 + x1 >= S + 1, x0 + x1 <= S infeasible, whose
//     optimum it had found at S = 3.8e7 a unit off).  A point that still
//     misses is no point of the model, whatever the engine's status: it
//     leaves the answer, as pool solutions that miss do, and the best one
//     left leads (OPTIMAL becoming SUBOPTIMAL); an optimum left without a
//     point is NUMERIC, and any other status (a limit's, a verdict) stands
//     without it;
//  5. an OPTIMAL MIP answer's bound: the objective and the bound must be
//     within the gap asked (MIPGap of the objective, MIPGapAbs, the rounding
//     of its terms); otherwise the engine contradicts itself and the answer
//     is SUBOPTIMAL.  A bound beyond a feasible point's objective is moved
//     to it within the tolerances, and is no bound beyond them.  Where the
//     engine's search does not resolve that gap (SolveResult::
//     obj_resolution), the model is solved again afresh, with a budget of
//     nodes, at the scale of the objective that resolves it (a HiGHS search
//     is watched for that from its root, resolution_watch.h); a convex
//     quadratic objective's tangent at the answer may bound it instead;
//  6. an OPTIMAL answer against the move of a single column that appears
//     only in linear rows and the linear objective: a move that keeps every
//     row, lazy row and bound and beats the objective beyond the gap (SCIP
//     answered a level of several objectives that maximized a column
//     bounded at 5.5e10, in no row, at 0 with a gap of 0) is solved again
//     from the better point; an optimum that passes is taken, else the best
//     point found, SUBOPTIMAL (under a callback that adds lazy constraints
//     the best point of the solves, which the callback judged: the moved
//     point may break a lazy constraint not yet added).
//     Likewise the move of an operand of general constraints to one of its
//     bounds, the results following it (followers.h).  A column without a
//     bound on one side whose direction (with the results that follow it
//     linearly) is a checked improving ray makes the answer UNBOUNDED
//     (both engines called optimal what falls by less than their dual
//     tolerance a unit along such a column).  Costs one pass over the
//     matrix, a check per operand's bound, and at most a few ray checks;
//  7. an OPTIMAL answer of HiGHS over linear rows and a linear objective
//     against a bound that holds whatever the tolerances (a safe dual
//     bound, certificates.h): an LP's from its own duals, a MILP's from
//     the LP with its integer columns fixed at the answer (a quiet LP
//     solve), where its continuous columns can move.  A reduced cost within
//     the dual tolerance over a column that moves 1e8 moves the objective
//     by units (HiGHS called a MILP optimal at 23.3 whose optimum is 1).
//     Short of the objective beyond the gap allowed, the run is made again
//     with a dual tolerance a hundred times tighter, whose answer stands
//     (checked the same way); that run also short, SUBOPTIMAL (an LP keeps
//     the safe bound as its bound).  A bound that meets the objective only
//     by taking a reduced cost over a column without room for rounding,
//     one a tighter run can resolve, is confirmed by a run at a tenth of it
//     first (an LP's without presolve, which sums the costs of the columns
//     it substitutes; a run without a verdict confirms nothing); where the
//     tighter run calls the model unbounded (or infeasible or unbounded)
//     without a point, the answer's point goes to the unbounded proof.
// The steps that settle a verdict with further solves (boxes, confirmation
// without presolve) are the driver's (solve_with_engine.cpp) and use
// solve() for each of their solves.
//
// The runs made again, each for the evidence its step names, all through
// EngineSolve::again (an ordinary model takes none of them):
//   FittingScale    the resolution watch stopped a HiGHS search whose gap
//                   may be finer than it resolves: at the scale that
//                   resolves it (the engine alone);
//   WithPresolve    HiGHS's MIP INFEASIBLE from a run without presolve
//                   (Presolve 0, or the rule for small costs): with
//                   presolve (the engine alone);
//   WithoutPresolve HiGHS's MIP INFEASIBLE beside a point its presolve's
//                   mapping rejected: without presolve (the engine alone);
//   DualTol         HiGHS without a verdict at its own dual tolerance: at
//                   OptimalityTol (the engine alone);
//   NoPresolve      the engine failed in its solve: without presolve (the
//                   engine alone);
//   NoStart         the engine's objective at its point is not the
//                   model's: without the start;
//   LazyRows        lazy rows added during the run void its answer: with
//                   them as rows (lazy_rows.h);
//   Polish          the point misses the model: the integer columns fixed
//                   at its rounded values, the tolerances a hundred times
//                   tighter (the engine alone, silent);
//   Feastol         SCIP's optimum misses a row within its relative test:
//                   with a feasibility tolerance that sees the miss;
//   NoPresolvePoint SCIP's optimum misses the model after polishing:
//                   without presolve;
//   ResolvingScale  the bound check: the search does not resolve the gap
//                   asked: afresh at the scale that does, with a budget of
//                   nodes (bound_check.cpp);
//   FromPoint       the single-column check: a column moves to a better
//                   point: from that point (column_check.cpp);
//   TighterDualTol  the dual bound check: at a tighter dual tolerance
//                   (dual_bound_check.cpp).
// Each of the last four and Polish, Feastol, NoPresolvePoint go into a
// result of their own, taken as their step says; the others replace the
// answer (the two confirmations of HiGHS's: theirs is the answer).
#pragma once
#include "solve/engine.h"
#include "solve/point_check.h"
#include "solve/routing.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

namespace xrv {

enum class Again { FittingScale, WithPresolve, WithoutPresolve, DualTol, NoPresolve, NoStart, LazyRows, Polish,
                   Feastol, NoPresolvePoint, ResolvingScale, FromPoint, TighterDualTol };

// What a solve says while it runs: its engine's log and the callback
// (Full), the callback only (NoLog: a boxed solve), or neither (Silent: a
// check's own solve).
enum class Voice { Full, NoLog, Silent };

class EngineSolve {
 public:
  EngineSolve(const SolveJob &job, SolveContext &ctx, Plan &plan);

  // Solves `store` (the job's store, or one derived from it with the same
  // columns) with the plan's engine in variant `v` into `r`, with the
  // checks above.
  EngineOutcome solve(ModelStore &store, SolveResult &r, const Variant &v = Variant(),
                      Voice voice = Voice::Full);

  // Whether `x` is a point of the job's model and of the lazy constraints
  // of the solve so far.
  PointMiss miss(const double *x);

  // A stop was asked for, or the time is up: the checks of an answer end
  // there (what they found so far stands).
  bool out_of_time();

  // The work a result counts (a run made again adds its predecessors').
  struct Work {
    double iters, bariters, nodes;
  };
  static Work work_of(const SolveResult &r) { return Work{r.itercount, r.baritercount, r.nodecount}; }
  // The run made again for `why` (the list above) in variant `w`, into
  // `into`: by the engine alone (FittingScale, WithPresolve,
  // WithoutPresolve, DualTol, NoPresolve, Polish, in `env`, without the
  // callback where Silent) or with every check (in the voice given);
  // `before` is added to its work.
  EngineOutcome again(Again why, ModelStore &store, SolveResult &into, const Variant &w, Voice voice, XRVenv *env,
                      const Work &before = Work{0.0, 0.0, 0.0});

  const SolveJob &job;
  SolveContext &ctx;
  Plan &plan;
  PointTolerances tol;

  // An improving ray along one column without a bound on that side (and
  // the results that follow it), from r's point or the point the column
  // reaches beyond its breakpoints (`from`), checked (certificates.h).
  bool column_ray(ModelStore &store, const SolveResult &r, std::vector<double> &from, std::vector<double> &d,
                  int &col);

 private:
  EngineOutcome run(ModelStore &store, XRVenv *env, SolveResult &r, const Variant &v);
  // What r's point misses of the model after polishing (nothing: it holds).
  // A polish that moves a SCIP optimum beyond the gap asked is not taken:
  // the miss is returned and the polished point kept in *held.
  PointMiss check_point(ModelStore &store, SolveResult &r, const Variant &v, std::vector<double> *held);
  // The feasibility tolerance, as far as SCIP takes one, at which SCIP's
  // test of a side relative to its magnitude sees r's miss of the model,
  // where it is tighter than the one the run used (NaN: none).
  double feastol_seeing(const ModelStore &store, const SolveResult &r);
  // False where the bound check made an OPTIMAL answer SUBOPTIMAL for a
  // bound apart from its objective (one the engine's resolution leaves
  // unproven is solved again at a larger scale of the objective, or
  // SUBOPTIMAL with the bound that holds).
  bool check_bound(ModelStore &store, SolveResult &r, const Variant &v, Voice voice);
  // The engine's resolution of r's objective (SolveResult::obj_resolution)
  // in the model's units: its search's, and the part a row holding the
  // objective adds.  The search's is held to the gap asked, the row's to
  // the gap allowed (a tolerance of a point's row), beyond the rounding of
  // the sum they come from (an epsilon set to the gap asked is no shortfall).
  struct Resolution {
    double search = 0.0, row = 0.0;
    double all() const { return search + row; }
    bool short_of(double asked, double allowed) const {
      return search > asked * (1 + 1e-9) || row > allowed * (1 + 1e-9);
    }
  };
  static Resolution resolution_of(const SolveResult &r);
  // r's bound made the one that holds where the engine's search does not
  // resolve the gap asked: `floor` (objective_floor) where finite, else
  // none (the gap then says why r is not OPTIMAL).
  void hold_bound(SolveResult &r, double floor) const;
  // A search at a larger scale that ran out of its budget of nodes:
  // SUBOPTIMAL with the bound that holds.
  void settle_budget_end(const ModelStore &store, SolveResult &r);
  // A bound on the objective of a model with a convex quadratic objective
  // (concave maximizing) from its tangent at the point x: the objective at
  // x plus the least move of that tangent over the model's linear rows,
  // its convex quadratic rows' tangents at x and its columns' ranges (an LP
  // relaxing every other constraint and the integrality, solved by HiGHS,
  // its bound from its duals whatever the tolerances).  Exact where x is
  // the optimum of that relaxation: SCIP's cuts left a convex MIQCP whose
  // optimum is 0 at a point of zero gradient 1.2e-9 from its bound at
  // every scale.  -+infinity where it gives none.
  double tangent_bound(const ModelStore &store, const std::vector<double> &x);
  // Whether tangent_bound at r's point, or at the point it stands for (its
  // values within the feasibility tolerance of 0 at 0, its integers
  // rounded), meets r's objective within the gap asked: r is then OPTIMAL
  // there with that bound.
  bool tangent_proves(const ModelStore &store, SolveResult &r);
  // Step 7: the bound of an OPTIMAL answer whatever the tolerances; with
  // `bound_apart` (a MILP whose engine bound the bound check found short)
  // only the second run.
  void check_dual_bound(ModelStore &store, SolveResult &r, const Variant &v, Voice voice, bool bound_apart);
  // The safe dual bound of the LP of `store` with its integer columns fixed
  // at x (rounded), solved quietly by HiGHS at dual tolerance `tol`:
  // -+infinity where that LP has no optimum with duals (and `ray` its
  // improving ray where it is unbounded along one that holds in the model
  // from x), NaN where the solve was stopped.  `point`: its optimum;
  // `passed`: as safe_dual_bound's.
  double fixed_lp_bound(const ModelStore &store, const std::vector<double> &x, double tol,
                        std::vector<double> &point, std::vector<double> &ray, double *passed);
  // How far an objective (of the point x, where given) and a bound may lie
  // apart, and how far two objective values (verdict.h).
  double gap_allowed(double obj, double bound, const double *x = nullptr) const;
  double gap_asked(double obj, double bound, const double *x = nullptr) const;
  double objective_tolerance(double obj) const;
  // The columns that appear only in linear rows, the linear objective and
  // their bounds (not semi-continuous).
  std::vector<char> movable_columns(const ModelStore &store) const;
  // A point of the model, `x`, that differs from r's in one such column
  // (`col`) and whose objective `obj` beats r's beyond the gap allowed.
  bool column_move(ModelStore &store, const SolveResult &r, std::vector<double> &x, double &obj, int &col);
  // A point of the model, `x`, that differs from r's in one column that is
  // an operand of general constraints (`col`, moved to one of its bounds)
  // and in the results that follow it (followers.h), and whose objective
  // `obj` beats r's beyond the gap allowed.
  bool follower_move(ModelStore &store, const SolveResult &r, std::vector<double> &x, double &obj, int &col);
  // An OPTIMAL answer that a single column improves on: solved again from
  // the better point, else SUBOPTIMAL at the best point found; one that a
  // column's ray shows unbounded: UNBOUNDED.
  void check_columns(ModelStore &store, SolveResult &r, const Variant &v, Voice voice);
  bool in_column_check_ = false;
  // relaxation_gap of the job's store, once found.
  double row_gap_ = 0.0;
  bool row_gap_known_ = false;
  // An engine's dual ray (r.farkasdual) made a checked Farkas certificate, or
  // dropped; INF_OR_UNBD with one is INFEASIBLE.
  void check_farkas(const ModelStore &store, SolveResult &r);
};

// Statuses of a solve stopped by a limit or a request.
bool stopped(int status);

}  // namespace xrv
