// The deletion filter of the IIS computation (iis_filter.h).
#include "solve/iis_filter.h"

#include "core/magnitudes.h"
#include "params/param_table.h"
#include "solve/point_check.h"
#include "solve/zero_entries.h"

#include <cmath>

namespace xrv::iis {

namespace {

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

}  // namespace

Filter::Filter(XRVmodel *model, const ModelStore &s, const Members &M, SolveContext &ctx, bool sigint)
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
  user_infunbd_ = p.num[(size_t)P.InfUnbdInfo];
  needed_.assign(M_.all.size(), 0);
}

bool Filter::stopped() {
  ctx_.stopping();
  if (ctx_.stop.load() == 0 && ctx_.time_left() <= 0) ctx_.request_stop(StopReason::TimeLimit);
  return ctx_.stop.load() != 0;
}

SolveJob Filter::job_for(ModelStore *store, SolveResult *r) const {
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

Verdict Filter::test(const std::vector<char> &in) {
  if (stopped()) return Verdict::Stopped;
  XRVmodel *sh = shadow_.get();
  sh->env->params.num[(size_t)param_ids().NodeLimit] = node_budget();
  build_subsystem(s_, M_, in, sh->store);
  SolveResult r;
  const Verdict v = solve_shadow(r);
  if (v == Verdict::Feasible && in_) cert_.certify(*in_, r.x, needed_);
  if (v != Verdict::Undecided || stopped() || !engines_drop_entries(sh->store)) return v;
  // The engines judged the subsystem without its entries of 1e-12 and less.
  const std::string why = last_error;
  ModelStore sub = std::move(sh->store);
  // Its columns whose every entry is such, scaled by powers of two until
  // the engines see them (the same subsystem): a point, or an
  // infeasibility whose certificate holds in the model's own coefficients.
  std::vector<double> scale;
  if (scaled_columns(sub, kLeastEngineEntry, sh->store, scale)) {
    const Verdict w = solve_shadow(r);
    if (w == Verdict::Feasible) {
      for (size_t j = 0; j < scale.size(); ++j) {
        if (scale[j] == 1.0) continue;
        r.x[j] *= scale[j];
        if (sub.vtype[j] == XRV_INTEGER) r.x[j] = std::round(r.x[j]);
      }
      if (!point_miss(sub, r.x.data(), tol_)) {
        if (in_) cert_.certify(*in_, r.x, needed_);
        return w;
      }
    } else if (w == Verdict::Infeasible) {
      // The solve of a MIP is taken at its word as every try's is; an LP's
      // certificate is checked once more, in the subsystem's coefficients.
      std::vector<double> y;
      if (!linear_only(sh->store)) return w;
      if (shown_infeasible(s_, M_, in, farkas_, &y)) {
        farkas_.swap(y);
        return w;
      }
    } else if (w == Verdict::Stopped) {
      return w;
    }
  }
  // A row of such entries alone (empty to the engines, which then give no
  // ray), infeasible over its columns' bounds.
  std::vector<double> y;
  if (tiny_row_shows_infeasible(s_, M_, in, kLeastEngineEntry, y)) {
    farkas_.swap(y);
    return Verdict::Infeasible;
  }
  // Its relaxation with those entries folded into their rows' sides.
  folded_relaxation(sub, kLeastEngineEntry, sh->store);
  if (solve_shadow(r) == Verdict::Infeasible && shown_infeasible(s_, M_, in, farkas_, &y)) {
    farkas_.swap(y);
    return Verdict::Infeasible;
  }
  if (stopped()) return Verdict::Stopped;
  last_error = why;
  return Verdict::Undecided;
}

Verdict Filter::solve_shadow(SolveResult &r) {
  XRVmodel *sh = shadow_.get();
  // An LP's INFEASIBLE comes with its certificate, checked.
  const bool lp = linear_only(sh->store);
  sh->env->params.num[(size_t)param_ids().InfUnbdInfo] = lp && certificates_ ? 1 : user_infunbd_;
  sh->vis_vars = sh->store.numvars();
  sh->vis_constrs = sh->store.numconstrs();
  sh->vis_qconstrs = sh->store.numqconstrs();
  sh->vis_sos = sh->store.numsos();
  sh->vis_genconstrs = sh->store.numgenconstrs();
  sh->errmsg.clear();
  r = SolveResult();
  const int rc = solve_objectives(job_for(&sh->store, &r));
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
  if (r.status == XRV_INFEASIBLE || r.status == XRV_INF_OR_UNBD) {
    if (!lp) return Verdict::Infeasible;
    if (r.has_farkas && (int)r.farkasdual.size() == sh->store.numconstrs()) {
      farkas_ = std::move(r.farkasdual);
      return Verdict::Infeasible;
    }
    farkas_.clear();
    if (!certificates_) return Verdict::Infeasible;
    last_error = "an LP without a Farkas certificate in the model's own coefficients";
    return Verdict::Undecided;
  }
  if (r.status == XRV_TIME_LIMIT || r.status == XRV_INTERRUPTED) {
    if (ctx_.stop.load() == 0) ctx_.request_stop(StopReason::TimeLimit);
    return Verdict::Stopped;
  }
  last_error = r.status == XRV_NODE_LIMIT ? std::string("a try reached its node limit")
                                          : format("a feasibility solve ended with status %d", r.status);
  return Verdict::Undecided;
}

Verdict Filter::test_reduced(ModelStore &store, std::vector<char> &set) {
  std::vector<char> fewer = set;
  if (leave_out_implied(store, M_, fewer) == 0) return test(set);
  const Verdict v = test(fewer);
  if (v == Verdict::Infeasible) set.swap(fewer);
  if (v == Verdict::Infeasible || v == Verdict::Stopped) return v;
  // Left undecided over entries the engines drop, the bounds left out may
  // be what a certificate of a relaxation needs (an integer column's bounds
  // that an equation implies only through its integrality).
  if (v == Verdict::Undecided && !certificates_) return v;
  return test(set);
}

void Filter::run(std::vector<char> &in, bool singly) {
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

bool Filter::leave_out(const std::vector<int> &cand, size_t a, size_t b) {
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

void Filter::report() {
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

}  // namespace xrv::iis
