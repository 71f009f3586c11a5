"""Feasibility relaxation: the relaxed model's optimum matches a penalty
model built by hand, for every relaxation type, with and without the
minimal relaxation; argument errors come before the library call; handle
lists are rebuilt while old handles keep naming their elements."""
import math

import pytest

import tavrixpy
from tavrixpy import TavrixError, XRV


def infeasible(env, integer=False):
    """min x + y over c1: x + y >= 10, c2: x <= 3, y <= 4 (a bound):
    infeasible by 3."""
    m = tavrixpy.Model("inf", env=env)
    vt = XRV.INTEGER if integer else XRV.CONTINUOUS
    x = m.addVar(vtype=vt, name="x")
    y = m.addVar(ub=4, vtype=vt, name="y")
    c1 = m.addConstr(x + y >= 10, name="c1")
    c2 = m.addConstr(x <= 3, name="c2")
    m.setObjective(x + y)
    m.update()
    return m, x, y, c1, c2


def by_hand(env, kind, integer=False):
    """The penalty model written out: violations v1 (c1), v2 (c2), vu (the
    bound of y) with penalties 1, 2, 3."""
    m = tavrixpy.Model(env=env)
    vt = XRV.INTEGER if integer else XRV.CONTINUOUS
    x = m.addVar(vtype=vt)
    y = m.addVar(vtype=vt)
    v1, v2, vu = m.addVar(), m.addVar(), m.addVar()
    m.addConstr(x + y + v1 >= 10)
    m.addConstr(x - v2 <= 3)
    m.addConstr(y - vu <= 4)
    if kind == 0:
        m.setObjective(v1 + 2 * v2 + 3 * vu)
    elif kind == 1:
        m.setObjective(v1 * v1 + 2 * v2 * v2 + 3 * vu * vu)
    else:
        z = [m.addVar(vtype=XRV.BINARY, ub=1) for _ in range(3)]
        for v, zz in zip((v1, v2, vu), z):
            m.addConstr(v <= 1e6 * zz)
        m.setObjective(z[0] + 2 * z[1] + 3 * z[2])
    m.optimize()
    return m.ObjVal


@pytest.mark.parametrize("kind, expected, integer", [
    (0, 3.0, False), (1, 54.0 / 11.0, False), (2, 1.0, False),
    (0, 3.0, True), (1, 6.0, True), (2, 1.0, True),
], ids=["lp-linear", "lp-quadratic", "lp-cardinality", "mip-linear", "mip-quadratic", "mip-cardinality"])
def test_penalty_optimum_matches_the_hand_built_model(env, kind, expected, integer):
    # mip-quadratic: x and y integral make v2 and vu integral; the least is 6
    # (v2 = 1, v1 = 2, or v2 = vu = 1, v1 = 1).
    m, x, y, c1, c2 = infeasible(env, integer)
    assert by_hand(env, kind, integer) == pytest.approx(expected, rel=1e-5)
    got = m.feasRelax(kind, True, [y], None, [3.0], [c1, c2], [1.0, 2.0])
    assert isinstance(got, float)
    assert got == pytest.approx(expected, rel=1e-5)
    # Among the least violating points the model's own objective: the linear
    # penalty allows c1 to be relaxed by 3 (x + y >= 7); the cardinality
    # penalty allows c1 to be violated by any amount (x = y = 0).
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    if kind == 0:
        assert m.ObjVal == pytest.approx(7.0, abs=1e-6)
    elif kind == 2:
        assert m.ObjVal == pytest.approx(0.0, abs=1e-6)


def test_without_minrelax_the_penalty_is_the_objective(env):
    m, x, y, c1, c2 = infeasible(env)
    assert m.feasRelax(0, False, [y], None, [3.0], [c1, c2], [1.0, 2.0]) == 0.0
    m.optimize()
    assert m.ObjVal == pytest.approx(3.0)
    names = [v.VarName for v in m.getVars()]
    assert names[:2] == ["x", "y"] and "ArtU_y" in names and "ArtP_c1" in names and "ArtN_c2" in names


def test_feasrelaxs_relaxes_all_bounds_or_all_rows(env):
    m, x, y, c1, c2 = infeasible(env)
    assert m.feasRelaxS(0, False, True, False) == 0.0     # only y's bound: 3 more
    m.optimize()
    assert m.ObjVal == pytest.approx(3.0)
    assert x.X + y.X >= 10 - 1e-6 and x.X <= 3 + 1e-6    # rows still hold
    m2, *_ = infeasible(env)
    assert m2.feasRelaxS(0, True, False, True) == pytest.approx(3.0)


def test_nothing_to_relax_and_argument_errors(env):
    m, x, y, c1, c2 = infeasible(env)
    before = m.getVars()
    assert m.feasRelaxS(0, False, False, False) == 0
    assert m.feasRelax(0, False, None, None, None, [], None) == 0
    assert all(a is b for a, b in zip(m.getVars(), before))
    for bad, words in [
        (lambda: m.feasRelax(3, False, [x], [1.0], None, None, None), "relaxobjtype"),
        (lambda: m.feasRelaxS(-1, False, True, True), "relaxobjtype"),
        (lambda: m.feasRelax(0, False, [x], [1.0, 2.0], None, None, None), "variable list"),
        (lambda: m.feasRelax(0, False, None, [1.0], None, None, None), "variable list"),
        (lambda: m.feasRelax(0, False, None, None, None, [c1], [1.0, 1.0]), "constraint list"),
        (lambda: m.feasRelax(0, False, [x], [math.nan], None, None, None), "NaN"),
    ]:
        with pytest.raises(TavrixError) as e:
            bad()
        assert words in str(e.value)
    other = tavrixpy.Model(env=env)
    foreign = other.addVar()
    other.update()
    with pytest.raises(TavrixError) as e:
        m.feasRelax(0, False, [foreign], [1.0], None, None, None)
    assert e.value.errno == XRV.ERROR_NOT_IN_MODEL
    with pytest.raises(TavrixError) as e:
        m.feasRelax(0, False, None, None, None, [x], [1.0])   # not a constraint
    # Nothing was relaxed by the refused calls.
    assert m.NumVars == 2 and all(a is b for a, b in zip(m.getVars(), before))


def test_handle_lists_are_rebuilt_and_old_handles_still_work(env):
    m, x, y, c1, c2 = infeasible(env)
    m.feasRelaxS(0, False, True, True)
    new = m.getVars()
    assert new[0] is not x and new[0].VarName == "x"
    m.optimize()
    assert x.X == new[0].X and y.VarName == "y" and c1.ConstrName == "c1"


def test_least_penalty_stopped_by_the_time_limit_leaves_the_model_as_it_was(env):
    # A market split without slack: its least violation takes the engine
    # far longer than the limit.
    from hard_models import market_split
    m = tavrixpy.Model(env=env)
    market_split(m, slack_ub=0)
    m.Params.TimeLimit = 0.5
    m.update()
    before = (m.NumVars, m.NumConstrs)
    with pytest.raises(TavrixError) as info:
        m.feasRelaxS(0, True, False, True)
    assert info.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE
    assert str(info.value) == ("The feasibility relaxation was stopped (time limit) before its smallest "
                               "penalty was found")
    assert (m.NumVars, m.NumConstrs) == before
