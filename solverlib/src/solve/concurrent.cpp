// The concurrent optimiser: several solves of one model side by side, in
// threads, the first to finish giving the result and the others stopped.
//
// When it runs, and which runs:
//  - the model has concurrent environments (XRVgetconcurrentenv): one run
//    per environment, with that environment's parameters;
//  - otherwise, for a linear program with Method 3 (concurrent), 4
//    (deterministic concurrent) or 5 (deterministic concurrent simplex):
//    barrier, dual and primal simplex (ConcurrentMethod 1: barrier and dual,
//    2: barrier and primal, 3: dual and primal; Method 5: dual and primal);
//  - otherwise, for a MIP with ConcurrentMIP k > 1: k runs whose Seed
//    parameters differ.
// Each run solves its own copy of the model with its own parameters and
// without log output; the model's callback goes to the first run only.  A
// run that ends first with a result (any status but an interruption by the
// driver itself) wins, and the others are asked to stop; with Method 4 or
// 5 every run goes to its end and the first run in the order above that
// succeeded wins, so the result does not depend on timing.  Terminating the
// model stops every run.  ConcurrentWinMethod is the Method of the winning
// run.  A run that fails (an error status) does not win; when all fail, the
// first run's error is the solve's.
#include "solve/subsolve.h"

#include "params/param_table.h"
#include "solve/model_kind.h"
#include "solve/solve_callback.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace xrv {

namespace {

bool is_lp(const ModelStore &s) {
  if (s.qobj.size() > 0 || s.numqconstrs() > 0 || s.numsos() > 0 || s.numgenconstrs() > 0 || !s.pwlobj.empty() ||
      s.objn.size() > 1)
    return false;
  for (char t : s.vtype)
    if (t != XRV_CONTINUOUS) return false;
  return true;
}

bool is_mip_store(const ModelStore &s) {
  if (s.numsos() > 0 || s.numgenconstrs() > 0) return true;
  for (char t : s.vtype)
    if (t != XRV_CONTINUOUS) return true;
  return false;
}

struct RunSpec {
  ParamValues params;
  int method;             // for ConcurrentWinMethod
  std::string label;
};

const char *method_name(int m) {
  switch (m) {
    case 0: return "primal simplex";
    case 1: return "dual simplex";
    case 2: return "barrier";
    default: return "automatic";
  }
}

std::vector<RunSpec> plan_runs(XRVmodel *model, const ModelStore &s, bool *deterministic) {
  const ParamIds &P = param_ids();
  const XRVenv *env = model->env;
  const int method = env->geti(P.Method);
  *deterministic = method == 4 || method == 5;
  std::vector<RunSpec> runs;
  if (!model->concurrent_envs.empty()) {
    for (size_t k = 0; k < model->concurrent_envs.size(); ++k) {
      const XRVenv *e = model->concurrent_envs[k];
      runs.push_back({e->params, e->geti(P.Method), format("environment %zu", k)});
    }
    return runs;
  }
  if (is_lp(s) && (method == 3 || method == 4 || method == 5)) {
    std::vector<int> methods;
    if (method == 5) {
      methods = {1, 0};
    } else {
      const int cm = param_find("ConcurrentMethod") >= 0 ? env->geti(param_find("ConcurrentMethod")) : -1;
      switch (cm) {
        case 1: methods = {2, 1}; break;
        case 2: methods = {2, 0}; break;
        case 3: methods = {1, 0}; break;
        default: methods = {2, 1, 0}; break;
      }
    }
    for (int m : methods) {
      RunSpec r{env->params, m, method_name(m)};
      r.params.num[(size_t)P.Method] = m;
      runs.push_back(std::move(r));
    }
    return runs;
  }
  const int cmip = param_find("ConcurrentMIP") >= 0 ? env->geti(param_find("ConcurrentMIP")) : 1;
  if (is_mip_store(s) && cmip > 1) {
    const int seed = env->geti(P.Seed);
    for (int k = 0; k < cmip && k < XRV_MAX_CONCURRENT; ++k) {
      RunSpec r{env->params, method, format("seed %d", seed + k)};
      r.params.num[(size_t)P.Seed] = (double)((seed + k) % XRV_MAXINT);
      runs.push_back(std::move(r));
    }
  }
  return runs;
}

// One run: a model of its own (registered while it runs, so that callback
// calls that check handles accept it; freed with the run), its parameters,
// its result.
struct Run {
  RunSpec spec;
  ModelPtr shadow;
  SolveResult result;
  std::atomic<bool> cancel{false};
  int rc = 0;
  bool done = false;
  std::string error;
  double finished = 0;
};

}  // namespace

bool wants_concurrent(XRVmodel *model, const ModelStore &s) {
  bool det;
  return plan_runs(model, s, &det).size() > 1 || !model->concurrent_envs.empty();
}

int solve_concurrent(const SolveJob &job) {
  XRVmodel *model = job.model;
  bool deterministic = false;
  std::vector<RunSpec> specs = plan_runs(model, *job.store, &deterministic);
  if (specs.empty()) return solve_objectives(job);
  const ParamIds &P = param_ids();
  const auto t0 = std::chrono::steady_clock::now();

  std::vector<std::unique_ptr<Run>> runs;
  try {
    for (size_t k = 0; k < specs.size(); ++k) {
      auto run = std::make_unique<Run>();
      run->spec = std::move(specs[k]);
      ModelPtr sh(new XRVmodel());
      sh->env = env_copy_for_model(model->env, sh.get());
      sh->env->params = run->spec.params;
      sh->env->params.num[(size_t)P.OutputFlag] = 0;  // runs are silent; the driver logs
      sh->env->sink = std::make_shared<LogSink>();
      sh->store = *job.store;
      sh->vis_vars = sh->store.numvars();
      sh->vis_constrs = sh->store.numconstrs();
      sh->vis_qconstrs = sh->store.numqconstrs();
      sh->vis_sos = sh->store.numsos();
      sh->vis_genconstrs = sh->store.numgenconstrs();
      if (k == 0) {
        sh->cb = model->cb;
        sh->cb_usrdata = model->cb_usrdata;
      }
      sh->solving.store(true);
      registry_add(sh.get(), Kind::Model);
      run->shadow = std::move(sh);
      runs.push_back(std::move(run));
    }
  } catch (const std::bad_alloc &) {
    return fail(model, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  }

  std::string labels;
  for (size_t k = 0; k < runs.size(); ++k) labels += (k ? ", " : "") + runs[k]->spec.label;
  env_logf(job.env, "Concurrent optimizer: %zu runs side by side (%s)%s\n", runs.size(), labels.c_str(),
           deterministic ? ", deterministic" : "");

  std::mutex mu;
  std::condition_variable cv;
  int winner = -1;
  size_t finished = 0;
  auto body = [&](size_t k) {
    Run &r = *runs[k];
    SolveJob rj;
    rj.model = r.shadow.get();
    rj.store = &r.shadow->store;
    rj.env = r.shadow->env;
    rj.result = &r.result;
    rj.log_frame = false;
    rj.cancel = &r.cancel;
    rj.deadline = job.deadline;
    rj.sigint = job.sigint;
    try {
      r.rc = solve_objectives(rj);
    } catch (const std::bad_alloc &) {
      r.rc = XRV_ERROR_OUT_OF_MEMORY;
      r.shadow->errmsg = "Out of memory in a concurrent run";
    } catch (...) {
      r.rc = XRV_ERROR_INTERNAL;
      r.shadow->errmsg = "Internal error in a concurrent run";
    }
    r.error = r.shadow->errmsg;
    std::lock_guard<std::mutex> lock(mu);
    r.done = true;
    r.finished = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++finished;
    const bool cancelled = r.cancel.load();
    if (!deterministic && winner < 0 && r.rc == 0 && !cancelled) {
      winner = (int)k;
      for (auto &o : runs)
        if (o.get() != &r) o->cancel.store(true);
    }
    cv.notify_all();
  };
  // A run whose thread cannot start (out of threads or memory) is left
  // out; when none can, the first run is made here, in the caller's thread.
  std::vector<std::thread> threads;
  threads.reserve(runs.size());
  for (size_t k = 0; k < runs.size(); ++k) {
    try {
      threads.emplace_back([&body, k] { body(k); });
    } catch (const std::exception &) {
      break;
    }
  }
  const size_t started = threads.size();
  if (started < runs.size()) {
    env_logf(job.env, "Concurrent optimizer: only %zu of %zu runs could be started\n",
             std::max<size_t>(started, 1), runs.size());
    std::lock_guard<std::mutex> lock(mu);
    for (size_t k = std::max<size_t>(started, 1); k < runs.size(); ++k) {
      runs[k]->rc = XRV_ERROR_OUT_OF_MEMORY;
      runs[k]->error = "Not enough resources to start this concurrent run";
      runs[k]->cancel.store(true);
      runs[k]->done = true;
      ++finished;
    }
  }
  if (started == 0) body(0);
  {
    // Terminate and Ctrl-C of the model stop every run.
    std::unique_lock<std::mutex> lock(mu);
    while (finished < runs.size()) {
      cv.wait_for(lock, std::chrono::milliseconds(20));
      if (model->terminate_requested.load())
        for (auto &r : runs) r->cancel.store(true);
    }
  }
  for (std::thread &t : threads) t.join();
  if (deterministic || winner < 0) {
    winner = -1;
    for (size_t k = 0; k < runs.size() && winner < 0; ++k)
      if (runs[k]->rc == 0) winner = (int)k;
  }

  int rc = 0;
  if (winner < 0) {
    rc = fail(model, runs[0]->rc, runs[0]->error);
  } else {
    Run &w = *runs[(size_t)winner];
    *job.result = std::move(w.result);
    job.result->concurrent_win = w.spec.method;
    job.result->runtime = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    job.result->work = job.result->runtime;
    env_logf(job.env, "Concurrent optimizer: %s finished first (%.2f seconds)%s\n", w.spec.label.c_str(),
             w.finished, job.result->solcount > 0 ? format(", objective %.10e", job.result->objval).c_str() : "");
  }
  runs.clear();  // and with them the shadow models
  return rc;
}

}  // namespace xrv
