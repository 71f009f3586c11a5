"""Matrix entries of 1e-9 and below, which both engines take for zeros by
default (HiGHS's small_matrix_value, SCIP's numerics/epsilon): each engine
gets a threshold below the model's least entry (1e-12 at the lowest), and
every INFEASIBLE or UNBOUNDED answer holds at the model's own coefficients:
a Farkas certificate has no term towards a side without a bound, a ray
meets every row with the model's coefficients, and an engine's verdict over
a model whose entries it still drops is no proof.  Every answer below is
worked out by hand; the class of random such models (crosscheck_models.py
gen_tiny_entries) is checked against an exact simplex over the rationals."""
import pathlib
import re
from fractions import Fraction

import pytest

import crosscheck_models as cm
import tavrixpy
from conftest import solve_logged
from tavrixpy import XRV

I = XRV.INFINITY
INSTANCES = pathlib.Path(__file__).resolve().parents[1] / "data" / "instances"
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
    # SCIP answers SUBOPTIMAL at the optimum (its bound falls short); it
    # takes the model on either route (HiGHS's search would multiply the
    # equation until 1e9 x2 passes 1e18).
    assert m.Status in (XRV.OPTIMAL, XRV.SUBOPTIMAL)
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
# Entries of 1e-12 and less: their rows go to the engines lifted by a power
# of two where the entries matter; where a row cannot be lifted (its other
# entries would pass 1e9), the engines drop them, and neither their
# verdicts nor their bounds are taken

@pytest.mark.parametrize("vt", ["C", "I"])
@pytest.mark.parametrize("a, sense", [(1e-12, "="), (1e-12, "<"), (1e-13, "="), (-1e-13, "<")])
def test_an_entry_below_1e_12_reaches_the_engines(engine, m, a, sense, vt):
    # max x: x - a y (= or <=) 0, x in [0, 1], y reaching 2e9 on a's side:
    # x = |a| 2e9 at y = +-2e9.  Taken for x (= or <=) 0, the row gave
    # OPTIMAL 0 with the bound 0.
    x = m.addVar(ub=1)
    y = m.addVar(lb=0 if a > 0 else -2e9, ub=2e9 if a > 0 else 0, vtype=vt)
    m.addConstr(x - a * y == 0) if sense == "=" else m.addConstr(x - a * y <= 0)
    m.setObjective(x, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(abs(a) * 2e9, rel=1e-6)
    if vt == "I":
        assert m.ObjBound == pytest.approx(abs(a) * 2e9, rel=1e-4)


@pytest.mark.parametrize("vt", ["C", "I"])
def test_an_entry_below_1e_12_keeps_its_row_over_a_free_column(engine, m, vt):
    # 5e-13 x <= -0.001 and x + y >= -2e10: x = -2e9 meets both (the
    # engines took the first row for 0 <= -0.001: infeasible).
    x, y, _ = side_model(m, 5e-13, 2e10, vt)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(0.0, abs=1e-9)
    assert 5e-13 * x.X <= -0.001 + 1e-9 and x.X + y.X >= -2e10 - 1e-6 * 2e10


def test_a_lifted_row_beside_a_cost_of_1e_9(engine, m):
    # The cross-check's class y, seed 179: min -x1 - 3 x3 + 1.75e-9 x2 - 4 x4
    # - 4 x5 over 7.97e-10 x0 >= 3.15e-4 (x0 free), x0 - 2 x1 <= 2.22e6,
    # 2.14e-10 x2 + 10 x3 >= -0.164 (x2 within +-6.18e9), 2 x3 + x4 + 3 x1
    # = 2, -2 x4 <= 6: x3 = 1 lets x2 reach -6.18e9, the optimum -53.815.
    # With its first rows lifted to entries of 3e-9 and its epsilon at 1e-9,
    # SCIP's presolve kept x3 = 0 (-49.34, called optimal).
    x0 = m.addVar(lb=-I)
    x1 = m.addVar(ub=3, vtype="I")
    x2 = m.addVar(lb=-6.18e9, ub=6.18e9)
    x3 = m.addVar(ub=2, vtype="I")
    x4 = m.addVar(lb=-2, ub=2, vtype="I")
    x5 = m.addVar(ub=10)
    m.addConstr(7.97e-10 * x0 >= 0.000315)
    m.addConstr(x0 - 2 * x1 <= 2.22e6)
    m.addConstr(2.14e-10 * x2 + 10 * x3 >= -0.164)
    m.addConstr(-2 * x4 <= 6)
    m.addConstr(2 * x3 + x4 + 3 * x1 == 2)
    m.setObjective(-x1 - 3 * x3 + 1.75e-9 * x2 - 4 * x4 - 4 * x5)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-53.815, rel=1e-9)


def pinned_column(m):
    """A column fixed at 0 whose entry of 5e8 beside a tiny one keeps its
    row from being lifted (the lift would take 5e8 past 1e9)."""
    return m.addVar(lb=0, ub=0)


@pytest.mark.parametrize("vt", ["C", "I"])
def test_an_entry_the_engines_drop_leaves_no_infeasible_verdict(engine, m, vt):
    # 5e-13 x + 5e8 w <= -0.001 (w = 0) and x + y >= -2e10: x = -2e9 meets
    # both, but the engines take the first row for 0 <= -0.001.
    x = m.addVar(lb=-I)
    y = m.addVar(ub=5, vtype=vt)
    w = pinned_column(m)
    m.addConstr(5e-13 * x + 5e8 * w <= -0.001)
    m.addConstr(x + y >= -2e10)
    m.setObjective(y + 0.0)
    m.optimize()
    assert m.Status == XRV.NUMERIC


@pytest.mark.parametrize("vt", ["C", "I"])
def test_a_bound_without_a_dropped_entry_is_not_taken(engine, m, tmp_path, vt):
    # max x: x - 1e-12 y + 5e8 w <= 0 (w = 0), y in [0, 2e9]: x = 0.002 at
    # y = 2e9, but the engines see x <= 0 and find 0 with the bound 0.
    x = m.addVar(ub=1)
    y = m.addVar(ub=2e9, vtype=vt)
    w = pinned_column(m)
    m.addConstr(x - 1e-12 * y + 5e8 * w <= 0)
    m.setObjective(x, XRV.MAXIMIZE)
    text = solve_logged(m, tmp_path)
    assert m.Status == XRV.SUBOPTIMAL
    assert -1e-9 <= m.ObjVal <= 0.002 + 1e-9
    if vt == "I":
        assert m.ObjBound >= I
        if engine.name == "HiGHS":
            assert "its bound is one of another model" in text


@pytest.mark.parametrize("vt", ["C", "I"])
def test_an_infeasibility_without_the_dropped_entries_is_proven(engine, m, tmp_path, vt):
    # y + z >= 9 over y <= 5, z <= 3 has no point; the row 1e-13 x + y +
    # 5e8 w <= 4 beside it (the engine's y <= 4) has nothing to do with it.
    x = m.addVar(lb=-I)
    y = m.addVar(ub=5)
    z = m.addVar(ub=3, vtype=vt)
    w = pinned_column(m)
    rows = [m.addConstr(1e-13 * x + y + 5e8 * w <= 4), m.addConstr(y + z >= 9)]
    m.setObjective(y + z)
    text = solve_logged(m, tmp_path, InfUnbdInfo=1)
    assert m.Status == XRV.INFEASIBLE
    # HiGHS's own certificate of the LP, or one of the rows it takes whole.
    assert "proves the model infeasible" in text
    if vt == "C":
        f = m.getAttr("FarkasDual", rows)
        assert exact_farkas_holds([({0: 1e-13, 1: 1.0, 3: 5e8}, "<", 4.0), ({1: 1.0, 2: 1.0}, ">", 9.0)],
                                  {0: (-I, I), 1: (0.0, 5.0), 2: (0.0, 3.0), 3: (0.0, 0.0)}, f, m.FarkasProof)


def test_a_lifted_rows_duals_are_the_models(m):
    # min y: 1e-13 x + y >= 1 over x in [0, 5e12], y >= 0: x = 5e12 leaves
    # y = 0.5; the row's dual is 1 (y's cost), x's reduced cost -1e-13
    # (its upper bound is active), whatever the row was lifted by.
    x = m.addVar(ub=5e12)
    y = m.addVar()
    row = m.addConstr(1e-13 * x + y >= 1)
    m.setObjective(y + 0.0)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(0.5, rel=1e-9)
    assert row.Pi == pytest.approx(1.0, rel=1e-9)
    assert x.RC == pytest.approx(-1e-13, rel=1e-6)


@pytest.mark.parametrize("free", [False, True])
def test_a_tiny_entry_leaves_the_first_box_alone(env, tmp_path, monkeypatch, free):
    # SCIP's boxes for the free columns z and w, w integer (min z over
    # z >= w - 5, z >= -w: -2 at w = 2 or 3): the first box follows the
    # spread of each row's entries, but 1e-10 on a column c in [0, 100]
    # moves its row by 1e-8 at most, below the tolerances, and on a free c
    # (no cost: u = 0 at any c) it moves the row as much as a unit of u only
    # at c = 1e12: the box is the one without it (it was 1e13 beside 1e4,
    # and public MIPs so changed ran out of time).
    monkeypatch.setenv("TAVRIX_TEST_ENGINE", "SCIP")
    boxes = []
    for entry in (0.0, 1e-10):
        m = tavrixpy.Model(env=env)
        c = m.addVar(lb=-I) if free else m.addVar(ub=100)
        u = m.addVar(ub=10, vtype="I")
        z, w = m.addVar(lb=-I), m.addVar(lb=-I, vtype="I")
        m.addConstr(z - w >= -5)
        m.addConstr(z + w >= 0)
        m.addConstr(100 * u + entry * c <= 50)
        m.setObjective(z + u + (0 if free else -c))
        (tmp_path / "solve.log").unlink(missing_ok=True)
        text = solve_logged(m, tmp_path)
        assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(-2.0 if free else -102.0, abs=1e-6)
        boxes.append(re.findall(r"Columns boxed at (\S+) ", text)[:1])
        m.dispose()
    assert boxes[0] and boxes[1] == boxes[0]


def test_tiny_entries_on_a_free_column_of_a_public_mip_are_answered_within_the_tolerances(env, tmp_path):
    # 3015.mps (optimum -1407973.68) with 1e-10 on its free column c0 in
    # the rows r0, r1 and r2 (<=, entries up to 96): HiGHS's search would
    # lose the entries, so SCIP solves it, over boxes.  The entries open a
    # direction along which the objective falls by 2e-10 a unit of c0 (the
    # costs along it cancel otherwise), so the model is unbounded, but only
    # at values of 1e10 and more does that move the objective by a unit.
    # SCIP calls it unbounded; the first box, from spreads of 1e12, was
    # 1e13, where SCIP spent the whole time limit.  Now the boxes stay
    # within the tolerances and the answer is an honest one (no checked ray
    # within them: SUBOPTIMAL at a point of the model), or UNBOUNDED.
    m = tavrixpy.read(str(INSTANCES / "3015.mps"), env=env)
    c0 = m.getVarByName("c0")
    for r in ("r0", "r1", "r2"):
        m.chgCoeff(m.getConstrByName(r), c0, 1e-10)
    text = solve_logged(m, tmp_path, TimeLimit=60)
    boxes = [float(b) for b in re.findall(r"Columns boxed at (\S+) ", text)]
    assert boxes and max(boxes) <= 1e10
    # The boxes searched before SCIP's solve of the model are not solved
    # again for its claim.
    assert len(boxes) == len(set(boxes))
    assert m.Status in HONEST + (XRV.UNBOUNDED,)
    if m.Status == XRV.SUBOPTIMAL:
        # A point of the model, no worse than the published optimum.
        act = m.getA() @ m.getAttr("X", m.getVars())
        for row, a in zip(m.getConstrs(), act):
            over = {"<": a - row.RHS, ">": row.RHS - a, "=": abs(a - row.RHS)}[row.Sense]
            assert over <= 1e-6 * max(1.0, abs(row.RHS)), row.ConstrName
        assert m.ObjVal <= -1407973.68 + 1e-2


# ---------------------------------------------------------------------------
# HiGHS's MIP search loses entries of 1e-9 and less of their row's largest
# coefficient on a continuous column (its presolve, run or not, multiplies
# such a row by the inverse of that, and the LPs of its search take the
# matrix at their own threshold of 1e-9): where they matter, SCIP solves the
# model.  And an INFEASIBLE of its search without presolve is confirmed.

@pytest.mark.parametrize("presolve", [-1, 0])
@pytest.mark.parametrize("a", [1.39e-12, 1.39e-11, 1.39e-10])
def test_an_equation_tying_a_bounded_column_to_a_far_integer(m, tmp_path, a, presolve):
    # max 3 x0: 3 x0 + a x1 = -2, -x0 <= 4 (twice), x0 in [-1, 4], x1
    # integer >= -1.74e9: x1 at its bound, 3 x0 = -2 + 1.74e9 a.  HiGHS's
    # search without presolve (Presolve 0, or the rule for small costs,
    # which the tie sets off) called it infeasible.
    x0 = m.addVar(lb=-1, ub=4)
    x1 = m.addVar(lb=-1.74e9, vtype="I")
    m.addConstr(3 * x0 + a * x1 == -2)
    m.addConstr(-x0 <= 4)
    m.addConstr(-x0 <= 4)
    m.setObjective(3 * x0, XRV.MAXIMIZE)
    text = solve_logged(m, tmp_path, Presolve=presolve)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-2 + 1.74e9 * a, abs=1e-6)
    assert "solving with SCIP" in text


@pytest.mark.parametrize("presolve", [-1, 0])
def test_a_row_of_1e9_beside_entries_of_1(m, tmp_path, presolve):
    # x0 integer in [-20, 20], x1 in [0, 10], x2 free: -x0 + 1e9 x1 + 0.5 x2
    # <= -499994, x2 <= -1e6; min -1e-11 x2: (0, 0, -1e6) meets both rows
    # exactly, the optimum 1e-5.  Multiplied by 2^-30, the first row leaves
    # -x0 and 0.5 x2 at 1e-9 and less, and HiGHS's search without presolve
    # called the model infeasible.
    x0 = m.addVar(lb=-20, ub=20, vtype="I")
    x1 = m.addVar(ub=10)
    x2 = m.addVar(lb=-I, obj=-1e-11)
    m.addConstr(-x0 + 1e9 * x1 + 0.5 * x2 <= -499994.0)
    m.addConstr(x2 <= -1e6)
    text = solve_logged(m, tmp_path, Presolve=presolve)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1e-5, abs=1e-9)
    assert "solving with SCIP" in text


@pytest.mark.parametrize("far", [9e9, 1e10])
def test_integer_coefficients_beside_entries_of_1e_11_on_continuous_columns(m, tmp_path, far):
    # min -0.9615 x0 + 3.0224 x1 - 1.1375 x2 + 0.6524 x3 + 0.0269 x4 over
    # x0..x4 integer in [0, 10] (and x5 in [0, far], x6 in [0, 3 far] of
    # costs 1.04e-11 and 1.78e-11), four rows of coefficients of 0.5 to 4.5
    # on the integers and 3e-13 to 1e-10 on x5, x6.  x = (10, 0, 4, 0, 10,
    # 0, 0): 43.65 >= 21.226, -32.14 <= -30.363, -4.47 <= 15.5293, 3.525 >=
    # 2.2427, the optimum -13.896 (branch and bound over the rationals).
    # HiGHS's search multiplies each row until its continuous entries come
    # near 1, its integer coefficients then near 6e11: OPTIMAL -12.501 at
    # (5, 0, 7, 0, 10, 0, 0), on the plain route and as the relaxation
    # without the far bounds.  SCIP takes such a MIP.
    x = [m.addVar(ub=10, vtype=XRV.INTEGER) for _ in range(5)] + [m.addVar(ub=far), m.addVar(ub=3 * far)]
    rows = [({0: 3.653, 1: 2.0777, 2: 1.7804, 3: -2.6795, 5: 1e-11}, ">", 21.226),
            ({0: 2.2969, 1: 4.3425, 2: -2.5948, 3: -4.0194, 4: -4.473, 5: 1e-11, 6: -1e-11}, "<", -30.363),
            ({0: -0.5464, 1: 2.4518, 2: 3.9307, 3: 4.1338, 4: -1.4734, 5: -3e-13}, "<", 15.5293),
            ({0: -2.327, 2: -4.1466, 3: -3.4151, 4: 4.3385, 5: -1e-10, 6: -1e-12}, ">", 2.2427)]
    for coefs, sense, side in rows:
        m.addLConstr(tavrixpy.LinExpr(list(coefs.values()), [x[j] for j in coefs]), sense, side)
    costs = [-0.9615, 3.0224, -1.1375, 0.6524, 0.0269, 1.0432260724447865e-11, 1.777143054950103e-11]
    m.setObjective(tavrixpy.LinExpr(costs, x))
    text = solve_logged(m, tmp_path)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-13.896, abs=1e-9)
    assert "solving with SCIP" in text


def integer_row_model(m, kept):
    """A row of integer coefficients up to 1e6 beside a continuous z in
    [0, 10] at 5e-5: HiGHS's search multiplies such a row by 2^14 (z's
    entry near 1), its integer entries to 1.5e10.  Without `kept`: max x0 +
    x1 + x2 + 2 x3 with 9e5 x0 + 1e5 x1 - 1e6 x2 + 5e-5 z = 0 and x0 + x3
    <= 1 over binaries (z must be 0: optimum 3 at (1, 1, 1, 0)), where
    HiGHS's presolve removes z.  With `kept`: z costs 1.88 and two more rows
    hold it, over integers in [0, 5] (the optimum -2.5284 at x = (2, 0, 0,
    2), z = 0.07, by enumeration of the integers, z at its least), and the
    presolved rows keep it.  Returns the columns and the optimum."""
    if not kept:
        x = [m.addVar(vtype=XRV.BINARY) for _ in range(4)] + [m.addVar(ub=10)]
        m.addConstr(900000 * x[0] + 100000 * x[1] - 1000000 * x[2] + 5e-5 * x[4] == 0)
        m.addConstr(x[0] + x[3] <= 1)
        m.setObjective(x[0] + x[1] + x[2] + 2 * x[3], XRV.MAXIMIZE)
        return x, 3.0
    x = [m.addVar(ub=5, vtype=XRV.INTEGER) for _ in range(4)] + [m.addVar(ub=10)]
    rows = [([785215, -136074, 443694, -362140, 5e-5], "<", 952399), ([0.98, -0.56, -0.32, -1.45, 1], ">", -0.87),
            ([-0.32, 1.31, -0.95, -1.3, -1], ">", -4.18)]
    for coefs, sense, side in rows:
        m.addLConstr(tavrixpy.LinExpr(coefs, x), sense, side)
    m.setObjective(tavrixpy.LinExpr([0.43, -0.43, 0.47, -1.76, 1.88], x))
    return x, -2.5284


@pytest.mark.parametrize("kept, presolve, scip", [(False, -1, False), (False, 0, True), (True, -1, True)])
def test_a_row_multiplied_to_1e10_goes_to_scip_as_the_search_would_see_it(m, tmp_path, kept, presolve, scip):
    # The multiplication acts on the rows HiGHS's presolve leaves: where it
    # removes z, HiGHS keeps the MIP (enigma with such a column went to SCIP
    # at 2.2 times HiGHS's time); without presolve, or where the presolved
    # rows keep z, SCIP takes it.
    x, best = integer_row_model(m, kept)
    text = solve_logged(m, tmp_path, Presolve=presolve)
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(best, abs=1e-6)
    assert ("until their entries reach 1e10" in text) == scip
    assert ("solved by HiGHS" in text.splitlines()[0]) and ("solving with SCIP" in text) == scip


@pytest.mark.parametrize("feasible", [True, False])
def test_a_milp_called_infeasible_without_presolve_is_confirmed_with_it(m, tmp_path, feasible):
    # x0 integer <= 20, x1 integer >= -20, x2 >= 0, x3 in [-1e6, 20]:
    # 1e7 x2 + 1e7 x3 <= 307388717.95105445, 100 x0 + x2 >= 1238.78640161711,
    # 1e7 x0 in [1.2e8, 1.2e8 + 10] (x0 = 12); min -x0 - x2 + 1e-11 x3:
    # x2 + x3 at its cap, x3 at -1e6, the optimum -1000042.7388817951.  HiGHS
    # without presolve called it infeasible (a root with a column fixed that
    # its propagation should not have fixed).  With x0's row made 1e7 x0 in
    # [1.2e8 + 1, 1.2e8 + 9] there is no point, and the verdict stands (the
    # run with presolve, which fails on these models, hands them to SCIP).
    x0 = m.addVar(lb=-I, ub=20, vtype="I")
    x1 = m.addVar(lb=-20, vtype="I")
    x2 = m.addVar()
    x3 = m.addVar(lb=-1e6, ub=20)
    m.addConstr(1e7 * x2 + 1e7 * x3 <= 307388717.95105445)
    m.addConstr(100 * x0 + x2 >= 1238.7864016171172)
    m.addRange(1e7 * x0, 1.2e8 if feasible else 1.2e8 + 1, 1.2e8 + 10 if feasible else 1.2e8 + 9)
    m.setObjective(-x0 - x2 + 1e-11 * x3)
    text = solve_logged(m, tmp_path, Presolve=0)
    assert "infeasible without presolve: confirming with presolve" in text
    if feasible:
        assert m.Status == XRV.OPTIMAL
        assert m.ObjVal == pytest.approx(-1000042.7388817951, rel=1e-12)
    else:
        assert m.Status == XRV.INFEASIBLE


# ---------------------------------------------------------------------------
# Every engine model is made by one step (engine_form.h), whatever the
# route: Presolve 0, the engines' own settings, SCIP's costs.

@pytest.mark.parametrize("presolve", [-1, 0])
def test_an_entry_of_1e_12_on_a_far_column_in_a_range_row(m, presolve):
    # max 2 x0 + 2 x2 over x0 in [0, 5], x1 in [-3, -1], x2 integer in
    # [-3, 1], x3 in [-3.44e9, 3.44e9]: -3.5 <= 7.77e-13 x3 - x0 - 3 x2 + x1
    # <= -2.5, 2 x0 + 2 x1 <= -1.  x3 at its upper bound moves the range row
    # by 2.673e-3: x2 = 0, x0 = 1.50133644, x1 = -2.00133644 meet both rows
    # exactly, the optimum 3.00267288 (without the entry, 3).  The MIP goes
    # to SCIP (HiGHS's search loses the entry); without presolve SCIP's
    # Gomory cuts lost it too (OPTIMAL 3.0 with the bound 3.0).
    x0, x1 = m.addVar(0, 5), m.addVar(-3, -1)
    x2, x3 = m.addVar(-3, 1, vtype=XRV.INTEGER), m.addVar(-3.44e9, 3.44e9)
    m.setObjective(2 * x0 + 2 * x2, XRV.MAXIMIZE)
    m.addRange(7.77e-13 * x3 - x0 - 3 * x2 + x1, -3.5, -2.5)
    m.addConstr(2 * x0 + 2 * x1 <= -1)
    m.Params.Presolve, m.Params.MIPGap = presolve, 1e-9
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(3.00267288, abs=1e-8)
    assert m.ObjBound == pytest.approx(3.00267288, abs=1e-8)


def test_an_lp_called_infeasible_without_presolve_is_confirmed_with_it(m, tmp_path):
    # max -x1 - 1e-8 x2 + 1e-8 x3 - 1e-6 x4 over x0 in [0, 1], x1 in [0, 2],
    # x2 free, x3 <= 1.68e10, x4 <= 2.03e7: x1 + 7.87e-10 x2 = 0,
    # 3 x1 + 2.43e-12 x3 = -2, x3 + x1 <= 1.57e7, -5.29e-10 x4 + 3 x0 <= 1,
    # 3 x0 - 2 x1 <= 3.  x = (0, 0, 0, -2 / 2.43e-12, 0) meets every row
    # exactly; the optimum is -6340.09 (an exact simplex over the
    # rationals).  HiGHS's simplex without presolve called the relaxation
    # without x3's far bound infeasible, its dual ray no certificate.
    x0, x1, x2 = m.addVar(0, 1), m.addVar(0, 2), m.addVar(-I, I)
    x3, x4 = m.addVar(-I, 1.68e10), m.addVar(-I, 2.03e7)
    m.setObjective(-x1 - 1e-8 * x2 + 1e-8 * x3 - 1e-6 * x4, XRV.MAXIMIZE)
    m.addConstr(x1 + 7.87e-10 * x2 == 0)
    m.addConstr(3 * x1 + 2.43e-12 * x3 == -2)
    m.addConstr(x3 + x1 <= 1.57e7)
    m.addConstr(-5.29e-10 * x4 + 3 * x0 <= 1)
    m.addConstr(3 * x0 - 2 * x1 <= 3)
    text = solve_logged(m, tmp_path, Presolve=0)
    assert m.Status in (XRV.OPTIMAL,) + HONEST
    assert "infeasible without presolve: confirming with presolve" in text
    if m.Status == XRV.OPTIMAL:
        assert m.ObjVal == pytest.approx(-6340.09, abs=0.01)
    # That point, every column fixed there: the entry of 2.43e-12 holds 2
    # of its row's side at x3 = -8.23e11 (HiGHS's threshold took it, and
    # the point was called infeasible).
    for v, val in zip((x0, x1, x2, x3, x4), (0, 0, 0, -2 / 2.43e-12, 0)):
        v.LB = v.UB = val
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1e-8 * (-2 / 2.43e-12), rel=1e-9)


def test_a_cost_that_matters_reaches_scip_beside_small_entries(engine, m):
    # min 3.8383 x2 - 1.3678588718850866e-11 x3 over x2 integer in [0, 10],
    # x3, w in [0, 1e9], x4 in [0, 5e9]: 3.6577 x2 - 1e-10 x4 >= 12.4463,
    # x3 = w.  x2 = 4, x4 = 0, x3 = w = 1e9: the optimum 15.3532 -
    # 0.013678588718850866.  The entry of 1e-10 put SCIP's epsilon at 5e-11,
    # and it took the cost of -1.37e-11 for zero: OPTIMAL 15.3532 at x3 = 0
    # (x3 moves with w only, so no single column's move showed it).
    x2, x3 = m.addVar(ub=10, vtype=XRV.INTEGER), m.addVar(ub=1e9)
    x4, w = m.addVar(ub=5e9), m.addVar(ub=1e9)
    m.addConstr(3.6577 * x2 - 1e-10 * x4 >= 12.4463)
    m.addConstr(x3 - w == 0)
    m.setObjective(3.8383 * x2 - 1.3678588718850866e-11 * x3)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(15.3532 - 0.013678588718850866, abs=1e-9)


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


# ---------------------------------------------------------------------------
# The cross-check's class of entries of 1e-13 to 1e-9
# (crosscheck_models.gen_dropped_entries, against branch and bound over the
# rationals)

def test_the_exact_search_knows_hand_checked_answers():
    P = cm.Problem
    # max x: x - 1e-12 y <= 0 over y in [0, 2e9] integer: 0.002.
    cap = P([[0.0, 1.0, "C"], [0.0, 2e9, "I"]], [({0: 1.0, 1: -1e-12}, "<", 0.0)], {0: 1.0}, cm.MAX)
    # max 3 x0: 3 x0 + 1.39e-12 x1 = -2 over x1 >= -1.74e9 integer.
    tie = P([[-1.0, 4.0, "C"], [-1.74e9, cm.INF, "I"]], [({0: 3.0, 1: 1.39e-12}, "=", -2.0)], {0: 3.0}, cm.MAX)
    # 2 x = 1 over an integer x in [0, 3]: no point.
    odd = P([[0.0, 3.0, "I"]], [({0: 2.0}, "=", 1.0)], {0: 1.0})
    for prob, kind, value in [(cap, "optimal", 0.002), (tie, "optimal", -2 + 1.74e9 * 1.39e-12),
                              (odd, "infeasible", None)]:
        truth = cm.dropped_entries_oracle(prob)
        assert truth.kind == kind, truth
        if value is not None:
            assert truth.value == pytest.approx(value, rel=1e-15)


@pytest.mark.parametrize("route, seeds", [("default", range(0, 64)), ("scip", range(0, 24))])
def test_random_models_around_dropped_entries(env, route, seeds):
    # Before the rows were lifted and HiGHS's search was spared the entries
    # it loses, 7 of the default route's 64 were answered wrongly: feasible
    # MILPs called INFEASIBLE, optima beaten by 0.06 to 22.
    kinds, wrong = set(), []
    for seed in seeds:
        prob = cm.gen_dropped_entries(seed)
        truth = cm.dropped_entries_oracle(prob)
        kinds.add(truth.kind)
        e = tavrixpy.Env(params={"OutputFlag": 0, **prob.data["params"]}) if prob.data["params"] else env
        res = cm.solve_problem(tavrixpy, e, prob, 10, route=route)
        verdict = cm.judge(prob, truth, res)
        if verdict is not None:
            wrong.append((seed, prob.data["kind"], verdict))
    assert kinds == {"optimal", "infeasible"}
    assert not wrong, wrong



@pytest.mark.parametrize("route", ["default", "lazy"])
def test_an_equation_that_sets_a_free_column_by_2e10_a_unit(engine, m, route):
    # max 8.09e-8 x0 - 2 x1 - x3 with 10 x1 - 4.7e-10 x0 = 0, x1 integer in
    # [0, 3] (rows), x3 integer in [-2, 2]: x0 = 2.13e10 x1, so each unit of
    # x1 is worth 1719.3 and the optimum is 5159.83 at x1 = 3.  SCIP made
    # the equation a bound of x0 on x1 and answered OPTIMAL 3440.55 at
    # x1 = 2 (pyscipopt alone too); as a linear row it is right.
    x0 = m.addVar(lb=-XRV.INFINITY)
    x1 = m.addVar(lb=-XRV.INFINITY, vtype=XRV.INTEGER)
    x3 = m.addVar(lb=-2, ub=2, vtype=XRV.INTEGER)
    m.addConstr(10 * x1 - 4.7e-10 * x0 == 0)
    m.addConstr(x1 <= 3)
    m.addConstr(1000 * x1 >= -441)
    m.setObjective(8.09e-8 * x0 - 2 * x1 - x3, XRV.MAXIMIZE)
    best = 8.09e-8 * 30 / 4.7e-10 - 6 + 2
    if route == "lazy":
        m.Params.LazyConstraints = 1
        m.optimize(lambda model, where: None)
    else:
        m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, rel=1e-9)
    assert x1.X == pytest.approx(3)


# ---------------------------------------------------------------------------
# A row that leaves a continuous column a room within SCIP's epsilon: SCIP's
# presolve took the column's bounds for equal and fixed it there, and with
# it the row's other columns.

def pinned_far(m):
    # max 3 x0 + 2 x1 - 2 x2 - 2 x3, x0 in [0, 1.0165e8], x1 free, x2
    # binary, x3 integer in [-62, -61]: 3.76e-11 x0 - 7.5e8 x1 = 1 leaves x1
    # within [-1.334e-9, -1.329e-9] for every x0, and -3 x0 + 5 x1 - 2 x2 +
    # 3 x3 <= 0 holds for every x0 >= 0; so x0 at its upper bound, x2 = 0,
    # x3 = -62.  SCIP at an epsilon of 1.9e-11 held x0 at the middle of its
    # range: OPTIMAL 152472025 with that bound.
    ub, a, b = 101647934.8141972, 3.7598941660620217e-11, 749765391.1807129
    x0 = m.addVar(0, ub)
    x1 = m.addVar(-I, I)
    x2 = m.addVar(vtype=XRV.BINARY)
    x3 = m.addVar(-62, -61, vtype=XRV.INTEGER)
    m.addConstr(a * x0 - b * x1 == 1)
    m.addConstr(-3 * x0 + 5 * x1 - 2 * x2 + 3 * x3 <= 0)
    m.setObjective(3 * x0 + 2 * x1 - 2 * x2 - 2 * x3, XRV.MAXIMIZE)
    return 3 * ub + 2 * (a * ub - 1) / b + 124


def pinned_small(big, c):
    def build(m):
        # max x0 + y, big x1 + c x0 = 1 over x0 in [0, 1] and a free x1,
        # x0 + y <= 3.5 with y integer in [0, 3]: x1 takes up any x0, so
        # y = 3 and x0 = 0.5.  x1's room c / big lies within SCIP's
        # epsilon: at 1e4 and 5e-6 SCIP held x0 at 0 (3.0), at 1e9 and 0.5
        # it called the model infeasible.
        x0 = m.addVar(0, 1)
        x1 = m.addVar(-I, I)
        y = m.addVar(0, 3, vtype=XRV.INTEGER)
        m.addConstr(big * x1 + c * x0 == 1)
        m.addConstr(x0 + y <= 3.5)
        m.setObjective(x0 + y, XRV.MAXIMIZE)
        return 3.5
    return build


def pinned_free_equation(m):
    # min 4.08e-8 x0 - x1 - 3 x2, x0 integer in [-1, 4], x1 integer in
    # [-4, -3], x2 free: 3.94e-12 x0 - 1.37e-7 x1 - 4.54e10 x2 = -518 sets
    # x2 near 1.1418e-8 for every x0, x1, and -6.29e9 x0 + x2 <= 1.398e9
    # holds for x0 >= 0: x1 = -3, the optimum 3 - 3 x2 (x0 = 0; x0 = 4 costs
    # 1.6e-7, within the gap).  x2's room, 3e-18, lies within SCIP's
    # epsilon: pyscipopt alone calls the model infeasible.
    x0 = m.addVar(-1, 4, vtype=XRV.INTEGER)
    x1 = m.addVar(-4, -3, vtype=XRV.INTEGER)
    x2 = m.addVar(-I, I)
    m.addConstr(3.941660510078979e-12 * x0 - 1.367023103622467e-07 * x1 - 45365754129.83046 * x2 == -518)
    m.addConstr(-6287660356.251494 * x0 + x2 <= 1397962993.1631691)
    m.setObjective(4.076527518979375e-08 * x0 - x1 - 3 * x2, XRV.MINIMIZE)
    return 3 - 3 * (518 - 1.367023103622467e-07 * 3) / 45365754129.83046


@pytest.mark.parametrize("route", ["default", "lazy"])
@pytest.mark.parametrize("build", [pinned_far, pinned_small(1e4, 5e-6), pinned_small(1e3, 5e-7),
                                   pinned_small(1e9, 0.5), pinned_small(1e10, 5.0), pinned_free_equation],
                         ids=["1e8-range", "1e4", "1e3", "1e9", "1e10", "free-equation"])
def test_a_row_that_pins_a_column_within_scips_epsilon(engine, m, build, route):
    best = build(m)
    if route == "lazy":
        m.Params.LazyConstraints = 1
        m.optimize(lambda model, where: None)
    else:
        m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, rel=1e-4)   # within MIPGap


def test_entries_that_move_no_row_keep_highs_default_threshold(m, tmp_path):
    # min 4.08e-8 x0 - x1 - 3 x2, x0 integer in [-1, 4], x1 integer in
    # [-4, -3], x2 free: 3.94e-12 x0 - 1.37e-7 x1 - 4.54e10 x2 = -518 sets
    # x2 near 1.1418e-8 for every x0, x1 (its first two entries move the
    # row by 2e-11 and 1.4e-7 over their ranges), and -6.29e9 x0 + x2 <=
    # 1.398e9 holds for x0 >= 0: x1 = -3, x0 = 0 (a cost of 4.08e-8 a unit,
    # within the gap), the optimum 3 - 3 x2.  HiGHS given a threshold of
    # 2e-12, to keep the entry of 3.94e-12, called it infeasible in its
    # presolve; at its default it solves it.
    x0 = m.addVar(-1, 4, vtype=XRV.INTEGER)
    x1 = m.addVar(-4, -3, vtype=XRV.INTEGER)
    x2 = m.addVar(-I, I)
    m.addConstr(3.941660510078979e-12 * x0 - 1.367023103622467e-07 * x1 - 45365754129.83046 * x2 == -518)
    m.addConstr(-6287660356.251494 * x0 + x2 <= 1397962993.1631691)
    m.setObjective(4.076527518979375e-08 * x0 - x1 - 3 * x2, XRV.MINIMIZE)
    log = solve_logged(m, tmp_path)
    x2_best = (518 - 1.367023103622467e-07 * 3) / 45365754129.83046
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(3 - 3 * x2_best, rel=1e-7)
    assert x1.X == -3
    assert "solved by HiGHS" in log


def test_an_entry_that_moves_its_row_by_nearly_the_tolerance_is_kept(m):
    # min -3 x0 + 3 x2, x0 = -1.17e-11 x1 with x1 integer in [-84400, 0],
    # x0 in [0, 1], 2 x2 - 2 x0 >= -2, -3 x2 - 2 x0 >= -2, x2 in [0, 4]:
    # x1 = -84400 gives x0 = 9.87e-7, x2 = 0, the optimum -2.96e-6 (MIPGap
    # 0).  The entry moves its row by 9.87e-7, just below the tolerance;
    # taken for zero it left OPTIMAL 0.
    x0 = m.addVar(0, 1)
    x1 = m.addVar(-84400, 0, vtype=XRV.INTEGER)
    x2 = m.addVar(0, 4)
    m.addConstr(-x0 - 1.17e-11 * x1 == 0)
    m.addConstr(2 * x2 - 2 * x0 >= -2)
    m.addConstr(-3 * x2 - 2 * x0 >= -2)
    m.setObjective(-3 * x0 + 3 * x2)
    m.Params.MIPGap = 0
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-3 * 1.17e-11 * 84400, rel=1e-6)


@pytest.mark.parametrize("presolve", [0, -1])
def test_an_lp_called_infeasible_after_infeasible_or_unbounded_over_tiny_entries(m, presolve):
    # 8.71e-10 x0 <= -0.00419 puts x0 at -4.81e6 or below, x0 + 5 x1 >=
    # -1.98e6 with x1 in [0, 5] at -1980025 or above: infeasible, beside a
    # free pair 1e9 x3 + 5.76e-10 x2 = 0 with costs on x2.  HiGHS without
    # presolve found it infeasible or unbounded and with presolve
    # infeasible; the certificate its ray gives misses the check over x0's
    # open end, and the model without its objective confirms the verdict.
    x0 = m.addVar(lb=-8.2e6)
    x1 = m.addVar(ub=5)
    x2 = m.addVar(lb=-I)
    x3 = m.addVar(lb=-I)
    x4 = m.addVar(ub=10)
    x5 = m.addVar(lb=-5, ub=5)
    m.addConstr(8.71e-10 * x0 <= -0.00419)
    m.addConstr(x0 + 5 * x1 >= -1980000)
    m.addConstr(1e9 * x3 + 5.76e-10 * x2 == 0)
    m.addConstr(1e5 * x3 >= -77200)
    m.addConstr(x3 >= 0)
    m.addConstr(-x4 + 3 * x5 == -9)
    m.addConstr(x5 - 3 * x1 >= -7)
    m.setObjective(-1.68e-9 * x0 - 4.19e-7 * x2 - x4 - x5, XRV.MAXIMIZE)
    m.Params.Presolve = presolve
    m.optimize()
    assert m.Status == XRV.INFEASIBLE if presolve == 0 else m.Status in (XRV.INFEASIBLE, XRV.INF_OR_UNBD)
