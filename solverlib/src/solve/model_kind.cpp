// Model analysis for routing: counts of the kinds of variables and
// elements, and the convexity test of quadratic terms (dense LDL' per
// connected block, diagonal dominance first).
#include "solve/model_kind.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace xrv {

ModelKind model_kind(const ModelStore &s) {
  ModelKind k;
  for (char t : s.vtype) {
    switch (t) {
      case XRV_BINARY: ++k.num_bin; break;
      case XRV_INTEGER: ++k.num_int; break;
      case XRV_SEMICONT:
      case XRV_SEMIINT: ++k.num_semi; break;
      default: break;
    }
  }
  k.mip = k.num_bin + k.num_int + k.num_semi > 0;
  k.qp = s.qobj.size() > 0;
  k.num_qconstrs = s.numqconstrs();
  return k;
}

namespace {

struct UnionFind {
  std::vector<int> p;
  explicit UnionFind(int n) : p((size_t)n) {
    for (int i = 0; i < n; ++i) p[i] = i;
  }
  int find(int x) {
    while (p[x] != x) x = p[x] = p[p[x]];
    return x;
  }
  void join(int a, int b) { p[find(a)] = find(b); }
};

// Dense LDL' without pivoting on a symmetric matrix: positive semidefinite
// when no pivot is clearly negative and every column under a zero pivot is
// zero.
bool dense_psd(std::vector<double> &a, int n, double tol) {
  double scale = 1.0;
  for (int i = 0; i < n; ++i) scale = std::max(scale, std::fabs(a[(size_t)i * n + i]));
  const double eps = tol * scale;
  for (int k = 0; k < n; ++k) {
    const double piv = a[(size_t)k * n + k];
    if (piv < -eps) return false;
    if (piv <= eps) {
      for (int i = k + 1; i < n; ++i)
        if (std::fabs(a[(size_t)i * n + k]) > std::sqrt(eps * scale)) return false;
      continue;
    }
    for (int i = k + 1; i < n; ++i) {
      const double l = a[(size_t)i * n + k] / piv;
      if (l == 0.0) continue;
      for (int j = k + 1; j <= i; ++j) a[(size_t)i * n + j] -= l * a[(size_t)j * n + k];
    }
  }
  return true;
}

}  // namespace

int quad_convexity(const QuadTerms &q, double sign, double tol, std::string *why) {
  const char *sense_word = sign > 0 ? "minimization" : "maximization";
  // The Hessian of sum v x_r x_c over the variables that occur in it.
  std::unordered_map<int, int> local;
  std::vector<int> vars;
  auto idx = [&](int j) {
    auto it = local.find(j);
    if (it != local.end()) return it->second;
    local.emplace(j, (int)vars.size());
    vars.push_back(j);
    return (int)vars.size() - 1;
  };
  std::unordered_map<uint64_t, double> off;
  std::vector<double> diag;
  for (size_t k = 0; k < q.size(); ++k) {
    const double v = sign * q.val[k];
    if (v == 0.0) continue;
    const int a = idx(q.row[k]), b = idx(q.col[k]);
    if (diag.size() < vars.size()) diag.resize(vars.size(), 0.0);
    if (a == b) {
      diag[a] += 2 * v;
    } else {
      const uint64_t key = ((uint64_t)std::min(a, b) << 32) | (uint32_t)std::max(a, b);
      off[key] += v;
    }
  }
  const int n = (int)vars.size();
  diag.resize(n, 0.0);
  UnionFind uf(n);
  std::vector<double> rowsum(n, 0.0);
  for (auto &kv : off) {
    if (kv.second == 0.0) continue;
    const int a = (int)(kv.first >> 32), b = (int)(kv.first & 0xffffffffu);
    uf.join(a, b);
    rowsum[a] += std::fabs(kv.second);
    rowsum[b] += std::fabs(kv.second);
  }
  for (int i = 0; i < n; ++i)
    if (diag[i] < -tol * std::max(1.0, std::fabs(diag[i]))) {
      *why = format("a negative diagonal entry for %s", sense_word);
      return 1;
    }
  // Components: a diagonally dominant one is PSD; others are factored.
  std::unordered_map<int, std::vector<int>> comps;
  for (int i = 0; i < n; ++i) comps[uf.find(i)].push_back(i);
  constexpr int kDenseLimit = 2000;
  bool unverified = false;
  for (auto &c : comps) {
    const auto &members = c.second;
    if (members.size() == 1) continue;
    bool dominant = true;
    for (int i : members)
      if (diag[i] + tol < rowsum[i]) {
        dominant = false;
        break;
      }
    if (dominant) continue;
    if ((int)members.size() > kDenseLimit) {
      unverified = true;
      continue;
    }
    const int k = (int)members.size();
    std::unordered_map<int, int> pos;
    for (int t = 0; t < k; ++t) pos.emplace(members[t], t);
    std::vector<double> a((size_t)k * k, 0.0);
    for (int t = 0; t < k; ++t) a[(size_t)t * k + t] = diag[members[t]];
    for (auto &kv : off) {
      const int x = (int)(kv.first >> 32), y = (int)(kv.first & 0xffffffffu);
      auto ix = pos.find(x);
      if (ix == pos.end()) continue;
      const int px = ix->second, py = pos.at(y);
      a[(size_t)std::max(px, py) * k + std::min(px, py)] += kv.second;
    }
    if (!dense_psd(a, k, tol)) {
      *why = format("the quadratic terms are not convex for %s", sense_word);
      return 1;
    }
  }
  return unverified ? 2 : 0;
}


int objective_convexity(const ModelStore &s, double tol, std::string *why) {
  return quad_convexity(s.qobj, s.modelsense == XRV_MAXIMIZE ? -1.0 : 1.0, tol, why);
}

int qconstr_convexity(const ModelStore &s, int i, double tol, std::string *why) {
  const QConstrData &c = s.qconstrs[i];
  bool any = false;
  for (double v : c.q.val) any = any || v != 0.0;
  if (!any) return 0;
  if (c.sense == XRV_EQUAL) {
    *why = "an equality with quadratic terms";
    return 1;
  }
  std::string w;
  const int r = quad_convexity(c.q, c.sense == XRV_LESS_EQUAL ? 1.0 : -1.0, tol, &w);
  if (r == 1)
    *why = c.sense == XRV_LESS_EQUAL ? "the quadratic terms of a <= row are not convex"
                                     : "the quadratic terms of a >= row are not concave";
  return r;
}

}  // namespace xrv
