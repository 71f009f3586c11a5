// What the units of general constraints share: one writer per kind states a
// constraint once, through a sink, and three sinks turn that statement into
// the three parts of a unit:
//
//  - CheckSink (linear_ok): runs the writer without building anything and
//    records the first place where the linear-MIP engine cannot follow: an
//    implication whose big-M would need an infinite bound, or a nonlinear
//    expression.
//  - ExtSink (linearize): columns and rows of a LinearExtension; every
//    implication becomes a big-M row with M from finite bounds.
//  - TargetSink (hand_over): columns, rows and native elements of the
//    global engine; an implication is a big-M row only where its M is small
//    enough to be exact in the engine's tolerances, a native indicator
//    constraint otherwise.
//
// Bounds.  The sinks know the bounds of every column: the store's (a
// semicontinuous column over [min(0, lb), max(0, ub)], integer columns
// rounded), tightened by what the general constraints themselves imply for
// their result variables (z = max(x, y) lies within the operands' bounds,
// |x| within [0, max(|lb|, |ub|)], ...).  Such a derived bound is stated as
// a row by the writer of the kind that implies it, so every big-M rests on
// bounds the engine model enforces, and the model's feasible set is
// unchanged (the constraints imply those bounds anyway).
#pragma once
#include "solve/kind_units.h"
#include "store/genconstr.h"

#include <cmath>
#include <string>
#include <vector>

namespace xrv {

// Column j's own bounds in the store, with real infinities: a
// semi-continuous column's over [min(0, lb), max(0, ub)], a binary's within
// [0, 1], an integer column's rounded inwards.
void own_bounds(const ModelStore &s, int j, double *lo, double *up);

// Store bounds tightened by the general constraints (see above).
struct GenBounds {
  std::vector<double> lb, ub;   // one per store column
  // The store's own bounds, before any derived tightening.
  std::vector<double> slb, sub;
};
GenBounds genconstr_bounds(const ModelStore &s, const XRVenv *env);

// What general constraint `gc` implies for its result column when every
// column j lies in [lb[j], ub[j]] (HUGE_VAL for no bound): the range of
// max, min, abs, and, or, norms and piecewise-linear functions.  False when
// it implies nothing (or no value of the operands is allowed).
bool genconstr_result_range(const GenConstrData &gc, const std::vector<double> &lb,
                            const std::vector<double> &ub, double *lo, double *up);
// The same for a function constraint y = f(x) (polynomial, exp, log, ...)
// of store `s` over x in [L, U] (within f's domain there): an enclosure of
// f's values, widened by a margin (an approximation of f is near it, not on
// it).
bool function_range(const ModelStore &s, const GenConstrData &gc, double L, double U, double *lo,
                    double *up);
// The value f(x) of a function constraint y = f(x) (NaN for other kinds).
double function_value(const GenConstrData &gc, double x);
// How far x lies from the domain of function constraint `gc` of store `s`
// (genconstr_func.cpp: log's x >= 1e-6, tan's branch, ...) over x's own
// bounds there: 0 inside, HUGE_VAL where no x is allowed, and for tan
// beyond a pole of its branch, where tan(x) belongs to another branch.
double function_domain_distance(const ModelStore &s, const GenConstrData &gc, double x);
// The point whose branch a TAN constraint of `s` keeps x on: the point of
// x's own range nearest to 0, or the one the constraint was pinned to.
double tan_branch_point(const ModelStore &s, const GenConstrData &gc);
// Pins the branch of every TAN constraint of `copy`, a copy of `model`
// whose bounds a solve changed (a box, implied bounds, far bounds dropped),
// to the one of `model`: the copy's points must be points of the model.
void keep_function_domains(const ModelStore &model, ModelStore &copy);

// The solve's stops as the writers see them.  A writer of millions of rows
// (the form of a max over 2 million operands: 1.5 s) looks at them every
// 65,536 columns, rows and implications it states.  A solve names its
// stops, for the writers it runs on its own thread, with a WriterStops
// alive around them: the HiGHS solve does so around linearize.  A stop ends
// the writer there, the form it was building incomplete, and the solve does
// not go on with it.  Routing's linear_ok runs before the solve has stops,
// so under none; were it run under a WriterStops, a stop would make it
// answer yes (the stop, not the model, ended it).
class WriterStops {
 public:
  WriterStops(bool (*stopped)(void *), void *arg);
  ~WriterStops();
  WriterStops(const WriterStops &) = delete;
  WriterStops &operator=(const WriterStops &) = delete;

 private:
  bool (*prev_stopped_)(void *);
  void *prev_arg_;
};

class GenSink {
 public:
  GenSink(const ModelStore &s, const XRVenv *env);
  virtual ~GenSink() = default;

  const ModelStore &store;
  const XRVenv *env;
  GenBounds bounds;

  double lb(int j) const;
  double ub(int j) const;
  bool is_integer(int j) const;

  // The constraint being written, for texts.
  void begin(int genconstr) { current_ = genconstr; }

  int add_col(double lo, double up, char vtype);
  void row(const std::vector<int> &ind, const std::vector<double> &val, double lo, double up);
  // binvar == binval  =>  sum val x (sense) rhs; the row stated multiplied
  // by the power of two row_lift gives it (solve/engine_form.h), over the
  // bounds here.
  void implies(int binvar, int binval, const std::vector<int> &ind, const std::vector<double> &val,
               char sense, double rhs);
  // A column that is binary: j itself when it is, else a new binary column
  // equal to it.
  int binary_view(int j);
  // Logical and / or of binary columns (res and vars made binary first).
  virtual void and_(int res, const std::vector<int> &vars, bool is_and);
  // lo <= e <= up, exactly.
  virtual void nonlinear(const NlExpr &e, double lo, double up);
  // States the derived bounds of store column j as a row when they are
  // tighter than the store's.
  void bound_row(int j);

  // Activity bounds of sum val x.
  void activity(const std::vector<int> &ind, const std::vector<double> &val, double *lo,
                double *up) const;

  // FeasibilityTol of the environment.
  double feastol() const;
  // True for the sink of linear_ok, which builds nothing.
  virtual bool checking() const { return false; }
  // True for the global engine's sink, which takes nonlinear expressions:
  // writers then prefer an exact expression (|x|, ...) to implications
  // over unbounded variables, whose relaxation would be unbounded.
  virtual bool global() const { return false; }
  // True when an implication "... => ind/val (sense) rhs" has a finite
  // big-M (within kBigMLimit) from the bounds.
  bool bigm_ok(const std::vector<int> &ind, const std::vector<double> &val, char sense,
               double rhs) const;
  // The largest big-M this sink states an implication with, for a side
  // `rhs`; a larger one becomes a native indicator.
  virtual double max_big_m(double) const;
  bool failed() const { return !why_.empty(); }
  const std::string &why() const { return why_; }

 protected:
  virtual int do_add_col(double lo, double up, char vtype) = 0;
  virtual void do_row(const std::vector<int> &ind, const std::vector<double> &val, double lo,
                      double up) = 0;
  // An implication that no finite big-M states.
  virtual void native_indicator(int binvar, int binval, const std::vector<int> &ind,
                                const std::vector<double> &val, char sense, double rhs) = 0;
  void fail(const std::string &why);
  // Counts what the writer states; every 65,536th looks at the stops.
  void look_at_stops();
  size_t stated_ = 0;
  int current_ = -1;
  std::string why_;
  // Bounds of the columns added here.  Other units may have added columns
  // to the same engine model before, so the first one added here need not
  // follow the store's directly; added columns are numbered consecutively.
  int xfirst_ = -1;
  std::vector<double> xlb_, xub_;
  std::vector<char> xint_;
  size_t local(int j) const { return (size_t)(j - xfirst_); }
};

// Runs nothing into an engine; records why the linear-MIP engine cannot
// take a constraint.
class CheckSink : public GenSink {
 public:
  using GenSink::GenSink;
  void nonlinear(const NlExpr &, double, double) override;
  bool checking() const override { return true; }

 protected:
  int do_add_col(double, double, char) override;
  void do_row(const std::vector<int> &ind, const std::vector<double> &val, double lo, double up) override;
  void native_indicator(int binvar, int, const std::vector<int> &ind, const std::vector<double> &,
                        char, double) override;

 private:
  int next_ = 0;
};

class ExtSink : public GenSink {
 public:
  ExtSink(const ModelStore &s, const XRVenv *env, LinearExtension &ext) : GenSink(s, env), ext_(ext) {}

 protected:
  int do_add_col(double lo, double up, char vtype) override { return ext_.add_col(lo, up, vtype); }
  void do_row(const std::vector<int> &ind, const std::vector<double> &val, double lo,
              double up) override {
    ext_.add_row(ind, val, lo, up);
  }
  void native_indicator(int, int, const std::vector<int> &, const std::vector<double> &, char,
                        double) override;

 private:
  LinearExtension &ext_;
};

class TargetSink : public GenSink {
 public:
  TargetSink(const ModelStore &s, const XRVenv *env, GlobalTarget &t) : GenSink(s, env), t_(t) {}
  bool global() const override { return true; }
  // The global engine has indicator constraints: a big-M row only where the
  // engine's integrality tolerance cannot open it by more than its
  // feasibility tolerance (both are one tolerance in SCIP), so M at most
  // 1 + |rhs|.  (A binary at 1e-6 with M = 1e4 opened x >= 1e-5 to x >= 0,
  // and a count of nonzeros counted a zero.)
  double max_big_m(double rhs) const override { return 1.0 + std::fabs(rhs); }
  void and_(int res, const std::vector<int> &vars, bool is_and) override;
  void nonlinear(const NlExpr &e, double lo, double up) override { t_.nonlinear(e, lo, up); }

 protected:
  int do_add_col(double lo, double up, char vtype) override { return t_.add_col(lo, up, vtype); }
  void do_row(const std::vector<int> &ind, const std::vector<double> &val, double lo,
              double up) override {
    t_.linear((int)ind.size(), ind.data(), val.data(), lo, up);
  }
  void native_indicator(int binvar, int binval, const std::vector<int> &ind,
                        const std::vector<double> &val, char sense, double rhs) override {
    t_.indicator(binvar, binval, (int)ind.size(), ind.data(), val.data(), sense, rhs);
  }

 private:
  GlobalTarget &t_;
};

// The writer of one kind: states every constraint of kind `type` of the
// store through the sink.
typedef void (*KindWriter)(int type, GenSink &sink);

// The three parts of a unit from its writer.
bool run_check(int type, KindWriter w, const ModelStore &s, const XRVenv *env, std::string *why);
void run_linearize(int type, KindWriter w, const ModelStore &s, const XRVenv *env,
                   LinearExtension &ext);
void run_hand_over(int type, KindWriter w, const ModelStore &s, const XRVenv *env, GlobalTarget &t);
bool has_kind(const ModelStore &s, int type);

// Writers (genconstr_logic.cpp, genconstr_pwl.cpp, genconstr_func.cpp).
void write_maxmin(int type, GenSink &sink);
void write_abs(int type, GenSink &sink);
void write_andor(int type, GenSink &sink);
void write_norm(int type, GenSink &sink);
void write_indicator(int type, GenSink &sink);
void write_pwl(int type, GenSink &sink);
void write_function(int type, GenSink &sink);

// One linear piece of a function over x in [xa, xb]: from (xa, ya) to
// (xb, yb) with the given slope (xa == xb: one point, slope 0; an infinite
// end: a ray, whose y there is NaN; both ends infinite: a line, whose ya is
// its value at x = 0).
struct Piece {
  double xa, xb, ya, yb, slope;
  // y of the piece at x.
  double at(double x) const {
    if (std::isfinite(xa)) return ya + slope * (x - xa);
    if (std::isfinite(xb)) return yb + slope * (x - xb);
    return ya + slope * x;
  }
  // c of the piece's line y = slope x + c.
  double intercept() const { return at(0.0); }
};
// The pieces of the piecewise-linear function through (xs[k], ys[k]) (x
// sorted, at most two points at one x: a jump), continued beyond the first
// and last point by the end segments (flat where the end is a jump), over
// x in [L, U].  Touching pieces on one line are merged.
std::vector<Piece> pieces_from_points(const std::vector<double> &xs, const std::vector<double> &ys,
                                      double L, double U);
// y = f(x) for f the union of the pieces (closed; where two pieces meet at
// a jump, y may take either value): one binary per piece.
void state_pieces(GenSink &sink, int x, int y, const std::vector<Piece> &pieces);

// z = |x| for the writers of abs and norm: z >= x, z >= -x and a binary
// choosing the side that z equals.
void state_abs(GenSink &sink, int z, int x);
// z = max (is_max) or min of the columns `ops` and the constant c (when
// has_c): z bounds each operand, a binary per candidate picks the one z
// equals.
void state_maxmin(GenSink &sink, bool is_max, int z, const std::vector<int> &ops, bool has_c,
                  double c);

}  // namespace xrv
