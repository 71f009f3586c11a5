// Shared helpers of the module body: the number test, the coercion of an
// objective argument into one expression, and the shape rules of reductions,
// matrix products and broadcasting.
#include "expr/linexpr_impl.h"

namespace tvx {

namespace {

nb::object call_method0(nb::handle o, const char *name) { return o.attr(name)(); }

// PyObject_IsTrue gives -1 when the object's own truth test raises; that error is passed on
// instead of being read as true.
bool truthy(nb::handle o) {
  int r = PyObject_IsTrue(o.ptr());
  if (r < 0) raise_pending();
  return r == 1;
}

// Follows Python's -O switch: sys.flags.optimize is 0 in a normal run, which gives true, and 1 or
// 2 under -O or -OO, which gives false. If sys has no flags object, assertions count as enabled.
bool assertions_enabled() {
  PyObject *flags = PySys_GetObject("flags");  // borrowed
  if (!flags) return true;
  nb::object opt = nb::handle(flags).attr("optimize");
  return !truthy(opt);
}

// Maps each axis of an ndim-dimensional operand to its place in the reduced result, with -1 for an
// axis that is summed away. For ndim 3 and axis 1 the list goes from [1, 1, 1] to [1, -1, 1] to
// [0, -1, 1]. With axis None every entry is -1.
nb::object axis_to_axeslist(nb::handle axis, nb::handle ndim) {
  nb::list minus_one;
  minus_one.append(-1);
  if (axis.is_none()) {
    PyObject *r = PyNumber_Multiply(minus_one.ptr(), ndim.ptr());
    if (!r) raise_pending();
    return nb::steal(r);
  }
  nb::object axes = nb::borrow(axis);
  // Only an exact tuple is read as several axes; anything else becomes the single entry of a new
  // tuple.
  if (!PyTuple_CheckExact(axes.ptr())) axes = nb::make_tuple(axes);
  nb::list one;
  one.append(1);
  nb::object lst = nb::steal(PyNumber_Multiply(one.ptr(), ndim.ptr()));
  if (!lst.is_valid()) raise_pending();
  nb::int_ m1(-1);
  // Plain list assignment does the marking, so axis -1 means the last one, a repeated axis has no
  // further effect, and one out of range raises IndexError.
  for (nb::handle ax : axes)
    if (PyObject_SetItem(lst.ptr(), ax.ptr(), m1.ptr()) < 0) raise_pending();
  Py_ssize_t n = PyList_GET_SIZE(lst.ptr());
  long counter = 0;
  // Unmarked entries still hold the placeholder 1, so -1 identifies exactly the marked ones. The
  // counter advances on kept axes only, which leaves their numbers without gaps.
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject *v = PyList_GET_ITEM(lst.ptr(), i);
    if (PyLong_Check(v) && PyLong_AsLong(v) == -1) continue;
    PyList_SetItem(lst.ptr(), i, PyLong_FromLong(counter++));
  }
  return lst;
}

// The result is left[:-1] + right[1:]: (2, 3) with (3, 4) gives (2, 4), and (3,) with (3,) gives
// (). Shapes that don't fit give None, or ValueError when do_raise is true.
nb::object matmul_shape(nb::handle left, nb::handle right, nb::handle do_raise) {
  Py_ssize_t nl = PyObject_Length(left.ptr());
  if (nl < 0) raise_pending();
  Py_ssize_t nr = PyObject_Length(right.ptr());
  if (nr < 0) raise_pending();
  std::string msg;
  // The left operand is judged first, so when both have a bad number of dimensions only the left
  // one is reported.
  if (nl == 0) {
    msg = "Left operand has not enough dimensions (0)";
  } else if (nl > 2) {
    msg = "Left operand has too many dimensions (" + std::to_string(nl) + ")";
  } else if (nr == 0) {
    msg = "Right operand has not enough dimensions (0)";
  } else if (nr > 2) {
    msg = "Right operand has too many dimensions (" + std::to_string(nr) + ")";
  } else {
    nb::object inner_l = nb::steal(PySequence_GetItem(left.ptr(), nl - 1));
    if (!inner_l.is_valid()) raise_pending();
    nb::object inner_r = nb::steal(PySequence_GetItem(right.ptr(), 0));
    if (!inner_r.is_valid()) raise_pending();
    int differ = PyObject_RichCompareBool(inner_l.ptr(), inner_r.ptr(), Py_NE);
    if (differ < 0) raise_pending();
    if (differ) {
      nb::str d("d");
      // The text is built even if do_raise is false, so a dimension that refuses the "d" format
      // raises here in either mode.
      nb::object fl = nb::steal(PyObject_Format(inner_l.ptr(), d.ptr()));
      if (!fl.is_valid()) raise_pending();
      nb::object fr = nb::steal(PyObject_Format(inner_r.ptr(), d.ptr()));
      if (!fr.is_valid()) raise_pending();
      msg = "Mismatching inner dimensions " + pystr(fl) + " vs. " + pystr(fr);
    }
  }
  // An empty msg is the mark of success; each failing branch above fills it.
  if (!msg.empty()) {
    if (truthy(do_raise)) raise_py(PyExc_ValueError, msg);
    return nb::none();
  }
  // Both slices keep the type of their operand, and the addition below needs types that can be
  // joined, such as two tuples.
  nb::object head = nb::steal(PySequence_GetSlice(left.ptr(), 0, nl - 1));
  if (!head.is_valid()) raise_pending();
  nb::object tail = nb::steal(PySequence_GetSlice(right.ptr(), 1, nr));
  if (!tail.is_valid()) raise_pending();
  PyObject *r = PyNumber_Add(head.ptr(), tail.ptr());
  if (!r) raise_pending();
  return nb::steal(r);
}

// Leaves the broadcasting rules to numpy by building one dummy array per shape: (3, 1) and (4,)
// give (3, 4). Shapes that can't be combined raise numpy's own error.
nb::object broadcast_shapes(nb::args args) {
  nb::module_ np = nb::module_::import_("numpy");
  nb::object empty = np.attr("empty");
  nb::list dtype;  // the empty structured type: elements of zero bytes
  nb::list arrays;
  for (nb::handle shape : args) arrays.append(empty(shape, nb::arg("dtype") = dtype));
  nb::object b = nb::steal(PyObject_CallObject(np.attr("broadcast").ptr(), nb::tuple(arrays).ptr()));
  if (!b.is_valid()) raise_pending();
  return b.attr("shape");
}

}  // namespace

nb::object simpleexpr(nb::handle arg) {
  if (lx::is_var_obj(arg.ptr()) || lx::is_lx(arg) || isscalar(arg)) {
    nb::object r = linexpr_from(arg);
    lx::normalize(lx::data(r));
    return r;
  }
  if (lx::isinstance_global(arg, lx::K_MVar) || lx::isinstance_global(arg, lx::K_MLinExpr))
    return linexpr_from(call_method0(arg, "item"));
  if (lx::isinstance_global(arg, lx::K_MQuadExpr)) {
    // The compact test counts as an assertion, so under -O the attribute isn't even read.
    if (assertions_enabled() && truthy(arg.attr("_is_compact"))) {
      PyErr_SetNone(PyExc_AssertionError);
      raise_pending();
    }
    nb::object qe = call_method0(arg, "item");
    int empty = PyObject_RichCompareBool(call_method0(qe, "size").ptr(), nb::int_(0).ptr(), Py_EQ);
    if (empty < 0) raise_pending();
    // When size() is 0 the caller gets the linear part rather than a quadratic expression.
    if (empty) {
      nb::object le = call_method0(qe, "getLinExpr");
      call_method0(le, "_normalize");
      return le;
    }
    call_method0(qe, "_normalize");
    return qe;
  }
  if (lx::isinstance_global(arg, lx::K_QuadExpr)) {
    int empty = PyObject_RichCompareBool(call_method0(arg, "size").ptr(), nb::int_(0).ptr(), Py_EQ);
    if (empty < 0) raise_pending();
    if (empty) {
      nb::object r = linexpr_from(call_method0(arg, "getLinExpr"));
      lx::normalize(lx::data(r));
      return r;
    }
    // Normalising runs on the QuadExpr built here, not on the caller's argument.
    nb::object q = global("QuadExpr")(arg);
    call_method0(q, "_normalize");
    return q;
  }
  // No return follows because raise_tavrix throws.
  raise_tavrix(-1, "Unable to convert argument to an expression");
}

void init_util(nb::module_ &m) {
  m.def("_isscalar", [](nb::handle value) { return isscalar(value); }, na("value"));
  m.def("_simpleexpr", &simpleexpr, na("arg"));
  m.def("_axis_to_axeslist", &axis_to_axeslist, na("axis"), na("ndim"));
  m.def("_matmul_shape", &matmul_shape, na("shape_left"), na("shape_right"), na("do_raise") = false);
  m.def("_broadcast_shapes", &broadcast_shapes);
}

}  // namespace tvx
