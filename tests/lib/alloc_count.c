/* Test helper, preloaded into a child process: counts the bytes of large
 * allocations (1 MiB and more), so that a test can tell linear from
 * quadratic growth of a buffer without timing anything. */
#include <stddef.h>
#include <stdint.h>

extern void *__libc_malloc(size_t);
extern void *__libc_realloc(void *, size_t);

static uint64_t big_bytes;

static void count(size_t n) {
  if (n >= ((size_t)1 << 20)) __atomic_add_fetch(&big_bytes, (uint64_t)n, __ATOMIC_RELAXED);
}

void *malloc(size_t n) {
  count(n);
  return __libc_malloc(n);
}

void *realloc(void *p, size_t n) {
  count(n);
  return __libc_realloc(p, n);
}

uint64_t alloc_count_big_bytes(void) { return __atomic_load_n(&big_bytes, __ATOMIC_RELAXED); }
