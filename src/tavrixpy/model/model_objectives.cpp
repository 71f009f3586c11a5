// Objectives beyond Model.setObjective: numbered objectives
// (Model.setObjectiveN), reading an objective back as an expression
// (Model.getObjective) and piecewise-linear objective terms of single
// variables (Model.setPWLObj, Model.getPWLObj).
//
// getObjective with an index selects the objective through the ObjNumber
// parameter for its reads and always sets the parameter back, also when a
// read fails.
#include "model/model_impl.h"
#include "expr/linexpr.h"
#include "expr/scalar.h"

#include <climits>
#include <vector>

namespace tvx {

// Sets one numbered objective with its priority, weight and tolerances. All arguments are
// converted and all variables checked before the single solver call, so a bad argument raises
// without changing the objective.
void md::set_objective_n(nb::handle self, nb::object expr, nb::handle index, nb::handle priority,
                     nb::handle weight, nb::handle abstol, nb::handle reltol, nb::handle name) {
  model_setup(self);
  // Quadratic expressions are refused before the conversion below, so the caller gets this message
  // and not a conversion error.
  if (is_instance_global(expr, "QuadExpr") || is_instance_global(expr, "MQuadExpr"))
    raise_tavrix(-1, "Objective must be linear for multi-objective model");
  // Anything that is not yet a LinExpr is turned into one, so the code below handles a single
  // form.
  if (!is_linexpr(expr)) expr = simpleexpr(expr);
  LinTerms t = linexpr_terms(expr);
  const double constant = t.constant;
  // Coefficients and variable pointers are copied out of the expression, so the later steps no
  // longer depend on its internal arrays. The pointers are borrowed, not owned.
  std::vector<double> val(t.coef, t.coef + t.n);
  std::vector<PyObject *> vars(t.vars, t.vars + t.n);
  nb::object keep_expr = expr;  // owns the variables borrowed above
  std::vector<int> ind(vars.size());
  // Each index stays at the position of its coefficient in val; the solver call pairs the two
  // arrays by position.
  for (size_t i = 0; i < vars.size(); ++i) ind[i] = checked_var_index(self, vars[i]);
  nb::object keep;
  // keep stays in scope until after the solver call, because cname may point into the object it
  // holds.
  const char *cname = name_text(name, keep);
  int cindex = as_int32(index), cprio = as_int32(priority);
  double w = as_double(weight), at = as_double(abstol), rt = as_double(reltol);
  int rc = XRVsetobjectiven(model_ptr(self), cindex, cprio, w, at, rt, cname, constant, (int)ind.size(),
                            ind.data(), val.data());
  if (rc) raise_tavrix(rc, self);
}

namespace {

// The linear part of an objective: `con` plus the nonzero coefficients of
// the attribute `coefattr` over the model's variables, in column order.
nb::object linear_part(nb::handle self, const char *conattr, const char *coefattr) {
  // The same list of variables is used to read the coefficients and to add the terms, so position
  // i means the same variable in both.
  nb::object vars = self.attr("getVars")();
  nb::object le = global("LinExpr")(self.attr("getAttr")(conattr));
  nb::list c(self.attr("getAttr")(coefattr, vars));
  nb::object add = le.attr("addTerms");
  Py_ssize_t n = (Py_ssize_t)nb::len(c);
  for (Py_ssize_t i = 0; i < n; ++i) {
    nb::handle ci = c[i];
    // Zero coefficients are left out: values 3, 0, 2 give terms for the first and third variable
    // only. A result of -1 means that the comparison itself raised.
    int nz = PyObject_RichCompareBool(ci.ptr(), nb::int_(0).ptr(), Py_NE);
    if (nz < 0) raise_pending();
    if (nz) add(ci, nb::handle(PyList_GET_ITEM(vars.ptr(), i)));
  }
  return le;
}

}  // namespace

nb::object md::get_objective(nb::handle self, nb::handle index) {
  nb::object le;
  // Without an index the main objective is read from ObjCon and Obj, and objNumber is left alone.
  if (index.is_none()) {
    le = linear_part(self, "ObjCon", "Obj");
  } else {
    // The old value must be read before setParam overwrites it, as both the error path and the
    // normal path put it back.
    nb::object old = self.attr("params").attr("objNumber");
    self.attr("setParam")("objNumber", index);
    try {
      le = linear_part(self, "ObjNCon", "ObjN");
    } catch (nb::python_error &) {
      self.attr("setParam")("objNumber", old);
      throw;
    }
    self.attr("setParam")("objNumber", old);
    // An index above 0 returns the linear part alone. Index 0 goes on to the quadratic terms
    // below, just as a call without an index does.
    int gt = PyObject_RichCompareBool(index.ptr(), nb::int_(0).ptr(), Py_GT);
    if (gt < 0) raise_pending();
    if (gt) return le;
  }
  long numq = nb::cast<long>(self.attr("getAttr")("NumQNZs"));
  // With no quadratic terms the result stays a LinExpr, so the type returned depends on the model.
  if (numq == 0) return le;
  nb::object qe = global("QuadExpr")();
  qe.attr("add")(le);
  // The arrays are sized from NumQNZs, and the loop below stops at the smaller of that number and
  // the count the solver reports, so it never reads past their end.
  std::vector<int> rows((size_t)numq), cols((size_t)numq);
  std::vector<double> vals((size_t)numq);
  int count = 0;
  int rc = XRVgetq(model_ptr(self), &count, rows.data(), cols.data(), vals.data());
  if (rc) raise_tavrix(rc, self);
  nb::object getvar = self.attr("_Model__getVar");
  // One product is added per triple: row 0, column 1, value 2.0 adds 2.0 times variable 0 times
  // variable 1, and equal row and column give a square.
  nb::object addterms = qe.attr("addTerms");
  for (int k = 0; k < count && k < numq; ++k)
    addterms(nb::float_(vals[k]), getvar(rows[k]), getvar(cols[k]));
  return qe;
}

void md::set_pwl_obj(nb::handle self, nb::handle var, nb::handle x, nb::handle y) {
  if (!is_var(var)) raise_tavrix(-1, "First argument must be a Var");
  // Only a length and access by integer position are needed from x and y, so they need not be
  // lists.
  Py_ssize_t nx = PyObject_Length(x.ptr());
  if (nx < 0) raise_pending();
  Py_ssize_t ny = PyObject_Length(y.ptr());
  if (ny < 0) raise_pending();
  if (nx != ny) raise_tavrix(-1, "Arguments x and y must have the same length");
  // Checked before the length is narrowed to int for the solver call.
  if (nx > INT_MAX) raise_py(PyExc_OverflowError, "Python int too large to convert to C int");
  std::vector<double> xs((size_t)nx), ys((size_t)nx);
  for (Py_ssize_t i = 0; i < nx; ++i) {
    nb::object pos = nb::int_(i);
    nb::object xi = nb::steal(PyObject_GetItem(x.ptr(), pos.ptr()));
    if (!xi.is_valid()) raise_pending();
    xs[i] = as_double(xi);
    nb::object yi = nb::steal(PyObject_GetItem(y.ptr(), pos.ptr()));
    if (!yi.is_valid()) raise_pending();
    ys[i] = as_double(yi);
  }
  // A variable of another model, or one without an index, would name
  // another column of this model.
  int j = checked_var_index(self, var);
  int rc = XRVsetpwlobj(model_ptr(self), j, (int)nx, xs.data(), ys.data());
  if (rc) raise_tavrix(rc, self);
}

nb::list md::get_pwl_obj(nb::handle self, nb::handle var) {
  if (!is_var(var)) raise_tavrix(-1, "First argument must be a Var");
  // An index is valid only from 0 up to the live count, and the ownership test is still needed,
  // because another model's variable can have an index in the same range.
  int j = nb::cast<int>(var.attr("__cindex__")());
  long live = nb::cast<long>(inst_get(self, "_Model__livevars"));
  if (j < 0 || j >= live || !model_owns(self, var)) raise_tavrix(XRV_ERROR_NOT_IN_MODEL, "Variable not in model");
  XRVmodel *mp = model_ptr(self);
  int n = 0;
  // With null arrays the call only reports the number of points; the second call fills the arrays.
  int rc = XRVgetpwlobj(mp, j, &n, nullptr, nullptr);
  if (rc) raise_tavrix(rc, self);
  // The extra element keeps the vectors non-empty, so their data pointers are not null even with
  // zero points. The loop below uses n alone, and zero points give an empty list.
  std::vector<double> xs((size_t)n + 1), ys((size_t)n + 1);
  rc = XRVgetpwlobj(mp, j, &n, xs.data(), ys.data());
  if (rc) raise_tavrix(rc, self);
  nb::list out;
  for (int k = 0; k < n; ++k) out.append(nb::make_tuple(nb::float_(xs[k]), nb::float_(ys[k])));
  return out;
}

}  // namespace tvx
