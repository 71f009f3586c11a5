"""Several objectives: Model.setObjectiveN, Model.getObjective and the
ObjN* attributes."""
import pytest

from tavrixpy import XRV, LinExpr, Model, TavrixError


def terms(le):
    return le.getConstant(), [(le.getVar(i).VarName, le.getCoeff(i)) for i in range(le.size())]


def test_set_and_read_back(m):
    x = m.addVar(name="x")
    y = m.addVar(name="y")
    m.update()
    m.setObjective(2 * x + 1)
    m.setObjectiveN(x + x + 3 * y + 4, 1, priority=2, weight=0.5, abstol=0.1, reltol=0.01, name="second")
    m.setObjectiveN(5.5, 3)
    assert m.NumObj == 0                     # waits for the update
    m.update()
    assert m.NumObj == 4
    assert terms(m.getObjective(1)) == (4.0, [("x", 2.0), ("y", 3.0)])
    assert terms(m.getObjective(3)) == (5.5, [])
    assert terms(m.getObjective(2)) == (0.0, [])      # created in between, empty
    # objective 0 is the primary objective
    assert terms(m.getObjective(0)) == terms(m.getObjective()) == (1.0, [("x", 2.0)])
    m.Params.ObjNumber = 1
    assert (m.ObjNPriority, m.ObjNWeight, m.ObjNAbsTol, m.ObjNRelTol, m.ObjNName, m.ObjNCon) == \
        (2, 0.5, 0.1, 0.01, "second", 4.0)
    assert m.getAttr("ObjN", m.getVars()) == [2.0, 3.0]
    m.Params.ObjNumber = 3
    assert m.getObjective(1) is not None and m.Params.ObjNumber == 3   # restored
    m.Params.ObjNumber = 0
    assert (m.ObjNPriority, m.ObjNWeight, m.ObjNAbsTol, m.ObjNRelTol, m.ObjNName) == (0, 1.0, 1e-6, 0.0, "")


def test_objective_zero_and_the_primary_objective(m):
    x = m.addVar(name="x")
    m.update()
    m.setObjectiveN(3 * x + 2, 0, priority=1)
    m.setObjectiveN(x, 1)
    m.update()
    assert (m.ObjCon, x.Obj) == (2.0, 3.0)
    m.setObjective(x + 7)
    m.update()
    m.Params.ObjNumber = 0
    assert (m.ObjNCon, x.ObjN, m.ObjNPriority) == (7.0, 1.0, 1)
    x.ObjN = 4.0
    m.update()
    assert x.Obj == 4.0


@pytest.mark.parametrize("expr, exc, errno, text", [
    ("quad", TavrixError, -1, "Objective must be linear for multi-objective model"),
    (None, TavrixError, -1, "Unable to convert argument to an expression"),
    ([1, 2], TavrixError, -1, "Unable to convert argument to an expression"),
])
def test_refused_expressions(m, expr, exc, errno, text):
    x = m.addVar()
    m.update()
    if expr == "quad":
        try:
            expr = x * x
        except TypeError:
            pytest.skip("quadratic expressions not built yet")
    with pytest.raises(exc) as e:
        m.setObjectiveN(expr, 1)
    assert (e.value.errno, e.value.message) == (errno, text)
    m.update()
    assert m.NumObj == 0


def test_variables_and_arguments_checked(env, m):
    x = m.addVar()
    m.update()
    with Model(env=env) as other:
        u = other.addVar()
        other.update()
        with pytest.raises(TavrixError) as e:
            m.setObjectiveN(x + u, 1)
        assert (e.value.errno, e.value.message) == (XRV.ERROR_NOT_IN_MODEL, "Variable not in model")
    m.setParam("UpdateMode", 0)
    m.update()
    y = m.addVar()
    with pytest.raises(TavrixError, match="Variable not in model"):
        m.setObjectiveN(y, 1)
    m.update()
    m.setObjectiveN(y, 1)
    for kwargs in [dict(index=-1), dict(index=1, abstol=-1.0), dict(index=1, weight=float("nan"))]:
        with pytest.raises(TavrixError):
            m.setObjectiveN(x, **kwargs)
    with pytest.raises(AttributeError):
        m.setObjectiveN(x, 1, name=None)
    with pytest.raises(TypeError):
        m.setObjectiveN(x, 1.5)
    m.update()
    assert m.NumObj == 2


def test_get_objective_with_a_bad_index_restores_the_selector(m):
    x = m.addVar()
    m.setObjectiveN(x, 1)
    m.update()
    m.Params.ObjNumber = 1
    with pytest.raises(AttributeError):
        m.getObjective(5)                      # no objective 5
    assert m.Params.ObjNumber == 1
    with pytest.raises(TavrixError):
        m.getObjective(-1)                     # the parameter refuses it
    assert m.Params.ObjNumber == 1


def test_plain_model_objective(m):
    x = m.addVar(name="x")
    y = m.addVar(name="y")
    m.setObjective(2 * x + 0 * y + 3)
    m.update()
    le = m.getObjective()
    assert type(le) is LinExpr and terms(le) == (3.0, [("x", 2.0)])
    m.setObjective(0)
    m.update()
    assert terms(m.getObjective()) == (0.0, [])
