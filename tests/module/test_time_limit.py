"""Limits of a search.  TimeLimit is kept on the library's own clock, from
the start of optimize.  The engine's clock leaves out parts of its work, and
after a stop the engine spends time that grows with the square of its
current dive's depth; on MIPs with unbounded integers, which it dives into
without end, limits of 20 s became 32 s to 96 s.  The library stops such a
dive early enough.  NodeLimit, IterationLimit and SolutionLimit end a
search on either engine (IterationLimit was left to each LP of a MIP, so
the search ran on).  The searches here never end on their own: what is
checked is that the limit ends them, and says so.  A limit of zero ends a
solve before it starts."""
import re
import time

import pytest

from tavrixpy import XRV, Model, quicksum

from hard_models import market_split
from random_models import build_model, random_mip
from conftest import log_solve, run_python


# A few columns, unbounded integers: the search never ends on its own
# (before, on HiGHS: 5.4 s for a limit of 4 s, 96 s for 20 s).  The seed
# and limit per engine.
ENDLESS = {"HiGHS": (5014, 4), "SCIP": (7377, 2)}


def test_time_limit_holds_on_a_mip_with_unbounded_integers(env, engine):
    seed, limit = ENDLESS[engine.name]
    m = build_model(env, random_mip(seed))
    m.Params.TimeLimit = limit
    m.optimize()
    assert m.Status == XRV.TIME_LIMIT


@pytest.mark.parametrize("param, value, status", [
    ("NodeLimit", 50, XRV.NODE_LIMIT),
    ("IterationLimit", 100, XRV.ITERATION_LIMIT),
    ("SolutionLimit", 2, XRV.SOLUTION_LIMIT),
])
def test_work_limits_end_the_search(env, engine, param, value, status):
    m = Model(env=env)
    market_split(m, slack_ub=1e4)
    m.Params.TimeLimit = 60      # a limit not kept ends here (status 9)
    m.Params.Threads = 1         # HiGHS's workers pass NodeLimit (docs/params.md)
    m.setParam(param, value)
    m.optimize()
    assert m.Status == status
    if param == "NodeLimit":
        assert 1 <= m.NodeCount <= value
    elif param == "IterationLimit":
        assert m.IterCount >= value
    else:
        assert m.SolCount >= 1


def test_tuning_keeps_its_time_limit(env, tmp_path):
    # Each trial runs within what is left of TuneTimeLimit: a trial of this
    # endless search used to run without any limit.  Every trial is stopped
    # by its limit.
    m = build_model(env, random_mip(5014))
    log = tmp_path / "tune.log"
    m.Params.TuneTimeLimit = 1
    m.Params.TuneOutput = 2
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    m.Params.LogFile = str(log)
    m.tune()
    text = log.read_text()
    settings = re.findall(r"^Tuning: setting (\d+) of (\d+): (.*)$", text, re.M)
    tried = int(re.search(r"^Tuning: (\d+) settings tried", text, re.M).group(1))
    assert 1 <= tried == len(settings) <= text.count("Time limit reached")
    assert all(rest.startswith("1 of 1 models unsolved") for *_, rest in settings)


def test_time_limit_zero(m):
    x = m.addVars(50, ub=1)
    m.addConstr(quicksum(x.values()) <= 10)
    m.setObjective(quicksum(x.values()), XRV.MAXIMIZE)
    m.setParam("TimeLimit", 0)
    m.optimize()
    assert m.Status == XRV.TIME_LIMIT


# Rows over integer columns with ranges of 1e12 that SCIP propagates one
# value at a time, out of reach of its time limit (such solves never came
# back): an infeasible MILP solved again without presolve to confirm
# SCIP's verdict, and a lazy callback over semi-integer columns bounded at
# 6.16e14.  Each solve ends, with its answer or at its limit.
ENDS = {
    "confirmation": """
        lb = [-0.5, -2.3, -4.0, 0.0, 0.3, 0.0, -3.5, -M]; ub = [-0.5, M, -4.0, 1.0, 0.3, 1.0, -3.5, M]
        vt = "CICBIBCI"
        x = [m.addVar(l, u, vtype=t) for l, u, t in zip(lb, ub, vt)]
        m.addConstr(LinExpr([1.0, -1.0, 4.0, 1.0, -1.0, -4.0, 4.0], [x[j] for j in (0, 1, 2, 4, 5, 6, 7)]) == -12.2)
        m.addConstr(LinExpr([3.0, 3.0, -2.0, 1.0, 3.0], [x[j] for j in (0, 2, 3, 4, 6)]) >= -26.2)
        m.setObjective(LinExpr([4.0, 3.0, 1.0, 1.5, 0.0, -5.0, 0.0, -1.0], x))
        m.optimize()
        print(m.Status)
    """,
    "lazy callback": """
        M = 6.16e14
        lb = [-3.5, 0.5, 0.5, 1.5, 3.0, 3.0, 0.0]; ub = [-3.5, M, M, 5.0, M, 6.5, M]
        x = [m.addVar(l, u, vtype=t) for l, u, t in zip(lb, ub, "CSNNNSC")]
        lazy = [([-3.0, 2.0, -2.0, -4.0, -1.0, 1.0], [1, 2, 3, 4, 5, 6], 20.785280383878106, None),
                ([-4.0, -4.0, 1.0, -2.0], [1, 2, 3, 5], 1.1776860975659202, 2.6776860975659202)]
        m.addConstr(LinExpr([2.0, -2.0, -4.0, -2.0, 2.0], [x[0], x[2], x[3], x[4], x[5]]) <= -18.722342100208643)
        m.addConstr(LinExpr([4.0, 3.0, -3.0, -2.0, -4.0], [x[0], x[2], x[3], x[4], x[5]]) == 7.020574866643496)
        m.setObjective(LinExpr([5.0, 2.0, -1.0, -5.0, -0.5, 3.0, -1.0], x))
        m.Params.LazyConstraints = 1
        added = set()
        def cb(model, where):
            if where != XRV.Callback.MIPSOL:
                return
            v = model.cbGetSolution(x)
            for k, (a, idx, lo, hi) in enumerate(lazy):
                act, e = sum(ai * v[j] for ai, j in zip(a, idx)), LinExpr(a, [x[j] for j in idx])
                if lo is not None and act < lo - 1e-6 and (k, 0) not in added:
                    model.cbLazy(e >= lo); added.add((k, 0))
                if hi is not None and act > hi + 1e-6 and (k, 1) not in added:
                    model.cbLazy(e <= hi); added.add((k, 1))
        m.optimize(cb)
        print(m.Status)
    """,
}


@pytest.mark.parametrize("case", list(ENDS))
def test_solves_over_far_integer_ranges_end(case):
    out = run_python("""
        from tavrixpy import *
        m = Model(env=Env(params={"OutputFlag": 0}))
        m.Params.TimeLimit = 10
        M = 1e12
    """ + ENDS[case])
    assert out.returncode == 0, out.stderr
    assert int(out.stdout.split()[-1]) in (XRV.INFEASIBLE, XRV.TIME_LIMIT)


@pytest.mark.parametrize("held", [False, True])
def test_the_single_column_check_ends_at_the_time_limit(env, held):
    # HiGHS calls the model optimal at 1 (the cost of -1e-14 is below its
    # tolerance); the single-column check finds the last column's improving
    # ray: UNBOUNDED.  Held here at HiGHS's last log line until the time
    # limit has passed, the check looks at no column: no ray, and the point
    # HiGHS found is kept.
    n = 3000
    m = Model(env=env)
    x = m.addVars(n)
    y = m.addVar(ub=5)
    m.addConstr(y + x[0] >= 1)
    m.setObjective(y + 2 * x[0] - 1e-14 * x[n - 1])
    limit = 2.0
    if held:
        m.Params.TimeLimit = limit
    start = time.monotonic()

    def hold(model, line):
        if held and line.startswith("HiGHS run time"):
            time.sleep(max(0.0, start + limit + 0.2 - time.monotonic()))

    lines = log_solve(m, hold)
    ray = [line for line in lines if "the model has an improving ray" in line]
    if held:
        assert not ray and m.Status != XRV.UNBOUNDED and m.SolCount == 1, lines
    else:
        assert ray and f"along column {n - 1}" in ray[0] and m.Status == XRV.UNBOUNDED, lines
