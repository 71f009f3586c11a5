"""Callbacks that change what a solve finds, checked against answers known
independently: lazy subtour constraints on a TSP (against a dynamic
program), cover cuts on a knapsack (the optimum unchanged), a known good
solution handed in, node relaxations, stopping one objective of a
hierarchical solve; the information items of each where code on both
engines; the singular vectors of the final basis."""
import itertools
import math
import os
import random
import runpy
import sys

import numpy as np
import pytest

import tavrixpy as tx
from tavrixpy import XRV

C = XRV.Callback
EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "examples")


# ---- TSP with lazy subtour constraints ----------------------------------------------------------

def held_karp(d, n):
    """Length of the shortest tour through cities 0..n-1 (exact)."""
    best = {(1 << k, k): d[0][k] for k in range(1, n)}
    for size in range(2, n):
        for subset in itertools.combinations(range(1, n), size):
            bits = sum(1 << k for k in subset)
            for k in subset:
                prev = bits & ~(1 << k)
                best[bits, k] = min(best[prev, j] + d[j][k] for j in subset if j != k)
    full = (1 << n) - 2
    return min(best[full, k] + d[k][0] for k in range(1, n))


def test_tsp_with_lazy_subtour_constraints():
    sys.path.insert(0, EXAMPLES)
    try:
        tsp = runpy.run_path(os.path.join(EXAMPLES, "tsp_lazy.py"))
    finally:
        sys.path.remove(EXAMPLES)
    rng = random.Random(7)
    n = 12
    points = [(rng.uniform(0, 100), rng.uniform(0, 100)) for _ in range(n)]
    m, used, lazy = tsp["solve"](points)
    assert m.Status == XRV.OPTIMAL and lazy            # subtours were cut off
    # One tour through every city.
    assert len(used) == n and len(tsp["subtours"](used, n)) == 1
    d = [[math.dist(p, q) for q in points] for p in points]
    assert m.ObjVal == pytest.approx(held_karp(d, n), rel=1e-9)
    assert sum(d[i][j] for i, j in used) == pytest.approx(m.ObjVal)


def test_lazy_constraints_hold_for_solutions_found_by_heuristics(env):
    """Every solution the solve accepts meets the lazy rows, the pool included."""
    m = tx.Model(env=env)
    x = m.addVars(8, vtype=XRV.BINARY)
    m.setObjective(x.sum(), XRV.MAXIMIZE)
    m.Params.LazyConstraints = 1
    m.Params.PoolSolutions = 20

    def cb(model, where):
        if where == C.MIPSOL:
            vals = model.cbGetSolution(x)
            for i in range(7):
                if vals[i] + vals[i + 1] > 1.5:
                    model.cbLazy(x[i] + x[i + 1] <= 1)

    m.optimize(cb)
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(4)
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        xn = [x[i].Xn for i in range(8)]
        assert all(xn[i] + xn[i + 1] <= 1 + 1e-6 for i in range(7))


# ---- lazy rows that leave no point, or that come after a solution they cut off ---------------------

@pytest.mark.parametrize("open_z", [False, True], ids=["bounded", "boxed"])
@pytest.mark.parametrize("side", [-1.0, -1e6, -math.inf, "pair"])
def test_a_lazy_row_that_leaves_no_point_makes_the_model_infeasible(env, side, open_z):
    # max z, z integer in [0, 100] (or without an upper bound: the solve
    # runs in boxes); at the first solution above 50 the callback adds
    # z <= side (z >= 0: no point meets it), or the pair z <= 60, z >= 61.
    # Solutions found before the row (z = 0 from a heuristic) are no
    # answer: before, SUBOPTIMAL at z = 0, and OPTIMAL z = 100 for -inf.
    m = tx.Model(env=env)
    z = m.addVar(ub=XRV.INFINITY if open_z else 100, vtype=XRV.INTEGER)
    y = m.addVar(ub=3)
    m.addConstr(z - y <= 1000)
    m.setObjective(z, XRV.MAXIMIZE)
    m.Params.LazyConstraints = 1
    added = []

    def cb(model, where):
        if where == C.MIPSOL and model.cbGetSolution(z) > 50 and not added:
            if side == "pair":
                model.cbLazy(z <= 60)
                model.cbLazy(z >= 61)
            else:
                model.cbLazy(z <= side)
            added.append(model.cbGetSolution(z))

    m.optimize(cb)
    assert added
    assert m.Status == XRV.INFEASIBLE and m.SolCount == 0


def test_a_lazy_row_added_after_a_solution_it_cuts_off_leaves_the_answer(env):
    # max x + y over x, y integer in [0, 10], x - y in [-3, 3]; the
    # callback adds x + y <= 7 at the first solution above 7, and y <= 2
    # at the first with y > 2: the optimum is 7 at (5, 2), met by every
    # solution in the pool.
    m = tx.Model(env=env)
    x = m.addVar(ub=10, vtype=XRV.INTEGER)
    y = m.addVar(ub=10, vtype=XRV.INTEGER)
    m.addRange(x - y, -3, 3)
    m.setObjective(x + y, XRV.MAXIMIZE)
    m.Params.LazyConstraints = 1
    m.Params.PoolSolutions = 10
    rows = {"sum": (lambda vx, vy: vx + vy > 7, lambda: x + y <= 7),
            "y": (lambda vx, vy: vy > 2, lambda: y <= 2)}
    added = set()

    def cb(model, where):
        if where != C.MIPSOL:
            return
        vx, vy = model.cbGetSolution([x, y])
        for name, (broken, row) in rows.items():
            if name not in added and broken(vx, vy):
                model.cbLazy(row())
                added.add(name)

    m.optimize(cb)
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(7)
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        vx, vy = x.Xn, y.Xn
        if "sum" in added:
            assert vx + vy <= 7 + 1e-6
        if "y" in added:
            assert vy <= 2 + 1e-6


@pytest.mark.parametrize("scip", [False, True], ids=["highs", "scip"])
def test_a_stop_after_a_lazy_row_that_cuts_off_every_solution(env, scip):
    # At a node after the first solutions the callback adds a lazy row no
    # point meets and stops the solve: no solution is left to report (the
    # point check then read an empty point: SIGSEGV).
    m = tx.Model(env=env)
    w, v, cap = knapsack_data()
    x = m.addVars(len(w), vtype=XRV.BINARY)
    if scip:
        m.addQConstr(x[0] * x[1] <= 1)
    m.addConstr(tx.quicksum(wi * x[i] for i, wi in enumerate(w)) <= cap)
    m.setObjective(tx.quicksum(vi * x[i] for i, vi in enumerate(v)), XRV.MAXIMIZE)
    m.Params.LazyConstraints = 1
    # Without presolve: with its dual reductions (made before the first lazy
    # row) it solves the knapsack without a node.
    m.Params.Presolve = 0
    seen = []

    def cb(model, where):
        if where == C.MIPSOL:
            seen.append("solution")
        elif where == C.MIPNODE and seen and "row" not in seen:
            seen.append("row")
            model.cbLazy(tx.quicksum(x.values()) <= -1)
            model.terminate()

    m.optimize(cb)
    assert "row" in seen
    assert (m.Status, m.SolCount) == (XRV.INTERRUPTED, 0)


@pytest.mark.parametrize("L", [1e6, 3.88e14])
def test_a_lazy_row_holds_exactly_at_columns_near_1e15(env, L):
    # min x0 - x1 - x2 + 2 x3 - 2 x4 + 3 x5 + 2 over x0 integer and free,
    # x1 >= -1.75, x2 integer in [-L, -3], x3 binary, x4 = max(x3),
    # x5 = |x3|, x3 = 0 -> 3 x2 = 1; the lazy row x0 - x1 - 2 x3 >= 3.75,
    # added once: x3 = 0 forces x2 = 1/3, so x3 = 1 and x0 - x1 >= 5.75:
    # the optimum is 13.75 (by hand).  With x2's bound near 1e15 the boxes
    # reach columns of 1e15, where a plain sum's rounding hid the row
    # broken by 6 (OPTIMAL 8 at x0 = x1 = 3.88e15): no box passes 1e15,
    # and the answer meets the row exactly.  Without x2's far bound (a
    # relaxation) the optimum lies within it: proven.
    I = XRV.INFINITY
    m = tx.Model(env=env)
    x = [m.addVar(-I, I, vtype=XRV.INTEGER), m.addVar(-1.75, I), m.addVar(-L, -3.0, vtype=XRV.INTEGER),
         m.addVar(vtype=XRV.BINARY), m.addVar(-I, I), m.addVar(-I, I)]
    m.addGenConstrMax(x[4], [x[3]])
    m.addGenConstrAbs(x[5], x[3])
    m.addGenConstrIndicator(x[3], 0, 3.0 * x[2], XRV.EQUAL, 1.0)
    m.setObjective(tx.LinExpr([1.0, -1.0, -1.0, 2.0, -2.0, 3.0], x) + 2.0, XRV.MINIMIZE)
    m.Params.LazyConstraints = 1
    added = []

    def cb(model, where):
        if where == C.MIPSOL and not added:
            v = model.cbGetSolution(x)
            if v[0] - v[1] - 2 * v[3] < 3.75 - 1e-6:
                model.cbLazy(x[0] - x[1] - 2 * x[3] >= 3.75)
                added.append(v)

    m.optimize(cb)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(13.75, abs=1e-6)
    v = [var.X for var in x]
    assert max(abs(a) for a in v) < 1e15
    assert math.fsum([v[0], -v[1], -2 * v[3]]) >= 3.75 - 1e-6
    assert m.ObjVal == pytest.approx(13.75, abs=1e-6)
    if L == 1e6:
        assert m.Status == XRV.OPTIMAL


# ---- lazy rows as the engine takes them --------------------------------------------------------------

def lazy_row_model(env, case, a):
    """Case E: max x over x in [-1, 0], y in [0, 5e9], b binary, with the
    row 2x + a y = 1; case G: min x + 1e-10 y over x in [0, 0.5], y in
    [0, 8e9], b binary, with x + a y >= 1.  The model, its columns and the
    row as a function (made anew for each use)."""
    m = tx.Model(env=env)
    if case == "E":
        x, y = m.addVar(lb=-1, ub=0), m.addVar(ub=5e9)
        m.setObjective(x + 0 * m.addVar(vtype=XRV.BINARY), XRV.MAXIMIZE)
        return m, x, y, lambda: 2 * x + a * y == 1
    x, y = m.addVar(ub=0.5), m.addVar(ub=8e9)
    m.setObjective(x + 1e-10 * y + 0 * m.addVar(vtype=XRV.BINARY), XRV.MINIMIZE)
    return m, x, y, lambda: x + a * y >= 1


@pytest.mark.parametrize("case, a, right", [
    ("E", 4e-10, 0.0),    # y = (1 - 2x) / a: x in [-0.5, 0] feasible, x = 0 at y = 2.5e9
    ("E", 1e-10, None),   # y = (1 - 2x) / 1e-10 >= 1e10 > 5e9: no point
    ("G", 1e-10, 1.0),    # y's unit costs what it buys of the row: every x + 1e-10 y = 1 optimal
    ("G", 1e-9, 0.1),     # y = 1e9, x = 0: a unit of the row costs 0.1 through y
    ("G", 1e-8, 0.01),    # y = 1e8
])
def test_a_lazy_row_with_small_entries_is_taken_whole(env, case, a, right):
    # Each answer by hand.  Added by cbLazy, the row reached SCIP as given,
    # at the epsilon of the model without it (1e-9): case E was called
    # INFEASIBLE, case G OPTIMAL 1.3 and 0.65.  It goes lifted now, and a
    # run whose epsilon does not take it is made again with the row in its
    # model.  At 1e-8 nothing is lifted: SCIP's LP over the row added
    # during its search stopped at the incumbent, 0.65 (0.575), and only the
    # single-column check, now made on the lazy route too, finds the point
    # that starts the solve again.
    m, x, y, row = lazy_row_model(env, case, a)
    m.Params.LazyConstraints = 1
    added = []

    def cb(model, where):
        if where == C.MIPSOL and not added:
            xv, yv = model.cbGetSolution([x, y])
            lhs = (2 if case == "E" else 1) * xv + a * yv
            if (abs(lhs - 1) if case == "E" else 1 - lhs) > 1e-6:
                model.cbLazy(row())
                added.append((xv, yv))

    m.optimize(cb)
    assert added
    if right is None:
        assert m.Status == XRV.INFEASIBLE
        return
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(right, abs=1e-6)
    lhs = (2 if case == "E" else 1) * x.X + a * y.X
    assert lhs == pytest.approx(1, abs=1e-6) if case == "E" else lhs >= 1 - 1e-6


@pytest.mark.parametrize("adds, dual_reductions", [(False, 1), (True, 1), (False, 0), (True, 0)])
def test_dual_reductions_only_before_the_first_lazy_row(env, tmp_path, adds, dual_reductions):
    # min -x/2 - y + z/10 over x, y in [0, 3] and a binary z with y + z <= 3:
    # SCIP's presolve fixes the columns by their costs (dual reductions).  A
    # callback that adds nothing leaves it that: one run, as SCIP alone, and
    # the optimum -4.5 at (3, 3, 0).  The lazy row x + y <= 1.5, added
    # where a candidate breaks it, ends such a run (which answered OPTIMAL
    # -0.75 at (1.5, 0, 0), a point of its heuristics before presolve:
    # every point its presolve left broke the row); the next makes none:
    # -1.5 at (0, 1.5, 0), by hand.  DualReductions 0 makes none at all.
    m = tx.Model(env=env)
    x, y, z = m.addVar(ub=3), m.addVar(ub=3), m.addVar(vtype=XRV.BINARY)
    m.addConstr(y + z <= 3)
    m.setObjective(-0.5 * x - y + 0.1 * z)
    m.Params.LazyConstraints = 1
    m.Params.DualReductions = dual_reductions
    log = tmp_path / "solve.log"
    m.Params.OutputFlag, m.Params.LogToConsole, m.Params.LogFile = 1, 0, str(log)
    deleted = []

    def cb(model, where):
        if where == C.PRESOLVE:
            deleted.append(model.cbGet(C.PRE_COLDEL))
        elif where == C.MIPSOL and adds:
            xv, yv = model.cbGetSolution([x, y])
            if xv + yv > 1.5 + 1e-6:
                model.cbLazy(x + y <= 1.5)

    m.optimize(cb)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-1.5 if adds else -4.5, abs=1e-9)
    assert (x.X, y.X, z.X) == pytest.approx((0.0, 1.5, 0.0) if adds else (3.0, 3.0, 0.0), abs=1e-9)
    rerun = "added a lazy constraint in a run that made dual reductions: solving again without them" in log.read_text()
    assert rerun == (adds and dual_reductions == 1)
    if not adds:
        assert (max(deleted, default=0) > 0) == (dual_reductions == 1)


def test_no_dual_reductions_where_every_column_is_held_both_ways(env, tmp_path):
    # An assignment of 3 x 3 binaries (every column in two equations): dual
    # reductions have no room, and the run with the callback's lazy rows is
    # the first.  The callback cuts off each of the first three assignments
    # it is shown; the optimum is the best of the others (enumeration).
    cost = [[4, 1, 3], [2, 0, 5], [3, 2, 2]]
    m = tx.Model(env=env)
    x = m.addVars(3, 3, vtype=XRV.BINARY)
    m.addConstrs(x.sum(i, "*") == 1 for i in range(3))
    m.addConstrs(x.sum("*", j) == 1 for j in range(3))
    m.setObjective(tx.quicksum(cost[i][j] * x[i, j] for i in range(3) for j in range(3)))
    m.Params.LazyConstraints = 1
    log = tmp_path / "solve.log"
    m.Params.OutputFlag, m.Params.LogToConsole, m.Params.LogFile = 1, 0, str(log)
    cut = []

    def cb(model, where):
        if where == C.MIPSOL and len(cut) < 3:
            v = model.cbGetSolution(x)
            perm = tuple(next(j for j in range(3) if v[i, j] > 0.5) for i in range(3))
            if perm not in cut:
                cut.append(perm)
                model.cbLazy(tx.quicksum(x[i, perm[i]] for i in range(3)) <= 2)

    m.optimize(cb)
    assert cut
    rest = [p for p in itertools.permutations(range(3)) if p not in cut]
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == min(sum(cost[i][p[i]] for i in range(3)) for p in rest)
    assert "dual reductions" not in log.read_text()


@pytest.mark.parametrize("c, status, objval", [
    (16201.5, XRV.UNBOUNDED, None),     # falls 1 a unit along the equation as x2 -> -inf
    (16150.5, XRV.UNBOUNDED, None),     # falls 50 a unit as x2 -> +inf
    (16200.5, XRV.OPTIMAL, 24290.75),   # flat along it: x0 = 5 and x1 - 2 x2 = -3, by hand
])
def test_a_lazy_equation_along_an_unbounded_chain(env, c, status, objval):
    # min -2 x0 - 8100.25 x1 + c x2 over x0 in [0, 5], free x1, x2, with
    # the equation x1 - 2 x2 = -3 given by the callback as two rows: along
    # it the objective moves by c - 16200.5 a unit of x2.  The run made
    # again with the equation in its model reached the LP's ray, whose end
    # (0, -1e20, -1e98) broke the equation as SCIP's infinity has it: the
    # callback was shown it, added the rows again, and the search never
    # ended (235,000 calls in 11 s).  No callback sees a value at the
    # engine's infinity.
    m = tx.Model(env=env)
    x0 = m.addVar(ub=5)
    x1, x2 = m.addVar(lb=-XRV.INFINITY), m.addVar(lb=-XRV.INFINITY)
    m.addConstr(2 * x0 >= -1)
    m.setObjective(-2 * x0 - 8100.25 * x1 + c * x2)
    m.Params.LazyConstraints = 1
    seen = []

    def cb(model, where):
        if where == C.MIPSOL:
            v = model.cbGetSolution([x0, x1, x2])
            seen.append(max(map(abs, v + [model.cbGet(C.MIPSOL_OBJ)])))
            if len(seen) > 1000:
                model.terminate()
            elif abs(v[1] - 2 * v[2] + 3) > 1e-6 * (1 + abs(v[1])):
                model.cbLazy(x1 - 2 * x2 >= -3)
                model.cbLazy(x1 - 2 * x2 <= -3)

    m.optimize(cb)
    assert len(seen) <= 1000 and max(seen) < 1e20
    assert m.Status == status
    if objval is not None:
        assert m.ObjVal == pytest.approx(objval, abs=1e-6)
        assert x0.X == pytest.approx(5.0) and x1.X - 2 * x2.X == pytest.approx(-3.0, abs=1e-6)


def test_a_lazy_row_the_model_holds_changes_nothing(env, tmp_path):
    # The callback adds the model's own row at every candidate: the run
    # that makes dual reductions goes on (a row the model holds cuts off
    # nothing they could have), and the row is not added again and again.
    # min -x/2 - y + z/10 over x, y in [0, 3], a binary z, y + z <= 3,
    # x + y <= 4: -3.5 at x = 1, y = 3 or any point with x + y = 4,
    # y = 3 (by hand: y is worth more).
    m = tx.Model(env=env)
    x, y, z = m.addVar(ub=3), m.addVar(ub=3), m.addVar(vtype=XRV.BINARY)
    m.addConstr(y + z <= 3)
    m.addConstr(x + y <= 4)
    m.setObjective(-0.5 * x - y + 0.1 * z)
    m.Params.LazyConstraints = 1
    log = tmp_path / "solve.log"
    m.Params.OutputFlag, m.Params.LogToConsole, m.Params.LogFile = 1, 0, str(log)
    calls = []

    def cb(model, where):
        if where == C.MIPSOL:
            calls.append(1)
            model.cbLazy(x + y <= 4)

    m.optimize(cb)
    assert calls
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(-3.5, abs=1e-9)
    assert (x.X, y.X, z.X) == pytest.approx((1.0, 3.0, 0.0), abs=1e-9)
    assert "dual reductions" not in log.read_text()


def test_a_lazy_row_of_the_first_run_is_in_the_model_of_the_next(env, tmp_path):
    # Case E at a = 4e-10: the row's entry lies below the epsilon of the run
    # it is added in; that run's answer is void, and the next starts with
    # the row, lifted, under an epsilon below it.  (Without dual reductions
    # from the start: a run that makes them ends at the first lazy row.)
    m, x, y, row = lazy_row_model(env, "E", 4e-10)
    m.Params.LazyConstraints = 1
    m.Params.DualReductions = 0
    log = tmp_path / "solve.log"
    m.Params.OutputFlag, m.Params.LogToConsole, m.Params.LogFile = 1, 0, str(log)
    done = []

    def cb(model, where):
        if where == C.MIPSOL and not done:
            model.cbLazy(row())
            done.append(1)

    m.optimize(cb)
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(0.0, abs=1e-6)
    text = log.read_text()
    assert "does not take as it would in the model: solving again with it in the model" in text
    assert "dual reductions" not in text


@pytest.mark.parametrize("stop_at_gap", [False, True], ids=["adds", "stops"])
def test_a_run_made_again_shows_the_callback_no_bound_of_the_run_it_voids(env, tmp_path, stop_at_gap):
    # min 2.35 x0 + 4.72 x1 + 1.82 x2 + 2.65 x3 + 2.86e-10 y, x integer in
    # [0, 5], y in [0, 1e9], 2 x0 + x1 + x2 + x3 <= 8, and two lazy rows
    # whose entries on y lie below the epsilon of the run they are added
    # in: optimum 4.7 at x0 = 2, y = 0 (by hand).  That run solves another
    # model from there and is made again; it showed the callback its bound
    # of 4.986, and a callback that stops once its gap closes stopped there
    # (INTERRUPTED at 4.986).  Every bound the callback sees is the model's.
    c, A, e, b = [2.35, 4.72, 1.82, 2.65], [[2, 1, 1, 3], [2, 1, 0, 2]], [1.27e-10, 8.31e-10], [3, 4]
    m = tx.Model(env=env)
    x = [m.addVar(ub=5, vtype=XRV.INTEGER) for _ in range(4)]
    y = m.addVar(ub=1e9)
    m.addConstr(2 * x[0] + x[1] + x[2] + x[3] <= 8)
    m.setObjective(tx.quicksum(c[j] * x[j] for j in range(4)) + 2.86e-10 * y)
    m.Params.LazyConstraints = 1
    # Without dual reductions the first run goes on past the first lazy row
    # (with them, that row ends it at once, before any bound).
    m.Params.DualReductions = 0
    log = tmp_path / "solve.log"
    m.Params.OutputFlag, m.Params.LogToConsole, m.Params.LogFile = 1, 0, str(log)
    bounds = []

    def cb(model, where):
        if where == C.MIPSOL:
            bounds.append(model.cbGet(C.MIPSOL_OBJBND))
            v = model.cbGetSolution(x + [y])
            for i in range(2):
                if sum(A[i][j] * v[j] for j in range(4)) + e[i] * v[4] < b[i] - 1e-9:
                    model.cbLazy(tx.quicksum(A[i][j] * x[j] for j in range(4)) + e[i] * y >= b[i])
        elif where == C.MIP:
            best, bound = model.cbGet(C.MIP_OBJBST), model.cbGet(C.MIP_OBJBND)
            bounds.append(bound)
            if stop_at_gap and best - bound <= 1e-9:
                model.terminate()

    m.optimize(cb)
    assert "solving again with it in the model" in log.read_text()
    assert bounds and max(bounds) <= 4.7 + 1e-9, bounds
    assert m.Status == XRV.OPTIMAL or (stop_at_gap and m.Status == XRV.INTERRUPTED)
    assert m.ObjVal == pytest.approx(4.7, abs=1e-9)
    assert [v.X for v in x] == pytest.approx([2, 0, 0, 0], abs=1e-6) and y.X == pytest.approx(0, abs=1e-3)


@pytest.mark.parametrize("where", [C.MIPSOL, C.MIPNODE])
@pytest.mark.parametrize("case, right, again", [
    # 0.1 x + 5e-10 y >= 0.2 over y in [0, 4e8] reaches SCIP times 8, every
    # entry above the run's epsilon (1e-9): x = 0 at y = 4e8, in one run.
    ("lifted", 26.0, False),
    # 0.1 x + 2e-10 y <= 6e8 + 0.5 over x in [6e9, 7e9], y in [0, 5e9]: its
    # side holds the lift back, and y's entry, at the run's epsilon, went:
    # OPTIMAL 76 at y = 5e9, which breaks the row by 0.5.  y <= 2.5e9.
    ("held back", 51.0, True),
])
def test_a_lazy_row_is_judged_as_the_engine_gets_it(env, tmp_path, where, case, right, again):
    # Beside max of a knapsack (26, by enumeration: items 1, 2 and 4, or 3
    # and 5); the row is added at the first candidate or node.  A run made
    # again for a row it took whole is time lost; one that kept a row
    # without an entry that matters answered another model.
    m = tx.Model(env=env)
    w, v = [3, 5, 7, 11, 13], [4, 7, 9, 15, 17]
    z = [m.addVar(vtype=XRV.BINARY) for _ in w]
    m.addConstr(tx.quicksum(a * b for a, b in zip(w, z)) <= 20)
    knapsack = tx.quicksum(a * b for a, b in zip(v, z))
    if case == "lifted":
        x, y = m.addVar(ub=10), m.addVar(ub=4e8)
        m.setObjective(knapsack - x, XRV.MAXIMIZE)
        a, lo, up = (0.1, 5e-10), 0.2, XRV.INFINITY
    else:
        x, y = m.addVar(lb=6e9, ub=7e9), m.addVar(ub=5e9)
        m.setObjective(knapsack + 1e-8 * y, XRV.MAXIMIZE)
        a, lo, up = (0.1, 2e-10), -XRV.INFINITY, 6e8 + 0.5
    m.Params.LazyConstraints = 1
    # Without dual reductions the run goes on past its first lazy row (with
    # them, that row ends it at once, whatever its entries).
    m.Params.DualReductions = 0
    log = tmp_path / "solve.log"
    m.Params.OutputFlag, m.Params.LogToConsole, m.Params.LogFile = 1, 0, str(log)
    added = []

    def cb(model, w_):
        if w_ == where and not added:
            row = a[0] * x + a[1] * y
            model.cbLazy(row >= lo if case == "lifted" else row <= up)
            added.append(1)

    m.optimize(cb)
    assert added
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(right, abs=1e-6)
    act = math.fsum([a[0] * x.X, a[1] * y.X])
    assert lo - 1e-6 <= act <= up + 1e-6
    assert ("solving again with it in the model" in log.read_text()) == again

@pytest.mark.parametrize("where", [C.MIPSOL, C.MIPNODE])
def test_a_lazy_row_below_every_threshold_starts_the_next_run_lifted(env, where):
    # min x - (the knapsack above, 26) over x in [0, 1], y in [0, 5e9],
    # with the lazy row x + 1e-13 y >= 1: y = 5e9 gives it 5e-4, so x =
    # 0.9995 and the optimum is -25.0005, by hand.  Its run is made again
    # with the row in its model (1e-13 of its largest entry matters), where
    # no engine threshold reaches 1e-13: it starts lifted (times 2^15).  As
    # given, the next run lost y's entry: SUBOPTIMAL -25 at x = 1.
    m = tx.Model(env=env)
    x, y = m.addVar(ub=1), m.addVar(ub=5e9)
    w, v = [3, 5, 7, 11, 13], [4, 7, 9, 15, 17]
    z = [m.addVar(vtype=XRV.BINARY) for _ in w]
    m.addConstr(tx.quicksum(a * b for a, b in zip(w, z)) <= 20)
    m.setObjective(x - tx.quicksum(a * b for a, b in zip(v, z)), XRV.MINIMIZE)
    m.Params.LazyConstraints = 1
    added = []

    def cb(model, w_):
        if w_ == where and not added:
            model.cbLazy(x + 1e-13 * y >= 1)
            added.append(1)

    m.optimize(cb)
    assert added
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-25.0005, abs=1e-6)
    assert math.fsum([x.X, 1e-13 * y.X]) >= 1 - 1e-6

@pytest.mark.parametrize("presolve", [-1, 0])
def test_a_lazy_row_whose_small_entry_decides_the_optimum(env, presolve):
    # max 3 x4 - x1 with x4 - 3 x3 <= -4 (x4 = 4 at best), and the lazy row
    # 9.79e-12 x0 + x1 >= 0.305 over x0 in [0, 2.94e11]: x0 = 3.12e10 meets
    # it at x1 = 0, so the optimum is 12.  Beside a row whose entry of
    # 7.83e-13 set the run up, the row added at the first candidate left
    # x1 at 0.305 (OPTIMAL 11.695): x0's price through it, 9.8e-12, is
    # within the LP's dual tolerance, and its warm start did not move x0.
    m = tx.Model(env=env)
    x0, x1, x3, x4 = m.addVar(ub=2.94e11), m.addVar(), m.addVar(ub=10), m.addVar(ub=4)
    x2 = m.addVar(lb=-XRV.INFINITY)
    m.addConstr(7.83e-13 * x2 >= 3.03e-4)
    m.addConstr(x4 - 3 * x3 <= -4)
    m.setObjective(3 * x4 - x1, XRV.MAXIMIZE)
    m.Params.LazyConstraints = 1
    m.Params.Presolve = presolve
    added = []

    def cb(model, where):
        if where == C.MIPSOL and not added:
            a, b = model.cbGetSolution([x0, x1])
            if 9.79e-12 * a + b < 0.305 - 1e-6:
                model.cbLazy(9.79e-12 * x0 + x1 >= 0.305)
                added.append(1)

    m.optimize(cb)
    assert added
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(12.0, abs=1e-6)
    assert 9.79e-12 * x0.X + x1.X >= 0.305 - 1e-6


def test_a_far_bounded_milp_on_the_lazy_route(env):
    # max c'x over five integer columns in [0, 10] and x5, x6 in [0, 1e10],
    # [0, 1e9] with entries of 1e-10 to 3e-13 and costs of -2.2e-11 on them:
    # the optimum 13.8293327423 at x = (0, 8, 0, 3, 10, 0, 0) (by hand: the
    # rows at that point are -35.359 <= -34.778, 48.791 >= 47.664,
    # 30.047 >= 17.335, 16.727 >= 5.998; checked in fractions and by both
    # engines alone).  With LazyConstraints 1 and a callback that adds
    # nothing, SCIP's reduced-cost fixing over the columns of 1e10 cut it
    # off (OPTIMAL 13.769039 with a gap of 0); the plain route was right.
    A = [[-3.9565292156507588, -3.0118783643626554, 0.0, 0.0, -1.1264320374517847, -1e-10, -1e-11],
         [-3.042828678661676, 4.882388044256892, 4.458374076399009, -4.149396871677112, 2.2179867407041525, 1e-12,
          1e-11],
         [-3.7202757251922742, 3.75588532965325, -1.0411345062964448, 0.0, 0.0, 0.0, 3e-13],
         [1.4071417012982117, 2.0909392578160793, -2.681561657609722, 0.0, 0.0, 0.0, 0.0]]
    b = [-34.77844073813438, 47.66372133398506, 17.335042474275486, 5.9975832243797]
    sense = ["<", ">", ">", ">"]
    c = [-4.4474923998992475, -4.195913760645534, -0.4585008662600849, 0.39820686373584824, 4.6202022236290805,
         -2.2253194966777244e-11, -2.2735099188130102e-11]
    ub = [10.0] * 5 + [1e10, 1e9]
    for lazy in (1, 0):
        m = tx.Model(env=env)
        x = [m.addVar(ub=ub[j], obj=c[j], vtype=XRV.INTEGER if j < 5 else XRV.CONTINUOUS) for j in range(7)]
        for i in range(4):
            m.addLConstr(tx.LinExpr([v for v in A[i] if v], [x[j] for j in range(7) if A[i][j]]), sense[i], b[i])
        m.ModelSense = XRV.MAXIMIZE
        m.Params.LazyConstraints = lazy
        m.optimize(lambda model, where: None)
        assert m.Status == XRV.OPTIMAL
        assert m.ObjVal == pytest.approx(13.8293327423, abs=1e-8)
        assert [round(v.X) for v in x[:5]] == [0, 8, 0, 3, 10]


@pytest.mark.parametrize("route", ["default", "lazy", "scip"])
def test_cuts_and_fixings_left_out_over_columns_bounded_at_1e10(env, monkeypatch, route):
    # The same shape: max c'x over five integer columns in [0, 10], x5 in
    # [0, 1e10] and x6 in [0, 1e9] with entries of 1e-10 to 3e-13 and costs
    # of about -2e-11.  The optimum 45.808854035967855 at (10, 4, 8, 8, 6,
    # 0, 0), the rows there 45.865 <= 46.375, -33.404 <= -32.790,
    # -9.999 >= -10.307, -58.879 >= -60.140 (every integer point
    # enumerated, x5 and x6 by an exact LP in fractions).  With SCIP's
    # Gomory and aggregation cuts and its reduced-cost fixing at such
    # bounds, every route answered OPTIMAL 44.357 (it went to SCIP on each:
    # its data reach 1e10); 10 of 3,000 such models were wrong without that
    # rule.
    A = [[-4.041626915231959, 1.0512385774118806, 4.146223207791904, 3.6469595543448126, 3.288422184314298, 1e-12,
          1e-11],
         [0.0, 0.48216296797246283, -0.8780179177543186, -0.856813543577136, -3.575646952610525, -1e-10, 1e-10],
         [1.60880825947305, 2.2526415067422683, 0.0, -1.1271668307912739, -4.346711839575239, 3e-13, 3e-13],
         [-1.2792003237350924, -4.062330706529577, -2.5079204219897733, -3.495174579432784, 3.031133195798107,
          -1e-11, -1e-10]]
    b = [46.37490270716809, -32.79028783096955, -10.307254899892456, -60.13955407795251]
    sense = ["<", "<", ">", ">"]
    c = [1.311174144593501, -3.08408645708081, 0.3310450304843835, 4.302889318111525, 1.3269972715981364,
         -1.803578409798856e-11, -2.309531931181825e-11]
    ub = [10.0] * 5 + [1e10, 1e9]
    if route == "scip":
        monkeypatch.setenv("TAVRIX_TEST_ENGINE", "SCIP")
    m = tx.Model(env=env)
    x = [m.addVar(ub=ub[j], obj=c[j], vtype=XRV.INTEGER if j < 5 else XRV.CONTINUOUS) for j in range(7)]
    for i in range(4):
        m.addLConstr(tx.LinExpr([v for v in A[i] if v], [x[j] for j in range(7) if A[i][j]]), sense[i], b[i])
    m.ModelSense = XRV.MAXIMIZE
    m.Params.MIPGap = 0
    if route == "lazy":
        m.Params.LazyConstraints = 1
        m.optimize(lambda model, where: None)
    else:
        m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(45.808854035967855, abs=1e-6)
    assert [round(v.X) for v in x[:5]] == [10, 4, 8, 8, 6]

def far_equation_model(env, row):
    # max -6.26e-7 x0 - 2 x1 - 4 x2 - 4 x3 over x0, x1 free, x2, x3 in
    # [0, 4]: x1 <= 3, 1000 x1 >= -489, x1 >= 0, 3 x2 + x3 >= 4, with
    # `row` the equation 1e9 x1 + 3.12e-10 x0 = 0 as an ordinary row;
    # LazyConstraints 1.  x1 = 3.12e-19 (-x0): x0 goes to -3 / 3.12e-19, the
    # objective to 6.02e12 (x2 = 4/3), far beyond what the tolerances hold;
    # the model holds every point with x0 <= 0.
    I = XRV.INFINITY
    m = tx.Model(env=env)
    x0, x1, x2, x3 = m.addVar(-I, I), m.addVar(-I, I), m.addVar(ub=4), m.addVar(ub=4)
    m.addConstr(x1 <= 3)
    m.addConstr(1000 * x1 >= -489)
    m.addConstr(x1 >= 0)
    m.addConstr(3 * x2 + x3 >= 4)
    if row:
        m.addConstr(1e9 * x1 + 3.12e-10 * x0 == 0)
    m.setObjective(-6.26e-7 * x0 - 2 * x1 - 4 * x2 - 4 * x3, XRV.MAXIMIZE)
    m.Params.LazyConstraints = 1
    return m, x0, x1


def test_an_equation_that_opens_a_column_far_on_the_lazy_route(env):
    # The equation an ordinary row and a callback that adds nothing (SCIP's
    # route): the first box leaves the row's entry of 3.12e-10 out of its
    # size, and its interior optimum -5.333 was taken for the model's
    # (OPTIMAL); the optimum is 6.02e12.
    m, _, _ = far_equation_model(env, True)
    m.optimize(lambda model, where: None)
    assert m.Status != XRV.OPTIMAL or m.ObjVal == pytest.approx(6.019230769e12, rel=1e-6)
    assert m.Status in (XRV.OPTIMAL, XRV.SUBOPTIMAL, XRV.NUMERIC)


def test_a_lazy_equation_that_opens_a_column_far(env):
    # The equation added lazily: the boxes over x0 grew from the store's
    # reach alone, and the box of 1e4 was taken for the optimum, OPTIMAL
    # -5.333.  They read the lazy rows' reach now, and the answer says what
    # is known.
    m, x0, x1 = far_equation_model(env, False)
    added = []

    def cb(model, where):
        if where == C.MIPSOL and not added:
            v0, v1 = model.cbGetSolution([x0, x1])
            if abs(1e9 * v1 + 3.12e-10 * v0) > 1e-6:
                model.cbLazy(1e9 * x1 + 3.12e-10 * x0 == 0)
                added.append(1)

    m.optimize(cb)
    assert m.Status != XRV.OPTIMAL or m.ObjVal > 6e12
    if m.SolCount:
        assert m.ObjVal > -5.3333334
        assert abs(1e9 * x1.X + 3.12e-10 * x0.X) <= 1e-6 * (1 + abs(3.12e-10 * x0.X))


# ---- limits of a boxed solve keep what it found -------------------------------------------------------

def boxed_market_split(env):
    """A market-split MIP whose slacks have no upper bound, on SCIP's
    lazy route (a callback that adds nothing): solved in boxes, with a
    feasible completion for every choice of binaries."""
    m = tx.Model(env=env)
    rng = random.Random(1)
    xs = m.addVars(30, vtype=XRV.BINARY)
    s = m.addVars(8)
    for i in range(4):
        a = [rng.randint(0, 99) for _ in range(30)]
        m.addConstr(tx.quicksum(a[j] * xs[j] for j in range(30)) + s[2 * i] - s[2 * i + 1] == sum(a) // 2)
    m.setObjective(s.sum())
    m.Params.LazyConstraints = 1
    m.Params.TimeLimit = 60
    return m, xs, s


@pytest.mark.parametrize("param, value, status", [
    ("SolutionLimit", 1, XRV.SOLUTION_LIMIT),
    ("NodeLimit", 50, XRV.NODE_LIMIT),
    ("Terminate", None, XRV.INTERRUPTED),
])
def test_a_boxed_solve_stopped_keeps_the_solutions_it_found(env, param, value, status):
    # Before, every limit of a boxed solve dropped what its boxes had found
    # (SolCount 0 after the callback was shown 74 incumbents).
    m, xs, s = boxed_market_split(env)
    seen = []

    def cb(model, where):
        if where == C.MIPSOL:
            seen.append(model.cbGet(C.MIPSOL_OBJ))
            if param == "Terminate":
                model.terminate()

    if value is not None:
        m.setParam(param, value)
    m.optimize(cb)
    assert m.Status == status
    assert seen and m.SolCount >= 1
    # The best solution found is the answer, and every pool solution is a
    # point of the model.
    assert m.ObjVal == pytest.approx(min(seen), rel=1e-9)
    objs = []
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        for c in m.getConstrs():
            row = m.getRow(c)
            act = math.fsum(row.getCoeff(t) * row.getVar(t).Xn for t in range(row.size()))
            assert act == pytest.approx(c.RHS, abs=1e-6)
        assert all(v.Xn >= -1e-9 for v in s.values())
        assert all(abs(v.Xn - round(v.Xn)) <= 1e-6 for v in xs.values())
        objs.append(m.PoolObjVal)
    assert objs == sorted(objs)


# ---- knapsack with cover cuts ------------------------------------------------------------------------

def knapsack_data(n=30, seed=3):
    rng = random.Random(seed)
    w = [rng.randint(10, 40) for _ in range(n)]
    v = [wi + rng.randint(-5, 10) for wi in w]
    return w, v, sum(w) // 2


def knapsack_dp(w, v, cap):
    best = [0] * (cap + 1)
    for wi, vi in zip(w, v):
        for c in range(cap, wi - 1, -1):
            best[c] = max(best[c], best[c - wi] + vi)
    return best[cap]


def test_cover_cuts_leave_the_optimum(env):
    w, v, cap = knapsack_data()
    n = len(w)
    m = tx.Model(env=env)
    x = m.addVars(n, vtype=XRV.BINARY)
    m.addConstr(tx.quicksum(w[i] * x[i] for i in range(n)) <= cap)
    m.setObjective(tx.quicksum(v[i] * x[i] for i in range(n)), XRV.MAXIMIZE)
    m.Params.PreCrush = 1
    m.Params.Presolve = 0                  # presolve alone would solve a knapsack
    cuts, rels = [], []

    def cb(model, where):
        if where != C.MIPNODE or model.cbGet(C.MIPNODE_STATUS) != XRV.OPTIMAL:
            return
        rel = model.cbGetNodeRel(x)
        rels.append(rel)
        # A cover: items taken by decreasing relaxation value until they
        # no longer fit; at most |cover| - 1 of them fit together.
        cover, weight = [], 0
        for i in sorted(range(n), key=lambda i: -rel[i]):
            cover.append(i)
            weight += w[i]
            if weight > cap:
                break
        if weight > cap and sum(rel[i] for i in cover) > len(cover) - 1 + 1e-6:
            model.cbCut(tx.quicksum(x[i] for i in cover) <= len(cover) - 1)
            cuts.append(cover)

    m.optimize(cb)
    assert cuts, "no cover cut was violated"
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(knapsack_dp(w, v, cap))
    assert all(0 - 1e-6 <= r[i] <= 1 + 1e-6 for r in rels for i in range(n))


def test_node_relaxations_lie_within_bounds(env):
    rng = random.Random(11)
    m = tx.Model(env=env)
    lb = [rng.randint(-5, 0) for _ in range(10)]
    ub = [rng.randint(1, 6) for _ in range(10)]
    x = m.addVars(10, lb=lb, ub=ub, vtype=XRV.INTEGER)
    y = m.addMVar(3, lb=-2, ub=2.5)
    for k in range(6):
        m.addConstr(tx.quicksum(rng.randint(-4, 7) * x[i] for i in range(10)) + y[k % 3] <= rng.randint(3, 15))
    m.setObjective(tx.quicksum(rng.randint(1, 9) * x[i] for i in range(10)) + y.sum(), XRV.MAXIMIZE)
    m.Params.PreCrush = 1
    seen = []

    def cb(model, where):
        if where == C.MIPNODE:
            seen.append((model.cbGetNodeRel(x), model.cbGetNodeRel(y), model.cbGet(C.MIPNODE_OBJBND),
                         model.cbGet(C.MIPNODE_BRVAR)))

    m.optimize(cb)
    assert seen and m.Status == XRV.OPTIMAL
    for xr, yr, bound, brvar in seen:
        assert all(lb[i] - 1e-6 <= xr[i] <= ub[i] + 1e-6 for i in range(10))
        assert isinstance(yr, np.ndarray) and np.all((yr >= -2 - 1e-6) & (yr <= 2.5 + 1e-6))
        assert bound >= m.ObjVal - 1e-6                # a bound of a maximization
        assert -1 <= brvar < m.NumVars
    assert seen[0][3] == -1                            # the root: no branching yet


# ---- a known good solution handed in ------------------------------------------------------------------

@pytest.mark.parametrize("scip", [False, True], ids=["highs", "scip"])
def test_known_solution_is_the_first_incumbent(env, scip):
    w, v, cap = knapsack_data(n=40, seed=5)
    n = len(w)
    opt = knapsack_dp(w, v, cap)
    # The optimal selection, from the dynamic program's table.
    best = [[0] * (cap + 1) for _ in range(n + 1)]
    for i in range(n):
        for c in range(cap + 1):
            best[i + 1][c] = best[i][c]
            if w[i] <= c:
                best[i + 1][c] = max(best[i + 1][c], best[i][c - w[i]] + v[i])
    take, c = [0] * n, cap
    for i in range(n - 1, -1, -1):
        if best[i + 1][c] != best[i][c]:
            take[i], c = 1, c - w[i]
    m = tx.Model(env=env)
    x = m.addVars(n, vtype=XRV.BINARY)
    m.addConstr(tx.quicksum(w[i] * x[i] for i in range(n)) <= cap)
    m.setObjective(tx.quicksum(v[i] * x[i] for i in range(n)), XRV.MAXIMIZE)
    m.Params.Heuristics = 0
    if scip:
        m.Params.PreCrush = 1
        m.Params.Presolve = 0              # presolve alone would solve a knapsack
    got = {}

    def cb(model, where):
        if where in (C.MIP, C.MIPNODE) and "handed" not in got:
            model.cbSetSolution(x, dict(enumerate(take)))
            got["handed"] = model.cbUseSolution()
        elif where == C.MIPSOL and "first" not in got:
            got["first"] = (model.cbGet(C.MIPSOL_OBJ), model.cbGet(C.MIPSOL_SOLCNT))
            model.terminate()

    m.optimize(cb)
    assert got["handed"] == pytest.approx(opt)
    assert got["first"][0] == pytest.approx(opt) and got["first"][1] >= 1
    assert m.SolCount >= 1 and m.ObjVal == pytest.approx(opt)


# ---- stopping one objective of a hierarchical solve -------------------------------------------------

def test_stop_one_objective_moves_on_to_the_next(env):
    rng = random.Random(4)
    n = 80
    w = [rng.randint(5, 30) for _ in range(n)]
    v = [rng.randint(5, 30) for _ in range(n)]
    u = [rng.randint(0, 9) for _ in range(n)]

    def build():
        m = tx.Model(env=env)
        x = m.addVars(n, vtype=XRV.BINARY)
        m.addConstr(tx.quicksum(w[i] * x[i] for i in range(n)) <= 400)
        m.ModelSense = XRV.MAXIMIZE
        m.setObjectiveN(tx.quicksum(v[i] * x[i] for i in range(n)), 0, priority=2)
        m.setObjectiveN(tx.quicksum(u[i] * x[i] for i in range(n)), 1, priority=1)
        return m, x

    plain, _ = build()
    plain.optimize()
    m, x = build()
    passes = []

    def cb(model, where):
        if where == C.MIPSOL and not passes:
            model.cbStopOneMultiObj(0)
        elif where == C.MULTIOBJ:
            sol = model.cbGetSolution(x)
            passes.append((model.cbGet(C.MULTIOBJ_OBJCNT), model.cbGet(C.MULTIOBJ_SOLCNT),
                           sum(v[i] * sol[i] for i in range(n))))

    m.optimize(cb)
    assert [p[0] for p in passes] == [1, 2] and passes[1][1] >= passes[0][1] >= 1
    first = passes[0][2]
    assert first < plain.ObjVal                        # objective 0 was stopped short
    assert m.Status == XRV.OPTIMAL
    xs = [x[i].X for i in range(n)]
    assert sum(v[i] * xs[i] for i in range(n)) >= first - 1e-6
    # The second pass is optimal given the first one's value.
    ref = tx.Model(env=env)
    y = ref.addVars(n, vtype=XRV.BINARY)
    ref.addConstr(tx.quicksum(w[i] * y[i] for i in range(n)) <= 400)
    ref.addConstr(tx.quicksum(v[i] * y[i] for i in range(n)) >= first - 1e-6)
    ref.setObjective(tx.quicksum(u[i] * y[i] for i in range(n)), XRV.MAXIMIZE)
    ref.optimize()
    assert sum(u[i] * xs[i] for i in range(n)) == pytest.approx(ref.ObjVal)


# ---- information items ------------------------------------------------------------------------------------

GROUPS = {w: [n for n in dir(C) if n.isupper() and n not in ("RUNTIME", "WORK") and getattr(C, n) >= 1000
              and getattr(C, n) // 1000 == w and n not in ("MIPSOL_SOL", "MIPNODE_REL", "MULTIOBJ_SOL")]
          for w in range(10)}
INT_ITEMS = {"PRE_COLDEL", "PRE_ROWDEL", "PRE_SENCHG", "PRE_BNDCHG", "PRE_COECHG", "SPX_ISPERT",
             "MIP_SOLCNT", "MIP_CUTCNT", "MIP_OPENSCENARIOS", "MIP_PHASE", "MIPSOL_SOLCNT",
             "MIPSOL_OPENSCENARIOS", "MIPSOL_PHASE", "MIPNODE_STATUS", "MIPNODE_SOLCNT", "MIPNODE_BRVAR",
             "MIPNODE_OPENSCENARIOS", "MIPNODE_PHASE", "BARRIER_ITRCNT", "MULTIOBJ_OBJCNT", "MULTIOBJ_SOLCNT",
             "IIS_CONSTRMIN", "IIS_CONSTRMAX", "IIS_CONSTRGUESS", "IIS_BOUNDMIN", "IIS_BOUNDMAX", "IIS_BOUNDGUESS"}


def collect(m):
    """Every item of every where code at the callback points of a solve:
    {where: {name: value or the TavrixError's errno}}, and whether items of
    other where codes were refused."""
    got, foreign = {}, []

    def cb(model, where):
        d = got.setdefault(where, {})
        for name in GROUPS[where] + ["RUNTIME", "WORK"]:
            if isinstance(d.get(name), (int, float)) and not isinstance(d.get(name), bool) and name in d \
                    and not (isinstance(d[name], int) and d[name] == XRV.ERROR_DATA_NOT_AVAILABLE):
                continue
            try:
                value = model.cbGet(getattr(C, name))
                kind = str if name == "MSG_STRING" else int if name in INT_ITEMS else float
                assert isinstance(value, kind), name
                d[name] = value
            except tx.TavrixError as e:
                d.setdefault(name, e.errno)
        other = next(w for w in GROUPS if w != where and GROUPS[w])
        try:
            model.cbGet(getattr(C, GROUPS[other][0]))
            foreign.append(where)
        except tx.TavrixError as e:
            assert e.errno == XRV.ERROR_DATA_NOT_AVAILABLE and str(e) == "Callback error"

    m.optimize(cb)
    assert not foreign
    return got


def mip(env, scip):
    rng = random.Random(1)
    m = tx.Model(env=env)
    x = m.addVars(40, vtype=XRV.INTEGER, ub=5)
    for k in range(15):
        m.addConstr(tx.quicksum(rng.randint(1, 9) * x[i] for i in rng.sample(range(40), 10)) <= rng.randint(20, 60))
    m.addConstr(x[0] + x[1] == 3)
    m.setObjective(tx.quicksum(rng.randint(1, 9) * x[i] for i in range(40)), XRV.MAXIMIZE)
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    if scip:
        m.Params.PreCrush = 1
    return m


@pytest.mark.parametrize("scip", [False, True], ids=["highs", "scip"])
def test_mip_items(env, scip):
    m = mip(env, scip)
    got = collect(m)
    na = XRV.ERROR_DATA_NOT_AVAILABLE
    # HiGHS reports no bound, sense or coefficient changes of its presolve.
    highs_missing = {"PRE_SENCHG", "PRE_BNDCHG", "PRE_COECHG"}
    for where in (C.PRESOLVE, C.MIP, C.MIPSOL) + ((C.MIPNODE,) if scip else ()):
        for name in GROUPS[where]:
            if not scip and name in highs_missing:
                assert got[where][name] == na
            else:
                assert got[where][name] != na, name
    assert C.MIPNODE not in got or scip                # HiGHS has no node callbacks
    assert got[C.MIP]["MIP_PHASE"] == XRV.PHASE_MIP_SEARCH and got[C.MIP]["MIP_OPENSCENARIOS"] == 0
    assert got[C.PRESOLVE]["PRE_COLDEL"] >= 1         # x0 + x1 == 3 lets presolve remove a column
    assert got[C.MESSAGE]["MSG_STRING"] != na and got[C.POLLING]["RUNTIME"] >= 0


@pytest.mark.parametrize("method", [1, 2], ids=["simplex", "barrier"])
def test_lp_items(env, method):
    rng = random.Random(5)
    m = tx.Model(env=env)
    x = m.addVars(300, ub=10)
    for k in range(250):
        m.addConstr(tx.quicksum(rng.randint(1, 9) * x[i] for i in rng.sample(range(300), 30)) <= rng.randint(50, 200))
    m.setObjective(tx.quicksum(rng.randint(-9, 9) * x[i] for i in range(300)), XRV.MAXIMIZE)
    m.Params.Method = method
    m.Params.Presolve = 0
    got = collect(m)
    where = C.SIMPLEX if method == 1 else C.BARRIER
    items = got[where]
    assert all(v != XRV.ERROR_DATA_NOT_AVAILABLE for v in items.values()), items
    if method == 1:
        assert items["SPX_ITRCNT"] >= 0 and items["SPX_PRIMINF"] >= 0 and items["SPX_DUALINF"] >= 0
        assert items["SPX_ISPERT"] in (0, 1)
    else:
        # The barrier objectives approach the optimum from both sides.
        assert items["BARRIER_ITRCNT"] >= 0 and items["BARRIER_COMPL"] >= 0
        assert items["BARRIER_PRIMINF"] >= 0 and items["BARRIER_DUALINF"] >= 0


def test_simplex_objective_reaches_the_optimum(env):
    rng = random.Random(8)
    for sense in (XRV.MINIMIZE, XRV.MAXIMIZE):
        m = tx.Model(env=env)
        x = m.addVars(1500, ub=10)
        for k in range(1200):
            m.addConstr(tx.quicksum(rng.randint(1, 9) * x[i] for i in rng.sample(range(1500), 20))
                        <= rng.randint(50, 200))
        m.setObjective(tx.quicksum(rng.randint(-9, 9) * x[i] for i in range(1500)), sense)
        m.Params.Method = 1
        m.Params.Presolve = 0
        last = []
        m.optimize(lambda model, where: where == C.SIMPLEX and last.append(model.cbGet(C.SPX_OBJVAL)))
        assert last and m.Status == XRV.OPTIMAL
        # The objective of the last iterate seen is close to the optimum, on its side.
        assert abs(last[-1] - m.ObjVal) <= 0.05 * abs(m.ObjVal)


def test_iis_items(env):
    m = tx.Model(env=env)
    x = m.addVars(4, ub=10)
    m.addConstr(x[0] + x[1] >= 30)          # with the bounds: 0 + 1 can reach 20 only
    m.addConstr(x[2] + x[3] <= 5)
    m.addConstr(x[0] - x[2] <= 100)
    got = []
    m.computeIIS(lambda model, where: where == C.IIS and got.append(
        [model.cbGet(getattr(C, n)) for n in ("IIS_CONSTRMIN", "IIS_CONSTRMAX", "IIS_CONSTRGUESS",
                                                "IIS_BOUNDMIN", "IIS_BOUNDMAX", "IIS_BOUNDGUESS")]))
    assert got
    cmin, cmax, cguess, bmin, bmax, bguess = got[-1]
    rows = sum(c.IISConstr for c in m.getConstrs())
    bounds = sum(v.IISLB + v.IISUB for v in m.getVars())
    assert (cmin, cmax, cguess, bmin, bmax, bguess) == (rows, rows, rows, bounds, bounds, bounds)
    assert (rows, bounds) == (1, 2)


# ---- singular vectors ------------------------------------------------------------------------------------

def test_singular_vectors_of_the_final_basis(env):
    rng = np.random.default_rng(2)
    m = tx.Model(env=env)
    A = rng.integers(-5, 9, size=(6, 8)).astype(float)
    b = rng.integers(5, 20, size=6).astype(float)
    x = m.addMVar(8, ub=10)
    m.addConstr(A @ x <= b)
    m.setObjective(rng.integers(1, 9, size=8) @ x, XRV.MAXIMIZE)
    m.update()
    with pytest.raises(tx.TavrixError) as info:
        m.singularVectors()                        # nothing solved yet
    assert info.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE and "basis" in str(info.value)
    m.optimize()
    left, right = m.singularVectors()
    assert len(left) == len(right) == 6 and all(isinstance(v, float) for v in left + right)
    vb = m.getAttr("VBasis", m.getVars())
    cb = m.getAttr("CBasis", m.getConstrs())
    B = np.column_stack([A[:, j] for j in range(8) if vb[j] == XRV.BASIC] +
                        [np.eye(6)[:, i] for i in range(6) if cb[i] == XRV.BASIC])
    sigma = np.linalg.svd(B, compute_uv=False)[-1]
    u, v = np.array(left), np.array(right)
    assert np.linalg.norm(u) == pytest.approx(1) and np.linalg.norm(v) == pytest.approx(1)
    assert np.allclose(B @ v, sigma * u, atol=1e-8) and np.allclose(B.T @ u, sigma * v, atol=1e-8)
    assert v[np.argmax(np.abs(v))] > 0
    # A row added since: refused, nothing is written beyond NumConstrs.
    m.addConstr(x[0] <= 5)
    assert m.NumConstrs == 6
    with pytest.raises(tx.TavrixError) as info:
        m.singularVectors()
    assert info.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE


def test_singular_vectors_refused_without_a_simplex_basis(env):
    m = tx.Model(env=env)
    x = m.addVars(3, vtype=XRV.INTEGER, ub=4)
    m.addConstr(x[0] + 2 * x[1] + 3 * x[2] <= 7)
    m.setObjective(x.sum(), XRV.MAXIMIZE)
    m.optimize()
    with pytest.raises(tx.TavrixError) as info:
        m.singularVectors()
    assert info.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE
    empty = tx.Model(env=env)
    y = empty.addVar(ub=1)
    empty.setObjective(y, XRV.MAXIMIZE)
    empty.optimize()
    assert empty.singularVectors() == ([], [])


def test_a_lazy_cap_beyond_the_first_boxes_holds_the_ray(env):
    # max 2.0000000593 x0 - x1 - x2 - 0.152 b - 1090 u - 3660 v - 4500 w
    # over free x0, x1, x2 with x0 - x1 = -2, x1 = x2: the chain gains
    # 5.93e-8 a unit of x2, up to the lazy cap x0 + x2 <= 6.56e6 + 3.65e6 b
    # (x2 = 3280001 at b = 0, the better end), so the optimum is
    # -4753.805496 by hand.  The callback adds the cap once a candidate
    # breaks it; the boxes of 1e4 and 1e5 hold no such candidate, and their
    # optima were taken for an improving ray: UNBOUNDED.
    m = tx.Model(env=env)
    x0, x1, x2 = (m.addVar(lb=-XRV.INFINITY) for _ in range(3))
    b = m.addVar(vtype=XRV.INTEGER, ub=1)
    u, v, w = m.addVar(), m.addVar(), m.addVar()
    m.addConstr(x0 - x1 == -2)
    m.addConstr(x1 - x2 == 0)
    m.addConstr(u >= 1)
    m.addConstr(v + w >= 1)
    m.setObjective(2.0000000593 * x0 - x1 - x2 - 0.152 * b - 1090 * u - 3660 * v - 4500 * w, XRV.MAXIMIZE)
    m.Params.LazyConstraints = 1
    m.Params.MIPGap = 0
    added = []

    def cb(model, where):
        if where == C.MIPSOL and not added:
            a0, a2, ab = model.cbGetSolution([x0, x2, b])
            if -a0 - a2 + 3.65e6 * ab < -6.56e6 - 1e-6:
                model.cbLazy(-x0 - x2 + 3.65e6 * b >= -6.56e6)
                added.append(1)

    m.optimize(cb)
    assert added
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-4753.805496059229, abs=1e-6)
    assert -x0.X - x2.X + 3.65e6 * b.X >= -6.56e6 - 1e-6


def test_costs_that_cancel_along_a_lazy_equation(env):
    # min 545000.0000000024 x0 - 545000 x1 + 4340 x2 + 13500 x3 + 20600 x4
    # over free x0, x1 with x2 in [2, 5], x3 + x4 >= 3 and the lazy
    # equation x0 = x1: along it the costs leave 2.4e-9 a unit, so the model
    # has no bound (x0 = x1 -> -inf).  Added at the first candidate that
    # breaks it, the equation was unseen by the run's dual tolerance (1e-7),
    # which took that cost for zero: OPTIMAL 49180.  Unbounded, or an honest
    # status, never OPTIMAL.
    m = tx.Model(env=env)
    x0, x1 = m.addVar(lb=-XRV.INFINITY), m.addVar(lb=-XRV.INFINITY)
    x2, x3, x4 = m.addVar(lb=2, ub=5), m.addVar(), m.addVar()
    m.addConstr(x3 + x4 >= 3)
    m.setObjective(545000.0000000024 * x0 - 545000 * x1 + 4340 * x2 + 13500 * x3 + 20600 * x4)
    m.Params.LazyConstraints = 1
    m.Params.MIPGap = 0
    added = []

    def cb(model, where):
        if where == C.MIPSOL and not added:
            a0, a1 = model.cbGetSolution([x0, x1])
            if abs(a0 - a1) > 1e-6:
                model.cbLazy(x0 - x1 == 0)
                added.append(1)

    m.optimize(cb)
    assert added
    assert m.Status in (XRV.UNBOUNDED, XRV.SUBOPTIMAL, XRV.INF_OR_UNBD)
    if m.Status == XRV.SUBOPTIMAL:
        assert abs(x0.X - x1.X) <= 1e-6
        assert m.ObjVal <= 49180 + 1e-6


@pytest.mark.parametrize("dual_reductions", [1, 0])
@pytest.mark.parametrize("how", ["equation", "side"])
@pytest.mark.parametrize("rest", [8e-11, 1e-9])
def test_costs_that_leave_a_small_rest_along_a_lazy_equation(env, rest, how, dual_reductions):
    # min 346.1 x0 - (346.1 + rest) x1 + 3 y0 + 5 y1 - 4 y2 over x0, x1 in
    # [0, 1e9] and y integer in [0, 6] x [0, 5] x [0, 2], with
    # 2 y0 + 8 y1 + 5 y2 <= 9, x0 + y0 + y1 + y2 >= 0.387 and the lazy
    # equation x0 = x1: along it the costs leave -rest a unit, so x0 = x1 =
    # 1e9, and y2 = 1 (5 y2 <= 9): -4 + 1e9 (346.1 - (346.1 + rest)), by
    # hand (the difference of the two doubles is exact).  The run the
    # equation was added in had set the objective's scale and SCIP's dual
    # tolerance without it: SCIP stated objectives 1e-5 and 4e-5 off its
    # points' and the answers were SUBOPTIMAL; the run made again with the
    # equation in its model (the scale that rest asks for) proves them.
    # The equation is one lazy row, or x0 >= x1 added lazily beside the
    # model's x0 <= x1; under DualReductions 0 no run ends at the first
    # lazy row, and the equation alone makes the run again.
    c1 = 346.1 + rest
    m = tx.Model(env=env)
    x0, x1 = m.addVar(ub=1e9), m.addVar(ub=1e9)
    y = [m.addVar(ub=u, vtype=XRV.INTEGER) for u in (6, 5, 2)]
    m.addConstr(2 * y[0] + 8 * y[1] + 5 * y[2] <= 9)
    m.addConstr(x0 + y[0] + y[1] + y[2] >= 0.387)
    if how == "side":
        m.addConstr(x0 - x1 <= 0)
    m.setObjective(346.1 * x0 - c1 * x1 + 3 * y[0] + 5 * y[1] - 4 * y[2])
    m.Params.LazyConstraints = 1
    m.Params.DualReductions = dual_reductions
    added = []

    def cb(model, where):
        if where == C.MIPSOL:
            a, b = model.cbGetSolution([x0, x1])
            if abs(a - b) > 1e-6 * (1 + abs(a)):
                model.cbLazy(x0 == x1 if how == "equation" else x0 - x1 >= 0)
                added.append(1)

    m.optimize(cb)
    assert added
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-4 + 1e9 * (346.1 - c1), abs=1e-6)
    assert abs(x0.X - x1.X) <= 1e-6 * (1 + abs(x0.X))

def test_a_lazy_row_scip_held_to_its_relative_test_meets_the_gap(env):
    # max -7 x0 - 5 x1 - 9 x2 - 4 x3 over x0 in [0, 349407999] and integer
    # x1 <= 1348407, x2 <= 132548, x3 <= 67378258, with -2238927 <= -3 x1 -
    # 3 x2 <= -2238924, 240006 <= 2 x2 <= 240008 and the lazy row
    # 141508548 <= 2 (x0 + x1 + x2) <= 141508550: an interval matrix, so the
    # LP's optimum is integral: x2 = 120003, x1 = 626306, x0 = 70007965,
    # -494267312 (by hand).  SCIP's point missed the lazy row by 2, within
    # its test relative to the side's 1.4e8; polished onto the row it lay 7
    # from SCIP's bound (OPTIMAL -494267314 at MIPGap 1e-9, a gap of 0.49):
    # the run is made again with a tolerance that sees the miss.
    m = tx.Model(env=env)
    x0 = m.addVar(ub=349407999.0)
    x1, x2, x3 = (m.addVar(ub=u, vtype=XRV.INTEGER) for u in (1348407.0, 132548.0, 67378258.0))
    m.addRange(-3 * x1 - 3 * x2, -2238927.0, -2238924.0)
    m.addRange(2 * x2, 240006.0, 240008.0)
    m.setObjective(-7 * x0 - 5 * x1 - 9 * x2 - 4 * x3, XRV.MAXIMIZE)
    m.Params.MIPGap = 1e-9
    m.Params.LazyConstraints = 1
    added = []

    def cb(model, where):
        if where == C.MIPSOL:
            a = 2 * sum(model.cbGetSolution([x0, x1, x2]))
            if a < 141508548 - 1e-6 and "lo" not in added:
                model.cbLazy(2 * x0 + 2 * x1 + 2 * x2 >= 141508548.0)
                added.append("lo")
            if a > 141508550 + 1e-6 and "up" not in added:
                model.cbLazy(2 * x0 + 2 * x1 + 2 * x2 <= 141508550.0)
                added.append("up")

    m.optimize(cb)
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(-494267312.0, abs=0.49)
    assert 141508548 - 1e-6 <= 2 * (x0.X + x1.X + x2.X) <= 141508550 + 1e-6


def test_a_lazy_row_of_one_objective_level_holds_in_the_next(env):
    # max x (priority 2), then max y (priority 1), x and y integer in
    # [0, 5], with the lazy row x + y <= 4 added once, at the first
    # candidate of the first level that breaks it: x = 4 there, and the
    # second level keeps x at 4, so y = 0.  The second level was solved
    # without the row: y = 5, a point that breaks it.
    m = tx.Model(env=env)
    x, y = m.addVar(ub=5, vtype=XRV.INTEGER), m.addVar(ub=5, vtype=XRV.INTEGER)
    m.ModelSense = XRV.MAXIMIZE
    m.setObjectiveN(x, 0, priority=2)
    m.setObjectiveN(y, 1, priority=1)
    m.Params.LazyConstraints = 1
    added = []

    def cb(model, where):
        if where == C.MIPSOL and not added:
            a, b = model.cbGetSolution([x, y])
            if a + b > 4 + 1e-6:
                model.cbLazy(x + y <= 4)
                added.append(1)

    m.optimize(cb)
    assert added
    assert m.Status == XRV.OPTIMAL
    assert (x.X, y.X) == (pytest.approx(4), pytest.approx(0))
