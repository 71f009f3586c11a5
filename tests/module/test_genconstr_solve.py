"""General constraints solved: small models whose optima are derived by hand,
through the exact linear reformulation (finite bounds) and through the
global engine (a bound left infinite, the same limit stated as a row), and
function constraints exact or approximated within the stated error."""
import json
import math
import re

import pytest

import tavrixpy
from tavrixpy import XRV
from conftest import run_python

INF = XRV.INFINITY


@pytest.fixture
def new(env):
    made = []

    def make(**params):
        m = tavrixpy.Model(env=env)
        for k, v in params.items():
            m.setParam(k, v)
        made.append(m)
        return m
    yield make
    for m in made:
        m.dispose()


def bounded(m, lo, up, infinite, **kw):
    """A variable within [lo, up]: as bounds, or (infinite=True) with no
    bounds and the same limits as rows, which sends a constraint over it to
    the global engine."""
    if not infinite:
        return m.addVar(lb=lo, ub=up, **kw)
    v = m.addVar(lb=-INF, ub=INF, **kw)
    m.addConstr(v >= lo)
    m.addConstr(v <= up)
    return v


def solve(m, obj, sense=XRV.MINIMIZE):
    m.setObjective(obj, sense)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    return m.ObjVal


PATHS = pytest.mark.parametrize("infinite", [False, True], ids=["reformulated", "global"])


@PATHS
def test_max_and_min(new, infinite):
    m = new()
    x = bounded(m, -2, 3, infinite)
    y = bounded(m, -1, 4, infinite)
    z = m.addVar(lb=-INF, ub=INF)
    w = m.addVar(lb=-INF, ub=INF)
    m.addGenConstrMax(z, [x, y], constant=1)
    m.addGenConstrMin(w, [x, y, 2.5])
    # z = max(x, y, 1) >= 1, reached with x, y <= 1; the x, y terms pull
    # them down: z + x + y is least at x = -2, y = -1, z = 1.
    assert solve(m, z + x + y) == pytest.approx(-2)
    assert z.X == pytest.approx(1)
    assert solve(m, z, XRV.MAXIMIZE) == pytest.approx(4)
    # w = min(x, y, 2.5) is at most 2.5, reached with x, y >= 2.5.
    assert solve(m, w, XRV.MAXIMIZE) == pytest.approx(2.5)
    assert min(x.X, y.X) >= 2.5 - 1e-6
    assert solve(m, w) == pytest.approx(-2)


@PATHS
def test_abs(new, infinite):
    m = new()
    x = bounded(m, -5, 3, infinite)
    z = m.addVar(lb=-INF, ub=INF)
    m.addGenConstrAbs(z, x)
    assert solve(m, z, XRV.MAXIMIZE) == pytest.approx(5)
    assert x.X == pytest.approx(-5)
    # |x| - x/2 is least at x = 0 (and 1.5 at both ends of [-1, 3]).
    m.addConstr(x >= -1)
    assert solve(m, z - 0.5 * x) == pytest.approx(0)
    assert solve(m, z - 0.5 * x, XRV.MAXIMIZE) == pytest.approx(1.5)


def test_and_or(new):
    m = new()
    b1, b2, b3 = (m.addVar(vtype=XRV.BINARY) for _ in range(3))
    z = m.addVar(vtype=XRV.BINARY)
    w = m.addVar(vtype=XRV.BINARY)
    m.addGenConstrAnd(z, [b1, b2])
    m.addGenConstrOr(w, [b2, b3])
    # z = 1 needs b2 = 1, which makes w = 1: 2z - w is at most 1.
    assert solve(m, 2 * z - w, XRV.MAXIMIZE) == pytest.approx(1)
    assert (b1.X, b2.X, z.X, w.X) == pytest.approx((1, 1, 1, 1))
    # A continuous operand becomes binary: x can no longer exceed 1.
    x = m.addVar(ub=5)
    v = m.addVar(vtype=XRV.BINARY)
    m.addGenConstrAnd(v, [x, b3])
    assert solve(m, x + 0.5 * x, XRV.MAXIMIZE) == pytest.approx(1.5)
    # No operand: and is true, or is false.
    e1 = m.addVar(vtype=XRV.BINARY)
    e2 = m.addVar(vtype=XRV.BINARY)
    m.addGenConstrAnd(e1, [])
    m.addGenConstrOr(e2, [])
    assert solve(m, e1 - e2) == pytest.approx(1)


@PATHS
@pytest.mark.parametrize("which, lo, hi", [
    (1, 1.0, 7.0),          # |x| + |y|: least 1 (x + y = 1), most 3 + 4... within x + y = 1
    (INF, 0.5, 3.0),        # max(|x|, |y|): least at x = y = 0.5; most at x = -3... limited below
    (0, 1.0, 2.0),          # number of nonzeros
])
def test_norm(new, infinite, which, lo, hi):
    m = new()
    x = bounded(m, -3, 2, infinite)
    y = bounded(m, -1, 4, infinite)
    z = m.addVar(lb=-INF, ub=INF)
    m.addConstr(x + y == 1)
    m.addGenConstrNorm(z, [x, y], which)
    assert solve(m, z) == pytest.approx(lo, abs=1e-6)
    # Most: x + y = 1 within the boxes allows x = -3, y = 4.
    want_max = {1: 7.0, INF: 4.0, 0: 2.0}[which]
    assert solve(m, z, XRV.MAXIMIZE) == pytest.approx(want_max, abs=1e-6)


@PATHS
@pytest.mark.parametrize("value, count", [(0.0, 0), (3e-5, 1), (-1.0, 1)])
def test_norm0_counts_a_continuous_zero_as_zero(new, infinite, value, count):
    # Maximising the count must not turn x = 0 into a nonzero operand.
    m = new()
    x = bounded(m, -1, 1, infinite)
    m.addConstr(x == value)
    z = m.addVar(lb=-INF, ub=INF)
    m.addGenConstrNorm(z, [x], 0)
    assert solve(m, z, XRV.MAXIMIZE) == pytest.approx(count)
    assert solve(m, z) == pytest.approx(count)


@pytest.mark.parametrize("build", ["row", "quadratic"])
def test_two_norm_of_integers(new, build):
    # z = |x1| with x1 in {2, 3, 4}: the best is x0 = -2, x1 = 4, b = 1,
    # z = 4: -8 - 8 - 1 + 12 + 1 = -4 (z + x0 + b >= 3 holds with equality).
    m = new()
    x0 = m.addVar(lb=-2, ub=-1, vtype=XRV.INTEGER)
    x1 = m.addVar(lb=2, ub=4, vtype=XRV.INTEGER)
    b = m.addVar(vtype=XRV.BINARY)
    z = m.addVar(ub=5)
    m.addConstr(z + x0 + b >= 3)
    m.addGenConstrNorm(z, [x1], 2)
    if build == "quadratic":
        m.addQConstr(2 * z * z <= 32)
    assert solve(m, 4 * x0 - 2 * x1 - b + 3 * z + 1) == pytest.approx(-4)
    assert z.X == pytest.approx(4) and x1.X == pytest.approx(4)


def test_two_norm_near_zero_is_exact(new):
    # z = ||(u, v)|| with u + v = 1e-3 and u = v: z = 1e-3 / sqrt(2), not a
    # value off by the square root of the tolerance.
    m = new()
    u = m.addVar(lb=-1, ub=1)
    v = m.addVar(lb=-1, ub=1)
    z = m.addVar(lb=-INF, ub=INF)
    m.addConstr(u + v == 1e-3)
    m.addConstr(u == v)
    m.addGenConstrNorm(z, [u, v], 2)
    assert solve(m, z) == pytest.approx(1e-3 / math.sqrt(2), rel=1e-5)
    assert solve(m, z, XRV.MAXIMIZE) == pytest.approx(1e-3 / math.sqrt(2), rel=1e-5)


@PATHS
def test_indicator_flips_the_optimum(new, infinite):
    m = new()
    x = bounded(m, 0, 8, infinite)
    y = bounded(m, 0, 8, infinite)
    b = m.addVar(vtype=XRV.BINARY)
    m.addConstr(x + y <= 10)
    m.addConstr((b == 1) >> (x + y <= 4))
    # Without the bonus b stays 0 and x + y reaches 10; a bonus of 7 makes
    # b = 1 (4 + 7 = 11) worth more, a bonus of 5 does not (4 + 5 < 10).
    assert solve(m, x + y + 7 * b, XRV.MAXIMIZE) == pytest.approx(11)
    assert b.X == pytest.approx(1) and x.X + y.X <= 4 + 1e-6
    assert solve(m, x + y + 5 * b, XRV.MAXIMIZE) == pytest.approx(10)
    assert b.X == pytest.approx(0)


@pytest.mark.parametrize("route", ["default", "lazy", "quadratic row"])
@pytest.mark.parametrize("a, U", [(1e-10, 2e9), (1e-11, 2e9), (1e-11, 2e10), (5e-13, 1e9), (1e-13, 1e9)])
def test_an_indicator_row_keeps_its_small_entry(new, a, U, route):
    # max y, b = 1 => y - a x <= 0, b fixed at 1, y in [0, 1], x in [0, U]:
    # y = a U.  The indicator's row got none of the safeguards of a linear
    # row: SCIP took a for zero (OPTIMAL 0 on its routes, and with U = 2e10,
    # which sends the model there), and HiGHS's form dropped a <= 5e-13.
    m = new()
    y = m.addVar(ub=1)
    x = m.addVar(ub=U)
    b = m.addVar(lb=1, vtype=XRV.BINARY)
    m.addGenConstrIndicator(b, True, y - a * x <= 0)
    m.setObjective(y + 0, XRV.MAXIMIZE)
    if route == "quadratic row":
        m.addQConstr(y * y <= 1)
    if route == "lazy":
        m.Params.LazyConstraints = 1
        m.optimize(lambda model, where: None)
    else:
        m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(a * U, rel=1e-6)


@PATHS
@pytest.mark.parametrize("binval, sense, rhs, want", [
    # max x + 3b with b = binval => x (sense) rhs, x in [0, 8]
    (1, "<", 2, 8.0),    # b = 1 costs x <= 2: 2 + 3 < 8
    (1, "<", 6, 9.0),    # 6 + 3 > 8
    (0, ">", 7, 11.0),   # b = 0 forces x >= 7: b = 1 free anyway
    (1, "=", 5, 8.0),    # b = 1 fixes x = 5: 8 > 5 + 3
    (0, "=", 5, 11.0),
])
def test_indicator_senses(new, infinite, binval, sense, rhs, want):
    m = new()
    x = bounded(m, 0, 8, infinite)
    b = m.addVar(vtype=XRV.BINARY)
    m.addGenConstrIndicator(b, binval, x, sense, rhs)
    assert solve(m, x + 3 * b, XRV.MAXIMIZE) == pytest.approx(want)


@PATHS
@pytest.mark.parametrize("obj, sense, want, at", [
    # y = x on [0, 1], a jump to 3 at x = 1, y = x + 2 on [1, 2]
    ("y - 1.5 * x", XRV.MINIMIZE, -0.5, (1, 1)),   # left value at the jump
    ("y - 1.5 * x", XRV.MAXIMIZE, 1.5, (1, 3)),    # right value at the jump
    ("y", XRV.MINIMIZE, -1.0, (-1, -1)),           # continued left with slope 1
    ("y", XRV.MAXIMIZE, 5.0, (3, 5)),              # and right with slope 1
])
def test_pwl_with_a_jump(new, infinite, obj, sense, want, at):
    m = new()
    x = bounded(m, -1, 3, infinite)
    y = m.addVar(lb=-INF, ub=INF)
    m.addGenConstrPWL(x, y, [0, 1, 1, 2], [0, 1, 3, 4])
    assert solve(m, eval(obj), sense) == pytest.approx(want)
    assert (x.X, y.X) == pytest.approx(at)


@pytest.mark.parametrize("xs, ys, at, lo, hi", [
    ([-1, 4, 4], [2, 1, 4], 4, 1, 4),   # a jump at the last point
    ([0, 0, 3], [1, 5, 2], 0, 1, 5),    # and at the first
])
@pytest.mark.parametrize("fixed", [True, False], ids=["by-bounds", "by-row"])
def test_pwl_jump_at_an_end_point(new, xs, ys, at, lo, hi, fixed):
    # x held at the end point with the jump: y takes either value there,
    # whether the bounds or a row hold x.
    m = new()
    x = m.addVar(lb=at, ub=at) if fixed else m.addVar(lb=-INF, ub=INF)
    if not fixed:
        m.addConstr(x == at)
    y = m.addVar(lb=-INF, ub=INF)
    m.addGenConstrPWL(x, y, xs, ys)
    assert solve(m, y + 0) == pytest.approx(lo)
    assert solve(m, y + 0, XRV.MAXIMIZE) == pytest.approx(hi)


@pytest.mark.parametrize("xs, ys", [
    ([0, 1], [0, 2]),                  # two points: y = 2x over all of x
    ([0, 0.5, 1], [0, 1, 2]),          # points on one line
    ([0, 1, 2], [0, 2, 0]),            # a kink beyond x = 0.5
])
def test_pwl_over_a_free_variable_is_enforced(new, xs, ys, engine):
    # x has no bounds and is held at 0.5 by a row: y = 1 whichever way y is
    # pushed, on either engine.
    m = new()
    x = m.addVar(lb=-INF, ub=INF)
    y = m.addVar(lb=-100, ub=100)
    m.addGenConstrPWL(x, y, xs, ys)
    m.addConstr(x == 0.5)
    assert solve(m, y + 0) == pytest.approx(1.0)
    assert solve(m, y + 0, XRV.MAXIMIZE) == pytest.approx(1.0)


def test_reformulation_uses_derived_bounds(new):
    # z = max(x, y) has no bounds of its own; those of x and y bound it, so
    # the indicator over z is reformulated exactly.
    m = new()
    x = m.addVar(lb=0, ub=6)
    y = m.addVar(lb=0, ub=6)
    z = m.addVar(lb=-INF, ub=INF)
    b = m.addVar(vtype=XRV.BINARY)
    m.addGenConstrMax(z, [x, y])
    m.addGenConstrIndicator(b, 1, z, XRV.LESS_EQUAL, 2)
    assert solve(m, x + y + 5 * b, XRV.MAXIMIZE) == pytest.approx(12)
    assert solve(m, x + y + 9 * b, XRV.MAXIMIZE) == pytest.approx(13)


FUNCS = [
    # builder, args, x range, objective in (x, y), sense, optimum derived by hand
    ("addGenConstrExp", (), (0, 2), lambda x, y: y - 2 * x, XRV.MINIMIZE, 2 - 2 * math.log(2)),
    ("addGenConstrLog", (), (0.5, 4), lambda x, y: y - 0.5 * x, XRV.MAXIMIZE, math.log(2) - 1),
    ("addGenConstrSin", (), (0, 6), lambda x, y: y - 0.1 * x, XRV.MAXIMIZE,
     math.sin(math.acos(0.1)) - 0.1 * math.acos(0.1)),
    ("addGenConstrCos", (), (0, 6), lambda x, y: y, XRV.MINIMIZE, -1.0),
    ("addGenConstrTan", (), (0, 1.5), lambda x, y: y - 2 * x, XRV.MINIMIZE,
     1 - math.pi / 2),  # tan' = 2 at x = pi/4: 1 - pi/2
    ("addGenConstrLogistic", (), (-1, 3), lambda x, y: y - 0.2 * x, XRV.MAXIMIZE,
     # logistic' = 0.2: y(1 - y) = 0.2, y = (1 + sqrt(0.2)) / 2 (better than x = -1)
     (1 + math.sqrt(0.2)) / 2 - 0.2 * math.log(((1 + math.sqrt(0.2)) / 2) / (1 - (1 + math.sqrt(0.2)) / 2))),
    ("addGenConstrExpA", (2.0,), (0, 3), lambda x, y: y - 2 * x, XRV.MINIMIZE,
     # 2^x ln 2 = 2: x = log2(2 / ln 2)
     2 / math.log(2) - 2 * math.log2(2 / math.log(2))),
    ("addGenConstrLogA", (10.0,), (0.1, 10), lambda x, y: y - 0.1 * x, XRV.MAXIMIZE,
     # 1 / (x ln 10) = 0.1
     math.log10(10 / math.log(10)) - 1 / math.log(10)),
    ("addGenConstrPow", (3.0,), (-1, 2), lambda x, y: y - 3 * x, XRV.MINIMIZE, -2.0),  # x = 1
    ("addGenConstrPow", (0.5,), (0, 4), lambda x, y: y - 0.25 * x, XRV.MAXIMIZE, 1.0),  # x = 4
]


@pytest.mark.parametrize("options", ["", "FuncNonlinear=0 FuncPieces=-1 FuncPieceError=1e-3"],
                         ids=["exact", "approximated"])
@pytest.mark.parametrize("builder, args, f", [
    ("addGenConstrLog", (), math.log),
    ("addGenConstrLogA", (2,), math.log2),
])
def test_function_domain_keeps_a_positive_lower_bound(new, options, builder, args, f):
    # x >= 1e-8 keeps x off 0 already: the least of log x - x is at 1e-8,
    # not at the 1e-6 a bound of 0 would be raised to.
    m = new()
    x = m.addVar(lb=1e-8, ub=1)
    y = m.addVar(lb=-INF, ub=INF)
    getattr(m, builder)(x, y, *args, options=options)
    assert solve(m, y - x) == pytest.approx(f(1e-8) - 1e-8, rel=1e-6)


@pytest.mark.parametrize("builder, args, xr, obj, sense, want", FUNCS,
                         ids=[f[0][12:] + str(f[1]) for f in FUNCS])
def test_function_approximated_within_error(new, builder, args, xr, obj, sense, want):
    m = new()
    x = m.addVar(lb=xr[0], ub=xr[1])
    y = m.addVar(lb=-INF, ub=INF)
    getattr(m, builder)(x, y, *args, options="FuncPieces=-1 FuncPieceError=1e-4")
    got = solve(m, obj(x, y), sense)
    # The approximation lies within 1e-4 of f; the optimum moves by no more.
    assert got == pytest.approx(want, abs=2e-4)


def test_polynomial_approximated(new):
    m = new(FuncNonlinear=0, FuncPieces=40)
    x = m.addVar(lb=-2, ub=2)
    y = m.addVar(lb=-INF, ub=INF)
    # x^3 - 3x: least -2 at x = -2 and 1, most 2 at x = -1 and 2; 40 pieces
    # of length 0.1 put breakpoints there, where the pieces meet f.
    m.addGenConstrPoly(x, y, [1, 0, -3, 0])
    assert solve(m, y) == pytest.approx(-2, abs=1e-6)
    assert solve(m, y, XRV.MAXIMIZE) == pytest.approx(2, abs=1e-6)


@pytest.mark.parametrize("ratio, side", [(0, -1), (1, 1)])
def test_piece_ratio_puts_the_pieces_below_or_above(new, ratio, side):
    m = new()
    x = m.addVar(lb=0, ub=2)
    y = m.addVar(lb=-INF, ub=INF)
    m.addGenConstrExp(x, y, options=f"FuncPieces=4 FuncPieceRatio={ratio}")
    for t in (0.3, 0.9, 1.7):
        m.addConstr(x == t, name="fix")
        m.setObjective(y)
        m.optimize()
        assert side * (y.X - math.exp(t)) >= -1e-7
        m.remove(m.getConstrByName("fix"))
        m.update()


def test_function_domains_are_restricted(new):
    m = new()
    x = m.addVar(lb=-1, ub=2)
    y = m.addVar(lb=-INF, ub=INF)
    m.addGenConstrLog(x, y, options="FuncPieces=-1 FuncPieceError=1e-2")
    # log needs x > 0: x is kept at 1e-6 or more (within the tolerance).
    assert solve(m, x) == pytest.approx(1e-6, abs=1.5e-6)
    assert y.X < math.log(1e-5)  # the steep end of log near the domain's edge
    m2 = new()
    u = m2.addVar(lb=-2, ub=2)
    v = m2.addVar(lb=-100, ub=100)
    m2.addGenConstrPow(u, v, -1, options="FuncPieces=-1 FuncPieceError=1e-2")
    # 1/x on both sides of 0; with x <= -0.5, least at x = -0.5.
    m2.addConstr(u <= -0.5)
    assert solve(m2, v) == pytest.approx(-2, abs=1e-2)
    assert solve(m2, u, XRV.MAXIMIZE) == pytest.approx(-0.5)


@pytest.mark.parametrize("builder, args, xr, obj, sense, want", FUNCS,
                         ids=[f[0][12:] + str(f[1]) for f in FUNCS])
def test_function_exact_by_default(new, builder, args, xr, obj, sense, want):
    m = new()
    x = m.addVar(lb=xr[0], ub=xr[1])
    y = m.addVar(lb=-INF, ub=INF)
    getattr(m, builder)(x, y, *args)
    assert solve(m, obj(x, y), sense) == pytest.approx(want, abs=1e-5)


def test_polynomial_and_two_norm_exact(new):
    m = new()
    x = m.addVar(lb=-2, ub=2)
    y = m.addVar(lb=-INF, ub=INF)
    m.addGenConstrPoly(x, y, [1, 0, -3, 0])
    assert solve(m, y) == pytest.approx(-2, abs=1e-6)
    m2 = new()
    u = m2.addVar(lb=-3, ub=2)
    v = m2.addVar(lb=-1, ub=4)
    z = m2.addVar(lb=-INF, ub=INF)
    m2.addConstr(u + v == 1)
    m2.addGenConstrNorm(z, [u, v], 2)
    assert solve(m2, z) == pytest.approx(math.sqrt(0.5), abs=1e-6)
    assert solve(m2, z, XRV.MAXIMIZE) == pytest.approx(5, abs=1e-6)


@pytest.mark.parametrize("infinite, engine", [(False, "HiGHS"), (True, "SCIP")])
def test_engine_follows_the_bounds(new, tmp_path, infinite, engine):
    log = tmp_path / "solve.log"
    m = new(OutputFlag=1, LogToConsole=0, LogFile=str(log))
    x = bounded(m, 0, 8, infinite)
    b = m.addVar(vtype=XRV.BINARY)
    m.addConstr((b == 1) >> (x <= 2))
    solve(m, x + 3 * b, XRV.MAXIMIZE)
    text = log.read_text()
    assert f"solved by {engine}" in text
    if infinite:
        assert "general constraint 0 (INDICATOR) over variables without finite bounds" in text


def test_array_indicators_and_general_expressions_solved(new):
    import numpy as np
    m = new()
    x = m.addMVar(3, lb=0, ub=5)
    z = m.addMVar(3, vtype=XRV.BINARY)
    # z_i = 1 => x_i <= 1, with a bonus of 3 per z: worth it nowhere (5 > 1 + 3)
    # but in the middle, where x_1 is capped at 2 anyway (2 < 1 + 3).
    m.addConstr((z == 1) >> (np.eye(3) @ x <= np.ones(3)))
    m.addConstr(x[1] <= 2)
    assert solve(m, x.sum() + 3 * z.sum(), XRV.MAXIMIZE) == pytest.approx(5 + 1 + 3 + 5)
    assert z.X.tolist() == pytest.approx([0, 1, 0])
    # A max written as an expression: t = max(x_0, x_2, 7) is 7 when both
    # stay below; minimizing t - x_0 - x_2 puts them at 5.
    t = m.addVar(lb=-INF, ub=INF)
    m.addConstr(t == tavrixpy.max_(x[0].item(), x[2].item(), constant=7))
    assert solve(m, t - x[0].item() - x[2].item()) == pytest.approx(-3)


def test_every_form_inside_the_global_engine(new, tmp_path):
    # An exact exp sends the whole model to SCIP; the and/or, the bounded
    # piecewise-linear constraint and the approximated sine go with it.
    log = tmp_path / "solve.log"
    m = new(OutputFlag=1, LogToConsole=0, LogFile=str(log))
    b1, b2, w = (m.addVar(vtype=XRV.BINARY) for _ in range(3))
    z = m.addVar(vtype=XRV.INTEGER, ub=5)  # held to {0, 1} by the and
    m.addGenConstrAnd(z, [b1, b2])
    m.addGenConstrOr(w, [b1, b2])
    u = m.addVar(ub=1)
    v = m.addVar(lb=-INF, ub=INF)
    m.addGenConstrPWL(u, v, [0, 1], [0, 1])
    x = m.addVar(ub=2)
    y = m.addVar(lb=-INF, ub=INF)
    m.addGenConstrExp(x, y)
    t = m.addVar(ub=3)
    s = m.addVar(lb=-INF, ub=INF)
    m.addGenConstrSin(t, s, options="FuncNonlinear=0 FuncPieces=-1 FuncPieceError=1e-4")
    # 3z - w is at most 2 (z = 1 makes w = 1), v at most 1, 2x - e^x at
    # most 2 ln 2 - 2 (x = ln 2), sin t at most 1.
    got = solve(m, 3 * z - w + v + 2 * x - y + s, XRV.MAXIMIZE)
    assert got == pytest.approx(2 + 2 * math.log(2), abs=2e-4)
    assert "solved by SCIP" in log.read_text()


def test_pwl_result_meets_the_feasibility_tolerance_on_the_global_engine(new):
    """SCIP holds each row of the PWL form to its tolerance and the errors
    add up: x7 came back 4.4e-6 off its line (FeasibilityTol 1e-6).  A free
    x4 sends the model to SCIP.  x1 = 4 is forced by the rows, where the
    line through (2.1, -5) and (5, 0) gives -5 + 5 * 1.9 / 2.9."""
    m = new(MIPGap=1e-9)
    x = [m.addVar(-1.75, 4.75), m.addVar(1.0, 5.0, vtype=XRV.INTEGER),
         m.addVar(-3.0, 0.8, vtype=XRV.INTEGER), m.addVar(-2.0, -2.0),
         m.addVar(-1.7, INF, vtype=XRV.INTEGER), m.addVar(0.0, 8.0), m.addVar(-1.0, 5.0),
         m.addVar(-4.0, 4.0)]
    m.addConstr(2.0 * x[0] - 3.0 * x[1] + 3.0 * x[2] + 3.0 * x[4] <= -23.96451819254569)
    m.addConstr(x[0] + x[1] + 4.0 * x[2] - 3.0 * x[4] == -2.482259096272845)
    m.addGenConstrNorm(x[5], [x[4], x[2], x[1]], INF)
    m.addGenConstrAbs(x[6], x[2])
    m.addGenConstrPWL(x[1], x[7], [1.0, 2.1, 5.0], [2.0, -5.0, 0.0])
    m.setObjective(-x[0] + 3.0 * x[1] + 3.0 * x[2] - 3.0 * x[3] + 2.0 * x[4] + x[5]
                   + 2.0 * x[7] - 3.0)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert x[1].X == pytest.approx(4.0)
    line = -5 + 5 * (x[1].X - 2.1) / 2.9
    assert abs(x[7].X - line) <= 1e-6
    assert m.ObjVal == pytest.approx(-x[0].X + 12 - 6 + 6 - 2 + 4 + 2 * line - 3, abs=1e-6)
    assert x[5].X == pytest.approx(4.0, abs=1e-6) and x[6].X == pytest.approx(2.0, abs=1e-6)


@pytest.mark.parametrize("V", [8e8, 1e9, 3e9])
@pytest.mark.parametrize("kind", ["poly", "pwl"])
def test_a_free_result_bounded_by_its_constraint_reaches_a_far_optimum(new, kind, V):
    # max z over x in [0, 10], z free: z = (V / 10) x + 1 or the PWL through
    # (0, 0), (5, 1), (10, V).  The constraint bounds z: the boxes' growth
    # took the optimum near 1e9 for unboundedness (poly: UNBOUNDED), and
    # HiGHS's MIP solver, given the PWL's convex combination with values
    # from 8e8 on, answered OPTIMAL 1.
    m = new()
    x = m.addVar(ub=10)
    z = m.addVar(lb=-INF, ub=INF)
    if kind == "poly":
        m.addGenConstrPoly(x, z, [V / 10, 1.0])
        want = V + 1
    else:
        m.addGenConstrPWL(x, z, [0, 5, 10], [0, 1, V])
        want = V
    assert solve(m, z, XRV.MAXIMIZE) == pytest.approx(want, rel=1e-9)
    assert x.X == pytest.approx(10, rel=1e-9)


@pytest.mark.parametrize("kind, want", [
    ("exp", math.exp(2)), ("sin", 1.0), ("logistic", 1 / (1 + math.exp(-2))), ("poly", 6.0),
])
def test_a_free_function_result_is_bounded_by_its_argument(new, kind, want):
    # max z over x in [0, 2], z = f(x) free: f's range over x's bounds
    # bounds z, and the model is solved within it.
    m = new()
    x = m.addVar(ub=2)
    z = m.addVar(lb=-INF, ub=INF)
    add = {"exp": lambda: m.addGenConstrExp(x, z), "sin": lambda: m.addGenConstrSin(x, z),
           "logistic": lambda: m.addGenConstrLogistic(x, z), "poly": lambda: m.addGenConstrPoly(x, z, [1, 0, -1, 0])}
    add[kind]()
    assert solve(m, z, XRV.MAXIMIZE) == pytest.approx(want, rel=1e-6)


# max z = x^a over x in [lo, hi]: (a, lo, hi, options, what the solve gives).
HUGE_POWERS = [
    # SCIP takes a whole exponent as an int: from 2^31 on in magnitude it
    # cannot, and the exact form is refused (its interval power recursed
    # without end there, a crash on any stack).
    (3e9, 0, 10, "", "refused"),
    (1e20, 0, 10, "", "refused"),
    (-3e9, 0, 10, "", "refused"),
    (2.0 ** 31, -2, 2, "", "refused"),
    (-2.0 ** 31, -2, -0.5, "", "refused"),
    # Below that, the largest whole exponent it takes and a larger one that
    # is not whole are refused too: its tolerances cannot hold their values
    # (test_genconstr_branch_power.py).
    (2.0 ** 31 - 1, 0, 1, "", "sensitive"),
    (3e9 + 0.5, 0, 1, "", "sensitive"),
    # The approximation of the refused ones: max 1 at x = 1 (or -1).
    (3e9, 0, 1, "FuncNonlinear=0", 1.0),
    (1e20, -1, 1, "FuncNonlinear=0", 1.0),
]


def test_powers_with_huge_exponents_are_refused_or_solved():
    # In a child: a crash there fails this test rather than the whole run.
    r = run_python(f"""
        import json, tavrixpy
        from tavrixpy import XRV
        env = tavrixpy.Env(params={{"OutputFlag": 0}})
        out = []
        for a, lo, hi, options, _ in {HUGE_POWERS!r}:
            m = tavrixpy.Model(env=env)
            x = m.addVar(lb=lo, ub=hi)
            z = m.addVar(lb=-XRV.INFINITY)
            m.addGenConstrPow(x, z, a, options=options)
            m.setObjective(z, XRV.MAXIMIZE)
            try:
                m.optimize()
                out.append([m.Status, m.ObjVal, x.X])
            except tavrixpy.TavrixError as e:
                out.append([e.errno, str(e), m.Status])
        print(json.dumps(out))
    """)
    assert r.returncode == 0, r.stderr
    for (a, lo, hi, options, want), got in zip(HUGE_POWERS, json.loads(r.stdout)):
        if want == "refused":
            assert got == [XRV.ERROR_NOT_SUPPORTED,
                           "The model holds a power with the whole exponent %.17g, which SCIP cannot take "
                           "(it takes whole exponents up to 2147483647 in magnitude)" % a, XRV.LOADED]
        elif want == "sensitive":
            assert got[0] == XRV.ERROR_NOT_SUPPORTED and got[2] == XRV.LOADED
            assert got[1].startswith("The model holds a power with the exponent %.17g, whose values SCIP's "
                                     "tolerances cannot hold" % a)
        else:
            assert got[0] == XRV.OPTIMAL and got[1] == pytest.approx(want, abs=1e-6), (a, got)
            assert abs(got[2]) == pytest.approx(1.0, abs=1e-6)


def test_linear_forms_stop_where_a_stop_is_asked(new, tmp_path):
    # The writers of the linear forms look at the stops as they state them
    # (every 65,536 statements): past its time limit, the solve of a max
    # over 100,000 operands ends within the first look, far short of the
    # whole form (a row per operand at least), and says how far it got.
    from conftest import solve_logged
    m = new()
    x = m.addVars(100000, ub=1.0)
    y = m.addVar(ub=10.0)
    m.addGenConstrMax(y, list(x.values()))
    m.setObjective(y, XRV.MAXIMIZE)
    text = solve_logged(m, tmp_path, TimeLimit=1e-6)
    assert m.Status == XRV.TIME_LIMIT
    hit = re.search(r"linear forms were written \((\d+) columns and (\d+) rows of them\)", text)
    assert hit, text
    assert int(hit.group(1)) + int(hit.group(2)) <= 65536
