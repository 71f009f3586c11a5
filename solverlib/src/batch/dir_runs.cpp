// A worker's runs in the directory queue: taking a request, watching it
// while it runs, storing its result or giving it back.
//
// Rules a maintainer must know:
//  - A take counts the attempt in the state before it reads the model: a
//    worker that dies reading it has made one (kMaxAttempts).
//  - Every entry a take removes without handing it out is reported through
//    note(); a request that cannot be run is FAILED with a text.
//  - A result is stored only while the run's epoch and worker still hold;
//    otherwise it is dropped (the request was aborted, discarded or
//    requeued meanwhile).
#include "batch/dir_store.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <thread>

namespace xrv::dirstore {

int DirStore::take(const std::string &wid, double wait_s, Job *job, bool *got, std::string *err) {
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

int DirStore::watch(const std::string &wid, const Job &job, bool *wanted, std::string *err) {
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

int DirStore::finish(const std::string &wid, const Job &job, int status, int errcode, const std::string &errmsg,
                     const std::string &solution, bool *stored, std::string *err) {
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

void DirStore::drop(const std::string &wid, const Job &job) {
  Fd lock;
  std::string err, owner;
  if (lock_path(root_ + "/lock", &lock, &err) == 0 && running_owner(job.id, &owner) && owner == wid)
    ::unlink((root_ + "/running/" + job.id).c_str());
}

int DirStore::hand_back(const std::string &wid, const Job &job, std::string *err) {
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

}  // namespace xrv::dirstore
