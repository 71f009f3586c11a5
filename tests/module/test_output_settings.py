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


# SCIP's LP solver (SoPlex) prints its warnings to the standard streams,
# past SCIP's message handler: with OutputFlag 0 none reaches the process's
# stdout or stderr; with OutputFlag 1 they are log lines.  (SCIP's own error
# lines past its handler came from branching on columns of huge bounds,
# which the values rule no longer lets reach it.)
SOPLEX_PRINTS_PAST_SCIPS_HANDLER = """
    import os
    import numpy as np
    import tavrixpy as tx
    from tavrixpy import XRV
    flag = int(os.environ["OUTPUT_FLAG"])
    env = tx.Env(params={"OutputFlag": flag, "LogToConsole": 0, "LogFile": os.environ["LOG_FILE"]})
    # A convex MIQCP (a quadratic objective in epigraph form with its linear
    # part outside), every column bounded: SCIP solves it as it is.  At the
    # smallest feasibility tolerance, SCIP's nonlinear handler asks SoPlex
    # for tighter ones than it can give, and SoPlex says so (within the
    # first few nodes).
    rng = np.random.default_rng(1)
    F = rng.integers(-3, 4, size=(6, 6)).astype(float)
    Q = F.T @ F + np.eye(6)
    c = rng.integers(-5, 6, size=6).astype(float)
    m = tx.Model(env=env)
    m.Params.NodeLimit = 200
    m.Params.FeasibilityTol = 1e-9
    x = m.addMVar(6, lb=-1e6, ub=1e6)
    z = m.addMVar(2, vtype="I", lb=-5, ub=5)
    t = m.addVar(lb=-1e6, ub=1e6)
    m.addConstr(x[0] + x[1] + z[0] >= 1.5)
    m.addConstr(0.5 * (x @ Q @ x) + z[1] * z[1] <= t)
    m.setObjective(c @ x + t)
    m.optimize()
    print("status", m.Status)
"""


def test_soplex_text_past_scips_handler_follows_the_output_flag(tmp_path):
    log = tmp_path / "solve.log"
    with concurrent.futures.ThreadPoolExecutor(2) as pool:  # the two interpreters side by side
        quiet, loud = pool.map(lambda env: run_python(SOPLEX_PRINTS_PAST_SCIPS_HANDLER, env=env),
                               [{"OUTPUT_FLAG": "0", "LOG_FILE": ""},
                                {"OUTPUT_FLAG": "1", "LOG_FILE": str(log)}])
    for r in (quiet, loud):
        assert r.returncode == 0, r.stderr
        assert r.stderr == ""
        assert r.stdout.splitlines() == ["status %d" % XRV.NODE_LIMIT]
    text = log.read_text()
    assert "solved by SCIP" in text
    assert "Cannot set feasibility tolerance to small value" in text
