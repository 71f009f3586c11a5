// The members of MLinExpr that its own files and the model's matrix builders
// call natively (see mlinexpr.cpp for the two forms).
#pragma once
#include "matrix/mcommon.h"

namespace tvx {

void mle_concat_parts(nb::handle self);
// (A, x, b): the merged part and the constants; (None, None, b) without parts.
nb::tuple mle_extract_axb(nb::handle self);
nb::object mle_to_full(nb::handle self);
void mle_convert_to_full(nb::handle self);
nb::object mle_from_compact_affine(nb::handle cls, nb::handle x_left, nb::handle A, nb::handle x_right,
                                   nb::handle b);
void mle_add_matmul_part(nb::handle self, nb::handle A, nb::handle x);
nb::object mle_from_mvar(nb::handle cls, nb::handle mv, bool force_full);
nb::object mle_from_var(nb::handle cls, nb::handle v);
nb::object mle_from_linexpr(nb::handle cls, nb::handle e);

// mlinexpr_access.cpp
nb::object mle_copy(nb::handle self);
void mle_clear(nb::handle self);

}  // namespace tvx
