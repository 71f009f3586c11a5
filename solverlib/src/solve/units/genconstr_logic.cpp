// Writers of the max, min, abs, and, or, norm and indicator constraints
// (see genconstr_sink.h for how a writer becomes a unit).
//
// Formulations (L, U: the bounds of an operand; every implication below is
// a big-M row where the bounds give a finite M, a native indicator
// constraint of the global engine otherwise):
//  max    z >= x_i for all operands (and z >= c); one binary per operand
//         that can be the largest, exactly one of them set, and
//         d_i = 1  =>  z <= x_i.  min mirrors it.
//  abs    z = x when L >= 0, z = -x when U <= 0; otherwise z >= x, z >= -x
//         and a binary d: d = 1 => z <= x, d = 0 => z <= -x.
//  and/or the operands and the result are binary (a continuous or integer
//         column is tied to a new binary column); and: z <= x_i,
//         z >= sum x_i - (n - 1); or: z >= x_i, z <= sum x_i.  No operand:
//         and is 1, or is 0.
//  norm   1: t_i = |x_i| as for abs, z = sum t_i;  inf: z = max t_i;
//         0: per operand binaries p (x >= eps) and q (x <= -eps), p + q = d,
//         d = 0 => x = 0, z = sum d, with eps 1 for integer operands and
//         FeasibilityTol for continuous ones;  2: z >= 0, z^2 = sum x_i^2,
//         exact in the global engine.
//  indicator  b = v => a'x (sense) r, b made binary as for and/or.
#include "solve/units/genconstr_sink.h"

#include "params/param_table.h"

#include <algorithm>
#include <cmath>

namespace xrv {

void state_maxmin(GenSink &sink, bool is_max, int z, const std::vector<int> &ops, bool has_c,
                  double c) {
  // Written for max; min is max with every sign turned.
  const double sg = is_max ? 1.0 : -1.0;
  auto lo = [&](int j) { return is_max ? sink.lb(j) : -sink.ub(j); };
  auto up = [&](int j) { return is_max ? sink.ub(j) : -sink.lb(j); };
  const double cc = sg * c;
  if (ops.empty() && !has_c) return;  // refused when added
  double lmax = has_c ? cc : -HUGE_VAL;
  for (int x : ops) lmax = std::max(lmax, lo(x));
  // z >= each operand
  for (int x : ops) {
    if (x == z) continue;
    if (is_max) sink.row({z, x}, {1.0, -1.0}, 0, HUGE_VAL);
    else sink.row({z, x}, {1.0, -1.0}, -HUGE_VAL, 0);
  }
  if (has_c) sink.row({z}, {1.0}, is_max ? c : -HUGE_VAL, is_max ? HUGE_VAL : c);
  // The operands that can be the largest.
  std::vector<int> cand;
  for (int x : ops)
    if (up(x) >= lmax) cand.push_back(x);
  const bool c_cand = has_c && cc >= lmax;
  const size_t ncand = cand.size() + (c_cand ? 1 : 0);
  if (ncand == 1) {
    if (c_cand) sink.row({z}, {1.0}, is_max ? -HUGE_VAL : c, is_max ? c : HUGE_VAL);
    else if (cand[0] != z) {
      if (is_max) sink.row({z, cand[0]}, {1.0, -1.0}, -HUGE_VAL, 0);
      else sink.row({z, cand[0]}, {1.0, -1.0}, 0, HUGE_VAL);
    }
    return;
  }
  // Unbounded operands in the global engine: z as a chain of exact pairwise
  // maxima, max(a, b) = (a + b + |a - b|) / 2, whose relaxation stays bounded
  // where the operands are.
  bool bigm = true;
  for (int x : cand)
    if (x != z) bigm = bigm && sink.bigm_ok({z, x}, {sg, -sg}, XRV_LESS_EQUAL, 0);
  if (c_cand) bigm = bigm && sink.bigm_ok({z}, {sg}, XRV_LESS_EQUAL, cc);
  if (!bigm && sink.global()) {
    // Items: a column, or the constant (-1).
    std::vector<int> items(cand);
    if (c_cand) items.push_back(-1);
    int cur = items[0];
    for (size_t k = 1; k < items.size(); ++k) {
      const int target = k + 1 == items.size() ? z : sink.add_col(-XRV_INFINITY, XRV_INFINITY, XRV_CONTINUOUS);
      NlExpr e;
      auto node = [&](int it) { return it >= 0 ? e.var(it) : e.constant(c); };
      const int d = e.fn(NlExpr::Abs, e.sum({node(cur), node(items[k])}, {1.0, -1.0}));
      e.sum({e.var(target), node(cur), node(items[k]), d}, {1.0, -0.5, -0.5, -0.5 * sg});
      sink.nonlinear(e, 0, 0);
      cur = target;
    }
    return;
  }
  std::vector<int> pick;
  for (size_t k = 0; k < ncand; ++k) pick.push_back(sink.add_col(0, 1, XRV_BINARY));
  sink.row(pick, std::vector<double>(pick.size(), 1.0), 1, 1);
  for (size_t k = 0; k < cand.size(); ++k)
    if (cand[k] != z) sink.implies(pick[k], 1, {z, cand[k]}, {sg, -sg}, XRV_LESS_EQUAL, 0);
  if (c_cand) sink.implies(pick.back(), 1, {z}, {sg}, XRV_LESS_EQUAL, cc);
}

void state_abs(GenSink &sink, int z, int x) {
  const double L = sink.lb(x), U = sink.ub(x);
  if (z == x) {  // z = |z|: z >= 0
    sink.row({z}, {1.0}, 0, HUGE_VAL);
    return;
  }
  if (L >= 0) {
    sink.row({z, x}, {1.0, -1.0}, 0, 0);
    return;
  }
  if (U <= 0) {
    sink.row({z, x}, {1.0, 1.0}, 0, 0);
    return;
  }
  sink.row({z, x}, {1.0, -1.0}, 0, HUGE_VAL);
  sink.row({z, x}, {1.0, 1.0}, 0, HUGE_VAL);
  // An x with finite bounds beyond kBigMLimit takes the binary below (with
  // native indicators) on the global engine too: SCIP branches on |x| at
  // points of its range, and the LP of each node, whose objective changes
  // along the secant by value / range, took the secant's far vertex for
  // optimal within its dual tolerance.  Max 3x + 3|x| over x in [-1e10, 5]
  // was OPTIMAL 3 (the optimum is 33 at x = 5; right up to bounds of 3e9).
  const bool far_bounded = std::isfinite(L) && std::isfinite(U) && std::max(-L, U) > kBigMLimit;
  if (sink.global() && !far_bounded &&
      !(sink.bigm_ok({z, x}, {1.0, -1.0}, XRV_LESS_EQUAL, 0) && sink.bigm_ok({z, x}, {1.0, 1.0}, XRV_LESS_EQUAL, 0))) {
    // z = |x| exactly, where x has no finite bounds for a big-M.
    NlExpr e;
    e.sum({e.var(z), e.fn(NlExpr::Abs, e.var(x))}, {1.0, -1.0});
    sink.nonlinear(e, 0, 0);
    return;
  }
  const int d = sink.add_col(0, 1, XRV_BINARY);
  sink.implies(d, 1, {z, x}, {1.0, -1.0}, XRV_LESS_EQUAL, 0);
  sink.implies(d, 0, {z, x}, {1.0, 1.0}, XRV_LESS_EQUAL, 0);
}

void write_maxmin(int type, GenSink &sink) {
  const ModelStore &s = sink.store;
  for (int g = 0; g < s.numgenconstrs(); ++g) {
    const GenConstrData &gc = s.genconstrs[(size_t)g];
    if (gc.type != type) continue;
    sink.begin(g);
    const bool mx = type == XRV_GENCONSTR_MAX;
    const bool has_c = mx ? gc.constant > -XRV_INFINITY : gc.constant < XRV_INFINITY;
    sink.bound_row(gc.resvar);
    state_maxmin(sink, mx, gc.resvar, gc.vars, has_c, gc.constant);
  }
}

void write_abs(int type, GenSink &sink) {
  const ModelStore &s = sink.store;
  for (int g = 0; g < s.numgenconstrs(); ++g) {
    const GenConstrData &gc = s.genconstrs[(size_t)g];
    if (gc.type != type) continue;
    sink.begin(g);
    sink.bound_row(gc.resvar);
    state_abs(sink, gc.resvar, gc.xvar);
  }
}

void write_andor(int type, GenSink &sink) {
  const ModelStore &s = sink.store;
  for (int g = 0; g < s.numgenconstrs(); ++g) {
    const GenConstrData &gc = s.genconstrs[(size_t)g];
    if (gc.type != type) continue;
    sink.begin(g);
    const int z = sink.binary_view(gc.resvar);
    std::vector<int> ops;
    for (int x : gc.vars) ops.push_back(sink.binary_view(x));
    sink.and_(z, ops, type == XRV_GENCONSTR_AND);
  }
}

namespace {

// z = number of nonzero operands.  A continuous operand counts as nonzero
// from 10 FeasibilityTol on: at FeasibilityTol itself an engine would take
// x = 0 as meeting x >= eps (within its tolerance) and count a zero.
void state_count(GenSink &sink, int z, const std::vector<int> &ops) {
  const double tol = sink.env->getd(param_ids().FeasibilityTol);
  std::vector<int> ind{z};
  std::vector<double> val{1.0};
  for (int x : ops) {
    const double eps = sink.is_integer(x) ? 1.0 : 10 * tol;
    const double L = sink.lb(x), U = sink.ub(x);
    const bool pos = U >= eps, neg = L <= -eps;
    if (!pos && !neg) continue;  // within (-eps, eps): zero
    int p = -1, q = -1, d;
    if (pos) p = sink.add_col(0, 1, XRV_BINARY);
    if (neg) q = sink.add_col(0, 1, XRV_BINARY);
    if (pos && neg) {
      d = sink.add_col(0, 1, XRV_BINARY);
      sink.row({d, p, q}, {1.0, -1.0, -1.0}, 0, 0);
    } else {
      d = pos ? p : q;
    }
    if (pos) sink.implies(p, 1, {x}, {1.0}, XRV_GREATER_EQUAL, eps);
    if (neg) sink.implies(q, 1, {x}, {1.0}, XRV_LESS_EQUAL, -eps);
    sink.implies(d, 0, {x}, {1.0}, XRV_EQUAL, 0);
    ind.push_back(d);
    val.push_back(-1.0);
  }
  sink.row(ind, val, 0, 0);
}

}  // namespace

void write_norm(int type, GenSink &sink) {
  const ModelStore &s = sink.store;
  for (int g = 0; g < s.numgenconstrs(); ++g) {
    const GenConstrData &gc = s.genconstrs[(size_t)g];
    if (gc.type != type) continue;
    sink.begin(g);
    const int z = gc.resvar;
    const double which = gc.constant;
    sink.bound_row(z);
    if (which == 0) {
      state_count(sink, z, gc.vars);
      continue;
    }
    if (which == 2) {
      // z >= 0 and z - sqrt(sum x^2) = 0.  (The squared form z^2 = sum x^2
      // loses the digits of a small norm to the tolerance: 7.06e-4 for
      // 7.07e-4.)
      sink.row({z}, {1.0}, 0, HUGE_VAL);
      NlExpr e;
      std::vector<int> sq;
      for (int x : gc.vars) sq.push_back(e.pow(e.var(x), 2.0));
      const int root = e.pow(e.sum(sq, std::vector<double>(sq.size(), 1.0)), 0.5);
      e.sum({e.var(z), root}, {1.0, -1.0});
      sink.nonlinear(e, 0, 0);
      continue;
    }
    // 1 and the maximum norm: t_i = |x_i| first.
    std::vector<int> t;
    for (int x : gc.vars) {
      const double L = sink.lb(x), U = sink.ub(x);
      const double tl = L > 0 ? L : (U < 0 ? -U : 0.0);
      const double tu = std::max(std::fabs(L), std::fabs(U));
      const int a = sink.add_col(tl, std::isfinite(tu) ? tu : XRV_INFINITY, XRV_CONTINUOUS);
      state_abs(sink, a, x);
      t.push_back(a);
    }
    if (t.empty()) {
      sink.row({z}, {1.0}, 0, 0);
    } else if (which == 1) {
      std::vector<int> ind{z};
      std::vector<double> val{1.0};
      for (int a : t) {
        ind.push_back(a);
        val.push_back(-1.0);
      }
      sink.row(ind, val, 0, 0);
    } else {
      state_maxmin(sink, true, z, t, false, 0);
    }
  }
}

void write_indicator(int type, GenSink &sink) {
  const ModelStore &s = sink.store;
  for (int g = 0; g < s.numgenconstrs(); ++g) {
    const GenConstrData &gc = s.genconstrs[(size_t)g];
    if (gc.type != type) continue;
    sink.begin(g);
    const int b = sink.binary_view(gc.resvar);
    sink.implies(b, gc.binval, gc.vars, gc.vals, gc.sense, gc.constant);
  }
}

}  // namespace xrv
