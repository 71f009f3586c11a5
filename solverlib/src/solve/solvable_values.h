// The numbers a solve refuses before any engine sees the model.
//
// Both engines compute with absolute tolerances of about 1e-6 to 1e-9:
// beyond about 1e15 those are finer than the spacing of doubles, and both
// take 1e20 and more as infinite.  No check on top of them makes such
// values solve reliably (relaxing them and checking the answer was tried:
// optima far from the huge bound were reported OPTIMAL, bounded models
// UNBOUNDED).  So one plain rule, checked on the user's model once per
// solve (every scenario included):
//  - a matrix coefficient of magnitude kLargestValue or more is refused;
//  - a finite bound or right-hand side of magnitude kLargestValue or more
//    (below XRV_INFINITY, which means "no bound") is refused: column
//    bounds, row sides (ranges included), quadratic right-hand sides, the
//    right-hand side of an indicator and the constant of a MAX or MIN
//    constraint.
// The error is XRV_ERROR_NUMERIC with a text that names the element and the
// value and says what to do.  Values the library builds itself (the rows
// that keep an objective of a multi-objective level, a relaxation's
// columns) are not the user's and are not checked.
#pragma once
#include "store/model_store.h"

namespace xrv {

constexpr double kLargestValue = 1e15;

// 0, or the failure set on `model` for the first value of `s` the rule
// refuses.
int refuse_unsolvable_values(XRVmodel *model, const ModelStore &s);

}  // namespace xrv
