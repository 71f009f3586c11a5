"""MPS files of 10^6 nonzeros: writing and reading with the library's own writer and reader, against HiGHS's.

The model: 100,000 rows and 50,000 columns (every tenth one integer), ten
nonzeros per row at random columns with random coefficients, random bounds,
objective and right-hand sides of all three senses: 10^6 nonzeros.  One MPS
file of it (written once by the library) is what every reading case reads;
the writing cases read it first (not timed) and time writing it to a new
file.  HiGHS (highspy, the same HiGHS version as the library's engine) reads
and writes the same file through Highs.readModel / Highs.writeModel.
"""
import os
import random
import tempfile
import time

CASES = ["tavrixpy write", "tavrixpy read", "highs write", "highs read"]

ROWS, COLS, PER_ROW = 100_000, 50_000, 10
DIR = os.path.join(tempfile.gettempdir(), "tavrixpy-bench-mps")
SOURCE = os.path.join(DIR, "model.mps")


def make_source():
    """Writes the benchmark model once (deterministic) with the library."""
    if os.path.exists(SOURCE):
        return
    import numpy as np
    import scipy.sparse as sp
    import tavrixpy
    os.makedirs(DIR, exist_ok=True)
    rng = np.random.default_rng(7)
    rows = np.repeat(np.arange(ROWS), PER_ROW)
    cols = rng.integers(0, COLS, size=ROWS * PER_ROW)
    vals = rng.uniform(-10, 10, size=ROWS * PER_ROW).round(6)
    A = sp.csr_matrix((vals, (rows, cols)), shape=(ROWS, COLS))
    A.sum_duplicates()
    env = tavrixpy.Env(params={"OutputFlag": 0})
    m = tavrixpy.Model("bench", env=env)
    vtype = np.where(np.arange(COLS) % 10 == 0, "I", "C")
    x = m.addMVar(COLS, lb=0.0, ub=rng.uniform(1, 100, COLS).round(3), obj=rng.uniform(-5, 5, COLS).round(4),
                  vtype=vtype, name="x")
    sense = np.array(["<", ">", "="])[rng.integers(0, 3, ROWS)]
    m.addMConstr(A, x, sense, rng.uniform(-50, 50, ROWS).round(2), name="c")
    m.update()
    tmp = SOURCE + ".part"
    m.write(tmp + ".mps")
    os.replace(tmp + ".mps", SOURCE)
    m.dispose()
    env.dispose()


def run_case(name):
    make_source()
    out = os.path.join(DIR, name.replace(" ", "_") + ".mps")
    if name.startswith("tavrixpy"):
        import tavrixpy
        env = tavrixpy.Env(params={"OutputFlag": 0})
        t0 = time.perf_counter()
        m = tavrixpy.read(SOURCE, env)
        t_read = time.perf_counter() - t0
        r = {"nonzeros": m.NumNZs}
        if name.endswith("read"):
            r["seconds"] = t_read
        else:
            t0 = time.perf_counter()
            m.write(out)
            r["seconds"] = time.perf_counter() - t0
        m.dispose()
        env.dispose()
        return r
    import highspy
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    t0 = time.perf_counter()
    h.readModel(SOURCE)
    t_read = time.perf_counter() - t0
    r = {"nonzeros": int(h.getNumNz())}
    if name.endswith("read"):
        r["seconds"] = t_read
    else:
        t0 = time.perf_counter()
        h.writeModel(out)
        r["seconds"] = time.perf_counter() - t0
    return r


def ratios(results):
    return [
        ("write: tavrixpy / highs", results["tavrixpy write"]["seconds"] / results["highs write"]["seconds"]),
        ("read: tavrixpy / highs", results["tavrixpy read"]["seconds"] / results["highs read"]["seconds"]),
    ]
