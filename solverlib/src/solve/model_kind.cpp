// Model analysis for routing: counts of the kinds of variables and
// elements, and the convexity test of quadratic terms (diagonal dominance
// first, then a blocked dense LDL' per connected block of variables).
#include "solve/model_kind.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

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

// The largest block factored densely.  The factorization costs n^3/6
// multiply-adds (about 2e10 at the limit, a second or two on the threads
// below) and n^2/2 doubles; larger non-dominant blocks are not verified.
constexpr int kDenseLimit = 5000;
constexpr int kPanel = 64;

// Packed lower triangle, row by row: row i holds columns 0..i.
inline size_t tri(size_t i) { return i * (i + 1) / 2; }

inline double dot(const double *a, const double *b, int n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int p = 0;
  for (; p + 4 <= n; p += 4) {
    s0 += a[p] * b[p];
    s1 += a[p + 1] * b[p + 1];
    s2 += a[p + 2] * b[p + 2];
    s3 += a[p + 3] * b[p + 3];
  }
  for (; p < n; ++p) s0 += a[p] * b[p];
  return (s0 + s1) + (s2 + s3);
}

// Runs body(lo, hi) over [begin, end) split into parts of about equal work
// when row i costs (i - begin + 1): on several threads for large ranges.
template <class F>
void parallel_rows(int begin, int end, double work, F &&body) {
  static const int kThreads = [] {
    unsigned h = std::thread::hardware_concurrency();
    return (int)std::max(1u, std::min(8u, h));
  }();
  const int rows = end - begin;
  int t = work < 2e6 ? 1 : std::min(kThreads, rows);
  if (t <= 1) {
    body(begin, end);
    return;
  }
  // Cut points at equal shares of the triangle's area.
  std::vector<int> cut((size_t)t + 1);
  cut[0] = begin;
  for (int k = 1; k < t; ++k)
    cut[k] = begin + (int)std::lround(rows * std::sqrt((double)k / t));
  cut[t] = end;
  std::vector<std::thread> pool;
  try {
    for (int k = 1; k < t; ++k)
      if (cut[k] < cut[k + 1]) pool.emplace_back(body, cut[k], cut[k + 1]);
  } catch (...) {
    // No thread to be had: the rest runs here.
    for (auto &th : pool) th.join();
    body(cut[1 + pool.size()], end);
    body(begin, cut[1]);
    return;
  }
  body(begin, cut[1]);
  for (auto &th : pool) th.join();
}

// LDL' without pivoting of the symmetric matrix whose lower triangle `a`
// holds (packed, overwritten): positive semidefinite when no pivot is
// clearly negative and every column under a zero pivot is zero.  Blocked by
// panels of kPanel columns; the update of the trailing rows, which carries
// nearly all the work, runs on several threads.
bool dense_psd(std::vector<double> &a, int n, double tol) {
  double scale = 1.0;
  for (int i = 0; i < n; ++i) scale = std::max(scale, std::fabs(a[tri(i) + i]));
  const double eps = tol * scale, zero_col = std::sqrt(eps * scale);
  // W(j, p) = L(j, p) D(p) for the columns p of the current panel.
  std::vector<double> w;
  for (int k0 = 0; k0 < n; k0 += kPanel) {
    const int k1 = std::min(n, k0 + kPanel), nb = k1 - k0;
    w.assign((size_t)(n - k0) * nb, 0.0);
    auto W = [&](int j) { return &w[(size_t)(j - k0) * nb]; };
    for (int k = k0; k < k1; ++k) {
      const int done = k - k0;  // panel columns already factored
      // Column k, rows k..n-1: the updates of the panel's earlier columns.
      if (done > 0) {
        const double *wk = W(k);
        parallel_rows(k, n, (double)(n - k) * done * 8, [&](int lo, int hi) {
          for (int i = lo; i < hi; ++i) a[tri(i) + k] -= dot(&a[tri(i) + k0], wk, done);
        });
      }
      const double piv = a[tri(k) + k];
      if (piv < -eps) return false;
      if (piv <= eps) {
        for (int i = k + 1; i < n; ++i)
          if (std::fabs(a[tri(i) + k]) > zero_col) return false;
        for (int i = k + 1; i < n; ++i) a[tri(i) + k] = 0.0;
        continue;
      }
      for (int i = k + 1; i < n; ++i) {
        double &v = a[tri(i) + k];
        W(i)[done] = v;
        v /= piv;
      }
    }
    // Trailing rows: a(i, j) -= sum_p L(i, p) W(j, p) for k1 <= j <= i.
    if (k1 < n) {
      const double work = (double)(n - k1) * (n - k1) / 2 * nb;
      parallel_rows(k1, n, work, [&](int lo, int hi) {
        for (int i = lo; i < hi; ++i) {
          const double *li = &a[tri(i) + k0];
          double *row = &a[tri(i)];
          for (int j = k1; j <= i; ++j) row[j] -= dot(li, W(j), nb);
        }
      });
    }
  }
  return true;
}

}  // namespace

int quad_convexity(const QuadTerms &q, double sign, double tol, std::string *why) {
  const char *sense_word = sign > 0 ? "minimization" : "maximization";
  // The Hessian of sum v x_r x_c over the variables that occur in it, with
  // local numbers in order of first occurrence.
  int maxv = -1;
  for (size_t k = 0; k < q.size(); ++k) maxv = std::max(maxv, std::max(q.row[k], q.col[k]));
  std::vector<int> local((size_t)maxv + 1, -1);
  int n = 0;
  auto idx = [&](int j) {
    if (local[j] < 0) local[j] = n++;
    return local[j];
  };
  std::vector<double> diag;
  // Off-diagonal terms as (min, max) pairs, grouped by their first index.
  std::vector<int> pa, pb;
  std::vector<double> pv;
  for (size_t k = 0; k < q.size(); ++k) {
    const double v = sign * q.val[k];
    if (v == 0.0) continue;
    const int a = idx(q.row[k]), b = idx(q.col[k]);
    if (diag.size() < (size_t)n) diag.resize((size_t)n, 0.0);
    if (a == b) {
      diag[a] += 2 * v;
    } else {
      pa.push_back(std::min(a, b));
      pb.push_back(std::max(a, b));
      pv.push_back(v);
    }
  }
  diag.resize((size_t)n, 0.0);
  // Row-wise lists of the merged off-diagonal entries (i < j).
  std::vector<size_t> start((size_t)n + 1, 0);
  for (int a : pa) ++start[(size_t)a + 1];
  for (int i = 0; i < n; ++i) start[i + 1] += start[i];
  std::vector<int> oj(pa.size());
  std::vector<double> ov(pa.size());
  {
    std::vector<size_t> pos(start.begin(), start.end() - 1);
    for (size_t k = 0; k < pa.size(); ++k) {
      const size_t p = pos[pa[k]]++;
      oj[p] = pb[k];
      ov[p] = pv[k];
    }
  }
  std::vector<int>().swap(pa);
  std::vector<int>().swap(pb);
  std::vector<double>().swap(pv);
  {
    // Sum repeated pairs into their first occurrence and drop zero sums.
    std::vector<long> seen((size_t)n, -1);
    size_t out = 0;
    for (int i = 0; i < n; ++i) {
      const size_t b = start[i], e = start[i + 1];
      start[i] = out;
      const size_t first = out;
      for (size_t p = b; p < e; ++p) {
        const int j = oj[p];
        if (seen[j] >= (long)first) {
          ov[seen[j]] += ov[p];
        } else {
          seen[j] = (long)out;
          oj[out] = j;
          ov[out] = ov[p];
          ++out;
        }
      }
      size_t kept = first;
      for (size_t p = first; p < out; ++p)
        if (ov[p] != 0.0) {
          oj[kept] = oj[p];
          ov[kept] = ov[p];
          ++kept;
        }
      out = kept;
    }
    start[n] = out;
  }
  UnionFind uf(n);
  std::vector<double> rowsum((size_t)n, 0.0);
  for (int i = 0; i < n; ++i)
    for (size_t p = start[i]; p < start[i + 1]; ++p) {
      uf.join(i, oj[p]);
      rowsum[i] += std::fabs(ov[p]);
      rowsum[oj[p]] += std::fabs(ov[p]);
    }
  for (int i = 0; i < n; ++i)
    if (diag[i] < -tol * std::max(1.0, std::fabs(diag[i]))) {
      *why = format("a negative diagonal entry for %s", sense_word);
      return 1;
    }
  // Components: a diagonally dominant one is PSD; others are factored.
  std::vector<std::vector<int>> comps;
  {
    std::vector<int> slot((size_t)n, -1);
    for (int i = 0; i < n; ++i) {
      const int r = uf.find(i);
      if (slot[r] < 0) {
        slot[r] = (int)comps.size();
        comps.emplace_back();
      }
      comps[slot[r]].push_back(i);
    }
  }
  bool unverified = false;
  std::vector<int> posin((size_t)n, -1);
  for (auto &members : comps) {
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
    for (int t = 0; t < k; ++t) posin[members[t]] = t;
    std::vector<double> a(tri((size_t)k), 0.0);
    for (int t = 0; t < k; ++t) {
      const int i = members[t];
      a[tri(t) + t] = diag[i];
      for (size_t p = start[i]; p < start[i + 1]; ++p) {
        const int u = t, v = posin[oj[p]];
        a[tri(std::max(u, v)) + std::min(u, v)] += ov[p];
      }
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
