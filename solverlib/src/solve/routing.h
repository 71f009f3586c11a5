// The one place that decides which engine solves a model.
//
//  - HiGHS: LP, convex continuous QP, MILP, and MILP with elements whose
//    units (kind_units.h) have an exact linear form.
//  - SCIP: a quadratic objective with integer variables (also when a unit's
//    linear form would add them), quadratic constraints, non-convex
//    quadratics (NonConvex -1 or 2; 0 and 1 refuse them), elements without
//    an exact linear form, and solves whose callback adds lazy constraints
//    (LazyConstraints 1) or cuts (PreCrush 1); MIPs with objective
//    coefficients beyond 1e20, or with a row side or column bound of 1e20 or
//    more beyond zero (kHighsMipInfinity).
//  - Neither: matrix coefficients of magnitude 1e15 or more.
// A convex QP that HiGHS gives up on is solved again by SCIP (the driver,
// SolveContext::gave_up).
// A model the chosen engine cannot take is refused with a status and a
// text; no model is ever answered by an engine that would get it wrong.
#pragma once
#include "solve/kind_units.h"
#include "solve/model_kind.h"

#include <string>
#include <vector>

namespace xrv {

enum class Engine { HiGHS, SCIP };

// Matrix coefficients of this magnitude and more are refused (HiGHS refuses
// them, SCIP's presolve has answered them wrongly).
constexpr double kLargestCoefficient = 1e15;

// Finite values of this magnitude and more are infinite to the LP solver
// inside HiGHS's MIP solver (its default infinite_bound, whatever the
// model's own is): a row side or column bound of that size beyond zero (a
// lower side of 1e20, an upper bound of -1e20) leaves it without an LP, and
// 1.16 crashed on such MIPs.  They go to SCIP.
constexpr double kHighsMipInfinity = 1e20;

struct Plan {
  Engine engine = Engine::HiGHS;
  ModelKind kind;
  std::string why;                      // why SCIP (empty for HiGHS)
  std::vector<const KindUnit *> units;  // the units whose kinds the model holds
  bool lazy = false;                    // the callback may add lazy constraints
  bool cuts = false;                    // the callback may add cuts
  bool nonconvex = false;               // non-convex quadratic parts
  bool squares = false;                 // the objective's curvature taken from its sum-of-squares claim
};

// Chooses the engine for solving `s` with the parameters of `env`, for the
// model's callback as it is set.  Fails (with the model's error text) for
// what no engine here solves.
int decide_route(XRVmodel *model, const ModelStore &s, XRVenv *env, Plan &plan);

const char *engine_name(Engine e);

}  // namespace xrv
