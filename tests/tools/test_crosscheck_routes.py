"""The route matrix of tools/crosscheck_classes.py: what each route changes
in a solve, and a worker that dies in a model recorded as a crash at that
model's seed and route, the models after it still solved."""
import argparse
import importlib.util
import json
import os
import sys
from pathlib import Path

import pytest

import tavrixpy as tx
from tavrixpy import XRV

ROOT = Path(__file__).resolve().parents[2]
TOOL = ROOT / "tools" / "crosscheck_classes.py"


@pytest.fixture(scope="module")
def cc():
    spec = importlib.util.spec_from_file_location("crosscheck_classes", TOOL)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    return mod


@pytest.fixture
def routed(cc, monkeypatch):
    """install_route for a route, Model.optimize restored afterwards."""
    monkeypatch.setattr(tx.Model, "optimize", tx.Model.optimize)

    def install(route, seed=0):
        state = {"active": True, "seed": seed}
        cc.install_route(tx, route, state)
        return state
    return install


def knapsack(rows=True):
    """max 5a + 4b + 3c, 2a + 3b + c <= 5, 4a + b + 2c <= 11, integers in
    [0, 4]: 14 at (1, 0, 3) with the rows (every point enumerated); 48
    without."""
    m = tx.Model(env=tx.Env(params={"OutputFlag": 0}))
    x = [m.addVar(vtype=XRV.INTEGER, ub=4, obj=c) for c in (5, 4, 3)]
    m.ModelSense = XRV.MAXIMIZE
    if rows:
        m.addConstr(2 * x[0] + 3 * x[1] + x[2] <= 5)
        m.addConstr(4 * x[0] + x[1] + 2 * x[2] <= 11)
    return m, x


@pytest.mark.parametrize("seed", [0, 1, 2, 3])
def test_lazyrow_moves_a_row_into_cblazy(routed, seed):
    routed("lazyrow", seed)
    m, x = knapsack()
    seen = []
    m.optimize(lambda model, where: seen.append(where))    # the class's own callback still runs
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(14)
    assert [v.X for v in x] == pytest.approx([1, 0, 3])
    assert m.NumConstrs == 1 and m.Params.LazyConstraints == 1
    assert XRV.Callback.MIPSOL in seen
    m.dispose()


def test_lazyrow_prefers_the_rows_with_small_entries(cc):
    m, x = knapsack()
    m.addConstr(x[0] + 1e-10 * x[1] <= 4)
    m.addConstr(1e-9 * x[2] >= -1)
    m.update()
    picked = {tuple(cc.pick_lazy_row(m, seed)[2]) for seed in range(12)}
    assert picked == {(1.0, 1e-10), (1e-9,)}
    m.dispose()


def test_ordinary_models_against_the_engine_alone(cc):
    # One model of each shape (seeds 0..4): the engine alone is optimal, the
    # library's answer agrees; a covering point of every column is beaten,
    # an ObjVal that is not its point's is a bad point, and an honest
    # status is no verdict (the table counts it as honest).
    c = cc.CLASSES["U"]
    env = tx.Env(params={"OutputFlag": 0})
    for seed in range(5):
        model, _ = c.make(seed)
        truth = c.truth(model, env)
        assert truth.kind == "optimal" and truth.engine["time"] > 0, (seed, truth)
        res = c.solve(tx, env, model, 60)
        assert c.judge(model, truth, res, env) is None, (seed, res["status"], truth.note)
        if model.data["shape"] == "cover":
            every = [1.0] * len(model.cols)
            assert c.judge(model, truth, {"status": 2, "x": every, "objval": sum(model.obj.values())}, env)[0] == \
                cc.cm.BEATEN
            assert c.judge(model, truth, {"status": 2, "x": res["x"], "objval": res["objval"] - 1}, env)[0] == \
                cc.cm.BADPOINT
            assert c.judge(model, truth, {"status": XRV.SUBOPTIMAL, "x": res["x"], "objval": res["objval"]}, env) \
                is None

def test_ordinary_mips_at_gap_0_against_the_engine_alone(cc):
    # One model of each shape (seeds 0..3), solved at MIPGap 0: the engine
    # alone at mip_rel_gap 0 is optimal and the library's answer agrees
    # with it within its node tolerance; a covering point of every column
    # is beaten.  The shape of whole steps has whole costs, the others not.
    c = cc.CLASSES["5"]
    env = tx.Env(params={"OutputFlag": 0})
    for seed in range(4):
        model, _ = c.make(seed)
        whole = all(float(v).is_integer() for v in model.obj.values())
        assert whole == (model.data["shape"] == "cover-steps"), seed
        truth = c.truth(model, env)
        assert truth.kind == "optimal" and truth.engine["time"] > 0, (seed, truth)
        res = c.solve(tx, env, model, 60)
        assert res["status"] == XRV.OPTIMAL and abs(res["objval"] - truth.value) <= 1e-6, (seed, res, truth.note)
        assert c.judge(model, truth, res, env) is None, (seed, res["status"], truth.note)
        if model.data["shape"] == "cover":
            every = [1.0] * len(model.cols)
            assert c.judge(model, truth, {"status": 2, "x": every, "objval": sum(model.obj.values())}, env)[0] == \
                cc.cm.BEATEN


def test_fine_gap_portfolios_against_every_pattern(cc):
    # Seed 7: six assets at MIPGap 1e-9.  The oracle's optimum is a point of
    # the model no pattern's QP beats, the library's answer is right, and
    # that answer claimed 2e-6 of it worse is beaten (the judge's 1e-6).
    c = cc.CLASSES["4"]
    env = tx.Env(params={"OutputFlag": 0})
    model, _ = c.make(7)
    assert model.data["params"] == {"MIPGap": 1e-9}
    truth = c.truth(model, env)
    assert truth.kind == "optimal" and truth.engine["status"] == "optimal"
    assert not cc.cm.violations(model, truth.point, tol=1e-9)
    res = c.solve(tx, env, model, 60)
    assert res["status"] == XRV.OPTIMAL and c.judge(model, truth, res, env) is None
    worse = dict(res, objval=truth.value * (1 + 2e-6), x=truth.point)
    assert c.judge(model, truth, worse, env)[0] == cc.cm.BEATEN


def test_lazyrow_without_rows_is_not_applicable(cc, routed):
    routed("lazyrow")
    m, _ = knapsack(rows=False)
    with pytest.raises(cc.NotApplicable):
        m.optimize()
    m.dispose()


@pytest.mark.parametrize("route, param, value", [("presolve0", "Presolve", 0), ("lazynoop", "LazyConstraints", 1)])
def test_routes_set_their_parameter(routed, route, param, value):
    routed(route)
    m, _ = knapsack()
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(14)
    assert getattr(m.Params, param) == value
    m.dispose()


def test_inactive_route_changes_nothing(routed):
    state = routed("lazyrow")
    state["active"] = False
    m, _ = knapsack()
    m.optimize()
    assert m.NumConstrs == 2 and m.Params.LazyConstraints == 0
    m.dispose()


def test_cross_route_groups(cc):
    c = cc.CLASSES["y"]
    res = lambda st, v=None: {"status": st, "objval": v}  # noqa: E731
    same = {"default": res(2, 1.0), "scip": res(2, 1.0 + 1e-9), "presolve0": res(13, 5.0)}
    assert cc.cross_faults(c, None, None, same) == []
    apart = {"default": res(2, 1.0), "scip": res(2, 1.1), "lazyrow": res(3), "lazynoop": res(2, 1.0)}
    assert cc.cross_faults(c, None, None, apart) == [
        "default, lazynoop: OPTIMAL 1.0", "scip: OPTIMAL 1.1", "lazyrow: INFEASIBLE"]


CRASHER = '''
import importlib.util, os, sys
spec = importlib.util.spec_from_file_location("cc", sys.argv[1])
cc = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cc)
k = cc.CLASSES["K"]
make, solve, last = k.make, k.solve, []
k.make = lambda seed: last.append(seed) or make(seed)
def crash(tx, env, model, timelimit):
    if last[-1] == {seed} and "lazynoop" in sys.argv:
        os.abort()
    return solve(tx, env, model, timelimit)
k.solve = crash
sys.argv = sys.argv[1:]
cc.main()
'''


def test_a_worker_that_dies_is_a_crash_at_its_seed(cc, tmp_path, monkeypatch):
    """The worker aborts in the solve of seed 2 on the lazynoop route: seed 2
    is recorded as a crash (killed by SIGABRT), seeds 3 and 4 are solved by a
    new worker, and the table counts the crash on that route only."""
    (tmp_path / "crasher.py").write_text(CRASHER.replace("{seed}", "2"))
    python = tmp_path / "python"
    # The workers run the library this test runs (the tool's own workers
    # drop PYTHONPATH for .venv's): under the sanitizer, .venv's build keeps
    # its handles in mappings the leak scan does not read, and each Env a
    # worker holds to its end was reported as a leak.
    site = os.environ.get("PYTHONPATH", "")
    python.write_text(f'#!/bin/sh\nPYTHONPATH="{site}" exec "{sys.executable}" "{tmp_path / "crasher.py"}" "$@"\n')
    python.chmod(0o755)
    monkeypatch.setattr(cc, "PYTHON", str(python))
    args = argparse.Namespace(timelimit=10.0, procs=2, resume=False, rejudge=False)
    cc.run_routes([("K", 0, 5)], ["default", "lazynoop"], args, tmp_path)
    recs = [json.loads(line) for line in open(tmp_path / "K-0-routes-judged.jsonl")]
    assert [r["seed"] for r in recs] == [0, 1, 2, 3, 4]
    crashed = recs[2]["lazynoop"]
    assert crashed["status"] == "exception" and crashed["verdict"][0] == "crash"
    assert "SIGABRT" in crashed["error"]
    # Every other solve answered (whatever its status: the class's verdicts
    # are the library's, judged elsewhere).
    assert all(isinstance(r["default"]["status"], int) for r in recs)
    assert all(isinstance(r["lazynoop"]["status"], int) for r in recs if r["seed"] != 2)
    table = cc.report_routes({"K": recs}, ["default", "lazynoop"])
    # route, models, n/a, the four kinds of wrong answer, crash, hang
    row = next(ln for ln in table.splitlines() if " lazynoop " in ln).split()
    assert row[:9] == ["lazynoop", "5", "0", "0", "0", "0", "0", "1", "0"]
