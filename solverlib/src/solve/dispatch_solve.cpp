// The second level of the solve path (optimize.cpp lists them all): a
// model with scenarios goes to the scenario driver (scenarios.cpp), one
// that asks for concurrent runs to the concurrent driver (concurrent.cpp),
// every other one straight to solve_objectives.  Those drivers call
// solve_objectives once per sub-solve.
#include "solve/subsolve.h"

namespace xrv {

int dispatch_solve(const SolveJob &job) {
  const ModelStore &s = *job.store;
  if (!s.scenarios.empty()) return solve_scenarios(job);
  if (wants_concurrent(job.model, s)) return solve_concurrent(job);
  return solve_objectives(job);
}

}  // namespace xrv
