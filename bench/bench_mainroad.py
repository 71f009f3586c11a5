"""Main road: build an LP with addVars, a loop of addConstr and quicksum, hand it to the engine, solve it.

Variables x[i,j], y[i,j] for i, j < N; constraints x[i,j] - y[i,j] >= i and
x[i,j] + y[i,j] >= 0; minimise the sum of 2 x[i,j] + y[i,j].  Figures:
build time, the time of optimize with TimeLimit 0 (hand-over to the
engine), the full solve (N <= 300), the objective and peak memory.  The
same model built with highspy's own modelling layer (the same HiGHS
version) gives the comparison, when highspy is installed.
"""
import time

CASES = ["N=100", "N=300", "N=1000", "highspy N=100", "highspy N=300"]


def build(tp, n):
    m = tp.Model("mainroad")
    m.setParam("OutputFlag", 0)
    x = m.addVars(n, n, name="x")
    y = m.addVars(n, n, name="y")
    for i in range(n):
        for j in range(n):
            m.addConstr(x[i, j] - y[i, j] >= i)
            m.addConstr(x[i, j] + y[i, j] >= 0)
    m.setObjective(tp.quicksum(2 * x[i, j] + y[i, j] for i in range(n) for j in range(n)))
    return m


def run_highspy(n):
    try:
        import highspy
    except ImportError:
        return {"skipped": "highspy not installed"}
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    t0 = time.perf_counter()
    x = h.addVariables(range(n), range(n), name_prefix="x")
    y = h.addVariables(range(n), range(n), name_prefix="y")
    for i in range(n):
        for j in range(n):
            h.addConstr(x[i, j] - y[i, j] >= i)
            h.addConstr(x[i, j] + y[i, j] >= 0)
    obj = h.qsum(2 * x[i, j] + y[i, j] for i in range(n) for j in range(n))
    t_build = time.perf_counter() - t0
    t0 = time.perf_counter()
    h.minimize(obj)
    r = {"vars": h.getNumCol(), "constrs": h.getNumRow(), "build_s": t_build,
         "solve_s": time.perf_counter() - t0, "objval": h.getInfo().objective_function_value,
         "expected": float(2 * n * sum(range(n)))}
    return r


def run_case(case):
    if case.startswith("highspy"):
        return run_highspy(int(case.split("=")[1]))
    import tavrixpy as tp

    n = int(case.split("=")[1])
    t0 = time.perf_counter()
    m = build(tp, n)
    t_build = time.perf_counter() - t0

    m.setParam("TimeLimit", 0)
    t0 = time.perf_counter()
    m.optimize()
    t_handover = time.perf_counter() - t0
    r = {"vars": m.NumVars, "constrs": m.NumConstrs, "build_s": t_build, "handover_s": t_handover}

    if n <= 300:
        m.setParam("TimeLimit", float("inf"))
        t0 = time.perf_counter()
        m.optimize()
        r["solve_s"] = time.perf_counter() - t0
        r["objval"] = m.ObjVal
        # Optimum: x = i, y = 0 for every (i, j): sum over i, j of 2 i.
        r["expected"] = float(2 * n * sum(range(n)))
    m.dispose()
    return r


def ratios(results):
    out = []
    b = {c: r["build_s"] for c, r in results.items() if "build_s" in r}
    if "N=100" in b and "N=1000" in b and b["N=100"] > 0:
        out.append(("build time N=1000 / N=100 (100x the elements)", b["N=1000"] / b["N=100"]))
    for n in (100, 300):
        ours, theirs = b.get(f"N={n}"), b.get(f"highspy N={n}")
        if ours and theirs:
            out.append((f"build time highspy / tavrixpy, N={n}", theirs / ours))
    return out
