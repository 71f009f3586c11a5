// Model building: single and bulk variables, rows from expressions,
// constraint dispatch and the objective.
#include "model/model_impl.h"
#include "model/exprview.h"
#include "expr/quadexpr.h"
#include "expr/scalar.h"
#include "matrix/mquadexpr.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace tvx {

// The class is looked up by name in the Python globals at each call. A name that is not there
// gives false rather than an exception, and the pointer from PyDict_GetItem is borrowed, so
// nothing is released here.
bool is_instance_global(nb::handle obj, const char *cls) {
  PyObject *c = PyDict_GetItem(state().globals.ptr(), ikey(cls));
  return c && isinstance_of(obj, c);
}

// PyNumber_Index takes ints and objects with __index__ and refuses floats, so 2.0 raises TypeError
// instead of being cut to 2.
int as_int32(nb::handle v) {
  nb::object iv = nb::steal(PyNumber_Index(v.ptr()));
  if (!iv.is_valid()) raise_pending();
  int overflow = 0;
  long long x = PyLong_AsLongLongAndOverflow(iv.ptr(), &overflow);
  // -1 is both a legal value and the error mark, so only a pending Python error tells them apart.
  if (x == -1 && PyErr_Occurred()) raise_pending();
  // The overflow flag covers values too big for long long, the comparisons those between int and
  // long long: 3000000000 leaves the flag at 0 but exceeds INT_MAX.
  if (overflow || x > INT_MAX || x < INT_MIN) raise_py(PyExc_OverflowError, "Python int too large to convert to C int");
  return (int)x;
}

// Floats and ints skip the complex test. NaN and infinities pass through unchanged, so a caller
// that cannot take them must test for itself.
double as_double(nb::handle v) {
  if (!PyFloat_Check(v.ptr()) && !PyLong_Check(v.ptr()) && refused_complex(v.ptr())) raise_pending();
  double d = PyFloat_AsDouble(v.ptr());
  if (d == -1.0 && PyErr_Occurred()) raise_pending();
  return d;
}

namespace {

// A non-empty str is read directly; anything else is indexed with [0], so an empty str ends in the
// IndexError of that lookup.
char first_char(nb::handle s) {
  if (PyUnicode_Check(s.ptr()) && PyUnicode_GetLength(s.ptr()) >= 1)
    return (char)(PyUnicode_ReadChar(s.ptr(), 0) & 0xff);
  // The first character of a string, passed as one 8-bit code.
  nb::object c = s[0];
  // The item may be no string at all: b"C"[0] is the int 67, which gives n = -1 and the TypeError.
  Py_ssize_t n = PyUnicode_Check(c.ptr()) ? PyUnicode_GetLength(c.ptr()) : -1;
  if (n != 1) raise_py(PyExc_TypeError, "expected a single character");
  return (char)(PyUnicode_ReadChar(c.ptr(), 0) & 0xff);
}

}  // namespace

// ---- addVar ----------------------------------------------------------------------------
nb::object md::add_var(nb::handle self, nb::object lb, nb::object ub, nb::object obj, nb::object vtype,
                   nb::object name, nb::object column) {
  model_setup(self);
  // Arguments are taken in a fixed order (column, type, name, numbers), so
  // the column is normalised and its constraints checked before anything
  // else can be refused.
  std::vector<int> ind;
  // Runs parallel to ind: val[k] is the coefficient of the new variable in constraint ind[k].
  std::vector<double> val;
  if (!column.is_none()) {
    // Must come before the two lists are fetched, since it may change them.
    column.attr("_normalize")();
    nb::object constrs = column.attr("_constrs");
    nb::object coeffs = column.attr("_coeffs");
    Py_ssize_t n = PyObject_Length(constrs.ptr());
    for (Py_ssize_t i = 0; i < n; ++i) {
      nb::object c = constrs[nb::int_(i)];
      int idx = nb::cast<int>(c.attr("__cindex__")());
      // Raising here leaves the model as it was, because the library is called only after every
      // constraint has an index.
      if (idx < 0) raise_tavrix(XRV_ERROR_NOT_IN_MODEL, "Constraint not in model");
      ind.push_back(idx);
      val.push_back(as_double(coeffs[nb::int_(i)]));
    }
  }
  char vt = first_char(vtype);
  // Owns the bytes that cname points to, so it has to live until XRVaddvar returns.
  nb::bytes bname = to_bytes(name);
  double cobj = as_double(obj), clb = as_double(lb), cub = as_double(ub);
  // An empty name goes to the library as a null pointer, not as an empty string.
  const char *cname = PyBytes_GET_SIZE(bname.ptr()) == 0 ? nullptr : bname.c_str();
  int rc = XRVaddvar(model_ptr(self), (int)ind.size(), ind.empty() ? nullptr : ind.data(),
                     val.empty() ? nullptr : val.data(), cobj, clb, cub, vt, cname);
  if (rc) raise_tavrix(rc, self);
  // Reached only when the library has accepted the variable, so a refused one gets no handle.
  return model_append_handle(self, ELEM_VAR);
}

namespace {

// ---- rows -----------------------------------------------------------------------------
// Term buffers of the row path, kept between calls.  A call takes them out
// while it works, so that a call made by Python code run inside it (a
// variable of a subclass can run any) gets buffers of its own.
struct RowBuffers {
  std::vector<int> ind;
  std::vector<double> val;
};
// Holds the parked buffers between rows and is empty while a BorrowedRow has them. Old contents
// are not cleared, so a borrower must set each entry it uses.
RowBuffers g_spare_row;

// Takes the spare buffers for its lifetime and gives them back on any exit, exceptions included. A
// nested borrower finds the spare empty and starts with fresh vectors, so it cannot overwrite the
// outer row.
struct BorrowedRow {
  RowBuffers b;
  BorrowedRow() {
    b.ind.swap(g_spare_row.ind);
    b.val.swap(g_spare_row.val);
  }
  ~BorrowedRow() {
    constexpr size_t kKeep = 1 << 16;
    // Buffers of more than 65536 entries are freed, so one huge row does not hold memory for good.
    // If a nested row has already parked its buffers, the outer ones are freed instead of
    // replacing them.
    if (b.ind.capacity() > kKeep || g_spare_row.ind.capacity() > 0) return;
    b.ind.swap(g_spare_row.ind);
    b.val.swap(g_spare_row.val);
  }
};

// One linear or range row from term arrays: the common end of every linear
// constraint written as an expression.  `inf` is XRV.INFINITY as read by
// the caller.
nb::object add_linear_row(nb::handle self, const double *coef, PyObject *const *vars, size_t n,
                          double constant, char sense, double lower, double upper, nb::handle name,
                          double inf) {
  BorrowedRow row;
  std::vector<int> &ind = row.b.ind;
  std::vector<double> &val = row.b.val;
  // Copy what the library needs before any Python code could run: `coef`
  // and `vars` point into the expression, which such code could change.
  val.assign(coef, coef + n);
  // Only sets the length: entries may be left from an earlier row, and the two passes below
  // together overwrite all n of them.
  ind.resize(n);
  PyObject *cmp = dict_entry(idict(self), "_cmodel");
  // A strong reference, since the general test below may run Python code that replaces the model's
  // entry while cm is still compared.
  nb::object cm = nb::borrow(cmp ? cmp : Py_None);
  PyTypeObject *vartype = handle_types().var;
  size_t i = 0;
  // Fills a prefix of ind and stops at the first variable it cannot settle; i then marks where the
  // general test takes over.
  for (; i < n; ++i) {
    // A variable of this model, by its capsule: no Python code runs.
    PyObject *v = vars[i];
    // The exact type is required, so an instance of a subclass goes to the general test.
    if (Py_TYPE(v) != vartype) break;
    const Handle *h = handle_of(v);
    const int idx = cindex_of(h->index);
    // A foreign or unindexed variable is not refused here; checked_var_index_in decides about it.
    if (h->cmodel.ptr() != cm.ptr() || idx < 0) break;
    ind[i] = idx;
  }
  if (i < n) {
    // The general test may run Python code: the remaining variables are held
    // first.
    std::vector<nb::object> rest;
    rest.reserve(n - i);
    // All handles are copied out before the first check, because vars may dangle after it. rest
    // starts at vars[i], hence the offset k - i.
    for (size_t k = i; k < n; ++k) rest.push_back(nb::borrow(vars[k]));
    for (size_t k = i; k < n; ++k) ind[k] = checked_var_index_in(self, cm.ptr(), rest[k - i].ptr());
  }
  // The expression's constant moves to the bounds: x + 2 with upper 0 becomes x <= -2.
  double rhs = upper - constant;
  double lo = lower;
  // A lower side at or below -inf is left alone, so the test before the library call still reads
  // it as no lower side.
  if (lo > -inf) lo = lo - constant;
  int nz = (int)n;
  // nz goes in by address, so the count used from here on is the one this call leaves, not n.
  XRVclean2(&nz, ind.data(), val.data());
  // Must outlive the library call, as cname may point into it.
  nb::object keep;
  const char *cname = name_text(name, keep);
  XRVmodel *mp = model_ptr(self);
  // Without a lower side the row uses sense and rhs; with one, sense is ignored. For example,
  // lower 1 and upper 5 on x + 2 give a range row from -1 to 3.
  int rc = lo <= -inf ? XRVaddconstr(mp, nz, ind.data(), val.data(), sense, rhs, cname)
                      : XRVaddrangeconstr(mp, nz, ind.data(), val.data(), lo, rhs, cname);
  if (rc) raise_tavrix(rc, self);
  return model_append_handle(self, ELEM_CONSTR);
}

}  // namespace

// Picks the library call by the kind of expression: a variable, scalar or linear expression ends
// in add_linear_row, a QuadExpr in XRVaddqconstr, and anything else raises. The bounds apply to
// the whole expression, constant included, so callers that have already subtracted the right side
// pass upper 0.
nb::object add_constr_backend(nb::handle self, nb::object expr, nb::object sense, nb::object lower,
                              nb::object upper, nb::object name) {
  model_setup(self);
  // Variables and scalars are wrapped first, so the linear branch has one form to handle.
  if (!is_linexpr(expr) && (is_var(expr) || linexpr_isscalar(expr))) expr = linexpr_from(expr);
  if (is_linexpr(expr)) {
    LinTerms t = linexpr_terms(expr);
    char s = first_char(sense);
    double up = as_double(upper), lo = as_double(lower);
    double inf = xrv_double("INFINITY");
    t = linexpr_terms(expr);  // conversions above may have run Python code
    return add_linear_row(self, t.coef, t.vars, t.n, t.constant, s, lo, up, name, inf);
  }
  if (is_instance_global(expr, "QuadExpr")) {
    // The linear part of a quadratic expression is read and indexed apart from the product terms,
    // as the library takes them in separate arrays.
    nb::object lin = expr.attr("getLinExpr")();
    LinView lv;
    read_linear(lin, lv);
    std::vector<int> lind(lv.vars.size());
    for (size_t i = 0; i < lv.vars.size(); ++i) lind[i] = checked_var_index(self, lv.vars[i]);
    int lnz = (int)lind.size();
    XRVclean2(&lnz, lind.data(), lv.coef.data());
    nb::object v1 = expr.attr("_vars1"), v2 = expr.attr("_vars2"), qc = expr.attr("_coeffs");
    Py_ssize_t qn = nb::cast<Py_ssize_t>(expr.attr("size")());
    std::vector<int> qr((size_t)qn), qcl((size_t)qn);
    std::vector<double> qv((size_t)qn);
    // Term j is qv[j] times the variables at qr[j] and qcl[j], so the three arrays must stay in
    // step.
    for (Py_ssize_t j = 0; j < qn; ++j) {
      qr[j] = checked_var_index(self, v1[nb::int_(j)]);
      qcl[j] = checked_var_index(self, v2[nb::int_(j)]);
      qv[j] = as_double(qc[nb::int_(j)]);
    }
    int qnz = (int)qn;
    XRVclean3(&qnz, qr.data(), qcl.data(), qv.data());
    // Only the upper side reaches the library; lower is not used in this branch, which is why
    // add_range refuses a finite lower side beforehand. With upper 0, x*x + 3 gets rhs -3.
    double rhs = as_double(upper - nb::float_(lv.constant));
    char s = first_char(sense);
    nb::bytes bname = to_bytes(name);
    int rc = XRVaddqconstr(model_ptr(self), lnz, lind.data(), lv.coef.data(), qnz, qr.data(),
                           qcl.data(), qv.data(), s, rhs, bname.c_str());
    if (rc) raise_tavrix(rc, self);
    return model_append_handle(self, ELEM_QCONSTR);
  }
  raise_tavrix(0, "Invalid argument to Model.addConstr");
}

// ---- quadratic and range constraints ------------------------------------------------------
nb::object md::add_qconstr(nb::handle self, nb::object lhs, nb::object sense, nb::object rhs, nb::object name) {
  // Each accepted form is brought to "expr sense 0" before it goes to add_constr_backend.
  nb::object expr, s;
  if (is_tempconstr(lhs)) {
    expr = nb::steal(PyNumber_Subtract(tempconstr_lhs(lhs).ptr(), tempconstr_rhs(lhs).ptr()));
    if (!expr.is_valid()) raise_pending();
    // With a comparison as first argument, the second positional one is the name, as in
    // addQConstr(x*x <= 1, "c0").
    if (!sense.is_none()) name = sense;
    s = tempconstr_sense(lhs);
  } else if (PyBool_Check(lhs.ptr())) {
    // True becomes 0 <= 0, which holds, and False becomes 1 <= 0, which cannot be met.
    expr = linexpr_new(lhs.ptr() == Py_True ? 0.0 : 1.0);
    s = xrv_attr("LESS_EQUAL");
  } else if (lhs.is_none()) {
    raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Invalid None value for lhs when calling Model.addQConstr");
  } else {
    expr = nb::steal(PyNumber_Subtract(lhs.ptr(), rhs.ptr()));
    if (!expr.is_valid()) raise_pending();
    s = sense;
  }
  return add_constr_backend(self, expr, s, nb::float_(-xrv_double("INFINITY")), nb::float_(0.0), name);
}

namespace {

// Compares by Python's own rules, so ints and other number types work without conversion. The
// comparison may run Python code, and its exception is passed on.
bool py_compare(nb::handle a, double b, int op) {
  nb::object fb = nb::float_(b);
  int r = PyObject_RichCompareBool(a.ptr(), fb.ptr(), op);
  if (r < 0) raise_pending();
  return r == 1;
}

}  // namespace

nb::object md::add_range(nb::handle self, nb::object expr, nb::object lower, nb::object upper, nb::object name) {
  // Bounds at or beyond this size count as infinite when deciding whether the row brings a slack
  // column.
  constexpr double kLimit = 1e25;
  model_setup(self);
  // A range row with both sides finite, or both infinite, comes with a slack
  // column of the library under UpdateMode 1; the next update gives it its
  // handle.
  bool counted = py_compare(lower, -kLimit, Py_LE) == py_compare(upper, kLimit, Py_GE);
  // A quadratic row has one side only: a finite lower side would be lost.
  if (is_instance_global(expr, "QuadExpr")) {
    if (!py_compare(lower, -kLimit, Py_LE))
      raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Range constraints with a quadratic expression are not supported");
    counted = false;
  }
  if (counted && model_updatemode(self) == 1) {
    // Raised before the row exists and taken back in the handler below if adding it fails. The
    // attribute is __newranges of class Model in Python's mangled form.
    long nr = nb::cast<long>(inst_get(self, "_Model__newranges"));
    inst_set(self, "_Model__newranges", nb::int_(nr + 1));
  } else {
    // Records that the counter was not raised, so the handler does not lower it.
    counted = false;
  }
  // Larger bounds are cut to the limit: -1e30 becomes -1e25, while a bound inside the limit keeps
  // its original object.
  nb::object lo = py_compare(lower, -kLimit, Py_LT) ? nb::object(nb::float_(-kLimit)) : lower;
  nb::object up = py_compare(upper, kLimit, Py_GT) ? nb::object(nb::float_(kLimit)) : upper;
  try {
    return add_constr_backend(self, expr, xrv_attr("LESS_EQUAL"), lo, up, name);
  } catch (nb::python_error &) {
    // No row, so no slack column to give a handle to.
    if (counted) {
      // Read again rather than restored from nr above, since Python code run while adding the row
      // may have changed the counter.
      long nr = nb::cast<long>(inst_get(self, "_Model__newranges"));
      if (nr > 0) inst_set(self, "_Model__newranges", nb::int_(nr - 1));
    }
    throw;
  }
}

// A comparison object is tried against the special forms in turn: plain linear row, matrix,
// general expression, indicator, range list. What is left becomes "left minus right, sense, 0".
// Plain booleans and the older lhs, sense, rhs form come last, and the order matters because the
// final subtraction would not suit the special forms.
nb::object add_constr(nb::handle self, nb::object lhs, nb::object sense, nb::object rhs, nb::object name) {
  auto backend = [&](nb::object expr, nb::object s, nb::object nm) -> nb::object {
    return add_constr_backend(self, expr, s, nb::float_(-xrv_double("INFINITY")), nb::float_(0.0), nm);
  };
  if (Py_TYPE(lhs.ptr()) == reinterpret_cast<PyTypeObject *>(state().TempConstr.ptr()) || is_tempconstr(lhs)) {
    nb::object l = tempconstr_lhs(lhs), r = tempconstr_rhs(lhs), s = tempconstr_sense(lhs);
    // The common case, a linear comparison with a number on the right: the
    // row comes straight from the left side's terms.
    if (Py_TYPE(l.ptr()) == reinterpret_cast<PyTypeObject *>(state().LinExpr.ptr()) &&
        (PyFloat_CheckExact(r.ptr()) || PyLong_CheckExact(r.ptr()))) {
      char sc = sense_char(s);
      // The number is converted only for a known sense; the 0.0 otherwise is never used, as the
      // next test fails too.
      double rv = sc == '<' || sc == '>' || sc == '=' ? as_double(r) : 0.0;
      // A NaN takes the general path, where the subtraction refuses it.
      if ((sc == '<' || sc == '>' || sc == '=') && !std::isnan(rv)) {
        // Needed here because this path goes around add_constr_backend, which does its own setup.
        model_setup(self);
        nb::object nm = sense.is_none() ? name : sense;
        double inf = xrv_double("INFINITY");
        // Taken after the name and infinity have been read, because its pointers refer to the
        // expression's own storage and must still be valid in add_linear_row.
        LinTerms t = linexpr_terms(l);
        // The right side is folded into the constant: x + 2 <= 5 passes 2 - 5 = -3 with upper 0,
        // and add_linear_row turns that into x <= 3.
        return add_linear_row(self, t.coef, t.vars, t.n, t.constant - rv, sc, -inf, 0.0, nm, inf);
      }
    }
    if (is_instance_global(l, "MLinExpr")) return self.attr("_addNDConstr")(l, s, name);
    if (is_instance_global(l, "MQuadExpr")) return self.attr("_addNDQConstr")(l, s, name);
    if (is_instance_global(l, "GenExpr"))
      raise_tavrix(XRV_ERROR_INVALID_ARGUMENT,
                   "General expressions can only appear on the right hand side of a constraint");
    if (is_instance_global(r, "GenExpr")) {
      // The size is asked only for an equality, and getVar(0) only when there is exactly one term.
      bool ok = s.equal(xrv_attr("EQUAL")) && nb::cast<long>(l.attr("size")()) == 1;
      nb::object v;
      if (ok) {
        v = l.attr("getVar")(0);
        // The coefficient may differ from 1 by less than 1e-6, so 1.0000005 passes and 1.00001
        // does not.
        ok = is_var(v) && std::fabs(as_double(l.attr("getCoeff")(0)) - 1.0) < 1e-6;
      }
      if (!ok)
        raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "General expressions can only be equal to a single var");
      return r.attr("_addAsConstr")(self, v, nb::arg("name") = name);
    }
    // For this sense the left side is itself the trigger comparison and the right side is the
    // constraint it implies.
    if (tempconstr_sense_char(lhs) == 'I') {
      nb::object trig = l, implied = r;
      // The common case, a single variable compared with its trigger value,
      // read natively.
      if (is_tempconstr(trig) && tempconstr_sense_char(trig) == '=') {
        nb::object tl = tempconstr_lhs(trig);
        if (is_linexpr(tl)) {
          LinTerms t = linexpr_terms(tl);
          if (t.n == 1 && is_var(t.vars[0]) && std::fabs(t.coef[0] - 1.0) < 1e-6) {
            // Takes its own reference, since t.vars points into the expression and the calls below
            // may run Python code.
            nb::object binvar = nb::borrow(t.vars[0]);
            nb::object binval = tempconstr_rhs(trig);
            // Only an exact Model takes the native route; for a subclass the method is looked up
            // on the object, so an override still runs.
            if (Py_TYPE(self.ptr()) == reinterpret_cast<PyTypeObject *>(state().Model.ptr()))
              return model_add_indicator(self, binvar, binval, implied, nb::none(), nb::none(), name);
            return self.attr("addGenConstrIndicator")(binvar, binval, implied, nb::arg("name") = name);
          }
        }
      }
      // Triggers that did not match above, matrix ones among them, are read through Python
      // attributes.
      nb::object tl = trig.attr("_lhs");
      nb::object binvar = nb::none(), binval;
      if (is_instance_global(tl, "MLinExpr")) {
        nb::tuple bv = nb::borrow<nb::tuple>(global("_convert_mle_to_predvar_predval")(tl));
        binvar = bv[0];
        binval = bv[1];
      } else {
        binval = trig.attr("_rhs");
        if (nb::cast<long>(tl.attr("size")()) == 1) {
          nb::object v = tl.attr("getVar")(0);
          // Otherwise binvar stays None and the call ends in the error below.
          if (is_var(v) && std::fabs(as_double(tl.attr("getCoeff")(0)) - 1.0) < 1e-6) binvar = v;
        }
      }
      if (!binvar.is_none() && trig.attr("_sense").equal(xrv_attr("EQUAL")))
        return self.attr("addGenConstrIndicator")(binvar, binval, implied, nb::arg("name") = name);
      raise_tavrix(XRV_ERROR_INVALID_ARGUMENT,
                   "Indicator constraints can only be triggered by a single binary variable at a given value");
    }
    // An equality with a list is a range: x == [1, 5] means 1 <= x <= 5. A tuple is refused even
    // with two numbers in it.
    if (s.equal(xrv_attr("EQUAL")) && (PyList_Check(r.ptr()) || PyTuple_Check(r.ptr()))) {
      if (PyTuple_Check(r.ptr()))
        raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Range constraint requires a list [lb,ub]");
      if (nb::len(r) != 2) raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Range constraint requires two values");
      // numbers.Real admits ints, floats and bools and refuses strings and complex numbers.
      nb::object Real = nb::module_::import_("numbers").attr("Real");
      for (nb::handle e : r)
        if (!isinstance_of(e, Real))
          raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Range constraint requires numeric values");
      return self.attr("addRange")(l, r[0], r[1], name);
    }
    nb::object expr = nb::steal(PyNumber_Subtract(l.ptr(), r.ptr()));
    if (!expr.is_valid()) raise_pending();
    if (!sense.is_none()) name = sense;
    return backend(expr, s, name);
  }
  if (PyBool_Check(lhs.ptr())) {
    // For a boolean the second argument is the name, so addConstr(True, "c0") is accepted, but
    // giving a name in both places or any right side raises.
    if (!rhs.is_none() || (!sense.is_none() && !nb::str("").equal(name)))
      raise_tavrix(0, "Invalid argument to Model.addConstr");
    nb::object expr = linexpr_new(lhs.ptr() == Py_True ? 0.0 : 1.0);
    if (!sense.is_none()) name = sense;
    return backend(expr, xrv_attr("LESS_EQUAL"), name);
  }
  if (lhs.is_none())
    raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Invalid None value for lhs when calling Model.addConstr");
  // The subtraction comes before the warning, so operands that cannot be subtracted raise their
  // own error first.
  nb::object expr = lhs - rhs;
  // If the warning filters turn this into an exception, it is thrown here and no row is added.
  nb::module_::import_("warnings").attr("warn")("Deprecated, pass a TempConstr or use Model.addLConstr",
                                                 nb::handle(PyExc_DeprecationWarning));
  return backend(expr, sense, name);
}

// ---- objective -----------------------------------------------------------------------------
void md::set_objective(nb::handle self, nb::object expr, nb::object sense) {
  // Compact matrix expressions are handed over as whole arrays; every other kind is split into
  // linear and quadratic terms and set by one library call at the end.
  model_setup(self);
  if (is_instance_global(expr, "MLinExpr") && PyObject_IsTrue(expr.attr("_is_compact").ptr())) {
    nb::tuple axb = nb::borrow<nb::tuple>(expr.attr("_extract_Axb")());
    nb::object A = axb[0], x = axb[1], b = axb[2];
    // An objective is a single value, so b has to yield one number through item().
    double constant = as_double(b.attr("item")());
    // A missing matrix means no linear coefficients and passes None; otherwise row 0 of the dense
    // form is the coefficient vector.
    nb::object c = A.is_none() ? nb::none() : nb::object(A.attr("toarray")()[nb::int_(0)]);
    self.attr("setMObjective")(nb::none(), c, constant, nb::arg("xc") = x, nb::arg("sense") = sense);
    return;
  }
  if (is_instance_global(expr, "MQuadExpr") && PyObject_IsTrue(expr.attr("_is_compact").ptr())) {
    // Read before the parts are joined (joining makes a new part).
    const int qsign = mqe_squares_sign(expr);
    nb::tuple xqy = nb::borrow<nb::tuple>(expr.attr("_extract_xQy")());
    nb::object ndle = expr.attr("_ndle");
    nb::object c, xc, constant;
    // The linear part may be non-compact even when the quadratic part is compact; it is then
    // reduced to one expression and its coefficients and variables are rebuilt as arrays in
    // matching order.
    if (PyObject_IsTrue(ndle.attr("_is_compact").ptr())) {
      nb::tuple axb = nb::borrow<nb::tuple>(ndle.attr("_extract_Axb")());
      constant = axb[2].attr("item")();
      c = nb::object(axb[0]).is_none() ? nb::none() : nb::object(axb[0].attr("toarray")()[nb::int_(0)]);
      xc = axb[1];
    } else {
      nb::object le = ndle.attr("item")();
      // Done before the lists are read, because it may change both of them.
      le.attr("_normalize")();
      nb::object np = nb::module_::import_("numpy");
      c = np.attr("array")(le.attr("_coeffs"), nb::arg("dtype") = np.attr("float64"));
      xc = global("MVar").attr("fromlist")(le.attr("_vars"));
      constant = le.attr("_constant");
    }
    // A nonzero sign has to travel with the matrix, and the setMObjective call has no argument for
    // it. With sign 0 the ordinary method is used.
    if (qsign) set_mobjective_claimed(self, xqy[1], c, nb::float_(constant), xqy[0], xqy[2], xc, sense, qsign);
    else self.attr("setMObjective")(xqy[1], c, nb::float_(constant), xqy[0], xqy[2], xc, sense);
    return;
  }
  nb::object linsrc, quadsrc = nb::none();
  if (is_linexpr(expr)) {
    linsrc = expr;
  } else if (is_quadexpr(expr)) {
    linsrc = quadexpr_linexpr(expr);
    quadsrc = expr;
  } else if (is_instance_global(expr, "MQuadExpr")) {
    // item() takes the single element out of each part, so from here on a matrix expression is
    // handled like a scalar one.
    linsrc = expr.attr("_ndle").attr("item")();
    quadsrc = expr.attr("_qearr").attr("item")();
  } else {
    linsrc = simpleexpr(expr);
  }
  LinView lv;
  read_linear(linsrc, lv);
  // Stays 0 when no sense is given, and that 0 is what the library receives.
  int isense = 0;
  if (!sense.is_none()) {
    // Non-int values go through int(), so 1.0 becomes 1 and -1.9 is cut to -1.
    nb::object iv = PyLong_Check(sense.ptr()) ? sense : nb::steal(PyNumber_Long(sense.ptr()));
    if (!iv.is_valid()) raise_pending();
    int overflow = 0;
    long v = PyLong_AsLongAndOverflow(iv.ptr(), &overflow);
    // Both tests are needed: where long has 32 bits only the flag can report a large value, and
    // where it has 64 bits the comparisons catch those that fit in long but not in int.
    if (overflow || v > 2147483647L || v < -2147483648L)
      raise_py(PyExc_OverflowError, "value too large to convert to int");
    isense = (int)v;
  }
  nb::object cm = inst_get(self, "_cmodel");
  std::vector<int> lind(lv.vars.size());
  // Every variable is checked before the library call, so a foreign one raises while the library's
  // objective is still the old one.
  for (size_t i = 0; i < lv.vars.size(); ++i) lind[i] = checked_var_index_in(self, cm.ptr(), lv.vars[i]);
  std::vector<int> qr, qcl;
  std::vector<double> qv;
  int qsign = 0;
  if (!quadsrc.is_none() && is_quadexpr(quadsrc)) {
    // Squares of linear expressions and their sums with nonnegative
    // weights are convex as formed (read before the normalised copy).
    qsign = quadexpr_is_sum_of_squares(quadsrc) ? 1 : 0;
    // The quadratic terms come from a normalised copy: the argument keeps
    // its terms.  Nothing else holds the copy, so its arrays stay put while
    // the variables are checked.
    nb::object qe = quadexpr_copy(quadsrc);
    quadexpr_normalize(qe);
    // The term pointers are taken only after normalising, which may move or shorten the arrays.
    QuadTerms t = quadexpr_terms(qe);
    qr.resize(t.n);
    qcl.resize(t.n);
    qv.assign(t.coef, t.coef + t.n);
    for (size_t i = 0; i < t.n; ++i) {
      qr[i] = checked_var_index_in(self, cm.ptr(), t.vars1[i]);
      qcl[i] = checked_var_index_in(self, cm.ptr(), t.vars2[i]);
    }
  }
  // Linear, quadratic and constant parts go in together with the sense; a purely linear objective
  // passes a quadratic count of 0.
  int rc = XRVsetobjectivesq(model_ptr(self), isense, (int)lind.size(), lind.data(), lv.coef.data(),
                             (int)qv.size(), qr.data(), qcl.data(), qv.data(), lv.constant, qsign);
  if (rc) raise_tavrix(rc, self);
}

namespace {

PyObject *g_addconstr = nullptr;  // the class's function object of addConstr (kept for good)

}  // namespace

// Gives a borrowed handle, which is null until keep_addconstr_function has run.
nb::handle addconstr_function() { return g_addconstr; }

// The extra reference taken here is what keeps the handle from addconstr_function valid without
// its callers owning one.
void md::keep_addconstr_function(nb::handle f) { g_addconstr = f.inc_ref().ptr(); }

}  // namespace tvx
