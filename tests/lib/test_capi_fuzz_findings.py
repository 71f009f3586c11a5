"""Faults the C API fuzzer found, each kept as a plain regression test."""
import ctypes

from capi import CALLBACK, Model, new_env

IN_PROGRESS = 10017


def test_tuning_survives_a_callback_that_frees_its_models_and_environment(clib):
    # A trial's callback freed another model of the tuning run, and the
    # environment the run was started from: the run went on with freed
    # memory.  Models of a tuning run now count as being solved until it
    # ends, and the environment is freed when the run has ended.
    lib = clib
    env = new_env(lib, TuneTrials=1)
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
