// Points that show members of an infeasible subsystem needed, with no solve
// of their own (the IIS computation: solve/iis.cpp).
//
// Rules a maintainer must know:
//  - A point that meets every member of an infeasible subsystem but one, by
//    the point checker's rules (solve/point_check.h), is a point of the
//    subsystem without that member: that member cannot go.  A point that
//    misses several members, or misses only integrality, shows nothing.
//  - A forced member is never shown needed (it cannot go anyway).
//  - Where the one member missed is a linear row, the point with one column
//    of the row moved onto the row's side (rounded into the row for an
//    integer column) may miss just one bound of that column: that bound is
//    needed too.  Each moved point costs a check of the whole subsystem,
//    so rows whose moves would cost more than kRepairWork are not tried.
//  - The check runs on the subsystem's own store (built once per subsystem
//    and kept while the same one is asked about), the member left out in
//    place for rows and bounds and on a copy for the other kinds.
#pragma once
#include "solve/iis_members.h"
#include "solve/point_check.h"

#include <vector>

namespace xrv::iis {

class Certifier {
 public:
  Certifier(const ModelStore &s, const Members &M, const PointTolerances &tol)
      : s_(s), M_(M), tol_(tol), index_(s, M) {}

  // Marks in `needed` the members of `in` that x shows needed: the one x
  // alone misses, and, where that is a linear row, the bounds that x with
  // one column of the row moved onto the row's side misses alone (a point
  // of the subsystem without that bound).  The number newly marked.
  int certify(const std::vector<char> &in, std::vector<double> &x, std::vector<char> &needed);

 private:
  // The member of the built subsystem that x alone misses, or -1 (x misses
  // none, or several, or its miss is no member's: integrality).
  int sole_miss_built(const double *x);
  void build(const std::vector<char> &in);
  int member_of(const PointMiss &pm, const double *x) const;
  bool meets_without(int k, const double *x);

  // The work of the moved points of one row at most (terms times the size
  // of a check).
  static constexpr double kRepairWork = 5e7;
  const ModelStore &s_;
  const Members &M_;
  PointTolerances tol_;
  ModelStore work_;
  std::vector<char> built_in_;
  MemberIndex index_;                              // store index -> member
  std::vector<int> kept_q_, kept_sos_, kept_gen_;  // index in work_ -> member
};

}  // namespace xrv::iis
