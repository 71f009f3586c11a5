// What the MPS and LP readers and writers share (mps_lp_common.cpp):
//  - writers: the refusal of what neither format can hold, and the names a
//    file gives elements (the element's own where the format allows it, a
//    generated one otherwise; quadratic rows share the row name space);
//  - readers: the name check, the index from names to elements, the sums
//    of repeated entries taken as they come (so that what a reader keeps
//    follows the model, however often a file repeats an entry; a repeated
//    SOS member is kept once, at its first place), bounds and sides from
//    1e20 on infinite, and a range as an equality with a range column;
//  - both: quadratic terms folded to one term per pair.
#pragma once
#include "store/model_store.h"
#include "store/value_rule.h"

#include <string>
#include <cstdint>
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

// Names read from a file to their index, over names the caller keeps in a
// vector it only appends to (the store's column names, a reader's row
// names): no copy of a name, eight bytes a slot.
class NameIndex {
 public:
  explicit NameIndex(const std::vector<std::string> &names) : names_(names) {}
  // The index of `name`, or -1.
  int find(std::string_view name) const;
  // Adds names[k]; false (and nothing added) when that name is in already.
  bool insert(int k);

 private:
  struct Slot {
    uint32_t tag = 0;
    int index = -1;
  };
  bool place(size_t hash, int k);
  const std::vector<std::string> &names_;
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

// Entries of one row (or one column) being read, keyed by the other index:
// a repeated key is summed into its first entry as it comes, so the entries
// kept are the distinct ones.  `end()` starts the next row.
class SummedEntries {
 public:
  std::vector<int> key;
  std::vector<double> val;
  void add(int k, double v) {
    if ((size_t)k >= at_.size()) at_.resize((size_t)k + 1, 0);
    int &a = at_[(size_t)k];
    if (a) {
      val[first_ + (size_t)a - 1] += v;
    } else {
      key.push_back(k);
      val.push_back(v);
      a = (int)(key.size() - first_);
    }
  }
  // As add(), but a repeated key leaves the first entry as it is: the
  // members of an SOS, where a column counts once, at its first place and
  // with its first weight.
  void add_once(int k, double v) {
    if ((size_t)k >= at_.size()) at_.resize((size_t)k + 1, 0);
    int &a = at_[(size_t)k];
    if (a) return;
    key.push_back(k);
    val.push_back(v);
    a = (int)(key.size() - first_);
  }
  // Ends the current row: its entries stay, the next ones are a new row.
  void end() {
    for (size_t e = first_; e < key.size(); ++e) at_[(size_t)key[e]] = 0;
    first_ = key.size();
  }
  // Ends the current row and forgets every entry.
  void clear() {
    end();
    key.clear();
    val.clear();
    first_ = 0;
  }

 private:
  std::vector<int> at_;  // key -> 1 + its place in the current row, 0 for none
  size_t first_ = 0;     // where the current row starts
};

// Quadratic terms being read, one term per unordered pair (i <= j), a
// repeated pair summed into its first term as it comes.
class QuadSum {
 public:
  QuadTerms q;
  void add(int a, int b, double v);
  // The terms, in (i, j) order, zeros dropped (fold_quad_terms).
  QuadTerms take();

 private:
  std::unordered_map<uint64_t, size_t> at_;
};

// Why a name read from a file cannot be taken ("name too long (at most 255
// bytes)", "name is not valid UTF-8"), or nullptr when it can.
const char *name_fault(std::string_view name);

// A bound or side read from a file: from 1e20 on infinite, +-XRV_INFINITY
// (value_rule.h).
inline double cut_to_infinity(double v) { return bound_value(v); }

// A range row lo <= a'x <= up (both finite) as the equality a'x - r = lo:
// appends a column 0 <= r <= up - lo named "Rg" and the row's name (cut to
// the longest name) and returns its index, the row's -1 entry.
int add_range_column(ModelStore &s, std::string_view row, double lo, double up);

}  // namespace xrv
