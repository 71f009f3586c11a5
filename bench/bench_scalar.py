"""Scalar road: models built one constraint at a time from Var and LinExpr operators, against PyOptInterface over HiGHS and a C++ passModel program.

Models:
- basic N: x[i,j], y[i,j] for i, j < N (addVars), rows x[i,j] - y[i,j] >= i
  and x[i,j] + y[i,j] >= 0 (2 N^2 rows from an addConstr loop), minimise
  quicksum(2 x[i,j] + y[i,j]); N = 100, 300, 1000.
- rows R: 10,000 variables in [0, 1], R rows (10^4 and 10^5) of 100 terms
  each, addConstr(quicksum(c * x[j] for c, j in row) <= 100), maximise
  quicksum(x).  Each row has 100 distinct columns; its coefficients and
  column numbers are kept as two lists of shared number objects (generated
  before the clock starts), and `row` is zip() of the two.

Figures per case, medians of REPEAT fresh processes: build_s (from an empty
model to the complete model, objective included), build_cpu_s (the
process's CPU time over the same span: on a shared machine the wall clock
also counts the time spent waiting for a core, which grows with the length
of a run), handover_s (optimize with
a time limit of 0: everything until the engine holds the model and stops),
peak RSS of the process and over_input_mb (the peak less the RSS once the
input data exist).  PyOptInterface 0.6.1 builds the same model through its
own API (the explicit-sense form of add_linear_constraint, its fastest
path) over the same HiGHS version (highsbox); it hands every row to HiGHS
as it is added, so most of its hand-over is inside its build time.  The C++
program (bench/highs_passmodel.cpp, built by `make bench` against the cached
HiGHS) fills HiGHS's column-wise arrays from the model's data and calls
passModel: ours goes from the model to HiGHS holding it, so it is compared
with the program's whole work (build_s + handover_s); the ratio to
passModel alone is printed beside it.
"""
import json
import os
import random
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CPP = os.path.join(ROOT, "build", "highs_passmodel")
NVARS = 10_000
ROWLEN = 100
REPEAT = 3

MODELS = ["N=100", "N=300", "N=1000", "rows=1e4", "rows=1e5"]
LAYERS = ["tavrixpy", "poi", "cpp"]
CASES = [f"{layer} {model}" for model in MODELS for layer in LAYERS]


def rss_mb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") / 2**20


def nrows(model):
    return int(float(model.split("=")[1]))


def row_data(r):
    """Coefficient and column lists of the r rows, sharing their number objects."""
    rng = random.Random(15)
    coefs = [float(k) for k in range(1, 10)]
    cols = list(range(NVARS))
    data = []
    for _ in range(r):
        js = rng.sample(cols, ROWLEN)
        cs = [coefs[rng.randrange(9)] for _ in range(ROWLEN)]
        data.append((cs, js))
    return data


# ---- tavrixpy ------------------------------------------------------------------------------------
def tavrixpy_basic(tp, n):
    m = tp.Model("basic")
    m.setParam("OutputFlag", 0)
    x = m.addVars(n, n)
    y = m.addVars(n, n)
    for i in range(n):
        for j in range(n):
            m.addConstr(x[i, j] - y[i, j] >= i)
            m.addConstr(x[i, j] + y[i, j] >= 0)
    m.setObjective(tp.quicksum(2 * x[i, j] + y[i, j] for i in range(n) for j in range(n)))
    return m


def tavrixpy_rows(tp, data):
    m = tp.Model("rows")
    m.setParam("OutputFlag", 0)
    x = list(m.addVars(NVARS, ub=1.0).values())
    for cs, js in data:
        row = zip(cs, js)
        m.addConstr(tp.quicksum(c * x[j] for c, j in row) <= 100)
    m.setObjective(tp.quicksum(x), tp.XRV.MAXIMIZE)
    return m


def run_tavrixpy(model):
    import tavrixpy as tp

    data = row_data(nrows(model)) if model.startswith("rows") else None
    base = rss_mb()
    t0, c0 = time.perf_counter(), time.process_time()
    m = tavrixpy_rows(tp, data) if data else tavrixpy_basic(tp, nrows(model))
    t_build, c_build = time.perf_counter() - t0, time.process_time() - c0
    m.setParam("TimeLimit", 0)
    t0 = time.perf_counter()
    m.optimize()
    t_hand = time.perf_counter() - t0
    r = {"vars": m.NumVars, "constrs": m.NumConstrs, "build_s": t_build, "build_cpu_s": c_build,
         "handover_s": t_hand, "base_mb": base}
    if model == "N=100":
        # The model is really solved: the optimum is x = i, y = 0.
        m.setParam("TimeLimit", float("inf"))
        m.optimize()
        r["objval"] = m.ObjVal
        r["expected"] = float(2 * 100 * sum(range(100)))
    m.dispose()
    return r


# ---- PyOptInterface ----------------------------------------------------------------------------------
def run_poi(model):
    try:
        import pyoptinterface as poi
        from pyoptinterface import highs
    except ImportError:
        return {"skipped": "pyoptinterface not installed"}
    if not highs.autoload_library():
        return {"skipped": "no HiGHS library for pyoptinterface (highsbox)"}
    data = row_data(nrows(model)) if model.startswith("rows") else None
    base = rss_mb()
    t0, c0 = time.perf_counter(), time.process_time()
    m = highs.Model()
    m.set_model_attribute(poi.ModelAttribute.Silent, True)
    if data:
        x = [m.add_variable(lb=0.0, ub=1.0) for _ in range(NVARS)]
        for cs, js in data:
            row = zip(cs, js)
            m.add_linear_constraint(poi.quicksum(c * x[j] for c, j in row), poi.Leq, 100)
        m.set_objective(poi.quicksum(x), poi.ObjectiveSense.Maximize)
    else:
        n = nrows(model)
        x = m.add_variables(range(n), range(n), lb=0.0)
        y = m.add_variables(range(n), range(n), lb=0.0)
        for i in range(n):
            for j in range(n):
                m.add_linear_constraint(x[i, j] - y[i, j], poi.Geq, i)
                m.add_linear_constraint(x[i, j] + y[i, j], poi.Geq, 0)
        m.set_objective(poi.quicksum(2 * x[i, j] + y[i, j] for i in range(n) for j in range(n)),
                        poi.ObjectiveSense.Minimize)
    t_build, c_build = time.perf_counter() - t0, time.process_time() - c0
    m.set_model_attribute(poi.ModelAttribute.TimeLimitSec, 0.0)
    t0 = time.perf_counter()
    m.optimize()
    t_hand = time.perf_counter() - t0
    return {"vars": m.number_of_variables(), "constrs": m.number_of_constraints(poi.ConstraintType.Linear),
            "build_s": t_build, "build_cpu_s": c_build, "handover_s": t_hand, "base_mb": base}


# ---- the C++ program -------------------------------------------------------------------------------
def write_triplets(model):
    """The rows model as the C++ program's input (rows >= b: each row negated)."""
    import numpy as np

    r = nrows(model)
    d = os.path.join(ROOT, "build", f"bench_scalar_rows_{r}")
    if os.path.exists(os.path.join(d, "dims.txt")):
        return d
    os.makedirs(d, exist_ok=True)
    data = row_data(r)
    rows = np.repeat(np.arange(r, dtype=np.int32), ROWLEN)
    cols = np.array([j for _, js in data for j in js], dtype=np.int32)
    vals = -np.array([c for cs, _ in data for c in cs], dtype=np.float64)
    for name, arr in (("rows.i32", rows), ("cols.i32", cols), ("vals.f64", vals),
                      ("b.f64", np.full(r, -100.0)), ("c.f64", np.full(NVARS, -1.0))):
        arr.tofile(os.path.join(d, name))
    with open(os.path.join(d, "dims.txt"), "w") as f:
        f.write(f"{r} {NVARS}\n")
    return d


def run_cpp(model):
    if not os.path.exists(CPP):
        return {"skipped": "build/highs_passmodel not built (make bench)"}
    args = [CPP, "sparse", write_triplets(model)] if model.startswith("rows") else [CPP, "basic", str(nrows(model))]
    out = subprocess.run(args, capture_output=True, text=True, check=True)
    r = json.loads(out.stdout.strip().splitlines()[-1])
    r.pop("ok", None)
    import resource
    r["peak_rss_mb_child"] = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
    return r


def run_case(case):
    layer, model = case.split(" ", 1)
    return {"tavrixpy": run_tavrixpy, "poi": run_poi, "cpp": run_cpp}[layer](model)


def finish(r):
    """Figures the runner adds once the case's process is done."""
    if "base_mb" in r and "peak_rss_mb" in r:
        r["over_input_mb"] = r["peak_rss_mb"] - r["base_mb"]
    return r


def ratios(results):
    out = []
    get = lambda layer, model, key: results.get(f"{layer} {model}", {}).get(key)
    for model in MODELS:
        for key, label in (("build_s", "build"), ("build_cpu_s", "build CPU time"), ("peak_rss_mb", "peak memory"),
                           ("over_input_mb", "memory over the input")):
            ours, theirs = get("tavrixpy", model, key), get("poi", model, key)
            if ours and theirs:
                goal = 0.5 if key.startswith("build") else 1.0
                out.append((f"{label} tavrixpy / PyOptInterface, {model} (goal <= {goal})", ours / theirs))
        ours = get("tavrixpy", model, "handover_s")
        fill, passed = get("cpp", model, "build_s"), get("cpp", model, "handover_s")
        if ours and fill is not None and passed:
            out.append((f"hand-over tavrixpy / C++ program (fill + passModel), {model} (goal <= 1.5)",
                        ours / (fill + passed)))
            out.append((f"hand-over tavrixpy / passModel alone, {model}", ours / passed))
    for key, label in (("build_s", "build time"), ("build_cpu_s", "build CPU time")):
        b100, b1000 = get("tavrixpy", "N=100", key), get("tavrixpy", "N=1000", key)
        if b100 and b1000:
            out.append((f"{label} N=1000 / N=100, 100x the elements (goal <= 110)", b1000 / b100))
    return out
