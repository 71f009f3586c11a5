// SCIP's own IIS finder (SCIPgenerateIIS: a greedy addition of constraints
// until the subsystem is infeasible, then deletions, singly at the end) over
// a subsystem of a model, read back as the model's members.
//
// How the finder is reached and watched:
//  - The subsystem is handed over as every solve hands a model over
//    (Run::build), without an objective, but with its SOS and general
//    constraints one at a time, so that every SCIP element carries the name
//    of the member it comes from: store column j "@c<j>", row i "@r<i>",
//    quadratic row "@q<i>", SOS "@s<k>", general constraint "@g<k>" (on the
//    columns and constraints of its form too; SCIP's indicator constraint
//    names its row "indlin_@g<k>").  SCIP copies the names into the
//    sub-SCIP where it keeps the subsystem, and the members are read from
//    the constraints and columns left there: a column's finite bounds count
//    as its bound members.  SCIP deletes bounds only when asked
//    (iis/removebounds), and never those of a binary column.
//  - The finder solves a copy of the model (a sub-SCIP), which none of the
//    solve's plug-ins reach.  An event handler with a copy method is copied
//    into it: at its events (presolve rounds, nodes, LPs, solutions) it
//    passes the computation's IIS points to the callback and its stops on
//    (SCIPinterruptSolve on the sub-SCIP, from the thread that runs it; the
//    finder's last deletion pass is switched off once stopped, as it would
//    start on a subsystem the stop left unproven), and it keeps every
//    solution a sub-solve finds: a solution found with one member left out
//    shows that member needed, which the IIS computation checks itself
//    (solve/iis_certifier.cpp) instead of solving that subsystem again.
//  - The deadline reaches it as iis/time, and a node budget as iis/nodes
//    (over all its solves).
#include "engines/scip/scip_engine.h"
#include "engines/scip/scip_run.h"
#include "engines/scip/scip_thread.h"

#include "params/param_table.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace xrv {

namespace scip {

namespace {

constexpr SCIP_EVENTTYPE kWatched = SCIP_EVENTTYPE_NODESOLVED | SCIP_EVENTTYPE_BESTSOLFOUND |
                                    SCIP_EVENTTYPE_LPSOLVED | SCIP_EVENTTYPE_PRESOLVEROUND;

// At most this many values are kept from the sub-solves' solutions.
constexpr size_t kPointValues = size_t(1) << 22;

// What the event handler of the main instance and its copies share.
struct Watch {
  const Api *a = nullptr;
  SCIP *main = nullptr;         // the instance SCIPgenerateIIS runs on
  SolveContext *ctx = nullptr;  // the IIS computation's: its stops and IIS points
  size_t values_left = kPointValues;
  std::vector<std::vector<std::pair<int, double>>> *points = nullptr;
  bool stopped = false;
};

Watch *watch_of(SCIP_EVENTHDLR *h, const Api *a) { return reinterpret_cast<Watch *>(a->SCIPeventhdlrGetData(h)); }

const Api *api_once() {
  static const Api *a = api(nullptr);
  return a;
}

// The member a SCIP element's name tags: its kind letter and index, or
// kind 0.
std::pair<char, int> tag_of(const char *name) {
  if (!name) return {0, -1};
  const char *at = std::strrchr(name, '@');
  if (!at || !at[1] || !std::isdigit((unsigned char)at[2])) return {0, -1};
  char *end = nullptr;
  const long k = std::strtol(at + 2, &end, 10);
  if (*end != '\0' || k < 0 || k > 0x7fffffffL) return {0, -1};
  return {at[1], (int)k};
}

SCIP_RETCODE watch_init(SCIP *scip, SCIP_EVENTHDLR *h) {
  return api_once()->SCIPcatchEvent(scip, kWatched, h, nullptr, nullptr);
}

// The solution's values of store columns, read through the variables of the
// instance that found it: the copies are nested (a heuristic's sub-SCIP in
// a sub-solve of the finder), and variables looked up once for all of them
// were freed with the innermost (SIGSEGV at the next solution found).
void keep_solution(const Api *a, SCIP *scip, Watch *w) {
  SCIP_SOL *sol = a->SCIPgetBestSol(scip);
  if (!sol) return;
  std::vector<SCIP_VAR *> vars;
  std::vector<int> cols;
  const int nv = a->SCIPgetNOrigVars(scip);
  SCIP_VAR **vs = a->SCIPgetOrigVars(scip);
  for (int k = 0; k < nv; ++k) {
    const auto [kind, j] = tag_of(a->SCIPvarGetName(vs[k]));
    if (kind != 'c') continue;
    vars.push_back(vs[k]);
    cols.push_back(j);
  }
  if (vars.empty() || w->values_left < vars.size()) return;
  std::vector<double> vals(vars.size());
  if (a->SCIPgetSolVals(scip, sol, (int)vars.size(), vars.data(), vals.data()) != SCIP_OKAY) return;
  std::vector<std::pair<int, double>> p;
  for (size_t k = 0; k < vals.size(); ++k)
    if (vals[k] != 0.0) p.emplace_back(cols[k], vals[k]);
  w->values_left -= p.size() + 1;
  w->points->push_back(std::move(p));
}

SCIP_RETCODE watch_exec(SCIP *scip, SCIP_EVENTHDLR *h, SCIP_EVENT *ev, SCIP_EVENTDATA *) {
  const Api *a = api_once();
  Watch *w = watch_of(h, a);
  if (scip == w->main) return SCIP_OKAY;
  if (a->SCIPeventGetType(ev) & SCIP_EVENTTYPE_BESTSOLFOUND) keep_solution(a, scip, w);
  CbInfo tick;
  if (!w->stopped && !w->ctx->on_progress(XRV_CB_MIP, tick)) return SCIP_OKAY;
  if (!w->stopped) {
    w->stopped = true;
    a->SCIPsetBoolParam(w->main, "iis/irreducible", 0u);
  }
  return a->SCIPinterruptSolve(scip);
}

SCIP_RETCODE watch_copy(SCIP *scip, SCIP_EVENTHDLR *h);

SCIP_RETCODE include_watch(const Api *a, SCIP *scip, Watch *w) {
  SCIP_EVENTHDLR *eh = nullptr;
  SCIP_RETCODE rc = a->SCIPincludeEventhdlrBasic(scip, &eh, "xrv_iis_watch", "stops and solutions of the IIS finder",
                                                 watch_exec, reinterpret_cast<SCIP_EVENTHDLRDATA *>(w));
  if (rc == SCIP_OKAY) rc = a->SCIPsetEventhdlrInit(scip, eh, watch_init);
  if (rc == SCIP_OKAY) rc = a->SCIPsetEventhdlrCopy(scip, eh, watch_copy);
  return rc;
}

SCIP_RETCODE watch_copy(SCIP *scip, SCIP_EVENTHDLR *h) {
  const Api *a = api_once();
  return include_watch(a, scip, watch_of(h, a));
}

// The SOS and general constraints of `s`, each handed over alone under the
// name of its member.
void hand_over_named(Run &run, const ModelStore &s, const XRVenv *env) {
  if (s.numsos() == 0 && s.numgenconstrs() == 0) return;
  ModelStore one;
  one.lb = s.lb;
  one.ub = s.ub;
  one.vtype = s.vtype;
  one.obj.assign(s.lb.size(), 0.0);
  auto each = [&](char kind, int k) {
    run.tag = format("@%c%d", kind, k);
    for (const KindUnit *u : kind_units())
      if (run.error.empty() && u->present(one)) u->hand_over(one, env, run);
  };
  for (int k = 0; k < s.numsos(); ++k) {
    one.sos.assign(1, s.sos[(size_t)k]);
    each('s', k);
  }
  one.sos.clear();
  for (int k = 0; k < s.numgenconstrs(); ++k) {
    one.genconstrs.assign(1, s.genconstrs[(size_t)k]);
    each('g', k);
  }
  run.tag.clear();
}

}  // namespace

}  // namespace scip

bool scip_iis_takes(const ModelStore &s, std::string *why) {
  for (char t : s.vtype)
    if (t == XRV_SEMICONT || t == XRV_SEMIINT) {
      *why = "semi-continuous columns";
      return false;
    }
  // Each general constraint is handed over alone, at a cost of a pass over
  // the columns.
  if ((double)s.numgenconstrs() * (double)s.numvars() > 1e8) {
    *why = "too many general constraints";
    return false;
  }
  return true;
}

int scip_iis(const SolveJob &job, SolveContext &ctx, double node_budget, bool remove_bounds, ScipIis &out) {
  out = ScipIis();
  std::string why;
  const scip::Api *a = scip::api(&why);
  if (!a) {
    out.error = "SCIP could not be loaded: " + why;
    return 0;
  }
  const ModelStore &s = *job.store;
  const int n = s.numvars();
  SolveResult waited;
  SolveJob wjob = job;
  wjob.result = &waited;
  const int rc = scip_on_library_thread(wjob, ctx, [&]() -> int {
    // The run's own context: the computation's clock and stops, no
    // callback (the watch reports to the computation's).
    SolveContext rctx;
    rctx.model = job.model;
    rctx.store = job.store;
    rctx.env = job.env;
    rctx.numvars = rctx.cbvars = n;
    rctx.mip = true;
    rctx.deadline = ctx.deadline;
    rctx.cancel = job.cancel;
    rctx.sigint = job.sigint;
    Plan plan;
    plan.engine = Engine::SCIP;
    scip::Watch w;  // outlives the instance, whose handlers hold it
    scip::Run run(a, job, rctx, plan);
    run.name_elements = true;
    int rc = run.build();
    if (!rc) {
      scip::hand_over_named(run, s, job.env);
      if (!run.error.empty()) rc = run.build_failed();
    }
    if (!rc) rc = run.set_params();
    // The run's own log is the shadow model's: the note on SCIP's tolerance
    // ceiling goes to the computation's.
    const std::string note = scip::tolerance_ceiling_note(job.env);
    if (!note.empty() && !ctx.scip_ceiling_logged.exchange(true)) ctx.log(note);
    if (rc) {
      out.error = job.model->errmsg;
      return 0;
    }
    w.a = a;
    w.main = run.scip;
    w.ctx = &ctx;
    w.points = &out.points;
    const double left = ctx.time_left();
    bool ok = scip::include_watch(a, run.scip, &w) == scip::SCIP_OKAY &&
              a->SCIPsetBoolParam(run.scip, "iis/silent", 1u) == scip::SCIP_OKAY &&
              a->SCIPsetBoolParam(run.scip, "iis/removebounds", remove_bounds ? 1u : 0u) == scip::SCIP_OKAY &&
              a->SCIPsetLongintParam(run.scip, "iis/nodes", (scip::SCIP_Longint)std::min(node_budget, 9e18)) ==
                  scip::SCIP_OKAY;
    if (ok && left < XRV_INFINITY) ok = a->SCIPsetRealParam(run.scip, "iis/time", left) == scip::SCIP_OKAY;
    if (!ok) {
      out.error = "SCIP refused the settings of its IIS finder";
      return 0;
    }
    if (ctx.stopping() || left <= 0.0) {
      out.outcome = ScipIis::Stopped;
      return 0;
    }
    const scip::SCIP_RETCODE grc = a->SCIPgenerateIIS(run.scip);
    ctx.flush_log();
    scip::SCIP_IIS *iis = a->SCIPgetIIS(run.scip);
    scip::SCIP *sub = iis ? a->SCIPiisGetSubscip(iis) : nullptr;
    if (iis) out.nodes = a->SCIPiisGetNNodes(iis);
    const bool stopped = w.stopped || ctx.stopping() || ctx.time_left() <= 0.0;
    if (grc != scip::SCIP_OKAY && !stopped) {
      out.error = format("SCIP's IIS finder failed (return code %d)", grc);
      return 0;
    }
    out.outcome = stopped ? ScipIis::Stopped : ScipIis::NotFound;
    if (!sub || !a->SCIPiisIsSubscipInfeasible(iis)) return 0;
    out.infeasible = true;
    out.irreducible = !stopped && a->SCIPiisIsSubscipIrreducible(iis);
    out.lb.assign((size_t)n, 0);
    out.ub.assign((size_t)n, 0);
    out.rows.assign((size_t)s.numconstrs(), 0);
    out.qrows.assign((size_t)s.numqconstrs(), 0);
    out.sos.assign((size_t)s.numsos(), 0);
    out.gens.assign((size_t)s.numgenconstrs(), 0);
    auto mark = [](std::vector<char> &v, int k) {
      if (k >= 0 && (size_t)k < v.size()) v[(size_t)k] = 1;
    };
    const int nc = a->SCIPgetNOrigConss(sub);
    scip::SCIP_CONS **cs = a->SCIPgetOrigConss(sub);
    for (int k = 0; k < nc; ++k) {
      const auto [kind, i] = scip::tag_of(a->SCIPconsGetName(cs[k]));
      switch (kind) {
        case 'r': mark(out.rows, i); break;
        case 'q': mark(out.qrows, i); break;
        case 's': mark(out.sos, i); break;
        case 'g': mark(out.gens, i); break;
        default: break;
      }
    }
    const int nv = a->SCIPgetNOrigVars(sub);
    scip::SCIP_VAR **vs = a->SCIPgetOrigVars(sub);
    const double inf = run.inf();
    for (int k = 0; k < nv; ++k) {
      const auto [kind, j] = scip::tag_of(a->SCIPvarGetName(vs[k]));
      if (kind == 'c') {
        if (a->SCIPvarGetLbOriginal(vs[k]) > -inf) mark(out.lb, j);
        if (a->SCIPvarGetUbOriginal(vs[k]) < inf) mark(out.ub, j);
      } else if (kind == 'g') {
        mark(out.gens, j);
      } else if (kind == 's') {
        mark(out.sos, j);
      }
    }
    out.outcome = stopped ? ScipIis::Stopped : ScipIis::Found;
    return 0;
  });
  if (rc) {
    if (out.error.empty()) out.error = job.model->errmsg;
    out.outcome = ScipIis::Failed;
    return 0;
  }
  if (waited.status == XRV_INTERRUPTED || waited.status == XRV_TIME_LIMIT) out.outcome = ScipIis::Stopped;
  if (!out.error.empty()) out.outcome = ScipIis::Failed;
  return 0;
}

}  // namespace xrv
