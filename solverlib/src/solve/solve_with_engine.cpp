// One engine solve with its fallbacks, the last level of the solve path
// (optimize.cpp lists them all): one routing decision, one engine solve and
// the steps that settle or replace its answer, then the results completed.
//
// The steps, in the order they run.  The checks that need an engine's own
// model and run live inside that engine and are listed here with their
// file; what passes from one engine to the other is decided and run here
// alone (run_engines), on the EngineOutcome the engine returns
// (engine_outcome.h).  No verdict an engine cannot stand behind is
// reported: where the engine a step needs is missing, the solve ends in an
// error or an honest status (NUMERIC, INF_OR_UNBD, a limit).
//
//  route (solve/routing.cpp)
//    when:   every solve.
//    proves: which engine takes the model; one neither takes is refused,
//            and a model for SCIP without SCIP loadable is an error.
//    costs:  a pass over the model.
//  empty model (here, solve_empty)
//    when:   no columns, quadratic constraints or SOS constraints.
//    proves: OPTIMAL or INFEASIBLE from the rows' sides (activities 0).
//    costs:  a pass over the rows.
//  HiGHS (engines/highs/highs_solve.cpp, highs_solve), inside it:
//   free row (highs_solve.cpp)
//    when:   a continuous QP without rows.
//    proves: nothing; the engine's QP solver answers such QPs right only
//            with a row.
//    costs:  one free row, not reported.
//   huge bounds first (highs_huge_bounds.cpp)
//    when:   a column bound of magnitude 1e15 or more.
//    proves: the relaxation without them answers the model when its point
//            lies within them; otherwise the model as given, its solution
//            checked beyond rounding and an INFEASIBLE certified by a
//            checked Farkas certificate (else NUMERIC or INF_OR_UNBD).
//    costs:  up to two solves and a certificate check.
//   MIP values beyond the engine (highs_solve.cpp)
//    when:   a MIP (units' forms included) with a row side or bound of
//            1e20 or more beyond zero.
//    proves: nothing: asks for SCIP (hand-over below).
//    costs:  nothing.
//   confirmation without presolve (highs_run.cpp)
//    when:   INFEASIBLE or INF_OR_UNBD from a solve with presolve.
//    proves: the verdict of a solve without presolve, which is reported.
//    costs:  one more solve.
//   MIP verdict settling (highs_mip_verdict.cpp)
//    when:   a MILP's INFEASIBLE or INF_OR_UNBD.
//    proves: UNBOUNDED by a checked ray of the LP relaxation and a checked
//            point; INFEASIBLE by a feasibility MIP.
//    costs:  one LP; one MIP without objective where a ray exists.
//   QP ray proof or request for SCIP (highs_qp_ray.cpp, highs_solve.cpp)
//    when:   a continuous QP ended OPTIMAL with primal and dual objectives
//            apart, UNBOUNDED, at the QP iteration cap or NUMERIC.
//    proves: UNBOUNDED by a checked direction of descent and a feasible
//            point; otherwise no answer: asks for SCIP.
//    costs:  one LP (and a feasibility check).
//   MIP polish (highs_polish.cpp)
//    when:   a MIP solution that misses a row by more than FeasibilityTol.
//    proves: the polished point meets the user's tolerances (else the
//            point stays and OPTIMAL becomes SUBOPTIMAL).
//    costs:  one LP with the integer columns fixed.
//  hand-over to SCIP (here, hand_over_to_scip)
//    when:   HiGHS asked for another engine.
//    proves: SCIP's answer replaces HiGHS's, which is dropped; without
//            SCIP loadable, the error "This model needs the SCIP engine
//            (HiGHS ...), which could not be loaded".
//    costs:  a whole SCIP solve (with its steps below).
//  SCIP (solve/unbounded_check.cpp, scip_solve_checked, around
//  engines/scip/scip_solve.cpp, scip_solve):
//   boxed solves (solve/unbounded_check.cpp)
//    when:   columns without a finite bound (solves with a callback: only
//            the check that an OPTIMAL is a point of the model).
//    proves: OPTIMAL and UNBOUNDED from growing boxes, SCIP's own answer
//            tested by them (else SUBOPTIMAL or NUMERIC).
//    costs:  a boxed solve per tenfold growth (solve_with_engine again).
//   huge bounds first (engines/scip/scip_huge_bounds.cpp, scip_solve.cpp)
//    when:   a column bound of magnitude 1e15 or more.
//    proves: as for HiGHS: the relaxation's answer where it holds, else
//            the model as given.
//    costs:  up to two solves.
//   retry without presolve (scip_solve.cpp)
//    when:   SCIP failed in its solve with presolve on.
//    proves: the answer of the solve without presolve; a second failure
//            ends NUMERIC.
//    costs:  one more solve.
//   confirmation of INFEASIBLE (engines/scip/scip_confirm.cpp)
//    when:   INFEASIBLE from a solve with presolve.
//    proves: the verdict of a solve without presolve (its solution, its
//            limit, or NUMERIC when it fails).
//    costs:  one more solve.
//   general-constraint polish (engines/scip/scip_polish.cpp)
//    when:   a solution that misses a general constraint by more than the
//            user's tolerances.
//    proves: the polished point meets them (else SUBOPTIMAL).
//    costs:  one quiet solve with the integer columns fixed.
//   callback solutions (solve/callback_solutions.cpp, from the SCIP
//   plug-in in engines/scip/scip_plugins.cpp)
//    when:   the callback hands in a solution with open entries.
//    proves: the completed point by a small HiGHS MIP with the given values
//            fixed (or leaves the entries to SCIP).
//    costs:  a MIP of at most SubMIPNodes nodes per solution.
//  results (here)
//   complete_results: Slack and QCSlack from X (below).
//   QCP duals (qcp_duals)
//    when:   QCPDual 1 and a SCIP optimum of a convex continuous QCP.
//    proves: the duals of the QP linearized at the optimum (same KKT
//            conditions).
//    costs:  one quiet HiGHS solve.
//   cutoff (apply_cutoff), runtime, summary line.
//
// What every engine leaves in the SolveResult:
//  - status, objective (±infinity without a solution), bound and gap;
//  - X and the pool (best first; pool[0] is X), its objective values;
//  - what only it knows: duals, basis, rays, and the rows' activities where
//    it reports them (engine_act);
//  - counts: simplex/LP iterations, barrier iterations, nodes.
// The driver completes what follows from X alike for every engine
// (complete_results): Slack is rhs minus the row's activity for every sense
// (>= 0 for a satisfied '<' row, <= 0 for a satisfied '>' row), the
// engine's activities where it gave them; QCSlack likewise, from X.
// The driver applies Cutoff (solutions worse than it do not count; an
// optimum worse than it gives CUTOFF), sets Runtime and writes the header
// (with the engine chosen and why) and the summary lines.
#include "solve/solve_job.h"

#include "engines/highs/highs_engine.h"
#include "engines/scip/scip_engine.h"
#include "params/param_table.h"
#include "solve/engine_outcome.h"
#include "solve/routing.h"
#include "solve/solve_callback.h"
#include "solve/subsolve.h"
#include "solve/unbounded_check.h"
#include "store/activities.h"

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
  r.pool.emplace_back();
  r.poolobj.push_back(s.objcon);
}

// What both engines would compute alike from X: Slack, rhs minus the row's
// activity (the engine's own activities where it reports them), and QCSlack.
void complete_results(const ModelStore &s, SolveResult &r) {
  std::vector<double> act;
  act.swap(r.engine_act);
  if (r.solcount == 0 || (int)r.x.size() != s.numvars()) return;
  const int m = s.numconstrs(), nq = s.numqconstrs();
  if ((int)act.size() != m) act = row_activities(s, m, r.x.data());
  r.slack.resize((size_t)m);
  for (int i = 0; i < m; ++i) r.slack[i] = s.rhs[i] - act[i];
  r.qcslack.resize((size_t)nq);
  for (int i = 0; i < nq; ++i) {
    const QConstrData &q = s.qconstrs[i];
    r.qcslack[i] = q.rhs - qrow_activity(q, r.x.data());
  }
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
  r.filter_pool([&](size_t k) { return (r.poolobj[k] - cutoff) * sense <= 0; });
  if (r.pool.empty()) {
    const int status = r.status == XRV_OPTIMAL ? XRV_CUTOFF : r.status;
    r.clear_keeping_work();
    r.status = status;
    r.objval = sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
    r.objbound = r.objboundc = -r.objval;
  } else {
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

// The hand-over step: HiGHS gave up on the model (`reason`), and SCIP
// solves it from scratch.  HiGHS's answer is not taken; without SCIP no
// engine is left to give one, and the solve fails.
EngineOutcome hand_over_to_scip(const SolveJob &job, SolveContext &ctx, Plan &plan,
                                const std::string &reason) {
  SolveResult &r = *job.result;
  ctx.flush_log();
  std::string why;
  if (!scip_available(&why)) {
    r.clear();
    return EngineOutcome::done(fail(job.model, XRV_ERROR_NOT_SUPPORTED,
                                    "This model needs the SCIP engine (HiGHS " + reason +
                                        "), which could not be loaded: " + why));
  }
  ctx.log("HiGHS " + reason + ": solving with SCIP\n");
  const bool is_mip = r.is_mip;
  r.clear();
  r.is_mip = is_mip;
  plan.engine = Engine::SCIP;
  plan.why = reason;
  ctx.mip = true;  // SCIP searches a tree
  return EngineOutcome::done(scip_solve_checked(job, ctx, plan));
}

// The engine the plan chose, then the steps its outcome asks for (the
// table at the top of the file).  The SCIP engine never asks for another.
int run_engines(const SolveJob &job, SolveContext &ctx, Plan &plan) {
  EngineOutcome out = plan.engine == Engine::SCIP
                          ? EngineOutcome::done(scip_solve_checked(job, ctx, plan))
                          : highs_solve(job, ctx, plan);
  if (out.rc == 0 && out.wants_other_engine()) out = hand_over_to_scip(job, ctx, plan, out.reason);
  return out.rc;
}

}  // namespace

void trim_pool(SolveResult &r, const XRVenv *env, int sense) {
  const ParamIds &P = param_ids();
  const size_t cap = (size_t)std::max(1, env->geti(P.PoolSolutions));
  const double gap = env->getd(P.PoolGap), gapabs = env->getd(P.PoolGapAbs);
  if (r.pool.empty()) return;
  const double best = r.poolobj[0];
  r.filter_pool(
      [&](size_t k) {
        const double worse = (r.poolobj[k] - best) * sense;
        return k == 0 || !((gapabs < XRV_INFINITY && worse > gapabs) ||
                           (gap < XRV_INFINITY && worse > gap * std::fabs(best)));
      },
      cap);
}

int solve_with_engine(const SolveJob &job) {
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
  ctx.sigint = job.sigint;
  ctx.time_limit = env->getd(P.TimeLimit);

  ctx.call_polling();
  if (job.log_frame) log_header(ctx, s, plan);

  int rc = 0;
  if (s.numvars() == 0 && s.numqconstrs() == 0 && s.numsos() == 0)
    solve_empty(s, r);
  else
    rc = run_engines(job, ctx, plan);
  ctx.flush_log();
  if (rc) return rc;

  complete_results(s, r);
  if (plan.engine == Engine::SCIP) qcp_duals(job, plan, ctx.sense);
  apply_cutoff(r, env, ctx.sense);
  r.runtime = ctx.elapsed();
  r.work = r.runtime;
  if (job.log_frame) log_summary(ctx, r);
  return 0;
}

}  // namespace xrv
