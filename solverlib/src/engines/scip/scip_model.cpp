// Hand-over of a model to SCIP in one pass: variables with bounds and types,
// linear rows (ranges as two-sided rows), the quadratic objective through an
// epigraph variable (SCIP's objective is linear), quadratic constraints, and
// the units' elements through the GlobalTarget primitives.
//
// Names are not handed over (SCIP's name tables are switched off): every
// element is addressed by position, which keeps the hand-over O(size).
#include "engines/scip/scip_run.h"

#include "core/magnitudes.h"
#include "params/param_table.h"
#include "solve/model_scale.h"
#include "solve/engine_alone.h"
#include "solve/engine_form.h"
#include "solve/resolution_watch.h"
#include "solve/solvable_values.h"
#include "store/model_checks.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <numeric>

namespace xrv::scip {

namespace {

// The least share of MIPGap SCIP's search keeps where the objective's row
// takes the rest.
constexpr double kLeastSearchGapShare = 0.5;

// The run on this thread: what SCIP prints past its message handler (its
// error lines) and what its LP solver prints to the standard streams
// (SoPlex's warnings) while a run is on the thread belong to that run.
thread_local Run *t_run = nullptr;

// Takes a line printed on this thread: into the run's log when its output
// is on, nowhere when it is off.  False when no run is on the thread (the
// caller prints it as before).
bool to_run(const std::string &line) {
  Run *r = t_run;
  if (!r) return false;
  if (r->output) r->ctx.on_log(line, true);
  return true;
}

// A standard stream's buffer that hands lines printed on a thread with a
// run to that run (to_run) and passes everything else to the stream's own
// buffer.  It keeps no put area, so every write reaches it at once.
class RunStreambuf final : public std::streambuf {
 public:
  explicit RunStreambuf(std::streambuf *orig) : orig_(orig) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char *text, std::streamsize n) override {
    Run *r = t_run;
    if (!r) return orig_->sputn(text, n);
    std::string &line = r->stream_line;
    line.append(text, (size_t)n);
    size_t nl;
    while ((nl = line.find('\n')) != std::string::npos) {
      to_run(line.substr(0, nl + 1));
      line.erase(0, nl + 1);
    }
    return n;
  }
  int sync() override { return t_run ? 0 : orig_->pubsync(); }

 private:
  std::streambuf *orig_;
};

}  // namespace

Run::Run(const Api *api, const SolveJob &j, SolveContext &c, const Plan &p)
    : a(api), job(j), ctx(c), plan(p), output(j.env->geti(param_ids().OutputFlag) != 0),
      outer_(t_run) {
  t_run = this;
}

Run::~Run() {
  if (scip) {
    for (SCIP_VAR *&v : vars)
      if (v) a->SCIPreleaseVar(scip, &v);
    for (SCIP_VAR *&v : hidden_vars_)
      if (v) a->SCIPreleaseVar(scip, &v);
    a->SCIPfree(&scip);
  }
  if (!stream_line.empty()) to_run(stream_line + "\n");
  t_run = outer_;
}

const char *Run::name_of(char kind, int index) {
  if (!name_elements) return "";
  name_ = format("@%c%d", kind, index);
  return name_.c_str();
}

bool Run::call(SCIP_RETCODE rc, const char *what) {
  if (rc == SCIP_OKAY) return true;
  if (error.empty()) error = format("SCIP failed in %s (return code %d)", what, rc);
  return false;
}

// SCIP's error output: into the log of the run on the thread (nowhere with
// OutputFlag 0), else as SCIP prints it (standard error); but for one
// message: SCIP's thread-safe build keeps the infinity of its exact
// arithmetic (which the library does not use) when numerics/infinity
// changes, and says so at every change, sub-solves of heuristics included.
// The text comes in pieces (header, then message): lines are put together
// per thread first.
void scip_error_printer(void *, FILE *file, const char *msg) {
  thread_local std::string line;
  FILE *out = file ? file : stderr;
  if (!msg) {
    std::fflush(out);
    return;
  }
  line += msg;
  size_t nl;
  while ((nl = line.find('\n')) != std::string::npos) {
    const std::string one = line.substr(0, nl + 1);
    line.erase(0, nl + 1);
    if (one.find("SCIPrationalChgInfinity() not thread safe") == std::string::npos && !to_run(one))
      std::fputs(one.c_str(), out);
  }
}

double Run::to_engine(double v) {
  if (v >= XRV_INFINITY) return inf_;
  if (v <= -XRV_INFINITY) return -inf_;
  if (std::fabs(v) >= inf_ && error.empty())
    error = format("The model holds the finite value %s, which SCIP would take as infinite "
                   "(it takes values below %g)",
                   value_text(v).c_str(), inf_);
  return v;
}

double Run::to_user(double v) const {
  if (v >= inf_) return XRV_INFINITY;
  if (v <= -inf_) return -XRV_INFINITY;
  return v;
}

void Run::add_cons(SCIP_CONS *c) {
  if (!c) return;
  ++nconss_;
  call(a->SCIPaddCons(scip, c), "SCIPaddCons");
  a->SCIPreleaseCons(scip, &c);
}

void Run::ensure_tvars() {
  if (!tvars.empty()) return;
  const SCIP_STAGE st = a->SCIPgetStage(scip);
  if (st < SCIP_STAGE_TRANSFORMED || st > SCIP_STAGE_SOLVED) return;
  tvars.assign((size_t)n, nullptr);
  for (int j = 0; j < n; ++j) a->SCIPgetTransformedVar(scip, vars[j], &tvars[j]);
}

void Run::values(SCIP_SOL *sol, std::vector<double> &x) {
  x.assign((size_t)n, 0.0);
  if (n == 0) return;
  ensure_tvars();
  const bool transformed = !tvars.empty();
  call(a->SCIPgetSolVals(scip, sol, n, transformed ? tvars.data() : vars.data(), x.data()),
       "SCIPgetSolVals");
}

void Run::set_epigraph(SCIP_SOL *sol, const double *x) {
  if (!epigraph_) return;
  SCIP_VAR *t = epigraph_;
  if (!tvars.empty() && a->SCIPgetTransformedVar(scip, epigraph_, &t) != SCIP_OKAY) return;
  if (!t) return;
  const ModelStore &s = *job.store;
  double v = ctx.objective_of(x) - s.objcon;
  for (int j = 0; j < n; ++j)
    if (!cost_in_row_[(size_t)j]) v -= s.obj[j] * x[j];
  a->SCIPsetSolVal(scip, sol, t, v * obj_scale);
}

bool Run::stop_building() {
  if (build_stopped_) return true;
  if (!watch_stops || (++built_ & 1023u) != 0) return false;
  if (ctx.time_left() <= 0.0) ctx.request_stop(StopReason::TimeLimit);
  build_stopped_ = ctx.stopping();
  return build_stopped_;
}

int Run::build() {
  const auto start = std::chrono::steady_clock::now();
  const ModelStore &s = *job.store;
  XRVenv *env = job.env;
  if (!call(a->SCIPcreate(&scip), "SCIPcreate")) scip = nullptr;
  if (!scip || !call(a->SCIPincludeDefaultPlugins(scip), "SCIPincludeDefaultPlugins"))
    return fail(job.model, XRV_ERROR_INTERNAL, error);
  // The library has its own Ctrl-C handling; names are not handed over.
  call(a->SCIPsetBoolParam(scip, "misc/catchctrlc", 0u), "misc/catchctrlc");
  call(a->SCIPsetBoolParam(scip, "misc/usevartable", 0u), "misc/usevartable");
  call(a->SCIPsetBoolParam(scip, "misc/useconstable", 0u), "misc/useconstable");
  if (int rc = include_plugins()) return rc;
  // Values below the library's infinity are finite numbers: SCIP's own
  // infinity (1e20 by default) goes as high as SCIP allows (1e98); only
  // values beyond that are refused, with a text (to_engine).
  static std::once_flag printer_once;
  std::call_once(printer_once, [this] {
    a->SCIPmessageSetErrorPrinting(&scip_error_printer, nullptr);
    // The LP solver inside SCIP prints its warnings to the standard streams
    // (kept for the life of the process: other threads' output passes through).
    std::cerr.rdbuf(new RunStreambuf(std::cerr.rdbuf()));
    std::cout.rdbuf(new RunStreambuf(std::cout.rdbuf()));
  });
  call(a->SCIPsetRealParam(scip, "numerics/infinity", kScipLargestInfinity), "numerics/infinity");
  // A quadratic objective over a column without finite bounds (as SCIP gets
  // them) goes whole into its epigraph row (below).
  n = s.numvars();
  bool &whole_epigraph = whole_epigraph_;
  // Otherwise a separable objective (squares only) goes with the linear
  // cost of each squared column in the row beside its square, the other
  // costs in SCIP's LP objective: over x^2 - 2 p x SCIP closes lattice
  // MIQPs whose optimum 0 lies inside their rows in 0.69 the time it takes
  // with -2 p x in the LP objective; with products of columns the split
  // form is the faster (1.27-1.29 on dense convex MIQPs and MIQCPs).
  std::vector<char> &cost_in_row = cost_in_row_;
  cost_in_row.assign((size_t)n, 0);
  if (s.qobj.size() > 0) {
    std::vector<char> in_obj((size_t)n, 0);
    bool separable = true;
    for (size_t k = 0; k < s.qobj.size(); ++k) {
      in_obj[s.qobj.row[k]] = in_obj[s.qobj.col[k]] = 1;
      separable = separable && (s.qobj.row[k] == s.qobj.col[k] || s.qobj.val[k] == 0.0);
    }
    for (int j = 0; j < n && !whole_epigraph; ++j) {
      if (!in_obj[j] && s.obj[j] == 0.0) continue;
      whole_epigraph = s.lb[j] <= -XRV_INFINITY || s.ub[j] >= XRV_INFINITY;
    }
    for (int j = 0; j < n; ++j) cost_in_row[(size_t)j] = whole_epigraph || (separable && in_obj[(size_t)j]);
  }
  // What SCIP gets of the store and of the solve's lazy rows (the one step
  // of solve/engine_form.h): rows whose smallest entries matter lifted, its
  // epsilon, the objective's scale.  Coefficients at or below its epsilon
  // SCIP drops as it takes them, costs included: where the model (its
  // objective row, and costs that matter, included) holds such entries, the
  // epsilon lies below them.  SCIP alone answered 328 of the 600 models of
  // the cross-check's class y (entries of 1e-9 to 1e-10) wrongly at its
  // default epsilon, 1 at 1e-12 (its presolve, at values of 6e10).
  const std::vector<SideRow> lazy = ctx.lazy_constraints();
  FormOptions opt;
  opt.obj_scale = variant.obj_scale;
  opt.costs_are_entries = true;
  opt.objective_row = s.qobj.size() > 0;
  for (int j = 0; j < n && !opt.objective_row_linear; ++j)
    opt.objective_row_linear = cost_in_row[(size_t)j] && s.obj[j] != 0.0;
  opt.pinned_columns = true;
  form = engine_form(s, lazy, env->getd(param_ids().FeasibilityTol), opt);
  // A quadratic objective's epigraph row resolves the objective to SCIP's
  // feasibility tolerance only (absolute, in the engine's units), and
  // SCIP's gap is that of the objective it states, which the row holds to
  // that tolerance: the objective at the point may lie that much further
  // from the bound (a portfolio MIQP at 0.0199 ended 1.14e-4 apart at
  // MIPGap 1e-4, SCIP's own figures 8.7e-5 apart).  Where the run knows
  // the gap the row must resolve (Variant::row_gap), the row takes at most
  // half of it and the search keeps the rest: SCIP's feasibility tolerance
  // goes down to the row's half, and the objective's scale up only where
  // SCIP's least tolerance does not reach it.  A larger scale is the dear
  // way: portfolio MIQPs of 8 to 11 assets took SCIP 2 to 15 s at the
  // scales of 32 to 1024 their row needed, and 0.2 to 0.5 s at a
  // tolerance of 1e-8 to 1e-10 instead.
  bool row_scaled = false;
  if (s.qobj.size() > 0 && variant.row_gap > 0.0) {
    const double row_part = (1.0 - kLeastSearchGapShare) * variant.row_gap;
    if (row_part * form.obj_scale < row_feastol()) row_tol_ = row_part * form.obj_scale;
    const double fit = fitting_objective_scale(form.obj_scale, row_feastol() / form.obj_scale, row_part,
                                               largest_objective_scale(s));
    if (fit > form.obj_scale) {
      ctx.log(format("The objective's row resolves it to %.1e at SCIP's least feasibility tolerance, more than it "
                     "may take of the gap (%.1e): the engine solves the objective times %g\n",
                     row_feastol() / form.obj_scale, row_part, fit));
      opt.obj_scale = fit;
      form = engine_form(s, lazy, env->getd(param_ids().FeasibilityTol), opt);
      row_scaled = true;
    } else if (row_tol_ == row_tol_) {
      ctx.log(format("The objective's row may take %.1e of the gap: SCIP's feasibility tolerance is %.1e\n",
                     row_part, row_feastol()));
    }
  }
  // SCIP closes a node whose bound lies within its epsilon of its
  // incumbent, absolute in the engine's units: where the gap every answer
  // is asked is finer (gap_before_search), its epsilon goes down to it, as
  // far as the least entry the engines take.  A larger scale instead made
  // the run twice (portfolio MIQPs at MIPGap 0: the bound check's second
  // run at 64 times the objective, three times pyscipopt's time).  Not
  // where its LPs' objective holds a cost below kSmallObjective: they leave
  // such costs to their dual tolerance, whatever its epsilon (costs of 8e-9
  // beside a cost of 1: OPTIMAL 1e-9 above the optimum at an epsilon of
  // 1e-10), and the bound check's larger scale lifts them.
  double search_eps = form.zero_entry;
  const double gap = kEngineAlone ? 0.0 : gap_before_search(env, s, search_eps / form.obj_scale);
  auto costs_resolved = [&] {
    for (int j = 0; j < n; ++j)
      if (!cost_in_row[(size_t)j] && s.obj[j] != 0.0 && std::fabs(s.obj[j]) * form.obj_scale < kSmallObjective)
        return false;
    return true;
  };
  if (gap > 0.0 && gap * form.obj_scale < search_eps && costs_resolved()) {
    search_eps = std::max(kLeastEngineEntry, gap * form.obj_scale);
    ctx.log(format("Every answer is asked a gap finer than SCIP's epsilon resolves: its epsilon is %.1e\n", search_eps));
  }
  if (search_eps < kEngineZeroEntry) {
    call(a->SCIPsetRealParam(scip, "numerics/epsilon", search_eps), "numerics/epsilon");
    epsilon = search_eps;
  }
  call(a->SCIPcreateProbBasic(scip, s.modelname.c_str()), "SCIPcreateProbBasic");
  inf_ = a->SCIPinfinity(scip);
  const bool maximize = s.modelsense == XRV_MAXIMIZE;
  call(a->SCIPsetObjsense(scip, maximize ? SCIP_OBJSENSE_MAXIMIZE : SCIP_OBJSENSE_MINIMIZE),
       "SCIPsetObjsense");
  // Costs that decide the answer below kSmallObjective go over scaled up
  // (small_objective_scale, through the engine's form), or the objective at
  // the scale the run asks for (the driver says why); the objective values
  // that come back are divided again (obj_to_user).
  obj_scale = form.obj_scale;
  if (s.qobj.size() > 0 && variant.row_gap > 0.0)
    search_gap_share = std::clamp(1.0 - row_feastol() / obj_scale / variant.row_gap, kLeastSearchGapShare, 1.0);
  if (obj_scale != 1.0 && std::isnan(variant.obj_scale) && !row_scaled)
    ctx.log(format("Costs that decide the answer below %g: the engine solves the objective times %g, and its "
                   "objective values below are in those units\n",
                   kSmallObjective, obj_scale));
  job.result->obj_scale = obj_scale;
  // A constant of 1e15 and more stays out of SCIP and is added to what
  // comes back (obj_to_user): beyond SCIP's infinity (1e98) it made SCIP
  // end NUMERIC, and below it SCIP's relative gap and tolerances over
  // objective values that large let the costs beside it decide nothing (a
  // QCP with a constant of -1e50 ended at (10, 5) for (3, 0)).  A smaller
  // one stays in SCIP, whose relative gap is then the user's.
  if (std::fabs(s.objcon * obj_scale) >= kRefusedValue) objcon_out = s.objcon;
  else if (s.objcon != 0.0) call(a->SCIPaddOrigObjoffset(scip, s.objcon * obj_scale), "SCIPaddOrigObjoffset");

  // Variables.
  vars.reserve((size_t)n + 1);
  lbs_.reserve((size_t)n + 1);
  ubs_.reserve((size_t)n + 1);
  // Building a model of millions of elements takes seconds: a stop ends it
  // (the instance is not solved, and holds part of the model).
  for (int j = 0; j < n; ++j) {
    if (stop_building()) return 0;
    double lb = s.lb[j], ub = s.ub[j];
    char t = s.vtype[j];
    if (t == XRV_SEMICONT || t == XRV_SEMIINT) {
      // Their range; the unit of semicontinuous variables adds what makes
      // them semi.
      semi_value_range(true, &lb, &ub);
      t = t == XRV_SEMIINT ? XRV_INTEGER : XRV_CONTINUOUS;
    }
    SCIP_VARTYPE vt = SCIP_VARTYPE_CONTINUOUS;
    if (t == XRV_BINARY) {
      lb = std::max(lb, 0.0);
      ub = std::min(ub, 1.0);
      vt = SCIP_VARTYPE_BINARY;
    } else if (t == XRV_INTEGER) {
      vt = SCIP_VARTYPE_INTEGER;
    }
    lbs_.push_back(lb);
    ubs_.push_back(ub);
    double elb = to_engine(lb), eub = to_engine(ub);
    if (variant.fix && j < (int)variant.fix->size() && (*variant.fix)[(size_t)j] < XRV_UNDEFINED)
      elb = eub = (*variant.fix)[(size_t)j];
    if (elb > eub && vt != SCIP_VARTYPE_CONTINUOUS) vt = SCIP_VARTYPE_INTEGER;
    SCIP_VAR *v = nullptr;
    if (std::fabs(s.obj[j]) >= inf_ && error.empty())
      error = format("The model holds the objective coefficient %s of variable %s, which SCIP would take as "
                     "infinite (it takes values below %g)",
                     value_text(s.obj[j]).c_str(), element_label(s.varnames, j).c_str(), inf_);
    if (!error.empty()) break;
    // The linear part may go into the epigraph row (below).
    const double cost = cost_in_row[(size_t)j] ? 0.0 : s.obj[j] * obj_scale;
    if (!call(a->SCIPcreateVarBasic(scip, &v, name_of('c', j), elb, eub, cost, vt), "SCIPcreateVarBasic"))
      break;
    call(a->SCIPaddVar(scip, v), "SCIPaddVar");
    vars.push_back(v);
  }
  if (!error.empty()) return build_failed();
  // SCIP scales an objective whose coefficients are integral to integers
  // with their greatest common divisor, computed in 64-bit integers: a
  // coefficient of 2^63 sent that into an endless loop.  Coefficients beyond
  // what a double holds exactly (2^53) are not scaled.
  for (int j = 0; j < n; ++j)
    if (std::fabs(s.obj[j]) >= kExactIntegers) {
      call(a->SCIPsetBoolParam(scip, "misc/scaleobj", 0u), "misc/scaleobj");
      break;
    }

  // Linear rows, from the row store.
  ModelStore &ms = *job.store;
  ms.flush_column_entries();
  std::vector<SCIP_VAR *> rv;
  std::vector<double> rc;
  for (int i = 0; i < s.numconstrs() && error.empty(); ++i) {
    if (stop_building()) return 0;
    rv.clear();
    rc.clear();
    const double k_i = form.row_factor(i);
    for (int64_t k = s.rbeg[i]; k < s.rbeg[i + 1]; ++k) {
      if (s.rval[k] == 0.0) continue;
      rv.push_back(vars[s.rind[k]]);
      rc.push_back(s.rval[k] * k_i);
    }
    double lo = -inf_, up = inf_;
    const double rhs = to_engine(s.rhs[i]);
    switch (s.sense[i]) {
      case XRV_LESS_EQUAL: {
        up = rhs;
        auto it = s.range_lo.empty() ? s.range_lo.end() : s.range_lo.find(i);
        if (it != s.range_lo.end()) lo = to_engine(it->second);
        break;
      }
      case XRV_GREATER_EQUAL: lo = rhs; break;
      default: lo = up = rhs; break;
    }
    if (lo >= inf_ || up <= -inf_) {  // no value meets it
      lo = 1;
      up = 0;
    } else {
      if (lo > -inf_) lo *= k_i;
      if (up < inf_) up *= k_i;
    }
    SCIP_CONS *c = nullptr;
    if (call(a->SCIPcreateConsBasicLinear(scip, &c, name_of('r', i), (int)rv.size(), rv.data(), rc.data(), lo, up),
             "SCIPcreateConsBasicLinear"))
      add_cons(c);
  }

  // Quadratic constraints.
  for (int i = 0; i < s.numqconstrs() && error.empty(); ++i) {
    if (stop_building()) return 0;
    const QConstrData &q = s.qconstrs[i];
    std::vector<SCIP_VAR *> lv, q1, q2;
    std::vector<double> lc, qc;
    for (size_t k = 0; k < q.lind.size(); ++k) {
      lv.push_back(vars[q.lind[k]]);
      lc.push_back(q.lval[k]);
    }
    for (size_t k = 0; k < q.q.size(); ++k) {
      q1.push_back(vars[q.q.row[k]]);
      q2.push_back(vars[q.q.col[k]]);
      qc.push_back(q.q.val[k]);
    }
    const double rhs = to_engine(q.rhs);
    const double lo = q.sense == XRV_LESS_EQUAL ? -inf_ : rhs;
    const double up = q.sense == XRV_GREATER_EQUAL ? inf_ : rhs;
    SCIP_CONS *c = nullptr;
    if (call(a->SCIPcreateConsBasicQuadraticNonlinear(scip, &c, name_of('q', i), (int)lv.size(), lv.data(),
                                                     lc.data(), (int)q1.size(), q1.data(),
                                                     q2.data(), qc.data(), lo, up),
             "SCIPcreateConsBasicQuadraticNonlinear"))
      add_cons(c);
  }

  // Quadratic objective: c'x + t with t >= x'Qx (minimizing) or t <= x'Qx
  // (maximizing); at an optimum t equals x'Qx.  Over a column without
  // finite bounds the linear part goes into the row too (objective t,
  // t >= c'x + x'Qx): with c'x + t as the objective SCIP's bound stayed
  // infinite there and its spatial search never closed (a 7-column concave
  // QP and a 5-column convex MIQP ran to the time limit; with the whole
  // objective in the row both solve at once).  Over bounded columns the
  // split form keeps the linear costs in SCIP's LP objective, where its
  // search uses them (a 14-integer MIQP: 125 nodes against 481).
  if (s.qobj.size() > 0 && error.empty()) {
    // SCIP takes a coefficient from its infinity on for infinite, and
    // refuses the row (repeated pairs summed, as it sums them).
    double q = 0.0;
    const long long k = first_large_quad_sum(s.qobj, inf_ / obj_scale, 1.0, &q);
    if (k >= 0) {
      const int i = s.qobj.row[(size_t)k], j = s.qobj.col[(size_t)k];
      const std::string of = i == j ? "the square of variable " + element_label(s.varnames, i)
                                    : "variables " + element_label(s.varnames, i) + " and " +
                                          element_label(s.varnames, j);
      error = format("The model holds the quadratic objective coefficient %s of %s, which SCIP would take as "
                     "infinite (it takes values below %g)",
                     value_text(q).c_str(), of.c_str(), inf_);
    }
  }
  if (s.qobj.size() > 0 && error.empty()) {
    std::vector<SCIP_VAR *> q1, q2, lv;
    std::vector<double> qc, lc;
    for (size_t k = 0; k < s.qobj.size(); ++k) {
      if (s.qobj.val[k] == 0.0) continue;
      q1.push_back(vars[s.qobj.row[k]]);
      q2.push_back(vars[s.qobj.col[k]]);
      qc.push_back(s.qobj.val[k] * obj_scale);
    }
    lv.push_back(nullptr);  // the epigraph variable, once made
    lc.push_back(-1.0);
    for (int j = 0; j < n; ++j)
      if (cost_in_row[(size_t)j] && s.obj[j] != 0.0) {
        lv.push_back(vars[j]);
        lc.push_back(s.obj[j] * obj_scale);
      }
    if (call(a->SCIPcreateVarBasic(scip, &epigraph_, "", -inf_, inf_, 1.0, SCIP_VARTYPE_CONTINUOUS),
             "SCIPcreateVarBasic") &&
        call(a->SCIPaddVar(scip, epigraph_), "SCIPaddVar")) {
      vars.push_back(epigraph_);
      lbs_.push_back(-XRV_INFINITY);
      ubs_.push_back(XRV_INFINITY);
      lv[0] = epigraph_;
      SCIP_CONS *c = nullptr;
      if (call(a->SCIPcreateConsBasicQuadraticNonlinear(
                   scip, &c, "", (int)lv.size(), lv.data(), lc.data(), (int)q1.size(), q1.data(), q2.data(),
                   qc.data(), maximize ? 0.0 : -inf_, maximize ? inf_ : 0.0),
               "SCIPcreateConsBasicQuadraticNonlinear"))
        add_cons(c);
    }
  }

  // The units' elements (their primitives do nothing once building stopped).
  for (const KindUnit *u : plan.units) {
    if (!error.empty() || build_stopped_) break;
    u->hand_over(s, env, *this);
  }
  if (build_stopped_) return 0;
  // The lazy constraints earlier runs of the solve added hold here too, as
  // the form takes them.
  for (size_t k = 0; k < lazy.size() && error.empty(); ++k) add_linear(lazy[k], form.lazy_scale[k], false);
  lazy_added = lazy.size();
  lazy_start = lazy;
  if (!error.empty()) return build_failed();
  build_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return 0;
}

int Run::build_failed() {
  return fail(job.model,
              error.rfind("The model holds", 0) == 0 ? XRV_ERROR_NOT_SUPPORTED : XRV_ERROR_INTERNAL,
              error);
}

// ---- GlobalTarget -------------------------------------------------------------

int Run::add_col(double lb, double ub, char vtype) {
  if (stop_building()) {
    // An index all the same, for the unit's further (ignored) calls.
    vars.push_back(nullptr);
    lbs_.push_back(lb);
    ubs_.push_back(ub);
    return (int)vars.size() - 1;
  }
  SCIP_VARTYPE vt = vtype == XRV_BINARY    ? SCIP_VARTYPE_BINARY
                    : vtype == XRV_INTEGER ? SCIP_VARTYPE_INTEGER
                                           : SCIP_VARTYPE_CONTINUOUS;
  SCIP_VAR *v = nullptr;
  if (!call(a->SCIPcreateVarBasic(scip, &v, tag.c_str(), to_engine(lb), to_engine(ub), 0.0, vt),
            "SCIPcreateVarBasic"))
    return 0;
  call(a->SCIPaddVar(scip, v), "SCIPaddVar");
  vars.push_back(v);
  lbs_.push_back(lb);
  ubs_.push_back(ub);
  return (int)vars.size() - 1;
}

void Run::linear(int cnt, const int *ind, const double *val, double lo, double up) {
  if (stop_building()) return;
  std::vector<SCIP_VAR *> v((size_t)cnt);
  for (int k = 0; k < cnt; ++k) v[k] = vars[ind[k]];
  SCIP_CONS *c = nullptr;
  if (call(a->SCIPcreateConsBasicLinear(scip, &c, tag.c_str(), cnt, v.data(), const_cast<double *>(val),
                                       to_engine(lo), to_engine(up)),
           "SCIPcreateConsBasicLinear"))
    add_cons(c);
}

bool Run::sos_bound_cuts() {
  if (sos_cuts_ < 0) sos_cuts_ = sos1_bound_cuts(*job.store) && !plan.lazy ? 1 : 0;
  return sos_cuts_ == 1;
}

void Run::sos(int type, int cnt, const int *ind, const double *weight) {
  if (stop_building()) return;
  // Members go to SCIP in the order of their weights (the given order among
  // equals): SCIP takes the order of its arrays as the set's order and does
  // not sort them, which for type 2 decides which members are adjacent.
  std::vector<int> order((size_t)cnt);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int p, int q) { return weight[p] < weight[q]; });
  std::vector<SCIP_VAR *> v((size_t)cnt);
  std::vector<double> w((size_t)cnt);
  for (int k = 0; k < cnt; ++k) {
    v[k] = vars[ind[order[k]]];
    w[k] = weight[order[k]];
  }
  // SCIP wants distinct weights; equal weights keep the given order.
  for (int k = 1; k < cnt; ++k)
    if (w[k] <= w[k - 1]) w[k] = std::nextafter(w[k - 1], INFINITY);
  SCIP_CONS *c = nullptr;
  const bool ok =
      type == 1
          ? call(a->SCIPcreateConsBasicSOS1(scip, &c, tag.c_str(), cnt, v.data(), w.data()), "SCIPcreateConsBasicSOS1")
          : call(a->SCIPcreateConsBasicSOS2(scip, &c, tag.c_str(), cnt, v.data(), w.data()), "SCIPcreateConsBasicSOS2");
  if (ok) add_cons(c);
  // Where its SOS1 bound cuts are used (scip_solve.cpp), the members of a
  // type-1 set are kept from aggregation in presolve: the cuts over a
  // member aggregated into another column cut off optima at any bounds
  // (-7/3 for -19/3 over members boxed at 10, x0 = -1 - x3 from a row;
  // right with them off or with the members kept).
  if (type == 1 && sos_bound_cuts())
    for (SCIP_VAR *x : v) {
      call(a->SCIPmarkDoNotAggrVar(scip, x), "SCIPmarkDoNotAggrVar");
      call(a->SCIPmarkDoNotMultaggrVar(scip, x), "SCIPmarkDoNotMultaggrVar");
    }
}

void Run::indicator(int binvar, int binval, int cnt, const int *ind, const double *val,
                    char sense, double rhs) {
  if (stop_building()) return;
  SCIP_VAR *b = vars[binvar];
  ++indicators;
  if (binval == 0) {
    // A complement variable y = 1 - b carries the implication: SCIP 10.0.2
    // answered models with an indicator on a negated variable wrongly
    // (OPTIMAL 2 where a feasible point has 5; the same model with y and
    // y + b = 1 solves right).  y is SCIP's alone: no column index.
    SCIP_VAR *y = nullptr;
    if (!call(a->SCIPcreateVarBasic(scip, &y, tag.c_str(), 0.0, 1.0, 0.0, SCIP_VARTYPE_BINARY), "SCIPcreateVarBasic"))
      return;
    call(a->SCIPaddVar(scip, y), "SCIPaddVar");
    hidden_vars_.push_back(y);
    SCIP_VAR *pair[2] = {y, b};
    double one[2] = {1.0, 1.0};
    SCIP_CONS *c = nullptr;
    if (call(a->SCIPcreateConsBasicLinear(scip, &c, tag.c_str(), 2, pair, one, 1.0, 1.0), "SCIPcreateConsBasicLinear"))
      add_cons(c);
    b = y;
  }
  std::vector<SCIP_VAR *> v((size_t)cnt);
  for (int k = 0; k < cnt; ++k) v[k] = vars[ind[k]];
  std::vector<double> pos(val, val + cnt), neg(cnt);
  for (int k = 0; k < cnt; ++k) neg[k] = -pos[k];
  // SCIP's indicator constraints are "b = 1 => a'x <= rhs".
  auto add = [&](std::vector<double> &coef, double r) {
    SCIP_CONS *c = nullptr;
    if (call(a->SCIPcreateConsBasicIndicator(scip, &c, tag.c_str(), b, cnt, v.data(), coef.data(), r),
             "SCIPcreateConsBasicIndicator"))
      add_cons(c);
  };
  if (sense == XRV_LESS_EQUAL || sense == XRV_EQUAL) add(pos, rhs);
  if (sense == XRV_GREATER_EQUAL || sense == XRV_EQUAL) add(neg, -rhs);
}

void Run::and_(int res, int cnt, const int *ops) {
  if (stop_building()) return;
  std::vector<SCIP_VAR *> v((size_t)cnt);
  for (int k = 0; k < cnt; ++k) v[k] = vars[ops[k]];
  SCIP_CONS *c = nullptr;
  if (call(a->SCIPcreateConsBasicAnd(scip, &c, tag.c_str(), vars[res], cnt, v.data()), "SCIPcreateConsBasicAnd"))
    add_cons(c);
}

void Run::or_(int res, int cnt, const int *ops) {
  if (stop_building()) return;
  std::vector<SCIP_VAR *> v((size_t)cnt);
  for (int k = 0; k < cnt; ++k) v[k] = vars[ops[k]];
  SCIP_CONS *c = nullptr;
  if (call(a->SCIPcreateConsBasicOr(scip, &c, tag.c_str(), vars[res], cnt, v.data()), "SCIPcreateConsBasicOr"))
    add_cons(c);
}

SCIP_EXPR *Run::expr_of(const NlExpr &e, int node, std::vector<SCIP_EXPR *> &made) {
  const NlExpr::Node &nd = e.nodes[node];
  SCIP_EXPR *out = nullptr;
  std::vector<SCIP_EXPR *> kids;
  for (int k : nd.kids) {
    SCIP_EXPR *c = expr_of(e, k, made);
    if (!c) return nullptr;
    kids.push_back(c);
  }
  bool ok = false;
  switch (nd.op) {
    case NlExpr::Var:
      ok = call(a->SCIPcreateExprVar(scip, &out, vars[nd.var], nullptr, nullptr), "SCIPcreateExprVar");
      break;
    case NlExpr::Const:
      ok = call(a->SCIPcreateExprValue(scip, &out, nd.value, nullptr, nullptr), "SCIPcreateExprValue");
      break;
    case NlExpr::Sum: {
      std::vector<double> coefs = nd.coefs;
      coefs.resize(kids.size(), 1.0);
      ok = call(a->SCIPcreateExprSum(scip, &out, (int)kids.size(), kids.data(), coefs.data(),
                                     nd.value, nullptr, nullptr),
                "SCIPcreateExprSum");
      break;
    }
    case NlExpr::Product:
      ok = call(a->SCIPcreateExprProduct(scip, &out, (int)kids.size(), kids.data(), nd.value,
                                         nullptr, nullptr),
                "SCIPcreateExprProduct");
      break;
    case NlExpr::Pow:
      // SCIP's interval arithmetic takes a whole exponent as an int: from
      // 2^31 on in magnitude the conversion fails and its integer power
      // recurses without end (a stack overflow on any stack).  Such a
      // power is a step in doubles anyway: finite and other than 0 and
      // +-1 only within 4e-7 of |x| = 1.
      if (nd.value == std::floor(nd.value) && std::fabs(nd.value) > (double)INT_MAX) {
        if (error.empty())
          error = format("The model holds a power with the whole exponent %.17g, which SCIP cannot "
                         "take (it takes whole exponents up to %d in magnitude)",
                         nd.value, INT_MAX);
        return nullptr;
      }
      // Below that, from kPowExponentLimit on, SCIP's tolerance on x moves
      // x^a by more than its tolerances hold: it called optima far short of
      // the right one OPTIMAL, with its bound on them.
      if (std::fabs(nd.value) > kPowExponentLimit) {
        if (error.empty())
          error = format("The model holds a power with the exponent %.17g, whose values SCIP's tolerances "
                         "cannot hold (its tolerance of 1e-9 on x moves x^a by a relative 1e-9 |a|; it "
                         "takes exponents up to %g in magnitude)",
                         nd.value, kPowExponentLimit);
        return nullptr;
      }
      ok = call(a->SCIPcreateExprPow(scip, &out, kids[0], nd.value, nullptr, nullptr), "SCIPcreateExprPow");
      break;
    case NlExpr::Exp:
      ok = call(a->SCIPcreateExprExp(scip, &out, kids[0], nullptr, nullptr), "SCIPcreateExprExp");
      break;
    case NlExpr::Log:
      ok = call(a->SCIPcreateExprLog(scip, &out, kids[0], nullptr, nullptr), "SCIPcreateExprLog");
      break;
    case NlExpr::Sin:
      ok = call(a->SCIPcreateExprSin(scip, &out, kids[0], nullptr, nullptr), "SCIPcreateExprSin");
      break;
    case NlExpr::Cos:
      ok = call(a->SCIPcreateExprCos(scip, &out, kids[0], nullptr, nullptr), "SCIPcreateExprCos");
      break;
    case NlExpr::Abs:
      ok = call(a->SCIPcreateExprAbs(scip, &out, kids[0], nullptr, nullptr), "SCIPcreateExprAbs");
      break;
  }
  if (!ok) return nullptr;
  made.push_back(out);
  return out;
}

void Run::nonlinear(const NlExpr &e, double lo, double up) {
  if (stop_building()) return;
  if (e.root < 0) return;
  std::vector<SCIP_EXPR *> made;
  SCIP_EXPR *root = expr_of(e, e.root, made);
  if (root) {
    SCIP_CONS *c = nullptr;
    if (call(a->SCIPcreateConsBasicNonlinear(scip, &c, tag.c_str(), root, to_engine(lo), to_engine(up)),
             "SCIPcreateConsBasicNonlinear"))
      add_cons(c);
  }
  // Each expression holds its children; release ours.
  for (SCIP_EXPR *&x : made) a->SCIPreleaseExpr(scip, &x);
}

}  // namespace xrv::scip
