"""Single coefficients, columns and rows: Model.getCoeff, Model.chgCoeff,
Model.getCol, Model.getRow, Model.getQCRow."""
import pytest

from tavrixpy import XRV, Column, Model, TavrixError

NOT_IN_MODEL = XRV.ERROR_NOT_IN_MODEL


@pytest.fixture
def lp(m):
    """max 3x + 2y  s.t.  c1: x + y <= 4,  c2: x + 3y <= 6  (optimum x=4, y=0, 12)."""
    x = m.addVar(name="x")
    y = m.addVar(name="y")
    c1 = m.addConstr(x + y <= 4, name="c1")
    c2 = m.addConstr(x + 3 * y <= 6, name="c2")
    m.setObjective(3 * x + 2 * y, XRV.MAXIMIZE)
    m.update()
    return x, y, c1, c2


def test_get_and_change_coefficient_between_solves(m, lp):
    x, y, c1, c2 = lp
    assert m.getCoeff(c2, y) == 3.0 and m.getCoeff(c1, x) == 1.0
    m.optimize()
    assert m.ObjVal == pytest.approx(12.0)
    # c1: 2x + y <= 4 moves the optimum to the intersection (1.2, 1.6): 6.8
    m.chgCoeff(c1, x, 2.0)
    assert m.getCoeff(c1, x) == 1.0          # a change waits for the update
    m.optimize()
    assert m.getCoeff(c1, x) == 2.0
    assert m.ObjVal == pytest.approx(6.8)
    assert (x.X, y.X) == pytest.approx((1.2, 1.6))
    # a new entry, and an entry set to zero
    z = m.addVar(obj=1.0, ub=5, name="z")
    m.update()
    assert m.getCoeff(c1, z) == 0.0
    m.chgCoeff(c2, z, 1.0)
    m.chgCoeff(c1, y, 0.0)
    m.update()
    assert [m.getCoeff(c2, z), m.getCoeff(c1, y)] == [1.0, 0.0]
    assert m.getRow(c1).size() == 1
    # a column numbered under UpdateMode 1 but not counted by an update yet
    w = m.addVar()
    m.chgCoeff(c1, w, 5.0)
    m.chgCoeff(c1, w, 6.0)                   # the last change counts
    m.update()
    assert m.getCoeff(c1, w) == 6.0


def test_change_refusals_change_nothing(env, m, lp):
    x, y, c1, c2 = lp
    with Model(env=env) as other:
        u = other.addVar()
        d = other.addConstr(u <= 1)
        other.update()
        cases = [
            ((c1, u, 1.0), TavrixError, "Variable not in model"),
            ((d, x, 1.0), TavrixError, "Constraint not in model"),
            ((c1, "x", 1.0), TypeError, "x is not a variable"),
            ((x, x, 1.0), TypeError, "is not a constraint"),
            ((c1, x, "a"), TypeError, "must be real number, not str"),
            ((c1, x, "2"), TypeError, "must be real number, not str"),   # as setAttr and addVar
            ((c1, x, float("nan")), TavrixError, None),
        ]
        for args, exc, text in cases:
            with pytest.raises(exc) as e:
                m.chgCoeff(*args)
            if text:
                assert text in str(e.value)
    m.update()
    assert m.getCoeff(c1, x) == 1.0
    m.remove(y)
    m.update()
    with pytest.raises(TavrixError) as e:
        m.chgCoeff(c1, y, 1.0)
    assert e.value.errno == NOT_IN_MODEL


def test_getcoeff_index_rules(env, m, lp):
    x, y, c1, c2 = lp
    fresh = m.addVar()                       # numbered under UpdateMode 1, not yet counted
    for args, text in [((c1, fresh), "Variable not in model")]:
        with pytest.raises(TavrixError) as e:
            m.getCoeff(*args)
        assert (e.value.errno, e.value.message) == (NOT_IN_MODEL, text)
    # the indices come from __cindex__(), the variable's first: what has
    # none fails at that lookup
    for args, text in [((c1, "x"), "'str' object has no attribute '__cindex__'"),
                       (("c1", x), "'str' object has no attribute '__cindex__'"),
                       ((c1, 5), "'int' object has no attribute '__cindex__'"),
                       ((5, 1.5), "'float' object has no attribute '__cindex__'")]:
        with pytest.raises(AttributeError, match=text):
            m.getCoeff(*args)
    m.update()
    assert m.getCoeff(c1, fresh) == 0.0
    with Model(env=env) as other:
        u = other.addVar()
        d = other.addConstr(u <= 1)
        other.update()
        # the positions exist in this model, but the handles are not its own
        with pytest.raises(TavrixError, match="Variable not in model"):
            m.getCoeff(c1, u)
        with pytest.raises(TavrixError, match="Constraint not in model"):
            m.getCoeff(d, x)
    # a pending removal still reads at the former index
    m.remove(c2)
    assert m.getCoeff(c2, y) == 3.0
    m.update()
    with pytest.raises(TavrixError, match="Constraint not in model"):
        m.getCoeff(c2, y)


def test_rows_read_back_as_added(m, lp):
    x, y, c1, c2 = lp
    row = m.getRow(c2)
    assert row.getConstant() == 0.0
    assert [(row.getVar(i), row.getCoeff(i)) for i in range(row.size())] == [(x, 1.0), (y, 3.0)]
    assert row.getVar(0) is m.getVars()[0]
    empty = m.addConstr(0 * x <= 5)
    m.update()
    assert m.getRow(empty).size() == 0
    assert m.getRow(empty).getConstant() == 0.0


def test_row_and_column_refusals(env, m, lp):
    x, y, c1, c2 = lp
    pending = m.addConstr(x <= 1)
    m.setParam("UpdateMode", 0)
    m.update()
    waiting = m.addConstr(x <= 2)
    with pytest.raises(TavrixError, match="Constraint not in model"):
        m.getRow(waiting)
    with pytest.raises(TypeError, match="is not a constraint"):
        m.getRow(x)
    with pytest.raises(TavrixError, match="Variable not in model"):
        m.getCol(m.addVar())
    with Model(env=env) as other:
        d = other.addConstr(other.addVar() <= 1)
        other.update()
        with pytest.raises(TavrixError, match="Constraint not in model"):
            m.getRow(d)
    assert pending is not None


def test_after_dispose(m, lp):
    x, y, c1, c2 = lp
    m.dispose()
    with pytest.raises(TavrixError, match="Variable not in model"):
        m.getCol(x)
    with pytest.raises(TavrixError, match="Constraint not in model"):
        m.getRow(c1)
    with pytest.raises(TavrixError, match="Variable not in model"):
        m.chgCoeff(c1, x, 1.0)


def test_column_read_back_and_given_to_addvar(m, lp):
    x, y, c1, c2 = lp
    col = m.getCol(y)
    assert isinstance(col, Column)
    assert [(col.getConstr(i), col.getCoeff(i)) for i in range(col.size())] == [(c1, 1.0), (c2, 3.0)]
    # a new variable with y's column and a better objective takes y's place
    z = m.addVar(obj=2.5, column=col, name="z")
    m.optimize()
    assert m.getCol(z).size() == 2
    assert m.getCoeff(c2, z) == 3.0
    # max 3x + 2y + 2.5z, x + y + z <= 4, x + 3y + 3z <= 6: x = 4 still wins
    assert m.ObjVal == pytest.approx(12.0)
    v = m.addVar()
    m.update()
    assert m.getCol(v).size() == 0
