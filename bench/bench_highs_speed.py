"""HiGHS inside tavrixpy against highspy on models with many columns: the same engine, the same options.

Models (the same data in both layers):
  lp-S       a transport LP, S sources and S sinks (2S rows, S*S columns, 2S*S
             nonzeros; supplies and demands uniform in [50, 150], demand
             scaled to 95 % of supply, costs uniform in [1, 100], seed 5),
             for S = 300, 700, 1000: thousands of simplex iterations over
             90,000 to 1,000,000 columns.
  mip-300    the 300 x 300 transport model with integer columns (90,000
             integers; the fractional supplies make its LP optimum
             fractional).
  wide-300   2 * 300^2 = 180,000 columns x, y >= 0 without upper bounds,
             x_k - y_k >= k // 300 and x_k + y_k >= 0, min 2x + y: every
             column without an upper bound, as most models hold them (the
             checks of an answer once cost a pass per such column).
  cover-N    a covering LP over N columns without upper bounds,
             x_i + 2 x_(i+7 mod N) >= 3, costs uniform in [1, 4] (seed 1),
             for N = 25,000 and 100,000: about N simplex iterations.
  tiny-S     the transport LP lp-S with every cost times 1e-8 (costs in
             [1e-8, 1e-6]), for S = 300 and 700: the library hands its
             objective over scaled up; highspy gets a dual tolerance that
             fits the costs, 1e-9 (at its default, 1e-7, it stops far from
             the optimum).  The optimum is 1e-8 times lp-S's.
  egout, sp150x300d
             small public MIPs read from their files
             (tests/data/instances/egout.mps, bench/data/sp150x300d.mps):
             0.03 to 0.2 s, one node, where a fixed cost of the library's
             shows (its trial of the engine's worker threads once waited
             10-40 ms for them on a loaded machine).  The call of each side
             is its first solve in a fresh process; highspy's excludes
             reading the file, as tavrixpy's does.
Sides:
  tavrixpy      OutputFlag 0 (no log, no callback);
  tavrixpy-log  the default log: OutputFlag 1 to a log file and to the
                console (standard output caught during the solve);
  tavrixpy-cb   OutputFlag 0 and a solve callback that reads the iteration
                count, the objective and both infeasibilities at SIMPLEX
                (the node count and bound at MIP) each time it is called;
  highspy       HiGHS 1.16 through its own module (skipped when it is not
                installed), with the options the library gives the engine
                for these models (tolerances, gaps, heuristic effort, seed,
                threads = the CPUs the process may use, output on and
                nothing written).
Figures: call_s (optimize, or passModel and run: hand-over and solve),
status, objective, simplex iterations, cb_calls (tavrixpy-cb).  Medians of
REPEAT fresh processes.  Ratios: each tavrixpy side's call_s over
highspy's, per model.  Run pinned to two cores for steady figures:
`taskset -c 2,3 .venv/bin/python bench/run.py highs_speed`.
"""
import contextlib
import io
import os
import tempfile
import time

import numpy as np

from highs_peer import library_options, set_options, timed_run

REPEAT = 5
MODELS = ["lp-300", "lp-700", "lp-1000", "mip-300", "wide-300", "cover-25000", "cover-100000", "tiny-300",
          "tiny-700", "egout", "sp150x300d"]
HERE = os.path.dirname(os.path.abspath(__file__))
FILES = {"egout": os.path.join(HERE, "..", "tests", "data", "instances", "egout.mps"),
         "sp150x300d": os.path.join(HERE, "data", "sp150x300d.mps")}
SIDES = ["tavrixpy", "tavrixpy-log", "tavrixpy-cb", "highspy"]
CASES = [f"{model} {side}" for model in MODELS for side in SIDES]


def transport(S, D, seed=5):
    import scipy.sparse as sp
    rng = np.random.default_rng(seed)
    sup = rng.uniform(50, 150, S)
    dem = rng.uniform(50, 150, D)
    dem *= 0.95 * sup.sum() / dem.sum()
    cost = rng.uniform(1, 100, (S, D))
    n = S * D
    j = np.arange(n)
    A = sp.csr_matrix((np.ones(2 * n), (np.r_[j // D, S + j % D], np.r_[j, j])), shape=(S + D, n))
    return A, sup, dem, cost.ravel()


def model_data(model):
    """(integer columns, A, row lower sides, row upper sides, costs); every
    column in [0, inf)."""
    import scipy.sparse as sp
    kind, size = model.split("-")
    n = int(size)
    if kind == "wide":
        nn = n * n
        eye = sp.identity(nn, format="csr")
        A = sp.vstack([sp.hstack([eye, -eye]), sp.hstack([eye, eye])], format="csr")
        lo = np.r_[np.repeat(np.arange(n, dtype=float), n), np.zeros(nn)]
        return False, A, lo, np.full(2 * nn, np.inf), np.r_[np.full(nn, 2.0), np.ones(nn)]
    if kind == "cover":
        i = np.arange(n)
        c = np.random.default_rng(1).uniform(1, 4, n)
        A = sp.csr_matrix((np.r_[np.ones(n), np.full(n, 2.0)], (np.r_[i, i], np.r_[i, (i + 7) % n])), shape=(n, n))
        return False, A, np.full(n, 3.0), np.full(n, np.inf), c
    A, sup, dem, c = transport(n, n)
    if kind == "tiny":
        c = c * 1e-8
    return kind == "mip", A, np.r_[np.full(n, -np.inf), dem], np.r_[sup, np.full(n, np.inf)], c


def run_tavrixpy(model, side):
    import tavrixpy as tp
    log = None
    if model in FILES:
        env = tp.Env(params={"OutputFlag": 0})
        m = tp.read(FILES[model], env=env)
        if side == "tavrixpy-log":
            m.Params.OutputFlag = 1
    else:
        m = tp.Model()
    if side == "tavrixpy-log":
        log = os.path.join(tempfile.mkdtemp(), "highs_speed.log")
        m.Params.LogFile = log
    else:
        m.Params.OutputFlag = 0
    if model not in FILES:
        mip, A, lo, hi, c = model_data(model)
        x = m.addMVar(A.shape[1], vtype=tp.XRV.INTEGER if mip else tp.XRV.CONTINUOUS)
        up, down = np.isfinite(hi), np.isfinite(lo)
        if up.any():
            m.addConstr(A[up] @ x <= hi[up])
        if down.any():
            m.addConstr(A[down] @ x >= lo[down])
        m.setObjective(c @ x)
    m.update()
    calls = [0]

    def reader(model_, where):
        if where == tp.XRV.Callback.SIMPLEX:
            for what in (tp.XRV.Callback.SPX_ITRCNT, tp.XRV.Callback.SPX_OBJVAL,
                         tp.XRV.Callback.SPX_PRIMINF, tp.XRV.Callback.SPX_DUALINF):
                model_.cbGet(what)
            calls[0] += 1
        elif where == tp.XRV.Callback.MIP:
            model_.cbGet(tp.XRV.Callback.MIP_NODCNT)
            model_.cbGet(tp.XRV.Callback.MIP_OBJBND)
            calls[0] += 1

    with contextlib.redirect_stdout(io.StringIO()):
        t0 = time.perf_counter()
        m.optimize(reader) if side == "tavrixpy-cb" else m.optimize()
        call = time.perf_counter() - t0
    # An LP has no node count: the attribute is read for MIPs only.
    r = {"call_s": call, "status": m.Status, "objval": m.ObjVal, "iters": m.IterCount,
         "nodes": m.NodeCount if m.IsMIP else None}
    if side == "tavrixpy-cb":
        r["cb_calls"] = calls[0]
    m.dispose()
    if log:
        os.remove(log)
        os.rmdir(os.path.dirname(log))
    return r


def run_highspy(model):
    try:
        import highspy
    except ImportError:
        return {"skipped": "highspy not installed"}
    inf = highspy.kHighsInf
    h = highspy.Highs()
    if model in FILES:
        h.setOptionValue("output_flag", False)
        h.readModel(FILES[model])
    # The engine options the library sets for these models with its
    # default parameters.
    set_options(h, library_options(ipm_optimality_tolerance=1e-8, ipm_iteration_limit=1000, presolve="choose",
                                   allow_unbounded_or_infeasible=True,
                                   dual_feasibility_tolerance=1e-9 if model.startswith("tiny-") else 1e-7))
    if model in FILES:
        return timed_run(h)
    mip, A, lo, hi, c = model_data(model)
    C = A.tocsc()
    m_, n_ = A.shape
    lp = highspy.HighsLp()
    lp.num_col_, lp.num_row_ = n_, m_
    lp.col_cost_ = c
    lp.col_lower_ = np.zeros(n_)
    lp.col_upper_ = np.full(n_, inf)
    lp.row_lower_ = np.where(np.isfinite(lo), lo, -inf)
    lp.row_upper_ = np.where(np.isfinite(hi), hi, inf)
    if mip:
        lp.integrality_ = [highspy.HighsVarType.kInteger] * n_
    a = lp.a_matrix_
    a.format_ = highspy.MatrixFormat.kColwise
    a.num_col_, a.num_row_ = n_, m_
    a.start_ = C.indptr.astype(np.int32)
    a.index_ = C.indices.astype(np.int32)
    a.value_ = C.data
    t0 = time.perf_counter()
    h.passModel(lp)
    h.run()
    call = time.perf_counter() - t0
    info = h.getInfo()
    return {"call_s": call, "status": h.modelStatusToString(h.getModelStatus()),
            "objval": info.objective_function_value, "iters": info.simplex_iteration_count}


def run_case(case):
    model, side = case.split()
    return run_highspy(model) if side == "highspy" else run_tavrixpy(model, side)


def ratios(results):
    out = []
    for model in MODELS:
        peer = results.get(f"{model} highspy", {}).get("call_s")
        if not isinstance(peer, float):
            continue
        for side in SIDES[:-1]:
            mine = results.get(f"{model} {side}", {}).get("call_s")
            if isinstance(mine, float):
                out.append((f"{model} {side} / highspy (call)", mine / peer))
    return out
