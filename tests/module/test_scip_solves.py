"""Models that HiGHS cannot take, built and solved through the module: SCIP
solves them with the results contract of every solve, and callbacks behave
as they do under HiGHS."""
import importlib.util
import itertools
import math
import pathlib
import sys

import pytest

import tavrixpy as tx
from conftest import run_python, solve_logged
from tavrixpy import XRV


@pytest.mark.parametrize("fake_package", [False, True], ids=["site", "first-on-path"])
def test_scip_is_found_where_python_finds_pyscipopt(tmp_path, fake_package):
    """The module tells the library where the pyscipopt that Python would
    import keeps SCIP (without importing it), so a copy of the module and
    the library away from site-packages still solves with SCIP, and a
    pyscipopt earlier on sys.path is the one taken."""
    module = pathlib.Path(importlib.util.find_spec("tavrixpy").origin)
    library = module.parent / ".libs" / "libzuduroviv110.so"
    site = tmp_path / "site"
    (site / ".libs").mkdir(parents=True)
    (site / module.name).write_bytes(module.read_bytes())
    (site / ".libs" / library.name).write_bytes(library.read_bytes())
    path = [str(site)]
    if fake_package:
        (tmp_path / "other" / "pyscipopt").mkdir(parents=True)
        (tmp_path / "other" / "pyscipopt" / "__init__.py").write_text("raise ImportError\n")
        (tmp_path / "other" / "pyscipopt.libs").mkdir()
        path.append(str(tmp_path / "other"))
    r = run_python("""
        import math, sys
        import tavrixpy as tx
        assert tx.__file__.startswith(sys.path[1]), tx.__file__
        m = tx.Model(env=tx.Env(params={"OutputFlag": 0}))
        x = m.addVar(lb=-2, ub=2)
        y = m.addVar(lb=-2, ub=2)
        m.addConstr(x * x + y * y <= 1)
        m.setObjective(x + y)
        try:
            m.optimize()
            print("solved", round(m.ObjVal, 5))
        except tx.TavrixError as e:
            print("error", e.errno, e)
        assert "pyscipopt" not in sys.modules
    """, env={"PYTHONPATH": ":".join(path), "TAVRIXPY_SCIP_LIBRARY": ""})
    assert r.returncode == 0, r.stderr
    if fake_package:
        folder = tmp_path / "other" / "pyscipopt.libs"
        assert r.stdout.startswith(f"error {XRV.ERROR_NOT_SUPPORTED} ")
        assert "could not be loaded" in r.stdout
        assert f"no libscip*.so* in {folder} (install the pyscipopt wheel" in r.stdout
    else:
        assert r.stdout == f"solved {-math.sqrt(2):.5f}\n"


def test_miqp_through_a_quadexpr_objective(m):
    """min (x - 1.4)^2 + (y - 2.6)^2 + xy - x over integers 0..4, x + y <= 4."""
    x = m.addVar(ub=4, vtype=XRV.INTEGER, name="x")
    y = m.addVar(ub=4, vtype=XRV.INTEGER, name="y")
    m.addConstr(x + y <= 4)
    m.setObjective((x - 1.4) * (x - 1.4) + (y - 2.6) * (y - 2.6) + x * y - x)
    m.optimize()
    f = lambda a, b: (a - 1.4) ** 2 + (b - 2.6) ** 2 + a * b - a
    best = min(f(a, b) for a in range(5) for b in range(5) if a + b <= 4)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, abs=1e-6)
    assert f(round(x.X), round(y.X)) == pytest.approx(best)


def test_nonconvex_qcp_through_add_qconstr(m):
    """max xy s.t. x^2 + y^2 <= 2, 0 <= x, y <= 2: optimum 1."""
    x = m.addVar(ub=2)
    y = m.addVar(ub=2)
    m.addQConstr(x * x + y * y <= 2)
    m.setObjective(x * y, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1.0, abs=1e-5)
    m.Params.NonConvex = 1
    with pytest.raises(tx.TavrixError) as info:
        m.optimize()
    assert info.value.errno == XRV.ERROR_Q_NOT_PSD


@pytest.mark.parametrize("bound", [1.0, XRV.INFINITY], ids=["HiGHS", "SCIP"])
def test_sos2_through_add_sos(m, bound):
    """max x0 + 2 x1 + 3 x2 + x3 with x <= 1 and at most two adjacent nonzero: 5."""
    x = m.addVars(4, ub=[1, 1, 1, bound])
    m.addConstr(x[3] <= 1)
    m.addSOS(XRV.SOS_TYPE2, [x[0], x[1], x[2], x[3]], [1, 2, 3, 4])
    m.setObjective(x[0] + 2 * x[1] + 3 * x[2] + x[3], XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(5.0)


def test_a_failing_presolve_is_solved_without_it(m, tmp_path):
    """SCIP's SOS2 presolve fails on this model ("cannot fix a multiple
    aggregated variable"); the library solves it again without presolve.
    Enumerated: x0 = -2 and every other variable 0 gives -5."""
    log = tmp_path / "solve.log"
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    m.Params.LogFile = str(log)
    x0 = m.addVar(lb=-2, ub=0, vtype=XRV.INTEGER)
    x1 = m.addVar(lb=1, ub=4, vtype=XRV.SEMIINT)
    x3 = m.addVar(ub=1, vtype=XRV.INTEGER)
    x4 = m.addVar(lb=-1e7)
    x5 = m.addVar(ub=1e7, vtype=XRV.INTEGER)
    m.addConstr(x5 <= 3)
    m.addSOS(XRV.SOS_TYPE2, [x3, x1, x5, x0], [11, 1, 3, 2])
    m.addGenConstrMin(x4, [x1, x3], constant=2)
    m.addGenConstrNorm(x5, [x1, x3], 0)
    m.setObjective(x0 - x1 + 2 * x4 + 2 * x3 - 3)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-5.0)
    assert "solving again without presolve" in log.read_text()


def hard_box_qp(m, n=20):
    x = m.addVars(n, lb=-1, ub=1)
    m.setObjective(tx.quicksum(((i * 7 + j * 3) % 5 - 2) * x[i] * x[j]
                               for i in range(n) for j in range(i + 1, n)), XRV.MAXIMIZE)


def test_terminate_from_the_callback_of_a_scip_solve(m):
    hard_box_qp(m)
    wheres = []

    def cb(model, where):
        wheres.append(where)
        if where == XRV.Callback.MIPSOL:
            model.terminate()

    m.optimize(cb)
    assert m.Status == XRV.INTERRUPTED
    assert XRV.Callback.MIPSOL in wheres and XRV.Callback.POLLING == wheres[0]


def test_unbounded_sos_model_reports_points_not_rays(m, tmp_path):
    """max x + y, w = 1 - y, SOS1(x, w), x without upper bound: unbounded.
    SCIP's "solutions" at its infinity are rays, not points: none of them
    is reported, and the log does not print an infinite gap as a number."""
    log = tmp_path / "solve.log"
    m.Params.LogToConsole = 0
    m.Params.LogFile = str(log)
    m.Params.OutputFlag = 1
    x = m.addVar()
    y = m.addVar(ub=1)
    w = m.addVar()
    m.addConstr(w == 1 - y)
    m.addSOS(XRV.SOS_TYPE1, [x, w])
    m.setObjective(x + y, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.UNBOUNDED
    for k in range(m.SolCount):
        m.Params.SolutionNumber = k
        xv, yv, wv = x.Xn, y.Xn, w.Xn
        assert max(abs(xv), abs(yv), abs(wv)) < 1e20
        assert wv == pytest.approx(1 - yv, abs=1e-6)
        assert min(abs(xv), abs(wv)) <= 1e-6
    text = log.read_text()
    assert "gap infinite" in text or m.SolCount == 0
    assert not any(len(tok) > 30 and tok[0].isdigit() for tok in text.split())


def test_model_that_crashed_symmetry_detection(m):
    """SCIP's symmetry detection divided by zero (the process ended with
    SIGFPE) on this small model of SOS2 sets, a quadratic row and norm/abs
    constraints.  Enumerated: x0 > 0 makes x2 = x0, x3 = 2 x0 and x0 three
    nonzeros of the second SOS2 set, so x0 = x2 = x3 = 0 and the optimum is
    the constant 1."""
    x0 = m.addVar(ub=3, vtype=XRV.INTEGER)
    x1 = m.addVar(vtype=XRV.BINARY)
    x2 = m.addVar(vtype=XRV.INTEGER)
    x3 = m.addVar(lb=-XRV.INFINITY)
    m.addConstr(x3 - 3 * x1 <= 6)
    m.addQConstr(0.5 * x0 * x1 <= 7)
    m.addSOS(XRV.SOS_TYPE2, [x2, x1], [1, 3])
    m.addSOS(XRV.SOS_TYPE2, [x2, x1, x0, x3], [1, 8, 9, 7])
    m.addGenConstrAbs(x2, x0)
    m.addGenConstrNorm(x3, [x2, x0], 1)
    m.setObjective(-3 * x0 + 2 * x2 + x3 - x1 * x3 + 1, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1.0, abs=1e-6)
    assert x0.X == pytest.approx(0.0, abs=1e-6)


def test_convex_miqp_over_integers_without_bounds(m):
    """Integers without finite bounds, convex objective: SCIP given the
    linear objective outside its epigraph row never closed the search (time
    limit at 53.46).  The optimum 35.99341 was found by enumeration of the
    integers; x2 is then the minimiser of a one-dimensional convex
    quadratic over [1, 2] that the equality row fixes."""
    I = XRV.INFINITY
    m.Params.MIPGap = 1e-9
    m.Params.TimeLimit = 10  # a guard: this ran to any limit
    x = [m.addVar(-I, I, vtype=XRV.INTEGER), m.addVar(-2.7, 0.3, vtype=XRV.INTEGER),
         m.addVar(1.0, 2.0), m.addVar(1.3, I, vtype=XRV.INTEGER), m.addVar(-I, I, vtype=XRV.INTEGER)]
    m.addConstr(2.0 * x[1] == -4.0)
    m.addConstr(3.0 * x[0] + 2.0 * x[1] + x[3] + 2.0 * x[4] <= -8.0)
    m.addConstr(4.0 * x[0] + 4.0 * x[1] + 3.0 * x[2] + x[3] - 3.0 * x[4] == -5.217638417537923)
    Q = [[4, -2, -2, 2, -2], [-2, 1, 1, -1, 1], [-2, 1, 6, 3, 2], [2, -1, 3, 5, -1],
         [-2, 1, 2, -1, 2]]
    c = [4.0, 0.0, -0.5, -2.0, -2.0]
    m.setObjective(tx.quicksum(Q[i][j] * x[i] * x[j] for i in range(5) for j in range(5))
                   + tx.quicksum(c[j] * x[j] for j in range(5)) + 1.0)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(35.99341004981187, abs=1e-5)
    X = [v.X for v in x]
    assert [round(X[j]) for j in (0, 1, 3, 4)] == [-3, -2, 2, -3]
    assert 1.0 - 1e-6 <= X[2] <= 2.0 + 1e-6


# Each thread solves one model with an exp constraint (SCIP's NLP heuristic
# evaluates it through the engine's automatic differentiation), 100 distinct
# threads in batches of 20.  The engine numbers every thread that ever
# reaches that code and keeps room for 64: the 65th ended the process with
# SIGSEGV, whether or not the earlier threads were still alive.
MANY_THREADS = """
    import threading
    import tavrixpy as tx
    out, seen = {}, {}
    def solve(k):
        env = tx.Env(params={"OutputFlag": 0})
        m = tx.Model(env=env)
        x = m.addVar(lb=-2, ub=2)
        y = m.addVar(lb=-10, ub=10)
        m.addGenConstrExp(x, y)
        m.setObjective(y - 2 * x)
        def cb(model, where):
            seen[k] = threading.get_ident()
        m.optimize(cb)
        out[k] = (threading.get_ident(), m.Status, round(m.ObjVal, 6))
        m.dispose()
        env.dispose()
    for batch in range(5):
        ts = [threading.Thread(target=solve, args=(20 * batch + t,)) for t in range(20)]
        [t.start() for t in ts]
        [t.join() for t in ts]
    assert len(out) == 100
    # min exp(x) - 2x at x = ln 2; the callback ran on the solving thread.
    assert {v[1:] for v in out.values()} == {(2, 0.613706)}, out
    assert all(seen[k] == out[k][0] for k in out)
    print("ok")
"""


def test_scip_solves_in_many_threads_over_time():
    r = run_python(MANY_THREADS)
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout.strip() == "ok"


# The exp model of MANY_THREADS (its optimum 2 - 2 ln 2), solved inside the
# callbacks of SCIP solves: such a solve cannot wait for a thread (the one
# whose callback it is in waits for it), and it ran on the user's thread
# when every library thread was busy, so that more than 64 distinct threads
# reached SCIP's differentiation code.
NESTED = """
    import itertools, threading
    import tavrixpy as tx
    from tavrixpy import XRV
    C = XRV.Callback
    IN_ENGINE = (C.PRESOLVE, C.MIP, C.MIPSOL, C.MIPNODE)
    env = tx.Env(params={"OutputFlag": 0})

    def exp_model():
        m = tx.Model(env=env)
        x = m.addVar(lb=-2, ub=2)
        y = m.addVar(lb=-10, ub=10)
        m.addGenConstrExp(x, y)
        m.setObjective(y - 2 * x)
        return m

    def solve(m, cb=None):
        m.optimize(cb)
        r = (m.Status, round(m.ObjVal, 6))
        m.dispose()
        return r
"""

NESTED_IN_MANY_THREADS = NESTED + """
    # 96 threads each solve a small MIQP (SCIP) whose callback, once inside
    # the engine, solves the exp model; sixteen at a time meet there, so
    # that every library thread that runs solves of user threads is busy.
    meet = threading.Barrier(16)
    out = []

    def outer(k):
        m = tx.Model(env=env)
        x = m.addVars(6, vtype=XRV.INTEGER, lb=0, ub=3)
        m.addConstr(x.sum() <= 7)
        m.setObjective(tx.quicksum((i + 1) * (x[i] * x[i] - 4 * x[i]) for i in range(6)))
        inner = []
        def cb(model, where):
            if where in IN_ENGINE and not inner:
                try:
                    meet.wait(timeout=30)
                except threading.BrokenBarrierError:
                    pass
                inner.append(solve(exp_model()))
        out.append((solve(m, cb), inner))

    ts = [threading.Thread(target=outer, args=(k,)) for k in range(96)]
    [t.start() for t in ts]
    [t.join() for t in ts]
    best = min(sum((i + 1) * (v * v - 4 * v) for i, v in enumerate(p))
               for p in itertools.product(range(4), repeat=6) if sum(p) <= 7)
    assert best == -71
    assert out == [((XRV.OPTIMAL, -71.0), [(XRV.OPTIMAL, 0.613706)])] * 96, out
    print("ok")
"""


def test_solves_nested_in_callbacks_of_many_threads():
    r = run_python(NESTED_IN_MANY_THREADS)
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout.strip() == "ok"


NESTED_DEEP = NESTED + """
    # Each solve's callback solves the next, deeper and deeper: every level
    # holds a library thread until the one inside it ends.  SCIP solves get
    # at most 48 threads over a process's life, so the 49th level is refused.
    levels = []

    def level(depth):
        m = exp_model()
        done = []
        def cb(model, where):
            if where in IN_ENGINE and not done:
                done.append(True)
                try:
                    level(depth + 1)
                except tx.TavrixError as e:
                    levels.append((depth + 1, e.errno, str(e)))
        levels.append((depth, solve(m, cb)))

    level(1)
    print(levels[0])
    print(levels[1:] == [(d, (XRV.OPTIMAL, 0.613706)) for d in range(48, 0, -1)])
    # The threads serve later solves.
    print(solve(exp_model()))
"""


def test_solves_nested_deeper_than_the_threads_allow_are_refused():
    r = run_python(NESTED_DEEP)
    assert r.returncode == 0, r.stderr[-2000:]
    first, rest, after = r.stdout.splitlines()
    depth, errno, text = eval(first)
    assert (depth, errno) == (49, XRV.ERROR_NOT_SUPPORTED)
    assert text.startswith("No library thread is left for this SCIP solve")
    assert rest == "True"
    assert after == "(2, 0.613706)"


# A child forked while the pool is idle solves with threads of its own; one
# forked while another thread runs a SCIP solve is refused SCIP with a text
# (SCIP's locks held at the fork stay held in the child: such children hung
# for ever), and still solves what HiGHS solves.
FORK = NESTED + """
    import os, sys
    sys.path.insert(0, TESTS)
    from hard_models import hard_model

    def child():
        try:
            os.write(1, ("scip %r\\n" % (solve(exp_model()),)).encode())
        except tx.TavrixError as e:
            os.write(1, ("refused %d %s\\n" % (e.errno, e)).encode())
        lp = tx.Model(env=env)
        v = lp.addVar(ub=3)
        lp.setObjective(v + 0, XRV.MAXIMIZE)
        os.write(1, ("highs %r\\n" % (solve(lp),)).encode())
        os._exit(0)

    def fork():
        sys.stdout.flush()
        pid = os.fork()
        if pid == 0:
            child()
        assert os.waitpid(pid, 0)[1] == 0

    print("parent", solve(exp_model()), flush=True)   # the pool's threads exist, idle
    fork()
    long = tx.Model(env=env)
    hard_model(long, "SCIP MIQP", slack_ub=1e4)
    inside = threading.Event()
    def cb(model, where):
        if where in IN_ENGINE:
            inside.set()
    t = threading.Thread(target=long.optimize, args=(cb,))
    t.start()
    inside.wait()
    fork()
    long.terminate()
    t.join()
    print("long", long.Status, flush=True)
    fork()
"""


# A child forked inside the callback of a SCIP solve: the solve's engine
# stayed in the parent, so the child's optimize ends with the same error
# once the callback returns (it waited for ever).
FORK_IN_CALLBACK = NESTED + """
    import os
    m = exp_model()
    forked = []
    def cb(model, where):
        if where in IN_ENGINE and not forked:
            forked.append(os.fork())
    try:
        outcome = solve(m, cb)
    except tx.TavrixError as e:
        outcome = (e.errno, str(e).split(":")[0])
    if forked[0] == 0:
        os.write(1, ("child %r\\n" % (outcome,)).encode())
        os._exit(0)
    assert os.waitpid(forked[0], 0)[1] == 0
    print("parent", outcome)
"""


def test_fork_inside_the_callback_of_a_scip_solve():
    r = run_python(FORK_IN_CALLBACK)
    assert r.returncode == 0, r.stderr[-2000:]
    text = "SCIP cannot be used in this process"
    assert r.stdout.splitlines() == [f"child ({XRV.ERROR_NOT_SUPPORTED}, {text!r})",
                                     "parent (2, 0.613706)"]


def test_fork_while_a_scip_solve_runs_and_while_idle():
    r = run_python(FORK.replace("TESTS", repr(str(pathlib.Path(__file__).parent))))
    assert r.returncode == 0, r.stderr[-2000:]
    lines = r.stdout.splitlines()
    solved, lp = "scip (2, 0.613706)", "highs (2, 3.0)"
    assert lines[:3] == ["parent (2, 0.613706)", solved, lp]
    refused = lines[3].split(" ", 2)
    assert refused[:2] == ["refused", str(XRV.ERROR_NOT_SUPPORTED)]
    assert refused[2].startswith("SCIP cannot be used in this process: it was forked while a SCIP "
                                 "solve was running") and "'spawn' or 'forkserver'" in refused[2]
    assert lines[4:] == [lp, f"long {XRV.INTERRUPTED}", solved, lp]


# A child forked while another thread's SCIP solve runs, and that ends
# normally (its interpreter exits): the parent's solves do not exist in the
# child, and its exit does not wait for them (it waited 30 s, the exit
# step's whole wait).  The parent's solve is held inside its callback until
# the child has exited or 20 s have passed.
FORK_EXIT = NESTED + """
    import os, sys, time
    sys.path.insert(0, TESTS)
    from hard_models import hard_model
    long = tx.Model(env=env)
    hard_model(long, "SCIP MIQP", slack_ub=1e4)
    inside, release = threading.Event(), threading.Event()
    def cb(model, where):
        if where in IN_ENGINE and not inside.is_set():
            inside.set()
            release.wait()
    t = threading.Thread(target=long.optimize, args=(cb,))
    t.start()
    inside.wait()
    sys.stdout.flush()
    pid = os.fork()
    if pid == 0:
        sys.exit(0)
    start = time.monotonic()
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done or time.monotonic() - start > 20:
            break
        time.sleep(0.02)
    print("child", "exited" if done else "still running", status, flush=True)
    release.set()
    long.terminate()
    t.join()
    if not done:
        os.waitpid(pid, 0)
"""


def test_a_child_forked_while_a_scip_solve_runs_exits_at_once():
    r = run_python(FORK_EXIT.replace("TESTS", repr(str(pathlib.Path(__file__).parent))))
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout.splitlines() == ["child exited 0"]


@pytest.mark.parametrize("cut_off", [False, True], ids=["feasible", "infeasible"])
def test_convex_miqcp_called_infeasible_by_presolve(m, cut_off):
    """SCIP's presolve called this feasible convex MIQCP infeasible (SCIP's
    own front ends say the same); a second solve without presolve finds the
    optimum 11 at (2, 2, 1, 0, 2), found by enumerating the integer points.
    With x4 >= 3 added, 3 x3 + 4 x4 <= 10 has no integer point left: the
    verdict INFEASIBLE is confirmed."""
    m.Params.MIPGap = 1e-9
    x = [m.addVar(-0.3, 3.7, vtype=XRV.INTEGER), m.addVar(1.0, 4.0, vtype=XRV.INTEGER),
         m.addVar(vtype=XRV.BINARY), m.addVar(-0.7, 1.3, vtype=XRV.INTEGER),
         m.addVar(0.7, 4.5, vtype=XRV.INTEGER)]
    m.addRange(3.0 * x[3] + 4.0 * x[4], 8.0, 10.0)
    m.addConstr(-4.0 * x[0] + x[1] - 2.0 * x[2] - 4.0 * x[3] + 3.0 * x[4] <= 1.0)
    m.addConstr(x[0] + 2.0 * x[2] + x[4] >= 3.0)
    m.addRange(-3.0 * x[0] + x[1] + x[2], -5.0, -3.0)
    Q = {(0, 0): 8, (0, 4): 4, (1, 1): 9, (1, 2): -12, (1, 3): 14, (1, 4): -12, (2, 2): 6,
         (2, 3): -4, (2, 4): 6, (3, 3): 9, (3, 4): -12, (4, 4): 5}
    lin = [-2.0, 0.0, -1.0, -2.0, -2.0]

    def g(p):
        return (sum(c * p[i] * p[j] for (i, j), c in Q.items())
                + sum(lin[j] * p[j] for j in range(5)))
    m.addQConstr(tx.quicksum(c * x[i] * x[j] for (i, j), c in Q.items())
                 + tx.quicksum(lin[j] * x[j] for j in range(5)) <= 48.0)
    if cut_off:
        m.addConstr(x[4] >= 3)
    obj = [-1.0, 0.0, 3.0, 0.5, 5.0]
    m.setObjective(tx.quicksum(obj[j] * x[j] for j in range(5)), XRV.MAXIMIZE)
    m.optimize()
    points = [p for p in itertools.product(range(0, 4), range(1, 5), range(2), range(0, 2), range(1, 5))
              if 8 <= 3 * p[3] + 4 * p[4] <= 10 and -4 * p[0] + p[1] - 2 * p[2] - 4 * p[3] + 3 * p[4] <= 1
              and p[0] + 2 * p[2] + p[4] >= 3 and -5 <= -3 * p[0] + p[1] + p[2] <= -3
              and g(p) <= 48 and (not cut_off or p[4] >= 3)]
    if cut_off:
        assert points == []
        assert m.Status == XRV.INFEASIBLE
    else:
        best = max(sum(obj[j] * p[j] for j in range(5)) for p in points)
        assert best == 11.0
        assert m.Status == XRV.OPTIMAL
        assert m.ObjVal == pytest.approx(best, abs=1e-6)
        assert [round(v.X) for v in x] == [2, 2, 1, 0, 2]


def test_an_implication_on_a_zero_value(m):
    """An indicator triggered by x1 = 0, next to a max, an abs and a
    non-convex objective term: SCIP 10.0.2, given the implication on the
    negated binary, called OPTIMAL 2 here; x = (0, 1, 2, 1, 2) is feasible
    with 5, which is optimal (x1 = 1 leaves the indicator off; enumerated
    over x0 in {0, 2, 3}, x1, x2)."""
    m.Params.NonConvex = 2
    x0 = m.addVar(lb=2, ub=1e4, vtype=XRV.SEMIINT)
    x1 = m.addVar(vtype=XRV.BINARY)
    x2 = m.addVar(ub=2, vtype=XRV.INTEGER)
    x3 = m.addVar(lb=-20, ub=20, vtype=XRV.INTEGER)
    x4 = m.addVar(lb=-20, ub=20, vtype=XRV.INTEGER)
    m.addGenConstrAbs(x3, x1)
    m.addGenConstrMax(x4, [x2, x0])
    m.addConstr(-3 * x4 - 3 * x3 >= -11)
    m.addGenConstrIndicator(x1, 0, x0, XRV.LESS_EQUAL, 3)
    m.setObjective(-4 * x0 - x1 + 3 * x2 + 3 * x3 - 2 * x4 + x1 * x1, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(5.0)
    assert [v.X for v in m.getVars()] == pytest.approx([0, 1, 2, 1, 2])


def test_products_of_integer_columns_keep_the_optimum(m):
    """SCIP's presolve, rewriting the products of binaries (the column in
    [-3, -2] becomes one) as linear forms, cut off the optimum of this
    pure-integer QCP: OPTIMAL -0.5, where the enumeration of its 72 integer
    points gives -3.5 at (-3, 0, 2, 2, 1), the quadratic row tight (38)."""
    lb = [-3, 0, 1.3, -0.7, 0]
    ub = [-2, 1, 4.1, 2.3, 1]
    vt = [XRV.INTEGER, XRV.BINARY, XRV.INTEGER, XRV.INTEGER, XRV.BINARY]
    c = [5.0, 4.0, 3.0, 2.0, 1.5]
    rows = [([1, 2, 4], [-2, -3, -3], -9, -8), ([0, 1], [2, 4], -7, None), ([1, 3, 4], [3, 1, 1], 2, None),
            ([0, 1, 3, 4], [-2, -3, 1, -3], None, 7)]
    lin = [-2, -1, 2, -1, 0]
    Q = {(0, 0): 9, (0, 1): -12, (0, 2): 4, (0, 3): 8, (0, 4): 10, (1, 1): 8, (1, 4): -8, (2, 2): 1,
         (2, 3): 4, (2, 4): 2, (3, 3): 4, (3, 4): 4, (4, 4): 3}
    x = [m.addVar(lo, up, vtype=t) for lo, up, t in zip(lb, ub, vt)]
    for idx, a, lo, hi in rows:
        e = tx.quicksum(ai * x[j] for ai, j in zip(a, idx))
        if lo is not None and hi is not None:
            m.addRange(e, lo, hi)
        else:
            m.addConstr(e >= lo if lo is not None else e <= hi)
    m.addQConstr(tx.quicksum(v * x[i] * x[j] for (i, j), v in Q.items()) + tx.quicksum(l * xj for l, xj in zip(lin, x))
                 <= 38)
    m.setObjective(tx.quicksum(ci * xj for ci, xj in zip(c, x)), XRV.MINIMIZE)
    m.optimize()

    def ok(p):
        for idx, a, lo, hi in rows:
            act = sum(ai * p[j] for ai, j in zip(a, idx))
            if (lo is not None and act < lo) or (hi is not None and act > hi):
                return False
        return sum(v * p[i] * p[j] for (i, j), v in Q.items()) + sum(l * v for l, v in zip(lin, p)) <= 38
    doms = [range(math.ceil(lo), math.floor(up) + 1) for lo, up in zip(lb, ub)]
    best = min(sum(ci * v for ci, v in zip(c, p)) for p in itertools.product(*doms) if ok(p))
    assert best == -3.5
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best)
    assert [round(v.X) for v in x] == [-3, 0, 2, 2, 1]


@pytest.mark.parametrize("params, note", [
    ({"OptimalityTol": 2e-3}, "numerics/dualfeastol 0.001 (OptimalityTol is 0.002)"),
    ({"OptimalityTol": 1e-2}, "numerics/dualfeastol 0.001 (OptimalityTol is 0.01)"),
    ({"FeasibilityTol": 5e-3, "IntFeasTol": 5e-3},
     "numerics/feastol 0.001 (the smaller of FeasibilityTol and IntFeasTol is 0.005)"),
    ({"FeasibilityTol": 1e-3, "IntFeasTol": 1e-1}, None),
])
def test_tolerances_above_scips_range(m, tmp_path, params, note):
    """Tolerances in their documented ranges but above SCIP's, whose end at
    1e-3: SCIP solves at 1e-3, the log says so once, and the solve and the
    IIS of a QCP (both SCIP's) work.  max x + y over the unit disc: sqrt(2)
    at x = y = sqrt(2) / 2; with x + y >= 3 added, the disc and that row
    are the one subsystem."""
    x, y = m.addVar(-2, 2), m.addVar(-2, 2)
    disc = m.addQConstr(x * x + y * y <= 1)
    m.setObjective(x + y, XRV.MAXIMIZE)
    text = solve_logged(m, tmp_path, **params)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(math.sqrt(2), abs=1e-5)
    assert x.X ** 2 + y.X ** 2 <= 1 + 1e-3
    lines = [l for l in text.splitlines() if l.startswith("SCIP takes tolerances up to 0.001")]
    assert lines == ([f"SCIP takes tolerances up to 0.001: it solves with {note}"] if note else [])
    far = m.addConstr(x + y >= 3)
    m.addConstr(x - y <= 10)
    m.Params.LogFile = str(tmp_path / "iis.log")
    m.computeIIS()
    assert [disc.IISQConstr, far.IISConstr, x.IISLB, x.IISUB] == [1, 1, 0, 0]
    lines = [l for l in (tmp_path / "iis.log").read_text().splitlines() if l.startswith("SCIP takes")]
    assert len(lines) == (1 if note else 0)


@pytest.mark.parametrize("big", [1e6, 1e7])
@pytest.mark.parametrize("route", ["quadratic row", "lazy no-op", "cbLazy row"])
@pytest.mark.parametrize("side", ["<=", ">="])
def test_a_row_missed_by_a_unit_within_scips_relative_test(env, big, route, side):
    """max n + b, n integer in [0, U], b binary, n <= U - 1: the optimum is
    U at n = U - 1 (by hand); and min n - b, n in [0, 2U], n >= U + 1: U at
    n = U + 1.  SCIP's test of a side is relative to its size (1e-6 of U is
    a whole unit), and it answered U + 1 at n = U (and U - 1 at n = U, a
    unit below the >= side, on the route with a quadratic row);
    FeasibilityTol holds absolutely on either side, and such an answer is
    made again with a tolerance that sees the miss."""
    m = tx.Model(env=env)
    n = m.addVar(ub=big if side == "<=" else 2 * big, vtype=XRV.INTEGER)
    b = m.addVar(vtype=XRV.BINARY)
    if side == "<=":
        m.setObjective(n + b, XRV.MAXIMIZE)
        row = n <= big - 1
    else:
        m.setObjective(n - b, XRV.MINIMIZE)
        row = n >= big + 1
    if route != "cbLazy row":
        m.addConstr(row)
    if route == "quadratic row":
        m.addQConstr(n * n <= 4 * big * big)
        m.optimize()
    else:
        m.Params.LazyConstraints = 1
        added = []

        def cb(model, where):
            if route == "cbLazy row" and where == XRV.Callback.MIPSOL and not added:
                model.cbLazy(n <= big - 1 if side == "<=" else n >= big + 1)
                added.append(1)

        m.optimize(cb)
    assert m.Status == XRV.OPTIMAL
    if side == "<=":
        assert (m.ObjVal, n.X, b.X) == (big, big - 1, 1.0)
    else:
        # (b = 0 lies within the default MIPGap of the optimum)
        assert n.X == big + 1 and m.ObjVal == n.X - b.X
    m.dispose()


# max (or min) over integer columns whose sum is held by two rows one unit
# apart: x0 + x1 >= S + 1 and x0 + x1 <= S leave no point, not even of the
# linear rows alone (their sum, 0 >= 1).  SCIP's test of a side relative to
# S passes a point a unit off: with presolve it found such models
# infeasible, without it (confirming) an optimum a unit off, and the
# answers were NUMERIC, or SUBOPTIMAL at that point with ObjVal = ObjBound.
UNIT_APART = {
    "pair": dict(lb=[0.0, 0.0], ub=[3e7, 3e7], c=[1.0, 1.0], sense=XRV.MAXIMIZE,
                 rows=[({0: 1.0, 1: 1.0}, ">", 38241274.0), ({0: 1.0, 1: 1.0}, "<", 38241273.0)]),
    "small pair": dict(lb=[0.0, 0.0], ub=[1234567.0, 1234567.0], c=[1.0, 1.0], sense=XRV.MAXIMIZE,
                       rows=[({0: 1.0, 1: 1.0}, ">", 1234568.0), ({0: 1.0, 1: 1.0}, "<", 1234567.0)]),
    "far pair": dict(lb=[0.0, 0.0], ub=[9e8, 9e8], c=[1.0, 1.0], sense=XRV.MINIMIZE,
                     rows=[({0: 1.0, 1: 1.0}, ">", 987654322.0), ({0: 1.0, 1: 1.0}, "<", 987654321.0)]),
    # the columns held near a point of sum 38241275..38241277 by rows of 7s
    "anchored": dict(lb=[0.0, -16463218.0], ub=[49298655.0, 16463218.0], c=[-5.0, 9.0], sense=XRV.MINIMIZE,
                     rows=[({0: 7.0, 1: 7.0}, ">", 267688918.0), ({1: 7.0}, ">", 85678418.0),
                           ({1: 7.0}, "<", 85678425.0), ({0: 7.0}, ">", 182010507.0), ({0: 7.0}, "<", 182010514.0),
                           ({0: 1.0, 1: 1.0}, ">", 38241274.0), ({0: 1.0, 1: 1.0}, "<", 38241273.0)]),
}


@pytest.mark.parametrize("case", list(UNIT_APART))
@pytest.mark.parametrize("route", ["quadratic row", "lazy no-op"])
def test_integer_rows_one_unit_apart_are_infeasible_on_scips_routes(env, case, route):
    d = UNIT_APART[case]
    m = tx.Model(env=env)
    x = [m.addVar(lb=lo, ub=up, vtype=XRV.INTEGER) for lo, up in zip(d["lb"], d["ub"])]
    b = m.addVar(vtype=XRV.BINARY)
    for coefs, s, side in d["rows"]:
        e = tx.quicksum(a * x[j] for j, a in coefs.items())
        m.addConstr(e >= side if s == ">" else e <= side)
    m.setObjective(tx.quicksum(c * v for c, v in zip(d["c"], x)) - b, d["sense"])
    if route == "quadratic row":
        w = m.addVar(ub=1.0)
        m.addQConstr(w * w <= 1)
        m.optimize()
    else:
        m.Params.LazyConstraints = 1
        m.optimize(lambda model, where: None)
    assert (m.Status, m.SolCount) == (XRV.INFEASIBLE, 0)
    m.dispose()


@pytest.mark.parametrize("open_nonlinear", [False, True])
def test_a_certificate_of_the_linear_rows_proves_scips_infeasible(m, tmp_path, open_nonlinear):
    """x0 + x1 >= S + 1 and x0 + x1 <= S over integers in [0, S], S = 5e7:
    the two rows alone have no point (y = (1, -1): 0 >= 1).  That
    certificate, checked, proves SCIP's INFEASIBLE without a second SCIP
    run, and whatever the scale of its nonlinear terms: with w^2 <= z over
    free w and z (and w + x0 >= 3, max x0 + x1 - z), whose values SCIP's
    tolerances may not hold at 5e7, its verdict alone was not reported
    (NUMERIC)."""
    S = 5e7
    x0, x1 = m.addVar(ub=S, vtype=XRV.INTEGER), m.addVar(ub=S, vtype=XRV.INTEGER)
    m.addConstr(x0 + x1 >= S + 1)
    m.addConstr(x0 + x1 <= S)
    if open_nonlinear:
        w, z = m.addVar(lb=-XRV.INFINITY), m.addVar(lb=-XRV.INFINITY)
        m.addQConstr(w * w <= z)
        m.addConstr(w + x0 >= 3)
        m.setObjective(x0 + x1 - z, XRV.MAXIMIZE)
    else:
        w = m.addVar(ub=1.0)
        m.addQConstr(w * w <= 1)
        m.setObjective(x0 + x1, XRV.MAXIMIZE)
    text = solve_logged(m, tmp_path)
    assert (m.Status, m.SolCount) == (XRV.INFEASIBLE, 0)
    assert "A Farkas certificate of its linear rows and bounds, checked in their own coefficients, proves" in text
    assert "confirming without presolve" not in text
