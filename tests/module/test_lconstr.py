"""Model.addLConstr: the fast linear constraint builder."""
import pytest

from tavrixpy import XRV, Model, TavrixError

INVALID = "Invalid argument to Model.addLConstr"


@pytest.fixture
def xy(m):
    x = m.addVar(name="x")
    y = m.addVar(name="y")
    m.update()
    return x, y


def row_of(m, c):
    """(terms by variable name, sense, rhs) of a linear row after the update."""
    m.update()
    row = m.getRow(c)
    terms = {}
    for i in range(row.size()):
        terms[row.getVar(i).VarName] = terms.get(row.getVar(i).VarName, 0.0) + row.getCoeff(i)
    return terms, c.Sense, c.RHS


@pytest.mark.parametrize("build, terms, sense, rhs", [
    (lambda x, y: (x + y <= 1,), {"x": 1.0, "y": 1.0}, "<", 1.0),
    (lambda x, y: (2 * x + 3, ">=", y + 1), {"x": 2.0, "y": -1.0}, ">", -2.0),
    (lambda x, y: (x, "<", y), {"x": 1.0, "y": -1.0}, "<", 0.0),
    (lambda x, y: (5, "<", x), {"x": -1.0}, "<", -5.0),
    (lambda x, y: (x + x, "=", 4), {"x": 2.0}, "=", 4.0),
    (lambda x, y: (x, "<=", 1), {"x": 1.0}, "<", 1.0),
    (lambda x, y: (x + 2 * y >= x - 3,), {"y": 2.0}, ">", -3.0),
    (lambda x, y: (3.0, "<", 5.0), {}, "<", 2.0),
    (lambda x, y: (True,), {}, "<", 0.0),
    (lambda x, y: (False,), {}, "<", -1.0),
])
def test_forms(m, xy, build, terms, sense, rhs):
    c = m.addLConstr(*build(*xy))
    assert row_of(m, c) == (terms, sense, rhs)


def test_names_and_the_sense_name_clash(m, xy):
    x, y = xy
    c1 = m.addLConstr(x + y <= 1, "c1")
    c2 = m.addLConstr(x + y <= 1, name="c2")
    m.update()
    assert (c1.ConstrName, c2.ConstrName) == ("c1", "c2")
    with pytest.raises(TavrixError) as e:
        m.addLConstr(x + y <= 1, "c1", name="c3")
    assert (e.value.errno, e.value.message) == (0, INVALID)
    assert "Invalid sense or name" in str(e.value.__context__)
    m.update()
    assert m.NumConstrs == 2


@pytest.mark.parametrize("args", [
    lambda x, y: (x + y <= 1, XRV.LESS_EQUAL, 1),        # right side beside a comparison
    lambda x, y: (x, "", 1),                             # empty sense
    lambda x, y: (x, None, 1),                           # no sense
    lambda x, y: (True, None, 1),
    lambda x, y: (1.0,),
    lambda x, y: (x, "<", [1, 2]),                       # no range form
    lambda x, y: (x, "<", "abc"),
    lambda x, y: (x, "!", 1),                            # a sense the library refuses
])
def test_refusals_add_nothing(m, xy, args):
    x, y = xy
    with pytest.raises(TavrixError) as e:
        m.addLConstr(*args(x, y))
    assert (e.value.errno, e.value.message) == (0, INVALID)
    m.update()
    assert m.NumConstrs == 0 and m.getConstrs() == []


NAN = float("nan")


@pytest.mark.parametrize("args, side", [
    (lambda x, y: (x + y, "<", NAN), "right"),
    (lambda x, y: (x, ">", NAN), "right"),
    (lambda x, y: (x + y <= NAN,), "right"),
    (lambda x, y: (NAN, "=", x), "left"),
])
def test_a_nan_side_follows_the_error_rule(m, xy, args, side):
    """A NaN side fails like every other argument after the set-up:
    errno 0 with the general text, the error that names the side and the
    NaN attached as the context; nothing is added."""
    with pytest.raises(TavrixError) as e:
        m.addLConstr(*args(*xy))
    assert (e.value.errno, e.value.message) == (0, INVALID)
    cause = e.value.__context__
    assert isinstance(cause, TavrixError) and cause.errno == XRV.ERROR_INVALID_ARGUMENT
    assert cause.message == f"Invalid {side}-hand side of Model.addLConstr: NaN"
    m.update()
    assert m.NumConstrs == 0


def test_variables_must_belong_to_the_model(env, m, xy):
    x, y = xy
    with Model(env=env) as other:
        z = other.addVar()
        other.update()
        for args in [(x + z <= 1,), (x, "<", z), (z, ">", 0)]:
            with pytest.raises(TavrixError) as e:
                m.addLConstr(*args)
            assert e.value.message == INVALID
            assert e.value.__context__.errno == XRV.ERROR_NOT_IN_MODEL
    m.setParam("UpdateMode", 0)
    m.update()
    fresh = m.addVar()
    with pytest.raises(TavrixError):
        m.addLConstr(fresh, "<", 1)
    removed = y
    m.remove(removed)
    m.update()
    with pytest.raises(TavrixError):
        m.addLConstr(removed, "<", 1)
    m.update()
    assert m.NumConstrs == 0


def test_handle_index_follows_update_mode(m, xy):
    x, _ = xy
    c = m.addLConstr(x <= 1)
    assert c._rowno == 0
    m.update()
    m.setParam("UpdateMode", 0)
    c = m.addLConstr(x <= 2)
    assert c._rowno == -1
    m.update()
    assert c._rowno == 1


def test_solved_model(m):
    # max x + y  s.t.  x + 2y <= 4,  3x + y <= 6 : optimum at (1.6, 1.2), 2.8
    x = m.addVar(name="x")
    y = m.addVar(name="y")
    m.addLConstr(x + 2 * y, XRV.LESS_EQUAL, 4)
    m.addLConstr(3 * x + y <= 6)
    m.setObjective(x + y, XRV.MAXIMIZE)
    m.optimize()
    assert m.ObjVal == pytest.approx(2.8)
    assert (x.X, y.X) == pytest.approx((1.6, 1.2))
