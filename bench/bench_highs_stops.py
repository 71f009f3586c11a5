"""Stops in HiGHS's long phases: the time limit and terminate() on models whose MIP solve spent seconds to minutes past them.

Each case solves one model on HiGHS's route with TimeLimit 10, or with
terminate() from another thread at a given moment (LIMIT still 10), and
reports when optimize() returned: `over_s` is how far past the limit (the
time limit's cases) and `late_s` how long after terminate() (its cases).
Both stay within 1.5 s; `ok` says whether they did.  Models:
  packing-N   x_i + x_{i+1} + x_{i+2} <= 1 and sum x <= 1 over N binaries,
              max sum x (clique merging, quadratic in N)
  orand-N     an OR over half of N binaries and an AND over the other half,
              sum b >= 1 (a million cliques from probing)
  or-N        r = or(b), sum b >= 1, min r + sum b (presolve's set-up and
              rows of N entries; at 3x10^5 the enumeration ends at about
              the limit, and what it found is left unapplied)
  max-N       z = max(x_1..x_N), z <= 0.5, max z (6 N rows and N binaries
              in its form; the form's writer and presolve's set-up; 7 s
              in, the engine checks the model as its run starts, and the
              MIP solver sets up its data)
  pwl-N       N piecewise-linear constraints y_k = f_k(x) of one column x,
              f_k non-convex with 4 pieces (presolve's completion)
  mixed7      a MILP of 7 columns with costs from 7e-8 to 4e7, MIPGap 1e-9
              (a dive of 30,000 levels set aside on the stop)
  cover-N     sum x >= 1 over N binaries with costs in [1, 2] (parallel
              columns, each compared with every other)
  ...@T       terminate() T seconds into optimize()
One process per case (the runner's); the figures are the engine's and the
machine's: measure on a quiet core.
"""
import threading
import time

import numpy as np
import scipy.sparse as sp

LIMIT = 10.0
TARGET = 1.5

CASES = ["packing-30000", "packing-100000", "packing-100000@3", "orand-100000", "orand-1000000",
         "orand-1000000@3", "or-300000", "or-1000000", "or-1000000@2", "or-1000000@4", "max-2000000",
         "max-2000000@2", "max-2000000@7", "pwl-100000", "pwl-100000@5", "mixed7", "mixed7@5", "cover-70000",
         "cover-70000@3"]


def build(tp, name):
    kind, _, size = name.partition("-")
    n = int(size) if size else 0
    m = tp.Model(env=tp.Env(params={"OutputFlag": 0}))
    if kind == "packing":
        x = m.addMVar(n, vtype="B")
        m.update()
        i = np.arange(n - 2)
        A = sp.csr_matrix((np.ones(3 * len(i)), (np.repeat(i, 3), (i[:, None] + np.arange(3)).ravel())),
                          shape=(len(i), n))
        m.addConstr(A @ x <= 1)
        m.addConstr(x.sum() <= 1)
        m.setObjective(x.sum(), -1)
    elif kind in ("orand", "or"):
        b = m.addMVar(n, vtype="B")
        r = m.addVar(vtype="B")
        r2 = m.addVar(vtype="B")
        m.update()
        bl = b.tolist()
        m.addConstr(b.sum() >= 1)
        if kind == "orand":
            m.addGenConstrOr(r, bl[:n // 2])
            m.addGenConstrAnd(r2, bl[n // 2:])
            m.setObjective(r + r2 + b.sum())
        else:
            m.addGenConstrOr(r, bl)
            m.setObjective(r + b.sum())
    elif kind == "max":
        x = m.addMVar(n, ub=1.0)
        z = m.addVar(lb=-1, ub=1)
        m.update()
        m.addGenConstrMax(z, x.tolist())
        m.addConstr(z <= 0.5)
        m.setObjective(z, -1)
    elif kind == "pwl":
        rng = np.random.default_rng(5)
        x = m.addVar(lb=0, ub=10)
        y = m.addMVar(n, lb=-1e3, ub=1e3)
        m.update()
        xs = [0.0, 2.5, 5.0, 7.5, 10.0]
        ys = rng.uniform(-5, 5, (n, 5)).tolist()
        for k, yk in enumerate(y.tolist()):
            m.addGenConstrPWL(x, yk, xs, ys[k])
        m.setObjective(y.sum() - x)
    elif kind == "mixed7":
        lb = [0.0, 0.0, 0.0, 0.0, 0.0, -2930.0, -1800000.0]
        ub = [332000.0, 619000.0, 82200.0, 43000.0, 9790.0, 2930.0, 1800000.0]
        vt = ["I"] * 4 + ["C"] + ["I"] * 2
        x = [m.addVar(lb=lb[j], ub=ub[j], vtype=vt[j]) for j in range(7)]
        m.addConstr(-0.0112 * x[0] + 0.000328 * x[4] + 0.00868 * x[6] == 7.0)
        m.addConstr(3.0 * x[0] + 0.937 * x[2] + 0.0109 * x[4] >= 8.0)
        m.addConstr(-1.0 * x[1] - 8450.0 * x[2] + 2.0 * x[3] <= 6.0)
        m.setObjective(tp.LinExpr([7.41e-08, -40500000.0, 1.61e-07, -0.00049, 4.04, 11.3, -6.38e-07], x), -1)
        m.Params.MIPGap = 1e-9
        m.Params.Threads = 1
    elif kind == "cover":
        rng = np.random.default_rng(1)
        x = m.addMVar(n, vtype="B")
        m.update()
        m.addConstr(x.sum() >= 1)
        m.setObjective(rng.uniform(1, 2, n) @ x)
    m.Params.TimeLimit = LIMIT
    m.update()
    return m


def run_case(name):
    import gc

    import tavrixpy as tp

    model, _, at = name.partition("@")
    m = build(tp, model)
    gc.collect()  # the build's garbage is not the solve's
    asked = []
    if at:
        timer = threading.Timer(float(at), lambda: (asked.append(time.perf_counter()), m.terminate()))
        timer.start()
    t = time.perf_counter()
    m.optimize()
    end = time.perf_counter()
    r = {"solve_s": end - t, "status": m.Status}
    if at:
        r["late_s"] = end - asked[0] if asked else None
        r["ok"] = bool(asked) and end - asked[0] <= TARGET
    else:
        r["over_s"] = max(0.0, end - t - LIMIT)
        r["ok"] = end - t - LIMIT <= TARGET
    return r
