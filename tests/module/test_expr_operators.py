"""Operators of LinExpr and Var, and TempConstr, the result of a comparison."""
import math

import pytest

import tavrixpy
from tavrixpy import LinExpr, QuadExpr, TavrixError, TempConstr, Var
from test_linexpr import INF, INVALID, NAN, NVar, chained, raises_invalid, terms


@pytest.fixture
def xyz():
    return NVar(0, "x", 2.0), NVar(1, "y", 3.0), NVar(2, "z", 5.0)


@pytest.fixture
def e(xyz):
    """2 x + y + 1"""
    x, y, _ = xyz
    r = LinExpr([2.0, 1.0], [x, y])
    r.addConstant(1.0)
    return r


# ---- LinExpr arithmetic -------------------------------------------------------------------
def test_sums_and_differences_with_numbers(e, xyz):
    x, y, _ = xyz
    for r, const, sign in [(e + 3, 4.0, 1), (3 + e, 4.0, 1), (e - 3, -2.0, 1), (3 - e, 2.0, -1)]:
        assert r is not e and r.getConstant() == const
        assert terms(r) == [(sign * 2.0, x), (sign * 1.0, y)]
    assert terms(e) == [(2.0, x), (1.0, y)] and e.getConstant() == 1.0


def test_sums_of_expressions_and_variables(e, xyz):
    x, y, z = xyz
    assert terms(e + z) == [(2.0, x), (1.0, y), (1.0, z)]
    assert terms(e - z) == [(2.0, x), (1.0, y), (-1.0, z)]
    d = e - e
    assert terms(d) == [(2.0, x), (1.0, y), (-2.0, x), (-1.0, y)] and d.getConstant() == 0.0
    assert terms(e + chained(z, 250))[2:] == [(1.0, z)] * 250
    with pytest.raises(TypeError):
        e + None
    with pytest.raises(TypeError):
        e - "a"


def test_products_and_negation(e, xyz):
    x, y, _ = xyz
    z0 = e * 0
    assert terms(z0) == [(0.0, x), (0.0, y)] and z0.getConstant() == 0.0
    assert terms(e * 1) == terms(e) and (e * 1) is not e
    assert terms(3 * e) == [(6.0, x), (3.0, y)] and (3 * e).getConstant() == 3.0
    n = -e
    assert terms(n) == [(-2.0, x), (-1.0, y)] and n.getConstant() == -1.0
    # A constant expression acts as a number on either side.
    c = LinExpr(4.0)
    assert terms(c * x) == [(4.0, x)] and terms(x * c) == [(4.0, x)]
    assert terms(c * e) == [(8.0, x), (4.0, y)] and terms(e * c) == [(8.0, x), (4.0, y)]
    assert (c * 2.5).getConstant() == 10.0 and (c ** 2).getConstant() == 16.0


def qterms(q):
    return [(q.getCoeff(i), q.getVar1(i), q.getVar2(i)) for i in range(q.size())]


def test_product_of_expressions_with_terms_is_quadratic(e, xyz):
    x, y, _ = xyz
    # (2x + y + 1) * x: each linear term times x, the constant times x.
    for q in (e * x, x * e):
        assert type(q) is QuadExpr
    q = e * x
    assert qterms(q) == [(2.0, x, x), (1.0, y, x)]
    assert terms(q.getLinExpr()) == [(1.0, x)] and q.getLinExpr().getConstant() == 0.0
    q = x * e  # through LinExpr(x): x is the first factor
    assert qterms(q) == [(2.0, x, x), (1.0, x, y)] and terms(q.getLinExpr()) == [(1.0, x)]
    sq = e ** 2
    assert qterms(sq) == qterms(e * e) and len(qterms(sq)) == 4
    assert terms(sq.getLinExpr()) == [(2.0, x), (1.0, y), (2.0, x), (1.0, y)]
    assert sq.getLinExpr().getConstant() == 1.0
    assert terms(e) == [(2.0, x), (1.0, y)] and e.getConstant() == 1.0  # operands unchanged


def test_scaling_errors(e, xyz):
    x, _, _ = xyz
    raises_invalid("Multiplier is Nan or Inf", lambda: e * NAN)
    raises_invalid("Multiplier is Nan or Inf", lambda: e * INF)
    raises_invalid("Constant is Nan", lambda: LinExpr(2.0) * NAN)
    raises_invalid("Invalid argument to LinExpr multiplication", e._mul, x)
    e._mul(1)  # returns before folding anything
    assert terms(e) == [(2.0, x), (1.0, xyz[1])]


def test_division(e, xyz):
    x, y, _ = xyz
    assert terms(e / 4) == [(0.5, x), (0.25, y)] and (e / 4).getConstant() == 0.25
    assert terms(e / INF) == [(0.0, x), (0.0, y)]
    with pytest.raises(ZeroDivisionError, match="float division"):
        e / 0
    err = raises_invalid("Divisor must be a constant", lambda: e / x)
    assert isinstance(err.__context__, TypeError)
    raises_invalid("Divisor must be a constant", lambda: e / "a")
    raises_invalid("Multiplier is Nan or Inf", lambda: e / NAN)
    with pytest.raises(TypeError):
        2 / e
    f = e
    f /= 2
    assert f is not e and f.getConstant() == 0.5


def test_power(e):
    for f in (lambda: e ** 3, lambda: pow(e, 2, 5), lambda: 2 ** e):
        with pytest.raises(TypeError):
            f()


def test_in_place_forms(e, xyz):
    x, y, z = xyz
    alias = e
    e += z
    e -= 2
    e *= 2
    assert e is alias
    assert terms(alias) == [(4.0, x), (2.0, y), (2.0, z)] and alias.getConstant() == -2.0
    c = LinExpr(3.0)
    c *= x  # a constant expression times a variable: a new expression
    assert terms(c) == [(3.0, x)]
    g = LinExpr(x)
    h = g
    g *= y  # quadratic: a new object, the old one unchanged
    assert type(g) is QuadExpr and qterms(g) == [(1.0, x, y)]
    assert terms(h) == [(1.0, x)]
    g = h
    with pytest.raises(TavrixError) as info:
        g *= NAN
    assert isinstance(info.value.__context__, TavrixError)
    with pytest.raises(TypeError):
        g += object()


def test_comparisons(e):
    for tc, sense, rhs in [(e <= 1, "<", 1), (e >= 2.5, ">", 2.5), (e == 0, "=", 0), (5 <= e, ">", 5)]:
        assert type(tc) is TempConstr and tc._lhs is e and tc._sense == sense and tc._rhs == rhs
    assert type((e <= 1)._rhs) is int
    assert (e == None) is False  # noqa: E711
    for f in (lambda: e != None, lambda: e != 1):  # noqa: E711
        with pytest.raises(TavrixError) as info:
            f()
        assert info.value.errno == 0 and str(info.value) == "Inequality constraints not supported"
    for f in (lambda: e < 1, lambda: e > 1, lambda: 5 < e):
        with pytest.raises(NotImplementedError):
            f()


def test_reflected_methods_by_name(e, xyz):
    x, _, _ = xyz
    assert e.__radd__(1).getConstant() == 2.0
    assert terms(e.__rsub__(x))[0] == (1.0, x)
    assert e.__rmul__(2).getConstant() == 2.0


# ---- Var operators ----------------------------------------------------------------------
def test_var_comparisons(xyz):
    x, y, _ = xyz
    assert (x == None) is False and (x != None) is True  # noqa: E711
    tc = x <= None  # noqa: E711
    assert tc._rhs is None and tc._sense == "<" and terms(tc._lhs) == [(1.0, x)]
    tc = x == x
    assert type(tc) is TempConstr and tc._rhs is x
    tc = 1 >= x
    assert tc._sense == "<" and tc._rhs == 1 and terms(tc._lhs) == [(1.0, x)]
    for f in (lambda: x != y, lambda: x != 0):
        with pytest.raises(TavrixError) as info:
            f()
        assert info.value.errno == 0 and str(info.value) == "Inequality constraints not supported"
    with pytest.raises(TypeError):
        x < 1


def test_var_sums(xyz):
    x, y, _ = xyz
    assert terms(x + x) == [(1.0, x), (1.0, x)]
    assert terms(x - x) == [(1.0, x), (-1.0, x)]
    assert terms(x + y) == [(1.0, x), (1.0, y)]
    r = x + 2
    assert terms(r) == [(1.0, x)] and r.getConstant() == 2.0
    assert terms(2 + x) == terms(r) and (2 + x).getConstant() == 2.0
    r = 3 - x
    assert terms(r) == [(-1.0, x)] and r.getConstant() == 3.0
    r = x - LinExpr([2.0], [y])
    assert terms(r) == [(1.0, x), (-2.0, y)]
    with pytest.raises(TypeError, match="LinExpr"):
        None - x
    with pytest.raises(TypeError):
        x + None


@pytest.mark.parametrize("factor, coeff", [(3, 3.0), (3.0, 3.0), ("3", 3.0), (True, 1.0), (-0.5, -0.5)])
def test_var_scalar_products(factor, coeff, xyz):
    x, _, _ = xyz
    assert terms(x * factor) == [(coeff, x)]
    assert terms(factor * x) == [(coeff, x)]


@pytest.mark.filterwarnings("ignore:Conversion of an array:DeprecationWarning")
def test_var_products_and_division(xyz):
    x, y, _ = xyz
    import numpy as np
    assert terms(x * np.array([3.0])) == [(3.0, x)]
    assert math.isnan((x * NAN).getCoeff(0))
    assert terms(-x) == [(-1.0, x)]
    assert terms(x / 4) == [(0.25, x)] and terms(x.__div__(4)) == [(0.25, x)]
    assert terms(x / INF) == [(0.0, x)]
    raises_invalid("Multiplier is Nan or Inf", lambda: x / NAN)
    for d in (0, y, "a", None):
        err = raises_invalid("Divisor must be a constant", lambda: x / d)
        assert err.__context__ is not None
    for f in (lambda: x ** 3, lambda: x ** 1, lambda: pow(x, 2, 5), lambda: 2 / x, lambda: 2 ** x, lambda: +x, lambda: abs(x)):
        with pytest.raises(TypeError):
            f()


def test_var_products_are_quadratic(xyz):
    x, y, _ = xyz
    for q, pair in [(x * y, (x, y)), (x ** 2, (x, x)), (x ** 2.0, (x, x)), (y * x, (y, x))]:
        assert type(q) is QuadExpr and qterms(q) == [(1.0,) + pair]
        assert q.getLinExpr().size() == 0 and q.getLinExpr().getConstant() == 0.0
    v = x
    v *= y
    assert type(v) is QuadExpr and type(x) is NVar
    with pytest.raises(TypeError):
        x ** True


def test_var_in_place_forms_rebind(xyz):
    x, _, _ = xyz
    v = x
    v += 1
    assert type(v) is LinExpr and terms(v) == [(1.0, x)] and v.getConstant() == 1.0
    v = x
    v -= 2
    assert v.getConstant() == -2.0
    v = x
    v *= 4
    assert terms(v) == [(4.0, x)]
    assert x._colno == 0 and type(x) is NVar


def test_chained_comparison_and_membership(xyz):
    x, y, _ = xyz
    with pytest.raises(TavrixError) as info:
        1 <= x <= 2
    assert info.value.errno == 0
    assert str(info.value) == 'Constraint has no bool value (are you trying "lb <= expr <= ub"?)'
    assert x in [x]
    with pytest.raises(TavrixError):
        x in [y]


def test_var_operators_refuse_other_objects(xyz):
    x, _, _ = xyz
    for f in (lambda: Var.__add__(3, x), lambda: Var.__le__("a", 1), lambda: Var.__neg__(1.5)):
        with pytest.raises(TypeError):
            f()


def test_operands_that_numpy_takes_over(xyz):
    x, _, _ = xyz
    import numpy as np
    r = x + np.array([1.0, 2.0])
    assert r.shape == (2,) and [v.getConstant() for v in r] == [1.0, 2.0]


# ---- TempConstr -----------------------------------------------------------------------------
def test_tempconstr_text(xyz, e):
    x, _, _ = xyz
    assert repr(x <= 1) == "<tavrix.TempConstr: x <= 1>"
    assert repr(e >= 0.0) == "<tavrix.TempConstr: 1.0 + 2.0 x + y >= 0.0>"
    assert str(x == e) == "<tavrix.TempConstr: x == 1.0 + 2.0 x + y>"
    assert repr(TempConstr(e, "?", 0)) == "<tavrix.TempConstr: 1.0 + 2.0 x + y == 0>"


def test_tempconstr_indicator(xyz):
    x, y, _ = xyz
    c1, c2 = x == 1, y <= 2
    ind = c1 >> c2
    assert ind._lhs is c1 and ind._sense == "I" and ind._rhs is c2
    assert repr(ind) == "<tavrix.TempConstr: %r == %r>" % (c1, c2)
    with pytest.raises(TypeError):
        5 >> c2


def test_tempconstr_refusals(xyz, e):
    tc = e <= 3
    for f in (lambda: tc <= 4, lambda: 4 >= tc, lambda: (1 <= e) <= 4):
        with pytest.raises(TavrixError) as info:
            f()
        assert info.value.errno == 0 and str(info.value) == "Constraint comparison not implemented"
    for f in (lambda: bool(tc), lambda: 1 <= e <= 4, lambda: not tc):
        with pytest.raises(TavrixError) as info:
            f()
        assert info.value.errno == 0 and "lb <= expr <= ub" in str(info.value)
    assert (tc == (e <= 3)) is False and tc == tc
    with pytest.raises(TypeError):
        tc < 1
    assert {tc: 1}[tc] == 1


def test_tempconstr_constructor(xyz):
    x, _, _ = xyz
    tc = TempConstr(lhs=x, sense=">", rhs=[1, 2])
    assert tc._lhs is x and tc._sense == ">" and tc._rhs == [1, 2]
    with pytest.raises(TypeError):
        TempConstr(x, "<")
    tc._rhs = 7  # an ordinary class
    assert tc._rhs == 7


class FakeMatrix:
    """Stands in for a matrix expression: remembers subtractions."""

    def __init__(self, label):
        self.label = label

    def __sub__(self, other):
        return ("sub", self.label, other)

    def __rsub__(self, other):
        return ("rsub", self.label, other)

    def item(self):
        return self.var


class FakeGen:
    pass


def test_tempconstr_matrix_rewrite(xyz, monkeypatch):
    x, _, _ = xyz
    monkeypatch.setattr(tavrixpy, "MLinExpr", FakeMatrix, raising=False)
    m = FakeMatrix("m")
    tc = TempConstr(m, "<", 5)
    assert tc._lhs == ("sub", "m", 5) and tc._rhs == 0.0 and type(tc._rhs) is float
    tc = TempConstr(3, ">", m)
    assert tc._lhs == ("rsub", "m", 3) and tc._rhs == 0.0
    tc = x <= m  # the comparison of a variable goes through the same rule
    assert tc._lhs[:2] == ("rsub", "m") and terms(tc._lhs[2]) == [(1.0, x)] and tc._rhs == 0.0


def test_tempconstr_single_variable_matrix_with_general_expression(xyz, monkeypatch):
    x, _, _ = xyz
    monkeypatch.setattr(tavrixpy, "MVar", FakeMatrix, raising=False)
    monkeypatch.setattr(tavrixpy, "GenExpr", FakeGen, raising=False)
    mv = FakeMatrix("mv")
    mv.var = x
    g = FakeGen()
    tc = TempConstr(mv, "=", g)
    assert terms(tc._lhs) == [(1.0, x)] and tc._rhs is g


# ---- exact Var handles take the same roads as subclasses ------------------------------------
def _shape(r):
    """What an operator result is made of, with variables by index code."""
    if isinstance(r, TempConstr):
        return ("tc", r._sense, _shape(r._lhs), _shape(r._rhs))
    if isinstance(r, LinExpr):
        return ("lin", r.getConstant(), [(c, v._colno) for c, v in terms(r)])
    if isinstance(r, QuadExpr):
        return ("quad", _shape(r.getLinExpr()), [(c, a._colno, b._colno) for c, a, b in qterms(r)])
    if isinstance(r, Var):
        return ("var", r._colno)
    return ("other", r)


@pytest.mark.parametrize("op", [
    lambda x, y, e: x + y, lambda x, y, e: x + 2, lambda x, y, e: 2 + x, lambda x, y, e: x + 1.5,
    lambda x, y, e: x + e, lambda x, y, e: e + x, lambda x, y, e: x - y, lambda x, y, e: x - 3,
    lambda x, y, e: 3 - x, lambda x, y, e: x - e, lambda x, y, e: 2.5 - x, lambda x, y, e: x * 3,
    lambda x, y, e: 3 * x, lambda x, y, e: 0.5 * x, lambda x, y, e: x * y, lambda x, y, e: x * e,
    lambda x, y, e: -x, lambda x, y, e: x <= 1, lambda x, y, e: 1 <= x, lambda x, y, e: x >= y,
    lambda x, y, e: x == 2, lambda x, y, e: x == e, lambda x, y, e: x == None,  # noqa: E711
    lambda x, y, e: x <= e, lambda x, y, e: x * True, lambda x, y, e: True + x,
])
def test_exact_variables_match_subclass_results(op):
    exact = Var(None, 0), Var(None, 1)
    sub = NVar(0, "x"), NVar(1, "y")
    r1 = op(*exact, LinExpr([2.0], [exact[1]]) + 1)
    r2 = op(*sub, LinExpr([2.0], [sub[1]]) + 1)
    assert _shape(r1) == _shape(r2)


def test_exact_variable_errors_match():
    x, s = Var(None, 0), NVar(0, "x")
    for f in (lambda v: v + None, lambda v: None - v, lambda v: v * "a", lambda v: v < 1, lambda v: v != 2,
              lambda v: v * [1], lambda v: v / 0, lambda v: v * NAN / NAN):
        errors = []
        for v in (x, s):
            try:
                f(v)
                errors.append(None)
            except Exception as exc:  # noqa: BLE001 - the type and text are compared
                errors.append((type(exc), str(exc).replace("'NVar'", "'tavrixpy.Var'")))
        assert errors[0] == errors[1]


def test_operator_overrides_of_subclasses_and_other_operands_come_first():
    class Mine(Var):
        def __add__(self, other):
            return "mine"

        def __rmul__(self, other):
            return "rmul"

    class Right:
        def __radd__(self, other):
            return "right"

        def __rsub__(self, other):
            return "rsub"

    x = Var(None, 0)
    m = Mine(None, 1)
    assert m + 1 == "mine" and 2 * m == "rmul" and x * m == "rmul"
    # The subclass comes first with its reflected method: Var.__radd__ here.
    assert _shape(x + m) == ("lin", 0.0, [(1.0, 1), (1.0, 0)])
    assert x + Right() == "right" and x - Right() == "rsub"
    with pytest.raises(TypeError):
        Right() + x
