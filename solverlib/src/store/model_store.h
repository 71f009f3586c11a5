// The library's model store: columns, rows in a row-wise sparse store, ranges,
// quadratic terms, SOS, general constraints, multiple objectives, scenarios,
// names, pending changes and solution data.
//
// Additions are appended at once (so an index handed out in update mode 1 is
// the element's position), but they become visible to counts and attribute
// reads only when the pending changes are applied by XRVupdatemodel.
// Attribute writes, coefficient changes, objective replacements and deletions
// are queued and applied by the update, in that order.
#pragma once
#include "core/internal.h"
#include "attrs/attr_table.h"
#include "store/value_rule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <limits>
#include <memory>
#include <vector>

namespace xrv {

// Names with a hash index from name to the first element carrying it.
struct NameList {
  std::vector<std::string> names;  // one per element ("" for none)
  mutable std::unordered_multimap<std::string, int> index;
  mutable bool index_valid = false;
  void resize(size_t n) { names.resize(n); index_valid = false; }
  void set(size_t i, std::string s) { names[i] = std::move(s); index_valid = false; }
  // Index of the first element named `name`, or -1.
  int find(const std::string &name) const;
  void erase_marked(const std::vector<char> &del);
};

struct QuadTerms {
  std::vector<int> row, col;
  std::vector<double> val;
  size_t size() const { return val.size(); }
  void clear() { row.clear(); col.clear(); val.clear(); }
};

// A checksum of the terms, their order included.
uint64_t quad_key(const QuadTerms &q);

struct QConstrData {
  std::vector<int> lind;
  std::vector<double> lval;
  QuadTerms q;
  char sense = '<';
  double rhs = 0.0;
};

struct SOSData {
  int type = 1;
  std::vector<int> ind;
  std::vector<double> weight;
};

// One general constraint.  Which fields a kind uses:
//   MAX, MIN     resvar = max/min(vars..., constant); constant -XRV_INFINITY
//                (MAX) or XRV_INFINITY (MIN) stands for "no constant"
//   ABS          resvar = |xvar|
//   AND, OR      resvar = and/or(vars...)
//   NORM         resvar = norm of vars; constant = which (0, 1, 2 or
//                >= XRV_INFINITY for the maximum norm)
//   INDICATOR    (resvar == binval) implies sum vals[k] x[vars[k]] sense constant
//   PWL          resvar = f(xvar), breakpoints (vals[k], vals2[k]), sorted in x
//   POLY         resvar = p(xvar), vals = coefficients, highest power first
//   EXP ... TAN  resvar = f(xvar); constant = a for EXPA, LOGA and POW
// The function kinds (POLY and EXP to LOGISTIC) keep their options text and
// their own approximation settings; a setting whose bit is not in
// `funcset` follows the model's parameter of the same name.
enum FuncSetting : unsigned {
  FS_PIECES = 1, FS_PIECELENGTH = 2, FS_PIECEERROR = 4, FS_PIECERATIO = 8, FS_NONLINEAR = 16
};

struct GenConstrData {
  int type = 0;                 // XRV_GENCONSTR_*
  int resvar = -1;              // result / y / indicator variable
  int xvar = -1;                // argument / x variable
  std::vector<int> vars;        // operands or indicator terms
  std::vector<double> vals;     // indicator coefficients, PWL x points, poly coefficients
  std::vector<double> vals2;    // PWL y points
  double constant = 0.0;        // max/min constant, norm type, indicator rhs, function parameter a
  int binval = 1;               // indicator trigger value
  char sense = '<';             // indicator sense
  std::string options;          // function constraint options, as given
  unsigned funcset = 0;         // FuncSetting bits of the settings below that are the constraint's own
  double funcpieces = 0, funcpiecelength = -1, funcpieceerror = -1, funcpieceratio = -1,
         funcnonlinear = -1;
  // TAN in a copy of a model that a solve made with other bounds: the point
  // of the model's range of x whose branch x keeps to (NaN: x's own bounds
  // decide; solve/units/genconstr_sink.h).  Never part of a model or file.
  double branch_point = std::numeric_limits<double>::quiet_NaN();
};

// One of several objectives.  Objective 0 is the primary objective: its
// coefficients and constant are ModelStore::obj and ModelStore::objcon (and
// its quadratic terms ModelStore::qobj), so `coef` and `constant` serve the
// objectives from 1 on.
struct ObjectiveN {
  std::vector<double> coef;     // dense over columns (resized with them)
  double constant = 0.0;
  int priority = 0;
  double weight = 1.0, reltol = 0.0, abstol = 1e-6;
  std::string name;
};

struct ScenarioData {
  std::unordered_map<int, double> lb, ub, obj, rhs;  // changed entries only
  std::string name;
};

// A piecewise-linear objective term f(x_j) of one column, added to the
// column's linear objective term: the breakpoints (x[k], y[k]) with x
// non-decreasing (two equal x make a jump); beyond the first and the last
// breakpoint f goes on with the slope of the first and the last piece; one
// breakpoint makes f constant.
struct PWLObj {
  std::vector<double> x, y;
};

// A queued replacement of objective `index` (XRVsetobjectiven).
struct PendingObjN {
  int index = 0, priority = 0;
  double weight = 1.0, abstol = 1e-6, reltol = 0.0, constant = 0.0;
  std::string name;
  std::vector<int> lind;
  std::vector<double> lval;
  int ncols = 0;                // columns that existed when it was set
  long seq = 0;                 // order among the objective replacements
};

// A queued piecewise-linear objective of one column (no points: none).
struct PendingPWL {
  int var = 0;
  std::vector<double> x, y;
};

// A queued attribute write.
struct PendingSet {
  AttrId id;
  int elem;        // element index (-1 for model attributes)
  double num;      // value of char, int and double attributes
  std::string str; // value of string attributes
  int sel = 0;     // objective, scenario or start selected when it was written
};

struct PendingCoef {
  int row, col;
  double val;
};

// A range row waiting for its slack column (added by the next update, after
// every column that exists by then, so that indices handed out earlier stay).
struct PendingRange {
  int row;
  double lower, upper;
  std::string name;
};

// A queued replacement of the primary objective (XRVsetobjective).
struct PendingObjective {
  long seq = 0;
  int sense = 0;
  int ncols = 0;                // columns that existed when it was set
  double constant = 0;
  std::vector<int> lind;
  std::vector<double> lval;
  QuadTerms q;
  int qsign = 0;                // XRVsetobjectivesq's curvature claim
};

// Everything a model holds for its next update.  A copy of the model takes
// it whole (store/model_copy.cpp), so a new kind of queued change is added
// here, to `any()` and to the update that applies it (model_update), and
// nowhere else.
struct PendingChanges {
  std::vector<PendingSet> sets;
  std::vector<PendingCoef> coefs;
  std::vector<int> del_vars, del_constrs, del_qconstrs, del_sos, del_genconstrs;
  bool objective = false;       // a replaced objective waits in `next_obj`
  long obj_seq = 0;             // numbers the objective replacements in call order
  PendingObjective next_obj;
  std::vector<PendingObjN> objn;
  std::vector<PendingPWL> pwl;
  std::vector<PendingRange> ranges;
  // UpdateMode as read by the first addition since the last update, so that
  // the whole batch of additions follows one mode (-1: not read yet).
  int updatemode_cache = -1;

  // Whether any change waits (additions aside: they show in the counts).
  bool any() const {
    return objective || !objn.empty() || !pwl.empty() || !sets.empty() || !coefs.empty() ||
           !ranges.empty() || !del_vars.empty() || !del_constrs.empty() || !del_qconstrs.empty() ||
           !del_sos.empty() || !del_genconstrs.empty();
  }
};

// Solution and solve-statistics data, valid after an optimize.
struct SolveResult {
  int status = XRV_LOADED;
  int solcount = 0;
  double objval = 0, objbound = 0, objboundc = 0, mipgap = 0, runtime = 0, work = 0;
  double itercount = 0, baritercount = 0, nodecount = 0;
  bool has_dual = false, has_basis = false, has_ray = false, has_farkas = false;
  std::vector<double> x, rc, pi, slack, qcpi, qcslack;
  std::vector<int> vbasis, cbasis;
  std::vector<double> unbdray, farkasdual;
  double farkasproof = 0;
  std::vector<std::vector<double>> pool;   // solutions of the pool, best first
  std::vector<double> poolobj;
  // IIS
  bool has_iis = false;
  int iisminimal = 0;
  std::vector<int> iis_lb, iis_ub, iis_constr, iis_qconstr, iis_sos, iis_genconstr;
  // Kind of the last solve: a MIP has no duals or basis.
  bool is_mip = false;
  // Concurrent solves: the Method of the run that won (-1: not concurrent).
  int concurrent_win = -1;
  // Multi-scenario solves: per scenario its objective value, its bound and
  // its solution (empty when the scenario has none).
  std::vector<double> scen_objval, scen_objbound;
  std::vector<std::vector<double>> scen_x;
  // The objective the engine states for x, where it states one (NaN
  // otherwise); the driver compares it with the model's objective at x.
  double engine_obj = std::numeric_limits<double>::quiet_NaN();
  // The dual feasibility tolerance the engine solved with (NaN: not known),
  // in the units of the objective the engine was given: the model's times
  // obj_scale (a power of two: objectives whose costs are all far below 1
  // are handed over scaled up), so that dual_tol / obj_scale is the
  // tolerance in the model's own units.
  double dual_tol = std::numeric_limits<double>::quiet_NaN();
  double obj_scale = 1.0;
  // How far below its incumbent's objective the engine's search closes a
  // node as no better (HiGHS: its MIP feasibility tolerance; SCIP: its
  // epsilon), in the units of the objective it was given; 0 where its
  // bound is the LP's own.  Its bound holds only to that much.
  double obj_resolution = 0.0;
  // The most it can be at another scale of the objective (in the units
  // given): SCIP's epsilon follows the least entry it is given, costs of
  // the scaled objective included, up to its default (engine_form.h), so a
  // scale that lifts a small cost above the default raises its epsilon.
  double obj_resolution_top = 0.0;
  // The part of both from a row that holds the objective (SCIP's epigraph
  // row of a quadratic objective, held to its feasibility tolerance): a
  // tolerance of a point's row, held to the gap an answer is allowed
  // (verdict.h, gap_allowed), where the search's own is held to the gap
  // asked.
  double obj_row_resolution = 0.0;
  // UNBOUNDED on an engine's word alone, without a checked point and ray
  // (the driver proves it or reports what is known: solve_with_engine.cpp).
  bool unbounded_unchecked = false;
  // INFEASIBLE by a Farkas certificate checked in the model's own
  // coefficients, whether or not it is reported (FarkasDual only where
  // InfUnbdInfo asks): a verdict that needs no second solve to stand.
  bool infeasible_certified = false;
  // The engine ran without presolve whatever Presolve said (SCIP over a row
  // that pins a column: solve/engine_form.h), as a run that confirms its
  // verdicts does.
  bool presolve_left_out = false;
  // The checked point a proven UNBOUNDED rests on (not reported): a point
  // of any model this one relaxes where it lies within that model's bounds
  // (solve/far_bounds.h).
  std::vector<double> unbdpoint;
  void clear() { *this = SolveResult(); }
  // No answer to report, status `st`: the work counts stay, no solution, no
  // objective (+infinity minimizing, sense 1; -infinity maximizing), no
  // bound, an infinite gap.
  void set_no_answer(int st, int sense) {
    clear_keeping_work();
    status = st;
    objval = sense > 0 ? XRV_INFINITY : -XRV_INFINITY;
    objbound = objboundc = -objval;
    mipgap = XRV_INFINITY;
  }
  // The relative gap of objective `obj` and bound `bound`: 0 when they
  // meet, infinite when either is infinite or the objective is 0.
  static double gap_of(double obj, double bound) {
    const double diff = obj > bound ? obj - bound : bound - obj;
    if (diff == 0.0) return 0.0;
    if (!(obj < XRV_INFINITY && obj > -XRV_INFINITY) || !(bound < XRV_INFINITY && bound > -XRV_INFINITY) ||
        obj == 0.0)
      return XRV_INFINITY;
    return diff / (obj > 0 ? obj : -obj);
  }
  // Clears the answer but keeps what the solve did (its kind and its
  // iteration and node counts).
  void clear_keeping_work() {
    const bool mip = is_mip;
    const double iters = itercount, bar = baritercount, nodes = nodecount;
    clear();
    is_mip = mip;
    itercount = iters;
    baritercount = bar;
    nodecount = nodes;
  }
  // Keeps, in order, the pool solutions k for which keep(k) holds, at most
  // `cap` of them; SolCount follows the pool.
  template <class Keep>
  void filter_pool(Keep keep, size_t cap = SIZE_MAX) {
    size_t n = 0;
    for (size_t k = 0; k < pool.size() && n < cap; ++k) {
      if (!keep(k)) continue;
      if (n != k) {
        pool[n] = std::move(pool[k]);
        poolobj[n] = poolobj[k];
      }
      ++n;
    }
    pool.resize(n);
    poolobj.resize(n);
    solcount = (int)n;
  }
};

struct ModelStore {
  // ---- columns
  std::vector<double> lb, ub, obj;
  std::vector<char> vtype;
  NameList varnames;
  std::vector<double> start, varhintval, pstart, prefixval;
  std::vector<int> varhintpri, branchpriority, partition, poolignore;
  std::vector<int> iislbforce, iisubforce;
  std::vector<std::string> vtag;
  std::vector<int> vbasis;             // warm-start basis given by the user (empty: none)
  std::unordered_map<int, PWLObj> pwlobj;

  // ---- linear rows, row-wise sparse
  std::vector<int64_t> rbeg{0};
  std::vector<int> rind;
  std::vector<double> rval;
  std::vector<char> sense;
  std::vector<double> rhs;
  NameList constrnames;
  std::vector<int> lazy, iisconstrforce;
  std::vector<double> dstart;
  std::vector<std::string> ctag;
  std::vector<int> cbasis;             // warm-start basis given by the user (empty: none)
  // Ranges: under update mode 1 a range is a row expr - s = 0 with sense '='
  // and a slack column lower <= s <= upper (added by the next update).  A
  // range that gets no slack column (update mode 0) is a row with sense '<',
  // the upper side as right-hand side, and its lower side here.
  std::unordered_map<int, double> range_lo;
  // Column coefficients given by the adding calls for existing rows, kept
  // apart until merged into the row store (flush_column_entries), so that
  // adding a column never moves the rows.
  std::vector<int> xrow, xcol;
  std::vector<double> xval;
  // Column-wise copy of the rows for column queries, built on demand.
  struct ColumnCache {
    bool valid = false;
    std::vector<int64_t> beg;
    std::vector<int> row;
    std::vector<double> val;
  } colcache;

  // ---- quadratic constraints, SOS, general constraints
  std::vector<QConstrData> qconstrs;
  NameList qcnames;
  std::vector<int> iisqconstrforce;
  std::vector<std::string> qctag;
  std::vector<SOSData> sos;
  std::vector<int> iissosforce;
  std::vector<GenConstrData> genconstrs;
  NameList genconstrnames;
  std::vector<int> iisgenconstrforce;

  // ---- objective
  int modelsense = 1;
  double objcon = 0.0;
  QuadTerms qobj;
  // The caller's word that qobj was formed as a sum of squares (sign 1) or
  // as the negation of one (-1), kept with the checksum of the terms it was
  // given for (quad_key): it counts only while qobj still has that key, so
  // that any change of the terms, wherever made, drops it.
  struct {
    int sign = 0;
    uint64_t key = 0;
  } qobj_cert;
  std::vector<ObjectiveN> objn;        // multiple objectives (empty: single)
  std::vector<ScenarioData> scenarios;
  std::string modelname;

  int numvars() const { return (int)lb.size(); }
  int numconstrs() const { return (int)sense.size(); }
  int numqconstrs() const { return (int)qconstrs.size(); }
  int numsos() const { return (int)sos.size(); }
  // The bounds column j's values lie in as its type reads them: a binary's
  // are [0, 1] whatever is stored (its upper bound is infinite when not
  // given).  Semi-continuous columns keep theirs (0 is also allowed).
  void column_bounds(int j, double *lo, double *up) const {
    *lo = lb[(size_t)j];
    *up = ub[(size_t)j];
    if (vtype[(size_t)j] == XRV_BINARY) {
      *lo = *lo > 0.0 ? *lo : 0.0;
      *up = *up < 1.0 ? *up : 1.0;
    }
  }
  // The range column j's values lie in: column_bounds, and 0 for a
  // semi-continuous or semi-integer column.
  void value_range(int j, double *lo, double *up) const {
    column_bounds(j, lo, up);
    const char t = vtype[(size_t)j];
    semi_value_range(t == XRV_SEMICONT || t == XRV_SEMIINT, lo, up);
  }
  // Its width (up - lo of value_range).
  double value_width(int j) const {
    double lo, up;
    value_range(j, &lo, &up);
    return up - lo;
  }
  // The largest magnitude of its values (of value_range).
  double value_reach(int j) const {
    double lo, up;
    value_range(j, &lo, &up);
    return std::max(std::fabs(lo), std::fabs(up));
  }
  int numgenconstrs() const { return (int)genconstrs.size(); }
  int64_t numnzs() const { return rbeg.back(); }

  // Appends one column with the given data (defaults when arrays are NULL).
  void append_var(double lb_, double ub_, double obj_, char vtype_, const char *name);
  // Appends one linear row; indices must already be checked.
  void append_row(int nz, const int *ind, const double *val, char sense_, double rhs_,
                  const char *name);
  // Merges the column coefficients kept apart into the row store (one pass).
  void flush_column_entries();
  // Builds the column-wise copy when it is out of date.
  void ensure_column_cache();
  // Remove the quadratic rows, SOS or general constraints that `del` marks
  // (one mark per element), with their names and per-element attributes.
  void erase_qconstrs(const std::vector<char> &del);
  void erase_sos(const std::vector<char> &del);
  void erase_genconstrs(const std::vector<char> &del);
};

struct MultiObjRun;

// Where the next LP solve of a model starts (engines/highs/highs_warmstart.cpp):
// the basis of its last LP solve, one engine status per column and row as
// they were then (model_update drops those of deleted elements; elements
// added since have none), and the engine instance that solved it, which
// takes the next solve's changes in place.  Empty after XRVreset.
struct LastBasis {
  std::vector<signed char> cols, rows;
  std::shared_ptr<void> engine;
  // Set as an optimize starts: its first run of the model's own store may
  // start there (the runs it makes again start afresh).
  bool offered = false;
  void clear() { *this = LastBasis(); }
};

}  // namespace xrv

struct _XRVmodel {
  XRV_HANDLE_MEMORY
  XRVenv *env = nullptr;              // the model's own environment
  // The environment the model was built in (only compared and written when
  // the registry knows it alive): errors of operations that report to the
  // user's environment (derived models) go there too.
  XRVenv *origin = nullptr;
  std::string errmsg;
  xrv::ModelStore store;

  // Visible counts: the elements applied by the last update.
  int vis_vars = 0, vis_constrs = 0, vis_qconstrs = 0, vis_sos = 0, vis_genconstrs = 0;
  // Queued work for the next update.
  xrv::PendingChanges pending;

  xrv::SolveResult result;
  xrv::LastBasis last_basis;
  // Environments of the concurrent runs and of the multi-objective passes,
  // owned by the model (solve/subsolve_envs.cpp).
  std::vector<XRVenv *> concurrent_envs, multiobj_envs;
  // Parameter sets found by the last tuning run, best first (tuning.cpp).
  std::vector<xrv::ParamValues> tune_results;
  XRVcallback cb = nullptr;
  void *cb_usrdata = nullptr;
  // The multi-objective solve running on the model, for its callback
  // (XRVcbstoponemultiobj); NULL otherwise.
  std::atomic<xrv::MultiObjRun *> mo_run{nullptr};
  // A terminate request stays pending until a solve consumes it, so that one
  // made just before the solve starts is not lost.
  std::atomic<bool> terminate_requested{false};
  // The claim of one call on the model (SolveClaim).
  std::atomic<bool> solving{false};
  // Set by XRVsetsignal: the next solve may be interrupted with Ctrl-C.
  std::atomic<bool> sigint_armed{false};
};

namespace xrv {
// Claims the model for one call while it lives: every call that reads or
// changes the model over a span in which other calls can come (the caller
// has let go of its own lock, or the call runs the log, a callback or an
// engine's threads) holds the claim for that span: optimize, computeIIS,
// the batch submit, writing and reading files of the model, copies and
// derived models, the feasibility relaxation and tuning.  Meanwhile the
// calls that change or free the model are refused with
// XRV_ERROR_OPTIMIZATION_IN_PROGRESS, as is a second claim.  claimed() is
// false when another call holds the model already, or when it has been
// freed since the caller's check_model (the claim is taken under the
// handle registry's lock, where XRVfreemodel looks at it).
class SolveClaim {
 public:
  explicit SolveClaim(XRVmodel *m) : model_(m), claimed_(registry_claim(m, Kind::Model, m->solving)) {}
  ~SolveClaim() {
    if (claimed_) model_->solving.store(false);
  }
  bool claimed() const { return claimed_; }

 private:
  XRVmodel *model_;
  bool claimed_;
};

// The model of the callback data handed to a solve callback, or NULL.
XRVmodel *cbdata_model(void *cbdata);
// Applies every pending change of `model` (the work of XRVupdatemodel).
int model_update(XRVmodel *model);
// Applies the queued coefficient changes in one pass over the rows.
void apply_coef_changes(XRVmodel *model);
// Appends the slack columns of the pending range rows.
void apply_pending_ranges(XRVmodel *model);
// Applies the queued objective replacements (the primary objective and the
// numbered ones, in call order) and piecewise-linear objectives.
void apply_pending_objectives(XRVmodel *model);
// Value of objective k (0: the primary one, with its quadratic and
// piecewise-linear terms) at the first n entries of x.
double objective_n_value(const ModelStore &s, int k, const double *x, int n);
// Why the breakpoints of a piecewise-linear objective term are not one
// (not finite, x decreasing, three at one x, a jump first or last, a
// slope the library takes as infinite), or "".
std::string pwl_points_problem(int npoints, const double *x, const double *y);
// f(t) of a piecewise-linear objective term.
double pwl_value(const PWLObj &p, double t);
// UpdateMode for the additions since the last update.
int update_mode(XRVmodel *model);

// Frees a model and the environments it owns, taking it out of the handle
// registry when it is there (XRVfreemodel's work).
void model_free(XRVmodel *model);
struct ModelFree {
  void operator()(XRVmodel *model) const { model_free(model); }
};
// A model the library is building: whatever fails half-way (an exception
// included), it is freed whole, environment copy and registration with it.
// Released when it is handed out.
using ModelPtr = std::unique_ptr<XRVmodel, ModelFree>;
// Registers the model and hands it out.
inline XRVmodel *model_register(ModelPtr model) {
  registry_add(model.get(), Kind::Model);
  return model.release();
}
}  // namespace xrv
