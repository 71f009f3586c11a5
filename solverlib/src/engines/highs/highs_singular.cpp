// Singular vectors of the final simplex basis (XRVsingularvectors).
//
// The library's choice: the left and right singular vectors that belong to
// the smallest singular value of the basis matrix B of the model's last LP
// solve, the usual diagnosis of an ill-conditioned basis (a tiny singular
// value, and the rows and basic variables the vectors weigh most, show
// where B is close to singular).
//  - B is m x m (m = NumConstrs): one column per basic variable, a basic
//    column j being column j of A and the basic slack of row i the unit
//    column of row i.  Its columns are ordered as the basic columns in
//    index order followed by the basic slacks in row order; the right
//    vector follows that order, the left vector the rows.
//  - Both vectors have unit length; the right one's entry of largest
//    magnitude is positive.
//  - Without such a basis (no LP solved since the last change, a MIP, a
//    basis with superbasic variables) the call is refused with
//    XRV_ERROR_DATA_NOT_AVAILABLE.
// The engine factors B once; inverse iteration on (B'B)^-1 = B^-1 B^-T
// converges to the right vector v, and the left one is B^-T v scaled.
#include "engines/highs/highs_model.h"
#include "store/model_checks.h"

#include <cmath>
#include <vector>

using namespace xrv;

namespace {

double norm2(const std::vector<double> &v) {
  double s = 0;
  for (double x : v) s += x * x;
  return std::sqrt(s);
}

}  // namespace

extern "C" {

int XRVsingularvectors(XRVmodel *model, double *left, double *right) {
  if (int rc = check_model(model)) return rc;
  if (model->solving.load())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "The model is being solved");
  const ModelStore &s = model->store;
  const SolveResult &r = model->result;
  const int n = s.numvars(), m = s.numconstrs();
  // The caller sizes the arrays by NumConstrs, the count of the last
  // update: additions since then make the store larger than that.
  if (m != model->vis_constrs || n != model->vis_vars)
    return fail(model, XRV_ERROR_DATA_NOT_AVAILABLE,
                "The model has additions not yet applied (update and optimize it first)");
  if (m > 0 && (!left || !right))
    return fail(model, XRV_ERROR_NULL_ARGUMENT, "No array given for a singular vector");
  if (!r.has_basis || (int)r.vbasis.size() != n || (int)r.cbasis.size() != m)
    return fail(model, XRV_ERROR_DATA_NOT_AVAILABLE,
                "No simplex basis is available: singular vectors belong to the final basis of "
                "an LP solve (optimize the model first)");
  int basic = 0;
  for (int b : r.vbasis) basic += b == XRV_BASIC;
  for (int b : r.cbasis) basic += b == XRV_BASIC;
  if (basic != m)
    return fail(model, XRV_ERROR_DATA_NOT_AVAILABLE,
                format("The final basis is not a simplex basis (%d basic variables for %d "
                       "constraints)",
                       basic, m));
  if (m == 0) return 0;

  // The LP's matrix and bounds with the final basis, factored by the engine.
  ModelStore &store = model->store;
  ModelKind kind = model_kind(store);
  kind.mip = kind.qp = false;
  HighsModel hm;
  if (int rc = build_engine_model(model, store, kind, true, nullptr, hm)) return rc;
  hm.hessian_.clear();
  Highs h;
  h.setOptionValue("output_flag", false);
  set_engine_infinity(h);
  if (h.passModel(std::move(hm)) == HighsStatus::kError ||
      h.setBasis(engine_basis(s, r.vbasis, r.cbasis)) == HighsStatus::kError)
    return fail(model, XRV_ERROR_INTERNAL, "The engine refused the model or its basis");
  std::vector<HighsInt> order((size_t)m);
  if (h.getBasicVariables(order.data()) != HighsStatus::kOk)
    return fail(model, XRV_ERROR_NUMERIC, "The basis matrix could not be factored (it is singular)");
  // The engine's basis position of each column of B in our order.
  std::vector<int> pos;
  pos.reserve((size_t)m);
  {
    std::vector<int> of_col((size_t)n, -1), of_row((size_t)m, -1);
    for (int k = 0; k < m; ++k) {
      const HighsInt v = order[(size_t)k];
      if (v >= 0)
        of_col[(size_t)v] = k;
      else
        of_row[(size_t)(-v - 1)] = k;
    }
    for (int k : of_col)
      if (k >= 0) pos.push_back(k);
    for (int k : of_row)
      if (k >= 0) pos.push_back(k);
  }
  if ((int)pos.size() != m)
    return fail(model, XRV_ERROR_NUMERIC, "The engine's basis does not match the model's");

  // Inverse iteration: v <- B^-1 B^-T v / |.|, in the engine's positions.
  std::vector<double> v((size_t)m, 1.0 / std::sqrt((double)m)), w((size_t)m), z((size_t)m);
  double lambda = 0.0;
  for (int it = 0; it < 1000; ++it) {
    if (h.getBasisTransposeSolve(v.data(), w.data(), nullptr, nullptr) != HighsStatus::kOk ||
        h.getBasisSolve(w.data(), z.data(), nullptr, nullptr) != HighsStatus::kOk)
      return fail(model, XRV_ERROR_NUMERIC, "Solving with the basis matrix failed");
    const double lz = norm2(z);
    if (!(lz > 0) || !std::isfinite(lz))
      return fail(model, XRV_ERROR_NUMERIC, "The basis matrix is numerically singular");
    double change = 0.0;
    for (int k = 0; k < m; ++k) {
      const double nv = z[(size_t)k] / lz;
      change = std::max(change, std::fabs(nv - v[(size_t)k]));
      v[(size_t)k] = nv;
    }
    const bool settled = std::fabs(lz - lambda) <= 1e-13 * lz;
    lambda = lz;
    if (settled && change < 1e-10) break;
  }
  // The sign: the right vector's largest entry positive.
  size_t big = 0;
  for (size_t k = 0; k < v.size(); ++k)
    if (std::fabs(v[k]) > std::fabs(v[big])) big = k;
  if (v[big] < 0)
    for (double &x : v) x = -x;
  if (h.getBasisTransposeSolve(v.data(), w.data(), nullptr, nullptr) != HighsStatus::kOk)
    return fail(model, XRV_ERROR_NUMERIC, "Solving with the basis matrix failed");
  const double lw = norm2(w);
  for (int i = 0; i < m; ++i) left[i] = w[(size_t)i] / lw;
  for (int k = 0; k < m; ++k) right[k] = v[(size_t)pos[(size_t)k]];
  return 0;
}

}  // extern "C"
