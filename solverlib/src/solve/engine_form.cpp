// What an engine gets of a store (engine_form.h).
#include "solve/engine_form.h"

#include "core/magnitudes.h"
#include "solve/model_scale.h"
#include "solve/zero_entries.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

// The larger magnitude of a row's finite sides (0 where it has none).
double side_of(double lo, double up) {
  double side = 0.0;
  if (std::fabs(lo) < XRV_INFINITY) side = std::fabs(lo);
  if (std::fabs(up) < XRV_INFINITY) side = std::max(side, std::fabs(up));
  return side;
}

// How far a store column's entry moves its row per unit of the entry: the
// largest magnitude of the column's values.  An engine that drops the
// entry drops its term, not the term's change over the range (an entry of
// 2.43e-12 on a column fixed at -8.23e11 holds 2 of its row's side, which
// HiGHS's threshold took and called the point infeasible).
struct StoreReach {
  const ModelStore &s;
  double operator()(int j) const { return s.value_reach(j); }
};

// A row as the engines get it (multiplied by `k`): its least entry, and
// whether the entries they drop whatever their threshold move it by more
// than the feasibility tolerance.
void see_row(EngineForm &f, const int *ind, const double *val, size_t cnt, double k) {
  for (size_t p = 0; p < cnt; ++p) {
    const double a = std::fabs(val[p]) * k;
    if (a > 0.0) f.least = std::min(f.least, a);
  }
  f.drops_reach =
      f.drops_reach || small_entries_reach(ind, val, cnt, kLeastEngineEntry, StoreReach{*f.store}, k) > f.feastol;
}

void see(double &least, double v) {
  const double a = std::fabs(v);
  if (a > 0.0) least = std::min(least, a);
}

// Whether a row (entries `val` over columns `ind` times `k`, sides lo, up
// times `k`, entries at or below `eps` dropped as SCIP drops them) leaves a
// continuous column of `s` a room above 0 and at most eps (relative to the
// column's size, at least 1) that is narrower than its own range, while
// the row's other columns can move: SCIP's presolve takes such bounds for
// equal and fixes the column at a point of that room, and the row's other
// columns with it.
bool row_pins_column(const ModelStore &s, const int *ind, const double *val, size_t cnt, double lo, double up,
                     double k, double eps) {
  if (cnt < 2) return false;
  // The activity range of the row's terms: finite parts and the count of
  // infinite ends.
  double amin = 0.0, amax = 0.0;
  int inf_min = 0, inf_max = 0;
  auto term = [&](size_t p, double *tlo, double *tup) {
    double clo, cup;
    s.value_range(ind[p], &clo, &cup);
    const double a = val[p] * k;
    const bool flo = clo > -XRV_INFINITY, fup = cup < XRV_INFINITY;
    *tlo = a > 0 ? (flo ? a * clo : -HUGE_VAL) : (fup ? a * cup : -HUGE_VAL);
    *tup = a > 0 ? (fup ? a * cup : HUGE_VAL) : (flo ? a * clo : HUGE_VAL);
  };
  for (size_t p = 0; p < cnt; ++p) {
    if (!(std::fabs(val[p] * k) > eps)) continue;
    double tlo, tup;
    term(p, &tlo, &tup);
    if (std::isinf(tlo)) ++inf_min; else amin += tlo;
    if (std::isinf(tup)) ++inf_max; else amax += tup;
  }
  const bool has_lo = lo > -XRV_INFINITY, has_up = up < XRV_INFINITY;
  const double L = lo * k, U = up * k;
  for (size_t p = 0; p < cnt; ++p) {
    const int j = ind[p];
    const double a = val[p] * k;
    const char t = s.vtype[(size_t)j];
    if (!(std::fabs(a) > eps) || (t != XRV_CONTINUOUS && t != XRV_SEMICONT)) continue;
    double tlo, tup;
    term(p, &tlo, &tup);
    // The other terms' activity range.
    const double omin = std::isinf(tlo) ? (inf_min == 1 ? amin : -HUGE_VAL) : (inf_min == 0 ? amin - tlo : -HUGE_VAL);
    const double omax = std::isinf(tup) ? (inf_max == 1 ? amax : HUGE_VAL) : (inf_max == 0 ? amax - tup : HUGE_VAL);
    if (!(omax > omin)) continue;  // the others cannot move: the row fixes the column where it belongs
    double clo, cup;
    s.value_range(j, &clo, &cup);
    // What the row implies for the column, within its own range.
    double ilo = -HUGE_VAL, iup = HUGE_VAL;
    if (a > 0) {
      if (has_up && std::isfinite(omin)) iup = (U - omin) / a;
      if (has_lo && std::isfinite(omax)) ilo = (L - omax) / a;
    } else {
      if (has_lo && std::isfinite(omax)) iup = (L - omax) / a;
      if (has_up && std::isfinite(omin)) ilo = (U - omin) / a;
    }
    if (!(iup < cup) && !(ilo > clo)) continue;
    const double nlo = std::max(ilo, clo), nup = std::min(iup, cup);
    if (!std::isfinite(nlo) || !std::isfinite(nup)) continue;
    // A room of 0 (or none) is the one value the row allows: fixed there,
    // the column loses nothing.
    const double room = nup - nlo;
    if (room > 0.0 && room <= eps * std::max({1.0, std::fabs(nlo), std::fabs(nup)})) return true;
  }
  return false;
}

// Whether a row of `s` or a lazy row, as SCIP gets it under the form `f`,
// pins a continuous column (row_pins_column).
bool pins_column(const ModelStore &s, const std::vector<SideRow> &lazy, const EngineForm &f) {
  for (int i = 0; i < s.numconstrs(); ++i) {
    const int64_t b = s.rbeg[(size_t)i], e = s.rbeg[(size_t)i + 1];
    double lo = -XRV_INFINITY, up = XRV_INFINITY;
    switch (s.sense[(size_t)i]) {
      case XRV_LESS_EQUAL: {
        up = s.rhs[(size_t)i];
        if (auto it = s.range_lo.find(i); it != s.range_lo.end()) lo = it->second;
        break;
      }
      case XRV_GREATER_EQUAL: lo = s.rhs[(size_t)i]; break;
      default: lo = up = s.rhs[(size_t)i]; break;
    }
    if (row_pins_column(s, s.rind.data() + b, s.rval.data() + b, (size_t)(e - b), lo, up, f.row_factor(i),
                        f.zero_entry))
      return true;
  }
  for (size_t r = 0; r < lazy.size(); ++r)
    if (row_pins_column(s, lazy[r].ind.data(), lazy[r].val.data(), lazy[r].val.size(), lazy[r].lo, lazy[r].up,
                        f.lazy_scale[r], f.zero_entry))
      return true;
  return false;
}

}  // namespace

double least_entry(const ModelStore &s) {
  double least = HUGE_VAL;
  for (double v : s.rval) see(least, v);
  for (const QConstrData &q : s.qconstrs) {
    for (double v : q.lval) see(least, v);
    for (size_t k = 0; k < q.q.size(); ++k) see(least, q.q.val[k]);
  }
  for (size_t k = 0; k < s.qobj.size(); ++k) see(least, s.qobj.val[k]);
  return least;
}

double zero_entry_threshold(double least) {
  if (least > kEngineZeroEntry) return kEngineZeroEntry;
  return std::max(kLeastEngineEntry, least / 2);
}

ModelStore with_rows(const ModelStore &s, const std::vector<SideRow> &rows) {
  ModelStore out = s;
  for (const SideRow &row : rows) {
    const int nz = (int)row.ind.size();
    const bool lo = row.lo > -XRV_INFINITY, up = row.up < XRV_INFINITY;
    if (lo && up && row.lo == row.up) {
      out.append_row(nz, row.ind.data(), row.val.data(), XRV_EQUAL, row.lo, nullptr);
      continue;
    }
    if (!up) {
      if (lo) out.append_row(nz, row.ind.data(), row.val.data(), XRV_GREATER_EQUAL, row.lo, nullptr);
      continue;
    }
    out.append_row(nz, row.ind.data(), row.val.data(), XRV_LESS_EQUAL, row.up, nullptr);
    if (lo) out.range_lo[out.numconstrs() - 1] = row.lo;
  }
  return out;
}

double cancelled_chain_move(const ModelStore &s, const std::vector<SideRow> &lazy, int sense, const double *x) {
  return lazy.empty() ? cancelled_chain_move(s, sense, x)
                      : cancelled_chain_move(with_rows(s, lazy), sense, x, s.numconstrs());
}

EngineForm engine_form(const ModelStore &s, const std::vector<SideRow> &lazy, double feastol,
                       const FormOptions &opt) {
  EngineForm f;
  f.store = &s;
  f.feastol = feastol;
  if (!lazy.empty()) f.with_lazy = std::make_shared<const ModelStore>(with_rows(s, lazy));
  f.scale_chosen = std::isnan(opt.obj_scale);
  f.search = opt.search;
  f.obj_scale = f.scale_chosen ? small_objective_scale(f.model(), opt.search) : opt.obj_scale;
  const StoreReach width{s};
  // The indicator constraints' linear rows (the other kinds state rows of
  // their own, with coefficients of their own making).
  std::vector<const GenConstrData *> indicators;
  for (const GenConstrData &gc : s.genconstrs)
    if (gc.type == XRV_GENCONSTR_INDICATOR && !gc.vars.empty()) indicators.push_back(&gc);
  // The least and the largest entry of the rows: where no entry lies at or
  // below kEngineZeroEntry (of 1, or of the largest), no row has one that
  // an engine may drop, and the passes row by row below are left out.
  double rows_least = HUGE_VAL, rows_most = 0.0;
  for (double v : s.rval) {
    see(rows_least, v);
    rows_most = std::max(rows_most, std::fabs(v));
  }
  // The least entry as given that an engine must keep, which sets the
  // threshold; every quadratic term counts.
  double given = HUGE_VAL;
  for (int i = 0; i < s.numconstrs() && rows_least <= kEngineZeroEntry; ++i) {
    const int64_t b = s.rbeg[(size_t)i], e = s.rbeg[(size_t)i + 1];
    given = std::min(given, least_kept_entry(s.rind.data() + b, s.rval.data() + b, (size_t)(e - b), feastol, width));
  }
  for (const SideRow &row : lazy)
    given = std::min(given, least_kept_entry(row.ind.data(), row.val.data(), row.val.size(), feastol, width));
  for (const GenConstrData *gc : indicators)
    given = std::min(given, least_kept_entry(gc->vars.data(), gc->vals.data(), gc->vals.size(), feastol, width));
  for (const QConstrData &q : s.qconstrs) {
    for (double v : q.lval) see(given, v);
    for (size_t k = 0; k < q.q.size(); ++k) see(given, q.q.val[k]);
  }
  for (size_t k = 0; k < s.qobj.size(); ++k) see(given, s.qobj.val[k]);
  if (opt.costs_are_entries)
    for (int j = 0; j < s.numvars(); ++j) {
      const double c = std::fabs(s.obj[(size_t)j]) * f.obj_scale;
      if (c > 0.0 && c * s.value_width(j) > kResolvedMove) see(given, c);
    }
  if (opt.objective_row) {
    for (size_t k = 0; k < s.qobj.size(); ++k) see(given, s.qobj.val[k] * f.obj_scale);
    if (opt.objective_row_linear)
      for (double c : s.obj) see(given, c * f.obj_scale);
  }
  f.zero_entry = zero_entry_threshold(given);
  // Rows whose entries at or below kEngineZeroEntry of their largest
  // matter.
  auto spread = [&](const int *ind, const double *val, size_t cnt) {
    double hi = 0.0;
    for (size_t k = 0; k < cnt; ++k) hi = std::max(hi, std::fabs(val[k]));
    f.spread_reach = f.spread_reach || small_entries_reach(ind, val, cnt, kEngineZeroEntry * hi, width) > feastol;
  };
  for (int i = 0; i < s.numconstrs() && !f.spread_reach && rows_least <= kEngineZeroEntry * rows_most; ++i) {
    const int64_t b = s.rbeg[(size_t)i], e = s.rbeg[(size_t)i + 1];
    spread(s.rind.data() + b, s.rval.data() + b, (size_t)(e - b));
  }
  for (const SideRow &row : lazy) spread(row.ind.data(), row.val.data(), row.val.size());
  for (const GenConstrData *gc : indicators) spread(gc->vars.data(), gc->vals.data(), gc->vals.size());
  // The linear rows as the engines get them.  Only a model with an entry
  // at or below kEngineZeroEntry can have a row to lift.
  double linear = rows_least;
  for (const SideRow &row : lazy)
    for (double v : row.val) see(linear, v);
  for (const GenConstrData *gc : indicators)
    for (double v : gc->vals) see(linear, v);
  f.lazy_scale.assign(lazy.size(), 1.0);
  if (linear <= kEngineZeroEntry) {
    const int m = s.numconstrs();
    f.row_scale.assign((size_t)m, 1.0);
    bool lifted = false;
    for (int i = 0; i < m; ++i) {
      const int64_t b = s.rbeg[(size_t)i], e = s.rbeg[(size_t)i + 1];
      double side = side_of(s.rhs[(size_t)i], s.rhs[(size_t)i]);
      if (auto it = s.range_lo.find(i); it != s.range_lo.end()) side = std::max(side, side_of(it->second, it->second));
      const double k = row_lift(s.rind.data() + b, s.rval.data() + b, (size_t)(e - b), side, feastol, width);
      f.row_scale[(size_t)i] = k;
      lifted = lifted || k > 1.0;
      see_row(f, s.rind.data() + b, s.rval.data() + b, (size_t)(e - b), k);
    }
    if (!lifted) f.row_scale.clear();
    for (size_t r = 0; r < lazy.size(); ++r) {
      const SideRow &row = lazy[r];
      f.lazy_scale[r] = row_lift(row.ind.data(), row.val.data(), row.val.size(), side_of(row.lo, row.up), feastol, width);
      see_row(f, row.ind.data(), row.val.data(), row.val.size(), f.lazy_scale[r]);
    }
    // An indicator's row, lifted as the units state it (GenSink::implies).
    for (const GenConstrData *gc : indicators)
      see_row(f, gc->vars.data(), gc->vals.data(), gc->vals.size(),
              row_lift(gc->vars.data(), gc->vals.data(), gc->vals.size(), std::fabs(gc->constant), feastol, width));
  } else {
    f.least = linear;
  }
  for (const QConstrData &q : s.qconstrs) {
    for (double v : q.lval) see(f.least, v);
    for (size_t k = 0; k < q.q.size(); ++k) see(f.least, q.q.val[k]);
  }
  for (size_t k = 0; k < s.qobj.size(); ++k) see(f.least, s.qobj.val[k]);
  f.drops = f.least <= kLeastEngineEntry;
  if (opt.pinned_columns) f.pinned = pins_column(s, lazy, f);
  return f;
}

SideRow lifted_row(const SideRow &row, double k) {
  SideRow out = row;
  if (k == 1.0) return out;
  for (double &v : out.val) v *= k;
  if (std::fabs(out.lo) < XRV_INFINITY) out.lo *= k;
  if (std::fabs(out.up) < XRV_INFINITY) out.up *= k;
  return out;
}

EngineForm::AddedRow EngineForm::engine_row(const SideRow &row) const {
  AddedRow out;
  const size_t cnt = row.val.size();
  const StoreReach width{*store};
  out.scale = row_lift(row.ind.data(), row.val.data(), cnt, side_of(row.lo, row.up), feastol, width);
  out.row = lifted_row(row, out.scale);
  // The threshold this step would give a run holding the row, against the
  // run's: where it is lower and entries of the row as the engine gets it
  // (lifted) lie at or below the run's and matter, the run does not take
  // the row as the step would.  (Judged as given, 0.1 x + 5e-10 y >= 0.2,
  // which reaches the engine times 8 with every entry above 1e-9, made a
  // run again for nothing.)
  double hi = 0.0;
  for (double v : row.val) hi = std::max(hi, std::fabs(v));
  const double least = least_kept_entry(row.ind.data(), row.val.data(), cnt, feastol, width);
  out.fits = zero_entry_threshold(least) >= zero_entry ||
             !(small_entries_reach(row.ind.data(), row.val.data(), cnt, zero_entry, width, out.scale) > feastol);
  out.spread = small_entries_reach(row.ind.data(), row.val.data(), cnt, kEngineZeroEntry * hi, width) > feastol;
  return out;
}

}  // namespace xrv
