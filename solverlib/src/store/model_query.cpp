// Model queries: single coefficients, rows, columns, the quadratic
// objective, quadratic rows and SOS constraints.
//
// Queries read the store as it stands: elements added since the last update
// are there (their indices are valid), pending removals and coefficient
// changes are not applied yet.  Every call with NULL arrays writes the counts
// only, so a caller can size its arrays first.
#include "store/model_checks.h"
#include "store/model_store.h"

#include <climits>

using namespace xrv;

namespace {

// Writes rows start..start+len-1 in CSR form; Count and Offset are the
// caller's integer types.
template <class Count, class Offset>
int get_rows(XRVmodel *model, Count *numnzP, Offset *beg, int *ind, double *val, int start,
             int len, bool narrow) {
  if (int rc = check_model(model)) return rc;
  if (!numnzP) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No address given for the count");
  ModelStore &s = model->store;
  if (int rc = check_block(model, start, len, s.numconstrs(), "constraints")) return rc;
  // Coefficients that came with new columns wait in xrow, xcol and xval, so they are merged into
  // the rows before reading. Merging moves rind and rval, which must not happen under a running
  // solve, so during one the rows are read as they are stored.
  if (!model->solving.load()) s.flush_column_entries();
  // rbeg has one entry more than there are rows, so start + len is a valid position even for the
  // last row. With rbeg = {0, 2, 5, 9}, start = 1 and len = 2, first is 2 and total is 9 - 2 = 7.
  // An empty block gives 0 without reading rbeg.
  const int64_t first = len > 0 ? s.rbeg[start] : 0;
  const int64_t total = len > 0 ? s.rbeg[start + len] - first : 0;
  if (narrow && total > INT_MAX)
    return fail(model, XRV_ERROR_EXCEED_2B_NONZEROS,
                "The requested rows hold more than 2 billion nonzeros; use XRVXgetconstrs");
  *numnzP = (Count)total;
  if (!ind && !val && !beg) return 0;
  for (int i = 0; i < len; ++i) {
    // Offsets count from the start of the block, not of the store: the block in the example above
    // gives 0 and 3. No closing offset is written; the last row ends at the count.
    const int64_t b = s.rbeg[start + i] - first;
    if (beg) beg[i] = (Offset)b;
  }
  for (int64_t k = 0; k < total; ++k) {
    if (ind) ind[k] = s.rind[first + k];
    if (val) val[k] = s.rval[first + k];
  }
  return 0;
}

}  // namespace

extern "C" {

int XRVgetcoeff(XRVmodel *model, int constr, int var, double *valP) {
  if (int rc = check_model(model)) return rc;
  if (!valP) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No address given for the value");
  if (int rc = check_constr_index(model, constr)) return rc;
  if (int rc = check_var_index(model, var)) return rc;
  ModelStore &s = model->store;
  if (!model->solving.load()) s.flush_column_entries();
  // A coefficient that is not stored is zero; repeated entries add up.
  double v = 0.0;
  // Scans the whole row, since entries are not kept sorted by column; a row with entries (3, 1.5)
  // and (3, 2.0) gives 3.5 for column 3.
  for (int64_t k = s.rbeg[constr]; k < s.rbeg[constr + 1]; ++k)
    if (s.rind[k] == var) v += s.rval[k];
  *valP = v;
  return 0;
}

int XRVgetconstrs(XRVmodel *model, int *numnzP, int *cbeg, int *cind, double *cval, int start,
                  int len) {
  return get_rows<int, int>(model, numnzP, cbeg, cind, cval, start, len, true);
}

int XRVXgetconstrs(XRVmodel *model, size_t *numnzP, size_t *cbeg, int *cind, double *cval,
                   int start, int len) {
  return get_rows<size_t, size_t>(model, numnzP, cbeg, cind, cval, start, len, false);
}

int XRVXgetvars(XRVmodel *model, size_t *numnzP, size_t *vbeg, int *vind, double *vval,
                int start, int len) {
  if (int rc = check_model(model)) return rc;
  if (!numnzP) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No address given for the count");
  ModelStore &s = model->store;
  if (int rc = check_block(model, start, len, s.numvars(), "variables")) return rc;
  // Building the column copy writes to the store, which must not happen during a solve; a copy
  // that is already valid can still be read then.
  if (model->solving.load() && !s.colcache.valid)
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS,
                "Columns cannot be read while the model is being solved");
  s.ensure_column_cache();
  const auto &c = s.colcache;
  const int64_t first = len > 0 ? c.beg[start] : 0;
  const int64_t total = len > 0 ? c.beg[start + len] - first : 0;
  *numnzP = (size_t)total;
  if (!vbeg && !vind && !vval) return 0;
  for (int j = 0; j < len; ++j)
    if (vbeg) vbeg[j] = (size_t)(c.beg[start + j] - first);
  // Within a column the rows come in ascending order, because ensure_column_cache fills the copy
  // by walking the rows from first to last.
  for (int64_t k = 0; k < total; ++k) {
    if (vind) vind[k] = c.row[first + k];
    if (vval) vval[k] = c.val[first + k];
  }
  return 0;
}

int XRVgetq(XRVmodel *model, int *numqnzP, int *qrow, int *qcol, double *qval) {
  if (int rc = check_model(model)) return rc;
  if (!numqnzP) return fail(model, XRV_ERROR_NULL_ARGUMENT, "No address given for the count");
  // This is the objective as last applied: a replacement still queued in pending.next_obj does not
  // show until the next update.
  const QuadTerms &q = model->store.qobj;
  if (q.size() > (size_t)INT_MAX)
    return fail(model, XRV_ERROR_EXCEED_2B_NONZEROS, "Too many quadratic objective terms");
  *numqnzP = (int)q.size();
  for (size_t k = 0; k < q.size(); ++k) {
    if (qrow) qrow[k] = q.row[k];
    if (qcol) qcol[k] = q.col[k];
    if (qval) qval[k] = q.val[k];
  }
  return 0;
}

int XRVgetqconstr(XRVmodel *model, int qconstr, int *numlnzP, int *lind, double *lval,
                  int *numqnzP, int *qrow, int *qcol, double *qval) {
  if (int rc = check_model(model)) return rc;
  if (!numlnzP || !numqnzP)
    return fail(model, XRV_ERROR_NULL_ARGUMENT, "No address given for the counts");
  if (int rc = check_qconstr_index(model, qconstr)) return rc;
  const QConstrData &qc = model->store.qconstrs[qconstr];
  *numlnzP = (int)qc.lind.size();
  *numqnzP = (int)qc.q.size();
  for (size_t k = 0; k < qc.lind.size(); ++k) {
    if (lind) lind[k] = qc.lind[k];
    if (lval) lval[k] = qc.lval[k];
  }
  for (size_t k = 0; k < qc.q.size(); ++k) {
    if (qrow) qrow[k] = qc.q.row[k];
    if (qcol) qcol[k] = qc.q.col[k];
    if (qval) qval[k] = qc.q.val[k];
  }
  return 0;
}

int XRVgetsos(XRVmodel *model, int *nummembersP, int *sostype, int *beg, int *ind,
              double *weight, int start, int len) {
  if (int rc = check_model(model)) return rc;
  if (!nummembersP)
    return fail(model, XRV_ERROR_NULL_ARGUMENT, "No address given for the member count");
  ModelStore &s = model->store;
  if (int rc = check_block(model, start, len, s.numsos(), "SOS constraints")) return rc;
  // The members are summed in size_t first, so the total is tested against INT_MAX before it is
  // narrowed to the caller's int.
  size_t total = 0;
  for (int i = 0; i < len; ++i) total += s.sos[start + i].ind.size();
  if (total > (size_t)INT_MAX)
    return fail(model, XRV_ERROR_EXCEED_2B_NONZEROS, "Too many SOS members");
  *nummembersP = (int)total;
  // pos runs on across the constraints and is both the write position and the source of beg: sets
  // of 3 and 2 members give beg = {0, 3} and a count of 5.
  size_t pos = 0;
  for (int i = 0; i < len; ++i) {
    const SOSData &so = s.sos[start + i];
    if (sostype) sostype[i] = so.type;
    if (beg) beg[i] = (int)pos;
    for (size_t k = 0; k < so.ind.size(); ++k, ++pos) {
      if (ind) ind[pos] = so.ind[k];
      if (weight) weight[pos] = so.weight[k];
    }
  }
  return 0;
}

}  // extern "C"

extern "C" {

// Name lookups answer for the elements applied by the last update; the first
// element carrying the name wins.
int XRVgetvarbyname(XRVmodel *model, const char *name, int *indexP) {
  if (int rc = xrv::check_model(model)) return rc;
  if (!name || !indexP) return xrv::fail(model, XRV_ERROR_NULL_ARGUMENT, "No name given");
  // find also sees names appended since the last update. As it returns the lowest index, a result
  // at or past vis_vars means no applied column has the name: with vis_vars = 3, a name at 1 and 4
  // gives 1, one at 4 alone gives -1.
  int idx = model->store.varnames.find(name);
  *indexP = (idx >= 0 && idx < model->vis_vars) ? idx : -1;
  return 0;
}

int XRVgetconstrbyname(XRVmodel *model, const char *name, int *indexP) {
  if (int rc = xrv::check_model(model)) return rc;
  if (!name || !indexP) return xrv::fail(model, XRV_ERROR_NULL_ARGUMENT, "No name given");
  // An empty name gives -1, since NameList leaves elements without a name out of its index. Not
  // finding a name is no error: the call still returns 0.
  int idx = model->store.constrnames.find(name);
  *indexP = (idx >= 0 && idx < model->vis_constrs) ? idx : -1;
  return 0;
}

}  // extern "C"
