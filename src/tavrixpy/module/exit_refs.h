// References held by a thread that the interpreter ends at exit.
//
// An interpreter that ends ends each other thread that then asks for its
// lock with pthread_exit (interpreter_exit.h).  The thread's stack is
// unwound, and the destructors in this module's frames run without the
// lock while the thread that ends the interpreter runs Python code: a
// reference released there races that thread, and an object freed there is
// taken off the collector's lists and handed back to Python's allocator
// under it.  So once the interpreter ends, a thread other than the one that
// ends it releases no reference: what it holds is left to the process's
// exit.
//
// The sources of nanobind's library and of the module (but the two that
// read the interpreter's internal layout, which hold no reference across a
// call into Python) are compiled with this header included first
// (CMakeLists.txt), so that Py_DECREF and Py_XDECREF, and what is made of
// them (nb::object, Py_CLEAR, ...), do so.
// Until the exit begins (the module's atexit callback) that costs a load
// and a branch not taken (inlined even where the module is built for size).
#pragma once

#include <Python.h>

namespace tvx {

// Set by the module's atexit callback, on the thread that ends the
// interpreter; read and written atomically (the builtins, which are inlined
// where std::atomic's members may not be).
extern bool g_exit_begun __attribute__((visibility("hidden")));

// True on a thread that the ending interpreter has ended or will end: it
// does not hold the interpreter lock, and must leave Python objects alone.
[[gnu::cold]] bool thread_ended_at_exit() noexcept;

[[gnu::always_inline]] inline bool ended_by_exit() noexcept {
  return __builtin_expect(__atomic_load_n(&g_exit_begun, __ATOMIC_RELAXED), 0) && thread_ended_at_exit();
}

// Python's own release, made at this point, before the names are taken over.
[[gnu::always_inline]] inline void release_ref(PyObject *o) noexcept {
  if (!ended_by_exit()) Py_DECREF(o);
}
[[gnu::always_inline]] inline void release_xref(PyObject *o) noexcept {
  if (o && !ended_by_exit()) Py_DECREF(o);
}

}  // namespace tvx

#undef Py_DECREF
#define Py_DECREF(op) ::tvx::release_ref(_PyObject_CAST(op))
#undef Py_XDECREF
#define Py_XDECREF(op) ::tvx::release_xref(_PyObject_CAST(op))
