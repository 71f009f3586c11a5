// A thread ended with pthread_exit (as an interpreter at exit ends its
// daemon threads when they ask for its lock) is unwound by an exception of
// glibc's own (abi::__forced_unwind).  A handler that catches it must
// rethrow it, or the process aborts ("FATAL: exception not rethrown"):
// every `catch (...)` on a path that can run user code (callbacks, log
// receivers) begins with pass_forced_unwind().
//
// It is told apart without naming its type (a handler for
// abi::__forced_unwind& binds a reference to no object, which the
// sanitizers report): like any exception of another runtime, it has no
// exception_ptr.
#pragma once
#include <exception>

namespace xrv {

// Inside a handler: rethrows the exception being handled when it is not a
// C++ exception of this runtime (a thread's forced unwind).
inline void pass_forced_unwind() {
  if (!std::current_exception()) throw;
}

}  // namespace xrv
