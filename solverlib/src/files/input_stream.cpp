// Files read in pieces and inflated as they are read (input_stream.h).  Each
// compression is a Decoder over the stream interface of zlib, bzip2 or
// liblzma that pulls the compressed file in pieces of kInputPiece bytes.
#include "files/input_stream.h"

#include "core/internal.h"
#include "files/file_io.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>
#include <vector>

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

constexpr size_t kInputPiece = 256u << 10;

const char kEnded[] = "the compressed data ends early (cut short?)";
const char kCorrupt[] = "the compressed data is corrupt";

}  // namespace

struct InputStream::Decoder {
  int fd = -1;
  virtual ~Decoder() {
    if (fd >= 0) ::close(fd);
  }
  // See InputStream::read.
  virtual long read(char *out, size_t cap, std::string *why) = 0;

  // Reads up to `cap` bytes of the file itself: how many, 0 at its end, -1
  // on an error.
  long read_file(void *out, size_t cap, std::string *why) {
    while (true) {
      const ssize_t k = ::read(fd, out, cap);
      if (k >= 0) return (long)k;
      if (errno == EINTR) continue;
      *why = std::strerror(errno);
      return -1;
    }
  }
};

namespace {

struct PlainDecoder : InputStream::Decoder {
  long read(char *out, size_t cap, std::string *why) override { return read_file(out, cap, why); }
};

struct SourceDecoder : InputStream::Decoder {
  InputStream::Source source;
  explicit SourceDecoder(InputStream::Source s) : source(std::move(s)) {}
  long read(char *out, size_t cap, std::string *why) override { return source(out, cap, why); }
};

// The compressed file's bytes, a piece at a time.
struct CompressedInput {
  std::vector<unsigned char> buf = std::vector<unsigned char>(kInputPiece);
  size_t pos = 0, end = 0;
  bool eof = false;
  bool any = false;  // a byte of the file was read
  size_t left() const { return end - pos; }
  // Refills an exhausted piece; false on a read error.
  bool refill(InputStream::Decoder &d, std::string *why) {
    if (pos < end || eof) return true;
    const long k = d.read_file(buf.data(), buf.size(), why);
    if (k < 0) return false;
    pos = 0;
    end = (size_t)k;
    eof = k == 0;
    any = any || k > 0;
    return true;
  }
};

const char kEmpty[] = "the file is empty, not %s data";

// What one inflating step of a codec ended with.
enum class Step { More, End, Failed };

// Concatenated streams of one codec read as one text, as gzip(1) and
// bzip2(1) read them.  The Codec starts a stream (start), inflates from
// `in` into `out` (step: how much of each it used, More while the stream
// goes on, End at its end) and says whether zero bytes after a stream are
// padding (kZeroPadding).
template <class Codec>
struct StreamsDecoder : InputStream::Decoder {
  CompressedInput in;
  Codec codec;
  bool in_stream = false;
  bool streams = false;  // a stream has ended
  bool done = false;
  long read(char *out, size_t cap, std::string *why) override {
    cap = std::min<size_t>(cap, UINT_MAX);
    while (!done) {
      if (!in.refill(*this, why)) return -1;
      if (!in_stream) {
        if (streams && Codec::kZeroPadding)
          while (in.left() > 0 && in.buf[in.pos] == 0) ++in.pos;
        if (in.left() == 0) {
          if (!in.eof) continue;
          if (!streams) {
            *why = format(kEmpty, Codec::kName);
            return -1;
          }
          done = true;
          break;
        }
        if (!codec.start(why)) return -1;
        in_stream = true;
      }
      size_t used = 0, produced = 0;
      const Step st = codec.step(in.buf.data() + in.pos, in.left(), out, cap, &used, &produced, why);
      in.pos += used;
      if (st == Step::Failed) return -1;
      if (st == Step::End) {
        in_stream = false;
        streams = true;
      } else if (produced == 0 && in.left() == 0 && in.eof) {
        *why = kEnded;
        return -1;
      }
      if (produced > 0) return (long)produced;
    }
    return 0;
  }
};

Step failed(bool out_of_memory, std::string *why) {
  *why = out_of_memory ? "out of memory inflating the file" : kCorrupt;
  return Step::Failed;
}

#ifdef XRV_HAVE_ZLIB
struct GzipCodec {
  static constexpr const char *kName = "gzip";
  static constexpr bool kZeroPadding = true;  // as gzip(1) allows
  z_stream z{};
  bool ready = false;
  ~GzipCodec() {
    if (ready) inflateEnd(&z);
  }
  bool start(std::string *why) {
    const bool ok = ready ? inflateReset(&z) == Z_OK : (ready = inflateInit2(&z, 15 + 16) == Z_OK);
    if (!ok) *why = "zlib could not start";
    return ok;
  }
  Step step(const unsigned char *in, size_t n, char *out, size_t cap, size_t *used, size_t *produced,
            std::string *why) {
    z.next_in = (Bytef *)in;
    z.avail_in = (uInt)n;
    z.next_out = (Bytef *)out;
    z.avail_out = (uInt)cap;
    const int rc = inflate(&z, Z_NO_FLUSH);
    *used = n - z.avail_in;
    *produced = cap - z.avail_out;
    if (rc == Z_STREAM_END) return Step::End;
    if (rc == Z_OK || rc == Z_BUF_ERROR) return Step::More;
    return failed(rc == Z_MEM_ERROR, why);
  }
};
using GzipDecoder = StreamsDecoder<GzipCodec>;
#endif

#ifdef XRV_HAVE_BZIP2
struct Bzip2Codec {
  static constexpr const char *kName = "bzip2";
  static constexpr bool kZeroPadding = false;
  bz_stream z{};
  bool open = false;
  ~Bzip2Codec() { close(); }
  void close() {
    if (open) BZ2_bzDecompressEnd(&z);
    open = false;
  }
  bool start(std::string *why) {
    close();
    z = bz_stream{};
    open = BZ2_bzDecompressInit(&z, 0, 0) == BZ_OK;
    if (!open) *why = "bzip2 could not start";
    return open;
  }
  Step step(const unsigned char *in, size_t n, char *out, size_t cap, size_t *used, size_t *produced,
            std::string *why) {
    z.next_in = (char *)in;
    z.avail_in = (unsigned)n;
    z.next_out = out;
    z.avail_out = (unsigned)cap;
    const int rc = BZ2_bzDecompress(&z);
    *used = n - z.avail_in;
    *produced = cap - z.avail_out;
    if (rc == BZ_STREAM_END) {
      close();
      return Step::End;
    }
    if (rc == BZ_OK) return Step::More;
    return failed(rc == BZ_MEM_ERROR, why);
  }
};
using Bzip2Decoder = StreamsDecoder<Bzip2Codec>;
#endif

#ifdef XRV_HAVE_LZMA
// Concatenated xz streams and their padding are one text, as xz(1) reads
// them.
struct XzDecoder : InputStream::Decoder {
  CompressedInput in;
  lzma_stream z = LZMA_STREAM_INIT;
  bool ready = false;
  bool done = false;
  ~XzDecoder() override { lzma_end(&z); }
  long read(char *out, size_t cap, std::string *why) override {
    if (!ready) {
      if (lzma_stream_decoder(&z, InputStream::kXzMemory, LZMA_CONCATENATED) != LZMA_OK) {
        *why = "liblzma could not start";
        return -1;
      }
      ready = true;
    }
    while (!done) {
      if (!in.refill(*this, why)) return -1;
      if (in.eof && !in.any) {
        *why = format(kEmpty, "xz");
        return -1;
      }
      z.next_in = in.buf.data() + in.pos;
      z.avail_in = in.left();
      z.next_out = (uint8_t *)out;
      z.avail_out = cap;
      const lzma_ret rc = lzma_code(&z, in.eof ? LZMA_FINISH : LZMA_RUN);
      in.pos = in.end - z.avail_in;
      const long produced = (long)(cap - z.avail_out);
      if (rc == LZMA_STREAM_END) {
        done = true;
      } else if (rc == LZMA_BUF_ERROR) {
        *why = kEnded;
        return -1;
      } else if (rc == LZMA_MEMLIMIT_ERROR) {
        *why = format("the xz data needs more than %llu MiB of memory to inflate (a dictionary beyond xz's "
                      "presets)",
                      InputStream::kXzMemory >> 20);
        return -1;
      } else if (rc != LZMA_OK) {
        failed(rc == LZMA_MEM_ERROR, why);
        return -1;
      }
      if (produced > 0) return produced;
    }
    return 0;
  }
};
#endif

}  // namespace

InputStream::InputStream() = default;
InputStream::~InputStream() = default;

int InputStream::open(const std::string &path, std::string *err) {
  Compression comp;
  file_suffix(path, &comp);
  if (!compression_available(comp)) {
    *err = format("Unable to read file '%s': this library was built without %s support", path.c_str(),
                  compression_name(comp));
    return XRV_ERROR_FILE_READ;
  }
  switch (comp) {
#ifdef XRV_HAVE_ZLIB
    case Compression::Gzip: dec_ = std::make_unique<GzipDecoder>(); break;
#endif
#ifdef XRV_HAVE_BZIP2
    case Compression::Bzip2: dec_ = std::make_unique<Bzip2Decoder>(); break;
#endif
#ifdef XRV_HAVE_LZMA
    case Compression::Xz: dec_ = std::make_unique<XzDecoder>(); break;
#endif
    default: dec_ = std::make_unique<PlainDecoder>(); break;
  }
  dec_->fd = open_input_file(path.c_str(), err);
  if (dec_->fd < 0) {
    dec_.reset();
    return XRV_ERROR_FILE_READ;
  }
  return 0;
}

void InputStream::open_source(Source source) { dec_ = std::make_unique<SourceDecoder>(std::move(source)); }

long InputStream::read(char *out, size_t cap) {
  if (!dec_) return 0;
  const long k = dec_->read(out, cap, &why_);
  if (k < 0) dec_.reset();  // the text ends at an error
  return k;
}

}  // namespace xrv
