// Solving with SCIP: the parameters as SCIP settings, the run (with a
// watchdog that passes terminate and Ctrl-C on while SCIP works), SCIP's
// status mapped and the results copied into the SolveResult.
//
// Status choices worth knowing:
//  - SCIP stopping at the MIPGap / MIPGapAbs limit is OPTIMAL (optimal
//    within the gaps asked for), as for HiGHS.
//  - A stop asked by terminate, Ctrl-C or the callback is INTERRUPTED; the
//    engine reaching BestObjStop or BestBdStop, or the BestBdStop check of
//    the progress reports, is USER_OBJ_LIMIT.
//  - OPTIMAL needs a solution; SCIP's "unknown" is NUMERIC.
// The objective of each solution is computed from the store (SCIP's
// epigraph variable of a quadratic objective may lie above the value at a
// solution that is not optimal).
#include "core/magnitudes.h"
#include "store/value_rule.h"
#include "engines/scip/scip_engine.h"
#include "engines/scip/scip_run.h"

#include "engines/scip/scip_thread.h"
#include "params/param_table.h"
#include "solve/model_scale.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace xrv {

bool scip_available(std::string *why) { return scip::api(why) != nullptr; }

std::string scip_version() {
  const scip::Api *a = scip::api(nullptr);
  return a ? format("%d.%d.%d", a->major, a->minor, a->tech) : std::string("(not loaded)");
}

namespace scip {

namespace {

// A side that SCIP may take for zero: within the largest feasibility
// tolerance it can be given (FeasibilityTol's greatest value).
constexpr double kZeroSide = 1e-2;

// SCIP's copy of the instance as its solve starts (its transform) and
// freeing both copies after it are SCIP's own work, beyond its limits and
// interrupts: from this many variables and constraints on, the solve starts
// only with kStartReserve times what building the instance took left, and
// SCIP's time limit keeps kFreeReserve times the build plus what the copy
// took for the freeing (Run::solve).
constexpr size_t kLargeInstance = 100000;
constexpr double kStartReserve = 8.0;
constexpr double kFreeReserve = 3.0;
// Models of this many columns and rows and more: the start of the build is
// logged.
constexpr size_t kAnnouncedBuild = 10000;

int map_status(SCIP_STATUS st, const SolveContext &ctx, bool has_sol) {
  switch (st) {
    case SCIP_STATUS_OPTIMAL:
    case SCIP_STATUS_GAPLIMIT:
      return has_sol ? XRV_OPTIMAL : XRV_NUMERIC;
    case SCIP_STATUS_INFEASIBLE: return XRV_INFEASIBLE;
    case SCIP_STATUS_UNBOUNDED: return XRV_UNBOUNDED;
    case SCIP_STATUS_INFORUNBD: return XRV_INF_OR_UNBD;
    case SCIP_STATUS_USERINTERRUPT:
    case SCIP_STATUS_TERMINATE:
      return ctx.stop_status();
    case SCIP_STATUS_NODELIMIT:
    case SCIP_STATUS_TOTALNODELIMIT:
    case SCIP_STATUS_STALLNODELIMIT:
      return XRV_NODE_LIMIT;
    case SCIP_STATUS_TIMELIMIT: return XRV_TIME_LIMIT;
    case SCIP_STATUS_MEMLIMIT: return XRV_MEM_LIMIT;
    case SCIP_STATUS_PRIMALLIMIT:
    case SCIP_STATUS_DUALLIMIT:
      return XRV_USER_OBJ_LIMIT;
    case SCIP_STATUS_SOLLIMIT:
    case SCIP_STATUS_BESTSOLLIMIT:
      return XRV_SOLUTION_LIMIT;
    default: return XRV_NUMERIC;
  }
}


// SCIP refuses a larger tolerance (numerics/feastol, numerics/dualfeastol).
constexpr double kScipToleranceCeiling = 1e-3;

// The feasibility tolerance the user's parameters ask of SCIP, which has
// one for rows and integrality alike, and the dual one where it was set.
double asked_feastol(const XRVenv *env) {
  return std::min(env->getd(param_ids().FeasibilityTol), env->getd(param_ids().IntFeasTol));
}
bool opttol_set(const XRVenv *env) {
  return env->getd(param_ids().OptimalityTol) != kParamDefs[param_ids().OptimalityTol].defval;
}

bool has_integer_columns(const ModelStore &s) {
  for (char t : s.vtype)
    if (takes_whole_values(t)) return true;
  return false;
}

// Whether a quadratic term of the objective or of a quadratic row joins two
// integer columns (or squares one).
bool integer_products(const ModelStore &s) {
  auto over = [&](const QuadTerms &q) {
    for (size_t k = 0; k < q.size(); ++k)
      if (takes_whole_values(s.vtype[(size_t)q.row[k]]) && takes_whole_values(s.vtype[(size_t)q.col[k]])) return true;
    return false;
  };
  if (over(s.qobj)) return true;
  for (const QConstrData &q : s.qconstrs)
    if (over(q.q)) return true;
  return false;
}

// Whether SCIP's dual reductions have room in `s`: a column (not fixed)
// that its linear rows hold on one side only, or on none, so that its cost
// alone may push it that way.  Where every column is held both ways (an
// equation, rows on either side of it, a constraint of another kind), they
// find next to nothing: the degree equations of a travelling salesman.
bool dual_reductions_have_room(const ModelStore &s) {
  const int n = s.numvars();
  std::vector<unsigned char> held((size_t)n, 0);  // 1: held from above, 2: from below
  auto both = [&](int j) {
    if (j >= 0 && j < n) held[(size_t)j] = 3;
  };
  for (int i = 0; i < s.numconstrs(); ++i) {
    const bool ranged = !s.range_lo.empty() && s.range_lo.count(i) > 0;
    const bool two_sided = s.sense[i] == XRV_EQUAL || ranged;
    if (!two_sided && std::fabs(s.rhs[i]) >= XRV_INFINITY) continue;  // a free row holds nothing
    for (int64_t k = s.rbeg[(size_t)i]; k < s.rbeg[(size_t)i + 1]; ++k) {
      const double a = s.rval[(size_t)k];
      if (a == 0.0) continue;
      unsigned char &h = held[(size_t)s.rind[(size_t)k]];
      h |= two_sided ? 3 : (s.sense[i] == XRV_LESS_EQUAL) == (a > 0.0) ? 1 : 2;
    }
  }
  for (const QConstrData &q : s.qconstrs) {
    for (int j : q.lind) both(j);
    for (size_t k = 0; k < q.q.size(); ++k) both(q.q.row[k]), both(q.q.col[k]);
  }
  for (const SOSData &c : s.sos)
    for (int j : c.ind) both(j);
  for (const GenConstrData &g : s.genconstrs) {
    both(g.resvar), both(g.xvar);
    for (int j : g.vars) both(j);
  }
  for (int j = 0; j < n; ++j)
    if (held[(size_t)j] != 3 && s.lb[(size_t)j] < s.ub[(size_t)j]) return true;
  return false;
}

}  // namespace

std::string tolerance_ceiling_note(const XRVenv *env) {
  const double feastol = asked_feastol(env), opttol = env->getd(param_ids().OptimalityTol);
  std::string what;
  if (feastol > kScipToleranceCeiling)
    what = format("numerics/feastol %g (the smaller of FeasibilityTol and IntFeasTol is %g)", kScipToleranceCeiling,
                  feastol);
  if (opttol_set(env) && opttol > kScipToleranceCeiling)
    what += format("%snumerics/dualfeastol %g (OptimalityTol is %g)", what.empty() ? "" : ", ",
                   kScipToleranceCeiling, opttol);
  return what.empty() ? what : format("SCIP takes tolerances up to %g: it solves with %s\n", kScipToleranceCeiling,
                                      what.c_str());
}

bool sos1_bound_cuts(const ModelStore &s) {
  if (s.numgenconstrs() > 0 || s.numqconstrs() > 0 || s.qobj.size() > 0) return false;
  for (char t : s.vtype)
    if (t == XRV_SEMICONT || t == XRV_SEMIINT) return false;
  for (const SOSData &c : s.sos)
    for (int j : c.ind) {
      double lo, up;
      s.column_bounds(j, &lo, &up);
      for (double v : {lo, up})
        if (std::fabs(v) < XRV_INFINITY && std::fabs(v) > kBigMLimit) return false;
    }
  return true;
}

int Run::set_params() {
  const XRVenv *env = job.env;
  const ParamIds &P = param_ids();
  if (env->geti(P.OutputFlag) == 0) {
    a->SCIPsetMessagehdlrQuiet(scip, 1u);
    // Without output nothing is displayed at all: at its normal verbosity
    // SCIP's closing statistics check the best point against every
    // constraint of the original problem even when the handler is quiet,
    // and its indicator constraints copy the whole point for each one
    // (9 s past the time limit over 50,000 of them).
    call(a->SCIPsetIntParam(scip, "display/verblevel", 0), "display/verblevel");
  }
  const double left = ctx.time_left();
  if (left < XRV_INFINITY) call(a->SCIPsetRealParam(scip, "limits/time", left), "limits/time");
  call(a->SCIPsetRealParam(scip, "limits/gap", env->getd(P.MIPGap) * search_gap_share), "limits/gap");
  // SCIP stops where its upper bound less its lower bound is below the
  // absolute gap, a lower bound of minus its infinity (1e98) included: a
  // gap asked for in the units of costs of 1e-300 (3e289 in the engine's)
  // stopped it before any bound, SUBOPTIMAL at the first point found.
  // Below kNoBound, only a finite bound meets it.
  call(a->SCIPsetRealParam(scip, "limits/absgap", std::min(env->getd(P.MIPGapAbs) * obj_scale, kNoBound)),
       "limits/absgap");
  const double nl = std::min(env->getd(P.NodeLimit), variant.node_limit);
  if (nl < XRV_INFINITY)
    call(a->SCIPsetLongintParam(scip, "limits/nodes", (SCIP_Longint)std::min(nl, 9e18)), "limits/nodes");
  const int sl = env->geti(P.SolutionLimit);
  if (sl < XRV_MAXINT) call(a->SCIPsetIntParam(scip, "limits/solutions", sl), "limits/solutions");
  const int pool = std::max(1, env->geti(P.PoolSolutions));
  if (pool > 100) call(a->SCIPsetIntParam(scip, "limits/maxsol", pool), "limits/maxsol");
  call(a->SCIPsetIntParam(scip, "randomization/randomseedshift", env->geti(P.Seed)),
       "randomization/randomseedshift");
  // SCIP has one feasibility tolerance, for rows and integrality alike; a
  // value above its ceiling reaches it as the ceiling (tighter: its points
  // meet the tolerance asked for), said once per solve in the log.
  const std::string note = tolerance_ceiling_note(env);
  if (!note.empty() && !ctx.scip_ceiling_logged.exchange(true)) ctx.log(note);
  call(a->SCIPsetRealParam(scip, "numerics/feastol", row_feastol()), "numerics/feastol");
  // SCIP's dual tolerance is tighter than the library's default, and its
  // search is tuned to it: only a value the user set reaches it (at most
  // the ceiling), or, where the data put a cost below it on a continuous
  // direction over a long room (piecewise-linear slopes of 1e-8 over 1e8:
  // SCIP answered 11.5 for 16.5), a tenth of that cost.
  const double opttol = env->getd(P.OptimalityTol);
  if (opttol_set(env)) {
    call(a->SCIPsetRealParam(scip, "numerics/dualfeastol", std::min(opttol, kScipToleranceCeiling)),
         "numerics/dualfeastol");
  } else {
    // Over the store and the lazy rows the run starts with.
    dual_tol_ = dual_tolerance_for(form.model(), kScipDualTolerance, obj_scale);
    if (dual_tol_ < kScipDualTolerance)
      call(a->SCIPsetRealParam(scip, "numerics/dualfeastol", dual_tol_), "numerics/dualfeastol");
  }
  // Objective values in the engine's units (obj_scale).
  if (!std::isnan(variant.cutoff))
    call(a->SCIPsetObjlimit(scip, obj_to_engine(variant.cutoff)), "SCIPsetObjlimit");
  const double target = env->getd(P.BestObjStop);
  if (target > -XRV_INFINITY && target < XRV_INFINITY)
    call(a->SCIPsetRealParam(scip, "limits/primal", obj_to_engine(target)), "limits/primal");
  // (Not over a box of the model: a box's bound is no bound of the model.)
  const double bd = env->getd(P.BestBdStop);
  if (bd > -XRV_INFINITY && bd < XRV_INFINITY && !ctx.boxed)
    call(a->SCIPsetRealParam(scip, "limits/dual", obj_to_engine(bd)), "limits/dual");
  const double heur = env->getd(P.Heuristics);
  if (heur <= 0.0)
    call(a->SCIPsetHeuristics(scip, SCIP_PARAMSETTING_OFF, 1u), "heuristics off");
  else if (heur < 0.05)
    call(a->SCIPsetHeuristics(scip, SCIP_PARAMSETTING_FAST, 1u), "heuristics fast");
  else if (heur > 0.05)
    call(a->SCIPsetHeuristics(scip, SCIP_PARAMSETTING_AGGRESSIVE, 1u), "heuristics aggressive");
  // The heuristic that tries the callback's solutions is not one of SCIP's
  // own: the setting above must not turn it off.
  if (ctx.cb && heur != 0.05)
    call(a->SCIPsetIntParam(scip, "heuristics/xrv_solutions/freq", 1), "heuristics/xrv_solutions/freq");
  // DualReductions 0 turns SCIP's dual reductions off.  With lazy
  // constraints they are made only before the callback's first
  // (scip_plugins.cpp): a run that starts with lazy rows makes none, nor
  // does one where they have no room, which would only be made again at
  // the first lazy row (a travelling salesman of 70 cities with subtour
  // rows: 0.25 s in one run, 0.95 s in two).
  if (env->geti(P.DualReductions) == 0 ||
      (plan.lazy && ctx.cb && (!lazy_start.empty() || !dual_reductions_have_room(*job.store)))) {
    dual_reductions = false;
    call(a->SCIPsetBoolParam(scip, "misc/allowstrongdualreds", 0u), "misc/allowstrongdualreds");
    call(a->SCIPsetBoolParam(scip, "misc/allowweakdualreds", 0u), "misc/allowweakdualreds");
  }
  // SCIP's symmetry detection has ended the process (an integer division
  // by zero in its graph code) on a small model: it is not used.
  call(a->SCIPsetIntParam(scip, "misc/usesymmetry", 0), "misc/usesymmetry");
  // SCIP's Gomory and aggregation (c-MIR) cuts over bounds or sides of 1e11
  // and more have cut off optima (a three-column MILP: -8.67 for -8.5, with
  // and without presolve, its rows in the model or added lazily): from
  // 1e10 on they are not used.  Nor is its reduced-cost fixing: over a
  // column bounded at 1e10 a reduced cost within its LP solver's least dual
  // tolerance (1e-10) moves the objective by a unit, and the global fixings
  // it drew cut off optima (seven-column MILPs with entries of 1e-10 to
  // 3e-13 and costs of 2e-11 on two columns bounded at 1e9 and 1e10: 5 of
  // 900 solves over the default, lazy and SCIP routes OPTIMAL off their
  // optimum by 0.4 to 4 %, 13.769 for 13.829 among them; SCIP's 0 of 900
  // without it).
  const double scale = model_scale(*job.store);
  if (scale >= kTolerancesEnd) {
    for (const char *sepa : {"separating/gomory/freq", "separating/gomorymi/freq", "separating/aggregation/freq",
                             "separating/cmir/freq"})
      call(a->SCIPsetIntParam(scip, sepa, -1), sepa);
    call(a->SCIPsetIntParam(scip, "propagating/redcost/freq", -1), "propagating/redcost/freq");
  }
  // Its Gomory cuts lose entries of a row at 1e-9 and less of its largest
  // where they matter (EngineForm::spread_reach), as HiGHS's MIP search
  // does: 7.77e-13 x3 - x0 - 3 x2 + x1 in [-3.5, -2.5] over x3 in
  // [-3.44e9, 3.44e9], lifted and at an epsilon below the entry, was OPTIMAL
  // 3.0 for 3.00267288 without presolve, and right without these cuts; 1
  // of 200 models of that kind with presolve.  They are not used there.
  // Nor does a row of two columns there become one of its variable bounds:
  // x = c y with c = 10 / 4.7e-10, x free and y integer in [0, 3], was
  // OPTIMAL at y = 2 for the optimum at y = 3 (pyscipopt alone too), and
  // right as a linear row.
  if (form.spread_reach) {
    for (const char *sepa : {"separating/gomory/freq", "separating/gomorymi/freq"})
      call(a->SCIPsetIntParam(scip, sepa, -1), sepa);
    call(a->SCIPsetBoolParam(scip, "constraints/linear/upgrade/varbound", 0u), "constraints/linear/upgrade/varbound");
  }
  // The bound cuts of SCIP's SOS1 handler are used only where every finite
  // member bound is within 1e6, in models of linear rows and SOS alone,
  // without lazy rows (sos1_bound_cuts, Run::sos_bound_cuts): its search of
  // the conflict graph of sets that share their members rests on them
  // (without them the transport model with 6,630 exclusion pairs, tpesc,
  // took 10 times its time).  Elsewhere they are not used: they cut off
  // feasible points where a member's bound is large (an optimum of 9 called
  // 0 at bounds of 1e8), and with other kinds beside them (a semi-continuous
  // column, general constraints and lazy rows over an SOS at bounds of 1e6:
  // a point missing a general constraint by 3, without the presolve round
  // below).  Where they are used:
  //  - their strengthened form is not used: where a member is bounded by
  //    another column through a row of two (x0 <= x1), it takes that row's
  //    coefficient for the member's bound once a member without such a row
  //    follows in the set (an optimum of 2.25 called 1 over members
  //    bounded at 10, as by SCIP alone).  The cuts from the sets instead of
  //    the graph (its switch for sets that do not overlap) always
  //    strengthen, but only where the handler has found such a row: a
  //    linear row of two columns with a zero side, read after presolve.
  //    The switch is off unless the presolved problem holds no such row
  //    (presolve_for_set_cuts), and then without restarts, whose presolve
  //    could make one.  The sets' cuts are what SCIP's search over sets of
  //    boxed free members rests on (sparse2 boxed at 1e4: 1.6-2.2 s with
  //    them, 4.7-5.1 s with the graph's);
  //  - over members that presolve aggregated into other columns they cut
  //    off optima too (-7/3 for -19/3): the members are kept from
  //    aggregation (scip_model.cpp);
  //  - its presolve round over the members (bounds tightened from the
  //    conflict graph, constraints added for it) left SCIP 10.0.2 to end
  //    the process (SIGSEGV in the linear handler's events at a later
  //    node) on seven columns bounded within 40 in 16 exclusion pairs, also
  //    alone with its default settings: it is not used.
  // Nor is that round used elsewhere: beside a function constraint's
  // approximation over free integer members (boxed at 3e10, a row with a
  // coefficient of 3e9) one call of it ran 110 s under a time limit of 3,
  // its implication graph growing to 670 MB, with no stop looked at.
  // Measured on 600 random models of 5 to 9 columns in exclusion pairs
  // (431 of them routed to SCIP for sharing members) against every support
  // solved as an LP: none wrong.
  //
  // A large type-1 set reaches SCIP as binaries in one clique (sos_unit.cpp).
  // Three of SCIP's routines work through that clique member by member and
  // look at no limit or interrupt until they are done:
  //  - probing in presolve records an implication for every pair: 17.6
  //    million for 880 of 20,000 binaries in 60 s, and no node;
  //  - the variable-bound heuristic at the root: about 21 s in one call
  //    over 10^5 members in [0, 1] under TimeLimit 5 (the solve returned
  //    at 26-28 s);
  //  - the pseudo-objective propagator's use of implications at the root:
  //    6.5 s in one call over 3x10^5 members under TimeLimit 5.
  // None of them is used wherever a set is that large.
  if (sos_large_set(*job.store)) {
    call(a->SCIPsetIntParam(scip, "propagating/probing/maxprerounds", 0), "propagating/probing/maxprerounds");
    call(a->SCIPsetIntParam(scip, "heuristics/vbounds/freq", -1), "heuristics/vbounds/freq");
    call(a->SCIPsetBoolParam(scip, "propagating/pseudoobj/propuseimplics", 0u),
         "propagating/pseudoobj/propuseimplics");
  }
  if (job.store->numsos() > 0) {
    call(a->SCIPsetIntParam(scip, "constraints/SOS1/maxtightenbds", 0), "constraints/SOS1/maxtightenbds");
    if (sos_bound_cuts()) {
      call(a->SCIPsetBoolParam(scip, "constraints/SOS1/strthenboundcuts", 0u), "constraints/SOS1/strthenboundcuts");
      call(a->SCIPsetBoolParam(scip, "constraints/SOS1/autocutsfromsos1", 0u), "constraints/SOS1/autocutsfromsos1");
      set_cuts_ = true;
    } else {
      call(a->SCIPsetIntParam(scip, "constraints/SOS1/boundcutsfreq", -1), "constraints/SOS1/boundcutsfreq");
    }
    // Its switch to branching on single nonzeros, for sets that do not
    // overlap, branched without end on members bounded at 1e10 (five
    // columns, to the time limit; the optimum is found at once without it).
    if (scale >= kScipSos1BranchScale)
      call(a->SCIPsetBoolParam(scip, "constraints/SOS1/autosos1branch", 0u), "constraints/SOS1/autosos1branch");
    // Its other cuts cut off an optimum at member bounds of 1e12 (-14 for
    // 0).  (Its propagation misses one at 1e11, 1.3e11 for 3e11, but
    // without it another optimum at 1e12 is missed: it stays.)
    // SCIP's dives that take the type-1 sets' own bound changes never
    // ended at the root: a set over x4 = |x3| + |x1|, x5 = |x3| and two
    // more columns, with x3 a max-norm of integers, ran 66 s and more
    // under TimeLimit 2, always in the conflict dive's next step
    // (consGetDiveBdChgsSOS1), looking at no limit.  Its dives take the
    // LP's branching candidates alone wherever a set is: solved in 0.04 s.
    for (const char *h : {"indicatordiving", "farkasdiving", "conflictdiving", "coefdiving", "fracdiving",
                          "veclendiving", "linesearchdiving", "guideddiving"}) {
      const std::string name = std::string("heuristics/") + h + "/onlylpbranchcands";
      call(a->SCIPsetBoolParam(scip, name.c_str(), 1u), name.c_str());
    }
    if (scale >= kTolerancesEnd) {
      call(a->SCIPsetIntParam(scip, "constraints/SOS1/sepafreq", -1), "constraints/SOS1/sepafreq");
      // SCIP's pseudo-objective propagation cut off optima of SOS models
      // over aggregated members at such bounds (2 of 2,000 over columns
      // bounded at 1e10 to 9.9e14: -8 for -4/3 at 3e11, 1.96e13 for
      // 4.41e13 at 1.47e13; none of the 2,000 without it): not used there.
      call(a->SCIPsetIntParam(scip, "propagating/pseudoobj/freq", -1), "propagating/pseudoobj/freq");
    }
  }
  // SCIP's probing in presolve fixed an indicator's binary that the
  // optimum needs, where indicator constraints meet data of 1e6 and more
  // (OPTIMAL 2 for 0: a max over a semi-integer column bounded at 1e6 to
  // 2.39e11, right at 1e5; 1 of 2,000 models with general constraints over
  // columns bounded at 1e10 to 9.9e14, none of them without it).  SCIP's
  // model of 14 columns is solved right without probing, with its strong
  // dual reductions off, or without the indicator handler's propagation:
  // from 1e6 on probing in presolve is not used where the model holds
  // indicator constraints.
  if (indicators > 0 && scale >= kScipIndicatorProbingScale)
    call(a->SCIPsetIntParam(scip, "propagating/probing/maxprerounds", 0), "propagating/probing/maxprerounds");
  // SCIP's linear handler propagates a ranged or equality row over integer
  // columns by stepping through the values its activity can take
  // (rangedRowPropagation), at a cost that grows with the columns' ranges
  // and that no time limit or interrupt reaches: 0.05 s per call at bounds
  // of 1e7, 4.2 s at 1e9, 42 s at 1e10 (an infeasible eight-column MILP
  // solved without presolve; measured on SCIP 10.0.2), so a solve at 1e12
  // never came back, and over an integer column bounded at 2e13 in a box it
  // ran for minutes inside one node.  From 1e7 on it is not used.
  if (scale >= kScipRangedRowScale)
    call(a->SCIPsetBoolParam(scip, "constraints/linear/rangedrowpropagation", 0u),
         "constraints/linear/rangedrowpropagation");
  // SCIP's aggregation of two integer columns tightens their bounds in
  // turn until neither moves, one unit a pass where the bounds reach
  // 1e12: presolve (and the presolve of the sub-solves of its heuristics)
  // stayed in one such call for minutes, out of reach of its time limit and
  // of an interrupt (a piecewise-linear objective over an integer column
  // bounded at 1e12 to 1.24e14; right at 1e11).  From
  // kScipAggregationScale on, in models with integer columns, it does not
  // aggregate (not below: without aggregation a box of 1e10 over free
  // integer columns under an equation ran for minutes where it was found
  // infeasible at once).
  if (scale >= kScipAggregationScale && has_integer_columns(*job.store)) {
    call(a->SCIPsetBoolParam(scip, "presolving/donotaggr", 1u), "presolving/donotaggr");
    call(a->SCIPsetBoolParam(scip, "presolving/donotmultaggr", 1u), "presolving/donotmultaggr");
  }
  // SCIP's nonlinear handler rewrites products of binary columns (integer
  // columns with two values become binaries in presolve) as linear forms,
  // and that rewriting cut off the optimum of small pure-integer QCPs: 2 of
  // 20,000 seeded models of five integer columns and one quadratic row
  // against enumeration of every integer point (-0.5 for -3.5; 0.5 for 2),
  // none without it, and none with presolve off.  It is not used where a
  // quadratic term joins two integer columns.
  if (integer_products(*job.store))
    call(a->SCIPsetBoolParam(scip, "constraints/nonlinear/reformbinprods", 0u),
         "constraints/nonlinear/reformbinprods");
  int presolve = variant.presolve_off ? 0 : env->geti(P.Presolve);
  // A row that leaves a continuous column a room within SCIP's epsilon,
  // while its other columns can move (EngineForm::pinned): SCIP's presolve
  // takes the column's bounds for equal and fixes it, and the row's other
  // columns with it.  3.76e-11 x0 - 7.5e8 x1 = 1 over x0 in [0, 1.02e8] and
  // a free x1 was OPTIMAL with x0 held at the middle of its range, half the
  // optimum; 1e4 x1 + 5e-6 x0 = 1 over x0 in [0, 1] held x0 at 0 (pyscipopt
  // alone too, at its default epsilon); 1e9 x1 + 0.5 x0 = 1 was called
  // infeasible.  Without presolve SCIP answered each right.  Such a run is
  // the one that confirms SCIP's verdicts (solve_with_engine.cpp).
  if (presolve != 0 && form.pinned) {
    ctx.log("A row leaves a continuous column a room within SCIP's epsilon, which its presolve would fix it "
            "at: solving without presolve\n");
    presolve = 0;
    presolve_left_out = true;
  }
  if (presolve == 0)
    call(a->SCIPsetPresolving(scip, SCIP_PARAMSETTING_OFF, 1u), "presolving off");
  else if (presolve == 1)
    call(a->SCIPsetPresolving(scip, SCIP_PARAMSETTING_FAST, 1u), "presolving fast");
  else if (presolve == 2)
    call(a->SCIPsetPresolving(scip, SCIP_PARAMSETTING_AGGRESSIVE, 1u), "presolving aggressive");
  if (!error.empty()) return fail(job.model, XRV_ERROR_INTERNAL, error);
  return 0;
}

void Run::give_start() {
  if (variant.no_start) return;
  const ModelStore &s = *job.store;
  const int n = std::min((int)s.start.size(), (int)vars.size());
  bool any = false;
  for (int j = 0; j < n && !any; ++j) any = s.start[(size_t)j] != XRV_UNDEFINED && !std::isnan(s.start[(size_t)j]);
  if (!any) return;
  SCIP_SOL *sol = nullptr;
  bool ok = a->SCIPcreatePartialSol(scip, &sol, nullptr) == SCIP_OKAY;
  for (int j = 0; j < n && ok; ++j) {
    const double v = s.start[(size_t)j];
    if (v == XRV_UNDEFINED || std::isnan(v)) continue;
    ok = a->SCIPsetSolVal(scip, sol, vars[(size_t)j], v) == SCIP_OKAY;
  }
  SCIP_Bool stored = 0;
  if (ok) ok = a->SCIPaddSol(scip, sol, &stored) == SCIP_OKAY;
  if (sol) a->SCIPfreeSol(scip, &sol);
  if (!ok) env_log(job.env, "Warning: the MIP start was not accepted by the engine\n");
}

SCIP_RETCODE Run::presolve_for_set_cuts() {
  const SCIP_RETCODE rc = a->SCIPpresolve(scip);
  if (rc != SCIP_OKAY || a->SCIPgetStage(scip) != SCIP_STAGE_PRESOLVED) return rc;
  // SCIP's SOS1 handler reads a member's variable bound from a linear row
  // of two columns with a side within its feasibility tolerance of zero;
  // any such row at all keeps the switch off.
  if (SCIP_CONSHDLR *h = a->SCIPfindConshdlr(scip, "linear")) {
    const int n = a->SCIPconshdlrGetNConss(h);
    SCIP_CONS **conss = a->SCIPconshdlrGetConss(h);
    for (int k = 0; k < n; ++k) {
      if (a->SCIPgetNVarsLinear(scip, conss[k]) != 2) continue;
      const double lhs = a->SCIPgetLhsLinear(scip, conss[k]), rhs = a->SCIPgetRhsLinear(scip, conss[k]);
      if (std::fabs(lhs) <= kZeroSide || std::fabs(rhs) <= kZeroSide) return SCIP_OKAY;
    }
  }
  call(a->SCIPsetBoolParam(scip, "constraints/SOS1/autocutsfromsos1", 1u), "constraints/SOS1/autocutsfromsos1");
  call(a->SCIPsetIntParam(scip, "presolving/maxrestarts", 0), "presolving/maxrestarts");
  return SCIP_OKAY;
}

double Run::row_feastol() const {
  double feastol = std::min(asked_feastol(job.env), kScipToleranceCeiling);
  for (double tighter : {variant.feastol, row_tol_})
    if (tighter < feastol) feastol = std::max(tighter, kScipLeastFeastol);
  return feastol;
}

int Run::solve() {
  const XRVenv *env = job.env;
  SolveResult &r = *job.result;
  const double no_best = ctx.sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
  r.set_no_answer(XRV_LOADED, ctx.sense);
  r.obj_scale = obj_scale;
  r.presolve_left_out = presolve_left_out;
  // SCIP prunes a node whose bound lies within its epsilon of the cutoff,
  // an absolute margin at any size of the objective (a scale refines it:
  // an assignment MIP at MIPGap 0 with costs of 1.6e-10 beside a cost of 1
  // ended a unit of those costs above its optimum at the scales up to 32,
  // and at its optimum from 64 on).  A quadratic objective held by its
  // epigraph row moves within that row's feasibility tolerance as well.
  const double row_part = epigraph_ ? row_feastol() : 0.0;
  r.obj_resolution = epsilon + row_part;
  r.obj_row_resolution = row_part;
  r.obj_resolution_top = std::max(epsilon, kEngineZeroEntry) + row_part;
  // Asked to stop before the engine started (building may have ended early
  // for it), or no time left to start it.
  if (ctx.stopping()) {
    r.status = ctx.stop_status();
    return 0;
  }
  if (ctx.time_left() <= 0.0) {
    r.status = XRV_TIME_LIMIT;
    return 0;
  }

  give_start();
  // SCIP's clock starts with its solve: it gets the time left then, after
  // building (seconds for a model of millions of elements), less what
  // freeing a large instance will take after it.  Neither SCIP's copy of
  // the instance nor the freeing of both copies looks at a limit: sets of
  // 10^5 to 10^6 members in their linear form (3x10^5 to 3x10^6 variables
  // and constraints) took 1.3 to 4.7 times the build to copy (8 s for 10^6
  // members built in 1.8 s) and 1.3 to 3.7 times the build to free (more
  // after a longer search), which three times the build and the copy's own
  // time covered in every case.  The copy is made here, timed, before the
  // solve; a solve without room for the copy and the freeing does not start.
  double left = ctx.time_left();
  if (elements() >= kLargeInstance && left < XRV_INFINITY) {
    if (left <= kStartReserve * build_seconds) {
      ctx.log(format("SCIP's model of %zu variables and constraints was built in %.2f s: the %.2f s left do not "
                     "hold its copy and freeing, SCIP does not start\n",
                     elements(), build_seconds, left));
      r.status = XRV_TIME_LIMIT;
      return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!call(a->SCIPtransformProb(scip), "SCIPtransformProb")) return fail(job.model, XRV_ERROR_INTERNAL, error);
    const double copy_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ctx.time_left() <= 0.0) ctx.request_stop(StopReason::TimeLimit);
    if (ctx.stopping()) {
      r.status = ctx.stop_status();
      return 0;
    }
    const double keep = kFreeReserve * build_seconds + copy_seconds;
    const double before = ctx.time_left();
    left = before - keep;
    ctx.log(format("SCIP's model of %zu variables and constraints, built in %.2f s and copied in %.2f s: SCIP gets "
                   "%.2f s of the %.2f s left, %.2f s are kept for freeing it\n",
                   elements(), build_seconds, copy_seconds, std::max(0.0, left), before, keep));
    if (left <= 0.0) {
      r.status = XRV_TIME_LIMIT;
      return 0;
    }
    // SCIP's clock may count the copy already.
    left += a->SCIPgetSolvingTime(scip);
  }
  if (left <= 0.0) {
    r.status = XRV_TIME_LIMIT;
    return 0;
  }
  if (left < XRV_INFINITY && !call(a->SCIPsetRealParam(scip, "limits/time", left), "limits/time"))
    return fail(job.model, XRV_ERROR_INTERNAL, error);

  // SCIP clears its interrupt flag when the solve starts, and checks it
  // only between its steps: the watchdog keeps asking while a stop is due
  // (terminate, Ctrl-C, or the library's deadline, which SCIP's own clock
  // need not agree with).  An LP being solved looks at its own interrupt
  // only: it is asked too (a terminate() during the root LP of a set of
  // 50,000 members waited 13 s for its end).  The watchdog looks every
  // 5 ms, and ends as soon as the solve does (a small solve does not wait
  // out its pause: it was most of a tiny solve's time).
  std::mutex watch_mu;
  std::condition_variable watch_cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(watch_mu);
    while (!done) {
      lock.unlock();
      if (ctx.time_left() <= 0.0) ctx.request_stop(StopReason::TimeLimit);
      if (ctx.stopping()) {
        const SCIP_STAGE st = a->SCIPgetStage(scip);
        if (st >= SCIP_STAGE_PROBLEM && st <= SCIP_STAGE_SOLVING && st != SCIP_STAGE_INITSOLVE)
          a->SCIPinterruptSolve(scip);
        if (st == SCIP_STAGE_SOLVING) a->SCIPinterruptLP(scip, 1u);
      }
      lock.lock();
      watch_cv.wait_for(lock, std::chrono::milliseconds(5), [&] { return done; });
    }
  });
  SCIP_RETCODE rc = set_cuts_ ? presolve_for_set_cuts() : SCIP_OKAY;
  if (rc == SCIP_OKAY) rc = a->SCIPsolve(scip);
  {
    std::lock_guard<std::mutex> lock(watch_mu);
    done = true;
  }
  watch_cv.notify_all();
  watchdog.join();
  ctx.flush_log();
  if (!call(rc, "SCIPsolve")) {
    solve_failed = true;
    return fail(job.model, XRV_ERROR_NUMERIC, error);
  }

  // SCIP answers each statistic in some stages only; a solve stopped early
  // may end in another.
  const SCIP_STAGE stage = a->SCIPgetStage(scip);
  const bool searched = stage == SCIP_STAGE_PRESOLVED || stage == SCIP_STAGE_SOLVING ||
                        stage == SCIP_STAGE_SOLVED;
  const bool transformed = stage >= SCIP_STAGE_TRANSFORMED && stage <= SCIP_STAGE_SOLVED + 1;
  const int nsols = transformed || stage == SCIP_STAGE_PROBLEM ? a->SCIPgetNSols(scip) : 0;
  SCIP_SOL **sols = nsols > 0 ? a->SCIPgetSols(scip) : nullptr;
  const SCIP_STATUS scip_status = a->SCIPgetStatus(scip);
  if (searched) {
    r.itercount = (double)std::max<SCIP_Longint>(0, a->SCIPgetNLPIterations(scip));
    r.baritercount = (double)std::max<SCIP_Longint>(0, a->SCIPgetNBarrierLPIterations(scip));
  }
  if (stage >= SCIP_STAGE_PROBLEM && stage <= SCIP_STAGE_SOLVED + 2)
    r.nodecount = (double)std::max<SCIP_Longint>(0, a->SCIPgetNTotalNodes(scip));

  // Solutions, best first (SCIP keeps them sorted), without repeats.
  int first_kept = -1;
  for (int k = 0; k < nsols; ++k) {
    std::vector<double> x;
    values(sols[k], x);
    // An unbounded model's "solutions" may hold SCIP's infinity, or a ray
    // scaled to reach it in the objective (5e97 where the infinity is
    // 1e98): no point of the model.  Values of 1e20 and more are taken as
    // such (the user's data stay below 1e15; the checks of a point cannot
    // tell its rows' sides apart in the rounding of terms of 1e20).
    // step: points at infinity
    bool at_infinity = false;
    for (int j = 0; j < n && !at_infinity; ++j) at_infinity = std::fabs(x[j]) >= std::min(inf_, kPointAtInfinity);
    if (at_infinity) continue;
    bool repeat = false;
    for (const auto &y : r.pool) {
      bool same = true;
      for (int j = 0; j < n && same; ++j) same = x[j] == y[j];
      if (same) repeat = true;
    }
    if (repeat) continue;
    r.poolobj.push_back(ctx.objective_of(x.data()));
    r.pool.push_back(std::move(x));
    if (first_kept < 0) first_kept = k;
  }
  // The status is mapped once the points are known: an optimum whose only
  // "solutions" were points at infinity has none.
  r.status = map_status(scip_status, ctx, !r.pool.empty());
  if (!r.pool.empty()) {
    trim_pool(r, env, ctx.sense);
    r.x = r.pool[0];
    r.objval = r.poolobj[0];
    r.solcount = (int)r.pool.size();
    r.engine_obj = a->SCIPgetSolOrigObj(scip, sols[first_kept]) / obj_scale + objcon_out;
  }
  double bound = transformed ? obj_to_user(a->SCIPgetDualbound(scip)) : -no_best;
  if (r.status == XRV_INFEASIBLE) bound = no_best;
  if (r.status == XRV_OPTIMAL && ctx.sense * (bound - r.objval) > 0) bound = r.objval;
  r.objbound = r.objboundc = bound;
  if (r.solcount > 0) r.mipgap = SolveResult::gap_of(r.objval, bound);
  return 0;
}

}  // namespace scip

EngineOutcome scip_solve(const SolveJob &job, SolveContext &ctx, const Plan &plan, const Variant &v) {
  std::string why;
  const scip::Api *a = scip::api(&why);
  if (!a)
    return EngineOutcome::done(fail(job.model, XRV_ERROR_NOT_SUPPORTED,
                                    "This model needs the SCIP engine, which could not be loaded: " + why));
  // On one of the library's threads: SCIP must not see more than a few
  // distinct threads over the life of the process (core/library_threads.h).
  bool failed = false;
  const int rc = scip_on_library_thread(job, ctx, [&] {
    scip::Run run(a, job, ctx, plan);
    run.variant = v;
    run.watch_stops = true;
    ActionsScope scope(ctx, &run);
    // A build of seconds says when it starts (from the thread that builds:
    // a stop asked at this line reaches the build's own checks).
    const ModelStore &s = *job.store;
    if ((size_t)s.numvars() + (size_t)s.numconstrs() >= scip::kAnnouncedBuild)
      ctx.log(format("Building SCIP's model of %d columns and %d rows\n", s.numvars(), s.numconstrs()));
    int rc = run.build();
    if (!rc && run.build_stopped())
      ctx.log(format("Stopped while SCIP's model was built, with %zu of its variables and constraints made\n",
                     run.made()));
    if (!rc) rc = run.set_params();
    if (!rc) rc = run.solve();
    failed = rc != 0 && run.solve_failed;
    return rc;
  });
  if (failed) return EngineOutcome::failed(job.model->errmsg);
  return EngineOutcome::done(rc);
}

}  // namespace xrv
