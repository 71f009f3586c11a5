"""End-to-end: build models with the module, solve them, read results back."""
import itertools
import math
import threading

import pytest

import tavrixpy as tp
from tavrixpy import XRV, Model, TavrixError, quicksum


@pytest.fixture
def env():
    e = tp.Env(params={"OutputFlag": 0})
    yield e
    e.dispose()


@pytest.fixture
def m(env):
    model = Model("t", env=env)
    yield model
    model.dispose()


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


def test_knapsack_matches_enumeration(m):
    weights = [12, 7, 11, 8, 9, 6]
    values = [24, 13, 23, 15, 16, 11]
    cap = 26
    best = max(
        sum(v for v, b in zip(values, bits) if b)
        for bits in itertools.product([0, 1], repeat=len(weights))
        if sum(w for w, b in zip(weights, bits) if b) <= cap
    )
    x = m.addVars(len(weights), vtype=XRV.BINARY, name="x")
    m.addConstr(quicksum(weights[i] * x[i] for i in range(len(weights))) <= cap)
    m.setObjective(quicksum(values[i] * x[i] for i in range(len(weights))), XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best)
    chosen = [i for i in range(len(weights)) if x[i].X > 0.5]
    assert sum(weights[i] for i in chosen) <= cap
    assert sum(values[i] for i in chosen) == best
    assert m.IsMIP == 1


def test_infeasible_and_unbounded_statuses(env):
    with Model(env=env) as m:
        x = m.addVar()
        m.addConstr(x >= 2)
        m.addConstr(x <= 1)
        m.optimize()
        assert m.Status in (XRV.INFEASIBLE, XRV.INF_OR_UNBD)
        with pytest.raises(AttributeError):
            m.ObjVal
    with Model(env=env) as m:
        x = m.addVar()
        m.setObjective(x, XRV.MAXIMIZE)
        m.optimize()
        assert m.Status in (XRV.UNBOUNDED, XRV.INF_OR_UNBD)


def test_iis_of_small_infeasible_model(m):
    x = m.addVar(name="x")
    y = m.addVar(name="y")
    a = m.addConstr(x + y >= 5, name="a")
    b = m.addConstr(x <= 1, name="b")
    c = m.addConstr(y <= 1, name="c")
    d = m.addConstr(x - y <= 10, name="d")
    m.computeIIS()
    assert m.IISMinimal == 1
    assert [k.IISConstr for k in (a, b, c, d)] == [1, 1, 1, 0]


def test_addvars_keys_names_and_bulk_values(m):
    x = m.addVars(2, 3, lb=[[1, 2, 3], [4, 5, 6]], name="x")
    m.update()
    assert list(x.keys()) == [(i, j) for i in range(2) for j in range(3)]
    assert [v.VarName for v in x.values()] == ["x[0,0]", "x[0,1]", "x[0,2]", "x[1,0]", "x[1,1]", "x[1,2]"]
    assert m.getAttr("LB", list(x.values())) == [1, 2, 3, 4, 5, 6]
    y = m.addVars(["a", "b"], ub={"a": 3}, vtype="I", name="y")
    m.update()
    assert (y["a"].UB, y["b"].UB) == (3.0, math.inf)
    assert y["a"].VType == "I"
    assert m.getVarByName("y[b]") is y["b"]


def test_addvars_duplicate_keys_add_nothing(m):
    with pytest.raises(KeyError):
        m.addVars([1, 1])
    with pytest.raises(TypeError):
        m.addVars([[1], [2]])
    m.update()
    assert m.NumVars == 0 and m.getVars() == []


def test_time_limit_zero(m):
    x = m.addVars(50, ub=1)
    m.addConstr(quicksum(x.values()) <= 10)
    m.setObjective(quicksum(x.values()), XRV.MAXIMIZE)
    m.setParam("TimeLimit", 0)
    m.optimize()
    assert m.Status == XRV.TIME_LIMIT


def test_terminate_from_other_thread(env):
    # A knapsack family that branch and bound cannot close at once.
    m = Model(env=env)
    n = 60
    w = [(37 * i) % 97 + 50 for i in range(n)]
    x = m.addVars(n, vtype=XRV.BINARY)
    for k in range(8):
        m.addConstr(quicksum(((i * (k + 3)) % 29 + w[i]) * x[i] for i in range(n)) <= sum(w) // 3 + k)
    m.setObjective(quicksum((w[i] + (i % 7)) * x[i] for i in range(n)), XRV.MAXIMIZE)
    t = threading.Timer(0.3, m.terminate)
    t.start()
    m.optimize()
    t.join()
    assert m.Status in (XRV.INTERRUPTED, XRV.OPTIMAL)
    m.dispose()


def test_errors_of_the_main_paths(m, env):
    x = m.addVar()
    other = Model(env=env)
    z = other.addVar()
    with pytest.raises(TavrixError) as e:
        m.addConstr(x + z <= 1)
    assert (e.value.errno, str(e.value)) == (XRV.ERROR_NOT_IN_MODEL, "Variable not in model")
    with pytest.raises(TavrixError) as e:
        m.addConstr(None)
    assert e.value.errno == XRV.ERROR_INVALID_ARGUMENT
    with pytest.raises(TavrixError) as e:
        m.setObjective(None)
    assert (e.value.errno, str(e.value)) == (-1, "Unable to convert argument to an expression")
    with pytest.raises(TavrixError) as e:
        m.optimize(5)
    assert (e.value.errno, str(e.value)) == (-1, "Callback argument must be a callable")
    with pytest.raises(TypeError):
        m.addVars(3, LB=1)
    other.dispose()


def test_reset_converts_clearall_like_any_int_argument(m):
    x = m.addVar(ub=2, obj=-1)
    m.optimize()
    for bad, error in [("a", TypeError), (None, TypeError), ([1], TypeError), (2 ** 40, OverflowError)]:
        with pytest.raises(error):
            m.reset(bad)
        assert m.Status == XRV.OPTIMAL and x.X == 2.0     # refused before the library is called
    m.reset(1)
    assert m.Status == XRV.LOADED


def test_handles_after_dispose(env):
    m = Model(env=env)
    x = m.addVar(name="x")
    c = m.addConstr(x <= 1)
    m.update()
    p = m.Params
    m.dispose()
    assert (x._cmodel, x.index, c._cmodel, c.index) == (None, -1, None, -1)
    assert repr(m) == "<tavrix.Model empty model>"
    for f in (lambda: m.NumVars, m.update, m.getVars, lambda: m.addVar(), m.optimize):
        with pytest.raises(TavrixError) as e:
            f()
        assert e.value.errno == 0
    with pytest.raises(TavrixError):
        p.TimeLimit
    with pytest.raises(TavrixError):
        x.X


def test_pending_vars_are_not_merged():
    e = tp.Env(params={"OutputFlag": 0, "UpdateMode": 0})
    m = Model(env=e)
    x = m.addVar()
    y = m.addVar()
    expr = x + y
    expr._normalize()
    assert expr.size() == 2
    m.dispose()
    e.dispose()


def test_update_mode_zero_requires_update(env):
    env.setParam("UpdateMode", 0)
    m = Model(env=env)
    x = m.addVar()
    assert x.index == -1
    with pytest.raises(TavrixError):
        m.addConstr(x <= 1)
    m.update()
    assert x.index == 0
    m.addConstr(x <= 1)
    m.dispose()


def test_remove_and_update_renumber(m):
    v = [m.addVar(name=f"v{i}") for i in range(6)]
    m.update()
    m.remove([v[1], v[4]])
    assert v[1]._colno == -4
    m.update()
    assert [h.index for h in v] == [0, -2, 1, 2, -2, 3]
    assert m.NumVars == 4
    assert [h.VarName for h in m.getVars()] == ["v0", "v2", "v3", "v5"]


def test_failed_update_can_be_retried(env):
    # UpdateMode 1: a variable added since the last update has its index.
    m = Model(env=env)
    v = [m.addVar(name=f"v{i}") for i in range(4)]
    m.update()
    v.append(m.addVar(name="v4"))
    m.remove([v[1], v[4]])
    v[2]._colno = -3 - 99  # a removal the library refuses: no such column
    with pytest.raises(TavrixError):
        m.update()
    assert v[1].index == -2  # deleted before the failure
    v[2]._colno = 2
    m.update()
    # v1 is not deleted a second time, v4 is deleted now, nothing renumbered twice
    assert [h.index for h in v] == [0, -2, 1, 2, -2]
    assert [h.VarName for h in m.getVars()] == ["v0", "v2", "v3"]
    m.dispose()


def test_model_outlives_the_default_environment():
    tp.disposeDefaultEnv()
    tp.setParam("OutputFlag", 0)
    m = Model("d")
    x = m.addVar(ub=2)
    m.setObjective(x, XRV.MAXIMIZE)
    tp.disposeDefaultEnv()
    m.optimize()
    assert m.ObjVal == pytest.approx(2.0)
    assert m.Params.OutputFlag == 0
    m.dispose()


def test_model_members_in_definition_order():
    import inspect
    members = [k for k in vars(Model) if k not in ("__module__", "__doc__", "__dict__", "__weakref__")]
    assert len(members) == 155
    assert members[:4] == ["__new__", "__init__", "__dir__", "__del__"]
    assert members[-1] == "_Model__getupdatemode"
    assert str(inspect.signature(Model.addRange)) == "(self, expr, lower, upper, name='')"
    listify = Model._Model__listify(2, [(5, "a"), (6, "b")])
    assert listify.index == [(0, 5, "a"), (0, 6, "b"), (1, 5, "a"), (1, 6, "b")] and listify.len == 4


def test_foreign_objects_never_read_as_handles(m):
    x = m.addVar()
    for call in (lambda: tp.Var.__cindex__(5), lambda: tp.Var.sameAs(5, x),
                 lambda: tp.Var._safename("x"), lambda: tp.Var.index.fget(None)):
        with pytest.raises(TypeError):
            call()
    m._Model__vars.append(5)
    with pytest.raises(TypeError):
        m.update()
    m._Model__vars.pop()
    m._Model__livevars = -5  # out of range: clamped, nothing read outside the list
    m.update()
    assert m.NumVars == 1


def test_long_rows_with_repeats_and_variable_subclasses(m, env):
    class Tagged(tp.Var):
        pass

    xs = list(m.addVars(30, ub=1.0).values())
    m.update()
    alias = Tagged(m._cmodel, xs[0]._colno)  # another handle of column 0
    c = m.addConstr(quicksum(xs) + quicksum(2 * v for v in xs) + alias - 1.0 * xs[5] <= 10)
    other = Model(env=env)
    foreign = other.addVar()
    other.update()
    with pytest.raises(TavrixError, match="Variable not in model"):
        m.addConstr(xs[1] + foreign <= 1)
    m.update()
    assert m.NumConstrs == 1 and len(m.getConstrs()) == 1
    row = m.getRow(c)
    coef = {row.getVar(i).index: row.getCoeff(i) for i in range(row.size())}
    assert coef == {**{j: 3.0 for j in range(30)}, 0: 4.0, 5: 2.0}
    # max sum x with 3 x_j (j != 0, 5) + 4 x0 + 2 x5 <= 10: x5 = 1, then 8/3 of the others
    m.setObjective(quicksum(xs), XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(1 + 8 / 3)
    other.dispose()
