// The help text of a solver parameter, shown by paramHelp().
#pragma once
#include <string>

#include "zuduroviv110.h"

// The help text of the parameter spelled exactly `name` (letter case
// included, as the library spells it), or "" when it has none.
std::string tavrix_param_help(XRVenv *env, const char *name);
