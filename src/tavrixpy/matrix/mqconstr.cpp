// MQConstr: a numpy object array of QConstr handles (see mconstr.cpp).
#include "matrix/mconstr.h"

namespace tvx {
void init_mqconstr(nb::module_ &) {
  static const MConstrSpec spec{
      "MQConstr",
      "Matrix quadratic constraint handle, acting as an array of QConstr objects.\n"
      "    Usually you don't create such objects directly, but receive them as a\n"
      "    result of Model.addConstr(MQuadExpr ...).\n"
      "    ",
      "_qconstrarr", "qconstrarr", "qconstrlist", "_numqconstrs", 4, true};
  state().MQConstr = define_mconstr_class(spec);
}
}  // namespace tvx
