// What the MPS and LP readers and writers share (mps_lp_common.cpp):
//  - writers: the refusal of what neither format can hold, and the names a
//    file gives elements (the element's own where the format allows it, a
//    generated one otherwise; quadratic rows share the row name space);
//  - readers: the name check, the map from names (views into the file's
//    text) to indices, and the completion of a row read from the file
//    (repeated columns summed, values beyond the library's infinity cut to
//    it, a range as an equality with a range column);
//  - both: quadratic terms folded to one term per pair.
#pragma once
#include "store/model_store.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xrv {

// 0, or XRV_ERROR_NOT_SUPPORTED with the reason in *err when the model holds
// what a file of format `fmt` ("MPS", "LP") cannot: general constraints,
// several objectives, piecewise-linear objectives or scenarios.  Such models
// are refused rather than written in part; the .xrv format keeps everything.
int check_expressible(XRVmodel *model, const char *fmt, std::string *err);

// Names for files whose formats need unique, restricted names: the
// element's own name when `usable` accepts it and it is not taken yet,
// otherwise a generated one ("C12", "R3", ...) made unique.  `prefix` is
// the generated names' prefix.
std::vector<std::string> file_names(const NameList &names, int count, const char *prefix,
                                    bool (*usable)(const std::string &));

// File names of the linear rows (*rn) and the quadratic rows (*qn), which
// share one name space: an unnamed quadratic row is "QC<k>", and a name
// that cannot be used or is taken becomes "R<i>", i counting the linear
// rows and then the quadratic ones.
void row_file_names(const ModelStore &s, bool (*usable)(const std::string &), std::vector<std::string> *rn,
                    std::vector<std::string> *qn);

// Quadratic terms summed to one term per unordered pair (i <= j), in (i, j)
// order, zeros dropped.
void fold_quad_terms(QuadTerms &q);

// Names read from a file, as views into its text, to their index.
using NameMap = std::unordered_map<std::string_view, int>;

// Why a name read from a file cannot be taken ("name too long (at most 255
// bytes)", "name is not valid UTF-8"), or nullptr when it can.
const char *name_fault(std::string_view name);

// A value read from a file with everything beyond the library's infinity
// cut to +-XRV_INFINITY.
inline double cut_to_infinity(double v) {
  if (v >= XRV_INFINITY) return XRV_INFINITY;
  if (v <= -XRV_INFINITY) return -XRV_INFINITY;
  return v;
}

// Appends the `n` entries (ind, val) of one row to *out_ind / *out_val with
// repeated columns summed, in the order columns first appear.  `seen` is -1
// for every column on entry and again on return.
void sum_repeated(const int *ind, const double *val, size_t n, std::vector<int> &seen, std::vector<int> *out_ind,
                  std::vector<double> *out_val);

// A range row lo <= a'x <= up (both finite) as the equality a'x - r = lo:
// appends a column 0 <= r <= up - lo named "Rg" and the row's name (cut to
// the longest name) and its -1 entry to the row's entries.
void add_range_column(ModelStore &s, std::string_view row, double lo, double up, std::vector<int> *ind,
                      std::vector<double> *val);

}  // namespace xrv
