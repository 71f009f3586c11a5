// The magnitudes the library decides by, in one place, each with the reason
// it has.  A decision that depends on how large the data or an answer is
// names one of these; no such threshold is written as a literal elsewhere
// (the engines' tolerances, and the library's own ones beside them, are
// tolerances, not magnitudes: each stays with its step).
//
// "The data's scale" is model_scale (solve/model_scale.h): the values that
// can matter for where points lie (sides, bounds of the columns in some
// constraint, breakpoints, constants), not the largest value anywhere.
#pragma once

namespace xrv {

// Bounds and sides from here on mean none, as in both engines (whose
// infinity is 1e20) and as model files write "no bound" (store/value_rule.h).
constexpr double kNoBound = 1e20;

// Finite values from here up to kNoBound, and coefficients from here on,
// are refused by every solve (solve/solvable_values.h): both engines'
// absolute tolerances are finer than the spacing of doubles there.  No box
// reaches it, and no point with a value beyond it counts as one: the checks
// of a point hold there only to its rounding (a lazy row broken by 5.75 at
// columns of 3.9e15 passed).
constexpr double kRefusedValue = 1e15;

// From here on the engines' tolerances do not hold: a row's activity is
// known to the rounding of its terms, 1e-6 of it and more in sums of large
// terms that cancel.  An answer with such values says so in the log; a MIP
// whose data reach it goes to SCIP (HiGHS holds rows to an absolute
// tolerance: it called feasible MIPs infeasible); finite bounds this far
// out are first dropped (a relaxation: solve/far_bounds.h); it is the
// widest box, and SCIP's settings that failed at such data are off.
constexpr double kTolerancesEnd = 1e10;

// Big-M values of the linear forms given to HiGHS come only from finite
// bounds up to here; a larger or infinite bound sends the model to SCIP,
// never a guessed M.  Beyond it the integrality tolerance times M exceeds
// what the feasibility tolerance allows: a binary at 1e-5 could switch on a
// value that should be off.
constexpr double kBigMLimit = 1e6;

// A general constraint whose linear form holds a value from here on goes to
// SCIP (HiGHS's MIP solver answered OPTIMAL 1 for max z, z = PWL(x) through
// (0, 0), (5, 1), (10, V) over x in [0, 10], from V = 8e8 on).
constexpr double kLinearFormLimit = 1e8;

// Powers x^a in SCIP's nonlinear form take exponents up to here in
// magnitude; a larger one is refused (engines/scip/scip_model.cpp).  SCIP
// holds x to its epsilon, 1e-9, and a large power takes its values near
// |x| = 1, where that moves x^a by a relative 1e-9 |a|: up to here within
// the feasibility tolerance 1e-6, beyond it not.  Measured on max z = x^a,
// z <= 1e9, x in [0, 10] (optimum 1e9) at MIPGap 0: OPTIMAL short by a
// relative 1.2e-9 |a| with ObjBound on it (1.2e-6 at a = 1e3, 1.2e-5 at
// 1e4); from 1e5 on short by more than the default MIPGap 1e-4 at the
// default too (999,881,758 at a = 1e5, 870,478,993 at 1e8).
constexpr double kPowExponentLimit = 1e3;

// HiGHS takes semi-continuous columns natively up to this upper bound; above
// it, a binary with two rows.
constexpr double kSemicontNative = 1e5;

// The narrowest box over columns without a finite bound.
constexpr double kNarrowestBox = 1e4;
// The widest box: kTolerancesEnd, or this many times the first where that
// is wider (solve/open_columns.cpp).
constexpr double kWidestBoxFactor = 1e3;

// Doubles hold every integer below this (2^53) exactly, and no gcd or
// integral scaling reaches further: an equation's gcd test
// (solve/integer_rows.cpp), and SCIP's scaling of an integral objective to
// integers, which a coefficient of 2^63 sent into an endless loop (off from
// here on: engines/scip/scip_model.cpp).
constexpr double kExactIntegers = 9007199254740992.0;

// A direction made integral on the integer columns (solve/unbounded_proof.cpp)
// is scaled up to this at most: a basic solution's ratios have small
// denominators, and steps beyond it leave what the tolerances hold.
constexpr double kIntegralDirectionScale = 1e9;

// HiGHS takes entries of its Hessian below this only (its
// large_matrix_value): the diagonal holds twice a square's coefficient, so
// a quadratic cost of 5e14 was refused.  SCIP solves such objectives
// (solve/routing.cpp sends them there).
constexpr double kHighsLargestHessianEntry = 1e15;

// The largest value SCIP takes for its infinity (numerics/infinity): raised
// there, so that the finite values the library hands it stay finite.
constexpr double kScipLargestInfinity = 1e98;

// Range sides beyond this (either sign) are infinite to the callers, who
// count the ranges that get a slack column by it (both sides beyond it or
// neither: store/model_build.cpp); the small slack absorbs a constant
// moved onto an infinite side.
constexpr double kRangeInf = 1e25 * (1 - 1e-12);

// SCIP's propagation of ranged rows steps through the values a row's
// activity can take, out of reach of its time limit: off from here on.
constexpr double kScipRangedRowScale = 1e7;

// SCIP's probing in presolve fixed an indicator's binary the optimum needs
// where indicator constraints meet data from here on: off there.
constexpr double kScipIndicatorProbingScale = 1e6;

// SCIP's switch to branching on single nonzeros of SOS1 branched without end
// on members bounded from here on: off there.
constexpr double kScipSos1BranchScale = 1e9;

// SCIP's aggregation of integer columns tightens their bounds in turn
// without end where they reach 1e12: off from here on in models with
// integer columns (engines/scip/scip_solve.cpp says what it cost).
constexpr double kScipAggregationScale = 1e11;

// A solution value of SCIP from here on makes the solution a point at
// infinity (the ray of an unbounded model, scaled): no point.
constexpr double kPointAtInfinity = 1e20;

// Matrix entries at or below this both engines take for zeros by default
// (HiGHS's small_matrix_value, SCIP's numerics/epsilon): a x <= -0.001 over
// a free x with a = 1e-9 was called infeasible by both.  A model that holds
// such entries gets a lower threshold, just below its least entry
// (zero_entry_threshold, solve/engine_form.h).
constexpr double kEngineZeroEntry = 1e-9;

// The lowest such threshold: the least small_matrix_value HiGHS takes, and
// SCIP's epsilon is lowered no further.  Entries at or below it the engines
// still drop, and their verdicts over a model holding them are no proof.
constexpr double kLeastEngineEntry = 1e-12;

// Entries that together move their row by at most this share of the
// feasibility tolerance over their columns' ranges lie below what an
// engine resolves of the row: its threshold may drop them (engine_form.h,
// least_kept_entry).  Entries that move it by nearly the tolerance are
// kept: dropped, 1.17e-11 on an integer column in [-84400, 0] let a MILP
// end OPTIMAL 0 for -2.96e-6.
constexpr double kUnseenReach = 1e-3;

// A row whose entries of kEngineZeroEntry and less matter goes to the
// engines multiplied by a power of two that lifts them above it
// (EngineForm::row_scale, solve/engine_form.h), as far as its largest entry and its sides stay
// below this: terms of that size over values near 1 still sum to well
// within the feasibility tolerance.
constexpr double kRowLiftLimit = 1e9;

}  // namespace xrv
