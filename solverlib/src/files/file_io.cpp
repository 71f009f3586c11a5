// File names' suffixes and atomic, optionally compressed writes (file_io.h
// has the rules).  Compressed data is written through the stream interfaces
// of zlib, bzip2 and liblzma; reading is input_stream.cpp's.
#include "files/file_io.h"

#include "core/internal.h"
#include "files/text_io.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef XRV_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef XRV_HAVE_BZIP2
#include <bzlib.h>
#endif
#ifdef XRV_HAVE_LZMA
#include <lzma.h>
#endif

namespace xrv {

namespace {

// Writes go to a temporary file beside the target, which is renamed over it only once everything
// has succeeded, so a failed write leaves the old contents in place. The name's suffix picks a
// sink, and the sink compresses buffered text and passes it to the file descriptor. Calls run
// open, then writes, then commit; errors during flushing are remembered and reported by commit. A
// writer destroyed without a successful commit removes its temporary file.
bool ends_with(const std::string &s, const char *suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The lambda takes unsigned char because tolower is undefined for negative char values, which
// bytes above 127 can be.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
  return s;
}

// Call it straight after the failure, before another library call can change errno.
std::string errno_text() { return std::strerror(errno); }

// Shared by all writers in the process and atomic, so threads writing the same target draw
// different temporary names; the process id in the name separates processes.
std::atomic<unsigned> tmp_counter{0};

}  // namespace

// Strips at most one compression suffix, then returns the last remaining suffix in lower case with
// its dot: "Model.LP.gz" gives ".lp" and Gzip, while "a.lp.gz.bz2" gives ".gz" and Bzip2. `comp`
// may be null.
std::string file_suffix(const std::string &name, Compression *comp) {
  std::string n = lower(name);
  Compression c = Compression::None;
  if (ends_with(n, ".gz")) c = Compression::Gzip, n.resize(n.size() - 3);
  else if (ends_with(n, ".bz2")) c = Compression::Bzip2, n.resize(n.size() - 4);
  else if (ends_with(n, ".xz")) c = Compression::Xz, n.resize(n.size() - 3);
  if (comp) *comp = c;
  const size_t slash = n.find_last_of('/');
  const size_t dot = n.find_last_of('.');
  // A dot before the last slash belongs to a directory, so "runs.d/model" has no suffix.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return n.substr(dot);
}

const char *compression_name(Compression c) {
  switch (c) {
    case Compression::Gzip: return "gzip";
    case Compression::Bzip2: return "bzip2";
    case Compression::Xz: return "xz";
    default: return "plain";
  }
}

bool compression_available(Compression c) {
  switch (c) {
    case Compression::None: return true;
#ifdef XRV_HAVE_ZLIB
    case Compression::Gzip: return true;
#endif
#ifdef XRV_HAVE_BZIP2
    case Compression::Bzip2: return true;
#endif
#ifdef XRV_HAVE_LZMA
    case Compression::Xz: return true;
#endif
    default: return false;
  }
}

// ---- writing -------------------------------------------------------------------------------

struct FileWriter::Sink {
  // The sink only borrows the descriptor: FileWriter closes it, and -1 means there is none left to
  // close.
  int fd = -1;
  virtual ~Sink() {}
  // False on failure, with the text in *err.
  virtual bool put(const char *p, size_t n, std::string *err) = 0;
  // Writes out what the encoder still holds plus the stream's end, so it must follow the last put
  // and precede the close.
  virtual bool finish(std::string *err) = 0;
  // write() may accept only part of the data, so the loop advances by the count taken until
  // nothing is left. A signal that interrupts it before any byte is written just causes a retry.
  bool raw_write(const void *p, size_t n, std::string *err) {
    const char *c = (const char *)p;
    while (n > 0) {
      ssize_t k = ::write(fd, c, n);
      if (k < 0) {
        if (errno == EINTR) continue;
        *err = errno_text();
        return false;
      }
      c += k;
      n -= (size_t)k;
    }
    return true;
  }
  // Hands `n` bytes to `run(p, k)` in pieces whose sizes fit the 32-bit
  // input counts of zlib and bzip2.
  template <class Run>
  static bool in_pieces(const char *p, size_t n, Run run) {
    while (n > 0) {
      // A piece is at most 1 GiB, so 2.5 GiB goes out as 1, 1 and 0.5. With n = 0 `run` isn't
      // called at all.
      const size_t k = std::min<size_t>(n, 1u << 30);
      if (!run(p, k)) return false;
      p += k;
      n -= k;
    }
    return true;
  }
};

namespace {

struct PlainSink : FileWriter::Sink {
  bool put(const char *p, size_t n, std::string *err) override { return raw_write(p, n, err); }
  bool finish(std::string *) override { return true; }
};

#ifdef XRV_HAVE_ZLIB
struct GzipSink : FileWriter::Sink {
  z_stream z{};
  bool ok = false;
  // 15 is the largest window, and adding 16 makes zlib write a gzip header and trailer instead of
  // its own. A constructor can't return an error, so `ok` holds the outcome until run() reports
  // it.
  GzipSink() { ok = deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~GzipSink() override {
    if (ok) deflateEnd(&z);
  }
  bool run(const char *p, size_t n, int flush, std::string *err) {
    if (!ok) {
      *err = "zlib could not start";
      return false;
    }
    unsigned char out[1 << 16];
    z.next_in = (Bytef *)p;
    z.avail_in = (uInt)n;
    int rc;
    // A full output buffer means more may be pending, so the loop goes round again. If nothing was
    // pending, deflate returns Z_BUF_ERROR, which is harmless here; that's why only Z_STREAM_ERROR
    // counts as failure. Finishing also continues until Z_STREAM_END.
    do {
      z.next_out = out;
      z.avail_out = sizeof out;
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) {
        *err = "compression failed";
        return false;
      }
      if (!raw_write(out, sizeof out - z.avail_out, err)) return false;
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    return true;
  }
  bool put(const char *p, size_t n, std::string *err) override {
    return in_pieces(p, n, [&](const char *q, size_t k) { return run(q, k, Z_NO_FLUSH, err); });
  }
  bool finish(std::string *err) override { return run(nullptr, 0, Z_FINISH, err); }
};
#endif

#ifdef XRV_HAVE_BZIP2
struct Bzip2Sink : FileWriter::Sink {
  bz_stream z{};
  bool ok = false;
  Bzip2Sink() { ok = BZ2_bzCompressInit(&z, 9, 0, 0) == BZ_OK; }
  ~Bzip2Sink() override {
    if (ok) BZ2_bzCompressEnd(&z);
  }
  bool run(const char *p, size_t n, int action, std::string *err) {
    if (!ok) {
      *err = "bzip2 could not start";
      return false;
    }
    char out[1 << 16];
    z.next_in = (char *)p;
    z.avail_in = (unsigned)n;
    while (true) {
      z.next_out = out;
      z.avail_out = sizeof out;
      int rc = BZ2_bzCompress(&z, action);
      // bzip2's error codes are negative; its progress codes and BZ_STREAM_END are positive.
      if (rc < 0) {
        *err = "compression failed";
        return false;
      }
      if (!raw_write(out, sizeof out - z.avail_out, err)) return false;
      // A run step ends once the input is consumed, though the encoder may still hold data; a
      // finish step has to reach the stream's end.
      if (action == BZ_RUN ? z.avail_in == 0 : rc == BZ_STREAM_END) break;
    }
    return true;
  }
  bool put(const char *p, size_t n, std::string *err) override {
    return in_pieces(p, n, [&](const char *q, size_t k) { return run(q, k, BZ_RUN, err); });
  }
  bool finish(std::string *err) override { return run(nullptr, 0, BZ_FINISH, err); }
};
#endif

#ifdef XRV_HAVE_LZMA
struct XzSink : FileWriter::Sink {
  lzma_stream z = LZMA_STREAM_INIT;
  bool ok = false;
  XzSink() { ok = lzma_easy_encoder(&z, 6, LZMA_CHECK_CRC64) == LZMA_OK; }
  // Needs no `ok` test: lzma_end accepts a stream set up by LZMA_STREAM_INIT even if the encoder
  // failed to start.
  ~XzSink() override { lzma_end(&z); }
  bool run(const char *p, size_t n, lzma_action action, std::string *err) {
    if (!ok) {
      *err = "liblzma could not start";
      return false;
    }
    uint8_t out[1 << 16];
    z.next_in = (const uint8_t *)p;
    // avail_in is a size_t here, so put() needs no splitting into pieces.
    z.avail_in = n;
    while (true) {
      z.next_out = out;
      z.avail_out = sizeof out;
      lzma_ret rc = lzma_code(&z, action);
      if (rc != LZMA_OK && rc != LZMA_STREAM_END) {
        *err = "compression failed";
        return false;
      }
      if (!raw_write(out, sizeof out - z.avail_out, err)) return false;
      if (action == LZMA_RUN ? z.avail_in == 0 : rc == LZMA_STREAM_END) break;
    }
    return true;
  }
  bool put(const char *p, size_t n, std::string *err) override { return run(p, n, LZMA_RUN, err); }
  bool finish(std::string *err) override { return run(nullptr, 0, LZMA_FINISH, err); }
};
#endif

}  // namespace

FileWriter::FileWriter() = default;

// After a successful commit both the descriptor and the temporary name are cleared, so this does
// nothing. Otherwise it closes and deletes the unfinished file.
FileWriter::~FileWriter() {
  if (sink_ && sink_->fd >= 0) ::close(sink_->fd);
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
}

int FileWriter::open(const std::string &path, std::string *err) {
  Compression comp;
  file_suffix(path, &comp);
  if (!compression_available(comp)) {
    *err = format("Unable to write file '%s': this library was built without %s support", path.c_str(),
                  compression_name(comp));
    return XRV_ERROR_FILE_WRITE;
  }
  if (path.empty()) {
    *err = "No file name given";
    return XRV_ERROR_FILE_WRITE;
  }
  target_ = path;
  struct stat st;
  mode_t mode = 0666;
  bool keep_mode = false;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Replace the file the link names, not the link.
    char *real = realpath(path.c_str(), nullptr);
    if (real) {
      target_ = real;
      std::free(real);
    }
  }
  if (stat(target_.c_str(), &st) == 0) {
    // The final rename would replace a device or other special file rather than write to it, so
    // these are refused.
    if (!S_ISREG(st.st_mode)) {
      *err = format("Unable to write '%s': it exists and is not a regular file", path.c_str());
      return XRV_ERROR_FILE_WRITE;
    }
    mode = st.st_mode & 07777;
    keep_mode = true;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Keeping the temporary file in the target's directory keeps both on one filesystem, which
    // rename needs. O_EXCL refuses a name already in use, and the next attempt takes a new counter
    // value; any other error ends the loop.
    tmp_ = target_ + format(".tmp%ld.%u", (long)getpid(), tmp_counter.fetch_add(1));
    const int fd = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      // open() applies the umask, so an existing file's 0664 would become 0644 under umask 022;
      // fchmod restores it. New files keep the masked 0666.
      if (keep_mode) fchmod(fd, mode);
      switch (comp) {
#ifdef XRV_HAVE_ZLIB
        case Compression::Gzip: sink_ = std::make_unique<GzipSink>(); break;
#endif
#ifdef XRV_HAVE_BZIP2
        case Compression::Bzip2: sink_ = std::make_unique<Bzip2Sink>(); break;
#endif
#ifdef XRV_HAVE_LZMA
        case Compression::Xz: sink_ = std::make_unique<XzSink>(); break;
#endif
        default: sink_ = std::make_unique<PlainSink>(); break;
      }
      sink_->fd = fd;
      buf_.reserve(kFlushAt + (1 << 16));
      return 0;
    }
    if (errno != EEXIST) break;
  }
  *err = format("Unable to open file '%s' for writing: %s", path.c_str(), errno_text().c_str());
  // No file was created under this name, so the destructor must not unlink it.
  tmp_.clear();
  return XRV_ERROR_FILE_WRITE;
}

// After the first failure later data is dropped, but the buffer is still emptied so it can't keep
// growing.
void FileWriter::flush() {
  if (!failed_ && sink_ && !buf_.empty() && !sink_->put(buf_.data(), buf_.size(), &error_)) failed_ = true;
  buf_.clear();
}

int FileWriter::commit(std::string *err) {
  if (!sink_) {
    *err = "File not open";
    return XRV_ERROR_FILE_WRITE;
  }
  flush();
  if (!failed_ && !sink_->finish(&error_)) failed_ = true;
  // close() can report a delayed write error, so it is checked before the rename; an earlier error
  // keeps its text.
  if (::close(sink_->fd) != 0 && !failed_) {
    error_ = errno_text();
    failed_ = true;
  }
  // Cleared even if close failed, so the destructor doesn't close a number that may since have
  // been reused.
  sink_->fd = -1;
  if (!failed_ && ::rename(tmp_.c_str(), target_.c_str()) != 0) {
    error_ = errno_text();
    failed_ = true;
  }
  // tmp_ stays set on this path, which leaves the destructor to delete the temporary file.
  if (failed_) {
    *err = format("Unable to write file '%s': %s", target_.c_str(), error_.c_str());
    return XRV_ERROR_FILE_WRITE;
  }
  tmp_.clear();
  return 0;
}

int write_whole_file(const std::string &path, const std::string &text, std::string *err) {
  FileWriter w;
  if (int rc = w.open(path, err)) return rc;
  w.write(text);
  return w.commit(err);
}

}  // namespace xrv
