"""Unbounded and infeasible LPs: what settling the verdict costs, tavrixpy against highspy.

An LP's UNBOUNDED is reported with a checked point and a checked ray, its
INFEASIBLE with a checked Farkas certificate or confirmed by a solve
without presolve; highspy reports the engine's word.  Families, each at
three sizes:
  unbounded-M=*     max c'x over A x <= b, x >= 0, M rows, 2M columns, 10
                    terms a row summing to 0 (the ones are a ray): presolve
                    calls it infeasible or unbounded.
  circulation-k=*   a k x k transport LP with return arcs, one pair a cycle
                    of negative cost: unbounded, called infeasible or
                    unbounded by the dual simplex after presolve.
  infeasible-k=*    a k x k transport LP with supplies 1 % short: presolve
                    reduces nothing, the dual simplex ends on a dual ray.
  reduced-k=*       the same with k redundant singleton rows: presolve
                    removes them, and the verdict comes from the reduced LP.
  presolve-k=*      the same with one column bounded below beyond its
                    supply: presolve finds the verdict.
Figures: solve time (optimize / passModel and run; the build is outside),
status and simplex iterations.  Medians of five fresh processes; the
ratio tavrixpy / highspy per case.  highspy is skipped where it is not
installed (`make bench` installs it).  Measure pinned to two cores:
`taskset -c 2,3 .venv/bin/python bench/run.py unbounded_lp`.
"""
import time

import numpy as np

REPEAT = 5
SIZES = {"unbounded": "M", "circulation": "k", "infeasible": "k", "reduced": "k", "presolve": "k"}
SCALE = {"unbounded": (200, 500, 1000), "circulation": (50, 100, 150), "infeasible": (100, 200, 300),
         "reduced": (100, 200, 300), "presolve": (100, 200, 300)}
MODELS = [f"{fam}-{SIZES[fam]}={n}" for fam in SIZES for n in SCALE[fam]]
CASES = [f"{model}-{side}" for model in MODELS for side in ("tavrixpy", "highspy")]


def ray_lp(m_rows, terms=10, seed=3):
    import scipy.sparse as sp
    rng = np.random.default_rng(seed)
    n = 2 * m_rows
    cols = np.sort(np.stack([rng.choice(n, terms, replace=False) for _ in range(m_rows)]), axis=1)
    vals = rng.uniform(-5, 5, size=(m_rows, terms))
    vals[:, -1] = 0
    vals[:, 0] -= vals.sum(axis=1)
    A = sp.csr_array((vals.ravel(), (np.repeat(np.arange(m_rows), terms), cols.ravel())), shape=(m_rows, n))
    inf = np.full(m_rows, -np.inf)
    return A, inf, rng.uniform(1, 10, m_rows), np.zeros(n), rng.uniform(1, 2, n), -1


def transport(k, seed, short):
    """Rows: k supplies (<=), k demands (>=); the demands scaled to `short`
    times the supplies."""
    import scipy.sparse as sp
    rng = np.random.default_rng(seed)
    sup, dem = rng.uniform(10, 20, k), rng.uniform(10, 20, k)
    dem *= sup.sum() / dem.sum() * short
    i, j = np.divmod(np.arange(k * k), k)
    A = sp.csr_array((np.ones(2 * k * k), (np.concatenate([i, k + j]), np.tile(np.arange(k * k), 2))),
                     shape=(2 * k, k * k))
    lo = np.concatenate([np.full(k, -np.inf), dem])
    up = np.concatenate([sup, np.full(k, np.inf)])
    return A, lo, up, np.zeros(k * k), rng.uniform(1, 10, k * k), 1


def circulation(k, seed=7):
    import scipy.sparse as sp
    A, lo, up, lb, cost, sense = transport(k, seed, 0.99)
    back_cost = np.random.default_rng(seed + 1).uniform(1, 10, k * k)
    back_cost[k - 1] = -cost[k - 1] - 0.5   # the arc back from sink k-1 to source 0
    return sp.csr_array(sp.hstack([A, -A])), lo, up, np.zeros(2 * k * k), np.concatenate([cost, back_cost]), sense


def lp_data(model):
    """(A, row lower, row upper, column lower, cost, sense 1 min / -1 max);
    columns have no upper bound."""
    import scipy.sparse as sp
    fam, size = model.split("-")
    n = int(size.split("=")[1])
    if fam == "unbounded":
        return ray_lp(n)
    if fam == "circulation":
        return circulation(n)
    A, lo, up, lb, c, sense = transport(n, 5, 1.01)
    if fam == "reduced":
        single = sp.csr_array((np.ones(n), (np.arange(n), np.arange(n) * (n + 1))), shape=(n, n * n))
        A = sp.csr_array(sp.vstack([A, single]))
        lo, up = np.concatenate([lo, np.full(n, -np.inf)]), np.concatenate([up, np.full(n, 1e3)])
    elif fam == "presolve":
        lb = lb.copy()
        lb[0] = 1e3
    return A, lo, up, lb, c, sense


def run_tavrixpy(model):
    import scipy.sparse as sp
    import tavrixpy as tp
    A, lo, up, lb, c, sense = lp_data(model)
    m = tp.Model()
    m.Params.OutputFlag = 0
    x = m.addMVar(A.shape[1], lb=lb)
    A = sp.csr_matrix(A)
    le, ge = np.flatnonzero(np.isfinite(up)), np.flatnonzero(np.isfinite(lo))
    if le.size:
        m.addConstr(A[le] @ x <= up[le])
    if ge.size:
        m.addConstr(A[ge] @ x >= lo[ge])
    m.setObjective(c @ x, tp.XRV.MINIMIZE if sense > 0 else tp.XRV.MAXIMIZE)
    t0 = time.perf_counter()
    m.optimize()
    r = {"solve_s": time.perf_counter() - t0, "status": m.Status, "iters": m.IterCount}
    m.dispose()
    return r


def run_highspy(model):
    try:
        import highspy
    except ImportError:
        return {"skipped": "highspy not installed"}
    A, lo, up, lb, c, sense = lp_data(model)
    inf = highspy.kHighsInf
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    lp = highspy.HighsLp()
    lp.num_row_, lp.num_col_ = A.shape
    lp.sense_ = highspy.ObjSense.kMinimize if sense > 0 else highspy.ObjSense.kMaximize
    lp.col_cost_ = c
    lp.col_lower_, lp.col_upper_ = lb, np.full(A.shape[1], inf)
    lp.row_lower_, lp.row_upper_ = np.nan_to_num(lo, neginf=-inf), np.nan_to_num(up, posinf=inf)
    a = lp.a_matrix_
    a.format_ = highspy.MatrixFormat.kRowwise
    a.num_row_, a.num_col_ = A.shape
    a.start_, a.index_, a.value_ = A.indptr.astype(np.int32), A.indices.astype(np.int32), A.data
    t0 = time.perf_counter()
    h.passModel(lp)
    h.run()
    return {"solve_s": time.perf_counter() - t0, "status": h.modelStatusToString(h.getModelStatus()),
            "iters": h.getInfo().simplex_iteration_count}


def run_case(case):
    model, side = case.rsplit("-", 1)
    return run_tavrixpy(model) if side == "tavrixpy" else run_highspy(model)


def ratios(results):
    out = []
    for model in MODELS:
        ours, theirs = results.get(f"{model}-tavrixpy", {}), results.get(f"{model}-highspy", {})
        if ours.get("solve_s") and theirs.get("solve_s"):
            out.append((f"{model}: tavrixpy / highspy (goal <= 2)", ours["solve_s"] / theirs["solve_s"]))
    return out
