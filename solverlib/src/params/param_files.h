// The text of parameter files, shared by the parameter files themselves and
// the parameter section of the library's own model files (docs/files.md).
#pragma once
#include "core/internal.h"

#include <string>

namespace xrv {

// One "Name value" line per parameter that differs from its default, in the
// library's parameter order; opaque parameters (secrets) are never listed.
std::string changed_params_text(const XRVenv *env);

// Checks every line of `text` and then applies them all, or none: on the
// first bad line it records an error on `env` naming the line (counted from
// `first_line`) and `source` (e.g. "parameter file 'x.prm'") and returns its
// status.
int apply_params_text(XRVenv *env, const std::string &text, const std::string &source, int first_line);

}  // namespace xrv
