"""Tuning environments, tuning runs and communication statistics of the library."""
import ctypes

import pytest

from _capi import declare, new_env
from capi import CALLBACK, Model
from capi import new_env as typed_env

IN_PROGRESS = 10017


@pytest.fixture
def capi(lib):
    return declare(lib)


def test_tune_envs_are_created_on_request_and_discarded(capi):
    env = new_env(capi)
    try:
        capi.XRVsetintparam(env, b"Threads", 3)
        t1 = capi.XRVgettuneenv(env, 1)
        t0 = capi.XRVgettuneenv(env, 0)
        assert t0 and t1 and t0 != t1
        assert capi.XRVgettuneenv(env, 1) == t1               # the same one again
        v = ctypes.c_int()
        assert capi.XRVgetintparam(t0, b"Threads", ctypes.byref(v)) == 0 and v.value == 3
        assert capi.XRVsetintparam(t1, b"Method", 1) == 0
        assert capi.XRVgettuneenv(env, -1) is None
        assert capi.XRVgettuneenv(env, 64) is None
        assert "out of range" in capi.XRVgeterrormsg(env).decode()
        # Freeing a tuning environment directly is refused: its owner frees it.
        capi.XRVfreeenv(t0)
        assert capi.XRVgetintparam(t0, b"Threads", ctypes.byref(v)) == 0
        assert capi.XRVdiscardtuneenvs(env) == 0
        assert capi.XRVgetintparam(t0, b"Threads", ctypes.byref(v)) != 0   # gone
    finally:
        capi.XRVfreeenv(env)


def test_tunemodels_checks_its_arguments(capi):
    env = new_env(capi)
    try:
        assert capi.XRVtunemodels(env, -1, None) == 10003
        assert capi.XRVtunemodels(env, 0, None) == 10003
        bad = (ctypes.c_void_p * 1)(ctypes.c_void_p(12345))
        assert capi.XRVtunemodels(env, 1, bad) == 10003
        assert capi.XRVtunemodels(env, 2, None) == 10002
    finally:
        capi.XRVfreeenv(env)


def test_commstats_are_zero(capi):
    env = new_env(capi)
    try:
        vals = [ctypes.c_double(7.0) for _ in range(6)]
        assert capi.XRVgetcommstats(env, *[ctypes.byref(v) for v in vals]) == 0
        assert [v.value for v in vals] == [0.0] * 6
        assert capi.XRVgetcommstats(None, *[None] * 6) != 0
    finally:
        capi.XRVfreeenv(env)


def test_tunemodel_then_load_a_result(lib):
    import tavrixpy

    ctypes.pythonapi.PyCapsule_GetPointer.restype = ctypes.c_void_p
    ctypes.pythonapi.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
    lib.XRVtunemodel.argtypes = [ctypes.c_void_p]
    lib.XRVgettuneresult.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XRVgetmerrormsg.restype = ctypes.c_char_p
    lib.XRVgetmerrormsg.argtypes = [ctypes.c_void_p]
    env = tavrixpy.Env(params={"OutputFlag": 0})
    m = tavrixpy.Model("t", env)
    x = m.addVars(4, ub=1, vtype="B")
    m.addConstr(3 * x[0] + 2 * x[1] + 2 * x[2] + x[3] <= 4)
    m.setObjective(5 * x[0] + 3 * x[1] + 3 * x[2] + x[3], tavrixpy.XRV.MAXIMIZE)
    m.update()
    ptr = ctypes.pythonapi.PyCapsule_GetPointer(m._cmodel, None)
    assert lib.XRVtunemodel(ptr) == 0
    n = m.TuneResultCount
    assert n >= 1
    assert lib.XRVgettuneresult(ptr, n) == 10006
    assert b"out of range" in lib.XRVgetmerrormsg(ptr)
    assert lib.XRVgettuneresult(ptr, 0) == 0
    m.optimize()
    assert m.ObjVal == pytest.approx(6.0)  # items 1 and 2, or 0 and 3
    m.dispose()
    env.dispose()


def test_tuning_survives_a_callback_that_frees_its_models_and_environment(clib):
    # A trial's callback freed another model of the tuning run, and the
    # environment the run was started from: the run went on with freed
    # memory.  Models of a tuning run now count as being solved until it
    # ends, and the environment is freed when the run has ended.
    lib = clib
    env = typed_env(lib, TuneTrials=1)
    models = []
    for _ in range(3):
        m = Model(lib, env)
        m.addvars(3, ub=[2.0] * 3, obj=[-1.0, -2.0, -3.0], vtype=b"III")
        m.addconstr([(0, 1.0), (1, 1.0), (2, 1.0)], b"<", 4.0)
        m.update()
        models.append(m)
    answers = []

    def call(model, cbdata, where, usrdata):
        if not answers:
            answers.append(lib.XRVfreemodel(models[1].ptr))
            lib.XRVfreeenv(env)
            answers.append(lib.XRVtunemodels(env, 1, (ctypes.c_void_p * 1)(models[2].ptr)))
        return 0

    fn = CALLBACK(call)
    for m in models:
        m.check(lib.XRVsetcallbackfunc(m.ptr, fn, None))
    arr = (ctypes.c_void_p * 3)(*[m.ptr for m in models])
    assert lib.XRVtunemodels(env, 3, arr) == 0
    assert answers == [IN_PROGRESS, IN_PROGRESS]
    # The models are usable after the run; the environment is gone.
    for m in models:
        assert m.optimize() == 2
        assert m.dblattr("ObjVal") == -10.0
    assert lib.XRVtunemodels(env, 3, arr) != 0


@pytest.mark.parametrize("when", ["in the baseline", "in a later setting"])
def test_terminate_ends_the_tuning_run(clib, when):
    # A callback that terminates its trial ended that trial only: the run
    # went on with the next settings.  Now it ends the run; the settings
    # whose trials had all ended are ranked (none when the baseline's had
    # not).
    lib = clib
    env = typed_env(lib, TuneTrials=1, OutputFlag=0)
    m = Model(lib, env)
    m.addvars(3, ub=[2.0] * 3, obj=[-1.0, -2.0, -3.0], vtype=b"III")
    m.addconstr([(0, 1.0), (1, 1.0), (2, 1.0)], b"<", 4.0)
    m.update()
    trials = []

    def call(model, cbdata, where, usrdata):
        if where == 0:                      # POLLING: a trial starts
            trials.append(1)
            if len(trials) == (1 if when == "in the baseline" else 2):
                lib.XRVterminate(model)
        return 0

    fn = CALLBACK(call)
    m.check(lib.XRVsetcallbackfunc(m.ptr, fn, None))
    assert lib.XRVtunemodel(m.ptr) == 0
    assert len(trials) == (1 if when == "in the baseline" else 2)
    assert m.intattr("TuneResultCount") == (0 if when == "in the baseline" else 1)
    # The model solves as before, its terminate request spent.
    assert m.optimize() == 2
    assert m.dblattr("ObjVal") == -10.0
    m.free()
    lib.XRVfreeenv(env)
