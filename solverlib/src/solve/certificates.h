// Certificates that prove a verdict, checked in the user's model with sums
// whose rounding is bounded (store/activities.h CompensatedSum), so that a
// certificate is taken only when it holds beyond doubt: an engine's ray is
// a hint, the check is the proof.
#pragma once
#include "store/model_store.h"

#include <vector>

namespace xrv {

// Infeasibility of the linear rows and bounds of `s` (integrality and
// quadratic parts left out: a proof for the LP relaxation holds for the
// model).  `ray` (one value per row, either sign) is the engine's dual ray;
// on success `y` holds the certificate: y_i >= 0 on rows used at their
// lower side and <= 0 at their upper side, so that every x meeting the rows
// has y'Ax >= beta = sum y_i side_i while the largest y'Ax over the bounds
// is beta - proof with proof > 0.
bool farkas_certificate(const ModelStore &s, const std::vector<double> &ray, std::vector<double> &y,
                        double &proof);

}  // namespace xrv
