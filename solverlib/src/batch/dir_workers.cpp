// Workers' lives in the directory queue: registering, telling the live
// from the dead, giving a dead worker's requests back, leaving.
//
// Rules a maintainer must know:
//  - A worker is alive exactly while it holds the flock on
//    workers/<wid>.lock; the kernel drops it when the process dies, so there
//    is no heartbeat to write.
//  - A lock file is locked before it gets its final name: no one sees a
//    live worker's file unlocked.
//  - An idle worker leaves under spawn.lock, the lock a submit holds while it
//    checks for a live worker: a request is never left without one.
#include "batch/dir_store.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

namespace xrv::dirstore {

int DirStore::register_worker(const std::string &wid, std::string *err) {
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

int DirStore::heartbeat(const std::string &, std::string *) { return 0; }  // the worker's flock is its life

// A worker is alive while it holds the flock on its lock file.  Opened
// without blocking; what is not a regular file is no worker's.
bool DirStore::worker_dead(const std::string &wid) {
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

bool DirStore::any_worker_alive() {
  for (const std::string &name : list_dir(root_ + "/workers")) {
    if (name.size() < 6 || name.compare(name.size() - 5, 5, ".lock") != 0) continue;
    if (!worker_dead(name.substr(0, name.size() - 5))) return true;
  }
  return false;
}

int DirStore::reap(const std::string &wid, std::string *err) {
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

int DirStore::leave_if_idle(const std::string &wid, bool *left, std::string *err) {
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

void DirStore::leave_now(const std::string &wid, double wait_s) {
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

void DirStore::unregister_worker(const std::string &wid) {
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

}  // namespace xrv::dirstore
