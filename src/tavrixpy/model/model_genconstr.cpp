// General constraints: the builders (`addGenConstr*`), the indicator adders
// in scalar and array form, and the readers (`getGenConstr*`).
//
// Rules every builder keeps:
//  - Arguments are checked and converted in the order of the signature; the
//    first bad one raises, before the library is called, and nothing is
//    appended.
//  - Exactly one library call per constraint; a non-zero status raises
//    TavrixError(status, model) with the model's error text.
//  - The new GenConstr has index -1 whatever UpdateMode says; the next
//    update numbers it.
//  - Names and options texts reach the library as NUL-terminated bytes;
//    None is the empty text.
// The readers take the handle's __cindex__ (a pending removal reads its old
// index) and refuse a negative one with "general constraint not in model";
// the variables they return are the model's own handles.
#include "model/model_impl.h"
#include "expr/linexpr.h"
#include "expr/scalar.h"

#include <string>
#include <vector>

namespace tvx {

namespace {

// ---- argument conversion ---------------------------------------------------------------

// Column of a single variable argument (`_extract_varlike_cindex` with this
// model): a Var, or an MVar of one element.
int var_index(nb::handle self, nb::handle v) {
  // A Var takes the direct route; any other object goes through the Python-level helper, which
  // also decides which errors are raised for it.
  if (is_var(v)) return checked_var_index(self, v);
  nb::object r = global("_extract_varlike_cindex")(v, nb::arg("model") = self);
  return nb::cast<int>(r);
}

bool is_mvar(nb::handle o) { return isinstance_of(o, global("MVar")); }
bool is_varlike(nb::handle o) { return is_var(o) || is_mvar(o); }

// A name or options text: None is the empty text, anything else goes
// through `_stringtobytes`.
struct Text {
  // Owns the object whose bytes c points into, so c is valid only while this Text lives. Keep the
  // Text in a local variable until the library call has returned.
  nb::object keep;
  const char *c = "";
};
Text text_of(nb::handle s) {
  Text t;
  if (!s.is_none()) t.c = name_text(s, t.keep);
  return t;
}

// `vars` of the list builders: a tupledict gives its values.
nb::object values_if_tupledict(nb::object vars) {
  // Iterating a tupledict directly would yield its keys, which would then be judged as variables.
  if (isinstance_of(vars, state().tupledict)) return nb::list(vars.attr("values")());
  return vars;
}

[[noreturn]] void invalid_vars() { raise_invalid("Invalid data in vars array"); }

// The variable items of `vars`, each through var_index; any other item
// raises "Invalid data in vars array".
std::vector<int> var_list(nb::handle self, nb::handle vars) {
  // Needs an object with a length, so a plain generator raises here. The length only reserves
  // space; the count passed to the library comes from the collected indices.
  Py_ssize_t n = PyObject_Length(vars.ptr());
  if (n < 0) raise_pending();
  std::vector<int> ind;
  ind.reserve((size_t)n);
  for (nb::handle item : vars) {
    // The type is tested before var_index, so a number or string in the list gives this message
    // and not one from the index lookup.
    if (!is_varlike(item)) invalid_vars();
    ind.push_back(var_index(self, item));
  }
  return ind;
}

// To be called only after the library has accepted the constraint; otherwise the model would list
// a handle with no constraint behind it.
nb::object new_genconstr(nb::handle self) { return model_append_handle(self, ELEM_GENCONSTR); }

void check(int rc, nb::handle self) {
  if (rc) raise_tavrix(rc, self);
}

// An empty vector's data() may or may not be null, so empty arrays are passed as an explicit null
// together with count 0.
int *data_or_null(std::vector<int> &v) { return v.empty() ? nullptr : v.data(); }
double *data_or_null(std::vector<double> &v) { return v.empty() ? nullptr : v.data(); }

// ---- max, min, abs, and, or, norm ----------------------------------------------------------

}  // namespace

// Variables and plain numbers may be mixed in vars: the variables become operands, while the
// numbers are folded into the single constant c. For a maximum over [x, 3, y, 7.5] with constant
// 5, the operands are x and y, and c goes from 5 to 7.5.
nb::object md::add_maxmin(bool is_max, nb::handle self, nb::object resvar, nb::object vars,
                      nb::object constant, nb::object name) {
  model_setup(self);
  const int res = var_index(self, resvar);
  const double inf = xrv_double("INFINITY");
  // Without a constant, c starts at the neutral value, -inf for a maximum and +inf for a minimum,
  // so the first finite number in vars replaces it.
  double c = constant.is_none() ? (is_max ? -inf : inf) : as_double(constant);
  vars = values_if_tupledict(vars);
  Py_ssize_t n = PyObject_Length(vars.ptr());
  if (n < 0) raise_pending();
  std::vector<int> ind;
  ind.reserve((size_t)n);
  for (nb::handle item : vars) {
    if (is_varlike(item)) {
      ind.push_back(var_index(self, item));
      continue;
    }
    // try_float decides what counts as a number; an item that is neither variable nor number ends
    // the build before the library sees anything.
    double x;
    if (!try_float(item, &x)) invalid_vars();
    // Strict comparisons: a NaN never replaces c, and a NaN c stays.
    if (is_max ? x > c : x < c) c = x;
  }
  Text nm = text_of(name);
  XRVmodel *mp = model_ptr_or_null(self);
  int rc = is_max ? XRVaddgenconstrMax(mp, nm.c, res, (int)ind.size(), data_or_null(ind), c)
                  : XRVaddgenconstrMin(mp, nm.c, res, (int)ind.size(), data_or_null(ind), c);
  check(rc, self);
  return new_genconstr(self);
}

nb::object md::add_abs(nb::handle self, nb::object resvar, nb::object argvar, nb::object name) {
  model_setup(self);
  const int res = var_index(self, resvar);
  const int arg = var_index(self, argvar);
  Text nm = text_of(name);
  check(XRVaddgenconstrAbs(model_ptr_or_null(self), nm.c, res, arg), self);
  return new_genconstr(self);
}

// Unlike add_maxmin, the operands must all be variables: var_list refuses a number in vars.
nb::object md::add_andor(bool is_and, nb::handle self, nb::object resvar, nb::object vars,
                     nb::object name) {
  model_setup(self);
  const int res = var_index(self, resvar);
  vars = values_if_tupledict(vars);
  std::vector<int> ind = var_list(self, vars);
  Text nm = text_of(name);
  XRVmodel *mp = model_ptr_or_null(self);
  int rc = is_and ? XRVaddgenconstrAnd(mp, nm.c, res, (int)ind.size(), data_or_null(ind))
                  : XRVaddgenconstrOr(mp, nm.c, res, (int)ind.size(), data_or_null(ind));
  check(rc, self);
  return new_genconstr(self);
}

nb::object md::add_norm(nb::handle self, nb::object resvar, nb::object vars, nb::object which,
                    nb::object name) {
  model_setup(self);
  const int res = var_index(self, resvar);
  // A tupledict is reduced to its values and an MVar to a list, so var_list below meets ordinary
  // items in both cases.
  if (isinstance_of(vars, state().tupledict)) {
    vars = nb::list(vars.attr("values")());
  } else if (is_mvar(vars)) {
    // Only a one-dimensional MVar is spread into operands. MVars of one element inside an ordinary
    // list remain acceptable, since var_list takes them item by item.
    if (nb::cast<long>(vars.attr("ndim")) != 1)
      raise_py(PyExc_TypeError, "Applicable only to 1-dim MVar");
    vars = vars.attr("tolist")();
  }
  std::vector<int> ind = var_list(self, vars);
  Text nm = text_of(name);
  const double w = as_double(which);
  check(XRVaddgenconstrNorm(model_ptr_or_null(self), nm.c, res, (int)ind.size(), data_or_null(ind), w),
        self);
  return new_genconstr(self);
}

namespace {

// ---- indicators ----------------------------------------------------------------------------

[[noreturn]] void indicator_error(const char *what) {
  // Completes the message, for example "Invalid sense argument for general constraint of indicator
  // type".
  raise_invalid(std::string(what) + " for general constraint of indicator type");
}

bool sense_ok(nb::handle sense) {
  // Compares by equality with the library's own sense constants, so an equal string from anywhere
  // passes, not just the constant object itself.
  for (const char *k : {"LESS_EQUAL", "EQUAL", "GREATER_EQUAL"})
    if (sense.equal(xrv_attr(k))) return true;
  return false;
}

bool is_global_instance(nb::handle obj, const char *cls) { return isinstance_of(obj, global(cls)); }

int to_int32(nb::handle v) {
  // Conversion follows Python's int(), which truncates a float toward zero: 1.0 gives 1.
  nb::object iv = nb::steal(PyNumber_Long(v.ptr()));
  if (!iv.is_valid()) raise_pending();
  int overflow = 0;
  long long x = PyLong_AsLongLongAndOverflow(iv.ptr(), &overflow);
  if (x == -1 && PyErr_Occurred()) raise_pending();
  // The overflow flag reports values beyond 64 bits, for which no exception is set; the two
  // comparisons catch the rest, so 2147483648 raises and 2147483647 passes.
  if (overflow || x > 2147483647LL || x < -2147483648LL)
    raise_py(PyExc_OverflowError, "value too large to convert to int");
  return (int)x;
}

// The sense byte: the first element of `sense`, one character.
char sense_byte(nb::handle sense) {
  // A non-empty string gives its first character, so "<=" becomes '<'.
  if (PyUnicode_Check(sense.ptr()) && PyUnicode_GetLength(sense.ptr()) >= 1)
    return (char)(PyUnicode_ReadChar(sense.ptr(), 0) & 0xff);
  // Other sequences, such as an array of strings, give their element 0, which must itself be one
  // character. An empty string also arrives here and raises an IndexError from the subscript.
  nb::object c = sense[0];
  if (!PyUnicode_Check(c.ptr())) raise_py(PyExc_TypeError, "expected a one-character str for the sense");
  if (PyUnicode_GetLength(c.ptr()) != 1) raise_py(PyExc_ValueError, "expected a one-character str for the sense");
  return (char)(PyUnicode_ReadChar(c.ptr(), 0) & 0xff);
}

// Column of an indicator's variable or term: owned by this model and
// numbered (a pending removal passes with its old index).
int owned_index(nb::handle self, PyObject *cm, nb::handle v) {
  int idx;
  bool owned;
  if (is_var(v)) {
    Handle *h = handle_of(v);
    idx = cindex_of(h->index);
    // Comparing the address of the model object settles the usual case cheaply; model_owns is
    // asked only when the addresses differ.
    owned = h->cmodel.ptr() == cm || model_owns(self, v);
  } else {
    idx = nb::cast<int>(v.attr("__cindex__")());
    owned = model_owns(self, v);
  }
  // A variable that has not been numbered yet has a negative index and is refused like a foreign
  // one, because the library can address columns by number only.
  if (!owned || idx < 0) raise_tavrix(XRV_ERROR_NOT_IN_MODEL, "Variable not in model");
  return idx;
}

// One indicator from checked term arrays: sense, rhs and name are converted
// here, the terms cleaned, and the library called.
nb::object add_indicator_call(nb::handle self, int bv, int bval, std::vector<int> &ind,
                              std::vector<double> &val, nb::handle sense, nb::handle rhs,
                              double rhs_shift, nb::handle name) {
  const char s = sense_byte(sense);
  // rhs_shift moves a constant of the left side to the right: for x + 2 <= 5 the caller passes -2,
  // and the library receives x <= 3.
  const double r = as_double(rhs) + rhs_shift;
  nb::object keep;
  const char *cname = name_text(name, keep);
  // XRVclean2 takes cnt by address and may change it, while the vectors keep their size. From here
  // on cnt, not ind.size(), is the number of terms.
  int cnt = (int)ind.size();
  XRVclean2(&cnt, data_or_null(ind), data_or_null(val));
  int rc = XRVaddgenconstrIndicator(model_ptr_or_null(self), cname, bv, bval, cnt, data_or_null(ind),
                                    data_or_null(val), s, r);
  check(rc, self);
  return new_genconstr(self);
}

}  // namespace

nb::object md::add_single_indicator(nb::handle self, nb::object binvar, nb::object binval,
                                nb::object myvars, nb::object mycoeffs, nb::object sense,
                                nb::object rhs, nb::object name) {
  // A borrowed pointer, kept alive by the model's own attribute. It serves only for the address
  // comparison in owned_index.
  PyObject *cm = inst_get(self, "_cmodel").ptr();
  const int bv = owned_index(self, cm, binvar);
  const int bval = to_int32(binval);
  Py_ssize_t n = PyObject_Length(myvars.ptr());
  if (n < 0) raise_pending();
  std::vector<int> ind((size_t)n);
  std::vector<double> val((size_t)n);
  // Exact lists are read without creating index objects; anything else, list subclasses included,
  // goes through ordinary subscripting.
  const bool lists = PyList_CheckExact(myvars.ptr()) && PyList_CheckExact(mycoeffs.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    nb::object v, c;
    // The sizes are checked again in each round, because converting an item can run Python code
    // that shortens a list. Past the end, the subscripts in the other branch raise the usual
    // IndexError. A mycoeffs shorter than myvars ends the same way.
    if (lists && i < PyList_GET_SIZE(myvars.ptr()) && i < PyList_GET_SIZE(mycoeffs.ptr())) {
      // Takes a reference of its own, so the item survives even if the list drops it during the
      // conversions below.
      v = nb::borrow(PyList_GET_ITEM(myvars.ptr(), i));
      c = nb::borrow(PyList_GET_ITEM(mycoeffs.ptr(), i));
    } else {
      v = myvars[nb::int_(i)];
      c = mycoeffs[nb::int_(i)];
    }
    val[(size_t)i] = as_double(c);
    ind[(size_t)i] = owned_index(self, cm, v);
  }
  return add_indicator_call(self, bv, bval, ind, val, sense, rhs, 0.0, name);
}

namespace {

// The scalar way from a LinExpr: its terms, and rhs minus its constant.
nb::object indicator_from_linexpr(nb::handle self, nb::handle binvar, nb::handle binval,
                                  nb::handle expr, nb::handle sense, nb::handle rhs, nb::handle name) {
  PyObject *cm = inst_get(self, "_cmodel").ptr();
  const int bv = owned_index(self, cm, binvar);
  const int bval = to_int32(binval);
  LinTerms t = linexpr_terms(expr);
  std::vector<int> ind(t.n);
  // A copy, so the clean-up in add_indicator_call works on these values and not on the
  // coefficients inside the expression.
  std::vector<double> val(t.coef, t.coef + t.n);
  const double constant = t.constant;
  for (size_t i = 0; i < t.n; ++i) ind[i] = owned_index(self, cm, t.vars[i]);
  // add_indicator_call hands the name straight to name_text, so None is replaced by the empty text
  // here.
  nb::object nm = name.is_none() ? nb::object(nb::str("")) : nb::borrow(name);
  return add_indicator_call(self, bv, bval, ind, val, sense, rhs, -constant, nm);
}

}  // namespace

// Sorts the accepted forms into three routes: anything with a matrix object goes to the array
// method, a single Var on the left is passed as one term, and other scalar forms go through a
// LinExpr. A comparison object brings its own sense and right side; otherwise both are arguments
// of the call.
nb::object md::add_indicator(nb::handle self, nb::object binvar, nb::object binval, nb::object lhs,
                         nb::object sense, nb::object rhs, nb::object name) {
  model_setup(self);
  if (is_tempconstr(lhs)) {
    // The comparison already contains a sense and a right side, so a second one given separately
    // would be ambiguous and is refused.
    if (!sense.is_none()) indicator_error("Additional sense argument provided");
    if (!rhs.is_none()) indicator_error("Additional rhs argument provided");
    nb::object l = tempconstr_lhs(lhs), r = tempconstr_rhs(lhs), s = tempconstr_sense(lhs);
    // A LinExpr and a Var are never matrix objects: skip the class tests then.
    const bool scalar = is_linexpr(l) && is_var(binvar);
    if (!scalar && (is_global_instance(l, "MVar") || is_global_instance(l, "MLinExpr") || is_mvar(binvar)))
      return self.attr("_addNDGenConstrIndicator")(binvar, binval, l, s, r, name);
    // The common case, a LinExpr against a number: no new expression.
    if (is_linexpr(l) && (PyFloat_CheckExact(r.ptr()) || PyLong_CheckExact(r.ptr())))
      return indicator_from_linexpr(self, binvar, binval, l, s, r, name);
    // With expressions on both sides, everything is moved to the left and compared with 0. For x +
    // 2 <= y + 5 the difference is x - y - 3; indicator_from_linexpr then moves the constant back,
    // giving x - y <= 3.
    nb::object diff = nb::steal(PyNumber_Subtract(l.ptr(), r.ptr()));
    if (!diff.is_valid()) raise_pending();
    nb::object expr = linexpr_from(diff);
    return indicator_from_linexpr(self, binvar, binval, expr, s, nb::float_(0.0), name);
  }
  const bool scalar = (is_var(lhs) || is_linexpr(lhs)) && is_var(binvar);
  if (!scalar && (is_global_instance(lhs, "MLinExpr") || is_mvar(lhs) || is_mvar(binvar))) {
    // The sense is checked before the hand-over, because here it comes from the caller and not
    // from a comparison object.
    if (!sense_ok(sense)) indicator_error("Invalid sense argument");
    return self.attr("_addNDGenConstrIndicator")(binvar, binval, lhs, sense, rhs, name);
  }
  if (is_var(lhs)) {
    // One term: no expression object needed.
    if (!sense_ok(sense)) indicator_error("Invalid sense argument");
    // rv only proves that rhs is a number; rhs itself is passed on and converted in
    // add_indicator_call.
    double rv;
    if (!try_float(rhs, &rv)) indicator_error("Invalid rhs argument");
    PyObject *cm = inst_get(self, "_cmodel").ptr();
    const int bv = owned_index(self, cm, binvar);
    const int bval = to_int32(binval);
    std::vector<int> ind{owned_index(self, cm, lhs)};
    std::vector<double> val{1.0};
    nb::object nm = name.is_none() ? nb::object(nb::str("")) : name;
    return add_indicator_call(self, bv, bval, ind, val, sense, rhs, 0.0, nm);
  }
  // A plain number on the left is allowed: it becomes an expression consisting of a constant, so 3
  // against a right side of 5 reaches the library with the right side 2.
  if (isscalar(lhs) || is_linexpr(lhs)) {
    if (!sense_ok(sense)) indicator_error("Invalid sense argument");
    double rv;
    if (!try_float(rhs, &rv)) indicator_error("Invalid rhs argument");
    nb::object expr = linexpr_from(lhs);
    return indicator_from_linexpr(self, binvar, binval, expr, sense, rhs, name);
  }
  indicator_error("Invalid lhs argument");
}

namespace {

// ---- piecewise-linear, polynomial, functions ------------------------------------------------

// Breakpoints, coefficients and the parameter `a` take numbers only (a float
// conversion, never the parsing of a numeric string).
std::vector<double> number_list(nb::handle seq, Py_ssize_t n) {
  // Reads the items by subscript from 0 to n - 1, so seq must support integer indexing and not
  // merely iteration.
  std::vector<double> out((size_t)n);
  for (Py_ssize_t i = 0; i < n; ++i) out[(size_t)i] = as_double(seq[nb::int_(i)]);
  return out;
}

}  // namespace

nb::object md::add_pwl(nb::handle self, nb::object xvar, nb::object yvar, nb::object xpts, nb::object ypts,
                   nb::object name) {
  model_setup(self);
  const int cx = var_index(self, xvar);
  const int cy = var_index(self, yvar);
  // None is tested explicitly so that it gives a clear message and not the generic complaint about
  // a missing length.
  if (xpts.is_none()) raise_invalid("xpts is None");
  if (ypts.is_none()) raise_invalid("ypts is None");
  Py_ssize_t nx = PyObject_Length(xpts.ptr());
  if (nx < 0) raise_pending();
  Py_ssize_t ny = PyObject_Length(ypts.ptr());
  if (ny < 0) raise_pending();
  // The library takes a single point count for both arrays, so unequal lengths have to be refused
  // here.
  if (nx != ny) raise_tavrix(-1, "Arguments xpts and ypts must have the same length");
  if (nx < 2) raise_invalid("Less than 2 points for PWL constraint");
  std::vector<double> cxp((size_t)nx), cyp((size_t)nx);
  // Point i is the pair (xpts[i], ypts[i]); the order given by the caller is kept, with no sorting
  // or merging of points.
  for (Py_ssize_t i = 0; i < nx; ++i) {
    cxp[(size_t)i] = as_double(xpts[nb::int_(i)]);
    cyp[(size_t)i] = as_double(ypts[nb::int_(i)]);
  }
  Text nm = text_of(name);
  check(XRVaddgenconstrPWL(model_ptr_or_null(self), nm.c, cx, cy, (int)nx, cxp.data(), cyp.data()),
        self);
  return new_genconstr(self);
}

nb::object md::add_poly(nb::handle self, nb::object xvar, nb::object yvar, nb::object p, nb::object name,
                    nb::object options) {
  model_setup(self);
  const int cx = var_index(self, xvar);
  const int cy = var_index(self, yvar);
  // n counts the coefficients, not the degree: three entries are passed on as length 3. An empty p
  // is refused, since it describes no function.
  Py_ssize_t n = PyObject_Length(p.ptr());
  if (n < 0) raise_pending();
  if (n == 0) raise_tavrix(-1, "Error: empty polynomial function");
  std::vector<double> coe = number_list(p, n);
  Text nm = text_of(name);
  Text op = text_of(options);
  check(XRVaddgenconstrPoly(model_ptr_or_null(self), nm.c, cx, cy, (int)n, coe.data(), op.c), self);
  return new_genconstr(self);
}

// Shared by the function constraints without a parameter: F is the library entry for the
// particular function, and the rest of the call is the same. add_func2 differs only by the extra
// number a.
nb::object md::add_func1(Func1 F, nb::handle self, nb::object xvar, nb::object yvar, nb::object name,
                     nb::object options) {
  model_setup(self);
  const int cx = var_index(self, xvar);
  const int cy = var_index(self, yvar);
  Text nm = text_of(name);
  Text op = text_of(options);
  check(F(model_ptr_or_null(self), nm.c, cx, cy, op.c), self);
  return new_genconstr(self);
}

nb::object md::add_func2(Func2 F, nb::handle self, nb::object xvar, nb::object yvar, nb::object a, nb::object name,
                     nb::object options) {
  model_setup(self);
  const int cx = var_index(self, xvar);
  const int cy = var_index(self, yvar);
  // Converted before the name and options, so a bad parameter is reported ahead of a bad text.
  const double ca = as_double(a);
  Text nm = text_of(name);
  Text op = text_of(options);
  check(F(model_ptr_or_null(self), nm.c, cx, cy, ca, op.c), self);
  return new_genconstr(self);
}

namespace {

// ---- readers ---------------------------------------------------------------------------------

int genconstr_index(nb::handle g) {
  // Another object than a GenConstr is asked for its __cindex__, so anything offering that method
  // can be read.
  int idx = is_genconstr(g) ? cindex_of(handle_of(g)->index) : nb::cast<int>(g.attr("__cindex__")());
  if (idx < 0) raise_tavrix(XRV_ERROR_NOT_IN_MODEL, "general constraint not in model");
  return idx;
}

// `Model.__getVar(j)`: the model's own handle of column j.
struct VarLookup {
  nb::list vars;
  // model_setup comes first because the variable list may not have been built yet. The readers
  // create the lookup only after their library reads have succeeded.
  explicit VarLookup(nb::handle self) {
    model_setup(self);
    vars = model_list(self, "_Model__vars");
  }
  // Relies on the list position being the column number.
  nb::object operator()(int j) const { return vars[j]; }
};

// Order and repetitions are kept: the indices 4, 2, 4 give three entries, the first and last being
// the same handle.
nb::list var_objects(const VarLookup &get, const std::vector<int> &ind) {
  nb::list out;
  for (int j : ind) out.append(get(j));
  return out;
}

}  // namespace

// Reads in two steps: a call with a null array yields the result variable, the count and the
// constant, then a second call fills an array of exactly that size. For the norm, the constant
// slot holds the kind of norm.
nb::object md::get_ops_const(GetOps F, nb::handle self, nb::object genconstr, bool is_norm) {
  const int g = genconstr_index(genconstr);
  int res = 0, n = 0;
  double c = 0;
  check(F(model_ptr_or_null(self), g, &res, &n, nullptr, &c), self);
  std::vector<int> ind((size_t)n);
  check(F(model_ptr_or_null(self), g, nullptr, nullptr, ind.data(), nullptr), self);
  VarLookup get(self);
  nb::list vars = var_objects(get, ind);
  // The library's threshold for infinity becomes a true floating-point infinity, so a caller can
  // compare the returned kind of norm with float('inf').
  if (is_norm && c >= xrv_double("INFINITY")) c = HUGE_VAL;
  return nb::make_tuple(get(res), vars, c);
}

// The same two-step reading as get_ops_const, for constraints that have no constant.
nb::object md::get_andor(GetAndOr F, nb::handle self, nb::object genconstr) {
  const int g = genconstr_index(genconstr);
  int res = 0, n = 0;
  check(F(model_ptr_or_null(self), g, &res, &n, nullptr), self);
  std::vector<int> ind((size_t)n);
  check(F(model_ptr_or_null(self), g, nullptr, nullptr, ind.data()), self);
  VarLookup get(self);
  nb::list vars = var_objects(get, ind);
  return nb::make_tuple(get(res), vars);
}

nb::object md::get_abs(nb::handle self, nb::object genconstr) {
  const int g = genconstr_index(genconstr);
  int res = 0, arg = 0;
  check(XRVgetgenconstrAbs(model_ptr_or_null(self), g, &res, &arg), self);
  VarLookup get(self);
  return nb::make_tuple(get(res), get(arg));
}

nb::object md::get_indicator(nb::handle self, nb::object genconstr) {
  // An array object is unwrapped through item(), so it has to stand for a single constraint.
  if (is_global_instance(genconstr, "MGenConstr")) genconstr = genconstr.attr("item")();
  const int g = genconstr_index(genconstr);
  int bv = 0, bval = 0, n = 0;
  char sense = 0;
  double rhs = 0;
  // The first call fetches the scalars and the term count; the second passes null for those and
  // fills only the two term arrays.
  check(XRVgetgenconstrIndicator(model_ptr_or_null(self), g, &bv, &bval, &n, nullptr, nullptr, &sense,
                                 &rhs),
        self);
  std::vector<int> ind((size_t)n);
  std::vector<double> val((size_t)n);
  check(XRVgetgenconstrIndicator(model_ptr_or_null(self), g, nullptr, nullptr, nullptr, ind.data(),
                                 val.data(), nullptr, nullptr),
        self);
  VarLookup get(self);
  nb::list vars = var_objects(get, ind);
  nb::list coeffs;
  for (double v : val) coeffs.append(nb::float_(v));
  // The expression has no constant, as any constant was moved into the right side when the
  // constraint was built. Reading back x + 2 <= 5 therefore gives x and 3.
  nb::object expr = state().LinExpr(coeffs, vars);
  // Terminated to form a text of at most one character; a zero sense byte gives an empty string.
  // Latin-1 maps each byte to one character, so no byte value is undecodable.
  const char sc[2] = {sense, 0};
  return nb::make_tuple(get(bv), nb::int_(bval), expr,
                        nb::steal(PyUnicode_DecodeLatin1(sc, sense ? 1 : 0, nullptr)), nb::float_(rhs));
}

nb::object md::get_pwl(nb::handle self, nb::object genconstr) {
  const int g = genconstr_index(genconstr);
  int cx = 0, cy = 0, n = 0;
  // This call is for the number of points, which sizes both arrays before the coordinates are
  // read.
  check(XRVgetgenconstrPWL(model_ptr_or_null(self), g, &cx, &cy, &n, nullptr, nullptr), self);
  std::vector<double> xs((size_t)n), ys((size_t)n);
  check(XRVgetgenconstrPWL(model_ptr_or_null(self), g, &cx, &cy, &n, xs.data(), ys.data()), self);
  nb::list xl, yl;
  for (int i = 0; i < n; ++i) {
    xl.append(nb::float_(xs[(size_t)i]));
    yl.append(nb::float_(ys[(size_t)i]));
  }
  VarLookup get(self);
  return nb::make_tuple(get(cx), get(cy), xl, yl);
}

nb::object md::get_poly(nb::handle self, nb::object genconstr) {
  const int g = genconstr_index(genconstr);
  int cx = 0, cy = 0, n = 0;
  // Asks for the number of coefficients first; they come back in the order in which the library
  // stores them.
  check(XRVgetgenconstrPoly(model_ptr_or_null(self), g, &cx, &cy, &n, nullptr), self);
  std::vector<double> p((size_t)n);
  check(XRVgetgenconstrPoly(model_ptr_or_null(self), g, &cx, &cy, &n, p.data()), self);
  nb::list pl;
  for (double v : p) pl.append(nb::float_(v));
  VarLookup get(self);
  return nb::make_tuple(get(cx), get(cy), pl);
}

// Counterpart of add_func1: one call is enough, as there is nothing of variable length to fetch.
// get_func2 adds the parameter.
nb::object md::get_func1(GetFunc1 F, nb::handle self, nb::object genconstr) {
  const int g = genconstr_index(genconstr);
  int cx = 0, cy = 0;
  check(F(model_ptr_or_null(self), g, &cx, &cy), self);
  VarLookup get(self);
  return nb::make_tuple(get(cx), get(cy));
}

nb::object md::get_func2(GetFunc2 F, nb::handle self, nb::object genconstr) {
  const int g = genconstr_index(genconstr);
  int cx = 0, cy = 0;
  double a = 0;
  check(F(model_ptr_or_null(self), g, &cx, &cy, &a), self);
  VarLookup get(self);
  return nb::make_tuple(get(cx), get(cy), a);
}

// ---- the array form of indicators ---------------------------------------------------------------

nb::object md::add_nd_indicator(nb::handle self, nb::object binvar, nb::object binval, nb::object lhs,
                            nb::object sense, nb::object rhs, nb::object name) {
  // Every argument is first brought into array form, the shapes are checked against each other,
  // and a NumPy iterator then walks them together, making one scalar indicator per element through
  // add_single_indicator.
  nb::object np = nb::module_::import_("numpy");
  nb::object ndarray = np.attr("ndarray");
  nb::object binarr;
  // A single Var becomes a zero-dimensional array; its shape () broadcasts to any constraint
  // shape, so one binary can govern all elements.
  if (is_var(binvar))
    binarr = np.attr("array")(binvar);
  else if (is_mvar(binvar))
    binarr = binvar.attr("_vararr");
  else
    raise_invalid("'binvar' must be a Var or MVar");
  if (!isinstance_of(binval, ndarray) && !isscalar(binval)) raise_invalid("'binval' must be a scalar or ndarray");

  nb::object MLinExpr = global("MLinExpr");
  nb::object learr;
  // Each branch has to end in an array holding one LinExpr per element, since the loop reads
  // _vars, _coeffs and _constant from every element directly.
  if (is_mvar(lhs)) {
    learr = MLinExpr.attr("_from_mvar")(lhs, nb::arg("force_full") = true).attr("_learr");
  } else if (isinstance_of(lhs, MLinExpr)) {
    lhs.attr("_flatten")();
    // A compact expression has no such element-wise array, so it is expanded first.
    if (PyObject_IsTrue(lhs.attr("_is_compact").ptr()))
      learr = lhs.attr("_to_full")().attr("_learr");
    else
      learr = lhs.attr("_learr");
  } else if (is_var(lhs)) {
    learr = np.attr("array")(linexpr_from(lhs));
  } else if (is_linexpr(lhs)) {
    nb::object copy = linexpr_from(lhs);
    copy.attr("_flatten")();
    learr = np.attr("array")(copy);
  } else if (isinstance_of(lhs, ndarray)) {
    // Plain numbers become constant expressions by adding them to an all-zero expression of the
    // same shape. The result of the in-place addition is reassigned, because Python allows that
    // operator to return a different object.
    nb::object full = MLinExpr.attr("_zeros_full")(lhs.attr("shape"));
    full = nb::steal(PyNumber_InPlaceAdd(full.ptr(), lhs.ptr()));
    if (!full.is_valid()) raise_pending();
    learr = full.attr("_learr");
  } else if (isscalar(lhs)) {
    learr = np.attr("array")(linexpr_from(lhs));
  } else {
    indicator_error("Invalid lhs argument");
  }

  nb::object rhsarr;
  if (isinstance_of(rhs, ndarray))
    rhsarr = rhs;
  else if (isscalar(rhs))
    rhsarr = np.attr("array")(rhs);
  else
    indicator_error("Invalid rhs argument");

  nb::object bshapes = global("_broadcast_shapes");
  // The left and right sides may broadcast in both directions: a left side of shape (3, 4) with a
  // right side of shape (4,) gives 12 constraints in shape (3, 4).
  nb::object shape = bshapes(learr.attr("shape"), rhsarr.attr("shape"));
  if (isinstance_of(binval, ndarray)) {
    // binval may be stretched to binvar but must not enlarge it: shapes (3,) and (1,) pass,
    // whereas binvar (1,) with binval (3,) would broadcast to (3,) and raises.
    nb::object bs = bshapes(binarr.attr("shape"), binval.attr("shape"));
    if (!bs.equal(binarr.attr("shape")))
      raise_py(PyExc_ValueError, "broadcasting not allowed for binvar shape " + pystr(binarr.attr("shape")) +
                                     " across binval shape " + pystr(binval.attr("shape")));
  }
  {
    // Likewise the binaries may be repeated over the constraints but not the reverse: a left side
    // (2, 3) with binvar (3,) passes, a left side (3,) with binvar (2, 3) raises.
    nb::object ls = bshapes(learr.attr("shape"), binarr.attr("shape"));
    if (!ls.equal(learr.attr("shape")))
      raise_py(PyExc_ValueError, "broadcasting not allowed for constraint shape " +
                                     pystr(learr.attr("shape")) + " across predicate shape " +
                                     pystr(binarr.attr("shape")));
  }
  nb::object result = np.attr("empty")(nb::arg("shape") = shape, nb::arg("dtype") = "O");
  // Must come before the iterator is built, because nditer refuses operands of size zero unless
  // told otherwise.
  if (nb::cast<Py_ssize_t>(result.attr("size")) == 0) return global("MGenConstr")(result);

  nb::object namearr;
  if (!PyObject_IsTrue(name.ptr())) {
    if (PyErr_Occurred()) raise_pending();
    namearr = np.attr("array")("", nb::arg("dtype") = "O");
  } else {
    // One name per constraint, brought into the result's shape so that each name stays with its
    // element during the joint iteration.
    nb::object names = self.attr("_nd_indexed_names")(nb::str(name), shape);
    namearr = np.attr("array")(names, nb::arg("dtype") = "O").attr("reshape")(shape);
  }

  nb::list ops;
  // This order fixes the positions 0 to 5 by which the loop unpacks each chunk, and the operand
  // flags below must follow it too.
  for (nb::handle o : {binarr.ptr(), binval.ptr(), learr.ptr(), rhsarr.ptr(), namearr.ptr(), result.ptr()})
    ops.append(o);
  nb::list flags;
  // refs_ok admits object arrays, external_loop delivers one-dimensional chunks in place of single
  // elements, and reduce_ok is required because operands opened as readwrite may be broadcast.
  for (const char *f : {"refs_ok", "external_loop", "reduce_ok", "buffered"}) flags.append(nb::str(f));
  nb::list opflags;
  for (const char *f : {"readwrite", "readonly", "readwrite", "readonly", "readwrite"}) {
    nb::list one;
    one.append(nb::str(f));
    opflags.append(one);
  }
  {
    nb::list last;
    last.append(nb::str("writeonly"));
    // The result receives one handle per element, so it must already have the full shape; being
    // stretched would make several constraints share a slot.
    last.append(nb::str("no_broadcast"));
    opflags.append(last);
  }
  nb::object it = np.attr("nditer")(ops, nb::arg("flags") = flags, nb::arg("op_flags") = opflags);
  // The iterator is entered as a context manager because it has writable operands: leaving it
  // completes any write-back to the arrays. Both the error path and the normal path below
  // therefore call __exit__.
  nb::object entered = it.attr("__enter__")();
  try {
    for (nb::handle chunk_h : entered) {
      nb::object chunk = nb::borrow(chunk_h);
      nb::object cb = chunk[0], cv = chunk[1], cl = chunk[2], cr = chunk[3], cn = chunk[4], cres = chunk[5];
      // All operands of a chunk have the same length, so the first one's length serves for the six
      // of them.
      Py_ssize_t n = nb::cast<Py_ssize_t>(cb.attr("shape")[0]);
      for (Py_ssize_t i = 0; i < n; ++i) {
        nb::object le = cl[nb::int_(i)];
        if (!is_linexpr(le)) raise_py(PyExc_TypeError, "expected a LinExpr in the left side");
        nb::object cst = le.attr("_constant");
        // Moves the element's constant to the right side, as the scalar route does with rhs_shift:
        // x + 2 against 5 gives 3. add_single_indicator itself looks at terms only and knows
        // nothing of the constant.
        nb::object r = nb::steal(PyNumber_Subtract(nb::object(cr[nb::int_(i)]).ptr(), cst.ptr()));
        if (!r.is_valid()) raise_pending();
        // Constraints are added one at a time; an error at a later element stops the loop, while
        // those added before it stay in the model.
        nb::object h = add_single_indicator(self, cb[nb::int_(i)], cv[nb::int_(i)], le.attr("_vars"),
                                            le.attr("_coeffs"), sense, r, cn[nb::int_(i)]);
        cres[nb::int_(i)] = h;
      }
    }
  } catch (nb::python_error &e) {
    nb::object none = nb::none();
    // The error is put back into the interpreter and fetched again, so that __exit__ runs with no
    // exception pending.
    e.restore();
    PyObject *t, *v, *tb;
    PyErr_Fetch(&t, &v, &tb);
    PyObject *r = PyObject_CallMethod(it.ptr(), "__exit__", "OOO", Py_None, Py_None, Py_None);
    Py_XDECREF(r);
    // A failure while closing is dropped in favour of the error that broke the loop, which is
    // restored and thrown again.
    PyErr_Clear();
    PyErr_Restore(t, v, tb);
    throw nb::python_error();
  }
  // On the normal path a failure while closing is not suppressed but reaches the caller, since the
  // result could then be incomplete.
  it.attr("__exit__")(nb::none(), nb::none(), nb::none());
  return global("MGenConstr")(result);
}

// Free-function entry to the same dispatcher, with the same argument order and the same errors as
// the method.
nb::object model_add_indicator(nb::handle self, nb::object binvar, nb::object binval, nb::object lhs,
                               nb::object sense, nb::object rhs, nb::object name) {
  return md::add_indicator(self, binvar, binval, lhs, sense, rhs, name);
}

}  // namespace tvx
