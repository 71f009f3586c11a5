"""Matrix entries of 1e-9 and below, which both engines take for zeros by
default (HiGHS's small_matrix_value, SCIP's numerics/epsilon): each engine
gets a threshold below the model's least entry (1e-12 at the lowest), and
every INFEASIBLE or UNBOUNDED answer holds at the model's own coefficients:
a Farkas certificate has no term towards a side without a bound, a ray
meets every row with the model's coefficients, and an engine's verdict over
a model whose entries it still drops is no proof.  Every answer below is
worked out by hand; the class of random such models (crosscheck_models.py
gen_tiny_entries) is checked against an exact simplex over the rationals."""
from fractions import Fraction

import pytest

import crosscheck_models as cm
import tavrixpy
from conftest import solve_logged
from tavrixpy import XRV

I = XRV.INFINITY
HONEST = (XRV.SUBOPTIMAL, XRV.NUMERIC, XRV.INF_OR_UNBD)


def side_model(m, a, L, vt):
    """min y: a x <= -0.001, x + y >= -L, x free, y in [0, 5].  For a > 0,
    x <= -0.001 / a and x >= -L - y: a point exists where 0.001 / a <= L +
    5, and y = 0 is one (the optimum 0)."""
    x = m.addVar(lb=-I)
    y = m.addVar(ub=5, vtype=vt)
    rows = [m.addConstr(a * x <= -0.001), m.addConstr(x + y >= -L)]
    m.setObjective(y + 0.0)
    return x, y, rows


def exact_farkas_holds(rows, bounds, y, proof):
    """Whether y (one multiplier a row, the rows as ({column: a}, sense,
    side)) is a Farkas certificate over the bounds, in exact arithmetic:
    y >= 0 on '>' rows, <= 0 on '<' rows, no term of y'A towards a side
    without a bound, and the largest y'Ax over the bounds below y'b, by
    about `proof`."""
    F = Fraction
    d, yb = {}, F(0)
    for (coefs, s, b), v in zip(rows, y):
        if (s == "<" and v > 0) or (s == ">" and v < 0):
            return False
        yb += F(v) * F(b)
        for j, a in coefs.items():
            d[j] = d.get(j, F(0)) + F(v) * F(a)
    top = F(0)
    for j, dj in d.items():
        lo, up = bounds[j]
        if dj == 0:
            continue
        bound = up if dj > 0 else lo
        if abs(bound) >= I:
            return False
        top += dj * F(bound)
    return top < yb and float(yb - top) == pytest.approx(proof, rel=1e-6)


# ---------------------------------------------------------------------------
# A row a x <= -0.001 over a free column: the engines took it for 0 <= -0.001

@pytest.mark.parametrize("vt", ["C", "I"])
@pytest.mark.parametrize("a, L, feasible", [
    (2e-9, 2e7, True), (1e-9, 2e7, True), (5e-10, 2e7, True), (1e-10, 2e7, True),
    (1e-10, 5e6, False),          # x <= -1e7, x >= -5e6 - 5
    (-1e-10, 5e6, True),          # x >= 1e7, where x + y >= -5e6 holds
])
def test_a_tiny_entry_over_a_free_column_keeps_its_row(engine, m, a, L, feasible, vt):
    x, y, _ = side_model(m, a, L, vt)
    m.optimize()
    if not feasible:
        assert m.Status == XRV.INFEASIBLE
        return
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(0.0, abs=1e-9)
    assert a * x.X <= -0.001 + 1e-6 and x.X + y.X >= -L - 1e-6 * L


def test_a_farkas_certificate_of_rows_at_scales_1e10_apart(m):
    # 1e-10 x <= -0.001 and x + y >= -1e6 over a free x: the certificate
    # weighs the first row 1 and the second 1e-10, whose terms on x cancel;
    # a multiplier taken for noise by its size alone left x a term.
    x, y, rows = side_model(m, 1e-10, 1e6, "C")
    m.Params.InfUnbdInfo = 1
    m.optimize()
    assert m.Status == XRV.INFEASIBLE
    f = m.getAttr("FarkasDual", rows)
    assert f[1] != 0.0
    assert exact_farkas_holds([({0: 1e-10}, "<", -0.001), ({0: 1.0, 1: 1.0}, ">", -1e6)],
                              {0: (-I, I), 1: (0.0, 5.0)}, f, m.FarkasProof)


# ---------------------------------------------------------------------------
# K z + a u = 0 over a free u with a cost: without a, u alone is a ray

def ray_model(m, vt, a=1e-9):
    """min 1e-6 x0 - 1e-8 x1 + 1e-7 x2 over x0 in [-1e9, 1e9], x1 and x2
    free: 1e9 x2 + a x1 = 0, x2 <= 1000, 1e-9 x0 + 1e5 x2 >= -1000.5.
    x1 = -1e9 x2 / a, so the objective is 1e-6 x0 + (1e18 / a * 1e-8 +
    1e-7) x2, least where x2 is: 1e-9 x0 >= -1, so x2 >= -0.010015 (x0 =
    1e9, continuous; the optimum -100,149,000 at a = 1e-9, x1 = 1.0015e16)
    or x2 >= 0 (integer: x1 = x2 = 0, x0 = -1e9, the optimum -1000)."""
    x0 = m.addVar(lb=-1e9, ub=1e9)
    x1 = m.addVar(lb=-I)
    x2 = m.addVar(lb=-I, vtype=vt)
    m.addConstr(1e9 * x2 + a * x1 == 0)
    m.addConstr(x2 <= 1000)
    m.addConstr(1e-9 * x0 + 1e5 * x2 >= -1000.5)
    m.setObjective(1e-6 * x0 - 1e-8 * x1 + 1e-7 * x2)
    return x0, x1, x2


def test_a_bounded_milp_is_not_called_unbounded(engine, m):
    ray_model(m, "I")
    m.optimize()
    # SCIP answers SUBOPTIMAL at the optimum (its bound falls short).
    assert m.Status in ((XRV.OPTIMAL,) if engine.name == "HiGHS" else (XRV.OPTIMAL, XRV.SUBOPTIMAL))
    assert m.ObjVal == pytest.approx(-1000.0, rel=1e-9)


def test_its_relaxation_reaches_beyond_1e15(engine, m):
    x0, x1, x2 = ray_model(m, "C")
    m.optimize()
    if engine.name == "HiGHS":
        assert m.Status == XRV.OPTIMAL
        assert m.ObjVal == pytest.approx(-100149000.0, rel=1e-9)
        assert x1.X == pytest.approx(1.0015e16, rel=1e-6)
    else:
        # Values of 1e16: SCIP's tolerances do not hold there.
        assert m.Status in HONEST + (XRV.OPTIMAL,)
        if m.Status == XRV.OPTIMAL:
            assert m.ObjVal == pytest.approx(-100149000.0, rel=1e-9)


def test_a_ray_whose_columns_move_1e10_apart(engine, m):
    # min 1e-6 u + z: 5 z + 2e-10 u = 0, z >= 0, u free.  u = -2.5e10 z, so
    # the objective falls by 2.5e4 - 1 a unit of z: unbounded along
    # (u, z) = (-2.5e10, 1), where z moves 4e-11 of u (a component that
    # small was taken for noise, and the ray missed).
    u = m.addVar(lb=-I)
    z = m.addVar()
    row = m.addConstr(5 * z + 2e-10 * u == 0)
    m.setObjective(1e-6 * u + z)
    m.Params.InfUnbdInfo = 1
    m.optimize()
    assert m.Status == XRV.UNBOUNDED
    if engine.name == "HiGHS":
        du, dz = m.getAttr("UnbdRay", [u, z])
        assert dz > 0 and du / dz == pytest.approx(-2.5e10, rel=1e-12)
        assert 1e-6 * du + dz < 0
    row.RHS = 0.0
    m.setObjective(-1e-6 * u + z)    # now z costs 2.5e4 + 1 a unit: the optimum 0
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(0.0, abs=1e-9)


# ---------------------------------------------------------------------------
# Entries of 1e-12 and less: the engines still drop them

@pytest.mark.parametrize("vt", ["C", "I"])
def test_an_entry_the_engines_drop_leaves_no_infeasible_verdict(engine, m, vt):
    # 5e-13 x <= -0.001 and x + y >= -2e10: x = -2e9 meets both, but the
    # engines take the first row for 0 <= -0.001.
    side_model(m, 5e-13, 2e10, vt)
    m.optimize()
    assert m.Status == XRV.NUMERIC


@pytest.mark.parametrize("vt", ["C", "I"])
def test_an_infeasibility_without_the_dropped_entries_is_proven(engine, m, tmp_path, vt):
    # y + z >= 9 over y <= 5, z <= 3 has no point; the row 1e-13 x + y <= 4
    # beside it (the engine's y <= 4) has nothing to do with it.
    x = m.addVar(lb=-I)
    y = m.addVar(ub=5)
    z = m.addVar(ub=3, vtype=vt)
    rows = [m.addConstr(1e-13 * x + y <= 4), m.addConstr(y + z >= 9)]
    m.setObjective(y + z)
    text = solve_logged(m, tmp_path, InfUnbdInfo=1)
    assert m.Status == XRV.INFEASIBLE
    assert "checked in their own coefficients, proves the model infeasible" in text
    if vt == "C":
        f = m.getAttr("FarkasDual", rows)
        assert exact_farkas_holds([({0: 1e-13, 1: 1.0}, "<", 4.0), ({1: 1.0, 2: 1.0}, ">", 9.0)],
                                  {0: (-I, I), 1: (0.0, 5.0), 2: (0.0, 3.0)}, f, m.FarkasProof)


def test_a_direction_without_the_dropped_entries_is_no_ray(m, tmp_path):
    # The MIP of ray_model with a = 1e-13: HiGHS sees x1 in no row, its
    # relaxation unbounded along it; x1 = -1e22 x2 keeps x2 = 0, the
    # optimum 0 at x1 = x2 = 0 (the engines' bound does not stand).
    x1 = m.addVar(lb=-I)
    x2 = m.addVar(lb=-I, vtype="I")
    m.addConstr(1e9 * x2 + 1e-13 * x1 == 0)
    m.addConstr(x2 <= 1000)
    m.addConstr(1e5 * x2 >= -1000.5)
    m.setObjective(-1e-8 * x1 + x2)
    text = solve_logged(m, tmp_path)
    assert "that is no ray of the model" in text
    assert m.Status == XRV.SUBOPTIMAL
    assert m.ObjVal == pytest.approx(0.0, abs=1e-9)


# ---------------------------------------------------------------------------
# The cross-check's class (crosscheck_models.gen_tiny_entries)

def test_the_exact_oracle_knows_hand_checked_answers():
    # The models above, as the class writes them.
    P = cm.Problem
    side = lambda a, L: P([[-cm.INF, cm.INF, "C"], [0.0, 5.0, "C"]],
                          [({0: a}, "<", -0.001), ({0: 1.0, 1: 1.0}, ">", -L)], {1: 1.0})
    ray = P([[-1e9, 1e9, "C"], [-cm.INF, cm.INF, "C"], [-cm.INF, cm.INF, "C"]],
            [({2: 1e9, 1: 1e-9}, "=", 0.0), ({2: 1.0}, "<", 1000.0), ({0: 1e-9, 2: 1e5}, ">", -1000.5)],
            {0: 1e-6, 1: -1e-8, 2: 1e-7})
    unbounded = P([[-cm.INF, cm.INF, "C"], [0.0, cm.INF, "C"]], [({1: 5.0, 0: 2e-10}, "=", 0.0)], {0: 1e-6, 1: 1.0})
    for prob, kind, value in [(side(1e-10, 2e7), "optimal", 0.0), (side(1e-10, 5e6), "infeasible", None),
                              (ray, "optimal", -100149000.0), (unbounded, "unbounded", None)]:
        prob.data = dict(ranges={})
        truth = cm.tiny_entries_oracle(prob)
        assert truth.kind == kind, truth
        if value is not None:
            assert truth.value == value
    truth = cm.tiny_entries_oracle(unbounded)
    assert truth.ray[0] / truth.ray[1] == pytest.approx(-2.5e10, rel=1e-15)


@pytest.mark.parametrize("route, seeds", [("default", range(50, 100)), ("scip", range(50, 75))])
def test_random_models_around_tiny_entries(env, route, seeds):
    # Where the engines dropped the entries, 18 of the default route's 50
    # were answered wrongly (INFEASIBLE for feasible models, UNBOUNDED for
    # bounded ones) and 9 of SCIP's 25; SCIP alone answers 23 of the 50
    # wrongly.
    kinds, wrong = set(), []
    for seed in seeds:
        prob = cm.gen_tiny_entries(seed)
        truth = cm.tiny_entries_oracle(prob)
        kinds.add(truth.kind)
        res = cm.solve_problem(tavrixpy, env, prob, 10, route=route)
        verdict = cm.judge(prob, truth, res)
        if verdict is not None:
            wrong.append((seed, prob.data["kind"], verdict))
    assert kinds == {"optimal", "infeasible", "unbounded"}
    assert not wrong, wrong
