// What Python sees of QuadExpr: the type with its slots, constructor and
// read-only fields (made at import right after LinExpr), and its named
// methods (bound by the quadexpr file of the module body).
#include "expr/quadexpr_impl.h"

namespace tvx {
namespace qx {
// Exposes quadratic expressions to Python, leaving the term work to the qx functions. Type set-up
// creates the class, registers it here so that qx::wrap can allocate instances of it, and stores
// it in state(), where method set-up picks it up; type set-up therefore has to run first. The
// bound methods take plain handles and go through qx::checked, which raises TypeError for a
// foreign object. Operations that need the whole expression fold its chain first, while the
// underscore fields show the head as it stands. Code that calls back into variables must expect
// the expression to change meanwhile.
void set_quadexpr_type(PyTypeObject *t);
}

namespace {

using qx::QuadExprObj;

// Starts from the value of the linear part and adds coefficient times both variable values for
// each quadratic term, in Python arithmetic. With a linear part worth 1 and the term 2*x*y at x =
// 3, y = 4, the result is 1 + 2*3*4 = 25.
nb::object get_value(nb::handle self) {
  QuadExprObj &q = qx::checked(self);
  qx::flatten(q);
  nb::object value = lx::value(nb::handle(q.lin));
  // Reading a value runs Python code: take each term afresh.
  for (size_t k = 0; k < q.size(); ++k) {
    nb::object c = nb::float_(q.coeffs[k]);
    // Owned references: the attribute reads below may change the term lists, which would otherwise
    // be free to release these variables while they are in use.
    nb::object v1 = nb::borrow(q.vars1[k]), v2 = nb::borrow(q.vars2[k]);
    nb::object x1 = v1.attr(lx::names().s_x);
    nb::object x2 = v2.attr(lx::names().s_x);
    nb::object p = nb::steal(PyNumber_Multiply(c.ptr(), x1.ptr()));
    if (!p.is_valid()) raise_pending();
    p = nb::steal(PyNumber_Multiply(p.ptr(), x2.ptr()));
    if (!p.is_valid()) raise_pending();
    value = nb::steal(PyNumber_InPlaceAdd(value.ptr(), p.ptr()));
    if (!value.is_valid()) raise_pending();
  }
  return value;
}

// Removes one quadratic term by position, leaving the linear part alone, or every term that
// contains a given variable, linear ones included. The sum-of-squares flag is not touched:
// square_claim_holds recomputes the checksum from the terms that are left.
void remove(nb::handle self, nb::handle which) {
  QuadExprObj &q = qx::checked(self);
  qx::flatten(q);
  // A Python bool is an int too, so True takes this branch and means position 1.
  if (PyLong_Check(which.ptr())) {
    Py_ssize_t n = (Py_ssize_t)q.size();
    Py_ssize_t k = PyNumber_AsSsize_t(which.ptr(), PyExc_IndexError);
    // -1 is both a legal index and the error return; the pending exception tells them apart.
    if (k == -1 && PyErr_Occurred()) raise_pending();
    // Negative positions count from the end: with n = 3, -1 becomes 2, while -4 becomes -1 and is
    // refused below.
    if (k < 0) k += n;
    if (k < 0 || k >= n) raise_py(PyExc_IndexError, "list assignment index out of range");
    // The lists own these references, so they are released after the three erases, when the lists
    // are again of equal length; a release can run Python code that looks at this expression.
    PyObject *a = q.vars1[(size_t)k], *b = q.vars2[(size_t)k];
    q.coeffs.erase(q.coeffs.begin() + k);
    q.vars1.erase(q.vars1.begin() + k);
    q.vars2.erase(q.vars2.begin() + k);
    Py_DECREF(a);
    Py_DECREF(b);
    return;
  }
  // Anything that is neither an integer nor a Var is ignored without an error.
  if (!is_var(which)) return;
  // Asking a variable runs Python code: decide on a snapshot of the terms.
  QuadExprObj snap = qx::copy_of(q);
  // Identity is tested first, which spares the Python call; otherwise the variable's own
  // comparison decides, and an error in it propagates before the expression has been altered.
  auto same = [&](PyObject *v) {
    if (v == which.ptr()) return true;
    nb::object r = nb::handle(v).attr(lx::names().s_sameAs)(which);
    int t = PyObject_IsTrue(r.ptr());
    if (t < 0) raise_pending();
    return t == 1;
  };
  // Collects the survivors with references of their own. A term goes if either variable matches:
  // removing x from x*y + y*z leaves y*z.
  QuadExprObj kept;
  for (size_t k = 0; k < snap.size(); ++k)
    if (!same(snap.vars1[k]) && !same(snap.vars2[k])) kept.push(snap.coeffs[k], snap.vars1[k], snap.vars2[k]);
  // Looked up again after the Python calls, since checked also restores a linear part that was
  // cleared in the meantime.
  QuadExprObj &cur = qx::checked(self);
  std::swap(cur.coeffs, kept.coeffs);
  std::swap(cur.vars1, kept.vars1);  // the old terms go with `kept`
  std::swap(cur.vars2, kept.vars2);
  lx::remove(nb::handle(cur.lin), which);
}

// Shared by getCoeff, getVar1 and getVar2: which is 0 for the coefficient, 1 or 2 for the
// variable. Folding puts the oldest link's terms first, so with two terms in a link and one in the
// head, position 2 is the head's term.
nb::object term_item(nb::handle self, nb::handle i, int which) {
  QuadExprObj &q = qx::checked(self);
  qx::flatten(q);
  return lx::index_terms(q.size(), i, [&](size_t k) -> nb::object {
    if (which == 0) return nb::float_(q.coeffs[k]);
    return nb::borrow(which == 1 ? q.vars1[k] : q.vars2[k]);
  });
}

const char *kAddDoc =
    "ROUTINE:\n"
    "  add(expr, mult=1.0)\n\n"
    "PURPOSE:\n"
    "  Add a linear multiple of one expression into another.\n\n"
    "ARGUMENTS:\n"
    "  expr: The expression to add (a Var, a LinExpr, a QuadExpr or a constant).\n"
    "  mult (optional): Multiplier for the added expression (default 1.0).\n\n"
    "EXAMPLE:\n"
    "  expr1.add(expr2, 2.0)\n";
const char *kAddConstantDoc =
    "ROUTINE:\n"
    "  addConstant(constant)\n\n"
    "PURPOSE:\n"
    "  Add a constant into a quadratic expression.\n\n"
    "ARGUMENTS:\n"
    "  constant: The constant to add.\n\n"
    "EXAMPLE:\n"
    "  expr.addConstant(3.5)\n";
const char *kAddTermsDoc =
    "ROUTINE:\n"
    "  addTerms(coeffs, vars, vars2=None)\n\n"
    "PURPOSE:\n"
    "  Add a list of linear or quadratic terms into a quadratic expression.\n\n"
    "ARGUMENTS:\n"
    "  coeffs: A coefficient, or a list of coefficients.\n"
    "  vars: A Var, or a list of Var objects.\n"
    "  vars2 (optional): For quadratic terms, the second Var, or a list of\n"
    "    them; linear terms are added when it is omitted.\n\n"
    "EXAMPLE:\n"
    "  expr.addTerms(1.0, x)\n"
    "  expr.addTerms(1.0, x, x)\n"
    "  expr.addTerms([1.0, 2.0], [x, y])\n"
    "  expr.addTerms([1.0, 2.0], [x, y], [x, y])\n";
const char *kSizeDoc =
    "ROUTINE:\n  size()\n\n"
    "PURPOSE:\n  Number of quadratic terms in the expression (linear terms are not counted).\n\n"
    "RETURN VALUE:\n  An int.\n\n"
    "EXAMPLE:\n  nterms = expr.size()\n";
const char *kGetLinExprDoc =
    "ROUTINE:\n  getLinExpr()\n\n"
    "PURPOSE:\n  The linear part of the quadratic expression (the object itself, not a copy).\n\n"
    "RETURN VALUE:\n  A LinExpr.\n\n"
    "EXAMPLE:\n  le = expr.getLinExpr()\n";
const char *kGetCoeffDoc =
    "ROUTINE:\n  getCoeff(i)\n\n"
    "PURPOSE:\n  The coefficient of quadratic term i.\n\n"
    "ARGUMENTS:\n  i: The index of the term.\n\n"
    "RETURN VALUE:\n  A float.\n\n"
    "EXAMPLE:\n  coeff = expr.getCoeff(0)\n";
const char *kGetVar1Doc =
    "ROUTINE:\n  getVar1(i)\n\n"
    "PURPOSE:\n  The first variable of quadratic term i.\n\n"
    "ARGUMENTS:\n  i: The index of the term.\n\n"
    "RETURN VALUE:\n  A Var.\n\n"
    "EXAMPLE:\n  var = expr.getVar1(0)\n";
const char *kGetVar2Doc =
    "ROUTINE:\n  getVar2(i)\n\n"
    "PURPOSE:\n  The second variable of quadratic term i.\n\n"
    "ARGUMENTS:\n  i: The index of the term.\n\n"
    "RETURN VALUE:\n  A Var.\n\n"
    "EXAMPLE:\n  var = expr.getVar2(0)\n";
const char *kGetValueDoc =
    "ROUTINE:\n  getValue()\n\n"
    "PURPOSE:\n  The value of the expression in the current solution.\n\n"
    "RETURN VALUE:\n  A float.\n\n"
    "EXAMPLE:\n  value = expr.getValue()\n";
const char *kRemoveDoc =
    "ROUTINE:\n  remove(which)\n\n"
    "PURPOSE:\n  Remove terms from the expression.\n\n"
    "ARGUMENTS:\n  which: The index of a quadratic term to remove, or a Var whose\n"
    "    quadratic and linear terms are all removed.\n\n"
    "EXAMPLE:\n  expr.remove(0)\n  expr.remove(x)\n";
const char *kClearDoc =
    "ROUTINE:\n  clear()\n\n"
    "PURPOSE:\n  Set the expression to zero.\n\n"
    "EXAMPLE:\n  expr.clear()\n";
const char *kCopyDoc =
    "ROUTINE:\n  copy()\n\n"
    "PURPOSE:\n  A copy of the expression.\n\n"
    "RETURN VALUE:\n  A new QuadExpr.\n\n"
    "EXAMPLE:\n  expr2 = expr.copy()\n";

}  // namespace

// Type set-up: the QuadExpr type with its fixed fields, slots and constructor.
void init_quadexpr_type(nb::module_ &m) {
  nb::class_<QuadExprObj> cls(m, "QuadExpr", nb::type_slots(qx::kSlots));
  qx::set_quadexpr_type(reinterpret_cast<PyTypeObject *>(cls.ptr()));
  cls.def(
      "__init__",
      [](QuadExprObj *self, nb::handle expr) {
        // Built completely before the placement new, so an argument that is refused throws while
        // the instance's storage is still untouched.
        QuadExprObj d = qx::construct(expr);
        new (self) QuadExprObj(std::move(d));
      },
      na("expr") = nb::none());
  // Read-only views of the fields for the model code: new lists each time.
  cls.def_prop_ro("_coeffs", [](nb::handle self) -> nb::object {
    // The chain is not folded here: this and the two variable lists cover the head's own terms,
    // matched by position, and the remaining terms are reached through _continue.
    const QuadExprObj &q = qx::checked(self);
    nb::list out;
    for (double c : q.coeffs) out.append(nb::float_(c));
    return out;
  });
  cls.def_prop_ro("_vars1", [](nb::handle self) -> nb::object {
    const QuadExprObj &q = qx::checked(self);
    nb::list out;
    for (PyObject *v : q.vars1) out.append(nb::handle(v));
    return out;
  });
  cls.def_prop_ro("_vars2", [](nb::handle self) -> nb::object {
    const QuadExprObj &q = qx::checked(self);
    nb::list out;
    for (PyObject *v : q.vars2) out.append(nb::handle(v));
    return out;
  });
  // A copy of the link: links must never change, so they are not handed out.
  cls.def_prop_ro("_continue", [](nb::handle self) -> nb::object {
    const QuadExprObj &q = qx::checked(self);
    if (!q.cont) return nb::none();
    // The copy shares the links below it, so reading _continue repeatedly walks the whole chain
    // until None.
    return qx::wrap(qx::copy_of(qx::data(q.cont)));
  });
  state().QuadExpr = cls;
}

// The named methods, bound by the quadexpr file of the module body.
void init_quadexpr_methods(nb::module_ &m) {
  nb::handle cls = state().QuadExpr;
  method(cls, "_asprettystring", [](nb::handle self) -> nb::object {
    // Called for its type check; the returned reference is not needed.
    qx::checked(self);
    return qx::pretty(self);
  });
  method(cls, "_flatten", [](nb::handle self) { qx::flatten(qx::checked(self)); });
  method(cls, "_normalize", [](nb::handle self) { qx::normalize(qx::checked(self)); });
  method(
      cls, "add",
      [](nb::handle self, nb::handle expr, nb::handle mult) { qx::add(qx::checked(self), expr, mult); },
      na("expr"), na("mult") = 1.0, kAddDoc);
  // No folding is needed: constants add up when the chain is folded, so 3.5 added to a head above
  // a link with constant 1 gives 4.5.
  method(
      cls, "addConstant",
      [](nb::handle self, nb::handle constant) { lx::add_constant(qx::checked(self).linear(), constant); },
      na("constant"), kAddConstantDoc);
  method(
      cls, "addTerms",
      [](nb::handle self, nb::handle coeffs, nb::handle vars, nb::handle vars2) {
        qx::add_terms(qx::checked(self), coeffs, vars, vars2);
      },
      na("coeffs"), na("vars"), na("vars2") = nb::none(), kAddTermsDoc);
  // Multiplies in place. Once quadratic terms are present, only a number is accepted as the
  // factor.
  method(
      cls, "_mul", [](nb::handle self, nb::handle expr) { qx::mul(qx::checked(self), expr); }, na("expr"));
  method(
      cls, "size",
      [](nb::handle self) {
        QuadExprObj &q = qx::checked(self);
        qx::flatten(q);
        // Duplicates count separately until _normalize merges them: x*y + y*x has size 2 before
        // and 1 after.
        return q.size();
      },
      kSizeDoc);
  // The fold inside quadexpr_linexpr matters: without it the linear terms of older links would be
  // absent from the returned object.
  method(
      cls, "getLinExpr", [](nb::handle self) -> nb::object { return quadexpr_linexpr(self); }, kGetLinExprDoc);
  method(
      cls, "getCoeff", [](nb::handle self, nb::handle i) { return term_item(self, i, 0); }, na("i"),
      kGetCoeffDoc);
  method(
      cls, "getVar1", [](nb::handle self, nb::handle i) { return term_item(self, i, 1); }, na("i"),
      kGetVar1Doc);
  method(
      cls, "getVar2", [](nb::handle self, nb::handle i) { return term_item(self, i, 2); }, na("i"),
      kGetVar2Doc);
  method(cls, "getValue", &get_value, kGetValueDoc);
  method(cls, "remove", &remove, na("which"), kRemoveDoc);
  method(
      cls, "clear",
      [](nb::handle self) {
        QuadExprObj &q = qx::checked(self);
        q.linear().reset();  // the held LinExpr is emptied in place
        // Releases the chain along with the terms but keeps the LinExpr, so an object obtained
        // earlier from getLinExpr remains this expression's linear part.
        q.drop_quad();
      },
      kClearDoc);
  // Term lists and linear part are duplicated while the chain is shared; folding either expression
  // later builds new lists and leaves the shared links unchanged.
  method(
      cls, "copy", [](nb::handle self) -> nb::object { return qx::wrap(qx::copy_of(qx::checked(self))); },
      kCopyDoc);
  (void)m;
}

}  // namespace tvx
