// Routing: see routing.h for the rules.
#include "solve/routing.h"
#include "core/magnitudes.h"

#include "engines/scip/scip_engine.h"
#include "params/param_table.h"
#include "solve/model_scale.h"
#include "store/model_checks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace xrv {

const char *engine_name(Engine e) { return e == Engine::SCIP ? "SCIP" : "HiGHS"; }

// step: route
int decide_route(XRVmodel *model, const ModelStore &s, XRVenv *env, Plan &plan, bool check) {
  const ParamIds &P = param_ids();
  plan = Plan();
  plan.kind = model_kind(s);
  const ModelKind &kind = plan.kind;
  auto to_scip = [&](const std::string &why) {
    if (plan.engine == Engine::HiGHS) {
      plan.engine = Engine::SCIP;
      plan.why = why;
    }
  };

  // Parts of a model that belong to other drivers.
  if (s.objn.size() > 1)
    return fail(model, XRV_ERROR_NOT_SUPPORTED,
                "Optimization of models with multiple objectives is not supported");
  if (!s.scenarios.empty())
    return fail(model, XRV_ERROR_NOT_SUPPORTED,
                "Optimization of models with multiple scenarios is not supported");
  if (!s.pwlobj.empty())
    return fail(model, XRV_ERROR_NOT_SUPPORTED,
                "Optimization of models with piecewise-linear objectives is not supported");

  // Quadratic parts, and what NonConvex says about the non-convex ones.
  const int nonconvex = env->geti(P.NonConvex);
  const bool refuse_nonconvex = nonconvex == 0 || nonconvex == 1;
  const double psdtol = env->getd(P.PSDTol);
  if (kind.qp) {
    std::string why;
    // (Its test takes no more threads than the solve may.)
    const int conv = objective_convexity(s, psdtol, &why, &plan.squares, env->geti(P.Threads));
    if (conv == 1) {
      if (refuse_nonconvex)
        return fail(model, XRV_ERROR_Q_NOT_PSD,
                    "Objective Q not PSD (" + why +
                        "); set NonConvex to 2 to solve it to global optimality");
      plan.nonconvex = true;
      to_scip("a non-convex quadratic objective");
    } else if (conv == 2) {
      // Too large to verify here: the global engine checks it itself.
      to_scip("a quadratic objective too large to verify its convexity");
    }
    if (kind.mip) to_scip("a quadratic objective with integer variables");
    double q;
    if (first_large_quad_sum(s.qobj, kHighsLargestHessianEntry, 2.0, &q) >= 0)
      to_scip(format("a quadratic objective coefficient of %s, which HiGHS does not take", value_text(q).c_str()));
  }
  for (int i = 0; i < s.numqconstrs(); ++i) {
    std::string why;
    if (qconstr_convexity(s, i, psdtol, &why) == 1) {
      if (refuse_nonconvex) {
        const bool eq = s.qconstrs[i].sense == XRV_EQUAL;
        return fail(model, eq ? XRV_ERROR_QCP_EQUALITY_CONSTRAINT : XRV_ERROR_Q_NOT_PSD,
                    format("Quadratic constraint %d is not convex (%s); set NonConvex to 2 to "
                           "solve it to global optimality",
                           i, why.c_str()));
      }
      plan.nonconvex = true;
    }
  }
  if (s.numqconstrs() > 0) to_scip("quadratic constraints");

  // Elements of kinds that a unit looks after.
  bool linearized = false;
  for (const KindUnit *u : kind_units()) {
    if (!u->present(s)) continue;
    plan.units.push_back(u);
    std::string why;
    if (!u->linear_ok(s, env, &why)) {
      to_scip(why);
      continue;
    }
    linearized = true;
    // Elements SCIP was measured to solve much faster than their linear
    // form (the unit says which), where SCIP can be loaded: HiGHS solves
    // them too.  The checks' own stores stay on HiGHS.
    if (!check && u->global_faster && u->global_faster(s, &why) && scip_available(nullptr)) to_scip(why);
  }
  if (linearized && kind.qp) to_scip("a quadratic objective with integer variables");

  // HiGHS's MIP solver breaks down (it has crashed) on objective
  // coefficients beyond the size it takes as infinite by default; SCIP
  // takes them up to its own infinity.
  if (plan.kind.mip || linearized) {
    for (double c : s.obj)
      if (std::fabs(c) > kNoBound) {
        to_scip("objective coefficients beyond 1e20 in a MIP");
        break;
      }
  }

  // HiGHS's MIP solver holds rows to an absolute tolerance, finer than the
  // spacing of doubles once activities pass about 1e10: with bounds or sides
  // of 1e11 and more it called feasible MIPs infeasible and missed optima (5
  // of 2,100 small models, where SCIP, whose row tolerances are relative,
  // answered 4 right).
  if ((plan.kind.mip || linearized) && model_scale(s) >= kTolerancesEnd)
    to_scip("bounds or right-hand sides of magnitude 1e10 or more in a MIP");

  // Callbacks that add lazy constraints or cuts.
  if (model->cb) {
    plan.lazy = env->geti(P.LazyConstraints) != 0;
    plan.cuts = env->geti(P.PreCrush) != 0;
    if (plan.lazy) to_scip("lazy constraints from the callback");
    else if (plan.cuts) to_scip("cuts from the callback");
  }

  // A testing hook, not for users (docs/architecture.md): with
  // TAVRIX_TEST_ENGINE=SCIP in the environment every model goes to SCIP,
  // so that a test runs one behaviour on each engine without changing the
  // model (which would change the steps its solve takes).
  // The stores the checks of an answer build are not the model's.
  if (const char *e = std::getenv("TAVRIX_TEST_ENGINE"); !check && e && std::strcmp(e, "SCIP") == 0)
    to_scip("the testing hook TAVRIX_TEST_ENGINE");
  return 0;
}

}  // namespace xrv
