// Certificates that prove a verdict, checked in the user's model with sums
// whose rounding is bounded (store/activities.h CompensatedSum), so that a
// certificate is taken only when it holds beyond doubt: an engine's ray is
// a hint, the check is the proof.
#pragma once
#include "solve/point_check.h"
#include "store/model_store.h"

#include <vector>

namespace xrv {

// Infeasibility of the linear rows and bounds of `s` (integrality and
// quadratic parts left out: a proof for the LP relaxation holds for the
// model).  `ray` (one value per row, either sign) is the engine's dual ray;
// on success `y` holds the certificate: y_i >= 0 on rows used at their
// lower side and <= 0 at their upper side, so that every x meeting the rows
// has y'Ax >= beta = sum y_i side_i while the largest y'Ax over the bounds
// is beta - proof with proof > 0.  Checked in the model's own coefficients:
// a column without a bound on a side has no term of y'A towards it beyond
// the rounding of its sum (the engine's ray of a model without entries it
// dropped has such terms), and a row is left out of y only where the terms
// its multiplier makes are noise beside the others'.
bool farkas_certificate(const ModelStore &s, const std::vector<double> &ray, std::vector<double> &y,
                        double &proof);

// A bound on the linear objective (with its constant) over every point of
// the linear rows and bounds of `s` that holds whatever tolerances the
// duals `pi` were found to (one per row, in the user's sense: the change of
// the objective per unit rise of the side): the Lagrangian of the rows at
// duals of the right signs, minimized over the bounds (Neumaier and
// Shcherbina's safe bound).  Each reduced cost c_j - a_j'y is summed with
// its rounding bounded, and one of the wrong sign for where its column sits
// counts with the column's whole room to move: its bound, or where it has
// none on that side the tightest the rows put there from the other
// columns' bounds.  Any duals of the right signs give a bound; the ones
// tried, in turn: `pi` as given; without those beside which the largest is
// 1/kDualNoise times larger; `pi` mended, moved by the least change that
// makes the reduced costs of the columns without room 0.  A reduced cost
// over a side without room passes for 0 only within the rounding of its own
// terms (a few units of their last place, 1e-13 of them once mended, and
// last kDualNoise of them, the rounding the engine leaves in its duals);
// another row's dual is no scale for it.  A lower bound for sense 1, an
// upper one for -1; -+infinity where no duals tried give one.  A dual of
// the wrong sign for a row without that side counts as 0.  `passed`, where
// given, gets the largest reduced cost (in objective units a unit of its
// column) that the bound took for 0 by one of these allowances, 0 where it
// took none: the bound holds only if that cost is rounding, and a rest of
// costs that cancel along free columns (1e7 - 1e-8 against -1e7 on x = z)
// is one too.
constexpr double kDualNoise = 1e-11;
double safe_dual_bound(ModelStore &s, int sense, const std::vector<double> &pi, double *passed = nullptr);

// Whether a quadratic row holds every point: its side is infinite (a
// right-hand side of 1e20 or more means none).
inline bool qrow_holds_everywhere(const QConstrData &q) {
  return (q.sense == XRV_LESS_EQUAL && q.rhs >= XRV_INFINITY) ||
         (q.sense == XRV_GREATER_EQUAL && q.rhs <= -XRV_INFINITY);
}

// Whether x + t d stays in the rows' and bounds' recession cone for every
// t >= 0 (only integer t where `integral_steps`: d integral on integer
// columns), each in the model's own coefficients (a linear row's move along
// d within 1e-9 of its terms and a thousandth of its least term), and, with
// `improving`, the objective (linear and quadratic, for `sense`: 1
// minimize) falls without bound along it from x.  With a point x of the model that is the proof that the
// model is unbounded; without the objective, that growth along d never
// meets a row.  Integrality of d and semi-continuity (a semi-continuous
// column off at x must not move) are checked as the rows are, and a
// quadratic row must never move towards its side along the ray (at most 0
// in both its slope and its curvature, a sufficient test); SOS and general
// constraints as sos_and_genconstrs_keep says.  `extra` rows (the lazy
// constraints of the run) are rows of the model as well.
// Components of a direction at most this fraction of its largest one are
// noise of the solve that gave it, where each term they make in a linear
// row or the objective is at most this fraction of the largest such term
// too (the columns of a general constraint each taking the largest term of
// any of them): they are made exact zeros.  (A column whose entries are of 1e9
// beside others of 1e-9 moves 1e-18 of their move along a ray, and its
// terms are as large as theirs.)
constexpr double kRayNoise = 1e-9;

// Makes such components of d (its first s.numvars()) exact zeros; false
// when d has no nonzero or a non-finite component.  improving_ray tests the
// direction so cleaned, which is the one to report.
bool clean_direction(const ModelStore &s, std::vector<double> &d);

// A fall of the objective below 1e-9 of its terms counts only along a
// direction that keeps the rows exactly.
bool improving_ray(const ModelStore &s, int sense, const double *x, const std::vector<double> &d,
                   bool improving, bool integral_steps, const std::vector<SideRow> &extra = {});

// Models whose every element improving_ray checks exactly: linear and
// quadratic rows, bounds, types (semi-continuous included), a quadratic
// objective, SOS, and general constraints of the kinds that are linear
// along a ray that keeps to one of their pieces (max, min, abs, and, or,
// indicators, the 0-, 1- and max-norms, piecewise-linear functions
// continued beyond their end points along their end segments, polynomials
// of degree at most 1).
bool ray_checkable(const ModelStore &s);

// Whether every SOS and general constraint of `s`, met at x, holds at
// x + t d for every t >= 0: an SOS when the members nonzero at x or moving
// along d are allowed together; a general constraint when none of its
// columns moves, or, for the kinds of ray_checkable, when its result
// follows the function along the ray (a piecewise-linear function beyond
// its last point on the side x moves to, along its end segment).  A
// sufficient test: false where it cannot tell.  d is cleaned
// (clean_direction); slopes are compared within 1e-9 of the largest move
// among each constraint's own columns.
bool sos_and_genconstrs_keep(const ModelStore &s, const double *x, const std::vector<double> &d);

}  // namespace xrv
