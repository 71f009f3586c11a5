// Irreducible inconsistent subsystems: XRVcomputeIIS.
//
// The members a subsystem is made of: the finite bounds of the columns (a
// binary's are 0 and 1), the linear rows, the quadratic rows, the SOS and the
// general constraints; the columns' types are part of every subsystem, the
// objectives of none.  IIS*Force 1 keeps a member in every subsystem tried,
// 0 keeps it out of all of them.
//
//  1. The engine's IIS search over the LP relaxation of the linear rows and
//     bounds (highs_lp_iis).  For an LP with no member forced in, its answer
//     is the IIS (IISMinimal 1 unless the search was cut short).  For any
//     other model an infeasible relaxation gives the first subsystem: the
//     members it names and the forced ones, infeasible for the model too,
//     whose points are points of the relaxation.
//  2. Otherwise the first subsystem is the whole model, and a feasibility
//     solve must find it infeasible (else there is no IIS to find).
//  3. A deletion filter: members are left out of the subsystem in blocks;
//     a block whose absence leaves the subsystem infeasible goes for good,
//     one whose absence makes it feasible is halved and tried again half by
//     half, and a single member whose absence makes it feasible is needed.
//     Each try is a feasibility solve of the subsystem (no objective; the
//     first feasible point ends it) through the library's own solve path,
//     on a model of its own: the deadline (TimeLimit from the start of
//     XRVcomputeIIS), terminate and Ctrl-C stop it, and the callback gets
//     IIS points while it runs and after each try.  A subsystem is feasible
//     only at a point the point checker accepts, infeasible only when the
//     solve says INFEASIBLE (or INF_OR_UNBD: without an objective nothing is
//     unbounded).
// With every try decided the subsystem is irreducible (IISMinimal 1): it is
// infeasible, and without any one member that is not forced it is feasible
// (leaving members out of a feasible system keeps it feasible, so a try
// made while the subsystem was larger still holds).  A try left undecided
// (a failed solve, a node limit) keeps its member, and a stop (the time
// limit, terminate, Ctrl-C) ends the filter: the subsystem found so far is
// the answer, infeasible but not known to be irreducible (IISMinimal 0).
// A stop before any infeasible subsystem is known is an error.
// Each try of the filter searches at most max(10^4, ten times the nodes of
// the largest solve decided so far) nodes: leaving a bound out can leave
// integer columns without bounds under an equation without integer points
// (4x + 6y = -3 over x <= 1, y >= 0), where the engine's search does not
// end (HiGHS branched on such a three-column model until any time limit).
#include "engines/highs/highs_engine.h"
#include "engines/highs/highs_model.h"
#include "params/param_table.h"
#include "solve/point_check.h"
#include "solve/solvable_values.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

#include <algorithm>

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

// The model's store `s` restricted to the members that `in` marks, without
// an objective, into `d`: a bound left out is infinite (a binary without
// one of its bounds is an integer column), a row left out has no side, the
// other elements left out are removed.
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
  std::fill(d.obj.begin(), d.obj.end(), 0.0);
  d.objcon = 0.0;
  d.qobj.clear();
  d.qobj_cert = {};
  d.objn.clear();
  d.pwlobj.clear();
  d.modelsense = XRV_MINIMIZE;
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

class Filter {
 public:
  Filter(XRVmodel *model, const ModelStore &s, const Members &M, SolveContext &ctx, bool sigint)
      : model_(model), s_(s), M_(M), ctx_(ctx), sigint_(sigint) {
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
  }

  // True once the computation is to stop: terminate, Ctrl-C, the callback,
  // the deadline.
  bool stopped() {
    ctx_.stopping();
    if (ctx_.stop.load() == 0 && ctx_.time_left() <= 0) ctx_.request_stop(StopReason::TimeLimit);
    return ctx_.stop.load() != 0;
  }

  // A feasibility solve of the subsystem `in` marks; a try of the filter
  // (`limited`) within its node budget.
  Verdict test(const std::vector<char> &in, bool limited = false) {
    if (stopped()) return Verdict::Stopped;
    XRVmodel *sh = shadow_.get();
    sh->env->params.num[(size_t)param_ids().NodeLimit] =
        limited ? std::min(user_nodes_, std::max(kTryNodes, 10 * nodes_)) : user_nodes_;
    build_subsystem(s_, M_, in, sh->store);
    sh->vis_vars = sh->store.numvars();
    sh->vis_constrs = sh->store.numconstrs();
    sh->vis_qconstrs = sh->store.numqconstrs();
    sh->vis_sos = sh->store.numsos();
    sh->vis_genconstrs = sh->store.numgenconstrs();
    sh->errmsg.clear();
    SolveResult r;
    SolveJob job;
    job.model = sh;
    job.store = &sh->store;
    job.env = sh->env;
    job.result = &r;
    job.log_frame = false;
    job.cancel = &model_->terminate_requested;
    job.deadline = ctx_.deadline;
    job.sigint = sigint_;
    const int rc = solve_objectives(job);
    ++solves;
    if (rc == 0 && (r.status == XRV_INFEASIBLE || r.status == XRV_INF_OR_UNBD || r.solcount > 0))
      nodes_ = std::max(nodes_, r.nodecount);
    if (stopped()) return Verdict::Stopped;
    if (rc) {
      last_error = sh->errmsg;
      return Verdict::Undecided;
    }
    if (r.solcount > 0 && (int)r.x.size() == sh->store.numvars() && !point_miss(sh->store, r.x.data(), tol_))
      return Verdict::Feasible;
    if (r.status == XRV_INFEASIBLE || r.status == XRV_INF_OR_UNBD) return Verdict::Infeasible;
    if (r.status == XRV_TIME_LIMIT || r.status == XRV_INTERRUPTED) {
      if (ctx_.stop.load() == 0) ctx_.request_stop(StopReason::TimeLimit);
      return Verdict::Stopped;
    }
    last_error = r.status == XRV_NODE_LIMIT ? std::string("a try reached its node limit")
                                            : format("a feasibility solve ended with status %d", r.status);
    return Verdict::Undecided;
  }

  // The filter over the members of `in` that are not forced in.
  void run(std::vector<char> &in) {
    in_ = &in;
    needed_.assign(M_.all.size(), 0);
    std::vector<int> cand;
    for (size_t k = 0; k < M_.all.size(); ++k)
      if (in[k] && !M_.forced[k]) cand.push_back((int)k);
    report();
    if (!cand.empty()) leave_out(cand, 0, cand.size());
    in_ = nullptr;
  }

  bool finished() const { return !stopped_ && !undecided_; }

  int solves = 0;
  std::string last_error;

 private:
  // Leaves the members cand[a, b) out of the subsystem where it stays
  // infeasible without them.
  void leave_out(const std::vector<int> &cand, size_t a, size_t b) {
    if (stopped_) return;
    std::vector<char> trial = *in_;
    for (size_t k = a; k < b; ++k) trial[(size_t)cand[k]] = 0;
    const Verdict v = test(trial, true);
    if (v == Verdict::Stopped) {
      stopped_ = true;
      return;
    }
    if (v == Verdict::Infeasible) {
      in_->swap(trial);
      report();
      return;
    }
    if (b - a == 1) {
      if (v == Verdict::Feasible)
        needed_[(size_t)cand[a]] = 1;
      else
        undecided_ = true;
      report();
      return;
    }
    const size_t mid = a + (b - a) / 2;
    leave_out(cand, a, mid);
    leave_out(cand, mid, b);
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
  static constexpr double kTryNodes = 1e4;
  double user_nodes_ = XRV_INFINITY;  // NodeLimit
  double nodes_ = 0.0;                // of the largest decided solve
  std::vector<char> *in_ = nullptr;
  std::vector<char> needed_;
  bool stopped_ = false, undecided_ = false;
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
  ModelStore &s = model->store;
  s.flush_column_entries();
  if (int rc = check_iis_support(model, s)) return rc;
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

  // 2. and 3. The deletion filter, from the whole model when the
  // relaxation gave no start.
  Filter filter(model, s, M, ctx, ctx.sigint);
  if (!known_infeasible) {
    const Verdict v = filter.test(in);
    if (v != Verdict::Infeasible) r = SolveResult();
    if (v == Verdict::Feasible) return feasible(model, M);
    if (v == Verdict::Stopped) return stopped_before_found(model, ctx);
    if (v == Verdict::Undecided)
      return fail(model, XRV_ERROR_NUMERIC,
                  "The IIS computation could not decide whether the model is feasible" +
                      (filter.last_error.empty() ? std::string() : ": " + filter.last_error));
  }
  int tries = 0;
  for (size_t k = 0; k < M.all.size(); ++k) tries += in[k] && !M.forced[k];
  ctx.log(format("Deletion filter over %d of %zu members (feasibility solves of the subsystem)\n", tries,
                 M.all.size()));
  filter.run(in);
  minimal = filter.finished();
  if (!minimal)
    ctx.log(ctx.stop.load() != 0
                ? format("IIS computation stopped (%s) after %d feasibility solves: the subsystem found so "
                         "far is the answer\n",
                         ctx.stop.load() == (int)StopReason::TimeLimit ? "time limit" : "interrupted",
                         filter.solves)
                : "Some feasibility solves were left undecided" +
                      (filter.last_error.empty() ? std::string() : " (" + filter.last_error + ")") +
                      ": their members stay\n");
  return finish();
}

}  // extern "C"
