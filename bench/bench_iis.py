"""IIS of infeasible MIPs: computeIIS (tavrixpy) against SCIP's own IIS finder (pyscipopt's generateIIS).

An infeasible generalised assignment (binaries, capacity half the average
load: the model of ../shared/data/repro/speed/iis_gap.py), at 10 items x 3
agents, 20 x 4 and 40 x 8 (seed 32, as the GAP of bench_verdicts.py), built
alike in both layers.  Figures: the time of the IIS call alone (the build is
outside), the subsystem's size (constraints; bounds for tavrixpy, whose IIS
counts the bounds of binary columns as members where SCIP's does not) and
whether it is irreducible (IISMinimal; SCIP's isSubscipIrreducible).  Both
sides run with a time limit of LIMIT seconds.  Medians of three fresh
processes; the ratio tavrixpy / pyscipopt is the cost of the library's IIS
over SCIP's finder alone.

SCIP's finder never removes a bound of a binary column, so its subsystem
decides the rows only.  The side "pyscipopt-bounds" asks it for the
subsystem the library gives: the same model with integer columns over
[0, inf) (the rows imply x <= 1 once x >= 0) and iis/removebounds on, so
that it decides the bounds 0 as well; its bounds are the finite ones left.
"""
import time

import numpy as np

REPEAT = 3
LIMIT = 600.0
SIZES = {"10x3": (10, 3, 1), "20x4": (20, 4, 1), "40x8": (40, 8, 32)}
SIDES = ("tavrixpy", "pyscipopt", "pyscipopt-bounds")
CASES = [f"{size} {side}" for size in SIZES for side in SIDES]


def gap_data(items, agents, seed, factor=0.5):
    rng = np.random.default_rng(seed)
    w = rng.integers(5, 26, size=(agents, items)).astype(float)
    cap = np.floor(factor * w.sum(axis=1) / agents)
    return w, cap


def run_tavrixpy(items, agents, seed):
    import tavrixpy as tp
    w, cap = gap_data(items, agents, seed)
    m = tp.Model("gap")
    m.Params.OutputFlag = 0
    m.Params.TimeLimit = LIMIT
    x = m.addMVar((agents, items), vtype="B")
    m.addConstr((w * x).sum(axis=1) <= cap)
    m.addConstr(x.sum(axis=0) == 1)
    m.update()
    t0 = time.perf_counter()
    m.computeIIS()
    t = time.perf_counter() - t0
    rows = sum(c.IISConstr for c in m.getConstrs())
    bounds = sum(v.IISLB + v.IISUB for v in m.getVars())
    return {"iis_s": t, "constrs": rows, "bounds": bounds, "irreducible": m.IISMinimal}


def run_pyscipopt(items, agents, seed, bounds=False):
    import pyscipopt as ps
    w, cap = gap_data(items, agents, seed)
    m = ps.Model("gap")
    m.hideOutput()
    m.setParam("iis/time", LIMIT)
    if bounds:
        m.setParam("iis/removebounds", True)
        x = [[m.addVar(vtype="I", lb=0, ub=None) for _ in range(items)] for _ in range(agents)]
    else:
        x = [[m.addVar(vtype="B") for _ in range(items)] for _ in range(agents)]
    for k in range(agents):
        m.addCons(ps.quicksum(w[k, i] * x[k][i] for i in range(items)) <= cap[k])
    for i in range(items):
        m.addCons(ps.quicksum(x[k][i] for k in range(agents)) == 1)
    t0 = time.perf_counter()
    iis = m.generateIIS()
    t = time.perf_counter() - t0
    sub = iis.getSubscip()
    out = {"iis_s": t, "constrs": sub.getNConss(), "irreducible": int(iis.isSubscipIrreducible())}
    if bounds:
        out["bounds"] = sum(v.getLbOriginal() > -1e20 for v in sub.getVars())
    return out


def run_case(name):
    size, side = name.split()
    args = SIZES[size]
    if side == "tavrixpy":
        return run_tavrixpy(*args)
    return run_pyscipopt(*args, bounds=side == "pyscipopt-bounds")


def ratios(results):
    out = []
    for size in SIZES:
        ours = results.get(f"{size} tavrixpy", {})
        for side, what in (("pyscipopt", "generateIIS"), ("pyscipopt-bounds", "generateIIS deciding the bounds")):
            theirs = results.get(f"{size} {side}", {})
            if ours.get("iis_s") and theirs.get("iis_s"):
                out.append((f"{size}: computeIIS / {what}", ours["iis_s"] / theirs["iis_s"]))
    return out
