// The SCIP engine as the solve driver sees it.
#pragma once
#include "solve/engine.h"
#include "solve/routing.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

#include <string>
#include <utility>
#include <vector>

namespace xrv {

// Whether SCIP can be loaded (loading it if not done yet); the reason when not.
bool scip_available(std::string *why);
std::string scip_version();

// The least feasibility tolerance SCIP is given (Variant::feastol): its LP
// solver, SoPlex, takes none below it without exact arithmetic, and says so
// on stderr.
constexpr double kScipLeastFeastol = 1e-10;

// Solves job.store with SCIP in variant `v` and fills *job.result; or fails
// (an error of SCIP's in its solve: no answer).
EngineOutcome scip_solve(const SolveJob &job, SolveContext &ctx, const Plan &plan, const Variant &v);

// What SCIP's IIS finder found in a subsystem (scip_iis.cpp).
struct ScipIis {
  enum Outcome {
    Found,     // an infeasible subsystem, in the marks below
    NotFound,  // none: SCIP did not show the subsystem infeasible (or it is feasible)
    Stopped,   // the computation's stop or deadline came first (marks set when SCIP had one)
    Failed,    // SCIP failed or refused the model (why in `error`)
  } outcome = Failed;
  bool infeasible = false;   // the marks hold a subsystem SCIP showed infeasible
  bool irreducible = false;  // SCIP's word that none of its elements can go
  std::vector<char> lb, ub, rows, qrows, sos, gens;  // per store column or element
  // Solutions of the finder's sub-solves (store columns, values other
  // than 0), each a point of some subsystem it tried.
  std::vector<std::vector<std::pair<int, double>>> points;
  long long nodes = 0;
  std::string error;
};

// Whether the IIS finder takes the elements of `s`; why not when it does not.
bool scip_iis_takes(const ModelStore &s, std::string *why);

// SCIP's IIS finder over job.store (a subsystem of the model, without an
// objective), on a library thread; the stops, deadline and IIS points of
// `ctx` reach it, and its solves search at most `node_budget` nodes in all.
// With `remove_bounds` it decides the bounds of the columns that are not
// binary as well; otherwise only the other elements.
// Always 0: what went wrong is in out.error.
int scip_iis(const SolveJob &job, SolveContext &ctx, double node_budget, bool remove_bounds, ScipIis &out);

}  // namespace xrv
