"""Constraints in bulk: addConstrs over a generator against the same loop of addConstr, and addLConstr.

One million two-term rows x[i,j] + z[i] <= j over i, j < 1000 (the
variables are made before the clock starts).  Cases: a loop of addConstr
(unnamed, and with the names c[i,j] written in the loop), addConstrs over
the same generator (unnamed, and with name="c"), a loop of addLConstr with
separate sides, and one with comparisons.  Figures: the time to add the
rows (the best of three runs in one process, each on a fresh model), then
an update; the ratios compare like with like.
"""
import time

N = 1000
CASES = ["addConstr loop", "addConstrs", "addConstr loop named", "addConstrs named", "addLConstr sides",
         "addLConstr comparison"]
RUNS = 3


def run_case(case):
    import gc

    import tavrixpy as tp

    env = tp.Env(params={"OutputFlag": 0})
    best = None
    for _ in range(RUNS):
        r = run_once(tp, env, case)
        if best is None or r["add_s"] < best["add_s"]:
            best = r
        gc.collect()
    return best


def run_once(tp, env, case):
    m = tp.Model("constrs", env=env)
    x = m.addVars(N, N, name="x")
    z = m.addVars(N, name="z")
    m.update()
    I = range(N)
    t0 = time.perf_counter()
    if case == "addConstr loop":
        for i in I:
            for j in I:
                m.addConstr(x[i, j] + z[i] <= j)
    elif case == "addConstrs":
        m.addConstrs(x[i, j] + z[i] <= j for i in I for j in I)
    elif case == "addConstr loop named":
        for i in I:
            for j in I:
                m.addConstr(x[i, j] + z[i] <= j, name=f"c[{i},{j}]")
    elif case == "addConstrs named":
        m.addConstrs((x[i, j] + z[i] <= j for i in I for j in I), name="c")
    elif case == "addLConstr sides":
        for i in I:
            for j in I:
                m.addLConstr(x[i, j] + z[i], "<", j)
    elif case == "addLConstr comparison":
        for i in I:
            for j in I:
                m.addLConstr(x[i, j] + z[i] <= j)
    t_add = time.perf_counter() - t0
    t0 = time.perf_counter()
    m.update()
    t_update = time.perf_counter() - t0
    r = {"rows": m.NumConstrs, "nonzeros": m.NumNZs, "add_s": t_add, "update_s": t_update}
    m.dispose()
    return r


def ratios(results):
    t = {case: r["add_s"] for case, r in results.items()}
    return [("addConstrs / addConstr loop", t["addConstrs"] / t["addConstr loop"]),
            ("addConstrs named / addConstr loop named", t["addConstrs named"] / t["addConstr loop named"]),
            ("addLConstr sides / addConstr loop", t["addLConstr sides"] / t["addConstr loop"]),
            ("addLConstr comparison / addConstr loop", t["addLConstr comparison"] / t["addConstr loop"])]
