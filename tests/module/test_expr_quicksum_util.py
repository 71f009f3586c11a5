"""quicksum, and the shared helpers _isscalar, _simpleexpr and the shape rules."""
import pytest

import tavrixpy
from tavrixpy import LinExpr, TavrixError, quicksum
from test_linexpr import NVar, chained, terms


@pytest.fixture
def xyz():
    return NVar(0, "x", 2.0), NVar(1, "y", 3.0), NVar(2, "z", 5.0)


# ---- quicksum -----------------------------------------------------------------------------
def test_quicksum_of_numbers_variables_and_expressions(xyz):
    x, y, z = xyz
    assert str(quicksum([])) == "0.0" and type(quicksum([])) is LinExpr
    r = quicksum([1, 2.5])
    assert r.size() == 0 and r.getConstant() == 3.5
    assert terms(quicksum([x, x])) == [(1.0, x), (1.0, x)]
    r = quicksum((v for v in [x, 2 * y, LinExpr([3.0], [z]), 4, 0.5]))
    assert terms(r) == [(1.0, x), (2.0, y), (3.0, z)] and r.getConstant() == 4.5
    r = quicksum(list=(chained(x, 300), y))
    assert r.size() == 301 and r.getVar(300) is y
    assert terms(quicksum({x: 1, y: 2})) == [(1.0, x), (1.0, y)]  # a dict gives its keys


def test_quicksum_errors(xyz):
    x, _, _ = xyz
    with pytest.raises(TypeError):
        quicksum(5)
    with pytest.raises(TypeError):
        quicksum([x, None])
    with pytest.raises(TypeError):
        quicksum([x, "abc"])


def test_quicksum_hands_over_to_another_expression_type(xyz, monkeypatch):
    x, y, _ = xyz

    class Other:
        def __init__(self):
            self.log = []

        def __radd__(self, left):
            self.log.append(("radd", left.size()))
            return self

        def __iadd__(self, term):
            self.log.append(("iadd", term))
            return self

    o = Other()
    assert quicksum([x, o, y, 3]) is o
    assert o.log == [("radd", 1), ("iadd", y), ("iadd", 3)]


def test_quicksum_of_containers(xyz, monkeypatch):
    x, y, _ = xyz

    class tupledict(dict):
        pass

    class MVar:
        def sum(self, axis=None):
            return ("sum", axis)

    monkeypatch.setattr(tavrixpy, "tupledict", tupledict, raising=False)
    monkeypatch.setattr(tavrixpy, "MVar", MVar, raising=False)
    with pytest.warns(DeprecationWarning, match=r"Calling quicksum on a tupledict is deprecated, use \.sum\(\) instead\."):
        r = quicksum(tupledict({(1,): x, (2,): y}))
    assert terms(r) == [(1.0, x), (1.0, y)]
    assert quicksum(MVar()) == ("sum", 0)


# ---- _isscalar (the number cases are in test_util.py) ------------------------------------
def test_isscalar_numpy_and_handles(xyz):
    import numpy as np
    assert tavrixpy._isscalar(np.float64(1.5)) and tavrixpy._isscalar(np.int32(2))
    assert not tavrixpy._isscalar(np.array([1.0, 2.0]))
    assert not tavrixpy._isscalar(xyz[0])


# ---- _simpleexpr ----------------------------------------------------------------------------
def test_simpleexpr(xyz):
    x, y, _ = xyz
    r = tavrixpy._simpleexpr(3)
    assert type(r) is LinExpr and r.getConstant() == 3.0 and r.size() == 0
    assert terms(tavrixpy._simpleexpr(x)) == [(1.0, x)]
    e = LinExpr([1, 2, 0], [x, x, y])
    r = tavrixpy._simpleexpr(e)
    assert terms(r) == [(3.0, x)] and e.size() == 3  # the argument keeps its terms
    for bad in (None, [x], x <= 1):
        with pytest.raises(TavrixError) as info:
            tavrixpy._simpleexpr(bad)
        assert info.value.errno == -1
        assert str(info.value) == "Unable to convert argument to an expression"
