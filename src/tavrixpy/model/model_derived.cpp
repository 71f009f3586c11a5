// Model methods over whole models: derived models (relax, fixed, presolve,
// dualize, feasibility, linearize, singleScenarioModel) and convertToFixed,
// the feasibility relaxation (feasRelaxS, feasRelax and their worker), the
// environments of concurrent and multi-objective sub-solves, and tuning
// (tune, getTuneResult).
//
// Derived-model failures are raised with the user environment's error text
// (the library records it there as well as on the model).  A disposed model
// is refused before any library call.
#include "model/model.h"

#include <cmath>
#include <vector>

namespace tvx {

namespace {

typedef int (*DeriveFn)(XRVmodel *, XRVmodel **);

nb::object derive(nb::handle self, DeriveFn fn, const char *nomodel, bool update) {
  if (update) self.attr("update")();
  XRVmodel *mp = model_ptr(self);
  XRVmodel *out = nullptr;
  nb::object uenv = inst_get(self, "_uenv");
  int rc = fn(mp, &out);
  if (rc) raise_tavrix(rc, uenv);
  if (!out) raise_tavrix(-1, nomodel);
  return state().Model(nb::arg("cmodel") = wrap_ptr(out), nb::arg("env") = uenv);
}

bool asserts_on() { return !Py_OptimizeFlag; }

void convert_to_fixed(nb::handle self) {
  self.attr("update")();
  nb::object uenv = inst_get(self, "_uenv");
  int rc = XRVconverttofixed(model_ptr(self));
  if (rc) raise_tavrix(rc, uenv);
  nb::object constrs = inst_get(self, "_Model__constrs");
  nb::object cm = inst_get(self, "_cmodel");
  if (!constrs.is_none()) {
    const long num = nb::cast<long>(self.attr("getAttr")("NumConstrs"));
    const long live = nb::cast<long>(inst_get(self, "_Model__liveconstrs"));
    if (asserts_on() && !(num >= live && (long)nb::len(constrs) == live)) raise_py(PyExc_AssertionError, "");
    if (num != live) {
      nb::list more;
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
    for (nb::handle h : nb::borrow<nb::list>(lst))
      if (is_handle(h)) handle_of(h)->index = -2;
    inst_set(self, k.list, nb::list());
  }
}

// ---- feasibility relaxation ---------------------------------------------------------

void check_relaxobjtype(nb::handle t) {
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
  const int idx = handle_of(o)->index;
  if (idx < 0 || idx >= count)
    raise_tavrix(xrv_int("ERROR_NOT_IN_MODEL"), var ? "Variable not in model" : "Constraint not in model");
  return idx;
}

double penalty(nb::handle v) {
  double d = PyFloat_AsDouble(v.ptr());
  if (d == -1.0 && PyErr_Occurred()) raise_pending();
  if (std::isnan(d)) raise_tavrix(xrv_int("ERROR_INVALID_ARGUMENT"), "Penalty values must be numbers, not NaN");
  return d;
}

nb::object feasrelax_worker(nb::handle self, nb::handle relaxobjtype, nb::handle minrelax, nb::handle vlen,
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
    plb.assign((size_t)ocols, given ? inf : 1.0);
    pub.assign((size_t)ocols, given ? inf : 1.0);
    const long n = given ? nb::cast<long>(vlen) : 0;
    for (int pass = 0; pass < 2; ++pass) {
      nb::handle pens = pass == 0 ? lbpen : ubpen;
      if (pens.is_none()) continue;
      std::vector<double> &dst = pass == 0 ? plb : pub;
      for (long i = 0; i < n; ++i) {
        const double p = penalty(nb::object(pens[nb::int_(i)]));
        dst[(size_t)relax_index(self, nb::object(vars[nb::int_(i)]), true, ocols)] = p;
      }
    }
  }
  if (cmp0(clen, Py_NE)) {
    const bool given = cmp0(clen, Py_GT);
    prhs.assign((size_t)orows, given ? inf : 1.0);
    const long n = given ? nb::cast<long>(clen) : 0;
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
  int rc = XRVfeasrelax(model_ptr(self), type, minr, plb.empty() ? nullptr : plb.data(),
                        pub.empty() ? nullptr : pub.data(), prhs.empty() ? nullptr : prhs.data(), &feasobj);
  for (const char *l : {"_Model__vars", "_Model__constrs", "_Model__sos", "_Model__qconstrs", "_Model__genconstrs"})
    inst_set(self, l, nb::none());
  if (rc) raise_tavrix(rc, self);
  model_setup(self);
  return nb::float_(feasobj);
}

nb::object feasrelax_s(nb::handle self, nb::handle relaxobjtype, nb::handle minrelax, nb::handle vrelax,
                       nb::handle crelax) {
  self.attr("update")();
  check_relaxobjtype(relaxobjtype);
  const int v = PyObject_IsTrue(vrelax.ptr()), c = PyObject_IsTrue(crelax.ptr());
  if (v < 0 || c < 0) raise_pending();
  if (!v && !c) return nb::int_(0);
  return self.attr("_Model__feasrelax")(relaxobjtype, minrelax, nb::int_(v ? -1 : 0), nb::int_(c ? -1 : 0),
                                        nb::none(), nb::none(), nb::none(), nb::none(), nb::none());
}

nb::object feasrelax(nb::handle self, nb::handle relaxobjtype, nb::handle minrelax, nb::handle vars,
                     nb::handle lbpen, nb::handle ubpen, nb::handle constrs, nb::handle rhspen) {
  self.attr("update")();
  check_relaxobjtype(relaxobjtype);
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

typedef XRVenv *(*SubEnvFn)(XRVmodel *, int);

nb::object sub_env(nb::handle self, nb::handle num, SubEnvFn fn) {
  int lt = PyObject_RichCompareBool(num.ptr(), nb::int_(0).ptr(), Py_LT);
  if (lt < 0) raise_pending();
  if (lt) raise_tavrix(-1, "Environment number must be non-negative");
  XRVmodel *mp = model_ptr(self);
  const int n = to_c_int(num.ptr());
  XRVenv *e = fn(mp, n);
  if (!e) return nb::none();
  return state().Env(nb::arg("cenv") = wrap_ptr(e));
}

}  // namespace

void init_model_derived(nb::handle cls) {
  struct Derived {
    const char *name;
    DeriveFn fn;
    const char *nomodel;
    bool update;
    const char *doc;
  };
  static const Derived kDerived[] = {
      {"relax", &XRVrelaxmodel, "Failed to create relaxation", false,
       "ROUTINE:\n  relax()\n\nPURPOSE:\n  Return the relaxed version of the MIP model, in which all integrality\n"
       "  restrictions, SOS constraints, semi-continuous and semi-integer restrictions\n"
       "  are relaxed and general constraints are removed.\n\nARGUMENTS:\n  None.\n\n"
       "RETURN VALUE:\n  A new, relaxed model.\n\nEXAMPLE:\n  r = model.relax()\n\n"
       "NOTES:\n  For a continuous model the result is the same as a copy.\n"},
      {"fixed", &XRVfixmodel, "Failed to create fixed model", false,
       "ROUTINE:\n  fixed()\n\nPURPOSE:\n  Return the fixed version of the MIP model.\n\nARGUMENTS:\n  None.\n\n"
       "RETURN VALUE:\n  A new model, containing the fixed version of the MIP model.\n\n"
       "EXAMPLE:\n  f = model.fixed()\n"},
      {"presolve", &XRVpresolvemodel, "Unable to create presolved model", true,
       "ROUTINE:\n  presolve()\n\nPURPOSE:\n  Return the presolved version of the model.\n\nARGUMENTS:\n  None.\n\n"
       "RETURN VALUE:\n  A new model, containing the presolved version of the original model.\n\n"
       "EXAMPLE:\n  p = model.presolve()\n"},
      {"dualize", &XRVdualmodel, "Unable to create dual model", true,
       "ROUTINE:\n  dualize()\n\nPURPOSE:\n  Return the dual version of the model.\n\nARGUMENTS:\n  None.\n\n"
       "RETURN VALUE:\n  A new model, containing the dual version of the original model.\n\n"
       "EXAMPLE:\n  d = model.dualize()\n"},
      {"feasibility", &XRVfeasibility, "Failed to create feasibility model", false,
       "ROUTINE:\n  feasibility()\n\nPURPOSE:\n  Return the feasibility version of the MIP model.\n\nARGUMENTS:\n  None.\n\n"
       "RETURN VALUE:\n  A copy of the given model with a cancelled objective function.\n\n"
       "EXAMPLE:\n  f = model.feasibility()\n"},
      {"linearize", &XRVlinearizemodel, "Failed to create linearized model", false,
       "ROUTINE:\n  linearize()\n\nPURPOSE:\n  Return the linearized version of the MIQP model.\n\nARGUMENTS:\n  None.\n\n"
       "RETURN VALUE:\n  A new model, containing the linearized version of the original model.\n\n"
       "EXAMPLE:\n  l = model.linearize()\n"},
      {"singleScenarioModel", &XRVsinglescenariomodel, "Failed to create single scenario model", false,
       "ROUTINE:\n  singleScenarioModel()\n\nPURPOSE:\n  Return a model that represents a single scenario of the multi-scenario\n"
       "  MIP model, chosen by the \"ScenarioNumber\" parameter.\n\nARGUMENTS:\n  None.\n\n"
       "RETURN VALUE:\n  A copy of the single scenario model chosen by the \"ScenarioNumber\"\n  parameter.\n\n"
       "EXAMPLE:\n  model.params.ScenarioNumber = 1\n  s = model.singleScenarioModel()\n"},
  };
  for (const Derived &d : kDerived) {
    const Derived *dp = &d;
    method(cls, d.name, [dp](nb::handle self) { return derive(self, dp->fn, dp->nomodel, dp->update); }, d.doc);
  }
  method(cls, "convertToFixed", &convert_to_fixed,
         "ROUTINE:\n  convertToFixed()\n\nPURPOSE:\n  Convert MIP model in-place to its fixed equivalent.\n\n"
         "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  None\n\nEXAMPLE:\n  model.convertToFixed()\n");

  method(cls, "_Model__feasrelax", &feasrelax_worker, na("relaxobjtype"), na("minrelax"), na("vlen"),
         na("clen"), na("vars"), na("lbpen"), na("ubpen"), na("constrs"), na("rhspen"));
  method(cls, "feasRelaxS", &feasrelax_s, na("relaxobjtype"), na("minrelax"), na("vrelax"), na("crelax"),
         "ROUTINE:\n  feasRelaxS(relaxobjtype, minrelax, vrelax, crelax)\n\n"
         "PURPOSE:\n  Perform a feasibility relaxation on the model.  Add penalty\n"
         "  variables and a penalty objective.  See feasRelax() for a version that\n"
         "  takes penalties per variable and constraint.\n\n"
         "ARGUMENTS:\n  relaxobjtype (int): The cost function: linear (0), quadratic (1) or\n"
         "    cardinality (2).\n  minrelax (bool): Whether to find the minimal relaxation.\n"
         "  vrelax (bool): Whether variable bounds can be relaxed.\n"
         "  crelax (bool): Whether constraints can be relaxed.\n\n"
         "RETURN VALUE:\n  The objective value of the relaxation model if minimal relaxation is\n"
         "  enforced, 0 otherwise.\n\nEXAMPLE:\n  model.feasRelaxS(0, False, True, True)\n");
  method(cls, "feasRelax", &feasrelax, na("relaxobjtype"), na("minrelax"), na("vars"), na("lbpen"), na("ubpen"),
         na("constrs"), na("rhspen"),
         "ROUTINE:\n  feasRelax(relaxobjtype, minrelax, vars, lbpen, ubpen, constrs, rhspen)\n\n"
         "PURPOSE:\n  Perform a feasibility relaxation on the model.  Add penalty\n"
         "  variables and a penalty objective.  See feasRelaxS() for a simpler\n"
         "  version with penalty 1 for every bound and constraint.\n\n"
         "ARGUMENTS:\n  relaxobjtype (int): The cost function: linear (0), quadratic (1) or\n"
         "    cardinality (2).\n  minrelax (bool): Whether to find the minimal relaxation.\n"
         "  vars (list of Var): Variables whose bounds can be relaxed.\n"
         "  lbpen (list of float): Penalties for relaxing the lower bounds.\n"
         "  ubpen (list of float): Penalties for relaxing the upper bounds.\n"
         "  constrs (list of Constr): Constraints that can be relaxed.\n"
         "  rhspen (list of float): Penalties for relaxing the constraints.\n\n"
         "RETURN VALUE:\n  The objective value of the relaxation model if minimal relaxation is\n"
         "  enforced, 0 otherwise.\n\n"
         "EXAMPLE:\n  model.feasRelax(1, False, None, None, None, model.getConstrs(), [1.0] * model.NumConstrs)\n");

  method(cls, "getConcurrentEnv", [](nb::handle self, nb::handle num) { return sub_env(self, num, &XRVgetconcurrentenv); },
         na("num"),
         "ROUTINE:\n  getConcurrentEnv(num)\n\nPURPOSE:\n  Retrieve a concurrent environment.  The environments are numbered 0\n"
         "  through n-1; parameters set on environment i steer concurrent thread i.\n\n"
         "ARGUMENTS:\n  num: Concurrent environment number.\n\nRETURN VALUE:\n  An Env object.\n\n"
         "EXAMPLE:\n  env0 = model.getConcurrentEnv(0)\n  env0.setParam('Method', 1)\n");
  method(cls, "discardConcurrentEnvs", [](nb::handle self) { XRVdiscardconcurrentenvs(model_ptr(self)); },
         "ROUTINE:\n  discardConcurrentEnvs()\n\nPURPOSE:\n  Discard the concurrent environments made by getConcurrentEnv() and\n"
         "  restore the default behavior of the concurrent optimizer.\n\n"
         "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.discardConcurrentEnvs()\n");
  method(cls, "getMultiobjEnv", [](nb::handle self, nb::handle num) { return sub_env(self, num, &XRVgetmultiobjenv); },
         na("num"),
         "ROUTINE:\n  getMultiobjEnv(num)\n\nPURPOSE:\n  Retrieve a multiobj environment.  The environments are numbered 0\n"
         "  through n-1; parameters set on environment i steer the solve of the\n"
         "  i-th objective priority.\n\n"
         "ARGUMENTS:\n  num: Multiobj environment number.\n\nRETURN VALUE:\n  An Env object.\n\n"
         "EXAMPLE:\n  env0 = model.getMultiobjEnv(0)\n  env0.setParam('TimeLimit', 10)\n");
  method(cls, "discardMultiobjEnvs", [](nb::handle self) { XRVdiscardmultiobjenvs(model_ptr(self)); },
         "ROUTINE:\n  discardMultiobjEnvs()\n\nPURPOSE:\n  Discard the multiobj environments made by getMultiobjEnv() and\n"
         "  restore the default behavior of the multi-objective optimizer.\n\n"
         "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.discardMultiobjEnvs()\n");

  method(cls, "tune", [](nb::handle self) {
    self.attr("update")();
    XRVmodel *mp = model_ptr(self);
    XRVsetsignal(mp);
    int rc = XRVtunemodel(mp);  // the interpreter lock is kept for the whole run
    if (rc) raise_tavrix(rc, self);
  }, "ROUTINE:\n  tune()\n\nPURPOSE:\n  Tune parameter settings\n\nARGUMENTS:\n  None.\n\nRETURN VALUE:\n  None.\n\n"
     "EXAMPLE:\n  model.tune()\n");
  method(cls, "getTuneResult", [](nb::handle self, nb::handle i) {
    XRVmodel *mp = model_ptr(self);
    const int n = to_c_int(i.ptr());
    int rc = XRVgettuneresult(mp, n);
    if (rc) raise_tavrix(rc, self);
  }, na("i"),
     "ROUTINE:\n  getTuneResult(i)\n\nPURPOSE:\n  Retrieve tuned parameter settings.\n\nARGUMENTS:\n  i: Tuning result number.\n\n"
     "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.tune()\n  model.getTuneResult(0)\n");
}

}  // namespace tvx
