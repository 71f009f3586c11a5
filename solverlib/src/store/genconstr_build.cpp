// General constraints: adding each kind and reading it back.
//
// Every adding call checks all of its input before it changes anything, so
// a refused call leaves the model as it was; the new constraint is appended
// to the store at once and becomes visible at the next update, whatever
// UpdateMode says.  What is refused here, beyond bad indices and NULL
// arrays: NaN or infinite data (coefficients, breakpoints, parameters), a
// MAX/MIN without operands and without a finite constant, a norm other than
// 0, 1, 2 or the maximum norm, an indicator whose variable is not binary or
// whose trigger value is not 0 or 1, breakpoints not sorted in x or with
// more than two points at one x, a base or exponent outside the function's
// domain, and a malformed options text.
//
// The readers leave every NULL pointer alone, so a caller reads the counts
// first and the arrays in a second call.  A reader of one kind refuses a
// constraint of another kind.
#include "store/genconstr.h"
#include "store/model_checks.h"
#include "params/param_table.h"

#include <cmath>

namespace xrv {

namespace {

// The constraint and its name are appended together, so entry i of the name list belongs to
// constraint i; an unnamed constraint therefore still takes an empty entry. The size limit is
// tested before either list grows. Clearing index_valid marks the name index as out of date, since
// it was built without the new name.
int add(XRVmodel *model, GenConstrData &&gc, const char *name) {
  ModelStore &s = model->store;
  if (s.genconstrs.size() >= (size_t)XRV_MAXINT)
    return fail(model, XRV_ERROR_SIZE_LIMIT_EXCEEDED, "Too many general constraints");
  s.genconstrs.push_back(std::move(gc));
  s.genconstrnames.names.emplace_back(name ? name : "");
  s.genconstrnames.index_valid = false;
  return 0;
}

// Checks common to every adding call.
int check_start(XRVmodel *model, const char *name) {
  // The model itself is checked first because the later checks work on it and report their errors
  // through it.
  if (int rc = check_model(model)) return rc;
  if (int rc = check_not_solving(model)) return rc;
  return check_name(model, name);
}

// The count is checked before the array, and both before the loop reads `vars`. The loop looks at
// each index alone, so it does not notice a variable that is listed twice.
int check_vars(XRVmodel *model, int nvars, const int *vars) {
  if (int rc = check_count(model, nvars, "variables")) return rc;
  if (int rc = check_array(model, nvars, vars, "variable index array")) return rc;
  for (int k = 0; k < nvars; ++k)
    if (int rc = check_var_index(model, vars[k])) return rc;
  return 0;
}

// Shared by MAX and MIN, which differ only in which infinity means "no constant" and which is
// refused. For MAX, -1e25 counts as none and 1e25 is refused; for MIN it is the other way round.
int add_maxmin(XRVmodel *model, int type, const char *name, int resvar, int nvars, int *vars,
               double constant) {
  if (int rc = check_start(model, name)) return rc;
  if (int rc = check_var_index(model, resvar)) return rc;
  if (int rc = check_vars(model, nvars, vars)) return rc;
  const char *kind = genconstr_kind_name(type);
  // NaN has to be caught here: it compares false with everything, so both tests below would let it
  // through as an ordinary finite constant.
  if (std::isnan(constant))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid constant of %s constraint: NaN", kind));
  // The neutral constant (-infinity for MAX, +infinity for MIN, from 1e20
  // on: value_rule.h) means none.
  const bool none = type == XRV_GENCONSTR_MAX ? constant <= -kNoBound : constant >= kNoBound;
  // The infinity on the wrong side would decide the result alone: the maximum of any finite values
  // and +infinity is +infinity, whatever the operands are.
  const bool hopeless = type == XRV_GENCONSTR_MAX ? constant >= kNoBound : constant <= -kNoBound;
  if (hopeless)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Invalid constant %s of %s constraint: it is %s (%g or more in magnitude)",
                       value_text(constant).c_str(), kind, constant > 0 ? "+infinity" : "-infinity", kNoBound));
  // With no operands a finite constant is still accepted, and the result variable then simply
  // equals it. Without either there is nothing to take a maximum or minimum of.
  if (nvars == 0 && none)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("A %s constraint needs at least one variable or a finite constant", kind));
  GenConstrData gc;
  gc.type = type;
  gc.resvar = resvar;
  gc.vars.assign(vars, vars + nvars);
  // Every spelling of "no constant" is stored as one exact infinity, so code that reads the
  // constraint need not repeat the threshold test. A MAX constant of -1e25 is kept as
  // -XRV_INFINITY.
  gc.constant = none ? (type == XRV_GENCONSTR_MAX ? -XRV_INFINITY : XRV_INFINITY) : constant;
  return add(model, std::move(gc), name);
}

// AND and OR carry no constant, so gc.constant keeps its default, and their readers pass a null
// pointer for it.
int add_andor(XRVmodel *model, int type, const char *name, int resvar, int nvars, int *vars) {
  if (int rc = check_start(model, name)) return rc;
  if (int rc = check_var_index(model, resvar)) return rc;
  if (int rc = check_vars(model, nvars, vars)) return rc;
  GenConstrData gc;
  gc.type = type;
  gc.resvar = resvar;
  gc.vars.assign(vars, vars + nvars);
  return add(model, std::move(gc), name);
}

// The x and y variables, the options text, then the constraint.
int add_function(XRVmodel *model, int type, const char *name, int xvar, int yvar, double a,
                 int plen, const double *p, const char *options) {
  // All function kinds share one layout: x in xvar, y in resvar, a base or exponent in `constant`,
  // polynomial coefficients in `vals`. `a` matters only for EXPA, LOGA and POW, `plen` and `p`
  // only for POLY; the public calls pass 0 and null for the rest.
  if (int rc = check_start(model, name)) return rc;
  if (int rc = check_var_index(model, xvar)) return rc;
  if (int rc = check_var_index(model, yvar)) return rc;
  GenConstrData gc;
  gc.type = type;
  gc.xvar = xvar;
  gc.resvar = yvar;
  const char *kind = genconstr_kind_name(type);
  switch (type) {
    case XRV_GENCONSTR_POLY:
      // The length is tested before the array is checked or read, so a zero or negative `plen`
      // never reaches the loop or the assign below.
      if (plen < 1)
        return fail(model, XRV_ERROR_INVALID_ARGUMENT, "A polynomial needs at least one coefficient");
      if (int rc = check_array(model, plen, p, "coefficient array")) return rc;
      for (int k = 0; k < plen; ++k)
        if (int rc = check_coef(model, p[k], "polynomial coefficient")) return rc;
      // Coefficients are stored in the order given, and XRVgetgenconstrPoly hands them back in
      // that same order.
      gc.vals.assign(p, p + plen);
      break;
    case XRV_GENCONSTR_EXPA:
      if (int rc = check_coef(model, a, "base of EXPA constraint")) return rc;
      // A base of 1 is accepted here, where a^x is just the constant 1, while LOGA below has to
      // refuse it.
      if (a <= 0)
        return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                    format("Invalid base %s of EXPA constraint (a positive base is needed)", value_text(a).c_str()));
      gc.constant = a;
      break;
    case XRV_GENCONSTR_LOGA:
      if (int rc = check_coef(model, a, "base of LOGA constraint")) return rc;
      // The logarithm to base a is ln(x) / ln(a), and ln(1) is 0, so base 1 defines no function.
      if (a <= 0 || a == 1)
        return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                    format("Invalid base %s of LOGA constraint (a positive base other than 1 is needed)",
                           value_text(a).c_str()));
      gc.constant = a;
      break;
    case XRV_GENCONSTR_POW:
      // Only the value itself is checked: negative and fractional exponents such as -1 or 0.5 are
      // accepted, and the bounds of x are not looked at here.
      if (int rc = check_coef(model, a, "exponent of POW constraint")) return rc;
      gc.constant = a;
      break;
    // The remaining kinds have no parameter of their own; they differ only in gc.type.
    default:
      break;
  }
  (void)kind;
  // The raw text is kept beside the settings parsed from it. Parsing writes into the local `gc`,
  // so a refused text is dropped together with it and the model is not touched.
  gc.options = options ? options : "";
  std::string err;
  if (!parse_func_options(options, gc, &err))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, err);
  return add(model, std::move(gc), name);
}

// Type of column j as the next update will leave it: the store's, or the
// last VType written since the last update.
char pending_vtype(XRVmodel *model, int j, double *lb, double *ub) {
  // Starts from the stored type and bounds and then replays the queued changes over them. `j` must
  // be a valid column, and both `lb` and `ub` are written without a null test.
  const ModelStore &s = model->store;
  char vt = s.vtype[j];
  *lb = s.lb[j];
  *ub = s.ub[j];
  // The queue is walked from front to back and each match overwrites the one before, so the last
  // entry for an attribute wins. With VType 'I', UB 5 and UB 1 queued for a column, the result is
  // 'I' with an upper bound of 1.
  for (const PendingSet &p : model->pending.sets) {
    if (p.elem != j) continue;
    // Queued values are held as numbers, hence the cast back to the type character.
    if (p.id == AttrId::VType) vt = (char)p.num;
    else if (p.id == AttrId::LB) *lb = p.num;
    else if (p.id == AttrId::UB) *ub = p.num;
  }
  return vt;
}

}  // namespace

// The bounds count only for an integer column. One fixed at 0 or at 1 passes, one within [0, 2]
// does not, and a continuous column within [0, 1] is refused because it may take fractional
// values.
bool indicator_var_ok(char vtype, double lb, double ub) {
  if (vtype == XRV_BINARY) return true;
  return vtype == XRV_INTEGER && lb >= 0 && ub <= 1;
}

// An unnamed column 3 gives "column 3", and one named x gives "'x' (column 3)". The index is not
// checked here, so callers must have done that.
std::string column_label(const ModelStore &s, int j) {
  const std::string &n = s.varnames.names[(size_t)j];
  return n.empty() ? format("column %d", j) : format("'%s' (column %d)", n.c_str(), j);
}

namespace {

// The general constraint `i`, checked to exist and to be of kind `type`.
int get_checked(XRVmodel *model, int i, int type, const GenConstrData **out) {
  if (int rc = check_model(model)) return rc;
  if (int rc = check_genconstr_index(model, i)) return rc;
  // The index is used only after its check. *out will point into the store's vector, which a later
  // adding call may reallocate, so readers copy what they need at once and do not keep the
  // pointer. On failure *out is left unset.
  const GenConstrData &gc = model->store.genconstrs[(size_t)i];
  if (gc.type != type)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("General constraint %d is of type %s, not %s", i,
                       genconstr_kind_name(gc.type), genconstr_kind_name(type)));
  *out = &gc;
  return 0;
}

// T is deduced from both arguments, which must therefore agree exactly; this is why the callers
// cast size() to int before passing it.
template <class T>
void put(T *p, T v) {
  if (p) *p = v;
}

// Copies the whole list with no capacity to check against: `dst` must have room for the count that
// the same reader reports.
void put_ints(int *dst, const std::vector<int> &src) {
  if (dst)
    for (size_t k = 0; k < src.size(); ++k) dst[k] = src[k];
}
void put_dbls(double *dst, const std::vector<double> &src) {
  if (dst)
    for (size_t k = 0; k < src.size(); ++k) dst[k] = src[k];
}

// Nothing is written unless the index and kind are right, so a failed call leaves the caller's
// variables as they were. Kinds without a constant pass a null `constantP`.
int get_operands(XRVmodel *model, int type, int i, int *resvarP, int *nvarsP, int *vars,
                 double *constantP) {
  const GenConstrData *gc;
  if (int rc = get_checked(model, i, type, &gc)) return rc;
  put(resvarP, gc->resvar);
  put(nvarsP, (int)gc->vars.size());
  put_ints(vars, gc->vars);
  put(constantP, gc->constant);
  return 0;
}

// Mirrors the layout set by add_function: y comes from resvar, and the base or exponent from
// `constant`. Neither the options text nor the parsed settings are returned here.
int get_function(XRVmodel *model, int type, int i, int *xvarP, int *yvarP, double *aP) {
  const GenConstrData *gc;
  if (int rc = get_checked(model, i, type, &gc)) return rc;
  put(xvarP, gc->xvar);
  put(yvarP, gc->resvar);
  put(aP, gc->constant);
  return 0;
}

}  // namespace

}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVaddgenconstrMax(XRVmodel *model, const char *name, int resvar, int nvars, int *vars,
                       double constant) {
  return add_maxmin(model, XRV_GENCONSTR_MAX, name, resvar, nvars, vars, constant);
}

int XRVaddgenconstrMin(XRVmodel *model, const char *name, int resvar, int nvars, int *vars,
                       double constant) {
  return add_maxmin(model, XRV_GENCONSTR_MIN, name, resvar, nvars, vars, constant);
}

// The single argument goes into xvar instead of the operand list, and XRVgetgenconstrAbs reads it
// from there.
int XRVaddgenconstrAbs(XRVmodel *model, const char *name, int resvar, int argvar) {
  if (int rc = check_start(model, name)) return rc;
  if (int rc = check_var_index(model, resvar)) return rc;
  if (int rc = check_var_index(model, argvar)) return rc;
  GenConstrData gc;
  gc.type = XRV_GENCONSTR_ABS;
  gc.resvar = resvar;
  gc.xvar = argvar;
  return add(model, std::move(gc), name);
}

int XRVaddgenconstrAnd(XRVmodel *model, const char *name, int resvar, int nvars, int *vars) {
  return add_andor(model, XRV_GENCONSTR_AND, name, resvar, nvars, vars);
}

int XRVaddgenconstrOr(XRVmodel *model, const char *name, int resvar, int nvars, int *vars) {
  return add_andor(model, XRV_GENCONSTR_OR, name, resvar, nvars, vars);
}

int XRVaddgenconstrNorm(XRVmodel *model, const char *name, int resvar, int nvars, int *vars,
                        double which) {
  if (int rc = check_start(model, name)) return rc;
  if (int rc = check_var_index(model, resvar)) return rc;
  if (int rc = check_vars(model, nvars, vars)) return rc;
  // The maximum norm is the infinite one: 1e20 and more (value_rule.h).
  if (!(which == 0 || which == 1 || which == 2 || which >= kNoBound))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Invalid norm %s (0, 1, 2 or XRV_INFINITY for the maximum norm)", value_text(which).c_str()));
  // `which` is now one of the four accepted norms. NaN did not get this far either: it fails all
  // four comparisons, and the negation turns that into a refusal.
  GenConstrData gc;
  gc.type = XRV_GENCONSTR_NORM;
  gc.resvar = resvar;
  gc.vars.assign(vars, vars + nvars);
  // 1e20 and 1e30 both end up as XRV_INFINITY, and that is what the reader reports, not the number
  // passed in.
  gc.constant = which >= kNoBound ? XRV_INFINITY : which;
  return add(model, std::move(gc), name);
}

int XRVaddgenconstrIndicator(XRVmodel *model, const char *name, int binvar, int binval, int nvars,
                             int *ind, double *val, char sense, double rhs) {
  if (int rc = check_start(model, name)) return rc;
  if (int rc = check_var_index(model, binvar)) return rc;
  if (binval != 0 && binval != 1)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Invalid trigger value %d of an indicator constraint (0 or 1)", binval));
  // The terms, the sense and the right-hand side describe the linear row that the trigger switches
  // on, and they are checked before the type of the indicator variable is looked at.
  if (int rc = check_terms(model, nvars, ind, val)) return rc;
  if (int rc = check_sense(model, sense)) return rc;
  if (int rc = check_bound(model, rhs, "right-hand side")) return rc;
  ModelStore &s = model->store;
  // The stored state is tried first, and the queue is scanned only if that fails. A column still
  // stored as continuous passes when VType 'B' is already queued for it. The error text names the
  // pending type, not the stored one.
  if (!indicator_var_ok(s.vtype[binvar], s.lb[binvar], s.ub[binvar])) {
    // A type or bound change queued since the last update counts too.
    double lb, ub;
    const char vt = pending_vtype(model, binvar, &lb, &ub);
    if (!indicator_var_ok(vt, lb, ub))
      return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                  format("The indicator variable %s is not binary (its type is %c)",
                         column_label(s, binvar).c_str(), vt));
  }
  GenConstrData gc;
  gc.type = XRV_GENCONSTR_INDICATOR;
  // The indicator variable takes the resvar field, `vars` and `vals` hold the terms of the row in
  // parallel, and `constant` holds its right-hand side.
  gc.resvar = binvar;
  gc.binval = binval;
  gc.vars.assign(ind, ind + nvars);
  gc.vals.assign(val, val + nvars);
  gc.sense = sense;
  gc.constant = bound_value(rhs);
  return add(model, std::move(gc), name);
}

int XRVaddgenconstrPWL(XRVmodel *model, const char *name, int xvar, int yvar, int npts,
                       double *xpts, double *ypts) {
  if (int rc = check_start(model, name)) return rc;
  if (int rc = check_var_index(model, xvar)) return rc;
  if (int rc = check_var_index(model, yvar)) return rc;
  // One segment needs two end points. The test also keeps zero and negative counts away from the
  // array checks and the loop.
  if (npts < 2)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("A piecewise-linear constraint needs at least 2 points (%d given)", npts));
  if (int rc = check_array(model, npts, xpts, "x point array")) return rc;
  if (int rc = check_array(model, npts, ypts, "y point array")) return rc;
  for (int k = 0; k < npts; ++k) {
    // Both coordinates are checked before the order is tested, because a NaN compares false and
    // would slip past the two tests below.
    if (int rc = check_coef(model, xpts[k], "x coordinate of a breakpoint")) return rc;
    if (int rc = check_coef(model, ypts[k], "y coordinate of a breakpoint")) return rc;
    if (k > 0 && xpts[k] < xpts[k - 1])
      return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                  format("Breakpoints not sorted in x: point %d (x = %s) follows x = %s", k,
                         value_text(xpts[k]).c_str(), value_text(xpts[k - 1]).c_str()));
    // The points are sorted up to here, so equality with the point two back means three points
    // share this x. The x values 0, 1, 1, 2 pass with a jump at 1, while 0, 1, 1, 1 is refused at
    // point 3.
    if (k > 1 && xpts[k] == xpts[k - 2])
      return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                  format("More than two breakpoints at x = %s (a jump joins two points)", value_text(xpts[k]).c_str()));
  }
  GenConstrData gc;
  gc.type = XRV_GENCONSTR_PWL;
  gc.xvar = xvar;
  gc.resvar = yvar;
  // x and y are kept in two parallel lists of length `npts`; the reader reports the length of the
  // first for both.
  gc.vals.assign(xpts, xpts + npts);
  gc.vals2.assign(ypts, ypts + npts);
  return add(model, std::move(gc), name);
}

// The only function kind that uses `plen` and `p`; the 0 before them fills the unused base or
// exponent.
int XRVaddgenconstrPoly(XRVmodel *model, const char *name, int xvar, int yvar, int plen, double *p,
                        const char *options) {
  return add_function(model, XRV_GENCONSTR_POLY, name, xvar, yvar, 0, plen, p, options);
}

int XRVaddgenconstrExp(XRVmodel *model, const char *name, int xvar, int yvar, const char *options) {
  return add_function(model, XRV_GENCONSTR_EXP, name, xvar, yvar, 0, 0, nullptr, options);
}

int XRVaddgenconstrExpA(XRVmodel *model, const char *name, int xvar, int yvar, double a,
                        const char *options) {
  return add_function(model, XRV_GENCONSTR_EXPA, name, xvar, yvar, a, 0, nullptr, options);
}

int XRVaddgenconstrLog(XRVmodel *model, const char *name, int xvar, int yvar, const char *options) {
  return add_function(model, XRV_GENCONSTR_LOG, name, xvar, yvar, 0, 0, nullptr, options);
}

int XRVaddgenconstrLogA(XRVmodel *model, const char *name, int xvar, int yvar, double a,
                        const char *options) {
  return add_function(model, XRV_GENCONSTR_LOGA, name, xvar, yvar, a, 0, nullptr, options);
}

int XRVaddgenconstrLogistic(XRVmodel *model, const char *name, int xvar, int yvar,
                            const char *options) {
  return add_function(model, XRV_GENCONSTR_LOGISTIC, name, xvar, yvar, 0, 0, nullptr, options);
}

// `a` is the exponent here, whereas XRVaddgenconstrExpA and XRVaddgenconstrLogA pass a base in the
// same place.
int XRVaddgenconstrPow(XRVmodel *model, const char *name, int xvar, int yvar, double a,
                       const char *options) {
  return add_function(model, XRV_GENCONSTR_POW, name, xvar, yvar, a, 0, nullptr, options);
}

int XRVaddgenconstrSin(XRVmodel *model, const char *name, int xvar, int yvar, const char *options) {
  return add_function(model, XRV_GENCONSTR_SIN, name, xvar, yvar, 0, 0, nullptr, options);
}

int XRVaddgenconstrCos(XRVmodel *model, const char *name, int xvar, int yvar, const char *options) {
  return add_function(model, XRV_GENCONSTR_COS, name, xvar, yvar, 0, 0, nullptr, options);
}

int XRVaddgenconstrTan(XRVmodel *model, const char *name, int xvar, int yvar, const char *options) {
  return add_function(model, XRV_GENCONSTR_TAN, name, xvar, yvar, 0, 0, nullptr, options);
}

/* ---- reading back ------------------------------------------------------ */

int XRVgetgenconstrMax(XRVmodel *model, int genconstr, int *resvarP, int *nvarsP, int *vars,
                       double *constantP) {
  // A constraint added without a constant reports -XRV_INFINITY here, even if the caller passed
  // another value beyond the threshold, such as -1e25.
  return get_operands(model, XRV_GENCONSTR_MAX, genconstr, resvarP, nvarsP, vars, constantP);
}

int XRVgetgenconstrMin(XRVmodel *model, int genconstr, int *resvarP, int *nvarsP, int *vars,
                       double *constantP) {
  return get_operands(model, XRV_GENCONSTR_MIN, genconstr, resvarP, nvarsP, vars, constantP);
}

int XRVgetgenconstrAbs(XRVmodel *model, int genconstr, int *resvarP, int *argvarP) {
  const GenConstrData *gc;
  if (int rc = get_checked(model, genconstr, XRV_GENCONSTR_ABS, &gc)) return rc;
  put(resvarP, gc->resvar);
  put(argvarP, gc->xvar);
  return 0;
}

int XRVgetgenconstrAnd(XRVmodel *model, int genconstr, int *resvarP, int *nvarsP, int *vars) {
  return get_operands(model, XRV_GENCONSTR_AND, genconstr, resvarP, nvarsP, vars, nullptr);
}

int XRVgetgenconstrOr(XRVmodel *model, int genconstr, int *resvarP, int *nvarsP, int *vars) {
  return get_operands(model, XRV_GENCONSTR_OR, genconstr, resvarP, nvarsP, vars, nullptr);
}

int XRVgetgenconstrNorm(XRVmodel *model, int genconstr, int *resvarP, int *nvarsP, int *vars,
                        double *whichP) {
  return get_operands(model, XRV_GENCONSTR_NORM, genconstr, resvarP, nvarsP, vars, whichP);
}

// `ind` and `val` each need room for the number of terms reported in nvarsP, which does not count
// the indicator variable.
int XRVgetgenconstrIndicator(XRVmodel *model, int genconstr, int *binvarP, int *binvalP,
                             int *nvarsP, int *ind, double *val, char *senseP, double *rhsP) {
  const GenConstrData *gc;
  if (int rc = get_checked(model, genconstr, XRV_GENCONSTR_INDICATOR, &gc)) return rc;
  put(binvarP, gc->resvar);
  put(binvalP, gc->binval);
  put(nvarsP, (int)gc->vars.size());
  put_ints(ind, gc->vars);
  put_dbls(val, gc->vals);
  put(senseP, gc->sense);
  put(rhsP, gc->constant);
  return 0;
}

// `xpts` and `ypts` both need room for the number of points reported in nptsP.
int XRVgetgenconstrPWL(XRVmodel *model, int genconstr, int *xvarP, int *yvarP, int *nptsP,
                       double *xpts, double *ypts) {
  const GenConstrData *gc;
  if (int rc = get_checked(model, genconstr, XRV_GENCONSTR_PWL, &gc)) return rc;
  put(xvarP, gc->xvar);
  put(yvarP, gc->resvar);
  put(nptsP, (int)gc->vals.size());
  put_dbls(xpts, gc->vals);
  put_dbls(ypts, gc->vals2);
  return 0;
}

// plenP receives the number of coefficients, which is one more than the highest power they can
// describe.
int XRVgetgenconstrPoly(XRVmodel *model, int genconstr, int *xvarP, int *yvarP, int *plenP,
                        double *p) {
  const GenConstrData *gc;
  if (int rc = get_checked(model, genconstr, XRV_GENCONSTR_POLY, &gc)) return rc;
  put(xvarP, gc->xvar);
  put(yvarP, gc->resvar);
  put(plenP, (int)gc->vals.size());
  put_dbls(p, gc->vals);
  return 0;
}

// The null pointer means that no base is reported for the kinds that have none; put() skips it.
int XRVgetgenconstrExp(XRVmodel *model, int genconstr, int *xvarP, int *yvarP) {
  return get_function(model, XRV_GENCONSTR_EXP, genconstr, xvarP, yvarP, nullptr);
}

int XRVgetgenconstrExpA(XRVmodel *model, int genconstr, int *xvarP, int *yvarP, double *aP) {
  return get_function(model, XRV_GENCONSTR_EXPA, genconstr, xvarP, yvarP, aP);
}

int XRVgetgenconstrLog(XRVmodel *model, int genconstr, int *xvarP, int *yvarP) {
  return get_function(model, XRV_GENCONSTR_LOG, genconstr, xvarP, yvarP, nullptr);
}

int XRVgetgenconstrLogA(XRVmodel *model, int genconstr, int *xvarP, int *yvarP, double *aP) {
  return get_function(model, XRV_GENCONSTR_LOGA, genconstr, xvarP, yvarP, aP);
}

int XRVgetgenconstrLogistic(XRVmodel *model, int genconstr, int *xvarP, int *yvarP) {
  return get_function(model, XRV_GENCONSTR_LOGISTIC, genconstr, xvarP, yvarP, nullptr);
}

int XRVgetgenconstrPow(XRVmodel *model, int genconstr, int *xvarP, int *yvarP, double *aP) {
  return get_function(model, XRV_GENCONSTR_POW, genconstr, xvarP, yvarP, aP);
}

int XRVgetgenconstrSin(XRVmodel *model, int genconstr, int *xvarP, int *yvarP) {
  return get_function(model, XRV_GENCONSTR_SIN, genconstr, xvarP, yvarP, nullptr);
}

int XRVgetgenconstrCos(XRVmodel *model, int genconstr, int *xvarP, int *yvarP) {
  return get_function(model, XRV_GENCONSTR_COS, genconstr, xvarP, yvarP, nullptr);
}

int XRVgetgenconstrTan(XRVmodel *model, int genconstr, int *xvarP, int *yvarP) {
  return get_function(model, XRV_GENCONSTR_TAN, genconstr, xvarP, yvarP, nullptr);
}

}  // extern "C"
