// Warm starts handed to the engine before a solve: the MIP start of a MIP
// (the defined entries of the Start attribute, completed by the engine) and
// the warm-start basis of an LP (the VBasis / CBasis values the user set or
// read from a basis file), the latter unless LPWarmStart is 0.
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
  if ((int)s.vbasis.size() != n || (int)s.cbasis.size() != m || n == 0) return;
  HighsBasis b = engine_basis(s, s.vbasis, s.cbasis);
  if (h.setBasis(b, "warm start") == HighsStatus::kError)
    env_log(env, "Warning: the warm-start basis was not accepted by the engine\n");
}

}  // namespace xrv
