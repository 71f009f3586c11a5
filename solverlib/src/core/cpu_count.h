// How many CPUs this process may use, for the default size of the
// engines' worker pools (Threads 0), and whether a pool of a given size
// can start without being tried first.
#pragma once

namespace xrv {

// The physical cores among the CPUs of the process's affinity mask (each
// logical CPU counts as a core when the topology cannot be read), at most
// the CPU quota of its control group (cgroup v2 `cpu.max`, v1
// `cpu.cfs_quota_us` / `cpu.cfs_period_us`, the smallest along the path
// to the root, rounded up); at least 1.  Read afresh on every call: a
// process can be moved to other CPUs while it runs (the mounts of the
// cgroup file systems are read once).
int usable_cpu_cores();

// Whether nothing can keep `count` more threads of this process from
// starting, each with its stack and an allocator arena: no limit of
// address space or data (RLIMIT_AS, RLIMIT_DATA), no strict accounting of
// committed memory, and room for them under the system's counts of tasks
// (threads-max, pid_max), the user's (RLIMIT_NPROC, against the tasks of
// the whole system) and the pids controller's of every cgroup folder of
// the process.  False wherever one of those cannot be read (and off
// Linux).  Read afresh on every call.
bool threads_start_freely(int count);

}  // namespace xrv
