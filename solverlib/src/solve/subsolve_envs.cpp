// The environments of sub-solves: XRVgetconcurrentenv, XRVgetmultiobjenv,
// XRVdiscardconcurrentenvs, XRVdiscardmultiobjenvs, and the dispatch of a
// solve to the drivers of subsolve.h.
//
// A model owns its sub-solve environments.  Asking for number k makes
// numbers 0 to k exist (each new one a copy of the model's parameters at
// that moment, with its own log state) and hands out number k; the same
// environment comes back for the same number until the environments are
// discarded, which frees them (a handle kept after that is refused as a
// freed one).  Concurrent environments are numbered below
// XRV_MAX_CONCURRENT; multi-objective ones below kMaxMultiobjEnvs.
// A model with concurrent environments runs one concurrent run per
// environment, with its parameters; a multi-objective pass k runs with
// environment k when it exists.
#include "solve/subsolve.h"

#include <new>

namespace xrv {

namespace {

constexpr int kMaxMultiobjEnvs = 1024;

XRVenv *get_env(XRVmodel *model, int num, std::vector<XRVenv *> &envs, int limit, const char *what) {
  if (num < 0 || num >= limit) {
    fail(model, XRV_ERROR_INDEX_OUT_OF_RANGE,
         format("%s environment number %d is out of range (0 to %d)", what, num, limit - 1));
    return nullptr;
  }
  try {
    envs.reserve((size_t)num + 1);
    while ((int)envs.size() <= num) {
      XRVenv *e = env_copy_for_model(model->env, model);
      envs.push_back(e);  // owned by the model from here on
      // Its own log state: a log file set on it must not move the model's.
      e->sink = std::make_shared<LogSink>();
    }
  } catch (const std::bad_alloc &) {
    fail(model, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
    return nullptr;
  }
  return envs[(size_t)num];
}

int discard(XRVmodel *model, std::vector<XRVenv *> &envs) {
  if (int rc = check_model(model)) return rc;
  if (model->solving.load())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS,
                "Cannot discard sub-solve environments while the model is being solved");
  for (XRVenv *e : envs) env_free_model_copy(e);
  envs.clear();
  return 0;
}

}  // namespace

XRVenv *multiobj_pass_env(XRVmodel *model, int pass) {
  if (pass >= 0 && (size_t)pass < model->multiobj_envs.size()) return model->multiobj_envs[(size_t)pass];
  return model->env;
}

int solve_model(const SolveJob &job) {
  const ModelStore &s = *job.store;
  if (!s.scenarios.empty()) return solve_scenarios(job);
  if (wants_concurrent(job.model, s)) return solve_concurrent(job);
  return solve_once(job);
}

}  // namespace xrv

using namespace xrv;

extern "C" {

XRVenv *XRVgetconcurrentenv(XRVmodel *model, int num) {
  if (check_model(model)) return nullptr;
  return get_env(model, num, model->concurrent_envs, XRV_MAX_CONCURRENT, "Concurrent");
}

XRVenv *XRVgetmultiobjenv(XRVmodel *model, int num) {
  if (check_model(model)) return nullptr;
  return get_env(model, num, model->multiobj_envs, kMaxMultiobjEnvs, "Multi-objective");
}

int XRVdiscardconcurrentenvs(XRVmodel *model) {
  if (int rc = check_model(model)) return rc;
  return discard(model, model->concurrent_envs);
}

int XRVdiscardmultiobjenvs(XRVmodel *model) {
  if (int rc = check_model(model)) return rc;
  return discard(model, model->multiobj_envs);
}

}  // extern "C"
