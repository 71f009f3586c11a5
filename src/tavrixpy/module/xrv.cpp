// The constants class XRV, the status and error holders, and _attrlist.
#include "core.h"
#include "module/holders.h"

#include <string>
#include <utility>
#include <vector>

namespace tvx {

// Creates a class derived from object whose instances refuse attribute assignment: the installed
// __setattr__ ignores its arguments and raises the refusal text, whatever the name or value.
// Python looks up __setattr__ on the type of the object being changed, so this covers instances
// only. Setting an attribute on the returned class itself still works, and init_statusconst relies
// on that to fill in its constants afterwards.
nb::object make_holder_class(const char *name, const char *doc, const char *refusal) {
  nb::object cls = make_class(name, nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), doc);
  // The lambda captures this string by value, so the message stays valid for as long as the method
  // exists, even if the caller's buffer does not.
  std::string msg = refusal;
  method(cls, "__setattr__", [msg](nb::handle, nb::handle, nb::handle) { raise_tavrix(0, msg); },
         na("name"), na("value"));
  return cls;
}

namespace {

// One row of either code table. Names are stored without any prefix because the same row feeds a
// holder class, its help text and the XRV class.
struct Code {
  const char *name;
  int value;
  const char *desc;
};

// Used for StatusConstClass and again, unprefixed, for XRV itself, so a name added here must not
// collide with any other constant set in init_xrv.
const Code kStatus[] = {
    {"LOADED", 1, "Model loaded, but no solution information available"},
    {"OPTIMAL", 2, "Solve to optimality (subject to tolerances)"},
    {"INFEASIBLE", 3, "Model is infeasible"},
    {"INF_OR_UNBD", 4, "Model is either infeasible or unbounded"},
    {"UNBOUNDED", 5, "Model is unbounded"},
    {"CUTOFF", 6, "Objective is worse than specified cutoff value"},
    {"ITERATION_LIMIT", 7, "Optimization terminated due to iteration limit"},
    {"NODE_LIMIT", 8, "Optimization terminated due to node limit"},
    {"TIME_LIMIT", 9, "Optimization terminated due to time limit"},
    {"SOLUTION_LIMIT", 10, "Optimization terminated due to solution limit"},
    {"INTERRUPTED", 11, "User interrupted optimization"},
    {"NUMERIC", 12, "Optimization terminated due to numerical issues"},
    {"SUBOPTIMAL", 13, "Optimization terminated with a sub-optimal solution"},
    {"INPROGRESS", 14, "Optimization currently in progress"},
    {"USER_OBJ_LIMIT", 15, "Achieved user objective limit"},
    {"WORK_LIMIT", 16, "Optimization terminated due to work limit"},
    {"MEM_LIMIT", 17, "Optimization terminated due to soft memory limit"},
};

// The values have gaps, so look rows up by value and never by position. NUMERIC is also a status
// name; init_xrv keeps the two apart with a prefix, giving XRV.NUMERIC as 12 and XRV.ERROR_NUMERIC
// as 10014.
const Code kErrors[] = {
    {"OUT_OF_MEMORY", 10001, "Exhausted available memory"},
    {"NULL_ARGUMENT", 10002, "NULL argument value"},
    {"INVALID_ARGUMENT", 10003, "Invalid argument value"},
    {"UNKNOWN_ATTRIBUTE", 10004, "Unknown attribute name"},
    {"DATA_NOT_AVAILABLE", 10005, "Requested data not available"},
    {"INDEX_OUT_OF_RANGE", 10006, "Constr/var index out of range"},
    {"UNKNOWN_PARAMETER", 10007, "Unknown parameter name"},
    {"VALUE_OUT_OF_RANGE", 10008, "Parameter value outside of valid range"},
    {"CALLBACK", 10011, "Error in callback"},
    {"FILE_READ", 10012, "Error reading file"},
    {"FILE_WRITE", 10013, "Error writing file"},
    {"NUMERIC", 10014, "Numeric error encountered"},
    {"IIS_NOT_INFEASIBLE", 10015, "Can't compute an IIS on a feasible model"},
    {"NOT_FOR_MIP", 10016, "Method not valid for MIP models"},
    {"OPTIMIZATION_IN_PROGRESS", 10017, "Must stop optimization to query results"},
    {"DUPLICATES", 10018, "Duplicate entries in list"},
    {"NODEFILE", 10019, "Problem reading or writing node file"},
    {"Q_NOT_PSD", 10020, "Q matrix isn't Positive Semi-Definite"},
    {"QCP_EQUALITY_CONSTRAINT", 10021, "Quadratic constraints must be inequalities"},
    {"NETWORK", 10022, "Network error"},
    {"JOB_REJECTED", 10023, "Job rejected by Zentor"},
    {"NOT_SUPPORTED", 10024, "Requested operation is not supported"},
    {"EXCEED_2B_NONZEROS", 10025, "Result too large for query routine"},
    {"INVALID_PIECEWISE_OBJ", 10026, "Problem with specified piecewise-linear objective"},
    {"UPDATEMODE_CHANGE", 10027, "Changing UpdateMode is not allowed at this point"},
    {"CLOUD", 10028, "Skyrell error"},
    {"MODEL_MODIFICATION", 10029, "An error occurred during model modification or update"},
    {"ZRWORKER", 10030, "An error occurred with the client-server application"},
    {"TUNE_MODEL_TYPES", 10031, "Tried multi-model tuning on models of different types"},
    {"NOT_IN_MODEL", 20001, "Variable/constraint not in model"},
    {"FAILED_TO_CREATE_MODEL", 20002, "Failed to create the requested model"},
    {"INTERNAL", 20003, "Internal Tavrix error"},
};

// Builds a class docstring: the header indented by two spaces, a blank line, then one line per
// code indented by four, such as "    OPTIMAL: Solve to optimality (subject to tolerances)". It
// takes pointers to rows so that a caller can reorder or leave out entries without touching the
// table.
std::string code_doc(const char *header, const std::vector<const Code *> &codes) {
  std::string d = "\n  ";
  d += header;
  d += "\n\n";
  for (const Code *c : codes) d += std::string("    ") + c->name + ": " + c->desc + "\n";
  d += "  ";
  return d;
}

// Written by hand rather than generated from the tables below, so a constant added in init_xrv
// appears in this help text only if it is added here too.
const char *kXrvDoc =
    "\n"
    "  Tavrix constants.  Constants defined in this class are as follows:\n"
    "\n"
    "    Basis status (e.g., var.vBasis == XRV.BASIC):\n"
    "\n"
    "      BASIC: Variable is basic\n"
    "      NONBASIC_LOWER: Variable is non-basic at lower bound\n"
    "      NONBASIC_UPPER: Variable is non-basic at upper bound\n"
    "      SUPERBASIC: Variable is superbasic\n"
    "\n"
    "    Constraint sense (e.g., constr.sense = XRV.LESS_EQUAL):\n"
    "\n"
    "      LESS_EQUAL, GREATER_EQUAL, EQUAL\n"
    "\n"
    "    Variable types (e.g., var.vType = XRV.INTEGER):\n"
    "\n"
    "      CONTINUOUS, BINARY, INTEGER, SEMICONT, SEMIINT\n"
    "\n"
    "    SOS types:\n"
    "\n"
    "      SOS_TYPE1, SOS_TYPE2\n"
    "\n"
    "    General constraint types:\n"
    "\n"
    "      GENCONSTR_MAX, GENCONSTR_MIN, GENCONSTR_ABS, GENCONSTR_AND, GENCONSTR_OR,\n"
    "      GENCONSTR_NORM, GENCONSTR_INDICATOR, GENCONSTR_PWL GENCONSTR_POLY,\n"
    "      GENCONSTR_EXP, GENCONSTR_EXPA, GENCONSTR_LOG, GENCONSTR_LOGA,\n"
    "      GENCONSTR_POW, GENCONSTR_SIN, GENCONSTR_COS, GENCONSTR_TAN\n"
    "\n"
    "  The XRV class also includes definitions for attributes (XRV.attr),\n"
    "  errors (XRV.error), parameters (XRV.param), status codes (XRV.status),\n"
    "  and callbacks (XRV.callback).  You can ask for help on any of these\n"
    "  (e.g., \"help(XRV.attr)\").\n"
    "  ";

// Returns the names of the model's attributes whose owner kind equals type, in the library's index
// order. It walks every attribute index and asks for the name first, then looks up the owner by
// that name.
nb::list attrlist(nb::object cmodel, nb::object type) {
  XRVmodel *model = static_cast<XRVmodel *>(ptr_of(cmodel));
  int want = nb::cast<int>(type);
  int n = XRVgetnumattributes(model);
  nb::list out;
  for (int i = 0; i < n; ++i) {
    // Reset on each pass, so an index for which the library supplies no name is skipped instead of
    // reusing the previous one.
    char *name = nullptr;
    XRVgetattrname(model, i, &name);
    if (!name) continue;
    // Starts at -1 so that a lookup that writes nothing cannot match a requested type of 0 or
    // more.
    int owner = -1;
    XRVgetattrinfo(model, name, nullptr, &owner, nullptr);
    if (owner == want) out.append(str_from_lib(name));
  }
  return out;
}

}  // namespace

// Builds the error holder in two passes over kErrors. The first only decides the order of the help
// text, while the second sets every code as an attribute in table order, including the one the
// help leaves out.
void init_errorconst(nb::module_ &m) {
  std::vector<const Code *> order;
  // The two model-level codes are listed right after the piecewise one.
  for (const Code &c : kErrors) {
    // UPDATEMODE_CHANGE is kept out of the help text only; it still becomes an attribute below.
    if (c.value == 10027) continue;
    // Skipped at their own place in the table because the branch for 10026 adds them; without this
    // they would be listed twice.
    if (c.value == 20001 || c.value == 20002) continue;
    order.push_back(&c);
    // Runs after 10026 itself has been appended, so the documented order is 10025, 10026, 20001,
    // 20002, 10028 and onwards to 10031, with 20003 last.
    if (c.value == 10026) {
      for (const Code &d : kErrors)
        if (d.value == 20001 || d.value == 20002) order.push_back(&d);
    }
  }
  // Static, so the text passed as a bare pointer to make_class outlives this call.
  static std::string doc =
      code_doc("Tavrix error codes (e.g., exception.errno == XRV.ERROR_OUT_OF_MEMORY):", order);
  nb::object cls = make_class("ErrorConstClass", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), doc.c_str());
  for (const Code &c : kErrors) nb::setattr(cls, c.name, nb::int_(c.value));
  // init_xrv fetches this class by name through global(), so this step has to come before it;
  // kSteps runs them at 30 and 34.
  bind("ErrorConstClass", cls);
  (void)m;
}

// Builds the status holder, with help text and attributes both in table order. Its instances
// reject assignment through the __setattr__ that make_holder_class installs.
void init_statusconst(nb::module_ &m) {
  std::vector<const Code *> order;
  for (const Code &c : kStatus) order.push_back(&c);
  static std::string doc =
      code_doc("Tavrix optimization status codes (e.g., model.status == XRV.OPTIMAL):", order);
  nb::object cls = make_holder_class("StatusConstClass", doc.c_str(),
                                     "Modifying Tavrix status constant not allowed");
  // These assignments target the class, not an instance, so they bypass the refusing __setattr__.
  for (const Code &c : kStatus) nb::setattr(cls, c.name, nb::int_(c.value));
  bind("StatusConstClass", cls);
  (void)m;
}

// Assembles XRV from the holder instances and the plain constants. The holder classes must already
// be bound, since each is fetched by name and instantiated here.
void init_xrv(nb::module_ &m) {
  m.def("_attrlist", &attrlist, na("cmodel"), na("type"));
  nb::object cls = make_class("XRV", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), kXrvDoc);
  // Stores one instance under both spellings, so XRV.attr and XRV.Attr are the same object.
  auto holder = [&](const char *lower, const char *upper, nb::object inst) {
    nb::setattr(cls, lower, inst);
    nb::setattr(cls, upper, inst);
  };
  holder("attr", "Attr", global("AttrConstClass")());
  holder("param", "Param", global("ParamConstClass")());
  // The callback class is called with two arguments, both None here, unlike the other holders,
  // which take none.
  holder("callback", "Callback", global("CallbackClass")(nb::none(), nb::none()));
  holder("error", "Error", global("ErrorConstClass")());
  holder("status", "Status", global("StatusConstClass")());
  // Status codes are reachable both ways: XRV.OPTIMAL and XRV.status.OPTIMAL are both 2.
  for (const Code &c : kStatus) nb::setattr(cls, c.name, nb::int_(c.value));
  const std::pair<const char *, int> ints[] = {
      {"BATCH_CREATED", 1}, {"BATCH_SUBMITTED", 2}, {"BATCH_ABORTED", 3}, {"BATCH_FAILED", 4},
      {"BATCH_COMPLETED", 5}};
  for (auto &p : ints) nb::setattr(cls, p.first, nb::int_(p.second));
  // Senses and variable types are one-character Python strings, not integers, so they are kept
  // apart from the integer tables.
  const std::pair<const char *, const char *> strs[] = {
      {"LESS_EQUAL", "<"}, {"GREATER_EQUAL", ">"}, {"EQUAL", "="}, {"CONTINUOUS", "C"},
      {"BINARY", "B"},     {"INTEGER", "I"},       {"SEMICONT", "S"}, {"SEMIINT", "N"}};
  for (auto &p : strs) nb::setattr(cls, p.first, nb::str(p.second));
  const std::pair<const char *, int> more[] = {
      {"MINIMIZE", 1}, {"MAXIMIZE", -1}, {"SOS_TYPE1", 1}, {"SOS_TYPE2", 2},
      {"GENCONSTR_MAX", 0}, {"GENCONSTR_MIN", 1}, {"GENCONSTR_ABS", 2}, {"GENCONSTR_AND", 3},
      {"GENCONSTR_OR", 4}, {"GENCONSTR_NORM", 5}, {"GENCONSTR_INDICATOR", 6}, {"GENCONSTR_PWL", 7},
      {"GENCONSTR_POLY", 8}, {"GENCONSTR_EXP", 9}, {"GENCONSTR_EXPA", 10}, {"GENCONSTR_LOG", 11},
      {"GENCONSTR_LOGA", 12}, {"GENCONSTR_POW", 13}, {"GENCONSTR_SIN", 14}, {"GENCONSTR_COS", 15},
      {"GENCONSTR_TAN", 16}, {"GENCONSTR_LOGISTIC", 17},
      {"BASIC", 0}, {"NONBASIC_LOWER", -1}, {"NONBASIC_UPPER", -2}, {"SUPERBASIC", -3}};
  for (auto &p : more) nb::setattr(cls, p.first, nb::int_(p.second));
  // A large finite number, not the IEEE infinity, so math.isinf is false for it. UNDEFINED is ten
  // times larger and therefore compares greater than INFINITY.
  nb::setattr(cls, "INFINITY", nb::float_(1e100));
  nb::setattr(cls, "UNDEFINED", nb::float_(1e101));
  const std::pair<const char *, int> limits[] = {
      {"MAXINT", 2000000000}, {"MAX_NAMELEN", 255}, {"MAX_STRLEN", 512}, {"MAX_TAGLEN", 10240},
      {"MAX_CONCURRENT", 64}, {"DEFAULT_ZR_PORT", 61000}, {"VERSION_MAJOR", 11},
      {"VERSION_MINOR", 0}, {"VERSION_TECHNICAL", 1}};
  for (auto &p : limits) nb::setattr(cls, p.first, nb::int_(p.second));
  // Error codes: the holder's in its order, with SECURITY after TUNE_MODEL_TYPES.
  for (const Code &c : kErrors) {
    // Adds the prefix the table omits, so OUT_OF_MEMORY becomes ERROR_OUT_OF_MEMORY with value
    // 10001. The temporary string lives until the end of the statement, which keeps the c_str()
    // pointer valid during the call.
    nb::setattr(cls, (std::string("ERROR_") + c.name).c_str(), nb::int_(c.value));
    // 10032 has no row in kErrors, so it exists on XRV alone and not on the error holder or in its
    // help.
    if (c.value == 10031) nb::setattr(cls, "ERROR_SECURITY", nb::int_(10032));
  }
  // Names are unique but values are not: METHOD_NONE and METHOD_AUTO are both -1. The PARTITION
  // values are distinct powers of two, so a sum identifies its parts; for example 20 is
  // PARTITION_EARLY (16) plus PARTITION_ROOTEND (4).
  const std::pair<const char *, int> named[] = {
      {"CUTS_AUTO", -1}, {"CUTS_OFF", 0}, {"CUTS_CONSERVATIVE", 1}, {"CUTS_AGGRESSIVE", 2},
      {"CUTS_VERYAGGRESSIVE", 3}, {"PRESOLVE_AUTO", -1}, {"PRESOLVE_OFF", 0},
      {"PRESOLVE_CONSERVATIVE", 1}, {"PRESOLVE_AGGRESSIVE", 2}, {"METHOD_NONE", -1},
      {"METHOD_AUTO", -1}, {"METHOD_PRIMAL", 0}, {"METHOD_DUAL", 1}, {"METHOD_BARRIER", 2},
      {"METHOD_CONCURRENT", 3}, {"METHOD_DETERMINISTIC_CONCURRENT", 4},
      {"METHOD_DETERMINISTIC_CONCURRENT_SIMPLEX", 5}, {"BARHOMOGENEOUS_AUTO", -1},
      {"BARHOMOGENEOUS_OFF", 0}, {"BARHOMOGENEOUS_ON", 1}, {"BARORDER_AUTOMATIC", -1},
      {"BARORDER_AMD", 0}, {"BARORDER_NESTEDDISSECTION", 1}, {"MIPFOCUS_BALANCED", 0},
      {"MIPFOCUS_FEASIBILITY", 1}, {"MIPFOCUS_OPTIMALITY", 2}, {"MIPFOCUS_BESTBOUND", 3},
      {"SIMPLEXPRICING_AUTO", -1}, {"SIMPLEXPRICING_PARTIAL", 0},
      {"SIMPLEXPRICING_STEEPEST_EDGE", 1}, {"SIMPLEXPRICING_DEVEX", 2},
      {"SIMPLEXPRICING_STEEPEST_QUICK", 3}, {"VARBRANCH_AUTO", -1},
      {"VARBRANCH_PSEUDO_REDUCED", 0}, {"VARBRANCH_PSEUDO_SHADOW", 1},
      {"VARBRANCH_MAX_INFEAS", 2}, {"VARBRANCH_STRONG", 3}, {"PARTITION_EARLY", 16},
      {"PARTITION_ROOTSTART", 8}, {"PARTITION_ROOTEND", 4}, {"PARTITION_NODES", 2},
      {"PARTITION_CLEANUP", 1}, {"PHASE_MIP_NOREL", 0}, {"PHASE_MIP_SEARCH", 1},
      {"PHASE_MIP_IMPROVE", 2}, {"FEASRELAX_LINEAR", 0}, {"FEASRELAX_QUADRATIC", 1},
      {"FEASRELAX_CARDINALITY", 2}};
  for (auto &p : named) nb::setattr(cls, p.first, nb::int_(p.second));
  // Published only once every constant is set, so code that reads the class from the module state
  // or by name finds it complete.
  state().XRV = cls;
  bind("XRV", cls);
}

}  // namespace tvx
