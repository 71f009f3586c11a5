"""The second engine: what HiGHS cannot solve goes to SCIP, with the same
results contract.  Every optimum here is derived by hand or by enumeration."""
import ctypes
import itertools
import math
import os
import pathlib
import random
import subprocess
import sys
import threading

import pytest

from capi import (CALLBACK, CB_MESSAGE, CB_MIP, CB_MIPSOL, CB_MIPSOL_SOL, CB_POLLING,
                  ERR_Q_NOT_PSD, INFEASIBLE, INF_OR_UNBD, INFINITY, INTERRUPTED, LOGCALLBACK,
                  OPTIMAL, TIME_LIMIT, UNBOUNDED, dbls, hard_box_qp, ints)

pytestmark = pytest.mark.usefixtures("attrs")

NODE_LIMIT, SOLUTION_LIMIT, USER_OBJ_LIMIT = 8, 10, 15
ERR_QCP_EQUALITY, ERR_INVALID = 10021, 10003
CB_MIPNODE, CB_MIPNODE_REL, CB_MIPNODE_STATUS = 5, 5002, 5001


def engine_of(m):
    """Solves `m` with its log captured; returns (status, engine name)."""
    lines = []
    receiver = LOGCALLBACK(lambda msg, data: lines.append(msg.decode()) or 0)
    m.param("OutputFlag", 1)
    m.check(m.lib.XRVsetlogcallbackfunc(m.ptr, receiver, None))
    status = m.optimize()
    m.check(m.lib.XRVsetlogcallbackfunc(m.ptr, None, None))
    m.param("OutputFlag", 0)
    header = next(line for line in lines if "solved by" in line)
    return status, header.split("solved by ")[1].split()[0]


# ---- loading -------------------------------------------------------------------

def test_scip_is_named_in_the_header(newmodel):
    m = newmodel()
    m.addvars(2, lb=[-2.0, -2.0], ub=[2.0, 2.0], obj=[1.0, 1.0])
    m.addqconstr([], [(0, 0, 1.0), (1, 1, 1.0)], b"<", 1.0)
    lines = []
    receiver = LOGCALLBACK(lambda msg, data: lines.append(msg.decode()) or 0)
    m.param("OutputFlag", 1)
    m.check(m.lib.XRVsetlogcallbackfunc(m.ptr, receiver, None))
    assert m.optimize() == OPTIMAL
    assert "solved by SCIP 10." in lines[0] and "quadratic constraints" in lines[0]
    # SCIP's own log lines come through the library's log.
    assert any("SCIP Status" in line for line in lines)


def test_without_scip_only_its_models_fail(tmp_path):
    """A library that cannot load SCIP solves LPs and refuses QCPs clearly."""
    script = tmp_path / "noscip.py"
    script.write_text(f"""
import ctypes, sys
sys.path.insert(0, {str(pathlib.Path(__file__).parent)!r})
from conftest import LIBRARY_PATH
from capi import typed, new_env, Model, OPTIMAL
lib = typed(ctypes.CDLL(str(LIBRARY_PATH)))
env = new_env(lib)
m = Model(lib, env)
m.addvars(2, ub=[1.0, 1.0], obj=[-1.0, -1.0])
assert m.optimize() == OPTIMAL
m.addqconstr([], [(0, 0, 1.0)], b"<", 1.0)
print(m.lib.XRVoptimize(m.ptr), m.error())
""")
    env = dict(os.environ, TAVRIXPY_SCIP_LIBRARY=str(tmp_path / "libscip-missing.so"))
    out = subprocess.run([sys.executable, str(script)], env=env, capture_output=True, text=True,
                         timeout=60)
    assert out.returncode == 0, out.stderr
    code, text = out.stdout.split(" ", 1)
    assert int(code) == 10024
    assert "needs the SCIP engine" in text and "could not be loaded" in text
    assert "libscip-missing.so" in text


# Where SCIP is found: a copy of the library away from site-packages (so that
# the search beside its own folder finds nothing), told a path or not, with
# the environment's override or not; min x + y over the unit disc needs SCIP.
_WHERE_SCRIPT = """
import ctypes, sys
sys.path.insert(0, {here!r})
from capi import typed, new_env, Model
lib = typed(ctypes.CDLL({library!r}))
for path in {handed!r}:
    rc = lib.XRVsetenginelibrary(b"SCIP", path.encode())
    print("handed", rc, lib.XRVgeterrormsg(None).decode() if rc else "")
env = new_env(lib)
late = {late!r}
for _ in range(2):
    m = Model(lib, env)
    m.addvars(2, lb=[-2.0, -2.0], ub=[2.0, 2.0], obj=[1.0, 1.0])
    m.addqconstr([], [(0, 0, 1.0), (1, 1, 1.0)], b"<", 1.0)
    rc = lib.XRVoptimize(m.ptr)
    print("solve", rc, round(m.dblattr("ObjVal"), 5) if rc == 0 else m.error())
    for path in late:
        rc = lib.XRVsetenginelibrary(b"SCIP", path.encode())
        print("late", rc, lib.XRVgeterrormsg(None).decode())
    late = []
"""


@pytest.fixture(scope="module")
def moved_library(lib, tmp_path_factory):
    library = pathlib.Path(lib._name)
    libs = tmp_path_factory.mktemp("moved") / "site" / ".libs"
    libs.mkdir(parents=True)
    copy = libs / library.name
    copy.write_bytes(library.read_bytes())
    return copy


def _pyscipopt_libs():
    import importlib.util
    spec = importlib.util.find_spec("pyscipopt")
    if spec is None:
        pytest.skip("pyscipopt is not installed")
    folder = pathlib.Path(spec.submodule_search_locations[0]).parent / "pyscipopt.libs"
    return folder, sorted(folder.glob("libscip*.so*"))[0]


@pytest.mark.parametrize("handed, override, late, expect", [
    # Nothing handed in: the folder beside the library's own is all there is.
    ([], None, [], ["no libscip*.so* in", "/site/.libs/../pyscipopt.libs"]),
    (["{folder}"], None, [], "solved"),
    (["{file}"], None, [], "solved"),
    (["{tmp}/libscip-missing.so"], None, [], ["libscip-missing.so"]),
    (["{tmp}"], None, [], ["no libscip*.so* in {tmp} (install the pyscipopt wheel"]),
    # The last path handed in before the load counts.
    (["{tmp}/libscip-missing.so", "{folder}"], None, [], "solved"),
    # The environment's override wins over a path handed in, either way.
    (["{folder}"], "{tmp}/libscip-missing.so", [],
     ["TAVRIXPY_SCIP_LIBRARY names {tmp}/libscip-missing.so"]),
    (["{tmp}/libscip-missing.so"], "{file}", [], "solved"),
    # Once SCIP was looked for, a path is refused and the engine kept.
    (["{folder}"], None, ["{tmp}/libscip-missing.so"], "solved"),
], ids=["nothing", "folder", "file", "missing-file", "empty-folder", "last-wins",
        "override-bad", "override-good", "late"])
def test_where_scip_is_found(moved_library, tmp_path, handed, override, late, expect):
    folder, file = _pyscipopt_libs()
    fill = lambda t: t.format(folder=folder, file=file, tmp=tmp_path)
    script = tmp_path / "where.py"
    script.write_text(_WHERE_SCRIPT.format(
        here=str(pathlib.Path(__file__).parent), library=str(moved_library),
        handed=[fill(p) for p in handed], late=[fill(p) for p in late]))
    env = {k: v for k, v in os.environ.items() if k != "TAVRIXPY_SCIP_LIBRARY"}
    if override:
        env["TAVRIXPY_SCIP_LIBRARY"] = fill(override)
    out = subprocess.run([sys.executable, str(script)], env=env, capture_output=True, text=True,
                         timeout=60)
    assert out.returncode == 0, out.stderr
    lines = out.stdout.splitlines()
    assert lines[:len(handed)] == ["handed 0 "] * len(handed)
    solves = [line for line in lines if line.startswith("solve")]
    assert len(solves) == 2
    if expect == "solved":
        assert solves == [f"solve 0 {-math.sqrt(2):.5f}"] * 2
    else:
        for solve in solves:
            code, text = solve.split(" ", 2)[1:]
            assert int(code) == 10024
            assert "needs the SCIP engine" in text and "could not be loaded" in text
            for part in expect:
                assert fill(part) in text
    lates = [line for line in lines if line.startswith("late")]
    assert lates == [f"late {ERR_INVALID} The SCIP library was already looked for in this process "
                     f"(loaded from {file}); a path handed in now is not used"] * len(late)


def test_engine_library_arguments(clib):
    """Calls that record nothing: the answer and the text of each refusal."""
    for engine, path, code, text in [
        (None, b"/x", 10002, "No engine name given (NULL)"),
        (b"SCIP", None, 10002, "No library path given (NULL)"),
        (b"HiGHS", b"/x", ERR_INVALID, "Unknown engine 'HiGHS': only SCIP is loaded at run time"),
        (b"scip", b"", ERR_INVALID, "No library path given (empty)"),
    ]:
        assert clib.XRVsetenginelibrary(engine, path) == code
        assert clib.XRVgeterrormsg(None).decode() == text


# ---- models and their optima -----------------------------------------------------

def test_nonconvex_product_over_a_disc(newmodel):
    """max xy s.t. x^2 + y^2 <= 2, 0 <= x, y <= 2: optimum 1 at (1, 1)."""
    m = newmodel()
    m.addvars(2, ub=[2.0, 2.0])
    m.setobj([], sense=-1, quad=[(0, 1, 1.0)])
    m.addqconstr([], [(0, 0, 1.0), (1, 1, 1.0)], b"<", 2.0)
    assert m.optimize() == OPTIMAL
    assert m.dblattr("ObjVal") == pytest.approx(1.0, abs=1e-5)
    x, y = m.dbllist("X", 2)
    assert x == pytest.approx(1.0, abs=1e-3) and y == pytest.approx(1.0, abs=1e-3)
    assert m.dbllist("QCSlack", 1)[0] >= -1e-6


def test_convex_qcp(newmodel):
    """min x + y s.t. x^2 + y^2 <= 1: optimum -sqrt(2)."""
    m = newmodel()
    m.addvars(2, lb=[-INFINITY] * 2, obj=[1.0, 1.0])
    m.addqconstr([], [(0, 0, 1.0), (1, 1, 1.0)], b"<", 1.0)
    assert m.optimize() == OPTIMAL
    assert m.dblattr("ObjVal") == pytest.approx(-math.sqrt(2), abs=1e-5)
    x = m.dbllist("X", 2)
    assert x[0] ** 2 + x[1] ** 2 <= 1 + 1e-5


def test_convex_miqp_matches_enumeration(newmodel):
    """min (x-1.4)^2 + (y-2.6)^2 + xy - x over integers 0..4 with x + y <= 4."""
    m = newmodel()
    m.addvars(2, ub=[4.0, 4.0], vtype=b"II")
    m.addconstr([(0, 1.0), (1, 1.0)], b"<", 4)
    # (x-1.4)^2 + (y-2.6)^2 + xy - x = x^2 + y^2 + xy - 3.8x - 5.2y + 8.72
    m.setobj([(0, -3.8), (1, -5.2)], quad=[(0, 0, 1.0), (1, 1, 1.0), (0, 1, 1.0)],
             constant=8.72)
    f = lambda x, y: (x - 1.4) ** 2 + (y - 2.6) ** 2 + x * y - x
    best = min(f(x, y) for x in range(5) for y in range(5) if x + y <= 4)
    status, engine = engine_of(m)
    assert (status, engine) == (OPTIMAL, "SCIP")
    assert m.dblattr("ObjVal") == pytest.approx(best, abs=1e-6)
    x, y = m.dbllist("X", 2)
    assert f(round(x), round(y)) == pytest.approx(best)
    assert m.dblattr("ObjBound") == pytest.approx(best, abs=1e-4)
    assert m.dblattr("MIPGap") <= 1e-4


def test_miqcp_matches_enumeration(newmodel):
    """max 3x + 2y + z over integers with x^2 + y^2 <= 10 + z, z in {0, 1}, z <= x."""
    m = newmodel()
    m.addvars(3, ub=[5.0, 5.0, 1.0], obj=[3.0, 2.0, 1.0], vtype=b"IIB")
    m.setobj([(0, 3.0), (1, 2.0), (2, 1.0)], sense=-1)
    m.addqconstr([(2, -1.0)], [(0, 0, 1.0), (1, 1, 1.0)], b"<", 10.0)
    m.addconstr([(2, 1.0), (0, -1.0)], b"<", 0)
    best = max(3 * x + 2 * y + z for x in range(6) for y in range(6) for z in (0, 1)
               if x * x + y * y <= 10 + z and z <= x)
    assert m.optimize() == OPTIMAL
    assert m.dblattr("ObjVal") == pytest.approx(best, abs=1e-6)


def test_infeasible_and_unbounded_qcp(newmodel):
    m = newmodel()
    m.addvars(2, lb=[-INFINITY] * 2)
    m.addqconstr([], [(0, 0, 1.0), (1, 1, 1.0)], b"<", 1.0)
    m.addconstr([(0, 1.0), (1, 1.0)], b">", 2.0)       # outside the disc
    assert m.optimize() == INFEASIBLE
    assert m.intattr("SolCount") == 0
    m = newmodel()
    m.addvars(2, lb=[-INFINITY] * 2, obj=[0.0, -1.0])  # min -y s.t. y <= x^2
    m.addqconstr([(1, 1.0)], [(0, 0, -1.0)], b"<", 0.0)
    assert m.optimize() in (UNBOUNDED, INF_OR_UNBD)


@pytest.mark.parametrize("nonconvex", [0, 1])
def test_nonconvex_constraints_refused_when_asked(newmodel, nonconvex):
    m = newmodel(NonConvex=nonconvex)
    m.addvars(2, ub=[2.0, 2.0])
    m.addqconstr([], [(0, 1, 1.0)], b">", 1.0)          # xy >= 1 is not convex
    assert m.lib.XRVoptimize(m.ptr) == ERR_Q_NOT_PSD
    m = newmodel(NonConvex=nonconvex)
    m.addvars(2, ub=[2.0, 2.0])
    m.addqconstr([], [(0, 0, 1.0)], b"=", 1.0)
    assert m.lib.XRVoptimize(m.ptr) == ERR_QCP_EQUALITY
    assert "NonConvex" in m.error()


# ---- SOS and semicontinuous variables, through both engines ------------------------

def sos_model(m, sostype, bounded):
    """max x0 + 2 x1 + 3 x2 + x3, x <= 1 each, with x2 <= 0.5 + x3 ... through an SOS."""
    m.addvars(4, ub=[1.0, 1.0, 1.0, 1.0 if bounded else INFINITY])
    m.setobj([(0, 1.0), (1, 2.0), (2, 3.0), (3, 1.0)], sense=-1)
    m.addconstr([(3, 1.0)], b"<", 1.0)                # the same bound, as a row
    m.addsos(sostype, [0, 1, 2, 3], [1, 2, 3, 4])


@pytest.mark.parametrize("sostype, optimum", [(1, 3.0), (2, 5.0)])
def test_sos_same_answer_on_both_engines(newmodel, sostype, optimum):
    answers = {}
    for bounded, expected in ((True, "HiGHS"), (False, "SCIP")):
        m = newmodel()
        sos_model(m, sostype, bounded)
        status, engine = engine_of(m)
        assert (status, engine) == (OPTIMAL, expected)
        x = m.dbllist("X", 4)
        nonzero = [j for j, v in enumerate(x) if abs(v) > 1e-6]
        assert len(nonzero) <= sostype
        if sostype == 2 and len(nonzero) == 2:
            assert nonzero[1] - nonzero[0] == 1
        answers[engine] = m.dblattr("ObjVal")
    assert answers["HiGHS"] == pytest.approx(optimum) and answers["SCIP"] == pytest.approx(optimum)


@pytest.mark.parametrize("ub, expected", [(4.0, "HiGHS"), (2e5, "HiGHS"), (INFINITY, "SCIP")])
def test_semicontinuous_on_both_engines(newmodel, ub, expected):
    """min -x + 10 z where x is semicontinuous in {0} u [2, ub], x <= 3 + 1.5 z, x + y >= 1.5,
    y costs 4: x = 0 costs 6 (y = 1.5), x = 3 costs -3: optimum -3 at x = 3."""
    m = newmodel()
    m.addvar(lb=2.0, ub=ub, obj=-1.0, vtype=b"S")
    m.addvar(obj=4.0)
    m.addvar(obj=10.0, vtype=b"B")
    m.addconstr([(0, 1.0), (2, -1.5)], b"<", 3.0)
    m.addconstr([(0, 1.0), (1, 1.0)], b">", 1.5)
    status, engine = engine_of(m)
    assert (status, engine) == (OPTIMAL, expected)
    assert m.dblattr("ObjVal") == pytest.approx(-3.0)
    # Above 1.5 the semicontinuous variable cannot go below 2: x = 1.5 is no answer.
    m.addconstr([(0, 1.0)], b"<", 1.9)
    status, _ = engine_of(m)
    assert status == OPTIMAL and m.dblattr("ObjVal") == pytest.approx(6.0)
    assert m.dbllist("X", 1)[0] == pytest.approx(0.0, abs=1e-7)


# ---- results contract ----------------------------------------------------------------

def test_pool_solutions_are_feasible_and_sorted(newmodel):
    """max 5a + 4b + 3c + xy-term over binaries: every pool entry is checked."""
    m = newmodel(PoolSolutions=5)
    m.addvars(3, vtype=b"BBB")
    m.setobj([(0, 5.0), (1, 4.0), (2, 3.0)], sense=-1, quad=[(0, 1, -4.0)])
    m.addconstr([(0, 1.0), (1, 1.0), (2, 1.0)], b"<", 2)
    f = lambda a, b, c: 5 * a + 4 * b + 3 * c - 4 * a * b
    assert m.optimize() == OPTIMAL
    assert m.dblattr("ObjVal") == pytest.approx(8.0)
    count = m.intattr("SolCount")
    assert 1 <= count <= 5
    values = []
    for k in range(count):
        m.param("SolutionNumber", k)
        a, b, c = m.dbllist("Xn", 3)
        assert a + b + c <= 2 + 1e-6
        assert m.dblattr("PoolObjVal") == pytest.approx(f(a, b, c), abs=1e-6)
        values.append(m.dblattr("PoolObjVal"))
    assert values == sorted(values, reverse=True)


def test_limits_map_to_statuses(newmodel):
    m = newmodel(TimeLimit=0.15)
    hard_box_qp(m)
    assert m.optimize() == TIME_LIMIT
    assert m.intattr("SolCount") >= 1
    m = newmodel(NodeLimit=3)
    hard_box_qp(m)
    assert m.optimize() == NODE_LIMIT
    m = newmodel(SolutionLimit=1)
    hard_box_qp(m)
    assert m.optimize() == SOLUTION_LIMIT and m.intattr("SolCount") >= 1
    m = newmodel(BestObjStop=1.0)          # any solution of value >= 1 will do
    hard_box_qp(m)
    assert m.optimize() == USER_OBJ_LIMIT
    assert m.dblattr("ObjVal") >= 1.0


def test_two_engines_in_two_threads(clib, xenv):
    """An LP on HiGHS and a QCP on SCIP, solved at once, many times, all right."""
    from capi import Model
    results, errors = [], []

    def lp():
        m = Model(clib, xenv)
        m.addvars(2, obj=[-1.0, -1.0])
        m.addconstr([(0, 1.0), (1, 2.0)], b"<", 4)
        m.addconstr([(0, 3.0), (1, 1.0)], b"<", 6)
        for _ in range(20):
            results.append(("lp", m.optimize(), m.dblattr("ObjVal")))
        m.free()

    def qcp():
        m = Model(clib, xenv)
        m.addvars(2, lb=[-INFINITY] * 2, obj=[1.0, 1.0])
        m.addqconstr([], [(0, 0, 1.0), (1, 1, 1.0)], b"<", 1.0)
        for _ in range(20):
            results.append(("qcp", m.optimize(), m.dblattr("ObjVal")))
        m.free()

    def run(f):
        try:
            f()
        except BaseException as e:  # reported below
            errors.append(e)

    threads = [threading.Thread(target=run, args=(f,)) for f in (lp, qcp)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors, errors
    expected = {"lp": -2.8, "qcp": -math.sqrt(2)}
    assert len(results) == 40
    for kind, status, obj in results:
        assert status == OPTIMAL and obj == pytest.approx(expected[kind], abs=1e-5)


# ---- callbacks inside SCIP solves ---------------------------------------------------

class Callback:
    def __init__(self, m, body=None):
        self.m, self.body = m, body
        self.wheres, self.errors = [], []
        self.fn = CALLBACK(self.call)
        m.check(m.lib.XRVsetcallbackfunc(m.ptr, self.fn, None))

    def call(self, model, cbdata, where, usrdata):
        self.wheres.append(where)
        try:
            return self.body(cbdata, where) if self.body else 0
        except AssertionError as e:   # reported after the solve
            self.errors.append(e)
            return 0


def test_callback_wheres_and_stop_in_a_scip_solve(newmodel):
    m = newmodel(OutputFlag=1, LogToConsole=0)
    hard_box_qp(m, n=16)
    sols = []

    def body(cbdata, where):
        if where == CB_MIPSOL:
            x = (ctypes.c_double * 16)()
            assert m.lib.XRVcbget(cbdata, where, CB_MIPSOL_SOL, x) == 0
            assert all(-1 - 1e-6 <= v <= 1 + 1e-6 for v in x)  # within tolerance
            sols.append(list(x))
        return 1 if len(sols) >= 2 else 0      # a callback asking to stop

    cb = Callback(m, body)
    status = m.optimize()
    assert not cb.errors, cb.errors
    assert status == INTERRUPTED
    assert cb.wheres[0] == CB_POLLING
    assert CB_MESSAGE in cb.wheres and CB_MIPSOL in cb.wheres
    assert len(sols) == 2


def test_callbacks_that_will_never_return_end_their_solve(newmodel):
    """A thread that stays inside a callback for ever (an interpreter at exit
    keeps its daemon threads where they are) abandons it: the SCIP solve
    waiting for the callback stops and ends before the call returns, and
    makes no further callbacks (the log lines that follow are the calling
    thread's own, written once the optimize goes on here).  Outside a
    callback the call does nothing."""
    m = newmodel()
    m.lib.XRVabandoncallbacks()
    hard_box_qp(m, n=16)
    abandoned = []

    def body(cbdata, where):
        if where == CB_MIPSOL and not abandoned:
            m.lib.XRVabandoncallbacks()
            abandoned.append(len(cb.wheres))
        return 0

    cb = Callback(m, body)
    assert m.optimize() == INTERRUPTED
    assert set(cb.wheres[abandoned[0]:]) <= {CB_MESSAGE}, cb.wheres


def test_progress_callbacks_report_the_search(newmodel):
    m = newmodel(TimeLimit=2.0)
    hard_box_qp(m, n=30)
    seen = []

    def body(cbdata, where):
        if where == CB_MIP:
            nodes, bound = ctypes.c_double(), ctypes.c_double()
            assert m.lib.XRVcbget(cbdata, where, 3002, ctypes.byref(nodes)) == 0
            assert m.lib.XRVcbget(cbdata, where, 3001, ctypes.byref(bound)) == 0
            seen.append((nodes.value, bound.value))
        return 0

    cb = Callback(m, body)
    assert m.optimize() == TIME_LIMIT
    assert not cb.errors, cb.errors
    assert seen and seen[-1][0] >= 1
    # The bound of a maximization only falls, and stays above the best found.
    bounds = [b for _, b in seen]
    assert all(b1 >= b2 - 1e-9 for b1, b2 in zip(bounds, bounds[1:]))
    assert bounds[-1] >= m.dblattr("ObjVal") - 1e-6


def tsp_distances(n, seed):
    rnd = random.Random(seed)
    pts = [(rnd.random(), rnd.random()) for _ in range(n)]
    return [[math.dist(pts[i], pts[j]) for j in range(n)] for i in range(n)]


def subtours(n, edges, x):
    """Connected components of the chosen edges."""
    adj = {i: [] for i in range(n)}
    for (i, j), v in zip(edges, x):
        if v > 0.5:
            adj[i].append(j)
            adj[j].append(i)
    seen, comps = set(), []
    for s in range(n):
        if s in seen:
            continue
        comp, stack = [], [s]
        seen.add(s)
        while stack:
            u = stack.pop()
            comp.append(u)
            for w in adj[u]:
                if w not in seen:
                    seen.add(w)
                    stack.append(w)
        comps.append(comp)
    return comps


@pytest.mark.parametrize("n, seed", [(7, 3), (8, 11)])
def test_lazy_subtour_elimination_tsp(newmodel, n, seed):
    """A TSP with degree rows only; subtours are cut off by lazy constraints
    from the callback.  The tour's length equals brute force."""
    d = tsp_distances(n, seed)
    edges = [(i, j) for i in range(n) for j in range(i + 1, n)]
    m = newmodel(LazyConstraints=1)
    m.addvars(len(edges), obj=[d[i][j] for i, j in edges], vtype=b"B" * len(edges))
    for v in range(n):
        m.addconstr([(k, 1.0) for k, e in enumerate(edges) if v in e], b"=", 2)
    lazies = []

    def body(cbdata, where):
        if where != CB_MIPSOL:
            return 0
        x = (ctypes.c_double * len(edges))()
        assert m.lib.XRVcbget(cbdata, where, CB_MIPSOL_SOL, x) == 0
        for comp in subtours(n, edges, x):
            if len(comp) < n:
                inside = [k for k, (i, j) in enumerate(edges) if i in comp and j in comp]
                rc = m.lib.XRVcblazy(cbdata, len(inside), ints(inside),
                                     dbls([1.0] * len(inside)), b"<", len(comp) - 1)
                assert rc == 0, m.error()
                lazies.append(comp)
        return 0

    cb = Callback(m, body)
    assert m.optimize() == OPTIMAL
    assert not cb.errors, cb.errors
    x = m.dbllist("X", len(edges))
    assert len(subtours(n, edges, x)) == 1
    best = min(sum(d[a][b] for a, b in zip((0,) + p, p + (0,)))
               for p in itertools.permutations(range(1, n)))
    assert m.dblattr("ObjVal") == pytest.approx(best, abs=1e-6)
    assert lazies      # the degree rows alone allow subtours


KNAPSACK = [(10, 5), (13, 7), (7, 4), (8, 4), (11, 6), (5, 3), (9, 5), (6, 4)]


def test_cuts_and_node_relaxations(newmodel):
    """Cover cuts added at MIPNODE keep the knapsack's optimum; node
    relaxation values lie within the bounds."""
    n, capacity = len(KNAPSACK), 17
    m = newmodel(PreCrush=1, Presolve=0, Heuristics=0.0)
    m.addvars(n, vtype=b"B" * n)
    m.addconstr([(j, float(w)) for j, (_, w) in enumerate(KNAPSACK)], b"<", capacity)
    m.setobj([(j, float(v)) for j, (v, _) in enumerate(KNAPSACK)], sense=-1)
    seen = {"nodes": 0, "cuts": 0}

    def body(cbdata, where):
        if where != CB_MIPNODE:
            return 0
        rel = (ctypes.c_double * n)()
        assert m.lib.XRVcbget(cbdata, where, CB_MIPNODE_REL, rel) == 0
        assert all(-1e-9 <= v <= 1 + 1e-9 for v in rel)
        status = ctypes.c_int()
        assert m.lib.XRVcbget(cbdata, where, CB_MIPNODE_STATUS, ctypes.byref(status)) == 0
        assert status.value == OPTIMAL
        seen["nodes"] += 1
        # A minimal cover C (weights above capacity) gives sum_C x <= |C| - 1.
        order = sorted(range(n), key=lambda j: -rel[j])
        cover, weight = [], 0
        for j in order:
            cover.append(j)
            weight += KNAPSACK[j][1]
            if weight > capacity:
                break
        if weight > capacity and sum(rel[j] for j in cover) > len(cover) - 1 + 1e-6:
            assert m.lib.XRVcbcut(cbdata, len(cover), ints(cover), dbls([1.0] * len(cover)),
                                  b"<", len(cover) - 1) == 0
            seen["cuts"] += 1
        return 0

    cb = Callback(m, body)
    assert m.optimize() == OPTIMAL
    assert not cb.errors, cb.errors
    best = max(sum(v for (v, w), s in zip(KNAPSACK, pick) if s)
               for pick in itertools.product((0, 1), repeat=n)
               if sum(w for (v, w), s in zip(KNAPSACK, pick) if s) <= capacity)
    assert m.dblattr("ObjVal") == pytest.approx(best)
    assert seen["nodes"] > 0 and seen["cuts"] > 0


def test_injected_solution_becomes_the_incumbent(newmodel):
    """A solution handed in at the first MIPNODE is used: SolCount >= 1 and
    the reported objective is the solution's."""
    n, capacity = len(KNAPSACK), 17
    m = newmodel(PreCrush=1, Heuristics=0.0, Presolve=0)
    m.addvars(n, vtype=b"B" * n)
    m.addconstr([(j, float(w)) for j, (_, w) in enumerate(KNAPSACK)], b"<", capacity)
    m.setobj([(j, float(v)) for j, (v, _) in enumerate(KNAPSACK)], sense=-1)
    given = [1, 0, 0, 1, 0, 0, 0, 0]                  # weight 9, value 18
    objs = []

    def body(cbdata, where):
        if where == CB_MIPNODE and not objs:
            obj = ctypes.c_double()
            assert m.lib.XRVcbsolution(cbdata, dbls(given), ctypes.byref(obj)) == 0
            objs.append(obj.value)
        return 0

    cb = Callback(m, body)
    assert m.optimize() == OPTIMAL
    assert not cb.errors, cb.errors
    assert objs == [18.0]
    assert m.intattr("SolCount") >= 1


def test_cut_and_lazy_are_refused_where_they_do_not_belong(newmodel):
    m = newmodel(LazyConstraints=1)
    m.addvars(2, ub=[3.0, 3.0], obj=[1.0, 1.0], vtype=b"II")
    m.setobj([(0, 1.0), (1, 1.0)], sense=-1)
    m.addqconstr([], [(0, 0, 1.0), (1, 1, 1.0)], b"<", 9.0)
    codes = {}

    def body(cbdata, where):
        if where == CB_MIPSOL and "cut" not in codes:
            codes["cut"] = m.lib.XRVcbcut(cbdata, 1, ints([0]), dbls([1.0]), b"<", 1.0)
            codes["bad index"] = m.lib.XRVcblazy(cbdata, 1, ints([7]), dbls([1.0]), b"<", 1.0)
            codes["bad sense"] = m.lib.XRVcblazy(cbdata, 1, ints([0]), dbls([1.0]), b"?", 1.0)
        return 0

    Callback(m, body)
    assert m.optimize() == OPTIMAL
    assert codes["cut"] == ERR_INVALID and codes["bad sense"] == ERR_INVALID
    assert codes["bad index"] == 10006


@pytest.mark.parametrize("sense", [1, -1])
def test_qcp_duals_when_asked(newmodel, sense):
    """opt x + y s.t. x^2 + y^2 <= r, x <= 0.5 + z: the optimum is
    -+sqrt(2r), so QCPi = d obj / d r = -+1/sqrt(2) at r = 1; the linear row
    is slack (Pi 0).  Without QCPDual there are no duals."""
    m = newmodel(QCPDual=1)
    m.addvars(3, lb=[-INFINITY] * 2 + [0.0], ub=[INFINITY, INFINITY, 0.0])
    m.setobj([(0, 1.0), (1, 1.0)], sense=sense)
    m.addqconstr([], [(0, 0, 1.0), (1, 1, 1.0)], b"<", 1.0)
    m.addconstr([(0, 1.0), (2, -1.0)], b"<", 0.9)
    assert m.optimize() == OPTIMAL
    assert m.dblattr("ObjVal") == pytest.approx(-sense * math.sqrt(2), abs=1e-5)
    assert m.dbllist("QCPi", 1)[0] == pytest.approx(-sense / math.sqrt(2), abs=1e-4)
    assert m.dbllist("Pi", 1)[0] == pytest.approx(0.0, abs=1e-6)
    m.param("QCPDual", 0)
    assert m.optimize() == OPTIMAL
    assert m.lib.XRVgetdblattrelement(m.ptr, b"QCPi", 0, ctypes.byref(ctypes.c_double())) != 0


# ---- general-constraint primitives in SCIP, through the C API ----------------------

def _fn(name, *extra):
    def add(m, x, y):
        args = [m.ptr, None, x, y] + [ctypes.c_double(v) for v in extra] + [None]
        return getattr(m.lib, "XRVaddgenconstr" + name)(*args)
    return add


def _poly(coefs):
    def add(m, x, y):
        return m.lib.XRVaddgenconstrPoly(m.ptr, None, x, y, len(coefs), dbls(coefs), None)
    return add


@pytest.mark.parametrize("add, lo, hi, sense, optimum", [
    (_fn("Exp"), -1.0, 2.0, -1, math.exp(2)),
    (_fn("ExpA", 2.0), 0.0, 3.0, -1, 8.0),
    (_fn("Log"), 0.5, 3.0, 1, math.log(0.5)),
    (_fn("LogA", 10.0), 1.0, 100.0, -1, 2.0),
    (_fn("Pow", 3.0), -2.0, 1.0, 1, -8.0),
    (_fn("Sin"), 0.0, 3.0, -1, 1.0),
    (_fn("Cos"), 0.0, 3.0, 1, math.cos(3.0)),
    (_fn("Tan"), 0.0, 1.0, -1, math.tan(1.0)),
    (_fn("Logistic"), -2.0, 2.0, -1, 1 / (1 + math.exp(-2))),
    (_poly([1.0, 0.0, -2.0]), -1.0, 2.0, 1, -2.0),         # x^2 - 2
], ids=["exp", "expa", "log", "loga", "pow", "sin", "cos", "tan", "logistic", "poly"])
def test_function_constraints_exact_in_scip(newmodel, add, lo, hi, sense, optimum):
    """Optimize y = f(x) over lo <= x <= hi, y free: SCIP solves the exact
    expression to global optimality."""
    m = newmodel()
    m.addvars(2, lb=[lo, -INFINITY], ub=[hi, INFINITY])
    m.setobj([(1, 1.0)], sense=sense)
    m.check(add(m, 0, 1))
    status, engine = engine_of(m)
    assert (status, engine) == (OPTIMAL, "SCIP")
    assert m.dblattr("ObjVal") == pytest.approx(optimum, abs=1e-5)


def test_logic_primitives_in_scip(newmodel):
    """max, abs, and, or and an indicator over unbounded operands, where SCIP
    takes the constraints as they are: r = max(x0, x1, 1), a = |x0|, with
    x0 = -3 + b, x1 = 0.5, b = and(p, q), o = or(p, q), o = 1 => x1 <= 0.5."""
    m = newmodel()
    # columns: x0 x1 r a b o p q
    m.addvars(8, lb=[-INFINITY] * 4 + [0.0] * 4, ub=[INFINITY] * 4 + [1.0] * 4,
              vtype=b"CCCCBBBB")
    lib = m.lib
    m.check(lib.XRVaddgenconstrMax(m.ptr, None, 2, 2, ints([0, 1]), ctypes.c_double(1.0)))
    m.check(lib.XRVaddgenconstrAbs(m.ptr, None, 3, 0))
    m.check(lib.XRVaddgenconstrAnd(m.ptr, None, 4, 2, ints([6, 7])))
    m.check(lib.XRVaddgenconstrOr(m.ptr, None, 5, 2, ints([6, 7])))
    m.check(lib.XRVaddgenconstrIndicator(m.ptr, None, 5, 1, 1, ints([1]), dbls([1.0]),
                                         b"<", ctypes.c_double(0.5)))
    m.addconstr([(0, 1.0), (4, -1.0)], b"=", -3.0)
    # max r + a + x1 + p + q: with p = q = 1, b = 1, x0 = -2, a = 2, o = 1, x1 = 0.5
    # and r = max(-2, 0.5, 1) = 1: 1 + 2 + 0.5 + 2 = 5.5; with p = q = 0 x0 = -3, a = 3,
    # x1 unbounded by the indicator would be unbounded, so x1 <= 10 as well.
    m.addconstr([(1, 1.0)], b"<", 10.0)
    m.setobj([(2, 1.0), (3, 1.0), (1, 1.0), (6, 1.0), (7, 1.0)], sense=-1)
    status, engine = engine_of(m)
    assert (status, engine) == (OPTIMAL, "SCIP")
    x = m.dbllist("X", 8)
    r, a, x0, x1 = x[2], x[3], x[0], x[1]
    assert r == pytest.approx(max(x0, x1, 1.0), abs=1e-6)
    assert a == pytest.approx(abs(x0), abs=1e-6)
    assert x[4] == pytest.approx(x[6] * x[7]) and x[5] == pytest.approx(max(x[6], x[7]))
    best = max(max(-3 + b, x1v, 1) + abs(-3 + b) + x1v + p + q
               for p in (0, 1) for q in (0, 1) for b in [p * q]
               for x1v in ([0.5] if max(p, q) else [10.0]))
    assert m.dblattr("ObjVal") == pytest.approx(best, abs=1e-6)
