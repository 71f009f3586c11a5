// Argument checks shared by the model building and query calls.  Each one
// records the error on the model and returns its status (0 when all is well).
#pragma once
#include "store/model_store.h"
#include "store/value_rule.h"


namespace xrv {

// Changes are refused while a solve of the model runs.
int check_not_solving(XRVmodel *model);

// Element indices as the store holds them (elements added since the last
// update count too).  A negative index is "not in model", one past the end
// "out of range".
int check_var_index(XRVmodel *model, int j);
int check_constr_index(XRVmodel *model, int i);
int check_qconstr_index(XRVmodel *model, int i);
int check_sos_index(XRVmodel *model, int i);
int check_genconstr_index(XRVmodel *model, int i);

// A block start..start+len-1 of elements counted by `count`.
int check_block(XRVmodel *model, int start, int len, int count, const char *what);

// A count argument: not negative, and arrays present when it is positive.
int check_count(XRVmodel *model, int n, const char *what);
int check_array(XRVmodel *model, int n, const void *array, const char *what);

// Term lists: every index a column of the model, every value a number.
int check_terms(XRVmodel *model, int n, const int *ind, const double *val);
int check_quad_terms(XRVmodel *model, int n, const int *row, const int *col,
                     const double *val);

int check_name(XRVmodel *model, const char *name);
int check_sense(XRVmodel *model, char sense);
int check_vtype(XRVmodel *model, char vtype);
// A bound or right-hand side: anything but NaN (infinite values stand for
// "no bound").
int check_bound(XRVmodel *model, double v, const char *what);
// A column's bounds: not NaN, and not infinite on the wrong side (a lower
// bound of 1e20 or more, an upper bound of -1e20 or less: value_rule.h).
// `col` is the column's index, named in the text.
int check_lower_bound(XRVmodel *model, double v, int col);
int check_upper_bound(XRVmodel *model, double v, int col);
// A coefficient (or another value that must be a number): finite.
int check_coef(XRVmodel *model, double v, const char *what);
// Objective values: costs (linear and quadratic, of every objective) and
// constants are numbers below the library's infinity, XRV_INFINITY (1e100),
// in magnitude.  A cost of 1e300 was taken as given, and an LP answered
// OPTIMAL with the objective +infinity, a QP with NaN; so each is refused
// where it enters, with a text naming the value given, and the model stays
// as it was.  Terms of one column (or one pair of columns) given more than
// once are summed by the update: their sum is checked too.
bool infinite_objective_value(double v);
// "(an objective coefficient must be finite: values of 1e+100 and more are
// infinite)" for `what` "an objective coefficient".
std::string finite_needed(const char *what);
// One objective coefficient (`what` names it: "objective coefficient").
int check_cost(XRVmodel *model, double v, const char *what);
// A linear objective's terms: indices of columns, values costs, and the
// sums of repeated indices.
int check_objective_terms(XRVmodel *model, int n, const int *ind, const double *val);
// A quadratic objective's terms: the same over pairs of columns (x_i x_j
// and x_j x_i are one term).
int check_objective_quad_terms(XRVmodel *model, int n, const int *row, const int *col,
                               const double *val);
// The first of the terms `q` whose pair's summed coefficient (x_i x_j and
// x_j x_i are one pair), times `diagonal` where i == j, is of magnitude
// `limit` or more, or -1; that sum goes to *sum.  Linear in the terms.
long long first_large_quad_sum(const QuadTerms &q, double limit, double diagonal, double *sum);
// An objective's constant.
int check_objective_constant(XRVmodel *model, double v);
// The same for a constant `v` read from a file: the text of the fault, or
// an empty one.
std::string objective_constant_fault(double v);
// The first objective value of `s` the rule refuses, as "the objective
// coefficient 1e+300 of variable 0 ('x') is infinite (...)", or an empty
// text: for stores filled without the calls above (the file readers, the
// derived models, whose reductions fold values into costs and constants).
std::string objective_values_fault(const ModelStore &s);

}  // namespace xrv
