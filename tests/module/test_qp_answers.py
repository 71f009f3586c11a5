"""Convex QP answers the engine once got wrong: without linear rows its QP
solver reported its starting point optimal (0.0), or a bounded QP
unbounded.  Each optimum is checked against the known one, and the point
against the bounds and the objective."""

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
    assert m.Status in (XRV.UNBOUNDED, XRV.INF_OR_UNBD)
