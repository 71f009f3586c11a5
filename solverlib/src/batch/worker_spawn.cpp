// Starting a worker for the directory queue from a submitting process.
//
// The worker program lies beside this library (tavrix-batch-worker in the
// same folder); it is run directly, never through a shell.  It is detached
// (its own session, standard streams on /dev/null, no descriptor of ours but
// the readiness pipe) by a double fork, so it outlives the submitter and is
// never left a zombie.  The submitter waits until the worker has registered
// and writes one byte into the pipe; a worker that cannot start closes the
// pipe without writing and the submit fails with the log's name.
//
// Between fork and exec the child calls only async-signal-safe functions:
// the submitter may run other threads.
#include "batch/queue_store.h"
#include "core/internal.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace xrv {

namespace {

std::string library_dir() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void *>(&start_worker), &info) || !info.dli_fname) return std::string();
  char buf[PATH_MAX];
  if (!realpath(info.dli_fname, buf)) return std::string();
  std::string p = buf;
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}  // namespace

int start_worker(const std::string &url, double idle_timeout, const std::string &log_path, std::string *err) {
  const std::string exe = library_dir() + "/tavrix-batch-worker";
  if (::access(exe.c_str(), X_OK) != 0) {
    *err = format("Unable to start a batch worker: '%s' is missing or not executable", exe.c_str());
    return XRV_ERROR_ZRWORKER;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *err = format("Unable to start a batch worker: %s", std::strerror(errno));
    return XRV_ERROR_ZRWORKER;
  }
  if (fds[1] < 3) {  // the child's standard streams must not land on it
    int hi = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 3);
    ::close(fds[1]);
    fds[1] = hi;
    if (hi < 0) {
      ::close(fds[0]);
      *err = format("Unable to start a batch worker: %s", std::strerror(errno));
      return XRV_ERROR_ZRWORKER;
    }
  }
  // Everything the child needs is made before fork.
  const std::string idle = format("%.17g", idle_timeout);
  const std::string readyfd = std::to_string(fds[1]);
  std::vector<std::string> args = {exe, "--manager", url, "--idle-timeout", idle, "--log", log_path,
                                   "--ready-fd", readyfd};
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int wfd = fds[1];

  pid_t pid = ::fork();
  if (pid < 0) {
    *err = format("Unable to start a batch worker: %s", std::strerror(errno));
    ::close(fds[0]);
    ::close(fds[1]);
    return XRV_ERROR_ZRWORKER;
  }
  if (pid == 0) {
    ::setsid();
    pid_t again = ::fork();
    if (again != 0) ::_exit(again < 0 ? 1 : 0);
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    // Only the standard streams and the readiness pipe go to the worker.
    int keep = wfd;
    if (keep < 3) _exit(1);
    ::syscall(SYS_close_range, 3u, (unsigned)keep - 1, 0u);
    ::syscall(SYS_close_range, (unsigned)keep + 1, ~0u, 0u);
    ::fcntl(keep, F_SETFD, 0);
    ::execve(argv[0], argv.data(), environ);
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The worker registers in well under a second; allow for a loaded machine.
  char byte = 0;
  ssize_t n = -1;
  struct pollfd p = {fds[0], POLLIN, 0};
  for (int waited = 0; waited < 30000;) {
    int r = ::poll(&p, 1, 100);
    if (r > 0) {
      n = ::read(fds[0], &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    if (r < 0 && errno != EINTR) break;
    waited += 100;
  }
  ::close(fds[0]);
  if (n != 1) {
    *err = format("Unable to start a batch worker; see its log '%s'", log_path.c_str());
    return XRV_ERROR_ZRWORKER;
  }
  return 0;
}

}  // namespace xrv
