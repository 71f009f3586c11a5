// The library's files: the kind and compression a name's suffix asks for,
// and writes that never leave a half-written file where the old one was.
// Files are read through text_input.h, which inflates them as it reads.
//
// Rules every reader and writer of the library follows through this file:
//  - A file name is only opened or created: never expanded, globbed or run.
//  - Only regular files are read or replaced.  A FIFO, a device or a
//    directory is refused before it is opened, so a read can never block on
//    a pipe and a write can never replace /dev/null.
//  - A write goes to a new file beside the target (same directory, so the
//    final rename is atomic) and is renamed over the target only once all
//    of it was written and closed; on any failure the temporary file is
//    removed and the target is untouched.  A symbolic link as the target is
//    followed: the file it names is replaced, the link stays.
//  - Compression is chosen by the last suffix: .gz (zlib), .bz2 and .xz,
//    the latter two when the library was built with bzip2 and liblzma.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace xrv {

enum class Compression { None, Gzip, Bzip2, Xz };

// The name's suffix in lower case without a compression suffix (".mps" for
// "Model.MPS.gz"), and the compression that suffix asks for.  "" when the
// name has no suffix.
std::string file_suffix(const std::string &name, Compression *comp = nullptr);

// True when the library was built with support for `c`.
bool compression_available(Compression c);
// "gzip", "bzip2", "xz" or "plain".
const char *compression_name(Compression c);

// A file being written.  Data goes through a buffer into the compressor
// named by the suffix and into a temporary file; commit() makes it the
// target.  Destroying an uncommitted writer discards the temporary file.
class FileWriter {
 public:
  FileWriter();
  ~FileWriter();
  FileWriter(const FileWriter &) = delete;
  FileWriter &operator=(const FileWriter &) = delete;

  // Returns 0, or XRV_ERROR_FILE_WRITE with a text in *err.
  int open(const std::string &path, std::string *err);
  // Instead of a file: hands the text to `sink` in pieces of about 1 MiB
  // as it is written (no compression), the rest at finish_pieces().  The
  // sink takes the piece out of the string it is given and leaves it empty
  // (it may leave a buffer to reuse).  Batch requests compress model files
  // so, while they are being written.
  void open_pieces(std::function<void(std::string &)> sink) { pieces_ = std::move(sink); }
  void finish_pieces() {
    if (!buf_.empty()) pieces_(buf_);
    buf_.clear();
  }
  // The buffer to append to; flushed when it grows large.
  std::string &buf() { return buf_; }
  void maybe_flush() {
    if (buf_.size() < kFlushAt) return;
    if (pieces_) {
      pieces_(buf_);
      buf_.clear();
    } else {
      flush();
    }
  }
  void write(const char *p, size_t n) {
    buf_.append(p, n);
    maybe_flush();
  }
  void write(const std::string &s) { write(s.data(), s.size()); }
  // Flushes, closes and renames over the target.  0, or XRV_ERROR_FILE_WRITE.
  int commit(std::string *err);

  struct Sink;

 private:
  static constexpr size_t kFlushAt = 1 << 20;
  void flush();
  std::string buf_;
  std::unique_ptr<Sink> sink_;
  std::string target_, tmp_, error_;
  bool failed_ = false;
  std::function<void(std::string &)> pieces_;
};

// Writes `text` as the whole file (through FileWriter).
int write_whole_file(const std::string &path, const std::string &text, std::string *err);

}  // namespace xrv
