// Environments: creation, start, free, log output and log callbacks.
#include "core/internal.h"
#include "core/library_threads.h"
#include "store/model_store.h"
#include "params/param_table.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace xrv {

LogSink::~LogSink() {
  if (file) std::fclose(file);
}

bool LogSink::reopen(const std::string &newpath, std::string *err) {
  std::lock_guard<std::mutex> lock(mu);
  if (file) {
    std::fclose(file);
    file = nullptr;
  }
  path.clear();
  if (newpath.empty()) return true;
  // The name is only ever opened for appending: never expanded or run.
  FILE *f = std::fopen(newpath.c_str(), "a");
  if (!f) {
    if (err) *err = format("Unable to open log file '%s': %s", newpath.c_str(), std::strerror(errno));
    return false;
  }
  file = f;
  path = newpath;
  return true;
}

void LogSink::write(const std::string &text) {
  std::lock_guard<std::mutex> lock(mu);
  if (!file) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
}

void env_log(XRVenv *env, const std::string &text) {
  if (!env || text.empty()) return;
  const ParamIds &ids = param_ids();
  if (env->geti(ids.OutputFlag) == 0) return;
  std::shared_ptr<LogSink> sink = env->sink;
  if (sink) sink->write(text);
  if (env->geti(ids.LogToConsole) == 0) return;
  if (env->logcb) {
    // The receiver gets one line per call, each with its newline, on the
    // thread that called the library.
    on_calling_thread([env, &text] {
      size_t pos = 0;
      while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        size_t end = (nl == std::string::npos) ? text.size() : nl + 1;
        std::string line = text.substr(pos, end - pos);
        env->logcb(line.data(), env->logdata);
        pos = end;
      }
    });
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

void env_logf(XRVenv *env, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  env_log(env, s);
}

void env_free(XRVenv *env) {
  if (env->busy > 0) {
    // In use by a running operation (from whose callback this came): it
    // goes when that ends.
    env->free_when_idle = true;
    return;
  }
  registry_remove(env);
  for (XRVenv *t : env->tuneenvs) {
    registry_remove(t);
    delete t;
  }
  delete env;  // models built on it keep their own copy and the shared log file
}

XRVenv *env_copy_for_model(XRVenv *src, XRVmodel *model) {
  std::unique_ptr<XRVenv> env(new XRVenv(src->params));
  env->model = model;
  env->sink = src->sink;  // shared: the log file outlives whichever goes first
  registry_add(env.get(), Kind::Env);
  return env.release();
}

void env_free_model_copy(XRVenv *env) {
  if (!env) return;
  registry_remove(env);
  delete env;
}

}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVemptyenvadvinternal(XRVenv **envP, int apitype, int major, int minor, int technical,
                           void *server, void *router, void *password, void *group,
                           void *cb, void *usrdata, void *logcbdata) {
  if (!envP) {
    set_global_error("No address given for the new environment");
    return XRV_ERROR_NULL_ARGUMENT;
  }
  *envP = nullptr;
  if (major != XRV_VERSION_MAJOR || minor != XRV_VERSION_MINOR) {
    set_global_error(format("Version number is %d.%d, but this library is %d.%d", major, minor,
                            XRV_VERSION_MAJOR, XRV_VERSION_MINOR));
    return XRV_ERROR_INVALID_ARGUMENT;
  }
  XRVenv *env = new (std::nothrow) XRVenv();
  if (!env) {
    set_global_error("Out of memory");
    return XRV_ERROR_OUT_OF_MEMORY;
  }
  registry_add(env, Kind::Env);
  *envP = env;
  return 0;
}

int XRVstartenv(XRVenv *env) {
  if (int rc = check_env(env)) return rc;
  env->errmsg.clear();
  if (env->model) return fail(env, XRV_ERROR_INVALID_ARGUMENT, "Cannot start the environment of a model");
  env->started = true;
  return 0;
}

void XRVfreeenv(XRVenv *env) {
  if (!registry_alive(env, Kind::Env)) return;
  if (env->model) return;  // a model's own environment goes with the model
  if (env->batch) return;  // and a batch's with the batch
  if (env->tune_owner) return;  // a tuning environment goes with its owner
  env_free(env);
}

int XRVmsg(XRVenv *env, const char *message) {
  if (int rc = check_env(env)) return rc;
  if (!message) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No message given");
  env_log(env, message);
  return 0;
}

int XRVsetlogcallbackfuncenv(XRVenv *env, XRVlogcallback cb, void *data) {
  if (int rc = check_env(env)) return rc;
  env->logcb = cb;
  env->logdata = data;
  return 0;
}

int XRVsetlogcallbackfunc(XRVmodel *model, XRVlogcallback cb, void *data) {
  if (int rc = check_model(model)) return rc;
  model->env->logcb = cb;
  model->env->logdata = data;
  return 0;
}

XRVenv *XRVgetenv(XRVmodel *model) {
  if (check_model(model)) return nullptr;
  return model->env;
}

void XRVversion(int *majorP, int *minorP, int *technicalP) {
  if (majorP) *majorP = XRV_VERSION_MAJOR;
  if (minorP) *minorP = XRV_VERSION_MINOR;
  if (technicalP) *technicalP = XRV_VERSION_TECHNICAL;
}

const char *XRVplatform(void) {
#if defined(__linux__) && (defined(__aarch64__) || defined(__arm64__))
  return "armlinux64";
#elif defined(__linux__)
  return "linux64";
#elif defined(__APPLE__)
  return "macos_universal2";
#else
  return "unknown";
#endif
}

int XRVisContainer(void) { return 0; }

}  // extern "C"
