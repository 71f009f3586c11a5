"""Callback overhead: a MIP of a few seconds solved without a callback, with one that only returns, and with one that reads items.

The three solves alternate, 5 times each, and each figure is the fastest of
its runs (the one least disturbed by other work on the machine), in wall
time and in the process's CPU time (the solve runs on one thread).  The
callback is called at every progress report of the search (at most every
50 ms), at every new incumbent and, with the log on, at every log line; the
solve with it should take no more than 1.1 times the solve without it.
"""
import random
import time

import tavrixpy as tx
from tavrixpy import XRV

CASES = ["log off", "log on"]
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


def solve(log, cb):
    m = build(log)
    counted = [0, 0.0]

    def counting(model, where):
        t = time.perf_counter()
        counted[0] += 1
        cb(model, where)
        counted[1] += time.perf_counter() - t

    t0, c0 = time.perf_counter(), time.process_time()
    m.optimize(counting if cb else None)
    t, c = time.perf_counter() - t0, time.process_time() - c0
    assert m.Status == XRV.OPTIMAL
    out = (t, counted[0], m.NodeCount, m.ObjVal, c, counted[1])
    m.dispose()
    return out


def run_case(name):
    # The three solves alternate, so that load from elsewhere on the machine
    # falls on all of them alike; each figure is the fastest of its runs.
    log = name == "log on"
    runs = {"none": [], "returning": [], "reading": []}
    for _ in range(REPEATS):
        runs["none"].append(solve(log, None))
        runs["returning"].append(solve(log, returning))
        runs["reading"].append(solve(log, reading))
    best = {k: min(r[0] for r in v) for k, v in runs.items()}
    cpu = {k: min(r[4] for r in v) for k, v in runs.items()}
    nodes = {r[2] for v in runs.values() for r in v}
    return {"no_cb_s": best["none"], "returning_cb_s": best["returning"], "reading_cb_s": best["reading"],
            "ratio_returning": best["returning"] / best["none"], "ratio_reading": best["reading"] / best["none"],
            "cpu_ratio_returning": cpu["returning"] / cpu["none"], "cpu_ratio_reading": cpu["reading"] / cpu["none"],
            "callbacks": runs["returning"][0][1],
            "in_reading_cb_s": min(r[5] for r in runs["reading"]), "nodes": nodes.pop() if len(nodes) == 1 else -1,
            "objective": runs["none"][0][3]}
