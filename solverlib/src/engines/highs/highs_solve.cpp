// Solving: XRVoptimize hands the model to HiGHS in one bulk pass, runs it,
// maps its status and copies the results into the model's SolveResult;
// XRVreset discards them.
//
// Status choices worth knowing:
//  - OPTIMAL needs a primal feasible solution; an LP whose duals miss the
//    tolerances is SUBOPTIMAL, one without a feasible point NUMERIC.
//  - The engine reports node and improving-solution limits alike; the
//    limit that was reached decides between NODE_LIMIT and SOLUTION_LIMIT.
//  - A stop asked by terminate, Ctrl-C or the callback is INTERRUPTED; a
//    stop by BestBdStop, or the engine reaching BestObjStop, USER_OBJ_LIMIT.
//  - Cutoff is applied to the result: an optimum worse than it gives CUTOFF
//    and no solution, and solutions worse than it are dropped.
//  - Engine failures without a usable answer are NUMERIC, never OPTIMAL.
//
// Results: Slack is rhs minus the row's activity for every sense (so it is
// >= 0 for a satisfied '<' row and <= 0 for a satisfied '>' row).  Pi is the
// change of the objective per unit increase of the right-hand side, RC is
// c - A'Pi, both in the user's objective sense.  FarkasDual (InfUnbdInfo)
// is a vector y, y_i >= 0 on rows used at their lower side and <= 0 on rows
// used at their upper side, such that y'Ax >= y'b holds for every x meeting
// the rows while max y'Ax over the variable bounds is y'b - FarkasProof, with
// FarkasProof > 0: together a proof that no x meets both.
#include "engines/highs/highs_model.h"
#include "store/model_checks.h"
#include "params/param_table.h"
#include "solve/solve_callback.h"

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

double user_value(double v) {
  if (v >= kHighsInf) return XRV_INFINITY;
  if (v <= -kHighsInf) return -XRV_INFINITY;
  return v;
}

int map_status(HighsModelStatus ms, const SolveContext &ctx, const Highs &h, bool primal_ok,
               bool dual_ok, bool mip) {
  switch (ms) {
    case HighsModelStatus::kOptimal:
      if (!primal_ok) return XRV_NUMERIC;
      return (mip || dual_ok) ? XRV_OPTIMAL : XRV_SUBOPTIMAL;
    case HighsModelStatus::kInfeasible: return XRV_INFEASIBLE;
    case HighsModelStatus::kUnboundedOrInfeasible: return XRV_INF_OR_UNBD;
    case HighsModelStatus::kUnbounded: return XRV_UNBOUNDED;
    case HighsModelStatus::kObjectiveBound: return XRV_CUTOFF;
    case HighsModelStatus::kObjectiveTarget: return XRV_USER_OBJ_LIMIT;
    case HighsModelStatus::kTimeLimit: return XRV_TIME_LIMIT;
    case HighsModelStatus::kIterationLimit: return XRV_ITERATION_LIMIT;
    case HighsModelStatus::kSolutionLimit: {
      HighsInt max_nodes = kHighsIInf;
      h.getOptionValue("mip_max_nodes", max_nodes);
      if (max_nodes < kHighsIInf && h.getInfo().mip_node_count >= max_nodes) return XRV_NODE_LIMIT;
      return XRV_SOLUTION_LIMIT;
    }
    case HighsModelStatus::kInterrupt:
    case HighsModelStatus::kHighsInterrupt:
      return ctx.stop.load() == (int)StopReason::BestBound ? XRV_USER_OBJ_LIMIT : XRV_INTERRUPTED;
    case HighsModelStatus::kMemoryLimit: return XRV_MEM_LIMIT;
    default: return XRV_NUMERIC;
  }
}

// Row activities A x from the row store.
std::vector<double> activities(const ModelStore &s, const std::vector<double> &x) {
  std::vector<double> act((size_t)s.numconstrs(), 0.0);
  for (int i = 0; i < s.numconstrs(); ++i) {
    double a = 0;
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) a += s.rval[k] * x[s.rind[k]];
    act[i] = a;
  }
  return act;
}

int col_basis(HighsBasisStatus b) {
  switch (b) {
    case HighsBasisStatus::kBasic: return XRV_BASIC;
    case HighsBasisStatus::kUpper: return XRV_NONBASIC_UPPER;
    case HighsBasisStatus::kZero: return XRV_SUPERBASIC;
    default: return XRV_NONBASIC_LOWER;
  }
}

// A Farkas certificate from the engine's dual ray (see the top of the file);
// the ray's sign is not fixed, so both orientations are tried.
bool farkas_certificate(const HighsLp &lp, const std::vector<double> &ray, std::vector<double> &y,
                        double &proof) {
  const int m = lp.num_row_, n = lp.num_col_;
  double scale = 0;
  for (double v : ray) scale = std::max(scale, std::fabs(v));
  if (scale == 0) return false;
  const double tiny = 1e-9 * scale;
  const HighsSparseMatrix &a = lp.a_matrix_;
  for (double sgn : {1.0, -1.0}) {
    y.assign((size_t)m, 0.0);
    double beta = 0;
    bool ok = true;
    for (int i = 0; i < m && ok; ++i) {
      const double l = sgn * ray[i];
      if (std::fabs(l) <= tiny) continue;
      const double side = l > 0 ? lp.row_lower_[i] : lp.row_upper_[i];
      if (std::isinf(side)) ok = false;
      y[i] = l;
      beta += l * side;
    }
    if (!ok) continue;
    double maxv = 0;
    for (int j = 0; j < n && ok; ++j) {
      double d = 0;
      for (HighsInt p = a.start_[j]; p < a.start_[j + 1]; ++p) d += a.value_[p] * y[a.index_[p]];
      if (std::fabs(d) <= tiny) continue;
      const double bound = d > 0 ? lp.col_upper_[j] : lp.col_lower_[j];
      if (std::isinf(bound)) ok = false;
      maxv += d * bound;
    }
    if (ok && beta - maxv > 1e-9 * std::max(1.0, std::fabs(beta))) {
      proof = beta - maxv;
      return true;
    }
  }
  return false;
}

// A model without columns: every row's activity is 0.
void solve_empty(XRVmodel *model, SolveResult &r) {
  const ModelStore &s = model->store;
  bool feasible = true;
  for (int i = 0; i < s.numconstrs() && feasible; ++i) {
    double lo, up;
    row_bounds(s, i, lo, up);
    feasible = lo <= 0 && 0 <= up;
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

void log_header(SolveContext &ctx, const ModelStore &s, const ModelKind &kind) {
  std::string text = format("zuduroviv110 %d.%d.%d: solving model%s%s%s\n", XRV_VERSION_MAJOR,
                            XRV_VERSION_MINOR, XRV_VERSION_TECHNICAL,
                            s.modelname.empty() ? "" : " '", s.modelname.c_str(),
                            s.modelname.empty() ? "" : "'");
  text += format("  %d rows, %d columns, %lld nonzeros", s.numconstrs(), s.numvars(),
                 (long long)s.numnzs());
  if (kind.mip)
    text += format("; %d integer (%d binary), %d semi-continuous columns",
                   kind.num_int + kind.num_bin, kind.num_bin, kind.num_semi);
  if (kind.qp) text += format("; %zu quadratic objective terms", s.qobj.size());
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
      text += format(", bound %.10e, gap %.4f%%", r.objbound, 100.0 * std::min(r.mipgap, 1e98));
  }
  text += "\n";
  ctx.log(text);
}

}  // namespace

}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVoptimize(XRVmodel *model) {
  if (int rc = check_model(model)) return rc;
  SolveClaim claim(model);
  if (!claim.claimed())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "The model is already being solved");
  if (int rc = model_update(model)) return rc;
  model->result.clear();
  ModelStore &s = model->store;
  const ModelKind kind = model_kind(s);
  if (int rc = check_engine_support(model, kind, false)) return rc;

  const ParamIds &P = param_ids();
  XRVenv *env = model->env;
  SolveResult &r = model->result;
  r.is_mip = kind.mip;

  SolveContext ctx;
  ctx.model = model;
  ctx.cb = model->cb;
  ctx.usrdata = model->cb_usrdata;
  ctx.mip = kind.mip;
  ctx.sense = s.modelsense == XRV_MAXIMIZE ? -1 : 1;
  ctx.numvars = s.numvars();
  ctx.obj = &s.obj;
  ctx.objcon = s.objcon;
  ctx.pool_cap = (size_t)std::max(1, env->geti(P.PoolSolutions));
  const double bestbd = env->getd(P.BestBdStop);
  ctx.has_bestbd = kind.mip && bestbd > -XRV_INFINITY && bestbd < XRV_INFINITY;
  ctx.bestbd_stop = bestbd;
  SignalGuard sigint(model->sigint_armed.exchange(false));
  ctx.sigint = sigint.active();

  ctx.call_polling();
  log_header(ctx, s, kind);

  if (s.numvars() == 0) {
    solve_empty(model, r);
  } else {
    HighsModel hm;
    if (int rc = build_engine_model(model, kind, false, hm)) return rc;
    Highs h;
    h.setOptionValue("output_flag", false);
    ctx.attach(h);
    apply_engine_options(model, kind, h);
    if (h.passModel(std::move(hm)) == HighsStatus::kError) {
      ctx.flush_log();
      return fail(model, XRV_ERROR_INVALID_ARGUMENT,
                  ctx.last_error.empty() ? std::string("The engine refused the model data")
                                         : "The engine refused the model data: " + ctx.last_error);
    }
    if (model->terminate_requested.load() || (ctx.sigint && SignalGuard::tripped()) ||
        ctx.stop.load() != 0) {
      // Asked to stop before the engine started.
      r.status = XRV_INTERRUPTED;
    } else if (model->env->getd(param_ids().TimeLimit) <= 0.0) {
      // No time at all: the model is handed over, and the limit is reached
      // before the engine can start.
      r.status = XRV_TIME_LIMIT;
      r.objval = ctx.sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
      r.objbound = r.objboundc = -r.objval;
      r.mipgap = XRV_INFINITY;
    } else {
      apply_warm_start(model, kind, h);
      h.run();
      ctx.flush_log();
      const HighsInfo &info = h.getInfo();
      const HighsSolution &sol = h.getSolution();
      const bool primal_ok = sol.value_valid && info.primal_solution_status == kSolutionStatusFeasible;
      const bool dual_ok = sol.dual_valid && info.dual_solution_status == kSolutionStatusFeasible;
      r.status = map_status(h.getModelStatus(), ctx, h, primal_ok, dual_ok, kind.mip);
      // The engine reports -1 for a count it did not keep.
      auto count = [](HighsInt c) { return c > 0 ? (double)c : 0.0; };
      r.itercount = count(info.simplex_iteration_count) + count(info.crossover_iteration_count) +
                    count(info.qp_iteration_count);
      r.baritercount = count(info.ipm_iteration_count);
      r.nodecount = kind.mip ? (double)std::max<int64_t>(info.mip_node_count, 0) : 0.0;
      const double no_best = ctx.sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
      r.objval = no_best;
      r.objbound = r.objboundc = -no_best;
      if (primal_ok && (int)sol.col_value.size() == s.numvars()) {
        r.solcount = 1;
        r.x = sol.col_value;
        r.objval = info.objective_function_value;
        const std::vector<double> act =
            (!kind.mip && (int)sol.row_value.size() == s.numconstrs()) ? sol.row_value
                                                                       : activities(s, r.x);
        r.slack.resize((size_t)s.numconstrs());
        for (int i = 0; i < s.numconstrs(); ++i) r.slack[i] = s.rhs[i] - act[i];
      }
      if (kind.mip) {
        r.objbound = r.objboundc = user_value(info.mip_dual_bound);
        r.mipgap = r.solcount > 0 ? user_value(info.mip_gap) : XRV_INFINITY;
        if (r.status == XRV_OPTIMAL) r.mipgap = std::max(0.0, r.mipgap);
      } else if (r.status == XRV_OPTIMAL) {
        r.objbound = r.objboundc = r.objval;
      }
      if (!kind.mip && r.solcount > 0 && sol.dual_valid) {
        r.has_dual = true;
        r.pi = sol.row_dual;
        r.rc = sol.col_dual;
      }
      const HighsBasis &basis = h.getBasis();
      if (!kind.mip && basis.valid && (int)basis.col_status.size() == s.numvars() &&
          (int)basis.row_status.size() == s.numconstrs()) {
        r.has_basis = true;
        r.vbasis.resize((size_t)s.numvars());
        r.cbasis.resize((size_t)s.numconstrs());
        for (int j = 0; j < s.numvars(); ++j) r.vbasis[j] = col_basis(basis.col_status[j]);
        for (int i = 0; i < s.numconstrs(); ++i)
          r.cbasis[i] = basis.row_status[i] == HighsBasisStatus::kBasic ? XRV_BASIC
                                                                          : XRV_NONBASIC_LOWER;
      }
      // Certificates of infeasibility and unboundedness, when asked for.
      if (env->geti(P.InfUnbdInfo) && !kind.mip && !kind.qp) {
        if (r.status == XRV_INFEASIBLE || r.status == XRV_INF_OR_UNBD) {
          bool has = false;
          std::vector<double> ray((size_t)s.numconstrs());
          if (h.getDualRay(has, ray.data()) != HighsStatus::kError && has) {
            HighsLp lp = h.getLp();  // the engine may hold its matrix row-wise
            lp.ensureColwise();
            if (farkas_certificate(lp, ray, r.farkasdual, r.farkasproof)) {
              r.has_farkas = true;
              r.status = XRV_INFEASIBLE;  // the certificate proves it
            }
          }
        } else if (r.status == XRV_UNBOUNDED) {
          bool has = false;
          std::vector<double> ray((size_t)s.numvars());
          if (h.getPrimalRay(has, ray.data()) != HighsStatus::kError && has) {
            double slope = 0;
            for (int j = 0; j < s.numvars(); ++j) slope += s.obj[j] * ray[j];
            if (slope * ctx.sense > 0)
              for (double &v : ray) v = -v;
            r.has_ray = true;
            r.unbdray = std::move(ray);
          }
        }
        ctx.flush_log();
      }
      // The solution pool: the final solution first, then earlier
      // incumbents, best first, within PoolGap / PoolGapAbs of the best.
      if (r.solcount > 0) {
        r.pool.push_back(r.x);
        r.poolobj.push_back(r.objval);
        if (kind.mip) {
          std::lock_guard<std::mutex> lock(ctx.sol_mu);
          auto &imp = ctx.improving;
          if (!imp.empty() && std::fabs(imp.back().first - r.objval) <= 1e-9 * (1 + std::fabs(r.objval)))
            imp.pop_back();
          const double gap = env->getd(P.PoolGap), gapabs = env->getd(P.PoolGapAbs);
          for (auto it = imp.rbegin(); it != imp.rend() && r.pool.size() < ctx.pool_cap; ++it) {
            const double worse = (it->first - r.objval) * ctx.sense;
            if (gapabs < XRV_INFINITY && worse > gapabs) continue;
            if (gap < XRV_INFINITY && worse > gap * std::fabs(r.objval)) continue;
            r.pool.push_back(std::move(it->second));
            r.poolobj.push_back(it->first);
          }
        }
        r.solcount = (int)r.pool.size();
      }
    }
  }

  // Cutoff: solutions worse than it do not count.
  const double cutoff = env->getd(P.Cutoff);
  if (cutoff > -XRV_INFINITY && cutoff < XRV_INFINITY && r.solcount > 0) {
    size_t keep = 0;
    for (size_t k = 0; k < r.pool.size(); ++k)
      if ((r.poolobj[k] - cutoff) * ctx.sense <= 0) {
        r.pool[keep] = std::move(r.pool[k]);
        r.poolobj[keep] = r.poolobj[k];
        ++keep;
      }
    if (keep == 0) {
      if (r.status == XRV_OPTIMAL) r.status = XRV_CUTOFF;
      const bool mip = r.is_mip;
      const double runtime = r.runtime, iters = r.itercount, bar = r.baritercount,
                   nodes = r.nodecount;
      const int status = r.status;
      r.clear();
      r.status = status;
      r.is_mip = mip;
      r.itercount = iters;
      r.baritercount = bar;
      r.nodecount = nodes;
      r.runtime = runtime;
      r.objval = ctx.sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
    } else {
      r.pool.resize(keep);
      r.poolobj.resize(keep);
      r.solcount = (int)keep;
    }
  }

  r.runtime = ctx.elapsed();
  r.work = r.runtime;
  log_summary(ctx, r);
  // The request has been served (or came too late): it does not carry over.
  model->terminate_requested.store(false);
  return 0;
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
