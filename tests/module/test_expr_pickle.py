"""Pickling of LinExpr and QuadExpr: the reduce forms, round trips of chained
expressions, the reconstructors' checks, and states that are refused."""
import copy
import pickle

import pytest

import tavrixpy
from tavrixpy import LinExpr, QuadExpr, TavrixError
from test_linexpr import NVar, terms


class PVar(NVar):
    """A variable handle without a model that pickles by its index and name."""

    def __reduce__(self):
        return (PVar, (self._colno, self._name, self._x))

    def __eq__(self, other):  # for comparing term lists after a round trip
        return isinstance(other, PVar) and (other._colno, other._name) == (self._colno, self._name)

    __hash__ = NVar.__hash__


class SubLin(LinExpr):
    pass


@pytest.fixture
def xyz():
    return PVar(0, "x", 2.0), PVar(1, "y", 3.0), PVar(2, "z", 5.0)


def qstate(q):
    lin = q.getLinExpr()
    return ([(q.getCoeff(i), q.getVar1(i), q.getVar2(i)) for i in range(q.size())],
            terms(lin), lin.getConstant())


def roundtrip(obj):
    return pickle.loads(pickle.dumps(obj))


# ---- reduce forms -------------------------------------------------------------------------------
def test_reduce_forms(xyz):
    x, y, _ = xyz
    e = LinExpr([1.0, 2.0], [x, y])
    e.addConstant(3.0)
    fn, args, st = e.__reduce__()
    assert fn is tavrixpy._unpickle_LinExpr and args[0] is LinExpr and args[2] is None
    assert st == ([1.0, 2.0], 3.0, None, [x, y])
    q = x * y + 1
    fn, args, st = q.__reduce__()
    assert fn is tavrixpy._unpickle_QuadExpr and args[0] is QuadExpr and len(st) == 5
    assert type(st[0]) is LinExpr and st[0].getConstant() == 1.0 and st[1:] == ([1.0], None, [x], [y])
    # An object allocated and never initialised: the one-step form.
    fn, args = LinExpr.__new__(LinExpr).__reduce__()
    assert args[2] == (None, 0.0, None, None)
    fn, args = QuadExpr.__new__(QuadExpr).__reduce__()
    assert args[2] == (None, None, None, None, None)


def test_subclass_instance_keeps_its_attributes():
    s = SubLin(4.0)
    s.note = "kept"
    st = s.__reduce__()[2]
    assert len(st) == 5 and st[4] == {"note": "kept"}
    back = roundtrip(s)
    assert type(back) is SubLin and back.note == "kept" and back.getConstant() == 4.0


# ---- round trips ------------------------------------------------------------------------------------
def test_constant_expressions_round_trip():
    back = roundtrip(LinExpr(3))
    assert back.getConstant() == 3.0 and back.size() == 0 and not back._is_nested()
    q = roundtrip(QuadExpr(2.5))
    assert qstate(q) == ([], [], 2.5)


def test_chained_expressions_round_trip_link_by_link(xyz):
    x, y, z = xyz
    e = LinExpr()
    for i in range(450):
        e = e + [x, y, z][i % 3] + 0.25
    q = QuadExpr()
    for i in range(450):
        q = q + (i + 1) * x * [y, z][i % 2] + x
    want_e, want_q = terms(LinExpr(e)), qstate(QuadExpr(q))  # folded copies
    back = roundtrip(e)
    assert back._is_nested()  # restored as it stood, not folded
    assert terms(back) == want_e and back.getConstant() == 112.5
    back = roundtrip(q)
    assert back._continue is not None and qstate(back) == want_q
    a, b = roundtrip([e, LinExpr(e)])  # two heads over the same links
    assert a._is_nested() and b._is_nested() and terms(a) == terms(b) == want_e
    assert qstate(q)[0][449] == (450.0, x, z)


def test_copies(xyz):
    x, y, _ = xyz
    q = QuadExpr()
    for _ in range(300):
        q = q + x * y
    c = copy.copy(q)
    q._flatten()  # folding one expression leaves the other's value alone
    c.addTerms(1.0, x, x)
    assert q.size() == 300 and c.size() == 301
    d = copy.deepcopy(LinExpr([2.0], [x]))
    assert terms(d) == [(2.0, x)] and d.getVar(0) is not x


def test_expressions_of_model_variables(env):
    with tavrixpy.Model(env=env) as m:
        x = m.addVar(name="x")
        m.update()
        # Handles of a model do not pickle: the pickler refuses them.
        for obj in (x + 1, x * x):
            with pytest.raises(TypeError, match="Var"):
                pickle.dumps(obj)
        c = copy.copy(2 * x + 1)
        assert terms(c) == [(2.0, x)] and c.getConstant() == 1.0
        assert roundtrip(LinExpr(7)).getConstant() == 7.0


# ---- reconstructors and states refused ---------------------------------------------------------------
@pytest.mark.parametrize("fn, fields", [
    (tavrixpy._unpickle_LinExpr, "(_coeffs, _constant, _continue, _vars))"),
    (tavrixpy._unpickle_QuadExpr, "(_QuadExpr__linexpr, _coeffs, _continue, _vars1, _vars2))"),
])
def test_checksum_mismatch(fn, fields):
    with pytest.raises(pickle.PickleError) as info:
        fn(LinExpr, 0x1234, None)
    text = str(info.value)
    assert text.startswith("Incompatible checksums (0x1234 vs (0x") and text.endswith(fields)
    good = int(text.split("(0x1234 vs (")[1].split(",")[0], 16)
    cls = LinExpr if "LinExpr" in fn.__name__ else QuadExpr
    obj = fn(cls, good, None)
    assert type(obj) is cls
    with pytest.raises(TypeError):
        fn(int, good, None)  # not the expression type
    with pytest.raises(TypeError, match="Expected tuple, got list"):
        fn(cls, good, [])


def test_lin_states_refused_leave_the_expression_unchanged(xyz):
    x, y, _ = xyz
    e = LinExpr([1.0], [x])
    cases = [
        ([1], TypeError, "Expected tuple, got list"),
        (None, TypeError, "not subscriptable"),
        (((1.0,), 0.0, None, [x]), TypeError, "Expected list, got tuple"),
        (([1.0], 0.0, QuadExpr(), [x]), TypeError, "Cannot convert"),
        (([1.0], "a", None, [x]), TypeError, None),
        (([1.0], 0.0, None), IndexError, "tuple index out of range"),
        (([1.0], 0.0, None, [3]), TypeError, "Expected Var"),
        ((["a"], 0.0, None, [x]), ValueError, None),
        (([1.0, 2.0], 0.0, None, [x]), ValueError, "different lengths"),
        (([], 0.0, e, []), ValueError, "leads back"),
    ]
    for st, exc, msg in cases:
        with pytest.raises(exc, match=msg):
            e.__setstate__(st)
        assert terms(e) == [(1.0, x)] and e.getConstant() == 0.0 and not e._is_nested()
    # A link whose own chain leads back to the object is refused as well.
    head = LinExpr()
    head.__setstate__(([], 0.0, LinExpr(y), []))
    link = head._continue
    outer = LinExpr()
    outer.__setstate__(([], 0.0, head, []))
    with pytest.raises(ValueError):
        head.__setstate__(([], 0.0, outer, []))
    assert terms(outer) == [(1.0, y)] and link is not None


def test_quad_states_refused(xyz):
    x, y, _ = xyz
    q = x * y
    for st, exc in [((LinExpr(), [1.0], None, [x], [y, y]), ValueError),
                    ((QuadExpr(), [1.0], None, [x], [y]), TypeError),
                    ((LinExpr(), [1.0], LinExpr(), [x], [y]), TypeError),
                    ((LinExpr(), [1.0], None, [x], [1]), TypeError),
                    ((LinExpr(), [1.0], q, [x], [y]), ValueError)]:
        with pytest.raises(exc):
            q.__setstate__(st)
        assert qstate(q) == ([(1.0, x, y)], [], 0.0)
    # The linear part given is copied: changing it later changes nothing.
    lin = LinExpr(5.0)
    r = QuadExpr()
    r.__setstate__((lin, None, None, None, None))
    lin.addConstant(1.0)
    assert qstate(r) == ([], [], 5.0) and r.getLinExpr() is not lin


def test_restored_variables_of_other_models_are_refused(env):
    with tavrixpy.Model(env=env) as m, tavrixpy.Model(env=env) as other:
        x = m.addVar(name="x")
        y = other.addVar(name="y")
        m.update()
        other.update()
        q = QuadExpr()
        q.__setstate__((LinExpr(), [1.0], None, [x], [y]))
        with pytest.raises(TavrixError) as info:
            m.setObjective(q)
        assert info.value.errno == tavrixpy.XRV.ERROR_NOT_IN_MODEL
        other.dispose()  # y now belongs to no model
        q.__setstate__((LinExpr(), [1.0], None, [y], [y]))
        with pytest.raises(TavrixError):
            m.setObjective(q)
        assert y._cmodel is None or y._colno < 0
