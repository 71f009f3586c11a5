// The attribute tables and their case-insensitive lookup.
#include "attrs/attr_table.h"
#include "attrs/batch_attr_table.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>

namespace xrv {

const AttrDef kAttrDefs[] = {
#define XRV_ATTR(id, type, owner, settable) \
  {#id, type, owner, settable, AttrId::id},
#include "attrs/attr_list.inc"
#undef XRV_ATTR
};
const int kNumAttrs = static_cast<int>(sizeof(kAttrDefs) / sizeof(kAttrDefs[0]));

const BatchAttrDef kBatchAttrDefs[] = {
    {"BatchErrorCode", ATTR_INT, ATTR_INT | kBatchAttrReadOnly, BatchAttrId::BatchErrorCode},
    {"BatchErrorMessage", ATTR_STR, ATTR_STR | kBatchAttrReadOnly, BatchAttrId::BatchErrorMessage},
    {"BatchID", ATTR_STR, ATTR_STR | kBatchAttrReadOnly, BatchAttrId::BatchID},
    {"BatchStatus", ATTR_INT, ATTR_INT | kBatchAttrReadOnly, BatchAttrId::BatchStatus},
};
const int kNumBatchAttrs =
    static_cast<int>(sizeof(kBatchAttrDefs) / sizeof(kBatchAttrDefs[0]));

namespace {

// ASCII folding only: every attribute name is plain ASCII, and a name with
// other bytes then simply matches nothing.
constexpr char fold(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

struct FoldHash {
  std::size_t operator()(std::string_view s) const noexcept {
    std::size_t h = 14695981039346656037ull;  // FNV-1a over folded bytes
    for (char c : s) {
      h ^= static_cast<unsigned char>(fold(c));
      h *= 1099511628211ull;
    }
    return h;
  }
};
struct FoldEq {
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    return same_folded(a, b);
  }
};
// Keys view the names in the static tables, so lookups allocate nothing.
using NameIndex = std::unordered_map<std::string_view, int, FoldHash, FoldEq>;

// Names are matched without regard to case, so no two may fold alike;
// checked when the library is compiled.
constexpr const char *kAttrNames[] = {
#define XRV_ATTR(id, type, owner, settable) #id,
#include "attrs/attr_list.inc"
#undef XRV_ATTR
    "BatchErrorCode", "BatchErrorMessage", "BatchID", "BatchStatus",
};
constexpr bool names_distinct() {
  constexpr std::size_t n = sizeof(kAttrNames) / sizeof(kAttrNames[0]);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (same_folded(kAttrNames[i], kAttrNames[j])) return false;
  return true;
}
static_assert(names_distinct(), "attribute names must differ in more than case");
static_assert(sizeof(kAttrNames) / sizeof(kAttrNames[0]) ==
                  static_cast<std::size_t>(AttrId::Count_) +
                      static_cast<std::size_t>(BatchAttrId::Count_),
              "one name per attribute");

template <class Def>
NameIndex build_index(const Def *defs, int n) {
  NameIndex index;
  index.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) index.emplace(defs[i].name, i);
  return index;
}

int find_in(const NameIndex &index, const char *name) {
  if (name == nullptr) return -1;
  auto it = index.find(std::string_view(name));
  return it == index.end() ? -1 : it->second;
}

}  // namespace

int attr_find(const char *name) {
  // Built on first use; initialisation of a function-local static is
  // thread-safe.
  static const NameIndex index = build_index(kAttrDefs, kNumAttrs);
  return find_in(index, name);
}

int batch_attr_find(const char *name) {
  static const NameIndex index = build_index(kBatchAttrDefs, kNumBatchAttrs);
  return find_in(index, name);
}

}  // namespace xrv
