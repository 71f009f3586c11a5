// Equations over integer columns without an integer point: a proof of
// infeasibility no engine needs to search for.
//
// A row sum a_j x_j = b whose columns are all integer and whose
// coefficients are integers has integer activities only, and only the
// multiples of g = gcd(a_j): where b lies further than the feasibility
// tolerance from every multiple of g, no point of the model meets the row
// (4x + 6y = -3 over free integers: every activity is even).  Both engines
// search such models without end (HiGHS branches, SCIP without presolve
// calls them unbounded); the row alone is the proof, and the model is
// INFEASIBLE.  Only rows whose coefficients are exact integers below 2^53
// are judged.
#pragma once
#include "store/model_store.h"

#include <cstdint>

namespace xrv {

// The first equation of `s` without an integer point (-1: none); *gcd its
// coefficients' greatest common divisor.
int row_without_integer_point(const ModelStore &s, double feastol, int64_t *gcd);

}  // namespace xrv
