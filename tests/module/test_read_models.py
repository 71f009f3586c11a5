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


_TINY_MPS = """NAME          TINY
ROWS
 N  obj
 L  c1
COLUMNS
    x         obj       -1.0       c1        1.0
RHS
    rhs       c1        4.0
"""


@pytest.mark.parametrize("tail, readable", [
    ("ENDATA\n", True),
    # ENDATA ends the model: a section after it is not read.
    ("ENDATA\nIMPORTANCES\nc1            2\n", True),
    ("ENDATA\nCOLUMNS\n    y   obj  -9.0  c1  1.0\n", True),
    # A file cut before ENDATA, whatever follows the cut.
    ("", False),
    ("IMPORTANCES\nc1            2\n", False),
])
def test_mps_ends_at_endata(env, tmp_path, tail, readable):
    path = tmp_path / "tiny.mps"
    path.write_text(_TINY_MPS + tail)
    if not readable:
        with pytest.raises(tavrixpy.TavrixError) as e:
            tavrixpy.read(str(path), env)
        assert "cut short" in str(e.value)
        return
    m = tavrixpy.read(str(path), env)
    assert m.NumVars == 1 and m.NumConstrs == 1
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(-4.0)
    m.dispose()
