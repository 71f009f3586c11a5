// The solve driver: XRVoptimize is update, one routing decision, one engine
// solve, then the results into the model; XRVreset discards them.
//
// What every engine leaves in the SolveResult, and the driver then
// completes:
//  - status, objective (±infinity without a solution), bound and gap;
//  - X and the pool (best first; pool[0] is X), its objective values;
//  - Slack is rhs minus the row's activity for every sense (>= 0 for a
//    satisfied '<' row, <= 0 for a satisfied '>' row); QCSlack likewise;
//  - counts: simplex/LP iterations, barrier iterations, nodes.
// The driver applies Cutoff (solutions worse than it do not count; an
// optimum worse than it gives CUTOFF), sets Runtime and writes the header
// (with the engine chosen and why) and the summary lines.
#include "solve/solve_job.h"

#include "engines/highs/highs_engine.h"
#include "engines/scip/scip_engine.h"
#include "params/param_table.h"
#include "solve/routing.h"
#include "solve/solve_callback.h"
#include "solve/subsolve.h"
#include "solve/unbounded_check.h"
#include "files/model_formats.h"

#include <algorithm>
#include <cmath>

namespace xrv {

namespace {

const char *status_text(int status) {
  switch (status) {
    case XRV_OPTIMAL: return "Optimal solution found";
    case XRV_INFEASIBLE: return "Model is infeasible";
    case XRV_INF_OR_UNBD: return "Model is infeasible or unbounded";
    case XRV_UNBOUNDED: return "Model is unbounded";
    case XRV_CUTOFF: return "Objective cutoff reached: no solution better than the cutoff";
    case XRV_ITERATION_LIMIT: return "Iteration limit reached";
    case XRV_NODE_LIMIT: return "Node limit reached";
    case XRV_TIME_LIMIT: return "Time limit reached";
    case XRV_SOLUTION_LIMIT: return "Solution limit reached";
    case XRV_INTERRUPTED: return "Solve interrupted";
    case XRV_NUMERIC: return "Solve ended by numerical trouble";
    case XRV_SUBOPTIMAL: return "Suboptimal solution (optimality tolerances not met)";
    case XRV_USER_OBJ_LIMIT: return "Objective limit reached";
    case XRV_MEM_LIMIT: return "Memory limit reached";
    default: return "Solve ended";
  }
}

// A model without columns: every row's activity is 0.
void solve_empty(const ModelStore &s, SolveResult &r) {
  bool feasible = true;
  for (int i = 0; i < s.numconstrs() && feasible; ++i) {
    const double rhs = s.rhs[i];
    switch (s.sense[i]) {
      case XRV_LESS_EQUAL: {
        feasible = 0 <= rhs;
        auto it = s.range_lo.find(i);
        if (it != s.range_lo.end()) feasible = feasible && it->second <= 0;
        break;
      }
      case XRV_GREATER_EQUAL: feasible = 0 >= rhs; break;
      default: feasible = rhs == 0; break;
    }
  }
  r.status = feasible ? XRV_OPTIMAL : XRV_INFEASIBLE;
  if (!feasible) return;
  r.solcount = 1;
  r.objval = r.objbound = r.objboundc = s.objcon;
  r.has_dual = true;
  r.pi.assign((size_t)s.numconstrs(), 0.0);
  r.slack.assign(s.rhs.begin(), s.rhs.end());
  r.pool.emplace_back();
  r.poolobj.push_back(s.objcon);
}

std::string engine_label(Engine e) {
  return e == Engine::SCIP ? "SCIP " + scip_version() : "HiGHS " + highs_version();
}

void log_header(SolveContext &ctx, const ModelStore &s, const Plan &plan) {
  const ModelKind &kind = plan.kind;
  std::string text = format("zuduroviv110 %d.%d.%d: model%s%s%s solved by %s", XRV_VERSION_MAJOR,
                            XRV_VERSION_MINOR, XRV_VERSION_TECHNICAL,
                            s.modelname.empty() ? "" : " '", s.modelname.c_str(),
                            s.modelname.empty() ? "" : "'", engine_label(plan.engine).c_str());
  if (!plan.why.empty()) text += " (for " + plan.why + ")";
  text += "\n";
  text += format("  %d rows, %d columns, %lld nonzeros", s.numconstrs(), s.numvars(),
                 (long long)s.numnzs());
  if (kind.mip)
    text += format("; %d integer (%d binary), %d semi-continuous columns",
                   kind.num_int + kind.num_bin, kind.num_bin, kind.num_semi);
  if (kind.qp)
    text += format("; %zu quadratic objective terms%s", s.qobj.size(), plan.squares ? " (a sum of squares)" : "");
  if (s.numqconstrs() > 0) text += format("; %d quadratic constraints", s.numqconstrs());
  if (s.numsos() > 0) text += format("; %d SOS constraints", s.numsos());
  text += "\n";
  ctx.log(text);
}

void log_summary(SolveContext &ctx, const SolveResult &r) {
  std::string text = format("\nSolved in %.2f seconds: %.0f simplex iterations", r.runtime,
                            r.itercount);
  if (r.baritercount > 0) text += format(", %.0f barrier iterations", r.baritercount);
  if (r.is_mip) text += format(", %.0f nodes", r.nodecount);
  text += "\n";
  text += status_text(r.status);
  if (r.solcount > 0) {
    text += format(": objective %.10e", r.objval);
    if (r.is_mip)
      text += r.mipgap < XRV_INFINITY
                  ? format(", bound %.10e, gap %.4f%%", r.objbound, 100.0 * r.mipgap)
                  : format(", bound %.10e, gap infinite", r.objbound);
  }
  text += "\n";
  ctx.log(text);
}

void apply_cutoff(SolveResult &r, const XRVenv *env, int sense) {
  const double cutoff = env->getd(param_ids().Cutoff);
  if (!(cutoff > -XRV_INFINITY && cutoff < XRV_INFINITY) || r.solcount == 0) return;
  size_t keep = 0;
  for (size_t k = 0; k < r.pool.size(); ++k)
    if ((r.poolobj[k] - cutoff) * sense <= 0) {
      r.pool[keep] = std::move(r.pool[k]);
      r.poolobj[keep] = r.poolobj[k];
      ++keep;
    }
  if (keep == 0) {
    if (r.status == XRV_OPTIMAL) r.status = XRV_CUTOFF;
    const bool mip = r.is_mip;
    const double iters = r.itercount, bar = r.baritercount, nodes = r.nodecount;
    const int status = r.status;
    r.clear();
    r.status = status;
    r.is_mip = mip;
    r.itercount = iters;
    r.baritercount = bar;
    r.nodecount = nodes;
    r.objval = sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
    r.objbound = r.objboundc = -r.objval;
  } else {
    r.pool.resize(keep);
    r.poolobj.resize(keep);
    r.solcount = (int)keep;
    r.x = r.pool[0];
    r.objval = r.poolobj[0];
  }
}

// QCP duals (QCPDual 1).  SCIP reports none.  For a convex continuous QCP
// solved to optimality they are those of the convex QP in which every
// quadratic constraint is replaced by its linearization at the solution x*:
// both problems have the same KKT conditions at x*.  That QP goes to
// HiGHS, quietly; its row duals are Pi (linear rows) and QCPi (the
// linearized rows), its column duals RC, all in the library's convention.
// The linearization of l'x + x'Qx (sense) rhs at x* is
// (l + (Q + Q')x*)'x (sense) rhs + x*'Qx*.
void qcp_duals(const SolveJob &job, const Plan &plan, int sense) {
  const ModelStore &s = *job.store;
  SolveResult &r = *job.result;
  const ParamIds &P = param_ids();
  if (job.env->geti(P.QCPDual) == 0 || plan.kind.mip || plan.nonconvex || !plan.units.empty() ||
      s.numqconstrs() == 0 || r.status != XRV_OPTIMAL || r.solcount == 0)
    return;
  std::string why;
  if (plan.kind.qp && objective_convexity(s, job.env->getd(P.PSDTol), &why) != 0) return;
  const std::vector<double> &x = r.x;
  ModelStore d = s;
  d.qconstrs.clear();
  d.qcnames.resize(0);
  d.iisqconstrforce.clear();
  d.qctag.clear();
  for (const QConstrData &q : s.qconstrs) {
    std::vector<double> grad((size_t)s.numvars(), 0.0);
    for (size_t k = 0; k < q.lind.size(); ++k) grad[q.lind[k]] += q.lval[k];
    double xqx = 0;
    for (size_t k = 0; k < q.q.size(); ++k) {
      const int a = q.q.row[k], b = q.q.col[k];
      const double v = q.q.val[k];
      grad[a] += v * x[b];
      grad[b] += v * x[a];
      xqx += v * x[a] * x[b];
    }
    std::vector<int> ind;
    std::vector<double> val;
    for (int j = 0; j < s.numvars(); ++j)
      if (grad[j] != 0.0) {
        ind.push_back(j);
        val.push_back(grad[j]);
      }
    d.append_row((int)ind.size(), ind.data(), val.data(), q.sense, q.rhs + xqx, nullptr);
  }
  XRVenv quiet(job.env->params);
  quiet.params.num[P.OutputFlag] = 0;
  SolveResult dr;
  Plan dp;
  dp.kind = model_kind(d);
  if (highs_solve_derived(job, d, quiet, dp, sense, dr) != 0 || dr.status != XRV_OPTIMAL || !dr.has_dual)
    return;
  const int m = s.numconstrs();
  r.has_dual = true;
  r.pi.assign(dr.pi.begin(), dr.pi.begin() + m);
  r.qcpi.assign(dr.pi.begin() + m, dr.pi.end());
  r.rc = dr.rc;
}

}  // namespace

void trim_pool(SolveResult &r, const XRVenv *env, int sense) {
  const ParamIds &P = param_ids();
  const size_t cap = (size_t)std::max(1, env->geti(P.PoolSolutions));
  const double gap = env->getd(P.PoolGap), gapabs = env->getd(P.PoolGapAbs);
  if (r.pool.empty()) return;
  size_t keep = 1;
  const double best = r.poolobj[0];
  for (size_t k = 1; k < r.pool.size() && keep < cap; ++k) {
    const double worse = (r.poolobj[k] - best) * sense;
    if (gapabs < XRV_INFINITY && worse > gapabs) continue;
    if (gap < XRV_INFINITY && worse > gap * std::fabs(best)) continue;
    if (keep != k) {
      r.pool[keep] = std::move(r.pool[k]);
      r.poolobj[keep] = r.poolobj[k];
    }
    ++keep;
  }
  r.pool.resize(keep);
  r.poolobj.resize(keep);
  r.solcount = (int)keep;
}

int solve_single(const SolveJob &job) {
  XRVmodel *model = job.model;
  ModelStore &s = *job.store;
  XRVenv *env = job.env;
  SolveResult &r = *job.result;
  const ParamIds &P = param_ids();
  r.clear();

  Plan plan;
  if (int rc = decide_route(model, s, env, plan)) return rc;
  if (plan.engine == Engine::SCIP) {
    std::string why;
    if (!scip_available(&why))
      return fail(model, XRV_ERROR_NOT_SUPPORTED,
                  "This model needs the SCIP engine (for " + plan.why +
                      "), which could not be loaded: " + why);
  }
  r.is_mip = plan.kind.mip || s.numsos() > 0;

  SolveContext ctx;
  ctx.model = model;
  ctx.store = &s;
  ctx.env = env;
  ctx.cb = model->cb;
  ctx.usrdata = model->cb_usrdata;
  ctx.cancel = job.cancel;
  ctx.stop_pass = job.stop_pass;
  ctx.mip = r.is_mip || plan.engine == Engine::SCIP;  // SCIP always searches a tree
  ctx.sense = s.modelsense == XRV_MAXIMIZE ? -1 : 1;
  ctx.numvars = s.numvars();
  ctx.cbvars = std::min(model->vis_vars, ctx.numvars);
  ctx.pool_cap = (size_t)std::max(1, env->geti(P.PoolSolutions));
  const double bestbd = env->getd(P.BestBdStop);
  ctx.has_bestbd = ctx.mip && bestbd > -XRV_INFINITY && bestbd < XRV_INFINITY;
  ctx.bestbd_stop = bestbd;
  SignalGuard sigint(model->sigint_armed.exchange(false));
  ctx.sigint = sigint.active();
  ctx.time_limit = env->getd(P.TimeLimit);

  ctx.call_polling();
  if (job.log_frame) log_header(ctx, s, plan);

  int rc = 0;
  if (s.numvars() == 0 && s.numqconstrs() == 0 && s.numsos() == 0) {
    solve_empty(s, r);
  } else if (plan.engine == Engine::SCIP) {
    rc = scip_solve_checked(job, ctx, plan);
  } else {
    rc = highs_solve(job, ctx, plan);
    std::string why;
    if (rc == 0 && !ctx.gave_up.empty() && !scip_available(&why)) {
      // HiGHS's answer is not taken, and no engine is left to give one.
      ctx.flush_log();
      r.clear();
      return fail(model, XRV_ERROR_NOT_SUPPORTED,
                  "This model needs the SCIP engine (HiGHS " + ctx.gave_up + "), which could not be loaded: " + why);
    }
    if (rc == 0 && !ctx.gave_up.empty()) {
      ctx.flush_log();
      ctx.log("HiGHS " + ctx.gave_up + ": solving with SCIP\n");
      const bool is_mip = r.is_mip;
      r.clear();
      r.is_mip = is_mip;
      plan.engine = Engine::SCIP;
      plan.why = ctx.gave_up;
      ctx.mip = true;  // SCIP searches a tree
      rc = scip_solve_checked(job, ctx, plan);
    }
  }
  ctx.flush_log();
  if (rc) return rc;

  if (plan.engine == Engine::SCIP) qcp_duals(job, plan, ctx.sense);
  apply_cutoff(r, env, ctx.sense);
  r.runtime = ctx.elapsed();
  r.work = r.runtime;
  if (job.log_frame) log_summary(ctx, r);
  return 0;
}

}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVoptimize(XRVmodel *model) {
  if (int rc = check_model(model)) return rc;
  int rc;
  {
    SolveClaim claim(model);
    if (!claim.claimed())
      return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "The model is already being solved");
    if (int urc = model_update(model)) return urc;
    model->result.clear();
    SolveJob job;
    job.model = model;
    job.store = &model->store;
    job.env = model->env;
    job.result = &model->result;
    rc = solve_model(job);
    // The request has been served (or came too late): it does not carry over.
    model->terminate_requested.store(false);
  }
  // The result file, written once the solve is over (ResultFile).
  if (rc == 0) write_result_file(model);
  return rc;
}

int XRVreset(XRVmodel *model, int clearall) {
  if (int rc = check_model(model)) return rc;
  if (model->solving.load())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "Cannot reset a model while it is being solved");
  model->result.clear();
  if (clearall) {
    // Starts, hints, branching priorities, lazy flags and partitions.
    ModelStore &s = model->store;
    s.start.clear();
    s.pstart.clear();
    s.dstart.clear();
    s.varhintval.clear();
    s.varhintpri.clear();
    s.branchpriority.clear();
    s.partition.clear();
    s.lazy.clear();
  }
  return 0;
}

}  // extern "C"
