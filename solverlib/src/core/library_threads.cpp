// The library's pool of long-lived threads (library_threads.h).
//
// The pool is made at first use and never freed: its threads are detached
// and wait on it for the life of the process (a destructor at exit would
// race with them).  A child made by fork has none of the parent's threads:
// it starts a pool of its own.
#include "core/library_threads.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace xrv {

namespace {

struct Job {
  const std::function<int()> *work = nullptr;
  int rc = 0;
  std::exception_ptr error;
  bool done = false;
  // A call into user code that the work asks the calling thread to make.
  const std::function<void()> *request = nullptr;
  bool served = false;
  std::exception_ptr request_error;
  std::mutex mu;
  std::condition_variable cv;
};

struct Pool {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<Job *> queue;
  int threads = 0, idle = 0;
};

std::atomic<Pool *> g_pool{nullptr};
thread_local Job *t_job = nullptr;   // on a pool thread: the job it runs
thread_local int t_serving = 0;      // on a calling thread: jobs it waits for

// Engines recurse deeply (expression trees, branching): pool threads get
// at least the stack of a main thread.
constexpr size_t kStack = size_t(16) << 20;

void run_job(Job *job) {
  t_job = job;
  int rc = 0;
  std::exception_ptr error;
  try {
    rc = (*job->work)();
  } catch (...) {
    error = std::current_exception();
  }
  t_job = nullptr;
  std::lock_guard<std::mutex> lock(job->mu);
  job->rc = rc;
  job->error = error;
  job->done = true;
  job->cv.notify_all();
}

void *pool_main(void *arg) {
  Pool *pool = static_cast<Pool *>(arg);
  for (;;) {
    Job *job;
    {
      std::unique_lock<std::mutex> lock(pool->mu);
      ++pool->idle;
      pool->cv.wait(lock, [&] { return !pool->queue.empty(); });
      --pool->idle;
      job = pool->queue.front();
      pool->queue.pop_front();
    }
    run_job(job);
  }
  return nullptr;
}

void after_fork_in_child() { g_pool.store(nullptr); }

Pool *pool() {
  Pool *p = g_pool.load();
  if (p) return p;
  static std::once_flag atfork;
  std::call_once(atfork, [] { pthread_atfork(nullptr, nullptr, &after_fork_in_child); });
  Pool *made = new Pool;
  if (!g_pool.compare_exchange_strong(p, made)) {
    delete made;
    return p;
  }
  return made;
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

// Queues `job`; false when the caller should run it itself.
bool submit(Job *job) {
  Pool *p = pool();
  std::lock_guard<std::mutex> lock(p->mu);
  const int waiting = (int)p->queue.size();
  if (p->idle <= waiting) {
    if (p->threads < kLibraryThreads && start_thread(p)) {
      ++p->threads;
    } else if (p->threads == 0 || t_serving > 0) {
      return false;
    }
  }
  p->queue.push_back(job);
  p->cv.notify_one();
  return true;
}

}  // namespace

int run_on_library_thread(const std::function<int()> &work) {
  if (t_job) return work();
  Job job;
  job.work = &work;
  if (!submit(&job)) return work();
  ++t_serving;
  std::unique_lock<std::mutex> lock(job.mu);
  for (;;) {
    job.cv.wait(lock, [&] { return job.done || (job.request && !job.served); });
    if (job.done) break;
    const std::function<void()> *fn = job.request;
    lock.unlock();
    std::exception_ptr error;
    try {
      (*fn)();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    job.request_error = error;
    job.served = true;
    job.cv.notify_all();
  }
  --t_serving;
  if (job.error) std::rethrow_exception(job.error);
  return job.rc;
}

void on_calling_thread(const std::function<void()> &fn) {
  Job *job = t_job;
  if (!job) {
    fn();
    return;
  }
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(job->mu);
    job->request = &fn;
    job->served = false;
    job->cv.notify_all();
    job->cv.wait(lock, [&] { return job->served; });
    job->request = nullptr;
    error = job->request_error;
    job->request_error = nullptr;
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace xrv
