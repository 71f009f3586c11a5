// Moves of one column with the results that follow it (followers.h).
#include "solve/followers.h"

#include "core/magnitudes.h"
#include "solve/units/genconstr_sink.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace xrv {

namespace {

// Marks "no value". Every comparison with NaN is false, which the tests in pwl_value and
// follow_results rely on.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double pwl_value(const std::vector<double> &xs, const std::vector<double> &ys, double x, double y,
                 double tol) {
  const size_t n = std::min(xs.size(), ys.size());
  if (n == 0) return kNone;
  if (n == 1) return ys[0];
  double best = kNone;
  auto take = [&](double v) {
    // With y NaN the distance test is false, so the first candidate taken stays: at a jump, the
    // value on its left.
    if (std::isnan(best) || std::fabs(v - y) < std::fabs(best - y)) best = v;
  };
  auto slope = [&](size_t k) { return (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]); };
  // At least two breakpoints exist from here on, so xs[1] and xs[n - 2] can be read. The slope is
  // taken only where the end segment has a width, which avoids a division by zero.
  if (x <= xs[0] + tol) take(ys[0] + (xs[1] > xs[0] ? slope(0) : 0.0) * (x - xs[0]));
  if (x >= xs[n - 1] - tol)
    take(ys[n - 1] + (xs[n - 1] > xs[n - 2] ? slope(n - 2) : 0.0) * (x - xs[n - 1]));
  // With xs 0, 1, 1, 2 and ys 0, 1, 3, 4, x = 1 offers 1 from the first segment, 1 and 3 from the
  // jump and 3 from the last segment: y = 2.8 gives 3, y NaN gives 1.
  for (size_t k = 0; k + 1 < n; ++k) {
    if (xs[k + 1] > xs[k]) {
      if (x >= xs[k] - tol && x <= xs[k + 1] + tol) take(ys[k] + slope(k) * (x - xs[k]));
    } else if (std::fabs(x - xs[k]) <= tol) {
      take(ys[k]);
      take(ys[k + 1]);
    }
  }
  return best;
}

double result_value(const GenConstrData &gc, const double *x) {
  switch (gc.type) {
    case XRV_GENCONSTR_MAX:
    case XRV_GENCONSTR_MIN: {
      const bool mx = gc.type == XRV_GENCONSTR_MAX;
      double v = gc.constant;
      for (int j : gc.vars) v = mx ? std::max(v, x[j]) : std::min(v, x[j]);
      // Without operands v is still the constant. An infinite one is no value a column could take.
      return std::fabs(v) < XRV_INFINITY ? v : kNone;
    }
    case XRV_GENCONSTR_ABS: return std::fabs(x[gc.xvar]);
    case XRV_GENCONSTR_NORM: {
      if (gc.constant == 0.0) return kNone;
      double v = 0;
      for (int j : gc.vars) {
        const double a = std::fabs(x[j]);
        if (gc.constant == 1.0) v += a;
        else if (gc.constant == 2.0) v += a * a;
        else v = std::max(v, a);
      }
      return gc.constant == 2.0 ? std::sqrt(v) : v;
    }
    case XRV_GENCONSTR_PWL: return pwl_value(gc.vals, gc.vals2, x[gc.xvar], kNone, 0.0);
    default:
      if (gc.type >= XRV_GENCONSTR_POLY && gc.xvar >= 0) return function_value(gc, x[gc.xvar]);
      return kNone;
  }
}

// A counting sort by column. Counts go in two places late, so that after the prefix sum beg_[j +
// 1] is the start of column j; filling moves it on to the end of j, which is the start of j + 1.
// With constraint 0 over columns 0 and 1 and constraint 1 over column 1, beg_ goes from 0, 0, 1, 3
// to 0, 1, 3, 3, and dropping the last entry leaves 0, 1, 3.
OperandIndex::OperandIndex(const ModelStore &s) : beg_((size_t)s.numvars() + 2, 0) {
  const int n = s.numvars();
  auto each = [&](auto f) {
    for (int g = 0; g < s.numgenconstrs(); ++g)
      each_operand(s.genconstrs[(size_t)g], [&](int j) {
        if (j >= 0 && j < n) f(g, j);
      });
  };
  each([&](int, int j) { ++beg_[(size_t)j + 2]; });
  for (size_t j = 2; j < beg_.size(); ++j) beg_[j] += beg_[j - 1];
  gc_.resize((size_t)beg_.back());
  each([&](int g, int j) { gc_[(size_t)beg_[(size_t)j + 1]++] = g; });
  beg_.pop_back();
}

namespace {

// Evaluations of one constraint within one follow: a chain of results is
// followed down, a cycle of them stops here.
constexpr int kMaxEvaluations = 64;

}  // namespace

// Works through a first-in, first-out queue of constraints. x and `moved` are changed in place and
// not restored, so after false they hold a follow done in part.
bool follow_results(const ModelStore &s, const OperandIndex &ops, std::vector<double> &x, std::vector<int> &moved,
                    size_t *work) {
  std::vector<int> queue;
  std::unordered_map<int, int> evaluations;  // constraint, times evaluated
  auto enqueue = [&](int col) { ops.each_constraint(col, [&](int g) { queue.push_back(g); }); };
  for (int j : moved) enqueue(j);
  // By index, since enqueue may reallocate the queue during the loop.
  for (size_t q = 0; q < queue.size(); ++q) {
    const int g = queue[q];
    const GenConstrData &gc = s.genconstrs[(size_t)g];
    if (gc.resvar < 0) continue;
    // The 65th evaluation of a constraint ends the whole follow, with x as it stands and the rest
    // of the queue unread.
    if (++evaluations[g] > kMaxEvaluations) return true;
    // A result not followed here (and, or, a 0-norm), or a function
    // outside its domain (tan off its branch): no move through it.
    if (gc.type >= XRV_GENCONSTR_POLY && gc.xvar >= 0 && function_domain_distance(s, gc, x[(size_t)gc.xvar]) > 0)
      return false;
    const double v = result_value(gc, x.data());
    if (work) *work += gc.vars.size() + 1;
    // Negated so that NaN is refused along with values too large.
    if (!(std::fabs(v) < kRefusedValue)) return false;
    // An unchanged result queues nothing further, which is how a chain or a settled cycle ends.
    if (v == x[(size_t)gc.resvar]) continue;
    x[(size_t)gc.resvar] = v;
    moved.push_back(gc.resvar);
    enqueue(gc.resvar);
  }
  return true;
}

bool follower_direction(const ModelStore &s, const OperandIndex &ops, int j, int dir,
                        std::vector<std::pair<int, double>> &d) {
  d.assign(1, {j, (double)dir});
  bool linear = true;
  ops.each_constraint(j, [&](int g) {
    const GenConstrData &gc = s.genconstrs[(size_t)g];
    // each_constraint cannot be left early, so the remaining calls do nothing. After false, d may
    // hold only some of the terms.
    if (!linear) return;
    if (gc.type == XRV_GENCONSTR_PWL) {
      const auto &xs = gc.vals, &ys = gc.vals2;
      const size_t np = std::min(xs.size(), ys.size());
      if (np == 0 || gc.resvar < 0) {
        linear = false;
        return;
      }
      // Beyond the last breakpoint on that side, along the end segment.
      const size_t e = dir > 0 ? np - 1 : 0, o = dir > 0 ? (np >= 2 ? np - 2 : 0) : (np >= 2 ? 1 : 0);
      // With xs 0, 1, 3 and ys 0, 2, 8, dir +1 gives slope 6 / 2 = 3 and component 3; dir -1 gives
      // slope 2 and component -2.
      const double slope = np >= 2 && xs[e] != xs[o] ? (ys[e] - ys[o]) / (xs[e] - xs[o]) : 0.0;
      d.emplace_back(gc.resvar, slope * dir);
    } else if (gc.type == XRV_GENCONSTR_POLY) {
      size_t first = 0;
      while (first < gc.vals.size() && gc.vals[first] == 0.0) ++first;
      // The number of coefficients left after the leading zeros, one more than the degree: 0, 3, 5
      // leaves two, and the result moves by 3 * dir. A constant adds no term.
      const size_t deg = gc.vals.size() - first;
      // Beyond degree 1: not linear along the ray.
      if (deg > 2 || gc.resvar < 0) linear = false;
      else if (deg == 2) d.emplace_back(gc.resvar, gc.vals[first] * dir);
    } else {
      linear = false;
    }
  });
  return linear;
}

bool follower_ray_start(const ModelStore &s, const OperandIndex &ops, const std::vector<double> &x, int j, int dir,
                        std::vector<double> &from) {
  from = x;
  ops.each_constraint(j, [&](int g) {
    const GenConstrData &gc = s.genconstrs[(size_t)g];
    const size_t np = std::min(gc.vals.size(), gc.vals2.size());
    if (gc.type != XRV_GENCONSTR_PWL || np == 0) return;
    const double end = gc.vals[dir > 0 ? np - 1 : 0];
    // The furthest end over all the piecewise-linear constraints of j wins, and j never moves
    // against dir: from 2 with ends 5 and 3, dir +1 starts at 5.
    from[(size_t)j] = dir > 0 ? std::max(from[(size_t)j], end) : std::min(from[(size_t)j], end);
  });
  // Already at or beyond those ends: the results keep their values in x and are not evaluated
  // again.
  if (from[(size_t)j] == x[(size_t)j]) return true;
  std::vector<int> moved{j};
  return follow_results(s, ops, from, moved);
}

}  // namespace xrv
