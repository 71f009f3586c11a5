"""QP solves, convex and not: each optimum checked against the known one,
and the point against the bounds, the rows and the objective.  Among them,
answers the engine once got wrong (without linear rows its QP solver
reported its starting point optimal (0.0), or a bounded QP unbounded), what
happens when the engine that should take over is missing, and squares of
linear expressions, convex by construction."""

import os

import numpy as np
import pytest

import tavrixpy as tx
from tavrixpy import XRV

INF = float("inf")

# (Q, c, lb, ub, optimum of 1/2 x'Qx + c'x over the box)
ROWLESS_QPS = [
    # Q positive definite: one optimum.
    ([[3, -3, 1, 0, -5], [-3, 9, -9, 6, 6], [1, -9, 14, -10, 0], [0, 6, -10, 9, -2],
      [-5, 6, 0, -2, 13]],
     [-1, -4, 1, -3, -3], [-4, -1, -5, -5, -INF], [5, 3, INF, 4, 2], -7.726148409893945),
    ([[9, 2, -4, 2, 2, 6], [2, 2, 0, 1, -3, 3], [-4, 0, 9, 4, -6, 0], [2, 1, 4, 14, -4, 11],
      [2, -3, -6, -4, 10, -4], [6, 3, 0, 11, -4, 13]],
     [-1, 3, 3, 4, -2, 1], [-INF, -INF, -INF, -3, -INF, -5], [INF, INF, 5, INF, 4, 2], -542 / 9),
    # Q of rank 3 with free columns, yet no descent direction: bounded.
    ([[5, 0, -4, -7, 3, 2], [0, 1, -2, -1, 3, 2], [-4, -2, 9, 10, -9, -8], [-7, -1, 10, 14, -8, -8],
      [3, 3, -9, -8, 11, 8], [2, 2, -8, -8, 8, 8]],
     [4, -2, -4, -5, 5, 3], [-2, -INF, -2, -4, -4, -INF], [4, INF, INF, INF, 2, 2], -60.0),
]


@pytest.mark.parametrize("presolve", [-1, 0])
@pytest.mark.parametrize("Q, c, lb, ub, best", ROWLESS_QPS)
def test_convex_qp_without_rows(env, presolve, Q, c, lb, ub, best):
    Q, c = np.array(Q, dtype=float), np.array(c, dtype=float)
    m = tx.Model(env=env)
    m.Params.Presolve = presolve
    x = m.addMVar(len(c), lb=lb, ub=ub)
    m.setObjective(0.5 * (x @ Q @ x) + c @ x)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, abs=1e-6)
    X = x.X
    assert np.all(X >= np.array(lb) - 1e-9) and np.all(X <= np.array(ub) + 1e-9)
    assert 0.5 * X @ Q @ X + c @ X == pytest.approx(m.ObjVal, abs=1e-6)
    assert m.NumConstrs == 0 and m.getAttr("Pi", m.getConstrs()) == []


def solve_qp(env, Q, c, lb, ub, rows=()):
    Q, c = np.array(Q, dtype=float), np.array(c, dtype=float)
    m = tx.Model(env=env)
    m.Params.TimeLimit = 60  # a guard: these once ran for minutes
    x = m.addMVar(len(c), lb=lb, ub=ub)
    for a, sense, rhs in rows:
        e = np.array(a, dtype=float) @ x
        m.addConstr(e <= rhs if sense == "<" else e >= rhs)
    m.setObjective(0.5 * (x @ Q @ x) + c @ x)
    m.optimize()
    return m, x


def test_qp_with_columns_without_curvature_finishes(env):
    # The engine's QP solver ran 338 million iterations (200 s) on this one.
    m = tx.Model(env=env)
    m.Params.TimeLimit = 60
    x = m.addVars(3, lb=-100)
    m.addConstr(x[0] + x[1] + x[2] <= 5)
    m.setObjective((x[0] - 3) * (x[0] - 3))
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(0.0, abs=1e-6)
    assert x[0].X == pytest.approx(3.0, abs=1e-3)
    assert all(v.X >= -100 for v in x.values()) and sum(v.X for v in x.values()) <= 5 + 1e-6


@pytest.mark.parametrize("Q, c, lb, ub, row, best", [
    # The engine's QP solver ended without an answer.
    ([[27, 9, -9, 0, -15], [9, 31, -25, 0, -15], [-9, -25, 29, 0, 6], [0, 0, 0, 3, -2],
      [-15, -15, 6, -2, 20]],
     [0, 0, 4, 5, 5], [0, -2, -INF, -5, -2], [INF, 4, INF, 1, INF], ([-2, -2, 1, 1, 0], "<", -3),
     -7.1828949),
    # It called this one, over bounded columns, unbounded.
    ([[11, -6, 6, -8, 13], [-6, 19, -17, 0, -7], [6, -17, 26, 2, 14], [-8, 0, 2, 16, -7],
      [13, -7, 14, -7, 21]],
     [0, 1, 2, 1, -2], [-5, -4, -3, -1, -3], [5, 2, 4, 4, 4], ([-1, -2, 3, 0, 1], ">", 7), -6.8249163),
])
def test_qp_the_engine_failed_on_is_solved(env, Q, c, lb, ub, row, best):
    # Q positive definite, one row.
    m, x = solve_qp(env, Q, c, lb, ub, [row])
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, abs=1e-5)
    X = x.X
    act = np.array(row[0]) @ X
    assert act <= row[2] + 1e-6 if row[1] == "<" else act >= row[2] - 1e-6
    assert np.all(X >= np.array(lb) - 1e-6) and np.all(X <= np.array(ub) + 1e-6)


@pytest.mark.parametrize("Q, c, lb, ub, rows", [
    # x1 has no curvature and a falling cost: unbounded.
    ([[1, 0], [0, 0]], [5, -3], [-5, -4], [INF, INF], []),
    ([[0, 0], [0, 4]], [-4, -4], [-5, -5], [INF, 4], [([3, -2], ">", 7), ([3, -1], ">", -1)]),
    # Q of rank 2 over free columns (SCIP, too, runs to any time limit on it).
    ([[8, -4, 10, -4, -4], [-4, 10, -3, -6, 2], [10, -3, 13, -7, -5], [-4, -6, -7, 10, 2],
      [-4, 2, -5, 2, 2]],
     [-4, 0, 0, 5, -3], [-INF, -INF, -INF, -2, -3], [4, 5, INF, 3, INF], [([-1, 3, -1, 2, 1], ">", -4)]),
    # Q = ff' of rank 1; d = (-1/3, 0, 0, 0, -1/9, 0, 0) has f'd = 0, c'd = -1
    # and keeps the rows.  HiGHS 1.16's QP solver runs on it without end
    # (millions of iterations, to any time limit) unless its iterations are
    # capped.
    (np.outer([1, 0, -3, 1, -3, 0, 3], [1, 0, -3, 1, -3, 0, 3]).tolist(),
     [2, 2, -5, -3, 3, 2, -3], [-INF, -3, -INF, -5, -INF, -INF, -INF], [1, INF, 4, 1, 2, 5, 1],
     [([1, 4, -4, -4, 0, -1, 0], "<", 2), ([0, -1, 0, 3, 3, -1, -2], "<", 9)]),
])
def test_unbounded_qp_is_not_reported_optimal(env, Q, c, lb, ub, rows):
    # The engine's QP solver reported the far-away optimum of its regularized
    # QP (x1 = 3e7, objective -9e7) as optimal.
    m, _ = solve_qp(env, Q, c, lb, ub, rows)
    assert m.Status == XRV.UNBOUNDED


# Q = ff' of rank 1 with f'd = 0 and c'd < 0 along d = (-1/3, 0, 0, 0, -1/9,
# 0, 0): boxed at 1e6 it is bounded, with its optimum -40.5 - 5e6 at the
# box.  HiGHS 1.16's QP solver answers it with its primal and dual
# objectives apart, and no direction proves it unbounded: SCIP solves it.
_F = [1, 0, -3, 1, -3, 0, 3]
FLAT_DIRECTION_QP = ([[a * b for b in _F] for a in _F], [2, 2, -5, -3, 3, 2, -3],
                     [-1e6, -3, -1e6, -5, -1e6, -1e6, -1e6], [1, 1e100, 4, 1, 2, 5, 1],
                     [([1, 4, -4, -4, 0, -1, 0], 2), ([0, -1, 0, 3, 3, -1, -2], 9)])


def test_qp_the_engine_gave_up_on_is_solved_by_scip(env):
    Q, c, lb, ub, rows = FLAT_DIRECTION_QP
    m = tx.Model(env=env)
    m.Params.TimeLimit = 60
    x = m.addMVar(7, lb=lb, ub=ub)
    for a, rhs in rows:
        m.addConstr(np.array(a, dtype=float) @ x <= rhs)
    Q, c = np.array(Q, dtype=float), np.array(c, dtype=float)
    m.setObjective(0.5 * (x @ Q @ x) + c @ x)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-40.5 - 5e6, rel=1e-7)
    X = x.X
    assert 0.5 * X @ Q @ X + c @ X == pytest.approx(m.ObjVal, rel=1e-7)
    assert all(lo - 1e-6 <= v <= hi + 1e-6 for lo, v, hi in zip(lb, X, ub))
    assert all(np.dot(a, X) <= rhs + 1e-6 for a, rhs in rows)


def test_qp_the_engine_gave_up_on_without_scip(tmp_path):
    """Without SCIP, the answer HiGHS gave up on is not reported: the solve
    fails with a text naming both reasons, and a QP HiGHS solves is still
    solved."""
    from conftest import run_python
    out = run_python(f"""
        import numpy as np
        import tavrixpy as tx
        FLAT_DIRECTION_QP = {FLAT_DIRECTION_QP!r}
        env = tx.Env(params={{"OutputFlag": 0}})
        m = tx.Model(env=env)
        Q, c, lb, ub, rows = FLAT_DIRECTION_QP
        x = m.addMVar(7, lb=lb, ub=ub)
        for a, rhs in rows:
            m.addConstr(np.array(a, dtype=float) @ x <= rhs)
        m.setObjective(0.5 * (x @ np.array(Q, dtype=float) @ x) + np.array(c, dtype=float) @ x)
        try:
            m.optimize()
            print("solved", m.Status)
        except tx.TavrixError as e:
            print("error", e.errno, m.Status, m.SolCount)
            print(e)
        y = m.addVar(lb=-10)
        m.setObjective((y - 3) * (y - 3))
        m.remove(m.getConstrs())
        m.optimize()
        print("second", m.Status, round(m.ObjVal, 6))
    """, env={"TAVRIXPY_SCIP_LIBRARY": str(tmp_path / "libscip-missing.so")})
    assert out.returncode == 0, out.stderr
    first, text, second = out.stdout.splitlines()
    assert first == f"error {XRV.ERROR_NOT_SUPPORTED} {XRV.LOADED} 0"
    assert "found primal and dual objectives of the QP apart" in text and "could not be loaded" in text
    assert "libscip-missing.so" in text
    assert second == f"second {XRV.OPTIMAL} 0.0"


def test_concave_maximisation_the_engine_cycled_on_is_solved(env):
    """HiGHS's QP solver cycles on this one to its iteration cap; SCIP then
    solved it with the linear objective outside its epigraph row and never
    got a bound (it ran to the time limit).  Optimum 2.19140637 (another
    front end of the same SCIP: 0.12 s)."""
    I = XRV.INFINITY
    m = tx.Model(env=env)
    m.Params.TimeLimit = 10  # a guard: this ran to any limit
    lb = [-I, -I, 1.5, -3.5, -I, -I, -1.75]
    ub = [I, I, 7.0, -2.0, I, 3.25, 2.25]
    x = m.addMVar(7, lb=lb, ub=ub)
    m.addConstr(-4.0 * x[0] + 2.0 * x[3] + 4.0 * x[4] >= -3.7955950429306764)
    Q = np.array([[-12, 8, 2, 0, -6, -4, -4], [8, -10, -7, 0, -2, -1, 6],
                  [2, -7, -9, -2, -8, -4, 4], [0, 0, -2, -9, -4, 6, 7],
                  [-6, -2, -8, -4, -13, -5, 4], [-4, -1, -4, 6, -5, -10, -6],
                  [-4, 6, 4, 7, 4, -6, -13]], dtype=float)
    c = np.array([-4.0, 0.5, -3.0, 1.0, -5.0, 2.0, 1.0])
    m.setObjective(x @ Q @ x + c @ x + 3.0, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(2.19140637, rel=1e-4)
    X = x.X
    assert X @ Q @ X + c @ X + 3.0 == pytest.approx(m.ObjVal, abs=1e-9)
    assert -4.0 * X[0] + 2.0 * X[3] + 4.0 * X[4] >= -3.7955950429306764 - 1e-6


# ---- squares of linear expressions -------------------------------------------------------------

def _iadd_squares(x):
    q = tx.QuadExpr()
    for i in range(3):
        q += (x[i] - x[i + 1] + 1) ** 2
    return q


def _isub_square(x):
    q = (x[0] + x[1]) ** 2
    q -= (x[0] - x[1]) ** 2            # 4 x0 x1
    return q


def _imul_negative(x):
    q = (x[0] + x[1] - 1) ** 2 + (x[2] - x[3]) ** 2
    q *= -1
    return q


def _add_terms(x):
    q = (x[0] + x[1]) ** 2
    q.addTerms(-5.0, x[2], x[2])
    return q


def _two_squares(x):
    return (x[0] - x[1]) ** 2 + (x[2] + x[3] - 2) ** 2 + 3 * x[0]


# (builder, sense, claimed, convex for the sense)
SQUARE_CASES = [
    ("square", lambda x: (x[0] + 2 * x[1] - 1) ** 2, XRV.MINIMIZE, True, True),
    ("sum of squares", _two_squares, XRV.MINIMIZE, True, True),
    ("quicksum of squares", lambda x: tx.quicksum((x[i] - x[i + 1] + 1) ** 2 for i in range(3)),
     XRV.MINIMIZE, True, True),
    ("long sum of squares", lambda x: sum(((x[i % 4] - x[(i + 1) % 4] + i) ** 2 for i in range(200)),
                                          tx.LinExpr()), XRV.MINIMIZE, True, True),
    ("+= squares", _iadd_squares, XRV.MINIMIZE, True, True),
    ("square maximized", lambda x: (x[0] + x[1]) ** 2, XRV.MAXIMIZE, False, False),
    ("difference of squares", lambda x: (x[0] + x[1]) ** 2 - (x[0] - x[1]) ** 2, XRV.MINIMIZE, False, False),
    ("-= a square", _isub_square, XRV.MINIMIZE, False, False),
    ("negated square", lambda x: -((x[0] + x[1] - 1) ** 2), XRV.MINIMIZE, False, False),
    ("*= -1", _imul_negative, XRV.MINIMIZE, False, False),
    ("addTerms", _add_terms, XRV.MINIMIZE, False, False),
    ("product of two", lambda x: (x[0] + x[1]) * (x[0] - x[1]), XRV.MINIMIZE, False, False),
]


@pytest.mark.parametrize("name, build, sense, claimed, convex", SQUARE_CASES, ids=[c[0] for c in SQUARE_CASES])
def test_squares_of_linear_expressions(env, tmp_path, name, build, sense, claimed, convex):
    """Squares of linear expressions and their sums are solved as convex by
    construction (the log says so, the optimum is right); whatever changes
    them into something else is tested, and refused when not convex."""
    m = tx.Model(env=env)
    m.Params.NonConvex = 0
    x = m.addVars(4, lb=-5.0, ub=5.0)
    obj = build(x)
    m.setObjective(obj, sense)
    log = tmp_path / "solve.log"
    m.Params.LogFile = str(log)
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    if not convex:
        with pytest.raises(tx.TavrixError, match="not PSD"):
            m.optimize()
        m.dispose()
        return
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert ("(a sum of squares)" in log.read_text()) == claimed
    # the objective's value at the solution, and no better one at random
    # points of the box near it (a convex objective: a local optimum is the
    # optimum)
    val = obj.getValue()
    assert m.ObjVal == pytest.approx(val, abs=1e-6)
    rng = np.random.default_rng(0)
    x0 = [v.X for v in x.values()]
    for _ in range(200):
        p = np.clip(np.array(x0) + rng.normal(scale=0.5, size=4), -5, 5)
        assert _value_at(obj, x, p) >= val - 1e-6
    m.dispose()


def _value_at(expr, x, point):
    """The value of a QuadExpr at a point, term by term."""
    where = {v.index: float(p) for v, p in zip(x.values(), point)}
    total = expr.getLinExpr().getConstant()
    le = expr.getLinExpr()
    for k in range(le.size()):
        total += le.getCoeff(k) * where[le.getVar(k).index]
    for k in range(expr.size()):
        total += expr.getCoeff(k) * where[expr.getVar1(k).index] * where[expr.getVar2(k).index]
    return total


@pytest.mark.parametrize("sense", [XRV.MINIMIZE, XRV.MAXIMIZE])
def test_dense_convex_qp_is_solved_at_its_optimum(env, sense):
    """A dense Hessian of 150 columns (its convexity test in the packed
    triangle, by panels): min x'Qx + c'x, or max of its negation, over a box
    that holds the unconstrained optimum -Q^-1 c / 2, of value
    -c'Q^-1 c / 4."""
    n = 150
    rng = np.random.default_rng(3)
    F = rng.normal(0, 0.3, (n, 8))
    Q = np.round(F @ F.T / 8, 3) + 0.5 * np.eye(n)
    c = rng.uniform(-1, 1, n)
    m = tx.Model(env=env)
    x = m.addMVar(n, lb=-100, ub=100)
    s = 1 if sense == XRV.MINIMIZE else -1
    m.setObjective(s * (x @ Q @ x + c @ x), sense)
    m.optimize()
    best = -c @ np.linalg.solve(Q, c) / 4
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(s * best, rel=1e-6)
    assert np.allclose(x.X, -np.linalg.solve(Q, c) / 2, atol=1e-4)
