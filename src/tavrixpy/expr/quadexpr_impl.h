// Internal representation of QuadExpr, shared by the files of expr/.
//
// Storage: `lin`, a strong reference to the LinExpr that holds the linear
// terms and the constant; the head's own quadratic terms (coefficients and two
// parallel vectors of strong references to Var objects); and `cont`, the next
// link of the chain that `+` builds once a head reaches kChainThreshold terms
// in either part.  As for LinExpr, links are never changed by the module once
// linked, so any number of heads may share them; `_flatten` reads them and
// builds new head vectors.
//
// Rules for editing: every operation checks its arguments before its first
// write (an error leaves the expression as it was), and no Python code may
// run while a reference or pointer into the vectors is held (reading a
// variable's name or value, comparing handles and converting numbers can run
// any code, which may change the expression).
#pragma once
#include "expr/linexpr_impl.h"
#include "expr/quadexpr.h"

namespace tvx::qx {

using lx::kChainThreshold;
using lx::LinExprObj;

struct QuadExprObj {
  PyObject *lin = nullptr;  // strong reference to a LinExpr (never null once initialised)
  std::vector<double> coeffs;
  std::vector<PyObject *> vars1, vars2;  // strong references, parallel to coeffs
  PyObject *cont = nullptr;              // strong reference to the next link, or null
  // The sum-of-squares claim: the quadratic terms (head and chain) were
  // formed as a sum of squares with nonnegative weights, and sq_key is the
  // additive checksum (square_key) they had then.  Only the square of a
  // linear expression makes it and only `add` keeps it up to date; any
  // other change of the terms leaves the checksum behind, so the claim
  // counts only while square_key still matches (square_claim_holds).
  bool sq = false;
  uint64_t sq_key = 0;

  QuadExprObj() = default;
  QuadExprObj(const QuadExprObj &) = delete;
  QuadExprObj &operator=(const QuadExprObj &) = delete;
  QuadExprObj(QuadExprObj &&o) noexcept;
  QuadExprObj &operator=(QuadExprObj &&o) noexcept;
  ~QuadExprObj() { reset(); }

  size_t size() const { return coeffs.size(); }
  LinExprObj &linear() const { return lx::data(lin); }
  // Drops every term, the linear part object and the chain.
  void reset() noexcept;
  // Drops the quadratic terms and the chain; the linear part stays.
  void drop_quad() noexcept;
  void reserve_more(size_t n);
  // Appends one quadratic term (new references to both variables).
  void push(double c, PyObject *v1, PyObject *v2);
};

// The additive checksum of the quadratic terms, chain included: the sum
// over the terms of a hash of (coefficient bits, both variables).
uint64_t square_key(const QuadExprObj &q);
// Whether the expression's terms are a sum of squares by construction: no
// quadratic terms, or a claim whose checksum still matches.
bool square_claim_holds(const QuadExprObj &q);

// Releases a chain link without recursing through a long chain.
void release_chain(PyObject *link) noexcept;

PyTypeObject *quadexpr_type();
inline bool is_qx(PyObject *o) {
  PyTypeObject *t = quadexpr_type();
  return t && (Py_TYPE(o) == t || PyType_IsSubtype(Py_TYPE(o), t));
}
inline bool is_qx(nb::handle o) { return is_qx(o.ptr()); }
// The data of an object known to be a QuadExpr; an instance that was
// allocated and never initialised becomes an empty expression first.
QuadExprObj &data(PyObject *o);
inline QuadExprObj &data(nb::handle o) { return data(o.ptr()); }
QuadExprObj &checked(nb::handle o);

nb::object wrap(QuadExprObj &&d);
// A new empty expression (an empty linear part, no terms).
QuadExprObj empty();
// Copy of the head: own quadratic vectors, own copy of the linear part (whose
// own lists are copied and whose chain is shared), the chain shared.
QuadExprObj copy_of(const QuadExprObj &src);
// Folds the chain into the head, then the linear part's chain.
void flatten(QuadExprObj &q);

// ---- operations (Python semantics of the methods of the same names) -----------
QuadExprObj construct(nb::handle expr);
void add(QuadExprObj &self, nb::handle expr, nb::handle mult);
void add_terms(QuadExprObj &self, nb::handle coeffs, nb::handle vars, nb::handle vars2);
void mul(QuadExprObj &self, nb::handle expr);
void normalize(QuadExprObj &self);
// QuadExpr(lhs) multiplied in place by `rhs`: the product of two linear
// operands (lhs a LinExpr; rhs a Var or a LinExpr).
nb::object product(nb::handle lhs, nb::handle rhs);

// ---- operators and text (quadexpr_ops.cpp, quadexpr_text.cpp) -----------------------
nb::object op_add(nb::handle self, nb::handle other);
nb::object op_iadd(nb::handle self, nb::handle other);
extern PyType_Slot kSlots[];
nb::object pretty(nb::handle self);

}  // namespace tvx::qx
