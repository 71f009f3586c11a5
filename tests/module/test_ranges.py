"""Range constraints (Model.addRange, expr == [lb, ub]) and the linear forms
of Model.addQConstr."""
import math

import pytest

from tavrixpy import XRV, Constr, Model, TavrixError


@pytest.fixture(params=[0, 1], ids=["mode0", "mode1"])
def m(env, request):
    model = Model(env=env)
    model.setParam("UpdateMode", request.param)
    yield model
    model.dispose()


@pytest.mark.parametrize("sense, bound, expected", [
    (XRV.MINIMIZE, "lower", 1.5),
    (XRV.MAXIMIZE, "upper", 4.0),
])
def test_range_row_is_solved_at_each_bound(m, sense, bound, expected):
    # 1.5 <= x + 2y <= 4 with x, y in [0, 10]; the optimum of x + 2y is a bound
    x = m.addVar(ub=10)
    y = m.addVar(ub=10)
    m.update()
    c = m.addRange(x + 2 * y, 1.5, 4, name="r")
    m.setObjective(x + 2 * y + 0, sense)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(expected)
    assert x.X + 2 * y.X == pytest.approx(expected)
    assert isinstance(c, Constr) and c.ConstrName == "r"


def test_range_through_addconstr_with_constant(m):
    # x + 1 == [2, 5]  ->  1 <= x <= 4
    x = m.addVar(lb=-10, ub=10)
    m.update()
    m.addConstr(x + 1 == [2, 5])
    for sense, want in [(XRV.MINIMIZE, 1.0), (XRV.MAXIMIZE, 4.0)]:
        m.setObjective(x, sense)
        m.optimize()
        assert x.X == pytest.approx(want)


def test_infeasible_range(m):
    x = m.addVar(ub=1)
    m.update()
    m.addRange(x, 2, 3)
    m.Params.DualReductions = 0          # the engine settles which one
    m.optimize()
    assert m.Status == XRV.INFEASIBLE


@pytest.mark.parametrize("lower, upper, counted", [
    (1.0, 2.0, True),
    (-1e30, 1e30, True),
    (-XRV.INFINITY, 5, False),
    (0, math.inf, False),
    (-1e25, 3, False),
])
def test_slack_columns_agree_with_handle_lists(m, lower, upper, counted):
    x = m.addVar(ub=10)
    m.update()
    m.addRange(x, lower, upper)
    mode1 = m.Params.UpdateMode == 1
    assert m._Model__newranges == (1 if counted and mode1 else 0)
    m.update()
    assert m._Model__newranges == 0
    assert m.NumVars == len(m.getVars()) == (2 if counted and mode1 else 1)
    # the model still solves to the right answer, whatever its form
    m.setObjective(x, XRV.MAXIMIZE)
    m.optimize()
    assert x.X == pytest.approx(min(10.0, upper))


def test_failed_range_leaves_no_counted_column(m):
    x = m.addVar()
    m.update()
    with pytest.raises(TavrixError):
        m.addRange(x, float("nan"), 2.0)
    with pytest.raises(TavrixError):
        m.addRange(None, 1.0, 2.0)
    assert m._Model__newranges == 0
    m.update()
    assert m.NumVars == len(m.getVars()) == 1 and m.NumConstrs == 0


def test_range_errors_of_addconstr(m):
    x = m.addVar()
    m.update()
    for rhs, msg in [((1, 2), "Range constraint requires a list [lb,ub]"),
                     ([1], "Range constraint requires two values"),
                     ([1, None], "Range constraint requires numeric values")]:
        with pytest.raises(TavrixError) as e:
            m.addConstr(x == rhs)
        assert (e.value.errno, e.value.message) == (XRV.ERROR_INVALID_ARGUMENT, msg)
    m.addConstr(x == [True, 2])
    m.update()
    assert m.NumConstrs == 1


def test_addqconstr_linear_forms(m):
    x = m.addVar(ub=10)
    y = m.addVar(ub=10)
    m.update()
    c1 = m.addQConstr(x + y <= 3, "a", name="b")
    c2 = m.addQConstr(x, XRV.GREATER_EQUAL, 1)
    t = m.addQConstr(True, ">", 5)         # sense and rhs ignored: 0 <= 0
    m.update()
    assert all(isinstance(c, Constr) for c in (c1, c2, t))
    assert c1.ConstrName == "a"
    assert (t.Sense, t.RHS) == ("<", 0.0)
    m.setObjective(x + 2 * y, XRV.MAXIMIZE)
    m.optimize()
    assert (x.X, y.X) == pytest.approx((1.0, 2.0))
    f = m.addQConstr(False)
    m.Params.DualReductions = 0          # the engine settles which one
    m.optimize()
    assert m.Status == XRV.INFEASIBLE
    m.remove(f)
    with pytest.raises(TavrixError) as e:
        m.addQConstr(None)
    assert e.value.errno == XRV.ERROR_INVALID_ARGUMENT
