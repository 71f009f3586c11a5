// The one place that decides which engine solves a model.
//
//  - HiGHS: LP, convex continuous QP, MILP, and MILP with elements whose
//    units (kind_units.h) have an exact linear form.
//  - SCIP: a quadratic objective with integer variables (also when a unit's
//    linear form would add them), quadratic constraints, non-convex
//    quadratics (NonConvex -1 or 2; 0 and 1 refuse them), elements without
//    an exact linear form, and solves whose callback adds lazy constraints
//    (LazyConstraints 1) or cuts (PreCrush 1); MIPs with objective
//    coefficients beyond 1e20; quadratic objectives whose Hessian HiGHS
//    refuses (entries of 1e15 and more: a square's coefficient from 5e14).
// Values no engine solves reliably are refused before routing
// (solvable_values.h).  A testing hook, TAVRIX_TEST_ENGINE=SCIP in the
// environment, sends every model to SCIP (not the checks' own stores).
// A model HiGHS gives up on after routing (a convex QP it cannot settle, a
// MIP whose units' forms hold values it cannot take) is solved again by
// SCIP: the engine asks for it in its EngineOutcome, the driver
// (solve_with_engine.cpp) hands it over.
// A model the chosen engine cannot take is refused with a status and a
// text; no model is ever answered by an engine that would get it wrong.
#pragma once
#include "solve/kind_units.h"
#include "solve/model_kind.h"

#include <string>
#include <vector>

namespace xrv {

enum class Engine { HiGHS, SCIP };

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
// what no engine here solves.  `check`: the store is one a check of an
// answer builds (a cone, a completion) and solves on HiGHS where it can;
// the testing hook leaves it alone.
int decide_route(XRVmodel *model, const ModelStore &s, XRVenv *env, Plan &plan, bool check = false);

const char *engine_name(Engine e);

}  // namespace xrv
