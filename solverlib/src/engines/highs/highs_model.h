// Hand-over of a model to the engine: what it can solve, the model in the
// engine's form, and the parameters as engine options.
#pragma once
#include "store/model_store.h"

#include "Highs.h"

#include <string>

namespace xrv {

// Bounds at or beyond this size are infinite for the engine.
constexpr double kEngineInf = 1e20;

struct ModelKind {
  bool mip = false;        // integer, binary or semi variables
  bool qp = false;         // quadratic objective terms
  int num_int = 0, num_bin = 0, num_semi = 0;
};

ModelKind model_kind(const ModelStore &s);

// Refuses, with XRV_ERROR_NOT_SUPPORTED and a text, what the engine cannot
// solve soundly (quadratic constraints, SOS, general constraints, multiple
// objectives or scenarios, piecewise-linear objectives, MIQP), and a
// non-convex quadratic objective with XRV_ERROR_Q_NOT_PSD.  For an IIS the
// objective does not matter.
int check_engine_support(XRVmodel *model, const ModelKind &kind, bool for_iis);

// Builds the engine's model from the store in one pass over the rows.
// With `relax` the integrality is dropped (an LP relaxation).  Fails with
// XRV_ERROR_EXCEED_2B_NONZEROS when the matrix is too large for the engine.
int build_engine_model(XRVmodel *model, const ModelKind &kind, bool relax, HighsModel &out);

// Row bounds of row i in engine form.
void row_bounds(const ModelStore &s, int i, double &lo, double &up);

// Sets the engine options that the model's parameters ask for.
void apply_engine_options(XRVmodel *model, const ModelKind &kind, Highs &highs);

// Hands the MIP start (MIPs) or the warm-start basis (LPs) to the engine.
void apply_warm_start(XRVmodel *model, const ModelKind &kind, Highs &highs);

// Convexity of the quadratic objective for its sense: 0 convex, 1 not
// convex (text in *why), 2 not verified (too large to check densely).
int objective_convexity(const ModelStore &s, double tol, std::string *why);

// Engine value of a store bound.
inline double engine_bound(double v) {
  if (v >= kEngineInf) return kHighsInf;
  if (v <= -kEngineInf) return -kHighsInf;
  return v;
}

}  // namespace xrv
