// Warm starts handed to the engine before a solve: the MIP start of a MIP
// (the defined entries of the Start attribute, completed by the engine) and
// the start of an LP, unless LPWarmStart is 0: the warm-start basis the user
// gave (the VBasis / CBasis values set or read from a basis file) for the
// next solve, else where the model's last LP solve ended.
//
// An LP solved again after changes (costs, bounds, sides, rows added or
// removed, or none) goes on from the last solve's basis, as the engine does
// when its own object is solved again: the instance that solved the model
// stays with it, and takes costs, bounds, sides and added rows in place,
// keeping its basis and factorization; after other changes (columns added
// or removed, rows removed, coefficients changed) it takes the model anew
// with the last basis mapped onto it.  Every check of the answer sees the
// model as the store holds it: the engine's model is compared with the one
// built for the run, entry by entry, before it is kept.
//
// Basis statuses map as follows.  Columns: BASIC, NONBASIC_LOWER,
// NONBASIC_UPPER and SUPERBASIC become basic, at lower, at upper and zero;
// a nonbasic side without a finite bound becomes the other side or zero.
// Rows: BASIC is basic; a nonbasic row sits at its right-hand side, which is
// the row's upper side for '<' rows and its lower side otherwise; a range
// row uses NONBASIC_UPPER for its upper side.  The engine accepts any such
// basis as a starting point and repairs one that does not fit.
#include "engines/highs/highs_model.h"
#include "params/param_table.h"
#include "solve/kind_units.h"

#include <cmath>
#include <cstring>
#include <exception>

namespace xrv {

HighsBasis engine_basis(const ModelStore &s, const std::vector<int> &vbasis, const std::vector<int> &cbasis) {
  const int n = s.numvars(), m = s.numconstrs();
  HighsBasis b;
  b.col_status.resize((size_t)n);
  b.row_status.resize((size_t)m);
  for (int j = 0; j < n; ++j) {
    const bool lo = s.lb[j] > -XRV_INFINITY, up = s.ub[j] < XRV_INFINITY;
    HighsBasisStatus st;
    switch (vbasis[(size_t)j]) {
      case XRV_BASIC: st = HighsBasisStatus::kBasic; break;
      case XRV_NONBASIC_UPPER: st = up ? HighsBasisStatus::kUpper : lo ? HighsBasisStatus::kLower : HighsBasisStatus::kZero; break;
      case XRV_SUPERBASIC: st = HighsBasisStatus::kZero; break;
      default: st = lo ? HighsBasisStatus::kLower : up ? HighsBasisStatus::kUpper : HighsBasisStatus::kZero; break;
    }
    b.col_status[(size_t)j] = st;
  }
  for (int i = 0; i < m; ++i) {
    const int c = cbasis[(size_t)i];
    HighsBasisStatus st;
    if (c == XRV_BASIC) st = HighsBasisStatus::kBasic;
    else if (s.sense[i] == XRV_LESS_EQUAL) {
      const bool ranged = !s.range_lo.empty() && s.range_lo.count(i);
      st = ranged && c != XRV_NONBASIC_UPPER ? HighsBasisStatus::kLower : HighsBasisStatus::kUpper;
    } else {
      st = HighsBasisStatus::kLower;
    }
    b.row_status[(size_t)i] = st;
  }
  b.alien = true;
  b.useful = true;
  return b;
}

void apply_warm_start(const ModelStore &s, XRVenv *env, const ModelKind &kind, const LinearExtension &ext,
                      Highs &h) {
  const int n = s.numvars(), m = s.numconstrs();
  if (kind.mip) {
    std::vector<HighsInt> idx;
    std::vector<double> val;
    for (int j = 0; j < n && (size_t)j < s.start.size(); ++j) {
      const double v = s.start[(size_t)j];
      if (v == XRV_UNDEFINED || std::isnan(v)) continue;
      idx.push_back(j);
      val.push_back(engine_bound(v));
    }
    if (!idx.empty() && h.setSolution((HighsInt)idx.size(), idx.data(), val.data()) == HighsStatus::kError)
      env_log(env, "Warning: the MIP start was not accepted by the engine\n");
    return;
  }
  if (env->geti(param_ids().LPWarmStart) == 0 || ext.num_cols() > 0 || ext.num_rows() > 0) return;
  if (!has_user_basis(s)) return;
  HighsBasis b = engine_basis(s, s.vbasis, s.cbasis);
  if (h.setBasis(b, "warm start") == HighsStatus::kError)
    env_log(env, "Warning: the warm-start basis was not accepted by the engine\n");
}

bool has_user_basis(const ModelStore &s) {
  const int n = s.numvars(), m = s.numconstrs();
  return n > 0 && (int)s.vbasis.size() == n && (int)s.cbasis.size() == m;
}

bool warm_run(const SolveJob &job, const ModelKind &kind, const LinearExtension &ext, const Variant &v,
              bool must_presolve) {
  return job.model && job.store == &job.model->store && job.model->last_basis.offered && !kind.mip && !kind.qp &&
         ext.num_cols() == 0 && ext.num_rows() == 0 && !v.no_start && !v.presolve_on && !must_presolve &&
         job.env->geti(param_ids().LPWarmStart) != 0 && job.store->numvars() > 0;
}

std::shared_ptr<KeptEngine> kept_engine(XRVmodel *model) {
  std::shared_ptr<void> &slot = model->last_basis.engine;
  if (!slot) {
    auto kept = std::make_shared<KeptEngine>();
    // Silent from the start (its options are reset for every run).
    kept->highs.setOptionValue("output_flag", false);
    slot = std::move(kept);
  }
  return std::static_pointer_cast<KeptEngine>(slot);
}

int KeptEngine::rows_held(const ModelStore &s, const std::vector<double> &row_scale) const {
  if (rbeg.empty() || rbeg.size() > s.rbeg.size()) return -1;
  const size_t m0 = rbeg.size() - 1, nz0 = (size_t)rbeg.back();
  auto same = [](const auto &a, const auto &b, size_t count) {
    return count == 0 || std::memcmp(a.data(), b.data(), count * sizeof(a[0])) == 0;
  };
  if (!same(rbeg, s.rbeg, m0 + 1) || !same(rind, s.rind, nz0) || !same(rval, s.rval, nz0)) return -1;
  for (size_t i = 0; i < m0; ++i)
    if ((lift.empty() ? 1.0 : lift[i]) != (row_scale.empty() ? 1.0 : row_scale[i])) return -1;
  return (int)m0;
}

void KeptEngine::keep_rows(const ModelStore &s, const std::vector<double> &row_scale) {
  rbeg = s.rbeg;
  rind = s.rind;
  rval = s.rval;
  lift = row_scale;
}

namespace {

// The changed entries of `now` against `was` (equal sizes): their indices
// and their values in each of `now`'s vectors.
struct Changed {
  std::vector<HighsInt> at;
  std::vector<double> a, b;
  void scan(const std::vector<double> &was_a, const std::vector<double> &now_a, const std::vector<double> *was_b,
            const std::vector<double> *now_b, HighsInt count) {
    for (HighsInt k = 0; k < count; ++k)
      if (was_a[(size_t)k] != now_a[(size_t)k] || (was_b && (*was_b)[(size_t)k] != (*now_b)[(size_t)k])) {
        at.push_back(k);
        a.push_back(now_a[(size_t)k]);
        if (now_b) b.push_back((*now_b)[(size_t)k]);
      }
  }
  HighsInt size() const { return (HighsInt)at.size(); }
};

}  // namespace

bool engine_takes_changes(Highs &h, const HighsModel &hm, bool held) {
  const HighsLp &was = h.getLp(), &now = hm.lp_;
  if (was.is_scaled_ || was.is_moved_ || h.getModel().hessian_.dim_ != 0 || hm.hessian_.dim_ != 0) return false;
  if (!was.integrality_.empty() || !now.integrality_.empty()) return false;
  const HighsInt n = now.num_col_, m0 = was.num_row_, m = now.num_row_;
  if (was.num_col_ != n || m < m0 || n == 0) return false;
  const HighsSparseMatrix &a = was.a_matrix_, &b = now.a_matrix_;
  if (!a.isColwise() || !b.isColwise() || a.start_.size() != (size_t)n + 1 || b.start_.size() != (size_t)n + 1)
    return false;
  // The rows it holds, entry by entry; the entries of added rows (every
  // column lists its rows in order, the added ones last) go row-wise into
  // `add`.
  std::vector<HighsInt> add_start, add_index;
  std::vector<double> add_value;
  if (m == m0) {
    if (!held && (a.start_ != b.start_ || a.index_ != b.index_ || a.value_ != b.value_)) return false;
  } else {
    std::vector<HighsInt> count((size_t)(m - m0) + 1, 0);
    for (HighsInt j = 0; j < n; ++j) {
      HighsInt p = a.start_[(size_t)j];
      const HighsInt pe = a.start_[(size_t)j + 1];
      for (HighsInt q = b.start_[(size_t)j]; q < b.start_[(size_t)j + 1]; ++q) {
        const HighsInt i = b.index_[(size_t)q];
        if (i >= m0) {
          ++count[(size_t)(i - m0) + 1];
        } else if (p == pe || a.index_[(size_t)p] != i || a.value_[(size_t)p] != b.value_[(size_t)q]) {
          return false;
        } else {
          ++p;
        }
      }
      if (p != pe && !held) return false;
    }
    for (size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];
    add_start.assign(count.begin(), count.end() - 1);
    add_index.resize((size_t)count.back());
    add_value.resize((size_t)count.back());
    std::vector<HighsInt> next = add_start;
    for (HighsInt j = 0; j < n; ++j)
      for (HighsInt q = b.start_[(size_t)j]; q < b.start_[(size_t)j + 1]; ++q) {
        const HighsInt i = b.index_[(size_t)q];
        if (i < m0) continue;
        const HighsInt at = next[(size_t)(i - m0)]++;
        add_index[(size_t)at] = j;
        add_value[(size_t)at] = b.value_[(size_t)q];
      }
  }
  Changed cost, cols, rows;
  cost.scan(was.col_cost_, now.col_cost_, nullptr, nullptr, n);
  cols.scan(was.col_lower_, now.col_lower_, &was.col_upper_, &now.col_upper_, n);
  rows.scan(was.row_lower_, now.row_lower_, &was.row_upper_, &now.row_upper_, m0);
  bool ok = true;
  auto apply = [&](HighsStatus st) { ok = ok && st != HighsStatus::kError; };
  if (m > m0)
    apply(h.addRows(m - m0, now.row_lower_.data() + m0, now.row_upper_.data() + m0, (HighsInt)add_index.size(),
                    add_start.data(), add_index.data(), add_value.data()));
  if (ok && was.sense_ != now.sense_) apply(h.changeObjectiveSense(now.sense_));
  if (ok && was.offset_ != now.offset_) apply(h.changeObjectiveOffset(now.offset_));
  if (ok && cost.size()) apply(h.changeColsCost(cost.size(), cost.at.data(), cost.a.data()));
  if (ok && cols.size()) apply(h.changeColsBounds(cols.size(), cols.at.data(), cols.a.data(), cols.b.data()));
  if (ok && rows.size()) apply(h.changeRowsBounds(rows.size(), rows.at.data(), rows.a.data(), rows.b.data()));
  // Refused half-way: the caller hands the engine the whole model, which
  // replaces what it holds.
  return ok;
}

namespace {

// A nonbasic status for a value between `lo` and `up` (engine bounds):
// the side asked where it is finite, else the other side, else zero.
HighsBasisStatus nonbasic_at(HighsBasisStatus asked, double lo, double up) {
  const bool has_lo = lo > -kHighsInf, has_up = up < kHighsInf;
  if (asked == HighsBasisStatus::kUpper) return has_up ? asked : has_lo ? HighsBasisStatus::kLower : HighsBasisStatus::kZero;
  if (asked == HighsBasisStatus::kZero && !has_lo && !has_up) return asked;
  return has_lo ? HighsBasisStatus::kLower : has_up ? HighsBasisStatus::kUpper : HighsBasisStatus::kZero;
}

}  // namespace

bool last_basis_start(const LastBasis &last, const HighsLp &lp, HighsBasis &out) {
  const HighsInt n = lp.num_col_, m = lp.num_row_;
  if (last.cols.empty() || (HighsInt)last.cols.size() > n || (HighsInt)last.rows.size() > m) return false;
  out = HighsBasis();
  out.col_status.resize((size_t)n);
  out.row_status.resize((size_t)m);
  HighsInt basic = 0;
  auto status = [&](bool known, signed char was, double lo, double up, bool added_basic) {
    HighsBasisStatus st = known ? (HighsBasisStatus)was
                                : added_basic ? HighsBasisStatus::kBasic : HighsBasisStatus::kLower;
    if (st == HighsBasisStatus::kBasic) ++basic;
    else st = nonbasic_at(st, lo, up);
    return st;
  };
  for (HighsInt j = 0; j < n; ++j)
    out.col_status[(size_t)j] = status((size_t)j < last.cols.size(), (size_t)j < last.cols.size() ? last.cols[(size_t)j] : 0,
                                       lp.col_lower_[(size_t)j], lp.col_upper_[(size_t)j], false);
  for (HighsInt i = 0; i < m; ++i)
    out.row_status[(size_t)i] = status((size_t)i < last.rows.size(), (size_t)i < last.rows.size() ? last.rows[(size_t)i] : 0,
                                       lp.row_lower_[(size_t)i], lp.row_upper_[(size_t)i], true);
  // Deletions can leave too many or too few basic: the engine repairs such
  // a basis (and one the changes made singular) as it takes it.
  out.alien = basic != m;
  out.valid = true;
  out.useful = true;
  return true;
}

void keep_last_basis(XRVmodel *model, const HighsBasis &b, int n, int m) {
  LastBasis &last = model->last_basis;
  if (!b.valid || (int)b.col_status.size() < n || (int)b.row_status.size() < m) return;
  last.cols.resize((size_t)n);
  last.rows.resize((size_t)m);
  for (int j = 0; j < n; ++j) last.cols[(size_t)j] = (signed char)b.col_status[(size_t)j];
  for (int i = 0; i < m; ++i) last.rows[(size_t)i] = (signed char)b.row_status[(size_t)i];
}

}  // namespace xrv
