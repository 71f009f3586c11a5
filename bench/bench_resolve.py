"""An LP solved again after one change, against highspy re-running its own object after the same change.

Model: a transport LP of S sources and S sinks (S * S columns, 2 S rows):
supplies uniform in [50, 150] (rows <=), demands at 95 % of supply (rows
>=), costs uniform in [1, 100] (seed 11).  After the first solve, K times:
one change, then a solve.  Changes (each step's column, row and value from
seed 99):
  cost     a column's cost times U[0.5, 1.5]
  bound    a column's upper bound set to U[5, 50]
  side     a demand row's side times U[0.95, 1.0]
  row      one row added: x_j + x_k <= U[20, 60] over two random columns
  nothing  no change
Sides:
  tavrixpy   default parameters, no output: the attribute written, then
             optimize (an LP solved again starts from the last basis);
  highspy    HiGHS 1.16 with the options the library gives the engine
             (bench/highs_peer.py): changeColCost / changeColBounds /
             changeRowBounds / addRow on the same Highs object, then run.
Figures: call_s (the K changes and solves), iters (simplex iterations in
all), objval (the last solve's).  Medians of REPEAT fresh processes.
Ratios: tavrixpy's call_s over highspy's (target 1.3).  S = 60 with
K = 100 (3,600 columns), S = 300 with K = 20 (90,000 columns).
"""
import time

import numpy as np
import scipy.sparse as sp

REPEAT = 3
KINDS = ["cost", "bound", "side", "row", "nothing"]
SIZES = {60: 100, 300: 20}
MODELS = [f"{kind}-{S}" for S in SIZES for kind in KINDS]
CASES = [f"{model} {side}" for model in MODELS for side in ("tavrixpy", "highspy")]


def data(S):
    rng = np.random.default_rng(11)
    sup = rng.uniform(50, 150, S)
    dem = rng.uniform(50, 150, S)
    dem *= 0.95 * sup.sum() / dem.sum()
    n = S * S
    j = np.arange(n)
    A = sp.csr_matrix((np.ones(2 * n), (np.r_[j // S, S + j % S], np.r_[j, j])), shape=(2 * S, n))
    return A, sup, dem, rng.uniform(1, 100, n)


def steps(kind, S, K, c, dem):
    """(column, other column, row, value) of each step."""
    rng = np.random.default_rng(99)
    n = S * S
    out = []
    for _ in range(K):
        j, k, i = int(rng.integers(n)), int(rng.integers(n)), int(rng.integers(S))
        if kind == "cost":
            v = float(c[j] * rng.uniform(0.5, 1.5))
        elif kind == "bound":
            v = float(rng.uniform(5, 50))
        elif kind == "side":
            v = float(dem[i] * rng.uniform(0.95, 1.0))
        else:
            v = float(rng.uniform(20, 60))
        out.append((j, k, i, v))
    return out


def run_tavrixpy(kind, S, K):
    import tavrixpy as tp
    A, sup, dem, c = data(S)
    m = tp.Model(env=tp.Env(params={"OutputFlag": 0}))
    x = m.addMVar(S * S, obj=c)
    m.addConstr(A[:S] @ x <= sup)
    demand = m.addConstr(A[S:] @ x >= dem).tolist()
    m.update()
    xs = x.tolist()
    m.optimize()
    iters = 0
    t0 = time.perf_counter()
    for j, k, i, v in steps(kind, S, K, c, dem):
        if kind == "cost":
            xs[j].Obj = v
        elif kind == "bound":
            xs[j].UB = v
        elif kind == "side":
            demand[i].RHS = v
        elif kind == "row":
            m.addLConstr(xs[j] + xs[k], "<", v)
        m.optimize()
        iters += int(m.IterCount)
    call = time.perf_counter() - t0
    return {"call_s": call, "iters": iters, "status": m.Status, "objval": m.ObjVal}


def run_highspy(kind, S, K):
    try:
        import highspy
    except ImportError:
        return {"skipped": "highspy not installed"}
    from highs_peer import library_options, set_options
    A, sup, dem, c = data(S)
    inf = highspy.kHighsInf
    n = S * S
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    set_options(h, library_options(output_flag=False))
    h.addVars(n, np.zeros(n), np.full(n, inf))
    h.changeColsCost(n, np.arange(n, dtype=np.int32), c)
    h.addRows(2 * S, np.r_[np.full(S, -inf), dem], np.r_[sup, np.full(S, inf)], A.nnz,
              A.indptr[:-1].astype(np.int32), A.indices.astype(np.int32), A.data)
    h.run()
    iters = 0
    t0 = time.perf_counter()
    for j, k, i, v in steps(kind, S, K, c, dem):
        if kind == "cost":
            h.changeColCost(j, v)
        elif kind == "bound":
            h.changeColBounds(j, 0.0, v)
        elif kind == "side":
            h.changeRowBounds(S + i, v, inf)
        elif kind == "row":
            cols = [j] if j == k else [j, k]
            h.addRow(-inf, v, len(cols), np.array(cols, dtype=np.int32), np.full(len(cols), 1.0 if j != k else 2.0))
        h.run()
        iters += int(h.getInfo().simplex_iteration_count)
    call = time.perf_counter() - t0
    return {"call_s": call, "iters": iters, "status": h.modelStatusToString(h.getModelStatus()),
            "objval": h.getInfo().objective_function_value}


def run_case(case):
    model, side = case.split()
    kind, _, size = model.partition("-")
    S = int(size)
    return (run_highspy if side == "highspy" else run_tavrixpy)(kind, S, SIZES[S])


def ratios(results):
    from highs_peer import call_ratios
    return call_ratios(results, MODELS)
