"""SOS models: tavrixpy against SCIP alone (pyscipopt), class by class.

Each class's model is built once with tavrixpy and written as an LP file;
tavrixpy solves the model it built (on the engine its routing picks),
pyscipopt reads the LP file and solves it with its own SOS handlers.
Classes:
  exclusions  transport with exclusion pairs: customers' demands served by
              facilities with capacities, and per facility pairs of
              customers it may not both serve (an SOS1 of two flows, every
              flow in several pairs; as SCIP's public instance tpesc)
  choice      a multiple-choice knapsack: disjoint SOS1 groups, at most one
              option of each group taken, in an amount up to its bound,
              under three resource rows, with an integer count of groups
  pwl         concave-cost transport: each flow's cost piecewise linear
              through its breakpoints, weights in an SOS2 per flow
  sparse      sparse recovery: free columns x with integer partners z in
              [0, 1], an SOS1 {x_i, z_i} each, two-sided rows over x (as
              SCIP's public instance sparse2)
  large       one SOS1 over N columns in [0, 1], max sum x; SCIP alone only
              at N = 1,000 (its SOS1 handler builds a conflict graph with an
              arc for every pair of a set's members: 5e9 pairs at 1e5)
  file:NAME   with TAVRIX_SOS_INSTANCES set to a folder, the SOS instances
              of SCIP's public test set found there (tpesc.lp, sparse2.lp,
              pcu_0.1.lp, pcu_0.01.lp)
Figures: solve time (optimize alone; building and reading are outside),
status and objective (both sides must agree).  Both sides run one thread,
TimeLimit 60 s and the gap 1e-4.  Medians of three fresh processes.
Ratios: tavrixpy / pyscipopt per class.
"""
import os
import tempfile
import time

import numpy as np

REPEAT = 3
LIMIT = 60.0
GAP = 1e-4
INSTANCES = os.environ.get("TAVRIX_SOS_INSTANCES", "")
FILES = ["tpesc.lp", "sparse2.lp", "pcu_0.1.lp", "pcu_0.01.lp"]

MODELS = ["exclusions", "choice", "pwl", "sparse", "large-1000", "large-100000"]
if INSTANCES:
    MODELS += ["file:" + f for f in FILES if os.path.exists(os.path.join(INSTANCES, f))]
LAYERS = ["tavrixpy", "pyscipopt"]
CASES = [f"{m} {layer}" for m in MODELS for layer in LAYERS if not (m == "large-100000" and layer == "pyscipopt")]


def exclusions(tp, seed=3, customers=40, facilities=12, p=0.35):
    rng = np.random.default_rng(seed)
    demand = rng.integers(100, 300, customers).astype(float)
    cap = np.full(facilities, np.ceil(1.3 * demand.sum() / facilities))
    cost = rng.uniform(3, 8, (customers, facilities)).round(3)
    m = tp.Model()
    x = m.addVars(customers, facilities, name="x")
    for i in range(customers):
        for j in range(facilities):
            x[i, j].UB = demand[i]
    for i in range(customers):
        m.addConstr(x.sum(i, "*") == demand[i])
    for j in range(facilities):
        m.addConstr(x.sum("*", j) <= cap[j])
        for a in range(customers):
            for b in range(a + 1, customers):
                if rng.random() < p:
                    m.addSOS(tp.XRV.SOS_TYPE1, [x[a, j], x[b, j]], [1, 2])
    m.setObjective(tp.quicksum(cost[i, j] * x[i, j] for i in range(customers) for j in range(facilities)))
    return m


def choice(tp, seed=5, groups=200, options=10, resources=3):
    rng = np.random.default_rng(seed)
    m = tp.Model()
    x = m.addVars(groups, options, name="x")
    value = rng.uniform(1, 10, (groups, options)).round(3)
    use = rng.uniform(1, 10, (resources, groups, options)).round(3)
    for g in range(groups):
        for k in range(options):
            x[g, k].UB = float(rng.integers(1, 6))
        m.addSOS(tp.XRV.SOS_TYPE1, [x[g, k] for k in range(options)], list(range(1, options + 1)))
    for r in range(resources):
        m.addConstr(tp.quicksum(use[r, g, k] * x[g, k] for g in range(groups) for k in range(options))
                    <= 0.2 * use[r].sum() / options)
    # how many groups take an option, an integer over the groups' shares
    n = m.addVar(vtype=tp.XRV.INTEGER, ub=groups, name="n")
    m.addConstr(n >= tp.quicksum(x[g, k] / 5.0 for g in range(groups) for k in range(options)))
    m.setObjective(tp.quicksum(value[g, k] * x[g, k] for g in range(groups) for k in range(options)) - 2.0 * n,
                   tp.XRV.MAXIMIZE)
    return m


def pwl(tp, seed=7, sources=12, sinks=15, pieces=6):
    rng = np.random.default_rng(seed)
    supply = rng.integers(40, 80, sources).astype(float)
    demand = np.floor(rng.uniform(0.6, 0.9) * supply.sum() / sinks * rng.uniform(0.8, 1.2, sinks))
    m = tp.Model()
    f = m.addVars(sources, sinks, name="f")
    for s in range(sources):
        m.addConstr(f.sum(s, "*") <= supply[s])
    for t in range(sinks):
        m.addConstr(f.sum("*", t) >= demand[t])
    cost = []
    for s in range(sources):
        for t in range(sinks):
            top = min(supply[s], demand[t])
            br = np.linspace(0, top, pieces + 1)
            slopes = np.sort(rng.uniform(1, 10, pieces))[::-1]      # falling: concave
            val = np.concatenate([[0.0], np.cumsum(slopes * np.diff(br))]) + (5.0 if top > 0 else 0.0) * (br > 0)
            lam = m.addVars(pieces + 1, ub=1.0, name=f"l{s}_{t}")
            m.addConstr(lam.sum() == 1)
            m.addConstr(f[s, t] == tp.quicksum(br[k] * lam[k] for k in range(pieces + 1)))
            m.addSOS(tp.XRV.SOS_TYPE2, [lam[k] for k in range(pieces + 1)], list(range(1, pieces + 2)))
            cost.append(tp.quicksum(float(val[k]) * lam[k] for k in range(pieces + 1)))
    m.setObjective(tp.quicksum(cost))
    return m


def sparse(tp, seed=0, n=32):
    rng = np.random.default_rng(seed)
    H = rng.choice([-0.25, 0.25], size=(n // 2, n // 2))
    b = rng.normal(0, 0.3, n // 2)
    m = tp.Model()
    x = m.addVars(n, lb=-tp.XRV.INFINITY, name="x")
    z = m.addVars(n, vtype=tp.XRV.INTEGER, ub=1, name="z")
    for i in range(n // 2):
        e = tp.quicksum(H[i, j] * x[n // 2 + j] for j in range(n // 2)) + x[i]
        m.addConstr(e <= b[i] + 0.2)
        m.addConstr(e >= b[i] - 0.2)
    for i in range(n):
        m.addSOS(tp.XRV.SOS_TYPE1, [x[i], z[i]])
    m.setObjective(tp.quicksum(z.values()), tp.XRV.MAXIMIZE)
    return m


def large(tp, n):
    m = tp.Model()
    x = m.addMVar(n, ub=1.0, name="x")
    m.update()
    m.addSOS(tp.XRV.SOS_TYPE1, x.tolist(), list(range(1, n + 1)))
    m.setObjective(x.sum(), tp.XRV.MAXIMIZE)
    return m


def build(tp, model):
    if model.startswith("large-"):
        return large(tp, int(model.split("-")[1]))
    return {"exclusions": exclusions, "choice": choice, "pwl": pwl, "sparse": sparse}[model](tp)


def run_tavrixpy(model):
    import tavrixpy as tp
    if model.startswith("file:"):
        m = tp.read(os.path.join(INSTANCES, model[5:]))
    else:
        m = build(tp, model)
    m.Params.OutputFlag = 0
    m.Params.Threads = 1
    m.Params.TimeLimit = LIMIT
    m.Params.MIPGap = GAP
    m.update()
    t0 = time.perf_counter()
    m.optimize()
    t = time.perf_counter() - t0
    return {"solve_s": t, "status": m.Status, "objval": round(m.ObjVal, 6) if m.SolCount else None}


def run_pyscipopt(model):
    import pyscipopt as ps
    if model.startswith("file:"):
        path = os.path.join(INSTANCES, model[5:])
    else:
        import tavrixpy as tp
        path = os.path.join(tempfile.mkdtemp(), model + ".lp")
        m = build(tp, model)
        m.write(path)
        m.dispose()
    s = ps.Model()
    s.hideOutput()
    s.readProblem(path)
    s.setParam("limits/time", LIMIT)
    s.setParam("limits/gap", GAP)
    t0 = time.perf_counter()
    s.optimize()
    t = time.perf_counter() - t0
    status = {"optimal": 2, "gaplimit": 2, "infeasible": 3, "unbounded": 5, "timelimit": 9}.get(s.getStatus(), s.getStatus())
    return {"solve_s": t, "status": status, "objval": round(s.getObjVal(), 6) if s.getNSols() else None}


def run_case(name):
    model, layer = name.rsplit(" ", 1)
    return run_tavrixpy(model) if layer == "tavrixpy" else run_pyscipopt(model)


def ratios(results):
    for model in MODELS:
        a, b = results.get(f"{model} tavrixpy"), results.get(f"{model} pyscipopt")
        if a and b and b["solve_s"] > 0:
            yield f"{model}: tavrixpy / SCIP alone", a["solve_s"] / b["solve_s"]
