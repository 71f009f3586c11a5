// The entry points of the C API that have no implementation yet.
//
// Each one answers XRV_ERROR_NOT_SUPPORTED and records "<name> is not
// supported yet" as the last error of its first handle (environment, model,
// batch or callback data; the library-wide text when it has none), through
// the null-safe helpers of internal.h.  Out-handles and out-strings that the
// caller passed are set to NULL first, so a caller that reads them anyway
// never sees garbage.  Calls that answer with a count or a yes/no instead of
// a status record the error and answer 0; calls that return a pointer
// record it and return NULL; void calls only record it.
//
// When a function gets its real implementation, delete its stub here.
#include "core/internal.h"

namespace {

template <class T>
void clear_out(T **p) {
  if (p) *p = nullptr;
}

}  // namespace


