"""Solving through the C API: optimal values and points checked by hand or
by enumeration, duals and slacks of a hand-solved LP, statuses of
infeasible, unbounded and stopped solves, certificates, and what the engine
cannot solve soundly."""
import contextlib
import ctypes
import itertools
import os
import signal
import threading
import time

import pytest

from capi import (CALLBACK, CB_MESSAGE, CB_MIP, CB_MIP_NODCNT, CB_MIP_OBJBST,
                  CB_MIPSOL, CB_MIPSOL_OBJ, CB_MIPSOL_OBJBST, CB_MIPSOL_SOL,
                  CB_MIPSOL_SOLCNT, CB_MSG_STRING, CB_POLLING, CB_RUNTIME,
                  CUTOFF, ERR_DATA_NA, ERR_IN_PROGRESS, ERR_INVALID,
                  ERR_Q_NOT_PSD, INF_OR_UNBD, INFEASIBLE, INFINITY, INTERRUPTED,
                  LOGCALLBACK, NOT_SUPPORTED, OPTIMAL, TIME_LIMIT, UNBOUNDED,
                  dbls, hard_box_qp, ints, market_split)

pytestmark = pytest.mark.usefixtures("attrs")


def approx(values, expected, tol=1e-6):
    return all(abs(a - b) <= tol * (1 + abs(b)) for a, b in zip(values, expected, strict=True))


def small_lp(m, sense=1):
    """min 2x + 3y + 5 over x + y >= 4 (c0), x <= 3 (c1), x + y <= 10 (c2),
    y >= 0.5 (c3), 0 <= y <= 5.  Optimum x = 3, y = 1, objective 14."""
    m.addvar(obj=2.0, name=b"x")
    m.addvar(obj=3.0, ub=5.0, name=b"y")
    m.addconstr([(0, 1.0), (1, 1.0)], b">", 4, b"c0")
    m.addconstr([(0, 1.0)], b"<", 3, b"c1")
    m.addconstr([(0, 1.0), (1, 1.0)], b"<", 10, b"c2")
    m.addconstr([(1, 1.0)], b">", 0.5, b"c3")
    m.setobj([(0, 2.0 * sense), (1, 3.0 * sense)], sense=sense, constant=5.0 * sense)


def test_lp_values_duals_and_slacks(newmodel):
    m = newmodel()
    small_lp(m)
    assert m.optimize() == OPTIMAL
    assert m.dblattr("ObjVal") == pytest.approx(14.0)
    assert approx(m.dbllist("X", 2), [3.0, 1.0])
    # Pi: objective change per unit of right-hand side; RC = c - A'Pi.
    assert approx(m.dbllist("Pi", 4), [3.0, -1.0, 0.0, 0.0])
    assert approx(m.dbllist("RC", 2), [0.0, 0.0])
    # Slack = rhs - activity, for every sense.
    assert approx(m.dbllist("Slack", 4), [0.0, 0.0, 6.0, -0.5])
    assert m.intlist("VBasis", 2) == [0, 0]
    assert m.intlist("CBasis", 4) == [-1, -1, 0, 0]
    assert m.dblattr("Runtime") >= 0


ROWS = [([(0, 0.1), (1, 0.7)], b"<", 3.3), ([(0, 0.3), (1, -0.2)], b">", -1.1),
        ([(0, 1.0), (1, 1.0)], b"<", 9.7)]
QROW = ([(0, 0.1)], [(0, 0, 1.0), (1, 1, 1.0)], b"<", 30.0)


@pytest.mark.parametrize("kind", ["lp", "mip", "qcp", "mip with a quadratic row", "no columns"])
def test_slacks_are_rhs_minus_the_activity_at_x(newmodel, kind):
    """Slack and QCSlack, whichever engine solved: rhs minus the row's
    activity at X, summed in the row's order (to the last bit: never the
    engine's own row values), and the quality measure that compares the
    two finds them equal."""
    m = newmodel()
    rows = ROWS
    if kind == "no columns":
        rows = [([], b"<", 2.0), ([], b">", -1.5), ([], b"=", 0.0)]
    else:
        integer = kind.startswith("mip")
        m.addvars(2, ub=[10.0, 10.0], vtype=b"II" if integer else None)
        m.setobj([(0, -1.0), (1, -2.0)])
    for terms, sense, rhs in rows:
        m.addconstr(terms, sense, rhs)
    if "q" in kind:
        m.addqconstr(*QROW)
    assert m.optimize() == OPTIMAL
    n = 0 if kind == "no columns" else 2
    x = m.dbllist("X", n)
    want = []
    for terms, _, rhs in rows:
        act = 0.0
        for j, v in terms:
            act += v * x[j]
        want.append(rhs - act)
    assert m.dbllist("Slack", len(rows)) == want
    assert m.dblattr("ConstrResidual") == 0.0
    if "q" in kind:
        lin, quad, _, rhs = QROW
        act = 0.0
        for j, v in lin:
            act += v * x[j]
        for i, j, v in quad:
            act += v * x[i] * x[j]
        assert m.dbllist("QCSlack", 1) == [rhs - act]
    if kind == "mip with a quadratic row":
        # By enumeration of the integer points: the only optimum.
        assert x == [3.0, 4.0]


def test_reset_discards_the_solution(newmodel):
    m = newmodel()
    small_lp(m)
    assert m.optimize() == OPTIMAL
    m.check(m.lib.XRVreset(m.ptr, 1))
    assert (m.status(), m.intattr("SolCount")) == (1, 0)
    assert m.optimize() == OPTIMAL          # the model itself is unchanged


def test_maximization_keeps_the_users_sense(newmodel):
    # The same LP negated and maximised: the same point, objective -14, and
    # duals that are again the objective's change per unit of rhs.
    m = newmodel()
    small_lp(m, sense=-1)
    assert m.optimize() == OPTIMAL
    assert m.dblattr("ObjVal") == pytest.approx(-14.0)
    assert approx(m.dbllist("X", 2), [3.0, 1.0])
    assert approx(m.dbllist("Pi", 4), [-3.0, 1.0, 0.0, 0.0])
    assert approx(m.dbllist("RC", 2), [0.0, 0.0])


def test_objective_replacement_is_applied_by_the_solve(newmodel):
    m = newmodel()
    m.addvar(ub=4.0)
    m.setobj([(0, 1.0), (0, 2.0)], sense=-1, constant=1.0)   # repeats add up: 3x + 1
    m.addvar(ub=2.0, obj=5.0)       # added after: keeps its own coefficient
    assert m.optimize() == OPTIMAL
    assert m.dblattr("ObjVal") == pytest.approx(3 * 4 + 1 + 5 * 2)


KNAPSACK = [  # (value, weight)
    (10, 5), (13, 6), (7, 3), (8, 4), (3, 1), (9, 5), (11, 7), (4, 2), (6, 4), (12, 8),
]


@pytest.mark.parametrize("items, capacity", [(KNAPSACK[:5], 11), (KNAPSACK, 23)])
def test_knapsack_matches_enumeration(newmodel, items, capacity):
    n = len(items)
    best = max(sum(v for (v, _), x in zip(items, xs) if x)
               for xs in itertools.product((0, 1), repeat=n)
               if sum(w for (_, w), x in zip(items, xs) if x) <= capacity)
    m = newmodel()
    m.addvars(n, obj=[v for v, _ in items], vtype=b"B" * n)
    m.addconstr([(j, float(w)) for j, (_, w) in enumerate(items)], b"<", capacity)
    m.setobj([(j, float(v)) for j, (v, _) in enumerate(items)], sense=-1)
    assert m.optimize() == OPTIMAL
    assert m.dblattr("ObjVal") == pytest.approx(best)
    x = m.dbllist("X", n)
    assert all(min(abs(v), abs(v - 1)) < 1e-6 for v in x)
    assert sum(w * v for (_, w), v in zip(items, x)) <= capacity + 1e-6
    assert sum(val * v for (val, _), v in zip(items, x)) == pytest.approx(best)
    assert m.dblattr("ObjBound") >= best - 1e-6
    assert m.intattr("SolCount") >= 1


def test_integer_and_semicontinuous_variables(newmodel):
    # min x + 2.1 y with x integer in [0, 10], y semi-continuous in
    # {0} u [2, 5]: x + y >= 2.5 and y >= 0.3 force y into [2, 5]; x = 1,
    # y = 2 costs 5.2, x = 0, y = 2.5 costs 5.25.
    m = newmodel()
    m.addvar(ub=10.0, vtype=b"I")
    m.addvar(lb=2.0, ub=5.0, vtype=b"S")
    m.addconstr([(0, 1.0), (1, 1.0)], b">", 2.5)
    m.addconstr([(1, 1.0)], b">", 0.3)
    m.setobj([(0, 1.0), (1, 2.1)])
    assert m.optimize() == OPTIMAL
    assert approx(m.dbllist("X", 2), [1.0, 2.0])


@pytest.mark.parametrize("mode", [0, 1])
def test_range_constraints_in_both_update_modes(newmodel, mode):
    # max x + 2y with 1 <= x + y <= 3, 2 <= x - y <= 8, y <= 10: the upper
    # side of the first range and the lower side of the second bind.
    m = newmodel(UpdateMode=mode)
    m.addvars(2, lb=[-INFINITY, -INFINITY], ub=[INFINITY, 10.0])
    m.addrange([(0, 1.0), (1, 1.0)], 1.0, 3.0, b"r0")
    m.addrange([(0, 1.0), (1, -1.0)], 2.0, 8.0, b"r1")
    m.setobj([(0, 1.0), (1, 2.0)], sense=-1)
    assert m.optimize() == OPTIMAL
    x = m.dbllist("X", 2)
    assert approx(x, [2.5, 0.5])
    assert m.dblattr("ObjVal") == pytest.approx(3.5)
    if mode == 1:
        # Slack columns carry the rows' values.
        assert m.intattr("NumVars") == 4
        assert approx(m.dbllist("X", 4)[2:], [3.0, 2.0])


def test_quadratic_objective(newmodel):
    # min x^2 + y^2 + xy - 3x over x + y = 1, x, y >= 0: with y = 1 - x the
    # objective is x^2 - 4x + 1 on [0, 1], so x = 1, y = 0, optimum -2.
    m = newmodel()
    m.addvars(2)
    m.addconstr([(0, 1.0), (1, 1.0)], b"=", 1)
    m.setobj([(0, -3.0)], quad=[(0, 0, 1.0), (1, 1, 1.0), (0, 1, 1.0)])
    assert m.optimize() == OPTIMAL
    assert m.dblattr("ObjVal") == pytest.approx(-2.0, abs=1e-6)
    assert approx(m.dbllist("X", 2), [1.0, 0.0], tol=1e-5)


@pytest.mark.parametrize("quad, sense, optimum", [
    ([(0, 1, 1.0)], 1, -1.0),                                   # xy is indefinite
    ([(0, 0, 1.0), (1, 1, 1.0), (0, 1, 3.0)], 1, -1.0),         # at (1, -1) and (-1, 1)
    ([(0, 0, 1.0)], -1, 1.0),                                   # max of a convex term
    ([(0, 0, -1.0), (1, 1, -2.0)], -1, 0.0),                    # max of a concave one
])
def test_quadratic_objective_convexity(newmodel, quad, sense, optimum):
    """Non-convex objectives are refused under NonConvex 0 and 1 and solved
    to global optimality by default (over the box [-1, 1]^2)."""
    convex = optimum == 0.0
    for nonconvex in (0, 1):
        m = newmodel(NonConvex=nonconvex)
        m.addvars(2, lb=[-1.0, -1.0], ub=[1.0, 1.0])
        m.setobj([], sense=sense, quad=quad)
        assert m.lib.XRVoptimize(m.ptr) == (0 if convex else ERR_Q_NOT_PSD)
        if not convex:
            assert "not PSD" in m.error()
    m = newmodel()
    m.addvars(2, lb=[-1.0, -1.0], ub=[1.0, 1.0])
    m.setobj([], sense=sense, quad=quad)
    assert m.optimize() == OPTIMAL
    assert m.dblattr("ObjVal") == pytest.approx(optimum, abs=1e-5)


@pytest.mark.parametrize("threads", [0, 1])
@pytest.mark.parametrize("kind", ["definite", "semidefinite", "indefinite"])
def test_convexity_of_large_dense_blocks(newmodel, kind, threads):
    """Dense blocks of a few hundred variables (past the factorization's
    panels and its threaded updates, or on one thread as Threads 1 asks):
    positive definite and rank-deficient semidefinite Hessians are convex,
    one negative eigenvalue is not."""
    import numpy as np
    n = 300
    rng = np.random.default_rng(7)
    B = rng.normal(size=(n, 20 if kind == "semidefinite" else n))
    Q = B @ B.T
    if kind == "indefinite":
        w, V = np.linalg.eigh(Q)
        Q = Q - (w[0] + 1.0) * np.outer(V[:, 0], V[:, 0])  # lowest eigenvalue -1
        assert np.linalg.eigvalsh(Q)[0] == pytest.approx(-1.0)
    m = newmodel(NonConvex=0, TimeLimit=0.0, Threads=threads)
    m.addvars(n, lb=[-1.0] * n, ub=[1.0] * n)
    iu = np.triu_indices(n)
    vals = np.where(iu[0] == iu[1], 0.5, 1.0) * Q[iu]
    m.setobj([], quad=list(zip(iu[0].tolist(), iu[1].tolist(), vals.tolist())))
    rc = m.lib.XRVoptimize(m.ptr)
    if kind == "indefinite":
        assert rc == ERR_Q_NOT_PSD and "not PSD" in m.error()
    else:
        assert rc == 0


def test_infeasible_and_unbounded(newmodel):
    m = newmodel(DualReductions=0)
    m.addvar()
    m.addconstr([(0, 1.0)], b"<", -1)
    assert m.optimize() == INFEASIBLE
    assert m.intattr("SolCount") == 0
    m = newmodel(DualReductions=0)
    m.addvar(lb=-INFINITY)
    m.setobj([(0, 1.0)])
    assert m.optimize() == UNBOUNDED
    m = newmodel()
    m.addvar(vtype=b"I", ub=5.0)
    m.addconstr([(0, 2.0)], b"=", 3)
    assert m.optimize() in (INFEASIBLE, INF_OR_UNBD)


def test_farkas_certificate_and_unbounded_ray(newmodel):
    # x + y <= 1, x - y >= 2, y >= 0.5 (bound), x <= 10: infeasible.
    m = newmodel(InfUnbdInfo=1)
    m.addvar(ub=10.0)
    m.addvar(lb=0.5)
    rows = [([1.0, 1.0], b"<", 1.0), ([1.0, -1.0], b">", 2.0)]
    for coef, sense, rhs in rows:
        m.addconstr(list(enumerate(coef)), sense, rhs)
    assert m.optimize() == INFEASIBLE
    y = m.dbllist("FarkasDual", 2)
    proof = m.dblattr("FarkasProof")
    # y'Ax >= y'b holds for every x meeting the rows (sign per side) ...
    beta = 0.0
    for yi, (_, sense, rhs) in zip(y, rows):
        assert (yi <= 1e-9) if sense == b"<" else (yi >= -1e-9)
        beta += yi * rhs
    # ... while the largest y'Ax over the bounds falls short by FarkasProof.
    d = [sum(yi * coef[j] for yi, (coef, _, _) in zip(y, rows)) for j in range(2)]
    bounds = [(0.0, 10.0), (0.5, INFINITY)]
    assert all(dj <= 1e-9 or ub < INFINITY for dj, (_, ub) in zip(d, bounds))
    maxv = sum(dj * (ub if dj > 0 else lb) for dj, (lb, ub) in zip(d, bounds) if dj)
    assert proof > 1e-6 and beta - maxv == pytest.approx(proof)

    m = newmodel(InfUnbdInfo=1, DualReductions=0)
    m.addvar(lb=-INFINITY)
    m.addvar()
    m.addconstr([(0, 1.0), (1, -1.0)], b"<", 1)
    m.setobj([(0, -1.0), (1, -1.0)])         # min -x - y with x <= 1 + y: unbounded
    assert m.optimize() == UNBOUNDED
    ray = m.dbllist("UnbdRay", 2)
    assert -ray[0] - ray[1] < 0 and ray[0] - ray[1] <= 1e-9 and ray[1] >= -1e-9


def test_cutoff(newmodel):
    for cutoff, status in [(13.0, CUTOFF), (15.0, OPTIMAL)]:
        m = newmodel(Cutoff=cutoff)
        small_lp(m)
        assert m.optimize() == status
        assert m.intattr("SolCount") == (0 if status == CUTOFF else 1)


def test_model_without_columns(newmodel):
    m = newmodel()
    m.setobj([], constant=4.0)
    m.addconstr([], b"<", 1)
    assert m.optimize() == OPTIMAL and m.dblattr("ObjVal") == 4.0
    m.addconstr([], b">", 1)
    assert m.optimize() == INFEASIBLE


def test_time_limit_zero(newmodel):
    m = newmodel(TimeLimit=0.0)
    market_split(m)
    assert m.optimize() == TIME_LIMIT
    # Stopped right after the hand-over, before any work.
    assert m.dblattr("IterCount") == 0 and m.dblattr("NodeCount") == 0


# A model each engine works on for seconds, and when to stop it: the same
# stops must reach either engine.
ENGINES = [
    pytest.param(market_split, 0.3, id="HiGHS"),
    pytest.param(lambda m: hard_box_qp(m, n=24), 0.2, id="SCIP"),   # a nonconvex QP
]


@contextlib.contextmanager
def once_solving(m, delay, action):
    """Calls `action` from another thread `delay` seconds after the solve of
    `m` has started (its first callback), however long the start takes: a
    stop that came before the solve would not be the stop tested."""
    started, over = threading.Event(), threading.Event()
    fn = CALLBACK(lambda model, cbdata, where, usrdata: started.set() or 0)
    m.check(m.lib.XRVsetcallbackfunc(m.ptr, fn, None))

    def stopper():
        if started.wait(60) and not over.wait(delay):
            action()

    th = threading.Thread(target=stopper)
    th.start()
    try:
        yield
    finally:
        over.set()
        started.set()
        th.join()
        m.check(m.lib.XRVsetcallbackfunc(m.ptr, None, None))


@pytest.mark.parametrize("build, delay", ENGINES)
def test_terminate_from_another_thread(newmodel, build, delay):
    m = newmodel()
    build(m)
    with once_solving(m, delay, lambda: m.lib.XRVterminate(m.ptr)):
        assert m.optimize() == INTERRUPTED
    # The request was consumed: the next solve runs (and is stopped by time).
    m.param("TimeLimit", 0.2)
    assert m.optimize() == TIME_LIMIT


def test_terminate_without_a_running_solve_does_not_stop_the_next(newmodel):
    m = newmodel()
    small_lp(m)
    m.lib.XRVterminate(m.ptr)
    m.lib.XRVsetsignal(m.ptr)
    assert m.optimize() == OPTIMAL


@pytest.fixture
def interpreter_ctrl_c():
    """The interpreter's Ctrl-C handler, whatever the tests were started with:
    a process started in the background of a shell ignores SIGINT, and the
    interpreter then installs no handler of its own."""
    before = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, before)


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="Ctrl-C reaches solves on the main thread")
@pytest.mark.parametrize("build, delay", ENGINES)
def test_ctrl_c_stops_an_armed_solve_only(interpreter_ctrl_c, newmodel, build, delay):
    m = newmodel()
    build(m)
    m.lib.XRVsetsignal(m.ptr)
    with once_solving(m, delay, lambda: os.kill(os.getpid(), signal.SIGINT)):
        assert m.optimize() == INTERRUPTED
    # The interpreter's own handler is back once the solve has ended.
    with pytest.raises(KeyboardInterrupt):
        os.kill(os.getpid(), signal.SIGINT)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            time.sleep(0.01)


class Recorder:
    """A solve callback recording what it is shown."""

    def __init__(self, m, stop_at=None):
        self.m, self.stop_at = m, stop_at
        self.wheres, self.solutions, self.lines, self.errors = [], [], [], []
        self.fn = CALLBACK(self.call)

    def get(self, cbdata, where, what, ctype):
        v = ctype()
        rc = self.m.lib.XRVcbget(cbdata, where, what, ctypes.byref(v))
        assert rc == 0, self.m.error()
        return v.value

    def call(self, model, cbdata, where, usrdata):
        try:
            self.wheres.append(where)
            assert self.get(cbdata, where, CB_RUNTIME, ctypes.c_double) >= 0
            if where == CB_MIPSOL:
                n = self.m.intattr("NumVars")
                x = (ctypes.c_double * n)()
                assert self.m.lib.XRVcbget(cbdata, where, CB_MIPSOL_SOL, x) == 0
                obj = self.get(cbdata, where, CB_MIPSOL_OBJ, ctypes.c_double)
                best = self.get(cbdata, where, CB_MIPSOL_OBJBST, ctypes.c_double)
                count = self.get(cbdata, where, CB_MIPSOL_SOLCNT, ctypes.c_int)
                self.solutions.append((list(x), obj, best, count))
                # The model cannot change while it is solved.
                assert self.m.lib.XRVaddvar(model, 0, None, None, 0, 0, 1, b"C", None) \
                    == ERR_IN_PROGRESS
            elif where == CB_MIP:
                self.get(cbdata, where, CB_MIP_OBJBST, ctypes.c_double)
                self.get(cbdata, where, CB_MIP_NODCNT, ctypes.c_double)
                # An item of another where is refused with a status.
                assert self.m.lib.XRVcbget(cbdata, where, CB_MIPSOL_OBJ,
                                           ctypes.byref(ctypes.c_double())) == ERR_DATA_NA
            elif where == CB_MESSAGE:
                s = ctypes.c_char_p()
                assert self.m.lib.XRVcbget(cbdata, where, CB_MSG_STRING, ctypes.byref(s)) == 0
                self.lines.append(s.value.decode())
            self.last = cbdata
        except AssertionError as e:       # reported after the solve
            self.errors.append(e)
        return 1 if self.stop_at is not None and len(self.solutions) >= self.stop_at else 0


def test_callback_sees_incumbents_and_messages(newmodel):
    m = newmodel(OutputFlag=1, LogToConsole=0)
    items, capacity = KNAPSACK, 23
    n = len(items)
    m.addvars(n, vtype=b"B" * n)
    m.addconstr([(j, float(w)) for j, (_, w) in enumerate(items)], b"<", capacity)
    m.setobj([(j, float(v)) for j, (v, _) in enumerate(items)], sense=-1)
    rec = Recorder(m)
    m.check(m.lib.XRVsetcallbackfunc(m.ptr, rec.fn, None))
    assert m.optimize() == OPTIMAL
    assert not rec.errors, rec.errors
    assert rec.wheres[0] == CB_POLLING
    assert CB_MIPSOL in rec.wheres and CB_MESSAGE in rec.wheres
    assert any("Optimal" in line for line in rec.lines)
    for x, obj, best, count in rec.solutions:
        assert sum(w * v for (_, w), v in zip(items, x)) <= capacity + 1e-6
        assert obj == pytest.approx(sum(val * v for (val, _), v in zip(items, x)))
        assert best >= obj - 1e-9
    assert [c for *_, c in rec.solutions] == list(range(1, len(rec.solutions) + 1))
    assert rec.solutions[-1][1] == pytest.approx(m.dblattr("ObjVal"))
    # Callback data is dead once its call has returned.
    assert m.lib.XRVcbget(rec.last, CB_MESSAGE, CB_RUNTIME,
                          ctypes.byref(ctypes.c_double())) == ERR_INVALID
    m.check(m.lib.XRVsetcallbackfunc(m.ptr, None, None))


def test_callback_asking_to_stop(newmodel):
    m = newmodel()
    market_split(m)
    rec = Recorder(m, stop_at=0)          # stops at its first call
    m.check(m.lib.XRVsetcallbackfunc(m.ptr, rec.fn, None))
    assert m.optimize() == INTERRUPTED
    assert not rec.errors


def test_log_reaches_the_log_callback(newmodel):
    m = newmodel(OutputFlag=1)
    lines = []
    receiver = LOGCALLBACK(lambda msg, data: lines.append(msg.decode()) or 0)
    m.check(m.lib.XRVsetlogcallbackfunc(m.ptr, receiver, None))
    small_lp(m)
    assert m.optimize() == OPTIMAL
    assert all(line.endswith("\n") for line in lines)
    assert any("4 rows, 2 columns" in line for line in lines)
    assert any("Optimal solution found: objective 1.4" in line for line in lines)
    lines.clear()
    m.param("OutputFlag", 0)
    assert m.optimize() == OPTIMAL and lines == []
