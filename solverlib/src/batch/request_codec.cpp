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
#include <zstd.h>
#include <zstd_errors.h>

namespace xrv {

// Compressed records: "TXZ1", the raw size (u64), the piece count (u32),
// then per piece its raw size (u32), stored size (u32), method (u8: 0
// stored, 1 one Zstandard frame) and bytes.  Pieces (about 1 MiB each) are
// compressed at level 1 on other threads while the model file is still
// being written, so a submit costs little more than writing the file; a
// piece that does not shrink by a sixteenth is stored as it is.  No piece
// holds more than kMaxPiece raw bytes: the writer cuts a longer one (the
// file's writer hands over whole lines, and one row of millions of terms is
// one line), and the reader refuses one as damaged, so that a forged size
// cannot make it allocate more than the record's own bytes justify.
namespace {

constexpr uint32_t kBlobMagic = 0x315a5854;  // "TXZ1"
constexpr uint32_t kMaxPiece = uint32_t(16) << 20;
// The size the writer cuts a piece beyond kMaxPiece into.
constexpr size_t kCutPiece = size_t(1) << 20;

struct Piece {
  std::string raw;
  size_t raw_size = 0;
  std::string out;
  bool packed = false;
  bool failed = false;   // out of memory
};

void compress_piece(Piece &c) {
  c.raw_size = c.raw.size();
  c.out.resize(ZSTD_compressBound(c.raw.size()));
  size_t got = ZSTD_compress(c.out.data(), c.out.size(), c.raw.data(), c.raw.size(), 1);
  c.failed = ZSTD_isError(got) && ZSTD_getErrorCode(got) == ZSTD_error_memory_allocation;
  if (!ZSTD_isError(got) && got < c.raw.size() - c.raw.size() / 16) {
    c.out.resize(got);
    c.packed = true;
  } else {
    c.out.clear();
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

  // Under the lock: a compressed piece's raw text is no longer needed.
  void recycle(Piece &p) {
    if (!p.packed || spare.size() >= 4) return;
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
    if (m.threads.size() < pool_size() && m.threads.size() < m.pieces.size()) {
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
    if (c.failed) {
      *err = "Out of memory";
      return XRV_ERROR_OUT_OF_MEMORY;
    }
    raw_size += c.raw_size;
    total += 9 + (c.packed ? c.out.size() : c.raw.size());
  }
  WireWriter w;
  w.data().reserve(total);
  w.put<uint32_t>(kBlobMagic);
  w.put<uint64_t>(raw_size);
  w.put<uint32_t>((uint32_t)m.pieces.size());
  for (const Piece &c : m.pieces) {
    w.put<uint32_t>((uint32_t)c.raw_size);
    w.put<uint32_t>((uint32_t)(c.packed ? c.out.size() : c.raw.size()));
    w.put<uint8_t>(c.packed ? 1 : 0);
    w.data().append(c.packed ? c.out : c.raw);
  }
  *out = std::move(w.data());
  return 0;
}

int uncompress_blob(const std::string &blob, std::string *out, std::string *err) {
  auto damaged = [&] {
    *err = "The request's model is damaged";
    return XRV_ERROR_FILE_READ;
  };
  WireReader r(blob);
  uint32_t magic = 0, n = 0;
  uint64_t size = 0;
  if (!r.get(&magic) || magic != kBlobMagic || !r.get(&size) || !r.get(&n)) return damaged();
  // The headers' claims are checked against each other (and each frame's
  // own header against its piece's) before anything is allocated.
  if ((uint64_t)n * 9 > blob.size()) return damaged();
  struct Part {
    const char *src;
    uint32_t raw_len, len;
    uint8_t method;
    size_t at;
    bool ok = false;
  };
  std::vector<Part> pieces(n);
  size_t offset = 16, at = 0;
  for (Part &p : pieces) {
    if (!r.get(&p.raw_len) || !r.get(&p.len) || !r.get(&p.method) || p.raw_len > kMaxPiece || p.method > 1 ||
        (p.method == 0 && p.len != p.raw_len))
      return damaged();
    offset += 9;
    p.src = blob.data() + offset;
    if (p.len > blob.size() - offset) return damaged();
    if (p.method == 1 && ZSTD_getFrameContentSize(p.src, p.len) != p.raw_len) return damaged();
    offset += p.len;
    // The reader goes on after the chunk's bytes.
    WireReader tail(blob.data() + offset, blob.size() - offset);
    r = tail;
    p.at = at;
    at += p.raw_len;
  }
  if (at != size || !r.at_end()) return damaged();
  try {
    out->assign((size_t)size, '\0');
  } catch (const std::bad_alloc &) {
    *err = "Out of memory";
    return XRV_ERROR_OUT_OF_MEMORY;
  }
  parallel_for(pieces.size(), [&](size_t i) {
    Part &p = pieces[i];
    if (p.method == 0) {
      std::memcpy(out->data() + p.at, p.src, p.len);
      p.ok = true;
      return;
    }
    size_t got = ZSTD_decompress(out->data() + p.at, p.raw_len, p.src, p.len);
    p.ok = !ZSTD_isError(got) && got == p.raw_len;
  });
  for (const Part &p : pieces)
    if (!p.ok) return damaged();
  return 0;
}

}  // namespace xrv
