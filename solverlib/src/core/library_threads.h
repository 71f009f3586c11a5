// Work run on the library's own long-lived threads, for engines that must
// not be entered from an unbounded number of distinct threads.
//
// SCIP's automatic differentiation (used by Ipopt in its NLP heuristics)
// numbers every thread that ever reaches it, from a process-wide counter
// that never counts down, and keeps its per-thread data in a table of 64:
// the 65th distinct thread writes past the table and the process ends
// (SIGSEGV), whether or not the earlier threads are still alive.  SCIP
// solves therefore run on a pool of at most kLibraryThreads threads that
// live as long as the process, so that any number of user threads, over
// any time, reaches SCIP through the same few.
//
// User code still runs on the thread that called the library: while the
// calling thread waits for its work, it serves the calls into user code the
// work makes (log lines to a log callback, solve callbacks), through
// `on_calling_thread`.  Locks and interpreter state of the caller (a
// Python caller that holds the interpreter lock) stay as they were.
#pragma once
#include <functional>

namespace xrv {

// The most threads the pool starts (more solves wait for a free one).
constexpr int kLibraryThreads = 16;

// Runs `work` on a thread of the pool and returns its result; the calling
// thread serves `on_calling_thread` requests meanwhile.  Runs `work` on the
// calling thread itself when it is a pool thread already, when no pool
// thread can be started, or when every pool thread is busy and the caller
// is serving another pool job (a solve started from a callback), where
// waiting could wait for ever.  An exception of `work` reaches the caller.
int run_on_library_thread(const std::function<int()> &work);

// Runs `fn` on the thread whose work the current pool thread runs, and
// waits for it; anywhere else, runs it at once.  An exception of `fn`
// reaches the caller.
void on_calling_thread(const std::function<void()> &fn);

}  // namespace xrv
