// What the matrix classes share: numpy and scipy.sparse (imported on first
// use), typed views of numpy buffers, the fields of MVar and MLinExpr, and
// the assertion rule of the matrix code.
//
// Rules a maintainer must know:
//  - numpy and scipy are never imported when the module is imported; np()
//    and sp() import them the first time a matrix operation needs them.
//  - Internal invariants are assertions: they raise AssertionError without a
//    message, and are skipped while Python runs with -O (massert).
//  - MVar and MLinExpr are ordinary classes whose state lives in the
//    instance dictionary (`_vararr`, `_cmodel`, `_matmulparts`, `_const`,
//    `_learr`); field() and set_field() read and write it through Python's
//    attribute protocol, as other code of the module does.
//  - Object arrays are walked natively through their buffers (ObjView): the
//    entries are borrowed references owned by the array.
#pragma once
#include "core.h"
#include "elements/handles.h"
#include "expr/linexpr_impl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tvx::mx {

nb::object np();  // numpy
nb::object sp();  // scipy.sparse

// AssertionError without a message unless Python runs optimised.
void massert(bool ok);
inline bool assertions_on() { return !Py_OptimizeFlag; }

// ---- kinds of operands ------------------------------------------------------------
bool is_ndarray(nb::handle o);
bool is_sparse(nb::handle o);
bool is_mvar(nb::handle o);
bool is_mle(nb::handle o);
bool is_mqe(nb::handle o);
bool is_quadexpr(nb::handle o);
inline bool is_lin(nb::handle o) { return lx::is_lx(o); }

// ---- complex numbers -------------------------------------------------------------------
// True for a complex number (Python's or numpy's) and for a numpy array or
// sparse matrix of a complex dtype.  Coefficients, bounds and values are
// real: numpy would drop the imaginary part on conversion, so every place
// that takes numbers from arrays refuses these first.
bool is_complex(nb::handle o);
// TypeError naming `what` when is_complex(o).
void refuse_complex(nb::handle o, const char *what);

// ---- attributes -----------------------------------------------------------------------
nb::object field(nb::handle o, const char *name);
void set_field(nb::handle o, const char *name, nb::handle v);
bool truthy(nb::handle o);
// Python ==, as a bool.
bool py_eq(nb::handle a, nb::handle b);
// obj.name() and obj.name(a), through field().
inline nb::object call(nb::handle self, const char *name) { return field(self, name)(); }
inline nb::object call(nb::handle self, const char *name, nb::handle a) { return field(self, name)(a); }
// The shape tuple of an array-like (its `shape`).
nb::tuple shape_of(nb::handle o);
Py_ssize_t size_of(nb::handle o);  // `size`
// A shape tuple as Python prints it: "(2, 3)", "(3,)", "()".
std::string shape_text(nb::handle shape);

// The module's shape helpers (numpy's rules).
nb::tuple broadcast_shapes(nb::handle a, nb::handle b);
nb::tuple matmul_shape(nb::handle l, nb::handle r);  // raises ValueError
bool allows_compact(nb::handle shape);               // MLinExpr._allows_compact

// ---- Python's operators --------------------------------------------------------------
using lx::is_not_implemented;
using lx::not_implemented;
// A new reference from the C API, or the pending Python error raised.
inline nb::object checked(PyObject *r) {
  if (!r) raise_pending();
  return nb::steal(r);
}
inline nb::object py_binop(PyObject *(*op)(PyObject *, PyObject *), nb::handle a, nb::handle b) {
  return checked(op(a.ptr(), b.ptr()));
}
inline nb::object py_add(nb::handle a, nb::handle b) { return py_binop(PyNumber_Add, a, b); }
inline nb::object py_mul(nb::handle a, nb::handle b) { return py_binop(PyNumber_Multiply, a, b); }
inline nb::object py_iadd(nb::handle a, nb::handle b) { return py_binop(PyNumber_InPlaceAdd, a, b); }
inline nb::object py_imul(nb::handle a, nb::handle b) { return py_binop(PyNumber_InPlaceMultiply, a, b); }
inline nb::object py_matmul(nb::handle a, nb::handle b) { return py_binop(PyNumber_MatrixMultiply, a, b); }

// ---- MVar --------------------------------------------------------------------------------
nb::object mvar_arr(nb::handle mv);   // `_vararr`
nb::object mvar_new(nb::handle arr);  // MVar(arr): copies the array
nb::object mvar_copy(nb::handle mv);  // MVar(mv._vararr)
// An MVar over `fresh`, a new object array of Var handles that nothing else
// holds: what MVar(fresh) makes, without copying the array once more.
nb::object mvar_wrap(nb::handle fresh);

// ---- MLinExpr -------------------------------------------------------------------------
nb::object mle_cls();
bool keep_compact();                 // MLinExpr._keep_compact == 1, read on the class
bool mle_compact(nb::handle e);      // `_is_compact`
nb::object mle_full(nb::handle arr);  // MLinExpr(arr)
nb::object mle_make_compact(nb::handle parts, nb::handle b);  // MLinExpr(matmulparts=, b=)
// The shapes of either form.
nb::tuple mle_shape(nb::handle e);
Py_ssize_t mle_size(nb::handle e);

// ---- printing -----------------------------------------------------------------------------
// numpy's repr of an object array without its closing ", dtype=object": the
// body of the reprs of MVar, MLinExpr and MQuadExpr.  With `spaced`, every
// element is printed as " " + str(element).
std::string array_body(nb::handle arr, bool spaced);

// ---- sums over axes ----------------------------------------------------------------------
// The sum of an array of shape `shape` over the axes `axis` names (None:
// all of them): the shape of the result, and for every element of the
// source in C order the flat position of the result element it adds to.
// An axis out of range raises TavrixError with errno -1, naming the axis.
struct AxisSum {
  nb::tuple shape;
  std::vector<Py_ssize_t> target;
};
AxisSum axis_sum(nb::handle shape, nb::handle axis);

// ---- buffers --------------------------------------------------------------------------------
// An integer index array (int32 or int64) read in place; other integer
// dtypes are converted to int64 first.
struct IndexArray {
  nb::object keep;
  Py_buffer v{};
  bool ok = false, wide = false;
  IndexArray() = default;
  IndexArray(const IndexArray &) = delete;
  IndexArray &operator=(const IndexArray &) = delete;
  ~IndexArray() {
    if (ok && !ended_by_exit()) PyBuffer_Release(&v);
  }
  void open(nb::handle arr);
  Py_ssize_t size() const { return v.itemsize ? v.len / v.itemsize : 0; }
  int64_t operator[](Py_ssize_t k) const {
    return wide ? static_cast<const int64_t *>(v.buf)[k] : static_cast<const int32_t *>(v.buf)[k];
  }
};

// A C-contiguous numpy array viewed as a flat buffer of one element type.
struct View {
  Py_buffer v{};
  bool ok = false;
  View() = default;
  View(const View &) = delete;
  View &operator=(const View &) = delete;
  ~View() {
    if (ok && !ended_by_exit()) PyBuffer_Release(&v);
  }
  // Raises ValueError unless `arr` is a 1-D (or, with any_ndim, any) C-contiguous
  // buffer whose items have the format code `fmt` ('i' int32, 'q' int64, 'd' float64,
  // 'O' object, 'c' single bytes).
  void open(nb::handle arr, char fmt, bool writable = false, bool any_ndim = false);
  Py_ssize_t size() const { return v.itemsize ? v.len / v.itemsize : 0; }
  template <class T> T *data() const { return static_cast<T *>(v.buf); }
};

// numpy.require(a, dtype, requirements=["C"]); complex input is refused
// (refuse_complex), also inside a list.
nb::object require(nb::handle a, nb::handle dtype);
// A new C-contiguous object array of that shape, every entry None.
nb::object empty_obj(nb::handle shape);
// The entries of an object array in C order, as a list of borrowed
// references kept alive by `keep` (the array itself or a C-ordered copy).
std::vector<PyObject *> obj_items(nb::handle arr, nb::object &keep);

// A new CSR matrix (float64) of the given CSR-convertible blocks side by
// side, in one O(nonzeros) pass; every row keeps its blocks' stored order.
nb::object csr_hstack(const std::vector<nb::object> &mats);
// The new canonical CSR matrix (float64) of the entries other than zero of
// a numeric ndarray of one or two dimensions (one row for one dimension), or
// of its transpose, read in one pass; an invalid object for an array that
// is no such ndarray (object arrays included), which scipy then converts.
nb::object dense_csr(nb::handle arr, bool transpose);

// ---- LinExpr --------------------------------------------------------------------------------
inline lx::LinExprObj &led(PyObject *o) {
  if (!lx::is_lx(o)) {
    PyErr_Format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(o)->tp_name, "LinExpr");
    throw nb::python_error();
  }
  return lx::data(o);
}
nb::object new_linexpr();
nb::object linexpr_copy(PyObject *o);  // LinExpr.copy()

// The number conversion of the element loops: real numbers only (TypeError
// for a string), as PyFloat_AsDouble.
double real_number(nb::handle o);

}  // namespace tvx::mx
