"""MIPs with tiny costs on HiGHS: tavrixpy against highspy with presolve at the dual tolerance the library picks.

Models (bench/data):
  sp150-tiny    sp150x300d.mps plus one column z in [0, inf), in no row,
                of cost 1e-11: z decides nothing (0 at every optimum), and
                the library keeps presolve and the engine's own dual
                tolerance, 1e-7 (a rule once switched presolve off for it:
                21 times highspy's time, 317 nodes for 1).
  lotsize-tiny  lotsize_8_20_1.mps with the costs of its continuous columns
                (production and stock) times 1e-10: their rooms are bounded
                by the rows, presolve stays, and the dual tolerance is
                1e-10, a tenth of the least such cost (without presolve:
                2.95 times highspy's time, and SUBOPTIMAL without a bound).
Sides:
  tavrixpy   OutputFlag 0, default parameters;
  highspy    HiGHS 1.16 through its own module (skipped when it is not
             installed), presolve on, with the options the library gives
             the engine for these models: its tolerances (the dual one
             above), gaps, heuristic effort, seed, threads = the CPUs the
             process may use.
Figures: call_s (optimize, or passModel and run), status, objective,
bound, nodes.  Medians of REPEAT fresh processes.  Ratio: tavrixpy's
call_s over highspy's, per model (target: 1.5 at most).  Run pinned to two
cores for steady figures: `taskset -c 2,3 .venv/bin/python bench/run.py tiny_costs`.
"""
import os
import time

import numpy as np

from highs_peer import call_ratios, library_options, set_options, timed_run

HERE = os.path.dirname(os.path.abspath(__file__))
REPEAT = 3
MODELS = ["sp150-tiny", "lotsize-tiny"]
SIDES = ["tavrixpy", "highspy"]
CASES = [f"{model} {side}" for model in MODELS for side in SIDES]
# The dual tolerance the library gives the engine for each model (its rule:
# solve/model_scale.h, dual_tolerance_for).
LIBRARY_DUAL_TOLERANCE = {"sp150-tiny": 1e-7, "lotsize-tiny": 1e-10}
FILES = {"sp150-tiny": "sp150x300d.mps", "lotsize-tiny": "lotsize_8_20_1.mps"}


def path_of(model):
    return os.path.join(HERE, "data", FILES[model])


def run_tavrixpy(model):
    import tavrixpy as tp
    env = tp.Env(params={"OutputFlag": 0})
    m = tp.read(path_of(model), env=env)
    if model == "sp150-tiny":
        m.addVar(lb=0.0, obj=1e-11)
    else:
        v = m.getVars()
        m.setAttr("Obj", v, [x.Obj * (1e-10 if x.VType == "C" else 1.0) for x in v])
    m.update()
    t0 = time.perf_counter()
    m.optimize()
    call = time.perf_counter() - t0
    return {"call_s": call, "status": m.Status, "objval": m.ObjVal, "bound": m.ObjBound, "nodes": m.NodeCount}


def run_highspy(model):
    try:
        import highspy
    except ImportError:
        return {"skipped": "highspy not installed"}
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    h.readModel(path_of(model))
    inf = highspy.kHighsInf
    if model == "sp150-tiny":
        h.addCol(1e-11, 0.0, inf, 0, np.array([], dtype=np.int32), np.array([], dtype=float))
    else:
        lp = h.getLp()
        n = lp.num_col_
        c = np.array(lp.col_cost_)
        integer = np.array([int(t) for t in lp.integrality_]) != 0
        c[~integer] *= 1e-10
        h.changeColsCost(n, np.arange(n, dtype=np.int32), c)
    set_options(h, library_options(dual_feasibility_tolerance=LIBRARY_DUAL_TOLERANCE[model], presolve="on"))
    return timed_run(h)


def run_case(case):
    model, side = case.split()
    return run_highspy(model) if side == "highspy" else run_tavrixpy(model)


def ratios(results):
    return call_ratios(results, MODELS)
