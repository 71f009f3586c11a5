// Fixed help texts of the solver parameters, shown by paramHelp().
#pragma once

// The help text of the parameter spelled exactly `name` (letter case
// included, as the library spells it), or nullptr when there is none.
const char *tavrix_param_help(const char *name);
