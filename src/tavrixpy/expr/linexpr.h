// C++ interface of the scalar linear expression `LinExpr` and of the
// comparison result `TempConstr`, for the model code that hands expression
// terms to the solver library.
//
// A LinExpr keeps its terms natively: a constant, a vector of coefficients and
// a vector of strong references to `Var` objects.  A sum built with `+` may be
// chained (earlier terms in shared, read-only links); every reader below folds
// the chain into the head first, so the terms come out in insertion order.
#pragma once
#include "core.h"

#include <cstddef>

namespace tvx {

// ---- LinExpr ----------------------------------------------------------------------
// True for a LinExpr or an instance of a subclass.
bool is_linexpr(nb::handle o);

// The terms of an expression, read without a Python object per term.
struct LinTerms {
  const double *coef;     // n coefficients
  PyObject *const *vars;  // n borrowed references to Var objects (the expression owns them)
  size_t n;
  double constant;
};
// Folds the chain of `expr` (a LinExpr; TypeError otherwise) and returns its
// terms.  Duplicates and zero coefficients stay (LinExpr._normalize merges them).  The
// pointers stay valid until `expr` is changed or released: copy what you need
// before running Python code that could touch the expression.
LinTerms linexpr_terms(nb::handle expr);

// A new empty LinExpr holding only `constant`.
nb::object linexpr_new(double constant = 0.0);
// LinExpr(arg): the one-argument constructor (a number, a Var, a LinExpr to
// copy, an iterable of (coefficient, Var) pairs); raises what it raises.
nb::object linexpr_from(nb::handle arg);
// Appends the term coef * var to the head of `expr` (no NaN test, no merge).
// TypeError when `expr` is not a LinExpr or `var` not a Var.
void linexpr_add_term(nb::handle expr, double coef, nb::handle var);

// ---- numbers and coercion -------------------------------------------------------
// `_isscalar`: true exactly when float(value) succeeds; stores the value.
bool linexpr_isscalar(nb::handle value, double *out = nullptr);
// `_simpleexpr(arg)`: a new normalised LinExpr (or QuadExpr) for an objective.
nb::object simpleexpr(nb::handle arg);

// ---- TempConstr -------------------------------------------------------------------
// True for a TempConstr or an instance of a subclass.
bool is_tempconstr(nb::handle o);
// TempConstr(lhs, sense, rhs), with the constructor's rewrite of matrix sides.
nb::object make_tempconstr(nb::handle lhs, nb::handle sense, nb::handle rhs);
// The three sides as stored (`_lhs`, `_sense`, `_rhs`).
nb::object tempconstr_lhs(nb::handle tc);
nb::object tempconstr_sense(nb::handle tc);
nb::object tempconstr_rhs(nb::handle tc);
// The sense as one character: '<', '>', '=', 'I' (indicator), or 0 when the
// sense is not a one-character str.
char tempconstr_sense_char(nb::handle tc);
// The same for a sense already read.
char sense_char(nb::handle sense);

}  // namespace tvx
