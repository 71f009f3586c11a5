// A request's state file in the directory queue: its text, its checks,
// and what a damaged one is made into.
//
// Rules a maintainer must know:
//  - A state is believed only when it is one the queue writes
//    (parse_state): anything else is damage, read as a failure that says so
//    (DirStore::state), never passed over as another status.
//  - The tombstone in gone/ is looked at before the state: a discarded
//    request stays discarded, also when its data is put back.
//  - Fields a later version adds are ignored when read; the record format
//    (`records`) says whether this version may run the request at all.
#include "batch/dir_store.h"

#include <cerrno>
#include <sys/stat.h>

namespace xrv::dirstore {

namespace {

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
      // One digit, as the queue writes it (the Redis store's rule too: a
      // status "02" is damage, never SUBMITTED).
      have_status = val.size() == 1 && parse_count(val, &v) && v >= XRV_BATCH_CREATED && v <= XRV_BATCH_COMPLETED;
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

}  // namespace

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

// *read_errno (when given) tells why the file could not be read;
// *damaged (when given) that it was read, and is no state the queue
// writes (*st then holds what could be read of it).
int DirStore::read_state(const std::string &id, State *st, std::string *err, int *read_errno,
                         bool *damaged) {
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
State DirStore::mended(const std::string &id, State st, const std::string &text) {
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

int DirStore::write_state(const std::string &id, const State &st, std::string *err) {
  return write_file(root_ + "/requests/" + id + "/state", state_text(st), err);
}

}  // namespace xrv::dirstore
