"""A call that works on a model while other Python code can run claims the
model for its run: a dispose from another thread meanwhile frees the model
once the call has returned, and a change (remove and update, a new
objective, a cost written as an attribute) is refused with 10017, so that the call reads one model
throughout and the model is the one it was.

The calls that release the interpreter lock (optimize, computeIIS,
optimizeBatch) let other threads run at any time: the other thread here acts
once it sees the model held (its update refused).  The others keep the lock
and let other threads in only while a log line runs Python code (tune,
feasRelaxS, read): the other thread acts at the call's first log line.

Before, optimizeBatch held nothing: a dispose from another thread during
the submit read freed memory (a segmentation fault), and a removal wrote a
request of neither model (answered 15,500 where the model gives 15,000
before and 14,500 after)."""
import ctypes
import json
import logging
import threading
import time

import numpy as np
import pytest
import scipy.sparse as sp

import tavrixpy as tx
from tavrixpy import XRV, Batch

from batch_queue import stop_directory_workers

_get = ctypes.pythonapi.PyCapsule_GetPointer
_get.restype, _get.argtypes = ctypes.c_void_p, [ctypes.py_object, ctypes.c_char_p]
_name = ctypes.pythonapi.PyCapsule_GetName
_name.restype, _name.argtypes = ctypes.c_char_p, [ctypes.py_object]


def library_model_alive(ptr):
    lib = ctypes.CDLL(tx.__file__.rsplit("/", 1)[0] + "/.libs/libzuduroviv110.so")
    lib.XRVgetintattr.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    return lib.XRVgetintattr(ptr, b"NumVars", ctypes.byref(ctypes.c_int())) == 0


# The models: N columns in [0, 1], max sum x, with rows x_j + x_{j+1} <= 1
# (a path: optimum N/2 for N even, (N - K)/2 without its first K columns)
# or without rows (optimum N, and N - K).
K = 1000


def path_model(env, n, rows=True):
    m = tx.Model(env=env)
    x = m.addMVar(n, ub=1.0)
    m.update()
    if rows:
        m.addConstr(sp.diags([np.ones(n - 1), np.ones(n - 1)], [0, 1], shape=(n - 1, n)).tocsr() @ x <= 1)
    m.setObjective(x.sum(), XRV.MAXIMIZE)
    m.update()
    return m, x


def dispose(m, x):
    m.dispose()


def remove(m, x):
    m.remove(x.tolist()[:K])
    m.update()


def new_objective(m, x):
    m.setObjective(2 * x.sum(), XRV.MAXIMIZE)
    m.update()


def new_costs(m, x):
    # An attribute write alone: the call applies the queue as it starts.
    x.Obj = 2.0


DISRUPTIONS = [dispose, remove, new_objective, new_costs]


def refused(action, m, x):
    """The action's outcome while a call holds the model: None, or the
    errno of the TavrixError it raised."""
    try:
        action(m, x)
    except tx.TavrixError as e:
        return e.errno
    except AttributeError as e:
        # An attribute write raises AttributeError with the library's text.
        assert str(e) == "Cannot change a model while it is being solved"
        return XRV.ERROR_OPTIMIZATION_IN_PROGRESS
    return None


def check_after(m, x, ptr, action, outcome, n, optimum):
    """The model after the call: disposed of and freed; or the change was
    refused, and it is made now (a removal marked before is applied by the
    next update)."""
    if action is dispose:
        assert outcome is None
        assert m._cmodel is None
        assert not library_model_alive(ptr)
        return
    if outcome != LATE:
        assert outcome == XRV.ERROR_OPTIMIZATION_IN_PROGRESS
        action(m, x)
    m.Params.OutputFlag = 0
    m.optimize()
    if action is remove:
        assert (m.NumVars, m.ObjVal) == (n - K, pytest.approx(optimum * (n - K) / n))
    else:
        assert (m.NumVars, m.ObjVal) == (n, pytest.approx(2 * optimum))


# The outcome of an action that went through after the call had returned:
# the call ended between the other thread's look and its action (the
# module's own work before the library call, 0.05 s for an objective of
# 600,000 terms, can outlast a short call on a loaded machine).  What the
# call read is checked as ever, and the model then holds the change.
LATE = "after the call"


def while_held(m, x, call, action):
    """Runs `call` in this thread and `action` in another once it sees the
    model held: (the action's outcome, the call's result or exception)."""
    got = {}

    def other():
        deadline = time.time() + 60
        while not got.get("done") and time.time() < deadline:
            try:
                m.update()
            except tx.TavrixError as e:
                if e.errno == XRV.ERROR_OPTIMIZATION_IN_PROGRESS:
                    outcome = refused(action, m, x)
                    if outcome is None and action is not dispose:
                        # Taken: right after the call's end, or while it
                        # held the model (a fault), which an update tells.
                        try:
                            m.update()
                            outcome = LATE
                        except tx.TavrixError:
                            pass
                    got["outcome"] = outcome
                    return
                raise
            time.sleep(0)

    t = threading.Thread(target=other)
    t.start()
    try:
        got["result"] = call()
    except tx.TavrixError as e:
        got["result"] = e
    finally:
        got["done"] = True
        t.join()
    assert "outcome" in got, "the other thread never saw the model held"
    return got["outcome"], got["result"]


@pytest.fixture
def queue(tmp_path):
    root = tmp_path / "queue"
    yield "file://" + str(root)
    stop_directory_workers(root)


@pytest.mark.parametrize("action", DISRUPTIONS)
def test_optimize_batch_holds_its_model(queue, action):
    # Columns alone: a submit long enough to be seen, a request solved at
    # once.
    n = 600_000
    env = tx.Env(params={"OutputFlag": 0, "ZRBatchMode": 1, "ZRManager": queue, "ZRIdleTimeout": 5})
    m, x = path_model(env, n, rows=False)
    for j, v in enumerate(x.tolist()[::n // 50]):
        v.VTag = f"x{j}"
    m.update()
    ptr = _get(m._cmodel, _name(m._cmodel))
    outcome, bid = while_held(m, x, m.optimizeBatch, action)
    assert isinstance(bid, str), bid
    with Batch(bid, tx.Env(params={"OutputFlag": 0, "ZRManager": queue})) as b:
        deadline = time.time() + 120
        while b.BatchStatus == XRV.BATCH_SUBMITTED and time.time() < deadline:
            time.sleep(0.05)
            b.update()
        assert b.BatchStatus == XRV.BATCH_COMPLETED, b.BatchErrorMessage
        info = json.loads(b.getJSONSolution())["SolutionInfo"]
        b.discard()
    # The request holds the model as it was when submitted.
    assert (info["Status"], info["NumVars"], info["ObjVal"]) == (XRV.OPTIMAL, n, pytest.approx(n))
    if action is not dispose:
        m.Params.ZRBatchMode = 0
    check_after(m, x, ptr, action, outcome, n, n)
    if action is not dispose:
        m.dispose()
    env.dispose()


@pytest.mark.parametrize("action", DISRUPTIONS)
@pytest.mark.parametrize("call", ["optimize", "computeIIS"])
def test_solves_hold_their_model(env, call, action):
    n = 20_000
    m, x = path_model(env, n)
    if call == "computeIIS":
        # x_0 + x_1 >= 1.5 beside x_0 + x_1 <= 1: the two rows.
        c = m.addConstr(x[0] + x[1] >= 1.5)
        m.update()
    ptr = _get(m._cmodel, _name(m._cmodel))
    outcome, result = while_held(m, x, getattr(m, call), action)
    assert result is None, result
    if action is dispose:
        check_after(m, x, ptr, action, outcome, n, n / 2)
        return
    if call == "computeIIS":
        assert c.IISConstr == 1 and sum(r.IISConstr for r in m.getConstrs()) == 2
        m.remove(c)
    else:
        assert (m.Status, m.ObjVal) == (XRV.OPTIMAL, pytest.approx(n / 2))
    check_after(m, x, ptr, action, outcome, n, n / 2)
    m.dispose()


class AtFirstLogLine(logging.Handler):
    """At the first log line of a call, runs `action` in another thread
    and waits for it: the call holds the model then, and the interpreter
    lock is free while this thread waits."""

    def __init__(self, m, x, action):
        super().__init__()
        self.m, self.x, self.action, self.outcome = m, x, action, "not run"

    def emit(self, record):
        if self.outcome != "not run":
            return
        self.outcome = "running"

        def other():
            self.outcome = refused(self.action, self.m, self.x)

        t = threading.Thread(target=other)
        t.start()
        t.join(60)


def read_start(m, tmp_path):
    path = tmp_path / "start.mst"
    path.write_text("\n".join(f"C{j} 0" for j in range(10)) + "\n")
    m.read(str(path))


CALLS = {
    "tune": lambda m, tmp_path: m.tune(),
    "feasRelaxS": lambda m, tmp_path: m.feasRelaxS(0, False, True, False),
    "read": read_start,
}


@pytest.mark.parametrize("action", DISRUPTIONS)
@pytest.mark.parametrize("call", sorted(CALLS))
def test_calls_that_log_hold_their_model(call, action, tmp_path):
    n = 2000
    env = tx.Env(params={"OutputFlag": 1})
    m, x = path_model(env, n)
    m.Params.TuneTrials = 1
    m.Params.TuneTimeLimit = 5
    ptr = _get(m._cmodel, _name(m._cmodel))
    handler = AtFirstLogLine(m, x, action)
    logger = logging.getLogger("tavrixpy")
    logger.addHandler(handler)
    logger.setLevel(logging.INFO)
    try:
        CALLS[call](m, tmp_path)
    finally:
        logger.removeHandler(handler)
    assert handler.outcome != "not run", "the call logged nothing"
    if call == "feasRelaxS" and action is not dispose:
        # The relaxation (a column for each bound, which nothing violates:
        # least penalty 0) was made on the model as it was.
        assert (m.NumVars, handler.outcome) == (3 * n, XRV.ERROR_OPTIMIZATION_IN_PROGRESS)
        m.Params.OutputFlag = 0
        m.optimize()
        assert m.ObjVal == pytest.approx(0)
    else:
        check_after(m, x, ptr, action, handler.outcome, n, n / 2)
    if action is not dispose:
        m.dispose()
    env.dispose()
