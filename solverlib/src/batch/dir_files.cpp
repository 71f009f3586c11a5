// The directory queue's files: reading, writing, listing and locking them.
//
// Rules a maintainer must know:
//  - The queue is a directory anyone with the user's rights can change:
//    read only regular files, opened without blocking, and never more than
//    the limit the caller knows (read_file); build no path from a name that
//    is not checked (plain_name, valid_batch_id).
//  - Replace a file only through write_file (a temporary file renamed over
//    it), so a reader without the lock sees the old or the new content.
//  - Errors come back as 0 or an XRV_ERROR_* code with the text in *err
//    (io_fail); what failed for the moment (transient) is tried again.
#include "batch/dir_store.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace xrv::dirstore {

int io_fail(const std::string &what, const std::string &path, std::string *err, int code) {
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
bool read_file(const std::string &path, std::string *out, std::string *why, int64_t limit) {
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
std::vector<std::string> list_dir(const std::string &dir, bool *ok) {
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

}  // namespace xrv::dirstore
