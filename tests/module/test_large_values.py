"""Large values: the ones a solve takes, the ones it refuses, and the ones
that mean no bound.

Bounds and sides up to just below 1e15 are solved as the numbers they are
by either engine; from 1e15 up to 1e20 `optimize` refuses them with an
error that names the element (neither engine's absolute tolerances mean
anything there), as it refuses coefficients from 1e15 on wherever they
are (linear, quadratic and indicator rows, breakpoints, lazy rows); from
1e20 on a bound or side means none, as in both engines and the files of
other writers, wherever it enters (attributes read it back as infinite),
and a bound infinite on the wrong side is refused where it enters.
Objective coefficients are not bounds: 1e20 is solved as it is."""
import math
import re

import numpy as np
import pytest

import tavrixpy as tx
from tavrixpy import XRV


BIGGEST = 9.99e14   # the largest magnitude of the tests below the limit


def m_ub(m):
    x = m.addVar(ub=BIGGEST)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    return BIGGEST


def m_row(m):
    x = m.addVar()
    m.addConstr(x >= BIGGEST)
    m.setObjective(x + 0, XRV.MINIMIZE)
    return BIGGEST


def m_cost(m):
    x = m.addVar(ub=2)
    m.setObjective(1e20 * x, XRV.MAXIMIZE)
    return 2e20


def m_lb(m):
    x = m.addVar(lb=-BIGGEST, ub=5)
    m.setObjective(x + 0, XRV.MINIMIZE)
    return -BIGGEST


def m_int(m):
    x = m.addVar(ub=BIGGEST, vtype=XRV.INTEGER)
    y = m.addVar(ub=3, vtype=XRV.INTEGER)
    m.addConstr(x - y >= 0)
    m.setObjective(x + y, XRV.MAXIMIZE)
    return BIGGEST + 3


def m_range(m):
    x = m.addVar(lb=-XRV.INFINITY)
    m.addRange(x, -BIGGEST, BIGGEST)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    return BIGGEST


@pytest.mark.parametrize("build", [m_ub, m_row, m_cost, m_lb, m_int, m_range],
                         ids=lambda f: f.__name__)
def test_largest_finite_values_solve_to_their_optimum(env, build, engine):
    m = tx.Model(env=env)
    expected = build(m)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(expected, rel=1e-9)


@pytest.mark.parametrize("presolve", [-1, 0])
@pytest.mark.parametrize("cost, best", [(1e20, 2e20), (-1e20, 7), (3e25, 6e25)])
def test_costs_from_1e20_in_a_mip_are_solved_as_they_are(env, cost, best, presolve):
    # Beside a semi-continuous column that can only be 0 (lb 10 > ub 2).
    m = tx.Model(env=env)
    m.Params.Presolve = presolve
    x = m.addVar(ub=2, vtype=XRV.INTEGER)
    s = m.addVar(lb=10, ub=2, vtype=XRV.SEMICONT)
    y = m.addVar(lb=0.5, ub=7, vtype=XRV.INTEGER)
    m.addConstr(x + y <= 8)
    m.setObjective(cost * x + y - 2 * s, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, rel=1e-9) and s.X == 0


@pytest.mark.parametrize("presolve", [-1, 0])
def test_an_unbounded_mip_with_a_cost_of_1e20_returns(env, presolve):
    # HiGHS's heuristics crashed the process (SIGSEGV) on it without
    # presolve: it is solved where such costs are taken.
    m = tx.Model(env=env)
    m.Params.Presolve = presolve
    m.addVar(lb=10, ub=2, obj=-2, vtype=XRV.SEMICONT)
    b = m.addVar(lb=0.5, obj=-1e20, vtype=XRV.INTEGER)
    m.optimize()
    assert m.Status in (XRV.UNBOUNDED, XRV.INF_OR_UNBD, XRV.SUBOPTIMAL)
    if m.SolCount:
        assert b.X >= 1 and b.X == round(b.X)


# Each builds a model holding `v` in one element, and returns the start of
# the error text that names it.
def v_lb(m, v):
    m.addVar(lb=v, ub=XRV.INFINITY if v < 0 else v + 1, name="x")
    return "The lower bound of variable 0 ('x') is %g" % v


def v_ub(m, v):
    m.addVar(lb=-XRV.INFINITY, ub=v, name="x")
    return "The upper bound of variable 0 ('x') is %g" % v


def v_int_ub(m, v):
    m.addVar(lb=-XRV.INFINITY, ub=v, vtype=XRV.INTEGER)
    return "The upper bound of variable 0 is %g" % v


def v_semi_lb(m, v):
    # A semi-continuous column: its lower bound is a bound like any other.
    m.addVar(lb=v if v < 0 else 1, ub=XRV.INFINITY if v < 0 else v, vtype=XRV.SEMICONT, name="s")
    return "The %s bound of variable 0 ('s') is %g" % ("lower" if v < 0 else "upper", v)


def v_rhs(m, v):
    x = m.addVar(lb=-XRV.INFINITY)
    m.addConstr(x <= v, name="c")
    return "The right-hand side of constraint 0 ('c') is %g" % v


def v_range(m, v):
    x = m.addVar(lb=-XRV.INFINITY)
    v = -abs(v)
    m.addRange(x, v, 0, name="r")
    m.update()
    # A range row is stored with a slack column holding its sides: the
    # text names the row.
    return "The lower side of range constraint 0 ('r') is %g" % v


def v_qrhs(m, v):
    x = m.addVar(lb=-XRV.INFINITY)
    m.addQConstr(x * x <= abs(v), name="q")
    return "The right-hand side of quadratic constraint 0 ('q') is %g" % abs(v)


def v_indicator(m, v):
    b = m.addVar(vtype=XRV.BINARY)
    x = m.addVar(lb=-XRV.INFINITY)
    m.addGenConstrIndicator(b, 1, x, XRV.LESS_EQUAL, v, name="i")
    return "The right-hand side of general constraint 0 ('i') is %g" % v


def v_max(m, v):
    x = m.addVar(lb=-XRV.INFINITY)
    y = m.addVar(lb=-XRV.INFINITY)
    m.addGenConstrMax(y, [x], constant=v, name="g")
    return "The constant of general constraint 0 ('g') is %g" % v


@pytest.mark.parametrize("value", [1e15, -1e15, 1e18, -9.99e19])
@pytest.mark.parametrize("build", [v_lb, v_ub, v_int_ub, v_semi_lb, v_rhs, v_range, v_qrhs, v_indicator, v_max],
                         ids=lambda f: f.__name__)
def test_bounds_and_sides_from_1e15_to_1e20_are_refused(env, build, value, engine):
    m = tx.Model(env=env)
    what = build(m, value)
    m.setObjective(tx.LinExpr())
    with pytest.raises(tx.TavrixError) as info:
        m.optimize()
    assert info.value.errno == XRV.ERROR_NUMERIC
    assert str(info.value) == what + (
        ": bounds and right-hand sides of magnitude 1e+15 up to 1e+20 cannot be solved reliably "
        "(from 1e+20 on they mean no bound)")
    assert m.Status == XRV.LOADED
    # The value made infinite, the same model solves.
    m.reset()


@pytest.mark.parametrize("ub", [1e18, 1e20, 1e30])
@pytest.mark.parametrize("presolve", [-1, 0])
def test_bounded_columns_are_never_called_unbounded(env, ub, presolve):
    # min -x, x integer in [0, ub]: every column bounded, so never UNBOUNDED
    # (it was, from 1e18 on and with presolve off); from 1e15 on the bound is
    # refused, below it solved at the bound; from 1e20 on it is none, and
    # the model is unbounded.
    for bound in (ub, 1e14):
        m = tx.Model(env=env)
        x = m.addVar(ub=bound, vtype=XRV.INTEGER)
        m.setObjective(-x + 0)
        m.Params.Presolve = presolve
        if bound >= 1e20:
            m.Params.DualReductions = 0
            m.optimize()
            assert m.Status == XRV.UNBOUNDED
        elif bound >= 1e15:
            with pytest.raises(tx.TavrixError) as info:
                m.optimize()
            assert info.value.errno == XRV.ERROR_NUMERIC
        else:
            m.optimize()
            assert m.Status == XRV.OPTIMAL
            assert m.ObjVal == -bound
        m.dispose()


def test_scenario_values_follow_the_rule(env):
    # A scenario's changed bound is a bound of the model it solves: refused
    # from 1e15, none from 1e20 (the scenario unbounded), refused on the
    # wrong side where it is written.
    m = tx.Model(env=env)
    x = m.addVar(ub=10, name="x")
    m.setObjective(x + 0, XRV.MAXIMIZE)
    m.NumScenarios = 2
    m.Params.ScenarioNumber = 0
    x.ScenNUB = 1e18
    with pytest.raises(tx.TavrixError) as info:
        m.optimize()
    assert info.value.errno == XRV.ERROR_NUMERIC
    # The text names the scenario whose value it names, and the base model,
    # solved before the scenario was refused, leaves no answer behind.
    assert str(info.value).startswith("Scenario 0: The upper bound of variable 0 ('x') is 1e+18")
    assert (m.Status, m.SolCount) == (XRV.LOADED, 0)
    x.ScenNUB = 1e30
    m.Params.ScenarioNumber = 1
    x.ScenNUB = 4
    m.optimize()
    m.Params.ScenarioNumber = 0
    assert x.ScenNUB == math.inf
    m.Params.ScenarioNumber = 1
    assert m.ScenNObjVal == 4
    with pytest.raises(AttributeError, match="a lower bound of 1e[+]20 or more is [+]infinity"):
        x.ScenNLB = 1e20
    m.ScenNName = "big cost"
    x.ScenNObj = 9e99
    with pytest.raises(tx.TavrixError) as info:
        m.optimize()
    assert str(info.value).startswith("Scenario 1 (big cost): The objective can reach 3.6e+100")
    assert "the coefficient 9e+99 of variable 0 ('x')" in str(info.value)
    assert (m.Status, m.SolCount) == (XRV.LOADED, 0)


def test_objectives_beyond_1e15_of_several_levels_still_solve(env):
    # The rows that keep a level's objective are the library's, not the
    # user's: an objective value of 2e15 does not make them refused.
    m = tx.Model(env=env)
    x = m.addVar(ub=1e14)
    y = m.addVar(ub=3)
    m.ModelSense = XRV.MAXIMIZE
    m.setObjectiveN(20 * x + 0, 0, priority=2)
    m.setObjectiveN(y + 0, 1, priority=1)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert (x.X, y.X) == (1e14, 3)


@pytest.mark.parametrize("vtype", [XRV.CONTINUOUS, XRV.INTEGER])
@pytest.mark.parametrize("c", [1e15, 1e20])
def test_costs_from_1e15_at_several_levels_solve(env, c, vtype):
    # The row that keeps the first level's objective held its costs as
    # given, coefficients the engine refused ("The engine refused the model
    # data", naming nothing).  max c x, then c y, over [0, 1]: x = y = 1.
    m = tx.Model(env=env)
    x, y = m.addVar(ub=1, vtype=vtype), m.addVar(ub=1, vtype=vtype)
    m.ModelSense = XRV.MAXIMIZE
    m.setObjectiveN(c * x, 0, priority=2)
    m.setObjectiveN(c * y, 1, priority=1)
    m.optimize()
    assert (m.Status, x.X, y.X) == (XRV.OPTIMAL, 1, 1)
    for k in range(2):
        m.Params.ObjNumber = k
        assert m.ObjNVal == c


# Each builds a model whose optimum exists only while `v` is taken as a
# finite number: with it meaning no bound, the model is unbounded.  The
# element's attribute, read back, is infinite.
def n_ub(m, v):
    x = m.addVar(ub=v)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    return lambda: x.UB == math.inf


def n_lb(m, v):
    x = m.addVar(lb=-v, ub=0)
    m.setObjective(x + 0, XRV.MINIMIZE)
    return lambda: x.LB == -math.inf


def n_ub_attribute(m, v):
    x = m.addVar(ub=1)
    m.update()
    x.UB = v
    m.setObjective(x + 0, XRV.MAXIMIZE)
    return lambda: x.UB == math.inf


def n_rhs(m, v):
    x = m.addVar()
    c = m.addConstr(x <= v)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    return lambda: c.RHS == math.inf


def n_rhs_attribute(m, v):
    x = m.addVar()
    c = m.addConstr(-x >= 1)
    m.update()
    c.RHS = -v
    m.setObjective(x + 0, XRV.MAXIMIZE)
    return lambda: c.RHS == -math.inf


def n_range(m, v):
    x = m.addVar(lb=-XRV.INFINITY)
    m.addRange(x, -v, v)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    return lambda: True


def n_qrhs(m, v):
    x = m.addVar(lb=-XRV.INFINITY)
    q = m.addQConstr(x * x <= v)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    return lambda: q.QCRHS == math.inf


def n_indicator(m, v):
    b = m.addVar(lb=1, vtype=XRV.BINARY)
    x = m.addVar()
    m.addGenConstrIndicator(b, 1, x, XRV.LESS_EQUAL, v)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    return lambda: True


def n_max_constant(m, v):
    # y = max(x, -v): no constant, so y = x without a lower end.
    x = m.addVar(lb=-XRV.INFINITY, ub=0)
    y = m.addVar(lb=-XRV.INFINITY)
    m.addGenConstrMax(y, [x], constant=-v)
    m.setObjective(y + 0, XRV.MINIMIZE)
    return lambda: True


@pytest.mark.parametrize("value", [1e20, 1e30, 9.9e99])
@pytest.mark.parametrize("build", [n_ub, n_lb, n_ub_attribute, n_rhs, n_rhs_attribute, n_range, n_qrhs,
                                   n_indicator, n_max_constant], ids=lambda f: f.__name__)
def test_bounds_and_sides_from_1e20_mean_none(env, engine, build, value):
    m = tx.Model(env=env)
    check = build(m, value)
    m.Params.DualReductions = 0          # the engine settles which one
    m.optimize()
    assert m.Status == XRV.UNBOUNDED
    assert check()


def n_row_below(m, x, b):
    m.addConstr(x <= -1e30)


def n_row_above(m, x, b):
    m.addConstr(x >= 1e20)


def n_row_equal(m, x, b):
    m.addConstr(x == 1e30)


def n_range_above(m, x, b):
    m.addRange(x, 1e21, 1e22)


def n_range_below(m, x, b):
    m.addRange(x, -1e22, -1e21)


def n_qrow_above(m, x, b):
    m.addQConstr(x * x >= 1e30)          # x = 1e15 would meet it as a number


def n_indicator_below(m, x, b):
    m.addGenConstrIndicator(b, 1, x, XRV.LESS_EQUAL, -1e30)


def n_indicator_free(m, x, b):
    # b = 0 is the only value left: then x <= -1.
    m.addGenConstrIndicator(b, 1, x, XRV.GREATER_EQUAL, 1e30)
    m.addGenConstrIndicator(b, 0, x, XRV.LESS_EQUAL, -1)
    m.addConstr(x >= 0)


@pytest.mark.parametrize("mode", [0, 1])
@pytest.mark.parametrize("build", [n_row_below, n_row_above, n_row_equal, n_range_above, n_range_below,
                                   n_qrow_above, n_indicator_below, n_indicator_free], ids=lambda f: f.__name__)
def test_sides_infinite_on_the_wrong_side_make_the_model_infeasible(env, engine, build, mode):
    # A side of 1e20 or more where no point reaches it (x <= -1e30): the
    # row stays, and no point meets it.
    m = tx.Model(env=env)
    m.Params.UpdateMode = mode
    x = m.addVar(lb=-XRV.INFINITY, ub=5)
    b = m.addVar(vtype=XRV.BINARY)
    m.update()
    if build is n_indicator_below:
        b.LB = 1
    build(m, x, b)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.INFEASIBLE


def test_bounds_infinite_on_the_wrong_side_are_refused_where_they_enter(env):
    m = tx.Model(env=env)
    x = m.addVar(name="x")
    m.update()
    for call, text in [
        (lambda: m.addVar(lb=1e20), "Invalid lower bound 1e+20 of variable 1: a lower bound of 1e+20 or more "
                                    "is +infinity, which no value reaches"),
        (lambda: m.addVar(lb=math.inf), "Invalid lower bound inf of variable 1"),
        (lambda: m.addVar(ub=-1e30), "Invalid upper bound -1e+30 of variable 1: an upper bound of -1e+20 or less "
                                     "is -infinity, which no value stays below"),
        (lambda: m.addVars(3, lb=[0, 0, 1e25]), "Invalid lower bound 1e+25 of variable 3"),
    ]:
        with pytest.raises(tx.TavrixError) as info:
            call()
        assert info.value.errno == XRV.ERROR_INVALID_ARGUMENT
        assert str(info.value).startswith(text)
    for name, value, text in [("LB", 1e30, "Invalid value 1e+30 for attribute 'LB' (a lower bound of 1e+20 "
                                            "or more is +infinity, which no value reaches)"),
                              ("LB", math.inf, "Invalid value 1e+100 for attribute 'LB'"),
                              ("UB", -1e20, "Invalid value -1e+20 for attribute 'UB' (an upper bound of "
                                            "-1e+20 or less is -infinity, which no value stays below)"),
                              ("UB", -math.inf, "Invalid value -1e+100 for attribute 'UB'")]:
        with pytest.raises(AttributeError) as info:
            x.setAttr(name, value)
        assert str(info.value).startswith(text)
    m.update()
    assert (m.NumVars, x.LB, x.UB) == (1, 0.0, math.inf)


def test_infinity_of_1e30_makes_addvars_bounds_infinite(env):
    # A program may give XRV.INFINITY another value: addVars's default
    # upper bound is then 1e30, which means no bound.
    saved = XRV.INFINITY
    XRV.INFINITY = 1e30
    try:
        m = tx.Model(env=env)
        v = m.addVars(2)
        m.addConstr(v[0] <= 3)
        m.setObjective(v[0] + 0, XRV.MAXIMIZE)
        m.optimize()
        assert (m.Status, m.ObjVal) == (XRV.OPTIMAL, 3)
        assert v[1].UB == math.inf
        m.setObjective(v[0] + v[1], XRV.MAXIMIZE)
        m.Params.DualReductions = 0
        m.optimize()
        assert m.Status == XRV.UNBOUNDED
        # The maximum norm, asked for as XRV.INFINITY, is the infinite one.
        n = tx.Model(env=env)
        a, b, r = n.addVar(lb=-4, ub=2), n.addVar(lb=-1, ub=3), n.addVar()
        g = n.addGenConstrNorm(r, [a, b], XRV.INFINITY)
        n.setObjective(r + 0, XRV.MAXIMIZE)
        n.optimize()
        assert (n.Status, n.ObjVal) == (XRV.OPTIMAL, 4)
        assert n.getGenConstrNorm(g)[2] == math.inf
    finally:
        XRV.INFINITY = saved


def test_values_at_infinity_stay_infinite(env):
    m = tx.Model(env=env)
    x = m.addVar(ub=1e100)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    m.Params.DualReductions = 0          # the engine settles which one
    m.optimize()
    assert m.Status == XRV.UNBOUNDED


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
    m.setObjective(x + y)
    with pytest.raises(tx.TavrixError) as info:
        m.optimize()
    assert info.value.errno == XRV.ERROR_NUMERIC
    assert str(info.value) == ("Constraint 0 ('c') has the coefficient %g for variable 1 ('y'): "
                               "coefficients of magnitude 1e+15 or more cannot be solved reliably" % coef)
    if engine.name == "HiGHS":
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


@pytest.mark.parametrize("big", [1e12, 1e14, BIGGEST])
@pytest.mark.parametrize("vtype, best", [(XRV.INTEGER, 22.5), (XRV.CONTINUOUS, 22 + 11 / 12)])
@pytest.mark.parametrize("route", ["highs", "lazy", "miqp"])
def test_large_finite_bounds_away_from_the_optimum(env, big, vtype, best, route):
    # SCIP computes with absolute tolerances: with bounds of 1e18 to 1e21 it
    # reported OPTIMAL 15.5, from 1e25 on 0.0; below 1e15 it is right.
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


@pytest.mark.parametrize("big", [1e12, 1e14, BIGGEST])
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


@pytest.mark.parametrize("big", [1e12, 1e14, BIGGEST])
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


@pytest.mark.parametrize("big", [1e12, 1e14, BIGGEST])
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


@pytest.mark.parametrize("big", [1e12, 1e14, BIGGEST])
@pytest.mark.parametrize("case", ["two rows", "beyond the bound", "beyond the bound, integer"])
def test_infeasible_models_with_large_finite_bounds_on_highs(env, case, big):
    # "two rows": x + y <= 1 and x + y >= 2 + z.  HiGHS, given x and y in
    # [-1e30, 1e30], returned x = 1e30, y = -1e30 as an optimum (2e30): its
    # activity 0 misses the second row by 2, hidden in the rounding of 1e30.
    # "beyond the bound": x - z >= big, x <= big / 2: infeasible only by the
    # large bound.  Both are proven by a Farkas certificate (InfUnbdInfo).
    m = tx.Model(env=env)
    vtype = XRV.INTEGER if case.endswith("integer") else XRV.CONTINUOUS
    x = m.addVar(lb=-big, ub=big, vtype=vtype)
    y = m.addVar(lb=-big, ub=big)
    z = m.addVar(ub=1)
    if case == "two rows":
        rows = [m.addConstr(x + y <= 1), m.addConstr(x + y - z >= 2)]
    else:
        x.LB, x.UB = -big / 2, big / 2
        rows = [m.addConstr(x - z >= big)]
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
        rhs = [1, 2] if case == "two rows" else [big]
        for yi, c in zip(ydual, rows):
            assert yi >= 0 if c.Sense == ">" else yi <= 0
        d = [sum(yi * a[j] for yi, a in zip(ydual, coefs)) for j in range(3)]
        bounds = [(x.LB, x.UB), (-big, big), (0, 1)]
        top = sum(dj * (ub if dj > 0 else lb) for dj, (lb, ub) in zip(d, bounds))
        yb = sum(yi * b for yi, b in zip(ydual, rhs))
        assert m.FarkasProof > 0
        assert top == pytest.approx(yb - m.FarkasProof, rel=1e-9, abs=1e-9)


def far_mip(m):
    """max x0 - x1 - 2 x2 - x3, x0..x2 integer, x3 in [0, 3.6e12], x4 in
    [-1.3e12, 7.6e10]: r0 -x1 + 284543.08 x2 + 8.1e-9 x3 = 424.46 and the
    rows below.  x2 = 0 (else r0 needs x3 < 0 or x1 beyond 5), so x3 =
    (424.46 + x1) / 8.1e-9 and the objective is x0 - x1 - x3: least x1
    with r1 (x0 + 1479.37 x1 + 1.16e-10 x4 >= 130.58, x4 at its lower bound
    -150 there) and r3 (x0 >= 0): x1 = 1 with x0 = 1."""
    x0 = m.addVar(-4, 1, vtype="I")
    x1 = m.addVar(-4, 5, vtype="I")
    x2 = m.addVar(-3, 3, vtype="I")
    x3 = m.addVar(0, 3610263499890.7397)
    x4 = m.addVar(-1296065188969.588, 76402314089.44072)
    m.addConstr(-x1 + 284543.07914465875 * x2 + 8.100793462040951e-09 * x3 == 424.46222005942985)
    m.addConstr(x0 + 1479.3656590836 * x1 + 1.1564815178707582e-10 * x4 >= 130.58150852387652)
    m.addConstr(x1 + 3 * x2 <= 3)
    m.addConstr(-2 * x0 - x2 <= 0)
    m.setObjective(x0 - x1 - 2 * x2 - x3, XRV.MAXIMIZE)
    return 1 - 1 - (424.46222005942985 + 1) / 8.100793462040951e-09


def far_lp(m, x3_ub=860533736224.2422, x4_ub=42535713679.5358):
    """min 2 x0 + x1 - 2 x2 - x3, all continuous: x3 at its upper bound and
    x1 = -4, x2 = 1 (r2: x1 + 3 x2 <= -1), x0 the least r0 allows (8.35e6
    x0 + 4.58e-11 x3 >= 42.54; r3 -2 x0 - x2 <= 0 holds).  Without the
    upper bounds of x3 and x4 it is unbounded (x3 grows along r0)."""
    x0 = m.addVar(-2, 2)
    x1 = m.addVar(-4, 0)
    x2 = m.addVar(-1, 5)
    x3 = m.addVar(0, x3_ub)
    x4 = m.addVar(-3090901685.914066, x4_ub)
    m.addConstr(8346806.269304819 * x0 + 4.578642194896446e-11 * x3 >= 42.53651363713728)
    m.addConstr(-2331439.3886626 * x0 + 2 * x2 + 9.14888250989703e-13 * x4 <= 1627504.3700765288)
    m.addConstr(x1 + 3 * x2 <= -1)
    m.addConstr(-2 * x0 - x2 <= 0)
    m.setObjective(2 * x0 + x1 - 2 * x2 - x3, XRV.MINIMIZE)
    x0_best = (42.53651363713728 - 4.578642194896446e-11 * x3_ub) / 8346806.269304819
    return 2 * x0_best - 4 - 2 - x3_ub


@pytest.mark.parametrize("build, presolve", [(far_mip, 0), (far_lp, -1), (far_lp, 1)])
def test_a_relaxation_called_infeasible_without_a_certificate_settles_nothing(env, build, presolve):
    # The relaxation without the far bounds was called infeasible (the
    # MIP's by SCIP without presolve after its LP failed; the LP's, which is
    # unbounded, by HiGHS's primal simplex at values of 1e17), and that was
    # taken as the model's verdict.  The model solved with its bounds is
    # feasible.
    m = tx.Model(env=env)
    best = build(m)
    m.Params.Presolve = presolve
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, rel=1e-9)


@pytest.mark.parametrize("infunbd", [0, 1])
def test_an_unbounded_lp_the_primal_simplex_calls_infeasible_is_not_infeasible(env, infunbd):
    # far_lp without the upper bounds of x3 and x4: unbounded.  HiGHS's
    # presolve found it infeasible or unbounded, and its primal simplex,
    # which settles that, lost feasibility at 1e17 along the ray and called
    # it infeasible, without a certificate.
    m = tx.Model(env=env)
    far_lp(m, XRV.INFINITY, XRV.INFINITY)
    m.Params.InfUnbdInfo = infunbd
    m.optimize()
    assert m.Status in (XRV.UNBOUNDED, XRV.INF_OR_UNBD)


def test_a_point_of_an_unbounded_relaxation_is_a_point_of_the_model(env):
    # max -3 x0 + x1 - 2 x2 + 2 x3 over [-1e12, 1e12] (x1, x2 integer),
    # 2 x0 - 3 x3 >= 6, 2 x0 - 2 x2 + x3 = -2, SOS1 {x3, x2, x0} and
    # {x0, x3}: x1 at 1e12 and x3 = -2 alone, the optimum 1e12 - 4.  The
    # relaxation without the far bounds is unbounded (its boxes found
    # points at 1e4 and 1e5), and SCIP over the model, its optimum out at
    # 1e12, called it infeasible with and without presolve.
    m = tx.Model(env=env)
    x0, x1, x2, x3 = (m.addVar(-1e12, 1e12, vtype=t) for t in "CIIC")
    m.addConstr(2 * x0 - 3 * x3 >= 6)
    m.addConstr(2 * x0 - 2 * x2 + x3 == -2)
    m.addSOS(XRV.SOS_TYPE1, [x3, x2, x0], [1, 7, 4])
    m.addSOS(XRV.SOS_TYPE1, [x0, x3], [3, 8])
    m.setObjective(-3 * x0 + x1 - 2 * x2 + 2 * x3, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status in (XRV.OPTIMAL, XRV.SUBOPTIMAL) and m.SolCount > 0
    if m.Status == XRV.OPTIMAL:
        assert m.ObjVal == pytest.approx(1e12 - 4, rel=1e-9)
    x = [v.X for v in (x0, x1, x2, x3)]
    assert 2 * x[0] - 3 * x[3] >= 6 - 1e-6 and abs(2 * x[0] - 2 * x[2] + x[3] + 2) <= 1e-6
    assert sum(v != 0 for v in (x[3], x[2], x[0])) <= 1 and (x[0] == 0 or x[3] == 0)


@pytest.mark.parametrize("limit", [1, 2])
@pytest.mark.parametrize("x0_lb", [0.0, -XRV.INFINITY])
def test_a_solution_limit_met_beyond_a_far_bound_is_not_the_models(env, x0_lb, limit):
    # 7 x0 - 5.09e-11 x1 = -6.26 with x1 integer <= 4.03e10: x0 >= 0 needs
    # x1 >= 1.23e11, so the model is infeasible; with x0 free, x1 = 0 and
    # x0 = -6.26 / 7 is a point.  Solved first without x1's far bound, the
    # relaxation stopped at its first points, all beyond it, and the model
    # was answered SOLUTION_LIMIT without a point either way.
    m = tx.Model(env=env)
    x0 = m.addVar(lb=x0_lb)
    x1 = m.addVar(lb=-XRV.INFINITY, ub=4.03e10, vtype=XRV.INTEGER)
    m.addConstr(7 * x0 - 5.09e-11 * x1 == -6.26)
    m.Params.SolutionLimit = limit
    m.optimize()
    if x0_lb == 0:
        assert m.Status == XRV.INFEASIBLE
        assert m.SolCount == 0
        return
    assert m.Status in (XRV.SOLUTION_LIMIT, XRV.OPTIMAL)
    assert m.SolCount >= 1
    assert x1.X <= 4.03e10 and x1.X == round(x1.X)
    assert 7 * x0.X - 5.09e-11 * x1.X == pytest.approx(-6.26, abs=1e-6 * 7.26)


# Small MIPs with bounds of 1e11 and 1e12, which HiGHS's MIP solver got
# wrong (its absolute row tolerance is finer than the spacing of doubles
# at such activities): a feasible model called INFEASIBLE, an optimum
# missed (25.67 for 32.67).  They go to SCIP, which answers them right.
@pytest.mark.parametrize("seed, big", [(1853, 1e11), (1907, 1e11), (1148, 1e12), (1353, 1e12)])
def test_mips_at_bounds_of_1e11_and_more_are_answered_right(env, seed, big):
    import crosscheck_models as cm
    prob = cm.with_bounds(cm.gen_sos(seed), big)
    truth = cm.linear_oracle(prob)
    assert truth.kind == "optimal"
    res = cm.solve_problem(tx, env, prob, 60)
    assert res["status"] in (XRV.OPTIMAL, XRV.SUBOPTIMAL)
    assert cm.judge(prob, truth, res) is None


def lazy_max_z(env):
    """max z, z integer in [0, 100], x in [0, 10]: solved by SCIP with lazy
    rows from the callback."""
    m = tx.Model(env=env)
    x = m.addVar(ub=10, name="x")
    z = m.addVar(ub=100, vtype=XRV.INTEGER, name="z")
    m.setObjective(z + 0, XRV.MAXIMIZE)
    m.Params.LazyConstraints = 1
    return m, x, z


def test_lazy_rows_follow_the_rule(env):
    # A lazy row with a coefficient of 1e15 and more is refused as a model
    # row is: cbLazy raises, and the solve raises it again (it ended
    # SUBOPTIMAL breaking the row, 9.99e99 x + z <= 50 at x = 0, z = 100).
    m, x, z = lazy_max_z(env)
    with pytest.raises(tx.TavrixError) as info:
        m.optimize(lambda model, where: model.cbLazy(9.99e99 * x + z <= 50)
                   if where == XRV.Callback.MIPSOL else None)
    assert info.value.errno == XRV.ERROR_NUMERIC
    assert str(info.value) == ("The lazy constraint has the coefficient 9.99e+99 for variable 0 ('x'): "
                               "coefficients of magnitude 1e+15 or more cannot be solved reliably")
    # Caught in the callback: every row of the call is checked before any
    # is added, so z <= 10 of the same matrix is not added either; a side
    # of 1e16 is refused, one of 1e30 means none (the row always holds).
    import numpy as np
    texts = []

    def cb(model, where):
        if where != XRV.Callback.MIPSOL:
            return
        for row in (lambda: model.cbLazy(np.array([[0.0, 1.0], [1e16, 1.0]]) @ xz <= np.array([10.0, 50.0])),
                    lambda: model.cbLazy(z <= 1e16)):
            try:
                row()
            except tx.TavrixError as e:
                texts.append((e.errno, str(e)))
        model.cbLazy(z + x <= 1e30)

    m, x, z = lazy_max_z(env)
    xz = tx.MVar.fromlist([x, z])
    m.optimize(cb)
    assert (m.Status, m.ObjVal) == (XRV.OPTIMAL, 100)
    assert texts[:2] == [
        (XRV.ERROR_NUMERIC, "The lazy constraint has the coefficient 1e+16 for variable 0 ('x'): coefficients "
                            "of magnitude 1e+15 or more cannot be solved reliably"),
        (XRV.ERROR_NUMERIC, "The right-hand side of the lazy constraint is 1e+16: bounds and right-hand sides "
                            "of magnitude 1e+15 up to 1e+20 cannot be solved reliably (from 1e+20 on they mean "
                            "no bound)")]


def test_cuts_follow_the_rule(env):
    # A fractional relaxation (z = 99.5): the search has a node to cut.
    m, x, z = lazy_max_z(env)
    m.addConstr(2 * z + x <= 199)
    m.Params.LazyConstraints = 0
    m.Params.PreCrush = 1
    m.Params.Presolve = 0
    m.Params.Heuristics = 0
    with pytest.raises(tx.TavrixError) as info:
        m.optimize(lambda model, where: model.cbCut(z - 1e15 * x <= 50)
                   if where == XRV.Callback.MIPNODE else None)
    assert info.value.errno == XRV.ERROR_NUMERIC
    assert str(info.value).startswith("The cut has the coefficient -1e+15 for variable 0 ('x'): ")


# Each puts the coefficient `c` in one element of a model over x, y in
# [0, 10] and b binary, and returns the text that names it.
def c_qrow_linear(m, x, y, b, c):
    m.addQConstr(x * x + c * y <= 5, name="q")
    return "Quadratic constraint 0 ('q') has the coefficient %g for variable 1 ('y')" % c


def c_qrow_quadratic(m, x, y, b, c):
    m.addQConstr(c * x * y + y <= 5, name="q")
    return "Quadratic constraint 0 ('q') has the coefficient %g for variable 0 ('x') times variable 1 ('y')" % c


def c_indicator(m, x, y, b, c):
    m.addGenConstrIndicator(b, 1, c * x + y, XRV.LESS_EQUAL, 5, name="i")
    return "General constraint 0 ('i') has the coefficient %g for variable 0 ('x')" % c


def c_pwl_y(m, x, y, b, c):
    m.addGenConstrPWL(x, y, [0, 5, 10], [0, 1, c], name="p")
    return "General constraint 0 ('p') has the breakpoint (10, %g)" % c


def c_pwl_x(m, x, y, b, c):
    m.addGenConstrPWL(x, y, [-abs(c), 0, 10], [0, 1, 2], name="p")
    return "General constraint 0 ('p') has the breakpoint (%g, 0)" % -abs(c)


def c_pwl_objective(m, x, y, b, c):
    m.setPWLObj(y, [0, 1, 2], [0, c, 1])
    return "The piecewise-linear objective of variable 1 ('y') has the breakpoint (1, %g)" % c


def c_polynomial(m, x, y, b, c):
    m.addGenConstrPoly(x, y, [1, c, 0], name="p")
    return "General constraint 0 ('p') has the polynomial coefficient %g" % c


@pytest.mark.parametrize("coef", [1e15, -1e20, 9.99e99])
@pytest.mark.parametrize("build", [c_qrow_linear, c_qrow_quadratic, c_indicator, c_pwl_y, c_pwl_x,
                                   c_pwl_objective, c_polynomial], ids=lambda f: f.__name__)
def test_coefficients_from_1e15_are_refused_wherever_they_are(env, build, coef):
    # They reached the engines, which refused them without saying which
    # ("The engine refused the model data", SCIP's return code -9).
    m = tx.Model(env=env)
    x = m.addVar(ub=10, name="x")
    y = m.addVar(ub=10, name="y")
    b = m.addVar(vtype=XRV.BINARY, name="b")
    what = build(m, x, y, b, coef)
    m.setObjective(x + y, XRV.MAXIMIZE)
    with pytest.raises(tx.TavrixError) as info:
        m.optimize()
    assert info.value.errno == XRV.ERROR_NUMERIC
    assert str(info.value) == what + ": coefficients of magnitude 1e+15 or more cannot be solved reliably"


def test_a_piecewise_linear_constraint_over_a_far_bound_keeps_its_optimum(env):
    # x6 = PWL(x4) through (-4, 4), (5.4, 3), (5.9, -6), (6, 1), x6 in
    # [-4, 4], x4 integer up to M: the last piece, continued to x4 = M, put
    # 1 + 70 (M - 6) = 1.4e15 into the engine's rows at M = 2.03e13, and
    # SCIP missed the optimum at x4 = 6 (-45.87 for -47.82; the point P
    # below meets every constraint, checked by hand).
    b = -7.564516542795994
    P = [1.0, 1.0, 2.0, 1.0, 6.0, 2.564516542795994, 1.0, 3.564516542795994, 1.0]
    c = [-2.0, -3.0, 0.0, -1.0, -4.0, -2.0, -1.0, -3.0, -1.0]
    for M in (1e6, 2.03e13):
        m = tx.Model(env=env)
        m.Params.MIPGap = 1e-9
        lb = [0, 0, 1.7, 0, -2.3, -3.5, -4.0, -M, 0]
        ub = [1, 1, M, 1, M, 3.0, 4.0, M, 1]
        x = [m.addVar(lo, up, vtype=t) for lo, up, t in zip(lb, ub, "BBIBICCCB")]
        m.addConstr(3 * x[0] - x[1] - 3 * x[2] - x[3] - x[5] == b)
        m.addGenConstrPWL(x[4], x[6], [-4.0, 5.4, 5.9, 6.0], [4.0, 3.0, -6.0, 1.0])
        m.addGenConstrNorm(x[7], [x[3], x[5]], 1.0)
        m.addGenConstrAnd(x[8], [x[0], x[1]])
        m.setObjective(tx.LinExpr(c, x), XRV.MINIMIZE)
        m.optimize()
        assert m.Status == XRV.OPTIMAL, M
        assert m.ObjVal == pytest.approx(sum(ci * p for ci, p in zip(c, P)), abs=1e-5), M
        assert x[4].X == pytest.approx(6.0), M
        m.dispose()


@pytest.mark.parametrize("at", [5e9, 5e12])
def test_an_answer_beyond_1e10_says_so(env, tmp_path, at):
    # max x + y, x + y <= at: the optimum sits at activities of `at`, where
    # from 1e10 on the tolerances (1e-6) are below the rounding of the sums.
    m = tx.Model(env=env)
    log = tmp_path / "solve.log"
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    m.Params.LogFile = str(log)
    x, y = m.addVar(ub=at), m.addVar(ub=1)
    m.addConstr(x + y <= at)
    m.setObjective(x + y, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(at)
    warned = "from 1e10 on the engines' tolerances do not hold" in log.read_text()
    assert warned == (at >= 1e10)


# ---- objective values of 1e100 and more ------------------------------------------------

def read_text(tmp_path, suffix, text):
    path = tmp_path / f"cost{suffix}"
    path.write_text(text)
    return tx.read(str(path))


def lp_text(obj):
    return f"Minimize\n obj: {obj}\nSubject To\n c: x + y >= 3\nBounds\n x <= 10\n y <= 5\nEnd\n"


def mps_text(x_cost, quad=""):
    return ("NAME t\nROWS\n N obj\n G c\nCOLUMNS\n"
            f" x obj {x_cost!r} c 1\n y obj 2 c 1\nRHS\n rhs c 3\nBOUNDS\n UP bnd x 10\n UP bnd y 5\n"
            f"{quad}ENDATA\n")


def xrv_text(x_cost=1.0, more=""):
    return ("XRVMODEL 1\nNAME \"\"\nSENSE 1\nOBJCON 0\nVARS 2\n"
            f" 0 10 {x_cost!r} C \"x\"\n 0 5 2 C \"y\"\nCONSTRS 1\n > 3 2 0 1 1 1 \"\"\n{more}END\n")


def objective_1(m, x, v):
    m.NumObj = 2
    m.Params.ObjNumber = 1
    x.ObjN = v


def scenario_0(m, x, v):
    m.NumScenarios = 1
    m.Params.ScenarioNumber = 0
    x.ScenNObj = v


# Each way a cost of x enters the model of x in [0, 10], y in [0, 5],
# x + y >= 3, min x + 2 y: (name, entry(m, x, y, v, tmp_path)), returning
# the model read where the entry is a file.  "summed": two halves, which
# only their sum makes infinite.
COST_ENTRIES = [
    ("addVar(obj=)", lambda m, x, y, v, p: m.addVar(obj=v)),
    ("addVar(obj=, column=)", lambda m, x, y, v, p: m.addVar(obj=v, column=tx.Column([1.0], m.getConstrs()))),
    ("addVars(obj=)", lambda m, x, y, v, p: m.addVars(2, obj=[1.0, v])),
    ("addMVar(obj=)", lambda m, x, y, v, p: m.addMVar(2, obj=np.array([1.0, v]))),
    ("setObjective", lambda m, x, y, v, p: m.setObjective(v * x + 2 * y)),
    ("setObjective summed", lambda m, x, y, v, p: m.setObjective(v / 2 * x + v / 2 * x + 2 * y)),
    ("setObjective quadratic", lambda m, x, y, v, p: m.setObjective(v * x * x + 2 * y)),
    ("setMObjective", lambda m, x, y, v, p: m.setMObjective(None, np.array([v, 2.0]), 0.0,
                                                            xc=tx.MVar.fromlist([x, y]))),
    ("setMObjective quadratic", lambda m, x, y, v, p: m.setMObjective(
        np.array([[v, 0.0], [0.0, 0.0]]), np.array([0.0, 2.0]), 0.0,
        xQ_L=tx.MVar.fromlist([x, y]), xQ_R=tx.MVar.fromlist([x, y]), xc=tx.MVar.fromlist([x, y]))),
    ("setObjectiveN", lambda m, x, y, v, p: m.setObjectiveN(v * x, 1)),
    ("Obj attribute", lambda m, x, y, v, p: setattr(x, "Obj", v)),
    ("setAttr list", lambda m, x, y, v, p: m.setAttr("Obj", [y, x], [2.0, v])),
    ("ObjN attribute", lambda m, x, y, v, p: objective_1(m, x, v)),
    ("ScenNObj attribute", lambda m, x, y, v, p: scenario_0(m, x, v)),
    ("setPWLObj slope", lambda m, x, y, v, p: m.setPWLObj(x, [0.0, 1e-90], [0.0, v * 1e-90])),
    ("LP file", lambda m, x, y, v, p: read_text(p, ".lp", lp_text(f"{v!r} x + 2 y"))),
    ("LP file summed", lambda m, x, y, v, p: read_text(p, ".lp", lp_text(f"{v / 2!r} x + {v / 2!r} x + 2 y"))),
    ("LP file quadratic", lambda m, x, y, v, p: read_text(p, ".lp", lp_text(f"2 y + [ {v!r} x ^ 2 ]"))),
    ("MPS file", lambda m, x, y, v, p: read_text(p, ".mps", mps_text(v))),
    ("MPS file quadratic", lambda m, x, y, v, p: read_text(p, ".mps", mps_text(0.0, f"QUADOBJ\n x x {2 * v!r}\n"))),
    ("model file", lambda m, x, y, v, p: read_text(p, ".xrv", xrv_text(x_cost=v))),
    ("model file quadratic summed", lambda m, x, y, v, p: read_text(
        p, ".xrv", xrv_text(more=f"QOBJ 2\n 0 0 {v / 2!r}\n 0 0 {v / 2!r}\n"))),
    ("model file objective 1", lambda m, x, y, v, p: read_text(
        p, ".xrv", xrv_text(more=f"OBJN 2\n 0 1 0 1e-06 0 \"\" 0\n 0 1 0 1e-06 0 \"\" 1 0 {v!r}\n"))),
    ("model file scenario", lambda m, x, y, v, p: read_text(
        p, ".xrv", xrv_text(more=f"SCENARIOS 1\n \"\" 0 0 1 0 {v!r} 0\n"))),
]
COST_IDS = [name for name, _ in COST_ENTRIES]


def cost_model(env):
    m = tx.Model(env=env)
    x, y = m.addVar(ub=10, name="x"), m.addVar(ub=5, name="y")
    m.addConstr(x + y >= 3, name="c")
    m.setObjective(x + 2 * y)
    m.update()
    return m, x, y


@pytest.mark.parametrize("name, entry", COST_ENTRIES, ids=COST_IDS)
def test_objective_coefficients_of_1e100_are_refused_wherever_they_enter(env, tmp_path, name, entry):
    # 1e100 is the library's infinity: a cost of 1e300 was taken, and an LP
    # answered OPTIMAL with the objective +infinity, a QP SUBOPTIMAL with
    # NaN.  It is refused where it enters, the model unchanged, with a text
    # that names the value given (the slope, the sum of the halves).
    for v in (1e100, -1.2345678912e100, 1.9999999999999998e100) + (() if "summed" in name else (-1e300,)):
        m, x, y = cost_model(env)
        with pytest.raises((tx.TavrixError, AttributeError)) as info:
            entry(m, x, y, v, tmp_path)
            m.update()
        named = (v * 1e-90) / 1e-90 if "slope" in name else v
        assert repr(named) in str(info.value) and "infinite" in str(info.value), str(info.value)
        m.update()
        assert (m.NumVars, x.Obj, y.Obj, m.ObjCon, x.ObjN if m.NumObj > 1 else 0.0) == (2, 1.0, 2.0, 0.0, 0.0)
        if m.NumScenarios:
            assert x.ScenNObj == XRV.UNDEFINED
        m.optimize()
        assert (m.Status, m.ObjVal, x.X, y.X) == (XRV.OPTIMAL, 3.0, 3.0, 0.0)
        m.dispose()


# Several objectives and scenarios aside (their solves are tested apart).
BELOW_ENTRIES = [(n, e) for n, e in COST_ENTRIES if not any(w in n for w in ("ObjN", "Scen", "objective 1", "scenario"))]


@pytest.mark.parametrize("name, entry", BELOW_ENTRIES, ids=[n for n, _ in BELOW_ENTRIES])
def test_objective_coefficients_just_below_1e100_are_numbers(env, tmp_path, name, entry):
    # The largest cost below the infinity is a number: taken where it
    # enters.  On a column added without an upper bound it is solved to the
    # optimum, which keeps that column at 0 (objective 3), or refused by the
    # solve with a text where an engine cannot take it (SCIP takes costs
    # below 1e98; HiGHS's simplex failed beside costs of 1).  On x in
    # [0, 10] (its own cost, a square, a PWL slope aside) the objective can
    # reach 1e101 within the bounds: refused by the solve, naming the value.
    v = 9.999999999999998e99
    m, x, y = cost_model(env)
    got = entry(m, x, y, v, tmp_path)
    model = got if isinstance(got, tx.Model) else m
    model.Params.OutputFlag = 0
    added = name.startswith("add")
    if added or "PWL" in name:
        try:
            model.optimize()
        except tx.TavrixError as e:
            assert added and "9.999999999999998e+99" in str(e) and "SCIP" in str(e), str(e)
            return
        assert (model.Status, model.ObjVal) == (XRV.OPTIMAL, pytest.approx(3.0 if added else 6.0, abs=1e-6))
        point = ([3.0, 0.0] if added else [0.0, 3.0]) + [0.0] * (model.NumVars - 2)
        assert [v.X for v in model.getVars()] == pytest.approx(point, abs=1e-6)
        return
    with pytest.raises(tx.TavrixError) as info:
        model.optimize()
    text = str(info.value)
    assert info.value.errno == XRV.ERROR_NUMERIC
    assert "can reach" in text and "9.999999999999998e+99" in text and "[0, 10]" in text, text


@pytest.mark.parametrize("q", [5e14, 1e15, 1e20, -1e20])
@pytest.mark.parametrize("cross", [False, True])
def test_quadratic_costs_beyond_what_highs_takes_are_solved(env, q, cross):
    # HiGHS takes Hessian entries below 1e15 only (a square's entry is
    # twice its coefficient): it refused these with "The engine refused the
    # model data", naming nothing.  SCIP solves them.  min q (x^2 [+ xy +
    # y^2]) + z over x, y in [1, 2], z in [-1, 3] (max for q < 0): x = y = 1.
    m = tx.Model(env=env)
    x, y, z = m.addVar(lb=1, ub=2), m.addVar(lb=1, ub=2), m.addVar(lb=-1, ub=3)
    quad = x * x + x * y + y * y if cross else x * x
    m.setObjective(q * quad + z, XRV.MINIMIZE if q > 0 else XRV.MAXIMIZE)
    m.optimize()
    best = (3 * q if cross else q) + (-1 if q > 0 else 3)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, rel=1e-9)
    assert [v.X for v in (x, y, z)] == pytest.approx([1, 1, -1 if q > 0 else 3], abs=1e-6)


def test_quadratic_costs_scip_takes_for_infinite_are_refused_naming_them(env):
    # SCIP takes coefficients from 1e98 on for infinite: its row was refused
    # with "SCIP failed in SCIPcreateConsBasicQuadraticNonlinear".  Within
    # x in [0.1, 0.2] the objective stays below 1e100.
    for q, text in ((5e99, "the square of variable 0 ('x')"), (1e98, "variables 0 ('x') and 1 ('y')")):
        m = tx.Model(env=env)
        x, y = m.addVar(lb=0.1, ub=0.2, name="x"), m.addVar(lb=0.1, ub=0.2, name="y")
        m.setObjective(q * (x * x if "square" in text else x * y))
        with pytest.raises(tx.TavrixError) as info:
            m.optimize()
        assert value_named(q, str(info.value)) and text in str(info.value), str(info.value)
        m.dispose()


def value_named(v, text):
    return re.sub(r"e\+0*", "e+", "%r" % v) in text or ("%g" % v) in text


def reach_linear(m):
    x = m.addVar(lb=2, ub=3, name="x")
    m.setObjective(9e99 * x)
    return "The objective can reach 2.7e+100", "the coefficient 9e+99 of variable 0 ('x') in [2, 3]"


def reach_constant(m):
    x = m.addVar(lb=-5, ub=-1, name="x")
    y = m.addVar(lb=-XRV.INFINITY, name="y")  # no finite bound above: reaches no box
    m.setObjective(-2e99 * x + 5e99 + 7 * y, XRV.MAXIMIZE)
    return "The objective can reach 1.5e+100", "the coefficient -2e+99 of variable 0 ('x') in [-5, -1]"


def reach_square(m):
    x = m.addVar(lb=1, ub=2, name="x")
    m.setObjective(2e99 * x * x + 2e99 * x * x)
    return "The objective can reach 1.6e+100", "the quadratic coefficient 4e+99 of the square of variable 0 ('x') in [1, 2]"


def reach_level(m):
    x = m.addVar(lb=-3, ub=3, name="x")
    m.setObjectiveN(x + 0, 0, priority=1)
    m.setObjectiveN(5e99 * x, 1)
    return "Objective 1 can reach 1.5e+100", "the coefficient 5e+99 of variable 0 ('x') in [-3, 3]"


@pytest.mark.parametrize("build", [reach_linear, reach_constant, reach_square, reach_level],
                         ids=lambda f: f.__name__)
def test_objectives_that_can_reach_1e100_within_the_bounds_are_refused(env, build):
    # Costs below 1e100 over bounded columns gave OPTIMAL with ObjVal inf
    # (min 9e99 x over [2, 3]): objective values of 1e100 and more are
    # infinite, refused before the solve with the term that reaches
    # furthest.
    m = tx.Model(env=env)
    reach, term = build(m)
    with pytest.raises(tx.TavrixError) as info:
        m.optimize()
    assert info.value.errno == XRV.ERROR_NUMERIC
    assert str(info.value).startswith(reach) and term in str(info.value), str(info.value)
    assert (m.Status, m.SolCount) == (XRV.LOADED, 0)


def infinite_at_answer_row(m):
    x = m.addVar(name="x")
    m.addConstr(x >= 2)
    m.setObjective(9e99 * x)
    return "1.8e+100"


def infinite_at_answer_feasrelax(m):
    x = m.addVar(ub=1, name="x")
    m.addConstr(x >= 3, name="c")
    m.update()
    m.feasRelax(0, False, None, None, None, m.getConstrs(), [9.999999999999998e99])
    return "1.9999999999999996e+100"


@pytest.mark.parametrize("build", [infinite_at_answer_row, infinite_at_answer_feasrelax],
                         ids=lambda f: f.__name__)
def test_an_answer_whose_objective_value_is_infinite_is_refused(env, build):
    # The costs are on columns without a finite upper bound, which no box
    # bounds: the answer's objective value is 1e100 or more, which the solve
    # refuses rather than call OPTIMAL with ObjVal inf.
    m = tx.Model(env=env)
    value = build(m)
    with pytest.raises(tx.TavrixError) as info:
        m.optimize()
    assert info.value.errno == XRV.ERROR_NUMERIC
    assert str(info.value) == ("The objective value of the solution found is %s: objective values of 1e+100 "
                               "and more are infinite" % value)
    assert (m.Status, m.SolCount) == (XRV.LOADED, 0)


def test_costs_below_1e100_stay_numbers_where_the_objective_does(env):
    # The same costs where the objective stays below 1e100 (terms whose
    # ranges cancel included): solved, and an unbounded direction is
    # UNBOUNDED, not refused.
    m = tx.Model(env=env)
    x, y = m.addVar(ub=1), m.addVar(ub=1)
    m.setObjective(6e99 * x - 6e99 * y)
    m.optimize()
    assert (m.Status, m.ObjVal, x.X, y.X) == (XRV.OPTIMAL, -6e99, 0.0, 1.0)
    m = tx.Model(env=env)
    x = m.addVar(lb=0, ub=1e-2)
    y = m.addVar()
    m.setObjective(-9e99 * x + 9e99 * y + 9e99)
    m.optimize()
    assert (m.Status, m.ObjVal, x.X, y.X) == (XRV.OPTIMAL, pytest.approx(9e99 - 9e97, rel=1e-12), 1e-2, 0.0)
    m.setObjective(-9e99 * y)
    m.optimize()
    assert m.Status in (XRV.UNBOUNDED, XRV.INF_OR_UNBD)
