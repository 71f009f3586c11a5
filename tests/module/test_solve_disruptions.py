"""What a solve does when its callback, another thread or another process
disrupts it: SystemExit raised in a callback stops the solve and leaves
through optimize; a model disposed of while it is solved is freed when the
solve ends (no library model is left behind), and optimize returns
normally; terminate called from another thread, and Ctrl-C sent from
another process, stop the solve on every route (INTERRUPTED), also while it
waits for one of the library's threads, and Ctrl-C stops feasRelaxS, tune
and computeIIS too; a program that ignores SIGINT or handles it itself
keeps its choice; an interpreter that exits while daemon threads solve with
a callback exits cleanly."""
import ctypes
import os
import signal
import sys
import threading
import time

import pytest

import tavrixpy as tx
from tavrixpy import XRV, Model, quicksum

from conftest import run_python, start_python
from hard_models import ROUTES, hard_model, market_split

HERE = os.path.dirname(os.path.abspath(__file__))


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


@pytest.mark.parametrize("second", ["computeIIS", "optimize"])
def test_a_second_solve_of_a_model_being_solved_with_a_callback(env, second):
    # While one thread solves a model with a callback, another asks for
    # computeIIS or optimize on it: refused with 10017, and the model
    # solves as before afterwards.  The callback of a solve lives on its
    # Model; a second call that reached the solve drivers (here through an
    # update that does not refuse, the window a second thread hit in
    # 8 of 60 tries) set it to its own, the first call's callbacks raised
    # AttributeError, and its trampoline stayed on the library's model:
    # every later optimize() raised AttributeError.
    class Model(tx.Model):
        def update(self):
            pass

    m = Model(env=env)
    x = m.addVars(8, vtype=XRV.BINARY)
    m.addConstr(tx.quicksum((j + 1) * x[j] for j in range(8)) <= 11)
    m.setObjective(tx.quicksum((j % 3 + 1) * x[j] for j in range(8)), XRV.MAXIMIZE)
    tx.Model.update(m)
    inside, go = threading.Event(), threading.Event()

    def cb(model, where):
        if not inside.is_set():
            inside.set()
            go.wait(30)

    failures = []

    def solve():
        try:
            m.optimize(cb)
        except Exception as e:
            failures.append(e)

    t = threading.Thread(target=solve)
    t.start()
    try:
        assert inside.wait(30)
        with pytest.raises(tx.TavrixError) as err:
            getattr(m, second)()
        assert err.value.errno == XRV.ERROR_OPTIMIZATION_IN_PROGRESS
    finally:
        go.set()
        t.join()
    assert failures == []
    assert (m.Status, m.ObjVal) == (XRV.OPTIMAL, 8.0)
    m.optimize()
    assert (m.Status, m.ObjVal) == (XRV.OPTIMAL, 8.0)
    m.dispose()


def test_terminate_from_other_thread(env, engine):
    # A model no engine finishes for hours: only the terminate ends it (a
    # terminate that does nothing ends at the time limit, status 9).
    m = Model(env=env)
    market_split(m)
    m.Params.TimeLimit = 60
    done = threading.Event()

    def stop():
        # A terminate made before the solve starts does nothing: asked
        # again until the solve returns.
        while not done.wait(0.05):
            m.terminate()

    t = threading.Thread(target=stop)
    t.start()
    try:
        m.optimize()
    finally:
        done.set()
        t.join()
    assert m.Status == XRV.INTERRUPTED
    m.dispose()


# ---- the completion of a solution handed in by the callback ---------------------------------------
# A partial solution from cbUseSolution is completed by a solve of its own
# (HiGHS, at most SubMIPNodes nodes); the stops of the solve reach it.

@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="signal handlers are set on the main thread")
@pytest.mark.parametrize("how", ["terminate", "Ctrl-C"])
def test_a_completion_asked_to_stop_before_it_starts_does_not_run(env, sigint_restored, how):
    signal.signal(signal.SIGINT, signal.default_int_handler)
    m = tx.Model(env=env)
    x = m.addVars(5, vtype=XRV.INTEGER, ub=5)
    m.addConstr(3 * x[0] + 5 * x[1] + 7 * x[2] + 4 * x[3] + 6 * x[4] <= 41)
    m.setObjective(4 * x[0] + 6 * x[1] + 9 * x[2] + 5 * x[3] + 7 * x[4], XRV.MAXIMIZE)
    got = []

    def cb(model, where):
        if where == XRV.Callback.MIP and not got:
            if how == "terminate":
                model.terminate()
            else:
                os.kill(os.getpid(), signal.SIGINT)
            model.cbSetSolution(x[2], 5)
            got.append(model.cbUseSolution())

    m.optimize(cb)
    # Run, the completion would find 53 (x2 = 5 and x0 = 2); stopped, it
    # finds nothing (-infinity, maximizing).
    assert got == [-1e100]
    assert m.Status == XRV.INTERRUPTED


@pytest.mark.parametrize("how", ["terminate", "deadline"])
def test_a_completion_that_runs_long_is_stopped(env, how):
    # The market split with one binary fixed: the completion, left alone,
    # runs for hours (SubMIPNodes at its largest).  A terminate from another
    # thread while it runs ends it and the solve (before, it ran on to the
    # time limit); so does the time limit.
    m = Model(env=env)
    x = market_split(m)
    m.Params.SubMIPNodes = 2_000_000_000
    m.Params.TimeLimit = 60 if how == "terminate" else 2
    completing, done = threading.Event(), threading.Event()
    got = {}

    def cb(model, where):
        if where == XRV.Callback.MIP and not got:
            model.cbSetSolution(x[0], 1)
            completing.set()
            got["obj"] = model.cbUseSolution()
            got["back_at"] = model.cbGet(XRV.Callback.RUNTIME)

    def stop():
        completing.wait()
        while not done.wait(0.05):
            m.terminate()

    t = threading.Thread(target=stop)
    if how == "terminate":
        t.start()
    try:
        m.optimize(cb)
    finally:
        done.set()
        completing.set()
        if t.is_alive():
            t.join()
    assert "obj" in got
    if how == "terminate":
        # Ended by the terminate, not by the time limit, its only other end.
        assert m.Status == XRV.INTERRUPTED
        assert got["back_at"] < m.Params.TimeLimit / 2
    else:
        assert m.Status == XRV.TIME_LIMIT
    m.dispose()


# The child solves on its main thread; a callback that only watches says
# when the engine searches (the SCIP routes search in solves of their own,
# boxed or per level or run, which Ctrl-C did not reach).
CTRL_C_CHILD = """
    import signal, sys
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.path.insert(0, {here!r})
    import tavrixpy as tx
    from tavrixpy import XRV
    from hard_models import hard_model
    m = tx.Model(env=tx.Env(params={{"OutputFlag": 0}}))
    m.Params.TimeLimit = 60      # a Ctrl-C not heard ends at the limit (status 9)
    route_cb = hard_model(m, {route!r})
    said = []
    def cb(model, where):
        if where in (XRV.Callback.MIP, XRV.Callback.MIPNODE) and not said:
            said.append(where)
            print("searching", flush=True)
        if route_cb:
            route_cb(model, where)
    m.optimize(cb)
    print("status", m.Status, flush=True)
"""


def output_of(proc, ctrl_c_after=None, delay=0.0):
    """The lines the child printed, once it has ended (successfully); with
    `ctrl_c_after`, Ctrl-C is sent to it `delay` seconds after it printed a
    line that starts so."""
    if ctrl_c_after:
        for line in proc.stdout:
            if line.startswith(ctrl_c_after):
                break
        time.sleep(delay)
        os.kill(proc.pid, signal.SIGINT)
    out, err = proc.communicate(timeout=300)
    # No KeyboardInterrupt: the solve took the signal.
    assert proc.returncode == 0, err
    return out.splitlines()


@pytest.mark.parametrize("route", ROUTES)
def test_ctrl_c_from_another_process_interrupts_every_route(route):
    proc = start_python(CTRL_C_CHILD.format(here=HERE, route=route))
    out = output_of(proc, ctrl_c_after="searching")
    assert f"status {XRV.INTERRUPTED}" in out, out[-20:]


# The other solving calls: the relaxation's least penalty, the trials of a
# tuning run and an IIS computation are stopped by Ctrl-C as optimize is
# (feasRelaxS and tune keep the interpreter lock: the signal comes from the
# test, another process).  Log lines on the child's output say that the call
# runs: the library's handler is armed before the first one.
CALL_CHILD = """
    import signal, sys, time
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.path.insert(0, {here!r})
    import tavrixpy as tx
    from hard_models import market_split
    m = tx.Model(env=tx.Env(params={{"OutputFlag": 0}}))
    market_split(m, slack_ub=0 if {call!r} != "tune" else float("inf"))
    m.Params.TimeLimit = m.Params.TuneTimeLimit = 60
    m.update()
    call = {{"feasRelaxS": lambda: m.feasRelaxS(0, True, True, True), "tune": m.tune,
             "computeIIS": m.computeIIS}}[{call!r}]
    m.Params.OutputFlag = 1
    print("calling", flush=True)
    try:
        call()
        print("returned", m.TuneResultCount if {call!r} == "tune" else "", flush=True)
    except tx.TavrixError as e:
        print("error", e.errno, e, flush=True)
"""


@pytest.mark.parametrize("call, result", [
    ("feasRelaxS", "error 10005 The feasibility relaxation was stopped (interrupted) before its smallest "
                   "penalty was found"),
    ("tune", "returned 0"),
    ("computeIIS", "error 10005 IIS computation interrupted before an infeasible subsystem was found"),
])
def test_ctrl_c_stops_the_other_solving_calls(call, result):
    proc = start_python(CALL_CHILD.format(here=HERE, call=call))
    for line in proc.stdout:
        if line.startswith("calling"):
            break
    proc.stdout.readline()               # the call's first log line
    time.sleep(0.3)
    os.kill(proc.pid, signal.SIGINT)
    out, err = proc.communicate(timeout=300)
    assert proc.returncode == 0, err     # no KeyboardInterrupt
    lines = out.splitlines()
    assert lines[-1] == result, lines[-20:]
    if call == "tune":
        assert any(l.startswith("Tuning interrupted") for l in lines)


@pytest.fixture
def sigint_restored():
    before = signal.getsignal(signal.SIGINT)
    yield
    signal.signal(signal.SIGINT, before if before is not None else signal.default_int_handler)


def ignore_outside_python():
    """SIGINT ignored by C code, the interpreter's record of its handler
    left as it was."""
    signal.signal(signal.SIGINT, signal.default_int_handler)
    libc = ctypes.CDLL(None)
    libc.signal.restype = ctypes.c_void_p
    libc.signal.argtypes = [ctypes.c_int, ctypes.c_void_p]
    libc.signal(signal.SIGINT, 1)        # SIG_IGN


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="signal handlers are set on the main thread")
@pytest.mark.parametrize("choice, status, calls", [
    ("default", XRV.INTERRUPTED, 0),     # the solve takes the signal, no KeyboardInterrupt
    ("SIG_IGN", XRV.TIME_LIMIT, 0),
    ("ignored outside Python", XRV.TIME_LIMIT, 0),
    ("own handler", XRV.TIME_LIMIT, 1),  # called inside the callback; the solve goes on
])
def test_the_programs_sigint_choice_stands(env, sigint_restored, choice, status, calls):
    got = []
    if choice == "default":
        signal.signal(signal.SIGINT, signal.default_int_handler)
    elif choice == "SIG_IGN":
        signal.signal(signal.SIGINT, signal.SIG_IGN)
    elif choice == "own handler":
        signal.signal(signal.SIGINT, lambda sig, frame: got.append(sig))
    else:
        ignore_outside_python()
    m = tx.Model(env=env)
    market_split(m)
    m.Params.TimeLimit = 1

    def cb(model, where):
        if where == XRV.Callback.POLLING:
            os.kill(os.getpid(), signal.SIGINT)

    m.optimize(cb)
    assert m.Status == status
    assert got == [signal.SIGINT] * calls


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="signal handlers are set on the main thread")
def test_own_handler_that_raises_stops_the_solve(env, sigint_restored):
    def handler(sig, frame):
        raise KeyboardInterrupt("mine")

    signal.signal(signal.SIGINT, handler)
    m = tx.Model(env=env)
    market_split(m)
    m.Params.TimeLimit = 60
    with pytest.raises(KeyboardInterrupt, match="mine"):
        m.optimize(lambda model, where: where == XRV.Callback.POLLING and os.kill(os.getpid(), signal.SIGINT))
    assert m.Status == XRV.INTERRUPTED


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="signal handlers are set on the main thread")
def test_own_handler_without_a_callback_is_called_after_the_solve(env, sigint_restored):
    got = []
    signal.signal(signal.SIGINT, lambda sig, frame: got.append(sig))
    m = tx.Model(env=env)
    market_split(m)
    m.Params.TimeLimit = 1
    sent = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    sent.start()
    m.optimize()
    sent.join()
    assert m.Status == XRV.TIME_LIMIT
    deadline = time.monotonic() + 30
    while not got and time.monotonic() < deadline:
        time.sleep(0.01)
    assert got == [signal.SIGINT]


# Sixteen solves that cannot finish take every thread SCIP solves may run on
# outside callbacks; a seventeenth waits for one, until terminate (from
# another thread) or Ctrl-C (from the test) ends it, each made a little
# after the solve has started, when it waits (a stop made before it waits
# ends it as well).  It must end while the sixteen still run.
WAITING_CHILD = """
    import signal, sys, threading
    signal.signal(signal.SIGINT, signal.default_int_handler)
    sys.path.insert(0, {here!r})
    import tavrixpy as tx
    from tavrixpy import XRV
    from hard_models import hard_model
    env = tx.Env(params={{"OutputFlag": 0}})
    running = threading.Semaphore(0)
    models = []

    def long_solve():
        m = tx.Model(env=env)
        m.Params.TimeLimit = 120
        hard_model(m, "SCIP MIQP", slack_ub=1e4)
        models.append(m)
        def cb(model, where):
            if where == XRV.Callback.PRESOLVE and not getattr(model, "_inside", False):
                model._inside = True
                running.release()
        m.optimize(cb)

    threads = [threading.Thread(target=long_solve) for _ in range(16)]
    for t in threads:
        t.start()
    for _ in threads:
        running.acquire()            # each of the sixteen runs inside SCIP

    waiting = tx.Model(env=env)
    hard_model(waiting, "SCIP MIQP", slack_ub=1e4)
    def cb(model, where):
        if where == XRV.Callback.POLLING:
            if {how!r} == "terminate":
                threading.Timer(0.5, model.terminate).start()
            else:
                print("waiting", flush=True)
    waiting.optimize(cb)
    ended = sum(not t.is_alive() for t in threads)
    print("status", waiting.Status, "ended", ended, flush=True)
    for m in models:
        m.terminate()
    for t in threads:
        t.join()
"""


@pytest.mark.parametrize("how", ["terminate", "Ctrl-C"])
def test_a_solve_waiting_for_a_library_thread_stops_at_once(how):
    proc = start_python(WAITING_CHILD.format(here=HERE, how=how))
    out = output_of(proc, ctrl_c_after="waiting" if how == "Ctrl-C" else None, delay=0.5)
    assert f"status {XRV.INTERRUPTED} ended 0" in out, out[-20:]


# Daemon threads solve with a callback when the interpreter exits.  One that
# runs Python code: the interpreter ends them as they next ask for its lock
# (a forced unwind of their stacks, which aborted the process).  One that
# solves another model (a nested solve, on SCIP): the nested solve is
# terminated and its thread stays inside the outer solve's callback, which
# will never return; the exit must not wait for the outer solve (it took
# the exit step's whole wait of 30 s).
EXIT_CHILD = """
    import sys, threading, time
    sys.path.insert(0, {here!r})
    import tavrixpy as tx
    from hard_models import market_split
    # The callbacks count their calls in a list, not under a lock: a daemon
    # thread that the interpreter ends while it holds a lock (a semaphore's
    # own) leaves the others' callbacks blocked on it for good.
    calls = []

    def solve():
        m = tx.Model(env=tx.Env(params={{"LogToConsole": 0}}))
        market_split(m)
        def cb(model, where):
            {body}
        m.optimize(cb)

    for _ in range(6):
        threading.Thread(target=solve, daemon=True).start()
    while len(calls) < {calls}:
        time.sleep(0.005)
    print("exiting", flush=True)
"""

EXIT_CALLBACKS = {
    "python": ("sum(range(20000)); calls.append(1)", 24),
    # the nested model's product of two binaries takes it to SCIP
    "nested solve": ('n = tx.Model(env=tx.Env(params={"LogToConsole": 0})); market_split(n, rows=5); '
                     'n.update(); n.setObjective(n.getObjective() + 0.001 * n.getVars()[0] * n.getVars()[1]); '
                     'calls.append(1); n.optimize()', 6),
}


@pytest.mark.parametrize("callback", EXIT_CALLBACKS)
def test_exit_while_daemon_threads_solve_with_a_callback(engine, callback):
    # The abort came in most runs on SCIP and one in three on HiGHS.  Under
    # the sanitizers the child makes no leak scan at exit: the scan stops
    # every thread, and its tracer has crashed on the threads the
    # interpreter left in the middle of their unwind; memory errors are
    # still reported.
    env = None
    if os.environ.get("TAVRIX_SANITIZED") == "1":
        env = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}
    body, calls = EXIT_CALLBACKS[callback]
    for _ in range(3 if callback == "python" else 1):
        proc = start_python(EXIT_CHILD.format(here=HERE, engine=engine.name, body=body, calls=calls),
                            env=env)
        try:
            first = proc.stdout.readline()
            proc.wait(timeout=120)
        finally:
            proc.kill()
            out, err = proc.communicate()
        assert proc.returncode == 0, (proc.returncode, err[-2000:])
        assert (first + out).split() == ["exiting"]
        # The exit step's wait for solves, which gives up after 30 s, was
        # not given up: every solve came back.
        assert "did not stop within 30 seconds" not in err, err[-2000:]
