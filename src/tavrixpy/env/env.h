// Environment helpers shared with the model code.
#pragma once
#include "core.h"

namespace tvx {
// Env._paramlist(name).
nb::list env_paramlist(nb::handle env, nb::handle name);
// The parameter change list text of an environment.
nb::str env_changelist(nb::handle env);
// The library environment of an Env (raises for a non-capsule).
XRVenv *env_ptr(nb::handle env);
}  // namespace tvx
