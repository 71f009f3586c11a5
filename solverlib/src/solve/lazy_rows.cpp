// Lazy constraints and the answers of the runs that added them (lazy_rows.h).
#include "solve/lazy_rows.h"

#include "store/activities.h"

#include <cmath>

namespace xrv {

namespace {

// A callback that keeps adding rows the engine's answers break within its
// own tolerances would make runs without end: after this many the answer
// is checked as any other.
constexpr int kMaxReruns = 50;

}  // namespace

// step: lazy constraints and earlier solutions
bool lazy_rows_void_answer(SolveContext &ctx, const ModelStore &store, SolveResult &r, size_t rows_before,
                           const PointTolerances &tol) {
  std::vector<SideRow> added = ctx.lazy_constraints();
  if (added.size() <= rows_before || r.pool.empty()) return false;
  added.erase(added.begin(), added.begin() + (long)rows_before);
  const size_t n = (size_t)store.numvars();
  // The activity summed with its rounding carried along: at columns of
  // 1e15 the point checker's allowance for a plain sum's rounding (10)
  // passed a lazy row broken by 6.
  auto breaks = [&](const std::vector<double> &x) {
    if (x.size() < n) return false;
    for (const SideRow &row : added) {
      CompensatedSum act;
      for (size_t k = 0; k < row.ind.size(); ++k) act.add_product(row.val[k], x[(size_t)row.ind[k]]);
      const double a = act.value(), e = act.error();
      // (FeasibilityTol is absolute, as in the point check.)
      if (row.lo > -XRV_INFINITY && a + e < row.lo - tol.feas) return true;
      if (row.up < XRV_INFINITY && a - e > row.up + tol.feas) return true;
    }
    return false;
  };
  if (!breaks(r.pool[0])) {
    r.filter_pool([&](size_t k) { return k == 0 || !breaks(r.pool[k]); });
    return false;
  }
  if (ctx.lazy_reruns >= kMaxReruns) return false;
  if (!ctx.stopping() && ctx.time_left() > 0.0) {
    ++ctx.lazy_reruns;
    return true;
  }
  r.filter_pool([&](size_t k) { return !breaks(r.pool[k]); });
  ctx.log("A lazy constraint added during the solve cuts off its solution\n");
  if (r.pool.empty()) {
    const int status = r.status == XRV_OPTIMAL ? ctx.stop_status() : r.status;
    r.set_no_answer(status, ctx.sense);
    return false;
  }
  r.x = r.pool[0];
  r.objval = r.poolobj[0];
  if (r.status == XRV_OPTIMAL) r.status = XRV_SUBOPTIMAL;
  return false;
}

bool lazy_rows_not_taken(SolveContext &ctx, SolveResult &r) {
  bool unfit = false, after_reductions = false;
  {
    std::lock_guard<std::mutex> lock(ctx.lazy_mu);
    unfit = ctx.lazy_rows_unfit;
    after_reductions = ctx.lazy_rows_after_dual_reductions;
    ctx.lazy_rows_unfit = ctx.lazy_rows_after_dual_reductions = false;
  }
  if (!unfit && !after_reductions) return false;
  // A run stopped at the callback's first lazy constraint is made again
  // whatever the count: every later run starts with the constraint and
  // makes no dual reductions, so that happens once a solve.
  if (!ctx.stopping() && ctx.time_left() > 0.0 && (after_reductions || ctx.lazy_reruns < kMaxReruns)) {
    if (unfit) {
      ++ctx.lazy_reruns;
      ctx.log("A lazy constraint added during the solve holds entries the engine, set up as it started, does not "
              "take as it would in the model: solving again with it in the model\n");
    }
    if (after_reductions)
      ctx.log("The callback added a lazy constraint in a run that made dual reductions: solving again without "
              "them, with the constraint in the model\n");
    return true;
  }
  if (after_reductions) {
    // Stopped meanwhile: the run ends as a stopped one, with its points
    // that meet the lazy constraints (lazy_rows_void_answer dropped the
    // others) and no bound (the run went on past the constraint for a
    // moment, over what its dual reductions had left).
    ctx.log("The callback added a lazy constraint in a run that made dual reductions: its answer is not certain\n");
    const int stopped = ctx.stopping() ? ctx.stop_status() : XRV_TIME_LIMIT;
    if (r.solcount == 0) {
      r.set_no_answer(stopped, ctx.sense);
      return false;
    }
    r.status = stopped;
    r.objbound = r.objboundc = ctx.sense > 0 ? -XRV_INFINITY : XRV_INFINITY;
    r.mipgap = XRV_INFINITY;
    return false;
  }
  ctx.log("A lazy constraint added during the solve holds entries the engine, set up as it started, did not take "
          "as it would in the model: its answer is not certain\n");
  const bool stop = ctx.stopping() || ctx.time_left() <= 0.0;
  if (r.status == XRV_OPTIMAL && r.solcount > 0) {
    r.status = XRV_SUBOPTIMAL;
  } else if (r.status == XRV_OPTIMAL || r.status == XRV_INFEASIBLE || r.status == XRV_INF_OR_UNBD) {
    const int st = stop ? ctx.stop_status() : XRV_NUMERIC;
    r.set_no_answer(st, ctx.sense);
    return false;
  }
  if (r.status != XRV_UNBOUNDED) {
    r.objbound = r.objboundc = ctx.sense > 0 ? -XRV_INFINITY : XRV_INFINITY;
    r.mipgap = XRV_INFINITY;
  }
  return false;
}

}  // namespace xrv
