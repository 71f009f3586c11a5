// What an engine gets of a store: the one step that every engine model is
// built through.  HiGHS's run (engines/highs/highs_solve.cpp) and SCIP's
// build (engines/scip/scip_model.cpp) make every model they hand over (the
// main solve, the relaxation without far bounds, boxes, confirmations,
// second solves, the checks' own solves, computeIIS's tries) from the store
// and the solve's lazy rows through engine_form, and take every safeguard
// below from it; the rows a callback adds during a run go through
// EngineForm::engine_row.  The steps that judge an engine's answer over
// dropped entries (zero_entries.h) read the same form.
//
// What it decides:
//  - Rows whose entries the engines barely see.  Both engines drop entries
//    at or below a threshold as they take a model (kEngineZeroEntry by
//    default, core/magnitudes.h).  A linear row (of the store, or a lazy
//    row) whose entries at or below kEngineZeroEntry can move it by more
//    than the feasibility tolerance over their columns' ranges goes to the
//    engines multiplied by a power of two that lifts its least entry above
//    kEngineZeroEntry, as far as its largest entry and sides stay below
//    kRowLiftLimit: the engines then take every entry of it, whatever their
//    threshold.  Left as they were, entries of 1e-12 and less were lost:
//    max x with x - 1e-12 y <= 0 over y in [0, 2e9] came back OPTIMAL 0 for
//    0.002 from SCIP (HiGHS's LP: SUBOPTIMAL).  Engine duals of such rows
//    are multiplied back.
//  - The threshold each engine gets: just below the least entry as given
//    (rows, lazy rows, quadratic terms; SCIP's objective row where it holds
//    the objective as a row), at least kLeastEngineEntry, lifted rows or
//    not (SCIP at its default epsilon beside entries lifted to 3e-9 missed
//    a MILP's optimum by 4.5, where the epsilon below the entries as given
//    answered it).
//  - What the engines still drop (entries at or below kLeastEngineEntry as
//    they get them) and whether that matters (moves a row by more than the
//    feasibility tolerance over its columns' ranges).
//  - The objective's engine scale (small_objective_scale, model_scale.h,
//    or the one a run asks for).
//  - A row added during a run (a lazy constraint, a cut): its engine form,
//    and whether the run's threshold takes it whole.  An engine's threshold
//    is fixed once its run has started (SCIP's epsilon): a lazy row whose
//    entries matter at or below it cannot be taken as this step would take
//    it, and the run's answer is void (solve/lazy_rows.h: the run is made
//    again with the row in its model, else the answer is not certain); a
//    cut such entries would leave is not added (a cut only strengthens).
#pragma once
#include "solve/point_check.h"
#include "store/model_store.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace xrv {

// The least magnitude of a nonzero coefficient of the linear rows, the
// quadratic rows (linear and quadratic parts) and the quadratic objective
// of `s`; infinity where there is none.
double least_entry(const ModelStore &s);

// The threshold at or below which an engine is to take entries for zeros
// in a model whose least entry is `least`: its default where `least` lies
// above it, else half of `least`, at least kLeastEngineEntry.
double zero_entry_threshold(double least);

// `s` with `rows` as rows of it (a row with two finite sides as two).
ModelStore with_rows(const ModelStore &s, const std::vector<SideRow> &rows);

// cancelled_chain_move (model_scale.h) of `s` with the lazy rows `lazy`,
// each taken as a row with a side apart (one added during a run is not
// joined by SCIP's presolve, whatever its sides).
double cancelled_chain_move(const ModelStore &s, const std::vector<SideRow> &lazy, int sense,
                            const double *x = nullptr);

struct EngineForm {
  const ModelStore *store = nullptr;
  // The store with the lazy rows the form was made with as rows (none:
  // the store): what the costs' safeguards read (the objective's scale,
  // an engine's dual tolerance: dual_tolerance_for).  A lazy equation
  // x0 = x1 that costs of 545000.0000000024 and -545000 cancel along to
  // 2.4e-9 a unit opened the model without bound; read from the store
  // alone, SCIP's dual tolerance of 1e-7 took that cost for zero and the
  // lazy route answered OPTIMAL.
  std::shared_ptr<const ModelStore> with_lazy;
  const ModelStore &model() const { return with_lazy ? *with_lazy : *store; }
  double feastol = 1e-6;
  // Per row of the store, the power of two it goes multiplied by (empty:
  // every row as it is).
  std::vector<double> row_scale;
  // Per lazy row the form was made with, the same.
  std::vector<double> lazy_scale;
  // The threshold at or below which the engine is to take entries for
  // zeros (HiGHS's small_matrix_value, SCIP's numerics/epsilon).
  double zero_entry = 0.0;
  // The least entry the engines get (rows as multiplied, lazy rows, the
  // quadratic terms as they are).
  double least = HUGE_VAL;
  // Entries the engines get at or below kLeastEngineEntry, which they drop
  // whatever their threshold.
  bool drops = false;
  // Rows (lazy rows included) whose dropped entries can move them by more
  // than `feastol` over their columns' ranges: an engine's bound is then
  // one of another model.
  bool drops_reach = false;
  // The engine's objective is the model's times this: chosen by the form
  // (small_objective_scale, for a search where `search`), or the run's.
  double obj_scale = 1.0;
  bool scale_chosen = false;
  bool search = true;
  // A row (lazy rows included) holds an entry at or below kEngineZeroEntry
  // of its largest that moves it by more than `feastol` over its column's
  // range: cuts an engine derives from such rows lose it (HiGHS's MIP
  // search, mip_scaling; SCIP's Gomory cuts, scip_solve.cpp).
  bool spread_reach = false;

  double row_factor(int i) const { return row_scale.empty() ? 1.0 : row_scale[(size_t)i]; }

  // A row added during a run whose threshold is `zero_entry`.
  struct AddedRow {
    SideRow row;        // as the engine is to take it (entries and sides multiplied)
    double scale = 1.0;  // the power of two it was multiplied by
    // The run's threshold takes it as this step would: no entry of it as
    // the engine gets it (multiplied by `scale`) lies at or below the
    // threshold and moves it by more than the feasibility tolerance.  Only
    // a row whose lift its largest entry or a side holds back can fail it.
    bool fits = true;
    // Entries of it at kEngineZeroEntry and less of its largest move it by
    // more than the feasibility tolerance over their columns' reach.
    bool spread = false;
  };
  AddedRow engine_row(const SideRow &row) const;
};

// `row` multiplied by `k`: its entries and its finite sides.
SideRow lifted_row(const SideRow &row, double k);

// What differs between the engines' models.
struct FormOptions {
  // The scale a run asks for (NaN: small_objective_scale, for an engine's
  // search where `search`: model_scale.h).
  double obj_scale = std::numeric_limits<double>::quiet_NaN();
  bool search = true;
  // The engine takes costs at or below its threshold for zeros too (SCIP:
  // a cost of -1.37e-11 on a column in [0, 1e9] was 0 to it at an epsilon
  // of 5e-11, an optimum 0.0137 off): those that move its objective by
  // more than kResolvedMove over their columns' ranges count as entries.
  bool costs_are_entries = false;
  // The engine holds the objective as a row (SCIP's epigraph row of a
  // quadratic objective): its quadratic terms, and with
  // `objective_row_linear` its linear costs too, times the scale, are
  // entries of it.
  bool objective_row = false;
  bool objective_row_linear = false;
};

// The form of `s` with the solve's lazy rows `lazy` (each run of the solve
// holds them from its start) under the feasibility tolerance `feastol`.
EngineForm engine_form(const ModelStore &s, const std::vector<SideRow> &lazy, double feastol,
                       const FormOptions &opt = FormOptions());

}  // namespace xrv
