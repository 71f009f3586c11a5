"""Knapsack MIP: a seeded 10x50 multi-dimensional knapsack, solved by tavrixpy and by highspy.

Fifty binaries, ten capacity rows (weights uniform in 1..1000, each
capacity half its row's total), profits tied to the weights (the mean
weight of the item plus a uniform 0..500): a small model on which the
branch-and-bound itself is what takes the time.  Both sides get the same
arrays, no output, the engine's default gap (1e-4) and threads; highspy is
the registry's binary wheel of the HiGHS version the library pins.  Figures:
solve time (optimize / run alone; the build is negligible), nodes and the
optimum (both must agree).  Medians of three fresh processes.  Run it
under `taskset -c 0,1` too: on two allowed CPUs both sides must use two
workers by default.
"""
import time

import numpy as np

REPEAT = 3
SEED = 7
ROWS, COLS = 10, 50
CASES = ["tavrixpy", "highspy"]


def knapsack(seed=SEED, m=ROWS, n=COLS):
    """(profits, weights, capacities) of a multi-dimensional knapsack."""
    rng = np.random.default_rng(seed)
    w = rng.integers(1, 1001, size=(m, n)).astype(float)
    cap = np.floor(0.5 * w.sum(axis=1))
    p = np.floor(w.mean(axis=0) + rng.integers(0, 501, size=n))
    return p, w, cap


def run_tavrixpy():
    import tavrixpy as tp

    p, w, cap = knapsack()
    m = tp.Model("knapsack")
    m.Params.OutputFlag = 0
    x = m.addMVar(COLS, vtype="B")
    m.addConstr(w @ x <= cap)
    m.setObjective(p @ x, tp.XRV.MAXIMIZE)
    t0 = time.perf_counter()
    m.optimize()
    r = {"solve_s": time.perf_counter() - t0, "nodes": m.NodeCount, "objval": m.ObjVal,
         "status": m.Status}
    m.dispose()
    return r


def run_highspy():
    try:
        import highspy
    except ImportError:
        return {"skipped": "highspy not installed"}
    p, w, cap = knapsack()
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    lp = highspy.HighsLp()
    lp.num_col_, lp.num_row_ = COLS, ROWS
    lp.sense_ = highspy.ObjSense.kMaximize
    lp.col_cost_ = p
    lp.col_lower_ = np.zeros(COLS)
    lp.col_upper_ = np.ones(COLS)
    lp.row_lower_ = np.full(ROWS, -highspy.kHighsInf)
    lp.row_upper_ = cap
    lp.integrality_ = [highspy.HighsVarType.kInteger] * COLS
    a = lp.a_matrix_
    a.format_ = highspy.MatrixFormat.kColwise
    a.start_ = np.arange(0, ROWS * COLS + 1, ROWS, dtype=np.int32)
    a.index_ = np.tile(np.arange(ROWS, dtype=np.int32), COLS)
    a.value_ = w.T.ravel()
    h.passModel(lp)
    t0 = time.perf_counter()
    h.run()
    info = h.getInfo()
    return {"solve_s": time.perf_counter() - t0, "nodes": info.mip_node_count,
            "objval": info.objective_function_value, "status": h.modelStatusToString(h.getModelStatus()),
            "version": highspy.Highs().version()}


def run_case(case):
    return run_highspy() if case == "highspy" else run_tavrixpy()


def ratios(results):
    ours, theirs = results.get("tavrixpy", {}), results.get("highspy", {})
    if ours.get("solve_s") and theirs.get("solve_s"):
        return [("solve time tavrixpy / highspy (goal <= 1.3)", ours["solve_s"] / theirs["solve_s"])]
    return []
