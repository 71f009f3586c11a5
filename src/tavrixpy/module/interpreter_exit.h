// Library calls made without the interpreter lock, and the interpreter's
// exit.
//
// When the interpreter ends (Py_Finalize), a thread that asks for its lock
// is ended with pthread_exit: glibc unwinds the thread's stack with a
// forced unwind, which nanobind's function frames (noexcept, catch (...))
// cannot let pass, so the process aborts.  Threads other than the one that
// ends the interpreter therefore never ask for the lock once it ends: the
// trampolines call no Python code then, and a thread coming back from a
// library call stays where it is until the process ends (as the
// interpreter lets such threads hang from Python 3.14 on).  A thread ended
// anyway (it asked for the lock just before the end began) unwinds through
// the library, which lets the unwind pass, and stays here too.
#pragma once

#include <cstddef>  // defines __GLIBCXX__ with libstdc++
#include <Python.h>

#if defined(__GLIBCXX__)
#include <cxxabi.h>
// Before a `catch (...)` whose handler runs Python code: a thread ended by
// the interpreter holds no lock to run it with, and its unwind must go on.
#define TVX_RETHROW_FORCED_UNWIND     \
  catch (abi::__forced_unwind &) {    \
    throw;                            \
  }
#else
#define TVX_RETHROW_FORCED_UNWIND
#endif

#include <utility>

namespace tvx {

// True on a thread that must not ask for the interpreter lock any more:
// the interpreter is ending, and this is not the thread that ends it.
bool must_not_enter_interpreter();

// Keeps the calling thread here until the process ends.
[[noreturn]] void stay_until_exit();

// Calls `fn` (a library call) with the interpreter lock released and takes
// the lock back, or, when the interpreter ends meanwhile, stays here.
template <class F>
auto call_without_gil(F &&fn) {
  PyThreadState *ts = PyEval_SaveThread();
  decltype(fn()) result{};
  try {
    result = std::forward<F>(fn)();
  }
#if defined(__GLIBCXX__)
  catch (abi::__forced_unwind &) {
    stay_until_exit();
  }
#endif
  catch (...) {
    if (must_not_enter_interpreter()) stay_until_exit();
    PyEval_RestoreThread(ts);
    throw;
  }
  if (must_not_enter_interpreter()) stay_until_exit();
  try {
    PyEval_RestoreThread(ts);
  }
#if defined(__GLIBCXX__)
  catch (abi::__forced_unwind &) {
    stay_until_exit();
  }
#endif
  return result;
}

}  // namespace tvx
