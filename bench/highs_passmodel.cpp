// The C++ baseline of bench_matrix.py and bench_mquad.py: the same models
// filled into HiGHS's own arrays and handed over with Highs::passModel, no
// modelling layer.
//
//   highs_passmodel basic N          the basic LP of N*N x and y variables
//   highs_passmodel sparse DIR       the random LP whose triplets DIR holds
//                                    (rows.i32, cols.i32, vals.f64, b.f64,
//                                    c.f64, dims.txt), written by the bench
//   highs_passmodel markowitz DIR    min x'Sigma x, sum x = 1, mu'x >= r,
//                                    x >= 0 (sigma.f64, mu.f64, dims.txt:
//                                    n r)
//   highs_passmodel lsq DIR          min |Ax - b|^2 over free x (rows.i32,
//                                    cols.i32, vals.f64, b.f64, dims.txt:
//                                    m n); the Hessian 2 A'A is formed here
//
// Prints one line of JSON: build_s (filling the column-wise arrays from the
// data), handover_s (passModel), and the sizes.  Reading the files is not
// timed: the Python side gets its arrays for free too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Highs.h"

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class T>
std::vector<T> read_all(const std::string &path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::streamsize n = f.tellg();
  f.seekg(0);
  std::vector<T> v((size_t)n / sizeof(T));
  f.read(reinterpret_cast<char *>(v.data()), n);
  return v;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s basic N | sparse DIR | markowitz DIR | lsq DIR\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  HighsModel model;
  HighsLp &lp = model.lp_;
  HighsHessian &hess = model.hessian_;
  double t0, t_build;
  if (mode == "markowitz") {
    const std::string dir = argv[2];
    std::ifstream dims(dir + "/dims.txt");
    long n = 0;
    double r = 0;
    dims >> n >> r;
    std::vector<double> sigma = read_all<double>(dir + "/sigma.f64"), mu = read_all<double>(dir + "/mu.f64");
    t0 = now();
    lp.num_col_ = (HighsInt)n;
    lp.num_row_ = 2;
    lp.col_cost_.assign(n, 0.0);
    lp.col_lower_.assign(n, 0.0);
    lp.col_upper_.assign(n, kHighsInf);
    lp.row_lower_ = {1.0, r};
    lp.row_upper_ = {1.0, kHighsInf};
    auto &a = lp.a_matrix_;
    a.format_ = MatrixFormat::kColwise;
    a.start_.resize(n + 1);
    a.index_.resize(2 * n);
    a.value_.resize(2 * n);
    for (long j = 0; j < n; ++j) {
      a.start_[j] = (HighsInt)(2 * j);
      a.index_[2 * j] = 0;
      a.value_[2 * j] = 1.0;
      a.index_[2 * j + 1] = 1;
      a.value_[2 * j + 1] = mu[j];
    }
    a.start_[n] = (HighsInt)(2 * n);
    // x'Sigma x = 1/2 x'(2 Sigma)x: the lower triangle, column-wise.
    hess.dim_ = (HighsInt)n;
    hess.format_ = HessianFormat::kTriangular;
    hess.start_.resize(n + 1);
    hess.index_.resize(n * (n + 1) / 2);
    hess.value_.resize(n * (n + 1) / 2);
    size_t pos = 0;
    for (long j = 0; j < n; ++j) {
      hess.start_[j] = (HighsInt)pos;
      for (long i = j; i < n; ++i, ++pos) {
        hess.index_[pos] = (HighsInt)i;
        hess.value_[pos] = 2.0 * sigma[(size_t)i * n + j];
      }
    }
    hess.start_[n] = (HighsInt)pos;
    t_build = now() - t0;
  } else if (mode == "lsq") {
    const std::string dir = argv[2];
    std::ifstream dims(dir + "/dims.txt");
    long m = 0, n = 0;
    dims >> m >> n;
    std::vector<int> rows = read_all<int>(dir + "/rows.i32"), cols = read_all<int>(dir + "/cols.i32");
    std::vector<double> vals = read_all<double>(dir + "/vals.f64"), b = read_all<double>(dir + "/b.f64");
    const size_t nz = vals.size();
    t0 = now();
    // A row-wise and column-wise (counting sorts).
    std::vector<long> rs(m + 1, 0), cs(n + 1, 0);
    for (size_t k = 0; k < nz; ++k) {
      ++rs[rows[k] + 1];
      ++cs[cols[k] + 1];
    }
    for (long i = 0; i < m; ++i) rs[i + 1] += rs[i];
    for (long j = 0; j < n; ++j) cs[j + 1] += cs[j];
    std::vector<int> ri(nz), ci(nz);
    std::vector<double> rv(nz), cv(nz);
    {
      std::vector<long> rp(rs.begin(), rs.end() - 1), cp(cs.begin(), cs.end() - 1);
      for (size_t k = 0; k < nz; ++k) {
        long p = rp[rows[k]]++;
        ri[p] = cols[k];
        rv[p] = vals[k];
        long q = cp[cols[k]]++;
        ci[q] = rows[k];
        cv[q] = vals[k];
      }
    }
    lp.num_col_ = (HighsInt)n;
    lp.num_row_ = 0;
    lp.col_cost_.assign(n, 0.0);
    lp.col_lower_.assign(n, -kHighsInf);
    lp.col_upper_.assign(n, kHighsInf);
    lp.a_matrix_.format_ = MatrixFormat::kColwise;
    lp.a_matrix_.start_.assign(n + 1, 0);
    // |Ax - b|^2 = x'(A'A)x - 2 b'A x + b'b: c = -2 A'b, Hessian 2 A'A.
    double off = 0;
    for (long i = 0; i < m; ++i) off += b[i] * b[i];
    lp.offset_ = off;
    for (long j = 0; j < n; ++j) {
      double s = 0;
      for (long p = cs[j]; p < cs[j + 1]; ++p) s += cv[p] * b[ci[p]];
      lp.col_cost_[j] = -2.0 * s;
    }
    hess.dim_ = (HighsInt)n;
    hess.format_ = HessianFormat::kTriangular;
    hess.start_.assign(n + 1, 0);
    hess.index_.reserve(nz * 6);
    hess.value_.reserve(nz * 6);
    std::vector<double> acc(n, 0.0);
    std::vector<char> seen(n, 0);
    std::vector<int> touched;
    for (long j = 0; j < n; ++j) {
      touched.clear();
      for (long p = cs[j]; p < cs[j + 1]; ++p) {
        const int r = ci[p];
        const double arj = cv[p];
        for (long q = rs[r]; q < rs[r + 1]; ++q) {
          const int i = ri[q];
          if (i < j) continue;
          if (!seen[i]) {
            seen[i] = 1;
            touched.push_back(i);
          }
          acc[i] += arj * rv[q];
        }
      }
      std::sort(touched.begin(), touched.end());
      for (int i : touched) {
        hess.index_.push_back(i);
        hess.value_.push_back(2.0 * acc[i]);
        acc[i] = 0.0;
        seen[i] = 0;
      }
      hess.start_[j + 1] = (HighsInt)hess.index_.size();
    }
    t_build = now() - t0;
    std::fprintf(stderr, "lsq: A'A lower triangle %ld entries\n", (long)hess.index_.size());
  } else if (mode == "basic") {
    const long n = std::atol(argv[2]);
    const long nn = n * n;
    t0 = now();
    // Columns x_k (k < nn) then y_k; rows 2k: x_k - y_k >= i, 2k+1: x_k + y_k >= 0.
    lp.num_col_ = (HighsInt)(2 * nn);
    lp.num_row_ = (HighsInt)(2 * nn);
    lp.col_cost_.resize(2 * nn);
    lp.col_lower_.assign(2 * nn, 0.0);
    lp.col_upper_.assign(2 * nn, kHighsInf);
    lp.row_lower_.resize(2 * nn);
    lp.row_upper_.assign(2 * nn, kHighsInf);
    auto &a = lp.a_matrix_;
    a.format_ = MatrixFormat::kColwise;
    a.start_.resize(2 * nn + 1);
    a.index_.resize(4 * nn);
    a.value_.resize(4 * nn);
    for (long k = 0; k < nn; ++k) {
      lp.col_cost_[k] = 2.0;
      lp.col_cost_[nn + k] = 1.0;
      lp.row_lower_[2 * k] = (double)(k / n);
      lp.row_lower_[2 * k + 1] = 0.0;
      a.start_[k] = (HighsInt)(2 * k);
      a.index_[2 * k] = (HighsInt)(2 * k);
      a.value_[2 * k] = 1.0;
      a.index_[2 * k + 1] = (HighsInt)(2 * k + 1);
      a.value_[2 * k + 1] = 1.0;
      a.start_[nn + k] = (HighsInt)(2 * nn + 2 * k);
      a.index_[2 * nn + 2 * k] = (HighsInt)(2 * k);
      a.value_[2 * nn + 2 * k] = -1.0;
      a.index_[2 * nn + 2 * k + 1] = (HighsInt)(2 * k + 1);
      a.value_[2 * nn + 2 * k + 1] = 1.0;
    }
    a.start_[2 * nn] = (HighsInt)(4 * nn);
    t_build = now() - t0;
  } else {
    const std::string dir = argv[2];
    std::ifstream dims(dir + "/dims.txt");
    long m = 0, n = 0;
    dims >> m >> n;
    std::vector<int> rows = read_all<int>(dir + "/rows.i32"), cols = read_all<int>(dir + "/cols.i32");
    std::vector<double> vals = read_all<double>(dir + "/vals.f64"), b = read_all<double>(dir + "/b.f64"),
                        c = read_all<double>(dir + "/c.f64");
    const size_t nz = vals.size();
    t0 = now();
    // Row triplets to HiGHS's column-wise arrays (counting sort by column).
    lp.num_col_ = (HighsInt)n;
    lp.num_row_ = (HighsInt)m;
    lp.col_cost_ = c;
    lp.col_lower_.assign(n, 0.0);
    lp.col_upper_.assign(n, kHighsInf);
    lp.row_lower_ = b;
    lp.row_upper_.assign(m, kHighsInf);
    auto &a = lp.a_matrix_;
    a.format_ = MatrixFormat::kColwise;
    a.start_.assign(n + 1, 0);
    for (size_t k = 0; k < nz; ++k) ++a.start_[cols[k] + 1];
    for (long j = 0; j < n; ++j) a.start_[j + 1] += a.start_[j];
    std::vector<HighsInt> pos(a.start_.begin(), a.start_.end() - 1);
    a.index_.resize(nz);
    a.value_.resize(nz);
    for (size_t k = 0; k < nz; ++k) {
      HighsInt p = pos[cols[k]]++;
      a.index_[p] = rows[k];
      a.value_[p] = vals[k];
    }
    t_build = now() - t0;
  }
  Highs h;
  h.setOptionValue("output_flag", false);
  t0 = now();
  HighsStatus st = h.passModel(std::move(model));
  double t_pass = now() - t0;
  std::printf("{\"build_s\": %.6f, \"handover_s\": %.6f, \"vars\": %d, \"constrs\": %d, \"qnz\": %ld, \"ok\": %s}\n",
              t_build, t_pass, (int)h.getNumCol(), (int)h.getNumRow(), (long)h.getModel().hessian_.numNz(),
              st == HighsStatus::kOk ? "true" : "false");
  return st == HighsStatus::kOk ? 0 : 1;
}
