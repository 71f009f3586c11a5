// What Python sees of Model: the class, its member order, and the members
// for its life cycle, element lists, attributes, parameters, files, derived
// models and reports; the building, general-constraint and solving members
// are bound by model_build_bind.cpp, model_genconstr_bind.cpp and
// model_solve_bind.cpp.  Names, signatures and help texts only; the logic
// is in the files named in model_impl.h.
#include "model/model_impl.h"

#include <string>

namespace tvx {

// These four are defined in other source files and add their members to the class they are given.
// init_model has to call them before reorder_model_class, which raises for a name of kOrder that
// the class does not have.
void init_model_build(nb::handle cls);
void init_model_solve(nb::handle cls);
void init_model_genconstr(nb::handle cls);
void init_model_matrix(nb::handle cls);

namespace {

// The members of Model in their definition order.
const char *const kOrder[] = {
    "__new__", "__init__", "__dir__", "__del__", "dispose", "_typename", "_typeenum", "close",
    "__enter__", "__exit__", "__repr__",
    "_Model__indexname", "_Model__genexpr_key", "_Model__listify",
    "_splitlongmessage", "display", "__getattr__", "__setattr__", "_Model__setup", "_Model__getVar",
    "_Model__getConstr", "_Model__getSOS", "_Model__getQConstr", "_Model__getGenConstr", "_owns",
    "_Model__isAttrAvailable", "getVars", "getConstrs", "getJSONSolution", "getSOSs", "getQConstrs",
    "getGenConstrs", "getVarByName", "getConstrByName",
    "getConcurrentEnv", "discardConcurrentEnvs", "getMultiobjEnv", "discardMultiobjEnvs", "optimize",
    "optimizeBatch", "computeIIS", "tune", "getTuneResult",
    "remove", "_removeone", "reset", "update", "copy", "write", "getParamInfo",
    "setObjective", "setObjectiveN", "getObjective", "setPWLObj", "getPWLObj",
    "setParam", "resetParams", "read", "getAttr", "setAttr", "prefetchAttr", "message",
    "relax", "fixed", "convertToFixed", "presolve", "dualize", "feasibility", "linearize",
    "singleScenarioModel", "_Model__feasrelax", "feasRelaxS", "feasRelax", "printAttr", "_getConstrName",
    "printQuality", "printStats",
    "addVar", "addVars", "addMVar", "addLConstr", "_Model__addConstr", "_addNDConstr", "_addNDQConstr",
    "addConstr", "addQConstr", "addRange", "addConstrs",
    "_createX", "_nd_indexed_names", "addMConstr", "addMQConstr", "getA", "getQ", "_v811_setMObjective",
    "setMObjective", "addSOS",
    "addGenConstrMax", "addGenConstrMin", "addGenConstrAbs", "addGenConstrAnd", "addGenConstrOr",
    "addGenConstrNorm", "addGenConstrIndicator", "_addSingleGenConstrIndicator",
    "_addNDGenConstrIndicator", "addGenConstrPWL", "addGenConstrPoly", "addGenConstrExp",
    "addGenConstrLogistic", "addGenConstrExpA", "addGenConstrLog", "addGenConstrLogA", "addGenConstrPow",
    "addGenConstrSin", "addGenConstrCos", "addGenConstrTan",
    "getCoeff", "chgCoeff", "getCol", "getRow", "getSOS", "getQCRow",
    "getGenConstrMax", "getGenConstrMin", "getGenConstrAbs", "getGenConstrAnd", "getGenConstrOr",
    "getGenConstrNorm", "getGenConstrIndicator", "getGenConstrPWL", "getGenConstrPoly", "getGenConstrExp",
    "getGenConstrExpA", "getGenConstrLog", "getGenConstrLogA", "getGenConstrPow", "getGenConstrLogistic",
    "getGenConstrSin", "getGenConstrCos", "getGenConstrTan",
    "terminate", "singularVectors", "cbProceed", "cbStopOneMultiObj", "cbGet", "_map_coldata_to_vars",
    "cbGetNodeRel", "cbGetSolution", "cbSetSolution", "cbUseSolution", "cbCut", "cbLazy", "_cbCutOrLazy",
    "_Model__getupdatemode",
};

// Model.__listify: the index sets of addVars turned into keys, and keyword
// values spread over them.
nb::object make_listify_class(nb::handle scope) {
  nb::object cls = make_class("__listify", nb::make_tuple(nb::handle(reinterpret_cast<PyObject *>(&PyBaseObject_Type))),
                              nullptr, "Model._Model__listify");
  // The instance carries its state in plain attributes: the key list, the keyword dict and the
  // number of keys. listify reads the first two back, so __init__ has to run before it.
  method(cls, "__init__", [](nb::handle self, nb::args indexes, nb::kwargs kwargs) {
    nb::list keys = make_keys(indexes);
    self.attr("index") = keys;
    self.attr("kwargs") = kwargs;
    self.attr("len") = nb::int_(nb::len(keys));
  }, na("indexes"), na("kwargs"));
  // Uses nothing of the instance; it is the same recursion that listify_obj applies to iterable
  // values.
  method(cls, "flatten", [](nb::handle, nb::object x) { return flatten(x); }, na("x"));
  // The attributes are read again at each call. `index` has to stay a list and `kwargs` a dict,
  // because listify_obj reads both through the C API for exactly those types. `arg` is the keyword
  // looked up, and `dflt` stands in for a missing keyword or a missing dict entry.
  method(cls, "listify", [](nb::handle self, nb::object arg, nb::object dflt) {
    return listify_obj(self.attr("index"), self.attr("kwargs"), arg, dflt);
  }, na("arg"), na("default"));
  (void)scope;
  return cls;
}

void init_model_members(nb::handle cls) {
  // The attribute name is spelled out in its mangled form. Python turns `self.__listify` inside
  // the body of a class named Model into `self._Model__listify`, but does nothing of the kind for
  // names set from C++. The same holds for the other `_Model__` names bound here.
  nb::setattr(cls, "_Model__listify", make_listify_class(cls));
}

// A copy of `cls` whose namespace lists the members in definition order.
nb::object reorder_model_class(nb::handle cls) {
  // A class's `__dict__` is a read-only proxy; its copy() gives a plain dict, which the C dict
  // functions used below can read.
  nb::dict src = nb::borrow<nb::dict>(nb::steal(PyObject_GetAttrString(cls.ptr(), "__dict__")).attr("copy")());
  // Python keeps the order in which a class namespace was filled, so the order of insertion here
  // becomes the member order of the new class.
  nb::dict ns;
  // These three go first, ahead of the members, and one that is absent is skipped.
  for (const char *k : {"__module__", "__qualname__", "__doc__"})
    if (PyObject *v = PyDict_GetItemString(src.ptr(), k)) ns[k] = nb::handle(v);
  for (const char *k : kOrder) {
    PyObject *v = PyDict_GetItemString(src.ptr(), k);
    // A member renamed or dropped in a binding without the same change in kOrder stops the set-up
    // of the module here, with the name in the message.
    if (!v) raise_py(PyExc_RuntimeError, std::string("Model member missing: ") + k);
    ns[k] = nb::handle(v);
  }
  // Members that kOrder does not list still reach the new class, after the listed ones. A binding
  // missing from the table therefore shows up as a wrong position, not as an error.
  for (auto kv : src) {
    std::string k = pystr(kv.first);
    // These two descriptors belong to the first class and would refuse instances of the new one.
    // type() makes fresh ones for the class it creates.
    if (k == "__dict__" || k == "__weakref__") continue;
    // Entries already placed keep their position and value; this adds the remainder.
    if (PyDict_Contains(ns.ptr(), kv.first.ptr()) == 0) ns[kv.first] = kv.second;
  }
  // The functions keep the class they were made in as their scope (for
  // their qualified names), so that class stays alive with the module.
  static nb::object first;
  first = nb::borrow(cls);
  nb::object type = nb::borrow(reinterpret_cast<PyObject *>(&PyType_Type));
  // Calling type() makes a separate class, not a changed `cls`: neither is a subclass of the
  // other, so an instance of one fails isinstance for the other. The caller has to go on with the
  // returned class.
  return type("Model", nb::make_tuple(nb::handle(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), ns);
}

// Binds the members that derive models, relax for feasibility, hand out sub-environments and tune.
// The derivations without arguments differ just in data, so they come from one table and share
// md::derive.
void init_model_derived(nb::handle cls) {
  struct Derived {
    const char *name;
    // The library function that md::derive is to use; all table entries share this one signature.
    md::DeriveFn fn;
    // The error text handed to md::derive, worded for the operation.
    const char *nomodel;
    // Handed to md::derive unchanged; true for presolve and dualize, false for the other five.
    bool update;
    const char *doc;
  };
  // The table has to be static: the bound functions keep pointers to its entries and run long
  // after this function has returned.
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
    // The lambda captures this pointer by value, so each method keeps its own entry: `relax` goes
    // on using the first one after the loop has moved on to `fixed`.
    const Derived *dp = &d;
    method(cls, d.name, [dp](nb::handle self) { return md::derive(self, dp->fn, dp->nomodel, dp->update); }, d.doc);
  }
  // Not a table entry, because it works on the model in place and returns None instead of a new
  // model.
  method(cls, "convertToFixed", &md::convert_to_fixed,
         "ROUTINE:\n  convertToFixed()\n\nPURPOSE:\n  Convert MIP model in-place to its fixed equivalent.\n\n"
         "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  None\n\nEXAMPLE:\n  model.convertToFixed()\n");

  // Takes the two list lengths as arguments of their own, `vlen` and `clen`, next to the lists.
  // The leading underscore in its bound name marks it as internal, and it carries no help text,
  // unlike the two public methods that follow.
  method(cls, "_Model__feasrelax", &md::feasrelax_worker, na("relaxobjtype"), na("minrelax"), na("vlen"),
         na("clen"), na("vars"), na("lbpen"), na("ubpen"), na("constrs"), na("rhspen"));
  method(cls, "feasRelaxS", &md::feasrelax_s, na("relaxobjtype"), na("minrelax"), na("vrelax"), na("crelax"),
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
  method(cls, "feasRelax", &md::feasrelax, na("relaxobjtype"), na("minrelax"), na("vars"), na("lbpen"), na("ubpen"),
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

  // This and getMultiobjEnv share md::sub_env and differ in the library function they pass. `num`
  // goes through as the Python object, so its conversion is left to md::sub_env.
  method(cls, "getConcurrentEnv",
         [](nb::handle self, nb::handle num) { return md::sub_env(self, num, &XRVgetconcurrentenv); },
         na("num"),
         "ROUTINE:\n  getConcurrentEnv(num)\n\nPURPOSE:\n  Retrieve a concurrent environment.  The environments are numbered 0\n"
         "  through n-1; parameters set on environment i steer concurrent thread i.\n\n"
         "ARGUMENTS:\n  num: Concurrent environment number.\n\nRETURN VALUE:\n  An Env object.\n\n"
         "EXAMPLE:\n  env0 = model.getConcurrentEnv(0)\n  env0.setParam('Method', 1)\n");
  // model_ptr raises the error for a disposed model before the library function is entered, so no
  // null pointer from a disposed model gets that far.
  method(cls, "discardConcurrentEnvs", [](nb::handle self) { XRVdiscardconcurrentenvs(model_ptr(self)); },
         "ROUTINE:\n  discardConcurrentEnvs()\n\nPURPOSE:\n  Discard the concurrent environments made by getConcurrentEnv() and\n"
         "  restore the default behavior of the concurrent optimizer.\n\n"
         "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.discardConcurrentEnvs()\n");
  method(cls, "getMultiobjEnv",
         [](nb::handle self, nb::handle num) { return md::sub_env(self, num, &XRVgetmultiobjenv); },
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

  method(cls, "tune", &md::tune,
         "ROUTINE:\n  tune()\n\nPURPOSE:\n  Tune parameter settings\n\nARGUMENTS:\n  None.\n\nRETURN VALUE:\n  None.\n\n"
         "EXAMPLE:\n  model.tune()\n");
  method(cls, "getTuneResult", &md::get_tune_result, na("i"),
         "ROUTINE:\n  getTuneResult(i)\n\nPURPOSE:\n  Retrieve tuned parameter settings.\n\nARGUMENTS:\n  i: Tuning result number.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.tune()\n  model.getTuneResult(0)\n");
}

void init_model_reports(nb::handle cls) {
  // With `obj` left out the function receives None, so display() can be called without an
  // argument.
  method(cls, "display", &md::display, na("obj") = nb::none());
  // The default filter is the wildcard that matches any name, so leaving it out restricts nothing.
  method(cls, "printAttr", &md::print_attr, na("attrname"), na("filter") = "*",
         "ROUTINE:\n  printAttr(attrname, filter)\n\nPURPOSE:\n  Print model attribute data.\n\n"
         "ARGUMENTS:\n  attrname: Name of the attribute, or a list of names (of one kind of\n"
         "    element); only non-zero numerical entries are printed.\n"
         "  filter (optional): A wildcard pattern for the element names to print.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.printAttr('X')\n  model.printAttr(['LB', 'UB'], 'x*')\n");
  method(cls, "_getConstrName", &md::get_constr_name, na("index"));
  method(cls, "printQuality", &md::print_quality,
         "ROUTINE:\n  printQuality()\n\nPURPOSE:\n  Print solution quality statistics.\n\nARGUMENTS:\n  None.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.optimize()\n  model.printQuality()\n");
  method(cls, "printStats", &md::print_stats,
         "ROUTINE:\n  printStats()\n\nPURPOSE:\n  Print model statistics.\n\nARGUMENTS:\n  None.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.printStats()\n");
}

}  // namespace

// Sets up Model in three stages: the Python modules its code looks up are bound, a first class is
// filled with members by this function and its helpers, and a reordered copy of that class is
// published. Nothing may be added to the first class after the copy is made.
void init_model(nb::module_ &m) {
  nb::object imp = nb::module_::import_("builtins").attr("__import__");
  // Bound under their own names, so that native code can fetch them with global(). The constraint
  // keys of addConstrs, for example, are found with `re` and `dis` taken this way.
  for (const char *mod : {"types", "gc", "itertools", "re", "dis", "numbers"})
    bind(mod, nb::module_::import_(mod));
  nb::object sio;
  try {
    // `StringIO` is the module name of Python 2. Python 3 raises ModuleNotFoundError here, a
    // subclass of ImportError, and the class then comes from `io`.
    sio = nb::module_::import_("StringIO").attr("StringIO");
  } catch (nb::python_error &e) {
    // An AttributeError covers a module of that name without the class, such as an unrelated one
    // on the import path. Any other error is passed on.
    if (!e.matches(PyExc_ImportError) && !e.matches(PyExc_AttributeError)) throw;
    sio = nb::module_::import_("io").attr("StringIO");
  }
  // genexpr_key_data makes an instance of this to capture the listing of a generator's code, from
  // which it takes the order of the loop variables.
  bind("XRVStringIO", sio);

  // This class is provisional: it collects the members in the order the bindings happen to run,
  // and reorder_model_class replaces it below.
  nb::object cls = make_class("Model", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))),
      "Tavrix model object.  Commonly used methods include:\n"
      "  addVar(), addVars(), addConstr(), setObjective(), optimize(), update(),\n"
      "  getVars(), getConstrs(), getAttr(), setAttr(), dispose().\n\n"
      "Model attributes are read and set as ordinary attributes (e.g.,\n"
      "model.ObjVal, model.ModelSense = XRV.MAXIMIZE).  Use help(XRV.attr) for\n"
      "the list of attributes.");
  // Python calls `__new__` with the class as an explicit first argument, hence the static binding
  // and the `cls` parameter.
  static_method(cls, "__new__", &md::model_new, na("cls"), na("args"), na("kwargs"));
  // Each argument has a default, so Model() works without any.
  method(cls, "__init__", &md::model_init, na("name") = "", na("env") = nb::none(), na("cmodel") = nb::none());
  method(cls, "dispose", &md::model_dispose,
         "ROUTINE:\n  dispose()\n\nPURPOSE:\n  Free all resources associated with this Model object.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.dispose()\n");
  // Goes through the attribute `dispose`, not straight to md::model_dispose, so that a subclass
  // with its own dispose() has it run by close() as well.
  method(cls, "close", [](nb::handle self) -> nb::object { return self.attr("dispose")(); },
         "ROUTINE:\n  close()\n\nPURPOSE:\n  Synonymous to Model.dispose().\n");
  // Destruction takes the same path: `__del__` calls close, which calls dispose. A model closed
  // explicitly or by a `with` block gets here once more when it is destroyed, so dispose has to
  // put up with repeated calls.
  method(cls, "__del__", [](nb::handle self) { self.attr("close")(); });
  // Returns the model itself, so `with Model() as m` binds the same object that `__exit__` later
  // closes.
  method(cls, "__enter__", [](nb::handle self) { return nb::borrow(self); });
  // The exception details are ignored: the model is closed whether the block ended normally or by
  // an error.
  method(cls, "__exit__", [](nb::handle self, nb::handle, nb::handle, nb::handle) {
    self.attr("close")();
    // A false result tells Python to let an exception from the block go on; a true one would
    // swallow it.
    return false;
  }, na("exc_type"), na("exc_value"), na("traceback"));
  method(cls, "__repr__", &md::model_repr);
  // Both properties return constants without touching the instance, so they also answer for a
  // disposed model.
  ro_property(cls, "_typename", [](nb::handle) { return "Model"; });
  ro_property(cls, "_typeenum", [](nb::handle) { return 0; });

  method(cls, "_Model__setup", [](nb::handle self, nb::object empty) {
    model_setup(self, PyObject_IsTrue(empty.ptr()) == 1);
  }, na("empty") = false);
  // One row per element kind: the method's name, the model's list it reads, and its argument's
  // name. The argument names differ by kind (`j`, `i`, `s`) and matter to callers that pass the
  // index by keyword.
  const struct {
    const char *method, *list, *arg;
  } getters[] = {{"_Model__getVar", "_Model__vars", "j"},
                 {"_Model__getConstr", "_Model__constrs", "i"},
                 {"_Model__getSOS", "_Model__sos", "s"},
                 {"_Model__getQConstr", "_Model__qconstrs", "i"},
                 {"_Model__getGenConstr", "_Model__genconstrs", "i"}};
  for (const auto &g : getters) {
    // The table is local to this function, so the lambda must not keep a reference to the row. The
    // copied pointer stays valid because it points to a string literal, which lives as long as the
    // program.
    const char *ln = g.list;
    method(cls, g.method, [ln](nb::handle self, nb::handle i) { return md::getbyindex(self, ln, i); }, na(g.arg));
  }
  // Variables and linear constraints go through getlist_live, which is given the name of a second
  // instance entry besides the handle list. The other three kinds use getlist_indexed and have
  // just the one list.
  method(cls, "getVars", [](nb::handle self) { return md::getlist_live(self, "_Model__vars", "_Model__livevars"); },
         "ROUTINE:\n  getVars()\n\nPURPOSE:\n  Retrieve the list of variables in the model.\n\n"
         "RETURN VALUE:\n  A list of Var objects.\n\nEXAMPLE:\n  vars = model.getVars()\n");
  method(cls, "getConstrs",
         [](nb::handle self) { return md::getlist_live(self, "_Model__constrs", "_Model__liveconstrs"); },
         "ROUTINE:\n  getConstrs()\n\nPURPOSE:\n  Retrieve the list of linear constraints in the model.\n\n"
         "RETURN VALUE:\n  A list of Constr objects.\n\nEXAMPLE:\n  constrs = model.getConstrs()\n");
  method(cls, "getSOSs", [](nb::handle self) { return md::getlist_indexed(self, "_Model__sos"); },
         "ROUTINE:\n  getSOSs()\n\nPURPOSE:\n  Retrieve the list of SOS constraints in the model.\n");
  method(cls, "getQConstrs", [](nb::handle self) { return md::getlist_indexed(self, "_Model__qconstrs"); },
         "ROUTINE:\n  getQConstrs()\n\nPURPOSE:\n  Retrieve the list of quadratic constraints in the model.\n");
  method(cls, "getGenConstrs", [](nb::handle self) { return md::getlist_indexed(self, "_Model__genconstrs"); },
         "ROUTINE:\n  getGenConstrs()\n\nPURPOSE:\n  Retrieve the list of general constraints in the model.\n");
  // The flag selects the kind: true looks among the variables, false, as in getConstrByName, among
  // the linear constraints.
  method(cls, "getVarByName", [](nb::handle self, nb::handle name) { return md::getbyname(self, name, true); },
         na("name"),
         "ROUTINE:\n  getVarByName(name)\n\nPURPOSE:\n  Retrieve a variable by name.\n\n"
         "ARGUMENTS:\n  name: Name of the variable.\n\nRETURN VALUE:\n  A Var object, or None.\n");
  method(cls, "getConstrByName", [](nb::handle self, nb::handle name) { return md::getbyname(self, name, false); },
         na("name"),
         "ROUTINE:\n  getConstrByName(name)\n\nPURPOSE:\n  Retrieve a linear constraint by name.\n\n"
         "ARGUMENTS:\n  name: Name of the constraint.\n\nRETURN VALUE:\n  A Constr object, or None.\n");
  method(cls, "_owns", &md::owns_object, na("object"));

  method(cls, "remove", &md::remove_items, na("items"),
         "ROUTINE:\n  remove(items)\n\nPURPOSE:\n  Remove variables or constraints of any kind from the model.\n\n"
         "ARGUMENTS:\n  items: A Var, Constr, SOS, QConstr or GenConstr, a matrix handle, or a\n"
         "    list, tuple or dict of them (a dict's values are removed, not its keys).\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.remove(model.getVars()[0])\n");
  // Takes one item, where `remove` also takes containers of them.
  method(cls, "_removeone", &md::removeone, na("item"));
  method(cls, "update", [](nb::handle self) { model_update(self); },
         "ROUTINE:\n  update()\n\nPURPOSE:\n  Process any pending model modifications.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.update()\n\n"
         "NOTES:\n  Model changes are handled lazily: they take effect at the next update()\n"
         "  or optimize().\n");
  method(cls, "reset", &md::model_reset, na("clearall") = 0,
         "ROUTINE:\n  reset(clearall=0)\n\nPURPOSE:\n  Discard any solution information, so that the next optimize()\n"
         "  starts from scratch.\n\nARGUMENTS:\n  clearall: Also clear additional information such as MIP starts,\n"
         "    variable hints, branching priorities, lazy flags and partitions.\n\n"
         "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  model.reset()\n");
  method(cls, "_Model__getupdatemode", [](nb::handle self) { return model_updatemode(self); });

  // Python calls this only after the ordinary lookup has failed, so methods, properties and
  // entries of the instance dictionary win over attributes of the same name. `model.ObjVal` thus
  // becomes getAttr('ObjVal'), looked up on the instance so that an override in a subclass counts.
  method(cls, "__getattr__", [](nb::handle self, nb::object name) -> nb::object {
    return self.attr("getAttr")(name);
  }, na("name"));
  // Unlike `__getattr__`, this runs for each attribute assignment made on a model, those to
  // private names included. Native code that stores the model's own state uses inst_set to write
  // past it.
  method(cls, "__setattr__", &md::model_setattr_hook, na("name"), na("value"));
  method(cls, "__dir__", &md::model_dir);
  method(cls, "_Model__isAttrAvailable", &md::model_isattravailable, na("attrname"));
  method(cls, "getAttr", &md::model_getattr_method, na("attrname"), na("objs") = nb::none(),
         "ROUTINE:\n  getAttr(attrname, objs=None)\n\nPURPOSE:\n  Query the value of an attribute.\n\n"
         "ARGUMENTS:\n  attrname: Name of the attribute.\n  objs (optional): Elements whose attribute values are queried\n"
         "    (a list or a dict of them).\n\nRETURN VALUE:\n  A value, a list of values or a tupledict of values.\n\n"
         "EXAMPLE:\n  print(model.getAttr('ObjVal'))\n  print(model.getAttr('X', model.getVars()))\n");
  method(cls, "setAttr", &md::model_setattr_method, na("attrname"), na("arg1"), na("arg2") = nb::none(),
         "ROUTINE:\n  setAttr(attrname, arg1, arg2=None)\n\nPURPOSE:\n  Change the value of an attribute.\n\n"
         "ARGUMENTS:\n  attrname: Name of the attribute.\n  arg1: The new value of a model attribute, or the elements.\n"
         "  arg2 (optional): The new value or values for the elements.\n\nRETURN VALUE:\n  None.\n\n"
         "EXAMPLE:\n  model.setAttr('LB', model.getVars(), [0.0] * model.NumVars)\n");
  method(cls, "prefetchAttr", &md::model_prefetchattr, na("attrname"));

  method(cls, "message", &md::model_message, na("msg"),
         "ROUTINE:\n  message(msg)\n\nPURPOSE:\n  Append a message to the log.\n\n"
         "ARGUMENTS:\n  msg: The text of the message.\n\nRETURN VALUE:\n  None.\n");
  // By default a text is split at blanks, with 90 as the length.
  method(cls, "_splitlongmessage", &md::model_splitlongmessage, na("longstring"), na("sep") = " ",
         na("length") = 90);
  method(cls, "getParamInfo", &md::model_getparaminfo, na("paramname"),
         "ROUTINE:\n  getParamInfo(paramname)\n\nPURPOSE:\n  Retrieve information about a parameter.\n\n"
         "ARGUMENTS:\n  paramname: Name of the parameter (wildcards allowed).\n\n"
         "RETURN VALUE:\n  A tuple (name, type, value, minimum, maximum, default).\n");
  // Parameters belong to the model's environment, so the call is passed on to the object under
  // `_env`. Reading it with inst_get keeps a missing entry from being taken for a model attribute:
  // the result is None, and the call then fails with an AttributeError for setParam.
  method(cls, "setParam", [](nb::handle self, nb::object paramname, nb::object newval) {
    inst_get(self, "_env").attr("setParam")(paramname, newval);
  }, na("paramname"), na("newval"),
         "ROUTINE:\n  setParam(paramname, newval)\n\nPURPOSE:\n  Set a parameter of this model.\n\n"
         "ARGUMENTS:\n  paramname: Name of the parameter (wildcards allowed).\n"
         "  newval: The new value; \"default\" restores the default.\n\nRETURN VALUE:\n  None.\n\n"
         "EXAMPLE:\n  model.setParam('TimeLimit', 60)\n");
  method(cls, "resetParams", &md::model_resetparams,
         "ROUTINE:\n  resetParams()\n\nPURPOSE:\n  Reset all parameters of this model to their default values.\n");
  method(cls, "copy", &md::model_copy, na("env") = nb::none(),
         "ROUTINE:\n  copy(env=None)\n\nPURPOSE:\n  Make an exact copy of the model.\n\n"
         "RETURN VALUE:\n  A new Model object.\n");
  method(cls, "write", &md::model_write, na("filename"),
         "ROUTINE:\n  write(filename)\n\nPURPOSE:\n  Write the model or its data to a file, chosen by suffix:\n"
         "  .lp and .mps (the model), .mst (the current solution as a MIP start),\n"
         "  .bas (the current simplex basis) and .prm (the changed parameters).\n");
  method(cls, "read", &md::model_read, na("filename"),
         "ROUTINE:\n  read(filename)\n\nPURPOSE:\n  Read data into the model, chosen by suffix: .mst (MIP start data),\n"
         "  .bas (basis information) and .prm (parameter settings).  With several\n"
         "  matches of a wildcard name the first is read.\n");
  method(cls, "getJSONSolution", &md::model_getjson,
         "ROUTINE:\n  getJSONSolution()\n\nPURPOSE:\n  Retrieve the solution as a JSON string (after optimize()).\n");

  // The order among these calls does not affect the member order, which kOrder settles afterwards.
  // What counts is that they all run before the copy below, since the class must by then have each
  // member that kOrder names.
  init_model_build(cls);
  init_model_solve(cls);
  init_model_genconstr(cls);
  init_model_derived(cls);
  init_model_reports(cls);
  init_model_members(cls);
  init_model_matrix(cls);
  // From here `cls` means the new class. A member bound to the old one after this point would not
  // be seen by users of Model.
  cls = reorder_model_class(cls);
  // Native code reaches the class through state() and Python code through the module name. Both
  // must hold the reordered class, or models made through one would fail type tests against the
  // other.
  state().Model = cls;
  bind("Model", cls);
  (void)m;
  (void)imp;
}

}  // namespace tvx
