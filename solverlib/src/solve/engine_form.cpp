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

// How far the entries of a row (`val` over columns `ind`) that are nonzero
// and, times `k`, at or below `limit` can move it over their columns'
// ranges (in the row's own units).
double small_entries_reach(const ModelStore &s, const int *ind, const double *val, size_t cnt, double limit,
                           double k = 1.0) {
  double reach = 0.0;
  for (size_t p = 0; p < cnt; ++p) {
    const double a = std::fabs(val[p]);
    if (a > 0.0 && a * k <= limit) reach += a * s.value_width(ind[p]);
  }
  return reach;
}

// The power of two a row of `cnt` entries (`val` over columns `ind`) with
// sides of magnitude `side` goes multiplied by: 1, or where its entries at
// or below kEngineZeroEntry move it by more than `feastol` over their
// columns' ranges the least that puts its least entry at 2e-9 or more,
// lowered while its largest entry or a side would pass kRowLiftLimit.
double row_lift(const ModelStore &s, const int *ind, const double *val, size_t cnt, double side, double feastol) {
  double lo = HUGE_VAL, hi = 0.0;
  for (size_t k = 0; k < cnt; ++k) {
    const double a = std::fabs(val[k]);
    if (a == 0.0) continue;
    lo = std::min(lo, a);
    hi = std::max(hi, a);
  }
  if (lo > kEngineZeroEntry || !(small_entries_reach(s, ind, val, cnt, kEngineZeroEntry) > feastol)) return 1.0;
  int e2 = 0;
  std::frexp(2 * kEngineZeroEntry / lo, &e2);
  double k = std::ldexp(1.0, e2);
  while (k > 1.0 && std::max(hi, side) * k >= kRowLiftLimit) k /= 2;
  return k;
}

// A row as the engines get it (multiplied by `k`): its least entry, and
// whether the entries they drop whatever their threshold move it by more
// than the feasibility tolerance.
void see_row(EngineForm &f, const int *ind, const double *val, size_t cnt, double k) {
  for (size_t p = 0; p < cnt; ++p) {
    const double a = std::fabs(val[p]) * k;
    if (a > 0.0) f.least = std::min(f.least, a);
  }
  f.drops_reach = f.drops_reach || small_entries_reach(*f.store, ind, val, cnt, kLeastEngineEntry, k) > f.feastol;
}

void see(double &least, double v) {
  const double a = std::fabs(v);
  if (a > 0.0) least = std::min(least, a);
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
  // The least entry as given, which sets the threshold.
  double given = least_entry(s);
  for (const SideRow &row : lazy)
    for (double v : row.val) see(given, v);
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
    f.spread_reach = f.spread_reach || small_entries_reach(s, ind, val, cnt, kEngineZeroEntry * hi) > feastol;
  };
  for (int i = 0; i < s.numconstrs() && !f.spread_reach; ++i) {
    const int64_t b = s.rbeg[(size_t)i], e = s.rbeg[(size_t)i + 1];
    spread(s.rind.data() + b, s.rval.data() + b, (size_t)(e - b));
  }
  for (const SideRow &row : lazy) spread(row.ind.data(), row.val.data(), row.val.size());
  // The linear rows as the engines get them.  Only a model with an entry
  // at or below kEngineZeroEntry can have a row to lift.
  double linear = HUGE_VAL;
  for (double v : s.rval) see(linear, v);
  for (const SideRow &row : lazy)
    for (double v : row.val) see(linear, v);
  f.lazy_scale.assign(lazy.size(), 1.0);
  if (linear <= kEngineZeroEntry) {
    const int m = s.numconstrs();
    f.row_scale.assign((size_t)m, 1.0);
    bool lifted = false;
    for (int i = 0; i < m; ++i) {
      const int64_t b = s.rbeg[(size_t)i], e = s.rbeg[(size_t)i + 1];
      double side = side_of(s.rhs[(size_t)i], s.rhs[(size_t)i]);
      if (auto it = s.range_lo.find(i); it != s.range_lo.end()) side = std::max(side, side_of(it->second, it->second));
      const double k = row_lift(s, s.rind.data() + b, s.rval.data() + b, (size_t)(e - b), side, feastol);
      f.row_scale[(size_t)i] = k;
      lifted = lifted || k > 1.0;
      see_row(f, s.rind.data() + b, s.rval.data() + b, (size_t)(e - b), k);
    }
    if (!lifted) f.row_scale.clear();
    for (size_t r = 0; r < lazy.size(); ++r) {
      const SideRow &row = lazy[r];
      f.lazy_scale[r] = row_lift(s, row.ind.data(), row.val.data(), row.val.size(), side_of(row.lo, row.up), feastol);
      see_row(f, row.ind.data(), row.val.data(), row.val.size(), f.lazy_scale[r]);
    }
  } else {
    f.least = linear;
  }
  for (const QConstrData &q : s.qconstrs) {
    for (double v : q.lval) see(f.least, v);
    for (size_t k = 0; k < q.q.size(); ++k) see(f.least, q.q.val[k]);
  }
  for (size_t k = 0; k < s.qobj.size(); ++k) see(f.least, s.qobj.val[k]);
  f.drops = f.least <= kLeastEngineEntry;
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
  out.scale = row_lift(*store, row.ind.data(), row.val.data(), cnt, side_of(row.lo, row.up), feastol);
  out.row = lifted_row(row, out.scale);
  // The threshold this step would give a run holding the row, against the
  // run's: where it is lower and entries of the row as the engine gets it
  // (lifted) lie at or below the run's and matter, the run does not take
  // the row as the step would.  (Judged as given, 0.1 x + 5e-10 y >= 0.2,
  // which reaches the engine times 8 with every entry above 1e-9, made a
  // run again for nothing.)
  double least = HUGE_VAL, hi = 0.0;
  for (double v : row.val) see(least, v), hi = std::max(hi, std::fabs(v));
  out.fits = zero_entry_threshold(least) >= zero_entry ||
             !(small_entries_reach(*store, row.ind.data(), row.val.data(), cnt, zero_entry, out.scale) > feastol);
  out.spread = small_entries_reach(*store, row.ind.data(), row.val.data(), cnt, kEngineZeroEntry * hi) > feastol;
  return out;
}

}  // namespace xrv
