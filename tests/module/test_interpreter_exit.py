"""An interpreter that exits while daemon threads are inside the module's
calls that run Python code exits cleanly.  The interpreter ends such a
thread as it next asks for its lock, inside that Python code (a generator
given to quicksum or addConstrs, a number of the user's class, quicksum in
a solve's callback); the thread's unwind through the module's frames
crashed every such exit (the solves' own frames are tested in
test_solve_disruptions.py)."""
import os
import subprocess

import pytest

from conftest import start_python

# Four daemon threads, each with a model of its own, loop in one call that
# runs slow Python code under it; the main thread exits while they do.
CHILD = """
    import threading, time
    import tavrixpy as tx
    from tavrixpy import XRV, quicksum

    def slow():
        for j in range(10 ** 9):
            time.sleep(0.001)
            yield j

    class Slow:
        # A number whose conversion runs Python code.
        def __float__(self):
            time.sleep(0.001)
            return 1.0

        def __rmul__(self, other):
            return other * 1.0

    # Counted without a lock: a thread the exit ends holding one would
    # leave it held.
    started = []

    def work():
        m = tx.Model(env=tx.Env(params={{"OutputFlag": 0}}))
        x = m.addVars(10)
        y = m.addVar(vtype="I", ub=5)
        m.setObjective(y, XRV.MAXIMIZE)
        started.append(1)
        while True:
            {body}

    for _ in range(4):
        threading.Thread(target=work, daemon=True).start()
    while len(started) < 4:
        time.sleep(0.01)
    time.sleep(0.3)
    print("exiting", flush=True)
"""

CALLS = {
    "quicksum over a generator": "quicksum(slow())",
    "quicksum of expressions": "quicksum(2 * x[j % 10] + 1 for j in slow())",
    "quicksum over numbers of the user's class": "quicksum([x[0], Slow()] * 10 ** 6)",
    # no bound function on the way: the thread unwinds to its start
    "an expression's operator": "(2 * x[1] + 1) + Slow(); x[1] * x[2] + Slow()",
    "addConstrs over a generator": "m.addConstrs(x[j % 10] <= j for j in slow())",
    "quicksum in a solve's callback": "m.optimize(lambda model, where: quicksum(slow()))",
}


@pytest.mark.parametrize("call", CALLS)
def test_exit_while_daemon_threads_run_python_code_under_a_call(call):
    # Under the sanitizers the children make no leak scan at exit (what the
    # ended threads hold is left to the exit on purpose).
    env = None
    if os.environ.get("TAVRIX_SANITIZED") == "1":
        env = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}
    # Every such exit crashed; three at once must all be clean.
    procs = [start_python(CHILD.format(body=CALLS[call]), env=env) for _ in range(3)]
    try:
        results = [p.communicate(timeout=120) for p in procs]
    except subprocess.TimeoutExpired:
        for p in procs:
            p.kill()
        raise
    for p, (out, err) in zip(procs, results):
        assert p.returncode == 0, (p.returncode, err[-2000:])
        assert out.split() == ["exiting"], out
        assert "Fatal Python error" not in err, err[-2000:]
        assert "Exception in thread" not in err, err[-2000:]  # each ran its call until the exit
        assert "did not stop within 30 seconds" not in err, err[-2000:]
