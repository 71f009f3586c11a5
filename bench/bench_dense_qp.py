"""A dense convex QP, against highspy solving the same QP.

Model: Markowitz over N assets, min x'Sx - 0.5 mu'x, sum x = 1,
0 <= x <= 0.05; S = F F'/8 + diag(U[0.01, 0.05]), F N(0, 0.3) N x 8, rounded
to multiples of 1e-3, plus 0.5 on its diagonal (positive definite); mu
U[0.02, 0.12]; seed 77.  N = 1000 and 2000 (half a million and two million
stored terms).
Sides (both on one thread):
  tavrixpy   Threads 1, no output: optimize, the model built and updated
             before the clock starts (its convexity test, the hand-over
             and HiGHS's QP solver inside);
  highspy    HiGHS 1.16: the columns, the row and the Hessian's lower
             triangle passed, then run, all on the clock.
Figures: call_s, status, objval.  Medians of REPEAT fresh processes.
Ratios: tavrixpy's call_s over highspy's (target 1.2).
"""
import time

import numpy as np

REPEAT = 3
SIZES = [1000, 2000]
MODELS = [f"markowitz-{n}" for n in SIZES]
CASES = [f"{model} {side}" for model in MODELS for side in ("tavrixpy", "highspy")]


def data(n):
    rng = np.random.default_rng(77)
    F = rng.normal(0, 0.3, (n, 8))
    S = np.round(F @ F.T / 8 + np.diag(rng.uniform(0.01, 0.05, n)), 3) + 0.5 * np.eye(n)
    return S, rng.uniform(0.02, 0.12, n)


def run_tavrixpy(n):
    import tavrixpy as tp
    S, mu = data(n)
    m = tp.Model(env=tp.Env(params={"OutputFlag": 0, "Threads": 1}))
    x = m.addMVar(n, ub=0.05)
    m.addConstr(x.sum() == 1)
    m.setObjective(x @ S @ x - 0.5 * mu @ x)
    m.update()
    t0 = time.perf_counter()
    m.optimize()
    return {"call_s": time.perf_counter() - t0, "status": m.Status, "objval": m.ObjVal}


def run_highspy(n):
    try:
        import highspy
    except ImportError:
        return {"skipped": "highspy not installed"}
    import scipy.sparse as sp
    S, mu = data(n)
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    h.setOptionValue("threads", 1)
    t0 = time.perf_counter()
    h.addVars(n, np.zeros(n), np.full(n, 0.05))
    h.changeColsCost(n, np.arange(n, dtype=np.int32), -0.5 * mu)
    h.addRow(1.0, 1.0, n, np.arange(n, dtype=np.int32), np.ones(n))
    Q = sp.csc_matrix(np.tril(2 * S))
    h.passHessian(n, Q.nnz, 1, Q.indptr.astype(np.int32), Q.indices.astype(np.int32), Q.data)
    h.run()
    return {"call_s": time.perf_counter() - t0, "status": h.modelStatusToString(h.getModelStatus()),
            "objval": h.getInfo().objective_function_value}


def run_case(case):
    model, side = case.split()
    n = int(model.partition("-")[2])
    return (run_highspy if side == "highspy" else run_tavrixpy)(n)


def ratios(results):
    from highs_peer import call_ratios
    return call_ratios(results, MODELS)
