"""Matrix quadratic road: a Markowitz portfolio (x @ Sigma @ x) and a sparse least-squares objective ((A @ x - b) @ (A @ x - b)) handed to HiGHS, against a C++ passModel program, linopy and PyOptInterface.

Models:
- markowitz: n = 2,000 assets, a dense covariance Sigma = F F'/50 + D
  (F 2,000 x 50 normal, D diagonal), x >= 0, sum x = 1, mu x >= 0.1,
  minimise x' Sigma x (4 * 10^6 quadratic terms, 2 * 10^6 after symmetry).
- lsq: A 10^5 x 10^4 with 10 nonzeros per row in distinct columns (10^6
  nonzeros), b normal, x free, minimise |A x - b|^2 (A'A has about 10^7
  entries).
The data are made once (seeded) and stored under build/bench_mquad, so
that every layer starts from the same numpy arrays.

Figures per case: build_s (from the data arrays to a complete model: for
the layers that need it, the sparse matrix is made from the triplets inside
the clock), handover_s (optimize with a time limit of 0: the model reaches
the engine and the solve stops), cpu_s (CPU time of all the process's
threads over build and hand-over; for the C++ program, of the whole
program), peak RSS of the case's own process.  PyOptInterface passes each
element to HiGHS as it is added: its build holds its hand-over.  The
C++ program (bench/highs_passmodel.cpp) fills HiGHS's arrays, forming the
Hessian 2 Sigma or 2 A'A itself, and calls passModel.  PyOptInterface gets
its quadratic function from arrays (for lsq, A'A formed by scipy);
linopy's from xarray products (for lsq through residual variables r = Ax - b
and r'r, since linopy multiplies linear expressions only by variables).
The ratios compare build + hand-over with the C++ program's.
"""
import json
import os
import subprocess
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CPP = os.path.join(ROOT, "build", "highs_passmodel")
DATA = os.path.join(ROOT, "build", "bench_mquad")
MK_N, MK_R = 2000, 0.1
LS_M, LS_N, LS_K = 10**5, 10**4, 10

LAYERS = ["tavrixpy", "cpp", "linopy", "poi"]
MODELS = ["markowitz", "lsq"]
# lsq_resid: the same least squares written as linopy must write it
# (residual variables r = A x - b, minimise r'r), through this module.
CASES = [f"{layer} {model}" for model in MODELS for layer in LAYERS] + ["tavrixpy lsq_resid"]


# ---- data -------------------------------------------------------------------------------------
def _dir(model):
    return os.path.join(DATA, model)


def markowitz_data():
    d = _dir("markowitz")
    if not os.path.exists(os.path.join(d, "dims.txt")):
        os.makedirs(d, exist_ok=True)
        rng = np.random.default_rng(20261214)
        F = rng.normal(size=(MK_N, 50))
        sigma = F @ F.T / 50 + np.diag(rng.uniform(0.01, 0.1, MK_N))
        mu = rng.uniform(0.01, 0.2, MK_N)
        sigma.tofile(os.path.join(d, "sigma.f64"))
        mu.tofile(os.path.join(d, "mu.f64"))
        with open(os.path.join(d, "dims.txt"), "w") as f:
            f.write(f"{MK_N} {MK_R}\n")
    sigma = np.fromfile(os.path.join(d, "sigma.f64")).reshape(MK_N, MK_N)
    return sigma, np.fromfile(os.path.join(d, "mu.f64"))


def lsq_data():
    d = _dir("lsq")
    files = ["rows.i32", "cols.i32", "vals.f64", "b.f64"]
    if not os.path.exists(os.path.join(d, "dims.txt")):
        os.makedirs(d, exist_ok=True)
        rng = np.random.default_rng(20261215)
        rows = np.repeat(np.arange(LS_M, dtype=np.int32), LS_K)
        # Column t of a row lies in residue class t mod K: K distinct columns.
        cols = (rng.integers(0, LS_N // LS_K, (LS_M, LS_K)) * LS_K + np.arange(LS_K)).astype(np.int32).reshape(-1)
        vals = rng.normal(size=LS_M * LS_K)
        b = rng.normal(size=LS_M)
        for name, arr in zip(files, (rows, cols, vals, b)):
            arr.tofile(os.path.join(d, name))
        with open(os.path.join(d, "dims.txt"), "w") as f:
            f.write(f"{LS_M} {LS_N}\n")
    load = lambda name, dt: np.fromfile(os.path.join(d, name), dtype=dt)
    return load("rows.i32", np.int32), load("cols.i32", np.int32), load("vals.f64", np.float64), load("b.f64", np.float64)


# ---- tavrixpy --------------------------------------------------------------------------------
def run_tavrixpy(model):
    import scipy.sparse as sp
    import tavrixpy as tp
    if model == "markowitz":
        sigma, mu = markowitz_data()
        c0 = time.process_time()
        t0 = time.perf_counter()
        m = tp.Model("markowitz")
        m.setParam("OutputFlag", 0)
        x = m.addMVar(MK_N, lb=0.0)
        m.addConstr(x.sum() == 1)
        m.addConstr(mu @ x >= MK_R)
        m.setObjective(x @ sigma @ x)
    elif model == "lsq":
        rows, cols, vals, b = lsq_data()
        c0 = time.process_time()
        t0 = time.perf_counter()
        A = sp.csr_matrix((vals, (rows, cols)), shape=(LS_M, LS_N))
        m = tp.Model("lsq")
        m.setParam("OutputFlag", 0)
        x = m.addMVar(LS_N, lb=-np.inf)
        r = A @ x - b
        m.setObjective(r @ r)
    else:
        rows, cols, vals, b = lsq_data()
        c0 = time.process_time()
        t0 = time.perf_counter()
        A = sp.csr_matrix((vals, (rows, cols)), shape=(LS_M, LS_N))
        m = tp.Model("lsq_resid")
        m.setParam("OutputFlag", 0)
        x = m.addMVar(LS_N, lb=-np.inf)
        r = m.addMVar(LS_M, lb=-np.inf)
        m.addConstr(r == A @ x - b)
        m.setObjective(r @ r)
    t_build = time.perf_counter() - t0
    m.setParam("TimeLimit", 0)
    t0 = time.perf_counter()
    m.optimize()
    t_hand = time.perf_counter() - t0
    return {"vars": m.NumVars, "constrs": m.NumConstrs, "qnz": m.NumQNZs, "build_s": t_build,
            "handover_s": t_hand, "cpu_s": time.process_time() - c0}


# ---- the C++ program ---------------------------------------------------------------------------
def run_cpp(model):
    if not os.path.exists(CPP):
        return {"skipped": "build/highs_passmodel not built (make bench)"}
    (markowitz_data if model == "markowitz" else lsq_data)()
    t0 = time.perf_counter()
    out = subprocess.run([CPP, model, _dir(model)], capture_output=True, text=True, check=True)
    r = json.loads(out.stdout.strip().splitlines()[-1])
    import resource
    ch = resource.getrusage(resource.RUSAGE_CHILDREN)
    r["peak_rss_mb_child"] = ch.ru_maxrss / 1024.0
    r["cpu_s"] = ch.ru_utime + ch.ru_stime  # the whole program, reading its files included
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
    if model == "markowitz":
        sigma, mu = markowitz_data()
        t0 = time.perf_counter()
        m = linopy.Model()
        x = m.add_variables(lower=0, coords=[np.arange(MK_N)], dims=["i"], name="x")
        m.add_constraints(x.sum() == 1)
        m.add_constraints((xr.DataArray(mu, dims="i") * x).sum() >= MK_R)
        m.add_objective((xr.DataArray(sigma, dims=("i", "j")) * x * x.rename(i="j")).sum())
    else:
        rows, cols, vals, b = lsq_data()
        t0 = time.perf_counter()
        m = linopy.Model()
        x = m.add_variables(lower=-np.inf, coords=[np.arange(LS_N)], dims=["i"], name="x")
        # linopy multiplies a linear expression only by a variable: the
        # residuals become variables r = A x - b, the objective r'r.
        r = m.add_variables(lower=-np.inf, coords=[np.arange(LS_M)], dims=["r"], name="r")
        colidx = xr.DataArray(cols.reshape(LS_M, LS_K), dims=("r", "t"))
        coeff = xr.DataArray(vals.reshape(LS_M, LS_K), dims=("r", "t"))
        m.add_constraints(r - (coeff * x.isel(i=colidx)).sum("t") == -xr.DataArray(b, dims="r"))
        m.add_objective((r * r).sum())
    t_build = time.perf_counter() - t0
    t0 = time.perf_counter()
    try:
        m.solve("highs", io_api="direct", time_limit=0, output_flag=False)
    except Exception:  # a stop at the time limit may be reported as an error
        pass
    return {"vars": int(m.nvars), "constrs": int(m.ncons), "build_s": t_build,
            "handover_s": time.perf_counter() - t0}


# ---- PyOptInterface ------------------------------------------------------------------------------
def run_poi(model):
    try:
        import highspy
        import pyoptinterface as poi
        from pyoptinterface import highs
    except ImportError:
        return {"skipped": "pyoptinterface not installed"}
    import scipy.sparse as sp
    if not highs.autoload_library():
        highs.load_library(os.path.join(os.path.dirname(highspy.__file__), "libhighs.so.1"))
    if model == "markowitz":
        sigma, mu = markowitz_data()
        c0 = time.process_time()
        t0 = time.perf_counter()
        m = highs.Model()
        m.set_model_attribute(poi.ModelAttribute.Silent, True)
        x = [m.add_variable(lb=0.0) for _ in range(MK_N)]
        idx = np.array([v.index for v in x])
        m.add_linear_constraint(poi.ScalarAffineFunction(np.ones(MK_N), idx), poi.Eq, 1.0)
        m.add_linear_constraint(poi.ScalarAffineFunction(mu, idx), poi.Geq, MK_R)
        coo = sp.coo_matrix(sigma)
        m.set_objective(poi.ScalarQuadraticFunction(coo.data, idx[coo.row], idx[coo.col]))
        nv = len(x)
    else:
        rows, cols, vals, b = lsq_data()
        c0 = time.process_time()
        t0 = time.perf_counter()
        A = sp.csr_matrix((vals, (rows, cols)), shape=(LS_M, LS_N))
        m = highs.Model()
        m.set_model_attribute(poi.ModelAttribute.Silent, True)
        x = [m.add_variable() for _ in range(LS_N)]
        idx = np.array([v.index for v in x])
        Q = (A.T @ A).tocoo()
        c = -2.0 * (A.T @ b)
        aff = poi.ScalarAffineFunction(c, idx, float(b @ b))
        m.set_objective(poi.ScalarQuadraticFunction(Q.data, idx[Q.row], idx[Q.col], aff))
        nv = len(x)
    t_build = time.perf_counter() - t0
    if model == "lsq":
        # PyOptInterface passes every element to HiGHS as it is added (the
        # Hessian in set_objective), so the build holds the hand-over; HiGHS's
        # QP solver does not stop at a zero time limit on this model (it had
        # not returned after 290 s), so optimize is not called.
        return {"vars": nv, "build_s": t_build, "handover_s": 0.0, "cpu_s": time.process_time() - c0}
    m.set_model_attribute(poi.ModelAttribute.TimeLimitSec, 0.0)
    t0 = time.perf_counter()
    m.optimize()
    return {"vars": nv, "build_s": t_build, "handover_s": time.perf_counter() - t0,
            "cpu_s": time.process_time() - c0}


def run_case(case):
    layer, model = case.split(" ", 1)
    # numpy and scipy.sparse are loaded before any clock starts: a program
    # that has its data in arrays has them loaded already.
    import scipy.sparse  # noqa: F401
    return {"tavrixpy": run_tavrixpy, "cpp": run_cpp, "linopy": run_linopy, "poi": run_poi}[layer](model)


def ratios(results):
    import bench_matrix
    out = bench_matrix.ratios(results, MODELS)
    # CPU time of all threads, build plus hand-over, over PyOptInterface's.
    for model in MODELS:
        poi = results.get(f"poi {model}", {})
        mine = results.get(f"tavrixpy {model}", {})
        if poi.get("cpu_s") and "cpu_s" in mine:
            out.append((f"{model}: tavrixpy cpu / PyOptInterface cpu", mine["cpu_s"] / poi["cpu_s"]))
    return out
