// The batch worker: takes requests from a queue, solves them with this
// library (the same engines as an interactive solve), stores the JSON
// solution or the error, and repeats.
//
//   tavrix-batch-worker [--manager URL] [--threads N] [--idle-timeout S]
//                       [--log FILE]
//
// --manager      the queue, as ZRManager takes it (default: the default
//                directory queue).  The password may be left out of the URL
//                and given in the environment variable TAVRIX_ZRAPISECRET
//                (user: TAVRIX_ZRAPIACCESSID), so it shows in no process list.
// --threads      most threads one solve may use (0: as the request says)
// --idle-timeout seconds without work after which the worker exits (0: never)
// --log          log file, appended to (default: standard error)
//
// One request at a time.  A watch thread keeps the worker's heartbeat and
// polls the request: when it is aborted, discarded or handed to another
// worker, the solve is terminated and its result dropped.  SIGTERM or SIGINT
// stop the worker: a running solve is terminated and its request goes back
// to the queue for another worker; a solve still running 2 s after the
// signal is left behind and the worker exits, whatever became of its
// request (one still wanted is requeued).
#include "batch/queue_store.h"
#include "batch/request_codec.h"
#include "files/solution_files.h"
#include "store/model_store.h"
#include "core/internal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace xrv {

namespace {

std::atomic<bool> g_stop{false};

// How long a signalled worker waits for its solve to stop.
constexpr std::chrono::seconds kStopGrace{2};

void on_signal(int) { g_stop.store(true); }

// For the tests of the stop: TAVRIX_TEST_WORKER_HOLD=<seconds> holds each
// solve that long before it starts, looking at no stop, as an engine phase
// that checks no clock does.
std::chrono::duration<double> held_solve() {
  const char *e = std::getenv("TAVRIX_TEST_WORKER_HOLD");
  const double s = e ? std::strtod(e, nullptr) : 0.0;
  return std::chrono::duration<double>(s > 0 && s < 3600 ? s : 0.0);
}

class Log {
 public:
  bool open(const std::string &path) {
    if (path.empty()) {
      f_ = stderr;
      return true;
    }
    f_ = std::fopen(path.c_str(), "a");
    return f_ != nullptr;
  }
  void line(const std::string &who, const std::string &text) {
    std::lock_guard<std::mutex> lock(mu_);
    char ts[32];
    std::time_t t = std::time(nullptr);
    struct tm tmv;
    localtime_r(&t, &tmv);
    std::strftime(ts, sizeof ts, "%Y-%m-%d %H:%M:%S", &tmv);
    std::fprintf(f_, "%s %s: %s\n", ts, who.c_str(), text.c_str());
    std::fflush(f_);
  }

 private:
  std::mutex mu_;
  FILE *f_ = stderr;
};

std::string worker_name() {
  char host[256] = {0};
  gethostname(host, sizeof host - 1);
  std::string h;
  for (const char *p = host; *p && h.size() < 64; ++p) {
    unsigned char c = (unsigned char)*p;
    h += (std::isalnum(c) || c == '-' || c == '_') ? (char)c : '_';
  }
  if (h.empty()) h = "host";
  return h + "-" + std::to_string((long)getpid()) + "-" + random_hex(4);
}

struct Options {
  std::string manager;
  int threads = 0;
  double idle_timeout = 0;
  std::string log;
  int ready_fd = -1;
};

const char *kUsage =
    "usage: tavrix-batch-worker [--manager URL] [--threads N] [--idle-timeout SECONDS] [--log FILE]\n"
    "  --manager URL           the batch queue: redis://[user@]host:port[/db] or file:///path\n"
    "                          (default: the default directory queue); the password may come\n"
    "                          from the environment variable TAVRIX_ZRAPISECRET\n"
    "  --threads N             most threads a solve may use (default: as each request says)\n"
    "  --idle-timeout SECONDS  exit after this long without work (default: never)\n"
    "  --log FILE              append the log to FILE (default: standard error)\n";

int parse_args(int argc, char **argv, Options *o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string *v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    std::string v;
    char *end = nullptr;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 1;
    } else if (a == "--manager") {
      if (!value(&o->manager)) return 2;
    } else if (a == "--threads") {
      if (!value(&v)) return 2;
      long n = std::strtol(v.c_str(), &end, 10);
      if (*end || n < 0 || n > 1024) return 2;
      o->threads = (int)n;
    } else if (a == "--idle-timeout") {
      if (!value(&v)) return 2;
      double t = std::strtod(v.c_str(), &end);
      if (*end || !(t >= 0)) return 2;
      o->idle_timeout = t;
    } else if (a == "--log") {
      if (!value(&o->log)) return 2;
    } else if (a == "--ready-fd") {
      if (!value(&v)) return 2;
      long n = std::strtol(v.c_str(), &end, 10);
      if (*end || n < 0) return 2;
      o->ready_fd = (int)n;
    } else {
      return 2;
    }
  }
  return 0;
}

class Worker {
 public:
  Worker(QueueStore *store, const std::string &wid, const Options &opt, Log *log)
      : store_(store), wid_(wid), opt_(opt), log_(log) {}

  // Solves one request and stores its result.
  void run(const Job &job) {
    log_->line(wid_, format("took %s", job.id.c_str()));
    XRVenv *env = nullptr;
    XRVmodel *model = nullptr;
    int rc = XRVemptyenvadvinternal(&env, 0, XRV_VERSION_MAJOR, XRV_VERSION_MINOR, XRV_VERSION_TECHNICAL,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::string err;
    if (!rc) rc = XRVstartenv(env);
    if (rc) err = XRVgeterrormsg(env);
    if (!rc)
      rc = decode_request_model(env, job.model, RecordCheck{RecordKind::Model, job.id, job.older_formats}, &model,
                                &err);
    if (!rc) {
      // The request's parameters came with its model; the worker keeps its
      // own say over output and threads.
      XRVenv *menv = XRVgetenv(model);
      XRVsetintparam(menv, "OutputFlag", 0);
      if (opt_.threads > 0) {
        int t = 0;
        XRVgetintparam(menv, "Threads", &t);
        if (t == 0 || t > opt_.threads) XRVsetintparam(menv, "Threads", opt_.threads);
      }
    }
    std::atomic<bool> unwanted{false};
    if (!rc) {
      std::mutex mu;
      std::condition_variable cv;
      bool done = false;
      std::thread watcher([&] {
        using clock = std::chrono::steady_clock;
        clock::time_point signalled{};
        std::unique_lock<std::mutex> lock(mu);
        while (!done) {
          cv.wait_for(lock, std::chrono::milliseconds(100));
          if (done) break;
          lock.unlock();
          bool wanted = true;
          std::string e2;
          if (store_->watch(wid_, job, &wanted, &e2) != 0) wanted = true;  // keep solving through a hiccup
          if (!wanted || g_stop.load()) {
            if (!wanted) unwanted.store(true);
            XRVterminate(model);
          }
          if (g_stop.load()) {
            // Stopped by a signal.  An engine may be in a phase that looks
            // at no stop (HiGHS's presolve of a set of a million members
            // runs for seconds): past the grace the worker leaves without
            // its solve, whatever became of its request meanwhile (one
            // still wanted goes back to the queue; an aborted, discarded or
            // requeued one is no longer this worker's).
            if (signalled == clock::time_point{}) {
              signalled = clock::now();
            } else if (clock::now() - signalled >= kStopGrace) {
              if (unwanted.load())
                log_->line(wid_, format("dropped %s: aborted, discarded or handed to another worker (its solve did "
                                        "not stop within %lld s of the signal)",
                                        job.id.c_str(), (long long)kStopGrace.count()));
              else
                log_->line(wid_, format("stopped while solving %s; it goes back to the queue (its solve did not "
                                        "stop within %lld s of the signal)",
                                        job.id.c_str(), (long long)kStopGrace.count()));
              store_->unregister_worker(wid_);
              log_->line(wid_, "stopped");
              ::_exit(0);
            }
          }
          lock.lock();
        }
      });
      if (const auto hold = held_solve(); hold.count() > 0) std::this_thread::sleep_for(hold);
      rc = XRVoptimize(model);
      {
        std::lock_guard<std::mutex> lock(mu);
        done = true;
      }
      cv.notify_all();
      watcher.join();
      if (rc) err = XRVgetmerrormsg(model);
    }
    if (g_stop.load() && !unwanted.load()) {
      // Stopped by a signal: the request goes back to the queue when the
      // worker unregisters.
      log_->line(wid_, format("stopped while solving %s; it goes back to the queue", job.id.c_str()));
    } else if (unwanted.load()) {
      std::string e2;
      store_->finish(wid_, job, XRV_BATCH_FAILED, 0, "", "", &e2);
      log_->line(wid_, format("dropped %s: aborted, discarded or handed to another worker", job.id.c_str()));
    } else {
      std::string json, stored, e2;
      int status = XRV_BATCH_COMPLETED;
      if (!rc && (rc = json_solution_text(model, json))) err = XRVgetmerrormsg(model);
      if (!rc) rc = encode_solution(json, job.id, &stored, &err);
      if (rc) status = XRV_BATCH_FAILED;
      int frc = store_->finish(wid_, job, status, rc, err, stored, &e2);
      if (frc)
        log_->line(wid_, format("could not store the result of %s: %s", job.id.c_str(), e2.c_str()));
      else if (status == XRV_BATCH_COMPLETED)
        log_->line(wid_, format("solved %s", job.id.c_str()));
      else
        log_->line(wid_, format("failed %s: error %d: %s", job.id.c_str(), rc, err.c_str()));
    }
    if (model) XRVfreemodel(model);
    if (env) XRVfreeenv(env);
  }

 private:
  QueueStore *store_;
  std::string wid_;
  Options opt_;
  Log *log_;
};

int worker_main(int argc, char **argv) {
  Options opt;
  if (int a = parse_args(argc, argv, &opt)) {
    if (a == 2) std::fputs(kUsage, stderr);
    return a == 1 ? 0 : 2;
  }
  Log log;
  if (!log.open(opt.log)) {
    std::fprintf(stderr, "tavrix-batch-worker: cannot open log file '%s': %s\n", opt.log.c_str(),
                 std::strerror(errno));
    return 1;
  }
  const char *user = std::getenv("TAVRIX_ZRAPIACCESSID");
  const char *secret = std::getenv("TAVRIX_ZRAPISECRET");
  Manager m;
  std::string err;
  if (parse_manager(opt.manager, user ? user : "", secret ? secret : "", &m, &err)) {
    log.line("tavrix-batch-worker", err);
    return 1;
  }
  std::unique_ptr<QueueStore> store;
  if (open_store(m, StoreOptions(), &store, &err)) {
    log.line("tavrix-batch-worker", err);
    return 1;
  }
  const std::string wid = worker_name();
  if (store->register_worker(wid, &err)) {
    log.line(wid, err);
    return 1;
  }
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  log.line(wid, format("started on %s", m.display().c_str()));
  if (opt.ready_fd >= 0) {
    ssize_t n = ::write(opt.ready_fd, "1", 1);
    (void)n;
    ::close(opt.ready_fd);
  }

  store->on_note([&log, &wid](const std::string &text) { log.line(wid, text); });
  Worker worker(store.get(), wid, opt, &log);
  using clock = std::chrono::steady_clock;
  auto idle_since = clock::now();
  auto last_reap = clock::time_point();
  bool left = false;
  std::string last_error;
  while (!g_stop.load()) {
    if (clock::now() - last_reap >= std::chrono::milliseconds(500)) {
      last_reap = clock::now();
      if (store->reap(wid, &err) && err != last_error) log.line(wid, last_error = err);
    }
    Job job;
    bool got = false;
    int taken;
    try {
      taken = store->take(wid, 0.1, &job, &got, &err);
    } catch (const std::bad_alloc &) {
      // A request that needs more memory than the worker has fails in
      // take(); anything else short of memory is tried again.
      taken = XRV_ERROR_OUT_OF_MEMORY;
      err = "Batch queue: out of memory while taking a request";
      got = false;
    }
    if (taken) {
      if (err != last_error) log.line(wid, last_error = err);
      for (int i = 0; i < 10 && !g_stop.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    last_error.clear();
    if (got) {
      // The library's internals may throw (out of memory): the request
      // fails, the worker goes on.
      int code = 0;
      std::string what;
      try {
        worker.run(job);
      } catch (const std::bad_alloc &) {
        code = XRV_ERROR_OUT_OF_MEMORY;
        what = "Out of memory";
      } catch (const std::exception &e) {
        code = XRV_ERROR_INTERNAL;
        what = e.what();
      }
      if (code) {
        std::string e2;
        store->finish(wid, job, XRV_BATCH_FAILED, code, what, "", &e2);
        log.line(wid, format("failed %s: error %d: %s", job.id.c_str(), code, what.c_str()));
      }
      idle_since = clock::now();
      continue;
    }
    if (opt.idle_timeout > 0 &&
        clock::now() - idle_since >= std::chrono::duration<double>(opt.idle_timeout)) {
      if (store->leave_if_idle(wid, &left, &err) == 0 && left) break;
    }
  }
  if (!left) store->unregister_worker(wid);
  log.line(wid, left ? "idle; exiting" : "stopped");
  return 0;
}

}  // namespace

}  // namespace xrv

// The entry point of the worker program (solverlib/worker/main.cpp).
extern "C" __attribute__((visibility("default"))) int xrv_batch_worker_main(int argc, char **argv) {
  try {
    return xrv::worker_main(argc, argv);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "tavrix-batch-worker: %s\n", e.what());
    return 1;
  }
}
