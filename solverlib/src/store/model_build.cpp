// Model building: adding columns, rows, ranges, quadratic rows and SOS,
// replacing the objective, queuing removals and coefficient changes, and
// cleaning term lists.
//
// Additions go into the store at once (an index handed out under update
// mode 1 is the element's position); removals, coefficient changes and the
// objective wait for the next update.  Every call checks all of its input
// before it changes anything, so a refused call leaves the model as it was.
#include "core/magnitudes.h"
#include "store/model_checks.h"
#include "store/model_store.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>

namespace xrv {

namespace {

bool too_many(size_t have, size_t more) { return have + more > (size_t)XRV_MAXINT; }

// Room for n elements in all, growing geometrically: calls that each add a
// few elements must not copy the whole array every time.
template <class V>
void reserve_total(V &v, size_t n) {
  if (n > v.capacity()) v.reserve(std::max(n, 2 * v.capacity()));
}

std::string slack_name(const char *rowname) {
  if (!rowname || !*rowname) return std::string();
  std::string s = std::string("Rg") + rowname;
  if (s.size() > XRV_MAX_NAMELEN) {
    // Cut at a character boundary of the UTF-8 text.
    size_t n = XRV_MAX_NAMELEN;
    while (n > 0 && ((unsigned char)s[n] & 0xC0) == 0x80) --n;
    s.resize(n);
  }
  return s;
}

// Takes back what a call appended to the columns (and their entries in
// existing rows) when it fails part-way, e.g. out of memory: the model
// stays as it was before the call.  Shrinking never allocates.
class ColumnAppend {
 public:
  explicit ColumnAppend(ModelStore &s) : s_(s), cols_(s.lb.size()), xs_(s.xval.size()) {}
  ~ColumnAppend() {
    if (done_) return;
    s_.lb.resize(std::min(s_.lb.size(), cols_));
    s_.ub.resize(std::min(s_.ub.size(), cols_));
    s_.obj.resize(std::min(s_.obj.size(), cols_));
    s_.vtype.resize(std::min(s_.vtype.size(), cols_));
    if (s_.varnames.names.size() > cols_) s_.varnames.resize(cols_);
    for (auto &o : s_.objn)
      if (o.coef.size() > cols_) o.coef.resize(cols_);
    s_.xrow.resize(std::min(s_.xrow.size(), xs_));
    s_.xcol.resize(std::min(s_.xcol.size(), xs_));
    s_.xval.resize(std::min(s_.xval.size(), xs_));
    s_.colcache.valid = false;
  }
  void commit() { done_ = true; }

 private:
  ModelStore &s_;
  size_t cols_, xs_;
  bool done_ = false;
};

}  // namespace

void apply_pending_ranges(XRVmodel *model) {
  ModelStore &s = model->store;
  if (model->pending.ranges.empty()) return;
  for (const PendingRange &pr : model->pending.ranges) {
    const int col = s.numvars();
    const std::string name = slack_name(pr.name.c_str());
    s.append_var(pr.lower, pr.upper, 0.0, XRV_CONTINUOUS, name.empty() ? nullptr : name.c_str());
    s.xrow.push_back(pr.row);
    s.xcol.push_back(col);
    s.xval.push_back(-1.0);
  }
  model->pending.ranges.clear();
  s.flush_column_entries();
}

void apply_coef_changes(XRVmodel *model) {
  ModelStore &s = model->store;
  auto &changes = model->pending.coefs;
  if (changes.empty()) return;
  s.flush_column_entries();
  // Changes by row; a later change of the same entry replaces an earlier one.
  std::unordered_map<int, std::unordered_map<int, double>> byrow;
  for (const PendingCoef &c : changes) {
    if (c.row < 0 || c.row >= s.numconstrs() || c.col < 0 || c.col >= s.numvars()) continue;
    byrow[c.row][c.col] = c.val;
  }
  changes.clear();
  if (byrow.empty()) return;

  // The new content of each changed row: the first entry of a changed
  // column takes the new value (and goes when it is zero), repeats of it go,
  // and columns without an entry yet come last, in column order.
  std::unordered_map<int, std::vector<std::pair<int, double>>> rows;
  bool same_shape = true;
  for (auto &kv : byrow) {
    const int r = kv.first;
    auto &want = kv.second;
    std::unordered_map<int, char> placed;
    std::vector<std::pair<int, double>> out;
    out.reserve((size_t)(s.rbeg[r + 1] - s.rbeg[r]) + want.size());
    for (int64_t k = s.rbeg[r]; k < s.rbeg[r + 1]; ++k) {
      auto it = want.find(s.rind[k]);
      if (it == want.end()) {
        out.emplace_back(s.rind[k], s.rval[k]);
        continue;
      }
      if (placed.count(s.rind[k])) continue;
      placed.emplace(s.rind[k], 1);
      if (it->second != 0.0) out.emplace_back(s.rind[k], it->second);
    }
    std::vector<std::pair<int, double>> fresh;
    for (auto &w : want)
      if (w.second != 0.0 && !placed.count(w.first)) fresh.push_back(w);
    std::sort(fresh.begin(), fresh.end());
    out.insert(out.end(), fresh.begin(), fresh.end());
    if ((int64_t)out.size() != s.rbeg[r + 1] - s.rbeg[r]) same_shape = false;
    rows.emplace(r, std::move(out));
  }
  s.colcache.valid = false;

  if (same_shape) {
    for (auto &kv : rows) {
      int64_t k = s.rbeg[kv.first];
      for (auto &e : kv.second) {
        s.rind[k] = e.first;
        s.rval[k] = e.second;
        ++k;
      }
    }
    return;
  }
  // Row lengths change: one pass over the whole store.
  const size_t m = s.sense.size();
  std::vector<int64_t> nbeg;
  nbeg.reserve(m + 1);
  nbeg.push_back(0);
  std::vector<int> nind;
  std::vector<double> nval;
  nind.reserve(s.rind.size() + 16);
  nval.reserve(s.rind.size() + 16);
  for (size_t r = 0; r < m; ++r) {
    auto it = rows.find((int)r);
    if (it == rows.end()) {
      nind.insert(nind.end(), s.rind.begin() + s.rbeg[r], s.rind.begin() + s.rbeg[r + 1]);
      nval.insert(nval.end(), s.rval.begin() + s.rbeg[r], s.rval.begin() + s.rbeg[r + 1]);
    } else {
      for (auto &e : it->second) {
        nind.push_back(e.first);
        nval.push_back(e.second);
      }
    }
    nbeg.push_back((int64_t)nind.size());
  }
  s.rbeg.swap(nbeg);
  s.rind.swap(nind);
  s.rval.swap(nval);
}

}  // namespace xrv

namespace xrv {
namespace {

// The rows of a bulk append: every check first (so that a refused call adds
// nothing), then one pass that appends the terms, senses, right-hand sides
// and names without a per-row allocation.
template <class Beg>
int add_rows(XRVmodel *model, int m, size_t nz, const Beg *beg, const int *ind, const double *val,
             const char *sense, const double *rhs, char **names) {
  if (int rc = check_model(model)) return rc;
  if (int rc = check_not_solving(model)) return rc;
  if (int rc = check_count(model, m, "constraints")) return rc;
  if (m == 0) return 0;
  if (int rc = check_array(model, m, beg, "row start array")) return rc;
  if (int rc = check_array(model, m, sense, "sense array")) return rc;
  if (int rc = check_array(model, m, rhs, "right-hand side array")) return rc;
  if (nz > 0 && (!ind || !val))
    return fail(model, XRV_ERROR_NULL_ARGUMENT, "No term arrays given (NULL)");
  const int numvars = model->store.numvars();
  for (int i = 0; i < m; ++i) {
    const size_t b = (size_t)beg[i];
    const size_t e = i + 1 < m ? (size_t)beg[i + 1] : nz;
    if (beg[i] < 0 || b > e || e > nz)
      return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                  format("Row %d: invalid row start (row starts must ascend within 0..%zu)", i, nz));
    for (size_t k = b; k < e; ++k) {
      const int j = ind[k];
      if (j < 0 || j >= numvars) {
        int rc = check_var_index(model, j);
        model->errmsg = format("Row %d: ", i) + model->errmsg;
        return rc;
      }
      if (!std::isfinite(val[k])) {
        int rc = check_coef(model, val[k], "coefficient");
        model->errmsg = format("Row %d: ", i) + model->errmsg;
        return rc;
      }
    }
    if (sense[i] != XRV_LESS_EQUAL && sense[i] != XRV_GREATER_EQUAL && sense[i] != XRV_EQUAL) {
      int rc = check_sense(model, sense[i]);
      model->errmsg = format("Row %d: ", i) + model->errmsg;
      return rc;
    }
    if (std::isnan(rhs[i])) {
      int rc = check_bound(model, rhs[i], "right-hand side");
      model->errmsg = format("Row %d: ", i) + model->errmsg;
      return rc;
    }
    if (names && names[i])
      if (int rc = check_name(model, names[i])) return rc;
  }
  ModelStore &s = model->store;
  if (too_many(s.sense.size(), (size_t)m))
    return fail(model, XRV_ERROR_SIZE_LIMIT_EXCEEDED, "Too many constraints");
  update_mode(model);
  const size_t first = (size_t)beg[0];
  const size_t total = nz - first;
  const int64_t base = (int64_t)s.rind.size() - (int64_t)first;
  s.rind.insert(s.rind.end(), ind + first, ind + nz);
  s.rval.insert(s.rval.end(), val + first, val + nz);
  reserve_total(s.rbeg, s.rbeg.size() + (size_t)m);
  for (int i = 1; i < m; ++i) s.rbeg.push_back(base + (int64_t)beg[i]);
  s.rbeg.push_back(base + (int64_t)nz);
  s.sense.insert(s.sense.end(), sense, sense + m);
  reserve_total(s.rhs, s.rhs.size() + (size_t)m);
  for (int i = 0; i < m; ++i) s.rhs.push_back(bound_value(rhs[i]));
  const size_t old = s.constrnames.names.size();
  s.constrnames.resize(old + (size_t)m);
  if (names)
    for (int i = 0; i < m; ++i)
      if (names[i] && *names[i]) s.constrnames.names[old + (size_t)i] = names[i];
  s.colcache.valid = false;
  (void)total;
  return 0;
}

}  // namespace
}  // namespace xrv

using namespace xrv;

namespace {
void keep_first_members(SOSData &so);
}  // namespace

extern "C" {

int XRVaddvar(XRVmodel *model, int numnz, int *vind, double *vval, double obj, double lb,
              double ub, char vtype, const char *varname) {
  if (int rc = check_model(model)) return rc;
  if (int rc = check_not_solving(model)) return rc;
  if (int rc = check_count(model, numnz, "coefficients")) return rc;
  if (int rc = check_array(model, numnz, vind, "constraint index array")) return rc;
  if (int rc = check_array(model, numnz, vval, "coefficient array")) return rc;
  for (int k = 0; k < numnz; ++k) {
    if (int rc = check_constr_index(model, vind[k])) return rc;
    if (int rc = check_coef(model, vval[k], "coefficient")) return rc;
  }
  if (int rc = check_cost(model, obj, "objective coefficient")) return rc;
  if (int rc = check_lower_bound(model, lb, model->store.numvars())) return rc;
  if (int rc = check_upper_bound(model, ub, model->store.numvars())) return rc;
  if (int rc = check_vtype(model, vtype)) return rc;
  if (int rc = check_name(model, varname)) return rc;
  ModelStore &s = model->store;
  if (too_many(s.lb.size(), 1))
    return fail(model, XRV_ERROR_SIZE_LIMIT_EXCEEDED, "Too many variables");
  update_mode(model);
  const int col = s.numvars();
  ColumnAppend append(s);
  s.append_var(bound_value(lb), bound_value(ub), obj, vtype, varname);
  for (int k = 0; k < numnz; ++k) {
    s.xrow.push_back(vind[k]);
    s.xcol.push_back(col);
    s.xval.push_back(vval[k]);
  }
  append.commit();
  return 0;
}

int XRVaddvars(XRVmodel *model, int numvars, int numnz, int *vbeg, int *vind, double *vval,
               double *obj, double *lb, double *ub, char *vtype, char **varnames) {
  if (int rc = check_model(model)) return rc;
  if (int rc = check_not_solving(model)) return rc;
  if (int rc = check_count(model, numvars, "variables")) return rc;
  if (int rc = check_count(model, numnz, "coefficients")) return rc;
  if (too_many(model->store.lb.size(), (size_t)numvars))
    return fail(model, XRV_ERROR_SIZE_LIMIT_EXCEEDED, "Too many variables");
  if (numnz > 0) {
    if (int rc = check_array(model, numvars, vbeg, "column start array")) return rc;
    if (int rc = check_array(model, numnz, vind, "constraint index array")) return rc;
    if (int rc = check_array(model, numnz, vval, "coefficient array")) return rc;
    // Column j holds entries vbeg[j] up to the next column's start.
    for (int j = 0; j < numvars; ++j) {
      const int end = (j + 1 < numvars) ? vbeg[j + 1] : numnz;
      if (vbeg[j] < 0 || vbeg[j] > end || end > numnz)
        return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                    format("Invalid column start %d for variable %d of %d (with %d coefficients)",
                           vbeg[j], j, numvars, numnz));
    }
    for (int k = 0; k < numnz; ++k) {
      if (int rc = check_constr_index(model, vind[k])) return rc;
      if (int rc = check_coef(model, vval[k], "coefficient")) return rc;
    }
  }
  for (int j = 0; j < numvars && (obj || lb || ub || vtype || varnames); ++j) {
    if (obj)
      if (int rc = check_cost(model, obj[j], "objective coefficient")) return rc;
    if (lb)
      if (int rc = check_lower_bound(model, lb[j], model->store.numvars() + j)) return rc;
    if (ub)
      if (int rc = check_upper_bound(model, ub[j], model->store.numvars() + j)) return rc;
    if (vtype)
      if (int rc = check_vtype(model, vtype[j])) return rc;
    if (varnames)
      if (int rc = check_name(model, varnames[j])) return rc;
  }
  ModelStore &s = model->store;
  update_mode(model);
  const int first = s.numvars();
  const size_t n = s.lb.size() + (size_t)numvars;
  ColumnAppend append(s);
  reserve_total(s.lb, n);
  reserve_total(s.ub, n);
  reserve_total(s.obj, n);
  reserve_total(s.vtype, n);
  reserve_total(s.varnames.names, n);
  for (int j = 0; j < numvars; ++j)
    s.append_var(lb ? bound_value(lb[j]) : 0.0, ub ? bound_value(ub[j]) : XRV_INFINITY, obj ? obj[j] : 0.0,
                 vtype ? vtype[j] : XRV_CONTINUOUS, varnames ? varnames[j] : nullptr);
  if (numnz > 0) {
    reserve_total(s.xrow, s.xrow.size() + numnz);
    reserve_total(s.xcol, s.xcol.size() + numnz);
    reserve_total(s.xval, s.xval.size() + numnz);
    for (int j = 0; j < numvars; ++j) {
      const int end = (j + 1 < numvars) ? vbeg[j + 1] : numnz;
      for (int k = vbeg[j]; k < end; ++k) {
        s.xrow.push_back(vind[k]);
        s.xcol.push_back(first + j);
        s.xval.push_back(vval[k]);
      }
    }
  }
  append.commit();
  return 0;
}

int XRVaddconstr(XRVmodel *model, int numnz, int *cind, double *cval, char sense, double rhs,
                 const char *constrname) {
  if (int rc = check_model(model)) return rc;
  if (int rc = check_not_solving(model)) return rc;
  if (int rc = check_terms(model, numnz, cind, cval)) return rc;
  if (int rc = check_sense(model, sense)) return rc;
  if (int rc = check_bound(model, rhs, "right-hand side")) return rc;
  if (int rc = check_name(model, constrname)) return rc;
  ModelStore &s = model->store;
  if (too_many(s.sense.size(), 1))
    return fail(model, XRV_ERROR_SIZE_LIMIT_EXCEEDED, "Too many constraints");
  update_mode(model);
  s.append_row(numnz, cind, cval, sense, bound_value(rhs), constrname);
  return 0;
}


int XRVaddconstrs(XRVmodel *model, int numconstrs, int numnz, int *cbeg, int *cind, double *cval,
                  char *sense, double *rhs, char **constrnames) {
  if (numnz < 0) {
    if (int rc = xrv::check_model(model)) return rc;
    return xrv::fail(model, XRV_ERROR_INVALID_ARGUMENT, "Negative number of terms");
  }
  return xrv::add_rows(model, numconstrs, (size_t)numnz, cbeg, cind, cval, sense, rhs, constrnames);
}

int XRVXaddconstrs(XRVmodel *model, int numconstrs, size_t numnz, size_t *cbeg, int *cind,
                   double *cval, char *sense, double *rhs, char **constrnames) {
  return xrv::add_rows(model, numconstrs, numnz, cbeg, cind, cval, sense, rhs, constrnames);
}

int XRVaddrangeconstr(XRVmodel *model, int numnz, int *cind, double *cval, double lower,
                      double upper, const char *constrname) {
  if (int rc = check_model(model)) return rc;
  if (int rc = check_not_solving(model)) return rc;
  if (int rc = check_terms(model, numnz, cind, cval)) return rc;
  if (int rc = check_bound(model, lower, "lower side")) return rc;
  if (int rc = check_bound(model, upper, "upper side")) return rc;
  if (int rc = check_name(model, constrname)) return rc;
  ModelStore &s = model->store;
  if (too_many(s.sense.size(), 1))
    return fail(model, XRV_ERROR_SIZE_LIMIT_EXCEEDED, "Too many constraints");
  const int mode = update_mode(model);
  const int row = s.numconstrs();
  // Sides from 1e20 on mean none (value_rule.h); which ranges get a slack
  // column under update mode 1 follows the callers, who count them by
  // their own limit of 1e25 (both sides beyond it or neither).
  double lo = bound_value(lower), up = bound_value(upper);
  const bool far_lo = lower <= -kRangeInf, far_up = upper >= kRangeInf;
  if (mode == 1 && far_lo == far_up) {
    // expr - s = 0 with lower <= s <= upper; the slack column comes with the
    // next update, after every column added until then.  A side infinite
    // on the wrong side leaves s no value: an empty interval says so.
    if (too_many(s.lb.size() + model->pending.ranges.size(), 1))
      return fail(model, XRV_ERROR_SIZE_LIMIT_EXCEEDED, "Too many variables");
    if (lo >= XRV_INFINITY || up <= -XRV_INFINITY) lo = 1.0, up = 0.0;
    s.append_row(numnz, cind, cval, XRV_EQUAL, 0.0, constrname);
    model->pending.ranges.push_back(PendingRange{row, lo, up, constrname ? constrname : ""});
  } else if (lo >= XRV_INFINITY) {
    // A side no point meets (lower +infinity, upper -infinity): the row
    // stays, and no point meets it.
    s.append_row(numnz, cind, cval, XRV_GREATER_EQUAL, XRV_INFINITY, constrname);
  } else if (up <= -XRV_INFINITY) {
    s.append_row(numnz, cind, cval, XRV_LESS_EQUAL, -XRV_INFINITY, constrname);
  } else if (lo <= -XRV_INFINITY) {
    // One side or none: an ordinary inequality (always met without sides).
    s.append_row(numnz, cind, cval, XRV_LESS_EQUAL, up, constrname);
  } else if (up >= XRV_INFINITY) {
    s.append_row(numnz, cind, cval, XRV_GREATER_EQUAL, lo, constrname);
  } else if (lo == up) {
    s.append_row(numnz, cind, cval, XRV_EQUAL, up, constrname);
  } else {
    s.append_row(numnz, cind, cval, XRV_LESS_EQUAL, up, constrname);
    s.range_lo[row] = lo;
  }
  return 0;
}

int XRVaddqconstr(XRVmodel *model, int numlnz, int *lind, double *lval, int numqnz, int *qrow,
                  int *qcol, double *qval, char sense, double rhs, const char *qconstrname) {
  if (int rc = check_model(model)) return rc;
  if (int rc = check_not_solving(model)) return rc;
  if (int rc = check_terms(model, numlnz, lind, lval)) return rc;
  if (int rc = check_quad_terms(model, numqnz, qrow, qcol, qval)) return rc;
  if (int rc = check_sense(model, sense)) return rc;
  if (int rc = check_bound(model, rhs, "right-hand side")) return rc;
  if (int rc = check_name(model, qconstrname)) return rc;
  ModelStore &s = model->store;
  if (too_many(s.qconstrs.size(), 1))
    return fail(model, XRV_ERROR_SIZE_LIMIT_EXCEEDED, "Too many quadratic constraints");
  QConstrData qc;
  qc.lind.assign(lind, lind + numlnz);
  qc.lval.assign(lval, lval + numlnz);
  qc.q.row.assign(qrow, qrow + numqnz);
  qc.q.col.assign(qcol, qcol + numqnz);
  qc.q.val.assign(qval, qval + numqnz);
  qc.sense = sense;
  qc.rhs = bound_value(rhs);
  s.qconstrs.push_back(std::move(qc));
  s.qcnames.names.emplace_back(qconstrname ? qconstrname : "");
  s.qcnames.index_valid = false;
  return 0;
}

int XRVaddsos(XRVmodel *model, int numsos, int nummembers, int *types, int *beg, int *ind,
              double *weight) {
  if (int rc = check_model(model)) return rc;
  if (int rc = check_not_solving(model)) return rc;
  if (int rc = check_count(model, numsos, "SOS constraints")) return rc;
  if (int rc = check_count(model, nummembers, "SOS members")) return rc;
  if (int rc = check_array(model, numsos, types, "SOS type array")) return rc;
  if (int rc = check_array(model, numsos, beg, "SOS start array")) return rc;
  if (int rc = check_array(model, nummembers, ind, "member index array")) return rc;
  if (int rc = check_array(model, nummembers, weight, "weight array")) return rc;
  for (int i = 0; i < numsos; ++i) {
    if (types[i] != XRV_SOS_TYPE1 && types[i] != XRV_SOS_TYPE2)
      return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                  format("Invalid SOS type %d (1 or 2 expected)", types[i]));
    const int end = (i + 1 < numsos) ? beg[i + 1] : nummembers;
    if (beg[i] < 0 || beg[i] > end || end > nummembers)
      return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                  format("Invalid start %d for SOS %d of %d (with %d members)", beg[i], i, numsos,
                         nummembers));
  }
  for (int k = 0; k < nummembers; ++k) {
    if (int rc = check_var_index(model, ind[k])) return rc;
    if (int rc = check_coef(model, weight[k], "SOS weight")) return rc;
  }
  ModelStore &s = model->store;
  if (too_many(s.sos.size(), (size_t)numsos))
    return fail(model, XRV_ERROR_SIZE_LIMIT_EXCEEDED, "Too many SOS constraints");
  for (int i = 0; i < numsos; ++i) {
    const int end = (i + 1 < numsos) ? beg[i + 1] : nummembers;
    SOSData so;
    so.type = types[i];
    so.ind.assign(ind + beg[i], ind + end);
    so.weight.assign(weight + beg[i], weight + end);
    keep_first_members(so);
    s.sos.push_back(std::move(so));
  }
  return 0;
}

int XRVsetobjectivesq(XRVmodel *model, int sense, int lnz, int *lind, double *lval, int qnz,
                      int *qrow, int *qcol, double *qval, double constant, int qsign) {
  if (int rc = check_model(model)) return rc;
  if (int rc = check_not_solving(model)) return rc;
  if (sense != 0 && sense != XRV_MINIMIZE && sense != XRV_MAXIMIZE)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Invalid objective sense %d (1 minimize, -1 maximize, 0 keep)", sense));
  if (qsign < -1 || qsign > 1)
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                format("Invalid curvature %d (1 sum of squares, -1 its negation, 0 unknown)", qsign));
  if (int rc = check_objective_terms(model, lnz, lind, lval)) return rc;
  if (int rc = check_objective_quad_terms(model, qnz, qrow, qcol, qval)) return rc;
  if (int rc = check_objective_constant(model, constant)) return rc;
  auto &no = model->pending.next_obj;
  no.seq = ++model->pending.obj_seq;
  no.sense = sense;
  no.ncols = model->store.numvars();
  no.constant = constant;
  no.lind.assign(lind, lind + lnz);
  no.lval.assign(lval, lval + lnz);
  no.q.row.assign(qrow, qrow + qnz);
  no.q.col.assign(qcol, qcol + qnz);
  no.q.val.assign(qval, qval + qnz);
  no.qsign = qnz > 0 ? qsign : 0;
  model->pending.objective = true;
  // Objective writes queued before this call are replaced by it.
  auto &ps = model->pending.sets;
  ps.erase(std::remove_if(ps.begin(), ps.end(),
                          [sense](const PendingSet &p) {
                            return p.id == AttrId::Obj || p.id == AttrId::ObjCon ||
                                   ((p.id == AttrId::ObjN || p.id == AttrId::ObjNCon) && p.sel == 0) ||
                                   (sense != 0 && p.id == AttrId::ModelSense);
                          }),
           ps.end());
  return 0;
}

int XRVsetobjective(XRVmodel *model, int sense, int lnz, int *lind, double *lval, int qnz,
                    int *qrow, int *qcol, double *qval, double constant) {
  return XRVsetobjectivesq(model, sense, lnz, lind, lval, qnz, qrow, qcol, qval, constant, 0);
}

int XRVchgcoeffs(XRVmodel *model, int cnt, int *cind, int *vind, double *val) {
  if (int rc = check_model(model)) return rc;
  if (int rc = check_not_solving(model)) return rc;
  if (int rc = check_count(model, cnt, "coefficient changes")) return rc;
  if (int rc = check_array(model, cnt, cind, "constraint index array")) return rc;
  if (int rc = check_array(model, cnt, vind, "variable index array")) return rc;
  if (int rc = check_array(model, cnt, val, "value array")) return rc;
  for (int k = 0; k < cnt; ++k) {
    if (int rc = check_var_index(model, vind[k])) return rc;
    if (int rc = check_constr_index(model, cind[k])) return rc;
    if (int rc = check_coef(model, val[k], "coefficient")) return rc;
  }
  for (int k = 0; k < cnt; ++k) model->pending.coefs.push_back(PendingCoef{cind[k], vind[k], val[k]});
  return 0;
}

// ---- removals -------------------------------------------------------------

static int queue_removals(XRVmodel *model, int numdel, const int *ind, std::vector<int> &queue,
                          int (*check)(XRVmodel *, int)) {
  if (int rc = check_model(model)) return rc;
  if (int rc = check_not_solving(model)) return rc;
  if (int rc = check_count(model, numdel, "elements to remove")) return rc;
  if (int rc = check_array(model, numdel, ind, "index array")) return rc;
  for (int k = 0; k < numdel; ++k)
    if (int rc = check(model, ind[k])) return rc;
  queue.insert(queue.end(), ind, ind + numdel);
  return 0;
}

int XRVdelvars(XRVmodel *model, int numdel, int *ind) {
  if (int rc = check_model(model)) return rc;
  return queue_removals(model, numdel, ind, model->pending.del_vars, check_var_index);
}

int XRVdelconstrs(XRVmodel *model, int numdel, int *ind) {
  if (int rc = check_model(model)) return rc;
  return queue_removals(model, numdel, ind, model->pending.del_constrs, check_constr_index);
}

int XRVdelqconstrs(XRVmodel *model, int numdel, int *ind) {
  if (int rc = check_model(model)) return rc;
  return queue_removals(model, numdel, ind, model->pending.del_qconstrs, check_qconstr_index);
}

int XRVdelsos(XRVmodel *model, int numdel, int *ind) {
  if (int rc = check_model(model)) return rc;
  return queue_removals(model, numdel, ind, model->pending.del_sos, check_sos_index);
}

int XRVdelgenconstrs(XRVmodel *model, int numdel, int *ind) {
  if (int rc = check_model(model)) return rc;
  return queue_removals(model, numdel, ind, model->pending.del_genconstrs, check_genconstr_index);
}

// ---- term list cleaning ---------------------------------------------------
}  // extern "C"

namespace {

// First occurrences of keys in one term list: an open-addressing table kept
// by the calling thread between calls, so that cleaning a row allocates
// nothing.  Only the slots a call filled are emptied again; a table grown
// for an unusually long list is given back afterwards.
template <class Key>
class FirstSeen {
 public:
  // Position of the first occurrence of `k` in the output, or -1 after
  // recording `pos` for it.
  int find_or_add(Key k, int pos) {
    size_t i = slot_of(k);
    while (true) {
      Slot &s = slots_[i];
      if (s.pos < 0) {
        s.key = k;
        s.pos = pos;
        used_.push_back((uint32_t)i);
        return -1;
      }
      if (s.key == k) return s.pos;
      i = (i + 1) & mask_;
    }
  }
  void begin(size_t n) {
    size_t cap = 64;
    while (cap < 2 * n) cap *= 2;
    if (slots_.size() < cap) {
      slots_.assign(cap, Slot{});
      mask_ = cap - 1;
    }
    used_.reserve(n);
  }
  void end() {
    for (uint32_t i : used_) slots_[i].pos = -1;
    used_.clear();
    if (slots_.size() > kKeep) {
      std::vector<Slot>().swap(slots_);
      std::vector<uint32_t>().swap(used_);
    }
  }

 private:
  struct Slot {
    Key key{};
    int pos = -1;
  };
  static constexpr size_t kKeep = size_t(1) << 16;
  size_t slot_of(Key k) const {
    uint64_t h = (uint64_t)k * 0x9E3779B97F4A7C15ull;
    return (size_t)(h >> 32) & mask_;
  }
  std::vector<Slot> slots_;
  std::vector<uint32_t> used_;
  size_t mask_ = 0;
};

// First occurrences of small non-negative keys: a position per key, valid
// where the key's stamp is the current call's.  Kept by the calling thread.
class FirstSeenDense {
 public:
  // Whether keys up to `max_key` are taken.
  static bool fits(uint32_t max_key, int n) { return max_key < 4 * (uint64_t)n + 65536; }
  void begin(uint32_t max_key) {
    if (stamp_.size() <= max_key) {
      stamp_.resize((size_t)max_key + 1, 0);
      pos_.resize((size_t)max_key + 1);
    }
    if (++gen_ == 0) {  // wrapped: old stamps could match again
      std::fill(stamp_.begin(), stamp_.end(), 0);
      gen_ = 1;
    }
  }
  // Tables grown for unusually large keys are given back.
  void end() {
    if (stamp_.size() > (size_t(1) << 20)) {
      std::vector<uint32_t>().swap(stamp_);
      std::vector<int>().swap(pos_);
      gen_ = 0;
    }
  }
  int find_or_add(uint32_t k, int pos) {
    if (stamp_[k] == gen_) return pos_[k];
    stamp_[k] = gen_;
    pos_[k] = pos;
    return -1;
  }

 private:
  std::vector<uint32_t> stamp_;
  std::vector<int> pos_;
  uint32_t gen_ = 0;
};

// Lists this short are searched directly.
constexpr int kShortList = 16;

// Compacts a list of n entries to the first occurrence of each key, in
// order: combine(j, k) folds entry k into the kept entry j (now at place
// j), move(to, from) moves an entry that is kept.  The kept count.
template <class Key, class KeyOf, class Combine, class Move>
int merge_repeats(int n, KeyOf key_of, Combine combine, Move move) {
  int out = 0;
  if (n <= kShortList) {
    Key keys[kShortList];
    for (int k = 0; k < n; ++k) {
      const Key kk = key_of(k);
      int j = 0;
      while (j < out && keys[j] != kk) ++j;
      if (j < out) {
        combine(j, k);
        continue;
      }
      keys[out] = kk;
      move(out, k);
      ++out;
    }
    return out;
  }
  if constexpr (std::is_same_v<Key, uint32_t>) {
    Key max_key = 0;
    for (int k = 0; k < n; ++k) max_key = std::max(max_key, key_of(k));
    if (FirstSeenDense::fits(max_key, n)) {
      thread_local FirstSeenDense dense;
      dense.begin(max_key);
      for (int k = 0; k < n; ++k) {
        const int j = dense.find_or_add(key_of(k), out);
        if (j >= 0) {
          combine(j, k);
          continue;
        }
        move(out, k);
        ++out;
      }
      dense.end();
      return out;
    }
  }
  thread_local FirstSeen<Key> seen;
  seen.begin((size_t)n);
  for (int k = 0; k < n; ++k) {
    const int j = seen.find_or_add(key_of(k), out);
    if (j >= 0) {
      combine(j, k);
      continue;
    }
    move(out, k);
    ++out;
  }
  seen.end();
  return out;
}

// The members of one SOS with a repeated column kept once, at its first
// place and with its first weight.
void keep_first_members(SOSData &so) {
  const int out = merge_repeats<uint32_t>(
      (int)so.ind.size(), [&](int k) { return (uint32_t)so.ind[k]; }, [](int, int) {},
      [&](int to, int from) {
        so.ind[to] = so.ind[from];
        so.weight[to] = so.weight[from];
      });
  so.ind.resize((size_t)out);
  so.weight.resize((size_t)out);
}

}  // namespace

extern "C" {

// Repeated indices are summed into their first occurrence, then entries whose
// value is exactly zero are dropped; the survivors keep their order.
int XRVclean2(int *lenP, int *ind, double *val) {
  if (!lenP) {
    set_global_error("No term count given (NULL)");
    return XRV_ERROR_NULL_ARGUMENT;
  }
  const int n = *lenP;
  if (n < 0) {
    set_global_error("Negative number of terms");
    return XRV_ERROR_INVALID_ARGUMENT;
  }
  if (n > 0 && (!ind || !val)) {
    set_global_error("No term arrays given (NULL)");
    return XRV_ERROR_NULL_ARGUMENT;
  }
  const int out = merge_repeats<uint32_t>(
      n, [&](int k) { return (uint32_t)ind[k]; }, [&](int j, int k) { val[j] += val[k]; },
      [&](int to, int from) {
        ind[to] = ind[from];
        val[to] = val[from];
      });
  int kept = 0;
  for (int k = 0; k < out; ++k) {
    if (val[k] == 0.0) continue;
    ind[kept] = ind[k];
    val[kept] = val[k];
    ++kept;
  }
  *lenP = kept;
  return 0;
}

// The same for quadratic terms; (i, j) and (j, i) are one term, kept in the
// orientation of its first occurrence.
int XRVclean3(int *lenP, int *ind0, int *ind1, double *val) {
  if (!lenP) {
    set_global_error("No term count given (NULL)");
    return XRV_ERROR_NULL_ARGUMENT;
  }
  const int n = *lenP;
  if (n < 0) {
    set_global_error("Negative number of terms");
    return XRV_ERROR_INVALID_ARGUMENT;
  }
  if (n > 0 && (!ind0 || !ind1 || !val)) {
    set_global_error("No term arrays given (NULL)");
    return XRV_ERROR_NULL_ARGUMENT;
  }
  auto key = [&](int k) {
    const int a = ind0[k], b = ind1[k];
    const uint32_t lo = (uint32_t)std::min(a, b), hi = (uint32_t)std::max(a, b);
    return ((uint64_t)lo << 32) | hi;
  };
  const int out = merge_repeats<uint64_t>(n, key, [&](int j, int k) { val[j] += val[k]; }, [&](int to, int from) {
    ind0[to] = ind0[from];
    ind1[to] = ind1[from];
    val[to] = val[from];
  });
  int kept = 0;
  for (int k = 0; k < out; ++k) {
    if (val[k] == 0.0) continue;
    ind0[kept] = ind0[k];
    ind1[kept] = ind1[k];
    val[kept] = val[k];
    ++kept;
  }
  *lenP = kept;
  return 0;
}

}  // extern "C"
