"""LP solves: optimum, point, duals, slacks and reduced costs of an LP
solved by hand, and the statuses of infeasible and unbounded LPs (a
feasible unbounded LP is never called infeasible)."""
import random
import re

import pytest

import tavrixpy as tx
from conftest import solve_logged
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


def test_slack_of_a_row_held_by_a_term_engines_drop(m):
    """Slack is the answer's point's own.  max x over x + 5e-13 z <= 1, x
    in [0, 5], z fixed at 2e12: the term of 5e-13 holds the whole side, so
    x = 0.  HiGHS drops entries up to 1e-12 whatever its threshold, and
    without the term it answered x = 1, which misses the row by 1.0, with a
    row value that said the row was met (Slack 0.0 beside ConstrVio 1.0)."""
    x, z = m.addVar(ub=5), m.addVar(lb=2e12, ub=2e12)
    c = m.addConstr(x + 5e-13 * z <= 1)
    m.setObjective(x, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert x.X == pytest.approx(0.0, abs=1e-9) and z.X == 2e12
    assert c.Slack == pytest.approx(1 - (x.X + 5e-13 * z.X), abs=1e-12)
    assert m.ConstrVio == m.MaxVio == pytest.approx(0.0, abs=1e-9)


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


# ---- infeasible and unbounded LPs settled at the cost of one engine solve
# where it gives the proof: an unbounded LP's point and ray from HiGHS's
# primal simplex, an infeasible LP's Farkas certificate from its dual ray.

def ray_lp(m, rows=40, terms=8, seed=3):
    """max c'x over A x <= b, x >= 0, where every row's terms sum to 0:
    x = 0 is a point (b > 0) and the ones an improving ray (c > 0).  The
    engine's presolve calls it infeasible or unbounded."""
    rng = random.Random(seed)
    n = 2 * rows
    x = [m.addVar() for _ in range(n)]
    A = []
    for _ in range(rows):
        cols = sorted(rng.sample(range(n), terms))
        vals = [rng.uniform(-5, 5) for _ in cols]
        vals[0] -= sum(vals)
        A.append(dict(zip(cols, vals)))
        m.addConstr(tx.quicksum(a * x[j] for j, a in A[-1].items()) <= rng.uniform(1, 10))
    c = [rng.uniform(1, 2) for _ in range(n)]
    m.setObjective(tx.quicksum(cj * xj for cj, xj in zip(c, x)), XRV.MAXIMIZE)
    return x, A, c


def circulation_lp(m, k=8, seed=7):
    """A transport LP with return arcs, one pair of which forms a cycle of
    negative cost: min c'x unbounded along that cycle.  The engine's dual
    simplex (after presolve) calls it infeasible or unbounded."""
    rng = random.Random(seed)
    sup = [rng.uniform(10, 20) for _ in range(k)]
    dem = [rng.uniform(10, 20) for _ in range(k)]
    dem = [d * sum(sup) / sum(dem) * 0.99 for d in dem]
    go = {(i, j): m.addVar() for i in range(k) for j in range(k)}
    back = {(i, j): m.addVar() for i in range(k) for j in range(k)}
    cost = {key: rng.uniform(1, 10) for key in go}
    back_cost = {key: rng.uniform(1, 10) for key in back}
    back_cost[0, k - 1] = -cost[0, k - 1] - 0.5
    x = list(go.values()) + list(back.values())   # go[i, j] at i k + j, back[i, j] k^2 further
    for i in range(k):
        m.addConstr(tx.quicksum(go[i, j] - back[i, j] for j in range(k)) <= sup[i])
    for j in range(k):
        m.addConstr(tx.quicksum(go[i, j] - back[i, j] for i in range(k)) >= dem[j])
    m.setObjective(tx.quicksum(cost[key] * go[key] + back_cost[key] * back[key] for key in go))
    # The rows as A x <= b (the '>' rows negated), and the objective to grow.
    A = [{i * k + j: 1.0 for j in range(k)} | {k * k + i * k + j: -1.0 for j in range(k)} for i in range(k)]
    A += [{i * k + j: -1.0 for i in range(k)} | {k * k + i * k + j: 1.0 for i in range(k)} for j in range(k)]
    c = [-cost[key] for key in go] + [-back_cost[key] for key in back]
    return x, A, c


def short_transport(m, k=8, fixed=False, seed=5):
    """Supplies 1 % short of the demands: infeasible, with the certificate
    y = -1 on the supply rows and +1 on the demand rows.  As it is, the
    engine's presolve reduces nothing and its dual simplex ends on a dual
    ray; with `fixed` one column needs more than its supply, which presolve
    finds by itself."""
    rng = random.Random(seed)
    sup = [rng.uniform(10, 20) for _ in range(k)]
    dem = [rng.uniform(10, 20) for _ in range(k)]
    dem = [d * sum(sup) / sum(dem) * 1.01 for d in dem]
    x = {(i, j): m.addVar(lb=1e3 if fixed and i == j == 0 else 0.0) for i in range(k) for j in range(k)}
    rows = [m.addConstr(tx.quicksum(x[i, j] for j in range(k)) <= sup[i]) for i in range(k)]
    rows += [m.addConstr(tx.quicksum(x[i, j] for i in range(k)) >= dem[j]) for j in range(k)]
    m.setObjective(tx.quicksum(rng.uniform(1, 10) * v for v in x.values()))
    return rows


@pytest.mark.parametrize("info", [0, 1])
@pytest.mark.parametrize("build", [ray_lp, circulation_lp], ids=["presolve", "simplex"])
def test_an_unbounded_lp_is_settled_by_the_primal_simplex(m, tmp_path, build, info):
    # Whether presolve or the dual simplex after it called the LP infeasible
    # or unbounded, the primal simplex settles it, without presolve (the
    # confirmation; with InfUnbdInfo 1 HiGHS does so itself), and its point
    # and ray make the proof: no dual simplex runs on the LP as given.
    x, A, c = build(m)
    text = solve_logged(m, tmp_path, InfUnbdInfo=info)
    assert m.Status == XRV.UNBOUNDED
    if info == 0:
        settle = text.split("confirming without presolve")[1]
        assert "Using primal simplex solver" in settle and "dual simplex" not in settle
        assert "A point of the model and an improving ray of it, both checked" in settle
        with pytest.raises(tx.TavrixError, match="UnbdRay"):
            m.getAttr("UnbdRay", x)
    else:
        assert "confirming without presolve" not in text
        d = m.getAttr("UnbdRay", x)
        assert all(dj >= -1e-9 for dj in d)
        assert sum(cj * dj for cj, dj in zip(c, d)) > 1e-6
        scale = max(abs(dj) for dj in d)
        for row in A:
            assert sum(a * d[j] for j, a in row.items()) <= 1e-9 * scale


def test_no_verdict_at_the_engines_tolerance_is_solved_again_at_optimality_tol(m, tmp_path):
    # Infeasible by two rows alone: -7000 x1 >= -0.2 keeps x1 <= 2.86e-5, so
    # 8 x4 <= 0.037 x1 - 0.01 < 0, and x4 >= 0.  The other rows (found by
    # reducing random LPs) leave HiGHS's simplex without presolve at its own
    # dual tolerance, 1e-7, without a verdict; at OptimalityTol, 1e-6, it
    # settles the model.
    x = [m.addVar(ub=0), m.addVar(), m.addVar(lb=-INF), m.addVar(lb=-INF), m.addVar()]
    m.addConstr(-0.0004 * x[0] - 7000 * x[1] >= -0.2)
    m.addConstr(8 * x[4] - 0.037 * x[1] <= -0.01)
    m.addConstr(1900 * x[2] + 0.5 * x[3] - 0.0001 * x[1] >= 1)
    m.addConstr(-0.0009 * x[4] + 200 * x[0] - 9 * x[2] <= -90)
    m.addConstr(-0.0005532766562817489 * x[3] + 10 * x[2] - 2000 * x[4] >= -6)
    m.addConstr(-28 * x[4] - 110 * x[3] <= -100)
    m.addConstr(-0.9 * x[3] - 0.00052 * x[1] - 0.0003 * x[2] >= -0.6)
    m.setObjective(-0.01 * x[2] - 40 * x[3])
    text = solve_logged(m, tmp_path, Presolve=0)
    assert m.Status == XRV.INFEASIBLE
    assert "HiGHS reached no verdict at a dual tolerance of 1e-07: solving again at 1e-06" in text


@pytest.mark.parametrize("info", [0, 1])
@pytest.mark.parametrize("fixed", [False, True], ids=["engine-ray", "presolve"])
def test_an_infeasible_lp_with_its_farkas_certificate(m, tmp_path, fixed, info):
    # Where the first solve's dual simplex ends on a dual ray, its Farkas
    # certificate, checked, is the proof: no second solve.  Where presolve
    # found the verdict, the certificate of the rows and bounds (an LP that
    # asks for one) is: no confirmation without presolve either.  The
    # certificate is reported only with InfUnbdInfo 1.
    rows = short_transport(m, fixed=fixed)
    text = solve_logged(m, tmp_path, InfUnbdInfo=info)
    assert m.Status == XRV.INFEASIBLE
    # (InfUnbdInfo 1 has the engine solve for a dual ray where it has none:
    # that solve's certificate is the proof.)
    assert "confirming without presolve" not in text
    assert ("A Farkas certificate of its linear rows and bounds" in text) == (fixed and info == 0)
    if not fixed:
        assert "A checked Farkas certificate proves the model infeasible: no confirmation needed" in text
        assert m.IterCount == int(re.findall(r"Simplex +iterations: (\d+)", text)[0])
    if info == 0:
        with pytest.raises(AttributeError):
            m.FarkasProof
        return
    y = m.getAttr("FarkasDual", rows)
    k = len(rows) // 2
    assert all(v <= 1e-9 for v in y[:k]) and all(v >= -1e-9 for v in y[k:])
    # y'A <= 0 on every column (x >= 0; x00 >= 1e3 where fixed, whose term
    # the proof counts), and y'b - FarkasProof is the largest y'Ax.
    col = {(i, j): y[i] + y[k + j] for i in range(k) for j in range(k)}
    assert all(v <= 1e-9 for key, v in col.items() if not (fixed and key == (0, 0)))
    top = col[0, 0] * 1e3 if fixed else 0.0
    yb = sum(v * r.RHS for v, r in zip(y, rows))
    assert m.FarkasProof > 1e-6 and yb - m.FarkasProof == pytest.approx(top, abs=1e-6 * max(1.0, abs(yb)))
