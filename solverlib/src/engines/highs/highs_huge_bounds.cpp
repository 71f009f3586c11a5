// Finite column bounds too large for HiGHS (highs_huge_bounds.h).
#include "engines/highs/highs_huge_bounds.h"

#include "engines/scip/scip_huge_bounds.h"
#include "params/param_table.h"
#include "store/activities.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace xrv {

namespace {

// Whether `x` meets the bounds and rows of `s` to `feastol` beyond doubt: a
// row's activity, a sum of terms up to 1e50 or more, is only known to a
// small multiple of the rounding unit of its largest term, and a row counts
// as met when it is met with that margin too (x = 1e30, y = -1e30 was
// returned feasible for x + y >= 2).
bool surely_feasible(const ModelStore &s, const std::vector<double> &x, double feastol) {
  const int n = s.numvars();
  if ((int)x.size() < n) return false;
  for (int j = 0; j < n; ++j) {
    const char t = s.vtype[j];
    if ((t == XRV_SEMICONT || t == XRV_SEMIINT) && std::fabs(x[j]) <= feastol) continue;
    double lb = s.lb[j], ub = s.ub[j];
    if (t == XRV_BINARY) {
      lb = std::max(lb, 0.0);
      ub = std::min(ub, 1.0);
    }
    if (!std::isfinite(x[j]) || x[j] < lb - feastol || x[j] > ub + feastol) return false;
  }
  for (int i = 0; i < s.numconstrs(); ++i) {
    double mag = 0.0;
    const double act = row_activity(s, i, x.data(), &mag);
    const int64_t b = s.rbeg[i], e = s.rbeg[i + 1];
    double lo = -XRV_INFINITY, up = XRV_INFINITY;
    switch (s.sense[i]) {
      case XRV_LESS_EQUAL: {
        up = s.rhs[i];
        auto it = s.range_lo.empty() ? s.range_lo.end() : s.range_lo.find(i);
        if (it != s.range_lo.end()) lo = it->second;
        break;
      }
      case XRV_GREATER_EQUAL: lo = s.rhs[i]; break;
      default: lo = up = s.rhs[i]; break;
    }
    const bool has_lo = lo > -XRV_INFINITY, has_up = up < XRV_INFINITY;
    const double side = std::max(has_lo ? std::fabs(lo) : 0.0, has_up ? std::fabs(up) : 0.0);
    const double err = 4.0 * (double)(e - b + 1) * 2.3e-16 * std::max(mag, side);
    if (has_up && act - up + err > feastol) return false;
    if (has_lo && lo - act + err > feastol) return false;
  }
  return true;
}

// Slack of the rounding in the certificate's sums (relative to the size of
// their terms).
constexpr double kCertificateRounding = 1e-12;

// Whether the LP relaxation of `given` (the engine's model with the bounds
// as given) is infeasible by a Farkas certificate, checked with the rounding
// of terms up to 1e50 and more taken into account: y with y_i >= 0 on rows
// used at their lower side and <= 0 at their upper side, so that every x
// meeting the rows has y'Ax >= beta = sum y_i side_i, while y'Ax = d'x is at
// most maxv over the bounds, with beta - maxv beyond the rounding.  On
// success `y` and `proof` hold it.
// The rounding unit of doubles.
constexpr double kUnit = 1.1102230246251565e-16;

// A dot product summed with error-free transformations (TwoProduct with
// fma, TwoSum): s plus the exact errors of every step is the exact sum, and
// only the sum c of those errors is rounded, by at most gamma times the sum
// of their magnitudes; value() is within error() of the exact sum of a_k b_k.
struct Dot {
  double s = 0.0, c = 0.0, cmag = 0.0;
  int n = 0;
  void add(double a, double b) {
    const double p = a * b, pe = std::fma(a, b, -p);
    const double t = s + p, z = t - s, se = (s - (t - z)) + (p - z);
    s = t;
    c += pe;
    c += se;
    cmag += std::fabs(pe) + std::fabs(se);
    n += 2;
  }
  double value() const { return s + c; }
  double error() const {
    const double g = n * kUnit / (1.0 - n * kUnit);
    return 2.0 * (g * cmag + kUnit * std::fabs(value())) + 1e-300;
  }
};

// A ray of the engine's dual for the LP relaxation of `lp` without its
// objective, with the bounds of magnitude kHugeBound or more left out
// (`relax`) or as given.
bool dual_ray(HighsLp lp, bool relax, const XRVenv *env, const SolveContext &ctx, std::vector<double> &ray) {
  std::fill(lp.col_cost_.begin(), lp.col_cost_.end(), 0.0);
  lp.offset_ = 0.0;
  for (HighsInt j = 0; j < lp.num_col_; ++j) {
    if (relax && scip::huge_bound(lp.col_lower_[j])) lp.col_lower_[j] = -kHighsInf;
    if (relax && scip::huge_bound(lp.col_upper_[j])) lp.col_upper_[j] = kHighsInf;
  }
  Highs h;
  h.setOptionValue("output_flag", false);
  set_engine_threads(env, h);
  set_engine_infinity(h);
  // Presolve can find the infeasibility without a ray.
  h.setOptionValue("presolve", "off");
  const double left = ctx.time_left();
  if (left < XRV_INFINITY) h.setOptionValue("time_limit", std::max(left, 1.0));
  const HighsInt m = lp.num_row_;
  if (h.passModel(std::move(lp)) == HighsStatus::kError) return false;
  {
    EngineInUse in_use;
    h.run();
  }
  if (h.getModelStatus() != HighsModelStatus::kInfeasible) return false;
  bool has = false;
  ray.assign((size_t)m, 0.0);
  return h.getDualRay(has, ray.data()) != HighsStatus::kError && has;
}

// Whether the ray `ray` gives a Farkas certificate for `lp` (see below).
bool check_certificate(const HighsLp &lp, const std::vector<double> &ray, std::vector<double> &y,
                       double &proof);

// Whether the LP relaxation of `given` (the engine's model with the bounds
// as given) is infeasible by a Farkas certificate, checked with the rounding
// of terms up to 1e50 and more taken into account: y with y_i >= 0 on rows
// used at their lower side and <= 0 at their upper side, so that every x
// meeting the rows has y'Ax >= beta = sum y_i side_i, while y'Ax = d'x is at
// most maxv over the bounds, with beta - maxv beyond the rounding.  The ray
// is looked for without the huge bounds first (a certificate of that
// relaxation holds for the model, and the engine computes it in ordinary
// numbers), then with them.  On success `y` and `proof` hold it.
bool certified_infeasible(const HighsModel &given, const XRVenv *env, SolveContext &ctx,
                          std::vector<double> &y, double &proof) {
  HighsLp lp = given.lp_;
  lp.ensureColwise();
  if (lp.integrality_.size() == (size_t)lp.num_col_) {
    for (HighsInt j = 0; j < lp.num_col_; ++j) {
      const HighsVarType t = lp.integrality_[j];
      if (t == HighsVarType::kSemiContinuous || t == HighsVarType::kSemiInteger) {
        lp.col_lower_[j] = std::min(lp.col_lower_[j], 0.0);
        lp.col_upper_[j] = std::max(lp.col_upper_[j], 0.0);
      }
    }
  }
  lp.integrality_.clear();
  std::vector<double> ray;
  for (bool relax : {true, false}) {
    if (ctx.stopping()) return false;
    if (dual_ray(lp, relax, env, ctx, ray) && check_certificate(lp, ray, y, proof)) return true;
  }
  return false;
}

bool check_certificate(const HighsLp &lp, const std::vector<double> &ray, std::vector<double> &y,
                       double &proof) {
  const HighsInt n = lp.num_col_, m = lp.num_row_;
  double scale = 0.0;
  for (double v : ray) scale = std::max(scale, std::fabs(v));
  if (scale == 0.0) return false;
  const HighsSparseMatrix &a = lp.a_matrix_;
  for (double sgn : {1.0, -1.0}) {
    y.assign((size_t)m, 0.0);
    Dot beta;
    bool ok = true;
    for (HighsInt i = 0; i < m && ok; ++i) {
      const double l = sgn * ray[i] / scale;
      if (std::fabs(l) <= 1e-9) continue;  // a row left out of y
      const double side = l > 0 ? lp.row_lower_[i] : lp.row_upper_[i];
      if (std::isinf(side)) ok = false;
      y[i] = l;
      beta.add(l, side);
    }
    if (!ok) continue;
    // maxv: the largest d'x over the bounds, d = A'y computed to a known
    // error (each d_j within err_j of the true one).
    Dot maxv;
    double slack = 0.0;  // sum of err_j |bound_j|
    for (HighsInt j = 0; j < n && ok; ++j) {
      Dot d;
      for (HighsInt p = a.start_[j]; p < a.start_[j + 1]; ++p) d.add(a.value_[p], y[a.index_[p]]);
      const double dv = d.value(), de = d.error();
      const double lo = lp.col_lower_[j], up = lp.col_upper_[j];
      if (std::fabs(dv) <= de) {
        // d is 0 to the rounding of its sum: over a side without a bound it
        // is taken as 0; over finite bounds its error counts.
        if (!std::isinf(lo) && !std::isinf(up)) slack += de * std::max(std::fabs(lo), std::fabs(up));
        continue;
      }
      const double bound = dv > 0 ? up : lo;
      if (std::isinf(bound)) {
        ok = false;
        break;
      }
      maxv.add(dv, bound);
      slack += de * std::fabs(bound);
    }
    if (!ok) continue;
    // The gap beta - maxv, less every error, and the rounding of these few
    // operations themselves.
    const double low = (beta.value() - beta.error()) - (maxv.value() + maxv.error()) - slack;
    const double sure = low - 8 * kUnit * (std::fabs(beta.value()) + std::fabs(maxv.value()) + slack);
    if (sure > 1e-9 * std::max(1.0, std::fabs(beta.value()))) {
      proof = beta.value() - maxv.value();
      return true;
    }
  }
  return false;
}

}  // namespace

void leave_out_huge_bounds(const ModelStore &s, HighsModel &hm) {
  HighsLp &lp = hm.lp_;
  const int n = std::min<int>(s.numvars(), (int)lp.num_col_);
  for (int j = 0; j < n; ++j) {
    const char t = s.vtype[j];
    if (t == XRV_SEMICONT || t == XRV_SEMIINT) continue;
    // The engine's bound, not only the store's: a binary's is 0 or 1.
    if (scip::huge_bound(s.lb[j]) && scip::huge_bound(lp.col_lower_[j])) lp.col_lower_[j] = -kHighsInf;
    if (scip::huge_bound(s.ub[j]) && scip::huge_bound(lp.col_upper_[j])) lp.col_upper_[j] = kHighsInf;
  }
}

EngineOutcome solve_huge_bounds_first(const SolveJob &job, SolveContext &ctx,
                                      const std::function<EngineOutcome(bool, HighsModel *)> &once) {
  const ModelStore &s = *job.store;
  if (!scip::has_huge_bounds(s)) return once(false, nullptr);
  SolveResult &r = *job.result;
  EngineOutcome out = once(true, nullptr);
  if (out.rc || ctx.stopping()) return out;
  const bool gave_up = out.wants_other_engine();
  const int relaxed = gave_up ? XRV_NUMERIC : r.status;
  const double feastol = job.env->getd(param_ids().FeasibilityTol);
  // A relaxation HiGHS gives up on (a QP) does not answer the model either:
  // the model as given gets its turn (and goes to SCIP when HiGHS gives up
  // on that too).
  if (!gave_up && scip::relaxed_answer_holds(s, feastol, r)) return out;
  ctx.log("HiGHS without the bounds of magnitude 1e15 or more does not answer the model: "
          "solving again with them\n");
  const bool is_mip = r.is_mip;
  r.clear();
  r.is_mip = is_mip;
  {
    // The relaxation's solutions are not the model's.
    std::lock_guard<std::mutex> lock(ctx.sol_mu);
    ctx.improving.clear();
  }
  HighsModel given;
  out = once(false, &given);
  if (out.rc || out.wants_other_engine()) return out;
  const bool unshown = r.solcount > 0 && !surely_feasible(s, r.x, feastol);
  if (!unshown && r.status != XRV_INFEASIBLE) return out;
  // With such bounds the engine has called feasible models infeasible and
  // returned points that miss a row by more than the tolerance (hidden in
  // the rounding of their terms): neither is taken as it is.
  if (unshown)
    ctx.log("Warning: HiGHS's solution with bounds of magnitude 1e15 or more cannot be shown to "
            "meet the model's rows; it is not reported\n");
  std::vector<double> y;
  double proof = 0.0;
  const bool certified = !ctx.stopping() && given.lp_.num_col_ > 0 &&
                         certified_infeasible(given, job.env, ctx, y, proof);
  const double none = s.modelsense == XRV_MAXIMIZE ? -XRV_INFINITY : XRV_INFINITY;
  r.clear_keeping_work();
  r.objval = none;
  r.objbound = r.objboundc = -none;
  r.mipgap = XRV_INFINITY;
  if (certified) {
    ctx.log("The model's LP relaxation has a checked certificate of infeasibility: it is infeasible\n");
    r.status = XRV_INFEASIBLE;
    if (job.env->geti(param_ids().InfUnbdInfo) && !is_mip && (int)y.size() == s.numconstrs()) {
      r.has_farkas = true;
      r.farkasdual = std::move(y);
      r.farkasproof = proof;
    }
    return EngineOutcome::done();
  }
  if (!unshown)
    ctx.log("Warning: HiGHS calls the model infeasible with bounds of magnitude 1e15 or more, "
            "which it does not solve reliably, and no certificate confirms it\n");
  r.status = !unshown && relaxed == XRV_INF_OR_UNBD ? XRV_INF_OR_UNBD : XRV_NUMERIC;
  return EngineOutcome::done();
}

}  // namespace xrv
