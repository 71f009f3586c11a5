// What a model holds, as far as choosing an engine is concerned, and the
// convexity test of quadratic terms.
#pragma once
#include "store/model_store.h"

#include <string>

namespace xrv {

struct ModelKind {
  bool mip = false;        // integer, binary or semi variables
  bool qp = false;         // quadratic objective terms
  int num_int = 0, num_bin = 0, num_semi = 0;
  int num_qconstrs = 0;
};

ModelKind model_kind(const ModelStore &s);

// The first linear coefficient of magnitude `limit` or more (its row, column
// and value), including those of columns added to existing rows.  Returns
// false when there is none.
bool find_large_coefficient(const ModelStore &s, double limit, int *row, int *col, double *val);

// Convexity of sign * (sum v x_r x_c) as a function to be minimized (sign 1)
// or of its negation: 0 convex, 1 not convex (text in *why), 2 not verified
// (too large to check densely).  A large dense test runs on up to `threads`
// threads (0: the usable cores, at most 8).
int quad_convexity(const QuadTerms &q, double sign, double tol, std::string *why, int threads = 0);

// Convexity of the quadratic objective for its sense (see quad_convexity):
// proven without a test when squares_claim_holds, and then *by_claim (when
// given) is set.
int objective_convexity(const ModelStore &s, double tol, std::string *why, bool *by_claim = nullptr,
                        int threads = 0);

// Whether the objective's terms still carry their sum-of-squares claim
// (XRVsetobjectivesq) and the sense asks for the curvature it states.
bool squares_claim_holds(const ModelStore &s);

// Convexity of quadratic constraint i: a '<' row needs convex terms, a '>'
// row concave ones, and an '=' row with quadratic terms is never convex.
int qconstr_convexity(const ModelStore &s, int i, double tol, std::string *why);

}  // namespace xrv
