"""Quadratic objective: quicksum(Q[i][j] * x[i] * x[j]) built term by term, set as the objective and handed to the engine.

Two patterns of 10^6 terms: dense (every pair of 1000 variables) and sparse
(10^5 variables, ten terms per variable: its square and nine random
partners).  Q is diagonally dominant, so the objective is convex.  Figures:
build time of the expression, the time of setObjective, the time of optimize
with TimeLimit 0 (the hand-over to the engine), and peak memory.  The same
model built with PyOptInterface's quadratic expressions over HiGHS (the same
HiGHS version, from highsbox) gives the comparison, when it is installed.
"""
import random
import time

CASES = ["dense 1000", "sparse 1e5", "poi dense 1000", "poi sparse 1e5"]


def dense_data():
    n = 1000
    rng = random.Random(1)
    q = [[rng.random() for _ in range(n)] for _ in range(n)]
    for i in range(n):
        q[i][i] = float(n)
    return n, q


def sparse_data():
    n, per = 100_000, 10
    rng = random.Random(2)
    rows, cols, vals = [], [], []
    for i in range(n):
        rows.append(i)
        cols.append(i)
        vals.append(30.0)
        for _ in range(per - 1):
            rows.append(i)
            cols.append(rng.randrange(n))
            vals.append(rng.random())
    return n, rows, cols, vals


def terms_of(case, x):
    """The generator of the objective's terms, and the variable count."""
    if "dense" in case:
        n, q = dense_data()
        return n, (lambda: (q[i][j] * x[i] * x[j] for i in range(n) for j in range(n)))
    n, rows, cols, vals = sparse_data()
    return n, (lambda: (v * x[i] * x[j] for i, j, v in zip(rows, cols, vals)))


def run_ours(case):
    import tavrixpy as tp

    n = 1000 if "dense" in case else 100_000
    m = tp.Model("quadobj")
    m.setParam("OutputFlag", 0)
    x = list(m.addVars(n, lb=-1.0, ub=1.0).values())
    m.update()
    _, gen = terms_of(case, x)
    t0 = time.perf_counter()
    obj = tp.quicksum(gen())
    t_build = time.perf_counter() - t0
    t0 = time.perf_counter()
    m.setObjective(obj)
    t_set = time.perf_counter() - t0
    m.setParam("TimeLimit", 0)
    t0 = time.perf_counter()
    m.optimize()
    t_opt = time.perf_counter() - t0
    r = {"terms": obj.size(), "build_s": t_build, "setobj_s": t_set, "optimize0_s": t_opt,
         "handover_s": t_set + t_opt, "status": m.Status}
    m.dispose()
    return r


def run_poi(case):
    try:
        import pyoptinterface as poi
        from pyoptinterface import highs
    except ImportError:
        return {"skipped": "pyoptinterface not installed"}
    if not highs.autoload_library():
        return {"skipped": "no HiGHS library for pyoptinterface (highsbox)"}
    n = 1000 if "dense" in case else 100_000
    m = highs.Model()
    m.set_model_attribute(poi.ModelAttribute.Silent, True)
    x = [m.add_variable(lb=-1.0, ub=1.0) for _ in range(n)]
    _, gen = terms_of(case, x)
    t0 = time.perf_counter()
    obj = poi.quicksum(gen())
    t_build = time.perf_counter() - t0
    t0 = time.perf_counter()
    m.set_objective(obj, poi.ObjectiveSense.Minimize)
    t_set = time.perf_counter() - t0
    m.set_model_attribute(poi.ModelAttribute.TimeLimitSec, 0.0)
    t0 = time.perf_counter()
    m.optimize()
    t_opt = time.perf_counter() - t0
    return {"terms": len(obj.quadratic_terms()) if hasattr(obj, "quadratic_terms") else "",
            "build_s": t_build, "setobj_s": t_set, "optimize0_s": t_opt, "handover_s": t_set + t_opt}


def run_case(case):
    return run_poi(case) if case.startswith("poi") else run_ours(case)


def ratios(results):
    out = []
    for pattern in ("dense 1000", "sparse 1e5"):
        ours, theirs = results.get(pattern, {}), results.get("poi " + pattern, {})
        for key, label in (("build_s", "build"), ("handover_s", "hand-over"), ("peak_rss_mb", "peak memory")):
            if ours.get(key) and theirs.get(key):
                out.append((f"{label} PyOptInterface / tavrixpy, {pattern}", theirs[key] / ours[key]))
    return out
