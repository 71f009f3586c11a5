// Library calls without the interpreter lock, and the interpreter's exit
// (interpreter_exit.h).
#include "module/interpreter_exit.h"

#include "core.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <pthread.h>
#if defined(__SANITIZE_ADDRESS__)
#define TVX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TVX_ASAN 1
#endif
#endif
#ifdef TVX_ASAN
#include <sanitizer/asan_interface.h>
#endif
#if !defined(__APPLE__)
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

// A library call in progress and the thread that makes it (the address of
// that thread's t_self).
struct Call {
  XRVmodel *model;
  const void *thread;
};
thread_local char t_self;
std::vector<Call> &calls() {
  static auto *v = new std::vector<Call>();  // never destroyed: used at exit
  return *v;
}

// Drops the calls of one thread (`mine`) or of every other thread.  Under
// g_mu.
void drop_calls(bool mine) {
  auto &v = calls();
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Call &c) { return (c.thread == &t_self) == mine; }),
          v.end());
}

// The exit step: terminates the solves still running and waits for them to
// come back from the library (an engine that is slow to stop is given half
// a minute; the process then exits under them, and says so).
void stop_library_calls() {
  g_ended.store(true);
  std::unique_lock<std::mutex> lock(g_mu);
  for (const Call &c : calls())
    if (c.model) XRVterminate(c.model);
  if (!g_cv.wait_for(lock, std::chrono::seconds(30), [] { return calls().empty(); }))
    std::fprintf(stderr, "tavrixpy: %zu library call(s) still running at exit did not stop within 30 seconds\n",
                 calls().size());
}

// Fork: no call starts or ends across it.  A child has only the thread that
// forked: the calls of the parent's other threads do not exist there, and
// its exit step must not wait for them.
void before_fork() { g_mu.lock(); }
void after_fork_in_parent() { g_mu.unlock(); }
void after_fork_in_child() {
  drop_calls(false);
  g_mu.unlock();
}

}  // namespace

namespace {

bool interpreter_ending() {
#if PY_VERSION_HEX >= 0x030D0000
  return Py_IsFinalizing() || g_ended.load();
#else
  return _Py_IsFinalizing() || g_ended.load();
#endif
}

// The thread that runs the interpreter's atexit callbacks, and then ends
// it.
pthread_t g_exit_thread;

// The module's atexit callback: the interpreter is about to end.  Its
// threads still run Python code until it does.
PyObject *exit_begins(PyObject *, PyObject *) {
  g_exit_thread = pthread_self();
  __atomic_store_n(&g_exit_begun, true, __ATOMIC_RELEASE);
  Py_RETURN_NONE;
}
PyMethodDef g_exit_begins_def = {"_exit_begins", &exit_begins, METH_NOARGS, nullptr};

// First of nanobind's exception translators (the last registered): the
// interpreter ended this thread inside a function bound through nanobind,
// whose dispatcher takes the unwind for an exception to translate, and can
// neither translate it nor let it pass (the dispatcher is noexcept).  The
// thread stays here; the references its frames held were kept
// (exit_refs.h).
void stay_if_ended(const std::exception_ptr &e, void *) {
  if (!e) {
    clear_left_frames();
    stay_until_exit();
  }
  std::rethrow_exception(e);
}

}  // namespace

bool g_exit_begun = false;

bool thread_ended_at_exit() noexcept {
  if (!__atomic_load_n(&g_exit_begun, __ATOMIC_ACQUIRE)) return false;
  // Before the interpreter ends, a thread that releases a reference holds
  // its lock; once it has begun to end, only the thread that ends it does.
  if (pthread_equal(pthread_self(), g_exit_thread) || !interpreter_ending()) return false;
  clear_left_frames();
  return true;
}

// The thread's stack bounds are read into thread storage: the sanitizer
// checks what the calls write.
#ifdef TVX_ASAN
__attribute__((no_sanitize_address)) void clear_left_frames() noexcept {
  thread_local bool cleared = false;
  thread_local pthread_attr_t attr;
  thread_local void *low;
  thread_local size_t size;
  if (cleared) return;
  cleared = true;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
  pthread_attr_destroy(&attr);
  char *here = static_cast<char *>(__builtin_frame_address(0));
  if (known && here > static_cast<char *>(low) && here <= static_cast<char *>(low) + size)
    __asan_unpoison_memory_region(low, static_cast<size_t>(here - static_cast<char *>(low)));
}
#else
void clear_left_frames() noexcept {}
#endif

bool must_not_enter_interpreter() { return interpreter_ending() && !on_main_thread(); }

PyGILState_STATE take_gil() {
  try {
    return PyGILState_Ensure();
  } catch (...) {
    throw;  // only a forced unwind comes from here
  }
}

void stay_until_exit() {
  // This thread may be inside callbacks of solves that run on the library's
  // threads (a solve started from a callback came back here): they are told
  // that their callbacks will not return, and end.  The calls this thread
  // made are then over for the exit step: none of them comes back.
  XRVabandoncallbacks();
  {
    std::lock_guard<std::mutex> lock(g_mu);
    drop_calls(true);
  }
  g_cv.notify_all();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

void prepare_interpreter_exit() {
  static bool done = false;
  if (done) return;
  nb::object begins = nb::steal(PyCFunction_New(&g_exit_begins_def, nullptr));
  if (!begins.is_valid()) raise_pending();
  nb::module_::import_("atexit").attr("register")(begins);
  nb::register_exception_translator(&stay_if_ended);
  done = true;
  if (Py_AtExit(&stop_library_calls) == 0)
    pthread_atfork(&before_fork, &after_fork_in_parent, &after_fork_in_child);
}

LibraryCall::LibraryCall(XRVmodel *model) : model_(model) {
  std::lock_guard<std::mutex> lock(g_mu);
  try {
    calls().push_back({model, &t_self});
  } catch (const std::bad_alloc &) {
    in_ = false;  // not waited for at exit
  }
}

void LibraryCall::leave() {
  if (!in_) return;
  in_ = false;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto &v = calls();
    // The latest call of this thread on the model (gone when the process
    // was forked from inside it, or when the thread stays until exit).
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
      if (it->model == model_ && it->thread == &t_self) {
        v.erase(std::next(it).base());
        break;
      }
    }
  }
  g_cv.notify_all();
}

}  // namespace tvx
