"""Ordinary MIPs at MIPGap 0 against the engine alone at mip_rel_gap 0: one engine run, the same optimum, about its time.

At MIPGap 0 every answer is asked MIPGapAbs (1e-10 by default) or the
rounding of its terms where that is coarser, finer than the 1e-6 within
which HiGHS closes a node: the library hands HiGHS its objective at the
scale that resolves that gap before the search (none where the objective
moves in whole steps).  It used to solve such models in full a second time
at a larger scale (1.7 to 2.4 times highspy).
Models:
  lotsize, bell5,   public MIPs as published (bench/data: optima
  rgn, sp150,       34212.10966965894, 8966406.49152, 82.1999992399998,
  egout             69, 568.1007)
  transport-120     a transport MIP with integer flows (bench_ordinary's,
                    seed 5; costs in [1, 100] unrounded)
  cover-150         a set cover of 150 rows over 600 binaries (density
                    0.05), costs in [1, 20) unrounded (seed 8)
  assignment-30     a generalised assignment of 30 jobs to 6 agents (each
                    job once, weights integer in [5, 25], each agent's
                    capacity 0.9 to 1.2 times its share of the weights it
                    could take, costs in [1, 50) unrounded; seed 3)
Sides:
  tavrixpy   MIPGap 0, other parameters at their defaults, its log to a
             file only; `runs` counts its engine runs (1 + the log's
             "solving again"), `scale` the objective's scale it names;
  highspy    HiGHS 1.16 through its own module with the options the
             library gives the engine (bench/highs_peer.py) at
             mip_rel_gap 0 and its objective as given.
Figures: call_s (optimize, or the peer's run), status, objective, nodes,
runs, scale.  Medians of REPEAT fresh processes.  Ratios: tavrixpy's
call_s over highspy's, per model (target: 1.1; models of a few hundredths
of a second are noise).  Run pinned to two cores for steady figures:
`taskset -c 2,3 .venv/bin/python bench/run.py mipgap0`.
"""
import os
import re
import tempfile
import time

import numpy as np

from bench_ordinary import highspy_arrays, tavrixpy_arrays, transport
from highs_peer import call_ratios, library_options, set_options, timed_run

HERE = os.path.dirname(os.path.abspath(__file__))
REPEAT = 3
FILES = {"lotsize": "lotsize_8_20_1.mps", "bell5": "bell5.mps", "rgn": "rgn.mps", "sp150": "sp150x300d.mps",
         "egout": "egout.mps"}
MODELS = list(FILES) + ["transport-120", "cover-150", "assignment-30"]
CASES = [f"{model} {side}" for model in MODELS for side in ("tavrixpy", "highspy")]


def cover(m, n, seed):
    rng = np.random.default_rng(seed)
    A = (rng.random((m, n)) < 0.05).astype(float)
    for i in range(m):
        A[i, rng.integers(n)] = 1.0
    return A, rng.uniform(1, 20, n)


def assignment(agents, jobs, seed):
    rng = np.random.default_rng(seed)
    w = rng.integers(5, 26, (agents, jobs)).astype(float)
    cost = rng.uniform(1, 50, (agents, jobs))
    cap = np.floor(rng.uniform(0.9, 1.2, agents) * w.sum(axis=1) / agents)
    return w, cost, cap


def linear_data(model):
    """(A, row lower sides, row upper sides, costs, integer, column upper
    bound) of a generated model (bench_ordinary.tavrixpy_arrays)."""
    import scipy.sparse as sp
    kind, size = model.split("-")
    if kind == "transport":
        A, lo, up, c = transport(int(size), 5)
        return A, lo, up, c, True, np.inf
    if kind == "cover":
        A, c = cover(int(size), 600, 8)
        return sp.csr_matrix(A), np.ones(A.shape[0]), np.full(A.shape[0], np.inf), c, True, 1.0
    agents, jobs = 6, int(size)
    w, cost, cap = assignment(agents, jobs, 3)
    rows = [np.kron(np.ones(agents), np.eye(jobs)[j]) for j in range(jobs)]
    rows += [np.r_[np.zeros(a * jobs), w[a], np.zeros((agents - a - 1) * jobs)] for a in range(agents)]
    lo = np.r_[np.ones(jobs), np.full(agents, -np.inf)]
    up = np.r_[np.ones(jobs), cap]
    return sp.csr_matrix(np.array(rows)), lo, up, cost.reshape(agents * jobs), True, 1.0


def run_tavrixpy(model):
    import tavrixpy as tp
    log = tempfile.mktemp(suffix=".log")
    try:
        env = tp.Env(params={"OutputFlag": 1, "LogToConsole": 0, "LogFile": log})
        if model in FILES:
            m = tp.read(os.path.join(HERE, "data", FILES[model]), env=env)
        else:
            m = tp.Model(env=env)
            tavrixpy_arrays(m, *linear_data(model))
        m.Params.MIPGap = 0
        m.update()
        t0 = time.perf_counter()
        m.optimize()
        call = time.perf_counter() - t0
        text = open(log).read()
        scales = re.findall(r"the objective times (\d+)", text)
        return {"call_s": call, "status": m.Status, "objval": m.ObjVal if m.SolCount else None,
                "nodes": m.NodeCount, "runs": 1 + text.count("solving again"),
                "scale": int(scales[-1]) if scales else 1}
    finally:
        if os.path.exists(log):
            os.unlink(log)


def run_highspy(model):
    try:
        import highspy
    except ImportError:
        return {"skipped": "highspy not installed"}
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    set_options(h, library_options(mip_rel_gap=0.0))
    if model in FILES:
        h.readModel(os.path.join(HERE, "data", FILES[model]))
    else:
        highspy_arrays(h, *linear_data(model))
    return timed_run(h)


def run_case(case):
    model, side = case.split()
    return run_highspy(model) if side == "highspy" else run_tavrixpy(model)


def ratios(results):
    return call_ratios(results, MODELS)
