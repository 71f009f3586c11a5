// The general-expression family and its builder functions.  Their behaviour
// belongs to the scalar expressions, which are not built yet: every member
// and function raises NotImplementedError until then.
#include "core.h"

namespace tvx {

namespace {

nb::object subclass(const char *name) {
  // The base is looked up as a module global when the class is made.
  return make_class(name, nb::make_tuple(global("GenExpr")), nullptr);
}

void members(nb::handle cls, const char *name, const char *initargs) {
  const StubMember m[] = {
      {"__init__", initargs, StubKind::Method},
      {"__repr__", "self", StubKind::Method},
      {"_addAsConstr", "self, model, resvar, name", StubKind::Method},
  };
  define_stubs(cls, name, m);
  bind(name, cls);
}

}  // namespace

void init_genexpr(nb::module_ &) {
  define_stub_function("_special_gcargs_concat", "*args");
  nb::object base = make_class("GenExpr", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))),
                               "General expression class.  Used by General constraints.");
  const StubMember cmp[] = {
      {"__ne__", "self, other", StubKind::Method},
      {"__eq__", "self, other", StubKind::Method},
  };
  define_stubs(base, "GenExpr", cmp);
  // Equality without a hash: general expressions are unhashable.
  base.attr("__hash__") = nb::none();
  state().GenExpr = base;
  bind("GenExpr", base);

  members(subclass("GenExprAbs"), "GenExprAbs", "self, argvar");
  define_stub_function("abs_", "argvar");
  members(subclass("GenExprAnd"), "GenExprAnd", "self, argvars");
  define_stub_function("and_", "*args");
  bind("all_", global("and_"));
  members(subclass("GenExprOr"), "GenExprOr", "self, argvars");
  define_stub_function("or_", "*args");
  bind("any_", global("or_"));
  members(subclass("GenExprMax"), "GenExprMax", "self, argvars, constant");
  define_stub_function("max_", "*args, constant=None");
  members(subclass("GenExprMin"), "GenExprMin", "self, argvars, constant");
  define_stub_function("min_", "*args, constant=None");
  members(subclass("GenExprNorm"), "GenExprNorm", "self, argvars, which");
  define_stub_function("norm", "argvars, which");
}

}  // namespace tvx
