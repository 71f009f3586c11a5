// Matrix entries the engines take for zeros.  Both drop entries at or
// below a threshold as they take a model (kEngineZeroEntry by default,
// core/magnitudes.h), and then solve another model: one without the
// entries, whose verdicts need not hold for the user's.  The threshold each
// engine gets for a model lies just below its least entry (at least
// kLeastEngineEntry); a model with entries at or below that still loses
// them, and an engine's INFEASIBLE over it stands only with a certificate
// checked in the model's own coefficients (solve/solve_with_engine.cpp).
#pragma once
#include "store/model_store.h"

namespace xrv {

// The least magnitude of a nonzero coefficient of the linear rows, the
// quadratic rows (linear and quadratic parts) and the quadratic objective;
// infinity where there is none.
double least_entry(const ModelStore &s);

// The threshold at or below which an engine is to take entries for zeros
// in a model whose least entry is `least`: its default where `least` lies
// above it, else half of `least`, at least kLeastEngineEntry.
double zero_entry_threshold(double least);

// Whether the engines drop entries of `s` at the threshold they get for it.
bool engines_drop_entries(const ModelStore &s);

// An engine's INFEASIBLE or INF_OR_UNBD over a model whose entries it drops
// is a verdict over another model, and a second solve of the same engine
// (without presolve) drops the same entries: only a Farkas certificate
// checked in the model's own coefficients stands.  The engine's own,
// checked in its solve, settles it before this; else one of the linear rows
// without such entries and the bounds alone (a relaxation: integrality,
// SOS, quadratic, general and lazy constraints and the rows holding dropped
// entries left out) from an LP by HiGHS makes it INFEASIBLE, and without
// one the answer is NUMERIC.  False where it does not apply (the
// confirmation without presolve follows).
class EngineSolve;
bool settle_over_dropped_entries(EngineSolve &es);

}  // namespace xrv
