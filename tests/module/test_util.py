"""The shared helpers: number test, shape rules, index extraction and the
object-array comparison; plus the matrix classes' construction."""
import math

import numpy as np
import pytest

import tavrixpy
from tavrixpy import TavrixError, XRV


@pytest.mark.parametrize("value, expected", [
    (3, True), (2.5, True), (True, True), (np.float64(1.5), True), ("3.5", True), (" nan ", True),
    ("1e3", True), (b"7", True), (math.inf, True), (np.array(2.0), True),
    (10 ** 400, False), (1j, False), (None, False), ("x", False), ([1], False), (object(), False),
    (tavrixpy.LinExpr(2.0), False),
])
def test_isscalar(value, expected):
    assert tavrixpy._isscalar(value) is expected


@pytest.mark.parametrize("axis, ndim, expected", [
    (None, 3, [-1, -1, -1]), (1, 3, [0, -1, 1]), (-1, 3, [0, 1, -1]), ((0, 2), 3, [-1, 0, -1]),
    ((), 3, [0, 1, 2]), (None, 0, []), ((1, 1), 2, [0, -1]),
])
def test_axis_to_axeslist(axis, ndim, expected):
    assert tavrixpy._axis_to_axeslist(axis, ndim) == expected


@pytest.mark.parametrize("axis, ndim, exc", [([0, 1], 2, TypeError), (0, 0, IndexError), (5, 2, IndexError)])
def test_axis_to_axeslist_errors(axis, ndim, exc):
    with pytest.raises(exc):
        tavrixpy._axis_to_axeslist(axis, ndim)


@pytest.mark.parametrize("left, right, expected", [
    ((3,), (3,), ()), ((2, 3), (3,), (2,)), ((3,), (3, 4), (4,)), ((2, 3), (3, 4), (2, 4)),
    ([2, 3], [3, 4], [2, 4]),
])
def test_matmul_shape(left, right, expected):
    assert tavrixpy._matmul_shape(left, right) == expected


@pytest.mark.parametrize("left, right, msg", [
    ((2, 3), (4, 5), "Mismatching inner dimensions 3 vs. 4"),
    ((2, 2, 2), (2,), "Left operand has too many dimensions (3)"),
    ((), (2,), "Left operand has not enough dimensions (0)"),
    ((2,), (), "Right operand has not enough dimensions (0)"),
    ((2,), (2, 2, 2), "Right operand has too many dimensions (3)"),
])
def test_matmul_shape_errors(left, right, msg):
    assert tavrixpy._matmul_shape(left, right) is None
    with pytest.raises(ValueError) as e:
        tavrixpy._matmul_shape(left, right, do_raise=True)
    assert str(e.value) == msg


def test_broadcast_shapes():
    assert tavrixpy._broadcast_shapes((3, 1), (4,)) == (3, 4)
    assert tavrixpy._broadcast_shapes(5) == (5,)
    assert tavrixpy._broadcast_shapes((10 ** 6, 10 ** 6), (1,)) == (10 ** 6, 10 ** 6)   # no element memory
    with pytest.raises(ValueError):
        tavrixpy._broadcast_shapes((2,), (3,))
    with pytest.raises(TypeError):
        tavrixpy._broadcast_shapes(shape=(2,))


@pytest.fixture
def model(env):
    m = tavrixpy.Model("m", env)
    yield m
    m.dispose()


def objarr(*items):
    """An object array of `items`, built without numpy probing them."""
    a = np.empty(len(items), dtype=object)
    for i, item in enumerate(items):
        a[i] = item
    return a


def test_extract_varlike(model, env):
    Var, Constr = tavrixpy.Var, tavrixpy.Constr
    v = Var(model._cmodel, 4)
    assert tavrixpy._extract_varlike_cindex(v) == 4
    assert tavrixpy._extract_varlike_cindex(v, model) == 4
    assert tavrixpy._extract_varlike_cindex(Var(model._cmodel, -7), model) == 4   # removal pending
    for code in (-1, -2):
        with pytest.raises(TavrixError) as e:
            tavrixpy._extract_varlike_cindex(Var(model._cmodel, code))
        assert e.value.errno == XRV.ERROR_NOT_IN_MODEL and str(e.value) == "Variable not in model"
    other = tavrixpy.Model("o", env)
    foreign = Var(other._cmodel, 0)
    assert tavrixpy._extract_varlike_cindex(foreign) == 0
    with pytest.raises(TavrixError):
        tavrixpy._extract_varlike_cindex(foreign, model)
    other.dispose()
    assert tavrixpy._extract_varlike_cindex(tavrixpy.MVar(objarr(v)), model) == 4
    with pytest.raises(ValueError):
        tavrixpy._extract_varlike_cindex(tavrixpy.MVar(objarr(v, v)))
    class Named:
        def __str__(self):
            return "thing"
    with pytest.raises(TypeError) as e:
        tavrixpy._extract_varlike_cindex(Named())
    assert str(e.value) == "thing is not a variable"


def test_extract_constrlike(model):
    c = tavrixpy.Constr(model._cmodel, 2)
    q = tavrixpy.QConstr(model._cmodel, 1)
    assert tavrixpy._extract_constrlike_cindex(c, model) == 2
    assert tavrixpy._extract_constrlike_cindex(q) == 1
    assert tavrixpy._extract_constrlike_cindex(tavrixpy.MConstr(objarr(c))) == 2
    assert tavrixpy._extract_constrlike_cindex(tavrixpy.MQConstr(objarr(q))) == 1
    with pytest.raises(TavrixError) as e:
        tavrixpy._extract_constrlike_cindex(tavrixpy.Constr(model._cmodel, -1))
    assert str(e.value) == "Constraint not in model"
    with pytest.raises(TypeError) as e:
        tavrixpy._extract_constrlike_cindex(5)
    assert str(e.value) == "5 is not a constraint"


def test_all_refs_match():
    objs = [object() for _ in range(6)]
    a = np.array(objs, dtype=object).reshape(2, 3)
    assert tavrixpy._all_refs_match(a, a[:, :]) is True
    assert tavrixpy._all_refs_match(a, a.T) is False
    b = a.copy()
    b[1, 2] = object()
    assert tavrixpy._all_refs_match(a, b) is False
    equal = [float("1.5"), float("1.5")]              # equal but distinct objects
    assert tavrixpy._all_refs_match(np.array([equal[0]], dtype=object), np.array([equal[1]], dtype=object)) is False
    with pytest.raises(ValueError):
        tavrixpy._all_refs_match(np.empty(0, dtype=object), np.empty(0, dtype=object))


def test_simpleexpr_refuses_other_kinds():
    for arg in (None, [1], "x"):
        with pytest.raises(TavrixError) as e:
            tavrixpy._simpleexpr(arg)
        assert e.value.errno == -1 and str(e.value) == "Unable to convert argument to an expression"


def test_matrix_handles(model):
    Var = tavrixpy.Var
    vs = [Var(model._cmodel, i) for i in range(6)]
    x = tavrixpy.MVar.fromlist(vs)
    assert x.shape == (6,) and x.ndim == 1 and x.size == 6 and x._cmodel is model._cmodel
    assert x[2].item() is vs[2] and x[2].shape == ()
    def flat(nested):
        return [y for x in nested for y in (flat(x) if isinstance(x, list) else [x])]

    def same(got, want):
        return [id(g) for g in flat(got)] == [id(w) for w in flat(want)]
    assert same(x.reshape(2, 3, order="F").tolist(), [[vs[0], vs[2], vs[4]], [vs[1], vs[3], vs[5]]])
    assert x.reshape(2, 3).T.shape == (3, 2) and same(x.reshape((3, 2)).diagonal().tolist(), [vs[0], vs[3]])
    assert list(x._idxarr()) == list(range(6)) and x._idxarr().dtype == np.int32
    assert tavrixpy.MVar.fromvar(vs[1]).shape == () and tavrixpy.MVar(np.empty(0, dtype=object))._cmodel is None
    arr = objarr(*vs)
    copy = tavrixpy.MVar(arr)
    assert copy._vararr is not arr
    with pytest.raises(TypeError):
        hash(x)
    with pytest.raises(tavrixpy.TavrixError):
        x.LB                                               # no such variables in the model
    with pytest.raises(AttributeError):
        x._missing
    mc = tavrixpy.MConstr(objarr(tavrixpy.Constr(model._cmodel, 0)))
    assert mc._constrarr.shape == (1,) and mc._typename == "MConstr" and mc._typeenum == 2
    hash(mc)                                               # constraint handles hash by identity
    with pytest.raises(AssertionError):
        tavrixpy.MConstr([1, 2])


def test_matrix_handles_from_lists(model):
    vs = [tavrixpy.Var(model._cmodel, i) for i in range(2)]
    with pytest.raises(ValueError) as e:
        tavrixpy.MVar.fromlist([vs[0], 3])
    assert str(e.value) == "MVar.fromlist expects a list of Vars, '3' is not valid input"
    with pytest.warns(DeprecationWarning, match="use MVar.fromvar instead"):
        assert tavrixpy.MVar(vs[0]).shape == (1,)
