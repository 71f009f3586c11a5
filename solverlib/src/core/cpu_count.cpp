// How many CPUs this process may use (cpu_count.h).
//
// The hardware's thread count is not it: a process pinned to a few CPUs
// (taskset, a container's cpuset) or held to a CPU quota (a container's
// CPU limit) that starts a worker per hardware thread runs them in turns,
// and a MIP search slows down.  The engine itself counts physical cores in
// the affinity mask; the quota it does not see.
//
// Everything here is read from /proc and /sys; a file that cannot be read
// or parsed leaves its limit out (never an error).
#include "core/cpu_count.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace xrv {

#if defined(__linux__)

namespace {

// Core of each logical CPU (package and core id), -1 where unknown; the
// topology does not change while the process runs.
const std::vector<long long> &core_of_cpu() {
  static std::vector<long long> cores;
  static std::once_flag once;
  std::call_once(once, [] {
    long n = ::sysconf(_SC_NPROCESSORS_CONF);
    if (n < 1) n = 1;
    cores.assign((size_t)n, -1);
    for (long cpu = 0; cpu < n; ++cpu) {
      const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
      std::ifstream pkg(dir + "physical_package_id"), core(dir + "core_id");
      long long p = -1, c = -1;
      if (pkg >> p && core >> c && p >= 0 && c >= 0) cores[(size_t)cpu] = (p << 32) | c;
    }
  });
  return cores;
}

int affinity_cores() {
  const std::vector<long long> &cores = core_of_cpu();
  const size_t ncpu = std::max<size_t>(cores.size(), CPU_SETSIZE);
  cpu_set_t *set = CPU_ALLOC(ncpu);
  if (!set) return 0;
  const size_t bytes = CPU_ALLOC_SIZE(ncpu);
  int count = 0;
  if (::sched_getaffinity(0, bytes, set) == 0) {
    std::set<long long> seen;
    bool topology = true;
    int logical = 0;
    for (size_t cpu = 0; cpu < ncpu; ++cpu) {
      if (!CPU_ISSET_S(cpu, bytes, set)) continue;
      ++logical;
      if (cpu >= cores.size() || cores[cpu] < 0)
        topology = false;
      else
        seen.insert(cores[cpu]);
    }
    count = topology && !seen.empty() ? (int)seen.size() : logical;
  }
  CPU_FREE(set);
  return count;
}

// A path of /proc/self/mountinfo with its octal escapes (\040 for a blank)
// undone.
std::string unescape(const std::string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
      out.push_back((char)((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool has_token(const std::string &list, const std::string &token) {
  std::stringstream ss(list);
  std::string t;
  while (std::getline(ss, t, ','))
    if (t == token) return true;
  return false;
}

// CPUs allowed by one cgroup folder's quota; 0 for none.
double quota_v2(const std::string &dir) {
  std::ifstream f(dir + "/cpu.max");
  std::string quota;
  double period = 0;
  if (!(f >> quota >> period) || quota == "max" || period <= 0) return 0;
  const double q = std::atof(quota.c_str());
  return q > 0 ? q / period : 0;
}

double quota_v1(const std::string &dir) {
  std::ifstream fq(dir + "/cpu.cfs_quota_us"), fp(dir + "/cpu.cfs_period_us");
  double q = 0, p = 0;
  if (!(fq >> q) || !(fp >> p) || q <= 0 || p <= 0) return 0;
  return q / p;
}

// Calls fn(folder) for the process's cgroup folder and each one above it
// up to the mount point of its hierarchy.
template <class Fn>
void each_cgroup_folder(const std::string &mount, const std::string &root, const std::string &path, Fn fn) {
  std::string rel = path;
  if (root != "/") {
    if (rel.compare(0, root.size(), root) == 0 && (rel.size() == root.size() || rel[root.size()] == '/'))
      rel.erase(0, root.size());
    else
      rel.clear();  // a cgroup outside the mount's root (another namespace): the mount's own
  }
  for (;;) {
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    fn(mount + rel);
    if (rel.empty()) break;
    rel.erase(rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/'));
  }
}

// The process's cgroup in the v2 hierarchy ("0::/path") and in the v1
// hierarchy of one controller; which of them it has.
struct CgroupPaths {
  std::string v2, v1;
  bool has_v2 = false, has_v1 = false;
};

CgroupPaths cgroup_paths(const char *controller) {
  CgroupPaths out;
  std::ifstream f("/proc/self/cgroup");
  std::string line;
  while (std::getline(f, line)) {
    const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string ctrls = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    if (line.compare(0, a, "0") == 0 && ctrls.empty()) {
      out.v2 = path;
      out.has_v2 = true;
    } else if (has_token(ctrls, controller)) {
      out.v1 = path;
      out.has_v1 = true;
    }
  }
  return out;
}

// A mounted cgroup hierarchy: v2, or v1 with its mount options (which name
// its controllers).
struct CgroupMount {
  bool v2;
  std::string mount, root, opts;
};

// The cgroup hierarchies mounted, read once: a pass over
// /proc/self/mountinfo took 0.2 ms, three times in a small MIP's solve of
// 40 ms (each run of the engine sizes its pool), and the mounts of the
// cgroup file systems do not change under a running process.
const std::vector<CgroupMount> &cgroup_mounts() {
  static std::vector<CgroupMount> mounts;
  static std::once_flag once;
  std::call_once(once, [] {
    std::ifstream f("/proc/self/mountinfo");
    std::string line;
    while (std::getline(f, line)) {
      const size_t dash = line.find(" - ");
      if (dash == std::string::npos) continue;
      std::istringstream pre(line.substr(0, dash)), post(line.substr(dash + 3));
      std::string id, parent, dev, root, mount, fstype, source, opts;
      if (!(pre >> id >> parent >> dev >> root >> mount) || !(post >> fstype >> source >> opts)) continue;
      if (fstype == "cgroup2" || fstype == "cgroup")
        mounts.push_back({fstype == "cgroup2", unescape(mount), unescape(root), opts});
    }
  });
  return mounts;
}

// Calls fn(folder, v2) for every folder of the process's cgroups that
// holds the controller's files (the v2 hierarchy and the controller's v1
// one, each from the process's folder up to its mount point); returns how
// many of those hierarchies were found mounted.
template <class Fn>
int each_controller_folder(const CgroupPaths &cg, const char *controller, Fn fn) {
  int mounted = 0;
  for (const CgroupMount &m : cgroup_mounts()) {
    if (m.v2 ? !cg.has_v2 : !(cg.has_v1 && has_token(m.opts, controller))) continue;
    ++mounted;
    each_cgroup_folder(m.mount, m.root, m.v2 ? cg.v2 : cg.v1, [&](const std::string &dir) { fn(dir, m.v2); });
  }
  return mounted;
}

double cgroup_cpus() {
  const CgroupPaths cg = cgroup_paths("cpu");
  if (!cg.has_v1 && !cg.has_v2) return 0;
  // The smallest quota from the process's cgroup folder up to the mount
  // point of each hierarchy; 0 for none.
  double best = 0;
  each_controller_folder(cg, "cpu", [&](const std::string &dir, bool v2) {
    const double q = v2 ? quota_v2(dir) : quota_v1(dir);
    if (q > 0 && (best == 0 || q < best)) best = q;
  });
  return best;
}

// The first number a file holds; -1 where it cannot be read.
long long read_number(const std::string &path) {
  std::ifstream f(path);
  long long v = -1;
  if (!(f >> v)) return -1;
  return v;
}

// Whether the pids controller leaves room for `count` more tasks in every
// cgroup folder of the process (a folder without the controller's files,
// or whose pids.max is "max", limits nothing); false where a limit's
// count cannot be read, or the hierarchy of the controller is not mounted.
bool pids_room(int count) {
  const CgroupPaths cg = cgroup_paths("pids");
  if (!cg.has_v1 && !cg.has_v2) return true;  // no such controller
  bool room = true;
  const int mounted = each_controller_folder(cg, "pids", [&](const std::string &dir, bool) {
    std::ifstream f(dir + "/pids.max");
    std::string max;
    if (!(f >> max) || max == "max") return;
    const long long limit = std::atoll(max.c_str()), now = read_number(dir + "/pids.current");
    if (now < 0 || now + count >= limit) room = false;
  });
  return room && mounted > 0;
}

// The tasks (threads) of the whole system: /proc/loadavg's "running/total".
long long system_tasks() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c, tasks;
  if (!(f >> a >> b >> c >> tasks)) return -1;
  const size_t slash = tasks.find('/');
  return slash == std::string::npos ? -1 : std::atoll(tasks.c_str() + slash + 1);
}

}  // namespace

int usable_cpu_cores() {
  int cores = affinity_cores();
  if (cores < 1) cores = std::max(1, ((int)std::thread::hardware_concurrency() + 1) / 2);
  const double quota = cgroup_cpus();
  if (quota > 0) cores = std::min(cores, (int)std::ceil(quota - 1e-9));
  return std::max(1, cores);
}

bool threads_start_freely(int count) {
  struct rlimit r;
  // Address space and data: a thread's stack and allocator arena count
  // against either limit.
  for (const auto which : {RLIMIT_AS, RLIMIT_DATA})
    if (::getrlimit(which, &r) != 0 || r.rlim_cur != RLIM_INFINITY) return false;
  // Strict accounting refuses memory the stacks would commit.
  const long long overcommit = read_number("/proc/sys/vm/overcommit_memory");
  if (overcommit < 0 || overcommit == 2) return false;
  // The counts of tasks: the system's (threads-max, pid_max) and the
  // user's (RLIMIT_NPROC, counted against every task of the system, of
  // which the user's are a part).
  const long long tasks = system_tasks();
  if (tasks < 0) return false;
  for (const char *path : {"/proc/sys/kernel/threads-max", "/proc/sys/kernel/pid_max"}) {
    const long long limit = read_number(path);
    if (limit < 0 || tasks + count >= limit) return false;
  }
  if (::getrlimit(RLIMIT_NPROC, &r) != 0) return false;
  if (r.rlim_cur != RLIM_INFINITY && (unsigned long long)(tasks + count) >= (unsigned long long)r.rlim_cur)
    return false;
  return pids_room(count);
}

#else

int usable_cpu_cores() { return std::max(1, ((int)std::thread::hardware_concurrency() + 1) / 2); }

bool threads_start_freely(int) { return false; }

#endif

}  // namespace xrv
