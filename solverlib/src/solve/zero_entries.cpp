// Matrix entries the engines take for zeros (zero_entries.h).
#include "solve/zero_entries.h"

#include "core/magnitudes.h"
#include "engines/highs/highs_engine.h"
#include "params/param_table.h"
#include "solve/certificates.h"
#include "solve/engine_alone.h"
#include "solve/engine_solve.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

// The sense and side of a lazy row lo <= a'x <= up as a store row (a row no
// activity meets where a side is infinite on the wrong side).
void append_side_row(ModelStore &f, const SideRow &row) {
  const int i = f.numconstrs();
  const bool lo = row.lo > -XRV_INFINITY, up = row.up < XRV_INFINITY;
  if (lo && up && row.lo == row.up) {
    f.append_row((int)row.ind.size(), row.ind.data(), row.val.data(), XRV_EQUAL, row.lo, nullptr);
  } else if (up || !lo) {
    f.append_row((int)row.ind.size(), row.ind.data(), row.val.data(), XRV_LESS_EQUAL, row.up, nullptr);
    if (lo) f.range_lo[i] = row.lo;
  } else {
    f.append_row((int)row.ind.size(), row.ind.data(), row.val.data(), XRV_GREATER_EQUAL, row.lo, nullptr);
  }
}

// Whether a row holds an entry the engines drop as they get it (multiplied
// by `k`).
bool drops_entry(const double *val, size_t cnt, double k) {
  for (size_t p = 0; p < cnt; ++p)
    if (val[p] != 0.0 && std::fabs(val[p]) * k <= kLeastEngineEntry) return true;
  return false;
}

// The linear rows, the lazy rows `lazy` and the bounds of `s` alone,
// without objective: integrality dropped, a semi-continuous column over its
// range and 0, and the rows that hold entries the engines drop (as `form`
// says they get them) without sides (the engine then solves the rows it is
// given, and its ray can be a certificate of them; lazy rows that hold such
// entries are left out).
ModelStore linear_relaxation(const ModelStore &s, const std::vector<SideRow> &lazy, const EngineForm &form) {
  ModelStore f = s;
  for (int i = 0; i < f.numconstrs(); ++i) {
    const int64_t b = f.rbeg[(size_t)i], e = f.rbeg[(size_t)i + 1];
    if (!drops_entry(f.rval.data() + b, (size_t)(e - b), form.row_factor(i))) continue;
    f.sense[(size_t)i] = XRV_LESS_EQUAL;
    f.rhs[(size_t)i] = XRV_INFINITY;
    f.range_lo.erase(i);
  }
  for (size_t r = 0; r < lazy.size(); ++r)
    if (!drops_entry(lazy[r].val.data(), lazy[r].val.size(), form.lazy_scale[r])) append_side_row(f, lazy[r]);
  for (int j = 0; j < f.numvars(); ++j) {
    double lo, up;
    s.value_range(j, &lo, &up);
    f.lb[(size_t)j] = lo;
    f.ub[(size_t)j] = up;
    f.vtype[(size_t)j] = XRV_CONTINUOUS;
  }
  std::fill(f.obj.begin(), f.obj.end(), 0.0);
  f.objcon = 0.0;
  f.qobj.clear();
  f.pwlobj.clear();
  f.qconstrs.clear();
  f.sos.clear();
  f.genconstrs.clear();
  return f;
}

}  // namespace

bool engines_drop_entries(const ModelStore &s) { return least_entry(s) <= kLeastEngineEntry; }

// step: linear rows' certificate
bool certify_by_linear_rows(EngineSolve &es, bool asked) {
  SolveResult &r = *es.job.result;
  SolveContext &ctx = es.ctx;
  const ModelStore &s = *es.job.store;
  const ParamIds &P = param_ids();
  if (kEngineAlone || ctx.stopping() || r.infeasible_certified ||
      (r.status != XRV_INFEASIBLE && r.status != XRV_INF_OR_UNBD))
    return false;
  const std::vector<SideRow> lazy = ctx.lazy_constraints();
  FormOptions opt;
  opt.obj_scale = r.obj_scale;
  const EngineForm form = engine_form(s, lazy, es.job.env->getd(P.FeasibilityTol), opt);
  if (!asked && !form.drops) return false;
  ctx.flush_log();
  if (form.drops)
    ctx.log(format("%s calls the model %s, but takes its matrix entries of %.0e and less for zeros: "
                   "looking for a certificate in the model's own coefficients\n",
                   engine_name(es.plan.engine),
                   r.status == XRV_INFEASIBLE ? "infeasible" : "infeasible or unbounded", kLeastEngineEntry));
  ModelStore lp = linear_relaxation(s, lazy, form);
  XRVenv quiet(es.job.env->params);
  quiet.params.num[P.OutputFlag] = 0;
  quiet.params.num[P.LazyConstraints] = 0;
  quiet.params.num[P.PreCrush] = 0;
  quiet.params.num[P.InfUnbdInfo] = 1;
  Plan plan;
  SolveResult lr;
  std::vector<double> y;
  double proof = 0.0;
  const bool certified = decide_route(es.job.model, lp, &quiet, plan, true) == 0 && plan.engine == Engine::HiGHS &&
                         highs_solve_derived(es.job, lp, quiet, plan, 1, lr, &ctx) == 0 &&
                         lr.status == XRV_INFEASIBLE && farkas_certificate(lp, lr.farkasdual, y, proof);
  r.itercount += lr.itercount;
  if (!certified) return false;
  ctx.log("A Farkas certificate of its linear rows and bounds, checked in their own coefficients, proves the "
          "model infeasible\n");
  r.set_no_answer(XRV_INFEASIBLE, ctx.sense);
  r.infeasible_certified = true;
  // The model's own certificate where those rows and bounds are the model.
  if (es.job.env->geti(P.InfUnbdInfo) != 0 && !r.is_mip && s.numqconstrs() == 0 && s.numsos() == 0 &&
      s.numgenconstrs() == 0 && lazy.empty()) {
    r.has_farkas = true;
    r.farkasdual = std::move(y);
    r.farkasproof = proof;
  }
  return true;
}

// step: dropped entries
bool settle_over_dropped_entries(EngineSolve &es) {
  SolveResult &r = *es.job.result;
  SolveContext &ctx = es.ctx;
  const ModelStore &s = *es.job.store;
  const ParamIds &P = param_ids();
  if (kEngineAlone || ctx.stopping()) return false;
  const bool verdict = (r.status == XRV_INFEASIBLE || r.status == XRV_INF_OR_UNBD) && !r.infeasible_certified;
  const bool bound = r.status == XRV_OPTIMAL || (stopped(r.status) && std::fabs(r.objbound) < XRV_INFINITY);
  if (!verdict && !bound) return false;
  // HiGHS's LPs meet a bound from their duals in the model's own
  // coefficients (the dual bound check) before they are OPTIMAL.
  const bool checked = es.plan.engine == Engine::HiGHS && !r.is_mip && r.has_dual && es.plan.units.empty() &&
                       s.qobj.size() == 0 && s.numqconstrs() == 0;
  if (bound && checked) return false;
  const std::vector<SideRow> lazy = ctx.lazy_constraints();
  FormOptions opt;
  opt.obj_scale = r.obj_scale;
  const EngineForm form = engine_form(s, lazy, es.job.env->getd(P.FeasibilityTol), opt);
  if (!form.drops) return false;
  if (bound) {
    if (!form.drops_reach) return false;
    ctx.flush_log();
    ctx.log(format("%s takes matrix entries of %.0e and less for zeros, and over their columns' ranges they move "
                   "their rows by more than the feasibility tolerance: its bound is one of another model and is "
                   "not reported\n",
                   engine_name(es.plan.engine), kLeastEngineEntry));
    r.objbound = r.objboundc = ctx.sense > 0 ? -XRV_INFINITY : XRV_INFINITY;
    r.mipgap = XRV_INFINITY;
    if (r.status == XRV_OPTIMAL) r.status = r.solcount > 0 ? XRV_SUBOPTIMAL : XRV_NUMERIC;
    return true;
  }
  // The certificate of the linear rows, where there is one, settled the
  // verdict before this.
  if (ctx.stopping()) {
    r.set_no_answer(ctx.stop_status(), ctx.sense);
  } else {
    ctx.log("No certificate in the model's own coefficients: the verdict is not reported\n");
    r.set_no_answer(XRV_NUMERIC, ctx.sense);
  }
  return true;
}

}  // namespace xrv
