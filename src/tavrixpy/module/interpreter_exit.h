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
//
// A thread ended inside Python code that one of the module's functions
// runs (a generator given to quicksum, a callback's own Python code, a
// number's conversion in an operator) unwinds through the module's frames,
// which then release no reference (exit_refs.h), to the function's
// nanobind dispatcher, where it stays (its first exception translator), or
// to the thread's start when no dispatcher is on the way.
//
// Once the interpreter has ended, and before the process's exit handlers
// destroy the engines' static data, every solve still running in a library
// call is terminated and waited for (Py_AtExit), so that no thread is
// inside an engine when they do.  A thread that stays is no longer waited
// for: the solves whose callbacks it was inside (it had started a solve
// from a callback) are told that the callbacks will not return, and end.
// A child made by fork has only the thread that forked: it waits for none
// of the parent's calls.
#pragma once

#include <Python.h>

#include "zuduroviv110.h"

#include <exception>
#include <utility>

namespace tvx {

// Inside a handler: true when the exception being handled is a thread's
// forced unwind (told apart without naming its type, whose handler would
// bind a reference to no object: like any exception of another runtime,
// it has no exception_ptr).  It must be rethrown, never swallowed.
inline bool forced_unwind() { return !std::current_exception(); }

// The address sanitizer learns of the frames that an exception leaves (its
// interceptor of the throw), not of those a thread's forced unwind leaves:
// their guard zones stay marked, and the code that the unwind runs next
// (destructors, handlers, the sanitizer's own clean-up before the unwind
// goes on) would write into them.  Clears the stack below the caller's
// frame, once per thread; does nothing in other builds.
void clear_left_frames() noexcept;

// Before a `catch (...)` handler runs Python code: a thread ended by the
// interpreter holds no lock to run it with, and its unwind must go on.
inline void pass_forced_unwind() {
  if (forced_unwind()) {
    clear_left_frames();
    throw;
  }
}

// True on a thread that must not ask for the interpreter lock any more:
// the interpreter is ending, and this is not the thread that ends it.
bool must_not_enter_interpreter();

// PyGILState_Ensure for the trampolines.  The interpreter may end the thread
// in it (a forced unwind): the unwind then leaves through a handler of
// this frame, where the sanitizers clear what they know of the frames it
// has left, as they do for an exception thrown.
PyGILState_STATE take_gil();

// Keeps the calling thread here until the process ends; the solves whose
// callbacks it is inside end first.
[[noreturn]] void stay_until_exit();

// Registers, once, at import: the exit step above, the atexit callback that
// marks the exit's beginning for exit_refs.h, and the translator through
// which a thread ended inside a bound function stays in its dispatcher.
void prepare_interpreter_exit();

// A library call in progress without the interpreter lock, on the model
// `model` (may be null: nothing to terminate), for the exit step.
class LibraryCall {
 public:
  explicit LibraryCall(XRVmodel *model);
  ~LibraryCall() { leave(); }
  void leave();
  LibraryCall(const LibraryCall &) = delete;
  LibraryCall &operator=(const LibraryCall &) = delete;

 private:
  XRVmodel *model_;
  bool in_ = true;
};

// Calls `fn` (a library call on `model`) with the interpreter lock released
// and takes the lock back, or, when the interpreter ends meanwhile, stays
// here.
template <class F>
auto call_without_gil(XRVmodel *model, F &&fn) {
  PyThreadState *ts = PyEval_SaveThread();
  decltype(fn()) result{};
  {
    LibraryCall call(model);
    try {
      result = std::forward<F>(fn)();
    } catch (...) {
      call.leave();
      if (forced_unwind() || must_not_enter_interpreter()) stay_until_exit();
      PyEval_RestoreThread(ts);
      throw;
    }
  }
  if (must_not_enter_interpreter()) stay_until_exit();
  try {
    PyEval_RestoreThread(ts);
  } catch (...) {
    stay_until_exit();  // only a forced unwind comes from here
  }
  return result;
}

}  // namespace tvx
