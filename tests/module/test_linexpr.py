"""LinExpr: construction, adding terms, the chain, normalisation, text forms
and accessors."""
import gc
import math
import sys
import weakref

import pytest

import tavrixpy
from tavrixpy import LinExpr, TavrixError, Var

INVALID = 10003
NAN = float("nan")
INF = float("inf")


class NVar(Var):
    """A variable handle with a name and a solution value; needs no model."""

    def __init__(self, index, name, x=None, pending=False):
        super().__init__(None, index)
        self._name = name
        self._x = x
        self._pending = pending

    def _safename(self):
        if self._pending:
            return ("*Awaiting Model Update*", True, False)
        return (self._name, False, False)

    def __repr__(self):
        return "<tavrix.Var %s>" % self._safename()[0]

    def sameAs(self, other):
        return (isinstance(other, Var) and other._cmodel is self._cmodel
                and other._colno == self._colno)

    # No model to count variables in: hash by identity so these can key dicts.
    __hash__ = object.__hash__

    def __getattr__(self, name):
        if name == "x":
            if self._x is None:
                raise AttributeError("Unable to retrieve attribute 'x'")
            return self._x
        raise AttributeError(name)


@pytest.fixture
def xyz():
    return NVar(0, "x", 2.0), NVar(1, "y", 3.0), NVar(2, "z", 5.0)


def terms(e):
    """(coefficient, variable) pairs of the folded expression."""
    return [(e.getCoeff(i), e.getVar(i)) for i in range(e.size())]


def raises_invalid(msg, fn, *args):
    with pytest.raises(TavrixError) as info:
        fn(*args)
    assert info.value.errno == INVALID
    assert str(info.value) == msg
    return info.value


def chained(var, n):
    """An expression of n terms on `var` built with `+`, so that it chains."""
    e = LinExpr()
    for _ in range(n):
        e = e + var
    return e


# ---- construction -----------------------------------------------------------------
@pytest.mark.parametrize("args", [(), (None,), (0,), (0.0,), (-0.0,), ([],)])
def test_empty_forms(args):
    e = LinExpr(*args)
    assert e.size() == 0 and e.getConstant() == 0.0 and not e._is_nested()


def test_constructor_forms(xyz):
    x, y, _ = xyz
    assert LinExpr(5).getConstant() == 5.0 and LinExpr(5).size() == 0
    assert LinExpr(INF).getConstant() == INF
    assert LinExpr(True).getConstant() == 1.0
    assert terms(LinExpr(x)) == [(1.0, x)]
    assert terms(LinExpr(2, x)) == [(2.0, x)]
    assert terms(LinExpr(arg1=[1, 2], arg2=[x, y])) == [(1.0, x), (2.0, y)]
    assert terms(LinExpr([(1, x), (2, y)])) == [(1.0, x), (2.0, y)]
    assert terms(LinExpr(((3, y) for _ in range(2)))) == [(3.0, y), (3.0, y)]
    # The coefficient-and-variable form stores what it is given.
    assert math.isnan(LinExpr(NAN, x).getCoeff(0))
    assert type(LinExpr([1], [x]).getCoeff(0)) is float


def test_copy_form_is_independent(xyz):
    x, y, _ = xyz
    e = LinExpr([1, 2], [x, y])
    e.addConstant(4)
    c = LinExpr(e)
    e += y
    assert terms(c) == [(1.0, x), (2.0, y)] and c.getConstant() == 4.0
    assert e.size() == 3


@pytest.mark.parametrize("args, msg", [
    ((NAN,), "Constant is Nan"),
    (([1], [NAN, NAN]), "Linear expression arguments of different length"),
    (([NAN, 1], ["a", "b"]), "Coefficient is Nan or Inf"),  # coefficients tested first
    (([1, INF], [None, None]), "Coefficient is Nan or Inf"),
    (([1, 2], [None, 5]), "Second argument should be a list of Var"),
    (([(1, 2)],), "Second tuple member should be a Var"),
])
def test_constructor_errors(args, msg):
    raises_invalid(msg, LinExpr, *args)


def test_constructor_pair_errors(xyz):
    x, _, _ = xyz
    raises_invalid("Second tuple member should be a Var", LinExpr, [(x, 1)])
    raises_invalid("Coefficient is Nan or Inf", LinExpr, [(NAN, x)])
    raises_invalid("Coefficient is Nan or Inf", LinExpr, [(-INF, x)])
    with pytest.raises(TypeError):
        LinExpr((1.0, x))  # a bare pair is iterated: 1.0 is no pair
    with pytest.raises(TypeError):
        LinExpr(object())
    with pytest.raises(TypeError):
        LinExpr([1, 2], 3)


def test_uninitialised_instance_is_empty():
    e = LinExpr.__new__(LinExpr)
    assert str(e) == "0.0" and e.size() == 0 and e._constant == 0.0


# ---- adding ---------------------------------------------------------------------------
def test_add_forms(xyz):
    x, y, z = xyz
    f = LinExpr(y)
    f.addConstant(1)
    e = LinExpr()
    e.add(x)
    e.add(x, 2)
    e.add(f, 2.0)
    e.add(3)
    e.add(3, -1.0)
    e.add(arg1=z, mult=-0.5)
    assert terms(e) == [(1.0, x), (2.0, x), (2.0, y), (-0.5, z)]
    assert e.getConstant() == 2.0
    # A multiplier that is not a plain number is applied with Python arithmetic.
    import numpy as np
    g = LinExpr()
    g.add(f, np.float64(3))
    assert terms(g) == [(3.0, y)] and g.getConstant() == 3.0


def test_add_self_doubles(xyz):
    x, y, _ = xyz
    e = LinExpr([1, 2], [x, y])
    e.addConstant(1.5)
    e.add(e)
    assert terms(e) == [(1.0, x), (2.0, y), (1.0, x), (2.0, y)]
    assert e.getConstant() == 3.0


def test_add_with_nan_multiplier(xyz):
    x, y, _ = xyz
    raises_invalid("Coefficient is Nan or Inf", LinExpr().add, x, NAN)
    raises_invalid("Coefficient is Nan or Inf", LinExpr().add, x, INF)
    e = LinExpr()
    e.add(LinExpr(y), NAN)  # the expression branch does not test
    assert math.isnan(e.getCoeff(0))


@pytest.mark.parametrize("arg, typetext", [
    (None, "<class 'NoneType'>"),
    ([1], "<class 'list'>"),
    ("x", "<class 'str'>"),
])
def test_add_unsupported(arg, typetext, xyz):
    e = LinExpr(xyz[0])
    raises_invalid("Unsupported type (%s) for LinExpr addition argument" % typetext, e.add, arg)
    assert e.size() == 1 and e.getConstant() == 0.0


def test_add_constant():
    e = LinExpr(1)
    e.addConstant(INF)
    assert e.getConstant() == INF
    e = LinExpr(1)
    raises_invalid("Constant is Nan", e.addConstant, NAN)
    assert e.getConstant() == 1.0
    e.addConstant("2.5")
    assert e.getConstant() == 3.5


def test_add_terms(xyz):
    x, y, z = xyz
    e = LinExpr()
    e.addTerms(3, x)
    e.addTerms([1.0, "2"], [y, z])
    e.addTerms((c for c in [4]), (v for v in [x]))
    e.addTerms([], [])
    assert terms(e) == [(3.0, x), (1.0, y), (2.0, z), (4.0, x)]
    import numpy as np
    e.addTerms(np.array([5.0]), [y])
    assert e.getCoeff(-1) == 5.0


@pytest.mark.parametrize("coeffs, variables, msg", [
    ([1, 2], "x", "Array lengths don't match"),
    ([1, 2], "xy5", "Second argument should be a list of Var"),
    ([1, "a"], "xy", "First argument should be a list of floats"),
    ([1, INF], "xy", "Coefficient is Nan or Inf"),
    (1.0, "[x]", "Unrecognized arguments"),
    ([1.0], "2", "Unrecognized arguments"),
])
def test_add_terms_errors_leave_expression_unchanged(coeffs, variables, msg, xyz):
    x, y, _ = xyz
    lookup = {"x": [x], "xy": [x, y], "xy5": [x, 5], "[x]": [x], "2": 2}
    e = LinExpr(2, y)
    raises_invalid(msg, e.addTerms, coeffs, lookup[variables])
    assert terms(e) == [(2.0, y)]


def test_add_terms_single_errors(xyz):
    x, _, _ = xyz
    raises_invalid("Coefficient is Nan or Inf", LinExpr().addTerms, NAN, x)
    with pytest.raises(TypeError):
        LinExpr().addTerms([1.0], x)
    err = raises_invalid("First argument should be a list of floats", LinExpr().addTerms, [None], [x])
    assert isinstance(err.__context__, TypeError)


# ---- chain --------------------------------------------------------------------------
def test_chain_threshold(xyz):
    x, y, _ = xyz
    e198 = LinExpr([1.0] * 198, [x] * 198)
    r = e198 + y
    assert not r._is_nested() and len(r._coeffs) == 199
    e199 = LinExpr([1.0] * 199, [x] * 199)
    r = e199 + y
    assert r._is_nested() and r._coeffs == [] and r._constant == 0.0
    link = r._continue
    assert len(link._coeffs) == 200 and link._vars[-1] is y and link._continue is None
    assert r.size() == 200 and not r._is_nested()


def test_chain_order_and_constant(xyz):
    x, y, z = xyz
    e = LinExpr()
    for i in range(450):
        e = e + [x, y, z][i % 3]
        e = e + 0.5
    assert e._is_nested()
    c = e.copy()
    c.addTerms(7.0, z)  # writes the head only
    assert c.size() == 451 and terms(c)[-1] == (7.0, z)
    assert e._is_nested()  # the copy's folding left the original chained
    assert [v for _, v in terms(e)] == [[x, y, z][i % 3] for i in range(450)]
    assert e.getConstant() == 225.0


def test_chain_dump(xyz, capsys):
    x, _, _ = xyz
    e = chained(x, 450) + 3.5
    e._dbgprint()
    assert capsys.readouterr().out == (
        "<DBGLinExpr len=50 const=3.500000\n"
        "  |  <DBGLinExpr 200 const=0.000000>\n"
        "  |  <DBGLinExpr 200 const=0.000000> >\n")
    e.size()
    e._dbgprint()
    assert capsys.readouterr().out == "<DBGLinExpr len=450 const=3.500000>\n"


def test_copy_shares_chain_and_clear_keeps_copy(xyz):
    x, y, _ = xyz
    e = chained(x, 300)
    c = LinExpr(e)
    assert c._is_nested()
    e.clear()
    assert str(e) == "0.0" and c.size() == 300 and c.getVar(299) is x
    d = c.copy()
    c += y
    assert d.size() == 300


def test_add_chained_argument_keeps_it_chained(xyz):
    x, y, _ = xyz
    f = chained(x, 250) + y
    e = LinExpr(2.0)
    e.add(f, 2.0)
    assert f._is_nested()
    assert e.size() == 251 and e.getVar(250) is y and e.getCoeff(0) == 2.0


def test_in_place_operations_never_chain(xyz):
    x, _, _ = xyz
    e = LinExpr()
    for _ in range(500):
        e += x
    e -= x
    assert not e._is_nested() and len(e._coeffs) == 501


# ---- normalisation ----------------------------------------------------------------------
def test_normalize_merges_and_drops(xyz):
    x, y, z = xyz
    e = LinExpr([2, 3, -2, 0], [x, y, x, z])
    e.addConstant(0.0)
    e._normalize()
    assert terms(e) == [(3.0, y)] and e.getConstant() == 0.0
    x2 = NVar(0, "x again")
    e = LinExpr([1, 2, 3, 5, -0.0], [x, y, x2, z, z])
    e.add(LinExpr(y), NAN)
    e._normalize()
    result = terms(e)
    assert result[0] == (4.0, x) and result[0][1] is x  # first occurrence kept
    assert result[1][1] is y and math.isnan(result[1][0])  # NaN is not zero
    assert result[2] == (5.0, z) and len(result) == 3


def test_normalize_keeps_distinct_variables_without_index():
    # Two variables awaiting the update (or removed) share the code but are
    # different variables; the same object still merges.
    a, b = NVar(-1, "a"), NVar(-1, "b")
    r1, r2 = NVar(-2, "r1"), NVar(-2, "r2")
    e = LinExpr([1, 2, 3, 4, 5], [a, b, a, r1, r2])
    e._normalize()
    assert terms(e) == [(4.0, a), (2.0, b), (4.0, r1), (5.0, r2)]


def test_normalize_sparse_indices_and_chain():
    big, small = NVar(10 ** 9, "big"), NVar(3, "small")
    e = LinExpr()
    for _ in range(300):
        e = e + big
    e = e + small - big
    e._normalize()
    assert terms(e) == [(299.0, big), (1.0, small)] and not e._is_nested()


# ---- text forms ---------------------------------------------------------------------------
@pytest.mark.parametrize("constant, coeffs, text", [
    (0.0, [], "0.0"),
    (3.0, [], "3.0"),
    (0.0, [1.0], "x"),
    (0.0, [2.0, 1.0], "2.0 x + y"),
    (1.0, [2.0, -1.0], "1.0 + 2.0 x + -1.0 y"),
    (-0.0, [0.5], "0.5 x"),
    (1e-07, [], "1e-07"),
    (-INF, [1.0], "-inf + x"),
])
def test_text(constant, coeffs, text, xyz):
    e = LinExpr(coeffs, list(xyz[:len(coeffs)]))
    e.addConstant(constant)
    assert str(e) == e._asprettystring() == text
    assert repr(e) == "<tavrix.LinExpr: %s>" % text


def test_text_of_duplicates_and_pending(xyz):
    x, _, _ = xyz
    assert str(x + x) == "x + x"
    p = NVar(-1, "p", pending=True)
    assert str(LinExpr([1.0, 3.0], [x, p])) == "x + 3.0 <tavrix.Var *Awaiting Model Update*>"
    assert str(chained(x, 201)) == " + ".join(["x"] * 201)


# ---- accessors ------------------------------------------------------------------------------
def test_index_accessors(xyz):
    x, y, z = xyz
    e = LinExpr([1, 2, 3], [x, y, z])
    assert e.getCoeff(-1) == 3.0 and e.getVar(-3) is x
    assert e.getCoeff(slice(1, None)) == [2.0, 3.0] and e.getVar(i=True) is y
    with pytest.raises(IndexError):
        e.getCoeff(3)
    with pytest.raises(IndexError):
        e.getVar(-4)
    with pytest.raises(TypeError):
        e.getCoeff(1.0)
    assert e.size() == 3 and LinExpr(2).size() == 0


def test_get_value(xyz):
    x, y, _ = xyz
    e = LinExpr([1.5, -2.0], [x, y])
    e.addConstant(10.0)
    assert e.getValue() == 10.0 + 1.5 * 2.0 - 2.0 * 3.0
    with pytest.raises(AttributeError):
        LinExpr(NVar(9, "no value")).getValue()
    # An expression without terms reads no variable.
    assert LinExpr().getValue() == 0.0


def test_remove(xyz):
    x, y, z = xyz
    base = [(1.0, x), (2.0, y), (3.0, x), (4.0, z)]

    def fresh():
        return LinExpr(base)

    e = fresh(); e.remove(0); assert terms(e) == base[1:]
    e = fresh(); e.remove(True); assert terms(e) == [base[0]] + base[2:]
    e = fresh(); e.remove(-1); assert terms(e) == base[:3]
    e = fresh(); e.remove(1.0); assert terms(e) == base
    e = fresh(); e.remove(x); assert terms(e) == [(2.0, y), (4.0, z)]
    e = fresh(); e.remove(NVar(0, "same index")); assert terms(e) == [(2.0, y), (4.0, z)]
    e = fresh(); e.remove(NVar(7, "absent")); assert terms(e) == base
    e = fresh()
    with pytest.raises(IndexError):
        e.remove(4)
    assert terms(e) == base


def test_clear_and_copy(xyz):
    x, y, _ = xyz
    e = LinExpr([1, 2], [x, y])
    e.addConstant(3)
    c = e.copy()
    e.clear()
    assert str(e) == "0.0" and not e._is_nested()
    assert terms(c) == [(1.0, x), (2.0, y)] and c.getConstant() == 3.0


# ---- the object -----------------------------------------------------------------------------
def test_fields_are_read_only_and_no_attributes(xyz):
    x, _, _ = xyz
    e = LinExpr(2, x)
    assert e._constant == 0.0 and e._coeffs == [2.0] and e._vars[0] is x and e._continue is None
    for name, value in [("_constant", 1.0), ("_coeffs", []), ("other", 1)]:
        with pytest.raises(AttributeError):
            setattr(e, name, value)
    with pytest.raises(TypeError):
        hash(e)
    with pytest.raises(TypeError):
        weakref.ref(e)
    assert bool(LinExpr()) is True


def test_subclass_instances(xyz):
    x, _, _ = xyz

    class Tagged(LinExpr):
        pass

    t = Tagged(2, x)
    t.tag = "kept"
    r = t + x
    assert type(r) is LinExpr and terms(r) == [(2.0, x), (1.0, x)]
    assert tavrixpy.quicksum([t, t]).size() == 2


def test_methods_refuse_other_objects(xyz):
    x, _, _ = xyz
    for call in (lambda: LinExpr.add(3, x), lambda: LinExpr.size("e"),
                 lambda: LinExpr._constant.fget(1.5)):
        with pytest.raises(TypeError):
            call()


def test_references_are_released(xyz):
    x, y, _ = xyz
    base = sys.getrefcount(x)
    e = chained(x, 450)
    e = e + y
    e2 = e.copy()
    e2.size()
    e3 = LinExpr([1, -1], [x, x])
    e3._normalize()
    e4 = LinExpr([1, 2], [x, x])
    e4.remove(x)
    assert sys.getrefcount(x) == base + 2 * 450
    del e, e2, e3, e4
    assert sys.getrefcount(x) == base


def test_cycle_through_a_variable_is_collected():
    v = NVar(0, "v")
    v._expr = LinExpr(v) + v  # variable -> its dict -> expression -> variable
    ref = weakref.ref(v)
    del v
    gc.collect()
    assert ref() is None


def test_user_code_that_changes_its_arguments_midway(xyz):
    x, y, z = xyz
    variables = [x, y]

    class Sly:
        """A coefficient whose conversion swaps the caller's variable list."""

        def __float__(self):
            variables[1] = "not a variable"
            return 2.0

    e = LinExpr()
    e.addTerms([1.0, Sly()], variables)
    assert terms(e) == [(1.0, x), (2.0, y)]

    f = LinExpr([1.0, 2.0], [y, z])

    class Emptying:
        """A multiplier whose product empties the expression being added."""

        def __mul__(self, other):
            f.clear()
            return 3.0 * other

    e.add(f, Emptying())
    assert terms(e)[2:] == [(3.0, y), (6.0, z)] and f.size() == 0


@pytest.mark.parametrize("make", [lambda i: Var(None, i), lambda i: NVar(i, "v%d" % i)])
def test_temporaries_are_reused_without_mixing_terms(make):
    x, y, z = make(0), make(1), make(2)
    base = sys.getrefcount(x), sys.getrefcount(z)
    kept = []
    for k in range(3000):
        e = (k % 7 + 1) * x + (k % 3) * y
        if k % 500 == 0:
            kept.append((k, e))
    for k, e in kept:
        assert terms(e) == [(float(k % 7 + 1), x), (float(k % 3), y)] and e.getConstant() == 0.0
    s = tavrixpy.quicksum((k % 5) * z + 1 for k in range(1000))
    assert terms(s) == [(float(k % 5), z) for k in range(1000)] and s.getConstant() == 1000.0
    del kept, e, s
    gc.collect()
    assert (sys.getrefcount(x), sys.getrefcount(z)) == base
