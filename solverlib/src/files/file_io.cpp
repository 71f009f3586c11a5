// Whole-file reads and atomic, optionally compressed writes (file_io.h has
// the rules).  Compressed data is handled in memory through the stream
// interfaces of zlib, bzip2 and liblzma; a compressed file that ends early
// is an error, never a shorter file.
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

bool ends_with(const std::string &s, const char *suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
  return s;
}

const char *comp_name(Compression c) {
  switch (c) {
    case Compression::Gzip: return "gzip";
    case Compression::Bzip2: return "bzip2";
    case Compression::Xz: return "xz";
    default: return "plain";
  }
}

std::string errno_text() { return std::strerror(errno); }

// ---- decompression of a whole buffer ------------------------------------------
//
// A compressed file may inflate to far more than the model it holds: a
// megabyte of gzip members of blanks is a gigabyte of text.  The readers take
// the whole text, so what is inflated is watched as it comes: blanks, line
// ends and comment lines are what every reader skips, and once the text has
// grown past kJudgeFrom it may hold at most kSkipPerUse bytes of them for each
// byte a reader uses.  Real files hold a few (fixed-column MPS up to about 5,
// padded to 80 columns about 26); blank runs hold millions.  The text kept
// stays proportional to what the readers parse, however well the file
// compresses (a model of a million unnamed default variables legitimately
// compresses ten thousand times with bzip2).

constexpr size_t kJudgeFrom = 16u << 20;
constexpr uint64_t kSkipPerUse = 64;

// Appends inflated text to `out` and counts its skipped and used bytes.
class InflatedText {
 public:
  // `comment`: the comment mark of the format, `first_column` when it
  // counts only in the first column of a line (MPS), `anywhere` when it
  // starts a comment anywhere on a line (LP); otherwise at the first
  // non-blank character.  0: the format has no comments.
  InflatedText(std::string &out, char comment, bool first_column, bool anywhere)
      : out_(out), comment_(comment), first_column_(first_column), anywhere_(anywhere) {
    out_.clear();
  }

  // False when the text has become mostly blanks or comments.
  bool add(const char *p, size_t n) {
    out_.append(p, n);
    for (size_t k = 0; k < n; ++k) {
      const char c = p[k];
      if (c == '\n') {
        ++skipped_;
        line_start_ = true;
        seen_text_ = false;
        in_comment_ = false;
      } else if (in_comment_ || c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++skipped_;
        line_start_ = false;
      } else {
        if (comment_ && c == comment_ &&
            (anywhere_ || (first_column_ ? line_start_ : !seen_text_))) {
          in_comment_ = true;
          ++skipped_;
        } else {
          ++used_;
        }
        seen_text_ = true;
        line_start_ = false;
      }
    }
    return out_.size() <= kJudgeFrom || skipped_ <= kSkipPerUse * used_;
  }

  std::string why() const {
    return format("the compressed data inflates to more than %zu MiB that are almost all blanks or comments "
                  "(%llu bytes skipped for each byte of content); refused as a decompression bomb",
                  out_.size() >> 20, (unsigned long long)kSkipPerUse);
  }

 private:
  std::string &out_;
  const char comment_;
  const bool first_column_, anywhere_;
  uint64_t skipped_ = 0, used_ = 0;
  bool line_start_ = true, seen_text_ = false, in_comment_ = false;
};

const char kEmpty[] = "the file is empty, not %s data";

int gunzip(const std::string &in, InflatedText &out, std::string *err) {
#ifdef XRV_HAVE_ZLIB
  // Concatenated gzip members are one stream, as gzip(1) reads them.
  if (in.empty()) {
    *err = format(kEmpty, "gzip");
    return XRV_ERROR_FILE_READ;
  }
  size_t pos = 0;
  char chunk[1 << 16];
  while (pos < in.size()) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) {
      *err = "zlib could not start";
      return XRV_ERROR_FILE_READ;
    }
    z.next_in = (Bytef *)in.data() + pos;
    z.avail_in = (uInt)std::min<size_t>(in.size() - pos, UINT_MAX);
    int rc;
    do {
      z.next_out = (Bytef *)chunk;
      z.avail_out = sizeof chunk;
      rc = inflate(&z, Z_NO_FLUSH);
      if (!out.add(chunk, sizeof chunk - z.avail_out)) {
        inflateEnd(&z);
        *err = out.why();
        return XRV_ERROR_FILE_READ;
      }
      if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    } while (rc == Z_OK);
    const size_t used = (size_t)((const char *)z.next_in - (in.data() + pos));
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
      *err = rc == Z_BUF_ERROR || rc == Z_OK ? "the compressed data ends early (cut short?)"
                                             : "the compressed data is corrupt";
      return XRV_ERROR_FILE_READ;
    }
    pos += used;
    // Trailing zero padding is tolerated, as gzip does.
    while (pos < in.size() && in[pos] == 0) ++pos;
  }
  return 0;
#else
  *err = "this library was built without gzip support";
  return XRV_ERROR_FILE_READ;
#endif
}

int bunzip(const std::string &in, InflatedText &out, std::string *err) {
#ifdef XRV_HAVE_BZIP2
  if (in.empty()) {
    *err = format(kEmpty, "bzip2");
    return XRV_ERROR_FILE_READ;
  }
  size_t pos = 0;
  char chunk[1 << 16];
  while (pos < in.size()) {
    bz_stream z{};
    if (BZ2_bzDecompressInit(&z, 0, 0) != BZ_OK) {
      *err = "bzip2 could not start";
      return XRV_ERROR_FILE_READ;
    }
    z.next_in = (char *)in.data() + pos;
    z.avail_in = (unsigned)std::min<size_t>(in.size() - pos, UINT_MAX);
    int rc;
    do {
      z.next_out = chunk;
      z.avail_out = sizeof chunk;
      rc = BZ2_bzDecompress(&z);
      const size_t produced = sizeof chunk - z.avail_out;
      if (!out.add(chunk, produced)) {
        BZ2_bzDecompressEnd(&z);
        *err = out.why();
        return XRV_ERROR_FILE_READ;
      }
      if (rc == BZ_OK && z.avail_in == 0 && produced == 0) break;
    } while (rc == BZ_OK);
    const size_t used = (size_t)(z.next_in - (in.data() + pos));
    BZ2_bzDecompressEnd(&z);
    if (rc != BZ_STREAM_END) {
      *err = rc == BZ_OK ? "the compressed data ends early (cut short?)" : "the compressed data is corrupt";
      return XRV_ERROR_FILE_READ;
    }
    pos += used;
  }
  return 0;
#else
  *err = "this library was built without bzip2 support";
  return XRV_ERROR_FILE_READ;
#endif
}

int unxz(const std::string &in, InflatedText &out, std::string *err) {
#ifdef XRV_HAVE_LZMA
  if (in.empty()) {
    *err = format(kEmpty, "xz");
    return XRV_ERROR_FILE_READ;
  }
  lzma_stream z = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&z, UINT64_MAX, LZMA_CONCATENATED) != LZMA_OK) {
    *err = "liblzma could not start";
    return XRV_ERROR_FILE_READ;
  }
  z.next_in = (const uint8_t *)in.data();
  z.avail_in = in.size();
  uint8_t chunk[1 << 16];
  lzma_ret rc;
  do {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = lzma_code(&z, z.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
    if (!out.add((const char *)chunk, sizeof chunk - z.avail_out)) {
      lzma_end(&z);
      *err = out.why();
      return XRV_ERROR_FILE_READ;
    }
  } while (rc == LZMA_OK);
  lzma_end(&z);
  if (rc != LZMA_STREAM_END) {
    *err = rc == LZMA_BUF_ERROR ? "the compressed data ends early (cut short?)"
                                : "the compressed data is corrupt";
    return XRV_ERROR_FILE_READ;
  }
  return 0;
#else
  *err = "this library was built without xz support";
  return XRV_ERROR_FILE_READ;
#endif
}

std::atomic<unsigned> tmp_counter{0};

}  // namespace

std::string file_suffix(const std::string &name, Compression *comp) {
  std::string n = lower(name);
  Compression c = Compression::None;
  if (ends_with(n, ".gz")) c = Compression::Gzip, n.resize(n.size() - 3);
  else if (ends_with(n, ".bz2")) c = Compression::Bzip2, n.resize(n.size() - 4);
  else if (ends_with(n, ".xz")) c = Compression::Xz, n.resize(n.size() - 3);
  if (comp) *comp = c;
  const size_t slash = n.find_last_of('/');
  const size_t dot = n.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return n.substr(dot);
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

int read_whole_file(const std::string &path, std::string &out, std::string *err) {
  Compression comp;
  file_suffix(path, &comp);
  if (!compression_available(comp)) {
    *err = format("Unable to read file '%s': this library was built without %s support", path.c_str(),
                  comp_name(comp));
    return XRV_ERROR_FILE_READ;
  }
  const int fd = open_input_file(path.c_str(), err);
  if (fd < 0) return XRV_ERROR_FILE_READ;
  struct stat st;
  if (fstat(fd, &st) != 0) st.st_size = 0;
  std::string raw;
  try {
    raw.resize((size_t)st.st_size);
    size_t got = 0;
    while (true) {
      if (got == raw.size()) raw.resize(std::max<size_t>(raw.size() * 2, 1 << 16));
      ssize_t k = ::read(fd, raw.data() + got, raw.size() - got);
      if (k < 0) {
        if (errno == EINTR) continue;
        *err = format("Unable to read file '%s': %s", path.c_str(), errno_text().c_str());
        ::close(fd);
        return XRV_ERROR_FILE_READ;
      }
      if (k == 0) break;
      got += (size_t)k;
    }
    raw.resize(got);
  } catch (const std::bad_alloc &) {
    ::close(fd);
    *err = format("Out of memory reading file '%s'", path.c_str());
    return XRV_ERROR_OUT_OF_MEMORY;
  }
  ::close(fd);
  if (comp == Compression::None) {
    out = std::move(raw);
  } else {
    // The comment marks of the formats (docs/files.md): '*' in the first
    // column of MPS, '\' anywhere in LP, '#' first on a line of the others
    // (the library's own model files have none).
    const std::string suffix = file_suffix(path);
    const char comment = suffix == ".mps" ? '*' : suffix == ".lp" ? '\\' : suffix == ".xrv" ? 0 : '#';
    std::string why;
    int rc;
    try {
      InflatedText text(out, comment, suffix == ".mps", suffix == ".lp");
      switch (comp) {
        case Compression::Gzip: rc = gunzip(raw, text, &why); break;
        case Compression::Bzip2: rc = bunzip(raw, text, &why); break;
        default: rc = unxz(raw, text, &why); break;
      }
    } catch (const std::bad_alloc &) {
      out = std::string();
      *err = format("Out of memory reading file '%s'", path.c_str());
      return XRV_ERROR_OUT_OF_MEMORY;
    }
    if (rc) {
      out = std::string();
      *err = format("Unable to read file '%s': %s", path.c_str(), why.c_str());
      return rc;
    }
  }
  // Names and values reach callers as C strings: a NUL byte would cut them.
  int line;
  if (find_nul(out, &line)) {
    out = std::string();
    *err = format("Unable to read file '%s': line %d holds a NUL byte (names and values cannot hold one)",
                  path.c_str(), line);
    return XRV_ERROR_FILE_READ;
  }
  return 0;
}

// ---- writing -------------------------------------------------------------------------------

struct FileWriter::Sink {
  int fd = -1;
  virtual ~Sink() {}
  // False on failure, with the text in *err.
  virtual bool put(const char *p, size_t n, std::string *err) = 0;
  virtual bool finish(std::string *err) = 0;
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
      if (rc < 0) {
        *err = "compression failed";
        return false;
      }
      if (!raw_write(out, sizeof out - z.avail_out, err)) return false;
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
  ~XzSink() override { lzma_end(&z); }
  bool run(const char *p, size_t n, lzma_action action, std::string *err) {
    if (!ok) {
      *err = "liblzma could not start";
      return false;
    }
    uint8_t out[1 << 16];
    z.next_in = (const uint8_t *)p;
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

FileWriter::~FileWriter() {
  if (sink_ && sink_->fd >= 0) ::close(sink_->fd);
  if (!tmp_.empty()) ::unlink(tmp_.c_str());
}

int FileWriter::open(const std::string &path, std::string *err) {
  Compression comp;
  file_suffix(path, &comp);
  if (!compression_available(comp)) {
    *err = format("Unable to write file '%s': this library was built without %s support", path.c_str(),
                  comp_name(comp));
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
    if (!S_ISREG(st.st_mode)) {
      *err = format("Unable to write '%s': it exists and is not a regular file", path.c_str());
      return XRV_ERROR_FILE_WRITE;
    }
    mode = st.st_mode & 07777;
    keep_mode = true;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp_ = target_ + format(".tmp%ld.%u", (long)getpid(), tmp_counter.fetch_add(1));
    const int fd = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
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
  tmp_.clear();
  return XRV_ERROR_FILE_WRITE;
}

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
  if (::close(sink_->fd) != 0 && !failed_) {
    error_ = errno_text();
    failed_ = true;
  }
  sink_->fd = -1;
  if (!failed_ && ::rename(tmp_.c_str(), target_.c_str()) != 0) {
    error_ = errno_text();
    failed_ = true;
  }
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
