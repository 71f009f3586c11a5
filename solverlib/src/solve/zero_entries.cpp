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

void see(double &least, double v) {
  const double a = std::fabs(v);
  if (a > 0.0) least = std::min(least, a);
}

void see_quadratic(double &least, const ModelStore &s) {
  for (const QConstrData &q : s.qconstrs) {
    for (double v : q.lval) see(least, v);
    for (size_t k = 0; k < q.q.size(); ++k) see(least, q.q.val[k]);
  }
  for (size_t k = 0; k < s.qobj.size(); ++k) see(least, s.qobj.val[k]);
}

// The linear rows and bounds of `s` alone, without objective: integrality
// dropped, a semi-continuous column over its range and 0, and the rows that
// hold entries the engines drop (as `rows` says they get them) without
// sides (the engine then solves the rows it is given, and its ray can be a
// certificate of them).
ModelStore linear_relaxation(const ModelStore &s, const EngineRows &rows) {
  ModelStore f = s;
  for (int i = 0; i < f.numconstrs(); ++i) {
    const double lift = rows.scale.empty() ? 1.0 : rows.scale[(size_t)i];
    bool drops = false;
    for (int64_t k = f.rbeg[i]; k < f.rbeg[i + 1] && !drops; ++k)
      drops = f.rval[k] != 0.0 && std::fabs(f.rval[k]) * lift <= kLeastEngineEntry;
    if (!drops) continue;
    f.sense[(size_t)i] = XRV_LESS_EQUAL;
    f.rhs[(size_t)i] = XRV_INFINITY;
    f.range_lo.erase(i);
  }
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

double least_entry(const ModelStore &s) {
  double least = HUGE_VAL;
  for (double v : s.rval) see(least, v);
  see_quadratic(least, s);
  return least;
}

double zero_entry_threshold(double least) {
  if (least > kEngineZeroEntry) return kEngineZeroEntry;
  return std::max(kLeastEngineEntry, least / 2);
}

bool engines_drop_entries(const ModelStore &s) { return least_entry(s) <= kLeastEngineEntry; }

EngineRows engine_rows(const ModelStore &s, double feastol) {
  EngineRows out;
  double least = HUGE_VAL;
  for (double v : s.rval) see(least, v);
  if (least <= kEngineZeroEntry) {
    const int m = s.numconstrs();
    out.scale.assign((size_t)m, 1.0);
    bool lifted = false;
    for (int i = 0; i < m; ++i) {
      const int64_t b = s.rbeg[(size_t)i], e = s.rbeg[(size_t)i + 1];
      double lo = HUGE_VAL, hi = 0.0, reach = 0.0;
      for (int64_t k = b; k < e; ++k) {
        const double a = std::fabs(s.rval[(size_t)k]);
        if (a == 0.0) continue;
        lo = std::min(lo, a);
        hi = std::max(hi, a);
        if (a <= kEngineZeroEntry) reach += a * s.value_width(s.rind[(size_t)k]);
      }
      if (lo > kEngineZeroEntry || !(reach > feastol)) continue;
      // The least power of two that puts the least entry at 2e-9 or more,
      // lowered while the largest entry or a side would pass the limit.
      double side = 0.0;
      if (std::fabs(s.rhs[(size_t)i]) < XRV_INFINITY) side = std::fabs(s.rhs[(size_t)i]);
      if (auto it = s.range_lo.find(i); it != s.range_lo.end() && std::fabs(it->second) < XRV_INFINITY)
        side = std::max(side, std::fabs(it->second));
      int e2 = 0;
      std::frexp(2 * kEngineZeroEntry / lo, &e2);
      double k = std::ldexp(1.0, e2);
      while (k > 1.0 && std::max(hi, side) * k >= kRowLiftLimit) k /= 2;
      if (k > 1.0) out.scale[(size_t)i] = k, lifted = true;
    }
    // What the engines then get, and what they still drop.
    least = HUGE_VAL;
    for (int i = 0; i < m; ++i) {
      const double k = out.scale[(size_t)i];
      double reach = 0.0;
      for (int64_t p = s.rbeg[(size_t)i]; p < s.rbeg[(size_t)i + 1]; ++p) {
        const double a = std::fabs(s.rval[(size_t)p]) * k;
        if (a == 0.0) continue;
        least = std::min(least, a);
        if (a <= kLeastEngineEntry) reach += std::fabs(s.rval[(size_t)p]) * s.value_width(s.rind[(size_t)p]);
      }
      out.drops_reach = out.drops_reach || reach > feastol;
    }
    if (!lifted) out.scale.clear();
  }
  see_quadratic(least, s);
  out.least = least;
  out.drops = least <= kLeastEngineEntry;
  return out;
}

// step: dropped entries
bool settle_over_dropped_entries(EngineSolve &es) {
  SolveResult &r = *es.job.result;
  SolveContext &ctx = es.ctx;
  const ModelStore &s = *es.job.store;
  const ParamIds &P = param_ids();
  if (kEngineAlone || ctx.stopping()) return false;
  const bool verdict = (r.status == XRV_INFEASIBLE || r.status == XRV_INF_OR_UNBD) && !r.has_farkas;
  const bool bound = r.status == XRV_OPTIMAL || (stopped(r.status) && std::fabs(r.objbound) < XRV_INFINITY);
  if (!verdict && !bound) return false;
  const EngineRows rows = engine_rows(s, es.job.env->getd(P.FeasibilityTol));
  if (!rows.drops) return false;
  if (bound) {
    // HiGHS's LPs meet a bound from their duals in the model's own
    // coefficients (the dual bound check) before they are OPTIMAL.
    const bool checked = es.plan.engine == Engine::HiGHS && !r.is_mip && r.has_dual && es.plan.units.empty() &&
                         s.qobj.size() == 0 && s.numqconstrs() == 0;
    if (!rows.drops_reach || checked) return false;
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
  ctx.flush_log();
  ctx.log(format("%s calls the model %s, but takes its matrix entries of %.0e and less for zeros: "
                 "looking for a certificate in the model's own coefficients\n",
                 engine_name(es.plan.engine), r.status == XRV_INFEASIBLE ? "infeasible" : "infeasible or unbounded",
                 kLeastEngineEntry));
  ModelStore lp = linear_relaxation(s, rows);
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
  const double iters = r.itercount + lr.itercount, nodes = r.nodecount;
  if (certified) {
    ctx.log("A Farkas certificate of its linear rows and bounds, checked in their own coefficients, proves the "
            "model infeasible\n");
    r.set_no_answer(XRV_INFEASIBLE, ctx.sense);
    // The model's own certificate where those rows and bounds are the model.
    if (es.job.env->geti(P.InfUnbdInfo) != 0 && !r.is_mip && s.numqconstrs() == 0 && s.numsos() == 0 &&
        s.numgenconstrs() == 0 && ctx.lazy_constraints().empty()) {
      r.has_farkas = true;
      r.farkasdual = std::move(y);
      r.farkasproof = proof;
    }
  } else if (ctx.stopping()) {
    r.set_no_answer(ctx.stop_status(), ctx.sense);
  } else {
    ctx.log("No certificate in the model's own coefficients: the verdict is not reported\n");
    r.set_no_answer(XRV_NUMERIC, ctx.sense);
  }
  r.itercount = iters;
  r.nodecount = nodes;
  return true;
}

}  // namespace xrv
