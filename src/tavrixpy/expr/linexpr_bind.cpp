// What Python sees of LinExpr: the type with its slots, constructor and
// fields (made before everything else at import), and its named methods.
#include "expr/linexpr_impl.h"

namespace tvx {
namespace lx {
void set_linexpr_type(PyTypeObject *t);
void dbgprint(nb::handle self);
}  // namespace lx

namespace {

using lx::LinExprObj;

}  // namespace

// Starts from the constant and adds coefficient times `x` for each term in order, using Python's
// operators. Example: 2x + 3y + 1 with x = 4 and y = 5 gives 1 + 8 + 15 = 24.
nb::object lx::value(nb::handle self) {
  LinExprObj &e = lx::checked(self);
  lx::flatten(e);
  nb::object value = nb::float_(e.constant);
  // Reading a value runs Python code: take each term afresh.
  for (size_t i = 0; i < e.size(); ++i) {
    nb::object c = nb::float_(e.coeffs[i]);
    // Holds its own reference, so the variable survives even if the attribute access changes the
    // expression.
    nb::object v = nb::borrow(e.vars[i]);
    nb::object x = v.attr(lx::names().s_x);
    nb::object prod = nb::steal(PyNumber_Multiply(c.ptr(), x.ptr()));
    if (!prod.is_valid()) raise_pending();
    value = nb::steal(PyNumber_InPlaceAdd(value.ptr(), prod.ptr()));
    if (!value.is_valid()) raise_pending();
  }
  return value;
}

// An integer removes the one term at that position, while a Var removes every term of that
// variable. The constant stays in both cases.
void lx::remove(nb::handle self, nb::handle which) {
  LinExprObj &e = lx::checked(self);
  // Positions count over all terms, so the chain has to be folded before one can be looked up.
  lx::flatten(e);
  if (PyLong_Check(which.ptr())) {
    Py_ssize_t n = (Py_ssize_t)e.size();
    Py_ssize_t k = PyNumber_AsSsize_t(which.ptr(), PyExc_IndexError);
    if (k == -1 && PyErr_Occurred()) raise_pending();
    // Negative positions count from the end, as in a list: with 3 terms, -1 becomes 2 and -4
    // becomes -1, which is out of range.
    if (k < 0) k += n;
    if (k < 0 || k >= n) raise_py(PyExc_IndexError, "list assignment index out of range");
    PyObject *v = e.vars[(size_t)k];
    e.vars.erase(e.vars.begin() + k);
    e.coeffs.erase(e.coeffs.begin() + k);
    // Released after both vectors have been shortened, since this can run Python code that reads
    // the expression.
    Py_DECREF(v);
    return;
  }
  // An argument that is neither an integer nor a Var removes nothing and raises nothing.
  if (!is_var(which)) return;
  // Asking a variable runs Python code: decide on a snapshot of the terms.
  LinExprObj snap = lx::copy_of(e);
  LinExprObj kept;
  for (size_t i = 0; i < snap.size(); ++i) {
    PyObject *v = snap.vars[i];
    // Identity settles the plain case without a Python call; only a different object is asked
    // through sameAs.
    bool same = v == which.ptr();
    if (!same) {
      nb::object r = nb::handle(v).attr(lx::names().s_sameAs)(which);
      int t = PyObject_IsTrue(r.ptr());
      if (t < 0) raise_pending();
      same = t == 1;
    }
    if (!same) kept.push(snap.coeffs[i], v);
  }
  LinExprObj &cur = lx::checked(self);
  // Swapping at the end means that an exception from sameAs leaves the expression with all its
  // terms.
  std::swap(cur.coeffs, kept.coeffs);
  std::swap(cur.vars, kept.vars);  // the old terms go with `kept`
}

namespace {

const char *kAddDoc =
    "ROUTINE:\n"
    "  add(arg1, mult=1.0)\n\n"
    "PURPOSE:\n"
    "  Add a linear multiple of one expression into another.\n\n"
    "ARGUMENTS:\n"
    "  arg1: The expression to add (a Var, a LinExpr or a constant).\n"
    "  mult (optional): Multiplier for the added expression (default 1.0).\n\n"
    "EXAMPLE:\n"
    "  expr1.add(expr2, 2.0)\n";
const char *kAddConstantDoc =
    "ROUTINE:\n"
    "  addConstant(constant)\n\n"
    "PURPOSE:\n"
    "  Add a constant into a linear expression.\n\n"
    "ARGUMENTS:\n"
    "  constant: The constant to add.\n\n"
    "EXAMPLE:\n"
    "  expr.addConstant(3.5)\n";
const char *kAddTermsDoc =
    "ROUTINE:\n"
    "  addTerms(newcoeffs, newvars)\n\n"
    "PURPOSE:\n"
    "  Add a list of terms into a linear expression.\n\n"
    "ARGUMENTS:\n"
    "  newcoeffs: A coefficient, or a list of coefficients.\n"
    "  newvars: A Var, or a list of Var objects.\n\n"
    "EXAMPLE:\n"
    "  expr.addTerms(1.0, x)\n"
    "  expr.addTerms([1.0, 2.0], [x, y])\n";

}  // namespace

// Type set-up: the LinExpr type with its fixed fields, slots and constructor.
void init_linexpr_type(nb::module_ &m) {
  static PyType_Spec spec = {"tavrixpy.LinExpr", (int)sizeof(lx::LinExprPy), 0,
                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC, lx::kNumberSlots};
  // The type is created as a heap type tied to the module. Its instances each own a reference to
  // it, which the deallocator gives back.
  PyObject *tp = PyType_FromModuleAndSpec(m.ptr(), &spec, nullptr);
  if (!tp) raise_pending();
  nb::object cls = nb::steal(tp);
  // Messages name the type by its bare name ("'LinExpr' object ..."); setting
  // the name makes it the type's own.
  nb::setattr(cls, "__name__", nb::str("LinExpr"));
  // Has to happen before the first expression is made: new_empty allocates through this pointer,
  // and recycling compares against it. The pointer itself is not counted; the module attribute and
  // state() below hold the references.
  lx::set_linexpr_type(reinterpret_cast<PyTypeObject *>(tp));
  // With both defaults the arguments are 0.0 and None, which construct turns into the empty
  // expression.
  method(
      cls, "__init__",
      [](nb::handle self, nb::handle arg1, nb::handle arg2) {
        LinExprObj &e = lx::checked(self);
        // The new contents are built aside and then moved in. A failing constructor call leaves
        // the object unchanged, and a repeated __init__ replaces the old terms instead of adding
        // to them.
        LinExprObj d = lx::construct(arg1, arg2);
        e = std::move(d);
      },
      na("arg1") = 0.0, na("arg2") = nb::none());
  // This field and the ones below show the head as stored, without folding. While `_continue` is
  // not None, they leave out what the chained links hold; getConstant and size fold first and
  // cover everything.
  ro_property(cls, "_constant", [](nb::handle self) -> nb::object {
    return nb::float_(lx::checked(self).constant);
  });
  // A new list for each access, so changing it does not change the expression.
  ro_property(cls, "_coeffs", [](nb::handle self) -> nb::object {
    const LinExprObj &e = lx::checked(self);
    nb::list out;
    for (double c : e.coeffs) out.append(nb::float_(c));
    return out;
  });
  ro_property(cls, "_vars", [](nb::handle self) -> nb::object {
    const LinExprObj &e = lx::checked(self);
    nb::list out;
    for (PyObject *v : e.vars) out.append(nb::handle(v));
    return out;
  });
  // A copy of the link: links must never change, so they are not handed out.
  ro_property(cls, "_continue", [](nb::handle self) -> nb::object {
    const LinExprObj &e = lx::checked(self);
    // None means that the head already holds all the terms.
    if (!e.cont) return nb::none();
    return lx::wrap(lx::copy_of(lx::data(e.cont)));
  });
  nb::setattr(m, "LinExpr", cls);
  // init_linexpr_methods takes the type from here, so this function has to run first.
  state().LinExpr = cls;
}

// The named methods, bound by the linexpr file of the module body.
void init_linexpr_methods(nb::module_ &m) {
  bind("math", nb::module_::import_("math"));
  nb::handle cls = state().LinExpr;
  method(cls, "_asprettystring", [](nb::handle self) -> nb::object {
    lx::checked(self);
    return lx::pretty(self);
  });
  method(cls, "_dbgprint", [](nb::handle self) {
    lx::checked(self);
    lx::dbgprint(self);
  });
  // Only looks at the chain and does not fold it, so asking does not change the answer.
  method(cls, "_is_nested", [](nb::handle self) { return lx::checked(self).cont != nullptr; });
  method(cls, "_flatten", [](nb::handle self) { lx::flatten(lx::checked(self)); });
  method(cls, "_normalize", [](nb::handle self) { lx::normalize(lx::checked(self)); });
  method(
      cls, "add",
      [](nb::handle self, nb::handle arg1, nb::handle mult) { lx::add(lx::checked(self), arg1, mult); },
      na("arg1"), na("mult") = 1.0, kAddDoc);
  method(
      cls, "addConstant",
      [](nb::handle self, nb::handle constant) { lx::add_constant(lx::checked(self), constant); },
      na("constant"), kAddConstantDoc);
  method(
      cls, "addTerms",
      [](nb::handle self, nb::handle newcoeffs, nb::handle newvars) {
        lx::add_terms(lx::checked(self), newcoeffs, newvars);
      },
      na("newcoeffs"), na("newvars"), kAddTermsDoc);
  method(
      cls, "_mul", [](nb::handle self, nb::handle arg1) { lx::mul(lx::checked(self), arg1); }, na("arg1"));
  // Counts stored terms, not distinct variables: duplicates and zero coefficients count until
  // _normalize has run.
  method(cls, "size", [](nb::handle self) {
    LinExprObj &e = lx::checked(self);
    lx::flatten(e);
    return e.size();
  });
  method(cls, "getConstant", [](nb::handle self) {
    LinExprObj &e = lx::checked(self);
    lx::flatten(e);
    return e.constant;
  });
  // Folding first makes position i mean the same term here and in getVar, in insertion order.
  method(
      cls, "getCoeff",
      [](nb::handle self, nb::handle i) -> nb::object {
        LinExprObj &e = lx::checked(self);
        lx::flatten(e);
        return lx::index_terms(e.size(), i, [&](size_t k) -> nb::object { return nb::float_(e.coeffs[k]); });
      },
      na("i"));
  method(
      cls, "getVar",
      [](nb::handle self, nb::handle i) -> nb::object {
        LinExprObj &e = lx::checked(self);
        lx::flatten(e);
        // The caller gets its own reference, so the Var stays valid after the term is removed.
        return lx::index_terms(e.size(), i, [&](size_t k) -> nb::object { return nb::borrow(e.vars[k]); });
      },
      na("i"));
  method(cls, "getValue", &lx::value);
  method(cls, "remove", &lx::remove, na("which"));
  // Drops the terms, the constant and the chain, and also gives back the memory of the vectors.
  method(cls, "clear", [](nb::handle self) { lx::checked(self).reset(); });
  // Copies the head and shares the chain, so the original is not folded. Later changes to either
  // one stay separate, because folding writes to the head and never to a link.
  method(cls, "copy", [](nb::handle self) -> nb::object { return lx::wrap(lx::copy_of(lx::checked(self))); });
  (void)m;
}

}  // namespace tvx
