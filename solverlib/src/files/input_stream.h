// A file read in pieces and inflated as it is read, by its suffix (.gz,
// .bz2, .xz; file_io.h): no reader holds the whole file, plain or inflated,
// so what a reader keeps follows what it parses (text_input.h serves the
// pieces as lines and words).
//
// Rules:
//  - Only regular files are opened (open_input_file, core/file_input.cpp).
//  - A compressed file is a whole stream of the compression its suffix
//    names: an empty file, data of another compression, a stream that ends
//    early or anything after it but the padding its format allows is an
//    error, found when the reading reaches it.
//  - The memory of the inflaters is fixed (gzip 32 KiB, bzip2 a few MB),
//    except xz's, which the file chooses through its dictionary: at most
//    kXzMemory, a few times xz's largest preset.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace xrv {

class InputStream {
 public:
  static constexpr unsigned long long kXzMemory = 256ull << 20;

  InputStream();
  ~InputStream();
  InputStream(const InputStream &) = delete;
  InputStream &operator=(const InputStream &) = delete;

  // 0, or XRV_ERROR_FILE_READ with the reason, naming the file, in *err.
  int open(const std::string &path, std::string *err);
  // Instead of a file: the text `source` hands over, a piece at a time, as
  // read() answers (source(out, cap, why): how many bytes, 0 at the end, -1
  // with the reason in *why).
  using Source = std::function<long(char *out, size_t cap, std::string *why)>;
  void open_source(Source source);
  // Up to `cap` bytes of the (inflated) text into `out`: how many, 0 at the
  // end of the text, -1 on an error whose reason why() gives (without the
  // file name).
  long read(char *out, size_t cap);
  const std::string &why() const { return why_; }

  struct Decoder;

 private:
  std::unique_ptr<Decoder> dec_;
  std::string why_;
};

}  // namespace xrv
