// One unit per kind of model element that not every engine takes as it is
// (SOS, semicontinuous variables, general constraints, ...).  Every unit has
// the same three parts:
//
//  - check:      can the linear-MIP engine (HiGHS) take every element of the
//                kind exactly, natively or through the unit's reformulation?
//                If not, the unit says why, and the model goes to the global
//                engine (SCIP).  Big-M values come only from finite bounds;
//                an infinite bound sends the model to SCIP, never a guess.
//  - linearize:  the exact reformulation for the linear-MIP engine, written
//                as extra columns and rows (a LinearExtension) that the
//                engine appends after the store's own.
//  - hand_over:  the elements given to the global engine through the
//                primitives of GlobalTarget (SOS, indicator, and/or,
//                nonlinear expressions, ...), which the engine implements.
//  - global_faster (optional): elements the linear form takes, but that the
//                global engine was measured to solve much faster.
//
// Adding a kind: one file under solve/units/ defining a KindUnit, and one
// line in solve/units/kind_unit_list.inc.  The engines never look at the kinds
// themselves; the routing decision (routing.cpp) asks the units.
//
// Conventions both engines keep for the store's columns:
//  - Every column keeps its index; extra columns come after the store's.
//  - A semicontinuous or semi-integer column reaches the global engine as a
//    continuous or integer column over [min(0, lb), max(0, ub)] (the unit
//    of semicontinuous variables adds what makes it semi); the linear
//    engine takes it natively unless the unit retypes it.
#pragma once
#include "core/magnitudes.h"
#include "store/model_store.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xrv {

// Extra columns and rows for the linear-MIP engine.  Row and column
// indices: store columns 0..n-1, then the extra columns n, n+1, ...
struct LinearExtension {
  int base_cols = 0;                       // the store's column count
  std::vector<double> lb, ub;
  std::vector<char> vtype;
  std::vector<int64_t> rbeg{0};
  std::vector<int> rind;
  std::vector<double> rval, rlo, rup;      // rows lo <= a'x <= up
  std::vector<std::pair<int, char>> retype;  // store columns given another type
  std::vector<std::pair<int, std::pair<double, double>>> rebound;  // store columns' new bounds

  int add_col(double lo, double up, char type);
  void add_row(const std::vector<int> &ind, const std::vector<double> &val, double lo, double up);
  int num_cols() const { return (int)lb.size(); }
  int num_rows() const { return (int)rlo.size(); }
  bool empty() const { return lb.empty() && rlo.empty() && retype.empty() && rebound.empty(); }
};

// An expression tree, independent of any engine, for nonlinear elements.
struct NlExpr {
  enum Op : int { Var, Const, Sum, Product, Pow, Exp, Log, Sin, Cos, Abs };
  struct Node {
    Op op;
    int var = -1;                 // Var: the column
    double value = 0;             // Const: value; Sum: constant; Product: factor; Pow: exponent
    std::vector<int> kids;
    std::vector<double> coefs;    // Sum: one per kid
  };
  std::vector<Node> nodes;
  int root = -1;

  int var(int j);
  int constant(double v);
  int sum(std::vector<int> kids, std::vector<double> coefs, double constant = 0.0);
  int product(std::vector<int> kids, double factor = 1.0);
  int pow(int kid, double exponent);
  int fn(Op op, int kid);        // Exp, Log, Sin, Cos, Abs
};

// What the global engine offers the units.  Column indices as above; each
// call adds one element, and errors are kept by the target (first wins).
class GlobalTarget {
 public:
  virtual ~GlobalTarget() = default;
  virtual int add_col(double lb, double ub, char vtype) = 0;
  virtual void linear(int n, const int *ind, const double *val, double lo, double up) = 0;
  virtual void sos(int type, int n, const int *ind, const double *weight) = 0;
  // binvar == binval  =>  sum val x  (sense) rhs
  virtual void indicator(int binvar, int binval, int n, const int *ind, const double *val,
                         char sense, double rhs) = 0;
  virtual void and_(int res, int n, const int *vars) = 0;
  virtual void or_(int res, int n, const int *vars) = 0;
  // lo <= e <= up
  virtual void nonlinear(const NlExpr &e, double lo, double up) = 0;
  // Bounds of a column as the engine has it (store columns: the store's).
  virtual double col_lb(int j) const = 0;
  virtual double col_ub(int j) const = 0;
};

struct KindUnit {
  const char *what;                                  // for texts: "SOS constraints"
  bool (*present)(const ModelStore &s);
  // True when the linear-MIP engine takes every element exactly; otherwise
  // false with the reason in *why ("SOS constraint 3 has a member without
  // finite bounds").
  bool (*linear_ok)(const ModelStore &s, const XRVenv *env, std::string *why);
  void (*linearize)(const ModelStore &s, const XRVenv *env, LinearExtension &ext);
  void (*hand_over)(const ModelStore &s, const XRVenv *env, GlobalTarget &t);
  // Optional: true, with the reason in *why, for elements that the linear
  // form takes exactly but the global engine solves much faster, as
  // measured; the routing then sends the model to it where it can be loaded.
  bool (*global_faster)(const ModelStore &s, std::string *why) = nullptr;
};

// Every unit, in the order they hand over.
const std::vector<const KindUnit *> &kind_units();

// Whether type-1 SOS sets share their members: their member columns are in
// three or more of them on average (exclusion pairs, conflict graphs).  The
// SOS unit sends such models to SCIP (global_faster).
bool sos1_members_shared(const ModelStore &s);

// Whether an SOS set has more members than the SOS unit's forms for large
// sets start at.  HiGHS's probing finds the clique over all of such a set's
// binaries through the tree of its selection row, and the engine's setup
// of the objective's clique partition, which no stop reaches, is quadratic
// in it: its probing is left out for such models (highs_solve.cpp).
bool sos_large_set(const ModelStore &s);

// Whether v is a bound a reformulation can build a big-M from (kBigMLimit).
inline bool finite_bound(double v) { return v >= -kBigMLimit && v <= kBigMLimit; }

}  // namespace xrv
