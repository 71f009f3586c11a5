// The compression of request records.
#include "batch/request_codec.h"
#include "batch/queue_store.h"
#include "batch/wire.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_getFrameHeader: the library is linked in, never shared
#include <zstd.h>
#include <zstd_errors.h>

namespace xrv {

// Compressed records: "TXZ3", the record's kind (u8: 1 a request's model,
// 2 a solution), the ID of its request (32 characters), the raw size (u64),
// the piece count (u32), then per piece its raw size (u32), stored size
// (u32), method (u8, always 1: one Zstandard frame) and bytes, and last
// XXH64 (u64) of every byte before it.  Every frame carries its content
// size and its content checksum, and the reader insists on both.  The
// reader checks the record's checksum first: a changed byte anywhere in a
// record fails it, and since the kind and the ID are inside what it
// covers, a whole record moved to another request (or a model stored as a
// solution) is refused as what it is, never read as that request's.
// Pieces (about 1 MiB each) are compressed at level 1 on other threads
// while the model file is still being written, so a submit costs little
// more than writing the file; Zstandard itself stores blocks that do not
// shrink as they are.  No piece holds more than kMaxPiece raw bytes: the
// writer cuts a longer one (the file's writer hands over whole lines, and
// one row of millions of terms is one line), and the reader refuses one as
// damaged, so that a forged size cannot make it allocate more than the
// record's own bytes justify.
//
// Records of the formats before, bound to no request, are still read for
// the requests written before records were bound (RecordCheck::
// older_formats): "TXZ2" (the same pieces after a header of magic, raw size
// and count, and no record checksum), "TXZ1" (frames without checksums,
// method 0 for a piece stored as it is), each checked as far as it can be;
// a frame with a checksum in a "TXZ1" record is a "TXZ2" record whose magic
// was changed.
namespace {

constexpr uint32_t kBoundMagic = 0x335a5854;   // "TXZ3"
constexpr uint32_t kBlobMagic = 0x325a5854;    // "TXZ2"
constexpr uint32_t kLegacyMagic = 0x315a5854;  // "TXZ1"
constexpr size_t kIdSize = 32;
// Magic, kind and ID; raw size and count; the record's checksum.
constexpr size_t kBoundHead = 4 + 1 + kIdSize;
constexpr size_t kHashSize = 8;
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


// XXH64 (seed 0), the hash Zstandard's content checksums take 32 bits of.
constexpr uint64_t kP1 = 11400714785074694791ULL, kP2 = 14029467366897019727ULL,
                   kP3 = 1609587929392839161ULL, kP4 = 9650029242287828579ULL,
                   kP5 = 2870177450012600261ULL;

inline uint64_t rotl64(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

inline uint64_t load64(const unsigned char *p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;  // the records are little-endian, as the machines that run the queue
}

inline uint32_t load32(const unsigned char *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint64_t xxh_round(uint64_t acc, uint64_t input) {
  acc += input * kP2;
  acc = rotl64(acc, 31);
  return acc * kP1;
}

inline uint64_t xxh_merge(uint64_t acc, uint64_t v) {
  acc ^= xxh_round(0, v);
  return acc * kP1 + kP4;
}

uint64_t record_hash(const void *data, size_t n) {
  const unsigned char *p = static_cast<const unsigned char *>(data);
  const unsigned char *const end = p + n;
  uint64_t h;
  if (n >= 32) {
    uint64_t v1 = kP1 + kP2, v2 = kP2, v3 = 0, v4 = 0 - kP1;
    for (const unsigned char *const limit = end - 32; p <= limit; p += 32) {
      v1 = xxh_round(v1, load64(p));
      v2 = xxh_round(v2, load64(p + 8));
      v3 = xxh_round(v3, load64(p + 16));
      v4 = xxh_round(v4, load64(p + 24));
    }
    h = rotl64(v1, 1) + rotl64(v2, 7) + rotl64(v3, 12) + rotl64(v4, 18);
    h = xxh_merge(h, v1);
    h = xxh_merge(h, v2);
    h = xxh_merge(h, v3);
    h = xxh_merge(h, v4);
  } else {
    h = kP5;
  }
  h += (uint64_t)n;
  for (; p + 8 <= end; p += 8) {
    h ^= xxh_round(0, load64(p));
    h = rotl64(h, 27) * kP1 + kP4;
  }
  if (p + 4 <= end) {
    h ^= (uint64_t)load32(p) * kP1;
    h = rotl64(h, 23) * kP2 + kP3;
    p += 4;
  }
  for (; p < end; ++p) {
    h ^= (uint64_t)*p * kP5;
    h = rotl64(h, 11) * kP1;
  }
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  h ^= h >> 32;
  return h;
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

int BlobWriter::finish(RecordKind kind, const std::string &id, std::string *out, std::string *err) {
  if (id.size() != kIdSize) {
    *err = "Invalid batch ID for a record";
    return XRV_ERROR_INTERNAL;
  }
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
  size_t total = kBoundHead + 12 + kHashSize;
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
  w.put<uint32_t>(kBoundMagic);
  w.put<uint8_t>((uint8_t)kind);
  w.data().append(id);
  w.put<uint64_t>(raw_size);
  w.put<uint32_t>((uint32_t)m.pieces.size());
  for (const Piece &c : m.pieces) {
    w.put<uint32_t>((uint32_t)c.raw_size);
    w.put<uint32_t>((uint32_t)c.out.size());
    w.put<uint8_t>(1);
    w.data().append(c.out);
  }
  w.put<uint64_t>(record_hash(w.data().data(), w.data().size()));
  *out = std::move(w.data());
  return 0;
}

namespace {

const char *kind_text(RecordKind k) { return k == RecordKind::Model ? "a request's model" : "a stored solution"; }

// A piece of a record, as its header describes it.
struct Part {
  const char *src;
  uint32_t raw_len, len;
  uint8_t method;
  size_t at;          // where its text starts in the record's text
};

// The pieces of a record whose header has been read up to `r` (bytes
// [0, head) of `blob`) and whose pieces end at `body_end`.  The headers'
// claims are checked against each other, against the record's length and
// against each frame's own header before anything is allocated.
int frame_pieces(const std::string &blob, size_t head, size_t body_end, WireReader r, bool legacy,
                 std::vector<Part> *parts, uint64_t *size, std::string *why) {
  auto damaged = [&](const char *what) {
    *why = what;
    return XRV_ERROR_FILE_READ;
  };
  const char *const kFraming = "its framing does not hold together";
  uint32_t n = 0;
  if (!r.get(size) || !r.get(&n)) return damaged(kFraming);
  if ((uint64_t)n * 9 > body_end) return damaged(kFraming);
  parts->assign(n, Part{});
  size_t offset = head + 12, at = 0;
  for (Part &p : *parts) {
    if (!r.get(&p.raw_len) || !r.get(&p.len) || !r.get(&p.method) || p.raw_len > kMaxPiece ||
        p.method > 1 || (!legacy && p.method != 1) ||
        (p.method == 0 && p.len != p.raw_len))
      return damaged(kFraming);
    offset += 9;
    p.src = blob.data() + offset;
    if (p.len > body_end - offset) return damaged(kFraming);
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
    // The reader goes on after the piece's bytes.
    WireReader tail(blob.data() + offset, body_end - offset);
    r = tail;
    p.at = at;
    at += p.raw_len;
  }
  if (at != *size || !r.at_end()) return damaged(kFraming);
  return 0;
}

// Inflates one piece into `out` (raw_len bytes): 0, or Zstandard's error
// code (its content checksum is checked as the frame finishes).
size_t inflate_piece(const Part &p, char *out) {
  if (p.method == 0) {
    std::memcpy(out, p.src, p.len);
    return 0;
  }
  size_t got = ZSTD_decompress(out, p.raw_len, p.src, p.len);
  return ZSTD_isError(got) ? (size_t)ZSTD_getErrorCode(got) : got != p.raw_len ? ZSTD_error_corruption_detected : 0;
}

// What a failed piece means for the record.
int piece_failure(size_t error, std::string *why) {
  if (error == ZSTD_error_memory_allocation) {
    *why = "out of memory";
    return XRV_ERROR_OUT_OF_MEMORY;
  }
  *why = error == ZSTD_error_checksum_wrong ? "its content checksum does not match" : "its compressed data is corrupt";
  return XRV_ERROR_FILE_READ;
}

// The pieces of a record, after every check that needs no inflating: its
// format, its checksum, its kind and request, its framing.
int open_record(const std::string &blob, const RecordCheck &check, std::vector<Part> *parts, uint64_t *size,
                std::string *why) {
  auto damaged = [&](const std::string &what) {
    *why = what;
    return XRV_ERROR_FILE_READ;
  };
  std::string newer;
  if (newer_record(blob, &newer)) return damaged("it was written by a newer version of the library (" + newer + ")");
  WireReader r(blob);
  uint32_t magic = 0;
  if (!r.get(&magic) || (magic != kBoundMagic && magic != kBlobMagic && magic != kLegacyMagic))
    return damaged("it is no record of this queue");
  if (magic != kBoundMagic) {
    // Bound to no request: read only for a request written before records were.
    if (!check.older_formats) return damaged("its format is older than its request");
    return frame_pieces(blob, 4, blob.size(), r, magic == kLegacyMagic, parts, size, why);
  }
  if (blob.size() < kBoundHead + 12 + kHashSize) return damaged("its framing does not hold together");
  // The checksum covers the whole record, its kind and request included.
  const size_t body_end = blob.size() - kHashSize;
  uint64_t stored_hash;
  std::memcpy(&stored_hash, blob.data() + body_end, kHashSize);
  if (record_hash(blob.data(), body_end) != stored_hash) return damaged("its checksum does not match");
  uint8_t kind = 0;
  r.get(&kind);
  const std::string id = blob.substr(5, kIdSize);
  if (kind != (uint8_t)RecordKind::Model && kind != (uint8_t)RecordKind::Solution)
    return damaged("it is no record of this queue");
  if (kind != (uint8_t)check.kind)
    return damaged(std::string("it is ") + kind_text((RecordKind)kind) + ", not " + kind_text(check.kind));
  if (id != check.id)
    return damaged("it belongs to request " + (valid_batch_id(id) ? id : std::string("<not an ID>")));
  WireReader rest(blob.data() + kBoundHead, body_end - kBoundHead);
  return frame_pieces(blob, kBoundHead, body_end, rest, false, parts, size, why);
}

}  // namespace

bool newer_record(const std::string &blob, std::string *format) {
  // The magics are "TXZ" and the format's number: one this version does not
  // know yet is a later version's.
  if (blob.size() < 4 || blob.compare(0, 3, "TXZ") != 0 || blob[3] < '4' || blob[3] > '9') return false;
  *format = blob.substr(0, 4);
  return true;
}

int uncompress_blob(const std::string &blob, const RecordCheck &check, std::string *out, std::string *why) {
  std::vector<Part> parts;
  uint64_t size = 0;
  if (int rc = open_record(blob, check, &parts, &size, why)) return rc;
  try {
    out->assign((size_t)size, '\0');
  } catch (const std::bad_alloc &) {
    *why = "out of memory";
    return XRV_ERROR_OUT_OF_MEMORY;
  }
  std::vector<size_t> errors(parts.size(), 0);
  parallel_for(parts.size(), [&](size_t i) { errors[i] = inflate_piece(parts[i], out->data() + parts[i].at); });
  for (size_t e : errors)
    if (e) return piece_failure(e, why);
  return 0;
}

int open_record_text(const std::string &blob, const RecordCheck &check, const std::atomic<bool> *stop,
                     InputStream::Source *source, std::string *why) {
  struct Reading {
    std::vector<Part> parts;
    size_t next = 0;          // the first piece not inflated yet
    std::string text;         // the text of the piece being read
    size_t pos = 0;
    const std::atomic<bool> *stop;
  };
  auto st = std::make_shared<Reading>();
  uint64_t size = 0;
  if (int rc = open_record(blob, check, &st->parts, &size, why)) return rc;
  st->stop = stop;
  *source = [st](char *out, size_t cap, std::string *reason) -> long {
    Reading &r = *st;
    if (r.stop && r.stop->load()) {
      *reason = "stopped";
      return -1;
    }
    while (r.pos == r.text.size()) {
      if (r.next == r.parts.size()) return 0;
      const Part &p = r.parts[r.next++];
      r.text.resize(p.raw_len);  // std::bad_alloc reaches the reader's caller
      if (size_t e = inflate_piece(p, r.text.data())) {
        if (piece_failure(e, reason) == XRV_ERROR_OUT_OF_MEMORY) throw std::bad_alloc();
        return -1;
      }
      r.pos = 0;
    }
    const size_t k = std::min(cap, r.text.size() - r.pos);
    std::memcpy(out, r.text.data() + r.pos, k);
    r.pos += k;
    return (long)k;
  };
  return 0;
}

int encode_solution(const std::string &json, const std::string &id, std::string *stored, std::string *err) {
  BlobWriter z;
  for (size_t at = 0; at < json.size(); at += kCutPiece) {
    std::string piece = json.substr(at, kCutPiece);
    z.add(piece);
  }
  return z.finish(RecordKind::Solution, id, stored, err);
}

int decode_solution(const std::string &stored, const RecordCheck &check, std::string *json, std::string *why) {
  uint32_t magic = 0;
  if (stored.size() >= 4) std::memcpy(&magic, stored.data(), 4);
  std::string newer;
  if (newer_record(stored, &newer)) {
    *why = "it was written by a newer version of the library (" + newer + ")";
    return XRV_ERROR_FILE_READ;
  }
  if (magic == kBoundMagic || magic == kBlobMagic || magic == kLegacyMagic) {
    if (int rc = uncompress_blob(stored, check, json, why)) return rc;
    // Bound to no kind: the library's JSON solution always opens with '{"',
    // a model file never does.
    if (magic != kBoundMagic && json->compare(0, 2, "{\"") != 0) {
      json->clear();
      *why = "it is no solution";
      return XRV_ERROR_FILE_READ;
    }
  } else {
    // Stored before solutions were checked: the library's JSON solution,
    // which always opens with '{"'.  A record whose first byte was changed
    // to '{' does not pass for one.
    if (stored.compare(0, 2, "{\"") != 0) {
      *why = "it is no record of this queue";
      return XRV_ERROR_FILE_READ;
    }
    if (!check.older_formats) {
      *why = "its format is older than its request";
      return XRV_ERROR_FILE_READ;
    }
    *json = stored;
  }
  // What a record holds is outside input too (anyone who may write to the
  // queue can make a record with a valid checksum): only the library's JSON
  // solution is handed out.
  if (!json_solution_shape(*json, why)) {
    json->clear();
    return XRV_ERROR_FILE_READ;
  }
  return 0;
}

}  // namespace xrv
