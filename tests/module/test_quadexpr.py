"""QuadExpr: construction, the chain, normalisation, adding, products and
operators, text forms and accessors, and quadratic objectives solved for real."""
import math

import pytest

import tavrixpy
from tavrixpy import LinExpr, QuadExpr, TavrixError, TempConstr
from test_linexpr import INF, INVALID, NAN, NVar, raises_invalid, terms


@pytest.fixture
def xyz():
    return NVar(0, "x", 2.0), NVar(1, "y", 3.0), NVar(2, "z", 5.0)


def qterms(q):
    """(coefficient, first variable, second variable) of the folded expression."""
    return [(q.getCoeff(i), q.getVar1(i), q.getVar2(i)) for i in range(q.size())]


def state(q):
    """Everything that makes up the value: quadratic terms, linear terms, constant."""
    lin = q.getLinExpr()
    return qterms(q), terms(lin), lin.getConstant()


def quad(pairs, lin=(), constant=0.0):
    """A QuadExpr from (coefficient, v1, v2) triples, linear pairs and a constant."""
    q = QuadExpr(constant)
    for c, a, b in pairs:
        q.addTerms(c, a, b)
    for c, v in lin:
        q.addTerms(c, v)
    return q


def chained_products(a, b, n):
    """A sum of n products a*b built with `+`, so that it chains."""
    q = QuadExpr()
    for _ in range(n):
        q = q + a * b
    return q


# ---- construction ----------------------------------------------------------------------
def test_constructor_forms(xyz):
    x, y, _ = xyz
    for q in (QuadExpr(), QuadExpr(None), QuadExpr(expr=None)):
        assert state(q) == ([], [], 0.0)
    assert state(QuadExpr(2.5)) == ([], [], 2.5)
    assert state(QuadExpr(x)) == ([], [(1.0, x)], 0.0)
    assert state(QuadExpr(LinExpr([2.0], [y]))) == ([], [(2.0, y)], 0.0)
    raises_invalid("Constant is Nan", QuadExpr, NAN)
    with pytest.raises(TypeError):
        QuadExpr(object())


def test_copy_constructor_is_independent_and_shares_the_chain(xyz):
    x, y, z = xyz
    q = chained_products(x, y, 250) + z
    c = QuadExpr(q)
    assert c._continue is not None  # not folded by copying
    q += x * x
    c += 3.0
    assert q.size() == 251 and c.size() == 250
    assert q.getLinExpr().getConstant() == 0.0 and c.getLinExpr().getConstant() == 3.0
    assert c.getLinExpr() is not q.getLinExpr()
    assert qterms(c) == [(1.0, x, y)] * 250 and terms(c.getLinExpr()) == [(1.0, z)]


# ---- the chain -----------------------------------------------------------------------------
@pytest.mark.parametrize("quad_terms, lin_terms, chained", [
    (198, 0, False), (199, 0, True), (0, 198, False), (0, 199, True),
])
def test_chain_threshold(quad_terms, lin_terms, chained, xyz):
    x, y, _ = xyz
    q = QuadExpr()
    q.addTerms([1.0] * quad_terms, [x] * quad_terms, [y] * quad_terms)
    q.addTerms([1.0] * lin_terms, [x] * lin_terms)
    other = x * y if quad_terms else LinExpr(y)
    r = q + other
    assert (r._continue is not None) is chained
    if chained:
        assert r._coeffs == [] and r.getLinExpr().size() == len(q.getLinExpr()._coeffs) + (0 if quad_terms else 1)
    assert r.size() == quad_terms + (1 if quad_terms else 0) and r._continue is None


def test_chain_folds_in_insertion_order(xyz):
    x, y, z = xyz
    q = QuadExpr()
    for i in range(450):
        q = q + (i + 1) * x * y + [x, y, z][i % 3] + 0.5
    assert q._continue is not None
    before = QuadExpr(q)
    assert [c for c, _, _ in qterms(q)] == [float(i + 1) for i in range(450)]
    assert [v for _, v in terms(q.getLinExpr())] == [[x, y, z][i % 3] for i in range(450)]
    assert q.getLinExpr().getConstant() == 225.0 and q._continue is None
    assert before._continue is not None and state(before) == state(q)


def test_in_place_additions_never_chain(xyz):
    x, y, _ = xyz
    q = QuadExpr()
    for _ in range(1000):
        q += x * y
    q -= x
    assert q._continue is None and len(q._coeffs) == 1000 and len(q.getLinExpr()._coeffs) == 1


# ---- normalisation ------------------------------------------------------------------------
def test_normalize_merges_pairs_in_either_order(xyz):
    x, y, z = xyz
    q = quad([(2, y, x), (3, x, y), (1, x, z), (-1, z, x), (-0.0, z, z)],
             lin=[(1, z), (2, x), (-1, z)], constant=7)
    nan_term = QuadExpr()
    nan_term.add(quad([(1, z, z)]), NAN)  # a NaN coefficient (addTerms would refuse it)
    nan_term.getLinExpr().clear()
    q.add(nan_term)
    q.addTerms(4, x, x)
    q._normalize()
    got = qterms(q)
    # The pair keeps the place of its first occurrence, the smaller index first.
    assert got[0] == (5.0, x, y) and got[2] == (4.0, x, x) and len(got) == 3
    assert math.isnan(got[1][0]) and got[1][1] is z
    assert terms(q.getLinExpr()) == [(2.0, x)] and q.getLinExpr().getConstant() == 7.0


def test_normalize_keeps_distinct_variables_without_index():
    # Two variables that await the update share the index code -1 but are
    # different variables: their products stay apart.  The same object merges.
    a, b, z = NVar(-1, "a"), NVar(-1, "b"), NVar(2, "z")
    q = quad([(1, a, z), (1, b, z), (2, z, a), (1, a, b), (1, b, a)])
    q._normalize()
    assert qterms(q) == [(3.0, a, z), (1.0, b, z), (2.0, a, b)]


def test_normalize_folds_the_chain(xyz):
    x, y, _ = xyz
    q = chained_products(x, y, 300) - 300 * (y * x) + x * x
    q._normalize()
    assert qterms(q) == [(1.0, x, x)] and q._continue is None


# ---- adding --------------------------------------------------------------------------------
def test_add_forms(xyz):
    x, y, z = xyz
    q = quad([(1, x, y)], lin=[(1, z)], constant=1)
    q2 = quad([(2, y, y)], lin=[(3, x)], constant=4)
    q.add(None)
    q.add(None, 5.0)
    q.add(3)
    q.add(x, 2.0)
    q.add(q2, -1.0)
    q.add(expr=LinExpr(z), mult=0.5)
    q.addConstant(0.5)
    assert qterms(q) == [(1.0, x, y), (-2.0, y, y)]
    assert terms(q.getLinExpr()) == [(1.0, z), (2.0, x), (-3.0, x), (0.5, z)]
    assert q.getLinExpr().getConstant() == 1 + 3 - 4 + 0.5
    q.add(q)  # doubles, chain and all
    assert qterms(q) == [(1.0, x, y), (-2.0, y, y), (1.0, x, y), (-2.0, y, y)]
    assert q.getLinExpr().getConstant() == 1.0
    r = QuadExpr()
    r.add(q2, NAN)  # the quadratic branch does not test the multiplier
    assert math.isnan(r.getCoeff(0))


def test_add_chained_argument_keeps_it_chained(xyz):
    x, y, _ = xyz
    q = chained_products(x, y, 250)
    r = QuadExpr(x)
    r.add(q, 2.0)
    assert q._continue is not None and r.size() == 250 and r.getCoeff(249) == 2.0


@pytest.mark.parametrize("arg", [[1], "abc", TempConstr(1, "<", 2)])
def test_add_invalid(arg, xyz):
    q = quad([(1, xyz[0], xyz[1])])
    raises_invalid("Invalid argument to QuadExpr addition", q.add, arg)
    assert q.size() == 1


def test_add_terms_forms(xyz):
    x, y, z = xyz
    q = QuadExpr()
    q.addTerms(2, x, y)
    q.addTerms("3", y, z)
    q.addTerms([1, 2], [x, y], [z, z])
    q.addTerms((1.5,), (x,), (x,))
    q.addTerms([], [], [])
    q.addTerms(1.0, x)  # two arguments: a linear term
    assert qterms(q) == [(2.0, x, y), (3.0, y, z), (1.0, x, z), (2.0, y, z), (1.5, x, x)]
    assert terms(q.getLinExpr()) == [(1.0, x)]


@pytest.mark.parametrize("args, msg", [
    ((NAN, "x", "y"), "Coefficient is Nan or Inf"),
    ((INF, "x", "y"), "Coefficient is Nan or Inf"),
    (([1, 2], ["x", "y"], ["y"]), "Array lengths don't match"),
    (([1], ["x"], [2]), "Third argument should be a list of Var"),
    (([1], [2], ["x"]), "Second argument should be a list of Var"),
    (([1, NAN], ["x", "y"], ["y", "x"]), "Coefficient is Nan or Inf"),
    ((1.0, ["x"], None), "Unrecognized arguments"),  # the linear form's error
])
def test_add_terms_errors_leave_expression_unchanged(args, msg, xyz):
    x, y, _ = xyz
    lookup = {"x": x, "y": y}

    def resolve(a):
        if isinstance(a, str):
            return lookup[a]
        if isinstance(a, list):
            return [resolve(v) for v in a]
        return a
    q = quad([(1, x, y)], lin=[(1, y)])
    before = state(q)
    raises_invalid(msg, q.addTerms, *[resolve(a) for a in args])
    assert state(q) == before
    with pytest.raises(TypeError):
        q.addTerms([1], x, [y])  # a Var with a sequence takes the sequence form


# ---- products --------------------------------------------------------------------------------
def test_products_of_linear_operands(xyz):
    x, y, _ = xyz
    q = (x + 1) * (y + 2)
    assert state(q) == ([(1.0, x, y)], [(2.0, x), (1.0, y)], 2.0)
    q = (2 * x + 3) * y
    assert state(q) == ([(2.0, x, y)], [(3.0, y)], 0.0)
    q = (x + y) * (x + y)
    assert state(q) == ([(1.0, x, x), (1.0, x, y), (1.0, y, x), (1.0, y, y)], [], 0.0)
    assert state(QuadExpr() * x) == ([], [], 0.0)
    assert state(QuadExpr(3.0) * x) == ([], [(3.0, x)], 0.0)
    # The linear part times itself.
    q = QuadExpr(LinExpr([1, 2], [x, y]) + 1)
    q._mul(q.getLinExpr())
    assert state(q) == ([(1.0, x, x), (2.0, x, y), (2.0, y, x), (4.0, y, y)],
                        [(1.0, x), (2.0, y), (1.0, x), (2.0, y)], 1.0)


def test_products_with_quadratic_terms(xyz):
    x, y, _ = xyz
    q = quad([(2, x, y)], lin=[(3, x)], constant=1)
    before = state(q)
    for other in (y, LinExpr(y), q, QuadExpr(), None if False else "a"):
        if isinstance(other, str):
            continue
        raises_invalid("Invalid argument to QuadExpr multiplication", lambda: q * other)
    raises_invalid("Invalid argument to QuadExpr multiplication", q._mul, y)
    assert state(q) == before
    assert state(q * 0) == ([(0.0, x, y)], [(0.0, x)], 0.0)
    assert state(q * 1) == before and state(2 * q) == ([(4.0, x, y)], [(6.0, x)], 2.0)
    raises_invalid("Constant is Nan", lambda: q * NAN)
    raises_invalid("Multiplier is Nan or Inf", lambda: q * INF)
    assert state(q) == before
    with pytest.raises(TypeError):
        q * object()
    # A Var times a QuadExpr with quadratic terms goes to q's product and fails there.
    raises_invalid("Invalid argument to QuadExpr multiplication", lambda: x * q)
    assert state(QuadExpr(4.0) * x * x) == ([(4.0, x, x)], [], 0.0)


def test_division(xyz):
    x, y, _ = xyz
    q = quad([(2, x, y)], lin=[(4, x)], constant=8)
    assert state(q / 4) == ([(0.5, x, y)], [(1.0, x)], 2.0)
    assert state(q / INF) == ([(0.0, x, y)], [(0.0, x)], 0.0)
    for d in (0, x, "a"):
        raises_invalid("Divisor must be a constant", lambda: q / d)
    raises_invalid("Constant is Nan", lambda: q / NAN)
    raises_invalid("Multiplier is Nan or Inf", lambda: q / 1e-320)
    with pytest.raises(TypeError):
        2 / q
    r = q
    r /= 2
    assert r is not q and r.getCoeff(0) == 1.0 and q.getCoeff(0) == 2.0


# ---- sums, differences, negation, in-place forms ---------------------------------------------
def test_sums_and_differences(xyz):
    x, y, z = xyz
    q = quad([(2, x, y)], lin=[(1, z)], constant=1)
    assert state(x + q) == ([(2.0, x, y)], [(1.0, z), (1.0, x)], 1.0)  # q's terms first
    assert state(q - x) == ([(2.0, x, y)], [(1.0, z), (-1.0, x)], 1.0)
    assert state(3 - q) == ([(-2.0, x, y)], [(-1.0, z)], 2.0)
    assert state(LinExpr(y) + q) == ([(2.0, x, y)], [(1.0, z), (1.0, y)], 1.0)
    assert state(q - q) == ([(2.0, x, y), (-2.0, x, y)], [(1.0, z), (-1.0, z)], 0.0)
    assert state(q + x * z) == ([(2.0, x, y), (1.0, x, z)], [(1.0, z)], 1.0)
    n = -quad([(0.0, x, y)])
    assert math.copysign(1.0, n.getCoeff(0)) == -1.0
    assert state(q) == ([(2.0, x, y)], [(1.0, z)], 1.0)  # operands unchanged
    for f in (lambda: q + None, lambda: q - "a", lambda: None - q):
        with pytest.raises(TypeError):
            f()


def test_in_place_forms_change_the_object(xyz):
    x, y, z = xyz
    q = QuadExpr(x)
    alias = q
    q *= y  # no quadratic terms yet: the same object, multiplied
    q += z * z
    q -= 1
    q *= 2
    assert q is alias
    assert state(alias) == ([(2.0, x, y), (2.0, z, z)], [], -2.0)
    raises_invalid("Invalid argument to QuadExpr multiplication", lambda: alias.__imul__(x))
    e = LinExpr(x)
    e += x * y  # a LinExpr rebinds to the QuadExpr of the reflected sum
    assert type(e) is QuadExpr and state(e) == ([(1.0, x, y)], [(1.0, x)], 0.0)


def test_comparisons_and_refused_operations(xyz):
    x, y, _ = xyz
    q = x * y
    for tc, sense, rhs in [(q <= 1, "<", 1), (q >= x, ">", x), (q == 2, "=", 2), (5 <= q, ">", 5)]:
        assert type(tc) is TempConstr and tc._lhs is q and tc._sense == sense and tc._rhs is rhs
    assert (q == None) is False  # noqa: E711
    for f in (lambda: q != None, lambda: q != 1):  # noqa: E711
        with pytest.raises(TavrixError) as info:
            f()
        assert info.value.errno == 0 and str(info.value) == "Inequality constraints not supported"
    for f in (lambda: q < 1, lambda: q > 1):
        with pytest.raises(NotImplementedError):
            f()
    for f in (lambda: q ** 2, lambda: +q, lambda: hash(q), lambda: abs(q)):
        with pytest.raises(TypeError):
            f()
    assert bool(QuadExpr())
    assert repr(x * x <= 4) == "<tavrix.TempConstr: 0.0 + [ x ^ 2 ] <= 4>"


def test_reflected_methods_by_name(xyz):
    x, _, _ = xyz
    q = x * x
    assert state(q.__radd__(1)) == ([(1.0, x, x)], [], 1.0)
    assert state(q.__rsub__(1)) == ([(-1.0, x, x)], [], 1.0)
    assert state(q.__rmul__(2)) == ([(2.0, x, x)], [], 0.0)


# ---- text forms -------------------------------------------------------------------------------
def test_text_forms(xyz):
    x, y, _ = xyz
    cases = [
        (QuadExpr(), "0.0"),
        (x * y, "0.0 + [ x * y ]"),
        (x * x, "0.0 + [ x ^ 2 ]"),
        (2 * x * x + 3 * x * y + x + 1, "1.0 + x + [ 2.0 x ^ 2 + 3.0 x * y ]"),
        ((x + 1) * (y + 2), "2.0 + 2.0 x + y + [ x * y ]"),
        (quad([(-1.0, x, x), (1, x, y), (0.0, x, y), (1, y, x)]),
         "0.0 + [ -1.0 x ^ 2 + x * y + 0.0 x * y + y * x ]"),
    ]
    for q, text in cases:
        assert str(q) == q._asprettystring() == text
        assert repr(q) == "<tavrix.QuadExpr: %s>" % text
    with pytest.raises(TypeError):
        QuadExpr()._asprettystring(1)


def test_text_of_pending_variables_and_chains(xyz):
    x, _, _ = xyz
    a, b = NVar(-1, "a", pending=True), NVar(-1, "b", pending=True)
    # Both await the update: the square test holds, the repr stands for the name.
    assert str(a * b) == "0.0 + [ <tavrix.Var *Awaiting Model Update*> ^ 2 ]"
    q = chained_products(x, x, 201)
    assert str(q) == "0.0 + [ " + " + ".join(["x ^ 2"] * 201) + " ]" and q._continue is None


# ---- accessors ----------------------------------------------------------------------------------
def test_accessors(xyz):
    x, y, _ = xyz
    q = quad([(2, x, y)], lin=[(3, x)], constant=1)
    assert q.size() == 1 and q.getCoeff(0) == 2.0 and q.getCoeff(-1) == 2.0
    assert q.getVar1(0) is x and q.getVar2(i=0) is y and q.getCoeff(slice(None)) == [2.0]
    for f in (q.getCoeff, q.getVar1, q.getVar2):
        with pytest.raises(IndexError):
            f(1)
    with pytest.raises(TypeError):
        q.getCoeff(0.0)
    assert q.getValue() == 1 + 3 * 2.0 + 2 * 2.0 * 3.0 == 19.0
    lin = q.getLinExpr()
    assert lin is q.getLinExpr()
    lin.addConstant(1.0)
    assert q.getLinExpr().getConstant() == 2.0
    with pytest.raises(AttributeError):
        quad([(1, NVar(7, "no value"), x)]).getValue()
    assert chained_products(x, y, 300).size() == 300


def test_remove_forms(xyz):
    x, y, _ = xyz

    def fresh():
        return quad([(1, x, x), (1, x, y), (1, y, y)], lin=[(4, x), (1, y)])
    q = fresh()
    q.remove(x)
    assert state(q) == ([(1.0, y, y)], [(1.0, y)], 0.0)
    for which, left in [(0, [(1.0, x, y), (1.0, y, y)]), (True, [(1.0, x, x), (1.0, y, y)]),
                        (-1, [(1.0, x, x), (1.0, x, y)]), (1.0, None), ("x", None)]:
        q = fresh()
        q.remove(which)
        assert qterms(q) == (left if left is not None else qterms(fresh()))
        assert terms(q.getLinExpr()) == [(4.0, x), (1.0, y)]
    with pytest.raises(IndexError):
        fresh().remove(3)


def test_clear_and_copy(xyz):
    x, y, _ = xyz
    q = quad([(1, x, y)], lin=[(1, x)], constant=2)
    c = q.copy()
    c.addTerms(1.0, x, y)
    assert q.size() == 1 and c.size() == 2
    lin = q.getLinExpr()
    q.clear()
    assert state(q) == ([], [], 0.0) and lin is q.getLinExpr() and lin.size() == 0
    chained = chained_products(x, y, 250)
    copy = chained.copy()
    assert copy._continue is not None and copy.size() == 250


# ---- quicksum -----------------------------------------------------------------------------------
def test_quicksum_over_quadratic_terms(xyz):
    x, y, z = xyz
    q = tavrixpy.quicksum([x, 2.0, x * x, z, 3 * y * z, LinExpr(y)])
    assert type(q) is QuadExpr
    assert state(q) == ([(1.0, x, x), (3.0, y, z)], [(1.0, x), (1.0, z), (1.0, y)], 2.0)
    q = tavrixpy.quicksum(x * y for _ in range(1000))
    assert q.size() == 1000 and q._continue is None


# ---- quadratic objectives, solved ----------------------------------------------------------------
@pytest.fixture
def model(env):
    m = tavrixpy.Model(env=env)
    yield m
    m.dispose()


def test_convex_qp_optimum(model):
    # minimise (x - 1)^2 + (y - 2)^2 subject to x + y <= 2: optimum 0.5 at (0.5, 1.5).
    x = model.addVar(lb=-10, name="x")
    y = model.addVar(lb=-10, name="y")
    model.addConstr(x + y <= 2)
    obj = (x - 1) * (x - 1) + (y - 2) ** 2
    model.setObjective(obj)
    model.optimize()
    assert model.Status == tavrixpy.XRV.OPTIMAL
    assert model.ObjVal == pytest.approx(0.5, abs=1e-6)
    assert x.X == pytest.approx(0.5, abs=1e-4) and y.X == pytest.approx(1.5, abs=1e-4)
    assert obj.getValue() == pytest.approx(0.5, abs=1e-6)
    assert x.X + y.X <= 2 + 1e-6
    # The objective came from a normalised copy: the expression keeps its terms.
    assert obj.size() == 2 and obj.getLinExpr().size() == 4


def test_chained_objective_and_maximisation(model):
    # minimise sum (x_i - a_i)^2 subject to sum x_i <= b: every x_i moves down
    # by t = (sum a - b) / n, and the optimum is n t^2.
    n = 300
    a = [i % 7 + 1.0 for i in range(n)]
    b = sum(a) - 150.0
    xs = [model.addVar(lb=-100) for _ in range(n)]
    model.addConstr(tavrixpy.quicksum(xs) <= b)
    obj = QuadExpr()
    for xi, ai in zip(xs, a):
        obj = obj + (xi - ai) * (xi - ai)
    assert obj._continue is not None
    model.setObjective(obj)
    model.optimize()
    t = 150.0 / n
    assert model.ObjVal == pytest.approx(n * t * t, rel=1e-6)
    assert all(abs(xi.X - (ai - t)) < 1e-4 for xi, ai in zip(xs, a))


def test_concave_maximisation(model):
    # maximise 4 - (x - 3)^2 - (y + 1)^2 subject to x + y <= 1: the point
    # (3, -1) moves back by 0.5 in both coordinates, value 4 - 2 * 0.25.
    x = model.addVar(lb=-10)
    y = model.addVar(lb=-10)
    model.addConstr(x + y <= 1)
    model.setObjective(4 - (x - 3) * (x - 3) - (y + 1) ** 2, tavrixpy.XRV.MAXIMIZE)
    model.optimize()
    assert model.ObjVal == pytest.approx(3.5, abs=1e-6)
    assert (x.X, y.X) == (pytest.approx(2.5, abs=1e-4), pytest.approx(-1.5, abs=1e-4))


def test_objective_refuses_foreign_and_detached_variables(env):
    m1, m2 = tavrixpy.Model(env=env), tavrixpy.Model(env=env)
    try:
        x = m1.addVar(name="x")
        y = m2.addVar(name="y")
        m1.update()
        m2.update()
        for expr in (x * y, x * x + y, y * x):
            with pytest.raises(TavrixError) as info:
                m1.setObjective(expr)
            assert info.value.errno == tavrixpy.XRV.ERROR_NOT_IN_MODEL
        m2.dispose()
        with pytest.raises(TavrixError) as info:
            m1.setObjective(x * x + y * y)  # y belonged to a disposed model
        assert info.value.errno == tavrixpy.XRV.ERROR_NOT_IN_MODEL
        m1.setObjective(x * x + 1)  # the refusals left nothing behind
        m1.optimize()
        assert m1.ObjVal == pytest.approx(1.0)
    finally:
        m1.dispose()
        m2.dispose()


def test_quadratic_comparisons_become_quadratic_constraints(model):
    x = model.addVar(name="x")
    y = model.addVar(name="y")
    model.update()
    tc = x * x + 2 * x * y + y <= 3 + x
    assert type(tc._lhs) is QuadExpr and tc._sense == "<"
    qc = model.addConstr(tc, name="q")
    qc2 = model.addConstr(x * x >= y * y)
    model.update()
    row = model.getQCRow(qc)
    assert qterms(row) == [(1.0, x, x), (2.0, x, y)]
    assert terms(row.getLinExpr()) == [(1.0, y), (-1.0, x)]
    assert (qc.QCRHS, qc.QCSense, qc.QCName) == (3.0, "<", "q")
    assert qterms(model.getQCRow(qc2)) == [(1.0, x, x), (-1.0, y, y)] and qc2.QCSense == ">"
