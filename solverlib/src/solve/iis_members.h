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

// The numbers of constraints (rows, quadratic rows, SOS, general
// constraints) and of bounds among the members `in` marks.
std::pair<int, int> constraints_and_bounds(const Members &M, const std::vector<char> &in);

}  // namespace xrv::iis
