"""Callback overhead: a MIP of a few seconds solved without a callback and
with one that only returns (the fastest of 5 solves each: the least disturbed by other work on the machine).

The callback is called at every progress report of the search (at most
every 50 ms), at every new incumbent and for every log line; the solve with
it should take no more than 1.1 times the solve without it.
"""
import random
import time

import tavrixpy as tx
from tavrixpy import XRV

CASES = ["no callback", "returning callback", "callback reading items", "no callback, log on",
         "returning callback, log on"]
REPEATS = 5
N, K = 28, 5


def build(log=False):
    # A multi-dimensional knapsack with profits correlated to the weights
    # (hard for branch and cut): N items, K resources.
    rng = random.Random(2024)
    m = tx.Model()
    m.Params.OutputFlag = 1 if log else 0
    m.Params.LogToConsole = 0
    m.Params.Threads = 1
    x = m.addVars(N, vtype=XRV.BINARY)
    total = [0] * N
    for r in range(K):
        w = [rng.randint(10, 100) for _ in range(N)]
        total = [t + wi for t, wi in zip(total, w)]
        m.addConstr(tx.quicksum(w[i] * x[i] for i in range(N)) <= sum(w) // 2)
    m.setObjective(tx.quicksum((total[i] // K + 10) * x[i] for i in range(N)), XRV.MAXIMIZE)
    return m


def returning(model, where):
    return


def reading(model, where):
    if where == XRV.Callback.MIP:
        model.cbGet(XRV.Callback.MIP_OBJBND)
        model.cbGet(XRV.Callback.MIP_NODCNT)
    elif where == XRV.Callback.MIPSOL:
        model.cbGetSolution(model.getVars())


def run_case(name):
    cb = {"no callback": None, "returning callback": returning, "callback reading items": reading,
          "no callback, log on": None, "returning callback, log on": returning}[name]
    log = name.endswith("log on")
    times, calls, obj, nodes = [], 0, None, None
    for _ in range(REPEATS):
        m = build(log)
        counted = [0]

        def counting(model, where, f=cb):
            counted[0] += 1
            f(model, where)

        t0 = time.perf_counter()
        m.optimize(counting if cb else None)
        times.append(time.perf_counter() - t0)
        calls, obj, nodes = counted[0], m.ObjVal, m.NodeCount
        assert m.Status == XRV.OPTIMAL
        m.dispose()
    return {"solve_s": min(times), "callbacks": calls, "nodes": nodes, "objective": obj}


def ratios(results):
    base = results["no callback"]["solve_s"]
    logged = results["no callback, log on"]["solve_s"]
    return [("returning callback / no callback", results["returning callback"]["solve_s"] / base),
            ("callback reading items / no callback", results["callback reading items"]["solve_s"] / base),
            ("returning callback / no callback, log on (a MESSAGE callback per line)",
             results["returning callback, log on"]["solve_s"] / logged)]
