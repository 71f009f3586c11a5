"""Quadratic constraints: Model.addQConstr with quadratic expressions,
Model.getQCRow, the QConstr handle, and their solves."""
import math

import pytest

from tavrixpy import XRV, Model, QConstr, QuadExpr, TavrixError


def qterms(qe):
    lin = qe.getLinExpr()
    return ([(lin.getVar(i).VarName, lin.getCoeff(i)) for i in range(lin.size())],
            [(qe.getVar1(i).VarName, qe.getVar2(i).VarName, qe.getCoeff(i)) for i in range(qe.size())])


@pytest.fixture
def xy(m):
    x = m.addVar(lb=-10, ub=10, name="x")
    y = m.addVar(lb=-10, ub=10, name="y")
    m.update()
    return x, y


def test_forms_and_read_back(m, xy):
    x, y = xy
    q1 = m.addQConstr(x * x + 2 * x * y + 3 * x + 4 <= 0, "q1")
    q2 = m.addQConstr(x * x, XRV.LESS_EQUAL, 4.0, name="q2")
    q3 = m.addConstr(x * x + y * y >= 1, name="q3")
    assert all(isinstance(q, QConstr) for q in (q1, q2, q3))
    assert q1._qconstrno == -1                    # numbered by the update, whatever the mode
    m.update()
    assert m.NumQConstrs == 3 and m.getQConstrs() == [q1, q2, q3]
    assert qterms(m.getQCRow(q1)) == ([("x", 3.0)], [("x", "x", 1.0), ("x", "y", 2.0)])
    assert (q1.QCSense, q1.QCRHS, q1.QCName) == ("<", -4.0, "q1")
    assert (q2.QCSense, q2.QCRHS) == ("<", 4.0)
    assert (q3.QCSense, q3.QCRHS) == (">", 1.0)
    # a constraint's terms as given: repeated pairs are merged, zeros dropped
    q4 = m.addQConstr(x * y + y * x + 0 * y * y <= 1)
    m.update()
    assert qterms(m.getQCRow(q4)) == ([], [("x", "y", 2.0)])
    q1.QCRHS = -3.0
    q1.QCName = "renamed"
    m.update()
    assert (q1.QCRHS, q1.QCName) == (-3.0, "renamed")


def test_refusals(env, m, xy):
    x, y = xy
    with Model(env=env) as other:
        u = other.addVar()
        other.update()
        with pytest.raises(TavrixError, match="Variable not in model"):
            m.addQConstr(x * u <= 1)
        q = other.addQConstr(u * u <= 1)
        other.update()
        with pytest.raises(TavrixError, match="Constraint not in model"):
            m.getQCRow(q)
    c = m.addConstr(x <= 1)
    m.update()
    with pytest.raises(TypeError, match="is not a quadratic constraint"):
        m.getQCRow(c)
    q = m.addQConstr(x * x <= 1)
    with pytest.raises(TavrixError, match="Constraint not in model"):
        m.getQCRow(q)                              # awaiting the update
    m.update()
    with pytest.raises(TypeError, match="is not a linear constraint"):
        m.getRow(q)
    with pytest.raises(TypeError, match="is not a linear constraint"):
        m.chgCoeff(q, x, 1.0)
    with pytest.raises(TavrixError, match="Range constraints with a quadratic expression"):
        m.addRange(x * x, 1, 4)
    m.update()
    assert m.NumQConstrs == 1 and m.NumConstrs == 1


def test_convex_qcp(m, xy):
    # min -x - y  s.t.  x^2 + y^2 <= 2: optimum (1, 1), -2
    x, y = xy
    q = m.addQConstr(x * x + y * y <= 2)
    m.setObjective(-x - y)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-2.0, abs=1e-5)
    assert (x.X, y.X) == pytest.approx((1.0, 1.0), abs=1e-4)
    assert q.QCSlack == pytest.approx(0.0, abs=1e-5)


@pytest.mark.parametrize("build, sense, expect", [
    # max xy on the disc x^2 + y^2 <= 2: 1 at (1, 1) (non-convex objective)
    (lambda m, x, y: (m.addQConstr(x * x + y * y <= 2), x * y), XRV.MAXIMIZE, 1.0),
    # min x + y with xy >= 1, x, y >= 0.1: 2 at (1, 1) (non-convex constraint)
    (lambda m, x, y: (m.addQConstr(x * y >= 1), x + y), XRV.MINIMIZE, 2.0),
    # min x + 2y on the circle x^2 + y^2 == 1: -sqrt(5)
    (lambda m, x, y: (m.addQConstr(x * x + y * y == 1), x + 2 * y), XRV.MINIMIZE, -math.sqrt(5)),
])
def test_nonconvex(m, build, sense, expect):
    x = m.addVar(lb=0.1 if sense == XRV.MINIMIZE and expect == 2.0 else -10, ub=10)
    y = m.addVar(lb=0.1 if sense == XRV.MINIMIZE and expect == 2.0 else -10, ub=10)
    m.update()
    _, obj = build(m, x, y)
    m.setObjective(obj, sense)
    m.setParam("NonConvex", 0)
    with pytest.raises(TavrixError):
        m.optimize()                               # NonConvex 0 refuses it
    m.setParam("NonConvex", -1)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(expect, abs=1e-4)
    assert m.MaxVio <= 1e-5


def test_duals_of_a_convex_qcp(m, xy):
    # min -x - y  s.t.  x^2 + y^2 <= 2, x <= 0.5: x = 0.5, y = sqrt(1.75);
    # KKT: -1 + 2 mu y = 0 and -1 + 2 mu x + nu = 0 give mu = 1 / (2 y),
    # nu = 1 - mu; the duals are the objective's change per unit of
    # right-hand side: -mu and -nu
    x, y = xy
    q = m.addQConstr(x * x + y * y <= 2)
    c = m.addConstr(x <= 0.5)
    m.setObjective(-x - y)
    m.setParam("QCPDual", 1)
    m.optimize()
    mu = 1 / (2 * math.sqrt(1.75))
    assert (x.X, y.X) == pytest.approx((0.5, math.sqrt(1.75)), abs=1e-5)
    assert (q.QCPi, c.Pi) == pytest.approx((-mu, -(1 - mu)), abs=1e-5)
    m.setParam("QCPDual", 0)
    m.optimize()
    with pytest.raises(AttributeError):
        q.QCPi


@pytest.mark.parametrize("start", [None, [1, 2, 3, 1], [5, 5, 5, 5], [2.0, None, 1.0, None]])
def test_mip_start_of_a_scip_solve(m, start):
    # max x0 + 2 x1 + 3 x2 + x3 over integers 0..5 with sum of squares <= 30:
    # 21 at (2, 3, 4, 1); a start (feasible, infeasible or partial) only
    # helps the search
    x = m.addVars(4, vtype=XRV.INTEGER, ub=5)
    m.addQConstr(x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + x[3] * x[3] <= 30)
    m.setObjective(x[0] + 2 * x[1] + 3 * x[2] + x[3], XRV.MAXIMIZE)
    m.update()
    if start:
        for j, v in enumerate(start):
            if v is not None:
                x[j].Start = v
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(21.0)
