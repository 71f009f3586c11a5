// Hand-over of a model to HiGHS: what it can solve, the model in its form,
// and the parameters as its options.
#pragma once
#include "solve/engine.h"
#include "solve/kind_units.h"
#include "solve/model_kind.h"
#include "solve/solve_job.h"
#include "store/model_store.h"

#include "Highs.h"

#include <limits>
#include <memory>
#include <string>

namespace xrv {

// Bounds at or beyond the library's infinity are infinite for the engine;
// every smaller value is a finite number, also where the engine's own
// default would call it infinite (apply_engine_options sets the engine's
// infinite bound and cost to true infinity).
constexpr double kEngineInf = XRV_INFINITY;

// For an IIS: refuses, with XRV_ERROR_NOT_SUPPORTED and a text, what it
// cannot take (scenarios, matrix coefficients of 1e15 or more).  The
// objectives play no part in an IIS.
int check_iis_support(XRVmodel *model, const ModelStore &s);

// Builds the engine's model from the store in one pass over the rows, with
// the extra columns and rows of `ext` (units' reformulations) appended.
// With `relax` the integrality is dropped (an LP relaxation).  The matrix
// holds the store's rows from `first_row` on (a kept instance holds those
// before).  Fails with XRV_ERROR_EXCEED_2B_NONZEROS when the matrix is too
// large for the engine.
int build_engine_model(XRVmodel *model, ModelStore &s, const ModelKind &kind, bool relax,
                       const LinearExtension *ext, HighsModel &out, int first_row = 0);

// Row bounds of row i in engine form.
void row_bounds(const ModelStore &s, int i, double &lo, double &up);

// Held while the engine runs on this thread (Highs::run, presolve, IIS):
// the thread's worker pool is not replaced meanwhile, by a solve started
// from a callback of this one.
struct EngineInUse {
  EngineInUse();
  ~EngineInUse();
  EngineInUse(const EngineInUse &) = delete;
  EngineInUse &operator=(const EngineInUse &) = delete;
};

// Sets the engine's thread count from the Threads parameter of `env` (the
// thread's worker pool made to fit; apply_engine_options does it too).
void set_engine_threads(const XRVenv *env, Highs &highs);

// Only true infinity is infinite for `highs` (bounds and costs); the engine's
// default takes 1e20 and beyond as infinite.
void set_engine_infinity(Highs &highs);

// The one tolerance to which the engine holds MIP rows and integrality
// (the smaller of IntFeasTol and FeasibilityTol).
double engine_mip_tol(const XRVenv *env);

// The dual feasibility tolerance HiGHS solves `s` with under `env` in
// variant `v`, in the units of the objective it is given (the model's times
// `obj_scale`): v.dual_tol where set; else OptimalityTol where the user set
// it (or for a continuous QP), or the engine's own (1e-7, tighter than the
// library's default); for a MIP whose data put a smaller cost on a
// direction, dual_tolerance_for (solve/model_scale.h), whose least small
// cost over a far direction goes to `least` where given (infinity where the
// rule was not asked).
double highs_dual_tolerance(const XRVenv *env, const ModelStore &s, const ModelKind &kind, const Variant &v,
                            double obj_scale = 1.0, double *least = nullptr);

// Multiplies the costs, the constant and the Hessian of `hm` by `scale`.
void scale_engine_objective(HighsModel &hm, double scale);

// Sets the engine options that the parameters of `env` ask for.  Without
// `runs` (the model is only handed over, the engine does not start) no
// threads are started for it.
void apply_engine_options(const XRVenv *env, const ModelKind &kind, Highs &highs, bool runs = true);

// The threshold at or below which the engine is to take entries of the
// matrix and the Hessian of `hm` for zeros (its small_matrix_value: it
// drops them as it takes the model): `form`'s (solve/engine_form.h: the one
// the store and the run set), lowered to just below the least entry of
// `hm`'s Hessian and of its own rows from `first_row` on (the units' linear
// forms, a verdict's cost row) that it must keep where that is smaller
// (least_kept_entry over the engine's columns' ranges; every entry with a
// `feastol` of 0).
double engine_zero_entry(const HighsModel &hm, double form, HighsInt first_row = 0, double feastol = 0.0);

// The threshold `engine` runs with (its small_matrix_value), for a model
// made from its own (a check of its verdict).
double engine_zero_entry(const Highs &engine);

// How the engine's MIP search sees the matrix of the MIP `lp`.  Its presolve,
// with or without its reductions (HPresolve::scaleMIP), multiplies each row
// that holds a continuous column by the power of two nearest to 1 / its
// largest coefficient on one (`row`; 1 for a row without one), dropping the
// entries then at or below its small_matrix_value, and then each continuous
// column by the power of two nearest to 1 / its largest coefficient (`col`;
// 1 for the others).  The LPs of its search take that matrix at their own
// default threshold, kEngineZeroEntry, whatever the MIP's is.  So it keeps
// no entry of 1e-9 beside one of 1 on a continuous column, as neither
// multiplies the row alone.  Both empty for an LP.
struct MipScaling {
  std::vector<double> row, col;
};
MipScaling mip_scaling(const HighsLp &lp);

// The engine's basis for the basis statuses of the store's columns and rows
// (XRV_BASIC, ...), as a warm start takes them.
HighsBasis engine_basis(const ModelStore &s, const std::vector<int> &vbasis, const std::vector<int> &cbasis);
// Runs the engine in the time left on the library's clock (highs_run.cpp).
// `resolve`: a model the engine has taken and checked already, solved again
// after changes of bounds (its optimizer without the run's checks of the
// data, which cost a pass over the matrix).
struct SolveContext;
void run_engine(Highs &highs, SolveContext &ctx, bool resolve = false);
// For a run without those checks (`resolve`) of an LP whose data the
// engine has checked already: logs what the checks would (the model's
// figures and coefficient ranges, where its output is on), and returns
// true; false where it cannot log them as the checks do (the engine's
// developer log, a QP or MIP), the run then to be made with them.
bool log_checked_model(const Highs &highs);
// The run of a check's own model inside a solve (highs_run.cpp): no log, no
// callback, but the solve's clock and stops (terminate, Ctrl-C, the
// deadline); the engine's status (kInterrupt when stopped before it ran).
HighsModelStatus run_check(Highs &highs, SolveContext &ctx, bool resolve = false);
// The engine's presolve of the model `highs` holds, under the same clock
// and stops (highs_run.cpp); its status (kTimeout when stopped before it
// ran, kNotPresolved where the engine refused to presolve the model alone).
HighsPresolveStatus presolve_check(Highs &highs, SolveContext &ctx);

// An INFEASIBLE or INF_OR_UNBD `status` of the MIP solved by `engine`,
// settled with its LP relaxation and a feasibility solve
// (highs_mip_verdict.cpp); other statuses are returned as they are.
// `proven`: an UNBOUNDED returned comes with its proof (a point and a ray
// of the user's model, both checked).
int settle_mip_verdict(const Highs &engine, const XRVenv *env, const ModelKind &kind, SolveContext &ctx,
                       int status, bool *proven);

// For a continuous convex QP (highs_qp_ray.cpp): a direction d of the
// recession cone of its rows and bounds with Qd = 0 along which its
// objective falls, found with an LP and checked; false when there is none
// (or it was not found).  With a feasible point such a d proves the QP
// unbounded.
bool qp_descent_ray(const ModelStore &s, const XRVenv *env, SolveContext &ctx, std::vector<double> &d);
// Whether the rows and bounds of the continuous model `s` have a point (an LP).
bool has_feasible_point(XRVmodel *model, ModelStore &s, const XRVenv *env, SolveContext &ctx);

// Hands the MIP start (MIPs) or the warm-start basis (LPs) of `s` to the
// engine; a basis only when the units added no columns or rows.
void apply_warm_start(const ModelStore &s, XRVenv *env, const ModelKind &kind, const LinearExtension &ext,
                      Highs &highs);

// Whether `s` holds a warm-start basis the user gave (VBasis and CBasis of
// every column and row), which the next LP solve starts from.
bool has_user_basis(const ModelStore &s);

// An LP solved again starts where the last solve of the model ended
// (highs_warmstart.cpp).  A run does so where it is the first of an
// optimize to solve the model's own store (not a derived copy: a box, a
// relaxation, a level of several objectives, a concurrent run; nor a run
// the solve makes again, which starts afresh), as an LP without the units'
// forms, with LPWarmStart on, and may start warm (not a run without the
// start, nor one that must presolve: the engine skips its presolve given
// a basis).
bool warm_run(const SolveJob &job, const ModelKind &kind, const LinearExtension &ext, const Variant &v,
              bool must_presolve);
// The engine instance that solved the model last, kept with it for the
// next such run (made on the first).  Its options, callbacks and model are
// the run's to set: it keeps only its model, basis and factorization.
struct KeptEngine {
  Highs highs;
  // The threshold for zero entries it took its matrix with (NaN: none yet).
  double zero_entry = std::numeric_limits<double>::quiet_NaN();
  // The store's rows its matrix was made from and the factors they went
  // multiplied by (EngineForm::row_scale; empty: none): a run whose store
  // begins with the same rows, bit for bit, with the same factors and
  // threshold, makes the matrix of the rows after them only (empty: not
  // known).
  std::vector<int64_t> rbeg;
  std::vector<int> rind;
  std::vector<double> rval, lift;
  // How many of the store's first rows are its rows so (all of its own),
  // -1 where they are not.
  int rows_held(const ModelStore &s, const std::vector<double> &row_scale) const;
  void keep_rows(const ModelStore &s, const std::vector<double> &row_scale);
};
std::shared_ptr<KeptEngine> kept_engine(XRVmodel *model);
// Where `hm` is the model `highs` holds but for costs, bounds, row sides,
// the objective's sense and constant, and rows added after its own (the
// rows of the matrix it holds unchanged): hands the engine those changes,
// which keeps its basis (added rows basic) and factorization, and returns
// true.  Otherwise changes nothing, or (a change refused half-way) leaves
// the engine's model to be replaced.  `held`: the engine's rows are known
// to be `hm`'s first ones (KeptEngine::rows_held), whose matrix holds the
// rows after them only.
bool engine_takes_changes(Highs &highs, const HighsModel &hm, bool held = false);
// The model's last basis mapped onto `lp` (its rows and columns now): the
// statuses of elements deleted since are gone, elements added since are
// nonbasic at a finite bound (columns) or basic (rows), and a nonbasic
// status on a side that is no longer finite moves to the other side (or
// zero).  False where there is none, or it does not fit.
bool last_basis_start(const LastBasis &last, const HighsLp &lp, HighsBasis &out);
// Records the basis `b` of a run of the model's own store (its first `n`
// columns and `m` rows) as the start of its next LP solve.
void keep_last_basis(XRVmodel *model, const HighsBasis &b, int n, int m);

// The library's value of an engine value (bounds, objective values).
inline double user_value(double v) {
  if (v >= kHighsInf) return XRV_INFINITY;
  if (v <= -kHighsInf) return -XRV_INFINITY;
  return v;
}

// Engine value of a store bound.
inline double engine_bound(double v) {
  if (v >= kEngineInf) return kHighsInf;
  if (v <= -kEngineInf) return -kHighsInf;
  return v;
}

}  // namespace xrv
