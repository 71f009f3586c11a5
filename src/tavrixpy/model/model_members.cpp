// The Model class as a whole: the nested index-set class and the member
// order of the class.
#include "model/model.h"

#include <string>
#include <vector>

namespace tvx {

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
  // The class derives from object alone, and its whole state is the three attributes that __init__
  // stores. The flatten and listify methods only adapt Python arguments to the C++ functions of
  // the same job.
  nb::object cls = make_class("__listify", nb::make_tuple(nb::handle(reinterpret_cast<PyObject *>(&PyBaseObject_Type))),
                              nullptr, "Model._Model__listify");
  method(cls, "__init__", [](nb::handle self, nb::args indexes, nb::kwargs kwargs) {
    // The keys are built once, at construction, and every later listify call spreads its values
    // over this same list. The keyword arguments are kept as given and are not checked here.
    nb::list keys = make_keys(indexes);
    self.attr("index") = keys;
    self.attr("kwargs") = kwargs;
    // This is the key count at construction; replacing or changing index afterwards does not
    // update it.
    self.attr("len") = nb::int_(nb::len(keys));
  }, na("indexes"), na("kwargs"));
  // The instance is ignored, so the result depends on x alone.
  method(cls, "flatten", [](nb::handle, nb::object x) { return flatten(x); }, na("x"));
  // Reads index and kwargs back from the instance, so __init__ must have run first. The values
  // come from arg and dflt, the positions from the stored keys.
  method(cls, "listify", [](nb::handle self, nb::object arg, nb::object dflt) {
    return listify_obj(self.attr("index"), self.attr("kwargs"), arg, dflt);
  }, na("arg"), na("default"));
  (void)scope;
  return cls;
}

}  // namespace

void init_model_members(nb::handle cls) {
  // The attribute name is the already mangled form of Model.__listify, because setattr does no
  // mangling. It must be set before reorder_model_class runs on this class, since kOrder lists the
  // name and a missing member raises there.
  nb::setattr(cls, "_Model__listify", make_listify_class(cls));
}

// A copy of `cls` whose namespace lists the members in definition order.
nb::object reorder_model_class(nb::handle cls) {
  // The __dict__ of a type is a read-only mapping proxy, not a dict. Its copy method gives a real
  // dict, which the PyDict calls below need, and a snapshot that stays fixed while the new
  // namespace is filled.
  nb::dict src = nb::borrow<nb::dict>(nb::steal(PyObject_GetAttrString(cls.ptr(), "__dict__")).attr("copy")());
  nb::dict ns;
  // These entries go first and are optional: a missing one is skipped, unlike the members in
  // kOrder.
  for (const char *k : {"__module__", "__qualname__", "__doc__"})
    if (PyObject *v = PyDict_GetItemString(src.ptr(), k)) ns[k] = nb::handle(v);
  for (const char *k : kOrder) {
    // The lookup returns a borrowed reference, or null when the key is absent; src keeps the value
    // alive until ns holds its own reference.
    PyObject *v = PyDict_GetItemString(src.ptr(), k);
    // A name in kOrder that the class does not define stops the build with an error, so a renamed
    // or removed member must be changed in kOrder too.
    if (!v) raise_py(PyExc_RuntimeError, std::string("Model member missing: ") + k);
    ns[k] = nb::handle(v);
  }
  // Members that kOrder does not list are kept and follow the listed ones, in the order the source
  // class has them.
  for (auto kv : src) {
    std::string k = pystr(kv.first);
    // These two descriptors belong to the layout of the old class. The call to type below creates
    // new ones for the new class, so copying the old ones would put descriptors for the wrong type
    // in its namespace.
    if (k == "__dict__" || k == "__weakref__") continue;
    if (PyDict_Contains(ns.ptr(), kv.first.ptr()) == 0) ns[kv.first] = kv.second;
  }
  // The functions keep the class they were made in as their scope (for
  // their qualified names), so that class stays alive with the module.
  static nb::object first;
  first = nb::borrow(cls);
  nb::object type = nb::borrow(reinterpret_cast<PyObject *>(&PyType_Type));
  // A type keeps the insertion order of the namespace it is built from, which is what makes the
  // order of ns count. The only base given is object, so bases of cls are not carried over.
  return type("Model", nb::make_tuple(nb::handle(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), ns);
}

}  // namespace tvx
