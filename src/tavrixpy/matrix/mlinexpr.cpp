// MLinExpr: the class with its members and signatures.  Its behaviour belongs
// to the matrix expression operations, which are not built yet: every member
// raises NotImplementedError until then.
#include "core.h"

namespace tvx {

namespace {

const char *kDoc =
    "Matrix linear expression handle, acting as an array of LinExpr objects.\n"
    "\n"
    "Such objects result from operations on MVar objects (for example addition,\n"
    "multiplication or matrix multiplication); an all-zero expression comes from\n"
    "MLinExpr.zeros().  Its concepts, properties and methods follow those of\n"
    "numpy's ndarray; see the numpy documentation for details.\n";

const StubMember kMembers[] = {
    {"__init__", "self, wraponly=None, matmulparts=None, b=None", StubKind::Method},
    {"_is_compact", "self", StubKind::Property},
    {"_allows_compact", "shape", StubKind::Static},
    {"zeros", "cls, shape", StubKind::Class},
    {"_zeros_full", "cls, shape", StubKind::Class},
    {"_concat_matmulparts", "self", StubKind::Method},
    {"_extract_Axb", "self", StubKind::Method},
    {"_convert_to_full", "self", StubKind::Method},
    {"_to_full", "self", StubKind::Method},
    {"_from_compact_affine_expr", "cls, x_left=None, A=None, x_right=None, b=None", StubKind::Class},
    {"_add_matmul_part", "self, A, x", StubKind::Method},
    {"_from_matmul_right", "cls, A, x", StubKind::Class},
    {"_from_matmul_left", "cls, x, A", StubKind::Class},
    {"_from_matmul_right_ndarray", "cls, A, x", StubKind::Class},
    {"_from_matmul_right_spmatrix", "cls, A, x", StubKind::Class},
    {"_from_matmul_left_ndarray", "cls, x, A", StubKind::Class},
    {"_from_matmul_left_spmatrix", "cls, x, A", StubKind::Class},
    {"_from_mvar", "cls, fromobj, force_full=False", StubKind::Class},
    {"_from_mvar_compact", "cls, x", StubKind::Class},
    {"_from_mvar_full", "cls, fromobj", StubKind::Class},
    {"_from_var", "cls, fromobj", StubKind::Class},
    {"_from_linexpr", "cls, fromobj", StubKind::Class},
    {"_from_linexprs", "cls, les", StubKind::Class},
    {"__repr__", "self", StubKind::Method},
    {"ndim", "self", StubKind::Property},
    {"shape", "self", StubKind::Property},
    {"size", "self", StubKind::Property},
    {"_leading_adim", "self", StubKind::Property},
    {"item", "self", StubKind::Method},
    {"__getitem__", "self, obj", StubKind::Method},
    {"__setitem__", "self, obj, value", StubKind::Method},
    {"_setitem_linexpr", "self, obj, value", StubKind::Method},
    {"_setitem_mlinexpr", "self, obj, value", StubKind::Method},
    {"_setitem_iaddable", "self, obj, value", StubKind::Method},
    {"__add__", "self, other", StubKind::Method},
    {"_add_compact_mlinexpr", "self, other", StubKind::Method},
    {"_add_compact_mlinexpr_compact", "self, other", StubKind::Method},
    {"_add_full_mlinexpr", "self, other", StubKind::Method},
    {"_add_full_ndarray", "self, other", StubKind::Method},
    {"__radd__", "self, other", StubKind::Method},
    {"__iadd__", "self, other", StubKind::Method},
    {"_iadd_compact_mlinexpr_compact", "self, other", StubKind::Method},
    {"_iadd_compact_var", "self, other", StubKind::Method},
    {"_iadd_compact_linexpr", "self, other", StubKind::Method},
    {"_iadd_compact_mlinexpr", "self, other", StubKind::Method},
    {"_iadd_full_scalar", "self, other", StubKind::Method},
    {"_iadd_full_ndarray", "self, other", StubKind::Method},
    {"_iadd_full_mlinexpr", "self, other", StubKind::Method},
    {"__sub__", "self, other", StubKind::Method},
    {"__rsub__", "self, other", StubKind::Method},
    {"__isub__", "self, other", StubKind::Method},
    {"__itruediv__", "self, other", StubKind::Method},
    {"__truediv__", "self, other", StubKind::Method},
    {"__imul__", "self, other", StubKind::Method},
    {"_imul_compact_scalar", "self, value", StubKind::Method},
    {"_imul_compact_ndarray", "self, arr", StubKind::Method},
    {"_imul_compact_spmatrix", "self, spmat", StubKind::Method},
    {"_imul_full_spmatrix", "self, spmat", StubKind::Method},
    {"_imul_scalar", "self, other", StubKind::Method},
    {"_imul_ndarray", "self, other", StubKind::Method},
    {"__mul__", "self, other", StubKind::Method},
    {"_mul_compact_ndarray", "self, other", StubKind::Method},
    {"_mul_ndarray_numpy", "self, other", StubKind::Method},
    {"_mul_full_mlinexpr_mvar", "self, other", StubKind::Method},
    {"__rmul__", "self, other", StubKind::Method},
    {"_split_lin_quad", "mixarr", StubKind::Static},
    {"__matmul__", "self, other", StubKind::Method},
    {"_matmul_compact_spmatrix_or_ndarray", "self, spmat", StubKind::Method},
    {"_matmul_full_spmatrix_or_ndarray", "self, other", StubKind::Method},
    {"_matmul_compact_mvar", "self, y", StubKind::Method},
    {"_matmul_full_mvar", "self, y", StubKind::Method},
    {"_matmul_compact_mlinexpr", "self, ndle", StubKind::Method},
    {"_matmul_compact_mlinexpr_compact", "self, ndle", StubKind::Method},
    {"_matmul_full_mlinexpr", "self, ndle", StubKind::Method},
    {"__rmatmul__", "self, other", StubKind::Method},
    {"_rmatmul_compact_spmatrix_or_ndarray", "self, spmat", StubKind::Method},
    {"_rmatmul_full_spmatrix_or_ndarray", "self, other", StubKind::Method},
    {"_rmatmul_full_mvar", "self, y", StubKind::Method},
    {"_rmatmul_compact_mvar", "self, y", StubKind::Method},
    {"__pos__", "self", StubKind::Method},
    {"__neg__", "self", StubKind::Method},
    {"__le__", "self, rhs", StubKind::Method},
    {"__ge__", "self, rhs", StubKind::Method},
    {"__eq__", "self, rhs", StubKind::Method},
    {"__ne__", "self, rhs", StubKind::Method},
    {"clear", "self", StubKind::Method},
    {"_clear_compact", "self", StubKind::Method},
    {"_clear_full", "self", StubKind::Method},
    {"getConstant", "self", StubKind::Method},
    {"copy", "self", StubKind::Method},
    {"_copy_compact", "self", StubKind::Method},
    {"_copy_full", "self", StubKind::Method},
    {"_flatten", "self", StubKind::Method},
    {"_normalize", "self", StubKind::Method},
    {"sum", "self, axis=None", StubKind::Method},
    {"getValue", "self", StubKind::Method},
};

}  // namespace

void init_mlinexpr(nb::module_ &) {
  nb::object cls = make_class("MLinExpr", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), kDoc);
  cls.attr("__array_priority__") = nb::int_(100);
  cls.attr("_keep_compact") = nb::int_(1);
  define_stubs(cls, "MLinExpr", kMembers);
  // Equality is defined without a hash: instances are unhashable.
  cls.attr("__hash__") = nb::none();
  state().MLinExpr = cls;
  bind("MLinExpr", cls);
}

}  // namespace tvx
