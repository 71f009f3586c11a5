// Translation of HiGHS's callback events into the solve context's calls
// (solve/solve_callback.h): log text, progress reports with what the engine
// says at each where-code, improving MIP solutions, and the engine's
// queries for solutions handed in by the callback (HighsActions).
#include "engines/highs/highs_callback.h"
#include "engines/highs/highs_model.h"

#include "params/param_table.h"
#include "solve/resolution_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace xrv {

// The engine's callback data at a simplex check carries the iteration count
// only (HiGHS 1.16 as 1.15); the objective, infeasibilities and
// perturbation come from the simplex solver's state.  The engine keeps its
// simplex solver private; the solver's state (whose members are public) is
// reached through the rule that an explicit instantiation may name a
// private member.  Read on the thread that runs the simplex, at its
// interrupt checks.
HEkk &simplex_of(Highs &h);
template <HEkk Highs::*M>
struct SimplexAccess {
  friend HEkk &simplex_of(Highs &h) { return h.*M; }
};
template struct SimplexAccess<&Highs::ekk_instance_>;

namespace {

// What the engine reports only in its log lines, kept from the latest ones
// (none of it is in HiGHS 1.16's callback data, which has the iteration
// count at interior point checks and MIP bounds and counts at MIP checks):
// the MIP node log (nodes in the queue, cuts in the LP), the interior point
// solver's iteration lines (residuals, objectives, mu) and the presolve
// summary (rows and columns removed).
struct LogScan {
  std::mutex mu;
  double nodlft = 0.0;  // none before the search's first line
  int cutcnt = 0;
  double pres = CbInfo::kNone, dres = CbInfo::kNone, pobj = CbInfo::kNone, dobj = CbInfo::kNone,
         mu_ = CbInfo::kNone;
  bool presolved = false;
  int rows = -1, cols = -1;
  bool ipm_lines = false;

  static bool number(const std::string &t, double *v) {
    if (t.empty()) return false;
    char *end = nullptr;
    *v = std::strtod(t.c_str(), &end);
    return end && *end == '\0';
  }
  static std::vector<std::string> tokens(const std::string &line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string t;
    while (in >> t) out.push_back(t);
    return out;
  }
  // Reads one log line; true when it is the presolve summary.
  bool read(const std::string &line) {
    if (line.compare(0, 21, "Presolve reductions: ") == 0) {
      // "Presolve reductions: rows R(-dr); columns C(-dc); nonzeros N(-dn)"
      int r = 0, dr = 0, c = 0, dc = 0;
      if (std::sscanf(line.c_str(), "Presolve reductions: rows %d(%d); columns %d(%d)", &r, &dr, &c,
                      &dc) == 4) {
        std::lock_guard<std::mutex> lock(mu);
        rows = -dr;
        cols = -dc;
        presolved = true;
        return true;
      }
      return false;
    }
    std::vector<std::string> t = tokens(line);
    double v[8];
    // Node log: [source] Proc InQueue Leaves Expl% BestBound BestSol Gap Cuts InLp Confl LpIters Time
    if (t.size() >= 12 && t.back().size() > 1 && t.back().back() == 's') {
      size_t k = (t.size() == 13) ? 1 : 0;
      if (t.size() - k == 12 && number(t[k], &v[0]) && number(t[k + 1], &v[1]) &&
          t[k + 3].back() == '%' && number(t[t.size() - 4], &v[2])) {
        std::lock_guard<std::mutex> lock(mu);
        nodlft = v[1];
        cutcnt = (int)v[2];
        return false;
      }
    }
    // Interior point iterations, after their header:
    // Iter  primal-obj  dual-obj  pinf  dinf  gap  time
    if (t.size() >= 2 && t[0] == "Iter" && t[1] == "primal") {
      ipm_lines = true;
      return false;
    }
    if (ipm_lines && t.size() == 7) {
      std::string it = t[0];
      if (!it.empty() && it.back() == '*') it.pop_back();
      bool ok = number(it, &v[0]);
      for (int k = 1; ok && k <= 6; ++k) ok = number(t[k], &v[k]);
      if (ok) {
        std::lock_guard<std::mutex> lock(mu);
        pobj = v[1];
        dobj = v[2];
        pres = v[3];
        dres = v[4];
        mu_ = v[5];
      }
    }
    return false;
  }
};

// What a check reports that the stop checks read, or that comes with the
// engine's callback data: O(1).  The rest (what_only_callbacks_read) is
// gathered only for a report the callback is called with.
CbInfo info_of(int where, const HighsCallbackOutput *out, LogScan *scan, double scale) {
  CbInfo in;
  if (!out) return in;
  switch (where) {
    case XRV_CB_SIMPLEX:
      in.itrcnt = (double)out->simplex_iteration_count;
      break;
    case XRV_CB_BARRIER:
      in.bar_itrcnt = (int)out->ipm_iteration_count;
      if (scan) {
        std::lock_guard<std::mutex> lock(scan->mu);
        // A check without a count before the first iterate (while the
        // starting point is computed) has nothing to report.
        in.report = in.bar_itrcnt >= 0 || !std::isnan(scan->pobj);
      }
      break;
    default:
      in.objbnd = user_value(out->mip_dual_bound / scale);
      in.nodcnt = (double)out->mip_node_count;
      in.itrcnt = (double)out->mip_total_lp_iterations;
      break;
  }
  return in;
}

// The simplex solver's objective, perturbation and sums of infeasibilities.
// The sums take a pass over every basic and nonbasic variable, so they are
// never gathered at a check the callback does not see.
void simplex_state(Highs &h, CbInfo &in, double scale) {
  const HEkk &ekk = simplex_of(h);
  const HighsSimplexInfo &si = ekk.info_;
  const double sense = (double)(int)ekk.lp_.sense_;
  const double obj = ekk.exit_algorithm_ == SimplexAlgorithm::kPrimal ? si.updated_primal_objective_value
                                                                       : si.updated_dual_objective_value;
  if (std::isfinite(obj)) in.objval = sense * obj / scale;
  // Sums of the bound violations of the basic variables and of the dual
  // violations of the nonbasic ones, in the solver's (scaled) space, from
  // the values it keeps current at every iteration.
  const size_t m = si.baseValue_.size(), nm = si.workDual_.size();
  if (m > 0 && si.baseLower_.size() == m && si.baseUpper_.size() == m) {
    const double tol = ekk.options_ ? ekk.options_->primal_feasibility_tolerance : 1e-7;
    double p = 0.0;
    for (size_t i = 0; i < m; ++i) {
      const double v = si.baseValue_[i];
      if (v < si.baseLower_[i] - tol) p += si.baseLower_[i] - v;
      else if (v > si.baseUpper_[i] + tol) p += v - si.baseUpper_[i];
    }
    in.priminf = p;
  }
  const SimplexBasis &b = ekk.basis_;
  if (nm > 0 && b.nonbasicFlag_.size() == nm && b.nonbasicMove_.size() == nm && si.workLower_.size() == nm &&
      si.workUpper_.size() == nm) {
    const double tol = ekk.options_ ? ekk.options_->dual_feasibility_tolerance : 1e-7;
    double d = 0.0;
    for (size_t j = 0; j < nm; ++j) {
      if (!b.nonbasicFlag_[j]) continue;
      const double dual = si.workDual_[j];
      const bool free = std::isinf(si.workLower_[j]) && std::isinf(si.workUpper_[j]);
      const double viol = free ? std::fabs(dual) : -b.nonbasicMove_[j] * dual;
      if (viol > tol) d += viol;
    }
    in.dualinf = d;
  }
  in.ispert = (si.costs_perturbed || si.bounds_perturbed) ? 1 : 0;
}

// What only the callback reads at a check: the simplex solver's state
// (not at checks of an IIS search, whose reports carry the search's own
// figures), and what the latest log lines said.
struct CheckSource {
  int where;
  LogScan *scan;
  Highs *h;
  int sense;
  double scale;  // the engine's objective is the model's times this
};

void what_only_callbacks_read(CbInfo &in, void *arg) {
  const CheckSource &src = *static_cast<const CheckSource *>(arg);
  switch (src.where) {
    case XRV_CB_SIMPLEX:
      if (src.h) simplex_state(*src.h, in, src.scale);
      break;
    case XRV_CB_BARRIER:
      if (src.scan) {
        std::lock_guard<std::mutex> lock(src.scan->mu);
        in.priminf = src.scan->pres;
        in.dualinf = src.scan->dres;
        // The interior point solver minimizes: a maximization's objective
        // values come negated.
        in.bar_primobj = src.sense * src.scan->pobj / src.scale;
        in.bar_dualobj = src.sense * src.scan->dobj / src.scale;
        in.bar_compl = src.scan->mu_;
      }
      break;
    default:
      if (src.scan) {
        std::lock_guard<std::mutex> lock(src.scan->mu);
        in.nodlft = src.scan->nodlft;
        in.cutcnt = src.scan->cutcnt;
      }
      break;
  }
}

// When a MIP dive ends, stopped or not, HiGHS hands each of its open nodes
// back to the node queue with the bound changes of its whole path
// (HighsSearch::openNodesToQueue), at a cost that grows with the square of
// the dive's depth and that no check interrupts: 20 s for a dive 70,000
// nodes deep.  On unbounded integers it dives without end.  The depth is
// counted as the interrupt checks seen while the node count stands still
// (the count moves only between dives), and reported as the cost of a
// stop, so that a time limit stops such a dive in time.  Seconds per
// squared depth: 2e-10 to 5e-10 measured on an idle machine.
constexpr double kDiveCleanupSeconds = 5e-10;

// What the checks of one solve remember between calls.
struct Track {
  int64_t nodes = -1, checks = 0;  // the current dive (see above)
  int ipm_iter = 0;                // last barrier iteration count reported
};

void on_check(SolveContext &ctx, Track &dive, int where, const HighsCallbackOutput *out,
              HighsCallbackInput *in, HighsActions *actions, LogScan *scan, Highs *h, double scale,
              bool report = true) {
  CbInfo info = info_of(where, out, scan, scale);
  if (!report) info.report = false;
  if (where == XRV_CB_BARRIER) {
    // Checks outside the iterations proper (basis set-up, crossover) carry
    // no count: they report the last one.
    if (info.bar_itrcnt >= 0) dive.ipm_iter = info.bar_itrcnt;
    info.bar_itrcnt = dive.ipm_iter;
  }
  if (where == XRV_CB_MIP && out) {
    if (out->mip_node_count != dive.nodes) {
      dive.nodes = out->mip_node_count;
      dive.checks = 0;
    }
    const double d = (double)++dive.checks;
    info.stop_cost = kDiveCleanupSeconds * d * d;
  }
  CheckSource src{where, scan, h, ctx.sense, scale};
  if (ctx.on_progress(where, info, actions, what_only_callbacks_read, &src) && in) in->user_interrupt = true;
  // The search's bound and incumbent against the gap asked: a run that
  // cannot resolve it stops here, to be made again at a larger scale.
  if (where == XRV_CB_MIP && out && in && ctx.resolution_watch &&
      ctx.resolution_watch->look(out->mip_dual_bound, out->mip_primal_bound, (double)out->mip_node_count,
                                 (double)out->mip_total_lp_iterations))
    in->user_interrupt = true;
}

// The message of the search's own interrupt checks.  Every other MIP
// interrupt check is one its build adds (tools/build_highs.py) outside the
// search: in presolve, the setup, the heuristics before the root node and
// the MIP's LP solves (their message names the phase).
const char *const kSearchCheck = "MIP check limits";

// The stops only, at a check outside the search: the callback hears of
// presolve from its log lines, and its first progress report stays the
// search's.
void on_stop_check(SolveContext &ctx, HighsCallbackInput *in, HighsActions *actions) {
  CbInfo info;
  info.report = false;
  if (ctx.on_progress(XRV_CB_PRESOLVE, info, actions) && in) in->user_interrupt = true;
}

void on_incumbent(SolveContext &ctx, const HighsCallbackOutput *out, HighsActions *actions,
                  LogScan *scan, double scale) {
  // Units' extra columns follow the store's: the store's part is the solution.
  if (!out || (int)out->mip_solution.size() < ctx.numvars) return;
  const std::vector<double> x(out->mip_solution.begin(), out->mip_solution.begin() + ctx.numvars);
  ctx.on_incumbent(x, ctx.objective_of(x.data()), info_of(XRV_CB_MIPSOL, out, scan, scale),
                   actions);
}

// The engine asks for a solution: the best one queued is handed in.  The
// engine takes it as its incumbent when it improves on the incumbent (it
// was found feasible on a copy of the engine's model); the engine reports
// no new incumbent for it, so the callback is told here (MIPSOL).
void on_user_solution_query(SolveContext &ctx, const HighsCallbackOutput *out,
                            HighsActions *actions, HighsCallbackInput *in, LogScan *scan, double scale) {
  std::vector<double> x;
  double obj = 0.0;
  if (!actions || !in || !actions->take(x, &obj)) return;
  if (in->setSolution((HighsInt)x.size(), x.data()) != HighsStatus::kOk) return;
  bool improves;
  {
    std::lock_guard<std::mutex> lock(ctx.sol_mu);
    improves = !ctx.has_best || ctx.sense * (obj - ctx.best) < 0;
  }
  if (!improves || (int)x.size() < ctx.numvars) return;
  x.resize((size_t)ctx.numvars);
  ctx.on_incumbent(x, obj, info_of(XRV_CB_MIPSOL, out, scan, scale), actions);
}

}  // namespace

void attach_callbacks(SolveContext &ctx, Highs &highs, HighsActions *actions, bool engine_mip, double obj_scale) {
  SolveContext *c = &ctx;
  Highs *h = &highs;
  auto dive = std::make_shared<Track>();
  // With a solve callback the engine's log is read for what it reports
  // there only; its lines reach the library's log as OutputFlag says.
  const bool forward = ctx.env->geti(param_ids().OutputFlag) != 0;
  std::shared_ptr<LogScan> scan = ctx.cb ? std::make_shared<LogScan>() : nullptr;
  highs.setCallback(
      [c, h, dive, actions, scan, forward, obj_scale](int type, const std::string &msg,
                                           const HighsCallbackOutput *out,
                                           HighsCallbackInput *in, void *) {
        switch (type) {
          case kCallbackLogging:
            if (scan && scan->read(msg)) {
              CbInfo p;
              {
                std::lock_guard<std::mutex> lock(scan->mu);
                p.pre_rowdel = scan->rows;
                p.pre_coldel = scan->cols;
              }
              c->on_presolve(p, actions);
            }
            if (forward) c->on_log(msg, out && out->log_type == HighsLogType::kError);
            break;
          case kCallbackSimplexInterrupt:
            on_check(*c, *dive, XRV_CB_SIMPLEX, out, in, actions, scan.get(), c->iis ? nullptr : h, obj_scale);
            break;
          case kCallbackIpmInterrupt:
            on_check(*c, *dive, XRV_CB_BARRIER, out, in, actions, scan.get(), h, obj_scale);
            break;
          case kCallbackMipInterrupt:
            if (msg != kSearchCheck)
              on_stop_check(*c, in, actions);
            else if (c->mip)
              on_check(*c, *dive, XRV_CB_MIP, out, in, actions, scan.get(), h, obj_scale);
            else
              on_check(*c, *dive, XRV_CB_MIP, out, in, nullptr, nullptr, h, obj_scale, false);
            break;
          case kCallbackMipImprovingSolution:
            on_incumbent(*c, out, actions, scan.get(), obj_scale);
            break;
          case kCallbackMipUserSolution:
            on_user_solution_query(*c, out, actions, in, scan.get(), obj_scale);
            break;
          default:
            break;
        }
      },
      nullptr);
  highs.startCallback(kCallbackSimplexInterrupt);
  highs.startCallback(kCallbackIpmInterrupt);
  // A model without integer columns that the units' forms make a MIP: the
  // engine's search looks at the stops, and the callback, which sees no
  // search, hears nothing of it.
  if (ctx.mip || engine_mip) highs.startCallback(kCallbackMipInterrupt);
  if (ctx.mip) {
    highs.startCallback(kCallbackMipImprovingSolution);
    if (actions) highs.startCallback(kCallbackMipUserSolution);
  }
  if (forward || scan) highs.startCallback(kCallbackLogging);
}

// ---- callback actions ---------------------------------------------------------------------

int HighsActions::lazy(CbData &, int, const int *, const double *, char, double, std::string *err) {
  *err = "Lazy constraints cannot be added in this solve (the engine running it does not take "
         "them; set LazyConstraints to 1 before the solve)";
  return XRV_ERROR_NOT_SUPPORTED;
}

int HighsActions::cut(CbData &, int, const int *, const double *, char, double, std::string *err) {
  *err = "Cuts cannot be added in this solve (the engine running it does not take them; set "
         "PreCrush to 1 before the solve)";
  return XRV_ERROR_NOT_SUPPORTED;
}

int HighsActions::proceed(CbData &, std::string *) {
  // The engine's search is one phase: the request is served as it stands.
  return 0;
}

int HighsActions::solution(CbData &d, const double *x, double *objP, std::string *err) {
  if (!mip_ || (d.where != XRV_CB_MIP && d.where != XRV_CB_MIPSOL && d.where != XRV_CB_MIPNODE)) {
    *err = "Solutions can be handed in during a MIP search only (at MIP, MIPSOL and MIPNODE)";
    return XRV_ERROR_CALLBACK;
  }
  const ParamIds &P = param_ids();
  const XRVenv *env = ctx_.env;
  const double feastol = env->getd(P.FeasibilityTol), inttol = env->getd(P.IntFeasTol);
  const HighsModel &model = h_.getModel();
  const HighsLp &lp = model.lp_;
  const int given_cols = std::min(ctx_.cbvars, (int)lp.num_col_);
  std::vector<double> lo(lp.col_lower_), up(lp.col_upper_);
  const bool has_int = !lp.integrality_.empty();
  std::vector<HighsInt> unsemi;
  for (int j = 0; j < given_cols; ++j) {
    double v = x[j];
    if (v >= XRV_UNDEFINED) continue;
    const HighsVarType t = has_int ? lp.integrality_[j] : HighsVarType::kContinuous;
    const bool semi = t == HighsVarType::kSemiContinuous || t == HighsVarType::kSemiInteger;
    const double tol = feastol * (1.0 + std::fabs(v));
    const bool off = semi && std::fabs(v) <= tol;
    if (!off && (v < lo[j] - tol || v > up[j] + tol)) return 0;  // out of bounds
    if (t == HighsVarType::kInteger || t == HighsVarType::kSemiInteger) {
      const double r = std::round(v);
      if (std::fabs(v - r) > inttol) return 0;  // not integral
      v = r;
    }
    v = off ? 0.0 : std::min(std::max(v, lo[j]), up[j]);
    lo[j] = up[j] = v;
    if (semi) unsemi.push_back(j);  // fixed: no longer "0 or in range"
  }
  // The rest of the model decides: a copy with the given values fixed, run
  // on the solve's clock and with its stops (terminate, Ctrl-C, the
  // deadline): a stop ends the completion with what it has found by then,
  // and the solve with it.
  Highs sub;
  sub.passOptions(h_.getOptions());
  sub.setOptionValue("output_flag", false);
  int nodes = env->geti(P.SubMIPNodes);
  sub.setOptionValue("mip_max_nodes", (HighsInt)(nodes < 0 ? 500 : nodes));
  if (sub.passModel(model) == HighsStatus::kError) {
    *err = "The solution could not be checked: the engine refused a copy of the model";
    return XRV_ERROR_INTERNAL;
  }
  for (int j = 0; j < given_cols; ++j)
    if (x[j] < XRV_UNDEFINED) sub.changeColBounds(j, lo[j], up[j]);
  for (HighsInt j : unsemi) sub.changeColIntegrality(j, HighsVarType::kContinuous);
  run_check(sub, ctx_);
  const HighsSolution &sol = sub.getSolution();
  if (!sol.value_valid || sub.getInfo().primal_solution_status != kSolutionStatusFeasible ||
      (int)sol.col_value.size() != (int)lp.num_col_)
    return 0;  // no feasible completion
  std::vector<double> full = sol.col_value;
  const double obj = ctx_.objective_of(full.data());
  *objP = obj;
  std::lock_guard<std::mutex> lock(mu_);
  queue_.emplace_back(obj, std::move(full));
  return 0;
}

bool HighsActions::take(std::vector<double> &x, double *obj) {
  std::lock_guard<std::mutex> lock(mu_);
  if (queue_.empty()) return false;
  auto best = queue_.begin();
  for (auto it = queue_.begin(); it != queue_.end(); ++it)
    if (ctx_.sense * (it->first - best->first) < 0) best = it;
  x = std::move(best->second);
  *obj = best->first;
  queue_.erase(best);
  return true;
}

}  // namespace xrv
