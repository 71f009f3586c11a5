// Points that show members of an infeasible subsystem needed
// (iis_certifier.h).
#include "solve/iis_certifier.h"

#include "solve/certificates.h"
#include "store/activities.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace xrv::iis {

namespace {

// An index outside the vector gives -1, the same value that stands for "no member", so callers
// need one test (k < 0) for both cases.
int at(const std::vector<int> &v, int i) { return i >= 0 && (size_t)i < v.size() ? v[(size_t)i] : -1; }

}  // namespace

bool shown_infeasible(const ModelStore &s, const Members &M, const std::vector<char> &in,
                      const std::vector<double> &ray, std::vector<double> *y) {
  ModelStore sub;
  build_subsystem(s, M, in, sub);
  for (int j = 0; j < sub.numvars(); ++j) {
    double lo, up;
    sub.column_bounds(j, &lo, &up);
    // Crossed bounds leave a column no value, which settles the matter without a ray; `y` then
    // stays as the caller passed it. A semicontinuous or semi-integer column may still be zero, so
    // its crossing proves nothing.
    if (lo > up && sub.vtype[(size_t)j] != XRV_SEMICONT && sub.vtype[(size_t)j] != XRV_SEMIINT) return true;
  }
  // Tested only after the bounds, so a missing ray still lets crossed bounds count.
  if ((int)ray.size() != s.numconstrs()) return false;
  std::vector<int> from_lo, from_up;
  // Has to come before the certificate check, which reads the bounds from `sub`. The source rows
  // are not used here, unlike in certificate_support.
  imply_bounds(sub, from_lo, from_up);
  std::vector<double> checked;
  double proof = 0.0;
  if (!farkas_certificate(sub, ray, checked, proof)) return false;
  if (y) y->swap(checked);
  return true;
}

bool tiny_row_shows_infeasible(const ModelStore &s, const Members &M, const std::vector<char> &in, double zero,
                               std::vector<double> &y) {
  const int m = s.numconstrs();
  ModelStore sub;
  bool built = false;
  // Stays all zero between tries: a row's multiplier is set just for its own check and cleared
  // again, so each certificate rests on a single row.
  std::vector<double> unit((size_t)m, 0.0);
  for (int i = 0; i < m; ++i) {
    bool tiny = false, other = false;
    for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1] && !other; ++k) {
      const double a = std::fabs(s.rval[(size_t)k]);
      tiny = tiny || (a > 0.0 && a <= zero);
      // Plain assignment is enough because the loop ends at the first larger entry. A row that is
      // empty or holds explicit zeros alone leaves `tiny` false and is skipped.
      other = a > zero;
    }
    if (!tiny || other) continue;
    // Built at the first row that qualifies and shared by later ones, so a model without such rows
    // pays only for the scan.
    if (!built) {
      build_subsystem(s, M, in, sub);
      std::vector<int> from_lo, from_up;
      imply_bounds(sub, from_lo, from_up);
      built = true;
    }
    double lo, up;
    row_sides(sub, i, &lo, &up);
    if (!(std::fabs(lo) < XRV_INFINITY) && !(std::fabs(up) < XRV_INFINITY)) continue;  // not in the subsystem
    unit[(size_t)i] = 1.0;
    double proof = 0.0;
    const bool shown = farkas_certificate(sub, unit, y, proof);
    unit[(size_t)i] = 0.0;
    if (shown) return true;
  }
  return false;
}

bool certificate_support(const ModelStore &s, const Members &M, const std::vector<double> &y,
                         std::vector<char> &in) {
  const int m = s.numconstrs(), n = s.numvars();
  if ((int)y.size() != m) return false;
  const MemberIndex idx(s, M);
  ModelStore sub;
  build_subsystem(s, M, in, sub);
  std::vector<int> from_lo, from_up;
  imply_bounds(sub, from_lo, from_up);
  std::vector<char> support(M.all.size(), 0);
  // Fails for a row outside `in`: a certificate that leans on it says nothing about this
  // subsystem, and the whole call returns false.
  const auto add_row = [&](int i) {
    const int k = idx.row[(size_t)i];
    if (k < 0 || !in[(size_t)k]) return false;  // a row that is no member of `in`
    support[(size_t)k] = 1;
    return true;
  };
  std::vector<CompensatedSum> d((size_t)n);
  for (int i = 0; i < m; ++i) {
    if (y[(size_t)i] == 0.0) continue;
    if (!add_row(i)) return false;
    for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1]; ++k)
      d[(size_t)s.rind[(size_t)k]].add_product(s.rval[(size_t)k], y[(size_t)i]);
  }
  for (int j = 0; j < n; ++j) {
    const double dv = d[(size_t)j].value();
    // A sum no larger than its own rounding error counts as zero, so cancellation noise does not
    // drag a bound into the support.
    if (std::fabs(dv) <= d[(size_t)j].error()) continue;
    // With y = 1 on x1 + x2 >= 5 and both columns at most 2, each term is +1: the upper bounds cap
    // the activity at 4 and are kept, while the lower bounds are not needed.
    const int k = dv > 0 ? idx.ub[(size_t)j] : idx.lb[(size_t)j];
    if (k >= 0 && in[(size_t)k]) {
      support[(size_t)k] = 1;
      continue;
    }
    // A bound its rows put there: that row, with the bounds of its columns.
    const int i = dv > 0 ? from_up[(size_t)j] : from_lo[(size_t)j];
    if (i < 0 || !add_row(i)) return false;
    // Takes both bounds of every column in the row without working out which ones the implied
    // bound used, so the support may be larger than strictly necessary.
    for (int64_t t = s.rbeg[(size_t)i]; t < s.rbeg[(size_t)i + 1]; ++t) {
      const size_t c = (size_t)s.rind[(size_t)t];
      if (idx.lb[c] >= 0 && in[(size_t)idx.lb[c]]) support[(size_t)idx.lb[c]] = 1;
      if (idx.ub[c] >= 0 && in[(size_t)idx.ub[c]]) support[(size_t)idx.ub[c]] = 1;
    }
  }
  for (size_t k = 0; k < M.all.size(); ++k) support[k] = support[k] || M.forced[k];
  // Bounds are implied afresh from the smaller set, so the proof must be repeated on it. `in` is
  // replaced only after that succeeds.
  if (!shown_infeasible(s, M, support, y)) return false;
  in.swap(support);
  return true;
}

int Certifier::certify(const std::vector<char> &in, std::vector<double> &x, std::vector<char> &needed) {
  // work_ and the kept_ lists always belong to built_in_; comparing the whole marking avoids a
  // rebuild while the same subsystem is asked about.
  if (built_in_ != in) build(in);
  const int k = sole_miss_built(x.data());
  if (k < 0) return 0;
  int shown = needed[(size_t)k] ? 0 : 1;
  needed[(size_t)k] = 1;
  const Member &e = M_.all[(size_t)k];
  if (e.part != Part::Row) return shown;
  const int i = e.index;
  // Each moved point costs a check of the whole subsystem.
  const double size = (double)s_.numnzs() + (double)s_.numvars() + 1.0;
  // For example, a row of 100 entries with a size of 500001 comes to 50000100, just over the
  // limit, and only the row itself is reported.
  if ((double)(s_.rbeg[i + 1] - s_.rbeg[i]) * size > kRepairWork) return shown;
  double lo, up;
  row_sides(work_, i, &lo, &up);
  const double act = row_activity(work_, i, x.data());
  const bool below = act < lo;
  for (int64_t t = s_.rbeg[i]; t < s_.rbeg[i + 1]; ++t) {
    const int j = s_.rind[t];
    const double a = s_.rval[t];
    if (a == 0.0 || !std::isfinite(x[(size_t)j])) continue;
    const int lbk = at(index_.lb, j), ubk = at(index_.ub, j);
    // A bound is worth a check only if it is in the subsystem and neither forced nor already shown
    // needed.
    const bool lb_open = lbk >= 0 && in[(size_t)lbk] && !needed[(size_t)lbk] && !M_.forced[(size_t)lbk];
    const bool ub_open = ubk >= 0 && in[(size_t)ubk] && !needed[(size_t)ubk] && !M_.forced[(size_t)ubk];
    if (!lb_open && !ub_open) continue;
    // x_j such that the row meets the side it misses.
    double v = x[(size_t)j] + ((below ? lo : up) - act) / a;
    const char t_j = s_.vtype[(size_t)j];
    if (t_j == XRV_BINARY || t_j == XRV_INTEGER) {
      const double r = std::round(v);
      // A value within this tolerance of an integer is snapped to it; rounding outward there could
      // move a whole unit too far. Otherwise 3.4 becomes 4 for a row missed from below with a > 0,
      // and 3 with a < 0.
      if (std::fabs(r - v) > 1e-9 * std::max(1.0, std::fabs(v))) {
        // Past the side, into the row: up for a row missed from below
        // with a > 0, ...
        v = (below == (a > 0)) ? std::ceil(v) : std::floor(v);
      } else {
        v = r;
      }
    }
    const double was = x[(size_t)j];
    if (v == was) continue;
    x[(size_t)j] = v;
    const int k2 = sole_miss_built(x.data());
    // Restored before the result is judged, so each column is moved from the original point and
    // the caller gets x back unchanged.
    x[(size_t)j] = was;
    if (k2 >= 0 && (k2 == lbk || k2 == ubk) && !needed[(size_t)k2]) {
      needed[(size_t)k2] = 1;
      ++shown;
    }
  }
  return shown;
}

int Certifier::sole_miss_built(const double *x) {
  const std::vector<char> &in = built_in_;
  const PointMiss pm = point_miss(work_, x, tol_);
  if (!pm) return -1;
  const int k = member_of(pm, x);
  // point_miss reports one miss; meets_without then confirms that there is no other once this
  // member is gone.
  if (k < 0 || !in[(size_t)k] || M_.forced[(size_t)k]) return -1;
  return meets_without(k, x) ? k : -1;
}

void Certifier::build(const std::vector<char> &in) {
  build_subsystem(s_, M_, in, work_);
  built_in_ = in;
  kept_q_.clear();
  kept_sos_.clear();
  kept_gen_.clear();
  for (size_t k = 0; k < M_.all.size(); ++k) {
    if (!in[k]) continue;
    const Member &e = M_.all[k];
    // Positions in these lists must match the order in which build_subsystem adds the kept
    // members. If quadratic rows 5 and 7 stay and 6 goes, index 1 in work_ maps to member 7.
    if (e.part == Part::QRow) kept_q_.push_back((int)k);
    if (e.part == Part::SOS) kept_sos_.push_back((int)k);
    if (e.part == Part::Gen) kept_gen_.push_back((int)k);
  }
}

int Certifier::member_of(const PointMiss &pm, const double *x) const {
  // These texts must match the ones point_miss sets; any other kind of miss, such as integrality,
  // belongs to no member and gives -1.
  const std::string what = pm.what;
  if (what == "bound") {
    double lo, up;
    work_.column_bounds(pm.index, &lo, &up);
    return at(x[pm.index] < lo ? index_.lb : index_.ub, pm.index);
  }
  if (what == "row") return at(index_.row, pm.index);
  if (what == "quadratic row") return at(kept_q_, pm.index);
  if (what == "SOS constraint") return at(kept_sos_, pm.index);
  if (what == "general constraint") return at(kept_gen_, pm.index);
  return -1;
}

// Whether x meets the subsystem without member k.
bool Certifier::meets_without(int k, const double *x) {
  const Member &e = M_.all[(size_t)k];
  const size_t i = (size_t)e.index;
  switch (e.part) {
    case Part::LB:
    case Part::UB: {
      const char t = work_.vtype[i];
      const double lo = work_.lb[i], up = work_.ub[i];
      double clo, cup;
      work_.column_bounds(e.index, &clo, &cup);
      // The binary type itself confines the column to 0 and 1, so it becomes a plain integer while
      // one side is opened; the other side keeps its effective bound.
      if (t == XRV_BINARY) work_.vtype[i] = XRV_INTEGER;
      work_.lb[i] = e.part == Part::LB ? -XRV_INFINITY : clo;
      work_.ub[i] = e.part == Part::UB ? XRV_INFINITY : cup;
      const bool ok = !point_miss(work_, x, tol_);
      // work_ serves later points of the same subsystem, so every changed field must be put back.
      work_.vtype[i] = t;
      work_.lb[i] = lo;
      work_.ub[i] = up;
      return ok;
    }
    case Part::Row: {
      const char sense = work_.sense[i];
      const double rhs = work_.rhs[i];
      auto it = work_.range_lo.find(e.index);
      const bool ranged = it != work_.range_lo.end();
      const double range = ranged ? it->second : 0.0;
      // An infinite right-hand side disables the row but keeps its index; a range entry has to go
      // too, since it would still hold the lower side.
      work_.sense[i] = XRV_LESS_EQUAL;
      work_.rhs[i] = XRV_INFINITY;
      if (ranged) work_.range_lo.erase(it);
      const bool ok = !point_miss(work_, x, tol_);
      work_.sense[i] = sense;
      work_.rhs[i] = rhs;
      if (ranged) work_.range_lo[e.index] = range;
      return ok;
    }
    default: {
      // Rebuilds without the member in a separate store, leaving work_ and its index lists intact.
      std::vector<char> in = built_in_;
      in[(size_t)k] = 0;
      ModelStore d;
      build_subsystem(s_, M_, in, d);
      return !point_miss(d, x, tol_);
    }
  }
}

}  // namespace xrv::iis
