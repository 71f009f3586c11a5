"""A public MIP with matrix entries of 1e-10 on a free column: tavrixpy against itself on the published model, and against pyscipopt and highspy alone.

Models (tests/data/instances/3015.mps: 866 rows, 696 columns, many of them
free, 197 integers, 78 semi-continuous; optimum -1407973.68):
  3015         as published;
  3015-tiny    with 1e-10 on its free column c0 in the <= rows r0, r1 and
               r2 (entries up to 96 there).  The entries open a direction
               along which the objective falls by 2e-10 a unit of c0: the
               model is unbounded, but only at values of 1e10 and more does
               that move the objective by a unit.  HiGHS's search would lose
               the entries, so the library solves it with SCIP, over boxes
               (its free columns).  Its first box once came to 1e13 from
               the rows' spread, and SCIP spent the whole time limit there.
  3015-x1e4    3015-tiny with the rows r0..r2 multiplied by 1e4 (entries of
               1e-6, which SCIP keeps at its default epsilon): pyscipopt only.
Sides:
  tavrixpy   OutputFlag 0, TimeLimit 60, default parameters;
  highspy    HiGHS 1.16 through its own module (skipped when it is not
             installed), 3015 only, with the options the library gives the
             engine (tolerances, gaps, heuristic effort, seed, threads = the
             CPUs the process may use);
  pyscipopt  SCIP alone from the pyscipopt wheel, limits/time 60, its
             default settings, and for 3015-tiny numerics/epsilon 1e-11 so
             that it keeps the entries.
Figures: call_s (optimize, or the engine's run; the model is read before),
status, objective, bound.  Medians of REPEAT fresh processes.  Ratios:
3015-tiny's tavrixpy call over 3015's (the target: about 1), 3015's tavrixpy
over highspy, and 3015-tiny's tavrixpy over pyscipopt's.  Run pinned to two
cores for steady figures: `taskset -c 2,3 .venv/bin/python bench/run.py tiny_entries`.
"""
import os
import time

from highs_peer import library_options, set_options, timed_run

HERE = os.path.dirname(os.path.abspath(__file__))
PATH = os.path.join(HERE, "..", "tests", "data", "instances", "3015.mps")
REPEAT = 3
LIMIT = 60.0
TINY_ROWS = ("r0", "r1", "r2")
CASES = ["3015 tavrixpy", "3015 highspy", "3015 pyscipopt", "3015-tiny tavrixpy", "3015-tiny pyscipopt",
         "3015-x1e4 pyscipopt"]


def run_tavrixpy(model):
    import tavrixpy as tp
    env = tp.Env(params={"OutputFlag": 0})
    m = tp.read(PATH, env=env)
    m.Params.TimeLimit = LIMIT
    if model == "3015-tiny":
        c0 = m.getVarByName("c0")
        for r in TINY_ROWS:
            m.chgCoeff(m.getConstrByName(r), c0, 1e-10)
    m.update()
    t0 = time.perf_counter()
    m.optimize()
    call = time.perf_counter() - t0
    return {"call_s": call, "status": m.Status, "objval": m.ObjVal if m.SolCount else None,
            "bound": m.ObjBound if m.Status == 2 else None}


def run_highspy():
    try:
        import highspy
    except ImportError:
        return {"skipped": "highspy not installed"}
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    h.readModel(PATH)
    set_options(h, library_options(presolve="choose", allow_unbounded_or_infeasible=True, time_limit=LIMIT))
    return timed_run(h)


def run_pyscipopt(model):
    import pyscipopt as ps
    m = ps.Model()
    m.hideOutput()
    m.readProblem(PATH)
    m.setParam("limits/time", LIMIT)
    if model != "3015":
        scale = 1e4 if model == "3015-x1e4" else 1.0
        if model == "3015-tiny":
            m.setParam("numerics/epsilon", 1e-11)
        c0 = next(v for v in m.getVars() if v.name == "c0")
        for cons in m.getConss():
            if cons.name not in TINY_ROWS:
                continue
            for v, a in list(m.getValsLinear(cons).items()):
                var = next(w for w in m.getVars() if w.name == v)
                m.chgCoefLinear(cons, var, a * scale)
            m.addCoefLinear(cons, c0, 1e-10 * scale)
            m.chgRhs(cons, m.getRhs(cons) * scale)
    t0 = time.perf_counter()
    m.optimize()
    call = time.perf_counter() - t0
    return {"call_s": call, "status": m.getStatus(), "objval": m.getObjVal() if m.getNSols() else None,
            "bound": m.getDualbound()}


def run_case(case):
    model, side = case.split()
    if side == "tavrixpy":
        return run_tavrixpy(model)
    if side == "highspy":
        return run_highspy()
    return run_pyscipopt(model)


def ratios(results):
    def call(case):
        v = results.get(case, {}).get("call_s")
        return v if isinstance(v, float) else None

    out = []
    for name, mine, peer in [("3015-tiny / 3015 (tavrixpy call)", "3015-tiny tavrixpy", "3015 tavrixpy"),
                             ("3015 tavrixpy / highspy (call)", "3015 tavrixpy", "3015 highspy"),
                             ("3015-tiny tavrixpy / pyscipopt (call)", "3015-tiny tavrixpy", "3015-tiny pyscipopt")]:
        a, b = call(mine), call(peer)
        if a is not None and b:
            out.append((name, a / b))
    return out
