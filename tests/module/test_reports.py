"""The reports written to the log: printStats, printQuality (with
_getConstrName), printAttr and the model listing of display; their lines
are checked as the log shows them on standard output."""
import warnings

import pytest

import tavrixpy
from tavrixpy import TavrixError, XRV


@pytest.fixture
def log(capsys):
    """Lines written since the last call."""
    capsys.readouterr()

    def lines():
        return capsys.readouterr().out.split("\n")[:-1]
    return lines


def loud(m):
    m.Params.OutputFlag = 1
    return m


def test_print_stats(env, log):
    m = tavrixpy.Model(env=env)
    xs = [m.addVar(vtype=XRV.BINARY if i < 3 else XRV.INTEGER if i < 4 else XRV.CONTINUOUS, ub=1e3,
                   obj=i + 1, name=f"x{i}") for i in range(10)]
    m.addConstr(2 * xs[0] + 0.5 * xs[5] <= 7)
    m.addConstr(xs[1] + 300 * xs[6] >= 0.25)
    m.update()
    loud(m)
    log()
    m.printStats()
    assert log() == [
        "",
        "Statistics for model Unnamed:",
        "  Linear constraint matrix    : 2 Constrs, 10 Vars, 4 NZs",
        "  Variable types              : 6 Continuous,",
        "4 Integer (3 Binary)",
        "  Matrix coefficient range    : [ 0.5, 300 ]",
        "  Objective coefficient range : [ 1, 10 ]",
        "  Variable bound range        : [ 1000, 1000 ]",
        "  RHS coefficient range       : [ 0.25, 7 ]",
    ]
    lp = loud(tavrixpy.Model("plain", env=env))
    lp.addVar()
    lp.update()
    log()
    lp.printStats()
    out = log()
    assert len(out) == 7 and out[1] == "Statistics for model plain:"


def test_print_quality_of_a_mip(env, log):
    m = loud(tavrixpy.Model(env=env))
    x = m.addVar(vtype=XRV.INTEGER, ub=3, name="x")
    m.addConstr(x <= 2.5, name="c")
    m.setObjective(x, XRV.MAXIMIZE)
    m.update()
    log()
    with pytest.raises(TavrixError, match="No solution information available"):
        m.printQuality()
    assert log() == ["", "Solution quality statistics for model Unnamed :"]
    m.Params.OutputFlag = 0
    m.optimize()
    m.Params.OutputFlag = 1
    log()
    m.printQuality()
    assert log() == ["", "Solution quality statistics for model Unnamed :", "  Maximum violation:",
                     "    Bound       : 0.00000000e+00", "    Constraint  : 0.00000000e+00",
                     "    Integrality : 0.00000000e+00"]


def test_print_quality_of_an_lp_names_violations(env, log):
    m = tavrixpy.Model("lp", env=env)
    x = m.addVar(name="x")
    y = m.addVar(name="y")
    m.addConstr(x + y >= 2, name="need")
    m.setObjective(x + 2 * y)
    m.optimize()
    loud(m)
    log()
    m.printQuality()
    out = log()
    assert out[1] == "Solution quality statistics for model lp :"
    assert out[2] == "  Maximum violation (unscaled/scaled):"
    assert out[3].startswith("    Bound           : ") and " / " in out[3]
    assert out[4].startswith("    Constraint      : ")
    assert out[5].startswith("    Dual            : ")
    assert len(out) == 6          # no complementarity violation to report


def test_get_constr_name_runs_over_every_kind(env):
    m = tavrixpy.Model(env=env)
    x, y = m.addVar(name="x"), m.addVar(name="y")
    m.addConstr(x <= 1, name="lin")
    m.addConstr(y <= 1)
    m.addQConstr(x * x <= 1)
    m.addSOS(XRV.SOS_TYPE1, [x, y])
    m.update()
    assert [m._getConstrName(i) for i in range(4)] == ["lin", "R1", "QC0", "SOS0"]
    with pytest.raises(IndexError):
        m._getConstrName(4)


def test_print_attr(env, log):
    m = tavrixpy.Model(env=env)
    vals = [0.0, 1e-6, 2e-6, -3.0]
    for i, v in enumerate(vals):
        m.addVar(lb=v, ub=v, name=f"x{i}")
    m.addVar(name="other")
    m.optimize()
    loud(m)
    log()
    m.printAttr("X")
    assert log() == ["", "    Variable            X ", "-" * 25,
                     "          x2        2e-06 ", "          x3           -3 "]
    m.printAttr(["X", "VarName"], "x?")
    out = log()
    assert len(out) == 3 + 4 and out[1] == "    Variable            X      VarName "
    m.printAttr("NumVars")
    assert log() == ["", "     NumVars ", "-" * 12, "           5 "]
    m.printAttr([])
    assert log() == ["", "", "", ""]
    with pytest.raises(TavrixError, match="Attribute types are not compatible"):
        m.printAttr(["X", "Slack"])
    with pytest.raises(TavrixError, match="Invalid argument"):
        m.printAttr(5)
    assert log() == []


def test_display(env, log):
    warnings.simplefilter("ignore", DeprecationWarning)
    m = loud(tavrixpy.Model(env=env))
    log()
    m.display()
    assert log() == ["Minimize", "  0.0", "Subject To"]
    b1 = m.addVar(vtype=XRV.BINARY, ub=1, name="b1")
    b2 = m.addVar(vtype=XRV.BINARY, lb=0, ub=0, name="b2")
    n = m.addVar(vtype=XRV.INTEGER, ub=100, name="n")
    f = m.addVar(lb=-XRV.INFINITY, name="f")
    g = m.addVar(lb=-XRV.INFINITY, ub=5, name="g")
    h = m.addVar(lb=3, ub=3, name="h")
    c0 = m.addConstr(b1 + n <= 4, name="c0")
    m.setObjective(b1 + 2 * n, XRV.MAXIMIZE)
    m.update()
    log()
    with pytest.warns(DeprecationWarning, match=r"Model\.display\(\) is deprecated"):
        m.display()
    assert log() == ["Maximize", "  b1 + 2.0 n", "Subject To", "  c0: b1 + n <= 4", "Bounds",
                     "  b2 = 0", "  0 <= n <= 100", "  f free", "  -inf <= g <= 5", "  h = 3",
                     "Binaries", "  ['b1', 'b2']", "General Integers", "  ['n']"]
    m.display(c0)
    assert log() == ["  c0: b1 + n <= 4"]
    m.display(b1)
    assert log() == []
