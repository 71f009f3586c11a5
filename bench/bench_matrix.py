"""Matrix road: LPs built from arrays (addMVar, A @ x <= b, c @ x) and handed to HiGHS, against a C++ passModel program, linopy and PyOptInterface.

Models:
- basic N: x, y of N*N variables; x - y >= i (for element (i, j)), x + y >= 0,
  minimise sum 2 x + y (N = 100, 300, 1000).
- sparse: 10^6 rows x 10^6 columns, 5 nonzeros per row in distinct columns,
  values in [1, 2]; A x >= b, x >= 0, minimise c x.  The triplets are made
  once (seeded) and stored under build/bench_sparse, so that every layer
  starts from the same numpy arrays.

Figures per case: build_s (from the data arrays to a complete model),
handover_s (optimize with a time limit of 0: the model reaches the engine
and the solve stops), peak RSS of the case's own process.  The C++ program
(bench/highs_passmodel.cpp, built by `make bench` against the cached HiGHS)
fills HiGHS's column-wise arrays and calls passModel; reading its input
files is not timed.  The ratios printed compare build + hand-over with the
C++ program's.
"""
import json
import os
import subprocess
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CPP = os.path.join(ROOT, "build", "highs_passmodel")
DATA = os.path.join(ROOT, "build", "bench_sparse")
SPARSE_M = SPARSE_N = 10**6
NNZ_PER_ROW = 5

LAYERS = ["tavrixpy", "cpp", "linopy", "poi"]
MODELS = ["N=100", "N=300", "N=1000", "sparse"]
CASES = [f"{layer} {model}" for model in MODELS for layer in LAYERS]


# ---- data -------------------------------------------------------------------------------------
def sparse_data():
    """(rows, cols, vals, b, c) of the random LP, made once and cached."""
    files = ["rows.i32", "cols.i32", "vals.f64", "b.f64", "c.f64"]
    if not all(os.path.exists(os.path.join(DATA, f)) for f in files):
        os.makedirs(DATA, exist_ok=True)
        rng = np.random.default_rng(20261213)
        m, n, k = SPARSE_M, SPARSE_N, NNZ_PER_ROW
        rows = np.repeat(np.arange(m, dtype=np.int32), k)
        # Column j of a row lies in residue class t mod k: k distinct columns.
        cols = (rng.integers(0, n // k, (m, k)) * k + np.arange(k)).astype(np.int32).reshape(-1)
        vals = rng.uniform(1.0, 2.0, m * k)
        b = rng.uniform(1.0, 10.0, m)
        c = rng.uniform(1.0, 2.0, n)
        for name, arr in zip(files, (rows, cols, vals, b, c)):
            arr.tofile(os.path.join(DATA, name))
        with open(os.path.join(DATA, "dims.txt"), "w") as f:
            f.write(f"{m} {n}\n")
    load = lambda name, dt: np.fromfile(os.path.join(DATA, name), dtype=dt)
    return (load("rows.i32", np.int32), load("cols.i32", np.int32), load("vals.f64", np.float64),
            load("b.f64", np.float64), load("c.f64", np.float64))


# ---- tavrixpy --------------------------------------------------------------------------------
def tavrixpy_basic(n):
    import tavrixpy as tp
    t0 = time.perf_counter()
    m = tp.Model("basic")
    m.setParam("OutputFlag", 0)
    nn = n * n
    x = m.addMVar(nn)
    y = m.addMVar(nn)
    m.addConstr(x - y >= np.repeat(np.arange(n, dtype=float), n))
    m.addConstr(x + y >= 0)
    m.setObjective(np.full(nn, 2.0) @ x + np.ones(nn) @ y)
    return m, time.perf_counter() - t0


def tavrixpy_sparse():
    import scipy.sparse as sp
    import tavrixpy as tp
    rows, cols, vals, b, c = sparse_data()
    t0 = time.perf_counter()
    A = sp.csr_matrix((vals, (rows, cols)), shape=(SPARSE_M, SPARSE_N))
    m = tp.Model("sparse")
    m.setParam("OutputFlag", 0)
    x = m.addMVar(SPARSE_N)
    m.addConstr(A @ x >= b)
    m.setObjective(c @ x)
    return m, time.perf_counter() - t0


def run_tavrixpy(model):
    m, t_build = tavrixpy_sparse() if model == "sparse" else tavrixpy_basic(int(model[2:]))
    m.setParam("TimeLimit", 0)
    t0 = time.perf_counter()
    m.optimize()
    r = {"vars": m.NumVars, "constrs": m.NumConstrs, "build_s": t_build,
         "handover_s": time.perf_counter() - t0}
    if model in ("N=100", "N=300"):
        m.setParam("TimeLimit", float("inf"))
        m.optimize()
        n = int(model[2:])
        r["objval"] = m.ObjVal
        r["expected"] = float(2 * n * sum(range(n)))
    return r


# ---- the C++ program ---------------------------------------------------------------------------
def run_cpp(model):
    if not os.path.exists(CPP):
        return {"skipped": "build/highs_passmodel not built (make bench)"}
    if model == "sparse":
        sparse_data()
        args = [CPP, "sparse", DATA]
    else:
        args = [CPP, "basic", model[2:]]
    t0 = time.perf_counter()
    out = subprocess.run(args, capture_output=True, text=True, check=True)
    r = json.loads(out.stdout.strip().splitlines()[-1])
    # The program's own peak memory, not this process's.
    import resource
    r["peak_rss_mb_child"] = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
    r.pop("ok", None)
    r["wall_s"] = time.perf_counter() - t0
    return r


# ---- linopy --------------------------------------------------------------------------------------
def run_linopy(model):
    try:
        import linopy
        import xarray as xr
    except ImportError:
        return {"skipped": "linopy not installed"}
    t0 = time.perf_counter()
    m = linopy.Model()
    if model == "sparse":
        rows, cols, vals, b, c = sparse_data()
        t0 = time.perf_counter()
        m = linopy.Model()
        x = m.add_variables(lower=0, coords=[np.arange(SPARSE_N)], dims=["i"], name="x")
        colidx = xr.DataArray(cols.reshape(SPARSE_M, NNZ_PER_ROW), dims=("r", "t"))
        coeff = xr.DataArray(vals.reshape(SPARSE_M, NNZ_PER_ROW), dims=("r", "t"))
        lhs = (coeff * x.isel(i=colidx)).sum("t")
        m.add_constraints(lhs >= xr.DataArray(b, dims="r"))
        m.add_objective((xr.DataArray(c, dims="i") * x).sum())
    else:
        n = int(model[2:])
        x = m.add_variables(lower=0, coords=[np.arange(n), np.arange(n)], dims=["i", "j"], name="x")
        y = m.add_variables(lower=0, coords=[np.arange(n), np.arange(n)], dims=["i", "j"], name="y")
        m.add_constraints(x - y >= xr.DataArray(np.arange(n, dtype=float), dims="i"))
        m.add_constraints(x + y >= 0)
        m.add_objective((2 * x + y).sum())
    t_build = time.perf_counter() - t0
    t0 = time.perf_counter()
    try:
        m.solve("highs", io_api="direct", time_limit=0, output_flag=False)
    except Exception as e:  # a stop at the time limit may be reported as an error
        status = repr(e)[:40]
    return {"vars": int(m.nvars), "constrs": int(m.ncons), "build_s": t_build,
            "handover_s": time.perf_counter() - t0}


# ---- PyOptInterface ------------------------------------------------------------------------------
def run_poi(model):
    try:
        import highspy
        import pyoptinterface as poi
        from pyoptinterface import highs
        from pyoptinterface._src.matrix import add_matrix_constraints
    except ImportError:
        return {"skipped": "pyoptinterface not installed"}
    import scipy.sparse as sp
    if not highs.autoload_library():
        highs.load_library(os.path.join(os.path.dirname(highspy.__file__), "libhighs.so.1"))
    if model == "sparse":
        rows, cols, vals, b, c = sparse_data()
        t0 = time.perf_counter()
        m = highs.Model()
        m.set_model_attribute(poi.ModelAttribute.Silent, True)
        A = sp.csr_array((vals, (rows, cols)), shape=(SPARSE_M, SPARSE_N))
        x = [m.add_variable(lb=0.0) for _ in range(SPARSE_N)]
        add_matrix_constraints(m, A, x, poi.Geq, b)
        m.set_objective(poi.ScalarAffineFunction(c.tolist(), [xi.index for xi in x]))
    else:
        n = int(model[2:])
        nn = n * n
        t0 = time.perf_counter()
        m = highs.Model()
        m.set_model_attribute(poi.ModelAttribute.Silent, True)
        v = [m.add_variable(lb=0.0) for _ in range(2 * nn)]
        eye = sp.identity(nn, format="csr")
        add_matrix_constraints(m, sp.csr_array(sp.hstack([eye, -eye], format="csr")), v, poi.Geq,
                               np.repeat(np.arange(n, dtype=float), n))
        add_matrix_constraints(m, sp.csr_array(sp.hstack([eye, eye], format="csr")), v, poi.Geq, 0.0)
        m.set_objective(poi.ScalarAffineFunction(np.r_[np.full(nn, 2.0), np.ones(nn)].tolist(), [vi.index for vi in v]))
    t_build = time.perf_counter() - t0
    m.set_model_attribute(poi.ModelAttribute.TimeLimitSec, 0.0)
    t0 = time.perf_counter()
    m.optimize()
    return {"vars": len(x) if model == "sparse" else len(v), "build_s": t_build,
            "handover_s": time.perf_counter() - t0}


def run_case(case):
    layer, model = case.split(" ", 1)
    # numpy and scipy.sparse are loaded before any clock starts: a program
    # that has its data in arrays has them loaded already.
    import scipy.sparse  # noqa: F401
    return {"tavrixpy": run_tavrixpy, "cpp": run_cpp, "linopy": run_linopy, "poi": run_poi}[layer](model)


def ratios(results, models=MODELS):
    """Build plus hand-over of each layer over the C++ program's, per model
    (a layer whose hand-over could not be timed apart is left out)."""
    out = []
    for model in models:
        cpp = results.get(f"cpp {model}", {})
        if "build_s" not in cpp:
            continue
        base = cpp["build_s"] + cpp["handover_s"]
        for layer in ("tavrixpy", "linopy", "poi"):
            r = results.get(f"{layer} {model}", {})
            if "build_s" in r and "handover_s" in r:
                out.append((f"{model}: {layer} build+handover / C++", (r["build_s"] + r["handover_s"]) / base))
    return out
