// C++ interface of the scalar quadratic expression `QuadExpr`, for the model
// code that hands quadratic terms to the solver library.
//
// A QuadExpr holds a LinExpr (its linear terms and constant) and its
// quadratic terms natively: a coefficient vector and two vectors of strong
// references to `Var` objects.  A sum built with `+` may be chained; every
// reader below folds the chain into the head first.
#pragma once
#include "core.h"

#include <cstddef>
#include <vector>

namespace tvx {

// True for a QuadExpr or an instance of a subclass.
bool is_quadexpr(nb::handle o);

// The quadratic terms of an expression, read without a Python object per
// term: term k is coef[k] * vars1[k] * vars2[k].
struct QuadTerms {
  const double *coef;
  PyObject *const *vars1;  // borrowed; the expression owns them
  PyObject *const *vars2;
  size_t n;
};
// Folds the chain of `expr` (a QuadExpr; TypeError otherwise) and returns its
// quadratic terms.  The pointers stay valid until `expr` is changed or
// released.
QuadTerms quadexpr_terms(nb::handle expr);
// Folds the chain and returns the held linear part (the object itself).
nb::object quadexpr_linexpr(nb::handle expr);

// Whether the terms are a sum of squares with nonnegative weights as the
// expression was formed (no quadratic terms, or a claim that still holds).
bool quadexpr_is_sum_of_squares(nb::handle expr);
// A copy of `expr` (own term lists, chain shared).
nb::object quadexpr_copy(nb::handle expr);
// expr._normalize(): folds the chain, merges duplicate pairs (in either
// order) into their first occurrence and drops zero terms, in both parts.
void quadexpr_normalize(nb::handle expr);

}  // namespace tvx
