// Tuning environments and communication statistics.
//
// XRVgettuneenv(env, i) hands out tuning environment i of `env`, creating
// environments 0..i on first request as copies of `env`'s parameters, so that
// a caller can give a tuning run the settings to start from.  They belong to
// `env`: XRVdiscardtuneenvs and XRVfreeenv free them.
//
// This library does not tune: XRVtunemodels checks its arguments and then
// answers XRV_ERROR_NOT_SUPPORTED with a text saying so.  A tuner needs to
// solve copies of the models under many settings; until the library can copy
// and solve models on its own behalf, refusing is the honest answer.
//
// The library runs everything in-process, so there is no communication to
// report: the statistics are all zero.
#include "internal.h"

namespace xrv {
namespace {
// Tuning environments per environment, a bound that keeps a stray index from
// allocating thousands of environments.
constexpr int kMaxTuneEnvs = 64;
}  // namespace
}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVgetcommstats(XRVenv *env, double *recvtimeP, double *recvbytesP, double *recvmsgsP,
                    double *sendtimeP, double *sendbytesP, double *sendmsgsP) {
  for (double *p : {recvtimeP, recvbytesP, recvmsgsP, sendtimeP, sendbytesP, sendmsgsP})
    if (p) *p = 0.0;
  if (int rc = check_env(env)) return rc;
  return 0;
}

int XRVtunemodels(XRVenv *env, int nummodels, XRVmodel **models) {
  if (int rc = check_env(env)) return rc;
  if (env->model) return fail(env, XRV_ERROR_INVALID_ARGUMENT, "Cannot tune from the environment of a model");
  if (nummodels < 0) return fail(env, XRV_ERROR_INVALID_ARGUMENT, "Negative number of models");
  if (nummodels > 0 && !models) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No models given");
  for (int i = 0; i < nummodels; ++i)
    if (!registry_alive(models[i], Kind::Model))
      return fail(env, XRV_ERROR_INVALID_ARGUMENT, format("Model %d of the list is not a valid model", i));
  if (nummodels == 0) return fail(env, XRV_ERROR_INVALID_ARGUMENT, "No models to tune");
  return fail(env, XRV_ERROR_NOT_SUPPORTED,
              "Tuning is not supported by this library: no tuning run was made");
}

XRVenv *XRVgettuneenv(XRVenv *env, int i) {
  if (check_env(env)) return nullptr;
  if (env->model) {
    fail(env, XRV_ERROR_INVALID_ARGUMENT, "The environment of a model has no tuning environments");
    return nullptr;
  }
  if (i < 0 || i >= kMaxTuneEnvs) {
    fail(env, XRV_ERROR_INDEX_OUT_OF_RANGE,
         format("Tuning environment %d out of range (0 to %d)", i, kMaxTuneEnvs - 1));
    return nullptr;
  }
  while ((int)env->tuneenvs.size() <= i) {
    auto *t = new (std::nothrow) XRVenv();
    if (!t) {
      fail(env, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
      return nullptr;
    }
    t->params = env->params;
    t->started = true;
    t->sink = env->sink;
    t->tune_owner = env;
    registry_add(t, Kind::Env);
    env->tuneenvs.push_back(t);
  }
  return env->tuneenvs[(size_t)i];
}

int XRVdiscardtuneenvs(XRVenv *env) {
  if (int rc = check_env(env)) return rc;
  for (XRVenv *t : env->tuneenvs) {
    registry_remove(t);
    delete t;
  }
  env->tuneenvs.clear();
  return 0;
}

}  // extern "C"
