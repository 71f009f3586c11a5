// The members of MQuadExpr that its own files, MLinExpr's quadratic products
// and the model's builders call natively (see mquadexpr.cpp for the two
// forms).
#pragma once
#include "matrix/mcommon.h"
#include "expr/quadexpr_impl.h"

namespace tvx {

namespace mx {
// The QuadExpr held at a slot of an element array; TypeError for anything
// else ("Cannot convert <type> to QuadExpr").
qx::QuadExprObj &qed(PyObject *o);
// A new empty QuadExpr.
nb::object new_quadexpr();
// A 0-d object array holding `item`.
nb::object wrap0d(nb::handle item);
// numpy's message for a walk over an array without elements.
void refuse_empty(nb::handle arr);
}  // namespace mx

// MQuadExpr.__init__ through the class: the full and the compact form.
nb::object mqe_make_full(nb::handle qearr, nb::handle ndle);
nb::object mqe_make_compact(nb::handle quadparts, nb::handle ndle);
bool mqe_compact(nb::handle self);  // `_is_compact`, with its assertions
bool mqe_keep_compact();            // MQuadExpr._keep_compact == 1, read on the class
nb::tuple mqe_shape(nb::handle self);
Py_ssize_t mqe_size(nb::handle self);

// Compact quadratic parts (mquadexpr.cpp).
void mqe_add_quadpart(nb::handle self, nb::handle x, nb::handle Q, nb::handle y);
void mqe_concat_parts(nb::handle self);
nb::tuple mqe_extract_xqy(nb::handle self);
nb::object mqe_extract_quadexpr(nb::handle self);
nb::object mqe_to_full(nb::handle self);

// The sum-of-squares claim of a compact expression whose only part x'Qy was
// formed as (A x)'(A x): it names that part and a checksum of its arrays,
// and holds while the expression still has that one part with those
// contents (any operation that changes the part, or makes a new
// expression, leaves it behind).
void mqe_claim_squares(nb::handle self);
// 1 when the claim holds, 0 otherwise.
int mqe_squares_sign(nb::handle self);
void mqe_convert_to_full(nb::handle self);

// Zero expressions and conversions.
nb::object mqe_zeros(nb::handle cls, nb::handle shape);
nb::object mqe_zeros_full(nb::handle cls, nb::handle shape);
nb::object mqe_from_quad_expr(nb::handle cls, nb::handle qe);
nb::object mqe_from_mlinexpr(nb::handle cls, nb::handle ndle, bool force_full);
nb::object mqe_from_mvar_times_mvar(nb::handle cls, nb::handle left, nb::handle right, bool force_full);

// Copies, normal form, values (mquadexpr_access.cpp).
nb::object mqe_copy(nb::handle self);
nb::list mqe_copy_quadparts(nb::handle self);
nb::object mqe_copy_full(nb::handle self);
void mqe_normalize(nb::handle self);
void mqe_flatten(nb::handle self);

}  // namespace tvx
