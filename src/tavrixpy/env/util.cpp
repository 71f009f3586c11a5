// Shared helpers of the expression, matrix and model-building code: the
// number test, expression coercion, shape rules, index extraction and the
// matrix-expression helpers.  They keep no state and call no library
// function; numpy is imported by the helpers that need it, when they run.
#include "core.h"

#include <cmath>
#include <string>

namespace tvx {

namespace {

nb::object numpy() { return nb::module_::import_("numpy"); }

bool truthy(nb::handle o) {
  int r = PyObject_IsTrue(o.ptr());
  if (r < 0) raise_pending();
  return r == 1;
}

bool isscalar(nb::handle value) {
  PyObject *f = PyNumber_Float(value.ptr());
  if (!f) {
    PyErr_Clear();
    return false;
  }
  Py_DECREF(f);
  return true;
}

// ---- expression coercion ------------------------------------------------------------
nb::object simpleexpr(nb::object arg) {
  if (isscalar(arg) || isinstance_of(arg, global("Var")) || isinstance_of(arg, global("LinExpr"))) {
    nb::object e = global("LinExpr")(arg);
    e.attr("_normalize")();
    return e;
  }
  if (isinstance_of(arg, global("MVar")) || isinstance_of(arg, global("MLinExpr")))
    return global("LinExpr")(arg.attr("item")());
  if (isinstance_of(arg, global("MQuadExpr"))) {
    if (!Py_OptimizeFlag && truthy(arg.attr("_is_compact"))) {
      PyErr_SetNone(PyExc_AssertionError);
      raise_pending();
    }
    nb::object qe = arg.attr("item")();
    if (nb::int_(0).equal(qe.attr("size")())) {
      nb::object le = qe.attr("getLinExpr")();
      le.attr("_normalize")();
      return le;
    }
    qe.attr("_normalize")();
    return qe;
  }
  if (isinstance_of(arg, global("QuadExpr"))) {
    nb::object e;
    if (nb::int_(0).equal(arg.attr("size")()))
      e = global("LinExpr")(arg.attr("getLinExpr")());
    else
      e = global("QuadExpr")(arg);
    e.attr("_normalize")();
    return e;
  }
  raise_tavrix(-1, "Unable to convert argument to an expression");
}

// ---- shapes -------------------------------------------------------------------------------
nb::object axis_to_axeslist(nb::object axis, nb::object ndim) {
  nb::list minus1;
  minus1.append(nb::int_(-1));
  if (axis.is_none()) {
    PyObject *l = PySequence_Repeat(minus1.ptr(), PyNumber_AsSsize_t(ndim.ptr(), PyExc_OverflowError));
    if (!l) raise_pending();
    return nb::steal(l);
  }
  if (Py_TYPE(axis.ptr()) != &PyTuple_Type) axis = nb::make_tuple(axis);
  Py_ssize_t n = PyNumber_AsSsize_t(ndim.ptr(), PyExc_OverflowError);
  if (n == -1 && PyErr_Occurred()) raise_pending();
  nb::list ones;
  ones.append(nb::int_(1));
  PyObject *raw = PySequence_Repeat(ones.ptr(), n < 0 ? 0 : n);
  if (!raw) raise_pending();
  nb::list out = nb::steal<nb::list>(raw);
  for (nb::handle ax : axis)
    if (PyObject_SetItem(out.ptr(), ax.ptr(), nb::int_(-1).ptr()) < 0) raise_pending();
  long counter = 0;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(out.ptr()); ++i) {
    nb::handle v = PyList_GET_ITEM(out.ptr(), i);
    if (!nb::int_(-1).equal(v)) out[i] = nb::int_(counter++);
  }
  return out;
}

nb::object matmul_shape(nb::object left, nb::object right, nb::object do_raise) {
  Py_ssize_t nl = PyObject_Length(left.ptr());
  if (nl < 0) raise_pending();
  Py_ssize_t nr = PyObject_Length(right.ptr());
  if (nr < 0) raise_pending();
  std::string msg;
  if (nl == 0) {
    msg = "Left operand has not enough dimensions (0)";
  } else if (nl > 2) {
    msg = "Left operand has too many dimensions (" + std::to_string(nl) + ")";
  } else if (nr == 0) {
    msg = "Right operand has not enough dimensions (0)";
  } else if (nr > 2) {
    msg = "Right operand has too many dimensions (" + std::to_string(nr) + ")";
  } else {
    nb::object a = left[nb::int_(-1)];
    nb::object b = right[nb::int_(0)];
    if (!a.equal(b)) {
      nb::str spec("d");
      nb::object fa = nb::steal(PyObject_Format(a.ptr(), spec.ptr()));
      if (!fa.is_valid()) raise_pending();
      nb::object fb = nb::steal(PyObject_Format(b.ptr(), spec.ptr()));
      if (!fb.is_valid()) raise_pending();
      msg = "Mismatching inner dimensions " + pystr(fa) + " vs. " + pystr(fb);
    }
  }
  if (msg.empty()) {
    nb::object head = left[nb::slice(nb::none(), nb::int_(-1), nb::none())];
    nb::object tail = right[nb::slice(nb::int_(1), nb::none(), nb::none())];
    PyObject *r = PyNumber_Add(head.ptr(), tail.ptr());
    if (!r) raise_pending();
    return nb::steal(r);
  }
  if (truthy(do_raise)) raise_py(PyExc_ValueError, msg);
  return nb::none();
}

nb::object broadcast_shapes(nb::args shapes) {
  nb::object np = numpy();
  nb::list arrays;
  for (nb::handle s : shapes) arrays.append(np.attr("empty")(s, nb::arg("dtype") = nb::list()));
  nb::object b = np.attr("broadcast")(*arrays);
  return b.attr("shape");
}

// ---- index extraction -------------------------------------------------------------------
nb::object not_in_model(const char *msg) {
  raise_tavrix(nb::cast<int>(xrv_attr("ERROR_NOT_IN_MODEL")), msg);
}

nb::object extract_varlike(nb::object source, nb::object model) {
  nb::object var;
  if (isinstance_of(source, global("Var")))
    var = source;
  else if (isinstance_of(source, global("MVar")))
    var = source.attr("item")();
  else
    raise_py(PyExc_TypeError, pystr(source) + " is not a variable");
  nb::object cindex = var.attr("__cindex__")();
  if ((!model.is_none() && !truthy(model.attr("_owns")(var))) || nb::cast<long>(cindex) < 0)
    not_in_model("Variable not in model");
  return cindex;
}

nb::object extract_constrlike(nb::object source, nb::object model) {
  nb::object con;
  if (isinstance_of(source, global("Constr")) || isinstance_of(source, global("QConstr")))
    con = source;
  else if (isinstance_of(source, global("MConstr")) || isinstance_of(source, global("MQConstr")))
    con = source.attr("item")();
  else
    raise_py(PyExc_TypeError, pystr(source) + " is not a constraint");
  nb::object cindex = con.attr("__cindex__")();
  if (nb::cast<long>(cindex) < 0 || (!model.is_none() && !truthy(model.attr("_owns")(con))))
    not_in_model("Constraint not in model");
  return cindex;
}

// ---- matrix-expression helpers --------------------------------------------------------------
bool all_refs_match(nb::object left, nb::object right) {
  if (!left.attr("shape").equal(right.attr("shape"))) return false;
  nb::object np = numpy();
  nb::list flags;
  for (const char *f : {"refs_ok", "external_loop", "buffered"}) flags.append(nb::str(f));
  nb::list ro;
  ro.append(nb::str("readonly"));
  nb::list opflags;
  opflags.append(ro);
  opflags.append(nb::list(ro));
  nb::object it = np.attr("nditer")(nb::make_tuple(left, right), nb::arg("flags") = flags,
                                    nb::arg("op_flags") = opflags,
                                    nb::arg("op_dtypes") = nb::make_tuple("object", "object"));
  it.attr("__enter__")();
  bool result = true;
  try {
    for (nb::handle chunk : it) {
      nb::object pair = nb::borrow(chunk);
      nb::object l = pair[0], r = pair[1];
      Py_ssize_t n = nb::cast<Py_ssize_t>(l.attr("shape")[nb::int_(0)]);
      for (Py_ssize_t i = 0; i < n && result; ++i) {
        nb::object a = l[nb::int_(i)], b = r[nb::int_(i)];
        if (a.ptr() != b.ptr()) result = false;
      }
      if (!result) break;
    }
  } catch (...) {
    PyObject *t, *v, *tb;
    PyErr_Fetch(&t, &v, &tb);
    PyObject *r = PyObject_CallMethod(it.ptr(), "close", nullptr);
    Py_XDECREF(r);
    PyErr_Clear();
    PyErr_Restore(t, v, tb);
    throw;
  }
  it.attr("close")();
  return result;
}

nb::object convert_mle_to_predvar_predval(nb::object mle) {
  nb::object full = truthy(mle.attr("_is_compact")) ? nb::object(mle.attr("_to_full")()) : mle;
  nb::object learr = full.attr("_learr");
  for (nb::handle le : learr.attr("flat")) {
    if (!nb::int_(1).equal(le.attr("size")())) return nb::make_tuple(nb::none(), nb::none());
    double c = nb::cast<double>(le.attr("getCoeff")(0));
    // A NaN coefficient passes: no comparison with NaN is true.
    if (std::fabs(c - 1.0) >= 1e-6) return nb::make_tuple(nb::none(), nb::none());
  }
  nb::object np = numpy();
  nb::object getvar = nb::cpp_function([](nb::handle le) -> nb::object { return nb::borrow(le).attr("getVar")(0); });
  nb::object vec = np.attr("vectorize")(getvar, nb::arg("otypes") = nb::make_tuple("object"));
  nb::object vars = vec(learr);
  nb::object mvar = global("MVar")(vars);
  nb::object vals = nb::steal(PyNumber_Negative(mle.attr("getConstant")().ptr()));
  if (!vals.is_valid()) raise_pending();
  return nb::make_tuple(mvar, vals);
}

}  // namespace

void init_util(nb::module_ &m) {
  m.def("_isscalar", [](nb::object value) { return isscalar(value); }, na("value"));
  m.def("_simpleexpr", &simpleexpr, na("arg"));
  m.def("_axis_to_axeslist", &axis_to_axeslist, na("axis"), na("ndim"));
  m.def("_matmul_shape", &matmul_shape, na("shape_left"), na("shape_right"),
        na("do_raise") = false);
  m.def("_broadcast_shapes", &broadcast_shapes, nb::arg("args"));
  m.def("_extract_varlike_cindex", &extract_varlike, na("source"), na("model") = nb::none());
  m.def("_extract_constrlike_cindex", &extract_constrlike, na("source"), na("model") = nb::none());
  m.def("_all_refs_match", &all_refs_match, na("left"), na("right"));
  m.def("_convert_mle_to_predvar_predval", &convert_mle_to_predvar_predval, na("mle"));
}

}  // namespace tvx
