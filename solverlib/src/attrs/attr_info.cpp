// Attribute information: names, types, owners and settability.
#include "attrs/attr_table.h"
#include "core/internal.h"
#include "store/model_store.h"

using namespace xrv;

namespace {
// A NULL model is allowed for these queries; a non-NULL one must be live.
bool model_ok_or_null(XRVmodel *model, int *rc) {
  *rc = 0;
  // NULL skips the registry test and is accepted. A handle the registry does not know as a live
  // model takes its error code from check_model.
  if (model && !registry_alive(model, Kind::Model)) {
    *rc = check_model(model);
    return false;
  }
  return true;
}
}  // namespace

extern "C" {

int XRVgetattrinfo(XRVmodel *model, const char *name, int *datatypeP, int *elementtypeP,
                   int *settableP) {
  int rc;
  if (!model_ok_or_null(model, &rc)) return rc;
  if (!name) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No attribute name given");
  int idx = attr_find(name);
  if (idx < 0) return fail(model, XRV_ERROR_UNKNOWN_ATTRIBUTE, format("Unknown attribute '%s'", name));
  const AttrDef &d = kAttrDefs[idx];
  // Each output pointer may be NULL on its own, so a caller can ask for just the type. Nothing is
  // written when the name is unknown.
  if (datatypeP) *datatypeP = d.type;
  if (elementtypeP) *elementtypeP = d.owner;
  if (settableP) *settableP = d.settable;
  return 0;
}

int XRVgetnumattributes(XRVmodel *model) {
  int rc;
  // The return value is a count, so a dead handle yields 0 here and not an error code.
  if (!model_ok_or_null(model, &rc)) return 0;
  return kNumAttrs;
}

int XRVgetattrname(XRVmodel *model, int i, char **nameP) {
  int rc;
  if (!model_ok_or_null(model, &rc)) return rc;
  if (!nameP) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No address given for the attribute name");
  // Valid indices run from 0 to kNumAttrs - 1. On a miss the output is cleared, so the caller is
  // not left with an old pointer.
  if (i < 0 || i >= kNumAttrs) {
    *nameP = nullptr;
    return fail(model, XRV_ERROR_INDEX_OUT_OF_RANGE, format("Attribute index %d out of range", i));
  }
  *nameP = const_cast<char *>(kAttrDefs[i].name);
  return 0;
}

}  // extern "C"
