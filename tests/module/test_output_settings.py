"""Output settings change where the log goes, never a result: the same model
solves to the same answer with output on, off, to a file or to the console
only."""
import pathlib

import pytest

import tavrixpy as tx
from tavrixpy import XRV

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
