// Finite column bounds too large for SCIP (scip_huge_bounds.h).
#include "engines/scip/scip_huge_bounds.h"

#include <cmath>

namespace xrv::scip {

// Finds columns with huge finite bounds and tests whether an answer computed without those bounds
// still holds; both steps share relaxed_column, so they agree on which columns count.
bool huge_bound(double v) {
  const double a = std::fabs(v);
  return a >= kHugeBound && a < XRV_INFINITY;
}

namespace {

bool relaxed_column(const ModelStore &s, int j) {
  const char t = s.vtype[j];
  return t != XRV_SEMICONT && t != XRV_SEMIINT && (huge_bound(s.lb[j]) || huge_bound(s.ub[j]));
}

bool within(const ModelStore &s, const std::vector<double> &x, double feastol) {
  for (int j = 0; j < s.numvars(); ++j) {
    if (!relaxed_column(s, j)) continue;
    // Each side is tested alone: with bounds 0 and 1e18, only the upper one is checked.
    if (huge_bound(s.lb[j]) && x[j] < s.lb[j] - feastol) return false;
    if (huge_bound(s.ub[j]) && x[j] > s.ub[j] + feastol) return false;
  }
  return true;
}

}  // namespace

bool has_huge_bounds(const ModelStore &s) {
  for (int j = 0; j < s.numvars(); ++j)
    if (relaxed_column(s, j)) return true;
  return false;
}

bool relaxed_answer_holds(const ModelStore &s, double feastol, SolveResult &r) {
  switch (r.status) {
    case XRV_UNBOUNDED:
    case XRV_INF_OR_UNBD:
    case XRV_NUMERIC:
      return false;
    default: break;
  }
  if (r.pool.empty()) return true;
  // This comes before the filter, which could drop the best solution and leave a worse one in its
  // place at the front.
  if (!within(s, r.pool[0], feastol)) return false;
  r.filter_pool([&](size_t k) { return within(s, r.pool[k], feastol); });
  return true;
}

}  // namespace xrv::scip
