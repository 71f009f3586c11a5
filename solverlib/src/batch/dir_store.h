// The batch queue in a local directory, for one user's machine.
//
// Layout under the root (created 0700; a root owned by someone else or
// writable by others is refused):
//   lock                  flock held for every change of state
//   spawn.lock            flock held while a submit checks for a live worker
//                         (and starts one) and while an idle worker leaves
//   seq                   counter that orders the queue
//   requests/<id>/        state, model, solution (solution.json when it
//                         was stored before solutions were checked)
//   requests/.new-<id>/   a request being written (CREATED); not yet visible
//   queue/<seq>-<id>      waiting requests, oldest first by name (seq is
//                         "%020lld"; any other name that ends in -<id> is
//                         still that request's entry)
//   running/<id>          taken request: worker name and its queue entry
//   gone/<id>             tombstone of a discarded request
//   workers/<wid>.lock    flock held by each live worker for its lifetime
//   worker.log            log of the workers started by submits
//
// The kernel drops a dead process's flock, so a worker that was killed is
// seen dead at once: its taken requests go back to the queue (epoch + 1) at
// the next reap of any worker.  The counter in `seq` is only trusted when it
// holds what the queue writes there (a decimal from 0 to INT64_MAX - 1);
// anything else is repaired from the entries present, renumbering them
// when they have used up the range.  Files are replaced by rename, so a reader
// without the lock sees either the old or the new content.  IDs are checked
// to be 32 hex digits before any path is built from them.
//
// Where each part lives:
//   dir_files.cpp     reading, writing, listing and locking the queue's files
//   dir_state.cpp     a request's state file: its text, its checks, mending
//   dir_queue.cpp     queue entries, the counter, running entries, requeues
//   dir_store.cpp     opening the store; the submitting and querying side
//   dir_runs.cpp      a worker's runs: take, watch, finish, drop, hand back
//   dir_workers.cpp   workers' lives: registering, liveness, reaps, leaving
// Members whose notes say "under the lock" expect their caller to hold
// `lock`; they never take it themselves.
#pragma once
#include "batch/queue_store.h"
#include "core/internal.h"

#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

namespace xrv::dirstore {

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  Fd(Fd &&o) noexcept : fd(o.fd) { o.fd = -1; }
  Fd &operator=(Fd &&o) noexcept {
    reset();
    fd = o.fd;
    o.fd = -1;
    return *this;
  }
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// The most a file the queue writes for itself (a state, a running entry,
// the counter) can have; models and solutions are as large as they are.
constexpr int64_t kSmallFile = int64_t(1) << 20;
constexpr int64_t kAnySize = INT64_MAX;

// ---- the queue's files (dir_files.cpp; each says what it does there)
int io_fail(const std::string &what, const std::string &path, std::string *err, int code = XRV_ERROR_ZRWORKER);
int read_failed(const std::string &path, const std::string &why, std::string *err);
bool transient(int e);
int lock_path(const std::string &path, Fd *out, std::string *err);
bool read_file(const std::string &path, std::string *out, std::string *why = nullptr, int64_t limit = kSmallFile);
int write_file(const std::string &path, const std::string &data, std::string *err);
std::vector<std::string> list_dir(const std::string &dir, bool *ok = nullptr);
void remove_tree(const std::string &dir);
bool exists(const std::string &path);
bool plain_name(const std::string &s);

// A request's state file as read (dir_state.cpp).
struct State {
  int status = 0;
  int64_t epoch = 0;
  int64_t attempts = 0;
  int errcode = 0;
  int records = 0;         // kBoundRecords: its model and solution are bound to it; 0: written before
  int64_t modelsize = -1;  // bytes of the model file as submitted; -1: not known
  int64_t solutionsize = -1;  // bytes of the solution as stored; -1: not known
  std::string worker;
  std::string errmsg;
  std::string entry;       // the name of its entry in queue/ while it waits (a hint: see queued_or_running)
};

// The text of a state file: what parse_state (dir_state.cpp) reads back.
std::string state_text(const State &st);

class DirStore : public QueueStore {
 public:
  DirStore(const Manager &m, const StoreOptions &opt) : root_(m.path), url_(m.display()), opt_(opt) {}

  // ---- opening and the submitting side (dir_store.cpp)
  int open(std::string *err);
  int submit(const std::string &id, const std::string &model, std::string *err) override;
  int state(const std::string &id, RequestState *out, std::string *err) override;
  int abort(const std::string &id, std::string *err) override;
  int retry(const std::string &id, std::string *err) override;
  int discard(const std::string &id, std::string *err) override;
  int solution(const std::string &id, StoredSolution *out, std::string *err) override;
  int fail_completed(const std::string &id, int64_t epoch, int errcode, const std::string &errmsg,
                     std::string *err) override;

  // ---- a worker's runs (dir_runs.cpp)
  int take(const std::string &wid, double wait_s, Job *job, bool *got, std::string *err) override;
  int watch(const std::string &wid, const Job &job, bool *wanted, std::string *err) override;
  int finish(const std::string &wid, const Job &job, int status, int errcode, const std::string &errmsg,
             const std::string &solution, bool *stored, std::string *err) override;
  void drop(const std::string &wid, const Job &job) override;
  int hand_back(const std::string &wid, const Job &job, std::string *err) override;

  // ---- workers' lives (dir_workers.cpp)
  int register_worker(const std::string &wid, std::string *err) override;
  int heartbeat(const std::string &wid, std::string *err) override;
  int reap(const std::string &wid, std::string *err) override;
  int leave_if_idle(const std::string &wid, bool *left, std::string *err) override;
  void leave_now(const std::string &wid, double wait_s) override;
  void unregister_worker(const std::string &wid) override;

 private:
  // dir_store.cpp
  int make_root(std::string *err);

  // dir_state.cpp
  int read_state(const std::string &id, State *st, std::string *err, int *read_errno = nullptr,
                 bool *damaged = nullptr);
  State mended(const std::string &id, State st, const std::string &text);
  int write_state(const std::string &id, const State &st, std::string *err);

  // dir_queue.cpp
  bool queued_or_running(const std::string &id, const State &st);
  int enqueue(const std::string &id, State &st, std::string qname, std::string *err);
  static bool entry_of(const std::string &qname, const std::string &id);
  bool running_owner(const std::string &id, std::string *owner);
  std::string running_entry(const std::string &id);
  int requeue(const std::string &id, const std::string &owner, std::string *err);
  int next_queue_name(const std::string &id, std::string *qname, std::string *err);
  int repair_seq(long long *seq, std::string *err);
  static bool parse_seq(const std::string &text, long long *seq);
  static bool entry_seq(const std::string &qname, long long *seq);
  static bool parse_queue_name(const std::string &qname, std::string *id);
  void remove_queue_entry(const std::string &id);

  // dir_workers.cpp
  bool worker_dead(const std::string &wid);
  bool any_worker_alive();

  std::string root_;
  std::string url_;
  StoreOptions opt_;
  Fd worker_lock_;
};

}  // namespace xrv::dirstore
