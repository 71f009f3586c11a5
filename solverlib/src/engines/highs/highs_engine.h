// The HiGHS engine as the solve driver sees it.
#pragma once
#include "solve/engine.h"
#include "solve/routing.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

#include <limits>
#include <string>
#include <vector>

namespace xrv {

// Solves job.store with HiGHS (units linearized as the plan lists them) in
// variant `v` and fills *job.result; or gives up on the model (it is then
// SCIP's), or fails, the result left without an answer to take.
EngineOutcome highs_solve(const SolveJob &job, SolveContext &ctx, const Plan &plan, const Variant &v);

// Solves `d`, a store derived from the job's model, with HiGHS under `env`
// into `r`: no callback, no log frame, the objective sense `sense`, none of
// the driver's checks; within the clock and stops of `parent` (terminate,
// Ctrl-C, the deadline) where given.  A model HiGHS gives up on or fails on
// ends NUMERIC, without a solution (no other engine is tried).
int highs_solve_derived(const SolveJob &job, ModelStore &d, XRVenv &env, const Plan &plan, int sense,
                        SolveResult &r, const SolveContext *parent = nullptr);

// highs_solve_derived under the job's parameters without output (and with
// `opttol` as OptimalityTol where given), the plan's kind taken from `d`.
int highs_solve_quietly(const SolveJob &job, ModelStore &d, int sense, SolveResult &r, const SolveContext *parent,
                        double opttol = std::numeric_limits<double>::quiet_NaN());

std::string highs_version();


// What the engine's IIS search found in the linear rows and bounds of a
// store.
struct LpIis {
  enum Outcome { Found, Feasible, Stopped, TimeLimit, Failed } outcome = Failed;
  bool irreducible = false;             // an IIS of the LP (not cut short)
  std::vector<char> lb, ub, rows;       // Found: the members, per column and row
  std::string error;                    // Failed: the engine's last error line
  int solves = 0;                       // LP solves of the deletion filter
  // Found: the engine's dual ray of the last LP it found infeasible, per row
  // (empty: none), a hint for a Farkas certificate that the driver checks
  // in the model's own coefficients; and the members that points of the
  // filter's solves show needed, checked in those coefficients.
  std::vector<double> ray;
  std::vector<char> lb_needed, ub_needed, rows_needed;
};

// The engine's IIS search over the LP relaxation of `lp` (its linear rows
// and bounds; integrality dropped, semi-continuous columns over their hull,
// SOS, quadratic and general constraints left out), stopped as `ctx` says
// (its time left, terminate, Ctrl-C; progress reported to its callback).
// A stop once the LP is known infeasible gives the subset found so far
// (Found, not irreducible).  Non-zero only when the engine refuses the
// data (the failure set on `model`).
int highs_lp_iis(XRVmodel *model, ModelStore &lp, SolveContext &ctx, LpIis &out);

}  // namespace xrv
