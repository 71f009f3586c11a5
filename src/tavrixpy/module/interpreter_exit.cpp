// Library calls without the interpreter lock, and the interpreter's exit
// (interpreter_exit.h).
#include "module/interpreter_exit.h"

#include <chrono>
#include <thread>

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

}  // namespace

bool must_not_enter_interpreter() {
#if PY_VERSION_HEX >= 0x030D0000
  const bool ending = Py_IsFinalizing();
#else
  const bool ending = _Py_IsFinalizing();
#endif
  return ending && !on_main_thread();
}

void stay_until_exit() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace tvx
