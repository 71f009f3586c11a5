// The members of the subsystems an IIS computation tries, and the
// subsystems built from them (the computation: solve/iis.cpp).
//
// Rules a maintainer must know:
//  - A member is a finite bound of a column (a binary's are 0 and 1), a
//    linear row, a quadratic row, an SOS or a general constraint.  The
//    columns' types are part of every subsystem, the objectives of none.
//  - IIS*Force 0 keeps an element out of every subsystem: it is no member
//    (Members::forced_out says some element is).  IIS*Force 1 keeps a
//    member in every subsystem: Members::forced.
//  - Every store handed here is the computation's copy of the model,
//    without objectives (without_objective), or a subsystem of it: the
//    subsystems are that copy with members left out, so no search sees an
//    objective.
//  - A subsystem is marked by one char per member of Members::all (`in`).
#pragma once
#include "store/model_store.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace xrv::iis {

enum class Part : char { LB, UB, Row, QRow, SOS, Gen };

struct Member {
  Part part;
  int index;
};

// Every member the subsystems may hold (forced out: none of them).
struct Members {
  std::vector<Member> all;
  std::vector<char> forced;   // per member: forced in
  bool forced_out = false;    // some member is kept out
  bool any_forced_in() const { return std::find(forced.begin(), forced.end(), 1) != forced.end(); }
};

// Per bound (lower, upper) of each column and per row of the store: its
// member in M, or -1.
struct MemberIndex {
  std::vector<int> lb, ub, row;
  MemberIndex(const ModelStore &s, const Members &M);
};

Members list_members(const ModelStore &s);

// The computation's copy of the model: the store without its objectives
// (linear, constant, quadratic, several, piecewise-linear terms), taken
// once, from which every subsystem is built.  An IIS does not depend on the
// objective, and no search may see one: HiGHS's elasticity filter judges
// its elastic LP infeasible by that LP's objective being positive, and the
// model's constant and quadratic terms stay in it (a negative constant or a
// non-convex objective: an infeasible LP taken for feasible, then a read
// past the subset's bound statuses, SIGSEGV).
ModelStore without_objective(const ModelStore &s);

// The store `s` (without objectives) restricted to the members that `in`
// marks, into `d`: a bound left out is infinite (a binary without one of
// its bounds is an integer column), a row left out has no side, the other
// elements left out are removed.
void build_subsystem(const ModelStore &s, const Members &M, const std::vector<char> &in, ModelStore &d);

// Leaves out of the subsystem `in` the bounds that its linear rows imply
// from its other bounds: without them the subsystem has the same points.
// The number left out.
int leave_out_implied(ModelStore &s, const Members &M, std::vector<char> &in);

// Whether the linear rows of `s` hold an entry that the engines take for
// zero at their defaults (kEngineZeroEntry, 1e-9, and less).
bool tiny_entries(const ModelStore &s);

// Whether every point of `s` is a point of its linear rows and bounds, and
// back: no integer, semi-continuous or binary columns, no quadratic rows,
// SOS or general constraints.
bool linear_only(const ModelStore &s);

// The sides of the columns of `d` (a subsystem) that have no bound of their
// own get the bound one of its linear rows puts there from the other
// columns' bounds, where one does, widened by the rounding of its sums:
// every point of `d` meets them.  `from_lo` and `from_up` name per column
// the row that bounds it on that side (-1: none, or its own bound).  An
// engine's ray leaves noise in its terms towards columns whose bounds a
// subset does without (a multiplier of 1/7 times 7 is not 1), which no
// certificate over an open side passes; with a row's bound there the noise
// weighs next to nothing.
void imply_bounds(ModelStore &d, std::vector<int> &from_lo, std::vector<int> &from_up);

// The linear rows and bounds of the subsystem `s` (integrality dropped, a
// semi-continuous column over its range and 0, SOS, quadratic and general
// constraints left out), with each entry of at most `zero` in magnitude
// folded into its row's sides over its column's bounds, its own or the one
// a row puts there (imply_bounds; a side whose folded terms have none that
// way goes): a relaxation that the engines see whole, whose dual ray may
// prove `s` infeasible in its own coefficients (x + a w <= 1.5 with a of
// 1e-13, beside w >= v >= 1e13: x <= 0.5 however w lies).
void folded_relaxation(const ModelStore &s, double zero, ModelStore &d);

// The subsystem `s` with each continuous or integer column whose every
// entry is at most `zero` in magnitude (and nonzero somewhere; in no
// quadratic row, SOS or general constraint) scaled: its entries times the
// power of two that puts the largest in [0.5, 1), its bounds divided by it
// (exact), into `d`; `scale` per column (1 for the others).  x of `s` is
// scale * x of `d`, and a row multiplier of one is a row multiplier of the
// other.  A scaled integer column is continuous in `d` (a relaxation): its
// terms move by at most 1e-12 a unit, and a point of `d` rounded on it
// moves its rows by half that.  False where no column is scaled.
bool scaled_columns(const ModelStore &s, double zero, ModelStore &d, std::vector<double> &scale);

// The numbers of constraints (rows, quadratic rows, SOS, general
// constraints) and of bounds among the members `in` marks.
std::pair<int, int> constraints_and_bounds(const Members &M, const std::vector<char> &in);

}  // namespace xrv::iis
