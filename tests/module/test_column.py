"""Column: construction, editing, normalisation, text, and a column handed to
Model.addVar in a model that is then solved."""
import pytest

import tavrixpy
from tavrixpy import Column, Model, TavrixError, XRV

INVALID = 10003


@pytest.fixture
def m(env):
    model = Model(env=env)
    yield model
    model.dispose()


@pytest.fixture
def cons(m):
    """Three named constraints c0, c1, c2 and a variable x."""
    x = m.addVar(name="x")
    cs = [m.addConstr(x <= i + 1, name="c%d" % i) for i in range(3)]
    m.update()
    return cs, x


def pairs(col):
    return [(col.getCoeff(i), col.getConstr(i)) for i in range(col.size())]


def raises_invalid(msg, fn, *args):
    with pytest.raises(TavrixError) as info:
        fn(*args)
    assert info.value.errno == INVALID and str(info.value) == msg


def test_construction_forms(cons):
    (c0, c1, _), _ = cons
    for col in (Column(), Column(None, None), Column([], []), Column(coeffs=[], constrs=())):
        assert col.size() == 0 and repr(col) == "<tavrix.Column: >"
    assert pairs(Column(2, c0)) == [(2.0, c0)] and type(Column(2, c0).getCoeff(0)) is float
    assert pairs(Column([1, "2"], (c0, c1))) == [(1.0, c0), (2.0, c1)]


def test_construction_errors(cons):
    (c0, _, _), x = cons
    raises_invalid("Array lengths don't match", Column, [1.0, 2.0], [c0])
    raises_invalid("Only linear constraints allowed", Column, [1.0], [x])
    raises_invalid("No constructor available for Column(<class 'float'>, <class 'list'>)", Column, 1.0, [c0])
    raises_invalid("No constructor available for Column(<class 'int'>, <class 'NoneType'>)", Column, 1, None)
    with pytest.raises(TypeError):
        Column([1.0], c0)  # the single-term form: float() of a list
    with pytest.raises(TypeError):
        Column((c for c in [1.0]), [c0])  # a generator has no length
    with pytest.raises(ValueError):
        Column(["a"], [c0])


def test_add_terms(cons):
    (c0, c1, c2), x = cons
    col = Column(1, c0)
    col.addTerms(2, c1)
    col.addTerms([3, 4], [c2, c0])
    col.addTerms([], [])
    assert pairs(col) == [(1.0, c0), (2.0, c1), (3.0, c2), (4.0, c0)]
    for args, msg in [(([1.0, 2.0], [c0]), "Array lengths don't match"),
                      (([1.0], [x]), "Second argument should be a list of Constr"),
                      ((1.0, 5), "Unsupported data type (<class 'int'>) for constraint argument"),
                      ((None, None), "Unsupported data type (<class 'NoneType'>) for constraint argument")]:
        raises_invalid(msg, col.addTerms, *args)
    with pytest.raises(ValueError):
        col.addTerms(["x"], [c0])
    assert col.size() == 4


def test_normalize_remove_clear_copy(cons):
    (c0, c1, c2), _ = cons
    col = Column([1.0, 2.0, -1.0, 0.0, 1.5], [c0, c1, c0, c2, c1])
    col._normalize()
    assert pairs(col) == [(3.5, c1)]
    col = Column([1, 2, 3, 4], [c0, c1, c0, c2])
    copy = col.copy()
    col.remove(-1)
    assert pairs(col) == [(1.0, c0), (2.0, c1), (3.0, c0)]
    col.remove(c0)
    assert pairs(col) == [(2.0, c1)]
    for which in ("c0", 1.5, None):
        col.remove(which)
    assert pairs(col) == [(2.0, c1)]
    with pytest.raises(IndexError):
        col.remove(5)
    col.clear()
    assert col.size() == 0
    copy.addTerms(9, c2)
    assert copy.size() == 5 and copy.getConstr(0) is c0 and copy.getCoeff(-1) == 9.0


def test_text(cons, m):
    (c0, c1, _), x = cons
    assert repr(Column([1.0, 2.5], [c0, c1])) == "<tavrix.Column: 1.0 c0 2.5 c1 >"
    m.setParam("UpdateMode", 0)
    pending = m.addConstr(x <= 9, name="later")
    with pytest.raises(TavrixError, match="not yet been added"):
        repr(Column(1, pending))  # its name cannot be read before the update


def test_column_given_to_add_var_is_normalised_and_solved(m):
    # max x + 2y + 3z subject to c0: x + y + z <= 4 and c1: x + 3y + 2z <= 9,
    # with z added through its column.  z's two terms in c0 merge into 1.
    x = m.addVar(name="x", obj=1.0)
    y = m.addVar(name="y", obj=2.0)
    c0 = m.addConstr(x + y <= 4, name="c0")
    c1 = m.addConstr(x + 3 * y <= 9, name="c1")
    m.update()
    col = Column([0.5, 2.0, 0.5], [c0, c1, c0])
    z = m.addVar(obj=3.0, column=col, name="z")
    assert pairs(col) == [(1.0, c0), (2.0, c1)]  # the caller's column, normalised in place
    m.ModelSense = XRV.MAXIMIZE
    m.optimize()
    assert m.getCoeff(c0, z) == 1.0 and m.getCoeff(c1, z) == 2.0
    # z earns 3 per unit of c0, more than x (1) or y (2), and z = 4 leaves
    # c1 slack (8 <= 9): the optimum is 12 at (0, 0, 4).
    assert m.ObjVal == pytest.approx(12.0)
    assert (x.X, y.X, z.X) == (pytest.approx(0.0), pytest.approx(0.0), pytest.approx(4.0))


@pytest.mark.parametrize("kwargs, exc", [
    # The column comes first: its constraint awaiting the update is reported
    # whatever else is wrong.
    (dict(pending=True, vtype=""), TavrixError),
    (dict(pending=True, name=None), TavrixError),
    (dict(pending=True, lb="x"), TavrixError),
    # Then the type, the name and the numbers, in this order.
    (dict(vtype="", name=None), IndexError),
    (dict(name=None, lb="x"), AttributeError),
    (dict(obj=None), TypeError),
])
def test_add_var_takes_its_arguments_in_order(m, kwargs, exc):
    x = m.addVar(name="x")
    c0 = m.addConstr(x <= 1, name="c0")
    m.update()
    m.setParam("UpdateMode", 0)
    later = m.addConstr(x <= 2, name="later")
    col = Column([1.0, 2.0, 5.0], [c0, c0, later if kwargs.pop("pending", False) else c0])
    with pytest.raises(exc) as info:
        m.addVar(column=col, **kwargs)
    if exc is TavrixError:
        assert (info.value.errno, info.value.message) == (XRV.ERROR_NOT_IN_MODEL, "Constraint not in model")
    # The caller's column is normalised before anything is refused.
    assert pairs(col)[0] == ((3.0, c0) if exc is TavrixError else (8.0, c0))
    m.update()
    assert m.NumVars == 1
