// Matrix entries the engines take for zeros, or barely see.  Both drop
// entries at or below a threshold as they take a model (kEngineZeroEntry by
// default, core/magnitudes.h), and then solve another model: one without
// the entries, whose verdicts and bounds need not hold for the user's.
//
// A linear row whose entries at or below kEngineZeroEntry can move it by
// more than the feasibility tolerance over their columns' ranges goes to
// the engines multiplied by a power of two that lifts its least entry above
// kEngineZeroEntry, as far as its largest entry and sides stay below
// kRowLiftLimit (engine_rows): the engines then take every entry of it,
// whatever their threshold.  Left as they were, entries of 1e-12 and less
// were lost: max x with x - 1e-12 y <= 0 over y in [0, 2e9] came back
// OPTIMAL 0 for 0.002 from SCIP (HiGHS's LP: SUBOPTIMAL).  Engine duals of
// such rows are multiplied back.  HiGHS's MIP search loses more, whatever
// the rows are multiplied by (mip_scaling, engines/highs/highs_model.h):
// its MIPs where that matters go to SCIP.
//
// Every other entry goes as it is, and the threshold each engine gets for
// a model lies just below its least entry as given (at least
// kLeastEngineEntry), lifted rows or not.  A model whose engine rows still
// hold entries at or below that loses them: an engine's INFEASIBLE over it
// stands only with a certificate checked in the model's own coefficients,
// and where one of the lost entries can move its row by more than the
// feasibility tolerance, an engine's bound is no bound of the model
// (settle_over_dropped_entries).
#pragma once
#include "store/model_store.h"

#include <cmath>
#include <vector>

namespace xrv {

// The least magnitude of a nonzero coefficient of the linear rows, the
// quadratic rows (linear and quadratic parts) and the quadratic objective;
// infinity where there is none.
double least_entry(const ModelStore &s);

// The threshold at or below which an engine is to take entries for zeros
// in a model whose least entry is `least`: its default where `least` lies
// above it, else half of `least`, at least kLeastEngineEntry.
double zero_entry_threshold(double least);

// Whether `s` holds entries at or below kLeastEngineEntry as given: the
// engines drop them where their rows are not lifted (engine_rows says which
// are; HiGHS's IIS takes the rows as given).
bool engines_drop_entries(const ModelStore &s);

// The rows of `s` as the engines get them, under a feasibility tolerance
// `feastol`.
struct EngineRows {
  // Per row, the power of two it goes multiplied by (empty: none is).
  std::vector<double> scale;
  // The least entry the engines get: the rows as multiplied, the quadratic
  // rows and objective as they are.
  double least = HUGE_VAL;
  // Entries the engines get at or below kLeastEngineEntry, which they drop
  // whatever their threshold.
  bool drops = false;
  // Rows whose dropped entries can move them by more than `feastol` over
  // their columns' ranges (an engine's bound is then one of another model).
  bool drops_reach = false;
};
EngineRows engine_rows(const ModelStore &s, double feastol);

// An engine's verdict over a model whose entries it drops is a verdict over
// another model, and a second solve of the same engine (without presolve)
// drops the same entries.
//  - INFEASIBLE or INF_OR_UNBD: only a Farkas certificate checked in the
//    model's own coefficients stands.  The engine's own, checked in its
//    solve, settles it before this; else one of the linear rows without
//    such entries and the bounds alone (a relaxation: integrality, SOS,
//    quadratic, general and lazy constraints and the rows holding dropped
//    entries left out) from an LP by HiGHS makes it INFEASIBLE, and without
//    one the answer is NUMERIC.
//  - a bound (OPTIMAL, or a stop's), where a dropped entry can move its row
//    by more than the feasibility tolerance: no bound of the model, but for
//    HiGHS's LPs, whose bound the dual bound check takes from the model's
//    own coefficients.  It goes, and OPTIMAL becomes SUBOPTIMAL at its
//    point.
// False where it does not apply (the confirmation without presolve
// follows).
class EngineSolve;
bool settle_over_dropped_entries(EngineSolve &es);

}  // namespace xrv
