// What Python sees of CallbackClass: the where and what codes as class
// attributes, the help text and the methods.  The dispatcher's logic is in
// callback.cpp.
#include "model/callback.h"
#include "model/model_impl.h"

namespace tvx {

namespace {

// One integer constant of the class: `name` becomes the Python attribute and `value` the number it
// yields. Both tables below use it, and their names share the one namespace of the class, so a
// name repeated in either table would silently replace the earlier value.
struct CbCode {
  const char *name;
  int value;
};
// cb_callback hands `where` to the user's function unchanged, so a test such as where ==
// XRV.Callback.MIP works only while the 3 here equals the number that arrives. The numbers are
// therefore fixed by the library and cannot be reassigned; the order of the rows is free, because
// each is set by name.
const CbCode kWhere[] = {{"POLLING", 0}, {"PRESOLVE", 1}, {"SIMPLEX", 2}, {"MIP", 3},
                         {"MIPSOL", 4},  {"MIPNODE", 5},  {"MESSAGE", 6}, {"BARRIER", 7},
                         {"MULTIOBJ", 8}, {"IIS", 9}};
// The thousands digit of a code is the `where` value it belongs to: MIP_OBJBND is 3001 and 3001 /
// 1000 = 3, which is MIP; IIS_BOUNDMIN is 9004 and gives 9, IIS. RUNTIME and WORK carry no prefix
// and sit in the 6000 range beside MSG_STRING. The rest of the number follows no common scheme:
// PRE_, SPX_ and MIP_ start at 0, the other families at 1, and the same suffix differs between
// families, as in MIP_OBJBST 3000 but MIPSOL_OBJBST 4003. A new code needs its number from the
// library, not from its position.
const CbCode kWhat[] = {
    {"PRE_COLDEL", 1000}, {"PRE_ROWDEL", 1001}, {"PRE_SENCHG", 1002}, {"PRE_BNDCHG", 1003},
    {"PRE_COECHG", 1004}, {"SPX_ITRCNT", 2000}, {"SPX_OBJVAL", 2001}, {"SPX_PRIMINF", 2002},
    {"SPX_DUALINF", 2003}, {"SPX_ISPERT", 2004}, {"BARRIER_ITRCNT", 7001},
    {"BARRIER_PRIMOBJ", 7002}, {"BARRIER_DUALOBJ", 7003}, {"BARRIER_PRIMINF", 7004},
    {"BARRIER_DUALINF", 7005}, {"BARRIER_COMPL", 7006}, {"MIP_OBJBST", 3000},
    {"MIP_OBJBND", 3001}, {"MIP_NODCNT", 3002}, {"MIP_SOLCNT", 3003}, {"MIP_CUTCNT", 3004},
    {"MIP_NODLFT", 3005}, {"MIP_ITRCNT", 3006}, {"MIP_OPENSCENARIOS", 3007}, {"MIP_PHASE", 3008},
    {"MIPSOL_SOL", 4001}, {"MIPSOL_OBJ", 4002}, {"MIPSOL_OBJBST", 4003}, {"MIPSOL_OBJBND", 4004},
    {"MIPSOL_NODCNT", 4005}, {"MIPSOL_SOLCNT", 4006}, {"MIPSOL_OPENSCENARIOS", 4007},
    {"MIPSOL_PHASE", 4008}, {"MIPNODE_STATUS", 5001}, {"MIPNODE_REL", 5002},
    {"MIPNODE_OBJBST", 5003}, {"MIPNODE_OBJBND", 5004}, {"MIPNODE_NODCNT", 5005},
    {"MIPNODE_SOLCNT", 5006}, {"MIPNODE_BRVAR", 5007}, {"MIPNODE_OPENSCENARIOS", 5008},
    {"MIPNODE_PHASE", 5009}, {"MSG_STRING", 6001}, {"RUNTIME", 6002}, {"WORK", 6003},
    {"MULTIOBJ_OBJCNT", 8001}, {"MULTIOBJ_SOLCNT", 8002}, {"MULTIOBJ_SOL", 8003},
    {"IIS_CONSTRMIN", 9001}, {"IIS_CONSTRMAX", 9002}, {"IIS_CONSTRGUESS", 9003},
    {"IIS_BOUNDMIN", 9004}, {"IIS_BOUNDMAX", 9005}, {"IIS_BOUNDGUESS", 9006}};

// The lists in this text are written by hand, apart from kWhere and kWhat, so a code added to a
// table also needs a line here to show up in the help. Some prefixes are shortened forms of the
// `where` name: PRE_ goes with PRESOLVE, SPX_ with SIMPLEX and MSG_ with MESSAGE. The two
// arguments described match the call fn(model, where) in cb_callback; the callback data is not
// passed to the user but kept on the dispatcher as `_cbdata`.
const char *kCallbackDoc =
    "\n"
    "  Callbacks are user methods that are called by the Tavrix solver during\n"
    "  the optimization.  To use a callback, define a function that takes two\n"
    "  arguments, the model and a 'where' value, and pass it to Model.optimize()\n"
    "  (e.g., model.optimize(mycallback)).  Once the optimization begins, the\n"
    "  function is called periodically with one of the 'where' values below.\n"
    "\n"
    "  Possible 'where' values (e.g., where == XRV.Callback.MIP) are:\n"
    "\n"
    "    POLLING: Regular polling callback - no user queries allowed\n"
    "    PRESOLVE: In presolve\n"
    "    SIMPLEX: In simplex\n"
    "    BARRIER: In barrier\n"
    "    MIP: In MIP\n"
    "    MIPSOL: New MIP incumbent available\n"
    "    MIPNODE: MIP node information available\n"
    "    MULTIOBJ: In multi-objective optimization\n"
    "    IIS: In IIS computation\n"
    "    MESSAGE: Optimizer output a message\n"
    "\n"
    "  Your callback function can call Model.cbGet() to obtain detailed\n"
    "  progress information.  The 'what' values allowed depend on the 'where'\n"
    "  value: the prefix of a 'what' name tells the 'where' value for which it\n"
    "  is allowed (e.g., MIP_OBJBND is allowed where == XRV.Callback.MIP).\n"
    "\n"
    "  Allowed 'what' values (e.g., cbGet(XRV.Callback.MIP_OBJBND)) are:\n"
    "\n"
    "    RUNTIME: Elapsed solver runtime\n"
    "    WORK: Elapsed solver work\n"
    "    PRE_COLDEL: Number of columns removed by presolve\n"
    "    PRE_ROWDEL: Number of rows removed by presolve\n"
    "    PRE_SENCHG: Number of constraint senses changed by presolve\n"
    "    PRE_BNDCHG: Number of variable bounds changed by presolve\n"
    "    PRE_COECHG: Number of coefficients changed by presolve\n"
    "    SPX_ITRCNT: Simplex iteration count\n"
    "    SPX_OBJVAL: Current simplex objective value\n"
    "    SPX_PRIMINF: Current primal infeasibility\n"
    "    SPX_DUALINF: Current dual infeasibility\n"
    "    SPX_ISPERT: Has model been perturbed?\n"
    "    BARRIER_ITRCNT: Barrier iteration count\n"
    "    BARRIER_PRIMOBJ: Primal objective value for current barrier iterate\n"
    "    BARRIER_DUALOBJ: Dual objective value for current barrier iterate\n"
    "    BARRIER_PRIMINF: Primal infeasibility for current barrier iterate\n"
    "    BARRIER_DUALINF: Dual infeasibility for current barrier iterate\n"
    "    BARRIER_COMPL: Barrier iterate complementarity violation\n"
    "    MIP_OBJBST: Current best objective\n"
    "    MIP_OBJBND: Current best objective bound\n"
    "    MIP_NODCNT: Current explored node count\n"
    "    MIP_SOLCNT: Current count of feasible solutions found\n"
    "    MIP_CUTCNT: Current count of cutting planes applied\n"
    "    MIP_NODLFT: Current unexplored node count\n"
    "    MIP_ITRCNT: Current simplex iteration count\n"
    "    MIP_OPENSCENARIOS: Number of scenarios that are still open in a multi-scenario model\n"
    "    MIP_PHASE: Solution phase\n"
    "    MIPSOL_SOL: Feasible solution (a vector)\n"
    "    MIPSOL_OBJ: Objective value for the new solution\n"
    "    MIPSOL_OBJBST: Current best objective\n"
    "    MIPSOL_OBJBND: Current best objective bound\n"
    "    MIPSOL_NODCNT: Current explored node count\n"
    "    MIPSOL_SOLCNT: Current count of feasible solutions found\n"
    "    MIPSOL_OPENSCENARIOS: Number of scenarios that are still open in a multi-scenario model\n"
    "    MIPSOL_PHASE: Solution phase\n"
    "    MIPNODE_STATUS: Optimization status of node relaxation\n"
    "    MIPNODE_REL: Node relaxation solution or ray if unbounded\n"
    "    MIPNODE_OBJBST: Current best objective\n"
    "    MIPNODE_OBJBND: Current best objective bound\n"
    "    MIPNODE_NODCNT: Current explored node count\n"
    "    MIPNODE_SOLCNT: Current count of feasible solutions found\n"
    "    MIPNODE_BRVAR: Node branching variable\n"
    "    MIPNODE_OPENSCENARIOS: Number of scenarios that are still open in a multi-scenario model\n"
    "    MIPNODE_PHASE: Solution phase\n"
    "    MULTIOBJ_OBJCNT: Number of objectives optimized so far\n"
    "    MULTIOBJ_SOLCNT: Current count of feasible solutions found\n"
    "    MULTIOBJ_SOL: Feasible solution (a vector)\n"
    "    IIS_CONSTRMIN: Minimum number of constraints in IIS\n"
    "    IIS_CONSTRMAX: Maximum number of constraints in IIS\n"
    "    IIS_CONSTRGUESS: Estimated number of constraints in IIS\n"
    "    IIS_BOUNDMIN: Minimum number of bounds in IIS\n"
    "    IIS_BOUNDMAX: Maximum number of bounds in IIS\n"
    "    IIS_BOUNDGUESS: Estimated number of bounds in IIS\n"
    "    MSG_STRING: Output message\n"
    "\n"
    "  Your callback method can call other methods on the model object:\n"
    "    cbCut(), cbGet(), cbGetNodeRel(), cbGetSolution(), cbSetSolution()\n"
    "  ";

}  // namespace

void init_callback(nb::module_ &m) {
  nb::object cls = make_class("CallbackClass", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), kCallbackDoc);
  // Set on the class itself, so the codes can be read without creating a dispatcher.
  for (const CbCode &c : kWhere) nb::setattr(cls, c.name, nb::int_(c.value));
  for (const CbCode &c : kWhat) nb::setattr(cls, c.name, nb::int_(c.value));
  // cb_init reads NumVars once, into `_n`, and only when `model` is a Model. _solnow later uses
  // `_n` as the length of the solution vector: with `_n` = 3 it reads entries 0, 1 and 2 of the
  // pending solution.
  method(cls, "__init__", &md::cb_init, na("model"), na("function"));
  // cb_callback calls this by attribute name after the user's function returns, so every callback
  // needs it on the class, even when no solution is pending and it just returns None. It runs
  // before ActiveScope ends, while the callback data is still valid and active_model can still
  // find the model.
  method(cls, "_solnow", &md::cb_solnow);
  method(cls, "callback", &md::cb_callback, na("model"), na("cbdata"), na("where"));
  // Must follow the installation of `callback`, which it looks up in the class dictionary. Called
  // earlier it would record null, own_dispatcher would answer false each time, and every callback
  // would take the attribute route, whose binding frames cannot let a thread ended at exit unwind.
  // It stores borrowed pointers, so the class has to stay alive for as long as callbacks are
  // dispatched.
  remember_dispatcher(cls);
  bind("CallbackClass", cls);
  (void)m;
}

}  // namespace tvx
