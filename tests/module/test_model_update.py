"""Building a model and bringing it up to date: keys, names and bulk values
of addVars, pending changes under both update modes, renumbering after
removals, a failed update retried, long rows with repeated variables,
handles after dispose and foreign objects that must never be read as
handles."""
import math

import pytest

import tavrixpy as tp
from tavrixpy import XRV, Model, TavrixError, quicksum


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
