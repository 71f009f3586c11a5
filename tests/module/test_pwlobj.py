"""Piecewise-linear objective terms: Model.setPWLObj and Model.getPWLObj."""
import numpy as np
import pytest

from tavrixpy import XRV, Model, TavrixError


def test_set_and_read_back(m):
    v = m.addVar(name="v")
    w = m.addVar(name="w")
    m.update()
    m.setPWLObj(v, [1, 2, 3], [1, 2, 4])
    m.setPWLObj(w, np.array([0.0, 1.0]), (2.0, 2.5))
    assert m.getPWLObj(v) == []                # waits for the update
    m.update()
    pts = m.getPWLObj(v)
    assert pts == [(1.0, 1.0), (2.0, 2.0), (3.0, 4.0)]
    assert all(type(a) is float and type(b) is float for a, b in pts)
    assert m.getPWLObj(w) == [(0.0, 2.0), (1.0, 2.5)]
    assert m.NumPWLObjVars == 2
    assert (v.PWLObjCvx, w.PWLObjCvx) == (1, 1)
    m.setPWLObj(v, [], [])                     # no points: no term
    m.setPWLObj(w, [0, 1, 2], [0, 1, 0])
    m.update()
    assert m.getPWLObj(v) == [] and w.PWLObjCvx == 0 and m.NumPWLObjVars == 1


@pytest.mark.parametrize("x, y, errno, text", [
    ([1, 2], [1], -1, "Arguments x and y must have the same length"),
    ([2, 1, 3], [0, 0, 0], XRV.ERROR_INVALID_PIECEWISE_OBJ, "non-decreasing"),
    ([1, 2], [0, float("nan")], XRV.ERROR_INVALID_PIECEWISE_OBJ, "finite"),
    ([0, 0, 1], [0, 1, 2], XRV.ERROR_INVALID_PIECEWISE_OBJ, "jumps"),
    ([0, 1, 1, 1, 2], [0, 1, 2, 3, 4], XRV.ERROR_INVALID_PIECEWISE_OBJ, "more than two"),
])
def test_refused_breakpoints(m, x, y, errno, text):
    v = m.addVar()
    m.update()
    with pytest.raises(TavrixError) as e:
        m.setPWLObj(v, x, y)
    assert e.value.errno == errno and text in e.value.message
    m.update()
    assert m.getPWLObj(v) == []


def test_variable_checks(env, m):
    v = m.addVar()
    with pytest.raises(TavrixError) as e:
        m.setPWLObj("v", [1], [1])
    assert (e.value.errno, e.value.message) == (-1, "First argument must be a Var")
    with pytest.raises(TavrixError, match="First argument must be a Var"):
        m.getPWLObj(None)
    # numbered under UpdateMode 1, but not counted until the update
    m.setPWLObj(v, [0, 1], [0, 1])
    with pytest.raises(TavrixError, match="Variable not in model"):
        m.getPWLObj(v)
    m.update()
    assert len(m.getPWLObj(v)) == 2
    with Model(env=env) as other:
        u = other.addVar()
        other.update()
        with pytest.raises(TavrixError, match="Variable not in model"):
            m.setPWLObj(u, [0, 1], [0, 1])
        with pytest.raises(TavrixError, match="Variable not in model"):
            m.getPWLObj(u)
    with pytest.raises(TypeError):
        m.setPWLObj(v, [0, None], [0, 1])


def test_removed_variable_loses_its_term(m):
    a = m.addVar()
    b = m.addVar()
    m.update()
    m.setPWLObj(b, [0, 1], [3, 4])
    m.update()
    m.remove(a)
    assert m.getPWLObj(b) == [(0.0, 3.0), (1.0, 4.0)]
    m.update()
    assert m.getPWLObj(b) == [(0.0, 3.0), (1.0, 4.0)] and b._colno == 0
