// Internal representation of LinExpr, shared by the files of expr/.
//
// Storage: the head's own terms (coefficients and strong references to Var
// objects, kept parallel), its constant, and `cont`, the next link of the
// chain that `+` builds once a head reaches kChainThreshold terms.  Links are
// LinExpr objects that no Python code can reach (the `_continue` field reads
// as a copy), so they are never changed once linked and can be shared by any
// number of heads.
#pragma once
#include "core.h"
#include "elements/handles.h"
#include "expr/linexpr.h"
#include "expr/scalar.h"
#include "module/interpreter_exit.h"

#include <vector>

namespace tvx::qx {
PyTypeObject *quadexpr_type();
}

namespace tvx::lx {

constexpr size_t kChainThreshold = 200;

struct LinExprObj {
  double constant = 0.0;
  std::vector<double> coeffs;
  std::vector<PyObject *> vars;  // strong references, parallel to coeffs
  PyObject *cont = nullptr;      // strong reference to the next link, or null

  LinExprObj() = default;
  LinExprObj(const LinExprObj &) = delete;
  LinExprObj &operator=(const LinExprObj &) = delete;
  LinExprObj(LinExprObj &&o) noexcept
      : constant(o.constant), coeffs(std::move(o.coeffs)), vars(std::move(o.vars)), cont(o.cont) {
    o.cont = nullptr;
    o.coeffs.clear();
    o.vars.clear();
  }
  LinExprObj &operator=(LinExprObj &&o) noexcept;
  ~LinExprObj() { reset(); }

  size_t size() const { return coeffs.size(); }
  // Drops every term, the constant and the chain.
  void reset() noexcept;
  // Makes room for n more terms without giving up geometric growth.
  void reserve_more(size_t n);
  // Appends one term (a new reference to `var` is taken).
  void push(double c, PyObject *var) {
    if (coeffs.size() == coeffs.capacity() || vars.size() == vars.capacity()) reserve_more(1);
    // Both have room now: neither can fail.
    coeffs.push_back(c);
    vars.push_back(var);
    Py_INCREF(var);
  }
};

// Releases a chain link without recursing through a long chain.
void release_chain(PyObject *link) noexcept;
// The same for a QuadExpr chain (nanobind instances of T, whose data has a
// `cont` link): a link held only by the chain is detached from its successor
// before it goes, so that n links are released in a loop, not by n nested
// deallocations.
template <class T>
void release_links(PyObject *link) noexcept {
  while (link) {
    if (Py_REFCNT(link) == 1 && nb::inst_ready(link)) {
      T &d = *nb::inst_ptr<T>(link);
      PyObject *next = d.cont;
      d.cont = nullptr;
      Py_DECREF(link);
      link = next;
    } else {
      Py_DECREF(link);
      return;
    }
  }
}

// The Python object of a LinExpr: a plain extension object holding the data.
// Objects of the exact type are recycled through a small free list that
// keeps their (short) term vectors, so that the many one-term expressions of
// `c * x` cost no allocation.
struct LinExprPy {
  PyObject_HEAD
  LinExprObj d;
  bool ready;  // false while only allocated (LinExpr.__new__ without __init__)
};

// The LinExpr type, set when the type is created.
PyTypeObject *linexpr_type();
inline bool is_lx(PyObject *o) {
  PyTypeObject *t = linexpr_type();
  return Py_TYPE(o) == t || PyType_IsSubtype(Py_TYPE(o), t);
}
inline bool is_lx(nb::handle o) { return is_lx(o.ptr()); }
// The data of an object known to be a LinExpr.  An instance that was
// allocated but never initialised becomes an empty expression.
inline LinExprObj &data(PyObject *o) {
  LinExprPy *p = reinterpret_cast<LinExprPy *>(o);
  p->ready = true;
  return p->d;
}
inline LinExprObj &data(nb::handle o) { return data(o.ptr()); }
// Whether the object was initialised (or used) as an expression.
inline bool is_ready(PyObject *o) { return reinterpret_cast<LinExprPy *>(o)->ready; }
// The same after checking the type (TypeError otherwise).
LinExprObj &checked(nb::handle o);

// A new LinExpr object owning `d`.
nb::object wrap(LinExprObj &&d);
// A new empty LinExpr object, to be filled through data(); its vectors may
// keep capacity from a recycled object.
nb::object new_empty();
// Copy of the head (own lists copied, chain shared).
LinExprObj copy_of(const LinExprObj &src);
// The same into `dst`, an empty expression (from new_empty(): its vectors'
// capacity is used).
void copy_into(LinExprObj &dst, const LinExprObj &src);
// Folds the chain into the head.
void flatten(LinExprObj &e);

// ---- operations (Python semantics of the methods of the same names) -----------
LinExprObj construct(nb::handle arg1, nb::handle arg2);
void add(LinExprObj &self, nb::handle arg1, nb::handle mult);
void add(LinExprObj &self, nb::handle arg1, double mult);
void add_constant(LinExprObj &self, nb::handle constant);
void add_terms(LinExprObj &self, nb::handle newcoeffs, nb::handle newvars);
void mul(LinExprObj &self, nb::handle arg1);
void mul(LinExprObj &self, double f);
void normalize(LinExprObj &self);

// The Var check of the terms (instance of Var or of a subclass).
inline bool is_var_obj(PyObject *o) { return is_var(nb::handle(o)); }
// The module's own variable and expression types convert to no number: the
// number test, a failed conversion that costs an exception, is skipped for
// them (subclasses, which could define a conversion, still take it).
inline bool never_number(PyObject *o) {
  PyTypeObject *t = Py_TYPE(o);
  return t == handle_types().var || t == linexpr_type() || t == qx::quadexpr_type();
}
// The index code of a Var.
inline int var_code(PyObject *v) { return var_of(nb::handle(v))->index; }

// ---- operators (linexpr_ops.cpp) ------------------------------------------------
// Each returns a new reference, NotImplemented included.
nb::object op_add(nb::handle self, nb::handle other);
nb::object op_sub(nb::handle self, nb::handle other);
nb::object op_rsub(nb::handle self, nb::handle other);
nb::object op_mul(nb::handle self, nb::handle other);
nb::object op_truediv(nb::handle self, nb::handle other);
nb::object op_iadd(nb::handle self, nb::handle other);
nb::object op_isub(nb::handle self, nb::handle other);
nb::object op_imul(nb::handle self, nb::handle other);
nb::object richcompare(nb::handle self, nb::handle other, int op);
// Type slots installed on LinExpr at creation.
extern PyType_Slot kNumberSlots[];
PyObject *linexpr_tp_new(PyTypeObject *type, PyObject *args, PyObject *kwds);
void linexpr_tp_dealloc(PyObject *o);

// Runs `f` (returning nb::object) for a C slot: C++ exceptions become the
// pending Python error and a null result.  A thread that the interpreter
// ends at exit inside Python code that `f` runs unwinds through.
template <class F>
PyObject *slot_guard(F &&f);

// ---- text forms and accessors -----------------------------------------------------
nb::object pretty(nb::handle self);
// Python's str() of a float (shortest round-trip form: 3.0, 1e-07, inf).
nb::str float_text(double d);
// The text of a variable in an expression: its name, or its repr when it
// awaits the model update or was removed.
nb::object var_text(nb::handle v);
// getValue() and remove(which) of a LinExpr.
nb::object value(nb::handle self);
void remove(nb::handle self, nb::handle which);

// Python list indexing of a term list of length n: ints (negative from the
// end), integer-like objects, slices, and the list's own errors.
template <class Item>
nb::object index_terms(size_t n, nb::handle i, Item item) {
  if (PySlice_Check(i.ptr())) {
    nb::list all;
    for (size_t k = 0; k < n; ++k) all.append(item(k));
    PyObject *r = PyObject_GetItem(all.ptr(), i.ptr());
    if (!r) raise_pending();
    return nb::steal(r);
  }
  if (!PyIndex_Check(i.ptr())) {
    PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s",
                 Py_TYPE(i.ptr())->tp_name);
    raise_pending();
  }
  Py_ssize_t k = PyNumber_AsSsize_t(i.ptr(), PyExc_IndexError);
  if (k == -1 && PyErr_Occurred()) raise_pending();
  if (k < 0) k += (Py_ssize_t)n;
  if (k < 0 || k >= (Py_ssize_t)n) raise_py(PyExc_IndexError, "list index out of range");
  return item((size_t)k);
}

inline nb::object not_implemented() { return nb::borrow(Py_NotImplemented); }
inline bool is_not_implemented(nb::handle o) { return o.ptr() == Py_NotImplemented; }

// Interned names and constants used on the hot paths.
struct Names {
  nb::object one_float, zero_float, minus_one_int, two_int;
  nb::object s_sameAs, s_safename, s_x, s_lhs, s_sense, s_rhs, s_item, s_sum, s_axis;
  nb::object iterable;  // collections.abc.Iterable
};
Names &names();
// isinstance(o, collections.abc.Iterable)
bool is_iterable(nb::handle o);
// Names looked up at each call: module globals bound by later parts of the
// module body (or replaced), and the sense constants of XRV.
enum Key : int {
  K_MVar, K_MLinExpr, K_MQuadExpr, K_GenExpr, K_QuadExpr, K_tupledict,
  K_LESS_EQUAL, K_GREATER_EQUAL, K_EQUAL, K_COUNT
};
PyObject *key(Key k);  // interned name
// The module global, or null when it is not bound.
PyObject *global_or_null(Key k);
// XRV.<name>, read at each call (the sense constants).
nb::object sense_const(Key k);
// isinstance(o, <module global>); false when the global is missing.
bool isinstance_global(nb::handle o, Key k);
bool isinstance_of_cls(nb::handle o, PyObject *cls);  // cls may be null

}  // namespace tvx::lx

namespace tvx::lx {
void raise_from_exception(const std::exception &e) noexcept;

using BinaryOp = nb::object (*)(nb::handle, nb::handle);

// The slot of a binary operator that serves both operand orders: the
// forward method when the left operand is of the type (unless it declines),
// else the reflected method with the right operand as self.
template <bool (*Is)(PyObject *), BinaryOp Fwd, BinaryOp Rev>
PyObject *binary_slot(PyObject *a, PyObject *b);
// A slot that serves only the left operand (division, in-place forms).
template <bool (*Is)(PyObject *), BinaryOp Op>
PyObject *left_slot(PyObject *a, PyObject *b);

template <class F>
PyObject *slot_guard(F &&f) {
  try {
    nb::object r = f();
    return r.release().ptr();
  } catch (nb::python_error &e) {
    e.restore();
  } catch (const std::exception &e) {
    raise_from_exception(e);
  } catch (...) {
    pass_forced_unwind();
    PyErr_SetString(PyExc_SystemError, "unknown C++ exception");
  }
  return nullptr;
}

template <bool (*Is)(PyObject *), BinaryOp Fwd, BinaryOp Rev>
PyObject *binary_slot(PyObject *a, PyObject *b) {
  return slot_guard([&] {
    if (Is(a)) {
      nb::object r = Fwd(a, b);
      if (!is_not_implemented(r)) return r;
    }
    if (Is(b)) return Rev(b, a);
    return not_implemented();
  });
}

template <bool (*Is)(PyObject *), BinaryOp Op>
PyObject *left_slot(PyObject *a, PyObject *b) {
  return slot_guard([&] { return Is(a) ? Op(a, b) : not_implemented(); });
}
}  // namespace tvx::lx
