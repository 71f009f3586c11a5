// Work run on the library's own long-lived threads, for engines that must
// not be entered from an unbounded number of distinct threads.
//
// SCIP's automatic differentiation (used by Ipopt in its NLP heuristics)
// numbers every thread that ever reaches it, from a process-wide counter
// that never counts down, and keeps its per-thread data in a table of 64:
// the 65th distinct thread writes past the table and the process ends
// (SIGSEGV), whether or not the earlier threads are still alive.  The
// counter is memory of the process, so a child made by fork inherits it.
// SCIP solves therefore run on a pool of threads that live as long as the
// process, so that any number of user threads, over any time, reaches SCIP
// through the same few; no other thread may enter SCIP.
//
// Rules a maintainer must keep:
//  - At most kMaxLibraryThreads pool threads are ever started, counted over
//    the process and the processes it was forked from.
//  - A solve started outside a pool job's callbacks ("top-level") runs when
//    fewer than kLibraryThreads top-level solves run, and waits otherwise;
//    while it waits, `stop` withdraws it.
//  - A solve started from a callback of a pool job ("nested": its caller
//    serves that job, and the job cannot end before the nested solve does)
//    never waits, which could wait for ever: it gets an idle thread or a new
//    one, or it is refused (NotRun::NoThread).  The threads beyond the
//    top-level solves' share are there for it.
//  - User code still runs on the thread that called the library: while the
//    calling thread waits for its work, it serves the calls into user code
//    the work makes (log lines to a log callback, solve callbacks), through
//    `on_calling_thread`.  Locks and interpreter state of the caller (a
//    Python caller that holds the interpreter lock) stay as they were.
//  - A calling thread that is ended while it serves (an interpreter at exit
//    ends its daemon threads with a forced unwind when they ask for its
//    lock) waits until its job has ended before its frames, which the job
//    uses, unwind; the job's further calls into user code are not made.
//    So does one that will stay inside a call into user code for ever
//    (end_calls_of_this_thread).
//  - A child forked while a pool job ran cannot use SCIP (locks the job
//    held inside SCIP stay held in the child): its solves are refused
//    (NotRun::Forked); so is the solve in whose callback it was forked, once
//    the callback returns (its engine stayed in the parent).  A child forked
//    while the pool was idle starts threads of its own.
#pragma once
#include <functional>

namespace xrv {

// The most top-level solves that run at once (more wait for one to end).
constexpr int kLibraryThreads = 16;
// The most threads the pool starts over the life of the process and the
// processes it was forked from: room below SCIP's 64 for solves nested in
// callbacks (each level of nesting takes up to kLibraryThreads more).
constexpr int kMaxLibraryThreads = 48;

// Why run_on_library_thread did not run the work.
enum class NotRun : int {
  No = 0,    // it ran
  Stopped,   // withdrawn while it waited for a thread: `stop` said so
  NoThread,  // no thread may be used (a nested solve with every thread taken)
  Forked,    // the process was forked while a pool job ran
};

// The error text of NoThread and Forked.
const char *not_run_text(NotRun why);

// Runs `work` on a thread of the pool and returns its result; the calling
// thread serves `on_calling_thread` requests meanwhile.  Runs `work` on the
// calling thread itself when that is a pool thread already.  When the work
// did not run, returns 0 and says why in *not_run.  `stop` (may be null) is
// asked every few milliseconds while the work waits for a thread.  An
// exception of `work` reaches the caller.
int run_on_library_thread(const std::function<int()> &work, const std::function<bool()> &stop,
                          NotRun *not_run);

// Runs `fn` on the thread whose work the current pool thread runs, and
// waits for it; anywhere else, runs it at once.  False when that thread can
// no longer make calls (it is being ended): `fn` did not run.  An exception
// of `fn` reaches the caller.
bool on_calling_thread(const std::function<void()> &fn);

// Whether the calling thread serves a pool job (its solves are nested).
bool serving_library_job();

// For a calling thread that will never come back from the calls into user
// code it is making (a host keeps it where it is until the process ends):
// the jobs waiting for those calls are told that they will not return, as
// for a thread that is ended, and this returns once the jobs have ended.
void end_calls_of_this_thread();

// Makes a thread that a solve starts for its own runs (concurrent runs)
// count as serving when the solve's caller does, while the scope lives.
class ServingScope {
 public:
  explicit ServingScope(bool serving);
  ~ServingScope();
  ServingScope(const ServingScope &) = delete;
  ServingScope &operator=(const ServingScope &) = delete;

 private:
  bool serving_;
};

}  // namespace xrv
