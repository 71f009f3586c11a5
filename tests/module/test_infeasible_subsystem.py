"""computeIIS through the module: the irreducible infeasible subsystem of
small infeasible models, LPs and MIPs (integrality, SOS, general and
quadratic constraints), checked by hand and, for random small MIPs, by
solves of its subsystems; members forced in and out; a computation stopped
by its time limit or from its callback keeps the subsystem found so far, a
try the engine cannot decide keeps its member, and a stop before any
subsystem is known is an error (Ctrl-C: test_solve_disruptions.py)."""
import collections
import random
import threading
import time

import numpy as np
import pytest

import tavrixpy as tx
from tavrixpy import XRV

from hard_models import market_split


def test_iis_of_small_infeasible_model(m):
    x = m.addVar(name="x")
    y = m.addVar(name="y")
    a = m.addConstr(x + y >= 5, name="a")
    b = m.addConstr(x <= 1, name="b")
    c = m.addConstr(y <= 1, name="c")
    d = m.addConstr(x - y <= 10, name="d")
    m.computeIIS()
    assert m.IISMinimal == 1
    assert [k.IISConstr for k in (a, b, c, d)] == [1, 1, 1, 0]


def members(m):
    """The model's IIS: names of the members, bounds as name.lb / name.ub."""
    m.update()
    got = set()
    for v in m.getVars():
        if v.IISLB:
            got.add(v.VarName + ".lb")
        if v.IISUB:
            got.add(v.VarName + ".ub")
    got |= {c.ConstrName for c in m.getConstrs() if c.IISConstr}
    got |= {q.QCName for q in m.getQConstrs() if q.IISQConstr}
    got |= {"sos%d" % k for k, s in enumerate(m.getSOSs()) if s.IISSOS}
    got |= {g.GenConstrName for g in m.getGenConstrs() if g.IISGenConstr}
    return got


def knapsack(m):
    # 3x + 5y = 7 has no point with x, y >= 0 integer; x = -1, y = 2 and
    # x = 4, y = -1 are points once a lower bound goes.
    x = m.addVar(vtype=XRV.INTEGER, ub=10, name="x")
    y = m.addVar(vtype=XRV.INTEGER, ub=10, name="y")
    m.addConstr(3 * x + 5 * y == 7, name="k")
    m.addConstr(x + y <= 20, name="other")
    return {"k", "x.lb", "y.lb"}


def market_split_row(m):
    # No choice of the binaries meets the row (its left side is even); the
    # relaxation is met at a = 1/2, b = 1.  No bound matters.
    a, b, c = (m.addVar(vtype=XRV.BINARY, name=n) for n in "abc")
    m.addConstr(2 * a + 4 * b + 6 * c == 5, name="split")
    m.addConstr(a + b + c <= 3, name="other")
    return {"split"}


def sos_and_row(m):
    # One of x, y may be nonzero, up to 1: x + y >= 1.5 fails (it holds
    # without the SOS, or with either upper bound gone).
    x, y, z = (m.addVar(ub=1, name=n) for n in "xyz")
    m.addSOS(XRV.SOS_TYPE1, [x, y, z])
    m.addConstr(x + y >= 1.5, name="r")
    m.addConstr(z <= 1, name="other")
    return {"sos0", "r", "x.ub", "y.ub"}


def indicator(m):
    # z = 1 forces x >= 5 over x <= 3; the indicator's variable stays 0 or 1
    # without its bounds.
    z = m.addVar(vtype=XRV.BINARY, name="z")
    x = m.addVar(ub=3, name="x")
    m.addGenConstrIndicator(z, True, x >= 5, name="ind")
    m.addConstr(z >= 1, name="on")
    m.addConstr(x + z <= 10, name="other")
    return {"ind", "on", "x.ub"}


def quadratic_row(m):
    # The unit disc misses x + y >= 2; both columns free.
    x = m.addVar(lb=-XRV.INFINITY, name="x")
    y = m.addVar(lb=-XRV.INFINITY, name="y")
    m.addQConstr(x * x + y * y <= 1, name="disc")
    m.addConstr(x + y >= 2, name="r")
    m.addConstr(x - y <= 7, name="other")
    return {"disc", "r"}


def several_objectives(m):
    # The objectives play no part: an LP conflict among rows.
    x = m.addVar(ub=4, name="x")
    y = m.addVar(ub=4, name="y")
    m.addConstr(x + y >= 9, name="r")
    m.setObjectiveN(x, 0, priority=2)
    m.setObjectiveN(y, 1, priority=1)
    m.setPWLObj(x, [0, 2, 4], [0, 1, 5])
    return {"r", "x.ub", "y.ub"}


@pytest.mark.parametrize("build", [knapsack, market_split_row, sos_and_row, indicator, quadratic_row,
                                   several_objectives])
def test_iis_known_by_hand(m, build):
    expected = build(m)
    m.computeIIS()
    assert members(m) == expected
    assert m.IISMinimal == 1
    assert m.Status == XRV.INFEASIBLE


def test_forced_members_through_the_module(m):
    x = m.addVar(vtype=XRV.INTEGER, name="x")
    y = m.addVar(vtype=XRV.INTEGER, name="y")
    m.addConstr(2 * x == 1, name="a")          # alone infeasible
    m.addConstr(2 * y == 3, name="b")          # alone infeasible
    m.addConstr(x + y <= 5, name="c")
    m.update()
    m.getConstrByName("a").IISConstrForce = 0
    m.getConstrByName("c").IISConstrForce = 1
    m.computeIIS()
    assert members(m) == {"b", "c"}
    assert m.IISMinimal == 1


def test_an_equation_without_integer_points_is_its_own_subsystem(m):
    # 4x + 6y = -3 over integers has no point (parity), which the engines'
    # search cannot see once x or y loses its bound (the tries without them
    # ran without end); the row alone proves it (the gcd of its
    # coefficients does not divide its side): the subsystem is the row,
    # irreducible.
    x = m.addVar(vtype=XRV.BINARY, name="x")
    y = m.addVar(vtype=XRV.INTEGER, name="y")
    m.addConstr(4 * x + 6 * y == -3, name="k")
    m.computeIIS()
    assert members(m) == {"k"}
    assert m.IISMinimal == 1


def forced_hard_model(m):
    """A market split without slack (infeasible: HiGHS takes 30 to 45 s to
    prove it) with its rows and bounds forced in, and 2y = 3 over an integer
    y: the whole model is infeasible at once, but the filter's one try
    without the row 2y = 3 leaves the market split alone."""
    market_split(m, slack_ub=0)
    y = m.addVar(vtype=XRV.INTEGER, name="y")
    m.addConstr(2 * y == 3, name="easy")
    m.update()
    for c in m.getConstrs()[:-1]:
        c.IISConstrForce = 1
    for v in m.getVars()[:-1]:
        v.IISLBForce = v.IISUBForce = 1
    return y


def test_filter_stopped_by_its_time_limit_keeps_what_it_found(m):
    forced_hard_model(m)
    m.Params.TimeLimit = 1
    lines = []

    def cb(model, where):
        if where == XRV.Callback.MESSAGE:
            lines.append(model.cbGet(XRV.Callback.MSG_STRING))
        elif where == XRV.Callback.IIS and any(line.startswith("Deletion filter") for line in lines):
            # A slow callback: the try never reaches its node budget (10^4
            # nodes of the market split take HiGHS 0.7 s alone).
            time.sleep(0.05)

    m.computeIIS(cb)
    assert m.IISMinimal == 0
    assert any(line.startswith("IIS computation stopped (time limit)") for line in lines), lines
    assert all(c.IISConstr for c in m.getConstrs())
    assert all(v.IISLB and v.IISUB for v in m.getVars()[:-1])


def test_filter_stopped_from_its_callback_keeps_what_it_found(m):
    # Several harmless rows beside the conflict: the callback stops the
    # filter once it has left some out.  The conflict's row is forced in,
    # which leaves the whole search to the filter (SCIP's finder alone
    # shows every member of this one needed).
    x = m.addVars(8, vtype=XRV.INTEGER, ub=10, name="x")
    for i in range(8):
        m.addConstr(x[i] <= 9, name="harmless%d" % i)
    m.addConstr(3 * x[0] + 5 * x[1] == 7, name="k").IISConstrForce = 1
    m.update()
    total = m.NumConstrs
    seen = []

    def cb(model, where):
        if where == XRV.Callback.IIS:
            seen.append(model.cbGet(XRV.Callback.IIS_CONSTRMAX))
            if seen[-1] < total:
                model.terminate()

    m.computeIIS(cb)
    assert seen and min(seen) < total
    assert m.IISMinimal == 0
    assert m.getConstrByName("k").IISConstr == 1
    # What it found is infeasible.
    rows = [c.IISConstr for c in m.getConstrs()]
    lbs, ubs = [v.IISLB for v in m.getVars()], [v.IISUB for v in m.getVars()]
    sub = m.copy()
    sub.remove([c for c, kept in zip(sub.getConstrs(), rows) if not kept])
    for v, lb, ub in zip(sub.getVars(), lbs, ubs):
        v.LB = v.LB if lb else -XRV.INFINITY
        v.UB = v.UB if ub else XRV.INFINITY
    sub.optimize()
    assert sub.Status == XRV.INFEASIBLE


@pytest.mark.parametrize("how", ["terminate", "time limit"])
def test_stop_before_a_subsystem_is_known_is_an_error(env, how):
    # The market split without slack: proving it infeasible takes HiGHS
    # 30 to 45 s.
    m = tx.Model(env=env)
    market_split(m, slack_ub=0)
    started, done = threading.Event(), threading.Event()

    def stop():
        # A terminate made before the computation starts does nothing:
        # asked again until it returns.
        started.wait()
        while not done.wait(0.05):
            m.terminate()

    stopper = threading.Thread(target=stop)
    if how == "time limit":
        m.Params.TimeLimit = 0.5
    else:
        stopper.start()
    try:
        with pytest.raises(tx.TavrixError) as info:
            m.computeIIS(lambda model, where: started.set())
    finally:
        started.set()
        done.set()
        if stopper.is_alive():
            stopper.join()
    assert info.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE
    assert str(info.value) == ("Time limit reached" if how == "time limit" else
                               "IIS computation interrupted") + " before an infeasible subsystem was found"


def random_mip(env, seed):
    """A small MIP of binary, integer and continuous columns (bounds finite
    or not), a few rows and maybe an SOS."""
    rng = random.Random(seed)
    m = tx.Model(env=env)
    xs = []
    for j in range(rng.randint(2, 5)):
        t = rng.choice("BIIC")
        lb = 0 if t == "B" else rng.choice([0, -2, -XRV.INFINITY])
        ub = 1 if t == "B" else rng.choice([3, 5, XRV.INFINITY])
        xs.append(m.addVar(lb=lb, ub=ub, vtype=t, name="x%d" % j))
    for i in range(rng.randint(1, 4)):
        terms = [(rng.choice([-3, -2, 1, 2, 3, 4, 6]), x) for x in xs if rng.random() < 0.7] or [(1, xs[0])]
        rhs = rng.randint(-6, 9) + (0.5 if rng.random() < 0.2 else 0)
        m.addLConstr(tx.LinExpr(terms), rng.choice("<>="), rhs, name="r%d" % i)
    if rng.random() < 0.3:
        m.addSOS(XRV.SOS_TYPE1, xs[:3])
    m.update()
    return m


def subsystem_status(m, rows, bounds, sos):
    """Status of m with the rows, bounds and SOS not marked left out (a
    binary without a bound is an integer column)."""
    s = m.copy()
    s.remove([c for c, kept in zip(s.getConstrs(), rows) if not kept])
    s.remove([c for c, kept in zip(s.getSOSs(), sos) if not kept])
    for v, (lb, ub) in zip(s.getVars(), bounds):
        low, up = v.LB, v.UB
        if v.VType == XRV.BINARY:   # its bounds are [0, 1] whatever is stored
            low, up = max(low, 0.0), min(up, 1.0)
            if not (lb and ub):
                v.VType = XRV.INTEGER
        v.LB = low if lb else -XRV.INFINITY
        v.UB = up if ub else XRV.INFINITY
    s.setObjective(tx.LinExpr())
    s.Params.DualReductions = 0
    s.Params.TimeLimit = 60
    s.optimize()
    return s.Status


def test_random_mips_give_irreducible_subsystems(env):
    # Each IIS is infeasible; a minimal one is feasible without any one of
    # its members (checked by solves of subsystems the test builds itself).
    checked = 0
    for seed in range(80):
        m = random_mip(env, seed)
        m.optimize()
        if m.Status != XRV.INFEASIBLE:
            continue
        m.computeIIS()
        rows = [c.IISConstr for c in m.getConstrs()]
        bounds = [[v.IISLB, v.IISUB] for v in m.getVars()]
        sos = [s.IISSOS for s in m.getSOSs()]
        assert subsystem_status(m, rows, bounds, sos) == XRV.INFEASIBLE, seed
        if not m.IISMinimal:
            continue
        checked += 1
        for i in (i for i, kept in enumerate(rows) if kept):
            assert subsystem_status(m, rows[:i] + [0] + rows[i + 1:], bounds, sos) == XRV.OPTIMAL, (seed, i)
        for j, k in ((j, k) for j in range(len(bounds)) for k in range(2) if bounds[j][k]):
            fewer = [list(b) for b in bounds]
            fewer[j][k] = 0
            assert subsystem_status(m, rows, fewer, sos) == XRV.OPTIMAL, (seed, j, k)
        if any(sos):
            assert subsystem_status(m, rows, bounds, [0] * len(sos)) == XRV.OPTIMAL, seed
    assert checked >= 20


@pytest.mark.parametrize("row, status", [(None, XRV.OPTIMAL), ("0 >= 1", XRV.INFEASIBLE)])
def test_models_without_columns_and_an_sos_without_members(env, tmp_path, row, status):
    # A set without members always holds; a model without columns is
    # answered from its rows' sides (HiGHS called such a model "empty":
    # NUMERIC), and its IIS is a row whose sides exclude 0 (the set was
    # taken for a row: the IIS computation read past the rows and crashed).
    rows = "CONSTRS 1\n > 1 0 \"r\"\n" if row else "CONSTRS 0\n"
    path = tmp_path / "empty.xrv"
    path.write_text(f'XRVMODEL 1\nNAME "e"\nSENSE 1\nOBJCON 0\nVARS 0\n{rows}SOS 1\n 1 0\nEND\n')
    m = tx.read(str(path), env=env)
    assert (m.NumVars, m.NumSOS, m.NumConstrs) == (0, 1, 1 if row else 0)
    m.optimize()
    assert m.Status == status
    if row:
        m.computeIIS()
        assert (m.getConstrs()[0].IISConstr, m.getSOSs()[0].IISSOS, m.IISMinimal) == (1, 0, 1)
    else:
        assert m.ObjVal == 0
        with pytest.raises(tx.TavrixError) as info:
            m.computeIIS()
        assert info.value.errno == XRV.ERROR_IIS_NOT_INFEASIBLE


def gap(m, items, agents, seed=1):
    """An infeasible generalised assignment: every item to one agent, each
    agent's capacity half its share of the load (binaries)."""
    rng = np.random.default_rng(seed)
    w = rng.integers(5, 26, size=(agents, items)).astype(float)
    x = m.addMVar((agents, items), vtype=XRV.BINARY)
    m.addConstr((w * x).sum(axis=1) <= np.floor(0.5 * w.sum(axis=1) / agents))
    m.addConstr(x.sum(axis=0) == 1)
    m.update()


def messages(m):
    lines = []
    return lines, lambda model, where: where == XRV.Callback.MESSAGE and lines.append(
        model.cbGet(XRV.Callback.MSG_STRING))


def test_iis_of_a_mip_through_scips_finder_is_irreducible(m):
    # SCIP's subsystem is read back as rows and bounds (those of the
    # binaries too, which SCIP keeps as part of the column's type) and
    # checked: infeasible, and feasible without any one member.  Its second
    # pass decides the bounds 0 (the bounds 1 follow from the rows), which
    # it reports by leaving them out.  The filter's solves are counted at
    # the end of the run.
    gap(m, 10, 3)
    lines, cb = messages(m)
    m.computeIIS(cb)
    assert m.IISMinimal == 1
    assert any(line.startswith("SCIP's IIS finder: ") for line in lines), lines
    assert any(line.startswith("SCIP's IIS finder over the bounds of its subsystem: ") for line in lines), lines
    assert any(line.startswith("Deletion filter: ") and "feasibility solve" in line for line in lines), lines
    rows = [c.IISConstr for c in m.getConstrs()]
    bounds = [[v.IISLB, v.IISUB] for v in m.getVars()]
    assert subsystem_status(m, rows, bounds, []) == XRV.INFEASIBLE
    for i in (i for i, kept in enumerate(rows) if kept):
        assert subsystem_status(m, rows[:i] + [0] + rows[i + 1:], bounds, []) == XRV.OPTIMAL, i
    for j, k in ((j, k) for j in range(len(bounds)) for k in range(2) if bounds[j][k]):
        fewer = [list(b) for b in bounds]
        fewer[j][k] = 0
        assert subsystem_status(m, rows, fewer, []) == XRV.OPTIMAL, (j, k)


def test_iis_of_semicontinuous_columns_by_the_filter(m):
    # x is 0 or in [2, 3]: x + y >= 5 with y <= 1 fails; SCIP's finder does
    # not take semi-continuous columns, the filter does.
    x = m.addVar(lb=2, ub=3, vtype=XRV.SEMICONT, name="x")
    y = m.addVar(ub=1, vtype=XRV.INTEGER, name="y")
    m.addConstr(x + y >= 5, name="r")
    m.addConstr(x - y <= 8, name="other")
    lines, cb = messages(m)
    m.computeIIS(cb)
    assert members(m) == {"r", "x.ub", "y.ub"}
    assert m.IISMinimal == 1
    assert not any(line.startswith("SCIP's IIS finder") for line in lines), lines



@pytest.mark.parametrize("vtype", [XRV.SEMICONT, XRV.SEMIINT])
def test_iis_of_a_semicontinuous_column_that_can_only_be_zero(m, vtype):
    # x in {0} u [5, 3] is 0 alone, so x + y >= 2 with y <= 1 fails; it
    # needs both of x's bounds: without its lower bound x = 3 meets the
    # rest, without its upper bound x = 5.  (Read as [0, 0] in the
    # relaxation, x's lower bound was left out.)
    x = m.addVar(lb=5, ub=3, vtype=vtype, name="x")
    y = m.addVar(ub=1, name="y")
    m.addConstr(x + y >= 2, name="r")
    m.computeIIS()
    assert members(m) == {"r", "x.lb", "x.ub", "y.ub"}
    assert m.IISMinimal == 1

def test_equation_without_integer_points_over_free_columns_returns(m):
    # 4x + 6y = -3 has no integer point (the left side is even), which no
    # search over free integers ends on; the row alone proves it (the gcd of
    # its coefficients does not divide its side), so the subsystem is the
    # row, irreducible.  (The time limit only keeps a regression from
    # hanging.)
    x = m.addVar(lb=-XRV.INFINITY, vtype=XRV.INTEGER, name="x")
    y = m.addVar(lb=-XRV.INFINITY, vtype=XRV.INTEGER, name="y")
    m.addConstr(4 * x + 6 * y == -3, name="even")
    m.Params.TimeLimit = 300
    lines, cb = messages(m)
    m.computeIIS(cb)
    assert members(m) == {"even"}
    assert m.IISMinimal == 1
    assert not any(line.startswith("IIS computation stopped") for line in lines), lines


def test_lp_filter_stopped_from_its_callback_keeps_what_it_left_out(m):
    # An infeasible transport LP (supply short of demand): the LP deletion
    # filter drops bounds as it goes; stopped once the callback sees fewer
    # bounds left than the model has, it answers with what it kept, not
    # minimal, and infeasible.
    n = 40
    rng = np.random.default_rng(5)
    supply = rng.integers(10, 50, n).astype(float)
    demand = rng.integers(10, 50, n).astype(float)
    demand *= supply.sum() / demand.sum() * 1.001
    x = m.addMVar((n, n))
    m.addConstr(x.sum(axis=1) <= supply)
    m.addConstr(x.sum(axis=0) >= demand)
    m.update()
    lines, log = messages(m)
    seen = []

    def cb(model, where):
        log(model, where)
        if where == XRV.Callback.IIS:
            seen.append(model.cbGet(XRV.Callback.IIS_BOUNDMAX))
            if seen[-1] < n * n:
                model.terminate()

    m.computeIIS(cb)
    assert m.IISMinimal == 0
    assert any(line.startswith("LP deletion filter: ") and "stopped (interrupted)" in line for line in lines), lines
    lbs = [v.IISLB for v in m.getVars()]
    assert 0 < sum(lbs) < n * n
    sub = m.copy()
    for v, kept in zip(sub.getVars(), lbs):
        if not kept:
            v.LB = -XRV.INFINITY
    sub.remove([c for c, k in zip(sub.getConstrs(), [c.IISConstr for c in m.getConstrs()]) if not k])
    sub.optimize()
    assert sub.Status == XRV.INFEASIBLE


def test_solutions_of_nested_sub_solves_of_scips_finder(m):
    # SCIP's finder solves subsystems whose heuristics solve sub-problems of
    # their own: the handler that keeps their solutions read them through
    # the variables of the innermost one after it was freed (SIGSEGV).
    # Whether this model is feasible turns on cos over integers, which no
    # try decides: the answer is that error, or an IIS.
    inf = XRV.INFINITY
    x0 = m.addVar(lb=-5, obj=7)
    x1 = m.addVar(lb=10, ub=2**31, obj=7, vtype=XRV.INTEGER)
    x2 = m.addVar(ub=10, obj=7)
    x3 = m.addVar(lb=-inf, ub=-2, obj=7, vtype=XRV.BINARY)
    x4 = m.addVar(obj=7, vtype=XRV.INTEGER)
    m.addConstr(3 * x3 + 2 * x0 <= -2)
    m.addQConstr(0.5 * x0 * x0 + x1 * x1 - x2 * x2 - x3 * x3 - x4 * x4 <= 1)
    m.addGenConstrCos(x3, x4)
    m.addGenConstrCos(x0, x4)
    m.update()
    x3.IISLBForce = 0
    m.Params.TimeLimit = 10
    try:
        m.computeIIS()
    except tx.TavrixError as e:
        assert "could not decide" in str(e) or "Time limit" in str(e), str(e)
    else:
        assert m.IISMinimal in (0, 1)


# Entries of 1e-12 and less are zeros to both engines, and the larger small
# ones they judge with their tolerances: the engine's subset of rows took
# a x + y <= -1 over a free x for infeasible (it holds at x = -2/a).  Every
# IIS must be infeasible in the model's own coefficients, and minimal only
# where each member was shown needed there.

def tiny_side(m, a, side_b, vtype="C"):
    # a x + y <= -1 holds at x = -2 / a (y in [0, 1]); b: z <= side_b over
    # z >= 0 is infeasible for side_b = -1.
    x = m.addVar(lb=-XRV.INFINITY, vtype=vtype, name="x")
    y = m.addVar(ub=1, name="y")
    z = m.addVar(name="z")
    m.addConstr(a * x + y <= -1, name="a")
    m.addConstr(z <= side_b, name="b")


def tiny_cap(m, a, vtype="C"):
    # a x >= 1 over x <= 0.5 / a: a x is at most 0.5.
    x = m.addVar(lb=-XRV.INFINITY, ub=0.5 / a, vtype=vtype, name="x")
    m.addConstr(a * x >= 1, name="a")


@pytest.mark.parametrize("a", [1e-9, 1e-11, 1e-13])
@pytest.mark.parametrize("vtype", ["C", "I"])
def test_iis_over_tiny_entries_holds_in_the_models_coefficients(m, a, vtype):
    lines, cb = messages(m)
    tiny_side(m, a, -1, vtype)
    m.computeIIS(cb)
    assert members(m) == {"b", "z.lb"}
    assert m.IISMinimal == 1
    if a > 1e-12 and vtype == "C":
        # The engine takes such entries when told to: its own subset is right.
        assert not any("not shown infeasible" in line for line in lines), lines


@pytest.mark.parametrize("a", [1e-9, 1e-11, 1e-13])
@pytest.mark.parametrize("vtype", ["C", "I"])
def test_iis_of_a_row_that_rests_on_a_tiny_entry_holds_its_bound(env, a, vtype):
    m = tx.Model(env=env)
    tiny_cap(m, a, vtype)
    m.computeIIS()
    assert members(m) == {"a", "x.ub"}
    assert m.IISMinimal == 1
    m.dispose()


@pytest.mark.parametrize("a", [1e-11, 1e-13])
@pytest.mark.parametrize("vtype", ["C", "I"])
def test_feasible_model_over_tiny_entries_has_no_iis(m, a, vtype):
    # Its point lies at x = -2 / a, where the engines see no entry (1e-13)
    # or a row of another scale: found with x scaled, checked in the model.
    tiny_side(m, a, 1, vtype)
    with pytest.raises(tx.TavrixError) as e:
        m.computeIIS()
    assert e.value.errno == XRV.ERROR_IIS_NOT_INFEASIBLE


def test_iis_through_a_tiny_entry_on_a_column_of_ordinary_entries(env):
    # y + 7e-13 x = 5.655 over y <= 5 needs x >= 9.4e11, beyond x's bound of
    # 1.5e11.  The engines see y = 5.655 (the row and y's bound): the bound
    # of x that the row rests on is found through a certificate with every
    # bound of the row's columns.
    for vtype in "CI":
        m = tx.Model(env=env)
        y = m.addVar(ub=5, vtype=vtype, name="y")
        x = m.addVar(lb=-1.5e11, ub=1.5e11, name="x")
        w = m.addVar(lb=-2e11, ub=2e11, name="w")
        m.addConstr(y + 7e-13 * x == 5.655, name="r1")
        m.addConstr(x - w <= 0, name="r2")
        m.computeIIS()
        assert members(m) == {"r1", "x.ub", "y.ub"}, vtype
        m.dispose()


def test_iis_through_a_tiny_entry_on_a_column_that_another_row_bounds(env):
    # x + 1e-13 w <= 1.5 beside w >= v >= 1e13: x <= 0.5, against x >= 1.
    # The engines see x <= 1.5 and call the model feasible at a point that
    # misses the row; w has an ordinary entry, so no scaling hands the tiny
    # one over, and w has no bound of its own: the relaxation with the
    # entry folded into the row over the bound that w - v >= 0 puts on w
    # proves it.
    for vtype in "CI":
        m = tx.Model(env=env)
        x = m.addVar(lb=-XRV.INFINITY, name="x")
        w = m.addVar(lb=-XRV.INFINITY, name="w")
        v = m.addVar(lb=1e13, ub=1e14, name="v")
        z = m.addVar(ub=5, vtype=vtype, name="z")
        m.addConstr(x >= 1, name="r1")
        m.addConstr(x + 1e-13 * w <= 1.5, name="r2")
        m.addConstr(w - v >= 0, name="r3")
        m.addConstr(z + x <= 10, name="r4")
        m.computeIIS()
        assert members(m) == {"r1", "r2", "r3", "v.lb"}, vtype
        m.dispose()


def feasible_cap_first(m):
    # 1.14e-13 c >= 1 holds at c = 2e13: the engines, which see 0 >= 1,
    # name it first, and the search starts from the whole model (c has an
    # ordinary entry too, so no scaling shows the point).
    c = m.addVar(lb=-XRV.INFINITY, ub=2.07e13, name="c")
    v = m.addVar(lb=-XRV.INFINITY, name="v")
    m.addConstr(1.14e-13 * c >= 1, name="cap")
    m.addConstr(c - v <= 0, name="cap_link")


def tiny_row_on_a_linked_integer(m):
    # -2.72e-13 x >= 0.5 needs x <= -1.8e12, beyond x's bound of -6.4e11;
    # the row is empty to the engines (no ray), and x, integer with an
    # ordinary entry in x - u <= 0, can be neither scaled nor folded alone.
    feasible_cap_first(m)
    x = m.addVar(lb=-6.4e11, ub=10, vtype=XRV.INTEGER, name="x")
    u = m.addVar(lb=-XRV.INFINITY, name="u")
    m.addConstr(-2.72e-13 * x >= 0.5, name="r")
    m.addConstr(x - u <= 0, name="link")
    return {"r", "x.lb"}


def equation_through_integrality(m):
    # 7 y - 9.46e-10 x = -1.38 over y in {0, 1, 2}, x within +-5.61e8: 7 y
    # lies in [-1.91, -0.85].  The bounds of y that the equation implies
    # through its integrality leave before the first solve, whose
    # relaxation then has a point; the engines drop the entry of the cap,
    # so the verdict needs a certificate, which needs those bounds.
    feasible_cap_first(m)
    y = m.addVar(ub=2, vtype=XRV.INTEGER, name="y")
    x = m.addVar(lb=-5.61e8, ub=5.61e8, name="x")
    w = m.addVar(lb=-XRV.INFINITY, name="w")
    m.addConstr(7 * y - 9.46e-10 * x == -1.38, name="eq")
    m.addConstr(x - w <= 0, name="link")
    # Without y's bounds, y = -1 needs x below -5.9e8; y = 0 above 1.46e9.
    return {"eq", "y.lb", "x.ub"}, {"eq", "x.lb", "x.ub"}


@pytest.mark.parametrize("build", [tiny_row_on_a_linked_integer, equation_through_integrality])
def test_iis_of_mips_whose_rows_the_engines_see_without_their_tiny_entries(m, build):
    expected = build(m)
    m.computeIIS()
    assert members(m) in (expected if isinstance(expected, tuple) else (expected,))


def test_no_iis_of_a_feasible_mip_on_the_word_of_an_engine_that_dropped_an_entry(m):
    # y + 3.7e-13 x = -1.18 holds at x near -3.2e12 (x integer, y in [0, 1]);
    # SCIP, which takes the entry for zero, calls it infeasible, and the
    # library's solves decide nothing: no subsystem may rest on SCIP's word.
    y = m.addVar(ub=1, name="y")
    x = m.addVar(lb=-1e13, ub=1e13, vtype=XRV.INTEGER, name="x")
    w = m.addVar(lb=-1e14, ub=1e14, name="w")
    m.addConstr(y + 3.7e-13 * x == -1.18, name="r1")
    m.addConstr(x - w <= 0, name="r2")
    with pytest.raises(tx.TavrixError):
        m.computeIIS()


def test_random_models_over_tiny_entries_get_exact_subsystems(env):
    # Small LPs and MILPs with entries of 1e-13 to 1e-9 (a tiny entry on a
    # free or far column, an equation tying a bounded column to a far one,
    # a x >= r near its column's bound, beside an independent pair), each
    # IIS checked over the rationals (iis_tiny_models.py).
    import iis_tiny_models as im
    seen = collections.Counter()
    for seed in range(40):
        cols, rows, kinds = im.gen_iis_tiny(seed)
        verdict, text, _ = im.judge_iis(tx, env, cols, rows)
        assert verdict == "right", (seed, kinds, text)
        seen["MILP" if any(t == "I" for _, _, t in cols) else "LP"] += 1
        seen["feasible" if text.startswith("feasible") else "infeasible"] += 1
    assert min(seen.values()) >= 2, seen


def test_iis_of_wide_rows_is_infeasible_in_exact_arithmetic(env):
    # Entries of 1.4e-5..8.5e3 beside a continuous x5 in [0, 794].  The
    # filter left x5 <= 794 out, on a try HiGHS's search with presolve
    # called infeasible after rejecting the points it found; without that
    # bound x5 = 2.9e8 meets every member (IISMinimal 1 for a feasible
    # subsystem).  Checked over the rationals: the IIS is infeasible, and
    # where it is marked minimal each member is needed.
    import iis_tiny_models as im
    cols = [[0, 4, "I"], [0, 20, "I"], [0, 14, "I"], [0, 6, "I"], [0, 458, "C"], [0, 794, "C"]]
    rows = [({2: 1, 3: -5}, "<", -3.5), ({0: -5, 1: 1, 2: 3, 3: 4}, ">", 36),
            ({1: -5320, 3: 3570, 5: 1.63e-05}, "<", -10569.998), ({0: 8530, 4: 1.01e-05}, ">", 17057.001),
            ({1: 6180, 3: -4820, 5: -1.4e-05}, "<", 10259.998)]
    verdict, text, _ = im.judge_iis(tx, env, cols, rows)
    assert verdict in ("right", "honest"), text
    assert "('ub', 5)" in text, text
