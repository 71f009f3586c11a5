// The engine's resolution against the gap asked, while its search runs.
//
// A MIP search closes a node whose bound lies within its resolution of the
// incumbent (HiGHS: its MIP feasibility tolerance, absolute in the units of
// the objective it was given; SolveResult::obj_resolution), so its bound
// holds to that much only.  Where the gap asked of the answer (verdict.h,
// gap_allowed: MIPGap of the objective, MIPGapAbs, the rounding of its
// terms) is finer, the answer is not proven, and the engine must be given
// its objective at a scale where it resolves that gap.  The bound check
// (engine_solve.h) finds that out once the engine is done, which costs a
// second full solve; this watch finds it out as soon as the search has a
// bound and an incumbent (after its root LP), from the least gap any answer
// between them may be asked, and stops the run there, to be made again at
// the scale that fits that gap.  Lotsize with a constant putting its
// optimum at 1e-3: the second solve of the bound check restarted ten times
// from the first run's point (1.06-1.39 s against 0.26 s for one run at
// the fitting scale).
#pragma once
#include "store/model_store.h"

#include <atomic>
#include <limits>
#include <mutex>

namespace xrv {

struct SolveResult;

// The margin the bound check's second solve leaves between the engine's
// resolution and the gap asked of the first answer: the answer's
// objective, and with it its gap, may still move.  (The watch takes the
// least gap any answer may be asked, and needs none.)
constexpr double kResolutionMargin = 4.0;

// The least power of two, from `scale` up, at which an engine of resolution
// `resolution` (in the model's units at `scale`) resolves `gap` `margin`
// times over; at most `limit` (largest_objective_scale).
double fitting_objective_scale(double scale, double resolution, double gap, double limit, double margin = 1.0);

// The gap an engine of resolution `resolution` (in the model's units) must
// resolve before its search at MIPGap 0, where every answer is asked
// MIPGapAbs or the rounding of its terms and constant (least_gap_asked):
// found out after the search, the run is made twice (a transport MIP on
// HiGHS, whose watch would stop nearly every such run at its root;
// portfolio MIQPs on SCIP).  0 where no cost decides the answer, the
// objective moves in steps beyond the resolution, or nothing is asked of
// every answer (MIPGapAbs 0, no constant).
double gap_before_search(const XRVenv *env, const ModelStore &s, double resolution);

// The scale at which an engine of resolution `resolution` (in the model's
// units at `scale`) resolves gap_before_search.
double scale_before_search(const XRVenv *env, const ModelStore &s, double scale, double resolution);

class ResolutionWatch {
 public:
  // `r`: the result of the run watched, whose obj_scale and obj_resolution
  // the engine sets before its search starts.
  ResolutionWatch(const XRVenv *env, const ModelStore &s, const SolveResult &r);

  // A report of the search: its bound and its incumbent's objective in the
  // engine's units (infinite: none yet), the nodes it has done and the
  // simplex iterations of its LPs.  True once, where they show that the
  // answer may be asked a gap finer than the engine resolves: the run is to
  // stop, and be made at scale_to().  Decided at the first report with an
  // incumbent and a bound the search's LPs have moved from what HiGHS
  // reported before them (the columns' ranges and its propagation, which it
  // reports beside its first heuristic's incumbent, and still after its
  // LPs until they raise it); reports after that say nothing.  Transport
  // MIPs with their optimum at 43658 were solved twice for a bound of 0
  // before their root LP (the first run stopped at 0.04 s), and semicon1
  // for the 0 its root LP left beside its optimum 1.1, asked 1.1e-4 at
  // MIPGap 1e-4 (16 ms against 7 ms for the engine alone).
  bool look(double bound, double incumbent, double nodes, double lp_iterations);

  bool fired() const { return fired_.load(); }
  double scale_to() const { return scale_to_; }
  // What it fired at, in the model's units: the least gap asked there and
  // the engine's resolution.
  double gap() const { return gap_; }
  double resolution() const { return res_; }

 private:
  const XRVenv *env_;
  const ModelStore &s_;
  const SolveResult &r_;
  double before_lps_ = std::numeric_limits<double>::quiet_NaN();  // the bound before the LPs
  std::mutex mu_;
  bool decided_ = false;
  std::atomic<bool> fired_{false};
  double scale_to_ = 0.0, gap_ = 0.0, res_ = 0.0;
};

}  // namespace xrv
