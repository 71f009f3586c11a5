// The numbers a solve refuses before any engine sees the model.
//
// Both engines compute with absolute tolerances of about 1e-6 to 1e-9:
// beyond about 1e15 those are finer than the spacing of doubles, and both
// take 1e20 and more as infinite.  No check on top of them makes such
// values solve reliably (relaxing them and checking the answer was tried:
// optima far from the huge bound were reported OPTIMAL, bounded models
// UNBOUNDED).  So one plain rule (store/value_rule.h), checked on the
// user's model once per solve (every scenario included):
//  - a coefficient of magnitude kRefusedValue or more is refused: of the
//    linear rows, of quadratic rows (linear and quadratic terms), of
//    indicator rows, of polynomials, and the breakpoints of
//    piecewise-linear constraints and objective terms;
//  - a finite bound or side of magnitude kRefusedValue or more is refused:
//    column bounds, row sides (ranges included), quadratic right-hand
//    sides, the right-hand side of an indicator and the constant of a MAX
//    or MIN constraint.  Bounds and sides from kNoBound (1e20) on are
//    infinite: every entry of the library stores them as XRV_INFINITY, so
//    what reaches this check below XRV_INFINITY is finite.
//  - an objective that can reach XRV_INFINITY (1e100) within the columns'
//    finite bounds is refused (objective values from there on are
//    infinite, as costs are: store/model_checks.h), each objective level of
//    a multi-objective model on its own; the costs of columns without
//    finite bounds reach no box, so an answer whose objective value is
//    infinite all the same is refused after the solve
//    (refuse_infinite_objective_value), rather than reported OPTIMAL with
//    ObjVal infinity.
// The error is XRV_ERROR_NUMERIC with a text that names the element and the
// value and says what to do; a range column's bound (a range read from a
// file, a range under update mode 1) is named as its row's range.  Values
// the library builds itself (the rows that keep an objective of a
// multi-objective level, a relaxation's columns) are not the user's and
// are not checked.  Lazy rows and cuts a callback hands in follow the same
// rule when they are handed in (solve_callback.cpp).
#pragma once
#include "store/model_store.h"
#include "store/value_rule.h"

#include <string>

namespace xrv {

// 0, or the failure set on `model` for the first value of `s` the rule
// refuses.
int refuse_unsolvable_values(XRVmodel *model, const ModelStore &s);

// 0, or (the result `r` cleared) the failure set on `model` where the
// objective value of `r`'s solution is infinite, its status not one that
// says the objective is unbounded.
int refuse_infinite_objective_value(XRVmodel *model, SolveResult &r);

// The rule's parts, for the checks made elsewhere (callbacks):
//  - whether a bound or side is finite and of kRefusedValue or more;
//  - "3 ('x')", or "3" for an unnamed element;
//  - the refusal of a side (`what` names it: "The right-hand side of ...")
//    and of a coefficient (`what` says where it is: "Constraint 0 has the
//    coefficient 1e+16 for variable 2").
bool large_finite(double v);
std::string element_label(const NameList &names, int i);
std::string side_refusal(const std::string &what, double v);
std::string coefficient_refusal(const std::string &what);

}  // namespace xrv
