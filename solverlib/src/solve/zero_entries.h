// Matrix entries the engines take for zeros, or barely see.  Both drop
// entries at or below a threshold as they take a model, and then solve
// another model: one without the entries, whose verdicts and bounds need
// not hold for the user's.  What each engine gets (rows lifted, its
// threshold) is the one step of engine_form.h; a model whose engine rows
// still hold entries at or below kLeastEngineEntry loses them: an engine's
// INFEASIBLE over it stands only with a certificate checked in the model's
// own coefficients, and where one of the lost entries can move its row by
// more than the feasibility tolerance, an engine's bound is no bound of the
// model (settle_over_dropped_entries).  The certificate of the linear rows
// that settles such a verdict settles any verdict a second run would be
// asked to confirm (certify_by_linear_rows).
#pragma once
#include "solve/engine_form.h"
#include "store/model_store.h"

namespace xrv {

// Whether `s` holds entries at or below kLeastEngineEntry as given: the
// engines drop them where their rows are not lifted (engine_form says which
// are; HiGHS's IIS takes the rows as given).
bool engines_drop_entries(const ModelStore &s);

// An INFEASIBLE or INF_OR_UNBD without a checked certificate where the
// engine's word is not the answer: a second run would be asked to confirm
// it (`asked`), or the engine drops entries of the model.  A Farkas
// certificate of the linear rows, the lazy rows and the bounds alone (a
// relaxation: integrality, SOS, quadratic and general constraints left out,
// and the rows and lazy rows that hold entries the engines drop without
// their sides), from an LP by HiGHS checked in the model's own
// coefficients, proves the model infeasible: INFEASIBLE, and no second run
// (SCIP's test of a side relative to its size found x0 + x1 >= S + 1, x0 +
// x1 <= S infeasible with presolve at S = 3.8e7, and without presolve an
// optimum a unit off).  True where it proved it.
class EngineSolve;
bool certify_by_linear_rows(EngineSolve &es, bool asked);

// An engine's verdict over a model whose entries it drops (the store's
// rows and the solve's lazy rows, as engine_form gives them) is a verdict
// over another model, and a second solve of the same engine (without
// presolve) drops the same entries.
//  - INFEASIBLE or INF_OR_UNBD: only a Farkas certificate checked in the
//    model's own coefficients stands (the engine's own, checked in its
//    solve, or the linear rows' above); without one the answer is NUMERIC.
//  - a bound (OPTIMAL, or a stop's), where a dropped entry can move its row
//    by more than the feasibility tolerance: no bound of the model, but for
//    HiGHS's LPs, whose bound the dual bound check takes from the model's
//    own coefficients.  It goes, and OPTIMAL becomes SUBOPTIMAL at its
//    point.
// False where it does not apply (the confirmation with the other presolve
// setting follows).
bool settle_over_dropped_entries(EngineSolve &es);

}  // namespace xrv
