// Index extraction of handles and the helpers of matrix indicator
// constraints, shared by the model-building and matrix code.
#include "core.h"
#include "module/interpreter_exit.h"

#include <cmath>
#include <string>

namespace tvx {

namespace {

// After the first import this is a lookup in sys.modules, so calling it per use costs little.
nb::object numpy() { return nb::module_::import_("numpy"); }

bool truthy(nb::handle o) {
  int r = PyObject_IsTrue(o.ptr());
  if (r < 0) raise_pending();
  return r == 1;
}

// ---- index extraction -------------------------------------------------------------------
nb::object not_in_model(const char *msg) {
  // The declared return value is never produced: the call throws, with the error code looked up at
  // that moment.
  raise_tavrix(nb::cast<int>(xrv_attr("ERROR_NOT_IN_MODEL")), msg);
}

// Gives the column index of a Var, or of the element that an MVar's item() yields. Other types
// raise TypeError.
nb::object extract_varlike(nb::object source, nb::object model) {
  nb::object var;
  if (isinstance_of(source, global("Var")))
    var = source;
  else if (isinstance_of(source, global("MVar")))
    var = source.attr("item")();
  else
    raise_py(PyExc_TypeError, pystr(source) + " is not a variable");
  nb::object cindex = var.attr("__cindex__")();
  // With model None the ownership test is skipped, but a negative index is still refused. When a
  // model is given, _owns is asked before the index is examined.
  if ((!model.is_none() && !truthy(model.attr("_owns")(var))) || nb::cast<long>(cindex) < 0)
    not_in_model("Variable not in model");
  return cindex;
}

// The counterpart for constraints, linear or quadratic. The matrix classes are again reduced
// through item() first.
nb::object extract_constrlike(nb::object source, nb::object model) {
  nb::object con;
  if (isinstance_of(source, global("Constr")) || isinstance_of(source, global("QConstr")))
    con = source;
  else if (isinstance_of(source, global("MConstr")) || isinstance_of(source, global("MQConstr")))
    con = source.attr("item")();
  else
    raise_py(PyExc_TypeError, pystr(source) + " is not a constraint");
  nb::object cindex = con.attr("__cindex__")();
  // Here the sign is tested first, so _owns isn't called for a constraint whose index is negative.
  if (nb::cast<long>(cindex) < 0 || (!model.is_none() && !truthy(model.attr("_owns")(con))))
    not_in_model("Constraint not in model");
  return cindex;
}

// ---- matrix-expression helpers --------------------------------------------------------------
bool all_refs_match(nb::object left, nb::object right) {
  // This must come before the iteration: nditer broadcasts its operands, so shapes (1,) and (3,)
  // would otherwise be walked together as if they matched.
  if (!left.attr("shape").equal(right.attr("shape"))) return false;
  nb::object np = numpy();
  nb::list flags;
  // nditer refuses object arrays without refs_ok. With external_loop each step yields a pair of
  // one-dimensional chunks instead of single elements, hence the inner loop.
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
        // Elements are compared by identity, so no Python __eq__ runs, and two equal but distinct
        // objects count as different.
        if (a.ptr() != b.ptr()) result = false;
      }
      if (!result) break;
    }
  }
  TVX_RETHROW_FORCED_UNWIND
  catch (...) {
    PyObject *t, *v, *tb;
    // The pending error, if there is one, is set aside so that close() can run. A failure of
    // close() itself is dropped, and the first error is put back before the rethrow.
    PyErr_Fetch(&t, &v, &tb);
    PyObject *r = PyObject_CallMethod(it.ptr(), "close", nullptr);
    Py_XDECREF(r);
    PyErr_Clear();
    PyErr_Restore(t, v, tb);
    throw;
  }
  // An early break also ends up here, so the iterator is closed on both outcomes.
  it.attr("close")();
  return result;
}

// Reads an expression as "variables equal values". If every element has one term with coefficient
// 1, the result is an MVar and the negated constants: x - 5 gives x and 5. Otherwise both parts
// are None.
nb::object convert_mle_to_predvar_predval(nb::object mle) {
  nb::object full = truthy(mle.attr("_is_compact")) ? nb::object(mle.attr("_to_full")()) : mle;
  nb::object learr = full.attr("_learr");
  for (nb::handle le : learr.attr("flat")) {
    // The size test has to come first, because getCoeff(0) here and getVar(0) below rely on the
    // term being there.
    if (!nb::int_(1).equal(le.attr("size")())) return nb::make_tuple(nb::none(), nb::none());
    // The coefficient only needs to be within 1e-6 of 1 and is then dropped: 1.0000005 passes and
    // is treated as 1, while 1.00001 is rejected.
    double c = nb::cast<double>(le.attr("getCoeff")(0));
    // A NaN coefficient passes: no comparison with NaN is true.
    if (std::fabs(c - 1.0) >= 1e-6) return nb::make_tuple(nb::none(), nb::none());
  }
  nb::object np = numpy();
  nb::object getvar = nb::cpp_function([](nb::handle le) -> nb::object { return nb::borrow(le).attr("getVar")(0); });
  // With otypes given, vectorize needs no trial call to find the result type, and it accepts an
  // input of size 0.
  nb::object vec = np.attr("vectorize")(getvar, nb::arg("otypes") = nb::make_tuple("object"));
  nb::object vars = vec(learr);
  nb::object mvar = global("MVar")(vars);
  // The constant moves to the other side of the equation, hence the sign change. It is taken from
  // mle itself, not from the expanded form.
  nb::object vals = nb::steal(PyNumber_Negative(mle.attr("getConstant")().ptr()));
  if (!vals.is_valid()) raise_pending();
  return nb::make_tuple(mvar, vals);
}

}  // namespace

// Bound right after the other shared helpers, in the same step.
void init_util_index(nb::module_ &m) {
  m.def("_extract_varlike_cindex", &extract_varlike, na("source"), na("model") = nb::none());
  m.def("_extract_constrlike_cindex", &extract_constrlike, na("source"), na("model") = nb::none());
  m.def("_all_refs_match", &all_refs_match, na("left"), na("right"));
  m.def("_convert_mle_to_predvar_predval", &convert_mle_to_predvar_predval, na("mle"));
}

}  // namespace tvx
