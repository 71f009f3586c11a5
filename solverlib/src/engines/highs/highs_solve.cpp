// Solving with HiGHS: the model handed over in one bulk pass (with the
// units' linear forms), the run, its status mapped and the results copied
// into the SolveResult (solve/solve_with_engine.cpp says what the driver
// adds).
//
// Status choices worth knowing:
//  - OPTIMAL needs a primal feasible solution; an LP whose duals miss the
//    tolerances is SUBOPTIMAL, one without a feasible point NUMERIC.
//  - The engine reports node and improving-solution limits alike; the
//    limit that was reached decides between NODE_LIMIT and SOLUTION_LIMIT.
//  - A stop asked by terminate, Ctrl-C or the callback is INTERRUPTED; a
//    stop by BestBdStop, or the engine reaching BestObjStop, USER_OBJ_LIMIT.
//  - Engine failures without a usable answer are NUMERIC, never OPTIMAL.
//
// Results: the row values of a continuous model go to the driver, which
// makes Slack of them (solve/solve_with_engine.cpp).  Pi is the
// change of the objective per unit increase of the right-hand side, RC is
// c - A'Pi, both in the user's objective sense.  FarkasDual (InfUnbdInfo)
// is a vector y, y_i >= 0 on rows used at their lower side and <= 0 on rows
// used at their upper side, such that y'Ax >= y'b holds for every x meeting
// the rows while max y'Ax over the variable bounds is y'b - FarkasProof, with
// FarkasProof > 0: together a proof that no x meets both.
#include "engines/highs/highs_model.h"
#include "core/magnitudes.h"
#include "store/model_checks.h"
#include "params/param_table.h"
#include "engines/highs/highs_callback.h"
#include "engines/highs/highs_engine.h"
#include "solve/engine_alone.h"
#include "solve/point_check.h"
#include "solve/model_scale.h"
#include "solve/units/genconstr_sink.h"
#include "solve/engine_form.h"
#include "solve/model_kind.h"
#include "solve/resolution_watch.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <cmath>

namespace xrv {

namespace {

int map_status(HighsModelStatus ms, const SolveContext &ctx, const Highs &h, bool primal_ok,
               bool dual_ok, bool mip) {
  // A run the library stopped (terminate, Ctrl-C, the callback, its own
  // limits) ends with the library's reason, whatever the engine calls the
  // state it stopped in: its interior point solver, interrupted, reports a
  // time limit or no status at all.  An answer the engine reached stands.
  if (ctx.stop.load() != 0) switch (ms) {
      case HighsModelStatus::kTimeLimit: case HighsModelStatus::kIterationLimit:
      case HighsModelStatus::kInterrupt: case HighsModelStatus::kHighsInterrupt:
      case HighsModelStatus::kNotset: case HighsModelStatus::kUnknown:
        return ctx.stop_status();
      default: break;
    }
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
      return ctx.stop_status();
    case HighsModelStatus::kMemoryLimit: return XRV_MEM_LIMIT;
    default: return XRV_NUMERIC;
  }
}

int col_basis(HighsBasisStatus b) {
  switch (b) {
    case HighsBasisStatus::kBasic: return XRV_BASIC;
    case HighsBasisStatus::kUpper: return XRV_NONBASIC_UPPER;
    case HighsBasisStatus::kZero: return XRV_SUPERBASIC;
    default: return XRV_NONBASIC_LOWER;
  }
}

// Iterations the engine's QP solver gets: its active-set method changes one
// active constraint per iteration, so a solve that ends needs a few times
// the columns and rows.
// Relative gap of the primal and dual objectives above which the QP
// solver's optimum is not taken.
constexpr double kQpObjectiveGap = 1e-3;

HighsInt qp_iteration_cap(int n, int m) {
  return (HighsInt)std::min<int64_t>(kHighsIInf, std::max<int64_t>(10000, 50 * ((int64_t)n + m)));
}

// The engine's primal (else dual) ray of its LP into `ray`, one value per
// engine column (row): where it has one at hand, the simplex having ended
// on it (at most a solve with its factored basis), and with `solve` also
// where finding one takes the engine another solve (a dual ray: by its dual
// simplex, whatever the run's simplex was; its primal simplex ends a
// feasibility LP without one).
bool engine_ray(Highs &h, bool primal, bool solve, std::vector<double> &ray) {
  bool has = false;
  if ((primal ? h.getPrimalRay(has, nullptr) : h.getDualRay(has, nullptr)) == HighsStatus::kError) return false;
  if (!solve && !(has && h.hasInvert())) return false;
  const HighsLp &lp = h.getLp();
  ray.assign((size_t)(primal ? lp.num_col_ : lp.num_row_), 0.0);
  if (ray.empty()) return false;
  HighsInt strategy = kSimplexStrategyDual;
  if (!primal) {
    h.getOptionValue("simplex_strategy", strategy);
    h.setOptionValue("simplex_strategy", (HighsInt)kSimplexStrategyDual);
  }
  const HighsStatus st = primal ? h.getPrimalRay(has, ray.data()) : h.getDualRay(has, ray.data());
  if (!primal) h.setOptionValue("simplex_strategy", strategy);
  return st != HighsStatus::kError && has;
}

// Multiplies the engine's rows 0 .. scale.size() - 1 (the store's) by
// their factors (EngineForm::row_scale, engine_form.h: powers of two,
// exact), entries and sides.
void lift_rows(HighsLp &lp, const std::vector<double> &scale) {
  const HighsInt m = std::min<HighsInt>(lp.num_row_, (HighsInt)scale.size());
  HighsSparseMatrix &a = lp.a_matrix_;
  for (size_t p = 0; p < a.index_.size() && p < a.value_.size(); ++p)
    if (a.index_[p] < m) a.value_[p] *= scale[(size_t)a.index_[p]];
  for (HighsInt i = 0; i < m; ++i) {
    lp.row_lower_[i] *= scale[(size_t)i];
    lp.row_upper_[i] *= scale[(size_t)i];
  }
}

// Whether the MIP search of the engine loses an entry of `lp` that moves its
// row by more than `tol` over its column's range (mip_scaling): its presolve
// drops it (at or below the threshold it gets, `threshold`, once its row is
// multiplied), or the LPs of its search do (at or below kEngineZeroEntry
// once its column is too).  Not where it lies at or below kLeastEngineEntry
// as given, which both engines drop (zero_entries.h).
bool mip_loses_entries(const HighsLp &lp, double threshold, double tol) {
  const MipScaling f = mip_scaling(lp);
  if (f.row.empty()) return false;
  const HighsSparseMatrix &a = lp.a_matrix_;
  for (HighsInt j = 0; j < lp.num_col_; ++j) {
    double lo = lp.col_lower_[(size_t)j], up = lp.col_upper_[(size_t)j];
    const HighsVarType t = lp.integrality_[(size_t)j];
    semi_value_range(t == HighsVarType::kSemiContinuous || t == HighsVarType::kSemiInteger, &lo, &up);
    for (HighsInt p = a.start_[j]; p < a.start_[j + 1]; ++p) {
      const double v = std::fabs(a.value_[(size_t)p]);
      if (v <= kLeastEngineEntry || !(v * (up - lo) > tol)) continue;
      const double in_row = v * f.row[(size_t)a.index_[(size_t)p]];
      if (in_row <= threshold || in_row * f.col[(size_t)j] <= kEngineZeroEntry) return true;
    }
  }
  return false;
}

// The largest entry of `lp` once the MIP search has multiplied its rows and
// columns (mip_scaling).  Its search does not keep a row whose continuous
// columns' entries lie far below its others: multiplied so that those come
// near 1, the others reach kTolerancesEnd and more, where its absolute
// tolerances no longer hold (as for the data of a MIP routed to SCIP,
// routing.cpp): integer coefficients of 4 beside 1e-11 on a column in [0,
// 9e9] became 6e11, and the search answered OPTIMAL -12.501 for -13.896, at
// a point that uses no such column; 1e9 x1 = 1.36e-10 x0 over an integer
// x1, OPTIMAL 0 for 4e12.
double mip_scaled_reach(const HighsLp &lp) {
  const MipScaling f = mip_scaling(lp);
  if (f.row.empty()) return 0.0;
  const HighsSparseMatrix &a = lp.a_matrix_;
  double reach = 0.0;
  for (HighsInt j = 0; j < lp.num_col_; ++j)
    for (HighsInt p = a.start_[j]; p < a.start_[j + 1]; ++p)
      reach = std::max(reach, std::fabs(a.value_[(size_t)p]) * f.row[(size_t)a.index_[(size_t)p]] * f.col[(size_t)j]);
  return reach;
}

// That multiplication acts on the model its presolve leaves (HPresolve::
// scaleMIP, as presolve ends), where the continuous columns that set a
// row's factor may be gone or found integral (a row of integer columns
// alone keeps its factor 1): enigma with a column of cost 0 in [0, 1] at
// 5e-5 in a row of entries up to 9e5 reaches 1.5e10 as given, and nothing
// once presolved (the column goes).  Where the model as given reaches
// kTolerancesEnd and the run presolves, the engine's own presolve of `hm`
// under the options of `h` decides: whether the rows it leaves reach it
// (the matrix it reports is the one the search gets, multiplied; a presolve
// without reductions leaves the model as given to be multiplied, and one
// that stopped or failed decides nothing).
bool presolved_mip_reaches(const Highs &h, const HighsModel &hm, SolveContext &ctx) {
  Highs pre;
  pre.passOptions(h.getOptions());
  if (pre.passModel(hm) == HighsStatus::kError) return true;
  switch (presolve_check(pre, ctx)) {
    case HighsPresolveStatus::kReduced: break;
    case HighsPresolveStatus::kReducedToEmpty:
    case HighsPresolveStatus::kInfeasible:
    case HighsPresolveStatus::kUnboundedOrInfeasible:
      return false;  // no search over multiplied rows
    default: return true;
  }
  for (double v : pre.getPresolvedLp().a_matrix_.value_)
    if (std::fabs(v) >= kTolerancesEnd) return true;
  return false;
}

// What the units' writers look at (WriterStops): terminate, Ctrl-C, the
// driver's stop, and the time limit (not a limit of 0, with which the model
// is still handed over: see below).
bool stopped_before_engine(void *arg) {
  SolveContext &ctx = *static_cast<SolveContext *>(arg);
  if (ctx.time_limit > 0.0 && ctx.time_left() <= 0.0) ctx.request_stop(StopReason::TimeLimit);
  return ctx.stopping();
}

}  // namespace

std::string highs_version() {
  return format("%d.%d.%d", (int)highsVersionMajor(), (int)highsVersionMinor(),
                (int)highsVersionPatch());
}

// Finite values of this magnitude and more are infinite to the LP solver
// inside HiGHS's MIP solver (its default infinite_bound, whatever the
// model's own is): a row side or column bound of that size beyond zero (a
// lower side of 1e20) leaves it without an LP, and 1.16 crashed on such
// MIPs.  The user's bounds and sides are below 1e15 (solvable_values.h),
// but a unit's linear form can build one from other data (breakpoints).

// Whether the engine's MIP `lp` has a finite row side or column bound of
// kNoBound or more beyond zero, or a cost of that magnitude.
static bool mip_value_beyond_engine(const HighsLp &lp) {
  auto beyond = [](double lo, double up) {
    const bool lo_big = lo >= kNoBound && lo < kHighsInf;
    const bool up_big = up <= -kNoBound && up > -kHighsInf;
    return lo_big || up_big;
  };
  for (HighsInt i = 0; i < lp.num_row_; ++i)
    if (beyond(lp.row_lower_[i], lp.row_upper_[i])) return true;
  // So is a cost of that size: the LPs of its heuristics fix such a column
  // at a bound and crashed undoing it (1.16: SIGSEGV in RENS, a cost of
  // -1e20 beside a semi-continuous column without presolve).
  for (HighsInt j = 0; j < lp.num_col_; ++j)
    if (beyond(lp.col_lower_[j], lp.col_upper_[j]) || std::fabs(lp.col_cost_[j]) >= kNoBound) return true;
  return false;
}

// One run of the engine: with presolve whatever Presolve and the rule for
// small costs say where the variant asks for it (Variant::presolve_on).
EngineOutcome highs_solve(const SolveJob &job, SolveContext &ctx, const Plan &plan, const Variant &v) {
  const bool force_presolve = v.presolve_on;
  XRVmodel *model = job.model;
  ModelStore &s = *job.store;
  XRVenv *env = job.env;
  SolveResult &r = *job.result;
  const ParamIds &P = param_ids();
  const int n = s.numvars(), m = s.numconstrs();

  // The units' linear forms: extra columns and rows after the store's.  Their
  // writers look at the stops as they go (a max of 2 million operands is 6
  // million rows): a stop leaves the forms incomplete, and the solve ends.
  LinearExtension ext;
  ext.base_cols = n;
  {
    WriterStops stops(&stopped_before_engine, &ctx);
    for (const KindUnit *u : plan.units) u->linearize(s, env, ext);
  }
  if (ctx.stopping()) {
    if (!plan.units.empty())
      ctx.log(format("Stopped while the constraints' linear forms were written (%d columns and %d rows of them)\n",
                     ext.num_cols(), ext.num_rows()));
    r.set_no_answer(ctx.stop_status(), ctx.sense);
    return EngineOutcome::done();
  }
  ModelKind kind = plan.kind;
  kind.mip = kind.mip || ext.num_cols() > 0;
  // The engine's QP solver, given a QP without rows, has reported its
  // starting point optimal and bounded QPs unbounded (1.15), and runs
  // without end, its memory growing by gigabytes (1.16); with one free row
  // it answers them right.  The row's results are not reported.
  // step: free row
  if (kind.qp && ext.num_rows() == 0 && m == 0 && n > 0)
    ext.add_row({0}, {1.0}, -XRV_INFINITY, XRV_INFINITY);
  // What the engine gets of the store (solve/engine_form.h): rows whose
  // smallest entries matter lifted (their duals come back multiplied
  // again), its threshold for zero entries, the objective's scale.  A
  // HiGHS run holds no lazy rows: a callback that adds them is SCIP's
  // (routing.cpp).
  // An LP of the model solved again goes on in the instance that solved it
  // last (highs_warmstart.cpp); any other run gets its own.  Its answer's
  // checks read the store by columns: the copy is made here, where the form
  // reads it too.
  const bool warm = warm_run(job, kind, ext, v, force_presolve);
  const std::shared_ptr<KeptEngine> kept = warm ? kept_engine(model) : nullptr;
  if (warm) s.ensure_column_cache();
  FormOptions opt;
  opt.obj_scale = v.obj_scale;
  opt.search = kind.mip;
  s.flush_column_entries();
  EngineForm form = engine_form(s, {}, env->getd(P.FeasibilityTol), opt);
  // A search where every answer is asked a gap finer than the engine
  // resolves at the scale the costs give (MIPGap 0) gets the scale that
  // resolves it from its start (resolution_watch.h).
  const double fit = kind.mip && std::isnan(v.obj_scale) && !v.fix && !kEngineAlone
                        ? scale_before_search(env, s, form.obj_scale, engine_mip_tol(env) / form.obj_scale)
                        : form.obj_scale;
  const bool fitted = fit > form.obj_scale;
  if (fitted) {
    opt.obj_scale = fit;
    ctx.log(format("Every answer is asked a gap finer than the engine resolves at the scale of its costs: it "
                   "solves the objective times %g, and its objective values below are in those units\n",
                   opt.obj_scale));
    form = engine_form(s, {}, env->getd(P.FeasibilityTol), opt);
  }
  // Where the store's first rows are the ones the kept instance took (its
  // matrix made from them with the same factors and threshold: a warm run
  // has no rows of the units' forms and no Hessian, the form's), and it
  // dropped none of their entries, its matrix is the one this run would
  // make of them: only the rows after them are made.
  int held = -1;
  if (kept && kept->zero_entry == form.zero_entry) {
    const HighsLp &lp = kept->highs.getLp();
    held = lp.num_col_ == n && lp.a_matrix_.isColwise() ? kept->rows_held(s, form.row_scale) : -1;
    if (held >= 0 && (held != lp.num_row_ || lp.a_matrix_.numNz() != kept->rbeg.back())) held = -1;
  }
  HighsModel hm;
  if (int rc = build_engine_model(model, s, kind, false, &ext, hm, std::max(held, 0)))
    return EngineOutcome::done(rc);
  const std::vector<double> &lift = form.row_scale;
  if (!lift.empty()) lift_rows(hm.lp_, lift);
  if (v.fix)
    for (int j = 0; j < n && j < (int)v.fix->size(); ++j)
      if ((*v.fix)[(size_t)j] < XRV_UNDEFINED) hm.lp_.col_lower_[j] = hm.lp_.col_upper_[j] = (*v.fix)[(size_t)j];
  // step: MIP values beyond the engine
  if (kind.mip && mip_value_beyond_engine(hm.lp_)) {
    return EngineOutcome::needs_other_engine(
        "cannot take row sides or bounds of magnitude 1e20 or more beyond zero, nor such costs, in a MIP");
  }
  // Nor does its MIP search keep an entry of 1e-9 and less of its row's
  // largest coefficient on a continuous column, whatever the rows are
  // multiplied by (mip_scaling): without presolve it called 3 x0 + 1.39e-12
  // x1 = -2 over x1 >= -1.74e9 infeasible and put a far x1 at the wrong
  // bound, with presolve too where the row stays.  Where such an entry
  // matters, SCIP takes the model; so does one whose search multiplies a
  // row to kTolerancesEnd (mip_scaled_reach; with presolve, as the engine's
  // presolve leaves the model, below).
  const double zero_entry = engine_zero_entry(hm, form.zero_entry, m, env->getd(P.FeasibilityTol));
  const bool watch_scaling = kind.mip && !v.fix && !kEngineAlone;
  if (watch_scaling && mip_loses_entries(hm.lp_, zero_entry, env->getd(P.FeasibilityTol)))
    return EngineOutcome::needs_other_engine(
        "takes a row's entries of 1e-9 and less of its largest coefficient on a continuous column for zeros in "
        "a MIP's search");
  const bool scaled_reach = watch_scaling && mip_scaled_reach(hm.lp_) >= kTolerancesEnd;
  // Costs that decide the answer below kSmallObjective are handed over
  // scaled up (small_objective_scale, through the engine's form), or the
  // objective at the scale the run asks for (the driver says why); the
  // engine's objective values, duals and bounds come back divided.
  const double scale = form.obj_scale;
  if (scale != 1.0) {
    scale_engine_objective(hm, scale);
    if (std::isnan(v.obj_scale) && !fitted)
      ctx.log(format("Costs that decide the answer below %g: the engine solves the objective times %g, and its "
                     "objective values below are in those units\n",
                     kSmallObjective, scale));
  }
  r.obj_scale = scale;
  // Its search closes nodes within its MIP feasibility tolerance of the
  // incumbent (an objective that only takes multiples of a step is the
  // driver's to recognize: engine_solve.cpp, check_bound).
  if (kind.mip) r.obj_resolution = r.obj_resolution_top = engine_mip_tol(env);
  if (model && job.store == &model->store) {
    model->last_basis.offered = false;
    // Another run of the model's own store: the kept instance would no
    // longer hold where the model's last solve ended.
    if (!warm) model->last_basis.engine.reset();
  }
  std::optional<Highs> fresh;
  Highs &h = kept ? kept->highs : fresh.emplace();
  if (kept) h.resetOptions();
  h.setOptionValue("output_flag", false);
  // What the callback may ask of this solve; gone when the solve returns.
  HighsActions actions(ctx, h, kind.mip);
  ActionsScope scope(ctx, ctx.cb ? &actions : nullptr);
  attach_callbacks(ctx, h, ctx.cb ? &actions : nullptr, kind.mip, scale);
  // The kept instance holds no callback of this run past it, and one that a
  // failure left half-way is not kept.
  struct Release {
    XRVmodel *model;
    Highs *kept;
    int exceptions = std::uncaught_exceptions();
    ~Release() {
      if (!kept) return;
      kept->setCallback(HighsCallbackFunctionType(), nullptr);
      if (std::uncaught_exceptions() > exceptions) model->last_basis.engine.reset();
    }
  } release{model, kept ? &h : nullptr};
  // No time at all: the engine does not start (see below).
  const bool no_time = env->getd(P.TimeLimit) <= 0.0;
  apply_engine_options(env, kind, h, !no_time);
  if (v.presolve_off) h.setOptionValue("presolve", "off");
  double least_cost = HUGE_VAL;
  r.dual_tol = highs_dual_tolerance(env, s, kind, v, scale, &least_cost);
  h.setOptionValue("dual_feasibility_tolerance", r.dual_tol);
  if (scale != 1.0) {
    // The gaps and targets in objective units, in the engine's.
    h.setOptionValue("mip_abs_gap", env->getd(P.MIPGapAbs) * scale);
    const double target = env->getd(P.BestObjStop);
    if (kind.mip && target > -XRV_INFINITY && target < XRV_INFINITY)
      h.setOptionValue("objective_target", target * scale);
  }
  // A MIP whose data put a cost below what the engine's tolerances resolve
  // (a tenth of it under the tightest dual tolerance) on a far direction
  // (one the rows leave without end, or over which it moves the objective
  // by more than kFarMove): its presolve, which reduced such models to
  // nothing, takes the cost for zero whatever tolerance it is given (costs
  // that cancel to 3.8e-10 a unit along x0 = 1 + 0.296 x1 over a reach of
  // 3e8: OPTIMAL 13386.62 for 13386.50), where its search without it
  // settles them.  Elsewhere presolve stays: a cost it takes for zero moves
  // the objective less than its gap notices (a column in no row, columns
  // whose room the rows bound, a lot sizing's production and stock of
  // costs 1e-10: 2.95 times as slow without it).
  if (kind.mip && !v.presolve_off && !force_presolve && least_cost < 10 * kTightestDualTolerance) {
    ctx.log("Costs below what the engine's tolerances resolve: solved without presolve\n");
    h.setOptionValue("presolve", "off");
  }
  if (force_presolve) h.setOptionValue("presolve", "on");
  bool mip_unpresolved;
  {
    std::string presolve;
    h.getOptionValue("presolve", presolve);
    mip_unpresolved = kind.mip && presolve == "off";
  }
  // A large SOS set's clique, which probing finds, made the engine's setup
  // quadratic in its members (sos_large_set): one SOS2 of 200,000 members
  // spent 228 s there under a time limit of 60; 3.5 s at 50,000 without.
  if (kind.mip && sos_large_set(s)) h.setOptionValue("presolve_rule_off", (HighsInt)(1 << kPresolveRuleProbing));
  if (v.settle_inf_or_unbd && !kind.mip && !kind.qp) {
    h.setOptionValue("allow_unbounded_or_infeasible", false);
    h.setOptionValue("solver", "simplex");
    h.setOptionValue("simplex_strategy", (HighsInt)kSimplexStrategyPrimal);
  }
  if (v.node_limit < std::min(env->getd(P.NodeLimit), XRV_INFINITY))
    h.setOptionValue("mip_max_nodes", (HighsInt)std::min(v.node_limit, (double)INT_MAX));
  // A stop asked while the engine's model was built: not handed over (the
  // engine checks a model of millions of nonzeros for a second and more).
  if (ctx.stopping()) {
    r.set_no_answer(ctx.stop_status(), ctx.sense);
    return EngineOutcome::done();
  }
  h.setOptionValue("small_matrix_value", zero_entry);
  if (scaled_reach && (mip_unpresolved || presolved_mip_reaches(h, hm, ctx)) && !ctx.stopping())
    return EngineOutcome::needs_other_engine(
        "multiplies a MIP's rows, in its search, until their entries reach 1e10, where its tolerances no "
        "longer hold");
  // The kept instance takes the changes since its last run in place where
  // it can; else the model anew, starting from the last basis mapped onto
  // it unless the user gave one.
  const bool in_place = kept && kept->zero_entry == zero_entry && engine_takes_changes(h, hm, held >= 0);
  HighsBasis last;
  const bool from_last = warm && !in_place && !has_user_basis(s) && last_basis_start(model->last_basis, hm.lp_, last);
  // A change the instance refused half-way: the model anew, all its rows.
  if (held > 0 && !in_place) {
    HighsModel whole;
    if (int rc = build_engine_model(model, s, kind, false, &ext, whole)) return EngineOutcome::done(rc);
    if (!lift.empty()) lift_rows(whole.lp_, lift);
    hm.lp_.a_matrix_ = std::move(whole.lp_.a_matrix_);
  }
  if (kept && !in_place) {
    kept->zero_entry = std::numeric_limits<double>::quiet_NaN();
    kept->rbeg.clear();
  }
  if (!in_place && h.passModel(std::move(hm)) == HighsStatus::kError) {
    ctx.flush_log();
    return EngineOutcome::done(
        fail(model, XRV_ERROR_INVALID_ARGUMENT,
             ctx.last_error.empty() ? std::string("The engine refused the model data")
                                    : "The engine refused the model data: " + ctx.last_error));
  }
  if (kept) {
    kept->zero_entry = zero_entry;
    if (held != m) kept->keep_rows(s, lift);
  }
  if (from_last && h.setBasis(last, "last solve") == HighsStatus::kError)
    ctx.log("Warning: the basis of the last solve was not accepted by the engine\n");
  if (ctx.stopping()) {
    // Asked to stop before the engine started.
    r.set_no_answer(ctx.stop_status(), ctx.sense);
    return EngineOutcome::done();
  }
  if (no_time) {
    // No time at all: the model is handed over, and the limit is reached
    // before the engine can start.
    r.set_no_answer(XRV_TIME_LIMIT, ctx.sense);
    return EngineOutcome::done();
  }
  // The engine's QP solver has run without end on small convex QPs (columns
  // without curvature: millions of iterations a second for minutes; 1.16
  // still does on a few random ones of 2 to 8 columns) and failed on others
  // that SCIP solves: it gets an iteration cap, and a QP it does not finish
  // within it, or fails on, goes to SCIP (solve_with_engine.cpp).
  const bool continuous_qp = kind.qp && !kind.mip;
  if (continuous_qp) h.setOptionValue("qp_iteration_limit", qp_iteration_cap(n, m));
  if (!v.no_start) apply_warm_start(s, env, kind, ext, h);
  {
    // This run's incumbents make the pool.
    std::lock_guard<std::mutex> lock(ctx.sol_mu);
    ctx.improving.clear();
  }
  // An instance that took the run's changes in place checked each of them
  // as it took them, and its matrix when it was handed over: the run goes
  // without the engine's checks of the data (passes over the matrix that
  // would find nothing), which are logged as they would be.
  run_engine(h, ctx, in_place && log_checked_model(h));
  ctx.flush_log();
  const HighsInfo &info = h.getInfo();
  const HighsSolution &sol = h.getSolution();
  switch (h.getModelStatus()) {
    case HighsModelStatus::kPresolveError:
    case HighsModelStatus::kSolveError:
    case HighsModelStatus::kPostsolveError:
      // The point it stopped at, if any, for the driver to judge.
      if (sol.value_valid && (int)sol.col_value.size() >= n) {
        r.x.assign(sol.col_value.begin(), sol.col_value.begin() + n);
        r.solcount = 1;
        r.objval = ctx.objective_of(r.x.data());
        r.pool.assign(1, r.x);
        r.poolobj.assign(1, r.objval);
      }
      return EngineOutcome::failed(ctx.last_error.empty() ? std::string("HiGHS failed in its solve")
                                                          : "HiGHS failed in its solve: " + ctx.last_error);
    default: break;
  }
  // A MIP point off the ranges of semi-continuous columns only (the engine
  // warns: tools/build_highs.py) is a point for the driver to judge, and
  // polish onto those ranges where it misses them (engine_solve.h).
  const bool semi_only = kind.mip && info.num_primal_infeasibilities == 0 && info.num_semi_infeasibilities > 0;
  const bool primal_ok = sol.value_valid && (info.primal_solution_status == kSolutionStatusFeasible || semi_only);
  const bool dual_ok = sol.dual_valid && info.dual_solution_status == kSolutionStatusFeasible;
  // step: status flags
  r.status = map_status(h.getModelStatus(), ctx, h, primal_ok, dual_ok, kind.mip);
  // An UNBOUNDED of the MIP verdict's carries its proof (a checked point and
  // direction); the engine's own does not (the driver proves it).
  EngineOutcome outcome = EngineOutcome::done();
  outcome.mip_unpresolved = mip_unpresolved;
  // The engine keeps a point it found and then rejected, its search's point
  // mapped back through presolve missing the model by more than its
  // tolerance, where it has no other.
  if (kind.mip && h.getModelStatus() == HighsModelStatus::kInfeasible && sol.value_valid &&
      info.primal_solution_status == kSolutionStatusInfeasible)
    outcome.rejected = std::max(info.max_primal_infeasibility, 0.0);
  if (kind.mip && !kind.qp) {
    // step: MIP verdict settling
    bool proven = false;
    r.status = settle_mip_verdict(h, env, kind, ctx, r.status, &proven);
    outcome.proven = r.status == XRV_UNBOUNDED && proven;
  }
  // step: QP ray proof, else hand-over
  if (continuous_qp && !ctx.stopping() && h.getModel().isQp()) {
    // The QP solver adds a small multiple of the identity to the Hessian
    // (regularization): an unbounded QP then has a far-away optimum, which
    // it reports optimal.  The primal and dual objectives of the QP as given
    // differ there, as they never do at a true optimum.  It has also called
    // QPs over bounded columns unbounded.  An unbounded QP is reported with
    // a proof (a feasible point and a direction of descent without end);
    // any other QP it gives up on goes to SCIP.
    const bool apart = r.status == XRV_OPTIMAL && info.primal_dual_objective_error > kQpObjectiveGap;
    std::string why;
    if (apart)
      why = format("found primal and dual objectives of the QP apart (%.1e)", info.primal_dual_objective_error);
    else if (r.status == XRV_UNBOUNDED)
      why = "called the QP unbounded without a direction of descent";
    else if (r.status == XRV_ITERATION_LIMIT)
      why = format("did not finish the QP in %d iterations", (int)qp_iteration_cap(n, m));
    else if (r.status == XRV_NUMERIC)
      why = "failed on the QP";
    if (!why.empty()) {
      // The point: the engine's own where it is one of the model, else one
      // of the rows and bounds (an LP).
      const PointTolerances tol{env->getd(P.FeasibilityTol), env->getd(P.IntFeasTol)};
      const bool point = (primal_ok && (int)sol.col_value.size() >= n && !point_miss(s, sol.col_value.data(), tol)) ||
                         has_feasible_point(model, s, env, ctx);
      std::vector<double> ray;
      if (point && qp_descent_ray(s, env, ctx, ray)) {
        r.set_no_answer(XRV_UNBOUNDED, ctx.sense);
        outcome.proven = true;
        return outcome;
      }
      return EngineOutcome::needs_other_engine(why);
    }
  }
  // The engine reports -1 for a count it did not keep.
  auto count = [](HighsInt c) { return c > 0 ? (double)c : 0.0; };
  r.itercount = count(info.simplex_iteration_count) + count(info.crossover_iteration_count) +
                count(info.qp_iteration_count);
  r.baritercount = count(info.ipm_iteration_count);
  r.nodecount = kind.mip ? (double)std::max<int64_t>(info.mip_node_count, 0) : 0.0;
  r.objval = ctx.sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
  r.objbound = r.objboundc = -r.objval;
  r.mipgap = XRV_INFINITY;
  if (primal_ok && (int)sol.col_value.size() >= n) {
    r.solcount = 1;
    r.x.assign(sol.col_value.begin(), sol.col_value.begin() + n);
    r.objval = ctx.objective_of(r.x.data());
    r.engine_obj = info.objective_function_value / scale;
  }
  // A MIP the engine solved as an LP (semi-continuous columns over [0, u]
  // are plain columns to it, so a model with no other discrete column has
  // none left) has no MIP bound: the LP's optimum is its bound.
  const bool mip_search = kind.mip && info.mip_node_count >= 0;
  if (mip_search) {
    r.objbound = r.objboundc = user_value(info.mip_dual_bound / scale);
    if (r.solcount > 0) r.mipgap = SolveResult::gap_of(r.objval, r.objbound);
  } else if (r.status == XRV_OPTIMAL) {
    r.objbound = r.objboundc = r.objval;
    r.mipgap = 0.0;
  }
  // Rows of the units' linear forms (after the store's) are not reported.
  if (!kind.mip && r.solcount > 0 && sol.dual_valid && (int)sol.row_dual.size() >= m) {
    r.has_dual = true;
    r.pi.assign(sol.row_dual.begin(), sol.row_dual.begin() + m);
    r.rc.assign(sol.col_dual.begin(), sol.col_dual.begin() + n);
    if (!lift.empty())
      for (int i = 0; i < m; ++i) r.pi[i] *= lift[(size_t)i];
    if (scale != 1.0) {
      for (double &p : r.pi) p /= scale;
      for (double &c : r.rc) c /= scale;
    }
  }
  const HighsBasis &basis = h.getBasis();
  if (!kind.mip && basis.valid && (int)basis.col_status.size() == n + ext.num_cols() &&
      (int)basis.row_status.size() == m + ext.num_rows()) {
    r.has_basis = true;
    r.vbasis.resize((size_t)n);
    r.cbasis.resize((size_t)m);
    for (int j = 0; j < n; ++j) r.vbasis[j] = col_basis(basis.col_status[j]);
    for (int i = 0; i < m; ++i)
      r.cbasis[i] = basis.row_status[i] == HighsBasisStatus::kBasic ? XRV_BASIC : XRV_NONBASIC_LOWER;
    // The start of the model's next LP solve.
    if (model && job.store == &model->store && ext.empty()) keep_last_basis(model, basis, n, m);
  }
  // The engine's rays, for the driver to check (EngineSolve): the dual ray
  // of an infeasible LP (a Farkas certificate once checked, which settles
  // the verdict), and the primal ray of an unbounded LP, turned to improve
  // the objective (the proof of the verdict, with a point).  Each where the
  // engine has it at hand (its simplex ended on it); a dual ray also where
  // that takes the engine another solve when certificates are asked for
  // (InfUnbdInfo).
  if (!kind.mip && !kind.qp) {
    std::vector<double> ray;
    if (r.status == XRV_INFEASIBLE || r.status == XRV_INF_OR_UNBD) {
      const bool solve_ray = env->geti(P.InfUnbdInfo) != 0 || v.ask_farkas;
      if (engine_ray(h, false, solve_ray, ray) && (int)ray.size() >= m) {
        ray.resize((size_t)m);
        if (!lift.empty())
          for (int i = 0; i < m; ++i) ray[(size_t)i] *= lift[(size_t)i];
        r.farkasdual = std::move(ray);
      }
    } else if (r.status == XRV_UNBOUNDED && engine_ray(h, true, false, ray) && (int)ray.size() >= n) {
      ray.resize((size_t)n);
      double slope = 0;
      for (int j = 0; j < n; ++j) slope += s.obj[j] * ray[j];
      if (slope * ctx.sense > 0)
        for (double &v : ray) v = -v;
      r.unbdray = std::move(ray);
    }
    ctx.flush_log();
  }
  // The solution pool: the final solution first, then earlier incumbents,
  // best first (trimmed to PoolSolutions, PoolGap and PoolGapAbs).
  if (r.solcount > 0) {
    r.pool.push_back(r.x);
    r.poolobj.push_back(r.objval);
    if (kind.mip) {
      std::lock_guard<std::mutex> lock(ctx.sol_mu);
      auto &imp = ctx.improving;
      if (!imp.empty() && std::fabs(imp.back().first - r.objval) <= 1e-9 * (1 + std::fabs(r.objval)))
        imp.pop_back();
      for (auto it = imp.rbegin(); it != imp.rend(); ++it) {
        r.pool.push_back(std::move(it->second));
        r.poolobj.push_back(it->first);
      }
    }
    trim_pool(r, env, ctx.sense);
  }
  return outcome;
}

int highs_solve_derived(const SolveJob &job, ModelStore &d, XRVenv &env, const Plan &plan, int sense,
                        SolveResult &r, const SolveContext *parent) {
  SolveJob sub = job;
  sub.store = &d;
  sub.env = &env;
  sub.result = &r;
  sub.log_frame = false;
  SolveContext ctx;
  ctx.model = job.model;
  ctx.store = &d;
  ctx.env = &env;
  ctx.sense = sense;
  ctx.numvars = ctx.cbvars = d.numvars();
  ctx.mip = plan.kind.mip;
  if (parent) {
    // The solve's clock and stops.
    ctx.t0 = parent->t0;
    ctx.time_limit = parent->time_limit;
    ctx.deadline = parent->deadline;
    ctx.sigint = parent->sigint;
    ctx.cancel = parent->cancel;
    ctx.stop_pass = parent->stop_pass;
  }
  const EngineOutcome out = highs_solve(sub, ctx, plan, Variant());
  // No other engine here: a model HiGHS gives up on or fails on has no
  // answer.
  if (out.rc == 0 && !out.answered()) r.set_no_answer(XRV_NUMERIC, sense);
  return out.rc;
}

int highs_solve_quietly(const SolveJob &job, ModelStore &d, int sense, SolveResult &r, const SolveContext *parent,
                        double opttol) {
  const ParamIds &P = param_ids();
  XRVenv quiet(job.env->params);
  quiet.params.num[P.OutputFlag] = 0;
  if (!std::isnan(opttol)) quiet.params.num[P.OptimalityTol] = opttol;
  Plan plan;
  plan.kind = model_kind(d);
  return highs_solve_derived(job, d, quiet, plan, sense, r, parent);
}

}  // namespace xrv
