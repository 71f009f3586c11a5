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
// --idle-timeout seconds without work after which the worker exits (0: never);
//                a queue that does not answer for that long gives none
// --log          log file, appended to (default: standard error)
//
// One request at a time.  A watch thread keeps the worker's heartbeat for
// its whole life and, during a run (the read of the request's model, the
// solve and the storing of its result), polls the request: when it is
// aborted, discarded or handed to another worker, the run is stopped (the
// read ends early, the solve is terminated) and its result dropped.
// SIGTERM or SIGINT stop the worker the same way, and its request goes back
// to the queue for another worker.  A stop watch acts on the signal by
// itself: 2 s after it the worker leaves, wherever it is (an engine phase
// that looks at no stop, a queue that does not answer), whatever became of
// its request (one still wanted is requeued).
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
// The running request's stop: set by the signal itself (the watch thread
// may be waiting for the queue), and by the watch thread when the request
// is no longer wanted.
std::atomic<bool> g_cancel{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// How long a signalled worker waits for its run to stop.
constexpr std::chrono::seconds kStopGrace{2};

void on_signal(int) {
  g_stop.store(true);
  g_cancel.store(true);
}

// For the tests of the stops: TAVRIX_TEST_WORKER_HOLD=<seconds> holds each
// run that long before its solve starts.  The log says so each time, and
// an abort, a discard or a signal ends the hold as they end a solve.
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
  ~Worker() { stop_watch(); }

  // The watch thread: the heartbeat between runs, the request's poll and
  // the stops during one.
  void start_watch() { watch_ = std::thread([this] { watch_loop(); }); }
  void stop_watch() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      quit_ = true;
    }
    wake_.notify_all();
    if (watch_.joinable()) watch_.join();
  }

  // Runs one request and stores its result.
  void run(const Job &job) {
    log_->line(wid_, format("took %s", job.id.c_str()));
    Current current(this, job);
    XRVenv *env = nullptr;
    XRVmodel *model = nullptr;
    int rc = XRVemptyenvadvinternal(&env, 0, XRV_VERSION_MAJOR, XRV_VERSION_MINOR, XRV_VERSION_TECHNICAL,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::string err, newer;
    if (!rc) rc = XRVstartenv(env);
    if (rc) err = XRVgeterrormsg(env);
    if (!rc && newer_record(job.model, &newer)) {
      // Not damaged: a later version's.  It stays queued for a worker that
      // reads it.
      std::string e2;
      const bool first = store_->pass_over(job.id);
      if (store_->hand_back(wid_, job, &e2))
        log_->line(wid_, format("could not hand back %s: %s", job.id.c_str(), e2.c_str()));
      else if (first)
        log_->line(wid_, format("left %s in the queue: %s", job.id.c_str(),
                                newer_request_text(job.id, "its model is a " + newer + " record").c_str()));
      if (env) XRVfreeenv(env);
      return;
    }
    if (!rc)
      rc = decode_request_model(env, job.model, RecordCheck{RecordKind::Model, job.id, job.older_formats},
                                &g_cancel, &model, &err);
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
      current.set_model(model);
      if (const auto hold = held_solve(); hold.count() > 0 && !g_cancel.load()) {
        current.phase("holding");
        log_->line(wid_, format("holding %s for %g s before its solve (TAVRIX_TEST_WORKER_HOLD)", job.id.c_str(),
                                hold.count()));
        std::unique_lock<std::mutex> lock(mu_);
        // Looked at every 100 ms as well: a signal sets g_cancel without a
        // notification.
        const auto until = std::chrono::steady_clock::now() + hold;
        while (!g_cancel.load() && std::chrono::steady_clock::now() < until)
          wake_.wait_for(lock, std::min<std::chrono::duration<double>>(until - std::chrono::steady_clock::now(),
                                                                       std::chrono::milliseconds(100)));
      }
      if (!g_cancel.load()) {
        current.phase("solving");
        rc = XRVoptimize(model);
        if (rc) err = XRVgetmerrormsg(model);
      }
    }
    const char *stopped_in = current.doing();
    current.phase("storing the result of");
    if (unwanted_.load()) {
      store_->drop(wid_, job);
      log_->line(wid_, format("dropped %s: aborted, discarded or handed to another worker", job.id.c_str()));
    } else if (g_stop.load()) {
      // Stopped by a signal: the request goes back to the queue when the
      // worker unregisters.
      log_->line(wid_, format("stopped while %s %s; it goes back to the queue", stopped_in, job.id.c_str()));
    } else {
      std::string json, stored, e2;
      int status = XRV_BATCH_COMPLETED;
      if (!rc && (rc = json_solution_text(model, json))) err = XRVgetmerrormsg(model);
      if (!rc) rc = encode_solution(json, job.id, &stored, &err);
      if (rc) {
        status = XRV_BATCH_FAILED;
        if (err.empty()) err = format("Error %d", rc);  // a failure always says what it was
      }
      bool kept = false;
      int frc = store_->finish(wid_, job, status, rc, err, stored, &kept, &e2);
      if (frc)
        log_->line(wid_, format("could not store the result of %s: %s", job.id.c_str(), e2.c_str()));
      else if (!kept)
        log_->line(wid_, format("dropped %s: aborted, discarded or handed to another worker", job.id.c_str()));
      else if (status == XRV_BATCH_COMPLETED)
        log_->line(wid_, format("solved %s", job.id.c_str()));
      else
        log_->line(wid_, format("failed %s: error %d: %s", job.id.c_str(), rc, err.c_str()));
    }
    current.set_model(nullptr);
    if (model) XRVfreemodel(model);
    if (env) XRVfreeenv(env);
  }

  // The last line of a worker that leaves because its run did not stop
  // within the grace after a signal.
  std::string leaving_text() {
    std::lock_guard<std::mutex> lock(mu_);
    const std::string late = format("(it did not stop within %lld s of the signal)", (long long)kStopGrace.count());
    if (!running_) return "";
    if (unwanted_.load())
      return format("dropped %s: aborted, discarded or handed to another worker %s", watched_.id.c_str(),
                    late.c_str());
    return format("stopped while %s %s; it goes back to the queue %s", phase_, watched_.id.c_str(), late.c_str());
  }

 private:
  // The run the watch thread looks after, for as long as run() is in it.
  class Current {
   public:
    Current(Worker *w, const Job &job) : w_(w) {
      std::lock_guard<std::mutex> lock(w_->mu_);
      w_->watched_.id = job.id;
      w_->watched_.epoch = job.epoch;
      w_->running_ = true;
      ++w_->run_seq_;
      w_->phase_ = "reading";
      w_->unwanted_.store(false);
      g_cancel.store(g_stop.load());
    }
    ~Current() {
      std::lock_guard<std::mutex> lock(w_->mu_);
      w_->running_ = false;
      w_->model_ = nullptr;
      g_cancel.store(g_stop.load());
    }
    void set_model(XRVmodel *m) {
      std::lock_guard<std::mutex> lock(w_->mu_);
      w_->model_ = m;
    }
    void phase(const char *p) {
      std::lock_guard<std::mutex> lock(w_->mu_);
      w_->phase_ = p;
    }
    const char *doing() {
      std::lock_guard<std::mutex> lock(w_->mu_);
      return w_->phase_;
    }

   private:
    Worker *w_;
  };

  void watch_loop() {
    using clock = std::chrono::steady_clock;
    clock::time_point last_beat{};
    std::unique_lock<std::mutex> lock(mu_);
    while (!quit_) {
      wake_.wait_for(lock, std::chrono::milliseconds(100));
      if (quit_) break;
      const bool running = running_;
      const uint64_t seq = run_seq_;
      const Job job = watched_;
      lock.unlock();
      std::string e2;
      bool wanted = true;
      if (running) {
        // A hiccup of the queue keeps the run going: only an answer stops it.
        if (store_->watch(wid_, job, &wanted, &e2) != 0) wanted = true;
        last_beat = clock::now();
      } else if (clock::now() - last_beat >= std::chrono::seconds(1)) {
        if (store_->heartbeat(wid_, &e2) == 0) last_beat = clock::now();
      }
      lock.lock();
      if (!wanted && running_ && run_seq_ == seq) {  // the answer is about the run still going
        unwanted_.store(true);
        g_cancel.store(true);
      }
      if (g_stop.load() && running_) g_cancel.store(true);
      if (g_cancel.load()) {
        // Raised again at each look: a solve that starts just after one
        // still sees it.
        if (model_) XRVterminate(model_);
        wake_.notify_all();
      }
    }
  }

  QueueStore *store_;
  std::string wid_;
  Options opt_;
  Log *log_;
  std::thread watch_;
  std::mutex mu_;
  std::condition_variable wake_;  // the watch thread's pace, the hold's end
  bool quit_ = false;
  // The run, under mu_.
  bool running_ = false;
  uint64_t run_seq_ = 0;          // counts the runs: an answer about an earlier one is no answer
  Job watched_;                   // its ID and epoch
  XRVmodel *model_ = nullptr;     // from the end of its read to its end
  const char *phase_ = "";
  std::atomic<bool> unwanted_{false};  // aborted, discarded or handed on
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
  worker.start_watch();
  // The stop watch: after a signal, the worker leaves within the grace
  // wherever it is, also when the queue does not answer (the watch thread
  // may be waiting for it).
  std::atomic<bool> finished{false};
  std::thread stop_watch([&] {
    while (!g_stop.load() && !finished.load()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    while (!finished.load() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (finished.load()) return;
    const std::string last = worker.leaving_text();
    if (!last.empty()) log.line(wid, last);
    store->leave_now(wid, 0.5);
    log.line(wid, format("stopped (it did not stop within %lld s of the signal)", (long long)kStopGrace.count()));
    ::_exit(0);
  });
  using clock = std::chrono::steady_clock;
  auto idle_since = clock::now();
  auto answered = idle_since;  // the queue's last answer to a take
  auto last_reap = clock::time_point();
  bool left = false, unanswered = false;
  std::string last_error;
  const auto idle_for = [&](clock::time_point since) {
    return opt.idle_timeout > 0 && clock::now() - since >= std::chrono::duration<double>(opt.idle_timeout);
  };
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
      // A queue that has not answered for the whole idle timeout (its
      // directory removed, its server gone) gives no work either: the
      // worker, which holds no request, leaves.
      if ((unanswered = idle_for(answered))) break;
      for (int i = 0; i < 10 && !g_stop.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    answered = clock::now();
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
        bool kept = false;
        store->finish(wid, job, XRV_BATCH_FAILED, code, what, "", &kept, &e2);
        log.line(wid, format("failed %s: error %d: %s", job.id.c_str(), code, what.c_str()));
      }
      idle_since = answered = clock::now();
      continue;
    }
    if (idle_for(idle_since)) {
      if (store->leave_if_idle(wid, &left, &err) == 0 && left) break;
    }
  }
  worker.stop_watch();
  if (!left) store->unregister_worker(wid);
  log.line(wid, left ? "idle; exiting" : unanswered ? "idle, the queue not answering; exiting" : "stopped");
  finished.store(true);
  stop_watch.join();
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
