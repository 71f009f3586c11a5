"""Model files, solution files and copies through the module: written models
read back to the same optimum, JSON solutions, MIP starts and bases that the
next solve uses, attribute and parameter files, copies, and the file-name
rules of Model.read."""
import gzip
import json
import math
import pathlib
import random

import pytest

import tavrixpy
from tavrixpy import TavrixError, XRV

INSTANCES = pathlib.Path(__file__).resolve().parents[1] / "data" / "instances"


@pytest.fixture
def small(env):
    """max 3x + 2y + 3.9z, x + y + 2z <= 4, x + 3y <= 6, x, z <= 3, y
    integer: optimum 11 at x = 3, y = 1, z = 0 (per unit of the first row x
    earns 3, y 2 and z 1.95)."""
    m = tavrixpy.Model("small", env=env)
    x = m.addVar(ub=3, name="x")
    y = m.addVar(vtype=XRV.INTEGER, name="y")
    z = m.addVar(ub=3, name="z")
    m.addConstr(x + y + 2 * z <= 4, name="cap")
    m.addConstr(x + 3 * y <= 6, name="c2")
    m.setObjective(3 * x + 2 * y + 3.9 * z, XRV.MAXIMIZE)
    m.update()
    yield m
    m.dispose()


def test_model_files_read_back_to_the_same_optimum(small, env, tmp_path):
    small.optimize()
    assert small.ObjVal == pytest.approx(11.0)
    for suffix in (".xrv", ".mps", ".lp", ".lp.gz", ".mps.bz2", ".xrv.xz"):
        path = tmp_path / ("m" + suffix)
        small.write(str(path))
        back = tavrixpy.read(str(path), env)
        back.optimize()
        assert back.Status == XRV.OPTIMAL
        assert back.ObjVal == pytest.approx(11.0), suffix
        assert [v.VarName for v in back.getVars()] == ["x", "y", "z"]
        assert [v.VType for v in back.getVars()] == ["C", "I", "C"]
        back.dispose()


def test_writing_a_model_file_applies_pending_changes(env, tmp_path):
    m = tavrixpy.Model(env=env)
    m.Params.UpdateMode = 0
    m.addVar(name="late")
    m.write(str(tmp_path / "start.prm"))      # no update for a parameter file
    assert m.NumVars == 0
    m.write(str(tmp_path / "m.lp"))
    assert m.NumVars == 1
    assert "late" in (tmp_path / "m.lp").read_text()


def test_json_solution(small):
    with pytest.raises(TavrixError):
        small.getJSONSolution()               # not solved yet
    small.getVars()[0].VTag = "xt"
    small.getConstrs()[0].CTag = "capt"
    small.optimize()
    sol = json.loads(small.getJSONSolution())
    info = sol["SolutionInfo"]
    assert info["Status"] == XRV.OPTIMAL and info["ObjVal"] == pytest.approx(11.0)
    assert info["SolCount"] >= 1 and info["NumVars"] == 3 and info["IsMIP"] == 1
    assert "MIPGap" in info and "ObjBound" in info
    # Default detail: the tagged elements only, by their tags.
    assert [(v["VTag"], v["X"]) for v in sol["Vars"]] == [("xt", pytest.approx(3.0))]
    if info["SolCount"] > 1:
        assert len(sol["Vars"][0]["Xn"]) == info["SolCount"] == len(info["PoolObjVal"])
    assert [c["CTag"] for c in sol["Constrs"]] == ["capt"]
    small.Params.JSONSolDetail = 1
    full = json.loads(small.getJSONSolution())
    assert [v["VarName"] for v in full["Vars"]] == ["x", "y", "z"]
    assert [v["X"] for v in full["Vars"]] == pytest.approx([3.0, 1.0, 0.0])
    assert full["Vars"][0]["VTag"] == "xt" and "VTag" not in full["Vars"][1]
    assert [c["Slack"] for c in full["Constrs"]] == pytest.approx([0.0, 0.0])


def test_json_solution_of_an_lp_has_duals(env):
    m = tavrixpy.Model(env=env)
    x = m.addVar(name="x")
    m.addConstr(x >= 2, name="lo")
    m.setObjective(3 * x)
    m.Params.JSONSolDetail = 1
    m.optimize()
    sol = json.loads(m.getJSONSolution())
    assert sol["Vars"][0]["RC"] == pytest.approx(0.0)
    assert sol["Constrs"][0]["Pi"] == pytest.approx(3.0)
    assert "MIPGap" not in sol["SolutionInfo"]


def test_written_mip_start_is_used(env, tmp_path):
    def build():
        # An equality knapsack whose feasible points are hard to find without
        # search; with one node and no heuristics only the start gives one.
        rnd = random.Random(3)
        m = tavrixpy.Model(env=env)
        n = 40
        a = [[rnd.randint(0, 99) for _ in range(n)] for _ in range(3)]
        sol = [rnd.randint(0, 1) for _ in range(n)]
        x = [m.addVar(vtype=XRV.BINARY, name=f"x{i}") for i in range(n)]
        for r in range(3):
            m.addConstr(tavrixpy.quicksum(a[r][i] * x[i] for i in range(n)) ==
                        sum(a[r][i] * sol[i] for i in range(n)))
        m.setObjective(tavrixpy.quicksum(x), XRV.MAXIMIZE)
        m.Params.NodeLimit = 1
        m.Params.Heuristics = 0
        m.update()
        return m, sol

    m, sol = build()
    (tmp_path / "s.mst").write_text("# start\n" + "".join(f"x{i} {v}\n" for i, v in enumerate(sol)))
    m.optimize()
    assert m.SolCount == 0
    m.read(str(tmp_path / "s.mst"))
    m.optimize()
    assert m.SolCount >= 1 and m.ObjVal >= sum(sol)
    # The solution written as a start and read into a fresh model works too.
    m.write(str(tmp_path / "found.mst"))
    fresh, _ = build()
    fresh.read(str(tmp_path / "found.mst"))
    fresh.optimize()
    assert fresh.SolCount >= 1 and fresh.ObjVal >= sum(sol)
    text = (tmp_path / "found.mst").read_text()
    assert text.startswith("# MIP start") and "x0 " in text


def test_written_basis_warm_starts_an_lp(env, tmp_path):
    path = INSTANCES / "afiro.mps"
    m = tavrixpy.read(str(path), env)
    m.Params.Presolve = 0
    m.optimize()
    cold = m.IterCount
    assert cold > 5
    m.write(str(tmp_path / "afiro.bas"))
    m.write(str(tmp_path / "afiro.sol"))
    again = tavrixpy.read(str(path), env)
    again.Params.Presolve = 0
    again.read(str(tmp_path / "afiro.bas"))
    again.optimize()
    assert again.ObjVal == pytest.approx(m.ObjVal)
    assert again.IterCount < cold / 2
    sol = (tmp_path / "afiro.sol").read_text().splitlines()
    assert sol[0].startswith("# Solution") and "Objective value" in sol[1]


def test_attribute_and_parameter_files(small, env, tmp_path):
    x, y, z = small.getVars()
    x.VarHintVal = 2.5
    y.BranchPriority = 3
    z.VTag = "z tag"
    small.getConstrs()[1].Lazy = 1
    small.Params.TimeLimit = 42.0
    small.write(str(tmp_path / "m.attr"))
    small.write(str(tmp_path / "m.prm"))
    other = small.copy()
    other.reset(1)
    fresh = tavrixpy.Model(env=env)
    a = fresh.addVar(name="x")
    b = fresh.addVar(name="y")
    c = fresh.addVar(name="z")
    fresh.addConstr(a <= 1, name="cap")
    fresh.addConstr(b <= 1, name="c2")
    fresh.update()
    fresh.read(str(tmp_path / "m.attr"))
    fresh.read(str(tmp_path / "m.prm"))
    assert a.VarHintVal == 2.5 and b.BranchPriority == 3 and c.VTag == "z tag"
    assert fresh.getConstrs()[1].Lazy == 1
    assert fresh.Params.TimeLimit == 42.0
    assert "VarHintVal x 2.5" in (tmp_path / "m.attr").read_text()


@pytest.mark.parametrize("suffix, lines, check", [
    (".mst", ["x 1", "y 2", "x 3"], lambda m, out, x, y, z: (x.Start, y.Start, z.Start) == (3, 2, XRV.UNDEFINED)),
    (".attr", ["VarHintVal x 1", "VTag z a", "VarHintVal x 2", "VTag z b"],
     lambda m, out, x, y, z: (x.VarHintVal, z.VTag) == (2, "b")),
    # The basis given is written back: x at its lower bound (no line), y basic.
    (".bas", ["NAME", " UL x", " LL x", " BS y", "ENDATA"],
     lambda m, out, x, y, z: m.write(str(out / "back.bas")) or
     (out / "back.bas").read_text().splitlines()[1:] == [" BS y", "ENDATA"]),
    (".prm", ["TimeLimit 5", "Threads 2", "TimeLimit 7"],
     lambda m, out, x, y, z: (m.Params.TimeLimit, m.Params.Threads) == (7, 2)),
])
def test_value_files_keep_the_last_line_for_a_value(small, tmp_path, suffix, lines, check):
    """A value named on several lines of a start, attribute, basis or
    parameter file takes the last one; written plain or compressed, the
    file reads the same."""
    for compression in ("", ".gz"):
        path = tmp_path / ("v" + suffix + compression)
        data = ("\n".join(lines) + "\n").encode()
        path.write_bytes(gzip.compress(data) if compression else data)
        small.read(str(path))
        small.update()
        assert check(small, tmp_path, *small.getVars()), (suffix, compression)


def test_a_value_file_longer_than_the_model_can_use_is_refused(small, tmp_path):
    """A start file that names one variable a million times more than the
    model has values is refused at the line past twice the values and a
    million more (read from a 100 KB .gz of a 4 MB text), and the model
    keeps the start it had."""
    x = small.getVars()[0]
    x.Start = 1.5
    small.update()
    path = tmp_path / "many.mst.gz"
    path.write_bytes(gzip.compress(b"x 2\n" * (2 * 3 + 1_000_001)))
    with pytest.raises(TavrixError) as e:
        small.read(str(path))
    assert e.value.errno == XRV.ERROR_FILE_READ
    assert "more than 1000006 lines of values by line 1000007" in str(e.value)
    assert x.Start == 1.5
    # One line fewer is read.
    path.write_bytes(gzip.compress(b"x 2\n" * (2 * 3 + 1_000_000)))
    small.read(str(path))
    assert x.Start == 2


def test_file_names_may_be_paths(small, env, tmp_path):
    """read and write take what Python's own file functions take: a str,
    bytes or an os.PathLike; anything else is a TypeError saying so."""
    small.write(tmp_path / "m.lp")
    small.write(bytes(tmp_path / "m.mps"))
    small.getVars()[0].Start = 2
    small.update()
    small.write(tmp_path / "m.mst")
    for name in (tmp_path / "m.lp", bytes(tmp_path / "m.mps"), tmp_path / "m*.lp"):
        back = tavrixpy.read(name, env)
        back.read(tmp_path / "m.mst")
        back.read(tmp_path / "m?mst")
        back.optimize()
        assert back.ObjVal == pytest.approx(11.0)
        assert back.getVars()[0].Start == 2
        back.dispose()
    for call, text in [(lambda: tavrixpy.read(3, env), "read() expects a file name"),
                       (lambda: small.read(None), "Model.read() expects a file name"),
                       (lambda: small.write(["m.lp"]), "Model.write() expects a file name")]:
        with pytest.raises(TypeError, match=r"expects a file name \(str, bytes or os.PathLike\), not"):
            call()


def test_copy(small, env):
    c = small.copy()
    assert c._uenv is small._uenv
    c.optimize()
    assert c.ObjVal == pytest.approx(11.0)
    assert c.getVars()[0] is not small.getVars()[0]
    other = tavrixpy.Env(params={"OutputFlag": 0})
    c2 = small.copy(other)
    assert c2._uenv is other
    c2.getVars()[0].UB = 0
    c2.optimize()
    small.optimize()
    assert c2.ObjVal < small.ObjVal            # the original is untouched
    c2.dispose()
    other.dispose()
    with pytest.raises(TavrixError) as e:
        small.copy(other)
    assert e.value.errno == -1


def test_read_wildcards_and_failures(small, tmp_path, capsys):
    (tmp_path / "a1.prm").write_text("TimeLimit 5\n")
    sub = tmp_path / "sub"
    sub.mkdir()
    (sub / "a2.prm").write_text("TimeLimit 6\n")
    small.read(str(tmp_path / "a?.prm"))
    assert small.Params.TimeLimit == 5
    # A wildcard in the directory part is taken literally.
    small.read(str(tmp_path / "s*" / "a2.prm"))
    assert small.Params.TimeLimit == 5
    with pytest.raises(TavrixError) as e:
        small.read(str(tmp_path / "missing.mst"))
    assert "missing.mst" in str(e.value)
    with pytest.raises(TavrixError) as e:
        small.read(str(tmp_path / "model.mps"))
    assert e.value.errno == XRV.ERROR_INVALID_ARGUMENT
    bad = tmp_path / "bad.bas"
    bad.write_text("NAME x\n XU x cap\n")            # no ENDATA: truncated
    with pytest.raises(TavrixError) as e:
        small.read(str(bad))
    assert "cut short" in str(e.value)


@pytest.mark.parametrize("name", ["s.sol.gz", "s.mst.bz2", "s.mst.xz", "s.attr.gz", "s.prm.bz2", "s.bas.gz"])
def test_empty_compressed_file_is_refused(small, tmp_path, name):
    """An empty file is no compressed stream: reading it would wipe the MIP
    start (an empty start file sets no value).  It is refused, and the
    start and the parameters stay."""
    small.read(str(_start_file(tmp_path)))
    small.Params.TimeLimit = 7
    before = small.getAttr("Start", small.getVars())
    assert before == [3.0, 1.0, 0.0]
    (tmp_path / name).write_bytes(b"")
    with pytest.raises(TavrixError, match="empty") as e:
        small.read(str(tmp_path / name))
    assert e.value.errno == XRV.ERROR_FILE_READ
    assert small.getAttr("Start", small.getVars()) == before
    assert small.Params.TimeLimit == 7


def _start_file(tmp_path):
    path = tmp_path / "start.mst"
    path.write_text("x 3\ny 1\nz 0\n")
    return path


def test_attr_available(small):
    assert small._Model__isAttrAvailable("NumVars") == 1
    assert small._Model__isAttrAvailable("ObjVal") == 0
    assert small._Model__isAttrAvailable("NoSuchAttr") == 0
    small.optimize()
    assert small._Model__isAttrAvailable("ObjVal") == 1
    assert small._Model__isAttrAvailable("Pi") == 0      # a MIP has no duals


def _qp(env):
    # min (x - 1)^2 + (y - 2)^2 - 5 over x + y <= 2: (0.5, 1.5), -4.5.
    m = tavrixpy.Model("qp", env=env)
    x = m.addVar(lb=-10, name="x")
    y = m.addVar(lb=-10, name="y")
    m.addConstr(x + y <= 2, name="c")
    m.setObjective(x * x + y * y - 2 * x - 4 * y)
    return m, -4.5


def _qcp(env):
    # max x + y over x^2 + y^2 <= 2: (1, 1), 2.
    m = tavrixpy.Model("qcp", env=env)
    x = m.addVar(lb=-5, name="x")
    y = m.addVar(lb=-5, name="y")
    m.addQConstr(x * x + y * y <= 2, name="disk")
    m.setObjective(x + y, XRV.MAXIMIZE)
    return m, 2.0


def _sos(env):
    # max 3x + 2y + z over x + y + z <= 2, at most one of them non-zero
    # (SOS1), and at most two neighbours of u, v, w (SOS2) with u + v + w
    # <= 1.5 and objective u + 2v + 3w: x = 1 and v = 0.5, w = 1: 3 + 4 = 7.
    m = tavrixpy.Model("sos", env=env)
    x, y, z = (m.addVar(ub=1, name=n) for n in "xyz")
    u, v, w = (m.addVar(ub=1, name=n) for n in "uvw")
    m.addConstr(x + y + z <= 2, name="c1")
    m.addConstr(u + v + w <= 1.5, name="c2")
    m.addSOS(XRV.SOS_TYPE1, [x, y, z], [1, 2, 3])
    m.addSOS(XRV.SOS_TYPE2, [u, v, w], [1, 2, 3])
    m.setObjective(3 * x + 2 * y + z + u + 2 * v + 3 * w, XRV.MAXIMIZE)
    return m, 7.0


@pytest.mark.parametrize("build", [_qp, _qcp, _sos], ids=["qp", "qcp", "sos"])
@pytest.mark.parametrize("suffix", [".xrv", ".mps", ".lp.gz"])
def test_round_trip_of_quadratic_and_sos_models(env, tmp_path, build, suffix):
    m, best = build(env)
    m.optimize()
    assert m.ObjVal == pytest.approx(best, abs=1e-5)
    path = tmp_path / ("m" + suffix)
    m.write(str(path))
    back = tavrixpy.read(str(path), env)
    assert (back.NumQConstrs, back.NumSOS, back.NumQNZs) == (m.NumQConstrs, m.NumSOS, m.NumQNZs)
    back.optimize()
    assert back.Status == XRV.OPTIMAL
    assert back.ObjVal == pytest.approx(best, abs=1e-5)
    back.dispose()
    m.dispose()


@pytest.mark.parametrize("suffix", [".xrv", ".mps", ".lp"])
def test_round_trip_keeps_binaries_binary(env, tmp_path, suffix):
    # Binaries with their default (infinite) stored upper bound, one fixed
    # at 1 and one with a wider lower bound: max a + b + c - 2d = 3, and the
    # model read back has the same optimum (MPS once wrote them as integers
    # without an upper bound, an unbounded model).
    m = tavrixpy.Model("bin", env=env)
    a, b = m.addVar(vtype=XRV.BINARY, name="a"), m.addVar(vtype=XRV.BINARY, name="b")
    c = m.addVar(lb=1, vtype=XRV.BINARY, name="c")
    d = m.addVar(lb=-5, ub=7, vtype=XRV.BINARY, name="d")
    m.setObjective(a + b + c - 2 * d, XRV.MAXIMIZE)
    path = tmp_path / ("m" + suffix)
    m.write(str(path))
    back = tavrixpy.read(str(path), env)
    back.optimize()
    assert back.Status == XRV.OPTIMAL and back.ObjVal == pytest.approx(3.0)
    assert [v.X for v in back.getVars()] == pytest.approx([1, 1, 1, 0])
    back.dispose()
    m.dispose()


def test_iis_file_is_an_infeasible_lp(env, tmp_path):
    m = tavrixpy.Model("inf", env=env)
    x = m.addVar(ub=3, name="x")
    y = m.addVar(ub=4, name="y")
    z = m.addVar(name="z")
    m.addConstr(x + y >= 10, name="need")
    m.addConstr(z <= 100, name="loose")
    with pytest.raises(TavrixError) as e:
        m.write(str(tmp_path / "none.ilp"))
    assert e.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE
    m.computeIIS()
    m.write(str(tmp_path / "m.ilp"))
    text = (tmp_path / "m.ilp").read_text()
    assert "need:" in text and "loose" not in text and "z" not in text.split("Subject To")[1]
    (tmp_path / "iis.lp").write_text(text)
    iis = tavrixpy.read(str(tmp_path / "iis.lp"), env)
    iis.optimize()
    assert iis.Status == XRV.INFEASIBLE


def test_result_file_is_written_after_each_solve(small, tmp_path):
    small.Params.ResultFile = str(tmp_path / "result.json")
    small.optimize()
    assert json.loads((tmp_path / "result.json").read_text())["SolutionInfo"]["ObjVal"] == pytest.approx(11.0)
    small.Params.ResultFile = str(tmp_path / "no such dir" / "r.sol")
    small.optimize()                          # a result file that cannot be written is only a warning
    assert small.Status == XRV.OPTIMAL


# ---- large values in model files ---------------------------------------------------------
#
# max x + y, x - y <= 4, y <= 3 (a range whose other end is 1e30), x >= 2
# (an equality row ranged by 1e20): optimum 10 at x = 7, y = 3.  The other
# values of 1e20 and more (bounds, a right-hand side, a free row's) mean no
# bound, as in the writers that write them: the model is the one without
# them, with no range column.

BIG_MPS = """\
NAME          BIG
OBJSENSE
    MAX
ROWS
 N  obj
 L  c1
 L  c2
 L  c3
 E  c4
 G  c5
COLUMNS
    x         obj       1            c1        1
    x         c2        1            c4        1
    x         c5        1
    y         obj       1            c1        1
    y         c2        -1           c3        1
    y         c5        1
RHS
    rhs       c1        1e30         c2        4
    rhs       c3        3            c4        2
    rhs       c5        -1e20
RANGES
    rng       c3        1e30         c4        1e20
BOUNDS
 UP bnd       y         1e30
 LO bnd       y         -1e30
 LO bnd       x         -1e20
 UP bnd       x         1e20
ENDATA
"""

BIG_LP = """\
Maximize
 obj: x + y
Subject To
 c1: x + y <= 1e30
 c2: x - y <= 4
 c3: -1e30 <= y <= 3
 c4: 2 <= x <= 1e20
 c5: x + y >= -1e20
Bounds
 -1e30 <= y <= 1e30
 -1e20 <= x <= 1e20
End
"""


@pytest.mark.parametrize("suffix, text", [(".mps", BIG_MPS), (".lp", BIG_LP)], ids=["mps", "lp"])
def test_values_from_1e20_in_files_mean_no_bound(env, tmp_path, suffix, text):
    path = tmp_path / ("big" + suffix)
    path.write_text(text)
    m = tavrixpy.read(str(path), env=env)
    x, y = m.getVars()
    assert (m.NumVars, x.LB, x.UB, y.LB, y.UB) == (2, -math.inf, math.inf, -math.inf, math.inf)
    c1, c2, c3, c4, c5 = m.getConstrs()
    assert [c.RHS for c in (c1, c3, c4)] == [math.inf, 3, 2]
    assert [c.Sense for c in (c3, c4)] == ["<", ">"]
    assert (c5.Sense, c5.RHS) in [("<", math.inf), (">", -math.inf)]    # a free row
    m.optimize()
    assert (m.Status, m.ObjVal, x.X, y.X) == (XRV.OPTIMAL, 10, 7, 3)
    # Written and read again: the same model.
    again = tmp_path / ("again" + suffix)
    m.write(str(again))
    back = tavrixpy.read(str(again), env=env)
    back.optimize()
    assert (back.NumVars, back.Status, back.ObjVal) == (2, XRV.OPTIMAL, 10)
    m.dispose()
    back.dispose()


@pytest.mark.parametrize("suffix, text, message", [
    (".mps", BIG_MPS.replace("LO bnd       x         -1e20", "LO bnd       x         1e30"),
     "the LO bound of column 'x' is '1e30': a lower bound of 1e20 or more is +infinity, which no value reaches"),
    (".mps", BIG_MPS.replace("UP bnd       x         1e20", "UP bnd       x         -1e20"),
     "the UP bound of column 'x' is '-1e20': an upper bound of -1e20 or less is -infinity"),
    (".mps", BIG_MPS.replace("LO bnd       x         -1e20", "FX bnd       x         1e25"),
     "the FX bound of column 'x' is '1e25': a lower bound of 1e20 or more is +infinity"),
    (".lp", BIG_LP.replace("-1e20 <= x <= 1e20", "x >= 1e20"),
     "the lower bound 1e+20 of column 'x' is +infinity (1e20 or more), which no value reaches"),
    (".lp", BIG_LP.replace("-1e20 <= x <= 1e20", "x = -1e30"),
     "the upper bound -1e+30 of column 'x' is -infinity (-1e20 or less), which no value stays below"),
], ids=["mps LO", "mps UP", "mps FX", "lp lower", "lp fixed"])
def test_bounds_infinite_on_the_wrong_side_in_files_are_refused(env, tmp_path, suffix, text, message):
    path = tmp_path / ("wrong" + suffix)
    path.write_text(text)
    with pytest.raises(TavrixError) as e:
        tavrixpy.read(str(path), env=env)
    assert message in str(e.value) and "line " in str(e.value)


@pytest.mark.parametrize("suffix, text", [
    (".mps", BIG_MPS.replace("rng       c3        1e30", "rng       c3        1e16")),
    (".lp", BIG_LP.replace("c3: -1e30 <= y <= 3", "c3: -9999999999999997 <= y <= 3")),
], ids=["mps", "lp"])
def test_a_range_beyond_the_rule_is_refused_naming_its_row(env, tmp_path, suffix, text):
    # The range is held by a range column; the refusal names the row.
    path = tmp_path / ("range" + suffix)
    path.write_text(text)
    m = tavrixpy.read(str(path), env=env)
    assert m.NumVars == 3
    with pytest.raises(TavrixError) as e:
        m.optimize()
    assert e.value.errno == XRV.ERROR_NUMERIC
    assert str(e.value).startswith("The lower side of range constraint 2 ('c3') is -1e+16: ")
    m.dispose()


def test_indicator_rows_are_not_read_from_lp_files(env, tmp_path):
    path = tmp_path / "ind.lp"
    path.write_text("Maximize\n obj: x\nSubject To\n c1: b = 1 -> x <= 5\nBinaries\n b\nEnd\n")
    with pytest.raises(TavrixError) as e:
        tavrixpy.read(str(path), env=env)
    assert "line 4: indicator constraints ('->') are not read from LP files" in str(e.value)


PWL_XRV = 'XRVMODEL 1\nVARS 2\n 0 10 1 C "x"\n 0 10 0 C "y"\nCONSTRS 1\n > 1 2 0 1 1 1 "c"\nPWLOBJ 1\n{}\nEND\n'


@pytest.mark.parametrize("points, message", [
    ("0 3 3 1 2 0 1 1", "x values must be non-decreasing (breakpoint 1 has x 2 after 3)"),
    ("0 3 0 0 0 1 0 2", "more than two breakpoints share the x value 0"),
    ("0 3 0 0 0 1 1 2", "the first and the last piece must not be jumps"),
], ids=["x decreasing", "three at one x", "jump first"])
def test_piecewise_objectives_in_files_are_checked_as_set(env, tmp_path, points, message):
    path = tmp_path / "pwl.xrv"
    path.write_text(PWL_XRV.format(points))
    with pytest.raises(TavrixError) as e:
        tavrixpy.read(str(path), env=env)
    assert message in str(e.value)


def test_a_piecewise_objective_without_points_in_a_file_is_no_term(env, tmp_path):
    # As setPWLObj with no points: x keeps its linear cost (min x + 0 y over
    # x + y >= 1 is 0).  Read as an empty term, the solve said UNBOUNDED.
    path = tmp_path / "pwl.xrv"
    path.write_text(PWL_XRV.format("0 0"))
    m = tavrixpy.read(str(path), env=env)
    assert m.NumPWLObjVars == 0
    m.optimize()
    assert (m.Status, m.ObjVal) == (XRV.OPTIMAL, 0.0)


OBJN_XRV = ('XRVMODEL 1\nSENSE 1\nOBJCON 0\nVARS 2\n 0 10 1 C "x"\n 0 5 2 C "y"\nCONSTRS 1\n > 3 2 0 1 1 1 "c"\n'
            'OBJN 2\n 1 1 0 1e-06 {} "first" {}\n 0 1 0 1e-06 0 "second" 2 0 1 1 3\nEND\n')


@pytest.mark.parametrize("constant, terms", [("7", "0"), ("0", "1 0 5"), ("7", "1 0 5"), ("0", "1 0 1")])
def test_objective_0_of_a_file_comes_from_vars_and_objcon_only(env, tmp_path, constant, terms):
    # Objective 0's record once carried a constant and terms the reader
    # neither used nor refused, and the writer wrote them back.
    path = tmp_path / "objn.xrv"
    path.write_text(OBJN_XRV.format(constant, terms))
    with pytest.raises(TavrixError) as e:
        tavrixpy.read(str(path), env=env)
    assert "line 10: the OBJN record of objective 0 disagrees with VARS and OBJCON" in str(e.value)


@pytest.mark.parametrize("constant, terms", [("0", "0"), ("7", "2 1 2 0 1")], ids=["writer's", "repeated"])
def test_objective_0_of_several_goes_through_a_file_whole(env, tmp_path, constant, terms):
    # min x + 2 y + 7 (priority 1) then x + 3 y over x + y >= 3: (3, 0), 10.
    # A record 0 that repeats VARS and OBJCON is written back as the
    # writer writes it.
    path = tmp_path / "objn.xrv"
    path.write_text(OBJN_XRV.format(constant, terms).replace("OBJCON 0", "OBJCON 7"))
    m = tavrixpy.read(str(path), env=env)
    m.write(str(tmp_path / "again.xrv"))
    assert '"first" 0\n' in (tmp_path / "again.xrv").read_text()
    for model in (m, tavrixpy.read(str(tmp_path / "again.xrv"), env=env)):
        model.optimize()
        model.Params.ObjNumber = 0
        assert (model.Status, model.ObjVal, model.ObjNCon) == (XRV.OPTIMAL, 10.0, 7.0)
        assert [v.X for v in model.getVars()] == [3.0, 0.0]
