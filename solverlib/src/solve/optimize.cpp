// XRVoptimize and XRVreset: the entry of a solve and the discarding of its
// results.
//
// The solve path, top to bottom (docs/architecture.md draws it):
//  XRVoptimize (here)          pending changes applied, the solve claimed;
//  dispatch_solve              scenarios, concurrent runs or one solve
//    (dispatch_solve.cpp);
//  solve_objectives            several objectives and piecewise-linear
//    (solve_objectives.cpp)    objective terms as one or more engine solves;
//  solve_with_engine           the routing decision, one engine, its
//    (solve_with_engine.cpp)   fallbacks, the results completed.
#include "files/model_formats.h"
#include "solve/solve_callback.h"
#include "solve/subsolve.h"
#include "params/param_table.h"

#include <algorithm>
#include <chrono>

using namespace xrv;

namespace xrv {

int optimize_claimed(XRVmodel *model) {
  if (int urc = model_update(model)) return urc;
  model->result.clear();
  SolveJob job;
  job.model = model;
  job.store = &model->store;
  job.env = model->env;
  job.result = &model->result;
  const double limit = model->env->getd(param_ids().TimeLimit);
  if (limit < 1e9)  // beyond that, no deadline (and no overflow of the clock)
    job.deadline = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(std::max(0.0, limit)));
  int rc;
  {
    SignalGuard sigint(model->sigint_armed.exchange(false));
    job.sigint = sigint.active();
    rc = dispatch_solve(job);
  }
  // A solve that fails leaves no answer, whatever its drivers had solved
  // before the failure (the base model of a scenario's refusal).
  if (rc) model->result.clear();
  // The request has been served (or came too late): it does not carry over.
  model->terminate_requested.store(false);
  // The result file, written once the solve is over (ResultFile), while the
  // model is still claimed: a free waits for it.
  if (rc == 0) write_result_file(model);
  return rc;
}

}  // namespace xrv

extern "C" {

int XRVoptimize(XRVmodel *model) {
  if (int rc = check_model(model)) return rc;
  SolveClaim claim(model);
  if (!claim.claimed())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "The model is already being solved");
  // The model's own solve may go on from its last LP basis (a tuning trial
  // starts afresh).
  model->last_basis.offered = true;
  const int rc = optimize_claimed(model);
  model->last_basis.offered = false;
  // A warm-start basis the user gave is the start of the next LP solve
  // only: one that ended with a basis leaves its own for the solve after.
  if (model->result.has_basis) {
    model->store.vbasis.clear();
    model->store.cbasis.clear();
  }
  return rc;
}

int XRVreset(XRVmodel *model, int clearall) {
  if (int rc = check_model(model)) return rc;
  if (model->solving.load())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "Cannot reset a model while it is being solved");
  model->result.clear();
  // The next solve starts afresh.
  model->last_basis.clear();
  if (clearall) {
    // Starts, hints, branching priorities, lazy flags and partitions.
    ModelStore &s = model->store;
    s.start.clear();
    s.pstart.clear();
    s.dstart.clear();
    s.varhintval.clear();
    s.varhintpri.clear();
    s.branchpriority.clear();
    s.partition.clear();
    s.lazy.clear();
  }
  return 0;
}

}  // extern "C"
