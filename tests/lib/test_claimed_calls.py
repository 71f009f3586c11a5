"""The calls that read or change a model over a span claim it for that span
(writing a file, a copy, a derived model, converting it to its fixed model):
another thread that frees or changes the model meanwhile is refused with
10017, and the call reads one model throughout.  Before, these calls
claimed nothing, and a free from another thread during them freed the
model under them.

Thread A makes the call through ctypes (which releases the interpreter
lock), again and again until thread B has seen the model held (its update
refused); B then tries to free it and to remove a column."""
import ctypes
import threading

import pytest

from capi import ERR_IN_PROGRESS, Model, dbls, ints, new_env

N = 300_000


def columns_model(clib, env):
    """N columns in [0, 1], max sum x (optimum N), solved."""
    m = Model(clib, env)
    m.addvars(N, lb=[0.0] * N, ub=[1.0] * N, obj=[1.0] * N)
    assert clib.XRVsetintattr(m.ptr, b"ModelSense", -1) == 0
    m.update()
    assert m.optimize() == 2 and m.dblattr("ObjVal") == N
    return m


@pytest.fixture(scope="module")
def big(clib):
    env = new_env(clib)
    m = columns_model(clib, env)
    yield env, m
    m.free()
    clib.XRVfreeenv(env)


def num_vars(clib, ptr):
    v = ctypes.c_int()
    assert clib.XRVgetintattr(ptr, b"NumVars", ctypes.byref(v)) == 0
    return v.value


def while_held(clib, m, call):
    """Makes `call` in another thread, again (at most 200 times) until this
    thread has seen the model held and has tried to free it and to remove a
    column: their statuses, and those of the calls (each call's model, as
    `call` returns it, has every column)."""
    got = {"rc": []}

    def calls():
        for _ in range(200):
            if "free" in got:
                return
            rc, made = call()
            got["rc"].append(rc)
            if made:
                got["rc"].append(num_vars(clib, made))
                clib.XRVfreemodel(made)

    t = threading.Thread(target=calls)
    t.start()
    while t.is_alive() and "free" not in got:
        if clib.XRVupdatemodel(m.ptr) == ERR_IN_PROGRESS:
            got["delvars"] = clib.XRVdelvars(m.ptr, 1, ints([0]))
            got["free"] = clib.XRVfreemodel(m.ptr)
    t.join()
    assert "free" in got, "the model was never seen held"
    return got


@pytest.mark.parametrize("call", ["write", "copy", "relax", "presolve", "fixed", "converttofixed"])
def test_a_model_is_held_for_the_whole_call(clib, big, call, tmp_path):
    env, model = big
    path = str(tmp_path / "model.mps").encode()
    if call == "converttofixed":
        model = columns_model(clib, env)    # it changes the model

    def made_by(fn):
        out = ctypes.c_void_p()
        rc = fn(model.ptr, ctypes.byref(out))
        return rc, out if rc == 0 else None

    def write():
        rc = clib.XRVwrite(model.ptr, path)
        out = ctypes.c_void_p()
        assert rc != 0 or clib.XRVreadmodel(env, path, ctypes.byref(out)) == 0
        return rc, out if rc == 0 else None

    calls = {
        "write": write,
        "copy": lambda: made_by(lambda p, o: clib.XRVcopymodeltoenv(p, None, o)),
        "relax": lambda: made_by(clib.XRVrelaxmodel),
        "presolve": lambda: made_by(clib.XRVpresolvemodel),
        "fixed": lambda: made_by(clib.XRVfixmodel),
        "converttofixed": lambda: (clib.XRVconverttofixed(model.ptr), None),
    }
    got = while_held(clib, model, calls[call])
    assert (got["free"], got["delvars"]) == (ERR_IN_PROGRESS, ERR_IN_PROGRESS), got
    # Every call succeeded on the whole model (the presolved model of this
    # one has no column left: every column is at its upper bound).
    whole = [0] if call == "converttofixed" else [0, 0 if call == "presolve" else N]
    assert got["rc"] == whole * (len(got["rc"]) // len(whole)), got["rc"][:6]
    assert num_vars(clib, model.ptr) == N
    if call == "converttofixed":
        model.free()
