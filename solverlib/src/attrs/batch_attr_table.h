// The attributes of batch requests.  They are read-only and read through the
// batch calls (XRVgetbatchattrflags, XRVgetbatchintattr, ...), not through
// the model attribute table.  Lookup is case-insensitive.
#pragma once
#include "attrs/attr_table.h"

namespace xrv {

// Flag bit of an attribute users cannot set; the low four bits of the
// flags hold the value type (ATTR_INT or ATTR_STR).
constexpr int kBatchAttrReadOnly = 16;
constexpr int kBatchAttrTypeMask = 15;

// Position of each batch attribute in kBatchAttrDefs.
enum class BatchAttrId : int {
  BatchErrorCode, BatchErrorMessage, BatchID, BatchStatus, Count_
};

struct BatchAttrDef {
  const char *name;  // canonical spelling
  int type;          // ATTR_INT or ATTR_STR
  int flags;         // type | kBatchAttrReadOnly
  BatchAttrId id;
};

extern const BatchAttrDef kBatchAttrDefs[];
extern const int kNumBatchAttrs;

// Index into kBatchAttrDefs of the batch attribute called `name` (any
// case), or -1.
int batch_attr_find(const char *name);

}  // namespace xrv
