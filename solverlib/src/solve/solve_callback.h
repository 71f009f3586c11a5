// The link between a running solve and the caller: the engine's events
// (log lines, interrupt checks, new incumbents) become log output, calls of
// the model's solve callback, and stops (terminate, Ctrl-C, a callback
// asking to stop, BestBdStop).
#pragma once
#include "store/model_store.h"

#include "Highs.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace xrv {

enum class StopReason : int { None = 0, Terminate, Callback, Signal, BestBound, TimeLimit };

struct SolveContext {
  XRVmodel *model = nullptr;
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
  // What the callback sees, fixed when the solve starts.
  XRVcallback cb = nullptr;
  void *usrdata = nullptr;
  bool mip = false;
  int sense = 1;                 // 1 minimize, -1 maximize
  int numvars = 0;
  const std::vector<double> *obj = nullptr;
  double objcon = 0.0;
  double bestbd_stop = 0.0;      // BestBdStop, when has_bestbd
  bool has_bestbd = false;
  bool sigint = false;           // Ctrl-C stops this solve
  // TimeLimit on the library's own clock (from t0): the engine is stopped at
  // its next check once it has passed, whatever the engine's clock says.
  double time_limit = XRV_INFINITY;
  // Depth of the engine's current MIP dive, as interrupt checks seen since
  // its node count last changed (the count moves only between dives).
  int64_t dive_nodes = -1, dive_checks = 0;
  bool iis = false;              // interrupt checks come from an IIS search
  size_t pool_cap = 10;

  std::atomic<int> stop{0};      // a StopReason once a stop is asked for
  std::atomic<int64_t> last_tick_ns{INT64_MIN};

  // Engine log text is cut into lines here.
  std::mutex log_mu;
  std::string partial;
  std::string last_error;        // last error line of the engine

  // Improving solutions, oldest first, and the best objective so far.
  std::mutex sol_mu;
  std::deque<std::pair<double, std::vector<double>>> improving;
  std::atomic<int> solcount{0};
  double best = 0.0;
  bool has_best = false;

  double elapsed() const;
  // Seconds left of the time limit (never negative).
  double time_left() const;
  void request_stop(StopReason r);
  // Writes solve log text (own lines) to the log and to MESSAGE callbacks.
  void log(const std::string &text);
  // Passes the rest of the engine's log text on (at the end of a solve).
  void flush_log();
  // Registers the engine callbacks on `highs`.
  void attach(Highs &highs);
  // Calls the user's callback at `where` (POLLING once at the start).
  void call_polling();

  // Engine events.
  void on_log(const std::string &text, int log_type);
  void on_interrupt_check(int where, const HighsCallbackOutput *out, HighsCallbackInput *in);
  void on_incumbent(const HighsCallbackOutput *out);
  // Emits one complete log line.
  void emit_line(const std::string &line);
};

// Callback data handed to the user's callback; valid only during that call.
struct CbData {
  SolveContext *ctx = nullptr;
  int where = 0;
  const HighsCallbackOutput *out = nullptr;
  const char *msg = nullptr;                   // MESSAGE
  const std::vector<double> *sol = nullptr;    // MIPSOL
  double solobj = 0.0;                         // MIPSOL
  double best = 0.0;                           // MIPSOL: best including this one
  int solcount = 0;
};

// Marks the model as being solved while it lives; claimed() is false when
// another solve (or IIS computation) holds the model already.
class SolveClaim {
 public:
  explicit SolveClaim(XRVmodel *m) : model_(m), claimed_(!m->solving.exchange(true)) {}
  ~SolveClaim() {
    if (claimed_) model_->solving.store(false);
  }
  bool claimed() const { return claimed_; }

 private:
  XRVmodel *model_;
  bool claimed_;
};

// Ctrl-C handling for a solve armed by XRVsetsignal: installed on the
// process's main thread only, and removed when the solve ends.
class SignalGuard {
 public:
  explicit SignalGuard(bool want);
  ~SignalGuard();
  bool active() const { return active_; }
  static bool tripped();

 private:
  bool active_ = false;
};

}  // namespace xrv
