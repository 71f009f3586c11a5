// Multi-scenario models: the base model and every scenario are solved.
//
// The base model (the model without any scenario's changes) is solved
// first; its result is the model's result (Status, ObjVal, X, ...).  Then
// each scenario k is solved as the base model with its changes applied
// (the ScenNLB, ScenNUB, ScenNObj and ScenNRHS values it sets; undefined
// ones change nothing), and its objective value, its bound and its
// solution become ScenNObjVal, ScenNObjBound and ScenNX of scenario k.  A
// scenario without a solution has the objective value +infinity
// (minimisation) or -infinity (maximisation) and no ScenNX.  Every solve
// uses the model's parameters; a stop (terminate, Ctrl-C, a callback) ends
// the run, and the scenarios not solved by then have no values.  A
// scenario's solve that fails (its values refused) fails the optimize,
// with a text that names the scenario, and leaves no result (optimize.cpp).
#include "solve/subsolve.h"

#include "derived/derived.h"
#include "params/param_table.h"

namespace xrv {

namespace {

const char *short_status(int status) {
  switch (status) {
    case XRV_OPTIMAL: return "optimal";
    case XRV_INFEASIBLE: return "infeasible";
    case XRV_INF_OR_UNBD: return "infeasible or unbounded";
    case XRV_UNBOUNDED: return "unbounded";
    case XRV_INTERRUPTED: return "interrupted";
    case XRV_TIME_LIMIT: return "time limit";
    default: return "ended";
  }
}

}  // namespace

int solve_scenarios(const SolveJob &job) {
  XRVmodel *model = job.model;
  const ModelStore &s = *job.store;
  SolveResult &out = *job.result;
  if (s.objn.size() > 1)
    return fail(model, XRV_ERROR_NOT_SUPPORTED,
                "Optimization of models with both several objectives and several scenarios is not supported");
  const int nscen = (int)s.scenarios.size();
  const double none = s.modelsense == XRV_MAXIMIZE ? -XRV_INFINITY : XRV_INFINITY;
  env_logf(job.env, "Multi-scenario model: the base model and %d scenarios\n", nscen);

  ModelStore base = s;
  base.scenarios.clear();
  SolveJob bj = job;
  bj.store = &base;
  bj.log_frame = job.log_frame;
  if (int rc = solve_objectives(bj)) return rc;

  std::vector<double> objval((size_t)nscen, none), objbound((size_t)nscen, -none);
  std::vector<std::vector<double>> xs((size_t)nscen);
  bool stopped = out.status == XRV_INTERRUPTED;
  for (int k = 0; k < nscen && !stopped; ++k) {
    ModelStore sk = s;
    apply_scenario(sk, k);
    SolveResult r;
    SolveJob kj = job;
    kj.store = &sk;
    kj.result = &r;
    kj.log_frame = false;
    const std::string &name = s.scenarios[(size_t)k].name;
    const std::string label =
        format("Scenario %d", k) + (name.empty() ? std::string() : " (" + name + ")");
    // A refusal names the scenario (the values it names are the scenario's).
    if (int rc = solve_objectives(kj)) return fail(model, rc, label + ": " + model->errmsg);
    if (r.solcount > 0) {
      objval[(size_t)k] = r.objval;
      xs[(size_t)k] = std::move(r.x);
    }
    objbound[(size_t)k] = r.objbound;
    env_logf(job.env, "%s: %s", label.c_str(), short_status(r.status));
    if (r.solcount > 0) env_logf(job.env, ", objective %.10e\n", r.objval);
    else env_log(job.env, "\n");
    if (r.status == XRV_INTERRUPTED) stopped = true;
  }
  out.scen_objval = std::move(objval);
  out.scen_objbound = std::move(objbound);
  out.scen_x = std::move(xs);
  return 0;
}

}  // namespace xrv
