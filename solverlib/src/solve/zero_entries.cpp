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

// The linear rows and bounds of `s` alone, without objective: integrality
// dropped, a semi-continuous column over its range and 0, and the rows that
// hold entries the engines drop without sides (the engine then solves the
// rows it is given, and its ray can be a certificate of them).
ModelStore linear_relaxation(const ModelStore &s) {
  ModelStore f = s;
  for (int i = 0; i < f.numconstrs(); ++i) {
    bool drops = false;
    for (int64_t k = f.rbeg[i]; k < f.rbeg[i + 1] && !drops; ++k)
      drops = f.rval[k] != 0.0 && std::fabs(f.rval[k]) <= kLeastEngineEntry;
    if (!drops) continue;
    f.sense[(size_t)i] = XRV_LESS_EQUAL;
    f.rhs[(size_t)i] = XRV_INFINITY;
    f.range_lo.erase(i);
  }
  for (int j = 0; j < f.numvars(); ++j) {
    double lo, up;
    s.column_bounds(j, &lo, &up);
    const char t = s.vtype[(size_t)j];
    if (t == XRV_SEMICONT || t == XRV_SEMIINT) lo = std::min(lo, 0.0), up = std::max(up, 0.0);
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

bool engines_drop_entries(const ModelStore &s) { return least_entry(s) <= kLeastEngineEntry; }

// step: dropped entries
bool settle_over_dropped_entries(EngineSolve &es) {
  SolveResult &r = *es.job.result;
  SolveContext &ctx = es.ctx;
  const ModelStore &s = *es.job.store;
  if (kEngineAlone || (r.status != XRV_INFEASIBLE && r.status != XRV_INF_OR_UNBD) || r.has_farkas ||
      ctx.stopping() || !engines_drop_entries(s))
    return false;
  const ParamIds &P = param_ids();
  ctx.flush_log();
  ctx.log(format("%s calls the model %s, but takes its matrix entries of %.0e and less for zeros: "
                 "looking for a certificate in the model's own coefficients\n",
                 engine_name(es.plan.engine), r.status == XRV_INFEASIBLE ? "infeasible" : "infeasible or unbounded",
                 kLeastEngineEntry));
  ModelStore lp = linear_relaxation(s);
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
