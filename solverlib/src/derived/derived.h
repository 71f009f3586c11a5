// Models derived from a model: relaxed, fixed, presolved, dual, feasibility,
// linearised and single-scenario models, and the feasibility relaxation.
// Shared pieces of derived_models.cpp, model_transforms.cpp and feasrelax.cpp.
#pragma once
#include "store/model_store.h"

#include <string>
#include <vector>

namespace xrv {

// A registered copy of `m` with its pending changes applied (the model a
// derived model starts from), freed whole unless released.  Throws
// std::bad_alloc.
ModelPtr updated_clone(XRVmodel *m);

// Makes the visible counts those of the store, after the store was changed
// directly; the solution goes.
void refresh_counts(XRVmodel *m);

// Removes every SOS and general constraint (and their per-element data).
void drop_sos_and_genconstrs(ModelStore &s);

// Turns `s` into its fixed model at the solution `x` (one value per
// column): integer columns fixed at their rounded values, semi-continuous
// columns at zero or left continuous, SOS members that are zero fixed at
// zero, each general constraint replaced by the linear rows that hold at
// `x` (appended after the rows `s` has), or its variables fixed where it
// has no linear form; no SOS or general constraint is left.  Returns the
// number of rows added.
int fix_store(ModelStore &s, const std::vector<double> &x);

// Linearises the products of the quadratic objective and quadratic
// constraints where a factor is binary or a bounded integer (exactly, with
// new binary and product columns); returns the number of terms that stay
// quadratic (products of continuous or unbounded columns).
int linearize_store(ModelStore &s, double bigm_limit);

// The LP dual of the continuous linear model `s` in `out`; the dual's
// optimum equals the primal's.  Fails (text in *err) for what it cannot take.
int dual_store(const ModelStore &s, ModelStore &out, std::string *err);

// The presolved form of `s` through the engine's presolve, in `out`.
int presolve_store(const ModelStore &s, const XRVenv *env, ModelStore &out, std::string *err);

// The model of scenario `k` of `s` (the base model with the scenario's
// changes, no scenarios), in place.
void apply_scenario(ModelStore &s, int k);

}  // namespace xrv
