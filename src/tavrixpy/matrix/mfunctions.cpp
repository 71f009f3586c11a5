// The array routines vstack, hstack and concatenate over matrix objects.
// Handles of one kind are joined over their element handles (no element is
// copied); mixes of variables, linear expressions and numeric arrays become a
// new full-form MLinExpr whose every LinExpr is new, and a mix holding an
// MQuadExpr a full-form MQuadExpr.
#include "matrix/mlinexpr.h"

namespace tvx {
using namespace mx;

namespace {

// Joins matrix objects by handing their inner object arrays to a numpy routine and wrapping the
// result in the widest class needed. The public functions fetch the numpy routine and pass it to
// apply_routine, which classifies the operands and calls one of two helpers for mixed input. The
// helpers return arrays of new expressions, since numpy copies references and the joined object
// would otherwise share mutable elements with its operands. Quadratic input is split into a
// quadratic and a linear array that are joined separately.
nb::object copy_learr(nb::handle obj) {
  nb::object cls = state().MLinExpr;
  if (is_ndarray(obj)) {
    nb::object z = field(cls, "_zeros_full")(shape_of(obj));
    PyObject *r = PyNumber_InPlaceAdd(z.ptr(), obj.ptr());
    if (!r) raise_pending();
    nb::object res = nb::steal(r);
    return field(res, "_learr");
  }
  if (is_mvar(obj)) return field(mle_from_mvar(cls, obj, true), "_learr");
  massert(is_mle(obj));
  if (mle_compact(obj)) return field(mle_to_full(obj), "_learr");
  return field(field(obj, "_copy_full")(), "_learr");
}

// Gives the quadratic and the linear element arrays of one operand as a pair. Arrays, variables
// and linear expressions are first added to a zero MQuadExpr of their shape, which yields new
// elements.
nb::object copy_learr_qearr(nb::handle obj) {
  nb::object Q = state().MQuadExpr;
  nb::object e;
  if (is_ndarray(obj) || is_mvar(obj) || is_mle(obj)) {
    e = field(Q, "_zeros_full")(shape_of(obj));
    PyObject *r = PyNumber_InPlaceAdd(e.ptr(), obj.ptr());
    if (!r) raise_pending();
    // In-place addition may return another object than its left operand, so the result replaces
    // `e`.
    e = nb::steal(r);
  } else {
    massert(is_mqe(obj));
    e = truthy(field(obj, "_is_compact")) ? nb::object(field(obj, "_to_full")()) : nb::object(field(obj, "_copy_full")());
  }
  nb::object ndle = field(e, "_ndle");
  // The linear part has a form of its own and may still be compact here, in which case it has no
  // `_learr` to read.
  if (mle_compact(ndle)) ndle = mle_to_full(ndle);
  nb::object qearr = field(e, "_qearr"), learr = field(ndle, "_learr");
  massert(py_eq(shape_of(qearr), shape_of(learr)));
  return nb::make_tuple(qearr, learr);
}

// True for an empty tuple, so joining nothing takes the MVar branch of apply_routine and ends in
// numpy's own ValueError.
bool all_of(nb::handle tup, std::initializer_list<PyObject *> classes) {
  for (nb::handle o : tup) {
    bool ok = false;
    for (PyObject *c : classes)
      if (isinstance_of(o, c)) ok = true;
    if (!ok) return false;
  }
  return true;
}

// Tests run from the narrowest kind to the widest, and the order matters: variables alone would
// also pass the linear test and come back as expressions. Plain arrays alone give an MLinExpr.
// `tup` is walked several times, so it must be a sequence and not a one-shot iterator.
nb::object apply_routine(nb::handle numpyfunc, nb::handle tup) {
  nb::object numpy = np();
  const ModuleState &st = state();
  nb::object f = nb::borrow(numpyfunc);
  auto fields = [&](const char *name) {
    nb::list l;
    for (nb::handle o : tup) l.append(field(o, name));
    return l;
  };
  if (all_of(tup, {st.MVar.ptr()})) return st.MVar(f(fields("_vararr")));
  if (all_of(tup, {st.MConstr.ptr()})) return st.MConstr(f(fields("_constrarr")));
  if (all_of(tup, {st.MQConstr.ptr()})) return st.MQConstr(f(fields("_qconstrarr")));
  if (all_of(tup, {st.MGenConstr.ptr()})) return st.MGenConstr(f(fields("_constrarr")));
  nb::object nd = numpy.attr("ndarray");
  if (all_of(tup, {nd.ptr(), st.MVar.ptr(), st.MLinExpr.ptr()})) {
    nb::list arrs;
    for (nb::handle o : tup) arrs.append(copy_learr(o));
    return st.MLinExpr(f(arrs));
  }
  if (all_of(tup, {nd.ptr(), st.MVar.ptr(), st.MLinExpr.ptr(), st.MQuadExpr.ptr()})) {
    nb::list qs, ls;
    std::vector<nb::object> pairs;
    for (nb::handle o : tup) pairs.push_back(copy_learr_qearr(o));
    for (auto &p : pairs) {
      qs.append(p[0]);
      ls.append(p[1]);
    }
    // The same routine runs on both halves, so element k of `q` and element k of `l` still belong
    // together.
    nb::object q = f(nb::tuple(qs));
    nb::object l = f(nb::tuple(ls));
    return st.MQuadExpr(nb::arg("qearr") = q, nb::arg("ndle") = st.MLinExpr(l));
  }
  raise_py(PyExc_ValueError, "Invalid types for array manipulation routine");
}

const char *kVstackDoc =
    "ROUTINE:\n  vstack(tup)\n\nPURPOSE:\n  Stack arrays in sequence vertically (row wise).\n\n"
    "ARGUMENTS:\n  tup: A sequence of matrix-friendly API objects\n\n"
    "RETURN VALUE:\n  A matrix-friendly API object; its type depends on the types of the\n  input objects.\n\n"
    "EXAMPLE:\n  x = model.addMVar((n, k))\n  y = model.addMVar((m, k))\n  z = vstack((x, y))  # shape (n+m, k)\n";
const char *kHstackDoc =
    "ROUTINE:\n  hstack(tup)\n\nPURPOSE:\n  Stack arrays in sequence horizontally (column wise).\n\n"
    "ARGUMENTS:\n  tup: A sequence of matrix-friendly API objects\n\n"
    "RETURN VALUE:\n  A matrix-friendly API object; its type depends on the types of the\n  input objects.\n\n"
    "EXAMPLE:\n  x = model.addMVar((k, n))\n  y = model.addMVar((k, m))\n  z = hstack((x, y))  # shape (k, n+m)\n";
const char *kConcatDoc =
    "ROUTINE:\n  concatenate(tup, axis=0)\n\nPURPOSE:\n  Join a sequence of arrays along an existing axis.\n\n"
    "ARGUMENTS:\n  tup: A sequence of matrix-friendly API objects\n  axis: The axis along which to join (default 0).\n\n"
    "RETURN VALUE:\n  A matrix-friendly API object; its type depends on the types of the\n  input objects.\n\n"
    "EXAMPLE:\n  x = model.addMVar((k, n))\n  y = model.addMVar((k, m))\n"
    "  z = concatenate((x, y), axis=1)  # shape (k, n+m)\n";

}  // namespace

void init_mfunctions(nb::module_ &m) {
  m.def("_copy_learr", [](nb::handle o) { return copy_learr(o); }, na("obj"));
  m.def("_copy_learr_qearr", [](nb::handle o) { return copy_learr_qearr(o); }, na("obj"));
  m.def("_apply_array_manipulation_routine", &apply_routine, na("numpyfunc"), na("tup"));
  m.def("vstack", [](nb::handle tup) { return apply_routine(np().attr("vstack"), tup); }, na("tup"), kVstackDoc);
  m.def("hstack", [](nb::handle tup) { return apply_routine(np().attr("hstack"), tup); }, na("tup"), kHstackDoc);
  m.def("concatenate", [](nb::handle tup, nb::handle axis) {
    // apply_routine calls its function with one argument, so the axis is bound beforehand.
    nb::object f = nb::module_::import_("functools").attr("partial")(np().attr("concatenate"), nb::arg("axis") = axis);
    return apply_routine(f, tup);
  }, na("tup"), na("axis") = 0, kConcatDoc);
}

}  // namespace tvx
