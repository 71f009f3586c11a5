// The directory queue's order: entries in queue/, the counter that names
// them, the running entries of taken requests, and requeues.
//
// Rules a maintainer must know:
//  - What changes the queue (enqueue, requeue, next_queue_name,
//    repair_seq, remove_queue_entry) runs under the lock; queued_or_running
//    may also take a first look without it, which its caller repeats under
//    the lock before it changes anything.
//  - An entry belongs to the request whose ID ends its name
//    (parse_queue_name); the number before it only orders the queue, so an
//    entry named from a damaged counter is still its request's.
//  - A state names its entry only as a hint (it may have been renumbered):
//    its absence proves nothing, nor does a queue that cannot be listed.
//  - A request taken back from a worker (requeue) returns to its old place
//    in the queue, with epoch + 1, so the run that held it finishes nothing.
#include "batch/dir_store.h"

#include <algorithm>
#include <cerrno>

namespace xrv::dirstore {

// Under the lock, or as a first look without it: a SUBMITTED request has an
// entry in the queue, or a running entry of the live worker its state
// names (a dead one's is requeued at the reap of any worker, but none may
// be running).
bool DirStore::queued_or_running(const std::string &id, const State &st) {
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
int DirStore::enqueue(const std::string &id, State &st, std::string qname, std::string *err) {
  if (qname.empty())
    if (int rc = next_queue_name(id, &qname, err)) return rc;
  st.entry = qname;
  if (int rc = write_state(id, st, err)) return rc;
  return write_file(root_ + "/queue/" + qname, "", err);
}

// True when `qname` can be the name of an entry of request `id` in queue/
// (and a line of a state file).
bool DirStore::entry_of(const std::string &qname, const std::string &id) {
  std::string qid;
  if (qname.empty() || qname.size() > 200 || qname[0] == '.') return false;
  for (unsigned char c : qname)
    if (c <= ' ' || c >= 0x7f || c == '/') return false;
  return parse_queue_name(qname, &qid) && qid == id;
}

// The worker named in running/<id>; false when there is no such entry.
bool DirStore::running_owner(const std::string &id, std::string *owner) {
  std::string run;
  if (!valid_batch_id(id) || !read_file(root_ + "/running/" + id, &run)) return false;
  *owner = run.substr(0, run.find('\n'));
  return true;
}

// The queue entry a running request came from (its running entry's second
// line), or "".
std::string DirStore::running_entry(const std::string &id) {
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
int DirStore::requeue(const std::string &id, const std::string &owner, std::string *err) {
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

// Under the lock: the next queue entry name for `id`.  The counter is
// taken as it is only when its file holds what the queue writes there;
// missing, damaged or at the end of its range, it is repaired from the
// entries present.
int DirStore::next_queue_name(const std::string &id, std::string *qname, std::string *err) {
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
int DirStore::repair_seq(long long *seq, std::string *err) {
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
bool DirStore::parse_seq(const std::string &text, long long *seq) {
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
bool DirStore::entry_seq(const std::string &qname, long long *seq) {
  std::string id;
  return qname.size() == 20 + 1 + 32 && qname[20] == '-' && qname[0] == '0' &&
         parse_queue_name(qname, &id) && parse_seq(qname.substr(1, 19), seq);
}

// The request an entry of the queue stands for: its name ends in
// "-<id>".  What comes before only orders the queue, so an entry named
// from a counter that was damaged is still its request's.
bool DirStore::parse_queue_name(const std::string &qname, std::string *id) {
  if (qname.size() < 1 + 1 + 32 || qname[qname.size() - 33] != '-') return false;
  *id = qname.substr(qname.size() - 32);
  return valid_batch_id(*id);
}

void DirStore::remove_queue_entry(const std::string &id) {
  for (const std::string &qname : list_dir(root_ + "/queue")) {
    std::string qid;
    if (parse_queue_name(qname, &qid) && qid == id) ::unlink((root_ + "/queue/" + qname).c_str());
  }
}

}  // namespace xrv::dirstore
