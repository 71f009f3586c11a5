"""Numbered objectives and piecewise-linear objective terms through the C
API: XRVsetobjectiven, XRVsetpwlobj, XRVgetpwlobj."""
import ctypes

import pytest

from capi import ERR_INVALID, ERR_NOT_IN_MODEL, ERR_RANGE, dbls, ints

ERR_PWL = 10026


def setobjn(m, index, terms, constant=0.0, priority=0, weight=1.0, abstol=1e-6, reltol=0.0,
            name=b""):
    idx = [j for j, _ in terms]
    val = [v for _, v in terms]
    return m.lib.XRVsetobjectiven(m.ptr, index, priority, weight, abstol, reltol, name, constant,
                                  len(idx), ints(idx), dbls(val))


def objn(m, k, n):
    m.param("ObjNumber", k)
    return (m.dblattr("ObjNCon"), m.dbllist("ObjN", n), m.intattr("ObjNPriority"),
            m.dblattr("ObjNWeight"))


def getpwl(m, j):
    n = ctypes.c_int()
    m.check(m.lib.XRVgetpwlobj(m.ptr, j, ctypes.byref(n), None, None))
    x, y = dbls([0] * n.value), dbls([0] * n.value)
    m.check(m.lib.XRVgetpwlobj(m.ptr, j, ctypes.byref(n), x, y))
    return list(zip(x[:n.value], y[:n.value]))


def test_numbered_objectives_wait_for_the_update_in_call_order(newmodel):
    m = newmodel()
    m.addvars(3)
    m.update()
    m.check(setobjn(m, 2, [(0, 1.0), (0, 2.0), (1, 4.0)], constant=1.5, priority=3, weight=2.0))
    assert m.intattr("NumObj") == 0
    # objective 0 set numbered, then replaced by the primary objective, then
    # numbered again: the last call wins for the coefficients
    m.check(setobjn(m, 0, [(2, 9.0)], constant=9.0, priority=5))
    m.setobj([(1, 1.0)], constant=2.0)
    m.update()
    assert m.intattr("NumObj") == 3
    assert objn(m, 2, 3) == (1.5, [3.0, 4.0, 0.0], 3, 2.0)
    assert objn(m, 1, 3) == (0.0, [0.0] * 3, 0, 1.0)
    assert objn(m, 0, 3) == (2.0, [0.0, 1.0, 0.0], 5, 1.0)
    assert m.dbllist("Obj", 3) == [0.0, 1.0, 0.0]
    m.setobj([(1, 1.0)])
    m.check(setobjn(m, 0, [(2, 9.0)], constant=9.0))
    m.update()
    assert m.dbllist("Obj", 3) == [0.0, 0.0, 9.0] and m.dblattr("ObjCon") == 9.0


@pytest.mark.parametrize("call, code", [
    (lambda m: setobjn(m, -1, []), ERR_INVALID),
    (lambda m: setobjn(m, 10 ** 6, []), ERR_INVALID),
    (lambda m: setobjn(m, 1, [(5, 1.0)]), ERR_RANGE),
    (lambda m: setobjn(m, 1, [(-1, 1.0)]), ERR_NOT_IN_MODEL),
    (lambda m: setobjn(m, 1, [(0, float("nan"))]), ERR_INVALID),
    (lambda m: setobjn(m, 1, [], abstol=-1.0), ERR_INVALID),
    (lambda m: setobjn(m, 1, [], reltol=float("inf")), ERR_INVALID),
    (lambda m: setobjn(m, 1, [], constant=float("inf")), ERR_INVALID),
    (lambda m: setobjn(m, 1, [], name=b"n" * 300), ERR_INVALID),
])
def test_setobjectiven_refusals(newmodel, call, code):
    m = newmodel()
    m.addvars(2)
    m.update()
    assert call(m) == code
    m.update()
    assert m.intattr("NumObj") == 0


def test_pwl_terms(newmodel):
    m = newmodel()
    m.addvars(3)
    m.check(m.lib.XRVsetpwlobj(m.ptr, 1, 4, dbls([0, 1, 1, 2]), dbls([0, 1, 3, 3])))
    m.check(m.lib.XRVsetpwlobj(m.ptr, 2, 1, dbls([5]), dbls([7])))
    assert getpwl(m, 1) == []                    # applied by the update
    m.update()
    assert getpwl(m, 1) == [(0, 0), (1, 1), (1, 3), (2, 3)]
    assert getpwl(m, 2) == [(5, 7)] and getpwl(m, 0) == []
    assert m.intattr("NumPWLObjVars") == 2
    m.check(m.lib.XRVsetpwlobj(m.ptr, 2, 0, None, None))
    m.update()
    assert getpwl(m, 2) == []
    bad = [
        (m.lib.XRVsetpwlobj(m.ptr, 3, 1, dbls([0]), dbls([0])), ERR_RANGE),
        (m.lib.XRVsetpwlobj(m.ptr, 0, 2, dbls([1, 0]), dbls([0, 0])), ERR_PWL),
        (m.lib.XRVsetpwlobj(m.ptr, 0, 2, dbls([0, float("inf")]), dbls([0, 0])), ERR_PWL),
        (m.lib.XRVsetpwlobj(m.ptr, 0, -1, None, None), ERR_INVALID),
    ]
    assert [rc for rc, _ in bad] == [code for _, code in bad]


# ---- objective values the library takes as infinite ----------------------------------------

def setobj_raw(m, lin=(), quad=(), constant=0.0):
    li, lv = [j for j, _ in lin], [v for _, v in lin]
    qi, qj, qv = [i for i, _, _ in quad], [j for _, j, _ in quad], [v for _, _, v in quad]
    return m.lib.XRVsetobjective(m.ptr, 0, len(li), ints(li), dbls(lv), len(qi), ints(qi), ints(qj),
                                 dbls(qv), constant)


@pytest.mark.parametrize("call, code, text", [
    (lambda m: m.lib.XRVaddvar(m.ptr, 0, None, None, -1e300, 0.0, 1.0, b"C", None), ERR_INVALID,
     "Invalid objective coefficient -1e+300"),
    (lambda m: m.lib.XRVaddvars(m.ptr, 2, 0, None, None, None, dbls([1.0, 1.2345678912e100]), None, None,
                                None, None), ERR_INVALID, "Invalid objective coefficient 1.2345678912e+100"),
    (lambda m: setobj_raw(m, [(0, 1.0), (1, 1e100)]), ERR_INVALID, "Invalid objective coefficient 1e+100"),
    # terms of one column are summed: the sum is the cost
    (lambda m: setobj_raw(m, [(1, 6e99), (0, 1.0), (1, 6e99)]), ERR_INVALID,
     "Invalid objective coefficient 1.2e+100 of variable 1, the sum of its terms"),
    (lambda m: setobj_raw(m, quad=[(0, 0, -1e300)]), ERR_INVALID, "Invalid quadratic objective coefficient -1e+300"),
    (lambda m: setobj_raw(m, quad=[(0, 1, 6e99), (1, 0, 6e99)]), ERR_INVALID,
     "Invalid quadratic objective coefficient 1.2e+100 of variables 0 and 1, the sum of its terms"),
    (lambda m: setobjn(m, 1, [(0, 5e99), (0, 5e99)]), ERR_INVALID, "Invalid objective coefficient 1e+100 of variable 0"),
    (lambda m: setobjn(m, 1, [], constant=-2e100), ERR_INVALID, "Invalid value -2e+100 for the objective constant"),
    (lambda m: m.lib.XRVsetdblattrelement(m.ptr, b"Obj", 0, 1e100), ERR_INVALID,
     "Invalid value 1e+100 for attribute 'Obj'"),
    # a piece's slope is a cost of its column (a jump is two points at one x)
    (lambda m: m.lib.XRVsetpwlobj(m.ptr, 0, 3, dbls([0, 1e-90, 1]), dbls([0, 1e11, 1e11])), ERR_PWL,
     "the slope 1e+101 between breakpoints 0 and 1 is infinite"),
])
def test_infinite_objective_values_are_refused(newmodel, call, code, text):
    # 1e100 is the library's infinity: a cost of 1e300 was stored, and an LP
    # answered OPTIMAL with the objective +infinity.  Refused with a text that
    # names the value, and nothing of the call stays.
    m = newmodel()
    m.addvars(2, obj=[3.0, 4.0])
    m.update()
    assert call(m) == code
    assert text in m.error(), m.error()
    m.update()
    assert (m.intattr("NumVars"), m.dbllist("Obj", 2), m.dblattr("ObjCon"), m.intattr("NumQNZs"),
            m.intattr("NumObj"), getpwl(m, 0)) == (2, [3.0, 4.0], 0.0, 0, 0, [])
    m.check(m.lib.XRVsetpwlobj(m.ptr, 0, 4, dbls([-1, 0, 0, 1]), dbls([0, 0, 1e11, 1e11])))   # the jump
    m.update()
    assert getpwl(m, 0) == [(-1, 0), (0, 0), (0, 1e11), (1, 1e11)]


# ---- the sum-of-squares claim (XRVsetobjectivesq) -------------------------------------------

def setobj_sq(m, quad, qsign, sense=0, lin=()):
    li = [j for j, _ in lin]
    lv = [v for _, v in lin]
    qi = [i for i, _, _ in quad]
    qj = [j for _, j, _ in quad]
    qv = [v for _, _, v in quad]
    return m.lib.XRVsetobjectivesq(m.ptr, sense, len(li), ints(li), dbls(lv), len(qi), ints(qi),
                                   ints(qj), dbls(qv), 0.0, qsign)


def logged_header(m):
    """Optimizes and returns the rc and the solve's log text."""
    from capi import LOGCALLBACK
    lines = []
    receiver = LOGCALLBACK(lambda msg, data: lines.append(msg.decode()) or 0)
    m.param("OutputFlag", 1)
    m.check(m.lib.XRVsetlogcallbackfunc(m.ptr, receiver, None))
    rc = m.lib.XRVoptimize(m.ptr)
    m.check(m.lib.XRVsetlogcallbackfunc(m.ptr, None, None))
    return rc, "".join(lines)


def test_a_sum_of_squares_is_solved_on_its_claim(newmodel):
    """(x0 - x1)^2 + (x1 - 1)^2 + 0.1 x2 with 0 <= x <= 3: terms claimed as a
    sum of squares are solved without a test (the log says so), to the right
    optimum; the negation, maximized, likewise."""
    from capi import OPTIMAL
    quad = [(0, 0, 1.0), (0, 1, -2.0), (1, 1, 2.0)]
    for sign, sense in ((1, 1), (-1, -1)):
        m = newmodel()
        m.addvars(3, lb=[0.0] * 3, ub=[3.0] * 3)
        lin = [(1, -2.0 * sign), (2, 0.1 * sign)]
        m.check(setobj_sq(m, [(i, j, sign * v) for i, j, v in quad], sign, sense=sense, lin=lin))
        rc, log = logged_header(m)
        assert rc == 0 and m.status() == OPTIMAL
        assert "3 quadratic objective terms (a sum of squares)" in log
        # minimum of (x0 - x1)^2 + (x1 - 1)^2 - 1 + 0.1 x2: -1 at (1, 1, 0)
        assert m.dblattr("ObjVal") == pytest.approx(-1.0 * sign, abs=1e-6)
        assert m.dbllist("X", 3) == pytest.approx([1.0, 1.0, 0.0], abs=1e-5)


# x0 x1 is indefinite: a claim on it stands for a caller's wrong word, so
# that the tests see whether the claim was taken or dropped.
INDEFINITE = [(0, 1, 1.0), (1, 1, 0.0)]


def refused(m):
    from capi import ERR_Q_NOT_PSD
    return m.lib.XRVoptimize(m.ptr) == ERR_Q_NOT_PSD


@pytest.mark.parametrize("edit", [
    "plain objective", "claim zero", "maximize", "delete variable", "negated claim",
    "claim then plain", "blend weights"])
def test_the_claim_is_dropped_by_any_change_of_the_terms_or_the_sense(newmodel, edit):
    m = newmodel(NonConvex=0)
    m.addvars(3, lb=[-1.0] * 3, ub=[1.0] * 3)
    m.check(setobj_sq(m, INDEFINITE, 1, sense=1))
    m.update()
    rc, log = logged_header(m)
    assert rc == 0 and "(a sum of squares)" in log   # the claim is taken as given
    if edit == "plain objective":
        m.setobj([], quad=INDEFINITE)
    elif edit == "claim zero":
        m.check(setobj_sq(m, INDEFINITE, 0))
    elif edit == "maximize":
        m.check(m.lib.XRVsetintattr(m.ptr, b"ModelSense", -1))
    elif edit == "delete variable":
        # x2 holds no term: the terms that stay are the claimed ones, but
        # their numbers changed; the claim goes all the same.
        m.check(m.lib.XRVdelvars(m.ptr, 1, ints([2])))
    elif edit == "negated claim":
        m.check(setobj_sq(m, INDEFINITE, -1, sense=1))
    elif edit == "claim then plain":
        m.check(setobj_sq(m, INDEFINITE, 1))
        m.setobj([], quad=INDEFINITE)
    elif edit == "blend weights":
        # a second objective: the blended terms are the claimed ones scaled
        m.check(setobjn(m, 1, [(0, 1.0)], weight=1.0))
        m.update()
        m.param("ObjNumber", 0)
        m.check(m.lib.XRVsetdblattr(m.ptr, b"ObjNWeight", -1.0))
    m.update()
    assert refused(m), (edit, m.error())
    assert "not PSD" in m.error()


def test_the_claim_is_checked_for_its_sign(newmodel):
    m = newmodel()
    m.addvars(2)
    assert setobj_sq(m, INDEFINITE, 2) == ERR_INVALID
    assert "Invalid curvature 2" in m.error()
    assert setobj_sq(m, INDEFINITE, -2) == ERR_INVALID
