"""Solves made of several sub-solves: the concurrent optimiser (runs side by
side, the first to finish giving the result), the environments of
concurrent runs and multi-objective passes, models with scenarios, and
tuning from the module."""
import json

import pytest

import tavrixpy
from tavrixpy import TavrixError, XRV


def lp(env):
    # max x + 2y + 3z over x + y + z <= 10, x - y >= -2: z = 10, 30.
    m = tavrixpy.Model("lp", env=env)
    x, y, z = (m.addVar(name=n) for n in "xyz")
    m.addConstr(x + y + z <= 10, name="c1")
    m.addConstr(x - y >= -2, name="c2")
    m.setObjective(x + 2 * y + 3 * z, XRV.MAXIMIZE)
    return m


@pytest.mark.parametrize("method, concurrent_method, winners", [
    (3, -1, {0, 1, 2}), (4, -1, {2}), (5, -1, {1}), (3, 3, {0, 1}),
])
def test_concurrent_lp(env, method, concurrent_method, winners):
    m = lp(env)
    m.Params.Method = method
    m.Params.ConcurrentMethod = concurrent_method
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(30.0)
    # Deterministic runs are won by the first method of the order that
    # succeeded: barrier for 4, dual simplex for 5.
    assert m.ConcurrentWinMethod in winners
    m.Params.Method = -1
    m.optimize()
    with pytest.raises(AttributeError):
        m.ConcurrentWinMethod                 # a single solve has no winner


def test_concurrent_mip_with_seeds(env):
    m = tavrixpy.Model(env=env)
    v = [m.addVar(vtype=XRV.BINARY, ub=1) for _ in range(4)]
    m.addConstr(5 * v[0] + 7 * v[1] + 4 * v[2] + 3 * v[3] <= 14)
    m.setObjective(8 * v[0] + 11 * v[1] + 6 * v[2] + 4 * v[3], XRV.MAXIMIZE)
    m.Params.ConcurrentMIP = 3
    m.optimize()
    assert m.ObjVal == pytest.approx(21.0)


def test_concurrent_environments(env):
    m = lp(env)
    with pytest.raises(TavrixError) as e:
        m.getConcurrentEnv(-1)
    assert e.value.errno == -1
    e0, again = m.getConcurrentEnv(0), m.getConcurrentEnv(0)
    assert e0 is not again
    e1 = m.getConcurrentEnv(1.0)
    e0.setParam("Method", 1)
    assert again._getParamInfo("Method")[2] == 1       # the same environment
    e1.setParam("Method", 0)
    e0.dispose()                                        # a wrapper: the environment stays
    assert again._getParamInfo("Method")[2] == 1
    m.optimize()
    assert m.ObjVal == pytest.approx(30.0) and m.ConcurrentWinMethod in (0, 1)
    assert m.getConcurrentEnv(64) is None               # beyond the library's limit
    assert m.discardConcurrentEnvs() is None
    m.optimize()
    with pytest.raises(AttributeError):
        m.ConcurrentWinMethod                           # back to one solve
    with pytest.raises(TavrixError):
        again.setParam("Method", 2)                     # discarded: refused, not a crash


def test_concurrent_run_that_fails_does_not_win(env):
    m = lp(env)
    m.getConcurrentEnv(0).setParam("Method", 1)
    m.getConcurrentEnv(1).setParam("IterationLimit", 0)  # ends at once, with a limit
    m.Params.Method = 4                                  # deterministic: the first in order wins
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ConcurrentWinMethod == 1


def test_multiobj_pass_runs_with_its_environment(env):
    # Two priorities: max x + y first, then min x.  With the second pass's
    # environment out of time, that pass ends the solve with its status.
    m = tavrixpy.Model(env=env)
    x = m.addVar(ub=4, name="x")
    y = m.addVar(ub=3, name="y")
    m.addConstr(x + y <= 5)
    m.ModelSense = XRV.MAXIMIZE
    m.setObjectiveN(x + y, 0, priority=2)
    m.setObjectiveN(-x, 1, priority=1)
    m.optimize()
    assert m.Status == XRV.OPTIMAL and x.X == pytest.approx(2.0)
    m.getMultiobjEnv(1).setParam("TimeLimit", 0)
    m.optimize()
    assert m.Status == XRV.TIME_LIMIT
    m.discardMultiobjEnvs()
    m.optimize()
    assert m.Status == XRV.OPTIMAL


def test_multiobj_environments(env):
    m = lp(env)
    e1 = m.getMultiobjEnv(1.0)
    e1.setParam("TimeLimit", 5)
    assert m.getMultiobjEnv(1)._getParamInfo("TimeLimit")[2] == 5
    assert m.discardMultiobjEnvs() is None
    assert m.discardMultiobjEnvs() is None
    assert m.getMultiobjEnv(1)._getParamInfo("TimeLimit")[2] == m.Params.TimeLimit


def test_scenarios_are_solved(env):
    # max 3u + 2w over u + w <= 8 (k), u, w <= 10: base 24 (u = 8).
    # Scenario 0: u <= 2 -> 3*2 + 2*6 = 18.  Scenario 1: k's right-hand side
    # 20 and w's objective 5 -> 3*10 + 5*10 = 80.
    m = tavrixpy.Model("sc", env=env)
    u = m.addVar(ub=10, name="u")
    w = m.addVar(ub=10, name="w")
    k = m.addConstr(u + w <= 8, name="k")
    m.setObjective(3 * u + 2 * w, XRV.MAXIMIZE)
    m.NumScenarios = 2
    m.update()
    m.Params.ScenarioNumber = 0
    u.ScenNUB = 2
    m.ScenNName = "tight"
    m.Params.ScenarioNumber = 1
    k.ScenNRHS = 20
    w.ScenNObj = 5
    m.update()
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(24.0)
    expected = [(18.0, [2.0, 6.0]), (80.0, [10.0, 10.0])]
    for s, (obj, x) in enumerate(expected):
        m.Params.ScenarioNumber = s
        assert m.ScenNObjVal == pytest.approx(obj) and m.ScenNObjBound == pytest.approx(obj)
        assert m.getAttr("ScenNX", m.getVars()) == pytest.approx(x)
    info = json.loads(m.getJSONSolution())["SolutionInfo"]
    assert info["ScenNObjVal"] == pytest.approx([18.0, 80.0])
    m.Params.ScenarioNumber = 1
    single = m.singleScenarioModel()
    assert single.NumScenarios == 0
    single.optimize()
    assert single.ObjVal == pytest.approx(80.0)
    m.Params.ScenarioNumber = 0
    assert m.singleScenarioModel().ModelName == "tight"


def test_infeasible_scenario(env):
    m = tavrixpy.Model(env=env)
    x = m.addVar(ub=5, name="x")
    m.addConstr(x >= 1, name="c")
    m.setObjective(x)
    m.NumScenarios = 1
    m.update()
    m.Params.ScenarioNumber = 0
    x.ScenNUB = 0.5                              # below the row's 1
    m.optimize()
    assert m.ObjVal == pytest.approx(1.0)
    assert m.ScenNObjVal == float("inf")
    with pytest.raises(TavrixError):
        m.getAttr("ScenNX", m.getVars())       # no solution for this scenario


def test_tune_and_tune_results(env):
    m = lp(env)
    m.Params.TuneTrials = 1
    assert m.tune() is None
    assert m.TuneResultCount >= 1
    assert m.getTuneResult(0) is None
    assert m.getTuneResult(0.9) is None         # truncated toward zero
    with pytest.raises(TypeError, match="an integer is required"):
        m.getTuneResult("x")
    with pytest.raises(OverflowError):
        m.getTuneResult(2 ** 40)
    with pytest.raises(TavrixError):
        m.getTuneResult(10 ** 6)
