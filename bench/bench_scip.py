"""Second engine: models that go to SCIP, built through tavrixpy vs pyscipopt directly.

Two models, each built the same way in both layers and solved by the same
SCIP (the one in the pyscipopt wheel):
- portfolio: a convex MIQP, 200 assets with a factor-model risk
  x'(BB' + D)x = |B'x|^2 + x'Dx with 5 factors (factor exposures y = B'x as
  variables, so the objective is the separable sum y'y + x'Dx), a floor on
  the expected return, fully invested, at most 10 assets held (a binary per
  asset, x_i <= z_i);
- pooling: a non-convex QCP of the pooling kind, ~50 variables: 5 sources,
  3 pools and 4 products, one quality tracked through the pools by bilinear
  terms (pool quality times outflow).
Figures: build time, hand-over (optimize with TimeLimit 0: the model is
handed to SCIP and the solve stops before the engine runs; for pyscipopt
the building is the hand-over), solve time, objective.  Both layers run with
a time limit of 60 s and default settings otherwise.
"""
import random
import time

CASES = ["portfolio tavrixpy", "portfolio pyscipopt", "pooling tavrixpy", "pooling pyscipopt"]
LIMIT = 60.0
N_ASSETS, N_FACTORS, MAX_HELD = 200, 5, 10


def portfolio_data():
    rnd = random.Random(7)
    mu = [0.02 + 0.1 * rnd.random() for _ in range(N_ASSETS)]
    b = [[rnd.gauss(0, 0.1) for _ in range(N_FACTORS)] for _ in range(N_ASSETS)]
    d = [0.01 + 0.04 * rnd.random() for _ in range(N_ASSETS)]
    target = sorted(mu)[-MAX_HELD * 2]  # a return that ten assets can reach
    return mu, b, d, target


def pooling_data():
    rnd = random.Random(3)
    S, P, T = 5, 3, 4
    cost = [6 + 10 * rnd.random() for _ in range(S)]
    qual = [0.5 + 3 * rnd.random() for _ in range(S)]
    price = [12 + 8 * rnd.random() for _ in range(T)]
    maxq = [1.0 + 1.5 * rnd.random() for _ in range(T)]
    demand = [50 + 100 * rnd.random() for _ in range(T)]
    cap = [80 + 80 * rnd.random() for _ in range(P)]
    return S, P, T, cost, qual, price, maxq, demand, cap


def run_tavrixpy(model):
    import tavrixpy as tp
    t0 = time.perf_counter()
    m = tp.Model(model)
    m.Params.OutputFlag = 0
    if model == "portfolio":
        mu, b, d, target = portfolio_data()
        x = m.addVars(N_ASSETS, ub=1.0, name="x")
        z = m.addVars(N_ASSETS, vtype=tp.XRV.BINARY, name="z")
        y = m.addVars(N_FACTORS, lb=-tp.XRV.INFINITY, name="y")
        m.addConstr(x.sum() == 1)
        m.addConstr(tp.quicksum(mu[i] * x[i] for i in range(N_ASSETS)) >= target)
        m.addConstr(z.sum() <= MAX_HELD)
        for i in range(N_ASSETS):
            m.addConstr(x[i] <= z[i])
        for f in range(N_FACTORS):
            m.addConstr(y[f] == tp.quicksum(b[i][f] * x[i] for i in range(N_ASSETS)))
        m.setObjective(tp.quicksum(y[f] * y[f] for f in range(N_FACTORS))
                       + tp.quicksum(d[i] * x[i] * x[i] for i in range(N_ASSETS)))
    else:
        S, P, T, cost, qual, price, maxq, demand, cap = pooling_data()
        f = m.addVars(S, P, name="f")          # source -> pool
        g = m.addVars(P, T, name="g")          # pool -> product
        h = m.addVars(S, T, name="h")          # source -> product
        q = m.addVars(P, lb=0.0, ub=max(qual), name="q")
        for p in range(P):
            m.addConstr(f.sum("*", p) == g.sum(p, "*"))
            m.addConstr(f.sum("*", p) <= cap[p])
            # quality balance: q_p * outflow = sum of inflow qualities
            m.addQConstr(tp.quicksum(qual[s] * f[s, p] for s in range(S))
                         - tp.quicksum(q[p] * g[p, t] for t in range(T)) == 0)
        for t in range(T):
            m.addConstr(g.sum("*", t) + h.sum("*", t) <= demand[t])
            m.addQConstr(tp.quicksum(q[p] * g[p, t] for p in range(P))
                         + tp.quicksum(qual[s] * h[s, t] for s in range(S))
                         - maxq[t] * (g.sum("*", t) + h.sum("*", t)) <= 0)
        revenue = tp.quicksum(price[t] * (g.sum("*", t) + h.sum("*", t)) for t in range(T))
        spend = tp.quicksum(cost[s] * (f.sum(s, "*") + h.sum(s, "*")) for s in range(S))
        m.setObjective(revenue - spend, tp.XRV.MAXIMIZE)
    m.update()
    t_build = time.perf_counter() - t0
    m.Params.TimeLimit = 0
    t0 = time.perf_counter()
    m.optimize()
    t_hand = time.perf_counter() - t0
    m.Params.TimeLimit = LIMIT
    t0 = time.perf_counter()
    m.optimize()
    t_solve = time.perf_counter() - t0
    return {"vars": m.NumVars, "nodes": m.NodeCount if m.IsMIP else 0, "build_s": t_build, "handover_s": t_hand, "solve_s": t_solve,
            "objval": m.ObjVal if m.SolCount else float("nan"), "status": m.Status}


def run_pyscipopt(model):
    import pyscipopt as ps
    t0 = time.perf_counter()
    m = ps.Model(model)
    m.hideOutput()
    if model == "portfolio":
        mu, b, d, target = portfolio_data()
        x = [m.addVar(lb=0, ub=1.0, name=f"x{i}") for i in range(N_ASSETS)]
        z = [m.addVar(vtype="B", name=f"z{i}") for i in range(N_ASSETS)]
        y = [m.addVar(lb=None, name=f"y{f}") for f in range(N_FACTORS)]
        m.addCons(ps.quicksum(x) == 1)
        m.addCons(ps.quicksum(mu[i] * x[i] for i in range(N_ASSETS)) >= target)
        m.addCons(ps.quicksum(z) <= MAX_HELD)
        for i in range(N_ASSETS):
            m.addCons(x[i] <= z[i])
        for f in range(N_FACTORS):
            m.addCons(y[f] == ps.quicksum(b[i][f] * x[i] for i in range(N_ASSETS)))
        t = m.addVar(lb=None, name="risk")   # SCIP's objective is linear: an epigraph
        m.addCons(ps.quicksum(y[f] * y[f] for f in range(N_FACTORS))
                  + ps.quicksum(d[i] * x[i] * x[i] for i in range(N_ASSETS)) <= t)
        m.setObjective(t, "minimize")
    else:
        S, P, T, cost, qual, price, maxq, demand, cap = pooling_data()
        f = {(s, p): m.addVar(lb=0) for s in range(S) for p in range(P)}
        g = {(p, t): m.addVar(lb=0) for p in range(P) for t in range(T)}
        h = {(s, t): m.addVar(lb=0) for s in range(S) for t in range(T)}
        q = [m.addVar(lb=0, ub=max(qual)) for _ in range(P)]
        for p in range(P):
            inflow = ps.quicksum(f[s, p] for s in range(S))
            m.addCons(inflow == ps.quicksum(g[p, t] for t in range(T)))
            m.addCons(inflow <= cap[p])
            m.addCons(ps.quicksum(qual[s] * f[s, p] for s in range(S))
                      - ps.quicksum(q[p] * g[p, t] for t in range(T)) == 0)
        for t in range(T):
            out = ps.quicksum(g[p, t] for p in range(P)) + ps.quicksum(h[s, t] for s in range(S))
            m.addCons(out <= demand[t])
            m.addCons(ps.quicksum(q[p] * g[p, t] for p in range(P))
                      + ps.quicksum(qual[s] * h[s, t] for s in range(S)) - maxq[t] * out <= 0)
        revenue = ps.quicksum(price[t] * (ps.quicksum(g[p, t] for p in range(P))
                                          + ps.quicksum(h[s, t] for s in range(S)))
                              for t in range(T))
        spend = ps.quicksum(cost[s] * (ps.quicksum(f[s, p] for p in range(P))
                                       + ps.quicksum(h[s, t] for t in range(T)))
                            for s in range(S))
        m.setObjective(revenue - spend, "maximize")
    t_build = time.perf_counter() - t0
    m.setParam("limits/time", LIMIT)
    m.setParam("limits/gap", 1e-4)     # the same gap tavrixpy asks for by default
    t0 = time.perf_counter()
    m.optimize()
    t_solve = time.perf_counter() - t0
    return {"vars": m.getNVars(), "nodes": m.getNTotalNodes(), "build_s": t_build, "handover_s": 0.0, "solve_s": t_solve,
            "objval": m.getObjVal() if m.getNSols() else float("nan"), "status": m.getStatus()}


def run_case(case):
    model, layer = case.split()
    return run_tavrixpy(model) if layer == "tavrixpy" else run_pyscipopt(model)


def ratios(results):
    out = []
    for model in ("portfolio", "pooling"):
        a, b = results[f"{model} tavrixpy"], results[f"{model} pyscipopt"]
        out.append((f"{model}: build+handover tavrixpy / build pyscipopt",
                    (a["build_s"] + a["handover_s"]) / max(b["build_s"], 1e-9)))
        out.append((f"{model}: solve tavrixpy / pyscipopt", a["solve_s"] / max(b["solve_s"], 1e-9)))
    return out
