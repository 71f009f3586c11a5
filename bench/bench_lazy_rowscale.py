"""Ordinary MIPs on the routes a safeguard once made slow: a lazy callback that adds nothing, and a row HiGHS's search would multiply.

Both sides get the same model in the same column order, each case in a
fresh interpreter, the median of three runs:
- lazy: a set cover of 150 rows and 600 binaries, solved with
  LazyConstraints 1 and a callback that returns, against pyscipopt with a
  constraint handler that accepts every point (SCIP alone, dual reductions
  on as it makes them).  The library's run makes SCIP's dual reductions
  until the callback's first lazy row, so it should cost what SCIP alone
  costs (3.3 times as much while every variable was locked);
- rowscale: the same cover with its first row times 9e5 and a column in
  [0, 1] of cost 0 at 5e-5 there, against highspy set up as the library
  sets up HiGHS.  HiGHS's search would multiply that row until its
  entries reach 1.5e10, but its presolve removes the column first: the
  library keeps the MIP on HiGHS (it went to SCIP, at 2.2 times highspy's
  time on enigma with such a column).
Figures: the optimize (or run) call's wall time, the objective.
"""
import time

CASES = ["lazy tavrixpy", "lazy pyscipopt", "rowscale tavrixpy", "rowscale highspy"]
REPEAT = 3
M, N = 150, 600


def cover():
    import numpy as np
    rng = np.random.default_rng(7)
    a = (rng.random((M, N)) < 0.05).astype(float)
    for i in range(M):
        a[i, rng.integers(N)] = 1.0
    return a, rng.integers(1, 20, N).astype(float)


def run_case(name):
    import numpy as np
    a, c = cover()
    model, side = name.split()
    scaled = model == "rowscale"
    if scaled:
        a[0] *= 9e5
    lo = np.where(np.arange(M) == 0, 9e5, 1.0) if scaled else np.ones(M)
    if side == "tavrixpy":
        import scipy.sparse as sp
        import tavrixpy as tx
        from tavrixpy import XRV
        m = tx.Model()
        m.Params.OutputFlag = 0
        x = m.addMVar(N, vtype=XRV.BINARY, obj=c)
        rows = m.addConstr(sp.csr_matrix(a) @ x >= lo)
        if scaled:
            m.update()
            m.addVar(ub=1.0, column=tx.Column([5e-5], [rows.tolist()[0]]))
        else:
            m.Params.LazyConstraints = 1
        m.update()
        t0 = time.perf_counter()
        if scaled:
            m.optimize()
        else:
            m.optimize(lambda model, where: None)
        return {"call_s": time.perf_counter() - t0, "objval": m.ObjVal}
    if side == "pyscipopt":
        import pyscipopt as ps

        class Nothing(ps.Conshdlr):
            def conscheck(self, constraints, solution, checkintegrality, checklprows, printreason, completely):
                return {"result": ps.SCIP_RESULT.FEASIBLE}

            def consenfolp(self, constraints, nusefulconss, solinfeasible):
                return {"result": ps.SCIP_RESULT.FEASIBLE}

            def consenfops(self, constraints, nusefulconss, solinfeasible, objinfeasible):
                return {"result": ps.SCIP_RESULT.FEASIBLE}

            def conslock(self, constraint, locktype, nlockspos, nlocksneg):
                pass

        s = ps.Model()
        s.hideOutput()
        s.setParam("limits/gap", 1e-4)
        x = [s.addVar(vtype="B", obj=float(c[j])) for j in range(N)]
        for i in range(M):
            s.addCons(ps.quicksum(float(a[i, j]) * x[j] for j in np.flatnonzero(a[i])) >= float(lo[i]))
        s.includeConshdlr(Nothing(), "nothing", "accepts every point", chckpriority=-10, enfopriority=-10,
                          needscons=False)
        t0 = time.perf_counter()
        s.optimize()
        return {"call_s": time.perf_counter() - t0, "objval": s.getObjVal()}
    import highspy
    from highs_peer import library_options, set_options, timed_run
    h = highspy.Highs()
    set_options(h, library_options())
    inf = highspy.kHighsInf
    h.addVars(N + 1, np.zeros(N + 1), np.ones(N + 1))
    h.changeColsCost(N, np.arange(N, dtype=np.int32), c)
    h.changeColsIntegrality(N, np.arange(N, dtype=np.int32), np.array([highspy.HighsVarType.kInteger] * N))
    a = np.hstack([a, np.zeros((M, 1))])
    a[0, N] = 5e-5
    for i in range(M):
        idx = np.flatnonzero(a[i]).astype(np.int32)
        h.addRow(float(lo[i]), inf, len(idx), idx, a[i, idx])
    r = timed_run(h)
    return {"call_s": r["call_s"], "objval": r["objval"]}


def ratios(results):
    out = []
    for label, mine, peer in [("lazy: tavrixpy / pyscipopt (call)", "lazy tavrixpy", "lazy pyscipopt"),
                              ("rowscale: tavrixpy / highspy (call)", "rowscale tavrixpy", "rowscale highspy")]:
        a, b = results.get(mine, {}).get("call_s"), results.get(peer, {}).get("call_s")
        if isinstance(a, float) and isinstance(b, float) and b > 0:
            out.append((label, a / b))
    return out
