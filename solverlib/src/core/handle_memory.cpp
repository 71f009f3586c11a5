// Memory of the objects behind handles: environments, models, batches.
//
// A handle is its object's address, and the registry (errors.cpp) tells live
// handles from freed and foreign ones by that address.  Were the memory of
// a freed object given to a later one, a handle kept past its free would
// reach the newer object.  So these objects get addresses that are not
// given out again for a very long time: they are placed one after the
// other in chunks mapped for them alone, and the chunks are mapped at
// addresses that ascend through a window of the address space that the
// system's own mappings do not use (tens of terabytes: at about 4 KB of
// objects per model made, some ten billion models pass before an address
// comes round again).
//
// Rules a maintainer must keep:
//  - Small objects do not straddle pages; an object larger than a chunk
//    gets a mapping of its own.  Each object's header holds its slot size
//    and the start of its chunk.
//  - A page whose objects are all freed and on which no further object
//    will be put goes back to the system (madvise) but stays mapped; a
//    chunk in the same state is unmapped, so the address space in use
//    follows the live objects, not all objects ever made.
//  - A chunk is unmapped only when it lies in the window: the next chunk
//    there is mapped further on, never where the system put it.  Where the
//    system does not place a chunk at the address asked for (a smaller
//    address space, a mapping of someone else there), the next addresses
//    are tried; failing that, the chunk goes wherever the system puts it
//    and is never unmapped (its addresses must not come back), as all
//    chunks were before.
// The cost is one lock and a hash update per object made or freed, and a
// mapping per chunk; the checks of handles on every call are not affected.
#include "core/internal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
#define XRV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XRV_ASAN 1
#endif
#endif
#ifdef XRV_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace xrv {

namespace {

constexpr size_t kChunkBytes = size_t(1) << 20;
// The header before each object: its slot size and its chunk's start; 16
// bytes keep the object aligned as operator new would.
constexpr size_t kHeader = 16;
// The window chunks ascend through: above what the sanitizers' shadow
// memory takes, below where executables, their heap, thread stacks and
// the system's own mappings are put (64-bit Linux and macOS).
constexpr uintptr_t kWindowStart = uintptr_t(0x200000000000ULL);
constexpr uintptr_t kWindowEnd = uintptr_t(0x500000000000ULL);
constexpr int kTries = 64;

size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }

struct Chunk {
  size_t live = 0;       // objects not yet freed
  size_t bytes = 0;
  bool unmappable = false;
};

class Arena {
 public:
  void *alloc(size_t n) {
    std::lock_guard<std::mutex> lock(mu_);
    const size_t page = page_size();
    if (n > SIZE_MAX / 2) return nullptr;
    size_t slot = round_up(n + kHeader, kHeader);
    const bool big = slot > page;
    if (big) slot = round_up(slot, page);
    char *p = cur_;
    if (p && (big || page_of(p) != page_of(p + slot - 1))) p = (char *)round_up((uintptr_t)p, page);
    char *chunk = chunk_;
    if (!p || p + slot > end_) {
      const size_t bytes = std::max(kChunkBytes, slot);
      chunk = map_chunk(bytes);
      if (!chunk) return nullptr;
      // Leaving the chunk the last object was put in: it is settled now.
      settle_page();
      if (chunk_ && chunks_.at((uintptr_t)chunk_).live == 0) unmap_chunk(chunk_);
      chunk_ = chunk;
      p = chunk;
      end_ = chunk + bytes;
    }
    // Leaving the page the last object was put on: it is settled now.
    if (open_page_ && open_page_ != page_of(p)) settle_page();
    cur_ = p + slot;
    if (!big && (uintptr_t)cur_ % page != 0) open_page_ = page_of(p);
    ++live_[page_of(p)];
    ++chunks_.at((uintptr_t)chunk).live;
#ifdef XRV_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, slot);
#endif
    std::memcpy(p, &slot, sizeof slot);
    std::memcpy(p + sizeof slot, &chunk, sizeof chunk);
    return p + kHeader;
  }

  void free(void *obj) {
    if (!obj) return;
    char *p = static_cast<char *>(obj) - kHeader;
    std::lock_guard<std::mutex> lock(mu_);
    size_t slot;
    char *chunk;
    std::memcpy(&slot, p, sizeof slot);
    std::memcpy(&chunk, p + sizeof slot, sizeof chunk);
    // Nothing of the object stays readable behind a stale handle.
    std::memset(p, 0, slot);
#ifdef XRV_ASAN
    ASAN_POISON_MEMORY_REGION(p, slot);
#endif
    auto c = chunks_.find((uintptr_t)chunk);
    if (c != chunks_.end() && --c->second.live == 0 && chunk != chunk_) {
      live_.erase(page_of(p));
      unmap_chunk(chunk);
      return;
    }
    auto it = live_.find(page_of(p));
    if (it == live_.end() || --it->second > 0) return;
    live_.erase(it);
    const size_t page = page_size();
    if (slot > page)
      release(p, slot);
    else if (page_of(p) != open_page_)
      release((char *)page_of(p), page);
  }

 private:
  static size_t page_size() {
    static const size_t page = (size_t)::sysconf(_SC_PAGESIZE);
    return page;
  }
  static uintptr_t page_of(const char *p) { return (uintptr_t)p / page_size() * page_size(); }
  static void release(char *p, size_t len) { ::madvise(p, len, MADV_DONTNEED); }

  // The page objects were last put on is settled: given back when empty.
  void settle_page() {
    if (open_page_ && !live_.count(open_page_)) release((char *)open_page_, page_size());
    open_page_ = 0;
  }

  static void *map_at(void *where, size_t bytes) {
    void *c = ::mmap(where, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return c == MAP_FAILED ? nullptr : c;
  }

  // A new chunk: at the window's next addresses where the system puts it
  // there, else anywhere (then never unmapped).
  char *map_chunk(size_t bytes) {
    void *c = nullptr;
    bool unmappable = false;
    if (sizeof(void *) == 8 && window_) {
      // Past a mapping of someone else's: steps that double, so that a
      // large one is passed in a few tries.
      for (int k = 0; k < kTries && !c; ++k) {
        if (next_ + bytes > kWindowEnd || next_ < kWindowStart) next_ = kWindowStart;
        void *want = (void *)next_;
        next_ += round_up(bytes, kChunkBytes) << std::min(k, 24);
        c = map_at(want, bytes);
        if (!c) return nullptr;  // out of address space
        if (c != want) {
          ::munmap(c, bytes);
          c = nullptr;
        }
      }
      unmappable = c != nullptr;
      // The window cannot be had here (a smaller address space): chunks go
      // where the system puts them from now on.
      if (!c) window_ = false;
    }
    if (!c) c = map_at(nullptr, bytes);
    if (!c) return nullptr;
    try {
      chunks_[(uintptr_t)c] = Chunk{0, bytes, unmappable};
    } catch (...) {
      ::munmap(c, bytes);
      throw;
    }
#ifdef XRV_ASAN
    // Objects here point into the heap: the leak checker must see them.
    __lsan_register_root_region(c, bytes);
    ASAN_POISON_MEMORY_REGION(c, bytes);
#endif
    return static_cast<char *>(c);
  }

  // Gives back an empty chunk that no further object will be put in: its
  // addresses when it lies in the window, its pages otherwise.
  void unmap_chunk(char *chunk) {
    auto it = chunks_.find((uintptr_t)chunk);
    if (it == chunks_.end()) return;
    const Chunk c = it->second;
    if (!c.unmappable) {
      release(chunk, c.bytes);
      return;
    }
    chunks_.erase(it);
    const size_t page = page_size();
    for (uintptr_t q = (uintptr_t)chunk; q < (uintptr_t)chunk + c.bytes; q += page) live_.erase(q);
    if (open_page_ >= (uintptr_t)chunk && open_page_ < (uintptr_t)chunk + c.bytes) open_page_ = 0;
#ifdef XRV_ASAN
    __lsan_unregister_root_region(chunk, c.bytes);
    ASAN_UNPOISON_MEMORY_REGION(chunk, c.bytes);
#endif
    ::munmap(chunk, c.bytes);
  }

  std::mutex mu_;
  char *chunk_ = nullptr;            // the chunk objects are put in
  char *cur_ = nullptr;              // where the next object goes
  char *end_ = nullptr;              // end of the current chunk
  uintptr_t open_page_ = 0;          // the page cur_ lies in, while more objects may go there
  uintptr_t next_ = kWindowStart;    // where the next chunk is asked for
  bool window_ = true;               // chunks are placed in the window
  std::unordered_map<uintptr_t, size_t> live_;   // live objects by (first) page
  std::unordered_map<uintptr_t, Chunk> chunks_;  // mapped chunks by their start
};

Arena &arena() {
  static Arena *a = new Arena();  // never destroyed: objects may be freed at exit
  return *a;
}

}  // namespace

void *handle_memory_alloc(size_t n) {
  void *p = arena().alloc(n);
  if (!p) throw std::bad_alloc();
  return p;
}

void *handle_memory_alloc_nothrow(size_t n) noexcept {
  try {
    return arena().alloc(n);
  } catch (...) {
    return nullptr;  // the page counts could not grow
  }
}

void handle_memory_free(void *p) noexcept { arena().free(p); }

}  // namespace xrv
