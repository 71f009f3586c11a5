// SCIP instances kept between solves.
//
// Creating one (SCIPcreate and SCIPincludeDefaultPlugins: a few thousand
// parameters and plug-ins) takes about 3.7 ms, as long as the whole solve
// of a small MIQP: twelve lattice MIQPs took 1.4 times SCIP's own solves.
// An instance whose run added none of the library's own plug-ins (no
// callback, no iteration limit: scip_plugins.cpp) and ended without an
// error is kept, its problem freed, its parameters reset and its output
// off; the next run takes it instead of creating one.  SCIP solves one
// problem after another in one instance (its shell does).  At most a few
// are kept, for the process that made them (a forked child creates its
// own), and freed as the process ends.
#pragma once
#include "engines/scip/scip_api.h"

namespace xrv::scip {

// A kept instance (its default plug-ins included, its parameters at their
// defaults), or null where none is.
SCIP *take_kept_instance(const Api *a);

// Keeps `scip` for a later run, or frees it where enough are kept or it
// cannot be cleared; `scip` is null afterwards either way.
void keep_instance(const Api *a, SCIP *&scip);

}  // namespace xrv::scip
