// A thread ended with pthread_exit (as an interpreter at exit ends its
// daemon threads when they ask for its lock) is unwound by an exception of
// glibc's own, abi::__forced_unwind.  A handler that catches it must
// rethrow it, or the process aborts ("FATAL: exception not rethrown"):
// every `catch (...)` on a path that can run user code (callbacks, log
// receivers) is preceded by XRV_RETHROW_FORCED_UNWIND.
#pragma once

#include <cstddef>  // defines __GLIBCXX__ with libstdc++

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#define XRV_RETHROW_FORCED_UNWIND     \
  catch (abi::__forced_unwind &) {    \
    throw;                            \
  }
#else
#define XRV_RETHROW_FORCED_UNWIND
#endif
