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
#include "batch/queue_store.h"
#include "core/internal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace xrv {

namespace {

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

int io_fail(const std::string &what, const std::string &path, std::string *err, int code = XRV_ERROR_ZRWORKER) {
  *err = format("Batch queue: unable to %s '%s': %s", what.c_str(), path.c_str(), std::strerror(errno));
  return code;
}

int read_failed(const std::string &path, const std::string &why, std::string *err) {
  *err = format("Batch queue: unable to read '%s': %s", path.c_str(), why.c_str());
  return XRV_ERROR_ZRWORKER;
}

// Failures of the moment (descriptors, memory): what met them is tried
// again later, not given up.
bool transient(int e) { return e == EMFILE || e == ENFILE || e == ENOMEM; }

// The most a file the queue writes for itself (a state, a running entry,
// the counter) can have; models and solutions are as large as they are.
constexpr int64_t kSmallFile = int64_t(1) << 20;
constexpr int64_t kAnySize = INT64_MAX;

// An exclusive flock on `path` (created when missing), released when the
// returned descriptor closes.
int lock_path(const std::string &path, Fd *out, std::string *err) {
  Fd f(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (f.fd < 0) return io_fail("open the lock", path, err);
  while (flock(f.fd, LOCK_EX) != 0) {
    if (errno != EINTR) return io_fail("lock", path, err);
  }
  *out = std::move(f);
  return 0;
}

// Reads a whole file of the queue.  Only regular files are read, and they
// are opened without blocking: a FIFO or a device found in a file's place
// (the queue is a directory anyone with the user's rights can change) must
// not hold the reader, and with it the queue's lock, for ever.  Nor is a
// file longer than `limit` bytes read (EFBIG): what the queue wrote is
// known, and a file put in its place must not take the reader's memory.
// On failure errno tells why (EINVAL: not a regular file) and so does *why.
bool read_file(const std::string &path, std::string *out, std::string *why = nullptr,
               int64_t limit = kSmallFile) {
  Fd f(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  auto failed = [&](int e, const std::string &text) {
    if (why) *why = text.empty() ? std::strerror(e) : text;
    errno = e;
    return false;
  };
  if (f.fd < 0) return failed(errno, "");
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return failed(errno, "");
  if (!S_ISREG(st.st_mode)) return failed(EINVAL, "not a regular file");
  auto too_long = [&](long long size) {
    return failed(EFBIG, format("it has %lld bytes, more than the %lld it can have", size, (long long)limit));
  };
  if ((int64_t)st.st_size > limit) return too_long((long long)st.st_size);
  out->clear();
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(errno, "");
    }
    if (n == 0) return true;
    if ((int64_t)(out->size() + (size_t)n) > limit) return too_long((long long)(out->size() + (size_t)n));
    out->append(buf, (size_t)n);
  }
}

// Writes through a temporary file and renames it over `path`.
int write_file(const std::string &path, const std::string &data, std::string *err) {
  std::string tmp = path + ".tmp" + random_hex(4);
  Fd f(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (f.fd < 0) return io_fail("create", tmp, err);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(f.fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int rc = io_fail("write", tmp, err);
      ::unlink(tmp.c_str());
      return rc;
    }
    done += (size_t)n;
  }
  f.reset();
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int rc = io_fail("rename", tmp, err);
    ::unlink(tmp.c_str());
    return rc;
  }
  return 0;
}

// The names in `dir`; none when it cannot be listed (*ok false, errno why).
std::vector<std::string> list_dir(const std::string &dir, bool *ok = nullptr) {
  std::vector<std::string> names;
  DIR *d = ::opendir(dir.c_str());
  if (ok) *ok = d != nullptr;
  if (!d) return names;
  while (struct dirent *e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

void remove_tree(const std::string &dir) {
  DIR *d = ::opendir(dir.c_str());
  if (d) {
    while (struct dirent *e = ::readdir(d)) {
      if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
      ::unlink((dir + "/" + e->d_name).c_str());
    }
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
}

bool exists(const std::string &path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Worker names are made by the workers themselves; still, only names of
// plain characters ever become part of a path.
bool plain_name(const std::string &s) {
  if (s.empty() || s.size() > 200) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.')) return false;
  return s[0] != '.';
}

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

std::string escape(const std::string &s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string unescape(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

std::string state_text(const State &st) {
  std::string t = format("status %d\nepoch %lld\nattempts %lld\nerrcode %d\nworker %s\nerrmsg %s\n", st.status,
                         (long long)st.epoch, (long long)st.attempts, st.errcode, st.worker.c_str(),
                         escape(st.errmsg).c_str());
  if (st.records) t += format("records %d\n", st.records);
  if (st.modelsize >= 0) t += format("modelsize %lld\n", (long long)st.modelsize);
  if (st.solutionsize >= 0) t += format("solutionsize %lld\n", (long long)st.solutionsize);
  if (!st.entry.empty()) t += "entry " + st.entry + "\n";
  return t;
}

// A count as the queue writes it: decimal digits only, at most 18 (so one
// more never overflows).
bool parse_count(const std::string &text, int64_t *v) {
  if (text.empty() || text.size() > 18) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  *v = n;
  return true;
}

// False for a state the queue never writes: a status, epoch, counter of
// attempts or size that is not one of its numbers, a record format it does
// not know, a request of the bound format without the sizes its files have.
bool parse_state(const std::string &text, State *st) {
  *st = State();
  size_t pos = 0;
  bool have_status = false, sound = true;
  int64_t v = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    size_t sp = line.find(' ');
    std::string key = line.substr(0, sp), val = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (key == "status") {
      have_status = parse_count(val, &v) && v >= XRV_BATCH_CREATED && v <= XRV_BATCH_COMPLETED;
      st->status = have_status ? (int)v : 0;
    } else if (key == "epoch") {
      sound = sound && parse_count(val, &st->epoch);
    } else if (key == "attempts") {
      // Past what a take writes (it fails the request at kMaxAttempts + 1),
      // a large count still means "abandoned", never an overflow.
      if (val.size() > 18 && val.find_first_not_of("0123456789") == std::string::npos)
        st->attempts = kMaxAttempts + 1;
      else
        sound = sound && parse_count(val, &st->attempts);
    } else if (key == "errcode") {
      // An error code as the queue writes it: a number of an int, a sign
      // allowed.
      const bool minus = !val.empty() && val[0] == '-';
      const bool ok = parse_count(val.substr(minus ? 1 : 0), &v) && v <= INT32_MAX;
      sound = sound && ok;
      if (ok) st->errcode = (int)(minus ? -v : v);
    } else if (key == "worker") {
      st->worker = val;
    } else if (key == "errmsg") {
      st->errmsg = unescape(val);
    } else if (key == "records") {
      // The bound format, or a later version's (read for its status only).
      // Damaged, it is taken for the bound format, whose checks are the
      // strictest (a damaged state is mended from what it holds: mended).
      const bool ok = parse_count(val, &v) && v >= kBoundRecords && v <= INT32_MAX;
      sound = sound && ok;
      st->records = ok ? (int)v : kBoundRecords;
    } else if (key == "modelsize") {
      if (parse_count(val, &v)) st->modelsize = v;
    } else if (key == "solutionsize") {
      if (parse_count(val, &v)) st->solutionsize = v;
    } else if (key == "entry") {
      st->entry = val;  // only ever looked up when it is an entry's name of this request
    }
  }
  if (st->records == kBoundRecords &&
      (st->modelsize < 0 || (st->status == XRV_BATCH_COMPLETED && st->solutionsize < 0)))
    sound = false;
  return have_status && sound;
}

class DirStore : public QueueStore {
 public:
  DirStore(const Manager &m, const StoreOptions &opt) : root_(m.path), url_(m.display()), opt_(opt) {}

  int open(std::string *err) {
    if (int rc = make_root(err)) return rc;
    for (const char *sub : {"requests", "queue", "running", "gone", "workers"}) {
      std::string p = root_ + "/" + sub;
      if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return io_fail("create", p, err);
    }
    return 0;
  }

  int submit(const std::string &id, const std::string &model, std::string *err) override {
    const std::string tmp = root_ + "/requests/.new-" + id;
    if (::mkdir(tmp.c_str(), 0700) != 0) return io_fail("create", tmp, err);
    State st;
    st.status = XRV_BATCH_CREATED;
    st.records = kBoundRecords;
    st.modelsize = (int64_t)model.size();
    int rc = write_file(tmp + "/model", model, err);
    if (!rc) rc = write_file(tmp + "/state", state_text(st), err);
    Fd spawn;
    if (!rc && opt_.start_worker) {
      // Held until the request is queued: an idle worker that leaves takes
      // the same lock to check the queue, so it cannot miss this request.
      rc = lock_path(root_ + "/spawn.lock", &spawn, err);
      if (!rc && !any_worker_alive())
        rc = start_worker(url_, opt_.idle_timeout, root_ + "/worker.log", err);
    }
    if (!rc) {
      Fd lock;
      rc = lock_path(root_ + "/lock", &lock, err);
      if (!rc) {
        const std::string dir = root_ + "/requests/" + id;
        if (::rename(tmp.c_str(), dir.c_str()) != 0) {
          rc = io_fail("rename", tmp, err);
        } else {
          st.status = XRV_BATCH_SUBMITTED;
          st.epoch = 1;
          rc = enqueue(id, st, "", err);
          if (rc) remove_tree(dir);
        }
      }
    }
    if (rc) remove_tree(tmp);
    return rc;
  }

  int state(const std::string &id, RequestState *out, std::string *err) override {
    State st;
    bool damaged = false;
    if (int rc = read_state(id, &st, err, nullptr, &damaged)) {
      if (!damaged) return rc;
      // A state the queue never writes reads as a failure that says so: it
      // can be opened, discarded and retried (a worker that meets its entry
      // in the queue fails it with the same text).
      out->status = XRV_BATCH_FAILED;
      out->errcode = rc;
      out->errmsg = *err;
      err->clear();
      return 0;
    }
    if (st.status == XRV_BATCH_SUBMITTED && !queued_or_running(id, st)) {
      // Looked at again under the lock (a worker may have taken or finished
      // it meanwhile): a SUBMITTED request in neither place (its stored
      // status was changed) would wait for ever, so it is queued again.
      Fd lock;
      if (int rc = lock_path(root_ + "/lock", &lock, err)) return rc;
      if (int rc = read_state(id, &st, err)) return rc;
      if (st.status == XRV_BATCH_SUBMITTED && !queued_or_running(id, st)) {
        st.epoch += 1;
        st.worker.clear();
        if (int rc = enqueue(id, st, "", err)) return rc;
      }
    }
    out->status = st.status;
    out->errcode = st.errcode;
    out->errmsg = st.errmsg;
    if (st.status == XRV_BATCH_FAILED && (st.errcode == 0 || st.errmsg.empty())) {
      // Every failure the queue stores says what it was: one that does not
      // is damage, and reads as such (a retry or a discard still works).
      out->errcode = XRV_ERROR_ZRWORKER;
      out->errmsg = format("Batch request %s has a damaged state file", id.c_str());
    }
    return 0;
  }

  int abort(const std::string &id, std::string *err) override {
    Fd lock;
    if (int rc = lock_path(root_ + "/lock", &lock, err)) return rc;
    State st;
    bool damaged = false;
    if (int rc = read_state(id, &st, err, nullptr, &damaged)) {
      if (!damaged) return rc;
      st.status = XRV_BATCH_FAILED;  // as it reads (state)
    }
    if (st.status == XRV_BATCH_ABORTED) return 0;
    if (st.status != XRV_BATCH_CREATED && st.status != XRV_BATCH_SUBMITTED) {
      *err = format("Batch request %s has already finished (%s); it cannot be aborted", id.c_str(),
                    batch_status_name(st.status));
      return XRV_ERROR_INVALID_ARGUMENT;
    }
    remove_queue_entry(id);
    st.status = XRV_BATCH_ABORTED;
    st.epoch += 1;
    st.errcode = 0;
    st.errmsg.clear();
    return write_state(id, st, err);
  }

  int retry(const std::string &id, std::string *err) override {
    Fd lock;
    if (int rc = lock_path(root_ + "/lock", &lock, err)) return rc;
    State st;
    bool damaged = false;
    if (int rc = read_state(id, &st, err, nullptr, &damaged)) {
      if (!damaged) return rc;
      // It reads as failed (state), and is retried as such; an entry it
      // may still have in the queue goes (it gets a new one).
      st = mended(id, st, *err);
      remove_queue_entry(id);
    }
    if (st.status != XRV_BATCH_ABORTED && st.status != XRV_BATCH_FAILED) {
      *err = format("Batch request %s is %s; only a failed or aborted request can be retried", id.c_str(),
                    batch_status_name(st.status));
      return XRV_ERROR_INVALID_ARGUMENT;
    }
    st.status = XRV_BATCH_SUBMITTED;
    st.epoch += 1;
    st.attempts = 0;
    st.errcode = 0;
    st.errmsg.clear();
    st.worker.clear();
    return enqueue(id, st, "", err);
  }

  int discard(const std::string &id, std::string *err) override {
    Fd lock;
    if (int rc = lock_path(root_ + "/lock", &lock, err)) return rc;
    State st;
    bool damaged = false;
    if (int rc = read_state(id, &st, err, nullptr, &damaged); rc && !damaged) {
      // Discarded before: whatever was put back goes again.
      if (valid_batch_id(id) && exists(root_ + "/gone/" + id)) {
        remove_queue_entry(id);
        remove_tree(root_ + "/requests/" + id);
      }
      return rc;
    }
    remove_queue_entry(id);
    if (int rc = write_file(root_ + "/gone/" + id, "", err)) return rc;
    remove_tree(root_ + "/requests/" + id);
    return 0;
  }

  int solution(const std::string &id, StoredSolution *out, std::string *err) override {
    State st;
    if (int rc = read_state(id, &st, err)) return rc;
    if (st.status != XRV_BATCH_COMPLETED) {
      *err = format("Batch request %s has no solution: its status is %s", id.c_str(), batch_status_name(st.status));
      return XRV_ERROR_DATA_NOT_AVAILABLE;
    }
    if (st.records > kBoundRecords) {
      *err = newer_request_text(id, format("record format %d", st.records));
      return XRV_ERROR_FILE_READ;
    }
    out->epoch = st.epoch;
    out->older_formats = st.records < kBoundRecords;
    // A solution stored by this version is as long as its state says; one
    // stored before sizes were recorded is read whatever its size.
    const int64_t limit = st.solutionsize >= 0 ? st.solutionsize : kAnySize;
    const std::string dir = root_ + "/requests/" + id;
    std::string why;
    try {
      if (!read_file(dir + "/solution", &out->record, &why, limit)) {
        if (errno == EFBIG) {
          out->record.clear();
          out->damage = why;
          return 0;
        }
        if (errno != ENOENT) return read_failed(dir + "/solution", why, err);
        // No solution where one must be: checked as an empty one.  A plain
        // JSON solution is looked for only where older formats still read.
        if (out->older_formats && !read_file(dir + "/solution.json", &out->record, &why, kAnySize)) {
          if (errno != ENOENT) return read_failed(dir + "/solution.json", why, err);
          out->record.clear();
        }
      }
    } catch (const std::bad_alloc &) {
      std::string().swap(out->record);
      *err = "Out of memory";
      return XRV_ERROR_OUT_OF_MEMORY;
    }
    return 0;
  }

  int fail_completed(const std::string &id, int64_t epoch, int errcode, const std::string &errmsg,
                     std::string *err) override {
    Fd lock;
    if (int rc = lock_path(root_ + "/lock", &lock, err)) return rc;
    State st;
    if (int rc = read_state(id, &st, err)) return rc;
    if (st.status != XRV_BATCH_COMPLETED || st.epoch != epoch) return 0;
    st.status = XRV_BATCH_FAILED;
    st.errcode = errcode;
    st.errmsg = errmsg;
    if (int rc = write_state(id, st, err)) return rc;
    ::unlink((root_ + "/requests/" + id + "/solution").c_str());
    ::unlink((root_ + "/requests/" + id + "/solution.json").c_str());
    return 0;
  }

  int register_worker(const std::string &wid, std::string *err) override {
    if (!plain_name(wid)) {
      *err = "Invalid worker name";
      return XRV_ERROR_INVALID_ARGUMENT;
    }
    // Locked before it gets its final name, so no one sees it unlocked.
    const std::string tmp = root_ + "/workers/." + wid + ".new";
    Fd f(::open(tmp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (f.fd < 0) return io_fail("create", tmp, err);
    if (flock(f.fd, LOCK_EX | LOCK_NB) != 0) return io_fail("lock", tmp, err);
    const std::string path = root_ + "/workers/" + wid + ".lock";
    if (::rename(tmp.c_str(), path.c_str()) != 0) return io_fail("rename", tmp, err);
    worker_lock_ = std::move(f);
    return 0;
  }

  int take(const std::string &wid, double wait_s, Job *job, bool *got, std::string *err) override {
    *got = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_s);
    for (;;) {
      {
        Fd lock;
        if (int rc = lock_path(root_ + "/lock", &lock, err)) return rc;
        std::vector<std::string> q = list_dir(root_ + "/queue");
        std::sort(q.begin(), q.end());
        for (const std::string &qname : q) {
          // Every entry left out is reported: a request never waits for
          // ever behind an entry that silently went.
          const std::string entry = root_ + "/queue/" + qname;
          std::string id;
          if (!parse_queue_name(qname, &id)) {
            ::unlink(entry.c_str());
            note(format("removed %s from the queue: it names no request", shown_name(qname).c_str()));
            continue;
          }
          if (passed_over(id)) continue;  // a newer format: left where it is
          State st;
          std::string e2;
          int read_errno = 0;
          bool damaged = false;
          if (int rc = read_state(id, &st, &e2, &read_errno, &damaged)) {
            if (transient(read_errno)) {
              *err = e2;
              return XRV_ERROR_ZRWORKER;
            }
            ::unlink(entry.c_str());
            if (damaged) {
              // A waiting request with a damaged state fails with the text
              // it reads with, and can be retried or discarded.
              st = mended(id, st, e2);
              if (int wrc = write_state(id, st, err)) return wrc;
              note(format("failed %s: error %d: %s", id.c_str(), rc, e2.c_str()));
            } else {
              note(format("dropped %s from the queue: %s", shown_name(qname).c_str(), e2.c_str()));
            }
            continue;
          }
          if (st.status != XRV_BATCH_SUBMITTED) {
            ::unlink(entry.c_str());
            note(format("dropped %s from the queue: request %s is %s", shown_name(qname).c_str(), id.c_str(),
                        batch_status_name(st.status)));
            continue;
          }
          if (st.records > kBoundRecords) {
            // Written by a later version: left in the queue for a worker
            // that reads it.
            if (pass_over(id))
              note(format("left %s in the queue: %s", id.c_str(),
                          newer_request_text(id, format("record format %d", st.records)).c_str()));
            continue;
          }
          if (++st.attempts > kMaxAttempts) {
            st.status = XRV_BATCH_FAILED;
            st.errcode = XRV_ERROR_ZRWORKER;
            st.errmsg = kAbandonedText;
            if (int rc = write_state(id, st, err)) return rc;
            ::unlink(entry.c_str());
            note(format("failed %s: error %d: %s", id.c_str(), st.errcode, st.errmsg.c_str()));
            continue;
          }
          // The attempt counts before the model is read: a worker that dies
          // reading it (its memory) has made one.
          if (int rc = write_state(id, st, err)) return rc;
          const std::string model = root_ + "/requests/" + id + "/model";
          std::string why;
          bool read = false;
          int code = XRV_ERROR_FILE_READ;
          try {
            read = read_file(model, &job->model, &why, st.modelsize >= 0 ? st.modelsize : kAnySize);
            if (!read && (errno == EMFILE || errno == ENFILE || errno == ENOMEM)) {
              // Short of descriptors or memory for the moment: tried again
              // later, and this was no attempt.
              int rc = io_fail("read", model, err);
              --st.attempts;
              std::string e3;
              write_state(id, st, &e3);
              return rc;
            }
          } catch (const std::bad_alloc &) {
            // More than this worker's memory holds: the request fails, the
            // worker goes on.
            std::string().swap(job->model);
            code = XRV_ERROR_OUT_OF_MEMORY;
            why = "out of memory";
          }
          if (!read) {
            // This request's own fault (its model is missing, a directory, a
            // FIFO, unreadable, longer than the one submitted, or more than
            // memory holds): it fails, and the requests behind it are served.
            st.status = XRV_BATCH_FAILED;
            st.errcode = code;
            st.errmsg = format("Batch request %s cannot be solved: unable to read its model '%s': %s", id.c_str(),
                               model.c_str(), why.c_str());
            if (int rc = write_state(id, st, err)) return rc;
            ::unlink(entry.c_str());
            note(format("failed %s: error %d: %s", id.c_str(), st.errcode, st.errmsg.c_str()));
            continue;
          }
          st.worker = wid;
          st.entry.clear();
          if (int rc = write_file(root_ + "/running/" + id, wid + "\n" + qname + "\n", err)) return rc;
          if (int rc = write_state(id, st, err)) return rc;
          ::unlink(entry.c_str());
          job->id = id;
          job->epoch = st.epoch;
          job->older_formats = st.records < kBoundRecords;
          *got = true;
          return 0;
        }
      }
      if (std::chrono::steady_clock::now() >= deadline) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  int heartbeat(const std::string &, std::string *) override { return 0; }  // the worker's flock is its life

  int watch(const std::string &wid, const Job &job, bool *wanted, std::string *err) override {
    State st;
    int read_errno = 0;
    if (int rc = read_state(job.id, &st, err, &read_errno)) {
      // Gone or damaged: no longer this run's.  A failure of the moment
      // (descriptors, memory, a read error) proves nothing.
      if (read_errno != 0 && read_errno != ENOENT) return rc;
      *wanted = false;
      return 0;
    }
    *wanted = st.status == XRV_BATCH_SUBMITTED && st.epoch == job.epoch && st.worker == wid;
    return 0;
  }

  int finish(const std::string &wid, const Job &job, int status, int errcode, const std::string &errmsg,
             const std::string &solution, bool *stored, std::string *err) override {
    *stored = false;
    Fd lock;
    if (int rc = lock_path(root_ + "/lock", &lock, err)) return rc;
    std::string owner;
    if (running_owner(job.id, &owner) && owner == wid) ::unlink((root_ + "/running/" + job.id).c_str());
    State st;
    std::string e2;
    if (read_state(job.id, &st, &e2) || st.status != XRV_BATCH_SUBMITTED || st.epoch != job.epoch ||
        st.worker != wid)
      return 0;  // aborted, discarded or requeued meanwhile: the result is dropped
    if (status == XRV_BATCH_COMPLETED) {
      if (int rc = write_file(root_ + "/requests/" + job.id + "/solution", solution, err)) return rc;
      st.solutionsize = (int64_t)solution.size();
      st.errcode = 0;
      st.errmsg.clear();
    } else {
      st.errcode = errcode;
      st.errmsg = errmsg;
    }
    st.status = status;
    if (int rc = write_state(job.id, st, err)) return rc;
    *stored = true;
    return 0;
  }

  void drop(const std::string &wid, const Job &job) override {
    Fd lock;
    std::string err, owner;
    if (lock_path(root_ + "/lock", &lock, &err) == 0 && running_owner(job.id, &owner) && owner == wid)
      ::unlink((root_ + "/running/" + job.id).c_str());
  }

  int hand_back(const std::string &wid, const Job &job, std::string *err) override {
    Fd lock;
    if (int rc = lock_path(root_ + "/lock", &lock, err)) return rc;
    std::string owner;
    if (!running_owner(job.id, &owner) || owner != wid) return 0;
    State st;
    std::string e2;
    if (read_state(job.id, &st, &e2) == 0 && st.status == XRV_BATCH_SUBMITTED && st.epoch == job.epoch &&
        st.worker == wid) {
      if (st.attempts > 0) --st.attempts;
      st.worker.clear();
      std::string qname = running_entry(job.id);
      if (!entry_of(qname, job.id)) qname.clear();
      if (int rc = enqueue(job.id, st, qname, err)) return rc;
    }
    ::unlink((root_ + "/running/" + job.id).c_str());
    return 0;
  }

  int reap(const std::string &wid, std::string *err) override {
    Fd lock;
    if (int rc = lock_path(root_ + "/lock", &lock, err)) return rc;
    for (const std::string &id : list_dir(root_ + "/running")) {
      // A dead worker's, or this worker's own: it runs none between runs,
      // so an entry of its own is stale (a finish that could not be
      // stored, a state put back from a backup taken during a run).
      std::string owner;
      if (!running_owner(id, &owner) || (owner != wid && !worker_dead(owner))) continue;
      if (int rc = requeue(id, owner, err)) return rc;
    }
    for (const std::string &name : list_dir(root_ + "/workers")) {
      if (name.size() < 6 || name.compare(name.size() - 5, 5, ".lock") != 0) continue;
      std::string w = name.substr(0, name.size() - 5);
      if (w != wid && worker_dead(w)) ::unlink((root_ + "/workers/" + name).c_str());
    }
    return 0;
  }

  int leave_if_idle(const std::string &wid, bool *left, std::string *err) override {
    *left = false;
    Fd spawn;
    if (int rc = lock_path(root_ + "/spawn.lock", &spawn, err)) return rc;
    {
      // Idle when nothing waits but requests this worker leaves to workers
      // of a newer version.
      Fd lock;
      if (int rc = lock_path(root_ + "/lock", &lock, err)) return rc;
      for (const std::string &qname : list_dir(root_ + "/queue")) {
        std::string id;
        if (!parse_queue_name(qname, &id) || !passed_over(id)) return 0;
      }
    }
    unregister_worker(wid);
    *left = true;
    return 0;
  }

  void leave_now(const std::string &wid, double wait_s) override {
    // The worker's own thread may hold the queue's lock (on a descriptor of
    // its own): the lock is tried until the deadline, and without it the
    // requests stay for the reap of others (the kernel drops this worker's
    // flock when it exits).
    Fd f(::open((root_ + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (f.fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_s);
    while (flock(f.fd, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string err;
    for (const std::string &id : list_dir(root_ + "/running")) {
      std::string owner;
      if (running_owner(id, &owner) && owner == wid) requeue(id, wid, &err);
    }
    ::unlink((root_ + "/workers/" + wid + ".lock").c_str());
  }

  void unregister_worker(const std::string &wid) override {
    if (worker_lock_.fd < 0) return;
    {
      Fd lock;
      std::string err;
      if (lock_path(root_ + "/lock", &lock, &err) == 0) {
        // Requests this worker still holds go back to the queue.
        for (const std::string &id : list_dir(root_ + "/running")) {
          std::string owner;
          if (running_owner(id, &owner) && owner == wid) requeue(id, wid, &err);
        }
      }
      ::unlink((root_ + "/workers/" + wid + ".lock").c_str());
    }
    worker_lock_.reset();
  }

 private:
  int make_root(std::string *err) {
    // Parents as the user's umask makes them; the root itself private.
    std::string path;
    size_t pos = 1;
    while ((pos = root_.find('/', pos)) != std::string::npos) {
      path = root_.substr(0, pos);
      if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return io_fail("create", path, err, XRV_ERROR_FILE_WRITE);
      ++pos;
    }
    if (::mkdir(root_.c_str(), 0700) != 0 && errno != EEXIST) return io_fail("create", root_, err, XRV_ERROR_FILE_WRITE);
    struct stat st;
    if (::lstat(root_.c_str(), &st) != 0) return io_fail("inspect", root_, err, XRV_ERROR_FILE_WRITE);
    if (!S_ISDIR(st.st_mode)) {
      *err = format("Batch queue '%s' is not a directory", root_.c_str());
      return XRV_ERROR_INVALID_ARGUMENT;
    }
    if (st.st_uid != geteuid() || (st.st_mode & 022)) {
      *err = format("Refusing the batch queue directory '%s': it must belong to you and not be writable by others",
                    root_.c_str());
      return XRV_ERROR_SECURITY;
    }
    return 0;
  }

  // Under the lock, or as a first look without it: a SUBMITTED request has an
  // entry in the queue, or a running entry of the live worker its state
  // names (a dead one's is requeued at the reap of any worker, but none may
  // be running).
  bool queued_or_running(const std::string &id, const State &st) {
    std::string owner;
    if (st.worker.empty()) {
      // The entry the state names, when it is one of this request's; it may
      // have been renumbered since, so its absence proves nothing.
      if (entry_of(st.entry, id) && exists(root_ + "/queue/" + st.entry)) return true;
    } else if (running_owner(id, &owner) && owner == st.worker && !worker_dead(owner)) {
      return true;
    }
    bool listed = false;
    for (const std::string &qname : list_dir(root_ + "/queue", &listed)) {
      std::string qid;
      if (parse_queue_name(qname, &qid) && qid == id) return true;
    }
    return !listed;  // a queue that cannot be listed proves nothing
  }

  // Under the lock: writes the state of a request that waits, with the name
  // of its queue entry (`qname`, or a new one when empty), then the entry.
  int enqueue(const std::string &id, State &st, std::string qname, std::string *err) {
    if (qname.empty())
      if (int rc = next_queue_name(id, &qname, err)) return rc;
    st.entry = qname;
    if (int rc = write_state(id, st, err)) return rc;
    return write_file(root_ + "/queue/" + qname, "", err);
  }

  // True when `qname` can be the name of an entry of request `id` in queue/
  // (and a line of a state file).
  static bool entry_of(const std::string &qname, const std::string &id) {
    std::string qid;
    if (qname.empty() || qname.size() > 200 || qname[0] == '.') return false;
    for (unsigned char c : qname)
      if (c <= ' ' || c >= 0x7f || c == '/') return false;
    return parse_queue_name(qname, &qid) && qid == id;
  }

  // The worker named in running/<id>; false when there is no such entry.
  bool running_owner(const std::string &id, std::string *owner) {
    std::string run;
    if (!valid_batch_id(id) || !read_file(root_ + "/running/" + id, &run)) return false;
    *owner = run.substr(0, run.find('\n'));
    return true;
  }

  // The queue entry a running request came from (its running entry's second
  // line), or "".
  std::string running_entry(const std::string &id) {
    std::string run;
    read_file(root_ + "/running/" + id, &run);
    size_t nl = run.find('\n');
    std::string qname = nl == std::string::npos ? "" : run.substr(nl + 1);
    if (!qname.empty() && qname.back() == '\n') qname.pop_back();
    return qname;
  }

  // Under the lock: the request `owner` took goes back to the queue, at its
  // old place, with epoch + 1 (unless it was aborted, discarded or finished
  // meanwhile), and its running entry goes.
  int requeue(const std::string &id, const std::string &owner, std::string *err) {
    std::string qname = running_entry(id);
    State st;
    std::string e2;
    if (read_state(id, &st, &e2) == 0 && st.status == XRV_BATCH_SUBMITTED && st.worker == owner) {
      st.epoch += 1;
      st.worker.clear();
      if (!entry_of(qname, id)) qname.clear();
      if (int rc = enqueue(id, st, qname, err)) return rc;
    }
    ::unlink((root_ + "/running/" + id).c_str());
    return 0;
  }

  // *read_errno (when given) tells why the file could not be read;
  // *damaged (when given) that it was read, and is no state the queue
  // writes (*st then holds what could be read of it).
  int read_state(const std::string &id, State *st, std::string *err, int *read_errno = nullptr,
                 bool *damaged = nullptr) {
    if (!valid_batch_id(id)) {
      *err = format("No batch request with ID %s", id.c_str());
      return XRV_ERROR_DATA_NOT_AVAILABLE;
    }
    // The tombstone first: a discarded request stays discarded, also when
    // its data is put back.
    if (exists(root_ + "/gone/" + id)) {
      if (read_errno) *read_errno = ENOENT;
      *err = format("Batch request %s was discarded; its data is no longer available", id.c_str());
      return XRV_ERROR_DATA_NOT_AVAILABLE;
    }
    std::string text, why;
    const std::string path = root_ + "/requests/" + id + "/state";
    if (!read_file(path, &text, &why)) {
      if (read_errno) *read_errno = errno;
      if (errno != ENOENT) {
        *err = format("Batch queue: unable to read '%s': %s", path.c_str(), why.c_str());
        return XRV_ERROR_ZRWORKER;
      }
      *err = exists(root_ + "/gone/" + id)
                 ? format("Batch request %s was discarded; its data is no longer available", id.c_str())
                 : format("No batch request with ID %s", id.c_str());
      return XRV_ERROR_DATA_NOT_AVAILABLE;
    }
    if (!parse_state(text, st)) {
      if (damaged) *damaged = true;
      *err = format("Batch request %s has a damaged state file", id.c_str());
      return XRV_ERROR_ZRWORKER;
    }
    return 0;
  }

  // A damaged state `st` (what could be read of it) made one the queue
  // writes: FAILED with `text`, at an epoch past the one it held (a run
  // that took it finishes nothing), without a worker; a request of the
  // bound format whose model size was lost takes its model file's size.
  State mended(const std::string &id, State st, const std::string &text) {
    st.status = XRV_BATCH_FAILED;
    st.epoch += 1;
    st.errcode = XRV_ERROR_ZRWORKER;
    st.errmsg = text;
    st.worker.clear();
    st.entry.clear();
    if (st.records == kBoundRecords && st.modelsize < 0) {
      struct stat sb;
      st.modelsize = ::stat((root_ + "/requests/" + id + "/model").c_str(), &sb) == 0 ? (int64_t)sb.st_size : 0;
    }
    return st;
  }

  int write_state(const std::string &id, const State &st, std::string *err) {
    return write_file(root_ + "/requests/" + id + "/state", state_text(st), err);
  }

  // Under the lock: the next queue entry name for `id`.  The counter is
  // taken as it is only when its file holds what the queue writes there;
  // missing, damaged or at the end of its range, it is repaired from the
  // entries present.
  int next_queue_name(const std::string &id, std::string *qname, std::string *err) {
    const std::string path = root_ + "/seq";
    std::string text, why;
    long long seq = 0;
    bool sound = false;
    if (read_file(path, &text, &why)) {
      sound = !text.empty() && text.back() == '\n' && parse_seq(text.substr(0, text.size() - 1), &seq) &&
              seq < INT64_MAX;
    } else if (errno != ENOENT && errno != EFBIG) {
      return read_failed(path, why, err);
    }
    if (!sound)
      if (int rc = repair_seq(&seq, err)) return rc;
    ++seq;
    if (int rc = write_file(path, std::to_string(seq) + "\n", err)) return rc;
    *qname = format("%020lld-%s", seq, id.c_str());
    return 0;
  }

  // Under the lock: the highest number of an entry present, in the queue
  // or kept by a running request for its requeue.  When that is the end of
  // the range, the queue's entries are renumbered from 1 in their order.
  int repair_seq(long long *seq, std::string *err) {
    bool listed = false;
    std::vector<std::string> q = list_dir(root_ + "/queue", &listed);
    if (!listed) return io_fail("list", root_ + "/queue", err);
    long long top = 0, v = 0;
    for (const std::string &qname : q)
      if (entry_seq(qname, &v)) top = std::max(top, v);
    for (const std::string &id : list_dir(root_ + "/running")) {
      std::string run;
      if (!valid_batch_id(id) || !read_file(root_ + "/running/" + id, &run)) continue;
      size_t nl = run.find('\n');
      std::string qname = nl == std::string::npos ? "" : run.substr(nl + 1);
      if (!qname.empty() && qname.back() == '\n') qname.pop_back();
      if (entry_seq(qname, &v)) top = std::max(top, v);
    }
    if (top < INT64_MAX) {
      *seq = top;
      return 0;
    }
    std::sort(q.begin(), q.end());
    long long n = 0;
    for (const std::string &qname : q) {
      std::string id;
      if (!parse_queue_name(qname, &id)) continue;
      const std::string to = format("%020lld-%s", ++n, id.c_str());
      if (to != qname && ::rename((root_ + "/queue/" + qname).c_str(), (root_ + "/queue/" + to).c_str()) != 0)
        return io_fail("rename", root_ + "/queue/" + qname, err);
    }
    *seq = n;
    return 0;
  }

  // A counter as the queue writes it: decimal digits, 0 to INT64_MAX.
  static bool parse_seq(const std::string &text, long long *seq) {
    if (text.empty() || text.size() > 19) return false;
    unsigned long long v = 0;  // 19 digits fit
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (unsigned)(c - '0');
    }
    if (v > (unsigned long long)INT64_MAX) return false;
    *seq = (long long)v;
    return true;
  }

  // The number of an entry named as the queue names them ("%020lld-<id>").
  static bool entry_seq(const std::string &qname, long long *seq) {
    std::string id;
    return qname.size() == 20 + 1 + 32 && qname[20] == '-' && qname[0] == '0' &&
           parse_queue_name(qname, &id) && parse_seq(qname.substr(1, 19), seq);
  }

  // The request an entry of the queue stands for: its name ends in
  // "-<id>".  What comes before only orders the queue, so an entry named
  // from a counter that was damaged is still its request's.
  static bool parse_queue_name(const std::string &qname, std::string *id) {
    if (qname.size() < 1 + 1 + 32 || qname[qname.size() - 33] != '-') return false;
    *id = qname.substr(qname.size() - 32);
    return valid_batch_id(*id);
  }

  void remove_queue_entry(const std::string &id) {
    for (const std::string &qname : list_dir(root_ + "/queue")) {
      std::string qid;
      if (parse_queue_name(qname, &qid) && qid == id) ::unlink((root_ + "/queue/" + qname).c_str());
    }
  }

  // A worker is alive while it holds the flock on its lock file.  Opened
  // without blocking; what is not a regular file is no worker's.
  bool worker_dead(const std::string &wid) {
    if (!plain_name(wid)) return true;
    Fd f(::open((root_ + "/workers/" + wid + ".lock").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (f.fd < 0) return errno == ENOENT;
    struct stat st;
    if (::fstat(f.fd, &st) == 0 && !S_ISREG(st.st_mode)) return true;
    if (flock(f.fd, LOCK_EX | LOCK_NB) == 0) {
      flock(f.fd, LOCK_UN);
      return true;
    }
    return false;
  }

  bool any_worker_alive() {
    for (const std::string &name : list_dir(root_ + "/workers")) {
      if (name.size() < 6 || name.compare(name.size() - 5, 5, ".lock") != 0) continue;
      if (!worker_dead(name.substr(0, name.size() - 5))) return true;
    }
    return false;
  }

  std::string root_;
  std::string url_;
  StoreOptions opt_;
  Fd worker_lock_;
};

}  // namespace

int open_dir_store(const Manager &m, const StoreOptions &opt, std::unique_ptr<QueueStore> *out, std::string *err) {
  auto store = std::make_unique<DirStore>(m, opt);
  if (int rc = store->open(err)) return rc;
  *out = std::move(store);
  return 0;
}

}  // namespace xrv
