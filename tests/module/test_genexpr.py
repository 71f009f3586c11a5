"""General expressions: the builders and their operands, the refused
comparisons, and the hand-over to the model's general-constraint methods."""
import pytest

import tavrixpy
from tavrixpy import (GenExpr, GenExprAbs, GenExprAnd, GenExprMax, GenExprMin, GenExprNorm, GenExprOr,
                      LinExpr, Model, TavrixError, TempConstr, abs_, and_, max_, min_, norm, or_, tupledict)
from test_linexpr import NVar

MESSAGE = "General expressions can only be the right hand side part of an assignment to a single variable"


@pytest.fixture
def xyz():
    return NVar(0, "x"), NVar(1, "y"), NVar(2, "z")


def test_operand_flattening(xyz):
    x, y, z = xyz
    td = tupledict({(1,): y, (2,): z})
    concat = tavrixpy._special_gcargs_concat
    cases = [
        ((x, y), [x, y]),
        ((), []),
        (([x, [y, z]],), [x, [y, z]]),          # one level deep
        ((x, [y, z], (3,)), [x, y, z, 3]),
        ((td,), [y, z]),
        (({"a": 1, "b": 2},), ["a", "b"]),       # a plain dict gives its keys
        (("ab",), ["a", "b"]),
        (((v for v in [x, y]),), [x, y]),
        ((None, 2.5, LinExpr(x)), None),
    ]
    for args, want in cases:
        got = concat(*args)
        if want is None:
            assert got[0] is None and got[1] == 2.5 and type(got[2]) is LinExpr
        else:
            assert got == want
    import numpy as np
    assert concat(np.array([1.0, 2.0])) == [1.0, 2.0]
    with pytest.raises(TypeError):
        concat(x, key=1)


def test_builders_record_their_operands(xyz):
    x, y, z = xyz
    g = max_(x, [y, z], constant=3)
    assert type(g) is GenExprMax and g.argvars == [x, y, z] and g.constant == 3
    assert repr(g) == "<tavrix.GenExprMax: ([%r, %r, %r]), constant=3>" % (x, y, z)
    g = max_(x, y, 3)
    assert g.argvars == [x, y, 3] and g.constant is None
    assert type(min_(x, y)) is GenExprMin and min_(x, constant=-1).constant == -1
    assert repr(min_(x)) == "<tavrix.GenExprMin: ([%r]), constant=None>" % x
    assert and_().argvars == [] and type(and_()) is GenExprAnd
    assert or_(tupledict({1: x, 2: y})).argvars == [x, y] and type(or_()) is GenExprOr
    assert repr(and_(x, y)) == "<tavrix.GenExprAnd: ([%r, %r])>" % (x, y)
    lst = [x, y]
    td = tupledict({1: x})
    assert norm(lst, 2).argvars is lst and norm(td, 1).argvars is td
    assert repr(norm(lst, 2)) != repr(norm(lst, 2.0))
    assert repr(norm(lst, 2)) == "<tavrix.GenExprNorm-2: ([%r, %r])>" % (x, y)
    a = abs_([x])
    assert type(a) is GenExprAbs and a.argvar == [x] and repr(abs_(x)) == "<tavrix.GenExprAbs: (%r)>" % x
    assert tavrixpy.all_ is and_ and tavrixpy.any_ is or_
    for cls in (GenExprAbs, GenExprAnd, GenExprOr, GenExprMax, GenExprMin, GenExprNorm):
        assert cls.__bases__ == (GenExpr,)
    for f in (lambda: max_(x, foo=1), lambda: and_(x, constant=1), lambda: norm([x]), lambda: abs_()):
        with pytest.raises(TypeError):
            f()


def test_comparisons(xyz):
    x, y, z = xyz
    g = max_(y, z)
    for f in (lambda: g == x, lambda: g != x, lambda: g == g, lambda: g == None, lambda: 3 == g):  # noqa: E711
        with pytest.raises(TavrixError) as info:
            f()
        assert info.value.errno == 10003 and str(info.value) == MESSAGE
    tc = x == g
    assert type(tc) is TempConstr and tc._sense == "=" and tc._rhs is g
    tc = g <= x  # answered by the variable: x >= g
    assert tc._sense == ">" and tc._rhs is g
    with pytest.raises(TypeError):
        g <= 1
    for f in (lambda: hash(g), lambda: {abs_(x): 1}):
        with pytest.raises(TypeError):
            f()


class Recorder:
    """Stands in for a model: records the general-constraint calls."""

    def __getattr__(self, name):
        if not name.startswith("addGenConstr"):
            raise AttributeError(name)
        return lambda *args: (name, args)


def test_add_as_constr_calls_the_model_method(xyz):
    x, y, z = xyz
    r = Recorder()
    cases = [
        (abs_(y), ("addGenConstrAbs", (z, y, "n"))),
        (and_(x, y), ("addGenConstrAnd", (z, [x, y], "n"))),
        (or_(x, y), ("addGenConstrOr", (z, [x, y], "n"))),
        (max_(x, y, constant=2), ("addGenConstrMax", (z, [x, y], 2, "n"))),
        (min_(x, y), ("addGenConstrMin", (z, [x, y], None, "n"))),
        (norm([x, y], 1), ("addGenConstrNorm", (z, [x, y], 1, "n"))),
    ]
    for g, want in cases:
        assert g._addAsConstr(r, z, name="n") == want


def test_general_constraints_through_add_constr(env):
    with Model(env=env) as m:
        x, y, z = (m.addVar(name=n) for n in "xyz")
        m.update()
        g = m.addConstr(z == max_(x, [y], constant=3), name="g")
        h = m.addConstr(z == norm([x, y], 2))
        m.update()
        assert m.getGenConstrMax(g) == (z, [x, y], 3.0)
        assert m.getGenConstrNorm(h) == (z, [x, y], 2.0)
        with pytest.raises(TavrixError, match="single var"):
            m.addConstr(2 * z == max_(x, y))
        with pytest.raises(TavrixError, match="right hand side"):
            m.addConstr(TempConstr(max_(x, y), "=", z))
