// Copies of models: XRVcopymodeltoenv, and the clone that derived models
// start from.
//
// A copy holds the whole store and the changes still queued for the next
// update (so updating the copy gives what updating the original would), but
// no solution, no tuning results and no callback.  Its parameters are those
// of the environment it is copied into; copied without an environment, those
// of the original model.
#include "store/model_copy.h"

#include <new>

namespace xrv {

XRVmodel *model_clone(XRVmodel *src, XRVenv *params_from) {
  ModelPtr c(new XRVmodel());
  c->env = env_copy_for_model(params_from ? params_from : src->env, c.get());
  c->origin = params_from ? params_from : src->origin;
  c->store = src->store;
  c->vis_vars = src->vis_vars;
  c->vis_constrs = src->vis_constrs;
  c->vis_qconstrs = src->vis_qconstrs;
  c->vis_sos = src->vis_sos;
  c->vis_genconstrs = src->vis_genconstrs;
  c->pending = src->pending;
  return model_register(std::move(c));
}

}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVcopymodeltoenv(XRVmodel *model, XRVenv *env, XRVmodel **copyP) {
  if (copyP) *copyP = nullptr;
  if (int rc = check_model(model)) return rc;
  if (!copyP) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No address given for the copy");
  if (env) {
    if (int rc = check_env(env)) return fail(model, rc, "Invalid environment for the copy");
    if (env->model) return fail(model, XRV_ERROR_INVALID_ARGUMENT, "Cannot copy a model into the environment of another model");
    if (!env->started) return fail(model, XRV_ERROR_INVALID_ARGUMENT, "Environment not started");
  }
  SolveClaim claim(model);
  if (!claim.claimed())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "Cannot copy a model while it is being solved");
  try {
    *copyP = model_clone(model, env);
  } catch (const std::bad_alloc &) {
    return fail(model, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  }
  return 0;
}

}  // extern "C"
