// The data's scale (model_scale.h).
#include "solve/model_scale.h"

#include "solve/point_check.h"

#include "store/activities.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace xrv {

namespace {

struct Scale {
  double v = 1.0;
  void see(double x) {
    if (std::fabs(x) < XRV_INFINITY) v = std::max(v, std::fabs(x));
  }
  // The spread max|a| / min|a| of a row's nonzero coefficients.
  template <class It>
  void spread(It first, It last) {
    double lo = HUGE_VAL, hi = 0.0;
    for (It it = first; it != last; ++it) {
      const double a = std::fabs(*it);
      if (a == 0.0 || !std::isfinite(a)) continue;
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
    if (hi > 0.0) see(hi / lo);
  }
};

}  // namespace

double model_scale(const ModelStore &s) {
  const int n = s.numvars();
  std::vector<char> used((size_t)n, 0);
  auto use = [&](int j) {
    if (j >= 0 && j < n) used[(size_t)j] = 1;
  };
  for (int j : s.rind) use(j);
  for (const QConstrData &q : s.qconstrs) {
    for (int j : q.lind) use(j);
    for (size_t k = 0; k < q.q.size(); ++k) use(q.q.row[k]), use(q.q.col[k]);
  }
  for (const SOSData &so : s.sos)
    for (int j : so.ind) use(j);
  Scale sc;
  for (const GenConstrData &g : s.genconstrs) {
    use(g.resvar);
    use(g.xvar);
    for (int j : g.vars) use(j);
    switch (g.type) {
      case XRV_GENCONSTR_PWL:
        for (double v : g.vals) sc.see(v);
        for (double v : g.vals2) sc.see(v);
        break;
      case XRV_GENCONSTR_MAX:
      case XRV_GENCONSTR_MIN:
      case XRV_GENCONSTR_INDICATOR:
        sc.see(g.constant);
        break;
      default: break;
    }
  }
  for (int j = 0; j < n; ++j) {
    if (!used[(size_t)j]) continue;
    sc.see(s.lb[(size_t)j]);
    sc.see(s.ub[(size_t)j]);
  }
  for (double v : s.rhs) sc.see(v);
  for (const auto &lo : s.range_lo) sc.see(lo.second);
  for (const QConstrData &q : s.qconstrs) sc.see(q.rhs);
  return sc.v;
}

size_t TwoColumnEquations::KeyHash::operator()(const Key &k) const {
  const size_t h = std::hash<double>()(k.ratio);
  return h ^ ((size_t)(unsigned)k.p * 0x9E3779B97F4A7C15ull) ^ ((size_t)(unsigned)k.q * 0xC2B2AE3D27D4EB4Full);
}

bool TwoColumnEquations::two_columns(const int *ind, const double *val, size_t cnt, Equation *row) {
  int p = -1, q = -1;
  double a = 0.0, b = 0.0;
  for (size_t k = 0; k < cnt; ++k) {
    const int j = ind[k];
    const double v = val[k];
    if (v == 0.0) continue;
    if (p < 0 || j == p) {
      p = j;
      a += v;
    } else if (q < 0 || j == q) {
      q = j;
      b += v;
    } else {
      return false;
    }
  }
  if (p < 0 || q < 0 || a == 0.0 || b == 0.0 || !std::isfinite(a) || !std::isfinite(b)) return false;
  if (q < p) std::swap(p, q), std::swap(a, b);
  row->p = p;
  row->q = q;
  row->a = a;
  row->b = b;
  return true;
}

bool TwoColumnEquations::add(const int *ind, const double *val, size_t cnt, double lo, double up, Equation *eq) {
  Equation row;
  if (!two_columns(ind, val, cnt, &row)) return false;
  const int p = row.p, q = row.q;
  const double a = row.a, b = row.b;
  // In units of a: x_p + (b / a) x_q within [lo / a, up / a].
  const bool has_lo = lo > -XRV_INFINITY, has_up = up < XRV_INFINITY;
  double l = a > 0 ? (has_lo ? lo / a : -HUGE_VAL) : (has_up ? up / a : -HUGE_VAL);
  double u = a > 0 ? (has_up ? up / a : HUGE_VAL) : (has_lo ? lo / a : HUGE_VAL);
  const Key key{p, q, b / a};
  // Sides that meet within the engines' epsilon (1e-9 relative), as their
  // presolve takes them.
  auto meet = [](double l, double u) {
    return std::isfinite(l) && std::isfinite(u) && u - l <= 1e-9 * std::max({1.0, std::fabs(l), std::fabs(u)});
  };
  if (!meet(l, u)) {
    if (!has_lo && !has_up) return false;
    auto it = sides_.find(key);
    if (it == sides_.end()) {
      sides_.emplace(key, std::make_pair(l, u));
      return false;
    }
    l = it->second.first = std::max(it->second.first, l);
    u = it->second.second = std::min(it->second.second, u);
    if (!meet(l, u)) return false;
  }
  eq->p = p;
  eq->q = q;
  eq->a = a;
  eq->b = b;
  eq->side = a * (std::isfinite(l) ? l : u);
  return true;
}

namespace {

// The directions that equations of two columns, a x_p + b x_q = h, leave
// their columns (TwoColumnEquations: pairs of rows whose sides meet
// included): each set of columns such rows join moves along one direction
// d (d_q = -a / b d_p), unless the rows disagree on it (a cycle of other
// ratios), which leaves them none.  Kept as a forest: each column's
// component of d relative to its parent's.  With `inequalities`, a row of
// two columns with one side or two joins them too, after the equations
// (`loose` at the root of a chain it joined): along d its activity stays
// where it is, so d is a direction of the rows from any of their points,
// though not the only one.
struct EquationChains {
  std::vector<int> parent;
  std::vector<double> rel;    // d_j / d_parent
  std::vector<char> blocked;  // at roots: the rows leave no direction
  std::vector<char> loose;    // at roots: a row with a side apart joins the chain

  // Rows from `loose_from` on (the lazy rows a run got during its search,
  // which its presolve did not see) join only as rows with a side apart.
  explicit EquationChains(const ModelStore &s, bool inequalities = false, int loose_from = INT_MAX) {
    const int n = s.numvars();
    parent.resize((size_t)n);
    for (int j = 0; j < n; ++j) parent[(size_t)j] = j;
    rel.assign((size_t)n, 1.0);
    blocked.assign((size_t)n, 0);
    loose.assign((size_t)n, 0);
    TwoColumnEquations equations;
    TwoColumnEquations::Equation eq;
    for (int pass = 0; pass < (inequalities ? 2 : 1); ++pass)
      for (int i = 0; i < s.numconstrs(); ++i) {
        const int64_t b = s.rbeg[(size_t)i], e = s.rbeg[(size_t)i + 1];
        if (e - b < 2) continue;
        const int *ind = s.rind.data() + b;
        const double *val = s.rval.data() + b;
        double lo, up;
        row_sides(s, i, &lo, &up);
        if (pass == 0 ? i < loose_from && equations.add(ind, val, (size_t)(e - b), lo, up, &eq)
                      : TwoColumnEquations::two_columns(ind, val, (size_t)(e - b), &eq))
          join(eq.p, eq.q, -eq.a / eq.b, pass == 1);
      }
  }

  // The root of j and d_j / d_root; the path is compressed on the way (a
  // chain of a million equations is walked once).
  int find(int j, double *f) {
    path.clear();
    int k = j;
    while (parent[(size_t)k] != k) {
      path.push_back(k);
      k = parent[(size_t)k];
    }
    // From the column nearest the root outwards, each now hangs on the root.
    for (size_t t = path.size(); t-- > 1;) {
      const int c = path[t - 1], above = path[t];
      rel[(size_t)c] *= rel[(size_t)above];
      parent[(size_t)c] = k;
    }
    *f = path.empty() ? 1.0 : rel[(size_t)j];
    return k;
  }
  std::vector<int> path;

  // Every column's root and d_j / d_root (`along`), and per root its count
  // of members.
  void walk(int n, std::vector<int> &root, std::vector<double> &along, std::vector<int> &members) {
    root.assign((size_t)n, 0);
    along.assign((size_t)n, 1.0);
    members.assign((size_t)n, 0);
    for (int j = 0; j < n; ++j) {
      root[(size_t)j] = find(j, &along[(size_t)j]);
      ++members[(size_t)root[(size_t)j]];
    }
  }

  // d_q = ratio * d_p (`by_side`: a row with a side apart says so).
  void join(int p, int q, double ratio, bool by_side = false) {
    double fp, fq;
    const int rp = find(p, &fp), rq = find(q, &fq);
    if (rp == rq) {
      if (std::fabs(fq - ratio * fp) > 1e-9 * std::fabs(fq)) blocked[(size_t)rp] = 1;
      return;
    }
    // d_rq = ratio * fp / fq * d_rp.
    parent[(size_t)rq] = rp;
    rel[(size_t)rq] = ratio * fp / fq;
    blocked[(size_t)rp] = blocked[(size_t)rp] || blocked[(size_t)rq];
    loose[(size_t)rp] = loose[(size_t)rp] || loose[(size_t)rq] || by_side;
  }
};

}  // namespace

void row_ranges(const ModelStore &s, std::vector<double> &lo, std::vector<double> &up) {
  const int n = s.numvars(), m = s.numconstrs();
  const double inf = std::numeric_limits<double>::infinity();
  lo.assign((size_t)n, -inf);
  up.assign((size_t)n, inf);
  for (int j = 0; j < n; ++j) {
    double l, u;
    s.value_range(j, &l, &u);
    if (l > -XRV_INFINITY) lo[(size_t)j] = l;
    if (u < XRV_INFINITY) up[(size_t)j] = u;
  }
  auto narrow = [](double v, double &bound, bool upper) {
    if (!std::isfinite(v)) return false;
    const double b = v + (upper ? 1.0 : -1.0) * 1e-6 * (1.0 + std::fabs(v));
    const double visible = 1e-6 * (1.0 + std::fabs(b));
    if (upper ? !(b < bound - visible) : !(b > bound + visible)) return false;
    bound = b;
    return true;
  };
  for (int pass = 0; pass < 20; ++pass) {
    bool changed = false;
    for (int i = 0; i < m; ++i) {
      double rlo, rup;
      row_sides(s, i, &rlo, &rup);
      const bool has_up = std::fabs(rup) < XRV_INFINITY, has_lo = std::fabs(rlo) < XRV_INFINITY;
      if (!has_up && !has_lo) continue;
      // The least and greatest activity over the finite terms, and how many
      // terms are unbounded each way.
      double amin = 0, amax = 0;
      int nmin = 0, nmax = 0;
      const int64_t b = s.rbeg[(size_t)i], e = s.rbeg[(size_t)i + 1];
      for (int64_t k = b; k < e; ++k) {
        const double a = s.rval[(size_t)k];
        const size_t j = (size_t)s.rind[(size_t)k];
        const double tmin = a > 0 ? a * lo[j] : a * up[j], tmax = a > 0 ? a * up[j] : a * lo[j];
        if (std::isfinite(tmin)) amin += tmin; else ++nmin;
        if (std::isfinite(tmax)) amax += tmax; else ++nmax;
      }
      if (nmin > 1 && nmax > 1) continue;
      for (int64_t k = b; k < e; ++k) {
        const double a = s.rval[(size_t)k];
        if (a == 0.0) continue;
        const size_t j = (size_t)s.rind[(size_t)k];
        const double tmin = a > 0 ? a * lo[j] : a * up[j], tmax = a > 0 ? a * up[j] : a * lo[j];
        // a x_j <= rup - (least activity of the other terms)
        if (has_up && nmin - (std::isfinite(tmin) ? 0 : 1) == 0) {
          const double v = (rup - (amin - (std::isfinite(tmin) ? tmin : 0.0))) / a;
          changed |= a > 0 ? narrow(v, up[j], true) : narrow(v, lo[j], false);
        }
        // a x_j >= rlo - (greatest activity of the other terms)
        if (has_lo && nmax - (std::isfinite(tmax) ? 0 : 1) == 0) {
          const double v = (rlo - (amax - (std::isfinite(tmax) ? tmax : 0.0))) / a;
          changed |= a > 0 ? narrow(v, lo[j], false) : narrow(v, up[j], true);
        }
      }
    }
    if (!changed) break;
  }
}

double least_small_cost(const ModelStore &s, double below, double scale, double *least_far, bool beside_squares) {
  const int n = s.numvars();
  // Columns whose value at an optimum their bounds and cost settle decide
  // nothing, however small their cost (one of 1e-11 in no row switched
  // HiGHS's presolve off: 21 times slower).
  std::vector<char> settled = settled_columns(s);
  if (!beside_squares)
    for (size_t k = 0; k < s.qobj.size(); ++k) settled[(size_t)s.qobj.row[k]] = settled[(size_t)s.qobj.col[k]] = 1;
  // Columns tied by equations move together: their costs add up along the
  // direction the equations leave them (costs of 1 and -(1 - 1e-8) on x = z
  // cost 1e-8 a unit, which the engine took as zero over a reach of 1e8),
  // per unit of its largest component.
  EquationChains chains(s);
  std::vector<int> members, root;
  std::vector<double> along;
  chains.walk(n, root, along, members);
  std::vector<double> g((size_t)n, 0.0), big((size_t)n, 0.0);
  for (int j = 0; j < n; ++j) {
    const int r = root[(size_t)j];
    g[(size_t)r] += s.obj[(size_t)j] * along[(size_t)j];
    big[(size_t)r] = std::max(big[(size_t)r], std::fabs(along[(size_t)j]));
  }
  auto chain = [&](int r) { return members[(size_t)r] > 1 && !chains.blocked[(size_t)r] && big[(size_t)r] > 0.0; };
  // The rooms the rows leave, measured only where a small cost may need
  // them.
  bool small = false;
  for (int j = 0; j < n && !small; ++j) {
    const double c = std::fabs(s.obj[(size_t)j]);
    small = (c > 0 && c < below && !settled[(size_t)j]) ||
            (root[(size_t)j] == j && chain(j) && std::fabs(g[(size_t)j]) < below * big[(size_t)j]);
  }
  std::vector<double> lo, up;
  if (small) row_ranges(s, lo, up);
  auto room_of = [&](int j) { return small ? up[(size_t)j] - lo[(size_t)j] : s.value_width(j); };
  double least = below, far = below;
  // A cost c over a room of `room` (infinite: none): it counts where it
  // moves the engine's objective by more than kResolvedMove, and over a far
  // room where by more than kFarMove.
  auto see = [&](double c, double room) {
    c = std::fabs(c);
    if (!(c > 0 && c < least)) return;
    const bool open = !(room < XRV_INFINITY);
    if (open || c * room * scale > kResolvedMove) least = c;
    if (c < far && (open || c * room * scale > kFarMove)) far = c;
  };
  // Integer columns too: the engine's LPs price them alike, and costs of
  // 1e-8 on integers that move 8e7 left a MILP's optimum at the wrong end.
  for (int j = 0; j < n; ++j)
    if (!settled[(size_t)j] && s.obj[(size_t)j] != 0.0) see(s.obj[(size_t)j], room_of(j));
  if (small) {
    std::vector<double> room((size_t)n, XRV_INFINITY);
    for (int j = 0; j < n; ++j) {
      const double range = room_of(j), f = along[(size_t)j];
      const int r = root[(size_t)j];
      if (range < XRV_INFINITY && f != 0.0) room[(size_t)r] = std::min(room[(size_t)r], range / std::fabs(f));
    }
    for (int r = 0; r < n; ++r)
      if (chain(r)) see(g[(size_t)r] / big[(size_t)r], room[(size_t)r] * big[(size_t)r]);
  }
  auto slopes = [&](const std::vector<double> &xs, const std::vector<double> &ys) {
    const size_t n = std::min(xs.size(), ys.size());
    for (size_t k = 0; k + 1 < n; ++k) {
      if (!(xs[k + 1] > xs[k])) continue;
      const bool end = k == 0 || k + 2 == n;
      see((ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]), end ? XRV_INFINITY : xs[k + 1] - xs[k]);
    }
  };
  for (const auto &t : s.pwlobj) slopes(t.second.x, t.second.y);
  for (const GenConstrData &gc : s.genconstrs)
    if (gc.type == XRV_GENCONSTR_PWL) slopes(gc.vals, gc.vals2);
  if (least_far) *least_far = far;
  return least;
}

namespace {

// How far below their sum of magnitudes the costs along a chain may cancel
// and be within their own rounding as an engine sums them: a thousand
// units in the last place.
constexpr double kCancelledCost = 1000 * kUnitRoundoff;
// Where a row with a side apart ties the chain, an engine does not sum the
// costs but compares them, relative to their size, to its epsilon (SCIP's
// 1e-9 at most): x0 <= x1 = x2 over free columns at costs -5519.9999999966,
// -2760 and 8280, a fall of 3.4e-9 a unit, 2e-13 of the costs, was OPTIMAL
// 7619.99966 (its bound from their comparison) on SCIP's routes, and so
// was x0 = x1, x1 <= x2 with x1 >= x2 a lazy row added during the search
// (SCIP's presolve did not join it to the other side).
constexpr double kComparedCost = 1e-9;

}  // namespace

double cancelled_chain_move(const ModelStore &s, int sense, const double *x, int loose_from) {
  const int n = s.numvars();
  EquationChains chains(s, true, loose_from);
  std::vector<int> root, members;
  std::vector<double> along;
  chains.walk(n, root, along, members);
  if (std::none_of(members.begin(), members.end(), [](int k) { return k > 1; })) return 0.0;
  std::vector<char> integral((size_t)n, 0);
  std::vector<CompensatedSum> g((size_t)n);
  std::vector<double> mag((size_t)n, 0.0);
  for (int j = 0; j < n; ++j) {
    const int r = root[(size_t)j];
    const double f = along[(size_t)j];
    integral[(size_t)r] |= (char)(s.vtype[(size_t)j] != XRV_CONTINUOUS);
    g[(size_t)r].add_product(s.obj[(size_t)j], f);
    mag[(size_t)r] += std::fabs(s.obj[(size_t)j] * f);
  }
  // Per root: the way its move improves the objective (+1, -1; 0: not such
  // a chain), then the room on that way.
  std::vector<int> way((size_t)n, 0);
  std::vector<double> rest((size_t)n, 0.0), room((size_t)n, XRV_INFINITY);
  bool some = false;
  for (int r = 0; r < n; ++r) {
    if (members[(size_t)r] < 2 || chains.blocked[(size_t)r] || integral[(size_t)r]) continue;
    const double v = g[(size_t)r].value();
    const double within = chains.loose[(size_t)r] ? kComparedCost : kCancelledCost;
    if (v == 0.0 || std::fabs(v) <= g[(size_t)r].error() || std::fabs(v) > within * mag[(size_t)r]) continue;
    // A minimization improves against the rest, a maximization with it.
    way[(size_t)r] = (v > 0) == (sense > 0) ? -1 : 1;
    rest[(size_t)r] = std::fabs(v);
    some = true;
  }
  if (!some) return 0.0;
  std::vector<double> lo, up;
  row_ranges(s, lo, up);
  for (int j = 0; j < n; ++j) {
    const int r = root[(size_t)j];
    if (way[(size_t)r] == 0) continue;
    const double d = way[(size_t)r] * along[(size_t)j];
    const double end = d > 0 ? up[(size_t)j] : lo[(size_t)j];
    if (d == 0.0 || !std::isfinite(end)) continue;
    room[(size_t)r] = std::min(room[(size_t)r], x ? std::max(0.0, (end - x[(size_t)j]) / d) : 0.0);
  }
  double most = 0.0;
  for (int r = 0; r < n; ++r)
    if (way[(size_t)r] != 0)
      most = std::max(most, room[(size_t)r] < XRV_INFINITY ? rest[(size_t)r] * room[(size_t)r] : XRV_INFINITY);
  return most;
}

namespace {

// The exponent of the greatest power of two p with v * p < limit (v > 0,
// limit a power of two).
int scale_exponent_within(double v, double limit) {
  int e = 0;
  std::frexp(v, &e);
  return std::ilogb(limit) - e;
}

// The most a scale may be: 2^1000 (a finite double, and the inverse of
// one).
constexpr int kLargestScaleExponent = 1000;

// The largest cost a scale multiplies into the engine's costs: a fixed
// column's cost is the engine's constant, whatever its size.
double scaled_cost_magnitude(const ModelStore &s) {
  double all = 0.0;
  for (int j = 0; j < s.numvars(); ++j) {
    double lo, up;
    s.column_bounds(j, &lo, &up);
    const char t = s.vtype[(size_t)j];
    if (lo != up || t == XRV_SEMICONT || t == XRV_SEMIINT) all = std::max(all, std::fabs(s.obj[(size_t)j]));
  }
  for (double q : s.qobj.val) all = std::max(all, std::fabs(q));
  return all;
}

}  // namespace

std::vector<char> settled_columns(const ModelStore &s) {
  const int n = s.numvars();
  // What holds each column back: kDown from going down, kUp from going up.
  enum : char { kDown = 1, kUp = 2 };
  std::vector<char> held((size_t)n, 0);
  auto hold = [&](int j, char how) {
    if (j >= 0 && j < n) held[(size_t)j] |= how;
  };
  const int m = s.numconstrs();
  std::vector<double> rlo((size_t)m), rup((size_t)m);
  for (int i = 0; i < m; ++i) row_sides(s, i, &rlo[(size_t)i], &rup[(size_t)i]);
  auto entry = [&](int i, int j, double a) {
    if (i < 0 || i >= m || a == 0.0) return;
    // A finite upper side keeps the activity from growing, a lower one from
    // falling.
    if (std::fabs(rup[(size_t)i]) < XRV_INFINITY) hold(j, a > 0 ? kUp : kDown);
    if (std::fabs(rlo[(size_t)i]) < XRV_INFINITY) hold(j, a > 0 ? kDown : kUp);
  };
  for (int i = 0; i < m; ++i)
    for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1]; ++k) entry(i, s.rind[(size_t)k], s.rval[(size_t)k]);
  for (size_t k = 0; k < s.xrow.size(); ++k) entry(s.xrow[k], s.xcol[k], s.xval[k]);
  // Anything else a column enters holds it both ways.
  const char both = kDown | kUp;
  for (const QConstrData &q : s.qconstrs) {
    for (int j : q.lind) hold(j, both);
    for (size_t k = 0; k < q.q.size(); ++k) hold(q.q.row[k], both), hold(q.q.col[k], both);
  }
  for (const SOSData &so : s.sos)
    for (int j : so.ind) hold(j, both);
  for (const GenConstrData &g : s.genconstrs) {
    hold(g.resvar, both);
    hold(g.xvar, both);
    for (int j : g.vars) hold(j, both);
  }
  for (size_t k = 0; k < s.qobj.size(); ++k) hold(s.qobj.row[k], both), hold(s.qobj.col[k], both);
  for (const auto &t : s.pwlobj) hold(t.first, both);
  const double sense = s.modelsense == XRV_MAXIMIZE ? -1.0 : 1.0;
  std::vector<char> settled((size_t)n, 0);
  for (int j = 0; j < n; ++j) {
    const double c = sense * s.obj[(size_t)j];
    if (c == 0.0) continue;
    double lo, up;
    s.value_range(j, &lo, &up);
    const bool down = c > 0;
    const double end = down ? lo : up;
    settled[(size_t)j] =
        lo == up || (!(held[(size_t)j] & (down ? kDown : kUp)) && std::fabs(end) < XRV_INFINITY);
  }
  return settled;
}

double small_objective_scale(double cmax) {
  if (!(cmax > 0.0) || cmax >= kSmallObjective) return 1.0;
  int e = 0;
  std::frexp(cmax, &e);
  return std::ldexp(1.0, std::min(-e, kLargestScaleExponent));
}

namespace {

// Whether a column whose cost is `cap` or more in magnitude is not settled
// (settled_columns): its bound on the side its cost pushes it to is
// infinite, or a row holds it back from that side.  It stops at the first
// such column (ordinary models have one among their first): column by
// column where the store's column copy is at hand, else in one pass over
// the rows.  False says nothing.
bool unsettled_cost_reaches(const ModelStore &s, double cap) {
  const int n = s.numvars(), m = s.numconstrs();
  const double sense = s.modelsense == XRV_MAXIMIZE ? -1.0 : 1.0;
  enum : char { kDown = 1, kUp = 2 };
  // How row i holds a column of entry a: kDown and kUp bits.
  auto holds = [&](int i, double a) -> char {
    double rlo, rup;
    row_sides(s, i, &rlo, &rup);
    const char up = std::fabs(rup) < XRV_INFINITY ? kUp : 0, down = std::fabs(rlo) < XRV_INFINITY ? kDown : 0;
    return a > 0 ? (char)(up | down) : a < 0 ? (char)((up ? kDown : 0) | (down ? kUp : 0)) : (char)0;
  };
  const auto &cc = s.colcache;
  const bool by_column = cc.valid && cc.beg.size() == (size_t)n + 1 && s.xval.empty();
  std::vector<char> push(by_column ? 0 : (size_t)n, 0);
  bool any = false;
  for (int j = 0; j < n; ++j) {
    const double c = sense * s.obj[(size_t)j];
    if (!(std::fabs(c) >= cap)) continue;
    double lo, up;
    s.value_range(j, &lo, &up);
    if (lo == up) continue;
    if (!(std::fabs(c > 0 ? lo : up) < XRV_INFINITY)) return true;
    const char way = c > 0 ? kDown : kUp;
    if (!by_column) {
      push[(size_t)j] = way;
      any = true;
      continue;
    }
    for (int64_t p = cc.beg[(size_t)j]; p < cc.beg[(size_t)j + 1]; ++p)
      if (holds(cc.row[(size_t)p], cc.val[(size_t)p]) & way) return true;
  }
  for (int i = 0; any && i < m; ++i)
    for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1]; ++k) {
      const char way = push[(size_t)s.rind[(size_t)k]];
      if (way && (holds(i, s.rval[(size_t)k]) & way)) return true;
    }
  return false;
}

}  // namespace

double deciding_cost(const ModelStore &s, double cap) {
  double cmax = 0.0;
  for (double q : s.qobj.val) cmax = std::max(cmax, std::fabs(q));
  for (const auto &t : s.pwlobj) {
    const std::vector<double> &xs = t.second.x, &ys = t.second.y;
    for (size_t k = 0; k + 1 < std::min(xs.size(), ys.size()); ++k)
      if (xs[k + 1] > xs[k]) cmax = std::max(cmax, std::fabs((ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k])));
  }
  if (cmax >= cap || unsettled_cost_reaches(s, cap)) return cap;
  // Which columns are settled matters only for costs beyond the rest.
  bool beyond = false;
  for (double c : s.obj) beyond = beyond || std::fabs(c) > cmax;
  if (!beyond) return cmax;
  const std::vector<char> settled = settled_columns(s);
  for (size_t j = 0; j < s.obj.size(); ++j)
    if (!settled[j]) cmax = std::max(cmax, std::fabs(s.obj[j]));
  return std::min(cmax, cap);
}

double small_objective_scale(const ModelStore &s, bool search) {
  // Outside a search a cost of kSmallObjective that decides settles it.
  const double cmax = deciding_cost(s, search ? HUGE_VAL : kSmallObjective);
  double scale = small_objective_scale(cmax);
  // In a search, a larger cost that decides too (a penalty a row holds, a
  // quadratic term) does not leave the small ones below what the engine
  // resolves: the least that moves the objective over its room is lifted
  // to kSmallObjective as far as the largest stays within
  // kLiftedCostCeiling.
  if (search && cmax > 0.0) {
    const double least = least_small_cost(s, kSmallObjective);
    if (least < kSmallObjective) {
      int e = 0;
      std::frexp(least / kSmallObjective, &e);
      const double lift = std::ldexp(1.0, std::min(-e, kLargestScaleExponent));
      const double ceiling = std::ldexp(1.0, scale_exponent_within(cmax, kLiftedCostCeiling));
      scale = std::max(scale, std::min(lift, ceiling));
    }
  }
  return scale <= 1.0 ? 1.0 : std::min(scale, largest_objective_scale(s));
}

bool small_costs_decide(const ModelStore &s, double scale) {
  return least_small_cost(s, kSmallObjective / scale, scale, nullptr, false) < kSmallObjective / scale;
}

double largest_objective_scale(const ModelStore &s) {
  int k = kLargestScaleExponent;
  if (const double all = scaled_cost_magnitude(s); all > 0.0)
    k = std::min(k, scale_exponent_within(all, kLargestScaledCost));
  if (s.objcon != 0.0) k = std::min(k, scale_exponent_within(std::fabs(s.objcon), kLargestScaledConstant));
  return k > 0 ? std::ldexp(1.0, k) : 1.0;
}

namespace {

bool whole(double v) { return std::fabs(v - std::round(v)) <= 1e-9 * std::max(1.0, std::fabs(v)); }

}  // namespace

std::vector<char> whole_columns(const ModelStore &s) {
  const int n = s.numvars(), m = s.numconstrs();
  std::vector<char> in((size_t)n, 0);
  bool continuous = false;
  for (int j = 0; j < n; ++j) {
    const char t = s.vtype[(size_t)j];
    in[(size_t)j] = t == XRV_BINARY || t == XRV_INTEGER || t == XRV_SEMIINT ||
                    (s.lb[(size_t)j] == s.ub[(size_t)j] && whole(s.lb[(size_t)j]));
    continuous = continuous || (!in[(size_t)j] && s.obj[(size_t)j] != 0.0);
  }
  // Only the rows as stored are read (entries kept apart: none implied).
  if (!continuous || !s.xrow.empty()) return in;
  // Whether row i, over whole columns but j and with whole coefficients and
  // sides in units of j's, leaves j whole where the others are.
  auto in_units_of = [&](int i, int j, bool sides) {
    double a = 0.0;
    for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1]; ++k)
      if (s.rind[(size_t)k] == j) a += s.rval[(size_t)k];
    if (a == 0.0) return false;
    for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1]; ++k) {
      const int c = s.rind[(size_t)k];
      if (c != j && (!in[(size_t)c] || !whole(s.rval[(size_t)k] / a))) return false;
    }
    if (!sides) return true;
    double lo, up;
    row_sides(s, i, &lo, &up);
    return (!(std::fabs(lo) < XRV_INFINITY) || whole(lo / a)) && (!(std::fabs(up) < XRV_INFINITY) || whole(up / a));
  };
  // (a) An equation over whole columns but one, in that one's units: it is
  // whole at every point (flugpl's first period, STM1 = 60).
  for (int pass = 0; pass < 10; ++pass) {
    bool changed = false;
    for (int i = 0; i < m; ++i) {
      if (s.sense[(size_t)i] != XRV_EQUAL || s.range_lo.count(i)) continue;
      int other = -1, count = 0;
      for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1] && count < 2; ++k) {
        const int c = s.rind[(size_t)k];
        if (!in[(size_t)c] && s.rval[(size_t)k] != 0.0 && c != other) other = c, ++count;
      }
      if (count == 1 && in_units_of(i, other, true)) in[(size_t)other] = changed = true;
    }
    if (!changed) break;
  }
  // (b) A continuous column whose rows hold whole columns besides it, in its
  // units, with whole or no bounds, and in nothing else: with the others
  // fixed its values form an interval with whole ends, and its cost takes
  // it to one of them (flugpl's overtime, 30 a unit).  Another such column
  // in one of its rows leaves it out.
  std::vector<char> other_use((size_t)n, 0);
  for (const QConstrData &q : s.qconstrs) {
    for (int j : q.lind) other_use[(size_t)j] = 1;
    for (size_t k = 0; k < q.q.size(); ++k) other_use[(size_t)q.q.row[k]] = other_use[(size_t)q.q.col[k]] = 1;
  }
  for (const SOSData &so : s.sos)
    for (int j : so.ind) other_use[(size_t)j] = 1;
  for (const GenConstrData &g : s.genconstrs) {
    if (g.resvar >= 0) other_use[(size_t)g.resvar] = 1;
    if (g.xvar >= 0) other_use[(size_t)g.xvar] = 1;
    for (int j : g.vars) other_use[(size_t)j] = 1;
  }
  std::vector<char> ok((size_t)n, 0);
  for (int j = 0; j < n; ++j) {
    const double lo = s.lb[(size_t)j], up = s.ub[(size_t)j];
    ok[(size_t)j] = !in[(size_t)j] && s.vtype[(size_t)j] == XRV_CONTINUOUS && !other_use[(size_t)j] &&
                    (!(lo > -XRV_INFINITY) || whole(lo)) && (!(up < XRV_INFINITY) || whole(up));
  }
  // One look at each row: a row with two columns that are not whole fails
  // every such column in it, and one with a single one is judged for it
  // once (linear in the row's length).
  for (int i = 0; i < m; ++i) {
    int single = -1;
    bool several = false;
    for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1] && !several; ++k) {
      const int c = s.rind[(size_t)k];
      if (in[(size_t)c]) continue;
      if (single < 0) single = c;
      else several = c != single;
    }
    if (several) {
      for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1]; ++k) ok[(size_t)s.rind[(size_t)k]] = 0;
    } else if (single >= 0 && ok[(size_t)single] && !in_units_of(i, single, true)) {
      ok[(size_t)single] = 0;
    }
  }
  for (int j = 0; j < n; ++j) in[(size_t)j] = in[(size_t)j] || ok[(size_t)j];
  return in;
}

double objective_step(const ModelStore &s) {
  if (s.qobj.size() > 0 || !s.pwlobj.empty()) return 0.0;
  const std::vector<char> whole_at_optimum = whole_columns(s);
  double cmax = 0.0, step = 0.0;
  for (int j = 0; j < s.numvars(); ++j) {
    const double c = std::fabs(s.obj[(size_t)j]);
    if (c == 0.0) continue;
    if (!whole_at_optimum[(size_t)j]) return 0.0;
    cmax = std::max(cmax, c);
    // The greatest common step so far, by Euclid's rule to a millionth of
    // the costs (checked against every cost below).
    double a = std::max(step, c), b = std::min(step, c);
    while (b > 1e-6 * cmax) {
      const double r = std::fmod(a, b);
      a = b;
      b = r;
    }
    step = a;
  }
  if (!(step > 1e-6 * cmax)) return 0.0;
  // Every cost a whole multiple of it, none a vanishing part (costs of
  // 1e-8 beside one of 2^32 are no multiples of the step Euclid's rule
  // ends at).
  for (double c : s.obj) {
    const double q = std::fabs(c) / step;
    if (c != 0.0 && (q < 0.5 || std::fabs(q - std::round(q)) > 1e-9 * q)) return 0.0;
  }
  return step;
}

double objective_floor(const ModelStore &s) {
  const double sense = s.modelsense == XRV_MAXIMIZE ? -1.0 : 1.0;
  if (s.qobj.size() > 0 || !s.pwlobj.empty()) return -sense * XRV_INFINITY;
  double floor = sense * s.objcon;
  for (int j = 0; j < s.numvars(); ++j) {
    const double c = sense * s.obj[(size_t)j];
    if (c == 0.0) continue;
    double lo, up;
    s.value_range(j, &lo, &up);
    const double end = c > 0 ? lo : up;
    if (!(std::fabs(end) < XRV_INFINITY)) return -sense * XRV_INFINITY;
    floor += c * end;
  }
  return sense * floor;
}

double dual_tolerance_for(const ModelStore &s, double tol, double obj_scale, double *least_far) {
  double far = 0.0;
  const double least = least_small_cost(s, 10 * tol / obj_scale, obj_scale, &far) * obj_scale;
  if (least_far) *least_far = far * obj_scale;
  return std::max(kTightestDualTolerance, std::min(tol, least / 10));
}

double reach_scale(const ModelStore &s, double tol, const std::vector<SideRow> *lazy, bool widest) {
  Scale sc;
  sc.see(model_scale(s));
  // An entry that moves its row by no more than `tol` over its column's
  // range spreads nothing: 1e-10 on a column in [0, 100] beside entries of
  // 100 made a spread of 1e12, and a first box of 1e13 where 1e5 served.
  // Where `widest`, nor does an entry the engines take for zero by default
  // (kEngineZeroEntry and less) below its row's largest by more than
  // kWidestSpread, on a column of any range: it moves its row as much as a
  // unit of the largest term only where its column passes ten times the
  // widest box where the tolerances hold (1e-10 on a free column beside entries of 96 made the
  // first box 1e13, and SCIP spent the whole time limit in it; from 1e5 the
  // boxes settle at once).  Larger entries spread as far as they reach: a
  // free z <= 1e11 y + 1 over y in [0, 10] has its optimum at z = 1e12 + 1.
  std::vector<double> felt;
  double top = 0.0;
  auto feel = [&](int j, double a) {
    if (std::fabs(a) * s.value_width(j) <= tol) return;
    felt.push_back(a);
    top = std::max(top, std::fabs(a));
  };
  auto spread_felt = [&](bool leave_far_small) {
    if (leave_far_small)
      felt.erase(std::remove_if(felt.begin(), felt.end(),
                                [&](double a) { return std::fabs(a) <= kEngineZeroEntry && std::fabs(a) * kWidestSpread < top; }),
                 felt.end());
    sc.spread(felt.begin(), felt.end());
    felt.clear();
    top = 0.0;
  };
  // The solve's lazy rows are rows of the model too: their sides, and
  // their spreads, every entry that moves its row past `tol` kept.  The
  // bounds the store's rows imply do not see them, and a box whose
  // optimum meets none of its bounds answers for a convex model: the
  // lazy equation 1e9 x1 + 3.12e-10 x0 = 0 (x1 in [0, 3]) opens x0 to
  // -9.6e18, and a first box of 1e4 without its spread answered -5.33
  // for an optimum of 6.02e12.
  if (lazy)
    for (const SideRow &row : *lazy) {
      sc.see(row.lo);
      sc.see(row.up);
      for (size_t k = 0; k < row.val.size(); ++k) feel(row.ind[k], row.val[k]);
      spread_felt(false);
    }
  for (int i = 0; i < s.numconstrs(); ++i) {
    for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1]; ++k) feel(s.rind[(size_t)k], s.rval[(size_t)k]);
    spread_felt(widest);
  }
  for (const QConstrData &q : s.qconstrs) {
    std::vector<double> all(q.lval);
    all.insert(all.end(), q.q.val.begin(), q.q.val.end());
    sc.spread(all.begin(), all.end());
  }
  for (const GenConstrData &g : s.genconstrs)
    if (g.type == XRV_GENCONSTR_POLY) sc.spread(g.vals.begin(), g.vals.end());
  return sc.v;
}

}  // namespace xrv
