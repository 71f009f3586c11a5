"""Models read from the shared instance files and solved: the objective
values are the published optima of their collections."""
import pathlib

import pytest

import tavrixpy
from tavrixpy import XRV

INSTANCES = pathlib.Path(__file__).resolve().parents[1] / "data" / "instances"


def solve(path, env):
    m = tavrixpy.read(str(path), env)
    try:
        m.optimize()
        return m.Status, (m.ObjVal if m.Status == XRV.OPTIMAL else None)
    finally:
        m.dispose()


@pytest.mark.parametrize("name, objective, rel", [
    ("afiro.mps", -464.7531428571, 1e-6),
    ("adlittle.mps", 225494.96316, 1e-6),
    ("small_mip.mps", 3.236842105, 1e-4),
    ("flugpl.mps", 1201500, 1e-4),
])
def test_optimal_objectives(env, name, objective, rel):
    status, obj = solve(INSTANCES / name, env)
    assert status == XRV.OPTIMAL
    assert obj == pytest.approx(objective, rel=rel)


def test_infeasible_instance(env):
    status, _ = solve(INSTANCES / "galenet.mps", env)
    assert status in (XRV.INFEASIBLE, XRV.INF_OR_UNBD)
