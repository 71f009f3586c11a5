"""The C API of derived models, the feasibility relaxation and the
sub-solve environments: NULL, freed and wrong arguments give a status (or
NULL) and an error text, out-handles are cleared, and the model is left as
it was."""
import ctypes

import pytest

from capi import Model, dbls, new_env

DERIVED = ["XRVrelaxmodel", "XRVfixmodel", "XRVpresolvemodel", "XRVdualmodel", "XRVfeasibility",
           "XRVlinearizemodel", "XRVsinglescenariomodel"]
ERR_INVALID, ERR_DATA_NA, ERR_RANGE = 10003, 10005, 10006


@pytest.mark.parametrize("name", DERIVED)
def test_derived_models_refuse_bad_handles(clib, newmodel, name):
    fn = getattr(clib, name)
    out = ctypes.c_void_p(0x1234)
    assert fn(None, ctypes.byref(out)) != 0 and out.value is None
    m = newmodel()
    m.addvars(1)
    m.update()
    assert fn(m.ptr, None) != 0
    freed = newmodel()
    ptr = freed.ptr
    freed.free()
    out = ctypes.c_void_p(0x1234)
    assert fn(ptr, ctypes.byref(out)) != 0 and out.value is None


def test_derived_model_is_a_new_model_with_the_parameters(clib, newmodel):
    m = newmodel(TimeLimit=7)
    m.addvars(2, ub=[1, 1], vtype=b"BI")
    m.update()
    out = ctypes.c_void_p()
    assert clib.XRVrelaxmodel(m.ptr, ctypes.byref(out)) == 0
    r = Model.__new__(Model)
    r.lib, r.ptr, r.env = clib, out, clib.XRVgetenv(out)
    t = ctypes.c_double()
    assert clib.XRVgetdblparam(r.env, b"TimeLimit", ctypes.byref(t)) == 0 and t.value == 7
    assert r.intattr("IsMIP") == 0 and m.intattr("IsMIP") == 1
    r.free()
    # Fixing needs a solution.
    assert clib.XRVfixmodel(m.ptr, ctypes.byref(out)) == ERR_DATA_NA and not out.value
    assert clib.XRVconverttofixed(m.ptr) == ERR_DATA_NA
    assert "solution" in m.error()
    assert m.intattr("NumVars") == 2


def test_feasrelax_refusals_leave_the_model(clib, newmodel):
    m = newmodel()
    m.addvars(2, ub=[3, 4])
    m.addconstr([(0, 1.0), (1, 1.0)], b">", 10.0)
    m.update()
    fobj = ctypes.c_double()
    assert clib.XRVfeasrelax(m.ptr, 3, 0, None, None, None, ctypes.byref(fobj)) == ERR_INVALID
    assert clib.XRVfeasrelax(m.ptr, 0, 0, dbls([1.0, -1.0]), None, None, ctypes.byref(fobj)) == ERR_INVALID
    assert clib.XRVfeasrelax(m.ptr, 0, 0, None, None, dbls([float("nan")]), ctypes.byref(fobj)) == ERR_INVALID
    assert (m.intattr("NumVars"), m.intattr("NumConstrs")) == (2, 1)
    assert clib.XRVfeasrelax(None, 0, 0, None, None, None, ctypes.byref(fobj)) != 0
    # Penalty XRV_INFINITY: not relaxed.
    assert clib.XRVfeasrelax(m.ptr, 0, 1, dbls([1e100, 1e100]), dbls([1.0, 1e100]), dbls([1e100]),
                             ctypes.byref(fobj)) == 0
    assert fobj.value == pytest.approx(3.0)            # only x's upper bound: 3 more
    assert m.intattr("NumVars") == 3


def test_subsolve_environments(clib, newmodel):
    assert clib.XRVgetconcurrentenv(None, 0) is None
    assert clib.XRVgetmultiobjenv(None, 0) is None
    assert clib.XRVdiscardconcurrentenvs(None) != 0
    m = newmodel()
    assert clib.XRVgetconcurrentenv(m.ptr, -1) is None
    assert "out of range" in m.error()
    e3 = clib.XRVgetconcurrentenv(m.ptr, 3)
    assert e3 and clib.XRVgetconcurrentenv(m.ptr, 3) == e3
    assert clib.XRVgetconcurrentenv(m.ptr, 64) is None
    assert clib.XRVsetintparam(e3, b"Method", 2) == 0
    assert clib.XRVdiscardconcurrentenvs(m.ptr) == 0
    assert clib.XRVsetintparam(e3, b"Method", 1) != 0      # freed: refused
