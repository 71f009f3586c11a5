// What an engine gets of a store: the step that every engine model of a
// solve is built through.  HiGHS's run (engines/highs/highs_solve.cpp) and
// SCIP's build (engines/scip/scip_model.cpp) make every model they hand
// over (the main solve, the relaxation without far bounds, boxes,
// confirmations, second solves, the checks' own solves, computeIIS's tries)
// from the store and the solve's lazy rows through engine_form, and take
// every safeguard below from it; the rows a callback adds during a run go
// through EngineForm::engine_row.  The steps that judge an engine's answer
// over dropped entries (zero_entries.h) read the same form.  Two HiGHS
// models are built without it, their answers hints that are checked in the
// store's own numbers: HiGHS's IIS search over the LP (engines/highs/
// highs_iis.cpp: the rows as given, at the threshold the form would give
// them) and the LPs of the QP ray proof (engines/highs/highs_qp_ray.cpp).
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
//  - The linear rows of indicator constraints are rows here too: their
//    entries set the threshold, they are lifted by the same rule (the
//    units state them multiplied: solve/units/genconstr_sink.h), and what
//    the engines drop of them counts.  Left out, an indicator's y - 1e-10 x
//    <= 0 over x in [0, 2e9] was OPTIMAL 0 for 0.2 on SCIP's routes.
//  - The threshold each engine gets: just below the least entry as given
//    that it must keep (rows, lazy rows and indicator rows: least_kept_entry;
//    every quadratic term; SCIP's objective row where it holds the
//    objective as a row), at least kLeastEngineEntry, lifted rows or not
//    (SCIP at its default epsilon beside entries lifted to 3e-9 missed a
//    MILP's optimum by 4.5, where the epsilon below the entries as given
//    answered it).  Entries that together move no row by more than a
//    thousandth of the feasibility tolerance (kUnseenReach) do not lower
//    it: HiGHS's presolve at a threshold of 2e-12, kept for 3.9e-12 on a
//    column of width 5 beside 4.5e10 in its row, called a feasible MIP
//    infeasible that it solved at its default.
//  - For SCIP (FormOptions::pinned_columns): whether a row leaves one of
//    its continuous columns a room narrower than SCIP's epsilon while its
//    other columns can move (EngineForm::pinned): SCIP's presolve takes
//    such a column's bounds for equal and fixes it, and the row's other
//    columns with it (3.76e-11 x0 - 7.5e8 x1 = 1 over x0 in [0, 1.02e8]:
//    OPTIMAL at half the optimum, x0 held at the middle of its range).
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
#include "core/magnitudes.h"
#include "solve/point_check.h"
#include "store/model_store.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace xrv {

// The least magnitude of a nonzero coefficient of the linear rows, the
// quadratic rows (linear and quadratic parts) and the quadratic objective
// of `s`; infinity where there is none.
double least_entry(const ModelStore &s);

// How much of a row the entries (`val` over columns `ind`; `width(j)` the
// largest magnitude of column j's values) that are nonzero and, times `k`,
// at or below `limit` can hold over their columns' ranges (in the row's
// own units): what an engine that drops them loses.
template <class Width>
double small_entries_reach(const int *ind, const double *val, size_t cnt, double limit, const Width &width,
                           double k = 1.0) {
  double reach = 0.0;
  for (size_t p = 0; p < cnt; ++p) {
    const double a = std::fabs(val[p]);
    if (a > 0.0 && a * k <= limit) reach += a * width(ind[p]);
  }
  return reach;
}

// The least entry of a row that an engine must keep: its entries at or
// below kEngineZeroEntry taken from the least up, the first at which
// together they move the row by more than kUnseenReach times `feastol`
// over their columns' ranges; infinity where all of them together do not
// (an engine's threshold may drop them), or where there are none.  With
// `feastol` 0, the least entry.
template <class Width>
double least_kept_entry(const int *ind, const double *val, size_t cnt, double feastol, const Width &width) {
  const double unseen = kUnseenReach * feastol;
  if (!(small_entries_reach(ind, val, cnt, kEngineZeroEntry, width) > unseen)) return HUGE_VAL;
  std::vector<std::pair<double, double>> small;  // (entry, its reach)
  for (size_t p = 0; p < cnt; ++p) {
    const double a = std::fabs(val[p]);
    if (a > 0.0 && a <= kEngineZeroEntry) small.emplace_back(a, a * width(ind[p]));
  }
  std::sort(small.begin(), small.end());
  double reach = 0.0;
  for (const auto &e : small) {
    reach += e.second;
    if (reach > unseen) return e.first;
  }
  return HUGE_VAL;
}

// The power of two a row of `cnt` entries (`val` over columns `ind`) with
// sides of magnitude `side` goes multiplied by: 1, or where its entries at
// or below kEngineZeroEntry move it by more than `feastol` over their
// columns' ranges the least that puts its least entry at 2e-9 or more,
// lowered while its largest entry or a side would pass kRowLiftLimit.
template <class Width>
double row_lift(const int *ind, const double *val, size_t cnt, double side, double feastol, const Width &width) {
  double lo = HUGE_VAL, hi = 0.0;
  for (size_t k = 0; k < cnt; ++k) {
    const double a = std::fabs(val[k]);
    if (a == 0.0) continue;
    lo = std::min(lo, a);
    hi = std::max(hi, a);
  }
  if (lo > kEngineZeroEntry || !(small_entries_reach(ind, val, cnt, kEngineZeroEntry, width) > feastol)) return 1.0;
  int e2 = 0;
  std::frexp(2 * kEngineZeroEntry / lo, &e2);
  double k = std::ldexp(1.0, e2);
  while (k > 1.0 && std::max(hi, side) * k >= kRowLiftLimit) k /= 2;
  return k;
}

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
  // A row leaves one of its continuous columns a room within the engine's
  // threshold while its other columns can move (FormOptions::pinned_columns;
  // SCIP's presolve would fix the column there).
  bool pinned = false;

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
  // Look for rows that pin a continuous column (EngineForm::pinned) at the
  // form's threshold: SCIP takes bounds within its epsilon for equal.
  bool pinned_columns = false;
};

// The form of `s` with the solve's lazy rows `lazy` (each run of the solve
// holds them from its start) under the feasibility tolerance `feastol`.
EngineForm engine_form(const ModelStore &s, const std::vector<SideRow> &lazy, double feastol,
                       const FormOptions &opt = FormOptions());

}  // namespace xrv
