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

// Whether the subsystem `in` of `s` is infeasible in the model's own
// coefficients: a column both of whose bounds it holds has them crossed, or
// `ray` (one multiplier per row of s, either sign; an engine's dual ray)
// passes as a Farkas certificate of its linear rows and bounds
// (solve/certificates.h), which proves it whatever else it holds.  A column
// without a bound of its own on a side is held there, for the check, by
// the bound one of the subsystem's rows puts there from the other columns'
// bounds (outward rounded): the engine's ray leaves noise in the terms
// towards such columns.  The certificate as checked goes to `y` where
// given.
bool shown_infeasible(const ModelStore &s, const Members &M, const std::vector<char> &in,
                      const std::vector<double> &ray, std::vector<double> *y = nullptr);

// Whether one linear row of the subsystem `in` of `s` whose every entry is
// at most `zero` in magnitude (a row the engines see empty) is infeasible
// over its columns' bounds by itself (a x >= 0.5 over x >= -6.4e11, with a
// of -2.7e-13): its certificate, one multiplier on that row, into `y`.
bool tiny_row_shows_infeasible(const ModelStore &s, const Members &M, const std::vector<char> &in, double zero,
                               std::vector<double> &y);

// The part of the subsystem `in` of `s` that a Farkas certificate `y` of it
// (one multiplier per row, checked) rests on: the rows with a multiplier,
// the bound of each column that y'A pushes against (the one on the side of
// its term, or the row that puts one there, with its columns' bounds), the
// forced members; into `in` where that part passes the check with y (false
// otherwise: `in` unchanged).  An LP's subsystem so found is infeasible
// however large the model around it.
bool certificate_support(const ModelStore &s, const Members &M, const std::vector<double> &y,
                         std::vector<char> &in);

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
