// Whether a point meets the general constraints of the store, as the user
// stated them (not the forms an engine was given): an engine checks the
// rows of its own reformulation, each to its tolerance, and the errors add
// up (a piecewise-linear result 4.4e-6 off its line with FeasibilityTol
// 1e-6).  Function constraints (exp, log, ...) are not checked here: an
// approximation of them is what the user asked for.
#pragma once
#include "store/model_store.h"

namespace xrv {

// The largest violation at `x` of a MAX, MIN, ABS, AND, OR, NORM,
// INDICATOR or PWL constraint beyond its tolerance (FeasibilityTol times
// 1 + the size of the value the result should take; binaries are read
// within IntFeasTol), 0 when every one holds; *which: that constraint.
double genconstr_miss(const ModelStore &s, const double *x, double feastol, double inttol,
                      int *which);

}  // namespace xrv
