// Argument checks shared by the model building and query calls.
#include "store/model_checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace xrv {

// Reads the flag once and holds nothing afterwards, so a 0 tells only that no solve was marked as
// running at that moment. The status goes straight back to the caller, which is expected to stop
// on a nonzero one before it changes the store.
int check_not_solving(XRVmodel *model) {
  if (model->solving.load())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS,
                "Cannot change a model while it is being solved");
  return 0;
}

namespace {

// Shared by the five element checks below, which differ only in the count they read from the store
// and the words for the message. With a count of 5, indices 0 to 4 pass, -1 is "not in model", and
// 5 is out of range. With a count of 0 no index passes.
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

// An empty block may start right at the end: start 10, len 0 passes with a count of 10. With start
// 8, len 3 and the same count, 3 is more than the 2 elements left, so 8..10 is refused.
int check_block(XRVmodel *model, int start, int len, int count, const char *what) {
  if (len < 0)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Negative number of %s", what));
  // The order matters: count - start is evaluated only once start is known to lie in 0..count.
  // Comparing len with what is left also avoids forming start + len in the test.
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

// A null array is fine when n is 0. A negative n passes here too, so callers run check_count
// first.
int check_array(XRVmodel *model, int n, const void *array, const char *what) {
  if (n > 0 && !array)
    return fail(model, XRV_ERROR_NULL_ARGUMENT, format("No %s given (NULL)", what));
  return 0;
}

namespace {

// The count, the arrays and every term's columns of a linear (col null) or
// quadratic list of terms; each value as `value` says.
template <class Value>
int check_term_arrays(XRVmodel *model, int n, const int *row, const int *col, const double *val, Value value) {
  // The count is checked before the arrays because check_array lets a negative n through, and the
  // arrays before the loop that reads them.
  if (int rc = check_count(model, n, col ? "quadratic terms" : "terms")) return rc;
  if (int rc = check_array(model, n, row, col ? "row index array" : "index array")) return rc;
  if (col)
    if (int rc = check_array(model, n, col, "column index array")) return rc;
  if (int rc = check_array(model, n, val, "value array")) return rc;
  // Stops at the first bad term, so the model records one error even when several terms are wrong.
  // Within a term, the indices are reported ahead of the value.
  for (int k = 0; k < n; ++k) {
    if (int rc = check_var_index(model, row[k])) return rc;
    if (col)
      if (int rc = check_var_index(model, col[k])) return rc;
    if (int rc = value(val[k])) return rc;
  }
  return 0;
}

}  // namespace

// Repeated indices are accepted and not summed here; each value is judged on its own.
int check_terms(XRVmodel *model, int n, const int *ind, const double *val) {
  return check_term_arrays(model, n, ind, nullptr, val, [&](double v) { return check_coef(model, v, "coefficient"); });
}

int check_quad_terms(XRVmodel *model, int n, const int *row, const int *col, const double *val) {
  return check_term_arrays(model, n, row, col, val, [&](double v) { return check_coef(model, v, "coefficient"); });
}

// A null name is accepted, and so is an empty one. The length is counted in bytes by strlen, so a
// UTF-8 character outside ASCII uses up more than one; a name of exactly XRV_MAX_NAMELEN bytes
// still passes.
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
  // Plain char may be signed: without the cast, byte 0xE9 would be reported as -23 instead of 233.
  // Only printable ASCII (32 to 126) is quoted as a character; other bytes are shown by their
  // code, so the message stays readable.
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
  // Reached only when no case matched. As in check_sense, the byte is made unsigned so that the
  // range test and the printed code agree.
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

// Looks at this one value only. A lower bound of 5 on a variable whose upper bound is 3 passes
// both bound checks, since neither compares the two.
int check_lower_bound(XRVmodel *model, double v, int col) {
  if (std::isnan(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid lower bound of variable %d: NaN", col));
  if (lower_out_of_reach(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Invalid lower bound %s of variable %d: a lower bound of %g or more is +infinity, "
                       "which no value reaches",
                       value_text(v).c_str(), col, kNoBound));
  return 0;
}

int check_upper_bound(XRVmodel *model, double v, int col) {
  if (std::isnan(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid upper bound of variable %d: NaN", col));
  if (upper_out_of_reach(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Invalid upper bound %s of variable %d: an upper bound of %g or less is -infinity, "
                       "which no value stays below",
                       value_text(v).c_str(), col, -kNoBound));
  return 0;
}

// Refuses only NaN and true infinities: 1e300 passes here, while check_cost refuses it.
int check_coef(XRVmodel *model, double v, const char *what) {
  if (std::isnan(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid %s: NaN", what));
  if (std::isinf(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid %s: infinite", what));
  return 0;
}

// Written as a negated "less than" so that NaN, for which every such comparison is false, counts
// as infinite too. Exactly XRV_INFINITY also counts, in either sign.
bool infinite_objective_value(double v) { return !(std::fabs(v) < XRV_INFINITY); }

std::string finite_needed(const char *what) {
  return format("%s must be finite: values of %s and more are infinite", what, value_text(XRV_INFINITY).c_str());
}

int check_cost(XRVmodel *model, double v, const char *what) {
  // NaN has to be caught first, because infinite_objective_value is true for it as well and the
  // text about infinite values would be given instead.
  if (std::isnan(v)) return fail(model, XRV_ERROR_INVALID_ARGUMENT, format("Invalid %s: NaN", what));
  if (infinite_objective_value(v))
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Invalid %s %s (%s)", what, value_text(v).c_str(),
                       finite_needed("an objective coefficient").c_str()));
  return 0;
}

namespace {

// The sums of the values of repeated keys, each times weight(k), where
// they can reach `limit`: the first key (in the order given) whose sum
// does, or -1.  Summed only where all terms together reach it: no map for
// ordinary values.
template <class Key, class Weight>
long long first_sum_reaching(int n, const double *val, Key key, Weight weight, double limit, double *sum) {
  // The sum of magnitudes bounds the sum of each key. Values 6e99 and -6e99 on one key total
  // 1.2e100, which reaches a limit of 1e100, so the map is built; the key's own sum is 0 and the
  // result is -1. With two values of 6e99 the key sums to 1.2e100 and the result is 0, the
  // position of its first term.
  double total = 0.0;
  for (int k = 0; k < n; ++k) total += std::fabs(val[k]) * weight(k);
  if (total < limit) return -1;  // no sum reaches it
  std::unordered_map<long long, double> sums;
  // The sums must be complete before any is tested, since a later term can cancel an earlier one.
  // The scan that follows goes over the terms, not the map, whose order is unspecified, so the
  // answer is the first in the order given. The negated comparison also catches a NaN sum.
  for (int k = 0; k < n; ++k) sums[key(k)] += val[k];
  for (int k = 0; k < n; ++k)
    if (!(std::fabs(sums[key(k)]) * weight(k) < limit)) {
      *sum = sums[key(k)];
      // The sum handed back is without the weight: a sum of 6 with weight 2 reaches a limit of 10,
      // and 6 is stored. When -1 is returned, *sum is left untouched.
      return k;
    }
  return -1;
}

// Weight 1 for each term, so a plain sum is held against XRV_INFINITY.
template <class Key>
long long first_infinite_sum(int n, const double *val, Key key, double *sum) {
  return first_sum_reaching(n, val, key, [](int) { return 1.0; }, XRV_INFINITY, sum);
}

// The smaller index fills the upper 32 bits and the larger the lower, so both orders give one key:
// (3, 1) and (1, 3) both become 1 * 2^32 + 3 = 4294967299. Indices must not be negative, or the
// sign bits of one would spill into the other's half.
long long pair_key(int i, int j) { return (long long)std::min(i, j) << 32 | (unsigned)std::max(i, j); }

}  // namespace

long long first_large_quad_sum(const QuadTerms &q, double limit, double diagonal, double *sum) {
  // The weight depends only on the pair, so all terms sharing a key have the same one. That lets
  // the sum be weighted once, after it is formed.
  return first_sum_reaching(
      (int)q.size(), q.val.data(), [&](int t) { return pair_key(q.row[t], q.col[t]); },
      [&](int t) { return q.row[t] == q.col[t] ? diagonal : 1.0; }, limit, sum);
}

int check_objective_terms(XRVmodel *model, int n, const int *ind, const double *val) {
  if (int rc = check_term_arrays(model, n, ind, nullptr, val,
                                 [&](double v) { return check_cost(model, v, "objective coefficient"); }))
    return rc;
  double sum = 0.0;
  // Each value has passed on its own by now, but a column given twice with 6e99 adds up to
  // 1.2e100. k is a position in the term list, not a column, hence ind[k] in the message.
  const long long k = first_infinite_sum(n, val, [&](int t) { return (long long)ind[t]; }, &sum);
  if (k < 0) return 0;
  return fail(model, XRV_ERROR_INVALID_ARGUMENT,
              format("Invalid objective coefficient %s of variable %d, the sum of its terms (%s)",
                     value_text(sum).c_str(), ind[k], finite_needed("an objective coefficient").c_str()));
}

int check_objective_quad_terms(XRVmodel *model, int n, const int *row, const int *col, const double *val) {
  if (int rc = check_term_arrays(model, n, row, col, val,
                                 [&](double v) { return check_cost(model, v, "quadratic objective coefficient"); }))
    return rc;
  double sum = 0.0;
  // Keyed by unordered pair, so terms (0, 1) and (1, 0) are added together. The message names the
  // pair in the order of its first term.
  const long long k = first_infinite_sum(n, val, [&](int t) { return pair_key(row[t], col[t]); }, &sum);
  if (k < 0) return 0;
  return fail(model, XRV_ERROR_INVALID_ARGUMENT,
              format("Invalid quadratic objective coefficient %s of variables %d and %d, the sum of its terms (%s)",
                     value_text(sum).c_str(), row[k], col[k],
                     finite_needed("an objective coefficient").c_str()));
}

std::string objective_constant_fault(double v) {
  if (std::isnan(v)) return "Invalid objective constant: NaN";
  if (infinite_objective_value(v))
    return format("Invalid value %s for the objective constant (%s)", value_text(v).c_str(),
                  finite_needed("an objective constant").c_str());
  return "";
}

int check_objective_constant(XRVmodel *model, double v) {
  const std::string fault = objective_constant_fault(v);
  // An empty text means the constant is accepted; otherwise the text becomes the error recorded on
  // the model.
  return fault.empty() ? 0 : fail(model, XRV_ERROR_INVALID_ARGUMENT, fault);
}

namespace {

std::string var_label(const ModelStore &s, int j) {
  // The name list may be shorter than the number of variables, so the index is tested against it
  // before use. An index beyond it, or an empty name, gives just "variable 3" instead of "variable
  // 3 ('x')".
  const bool named = j >= 0 && (size_t)j < s.varnames.names.size() && !s.varnames.names[(size_t)j].empty();
  return named ? format("variable %d ('%s')", j, s.varnames.names[(size_t)j].c_str()) : format("variable %d", j);
}

// "the objective coefficient 1e+300 of variable 0 ('x') is infinite (...)".
std::string infinite_text(const std::string &what, double v, const std::string &of = "") {
  // An empty `of` drops the " of ..." part, as for constants, which belong to no variable. The
  // temporary string behind c_str() lives until the whole call to format is done.
  return format("%s %s%s is infinite (values of %s and more are)", what.c_str(), value_text(v).c_str(),
                of.empty() ? "" : (" of " + of).c_str(), value_text(XRV_INFINITY).c_str());
}

std::string costs_fault(const ModelStore &s, const std::vector<double> &c, const std::string &what) {
  for (size_t j = 0; j < c.size(); ++j)
    if (infinite_objective_value(c[j])) return infinite_text(what, c[j], var_label(s, (int)j));
  return "";
}

}  // namespace

// Goes through the main linear costs, the constant, the quadratic terms, the further objectives
// and the scenarios, and returns at the first fault. It only reads the store and records no error,
// so the caller decides what to do with the text.
std::string objective_values_fault(const ModelStore &s) {
  if (std::string f = costs_fault(s, s.obj, "the objective coefficient"); !f.empty()) return f;
  if (infinite_objective_value(s.objcon)) return infinite_text("the objective constant", s.objcon);
  const QuadTerms &q = s.qobj;
  double sum = 0.0;
  // Quadratic terms are judged by the sum of each pair, not one by one: large terms that cancel
  // pass.
  const long long k =
      first_infinite_sum((int)q.size(), q.val.data(), [&](int t) { return pair_key(q.row[t], q.col[t]); }, &sum);
  if (k >= 0)
    return infinite_text("the quadratic objective coefficient", sum,
                         var_label(s, q.row[k]) + " and " + var_label(s, q.col[k]));
  for (size_t i = 0; i < s.objn.size(); ++i) {
    if (std::string f = costs_fault(s, s.objn[i].coef, format("the coefficient of objective %zu", i)); !f.empty())
      return f;
    if (infinite_objective_value(s.objn[i].constant))
      return infinite_text(format("the constant of objective %zu", i), s.objn[i].constant);
  }
  // A scenario holds pairs of column and value. Entries equal to XRV_UNDEFINED are passed over
  // before the magnitude test, so they are not reported as infinite.
  for (size_t sc = 0; sc < s.scenarios.size(); ++sc)
    for (const auto &[j, v] : s.scenarios[sc].obj)
      if (v != XRV_UNDEFINED && infinite_objective_value(v))
        return infinite_text(format("the objective coefficient of scenario %zu", sc), v, var_label(s, j));
  return "";
}

}  // namespace xrv
