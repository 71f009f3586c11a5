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
