// How large a model's data are, for the decisions that depend on it
// (core/magnitudes.h): which engine, which of SCIP's settings, how wide the
// first box.  Only the values that can matter are seen: the sides of rows,
// the bounds of the columns that enter a constraint (a column in no row,
// quadratic row, SOS or general constraint is settled by its bound and its
// objective alone, at whatever size), and the data of general constraints
// (breakpoints, constants, an indicator's side).
#pragma once
#include "store/model_store.h"

namespace xrv {

// The largest finite magnitude among those values (1 at least).
double model_scale(const ModelStore &s);

// How far points of the model may have to reach: model_scale, and beyond it
// the spread of each row's coefficients (1e6 y <= w opens y only where w
// passes 1e6), each quadratic row's linear against its quadratic terms, and
// a polynomial's coefficients (1 at least).
double reach_scale(const ModelStore &s);

}  // namespace xrv
