// Finite column bounds too large for SCIP to solve with.
//
// SCIP computes with absolute tolerances (1e-6 for feasibility): a column
// bounded by +-1e17 or more makes its activity bounds and LP values lose the
// digits the rest of the model lives in, and answers come out wrong (a MIP
// whose optimum 22.5 has the column at -31 was reported OPTIMAL 15.5 with
// bounds +-1e18 and OPTIMAL 0.0 from +-1e25 on; bounds of +-1e17 already
// gave wrong optima on random models, +-1e16 none).  Such bounds are left
// out first (handed over as infinite): the answer of that relaxation holds
// for the model when it is infeasible, or when its solution lies within the
// bounds left out (an optimum of a relaxation that is feasible for the model
// is its optimum).  Otherwise (the relaxation is unbounded, or its optimum
// lies beyond such a bound, so the model's optimum has a column at one) the
// model is solved again with its bounds as given.
#pragma once
#include "store/model_store.h"

namespace xrv::scip {

// Finite bounds of at least this magnitude (SCIP's own limit of values it
// takes as ordinary numbers, numerics/hugeval) are left out first.
constexpr double kHugeBound = 1e15;

// Whether `v` is a finite bound of that size.
bool huge_bound(double v);

// Whether a column of `s` has such a bound (semi-continuous columns keep
// theirs: their unit builds its rows from them).
bool has_huge_bounds(const ModelStore &s);

// Whether `r`, the answer of the relaxation without them, answers the model
// in `s`: solutions beyond a left-out bound (more than `feastol`) leave the
// pool; false when the best one does, or when the relaxation is unbounded
// or its status says nothing (INF_OR_UNBD, NUMERIC).
bool relaxed_answer_holds(const ModelStore &s, double feastol, SolveResult &r);

}  // namespace xrv::scip
