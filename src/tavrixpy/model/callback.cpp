// CallbackClass: the callback where and what codes, and the dispatcher
// between the library's callback trampoline and the user's function.
#include "core.h"

namespace tvx {

namespace {
struct CbCode {
  const char *name;
  int value;
};
const CbCode kWhere[] = {{"POLLING", 0}, {"PRESOLVE", 1}, {"SIMPLEX", 2}, {"MIP", 3},
                         {"MIPSOL", 4},  {"MIPNODE", 5},  {"MESSAGE", 6}, {"BARRIER", 7},
                         {"MULTIOBJ", 8}, {"IIS", 9}};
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

const char *kCallbackDoc =
    "\n"
    "  Callbacks are user methods that are called by the Tavrix solver during\n"
    "  the optimization.  To use a callback, define a function that takes two\n"
    "  arguments, the model and the 'where' value, and pass it to\n"
    "  Model.optimize().  Once the optimization begins, the function is called\n"
    "  with one of the following 'where' values.\n"
    "  ";

void cb_init(nb::handle self, nb::object model, nb::object function) {
  self.attr("_CallbackClass__cbfunc") = function;
  nb::object Model = global("Model");
  if (isinstance_of(model, Model)) self.attr("_n") = model.attr("getAttr")("NumVars");
}
void cb_callback(nb::handle self, nb::object model, nb::object cbdata, nb::object where) {
  self.attr("_cbdata") = cbdata;
  self.attr("_where") = where;
  nb::object fn = self.attr("_CallbackClass__cbfunc");
  if (!fn.is_none()) fn(model, where);
}
}  // namespace

void init_callback(nb::module_ &m) {
  nb::object cls = make_class("CallbackClass", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), kCallbackDoc);
  for (const CbCode &c : kWhere) nb::setattr(cls, c.name, nb::int_(c.value));
  for (const CbCode &c : kWhat) nb::setattr(cls, c.name, nb::int_(c.value));
  method(cls, "__init__", &cb_init, na("model"), na("function"));
  method(cls, "callback", &cb_callback, na("model"), na("cbdata"), na("where"));
  bind("CallbackClass", cls);
  (void)m;
}

}  // namespace tvx
