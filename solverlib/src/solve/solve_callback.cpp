// Solve callbacks, terminate and Ctrl-C: the engine's events during a solve
// and the calls the user's callback makes back into the library.
//
// The library holds none of its locks while it calls the user's callback or
// the log receiver: the callback may come from an engine thread and take the
// caller's own locks.  Callback data is valid only during one call; a
// registry tells live callback data from stale or foreign pointers.
#include "solve/solve_callback.h"

#include "core/library_threads.h"
#include "solve/solve_job.h"

#include "params/param_table.h"
#include "solve/solvable_values.h"
#include "store/activities.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <unordered_set>

#if defined(__APPLE__)
#include <pthread.h>
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace xrv {

namespace {

// The user's callback is called at most this often from the engine's
// regular interrupt checks (new incumbents and log lines are never held
// back); the checks themselves run at every engine iteration.
constexpr double kTickSeconds = 0.05;

std::mutex g_cb_mu;
std::unordered_set<const void *> &live_cbdata() {
  static auto *s = new std::unordered_set<const void *>();
  return *s;
}

CbData *live(void *cbdata) {
  if (!cbdata) return nullptr;
  std::lock_guard<std::mutex> lock(g_cb_mu);
  return live_cbdata().count(cbdata) ? static_cast<CbData *>(cbdata) : nullptr;
}

}  // namespace

static void call_user_here(SolveContext *ctx, CbData &d);

void call_user(SolveContext *ctx, CbData &d) {
  if (!ctx->cb) return;
  // The callback runs on the thread that started the solve; a thread that
  // can no longer make the call (it is being ended) stops the solve.
  if (!on_calling_thread([ctx, &d] { call_user_here(ctx, d); })) ctx->request_stop(StopReason::Callback);
}

static void call_user_here(SolveContext *ctx, CbData &d) {
  std::lock_guard<std::recursive_mutex> serial(ctx->cb_mu);
  // Live for the call, however it is left (a thread ended inside it too).
  struct Live {
    CbData *d;
    explicit Live(CbData *p) : d(p) {
      std::lock_guard<std::mutex> lock(g_cb_mu);
      live_cbdata().insert(d);
    }
    ~Live() {
      std::lock_guard<std::mutex> lock(g_cb_mu);
      live_cbdata().erase(d);
    }
  } live(&d);
  const int rc = ctx->cb(ctx->model, &d, d.where, ctx->usrdata);
  if (rc != 0) ctx->request_stop(StopReason::Callback);
}

namespace {

// ---- Ctrl-C ---------------------------------------------------------------

std::atomic<bool> g_sigint{false};
std::mutex g_sig_mu;
int g_sig_users = 0;
struct sigaction g_prev_action;

extern "C" void xrv_on_sigint(int) { g_sigint.store(true); }

bool on_main_thread() {
#if defined(__APPLE__)
  return pthread_main_np() != 0;
#else
  return (long)getpid() == (long)syscall(SYS_gettid);
#endif
}

}  // namespace

// A process that ignores SIGINT (a shell's background job, nohup) keeps
// ignoring it: Ctrl-C is then no request to stop, and the solve runs on.  A
// handler the process set is replaced while the solve runs (the caller asked
// for Ctrl-C to stop the solve) and put back when it ends.
SignalGuard::SignalGuard(bool want) {
  if (!want || !on_main_thread()) return;
  std::lock_guard<std::mutex> lock(g_sig_mu);
  if (g_sig_users == 0) {
    struct sigaction now;
    if (sigaction(SIGINT, nullptr, &now) != 0) return;
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) return;
    g_sigint.store(false);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = xrv_on_sigint;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &g_prev_action);
  }
  ++g_sig_users;
  active_ = true;
}

SignalGuard::~SignalGuard() {
  if (!active_) return;
  std::lock_guard<std::mutex> lock(g_sig_mu);
  if (--g_sig_users == 0) sigaction(SIGINT, &g_prev_action, nullptr);
}

bool SignalGuard::tripped() { return g_sigint.load(); }

std::chrono::steady_clock::time_point deadline_of(const XRVenv *env) {
  const double limit = env->getd(param_ids().TimeLimit);
  if (!(limit < 1e9)) return std::chrono::steady_clock::time_point::max();
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double>(std::max(0.0, limit)));
}

// ---- the solve context ----------------------------------------------------

double SolveContext::elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double SolveContext::time_left() const {
  double left = time_limit >= XRV_INFINITY ? XRV_INFINITY : time_limit - elapsed();
  if (deadline != std::chrono::steady_clock::time_point::max())
    left = std::min(left, std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count());
  return std::max(0.0, left);
}

void SolveContext::request_stop(StopReason r) {
  int none = 0;
  stop.compare_exchange_strong(none, (int)r);
}

int SolveContext::stop_status() const {
  switch ((StopReason)stop.load()) {
    case StopReason::TimeLimit: return XRV_TIME_LIMIT;
    case StopReason::BestBound: return XRV_USER_OBJ_LIMIT;
    case StopReason::IterationLimit: return XRV_ITERATION_LIMIT;
    default: return XRV_INTERRUPTED;
  }
}

bool SolveContext::stopping() {
  if (model->terminate_requested.load() || (cancel && cancel->load()) ||
      (stop_pass && stop_pass->load()))
    request_stop(StopReason::Terminate);
  if (sigint && SignalGuard::tripped()) request_stop(StopReason::Signal);
  return stop.load() != 0;
}

bool SolveContext::bound_is_models() {
  if (boxed) return false;
  std::lock_guard<std::mutex> lock(lazy_mu);
  return !lazy_rows_unfit;
}

void SolveContext::emit_line(const std::string &line) {
  env_log(model->env, line);
  if (cb) {
    CbData d;
    d.ctx = this;
    d.where = XRV_CB_MESSAGE;
    d.msg = line.c_str();
    call_user(this, d);
  }
}

void SolveContext::log(const std::string &text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    std::string line = text.substr(pos, end - pos);
    if (line.back() != '\n') line.push_back('\n');
    emit_line(line);
    pos = end;
  }
}

void SolveContext::on_log(const std::string &text, bool error) {
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> lock(log_mu);
    partial += text;
    size_t pos = 0, nl;
    while ((nl = partial.find('\n', pos)) != std::string::npos) {
      lines.push_back(partial.substr(pos, nl + 1 - pos));
      pos = nl + 1;
    }
    partial.erase(0, pos);
    if (error) {
      std::string t = text;
      if (t.compare(0, 6, "ERROR:") == 0) t.erase(0, 6);
      while (!t.empty() && (t.front() == ' ')) t.erase(0, 1);
      while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
      if (!t.empty()) last_error = t;
    }
  }
  for (const std::string &line : lines) emit_line(line);
}

void SolveContext::flush_log() {
  std::string rest;
  {
    std::lock_guard<std::mutex> lock(log_mu);
    rest.swap(partial);
  }
  if (!rest.empty()) emit_line(rest + "\n");
}

void SolveContext::call_polling() {
  if (!cb) return;
  CbData d;
  d.ctx = this;
  d.where = XRV_CB_POLLING;
  call_user(this, d);
}

bool SolveContext::on_progress(int where, const CbInfo &info, void *engine, CbFill fill, void *fill_arg) {
  stopping();
  if (time_left() <= info.stop_cost) request_stop(StopReason::TimeLimit);
  if (where == XRV_CB_MIP && has_bestbd && std::fabs(info.objbnd) < XRV_INFINITY &&
      (sense > 0 ? info.objbnd >= bestbd_stop : info.objbnd <= bestbd_stop) && bound_is_models())
    request_stop(StopReason::BestBound);
  // IterationLimit counts the LP iterations of a whole search: the engines
  // limit each LP of it only.
  if (where == XRV_CB_MIP && env && !std::isnan(info.itrcnt) &&
      info.itrcnt >= env->getd(param_ids().IterationLimit))
    request_stop(StopReason::IterationLimit);
  if (stop.load() == 0 && cb && info.report) {
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - t0)
                            .count();
    const int64_t tick = (int64_t)(kTickSeconds * 1e9);
    int64_t last = last_tick_ns.load();
    // The first report always gets through; later ones once per tick.
    bool due = !ticked.exchange(true) || now - last >= tick;
    if (due && last_tick_ns.compare_exchange_strong(last, now)) {
      CbData d;
      d.ctx = this;
      d.where = iis ? XRV_CB_IIS : where;
      d.info = iis ? iis_info : info;
      if (!iis && fill) fill(d.info, fill_arg);
      d.engine = engine;
      d.solcount = solcount.load();
      call_user(this, d);
    }
  }
  return stop.load() != 0;
}

double SolveContext::objective_of(const double *x) const {
  return objective_value(*store, x);
}

void SolveContext::on_incumbent(const std::vector<double> &x, double o, const CbInfo &info,
                                void *engine, bool quiet) {
  if ((int)x.size() != numvars) return;
  CbData d;
  {
    std::lock_guard<std::mutex> lock(sol_mu);
    improving.emplace_back(o, x);
    while (improving.size() > pool_cap) improving.pop_front();
    if (!has_best || (sense > 0 ? o < best : o > best)) best = o;
    has_best = true;
    d.best = best;
    d.solcount = ++solcount;
  }
  if (cb && !quiet) {
    d.ctx = this;
    d.where = XRV_CB_MIPSOL;
    d.info = info;
    d.sol = &x;
    d.solobj = o;
    d.engine = engine;
    call_user(this, d);
  }
}

void SolveContext::on_candidate(const std::vector<double> &x, double o, const CbInfo &info,
                                void *engine) {
  if (!cb || (int)x.size() != numvars) return;
  CbData d;
  {
    std::lock_guard<std::mutex> lock(sol_mu);
    d.best = (!has_best || (sense > 0 ? o < best : o > best)) ? o : best;
    d.solcount = solcount.load() + 1;
  }
  d.ctx = this;
  d.where = XRV_CB_MIPSOL;
  d.info = info;
  d.sol = &x;
  d.solobj = o;
  d.engine = engine;
  call_user(this, d);
}

void SolveContext::on_report(int where, const CbInfo &info, void *engine) {
  stopping();
  if (!cb || stop.load() != 0) return;
  CbData d;
  d.ctx = this;
  d.where = where;
  d.info = info;
  d.engine = engine;
  call_user(this, d);
}

void SolveContext::on_node(const CbInfo &info, void *engine) {
  if (!cb) return;
  CbData d;
  d.ctx = this;
  d.where = XRV_CB_MIPNODE;
  d.info = info;
  d.engine = engine;
  d.solcount = solcount.load();
  call_user(this, d);
}

XRVmodel *cbdata_model(void *cbdata) {
  CbData *d = live(cbdata);
  return d ? d->ctx->model : nullptr;
}

}  // namespace xrv

using namespace xrv;

namespace {

// Item types as XRVgetcbwhatinfo reports them.
enum : int { T_INT = 1, T_DBL = 2, T_STR = 3 };

bool what_info(int what, int *type, int *size) {
  *size = 0;
  switch (what) {
    case XRV_CB_PRE_COLDEL: case XRV_CB_PRE_ROWDEL: case XRV_CB_PRE_SENCHG:
    case XRV_CB_PRE_BNDCHG: case XRV_CB_PRE_COECHG:
    case XRV_CB_SPX_ISPERT:
    case XRV_CB_MIP_SOLCNT: case XRV_CB_MIP_CUTCNT: case XRV_CB_MIP_OPENSCENARIOS:
    case XRV_CB_MIP_PHASE:
    case XRV_CB_MIPSOL_SOLCNT: case XRV_CB_MIPSOL_OPENSCENARIOS: case XRV_CB_MIPSOL_PHASE:
    case XRV_CB_MIPNODE_STATUS: case XRV_CB_MIPNODE_SOLCNT: case XRV_CB_MIPNODE_BRVAR:
    case XRV_CB_MIPNODE_OPENSCENARIOS: case XRV_CB_MIPNODE_PHASE:
    case XRV_CB_BARRIER_ITRCNT:
    case XRV_CB_MULTIOBJ_OBJCNT: case XRV_CB_MULTIOBJ_SOLCNT:
    case XRV_CB_IIS_CONSTRMIN: case XRV_CB_IIS_CONSTRMAX: case XRV_CB_IIS_CONSTRGUESS:
    case XRV_CB_IIS_BOUNDMIN: case XRV_CB_IIS_BOUNDMAX: case XRV_CB_IIS_BOUNDGUESS:
      *type = T_INT;
      return true;
    case XRV_CB_SPX_ITRCNT: case XRV_CB_SPX_OBJVAL: case XRV_CB_SPX_PRIMINF:
    case XRV_CB_SPX_DUALINF:
    case XRV_CB_MIP_OBJBST: case XRV_CB_MIP_OBJBND: case XRV_CB_MIP_NODCNT:
    case XRV_CB_MIP_NODLFT: case XRV_CB_MIP_ITRCNT:
    case XRV_CB_MIPSOL_OBJ: case XRV_CB_MIPSOL_OBJBST: case XRV_CB_MIPSOL_OBJBND:
    case XRV_CB_MIPSOL_NODCNT:
    case XRV_CB_MIPNODE_OBJBST: case XRV_CB_MIPNODE_OBJBND: case XRV_CB_MIPNODE_NODCNT:
    case XRV_CB_RUNTIME: case XRV_CB_WORK:
    case XRV_CB_BARRIER_PRIMOBJ: case XRV_CB_BARRIER_DUALOBJ: case XRV_CB_BARRIER_PRIMINF:
    case XRV_CB_BARRIER_DUALINF: case XRV_CB_BARRIER_COMPL:
      *type = T_DBL;
      return true;
    case XRV_CB_MIPSOL_SOL: case XRV_CB_MIPNODE_REL: case XRV_CB_MULTIOBJ_SOL:
      *type = T_DBL;
      *size = 1;
      return true;
    case XRV_CB_MSG_STRING:
      *type = T_STR;
      return true;
    default:
      return false;
  }
}

int bad_cbdata() {
  set_global_error("Invalid callback data (it is valid only during the callback that received it)");
  return XRV_ERROR_INVALID_ARGUMENT;
}

}  // namespace

extern "C" {

int XRVsetcallbackfunc(XRVmodel *model, XRVcallback cb, void *usrdata) {
  if (int rc = check_model(model)) return rc;
  // A solve that runs keeps the callback it started with.
  model->cb = cb;
  model->cb_usrdata = usrdata;
  return 0;
}

void XRVsetsignal(XRVmodel *model) {
  if (!registry_alive(model, Kind::Model)) {
    set_global_error(model ? "Model is not valid (freed or not created by this library)"
                           : "No model given (NULL)");
    return;
  }
  model->sigint_armed.store(true);
}

// Callable from any thread: it only raises a flag that the running solve
// reads at its interrupt checks.  Without a solve running it does nothing, so
// a stray request cannot stop a later solve.
void XRVterminate(XRVmodel *model) {
  if (!registry_alive(model, Kind::Model)) {
    set_global_error(model ? "Model is not valid (freed or not created by this library)"
                           : "No model given (NULL)");
    return;
  }
  if (model->solving.load()) model->terminate_requested.store(true);
}

int XRVgetcbwhatinfo(void *cbdata, int what, int *typeP, int *sizeP) {
  if (!live(cbdata)) return bad_cbdata();
  if (!typeP || !sizeP)
    return fail_cb(cbdata, XRV_ERROR_NULL_ARGUMENT, "No address given for the type or size");
  int type = 0, size = 0;
  if (!what_info(what, &type, &size))
    return fail_cb(cbdata, XRV_ERROR_INVALID_ARGUMENT, format("Unknown callback item %d", what));
  *typeP = type;
  *sizeP = size;
  return 0;
}

// Each item is served at the where code of its group (the thousands of its
// code); RUNTIME and WORK at every where code.  An item the engine did not report at this callback point is
// "not available" (XRV_ERROR_DATA_NOT_AVAILABLE).
int XRVcbget(void *cbdata, int where, int what, void *resultP) {
  CbData *d = live(cbdata);
  if (!d) return bad_cbdata();
  if (!resultP) return fail_cb(cbdata, XRV_ERROR_NULL_ARGUMENT, "No address given for the result");
  if (where != d->where)
    return fail_cb(cbdata, XRV_ERROR_INVALID_ARGUMENT,
                   format("Callback where code %d given, but the callback is at %d", where,
                          d->where));
  int type = 0, size = 0;
  if (!what_info(what, &type, &size))
    return fail_cb(cbdata, XRV_ERROR_INVALID_ARGUMENT, format("Unknown callback item %d", what));
  const bool general = what == XRV_CB_RUNTIME || what == XRV_CB_WORK;
  if (!general && what / 1000 != d->where)
    return fail_cb(cbdata, XRV_ERROR_DATA_NOT_AVAILABLE,
                   format("Callback item %d belongs to where %d; this callback is at where %d", what,
                          what / 1000, d->where));
  SolveContext *ctx = d->ctx;
  const CbInfo &in = d->info;
  auto dbl = [&](double v) {
    if (std::isnan(v)) return -1;
    *static_cast<double *>(resultP) = v;
    return 0;
  };
  auto integer = [&](int v) {
    if (v < 0) return -1;
    *static_cast<int *>(resultP) = v;
    return 0;
  };
  auto vec = [&](const double *v) {
    if (!v) return -1;
    std::memcpy(resultP, v, (size_t)ctx->cbvars * sizeof(double));
    return 0;
  };
  auto best = [&]() {
    std::lock_guard<std::mutex> lock(ctx->sol_mu);
    return ctx->has_best ? ctx->best : (ctx->sense > 0 ? XRV_INFINITY : -XRV_INFINITY);
  };
  const int phase = in.phase >= 0 ? in.phase : XRV_PHASE_MIP_SEARCH;
  int rc = -1;
  switch (what) {
    case XRV_CB_RUNTIME: case XRV_CB_WORK: rc = dbl(ctx->elapsed()); break;
    case XRV_CB_MSG_STRING:
      *static_cast<const char **>(resultP) = d->msg ? d->msg : "";
      rc = 0;
      break;
    case XRV_CB_PRE_COLDEL: rc = integer(in.pre_coldel); break;
    case XRV_CB_PRE_ROWDEL: rc = integer(in.pre_rowdel); break;
    case XRV_CB_PRE_SENCHG: rc = integer(in.pre_senchg); break;
    case XRV_CB_PRE_BNDCHG: rc = integer(in.pre_bndchg); break;
    case XRV_CB_PRE_COECHG: rc = integer(in.pre_coechg); break;
    case XRV_CB_SPX_ITRCNT: rc = dbl(in.itrcnt); break;
    case XRV_CB_SPX_OBJVAL: rc = dbl(in.objval); break;
    case XRV_CB_SPX_PRIMINF: rc = dbl(in.priminf); break;
    case XRV_CB_SPX_DUALINF: rc = dbl(in.dualinf); break;
    case XRV_CB_SPX_ISPERT: rc = integer(in.ispert); break;
    case XRV_CB_BARRIER_ITRCNT: rc = integer(in.bar_itrcnt); break;
    case XRV_CB_BARRIER_PRIMOBJ: rc = dbl(in.bar_primobj); break;
    case XRV_CB_BARRIER_DUALOBJ: rc = dbl(in.bar_dualobj); break;
    case XRV_CB_BARRIER_PRIMINF: rc = dbl(in.priminf); break;
    case XRV_CB_BARRIER_DUALINF: rc = dbl(in.dualinf); break;
    case XRV_CB_BARRIER_COMPL: rc = dbl(in.bar_compl); break;
    case XRV_CB_MIP_OBJBST: case XRV_CB_MIPNODE_OBJBST: rc = dbl(best()); break;
    case XRV_CB_MIP_OBJBND: case XRV_CB_MIPSOL_OBJBND: case XRV_CB_MIPNODE_OBJBND:
      // Where the engine knows no bound of the model (before its search,
      // over a box, or in a run that took a lazy constraint other than as
      // given: bound_is_models): -infinity minimizing, +infinity
      // maximizing.
      rc = dbl(std::isnan(in.objbnd) || !ctx->bound_is_models() ? (ctx->sense > 0 ? -XRV_INFINITY : XRV_INFINITY)
                                                                : in.objbnd);
      break;
    case XRV_CB_MIP_NODCNT: case XRV_CB_MIPSOL_NODCNT: case XRV_CB_MIPNODE_NODCNT:
      rc = dbl(in.nodcnt);
      break;
    case XRV_CB_MIP_SOLCNT: case XRV_CB_MIPNODE_SOLCNT: rc = integer(ctx->solcount.load()); break;
    case XRV_CB_MIP_CUTCNT: rc = integer(in.cutcnt); break;
    case XRV_CB_MIP_NODLFT: rc = dbl(in.nodlft); break;
    case XRV_CB_MIP_ITRCNT: rc = dbl(in.itrcnt); break;
    case XRV_CB_MIP_OPENSCENARIOS: case XRV_CB_MIPSOL_OPENSCENARIOS:
    case XRV_CB_MIPNODE_OPENSCENARIOS:
      rc = integer(ctx->open_scenarios);
      break;
    case XRV_CB_MIP_PHASE: case XRV_CB_MIPSOL_PHASE: case XRV_CB_MIPNODE_PHASE:
      rc = integer(phase);
      break;
    case XRV_CB_MIPSOL_SOL: rc = vec(d->sol ? d->sol->data() : nullptr); break;
    case XRV_CB_MIPSOL_OBJ: rc = d->sol ? dbl(d->solobj) : -1; break;
    case XRV_CB_MIPSOL_OBJBST: rc = d->sol ? dbl(d->best) : -1; break;
    case XRV_CB_MIPSOL_SOLCNT: rc = d->sol ? integer(d->solcount) : -1; break;
    case XRV_CB_MIPNODE_STATUS: rc = integer(in.node_status); break;
    case XRV_CB_MIPNODE_REL: rc = vec(in.rel); break;
    case XRV_CB_MIPNODE_BRVAR:
      if (in.brvar >= -1) {
        *static_cast<int *>(resultP) = in.brvar;
        rc = 0;
      }
      break;
    case XRV_CB_MULTIOBJ_OBJCNT: rc = integer(in.mo_objcnt); break;
    case XRV_CB_MULTIOBJ_SOLCNT: rc = integer(in.mo_solcnt); break;
    case XRV_CB_MULTIOBJ_SOL: rc = vec(in.mo_sol); break;
    case XRV_CB_IIS_CONSTRMIN: rc = integer(in.iis_constrmin); break;
    case XRV_CB_IIS_CONSTRMAX: rc = integer(in.iis_constrmax); break;
    case XRV_CB_IIS_CONSTRGUESS: rc = integer(in.iis_constrguess); break;
    case XRV_CB_IIS_BOUNDMIN: rc = integer(in.iis_boundmin); break;
    case XRV_CB_IIS_BOUNDMAX: rc = integer(in.iis_boundmax); break;
    case XRV_CB_IIS_BOUNDGUESS: rc = integer(in.iis_boundguess); break;
    default: break;
  }
  if (rc == 0) return 0;
  return fail_cb(cbdata, XRV_ERROR_DATA_NOT_AVAILABLE,
                 format("Callback item %d is not available at this callback point (the engine "
                        "running the solve does not report it here)",
                        what));
}

// Lazy constraints, cuts and solutions go to the engine running the solve,
// which says where each is accepted.  An engine without them refuses.
namespace {

// A row handed in, checked as a row of the model is: the values rule
// (solvable_values.h) refuses its coefficients and finite side from 1e15
// on; a side from 1e20 on is infinite (*rhs becomes +-XRV_INFINITY).
// `what` names the row in the texts ("lazy constraint", "cut").
int check_row(void *cbdata, CbData *d, const char *what, int n, const int *ind, const double *val, char sense,
              double *rhs) {
  if (n < 0) return fail_cb(cbdata, XRV_ERROR_INVALID_ARGUMENT, "Negative number of terms");
  if (n > 0 && (!ind || !val))
    return fail_cb(cbdata, XRV_ERROR_NULL_ARGUMENT, "No index or value array given");
  for (int k = 0; k < n; ++k) {
    if (ind[k] < 0 || ind[k] >= d->ctx->cbvars)
      return fail_cb(cbdata, XRV_ERROR_INDEX_OUT_OF_RANGE,
                     format("Variable index %d out of range", ind[k]));
    if (!std::isfinite(val[k]))
      return fail_cb(cbdata, XRV_ERROR_INVALID_ARGUMENT, "Coefficient is infinite or NaN");
  }
  if (sense != XRV_LESS_EQUAL && sense != XRV_GREATER_EQUAL && sense != XRV_EQUAL)
    return fail_cb(cbdata, XRV_ERROR_INVALID_ARGUMENT, format("Invalid sense '%c'", sense));
  if (std::isnan(*rhs)) return fail_cb(cbdata, XRV_ERROR_INVALID_ARGUMENT, "Right-hand side is NaN");
  const NameList &names = d->ctx->model->store.varnames;
  for (int k = 0; k < n; ++k)
    if (std::fabs(val[k]) >= kRefusedValue)
      return fail_cb(cbdata, XRV_ERROR_NUMERIC,
                     coefficient_refusal(format("The %s has the coefficient %s for variable ", what, value_text(val[k]).c_str()) +
                                         element_label(names, ind[k])));
  *rhs = bound_value(*rhs);
  if (large_finite(*rhs))
    return fail_cb(cbdata, XRV_ERROR_NUMERIC, side_refusal(format("The right-hand side of the %s", what), *rhs));
  return 0;
}

int no_engine_actions(void *cbdata, const char *what) {
  return fail_cb(cbdata, XRV_ERROR_NOT_SUPPORTED,
                 format("%s cannot be added in this solve (the engine running it does not take "
                        "them; set LazyConstraints or PreCrush to 1 before the solve)",
                        what));
}

}  // namespace

int XRVcblazy(void *cbdata, int lazylen, int *lazyind, double *lazyval, char lazysense,
              double lazyrhs) {
  CbData *d = live(cbdata);
  if (!d) return bad_cbdata();
  if (int rc = check_row(cbdata, d, "lazy constraint", lazylen, lazyind, lazyval, lazysense, &lazyrhs))
    return rc;
  if (!d->ctx->actions) return no_engine_actions(cbdata, "Lazy constraints");
  // A side no activity meets (<= -infinity, >= +infinity, = +-infinity)
  // leaves no point: the row is the one that says so, 0 <= -1, which every
  // engine and every check takes as it is (an infinite side alone reads as
  // no side at all).
  const bool none_meets = std::fabs(lazyrhs) >= XRV_INFINITY &&
                          (lazysense == XRV_EQUAL || (lazysense == XRV_LESS_EQUAL) == (lazyrhs < 0));
  if (none_meets) {
    lazylen = 0;
    lazysense = XRV_LESS_EQUAL;
    lazyrhs = -1.0;
  }
  std::string err;
  if (int rc = d->ctx->actions->lazy(*d, lazylen, lazyind, lazyval, lazysense, lazyrhs, &err))
    return fail_cb(cbdata, rc, err);
  return 0;
}

int XRVcbcut(void *cbdata, int cutlen, int *cutind, double *cutval, char cutsense, double cutrhs) {
  CbData *d = live(cbdata);
  if (!d) return bad_cbdata();
  if (int rc = check_row(cbdata, d, "cut", cutlen, cutind, cutval, cutsense, &cutrhs)) return rc;
  if (!d->ctx->actions) return no_engine_actions(cbdata, "Cuts");
  std::string err;
  if (int rc = d->ctx->actions->cut(*d, cutlen, cutind, cutval, cutsense, cutrhs, &err))
    return fail_cb(cbdata, rc, err);
  return 0;
}

int XRVcbsolution(void *cbdata, double *solution, double *objvalP) {
  CbData *d = live(cbdata);
  if (!d) return bad_cbdata();
  if (!solution) return fail_cb(cbdata, XRV_ERROR_NULL_ARGUMENT, "No solution given");
  SolveContext *ctx = d->ctx;
  if (d->where != XRV_CB_MIP && d->where != XRV_CB_MIPSOL && d->where != XRV_CB_MIPNODE)
    return fail_cb(cbdata, XRV_ERROR_CALLBACK,
                   "Solutions can be handed in at MIP, MIPSOL and MIPNODE only");
  // The model's columns as given; further columns of the solve open.
  // Exactly XRV_UNDEFINED leaves a column open; any other value is a value,
  // and one at or beyond XRV_UNDEFINED (infinities included) lies outside
  // every bound, so the solution is infeasible and goes no further.
  std::vector<double> x((size_t)ctx->numvars, XRV_UNDEFINED);
  bool outside = false;
  for (int j = 0; j < ctx->cbvars; ++j) {
    const double v = solution[j];
    if (std::isnan(v))
      return fail_cb(cbdata, XRV_ERROR_INVALID_ARGUMENT, format("Value of variable %d is NaN", j));
    if (v != XRV_UNDEFINED && !(std::fabs(v) < XRV_UNDEFINED)) outside = true;
    x[(size_t)j] = v;
  }
  if (!ctx->actions)
    return fail_cb(cbdata, XRV_ERROR_NOT_SUPPORTED,
                   "Solutions cannot be handed to the engine running this solve");
  std::string err;
  double obj = ctx->sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
  if (outside) {
    if (objvalP) *objvalP = obj;
    return 0;
  }
  if (int rc = ctx->actions->solution(*d, x.data(), &obj, &err)) return fail_cb(cbdata, rc, err);
  if (objvalP) *objvalP = obj;
  return 0;
}

// Stops the pass of objective `objnum` (-1: the pass running) of the
// model's multi-objective solve; the solve goes on with the next pass.
int XRVcbstoponemultiobj(XRVmodel *model, void *cbdata, int objnum) {
  if (int rc = check_model(model)) return rc;
  CbData *d = live(cbdata);
  if (!d) return bad_cbdata();
  if (d->ctx->model != model)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, "The callback data belongs to another model");
  MultiObjRun *run = model->mo_run.load();
  if (!run)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                "No multi-objective solve is running (the model has one objective)");
  const int nobj = (int)run->level_of.size();
  if (objnum < -1 || objnum >= nobj)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Objective %d does not exist (the model has %d objectives)", objnum, nobj));
  const int pass = objnum < 0 ? run->current.load() : run->level_of[(size_t)objnum];
  run->stop[pass].store(true);
  return 0;
}

int XRVcbproceed(void *cbdata) {
  CbData *d = live(cbdata);
  if (!d) return bad_cbdata();
  // Outside an engine's search (POLLING before it starts, a driver between
  // solves) there is no phase to move on from.
  if (!d->ctx->actions) return 0;
  std::string err;
  if (int rc = d->ctx->actions->proceed(*d, &err)) return fail_cb(cbdata, rc, err);
  return 0;
}

}  // extern "C"
