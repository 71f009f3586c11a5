// Irreducible inconsistent subsystems: XRVcomputeIIS.
//
// The members a subsystem is made of: the finite bounds of the columns (a
// binary's are 0 and 1), the linear rows, the quadratic rows, the SOS and the
// general constraints; the columns' types are part of every subsystem, the
// objectives of none: the computation takes one copy of the model without
// them (without_objective), and every search below sees only that copy and
// subsystems of it.  IIS*Force 1 keeps a member in every subsystem tried,
// 0 keeps it out of all of them.
//
//  1. The engine's IIS search over the LP relaxation of the linear rows and
//     bounds (highs_lp_iis).  For an LP with no member forced in, its answer
//     is the IIS (IISMinimal 1 unless the search was cut short).  For any
//     other model an infeasible relaxation gives the first subsystem (the
//     start): the members it names and the forced ones, infeasible for the
//     model too, whose points are points of the relaxation.  Otherwise the
//     start is the whole model.
//  2. SCIP's IIS finder over the start (scip_iis.cpp), where it takes the
//     model (no member forced in, no semi-continuous columns), without the
//     bounds the start's rows imply (leave_out_implied: the same points).
//     Its subsystem counts once a feasibility solve of the library finds it
//     infeasible; one that has a point is dropped (SCIP deletes rows after
//     its search that it takes for leftovers: of 4x + 6y = -3 over free
//     integers it kept nothing).  The solutions of its sub-solves are kept:
//     points of subsystems with members left out.  Then, where its pass was
//     cheap, once more over its subsystem, deciding the bounds of columns
//     that are not binary as well (its first pass decides none).
//  3. Otherwise the start, which a feasibility solve must find infeasible
//     (else there is no IIS to find).  Where the library's own solves cannot
//     decide it but SCIP showed it infeasible, the subsystem rests on SCIP's
//     word and is not minimal (IISMinimal 0).
//  4. A deletion filter over the members not yet shown needed: a point that
//     meets every member of the subsystem but one (by the point checker's
//     rules) shows that one needed, and so does such a point made from it by
//     moving one column of the row it misses onto the row's side (the
//     Certifier), so SCIP's points and every try's point spare tries.
//     Members are left out in blocks that double while the subsystem stays
//     infeasible without them, and start again from one where it does not;
//     a block whose absence makes it feasible is halved and tried again half
//     by half, and a single member whose absence makes it feasible is
//     needed.  From SCIP's subsystem (nearly irreducible) each member is
//     tried alone instead.  Each try is a feasibility solve of the
//     subsystem (no objective; the first feasible point ends it) through the
//     library's own solve path, on a model of its own: the deadline
//     (TimeLimit from the start of XRVcomputeIIS), terminate and Ctrl-C stop
//     it, and the callback gets IIS points while it runs and after each
//     try.  A subsystem is feasible only at a point the point checker
//     accepts, infeasible only when the solve says INFEASIBLE (or
//     INF_OR_UNBD: without an objective nothing is unbounded).
// With every member shown needed (by a try or a point) the subsystem is
// irreducible (IISMinimal 1): it is infeasible, and without any one member
// that is not forced it is feasible (leaving members out of a feasible
// system keeps it feasible, so a point of a larger subsystem still holds).
// A try left undecided (a failed solve, a node limit) keeps its member, and
// a stop (the time limit, terminate, Ctrl-C) ends the computation: the
// subsystem found so far is the answer, infeasible but not known to be
// irreducible (IISMinimal 0); stopped before any infeasible subsystem is
// known it is an error, unless SCIP's finder had one (on its word, as in 3).
// The filter's solves are counted in the log at the end of every run.
// Each solve searches at most max(10^4, ten times the nodes of the largest
// solve decided so far) nodes (SCIP's finder ten times that in all): leaving
// a bound out can leave integer columns without bounds under an equation
// without integer points (4x + 6y = -3), where the engines' search does not
// end (HiGHS branched on such a three-column model until any time limit).
#include "engines/highs/highs_engine.h"
#include "engines/highs/highs_model.h"
#include "engines/scip/scip_engine.h"
#include "params/param_table.h"
#include "solve/point_check.h"
#include "solve/routing.h"
#include "solve/solvable_values.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"
#include "store/activities.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace xrv {
namespace {

enum class Part : char { LB, UB, Row, QRow, SOS, Gen };

struct Member {
  Part part;
  int index;
};

int force_of(const std::vector<int> &f, int i) { return (size_t)i < f.size() ? f[(size_t)i] : -1; }

// Every member the subsystems may hold (forced out: none of them).
struct Members {
  std::vector<Member> all;
  std::vector<char> forced;   // per member: forced in
  bool forced_out = false;    // some member is kept out
  bool any_forced_in() const { return std::find(forced.begin(), forced.end(), 1) != forced.end(); }
};

// Per bound (lower, upper) of each column and per row of the store: its
// member in M, or -1.
struct MemberIndex {
  std::vector<int> lb, ub, row;
  MemberIndex(const ModelStore &s, const Members &M)
      : lb((size_t)s.numvars(), -1), ub((size_t)s.numvars(), -1), row((size_t)s.numconstrs(), -1) {
    for (size_t k = 0; k < M.all.size(); ++k) {
      const Member &e = M.all[k];
      if (e.part == Part::LB) lb[(size_t)e.index] = (int)k;
      if (e.part == Part::UB) ub[(size_t)e.index] = (int)k;
      if (e.part == Part::Row) row[(size_t)e.index] = (int)k;
    }
  }
};

Members list_members(const ModelStore &s) {
  Members M;
  auto add = [&M](Part p, int i, int force) {
    if (force == 0) {
      M.forced_out = true;
      return;
    }
    M.all.push_back({p, i});
    M.forced.push_back(force == 1);
  };
  for (int i = 0; i < s.numconstrs(); ++i) add(Part::Row, i, force_of(s.iisconstrforce, i));
  for (int j = 0; j < s.numvars(); ++j) {
    double lo, up;
    s.column_bounds(j, &lo, &up);
    if (lo > -XRV_INFINITY) add(Part::LB, j, force_of(s.iislbforce, j));
    if (up < XRV_INFINITY) add(Part::UB, j, force_of(s.iisubforce, j));
  }
  for (int i = 0; i < s.numqconstrs(); ++i) add(Part::QRow, i, force_of(s.iisqconstrforce, i));
  for (int i = 0; i < s.numsos(); ++i) add(Part::SOS, i, force_of(s.iissosforce, i));
  for (int i = 0; i < s.numgenconstrs(); ++i) add(Part::Gen, i, force_of(s.iisgenconstrforce, i));
  return M;
}

// The computation's copy of the model: the store without its objectives
// (linear, constant, quadratic, several, piecewise-linear terms), taken
// once, from which every subsystem is built.  An IIS does not depend on the
// objective, and no search may see one: HiGHS's elasticity filter judges
// its elastic LP infeasible by that LP's objective being positive, and the
// model's constant and quadratic terms stay in it (a negative constant or a
// non-convex objective: an infeasible LP taken for feasible, then a read
// past the subset's bound statuses, SIGSEGV).
ModelStore without_objective(const ModelStore &s) {
  ModelStore d = s;
  std::fill(d.obj.begin(), d.obj.end(), 0.0);
  d.objcon = 0.0;
  d.qobj.clear();
  d.qobj_cert = {};
  d.objn.clear();
  d.pwlobj.clear();
  d.modelsense = XRV_MINIMIZE;
  return d;
}

// The store `s` (without objectives) restricted to the members that `in`
// marks, into `d`: a bound left out is infinite (a binary without one of
// its bounds is an integer column), a row left out has no side, the other
// elements left out are removed.
void build_subsystem(const ModelStore &s, const Members &M, const std::vector<char> &in, ModelStore &d) {
  const int n = s.numvars();
  std::vector<char> lb((size_t)n, 0), ub((size_t)n, 0), row((size_t)s.numconstrs(), 0);
  std::vector<char> qrow((size_t)s.numqconstrs(), 0), sos((size_t)s.numsos(), 0),
      gen((size_t)s.numgenconstrs(), 0);
  for (size_t k = 0; k < M.all.size(); ++k) {
    if (!in[k]) continue;
    const Member &e = M.all[k];
    switch (e.part) {
      case Part::LB: lb[(size_t)e.index] = 1; break;
      case Part::UB: ub[(size_t)e.index] = 1; break;
      case Part::Row: row[(size_t)e.index] = 1; break;
      case Part::QRow: qrow[(size_t)e.index] = 1; break;
      case Part::SOS: sos[(size_t)e.index] = 1; break;
      case Part::Gen: gen[(size_t)e.index] = 1; break;
    }
  }
  d = s;
  for (int j = 0; j < n; ++j) {
    if (lb[(size_t)j] && ub[(size_t)j]) continue;
    double lo, up;
    s.column_bounds(j, &lo, &up);
    if (d.vtype[(size_t)j] == XRV_BINARY) d.vtype[(size_t)j] = XRV_INTEGER;
    d.lb[(size_t)j] = lb[(size_t)j] ? lo : -XRV_INFINITY;
    d.ub[(size_t)j] = ub[(size_t)j] ? up : XRV_INFINITY;
  }
  for (int i = 0; i < s.numconstrs(); ++i) {
    if (row[(size_t)i]) continue;
    d.sense[(size_t)i] = XRV_LESS_EQUAL;
    d.rhs[(size_t)i] = XRV_INFINITY;
    d.range_lo.erase(i);
  }
  const auto left_out = [](std::vector<char> in_set) {
    for (char &c : in_set) c = !c;
    return in_set;
  };
  d.erase_qconstrs(left_out(qrow));
  d.erase_sos(left_out(sos));
  d.erase_genconstrs(left_out(gen));
}

// The solve callback of a feasibility solve when the IIS computation has a
// callback: the solve's progress reaches it as IIS points (throttled as
// every progress report is), and its stops stop the solve.
int forward_progress(XRVmodel *, void *, int where, void *usrdata) {
  SolveContext *iis = static_cast<SolveContext *>(usrdata);
  switch (where) {
    case XRV_CB_POLLING: case XRV_CB_PRESOLVE: case XRV_CB_SIMPLEX: case XRV_CB_BARRIER:
    case XRV_CB_MIP: case XRV_CB_MIPNODE:
      return iis->on_progress(where, CbInfo()) ? 1 : 0;
    default:
      return iis->stopping() ? 1 : 0;
  }
}

enum class Verdict { Feasible, Infeasible, Undecided, Stopped };

int leave_out_implied(ModelStore &s, const Members &M, std::vector<char> &in);

// Points that show members needed.  A point that meets every member of an
// infeasible subsystem but one, by the point checker's rules, is a point of
// the subsystem without that member: the member cannot go.  The check runs
// on the subsystem's own store, the member left out in place (rows and
// bounds) or on a copy (the other kinds).
class Certifier {
 public:
  Certifier(const ModelStore &s, const Members &M, const PointTolerances &tol)
      : s_(s), M_(M), tol_(tol), index_(s, M) {}

  // Marks in `needed` the members of `in` that x shows needed: the one x
  // alone misses, and, where that is a linear row, the bounds that x with
  // one column of the row moved onto the row's side misses alone (a point
  // of the subsystem without that bound).  The number newly marked.
  int certify(const std::vector<char> &in, std::vector<double> &x, std::vector<char> &needed) {
    if (built_in_ != in) build(in);
    const int k = sole_miss_built(x.data());
    if (k < 0) return 0;
    int shown = needed[(size_t)k] ? 0 : 1;
    needed[(size_t)k] = 1;
    const Member &e = M_.all[(size_t)k];
    if (e.part != Part::Row) return shown;
    const int i = e.index;
    // Each moved point costs a check of the whole subsystem.
    const double size = (double)s_.numnzs() + (double)s_.numvars() + 1.0;
    if ((double)(s_.rbeg[i + 1] - s_.rbeg[i]) * size > kRepairWork) return shown;
    double lo, up;
    row_sides(work_, i, &lo, &up);
    const double act = row_activity(work_, i, x.data());
    const bool below = act < lo;
    for (int64_t t = s_.rbeg[i]; t < s_.rbeg[i + 1]; ++t) {
      const int j = s_.rind[t];
      const double a = s_.rval[t];
      if (a == 0.0 || !std::isfinite(x[(size_t)j])) continue;
      const int lbk = at(index_.lb, j), ubk = at(index_.ub, j);
      const bool lb_open = lbk >= 0 && in[(size_t)lbk] && !needed[(size_t)lbk] && !M_.forced[(size_t)lbk];
      const bool ub_open = ubk >= 0 && in[(size_t)ubk] && !needed[(size_t)ubk] && !M_.forced[(size_t)ubk];
      if (!lb_open && !ub_open) continue;
      // x_j such that the row meets the side it misses.
      double v = x[(size_t)j] + ((below ? lo : up) - act) / a;
      const char t_j = s_.vtype[(size_t)j];
      if (t_j == XRV_BINARY || t_j == XRV_INTEGER) {
        const double r = std::round(v);
        if (std::fabs(r - v) > 1e-9 * std::max(1.0, std::fabs(v))) {
          // Past the side, into the row: up for a row missed from below
          // with a > 0, ...
          v = (below == (a > 0)) ? std::ceil(v) : std::floor(v);
        } else {
          v = r;
        }
      }
      const double was = x[(size_t)j];
      if (v == was) continue;
      x[(size_t)j] = v;
      const int k2 = sole_miss_built(x.data());
      x[(size_t)j] = was;
      if (k2 >= 0 && (k2 == lbk || k2 == ubk) && !needed[(size_t)k2]) {
        needed[(size_t)k2] = 1;
        ++shown;
      }
    }
    return shown;
  }

  // The member of `in` that x alone misses, or -1 (x misses none, or
  // several, or its miss is no member's: integrality).
  int sole_miss(const std::vector<char> &in, const double *x) {
    if (built_in_ != in) build(in);
    return sole_miss_built(x);
  }

 private:
  // sole_miss over the subsystem the work store holds.
  int sole_miss_built(const double *x) {
    const std::vector<char> &in = built_in_;
    const PointMiss pm = point_miss(work_, x, tol_);
    if (!pm) return -1;
    const int k = member_of(pm, x);
    if (k < 0 || !in[(size_t)k] || M_.forced[(size_t)k]) return -1;
    return meets_without(k, x) ? k : -1;
  }

  void build(const std::vector<char> &in) {
    build_subsystem(s_, M_, in, work_);
    built_in_ = in;
    kept_q_.clear();
    kept_sos_.clear();
    kept_gen_.clear();
    for (size_t k = 0; k < M_.all.size(); ++k) {
      if (!in[k]) continue;
      const Member &e = M_.all[k];
      if (e.part == Part::QRow) kept_q_.push_back((int)k);
      if (e.part == Part::SOS) kept_sos_.push_back((int)k);
      if (e.part == Part::Gen) kept_gen_.push_back((int)k);
    }
  }

  static int at(const std::vector<int> &v, int i) { return i >= 0 && (size_t)i < v.size() ? v[(size_t)i] : -1; }

  int member_of(const PointMiss &pm, const double *x) const {
    const std::string what = pm.what;
    if (what == "bound") {
      double lo, up;
      work_.column_bounds(pm.index, &lo, &up);
      return at(x[pm.index] < lo ? index_.lb : index_.ub, pm.index);
    }
    if (what == "row") return at(index_.row, pm.index);
    if (what == "quadratic row") return at(kept_q_, pm.index);
    if (what == "SOS constraint") return at(kept_sos_, pm.index);
    if (what == "general constraint") return at(kept_gen_, pm.index);
    return -1;
  }

  // Whether x meets the subsystem without member k.
  bool meets_without(int k, const double *x) {
    const Member &e = M_.all[(size_t)k];
    const size_t i = (size_t)e.index;
    switch (e.part) {
      case Part::LB:
      case Part::UB: {
        const char t = work_.vtype[i];
        const double lo = work_.lb[i], up = work_.ub[i];
        double clo, cup;
        work_.column_bounds(e.index, &clo, &cup);
        if (t == XRV_BINARY) work_.vtype[i] = XRV_INTEGER;
        work_.lb[i] = e.part == Part::LB ? -XRV_INFINITY : clo;
        work_.ub[i] = e.part == Part::UB ? XRV_INFINITY : cup;
        const bool ok = !point_miss(work_, x, tol_);
        work_.vtype[i] = t;
        work_.lb[i] = lo;
        work_.ub[i] = up;
        return ok;
      }
      case Part::Row: {
        const char sense = work_.sense[i];
        const double rhs = work_.rhs[i];
        auto it = work_.range_lo.find(e.index);
        const bool ranged = it != work_.range_lo.end();
        const double range = ranged ? it->second : 0.0;
        work_.sense[i] = XRV_LESS_EQUAL;
        work_.rhs[i] = XRV_INFINITY;
        if (ranged) work_.range_lo.erase(it);
        const bool ok = !point_miss(work_, x, tol_);
        work_.sense[i] = sense;
        work_.rhs[i] = rhs;
        if (ranged) work_.range_lo[e.index] = range;
        return ok;
      }
      default: {
        std::vector<char> in = built_in_;
        in[(size_t)k] = 0;
        ModelStore d;
        build_subsystem(s_, M_, in, d);
        return !point_miss(d, x, tol_);
      }
    }
  }

  // The work of the moved points of one row at most (terms times the size
  // of a check).
  static constexpr double kRepairWork = 5e7;
  const ModelStore &s_;
  const Members &M_;
  PointTolerances tol_;
  ModelStore work_;
  std::vector<char> built_in_;
  MemberIndex index_;                              // store index -> member
  std::vector<int> kept_q_, kept_sos_, kept_gen_;  // index in work_ -> member
};

class Filter {
 public:
  Filter(XRVmodel *model, const ModelStore &s, const Members &M, SolveContext &ctx, bool sigint)
      : model_(model), s_(s), M_(M), ctx_(ctx), sigint_(sigint),
        cert_(s, M, PointTolerances{model->env->getd(param_ids().FeasibilityTol),
                                    model->env->getd(param_ids().IntFeasTol)}) {
    const ParamIds &P = param_ids();
    ModelPtr sh(new XRVmodel());
    sh->env = env_copy_for_model(model->env, sh.get());
    ParamValues &p = sh->env->params;
    const ParamValues defaults;
    p.num[(size_t)P.OutputFlag] = 0;  // the IIS computation logs for its solves
    p.num[(size_t)P.SolutionLimit] = 1;
    p.num[(size_t)P.PoolSolutions] = 1;
    p.num[(size_t)P.LazyConstraints] = 0;
    p.num[(size_t)P.PreCrush] = 0;
    p.num[(size_t)P.QCPDual] = 0;
    // One thread per try unless the user asked for more: the engine's
    // workers cost more than they bring on subsystems this small (10^4
    // nodes over 4x + 6y = -3: 0.9 s on one thread, 33 s on eight).
    if (p.num[(size_t)P.Threads] == 0) p.num[(size_t)P.Threads] = 1;
    for (int k : {P.Cutoff, P.BestObjStop, P.BestBdStop}) p.num[(size_t)k] = defaults.num[(size_t)k];
    sh->env->sink = std::make_shared<LogSink>();
    if (model->cb) {
      sh->cb = forward_progress;
      sh->cb_usrdata = &ctx;
    }
    sh->solving.store(true);
    registry_add(sh.get(), Kind::Model);
    shadow_ = std::move(sh);
    tol_.feas = model->env->getd(P.FeasibilityTol);
    tol_.integrality = model->env->getd(P.IntFeasTol);
    user_nodes_ = model->env->getd(P.NodeLimit);
    needed_.assign(M_.all.size(), 0);
  }

  // True once the computation is to stop: terminate, Ctrl-C, the callback,
  // the deadline.
  bool stopped() {
    ctx_.stopping();
    if (ctx_.stop.load() == 0 && ctx_.time_left() <= 0) ctx_.request_stop(StopReason::TimeLimit);
    return ctx_.stop.load() != 0;
  }

  // The nodes a try may search: leaving a bound out can leave integer
  // columns without bounds under an equation without integer points, where
  // the engines' search does not end.
  double node_budget() const { return std::min(user_nodes_, std::max(kTryNodes, 10 * nodes_)); }

  // A job that solves `store` on the filter's own model (its parameters,
  // the computation's deadline, terminate and Ctrl-C).
  SolveJob job_for(ModelStore *store, SolveResult *r) const {
    SolveJob job;
    job.model = shadow_.get();
    job.store = store;
    job.env = shadow_->env;
    job.result = r;
    job.log_frame = false;
    job.cancel = &model_->terminate_requested;
    job.deadline = ctx_.deadline;
    job.sigint = sigint_;
    return job;
  }

  // A feasibility solve of the subsystem `in` marks, within the node budget.
  // A point it finds that misses one member of the subsystem being reduced
  // alone shows that member needed.
  Verdict test(const std::vector<char> &in) {
    if (stopped()) return Verdict::Stopped;
    XRVmodel *sh = shadow_.get();
    sh->env->params.num[(size_t)param_ids().NodeLimit] = node_budget();
    build_subsystem(s_, M_, in, sh->store);
    sh->vis_vars = sh->store.numvars();
    sh->vis_constrs = sh->store.numconstrs();
    sh->vis_qconstrs = sh->store.numqconstrs();
    sh->vis_sos = sh->store.numsos();
    sh->vis_genconstrs = sh->store.numgenconstrs();
    sh->errmsg.clear();
    SolveResult r;
    const int rc = solve_objectives(job_for(&sh->store, &r));
    ++solves;
    if (rc == 0 && (r.status == XRV_INFEASIBLE || r.status == XRV_INF_OR_UNBD || r.solcount > 0))
      nodes_ = std::max(nodes_, r.nodecount);
    if (stopped()) return Verdict::Stopped;
    if (rc) {
      last_error = sh->errmsg;
      return Verdict::Undecided;
    }
    if (r.solcount > 0 && (int)r.x.size() == sh->store.numvars() && !point_miss(sh->store, r.x.data(), tol_)) {
      if (in_) cert_.certify(*in_, r.x, needed_);
      return Verdict::Feasible;
    }
    if (r.status == XRV_INFEASIBLE || r.status == XRV_INF_OR_UNBD) return Verdict::Infeasible;
    if (r.status == XRV_TIME_LIMIT || r.status == XRV_INTERRUPTED) {
      if (ctx_.stop.load() == 0) ctx_.request_stop(StopReason::TimeLimit);
      return Verdict::Stopped;
    }
    last_error = r.status == XRV_NODE_LIMIT ? std::string("a try reached its node limit")
                                            : format("a feasibility solve ended with status %d", r.status);
    return Verdict::Undecided;
  }

  // A solve of the subsystem `set` without the bounds its rows imply
  // (leave_out_implied), which has the same points: found infeasible, the
  // smaller subsystem is `set`.  Found feasible, the subsystem is solved
  // again whole (the rule allows for no tolerance of the engines).
  Verdict test_reduced(ModelStore &store, std::vector<char> &set) {
    std::vector<char> fewer = set;
    if (leave_out_implied(store, M_, fewer) == 0) return test(set);
    const Verdict v = test(fewer);
    if (v == Verdict::Infeasible) set.swap(fewer);
    if (v != Verdict::Feasible) return v;
    return test(set);
  }

  // A point found elsewhere (one value per column) that may show members of
  // the subsystem `in` needed; the number it shows.
  int take_point(const std::vector<char> &in, std::vector<double> &x) { return cert_.certify(in, x, needed_); }

  // The filter over the members of `in` that are not forced in (nor shown
  // needed already), in blocks that double while leaving them out keeps
  // the subsystem infeasible and start again from one member where it
  // does not (a block found feasible is halved until its needed members
  // are found): a subsystem that is nearly irreducible costs about one try
  // per member, and long runs of members that can go about two tries per
  // doubling.  With `singly` (a subsystem expected to be nearly irreducible:
  // SCIP's) each member is tried alone: leaving out a block of members of
  // which one is needed gives a subsystem just short of infeasible, whose
  // point the engines took longest to find (39 s for a block of a 40 x 8
  // assignment's bounds, where each bound alone took under a second).
  void run(std::vector<char> &in, bool singly = false) {
    in_ = &in;
    std::vector<int> cand;
    for (size_t k = 0; k < M_.all.size(); ++k)
      if (in[k] && !M_.forced[k] && !needed_[k]) cand.push_back((int)k);
    report();
    if (singly) {
      for (size_t i = 0; i < cand.size() && !stopped_; ++i) leave_out(cand, i, i + 1);
    } else {
      size_t i = 0, block = 1;
      while (i < cand.size() && !stopped_) {
        const size_t b = std::min(cand.size(), i + block);
        const bool gone = leave_out(cand, i, b);
        block = gone ? 2 * block : 1;
        i = b;
      }
    }
    in_ = nullptr;
  }

  bool finished() const { return !stopped_ && !undecided_; }
  // Whether a try left members out (its subsystem found infeasible by a
  // solve of the library).
  bool shrunk() const { return shrunk_; }

  int solves = 0;
  std::string last_error;

 private:
  // Leaves the members cand[a, b) out of the subsystem where it stays
  // infeasible without them; true when they all went at once.  A block
  // that holds a member shown needed stays feasible without it: it is split
  // without a try.
  bool leave_out(const std::vector<int> &cand, size_t a, size_t b) {
    if (stopped_) return false;
    bool holds_needed = false, any = false;
    for (size_t k = a; k < b && !holds_needed; ++k) {
      holds_needed = needed_[(size_t)cand[k]];
      any = any || (*in_)[(size_t)cand[k]];
    }
    if (!any && !holds_needed) return true;
    if (!holds_needed) {
      std::vector<char> trial = *in_;
      for (size_t k = a; k < b; ++k) trial[(size_t)cand[k]] = 0;
      const Verdict v = test(trial);
      if (v == Verdict::Stopped) {
        stopped_ = true;
        return false;
      }
      if (v == Verdict::Infeasible) {
        in_->swap(trial);
        shrunk_ = true;
        report();
        return true;
      }
      if (b - a == 1) {
        if (v == Verdict::Feasible)
          needed_[(size_t)cand[a]] = 1;
        else
          undecided_ = true;
        report();
        return false;
      }
    } else if (b - a == 1) {
      return false;
    }
    const size_t mid = a + (b - a) / 2;
    leave_out(cand, a, mid);
    leave_out(cand, mid, b);
    return false;
  }

  // What the callback learns at an IIS point after each decided try (and
  // at those of the solves' progress in between): the subsystem's size so
  // far, and the members known to be in the IIS.
  void report() {
    int cmin = 0, cmax = 0, bmin = 0, bmax = 0;
    for (size_t k = 0; k < M_.all.size(); ++k) {
      if (!(*in_)[k]) continue;
      const bool bound = M_.all[k].part == Part::LB || M_.all[k].part == Part::UB;
      const bool sure = M_.forced[k] || needed_[k];
      (bound ? bmax : cmax) += 1;
      if (sure) (bound ? bmin : cmin) += 1;
    }
    CbInfo &in = ctx_.iis_info;
    in.iis_constrmin = cmin;
    in.iis_constrmax = in.iis_constrguess = cmax;
    in.iis_boundmin = bmin;
    in.iis_boundmax = in.iis_boundguess = bmax;
    ctx_.on_report(XRV_CB_IIS, in);
  }

  XRVmodel *model_;
  const ModelStore &s_;
  const Members &M_;
  SolveContext &ctx_;
  bool sigint_;
  ModelPtr shadow_;
  PointTolerances tol_;
  Certifier cert_;
  static constexpr double kTryNodes = 1e4;
  double user_nodes_ = XRV_INFINITY;  // NodeLimit
  double nodes_ = 0.0;                // of the largest decided solve
  std::vector<char> *in_ = nullptr;
  std::vector<char> needed_;          // shown needed by a point
  bool stopped_ = false, undecided_ = false, shrunk_ = false;
};

void size_iis(SolveResult &r, const ModelStore &s) {
  r.iis_lb.assign((size_t)s.numvars(), 0);
  r.iis_ub.assign((size_t)s.numvars(), 0);
  r.iis_constr.assign((size_t)s.numconstrs(), 0);
  r.iis_qconstr.assign((size_t)s.numqconstrs(), 0);
  r.iis_sos.assign((size_t)s.numsos(), 0);
  r.iis_genconstr.assign((size_t)s.numgenconstrs(), 0);
}

// A model whose every point is a point of its LP relaxation of rows and
// bounds, and back: no integer, semi-continuous or binary columns, no
// quadratic rows, SOS or general constraints.
bool is_lp(const ModelStore &s) {
  for (char t : s.vtype)
    if (t != XRV_CONTINUOUS) return false;
  return s.numqconstrs() == 0 && s.numsos() == 0 && s.numgenconstrs() == 0;
}

// The members of an IIS of the LP relaxation, with the forced ones; false
// when it names a bound that is no member (not a start to rely on).
bool members_of(const LpIis &li, const Members &M, const ModelStore &s, std::vector<char> &in) {
  in.assign(M.all.size(), 0);
  std::vector<char> lb_seen((size_t)s.numvars(), 0), ub_seen((size_t)s.numvars(), 0);
  for (size_t k = 0; k < M.all.size(); ++k) {
    const Member &e = M.all[k];
    bool named = false;
    switch (e.part) {
      case Part::LB: named = li.lb[(size_t)e.index]; lb_seen[(size_t)e.index] = 1; break;
      case Part::UB: named = li.ub[(size_t)e.index]; ub_seen[(size_t)e.index] = 1; break;
      case Part::Row: named = li.rows[(size_t)e.index]; break;
      default: break;
    }
    in[k] = named || M.forced[k];
  }
  for (int j = 0; j < s.numvars(); ++j)
    if ((li.lb[(size_t)j] && !lb_seen[(size_t)j]) || (li.ub[(size_t)j] && !ub_seen[(size_t)j])) return false;
  return true;
}

int stopped_before_found(XRVmodel *model, SolveContext &ctx) {
  if (ctx.stop.load() == (int)StopReason::TimeLimit)
    return fail(model, XRV_ERROR_DATA_NOT_AVAILABLE, "Time limit reached before an infeasible subsystem was found");
  return fail(model, XRV_ERROR_DATA_NOT_AVAILABLE,
              "IIS computation interrupted before an infeasible subsystem was found");
}

int feasible(XRVmodel *model, const Members &M) {
  if (M.forced_out)
    return fail(model, XRV_ERROR_IIS_NOT_INFEASIBLE,
                "Cannot compute an IIS: the model is feasible without the elements that IIS*Force keeps out "
                "of it");
  return fail(model, XRV_ERROR_IIS_NOT_INFEASIBLE, "Cannot compute an IIS of a feasible model");
}

// Leaves out of the subsystem `in` the bounds that its linear rows imply
// from its other bounds (over the other columns' bounds a row leaves a
// column no room beyond the bound; integer columns rounded): without them
// the subsystem has the same points.  Taken one at a time, each against
// the subsystem as the ones before left it (the rows' least and greatest
// activities kept up to date: finite parts and counts of infinite terms).
// The number left out.
int leave_out_implied(ModelStore &s, const Members &M, std::vector<char> &in) {
  const int n = s.numvars(), m = s.numconstrs();
  const MemberIndex idx(s, M);
  const std::vector<int> &lbm = idx.lb, &ubm = idx.ub, &rowm = idx.row;
  auto bounds = [&](int j, double *lo, double *up) {
    s.column_bounds(j, lo, up);
    if (lbm[(size_t)j] < 0 || !in[(size_t)lbm[(size_t)j]]) *lo = -XRV_INFINITY;
    if (ubm[(size_t)j] < 0 || !in[(size_t)ubm[(size_t)j]]) *up = XRV_INFINITY;
  };
  auto row_in = [&](int i) { return rowm[(size_t)i] >= 0 && in[(size_t)rowm[(size_t)i]]; };
  // Per row: the finite part of its least (greatest) activity and its
  // number of infinite terms.
  std::vector<double> least((size_t)m, 0.0), most((size_t)m, 0.0);
  std::vector<int> least_inf((size_t)m, 0), most_inf((size_t)m, 0);
  auto add_term = [&](int i, double v, double lo, double up, int sign) {
    if (v == 0.0) return;
    const double l = v > 0 ? lo : up, u = v > 0 ? up : lo;
    if (std::isfinite(l) && std::fabs(l) < XRV_INFINITY) least[(size_t)i] += sign * v * l;
    else least_inf[(size_t)i] += sign;
    if (std::isfinite(u) && std::fabs(u) < XRV_INFINITY) most[(size_t)i] += sign * v * u;
    else most_inf[(size_t)i] += sign;
  };
  for (int i = 0; i < m; ++i) {
    if (!row_in(i)) continue;
    for (int64_t q = s.rbeg[i]; q < s.rbeg[i + 1]; ++q) {
      double lo, up;
      bounds(s.rind[q], &lo, &up);
      add_term(i, s.rval[q], lo, up, 1);
    }
  }
  s.ensure_column_cache();
  const auto &cc = s.colcache;
  int left = 0;
  for (size_t k = 0; k < M.all.size(); ++k) {
    const Member &e = M.all[k];
    if (!in[k] || M.forced[k] || (e.part != Part::LB && e.part != Part::UB)) continue;
    const int j = e.index;
    const char t = s.vtype[(size_t)j];
    if (t == XRV_SEMICONT || t == XRV_SEMIINT) continue;
    const bool integral = t == XRV_BINARY || t == XRV_INTEGER;
    const bool upper = e.part == Part::UB;
    double blo, bup;
    bounds(j, &blo, &bup);
    bool implied = false;
    for (int64_t c = cc.beg[(size_t)j]; c < cc.beg[(size_t)j + 1] && !implied; ++c) {
      const int i = cc.row[(size_t)c];
      const double a = cc.val[(size_t)c];
      if (a == 0.0 || !row_in(i)) continue;
      double lo, up;
      row_sides(s, i, &lo, &up);
      // The other columns' least and greatest activity: the row's without
      // column j's term.
      const double lj = a > 0 ? blo : bup, uj = a > 0 ? bup : blo;
      const bool lj_inf = !(std::fabs(lj) < XRV_INFINITY), uj_inf = !(std::fabs(uj) < XRV_INFINITY);
      const int l_inf = least_inf[(size_t)i] - (lj_inf ? 1 : 0), u_inf = most_inf[(size_t)i] - (uj_inf ? 1 : 0);
      const double others_least = l_inf > 0 ? -XRV_INFINITY : least[(size_t)i] - (lj_inf ? 0.0 : a * lj);
      const double others_most = u_inf > 0 ? XRV_INFINITY : most[(size_t)i] - (uj_inf ? 0.0 : a * uj);
      // a x_j <= up - others_least and a x_j >= lo - others_most.
      double bound = std::nan("");
      if (upper) {
        if (a > 0 && up < XRV_INFINITY && others_least > -XRV_INFINITY) bound = (up - others_least) / a;
        if (a < 0 && lo > -XRV_INFINITY && others_most < XRV_INFINITY) bound = (lo - others_most) / a;
        if (integral && std::isfinite(bound)) bound = std::floor(bound + 1e-9 * std::max(1.0, std::fabs(bound)));
        implied = std::isfinite(bound) && bound <= bup;
      } else {
        if (a > 0 && lo > -XRV_INFINITY && others_most < XRV_INFINITY) bound = (lo - others_most) / a;
        if (a < 0 && up < XRV_INFINITY && others_least > -XRV_INFINITY) bound = (up - others_least) / a;
        if (integral && std::isfinite(bound)) bound = std::ceil(bound - 1e-9 * std::max(1.0, std::fabs(bound)));
        implied = std::isfinite(bound) && bound >= blo;
      }
    }
    if (!implied) continue;
    // Out, and column j's terms over its new bounds.
    for (int64_t c = cc.beg[(size_t)j]; c < cc.beg[(size_t)j + 1]; ++c) {
      const int i = cc.row[(size_t)c];
      if (row_in(i)) add_term(i, cc.val[(size_t)c], blo, bup, -1);
    }
    in[k] = 0;
    ++left;
    bounds(j, &blo, &bup);
    for (int64_t c = cc.beg[(size_t)j]; c < cc.beg[(size_t)j + 1]; ++c) {
      const int i = cc.row[(size_t)c];
      if (row_in(i)) add_term(i, cc.val[(size_t)c], blo, bup, 1);
    }
  }
  return left;
}

// SCIP's subsystem as members of the start `in`; false when it holds none.
bool members_of(const ScipIis &si, const Members &M, const std::vector<char> &in, std::vector<char> &out) {
  out.assign(M.all.size(), 0);
  for (size_t k = 0; k < M.all.size(); ++k) {
    if (!in[k]) continue;
    const Member &e = M.all[k];
    const size_t i = (size_t)e.index;
    switch (e.part) {
      case Part::LB: out[k] = si.lb[i]; break;
      case Part::UB: out[k] = si.ub[i]; break;
      case Part::Row: out[k] = si.rows[i]; break;
      case Part::QRow: out[k] = si.qrows[i]; break;
      case Part::SOS: out[k] = si.sos[i]; break;
      case Part::Gen: out[k] = si.gens[i]; break;
    }
  }
  return std::find(out.begin(), out.end(), 1) != out.end();
}

// The numbers of constraints (rows, quadratic rows, SOS, general
// constraints) and of bounds among the members `in` marks.
std::pair<int, int> constraints_and_bounds(const Members &M, const std::vector<char> &in) {
  int rows = 0, bounds = 0;
  for (size_t k = 0; k < in.size() && k < M.all.size(); ++k)
    if (in[k]) (M.all[k].part == Part::LB || M.all[k].part == Part::UB ? bounds : rows) += 1;
  return {rows, bounds};
}

// The nodes SCIP's finder may search when it decides the bounds of a
// subsystem (see XRVcomputeIIS).
constexpr double kBoundFinderNodes = 1e4;
// ... and only where its pass over the rows took at most this many.
constexpr long long kBoundFinderAfter = 1000;

std::string stop_name(const SolveContext &ctx) {
  return ctx.stop.load() == (int)StopReason::TimeLimit ? "time limit" : "interrupted";
}

}  // namespace
}  // namespace xrv

using namespace xrv;

extern "C" {

int XRVcomputeIIS(XRVmodel *model) {
  if (int rc = check_model(model)) return rc;
  SolveClaim claim(model);
  if (!claim.claimed())
    return fail(model, XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "The model is already being solved");
  if (int rc = model_update(model)) return rc;
  model->result.clear();
  model->store.flush_column_entries();
  if (int rc = check_iis_support(model, model->store)) return rc;
  ModelStore s = without_objective(model->store);
  if (int rc = refuse_unsolvable_values(model, s)) return rc;

  SolveResult &r = model->result;
  SolveContext ctx;
  ctx.model = model;
  ctx.store = &s;
  ctx.env = model->env;
  ctx.cb = model->cb;
  ctx.usrdata = model->cb_usrdata;
  ctx.iis = true;
  ctx.sense = s.modelsense == XRV_MAXIMIZE ? -1 : 1;
  ctx.numvars = s.numvars();
  ctx.cbvars = std::min(model->vis_vars, ctx.numvars);
  ctx.deadline = deadline_of(model->env);
  SignalGuard sigint(model->sigint_armed.exchange(false));
  ctx.sigint = sigint.active();
  ctx.log(format("zuduroviv110 %d.%d.%d: computing an IIS: %d rows, %d columns, %lld nonzeros\n",
                 XRV_VERSION_MAJOR, XRV_VERSION_MINOR, XRV_VERSION_TECHNICAL, s.numconstrs(),
                 s.numvars(), (long long)s.numnzs()));
  ctx.call_polling();
  struct Consume {
    XRVmodel *m;
    ~Consume() { m->terminate_requested.store(false); }
  } consume{model};

  const Members M = list_members(s);
  std::vector<char> in(M.all.size(), 0);
  bool minimal = false;
  auto finish = [&]() {
    int nrows = 0, nbounds = 0;
    size_iis(r, s);
    for (size_t k = 0; k < M.all.size(); ++k) {
      if (!in[k]) continue;
      const Member &e = M.all[k];
      const size_t i = (size_t)e.index;
      switch (e.part) {
        case Part::LB: r.iis_lb[i] = 1, ++nbounds; break;
        case Part::UB: r.iis_ub[i] = 1, ++nbounds; break;
        case Part::Row: r.iis_constr[i] = 1, ++nrows; break;
        case Part::QRow: r.iis_qconstr[i] = 1, ++nrows; break;
        case Part::SOS: r.iis_sos[i] = 1, ++nrows; break;
        case Part::Gen: r.iis_genconstr[i] = 1, ++nrows; break;
      }
    }
    r.has_iis = true;
    r.iisminimal = minimal ? 1 : 0;
    CbInfo &info = ctx.iis_info;
    info.iis_constrguess = info.iis_constrmax = nrows;
    info.iis_boundguess = info.iis_boundmax = nbounds;
    if (minimal) {
      info.iis_constrmin = nrows;
      info.iis_boundmin = nbounds;
    }
    ctx.on_report(XRV_CB_IIS, info);
    r.status = XRV_INFEASIBLE;
    r.runtime = ctx.elapsed();
    ctx.log(format("IIS found: %d constraint%s, %d bound%s%s\n", nrows, nrows == 1 ? "" : "s", nbounds,
                   nbounds == 1 ? "" : "s", minimal ? "" : " (not minimal)"));
    return 0;
  };

  if (s.numvars() == 0) {
    // Only rows without terms (and SOS without members, which always
    // hold): a row whose sides exclude 0 is infeasible alone.  The forced
    // rows are in every subsystem; when one of them is such a row, they are
    // an IIS by themselves.
    auto excludes_zero = [&](const Member &e) {
      if (e.part == Part::Row) {
        double lo, up;
        row_bounds(s, e.index, lo, up);
        return lo > 0 || up < 0;
      }
      if (e.part == Part::QRow) {
        const QConstrData &q = s.qconstrs[(size_t)e.index];
        return q.sense == XRV_LESS_EQUAL ? q.rhs < 0 : q.sense == XRV_GREATER_EQUAL ? q.rhs > 0 : q.rhs != 0;
      }
      return false;
    };
    int pick = -1;
    for (size_t k = 0; k < M.all.size(); ++k)
      if (M.forced[k] && excludes_zero(M.all[k])) pick = -2;
    for (size_t k = 0; k < M.all.size() && pick == -1; ++k)
      if (excludes_zero(M.all[k])) pick = (int)k;
    if (pick == -1) {
      r = SolveResult();
      return feasible(model, M);
    }
    for (size_t k = 0; k < M.all.size(); ++k) in[k] = M.forced[k] || (int)k == pick;
    minimal = true;
    return finish();
  }

  // What the callback learns while the search runs: the subsystem has
  // between 0 and all of the members.
  {
    int bounds = 0;
    for (const Member &e : M.all) bounds += e.part == Part::LB || e.part == Part::UB;
    CbInfo &info = ctx.iis_info;
    info.iis_constrmin = info.iis_boundmin = 0;
    info.iis_constrmax = (int)M.all.size() - bounds;
    info.iis_boundmax = bounds;
  }

  // 1. The engine's search over the LP relaxation.
  const bool lp = is_lp(s);
  bool known_infeasible = false;
  {
    LpIis li;
    int rc;
    std::fill(in.begin(), in.end(), 1);
    if (M.forced_out) {
      ModelStore sub;
      build_subsystem(s, M, in, sub);
      rc = highs_lp_iis(model, sub, ctx, li);
    } else {
      rc = highs_lp_iis(model, s, ctx, li);
    }
    if (rc) {
      r = SolveResult();
      return rc;
    }
    switch (li.outcome) {
      case LpIis::Found:
        if (members_of(li, M, s, in)) {
          if (lp && !M.any_forced_in()) {
            minimal = li.irreducible;
            if (li.solves > 0 || ctx.stop.load() != 0)
              ctx.log(format("LP deletion filter: %d LP solves%s\n", li.solves,
                             ctx.stop.load() != 0 ? (", stopped (" + stop_name(ctx) + "): the subset found so far is the answer").c_str() : ""));
            return finish();
          }
          known_infeasible = true;
        } else {
          std::fill(in.begin(), in.end(), 1);
        }
        break;
      case LpIis::Feasible:
        if (lp) {
          r = SolveResult();
          return feasible(model, M);
        }
        break;
      case LpIis::Stopped:
      case LpIis::TimeLimit:
        r = SolveResult();
        if (li.outcome == LpIis::TimeLimit && ctx.stop.load() == 0) ctx.request_stop(StopReason::TimeLimit);
        return stopped_before_found(model, ctx);
      case LpIis::Failed:
        if (lp) {
          r = SolveResult();
          return fail(model, XRV_ERROR_NUMERIC,
                      li.error.empty() ? std::string("The IIS computation failed")
                                       : "The IIS computation failed: " + li.error);
        }
        break;
    }
  }

  Filter filter(model, s, M, ctx, ctx.sigint);
  // The filter's solves, with how it ended, at the end of every run.
  auto log_solves = [&]() {
    ctx.log(format("Deletion filter: %d feasibility solve%s\n", filter.solves, filter.solves == 1 ? "" : "s"));
  };
  auto log_stop = [&]() {
    ctx.log(format("IIS computation stopped (%s) after %d feasibility solves: the subsystem found so far is the "
                   "answer\n",
                   stop_name(ctx).c_str(), filter.solves));
  };
  // `in` is infeasible by the library's own solves (or the relaxation's IIS).
  bool checked = known_infeasible;

  // 2. SCIP's IIS finder over that start, where it takes the model: its
  // subsystem counts once a solve of the library finds it infeasible; the
  // points of its sub-solves show members needed without solves of their
  // own.  Forced members are the filter's alone (SCIP's finder would drop
  // them).
  std::vector<char> scip_in;             // SCIP's subsystem, not refuted
  bool scip_start = false;               // SCIP showed the start infeasible
  ScipIis si;
  {
    std::string why;
    ModelStore start;
    Plan plan;
    std::vector<char> start_in = in;
    if (!M.any_forced_in() && scip_iis_takes(s, &why) && scip_available(&why)) {
      // Without the bounds the rows imply (the same points).
      leave_out_implied(s, M, start_in);
      build_subsystem(s, M, start_in, start);
      SolveResult unused;
      const SolveJob job = filter.job_for(&start, &unused);
      if (decide_route(job.model, start, job.env, plan) == 0) {
        ctx.log("SCIP's IIS finder over the subsystem\n");
        scip_iis(job, ctx, std::min(filter.node_budget() * 10, model->env->getd(param_ids().NodeLimit)), false, si);
        if (si.outcome == ScipIis::Failed)
          ctx.log("SCIP's IIS finder failed" + (si.error.empty() ? std::string() : ": " + si.error) + "\n");
        if (si.infeasible) {
          scip_start = true;
          if (!members_of(si, M, start_in, scip_in)) scip_in.clear();
          const auto [rows, bounds] = constraints_and_bounds(M, scip_in);
          ctx.log(format("SCIP's IIS finder: %d constraints, %d bounds%s, %lld nodes\n", rows, bounds,
                         si.outcome == ScipIis::Stopped ? " (stopped)" : "", si.nodes));
        }
      }
    }
  }
  if (!scip_in.empty() && !filter.stopped()) {
    const Verdict v = filter.test_reduced(s, scip_in);
    if (v == Verdict::Infeasible) {
      in = scip_in;
      checked = true;
    } else if (v == Verdict::Feasible) {
      ctx.log("SCIP's subsystem has a point: the filter starts from the whole subsystem\n");
      scip_in.clear();
    } else if (v == Verdict::Undecided) {
      ctx.log("SCIP's subsystem could not be shown infeasible" +
              (filter.last_error.empty() ? std::string() : " (" + filter.last_error + ")") + "\n");
    }
  }
  // 2b. SCIP's finder once more, over its own checked subsystem, now
  // deciding the bounds of columns that are not binary as well.  Each bound
  // left to the filter costs a feasibility solve of its own; SCIP's finder
  // decides them in its own sub-solves, whose points show the needed ones
  // (assignment models of 10 x 3 and 20 x 4 binaries, their bounds 0
  // implied by nothing: 0.19 s and 0.95 s with the filter, 0.07 s and
  // 0.40 s so; 25 x 5 and 30 x 5: 2.4 s and 2.9 s, 0.7 s and 1.1 s).
  // Where the subsystem's infeasibility is hard to show, the finder decides
  // bounds no faster than the filter (40 x 8, whose rows took SCIP 6,498
  // nodes: 10^4 nodes, 23 s, showed 8 of its 281 bounds needed, where the
  // filter takes 0.6 s a bound; SCIP's finder alone, asked for every
  // bound, 242 s against the filter's 191 s), so it runs only after rows
  // that took few nodes (the assignments above: 14 to 92), within a node
  // budget.  Its subsystem counts when SCIP calls it irreducible and a
  // solve of the library finds it infeasible; otherwise only its points
  // are kept.
  if (checked && !scip_in.empty() && in == scip_in && !filter.stopped() && si.nodes <= kBoundFinderAfter) {
    std::vector<char> bounds_in = scip_in;
    leave_out_implied(s, M, bounds_in);
    bool open = false;
    {
      const MemberIndex idx(s, M);
      for (size_t k = 0; k < M.all.size() && !open; ++k) {
        const Member &e = M.all[k];
        if (!bounds_in[k] || (e.part != Part::LB && e.part != Part::UB)) continue;
        const size_t j = (size_t)e.index;
        const bool binary = s.vtype[j] == XRV_BINARY && idx.lb[j] >= 0 && bounds_in[(size_t)idx.lb[j]] &&
                            idx.ub[j] >= 0 && bounds_in[(size_t)idx.ub[j]];
        open = !binary;
      }
    }
    if (open) {
      ModelStore sub;
      build_subsystem(s, M, bounds_in, sub);
      SolveResult unused;
      const SolveJob job = filter.job_for(&sub, &unused);
      ScipIis sb;
      scip_iis(job, ctx, std::min(kBoundFinderNodes, model->env->getd(param_ids().NodeLimit)), true, sb);
      si.points.insert(si.points.end(), std::make_move_iterator(sb.points.begin()),
                       std::make_move_iterator(sb.points.end()));
      std::vector<char> found;
      if (sb.outcome == ScipIis::Found && sb.irreducible && members_of(sb, M, bounds_in, found)) {
        const auto [rows, bounds] = constraints_and_bounds(M, found);
        ctx.log(format("SCIP's IIS finder over the bounds of its subsystem: %d constraints, %d bounds, %lld nodes\n",
                       rows, bounds, sb.nodes));
        if (filter.test_reduced(s, found) == Verdict::Infeasible) in = scip_in = found;
      } else if (sb.outcome == ScipIis::Failed) {
        ctx.log("SCIP's IIS finder failed" + (sb.error.empty() ? std::string() : ": " + sb.error) + "\n");
      } else {
        ctx.log(format("SCIP's IIS finder over the bounds of its subsystem: not decided within %lld nodes\n",
                       sb.nodes));
      }
    }
  }
  // 3. Otherwise the start, which a solve must find infeasible.
  bool engine_word = false;  // only SCIP's verdict has `in` infeasible
  if (!checked && !filter.stopped()) {
    const Verdict v = filter.test_reduced(s, in);
    if (v == Verdict::Infeasible) {
      checked = true;
    } else if (v == Verdict::Feasible) {
      r = SolveResult();
      log_solves();
      return feasible(model, M);
    } else if (v == Verdict::Undecided) {
      if (!scip_start) {
        r = SolveResult();
        log_solves();
        return fail(model, XRV_ERROR_NUMERIC,
                    "The IIS computation could not decide whether the model is feasible" +
                        (filter.last_error.empty() ? std::string() : ": " + filter.last_error));
      }
      if (!scip_in.empty()) in = scip_in;
      engine_word = true;
      ctx.log("The library's own solves could not decide the subsystem, which SCIP shows infeasible: the IIS "
              "rests on SCIP's word (not minimal)\n");
    }
  }
  if (filter.stopped()) {
    // Stopped before the filter: what is known to be infeasible is the
    // answer.
    if (!checked) {
      if (scip_in.empty()) {
        r = SolveResult();
        log_solves();
        return stopped_before_found(model, ctx);
      }
      in = scip_in;
      ctx.log("SCIP's subsystem is the answer, not shown infeasible by the library's own solves\n");
    }
    log_stop();
    log_solves();
    minimal = false;
    return finish();
  }

  // 4. The deletion filter.
  if (!si.points.empty()) {
    std::vector<double> x((size_t)s.numvars());
    int shown = 0;
    for (const auto &p : si.points) {
      std::fill(x.begin(), x.end(), 0.0);
      for (const auto &[j, v] : p)
        if (j >= 0 && j < s.numvars()) x[(size_t)j] = v;
      shown += filter.take_point(in, x);
    }
    ctx.log(format("%d members shown needed by the points of SCIP's sub-solves\n", shown));
  }
  int tries = 0;
  for (size_t k = 0; k < M.all.size(); ++k) tries += in[k] && !M.forced[k];
  ctx.log(format("Deletion filter over %d of %zu members (feasibility solves of the subsystem)\n", tries,
                 M.all.size()));
  filter.run(in, !scip_in.empty() && in == scip_in);
  if (filter.shrunk()) engine_word = false;
  minimal = filter.finished() && !engine_word;
  if (ctx.stop.load() != 0)
    log_stop();
  else if (!filter.finished())
    ctx.log("Some feasibility solves were left undecided" +
            (filter.last_error.empty() ? std::string() : " (" + filter.last_error + ")") + ": their members stay\n");
  log_solves();
  return finish();
}

}  // extern "C"
