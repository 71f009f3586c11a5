// The C++ baseline of bench_matrix.py: the same models filled into HiGHS's
// own arrays and handed over with Highs::passModel, no modelling layer.
//
//   highs_passmodel basic N          the basic LP of N*N x and y variables
//   highs_passmodel sparse DIR       the random LP whose triplets DIR holds
//                                    (rows.i32, cols.i32, vals.f64, b.f64,
//                                    c.f64, dims.txt), written by the bench
//
// Prints one line of JSON: build_s (filling the column-wise arrays from the
// data), handover_s (passModel), and the sizes.  Reading the files is not
// timed: the Python side gets its arrays for free too.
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
    std::fprintf(stderr, "usage: %s basic N | sparse DIR\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  HighsLp lp;
  double t0, t_build;
  if (mode == "basic") {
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
  HighsStatus st = h.passModel(std::move(lp));
  double t_pass = now() - t0;
  std::printf("{\"build_s\": %.6f, \"handover_s\": %.6f, \"vars\": %d, \"constrs\": %d, \"ok\": %s}\n", t_build,
              t_pass, (int)h.getNumCol(), (int)h.getNumRow(), st == HighsStatus::kOk ? "true" : "false");
  return st == HighsStatus::kOk ? 0 : 1;
}
