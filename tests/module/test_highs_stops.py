"""Stops inside HiGHS's long phases.  The engine's MIP solver looked at
neither the time limit nor terminate() in several phases before its search
(Fourier-Motzkin elimination in presolve, the partition of the objective's
binaries in its setup, the feasibility jump), nor at terminate() in its
LPs, and its dual simplex at neither inside one ratio test: a max over
300,000 operands ran 20 s past a time limit of 5, a cycle cover of 50,000
binaries 8 s, one iteration on an SOS of 150,000 members 15 s.  Its build
makes those phases look (tools/build_highs.py).  What is checked here is
where the stop acts: each model's fault shows in what the engine did after
the stop."""
import re

import numpy as np
import pytest

from conftest import log_solve
from tavrixpy import XRV, Model


def stop_at_log_line(m, prefix):
    """Solves `m`, its log to the callback only, with terminate() as the
    first log line starting with `prefix` arrives (none: no terminate); the
    log's lines."""
    def stop(model, line):
        if prefix is not None and line.startswith(prefix):
            model.terminate()

    return log_solve(m, stop)


def wide_max(env, n, spare_binary=False):
    """z = max(x_1..x_n), x in [0, 1], z <= 0.5, max z (optimum 0.5): on
    HiGHS a MIP of 2n+3 rows (the binaries of the max's form), whose x's
    presolve eliminates one by one (Fourier-Motzkin).  `spare_binary`: an
    integer column of the model's own, in no row."""
    m = Model(env=env)
    x = m.addMVar(n, ub=1.0)
    z = m.addVar(lb=-1, ub=1)
    if spare_binary:
        m.addVar(vtype=XRV.BINARY)
    m.update()
    m.addGenConstrMax(z, x.tolist())
    m.addConstr(z <= 0.5)
    m.setObjective(z, XRV.MAXIMIZE)
    return m


def presolve_removed_columns(lines):
    for line in lines:
        hit = re.match(r"Presolve reductions: rows \d+\(-?\d+\); columns \d+\((-?\d+)\)", line)
        if hit:
            return -int(hit.group(1))
    raise AssertionError("no presolve summary in the log:\n" + "".join(lines))


def test_terminate_reaches_the_mip_form_of_a_model_without_integers(env):
    # The model has no integer column; the max's form makes the engine's
    # model a MIP.  Its interrupt checks were not asked for such a model:
    # terminate() was never seen, and the solve ran to its end (OPTIMAL,
    # 42 s at 300,000 operands).
    m = wide_max(env, 2_000)
    lines = stop_at_log_line(m, "Presolving model")
    assert m.Status == XRV.INTERRUPTED
    assert any(line.startswith("Presolve: Interrupted by user") for line in lines), lines
    m.dispose()


@pytest.mark.parametrize("stopped", [False, True])
def test_fourier_motzkin_elimination_looks_at_the_stops(env, stopped):
    # Under 1,024 rows and columns, with the spare column removed first,
    # presolve's first look at the stops is the one after its first
    # elimination step: terminate() as presolve starts ends it there.
    # Before, every step ran (the elimination looked at the stops only with
    # a count of reductions that it does not change), and presolve solved
    # the model: OPTIMAL.  The count of columns removed tells the two apart.
    n = 450
    m = wide_max(env, n, spare_binary=True)
    lines = stop_at_log_line(m, "Presolving model" if stopped else None)
    removed = presolve_removed_columns(lines)
    if stopped:
        assert m.Status == XRV.INTERRUPTED
        assert any(line.startswith("Presolve: Interrupted by user") for line in lines), lines
        assert removed < n // 10, lines
    else:
        assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(0.5)
        assert removed > n, lines
    m.dispose()


def test_terminate_acts_inside_one_ratio_test(env):
    # max c'x, w'x <= 0.7, x in [0, 1]: the dual simplex starts with every
    # x at 1 and the row far beyond its side, and its first ratio test
    # passes the breakpoints of nearly every column, one pass over the
    # columns for each (quadratic: 15 s at 150,000 columns).  It now looks
    # at the stops during those passes, so the callback hears from it while
    # no iteration has ended; terminate() there ends the solve after that
    # one iteration.
    n = 30_000
    rng = np.random.default_rng(3)
    c, w = rng.uniform(1.0, 3.0, n), rng.uniform(0.5, 4.0, n)
    m = Model(env=env)
    x = m.addMVar(n, ub=1.0)
    m.addConstr(w @ x <= 0.7)
    m.setObjective(c @ x, XRV.MAXIMIZE)
    m.Params.Presolve = 0
    m.Params.Method = 1
    first_iteration = []

    def stop(model, where):
        if where == XRV.Callback.SIMPLEX and model.cbGet(XRV.Callback.SPX_ITRCNT) == 0:
            first_iteration.append(where)
            if len(first_iteration) == 2:
                model.terminate()

    m.optimize(stop)
    assert len(first_iteration) >= 2
    assert m.Status == XRV.INTERRUPTED and m.IterCount <= 1
    m.dispose()


def transport(m, k=40):
    """A k x k transport LP (costs 1..99, supplies 10..50, demands a
    permutation of them)."""
    rng = np.random.default_rng(1)
    x = m.addMVar((k, k))
    supply = rng.integers(10, 51, k)
    m.addConstr(x.sum(axis=1) == supply)
    m.addConstr(x.sum(axis=0) == rng.permutation(supply))
    m.setObjective((rng.integers(1, 100, (k, k)) * x).sum())


def test_a_stopped_interior_point_solve_is_interrupted(env):
    # Interrupted, the engine's interior point solver reports its time
    # limit reached (HiGHS alone: at 157 of its first 199 interrupt checks),
    # or no status (in crossover); the model has no time limit, and the stop
    # was the library's: INTERRUPTED, as for every other stop.  Stopped at
    # each line of its log, the barrier solve of this LP ended TIME_LIMIT
    # once and NUMERIC six times (1.5 % of random stops before).
    m = Model(env=env)
    transport(m)
    m.Params.Method = 2
    lines = log_solve(m)
    assert m.Status == XRV.OPTIMAL
    optimum = m.ObjVal
    first = next(k for k, line in enumerate(lines) if line.startswith("Interior point solve"))
    for k in range(first, len(lines)):
        def stop(model, line, seen=[]):
            seen.append(line)
            if len(seen) == k + 1:
                model.terminate()

        m.reset()
        log_solve(m, stop)
        assert m.Status in (XRV.INTERRUPTED, XRV.OPTIMAL), (k, lines[k], m.Status)
        if m.Status == XRV.OPTIMAL:
            assert m.ObjVal == pytest.approx(optimum)
