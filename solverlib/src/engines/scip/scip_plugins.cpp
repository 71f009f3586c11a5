// The plug-ins a solve adds to its SCIP instance, and the callback actions
// they serve:
//  - a message handler: every line SCIP prints goes to the solve's log (and
//    to MESSAGE callbacks);
//  - with a callback: an event handler (progress at MIP, new incumbents at
//    MIPSOL), a separator (MIPNODE with the node relaxation; cuts and lazy
//    constraints from there) and a heuristic that tries the solutions the
//    callback hands in;
//  - with lazy constraints: a constraint handler without constraints of its
//    own, below integrality in enforcement, that checks every candidate
//    solution against the lazy rows and calls the callback at MIPSOL with
//    candidates that pass, so that it can cut them off.
// Dual reductions (fixings, domination and the like, in presolve and in the
// search) may cut off the points a later lazy row keeps: min x over x in
// [0, 1], with no row, fixes x at 0 before the callback adds x >= 1.
// A run whose callback has added no lazy row yet makes them, as SCIP alone
// does: a callback that adds none pays nothing (a cover of 150 rows and 600
// binaries took 3.3 times as long without them).  The first lazy row stops
// that run (Run::lazy), and the solve makes it again with the row in the
// model and SCIP's dual reductions off (misc/allowstrongdualreds and
// misc/allowweakdualreds, which its presolvers and propagators look at),
// as every later run of the solve (solve/lazy_rows.h).  Where they have no
// room (every column held both ways by the rows: scip_solve.cpp), and
// under DualReductions 0, no run makes them: a first run would only be
// lost (travelling salesmen of 60 to 100 cities with subtour rows took 1.1
// to 3.8 times as long after one, starting from the rows it left).  The
// handler locks no variable: the settings say what locks on every variable
// said, and SCIP's rounding heuristics, whose points the handler checks
// anyway, keep the locks of the rows (bell5 took 408 nodes under such
// locks, 211 under the settings).
// Lazy rows are kept in the solve context (every later engine run of the
// solve starts with them); those added where SCIP cannot take constraints
// (inside a feasibility check) wait there and are checked until the next
// enforcement or separation round adds them.
#include "engines/scip/scip_run.h"
#include "solve/callback_solutions.h"
#include "solve/model_scale.h"
#include "params/param_table.h"
#include "store/activities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xrv::scip {

namespace {

Run *run_of_msg(const Api *a, SCIP_MESSAGEHDLR *h) {
  return reinterpret_cast<Run *>(a->SCIPmessagehdlrGetData(h));
}

// The message handler's callbacks cannot carry the API table; one process
// has one loaded SCIP, so it is looked up once.
const Api *api_once() {
  static const Api *a = api(nullptr);
  return a;
}

void on_info(SCIP_MESSAGEHDLR *h, FILE *, const char *msg) {
  if (Run *r = run_of_msg(api_once(), h)) r->ctx.on_log(msg ? msg : "", false);
}

void on_warning(SCIP_MESSAGEHDLR *h, FILE *, const char *msg) {
  if (Run *r = run_of_msg(api_once(), h)) r->ctx.on_log(msg ? msg : "", false);
}

// ---- events ------------------------------------------------------------------

constexpr SCIP_EVENTTYPE kEvents = SCIP_EVENTTYPE_NODESOLVED | SCIP_EVENTTYPE_BESTSOLFOUND |
                                   SCIP_EVENTTYPE_LPSOLVED | SCIP_EVENTTYPE_PRESOLVEROUND;

SCIP_RETCODE event_init(SCIP *scip, SCIP_EVENTHDLR *h) {
  const Api *a = api_once();
  return a->SCIPcatchEvent(scip, kEvents, h, nullptr, nullptr);
}

SCIP_RETCODE event_exec(SCIP *scip, SCIP_EVENTHDLR *h, SCIP_EVENT *ev, SCIP_EVENTDATA *) {
  const Api *a = api_once();
  Run *r = reinterpret_cast<Run *>(a->SCIPeventhdlrGetData(h));
  const SCIP_EVENTTYPE t = a->SCIPeventGetType(ev);
  CbInfo in;
  r->fill_info(in);
  CallSite site;
  if (t & SCIP_EVENTTYPE_PRESOLVEROUND) {
    r->presolve_info(in);
    site.where = XRV_CB_PRESOLVE;
    r->ctx.on_presolve(in, &site);
  } else if (t & SCIP_EVENTTYPE_BESTSOLFOUND) {
    std::vector<double> x;
    r->values(a->SCIPgetBestSol(scip), x);
    // An unbounded LP's ray end is no incumbent (Run::at_infinity).
    if (r->at_infinity(x)) return SCIP_OKAY;
    site.where = XRV_CB_MIPSOL;
    site.x = &x;
    // With lazy constraints the callback saw the solution as a candidate.
    r->ctx.on_incumbent(x, r->ctx.objective_of(x.data()), in, &site, r->plan.lazy);
  } else {
    site.where = XRV_CB_MIP;
    r->ctx.on_progress(XRV_CB_MIP, in, &site);
  }
  if (r->ctx.stopping()) a->SCIPinterruptSolve(scip);
  return SCIP_OKAY;
}

// ---- lazy constraints ------------------------------------------------------------

Run *run_of_conshdlr(SCIP_CONSHDLR *h) {
  return reinterpret_cast<Run *>(api_once()->SCIPconshdlrGetData(h));
}

// Checks `sol` (NULL: the LP or pseudo solution); adds lazy rows as
// constraints when `enforce`.  Returns the SCIP result.
SCIP_RESULT lazy_check(Run *r, SCIP_SOL *sol, bool enforce) {
  // A run ended by the callback's first lazy row (see the opening note)
  // takes no more points, and shows the callback none: its answer is void.
  if (r->voided) return enforce ? SCIP_CUTOFF : SCIP_INFEASIBLE;
  std::vector<double> x;
  r->values(sol, x);
  if (enforce) {
    int added = 0;
    if (r->flush_lazy(&x, &added)) return SCIP_CONSADDED;
  } else if (r->violates_pending(x)) {
    return SCIP_INFEASIBLE;
  }
  // The end of an unbounded LP's ray is no point of the model, and no
  // callback sees it: it broke a lazy equation along the ray that the run
  // held, the callback added it again at every such end, and the search
  // never ended.  The rows known so far decide; whether the model is
  // unbounded is settled over its points, which the callback sees (the
  // boxes, open_columns.h).
  if (r->at_infinity(x) || r->was_accepted(x)) return SCIP_FEASIBLE;
  CbInfo in;
  r->fill_info(in);
  CallSite site;
  site.where = XRV_CB_MIPSOL;
  site.x = &x;
  site.in_check = !enforce;
  r->ctx.on_candidate(x, r->ctx.objective_of(x.data()), in, &site);
  if (r->ctx.stop.load() != 0) api_once()->SCIPinterruptSolve(r->scip);
  if (enforce) {
    int added = 0;
    if (r->flush_lazy(&x, &added)) return SCIP_CONSADDED;
  } else if (r->violates_pending(x)) {
    return SCIP_INFEASIBLE;
  }
  std::lock_guard<std::mutex> lock(r->mu);
  r->accepted.push_back(std::move(x));
  return SCIP_FEASIBLE;
}

SCIP_RETCODE lazy_enfolp(SCIP *, SCIP_CONSHDLR *h, SCIP_CONS **, int, int, SCIP_Bool solinfeasible,
                         SCIP_RESULT *result) {
  Run *r = run_of_conshdlr(h);
  *result = solinfeasible ? SCIP_FEASIBLE : lazy_check(r, nullptr, true);
  if (solinfeasible) {
    int added = 0;
    if (r->flush_lazy(nullptr, &added) || added > 0) *result = SCIP_CONSADDED;
  }
  return SCIP_OKAY;
}

SCIP_RETCODE lazy_enfops(SCIP *, SCIP_CONSHDLR *h, SCIP_CONS **, int, int, SCIP_Bool solinfeasible,
                         SCIP_Bool, SCIP_RESULT *result) {
  Run *r = run_of_conshdlr(h);
  *result = solinfeasible ? SCIP_FEASIBLE : lazy_check(r, nullptr, true);
  return SCIP_OKAY;
}

SCIP_RETCODE lazy_check_cb(SCIP *, SCIP_CONSHDLR *h, SCIP_CONS **, int, SCIP_SOL *sol, SCIP_Bool,
                           SCIP_Bool, SCIP_Bool, SCIP_Bool, SCIP_RESULT *result) {
  *result = lazy_check(run_of_conshdlr(h), sol, false);
  return SCIP_OKAY;
}

// SCIP asks every handler for its locks; this one holds none (see the
// opening note).
SCIP_RETCODE lazy_lock(SCIP *, SCIP_CONSHDLR *, SCIP_CONS *, SCIP_LOCKTYPE, int, int) { return SCIP_OKAY; }

// ---- the separator: MIPNODE, cuts ----------------------------------------------

SCIP_RETCODE sepa_execlp(SCIP *scip, SCIP_SEPA *sepa, SCIP_RESULT *result, SCIP_Bool, int) {
  const Api *a = api_once();
  Run *r = reinterpret_cast<Run *>(a->SCIPsepaGetData(sepa));
  *result = SCIP_DIDNOTRUN;
  if (r->voided) return SCIP_OKAY;
  int added = 0;
  r->flush_lazy(nullptr, &added);
  if (!a->SCIPhasCurrentNodeLP(scip) || a->SCIPgetLPSolstat(scip) != SCIP_LPSOLSTAT_OPTIMAL) {
    if (added) *result = SCIP_CONSADDED;
    return SCIP_OKAY;
  }
  std::vector<double> x;
  r->values(nullptr, x);
  CbInfo in;
  r->fill_info(in);
  in.node_status = XRV_OPTIMAL;
  in.rel = x.data();
  in.brvar = r->branched_column();
  CallSite site;
  site.where = XRV_CB_MIPNODE;
  site.sepa = sepa;
  site.x = &x;
  r->ctx.on_node(in, &site);
  if (r->ctx.stop.load() != 0) a->SCIPinterruptSolve(scip);
  // Solutions handed in here are tried at once: the node's LP solution may
  // otherwise be taken first.
  int tried = 0;
  r->try_injected(&tried);
  int more = 0;
  r->flush_lazy(nullptr, &more);
  if (site.cutoff)
    *result = SCIP_CUTOFF;
  else if (site.conss + added + more > 0)
    *result = SCIP_CONSADDED;
  else if (site.cuts > 0)
    *result = SCIP_SEPARATED;
  else
    *result = SCIP_DIDNOTFIND;
  return SCIP_OKAY;
}

// ---- the heuristic: solutions from the callback ------------------------------

SCIP_RETCODE heur_exec(SCIP *, SCIP_HEUR *heur, unsigned int, SCIP_Bool, SCIP_RESULT *result) {
  const Api *a = api_once();
  Run *r = reinterpret_cast<Run *>(a->SCIPheurGetData(heur));
  int tried = 0;
  const bool found = r->try_injected(&tried);
  *result = tried == 0 ? SCIP_DIDNOTRUN : found ? SCIP_FOUNDSOL : SCIP_DIDNOTFIND;
  return SCIP_OKAY;
}

}  // namespace

bool Run::try_injected(int *tried) {
  std::vector<std::vector<double>> todo;
  {
    std::lock_guard<std::mutex> lock(mu);
    todo.swap(injected);
  }
  *tried = (int)todo.size();
  if (todo.empty() || !heur_) return false;
  ensure_tvars();
  bool found = false;
  std::vector<double> lp;
  for (std::vector<double> &x : todo) {
    SCIP_SOL *sol = nullptr;
    if (a->SCIPcreateSol(scip, &sol, heur_) != SCIP_OKAY) continue;
    for (int j = 0; j < n; ++j) {
      double v = x[j];
      if (v >= XRV_UNDEFINED) {
        // An open entry takes the node relaxation's value (rounded for
        // integer columns) within the column's bounds.
        if (lp.empty()) values(nullptr, lp);
        v = lp.empty() ? 0.0 : lp[j];
        const char t = job.store->vtype[j];
        if (t != XRV_CONTINUOUS && t != XRV_SEMICONT) v = std::round(v);
        v = std::min(std::max(v, col_lb(j)), col_ub(j));
      }
      a->SCIPsetSolVal(scip, sol, tvars.empty() ? vars[j] : tvars[j], v);
      x[j] = v;
    }
    set_epigraph(sol, x.data());
    SCIP_Bool stored = 0;
    a->SCIPtrySol(scip, sol, 0u, 0u, 1u, 1u, 1u, &stored);
    a->SCIPfreeSol(scip, &sol);
    if (stored) found = true;
  }
  return found;
}

int Run::include_plugins() {
  SCIP_MESSAGEHDLR *h = nullptr;
  if (call(a->SCIPmessagehdlrCreate(&h, 0u, nullptr, 0u, on_warning, on_info, on_info, nullptr,
                                    reinterpret_cast<SCIP_MESSAGEHDLRDATA *>(this)),
           "SCIPmessagehdlrCreate")) {
    call(a->SCIPsetMessagehdlr(scip, h), "SCIPsetMessagehdlr");
    a->SCIPmessagehdlrRelease(&h);
  }
  // The events also bring the progress that IterationLimit is checked
  // against (SolveContext::on_progress): SCIP limits each LP only.
  if (ctx.cb || job.env->getd(param_ids().IterationLimit) < XRV_INFINITY) {
    SCIP_EVENTHDLR *eh = nullptr;
    if (call(a->SCIPincludeEventhdlrBasic(scip, &eh, "xrv_events", "solve callback events",
                                         event_exec, reinterpret_cast<SCIP_EVENTHDLRDATA *>(this)),
             "SCIPincludeEventhdlrBasic"))
      call(a->SCIPsetEventhdlrInit(scip, eh, event_init), "SCIPsetEventhdlrInit");
  }
  if (ctx.cb) {
    SCIP_SEPA *sepa = nullptr;
    call(a->SCIPincludeSepaBasic(scip, &sepa, "xrv_cuts", "solve callback at nodes", -100000, 1,
                                 1.0, 0u, 0u, sepa_execlp, nullptr,
                                 reinterpret_cast<SCIP_SEPADATA *>(this)),
         "SCIPincludeSepaBasic");
    SCIP_HEUR *heur = nullptr;
    call(a->SCIPincludeHeurBasic(scip, &heur, "xrv_solutions", "solutions from the callback", 'U',
                                 1000000, 1, 0, -1,
                                 SCIP_HEURTIMING_BEFORENODE | SCIP_HEURTIMING_DURINGLPLOOP |
                                     SCIP_HEURTIMING_AFTERLPNODE | SCIP_HEURTIMING_AFTERPSEUDONODE,
                                 0u, heur_exec, reinterpret_cast<SCIP_HEURDATA *>(this)),
         "SCIPincludeHeurBasic");
    heur_ = heur;
  }
  if (plan.lazy && ctx.cb) {
    SCIP_CONSHDLR *ch = nullptr;
    call(a->SCIPincludeConshdlrBasic(scip, &ch, "xrv_lazy", "lazy constraints from the callback",
                                     -9999999, -9999999, -1, 0u, lazy_enfolp, lazy_enfops,
                                     lazy_check_cb, lazy_lock,
                                     reinterpret_cast<SCIP_CONSHDLRDATA *>(this)),
         "SCIPincludeConshdlrBasic");
  }
  if (!error.empty()) return fail(job.model, XRV_ERROR_INTERNAL, error);
  return 0;
}

void Run::fill_info(CbInfo &in) {
  // SCIP answers these during the search only; before it (a solution its
  // presolving found) no node has been explored.
  const SCIP_STAGE stage = a->SCIPgetStage(scip);
  if (stage < SCIP_STAGE_SOLVING) in.nodcnt = 0.0;
  if (stage != SCIP_STAGE_SOLVING) return;
  in.objbnd = obj_to_user(a->SCIPgetDualbound(scip));
  in.nodcnt = (double)a->SCIPgetNNodes(scip);
  in.nodlft = (double)a->SCIPgetNNodesLeft(scip);
  in.itrcnt = (double)a->SCIPgetNLPIterations(scip);
  in.cutcnt = a->SCIPgetNCutsApplied(scip);
}

void Run::presolve_info(CbInfo &in) {
  int fixed = 0, aggr = 0, bds = 0, dels = 0, sides = 0, coefs = 0;
#define XRV_SUM_COUNTS(kind, list, count)                  \
  {                                                        \
    auto **items = a->list(scip);                          \
    for (int k = 0, cnt = a->count(scip); k < cnt; ++k) {  \
      fixed += a->SCIP##kind##GetNFixedVars(items[k]);     \
      aggr += a->SCIP##kind##GetNAggrVars(items[k]);       \
      bds += a->SCIP##kind##GetNChgBds(items[k]);          \
      dels += a->SCIP##kind##GetNDelConss(items[k]);       \
      sides += a->SCIP##kind##GetNChgSides(items[k]);      \
      coefs += a->SCIP##kind##GetNChgCoefs(items[k]);      \
    }                                                      \
  }
  XRV_SUM_COUNTS(presol, SCIPgetPresols, SCIPgetNPresols)
  XRV_SUM_COUNTS(conshdlr, SCIPgetConshdlrs, SCIPgetNConshdlrs)
  XRV_SUM_COUNTS(prop, SCIPgetProps, SCIPgetNProps)
#undef XRV_SUM_COUNTS
  in.pre_coldel = fixed + aggr;
  in.pre_rowdel = dels;
  in.pre_senchg = sides;
  in.pre_bndchg = bds;
  in.pre_coechg = coefs;
}

int Run::branched_column() {
  SCIP_NODE *node = a->SCIPgetCurrentNode(scip);
  if (!node) return -2;
  std::vector<SCIP_VAR *> bv(4, nullptr);
  std::vector<SCIP_Real> bd(4);
  std::vector<SCIP_BOUNDTYPE> bt(4);
  int nb = 0;
  a->SCIPnodeGetParentBranchings(node, bv.data(), bd.data(), bt.data(), &nb, 4);
  if (nb > 4) {
    bv.assign((size_t)nb, nullptr);
    bd.resize((size_t)nb);
    bt.resize((size_t)nb);
    a->SCIPnodeGetParentBranchings(node, bv.data(), bd.data(), bt.data(), &nb, nb);
  }
  if (nb < 1 || !bv[0]) return -1;  // the root, or no branching on a variable
  ensure_tvars();
  if (column_of_.empty())
    for (int j = 0; j < n; ++j)
      if (tvars[(size_t)j]) column_of_[tvars[(size_t)j]] = j;
  auto it = column_of_.find(bv[0]);
  return it == column_of_.end() ? -1 : it->second;
}

bool Run::violates_pending(const std::vector<double> &x) {
  std::lock_guard<std::mutex> lock(ctx.lazy_mu);
  const double feas = std::min(1e-6, job.env->getd(param_ids().FeasibilityTol));
  for (size_t k = lazy_added; k < ctx.lazy_rows.size(); ++k)
    if (!side_row_holds(ctx.lazy_rows[k], x.data(), feas)) return true;
  return false;
}

bool Run::at_infinity(const std::vector<double> &x) const {
  const double inf = std::min(inf_, kPointAtInfinity);
  for (double v : x)
    if (std::fabs(v) >= inf) return true;
  return false;
}

namespace {

// The bytes of a row's sides and of its entries in column order (zeros
// left out): one text for the same row however its terms were ordered.
std::string row_key(const int *ind, const double *val, size_t cnt, double lo, double up) {
  std::vector<std::pair<int, double>> terms;
  terms.reserve(cnt);
  for (size_t k = 0; k < cnt; ++k)
    if (val[k] != 0.0) terms.emplace_back(ind[k], val[k]);
  std::sort(terms.begin(), terms.end());
  std::string key(2 * sizeof(double) + terms.size() * (sizeof(int) + sizeof(double)), '\0');
  char *p = &key[0];
  auto put = [&p](const void *v, size_t size) {
    std::memcpy(p, v, size);
    p += size;
  };
  put(&lo, sizeof lo);
  put(&up, sizeof up);
  for (const auto &t : terms) {
    put(&t.first, sizeof t.first);
    put(&t.second, sizeof t.second);
  }
  return key;
}

}  // namespace

bool Run::holds(const SideRow &row) {
  if (!held_seeded_) {
    held_seeded_ = true;
    const ModelStore &s = *job.store;
    for (int i = 0; i < s.numconstrs(); ++i) {
      const int64_t b = s.rbeg[(size_t)i], e = s.rbeg[(size_t)i + 1];
      double lo, up;
      row_sides(s, i, &lo, &up);
      held_.insert(row_key(s.rind.data() + b, s.rval.data() + b, (size_t)(e - b), lo, up));
    }
    for (const SideRow &l : lazy_start) held_.insert(row_key(l.ind.data(), l.val.data(), l.ind.size(), l.lo, l.up));
  }
  return !held_.insert(row_key(row.ind.data(), row.val.data(), row.ind.size(), row.lo, row.up)).second;
}

bool Run::add_linear(const SideRow &given, double scale, bool transformed) {
  std::vector<SCIP_VAR *> v;
  for (int j : given.ind) v.push_back(transformed ? tvars[j] : vars[j]);
  SideRow row = lifted_row(given, scale);
  SCIP_CONS *c = nullptr;
  if (!call(a->SCIPcreateConsLinear(scip, &c, "", (int)v.size(), v.data(), row.val.data(), to_engine(row.lo),
                                    to_engine(row.up), 1u, 1u, 1u, 1u, 1u, 0u, 0u, 0u, 0u, 0u),
            "SCIPcreateConsLinear"))
    return false;
  call(a->SCIPaddCons(scip, c), "SCIPaddCons");
  a->SCIPreleaseCons(scip, &c);
  return true;
}

bool Run::joins_equation(const SideRow &row, SideRow *eq) {
  // Only a row of two columns can (TwoColumnEquations).
  int p = -1, q = -1;
  for (size_t k = 0; k < row.ind.size(); ++k) {
    const int j = row.ind[k];
    if (row.val[k] == 0.0 || j == p || j == q) continue;
    if (p < 0) p = j;
    else if (q < 0) q = j;
    else return false;
  }
  if (q < 0) return false;
  if (!pairs_seeded_) {
    pairs_seeded_ = true;
    const ModelStore &s = form.model();
    TwoColumnEquations::Equation unused;
    for (int i = 0; i < s.numconstrs(); ++i) {
      const int64_t b = s.rbeg[(size_t)i], e = s.rbeg[(size_t)i + 1];
      double lo, up;
      row_sides(s, i, &lo, &up);
      if (e - b >= 2) pairs_.add(s.rind.data() + b, s.rval.data() + b, (size_t)(e - b), lo, up, &unused);
    }
  }
  TwoColumnEquations::Equation e;
  if (!pairs_.add(row.ind.data(), row.val.data(), row.ind.size(), row.lo, row.up, &e)) return false;
  eq->ind = {e.p, e.q};
  eq->val = {e.a, e.b};
  eq->lo = eq->up = e.side;
  return true;
}

bool Run::flush_lazy(const std::vector<double> *x, int *added) {
  std::vector<SideRow> rows;
  {
    std::lock_guard<std::mutex> lock(ctx.lazy_mu);
    if (lazy_added >= ctx.lazy_rows.size()) return false;
    rows.assign(ctx.lazy_rows.begin() + (long)lazy_added, ctx.lazy_rows.end());
    lazy_added = ctx.lazy_rows.size();
  }
  ensure_tvars();
  bool cuts_off = false;
  const double feas = std::min(1e-6, job.env->getd(param_ids().FeasibilityTol));
  bool unfit = false;
  std::vector<SideRow> equations;
  for (const SideRow &row : rows) {
    // Its engine form; the epsilon of a run is fixed once it has started.
    const EngineForm::AddedRow er = form.engine_row(row);
    unfit = unfit || !er.fits;
    // A row whose entries of 1e-9 and less of its largest matter is taken
    // by the LP only as far as the pivots of its warm start allow: 9.79e-12
    // x0 + x1 >= 0.305 over x0 in [0, 2.9e11], added at the first candidate
    // of max 3 x4 - x1, left x1 at 0.305 with x0 at 0 (x0's price of
    // 9.8e-12 is within the dual tolerance) for the optimum at x1 = 0; in
    // the model from the start, right.  The run is made again with it there
    // (a row it started with is there).
    if (er.spread || row.lo == row.up) {
      unfit = unfit || er.spread;
      if (row.lo == row.up) equations.push_back(row);
    } else if (SideRow eq; row.lo != row.up && joins_equation(row, &eq)) {
      equations.push_back(std::move(eq));
    }
    if (!add_linear(row, er.scale, true)) continue;
    ++*added;
    if (x && !side_row_holds(row, x->data(), feas)) cuts_off = true;
  }
  // An equation ties columns, and costs may cancel along them below what
  // the run's objective scale or dual tolerance, chosen from the rows it
  // started with, resolves (engine_form.h, EngineForm::with_lazy): the run
  // is made again with it in the model where it would have chosen others.
  if (!unfit && !equations.empty() && (form.scale_chosen || dual_tol_ > 0.0)) {
    const ModelStore with = with_rows(form.model(), equations);
    unfit = (form.scale_chosen && small_objective_scale(with, form.search) != form.obj_scale) ||
            (dual_tol_ > 0.0 && dual_tolerance_for(with, kScipDualTolerance, obj_scale) < dual_tol_);
  }
  if (unfit) {
    std::lock_guard<std::mutex> lock(ctx.lazy_mu);
    ctx.lazy_rows_unfit = true;
  }
  return cuts_off;
}

bool Run::was_accepted(const std::vector<double> &x) const {
  for (const std::vector<double> &y : accepted) {
    bool same = true;
    for (int j = 0; j < n && same; ++j) same = std::fabs(x[j] - y[j]) <= 1e-9 * (1 + std::fabs(y[j]));
    if (same) return true;
  }
  return false;
}

// ---- callback actions ----------------------------------------------------------

namespace {

void row_sides(char sense, double rhs, double &lo, double &up) {
  lo = sense == XRV_LESS_EQUAL ? -XRV_INFINITY : rhs;
  up = sense == XRV_GREATER_EQUAL ? XRV_INFINITY : rhs;
}

}  // namespace

int Run::lazy(CbData &d, int cnt, const int *ind, const double *val, char sense, double rhs,
              std::string *err) {
  auto *site = static_cast<CallSite *>(d.engine);
  if (!plan.lazy || !site || (site->where != XRV_CB_MIPSOL && site->where != XRV_CB_MIPNODE)) {
    *err = plan.lazy ? "Lazy constraints can be added at MIPSOL and MIPNODE only"
                     : "Lazy constraints need the parameter LazyConstraints set to 1 before the solve";
    return XRV_ERROR_INVALID_ARGUMENT;
  }
  SideRow row;
  row.ind.assign(ind, ind + cnt);
  row.val.assign(val, val + cnt);
  row_sides(sense, rhs, row.lo, row.up);
  // A row the run holds already changes nothing: it neither ends a run
  // that makes dual reductions nor keeps the search going (a callback
  // that added a row of the model at every candidate near its side would
  // make the same candidate again and again).
  if (holds(row)) return 0;
  {
    std::lock_guard<std::mutex> lock(ctx.lazy_mu);
    ctx.lazy_rows.push_back(std::move(row));
    // A run that makes dual reductions ends at the first row (see the
    // opening note).
    if (dual_reductions) ctx.lazy_rows_after_dual_reductions = true;
  }
  if (dual_reductions && !voided) {
    voided = true;
    a->SCIPinterruptSolve(scip);
  }
  if (site->where == XRV_CB_MIPNODE) ++site->conss;
  return 0;
}

int Run::cut(CbData &d, int cnt, const int *ind, const double *val, char sense, double rhs,
             std::string *err) {
  auto *site = static_cast<CallSite *>(d.engine);
  if (!site || site->where != XRV_CB_MIPNODE || !site->sepa) {
    *err = "Cuts can be added at MIPNODE only";
    return XRV_ERROR_INVALID_ARGUMENT;
  }
  ensure_tvars();
  SideRow given;
  given.ind.assign(ind, ind + cnt);
  given.val.assign(val, val + cnt);
  row_sides(sense, rhs, given.lo, given.up);
  // The cut in its engine form (solve/engine_form.h).  One whose entries
  // the run's epsilon would drop where they matter is not added: it would
  // be another inequality, and a cut left out leaves every answer as it is.
  EngineForm::AddedRow er = form.engine_row(given);
  if (!er.fits) {
    if (!cut_left_out_) ctx.log("A cut from the callback holds entries at or below SCIP's epsilon that matter: it "
                                "is left out (and any more such cuts of this run)\n");
    cut_left_out_ = true;
    return 0;
  }
  SCIP_ROW *row = nullptr;
  if (!call(a->SCIPcreateEmptyRowSepa(scip, &row, site->sepa, "", to_engine(er.row.lo), to_engine(er.row.up), 0u,
                                      0u, 1u),
            "SCIPcreateEmptyRowSepa")) {
    *err = error;
    return XRV_ERROR_CALLBACK;
  }
  std::vector<SCIP_VAR *> v;
  for (int k = 0; k < cnt; ++k) v.push_back(tvars[ind[k]]);
  SCIP_Bool infeasible = 0;
  bool ok = call(a->SCIPaddVarsToRow(scip, row, cnt, v.data(), er.row.val.data()), "SCIPaddVarsToRow") &&
            call(a->SCIPaddRow(scip, row, 0u, &infeasible), "SCIPaddRow");
  a->SCIPreleaseRow(scip, &row);
  if (!ok) {
    *err = error;
    return XRV_ERROR_CALLBACK;
  }
  ++site->cuts;
  if (infeasible) site->cutoff = true;
  return 0;
}

int Run::solution(CbData &d, const double *x, double *objP, std::string *err) {
  auto *site = static_cast<CallSite *>(d.engine);
  const int w = site ? site->where : d.where;
  if (w != XRV_CB_MIP && w != XRV_CB_MIPSOL && w != XRV_CB_MIPNODE) {
    *err = "Solutions can be handed in at MIP, MIPSOL and MIPNODE only";
    return XRV_ERROR_CALLBACK;
  }
  // Settled against the model first: an infeasible one goes no further; a
  // feasible one is tried by the heuristic at the next safe point, where
  // SCIP checks it against every constraint (and the lazy ones through the
  // callback).  Open entries left by the settling are filled there.
  std::vector<double> v(x, x + n);
  if (settle_solution(job, ctx, v, objP) == Settled::Infeasible) return 0;
  std::lock_guard<std::mutex> lock(mu);
  injected.push_back(std::move(v));
  return 0;
}

int Run::proceed(CbData &, std::string *) {
  // A SCIP solve is one branch-and-bound search: there is no later phase to
  // move on to, so the request is served as it stands.
  return 0;
}

}  // namespace xrv::scip
