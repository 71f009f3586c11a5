// Reading expression terms for the model's building methods.
#include "model/exprview.h"

namespace tvx {

void read_linear(nb::handle expr, LinView &out) {
  LinTerms t = linexpr_terms(expr);
  out.coef.assign(t.coef, t.coef + t.n);
  out.vars.assign(t.vars, t.vars + t.n);
  out.constant = t.constant;
  out.keep = nb::borrow(expr);
}

}  // namespace tvx
