// SOS constraints: of type 1, at most one member nonzero; of type 2, at
// most two, and those adjacent in the order of the weights.
//
// Linear-MIP engine, when every member has finite bounds l <= x <= u:
//  type 1: a binary z_j per member column, min(l,0) z_j <= x_j <= max(u,0)
//          z_j, one for every type-1 set the column is a member of, and per
//          set sum z_j <= 1;
//  type 2: a binary y_s per segment s (members s and s+1 in weight order),
//          sum y_s <= 1, and member i bounded by its two segments:
//          min(l,0) (y_{i-1} + y_i) <= x_i <= max(u,0) (y_{i-1} + y_i).
// Both are exact.  A member without finite bounds sends the model to SCIP,
// which takes SOS constraints natively.
//
// Large sets (more than kLargeSet members).  Both engines spent time
// quadratic in a set's members, out of reach of the time limit and the
// stops:
//  - HiGHS's presolve, on the selection row sum z <= 1: for each of its
//    binaries it checked the integrality of the whole row (one set of
//    30,000 members: 5 s in presolve; 60,000: 19 s; a 1e6-member set in a
//    batch request ran for minutes).  A large set's selection row is a tree:
//    chunks of kChunk binaries each bounded by a continuous w_k in [0, 1]
//    (sum over the chunk <= w_k), the w in chunks again, until at most
//    kLargeSet are left, whose sum is <= 1.  The same integer points, the
//    same LP relaxation (sum z <= sum w <= 1), and no row of more than
//    kLargeSet integer columns.
//  - SCIP's SOS1 handler builds a conflict graph with an arc for every pair
//    of a set's members when its solve starts (1,000 members: 2-8 s;
//    10,000: it did not come back within a minute, past its time limit
//    and terminate).  A large type-1 set reaches SCIP in a linear form:
//    the binaries and rows above for members with finite bounds within the
//    big-M limit, and for the others a binary o_j that fixes x_j to 0
//    through indicator constraints; then sum z_j + sum (1 - o_j) <= 1,
//    and with indicators the rows of the members' bounds that every point
//    of the set meets (LargeSets::bound_sum).
//    Sets of type 2 are linear in SCIP's handler and reach it natively.
#include "solve/kind_units.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace xrv {
namespace {

// A set with more members gets the forms for large sets above.
constexpr size_t kLargeSet = 500;
// Binaries per row of the tree of a large set's selection row.
constexpr size_t kChunk = 64;

bool present(const ModelStore &s) { return s.numsos() > 0; }

// A set of type 1 with one member, or of type 2 with two, constrains
// nothing.  Such sets are left out of both engines' forms (SCIP's SOS1
// heuristics fail on a one-member set whose member is fixed nonzero).
bool trivial(const SOSData &c) { return c.ind.size() <= (size_t)c.type; }

bool bounded(const ModelStore &s, int j) {
  double lo, up;
  s.column_bounds(j, &lo, &up);
  return finite_bound(lo) && finite_bound(up);
}

bool linear_ok(const ModelStore &s, const XRVenv *, std::string *why) {
  for (int k = 0; k < s.numsos(); ++k) {
    if (trivial(s.sos[k])) continue;
    for (int j : s.sos[k].ind) {
      if (!bounded(s, j)) {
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

// lo * sum(sel) <= x_j <= up * sum(sel), through `add_row(ind, val, lo, up)`.
template <class AddRow>
void bound_rows(const ModelStore &s, int j, const std::vector<int> &sel, AddRow add_row) {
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
  add_row(ind, vup, -XRV_INFINITY, 0.0);
  if (lo < 0) add_row(ind, vlo, 0.0, XRV_INFINITY);
}

// sum(sel) <= 1 for the linear-MIP engine, as a tree for a large set.
void selection_row(std::vector<int> sel, LinearExtension &ext) {
  while (sel.size() > kLargeSet) {
    std::vector<int> up;
    up.reserve(sel.size() / kChunk + 1);
    for (size_t b = 0; b < sel.size(); b += kChunk) {
      const size_t e = std::min(sel.size(), b + kChunk);
      const int w = ext.add_col(0.0, 1.0, XRV_CONTINUOUS);
      std::vector<int> ind(sel.begin() + (long)b, sel.begin() + (long)e);
      std::vector<double> val(ind.size(), 1.0);
      ind.push_back(w);
      val.push_back(-1.0);
      ext.add_row(ind, val, -XRV_INFINITY, 0.0);
      up.push_back(w);
    }
    sel.swap(up);
  }
  ext.add_row(sel, std::vector<double>(sel.size(), 1.0), -XRV_INFINITY, 1.0);
}

void linearize(const ModelStore &s, const XRVenv *, LinearExtension &ext) {
  auto add_row = [&](const std::vector<int> &ind, const std::vector<double> &val, double lo, double up) {
    ext.add_row(ind, val, lo, up);
  };
  std::unordered_map<int, int> on;  // a type-1 member column -> its binary
  for (const SOSData &c : s.sos) {
    if (trivial(c)) continue;
    const std::vector<int> m = members_by_weight(c);
    const int n = (int)m.size();
    std::vector<int> sel;
    if (c.type == 1) {
      for (int j : m) {
        auto [it, fresh] = on.emplace(j, -1);
        if (fresh) {
          it->second = ext.add_col(0, 1, XRV_BINARY);
          bound_rows(s, j, {it->second}, add_row);
        }
        sel.push_back(it->second);
      }
    } else {
      for (int i = 0; i + 1 < n; ++i) sel.push_back(ext.add_col(0, 1, XRV_BINARY));
      for (int i = 0; i < n; ++i) {
        std::vector<int> seg;
        if (i > 0) seg.push_back(sel[i - 1]);
        if (i + 1 < n) seg.push_back(sel[i]);
        bound_rows(s, m[i], seg, add_row);
      }
    }
    selection_row(std::move(sel), ext);
  }
}

// A large type-1 set in SCIP's linear form (see the top of this file).
class LargeSets {
 public:
  LargeSets(const ModelStore &s, GlobalTarget &t) : s_(s), t_(t) {}

  void add(const SOSData &c) {
    std::vector<int> ind;
    std::vector<double> val;
    double rhs = 1.0;
    for (int j : c.ind) {
      auto [it, fresh] = bin_.emplace(j, -1);
      const bool by_bounds = bounded(s_, j);
      if (fresh) it->second = by_bounds ? on_binary(j) : off_binary(j);
      ind.push_back(it->second);
      val.push_back(by_bounds ? 1.0 : -1.0);
      if (!by_bounds) rhs -= 1.0;
    }
    t_.linear((int)ind.size(), ind.data(), val.data(), -XRV_INFINITY, rhs);
    if (rhs < 1.0) {
      bound_sum(c, true);
      bound_sum(c, false);
    }
  }

 private:
  // A member held to 0 by an indicator gives the LP relaxation nothing of
  // the set: over 2,000 members in [0, 1e7] its bound was 2e10 and SCIP
  // branched to its time limit for an optimum of 1e7.  One row that every
  // point of the set meets brings the bound back: at most one member is
  // nonzero, within its bounds, so sum x_j / u_j <= 1 over the members with
  // a finite u_j > 0 (with `upper`; sum x_j / l_j <= 1 over those with a
  // finite l_j < 0 otherwise), scaled so that its largest coefficient is 1.
  void bound_sum(const SOSData &c, bool upper) {
    std::vector<int> ind;
    std::vector<double> val;
    double scale = XRV_INFINITY;
    for (int j : c.ind) {
      double lo, up;
      s_.column_bounds(j, &lo, &up);
      const double b = upper ? up : lo;
      if (!(std::fabs(b) < XRV_INFINITY) || (upper ? b <= 0.0 : b >= 0.0)) continue;
      ind.push_back(j);
      val.push_back(1.0 / b);
      scale = std::min(scale, std::fabs(b));
    }
    if (ind.empty()) return;
    for (double &v : val) v *= scale;
    t_.linear((int)ind.size(), ind.data(), val.data(), -XRV_INFINITY, scale);
  }

  // z_j = 0 forces x_j to 0 through its bounds.
  int on_binary(int j) {
    const int z = t_.add_col(0, 1, XRV_BINARY);
    bound_rows(s_, j, {z}, [&](const std::vector<int> &ind, const std::vector<double> &val, double lo, double up) {
      t_.linear((int)ind.size(), ind.data(), val.data(), lo, up);
    });
    return z;
  }
  // o_j = 1 forces x_j to 0.
  int off_binary(int j) {
    const int o = t_.add_col(0, 1, XRV_BINARY);
    const double one = 1.0;
    t_.indicator(o, 1, 1, &j, &one, XRV_EQUAL, 0.0);
    return o;
  }

  const ModelStore &s_;
  GlobalTarget &t_;
  std::unordered_map<int, int> bin_;  // a member column -> its binary
};

// Type-1 sets whose members are shared among them (exclusion pairs in a
// transport model, conflict graphs): SCIP's SOS1 handler works on the graph
// of their conflicts (its branching and its bound cuts span the sets),
// where HiGHS has the binaries' rows.  Measured (bench/bench_sos.py, one
// thread, the same models through both routes), by the mean number of sets
// a member column is in:
//   transport with exclusion pairs, 40 x 12:  2.2 sets: HiGHS 0.03 s, SCIP
//     0.06 s; 3.2-3.5: 0.04-0.16 s against 0.04 s; 4.8-5.0: 0.12-0.17 s
//     against 0.04-0.05 s; 6.4-8.0: 0.17-0.54 s against 0.05-0.08 s;
//     13.7: 2.8 s against 0.32 s;
//   tpesc (SCIP's public instance, 17.7 sets): 7.0 s against 0.9 s (and
//     over 60 s with a binary per membership, as before);
//   disjoint groups (a multiple-choice knapsack, 1 set; 1.1 and 1.3 with
//     groups sharing one or three members): HiGHS 0.37-0.79 s, SCIP
//     2.2-3.2 s; sets of type 2 (piecewise-linear costs) and the large sets
//     stay on HiGHS as well.  Concave-cost transport with an SOS2 per flow
//     (bench_sos.py's pwl, TimeLimit 60): the bench's 12 x 15 x 6 pieces
//     0.55-0.9 s on HiGHS, 0.1-0.14 s on SCIP, but the harder ones end at
//     the limit on both, HiGHS with the better point (12 x 15 x 6, seed 1:
//     2508.7 against 2685.2; 8 x 10 x 20: 2380.9 against 2483.1) and SCIP
//     at 20 x 25 x 6, 30 x 30 x 10 and 40 x 40 x 4 without any.
// From three sets a member on average, SCIP solves them.
bool global_faster(const ModelStore &s, std::string *why) {
  if (!sos1_members_shared(s)) return false;
  *why = "type-1 SOS constraints that share their members";
  return true;
}

void hand_over(const ModelStore &s, const XRVenv *, GlobalTarget &t) {
  LargeSets large(s, t);
  for (const SOSData &c : s.sos) {
    if (trivial(c)) continue;
    if (c.type == 1 && c.ind.size() > kLargeSet)
      large.add(c);
    else
      t.sos(c.type, (int)c.ind.size(), c.ind.data(), c.weight.data());
  }
}

}  // namespace

bool sos1_members_shared(const ModelStore &s) {
  std::vector<char> member((size_t)s.numvars(), 0);
  size_t memberships = 0, columns = 0;
  for (const SOSData &c : s.sos) {
    if (c.type != 1 || trivial(c)) continue;
    memberships += c.ind.size();
    for (int j : c.ind)
      if (!member[(size_t)j]) member[(size_t)j] = 1, ++columns;
  }
  return columns > 0 && memberships >= 3 * columns;
}

bool sos_large_set(const ModelStore &s) {
  for (const SOSData &c : s.sos)
    if (!trivial(c) && c.ind.size() > kLargeSet) return true;
  return false;
}

extern const KindUnit kSOSUnit = {"SOS constraints", present, linear_ok, linearize, hand_over, global_faster};

}  // namespace xrv
