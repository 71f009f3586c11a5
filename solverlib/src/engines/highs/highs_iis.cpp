// The engine's IIS search over the linear rows and bounds of a store (the
// LP relaxation: integrality dropped, semi-continuous columns over their
// hull, SOS, quadratic and general constraints left out).  For an LP the
// answer is an IIS: the rows and bounds it names are infeasible together,
// and dropping any one of them makes the rest feasible.  The driver
// (solve/iis.cpp) takes it as it is for an LP and as the start of its
// deletion filter otherwise.
//
// The store it gets has no objective (the driver's copy of the model): the
// elasticity filter zeroes the costs but keeps the constant and the
// quadratic terms, and takes its elastic LP for feasible unless that LP's
// objective is positive.  With a negative constant or a non-convex
// objective an infeasible LP passed for feasible while its rows were
// already named, and HiGHS read their bound statuses past the end (SIGSEGV);
// with a concave one its QP solve failed.
//
// Two phases, each on the computation's clock and stops:
//  1. HiGHS's own search for an infeasible subset of rows (its elasticity
//     filter, with its checks for crossed bounds, empty rows and rows no
//     activity meets, which answer at once).  Its LP solves run with Devex
//     pricing: with steepest-edge pricing each re-solve from a basis that is
//     not all slacks first computed every row's weight, one backward solve
//     per row, where neither the time limit nor the interrupt is looked at
//     (12 s on a chain of 40,000 rows, stopped 18 s late).
//  2. The deletion filter over that subset, here rather than HiGHS's:
//     HiGHS's filter goes on to the next bound after an interrupted solve,
//     so a stop reached none of its tens of thousands of remaining solves,
//     and it re-checks its answer with as many solves again, which nothing
//     stops.  Here every LP solve goes through run_check (the clock and the
//     stops of the computation), and a stop ends the filter with the subset
//     found so far.
// The engine judges the LPs it was given, with the entries it takes (every
// entry above the threshold of solve/engine_form.h: the default of 1e-9
// dropped the rows' entries of 1e-10, and an equation tying a bounded
// column to a far one became a row of the bounded column alone).  In a
// model whose rows hold entries of 1e-9 and less, what it answers is a hint
// that the driver checks in the model's own coefficients: the dual ray of
// the subset the filter ends with goes out for the driver's Farkas check,
// and a point of a try that leaves a member out counts for that member only
// where it meets the rest of the subset, whole rows included, with the
// store's coefficients (point_miss); each such member is marked shown
// needed.
#include "core/magnitudes.h"
#include "engines/highs/highs_engine.h"
#include "engines/highs/highs_callback.h"
#include "engines/highs/highs_model.h"
#include "params/param_table.h"
#include "solve/iis_members.h"
#include "solve/point_check.h"
#include "store/activities.h"

#include <cmath>

namespace xrv {

namespace {

enum class LpVerdict { Feasible, Infeasible, Stopped, Undecided };

// The subset as the store states it, in the engine's numbering of the
// subset's columns (the columns its rows hold in the store come after, free:
// the engine took their entries for zeros): its rows with both sides and
// every entry, its columns over the relaxation's bounds.  A point of the
// engine is checked on it.
class OwnSubset {
 public:
  OwnSubset(const ModelStore &store, const HighsLp &sub, const std::vector<int> &rows, const std::vector<int> &cols,
            const PointTolerances &tol, bool wanted)
      : tol_(tol) {
    if (!wanted) return;
    const int n = store.numvars();
    std::vector<int> own((size_t)n, -1);
    for (size_t c = 0; c < cols.size(); ++c) {
      if (cols[c] < 0 || cols[c] >= n) return;  // a column of the engine's own: no check
      own[(size_t)cols[c]] = (int)c;
      s_.append_var(user_value(sub.col_lower_[c]), user_value(sub.col_upper_[c]), 0.0, XRV_CONTINUOUS, nullptr);
    }
    std::vector<int> ind;
    std::vector<double> val;
    for (size_t r = 0; r < rows.size(); ++r) {
      const int i = rows[r];
      if (i < 0 || i >= store.numconstrs()) return;
      ind.clear();
      val.clear();
      for (int64_t k = store.rbeg[(size_t)i]; k < store.rbeg[(size_t)i + 1]; ++k) {
        const int j = store.rind[(size_t)k];
        if (own[(size_t)j] < 0) {
          own[(size_t)j] = s_.numvars();
          s_.append_var(-XRV_INFINITY, XRV_INFINITY, 0.0, XRV_CONTINUOUS, nullptr);
        }
        ind.push_back(own[(size_t)j]);
        val.push_back(store.rval[(size_t)k]);
      }
      double lo, up;
      row_sides(store, i, &lo, &up);
      s_.append_row((int)ind.size(), ind.data(), val.data(), XRV_LESS_EQUAL, up, nullptr);
      if (lo > -XRV_INFINITY) s_.range_lo[(int)r] = lo;
    }
    x_.assign((size_t)s_.numvars(), 0.0);
    usable_ = true;
  }

  bool usable() const { return usable_; }

  // The member leaves the subset for good: a row without sides, a bound
  // infinite.
  void drop_row(int r) {
    s_.rhs[(size_t)r] = XRV_INFINITY;
    s_.range_lo.erase(r);
  }
  void drop_bound(int c, bool lower) { (lower ? s_.lb : s_.ub)[(size_t)c] = lower ? -XRV_INFINITY : XRV_INFINITY; }

  // Whether x (the engine's values of its columns) meets the subset without
  // row r (or without the lower or upper bound of column c).
  bool meets_without_row(int r, const std::vector<double> &x) {
    const double rhs = s_.rhs[(size_t)r];
    auto it = s_.range_lo.find(r);
    const bool ranged = it != s_.range_lo.end();
    const double lo = ranged ? it->second : 0.0;
    drop_row(r);
    const bool ok = meets(x);
    s_.rhs[(size_t)r] = rhs;
    if (ranged) s_.range_lo[r] = lo;
    return ok;
  }
  bool meets_without_bound(int c, bool lower, const std::vector<double> &x) {
    double &b = (lower ? s_.lb : s_.ub)[(size_t)c];
    const double was = b;
    drop_bound(c, lower);
    const bool ok = meets(x);
    b = was;
    return ok;
  }

 private:
  bool meets(const std::vector<double> &x) {
    if (x.size() > x_.size()) return false;
    std::copy(x.begin(), x.end(), x_.begin());
    return !point_miss(s_, x_.data(), tol_);
  }

  ModelStore s_;
  PointTolerances tol_;
  std::vector<double> x_;
  bool usable_ = false;
};

// The deletion filter over `lp` (zero costs): bounds of rows, then of
// columns, are dropped one at a time for good where the LP stays infeasible
// without them.  lp's bounds are left as the IIS's; false when a solve was
// left undecided or a stop cut the filter short.  A member whose try found
// a point that meets the rest of the subset in the store's own
// coefficients is marked (row_needed, col_lb_needed, col_ub_needed; only
// where `own` is usable), and final_ray gives the subset's dual ray.
class LpDeletion {
 public:
  LpDeletion(HighsLp &lp, const ModelKind &kind, SolveContext &ctx, double zero_entry, OwnSubset &own)
      : lp_(lp), ctx_(ctx), own_(own) {
    h_.setOptionValue("output_flag", false);
    apply_engine_options(ctx.env, kind, h_);
    h_.setOptionValue("presolve", "off");
    h_.setOptionValue("small_matrix_value", zero_entry);
    h_.passModel(lp_);
    for (int i = 0; i < lp_.num_row_; ++i) rows_left_ += lp_.row_lower_[i] > -kHighsInf || lp_.row_upper_[i] < kHighsInf;
    for (int j = 0; j < lp_.num_col_; ++j)
      bounds_left_ += (lp_.col_lower_[j] > -kHighsInf) + (lp_.col_upper_[j] < kHighsInf);
    row_needed.assign((size_t)lp_.num_row_, 0);
    col_lb_needed.assign((size_t)lp_.num_col_, 0);
    col_ub_needed.assign((size_t)lp_.num_col_, 0);
  }

  LpVerdict solve() {
    if (progress()) return LpVerdict::Stopped;
    const HighsModelStatus st = run_check(h_, ctx_, solves > 0);
    ++solves;
    if (ctx_.stop.load() != 0 || st == HighsModelStatus::kInterrupt || st == HighsModelStatus::kTimeLimit) {
      if (ctx_.stop.load() == 0) ctx_.request_stop(StopReason::TimeLimit);
      return LpVerdict::Stopped;
    }
    if (st == HighsModelStatus::kInfeasible) {
      last_infeasible_ = h_.getBasis();
      return LpVerdict::Infeasible;
    }
    if (st == HighsModelStatus::kOptimal || st == HighsModelStatus::kUnbounded) return LpVerdict::Feasible;
    return LpVerdict::Undecided;
  }

  // True when every bound was decided.
  bool run() {
    const LpVerdict first = solve();
    if (first != LpVerdict::Infeasible) return false;
    for (int pass = 0; pass < 2; ++pass) {
      const bool rows = pass == 0;
      const int count = rows ? lp_.num_row_ : lp_.num_col_;
      for (int k = 0; k < count; ++k) {
        if (!relax(rows, k, true) || !relax(rows, k, false)) return false;
      }
      if (rows) drop_empty_columns();
    }
    return decided_;
  }

  // The engine's dual ray of the subset the filter ended with (also after a
  // stop), into `ray` (per row of lp; empty: none): one more solve, from the
  // basis of the last solve that found a subset infeasible, which shows the
  // subset infeasible at once (its costs are zero, so that basis is dual
  // feasible), within kRaySeconds and with no stop checks.  Only now: the
  // engine's ray computation resets its factor's pointers to the unscaled
  // LP, and the filter's later warm-started solves then gave other
  // verdicts (a 20 x 4 assignment kept 78 bounds instead of 61).
  void final_ray() {
    ray.clear();
    if (!last_infeasible_.valid) return;
    for (HighsCallbackType t : {kCallbackSimplexInterrupt, kCallbackIpmInterrupt, kCallbackMipInterrupt})
      h_.stopCallback(t);
    h_.setOptionValue("time_limit", kRaySeconds);
    h_.setBasis(last_infeasible_);
    h_.run();
    bool has = false;
    if (h_.getModelStatus() != HighsModelStatus::kInfeasible || h_.getDualRay(has, nullptr) == HighsStatus::kError ||
        !has || !h_.hasInvert())
      return;
    ray.assign((size_t)lp_.num_row_, 0.0);
    if (ray.empty() || h_.getDualRay(has, ray.data()) == HighsStatus::kError || !has) ray.clear();
  }

  int solves = 0;
  std::vector<double> ray;  // see final_ray
  std::vector<char> row_needed, col_lb_needed, col_ub_needed;

 private:
  // Drops one bound of row or column k; false on a stop.
  bool relax(bool row, int k, bool lower) {
    double &lo = row ? lp_.row_lower_[k] : lp_.col_lower_[k];
    double &up = row ? lp_.row_upper_[k] : lp_.col_upper_[k];
    if (lower ? lo <= -kHighsInf : up >= kHighsInf) return true;
    set(row, k, lower ? -kHighsInf : lo, lower ? up : kHighsInf);
    const LpVerdict v = solve();
    if (v == LpVerdict::Infeasible) {
      (lower ? lo : up) = lower ? -kHighsInf : kHighsInf;
      if (row && lo <= -kHighsInf && up >= kHighsInf) {
        --rows_left_;
        if (own_.usable()) own_.drop_row(k);
      }
      if (!row) {
        --bounds_left_;
        if (own_.usable()) own_.drop_bound(k, lower);
      }
      return true;
    }
    set(row, k, lo, up);  // the bound back
    if (v == LpVerdict::Stopped) return false;
    if (v == LpVerdict::Undecided) {
      decided_ = false;
      return true;
    }
    // Needed.  An IIS of an LP holds one side of a row or a column at most
    // (a Farkas multiplier has one sign): with the lower side needed, the
    // upper goes without a solve.
    show_needed(row, k, lower);
    if (lower && up < kHighsInf) {
      up = kHighsInf;
      if (!row) {
        --bounds_left_;
        if (own_.usable()) own_.drop_bound(k, false);
      }
      set(row, k, lo, up);
    }
    return true;
  }

  // The try without one side of row k (or bound of column k) found a point:
  // the member is shown needed where that point meets the rest of the
  // subset in the store's own coefficients.
  void show_needed(bool row, int k, bool lower) {
    if (!own_.usable()) return;
    const std::vector<double> &x = h_.getSolution().col_value;
    if ((int)x.size() != lp_.num_col_) return;
    if (row ? own_.meets_without_row(k, x) : own_.meets_without_bound(k, lower, x))
      (row ? row_needed : lower ? col_lb_needed : col_ub_needed)[(size_t)k] = 1;
  }


  void set(bool row, int k, double lo, double up) {
    if (row) h_.changeRowBounds(k, lo, up);
    else h_.changeColBounds(k, lo, up);
  }

  // Columns in no row that is left lose their bounds (they cannot take part).
  void drop_empty_columns() {
    std::vector<char> used((size_t)lp_.num_col_, 0);
    lp_.a_matrix_.ensureColwise();
    for (int j = 0; j < lp_.num_col_; ++j)
      for (HighsInt e = lp_.a_matrix_.start_[j]; e < lp_.a_matrix_.start_[j + 1] && !used[j]; ++e) {
        const int i = lp_.a_matrix_.index_[e];
        used[j] = lp_.row_lower_[i] > -kHighsInf || lp_.row_upper_[i] < kHighsInf;
      }
    for (int j = 0; j < lp_.num_col_; ++j) {
      if (used[j]) continue;
      bounds_left_ -= (lp_.col_lower_[j] > -kHighsInf) + (lp_.col_upper_[j] < kHighsInf);
      lp_.col_lower_[j] = -kHighsInf;
      lp_.col_upper_[j] = kHighsInf;
      set(false, j, -kHighsInf, kHighsInf);
      if (own_.usable()) {
        own_.drop_bound(j, true);
        own_.drop_bound(j, false);
      }
    }
  }

  // The callback's IIS point between solves (throttled), with the sizes
  // left; true once the computation is to stop.
  bool progress() {
    CbInfo &in = ctx_.iis_info;
    in.iis_constrmax = in.iis_constrguess = rows_left_;
    in.iis_boundmax = in.iis_boundguess = bounds_left_;
    CbInfo tick;
    return ctx_.on_progress(XRV_CB_SIMPLEX, tick);
  }

  HighsLp &lp_;
  SolveContext &ctx_;
  static constexpr double kRaySeconds = 0.5;
  OwnSubset &own_;
  Highs h_;
  HighsBasis last_infeasible_;
  bool decided_ = true;
  int rows_left_ = 0, bounds_left_ = 0;
};

}  // namespace

int highs_lp_iis(XRVmodel *model, ModelStore &lp, SolveContext &ctx, LpIis &out) {
  out = LpIis();
  HighsModel hm;
  ModelKind kind = model_kind(lp);
  if (int rc = build_engine_model(model, lp, kind, true, nullptr, hm)) return rc;
  Highs h;
  h.setOptionValue("output_flag", false);
  attach_callbacks(ctx, h);
  kind.mip = kind.qp = false;
  apply_engine_options(ctx.env, kind, h);
  h.setOptionValue("iis_strategy", (HighsInt)kIisStrategyFromLp);
  h.setOptionValue("simplex_dual_edge_weight_strategy", (HighsInt)kSimplexEdgeWeightStrategyDevex);
  const double left = ctx.time_left();
  if (left < XRV_INFINITY) h.setOptionValue("iis_time_limit", left);
  // The rows as given (not lifted: a subset's rows are judged in the
  // model's own coefficients), the threshold the step of every engine
  // model gives them (solve/engine_form.h).
  const double zero_entry = engine_zero_entry(hm, kEngineZeroEntry);
  h.setOptionValue("small_matrix_value", zero_entry);
  if (h.passModel(std::move(hm)) == HighsStatus::kError) {
    ctx.flush_log();
    return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                ctx.last_error.empty() ? std::string("The engine refused the model data")
                                       : "The engine refused the model data: " + ctx.last_error);
  }
  HighsIis iis;
  HighsStatus st;
  {
    EngineInUse in_use;
    st = h.getIis(iis);
  }
  ctx.flush_log();

  if (iis.valid_ && iis.status_ == kIisModelStatusFeasible) {
    out.outcome = LpIis::Feasible;
    return 0;
  }
  const int n = lp.numvars(), m = lp.numconstrs();
  out.lb.assign((size_t)n, 0);
  out.ub.assign((size_t)n, 0);
  out.rows.assign((size_t)m, 0);
  const HighsLp &full = h.getLp();
  bool found = iis.valid_ && (!iis.col_index_.empty() || !iis.row_index_.empty());
  if (st == HighsStatus::kError || !found) {
    // Stopped in its search after it had shown the LP infeasible: the whole
    // LP is the subset found so far.
    if (ctx.stop.load() != 0 && h.getModelStatus() == HighsModelStatus::kInfeasible) {
      for (int i = 0; i < m; ++i) out.rows[(size_t)i] = full.row_lower_[i] > -kHighsInf || full.row_upper_[i] < kHighsInf;
      for (int j = 0; j < n; ++j) {
        out.lb[(size_t)j] = full.col_lower_[j] > -kHighsInf;
        out.ub[(size_t)j] = full.col_upper_[j] < kHighsInf;
      }
      bool has = false;
      std::vector<double> ray((size_t)full.num_row_, 0.0);
      if (h.getDualRay(has, nullptr) != HighsStatus::kError && has && h.hasInvert() && !ray.empty() &&
          h.getDualRay(has, ray.data()) != HighsStatus::kError && has && full.num_row_ >= m) {
        ray.resize((size_t)m);
        out.ray = std::move(ray);
      }
      out.outcome = LpIis::Found;
      return 0;
    }
    if (ctx.stop.load() != 0)
      out.outcome = ctx.stop.load() == (int)StopReason::TimeLimit ? LpIis::TimeLimit : LpIis::Stopped;
    else if (iis.status_ == kIisModelStatusTimeLimit || ctx.time_left() <= 0)
      out.outcome = LpIis::TimeLimit;
    else
      out.outcome = LpIis::Failed;
    out.error = ctx.last_error;
    return 0;
  }
  out.outcome = LpIis::Found;
  if (iis.status_ == kIisModelStatusIrreducible) {
    // Answered by its checks at once (crossed bounds, a row no activity meets).
    for (size_t k = 0; k < iis.col_index_.size(); ++k) {
      const int j = iis.col_index_[k];
      if (j < 0 || j >= n) continue;
      const int b = k < iis.col_bound_.size() ? iis.col_bound_[k] : kIisBoundStatusNull;
      if (b == kIisBoundStatusLower || b == kIisBoundStatusBoxed) out.lb[j] = 1;
      if (b == kIisBoundStatusUpper || b == kIisBoundStatusBoxed) out.ub[j] = 1;
    }
    for (size_t k = 0; k < iis.row_index_.size(); ++k) {
      const int i = iis.row_index_[k];
      if (i < 0 || i >= m) continue;
      if (k < iis.row_bound_.size() && iis.row_bound_[k] == kIisBoundStatusDropped) continue;
      out.rows[i] = 1;
    }
    // A row no activity meets is its own certificate.
    out.ray.assign((size_t)m, 0.0);
    for (int i = 0; i < m; ++i) out.ray[(size_t)i] = out.rows[(size_t)i] ? 1.0 : 0.0;
    out.irreducible = true;
    return 0;
  }

  // The subset's rows with their columns, as an LP of its own.
  std::vector<int> rows, cols, col_of((size_t)n, -1), row_of((size_t)m, -1);
  for (HighsInt i : iis.row_index_)
    if (i >= 0 && i < m && row_of[(size_t)i] < 0) {
      row_of[(size_t)i] = (int)rows.size();
      rows.push_back(i);
    }
  HighsSparseMatrix a = full.a_matrix_;
  a.ensureRowwise();
  for (int i : rows)
    for (HighsInt e = a.start_[i]; e < a.start_[i + 1]; ++e) {
      const int j = a.index_[e];
      if (col_of[(size_t)j] < 0) {
        col_of[(size_t)j] = (int)cols.size();
        cols.push_back(j);
      }
    }
  HighsLp sub;
  sub.num_col_ = (HighsInt)cols.size();
  sub.num_row_ = (HighsInt)rows.size();
  sub.col_cost_.assign(cols.size(), 0.0);
  for (int j : cols) {
    sub.col_lower_.push_back(full.col_lower_[j]);
    sub.col_upper_.push_back(full.col_upper_[j]);
  }
  for (int i : rows) {
    sub.row_lower_.push_back(full.row_lower_[i]);
    sub.row_upper_.push_back(full.row_upper_[i]);
  }
  sub.a_matrix_.format_ = MatrixFormat::kRowwise;
  sub.a_matrix_.num_col_ = sub.num_col_;
  sub.a_matrix_.num_row_ = sub.num_row_;
  sub.a_matrix_.start_.assign(1, 0);
  for (int i : rows) {
    for (HighsInt e = a.start_[i]; e < a.start_[i + 1]; ++e) {
      sub.a_matrix_.index_.push_back(col_of[(size_t)a.index_[e]]);
      sub.a_matrix_.value_.push_back(a.value_[e]);
    }
    sub.a_matrix_.start_.push_back((HighsInt)sub.a_matrix_.index_.size());
  }
  sub.a_matrix_.ensureColwise();
  ctx.log(format("Deletion filter over the %d rows and %d columns of an infeasible subset\n", sub.num_row_,
                 sub.num_col_));
  // The engine's answer is checked where the model has entries it drops at
  // its defaults; otherwise it stands as it is.
  const bool check = iis::tiny_entries(lp);
  const ParamIds &P = param_ids();
  OwnSubset own(lp, sub, rows, cols, PointTolerances{ctx.env->getd(P.FeasibilityTol), ctx.env->getd(P.IntFeasTol)},
                check);
  LpDeletion del(sub, kind, ctx, zero_entry, own);
  bool done;
  {
    EngineInUse in_use;
    done = del.run();
    if (check) del.final_ray();
  }
  out.lb_needed.assign((size_t)n, 0);
  out.ub_needed.assign((size_t)n, 0);
  out.rows_needed.assign((size_t)m, 0);
  if (!del.ray.empty()) out.ray.assign((size_t)m, 0.0);
  for (size_t r = 0; r < rows.size(); ++r) {
    out.rows[(size_t)rows[r]] = sub.row_lower_[r] > -kHighsInf || sub.row_upper_[r] < kHighsInf;
    out.rows_needed[(size_t)rows[r]] = del.row_needed[r];
    if (!del.ray.empty()) out.ray[(size_t)rows[r]] = del.ray[r];
  }
  for (size_t c = 0; c < cols.size(); ++c) {
    if (cols[c] >= n) continue;
    out.lb[(size_t)cols[c]] = sub.col_lower_[c] > -kHighsInf;
    out.ub[(size_t)cols[c]] = sub.col_upper_[c] < kHighsInf;
    out.lb_needed[(size_t)cols[c]] = del.col_lb_needed[c];
    out.ub_needed[(size_t)cols[c]] = del.col_ub_needed[c];
  }
  out.irreducible = done;
  out.solves = del.solves;
  return 0;
}

}  // namespace xrv
