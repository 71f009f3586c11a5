// The compression of request records.
#include "batch/request_codec.h"
#include "batch/wire.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameHeader: the library is linked in, never shared
#include <zstd.h>
#include <zstd_errors.h>

namespace xrv {

// Compressed records: "TXZ2", the raw size (u64), the piece count (u32),
// then per piece its raw size (u32), stored size (u32), method (u8, always
// 1: one Zstandard frame) and bytes.  Every frame carries its content size
// and its content checksum, and the reader insists on both: a changed byte
// anywhere in a record either breaks its framing or fails a checksum, so a
// damaged record is refused, never read as another model.  Pieces (about
// 1 MiB each) are compressed at level 1 on other threads while the model
// file is still being written, so a submit costs little more than writing
// the file; Zstandard itself stores blocks that do not shrink as they are.
// No piece holds more than kMaxPiece raw bytes: the writer cuts a longer
// one (the file's writer hands over whole lines, and one row of millions of
// terms is one line), and the reader refuses one as damaged, so that a
// forged size cannot make it allocate more than the record's own bytes
// justify.
//
// Records written before checksums ("TXZ1": the same layout, frames
// without checksums, method 0 for a piece stored as it is) are still read,
// checked as far as they can be; a frame with a checksum in one is a "TXZ2"
// record whose magic was changed.
namespace {

constexpr uint32_t kBlobMagic = 0x325a5854;    // "TXZ2"
constexpr uint32_t kLegacyMagic = 0x315a5854;  // "TXZ1"
constexpr uint32_t kMaxPiece = uint32_t(16) << 20;
// The size the writer cuts a piece beyond kMaxPiece into.
constexpr size_t kCutPiece = size_t(1) << 20;

struct Piece {
  std::string raw;
  size_t raw_size = 0;
  std::string out;      // its frame
  size_t error = 0;     // Zstandard's error code, when it failed
};

void compress_piece(Piece &c) {
  c.raw_size = c.raw.size();
  ZSTD_CCtx *cc = ZSTD_createCCtx();
  if (!cc) {
    c.error = ZSTD_error_memory_allocation;
    return;
  }
  size_t got = ZSTD_CCtx_setParameter(cc, ZSTD_c_compressionLevel, 1);
  if (!ZSTD_isError(got)) got = ZSTD_CCtx_setParameter(cc, ZSTD_c_checksumFlag, 1);
  bool short_of_memory = false;
  if (!ZSTD_isError(got)) {
    try {
      c.out.resize(ZSTD_compressBound(c.raw.size()));
      got = ZSTD_compress2(cc, c.out.data(), c.out.size(), c.raw.data(), c.raw.size());
    } catch (const std::bad_alloc &) {
      short_of_memory = true;
    }
  }
  ZSTD_freeCCtx(cc);
  if (short_of_memory || ZSTD_isError(got)) {
    c.error = short_of_memory ? ZSTD_error_memory_allocation : ZSTD_getErrorCode(got);
    std::string().swap(c.out);
  } else {
    c.out.resize(got);
  }
}

size_t pool_size() {
  unsigned hw = std::thread::hardware_concurrency();
  return std::max<size_t>(1, std::min<size_t>(8, hw > 1 ? hw - 1 : 1));
}

// Runs fn(i) for i < n on up to pool_size() threads, the caller included.
template <class F>
void parallel_for(size_t n, F fn) {
  size_t threads = std::min(n, pool_size() + 1);
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < n;) fn(i);
  };
  try {
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error &) {
    // Fewer threads: the calling thread still does the rest.
  }
  work();
  for (auto &t : pool) t.join();
}

}  // namespace

struct BlobWriter::Impl {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<Piece> pieces;   // stable addresses while more are appended
  size_t next = 0;            // first piece no thread has taken
  std::vector<std::string> spare;  // raw buffers of compressed pieces
  bool closing = false;
  std::vector<std::thread> threads;

  void work() {
    std::unique_lock<std::mutex> lock(mu);
    for (;;) {
      cv.wait(lock, [&] { return next < pieces.size() || closing; });
      if (next >= pieces.size()) return;
      Piece &p = pieces[next++];
      lock.unlock();
      compress_piece(p);
      lock.lock();
      recycle(p);
    }
  }

  // Under the lock: a compressed piece's raw text is no longer needed; its
  // buffer is kept for the writer, or freed.
  void recycle(Piece &p) {
    if (p.error) return;
    if (spare.size() >= 4) {
      std::string().swap(p.raw);
      return;
    }
    p.raw.clear();
    spare.push_back(std::move(p.raw));
    p.raw = std::string();
  }
};

BlobWriter::BlobWriter() : impl_(new Impl) {}

BlobWriter::~BlobWriter() {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->closing = true;
    impl_->next = impl_->pieces.size();  // nothing more to do
  }
  impl_->cv.notify_all();
  for (auto &t : impl_->threads) t.join();
}

void BlobWriter::add(std::string &piece) {
  if (piece.size() > kMaxPiece) {
    for (size_t at = 0; at < piece.size(); at += kCutPiece) {
      std::string part = piece.substr(at, kCutPiece);
      add(part);
    }
    piece.clear();
    return;
  }
  Impl &m = *impl_;
  {
    std::lock_guard<std::mutex> lock(m.mu);
    m.pieces.emplace_back();
    m.pieces.back().raw.swap(piece);
    if (!m.spare.empty()) {
      piece.swap(m.spare.back());
      m.spare.pop_back();
    }
    // A thread per piece beyond the first, up to the pool: a record of one
    // piece (a small model, most solutions) is compressed by finish() on the
    // caller's thread, without starting one.
    if (m.threads.size() < pool_size() && m.threads.size() + 1 < m.pieces.size()) {
      try {
        m.threads.emplace_back([&m] { m.work(); });
      } catch (const std::system_error &) {
        // No thread to spare: finish() compresses what is left.
      }
    }
  }
  m.cv.notify_one();
}

int BlobWriter::finish(std::string *out, std::string *err) {
  Impl &m = *impl_;
  {
    std::lock_guard<std::mutex> lock(m.mu);
    m.closing = true;
  }
  m.cv.notify_all();
  // The caller helps with what is left, then waits for the rest.
  for (;;) {
    Piece *p = nullptr;
    {
      std::lock_guard<std::mutex> lock(m.mu);
      if (m.next < m.pieces.size()) p = &m.pieces[m.next++];
    }
    if (!p) break;
    compress_piece(*p);
    std::lock_guard<std::mutex> lock(m.mu);
    m.recycle(*p);
  }
  for (auto &t : m.threads) t.join();
  m.threads.clear();
  uint64_t raw_size = 0;
  size_t total = 16;
  for (const Piece &c : m.pieces) {
    if (c.error == ZSTD_error_memory_allocation) {
      *err = "Out of memory";
      return XRV_ERROR_OUT_OF_MEMORY;
    }
    if (c.error) {
      *err = std::string("Unable to compress the record: ") + ZSTD_getErrorString((ZSTD_ErrorCode)c.error);
      return XRV_ERROR_INTERNAL;
    }
    raw_size += c.raw_size;
    total += 9 + c.out.size();
  }
  WireWriter w;
  w.data().reserve(total);
  w.put<uint32_t>(kBlobMagic);
  w.put<uint64_t>(raw_size);
  w.put<uint32_t>((uint32_t)m.pieces.size());
  for (const Piece &c : m.pieces) {
    w.put<uint32_t>((uint32_t)c.raw_size);
    w.put<uint32_t>((uint32_t)c.out.size());
    w.put<uint8_t>(1);
    w.data().append(c.out);
  }
  *out = std::move(w.data());
  return 0;
}

int uncompress_blob(const std::string &blob, std::string *out, std::string *why) {
  auto damaged = [&](const char *what) {
    *why = what;
    return XRV_ERROR_FILE_READ;
  };
  const char *const kFraming = "its framing does not hold together";
  WireReader r(blob);
  uint32_t magic = 0, n = 0;
  uint64_t size = 0;
  if (!r.get(&magic) || (magic != kBlobMagic && magic != kLegacyMagic)) return damaged("it is no record of this queue");
  const bool legacy = magic == kLegacyMagic;
  if (!r.get(&size) || !r.get(&n)) return damaged(kFraming);
  // The headers' claims are checked against each other (and each frame's
  // own header against its piece's) before anything is allocated.
  if ((uint64_t)n * 9 > blob.size()) return damaged(kFraming);
  struct Part {
    const char *src;
    uint32_t raw_len, len;
    uint8_t method;
    size_t at;
    size_t error = 0;
  };
  std::vector<Part> pieces(n);
  size_t offset = 16, at = 0;
  for (Part &p : pieces) {
    if (!r.get(&p.raw_len) || !r.get(&p.len) || !r.get(&p.method) || p.raw_len > kMaxPiece ||
        p.method > 1 || (!legacy && p.method != 1) ||
        (p.method == 0 && p.len != p.raw_len))
      return damaged(kFraming);
    offset += 9;
    p.src = blob.data() + offset;
    if (p.len > blob.size() - offset) return damaged(kFraming);
    if (p.method == 1) {
      // One whole frame that says its size; a checksum in every frame of a
      // checked record, in none of an older one.
      ZSTD_frameHeader h;
      if (ZSTD_getFrameHeader(&h, p.src, p.len) != 0 || h.frameType != ZSTD_frame ||
          h.frameContentSize != p.raw_len || h.checksumFlag != (legacy ? 0u : 1u) ||
          ZSTD_findFrameCompressedSize(p.src, p.len) != p.len)
        return damaged(kFraming);
    }
    offset += p.len;
    // The reader goes on after the chunk's bytes.
    WireReader tail(blob.data() + offset, blob.size() - offset);
    r = tail;
    p.at = at;
    at += p.raw_len;
  }
  if (at != size || !r.at_end()) return damaged(kFraming);
  try {
    out->assign((size_t)size, '\0');
  } catch (const std::bad_alloc &) {
    *why = "out of memory";
    return XRV_ERROR_OUT_OF_MEMORY;
  }
  parallel_for(pieces.size(), [&](size_t i) {
    Part &p = pieces[i];
    if (p.method == 0) {
      std::memcpy(out->data() + p.at, p.src, p.len);
      return;
    }
    // Zstandard checks the content checksum as it finishes the frame.
    size_t got = ZSTD_decompress(out->data() + p.at, p.raw_len, p.src, p.len);
    p.error = ZSTD_isError(got) ? (size_t)ZSTD_getErrorCode(got) : got != p.raw_len ? ZSTD_error_corruption_detected : 0;
  });
  for (const Part &p : pieces) {
    if (p.error == ZSTD_error_checksum_wrong) return damaged("its content checksum does not match");
    if (p.error == ZSTD_error_memory_allocation) {
      *why = "out of memory";
      return XRV_ERROR_OUT_OF_MEMORY;
    }
    if (p.error) return damaged("its compressed data is corrupt");
  }
  return 0;
}

int encode_solution(const std::string &json, std::string *stored, std::string *err) {
  BlobWriter z;
  for (size_t at = 0; at < json.size(); at += kCutPiece) {
    std::string piece = json.substr(at, kCutPiece);
    z.add(piece);
  }
  return z.finish(stored, err);
}

int decode_solution(const std::string &stored, std::string *json, std::string *why) {
  uint32_t magic = 0;
  if (stored.size() >= 4) std::memcpy(&magic, stored.data(), 4);
  if (magic == kBlobMagic) return uncompress_blob(stored, json, why);
  // Stored before solutions were checked: the library's JSON solution, which
  // always opens with '{"'.  A record whose first byte was changed to '{'
  // does not pass for one.
  if (stored.compare(0, 2, "{\"") != 0) {
    *why = "it is no record of this queue";
    return XRV_ERROR_FILE_READ;
  }
  *json = stored;
  return 0;
}

}  // namespace xrv
