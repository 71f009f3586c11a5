"""General constraints: 10^5 indicator constraints over bounded variables, built and solved.

For i < N: x_i in [0, 10], a binary b_i, the indicator b_i = 1 => x_i <= 3,
and the objective max sum x_i + w_i b_i with w_i = 6, 7, 8 in turn, whose
optimum is sum max(10, 3 + w_i).  Cases: the indicators written with `>>`
through addConstr, and through addGenConstrIndicator; for comparison the
same number of plain addConstr calls of the same size (x_i + b_i <= 11).
Figures: build time (variables made beforehand, not counted), the solve
(through the exact linear reformulation, by HiGHS) and the objective.
"""
import time

N = 100_000
CASES = ["addConstr", "indicator >>", "addGenConstrIndicator"]


def run_case(case):
    import tavrixpy as tp
    from tavrixpy import XRV

    m = tp.Model("genconstr")
    m.setParam("OutputFlag", 0)
    x = m.addVars(N, lb=0, ub=10, name="x")
    b = m.addVars(N, vtype=XRV.BINARY, name="b")
    m.update()
    xs = [x[i] for i in range(N)]
    bs = [b[i] for i in range(N)]
    t0 = time.perf_counter()
    if case == "addConstr":
        for i in range(N):
            m.addConstr(xs[i] + bs[i] <= 11)
    elif case == "indicator >>":
        for i in range(N):
            m.addConstr((bs[i] == 1) >> (xs[i] <= 3))
    else:
        le = XRV.LESS_EQUAL
        for i in range(N):
            m.addGenConstrIndicator(bs[i], 1, xs[i], le, 3)
    t_build = time.perf_counter() - t0
    t0 = time.perf_counter()
    m.update()
    t_update = time.perf_counter() - t0
    r = {"build_s": t_build, "update_s": t_update}
    if case != "addConstr":
        w = [6 + i % 3 for i in range(N)]
        m.setObjective(tp.quicksum(xs) + tp.LinExpr(w, bs), XRV.MAXIMIZE)
        t0 = time.perf_counter()
        m.optimize()
        r["solve_s"] = time.perf_counter() - t0
        r["objval"] = m.ObjVal
        r["expected"] = float(sum(max(10, 3 + wi) for wi in w))
    return r


def ratios(results):
    base = results["addConstr"]["build_s"]
    return [
        (">> indicators / addConstr, build", results["indicator >>"]["build_s"] / base),
        ("addGenConstrIndicator / addConstr, build", results["addGenConstrIndicator"]["build_s"] / base),
    ]
