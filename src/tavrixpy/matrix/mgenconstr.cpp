// MGenConstr: a numpy object array of GenConstr handles (see mconstr.cpp).
// The class has no docstring and no base written out.
#include "matrix/mconstr.h"

namespace tvx {
void init_mgenconstr(nb::module_ &) {
  static const MConstrSpec spec{"MGenConstr", nullptr, "_constrarr", "constrarr",
                                "genconstrlist", nullptr, 5, false};
  state().MGenConstr = define_mconstr_class(spec);
}
}  // namespace tvx
