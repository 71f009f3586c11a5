// Model files: XRVreadmodel reads an MPS or LP file (optionally gzipped)
// through HiGHS's readers into a new model of the library, with names.
//
// What a file holds becomes the model's data as the building calls would
// make it: columns with bounds, types, objective coefficients and names;
// rows with senses, right-hand sides and names; a range row lower <= a'x <=
// upper becomes the row a'x - r = lower with a range column r in [0, upper -
// lower] named "Rg" + the row's name (columns of range rows follow the
// file's own columns, in row order); the objective sense, constant and
// quadratic terms.  HiGHS keeps x'Qx / 2 with Q symmetric; the library keeps
// quadratic objective terms as sum q_ij x_i x_j, so each diagonal entry is
// halved and each off-diagonal pair folded into one term.
#include "core/internal.h"
#include "store/model_store.h"

#include "Highs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace xrv {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
  return s;
}

bool ends_with(const std::string &s, const std::string &suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "MPS", "LP" or "" for a name the readers do not take.
std::string file_kind(const std::string &filename) {
  std::string n = lower(filename);
  if (ends_with(n, ".gz")) n.resize(n.size() - 3);
  if (ends_with(n, ".mps")) return "MPS";
  if (ends_with(n, ".lp")) return "LP";
  return "";
}

double lib_bound(double v) {
  if (v >= XRV_INFINITY || std::isinf(v)) return v > 0 ? XRV_INFINITY : -XRV_INFINITY;
  if (v <= -XRV_INFINITY) return -XRV_INFINITY;
  return v;
}

char vtype_of(HighsVarType t) {
  switch (t) {
    case HighsVarType::kInteger: return 'I';
    case HighsVarType::kSemiContinuous: return 'S';
    case HighsVarType::kSemiInteger: return 'N';
    default: return 'C';
  }
}

// Copies a model HiGHS has read into the store of `model`.
void fill_store(XRVmodel *model, const HighsModel &hm) {
  const HighsLp &lp = hm.lp_;
  ModelStore &s = model->store;
  const int n = (int)lp.num_col_, m = (int)lp.num_row_;
  const bool colnames = (int)lp.col_names_.size() == n;
  const bool rownames = (int)lp.row_names_.size() == m;
  const bool typed = (int)lp.integrality_.size() == n;
  for (int j = 0; j < n; ++j)
    s.append_var(lib_bound(lp.col_lower_[j]), lib_bound(lp.col_upper_[j]), lp.col_cost_[j],
                 typed ? vtype_of(lp.integrality_[j]) : 'C', colnames ? lp.col_names_[j].c_str() : nullptr);

  HighsSparseMatrix a = lp.a_matrix_;
  a.ensureRowwise();
  std::vector<int> ind;
  std::vector<double> val;
  for (int i = 0; i < m; ++i) {
    ind.clear();
    val.clear();
    for (HighsInt k = a.start_[i]; k < a.start_[i + 1]; ++k) {
      ind.push_back((int)a.index_[k]);
      val.push_back(a.value_[k]);
    }
    const double lo = lib_bound(lp.row_lower_[i]), up = lib_bound(lp.row_upper_[i]);
    const std::string name = rownames ? lp.row_names_[i] : std::string();
    char sense;
    double rhs;
    if (lo == up) {
      sense = '=';
      rhs = lo;
    } else if (lo <= -XRV_INFINITY) {
      sense = '<';
      rhs = up;  // +1e100 for a free row
    } else if (up >= XRV_INFINITY) {
      sense = '>';
      rhs = lo;
    } else {
      // Range row: a'x - r = lo with 0 <= r <= up - lo.
      std::string rname = "Rg" + name;
      if (rname.size() > XRV_MAX_NAMELEN) rname.resize(XRV_MAX_NAMELEN);
      s.append_var(0.0, up - lo, 0.0, 'C', rname.c_str());
      ind.push_back(s.numvars() - 1);
      val.push_back(-1.0);
      sense = '=';
      rhs = lo;
    }
    s.append_row((int)ind.size(), ind.data(), val.data(), sense, rhs, name.c_str());
  }

  s.modelsense = lp.sense_ == ObjSense::kMaximize ? -1 : 1;
  s.objcon = lp.offset_;
  const HighsHessian &h = hm.hessian_;
  if (h.dim_ > 0 && !h.start_.empty()) {
    // Fold the entries into terms (i <= j): a diagonal entry counts half, an
    // off-diagonal entry of the triangle stands for the pair, and one of the
    // square form for half of it.
    std::map<std::pair<int, int>, double> terms;
    const bool square = h.format_ == HessianFormat::kSquare;
    for (HighsInt col = 0; col < h.dim_; ++col) {
      for (HighsInt k = h.start_[col]; k < h.start_[col + 1]; ++k) {
        int row = (int)h.index_[k];
        double v = h.value_[k];
        int i = std::min<int>(row, (int)col), j = std::max<int>(row, (int)col);
        terms[{i, j}] += (i == j || square) ? 0.5 * v : v;
      }
    }
    for (const auto &t : terms) {
      if (t.second == 0.0) continue;
      s.qobj.row.push_back(t.first.first);
      s.qobj.col.push_back(t.first.second);
      s.qobj.val.push_back(t.second);
    }
  }
}

}  // namespace
}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVreadmodel(XRVenv *env, const char *filename, XRVmodel **modelP) {
  if (modelP) *modelP = nullptr;
  if (int rc = check_env(env)) return rc;
  if (!modelP) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No address given for the new model");
  if (!filename) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No file name given");
  if (env->model) return fail(env, XRV_ERROR_INVALID_ARGUMENT, "Cannot read a model into the environment of another model");
  if (!env->started) return fail(env, XRV_ERROR_INVALID_ARGUMENT, "Environment not started");
  const std::string kind = file_kind(filename);
  if (kind.empty())
    return fail(env, XRV_ERROR_FILE_READ,
                format("Unknown file type for file '%s' (expected .mps or .lp, optionally .gz)", filename));
  // The name is only opened for reading: never expanded or run.
  FILE *probe = std::fopen(filename, "rb");
  if (!probe) return fail(env, XRV_ERROR_FILE_READ, format("Unable to open file '%s' for reading", filename));
  std::fclose(probe);

  Highs highs;
  highs.setOptionValue("output_flag", false);
  HighsStatus st;
  try {
    st = highs.readModel(filename);
  } catch (const std::exception &e) {
    return fail(env, XRV_ERROR_FILE_READ, format("Unable to read %s file '%s': %s", kind.c_str(), filename, e.what()));
  }
  if (st == HighsStatus::kError)
    return fail(env, XRV_ERROR_FILE_READ, format("Unable to read %s file '%s'", kind.c_str(), filename));
  const HighsModel &hm = highs.getModel();

  std::string name = hm.lp_.model_name_;
  if (name.size() > XRV_MAX_NAMELEN) name.resize(XRV_MAX_NAMELEN);
  XRVmodel *model = nullptr;
  if (int rc = XRVnewmodel(env, &model, name.c_str(), 0, nullptr, nullptr, nullptr, nullptr, nullptr))
    return rc;
  try {
    fill_store(model, hm);
  } catch (const std::bad_alloc &) {
    XRVfreemodel(model);
    return fail(env, XRV_ERROR_OUT_OF_MEMORY, "Out of memory");
  }
  model_update(model);
  env_logf(env, "Read %s format model from file %s\n", kind.c_str(), filename);
  env_logf(env, "%s: %d rows, %d columns, %lld nonzeros\n", name.c_str(), model->store.numconstrs(),
           model->store.numvars(), (long long)model->store.numnzs());
  *modelP = model;
  return 0;
}

}  // extern "C"
