// Model methods over whole models: derived models (relax, fixed, presolve,
// dualize, feasibility, linearize, singleScenarioModel) and convertToFixed,
// the feasibility relaxation (feasRelaxS, feasRelax and their worker), the
// environments of concurrent and multi-objective sub-solves, and tuning
// (tune, getTuneResult).
//
// Derived-model failures are raised with the user environment's error text
// (the library records it there as well as on the model).  A disposed model
// is refused before any library call.
#include "model/model_impl.h"

#include <cmath>
#include <vector>

namespace tvx {

// Common path of the derived-model methods: fn writes the new model into out and returns a status,
// which end_claimed_call judges first. Only after that does a null out raise with the nomodel
// text, so a library error takes precedence over that message. The new Model shares the user
// environment of self.
nb::object md::derive(nb::handle self, DeriveFn fn, const char *nomodel, bool update) {
  if (update) self.attr("update")();
  XRVmodel *mp = model_ptr(self);
  XRVmodel *out = nullptr;
  nb::object uenv = inst_get(self, "_uenv");
  end_claimed_call(mp, fn(mp, &out), uenv);
  if (!out) raise_tavrix(-1, nomodel);
  return state().Model(nb::arg("cmodel") = wrap_ptr(out), nb::arg("env") = uenv);
}

namespace {

// Mirrors Python's assert statement: the consistency checks below vanish when the interpreter runs
// with -O.
bool asserts_on() { return !Py_OptimizeFlag; }

}  // namespace

void md::convert_to_fixed(nb::handle self) {
  self.attr("update")();
  nb::object uenv = inst_get(self, "_uenv");
  XRVmodel *mp = model_ptr(self);
  // A true result leaves here before the handle lists are touched, so they are adjusted only after
  // a completed conversion.
  if (end_claimed_call(mp, XRVconverttofixed(mp), uenv)) return;
  nb::object constrs = inst_get(self, "_Model__constrs");
  nb::object cm = inst_get(self, "_cmodel");
  // A list that is None needs no repair here.
  if (!constrs.is_none()) {
    const long num = nb::cast<long>(self.attr("getAttr")("NumConstrs"));
    const long live = nb::cast<long>(inst_get(self, "_Model__liveconstrs"));
    // The list must hold exactly the live rows, because the new handles are appended at the
    // position equal to their row number.
    if (asserts_on() && !(num >= live && (long)nb::len(constrs) == live)) raise_py(PyExc_AssertionError, "");
    if (num != live) {
      nb::list more;
      // The conversion may have added rows at the end. With live = 3 and num = 5, handles for rows
      // 3 and 4 are appended and the live count becomes 5.
      for (long i = live; i < num; ++i) more.append(make_handle(ELEM_CONSTR, cm, (int)i));
      nb::borrow<nb::list>(constrs).extend(more);
      inst_set(self, "_Model__liveconstrs", nb::int_(num));
    }
  }
  const struct {
    const char *list, *count;
  } kinds[] = {{"_Model__sos", "NumSOS"}, {"_Model__genconstrs", "NumGenConstrs"}};
  for (const auto &k : kinds) {
    nb::object lst = inst_get(self, k.list);
    if (lst.is_none()) continue;
    if (asserts_on() && nb::cast<long>(self.attr("getAttr")(k.count)) != 0) raise_py(PyExc_AssertionError, "");
    // Handles the caller may still hold get index -2, so they no longer name a constraint; the
    // model then starts over with a new empty list, leaving the old list object as it was.
    for (nb::handle h : nb::borrow<nb::list>(lst))
      if (is_handle(h)) handle_of(h)->index = -2;
    inst_set(self, k.list, nb::list());
  }
}

namespace {

// ---- feasibility relaxation ---------------------------------------------------------

void check_relaxobjtype(nb::handle t) {
  // Accepts 0 to 2 inclusive. The comparison is done on Python objects, so a value that cannot be
  // ordered against an int raises its own error, which is passed on.
  int lt = PyObject_RichCompareBool(t.ptr(), nb::int_(0).ptr(), Py_LT);
  if (lt < 0) raise_pending();
  int gt = lt ? 0 : PyObject_RichCompareBool(t.ptr(), nb::int_(2).ptr(), Py_GT);
  if (gt < 0) raise_pending();
  if (lt || gt) raise_tavrix(0, "Invalid argument of relaxobjtype");
}

// The index of element `o` of this model for the penalty arrays: a live
// handle of the kind asked for, below `count`.
int relax_index(nb::handle self, nb::handle o, bool var, long count) {
  const bool kind = var ? is_var(o) : is_constr(o);
  if (!kind)
    raise_tavrix(xrv_int("ERROR_INVALID_ARGUMENT"),
                 var ? "feasRelax takes variables of the model in vars" : "feasRelax takes linear constraints of the model in constrs");
  if (!model_owns(self, o)) raise_tavrix(xrv_int("ERROR_NOT_IN_MODEL"), var ? "Variable not in model" : "Constraint not in model");
  // The bound matters because the result is used as a subscript into a penalty vector of exactly
  // count entries.
  const int idx = handle_of(o)->index;
  if (idx < 0 || idx >= count)
    raise_tavrix(xrv_int("ERROR_NOT_IN_MODEL"), var ? "Variable not in model" : "Constraint not in model");
  return idx;
}

double penalty(nb::handle v) {
  double d = PyFloat_AsDouble(v.ptr());
  // PyFloat_AsDouble returns -1.0 both for a real -1 and for a failure; only the pending exception
  // tells them apart.
  if (d == -1.0 && PyErr_Occurred()) raise_pending();
  if (std::isnan(d)) raise_tavrix(xrv_int("ERROR_INVALID_ARGUMENT"), "Penalty values must be numbers, not NaN");
  return d;
}

}  // namespace

// The lengths carry a code: 0 leaves that kind out and passes a null array, a negative value
// relaxes every element at penalty 1, and a positive value is the number of listed elements.
// Unlisted elements then get an infinite penalty.
nb::object md::feasrelax_worker(nb::handle self, nb::handle relaxobjtype, nb::handle minrelax, nb::handle vlen,
                            nb::handle clen, nb::handle vars, nb::handle lbpen, nb::handle ubpen,
                            nb::handle constrs, nb::handle rhspen) {
  const long ocols = nb::cast<long>(self.attr("getAttr")("NumVars"));
  const long orows = nb::cast<long>(self.attr("getAttr")("NumConstrs"));
  const double inf = xrv_double("INFINITY");
  auto cmp0 = [](nb::handle v, int op) {
    int r = PyObject_RichCompareBool(v.ptr(), nb::int_(0).ptr(), op);
    if (r < 0) raise_pending();
    return r == 1;
  };
  // Every element and penalty is checked and converted before the call.
  std::vector<double> plb, pub, prhs;
  if (cmp0(vlen, Py_NE)) {
    const bool given = cmp0(vlen, Py_GT);
    // Example with 4 columns: vars naming columns 1 and 3 with lbpen [2, 5] gives plb = {inf, 2,
    // inf, 5}. With ubpen None, pub stays infinite throughout.
    plb.assign((size_t)ocols, given ? inf : 1.0);
    pub.assign((size_t)ocols, given ? inf : 1.0);
    const long n = given ? nb::cast<long>(vlen) : 0;
    for (int pass = 0; pass < 2; ++pass) {
      nb::handle pens = pass == 0 ? lbpen : ubpen;
      if (pens.is_none()) continue;
      std::vector<double> &dst = pass == 0 ? plb : pub;
      for (long i = 0; i < n; ++i) {
        const double p = penalty(nb::object(pens[nb::int_(i)]));
        // An element listed twice keeps the penalty of its last occurrence.
        dst[(size_t)relax_index(self, nb::object(vars[nb::int_(i)]), true, ocols)] = p;
      }
    }
  }
  if (cmp0(clen, Py_NE)) {
    const bool given = cmp0(clen, Py_GT);
    prhs.assign((size_t)orows, given ? inf : 1.0);
    const long n = given ? nb::cast<long>(clen) : 0;
    // Without rhspen, listed rows keep the infinite penalty they were filled with.
    if (!rhspen.is_none())
      for (long i = 0; i < n; ++i) {
        const double p = penalty(nb::object(rhspen[nb::int_(i)]));
        prhs[(size_t)relax_index(self, nb::object(constrs[nb::int_(i)]), false, orows)] = p;
      }
  }
  const int type = to_c_int(relaxobjtype.ptr());
  const int minr = PyObject_IsTrue(minrelax.ptr());
  if (minr < 0) raise_pending();
  double feasobj = 0.0;
  XRVmodel *mp = model_ptr(self);
  arm_interrupt(mp);  // the least penalty is found by a solve
  int rc = XRVfeasrelax(mp, type, minr, plb.empty() ? nullptr : plb.data(), pub.empty() ? nullptr : pub.data(),
                        prhs.empty() ? nullptr : prhs.data(), &feasobj);
  // The cached lists are dropped before the status is examined, so they are gone even when
  // end_claimed_call raises; model_setup rebuilds them on the ordinary path.
  for (const char *l : {"_Model__vars", "_Model__constrs", "_Model__sos", "_Model__qconstrs", "_Model__genconstrs"})
    inst_set(self, l, nb::none());
  if (end_claimed_call(mp, rc, self)) return nb::float_(feasobj);
  model_setup(self);
  return nb::float_(feasobj);
}

// Turns the two flags into the worker's code, -1 for relaxing everything of a kind and 0 for
// leaving it out. With both false it returns 0 without calling the library, though pending updates
// have been applied.
nb::object md::feasrelax_s(nb::handle self, nb::handle relaxobjtype, nb::handle minrelax, nb::handle vrelax,
                       nb::handle crelax) {
  self.attr("update")();
  check_relaxobjtype(relaxobjtype);
  const int v = PyObject_IsTrue(vrelax.ptr()), c = PyObject_IsTrue(crelax.ptr());
  if (v < 0 || c < 0) raise_pending();
  if (!v && !c) return nb::int_(0);
  return self.attr("_Model__feasrelax")(relaxobjtype, minrelax, nb::int_(v ? -1 : 0), nb::int_(c ? -1 : 0),
                                        nb::none(), nb::none(), nb::none(), nb::none(), nb::none());
}

nb::object md::feasrelax(nb::handle self, nb::handle relaxobjtype, nb::handle minrelax, nb::handle vars,
                     nb::handle lbpen, nb::handle ubpen, nb::handle constrs, nb::handle rhspen) {
  self.attr("update")();
  check_relaxobjtype(relaxobjtype);
  // None counts as length 0, so a penalty list given without its elements passes only if it is
  // empty. Three variables with two lower-bound penalties raise before the worker runs.
  const size_t vlen = vars.is_none() ? 0 : nb::len(vars);
  if (!lbpen.is_none() && nb::len(lbpen) != vlen)
    raise_tavrix(0, "Length of penalty list differs from length of variable list");
  if (!ubpen.is_none() && nb::len(ubpen) != vlen)
    raise_tavrix(0, "Length of penalty list differs from length of variable list");
  const size_t clen = constrs.is_none() ? 0 : nb::len(constrs);
  if (!rhspen.is_none() && nb::len(rhspen) != clen)
    raise_tavrix(0, "Length of penalty list differs from length of constraint list");
  if (vlen == 0 && clen == 0) return nb::int_(0);
  return self.attr("_Model__feasrelax")(relaxobjtype, minrelax, nb::int_(vlen), nb::int_(clen), vars, lbpen, ubpen,
                                        constrs, rhspen);
}

// ---- sub-solve environments ---------------------------------------------------------------

nb::object md::sub_env(nb::handle self, nb::handle num, SubEnvFn fn) {
  // The sign is tested on the Python object, before the conversion to a C int. A null environment
  // from fn is reported as None, not as an error.
  int lt = PyObject_RichCompareBool(num.ptr(), nb::int_(0).ptr(), Py_LT);
  if (lt < 0) raise_pending();
  if (lt) raise_tavrix(-1, "Environment number must be non-negative");
  XRVmodel *mp = model_ptr(self);
  const int n = to_c_int(num.ptr());
  XRVenv *e = fn(mp, n);
  if (!e) return nb::none();
  return state().Env(nb::arg("cenv") = wrap_ptr(e));
}

// Model.tune.
void md::tune(nb::handle self) {
  // Pending changes are applied first, so that tuning works on the model as the caller last left
  // it.
  self.attr("update")();
  XRVmodel *mp = model_ptr(self);
  arm_interrupt(mp);
  end_claimed_call(mp, XRVtunemodel(mp), self);  // the interpreter lock is kept for the whole run
}

// Model.getTuneResult: loads the i-th tuning result into the parameters.
void md::get_tune_result(nb::handle self, nb::handle i) {
  XRVmodel *mp = model_ptr(self);
  const int n = to_c_int(i.ptr());
  int rc = XRVgettuneresult(mp, n);
  if (rc) raise_tavrix(rc, self);
}

}  // namespace tvx
