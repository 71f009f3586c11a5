// Model analysis for routing: counts of the kinds of variables and
// elements, and the convexity test of quadratic terms (diagonal dominance
// first, then per connected block of variables an LDL' in the profile of a
// reverse Cuthill-McKee order when that is small, else a blocked dense
// LDL'), each stopping at its first negative pivot.
#include "solve/model_kind.h"

#include "core/cpu_count.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <cmath>
#include <thread>
#include <vector>

namespace xrv {

bool find_large_coefficient(const ModelStore &s, double limit, int *row, int *col, double *val) {
  const int64_t nz = s.numnzs();
  const double *v = s.rval.data();
  for (int64_t k = 0; k < nz; ++k) {
    if (std::fabs(v[k]) < limit) continue;
    *row = (int)(std::upper_bound(s.rbeg.begin(), s.rbeg.end(), k) - s.rbeg.begin()) - 1;
    *col = s.rind[k];
    *val = v[k];
    return true;
  }
  for (size_t k = 0; k < s.xval.size(); ++k) {
    if (std::fabs(s.xval[k]) < limit) continue;
    *row = s.xrow[k];
    *col = s.xcol[k];
    *val = s.xval[k];
    return true;
  }
  return false;
}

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
// multiply-adds (about 3e11 at the limit: seconds on the threads below) and
// n^2/2 doubles (0.6 GB); larger non-dominant blocks are not verified.
constexpr int kDenseLimit = 12000;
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

typedef double v4 __attribute__((vector_size(32)));

inline v4 load4(const double *p) {
  v4 v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

// The update of trailing rows [lo, hi) by one panel: row(i)[j] -= sum over
// the panel's nb columns t of L(i, k0 + t) W(j, t), for k1 <= j <= i.  L(i)
// is row i's panel part (packed storage), W(j) row j - k0 of the panel
// buffer `w`; `blocks` holds W again by blocks of kBlock columns from k1 on
// (block b's row t at (b nb + t) kBlock), so that four rows by kBlock
// columns stay in registers over the whole panel, each broadcast of L(i, t)
// feeding kBlock / 4 products.  Columns go by tiles that stay in cache
// while every row of the range uses them; those short of a block, and
// each row's last ones up to its diagonal, one at a time.
constexpr int kBlock = 12;
__attribute__((target_clones("arch=x86-64-v3", "default")))
void trailing_update(double *a, const double *w, const double *blocks, int k0, int k1, int nb, int lo, int hi) {
  auto W = [&](int j) { return w + (size_t)(j - k0) * nb; };
  constexpr int kTile = 20 * kBlock;
  auto sub = [](double *p, v4 c) {
    v4 x = load4(p);
    x -= c;
    __builtin_memcpy(p, &x, sizeof x);
  };
  for (int jt = k1; jt < hi; jt += kTile) {
    const int je = jt + kTile;  // columns [jt, je), each row up to its diagonal
    int i = std::max(lo, jt);
    for (; i + 3 < hi; i += 4) {
      double *r0 = a + tri((size_t)i), *r1 = a + tri((size_t)i + 1), *r2 = a + tri((size_t)i + 2),
             *r3 = a + tri((size_t)i + 3);
      const double *l0 = r0 + k0, *l1 = r1 + k0, *l2 = r2 + k0, *l3 = r3 + k0;
      const int jend = std::min(i + 1, je);  // every row of the four: j < jend
      int j = jt;
      for (; j + kBlock <= jend; j += kBlock) {
        v4 c00 = {0, 0, 0, 0}, c01 = c00, c02 = c00, c10 = c00, c11 = c00, c12 = c00;
        v4 c20 = c00, c21 = c00, c22 = c00, c30 = c00, c31 = c00, c32 = c00;
        const double *b = blocks + (size_t)((j - k1) / kBlock) * nb * kBlock;
        for (int t = 0; t < nb; ++t, b += kBlock) {
          const v4 w0 = load4(b), w1 = load4(b + 4), w2 = load4(b + 8);
          v4 x = {l0[t], l0[t], l0[t], l0[t]};
          c00 += x * w0, c01 += x * w1, c02 += x * w2;
          x = (v4){l1[t], l1[t], l1[t], l1[t]};
          c10 += x * w0, c11 += x * w1, c12 += x * w2;
          x = (v4){l2[t], l2[t], l2[t], l2[t]};
          c20 += x * w0, c21 += x * w1, c22 += x * w2;
          x = (v4){l3[t], l3[t], l3[t], l3[t]};
          c30 += x * w0, c31 += x * w1, c32 += x * w2;
        }
        sub(r0 + j, c00), sub(r0 + j + 4, c01), sub(r0 + j + 8, c02);
        sub(r1 + j, c10), sub(r1 + j + 4, c11), sub(r1 + j + 8, c12);
        sub(r2 + j, c20), sub(r2 + j + 4, c21), sub(r2 + j + 8, c22);
        sub(r3 + j, c30), sub(r3 + j + 4, c31), sub(r3 + j + 8, c32);
      }
      double *r[4] = {r0, r1, r2, r3};
      for (int q = 0; q < 4; ++q)
        for (int jj = j; jj < std::min(i + q + 1, je); ++jj) r[q][jj] -= dot(r[q] + k0, W(jj), nb);
    }
    for (; i < hi; ++i) {
      double *ri = a + tri((size_t)i);
      for (int jj = jt; jj < std::min(i + 1, je); ++jj) ri[jj] -= dot(ri + k0, W(jj), nb);
    }
  }
}

// Runs body(lo, hi) over [begin, end) split into parts of about equal work
// when row i costs (i - begin + 1): on up to `threads` threads (0: the
// usable cores, at most 8) for large ranges.
template <class F>
void parallel_rows(int begin, int end, double work, int threads, F &&body) {
  static const int kThreads = std::min(8, usable_cpu_cores());
  const int rows = end - begin;
  int t = work < 2e6 ? 1 : std::min(threads > 0 ? std::min(threads, kThreads) : kThreads, rows);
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
  int started = 1;  // parts 1 .. started - 1 have their thread
  try {
    for (; started < t; ++started)
      if (cut[started] < cut[started + 1]) pool.emplace_back(body, cut[started], cut[started + 1]);
  } catch (...) {
    // No thread to be had: the parts left run here.
  }
  body(begin, cut[1]);
  if (started < t) body(cut[started], end);
  for (auto &th : pool) th.join();
}

// LDL' without pivoting of the symmetric matrix whose lower triangle `a`
// holds (packed, overwritten): positive semidefinite when no pivot is
// clearly negative and every column under a zero pivot is zero.  Blocked by
// panels of kPanel columns: the panel's diagonal block is factored column by
// column, the rows below it each on their own, and the trailing rows are
// updated by the whole panel at once; the last two steps, which carry
// nearly all the work, run on up to `threads` threads (parallel_rows).
// Every entry receives the same updates as in the column-by-column
// elimination.
bool dense_psd(std::vector<double> &a, int n, double tol, int threads) {
  double scale = 1.0;
  for (int i = 0; i < n; ++i) scale = std::max(scale, std::fabs(a[tri(i) + i]));
  const double eps = tol * scale, zero_col = std::sqrt(eps * scale);
  // W(j, p) = L(j, p) D(p) for the columns p of the current panel; D(p) 0
  // for a zero pivot, whose column takes part in no update.
  std::vector<double> w, d, blocks;
  for (int k0 = 0; k0 < n; k0 += kPanel) {
    const int k1 = std::min(n, k0 + kPanel), nb = k1 - k0;
    w.assign((size_t)(n - k0) * nb, 0.0);
    d.assign((size_t)nb, 0.0);
    auto W = [&](int j) { return &w[(size_t)(j - k0) * nb]; };
    // Row i's panel columns: each gets the updates of the panel's earlier
    // columns, then is scaled by its pivot.
    auto finish_row = [&](int i, int kend) {
      double *li = &a[tri(i) + k0];
      double *wi = W(i);
      for (int k = k0; k < kend; ++k) {
        const int t = k - k0;
        double v = li[t] - dot(li, W(k), t);
        if (d[t] == 0.0) {
          if (std::fabs(v) > zero_col) return false;
          v = 0.0;
          wi[t] = 0.0;
        } else {
          wi[t] = v;
          v /= d[t];
        }
        li[t] = v;
      }
      return true;
    };
    // The diagonal block.
    for (int k = k0; k < k1; ++k) {
      if (!finish_row(k, k)) return false;
      const double piv = a[tri(k) + k] - dot(&a[tri(k) + k0], W(k), k - k0);
      if (piv < -eps) return false;
      a[tri(k) + k] = piv;
      d[k - k0] = piv <= eps ? 0.0 : piv;
    }
    // The rows below it (the zero-pivot columns are checked there too).
    if (k1 < n) {
      std::atomic<bool> ok{true};
      parallel_rows(k1, n, (double)(n - k1) * nb * nb, threads, [&](int lo, int hi) {
        for (int i = lo; i < hi && ok.load(std::memory_order_relaxed); ++i)
          if (!finish_row(i, k1)) ok = false;
      });
      if (!ok) return false;
      const double work = (double)(n - k1) * (n - k1) / 2 * nb;
      const int nblocks = (n - k1) / kBlock;
      blocks.resize((size_t)nblocks * nb * kBlock);
      for (int b = 0; b < nblocks; ++b)
        for (int c = 0; c < kBlock; ++c) {
          const double *wj = W(k1 + kBlock * b + c);
          for (int t = 0; t < nb; ++t) blocks[((size_t)b * nb + t) * kBlock + c] = wj[t];
        }
      parallel_rows(k1, n, work, threads, [&](int lo, int hi) {
        trailing_update(a.data(), w.data(), blocks.data(), k0, k1, nb, lo, hi);
      });
    }
  }
  return true;
}

// The envelope of a block of k variables kept in a profile up to this
// many entries (as many as the largest dense triangle) is factored there.
constexpr double kProfileLimit = (double)kDenseLimit * (kDenseLimit + 1) / 2;

// Reverse Cuthill-McKee order of a connected block with the symmetric
// adjacency lists (beg, adj): breadth first from a node of least degree in
// the last level of a first sweep, each node's neighbours by increasing
// degree, reversed.  Returns the new position of each node.
std::vector<int> rcm_positions(int k, const std::vector<size_t> &beg, const std::vector<int> &adj) {
  auto degree = [&](int t) { return beg[(size_t)t + 1] - beg[t]; };
  std::vector<int> order;
  order.reserve((size_t)k);
  std::vector<char> seen((size_t)k, 0);
  std::vector<int> nb;
  auto sweep = [&](int root) {
    order.clear();
    std::fill(seen.begin(), seen.end(), 0);
    order.push_back(root);
    seen[root] = 1;
    for (size_t h = 0; h < order.size(); ++h) {
      const int t = order[h];
      nb.clear();
      for (size_t p = beg[t]; p < beg[(size_t)t + 1]; ++p)
        if (!seen[adj[p]]) {
          seen[adj[p]] = 1;
          nb.push_back(adj[p]);
        }
      std::sort(nb.begin(), nb.end(), [&](int a, int b) { return degree(a) < degree(b); });
      order.insert(order.end(), nb.begin(), nb.end());
    }
  };
  int root = 0;
  for (int t = 1; t < k; ++t)
    if (degree(t) < degree(root)) root = t;
  sweep(root);
  // A node of least degree among the last ones reached (a far end).
  {
    int far = order.back();
    for (size_t h = order.size(); h-- > 0 && h + 64 >= order.size();)
      if (degree(order[h]) < degree(far)) far = order[h];
    sweep(far);
  }
  std::vector<int> pos((size_t)k);
  for (int t = 0; t < k; ++t) pos[order[t]] = k - 1 - t;
  return pos;
}

// LDL' without pivoting in profile storage: row r holds its columns
// first[r] .. r (at a[off[r]] on).  The same rules as dense_psd: positive
// semidefinite when no pivot is clearly negative and every entry under a
// zero pivot is zero.  Row by row, each entry from the rows before it, so
// that the work is the sum over rows of the profile overlaps.
bool profile_psd(std::vector<double> &a, const std::vector<int> &first, const std::vector<size_t> &off, int n,
                 double tol) {
  double scale = 1.0;
  for (int r = 0; r < n; ++r) scale = std::max(scale, std::fabs(a[off[r] + (size_t)(r - first[r])]));
  const double eps = tol * scale, zero_col = std::sqrt(eps * scale);
  std::vector<double> d((size_t)n, 0.0), w;
  for (int r = 0; r < n; ++r) {
    const int fr = first[r];
    double *lr = &a[off[r]];
    w.assign((size_t)(r - fr), 0.0);  // w[c - fr] = L(r, c) D(c)
    for (int c = fr; c < r; ++c) {
      const int fc = first[c], lo = std::max(fr, fc);
      const double *lc = &a[off[c]];
      const double v = lr[c - fr] - dot(&w[(size_t)(lo - fr)], lc + (lo - fc), c - lo);
      if (d[c] == 0.0) {
        if (std::fabs(v) > zero_col) return false;
        w[(size_t)(c - fr)] = 0.0;
        lr[c - fr] = 0.0;
      } else {
        w[(size_t)(c - fr)] = v;
        lr[c - fr] = v / d[c];
      }
    }
    const double piv = lr[r - fr] - dot(w.data(), lr, r - fr);
    if (piv < -eps) return false;
    lr[r - fr] = piv;
    d[r] = piv <= eps ? 0.0 : piv;
  }
  return true;
}

enum class DenseTest { Convex, NotConvex, NotDense };

bool negative_diagonal(const std::vector<double> &diag, double tol) {
  for (double d : diag)
    if (d < -tol * std::max(1.0, std::fabs(d))) return true;
  return false;
}

// The test of quad_convexity where its terms, over the n variables `local`
// numbers (their diagonal `diag`, `offdiag` terms off it), make one
// connected block whose distinct terms fill more than a quarter of its
// triangle and that is not diagonally dominant: the triangle is filled from
// the terms in one pass (repeated pairs summed in their order) and
// factored by dense_psd, which is what quad_convexity's own steps come to
// for such a block.  NotDense where the terms are not such a block (or the
// triangle has no room): quad_convexity's steps decide.
DenseTest dense_convexity(const QuadTerms &q, double sign, double tol, int threads, const std::vector<int> &local,
                          const std::vector<double> &diag, size_t offdiag, const char *sense_word,
                          std::string *why) {
  const int n = (int)diag.size();
  const double dense_size = (double)n * (n + 1) / 2;
  if (n < 2 || n > kDenseLimit || (double)(n + offdiag) <= 0.25 * dense_size) return DenseTest::NotDense;
  std::vector<double> a;
  try {
    a.assign(tri((size_t)n), 0.0);
  } catch (const std::bad_alloc &) {
    return DenseTest::NotDense;
  }
  for (size_t k = 0; k < q.size(); ++k) {
    const double v = sign * q.val[k];
    if (v == 0.0) continue;
    const int r = local[q.row[k]], c = local[q.col[k]];
    if (r != c) a[tri(std::max(r, c)) + std::min(r, c)] += v;
  }
  // One block over every variable, with its rows' sums off the diagonal.
  UnionFind uf(n);
  std::vector<double> rowsum((size_t)n, 0.0);
  size_t terms = (size_t)n;
  for (int i = 0; i < n; ++i) {
    const double *ai = &a[tri(i)];
    for (int j = 0; j < i; ++j)
      if (ai[j] != 0.0) {
        ++terms;
        uf.join(i, j);
        rowsum[i] += std::fabs(ai[j]);
        rowsum[j] += std::fabs(ai[j]);
      }
  }
  if ((double)terms <= 0.25 * dense_size) return DenseTest::NotDense;
  const int root = uf.find(0);
  for (int i = 1; i < n; ++i)
    if (uf.find(i) != root) return DenseTest::NotDense;
  if (negative_diagonal(diag, tol)) {
    *why = format("a negative diagonal entry for %s", sense_word);
    return DenseTest::NotConvex;
  }
  bool dominant = true;
  for (int i = 0; i < n && dominant; ++i) dominant = diag[i] + tol >= rowsum[i];
  if (dominant) return DenseTest::Convex;
  for (int i = 0; i < n; ++i) a[tri(i) + i] = diag[i];
  if (dense_psd(a, n, tol, threads)) return DenseTest::Convex;
  *why = format("the quadratic terms are not convex for %s", sense_word);
  return DenseTest::NotConvex;
}

}  // namespace

int quad_convexity(const QuadTerms &q, double sign, double tol, std::string *why, int threads) {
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
  // Local numbers and the diagonal in a first pass over the terms, while
  // counting the off-diagonal terms of each (min, max) pair's first index.
  std::vector<size_t> start(1, 0);
  for (size_t k = 0; k < q.size(); ++k) {
    const double v = sign * q.val[k];
    if (v == 0.0) continue;
    const int a = idx(q.row[k]), b = idx(q.col[k]);
    if (diag.size() < (size_t)n) {
      diag.resize((size_t)n, 0.0);
      start.resize((size_t)n + 1, 0);
    }
    if (a == b) diag[a] += 2 * v;
    else ++start[(size_t)std::min(a, b) + 1];
  }
  diag.resize((size_t)n, 0.0);
  start.resize((size_t)n + 1, 0);
  for (int i = 0; i < n; ++i) start[i + 1] += start[i];
  // Terms that fill a quarter of the triangle and more go straight into
  // it, for the dense test below (the rest of this function reaches it for
  // them too, through lists it has no use for).
  switch (dense_convexity(q, sign, tol, threads, local, diag, start[n], sense_word, why)) {
    case DenseTest::Convex: return 0;
    case DenseTest::NotConvex: return 1;
    case DenseTest::NotDense: break;
  }
  // Row-wise lists of the off-diagonal entries (i < j), filled in a second
  // pass in the terms' order.
  std::vector<int> oj(start[n]);
  std::vector<double> ov(start[n]);
  {
    std::vector<size_t> pos(start.begin(), start.end() - 1);
    for (size_t k = 0; k < q.size(); ++k) {
      const double v = sign * q.val[k];
      if (v == 0.0) continue;
      const int a = local[q.row[k]], b = local[q.col[k]];
      if (a == b) continue;
      const size_t p = pos[std::min(a, b)]++;
      oj[p] = std::max(a, b);
      ov[p] = v;
    }
  }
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
  if (negative_diagonal(diag, tol)) {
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
    const int k = (int)members.size();
    for (int t = 0; t < k; ++t) posin[members[t]] = t;
    // A block whose terms reordered (reverse Cuthill-McKee) lie near the
    // diagonal is factored in its profile: far less work and memory than
    // the dense triangle, and no size limit but the profile's.  The profile
    // holds every term at least: blocks with too many are not reordered.
    size_t terms = (size_t)k;
    for (int i : members) terms += start[i + 1] - start[i];
    const double dense_size = (double)k * (k + 1) / 2;
    if ((double)terms <= kProfileLimit && (k > kDenseLimit || (double)terms <= 0.25 * dense_size)) {
      std::vector<size_t> beg((size_t)k + 1, 0);
      for (int t = 0; t < k; ++t) {
        const int i = members[t];
        for (size_t p = start[i]; p < start[i + 1]; ++p) {
          ++beg[(size_t)t + 1];
          ++beg[(size_t)posin[oj[p]] + 1];
        }
      }
      for (int t = 0; t < k; ++t) beg[t + 1] += beg[t];
      std::vector<int> adj(beg[k]);
      {
        std::vector<size_t> fill(beg.begin(), beg.end() - 1);
        for (int t = 0; t < k; ++t) {
          const int i = members[t];
          for (size_t p = start[i]; p < start[i + 1]; ++p) {
            const int u = posin[oj[p]];
            adj[fill[t]++] = u;
            adj[fill[u]++] = t;
          }
        }
      }
      const std::vector<int> pos = rcm_positions(k, beg, adj);
      std::vector<int> first((size_t)k);
      for (int t = 0; t < k; ++t) {
        int f = pos[t];
        for (size_t p = beg[t]; p < beg[(size_t)t + 1]; ++p) f = std::min(f, pos[adj[p]]);
        first[pos[t]] = f;
      }
      std::vector<size_t> off((size_t)k + 1, 0);
      for (int r = 0; r < k; ++r) off[(size_t)r + 1] = off[r] + (size_t)(r - first[r] + 1);
      const double profile = (double)off[k];
      if (profile <= kProfileLimit && (k > kDenseLimit || profile <= 0.25 * dense_size)) {
        std::vector<double> a;
        try {
          a.assign(off[k], 0.0);
        } catch (const std::bad_alloc &) {
          unverified = true;
          continue;
        }
        for (int t = 0; t < k; ++t) {
          const int i = members[t], r = pos[t];
          a[off[r] + (size_t)(r - first[r])] = diag[i];
          for (size_t p = start[i]; p < start[i + 1]; ++p) {
            const int u = pos[posin[oj[p]]];
            const int hi = std::max(r, u), lo = std::min(r, u);
            a[off[hi] + (size_t)(lo - first[hi])] += ov[p];
          }
        }
        if (profile_psd(a, first, off, k, tol)) continue;
        // Without pivoting, a singular block can show a false negative
        // pivot in one order and none in another: a refusal comes from the
        // dense test in the variables' own order, as it always did, or
        // the block stays unverified.
      }
    }
    if (k > kDenseLimit) {
      unverified = true;
      continue;
    }
    std::vector<double> a;
    try {
      a.assign(tri((size_t)k), 0.0);
    } catch (const std::bad_alloc &) {
      unverified = true;  // no room to factor it here
      continue;
    }
    for (int t = 0; t < k; ++t) {
      const int i = members[t];
      a[tri(t) + t] = diag[i];
      for (size_t p = start[i]; p < start[i + 1]; ++p) {
        const int u = t, v = posin[oj[p]];
        a[tri(std::max(u, v)) + std::min(u, v)] += ov[p];
      }
    }
    if (!dense_psd(a, k, tol, threads)) {
      *why = format("the quadratic terms are not convex for %s", sense_word);
      return 1;
    }
  }
  return unverified ? 2 : 0;
}


bool squares_claim_holds(const ModelStore &s) {
  const int sign = s.modelsense == XRV_MAXIMIZE ? -1 : 1;
  return s.qobj_cert.sign * sign > 0 && quad_key(s.qobj) == s.qobj_cert.key;
}

int objective_convexity(const ModelStore &s, double tol, std::string *why, bool *by_claim, int threads) {
  // Terms formed as a sum of squares (or its negation) are convex (concave)
  // by construction: proven when the sense asks for that curvature and the
  // terms are still those the claim was made for.
  if (squares_claim_holds(s)) {
    if (by_claim) *by_claim = true;
    return 0;
  }
  return quad_convexity(s.qobj, s.modelsense == XRV_MAXIMIZE ? -1.0 : 1.0, tol, why, threads);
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
