"""Optima over columns with far finite bounds (1e6 up to just below 1e15)
that SCIP's own steps cut off, and the forms and settings that keep them:

- |x| over a far range: the LP of each node of SCIP's branching on |x|
  changes along the secant by value / range, below its dual tolerance;
- a piecewise-linear function whose end piece reaches a far bound: the
  convex combination holds a point near the breakpoint by a weight SCIP
  takes for zero;
- SOS over aggregated members at bounds of 1e11 and more: SCIP's
  pseudo-objective propagation;
- indicator constraints with data of 1e6 and more: SCIP's probing in
  presolve.

Small models whose optimum is checked by hand, and seeded models of the
cross-check (general constraints against the enumeration of a box, SOS
against every support pattern) that were answered wrongly."""
import math

import pytest

import crosscheck_models as cm
import tavrixpy as tx
import test_units_enumerated as tue
from tavrixpy import XRV


def solve(m):
    m.Params.TimeLimit = 20
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    return m.ObjVal


# ---------------------------------------------------------------------------
# Checked by hand

@pytest.mark.parametrize("big", [1e10, 8.02e13])
@pytest.mark.parametrize("form", ["abs", "1-norm"])
def test_absolute_value_over_a_far_range(m, form, big):
    # max 3x + 3|x| + 3 over x in [-big, 5]: 3 for x <= 0, 6x + 3 above,
    # so 33 at x = 5 (SCIP's answer was 3 from big = 1e10 on).
    x = m.addVar(lb=-big, ub=5)
    z = m.addVar(lb=-big, ub=big)
    if form == "abs":
        m.addGenConstrAbs(z, x)
    else:
        m.addGenConstrNorm(z, [x], 1)
    m.setObjective(3 * x + 3 * z + 3, XRV.MAXIMIZE)
    assert solve(m) == pytest.approx(33)
    assert x.X == pytest.approx(5) and z.X == pytest.approx(5)


@pytest.mark.parametrize("big", [6e9, 5.04e13])
def test_piecewise_linear_end_piece_to_a_far_bound(m, big):
    # y = f(x) through (0, -4) and (3, -3), continued with slope 1/3;
    # x <= 5 by a row, so max y = -4 + 5/3 at x = 5 (SCIP's answer was -4
    # at x = 0 from big = 6e9 on).
    x = m.addVar(lb=0, ub=big)
    y = m.addVar(lb=-big, ub=big)
    m.addGenConstrPWL(x, y, [0, 3], [-4, -3])
    m.addConstr(3 * x <= 15)
    m.setObjective(y + 0, XRV.MAXIMIZE)
    assert solve(m) == pytest.approx(-7 / 3)
    assert x.X == pytest.approx(5)


# ---------------------------------------------------------------------------
# Seeded models of the cross-check

def far_genconstr_model(seed, big):
    """Model `seed` of test_units_enumerated's open models with every open
    bound at +-big (the cross-check's class C)."""
    model, _ = tue.open_model(seed)
    cols = [(max(lb, -big), min(ub, big), vt, d) for lb, ub, vt, d in model[0]]
    return (cols,) + tuple(model[1:])


@pytest.mark.parametrize("seed, big, route, best", [
    # |x| over +-8.02e13 (a 1-norm): OPTIMAL 3 where 33 is optimal.
    (24, 8.02e13, "default", 33),
    # Piecewise-linear functions out to +-3.94e10 .. 2.28e14: OPTIMAL -3,
    # -12, -7 where 3, 13, 2 are optimal.
    (289, 3.94e10, "global", 3),
    (909, 5.04e13, "default", 13),
    (1371, 2.28e14, "default", 2),
    # A max over a semi-integer column, its indicators at 2.39e11: probing
    # fixed the column away from 0 (OPTIMAL 2 where 0 is optimal).
    (712, 2.39e11, "global", 0),
])
def test_general_constraints_at_far_bounds_against_enumeration(env, seed, big, route, best):
    model = far_genconstr_model(seed, big)
    status, objval, point = tue.solve_open(env, model, route, None)
    assert status == XRV.OPTIMAL, seed
    assert not tue.point_violations(model, point, None)
    assert math.fsum(a * point[j] for j, a in model[5].items()) == pytest.approx(objval, abs=1e-6)
    # The enumeration of the integer points in [-10, 10] reaches the optimum.
    assert tue.enumerate_optimum(model, tue.BOXES[1]) == best
    assert objval == pytest.approx(best, abs=1e-6), seed


@pytest.mark.parametrize("seed, big, route", [(1110, 3e11, "default"), (1871, 1.47e13, "lazy")])
def test_sos_over_aggregated_members_at_far_bounds(env, seed, big, route):
    # The optima, -4/3 and 4.41e13 - 2, by every support pattern (the
    # pseudo-objective propagation made them -8 and 1.96e13).
    prob = cm.with_bounds(cm.gen_sos(seed), big)
    truth = cm.linear_oracle(prob)
    assert truth.kind == "optimal"
    res = cm.solve_problem(tx, env, prob, 20, route=route)
    assert res["status"] == XRV.OPTIMAL
    assert cm.judge(prob, truth, res) is None
    assert res["objval"] == pytest.approx(truth.value, rel=1e-9)
