// Tuning environments and communication statistics.
//
// XRVgettuneenv(env, i) hands out tuning environment i of `env`, creating
// environments 0..i on first request as copies of `env`'s parameters, so that
// a caller can give a tuning run the settings to start from.  They belong to
// `env`: XRVdiscardtuneenvs and XRVfreeenv free them.
//
// Tuning (XRVtunemodels, XRVtunemodel) solves the models under a set of
// candidate settings and ranks them: first by how many models were solved to
// optimality, then by the total solve time.  The candidates are the tuning
// environments of the calling environment when it has any (the settings a
// caller asked to compare), otherwise variations of the engine's choices
// (algorithm, presolve, scaling, pricing; heuristics, RINS and symmetry for
// MIPs) on top of the model's own settings.  Every trial solves the models
// themselves; their parameters and solutions are restored afterwards.  The
// settings that did at least as well as the baseline are kept on each model,
// best first (TuneResultCount; XRVgettuneresult loads one).
//
// A stop ends the run at once: terminate, Ctrl-C (armed by XRVsetsignal on
// any of the models, for the whole run) or the callback stopping a trial
// (status INTERRUPTED).  The settings whose trials had all ended are ranked
// as usual; none are kept when the baseline's trials had not.
//
// The library runs everything in-process, so there is no communication to
// report: the statistics are all zero.
#include "core/internal.h"
#include "solve/solve_callback.h"
#include "solve/subsolve.h"
#include "store/model_store.h"
#include "params/param_table.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace xrv {
namespace {
// Tuning environments per environment, a bound that keeps a stray index from
// allocating thousands of environments.
constexpr int kMaxTuneEnvs = 64;

struct Change {
  int param;
  double value;
};

// Built-in candidates: each a list of changes to the model's own settings.
std::vector<std::vector<Change>> builtin_candidates(bool mip) {
  const ParamIds &P = param_ids();
  std::vector<std::vector<Change>> c;
  c.push_back({});  // the baseline
  if (!mip) {
    c.push_back({{P.Method, 0}});
    c.push_back({{P.Method, 1}});
    c.push_back({{P.Method, 2}});
    c.push_back({{P.SimplexPricing, 2}});
  } else {
    c.push_back({{P.Heuristics, 0.0}});
    c.push_back({{P.Heuristics, 0.2}});
    c.push_back({{P.RINS, 0}});
    c.push_back({{P.Symmetry, 0}});
  }
  c.push_back({{P.Presolve, 0}});
  c.push_back({{P.ScaleFlag, 0}});
  return c;
}

bool model_is_mip(XRVmodel *m) {
  for (char t : m->store.vtype)
    if (t != 'C') return true;
  return !m->store.sos.empty() || !m->store.genconstrs.empty();
}

struct Outcome {
  int unsolved = 0;
  double time = 0.0;
};

struct Saved {
  ParamValues params;
  SolveResult result;
};

// The settings a trial uses for a model: the candidate's values, keeping the
// model's own logging and the tuning time limit.
void apply_candidate(XRVmodel *m, const ParamValues &base, const ParamValues *from,
                     const std::vector<Change> &changes, double timelimit) {
  const ParamIds &P = param_ids();
  ParamValues pv = from ? *from : base;
  for (int keep : {P.OutputFlag, P.LogToConsole, P.LogFile})
    if (kParamDefs[keep].type == PARAM_STR)
      pv.str[keep] = base.str[keep];
    else
      pv.num[keep] = base.num[keep];
  for (const Change &c : changes) pv.num[c.param] = c.value;
  pv.num[P.TimeLimit] = std::min(pv.num[P.TimeLimit], timelimit);
  m->env->params = pv;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int tune(XRVenv *logenv, const std::vector<XRVmodel *> &models, const std::vector<XRVenv *> &startenvs) {
  // The models are claimed for the whole run (SolveClaim), so that nothing
  // frees or changes one between or during its trials; each trial's solve
  // runs under that claim.
  std::vector<std::unique_ptr<SolveClaim>> claims;
  for (XRVmodel *m : models) {
    claims.push_back(std::make_unique<SolveClaim>(m));
    if (!claims.back()->claimed())
      return fail(logenv, XRV_ERROR_OPTIMIZATION_IN_PROGRESS,
                  models.size() > 1 ? "A model of the list is being solved" : "The model is being solved");
  }
  struct Consume {
    const std::vector<XRVmodel *> &ms;
    ~Consume() {
      for (XRVmodel *x : ms) x->terminate_requested.store(false);
    }
  } consume{models};
  const ParamIds &P = param_ids();
  const int trials = std::max(1, logenv->geti(P.TuneTrials));
  const int output = logenv->geti(P.TuneOutput);
  double tunelimit = logenv->getd(P.TuneTimeLimit);
  if (tunelimit < 0) tunelimit = 1e100;
  const double start = now();

  bool mip = false;
  for (XRVmodel *m : models) mip = mip || model_is_mip(m);
  // The candidates are copied: a callback of a trial may discard the tuning
  // environments.
  std::vector<std::vector<Change>> changes;
  std::vector<ParamValues> start_params;
  for (XRVenv *t : startenvs) start_params.push_back(t->params);
  std::vector<const ParamValues *> froms;
  if (!start_params.empty()) {
    for (const ParamValues &pv : start_params) {
      changes.push_back({});
      froms.push_back(&pv);
    }
  } else {
    changes = builtin_candidates(mip);
    froms.assign(changes.size(), nullptr);
  }
  // Ctrl-C armed (XRVsetsignal) on any of the models stops the whole run.
  bool armed = false;
  for (XRVmodel *m : models) armed = m->sigint_armed.exchange(false) || armed;
  SignalGuard sigint(armed);
  bool interrupted = false;

  std::vector<Saved> saved;
  for (XRVmodel *m : models) saved.push_back({m->env->params, m->result});
  std::vector<Outcome> outcome(changes.size());
  std::vector<char> tried(changes.size(), 0);
  double best_time = 1e100;
  int rc = 0;
  for (size_t c = 0; c < changes.size() && rc == 0 && !interrupted; ++c) {
    if (now() - start > tunelimit && c > 0) break;
    Outcome o;
    for (size_t k = 0; k < models.size() && rc == 0; ++k) {
      XRVmodel *m = models[k];
      // A trial that cannot beat the best so far need not run much longer,
      // and none runs past the tuning time limit.
      double limit = best_time < 1e99 ? 2.0 * best_time + 1.0 : 1e100;
      if (tunelimit < 1e100) limit = std::min(limit, std::max(0.0, tunelimit - (now() - start)));
      double t_best = 1e100;
      bool solved = false;
      for (int t = 0; t < trials; ++t) {
        apply_candidate(m, saved[k].params, froms[c], changes[c], limit);
        const double t0 = now();
        // Each trial is stopped by Ctrl-C as the whole run is.
        if (sigint.active()) m->sigint_armed.store(true);
        rc = optimize_claimed(m);
        const double dt = now() - t0;
        if (rc) break;
        if (m->result.status == XRV_INTERRUPTED || (sigint.active() && SignalGuard::tripped())) {
          interrupted = true;
          break;
        }
        t_best = std::min(t_best, dt);
        solved = m->result.status == XRV_OPTIMAL;
        if (!solved) break;
      }
      if (rc || interrupted) break;
      o.time += t_best < 1e99 ? t_best : limit;
      if (!solved) ++o.unsolved;
    }
    if (rc || interrupted) break;
    outcome[c] = o;
    tried[c] = 1;
    if (o.unsolved == 0) best_time = std::min(best_time, o.time);
    if (output >= 2)
      env_logf(logenv, "Tuning: setting %zu of %zu: %d of %zu models unsolved, %.3fs\n", c + 1,
               changes.size(), o.unsolved, models.size(), o.time);
  }

  // Restore what the trials changed, whatever happened.
  for (size_t k = 0; k < models.size(); ++k) {
    models[k]->env->params = saved[k].params;
    models[k]->result = saved[k].result;
  }
  if (rc) {
    // The failing model's text is the one to report.
    for (XRVmodel *m : models)
      if (!m->errmsg.empty()) return fail(logenv, rc, "Tuning failed: " + m->errmsg);
    return fail(logenv, rc, "Tuning failed");
  }

  std::vector<size_t> order;
  for (size_t c = 0; c < changes.size(); ++c)
    if (tried[c]) order.push_back(c);
  auto better = [&](size_t a, size_t b) {
    if (outcome[a].unsolved != outcome[b].unsolved) return outcome[a].unsolved < outcome[b].unsolved;
    return outcome[a].time < outcome[b].time;
  };
  std::stable_sort(order.begin(), order.end(), better);
  // Keep the settings that did at least as well as the baseline (the first).
  const Outcome base = outcome[0];
  int keep = logenv->geti(P.TuneResults);
  if (interrupted && output >= 1)
    env_logf(logenv, "Tuning interrupted: %zu of %zu settings tried\n", order.size(), changes.size());
  for (size_t k = 0; k < models.size(); ++k) {
    XRVmodel *m = models[k];
    m->tune_results.clear();
    if (!tried[0]) continue;
    for (size_t c : order) {
      if (keep >= 0 && (int)m->tune_results.size() >= keep) break;
      if (outcome[c].unsolved > base.unsolved ||
          (outcome[c].unsolved == base.unsolved && outcome[c].time > base.time))
        continue;
      ParamValues pv = froms[c] ? *froms[c] : saved[k].params;
      for (int lk : {P.OutputFlag, P.LogToConsole, P.LogFile})
        if (kParamDefs[lk].type == PARAM_STR)
          pv.str[lk] = saved[k].params.str[lk];
        else
          pv.num[lk] = saved[k].params.num[lk];
      for (const Change &ch : changes[c]) pv.num[ch.param] = ch.value;
      m->tune_results.push_back(std::move(pv));
    }
  }
  if (output >= 1)
    env_logf(logenv, "Tuning: %zu settings tried, %zu kept\n", order.size(),
             models.empty() ? (size_t)0 : models[0]->tune_results.size());
  return 0;
}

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
  std::vector<XRVmodel *> list(models, models + nummodels);
  for (int i = 0; i < nummodels; ++i)
    for (int j = 0; j < i; ++j)
      if (list[i] == list[j]) return fail(env, XRV_ERROR_DUPLICATES, "A model appears twice in the list");
  EnvHold hold(env);
  return tune(env, list, env->tuneenvs);
}

int XRVtunemodel(XRVmodel *model) {
  if (int rc = check_model(model)) return rc;
  std::vector<XRVmodel *> list{model};
  int rc = tune(model->env, list, {});
  if (rc) return fail(model, rc, model->env->errmsg);
  return 0;
}

int XRVgettuneresult(XRVmodel *model, int i) {
  if (int rc = check_model(model)) return rc;
  if (i < 0 || i >= (int)model->tune_results.size())
    return fail(model, XRV_ERROR_INDEX_OUT_OF_RANGE,
                format("Tune result %d out of range (the last tuning run kept %zu)", i,
                       model->tune_results.size()));
  model->env->params = model->tune_results[(size_t)i];
  return 0;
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
