// How large a model's data are, for the decisions that depend on it
// (core/magnitudes.h): which engine, which of SCIP's settings, how wide the
// first box.  Only the values that can matter are seen: the sides of rows,
// the bounds of the columns that enter a constraint (a column in no row,
// quadratic row, SOS or general constraint is settled by its bound and its
// objective alone, at whatever size), and the data of general constraints
// (breakpoints, constants, an indicator's side).
#pragma once
#include "core/magnitudes.h"
#include "store/model_store.h"

#include <climits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace xrv {

struct SideRow;

// The largest finite magnitude among those values (1 at least).
double model_scale(const ModelStore &s);

// How far points of the model may have to reach: model_scale, and beyond it
// the spread of each row's coefficients (1e6 y <= w opens y only where w
// passes 1e6; entries that move their row by no more than `tol`, the
// feasibility tolerance, over their column's range left out, and entries
// of kEngineZeroEntry and less below the row's largest by more than
// kWidestSpread), each quadratic row's linear against its quadratic terms,
// and a polynomial's coefficients (1 at least); with `lazy`, the sides and
// spreads of the solve's lazy rows too (their small entries all kept).
// With `widest` false, the store's small entries spread the reach as any
// other (the reach a box must pass before its optimum proves anything).
double reach_scale(const ModelStore &s, double tol, const std::vector<SideRow> *lazy = nullptr, bool widest = true);

// The largest spread of a row's coefficients the reach takes: the first box
// is ten times the reach (solve/open_columns.cpp), and a wider spread would
// put it past kTolerancesEnd, the widest box where the tolerances hold.
constexpr double kWidestSpread = kTolerancesEnd / 10;

// How far a cost must move the engine's objective over its room for the
// engine to have to resolve it (its MIP search prunes within 1e-6), and
// for its presolve to have to see it (below this a cost it takes for zero
// moves the objective by less than HiGHS's default gap at an objective of
// the size of the largest cost that decides the answer, which the scale
// puts near 1).
constexpr double kResolvedMove = 1e-6;
constexpr double kFarMove = 1e-4;

// The least cost the data put on a direction, where it lies below `below`
// and moves the engine's objective (the model's times `scale`) by more than
// kResolvedMove over its room: a column's objective coefficient over the
// range its bounds and the rows leave it (integer columns too; not a column
// whose bounds and cost settle it, settled_columns), the costs of columns
// that equations of two columns tie together summed along the direction
// they leave them (per unit of its largest component), and the slope of a
// piecewise-linear function (an objective term or a constraint) over its
// segment (the end segments reach without end); `below` where there is
// none.  An engine takes a cost within its dual tolerance as zero, and over
// a column that moves 1e8 its optimum came from the wrong end.
// `least_far`, where given, gets the least of those that move it by more
// than kFarMove, or over a room without end (`below` where none does).
// With `beside_squares` false, the linear cost of a column with a term of
// the quadratic objective is left out (its marginal cost is not that cost:
// a lattice point p of min w (x - p)^2 gives x the cost -2 w p, small where
// p is).
double least_small_cost(const ModelStore &s, double below, double scale = 1.0, double *least_far = nullptr,
                        bool beside_squares = true);

// Whether costs the engine's search must see lie below kSmallObjective in
// its units (the model's objective times `scale`): least_small_cost, the
// linear costs beside squares left out.  Where none does, the engine sees
// every cost that decides, and its resolution is the model's own
// (verdict.h, resolution_meets_gap).
bool small_costs_decide(const ModelStore &s, double scale);

// Equations of two columns, as the chain walks below read them: a row
// whose sides meet, or rows of the same two columns whose entries are in
// one ratio and whose sides, together, meet (an equation written as
// x1 - 2 x2 >= -1 beside x1 - 2 x2 <= -1, which an engine's presolve
// joins).  Rows are fed one by one; each is hashed in the units of its
// first column's coefficient, so finding every such equation takes time
// linear in the rows.
class TwoColumnEquations {
 public:
  // An equation a x_p + b x_q = side (p < q; a and b as the row that made
  // it an equation gave them).
  struct Equation {
    int p = -1, q = -1;
    double a = 0.0, b = 0.0, side = 0.0;
  };
  // The row lo <= val'x[ind] <= up (repeated columns summed).  True where
  // it is a row of two columns that, alone or with the rows of its two
  // columns and ratio fed before, is an equation; that equation in *eq.
  bool add(const int *ind, const double *val, size_t cnt, double lo, double up, Equation *eq);
  // Whether the row is of two columns (repeated columns summed); its
  // columns and entries in *row (side 0).
  static bool two_columns(const int *ind, const double *val, size_t cnt, Equation *row);

 private:
  struct Key {
    int p, q;
    double ratio;
    bool operator==(const Key &o) const { return p == o.p && q == o.q && ratio == o.ratio; }
  };
  struct KeyHash {
    size_t operator()(const Key &k) const;
  };
  // Per key, the sides the rows so far give in its units.
  std::unordered_map<Key, std::pair<double, double>, KeyHash> sides_;
};

// The ranges the rows leave the columns: each column's range (semi-
// continuous ones with 0), narrowed by what each linear row implies from
// the ranges of its other columns, over a few passes (each linear in the
// matrix), and widened by a millionth for the rounding of the rows' sums.
// A measure of the room a cost acts over (a production column that
// x <= 479 y caps), never a bound handed to an engine.
void row_ranges(const ModelStore &s, std::vector<double> &lo, std::vector<double> &up);

// Columns that equations of two columns tie together (or rows of two
// columns with one side, along the direction that keeps them where they
// are), with no integer among them, whose costs cancel along them to a
// rest that is not zero but within the rounding of the costs themselves
// (a thousand units in the last place of their sum of magnitudes): an
// engine's presolve, which adds them up, may take that rest for zero; and
// where a row with a side apart joins them, within 1e-9 of that sum, where
// an engine compares the costs rather than summing them.  The most such a rest moves the objective: over the room
// the rows and bounds leave the chain on the side it improves, from the
// point `x` (without one, only where there is no end on that side: a
// chain without end moves it without end), 0 where none does.
// Rows from `loose_from` on (lazy rows added during a run) count as rows
// with a side apart, whatever their sides.
double cancelled_chain_move(const ModelStore &s, int sense, const double *x = nullptr, int loose_from = INT_MAX);

// Costs that decide the answer below this magnitude, all of them (linear
// and quadratic), are handed to the engines scaled up: their tolerances are
// absolute (a dual tolerance of 1e-7; HiGHS's MIP search prunes a node
// within 1e-6 of the incumbent's objective, SCIP compares objective values
// to 1e-9), so that over costs of 1e-8 an LP stopped 20 % above its
// optimum and set cover MIPs ended at up to ten times their optimum, called
// optimal; HiGHS's log advises the same.
constexpr double kSmallObjective = 1e-3;

// The scale never takes a cost beyond this magnitude (a cost that decides
// nothing, below, may be far larger than those that do; a fixed column's is
// the engine's constant), nor the objective's constant beyond
// kLargestScaledConstant, and it is a finite power of two whatever the
// costs (subnormal ones, 1e-310, made it infinite).
constexpr double kLargestScaledCost = 4294967296.0;  // 2^32
// Costs that decide the answer below kSmallObjective beside larger ones
// that decide too are lifted only as far as the largest stays below this
// (HiGHS calls costs beyond 1e6 excessively large): 2122.lp with its costs
// times 1e-6 beside a penalty of 1 that relaxes a row was called optimal
// 2.6e-4 from its optimum, right with the objective times 2^4 and more.
constexpr double kLiftedCostCeiling = 1048576.0;  // 2^20
constexpr double kLargestScaledConstant = 1.2676506002282294e30;  // 2^100

// Which columns with a cost decide nothing at an optimum: a fixed column,
// and a column that every optimum takes to the finite end of its range its
// cost prefers, because nothing but its cost acts on it that way (no
// linear row holds it back from there: a <= row where its coefficient is
// positive is no hold on a column the cost pushes down; and it is in no
// quadratic row, SOS, general constraint or other objective term).  A
// column in no row with cost 1 beside costs of 1e-9 is 0 at every optimum
// and moves nothing.  Lazy constraints a callback adds are not known here:
// the scale that reads this changes no answer, only the engine's units.
std::vector<char> settled_columns(const ModelStore &s);

// The largest magnitude of the costs that decide the answer: the linear
// costs of columns that settled_columns leaves out, the quadratic ones,
// and the slopes of piecewise-linear objective terms; at most `cap` (the
// callers that need no more pay one short pass where one reaches it).
double deciding_cost(const ModelStore &s, double cap = HUGE_VAL);

// The power of two by which an engine's objective is scaled when the
// largest magnitude of the costs that decide its answer is `cmax`: 1 unless
// that is below kSmallObjective, else the one that puts it in [0.5, 1) (a
// power of two: scaling and unscaling are exact), at most 2^1000.
double small_objective_scale(double cmax);
// The same for the objective of `s`, from deciding_cost, and never beyond
// what keeps its largest cost within kLargestScaledCost and its constant
// within kLargestScaledConstant (1 at least).  For an engine's search
// (`search`: a MIP on HiGHS, whose presolve and search hold objective
// values to its MIP feasibility tolerance; any model on SCIP, which takes
// a cost within its epsilon for zero) the least cost that decides the
// answer and moves the objective by more than kResolvedMove over its room
// (least_small_cost), where it is below kSmallObjective, is lifted to it as
// far as the largest one stays within kLiftedCostCeiling: beside a
// penalty of 1 that relaxed a row, 2122.lp's costs times 1e-6 were taken
// apart from their optimum by 2.6e-4, and a cost of -2.8e-10 on an open
// integer column beside a quadratic term of 1000 was zero to SCIP, which
// called the unbounded MIQP optimal.  (An LP's small costs are the dual
// tolerance's, checked by its duals: engine_solve.h.)
double small_objective_scale(const ModelStore &s, bool search = true);

// The greatest scale the caps of small_objective_scale allow for `s` (its
// largest cost within kLargestScaledCost, its constant within
// kLargestScaledConstant, 2^1000 at most; 1 at least).
double largest_objective_scale(const ModelStore &s);

// The columns that take whole values at a point as good as any (whatever
// their type says, as HiGHS's presolve finds them): integer columns, those
// fixed at a whole value, a column an equation over such columns fixes to
// a whole multiple of its own coefficient, and a continuous one with whole
// or no bounds whose rows hold only such columns besides it, in units of
// its coefficient, and that is in nothing else (its cost takes it to a
// whole end of the interval they leave it).
std::vector<char> whole_columns(const ModelStore &s);

// The step the objective of `s` moves in between such points: costs only
// on those columns, each a whole multiple of the step (0 where there is
// none, or a quadratic or piecewise-linear objective term).  An engine that
// closes nodes within less than the step of its incumbent misses no better
// point.
double objective_step(const ModelStore &s);

// A bound on the objective of `s` from its costs over its columns' ranges
// alone (the least objective minimizing, the greatest maximizing; infinite
// where a cost acts over a range without end, or the objective has a
// quadratic or piecewise-linear term): where a point's objective meets it,
// the point is optimal whatever the engine's search closed.
double objective_floor(const ModelStore &s);

// The tightest dual tolerance the engines are given (the least HiGHS
// takes).
constexpr double kTightestDualTolerance = 1e-10;

// The dual tolerance for a MIP of `s` on an engine whose own is `tol`: a
// tenth of the least small cost below ten times `tol` where that is
// tighter (at least kTightestDualTolerance), else `tol`.  The reduced costs
// of an engine's LPs combine the costs: slopes of 3.4e-7 and -4.1e-7 of a
// piecewise-linear term over 2.9e7 each left SCIP at 1e-7 one unit short.
// `obj_scale`: the engine is given the objective times this, and `tol` and
// the result are in its units; `least_far`, where given, gets the least
// small cost below ten times `tol` over a far direction (least_small_cost)
// in those units (ten times `tol` where none is).
double dual_tolerance_for(const ModelStore &s, double tol, double obj_scale = 1.0, double *least_far = nullptr);

}  // namespace xrv
