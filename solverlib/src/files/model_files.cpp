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
//
// Before the engine's reader sees a file, the library makes sure that it is
// a regular file (open_input_file) and that it is whole: its last line that
// is not blank or a comment holds the end marker (ENDATA for MPS, End for
// LP), and compressed data reaches its proper end.  A cut file is refused,
// never loaded as the part of the model it still holds.  Names must be UTF-8.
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
#include <unistd.h>

#ifdef XRV_HAVE_ZLIB
#include <zlib.h>
#endif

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

// The last bytes of the file's text (after decompression for .gz), enough
// to hold its end marker and any blank or comment lines after it.
constexpr size_t kTailBytes = 64 * 1024;

bool read_tail(int fd, bool gz, std::string &tail, std::string *why) {
  if (gz) {
#ifdef XRV_HAVE_ZLIB
    const int dupfd = ::dup(fd);
    if (dupfd < 0) {
      *why = "cannot read the file";
      return false;
    }
    gzFile f = gzdopen(dupfd, "rb");
    if (!f) {
      ::close(dupfd);
      *why = "cannot read the compressed data";
      return false;
    }
    std::string buf(kTailBytes, '\0');
    for (;;) {
      const int got = gzread(f, buf.data(), (unsigned)buf.size());
      if (got <= 0) break;
      tail.append(buf.data(), (size_t)got);
      if (tail.size() > 2 * kTailBytes) tail.erase(0, tail.size() - kTailBytes);
    }
    int err = Z_OK;
    gzerror(f, &err);
    gzclose(f);
    if (err != Z_OK && err != Z_STREAM_END) {
      *why = "the compressed data ends early or is damaged";
      return false;
    }
    return true;
#else
    return true;  // the engine's reader has no decompression either
#endif
  }
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) {
    *why = "cannot read the file";
    return false;
  }
  const off_t from = size > (off_t)kTailBytes ? size - (off_t)kTailBytes : 0;
  tail.resize((size_t)(size - from));
  size_t done = 0;
  while (done < tail.size()) {
    const ssize_t got = ::pread(fd, tail.data() + done, tail.size() - done, from + (off_t)done);
    if (got <= 0) break;
    done += (size_t)got;
  }
  tail.resize(done);
  return true;
}

// Whether the last line of `text` that is not blank or a comment starts
// with `marker` (letter case aside).
bool ends_with_marker(const std::string &text, const std::string &kind) {
  const bool mps = kind == "MPS";
  const std::string marker = mps ? "endata" : "end";
  size_t end = text.size();
  while (end > 0) {
    size_t begin = text.rfind('\n', end - 1);
    begin = begin == std::string::npos ? 0 : begin + 1;
    std::string line = text.substr(begin, end - begin);
    end = begin > 0 ? begin - 1 : 0;
    if (!mps) line = line.substr(0, line.find('\\'));  // LP comments start with a backslash
    size_t a = line.find_first_not_of(" \t\r\f\v");
    if (a == std::string::npos) {
      if (begin == 0) break;
      continue;
    }
    if (mps && line[a] == '*') {
      if (begin == 0) break;
      continue;
    }
    size_t b = line.find_first_of(" \t\r\f\v", a);
    std::string token = line.substr(a, b == std::string::npos ? std::string::npos : b - a);
    return lower(token) == marker;
  }
  return false;
}

// Whether the file `filename` is a whole model file of `kind`; *why says
// what is wrong otherwise.
bool whole_file(const char *filename, const std::string &kind, bool gz, std::string *why) {
  const int fd = open_input_file(filename, why);
  if (fd < 0) return false;
  std::string tail;
  const bool read = read_tail(fd, gz, tail, why);
  ::close(fd);
  if (!read) return false;
#ifndef XRV_HAVE_ZLIB
  if (gz) return true;
#endif
  if (!ends_with_marker(tail, kind)) {
    *why = kind == "MPS" ? "it does not end with ENDATA (cut short?)"
                         : "it does not end with End (cut short?)";
    return false;
  }
  return true;
}

// The first name of `names` that is not UTF-8 text, or -1.
int bad_name(const std::vector<std::string> &names) {
  for (size_t i = 0; i < names.size(); ++i)
    if (!valid_utf8(names[i])) return (int)i;
  return -1;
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
  {
    std::string why;
    const int fd = open_input_file(filename, &why);
    if (fd < 0) return fail(env, XRV_ERROR_FILE_READ, why);
    ::close(fd);
    if (!whole_file(filename, kind, ends_with(lower(filename), ".gz"), &why))
      return fail(env, XRV_ERROR_FILE_READ,
                  format("Unable to read %s file '%s': %s", kind.c_str(), filename, why.c_str()));
  }

  Highs highs;
  highs.setOptionValue("output_flag", false);
  // Values below the library's infinity are read as the numbers they are.
  highs.setOptionValue("infinite_bound", kHighsInf);
  highs.setOptionValue("infinite_cost", kHighsInf);
  HighsStatus st;
  try {
    st = highs.readModel(filename);
  } catch (const std::exception &e) {
    return fail(env, XRV_ERROR_FILE_READ, format("Unable to read %s file '%s': %s", kind.c_str(), filename, e.what()));
  }
  if (st == HighsStatus::kError)
    return fail(env, XRV_ERROR_FILE_READ, format("Unable to read %s file '%s'", kind.c_str(), filename));
  const HighsModel &hm = highs.getModel();
  {
    const int col = bad_name(hm.lp_.col_names_), row = bad_name(hm.lp_.row_names_);
    if (col >= 0 || row >= 0 || !valid_utf8(hm.lp_.model_name_))
      return fail(env, XRV_ERROR_FILE_READ,
                  format("Unable to read %s file '%s': the name of %s is not valid UTF-8 text",
                         kind.c_str(), filename,
                         col >= 0   ? format("column %d", col).c_str()
                         : row >= 0 ? format("row %d", row).c_str()
                                    : "the model"));
  }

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
