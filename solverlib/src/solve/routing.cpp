// Routing: see routing.h for the rules.
#include "solve/routing.h"

#include "params/param_table.h"

#include <cmath>

namespace xrv {

const char *engine_name(Engine e) { return e == Engine::SCIP ? "SCIP" : "HiGHS"; }

namespace {

// Why the MIP in `s` holds a value HiGHS's MIP solver cannot take (see
// decide_route), or null.
const char *highs_mip_large_value(const ModelStore &s) {
  auto large = [](double v) { return std::fabs(v) >= kHighsMipInfinity && std::fabs(v) < XRV_INFINITY; };
  const char *side = "a right-hand side of 1e20 or more beyond zero in a MIP";
  for (int i = 0; i < s.numconstrs(); ++i) {
    const double b = s.rhs[i];
    if (!large(b)) continue;
    // A lower side of 1e20 or more, an upper side of -1e20 or less.
    switch (s.sense[i]) {
      case XRV_LESS_EQUAL:
        if (b < 0) return side;
        break;
      case XRV_GREATER_EQUAL:
        if (b > 0) return side;
        break;
      default: return side;
    }
  }
  for (const auto &[i, lo] : s.range_lo)
    if (large(lo) && lo > 0) return side;
  const int n = s.numvars();
  for (int j = 0; j < n; ++j) {
    if (s.vtype[j] == XRV_BINARY) continue;  // its engine bounds are [0, 1]
    if ((large(s.lb[j]) && s.lb[j] > 0) || (large(s.ub[j]) && s.ub[j] < 0))
      return "a column bound of 1e20 or more beyond zero in a MIP";
  }
  return nullptr;
}

}  // namespace

int decide_route(XRVmodel *model, const ModelStore &s, XRVenv *env, Plan &plan) {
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

  // Matrix coefficients from 1e15 on: HiGHS refuses them (its
  // large_matrix_value), and SCIP's presolve has answered such rows wrongly
  // (x + 1e16 y >= 1 with x, y >= 0: min x + y reported as 11 at x = 10,
  // y = 1).  They are refused with a text that names the coefficient.
  {
    int row, col;
    double val;
    if (find_large_coefficient(s, kLargestCoefficient, &row, &col, &val)) {
      auto label = [](const NameList &l, int i) {
        const bool named = (size_t)i < l.names.size() && !l.names[i].empty();
        return named ? format("%d ('%s')", i, l.names[i].c_str()) : format("%d", i);
      };
      return fail(model, XRV_ERROR_NUMERIC,
                  format("Constraint %s has the coefficient %g for variable %s: matrix coefficients "
                         "of magnitude %g or more cannot be solved reliably",
                         label(s.constrnames, row).c_str(), val, label(s.varnames, col).c_str(),
                         kLargestCoefficient));
    }
  }

  // Quadratic parts, and what NonConvex says about the non-convex ones.
  const int nonconvex = env->geti(P.NonConvex);
  const bool refuse_nonconvex = nonconvex == 0 || nonconvex == 1;
  const double psdtol = env->getd(P.PSDTol);
  if (kind.qp) {
    std::string why;
    const int conv = objective_convexity(s, psdtol, &why, &plan.squares);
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
    if (!u->linear_ok(s, env, &why))
      to_scip(why);
    else
      linearized = true;
  }
  if (linearized && kind.qp) to_scip("a quadratic objective with integer variables");

  // HiGHS's MIP solver breaks down (it has crashed) on objective
  // coefficients beyond the size it takes as infinite by default; SCIP
  // takes them up to its own infinity.
  if (plan.kind.mip || linearized) {
    constexpr double kHighsMipLargestCost = 1e20;
    for (double c : s.obj)
      if (std::fabs(c) > kHighsMipLargestCost) {
        to_scip("objective coefficients beyond 1e20 in a MIP");
        break;
      }
  }

  // HiGHS's MIP solver hands its LP relaxations to an LP solver that keeps
  // the default infinity, 1e20: a finite row side or column bound of that
  // magnitude is taken as infinite there, and one it cannot take so (a row
  // x - z >= 1e21, a column x >= 1e20) leaves that LP without a model: 1.16
  // reported "LP solved to unexpected status: Empty" and crashed (with
  // presolve off, or when presolve left the row).  Such MIPs go to SCIP.
  // Values beyond 1e20 on their own side (x <= 1e25, x + y <= 1e22) stay:
  // the LP relaxation without them is a relaxation, and the engine's
  // answers with such bounds are checked (highs_huge_bounds.h).  Rows of
  // the units' linear forms are checked where they are built
  // (highs_solve.cpp).
  if (plan.kind.mip || linearized) {
    const char *why = highs_mip_large_value(s);
    if (why) to_scip(why);
  }

  // Callbacks that add lazy constraints or cuts.
  if (model->cb) {
    plan.lazy = env->geti(P.LazyConstraints) != 0;
    plan.cuts = env->geti(P.PreCrush) != 0;
    if (plan.lazy) to_scip("lazy constraints from the callback");
    else if (plan.cuts) to_scip("cuts from the callback");
  }
  return 0;
}

}  // namespace xrv
