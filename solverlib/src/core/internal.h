// Internal declarations shared by the library's source files.
#pragma once
#include "zuduroviv110.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace xrv {

// ---- handle registry -------------------------------------------------------
// Every live handle the library gave out is registered, so that NULL, freed
// and foreign pointers are told apart from live ones before any use.
enum class Kind : unsigned char { Env = 1, Model = 2, Batch = 3 };
void registry_add(const void *p, Kind k);
void registry_remove(const void *p);
bool registry_alive(const void *p, Kind k);
// A model's claim (solve/solve_callback.h: SolveClaim) is taken, and a
// model freed, under the registry's lock: a claim is only ever taken on a
// live handle, and a claimed handle is never freed.  registry_claim sets
// `flag` when `p` is a live handle of kind `k` and the flag is clear;
// registry_remove_unclaimed takes `p` out of the registry unless `flag` is
// set (its caller frees the object when it did).
bool registry_claim(const void *p, Kind k, std::atomic<bool> &flag);
bool registry_remove_unclaimed(const void *p, const std::atomic<bool> &flag);

// The objects behind handles are allocated where an address comes round
// again only after some ten billion models (handle_memory.cpp), so a handle
// kept after its object was freed does not name a newer object.  XRV_HANDLE_MEMORY gives a struct the
// operators new and delete that do so.
void *handle_memory_alloc(size_t n);                    // throws std::bad_alloc
void *handle_memory_alloc_nothrow(size_t n) noexcept;  // nullptr when out of memory
void handle_memory_free(void *p) noexcept;
#define XRV_HANDLE_MEMORY                                                                          \
  static void *operator new(size_t n) { return xrv::handle_memory_alloc(n); }                      \
  static void *operator new(size_t n, const std::nothrow_t &) noexcept {                          \
    return xrv::handle_memory_alloc_nothrow(n);                                                    \
  }                                                                                                \
  static void operator delete(void *p) noexcept { xrv::handle_memory_free(p); }                    \
  static void operator delete(void *p, const std::nothrow_t &) noexcept { xrv::handle_memory_free(p); }

// ---- error texts ------------------------------------------------------------
std::string vformat(const char *fmt, va_list ap);
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// A value as the caller gave it, for the texts that name one: the shortest
// text that reads back as the same double (1.2345678912e+25, not the
// 1.23457e+25 of %g, nor the infinity the library takes it for), "inf" or
// "-inf" for an infinity, "NaN" for a NaN.
std::string value_text(double v);

// Last error of calls that had no live owner to keep it (NULL handles).
void set_global_error(const std::string &msg);
const char *global_error();

// Record `msg` as the owner's last error and return `code`.
int fail(XRVenv *env, int code, const std::string &msg);
int fail(XRVmodel *model, int code, const std::string &msg);
int fail(XRVbatch *batch, int code, const std::string &msg);
// For calls made with the callback data of a running solve.
int fail_cb(void *cbdata, int code, const std::string &msg);

// ---- texts -----------------------------------------------------------------
// Whether `text` is well-formed UTF-8 (names are read back as text).
bool valid_utf8(const char *text, size_t len);
bool valid_utf8(const std::string &text);

// ---- input files -------------------------------------------------------------
// Opens `path` for reading when it is a regular file (links followed) and
// returns the descriptor; otherwise -1 and the reason in *why.  Every file
// the library reads goes through here first: a FIFO or a device could block
// the reader for ever or never end.
int open_input_file(const char *path, std::string *why);

// ---- log output -------------------------------------------------------------
// The log file of an environment, shared with the models built on it, so
// that it outlives whichever of them is freed first.
struct LogSink {
  std::mutex mu;
  FILE *file = nullptr;
  std::string path;
  ~LogSink();
  // Opens (appending) `path`, or closes the file when `path` is empty.
  bool reopen(const std::string &path, std::string *err);
  void write(const std::string &text);
};

// ---- parameter values -------------------------------------------------------
struct ParamValues {
  std::vector<double> num;        // int and double parameters
  std::vector<std::string> str;   // string parameters
  ParamValues();                  // defaults
  void reset();
};

}  // namespace xrv

// ---- environment --------------------------------------------------------------
// Not copyable: a copy would share the registered owner's tuning and
// sub-solve environments and its log receivers.  A quiet sub-solve builds
// one of its own from a copy of the parameter values.
struct _XRVenv {
  XRV_HANDLE_MEMORY
  _XRVenv() = default;
  explicit _XRVenv(const xrv::ParamValues &values) : params(values), started(true) {}
  _XRVenv(const _XRVenv &) = delete;
  _XRVenv &operator=(const _XRVenv &) = delete;

  xrv::ParamValues params;
  bool started = false;
  XRVmodel *model = nullptr;          // set for the environment of a model
  XRVbatch *batch = nullptr;          // set for the environment of a batch
  std::string errmsg;
  XRVlogcallback logcb = nullptr;
  void *logdata = nullptr;
  std::shared_ptr<xrv::LogSink> sink = std::make_shared<xrv::LogSink>();
  std::vector<XRVenv *> tuneenvs;     // tuning environments (tuning.cpp)
  XRVenv *tune_owner = nullptr;       // set for a tuning environment: its owner frees it
  std::vector<XRVenv *> subenvs;      // concurrent and multi-objective envs
  // Operations under way that use this environment (a tuning run): a free
  // asked for meanwhile happens when the last of them ends.
  int busy = 0;
  bool free_when_idle = false;

  int geti(int idx) const { return (int)params.num[idx]; }
  double getd(int idx) const { return params.num[idx]; }
  const std::string &gets(int idx) const { return params.str[idx]; }
};

namespace xrv {
// Writes `text` (one or more lines) to the environment's log: the log file,
// and the log callback or standard output, as OutputFlag and LogToConsole say.
void env_log(XRVenv *env, const std::string &text);
void env_logf(XRVenv *env, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Checks that `env` is a live environment; on failure records the error
// where it can and returns the status to pass on.
int check_env(XRVenv *env);
int check_model(XRVmodel *model);

// Frees a user environment (XRVfreeenv's work), or marks it to be freed when
// the operations using it end.
void env_free(XRVenv *env);
// Holds `env` for an operation; the destructor frees it when that was asked
// for meanwhile.
class EnvHold {
 public:
  explicit EnvHold(XRVenv *env) : env_(env) { ++env_->busy; }
  ~EnvHold() {
    if (--env_->busy == 0 && env_->free_when_idle) env_free(env_);
  }
  EnvHold(const EnvHold &) = delete;
  EnvHold &operator=(const EnvHold &) = delete;

 private:
  XRVenv *env_;
};

// Creates a copy of `src` for a model (parameters, log file, not the
// callback), or frees such a copy.
XRVenv *env_copy_for_model(XRVenv *src, XRVmodel *model);
void env_free_model_copy(XRVenv *env);
}  // namespace xrv
