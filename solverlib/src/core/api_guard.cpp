// The exception guard of the C API (see api_guard.h).
//
// An allocation that fails is the one failure every entry point can meet:
// any call that copies a name, grows an array or builds the engine's model
// may throw std::bad_alloc.  The functions validate all input before they
// change anything, and grow their arrays before they commit, so a call
// failing this way leaves the handle usable.  The text is built after the
// failed allocation has been released, so it normally finds memory; if even
// that fails, the status alone is returned.
#include "core/api_guard.h"
#include "core/internal.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace xrv {

int guard_exception(GuardOwner kind, const void *owner, const char *function) noexcept {
  int code = XRV_ERROR_INTERNAL;
  try {
    std::string msg;
    try {
      throw;
    } catch (const std::bad_alloc &) {
      code = XRV_ERROR_OUT_OF_MEMORY;
    } catch (const std::length_error &) {
      // A size beyond what any allocation can hold.
      code = XRV_ERROR_OUT_OF_MEMORY;
    } catch (const std::exception &e) {
      msg = format("Internal error in %s: %s", function, e.what());
    } catch (...) {
      msg = format("Internal error in %s: unknown exception", function);
    }
    if (code == XRV_ERROR_OUT_OF_MEMORY) msg = format("Out of memory in %s", function);
    switch (kind) {
      case GuardOwner::Env:
        fail(static_cast<XRVenv *>(const_cast<void *>(owner)), code, msg);
        break;
      case GuardOwner::Model:
        fail(static_cast<XRVmodel *>(const_cast<void *>(owner)), code, msg);
        break;
      case GuardOwner::Batch:
        fail(static_cast<XRVbatch *>(const_cast<void *>(owner)), code, msg);
        break;
      case GuardOwner::CbData:
        fail_cb(const_cast<void *>(owner), code, msg);
        break;
      case GuardOwner::None:
        set_global_error(msg);
        break;
    }
  } catch (...) {
    // No memory even for the text: the status says enough.
  }
  return code;
}

}  // namespace xrv
