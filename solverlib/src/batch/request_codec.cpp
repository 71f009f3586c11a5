// The compression of request records.
#include "batch/request_codec.h"
#include "batch/wire.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <zlib.h>

namespace xrv {

// Compressed records: "TXZ1", the raw size (u64), the chunk count (u32),
// then per chunk its raw size (u32), stored size (u32), method (u8: 0
// stored, 1 deflate) and bytes.  Chunks of 1 MiB are deflated at level 1 on
// several threads; a chunk that deflate does not shrink is stored as it is
// (arrays of random doubles do not compress, and deflating them only costs).
namespace {

constexpr uint32_t kBlobMagic = 0x315a5854;  // "TXZ1"
constexpr size_t kChunk = size_t(1) << 20;

struct Chunk {
  const char *raw;
  size_t len;
  std::string out;
  bool deflated = false;
  int zrc = Z_OK;
};

void deflate_chunk(Chunk &c) {
  uLongf bound = compressBound((uLong)c.len);
  c.out.resize((size_t)bound);
  uLongf got = bound;
  c.zrc = compress2(reinterpret_cast<Bytef *>(c.out.data()), &got, reinterpret_cast<const Bytef *>(c.raw),
                    (uLong)c.len, 1);
  if (c.zrc == Z_OK && got < c.len - c.len / 16) {
    c.out.resize((size_t)got);
    c.deflated = true;
  } else {
    c.out.clear();
  }
}

// Runs fn(i) for i < n on up to `threads` threads.
template <class F>
void parallel_for(size_t n, F fn) {
  size_t threads = std::min<size_t>(n, std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  if (threads <= 1) {
    for (size_t i = 0; i < n; ++i) fn(i);
    return;
  }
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

int compress_blob(const std::string &raw, std::string *out, std::string *err) {
  std::vector<Chunk> chunks;
  for (size_t pos = 0; pos < raw.size(); pos += kChunk)
    chunks.push_back(Chunk{raw.data() + pos, std::min(kChunk, raw.size() - pos), {}});
  parallel_for(chunks.size(), [&](size_t i) { deflate_chunk(chunks[i]); });
  size_t total = 16;
  for (const Chunk &c : chunks) {
    if (c.zrc == Z_MEM_ERROR) {
      *err = "Out of memory";
      return XRV_ERROR_OUT_OF_MEMORY;
    }
    total += 9 + (c.deflated ? c.out.size() : c.len);
  }
  WireWriter w;
  w.data().reserve(total);
  w.put<uint32_t>(kBlobMagic);
  w.put<uint64_t>(raw.size());
  w.put<uint32_t>((uint32_t)chunks.size());
  for (const Chunk &c : chunks) {
    w.put<uint32_t>((uint32_t)c.len);
    w.put<uint32_t>((uint32_t)(c.deflated ? c.out.size() : c.len));
    w.put<uint8_t>(c.deflated ? 1 : 0);
    if (c.deflated) w.data().append(c.out);
    else w.data().append(c.raw, c.len);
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
  // Each chunk holds at most kChunk raw bytes: the header's claims are
  // checked against each other before anything is allocated.
  if (n != (size + kChunk - 1) / kChunk || (uint64_t)n * 9 > blob.size()) return damaged();
  struct Piece {
    const char *src;
    uint32_t raw_len, len;
    uint8_t method;
    size_t at;
    bool ok = false;
  };
  std::vector<Piece> pieces(n);
  size_t offset = 16, at = 0;
  for (Piece &p : pieces) {
    if (!r.get(&p.raw_len) || !r.get(&p.len) || !r.get(&p.method) || p.raw_len > kChunk || p.method > 1 ||
        (p.method == 0 && p.len != p.raw_len))
      return damaged();
    offset += 9;
    p.src = blob.data() + offset;
    if (p.len > blob.size() - offset) return damaged();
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
    Piece &p = pieces[i];
    if (p.method == 0) {
      std::memcpy(out->data() + p.at, p.src, p.len);
      p.ok = true;
      return;
    }
    uLongf got = p.raw_len;
    p.ok = uncompress(reinterpret_cast<Bytef *>(out->data() + p.at), &got, reinterpret_cast<const Bytef *>(p.src),
                      p.len) == Z_OK &&
           got == p.raw_len;
  });
  for (const Piece &p : pieces)
    if (!p.ok) return damaged();
  return 0;
}

}  // namespace xrv
