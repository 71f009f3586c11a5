// The directory queue (dir_store.h): opening it, and the side that submits
// requests and asks after them.
//
// Rules a maintainer must know:
//  - The root must be a directory of the user's, written by no one else;
//    anything else is refused before a file in it is read.
//  - A submit writes the request whole under requests/.new-<id> and only
//    then, under the lock, renames it into place and queues it; spawn.lock
//    is held meanwhile when it may start a worker.
//  - Every change of state takes the lock; a query reads without it (files
//    are replaced by rename) and looks again under it before it changes
//    anything.
#include "batch/dir_store.h"

#include <cerrno>
#include <new>
#include <sys/stat.h>

namespace xrv::dirstore {

int DirStore::make_root(std::string *err) {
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

int DirStore::open(std::string *err) {
  if (int rc = make_root(err)) return rc;
  for (const char *sub : {"requests", "queue", "running", "gone", "workers"}) {
    std::string p = root_ + "/" + sub;
    if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return io_fail("create", p, err);
  }
  return 0;
}

int DirStore::submit(const std::string &id, const std::string &model, std::string *err) {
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

int DirStore::state(const std::string &id, RequestState *out, std::string *err) {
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

int DirStore::abort(const std::string &id, std::string *err) {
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

int DirStore::retry(const std::string &id, std::string *err) {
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

int DirStore::discard(const std::string &id, std::string *err) {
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

int DirStore::solution(const std::string &id, StoredSolution *out, std::string *err) {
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

int DirStore::fail_completed(const std::string &id, int64_t epoch, int errcode, const std::string &errmsg,
                             std::string *err) {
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

}  // namespace xrv::dirstore

namespace xrv {

int open_dir_store(const Manager &m, const StoreOptions &opt, std::unique_ptr<QueueStore> *out, std::string *err) {
  auto store = std::make_unique<dirstore::DirStore>(m, opt);
  if (int rc = store->open(err)) return rc;
  *out = std::move(store);
  return 0;
}

}  // namespace xrv
