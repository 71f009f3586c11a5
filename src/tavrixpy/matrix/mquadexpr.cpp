// MQuadExpr: the class with its members and signatures.  Its behaviour belongs
// to the matrix expression operations, which are not built yet: every member
// raises NotImplementedError until then.
#include "core.h"

namespace tvx {

namespace {

const char *kDoc =
    "Matrix quadratic expression handle, acting as an array of QuadExpr objects.\n"
    "\n"
    "Such objects result from operations on MVar and MLinExpr objects; an\n"
    "all-zero expression comes from MQuadExpr.zeros().  Its concepts, properties\n"
    "and methods follow those of numpy's ndarray; see the numpy documentation\n"
    "for details.\n";

const StubMember kMembers[] = {
    {"__init__", "self, qearr=None, quadparts=None, ndle=None", StubKind::Method},
    {"__repr__", "self", StubKind::Method},
    {"shape", "self", StubKind::Property},
    {"ndim", "self", StubKind::Property},
    {"size", "self", StubKind::Property},
    {"_is_compact", "self", StubKind::Property},
    {"_allows_compact", "shape", StubKind::Static},
    {"item", "self", StubKind::Method},
    {"_add_quadpart", "self, x, Q, y", StubKind::Method},
    {"_concat_quadparts", "self", StubKind::Method},
    {"_extract_xQy", "self", StubKind::Method},
    {"_extract_quadexpr", "self", StubKind::Method},
    {"_to_full", "self", StubKind::Method},
    {"_convert_to_full", "self", StubKind::Method},
    {"zeros", "cls, shape", StubKind::Class},
    {"_zeros_full", "cls, shape", StubKind::Class},
    {"_from_mvar_times_mvar", "cls, mvar_left, mvar_right, force_full=False", StubKind::Class},
    {"_from_quad_expr", "cls, qe", StubKind::Class},
    {"_from_quadfun", "cls, x, Q, y, c=None, z=None, d=None", StubKind::Class},
    {"_from_quadfun_compact", "cls, x, Q, y, ndle", StubKind::Class},
    {"_from_quadfun_full", "cls, x, Q, y, ndle", StubKind::Class},
    {"_from_mlinexpr", "cls, ndle, force_full=False", StubKind::Class},
    {"__getitem__", "self, obj", StubKind::Method},
    {"__setitem__", "self, obj, value", StubKind::Method},
    {"_setitem_linear", "self, obj, value", StubKind::Method},
    {"_setitem_mquadexpr", "self, obj, value", StubKind::Method},
    {"copy", "self", StubKind::Method},
    {"_copy_compact", "self", StubKind::Method},
    {"_copy_quadparts", "self", StubKind::Method},
    {"_copy_full", "self", StubKind::Method},
    {"_normalize", "self", StubKind::Method},
    {"_flatten", "self", StubKind::Method},
    {"sum", "self, axis=None", StubKind::Method},
    {"__iadd__", "self, other", StubKind::Method},
    {"_iadd_compact_mquadexpr", "self, other", StubKind::Method},
    {"_iadd_full_mquadexpr", "self, other", StubKind::Method},
    {"__add__", "self, other", StubKind::Method},
    {"_add_full_mlinexpr", "self, other", StubKind::Method},
    {"_add_compact_mquadexpr", "self, other", StubKind::Method},
    {"_add_full_mquadexpr", "self, other", StubKind::Method},
    {"_add_compact_mlinexpr", "self, other", StubKind::Method},
    {"__radd__", "self, other", StubKind::Method},
    {"__sub__", "self, other", StubKind::Method},
    {"__rsub__", "self, other", StubKind::Method},
    {"__isub__", "self, other", StubKind::Method},
    {"__itruediv__", "self, other", StubKind::Method},
    {"__truediv__", "self, other", StubKind::Method},
    {"__imul__", "self, other", StubKind::Method},
    {"_imul_compact_scalar", "self, other", StubKind::Method},
    {"_imul_compact_ndarray", "self, other", StubKind::Method},
    {"_imul_full_scalar", "self, other", StubKind::Method},
    {"_imul_full_ndarray", "self, other", StubKind::Method},
    {"__mul__", "self, other", StubKind::Method},
    {"__rmul__", "self, other", StubKind::Method},
    {"_mul_compact_ndarray", "self, other", StubKind::Method},
    {"_mul_full_ndarray", "self, other", StubKind::Method},
    {"__matmul__", "self, other", StubKind::Method},
    {"_matmul_compact_ndarray_or_spmatrix", "self, other", StubKind::Method},
    {"_matmul_full_ndarray_or_spmatrix", "self, other", StubKind::Method},
    {"__rmatmul__", "self, other", StubKind::Method},
    {"_rmatmul_compact_ndarray_or_spmatrix", "self, other", StubKind::Method},
    {"_rmatmul_full_ndarray_or_spmatrix", "self, other", StubKind::Method},
    {"getValue", "self", StubKind::Method},
    {"_getConstant", "self", StubKind::Method},
    {"clear", "self", StubKind::Method},
    {"_clear_quad_array", "qearr", StubKind::Static},
    {"__le__", "self, rhs", StubKind::Method},
    {"__ge__", "self, rhs", StubKind::Method},
    {"__eq__", "self, rhs", StubKind::Method},
    {"__ne__", "self, rhs", StubKind::Method},
    {"__pos__", "self", StubKind::Method},
    {"__neg__", "self", StubKind::Method},
};

}  // namespace

void init_mquadexpr(nb::module_ &) {
  nb::object cls = make_class("MQuadExpr", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), kDoc);
  cls.attr("__array_priority__") = nb::int_(100);
  cls.attr("_keep_compact") = nb::int_(1);
  define_stubs(cls, "MQuadExpr", kMembers);
  // Equality is defined without a hash: instances are unhashable.
  cls.attr("__hash__") = nb::none();
  state().MQuadExpr = cls;
  bind("MQuadExpr", cls);
}

}  // namespace tvx
