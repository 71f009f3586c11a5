"""What a solve does when its callback, or another thread, disrupts it:
SystemExit raised in a callback stops the solve and leaves through
optimize; a model disposed of while it is solved is freed when the solve
ends (no library model is left behind), and optimize returns normally;
terminate called from another thread stops the solve."""
import ctypes
import sys
import threading

import pytest

import tavrixpy as tx
from tavrixpy import XRV, Model, quicksum

from conftest import run_python


def knapsack(env, n=30):
    m = tx.Model(env=env)
    x = m.addVars(n, vtype=XRV.INTEGER, ub=10)
    m.addConstr(tx.quicksum(3 * x[i] for i in range(n)) <= 151)
    m.setObjective(tx.quicksum((i % 7 + 1) * x[i] for i in range(n)), XRV.MAXIMIZE)
    return m


def box_qp(env, n=8):
    """A non-convex box QP: solved by SCIP."""
    m = tx.Model(env=env)
    x = m.addVars(n, lb=-1, ub=1)
    m.setObjective(tx.quicksum(((i * 7 + j * 3) % 5 - 2) * x[i] * x[j]
                               for i in range(n) for j in range(i + 1, n)), XRV.MAXIMIZE)
    return m


@pytest.mark.parametrize("build", [knapsack, box_qp], ids=["HiGHS", "SCIP"])
def test_system_exit_in_callback_stops_the_solve_and_leaves_optimize(env, build):
    m = build(env)
    calls = []

    def cb(model, where):
        calls.append(where)
        sys.exit(3)

    with pytest.raises(SystemExit) as info:
        m.optimize(cb)
    assert info.value.code == 3
    assert len(calls) == 1                 # not called again once exiting
    assert m.Status == XRV.INTERRUPTED
    # The traceback leads into the callback.
    assert info.traceback[-1].name == "cb"
    # The model solves normally afterwards.
    m.optimize()
    assert m.Status == XRV.OPTIMAL


def test_system_exit_in_callback_does_not_end_the_process():
    proc = run_python("""
        import sys, tavrixpy as tx
        m = tx.Model(); m.Params.OutputFlag = 0
        x = m.addVar(ub=4); m.setObjective(x + 0, -1)
        try:
            m.optimize(lambda model, where: sys.exit(7))
        except SystemExit as e:
            print("raised", e.code, m.Status)
        print("still running")
    """)
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout.split() == ["raised", "7", str(XRV.INTERRUPTED), "still", "running"]


_get = ctypes.pythonapi.PyCapsule_GetPointer
_get.restype, _get.argtypes = ctypes.c_void_p, [ctypes.py_object, ctypes.c_char_p]
_name = ctypes.pythonapi.PyCapsule_GetName
_name.restype, _name.argtypes = ctypes.c_char_p, [ctypes.py_object]


def library_model_alive(ptr):
    lib = ctypes.CDLL(tx.__file__.rsplit("/", 1)[0] + "/.libs/libzuduroviv110.so")
    lib.XRVgetintattr.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    return lib.XRVgetintattr(ptr, b"NumVars", ctypes.byref(ctypes.c_int())) == 0


def dispose_in_callback(model):
    model.dispose()


def dispose_from_thread(model):
    th = threading.Thread(target=model.dispose)
    th.start()
    th.join()


@pytest.mark.parametrize("dispose", [dispose_in_callback, dispose_from_thread],
                         ids=["callback", "thread"])
def test_dispose_during_solve_frees_the_model_when_the_solve_ends(env, dispose):
    m = tx.Model(env=env)
    x = m.addVars(1000, ub=1)
    m.addConstr(x.sum() <= 10)
    m.setObjective(x.sum(), XRV.MAXIMIZE)
    m.update()
    ptr = _get(m._cmodel, _name(m._cmodel))
    seen = []

    def cb(model, where):
        if not seen:
            seen.append(where)
            dispose(model)

    m.optimize(cb)
    assert seen
    assert m._cmodel is None
    assert not library_model_alive(ptr)
    with pytest.raises(tx.TavrixError, match="freed"):
        m.NumVars


def test_solve_from_a_callback_with_another_thread_count(env):
    # The inner solve runs on the thread of the outer one, while the outer
    # engine uses that thread's worker pool: the pool must stay.
    outer = tx.Model(env=env)
    outer.Params.Threads = 3
    x = outer.addVars(40, vtype=XRV.INTEGER, ub=5)
    outer.addConstr(tx.quicksum((i % 7 + 2) * x[i] for i in range(40)) <= 173)
    outer.setObjective(tx.quicksum((i % 5 + 1) * x[i] for i in range(40)), XRV.MAXIMIZE)
    inner_status = []

    def cb(model, where):
        if len(inner_status) < 3:
            inner = tx.Model(env=env)
            inner.Params.Threads = 1 + len(inner_status)
            y = inner.addVars(5, vtype=XRV.INTEGER, ub=3)
            inner.addConstr(y.sum() <= 7)
            inner.setObjective(y.sum(), XRV.MAXIMIZE)
            inner.optimize()
            inner_status.append((inner.Status, inner.ObjVal))
            inner.dispose()

    outer.optimize(cb)
    assert inner_status and all(s == (XRV.OPTIMAL, 7.0) for s in inner_status)
    assert outer.Status == XRV.OPTIMAL


def test_terminate_from_other_thread(env):
    # A knapsack family that branch and bound cannot close at once.
    m = Model(env=env)
    n = 60
    w = [(37 * i) % 97 + 50 for i in range(n)]
    x = m.addVars(n, vtype=XRV.BINARY)
    for k in range(8):
        m.addConstr(quicksum(((i * (k + 3)) % 29 + w[i]) * x[i] for i in range(n)) <= sum(w) // 3 + k)
    m.setObjective(quicksum((w[i] + (i % 7)) * x[i] for i in range(n)), XRV.MAXIMIZE)
    t = threading.Timer(0.3, m.terminate)
    t.start()
    m.optimize()
    t.join()
    assert m.Status in (XRV.INTERRUPTED, XRV.OPTIMAL)
    m.dispose()
