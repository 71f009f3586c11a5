"""Output settings change where the log goes, never a result: the same model
solves to the same answer with output on, off, to a file or to the console
only."""
import concurrent.futures
import pathlib

import pytest

import tavrixpy as tx
from tavrixpy import XRV

from conftest import run_python

INSTANCES = pathlib.Path(__file__).resolve().parents[1] / "data" / "instances"


@pytest.mark.parametrize("settings", [
    {"OutputFlag": 1, "LogToConsole": 0},
    {"OutputFlag": 0},
    {"OutputFlag": 1, "LogToConsole": 1},
    {"OutputFlag": 1, "LogToConsole": 0, "LogFile": "solve.log"},
], ids=["on", "off", "console", "file"])
def test_klein1_is_infeasible_whatever_the_output(tmp_path, monkeypatch, capsys, settings):
    # klein1 has no objective: the dual simplex's perturbation of its costs
    # once depended on whether the engine printed its log.
    monkeypatch.chdir(tmp_path)
    env = tx.Env(params={"OutputFlag": 0})
    m = tx.read(str(INSTANCES / "klein1.mps"), env=env)
    for name, value in settings.items():
        m.setParam(name, value)
    m.optimize()
    assert m.Status == XRV.INFEASIBLE
    if settings.get("OutputFlag") == 0:
        assert capsys.readouterr().out == ""
    m.dispose()
    env.dispose()


# SCIP prints its error lines past its message handler, and its LP solver
# (SoPlex) prints warnings to the standard streams: with OutputFlag 0 none
# reaches the process's stdout or stderr; with OutputFlag 1 they are log lines.
SCIP_PRINTS_PAST_ITS_HANDLER = """
    import os
    import numpy as np
    import tavrixpy as tx
    from tavrixpy import XRV
    flag = int(os.environ["OUTPUT_FLAG"])
    env = tx.Env(params={"OutputFlag": flag, "LogToConsole": 0, "LogFile": os.environ["LOG_FILE"]})
    # Bounds of 1e19 keep the models from the library's boxed solves of
    # columns without finite bounds, and SCIP is handed them as infinite
    # first: SCIP solves them as they are.
    def quiet(model, where):
        pass
    # Branching on an integer without its bound: SCIP fails with error
    # lines; solved again with the bound, the model is OPTIMAL (x = 1e19).
    m = tx.Model(env=env)
    m.Params.NonConvex = 2
    x = m.addVar(lb=-2, ub=XRV.INFINITY, vtype="I")
    m.setObjective(x * x, XRV.MAXIMIZE)
    m.optimize(quiet)
    print("status", m.Status)
    # A convex MIQCP over free columns (a quadratic objective in epigraph
    # form with its linear part outside): SoPlex is asked for a tolerance it
    # cannot give and says so (after about 16,700 nodes).
    rng = np.random.default_rng(1)
    F = rng.integers(-3, 4, size=(6, 6)).astype(float)
    Q = F.T @ F + np.eye(6)
    c = rng.integers(-5, 6, size=6).astype(float)
    m = tx.Model(env=env)
    m.Params.NodeLimit = 20000
    x = m.addMVar(6, lb=-XRV.INFINITY, ub=XRV.INFINITY)
    z = m.addMVar(2, vtype="I", lb=-5, ub=5)
    t = m.addVar(lb=-XRV.INFINITY, ub=XRV.INFINITY)
    m.addConstr(x[0] + x[1] + z[0] >= 1.5)
    m.addConstr(0.5 * (x @ Q @ x) + z[1] * z[1] <= t)
    m.setObjective(c @ x + t)
    m.optimize(quiet)
    print("status", m.Status)
"""


@pytest.mark.xfail(strict=True, reason="the models reach SCIP boxed: no text past its handler")
def test_scip_text_past_its_handler_follows_the_output_flag(tmp_path):
    log = tmp_path / "solve.log"
    with concurrent.futures.ThreadPoolExecutor(2) as pool:  # the two interpreters side by side
        quiet, loud = pool.map(lambda env: run_python(SCIP_PRINTS_PAST_ITS_HANDLER, env=env),
                               [{"OUTPUT_FLAG": "0", "LOG_FILE": ""},
                                {"OUTPUT_FLAG": "1", "LOG_FILE": str(log)}])
    assert quiet.returncode == 0, quiet.stderr
    assert quiet.stderr == ""
    assert quiet.stdout.splitlines() == ["status %d" % XRV.OPTIMAL,
                                         "status %d" % XRV.NODE_LIMIT]
    assert loud.returncode == 0, loud.stderr
    assert loud.stderr == ""
    text = log.read_text()
    assert "ERROR: no branching could be created: all external candidates have huge bounds" in text
    assert "Cannot set feasibility tolerance to small value" in text
