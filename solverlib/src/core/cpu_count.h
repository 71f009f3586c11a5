// How many CPUs this process may use, for the default size of the
// engines' worker pools (Threads 0).
#pragma once

namespace xrv {

// The physical cores among the CPUs of the process's affinity mask (each
// logical CPU counts as a core when the topology cannot be read), at most
// the CPU quota of its control group (cgroup v2 `cpu.max`, v1
// `cpu.cfs_quota_us` / `cpu.cfs_period_us`, the smallest along the path
// to the root, rounded up); at least 1.  Read afresh on every call: a
// process can be moved to other CPUs while it runs.
int usable_cpu_cores();

}  // namespace xrv
