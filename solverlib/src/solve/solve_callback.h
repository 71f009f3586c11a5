// The link between a running solve and the caller, the same for every
// engine: the engine's events (log text, progress, new incumbents, node
// relaxations) become log output, calls of the model's solve callback, and
// stops (terminate, Ctrl-C, a callback asking to stop, BestBdStop).  The
// engines translate their own events into the calls below; what a callback
// may ask of the engine (lazy constraints, cuts, solutions) goes through the
// engine's CbActions.
#pragma once
#include "solve/point_check.h"
#include "store/model_store.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace xrv {

enum class StopReason : int { None = 0, Terminate, Callback, Signal, BestBound, TimeLimit, IterationLimit };

// What an engine knows at a callback.  A value the engine did not give is
// NaN (doubles) or -1 (ints); the item then is "not available".
struct CbInfo {
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  // PRESOLVE: what presolve removed or changed.
  int pre_coldel = -1, pre_rowdel = -1, pre_senchg = -1, pre_bndchg = -1, pre_coechg = -1;
  // SIMPLEX
  double itrcnt = kNone;        // SIMPLEX: simplex iterations; MIP: LP iterations
  double objval = kNone;        // SIMPLEX: objective of the current iterate
  double priminf = kNone;       // SIMPLEX, BARRIER: primal infeasibility of the iterate
  double dualinf = kNone;       // SIMPLEX, BARRIER: dual infeasibility of the iterate
  int ispert = -1;              // SIMPLEX: 1 when costs or bounds are perturbed
  // BARRIER
  int bar_itrcnt = -1;
  double bar_primobj = kNone, bar_dualobj = kNone, bar_compl = kNone;
  // MIP, MIPSOL, MIPNODE
  double objbnd = kNone;        // best bound, user sense
  double nodcnt = kNone;        // nodes explored
  double nodlft = kNone;        // nodes left
  int cutcnt = -1;              // cuts applied
  int phase = -1;               // PHASE_MIP_*; the search phase when not given
  int node_status = -1;         // MIPNODE: status of the node relaxation
  int brvar = -2;               // MIPNODE: the column branched on to make the node (-1 at the root)
  const double *rel = nullptr;  // MIPNODE: relaxation values, one per column
  // MULTIOBJ
  int mo_objcnt = -1, mo_solcnt = -1;
  const double *mo_sol = nullptr;  // the current solution, one value per column
  // IIS: bounds on the size of the subsystem, and an estimate
  int iis_constrmin = -1, iis_constrmax = -1, iis_constrguess = -1;
  int iis_boundmin = -1, iis_boundmax = -1, iis_boundguess = -1;
  // Seconds the engine would still spend if it were stopped now (work after
  // a stop that it does not interrupt); the time limit allows for it.
  double stop_cost = 0.0;
  // False for an engine check with nothing to report: stop checks only.
  bool report = true;
};

struct CbData;
class ResolutionWatch;

// What a callback can ask of the engine that runs the solve.  Each returns 0
// or an error status and sets *err.
class CbActions {
 public:
  virtual ~CbActions() = default;
  virtual int lazy(CbData &d, int n, const int *ind, const double *val, char sense, double rhs,
                   std::string *err) = 0;
  virtual int cut(CbData &d, int n, const int *ind, const double *val, char sense, double rhs,
                  std::string *err) = 0;
  // `x` has one value per column; XRV_UNDEFINED leaves a column open.
  virtual int solution(CbData &d, const double *x, double *objP, std::string *err) = 0;
  virtual int proceed(CbData &d, std::string *err) = 0;
};

struct SolveContext {
  XRVmodel *model = nullptr;
  const ModelStore *store = nullptr;   // the model being solved
  const XRVenv *env = nullptr;         // the parameters of the solve
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
  // What the callback sees, fixed when the solve starts.
  XRVcallback cb = nullptr;
  void *usrdata = nullptr;
  bool mip = false;
  int sense = 1;                 // 1 minimize, -1 maximize
  int numvars = 0;
  // The model's variable count (NumVars): the length of the vectors a
  // callback reads and hands in.  A derived store may have more columns;
  // its first `cbvars` are the model's.
  int cbvars = 0;
  double bestbd_stop = 0.0;      // BestBdStop, when has_bestbd
  bool has_bestbd = false;
  bool sigint = false;           // Ctrl-C stops this solve
  // TimeLimit on the library's own clock (from t0): the engine is stopped at
  // its next progress report once it has passed, whatever the engine's clock
  // says.
  double time_limit = XRV_INFINITY;
  // The end of the whole optimize (SolveJob::deadline): no run goes past it.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  bool iis = false;              // progress reports come from an IIS search
  CbInfo iis_info;               // what the IIS search knows so far (IIS items)
  size_t pool_cap = 10;
  int open_scenarios = 0;        // scenarios of the model not yet solved
  CbActions *actions = nullptr;  // set by an engine that serves them
  const std::atomic<bool> *cancel = nullptr;  // a driver's stop for this solve alone
  const std::atomic<bool> *stop_pass = nullptr;  // the callback's stop of a multi-objective pass

  // One callback point at a time: an engine calling back from several
  // threads waits here (the same thread may call back again from inside a
  // callback, e.g. with a log line).
  std::recursive_mutex cb_mu;

  std::atomic<int> stop{0};      // a StopReason once a stop is asked for
  std::atomic<bool> ticked{false};
  std::atomic<int64_t> last_tick_ns{0};

  // Engine log text is cut into lines here.
  std::mutex log_mu;
  std::string partial;
  std::string last_error;        // last error line of the engine

  // The lazy constraints the callback added during this solve, in every
  // engine run of it (a box, a confirmation): each later run starts with
  // them, and every answer is checked against them.
  std::mutex lazy_mu;
  std::vector<SideRow> lazy_rows;
  // The lazy constraints so far (a copy, for the checks of an answer).
  std::vector<SideRow> lazy_constraints() {
    std::lock_guard<std::mutex> lock(lazy_mu);
    return lazy_rows;
  }
  // How many there are so far.
  size_t lazy_count() {
    std::lock_guard<std::mutex> lock(lazy_mu);
    return lazy_rows.size();
  }
  // A lazy constraint added during the engine's run holds entries that the
  // run's threshold for zeros, fixed as it started, does not take as the
  // step of every engine model would, or small entries that matter, which
  // only a row in the model from the start is sure to have taken
  // (solve/engine_form.h): the run's answer is void (lazy_rows.h).
  // Guarded by lazy_mu.
  bool lazy_rows_unfit = false;
  // A lazy constraint arrived during a run that allowed the engine's dual
  // reductions (SCIP runs before the callback's first lazy constraint:
  // engines/scip/scip_plugins.cpp): they may have cut off points the
  // constraint keeps, and the run's answer is void (lazy_rows.h).
  // Guarded by lazy_mu.
  bool lazy_rows_after_dual_reductions = false;
  // Runs made again because a lazy constraint added during them cut off
  // their answer, or was not taken whole (lazy_rows.h), at most a few dozen
  // per solve.
  int lazy_reruns = 0;
  // True while the engine runs over a box of the model (columns without a
  // finite bound bounded): its bounds are no bounds of the model, and the
  // callback is shown none (bound_is_models).
  bool boxed = false;
  // The engine's resolution against the gap asked, watched while a search
  // runs (resolution_watch.h): set by EngineSolve around the run it
  // watches; a report it fires at stops the engine.
  ResolutionWatch *resolution_watch = nullptr;
  // SCIP got its ceiling for a tolerance above it, and the log said so
  // (engines/scip/scip_solve.cpp): once per solve, not per engine run.
  std::atomic<bool> scip_ceiling_logged{false};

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
  // The status of a solve the library stopped: TIME_LIMIT, USER_OBJ_LIMIT
  // (BestBdStop), ITERATION_LIMIT or INTERRUPTED, as the stop's reason says.
  int stop_status() const;
  // True once a stop was asked for; looks at terminate and Ctrl-C first.
  bool stopping();
  // Whether the running engine's bound is a bound of the model: not while
  // it runs over a box, nor once a lazy constraint it could not take whole
  // was added (the run solves another model from there, and is made again:
  // a bound of 4.986 went to the callback for an optimum of 4.7).
  bool bound_is_models();
  // Writes solve log text (own lines) to the log and to MESSAGE callbacks.
  void log(const std::string &text);
  // Engine log text, cut into lines; `error` marks an error message of the
  // engine (kept for the error text of a failed solve).
  void on_log(const std::string &text, bool error);
  // Passes the rest of the engine's log text on (at the end of a solve).
  void flush_log();
  // Calls the user's callback at POLLING (once, as the solve starts).
  void call_polling();
  // A progress report from the engine at `where` (SIMPLEX, BARRIER, MIP):
  // stop checks, and the user's callback at most every 50 ms.  Returns true
  // when the engine should stop.
  // `engine` is handed to the engine's CbActions in CbData::engine.
  // Figures that only the callback reads and that cost work to gather are
  // left to `fill`, which completes the info (with `fill_arg`) only for a
  // report the callback is called with: the stop checks read `info` as
  // given, and a report without a callback due costs O(1).
  using CbFill = void (*)(CbInfo &info, void *fill_arg);
  bool on_progress(int where, const CbInfo &info, void *engine = nullptr, CbFill fill = nullptr,
                   void *fill_arg = nullptr);
  // A new incumbent `x` (one value per column) with its objective: kept for
  // the pool, and the callback at MIPSOL (unless `quiet`).
  void on_incumbent(const std::vector<double> &x, double obj, const CbInfo &info,
                    void *engine = nullptr, bool quiet = false);
  // A candidate solution that the callback may still reject (with lazy
  // constraints): the callback at MIPSOL, nothing kept.
  void on_candidate(const std::vector<double> &x, double obj, const CbInfo &info, void *engine);
  // A report the callback gets each time (no throttle): PRESOLVE rounds,
  // the IIS search's result.
  void on_report(int where, const CbInfo &info, void *engine = nullptr);
  void on_presolve(const CbInfo &info, void *engine = nullptr) {
    on_report(XRV_CB_PRESOLVE, info, engine);
  }
  // A solved node relaxation: the callback at MIPNODE.
  void on_node(const CbInfo &info, void *engine = nullptr);
  // The objective of `x` under the store's objective (linear and quadratic).
  double objective_of(const double *x) const;
  // Emits one complete log line.
  void emit_line(const std::string &line);
};

// What the callback may ask of one engine run, served for as long as the
// scope lives: an engine sets it around its solve, and nothing of the run
// is reachable from the callback once the scope has gone, whichever way it
// is left.
class ActionsScope {
 public:
  ActionsScope(SolveContext &ctx, CbActions *actions) : ctx_(ctx) { ctx_.actions = actions; }
  ~ActionsScope() { ctx_.actions = nullptr; }
  ActionsScope(const ActionsScope &) = delete;
  ActionsScope &operator=(const ActionsScope &) = delete;

 private:
  SolveContext &ctx_;
};

// Callback data handed to the user's callback; valid only during that call.
struct CbData {
  SolveContext *ctx = nullptr;
  int where = 0;
  CbInfo info;
  const char *msg = nullptr;                   // MESSAGE
  const std::vector<double> *sol = nullptr;    // MIPSOL
  double solobj = 0.0;                         // MIPSOL
  double best = 0.0;                           // MIPSOL: best including this one
  int solcount = 0;
  void *engine = nullptr;                      // the engine's own state for CbActions
};

// Calls the user's callback with `d`; a non-zero answer stops the solve.
void call_user(SolveContext *ctx, CbData &d);

// The end of a run that starts now under the TimeLimit of `env`: the
// deadline of every solve the run makes (none beyond 1e9 seconds).
std::chrono::steady_clock::time_point deadline_of(const XRVenv *env);

// Ctrl-C handling for a solve armed by XRVsetsignal: installed on the
// process's main thread only, and removed when the solve ends; not at all
// while the process ignores SIGINT (inactive then).  Guards nest: an inner
// one (a trial of a tuning run, a solve inside a callback) shares the
// handler and the flag of the outer one.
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
