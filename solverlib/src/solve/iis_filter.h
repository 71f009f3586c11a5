// The deletion filter of the IIS computation (solve/iis.cpp): feasibility
// solves of subsystems, which leave out of an infeasible subsystem every
// member it stays infeasible without.
//
// Rules a maintainer must know:
//  - Each try is a feasibility solve of the subsystem (no objective; the
//    first feasible point ends it, SolutionLimit 1) through the library's
//    own solve path (solve_objectives), on a model of the filter's own: the
//    deadline (TimeLimit from the start of XRVcomputeIIS), terminate and
//    Ctrl-C stop it, and the callback gets IIS points while it runs and
//    after each try.  One engine thread unless Threads asks for more.
//  - A subsystem is feasible only at a point the point checker accepts,
//    infeasible only when the solve says INFEASIBLE (or INF_OR_UNBD:
//    without an objective nothing is unbounded), and, in a model with
//    entries that the engines drop at their defaults
//    (require_certificates), a subsystem of linear rows and bounds alone
//    (an LP) only with a Farkas certificate checked in the model's own
//    coefficients (the solve's, InfUnbdInfo): the engines judge the entries
//    they take with their tolerances (an entry of 1e-11 on a free column
//    leaves its row a point far out, which the engine missed), and drop the
//    ones of 1e-12 and less.  A subsystem that such entries decide is tried
//    again in forms the engines see whole (scaled_columns,
//    folded_relaxation, iis_members.h), or shown infeasible by a row of
//    such entries alone (tiny_row_shows_infeasible).  Anything else
//    leaves the try undecided, and its member stays (the result is then not
//    known to be irreducible); a stop ends the filter with the subsystem so
//    far.
//  - Leaving members out of a feasible system keeps it feasible, so a point
//    of a larger subsystem still holds: every try's point and SCIP's go to
//    the Certifier (iis_certifier.h), and a member it shows needed costs no
//    try of its own.
//  - Members are left out in blocks that double while the subsystem stays
//    infeasible without them, and start again from one where it does not;
//    a block whose absence makes it feasible is halved and tried again half
//    by half, and a single member whose absence makes it feasible is
//    needed.  From SCIP's subsystem (nearly irreducible) each member is
//    tried alone instead.
//  - Each solve searches at most max(10^4, ten times the nodes of the
//    largest solve decided so far) nodes (SCIP's finder ten times that in
//    all): leaving a bound out can leave integer columns without bounds
//    under an equation without integer points (4x + 6y = -3), where the
//    engines' search does not end (HiGHS branched on such a three-column
//    model until any time limit).
#pragma once
#include "solve/iis_certifier.h"
#include "solve/iis_members.h"
#include "solve/solve_callback.h"
#include "solve/solve_job.h"

#include <algorithm>
#include <string>
#include <vector>

namespace xrv::iis {

enum class Verdict { Feasible, Infeasible, Undecided, Stopped };

// The filter over subsystems of the computation's store `s` (its copy of the
// model), with the shown-needed members it has learnt so far.
class Filter {
 public:
  Filter(XRVmodel *model, const ModelStore &s, const Members &M, SolveContext &ctx, bool sigint);

  // True once the computation is to stop: terminate, Ctrl-C, the callback,
  // the deadline.
  bool stopped();

  // The nodes a try may search: leaving a bound out can leave integer
  // columns without bounds under an equation without integer points, where
  // the engines' search does not end.
  double node_budget() const { return std::min(user_nodes_, std::max(kTryNodes, 10 * nodes_)); }

  // A job that solves `store` on the filter's own model (its parameters,
  // the computation's deadline, terminate and Ctrl-C).
  SolveJob job_for(ModelStore *store, SolveResult *r) const;

  // A feasibility solve of the subsystem `in` marks, within the node budget.
  // A point it finds that misses one member of the subsystem being reduced
  // alone shows that member needed.
  Verdict test(const std::vector<char> &in);

  // A solve of the subsystem `set` without the bounds its rows imply
  // (leave_out_implied), which has the same points: found infeasible, the
  // smaller subsystem is `set`.  Found feasible, the subsystem is solved
  // again whole (the rule allows for no tolerance of the engines); so it is
  // where left undecided over entries the engines drop (a certificate of a
  // relaxation may need those bounds).
  Verdict test_reduced(ModelStore &store, std::vector<char> &set);

  // A point found elsewhere (one value per column) that may show members of
  // the subsystem `in` needed; the number it shows.
  int take_point(const std::vector<char> &in, std::vector<double> &x) { return cert_.certify(in, x, needed_); }

  // Member k shown needed elsewhere (by a point checked in the model's own
  // coefficients against a subsystem that holds the one being reduced).
  void mark_needed(size_t k) { needed_[k] = 1; }
  bool needed(size_t k) const { return needed_[k] != 0; }

  // The checked Farkas certificate of the last LP subsystem a try found
  // infeasible (one multiplier per row of the store; empty: none).
  const std::vector<double> &certificate() const { return farkas_; }

  // Whether an LP's INFEASIBLE counts only with its certificate.
  void require_certificates(bool on) { certificates_ = on; }

  // The filter over the members of `in` that are not forced in (nor shown
  // needed already), in blocks that double while leaving them out keeps
  // the subsystem infeasible and start again from one member where it
  // does not (a block found feasible is halved until its needed members
  // are found): a subsystem that is nearly irreducible costs about one try
  // per member, and long runs of members that can go about two tries per
  // doubling.  With `singly` (a subsystem expected to be nearly irreducible:
  // SCIP's) each member is tried alone: leaving out a block of members of
  // which one is needed gives a subsystem just short of infeasible, whose
  // point the engines took longest to find (39 s for a block of a 40 x 8
  // assignment's bounds, where each bound alone took under a second).
  void run(std::vector<char> &in, bool singly = false);

  bool finished() const { return !stopped_ && !undecided_; }
  // Whether a try left members out (its subsystem found infeasible by a
  // solve of the library).
  bool shrunk() const { return shrunk_; }

  int solves = 0;
  std::string last_error;

 private:
  // The solve of the shadow model's store into r, judged on that store as
  // test() says (its point checked there, an LP's INFEASIBLE with its
  // certificate).
  Verdict solve_shadow(SolveResult &r);

  // Leaves the members cand[a, b) out of the subsystem where it stays
  // infeasible without them; true when they all went at once.  A block
  // that holds a member shown needed stays feasible without it: it is split
  // without a try.
  bool leave_out(const std::vector<int> &cand, size_t a, size_t b);

  // What the callback learns at an IIS point after each decided try (and
  // at those of the solves' progress in between): the subsystem's size so
  // far, and the members known to be in the IIS.
  void report();

  XRVmodel *model_;
  const ModelStore &s_;
  const Members &M_;
  SolveContext &ctx_;
  bool sigint_;
  ModelPtr shadow_;
  PointTolerances tol_;
  Certifier cert_;
  static constexpr double kTryNodes = 1e4;
  double user_nodes_ = XRV_INFINITY;  // NodeLimit
  double user_infunbd_ = 0.0;         // InfUnbdInfo
  double nodes_ = 0.0;                // of the largest decided solve
  std::vector<char> *in_ = nullptr;
  std::vector<char> needed_;          // shown needed by a point
  std::vector<double> farkas_;        // see certificate()
  bool stopped_ = false, undecided_ = false, shrunk_ = false;
  bool certificates_ = true;
};

}  // namespace xrv::iis
