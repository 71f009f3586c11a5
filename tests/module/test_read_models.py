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


@pytest.mark.parametrize("name, objective", [
    ("qjh.mps", -5.25),               # QSECTION of the objective row: one triangle
    ("qjh_uncon.mps", -5.5),
    ("semi-integer.mps", 8.1333333333),
    ("semi-continuous.mps", 8.1333333333),  # SC between the integer markers: semi-integer
    ("dD2e.mps", -3000.0),
    # HiGHS fails its own final check of a semi-continuous column on this
    # one, with and without presolve: the model goes to SCIP.
    ("3015.mps", -1407973.679417),
])
def test_files_as_other_tools_write_them(env, name, objective):
    """HiGHS's own test files (tests/data/instances/README.md): the optimum
    its tests, highspy or SCIP give."""
    status, obj = solve(INSTANCES / name, env)
    assert status == XRV.OPTIMAL
    assert obj == pytest.approx(objective, rel=1e-8)


@pytest.mark.parametrize("name, words", [
    ("nan1.mps", ["line 9", "column 'P2'", "row 'FINISHNG'", "NaN"]),
    ("warnings.mps", ["line 12", "row 'R11'", "not declared in ROWS"]),
])
def test_files_refused_say_what_and_where(env, name, words):
    with pytest.raises(tavrixpy.TavrixError) as e:
        tavrixpy.read(str(INSTANCES / name), env)
    assert all(w in str(e.value) for w in words), str(e.value)


# max x + y over one quadratic row q(x, y) <= rhs, and y <= 1, with q written
# in each section's own convention: the optimum is 2 at (1, 1).
_QROW = """NAME          QROW
OBJSENSE
    MAX
ROWS
 N  obj
 L  q
COLUMNS
    x         obj       1.0
    y         obj       1.0
RHS
    rhs       q         {rhs}
BOUNDS
 UP bnd       y         1.0
{section}
ENDATA
"""


@pytest.mark.parametrize("section, rhs", [
    # x^2 + y^2 <= 2 as one triangle of the row's Q in x'Qx/2 ...
    ("QSECTION      q\n    x  x  2.0\n    y  y  2.0", 2),
    # ... and as the whole Q of the row's x'Qx.
    ("QCMATRIX      q\n    x  x  1.0\n    y  y  1.0", 2),
    # x^2 + xy + y^2 <= 3: an entry off the diagonal of the triangle stands
    # for both of its places (read as the whole matrix, the optimum is 1.55).
    ("QSECTION      q\n    x  x  2.0\n    y  y  2.0\n    x  y  1.0", 3),
    ("QCMATRIX      q\n    x  x  1.0\n    y  y  1.0\n    x  y  0.5\n    y  x  0.5", 3),
], ids=["qsection", "qcmatrix", "qsection-offdiagonal", "qcmatrix-offdiagonal"])
def test_quadratic_rows_in_each_convention(env, tmp_path, section, rhs):
    path = tmp_path / "qrow.mps"
    path.write_text(_QROW.format(section=section, rhs=rhs))
    m = tavrixpy.read(str(path), env)
    try:
        m.optimize()
        assert m.Status == XRV.OPTIMAL
        assert m.ObjVal == pytest.approx(2.0, abs=1e-5)
        assert [v.X for v in m.getVars()] == pytest.approx([1.0, 1.0], abs=1e-3)
    finally:
        m.dispose()


# max 2x + y + 0.5z, x, y, z in [0, 1], one SOS1 that names x twice (x, x, y
# with the weights 1, 2, 3) and z once.  A repeated member is one member at
# its first place and weight: the set is {x:1, y:3, z:4}, and the optimum is
# x = 1 (2); taken as two members, x could never be nonzero (1.0 with y).
_SOS_FILES = {
    "lp": """Maximize
 obj: 2 x + y + 0.5 z
Subject To
 c: x + y + z <= 3
Bounds
 x <= 1
 y <= 1
 z <= 1
SOS
 s1: S1:: x:1 x:2 y:3 x:5 z:4
End
""",
    "mps": """NAME          SOSREP
OBJSENSE
    MAX
ROWS
 N  obj
 L  c
COLUMNS
    x         obj       2              c         1
    y         obj       1              c         1
    z         obj       0.5            c         1
RHS
    rhs       c         3
BOUNDS
 UP BND       x         1
 UP BND       y         1
 UP BND       z         1
SOS
 S1 SOS       s1
    x         1
    x         2
    y         3
    x:5
    z         4
ENDATA
""",
    # The row names x twice too: its entries are summed (0.5 + 0.5).
    "xrv": """XRVMODEL 1
SENSE -1
VARS 3
 0 1 2 C "x"
 0 1 1 C "y"
 0 1 0.5 C "z"
CONSTRS 1
 < 3 4 0 0.5 1 1 0 0.5 2 1 "c"
SOS 1
 1 5 0 1 0 2 1 3 0 5 2 4
END
""",
}


@pytest.mark.parametrize("source", ["lp", "mps", "xrv", "addSOS"])
def test_a_repeated_sos_member_is_one_member(env, tmp_path, source):
    if source == "addSOS":
        m = tavrixpy.Model(env=env)
        x, y, z = (m.addVar(ub=1, obj=c, name=n) for c, n in ((2, "x"), (1, "y"), (0.5, "z")))
        m.ModelSense = XRV.MAXIMIZE
        m.addConstr(x + y + z <= 3, "c")
        m.addSOS(XRV.SOS_TYPE1, [x, x, y, x, z], [1, 2, 3, 5, 4])
    else:
        path = tmp_path / f"sosrep.{source}"
        path.write_text(_SOS_FILES[source])
        m = tavrixpy.read(str(path), env)
    try:
        m.update()
        row = m.getRow(m.getConstrs()[0])
        assert sorted((row.getVar(k).VarName, row.getCoeff(k)) for k in range(row.size())) == [
            ("x", 1.0), ("y", 1.0), ("z", 1.0)]
        kind, members, weights = m.getSOS(m.getSOSs()[0])
        assert (kind, [v.VarName for v in members], weights) == (1, ["x", "y", "z"], [1.0, 3.0, 4.0])
        m.optimize()
        assert m.Status == XRV.OPTIMAL
        assert m.ObjVal == pytest.approx(2.0)
        assert [v.X for v in m.getVars()] == pytest.approx([1.0, 0.0, 0.0], abs=1e-6)
    finally:
        m.dispose()
