"""A certain answer needs its proof.  OPTIMAL needs a checked point and a
bound from a solve of the model or of a relaxation of it: boxes (restrictions
of the model) give points, never the bound; UNBOUNDED needs a checked point
and a checked ray, along which no bounded column moves; finite bounds far
out are first dropped (a relaxation); and an answer without its proof is
reported as what it is.  Every right answer below is worked out by hand in
its comment."""
import math

import pytest

import tavrixpy as tp
from tavrixpy import XRV

from conftest import run_python
from test_unbounded_answers import check_point

INF = XRV.INFINITY


@pytest.fixture
def env():
    e = tp.Env(params={"OutputFlag": 0})
    yield e
    e.dispose()


# ---- an open column behind a big-M coefficient: a box cannot reach it

def big_m_model(env, kind):
    # max x, x <= 5 + y, x <= 7, 1e6 y <= w, y integer >= 0, w open: the
    # optimum 7 needs y = 2, so w >= 2e6, beyond the first boxes, which all
    # gave 5 (the library took their agreement for the model's optimum).
    m = tp.Model(env=env)
    m.Params.TimeLimit = 60
    x = m.addVar(name="x")
    y = m.addVar(vtype=XRV.INTEGER, name="y")
    w = m.addVar(name="w")
    s = m.addVar(name="s")
    m.addConstr(x <= 5 + y)
    m.addConstr(x <= 7)
    m.addConstr(1e6 * y <= w)
    if kind == "sos1":
        m.addSOS(XRV.SOS_TYPE1, [w, s], [1, 2])
    elif kind == "max":
        m.addGenConstrMax(s, [w], 0.0)
    elif kind == "quadratic row":
        m.addQConstr(s * s <= 4)
    m.setObjective(x, XRV.MAXIMIZE)
    return m


@pytest.mark.parametrize("kind", ["sos1", "max", "quadratic row"])
def test_an_optimum_beyond_the_first_boxes_is_found(env, kind):
    m = big_m_model(env, kind)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(7.0)
    assert m.ObjBound == pytest.approx(7.0)
    y, w = m.getVarByName("y").X, m.getVarByName("w").X
    assert y >= 2 - 1e-6 and w >= 1e6 * y * (1 - 1e-9)
    check_point(m)


def test_a_continuous_bilinear_switch_beyond_the_first_boxes(env):
    # max x, x <= 5 + t, t <= 2, 1e6 t - t w <= 0 (t > 0 only where w >= 1e6):
    # optimum 7 at t = 2, w >= 1e6.
    m = tp.Model(env=env)
    x = m.addVar()
    t = m.addVar(ub=2)
    w = m.addVar()
    m.addConstr(x <= 5 + t)
    m.addQConstr(1e6 * t - t * w <= 0)
    m.setObjective(x, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(7.0)
    assert t.X == pytest.approx(2.0) and w.X >= 1e6 * (1 - 1e-6)


# ---- breakpoints are data: the first box and the ray see them

def test_a_pwl_objective_whose_step_lies_beyond_the_first_box(env):
    # f(w) = 0 on [0, 1e6], 10 from w = 1e6 + 1 on: the maximum is 10.
    m = tp.Model(env=env)
    w = m.addVar()
    m.setPWLObj(w, [0, 1e6, 1e6 + 1, 1e6 + 2], [0, 0, 10, 10])
    m.ModelSense = XRV.MAXIMIZE
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(10.0)
    assert w.X >= 1e6 + 1 - 1e-3


@pytest.mark.parametrize("B", [1e4, 1e5, 1e6])
def test_a_pwl_objective_that_rises_beyond_its_breakpoints_is_unbounded(env, B):
    # f(w) = 0 on [0, B], slope 1 after: max f(w) has no end.
    m = tp.Model(env=env)
    w = m.addVar()
    m.setPWLObj(w, [0, B, B + 1], [0, 0, 1])
    m.ModelSense = XRV.MAXIMIZE
    m.optimize()
    assert m.Status == XRV.UNBOUNDED


# ---- a bounded operand bounds the result: no ray

@pytest.mark.parametrize("name, build, U, want", [
    ("poly 1e9 x + 1", lambda m, x, z: m.addGenConstrPoly(x, z, [1e9, 1]), 10, 1e10 + 1),
    ("poly x^2", lambda m, x, z: m.addGenConstrPoly(x, z, [1, 0, 0]), 1e5, 1e10),
    ("pow x^10", lambda m, x, z: m.addGenConstrPow(x, z, 10), 10, 1e10),
    ("exp", lambda m, x, z: m.addGenConstrExp(x, z), 25, math.exp(25)),
    ("10^x", lambda m, x, z: m.addGenConstrExpA(x, z, 10), 12, 1e12),
])
def test_a_function_of_a_bounded_operand_is_never_unbounded(env, name, build, U, want):
    # max z, z = f(x), x in [0, U], z free: f is increasing, so the optimum
    # is f(U) at x = U, however large.
    m = tp.Model(env=env)
    x = m.addVar(ub=U)
    z = m.addVar(lb=-INF)
    build(m, x, z)
    m.setObjective(z, XRV.MAXIMIZE)
    m.Params.TimeLimit = 20
    m.optimize()
    assert m.Status == XRV.OPTIMAL, name
    assert m.ObjVal == pytest.approx(want, rel=1e-4)


def max_under_a_chain(env, links, ub, quadratic):
    # y = max(x, 0), w_0 = 1e3 y, w_k = 1e3 w_{k-1}, z <= 1e11 y + 1 through
    # `links` of them; max z - 1e-9 x^2 (SCIP's route) or z - x.
    m = tp.Model(env=env)
    x = m.addVar(ub=ub, lb=0 if ub < INF else -INF)
    z = m.addVar(lb=-INF)
    y = m.addVar(lb=-INF)
    m.addGenConstrMax(y, [x], constant=0)
    top = y
    for _ in range(links):
        w = m.addVar(lb=-INF)
        m.addConstr(w == 1e3 * top)
        top = w
    m.addConstr(z <= 1e11 / 1e3 ** links * top + 1)
    m.setObjective(z - (1e-9 * x * x if quadratic else x), XRV.MAXIMIZE)
    m.Params.TimeLimit = 20
    return m


def test_a_row_over_the_result_of_a_max_is_bounded(env):
    # x in [0, 10]: z <= 1e12 + 1, at x = 10.
    m = max_under_a_chain(env, 0, 10, True)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1e12 + 1 - 1e-7, rel=1e-6)


def test_a_chain_over_the_result_of_a_max_is_never_unbounded(env):
    # The same optimum through three links of 1e3: two box optima moved y by
    # 1e-11 of z's move and x with it, and the ray test took y's move for
    # noise beside z's (UNBOUNDED).  Boxes reach z = 1e10 at most, where the
    # tolerances hold: a point there, whose optimality nothing proves.
    m = max_under_a_chain(env, 3, 10, True)
    m.optimize()
    assert m.Status in (XRV.OPTIMAL, XRV.SUBOPTIMAL)
    check_point(m)
    z, y = m.getVars()[1], m.getVars()[2]
    x = m.getVars()[0]
    assert y.X == pytest.approx(max(x.X, 0), abs=1e-6)
    assert m.ObjVal <= 1e12 + 1
    if m.Status == XRV.OPTIMAL:
        assert m.ObjVal == pytest.approx(1e12 + 1 - 1e-7, rel=1e-6)


@pytest.mark.parametrize("links", [0, 3])
def test_a_max_over_a_free_operand_under_a_chain_is_unbounded(env, links):
    # x free: z = 1e11 x + 1 grows without bound, z - x with it.
    m = max_under_a_chain(env, links, INF, False)
    m.optimize()
    assert m.Status == XRV.UNBOUNDED


# ---- finite bounds far out: the relaxation without them first

@pytest.mark.parametrize("M", [1e10, 5.21e13, 9.9e14])
def test_a_convex_qp_under_far_bounds_is_solved_to_its_optimum(env, M):
    # x2 = -2.145283574437181 by the row; the rest is strictly convex in
    # (x0, x1) with its stationary point P inside every bound: -20.4747686.
    m = tp.Model(env=env)
    x0 = m.addVar(-M, M)
    x1 = m.addVar(1.5, M)
    x2 = m.addVar(-M, M)
    m.addConstr(-2 * x2 == 4.290567148874362)
    m.setObjective(x0 * x0 + 4 * x0 * x1 - 2 * x0 * x2 + 5 * x1 * x1 + 5 * x2 * x2 + x0 - 2.5 * x1 - 2 * x2 + 2)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-20.4747686, abs=1e-6)
    assert (x0.X, x1.X) == (pytest.approx(-15.726417872, abs=1e-5), pytest.approx(6.540567149, abs=1e-5))


def test_an_active_far_bound_is_kept(env):
    # min -x over x <= 3e12: the relaxation without the bound is unbounded,
    # so the model is solved with it: -3e12.
    m = tp.Model(env=env)
    x = m.addVar(ub=3e12)
    y = m.addVar(ub=1)
    m.addConstr(x - y >= 0)
    m.setObjective(-x)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-3e12)


# ---- integer columns stand for their rounded values

def test_an_integer_point_that_only_its_tolerance_meets_is_no_point(env):
    # x0, x1 free integers, x2 in {0, 1}:
    #   -x0 + 2 x2 - x0^2 + x0 x1 - x1 x2 + 2 x2^2 == -1,  2 x0 - x1 - x2 >= 2.4
    # has no integer point (x2 = 0: (x0, x1) in {(1, 1), (-1, 1)}; x2 = 1:
    # x0 - 1 divides 3; the row is at most 2 at each).  A point with x1 at
    # 1000088.999999 met the quadratic row within its tolerance; rounded, it
    # missed it by 1.  No answer may carry such a point.
    m = tp.Model(env=env)
    m.Params.TimeLimit = 5
    x0 = m.addVar(-INF, INF, vtype=XRV.INTEGER)
    x1 = m.addVar(-INF, INF, vtype=XRV.INTEGER)
    x2 = m.addVar(0, 1, vtype=XRV.INTEGER)
    m.addQConstr(-x0 + 2 * x2 - x0 * x0 + x0 * x1 - x1 * x2 + 2 * x2 * x2 == -1)
    m.addConstr(2 * x0 - x1 - x2 >= 2.4)
    m.optimize()
    # No proof of infeasibility over free integers either: the boxes run to
    # the time limit.
    assert m.Status == XRV.TIME_LIMIT
    assert m.SolCount == 0


# ---- a trivial semi-continuous model

@pytest.mark.parametrize("lb", [0.0, 1.0])
def test_a_semicontinuous_model_solved_as_an_lp_has_its_bound(env, lb):
    # min x + 2y, 2 <= x + y <= 4, x semi-continuous in [lb, inf): 2 at x = 2.
    m = tp.Model(env=env)
    x = m.addVar(lb=lb, ub=INF, vtype=XRV.SEMICONT)
    y = m.addVar()
    m.addConstr(x + y <= 4)
    m.addConstr(x + y >= 2)
    m.setObjective(x + 2 * y)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert (m.ObjVal, m.ObjBound) == (pytest.approx(2.0), pytest.approx(2.0))


# ---- every loop keeps the deadline

@pytest.mark.parametrize("U", [1e12, 1e13])
def test_a_pwl_objective_over_a_far_integer_column_returns(U):
    # SCIP's aggregation of integer columns stepped through bounds of 1e12
    # and more inside one call of its presolve, out of reach of the time
    # limit.  min -x0 + 2x1 - x2 - 1.5x4 + PWL(x3) + 1: x3 = U is best
    # (slope -15 after x3 = 2), with x1 = -2, x2 = 1, x4 = 3: 17.5 - 15 U.
    r = run_python(f"""
        import tavrixpy as tp
        from tavrixpy import XRV
        m = tp.Model(); m.Params.OutputFlag = 0; m.Params.TimeLimit = 10; m.Params.Threads = 1
        x0 = m.addVar(vtype=XRV.BINARY); x1 = m.addVar(-3.0, -0.6, vtype=XRV.INTEGER)
        x2 = m.addVar(vtype=XRV.BINARY); x3 = m.addVar(0.3, {U!r}, vtype=XRV.INTEGER); x4 = m.addVar(1.5, 3.0)
        m.addConstr(x0 + 2 * x1 - x2 + x3 - 3 * x4 >= -7.726970257274739); m.addConstr(-x0 == 0.0)
        m.addConstr(-2 * x0 + 3 * x1 + 2 * x2 >= -4.0); m.addConstr(-3 * x0 - 3 * x1 - x2 + 3 * x3 >= 9.9)
        m.setObjective(-x0 + 2 * x1 - x2 - 1.5 * x4 + 1.0, XRV.MINIMIZE)
        m.setPWLObj(x3, [0.0, 1.8, 2.0], [-2.5, -1.0, -4.0])
        m.optimize()
        print(m.Status, m.ObjVal if m.SolCount else None)
    """)
    assert r.returncode == 0, r.stderr
    status, obj = r.stdout.split()
    assert int(status) == XRV.OPTIMAL
    assert float(obj) == pytest.approx(17.5 - 15 * U, rel=1e-9)


# ---- an equation over integers without an integer point

@pytest.mark.parametrize("coefs, side, feasible", [
    ([4, 6], -3, False),        # every activity is even
    ([4, 6], -2, True),         # x = 1, y = -1
    ([3, 6, 9], 4.5, False),    # integers only reach multiples of 3
    ([3, 6, 9], 6 + 1e-9, True),  # within the feasibility tolerance of 6
])
@pytest.mark.parametrize("route", ["default", "lazy"])
def test_an_equation_without_integer_points_is_infeasible(env, coefs, side, feasible, route):
    m = tp.Model(env=env)
    x = [m.addVar(-INF, INF, vtype=XRV.INTEGER) for _ in coefs]
    m.addConstr(tp.LinExpr(coefs, x) == side)
    m.setObjective(x[0] * 0.0)
    if route == "lazy":
        m.Params.LazyConstraints = 1
        m.optimize(lambda model, where: None)
    else:
        m.optimize()
    if feasible:
        assert m.Status == XRV.OPTIMAL
        assert sum(a * v.X for a, v in zip(coefs, x)) == pytest.approx(side, abs=1e-6)
    else:
        assert m.Status == XRV.INFEASIBLE
