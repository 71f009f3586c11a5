"""Numbers below the library's infinity (1e100) are finite: bounds, right-hand
sides and objective coefficients of 1e20 or 1e30 are solved as the numbers
they are, not as an engine's default infinity (1e20 in both engines), by
either engine."""
import re

import pytest

import tavrixpy as tx
from tavrixpy import XRV


def m_ub(m):
    x = m.addVar(ub=1e30)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    return 1e30


def m_row(m):
    x = m.addVar()
    m.addConstr(x >= 1e20)
    m.setObjective(x + 0, XRV.MINIMIZE)
    return 1e20


def m_cost(m):
    x = m.addVar(ub=2)
    m.setObjective(1e20 * x, XRV.MAXIMIZE)
    return 2e20


def m_lb(m):
    x = m.addVar(lb=-1e25, ub=5)
    m.setObjective(x + 0, XRV.MINIMIZE)
    return -1e25


def m_int(m):
    x = m.addVar(ub=1e30, vtype=XRV.INTEGER)
    y = m.addVar(ub=3, vtype=XRV.INTEGER)
    m.addConstr(x + y <= 1e22)
    m.setObjective(x + y, XRV.MAXIMIZE)
    return 1e22


def m_range(m):
    x = m.addVar(lb=-XRV.INFINITY)
    m.addConstr(x <= -1e21)
    m.addConstr(x >= -3e21)
    m.setObjective(2 * x, XRV.MINIMIZE)
    return -6e21


def to_scip(m):
    """A convex quadratic row on a column of its own: the model goes to SCIP."""
    z = m.addVar(lb=-1, ub=1)
    m.addConstr(z * z <= 1)


@pytest.mark.parametrize("engine", ["highs", "scip"])
@pytest.mark.parametrize("build", [m_ub, m_row, m_cost, m_lb, m_int, m_range],
                         ids=lambda f: f.__name__)
def test_large_finite_values_solve_to_their_optimum(env, build, engine):
    m = tx.Model(env=env)
    expected = build(m)
    if engine == "scip":
        to_scip(m)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(expected, rel=1e-9)


def test_values_at_infinity_stay_infinite(env):
    m = tx.Model(env=env)
    x = m.addVar(ub=1e100)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status in (XRV.UNBOUNDED, XRV.INF_OR_UNBD)


@pytest.mark.parametrize("engine", ["highs", "scip"])
@pytest.mark.parametrize("coef", [1e15, -1e20, 1e300])
@pytest.mark.parametrize("by_column", [False, True])
def test_huge_matrix_coefficients_are_refused_with_a_text(env, engine, coef, by_column):
    # Neither engine solves such rows reliably (SCIP's presolve answered
    # min x + y, x + 1e16 y >= 1, with 11 at x = 10, y = 1).
    m = tx.Model(env=env)
    x = m.addVar(ub=10, name="x")
    if by_column:
        c = m.addConstr(x >= 1, name="c")
        y = m.addVar(ub=1, name="y", column=tx.Column(coef, c))
    else:
        y = m.addVar(ub=1, name="y")
        m.addConstr(x + coef * y >= 1, name="c")
    if engine == "scip":
        to_scip(m)
    m.setObjective(x + y)
    with pytest.raises(tx.TavrixError) as info:
        m.optimize()
    assert info.value.errno == XRV.ERROR_NUMERIC
    assert str(info.value) == ("Constraint 0 ('c') has the coefficient %g for variable 1 ('y'): matrix "
                               "coefficients of magnitude 1e+15 or more cannot be solved reliably" % coef)
    if engine == "highs":
        with pytest.raises(tx.TavrixError, match=re.escape("(coefficient %g of column 1 in row 0)" % coef)):
            m.computeIIS()


def test_matrix_coefficients_below_the_limit_solve(env):
    m = tx.Model(env=env)
    x = m.addVar(ub=10)
    y = m.addVar(ub=1)
    m.addConstr(x + 1e14 * y >= 1)
    m.setObjective(x + y)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1e-14, abs=1e-12)


def big_bound_mip(m, big, vtype, quadratic=False):
    """max sum (j + 1.5) x_j, sum (j + 2) x_j <= 17.5, x_j in 0..5 but x1 in
    [-big, big]: the optimum 22.5 (22 11/12 with x1 continuous) has x1 at
    -31 (-33.75), far inside its bounds."""
    x = [m.addVar(vtype=XRV.INTEGER, ub=5) for j in range(6)]
    x[1].VType = vtype
    m.addConstr(tx.quicksum((j + 2) * x[j] for j in range(6)) <= 17.5)
    obj = tx.quicksum((j + 1.5) * x[j] for j in range(6))
    # A tiny quadratic term sends the model to SCIP as an MIQP.
    m.setObjective(obj - 1e-9 * x[0] * x[0] if quadratic else obj, XRV.MAXIMIZE)
    x[1].LB, x[1].UB = -big, big
    return x


@pytest.mark.parametrize("big", [1e17, 1e18, 1e21, 1e25, 1e50, 1e98, 1e99])
@pytest.mark.parametrize("vtype, best", [(XRV.INTEGER, 22.5), (XRV.CONTINUOUS, 22 + 11 / 12)])
@pytest.mark.parametrize("route", ["lazy", "miqp"])
def test_large_finite_bounds_away_from_the_optimum_on_scip(env, big, vtype, best, route):
    # SCIP computes with absolute tolerances: with these bounds it reported
    # OPTIMAL 15.5 (1e18 to 1e21) and OPTIMAL 0.0 (from 1e25 on), and refused
    # 1e98 as a value "up to 1e+98".
    m = tx.Model(env=env)
    x = big_bound_mip(m, big, vtype, quadratic=route == "miqp")
    if route == "lazy":
        m.Params.LazyConstraints = 1
        m.optimize(lambda model, where: None)
    else:
        m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, abs=1e-6)
    assert sum((j + 2) * v.X for j, v in enumerate(x)) <= 17.5 + 1e-6


def test_value_scip_takes_as_infinite_is_refused_with_a_text(env):
    # A right-hand side from 1e98 on is infinite to SCIP: refused, and the
    # text does not claim that SCIP takes the refused value.
    m = tx.Model(env=env)
    x = m.addVar(lb=-XRV.INFINITY)
    m.addConstr(x >= -1e98)
    to_scip(m)
    m.setObjective(x + 0)
    with pytest.raises(tx.TavrixError) as info:
        m.optimize()
    assert info.value.errno == XRV.ERROR_NOT_SUPPORTED
    assert str(info.value) == ("The model holds the finite value -1e+98, which SCIP would take as "
                               "infinite (it takes values below 1e+98)")


# Two small MIPs on which HiGHS, given a column bounded by +-1e50 or more,
# reported a worse optimum (9 for 32), INFEASIBLE or NUMERIC: (lb, ub, type)
# of each column, the big column's index, rows (coefficients, sense, rhs)
# and the objective to maximise.
BIG_COLUMN_MIPS = {
    "a": ([(-3, 6), (0, 6), (0, 4), (-3, 6), (-3, 4), (0, 4)], 1,
          [([2, 0, -2, 2, -2, -3], "<", 9), ([5, 5, 3, -2, -2, -4], "<", 5),
           ([-1, -1, -2, -2, 0, 1], "<", 11), ([2, 2, 2, 4, 3, 1], "<", 21),
           ([4, 2, 2, 3, 1, 3], ">", -19)],
          [4, 4, -5, 4, 5, 0]),
    "b": ([(0, 4), (-3, 4), (0, 6), (0, 6), (-3, 4), (-3, 4)], 0,
          [([5, 0, 0, 2, -1, -2], "<", 8), ([5, 4, 5, -4, 1, 5], "<", 15),
           ([0, -2, 2, 0, 4, -2], "<", 13), ([3, 2, 4, 1, 3, 1], "<", 23),
           ([3, 3, 4, 4, 2, 3], ">", -28)],
          [0, 1, 4, -5, -1, 4]),
    "c": ([(0, 4), (0, 4), (-3, 6), (0, 4), (0, 4), (0, 4)], 3,
          [([-1, -3, -3, 2, 1, -2], "<", 10), ([4, 4, 0, 5, -1, 3], "<", 9),
           ([-1, -4, 0, 0, -3, 4], "<", 22), ([3, 1, 4, 2, 2, 3], "<", 12),
           ([1, 4, 4, 3, 2, 4], ">", -35)],
          [-1, 1, 3, 5, 5, -3]),
}


def enumerate_big_column_mip(name, vtype):
    """The optimum (maximum) by enumeration: every integer point of the other
    columns, and over it the big column's interval from the rows (its best
    end, rounded inwards when it is an integer)."""
    import itertools
    import math
    cols, k, rows, obj = BIG_COLUMN_MIPS[name]
    others = [j for j in range(len(cols)) if j != k]
    best = None
    for pt in itertools.product(*(range(cols[j][0], cols[j][1] + 1) for j in others)):
        lo, hi = -math.inf, math.inf
        for a, sense, b in rows:
            rest = sum(a[j] * v for j, v in zip(others, pt))
            s = 1 if sense == "<" else -1  # s * (a x) <= s * b
            ak, room = s * a[k], s * (b - rest)
            if ak > 0:
                hi = min(hi, room / ak)
            elif ak < 0:
                lo = max(lo, room / ak)
            elif room < 0:
                lo, hi = 1, 0
        if vtype == XRV.INTEGER:
            lo, hi = math.ceil(lo - 1e-9), math.floor(hi + 1e-9)
        if lo > hi:
            continue
        assert math.isfinite(lo) and math.isfinite(hi)  # the rows bound the big column
        xk = hi if obj[k] > 0 else lo
        val = sum(obj[j] * v for j, v in zip(others, pt)) + obj[k] * xk
        best = val if best is None else max(best, val)
    return best


BIG_COLUMN_OPTIMA = {(n, t): enumerate_big_column_mip(n, t)
                     for n in BIG_COLUMN_MIPS for t in (XRV.INTEGER, XRV.CONTINUOUS)}


@pytest.mark.parametrize("big", [1e15, 1e20, 1e50, 1e80, 1e99])
@pytest.mark.parametrize("vtype", [XRV.INTEGER, XRV.CONTINUOUS])
@pytest.mark.parametrize("sense", [XRV.MAXIMIZE, XRV.MINIMIZE])
@pytest.mark.parametrize("name", sorted(BIG_COLUMN_MIPS))
def test_large_finite_bounds_away_from_the_optimum_on_highs(env, name, sense, vtype, big):
    # The optimum has the big column at a few dozen; HiGHS, given its bounds,
    # lost it from +-1e50 on.
    cols, k, rows, obj = BIG_COLUMN_MIPS[name]
    m = tx.Model(env=env)
    x = [m.addVar(lb=lb, ub=ub, vtype=XRV.INTEGER) for lb, ub in cols]
    x[k].LB, x[k].UB, x[k].VType = -big, big, vtype
    for a, s, b in rows:
        expr = tx.quicksum(c * v for c, v in zip(a, x))
        m.addConstr(expr <= b if s == "<" else expr >= b)
    sign = 1 if sense == XRV.MAXIMIZE else -1
    m.setObjective(tx.quicksum(sign * c * v for c, v in zip(obj, x)), sense)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    # A point within FeasibilityTol of its rows may miss the optimum by a few
    # times that tolerance (the rows' coefficients); the rows are checked below.
    assert m.ObjVal == pytest.approx(sign * BIG_COLUMN_OPTIMA[name, vtype], abs=1e-5)
    xs = [v.X for v in x]
    for a, s, b in rows:
        act = sum(c * v for c, v in zip(a, xs))
        assert (act <= b + 1e-6) if s == "<" else (act >= b - 1e-6)
    assert all(lb - 1e-9 <= v <= ub + 1e-9 for (lb, ub), v, j in zip(cols, xs, range(6)) if j != k)


@pytest.mark.parametrize("big", [1e20, 1e50, 1e80, 1e99])
def test_lp_with_a_large_finite_bound_on_highs(env, big):
    # HiGHS ended this LP NUMERIC with the big column's bounds given; its
    # optimum (the column at 6.4) is checked by scipy's LP with the column free.
    import numpy as np
    from scipy.optimize import linprog
    cols = [(0, 6), (-3, 4), (-big, big), (0, 6), (0, 4), (0, 6)]
    rows = [([-2, -4, 5, -1, -1, 1], 21), ([0, -2, -2, 2, 1, 3], 5),
            ([1, 1, -1, 1, 4, 5], 8), ([-4, -3, 3, -1, 5, 1], 14)]
    obj = [2, -2, -2, 3, 1, -5]
    free = [(lb, ub) if j != 2 else (None, None) for j, (lb, ub) in enumerate(cols)]
    ref = linprog(-np.array(obj), A_ub=[a for a, _ in rows], b_ub=[b for _, b in rows], bounds=free)
    assert ref.status == 0 and abs(ref.x[2]) < 100
    m = tx.Model(env=env)
    x = [m.addVar(lb=lb, ub=ub) for lb, ub in cols]
    for a, b in rows:
        m.addConstr(tx.quicksum(c * v for c, v in zip(a, x)) <= b)
    m.setObjective(tx.quicksum(c * v for c, v in zip(obj, x)), XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-ref.fun, abs=1e-6)
    assert sum(c * v.X for c, v in zip(obj, x)) == pytest.approx(m.ObjVal, abs=1e-6)


@pytest.mark.parametrize("big", [1e15, 1e20, 1e50, 1e99])
@pytest.mark.parametrize("vtype", [XRV.INTEGER, XRV.CONTINUOUS])
def test_optimum_at_a_large_finite_bound_on_highs(env, big, vtype):
    # max 2x + y, -x + y <= 5, y <= 2.5, y in 0..3 integer: unbounded without
    # x's bounds, so the model is solved again with them: x = big, y = 2.
    m = tx.Model(env=env)
    x = m.addVar(lb=-big, ub=big, vtype=vtype)
    y = m.addVar(ub=3, vtype=XRV.INTEGER)
    m.addConstr(-x + y <= 5)
    m.addConstr(y <= 2.5)
    m.setObjective(2 * x + y, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert (x.X, y.X) == (big, 2)
    assert m.ObjVal == 2 * big + 2


@pytest.mark.parametrize("big", [1e20, 1e30, 1e50])
@pytest.mark.parametrize("case", ["two rows", "beyond the bound", "beyond the bound, integer"])
def test_infeasible_models_with_large_finite_bounds_on_highs(env, case, big):
    # "two rows": x + y <= 1 and x + y >= 2 + z.  HiGHS, given x and y in
    # [-1e30, 1e30], returned x = 1e30, y = -1e30 as an optimum (2e30): its
    # activity 0 misses the second row by 2, hidden in the rounding of 1e30.
    # "beyond the bound": x - z >= 10 big, x <= big: infeasible only by the
    # large bound.  Both are proven by a Farkas certificate (InfUnbdInfo).
    m = tx.Model(env=env)
    vtype = XRV.INTEGER if case.endswith("integer") else XRV.CONTINUOUS
    x = m.addVar(lb=-big, ub=big, vtype=vtype)
    y = m.addVar(lb=-big, ub=big)
    z = m.addVar(ub=1)
    if case == "two rows":
        rows = [m.addConstr(x + y <= 1), m.addConstr(x + y - z >= 2)]
    else:
        rows = [m.addConstr(x - z >= 10 * big)]
    m.setObjective(x - y, XRV.MAXIMIZE)
    m.Params.InfUnbdInfo = 1
    m.optimize()
    assert m.Status == XRV.INFEASIBLE
    assert m.SolCount == 0
    if vtype == XRV.CONTINUOUS:
        # y'Ax >= y'b on the rows, and its largest value over the bounds
        # falls short of y'b by FarkasProof > 0.
        ydual = [c.FarkasDual for c in rows]
        coefs = [[1, 1, 0], [1, 1, -1]] if case == "two rows" else [[1, 0, -1]]
        rhs = [1, 2] if case == "two rows" else [10 * big]
        for yi, c in zip(ydual, rows):
            assert yi >= 0 if c.Sense == ">" else yi <= 0
        d = [sum(yi * a[j] for yi, a in zip(ydual, coefs)) for j in range(3)]
        bounds = [(-big, big), (-big, big), (0, 1)]
        top = sum(dj * (ub if dj > 0 else lb) for dj, (lb, ub) in zip(d, bounds))
        yb = sum(yi * b for yi, b in zip(ydual, rhs))
        assert m.FarkasProof > 0
        assert top == pytest.approx(yb - m.FarkasProof, rel=1e-9, abs=1e-9)



# MIPs with a row side or column bound of 1e20 or more beyond zero (a lower
# side of 1e21, an upper side of -1e21, a column >= 1e20): the LP solver
# inside HiGHS's MIP solver takes 1e20 and more as infinite, was left
# without an LP ("LP solved to unexpected status: Empty") and crashed the
# process, with presolve off or wherever presolve kept such a row.  Each
# builds its model and returns the objective to minimise and its optimum.
def side_lower(m):
    x = m.addVar(vtype=XRV.INTEGER)
    m.addConstr(x >= 1e21)
    return x + 0, 1e21


def side_upper_below_zero(m):
    x = m.addVar(lb=-1e30, ub=0, vtype=XRV.INTEGER)
    m.addConstr(x <= -1e21)
    return -x, 1e21


def side_equation(m):
    x = m.addVar(lb=-XRV.INFINITY, vtype=XRV.INTEGER)
    y = m.addVar(ub=3, vtype=XRV.INTEGER)
    m.addConstr(x == 1e21)
    return x - y, 1e21 - 3


def side_with_a_continuous_column(m):
    x = m.addVar(ub=1e25, vtype=XRV.INTEGER)
    z = m.addVar(ub=1)
    m.addConstr(x - z >= 1e21)
    return x + 0, 1e21


def side_scaled(m):
    x = m.addVar(ub=1e30, vtype=XRV.INTEGER)
    y = m.addVar(ub=3, vtype=XRV.INTEGER)
    m.addConstr(2 * x + y >= 3e21)
    return x + y, 1.5e21


@pytest.mark.parametrize("presolve", [-1, 0])
@pytest.mark.parametrize("build", [side_lower, side_upper_below_zero, side_equation,
                                   side_with_a_continuous_column, side_scaled],
                         ids=lambda f: f.__name__)
def test_mip_with_a_value_of_1e20_or_more_beyond_zero(env, build, presolve):
    m = tx.Model(env=env)
    m.Params.Presolve = presolve
    obj, best = build(m)
    m.setObjective(obj, XRV.MINIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, rel=1e-12)
    xs = m.getAttr("X", m.getVars())
    for lb, ub, xv in zip(m.getAttr("LB", m.getVars()), m.getAttr("UB", m.getVars()), xs):
        assert lb <= xv <= ub
    for c in m.getConstrs():
        act = sum(m.getCoeff(c, v) * xv for v, xv in zip(m.getVars(), xs))
        tol = 1e-9 * abs(c.RHS)
        if c.Sense != "<":
            assert act >= c.RHS - tol
        if c.Sense != ">":
            assert act <= c.RHS + tol


@pytest.mark.parametrize("presolve", [-1, 0])
def test_unbounded_mip_with_a_column_bound_of_1e20_beyond_zero(env, presolve):
    # Unbounded without x's bounds (y is free), so solved again with them:
    # the MIP solver was handed x >= 1e20 and crashed.
    m = tx.Model(env=env)
    m.Params.Presolve = presolve
    x = m.addVar(lb=1e20, ub=1e21, vtype=XRV.INTEGER)
    y = m.addVar(lb=-XRV.INFINITY)
    z = m.addVar(ub=1)
    m.addConstr(x - z >= 5)
    m.setObjective(x - y, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.UNBOUNDED
