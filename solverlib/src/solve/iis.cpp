// Irreducible inconsistent subsystems: XRVcomputeIIS, the driver of the
// computation.
//
// The computation works on one copy of the model without its objectives,
// taken here once (without_objective): an IIS does not depend on them, and
// every search and check below sees only that copy and subsystems of it.
// What a member is, how IIS*Force keeps members in and out and how a
// subsystem is built: iis_members.h.  The steps:
//  1. The engine's IIS search over the LP relaxation of the linear rows and
//     bounds (highs_lp_iis).  For an LP with no member forced in, its answer
//     is the IIS (IISMinimal 1 unless the search was cut short).  For any
//     other model an infeasible relaxation gives the first subsystem (the
//     start): the members it names and the forced ones, infeasible for the
//     model too, whose points are points of the relaxation.  Otherwise the
//     start is the whole model.
//     In a model with entries that the engines take for zeros at their
//     defaults (tiny_), the engine's answer is a hint, checked in the
//     model's own coefficients: its subset by its ray as a Farkas
//     certificate (or the part of a larger subset the certificate rests
//     on), each member by a point of the engine's filter that meets the
//     rest; an LP's members left open go to the deletion filter (4), and a
//     subset not shown infeasible gives way to the whole model.
//  2. SCIP's IIS finder over the start, where it takes the model
//     (iis_scip_finder.h): its subsystem, once a feasibility solve of the
//     library finds it infeasible, and the points of its sub-solves.
//  3. Otherwise the start, which a feasibility solve must find infeasible
//     (else there is no IIS to find).  Where the library's own solves cannot
//     decide it but SCIP showed it infeasible, the subsystem rests on SCIP's
//     word and is not minimal (IISMinimal 0); never where SCIP took entries
//     of the start for zeros.
//  4. The deletion filter over the members not yet shown needed
//     (iis_filter.h), after the members that the points of SCIP's
//     sub-solves show needed (iis_certifier.h).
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
#include "engines/highs/highs_engine.h"
#include "engines/highs/highs_model.h"
#include "solve/iis_filter.h"
#include "solve/iis_members.h"
#include "solve/iis_scip_finder.h"
#include "solve/solvable_values.h"
#include "solve/solve_callback.h"

#include <algorithm>
#include <optional>
#include <string>

namespace xrv::iis {
namespace {

void size_iis(SolveResult &r, const ModelStore &s) {
  r.iis_lb.assign((size_t)s.numvars(), 0);
  r.iis_ub.assign((size_t)s.numvars(), 0);
  r.iis_constr.assign((size_t)s.numconstrs(), 0);
  r.iis_qconstr.assign((size_t)s.numqconstrs(), 0);
  r.iis_sos.assign((size_t)s.numsos(), 0);
  r.iis_genconstr.assign((size_t)s.numgenconstrs(), 0);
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

std::string stop_name(const SolveContext &ctx) {
  return ctx.stop.load() == (int)StopReason::TimeLimit ? "time limit" : "interrupted";
}

// One run of XRVcomputeIIS over `s`, the model's copy without objectives:
// its members, the subsystem so far (`in_`) and the context its solves
// share.  A terminate request made before or during the run is consumed
// with it.
class Computation {
 public:
  Computation(XRVmodel *model, ModelStore &s, bool sigint)
      : model_(model), s_(s), r_(model->result), M_(list_members(s)), in_(M_.all.size(), 0) {
    ctx_.model = model;
    ctx_.store = &s;
    ctx_.env = model->env;
    ctx_.cb = model->cb;
    ctx_.usrdata = model->cb_usrdata;
    ctx_.iis = true;
    ctx_.sense = s.modelsense == XRV_MAXIMIZE ? -1 : 1;
    ctx_.numvars = s.numvars();
    ctx_.cbvars = std::min(model->vis_vars, ctx_.numvars);
    ctx_.deadline = deadline_of(model->env);
    ctx_.sigint = sigint;
  }
  ~Computation() { model_->terminate_requested.store(false); }

  int run() {
    ctx_.log(format("zuduroviv110 %d.%d.%d: computing an IIS: %d rows, %d columns, %lld nonzeros\n",
                    XRV_VERSION_MAJOR, XRV_VERSION_MINOR, XRV_VERSION_TECHNICAL, s_.numconstrs(),
                    s_.numvars(), (long long)s_.numnzs()));
    ctx_.call_polling();
    if (s_.numvars() == 0) return without_columns();
    announce();
    Filter filter(model_, s_, M_, ctx_, ctx_.sigint);
    filter.require_certificates(tiny_);
    // 1. The engine's search over the LP relaxation.
    bool known_infeasible = false;
    if (const std::optional<int> rc = lp_relaxation(filter, known_infeasible)) return *rc;
    // `in_` is infeasible by the library's own solves (or the relaxation's IIS).
    bool checked = known_infeasible;
    // 2. SCIP's IIS finder over that start, where it takes the model.
    const ScipFinding scip = run_scip_finder(model_, s_, M_, ctx_, filter, in_, checked);
    // 3. Otherwise the start, which a solve must find infeasible.
    bool engine_word = false;  // only SCIP's verdict has `in_` infeasible
    if (const std::optional<int> rc = check_start(filter, scip, checked, engine_word)) return *rc;
    if (filter.stopped()) return stopped_before_filter(filter, scip, checked);
    // 4. The deletion filter.
    return reduce(filter, scip, engine_word);
  }

 private:
  // `in_` as the answer.
  int finish(bool minimal) {
    int nrows = 0, nbounds = 0;
    size_iis(r_, s_);
    for (size_t k = 0; k < M_.all.size(); ++k) {
      if (!in_[k]) continue;
      const Member &e = M_.all[k];
      const size_t i = (size_t)e.index;
      switch (e.part) {
        case Part::LB: r_.iis_lb[i] = 1, ++nbounds; break;
        case Part::UB: r_.iis_ub[i] = 1, ++nbounds; break;
        case Part::Row: r_.iis_constr[i] = 1, ++nrows; break;
        case Part::QRow: r_.iis_qconstr[i] = 1, ++nrows; break;
        case Part::SOS: r_.iis_sos[i] = 1, ++nrows; break;
        case Part::Gen: r_.iis_genconstr[i] = 1, ++nrows; break;
      }
    }
    r_.has_iis = true;
    r_.iisminimal = minimal ? 1 : 0;
    CbInfo &info = ctx_.iis_info;
    info.iis_constrguess = info.iis_constrmax = nrows;
    info.iis_boundguess = info.iis_boundmax = nbounds;
    if (minimal) {
      info.iis_constrmin = nrows;
      info.iis_boundmin = nbounds;
    }
    ctx_.on_report(XRV_CB_IIS, info);
    r_.status = XRV_INFEASIBLE;
    r_.runtime = ctx_.elapsed();
    ctx_.log(format("IIS found: %d constraint%s, %d bound%s%s\n", nrows, nrows == 1 ? "" : "s", nbounds,
                    nbounds == 1 ? "" : "s", minimal ? "" : " (not minimal)"));
    return 0;
  }

  // A model without columns.
  int without_columns() {
    // Only rows without terms (and SOS without members, which always
    // hold): a row whose sides exclude 0 is infeasible alone.  The forced
    // rows are in every subsystem; when one of them is such a row, they are
    // an IIS by themselves.
    auto excludes_zero = [&](const Member &e) {
      if (e.part == Part::Row) {
        double lo, up;
        row_bounds(s_, e.index, lo, up);
        return lo > 0 || up < 0;
      }
      if (e.part == Part::QRow) {
        const QConstrData &q = s_.qconstrs[(size_t)e.index];
        return q.sense == XRV_LESS_EQUAL ? q.rhs < 0 : q.sense == XRV_GREATER_EQUAL ? q.rhs > 0 : q.rhs != 0;
      }
      return false;
    };
    int pick = -1;
    for (size_t k = 0; k < M_.all.size(); ++k)
      if (M_.forced[k] && excludes_zero(M_.all[k])) pick = -2;
    for (size_t k = 0; k < M_.all.size() && pick == -1; ++k)
      if (excludes_zero(M_.all[k])) pick = (int)k;
    if (pick == -1) {
      r_ = SolveResult();
      return feasible(model_, M_);
    }
    for (size_t k = 0; k < M_.all.size(); ++k) in_[k] = M_.forced[k] || (int)k == pick;
    return finish(true);
  }

  // What the callback learns while the search runs: the subsystem has
  // between 0 and all of the members.
  void announce() {
    int bounds = 0;
    for (const Member &e : M_.all) bounds += e.part == Part::LB || e.part == Part::UB;
    CbInfo &info = ctx_.iis_info;
    info.iis_constrmin = info.iis_boundmin = 0;
    info.iis_constrmax = (int)M_.all.size() - bounds;
    info.iis_boundmax = bounds;
  }

  // Step 1: the answer where it ends the computation; otherwise `in_` is
  // the start, infeasible (known_infeasible: by a certificate in the
  // model's own coefficients) or the whole model.
  std::optional<int> lp_relaxation(Filter &filter, bool &known_infeasible) {
    const bool lp = linear_only(s_);
    LpIis li;
    int rc;
    std::fill(in_.begin(), in_.end(), 1);
    if (M_.forced_out) {
      ModelStore sub;
      build_subsystem(s_, M_, in_, sub);
      rc = highs_lp_iis(model_, sub, ctx_, li);
    } else {
      rc = highs_lp_iis(model_, s_, ctx_, li);
    }
    if (rc) {
      r_ = SolveResult();
      return rc;
    }
    const bool lp_answer = lp && !M_.any_forced_in();
    switch (li.outcome) {
      case LpIis::Found:
        if (members_of(li, M_, s_, in_)) {
          // The engine's subset is a hint: it judged its rows by the entries
          // it takes, to its tolerances.
          bool points_count = true;
          const bool proven = prove_engine_subset(li, points_count);
          if (lp_answer) return engine_subset(filter, li, proven, points_count);
          known_infeasible = proven;
          if (!proven) {
            ctx_.log("The engine's subset of the LP relaxation is not shown infeasible in the model's own "
                     "coefficients: the search starts from the whole model\n");
            std::fill(in_.begin(), in_.end(), 1);
          }
        } else {
          std::fill(in_.begin(), in_.end(), 1);
        }
        break;
      case LpIis::Feasible:
        if (lp_answer) {
          // A point of the engine's LP, whose small entries its tolerances
          // may not resolve: then the library's own solve decides.
          if (tiny_) return from_whole_lp(filter);
          r_ = SolveResult();
          return feasible(model_, M_);
        }
        break;
      case LpIis::Stopped:
      case LpIis::TimeLimit:
        r_ = SolveResult();
        if (li.outcome == LpIis::TimeLimit && ctx_.stop.load() == 0) ctx_.request_stop(StopReason::TimeLimit);
        return stopped_before_found(model_, ctx_);
      case LpIis::Failed:
        if (lp_answer && tiny_) {
          ctx_.log("The engine's IIS search failed" + (li.error.empty() ? std::string() : ": " + li.error) +
                   "\n");
          return from_whole_lp(filter);
        }
        if (lp_answer) {
          r_ = SolveResult();
          return fail(model_, XRV_ERROR_NUMERIC,
                      li.error.empty() ? std::string("The IIS computation failed")
                                       : "The IIS computation failed: " + li.error);
        }
        break;
    }
    return std::nullopt;
  }

  // Whether the engine's subset `in_` is infeasible by its ray, checked in
  // the model's own coefficients.  Where the engine took entries for zeros,
  // its ray may rest on bounds it did not name (a x >= 0.5 over x >=
  // -1e11, with a of 5.9e-13: the row alone to the engine): with every bound
  // of the columns of its rows it may pass, and `in_` becomes what the
  // certificate rests on; the points of the engine's filter, found for
  // another subset, then no longer count (`points_count`).
  bool prove_engine_subset(const LpIis &li, bool &points_count) {
    if (shown_infeasible(s_, M_, in_, li.ray)) return true;
    // The engine's rays of ordinary LPs leave noise (a multiplier of 1/29
    // times 29 is not 1) on columns whose bounds its subset does without,
    // which no check passes: its word stands where it takes every entry at
    // its defaults, as it does for any model's verdict.
    if (!tiny_) return true;
    const MemberIndex idx(s_, M_);
    std::vector<char> wider = in_;
    for (size_t k = 0; k < M_.all.size(); ++k) {
      if (!in_[k] || M_.all[k].part != Part::Row) continue;
      const int i = M_.all[k].index;
      for (int64_t t = s_.rbeg[(size_t)i]; t < s_.rbeg[(size_t)i + 1]; ++t) {
        const size_t j = (size_t)s_.rind[(size_t)t];
        if (idx.lb[j] >= 0) wider[(size_t)idx.lb[j]] = 1;
        if (idx.ub[j] >= 0) wider[(size_t)idx.ub[j]] = 1;
      }
    }
    std::vector<double> y;
    if (wider == in_ || !shown_infeasible(s_, M_, wider, li.ray, &y) || !certificate_support(s_, M_, y, wider))
      return false;
    in_.swap(wider);
    points_count = false;
    return true;
  }

  // The answer for an LP from the engine's subset (in_), `proven` where its
  // ray is a certificate in the model's own coefficients.  Otherwise a solve
  // of the library decides it (its certificate checked), and a subset still
  // not shown infeasible gives way to the whole model.  The members the
  // points of the engine's filter show needed count (where they were found
  // for a subset that holds `in_`: `points_count`); the library's filter
  // decides the others (their tries' verdicts checked in the model's own
  // coefficients).
  int engine_subset(Filter &filter, const LpIis &li, bool proven, bool points_count) {
    const bool stopped_early = ctx_.stop.load() != 0;
    if (li.solves > 0 || stopped_early)
      ctx_.log(format("LP deletion filter: %d LP solves%s\n", li.solves,
                      stopped_early ? (", stopped (" + stop_name(ctx_) + "): the subset found so far is the answer")
                                          .c_str()
                                    : ""));
    // Where the model holds no entries that the engine drops at its
    // defaults, its filter saw every entry: its answer stands.
    if (!tiny_) return finish(li.irreducible);
    if (!proven && !filter.stopped()) proven = filter.test(in_) == Verdict::Infeasible;
    if (!proven) {
      if (filter.stopped()) {
        r_ = SolveResult();
        log_solves(filter);
        return stopped_before_found(model_, ctx_);
      }
      ctx_.log("The engine's subset is not shown infeasible in the model's own coefficients: the library's "
               "filter starts from the whole model\n");
      return from_whole_lp(filter);
    }
    int open = 0;
    for (size_t k = 0; k < M_.all.size(); ++k) {
      if (!in_[k] || M_.forced[k]) continue;
      const Member &e = M_.all[k];
      const size_t i = (size_t)e.index;
      const std::vector<char> &shown =
          e.part == Part::LB ? li.lb_needed : e.part == Part::UB ? li.ub_needed : li.rows_needed;
      if (points_count && i < shown.size() && shown[i]) filter.mark_needed(k);
      else ++open;
    }
    if (open == 0) return finish(true);
    if (filter.stopped()) {
      log_solves(filter);
      return finish(false);
    }
    ctx_.log(format("%d members not shown needed in the model's own coefficients: deletion filter over them\n",
                    open));
    return filter_lp(filter);
  }

  // An LP's subsystem from the whole model: a solve of the library shows it
  // infeasible (its Farkas certificate checked in the model's own
  // coefficients), the rows and bounds that certificate rests on are the
  // start, and the library's filter reduces them.
  int from_whole_lp(Filter &filter) {
    std::fill(in_.begin(), in_.end(), 1);
    const Verdict v = filter.test(in_);
    if (v == Verdict::Feasible) {
      r_ = SolveResult();
      log_solves(filter);
      return feasible(model_, M_);
    }
    if (v == Verdict::Stopped) {
      r_ = SolveResult();
      log_solves(filter);
      return stopped_before_found(model_, ctx_);
    }
    if (v == Verdict::Undecided) {
      r_ = SolveResult();
      log_solves(filter);
      return fail(model_, XRV_ERROR_NUMERIC,
                  "The IIS computation could not decide whether the model is feasible" +
                      (filter.last_error.empty() ? std::string() : ": " + filter.last_error));
    }
    if (certificate_support(s_, M_, filter.certificate(), in_)) {
      const auto [rows, bounds] = constraints_and_bounds(M_, in_);
      ctx_.log(format("A Farkas certificate of the model rests on %d rows and %d bounds\n", rows, bounds));
    }
    return filter_lp(filter);
  }

  // The library's filter over the members of an LP's subsystem `in_`,
  // shown infeasible, that no point has shown needed.
  int filter_lp(Filter &filter) {
    filter.run(in_);
    log_filter_end(filter);
    return finish(filter.finished());
  }

  // Step 3, where neither step 1 nor SCIP's subsystem has `in_` checked:
  // the answer where it ends the computation.
  std::optional<int> check_start(Filter &filter, const ScipFinding &scip, bool &checked, bool &engine_word) {
    if (checked || filter.stopped()) return std::nullopt;
    const Verdict v = filter.test_reduced(s_, in_);
    if (v == Verdict::Infeasible) {
      checked = true;
    } else if (v == Verdict::Feasible) {
      r_ = SolveResult();
      log_solves(filter);
      return feasible(model_, M_);
    } else if (v == Verdict::Undecided) {
      if (!scip.start_infeasible || !scip.word_counts) {
        r_ = SolveResult();
        log_solves(filter);
        return fail(model_, XRV_ERROR_NUMERIC,
                    "The IIS computation could not decide whether the model is feasible" +
                        (filter.last_error.empty() ? std::string() : ": " + filter.last_error));
      }
      if (!scip.in.empty()) in_ = scip.in;
      engine_word = true;
      ctx_.log("The library's own solves could not decide the subsystem, which SCIP shows infeasible: the IIS "
               "rests on SCIP's word (not minimal)\n");
    }
    return std::nullopt;
  }

  // Stopped before the filter: what is known to be infeasible is the
  // answer.
  int stopped_before_filter(const Filter &filter, const ScipFinding &scip, bool checked) {
    if (!checked) {
      if (scip.in.empty() || !scip.word_counts) {
        r_ = SolveResult();
        log_solves(filter);
        return stopped_before_found(model_, ctx_);
      }
      in_ = scip.in;
      ctx_.log("SCIP's subsystem is the answer, not shown infeasible by the library's own solves\n");
    }
    log_stop(filter);
    log_solves(filter);
    return finish(false);
  }

  // Step 4: the points of SCIP's sub-solves, then the filter's tries.
  int reduce(Filter &filter, const ScipFinding &scip, bool engine_word) {
    if (!scip.points.empty()) {
      std::vector<double> x((size_t)s_.numvars());
      int shown = 0;
      for (const auto &p : scip.points) {
        std::fill(x.begin(), x.end(), 0.0);
        for (const auto &[j, v] : p)
          if (j >= 0 && j < s_.numvars()) x[(size_t)j] = v;
        shown += filter.take_point(in_, x);
      }
      ctx_.log(format("%d members shown needed by the points of SCIP's sub-solves\n", shown));
    }
    int tries = 0;
    for (size_t k = 0; k < M_.all.size(); ++k) tries += in_[k] && !M_.forced[k];
    ctx_.log(format("Deletion filter over %d of %zu members (feasibility solves of the subsystem)\n", tries,
                    M_.all.size()));
    filter.run(in_, !scip.in.empty() && in_ == scip.in);
    if (filter.shrunk()) engine_word = false;
    const bool minimal = filter.finished() && !engine_word;
    log_filter_end(filter);
    return finish(minimal);
  }

  // How a run of the filter ended (a stop, solves left undecided), and its
  // solves.
  void log_filter_end(const Filter &filter) {
    if (ctx_.stop.load() != 0)
      log_stop(filter);
    else if (!filter.finished())
      ctx_.log("Some feasibility solves were left undecided" +
               (filter.last_error.empty() ? std::string() : " (" + filter.last_error + ")") +
               ": their members stay\n");
    log_solves(filter);
  }
  // The filter's solves, with how it ended, at the end of every run.
  void log_solves(const Filter &filter) {
    ctx_.log(format("Deletion filter: %d feasibility solve%s\n", filter.solves, filter.solves == 1 ? "" : "s"));
  }
  void log_stop(const Filter &filter) {
    ctx_.log(format("IIS computation stopped (%s) after %d feasibility solves: the subsystem found so far is the "
                    "answer\n",
                    stop_name(ctx_).c_str(), filter.solves));
  }

  XRVmodel *model_;
  ModelStore &s_;
  SolveResult &r_;
  SolveContext ctx_;
  const Members M_;
  std::vector<char> in_;
  // Entries of the linear rows that the engines drop at their defaults
  // (solve/zero_entries.h): their verdicts over LPs stand only with a
  // certificate.
  const bool tiny_ = tiny_entries(s_);
};

}  // namespace
}  // namespace xrv::iis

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
  ModelStore s = iis::without_objective(model->store);
  if (int rc = refuse_unsolvable_values(model, s)) return rc;
  SignalGuard sigint(model->sigint_armed.exchange(false));
  iis::Computation computation(model, s, sigint.active());
  return computation.run();
}

}  // extern "C"
