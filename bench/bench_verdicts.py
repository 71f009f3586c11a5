"""What the checks of an answer cost: models whose verdict the library
checks with more solves, solved by tavrixpy and by the engine alone through
its own Python module (highspy for HiGHS, pyscipopt for SCIP), the same
model handed to both.

Cases:
  gap-*        an infeasible generalised assignment MIP (40 items, 8
               agents, capacity half the average load, seed 32): its
               INFEASIBLE verdict is what is checked.
  portfolio-*  a mean-variance portfolio MIQP (N assets, binaries that
               switch each asset, at most K held, a return floor), with and
               without a free column `ret == mu @ x`: SCIP's route, where a
               column without a finite bound costs the boxes.
Figures: solve time (optimize / the engine's solve alone; the build is
outside), status and objective (both sides must agree).  Medians of three
fresh processes.  The ratio tavrixpy / engine is what the checks cost.
"""
import time

import numpy as np

REPEAT = 3
GAP = dict(items=40, agents=8, factor=0.5, seed=32)
PORTFOLIO = dict(n=20, k=6, seed=5)
CASES = ["gap-tavrixpy", "gap-highspy",
         "portfolio-tavrixpy", "portfolio-pyscipopt",
         "portfolio-free-tavrixpy", "portfolio-free-pyscipopt"]


def gap_data(items, agents, factor, seed):
    rng = np.random.default_rng(seed)
    w = rng.integers(5, 26, size=(agents, items)).astype(float)
    c = rng.integers(10, 51, size=(agents, items)).astype(float)
    cap = np.floor(factor * w.sum(axis=1) / agents)
    return c, w, cap


def run_gap_tavrixpy():
    import tavrixpy as tp
    c, w, cap = gap_data(**GAP)
    a, n = w.shape
    m = tp.Model("gap")
    m.Params.OutputFlag = 0
    x = m.addMVar((a, n), vtype="B")
    m.addConstr((w * x).sum(axis=1) <= cap)
    m.addConstr(x.sum(axis=0) == 1)
    m.setObjective((c * x).sum())
    t0 = time.perf_counter()
    m.optimize()
    r = {"solve_s": time.perf_counter() - t0, "status": m.Status}
    m.dispose()
    return r


def run_gap_highspy():
    import highspy
    c, w, cap = gap_data(**GAP)
    a, n = w.shape
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    lp = highspy.HighsLp()
    lp.num_col_, lp.num_row_ = a * n, a + n
    lp.col_cost_ = c.ravel()
    lp.col_lower_ = np.zeros(a * n)
    lp.col_upper_ = np.ones(a * n)
    lp.row_lower_ = np.concatenate([np.full(a, -highspy.kHighsInf), np.ones(n)])
    lp.row_upper_ = np.concatenate([cap, np.ones(n)])
    lp.integrality_ = [highspy.HighsVarType.kInteger] * (a * n)
    mat = lp.a_matrix_
    mat.format_ = highspy.MatrixFormat.kColwise
    start, index, value = [0], [], []
    for i in range(a):
        for j in range(n):
            index += [i, a + j]
            value += [w[i, j], 1.0]
            start.append(len(index))
    mat.start_, mat.index_, mat.value_ = start, index, value
    h.passModel(lp)
    t0 = time.perf_counter()
    h.run()
    return {"solve_s": time.perf_counter() - t0, "status": h.modelStatusToString(h.getModelStatus())}


def portfolio_data(n, k, seed):
    rng = np.random.default_rng(seed)
    f = rng.normal(size=(n, 3))
    cov = f @ f.T * 0.01 + np.diag(rng.uniform(0.01, 0.04, size=n))
    mu = rng.uniform(0.02, 0.15, size=n)
    return cov, mu, k, float(np.sort(mu)[-k:].mean() * 0.8)


def run_portfolio_tavrixpy(free):
    import tavrixpy as tp
    cov, mu, k, floor = portfolio_data(**PORTFOLIO)
    n = len(mu)
    m = tp.Model("portfolio")
    m.Params.OutputFlag = 0
    x = m.addMVar(n, ub=1.0)
    b = m.addMVar(n, vtype="B")
    m.addConstr(x.sum() == 1)
    m.addConstr(x <= b)
    m.addConstr(b.sum() <= k)
    if free:
        ret = m.addVar(lb=-tp.XRV.INFINITY)
        m.addConstr(ret == mu @ x)
        m.addConstr(ret >= floor)
    else:
        m.addConstr(mu @ x >= floor)
    m.setObjective(x @ cov @ x)
    t0 = time.perf_counter()
    m.optimize()
    r = {"solve_s": time.perf_counter() - t0, "status": m.Status, "objval": m.ObjVal}
    m.dispose()
    return r


def run_portfolio_pyscipopt(free):
    import pyscipopt as ps
    cov, mu, k, floor = portfolio_data(**PORTFOLIO)
    n = len(mu)
    m = ps.Model()
    m.hideOutput()
    x = [m.addVar(lb=0, ub=1) for _ in range(n)]
    b = [m.addVar(vtype="B") for _ in range(n)]
    t = m.addVar(lb=None)
    m.addCons(ps.quicksum(x) == 1)
    for i in range(n):
        m.addCons(x[i] <= b[i])
    m.addCons(ps.quicksum(b) <= k)
    if free:
        ret = m.addVar(lb=None)
        m.addCons(ret == ps.quicksum(mu[i] * x[i] for i in range(n)))
        m.addCons(ret >= floor)
    else:
        m.addCons(ps.quicksum(mu[i] * x[i] for i in range(n)) >= floor)
    m.addCons(ps.quicksum(cov[i, j] * x[i] * x[j] for i in range(n) for j in range(n)) <= t)
    m.setObjective(t)
    m.setParam("misc/usesymmetry", 0)
    t0 = time.perf_counter()
    m.optimize()
    return {"solve_s": time.perf_counter() - t0, "status": m.getStatus(), "objval": m.getObjVal()}


def run_case(case):
    if case == "gap-tavrixpy":
        return run_gap_tavrixpy()
    if case == "gap-highspy":
        return run_gap_highspy()
    free = "free" in case
    return run_portfolio_pyscipopt(free) if case.endswith("pyscipopt") else run_portfolio_tavrixpy(free)


def ratios(results):
    out = []
    for base, ref, goal in (("gap", "highspy", 1.3), ("portfolio", "pyscipopt", 1.05),
                            ("portfolio-free", "pyscipopt", 1.15)):
        ours, theirs = results.get(f"{base}-tavrixpy", {}), results.get(f"{base}-{ref}", {})
        if ours.get("solve_s") and theirs.get("solve_s"):
            out.append((f"{base}: tavrixpy / {ref} (goal <= {goal})", ours["solve_s"] / theirs["solve_s"]))
    return out
