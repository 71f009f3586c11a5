// SCIP instances kept between solves (scip_pool.h).
#include "engines/scip/scip_pool.h"

#include <mutex>
#include <vector>

#include <unistd.h>

namespace xrv::scip {

namespace {

// Keeps a small process-wide stack of cleared SCIP instances behind one mutex. keep_instance
// clears an instance and pushes it; take_kept_instance pops the newest and hands its ownership to
// the caller. Both compare the stored pid with the current one, so a forked child forgets
// inherited pointers without freeing them.
constexpr size_t kKept = 2;

struct Pool {
  std::mutex mu;
  std::vector<SCIP *> kept;
  const Api *a = nullptr;
  pid_t pid = 0;
  ~Pool() {
    // (Instances another process made are that process's.)
    if (pid == getpid())
      for (SCIP *s : kept) a->SCIPfree(&s);
  }
};

Pool &pool() {
  static Pool p;
  return p;
}

}  // namespace

SCIP *take_kept_instance(const Api *a) {
  Pool &p = pool();
  std::lock_guard<std::mutex> lock(p.mu);
  // Also true before anything was kept, while pid is still 0.
  if (p.pid != getpid()) {
    p.kept.clear();
    return nullptr;
  }
  if (p.kept.empty() || p.a != a) return nullptr;
  SCIP *s = p.kept.back();
  p.kept.pop_back();
  return s;
}

void keep_instance(const Api *a, SCIP *&scip) {
  if (!scip) return;
  const bool cleared = a->SCIPfreeProb(scip) == SCIP_OKAY && a->SCIPresetParams(scip) == SCIP_OKAY &&
                       a->SCIPsetMessagehdlr(scip, nullptr) == SCIP_OKAY;
  Pool &p = pool();
  {
    std::lock_guard<std::mutex> lock(p.mu);
    if (p.pid != getpid()) {
      p.kept.clear();
      p.pid = getpid();
    }
    if (cleared && p.kept.size() < kKept && (p.a == nullptr || p.a == a)) {
      p.a = a;
      p.kept.push_back(scip);
      // Ownership moves to the pool here; otherwise control falls through to SCIPfree below.
      scip = nullptr;
      return;
    }
  }
  a->SCIPfree(&scip);
}

}  // namespace xrv::scip
