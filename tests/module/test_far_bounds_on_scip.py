"""Optima over columns with far finite bounds (1e6 up to just below 1e15)
that SCIP's own steps cut off, and the forms and settings that keep them:

- |x| over a far range: the LP of each node of SCIP's branching on |x|
  changes along the secant by value / range, below its dual tolerance;
- a piecewise-linear function whose end piece reaches a far bound: the
  convex combination holds a point near the breakpoint by a weight SCIP
  takes for zero.

Small models whose optimum is checked by hand, and seeded models of the
cross-check (general constraints against the enumeration of a box) that were answered wrongly."""
import math

import pytest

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
