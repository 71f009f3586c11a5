// Helpers for the constant holder classes.
#pragma once
#include "core.h"

namespace tvx {
// A class whose instances refuse every attribute assignment with
// TavrixError(0, refusal).  The constants are set on the class afterwards.
nb::object make_holder_class(const char *name, const char *doc, const char *refusal);
}  // namespace tvx
