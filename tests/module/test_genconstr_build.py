"""General constraints: every builder, read back; argument errors; removal,
names and the function-constraint settings."""
import math

import pytest

import tavrixpy
from tavrixpy import XRV, TavrixError


@pytest.fixture
def m(env):
    model = tavrixpy.Model(env=env)
    yield model
    model.dispose()


@pytest.fixture
def xs(m):
    """Five continuous variables, a binary one, all numbered."""
    v = [m.addVar(lb=-5, ub=5, name=f"x{i}") for i in range(5)]
    b = m.addVar(vtype=XRV.BINARY, name="b")
    m.update()
    return v + [b]


# kind code, builder call, reader, expected read-back (in terms of the
# variables' positions in `xs`)
def _cases(x):
    x0, x1, x2, x3, x4, b = x
    return [
        (XRV.GENCONSTR_MAX, lambda m: m.addGenConstrMax(x0, [x1, 3, x2, 7.5], constant=5),
         "getGenConstrMax", (x0, [x1, x2], 7.5)),
        (XRV.GENCONSTR_MIN, lambda m: m.addGenConstrMin(x0, [x1, 3, x2, 7.5], constant=5),
         "getGenConstrMin", (x0, [x1, x2], 3.0)),
        (XRV.GENCONSTR_MAX, lambda m: m.addGenConstrMax(x0, [x1]),
         "getGenConstrMax", (x0, [x1], -1e100)),
        (XRV.GENCONSTR_MIN, lambda m: m.addGenConstrMin(x0, tavrixpy.tupledict({1: x2, 0: x1})),
         "getGenConstrMin", (x0, [x2, x1], 1e100)),
        (XRV.GENCONSTR_ABS, lambda m: m.addGenConstrAbs(x0, x1), "getGenConstrAbs", (x0, x1)),
        (XRV.GENCONSTR_AND, lambda m: m.addGenConstrAnd(b, [b, b]), "getGenConstrAnd", (b, [b, b])),
        (XRV.GENCONSTR_OR, lambda m: m.addGenConstrOr(b, []), "getGenConstrOr", (b, [])),
        (XRV.GENCONSTR_NORM, lambda m: m.addGenConstrNorm(x0, [x1, x2], 2),
         "getGenConstrNorm", (x0, [x1, x2], 2.0)),
        (XRV.GENCONSTR_NORM, lambda m: m.addGenConstrNorm(x0, (x1, x2), float("inf")),
         "getGenConstrNorm", (x0, [x1, x2], math.inf)),
        (XRV.GENCONSTR_PWL, lambda m: m.addGenConstrPWL(x0, x1, [0, 1, 1, 2], [1.5, 0, 2, 3]),
         "getGenConstrPWL", (x0, x1, [0.0, 1.0, 1.0, 2.0], [1.5, 0.0, 2.0, 3.0])),
        (XRV.GENCONSTR_POLY, lambda m: m.addGenConstrPoly(x0, x1, [2, 1.5, 0, 1]),
         "getGenConstrPoly", (x0, x1, [2.0, 1.5, 0.0, 1.0])),
        (XRV.GENCONSTR_EXP, lambda m: m.addGenConstrExp(x0, x1), "getGenConstrExp", (x0, x1)),
        (XRV.GENCONSTR_EXPA, lambda m: m.addGenConstrExpA(x0, x1, 3), "getGenConstrExpA", (x0, x1, 3.0)),
        (XRV.GENCONSTR_LOG, lambda m: m.addGenConstrLog(x0, x1), "getGenConstrLog", (x0, x1)),
        (XRV.GENCONSTR_LOGA, lambda m: m.addGenConstrLogA(x0, x1, 10), "getGenConstrLogA", (x0, x1, 10.0)),
        (XRV.GENCONSTR_POW, lambda m: m.addGenConstrPow(x0, x1, 2.5), "getGenConstrPow", (x0, x1, 2.5)),
        (XRV.GENCONSTR_SIN, lambda m: m.addGenConstrSin(x0, x1), "getGenConstrSin", (x0, x1)),
        (XRV.GENCONSTR_COS, lambda m: m.addGenConstrCos(x0, x1), "getGenConstrCos", (x0, x1)),
        (XRV.GENCONSTR_TAN, lambda m: m.addGenConstrTan(x0, x1), "getGenConstrTan", (x0, x1)),
        (XRV.GENCONSTR_LOGISTIC, lambda m: m.addGenConstrLogistic(x0, x1),
         "getGenConstrLogistic", (x0, x1)),
    ]


def _same(got, want):
    assert len(got) == len(want)
    for g, w in zip(got, want):
        if isinstance(w, list):
            assert len(g) == len(w) and all(a is b or a == b for a, b in zip(g, w)), (got, want)
        elif isinstance(w, float):
            assert type(g) is float and g == w
        else:
            assert g is w  # the model's own handles


def test_every_kind_reads_back(m, xs):
    cases = _cases(xs)
    handles = []
    for kind, build, reader, want in cases:
        g = build(m)
        assert g._genconstrno == -1
        with pytest.raises(TavrixError) as e:
            getattr(m, reader)(g)
        assert e.value.errno == XRV.ERROR_NOT_IN_MODEL
        assert str(e.value) == "general constraint not in model"
        handles.append(g)
    assert m.getGenConstrs() == []
    m.update()
    assert m.NumGenConstrs == len(cases)
    assert m.getGenConstrs() == handles
    for g, (kind, _, reader, want) in zip(handles, cases):
        assert g.GenConstrType == kind
        _same(getattr(m, reader)(g), want)


def test_indicator_forms_read_back(m, xs):
    x, y, w, _, _, b = xs
    g1 = m.addConstr((b == 1) >> (x + 2 * y + 1 <= w + 4))
    g2 = m.addGenConstrIndicator(b, False, x + x, XRV.GREATER_EQUAL, 2.0, name="c2")
    g3 = m.addGenConstrIndicator(b, True, 5, XRV.EQUAL, 7)
    g4 = m.addGenConstrIndicator(b, 1, y == 2 * x - 1, name="c4")
    m.update()
    bv, val, expr, sense, rhs = m.getGenConstrIndicator(g1)
    assert bv is b and type(val) is int and val == 1 and sense == "<" and rhs == 3.0
    assert [expr.getVar(i) for i in range(expr.size())] == [x, y, w]
    assert [expr.getCoeff(i) for i in range(expr.size())] == [1.0, 2.0, -1.0]
    assert expr.getConstant() == 0.0
    # The repeated variable is merged before the library call.
    _, val, expr, sense, rhs = m.getGenConstrIndicator(g2)
    assert (val, sense, rhs, expr.size(), expr.getCoeff(0)) == (0, ">", 2.0, 1, 2.0)
    # A number as the left side: no terms, the number moves right.
    _, _, expr, sense, rhs = m.getGenConstrIndicator(g3)
    assert (expr.size(), sense, rhs) == (0, "=", 2.0)
    _, _, expr, sense, rhs = m.getGenConstrIndicator(g4)
    assert (sense, rhs) == ("=", -1.0)
    assert g2.GenConstrName == "c2" and g4.GenConstrName == "c4" and g1.GenConstrName == ""


@pytest.mark.parametrize("vars_, constant, want", [
    ([3, 7.5], 5, 7.5),              # folded with the constant
    (["2.5", True], None, 2.5),      # numeric strings and bools are scalars
    ([float("nan"), 1], None, 1.0),  # a NaN entry never wins
    ([2], None, 2.0),
])
def test_max_folds_scalars(m, xs, vars_, constant, want):
    x0, x1 = xs[0], xs[1]
    g = m.addGenConstrMax(x0, [x1] + vars_, constant=constant)
    m.update()
    assert m.getGenConstrMax(g) == (x0, [x1], want)


def _errors(m, x, other):
    x0, x1, x2, _, _, b = x
    m.Params.UpdateMode = 0
    pending = m.addVar()  # index -1 until the update
    return [
        (lambda: m.addGenConstrMax(x0, [x1, None]), TavrixError, 10003, "Invalid data in vars array"),
        (lambda: m.addGenConstrMax(x0, [x1, "a"]), TavrixError, 10003, "Invalid data in vars array"),
        (lambda: m.addGenConstrMax(x0, [x1], constant="3"), TypeError, None, None),
        (lambda: m.addGenConstrMax(x0, (v for v in [x1])), TypeError, None, None),
        (lambda: m.addGenConstrMax(5, [x1]), TypeError, None, "5 is not a variable"),
        (lambda: m.addGenConstrMax(x0, [pending]), TavrixError, 20001, "Variable not in model"),
        (lambda: m.addGenConstrMax(x0, [other]), TavrixError, 20001, "Variable not in model"),
        (lambda: m.addGenConstrMax(x0, []), TavrixError, 10003, None),  # max of nothing
        (lambda: m.addGenConstrMax(x0, [x1], name=5), AttributeError, None, None),
        (lambda: m.addGenConstrAnd(b, [b, 1]), TavrixError, 10003, "Invalid data in vars array"),
        (lambda: m.addGenConstrNorm(x0, [x1], "2"), TypeError, None, None),
        (lambda: m.addGenConstrNorm(x0, [x1, 4], "2"), TavrixError, 10003, "Invalid data in vars array"),
        (lambda: m.addGenConstrNorm(x0, [x1], 3), TavrixError, 10003, None),
        (lambda: m.addGenConstrIndicator(x0, 1, x1, XRV.LESS_EQUAL, 1), TavrixError, 10003, None),
        (lambda: m.addGenConstrIndicator(b, 2, x1, XRV.LESS_EQUAL, 1), TavrixError, 10003, None),
        (lambda: m.addGenConstrIndicator(b, 1, x1, "<=", 1), TavrixError, 10003,
         "Invalid sense argument for general constraint of indicator type"),
        (lambda: m.addGenConstrIndicator(b, 1, x1, XRV.LESS_EQUAL), TavrixError, 10003,
         "Invalid rhs argument for general constraint of indicator type"),
        (lambda: m.addGenConstrIndicator(b, 1, x1, XRV.LESS_EQUAL, "3"), TypeError, None, None),
        (lambda: m.addGenConstrIndicator(b, 1, x1 <= 2, "c"), TavrixError, 10003,
         "Additional sense argument provided for general constraint of indicator type"),
        (lambda: m.addGenConstrIndicator(b, 1, x1 <= 2, None, 3), TavrixError, 10003,
         "Additional rhs argument provided for general constraint of indicator type"),
        (lambda: m.addGenConstrIndicator(b, 1, [x1], XRV.LESS_EQUAL, 1), TavrixError, 10003,
         "Invalid lhs argument for general constraint of indicator type"),
        (lambda: m.addGenConstrIndicator(b, 1, other + x1, XRV.LESS_EQUAL, 1), TavrixError, 20001,
         "Variable not in model"),
        (lambda: m.addGenConstrPWL(x0, x1, None, [1, 2]), TavrixError, 10003, "xpts is None"),
        (lambda: m.addGenConstrPWL(x0, x1, [1, 2], [1]), TavrixError, -1,
         "Arguments xpts and ypts must have the same length"),
        (lambda: m.addGenConstrPWL(x0, x1, [1], [1]), TavrixError, 10003,
         "Less than 2 points for PWL constraint"),
        (lambda: m.addGenConstrPWL(x0, x1, [0, float("nan")], [1, 2]), TavrixError, 10003, None),
        (lambda: m.addGenConstrPWL(x0, x1, [0, 2, 1], [1, 2, 3]), TavrixError, 10003, None),
        (lambda: m.addGenConstrPWL(x0, x1, [1, 1, 1], [1, 2, 3]), TavrixError, 10003, None),
        (lambda: m.addGenConstrPWL(x0, x1, [0, "a"], [1, 2]), TypeError, None, None),
        # Breakpoints, coefficients and `a` are numbers: a numeric string is
        # not converted (unlike the scalars folded into a max or min).
        (lambda: m.addGenConstrPWL(x0, x1, ["0", "1"], [1, 2]), TypeError, None, None),
        (lambda: m.addGenConstrPWL(x0, x1, [0, 1], [1, "2"]), TypeError, None, None),
        (lambda: m.addGenConstrPoly(x0, x1, [1, "0.5"]), TypeError, None, None),
        (lambda: m.addGenConstrExpA(x0, x1, "2"), TypeError, None, None),
        (lambda: m.addGenConstrLogA(x0, x1, "10"), TypeError, None, None),
        (lambda: m.addGenConstrPow(x0, x1, "2"), TypeError, None, None),
        (lambda: m.addGenConstrPoly(x0, x1, []), TavrixError, -1, "Error: empty polynomial function"),
        (lambda: m.addGenConstrExp(x0, x1, options="FuncPieces=1 Bogus=3"), TavrixError, 10003, None),
        (lambda: m.addGenConstrExp(x0, x1, options="FuncPieces"), TavrixError, 10003, None),
        (lambda: m.addGenConstrExp(x0, x1, options="FuncNonlinear=2"), TavrixError, 10003, None),
        (lambda: m.addGenConstrExp(x0, x1, options="FuncPieceError=abc"), TavrixError, 10003, None),
        (lambda: m.addGenConstrLogA(x0, x1, 1), TavrixError, 10003, None),
        (lambda: m.addGenConstrExpA(x0, x1, -2), TavrixError, 10003, None),
        (lambda: m.addGenConstrPow(x0, x1, float("nan")), TavrixError, 10003, None),
        (lambda: m.addGenConstrPow(x0, x1, None), TypeError, None, None),
        (lambda: m.addGenConstrSin(x0, x1, options=3), AttributeError, None, None),
    ]


def test_refused_calls_add_nothing(m, xs, env):
    other_model = tavrixpy.Model(env=env)
    other = other_model.addVar()
    other_model.update()
    for k, (call, exc, errno, text) in enumerate(_errors(m, xs, other)):
        with pytest.raises(exc) as e:
            call()
        if errno is not None:
            assert e.value.errno == errno, (e.value, text)
        if text is not None:
            assert str(e.value) == text
    m.update()
    assert m.NumGenConstrs == 0 and m.getGenConstrs() == []
    other_model.dispose()


def test_library_texts_name_the_fault(m, xs):
    x0, x1 = xs[0], xs[1]
    cases = [
        (lambda: m.addGenConstrIndicator(x0, 1, x1, XRV.LESS_EQUAL, 1), "x0"),
        (lambda: m.addGenConstrPWL(x0, x1, [0, 2, 1], [1, 2, 3]), "not sorted"),
        (lambda: m.addGenConstrExp(x0, x1, options="FuncPieces=1 Bogus=3"), "Unknown option 'Bogus'"),
        (lambda: m.addGenConstrNorm(x0, [x1], 3), "Invalid norm"),
    ]
    for call, fragment in cases:
        with pytest.raises(TavrixError) as e:
            call()
        assert fragment in str(e.value)


def test_indicator_variable_typed_binary_before_update(m):
    x = m.addVar(ub=4)
    b = m.addVar()
    m.update()
    b.VType = XRV.BINARY  # queued until the update
    m.addGenConstrIndicator(b, 1, x, XRV.LESS_EQUAL, 1)
    m.update()
    assert m.NumGenConstrs == 1


def test_reader_of_another_kind_and_removal(m, xs):
    x0, x1 = xs[0], xs[1]
    g = m.addGenConstrAbs(x0, x1, name="a")
    h = m.addGenConstrExp(x0, x1)
    m.update()
    with pytest.raises(TavrixError) as e:
        m.getGenConstrMax(g)
    assert "not MAX" in str(e.value)
    m.remove(g)
    assert m.getGenConstrAbs(g) == (x0, x1)  # pending removal reads its old index
    m.update()
    assert g._genconstrno == -2 and h._genconstrno == 0
    assert m.NumGenConstrs == 1 and m.getGenConstrs() == [h]
    with pytest.raises(TavrixError):
        m.getGenConstrAbs(g)
    assert m.getGenConstrExp(h) == (x0, x1)


def test_removing_a_variable_removes_its_constraints(m, xs):
    x0, x1, x2 = xs[:3]
    m.addGenConstrMax(x0, [x1, x2])
    m.addGenConstrExp(x1, x2)
    m.update()
    m.remove(x2)
    m.update()
    # max keeps its result and loses the operand; exp loses its y variable.
    assert m.NumGenConstrs == 1
    assert m.getGenConstrMax(m.getGenConstrs()[0]) == (x0, [x1], -1e100)
    # A max left with no operand and no constant goes.
    m.remove(x1)
    m.update()
    assert m.NumGenConstrs == 0


def test_function_settings(m, xs):
    x0, x1 = xs[0], xs[1]
    g = m.addGenConstrSin(x0, x1, options="funcpieces=25, FuncPieceRatio = 0.5")
    h = m.addGenConstrCos(x0, x1)
    m.update()
    assert (g.FuncPieces, g.FuncPieceRatio) == (25, 0.5)
    # Settings without an own value follow the parameters.
    assert (h.FuncPieces, h.FuncPieceError, h.FuncNonlinear) == (0, 1e-3, -1)
    m.Params.FuncPieceError = 0.01
    assert h.FuncPieceError == 0.01 and g.FuncPieceError == 0.01
    h.FuncPieceError = 0.5
    h.GenConstrName = "cos"
    m.update()
    assert h.FuncPieceError == 0.5 and h.GenConstrName == "cos"
    with pytest.raises(AttributeError):
        h.FuncPieceLength = 0


def test_general_expressions_reach_the_builders(m, xs):
    x0, x1, x2, _, _, b = xs
    gmax = m.addConstr(x0 == tavrixpy.max_(x1, 2, x2, constant=1))
    gmin = m.addConstr(x0 == tavrixpy.min_([x1, x2]))
    gabs = m.addConstr(x0 == tavrixpy.abs_(x1))
    gand = m.addConstr(b == tavrixpy.and_(b, b))
    gor = m.addConstr(b == tavrixpy.or_([b]))
    gnorm = m.addConstr(x0 == tavrixpy.norm([x1, x2], 1))
    m.update()
    assert m.getGenConstrMax(gmax) == (x0, [x1, x2], 2.0)
    assert m.getGenConstrMin(gmin) == (x0, [x1, x2], 1e100)
    assert m.getGenConstrAbs(gabs) == (x0, x1)
    assert m.getGenConstrAnd(gand) == (b, [b, b])
    assert m.getGenConstrOr(gor) == (b, [b])
    assert m.getGenConstrNorm(gnorm) == (x0, [x1, x2], 1.0)


class TestArrayIndicators:
    @pytest.fixture
    def np(self):
        import numpy
        return numpy

    def test_matrix_indicator_written_with_shift(self, m, np):
        x = m.addMVar(3, lb=0, ub=5)
        z = m.addMVar(3, vtype=XRV.BINARY)
        A = np.array([[1, 2, 0], [0, 1, 1], [1, 0, 1.0]])
        b = np.array([4.0, 3, 5])
        g = m.addConstr((z == 1) >> (A @ x <= b), name="ind")
        assert type(g).__name__ == "MGenConstr" and g.shape == (3,)
        m.update()
        for i, h in enumerate(g.tolist()):
            bv, val, expr, sense, rhs = m.getGenConstrIndicator(h)
            row = {expr.getVar(k).index: expr.getCoeff(k) for k in range(expr.size())}
            assert bv is z.tolist()[i] and val == 1 and sense == "<" and rhs == b[i]
            assert row == {j: A[i, j] for j in range(3) if A[i, j]}
            assert h.GenConstrName == f"ind[{i}]"

    def test_shapes_values_and_names(self, m, np):
        x = m.addMVar(3, lb=0, ub=5)
        v = m.addVar(vtype=XRV.BINARY)
        g = m.addGenConstrIndicator(v, True, x, XRV.LESS_EQUAL, 2.0, name="c")
        w = m.addMVar((), vtype=XRV.BINARY)
        g0 = m.addGenConstrIndicator(w, 1, 5, XRV.LESS_EQUAL, np.array([7, 8]))
        zz = m.addMVar(2, vtype=XRV.BINARY)
        g1 = m.addGenConstrIndicator(zz, np.array([1, 0]), np.array([1, 2]), XRV.EQUAL, 0)
        wide = m.addGenConstrIndicator(zz[0:1].reshape(()), 1, x, XRV.GREATER_EQUAL,
                                       np.zeros((2, 3)))
        m.update()
        assert g.shape == (3,) and [h.GenConstrName for h in g.tolist()] == ["c[0]", "c[1]", "c[2]"]
        assert [m.getGenConstrIndicator(h)[4] for h in g0.tolist()] == [2.0, 3.0]
        assert [m.getGenConstrIndicator(h)[1::3] for h in g1.tolist()] == [(1, -1.0), (0, -2.0)]
        assert wide.shape == (2, 3) and m.NumGenConstrs == 3 + 2 + 2 + 6

    def test_refusals(self, m, np):
        x = m.addMVar(3)
        z = m.addMVar(3, vtype=XRV.BINARY)
        v = m.addVar(vtype=XRV.BINARY)
        w = m.addMVar((), vtype=XRV.BINARY)
        with pytest.raises(ValueError, match=r"constraint shape \(\) across predicate shape \(3,\)"):
            m.addGenConstrIndicator(z, 1, x.sum(), XRV.LESS_EQUAL, np.ones(3))
        with pytest.raises(ValueError, match=r"binvar shape \(\) across binval shape \(2,\)"):
            m.addGenConstrIndicator(w, np.ones(2), x, XRV.LESS_EQUAL, 0)
        with pytest.raises(TavrixError, match="Invalid rhs argument"):
            m.addGenConstrIndicator(z, 1, x, XRV.LESS_EQUAL, None)
        with pytest.raises(TavrixError, match="'binval' must be a scalar or ndarray"):
            m._addNDGenConstrIndicator(v, [1], x, "<", 0, "")
        empty = m.addGenConstrIndicator(m.addMVar(0, vtype=XRV.BINARY), 1, m.addMVar(0), "<", 0.0)
        assert empty.shape == (0,) and empty._cmodel is None
        m.update()
        assert m.NumGenConstrs == 0
