"""Numbers below the library's infinity (1e100) are finite: bounds, right-hand
sides and objective coefficients of 1e20 or 1e30 are solved as the numbers
they are, not as an engine's default infinity (1e20 in both engines), by
either engine."""
import pytest

import tavrixpy as tx
from tavrixpy import XRV


def m_ub(m):
    x = m.addVar(ub=1e30)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    return 1e30


def m_row(m):
    x = m.addVar()
    m.addConstr(x >= 1e20)
    m.setObjective(x + 0, XRV.MINIMIZE)
    return 1e20


def m_cost(m):
    x = m.addVar(ub=2)
    m.setObjective(1e20 * x, XRV.MAXIMIZE)
    return 2e20


def m_lb(m):
    x = m.addVar(lb=-1e25, ub=5)
    m.setObjective(x + 0, XRV.MINIMIZE)
    return -1e25


def m_int(m):
    x = m.addVar(ub=1e30, vtype=XRV.INTEGER)
    y = m.addVar(ub=3, vtype=XRV.INTEGER)
    m.addConstr(x + y <= 1e22)
    m.setObjective(x + y, XRV.MAXIMIZE)
    return 1e22


def m_range(m):
    x = m.addVar(lb=-XRV.INFINITY)
    m.addConstr(x <= -1e21)
    m.addConstr(x >= -3e21)
    m.setObjective(2 * x, XRV.MINIMIZE)
    return -6e21


def to_scip(m):
    """A convex quadratic row on a column of its own: the model goes to SCIP."""
    z = m.addVar(lb=-1, ub=1)
    m.addConstr(z * z <= 1)


@pytest.mark.parametrize("engine", ["highs", "scip"])
@pytest.mark.parametrize("build", [m_ub, m_row, m_cost, m_lb, m_int, m_range],
                         ids=lambda f: f.__name__)
def test_large_finite_values_solve_to_their_optimum(env, build, engine):
    m = tx.Model(env=env)
    expected = build(m)
    if engine == "scip":
        to_scip(m)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(expected, rel=1e-9)


def test_values_at_infinity_stay_infinite(env):
    m = tx.Model(env=env)
    x = m.addVar(ub=1e100)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status in (XRV.UNBOUNDED, XRV.INF_OR_UNBD)
