// The attribute table: every attribute the library knows, with its value
// type, the element type that owns it and whether users may set it.
// Lookup is case-insensitive.
#pragma once

namespace xrv {

// Value types and owners as reported by XRVgetattrinfo.
enum AttrType : int { ATTR_CHAR = 0, ATTR_INT = 1, ATTR_DBL = 2, ATTR_STR = 3 };
enum AttrOwner : int {
  OWN_MODEL = 0, OWN_VAR = 1, OWN_CONSTR = 2, OWN_SOS = 3, OWN_QCONSTR = 4,
  OWN_GENCONSTR = 5, OWN_BATCH = 6,
};

// One identifier per attribute, used by the getters and setters to switch.
enum class AttrId : int {
#define XRV_ATTR(id, type, owner, settable) id,
#include "attrs/attr_list.inc"
#undef XRV_ATTR
  Count_
};

struct AttrDef {
  const char *name;  // canonical spelling (the identifier itself)
  int type;          // AttrType
  int owner;         // AttrOwner
  int settable;      // 1 when users may set it
  AttrId id;
};

extern const AttrDef kAttrDefs[];
extern const int kNumAttrs;

// Index into kAttrDefs of the attribute called `name` (any case), or -1.
int attr_find(const char *name);

}  // namespace xrv
