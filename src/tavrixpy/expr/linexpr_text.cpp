// LinExpr text forms: the expression text and the chain dump.
#include "expr/linexpr_impl.h"

namespace tvx::lx {

nb::str float_text(double d) {
  char *s = PyOS_double_to_string(d, 'r', 0, Py_DTSF_ADD_DOT_0, nullptr);
  if (!s) raise_pending();
  nb::str r(s);
  PyMem_Free(s);
  return r;
}

nb::object var_text(nb::handle v) {
  // The result is indexed as a triple: the name, the pending flag and the removed flag. Either
  // flag's truth test can raise, hence the checks for a negative value.
  nb::object named = v.attr(names().s_safename)();
  nb::object namestr = named[0];
  int pending = PyObject_IsTrue(nb::object(named[1]).ptr());
  if (pending < 0) raise_pending();
  int removed = PyObject_IsTrue(nb::object(named[2]).ptr());
  if (removed < 0) raise_pending();
  return (!pending && !removed) ? namestr : nb::object(nb::repr(v));
}

namespace {

// format(d, "f")
std::string fixed_text(double d) {
  // Six decimals, so 2.5 gives 2.500000 and 1e-7 shows as 0.000000.
  char *s = PyOS_double_to_string(d, 'f', 6, 0, nullptr);
  if (!s) raise_pending();
  std::string r(s);
  PyMem_Free(s);
  return r;
}

}  // namespace

// A constant of 3 with terms 1 x and -2 y gives `3.0 + x + -2.0 y`: the sign stays with the
// coefficient, and a coefficient of 1 is left out.
nb::object pretty(nb::handle self) {
  LinExprObj &e = data(self);
  flatten(e);
  nb::list pieces;
  const double constant = e.constant;
  if (constant != 0.0) pieces.append(float_text(constant));
  else if (e.size() == 0) pieces.append(nb::str("0.0"));
  // Naming a variable runs Python code, which could change the expression:
  // read each term afresh and stop at the current end.
  for (size_t i = 0; i < e.size(); ++i) {
    double c = e.coeffs[i];
    // An own reference keeps the variable alive if naming it makes the expression drop this term.
    nb::object v = nb::borrow(e.vars[i]);
    if (i > 0 || constant != 0.0) pieces.append(nb::str(" + "));
    nb::object coeff = c == 1.0 ? nb::str("") : nb::str(float_text(c) + nb::str(" "));
    pieces.append(coeff + var_text(v));
  }
  return nb::str("").attr("join")(pieces);
}

// The chain is not folded, so the dump shows the links as stored. An empty head before a 200-term
// link prints len=0, then a line with 200.
void dbgprint(nb::handle self) {
  const LinExprObj &h = data(self);
  std::string s = "<DBGLinExpr len=" + std::to_string(h.vars.size()) + " const=" + fixed_text(h.constant);
  if (!h.cont) {
    s += ">";
  } else {
    for (PyObject *c = h.cont; c;) {
      const LinExprObj &l = data(c);
      s += "\n  |  <DBGLinExpr " + std::to_string(l.vars.size()) + " const=" + fixed_text(l.constant) + ">";
      c = l.cont;
    }
    s += " >";
  }
  nb::module_::import_("builtins").attr("print")(nb::str(s.c_str(), s.size()));
}

}  // namespace tvx::lx
