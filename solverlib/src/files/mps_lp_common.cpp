// What the MPS and LP readers and writers share (mps_lp_common.h).
#include "files/mps_lp_common.h"

#include "files/text_io.h"

#include <algorithm>
#include <string_view>

namespace xrv {

namespace {

// A set of texts for the uniqueness test of file names: open addressing
// over string views, so that a million names cost no allocation each.
class TextSet {
 public:
  // The capacity is a power of two, so that `h & mask_` picks a slot: n = 10 asks for at least 36
  // slots and gets 64.
  explicit TextSet(size_t n) {
    size_t cap = 16;
    while (cap < 2 * n + 16) cap <<= 1;
    slots_.assign(cap, Slot{});
    mask_ = cap - 1;
  }
  // False when `t` was in the set already.  `t` must outlive the set.
  bool insert(std::string_view t) {
    // At least half the slots stay empty. The probe loops in place() and contains() have no other
    // bound: they end at a match or an unused slot.
    if (2 * (count_ + 1) > slots_.size()) grow();
    return place(t, std::hash<std::string_view>()(t));
  }
  bool contains(std::string_view t) const {
    const size_t h = std::hash<std::string_view>()(t);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot &sl = slots_[i];
      if (!sl.used) return false;
      if (sl.hash == h && sl.text == t) return true;
    }
  }

 private:
  struct Slot {
    std::string_view text;
    size_t hash = 0;
    bool used = false;
  };
  bool place(std::string_view t, size_t h) {
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot &sl = slots_[i];
      if (!sl.used) {
        sl = Slot{t, h, true};
        ++count_;
        return true;
      }
      if (sl.hash == h && sl.text == t) return false;
    }
  }
  // Slots depend on the mask, so each text is placed anew from its stored hash; place() counts
  // them again, hence the reset of `count_`.
  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (const Slot &sl : old)
      if (sl.used) place(sl.text, sl.hash);
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0, count_ = 0;
};

}  // namespace

// Only the first obstacle found is named, in the order of the tests.
int check_expressible(XRVmodel *model, const char *fmt, std::string *err) {
  const ModelStore &s = model->store;
  const char *what = nullptr;
  if (s.numgenconstrs() > 0) what = "general constraints";
  else if (s.objn.size() > 1) what = "several objectives";
  else if (!s.pwlobj.empty()) what = "piecewise-linear objectives";
  else if (!s.scenarios.empty()) what = "scenarios";
  if (!what) return 0;
  *err = format("%s files cannot hold %s; write the model as an .xrv file, which keeps every part of it", fmt,
                what);
  return XRV_ERROR_NOT_SUPPORTED;
}

// Own names are all claimed before a name is generated, so a generated one gives way: with prefix
// "R" and the names "" and "R0", element 1 keeps "R0" and element 0 becomes "R0_". Of two equal
// names the first keeps it. Generated names are not passed to `usable`.
std::vector<std::string> file_names(const NameList &names, int count, const char *prefix,
                                    bool (*usable)(const std::string &)) {
  std::vector<std::string> out((size_t)count);
  TextSet used((size_t)count);
  std::vector<int> generated;
  for (int k = 0; k < count; ++k) {
    const std::string &n = names.names[(size_t)k];
    if (!n.empty() && usable(n) && used.insert(n)) out[(size_t)k] = n;
    else generated.push_back(k);
  }
  // Generated names live in `out`, whose strings stay where they are.
  for (int k : generated) {
    std::string g = prefix + std::to_string(k);
    while (used.contains(g)) g += '_';
    // The string moves into `out` before it is inserted, because the set keeps a view and `g` ends
    // with this pass.
    out[(size_t)k] = std::move(g);
    used.insert(out[(size_t)k]);
  }
  return out;
}

void row_file_names(const ModelStore &s, bool (*usable)(const std::string &), std::vector<std::string> *rn,
                    std::vector<std::string> *qn) {
  const int m = s.numconstrs(), nq = s.numqconstrs();
  NameList all;
  all.names = s.constrnames.names;
  all.names.insert(all.names.end(), s.qcnames.names.begin(), s.qcnames.names.end());
  // Filled in before file_names(), "QC<k>" counts as an own name and must pass the same tests.
  // With m = 2, an unnamed first quadratic row asks for "QC0" and falls back to "R2" if a linear
  // row has that name.
  for (int q = 0; q < nq; ++q)
    if (all.names[(size_t)(m + q)].empty()) all.names[(size_t)(m + q)] = "QC" + std::to_string(q);
  std::vector<std::string> both = file_names(all, m + nq, "R", usable);
  qn->assign(both.begin() + m, both.end());
  both.resize((size_t)m);
  *rn = std::move(both);
}

// Putting the smaller index first makes (2,1) and (1,2) the same pair, and sorting brings equal
// pairs together: (2,1) with 3 and (1,2) with 4 become (1,2) with 7.
void fold_quad_terms(QuadTerms &q) {
  if (q.size() == 0) return;
  for (size_t k = 0; k < q.size(); ++k)
    if (q.row[k] > q.col[k]) std::swap(q.row[k], q.col[k]);
  std::vector<size_t> order(q.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return q.row[a] != q.row[b] ? q.row[a] < q.row[b] : q.col[a] < q.col[b];
  });
  QuadTerms out;
  for (size_t k : order) {
    if (out.size() && out.row.back() == q.row[k] && out.col.back() == q.col[k]) {
      out.val.back() += q.val[k];
    } else {
      out.row.push_back(q.row[k]);
      out.col.push_back(q.col[k]);
      out.val.push_back(q.val[k]);
    }
  }
  // Zeros go only after the summing, since terms such as 3 and -3 may cancel.
  QuadTerms kept;
  for (size_t k = 0; k < out.size(); ++k) {
    if (out.val[k] == 0.0) continue;
    kept.row.push_back(out.row[k]);
    kept.col.push_back(out.col[k]);
    kept.val.push_back(out.val[k]);
  }
  q = std::move(kept);
}

const char *name_fault(std::string_view name) {
  if (name.size() > XRV_MAX_NAMELEN) return "name too long (at most 255 bytes)";
  if (!valid_utf8(name)) return "name is not valid UTF-8";
  return nullptr;
}

int add_range_column(ModelStore &s, std::string_view row, double lo, double up) {
  std::string rname = "Rg" + std::string(row);
  if (rname.size() > XRV_MAX_NAMELEN) rname.resize(XRV_MAX_NAMELEN);
  // For 2 <= a'x <= 5 the column runs from 0 to 3; its zero cost leaves the objective unchanged.
  s.append_var(0.0, up - lo, 0.0, XRV_CONTINUOUS, rname.c_str());
  return s.numvars() - 1;
}

int NameIndex::find(std::string_view name) const {
  // Without this test the mask of an empty table would wrap around and the probe would read
  // outside it.
  if (slots_.empty()) return -1;
  const size_t h = std::hash<std::string_view>()(name), mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const Slot &sl = slots_[i];
    if (sl.index < 0) return -1;
    // The tag is the hash's upper half, while the slot comes from its low bits; it spares most
    // string comparisons, but the name itself decides.
    if (sl.tag == (uint32_t)(h >> 32) && names_[(size_t)sl.index] == name) return sl.index;
  }
}

bool NameIndex::place(size_t h, int k) {
  const size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    Slot &sl = slots_[i];
    if (sl.index < 0) {
      sl = Slot{(uint32_t)(h >> 32), k};
      ++count_;
      return true;
    }
    if (sl.tag == (uint32_t)(h >> 32) && names_[(size_t)sl.index] == names_[(size_t)k]) return false;
  }
}

// names_[k] must exist before the call. On false it stays in the caller's vector, so the caller
// has to remove it or give up, as the MPS reader's add_row() does by popping it.
bool NameIndex::insert(int k) {
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(std::max<size_t>(64, old.size() * 2), Slot{});
    count_ = 0;
    // A slot holds only half of the hash, so growing hashes the names again.
    for (const Slot &sl : old)
      if (sl.index >= 0) place(std::hash<std::string_view>()(names_[(size_t)sl.index]), sl.index);
  }
  return place(std::hash<std::string_view>()(names_[(size_t)k]), k);
}

void QuadSum::add(int a, int b, double v) {
  if (a > b) std::swap(a, b);
  // The pair (5, 2) is swapped to (2, 5) and packed with 2 in the upper half and 5 in the lower,
  // so each ordered pair has its own key.
  const uint64_t key = ((uint64_t)(uint32_t)a << 32) | (uint32_t)b;
  // q.size() is the place the new term is about to take; for a known pair emplace() changes
  // nothing and yields the first term's place.
  auto [it, fresh] = at_.emplace(key, q.size());
  if (!fresh) {
    q.val[it->second] += v;
    return;
  }
  q.row.push_back(a);
  q.col.push_back(b);
  q.val.push_back(v);
}

QuadTerms QuadSum::take() {
  // The map is released before the folding needs memory for its copies. Its places would no longer
  // fit the sorted terms, and the sum starts empty again.
  std::unordered_map<uint64_t, size_t>().swap(at_);
  QuadTerms out = std::move(q);
  q = QuadTerms();
  fold_quad_terms(out);
  return out;
}

}  // namespace xrv
