"""Ordinary models against the engines alone: one engine run, the engine's status, about the engine's time.

Ordinary: entries, costs and bounds within about 1e-3..1e6, no far bounds,
no tiny entries: what most users solve.  On these every safeguard of the
library should cost nothing measurable; each model is solved by tavrixpy at
its defaults and by the engine it goes to, called directly.
Models:
  row-100000      an LP: min c x with sum x = 1 over 100,000 columns in
                  [0, 1], c integer in [1, 99] (seed 3): one long row
  rows10-100000   an LP: ten rows a_i x >= 100,000 over 100,000 columns
                  in [0, 1], a integer in [1, 9], c integer in [1, 99]
                  (seed 4): ten long rows
  transport-120,  transport MIPs with integer flows: S sources and S sinks,
  transport-200   supplies and demands uniform in [50, 150], demand at 95 %
                  of supply, costs uniform in [1, 100] (seeds 5, 6)
  4node, egout,   public MIPs as published (bench/data: 4node.cor from
  enigma          SCIP's check/instances/Stochastic, optimum 481.2;
                  egout 568.1007; enigma 0).  3625 is not in the tree.
  egout@1e-3,     public MIPs with the objective constant that puts the
  2446@1e-3,      optimum at 1e-3 (bench/data/issue-2446.mps, optimum
  3015@1e-3       -785.3552363097258; tests/data/instances/3015.mps,
                  -1407973.6794170393, 78 semi-continuous columns);
                  highspy gets the objective at the scale that fits
                  (FITTING_SCALE: egout 2^14, issue-2446 2^4, 3015 2^3)
  portfolio-20    a convex MIQP: 20 assets, at most 5 held, a free return
                  column ret = mu x >= the 10th largest mu, min x' S x,
                  MIPGap 1e-4 (seed 2)
  lattice-30      30 convex MIQPs min sum w (x - p)^2 over 3 integer and
                  3 continuous columns in [-5, 5], optimum 0 at p inside
                  three rows (seeds 9500..9529): figures summed, `optimal`
                  counts the OPTIMAL answers
  lazycover       a set cover of 150 rows and 600 binaries (density 0.05,
                  costs integer in [1, 19], seed 7) solved with
                  LazyConstraints 1 and a callback that adds nothing
Sides:
  tavrixpy   default parameters, its log to a file only; `runs` counts
             its engine runs (1 + the log's "solving again");
  highspy    HiGHS 1.16 through its own module with the options the
             library gives the engine (bench/highs_peer.py), for the LPs,
             MILPs and public MIPs;
  pyscipopt  SCIP 10 through pyscipopt 6.3 at its defaults with
             limits/gap 1e-4, for the MIQPs (the quadratic objective
             through an epigraph column, as SCIP takes it) and the lazy
             cover (a constraint handler whose check and enforcement
             accept every point, dual reductions off: it may be the one to
             cut a point off, as the library's lazy route assumes).
Figures: call_s (optimize, or the peer's run), status, objective, nodes,
runs.  Medians of REPEAT fresh processes.  Ratios: tavrixpy's call_s over
the peer's, per model (targets: 1.1 for the LPs and MILPs as published,
1.5 at 1e-3, 1.15 for the portfolio, 1.3 for the lazy cover).  Run
pinned to two cores for steady figures: `taskset -c 2,3 .venv/bin/python
bench/run.py ordinary`.
"""
import math
import os
import re
import tempfile
import time

import numpy as np

from highs_peer import library_options, set_options, timed_run

HERE = os.path.dirname(os.path.abspath(__file__))
REPEAT = 3
DATA = os.path.join(HERE, "data")
FILES = {"4node": os.path.join(DATA, "4node.cor.mps"), "egout": os.path.join(DATA, "egout.mps"),
         "enigma": os.path.join(DATA, "enigma.mps"), "2446": os.path.join(DATA, "issue-2446.mps"),
         "3015": os.path.join(HERE, "..", "tests", "data", "instances", "3015.mps")}
# Optima as published (egout, issue-2446, 3015: by highspy or pyscipopt at
# gaps 0), and the power of two that fits each at 1e-3 (the library's log:
# "the objective times ...").
OPTIMUM = {"egout": 568.1007000000001, "2446": -785.3552363097258, "3015": -1407973.6794170393}
FITTING_SCALE = {"egout": 16384, "2446": 16, "3015": 8}
TARGET = 1e-3
PEER = {"row-100000": "highspy", "rows10-100000": "highspy", "transport-120": "highspy",
        "transport-200": "highspy", "4node": "highspy", "egout": "highspy", "enigma": "highspy",
        "egout@1e-3": "highspy", "2446@1e-3": "highspy", "3015@1e-3": "highspy", "portfolio-20": "pyscipopt",
        "lattice-30": "pyscipopt", "lazycover": "pyscipopt"}
MODELS = list(PEER)
CASES = [f"{model} {side}" for model in MODELS for side in ("tavrixpy", PEER[model])]


# ---- the models' data (numpy), the same for both sides ---------------------------------------

def one_row(n, seed):
    import scipy.sparse as sp
    rng = np.random.default_rng(seed)
    return sp.csr_matrix(np.ones((1, n))), np.array([1.0]), np.array([1.0]), rng.integers(1, 100, n).astype(float)


def ten_rows(n, seed):
    import scipy.sparse as sp
    rng = np.random.default_rng(seed)
    return (sp.csr_matrix(rng.integers(1, 10, (10, n)).astype(float)), np.full(10, float(n)), np.full(10, np.inf),
            rng.integers(1, 100, n).astype(float))


def transport(S, seed):
    import scipy.sparse as sp
    rng = np.random.default_rng(seed)
    sup, dem = rng.uniform(50, 150, S), rng.uniform(50, 150, S)
    dem *= 0.95 * sup.sum() / dem.sum()
    n = S * S
    j = np.arange(n)
    A = sp.csr_matrix((np.ones(2 * n), (np.r_[j // S, S + j % S], np.r_[j, j])), shape=(2 * S, n))
    return A, np.r_[np.full(S, -np.inf), dem], np.r_[sup, np.full(S, np.inf)], rng.uniform(1, 100, n)


def portfolio(n, seed):
    rng = np.random.default_rng(seed)
    B = rng.normal(0, 0.3, (n, 5))
    return B @ B.T + np.diag(0.02 + 0.05 * rng.random(n)), 0.02 + 0.1 * rng.random(n)


def lattice(seed):
    rng = np.random.default_rng(seed)
    a = rng.integers(-3, 4, 3).astype(float)
    b = np.round(rng.uniform(-2, 2, 3), 3)
    p = np.r_[a, b]
    A = rng.integers(-2, 3, (3, 6)).astype(float)
    return A, A @ p + np.round(rng.uniform(0, 1.5, 3), 2), np.round(rng.uniform(0.5, 3, 6), 2), p


def cover(m, n, seed):
    rng = np.random.default_rng(seed)
    A = (rng.random((m, n)) < 0.05).astype(float)
    for i in range(m):
        A[i, rng.integers(n)] = 1.0
    return A, rng.integers(1, 20, n).astype(float)


def linear_data(model):
    """(A, row lower sides, row upper sides, costs, integer, column upper bound)."""
    kind, size = model.split("-")
    if kind == "row":
        return (*one_row(int(size), 3), False, 1.0)
    if kind == "rows10":
        return (*ten_rows(int(size), 4), False, 1.0)
    return (*transport(int(size), 5 if size == "120" else 6), True, np.inf)


LATTICE = range(9500, 9530)
LAZY_COVER = (150, 600, 7)


# ---- tavrixpy -------------------------------------------------------------------------------

def tavrixpy_model(tp, log):
    return tp.Model(env=tp.Env(params={"OutputFlag": 1, "LogToConsole": 0, "LogFile": log}))


def figures(m, call, log):
    text = open(log).read()
    # (NodeCount is a MIP's attribute.)
    return {"call_s": call, "status": m.Status, "objval": m.ObjVal if m.SolCount else None,
            "nodes": m.NodeCount if m.IsMIP else 0, "runs": 1 + text.count("solving again")}


def timed_optimize(m, cb=None):
    m.update()
    t0 = time.perf_counter()
    m.optimize(cb) if cb else m.optimize()
    return time.perf_counter() - t0


def run_tavrixpy(model):
    import tavrixpy as tp
    from tavrixpy import XRV
    log = tempfile.mktemp(suffix=".log")
    try:
        name, _, at = model.partition("@")
        if name in FILES:
            m = tp.read(FILES[name], env=tp.Env(params={"OutputFlag": 1, "LogToConsole": 0, "LogFile": log}))
            if at:
                m.ObjCon = m.ObjCon - OPTIMUM[name] + TARGET
            return figures(m, timed_optimize(m), log)
        if model == "portfolio-20":
            S, mu = portfolio(20, 2)
            m = tavrixpy_model(tp, log)
            x, z, ret = m.addMVar(20, ub=1.0), m.addMVar(20, vtype=XRV.BINARY), m.addVar(lb=-XRV.INFINITY)
            m.addConstr(x.sum() == 1)
            m.addConstr(ret == mu @ x)
            m.addConstr(ret >= np.sort(mu)[-10])
            m.addConstr(z.sum() <= 5)
            m.addConstr(x <= z)
            m.setObjective(x @ S @ x)
            return figures(m, timed_optimize(m), log)
        if model == "lattice-30":
            total = {"call_s": 0.0, "optimal": 0, "objval": 0.0, "nodes": 0.0, "runs": 0}
            for seed in LATTICE:
                A, rhs, w, p = lattice(seed)
                m = tavrixpy_model(tp, log)
                x = [m.addVar(lb=-5, ub=5, vtype=XRV.INTEGER if i < 3 else XRV.CONTINUOUS) for i in range(6)]
                for r in range(3):
                    m.addConstr(tp.quicksum(float(A[r, j]) * x[j] for j in range(6)) <= float(rhs[r]))
                m.setObjective(tp.quicksum(float(w[j]) * (x[j] - float(p[j])) * (x[j] - float(p[j])) for j in range(6)))
                f = figures(m, timed_optimize(m), log)
                total["call_s"] += f["call_s"]
                total["optimal"] += f["status"] == XRV.OPTIMAL
                total["objval"] = max(total["objval"], abs(f["objval"]) if f["objval"] is not None else math.inf)
                total["nodes"] += f["nodes"]
                total["runs"] += f["runs"]
                m.dispose()
                open(log, "w").close()
            return total
        if model == "lazycover":
            A, c = cover(*LAZY_COVER)
            m = tavrixpy_model(tp, log)
            m.Params.LazyConstraints = 1
            x = m.addMVar(A.shape[1], vtype=XRV.BINARY, obj=c)
            m.addConstr(A @ x >= np.ones(A.shape[0]))
            return figures(m, timed_optimize(m, lambda model_, where: None), log)
        m = tavrixpy_model(tp, log)
        tavrixpy_arrays(m, *linear_data(model))
        return figures(m, timed_optimize(m), log)
    finally:
        if os.path.exists(log):
            os.unlink(log)


def tavrixpy_arrays(m, A, lo, up, c, integer, ub):
    """min c x over lo <= A x <= up, x in [0, ub] (integer where asked), on
    the model m."""
    from tavrixpy import XRV
    x = m.addMVar(A.shape[1], ub=ub, obj=c, vtype=XRV.INTEGER if integer else XRV.CONTINUOUS)
    fin_lo, fin_up = np.isfinite(lo), np.isfinite(up)
    eq = fin_lo & fin_up & (lo == up)
    if eq.any():
        m.addConstr(A[eq] @ x == lo[eq])
    if (fin_lo & ~eq).any():
        m.addConstr(A[fin_lo & ~eq] @ x >= lo[fin_lo & ~eq])
    if (fin_up & ~eq).any():
        m.addConstr(A[fin_up & ~eq] @ x <= up[fin_up & ~eq])


# ---- the engines alone ----------------------------------------------------------------------

def run_highspy(model):
    try:
        import highspy
    except ImportError:
        return {"skipped": "highspy not installed"}
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    name, _, at = model.partition("@")
    if name in FILES:
        if h.readModel(FILES[name]) == highspy.HighsStatus.kError:
            # 4node.cor's RHS section names its vector on the header line:
            # fixed-format MPS.
            h.setOptionValue("mps_parser_type_free", False)
            h.readModel(FILES[name])
        if at:
            h.changeObjectiveOffset(h.getLp().offset_ - OPTIMUM[name] + TARGET)
            set_options(h, library_options(mip_abs_gap=1e-10 * FITTING_SCALE[name],
                                           user_objective_scale=int(math.log2(FITTING_SCALE[name]))))
        else:
            set_options(h, library_options())
        return timed_run(h)
    set_options(h, library_options())
    highspy_arrays(h, *linear_data(model))
    return timed_run(h)


def highspy_arrays(h, A, lo, up, c, integer, ub):
    """The model of tavrixpy_arrays passed to the Highs object h."""
    import highspy
    import scipy.sparse as sp
    inf = highspy.kHighsInf
    n = A.shape[1]
    h.addVars(n, np.zeros(n), np.full(n, ub if np.isfinite(ub) else inf))
    h.changeColsCost(n, np.arange(n, dtype=np.int32), c)
    if integer:
        h.changeColsIntegrality(n, np.arange(n, dtype=np.int32), np.array([highspy.HighsVarType.kInteger] * n))
    A = sp.csr_matrix(A)
    h.addRows(A.shape[0], np.where(np.isfinite(lo), lo, -inf), np.where(np.isfinite(up), up, inf), A.nnz,
              A.indptr[:-1].astype(np.int32), A.indices.astype(np.int32), A.data)


def scip_figures(m, call):
    return {"call_s": call, "status": m.getStatus(), "objval": m.getObjVal() if m.getNSols() else None,
            "nodes": m.getNNodes()}


def run_pyscipopt(model):
    import pyscipopt as ps
    if model == "lattice-30":
        total = {"call_s": 0.0, "optimal": 0, "objval": 0.0, "nodes": 0}
        for seed in LATTICE:
            A, rhs, w, p = lattice(seed)
            m = ps.Model()
            m.hideOutput()
            m.setParam("limits/gap", 1e-4)
            x = [m.addVar(lb=-5, ub=5, vtype="I" if i < 3 else "C") for i in range(6)]
            for r in range(3):
                m.addCons(ps.quicksum(float(A[r, j]) * x[j] for j in range(6)) <= float(rhs[r]))
            t = m.addVar(lb=None, ub=None)
            m.addCons(ps.quicksum(float(w[j]) * (x[j] - float(p[j])) * (x[j] - float(p[j])) for j in range(6)) <= t)
            m.setObjective(t)
            t0 = time.perf_counter()
            m.optimize()
            f = scip_figures(m, time.perf_counter() - t0)
            total["call_s"] += f["call_s"]
            total["optimal"] += f["status"] == "optimal"
            total["objval"] = max(total["objval"], abs(f["objval"]) if f["objval"] is not None else math.inf)
            total["nodes"] += f["nodes"]
        return total
    m = ps.Model()
    m.hideOutput()
    m.setParam("limits/gap", 1e-4)
    if model == "portfolio-20":
        S, mu = portfolio(20, 2)
        n = len(mu)
        x = [m.addVar(lb=0, ub=1) for _ in range(n)]
        z = [m.addVar(vtype="B") for _ in range(n)]
        ret = m.addVar(lb=None, ub=None)
        m.addCons(ps.quicksum(x) == 1)
        m.addCons(ret == ps.quicksum(float(mu[i]) * x[i] for i in range(n)))
        m.addCons(ret >= float(np.sort(mu)[-10]))
        m.addCons(ps.quicksum(z) <= 5)
        for i in range(n):
            m.addCons(x[i] <= z[i])
        t = m.addVar(lb=None, ub=None)
        m.addCons(ps.quicksum(float(S[i, j]) * x[i] * x[j] for i in range(n) for j in range(n)) <= t)
        m.setObjective(t)
    else:
        A, c = cover(*LAZY_COVER)

        class Nothing(ps.Conshdlr):
            def conscheck(self, constraints, solution, checkintegrality, checklprows, printreason, completely):
                return {"result": ps.SCIP_RESULT.FEASIBLE}

            def consenfolp(self, constraints, nusefulconss, solinfeasible):
                return {"result": ps.SCIP_RESULT.FEASIBLE}

            def consenfops(self, constraints, nusefulconss, solinfeasible, objinfeasible):
                return {"result": ps.SCIP_RESULT.FEASIBLE}

            def conslock(self, constraint, locktype, nlockspos, nlocksneg):
                pass

        x = [m.addVar(vtype="B", obj=float(c[j])) for j in range(A.shape[1])]
        for i in range(A.shape[0]):
            m.addCons(ps.quicksum(x[j] for j in np.flatnonzero(A[i])) >= 1)
        m.includeConshdlr(Nothing(), "nothing", "accepts every point", chckpriority=-10, enfopriority=-10,
                          needscons=False)
        m.setParam("misc/allowstrongdualreds", False)
        m.setParam("misc/allowweakdualreds", False)
    t0 = time.perf_counter()
    m.optimize()
    return scip_figures(m, time.perf_counter() - t0)


def run_case(case):
    model, side = case.split()
    if side == "highspy":
        return run_highspy(model)
    if side == "pyscipopt":
        return run_pyscipopt(model)
    return run_tavrixpy(model)


def ratios(results):
    out = []
    for model in MODELS:
        peer = results.get(f"{model} {PEER[model]}", {}).get("call_s")
        mine = results.get(f"{model} tavrixpy", {}).get("call_s")
        if isinstance(peer, float) and isinstance(mine, float):
            out.append((f"{model} tavrixpy / {PEER[model]} (call)", mine / peer))
    return out
