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

// The smallest quota from the process's cgroup folder up to the mount
// point of its hierarchy; 0 for none.
double smallest_quota(const std::string &mount, const std::string &root, const std::string &path,
                      bool v2) {
  std::string rel = path;
  if (root != "/") {
    if (rel.compare(0, root.size(), root) == 0 && (rel.size() == root.size() || rel[root.size()] == '/'))
      rel.erase(0, root.size());
    else
      rel.clear();  // a cgroup outside the mount's root (another namespace): the mount's own
  }
  double best = 0;
  for (;;) {
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    const double q = v2 ? quota_v2(mount + rel) : quota_v1(mount + rel);
    if (q > 0 && (best == 0 || q < best)) best = q;
    if (rel.empty()) break;
    rel.erase(rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/'));
  }
  return best;
}

double cgroup_cpus() {
  // The process's cgroup per hierarchy: v2 ("0::/path") and the v1
  // hierarchy of the cpu controller.
  std::string v2_path, v1_path;
  bool has_v2 = false, has_v1 = false;
  {
    std::ifstream f("/proc/self/cgroup");
    std::string line;
    while (std::getline(f, line)) {
      const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
      if (b == std::string::npos) continue;
      const std::string ctrls = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
      if (line.compare(0, a, "0") == 0 && ctrls.empty()) {
        v2_path = path;
        has_v2 = true;
      } else if (has_token(ctrls, "cpu")) {
        v1_path = path;
        has_v1 = true;
      }
    }
  }
  if (!has_v1 && !has_v2) return 0;
  double best = 0;
  std::ifstream f("/proc/self/mountinfo");
  std::string line;
  while (std::getline(f, line)) {
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream pre(line.substr(0, dash)), post(line.substr(dash + 3));
    std::string id, parent, dev, root, mount, fstype, source, opts;
    if (!(pre >> id >> parent >> dev >> root >> mount) || !(post >> fstype >> source >> opts)) continue;
    double q = 0;
    if (fstype == "cgroup2" && has_v2)
      q = smallest_quota(unescape(mount), unescape(root), v2_path, true);
    else if (fstype == "cgroup" && has_v1 && has_token(opts, "cpu"))
      q = smallest_quota(unescape(mount), unescape(root), v1_path, false);
    if (q > 0 && (best == 0 || q < best)) best = q;
  }
  return best;
}

}  // namespace

int usable_cpu_cores() {
  int cores = affinity_cores();
  if (cores < 1) cores = std::max(1, ((int)std::thread::hardware_concurrency() + 1) / 2);
  const double quota = cgroup_cpus();
  if (quota > 0) cores = std::min(cores, (int)std::ceil(quota - 1e-9));
  return std::max(1, cores);
}

#else

int usable_cpu_cores() { return std::max(1, ((int)std::thread::hardware_concurrency() + 1) / 2); }

#endif

}  // namespace xrv
