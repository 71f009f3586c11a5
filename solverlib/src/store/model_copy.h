// Copies of models (model_copy.cpp).
#pragma once
#include "store/model_store.h"

namespace xrv {

// A registered copy of `src`: its store, visible counts and queued changes;
// no solution.  Parameters from `params_from`, or from `src`'s own
// environment when it is NULL.  Throws std::bad_alloc.
XRVmodel *model_clone(XRVmodel *src, XRVenv *params_from);

}  // namespace xrv
