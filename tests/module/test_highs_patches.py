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

The hash table's fix (a shrink that grew straight back, tried again at every
erase) is checked through the moves of its entries."""
import pathlib
import re
import shutil
import subprocess

import numpy as np
import pytest
import scipy.sparse as sp

from tavrixpy import Env, Model

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]

# Phases of the search: none may come after an interrupt in presolve.
SEARCH_PHASES = {"Setup", "Feasibility jump", "LP", "MIP check limits", "Search"}


@pytest.fixture(scope="module")
def highs_run(tmp_path_factory):
    """Runs highs_patches.cpp, built against the library's HiGHS: the
    facts it prints, as a dict (checks: phase -> count; after: phases
    checked after the interrupt)."""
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
        out = subprocess.run([str(exe), *map(str, args)], check=True, capture_output=True,
                             text=True, timeout=120).stdout
        facts = {"checks": {}, "after": []}
        for line in out.splitlines():
            if hit := re.match(r"checks (.+) (\d+)$", line):
                facts["checks"][hit.group(1)] = int(hit.group(2))
            elif line.startswith("after "):
                facts["after"].append(line[6:])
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
