"""HiGHS's changes in the library's build (tools/build_highs.py), driven
directly: highs_patches.cpp runs the engine the library links on a model
file with an interrupt callback that interrupts it at the k-th stop check of
one phase (each check names its phase), and says what the engine did.

The phases looked at no stop for as long as they ran, each on some model:
clique merging (a set packing of 30,000 binaries ran 10 to 90 s past its
time limit), the search for parallel columns (a covering row of 70,000
binaries with different costs, 4.5 minutes), the MIP solver's set-up before
presolve, the set-up of presolve and the presolve of rows of a million
entries (seconds each), enumeration and the addition of what a row's
solutions show, probing's preparation, the application of what probing
found, clique extraction, dominated columns, the hashes of rows and columns
(a second at 4 million nonzeros), implied integers, the aggregator,
sparsification.  A test here fails when a phase's check goes: the solve
then never names that phase, and runs on to its end.

A stop at a restart ends the solve: the set-up of a restart's presolve took
the stop and left presolve's data structures unbuilt, through which the
presolve then moved the LP's cuts to the cut pool (a segmentation fault).

The hash table's fix (a shrink that grew straight back, tried again at every
erase) is checked through the moves of its entries.

The MIP solver's row scaling stops below the values its LP relaxation
takes: past them the relaxation refused the model, and the search ran over
an empty LP (a segmentation fault on the model the library hands over for
a MILP with entries of 1e-10 and 1e-11 beside 1e5, under Presolve 0)."""
import pathlib
import re
import shutil
import subprocess
import sys
import textwrap

import numpy as np
import pytest
import scipy.sparse as sp

from tavrixpy import XRV, Env, Model

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]

# Phases of the search: none may come after an interrupt in presolve.
SEARCH_PHASES = {"Setup", "Feasibility jump", "LP", "MIP check limits", "Search"}


@pytest.fixture(scope="module")
def highs_run(tmp_path_factory):
    """Runs highs_patches.cpp, built against the library's HiGHS: the
    facts it prints, as a dict (checks: phase -> count; after: phases
    checked after the interrupt; warnings: what the engine logged as
    warnings and errors)."""
    cxx = shutil.which("c++") or shutil.which("g++")
    if not cxx:
        pytest.skip("no C++ compiler")
    prefix = pathlib.Path((ROOT / "build" / "highs-prefix.txt").read_text().strip())
    exe = tmp_path_factory.mktemp("highs") / "highs_patches"
    subprocess.run([cxx, "-O1", "-std=c++17", str(HERE / "highs_patches.cpp"),
                    "-I", str(prefix / "include" / "highs"), "-L", str(prefix / "lib"),
                    "-lhighs", "-lhighs_extras", "-lhighs", "-lz", "-lpthread", "-ldl", "-o", str(exe)],
                   check=True)

    def run(*args):
        done = subprocess.run([str(exe), *map(str, args)], capture_output=True, text=True, timeout=120)
        assert done.returncode == 0, f"the engine's run ended with {done.returncode}: {done.stderr[-2000:]}"
        facts = {"checks": {}, "after": [], "warnings": []}
        for line in done.stdout.splitlines():
            if hit := re.match(r"checks (.+) (\d+)$", line):
                facts["checks"][hit.group(1)] = int(hit.group(2))
            elif line.startswith("after "):
                facts["after"].append(line[6:])
            elif line.startswith("warning "):
                facts["warnings"].append(line[8:])
            else:
                key, _, value = line.partition(" ")
                facts[key] = value
        return facts
    return run


def window_rows(n, w):
    i = np.arange(n - w + 1)
    return sp.csr_matrix((np.ones(w * len(i)), (np.repeat(i, w), (i[:, None] + np.arange(w)).ravel())),
                         shape=(len(i), n))


def packing(m, n=3000):
    # x_i + x_{i+1} + x_{i+2} <= 1 and sum x <= 1, max sum x: every row a
    # clique, merged into the one row; short rows to enumerate.
    x = m.addMVar(n, vtype="B")
    m.update()
    m.addConstr(window_rows(n, 3) @ x <= 1)
    m.addConstr(x.sum() <= 1)
    m.setObjective(x.sum(), -1)


def covering(m, n=70_000):
    # One row of 70,000 binaries: its presolve, and the set-up's pass over
    # more than 65,536 nonzeros.
    x = m.addMVar(n, vtype="B")
    m.update()
    m.addConstr(x.sum() >= 1)
    m.setObjective(x.sum())


def equations(m, n=3000):
    # Equations sharing a continuous column: sparsification and the
    # aggregator; continuous columns of integral rows: implied integers.
    # x_i + x_{i+1} + x_{i+2} + z_i + z_0 = 2.
    rng = np.random.default_rng(5)
    x = m.addMVar(n, vtype="B")
    z = m.addMVar(n, ub=10)
    m.update()
    i = np.arange(n - 2)
    Z = sp.csr_matrix((np.ones(len(i)), (i, i)), shape=(len(i), n))
    Z = Z + sp.csr_matrix((np.ones(len(i)), (i, np.zeros_like(i))), shape=(len(i), n))
    m.addConstr(window_rows(n, 3) @ x + Z @ z == 2)
    m.setObjective(rng.uniform(-1, 1, n) @ x + rng.uniform(0, 1, n) @ z)


def knapsacks(m, n=60):
    # Integers in [0, 3] under five knapsack rows, max: a search of a few
    # hundred nodes (optimum 812).
    rng = np.random.default_rng(3)
    x = m.addMVar(n, vtype="I", ub=3)
    m.update()
    A = rng.integers(1, 30, (5, n))
    m.addConstr(A @ x <= A.sum(1) // 3)
    m.setObjective(rng.integers(1, 40, n) @ x, -1)


def knapsack_restarts(m, seed=0, n=70):
    # A 0/1 knapsack (weights 5..40, values 1..50, capacity 8n) on which the
    # engine restarts twice at its root, the second time with cuts in its
    # LP (optimum 1076, by dynamic programming).
    import random
    r = random.Random(seed)
    w = [r.randint(5, 40) for _ in range(n)]
    v = [r.randint(1, 50) for _ in range(n)]
    x = m.addMVar(n, vtype="B")
    m.update()
    m.addConstr(np.array(w) @ x <= 8 * n)
    m.setObjective(np.array(v) @ x, -1)


@pytest.fixture(scope="module")
def model_file(tmp_path_factory):
    folder = tmp_path_factory.mktemp("models")
    files = {}

    def get(build):
        if build not in files:
            env = Env(params={"OutputFlag": 0})
            m = Model(env=env)
            build(m)
            m.update()
            files[build] = folder / f"{build.__name__}.mps"
            m.write(str(files[build]))
            m.dispose()
            env.dispose()
        return files[build]
    return get


@pytest.mark.parametrize("phase, build, k", [
    ("Presolve start", covering, 1),     # before presolve copies the model
    ("Presolve set-up", covering, 2),    # the second check: inside the set-up
    ("Long row", covering, 1),
    ("Enumeration", packing, 3),
    ("Enumeration results", packing, 1),  # a row enumerated, its findings not yet added
    ("Probing set-up", packing, 1),
    ("Clique extraction", packing, 1),
    ("Clique merging", packing, 5),      # the fifth check of one merging
    ("Probing", packing, 1),
    ("Probing results", packing, 1),     # before applying what was found
    ("Dominated columns", packing, 1),
    ("Row and column hashes", covering, 1),
    ("Parallel rows and columns", packing, 1),
    ("Implied integers", equations, 1),
    ("Aggregator", equations, 1),
    ("Sparsify", equations, 1),
])
def test_each_presolve_phase_stops_at_the_interrupt(highs_run, model_file, phase, build, k):
    facts = highs_run(model_file(build), phase, k)
    assert facts["checks"].get(phase) == k, facts
    assert facts["status"] == "Interrupted by user", facts
    # The solve ended in presolve: no phase of the search was reached.
    assert not SEARCH_PHASES & (set(facts["checks"]) | set(facts["after"])), facts
    assert facts["nodes"] == "0"


@pytest.mark.parametrize("restart", [1, 2])
def test_a_stop_at_a_restart_ends_the_solve(highs_run, model_file, restart):
    # Interrupted at each of the first checks after the engine logs a
    # restart: the solve ends interrupted.  The set-up of the restart's
    # presolve took the stop and left its data structures unbuilt, and the
    # presolve, finished as if it had run to its end, moved the LP's cuts
    # to the cut pool through them (a segmentation fault at the second
    # restart, the one with cuts; Ctrl-C hit it in 1 of 1,000 solves).
    path = model_file(knapsack_restarts)
    whole = highs_run(path, "-", 0)
    assert whole["status"] == "Optimal" and float(whole["objective"]) == 1076, whole
    for k in range(1, 7):
        facts = highs_run(path, f"restart:{restart}", k)
        assert facts["status"] == "Interrupted by user", (k, facts)
        assert float(facts["dual_bound"]) >= 1076 - 1e-6, (k, facts)


def test_a_stopped_search_sets_its_dive_aside_with_a_valid_bound(highs_run, model_file):
    # Interrupted in the middle of its search, the engine sets its open
    # nodes aside at once on the stop ("Search"), as one node whose bound
    # is the least of theirs: the dual bound it reports stays a bound of
    # the optimum (a maximisation: not below it).
    path = model_file(knapsacks)
    whole = highs_run(path, "-", 0)
    assert whole["status"] == "Optimal"
    optimum = float(whole["objective"])
    facts = highs_run(path, "MIP check limits", 300)
    assert facts["status"] == "Interrupted by user", facts
    assert "Search" in facts["after"], facts
    assert int(facts["nodes"]) > 0
    assert float(facts["dual_bound"]) >= optimum - 1e-6 * abs(optimum), (facts, optimum)
    assert float(facts["objective"]) <= optimum + 1e-6 * abs(optimum)


def test_hash_table_shrinks_on_erase_without_growing_back_each_time(highs_run):
    # 300 keys whose home slots follow one another fit a table of 4,096
    # slots but not one of 2,048 (150 home slots, farther than the probe
    # limit): erasing 1,500 other keys tried the shrink at every erase
    # below a quarter full, and every try grew the table back, moving every
    # entry twice (1.3 million moves).  Now a failed try waits until the
    # entries have halved.
    facts = highs_run("--hash")
    assert facts["found"] == "1"
    assert int(facts["moves"]) <= 5 * int(facts["erased"]), facts


# The MILP of the library's test below as the library hands it to the engine
# when it solves the model first without its bounds of 1e11 and 1e12: rows
# r0 and r1 lifted (times 16 and 256) for their entries of 1.82e-10 and
# 9.48e-12.  Its optimum: x1 = -2 (r2 leaves x1 <= -1 for x2 >= 0, and -2
# gives r0 the most room), x2 = 0, x0 = 2, x3 at r0's end 8764800 / 2.912e-9,
# x4 large enough for r1.
LIFTED_RELAXATION = """\
Minimize
 obj: - x0 + x1 - 2 x2 - x3
Subject To
 r0: 1593600 x1 + 2.912e-09 x3 <= 5577600
 r1: 768 x0 + 27648000 x1 - 2.42688e-09 x4 <= -96768000
 r2: x1 + 3 x2 <= -1
 r3: - 2 x0 - x2 <= 0
Bounds
 -3 <= x0 <= 2
 -2 <= x1 <= 2
 0 <= x2 <= 3
General
 x0 x1 x2
End
"""

# A side of 5e9 in a row whose continuous entry is 1e-11: scaled to 1, the
# row's side became 3.4e20, which the LP relaxation's solver (whose infinite
# bound is 1e20, whatever the MIP's) refuses as a lower side.  z1 + z2 >=
# 5e9 (x adds at most 1e-11) and z1 - z2 <= 3e9: the least z1 + 2 z2 is at
# z1 = 4e9, z2 = 1e9.  Its values below 1e10 take it to HiGHS.
FAR_SIDE = """\
Minimize
 obj: z1 + 2 z2 + x
Subject To
 r0: 1e-11 x + z1 + z2 >= 5e9
 r1: z1 - z2 <= 3e9
Bounds
 0 <= x <= 1
 0 <= z1 <= 9e9
 0 <= z2 <= 9e9
General
 z1 z2
End
"""

# The options the library gives the engine for such models.
LIBRARY_OPTIONS = ("small_matrix_value=1e-12", "infinite_bound=inf", "infinite_cost=inf")


@pytest.mark.parametrize("text, optimum", [
    (LIFTED_RELAXATION, -8764800 / 2.912e-9 - 4),
    (FAR_SIDE, 6e9),
], ids=["lifted relaxation", "far side"])
@pytest.mark.parametrize("presolve", ["off", "on"])
def test_row_scaling_leaves_the_lp_relaxation_a_model_it_takes(highs_run, tmp_path, text, optimum, presolve):
    # Without presolve the first crashed the engine (its heuristics read
    # the solution of the empty LP), and the second ran its search without
    # an LP ("LP solved to unexpected status: Empty").
    path = tmp_path / "model.lp"
    path.write_text(text)
    facts = highs_run(path, "-", 0, f"presolve={presolve}", *LIBRARY_OPTIONS)
    assert not [w for w in facts["warnings"] if "unexpected status" in w or "ERROR" in w], facts
    assert facts["status"] == "Optimal", facts
    assert float(facts["objective"]) == pytest.approx(optimum, rel=1e-9)
    assert float(facts["dual_bound"]) == pytest.approx(optimum, rel=1e-9)


def test_a_model_the_lp_relaxation_refuses_ends_in_a_solve_error(highs_run, tmp_path):
    # An entry of 5e15, which the MIP takes under its large_matrix_value of
    # 1e16 and its LP relaxation's solver (1e15) does not: the solve ends
    # with an error as its root is set up (it crashed in the search).
    path = tmp_path / "model.lp"
    path.write_text(FAR_SIDE.replace("r0: 1e-11 x + z1", "r0: x + 5e15 z1"))
    facts = highs_run(path, "-", 0, "presolve=off", "large_matrix_value=1e16")
    assert facts["status"] == "Solve error", facts
    assert "ERROR:   The LP relaxation's solver refuses the model" in facts["warnings"], facts


CHILD = textwrap.dedent("""
    import sys, tavrixpy as tp
    from tavrixpy import XRV
    m = tp.Model(env=tp.Env(params={"OutputFlag": 0}))
    if sys.argv[1] == "tiny entries":
        x0 = m.addVar(-3, 2, vtype=XRV.INTEGER); x1 = m.addVar(-2, 2, vtype=XRV.INTEGER)
        x2 = m.addVar(0, 3, vtype=XRV.INTEGER); x3 = m.addVar(0, 1.89e11); x4 = m.addVar(0, 2.77e12)
        m.setObjective(-x0 + x1 - 2 * x2 - x3, XRV.MINIMIZE)
        m.addConstr(1.82e-10 * x3 + 99600 * x1 <= 348600)
        m.addConstr(-9.48e-12 * x4 + 108000 * x1 + 3 * x0 <= -378000)
        m.addConstr(x1 + 3 * x2 <= -1); m.addConstr(-2 * x0 - x2 <= 0)
    else:
        x = m.addVar(0, 1); z1 = m.addVar(0, 9e9, vtype=XRV.INTEGER); z2 = m.addVar(0, 9e9, vtype=XRV.INTEGER)
        m.setObjective(z1 + 2 * z2 + x, XRV.MINIMIZE)
        m.addConstr(1e-11 * x + z1 + z2 >= 5e9); m.addConstr(z1 - z2 <= 3e9)
    m.setParam("Presolve", int(sys.argv[2])); m.setParam("Threads", 1)
    m.optimize()
    print(m.Status, m.ObjVal if m.Status == XRV.OPTIMAL else "")
""")


@pytest.mark.parametrize("model, status, optimum", [
    # The library solves it first without its far bounds (1.89e11,
    # 2.77e12), on HiGHS, which crashed there without presolve (the model of
    # LIFTED_RELAXATION).  Infeasible: r2 leaves x1 <= -1 and x2 = 0, r3
    # then x0 >= 0, so that r1 asks 9.48e-12 x4 >= 108000 x1 + 3 x0 + 378000
    # >= 162000: x4 >= 1.7e16, beyond its bound.
    ("tiny entries", XRV.INFEASIBLE, None),
    # FAR_SIDE: SUBOPTIMAL 7e9 without presolve, from a search without LP.
    ("far side", XRV.OPTIMAL, 6e9),
])
@pytest.mark.parametrize("presolve", [0, -1])
def test_the_librarys_solve_of_models_whose_rows_the_engine_scales(model, status, optimum, presolve):
    # In a process of its own, so that a crash fails this test alone.
    done = subprocess.run([sys.executable, "-c", CHILD, model, str(presolve)], capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, f"ended with {done.returncode}: {done.stderr[-2000:]}"
    got = done.stdout.split()
    assert int(got[0]) == status, done.stdout
    if optimum is not None:
        assert float(got[1]) == pytest.approx(optimum, rel=1e-9)
