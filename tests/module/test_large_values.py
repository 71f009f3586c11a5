"""Numbers below the library's infinity (1e100) are finite: bounds, right-hand
sides and objective coefficients of 1e20 or 1e30 are solved as the numbers
they are, not as an engine's default infinity (1e20 in both engines), by
either engine."""
import re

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


@pytest.mark.parametrize("engine", ["highs", "scip"])
@pytest.mark.parametrize("coef", [1e15, -1e20, 1e300])
@pytest.mark.parametrize("by_column", [False, True])
def test_huge_matrix_coefficients_are_refused_with_a_text(env, engine, coef, by_column):
    # Neither engine solves such rows reliably (SCIP's presolve answered
    # min x + y, x + 1e16 y >= 1, with 11 at x = 10, y = 1).
    m = tx.Model(env=env)
    x = m.addVar(ub=10, name="x")
    if by_column:
        c = m.addConstr(x >= 1, name="c")
        y = m.addVar(ub=1, name="y", column=tx.Column(coef, c))
    else:
        y = m.addVar(ub=1, name="y")
        m.addConstr(x + coef * y >= 1, name="c")
    if engine == "scip":
        to_scip(m)
    m.setObjective(x + y)
    with pytest.raises(tx.TavrixError) as info:
        m.optimize()
    assert info.value.errno == XRV.ERROR_NUMERIC
    assert str(info.value) == ("Constraint 0 ('c') has the coefficient %g for variable 1 ('y'): matrix "
                               "coefficients of magnitude 1e+15 or more cannot be solved reliably" % coef)
    if engine == "highs":
        with pytest.raises(tx.TavrixError, match=re.escape("(coefficient %g of column 1 in row 0)" % coef)):
            m.computeIIS()


def test_matrix_coefficients_below_the_limit_solve(env):
    m = tx.Model(env=env)
    x = m.addVar(ub=10)
    y = m.addVar(ub=1)
    m.addConstr(x + 1e14 * y >= 1)
    m.setObjective(x + y)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1e-14, abs=1e-12)
