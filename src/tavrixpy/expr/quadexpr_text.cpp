// QuadExpr text form: the linear part as a LinExpr prints it, then the
// quadratic terms in brackets.
#include "expr/quadexpr_impl.h"

namespace tvx::qx {

nb::object pretty(nb::handle self) {
  QuadExprObj &q = data(self);
  flatten(q);
  nb::object lintext = lx::pretty(nb::handle(q.lin));
  if (q.size() == 0) return lintext;
  nb::list pieces;
  pieces.append(lintext);
  pieces.append(nb::str(" + [ "));
  // Naming and comparing variables runs Python code, which could change the
  // expression: read each term afresh and stop at the current end.
  for (size_t k = 0; k < q.size(); ++k) {
    double c = q.coeffs[k];
    nb::object v1 = nb::borrow(q.vars1[k]), v2 = nb::borrow(q.vars2[k]);
    if (k > 0) pieces.append(nb::str(" + "));
    nb::object coeff = c == 1.0 ? nb::str("") : nb::str(lx::float_text(c) + nb::str(" "));
    nb::object n1 = lx::var_text(v1), n2 = lx::var_text(v2);
    nb::object same = v1.attr(lx::names().s_sameAs)(v2);
    int sq = PyObject_IsTrue(same.ptr());
    if (sq < 0) raise_pending();
    if (sq)
      pieces.append(coeff + n1 + nb::str(" ^ 2"));
    else
      pieces.append(coeff + n1 + nb::str(" * ") + n2);
  }
  pieces.append(nb::str(" ]"));
  return nb::str("").attr("join")(pieces);
}

}  // namespace tvx::qx
