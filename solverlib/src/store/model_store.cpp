// The model store: appending elements, applying pending changes.
#include "store/model_store.h"
#include "params/param_table.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace xrv {

// The index is built on the first lookup after a change and reused until index_valid is cleared,
// so code that touches names must clear it.
int NameList::find(const std::string &name) const {
  if (!index_valid) {
    index.clear();
    index.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i)
      if (!names[i].empty()) index.emplace(names[i], (int)i);
    index_valid = true;
  }
  auto range = index.equal_range(name);
  int best = -1;
  for (auto it = range.first; it != range.second; ++it)
    if (best < 0 || it->second < best) best = it->second;
  return best;
}

// Removes marked elements in place and keeps the order of the rest: {a, b, c, d} with marks {0, 1,
// 0, 1} becomes {a, c}. The sizes may differ: an empty vector, as for an optional attribute
// without data, stays empty, and elements past the end of del are kept.
template <class T>
static void erase_marked_vec(std::vector<T> &v, const std::vector<char> &del) {
  if (v.empty()) return;
  size_t out = 0;
  for (size_t i = 0; i < v.size(); ++i)
    if (!(i < del.size() && del[i])) {
      // The test avoids moving an element onto itself, which may leave a string or vector without
      // its contents.
      if (out != i) v[out] = std::move(v[i]);
      ++out;
    }
  v.resize(out);
}

void NameList::erase_marked(const std::vector<char> &del) {
  erase_marked_vec(names, del);
  index_valid = false;
}

// These vectors run parallel to qconstrs, so one set of marks must go through all of them; a new
// per-constraint attribute has to be added here too.
void ModelStore::erase_qconstrs(const std::vector<char> &del) {
  erase_marked_vec(qconstrs, del);
  qcnames.erase_marked(del);
  erase_marked_vec(iisqconstrforce, del);
  erase_marked_vec(qctag, del);
}

void ModelStore::erase_sos(const std::vector<char> &del) {
  erase_marked_vec(sos, del);
  erase_marked_vec(iissosforce, del);
}

void ModelStore::erase_genconstrs(const std::vector<char> &del) {
  erase_marked_vec(genconstrs, del);
  genconstrnames.erase_marked(del);
  erase_marked_vec(iisgenconstrforce, del);
}

void ModelStore::append_var(double lb_, double ub_, double obj_, char vtype_, const char *name) {
  lb.push_back(lb_);
  ub.push_back(ub_);
  obj.push_back(obj_);
  vtype.push_back(vtype_);
  varnames.names.emplace_back(name ? name : "");
  varnames.index_valid = false;
  // Optional per-column data grows lazily: see ensure_column_data.
  for (auto &o : objn) o.coef.push_back(0.0);
  colcache.valid = false;
}

void ModelStore::append_row(int nz, const int *ind, const double *val, char sense_, double rhs_,
                            const char *name) {
  rind.insert(rind.end(), ind, ind + nz);
  rval.insert(rval.end(), val, val + nz);
  // Pushing the new end keeps rbeg one entry longer than the rows, with its last entry equal to
  // the number of stored entries. A row with nz = 0 repeats the previous end.
  rbeg.push_back((int64_t)rind.size());
  sense.push_back(sense_);
  rhs.push_back(rhs_);
  constrnames.names.emplace_back(name ? name : "");
  constrnames.index_valid = false;
  colcache.valid = false;
}

// Merges by counting. With rbeg = {0, 2, 3} and xrow = {0, 1, 0}, the counts are {2, 1} and the
// new starts {0, 4, 6}; row 1 moves from position 2 to 4, and the new entries land at 2, 5 and 3.
void ModelStore::flush_column_entries() {
  if (xval.empty()) return;
  const size_t m = sense.size();
  const size_t extra = xval.size();
  // Per-row counts of the new entries, then the new row starts.
  std::vector<int64_t> cnt(m, 0);
  for (int r : xrow) ++cnt[r];
  std::vector<int64_t> nbeg(m + 1);
  nbeg[0] = 0;
  for (size_t r = 0; r < m; ++r) nbeg[r + 1] = nbeg[r] + (rbeg[r + 1] - rbeg[r]) + cnt[r];
  // Move the rows to their new places, last row first (they only move up).
  rind.resize(rind.size() + extra);
  rval.resize(rval.size() + extra);
  // Going from the last row down, a row's target never covers a row that has not moved yet. Within
  // one row source and target may overlap, hence move_backward.
  for (size_t r = m; r-- > 0;) {
    const int64_t b = rbeg[r], e = rbeg[r + 1];
    if (nbeg[r] != b) {
      std::move_backward(rind.begin() + b, rind.begin() + e, rind.begin() + nbeg[r] + (e - b));
      std::move_backward(rval.begin() + b, rval.begin() + e, rval.begin() + nbeg[r] + (e - b));
    }
    cnt[r] = nbeg[r] + (e - b);  // where the row's new entries go
  }
  // The new entries follow each row's own, in the order they were given.
  for (size_t k = 0; k < extra; ++k) {
    const int64_t pos = cnt[xrow[k]]++;
    rind[pos] = xcol[k];
    rval[pos] = xval[k];
  }
  rbeg.swap(nbeg);
  xrow.clear();
  xcol.clear();
  xval.clear();
  xrow.shrink_to_fit();
  xcol.shrink_to_fit();
  xval.shrink_to_fit();
  colcache.valid = false;
}

void ModelStore::ensure_column_cache() {
  // The merge must come before the test, because it clears colcache.valid when it had entries to
  // merge.
  flush_column_entries();
  if (colcache.valid) return;
  const size_t n = lb.size(), m = sense.size();
  auto &c = colcache;
  c.beg.assign(n + 1, 0);
  // Counting one slot too far makes the running sums come out as starts: rows {0, 2} and {2} over
  // three columns count to {0, 1, 0, 2} and sum to {0, 1, 1, 3}.
  for (int j : rind) ++c.beg[(size_t)j + 1];
  for (size_t j = 0; j < n; ++j) c.beg[j + 1] += c.beg[j];
  c.row.resize(rind.size());
  c.val.resize(rind.size());
  std::vector<int64_t> next(c.beg.begin(), c.beg.end() - 1);
  for (size_t r = 0; r < m; ++r)
    for (int64_t k = rbeg[r]; k < rbeg[r + 1]; ++k) {
      const int64_t pos = next[rind[k]]++;
      c.row[pos] = (int)r;
      c.val[pos] = rval[k];
    }
  c.valid = true;
}

uint64_t quad_key(const QuadTerms &q) {
  // Four lanes of multiply-xorshift mixing (each term's position goes into
  // its lane through the order of the products), joined at the end.
  auto mix = [](uint64_t h, uint64_t v) {
    h ^= v * 0x9E3779B97F4A7C15ull;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
  };
  const size_t n = q.size();
  uint64_t lane[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                      0x082EFA98EC4E6C89ull};
  for (size_t k = 0; k < n; ++k) {
    uint64_t bits;
    std::memcpy(&bits, &q.val[k], sizeof bits);
    const uint64_t rc = ((uint64_t)(uint32_t)q.row[k] << 32) | (uint32_t)q.col[k];
    uint64_t &h = lane[k & 3];
    h = mix(mix(h, rc), bits);
  }
  uint64_t h = mix(0x452821E638D01377ull, (uint64_t)n);
  for (uint64_t l : lane) h = mix(h, l);
  return h;
}

namespace {

// Repeated indices collapse into one mark and out-of-range ones are dropped: {2, 2, 7} with n = 4
// gives {0, 0, 1, 0}.
std::vector<char> marks(const std::vector<int> &idx, size_t n) {
  std::vector<char> del(n, 0);
  for (int i : idx)
    if (i >= 0 && (size_t)i < n) del[i] = 1;
  return del;
}

bool any_marked(const std::vector<char> &del) {
  return std::find(del.begin(), del.end(), 1) != del.end();
}

// Drops terms on deleted columns and renumbers the others.
void remap_terms(std::vector<int> &ind, std::vector<double> *val, const std::vector<int> &map) {
  // map gives the new index of an old column, or -1 for a deleted one. With map = {0, -1, 1},
  // indices {2, 1, 0} become {1, 0}. val is NULL for lists without coefficients.
  size_t out = 0;
  for (size_t k = 0; k < ind.size(); ++k) {
    int j = map[ind[k]];
    if (j < 0) continue;
    ind[out] = j;
    if (val) (*val)[out] = (*val)[k];
    ++out;
  }
  ind.resize(out);
  if (val) val->resize(out);
}

void remap_quad(QuadTerms &q, const std::vector<int> &map) {
  size_t out = 0;
  for (size_t k = 0; k < q.val.size(); ++k) {
    int r = map[q.row[k]], c = map[q.col[k]];
    if (r < 0 || c < 0) continue;
    q.row[out] = r;
    q.col[out] = c;
    q.val[out] = q.val[k];
    ++out;
  }
  q.row.resize(out);
  q.col.resize(out);
  q.val.resize(out);
}

// del has one mark per column. Entries still waiting in xcol are not renumbered here, so the
// caller must have merged them first; model_update does this at its start.
void delete_columns(ModelStore &s, const std::vector<char> &del) {
  const int n = s.numvars();
  // Marks {0, 1, 0, 0} give map = {0, -1, 1, 2}; the column indices stored in rows, constraints
  // and objectives are renumbered through it below.
  std::vector<int> map(n, -1);
  int next = 0;
  for (int j = 0; j < n; ++j)
    if (!del[j]) map[j] = next++;

  // Rows: rebuild the sparse store without the deleted columns.
  size_t out = 0;
  // start carries the old beginning of the row, because rbeg[r] has already been overwritten with
  // the new one. out never runs ahead of k, so the entries can be compacted in place. A row that
  // loses all its entries stays as an empty row.
  int64_t start = 0;
  for (size_t r = 0; r + 1 < s.rbeg.size(); ++r) {
    int64_t end = s.rbeg[r + 1];
    for (int64_t k = start; k < end; ++k) {
      int j = map[s.rind[k]];
      if (j < 0) continue;
      s.rind[out] = j;
      s.rval[out] = s.rval[k];
      ++out;
    }
    start = end;
    s.rbeg[r + 1] = (int64_t)out;
  }
  s.rind.resize(out);
  s.rval.resize(out);

  for (auto &qc : s.qconstrs) {
    remap_terms(qc.lind, &qc.lval, map);
    remap_quad(qc.q, map);
  }
  remap_quad(s.qobj, map);
  // The sign claim was made for the terms before the deletion, so it is withdrawn even when no
  // term was dropped.
  s.qobj_cert = {};
  for (auto &so : s.sos) remap_terms(so.ind, &so.weight, map);

  // A general constraint whose result or argument column goes, goes too.
  std::vector<char> gdel(s.genconstrs.size(), 0);
  for (size_t g = 0; g < s.genconstrs.size(); ++g) {
    auto &gc = s.genconstrs[g];
    if ((gc.resvar >= 0 && map[gc.resvar] < 0) || (gc.xvar >= 0 && map[gc.xvar] < 0)) {
      gdel[g] = 1;
      continue;
    }
    if (gc.resvar >= 0) gc.resvar = map[gc.resvar];
    if (gc.xvar >= 0) gc.xvar = map[gc.xvar];
    // An indicator's vals run parallel to its vars and shrink with them. PWL and POLY hold points
    // or coefficients in vals and use no vars; the other kinds have bare operand lists.
    if (gc.type == XRV_GENCONSTR_INDICATOR)
      remap_terms(gc.vars, &gc.vals, map);
    else if (gc.type != XRV_GENCONSTR_PWL && gc.type != XRV_GENCONSTR_POLY)
      remap_terms(gc.vars, nullptr, map);
    // A max or min left without operands and without a constant means
    // nothing any more (adding one is refused): it goes too.
    if (gc.vars.empty() && ((gc.type == XRV_GENCONSTR_MAX && gc.constant <= -XRV_INFINITY) ||
                            (gc.type == XRV_GENCONSTR_MIN && gc.constant >= XRV_INFINITY)))
      gdel[g] = 1;
  }
  if (any_marked(gdel)) s.erase_genconstrs(gdel);

  // The keys are column indices, so a new map is built: renaming keys in place could hit a key not
  // yet renamed.
  std::unordered_map<int, PWLObj> pwl;
  for (auto &kv : s.pwlobj)
    if (map[kv.first] >= 0) pwl.emplace(map[kv.first], std::move(kv.second));
  s.pwlobj.swap(pwl);
  for (auto &sc : s.scenarios) {
    for (auto *m : {&sc.lb, &sc.ub, &sc.obj}) {
      std::unordered_map<int, double> nm;
      for (auto &kv : *m)
        if (map[kv.first] >= 0) nm.emplace(map[kv.first], kv.second);
      m->swap(nm);
    }
  }

  erase_marked_vec(s.lb, del);
  erase_marked_vec(s.ub, del);
  erase_marked_vec(s.obj, del);
  erase_marked_vec(s.vtype, del);
  s.varnames.erase_marked(del);
  erase_marked_vec(s.start, del);
  erase_marked_vec(s.varhintval, del);
  erase_marked_vec(s.pstart, del);
  erase_marked_vec(s.prefixval, del);
  erase_marked_vec(s.varhintpri, del);
  erase_marked_vec(s.branchpriority, del);
  erase_marked_vec(s.partition, del);
  erase_marked_vec(s.poolignore, del);
  erase_marked_vec(s.iislbforce, del);
  erase_marked_vec(s.iisubforce, del);
  erase_marked_vec(s.vtag, del);
  erase_marked_vec(s.vbasis, del);
  for (auto &o : s.objn) erase_marked_vec(o.coef, del);
  s.colcache.valid = false;
}

// Deleting rows also shortens rbeg, so a new one is built. With rbeg = {0, 2, 5, 6} and row 1
// deleted, nbeg becomes {0, 2, 3} and the last row's entry moves to position 2.
void delete_rows(ModelStore &s, const std::vector<char> &del) {
  size_t out = 0, rout = 0;
  int64_t start = 0;
  const size_t m = s.sense.size();
  std::vector<int64_t> nbeg{0};
  nbeg.reserve(m + 1);
  for (size_t r = 0; r < m; ++r) {
    int64_t end = s.rbeg[r + 1];
    if (!del[r]) {
      for (int64_t k = start; k < end; ++k) {
        s.rind[out] = s.rind[k];
        s.rval[out] = s.rval[k];
        ++out;
      }
      nbeg.push_back((int64_t)out);
      ++rout;
    }
    start = end;
  }
  s.rind.resize(out);
  s.rval.resize(out);
  s.rbeg.swap(nbeg);
  std::vector<int> map(m, -1);
  int next = 0;
  for (size_t r = 0; r < m; ++r)
    if (!del[r]) map[r] = next++;
  for (auto &sc : s.scenarios) {
    std::unordered_map<int, double> nm;
    for (auto &kv : sc.rhs)
      if (map[kv.first] >= 0) nm.emplace(map[kv.first], kv.second);
    sc.rhs.swap(nm);
  }
  if (!s.range_lo.empty()) {
    std::unordered_map<int, double> nm;
    for (auto &kv : s.range_lo)
      if (map[kv.first] >= 0) nm.emplace(map[kv.first], kv.second);
    s.range_lo.swap(nm);
  }
  s.colcache.valid = false;
  erase_marked_vec(s.sense, del);
  erase_marked_vec(s.rhs, del);
  s.constrnames.erase_marked(del);
  erase_marked_vec(s.lazy, del);
  erase_marked_vec(s.iisconstrforce, del);
  erase_marked_vec(s.dstart, del);
  erase_marked_vec(s.ctag, del);
  erase_marked_vec(s.cbasis, del);
  (void)rout;
}

}  // namespace

// Applies a queued attribute write; defined with the attribute writes
// (attrs/attr_write.cpp).
void apply_pending_set(XRVmodel *model, const PendingSet &p);

int update_mode(XRVmodel *model) {
  if (model->pending.updatemode_cache < 0)
    model->pending.updatemode_cache = model->env->geti(param_ids().UpdateMode);
  return model->pending.updatemode_cache;
}

int model_update(XRVmodel *model) {
  ModelStore &s = model->store;
  // Additions made from here on read UpdateMode afresh.
  model->pending.updatemode_cache = -1;
  // Done before the indices can change, since xrow and xcol hold row and column numbers of the
  // store as it is now. It runs even when nothing else is pending.
  s.flush_column_entries();
  const bool changed = model->pending.any() || model->vis_vars != s.numvars() ||
                       model->vis_constrs != s.numconstrs() || model->vis_qconstrs != s.numqconstrs() ||
                       model->vis_sos != s.numsos() || model->vis_genconstrs != s.numgenconstrs();
  if (!changed) return 0;

  // Objective replacements go in before the attribute writes, so the writes apply on top of the
  // new objective, in the order they were queued.
  apply_pending_objectives(model);
  for (const PendingSet &p : model->pending.sets) apply_pending_set(model, p);
  model->pending.sets.clear();
  apply_coef_changes(model);
  // Slack columns of ranges come after every column added so far.
  apply_pending_ranges(model);

  // Deletions name elements by their index before this update.
  if (!model->pending.del_vars.empty()) {
    // The slack columns are already in and counted here; they sit at the end, so the queued
    // indices still point at the same columns.
    auto del = marks(model->pending.del_vars, (size_t)s.numvars());
    if (any_marked(del)) {
      delete_columns(s, del);
      // The stored basis follows the deletions so that its statuses stay with their columns; it
      // may be shorter than del when columns were added since the solve.
      erase_marked_vec(model->last_basis.cols, del);
    }
    model->pending.del_vars.clear();
  }
  if (!model->pending.del_constrs.empty()) {
    auto del = marks(model->pending.del_constrs, (size_t)s.numconstrs());
    if (any_marked(del)) {
      delete_rows(s, del);
      erase_marked_vec(model->last_basis.rows, del);
    }
    model->pending.del_constrs.clear();
  }
  if (!model->pending.del_qconstrs.empty()) {
    s.erase_qconstrs(marks(model->pending.del_qconstrs, s.qconstrs.size()));
    model->pending.del_qconstrs.clear();
  }
  if (!model->pending.del_sos.empty()) {
    s.erase_sos(marks(model->pending.del_sos, s.sos.size()));
    model->pending.del_sos.clear();
  }
  if (!model->pending.del_genconstrs.empty()) {
    s.erase_genconstrs(marks(model->pending.del_genconstrs, s.genconstrs.size()));
    model->pending.del_genconstrs.clear();
  }

  model->vis_vars = s.numvars();
  model->vis_constrs = s.numconstrs();
  model->vis_qconstrs = s.numqconstrs();
  model->vis_sos = s.numsos();
  model->vis_genconstrs = s.numgenconstrs();
  // A changed model has no solution until it is solved again.
  model->result.clear();
  return 0;
}

void model_free(XRVmodel *model) {
  // The handle leaves the registry first, and the model is deleted last because it holds the
  // environment pointers used in between.
  registry_remove(model);
  for (XRVenv *e : model->concurrent_envs) env_free_model_copy(e);
  for (XRVenv *e : model->multiobj_envs) env_free_model_copy(e);
  env_free_model_copy(model->env);
  delete model;
}

}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVnewmodel(XRVenv *env, XRVmodel **modelP, const char *Pname, int numvars, double *obj,
                double *lb, double *ub, char *vtype, char **varnames) {
  // Cleared first, so that the caller sees NULL after any failure.
  if (modelP) *modelP = nullptr;
  if (int rc = check_env(env)) return rc;
  if (!modelP) return fail(env, XRV_ERROR_NULL_ARGUMENT, "No address given for the new model");
  if (env->model) return fail(env, XRV_ERROR_INVALID_ARGUMENT, "Cannot create a model in the environment of another model");
  if (!env->started) return fail(env, XRV_ERROR_INVALID_ARGUMENT, "Environment not started");
  if (numvars < 0) return fail(env, XRV_ERROR_INVALID_ARGUMENT, "Negative number of variables");
  if (Pname && std::strlen(Pname) > XRV_MAX_NAMELEN)
    return fail(env, XRV_ERROR_INVALID_ARGUMENT, format("Name too long (maximum name length is %d characters)", XRV_MAX_NAMELEN));
  if (Pname && !valid_utf8(Pname, std::strlen(Pname)))
    return fail(env, XRV_ERROR_INVALID_ARGUMENT, "Name is not valid UTF-8 text");
  // From here ModelPtr owns the model: an early return runs model_free, which also undoes the
  // registration and frees the environment copy.
  ModelPtr model(new XRVmodel());
  model->env = env_copy_for_model(env, model.get());
  model->origin = env;
  registry_add(model.get(), Kind::Model);
  // The columns go in as XRVaddvars adds them (same checks); a failure,
  // an exception included, leaves no model and no environment copy behind.
  model->store.modelname = Pname ? Pname : "";
  const int rc = XRVaddvars(model.get(), numvars, 0, nullptr, nullptr, nullptr, obj, lb, ub, vtype,
                            varnames);
  if (rc) {
    // The model and its message are about to be freed, so the text is copied to the environment
    // the caller can still ask.
    env->errmsg = model->errmsg;
    return rc;
  }
  // Adding the first columns may have read UpdateMode; clearing the stored value lets the caller's
  // own additions read the setting in force by then.
  model->pending.updatemode_cache = -1;
  // The columns given at creation are visible at once, without an update.
  model->vis_vars = numvars;
  *modelP = model.release();
  return 0;
}

int XRVfreemodel(XRVmodel *model) {
  if (int rc = check_model(model)) return rc;
  // Out of the registry first, where a claim is taken: no claim comes after.
  if (!registry_remove_unclaimed(model, model->solving))
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "Cannot free a model while it is being solved");
  model_free(model);
  return 0;
}

int XRVupdatemodel(XRVmodel *model) {
  if (int rc = check_model(model)) return rc;
  // An update moves and resizes arrays that a running solve may read, so it is refused rather than
  // delayed.
  if (model->solving.load())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "Cannot update a model while it is being solved");
  return model_update(model);
}

}  // extern "C"
