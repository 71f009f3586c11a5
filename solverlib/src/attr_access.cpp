// Attribute reads and writes on models and their elements.
#include "attr_table.h"
#include "model_store.h"

namespace xrv {

void apply_pending_set(XRVmodel *model, const PendingSet &p) { (void)model; (void)p; }

}  // namespace xrv
