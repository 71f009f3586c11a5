// The batch queue: where requests wait, run and keep their results.
//
// Two stores implement one interface and one state machine:
//   - RedisStore (redis_store.cpp): a Redis or Valkey server named by the
//     parameter ZRManager (redis://[user:password@]host:port[/db]); workers on
//     any machine that reaches it.
//   - DirStore (dir_store.h, its parts in the dir_*.cpp files): a local
//     directory (ZRManager empty or file:///path); file locks make every
//     change atomic; a worker process is started on the first submit when
//     none is alive.
//
// The state machine (status values are XRV_BATCH_*):
//
//   CREATED --submit--> SUBMITTED --worker--> COMPLETED | FAILED
//                         |  ^
//                  abort  |  | retry (from ABORTED or FAILED)
//                         v  |
//                        ABORTED
//
// A request is written whole in CREATED and only then, in one atomic step,
// made SUBMITTED and put in the pending queue: a submit that dies half-way
// leaves nothing a worker would take.  SUBMITTED covers both waiting and
// running.  Every request carries an epoch that abort, retry, discard and
// the requeueing of a dead worker's request increase; a worker finishes a
// request only while the epoch it took it with still holds, so a late
// result of an aborted or requeued run is dropped, never stored over a newer
// state.  Discarding deletes the request's model and solution and leaves a
// tombstone, so later queries say the request was discarded (also when its
// data is put back: the tombstone is looked at first).
//
// A request taken by workers that all died before they finished it (a model
// that brings its worker down) is not handed out forever: the claim that
// would make kMaxAttempts + 1 fails it instead (XRV_ERROR_ZRWORKER,
// kAbandonedText).  Retry starts the count again.
//
// The queue never loses a request silently: an entry a worker takes out of
// the queue without running it (its request is gone, finished, or its
// record cannot be read) is reported through note(), and the worker logs
// it; a request that cannot be run is FAILED with a text.  A request
// written by a newer version of the library (a record format this one does
// not know) is neither run nor failed: it is left in the queue for a worker
// that reads it, and reported once a minute by each worker that meets it.
//
// Every call answers 0 or an XRV_ERROR_* code with the text in *err.  Texts
// never contain a password.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xrv {

constexpr int kMaxAttempts = 3;
constexpr const char *kAbandonedText =
    "Batch request abandoned: the workers that took it stopped 3 times before it was solved";

// Where the queue is, parsed from ZRManager (manager.cpp).
struct Manager {
  enum Kind { Dir, Redis } kind = Dir;
  std::string path;               // Dir: the queue's root directory
  std::string host;               // Redis
  int port = 6379;
  int db = 0;
  std::string user, password;     // Redis; password is a secret
  // The URL without credentials, for messages and for starting workers.
  std::string display() const;
};

// Parses `url` (ZRManager).  Empty: the default directory.  `access_id` and
// `secret` (ZRAPIAccessID, ZRAPISecret) give the user and password when the
// URL has none.
int parse_manager(const std::string &url, const std::string &access_id, const std::string &secret,
                  Manager *out, std::string *err);
// The default queue directory: $XDG_CACHE_HOME/tavrixpy/batch, else
// ~/.cache/tavrixpy/batch.
std::string default_queue_dir();

struct RequestState {
  int status = 0;         // XRV_BATCH_*
  int errcode = 0;        // the solve's error code (FAILED), else 0
  std::string errmsg;     // its text
};

// The record format a request written now declares (its `records` field):
// its model and solution are bound to it (request_codec.h).  A request
// without the field was written before, and records of the older formats
// still read for it.
constexpr int kBoundRecords = 3;

// A request as a worker takes it.
struct Job {
  std::string id;
  int64_t epoch = 0;
  std::string model;      // compressed model file (with its parameters)
  bool older_formats = false;  // written before records were bound to requests
};

// The stored solution of a COMPLETED request, as the store found it.
struct StoredSolution {
  std::string record;     // as encode_solution made it; empty when missing
  int64_t epoch = 0;      // the epoch it was stored in
  bool older_formats = false;
  std::string damage;     // why the store would not read it (too long), else empty
};

class QueueStore {
 public:
  virtual ~QueueStore() = default;

  // ---- the submitting and querying side
  // Writes the request in CREATED, then makes it SUBMITTED and queues it in
  // one atomic step.
  virtual int submit(const std::string &id, const std::string &model, std::string *err) = 0;
  // The request's state.  A SUBMITTED request that is neither queued nor
  // running (its stored status was changed) is queued again here, so that it
  // never waits for ever.  One whose stored state the queue never writes
  // (damaged) reads as FAILED with XRV_ERROR_ZRWORKER and a text that says
  // so: abort refuses it as finished, retry queues it again at an epoch no
  // run holds, discard removes it, and a worker that meets it in the queue
  // fails it with that text.
  virtual int state(const std::string &id, RequestState *st, std::string *err) = 0;
  virtual int abort(const std::string &id, std::string *err) = 0;
  virtual int retry(const std::string &id, std::string *err) = 0;
  virtual int discard(const std::string &id, std::string *err) = 0;
  // The stored solution of a COMPLETED request.  One longer than the
  // solution the worker stored is not read (out->damage says so).
  virtual int solution(const std::string &id, StoredSolution *out, std::string *err) = 0;
  // A COMPLETED request whose stored solution is damaged becomes FAILED
  // with errcode and errmsg, unless its epoch moved on meanwhile (a retry).
  virtual int fail_completed(const std::string &id, int64_t epoch, int errcode, const std::string &errmsg,
                             std::string *err) = 0;

  // ---- the worker side
  // Registers the worker `wid` as alive (until unregister or death).
  virtual int register_worker(const std::string &wid, std::string *err) = 0;
  // Takes the oldest pending request, waiting up to `wait_s` seconds;
  // *got false when none came.  Requests this worker passed over (see
  // pass_over) are left where they are.
  virtual int take(const std::string &wid, double wait_s, Job *job, bool *got, std::string *err) = 0;
  // Keeps the worker alive (heartbeat) between runs.  Called from the
  // worker's watch thread, so a store serves it on a connection of its own.
  virtual int heartbeat(const std::string &wid, std::string *err) = 0;
  // Keeps the worker alive and tells whether the request it runs is still
  // wanted (not aborted, discarded or requeued).  Called from the watch
  // thread for the whole run (its model's read included), on the same
  // connection as heartbeat.
  virtual int watch(const std::string &wid, const Job &job, bool *wanted, std::string *err) = 0;
  // Stores the result of a run: COMPLETED with `solution` (as
  // encode_solution made it), or FAILED with errcode and errmsg (never 0
  // and empty).  A run whose epoch no longer holds is dropped: *stored
  // says which.
  virtual int finish(const std::string &wid, const Job &job, int status, int errcode,
                     const std::string &errmsg, const std::string &solution, bool *stored, std::string *err) = 0;
  // Ends a run without a result (its request was aborted, discarded or
  // handed on meanwhile): the request's state is left as it is.
  virtual void drop(const std::string &wid, const Job &job) = 0;
  // Gives a taken request back, uncounted, at its place in the queue: its
  // model is of a newer format than this worker reads.  The worker passes
  // over it from then on (pass_over).
  virtual int hand_back(const std::string &wid, const Job &job, std::string *err) = 0;
  // Puts the requests of dead workers back in the queue, and those this
  // worker's own entries name while it runs none (it is called between
  // runs): a state put back from a backup taken during a run is run again.
  virtual int reap(const std::string &wid, std::string *err) = 0;
  // An idle worker leaves when no request is pending: it unregisters
  // (*left true) atomically with that check, so a request submitted at the
  // same moment either is seen here or sees the worker gone (and, in the
  // directory store, starts a new one).
  virtual int leave_if_idle(const std::string &wid, bool *left, std::string *err) = 0;
  // Unregisters the worker; requests it still holds go back to the queue.
  virtual void unregister_worker(const std::string &wid) = 0;
  // The same from another thread while the worker's own may be anywhere,
  // in a call of this store included (a worker that leaves because its
  // run did not stop after a signal): it waits at most about `wait_s`
  // seconds for the queue, and leaves its requests to the reap of others
  // when it cannot have it.
  virtual void leave_now(const std::string &wid, double wait_s) = 0;

  // Where take() reports what it did besides handing out a request: an
  // entry it dropped and why, a request it failed.  One line each.
  void on_note(std::function<void(const std::string &)> f) { note_ = std::move(f); }

  // Requests of a newer format that this worker leaves in the queue for a
  // minute at a time; true when `id` is not yet one (the caller reports it).
  bool pass_over(const std::string &id) {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = passed_.begin(); it != passed_.end();)
      it = now - it->second >= kPassOver ? passed_.erase(it) : std::next(it);
    return passed_.emplace(id, now).second;
  }
  bool passed_over(const std::string &id) const {
    auto it = passed_.find(id);
    return it != passed_.end() && std::chrono::steady_clock::now() - it->second < kPassOver;
  }

 protected:
  void note(const std::string &text) {
    if (note_) note_(text);
  }

 private:
  static constexpr std::chrono::seconds kPassOver{60};
  std::function<void(const std::string &)> note_;
  std::map<std::string, std::chrono::steady_clock::time_point> passed_;
};

// The text of a request written by a newer version of the library.
inline std::string newer_request_text(const std::string &id, const std::string &what) {
  return "Batch request " + id + " was written by a newer version of the library (" + what +
         "); this version cannot read it";
}

// What a directory store does when a submit finds no live worker.
struct StoreOptions {
  bool start_worker = false;    // start one (submitting side)
  double idle_timeout = 60;     // seconds the started worker waits idle before it exits
};

// Opens the store `m` names; connects (Redis) or creates the directory.
int open_store(const Manager &m, const StoreOptions &opt, std::unique_ptr<QueueStore> *out, std::string *err);
int open_redis_store(const Manager &m, std::unique_ptr<QueueStore> *out, std::string *err);
int open_dir_store(const Manager &m, const StoreOptions &opt, std::unique_ptr<QueueStore> *out, std::string *err);

// Starts a worker process on the directory queue `url` (worker_spawn.cpp)
// and waits until it has registered.
int start_worker(const std::string &url, double idle_timeout, const std::string &log_path, std::string *err);

// ---- batch IDs --------------------------------------------------------------
// 128 random bits as 32 lower-case hexadecimal digits.
int new_batch_id(std::string *id, std::string *err);
// True for exactly 32 lower-case hexadecimal digits: the only form an ID
// takes before it is used as a key or a file name.
bool valid_batch_id(const std::string &id);
// 64 random bits as hex, for worker names.
std::string random_hex(int bytes);

// A name found in the queue (a file name, a list member) for a log line:
// quoted, cut at 80 characters, anything but printable ASCII shown as '?'.
std::string shown_name(const std::string &name);

// Names of the statuses, for texts.
const char *batch_status_name(int status);

}  // namespace xrv
