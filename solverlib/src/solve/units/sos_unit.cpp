// SOS constraints: of type 1, at most one member nonzero; of type 2, at
// most two, and those adjacent in the order of the weights.
//
// Linear-MIP engine, when every member has finite bounds l <= x <= u:
//  type 1: a binary z_i per member, min(l,0) z_i <= x_i <= max(u,0) z_i,
//          sum z_i <= 1;
//  type 2: a binary y_s per segment s (members s and s+1 in weight order),
//          sum y_s <= 1, and member i bounded by its two segments:
//          min(l,0) (y_{i-1} + y_i) <= x_i <= max(u,0) (y_{i-1} + y_i).
// Both are exact.  A member without finite bounds sends the model to SCIP,
// which takes SOS constraints natively.
#include "solve/kind_units.h"

#include <algorithm>
#include <numeric>

namespace xrv {
namespace {

bool present(const ModelStore &s) { return s.numsos() > 0; }

// A set of type 1 with one member, or of type 2 with two, constrains
// nothing.  Such sets are left out of both engines' forms (SCIP's SOS1
// heuristics fail on a one-member set whose member is fixed nonzero).
bool trivial(const SOSData &c) { return c.ind.size() <= (size_t)c.type; }

bool linear_ok(const ModelStore &s, const XRVenv *, std::string *why) {
  for (int k = 0; k < s.numsos(); ++k) {
    if (trivial(s.sos[k])) continue;
    for (int j : s.sos[k].ind) {
      double lo, up;
      s.column_bounds(j, &lo, &up);
      if (!finite_bound(lo) || !finite_bound(up)) {
        *why = format("SOS constraint %d has a member (variable %d) without finite bounds", k, j);
        return false;
      }
    }
  }
  return true;
}

// Members in the order of their weights (the given order among equals).
std::vector<int> members_by_weight(const SOSData &c) {
  std::vector<int> order(c.ind.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return c.weight[a] < c.weight[b]; });
  std::vector<int> out;
  out.reserve(order.size());
  for (int p : order) out.push_back(c.ind[p]);
  return out;
}

void bound_rows(const ModelStore &s, int j, const std::vector<int> &sel, LinearExtension &ext) {
  // lo * sum(sel) <= x_j <= up * sum(sel)
  double lo, up;
  s.column_bounds(j, &lo, &up);
  lo = std::min(lo, 0.0);
  up = std::max(up, 0.0);
  std::vector<int> ind{j};
  std::vector<double> vup{1.0}, vlo{1.0};
  for (int z : sel) {
    ind.push_back(z);
    vup.push_back(-up);
    vlo.push_back(-lo);
  }
  ext.add_row(ind, vup, -XRV_INFINITY, 0.0);
  if (lo < 0) ext.add_row(ind, vlo, 0.0, XRV_INFINITY);
}

void linearize(const ModelStore &s, const XRVenv *, LinearExtension &ext) {
  for (const SOSData &c : s.sos) {
    if (trivial(c)) continue;
    const std::vector<int> m = members_by_weight(c);
    const int n = (int)m.size();
    if (n == 0) continue;
    std::vector<int> sel;
    if (c.type == 1 || n == 1) {
      for (int i = 0; i < n; ++i) sel.push_back(ext.add_col(0, 1, XRV_BINARY));
      for (int i = 0; i < n; ++i) bound_rows(s, m[i], {sel[i]}, ext);
    } else {
      for (int i = 0; i + 1 < n; ++i) sel.push_back(ext.add_col(0, 1, XRV_BINARY));
      for (int i = 0; i < n; ++i) {
        std::vector<int> seg;
        if (i > 0) seg.push_back(sel[i - 1]);
        if (i + 1 < n) seg.push_back(sel[i]);
        bound_rows(s, m[i], seg, ext);
      }
    }
    ext.add_row(sel, std::vector<double>(sel.size(), 1.0), -XRV_INFINITY, 1.0);
  }
}

void hand_over(const ModelStore &s, const XRVenv *, GlobalTarget &t) {
  for (const SOSData &c : s.sos)
    if (!trivial(c)) t.sos(c.type, (int)c.ind.size(), c.ind.data(), c.weight.data());
}

}  // namespace

extern const KindUnit kSOSUnit = {"SOS constraints", present, linear_ok, linearize, hand_over};

}  // namespace xrv
