// Matrix entries the engines take for zeros, or barely see.  Both drop
// entries at or below a threshold as they take a model, and then solve
// another model: one without the entries, whose verdicts and bounds need
// not hold for the user's.  What each engine gets (rows lifted, its
// threshold) is the one step of engine_form.h; a model whose engine rows
// still hold entries at or below kLeastEngineEntry loses them: an engine's
// INFEASIBLE over it stands only with a certificate checked in the model's
// own coefficients, and where one of the lost entries can move its row by
// more than the feasibility tolerance, an engine's bound is no bound of the
// model (settle_over_dropped_entries).
#pragma once
#include "solve/engine_form.h"
#include "store/model_store.h"

namespace xrv {

// Whether `s` holds entries at or below kLeastEngineEntry as given: the
// engines drop them where their rows are not lifted (engine_form says which
// are; HiGHS's IIS takes the rows as given).
bool engines_drop_entries(const ModelStore &s);

// An engine's verdict over a model whose entries it drops (the store's
// rows and the solve's lazy rows, as engine_form gives them) is a verdict
// over another model, and a second solve of the same engine (without
// presolve) drops the same entries.
//  - INFEASIBLE or INF_OR_UNBD: only a Farkas certificate checked in the
//    model's own coefficients stands.  The engine's own, checked in its
//    solve, settles it before this; else one of the linear rows and lazy
//    rows without such entries and the bounds alone (a relaxation:
//    integrality, SOS, quadratic and general constraints and the rows
//    holding dropped entries left out) from an LP by HiGHS makes it
//    INFEASIBLE, and without one the answer is NUMERIC.
//  - a bound (OPTIMAL, or a stop's), where a dropped entry can move its row
//    by more than the feasibility tolerance: no bound of the model, but for
//    HiGHS's LPs, whose bound the dual bound check takes from the model's
//    own coefficients.  It goes, and OPTIMAL becomes SUBOPTIMAL at its
//    point.
// False where it does not apply (the confirmation with the other presolve
// setting follows).
class EngineSolve;
bool settle_over_dropped_entries(EngineSolve &es);

}  // namespace xrv
