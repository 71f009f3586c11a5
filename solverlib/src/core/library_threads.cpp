// The library's pool of long-lived threads (library_threads.h).
//
// The pool is made at first use and never freed: its threads are detached
// and wait on it for the life of the process (a destructor at exit would
// race with them).  A job is admitted (given a thread) or, when top-level,
// queued until it can be; admitted jobs go to `ready`, where an idle
// thread takes them.  Counts are kept under the pool's lock.
//
// Fork: the prepare handler takes the pool's lock, so that no job starts
// between its look at the pool and the fork, and notes whether a job runs;
// the child drops the parent's pool (its threads do not exist there) and,
// when a job ran, refuses SCIP from then on.  The count of threads ever
// started is plain memory, and the child inherits it, as SCIP's own.
#include "core/library_threads.h"

#include "core/forced_unwind.h"
#include "zuduroviv110.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace xrv {

namespace {

struct Job {
  const std::function<int()> *work = nullptr;
  bool nested = false;     // started from a callback of a pool job
  bool started = false;    // taken by a pool thread (under the pool's lock)
  int rc = 0;
  std::exception_ptr error;
  bool done = false;
  // A call into user code that the work asks the calling thread to make.
  const std::function<void()> *request = nullptr;
  bool served = false;
  bool abandoned = false;  // the calling thread is being ended: no more calls
  std::exception_ptr request_error;
  // On the calling thread, while it makes this job's call into user code:
  // the job whose call it was making before (calls nest when user code
  // starts further solves).
  Job *outer_call = nullptr;
  std::mutex mu;
  std::condition_variable cv;
};

struct Pool {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<Job *> ready;    // admitted, waiting for a thread to take them
  std::deque<Job *> waiting;  // top-level jobs waiting to be admitted
  int threads = 0;            // threads of this pool
  int busy = 0;               // threads running a job
  int top = 0;                // top-level jobs admitted and not yet ended
};

std::atomic<Pool *> g_pool{nullptr};
// Threads ever started, in this process and those it was forked from.
int g_threads_ever = 0;
// Fork: the pool whose lock the prepare handler holds, and what it saw.
Pool *g_fork_pool = nullptr;
bool g_fork_busy = false;
std::atomic<bool> g_forked_mid_job{false};

thread_local Job *t_job = nullptr;  // on a pool thread: the job it runs
thread_local int t_serving = 0;     // on a calling thread: pool jobs it serves
// In a child forked from inside a callback of a pool job: the jobs this
// thread serves stayed in the parent.
thread_local bool t_orphaned = false;
// On a calling thread: the innermost job whose call into user code it is
// making (the others through Job::outer_call).
thread_local Job *t_in_call = nullptr;

// Engines recurse deeply (expression trees, branching): pool threads get
// at least the stack of a main thread.
constexpr size_t kStack = size_t(16) << 20;

bool start_thread(Pool *p);
void admit_waiting(Pool *p);

// Runs `job` on this pool thread.  The thread counts as idle again before
// the caller learns that the job is done, so that the caller's next step
// (a fork, another solve) finds the pool as the job left it.
void run_job(Pool *pool, Job *job) {
  t_job = job;
  int rc = 0;
  std::exception_ptr error;
  try {
    rc = (*job->work)();
  } catch (...) {
    pass_forced_unwind();
    error = std::current_exception();
  }
  t_job = nullptr;
  {
    std::lock_guard<std::mutex> lock(pool->mu);
    --pool->busy;
    if (!job->nested) --pool->top;
    admit_waiting(pool);
  }
  std::lock_guard<std::mutex> lock(job->mu);
  job->rc = rc;
  job->error = error;
  job->done = true;
  job->cv.notify_all();
}

// A thread for one more admitted job: an idle one no admitted job has
// claimed yet, or a new one.  Under the pool's lock.
bool claim_thread(Pool *p) {
  if (p->threads - p->busy - (int)p->ready.size() > 0) return true;
  if (g_threads_ever >= kMaxLibraryThreads || !start_thread(p)) return false;
  ++p->threads;
  ++g_threads_ever;
  return true;
}

// Admits waiting top-level jobs while there is room.  Under the pool's lock.
void admit_waiting(Pool *p) {
  while (!p->waiting.empty() && p->top < kLibraryThreads && claim_thread(p)) {
    p->ready.push_back(p->waiting.front());
    p->waiting.pop_front();
    ++p->top;
    p->cv.notify_one();
  }
}

void *pool_main(void *arg) {
  Pool *pool = static_cast<Pool *>(arg);
  for (;;) {
    Job *job;
    {
      std::unique_lock<std::mutex> lock(pool->mu);
      pool->cv.wait(lock, [&] { return !pool->ready.empty(); });
      job = pool->ready.front();
      pool->ready.pop_front();
      job->started = true;
      ++pool->busy;
    }
    run_job(pool, job);
  }
  return nullptr;
}

bool start_thread(Pool *p) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  size_t size = 0;
  pthread_attr_getstacksize(&attr, &size);
  if (size < kStack) pthread_attr_setstacksize(&attr, kStack);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t t;
  const bool ok = pthread_create(&t, &attr, &pool_main, p) == 0;
  pthread_attr_destroy(&attr);
  return ok;
}

void before_fork() {
  Pool *p = g_pool.load();
  g_fork_pool = p;
  if (!p) return;
  p->mu.lock();
  g_fork_busy = p->busy > 0;
}

void after_fork_in_parent() {
  if (g_fork_pool) g_fork_pool->mu.unlock();
  g_fork_pool = nullptr;
}

void after_fork_in_child() {
  // The parent's pool is left as it is (its lock held, its threads absent).
  if (g_fork_pool && g_fork_busy) g_forked_mid_job.store(true);
  if (t_serving > 0) t_orphaned = true;
  g_fork_pool = nullptr;
  g_pool.store(nullptr);
}

Pool *pool() {
  Pool *p = g_pool.load();
  if (p) return p;
  static std::once_flag atfork;
  std::call_once(atfork, [] { pthread_atfork(&before_fork, &after_fork_in_parent, &after_fork_in_child); });
  Pool *made = new Pool;
  if (!g_pool.compare_exchange_strong(p, made)) {
    delete made;
    return p;
  }
  return made;
}

// Admits `job` or queues it (top-level); NotRun::NoThread when it can get
// no thread and waiting would not give it one.
NotRun submit(Pool *p, Job *job) {
  std::lock_guard<std::mutex> lock(p->mu);
  if (job->nested) {
    if (!claim_thread(p)) return NotRun::NoThread;
  } else if (p->waiting.empty() && p->top < kLibraryThreads && claim_thread(p)) {
    ++p->top;
  } else if (p->threads == 0) {
    return NotRun::NoThread;  // none started and none can be: nothing would end the wait
  } else {
    p->waiting.push_back(job);
    return NotRun::No;
  }
  p->ready.push_back(job);
  p->cv.notify_one();
  return NotRun::No;
}

// Takes `job` back when no thread has taken it yet.
bool withdraw(Pool *p, Job *job) {
  std::lock_guard<std::mutex> lock(p->mu);
  if (job->started) return false;
  for (auto *q : {&p->waiting, &p->ready}) {
    auto it = std::find(q->begin(), q->end(), job);
    if (it == q->end()) continue;
    q->erase(it);
    if (q == &p->ready && !job->nested) {
      --p->top;
      admit_waiting(p);
    }
    return true;
  }
  return false;
}

bool taken(Pool *p, Job *job) {
  std::lock_guard<std::mutex> lock(p->mu);
  return job->started;
}

}  // namespace

const char *not_run_text(NotRun why) {
  switch (why) {
    case NotRun::Forked:
      return "SCIP cannot be used in this process: it was forked while a SCIP solve was running, "
             "and what that solve held inside SCIP stays held here.  Start processes with the "
             "'spawn' or 'forkserver' method (multiprocessing.set_start_method) instead";
    case NotRun::NoThread:
      return "No library thread is left for this SCIP solve: SCIP solves run on at most 48 "
             "threads over the life of a process (SCIP itself takes no more than 64), and "
             "all of them are taken by solves whose callbacks started further solves";
    default: return "";
  }
}

int run_on_library_thread(const std::function<int()> &work, const std::function<bool()> &stop,
                          NotRun *not_run) {
  *not_run = NotRun::No;
  if (t_job) return work();
  if (g_forked_mid_job.load()) {
    *not_run = NotRun::Forked;
    return 0;
  }
  Pool *p = pool();
  // On the heap, so that a child forked inside a callback can leave it
  // behind: its condition variable counts the parent's pool thread as a
  // waiter, which no destructor would outwait.
  std::unique_ptr<Job> owner(new Job);
  Job &job = *owner;
  job.work = &work;
  job.nested = t_serving > 0;
  if (NotRun why = submit(p, &job); why != NotRun::No) {
    *not_run = why;
    return 0;
  }
  ++t_serving;
  struct Unserve {
    ~Unserve() { --t_serving; }
  } unserve;
  // Until a thread takes the job, `stop` is asked every few milliseconds.
  bool watching = stop != nullptr;
  std::unique_lock<std::mutex> lock(job.mu);
  for (;;) {
    auto due = [&] { return job.done || (job.request && !job.served); };
    if (watching) {
      job.cv.wait_for(lock, std::chrono::milliseconds(10), due);
    } else {
      job.cv.wait(lock, due);
    }
    if (job.done) break;
    if (!job.request || job.served) {
      lock.unlock();
      const bool stopped = stop();
      if (stopped && withdraw(p, &job)) {
        *not_run = NotRun::Stopped;
        return 0;
      }
      watching = !taken(p, &job);
      lock.lock();
      continue;
    }
    const std::function<void()> *fn = job.request;
    lock.unlock();
    std::exception_ptr error;
    job.outer_call = t_in_call;
    t_in_call = &job;
    try {
      (*fn)();
      t_in_call = job.outer_call;
    } catch (...) {
      t_in_call = job.outer_call;
      error = std::current_exception();
      if (!error) {
        // This thread is being ended (a forced unwind).  The job uses its
        // frames: they unwind only once the job has ended, and the job
        // makes no further calls.
        lock.lock();
        job.abandoned = true;
        job.served = true;
        job.cv.notify_all();
        job.cv.wait(lock, [&] { return job.done; });
        throw;
      }
    }
    if (t_orphaned) {
      *not_run = NotRun::Forked;  // forked inside that call: the job is the parent's
      owner.release();
      return 0;
    }
    lock.lock();
    job.request_error = error;
    job.served = true;
    job.cv.notify_all();
  }
  if (job.error) std::rethrow_exception(job.error);
  return job.rc;
}

bool on_calling_thread(const std::function<void()> &fn) {
  Job *job = t_job;
  if (!job) {
    fn();
    return true;
  }
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(job->mu);
    if (job->abandoned) return false;
    job->request = &fn;
    job->served = false;
    job->cv.notify_all();
    job->cv.wait(lock, [&] { return job->served; });
    job->request = nullptr;
    if (job->abandoned) return false;
    error = job->request_error;
    job->request_error = nullptr;
  }
  if (error) std::rethrow_exception(error);
  return true;
}

bool serving_library_job() { return t_serving > 0; }

void end_calls_of_this_thread() {
  for (Job *job = t_in_call; job; job = job->outer_call) {
    std::unique_lock<std::mutex> lock(job->mu);
    job->abandoned = true;
    job->served = true;
    job->cv.notify_all();
    job->cv.wait(lock, [&] { return job->done; });
  }
  t_in_call = nullptr;
}

ServingScope::ServingScope(bool serving) : serving_(serving) {
  if (serving_) ++t_serving;
}

ServingScope::~ServingScope() {
  if (serving_) --t_serving;
}

}  // namespace xrv

void XRVabandoncallbacks(void) { xrv::end_calls_of_this_thread(); }
