// The engine's resolution against the gap asked, while its search runs
// (resolution_watch.h).
#include "solve/resolution_watch.h"

#include "params/param_table.h"
#include "solve/model_scale.h"
#include "solve/verdict.h"

#include <algorithm>
#include <cmath>

namespace xrv {

double fitting_objective_scale(double scale, double resolution, double gap, double limit, double margin) {
  if (!(resolution > 0.0)) return scale;
  if (!(gap > 0.0)) return std::max(scale, limit);
  // The least power of two p with margin * resolution / gap <= p.
  const double need = margin * resolution / gap;
  int e = 0;
  const double m = std::frexp(need, &e);
  if (m == 0.5) --e;
  return std::min(limit, std::max(scale, std::ldexp(scale, e)));
}

double gap_before_search(const XRVenv *env, const ModelStore &s, double resolution) {
  if (env->getd(param_ids().MIPGap) > 0.0 || !(resolution > 0.0) || !(deciding_cost(s) > 0.0) ||
      objective_step(s) > 2 * resolution)
    return 0.0;
  return least_gap_asked(env, s, -XRV_INFINITY, XRV_INFINITY);
}

double scale_before_search(const XRVenv *env, const ModelStore &s, double scale, double resolution) {
  const double gap = gap_before_search(env, s, resolution);
  return gap > 0.0 ? fitting_objective_scale(scale, resolution, gap, largest_objective_scale(s)) : scale;
}

ResolutionWatch::ResolutionWatch(const XRVenv *env, const ModelStore &s, const SolveResult &r)
    : env_(env), s_(s), r_(r) {}

// step: resolution watch
bool ResolutionWatch::look(double bound, double incumbent, double nodes, double lp_iterations) {
  std::lock_guard<std::mutex> lock(mu_);
  if (decided_) return false;
  const double inf = XRV_INFINITY;
  const double scale = r_.obj_scale;
  if (!(scale > 0.0)) return false;
  const double b = bound / scale, z = incumbent / scale;
  if (lp_iterations <= 0 && nodes < 1) before_lps_ = bound;
  if (!(std::fabs(bound) < inf) || bound == before_lps_ || !(std::fabs(incumbent) < inf)) return false;
  decided_ = true;
  const double res = r_.obj_resolution / scale;
  // An objective that moves in steps beyond the resolution misses nothing
  // (engine_solve.cpp, check_bound); found here, at the one report that
  // decides (an LP's run makes none).
  if (!(res > 0.0) || objective_step(s_) > 2 * res) return false;
  // The answer lies between the bound and the incumbent.
  const double lo = std::min(b, z), hi = std::max(b, z);
  const double gap = least_gap_asked(env_, s_, lo, hi);
  if (res <= gap) return false;
  const double to = fitting_objective_scale(scale, res, gap, largest_objective_scale(s_));
  if (!(to > scale)) return false;
  scale_to_ = to;
  gap_ = gap;
  res_ = res;
  fired_.store(true);
  return true;
}

}  // namespace xrv
