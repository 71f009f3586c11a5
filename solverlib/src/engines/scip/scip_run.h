// One SCIP solve: the instance, the model handed over to it, and what the
// solve's plug-ins (message handler, events, lazy constraints, cuts,
// injected solutions) share.
//
// Rules a maintainer must know:
//  - Columns: SCIP variable j is store column j; the epigraph variable of a
//    quadratic objective and the units' extra columns come after them.
//  - Every call into SCIP goes through `call`, which turns a return code
//    other than SCIP_OKAY into the run's error text; the first error wins.
//  - The plug-ins' data is this object, which outlives SCIPfree (the
//    destructor frees the instance first).
//  - Inside plug-in callbacks use transformed variables (`tvars`).
//  - A run belongs to the thread that made it: what SCIP and its LP solver
//    print on that thread past the message handler goes to its log.
#pragma once
#include "core/magnitudes.h"
#include "engines/scip/scip_api.h"
#include "solve/engine.h"
#include "solve/engine_form.h"
#include "solve/kind_units.h"
#include "solve/model_scale.h"
#include "solve/routing.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

namespace xrv::scip {

// SCIP's own dual feasibility tolerance (numerics/dualfeastol).
constexpr double kScipDualTolerance = 1e-7;

// Whether SCIP's SOS1 handler uses its bound cuts: in models of linear rows
// and SOS alone (no general or quadratic constraints, quadratic objective
// or semi-continuous columns) where every finite bound of an SOS member is
// within kBigMLimit, solved without lazy rows (Run::sos_bound_cuts).  Its
// settings for them are in scip_solve.cpp, and the type-1 sets' members
// are then kept from aggregation (scip_model.cpp).
bool sos1_bound_cuts(const ModelStore &s);

// SCIP's tolerances (numerics/feastol, numerics/dualfeastol) end at 1e-3,
// the library's at 1e-2 (IntFeasTol 1e-1): a larger value reaches SCIP as
// 1e-3.  The log line that says so for `env`'s tolerances, or "" where
// none is above it.
std::string tolerance_ceiling_note(const XRVenv *env);

// Where a callback was called from, for the actions it may take there.
struct CallSite {
  int where = 0;
  SCIP_SEPA *sepa = nullptr;          // MIPNODE: the separator adding cuts
  const std::vector<double> *x = nullptr;  // the point the callback sees
  bool cutoff = false;                // a cut proved the node infeasible
  int cuts = 0, conss = 0;            // added in this call
  bool in_check = false;              // inside a feasibility check: only store
};

class Run final : public GlobalTarget, public CbActions {
 public:
  Run(const Api *api, const SolveJob &job, SolveContext &ctx, const Plan &plan);
  ~Run() override;

  // Creates the instance and hands the model over; returns 0 or an error
  // status.  With `watch_stops` it ends early at a stop or at the deadline
  // (the instance then holds part of the model, and is not to be solved).
  int build();
  // SCIP's feasibility tolerance as the run sets it (rows and integrality):
  // the user's, or a tighter one the variant or the objective's row asks
  // for (row_tol_), at least kScipLeastFeastol.
  double row_feastol() const;
  // Sets the engine's parameters from the solve's parameters.
  int set_params();
  // Solves and copies the results into the job's SolveResult.
  int solve();
  // Hands the store's MIP start (its defined values) to SCIP as a partial
  // solution, which SCIP completes and checks; a start SCIP refuses is
  // left out with a log line.
  void give_start();
  // Whether this solve uses SCIP's SOS1 bound cuts (sos1_bound_cuts).
  bool sos_bound_cuts();
  // Presolves, and where the presolved problem gives SCIP's SOS1 handler
  // no variable bound of a member, lets it cut from the sets (scip_solve.cpp).
  SCIP_RETCODE presolve_for_set_cuts();

  // ---- GlobalTarget
  int add_col(double lb, double ub, char vtype) override;
  void linear(int n, const int *ind, const double *val, double lo, double up) override;
  void sos(int type, int n, const int *ind, const double *weight) override;
  void indicator(int binvar, int binval, int n, const int *ind, const double *val, char sense,
                 double rhs) override;
  void and_(int res, int n, const int *vars) override;
  void or_(int res, int n, const int *vars) override;
  void nonlinear(const NlExpr &e, double lo, double up) override;
  double col_lb(int j) const override { return lbs_[j]; }
  double col_ub(int j) const override { return ubs_[j]; }

  // ---- CbActions
  int lazy(CbData &d, int n, const int *ind, const double *val, char sense, double rhs,
           std::string *err) override;
  int cut(CbData &d, int n, const int *ind, const double *val, char sense, double rhs,
          std::string *err) override;
  int solution(CbData &d, const double *x, double *objP, std::string *err) override;
  int proceed(CbData &d, std::string *err) override;

  // ---- shared with the plug-ins (scip_plugins.cpp)
  const Api *a;
  const SolveJob &job;
  SolveContext &ctx;
  const Plan &plan;
  SCIP *scip = nullptr;
  std::vector<SCIP_VAR *> vars;      // original variables, by column
  std::vector<SCIP_VAR *> tvars;     // transformed variables of the store's columns
  int n = 0;                         // the store's column count
  std::string error;
  Variant variant;                   // set before build
  bool solve_failed = false;         // SCIPsolve itself returned an error
  bool watch_stops = false;          // build() looks at the stops and the deadline
  double build_seconds = 0.0;        // what a complete build() took
  int indicators = 0;                // indicator constraints handed over
  const bool output;                 // OutputFlag: engine text printed past the handler is logged
  std::string stream_line;           // a line begun on a standard stream during the run
  // Names of the elements handed over, for a run that reads SCIP's elements
  // back (the IIS finder); every other run leaves its elements unnamed.
  // With `name_elements` store column j is "@c<j>", row i "@r<i>" and
  // quadratic row i "@q<i>"; what the GlobalTarget adds is named `tag`.
  bool name_elements = false;
  std::string tag;

  // The lazy rows of the solve (ctx.lazy_rows) from lazy_added on are not
  // yet in this run's SCIP.
  size_t lazy_added = 0;
  std::vector<SideRow> lazy_start;  // the lazy rows it started with
  // Whether SCIP makes dual reductions in a run with lazy constraints: only
  // before the callback's first (set_params; scip_plugins.cpp).
  bool dual_reductions = true;
  bool voided = false;  // such a run got its first lazy row: it ends, void
  // The dual tolerance the run's form chose (0: the user's OptimalityTol).
  double dual_tol_ = 0.0;
  // The rows of two columns of the run's form and the lazy rows added
  // since, once a lazy row of two columns comes (an equation may arrive as
  // its two sides, flush_lazy).
  TwoColumnEquations pairs_;
  bool pairs_seeded_ = false;
  // The rows the run holds (holds), each as the bytes of its entries in
  // column order and its sides; filled at the callback's first lazy row.
  std::unordered_set<std::string> held_;
  bool held_seeded_ = false;
  std::mutex mu;                     // guards accepted and injected
  std::vector<std::vector<double>> accepted;   // candidates the callback let through
  std::vector<std::vector<double>> injected;   // solutions from the callback, to try

  bool call(SCIP_RETCODE rc, const char *what);
  // The name of store element `index` of kind `kind` ('c', 'r', 'q'), or ""
  // (valid until the next call).
  const char *name_of(char kind, int index);
  double inf() const { return inf_; }
  // Whether building should end (watch_stops): true from a stop or the
  // deadline on, looked at every 1,024 elements.
  bool stop_building();
  bool build_stopped() const { return build_stopped_; }
  // Variables and constraints SCIP holds (a build that stopped made part).
  size_t made() const {
    size_t k = nconss_;
    for (const SCIP_VAR *v : vars) k += v != nullptr;
    return k + hidden_vars_.size();
  }
  // Variables and constraints handed to SCIP.
  size_t elements() const { return vars.size() + hidden_vars_.size() + nconss_; }
  // An engine value of a bound or side; a finite value SCIP would take as
  // infinite is an error of the hand-over.
  double to_engine(double v);
  int build_failed();
  double to_user(double v) const;
  // The model's objective value of an engine objective value (the engine's
  // objective is the model's, less the constant kept out of it, times
  // obj_scale, small_objective_scale); the engine's infinity (no bound
  // known) stays the library's, unscaled.
  double obj_to_user(double v) const {
    const double u = to_user(v);
    return std::fabs(u) < XRV_INFINITY ? u / obj_scale + objcon_out : u;
  }
  // An objective value of the model in the engine's units (limits handed
  // to SCIP).
  double obj_to_engine(double v) const { return (v - objcon_out) * obj_scale; }
  double obj_scale = 1.0;
  // The share of MIPGap SCIP's search is given where the objective's row
  // takes the rest (build, from the relaxation's gap): 1 elsewhere.
  double search_gap_share = 1.0;
  // The feasibility tolerance the objective's row asks for (build, from
  // Variant::row_gap; NaN: none).
  double row_tol_ = std::numeric_limits<double>::quiet_NaN();
  // The objective's constant where SCIP does not hold it (build): one of
  // kRefusedValue and more in the engine's units.
  double objcon_out = 0.0;
  // SCIP's epsilon, within which it takes two values for the same (a node
  // whose bound is within it of the incumbent's objective is closed).
  double epsilon = kEngineZeroEntry;
  // Presolve left out for a row that pins a column (set_params).
  bool presolve_left_out = false;
  // Values of the store's columns in `sol` (NULL: the current LP or pseudo solution).
  void values(SCIP_SOL *sol, std::vector<double> &x);
  // What SCIP gets of the store and the lazy rows (solve/engine_form.h),
  // made by build().
  EngineForm form;
  // Adds `row` multiplied by `scale` (a power of two: its engine form) as a
  // linear constraint over the original (or, in a callback, the
  // transformed) variables.
  bool add_linear(const SideRow &row, double scale, bool transformed);
  // Adds the lazy rows not yet in SCIP as constraints, each in its engine
  // form; true if one of them cuts off `x`.  A row the run's epsilon does
  // not take whole (EngineForm::engine_row) is marked on the solve
  // (SolveContext::lazy_rows_unfit): the run's answer is void.
  bool flush_lazy(const std::vector<double> *x, int *added);
  // Whether lazy `row`, not an equation itself, makes one with a row of two
  // columns of the run's form or added since (TwoColumnEquations); that
  // equation in *eq.
  bool joins_equation(const SideRow &row, SideRow *eq);
  // Whether `x` violates a lazy row not yet in SCIP.
  bool violates_pending(const std::vector<double> &x);
  // Whether `x` holds a value at SCIP's infinity: the end of an unbounded
  // LP's ray, scaled until the objective reaches the infinity (values of
  // kPointAtInfinity and more are taken as such), no point of the model.
  bool at_infinity(const std::vector<double> &x) const;
  // Whether the run holds `row` already: a row of the store, a lazy row it
  // started with or one added since (entries in any order).  A row it does
  // not hold is recorded as held.
  bool holds(const SideRow &row);
  bool was_accepted(const std::vector<double> &x) const;
  void fill_info(CbInfo &in);
  // What presolve has done so far (PRESOLVE items).
  void presolve_info(CbInfo &in);
  // The store column branched on to make the current node, or -1.
  int branched_column();
  // Tries the solutions the callback handed in (open entries from the
  // current relaxation); true when one was stored.  *tried: how many.
  bool try_injected(int *tried);
  // Sets the epigraph variable of a quadratic objective in `sol` to the
  // objective's value at `x` (without its constant).
  void set_epigraph(SCIP_SOL *sol, const double *x);
  // Looks the transformed variables up once the problem is transformed.
  void ensure_tvars();
  int include_plugins();

 private:
  double inf_ = 1e20;
  Run *outer_;                                      // the run this one was started inside, if any
  std::unordered_map<SCIP_VAR *, int> column_of_;  // transformed variable -> column
  SCIP_HEUR *heur_ = nullptr;                       // the heuristic of the callback's solutions
  std::vector<double> lbs_, ubs_;
  SCIP_VAR *epigraph_ = nullptr;
  std::vector<SCIP_VAR *> hidden_vars_;             // SCIP's own, without a column index
  std::string name_;                                // name_of's last answer
  bool whole_epigraph_ = false;                     // the linear objective is in its row
  std::vector<char> cost_in_row_;                    // per column: its linear cost is in that row
  int sos_cuts_ = -1;                                // sos_bound_cuts(), once asked
  bool set_cuts_ = false;                            // presolve_for_set_cuts() before the search
  bool cut_left_out_ = false;                        // a cut its form does not fit was left out (logged)
  bool build_stopped_ = false;
  unsigned built_ = 0;                               // elements built, for stop_building
  size_t nconss_ = 0;                                // constraints added
  void add_cons(SCIP_CONS *c);
  SCIP_EXPR *expr_of(const NlExpr &e, int node, std::vector<SCIP_EXPR *> &made);
};

}  // namespace xrv::scip
