"""LP solves: optimum, point, duals, slacks and reduced costs of an LP
solved by hand, and the statuses of infeasible and unbounded LPs (a
feasible unbounded LP is never called infeasible)."""
import pytest

import tavrixpy as tx
from tavrixpy import XRV, Model

INF = float("inf")


def test_lp_by_hand(m):
    # max 3x + 2y  s.t.  x + y <= 4,  x + 3y <= 7,  x <= 3 ; optimum x=3, y=1, obj 11
    x = m.addVar(ub=3, name="x")
    y = m.addVar(name="y")
    c1 = m.addConstr(x + y <= 4, name="c1")
    c2 = m.addConstr(x + 3 * y <= 7, name="c2")
    m.setObjective(3 * x + 2 * y, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(11.0)
    assert (x.X, y.X) == pytest.approx((3.0, 1.0))
    # c1 is tight with dual 2; c2 has slack 1 and dual 0
    assert c1.Pi == pytest.approx(2.0)
    assert c1.Slack == pytest.approx(0.0)
    assert c2.Slack == pytest.approx(1.0)
    assert c2.Pi == pytest.approx(0.0)
    # x sits at its upper bound with reduced cost 3 - 2 = 1
    assert x.RC == pytest.approx(1.0)
    assert m.getAttr("X", [x, y]) == pytest.approx([3.0, 1.0])
    assert m.NumVars == 2 and m.NumConstrs == 2


def test_the_engine_fixture_routes_the_model_as_it_is(env, engine, tmp_path):
    # The LP by hand, on each engine through the routing's testing hook:
    # the model unchanged, its log naming the engine.
    log = tmp_path / "solve.log"
    with Model(env=env) as m:
        m.Params.OutputFlag, m.Params.LogToConsole, m.Params.LogFile = 1, 0, str(log)
        x = m.addVar(ub=3)
        y = m.addVar()
        m.addConstr(x + y <= 4)
        m.addConstr(x + 3 * y <= 7)
        m.setObjective(3 * x + 2 * y, XRV.MAXIMIZE)
        m.optimize()
        assert (m.Status, m.ObjVal, m.NumVars, m.NumConstrs, m.NumQConstrs) == (XRV.OPTIMAL, 11, 2, 2, 0)
    text = log.read_text()
    assert "solved by %s" % engine.name in text
    assert ("(for the testing hook TAVRIX_TEST_ENGINE)" in text) == (engine.name == "SCIP")


@pytest.mark.parametrize("presolve", [-1, 0])
def test_infeasible_and_unbounded_statuses(env, engine, presolve):
    # DualReductions 0: the engine settles "infeasible or unbounded" (with
    # presolve, its verdict is confirmed by a solve without).
    with Model(env=env) as m:
        x = m.addVar()
        m.addConstr(x >= 2)
        m.addConstr(x <= 1)
        m.Params.DualReductions = 0
        m.Params.Presolve = presolve
        m.optimize()
        assert m.Status == XRV.INFEASIBLE
        with pytest.raises(AttributeError):
            m.ObjVal
    with Model(env=env) as m:
        x = m.addVar()
        m.setObjective(x, XRV.MAXIMIZE)
        m.Params.DualReductions = 0
        m.Params.Presolve = presolve
        m.optimize()
        assert m.Status == XRV.UNBOUNDED


@pytest.mark.parametrize("method", [-1, 0, 1, 2])
def test_feasible_unbounded_lp_is_not_called_infeasible(m, method):
    """The engine's LP presolve called this LP infeasible; x3 = 6.5,
    x1 = 1.8 and the rest 0 is a feasible point, and x0 falling with x4 and
    x2 rising improves the objective without end."""
    lb = [-INF, 1.7924391408707319, -1.1165123128440797, 0, 0]
    ub = [INF, INF, INF, 7, INF]
    x = [m.addVar(lb=l, ub=u) for l, u in zip(lb, ub)]
    A = [[0, 0, 0, -0.155, 0], [-0.025, 4, 4, -4, -3], [3, 0, 0, 1, 4.757]]
    for row, b in zip(A, [-1, 14, 13]):
        m.addConstr(tx.quicksum(a * v for a, v in zip(row, x)) <= b)
    m.setObjective(tx.quicksum(c * v for c, v in zip([-3.866, 0, 3, 2.269, 0], x)), XRV.MAXIMIZE)
    m.Params.Method = method
    m.optimize()
    assert m.Status == XRV.UNBOUNDED
