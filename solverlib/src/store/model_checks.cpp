// Argument checks shared by the model building and query calls.
#include "store/model_checks.h"

#include <cmath>
#include <cstring>

namespace xrv {

int check_not_solving(XRVmodel *model) {
  if (model->solving.load())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS,
                "Cannot change a model while it is being solved");
  return 0;
}

namespace {

int check_index(XRVmodel *model, int i, int count, const char *kind, const char *plural) {
  if (i < 0) return fail(model, XRV_ERROR_NOT_IN_MODEL, format("%s not in model", kind));
  if (i >= count)
    return fail(model, XRV_ERROR_INDEX_OUT_OF_RANGE,
                format("%s index %d out of range (the model has %d %s)", kind, i, count, plural));
  return 0;
}

}  // namespace

int check_var_index(XRVmodel *model, int j) {
  return check_index(model, j, model->store.numvars(), "Variable", "variables");
}
int check_constr_index(XRVmodel *model, int i) {
  return check_index(model, i, model->store.numconstrs(), "Constraint", "constraints");
}
int check_qconstr_index(XRVmodel *model, int i) {
  return check_index(model, i, model->store.numqconstrs(), "Quadratic constraint",
                     "quadratic constraints");
}
int check_sos_index(XRVmodel *model, int i) {
  return check_index(model, i, model->store.numsos(), "SOS", "SOS constraints");
}
int check_genconstr_index(XRVmodel *model, int i) {
  return check_index(model, i, model->store.numgenconstrs(), "General constraint",
                     "general constraints");
}

int check_block(XRVmodel *model, int start, int len, int count, const char *what) {
  if (len < 0)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Negative number of %s", what));
  if (start < 0 || start > count || len > count - start)
    return fail(model, XRV_ERROR_INDEX_OUT_OF_RANGE,
                format("Range %d..%d of %s out of range (the model has %d)", start,
                       start + len - 1, what, count));
  return 0;
}

int check_count(XRVmodel *model, int n, const char *what) {
  if (n < 0) return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Negative number of %s", what));
  return 0;
}

int check_array(XRVmodel *model, int n, const void *array, const char *what) {
  if (n > 0 && !array)
    return fail(model, XRV_ERROR_NULL_ARGUMENT, format("No %s given (NULL)", what));
  return 0;
}

int check_terms(XRVmodel *model, int n, const int *ind, const double *val) {
  if (int rc = check_count(model, n, "terms")) return rc;
  if (int rc = check_array(model, n, ind, "index array")) return rc;
  if (int rc = check_array(model, n, val, "value array")) return rc;
  for (int k = 0; k < n; ++k) {
    if (int rc = check_var_index(model, ind[k])) return rc;
    if (int rc = check_coef(model, val[k], "coefficient")) return rc;
  }
  return 0;
}

int check_quad_terms(XRVmodel *model, int n, const int *row, const int *col, const double *val) {
  if (int rc = check_count(model, n, "quadratic terms")) return rc;
  if (int rc = check_array(model, n, row, "row index array")) return rc;
  if (int rc = check_array(model, n, col, "column index array")) return rc;
  if (int rc = check_array(model, n, val, "value array")) return rc;
  for (int k = 0; k < n; ++k) {
    if (int rc = check_var_index(model, row[k])) return rc;
    if (int rc = check_var_index(model, col[k])) return rc;
    if (int rc = check_coef(model, val[k], "coefficient")) return rc;
  }
  return 0;
}

int check_name(XRVmodel *model, const char *name) {
  if (!name) return 0;
  const size_t len = std::strlen(name);
  if (len > XRV_MAX_NAMELEN)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Name too long (maximum name length is %d characters)", XRV_MAX_NAMELEN));
  if (!valid_utf8(name, len))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, "Name is not valid UTF-8 text");
  return 0;
}

int check_sense(XRVmodel *model, char sense) {
  if (sense == XRV_LESS_EQUAL || sense == XRV_GREATER_EQUAL || sense == XRV_EQUAL) return 0;
  const unsigned char c = (unsigned char)sense;
  if (c >= 32 && c < 127)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid constraint sense '%c'", sense));
  return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid constraint sense (code %d)", c));
}

int check_vtype(XRVmodel *model, char vtype) {
  switch (vtype) {
    case XRV_CONTINUOUS:
    case XRV_BINARY:
    case XRV_INTEGER:
    case XRV_SEMICONT:
    case XRV_SEMIINT:
      return 0;
  }
  const unsigned char c = (unsigned char)vtype;
  if (c >= 32 && c < 127)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid variable type '%c'", vtype));
  return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid variable type (code %d)", c));
}

int check_bound(XRVmodel *model, double v, const char *what) {
  if (std::isnan(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid %s: NaN", what));
  return 0;
}

int check_lower_bound(XRVmodel *model, double v, int col) {
  if (std::isnan(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid lower bound of variable %d: NaN", col));
  if (lower_out_of_reach(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Invalid lower bound %g of variable %d: a lower bound of %g or more is +infinity, "
                       "which no value reaches",
                       v, col, kNoBound));
  return 0;
}

int check_upper_bound(XRVmodel *model, double v, int col) {
  if (std::isnan(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid upper bound of variable %d: NaN", col));
  if (upper_out_of_reach(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Invalid upper bound %g of variable %d: an upper bound of %g or less is -infinity, "
                       "which no value stays below",
                       v, col, -kNoBound));
  return 0;
}

int check_coef(XRVmodel *model, double v, const char *what) {
  if (std::isnan(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid %s: NaN", what));
  if (std::isinf(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid %s: infinite", what));
  return 0;
}

std::string objective_constant_fault(double v) {
  if (std::isnan(v)) return "Invalid objective constant: NaN";
  if (!(std::fabs(v) < XRV_INFINITY))
    return format("Invalid value %s for the objective constant (an objective constant must be finite)",
                  v > 0 ? "+infinity" : "-infinity");
  return "";
}

int check_objective_constant(XRVmodel *model, double v) {
  const std::string fault = objective_constant_fault(v);
  return fault.empty() ? 0 : fail(model, XRV_ERROR_INVALID_ARGUMENT, fault);
}

}  // namespace xrv
