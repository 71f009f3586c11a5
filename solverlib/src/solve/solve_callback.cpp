// Solve callbacks, terminate and Ctrl-C: the engine's events during a solve
// and the calls the user's callback makes back into the library.
//
// The library holds none of its locks while it calls the user's callback or
// the log receiver: the callback may come from an engine thread and take the
// caller's own locks.  Callback data is valid only during one call; a
// registry tells live callback data from stale or foreign pointers.
#include "solve/solve_callback.h"

#include "params/param_table.h"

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

// When a MIP dive ends, stopped or not, the engine hands each of its open
// nodes back to the node queue with the bound changes of its whole path, at
// a cost that grows with the square of the dive's depth and that no check
// interrupts: 20 s for a dive 70,000 nodes deep (unbounded integers are
// branched on without end).  A dive that deep is stopped early enough for
// that to end within the time limit.  Seconds per squared depth: measured
// 2e-10 to 5e-10 on an idle machine (more under load).  Such a dive is
// endless, so stopping it early loses nothing that it would have found.
constexpr double kDiveCleanupSeconds = 5e-10;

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

// Calls the user's callback with `d`; a non-zero answer stops the solve.
void call_user(SolveContext *ctx, CbData &d) {
  if (!ctx->cb) return;
  {
    std::lock_guard<std::mutex> lock(g_cb_mu);
    live_cbdata().insert(&d);
  }
  const int rc = ctx->cb(ctx->model, &d, d.where, ctx->usrdata);
  {
    std::lock_guard<std::mutex> lock(g_cb_mu);
    live_cbdata().erase(&d);
  }
  if (rc != 0) ctx->request_stop(StopReason::Callback);
}

double user_value(double v) {
  if (v >= kHighsInf) return XRV_INFINITY;
  if (v <= -kHighsInf) return -XRV_INFINITY;
  return v;
}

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

SignalGuard::SignalGuard(bool want) {
  if (!want || !on_main_thread()) return;
  std::lock_guard<std::mutex> lock(g_sig_mu);
  if (g_sig_users++ == 0) {
    g_sigint.store(false);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = xrv_on_sigint;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &g_prev_action);
  }
  active_ = true;
}

SignalGuard::~SignalGuard() {
  if (!active_) return;
  std::lock_guard<std::mutex> lock(g_sig_mu);
  if (--g_sig_users == 0) sigaction(SIGINT, &g_prev_action, nullptr);
}

bool SignalGuard::tripped() { return g_sigint.load(); }

// ---- the solve context ----------------------------------------------------

double SolveContext::elapsed() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double SolveContext::time_left() const {
  if (time_limit >= XRV_INFINITY) return XRV_INFINITY;
  return std::max(0.0, time_limit - elapsed());
}

void SolveContext::request_stop(StopReason r) {
  int none = 0;
  stop.compare_exchange_strong(none, (int)r);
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

void SolveContext::on_log(const std::string &text, int log_type) {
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
    if (log_type == (int)HighsLogType::kError) {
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

void SolveContext::on_interrupt_check(int where, const HighsCallbackOutput *out,
                                      HighsCallbackInput *in) {
  if (model->terminate_requested.load()) request_stop(StopReason::Terminate);
  if (sigint && SignalGuard::tripped()) request_stop(StopReason::Signal);
  if (time_limit < XRV_INFINITY) {
    double cleanup = 0.0;
    if (where == XRV_CB_MIP && out) {
      if (out->mip_node_count != dive_nodes) {
        dive_nodes = out->mip_node_count;
        dive_checks = 0;
      }
      const double d = (double)++dive_checks;
      cleanup = kDiveCleanupSeconds * d * d;
    }
    if (elapsed() + cleanup >= time_limit) request_stop(StopReason::TimeLimit);
  }
  if (where == XRV_CB_MIP && has_bestbd && out) {
    const double bd = out->mip_dual_bound;
    if (std::isfinite(bd) && (sense > 0 ? bd >= bestbd_stop : bd <= bestbd_stop))
      request_stop(StopReason::BestBound);
  }
  if (stop.load() == 0 && cb) {
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - t0)
                            .count();
    int64_t last = last_tick_ns.load();
    if (now - last >= (int64_t)(kTickSeconds * 1e9) &&
        last_tick_ns.compare_exchange_strong(last, now)) {
      CbData d;
      d.ctx = this;
      d.where = iis ? XRV_CB_POLLING : where;
      d.out = out;
      d.solcount = solcount.load();
      call_user(this, d);
    }
  }
  if (stop.load() != 0 && in) in->user_interrupt = true;
}

void SolveContext::on_incumbent(const HighsCallbackOutput *out) {
  if (!out || (int)out->mip_solution.size() != numvars) return;
  const std::vector<double> &x = out->mip_solution;
  double o = objcon;
  for (int j = 0; j < numvars; ++j) o += (*obj)[j] * x[j];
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
  if (cb) {
    d.ctx = this;
    d.where = XRV_CB_MIPSOL;
    d.out = out;
    d.sol = &x;
    d.solobj = o;
    call_user(this, d);
  }
}

void SolveContext::attach(Highs &highs) {
  highs.setCallback(
      [this](int type, const std::string &msg, const HighsCallbackOutput *out,
             HighsCallbackInput *in, void *) {
        switch (type) {
          case kCallbackLogging:
            on_log(msg, out ? (int)out->log_type : 0);
            break;
          case kCallbackSimplexInterrupt:
            on_interrupt_check(XRV_CB_SIMPLEX, out, in);
            break;
          case kCallbackIpmInterrupt:
            on_interrupt_check(XRV_CB_BARRIER, out, in);
            break;
          case kCallbackMipInterrupt:
            on_interrupt_check(XRV_CB_MIP, out, in);
            break;
          case kCallbackMipImprovingSolution:
            on_incumbent(out);
            break;
          default:
            break;
        }
      },
      nullptr);
  highs.startCallback(kCallbackSimplexInterrupt);
  highs.startCallback(kCallbackIpmInterrupt);
  if (mip) {
    highs.startCallback(kCallbackMipInterrupt);
    highs.startCallback(kCallbackMipImprovingSolution);
  }
  if (model->env->geti(param_ids().OutputFlag) != 0) highs.startCallback(kCallbackLogging);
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

int XRVcbget(void *cbdata, int where, int what, void *resultP) {
  CbData *d = live(cbdata);
  if (!d) return bad_cbdata();
  if (!resultP) return fail_cb(cbdata, XRV_ERROR_NULL_ARGUMENT, "No address given for the result");
  if (where != d->where)
    return fail_cb(cbdata, XRV_ERROR_INVALID_ARGUMENT,
                   format("Callback where code %d given, but the callback is at %d", where,
                          d->where));
  SolveContext *ctx = d->ctx;
  const HighsCallbackOutput *out = d->out;
  auto dbl = [&](double v) {
    *static_cast<double *>(resultP) = v;
    return 0;
  };
  auto integer = [&](int v) {
    *static_cast<int *>(resultP) = v;
    return 0;
  };
  const double no_best = ctx->sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
  switch (what) {
    case XRV_CB_RUNTIME:
    case XRV_CB_WORK:
      return dbl(ctx->elapsed());
    default:
      break;
  }
  switch (d->where) {
    case XRV_CB_MESSAGE:
      if (what == XRV_CB_MSG_STRING) {
        *static_cast<const char **>(resultP) = d->msg ? d->msg : "";
        return 0;
      }
      break;
    case XRV_CB_SIMPLEX:
      if (what == XRV_CB_SPX_ITRCNT && out) return dbl((double)out->simplex_iteration_count);
      break;
    case XRV_CB_BARRIER:
      if (what == XRV_CB_BARRIER_ITRCNT && out) return integer(out->ipm_iteration_count);
      break;
    case XRV_CB_MIP:
      if (!out) break;
      switch (what) {
        case XRV_CB_MIP_OBJBST: {
          std::lock_guard<std::mutex> lock(ctx->sol_mu);
          return dbl(ctx->has_best ? ctx->best : no_best);
        }
        case XRV_CB_MIP_OBJBND: return dbl(user_value(out->mip_dual_bound));
        case XRV_CB_MIP_NODCNT: return dbl((double)out->mip_node_count);
        case XRV_CB_MIP_SOLCNT: return integer(ctx->solcount.load());
        case XRV_CB_MIP_ITRCNT: return dbl((double)out->mip_total_lp_iterations);
        default: break;
      }
      break;
    case XRV_CB_MIPSOL:
      switch (what) {
        case XRV_CB_MIPSOL_SOL:
          if (d->sol) {
            std::memcpy(resultP, d->sol->data(), d->sol->size() * sizeof(double));
            return 0;
          }
          break;
        case XRV_CB_MIPSOL_OBJ: return dbl(d->solobj);
        case XRV_CB_MIPSOL_OBJBST: return dbl(d->best);
        case XRV_CB_MIPSOL_OBJBND:
          if (out) return dbl(user_value(out->mip_dual_bound));
          break;
        case XRV_CB_MIPSOL_NODCNT:
          if (out) return dbl((double)out->mip_node_count);
          break;
        case XRV_CB_MIPSOL_SOLCNT: return integer(d->solcount);
        default: break;
      }
      break;
    default:
      break;
  }
  int type = 0, size = 0;
  if (!what_info(what, &type, &size))
    return fail_cb(cbdata, XRV_ERROR_INVALID_ARGUMENT, format("Unknown callback item %d", what));
  return fail_cb(cbdata, XRV_ERROR_DATA_NOT_AVAILABLE,
                 format("Callback item %d is not available at where %d", what, d->where));
}

}  // extern "C"
