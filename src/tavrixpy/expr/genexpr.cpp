// The general-expression family and its builder functions.  A general
// expression only records its operands; `Model.addConstr` recognises it on
// the right of `var == expr` and calls its `_addAsConstr`, which hands the
// operands to the model method that adds the matching general constraint.
// Nothing is checked here: the model method checks the operands.
#include "expr/linexpr_impl.h"

namespace tvx {

namespace {

const char *kGenExprMessage = "General expressions can only be the right hand side part of an assignment to a single variable";

// The operand flattening of and_, or_, max_ and min_: each argument adds
// its items (the values of a tupledict), or itself when it cannot be
// iterated.  Items added before a failure stay.
nb::list gcargs_concat(nb::args args) {
  nb::list ret;
  for (nb::handle arg : args) {
    try {
      nb::object it = lx::isinstance_global(arg, lx::K_tupledict) ? nb::object(arg.attr("values")()) : nb::borrow(arg);
      PyObject *r = PySequence_InPlaceConcat(ret.ptr(), it.ptr());
      if (!r) raise_pending();
      Py_DECREF(r);
    } catch (nb::python_error &) {
      // Not iterable (as a rule): the argument is one operand.
      ret.append(arg);
    }
  }
  return ret;
}

void set(nb::handle self, const char *name, nb::handle value) {
  if (PyObject_SetAttr(self.ptr(), ikey(name), value.ptr()) < 0) raise_pending();
}
nb::object get(nb::handle self, const char *name) {
  PyObject *r = PyObject_GetAttr(self.ptr(), ikey(name));
  if (!r) raise_pending();
  return nb::steal(r);
}

// "<tavrix.Name: ({:s})>" and its variants, each value through str().
nb::object fmt(const char *format, std::initializer_list<nb::handle> values) {
  nb::list texts;
  for (nb::handle v : values) texts.append(nb::str(v));
  nb::object f = nb::str(format).attr("format");
  PyObject *r = PyObject_Call(f.ptr(), nb::tuple(texts).ptr(), nullptr);
  if (!r) raise_pending();
  return nb::steal(r);
}

nb::object subclass(const char *name) {
  nb::object cls = make_class(name, nb::make_tuple(global("GenExpr")), nullptr);
  bind(name, cls);
  return cls;
}

// A class recording one collection of operands (and, or).
void vars_class(const char *name, const char *format, const char *method_name) {
  nb::object cls = subclass(name);
  method(cls, "__init__", [](nb::handle self, nb::handle argvars) { set(self, "argvars", argvars); },
         na("argvars"));
  method(cls, "__repr__", [format](nb::handle self) { return fmt(format, {get(self, "argvars")}); });
  method(
      cls, "_addAsConstr",
      [method_name](nb::handle self, nb::handle model, nb::handle resvar, nb::handle name) {
        return model.attr(method_name)(resvar, get(self, "argvars"), name);
      },
      na("model"), na("resvar"), na("name"));
}

// A class recording operands and a constant (max, min).
void const_class(const char *name, const char *format, const char *method_name) {
  nb::object cls = subclass(name);
  method(
      cls, "__init__",
      [](nb::handle self, nb::handle argvars, nb::handle constant) {
        set(self, "argvars", argvars);
        set(self, "constant", constant);
      },
      na("argvars"), na("constant"));
  method(cls, "__repr__",
         [format](nb::handle self) { return fmt(format, {get(self, "argvars"), get(self, "constant")}); });
  method(
      cls, "_addAsConstr",
      [method_name](nb::handle self, nb::handle model, nb::handle resvar, nb::handle name) {
        return model.attr(method_name)(resvar, get(self, "argvars"), get(self, "constant"), name);
      },
      na("model"), na("resvar"), na("name"));
}

// max_ and min_: every positional argument is an operand; `constant` by
// keyword only.
void extremum_function(const char *name, const char *cls, const char *doc) {
  nb::object f = nb::cpp_function(
      [cls](nb::args args, nb::handle constant) { return global(cls)(gcargs_concat(args), constant); },
      nb::scope(state().module), nb::name(name), nb::arg("args"), nb::kw_only(), na("constant") = nb::none(),
      doc);
  bind(name, f);
}

}  // namespace

void init_genexpr(nb::module_ &m) {
  m.def("_special_gcargs_concat", &gcargs_concat, nb::arg("args"));
  nb::object base = make_class("GenExpr", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))),
                               "\n  General expression class.  Used by General constraints.\n  ");
  auto refuse = [](nb::handle, nb::handle) -> nb::object { raise_invalid(kGenExprMessage); };
  method(base, "__ne__", refuse, na("other"));
  method(base, "__eq__", refuse, na("other"));
  // Equality without a hash: general expressions are unhashable.
  base.attr("__hash__") = nb::none();
  state().GenExpr = base;
  bind("GenExpr", base);

  nb::object abs_cls = subclass("GenExprAbs");
  method(abs_cls, "__init__", [](nb::handle self, nb::handle argvar) { set(self, "argvar", argvar); },
         na("argvar"));
  method(abs_cls, "__repr__",
         [](nb::handle self) { return fmt("<tavrix.GenExprAbs: ({:s})>", {get(self, "argvar")}); });
  method(
      abs_cls, "_addAsConstr",
      [](nb::handle self, nb::handle model, nb::handle resvar, nb::handle name) {
        return model.attr("addGenConstrAbs")(resvar, get(self, "argvar"), name);
      },
      na("model"), na("resvar"), na("name"));
  m.def(
      "abs_", [](nb::handle argvar) { return global("GenExprAbs")(argvar); }, na("argvar"),
      "Return expression for the absolute value of argvar");

  vars_class("GenExprAnd", "<tavrix.GenExprAnd: ({:s})>", "addGenConstrAnd");
  m.def(
      "and_", [](nb::args args) { return global("GenExprAnd")(gcargs_concat(args)); }, nb::arg("args"),
      "Return expression for logical 'and' ");
  bind("all_", global("and_"));
  vars_class("GenExprOr", "<tavrix.GenExprOr: ({:s})>", "addGenConstrOr");
  m.def(
      "or_", [](nb::args args) { return global("GenExprOr")(gcargs_concat(args)); }, nb::arg("args"),
      "Return expression for logical 'or' ");
  bind("any_", global("or_"));

  const_class("GenExprMax", "<tavrix.GenExprMax: ({:s}), constant={:s}>", "addGenConstrMax");
  extremum_function("max_", "GenExprMax", "Return expression for maximum");
  const_class("GenExprMin", "<tavrix.GenExprMin: ({:s}), constant={:s}>", "addGenConstrMin");
  extremum_function("min_", "GenExprMin", "Return expression for minimum");

  nb::object norm_cls = subclass("GenExprNorm");
  method(
      norm_cls, "__init__",
      [](nb::handle self, nb::handle argvars, nb::handle which) {
        set(self, "argvars", argvars);
        set(self, "which", which);
      },
      na("argvars"), na("which"));
  method(norm_cls, "__repr__", [](nb::handle self) {
    return fmt("<tavrix.GenExprNorm-{:s}: ({:s})>", {get(self, "which"), get(self, "argvars")});
  });
  method(
      norm_cls, "_addAsConstr",
      [](nb::handle self, nb::handle model, nb::handle resvar, nb::handle name) {
        return model.attr("addGenConstrNorm")(resvar, get(self, "argvars"), get(self, "which"), name);
      },
      na("model"), na("resvar"), na("name"));
  m.def(
      "norm", [](nb::handle argvars, nb::handle which) { return global("GenExprNorm")(argvars, which); },
      na("argvars"), na("which"), "Return expression for norm of a vector");
}

}  // namespace tvx
