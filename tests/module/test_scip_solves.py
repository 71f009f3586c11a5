"""Models that HiGHS cannot take, built and solved through the module: SCIP
solves them with the results contract of every solve, and callbacks behave
as they do under HiGHS."""
import itertools
import math
import sys

import pytest

import tavrixpy as tx
from tavrixpy import XRV


def test_miqp_through_a_quadexpr_objective(m):
    """min (x - 1.4)^2 + (y - 2.6)^2 + xy - x over integers 0..4, x + y <= 4."""
    x = m.addVar(ub=4, vtype=XRV.INTEGER, name="x")
    y = m.addVar(ub=4, vtype=XRV.INTEGER, name="y")
    m.addConstr(x + y <= 4)
    m.setObjective((x - 1.4) * (x - 1.4) + (y - 2.6) * (y - 2.6) + x * y - x)
    m.optimize()
    f = lambda a, b: (a - 1.4) ** 2 + (b - 2.6) ** 2 + a * b - a
    best = min(f(a, b) for a in range(5) for b in range(5) if a + b <= 4)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, abs=1e-6)
    assert f(round(x.X), round(y.X)) == pytest.approx(best)


def test_nonconvex_qcp_through_add_qconstr(m):
    """max xy s.t. x^2 + y^2 <= 2, 0 <= x, y <= 2: optimum 1."""
    x = m.addVar(ub=2)
    y = m.addVar(ub=2)
    m.addQConstr(x * x + y * y <= 2)
    m.setObjective(x * y, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1.0, abs=1e-5)
    m.Params.NonConvex = 1
    with pytest.raises(tx.TavrixError) as info:
        m.optimize()
    assert info.value.errno == XRV.ERROR_Q_NOT_PSD


@pytest.mark.parametrize("bound", [1.0, XRV.INFINITY], ids=["HiGHS", "SCIP"])
def test_sos2_through_add_sos(m, bound):
    """max x0 + 2 x1 + 3 x2 + x3 with x <= 1 and at most two adjacent nonzero: 5."""
    x = m.addVars(4, ub=[1, 1, 1, bound])
    m.addConstr(x[3] <= 1)
    m.addSOS(XRV.SOS_TYPE2, [x[0], x[1], x[2], x[3]], [1, 2, 3, 4])
    m.setObjective(x[0] + 2 * x[1] + 3 * x[2] + x[3], XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(5.0)


def test_a_failing_presolve_is_solved_without_it(m, tmp_path):
    """SCIP's SOS2 presolve fails on this model ("cannot fix a multiple
    aggregated variable"); the library solves it again without presolve.
    Enumerated: x0 = -3 and every other variable 0 gives -6."""
    log = tmp_path / "solve.log"
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    m.Params.LogFile = str(log)
    x0 = m.addVar(lb=-3, ub=0, vtype=XRV.INTEGER)
    x1 = m.addVar(lb=1, ub=4, vtype=XRV.SEMIINT)
    x3 = m.addVar(ub=1, vtype=XRV.INTEGER)
    # Bounds beyond what a big-M takes keep the model on SCIP, as it is
    # (columns without finite bounds would be solved in boxes).
    x4 = m.addVar(lb=-1e7)
    x5 = m.addVar(ub=1e7, vtype=XRV.INTEGER)
    m.addConstr(x5 <= 2)
    m.addSOS(XRV.SOS_TYPE2, [x0, x5, x3, x1], [9, 7, 6, 4])
    m.addGenConstrMin(x4, [x1, x3], constant=2)
    m.addGenConstrNorm(x5, [x1, x3], 0)
    m.setObjective(x0 - 3 * x1 + 4 * x4 - 3)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-6.0)
    assert "solving again without presolve" in log.read_text()


def hard_box_qp(m, n=20):
    x = m.addVars(n, lb=-1, ub=1)
    m.setObjective(tx.quicksum(((i * 7 + j * 3) % 5 - 2) * x[i] * x[j]
                               for i in range(n) for j in range(i + 1, n)), XRV.MAXIMIZE)


def test_terminate_from_the_callback_of_a_scip_solve(m):
    hard_box_qp(m)
    wheres = []

    def cb(model, where):
        wheres.append(where)
        if where == XRV.Callback.MIPSOL:
            model.terminate()

    m.optimize(cb)
    assert m.Status == XRV.INTERRUPTED
    assert XRV.Callback.MIPSOL in wheres and XRV.Callback.POLLING == wheres[0]


def test_system_exit_in_the_callback_of_a_scip_solve(m):
    hard_box_qp(m)
    calls = []

    def cb(model, where):
        calls.append(where)
        sys.exit(5)

    with pytest.raises(SystemExit):
        m.optimize(cb)
    assert len(calls) == 1 and m.Status == XRV.INTERRUPTED


def test_a_raising_callback_stops_the_solve_and_reaches_optimize(m, monkeypatch):
    """As under HiGHS, an exception in the callback stops the solve and is
    raised from optimize; the model solves normally afterwards."""
    x = m.addVar(ub=2)
    y = m.addVar(ub=2)
    m.addQConstr(x * x + y * y <= 2)
    m.setObjective(x * y, XRV.MAXIMIZE)

    def cb(model, where):
        raise ValueError("from the callback")

    reported = []
    monkeypatch.setattr(sys, "unraisablehook", lambda u: reported.append(u.exc_type))
    with pytest.raises(ValueError, match="from the callback"):
        m.optimize(cb)
    assert m.Status == XRV.INTERRUPTED and not reported
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(1.0, abs=1e-5)


def test_unbounded_sos_model_reports_points_not_rays(m, tmp_path):
    """max x + y, w = 1 - y, SOS1(x, w), x without upper bound: unbounded.
    SCIP's "solutions" at its infinity are rays, not points: none of them
    is reported, and the log does not print an infinite gap as a number."""
    log = tmp_path / "solve.log"
    m.Params.LogToConsole = 0
    m.Params.LogFile = str(log)
    m.Params.OutputFlag = 1
    x = m.addVar()
    y = m.addVar(ub=1)
    w = m.addVar()
    m.addConstr(w == 1 - y)
    m.addSOS(XRV.SOS_TYPE1, [x, w])
    m.setObjective(x + y, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.UNBOUNDED
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        xv, yv, wv = x.Xn, y.Xn, w.Xn
        assert max(abs(xv), abs(yv), abs(wv)) < 1e20
        assert wv == pytest.approx(1 - yv, abs=1e-6)
        assert min(abs(xv), abs(wv)) <= 1e-6
    text = log.read_text()
    assert "gap infinite" in text or m.SolCount == 0
    assert not any(len(tok) > 30 and tok[0].isdigit() for tok in text.split())


def test_model_that_crashed_symmetry_detection(m):
    """SCIP's symmetry detection divided by zero (the process ended with
    SIGFPE) on this small model of SOS2 sets, a quadratic row and norm/abs
    constraints.  Enumerated: x0 > 0 makes x2 = x0, x3 = 2 x0 and x0 three
    nonzeros of the second SOS2 set, so x0 = x2 = x3 = 0 and the optimum is
    the constant 1."""
    x0 = m.addVar(ub=3, vtype=XRV.INTEGER)
    x1 = m.addVar(vtype=XRV.BINARY)
    x2 = m.addVar(vtype=XRV.INTEGER)
    x3 = m.addVar(lb=-XRV.INFINITY)
    m.addConstr(x3 - 3 * x1 <= 6)
    m.addQConstr(0.5 * x0 * x1 <= 7)
    m.addSOS(XRV.SOS_TYPE2, [x2, x1], [1, 3])
    m.addSOS(XRV.SOS_TYPE2, [x2, x1, x0, x3], [1, 8, 9, 7])
    m.addGenConstrAbs(x2, x0)
    m.addGenConstrNorm(x3, [x2, x0], 1)
    m.setObjective(-3 * x0 + 2 * x2 + x3 - x1 * x3 + 1, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1.0, abs=1e-6)
    assert x0.X == pytest.approx(0.0, abs=1e-6)
