"""MIPs whose optimum lies near 0 on HiGHS: tavrixpy against highspy at the objective scale the library settles on.

Models: public MIPs (bench/data) with the objective constant that puts the
optimum at 1e-3 (the constant is -optimum + 1e-3, the optimum by highspy at
gaps 0).  MIPGap 1e-4 of an objective of 1e-3 is 1e-7, finer than the 1e-6
within which HiGHS closes a node: the engine needs its objective at a
larger scale.  The library watches the search and, once its root bound and
first incumbent leave room for an answer whose gap is finer than that, makes
the run again at the scale that fits (solve/resolution_watch.h); it used to
find out after a full solve and solve a second time from its point (on
lotsize ten restarts, 1.7-5.1 times highspy).
  lotsize  lotsize_8_20_1.mps (lot sizing, optimum 34212.10966965894)
  egout    egout.mps (fixed charge network, 568.1007)
  rgn      rgn.mps (82.1999992399998)
  bell5    bell5.mps (8966406.49152)
  flugpl   flugpl.mps (general integers, 1201500)
Sides:
  tavrixpy   default parameters, its log to a file only; the scale it
             solved at (`scale`) and its engine runs (`runs`) are read
             from the log;
  highspy    HiGHS 1.16 through its own module (skipped when it is not
             installed), with the options the library gives the engine
             (tolerances, gaps, heuristic effort, seed, threads = the CPUs
             the process may use) and user_objective_scale at the library's
             scale (FITTING_SCALE, measured: the library's log names it).
Figures: call_s (optimize, or readModel'd run), status, objective, bound,
nodes.  Medians of REPEAT fresh processes.  Ratio: tavrixpy's call_s over
highspy's, per model (target: 1.5 at most).  Run pinned to two cores for
steady figures: `taskset -c 2,3 .venv/bin/python bench/run.py small_optimum`.
"""
import math
import os
import re
import tempfile
import time

from highs_peer import call_ratios, library_options, set_options, timed_run

HERE = os.path.dirname(os.path.abspath(__file__))
REPEAT = 3
FILES = {"lotsize": "lotsize_8_20_1.mps", "egout": "egout.mps", "rgn": "rgn.mps", "bell5": "bell5.mps",
         "flugpl": "flugpl.mps"}
OPTIMUM = {"lotsize": 34212.10966965894, "egout": 568.1007000000001, "rgn": 82.1999992399998,
           "bell5": 8966406.491519999, "flugpl": 1201500.0}
# The power of two the library gives the engine's objective for each model
# (its log: "solving again with the objective times ..."); flugpl's
# objective moves in steps of 30 (its overtime columns, continuous, are
# whole at an optimum), which the engine resolves at any scale.
FITTING_SCALE = {"lotsize": 512, "egout": 16384, "rgn": 16384, "bell5": 2, "flugpl": 1}
MODELS = list(FILES)
SIDES = ["tavrixpy", "highspy"]
CASES = [f"{model} {side}" for model in MODELS for side in SIDES]
TARGET = 1e-3


def path_of(model):
    return os.path.join(HERE, "data", FILES[model])


def run_tavrixpy(model):
    import tavrixpy as tp
    log = tempfile.mktemp(suffix=".log")
    env = tp.Env(params={"OutputFlag": 1, "LogToConsole": 0, "LogFile": log})
    m = tp.read(path_of(model), env=env)
    m.ObjCon = -OPTIMUM[model] + TARGET
    m.update()
    t0 = time.perf_counter()
    m.optimize()
    call = time.perf_counter() - t0
    text = open(log).read()
    os.unlink(log)
    scales = re.findall(r"objective times (\d+)", text)
    return {"call_s": call, "status": m.Status, "objval": m.ObjVal, "bound": m.ObjBound, "nodes": m.NodeCount,
            "scale": int(scales[-1]) if scales else 1, "runs": 1 + text.count("solving again")}


def run_highspy(model):
    try:
        import highspy
    except ImportError:
        return {"skipped": "highspy not installed"}
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    h.readModel(path_of(model))
    h.changeObjectiveOffset(-OPTIMUM[model] + TARGET)
    set_options(h, library_options(mip_abs_gap=1e-10 * FITTING_SCALE[model],
                                   user_objective_scale=int(math.log2(FITTING_SCALE[model]))))
    return timed_run(h)


def run_case(case):
    model, side = case.split()
    return run_highspy(model) if side == "highspy" else run_tavrixpy(model)


def ratios(results):
    return call_ratios(results, MODELS)
