// Semicontinuous and semi-integer variables: x = 0 or lb <= x <= ub.
//
// Linear-MIP engine: HiGHS takes them natively when 0 < lb and ub is at most
// its limit for semi-variables (1e5); a larger finite ub is reformulated with
// a binary z (lb z <= x <= ub z), a column whose range holds 0 is an
// ordinary column, and the mirrored cases (ub < 0) reformulate likewise.  A
// semi-variable whose nonzero range is unbounded away from zero has no
// exact linear form: SCIP takes it.
// Global engine: the column arrives over [min(0, lb), max(0, ub)]
// (semi_value_range); a binary z selects the nonzero range, through linear
// rows where the bound is finite and through an indicator (z = 0 => x = 0)
// where it is not, and a row x = 0 keeps one whose nonzero range is empty
// (lb > ub) at its one value.
#include "solve/kind_units.h"

namespace xrv {
namespace {

bool is_semi(char t) { return t == XRV_SEMICONT || t == XRV_SEMIINT; }
char base_type(char t) { return t == XRV_SEMIINT ? XRV_INTEGER : XRV_CONTINUOUS; }

// The range of a column in [lb, ub] that may also be 0 (semi_value_range).
std::pair<double, double> with_zero(double lb, double ub) {
  semi_value_range(true, &lb, &ub);
  return {lb, ub};
}

bool present(const ModelStore &s) {
  for (char t : s.vtype)
    if (is_semi(t)) return true;
  return false;
}

bool linear_ok(const ModelStore &s, const XRVenv *, std::string *why) {
  for (int j = 0; j < s.numvars(); ++j) {
    if (!is_semi(s.vtype[j])) continue;
    const double lb = s.lb[j], ub = s.ub[j];
    if ((lb > 0 && !finite_bound(ub)) || (ub < 0 && !finite_bound(lb))) {
      *why = format("semicontinuous variable %d has no finite bound on its nonzero side", j);
      return false;
    }
  }
  return true;
}

void linearize(const ModelStore &s, const XRVenv *, LinearExtension &ext) {
  for (int j = 0; j < s.numvars(); ++j) {
    const char t = s.vtype[j];
    if (!is_semi(t)) continue;
    const double lb = s.lb[j], ub = s.ub[j];
    if (lb > ub) continue;  // empty: the engine fixes it at 0 natively
    const std::pair<double, double> range = with_zero(lb, ub);
    if (range == std::make_pair(lb, ub)) {  // 0 lies within its bounds
      ext.retype.push_back({j, base_type(t)});
      continue;
    }
    if (lb > 0 && ub <= kSemicontNative) continue;  // native
    // lb > 0 with a large finite ub, or ub < 0 with a finite lb.
    ext.retype.push_back({j, base_type(t)});
    ext.rebound.push_back({j, range});
    const int z = ext.add_col(0, 1, XRV_BINARY);
    ext.add_row({j, z}, {1.0, -ub}, -XRV_INFINITY, 0.0);  // x <= ub z
    ext.add_row({j, z}, {1.0, -lb}, 0.0, XRV_INFINITY);   // x >= lb z
  }
}

void hand_over(const ModelStore &s, const XRVenv *, GlobalTarget &t) {
  for (int j = 0; j < s.numvars(); ++j) {
    if (!is_semi(s.vtype[j])) continue;
    const double lb = s.lb[j], ub = s.ub[j];
    const double one = 1.0;
    if (lb > ub) {
      t.linear(1, &j, &one, 0.0, 0.0);  // x = 0
      continue;
    }
    if (with_zero(lb, ub) == std::make_pair(lb, ub)) continue;  // 0 lies within its bounds
    const int z = t.add_col(0, 1, XRV_BINARY);
    const int ind[2] = {j, z};
    if (lb > 0) {
      const double low[2] = {1.0, -lb};
      t.linear(2, ind, low, 0.0, XRV_INFINITY);             // x >= lb z
      if (finite_bound(ub)) {
        const double up[2] = {1.0, -ub};
        t.linear(2, ind, up, -XRV_INFINITY, 0.0);           // x <= ub z
      } else {
        t.indicator(z, 0, 1, &j, &one, XRV_LESS_EQUAL, 0.0);  // z = 0 => x <= 0
      }
    } else {  // ub < 0
      const double up[2] = {1.0, -ub};
      t.linear(2, ind, up, -XRV_INFINITY, 0.0);             // x <= ub z
      if (finite_bound(lb)) {
        const double low[2] = {1.0, -lb};
        t.linear(2, ind, low, 0.0, XRV_INFINITY);           // x >= lb z
      } else {
        t.indicator(z, 0, 1, &j, &one, XRV_GREATER_EQUAL, 0.0);  // z = 0 => x >= 0
      }
    }
  }
}

}  // namespace

extern const KindUnit kSemicontUnit = {"semicontinuous variables", present, linear_ok, linearize,
                                       hand_over};

}  // namespace xrv
