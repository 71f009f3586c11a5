"""Models with columns that have no finite bound, solved by the global
engine: unbounded models are reported UNBOUNDED (never OPTIMAL at a value
some feasible point beats, nor at 1e80 or infinity), models with a finite
optimum are solved to it, and an engine failure ends in a status."""
import math
import re

import pytest

import tavrixpy as tp
from tavrixpy import XRV

from conftest import run_python, solve_logged

INF = XRV.INFINITY


def check_point(m, tol=1e-6):
    """The solution meets every variable's bounds, type and linear row."""
    for v in m.getVars():
        x = v.X
        slack = tol * max(1.0, abs(x))
        if v.VType in (XRV.INTEGER, XRV.BINARY, XRV.SEMIINT):
            assert abs(x - round(x)) <= 1e-5, (v.VarName, x)
        if v.VType in (XRV.SEMICONT, XRV.SEMIINT) and abs(x) <= slack:
            continue
        assert v.LB - slack <= x <= v.UB + slack, (v.VarName, x, v.LB, v.UB)
    for c in m.getConstrs():
        act = m.getRow(c).getValue()
        slack = tol * max(1.0, abs(c.RHS), abs(act))
        if c.Sense == "<":
            assert act <= c.RHS + slack
        elif c.Sense == ">":
            assert act >= c.RHS - slack
        else:
            assert abs(act - c.RHS) <= slack


# ---- unbounded models; each builder returns (model, column, values): fixing
# the column at those values (or the columns of a list at the values of a
# tuple) gives feasible points whose objective grows without bound (the
# witness that the model is unbounded).

def norm2(env, vtype):
    # maximize 3n - ||(n, -2)||_2, n >= -2: about 2n
    m = tp.Model(env=env)
    n = m.addVar(-2, INF, vtype=vtype)
    k = m.addVar(-2, -2)
    r = m.addVar(-INF, INF)
    m.addGenConstrNorm(r, [n, k], 2.0)
    m.setObjective(3 * n - r, XRV.MAXIMIZE)
    return m, n, (10, 100)


def max_norm(env):
    # z = max(w, n), r = ||(n, k, b)||: the objective grows like 5n
    m = tp.Model(env=env)
    m.Params.MIPGap = 1e-9
    b = m.addVar(vtype=XRV.BINARY)
    n = m.addVar(-2.7, INF, vtype=XRV.INTEGER)
    k = m.addVar(-2.3, -1.5, vtype=XRV.INTEGER)
    w = m.addVar(1.0, 1.0)
    z = m.addVar(-INF, INF)
    r = m.addVar(-INF, INF)
    m.addGenConstrMax(z, [w, n])
    m.addGenConstrNorm(r, [n, k, b], 2.0)
    m.setObjective(-b + 3 * n + 3 * k + w + 3 * z - r - 1, XRV.MAXIMIZE)
    return m, n, (10, 100)


def norm_inf_indicator(env):
    m = tp.Model(env=env)
    m.Params.MIPGap = 1e-9
    x = [m.addVar(-1.0, 3.0, vtype=XRV.INTEGER), m.addVar(vtype=XRV.BINARY),
         m.addVar(-INF, 2.4, vtype=XRV.INTEGER), m.addVar(0.5, 4.0),
         m.addVar(-2.75, -2.75), m.addVar(1.7, 2.7, vtype=XRV.INTEGER),
         m.addVar(-INF, INF), m.addVar(-INF, INF)]
    m.addRange(x[0] + x[1] - x[3] + 2 * x[5], 3.827821327107909, 7.827821327107909)
    m.addGenConstrNorm(x[6], [x[0], x[2], x[1], x[3]], 1e100)
    m.addGenConstrNorm(x[7], [x[3], x[4], x[2], x[5]], 1e100)
    m.addGenConstrIndicator(x[1], 0, 2 * x[0] + x[2] - x[3] - 2 * x[5], "=", 0.0)
    m.setObjective(-3 * x[0] + x[1] + x[2] + x[3] - 0.5 * x[4] - x[5] + 3 * x[6]
                   + 4 * x[7] - 3, XRV.MAXIMIZE)
    return m, x[2], (-100, -1000)


def max_pwl_and(env):
    m = tp.Model(env=env)
    m.Params.MIPGap = 1e-9
    B, C, I = XRV.BINARY, XRV.CONTINUOUS, XRV.INTEGER
    x = [m.addVar(0, 1, vtype=B), m.addVar(0, 1, vtype=B), m.addVar(0, 1, vtype=B),
         m.addVar(-INF, 2.7, vtype=I), m.addVar(-2.0, -2.0, vtype=C),
         m.addVar(-INF, 1.7, vtype=I), m.addVar(0.5, 1.5, vtype=C), m.addVar(-INF, INF, vtype=C),
         m.addVar(-4.0, 4.0, vtype=C), m.addVar(0, 1, vtype=B)]
    m.addConstr(-2 * x[0] + 3 * x[1] - x[3] + x[4] + 4 * x[5] + 3 * x[6] == -4.865407104924496)
    m.addConstr(x[0] + 3 * x[1] - x[5] >= 2.4474667704271)
    m.addConstr(3 * x[8] + x[3] - 2 * x[7] <= 3.0)
    m.addGenConstrMax(x[7], [x[1], x[6], x[2], x[5]], None)
    m.addGenConstrPWL(x[4], x[8], [-3.0, -2.8, -1.8, -1.0], [-3.0, 0.0, -0.5, -2.5])
    m.addGenConstrAnd(x[9], [x[1], x[2]])
    m.setObjective(-2 * x[0] + 2 * x[1] - 4 * x[2] + 3 * x[3] + 4 * x[4] + x[5] + 3 * x[6]
                   - 4 * x[7] + 4 * x[8] + x[9], XRV.MINIMIZE)
    return m, x[5], (-50, -500)


def nonconvex_miqp(env):
    # an integer column without a lower bound in a non-convex objective
    m = tp.Model(env=env)
    m.Params.MIPGap = 1e-9
    x = [m.addVar(-3.0, -3.0), m.addVar(-1.5, 1.5), m.addVar(1.0, INF, vtype=XRV.INTEGER),
         m.addVar(-INF, 0.4, vtype=XRV.INTEGER), m.addVar(vtype=XRV.BINARY),
         m.addVar(0.0, 1.0, vtype=XRV.INTEGER)]
    m.addConstr(2 * x[0] - 2 * x[1] - 3 * x[4] <= -6.470648091982514)
    m.addConstr(4 * x[0] + 4 * x[1] - 4 * x[5] <= -16.05870381603497)
    m.addConstr(x[0] + 2 * x[3] + x[4] + 2 * x[5] <= -4.0)
    Q = [(0, 1, -4.0), (0, 2, 3.0), (0, 3, 1.0), (0, 4, -5.0), (0, 5, 2.0), (1, 1, 1.0),
         (1, 2, -1.0), (1, 3, 3.0), (1, 4, 4.0), (1, 5, -1.0), (2, 2, -2.0), (2, 5, 5.0),
         (3, 3, 1.0), (3, 4, 3.0), (4, 4, -2.0), (4, 5, -2.0), (5, 5, 2.0)]
    m.setObjective(tp.quicksum(v * x[i] * x[j] for i, j, v in Q) + 5 * x[0] - 5 * x[1] + x[3]
                   + 3 * x[5] - 2, XRV.MAXIMIZE)
    return m, x[3], (-100, -1000)


def nonconvex_miqp_open(env):
    # the same objective with fewer rows and more columns without a bound
    m = tp.Model(env=env)
    x = [m.addVar(-3, -3), m.addVar(-1.5, INF), m.addVar(1, INF, vtype=XRV.INTEGER),
         m.addVar(-INF, 0.4, vtype=XRV.INTEGER), m.addVar(vtype=XRV.BINARY),
         m.addVar(-INF, 1, vtype=XRV.INTEGER)]
    m.addConstr(4 * x[0] + 4 * x[1] - 4 * x[5] <= -16.05870381603497)
    Q = [(0, 1, -4.0), (0, 2, 3.0), (0, 3, 1.0), (0, 4, -5.0), (0, 5, 2.0), (1, 1, 1.0),
         (1, 2, -1.0), (1, 3, 3.0), (1, 4, 4.0), (1, 5, -1.0), (2, 2, -2.0), (2, 5, 5.0),
         (3, 3, 1.0), (3, 4, 3.0), (4, 4, -2.0), (4, 5, -2.0), (5, 5, 2.0)]
    m.setObjective(tp.quicksum(v * x[i] * x[j] for i, j, v in Q) - 5 * x[1] + x[3] + 3 * x[5]
                   - 2, XRV.MAXIMIZE)
    return m, x[3], (-100, -1000)


def nonconvex_int_square(env):
    # maximize y^2 over an integer y <= 0 (SCIP fails in its branching)
    m = tp.Model(env=env)
    y = m.addVar(-INF, 0, vtype=XRV.INTEGER)
    m.setObjective(y * y, XRV.MAXIMIZE)
    return m, y, (-10, -100)


def semicont_three(env):
    # x = 0.5 + s + u; maximize x - u + 2 = 2.5 + s
    m = tp.Model(env=env)
    x = m.addVar(1.5, INF, vtype=XRV.SEMICONT)
    s = m.addVar(3.0, INF, vtype=XRV.SEMICONT)
    u = m.addVar(0.0, 1.0, vtype=XRV.SEMICONT)
    m.addConstr(-4 * x + 4 * s + 4 * u == -2)
    m.setObjective(x - u + 2, XRV.MAXIMIZE)
    return m, s, (100, 1000)


def semi_with_integer(env, vtype, with_row):
    # x = 0 or x >= 2 without an upper bound, y integer without a lower one
    m = tp.Model(env=env)
    x = m.addVar(2, INF, vtype=vtype)
    y = m.addVar(-INF, -1.3, vtype=XRV.INTEGER)
    if with_row:
        m.addRange(4 * x + y, -8, -5.5)
    m.setObjective(1.5 * x + y, XRV.MINIMIZE)
    return (m, x, (10, 100)) if with_row else (m, y, (-10, -100))


def semiint_five(env):
    # x0 = t, x3 = 4t + 6 (x1 = 2, x2 = -3, x4 = 4) is feasible for every
    # integer t >= 2, with objective -2t - 5
    m = tp.Model(env=env)
    m.Params.MIPGap = 1e-9
    x = [m.addVar(1.5, INF, vtype=XRV.SEMIINT), m.addVar(1.7, INF, vtype=XRV.INTEGER),
         m.addVar(-3.0, 0.0, vtype=XRV.INTEGER), m.addVar(1.5, INF, vtype=XRV.SEMICONT),
         m.addVar(2.0, 4.0, vtype=XRV.SEMICONT)]
    m.addRange(-4 * x[0] - x[2] + x[3], 4.5, 9.0)
    m.addConstr(-x[0] + 3 * x[1] - x[3] + 2 * x[4] <= 17.16631017947144)
    m.addConstr(x[1] + 2 * x[2] + 2 * x[3] + x[4] >= -5.04184491026428)
    m.setObjective(2 * x[0] + 3 * x[1] + 2 * x[2] - x[3] - 0.5 * x[4] + 3, XRV.MINIMIZE)
    return m, x[0], (10, 100)


def abs_of_free_integer(env):
    # SCIP alone calls it infeasible or unbounded; x1 = -t, x3 = t is
    # feasible for every t >= 0 with objective 2t
    m = tp.Model(env=env)
    x = [m.addVar(-INF, INF), m.addVar(-INF, INF, vtype=XRV.INTEGER),
         m.addVar(0, INF, vtype=XRV.INTEGER), m.addVar(-INF, INF)]
    m.addConstr(-x[1] - x[2] - 2 * x[3] <= -0.5)
    m.addConstr(3 * x[0] - x[1] - 2 * x[2] - x[3] == 2.5)
    m.addGenConstrAbs(x[3], x[1])
    m.setObjective(-2 * x[1] + x[2], XRV.MAXIMIZE)
    return m, [x[1], x[2]], ((-10, 0), (-100, 0))


UNBOUNDED = {
    "norm-inf-indicator": norm_inf_indicator,
    "max-pwl-and": max_pwl_and,
    "nonconvex-miqp": nonconvex_miqp,
    "nonconvex-miqp-open": nonconvex_miqp_open,
    "nonconvex-integer-square": nonconvex_int_square,
    "semicont-three": semicont_three,
    "semiint": lambda env: semi_with_integer(env, XRV.SEMIINT, False),
    "semiint-row": lambda env: semi_with_integer(env, XRV.SEMIINT, True),
    "semicont": lambda env: semi_with_integer(env, XRV.SEMICONT, False),
    "semicont-row": lambda env: semi_with_integer(env, XRV.SEMICONT, True),
    "semiint-five": semiint_five,
    "abs-of-free-integer": abs_of_free_integer,
}


# Unbounded only through a 2-norm: along no ray does its result follow the
# norm exactly, so no checked ray proves it, and the answer is the best point
# found, SUBOPTIMAL (never OPTIMAL, and not UNBOUNDED on the growth of box
# optima alone).
UNPROVEN = {
    "norm2-continuous": lambda env: norm2(env, XRV.CONTINUOUS),
    "norm2-integer": lambda env: norm2(env, XRV.INTEGER),
    "max-norm": max_norm,
}


@pytest.mark.parametrize("build, status", [(b, XRV.UNBOUNDED) for b in UNBOUNDED.values()] +
                         [(b, XRV.SUBOPTIMAL) for b in UNPROVEN.values()],
                         ids=list(UNBOUNDED.keys()) + list(UNPROVEN.keys()))
def test_unbounded_models_are_reported_unbounded(env, build, status):
    m, _, _ = build(env)
    m.Params.TimeLimit = 20
    m.optimize()
    assert m.Status == status
    if status == XRV.SUBOPTIMAL:
        assert m.SolCount > 0
        check_point(m)
    m.dispose()
    # The witness: the column fixed further out gives a feasible point with
    # a better objective each time.
    objs = []
    for value in build(env)[2]:
        w, cols, _ = build(env)
        cols = cols if isinstance(cols, list) else [cols]
        values = value if isinstance(value, tuple) else (value,)
        for col, v in zip(cols, values):
            col.LB = col.UB = v
        w.optimize()
        assert w.Status == XRV.OPTIMAL
        check_point(w)
        objs.append(w.ObjVal * w.ModelSense)   # minimised value
        w.dispose()
    assert objs[1] < objs[0] - 1


# ---- finite optima over columns without finite bounds


def test_pwl_over_an_integer_without_lower_bound_is_solved(env):
    # y's bounds keep x >= -5 on the PWL's first segment: x = -5, y = 1;
    # SCIP itself fails in its branching on this model
    m = tp.Model(env=env)
    m.Params.TimeLimit = 20
    x = m.addVar(-INF, 2.8, vtype=XRV.INTEGER)
    y = m.addVar(-4.0, 4.0)
    xp, yp = [-5.0, -4.4, -2.9, -1.1, 4.0], [1.0, -3.0, 2.0, 6.0, 3.0]
    m.addGenConstrPWL(x, y, xp, yp)
    m.setObjective(5 * x - y, XRV.MINIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-26.0, abs=1e-6)
    assert (x.X, y.X) == (pytest.approx(-5.0, abs=1e-6), pytest.approx(1.0, abs=1e-6))
    check_point(m)
    # the enumerated optimum: every integer x with PWL(x) within y's bounds
    def pwl(v):
        if v <= xp[0]:
            return yp[0] + (v - xp[0]) * (yp[1] - yp[0]) / (xp[1] - xp[0])
        for a in range(len(xp) - 1):
            if v <= xp[a + 1]:
                return yp[a] + (v - xp[a]) * (yp[a + 1] - yp[a]) / (xp[a + 1] - xp[a])
        return yp[-1] + (v - xp[-1]) * (yp[-1] - yp[-2]) / (xp[-1] - xp[-2])
    best = min(5 * v - pwl(v) for v in range(-1000, 3) if -4 <= pwl(v) <= 4)
    assert best == pytest.approx(-26.0)


def test_finite_optima_over_unbounded_columns_are_confirmed(env):
    # minimise ||(n - 3.4, 2)|| over an integer n without bounds: n = 3
    m = tp.Model(env=env)
    n = m.addVar(-INF, INF, vtype=XRV.INTEGER)
    d = m.addVar(-INF, INF)
    k = m.addVar(2, 2)
    r = m.addVar(-INF, INF)
    m.addConstr(d == n - 3.4)
    m.addGenConstrNorm(r, [d, k], 2.0)
    m.setObjective(r + 0, XRV.MINIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(math.hypot(0.4, 2), abs=1e-6)
    assert n.X == pytest.approx(3)
    check_point(m)


@pytest.mark.parametrize("vtype", [XRV.SEMICONT, XRV.SEMIINT])
def test_semi_column_without_upper_bound_reaches_its_optimum(env, vtype):
    # x = 0 or x >= 2.5, no upper bound; x + y >= 7 with y in [0, 3] rules
    # out x = 0, and x is the cheaper: x = 7, y = 0, objective 14
    m = tp.Model(env=env)
    x = m.addVar(2.5, INF, vtype=vtype)
    y = m.addVar(0, 3)
    m.addConstr(x + y >= 7)
    m.setObjective(2 * x + 3 * y, XRV.MINIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(14.0, abs=1e-6)
    check_point(m)


def test_infeasible_semi_model_without_upper_bound_stays_infeasible(env):
    m = tp.Model(env=env)
    x = m.addVar(2, INF, vtype=XRV.SEMICONT)
    m.addConstr(x <= 1)
    m.addConstr(x >= 0.5)
    m.setObjective(x + 0, XRV.MINIMIZE)
    m.optimize()
    assert m.Status == XRV.INFEASIBLE


@pytest.mark.parametrize("general,row", [(False, False), (True, False), (True, True)],
                         ids=["semicont", "max", "max-row"])
def test_optimum_far_beyond_the_data_is_not_taken_for_unbounded(env, general, row):
    # x <= 1000 y with y <= 1000 (a bound, or a row over a y without
    # bounds): the objective grows with every box up to x = 1e6, where it
    # stops; z = max(x, w, 0) with w <= 5 in the general ones
    m = tp.Model(env=env)
    if general:
        x = m.addVar(0, INF)
        w = m.addVar(-INF, INF)
        z = m.addVar(-INF, INF)
        m.addGenConstrMax(z, [x, w], constant=0)
        m.addConstr(w <= 5)
    else:
        x = z = m.addVar(1, INF, vtype=XRV.SEMICONT)
    if row:
        y = m.addVar(-INF, INF, vtype=XRV.INTEGER)
        m.addConstr(y <= 1000)
        m.addConstr(y >= 0)
    else:
        y = m.addVar(0, 1000, vtype=XRV.INTEGER)
    m.addConstr(x <= 1000 * y)
    m.setObjective(z - 0.5 * y, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(999500.0)
    assert (x.X, y.X) == (pytest.approx(1e6), pytest.approx(1000))
    check_point(m)


def test_convex_miqp_over_integers_without_bounds_is_solved(env):
    # SCIP alone ran to the time limit at 53.46; brute force gives 35.99341
    m = tp.Model(env=env)
    m.Params.TimeLimit = 20
    m.Params.MIPGap = 1e-9
    I = XRV.INTEGER
    x = [m.addVar(-INF, INF, vtype=I), m.addVar(-2.7, 0.3, vtype=I), m.addVar(1.0, 2.0),
         m.addVar(1.3, INF, vtype=I), m.addVar(-INF, INF, vtype=I)]
    m.addConstr(2 * x[1] == -4)
    m.addConstr(3 * x[0] + 2 * x[1] + x[3] + 2 * x[4] <= -8)
    m.addConstr(4 * x[0] + 4 * x[1] + 3 * x[2] + x[3] - 3 * x[4] == -5.217638417537923)
    Q = [(0, 0, 4.0), (0, 1, -4.0), (0, 2, -4.0), (0, 3, 4.0), (0, 4, -4.0), (1, 1, 1.0),
         (1, 2, 2.0), (1, 3, -2.0), (1, 4, 2.0), (2, 2, 6.0), (2, 3, 6.0), (2, 4, 4.0),
         (3, 3, 5.0), (3, 4, -2.0), (4, 4, 2.0)]
    m.setObjective(tp.quicksum(v * x[i] * x[j] for i, j, v in Q) + 4 * x[0] - 0.5 * x[2]
                   - 2 * x[3] - 2 * x[4] + 1)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(35.99341, abs=1e-4)
    assert [round(v.X) for v in (x[0], x[1], x[3], x[4])] == [-3, -2, 2, -3]
    check_point(m)


def test_a_callback_solve_reports_no_optimum_at_1e80(env):
    # With a callback the model is boxed too (each boxed solve calls the
    # callback); SCIP's OPTIMAL at about 1e80 is not kept.  Unbounded
    # through a 2-norm, which no checked ray follows: the best point found.
    m, _, _ = norm2(env, XRV.CONTINUOUS)
    m.optimize(lambda model, where: None)
    assert m.Status == XRV.SUBOPTIMAL
    assert abs(m.ObjVal) < 1e15


# ---- what the boxes count: only points of the model

@pytest.mark.parametrize("x1ub", [INF, 10.0])
def test_infeasible_sos_model_over_a_free_column_is_infeasible(env, x1ub):
    # x0 integer in [-1.3, -0.3] (so -1), x1 integer >= 1.3 (so >= 2): both
    # nonzero, but SOS1 {x1, x0} allows one.  A box's big-M form let a
    # binary at its tolerance carry x1, an optimum "at no point of the
    # model" that grew with the box: it was called UNBOUNDED.
    m = tp.Model(env=env)
    x = [m.addVar(-1.3, -0.3, vtype=XRV.INTEGER), m.addVar(1.3, x1ub, vtype=XRV.INTEGER), m.addVar(0, INF)]
    m.addSOS(XRV.SOS_TYPE1, [x[1], x[0]], [3.0, 4.0])
    m.setObjective(4 * x[0] - 2 * x[1] + x[2] + 3, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.INFEASIBLE


@pytest.mark.parametrize("vtype", [XRV.INTEGER, XRV.CONTINUOUS])
@pytest.mark.parametrize("T", [1e8, 1e10, 1e12])
def test_a_far_feasible_point_is_never_called_infeasible(env, T, vtype):
    # y = ||(x, b)||_2, z = max(b, x), -4x - 2y >= T: x = -T/2, b = 0 is
    # feasible for every T.  SCIP called it infeasible from T = 5e9 on (its
    # square root at such values); that verdict is not reported.
    m = tp.Model(env=env)
    b = m.addVar(vtype=XRV.BINARY)
    x = m.addVar(-INF, 1, vtype=vtype)
    y = m.addVar(-INF, INF)
    z = m.addVar(-INF, INF)
    m.addGenConstrNorm(y, [x, b], 2)
    m.addGenConstrMax(z, [b, x])
    m.addConstr(-4 * x - 2 * y >= T)
    m.Params.TimeLimit = 5
    m.optimize()
    assert m.Status not in (XRV.INFEASIBLE, XRV.INF_OR_UNBD, XRV.UNBOUNDED)
    if m.SolCount:
        assert -4 * x.X - 2 * y.X >= T - 1e-6 * T
        assert y.X == pytest.approx(math.hypot(x.X, b.X), rel=1e-6)


def test_a_lazy_constraint_added_once_holds_in_every_box(env):
    # min -y, y = 100 w, y free, w integer in [0, 1e6]: the callback adds
    # y <= 5e7 once, at the first solution that breaks it.  It was lost in
    # the next box (OPTIMAL -1e8), and the callback was shown a box's bound
    # (-1e7) as the model's.
    m = tp.Model(env=env)
    y = m.addVar(-INF, INF)
    w = m.addVar(0, 1e6, vtype=XRV.INTEGER)
    m.addConstr(y == 100 * w)
    m.setObjective(-y + 0)
    m.Params.LazyConstraints = 1
    added, bounds = [], []

    def cb(model, where):
        if where == XRV.Callback.MIPSOL:
            bounds.append(model.cbGet(XRV.Callback.MIPSOL_OBJBND))
            if not added and model.cbGetSolution(y) > 5e7 + 1:
                model.cbLazy(y <= 5e7)
                added.append(True)

    m.optimize(cb)
    assert added
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-5e7, rel=1e-9)
    assert y.X <= 5e7 * (1 + 1e-9)
    assert bounds and all(b <= -5e7 * (1 - 1e-9) for b in bounds)


def test_lazy_constraints_take_part_in_the_ray_proof(env):
    # max 4a + 3b - 2c, a integer and c continuous without bounds, b in
    # {0, 1}; the callback adds each row once: 3a + 2b + 2c >= 15 and
    # a <= 3.5 bound the model (optimum 11 at a = 3, b = 1, c = 2).  The
    # points of two boxes (11 and 11.000011, within the tolerance of the
    # first row) were taken for a ray of the rows without the lazy ones:
    # UNBOUNDED.
    m = tp.Model(env=env)
    a = m.addVar(-INF, INF, vtype=XRV.INTEGER)
    b = m.addVar(0, 1, vtype=XRV.INTEGER)
    c = m.addVar(-INF, INF)
    m.setObjective(4 * a + 3 * b - 2 * c, XRV.MAXIMIZE)
    m.Params.LazyConstraints = 1
    lazy = [(lambda p: 3 * p[0] + 2 * p[1] + 2 * p[2] >= 15 - 1e-6, 3 * a + 2 * b + 2 * c >= 15),
            (lambda p: p[0] <= 3.5 + 1e-6, a <= 3.5),
            (lambda p: p[2] >= -1 - 1e-6, c >= -1)]
    added = set()

    def cb(model, where):
        if where == XRV.Callback.MIPSOL:
            p = model.cbGetSolution([a, b, c])
            for k, (holds, row) in enumerate(lazy):
                if k not in added and not holds(p):
                    model.cbLazy(row)
                    added.add(k)

    m.optimize(cb)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(11.0, abs=1e-4)
    assert a.X == pytest.approx(3.0) and b.X == pytest.approx(1.0)
    m.dispose()


def logged_model(env, tmp_path):
    """A model on `env` that logs to a file of its own (not the console),
    and that file."""
    log = tmp_path / "solve.log"
    m = tp.Model(env=env)
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    m.Params.LogFile = str(log)
    return m, log


def test_terminate_ends_every_step_of_a_boxed_solve(env, tmp_path):
    # A terminate in the first box's search: no further box, no solve of
    # the model as it is, no confirmation starts.
    m, log = logged_model(env, tmp_path)
    m.Params.NonConvex = 2
    x = m.addVars(14, lb=-1, ub=1)
    f = m.addVar(-INF, INF)
    m.addConstr(f >= x[0] + x[1])  # no row bounds f from above
    m.setObjective(tp.quicksum(((i * 7 + j * 3) % 5 - 2) * x[i] * x[j]
                               for i in range(14) for j in range(i + 1, 14)) - f, XRV.MAXIMIZE)

    def cb(model, where):
        if where == XRV.Callback.MIP:
            model.terminate()

    m.optimize(cb)
    assert m.Status == XRV.INTERRUPTED
    text = log.read_text()
    assert text.count("Columns boxed at") == 1
    assert "confirming" not in text and "boxes for points first" in text


def test_binaries_with_the_default_upper_bound_are_bounded(env, tmp_path):
    # A binary's bounds are [0, 1] whatever is stored (its upper bound
    # reads back as infinity when not given): an MIQP over binaries is not
    # solved in boxes, and SOS over binaries take the linear form.
    m, log = logged_model(env, tmp_path)
    b = m.addVars(4, vtype=XRV.BINARY)
    x = m.addVars(4, ub=2)
    m.addConstrs(x[i] <= 2 * b[i] for i in range(4))
    m.addConstr(b.sum() <= 2)
    m.setObjective(tp.quicksum((x[i] - i) * (x[i] - i) for i in range(4)) + b.sum())
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    # x2 = x3 = 2 (b on), x0 = x1 = 0: 0 + 1 + 0 + 1 + 2
    assert m.ObjVal == pytest.approx(4.0, abs=1e-6)
    assert "without a finite bound" not in log.read_text()
    s = tp.Model(env=env)
    y = s.addVars(3, vtype=XRV.BINARY)
    s.addSOS(XRV.SOS_TYPE1, [y[0], y[1], y[2]], [1, 2, 3])
    s.setObjective(y[0] + 2 * y[1] + 3 * y[2], XRV.MAXIMIZE)
    s.Params.OutputFlag = 1
    s.Params.LogToConsole = 0
    s.Params.LogFile = str(tmp_path / "sos.log")
    s.optimize()
    assert s.Status == XRV.OPTIMAL and s.ObjVal == pytest.approx(3.0)
    assert "solved by HiGHS" in (tmp_path / "sos.log").read_text()


# Non-convex MIQPs over free integer columns, unbounded along one column
# (its square in the objective) while the rows hold the others near the
# data: the box optima grew (1e8, 1e10, ... 1e14) without a ray between two
# of them, and the box where SCIP's point was none of the model was taken
# for "no better point": OPTIMAL 1e14.
@pytest.mark.parametrize("seed", [62, 185, 897])
def test_a_square_growing_along_one_free_column_is_unbounded(env, seed):
    import crosscheck_models as cm
    prob = cm.gen_nonconvex_miqp(seed)
    truth = cm.nonconvex_miqp_oracle(prob)
    assert truth.kind == "unbounded"
    res = cm.solve_problem(tp, env, prob, 60)
    assert res["status"] == XRV.UNBOUNDED
    assert cm.judge(prob, truth, res) is None


@pytest.mark.parametrize("sense, side, boxed, best", [
    # x + y <= 4 bounds both columns: the model is a bounded one.
    (XRV.MAXIMIZE, "<", False, 4.0),
    # x + y >= 4 bounds neither from above: boxes, optimum 0 at (0, 4).
    (XRV.MINIMIZE, ">", True, 0.0),
])
def test_rows_that_bound_every_open_column_need_no_boxes(env, tmp_path, sense, side, boxed, best):
    m, log = logged_model(env, tmp_path)
    m.Params.NonConvex = 2
    x, y = m.addVar(), m.addVar()  # no upper bound
    m.addConstr(x + y <= 4 if side == "<" else x + y >= 4)
    m.setObjective(x * y, sense)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, abs=1e-6)
    assert x.X + y.X == pytest.approx(4.0, abs=1e-6)
    assert ("Columns boxed at" in log.read_text()) == boxed
    m.dispose()


# ---- boxes: general constraints along a ray, the largest box, a search that never ends ----

@pytest.mark.parametrize("last, want", [(2.0, None), (0.0, 3.0)], ids=["rising", "flat"])
def test_a_pwl_result_along_its_end_segment(env, last, want):
    # max z, z = f(x) through (0, 0), (1, 3), (2, 3 + last), x free: along
    # x -> inf, z follows the last segment: unbounded when it rises (the
    # ray proof follows z along it), 3 when it is flat.
    m = tp.Model(env=env)
    x = m.addVar(-INF, INF)
    z = m.addVar(-INF, INF)
    m.addConstr(x >= -5)
    m.addGenConstrPWL(x, z, [0, 1, 2], [0, 3, 3 + last])
    m.setObjective(z, XRV.MAXIMIZE)
    m.optimize()
    if want is None:
        assert m.Status == XRV.UNBOUNDED
    else:
        assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(want)


@pytest.mark.parametrize("sense, want", [(XRV.MINIMIZE, None), (XRV.MAXIMIZE, 5.000154999998963)],
                         ids=["min", "max"])
def test_a_cost_just_past_a_far_end_slope(env, sense, want):
    # 6.69e-9 w - y, y = f(w) through (1.495e8, -4), (2.99e8, -3), w <= 149499999
    # free below: left of the breakpoints y = -5 + w / 1.495e8, so the
    # objective is 5 + (6.69e-9 - 1 / 1.495e8) w, a slope of 1.04e-12:
    # minimised it falls without end as w falls (3.96 at w = -1e12),
    # maximised it ends at w's bound, 5 + 1.04e-12 * 149499999.
    m = tp.Model(env=env)
    w = m.addVar(-INF, INF)
    y = m.addVar(-INF, INF)
    m.addConstr(w <= 149499999.0)
    m.addGenConstrPWL(w, y, [1.495e8, 2.99e8], [-4.0, -3.0])
    m.setObjective(6.69e-9 * w - y, sense)
    m.optimize()
    if want is None:
        assert m.Status == XRV.UNBOUNDED
    else:
        assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(want, abs=1e-9)
        assert w.X == pytest.approx(149499999.0, abs=1e-3) and y.X == pytest.approx(-4 - 1 / 1.495e8, abs=1e-9)
    m.dispose()


def test_no_box_passes_the_values_the_solve_refuses(env, tmp_path):
    # max y - x over x >= 3.8e14 - 1 (y free, y <= x + 1): every box is
    # below 1e15, the largest one reached holds the optimum 1 (y = x + 1),
    # and no solve of the model bounds it: reported as found, SUBOPTIMAL.
    m, log = logged_model(env, tmp_path)
    m.Params.LazyConstraints = 1
    x = m.addVar(3.8e14 - 1, 3.8e14)
    y = m.addVar(-INF, INF, vtype=XRV.INTEGER)
    w = m.addVar(-INF, INF)
    m.addConstr(y - x <= 1)
    m.addConstr(w - y >= 0)
    m.setObjective(y - x - 0.5 * w + 0.5 * y, XRV.MAXIMIZE)
    m.optimize(lambda model, where: None)
    boxes = [float(b) for b in re.findall(r"Columns boxed at (\S+) ", log.read_text())]
    assert boxes and max(boxes) < 1e15
    assert m.Status == XRV.SUBOPTIMAL
    assert m.ObjVal == pytest.approx(1.0)
    assert max(abs(v.X) for v in m.getVars()) < 1e15


def test_boxes_over_a_far_integer_column_end_at_the_time_limit():
    # Semi-continuous and semi-integer columns without an upper bound and an
    # integer column up to 2.06e12: SCIP's propagation of the ranged row over
    # the box's bounds stepped through them inside one node for minutes, where
    # no stop reached it.  The solve ends at its limit with what it found.
    r = run_python("""
        import tavrixpy as tp
        from tavrixpy import XRV
        I = XRV.INFINITY
        m = tp.Model(); m.Params.OutputFlag = 0; m.Params.TimeLimit = 2
        x = [m.addVar(0.5, I, vtype=XRV.SEMIINT), m.addVar(-3.0, 2.06e12, vtype=XRV.INTEGER),
             m.addVar(2.0, 2.5, vtype=XRV.SEMIINT), m.addVar(1.0, I, vtype=XRV.SEMICONT),
             m.addVar(1.7, 2.7, vtype=XRV.INTEGER)]
        m.addConstr(-1.0 * x[1] - 3.0 * x[2] + 4.0 * x[4] <= 10.5)
        m.addConstr(4.0 * x[0] - 2.0 * x[1] - 4.0 * x[3] == 19.681210549524632)
        m.setObjective(tp.LinExpr([-1.0, 0.0, 1.0, 1.5, -4.0], x) - 3.0, XRV.MINIMIZE)
        m.optimize()
        p = [v.X for v in x] if m.SolCount else None
        print(m.Status, p and abs(4 * p[0] - 2 * p[1] - 4 * p[3] - 19.681210549524632) / (1 + 8 * p[1]))
    """)
    assert r.returncode == 0, r.stderr
    status, miss = r.stdout.split()
    assert int(status) == XRV.TIME_LIMIT
    assert miss == "None" or float(miss) <= 1e-6


# ---- UNBOUNDED only with a checked point and a checked ray

def route_model(env, route):
    """A model on `env` for `route`: HiGHS as it is; "lazy" SCIP with a
    callback that adds nothing; "nonconvex" SCIP for a non-convex objective
    term (set by the caller)."""
    m = tp.Model(env=env)
    cb = None
    if route == "lazy":
        m.Params.LazyConstraints = 1
        cb = lambda model, where: None  # noqa: E731
    return m, cb


@pytest.mark.parametrize("route", ["highs", "lazy", "nonconvex"])
def test_a_model_without_integer_points_is_never_called_unbounded(env, tmp_path, route):
    # 2a - 4b + 6c = 1 over free integers has no solution (the left side is
    # even).  SCIP found it infeasible with presolve, and unbounded without
    # it (a point at infinity): the second answer was reported.  The row
    # alone proves it infeasible (the gcd of its coefficients, 2, does not
    # divide its side), on every route.
    m, cb = route_model(env, route)
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    m.Params.LogFile = str(tmp_path / "solve.log")
    a, b, c = (m.addVar(-INF, INF, vtype=XRV.INTEGER) for _ in range(3))
    m.addConstr(2 * a - 4 * b + 6 * c == 1)
    m.setObjective(a + b + (0.5 * a * b if route == "nonconvex" else 0))
    m.optimize(cb)
    assert m.Status == XRV.INFEASIBLE
    assert m.SolCount == 0
    assert "greatest common divisor 2 does not divide its side" in (tmp_path / "solve.log").read_text()


def unbounded_lp(m):
    # max x + 2y: x - y <= 2, x + y >= 1, y <= 3 x + 1, x >= 0, y free;
    # unbounded along (1, 1) (and others)
    x, y = m.addVar(), m.addVar(-INF, INF)
    rows = [(m.addConstr(x - y <= 2), [1, -1]), (m.addConstr(x + y >= 1), [1, 1]),
            (m.addConstr(y - 3 * x <= 1), [-3, 1])]
    m.setObjective(x + 2 * y, XRV.MAXIMIZE)
    return [x, y], rows, [1, 2]


def unbounded_milp(m):
    # max a + b - c over free integers a, b and c >= 0 continuous:
    # a - 2b <= 3, a + b - c >= -4; unbounded along (2, 1, 0)
    a, b = m.addVar(-INF, INF, vtype=XRV.INTEGER), m.addVar(-INF, INF, vtype=XRV.INTEGER)
    c = m.addVar()
    rows = [(m.addConstr(a - 2 * b <= 3), [1, -2, 0]), (m.addConstr(a + b - c >= -4), [1, 1, -1])]
    m.setObjective(a + b - c, XRV.MAXIMIZE)
    return [a, b, c], rows, [1, 1, -1]


@pytest.mark.parametrize("route", ["highs", "lazy"])
@pytest.mark.parametrize("build", [unbounded_lp, unbounded_milp], ids=["LP", "MILP"])
def test_unbounded_answers_are_proven(env, build, route):
    # Proven on every route (a point of the model and a ray, both checked);
    # an LP with InfUnbdInfo reports the ray: it keeps every row's finite
    # side and the objective grows along it.
    m, cb = route_model(env, route)
    cols, rows, obj = build(m)
    m.Params.InfUnbdInfo = 1
    m.optimize(cb)
    assert m.Status == XRV.UNBOUNDED
    if build is unbounded_lp and route == "highs":
        d = m.getAttr("UnbdRay", cols)
        assert sum(o * v for o, v in zip(obj, d)) > 1e-9
        for row, a in rows:
            act = sum(ai * v for ai, v in zip(a, d))
            assert act <= 1e-9 if row.Sense == "<" else act >= -1e-9


@pytest.mark.parametrize("cost", [1e-7, 1e-8])
def test_an_lp_improving_within_the_dual_tolerance_reports_its_point(env, tmp_path, cost):
    # min -cost x - y: x + y >= 1, y - 2x <= 3, x >= 0, y <= 4.  x rises
    # without end, the objective falling by `cost` a unit: within HiGHS's
    # dual tolerance, so it calls -4 - cost/2 optimal (x = 0.5, y = 4).  The
    # single-column check finds the ray (1, 0) from a point of the model:
    # UNBOUNDED, and an LP reports that point as its solution and the ray.
    m = tp.Model(env=env)
    x, y = m.addVar(), m.addVar(ub=4)
    m.addConstr(x + y >= 1)
    m.addConstr(y - 2 * x <= 3)
    m.setObjective(-cost * x - y)
    text = solve_logged(m, tmp_path, InfUnbdInfo=1)
    assert "along column 0 the model has an improving ray" in text
    assert m.Status == XRV.UNBOUNDED
    assert m.SolCount == 1
    check_point(m)
    assert m.ObjVal == pytest.approx(-cost * x.X - y.X, abs=1e-12)
    assert m.getAttr("UnbdRay", [x, y]) == [1.0, 0.0]


@pytest.mark.parametrize("lazy", [False, True])
def test_costs_that_cancel_below_their_rounding_along_free_columns(engine, env, lazy):
    # max -16940000.000000004 x0 - 25410000 (x1 + x2) - 8470000 x3 - 6150 x4
    # over free x0..x3 tied by x0 = x1, x1 = -x2, x2 = x3 / 2: along
    # x3 = t the costs leave 2e-9 t (exactly, from the costs as given), so
    # the model has no bound; the rest lies within the rounding of costs of
    # 2.5e7.  SCIP's presolve summed it to nothing and answered OPTIMAL
    # -18450, on its own route and on the lazy one.  Not proven either way
    # from the costs' rounding: never OPTIMAL.
    m = tp.Model(env=env)
    x = [m.addVar(lb=-XRV.INFINITY) for _ in range(4)]
    x4 = m.addVar()
    m.addConstr(x[0] - x[1] == 0)
    m.addConstr(x[1] + x[2] == 0)
    m.addConstr(x[2] - 0.5 * x[3] == 0)
    m.addConstr(x4 >= 3)
    m.setObjective(-16940000.000000004 * x[0] - 25410000 * x[1] - 25410000 * x[2] - 8470000 * x[3] - 6150 * x4,
                   XRV.MAXIMIZE)
    if lazy:
        m.Params.LazyConstraints = 1
        m.optimize(lambda model, where: None)
    else:
        m.optimize()
    assert m.Status in (XRV.UNBOUNDED, XRV.SUBOPTIMAL, XRV.INF_OR_UNBD)


@pytest.mark.parametrize("form, route", [
    (form, route) for form in ("equation", "two sides", "two sides, one negated", "one side", "one side times 1e-3",
                               "second side last", "sides 1e-7 apart", "a slack on one side")
    for route in ("default", "quadratic row", "lazy")] + [("sides by cbLazy", "lazy"), ("one side by cbLazy", "lazy")])
def test_an_equation_written_as_two_inequalities(env, form, route):
    # min -3 x0 - 15200.5 x1 + 30401.0000000786 x2 over x0 in [0, 4], free
    # x1 and x2, with x1 - 2 x2 = -1: along x1 = 2 x2 - 1 the costs leave
    # 7.86e-8 a unit (the double 30401.0000000786 exactly), so the model
    # has no bound as x2 falls (an exact rational simplex: UNBOUNDED).  As
    # one row every route answered honestly; written as x1 - 2 x2 >= -1
    # beside x1 - 2 x2 <= -1 (or those two rows given by cbLazy) SCIP's
    # routes, whose presolve joins them and sums the costs, answered
    # OPTIMAL 15188.5.  The same answer as the equation: never OPTIMAL.
    # With x1 - 2 x2 <= -1 alone (the cost of x1 holds it there) the ray
    # is the same; SCIP, comparing the costs rather than summing them,
    # called that optimal too, and so with the other side a lazy row added
    # at the first candidate that breaks it.  So did they with one side
    # times 1e-3, with the second side after another row, with the sides
    # 1e-7 apart and with a slack s in [0, 1e-3] on the >= side (the ray
    # leaves those rows where they are).  SCIP's own route (a quadratic
    # row) proves the ray where the rows make an equation (with one side,
    # or sides apart, the answer is SUBOPTIMAL: SCIP's bound is not taken
    # where the chain's rest moves the objective beyond the gap).
    m = tp.Model(env=env)
    x0, x1, x2 = m.addVar(ub=4), m.addVar(lb=-INF), m.addVar(lb=-INF)
    if form == "one side times 1e-3":
        m.addConstr(1e-3 * x1 - 2e-3 * x2 >= -1e-3)
        m.addConstr(x1 - 2 * x2 <= -1)
    elif form == "sides 1e-7 apart":
        m.addConstr(x1 - 2 * x2 >= -1)
        m.addConstr(x1 - 2 * x2 <= -1 + 1e-7)
    elif form == "a slack on one side":
        s = m.addVar(ub=1e-3)
        m.addConstr(x1 - 2 * x2 + s >= -1)
        m.addConstr(x1 - 2 * x2 <= -1)
    elif form == "second side last":
        m.addConstr(x1 - 2 * x2 >= -1)
    elif form == "equation":
        m.addConstr(x1 - 2 * x2 == -1)
    elif form == "two sides":
        m.addConstr(x1 - 2 * x2 >= -1)
        m.addConstr(x1 - 2 * x2 <= -1)
    elif form == "two sides, one negated":
        m.addConstr(-x1 + 2 * x2 <= 1)
        m.addConstr(x1 - 2 * x2 <= -1)
    elif form.startswith("one side"):
        m.addConstr(x1 - 2 * x2 <= -1)
    m.addConstr(3 * x0 >= -1)
    if form == "second side last":
        m.addConstr(x1 - 2 * x2 <= -1)
    if route == "quadratic row":
        w = m.addVar(ub=1)
        m.addQConstr(w * w <= 1)
    m.setObjective(-3 * x0 - 15200.5 * x1 + 30401.0000000786 * x2)
    if route == "lazy":
        m.Params.LazyConstraints = 1
        added = []

        def cb(model, where):
            if form.endswith("by cbLazy") and where == XRV.Callback.MIPSOL and not added:
                a1, a2 = model.cbGetSolution([x1, x2])
                if form == "sides by cbLazy":
                    added.append(1)
                    model.cbLazy(x1 - 2 * x2 >= -1)
                    model.cbLazy(x1 - 2 * x2 <= -1)
                elif a1 - 2 * a2 < -1 - 1e-6:
                    added.append(1)
                    model.cbLazy(x1 - 2 * x2 >= -1)

        m.optimize(cb)
    else:
        m.optimize()
    proven = route == "quadratic row" and form not in ("one side", "sides 1e-7 apart", "a slack on one side")
    assert m.Status in ((XRV.UNBOUNDED,) if proven else (XRV.UNBOUNDED, XRV.SUBOPTIMAL, XRV.INF_OR_UNBD))
    if m.SolCount:
        room = {"sides 1e-7 apart": (0.0, 1e-7), "a slack on one side": (1e-3, 0.0)}.get(form, (0.0, 0.0))
        assert -1 - room[0] - 1e-6 <= x1.X - 2 * x2.X <= -1 + room[1] + 1e-6


def test_costs_that_cancel_below_their_rounding_along_a_capped_chain(engine, env):
    # min -45400000.00000001 x0 + 22700000 x1 + 68100000 x2 + 685000 x3
    # + 390000 x4 with x0 = -x1 = x2, x2 <= 1e9, x0 >= -6.22e8, x3 in [3, 8],
    # x4 >= 2: along x2 the costs leave -7.45e-9 a unit, so x2 = 1e9 and
    # the optimum is 2835000 - 7.45 = 2834992.5494 (in fractions).  SCIP's
    # presolve summed the rest to nothing: OPTIMAL 2835000 at x2 = 0.
    m = tp.Model(env=env)
    x0, x1, x2 = (m.addVar(lb=-XRV.INFINITY) for _ in range(3))
    x3, x4 = m.addVar(lb=3, ub=8), m.addVar(lb=2)
    m.addConstr(x0 + x1 == 0)
    m.addConstr(x1 + x2 == 0)
    m.addConstr(x2 <= 1e9)
    m.addConstr(x0 >= -6.22e8)
    m.setObjective(-45400000.00000001 * x0 + 22700000 * x1 + 68100000 * x2 + 685000 * x3 + 390000 * x4)
    m.Params.MIPGap = 0
    m.optimize()
    assert m.Status in (XRV.OPTIMAL, XRV.SUBOPTIMAL)
    if m.Status == XRV.OPTIMAL:
        assert m.ObjVal == pytest.approx(2834992.549419403, abs=1e-6)
    else:
        assert m.ObjVal >= 2834992.549419403 - 1e-6


@pytest.mark.parametrize("lazy", [False, True])
def test_boxes_whose_optimum_keeps_moving_until_one_fails(env, lazy):
    # min f(x0) + g(x1) over x0 >= -774000, x1 >= 0, x0 - x1 >= -497464:
    # past its last breakpoints f rises 3.36e-5 a unit and g falls 3.94e-5,
    # so x0 = x1 - 497464 falls without end.  With a callback, the boxes'
    # optima fell tenfold a box (-47.9, -609, -6222), SCIP failed at the
    # widest, and its solve of the model was OPTIMAL -6845.8: the answer is
    # unbounded, or the best point without a bound.
    m = tp.Model(env=env)
    x0, x1 = m.addVar(lb=-XRV.INFINITY), m.addVar()
    m.addConstr(x0 >= -774000)
    m.addConstr(x0 - x1 >= -497464)
    m.setPWLObj(x0, [0.0, 10.0, 387010.0], [2.0, -7.0, 6.0])
    m.setPWLObj(x1, [0.0, 678000.0, 797221.0, 918143.0, 1070356.0], [1.0, 3.0, 3.0, 2.0, -4.0])
    if lazy:
        m.Params.LazyConstraints = 1
        m.optimize(lambda model, where: None)
    else:
        m.optimize()
    assert m.Status in (XRV.UNBOUNDED, XRV.SUBOPTIMAL)
    if m.Status == XRV.SUBOPTIMAL:
        assert x0.X - x1.X >= -497464 - 1e-6 and x0.X >= -774000 - 1e-6
