// Memory of the objects behind handles: environments, models, batches.
//
// A handle is its object's address, and the registry (errors.cpp) tells live
// handles from freed and foreign ones by that address.  Were the memory of
// a freed object given to a later one, a handle kept past its free would
// reach the newer object.  So these objects get addresses that are never
// given out twice: they are placed one after the other in chunks of address
// space mapped for them alone, and never at an address used before.  A page
// whose objects are all freed is given back to the system (madvise), but
// stays mapped, so no other allocation can land on it either.
//
// Small objects do not straddle pages; an object larger than a page gets
// pages of its own.  Each page with live objects has a count; a page goes
// back once its count is zero and no further object will be put on it.
// Address space is cheap (a chunk reserves no memory until it is touched),
// so the cost is one lock and a hash update per object made or freed; the
// checks of handles on every call are not affected.
#include "core/internal.h"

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

constexpr size_t kChunkBytes = size_t(64) << 20;
// The header before each object keeps the size of its slot; 16 bytes keep
// the object aligned as operator new would.
constexpr size_t kHeader = 16;

size_t round_up(size_t n, size_t to) { return (n + to - 1) / to * to; }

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
    if (!p || p + slot > end_) {
      const size_t bytes = std::max(kChunkBytes, slot);
      void *c = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (c == MAP_FAILED) return nullptr;
#ifdef XRV_ASAN
      // Objects here point into the heap: the leak checker must see them.
      __lsan_register_root_region(c, bytes);
      ASAN_POISON_MEMORY_REGION(c, bytes);
#endif
      p = static_cast<char *>(c);
      end_ = p + bytes;
    }
    // Leaving the page the last object was put on: it is settled now.
    if (open_page_ && open_page_ != page_of(p)) {
      if (!live_.count(open_page_)) release((char *)open_page_, page);
      open_page_ = 0;
    }
    cur_ = p + slot;
    if (!big && (uintptr_t)cur_ % page != 0) open_page_ = page_of(p);
    ++live_[page_of(p)];
#ifdef XRV_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, slot);
#endif
    std::memcpy(p, &slot, sizeof slot);
    return p + kHeader;
  }

  void free(void *obj) {
    if (!obj) return;
    char *p = static_cast<char *>(obj) - kHeader;
    std::lock_guard<std::mutex> lock(mu_);
    size_t slot;
    std::memcpy(&slot, p, sizeof slot);
    // Nothing of the object stays readable behind a stale handle.
    std::memset(p, 0, slot);
#ifdef XRV_ASAN
    ASAN_POISON_MEMORY_REGION(p, slot);
#endif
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

  std::mutex mu_;
  char *cur_ = nullptr;              // where the next object goes
  char *end_ = nullptr;              // end of the current chunk
  uintptr_t open_page_ = 0;          // the page cur_ lies in, while more objects may go there
  std::unordered_map<uintptr_t, size_t> live_;  // live objects by (first) page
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
