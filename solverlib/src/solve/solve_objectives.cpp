// Objectives that no engine takes as they are: several objectives and
// piecewise-linear objective terms: the third level of the solve path
// (optimize.cpp lists them all).  solve_objectives sends a store holding
// either here; everything else goes straight to solve_with_engine.
//
// Rules a maintainer must know:
//  - The work happens on one copy of the store (the derived store): its
//    piecewise-linear terms become columns t_j (pwl_objective.h), each in
//    its term's units (f_j = scale_j t_j + slope_j x_j + shift_j: t_j at
//    cost scale_j, x_j's cost plus slope_j; a linear term has no t_j), and
//    its objective is replaced before each solve.  Results are mapped back to the original columns and
//    rows; added columns and rows never show.  ObjVal and the pool's
//    objectives are each point's own objective (own_objective), never the
//    columns t_j, which the engines hold to their tolerances only; a bound
//    beyond it is moved to it.
//  - Several objectives are solved by priority, highest first.  Objectives
//    of one priority are blended: sum of weight_k * objective_k, in the
//    model's sense.  After a priority level, each of its objectives with a
//    nonzero weight is kept, in every later level, within
//    max(ObjNAbsTol, ObjNRelTol * |value|) of the value it had at that
//    level's solution, both in the model's units (a row; a quadratic row
//    for objective 0 with quadratic terms; where its costs are all below 1,
//    or the largest is one no row may hold, divided by the power of two
//    that brings the largest to [0.5, 1), side and tolerance alike, so
//    that the engine's feasibility tolerance does not swallow a level of
//    small costs, nor the engine refuse large ones).  Objective 0 is the primary
//    objective (linear, quadratic and piecewise-linear parts).
//  - Each level is one engine solve (solve_with_engine), warm-started from the
//    previous level's solution: its values as a MIP start, its basis
//    (added rows basic) for an LP.  The lazy constraints the callback
//    added in earlier levels are rows of each later one.  TimeLimit covers all levels together
//    (the optimize's deadline, SolveJob::deadline); a pass with an
//    environment of its own also stops at that environment's TimeLimit.
//  - The driver stops at the first level that does not end optimal; its
//    status is the result's.  A later level called infeasible (or
//    infeasible or unbounded) ends SUBOPTIMAL with the solution of the level
//    before, which is a point of it.  Each level's optimum passes the checks
//    of every answer (engine_solve.h), the move of a single column among
//    them: a level that maximized a column bounded at 5.5e10 was answered
//    at 0 with a gap of 0.  A level the callback stopped
//    (XRVcbstoponemultiobj) ends as it stands and the next one starts from
//    its solution; a callback that asks the whole solve to stop ends it.
//    After each level the callback is called at MULTIOBJ.  The result keeps that level's solution, or
//    the previous level's when it has none, except after INFEASIBLE,
//    INF_OR_UNBD and UNBOUNDED.  ObjVal is the value of objective 0 (with
//    its quadratic and piecewise-linear terms); ObjNVal gives each
//    objective's value.  A model with several objectives has no duals or
//    basis in its result.
#include "solve/pwl_objective.h"
#include "solve/solvable_values.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"
#include "solve/subsolve.h"

#include "params/param_table.h"
#include "store/activities.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

namespace xrv {

namespace {

// Cuts the vectors of a derived solve's result to the original model.
void map_back(SolveResult &r, int n, int m, int nq) {
  auto cut = [](auto &v, int len) {
    if ((int)v.size() > len) v.resize((size_t)len);
  };
  cut(r.x, n);
  cut(r.rc, n);
  cut(r.vbasis, n);
  cut(r.unbdray, n);
  for (auto &p : r.pool) cut(p, n);
  cut(r.pi, m);
  cut(r.slack, m);
  cut(r.cbasis, m);
  cut(r.farkasdual, m);
  cut(r.qcpi, nq);
  cut(r.qcslack, nq);
  // An IIS of the derived store is not one of the model.
  r.has_iis = false;
}

// Objective 0 of the model at a point of the derived store: its linear and
// quadratic terms and constant in the model's own columns, and each
// piecewise-linear term's value at the point (pwl_terms_value): the
// reported point's own objective, whatever the derived columns t_j hold
// (an engine keeps them to its tolerances only).
double own_objective(const ModelStore &orig, const std::vector<PwlTerm> &terms, const std::vector<double> &x,
                     double tol) {
  const int n0 = std::min(orig.numvars(), (int)x.size());
  double v = orig.objcon;
  for (int j = 0; j < n0; ++j) v += orig.obj[(size_t)j] * x[(size_t)j];
  v += quad_value(orig.qobj, x.data());
  return v + pwl_terms_value(terms, x.data(), tol);
}

// The objective values of a derived solve's result made the points' own
// (own_objective); a bound beyond the objective is moved to it.
void own_objective_values(SolveResult &r, const ModelStore &orig, const std::vector<PwlTerm> &terms,
                          double tol, int sense) {
  if (r.solcount == 0 || r.x.empty()) return;
  for (size_t k = 0; k < r.pool.size(); ++k) r.poolobj[k] = own_objective(orig, terms, r.pool[k], tol);
  r.objval = own_objective(orig, terms, r.x, tol);
  if ((r.objval - r.objbound) * sense < 0) r.objbound = r.objval;
  if ((r.objval - r.objboundc) * sense < 0) r.objboundc = r.objval;
  if (r.is_mip) r.mipgap = SolveResult::gap_of(r.objval, r.objbound);
}

// A solve with a piecewise-linear objective and one objective.
int solve_pwl(const SolveJob &job) {
  const ModelStore &orig = *job.store;
  ModelStore s = orig;
  const int dir = s.modelsense == XRV_MAXIMIZE ? -1 : 1;
  const std::vector<PwlTerm> terms = expand_pwl_objective(s, dir);
  add_pwl_costs(terms, 1.0, s.obj, &s.objcon);
  SolveJob sub = job;
  sub.store = &s;
  if (int rc = solve_with_engine(sub)) return rc;
  own_objective_values(*job.result, orig, terms, job.env->getd(param_ids().FeasibilityTol), dir);
  map_back(*job.result, orig.numvars(), orig.numconstrs(), orig.numqconstrs());
  return 0;
}

struct Objective {
  int index;
  int priority;
  double weight, abstol, reltol;
};

double dot(const std::vector<double> &c, const std::vector<double> &x) {
  double v = 0.0;
  const size_t n = std::min(c.size(), x.size());
  for (size_t j = 0; j < n; ++j) v += c[j] * x[j];
  return v;
}

// The units of the row that keeps an objective at its level: where the
// largest magnitude of its costs (linear, and quadratic where given) is
// below 1, or a coefficient no row may hold (kRefusedValue and more, as
// the rows of the model: solvable_values.h; costs may be larger), the
// power of two that puts it in [0.5, 1), else 1 (the row in the model's
// units, where the engine's tolerance is finer).
double kept_row_scale(const std::vector<double> &c, const QuadTerms *q) {
  double big = 0.0;
  for (double v : c) big = std::max(big, std::fabs(v));
  if (q)
    for (double v : q->val) big = std::max(big, std::fabs(v));
  if (!(big > 0.0) || (big >= 1.0 && big < kRefusedValue)) return 1.0;
  int e = 0;
  std::frexp(big, &e);
  return std::ldexp(1.0, e);
}

bool ends_without_solution(int status) {
  return status == XRV_INFEASIBLE || status == XRV_INF_OR_UNBD || status == XRV_UNBOUNDED;
}

int solve_multiobjective(const SolveJob &job) {
  XRVmodel *model = job.model;
  XRVenv *env = job.env;
  const ModelStore &orig = *job.store;
  const int n0 = orig.numvars(), m0 = orig.numconstrs(), q0 = orig.numqconstrs();
  const int sense = orig.modelsense == XRV_MAXIMIZE ? -1 : 1;

  std::vector<Objective> objs;
  for (int k = 0; k < (int)orig.objn.size(); ++k) {
    const ObjectiveN &o = orig.objn[k];
    objs.push_back({k, o.priority, o.weight, o.abstol, o.reltol});
  }
  std::map<int, std::vector<Objective>, std::greater<int>> levels;
  for (const Objective &o : objs) levels[o.priority].push_back(o);

  // The piecewise-linear terms of objective 0 are minimized or maximized as
  // its weight says, in its level and in the rows that keep it later.
  const int dir0 = !objs.empty() && objs[0].weight < 0 ? -sense : sense;

  ModelStore s = orig;
  s.objn.clear();
  const std::vector<PwlTerm> terms = expand_pwl_objective(s, dir0);
  const int n = s.numvars();

  // Dense coefficients and constants of every objective over the derived
  // columns; objective 0 holds the piecewise-linear columns.
  std::vector<std::vector<double>> coef(objs.size());
  std::vector<double> constant(objs.size());
  for (size_t k = 0; k < objs.size(); ++k) {
    auto &c = coef[k];
    c.assign((size_t)n, 0.0);
    if (k == 0) {
      std::copy(orig.obj.begin(), orig.obj.end(), c.begin());
      constant[k] = orig.objcon;
      add_pwl_costs(terms, 1.0, c, &constant[k]);
    } else {
      const auto &src = orig.objn[k].coef;
      std::copy(src.begin(), src.begin() + std::min(src.size(), (size_t)n0), c.begin());
      constant[k] = orig.objn[k].constant;
    }
  }
  const QuadTerms q = orig.qobj;

  SolveResult &r = *job.result;
  r.clear();
  SolveResult level, kept;
  bool have_kept = false;
  double iters = 0, bariters = 0, nodes = 0;
  bool mip = false;
  const auto started = std::chrono::steady_clock::now();
  int status = XRV_OPTIMAL;
  size_t done = 0;
  // What the callback sees of the passes (MULTIOBJ) and may stop
  // (XRVcbstoponemultiobj).
  MultiObjRun run;
  run.passes = (int)levels.size();
  run.stop.reset(new std::atomic<bool>[levels.size()]);
  run.level_of.assign(objs.size(), 0);
  {
    int k = 0;
    for (auto &lv : levels) {
      run.stop[k] = false;
      for (const Objective &o : lv.second) run.level_of[(size_t)o.index] = k;
      ++k;
    }
  }
  struct RunScope {
    XRVmodel *m;
    ~RunScope() { m->mo_run.store(nullptr); }
  } run_scope{model};
  model->mo_run.store(&run);
  SolveContext mctx;
  mctx.model = model;
  mctx.store = &orig;
  mctx.env = env;
  mctx.cb = model->cb;
  mctx.usrdata = model->cb_usrdata;
  mctx.sense = sense;
  mctx.numvars = mctx.cbvars = std::min(n0, model->vis_vars);
  int objs_done = 0, sols_found = 0;
  // The lazy constraints of every level so far: each later level holds
  // them (SolveJob::lazy_rows).
  std::vector<SideRow> lazy;
  // step: several objectives
  for (auto &lv : levels) {
    const auto &members = lv.second;
    // The level's blended objective.
    std::fill(s.obj.begin(), s.obj.end(), 0.0);
    s.objcon = 0.0;
    s.qobj.clear();
    std::string which;
    for (const Objective &o : members) {
      for (int j = 0; j < n; ++j) s.obj[j] += o.weight * coef[o.index][j];
      s.objcon += o.weight * constant[o.index];
      if (o.index == 0)
        for (size_t t = 0; t < q.size(); ++t) {
          s.qobj.row.push_back(q.row[t]);
          s.qobj.col.push_back(q.col[t]);
          s.qobj.val.push_back(o.weight * q.val[t]);
        }
      which += (which.empty() ? "" : ", ") + std::to_string(o.index);
    }
    env_log(env, format("\nMulti-objective: priority %d, objective%s %s (level %zu of %zu)\n", lv.first,
                        members.size() > 1 ? "s" : "", which.c_str(), done + 1, levels.size()));
    SolveJob sub = job;
    sub.store = &s;
    sub.result = &level;
    sub.lazy_rows = &lazy;
    // A pass with an environment of its own (XRVgetmultiobjenv) runs with
    // that environment's parameters.
    if (XRVenv *pass_env = multiobj_pass_env(model, (int)done); pass_env != model->env) sub.env = pass_env;
    run.current.store((int)done);
    sub.stop_pass = &run.stop[done];
    if (int rc = solve_with_engine(sub)) return rc;
    iters += level.itercount;
    bariters += level.baritercount;
    nodes += level.nodecount;
    mip = mip || level.is_mip;
    // A pass the callback stopped ends as it stands: the next one starts
    // from its solution (if it found one).
    const bool stopped_by_callback = run.stop[done].load();
    ++done;
    status = level.status;
    if (done > 1 && have_kept && (status == XRV_INFEASIBLE || status == XRV_INF_OR_UNBD)) {
      // The solution of the level before meets every row of this one (its
      // objectives kept at their values): the level has a point, and the
      // engine's verdict is wrong.  That solution is the answer, unproven.
      env_log(env, "Warning: the level is called infeasible, but the solution of the level before is a point "
                   "of it: reported as suboptimal\n");
      status = XRV_SUBOPTIMAL;
    }
    objs_done += (int)members.size();
    sols_found += level.solcount;
    if (level.solcount > 0) {
      kept = level;
      have_kept = true;
    }
    if (mctx.cb) {
      CbInfo in;
      in.mo_objcnt = objs_done;
      in.mo_solcnt = sols_found;
      if (have_kept && (int)kept.x.size() >= mctx.cbvars) in.mo_sol = kept.x.data();
      mctx.on_report(XRV_CB_MULTIOBJ, in);
      if (mctx.stop.load() != 0) {
        status = XRV_INTERRUPTED;
        break;
      }
    }
    if (status != XRV_OPTIMAL && !stopped_by_callback) break;
    if (done == levels.size()) break;
    if (level.solcount == 0) continue;

    // Keep each objective of the level near its value, then warm-start the
    // next level from this solution.
    const std::vector<double> &x = level.x;
    const int rows_before = s.numconstrs();
    for (const Objective &o : members) {
      if (o.weight == 0.0) continue;
      const auto &c = coef[o.index];
      const bool with_q = o.index == 0 && q.size() > 0;
      const double z = dot(c, x) + constant[o.index] + (with_q ? quad_value(q, x.data()) : 0.0);
      const double tol = std::max(o.abstol, o.reltol * std::fabs(z));
      const int d = o.weight > 0 ? sense : -sense;  // +1: minimized in this level
      const char sn = d > 0 ? XRV_LESS_EQUAL : XRV_GREATER_EQUAL;
      // The row in the objective's own scale (kept_row_scale), its side and
      // tolerance converted alike: the level is solved with its costs
      // scaled, and a row of costs of 1e-9 in the model's units let the
      // engine's feasibility tolerance drop the whole level.
      const double unit = kept_row_scale(c, with_q ? &q : nullptr);
      const double rhs = (z - constant[o.index] + (d > 0 ? tol : -tol)) / unit;
      std::vector<int> ind;
      std::vector<double> val;
      for (int j = 0; j < n; ++j)
        if (c[j] != 0.0) ind.push_back(j), val.push_back(c[j] / unit);
      if (with_q) {
        QConstrData qc;
        qc.lind = ind;
        qc.lval = val;
        qc.q = q;
        for (double &v : qc.q.val) v /= unit;
        qc.sense = sn;
        qc.rhs = rhs;
        s.qconstrs.push_back(std::move(qc));
        s.qcnames.names.emplace_back();
      } else {
        s.append_row((int)ind.size(), ind.data(), val.data(), sn, rhs, nullptr);
      }
    }
    s.start = x;
    if (level.has_basis && (int)level.vbasis.size() == n && (int)level.cbasis.size() == rows_before) {
      s.vbasis = level.vbasis;
      s.cbasis = level.cbasis;
      s.cbasis.resize((size_t)s.numconstrs(), XRV_BASIC);
    } else {
      s.vbasis.clear();
      s.cbasis.clear();
    }
  }

  if (have_kept && !ends_without_solution(status)) {
    r = std::move(kept);
  } else {
    r = std::move(level);
    r.clear();
  }
  r.status = status;
  r.is_mip = mip;
  r.itercount = iters;
  r.baritercount = bariters;
  r.nodecount = nodes;
  // The objective of the result is objective 0, each point's own
  // (own_objective).
  const double feastol = env->getd(param_ids().FeasibilityTol);
  for (size_t k = 0; k < r.pool.size(); ++k) r.poolobj[k] = own_objective(orig, terms, r.pool[k], feastol);
  map_back(r, n0, m0, q0);
  // Duals and bases belong to the derived solves, not to the model.
  r.has_dual = r.has_basis = r.has_ray = r.has_farkas = false;
  r.pi.clear(), r.rc.clear(), r.qcpi.clear(), r.vbasis.clear(), r.cbasis.clear();
  r.unbdray.clear(), r.farkasdual.clear();
  if (r.solcount > 0 && !r.pool.empty()) {
    r.x = r.pool[0];
    r.objval = r.poolobj[0];
  } else {
    r.objval = sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
  }
  const bool optimal = status == XRV_OPTIMAL && r.solcount > 0;
  r.objbound = r.objboundc = optimal ? r.objval : -r.objval;
  if (r.solcount == 0) r.objbound = r.objboundc = sense > 0 ? -XRV_INFINITY : XRV_INFINITY;
  r.mipgap = optimal ? 0.0 : XRV_INFINITY;
  r.runtime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  r.work = r.runtime;
  return 0;
}

}  // namespace

int solve_objectives(const SolveJob &job) {
  const ModelStore &s = *job.store;
  if (int rc = refuse_unsolvable_values(job.model, s)) return rc;
  const int rc = s.objn.size() > 1    ? solve_multiobjective(job)
                 : !s.pwlobj.empty() ? solve_pwl(job)
                                     : solve_with_engine(job);
  return rc ? rc : refuse_infinite_objective_value(job.model, *job.result);
}

}  // namespace xrv
