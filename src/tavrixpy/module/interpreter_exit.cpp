// Library calls without the interpreter lock, and the interpreter's exit
// (interpreter_exit.h).
#include "module/interpreter_exit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#if defined(__APPLE__)
#include <pthread.h>
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tvx {

namespace {

// The interpreter is ended from the process's main thread.
bool on_main_thread() {
#if defined(__APPLE__)
  return pthread_main_np() != 0;
#else
  return (long)getpid() == (long)syscall(SYS_gettid);
#endif
}

std::atomic<bool> g_ended{false};  // the interpreter has ended (the exit step ran)
std::mutex g_mu;
std::condition_variable g_cv;
std::vector<XRVmodel *> &calls() {
  static auto *v = new std::vector<XRVmodel *>();  // never destroyed: used at exit
  return *v;
}

// The exit step: terminates the solves still running and waits for them to
// come back from the library (an engine that is slow to stop is given half
// a minute).
void stop_library_calls() {
  g_ended.store(true);
  std::unique_lock<std::mutex> lock(g_mu);
  for (XRVmodel *m : calls())
    if (m) XRVterminate(m);
  g_cv.wait_for(lock, std::chrono::seconds(30), [] { return calls().empty(); });
}

}  // namespace

bool must_not_enter_interpreter() {
#if PY_VERSION_HEX >= 0x030D0000
  const bool ending = Py_IsFinalizing();
#else
  const bool ending = _Py_IsFinalizing();
#endif
  return (ending || g_ended.load()) && !on_main_thread();
}

PyGILState_STATE take_gil() {
  try {
    return PyGILState_Ensure();
  } catch (...) {
    throw;  // only a forced unwind comes from here
  }
}

void stay_until_exit() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void stop_library_calls_at_exit() {
  static bool done = false;
  if (!done) done = Py_AtExit(&stop_library_calls) == 0;
}

LibraryCall::LibraryCall(XRVmodel *model) : model_(model) {
  std::lock_guard<std::mutex> lock(g_mu);
  try {
    calls().push_back(model);
  } catch (const std::bad_alloc &) {
    in_ = false;  // not waited for at exit
  }
}

void LibraryCall::leave() {
  if (!in_) return;
  in_ = false;
  std::lock_guard<std::mutex> lock(g_mu);
  auto &v = calls();
  v.erase(std::find(v.begin(), v.end(), model_));
  g_cv.notify_all();
}

}  // namespace tvx
