// What every engine offers the solve driver (solve_with_engine.cpp), and
// what it hands back.
//
// An engine solves the job's store (the model, or a derived store: a box,
// a level of several objectives) under the job's environment in one of a
// few variants, fills the job's SolveResult and returns an EngineOutcome.
// An engine maps its statuses and takes the few steps that need its own
// model (the list of steps in solve_with_engine.cpp names their files:
// HiGHS's free row, MIP values beyond the engine, status flags, MIP verdict
// settling and QP ray proof; SCIP's points at infinity); every other step
// that checks or replaces an answer is written once, over this interface,
// in solve/.
#pragma once
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace xrv {

// How one engine solve differs from a plain solve of the job's store.
struct Variant {
  bool presolve_off = false;                  // no presolve, whatever Presolve says
  // Presolve, whatever Presolve says: the confirmation of a verdict of a run
  // without it (solve_with_engine.cpp).  HiGHS only (SCIP ignores it).
  bool presolve_on = false;
  const std::vector<double> *fix = nullptr;   // store columns fixed at these values (XRV_UNDEFINED: free)
  bool no_start = false;                      // the store's MIP start and warm-start basis not handed over
  // Only points whose objective is better than this count (NaN: none): an
  // engine without one ends INFEASIBLE.  SCIP takes it as its objective
  // limit; HiGHS solves as usual (a cutoff row just beyond the optimum drove
  // its big-M forms into their tolerances, and it failed in its solve).
  double cutoff = std::numeric_limits<double>::quiet_NaN();
  // Branch-and-bound nodes at most (below the user's NodeLimit); the
  // engine ends with NODE_LIMIT there.
  double node_limit = std::numeric_limits<double>::infinity();
  // The run settles an "infeasible or unbounded" verdict: an LP on HiGHS is
  // solved by its primal simplex, which may not stop at that verdict (as
  // HiGHS does itself after its presolve found it): the primal simplex
  // tells the two apart and ends an unbounded LP at a point with its ray,
  // where the dual simplex, looking for a dual feasible basis that does
  // not exist, took 50 to 500 times as long.  SCIP ignores it.
  bool settle_inf_or_unbd = false;
  // An LP's run that ends infeasible asks the engine for its dual ray even
  // where that takes it another solve (as InfUnbdInfo does): its INFEASIBLE
  // is to stand only with a checked certificate.  SCIP ignores it.
  bool ask_farkas = false;
  // The engine's dual feasibility tolerance for this run (NaN: the one the
  // parameters give): the dual bound check's second run (engine_solve.h).
  // SCIP ignores it.
  double dual_tol = std::numeric_limits<double>::quiet_NaN();
  // The power of two the engine's objective is scaled by (NaN: the one
  // small_objective_scale picks, solve/model_scale.h): the bound check's
  // second run, at a scale where the engine resolves the answer's gap.
  double obj_scale = std::numeric_limits<double>::quiet_NaN();
  // The gap the objective's row must resolve (NaN: none known), from the
  // relaxation before the search (solve/relaxation_gap.h) or from the
  // answer for the bound check's second run: SCIP's feasibility tolerance
  // resolves it, and the objective's scale only below its least one.
  double row_gap = std::numeric_limits<double>::quiet_NaN();
  // SCIP's feasibility tolerance for this run where tighter than the one the
  // parameters give (NaN: none): the point check's second run, where SCIP's
  // test, relative to the magnitudes, passed a miss beyond FeasibilityTol.
  // HiGHS ignores it (its tolerances are absolute).
  double feastol = std::numeric_limits<double>::quiet_NaN();
};

struct EngineOutcome {
  enum class Next {
    Done,              // rc and the SolveResult are the engine's answer
    Failed,            // the engine failed in its solve (why in `reason`): no answer
    NeedsOtherEngine,  // the engine gave up on the model: SCIP solves it
  };
  int rc = 0;             // 0, or the error code already set on the model
  Next next = Next::Done;
  std::string reason;     // Failed: the engine's text; NeedsOtherEngine: what HiGHS could not do
  // An UNBOUNDED answer that comes with its proof, checked (a point of the
  // model and an improving ray: HiGHS's QP ray and MIP verdict); any other
  // UNBOUNDED is the engine's word, which the driver proves or replaces.
  bool proven = false;
  // HiGHS's MIP runs: whether the run went without presolve (Presolve 0, or
  // the rule for small costs), and how far the point it found and then
  // rejected missed its model once mapped back through presolve, where it
  // ended INFEASIBLE beside one (0 otherwise).  Such an INFEASIBLE stands
  // only where a run with the other presolve setting confirms it
  // (EngineSolve::again, engine_solve.h).
  bool mip_unpresolved = false;
  double rejected = 0.0;

  static EngineOutcome done(int rc = 0) {
    EngineOutcome o;
    o.rc = rc;
    return o;
  }
  static EngineOutcome failed(std::string why) {
    EngineOutcome o;
    o.next = Next::Failed;
    o.reason = std::move(why);
    return o;
  }
  static EngineOutcome needs_other_engine(std::string why) {
    EngineOutcome o;
    o.next = Next::NeedsOtherEngine;
    o.reason = std::move(why);
    return o;
  }
  bool answered() const { return rc == 0 && next == Next::Done; }
  bool wants_other_engine() const { return rc == 0 && next == Next::NeedsOtherEngine; }
};

}  // namespace xrv
