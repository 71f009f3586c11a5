"""Small random models whose right answer is known without SCIP, for the
cross-checks (tests/module/test_crosscheck_*.py and tools/crosscheck_classes.py).

A model is a `Problem`: columns, linear rows, quadratic rows, SOS, lazy rows
(rows a callback adds once, the first time a solution breaks them), general
constraints (max/min, piecewise-linear, polynomial and function ones) and a
(quadratic, piecewise-linear) objective, or several linear objectives solved
by priority (`gen_multiobj`, `multiobj_oracle`, `judge_multiobj`).
`build_problem` makes it a tavrixpy model, `solve_problem` solves it and
returns what the solve reported, `violations` checks a point against the
model as stated, and `judge` compares a solve's answer with an oracle's
`Truth`.

The oracles here are exact on the integer part: every pattern of the
discrete choices (semi-continuous columns on or off, the members an SOS
leaves nonzero) is a MILP or an LP solved with scipy's linprog / milp (an
engine other than SCIP), an unbounded answer carries a checked point and a
checked ray, and every point an oracle reports is checked against the
model before it counts.  The far classes at the end (gen_bigm, gen_pwl_far,
gen_func_large, gen_far_qp) put the optimum where a narrower box, a far bound
or a large coefficient hides it; their oracles solve far columns in their
own units (`linear_truth`'s scale), know the function constraints
analytically, and solve the QPs by their KKT conditions without the far
bounds.  gen_tan_branch puts tan's argument over ranges that hold a pole;
its oracle solves each tan alone on its documented branch, in closed form
and by bisection.  gen_tiny_entries holds matrix entries of 1e-9 to 1e-10,
which both engines drop by default; its oracle is an exact simplex over the
rationals (exact_lp)."""
import dataclasses
import itertools
import math
import os
import random
import time
from dataclasses import dataclass, field
from fractions import Fraction

import numpy as np
from scipy.optimize import Bounds, LinearConstraint, milp

INF = 1e100          # XRV.INFINITY
MIN, MAX = 1, -1     # Problem.sense

# Column types: continuous, integer, binary, semi-continuous, semi-integer.
INTEGRAL = "IBN"
SEMI = "SN"


@dataclass
class Problem:
    cols: list                                   # [lb, ub, vtype]
    rows: list = field(default_factory=list)     # ({j: a}, "<" | ">" | "=", rhs)
    obj: dict = field(default_factory=dict)      # {j: c}
    sense: int = MIN
    qobj: dict = field(default_factory=dict)     # {(i, j): q}: q x_i x_j
    objcon: float = 0.0
    qrows: list = field(default_factory=list)    # ({(i, j): q}, {j: a}, sense, rhs)
    sos: list = field(default_factory=list)      # (1 | 2, members, weights)
    lazy: list = field(default_factory=list)     # rows as above, added by the callback once
    default_ub: set = field(default_factory=set)  # binaries made without an upper bound
    nonconvex: bool = False
    # Several objectives (setObjectiveN), each (coefs, constant, priority,
    # weight, abstol, reltol); a tolerance None is left at its default.
    # With objs, `obj` and `objcon` are unused.
    objs: list = field(default_factory=list)
    # Piecewise-linear objective terms (setPWLObj): {j: (xs, ys)}, xs
    # strictly increasing, continued beyond the end points along the end
    # segments.
    pwl: dict = field(default_factory=dict)
    # General constraints, each a tuple: ("max" | "min", res, [cols],
    # constant or None), ("pwl", x, y, xs, ys) (xs strictly increasing),
    # ("poly", x, y, coefficients from the highest degree), ("pow", x, y,
    # exponent), ("exp", x, y), ("expa", x, y, base), ("log", x, y),
    # ("tan", x, y, (lo, hi)): tan on the branch [lo, hi] the library's
    # rule gives (gen_tan_branch), nan off it.
    gencons: list = field(default_factory=list)


@dataclass
class Truth:
    """What an oracle knows.  kind: "optimal" (value is the optimum, or a
    lower estimate for a maximisation / upper for a minimisation when not
    exact), "infeasible", "unbounded" (a checked point and ray), "feasible"
    (a checked point of the given value; boundedness unknown), "unknown"."""
    kind: str
    value: float = None
    point: list = None
    exact: bool = True
    note: str = ""


def finite(v):
    return abs(v) < INF


# ---------------------------------------------------------------------------
# Building and solving

def build_problem(tx, env, prob):
    from tavrixpy import XRV
    vt = {"C": XRV.CONTINUOUS, "I": XRV.INTEGER, "B": XRV.BINARY, "S": XRV.SEMICONT, "N": XRV.SEMIINT}
    m = tx.Model(env=env)
    m.Params.MIPGap = 0
    x = []
    for j, (lb, ub, t) in enumerate(prob.cols):
        if j in prob.default_ub:
            x.append(m.addVar(lb=lb, vtype=vt[t]))
        else:
            x.append(m.addVar(lb=lb, ub=ub, vtype=vt[t]))

    def lin(coefs):
        return tx.LinExpr([float(a) for a in coefs.values()], [x[j] for j in coefs])

    def cmp(e, s, b):
        return e <= b if s == "<" else e >= b if s == ">" else e == b

    for coefs, s, b in prob.rows:
        m.addConstr(cmp(lin(coefs), s, b))
    for q, coefs, s, b in prob.qrows:
        e = tx.QuadExpr()
        e.addTerms([float(v) for v in q.values()], [x[i] for i, _ in q], [x[j] for _, j in q])
        if coefs:
            e.addTerms([float(a) for a in coefs.values()], [x[j] for j in coefs])
        m.addQConstr(e, {"<": XRV.LESS_EQUAL, ">": XRV.GREATER_EQUAL, "=": XRV.EQUAL}[s], b)
    for t, mem, w in prob.sos:
        m.addSOS(XRV.SOS_TYPE1 if t == 1 else XRV.SOS_TYPE2, [x[j] for j in mem], [float(v) for v in w])
    e = tx.QuadExpr()
    if prob.qobj:
        e.addTerms([float(v) for v in prob.qobj.values()], [x[i] for i, _ in prob.qobj], [x[j] for _, j in prob.qobj])
    if prob.obj:
        e.addTerms([float(a) for a in prob.obj.values()], [x[j] for j in prob.obj])
    e.addConstant(float(prob.objcon))
    m.setObjective(e, XRV.MINIMIZE if prob.sense == MIN else XRV.MAXIMIZE)
    for k, (coefs, const, prio, w, abstol, reltol) in enumerate(prob.objs):
        kw = dict(priority=prio, weight=float(w))
        if abstol is not None:
            kw["abstol"] = float(abstol)
        if reltol is not None:
            kw["reltol"] = float(reltol)
        m.setObjectiveN(lin(coefs) + float(const), k, **kw)
    for j, (xs, ys) in prob.pwl.items():
        m.setPWLObj(x[j], [float(v) for v in xs], [float(v) for v in ys])
    for g in prob.gencons:
        add_gencon(m, x, g)
    if prob.nonconvex:
        m.Params.NonConvex = 2
    return m, x, lin, cmp


def add_gencon(m, x, g):
    kind = g[0]
    if kind in ("max", "min"):
        _, res, ops, const = g
        add = m.addGenConstrMax if kind == "max" else m.addGenConstrMin
        add(x[res], [x[j] for j in ops], constant=const)
    elif kind == "pwl":
        m.addGenConstrPWL(x[g[1]], x[g[2]], [float(v) for v in g[3]], [float(v) for v in g[4]])
    elif kind == "poly":
        m.addGenConstrPoly(x[g[1]], x[g[2]], [float(v) for v in g[3]])
    elif kind == "pow":
        m.addGenConstrPow(x[g[1]], x[g[2]], float(g[3]))
    elif kind == "exp":
        m.addGenConstrExp(x[g[1]], x[g[2]])
    elif kind == "expa":
        m.addGenConstrExpA(x[g[1]], x[g[2]], float(g[3]))
    elif kind == "log":
        m.addGenConstrLog(x[g[1]], x[g[2]])
    elif kind == "tan":
        m.addGenConstrTan(x[g[1]], x[g[2]])
    else:
        raise ValueError(kind)


ROUTES = ("default", "lazy", "scip")


def solve_problem(tx, env, prob, timelimit, threads=1, route="default"):
    """Solves the model; returns {status, time, objval, x, error, errno}
    (and objn, every objective's ObjNVal, for several objectives).
    With lazy rows, the callback adds each lazy row once, at the first
    MIPSOL solution that breaks it (the usual pattern).

    route "default" solves the model as it is; "lazy" solves it with a
    callback and LazyConstraints 1 even without lazy rows, "scip" as it is
    through the routing's testing hook (TAVRIX_TEST_ENGINE=SCIP): both
    send it to SCIP."""
    from tavrixpy import XRV
    m, x, lin, cmp = build_problem(tx, env, prob)
    out = {}
    hook = os.environ.get("TAVRIX_TEST_ENGINE")
    try:
        m.Params.TimeLimit = timelimit
        m.Params.Threads = threads
        if route == "scip":
            os.environ["TAVRIX_TEST_ENGINE"] = "SCIP"
        added = set()
        t0 = time.perf_counter()
        try:
            if prob.lazy or route == "lazy":
                m.Params.LazyConstraints = 1

                def cb(model, where):
                    if where == XRV.Callback.MIPSOL:
                        vals = model.cbGetSolution(x)
                        for k, (coefs, s, b) in enumerate(prob.lazy):
                            if k not in added and row_violation(coefs, s, b, vals) > 1e-6:
                                model.cbLazy(cmp(lin(coefs), s, b))
                                added.add(k)
                m.optimize(cb)
            else:
                m.optimize()
        except tx.TavrixError as e:
            out.update(status="error", time=time.perf_counter() - t0, error=str(e), errno=e.errno)
            return out
        out.update(status=int(m.Status), time=time.perf_counter() - t0, added=sorted(added))
        if m.SolCount > 0:
            out.update(objval=m.ObjVal, x=[v.X for v in x])
            if prob.objs:
                objn = []
                for k in range(len(prob.objs)):
                    m.Params.ObjNumber = k
                    objn.append(m.ObjNVal)
                out.update(objn=objn)
        return out
    finally:
        if route == "scip":
            if hook is None:
                os.environ.pop("TAVRIX_TEST_ENGINE", None)
            else:
                os.environ["TAVRIX_TEST_ENGINE"] = hook
        m.dispose()


# ---------------------------------------------------------------------------
# Checking a point

def row_violation(coefs, s, b, p):
    act = math.fsum(a * p[j] for j, a in coefs.items())
    return act - b if s == "<" else b - act if s == ">" else abs(act - b)


def _row_ok(act, scale, s, b, tol=1e-5):
    slack = tol * (1.0 + scale)
    return act <= b + slack if s == "<" else act >= b - slack if s == ">" else abs(act - b) <= slack


def sos_ok(t, mem, w, p, zero=1e-6):
    order = [j for _, j in sorted(zip(w, mem))]
    nz = [k for k, j in enumerate(order) if abs(p[j]) > zero]
    return len(nz) <= t and (len(nz) < 2 or nz[1] - nz[0] == 1)


def violations(prob, p, tol=1e-5):
    """What the point p (every column's value) violates in the model as
    stated (bounds, types, semi-continuity, rows, quadratic rows, SOS and
    lazy rows), with the tolerances of a solver's checks."""
    bad = []
    for j, (lb, ub, t) in enumerate(prob.cols):
        v = p[j]
        if not math.isfinite(v):
            bad.append(f"column {j} = {v}")
            continue
        ub = 1.0 if j in prob.default_ub else ub
        vt = tol * (1.0 + abs(v))
        if t in SEMI and abs(v) <= 1e-6:
            continue
        if not (lb - vt <= v <= ub + vt):
            bad.append(f"column {j} = {v!r} outside [{lb}, {ub}]")
        if t in INTEGRAL and abs(v - round(v)) > tol:
            bad.append(f"column {j} = {v!r} not integral")
    for what, rows in (("row", prob.rows), ("lazy row", prob.lazy)):
        for coefs, s, b in rows:
            terms = [a * p[j] for j, a in coefs.items()]
            act = math.fsum(terms)
            if not _row_ok(act, sum(map(abs, terms)), s, b, tol):
                bad.append(f"{what} {coefs} {s} {b}: activity {act!r}")
    for q, coefs, s, b in prob.qrows:
        terms = [v * p[i] * p[j] for (i, j), v in q.items()] + [a * p[j] for j, a in coefs.items()]
        act = math.fsum(terms)
        if not _row_ok(act, sum(map(abs, terms)), s, b, tol):
            bad.append(f"quadratic row {s} {b}: activity {act!r}")
    for t, mem, w in prob.sos:
        if not sos_ok(t, mem, w, p):
            bad.append(f"SOS{t} {mem}: {[p[j] for j in mem]}")
    for g in prob.gencons:
        if not gencon_ok(g, p, tol):
            bad.append(f"{g[0]} {g[1:3]}: {[p[j] for j in gencon_cols(g)]}")
    return bad


def gencon_cols(g):
    return [g[1]] + list(g[2]) if g[0] in ("max", "min") else [g[1], g[2]]


def func_value(g, v):
    """f(v) of the function of a PWL, polynomial or function constraint;
    inf where it overflows, nan outside its domain."""
    kind = g[0]
    try:
        if kind == "pwl":
            return pwl_value(g[3], g[4], v)
        if kind == "poly":
            out = 0.0
            for a in g[3]:
                out = out * v + a
            return out
        if kind == "pow":
            out = float(v) ** float(g[3])
            return out if isinstance(out, float) else math.nan
        if kind == "exp":
            return math.exp(v)
        if kind == "expa":
            return float(g[3]) ** v
        if kind == "log":
            return math.log(v) if v > 0 else math.nan
        if kind == "tan":
            return math.tan(v) if g[3][0] <= v <= g[3][1] else math.nan
    except OverflowError:
        return math.inf
    raise ValueError(kind)


def gencon_ok(g, p, tol=1e-5):
    """Whether the point meets the general constraint g: the result of a
    max/min within tol of the operands' extreme (relative, plus tol); the
    y of a function within tol of f over the x within tol of x's value
    (a solver holds x = sum of weights times breakpoints to its tolerance,
    which at x = 1e6 moves x by units)."""
    kind = g[0]
    if kind in ("max", "min"):
        _, res, ops, const = g
        vals = [p[j] for j in ops] + ([const] if const is not None else [])
        want = max(vals) if kind == "max" else min(vals)
        return abs(p[res] - want) <= tol * (1 + abs(want))
    xv, yv = p[g[1]], p[g[2]]
    d = tol * (1 + abs(xv))
    at = [xv - d, xv, xv + d] + [xv + d * k / 8 for k in range(-7, 8)]
    if kind == "pwl":
        at += [b for b in g[3] if xv - d <= b <= xv + d]
    if kind == "poly" and len(g[3]) == 3 and g[3][0] != 0:
        at.append(-g[3][1] / (2 * g[3][0]))
    vals = [func_value(g, v) for v in at if xv - d <= v <= xv + d]
    vals = [v for v in vals if not math.isnan(v)]
    if not vals:
        return False
    slack = tol * (1 + abs(yv))
    return min(vals) - slack <= yv <= max(vals) + slack


def pwl_value(xs, ys, v):
    """The piecewise-linear function through (xs, ys) at v, continued
    along its end segments."""
    k = 0 if v <= xs[0] else len(xs) - 2 if v >= xs[-1] else max(i for i in range(len(xs) - 1) if xs[i] <= v)
    return ys[k] + (ys[k + 1] - ys[k]) * (v - xs[k]) / (xs[k + 1] - xs[k])


def objective(prob, p):
    # The products exactly: a cost of 2.2e7 times a value of 1e9 is off by
    # up to 1 once rounded.
    Q = Fraction
    pwl = [pwl_value(xs, ys, p[j]) for j, (xs, ys) in prob.pwl.items()]
    try:
        exact = sum(Q(c) * Q(p[j]) for j, c in prob.obj.items()) + \
            sum(Q(v) * Q(p[i]) * Q(p[j]) for (i, j), v in prob.qobj.items())
    except (OverflowError, ValueError):  # a value that is no number
        return math.fsum([prob.objcon] + [c * p[j] for j, c in prob.obj.items()]
                         + [v * p[i] * p[j] for (i, j), v in prob.qobj.items()] + pwl)
    return math.fsum([prob.objcon, float(exact)] + pwl)


# ---------------------------------------------------------------------------
# Judging an answer

# The kinds of wrong answer.
BEATEN = "OPTIMAL beaten"          # a checked feasible point is better (or the model is unbounded)
BADPOINT = "OPTIMAL bad point"     # the reported point breaks the model, or ObjVal is not its objective
VERDICT = "wrong verdict"          # UNBOUNDED for a bounded model, INFEASIBLE for a feasible one
INFUNBD = "INF_OR_UNBD w/ opt"     # INF_OR_UNBD for a model with an optimum
KINDS = (BEATEN, BADPOINT, VERDICT, INFUNBD)
# Not wrong answers, counted beside them.
UNCONFIRMED = "UNBOUNDED unconfirmed"  # no oracle proves the model bounded or unbounded
ORACLE = "oracle disagrees"           # a checked answer better than the oracle's optimum


def status_names():
    from tavrixpy import XRV
    names = ["OPTIMAL", "INFEASIBLE", "INF_OR_UNBD", "UNBOUNDED", "CUTOFF", "ITERATION_LIMIT", "NODE_LIMIT",
             "TIME_LIMIT", "SOLUTION_LIMIT", "INTERRUPTED", "NUMERIC", "SUBOPTIMAL", "INPROGRESS",
             "USER_OBJ_LIMIT", "WORK_LIMIT", "MEM_LIMIT", "LOADED"]
    return {getattr(XRV, n): n for n in names}


OPTIMAL, INFEASIBLE, INF_OR_UNBD, UNBOUNDED = 2, 3, 4, 5


def judge(prob, truth, res, objtol=1e-6):
    """None when the answer is right (or an honest status), else
    (kind, text)."""
    st = res["status"]
    if st == "error":
        return None
    # Besides objtol, a few units in the last place of the objective's
    # largest terms at either point (at coordinates of 1e14 a double is
    # off by 0.016), and for an answer better than the oracle's the 1e-5
    # of the point checks (a solver may use its feasibility tolerance).
    terms = lambda p: math.fsum(abs(c * p[j]) for j, c in prob.obj.items()) if p is not None else 0.0
    ulps = 1e-15 * max(terms(res.get("x")), terms(truth.point))
    better = (lambda a, b, t=objtol: a < b - t * (1 + abs(b)) - ulps) if prob.sense == MIN else \
             (lambda a, b, t=objtol: a > b + t * (1 + abs(b)) + ulps)
    k = truth.kind
    if st == OPTIMAL:
        if "x" not in res:
            return BADPOINT, "OPTIMAL without a solution (SolCount 0)"
        p, val = res["x"], res["objval"]
        bad = violations(prob, p)
        if bad:
            lost = ""
            if prob.lazy:
                broken = [k for k, (c, s, b) in enumerate(prob.lazy) if violations(Problem(prob.cols, lazy=[(c, s, b)]), p)]
                lost = f" (lazy rows broken {broken}, added by the callback {res.get('added')})"
            return BADPOINT, f"OPTIMAL {val!r} at a point that breaks {bad[:3]}{lost}"
        at = objective(prob, p)
        if abs(at - val) > 1e-5 * (1 + abs(val)):
            return BADPOINT, f"ObjVal {val!r} but the point's objective is {at!r}"
        if k == "unbounded":
            return BEATEN, f"OPTIMAL {val!r} for an unbounded model ({truth.note})"
        if k == "infeasible":
            return ORACLE, f"OPTIMAL {val!r} at a checked point; the oracle says infeasible ({truth.note})"
        if truth.value is not None and better(truth.value, val):
            return BEATEN, f"OPTIMAL {val!r} but a checked point gives {truth.value!r}"
        if k == "optimal" and truth.exact and better(val, truth.value, 1e-5):
            return ORACLE, f"OPTIMAL {val!r} at a checked point, better than the oracle's {truth.value!r}"
    elif st == INFEASIBLE:
        if k in ("optimal", "unbounded", "feasible"):
            return VERDICT, f"INFEASIBLE for a feasible model ({k} {truth.value!r})"
    elif st == UNBOUNDED:
        if k == "optimal" or k == "infeasible" and truth.exact:
            return VERDICT, f"UNBOUNDED for a{' bounded' if k == 'optimal' else 'n infeasible'} model " \
                            f"({k} {truth.value!r}{', ' + truth.note if truth.note else ''})"
        if k in ("feasible", "unknown", "infeasible"):
            return UNCONFIRMED, f"UNBOUNDED; the oracle has {k} {truth.value!r} ({truth.note})"
    elif st == INF_OR_UNBD:
        if k == "optimal":
            return INFUNBD, f"INF_OR_UNBD for a model with the optimum {truth.value!r}"
    return None


# ---------------------------------------------------------------------------
# The linear oracle: LPs and MILPs by scipy (HiGHS), with checked rays

def _arrays(cols, rows, n):
    A = np.zeros((len(rows), n))
    lo = np.full(len(rows), -np.inf)
    hi = np.full(len(rows), np.inf)
    for r, (coefs, s, b) in enumerate(rows):
        for j, a in coefs.items():
            A[r, j] += a
        if s in "<=":
            hi[r] = b
        if s in ">=":
            lo[r] = b
    lb = np.array([c[0] if finite(c[0]) else -np.inf for c in cols], dtype=float)
    ub = np.array([c[1] if finite(c[1]) else np.inf for c in cols], dtype=float)
    return A, lo, hi, lb, ub


def _milp(c, A, lo, hi, lb, ub, integ, tight=False):
    """scipy's HiGHS without presolve (its LP presolve has called feasible
    LPs infeasible, its MIP presolve has missed optima).  A search over
    free integer columns need not end without presolve (an equality
    without integer points): after 5000 nodes, the presolve settles it,
    and the answer is marked inexact (`.inexact`).  `tight`: an LP is
    solved to a feasibility tolerance of 1e-9 and an optimality tolerance
    of 1e-10 (scipy's linprog; its milp has no such options; at 1e-10 for
    feasibility HiGHS called min -7x, 1.09e6 x <= 1090001, x >= 0
    unbounded)."""
    if tight and not np.any(integ):
        return _lp_tight(c, A, lo, hi, lb, ub)
    cons = [LinearConstraint(A, lo, hi)] if len(A) else []
    # Node limits, not time limits, so that the answer does not depend on
    # the machine's load.
    r = milp(c, integrality=integ, bounds=Bounds(lb, ub), constraints=cons,
             options={"presolve": False, "mip_rel_gap": 0.0, "node_limit": 5000, "time_limit": 60.0})
    r.inexact = False
    if r.status == 1 and np.any(integ):
        r = milp(c, integrality=integ, bounds=Bounds(lb, ub), constraints=cons,
                 options={"presolve": True, "mip_rel_gap": 0.0, "node_limit": 5000, "time_limit": 60.0})
        r.inexact = True
    return r


def _lp_tight(c, A, lo, hi, lb, ub):
    from scipy.optimize import linprog
    fin_hi, fin_lo = np.isfinite(hi), np.isfinite(lo)
    eq = fin_hi & fin_lo & (hi == lo)
    ub_rows = fin_hi & ~eq
    lb_rows = fin_lo & ~eq
    A_ub = np.vstack([A[ub_rows], -A[lb_rows]]) if len(A) else None
    b_ub = np.concatenate([hi[ub_rows], -lo[lb_rows]]) if len(A) else None
    if A_ub is not None and not len(A_ub):
        A_ub = b_ub = None
    r = linprog(c, A_ub=A_ub, b_ub=b_ub, A_eq=A[eq] if len(A) and eq.any() else None,
                b_eq=hi[eq] if len(A) and eq.any() else None,
                bounds=list(zip(np.where(np.isfinite(lb), lb, None), np.where(np.isfinite(ub), ub, None))),
                method="highs-ds", options={"presolve": False, "primal_feasibility_tolerance": 1e-9,
                                            "dual_feasibility_tolerance": 1e-10})
    r.status = {0: 0, 2: 2, 3: 3}.get(r.status, 4)
    r.inexact = False
    return r


def _ray(c, A, lo, hi, lb, ub, integ):
    """A direction d of the recession cone with c'd < 0, integral on the
    integer columns, checked (in exact arithmetic when it is rational with
    small denominators, else to 1e-9 of its terms), or None."""
    n = len(c)
    cons = []
    if len(A):
        cons = [LinearConstraint(A, np.where(np.isfinite(lo), 0.0, -np.inf), np.where(np.isfinite(hi), 0.0, np.inf))]
    dl = np.where(np.isfinite(lb), 0.0, -1.0)
    du = np.where(np.isfinite(ub), 0.0, 1.0)
    r = milp(c, integrality=np.zeros(n), bounds=Bounds(dl, du), constraints=cons, options={"presolve": False})
    if r.status != 0 or r.fun > -1e-9:
        return None
    signs_ok = lambda d: all((not np.isfinite(lb[j]) or d[j] >= 0) and (not np.isfinite(ub[j]) or d[j] <= 0)
                             for j in range(n))
    for den in (1, 10, 100, 1000, 10 ** 6):
        d = [Fraction(v).limit_denominator(den) for v in r.x]
        if any(integ[j] for j in range(n)):
            scale = math.lcm(*[q.denominator for j, q in enumerate(d) if integ[j]] or [1])
            d = [q * scale for q in d]
        ok = sum(Fraction(float(c[j])) * d[j] for j in range(n)) < 0 and signs_ok(d)
        for row in range(len(A)):
            act = sum(Fraction(float(A[row, j])) * d[j] for j in range(n) if A[row, j] != 0)
            ok = ok and (not np.isfinite(hi[row]) or act <= 0) and (not np.isfinite(lo[row]) or act >= 0)
        if ok:
            return [float(q) for q in d]
    # Fractional data: the LP's direction, checked to 1e-9 of its terms
    # (integer columns must not move).
    # With integer columns moving, the MILP is unbounded when it is
    # feasible (its data are rational: Meyer's theorem).
    d = np.where(np.abs(r.x) < 1e-12, 0.0, r.x)
    if not signs_ok(d):
        return None
    if float(c @ d) >= -1e-7 * (1 + float(np.abs(c * d).sum())):
        return None
    for row in range(len(A)):
        act, scale = float(A[row] @ d), float(np.abs(A[row] * d).sum())
        if (np.isfinite(hi[row]) and act > 1e-9 * scale) or (np.isfinite(lo[row]) and act < -1e-9 * scale):
            return None
    return list(d)


def linear_truth(cols, rows, obj, sense, objcon=0.0, scale=None, tight=False):
    """The answer of a linear model (cols [lb, ub, type] with types C and
    I only, rows, linear objective) by scipy: the LP relaxation first (an
    infeasible relaxation proves infeasibility; an unbounded one with a
    feasible integer point proves unboundedness, with a checked ray), then
    the MILP.

    `scale` ({column: s}) solves it over x_j / s_j instead (continuous
    columns only; HiGHS scales the rows itself): a column of values near 1e9
    whose objective coefficient is 1e-8 gives reduced costs below HiGHS's
    dual tolerance, which ended at a vertex that was not optimal, and a
    big-M row K u <= w lets u sit 1e-7 off an integer.  The model is then
    solved `tight`: its LPs to tighter tolerances (a segment of width 1
    at 1e7 is 1e-7 wide in units of 1e7), and a MILP point whose integer
    columns, rounded, break a row by 1e-9 gets its continuous columns
    again by an LP."""
    if scale:
        return _scaled_truth(cols, rows, obj, sense, objcon, scale)
    n = len(cols)
    if any(c[0] > c[1] for c in cols):
        return Truth("infeasible", note="empty bounds")
    if any(t in INTEGRAL for _, _, t in cols) and any(far(lb) or far(ub) for lb, ub, _ in cols):
        return _far_truth(cols, rows, obj, sense, objcon)
    A, lo, hi, lb, ub = _arrays(cols, rows, n)
    c = np.array([sense * obj.get(j, 0.0) for j in range(n)], dtype=float)
    integ = np.array([1 if t in INTEGRAL else 0 for _, _, t in cols])
    relax = _milp(c, A, lo, hi, lb, ub, np.zeros(n), tight)
    if relax.status == 2:
        return Truth("infeasible", note="LP relaxation infeasible")
    # HiGHS judges a row's dual by an absolute tolerance: over columns in
    # units of 3e8, min 2.0003 x - y, y - 2 x = -5, 3e8 x <= 1.5e8 was
    # called optimal at x = 0.5 (the row's dual of 1e-12 below it), the
    # model unbounded as x falls.  A checked improving ray overrules it.
    d = _ray(c, A, lo, hi, lb, ub, integ) if relax.status != 0 or tight else None
    if relax.status != 0 or d is not None:
        # Unbounded, or "infeasible or unbounded": a feasibility solve and
        # a ray settle it.
        feas = _milp(np.zeros(n), A, lo, hi, lb, ub, np.zeros(n), tight)
        if feas.status == 2:
            return Truth("infeasible", note="LP relaxation infeasible")
        if feas.status != 0 or d is None:
            return Truth("unknown", note=f"LP status {relax.status}, no checked ray")
        if integ.any():
            feas = _milp(np.zeros(n), A, lo, hi, lb, ub, integ)
            if feas.status == 2:
                return Truth("infeasible", exact=False, note="MILP infeasible (LP relaxation unbounded)")
            if feas.status != 0:
                return Truth("unknown", note=f"feasibility MILP status {feas.status}")
        p = [round(v) if integ[j] else v for j, v in enumerate(feas.x)]
        t = Truth("unbounded", point=p, note=f"point {fmt(p)}, ray {fmt(d)}")
        t.ray = d
        return t
    if not integ.any():
        return Truth("optimal", value=sense * relax.fun + objcon, point=list(relax.x), exact=True)
    r = _milp(c, A, lo, hi, lb, ub, integ)
    if r.status == 2:
        return Truth("infeasible", exact=False, note="MILP infeasible")
    if r.status != 0:
        return Truth("unknown", note=f"MILP status {r.status}: {r.message}")
    p = [round(v) if integ[j] else v for j, v in enumerate(r.x)]
    exact = not r.inexact
    if tight and violations(Problem(cols, rows), p, tol=1e-9):
        # An integer column within scipy's integrality tolerance of an
        # integer, behind a big coefficient (1e6 * 4e-7 >= 0.4): the
        # continuous columns again with the integer ones rounded.  The
        # MILP's value bounds the optimum; where the point's value falls
        # short of it, the answer is a checked point only.
        fixed = np.where(integ == 1, np.array(p, dtype=float), lb), np.where(integ == 1, np.array(p, dtype=float), ub)
        f = _milp(c, A, lo, hi, fixed[0], fixed[1], np.zeros(n), tight)
        if f.status != 0:
            return Truth("unknown", note=f"MILP point breaks the rows with its integers rounded (LP status {f.status})")
        p = [round(v) if integ[j] else v for j, v in enumerate(f.x)]
        exact = exact and abs(f.fun - r.fun) <= 1e-9 * (1 + abs(r.fun))
    return Truth("optimal", value=sense * float(c @ np.array(p)) + objcon, point=p, exact=exact)


def _scaled_truth(cols, rows, obj, sense, objcon, scale):
    s = lambda j: 1.0 if cols[j][2] in INTEGRAL else scale.get(j, 1.0)
    scols = [[lb / s(j) if finite(lb) else lb, ub / s(j) if finite(ub) else ub, t]
             for j, (lb, ub, t) in enumerate(cols)]
    srows = [({j: a * s(j) for j, a in coefs.items()}, sn, b) for coefs, sn, b in rows]
    t = linear_truth(scols, srows, {j: c * s(j) for j, c in obj.items()}, sense, objcon, tight=True)
    if t.point is not None:
        t.point = [v * s(j) for j, v in enumerate(t.point)]
    if getattr(t, "ray", None) is not None:
        t.ray = [v * s(j) for j, v in enumerate(t.ray)]
        t.note = f"point {fmt(t.point)}, ray {fmt(t.ray)}"
    return t


def fmt(v):
    return "[" + ", ".join(f"{a:.6g}" for a in v) + "]"


FAR = 1e6


def far(v):
    return finite(v) and abs(v) > FAR


def _far_truth(cols, rows, obj, sense, objcon):
    """A MILP with bounds far out (the models' data are small): scipy's
    MILP does not end there (its reduced-cost fixing steps through the
    domain), so the far bounds are dropped.  An optimum or infeasibility
    of that model holds for this one too (its optimum lies well within);
    when it is unbounded, its point moved along its ray as far as the
    bounds let it is a checked point of this model, optimal when the LP
    relaxation's value meets it, else a lower estimate ("optimal",
    exact=False)."""
    opened = [[-INF if far(lb) else lb, INF if far(ub) else ub, t] for lb, ub, t in cols]
    t = linear_truth(opened, rows, obj, sense, objcon)
    if t.kind == "unknown" or t.kind == "infeasible":
        return t
    inside = lambda p: all(lb - 1e-9 <= v <= ub + 1e-9 for v, (lb, ub, _) in zip(p, cols))
    if t.kind in ("optimal", "feasible"):
        return t if inside(t.point) else Truth("unknown", note="optimum beyond the far bounds")
    p, d = t.point, getattr(t, "ray", None)
    if d is None or not inside(p):
        return Truth("unknown", note=f"unbounded without bounds, no point within them ({t.note})")
    steps = []
    for v, dv, (lb, ub, _) in zip(p, d, cols):
        if dv > 0:
            steps.append((ub - v) / dv)
        elif dv < 0:
            steps.append((lb - v) / dv)
    if not steps:
        return t                # the ray moves only columns without a bound
    step = math.floor(min(steps))
    q = [v + step * dv for v, dv in zip(p, d)]
    bad = violations(Problem(cols, rows), q, tol=1e-7)
    if bad:
        return Truth("unknown", note=f"point along the ray breaks {bad[:2]}")
    value = math.fsum([objcon] + [c * q[j] for j, c in obj.items()])
    n = len(cols)
    A, lo, hi, lb, ub = _arrays(cols, rows, n)
    c = np.array([sense * obj.get(j, 0.0) for j in range(n)], dtype=float)
    relax = _milp(c, A, lo, hi, lb, ub, np.zeros(n))
    exact = relax.status == 0 and abs(sense * relax.fun + objcon - value) <= 1e-9 * (1 + abs(value))
    return Truth("optimal", value=value, point=q, exact=exact,
                 note=f"the point {fmt(p)} moved {step} times along {fmt(d)}")


def combine(prob, truths):
    """The answer of a model from the answers of its patterns (each a
    restriction of the model; together they cover it).  Every point is
    checked against the whole model."""
    best, unknown, inexact = None, [], False
    for t in truths:
        if t.kind in ("optimal", "unbounded", "feasible") and t.point is not None:
            bad = violations(prob, t.point, tol=1e-7)
            if bad:
                unknown.append(f"oracle point breaks {bad[:2]}")
                continue
        if t.kind == "unbounded":
            return t
        if t.kind == "unknown":
            unknown.append(t.note)
        elif t.kind in ("optimal", "feasible"):
            inexact = inexact or not t.exact or t.kind == "feasible"
            if best is None or prob.sense * t.value < prob.sense * best.value:
                best = t
        elif not t.exact:
            inexact = True
    if unknown:
        if best is not None:
            return Truth("feasible", value=best.value, point=best.point, exact=False, note="; ".join(unknown[:2]))
        return Truth("unknown", note="; ".join(unknown[:2]))
    if best is None:
        return Truth("infeasible", exact=not inexact)
    return Truth("optimal", value=best.value, point=best.point, exact=not inexact)


def pattern_truth(prob, patterns, scale=None):
    """`combine` over patterns, each a {column: (lb, ub)} restriction of a
    linear model (semi-continuous columns become plain ones)."""
    out = []
    for fix in patterns:
        cols = []
        for j, (lb, ub, t) in enumerate(prob.cols):
            ub = 1.0 if j in prob.default_ub else ub
            if j in fix:
                lb, ub = fix[j]
            elif t in SEMI:
                lb, ub = min(lb, 0.0), max(ub, 0.0)
            cols.append([lb, ub, "I" if t in INTEGRAL else "C"])
        out.append(linear_truth(cols, prob.rows + prob.lazy, prob.obj, prob.sense, prob.objcon, scale))
    return combine(prob, out)


def semi_patterns(prob):
    """Each semi-continuous column off (0) or on ([lb, ub])."""
    semis = [j for j, c in enumerate(prob.cols) if c[2] in SEMI]
    for onoff in itertools.product((False, True), repeat=len(semis)):
        yield {j: ((prob.cols[j][0], prob.cols[j][1]) if on else (0.0, 0.0)) for j, on in zip(semis, onoff)}


def sos_patterns(prob):
    """For each SOS, the members it may leave nonzero (one member for
    SOS1, two neighbours in weight order for SOS2); the others are 0."""
    choices = []
    for t, mem, w in prob.sos:
        order = [j for _, j in sorted(zip(w, mem))]
        if t == 1 or len(order) < 2:
            choices.append([{j} for j in order])
        else:
            choices.append([{order[k], order[k + 1]} for k in range(len(order) - 1)])
    for pick in itertools.product(*choices):
        fix, ok = {}, True
        for (t, mem, w), allowed in zip(prob.sos, pick):
            for j in mem:
                if j not in allowed:
                    lb, ub, _ = prob.cols[j]
                    ok = ok and lb <= 0 <= ub
                    fix[j] = (0.0, 0.0)
        if ok:
            yield fix


def linear_oracle(prob, scale=None):
    """Semi-continuous columns and SOS: every pattern, merged."""
    pats = []
    for s in semi_patterns(prob):
        for o in sos_patterns(prob):
            f = dict(s)
            for j, v in o.items():
                if j in f and f[j] != (0.0, 0.0) and not (f[j][0] <= 0 <= f[j][1]):
                    f = None
                    break
                f[j] = v
            if f is not None:
                pats.append(f)
    return pattern_truth(prob, pats, scale)


# ---------------------------------------------------------------------------
# Generators

def anchored_rows(rng, anchor, cols, count, slack=2, tight=0.15):
    """Rows over up to three of `cols` that hold at `anchor`, with a slack
    of 0..slack; a few are pushed past it by one (the model may then be
    infeasible)."""
    rows = []
    for _ in range(count):
        idx = rng.sample(cols, rng.randint(1, min(3, len(cols))))
        coefs = {j: float(rng.choice([-3, -2, -1, 1, 2, 3])) for j in idx}
        s = rng.choice("<<>>=")
        act = sum(a * anchor[j] for j, a in coefs.items())
        d = rng.randint(0, slack)
        if rng.random() < tight:
            d = -1
        b = act if s == "=" else act + d if s == "<" else act - d
        rows.append((coefs, s, float(round(b))))
    return rows


def random_objective(rng, n):
    return {j: float(rng.randint(-4, 4)) for j in range(n)}


def gen_semi(seed, big=INF):
    """Semi-continuous and semi-integer columns without an upper bound
    (or with `big`), beside small integer and free continuous columns."""
    rng = random.Random(seed)
    cols, anchor = [], []
    for _ in range(rng.randint(1, 3)):
        t, lb = rng.choice("SN"), float(rng.randint(1, 3))
        cols.append([lb, big, t])
        anchor.append(rng.choice([0.0, lb + rng.randint(0, 3)]))
    for _ in range(rng.randint(0, 2)):
        lo = rng.randint(-3, 1)
        cols.append([float(lo), float(lo + rng.randint(1, 3)), "I"])
        anchor.append(float(rng.randint(lo, int(cols[-1][1]))))
    for _ in range(rng.randint(0, 2)):
        lb = rng.choice([-big, 0.0])
        cols.append([lb, big, "C"])
        anchor.append(float(rng.randint(0 if lb == 0 else -4, 4)))
    n = len(cols)
    rows = anchored_rows(rng, anchor, list(range(n)), rng.randint(1, 3))
    semis = [j for j in range(n) if cols[j][2] in SEMI]
    if rng.random() < 0.5:
        rows.append(({j: 1.0 for j in semis}, "<", float(sum(anchor[j] for j in semis) + rng.randint(0, 3))))
    return Problem(cols, rows, random_objective(rng, n), rng.choice([MIN, MAX]))


def gen_sos(seed, big=INF):
    """SOS1 / SOS2 over columns without finite bounds (continuous, some
    integer), beside a small integer column."""
    rng = random.Random(seed)
    n = rng.randint(3, 5)
    cols, anchor = [], []
    for _ in range(n):
        kind = rng.choice(["free", "free", "pos", "int"])
        cols.append([0.0 if kind == "pos" else -big, big, "I" if kind == "int" else "C"])
        anchor.append(float(rng.randint(0 if kind == "pos" else -4, 4)))
    if rng.random() < 0.5:
        cols.append([-2.0, 2.0, "I"])
        anchor.append(float(rng.randint(-2, 2)))
    sos = []
    for _ in range(rng.randint(1, 2)):
        t = rng.choice([1, 2])
        mem = rng.sample(range(n), rng.randint(2, min(4, n)))
        w = [float(v) for v in rng.sample(range(1, 10), len(mem))]
        sos.append((t, mem, w))
    # the anchor meets every SOS
    for t, mem, w in sos:
        order = [j for _, j in sorted(zip(w, mem))]
        k = rng.randrange(len(order) - (t == 2))
        keep = set(order[k:k + t])
        for j in mem:
            if j not in keep:
                anchor[j] = 0.0
    rows = anchored_rows(rng, anchor, list(range(len(cols))), rng.randint(1, 3))
    return Problem(cols, rows, random_objective(rng, len(cols)), rng.choice([MIN, MAX]), sos=sos)


def gen_lazy(seed, big=INF):
    """A MILP over free integer and continuous columns whose lazy rows
    (added by the callback, each once) often are what bounds it."""
    rng = random.Random(seed)
    cols, anchor = [], []
    for _ in range(rng.randint(1, 2)):
        cols.append([-big, big, "I"])
        anchor.append(float(rng.randint(-4, 4)))
    if rng.random() < 0.5:
        cols.append([0.0, float(rng.randint(1, 4)), "I"])
        anchor.append(float(rng.randint(0, int(cols[-1][1]))))
    for _ in range(rng.randint(1, 2)):
        cols.append([-big, big, "C"])
        anchor.append(float(rng.randint(-4, 4)))
    n = len(cols)
    rows = anchored_rows(rng, anchor, list(range(n)), rng.randint(0, 2))
    lazy = anchored_rows(rng, anchor, list(range(n)), rng.randint(1, 3), tight=0.05)
    for j in rng.sample(range(n), rng.randint(0, n)):
        s = rng.choice("<>")
        lazy.append(({j: 1.0}, s, anchor[j] + (rng.randint(0, 3) if s == "<" else -rng.randint(0, 3))))
    return Problem(cols, rows, random_objective(rng, n), rng.choice([MIN, MAX]), lazy=lazy)


def gen_sos_partners(seed, big=INF):
    """Sparse recovery: free columns x_i, each in an SOS1 with an integer
    partner z_i in [0, 1] or [0, 2] (z_i may be nonzero only where x_i is
    0), two-sided rows over the x; the objective counts the partners (and
    now and then an x)."""
    rng = random.Random(seed)
    n = rng.randint(2, 4)
    cols, anchor = [], []
    on = [rng.random() < 0.5 for _ in range(n)]
    for i in range(n):
        lb = rng.choice([-big, -big, 0.0])
        cols.append([lb, big, rng.choice("CCI")])
        anchor.append(0.0 if on[i] else float(rng.randint(0 if lb == 0 else -4, 4)))
    for i in range(n):
        cols.append([0.0, float(rng.choice([1, 1, 2])), "I"])
        anchor.append(float(rng.randint(1, int(cols[-1][1]))) if on[i] else 0.0)
    sos = [(1, [i, n + i], [1.0, 2.0]) for i in range(n)]
    rows = []
    for _ in range(rng.randint(1, 3)):
        idx = rng.sample(range(n), rng.randint(1, n))
        coefs = {j: float(rng.choice([-2, -1, 1, 2])) for j in idx}
        act = sum(a * anchor[j] for j, a in coefs.items())
        lo, hi = act - rng.randint(0, 2), act + rng.randint(0, 2)
        rows.append((coefs, ">", float(lo)))
        if rng.random() < 0.8:
            rows.append((coefs, "<", float(hi)))
    obj = {n + i: 1.0 for i in range(n)}
    for j in rng.sample(range(n), rng.randint(0, 2)):
        obj[j] = float(rng.choice([-1, 1]))
    return Problem(cols, rows, obj, MAX if rng.random() < 0.8 else MIN, sos=sos)


def gen_pwlobj(seed, big=INF):
    """Piecewise-linear objective terms (convex or not, for either sense)
    over free, half-bounded and small integer columns, beside a linear
    objective and a few rows."""
    rng = random.Random(seed)
    cols, anchor = [], []
    for _ in range(rng.randint(2, 4)):
        kind = rng.choice(["free", "freeint", "pos", "int"])
        if kind == "int":
            lo = rng.randint(-3, 1)
            cols.append([float(lo), float(lo + rng.randint(1, 4)), "I"])
            anchor.append(float(rng.randint(lo, int(cols[-1][1]))))
        else:
            lb = 0.0 if kind == "pos" else -big
            cols.append([lb, big, "I" if kind == "freeint" else "C"])
            anchor.append(float(rng.randint(0 if lb == 0 else -4, 4)))
    n = len(cols)
    rows = anchored_rows(rng, anchor, list(range(n)), rng.randint(1, 3))
    # Rows that hold most open columns on a side (the others keep the
    # models' unbounded ones).
    for j in range(n):
        for s in "<>":
            if not finite(cols[j][1 if s == "<" else 0]) and rng.random() < 0.6:
                rows.append(({j: 1.0}, s, anchor[j] + (rng.randint(0, 3) if s == "<" else -rng.randint(0, 3))))
    pwl = {}
    for j in rng.sample(range(n), rng.randint(1, min(2, n))):
        xs = sorted(rng.sample(range(-4, 5), rng.randint(2, 4)))
        ys = [float(rng.randint(-5, 5)) for _ in xs]
        pwl[j] = ([float(v) for v in xs], ys)
    obj = {j: float(rng.randint(-2, 2)) for j in range(n) if rng.random() < 0.5}
    return Problem(cols, rows, obj, rng.choice([MIN, MAX]), pwl=pwl)


def pwl_segments(xs, ys):
    """The segments of the function through (xs, ys), the end ones
    reaching out: (lo, hi, slope, intercept)."""
    segs = []
    for k in range(len(xs) - 1):
        a = (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k])
        lo = -INF if k == 0 else xs[k]
        hi = INF if k == len(xs) - 2 else xs[k + 1]
        segs.append((lo, hi, a, ys[k] - a * xs[k]))
    return segs


def pwl_oracle(prob):
    """Each piecewise-linear term, and each piecewise-linear constraint
    y = f(x), on one of its segments (the two end segments reaching out to
    the column's bounds): on it the term is linear and the constraint a
    row, so every choice of segments is an LP/MILP (linear_oracle's
    patterns of SOS and semi-continuous columns included); merged."""
    terms = sorted(prob.pwl)
    cons = [g for g in prob.gencons if g[0] == "pwl"]
    assert len(cons) == len(prob.gencons), "pwl_oracle knows no other general constraints"
    choices = [pwl_segments(*prob.pwl[j]) for j in terms] + [pwl_segments(g[3], g[4]) for g in cons]
    # Columns whose breakpoints lie beyond 1e4 solved in units of their
    # largest breakpoint (linear_truth's `scale`).
    scale = {}
    for j, xs in [(j, prob.pwl[j][0]) for j in terms] + [(g[1], g[3]) for g in cons]:
        big = max(abs(v) for v in xs)
        if big > 1e4:
            scale[j] = max(scale.get(j, 1.0), big)
    out = []
    for pick in itertools.product(*choices):
        cols = [list(c) for c in prob.cols]
        obj, objcon, empty, rows = dict(prob.obj), prob.objcon, False, list(prob.rows)
        for j, (lo, hi, a, b) in zip(terms + [g[1] for g in cons], pick):
            cols[j][0], cols[j][1] = max(cols[j][0], lo), min(cols[j][1], hi)
            empty = empty or cols[j][0] > cols[j][1]
        for j, (lo, hi, a, b) in zip(terms, pick):
            obj[j] = obj.get(j, 0.0) + a
            objcon += b
        for g, (lo, hi, a, b) in zip(cons, pick[len(terms):]):
            rows.append(({g[2]: 1.0, g[1]: -a} if a else {g[2]: 1.0}, "=", b))
        if not empty:
            out.append(linear_oracle(dataclasses.replace(prob, cols=cols, rows=rows, obj=obj, objcon=objcon,
                                                         pwl={}, gencons=[]), scale))
    return combine(prob, out)


def gen_lazy_empty(seed, big=INF):
    """gen_lazy's models with lazy rows that leave no point: a lazy row
    against a model row, two lazy rows against each other, or one against
    a column's bounds (the callback adds each at the first solution that
    breaks it, which every solution does)."""
    prob = gen_lazy(seed, big)
    rng = random.Random(seed + 7919)
    n = len(prob.cols)
    kind = rng.choice(["row", "pair", "bound"])
    lazy = list(prob.lazy)
    bounded = [j for j, (lb, ub, _) in enumerate(prob.cols) if finite(lb) and finite(ub)]
    if kind == "row" and prob.rows:
        coefs, s, b = rng.choice(prob.rows)
        gap = float(rng.randint(1, 3))
        lazy.append((coefs, ">" if s in "<=" else "<", b + gap if s in "<=" else b - gap))
    elif kind == "bound" and bounded:
        j = rng.choice(bounded)
        lazy.append(({j: 1.0}, ">", prob.cols[j][1] + rng.randint(1, 3)))
    else:
        idx = rng.sample(range(n), rng.randint(1, min(2, n)))
        coefs = {j: float(rng.choice([-2, -1, 1, 2])) for j in idx}
        v = float(rng.randint(-4, 4))
        lazy += [(coefs, "<", v), (coefs, ">", v + rng.randint(1, 3))]
    rng.shuffle(lazy)
    return dataclasses.replace(prob, lazy=lazy)


def solutions_meet_model(prob, truth, res):
    """Whatever the status, a solution the solve reports is a point of the
    model and of every lazy row (None when it is)."""
    if "x" in res:
        bad = violations(prob, res["x"])
        if bad:
            return BADPOINT, f"status {res['status']} at a point that breaks {bad[:3]}"
    return None


# ---------------------------------------------------------------------------
# Non-convex MIQP over free integer columns: x bounded by rows only, z in
# the objective only (a z^2 + (b + c'x) z), bounded below by rows z >= x_i + k.

def gen_nonconvex_miqp(seed, big=INF):
    rng = random.Random(seed)
    m = rng.randint(2, 3)
    cols = [[-big, big, "I"] for _ in range(m)]
    anchor = [float(rng.randint(-3, 3)) for _ in range(m)]
    nb = rng.randint(0, 1)
    for _ in range(nb):
        cols.append([0.0, 1.0, "B"])
        anchor.append(float(rng.randint(0, 1)))
    xs = list(range(m + nb))
    rows = anchored_rows(rng, anchor, xs, rng.randint(1, 3))
    # Rows (not bounds) that box every x: x_i +- x_k within a few of the
    # anchor, the partner x_k boxed by its own rows (the last one alone).
    for i in range(m):
        k = rng.choice(list(range(i + 1, m)) + [None])
        for sgn in (1, -1):
            coefs = {i: float(sgn)}
            if k is not None:
                coefs[k] = float(rng.choice([-1, 1]))
            act = sum(a * anchor[j] for j, a in coefs.items())
            rows.append((coefs, "<", act + rng.randint(0, 3)))
    z = len(cols)
    cols.append([-big, big, "I"])
    zrows = []
    if rng.random() < 0.5:
        i = rng.randrange(m)
        zrows.append(({z: 1.0, i: -1.0}, ">", float(rng.randint(-3, 3))))
    a = float(rng.choice([1, 1, 2, 0, -1]))
    sense = rng.choice([MIN, MAX])
    q = {}
    for i in range(m):
        for j in range(i, m):
            if rng.random() < 0.5:
                q[(i, j)] = float(rng.choice([-2, -1, 1, 2]))
    q[(z, z)] = sense * a
    for i in rng.sample(range(m), rng.randint(0, m)):
        q[(i, z)] = float(rng.choice([-1, 1]))
    obj = {j: float(rng.randint(-3, 3)) for j in range(z + 1)}
    return Problem(cols, rows + zrows, obj, sense, qobj=q, nonconvex=True)


def nonconvex_miqp_oracle(prob):
    """Every integer point of the rows' box over x (and the binaries),
    with z at its best integer value for that x (exact)."""
    from scipy.optimize import linprog
    n = len(prob.cols)
    z = n - 1
    xs = [j for j in range(z)]
    xrows = [r for r in prob.rows if z not in r[0]]
    zrows = [r for r in prob.rows if z in r[0]]
    A, lo, hi, lb, ub = _arrays([prob.cols[j] for j in xs], xrows, len(xs))
    A_ub = np.vstack([A[np.isfinite(hi)], -A[np.isfinite(lo)]])
    b_ub = np.concatenate([hi[np.isfinite(hi)], -lo[np.isfinite(lo)]])
    ranges = []
    for j in xs:
        ends = []
        for sgn in (1, -1):
            c = np.zeros(len(xs))
            c[j] = sgn
            r = linprog(c, A_ub=A_ub, b_ub=b_ub, bounds=list(zip(lb, ub)), method="highs")
            if r.status == 2:
                return Truth("infeasible", note="LP relaxation infeasible")
            if r.status != 0:
                return Truth("unknown", note=f"box of column {j}: LP status {r.status}")
            ends.append(sgn * r.fun)
        lo_j = max(math.floor(ends[0] - 1e-6) - 1, lb[j])
        hi_j = min(math.ceil(ends[1] + 1e-6) + 1, ub[j])
        ranges.append(range(int(lo_j), int(hi_j) + 1))
    s = prob.sense
    zlb, zub = prob.cols[z][0], prob.cols[z][1]
    best, bestp = None, None
    for vals in itertools.product(*ranges):
        p = list(vals) + [0]
        if any(row_violation(c, sn, b, p) > 0 for c, sn, b in xrows):
            continue
        # objective as s * f: minimise
        a = s * prob.qobj.get((z, z), 0.0)
        beta = s * (prob.obj.get(z, 0.0) + sum(v * p[i] for (i, j), v in prob.qobj.items() if j == z and i != z))
        rest = s * (prob.objcon + sum(c * p[j] for j, c in prob.obj.items() if j != z)
                    + sum(v * p[i] * p[j] for (i, j), v in prob.qobj.items() if i != z and j != z))
        L = zlb
        for c, sn, b in zrows:
            # c[z] z + sum c_i x_i >= b  (sn ">", c[z] = 1)
            L = max(L, (b - sum(a_ * p[j] for j, a_ in c.items() if j != z)) / c[z])
        L = math.ceil(L - 1e-9) if finite(L) else -math.inf
        U = math.floor(zub) if finite(zub) else math.inf
        if L > U:
            continue
        if (a < 0 and (L == -math.inf or U == math.inf)) or \
           (a == 0 and ((beta < 0 and U == math.inf) or (beta > 0 and L == -math.inf))):
            p[z] = L if L > -math.inf else U if U < math.inf else 0
            return Truth("unbounded", point=[float(v) for v in p],
                         note=f"x {p[:z]}: the objective in z is {a} z^2 + {beta} z over z in [{L}, {U}]")
        if a > 0:
            v = -beta / (2 * a)
            cand = [min(max(math.floor(v), L), U), min(max(math.ceil(v), L), U)]
        else:
            cand = [c for c in (L, U) if abs(c) < math.inf] or [0]
        for zv in cand:
            v = rest + a * zv * zv + beta * zv
            if best is None or v < best:
                best, bestp = v, p[:z] + [zv]
    if best is None:
        return Truth("infeasible")
    return Truth("optimal", value=s * best, point=[float(v) for v in bestp])


def with_bounds(prob, big):
    """The model with every infinite bound replaced by +-big."""
    cols = [[lb if finite(lb) else -big, ub if finite(ub) else big, t] for lb, ub, t in prob.cols]
    return dataclasses.replace(prob, cols=cols)


# ---------------------------------------------------------------------------
# Several objectives, solved by priority (hierarchical): small MILPs over
# bounded and free columns.  Objective k's value keeps, in every later
# level, within max(abstol_k, reltol_k * |z_k|) of the value z_k it had at
# its level's solution (defaults 1e-6 and 0); objectives of one priority
# are blended by weight, each in the model's sense (a negative weight
# turns it round).  Only the last level blends: an earlier blended level
# keeps each member near the value of whichever optimum the engine picked,
# which no oracle can know.

MO_DEFAULT_ABSTOL, MO_DEFAULT_RELTOL = 1e-6, 0.0


def gen_multiobj(seed, big=INF):
    """Two or three levels of one objective each (a second objective
    blended into the last level now and then), tolerances from none to a
    few units, over integer, binary, continuous and free columns; rows box
    most free columns."""
    rng = random.Random(seed)
    cols, anchor = [], []
    for _ in range(rng.randint(3, 6)):
        kind = rng.choice(["int", "int", "bin", "cont", "freeint", "freecont"])
        if kind in ("int", "cont"):
            lo = rng.randint(-3, 1)
            hi = lo + rng.randint(1, 4)
            cols.append([float(lo), float(hi), "I" if kind == "int" else "C"])
            anchor.append(float(rng.randint(lo, hi)))
        elif kind == "bin":
            cols.append([0.0, 1.0, "B"])
            anchor.append(float(rng.randint(0, 1)))
        else:
            lb = rng.choice([-big, -big, 0.0])
            cols.append([lb, big, "I" if kind == "freeint" else "C"])
            anchor.append(float(rng.randint(0 if lb == 0 else -4, 4)))
    n = len(cols)
    rows = anchored_rows(rng, anchor, list(range(n)), rng.randint(1, 4), tight=0.1)
    boxed = [j for j in range(n) if finite(cols[j][0]) and finite(cols[j][1])]
    for j in range(n):
        if finite(cols[j][1]) and finite(cols[j][0]):
            continue
        for s in "<>":
            if rng.random() < 0.85:
                coefs = {j: 1.0}
                if boxed and rng.random() < 0.5:
                    coefs[rng.choice(boxed)] = float(rng.choice([-1, 1]))
                act = sum(a * anchor[i] for i, a in coefs.items())
                rows.append((coefs, s, act + rng.randint(0, 3) if s == "<" else act - rng.randint(0, 3)))
    nlev = rng.randint(2, 3)
    prios = sorted(rng.sample(range(0, 10), nlev), reverse=True)
    prios = prios + ([prios[-1]] if rng.random() < 0.3 else [])
    rng.shuffle(prios)
    objs = []
    for prio in prios:
        idx = rng.sample(range(n), rng.randint(1, n))
        coefs = {j: float(rng.choice([-3, -2, -1, 1, 2, 3])) for j in idx}
        const = float(rng.randint(-5, 5)) if rng.random() < 0.3 else 0.0
        w = float(rng.choice([1, 1, 1, 2, -1]))
        abstol = rng.choice([None, None, 0.0, 0.5, 1.0, 2.0])
        reltol = rng.choice([None, None, 0.0, 0.1, 0.25])
        objs.append((coefs, const, prio, w, abstol, reltol))
    return Problem(cols, rows, {}, rng.choice([MIN, MAX]), objs=objs)


def mo_levels(prob):
    """The priority levels, highest first: lists of objective indices."""
    prios = sorted({o[2] for o in prob.objs}, reverse=True)
    return [[k for k, o in enumerate(prob.objs) if o[2] == p] for p in prios]


def mo_value(prob, k, p):
    coefs, const = prob.objs[k][0], prob.objs[k][1]
    return math.fsum([const] + [a * p[j] for j, a in coefs.items()])


def mo_tol(prob, k, z):
    _, _, _, _, abstol, reltol = prob.objs[k]
    abstol = MO_DEFAULT_ABSTOL if abstol is None else abstol
    reltol = MO_DEFAULT_RELTOL if reltol is None else reltol
    return max(abstol, reltol * abs(z))


def mo_direction(prob, k):
    """+1 where objective k is minimised in its level, -1 where maximised."""
    return prob.sense if prob.objs[k][3] > 0 else -prob.sense


def multiobj_oracle(prob):
    """Each level solved by `linear_truth` (scipy) over the rows and the
    rows that keep the earlier levels' objectives near their optima.
    Truth "optimal" carries .levels: (members, blended optimum, {k: (z_k,
    tolerance)}) per level; "unbounded" names the level in its note; an
    inexact or unsettled level gives "unknown".

    An engine's level value may beat the optimum by its feasibility
    tolerance, and the next level then keeps a row that much tighter:
    where that moves a later level's optimum (an integer column steps), an
    answer right for the levels with the kept values so moved (.alt) is
    right too; where those levels have no optimum, the model is not judged
    ("unknown")."""
    t = _multiobj_levels(prob, 0.0)
    if t.kind == "optimal":
        moved = _multiobj_levels(prob, 1e-5)
        if moved.kind != "optimal":
            return Truth("unknown", note=f"with the kept values moved by 1e-5: {moved.kind} {moved.note}")
        if any(abs(a[1] - b[1]) > 1e-6 * (1 + abs(a[1])) for a, b in zip(t.levels, moved.levels)):
            t.alt = moved
    return t


def _multiobj_levels(prob, shift):
    """The levels, each kept objective's value moved by shift * (1 + |z|)
    towards better (at most half its tolerance)."""
    kept = []
    levels = []
    cols = [[lb, ub, "I" if t in INTEGRAL else "C"] for lb, ub, t in prob.cols]
    for lev, members in enumerate(mo_levels(prob)):
        obj, const = {}, 0.0
        for k in members:
            coefs, c0, _, w, _, _ = prob.objs[k]
            for j, a in coefs.items():
                obj[j] = obj.get(j, 0.0) + w * a
            const += w * c0
        t = linear_truth(cols, prob.rows + kept, obj, prob.sense, const)
        if t.kind == "infeasible":
            if lev == 0:
                return t
            return Truth("unknown", note=f"level {lev} infeasible under the kept rows")
        if t.kind == "unbounded":
            t.note = f"level {lev} (objectives {members}) unbounded: {t.note}"
            return t if lev == 0 or t.point is None or not violations(Problem(prob.cols, prob.rows + kept), t.point,
                                                                          tol=1e-6) else Truth("unknown")
        if t.kind != "optimal" or not t.exact:
            return Truth("unknown", note=f"level {lev}: {t.kind} {t.note}")
        # To 1e-6, scipy's integrality tolerance: rounding its integer
        # columns moves a row kept within the default 1e-6 by as much.
        bad = violations(Problem(prob.cols, prob.rows + kept), t.point, tol=1e-6)
        if bad:
            return Truth("unknown", note=f"level {lev}: oracle point breaks {bad[:2]}")
        zs = {}
        for k in members:
            z = mo_value(prob, k, t.point)
            tol = mo_tol(prob, k, z)
            zs[k] = (z, tol)
            coefs, c0 = prob.objs[k][0], prob.objs[k][1]
            d = mo_direction(prob, k)
            # (with 1e-9 more, which the judge does not see: held exactly,
            # a value of thirds made the next level infeasible for scipy)
            slack = tol + 1e-9 * (1 + abs(z)) - min(shift * (1 + abs(z)), tol / 2)
            kept.append((coefs, "<" if d > 0 else ">", z - c0 + (slack if d > 0 else -slack)))
        levels.append((members, t.value, zs))
    out = Truth("optimal", value=levels[-1][1], point=t.point)
    out.levels = levels
    return out


MO_LEVEL = "level off its optimum"   # a level's value outside [optimum, optimum + its tolerance]


def judge_multiobj(prob, truth, res, objtol=1e-5):
    """None when the answer is right (or an honest status), else (kind,
    text).  At OPTIMAL, the point must meet the model, ObjNVal must be each
    objective's value at it and ObjVal objective 0's; an objective of an
    earlier level must be within its tolerance of that level's optimum
    (never better: the point meets the earlier levels' rows), the last
    level's blended value at its optimum (or at the optimum of the levels'
    alternative, `multiobj_oracle`)."""
    st = res["status"]
    k = truth.kind
    if st == "error":
        return "error", res["error"]
    if st == OPTIMAL:
        if "x" not in res or "objn" not in res:
            return BADPOINT, "OPTIMAL without a solution (SolCount 0)"
        p = res["x"]
        bad = violations(prob, p)
        if bad:
            return BADPOINT, f"OPTIMAL at a point that breaks {bad[:3]}"
        for i, v in enumerate(res["objn"]):
            at = mo_value(prob, i, p)
            if abs(at - v) > 1e-5 * (1 + abs(v)):
                return BADPOINT, f"ObjNVal of objective {i} is {v!r} but the point's value is {at!r}"
        if abs(res["objval"] - res["objn"][0]) > 1e-6 * (1 + abs(res["objval"])):
            return BADPOINT, f"ObjVal {res['objval']!r} but objective 0's ObjNVal is {res['objn'][0]!r}"
        if k == "unbounded":
            return BEATEN, f"OPTIMAL for a model with an unbounded level ({truth.note})"
        if k == "infeasible":
            return ORACLE, f"OPTIMAL at a checked point; the oracle says infeasible ({truth.note})"
        if k != "optimal":
            return None
        # Right for the oracle's levels or for their alternative (the same
        # where there is none).
        alt = getattr(truth, "alt", truth)
        for lev, ((members, best, zs), (_, worst, zs_alt)) in enumerate(zip(truth.levels, alt.levels)):
            last = lev == len(truth.levels) - 1
            if last:
                got = math.fsum(prob.objs[i][3] * res["objn"][i] for i in members)
                eps = objtol * (1 + abs(best))
                if prob.sense * (got - best) > eps and prob.sense * (got - worst) > eps:
                    return BEATEN, f"last level (objectives {members}) at {got!r}, its optimum is {best!r}"
                if prob.sense * (got - best) < -eps and prob.sense * (got - worst) < -eps:
                    return ORACLE, f"last level (objectives {members}) at {got!r}, better than the oracle's {best!r}"
                continue
            for i in members:
                (z, tol), (z_alt, tol_alt) = zs[i], zs_alt[i]
                d = mo_direction(prob, i)
                eps = objtol * (1 + abs(z))
                if d * (res["objn"][i] - z) > tol + eps and d * (res["objn"][i] - z_alt) > tol_alt + eps:
                    return MO_LEVEL, (f"objective {i} (level {lev}) at {res['objn'][i]!r}: its level's optimum is "
                                      f"{z!r}, tolerance {tol!r}")
                if d * (res["objn"][i] - z) < -eps and d * (res["objn"][i] - z_alt) < -eps:
                    return ORACLE, (f"objective {i} (level {lev}) at {res['objn'][i]!r}, better than its level's "
                                    f"optimum {z!r}")
    elif st == INFEASIBLE:
        if k in ("optimal", "unbounded", "feasible"):
            return VERDICT, f"INFEASIBLE for a feasible model ({k} {truth.value!r})"
    elif st == UNBOUNDED:
        if k == "optimal" or k == "infeasible" and truth.exact:
            return VERDICT, f"UNBOUNDED for a{' bounded' if k == 'optimal' else 'n infeasible'} model ({truth.note})"
    elif st == INF_OR_UNBD:
        if k == "optimal":
            return INFUNBD, f"INF_OR_UNBD for a model whose every level has an optimum ({truth.value!r})"
    return None


# ---------------------------------------------------------------------------
# Small pure-integer QCPs, judged by exact enumeration: three to six
# integer and binary columns with small (often fractional) bounds, two to
# four linear rows that hold at a random integer point, one quadratic row
# (<=) whose side is the value at a random point that meets the linear rows
# (so it is often tight at the optimum).  SCIP's presolve cut off optima of
# such models.  With `big`, a continuous column t in [0, big] joins one
# linear row (t + a'x <= big + r) and the objective, which pushes it up:
# its optimum sits at values near `big` (1e10 to 9.9e14).

def gen_int_qcp(seed, big=None):
    rng = random.Random(seed)
    n = rng.randint(3, 6)
    cols = []
    for _ in range(n):
        if rng.random() < 0.35:
            cols.append([0.0, 1.0, "B"])
            continue
        lo, w = rng.randint(-4, 2), rng.randint(1, 3)
        flo, fup = rng.choice([0.0, 0.0, -0.7, 0.3]), rng.choice([0.0, 0.0, 0.3, -0.7])
        if math.ceil(lo + flo) > math.floor(lo + w + fup):
            flo = fup = 0.0
        cols.append([lo + flo, lo + w + fup, "I"])
    doms = [range(math.ceil(lb), math.floor(ub) + 1) for lb, ub, _ in cols]
    anchor = [rng.choice(list(d)) for d in doms]
    rows = []
    for _ in range(rng.randint(2, 4)):
        idx = rng.sample(range(n), rng.randint(2, min(4, n)))
        a = {j: float(rng.choice([-4, -3, -2, -1, 1, 2, 3, 4])) for j in idx}
        act = sum(a[j] * anchor[j] for j in a)
        kind = rng.random()
        if kind < 0.2:
            rows += [(a, ">", float(act - rng.randint(0, 1))), (a, "<", float(act + rng.randint(0, 1)))]
        elif kind < 0.6:
            rows.append((a, ">", float(act - rng.randint(0, 3))))
        else:
            rows.append((a, "<", float(act + rng.randint(0, 3))))
    q = {(i, j): float(rng.randint(-6, 9)) for i in range(n) for j in range(i, n) if rng.random() < 0.6}
    lin = {j: float(rng.randint(-3, 3)) for j in range(n)}
    qv = lambda p: sum(v * p[i] * p[j] for (i, j), v in q.items()) + sum(lin[j] * p[j] for j in lin)  # noqa: E731
    meet = [p for p in itertools.product(*doms) if all(_row_ok(sum(a * p[j] for j, a in c.items()), 0, s, b, 0)
                                                         for c, s, b in rows)]
    rhs = qv(rng.choice(meet)) + rng.choice([0, 0, 0, 1, -1]) if meet else qv(anchor)
    obj = {j: float(rng.choice([-5, -4, -3, -2, -1.5, -1, 1, 1.5, 2, 3, 4, 5])) for j in range(n)}
    sense = rng.choice([MIN, MAX])
    if big is not None:
        t = len(cols)
        cols.append([0.0, float(big), "C"])
        idx = rng.sample(range(n), rng.randint(1, 2))
        a = {j: float(rng.choice([-2, -1, 1, 2])) for j in idx}
        rows.append(({t: 1.0, **a}, "<", float(big) + rng.randint(-3, 3)))
        obj[t] = float(rng.choice([1, 2])) * (-sense)   # better as t grows
    prob = Problem(cols, rows, obj, sense, qrows=[(q, lin, "<", float(rhs))])
    prob.data = dict(n=n, doms=doms, big=big)
    return prob


def int_qcp_oracle(prob):
    """Every integer point, in exact arithmetic (the data are integers,
    halves and the doubles of `big`); with the far column t, its best value
    at each point from its bounds and its one row."""
    n, doms, big = prob.data["n"], prob.data["doms"], prob.data["big"]
    F = Fraction
    q, lin, _, rhs = prob.qrows[0]
    rows = [(c, s, b) for c, s, b in prob.rows if n not in c]
    trow = [(c, s, b) for c, s, b in prob.rows if n in c]

    def holds(act, s, b):
        return act <= b if s == "<" else act >= b if s == ">" else act == b

    best, arg = None, None
    for p in itertools.product(*doms):
        if not all(holds(sum(F(a) * p[j] for j, a in c.items()), s, F(b)) for c, s, b in rows):
            continue
        if sum(F(v) * p[i] * p[j] for (i, j), v in q.items()) + sum(F(a) * p[j] for j, a in lin.items()) > F(rhs):
            continue
        val = F(prob.objcon) + sum(F(prob.obj[j]) * p[j] for j in range(n))
        point = [float(v) for v in p]
        if big is not None:
            c, _, b = trow[0]
            t = min(F(big), F(b) - sum(F(a) * p[j] for j, a in c.items() if j != n))
            if t < 0:
                continue
            val += F(prob.obj[n]) * t
            point.append(float(t))
        if best is None or prob.sense * (val - best) < 0:
            best, arg = val, point
    if best is None:
        return Truth("infeasible", note="no integer point")
    return Truth("optimal", value=float(best), point=arg)


# ---------------------------------------------------------------------------
# Several objectives with a far column: gen_multiobj's models with a
# continuous column t in [0, big] (1e10 to 9.9e14) in one objective of the
# last level only, which pushes it to its bound (a level that maximized
# such a column was answered at t = 0).  The earlier levels do not see t;
# the last level's optimum is the oracle's without t plus |c| big.

def gen_multiobj_far(seed, big):
    prob = gen_multiobj(seed)
    rng = random.Random(seed + 7919)
    t = len(prob.cols)
    cols = prob.cols + [[0.0, float(big), "C"]]
    last = mo_levels(prob)[-1]
    k = rng.choice(last)
    coefs, const, prio, w, abstol, reltol = prob.objs[k]
    d = prob.sense if w > 0 else -prob.sense       # +1: minimized
    objs = list(prob.objs)
    objs[k] = ({**coefs, t: float(-d * rng.choice([1, 2]))}, const, prio, w, abstol, reltol)
    return dataclasses.replace(prob, cols=cols, objs=objs)


def multiobj_far_oracle(prob):
    t = len(prob.cols) - 1
    big = prob.cols[t][1]
    base = dataclasses.replace(prob, cols=prob.cols[:t],
                               objs=[({j: a for j, a in c.items() if j != t}, c0, pr, w, at, rt)
                                     for c, c0, pr, w, at, rt in prob.objs])
    truth = multiobj_oracle(base)
    if truth.kind != "optimal":
        return truth
    last = mo_levels(prob)[-1]
    gain = sum(prob.objs[k][3] * prob.objs[k][0].get(t, 0.0) * big for k in last)
    for tr in {id(truth): truth, id(getattr(truth, "alt", truth)): getattr(truth, "alt", truth)}.values():
        members, best, zs = tr.levels[-1]
        tr.levels[-1] = (members, best + gain, zs)
        tr.value = best + gain
        tr.point = list(tr.point) + [big]
    return truth


# ---------------------------------------------------------------------------
# MILPs over free integer columns whose equality rows have no integer point
# (the gcd of a row's coefficients does not divide its side: 2a - 4b + 6c =
# 1), next to the same models with a side the gcd divides.  The first are
# infeasible, known exactly; SCIP called one unbounded.  The second are
# judged by the linear oracle (scipy, a checked point and ray).

def gen_parity(seed):
    rng = random.Random(seed)
    n = rng.randint(2, 4)
    cols = [[-INF, INF, "I"] for _ in range(n)]
    if rng.random() < 0.5:
        cols.append([rng.choice([-INF, 0.0]), INF, "C"])
    g = rng.choice([2, 2, 3, 4])
    coefs = {j: float(g * rng.choice([-3, -2, -1, 1, 2, 3])) for j in range(n)}
    odd = rng.random() < 0.6
    rhs = float(g * rng.randint(-3, 3) + (rng.randint(1, g - 1) if odd else 0))
    rows = [(coefs, "=", rhs)]
    if len(cols) > n:
        c = n
        rows.append(({c: 1.0, rng.randrange(n): float(rng.choice([-1, 1]))}, rng.choice("<>"), float(rng.randint(-3, 3))))
    obj = {j: float(rng.randint(-3, 3)) for j in range(len(cols))}
    prob = Problem(cols, rows, obj, rng.choice([MIN, MAX]))
    prob.data = dict(odd=odd)
    return prob


def parity_oracle(prob):
    if prob.data["odd"]:
        return Truth("infeasible", note="the gcd of the equality's coefficients does not divide its side")
    return linear_oracle(prob)


# ---------------------------------------------------------------------------
# Open columns behind big-M coefficients: a column w without an upper bound
# must reach K (1e4 to 1e7) for a switch u (K u <= w, u integer, or a
# continuous u with the bilinear row K u - u w <= 0) to open, and the
# switch lifts the objective (x <= a + b u, x <= cap, max x).  An optimum
# with the switch closed is the optimum of every box narrower than K, so a
# solve that trusts boxes stops there.  One more element sits on the open
# columns: an SOS1 over w and another open column, s = max(w, ...), a
# quadratic row on another column (s^2 <= r), or the bilinear row itself.
# Oracle: every SOS support, max branch and regime of the bilinear row
# (u = 0, or w >= K) is a MILP over the rows, the quadratic row a box of s
# (r a square); merged.

BIGM_KINDS = ("sos", "max", "quad", "bilinear")


def sig3(v):
    return float(f"{v:.3g}")


def gen_bigm(seed, kind=None):
    rng = random.Random(seed)
    kind = kind or BIGM_KINDS[seed % len(BIGM_KINDS)]
    sense = rng.choice([MIN, MAX])
    d = -sense                       # +1: the objective's coefficient of what is wanted larger
    cols, rows, qrows, obj = [], [], [], {}
    data = dict(kind=kind, quadbox=[], bilinear=[], scale={})

    def col(lb, ub, t="C"):
        cols.append([lb, ub, t])
        return len(cols) - 1

    x = col(0.0, INF)
    obj[x] = float(d)
    a0 = float(rng.randint(0, 5))
    lift, ws, Ks = {}, [], []
    for i in range(rng.choice([1, 1, 2])):
        K = sig3(10 ** rng.uniform(4, 7))
        w = col(0.0 if rng.random() < 0.8 else -INF, INF)
        if kind == "bilinear" and i == 0:
            u = col(0.0, float(rng.randint(1, 4)))
            qrows.append(({(u, w): -1.0}, {u: K}, "<", 0.0))
            data["bilinear"].append((u, w, K))
        else:
            u = col(0.0, float(rng.randint(1, 4))) if rng.random() < 0.3 else col(0.0, INF, "I")
            rows.append(({u: K, w: -1.0}, "<", 0.0))
        lift[u] = float(rng.randint(1, 3))
        if rng.random() < 0.3:
            obj[u] = -d * rng.choice([0.25, 0.5])
        r = rng.random()
        if r < 0.25:
            obj[w] = -d * sig3(rng.choice([1, 2, 5]) / K)     # opening costs a little
        elif r < 0.32:
            obj[w] = d * sig3(1 / K)                           # unbounded along w
        ws.append(w)
        Ks.append(K)
        data["scale"][w] = K
    cap = a0 + rng.randint(1, 6)
    sos = []
    gencons = []
    if kind == "sos":
        s = col(0.0, INF)
        sos.append((1, [ws[0], s], [1.0, 2.0]))
        if len(ws) > 1 and rng.random() < 0.5:
            sos.append((1, [ws[0], ws[1]], [1.0, 2.0]))
        obj[s] = d * rng.choice([0.0, 0.5, 1.0, 2.0])
        if rng.random() < 0.85:
            rows.append(({s: 1.0}, "<", float(rng.randint(1, 4))))
    elif kind == "max":
        s = col(-INF, INF)
        ops = list(ws) if len(ws) > 1 and rng.random() < 0.6 else [ws[0]]
        const = rng.choice([0.0, 0.0, 1.0, None]) if len(ops) > 1 else rng.choice([0.0, 0.0, 1.0])
        gencons.append(("max", s, ops, const))
        data["scale"][s] = Ks[0]
        r = rng.random()
        if r < 0.5:
            rows.append(({s: 1.0}, "<", float(round(Ks[0] * rng.uniform(0.5, 4)))))
        elif r < 0.8:
            obj[s] = -d * sig3(rng.choice([1, 3]) / Ks[0])
    elif kind == "quad":
        s = col(-INF, INF)
        rr = float(rng.choice([1, 4, 9]))
        qrows.append(({(s, s): 1.0}, {}, "<", rr))
        data["quadbox"].append((s, math.sqrt(rr)))
        if rng.random() < 0.6:
            lift[s] = 1.0
        else:
            obj[s] = float(rng.choice([1, -1]))
    rows.append(({x: 1.0, **{u: -b for u, b in lift.items()}}, "<", a0))
    rows.append(({x: 1.0}, "<", float(cap)))
    prob = Problem(cols, rows, obj, sense, qrows=qrows, sos=sos, gencons=gencons, nonconvex=kind == "bilinear")
    prob.data = data
    return prob


def extreme_branches(g):
    """The branches of r = max(ops, c) (min alike), each (bounds, rows):
    r equals one operand that is the extreme of them all, or the
    constant that is."""
    kind, r, ops, c = g
    ge = ">" if kind == "max" else "<"
    le = "<" if kind == "max" else ">"
    out = []
    for i in ops:
        extra = [({r: 1.0, i: -1.0}, "=", 0.0)] + [({i: 1.0, j: -1.0}, ge, 0.0) for j in ops if j != i]
        if c is not None:
            extra.append(({i: 1.0}, ge, float(c)))
        out.append(({}, extra))
    if c is not None:
        out.append(({r: (float(c), float(c))}, [({j: 1.0}, le, float(c)) for j in ops]))
    return out


def branch_truth(prob, choices, boxes=None, scale=None):
    """`combine` over every pick of one branch per choice, each branch
    ({column: (lb, ub)}, [rows]) a restriction of the linear part of the
    model (its rows and lazy rows); `boxes` bounds in every branch."""
    out = []
    for pick in itertools.product(*choices):
        cols = [[lb, 1.0 if j in prob.default_ub else ub, "I" if t in INTEGRAL else "C"]
                for j, (lb, ub, t) in enumerate(prob.cols)]
        extra = []
        for fix, rows in [(boxes or {}, [])] + list(pick):
            for j, (lb, ub) in fix.items():
                cols[j][0], cols[j][1] = max(cols[j][0], lb), min(cols[j][1], ub)
            extra += rows
        if any(lb > ub for lb, ub, _ in cols):
            continue
        out.append(linear_truth(cols, prob.rows + prob.lazy + extra, prob.obj, prob.sense, prob.objcon, scale))
    return combine(prob, out)


def bigm_oracle(prob):
    d = prob.data
    choices = [[(fix, []) for fix in sos_patterns(prob)]]
    for g in prob.gencons:
        choices.append(extreme_branches(g))
    for u, w, K in d["bilinear"]:
        choices.append([({u: (0.0, 0.0)}, []), ({}, [({w: 1.0}, ">", K)])])
    # The open columns (and a max over them) in units of their K.
    return branch_truth(prob, choices, {s: (-r, r) for s, r in d["quadbox"]}, d["scale"])


# ---------------------------------------------------------------------------
# Piecewise-linear functions whose breakpoints lie far out (1e4 to 2e9):
# objective terms (setPWLObj) and constraints y = f(w) (addGenConstrPWL)
# over columns without a finite bound, wide and narrow segments mixed (a
# step of width 1 at 1e6), so that an optimum, or the rise of an end
# segment, lies beyond a first box of 1e4.  Rows now and then cap the
# columns (near the breakpoints' scale) or link them; unbounded where an
# end segment improves the objective along a column nothing caps.
# Oracle: pwl_oracle (every choice of segments an LP).

def far_breakpoints(rng):
    B = sig3(10 ** rng.uniform(4, 9))
    xs = [rng.choice([0.0, 0.0, -B, float(round(B / 2))])]
    for _ in range(rng.randint(1, 4)):
        if xs[-1] < B and rng.random() < 0.6:
            step = B - xs[-1]
        else:
            step = rng.choice([1.0, 2.0, 10.0, float(round(B * rng.uniform(0.1, 1))), B])
        xs.append(xs[-1] + step)
    if max(abs(v) for v in xs) < 1e4:
        xs.append(xs[-1] + B)
    ys = [float(rng.randint(-10, 10)) for _ in xs]
    return xs, ys, B


def gen_pwl_far(seed):
    rng = random.Random(seed)
    sense = rng.choice([MIN, MAX])
    cols, rows, obj, pwl, gencons = [], [], {}, {}, []

    def col(lb, ub):
        cols.append([lb, ub, "C"])
        return len(cols) - 1

    ws, scale = [], []
    for _ in range(rng.choice([1, 1, 2])):
        w = col(0.0 if rng.random() < 0.7 else -INF, INF)
        xs, ys, B = far_breakpoints(rng)
        if rng.random() < 0.5:
            pwl[w] = (xs, ys)
        else:
            y = col(-INF, INF)
            gencons.append(("pwl", w, y, xs, ys))
            obj[y] = float(rng.choice([1, 1, -1, 2]))
            if rng.random() < 0.3:
                rows.append(({y: 1.0}, rng.choice("<>"), float(rng.randint(-8, 8))))
        if rng.random() < 0.5:
            rows.append(({w: 1.0}, "<", float(round(B * rng.choice([0.5, 1, 1.5, 3])) + rng.choice([0, 1, -1]))))
        if cols[w][0] < 0 and rng.random() < 0.5:
            rows.append(({w: 1.0}, ">", -float(round(B * rng.choice([0.5, 1, 2])))))
        if rng.random() < 0.3:
            obj[w] = float(rng.choice([-1, 1])) * sig3(rng.choice([1, 2, 5]) / B)
        ws.append(w)
        scale.append(B)
    if len(ws) == 2 and rng.random() < 0.5:
        D = float(round(min(scale) * rng.uniform(0.5, 2)))
        rows.append(rng.choice([({ws[0]: 1.0, ws[1]: 1.0}, "<", D), ({ws[0]: 1.0, ws[1]: -1.0}, ">", -D)]))
    return Problem(cols, rows, obj, sense, pwl=pwl, gencons=gencons)


# ---------------------------------------------------------------------------
# Function constraints over a bounded operand with large results: z = f(x),
# x in [L, U], z without bounds, f increasing on [L, U] (a polynomial of
# degree 1 or 2 with large coefficients, x^k, e^x, 10^x, log x) with f(U)
# from 1e6 to 1e14; max z or min z.  With the row form, y = max(x, 0) and
# z <= V y + f(0) as well: the row holds exactly for x up to where the
# convex f crosses the line.  The "maxrow" kind has no function: z <= V y
# + b, y = max(x, 0), x in [0, U], V y up to 1e14, and a tiny concave term
# -1e-9 x^2 now and then (SCIP's route).  No model is unbounded: x is
# bounded and z is a function of it (or capped by a row over it).
# Oracle: the optimum is analytic (f monotone; the crossing by bisection).

FUNC_KINDS = ("poly1", "poly2", "pow", "exp", "expa", "log", "maxrow")


def gen_func_large(seed, kind=None):
    rng = random.Random(seed)
    kind = kind or FUNC_KINDS[seed % len(FUNC_KINDS)]
    R = 10 ** rng.uniform(6, 14) * 0.99        # the result at U, about
    L = 0.0
    if kind == "poly1":
        U = float(rng.randint(1, 10))
        g = ("poly", 0, 1, [sig3(R / U), float(rng.randint(0, 5))])
    elif kind == "poly2":
        U = float(rng.randint(1, 10))
        a = sig3(R / U ** 2)
        g = ("poly", 0, 1, [a, rng.choice([0.0, sig3(a * rng.uniform(0, 2))]), float(rng.randint(0, 5))])
    elif kind == "pow":
        k = rng.randint(2, 12)
        U = float(max(math.ceil(1e6 ** (1 / k)), math.floor(R ** (1 / k))))
        g = ("pow", 0, 1, float(k))
    elif kind == "exp":
        U = round(rng.uniform(13.9, 32.2), 1)
        g = ("exp", 0, 1)
    elif kind == "expa":
        U = round(rng.uniform(6, 14), 1)
        g = ("expa", 0, 1, 10.0)
    elif kind == "log":
        U = sig3(10 ** rng.uniform(4, 12))
        L = 1.0
        g = ("log", 0, 1)
    else:
        U = float(rng.randint(1, 10))
        g = None
    # max z (up) or min z, whose optimum f(L) is large too
    up = g is None or rng.random() < 0.7
    if not up or (kind not in ("log", "maxrow") and rng.random() < 0.2):
        L = sig3(U * rng.uniform(0.2, 0.8))
    cols = [[L, U, "C"], [-INF, INF, "C"]]
    rows, gencons, data = [], [g] if g else [], dict(kind=kind, row=None, up=up)
    if kind == "maxrow" or (up and kind not in ("log", "poly1") and L == 0 and rng.random() < 0.5):
        y = len(cols)
        cols.append([-INF, INF, "C"])
        gencons.append(("max", y, [0], 0.0))
        if g is None:
            V, b = sig3(R / U), float(rng.randint(0, 3))
        else:
            b = func_value(g, 0.0)
            if rng.random() < 0.6:
                xt = U * rng.uniform(0.3, 0.9)              # the row cuts x at about xt
                V = sig3((func_value(g, xt) - b) / xt)
            else:
                V = sig3((func_value(g, U) - b) / U * rng.choice([1.5, 3]))
        rows.append(({1: 1.0, y: -V}, "<", b))
        data["row"] = (V, b)
    sense = rng.choice([MIN, MAX])
    obj = {1: float(-sense if up else sense)}
    qobj = {}
    if up and U <= 1e3 and rng.random() < 0.4:
        qobj[(0, 0)] = 1e-9 * sense                       # a tiny concave term (SCIP's route)
    prob = Problem(cols, rows, obj, sense, qobj=qobj, gencons=gencons)
    prob.data = data
    return prob


def func_large_oracle(prob):
    """z's best value over x in [L, U]: f increasing, so max z at the
    largest x where z = f(x) meets the row (all of [L, U] without it),
    min z at L; the tiny concave term moves nothing (f' exceeds it)."""
    d = prob.data
    L, U = prob.cols[0][0], prob.cols[0][1]
    g = next((c for c in prob.gencons if c[0] != "max"), None)
    f = (lambda v: func_value(g, v)) if g else None
    if g is None:
        V, b = d["row"]
        xv, zv = U, V * U + b
    elif not d["up"]:
        xv, zv = L, f(L)
    else:
        xv = U
        if d["row"] is not None:
            V, b = d["row"]
            # f(x) - V x - b is convex and 0 at 0: <= 0 on [0, x*], > 0 after.
            gap = lambda v: f(v) - (V * v + b)
            if gap(U) > 0:
                lo, hi = 0.0, U
                for _ in range(200):
                    mid = (lo + hi) / 2
                    if gap(mid) <= 0:
                        lo = mid
                    else:
                        hi = mid
                xv = lo
        zv = f(xv)
    p = [xv, zv] + ([max(xv, 0.0)] if len(prob.cols) > 2 else [])
    bad = violations(prob, p, tol=1e-9)
    if bad:
        return Truth("unknown", note=f"oracle point breaks {bad[:2]}")
    return Truth("optimal", value=objective(prob, p), point=p)


# ---------------------------------------------------------------------------
# Convex QPs and MIQPs with far finite bounds: bounds of +-M, M from 1e10 to
# 9.9e14, on models whose optimum lies at a point of size below 100 (the
# Hessian's least eigenvalue is at least 1 and the rows hold at a small
# integer point).  Three kinds in turn: a strictly convex QP (minimised,
# or its negation maximised) with a one-sided small bound or an equality
# with a long fractional side now and then; the same with one or two
# integer columns; a non-convex MIQP over integer columns with rows that
# box every column, some of them lazy (added by the callback).
# Oracles, none with far bounds: the convex QP by its KKT conditions over
# every active set (the strictly convex optimum is the one KKT point); the
# convex MIQP by every integer pattern within the radius strong convexity
# allows around the relaxation's optimum, each a convex QP; the
# non-convex MIQP by every integer point of the rows' box.  A far bound
# the optimum reaches is a bound the oracle missed: checked.

FAR_QP_KINDS = ("qp", "miqp", "ncmiqp")


def far_value(rng):
    return sig3(10 ** rng.uniform(10, math.log10(9.9e14)))


def quad_matrix(qobj, n):
    """H of the objective's quadratic part (x' H x / 2)."""
    H = np.zeros((n, n))
    for (i, j), q in qobj.items():
        H[i, j] += q
        H[j, i] += q
    return H


def gen_far_qp(seed, kind=None):
    rng = random.Random(seed)
    kind = kind or FAR_QP_KINDS[seed % len(FAR_QP_KINDS)]
    M = far_value(rng)
    if kind == "ncmiqp":
        return gen_far_ncmiqp(rng, M)
    n = rng.randint(2, 4)
    nint = 0 if kind == "qp" else rng.randint(1, min(2, n - 1))
    G = np.array([[rng.randint(-2, 2) for _ in range(n)] for _ in range(n)], dtype=float)
    H = G.T @ G + np.diag([float(rng.randint(1, 3)) for _ in range(n)])
    anchor = [float(rng.randint(-4, 4)) for _ in range(n)]
    cols = []
    for j in range(n):
        t = "I" if j >= n - nint else "C"
        r = rng.random()
        if r < 0.6:
            cols.append([-M, M, t])
        elif r < 0.8:
            cols.append([min(anchor[j], anchor[j] - rng.randint(0, 2) + rng.choice([0, 0.5])), M, t])
        else:
            cols.append([-M, max(anchor[j], anchor[j] + rng.randint(0, 2) - rng.choice([0, 0.5])), t])
    fix = rng.choice([j for j in range(n) if cols[j][2] == "C"]) if rng.random() < 0.3 else None
    rows = anchored_rows(rng, anchor, [j for j in range(n) if j != fix], rng.randint(0, 3), tight=0.0)
    if fix is not None:
        # a column held by its own row, at a long fraction
        a = float(rng.choice([-2, -1, 2, 3]))
        cols[fix][0], cols[fix][1] = -M, M
        rows.append(({fix: a}, "=", a * rng.uniform(-4, 4)))
    c = [rng.randint(-12, 12) / 2 for _ in range(n)]
    sense = rng.choice([MIN, MIN, MAX])
    qobj = {(i, j): float(H[i, j] / 2 if i == j else H[i, j]) * sense
            for i in range(n) for j in range(i, n) if H[i, j] != 0}
    obj = {j: float(c[j]) * sense for j in range(n)}
    prob = Problem(cols, rows, obj, sense, qobj=qobj, objcon=float(rng.randint(-3, 3)))
    prob.data = dict(kind=kind, M=M)
    return prob


def gen_far_ncmiqp(rng, M):
    n = rng.randint(3, 5)
    anchor = [float(rng.randint(-3, 3)) for _ in range(n)]
    cols = []
    for j in range(n):
        lo, hi = anchor[j] - rng.randint(0, 3), anchor[j] + rng.randint(0, 3)
        r = rng.random()
        cols.append([-M, M, "I"] if r < 0.3 else [lo, M, "I"] if r < 0.55 else [-M, hi, "I"] if r < 0.8
                    else [lo - rng.choice([0, 0.3]), hi + rng.choice([0, 0.3]), "I"])
    rows = anchored_rows(rng, anchor, list(range(n)), rng.randint(1, 3), tight=0.05)
    # Rows over x_i (and a partner) that box every column within a few of
    # the anchor, whatever its bounds.
    for i in range(n):
        k = rng.choice(list(range(i + 1, n)) + [None])
        for sgn in (1, -1):
            coefs = {i: float(sgn)}
            if k is not None:
                coefs[k] = float(rng.choice([-1, 1]))
            rows.append((coefs, "<", sum(a * anchor[j] for j, a in coefs.items()) + rng.randint(0, 3)))
    rng.shuffle(rows)
    lazy = [r for r in rows if rng.random() < 0.5] or rows[:1]
    rows = [r for r in rows if not any(r is q for q in lazy)]
    qobj = {(i, j): rng.choice([-3, -2.5, -2, -1.5, -1, -0.5, 0.5, 1, 2]) for i in range(n) for j in range(i, n)
            if rng.random() < 0.5}
    obj = {j: float(rng.randint(-4, 4)) for j in range(n)}
    prob = Problem(cols, rows, obj, rng.choice([MIN, MAX]), qobj=qobj, lazy=lazy, nonconvex=True,
                   objcon=float(rng.randint(-3, 3)))
    prob.data = dict(kind="ncmiqp", M=M)
    return prob


def qp_kkt(H, c, rows, lb, ub):
    """min x'Hx/2 + c'x over rows ({j: a}, sense, b) and the finite bounds,
    H positive definite: the KKT point of every active set (rows and
    bounds held at equality, with multipliers of the right sign) that
    holds everything; None when no active set gives one.  Fixed columns
    are substituted, equalities that depend on others left to the check."""
    n = len(c)
    c = np.asarray(c, dtype=float)
    fixed = [j for j in range(n) if lb[j] == ub[j]]
    free = [j for j in range(n) if lb[j] != ub[j]]
    xf = np.zeros(n)
    xf[fixed] = [lb[j] for j in fixed]
    eq, ineq, check = [], [], []
    for coefs, s, b in rows:
        a = np.zeros(n)
        for j, v in coefs.items():
            a[j] += v
        check.append((a, s, b))
        b = b - a @ xf
        a = a[free]
        if s == "=":
            eq.append((a, b))
        else:
            ineq.append((a, b) if s == "<" else (-a, -b))
    for k, j in enumerate(free):
        e = np.eye(len(free))[k]
        if math.isfinite(ub[j]):
            ineq.append((e, ub[j]))
        if math.isfinite(lb[j]):
            ineq.append((-e, -lb[j]))
    m = len(free)
    Hr = H[np.ix_(free, free)]
    cr = c[free] + H[np.ix_(free, fixed)] @ xf[fixed]
    # a largest independent set of the equalities
    keep = []
    for a, b in eq:
        if np.linalg.matrix_rank(np.array([q for q, _ in keep] + [a]), tol=1e-9) > len(keep):
            keep.append((a, b))
    eq = keep
    best = None
    for k in range(0, m - len(eq) + 1):
        for act in itertools.combinations(range(len(ineq)), k):
            Ms = [a for a, _ in eq] + [ineq[i][0] for i in act]
            ds = [b for _, b in eq] + [ineq[i][1] for i in act]
            r = len(Ms)
            K = np.zeros((m + r, m + r))
            K[:m, :m] = Hr
            if r:
                A = np.array(Ms)
                K[:m, m:], K[m:, :m] = A.T, A
            if np.linalg.cond(K) > 1e12:
                continue
            sol = np.linalg.solve(K, np.concatenate([-cr, np.array(ds, dtype=float)]))
            xr, lam = sol[:m], sol[m + len(eq):]
            if np.any(lam < -1e-9):
                continue
            x = xf.copy()
            x[free] = xr
            tol = lambda a, b: 1e-9 * (1 + abs(b) + np.abs(a * x).sum())
            if any(a @ x > b + tol(a, b) for a, s, b in check if s == "<") or \
               any(a @ x < b - tol(a, b) for a, s, b in check if s == ">") or \
               any(abs(a @ x - b) > tol(a, b) for a, s, b in check if s == "=") or \
               any(x[j] > ub[j] + 1e-9 * (1 + abs(ub[j])) or x[j] < lb[j] - 1e-9 * (1 + abs(lb[j])) for j in free):
                continue
            val = 0.5 * x @ H @ x + c @ x
            if best is None or val < best[0]:
                best = (val, x)
    return None if best is None else best[1]


def far_qp_oracle(prob):
    d = prob.data
    if d["kind"] == "ncmiqp":
        return far_ncmiqp_oracle(prob)
    n = len(prob.cols)
    M = d["M"]
    s = prob.sense
    H = s * quad_matrix(prob.qobj, n)
    c = np.array([s * prob.obj.get(j, 0.0) for j in range(n)])
    near = lambda v: v if abs(v) < M else (math.inf if v > 0 else -math.inf)   # the far bounds dropped
    lb = [near(a) for a, _, _ in prob.cols]
    ub = [near(b) for _, b, _ in prob.cols]
    integ = [j for j, col in enumerate(prob.cols) if col[2] in INTEGRAL]
    x = qp_kkt(H, c, prob.rows, lb, ub)
    if x is None:
        return far_qp_empty(prob, lb, ub, False, "no KKT point of the relaxation")
    f = lambda p: 0.5 * p @ H @ p + c @ p
    if integ:
        # f(p) >= f(x) + lmin |p - x|^2 / 2 for every point p of the
        # relaxation: integer patterns farther than R from x on any
        # integer column cannot beat a point of value f(x) + lmin R^2 / 2.
        lmin = float(np.linalg.eigvalsh(H).min()) * (1 - 1e-9)
        best, R, seen = None, 1, {}
        while True:
            for pat in itertools.product(*[range(math.floor(x[j] - R), math.ceil(x[j] + R) + 1) for j in integ]):
                if pat in seen:
                    continue
                lo, hi = list(lb), list(ub)
                for j, v in zip(integ, pat):
                    lo[j], hi[j] = max(lo[j], v), min(hi[j], v)
                seen[pat] = None if any(a > b for a, b in zip(lo, hi)) else qp_kkt(H, c, prob.rows, lo, hi)
                p = seen[pat]
                if p is not None and (best is None or f(p) < f(best)):
                    best = p
            if best is not None and f(x) + lmin * R * R / 2 > f(best):
                break
            if R >= 64:
                return far_qp_empty(prob, lb, ub, True, f"no integer pattern within {R} of the relaxation's optimum")
            R *= 2
        x = best
        for j in integ:
            x[j] = round(x[j])
    p = [float(v) for v in x]
    if max(abs(v) for v in p) >= M / 10:
        return Truth("unknown", note=f"optimum {fmt(p)} near the far bounds")
    bad = violations(prob, p, tol=1e-9)
    if bad:
        return Truth("unknown", note=f"oracle point breaks {bad[:2]}")
    return Truth("optimal", value=objective(prob, p), point=p)


def far_qp_empty(prob, lb, ub, integral, note):
    """Infeasible when scipy finds the rows (and the integrality) without
    a point within the near bounds; else unknown."""
    n = len(prob.cols)
    A, lo, hi, _, _ = _arrays(prob.cols, prob.rows, n)
    integ = np.array([1 if integral and t in INTEGRAL else 0 for _, _, t in prob.cols])
    r = _milp(np.zeros(n), A, lo, hi, np.array(lb, dtype=float), np.array(ub, dtype=float), integ)
    if r.status == 2:
        return Truth("infeasible", exact=False, note=f"{note}; scipy: infeasible")
    return Truth("unknown", note=f"{note}; scipy status {r.status}")


def far_ncmiqp_oracle(prob):
    """Every integer point of the box the rows (lazy ones included) and
    the near bounds give each column (an LP each way)."""
    from scipy.optimize import linprog
    n = len(prob.cols)
    M = prob.data["M"]
    rows = prob.rows + prob.lazy
    A, lo, hi, lb, ub = _arrays(prob.cols, rows, n)
    lb = np.where(np.abs(lb) >= M, -np.inf, lb)
    ub = np.where(np.abs(ub) >= M, np.inf, ub)
    A_ub = np.vstack([A[np.isfinite(hi)], -A[np.isfinite(lo)]])
    b_ub = np.concatenate([hi[np.isfinite(hi)], -lo[np.isfinite(lo)]])
    ranges = []
    for j in range(n):
        ends = []
        for sgn in (1, -1):
            r = linprog(sgn * np.eye(n)[j], A_ub=A_ub, b_ub=b_ub, bounds=list(zip(lb, ub)), method="highs")
            if r.status == 2:
                return Truth("infeasible", note="LP relaxation infeasible")
            if r.status != 0:
                return Truth("unknown", note=f"box of column {j}: LP status {r.status}")
            ends.append(sgn * r.fun)
        ranges.append(np.arange(math.floor(ends[0] - 1e-6), math.ceil(ends[1] + 1e-6) + 1))
    pts = np.array(np.meshgrid(*ranges, indexing="ij")).reshape(n, -1).T.astype(float)
    ok = np.all((pts >= np.array([c[0] for c in prob.cols])) & (pts <= np.array([c[1] for c in prob.cols])), axis=1)
    act = pts @ A.T
    ok &= np.all((act <= hi + 1e-9) & (act >= lo - 1e-9), axis=1)
    if not ok.any():
        return Truth("infeasible", note=f"no integer point of {len(pts)} in the rows' box")
    vals = prob.objcon + pts @ np.array([prob.obj.get(j, 0.0) for j in range(n)])
    for (i, j), q in prob.qobj.items():
        vals = vals + q * pts[:, i] * pts[:, j]
    k = int(np.argmin(prob.sense * vals + np.where(ok, 0, np.inf)))
    p = [float(v) for v in pts[k]]
    return Truth("optimal", value=objective(prob, p), point=p)


# ---------------------------------------------------------------------------
# Costs below the engines' dual tolerances on columns that move far: MILPs
# whose switches (integer columns) open or close continuous columns of
# range 1e6 to 1e9 (or none) through big-M rows, those columns costing
# 1e-9 to 1e-6 a unit, so that a reduced cost within a tolerance of 1e-6
# or 1e-7 moves the objective by units over their range; beside them a
# few ordinary columns with costs of 1 to 5 tied to the switches.  Pairs of
# far columns are now and then tied by an equation (z = w).  Unbounded
# where a far column without a bound pays back along a ray nothing caps.
# Oracle: every value of the switches an LP, each far column in units of
# its range (linear_truth's scale).

def gen_tiny_costs(seed):
    rng = random.Random(seed)
    cols, rows, obj, scale = [], [], {}, {}

    def col(lb, ub, t="C"):
        cols.append([lb, ub, t])
        return len(cols) - 1

    ys = [col(0.0, float(rng.choice([1, 1, 1, 3])), "I") for _ in range(rng.randint(1, 3))]
    for y in ys:
        if rng.random() < 0.4:
            obj[y] = float(rng.choice([-2, -1, 1, 2]))
    ws = []
    for _ in range(rng.randint(1, 3)):
        R = sig3(10 ** rng.uniform(6, 9))
        w = col(0.0, R if rng.random() < 0.7 else INF)
        scale[w] = R
        obj[w] = sig3(10 ** rng.uniform(-9, -6)) * (1 if rng.random() < 0.8 else -1)
        y = rng.choice(ys)
        K = sig3(R * rng.uniform(0.05, 0.6))
        if rng.random() < 0.7:
            rows.append(({y: K, w: -1.0}, "<", 0.0))       # a switch on lifts w to K
        else:
            rows.append(({w: 1.0, y: -K}, "<", 0.0))       # w only with its switch on
        if ws and rng.random() < 0.4:
            rows.append(({w: 1.0, rng.choice(ws): -1.0}, "=", 0.0))
        ws.append(w)
    for _ in range(rng.randint(1, 2)):
        x = col(float(rng.choice([-50, -10, 0])), float(rng.choice([5, 50])) if rng.random() < 0.7 else INF)
        obj[x] = float(rng.choice([-1, -1, 1, 2, 5]))
        y = rng.choice(ys)
        a, b = float(rng.randint(1, 4)), float(rng.randint(-2, 1))
        rows.append(({x: 1.0, y: -a}, "<", b))              # x rises with its switch
        if rng.random() < 0.5:
            rows.append(({x: 1.0}, "<", sig3(rng.uniform(0.2, 3))))
    prob = Problem(cols, rows, obj, MIN)
    prob.data = dict(scale=scale)
    return prob


def tiny_costs_oracle(prob):
    """Every value of the switches an LP (scipy's MILP has missed the
    optimum of such a model without presolve)."""
    choices = [[({j: (float(v), float(v))}, []) for v in range(int(lb), int(ub) + 1)]
               for j, (lb, ub, t) in enumerate(prob.cols) if t in INTEGRAL]
    return branch_truth(prob, choices, scale=prob.data["scale"])


# ---------------------------------------------------------------------------
# A large dual beside a free column (gen_large_dual, large_dual_oracle):
# LPs, and MILPs with an integer switch, in two parts that share no row.
# One part is rows with large duals: s >= b (b 1 to 3) at a cost B of 1e3
# to 1e6 a unit (one column, two sharing the row at costs B and more, or a
# free s between s >= b and s <= b + r), one to three of them.  The other is
# one or two chains of free columns x_1..x_k tied by equations x_i - a_i
# x_{i+1} = h_i, so that they move together along one direction d (x_k = t);
# their costs, ordinary ones that cancel along d or a single tiny one, come
# to 1e-10 to 1e-7 a unit of t.  What stops the chain on its improving side:
#   cap        a row over one or two of its columns (with an integer switch
#              y in the MILPs: the row gains K y, y costs about what the
#              farther stop gains, so the tiny costs decide y; a contrast's
#              near cap too)
#   far        a bound of 1e6 to 1e9 on its farthest-moving column
#   unbounded  nothing (the model is unbounded)
#   contrast   a bound near 0 (the far side may be capped: not the optimum)
# The optimum lies where the tiny costs' gain over the chain's reach is 0.1
# to 100, beside an objective of 1e3 to 1e6 from the large duals (drawn so
# that the gain stays above 1e-5 of the objective where it can).
# Oracle, in exact arithmetic (every float read as the rational it is):
# each value of the switches fixes the chains' reach in t, [lo, hi] from
# every bound and row on them; the optimum is the end the tiny cost picks,
# certified by duals of the active rows that meet the reduced costs
# (exact_lp_certificate), or, where that end is open, a ray checked to meet
# every row and lower the objective (exact_ray).  No engine tolerance
# takes part.

LARGE_DUAL_KINDS = ("cap", "far", "unbounded", "contrast")


def _solve_exact(M, rhs):
    """A solution of M y = rhs (Fractions; free unknowns 0), or None when
    there is none."""
    rows = [list(r) + [b] for r, b in zip(M, rhs)]
    nv = len(M[0]) if M else 0
    piv, r = [], 0
    for c in range(nv):
        p = next((i for i in range(r, len(rows)) if rows[i][c] != 0), None)
        if p is None:
            continue
        rows[r], rows[p] = rows[p], rows[r]
        rows[r] = [v / rows[r][c] for v in rows[r]]
        for i in range(len(rows)):
            if i != r and rows[i][c] != 0:
                f = rows[i][c]
                rows[i] = [a - f * b for a, b in zip(rows[i], rows[r])]
        piv.append(c)
        r += 1
    if any(row[-1] != 0 for row in rows[r:]):
        return None
    y = [Fraction(0)] * nv
    for i, c in enumerate(piv):
        y[c] = rows[i][-1]
    return y


def exact_lp_certificate(cols, rows, obj, sense, point, objcon=0.0):
    """Whether `point` (Fractions, one per column) is an optimum of the LP
    (cols, rows, obj as in Problem, every float read as the rational it
    is): it meets every bound and row exactly, and duals of the rows it
    meets with equality, solved from the reduced costs of the columns off
    their bounds, have the signs that prove it (and leave the columns at
    their bounds reduced costs of the right sign).  Returns (value, None),
    or (None, what fails)."""
    Q = Fraction
    n = len(cols)
    for j, (lb, ub, _) in enumerate(cols):
        if finite(lb) and point[j] < Q(lb) or finite(ub) and point[j] > Q(ub):
            return None, f"column {j} = {float(point[j])!r} outside [{lb}, {ub}]"
    active = []
    for r, (coefs, s, b) in enumerate(rows):
        gap = sum(Q(a) * point[j] for j, a in coefs.items()) - Q(b)
        if s == "<" and gap > 0 or s == ">" and gap < 0 or s == "=" and gap != 0:
            return None, f"row {r} broken by {float(gap):.3g}"
        if gap == 0:
            active.append(r)
    c = [Q(sense * obj.get(j, 0.0)) for j in range(n)]
    at_lb = [finite(lb) and point[j] == Q(lb) for j, (lb, _, _) in enumerate(cols)]
    at_ub = [finite(ub) and point[j] == Q(ub) for j, (_, ub, _) in enumerate(cols)]
    off = [j for j in range(n) if not at_lb[j] and not at_ub[j]]
    y = _solve_exact([[Q(rows[r][0].get(j, 0.0)) for r in active] for j in off], [c[j] for j in off])
    if y is None:
        return None, "no duals meet the reduced costs of the columns off their bounds"
    for r, v in zip(active, y):
        if rows[r][1] == "<" and v > 0 or rows[r][1] == ">" and v < 0:
            return None, f"the dual of row {r} has the wrong sign"
    for j in range(n):
        rc = c[j] - sum(v * Q(rows[r][0].get(j, 0.0)) for r, v in zip(active, y))
        if rc > 0 and not at_lb[j] or rc < 0 and not at_ub[j]:
            return None, f"column {j}'s reduced cost {float(rc):.3g} has the wrong sign"
    return Q(objcon) + sum(Q(obj.get(j, 0.0)) * point[j] for j in range(n)), None


def exact_ray(cols, rows, obj, sense, ray):
    """Whether `ray` (Fractions) is a direction along which every point of
    the model stays one and the objective improves, in exact arithmetic
    (integer columns do not move)."""
    Q = Fraction
    for j, (lb, ub, t) in enumerate(cols):
        if ray[j] > 0 and finite(ub) or ray[j] < 0 and finite(lb) or ray[j] != 0 and t in INTEGRAL:
            return False
    for coefs, s, b in rows:
        act = sum(Q(a) * ray[j] for j, a in coefs.items())
        if s == "<" and act > 0 or s == ">" and act < 0 or s == "=" and act != 0:
            return False
    return sum(Q(sense * obj.get(j, 0.0)) * ray[j] for j in range(len(cols))) < 0


def gen_large_dual(seed):
    return _chains_beside_large_duals(seed, False)


def gen_large_cancel(seed):
    return _chains_beside_large_duals(seed, True)


def _chains_beside_large_duals(seed, large):
    rng = random.Random(seed)
    Q = Fraction
    cols, rows, obj = [], [], {}
    chains, block_point, switches = [], {}, []

    def col(lb=-INF, ub=INF, t="C"):
        cols.append([lb, ub, t])
        return len(cols) - 1

    mip = rng.random() < 0.5
    kinds = [LARGE_DUAL_KINDS[seed % len(LARGE_DUAL_KINDS)]]
    if rng.random() < 0.3:
        kinds.append(rng.choice(LARGE_DUAL_KINDS))
    effects = []
    for kind in kinds:
        k = rng.choice([2, 2, 2, 3, 4]) if large else rng.choice([1, 2, 2, 3])
        delta = 10 ** (rng.uniform(-8.7, -7.3) if large else rng.uniform(-10, -7))
        R = sig3(min(1e9, max(1e6, 10 ** rng.uniform(-1, 2) / delta)))
        delta = sig3(delta)
        xs = [col() for _ in range(k)]
        if large:
            # dyadic ratios and no offsets: the chain's costs of up to 1e8
            # weigh nothing at t = 0
            a = [rng.choice([1.0, 1.0, 1.0, -1.0, 2.0, 0.5]) for _ in range(k - 1)]
            h = [0.0] * (k - 1)
        else:
            a = [rng.choice([1.0, 1.0, 2.0, 0.5, -1.0, 3.0, sig3(rng.uniform(0.2, 0.9))]) for _ in range(k - 1)]
            h = [float(rng.randint(-3, 3)) for _ in range(k - 1)]
        for i in range(k - 1):
            rows.append(({xs[i]: 1.0, xs[i + 1]: -a[i]}, "=", h[i]))
        d, o = [Q(1)] * k, [Q(0)] * k
        for i in reversed(range(k - 1)):
            d[i], o[i] = Q(a[i]) * d[i + 1], Q(a[i]) * o[i + 1] + Q(h[i])
        sgn = rng.choice([1, -1])
        if large:
            # costs of 1e3 to 3e7 that cancel along d to about 1e-8 a unit
            # (the rest as the rounding of cs[0] leaves it: the oracle reads
            # the costs as they are)
            C = sig3(10 ** rng.uniform(3, 7.5))
            cs = [0.0] + [C * rng.choice([-2, -1, 1, 2, 3]) for _ in range(k - 1)]
            cs[0] = (sgn * delta - sum(cs[i] * float(d[i]) for i in range(1, k))) / float(d[0])
            if sum(Q(cv) * di for cv, di in zip(cs, d)) == 0:
                cs[0] = math.nextafter(cs[0], math.inf if sgn * d[0] > 0 else -math.inf)
        elif k > 1 and rng.random() < 0.6:
            # ordinary costs that cancel along d but for the tiny rest
            cs = [0.0] + [float(rng.choice([-2, -1, 1, 2, 3])) for _ in range(k - 1)]
            cs[0] = (sgn * delta - sum(cs[i] * float(d[i]) for i in range(1, k))) / float(d[0])
        else:
            cs = [0.0] * k
            j = rng.randrange(k)
            cs[j] = sig3(sgn * delta / float(d[j]))
        for x, cv in zip(xs, cs):
            if cv:
                obj[x] = cv
        g = sum(Q(cv) * di for cv, di in zip(cs, d))
        dirn = -1 if g > 0 else 1              # the improving way of t
        jmax = max(range(k), key=lambda i: abs(d[i]))
        T = Q(R) / abs(d[jmax])                # t where the farthest column reaches R
        effects.append(float(abs(g) * T))

        def stop(j, at, far_side):
            """A bound on column j where t = at; far_side: on the side
            away from the improving one."""
            v = sig3(float(o[j] + d[j] * at)) if abs(at) > 100 else float(round(o[j] + d[j] * at))
            up = (d[j] * dirn > 0) != far_side
            if up:
                cols[xs[j]][1] = v
            else:
                cols[xs[j]][0] = v

        def cap(at, switch=False):
            S = rng.sample(range(k), min(k, rng.choice([1, 2])))
            e = {i: float(rng.choice([1, 1, 2, -1])) for i in S}
            alpha = sum(Q(e[i]) * d[i] for i in S)
            if alpha == 0:
                S, e, alpha = [jmax], {jmax: 1.0}, d[jmax]
            beta = sum(Q(e[i]) * o[i] for i in S)
            P = sig3(float(alpha * at + beta))
            coefs = {xs[i]: e[i] for i in S}
            s = "<" if alpha * dirn > 0 else ">"
            if switch:
                # K y moves the stop by 0.2 to 1 of the reach a unit of y;
                # y costs about what that gains.
                reach = T * Q(rng.uniform(0.2, 1.0))
                K = sig3(float(abs(alpha) * reach))
                y = col(0.0, float(rng.choice([1, 2, 3])), "I")
                coefs[y] = -K if s == "<" else K
                gain = float(abs(g) * Q(K) / abs(alpha))
                obj[y] = sig3(gain * rng.choice([0.3, 0.7, 1.4, 3.0])) * (1 if rng.random() < 0.85 else -1)
                switches.append(y)
            rows.append((coefs, s, P))

        if kind == "cap":
            cap(dirn * T, switch=mip)
        elif kind == "far":
            stop(jmax, dirn * T, False)
        elif kind == "contrast":
            j = rng.randrange(k)
            t0 = Q(rng.randint(-5, 5))
            if rng.random() < 0.5:
                stop(j, t0, False)
            else:
                cap(t0, switch=mip)
        if rng.random() < (0.6 if kind == "contrast" else 0.4):
            # the far side bounded too (far from the improving side's stop)
            if rng.random() < 0.5:
                stop(jmax, -dirn * T * Q(rng.uniform(0.01, 1.0)), True)
            else:
                other = Q(-dirn) * T * Q(rng.uniform(0.01, 1.0))
                S = [jmax]
                P = sig3(float(d[jmax] * other + o[jmax]))
                rows.append(({xs[jmax]: 1.0}, "<" if d[jmax] * -dirn > 0 else ">", P))
        chains.append((xs, o, d))
    # The rows with large duals, their B drawn so that the chains' gain is
    # above 1e-5 of the objective where the range allows.
    top = min(6.0, max(3.0, math.log10(min(effects)) + 5))
    for _ in range(rng.choice([1, 1, 2, 3])):
        B = sig3(10 ** rng.uniform(3, top))
        b = float(rng.randint(1, 3))
        form = rng.choice(["single", "pair", "free"])
        if form == "single":
            s = col(0.0, INF)
            rows.append(({s: 1.0}, ">", b))
            obj[s] = B
        elif form == "pair":
            s, s2 = col(0.0, INF), col(0.0, INF)
            rows.append(({s: 1.0, s2: 1.0}, ">", b))
            obj[s], obj[s2] = B, sig3(B * rng.uniform(1.1, 3))
            block_point[s2] = Q(0)
        else:
            s = col()
            rows.append(({s: 1.0}, ">", b))
            rows.append(({s: 1.0}, "<", b + rng.randint(1, 5)))
            obj[s] = B
        block_point[s] = Q(b)
    if large and mip and not switches:
        # a binary in no row at a cost of 1: a MILP whatever stops the chain
        y = col(0.0, 1.0, "B")
        obj[y] = 1.0
        switches.append(y)
    sense = MIN
    if rng.random() < 0.3:
        sense, obj = MAX, {j: -v for j, v in obj.items()}
    prob = Problem(cols, rows, obj, sense)
    prob.data = dict(kind="+".join(kinds) + (" mip" if switches else ""), chains=chains, block_point=block_point)
    return prob


def _chain_reach(cols, rows, xs, o, d, point):
    """[lo, hi] of t (None for no end) over the bounds of the chain's
    columns and the rows on them, the other columns of those rows at their
    values in `point` (fixed); lo > hi when there is none."""
    lo, hi = None, None
    members = {x: i for i, x in enumerate(xs)}

    def cut(alpha, beta, s, b):
        """alpha t + beta (s) b"""
        nonlocal lo, hi
        if alpha == 0:
            gap = beta - b
            if s == "<" and gap > 0 or s == ">" and gap < 0 or s == "=" and gap != 0:
                lo, hi = Fraction(1), Fraction(0)
            return
        v = (b - beta) / alpha
        if s in "<=" and alpha > 0 or s in ">=" and alpha < 0:
            hi = v if hi is None else min(hi, v)
        if s in ">=" and alpha > 0 or s in "<=" and alpha < 0:
            lo = v if lo is None else max(lo, v)

    for x, i in members.items():
        lb, ub, _ = cols[x]
        if finite(lb):
            cut(d[i], o[i], ">", Fraction(lb))
        if finite(ub):
            cut(d[i], o[i], "<", Fraction(ub))
    for coefs, s, b in rows:
        if not any(j in members for j in coefs):
            continue
        alpha = sum(Fraction(a) * d[members[j]] for j, a in coefs.items() if j in members)
        beta = sum(Fraction(a) * (o[members[j]] if j in members else point[j]) for j, a in coefs.items())
        cut(alpha, beta, s, Fraction(b))
    return lo, hi


def large_dual_oracle(prob):
    Q = Fraction
    n = len(prob.cols)
    data = prob.data
    switches = [j for j, (_, _, t) in enumerate(prob.cols) if t in INTEGRAL]
    best, best_point, feasible = None, None, False
    for vals in itertools.product(*[range(int(prob.cols[j][0]), int(prob.cols[j][1]) + 1) for j in switches]):
        cols = [[lb, ub, "C"] for lb, ub, _ in prob.cols]
        point = [Q(0)] * n
        for j, v in zip(switches, vals):
            cols[j][0] = cols[j][1] = float(v)
            point[j] = Q(v)
        for j, v in data["block_point"].items():
            point[j] = v
        ray = [Q(0)] * n
        empty = False
        for xs, o, d in data["chains"]:
            lo, hi = _chain_reach(cols, prob.rows, xs, o, d, point)
            if lo is not None and hi is not None and lo > hi:
                empty = True
                break
            g = sum(Q(prob.sense * prob.obj.get(x, 0.0)) * di for x, di in zip(xs, d))
            end = lo if g > 0 else hi
            if end is None:
                for x, di in zip(xs, d):
                    ray[x] = di if g < 0 else -di
                end = lo if lo is not None else hi if hi is not None else Q(0)
            for x, oi, di in zip(xs, o, d):
                point[x] = oi + di * end
        if empty:
            continue       # the chain's reach is empty at these switches: exact
        feasible = True
        p = [float(v) for v in point]
        if any(ray):
            if not exact_ray(cols, prob.rows, prob.obj, prob.sense, ray) or \
                    exact_lp_certificate(cols, prob.rows, {}, MIN, point)[1] is not None:
                return Truth("unknown", note=f"switches {vals}: the ray {fmt([float(v) for v in ray])} or its "
                                             f"start not checked")
            return Truth("unbounded", point=p, note=f"switches {vals}: ray {fmt([float(v) for v in ray])}")
        value, why = exact_lp_certificate(cols, prob.rows, prob.obj, prob.sense, point, prob.objcon)
        if why is not None:
            return Truth("unknown", note=f"switches {vals}: {why}")
        if best is None or prob.sense * value < prob.sense * best:
            best, best_point = value, p
    if not feasible:
        return Truth("infeasible", note="no switch value leaves the chains a point")
    bad = violations(prob, best_point, tol=1e-9)
    if bad:
        return Truth("unknown", note=f"oracle point breaks {bad[:2]}")
    return Truth("optimal", value=float(best), point=best_point, note="exact")


# ---------------------------------------------------------------------------
# Costs below 1e-6 on integer columns that move far (gen_tiny_int_costs,
# tiny_int_costs_oracle): gen_tiny_costs's models with most of their far
# columns (ranges 1e6 to 1e9, or no upper bound) integer, the others
# continuous beside them.  A far column meets only its switch's big-M row
# (K y <= w or w <= K y, K and the bounds whole numbers) and equations w = z
# with other far columns, with unit coefficients: with the switches fixed,
# each set of tied far columns is one value between whole-number ends, and
# the LP's optimum puts it on one of them.  So the oracle relaxes the far
# integer columns (exact here), solves every value of the switches as
# tiny_costs_oracle does (each far column in units of its range), rounds
# the far columns of its point and checks the point against the model; an
# unbounded relaxation with an integer point is an unbounded MILP (rational
# data).

def gen_tiny_int_costs(seed):
    prob = gen_tiny_costs(seed)
    rng = random.Random(seed * 7 + 1)
    far = sorted(prob.data["scale"])
    ints = [w for w in far if rng.random() < 0.75] or [rng.choice(far)]
    for w in ints:
        prob.cols[w][2] = "I"
    prob.data["far_int"] = ints
    return prob


def tiny_int_costs_oracle(prob):
    ints = set(prob.data["far_int"])
    for j in ints:
        if not all(not finite(v) or float(v).is_integer() for v in prob.cols[j][:2]):
            return Truth("unknown", note=f"far integer column {j} with a fractional bound")
    for coefs, s, b in prob.rows:
        # the integrality of the relaxation's optimum rests on this
        if ints & set(coefs) and not (all(float(a).is_integer() for a in coefs.values()) and float(b).is_integer()
                                      and all(abs(coefs[j]) == 1 for j in coefs if j in prob.data["scale"])):
            return Truth("unknown", note=f"row {coefs} {s} {b} over a far integer column")
    relaxed = dataclasses.replace(prob, cols=[[lb, ub, "C" if j in ints else t]
                                              for j, (lb, ub, t) in enumerate(prob.cols)])
    relaxed.data = prob.data
    t = tiny_costs_oracle(relaxed)
    if t.point is None:
        return t
    p = [float(round(v)) if j in ints else v for j, v in enumerate(t.point)]
    bad = violations(prob, p, tol=1e-9)
    if bad:
        return Truth("unknown", note=f"the relaxation's point rounded breaks {bad[:2]} ({t.kind})")
    if t.kind == "unbounded":
        return Truth("unbounded", point=p, note=t.note)
    value = objective(prob, p)
    exact = t.exact and t.kind == "optimal" and abs(value - t.value) <= 1e-9 * (1 + abs(value))
    return Truth(t.kind, value=value, point=p, exact=exact, note=t.note)


# ---------------------------------------------------------------------------
# MIPs whose every cost is below 1e-6 (gen_tiny_mip, tiny_mip_oracle,
# judge_tiny_mip): small MIPs of four kinds in turn (set covers, bounded
# knapsacks with one to three rows, generalised assignments, the random
# MIPs of tests/module/random_models.py with free columns) with every
# objective coefficient times a factor of 1e-10 to 1e-7.  A positive factor
# keeps the optimal points, so the oracle solves the model with its costs
# as drawn, by enumeration of every integer point (knapsacks, assignments)
# or by scipy (covers, random MIPs: linear_oracle), and its optimum times
# the factor is the answer.  The judge reads the answer in the units of
# the costs as drawn (ObjVal over the factor) at judge's tolerance there:
# relative, 1e-6 of the optimum (and of the largest cost, the gap the
# library allows an objective with small values).  The solves set
# MIPGapAbs 0: at its default, 1e-10, an OPTIMAL may stop a percent from an
# optimum of 1e-8.

TINY_MIP_KINDS = ("cover", "knapsack", "assignment", "random")


def _tiny_mip_base(seed, kind):
    """The model with its costs as drawn, and how its oracle solves it
    ("enumerate" with the points and their mask, or "scipy")."""
    rng = random.Random(seed)
    if kind == "cover":
        n = rng.randint(15, 40)
        rows = []
        for _ in range(rng.randint(10, 30)):
            rows.append(({j: 1.0 for j in rng.sample(range(n), rng.randint(2, 6))}, ">", 1.0))
        return Problem([[0.0, 1.0, "B"] for _ in range(n)], rows,
                       {j: float(rng.randint(10, 100)) for j in range(n)}, MIN), None
    if kind == "knapsack":
        n = rng.randint(4, 6)
        u = [rng.randint(1, 4) for _ in range(n)]
        pts = np.array(list(itertools.product(*[range(v + 1) for v in u])), dtype=np.int64)
        rows, ok = [], np.ones(len(pts), dtype=bool)
        for _ in range(rng.randint(1, 3)):
            w = np.array([rng.randint(2, 15) for _ in range(n)])
            cap = int(rng.uniform(0.2, 0.6) * (w * np.array(u)).sum())
            rows.append(({j: float(w[j]) for j in range(n)}, "<", float(cap)))
            ok &= pts @ w <= cap
        if rng.random() < 0.3:
            # at least so much of the first item: sometimes out of reach
            need = rng.randint(1, u[0])
            rows.append(({0: 1.0}, ">", float(need)))
            ok &= pts[:, 0] >= need
        obj = {j: float(rng.randint(10, 100)) for j in range(n)}
        return Problem([[0.0, float(v), "I"] for v in u], rows, obj, MAX), (pts, ok)
    if kind == "assignment":
        n, m = rng.randint(5, 8), rng.randint(2, 3)
        w = [[rng.randint(5, 25) for _ in range(m)] for _ in range(n)]
        X = {(i, j): i * m + j for i in range(n) for j in range(m)}
        caps = [math.floor(sum(w[i][j] for i in range(n)) / m * rng.uniform(0.9, 1.4)) for j in range(m)]
        rows = [({X[i, j]: 1.0 for j in range(m)}, "=", 1.0) for i in range(n)]
        rows += [({X[i, j]: float(w[i][j]) for i in range(n)}, "<", float(caps[j])) for j in range(m)]
        obj = {X[i, j]: float(rng.randint(1, 20)) for i in range(n) for j in range(m)}
        assign = np.array(list(itertools.product(range(m), repeat=n)))
        pts = np.zeros((len(assign), n * m), dtype=np.int64)
        for i in range(n):
            pts[np.arange(len(assign)), i * m + assign[:, i]] = 1
        ok = np.ones(len(pts), dtype=bool)
        for j in range(m):
            ok &= pts[:, [X[i, j] for i in range(n)]] @ np.array([w[i][j] for i in range(n)]) <= caps[j]
        return Problem([[0.0, 1.0, "B"] for _ in X], rows, obj, MIN), (pts, ok)
    import random_models
    cols, rows, obj, sense = random_models.random_mip(seed)
    cols = [[lb if math.isfinite(lb) else -INF, ub if math.isfinite(ub) else INF, vt] for lb, ub, vt in cols]
    rows = [({j: a for j, a in zip(idx, coef)}, s, rhs) for idx, coef, s, rhs in rows]
    return Problem(cols, rows, {j: c for j, c in enumerate(obj) if c}, MIN if sense == 1 else MAX), None


def gen_tiny_mip(seed):
    kind = TINY_MIP_KINDS[seed % len(TINY_MIP_KINDS)]
    base, points = _tiny_mip_base(seed, kind)
    factor = sig3(10 ** random.Random(seed * 7 + 2).uniform(-10, -7))
    prob = dataclasses.replace(base, obj={j: c * factor for j, c in base.obj.items()})
    prob.data = dict(kind=kind, base=base, points=points, factor=factor)
    return prob


def tiny_mip_oracle(prob):
    base, points, f = prob.data["base"], prob.data["points"], prob.data["factor"]
    if points is not None:
        pts, ok = points
        if not ok.any():
            t = Truth("infeasible", note="no integer point")
        else:
            c = np.array([base.obj.get(j, 0.0) for j in range(len(base.cols))])
            vals = pts @ c
            k = int(np.argmin(base.sense * vals + np.where(ok, 0, np.inf)))
            p = [float(v) for v in pts[k]]
            t = Truth("optimal", value=objective(base, p), point=p, note="every integer point")
    else:
        t = linear_oracle(base)
    out = Truth(t.kind, value=objective(prob, t.point) if t.point is not None else None, point=t.point,
                exact=t.exact, note=t.note)
    out.base = t
    return out


def judge_tiny_mip(prob, truth, res):
    """judge in the units of the costs as drawn: the answer's ObjVal over
    the factor against the oracle's unscaled answer."""
    base, f = prob.data["base"], prob.data["factor"]
    bt = getattr(truth, "base", None)
    if bt is None:
        bt = Truth(truth.kind, value=truth.value / f if truth.value is not None else None, point=truth.point,
                   exact=truth.exact, note=truth.note)
    r = dict(res)
    if r.get("objval") is not None:
        r["objval"] = r["objval"] / f
    v = judge(base, bt, r)
    if v is not None and v[0] == BEATEN and bt.value is not None and r.get("objval") is not None:
        cmax = max([abs(c) for c in base.obj.values()] or [0.0])
        if abs(r["objval"] - bt.value) <= 1e-6 * (abs(bt.value) + cmax):
            return None
    if v is None:
        return None
    return v[0], f"{prob.data['kind']}, costs times {f:g}, in the units of the costs as drawn: {v[1]}"


# ---------------------------------------------------------------------------
# tan over ranges that hold a pole (gen_tan_branch, tan_branch_oracle).
# z = tan(x) keeps x on one branch (k pi - pi/2, k pi + pi/2), 1e-6 inside
# its poles: the one holding the point of x's own range nearest to 0
# (docs/genconstr.md; rows never move it).  A model holds one or two such
# constraints, each over its own x and z, with a row on x that cuts the
# branch away or cuts into it, bounds on z, a row a x + b z <= c, an
# objective in x and z.  The parts share nothing, so the oracle solves each
# alone, in one dimension and without SCIP: on the branch every end of the
# feasible set is an end of the branch or of the range, or a root of a row
# (bisected between the points where the row's slope a + b sec^2 x changes
# sign, known in closed form), and the objective's stationary points are
# known the same way; the best feasible candidate is the optimum.  An
# integer x: every integer on the branch.  Kinds, one per part in turn:
#   away     a row x >= r (or <=) past a pole: the branch is cut off
#   into     a row x >= r (or <=) inside the branch
#   nopole   a range between two poles (contrast)
#   mixed    a row a x + b z <= c through a random point of the branch
#   integer  an integer x over a range holding a pole
# z is bounded (3 to 40) or free; free, it has no cost (near a pole tan's
# slope is 1e12: the answers would differ by the engines' tolerances).

TAN_KINDS = ("away", "into", "nopole", "mixed", "integer")
TAN_GAP = 1e-6


def tan_branch(lo, hi):
    """The branch, 1e-6 inside its poles, that holds the point of [lo, hi]
    nearest to 0."""
    p = lo if lo > 0 else hi if hi < 0 else 0.0
    k = math.floor((p + math.pi / 2) / math.pi)
    return k * math.pi - math.pi / 2 + TAN_GAP, k * math.pi + math.pi / 2 - TAN_GAP


def _tan_part(rng, kind, cols, rows, obj):
    x, z = len(cols), len(cols) + 1
    k0 = rng.choice([-2, -1, 0, 1])
    if kind == "nopole":
        c = k0 * math.pi
        L = round(rng.uniform(c - 1.5, c + 1.0), 2)
        U = round(rng.uniform(L + 0.05, c + 1.5), 2)
    else:
        P = k0 * math.pi + math.pi / 2
        L, U = round(P - rng.uniform(0.15, 2.5), 2), round(P + rng.uniform(0.15, 2.5), 2)
        if kind == "integer":
            L, U = float(math.floor(L)), float(math.ceil(U))
        elif rng.random() < 0.2:
            L, U = (-INF, U) if rng.random() < 0.5 else (L, INF)
    blo, bhi = tan_branch(L, U)
    a, b = max(blo, L), min(bhi, U)
    Z = rng.choice([INF, 3.0, 10.0, 40.0])
    cols += [[L, U, "I" if kind == "integer" else "C"], [-Z, Z, "C"]]
    if kind == "away":
        # Past the pole beyond the branch's end on a side where the range
        # goes on (a range holding 0 and a pole on each side: either).
        sides = ([(">", bhi)] if U > bhi + 0.1 else []) + ([("<", blo)] if L < blo - 0.1 else [])
        if sides:
            s, end = rng.choice(sides)
            far = U if s == ">" else L
            far = far if finite(far) else end + (3.0 if s == ">" else -3.0)
            rows.append(({x: 1.0}, s, round(rng.uniform(end + 0.05, far) if s == ">" else rng.uniform(far, end - 0.05), 2)))
    elif kind in ("into", "integer", "nopole") and a < b:
        rows.append(({x: 1.0}, rng.choice("<>"), round(rng.uniform(a, b), 2)))
    elif kind == "mixed" and a < b:
        t = rng.uniform(a, b)
        A, B = float(rng.choice([-3, -2, -1, 1, 2, 3])), float(rng.choice([-2, -1, 1, 2]))
        rows.append(({x: A, z: B}, "<", round(A * t + B * math.tan(t) + rng.uniform(-0.5, 1.0), 2)))
    cx, cz = float(rng.choice([-2, -1, 0, 1, 2])), rng.choice([-1.0, -0.5, 0.0, 0.5, 1.0])
    if not finite(Z):
        cz = 0.0
    if cx == 0 and cz == 0:
        cx = 1.0
    obj[x], obj[z] = cx, cz
    return ("tan", x, z, (blo, bhi))


def gen_tan_branch(seed):
    rng = random.Random(seed)
    parts = 1 if rng.random() < 0.7 else 2
    kinds = [TAN_KINDS[(seed + i) % len(TAN_KINDS)] for i in range(parts)]
    cols, rows, obj = [], [], {}
    gencons = [_tan_part(rng, k, cols, rows, obj) for k in kinds]
    obj = {j: c for j, c in obj.items() if c != 0.0}
    prob = Problem(cols, rows, obj, rng.choice([MIN, MAX]), gencons=gencons)
    prob.data = dict(kind="+".join(kinds))
    return prob


def _tan_part_optimum(prob, g):
    """(x, z) best for the objective's terms in this part, or None."""
    _, x, z, (blo, bhi) = g
    L, U, vt = prob.cols[x]
    zl, zu, _ = prob.cols[z]
    a, b = max(blo, L), min(bhi, U)
    rows = [(c.get(x, 0.0), c.get(z, 0.0), s, r) for c, s, r in prob.rows if set(c) <= {x, z}]
    rows += [(0.0, 1.0, ">", zl)] if finite(zl) else []
    rows += [(0.0, 1.0, "<", zu)] if finite(zu) else []
    centre = (blo + bhi) / 2

    def excess(row, t):
        A, B, s, r = row
        v = A * t + B * math.tan(t) - r
        return v if s == "<" else -v

    def stationary(A, B):
        # A + B sec^2 t = 0: cos^2 t = -B / A
        q = -B / A if A != 0 and B != 0 else -1.0
        if not 0 < q <= 1:
            return []
        d = math.acos(math.sqrt(q))
        return [t for t in (centre - d, centre + d) if a < t < b]

    if vt == "I":
        cands = [float(t) for t in range(math.ceil(a), math.floor(b) + 1)]
    elif a > b:
        cands = []
    else:
        cands = {a, b} | set(stationary(prob.obj.get(x, 0.0), prob.obj.get(z, 0.0)))
        for row in rows:
            cuts = sorted({a, b} | set(stationary(row[0], row[1])))
            for u, v in zip(cuts, cuts[1:]):
                gu, gv = excess(row, u), excess(row, v)
                if gu * gv < 0:
                    lo, hi = u, v
                    for _ in range(200):
                        mid = (lo + hi) / 2
                        if mid in (lo, hi):
                            break
                        if (excess(row, mid) < 0) == (gu < 0):
                            lo = mid
                        else:
                            hi = mid
                    cands |= {lo, hi}
    ok = [t for t in cands if all(excess(row, t) <= 1e-12 * (1 + abs(row[3])) for row in rows)]
    if not ok:
        return None
    val = lambda t: prob.sense * (prob.obj.get(x, 0.0) * t + prob.obj.get(z, 0.0) * math.tan(t))
    t = min(ok, key=val)
    return t, math.tan(t)


def tan_branch_oracle(prob):
    p = [0.0] * len(prob.cols)
    for g in prob.gencons:
        best = _tan_part_optimum(prob, g)
        if best is None:
            return Truth("infeasible", note=f"no point of tan {g[1:3]} on its branch {fmt(g[3])}")
        p[g[1]], p[g[2]] = best
    bad = violations(prob, p, tol=1e-9)
    if bad:
        return Truth("unknown", note=f"oracle point breaks {bad[:2]}")
    return Truth("optimal", value=objective(prob, p), point=p)


# ---------------------------------------------------------------------------
# Matrix entries of 1e-9 to 1e-10 (gen_tiny_entries, tiny_entries_oracle).
# Both engines take entries at or below 1e-9 for zeros by default.  A model
# holds one or two parts, each around a tiny entry a, beside a few ordinary
# columns and rows:
#   side   a t <= -b (or >= b) over a free column t (or one bounded far out),
#          with a row t + k y >= -L that leaves room for t (L well beyond
#          b / a) or none (well short of it: infeasible);
#   ray    K z + a u = 0 over a free column u with a cost, z in [0, Z]
#          (continuous, or integer held there by rows 1 z <= Z and
#          k z >= -r): bounded, although u alone is an improving ray of the
#          model without a; now and then, continuous and without Z, truly
#          unbounded along (u, z) together;
#   far    a x0 + k y >= -r over x0 in [-F, F], F from 1e8 to 1e11, with a
#          cost on x0: a F matters.
# Oracle: the LP (each value of the integer columns, every one of which has
# a small range) by an exact simplex over rationals (exact_lp): every double
# is a rational, so the answer is the model's own.

TINY_KINDS = ("side", "ray", "far", "side+ray", "side+far")


def _column_makers(rng, integer, cols, obj):
    # col(lb, ub, type) appends a column; ordinary() appends a small bounded
    # one (integer at random in integer models), priced at random.
    def col(lb, ub, t="C"):
        cols.append([lb, ub, t])
        return len(cols) - 1

    def ordinary():
        t = "I" if integer and rng.random() < 0.6 else "C"
        y = col(0.0, float(rng.choice([2, 3, 4] if t == "I" else [3, 5, 10])), t)
        if rng.random() < 0.6:
            obj[y] = float(rng.choice([-3, -1, 1, 2]))
        return y

    return col, ordinary


def _tiny(rng):
    return sig3(10 ** rng.uniform(-10, -9)) * rng.choice([1, -1])


def _tiny_part(rng, kind, integer, cols, rows, obj, ranges):
    col, ordinary = _column_makers(rng, integer, cols, obj)

    if kind == "side":
        a = _tiny(rng)
        b = sig3(10 ** rng.uniform(-4, 0))
        M = b / abs(a)                                  # |t| at least this
        side = rng.choice([1, -1])                      # t >= M (1) or t <= -M (-1)
        # a far bound on t's other side, beyond M or short of it
        reach = 10 ** rng.uniform(0.2, 1.3) if rng.random() < 0.7 else rng.uniform(0.05, 0.7)
        far = sig3(M * reach) if rng.random() < 0.3 else INF
        t = col(-far if side < 0 else -INF, far if side > 0 else INF)
        # a t >= b for t >= M where a > 0; the row is written either way
        if (a > 0) == (side > 0):
            rows.append(({t: a}, ">", b))
        else:
            rows.append(({t: a}, "<", -b))
        y = ordinary()
        k = float(rng.choice([1, 2, 5]))
        L = sig3(M * (10 ** rng.uniform(0.2, 1.3) if rng.random() < 0.7 else rng.uniform(0.05, 0.7)))
        # side 1: t - k y <= L; side -1: t + k y >= -L
        rows.append(({t: 1.0, y: -k}, "<", L) if side > 0 else ({t: 1.0, y: k}, ">", -L))
        if rng.random() < 0.3:
            obj[t] = sig3(10 ** rng.uniform(-9, -7)) * rng.choice([1, -1])
    elif kind == "ray":
        a = _tiny(rng)
        K = float(rng.choice([1, 2, 5, 10, 100, 1e5, 1e9]))
        Z = float(rng.choice([1, 2, 3, 5]))
        zint = integer and rng.random() < 0.7
        bounded = zint or rng.random() < 0.4
        u = col(-INF, INF)
        z = col(-INF, INF, "I" if zint else "C")
        rows.append(({z: K, u: a}, "=", 0.0))
        if bounded:
            rows.append(({z: 1.0}, "<", Z))
            ranges[z] = (0, int(Z))
        k = float(rng.choice([1e3, 1e5]))
        rows.append(({z: k}, ">", -sig3(k * rng.uniform(0.1, 0.9))))  # z >= -0.9: z >= 0 for an integer
        if not zint:
            rows.append(({z: 1.0}, ">", 0.0))
        # u = -K z / a: its cost moves the objective by -cu K / a a unit of z
        cu = sig3(10 ** rng.uniform(-8, -3)) * rng.choice([1, -1])
        if K * Z / abs(a) > 1e12 and cu * (-K / a) < 0:
            cu = -cu                                    # z stays at 0 (u would pass 1e12)
        obj[u] = cu
        if rng.random() < 0.5:
            obj[z] = float(rng.choice([-2, 1, 3]))
    else:  # far
        a = _tiny(rng)
        F = sig3(10 ** rng.uniform(8, 11))
        x0 = col(-F, F)
        y = ordinary()
        k = float(rng.choice([1, 10, 1e3]))
        r = sig3(abs(a) * F * rng.uniform(0.1, 0.9))
        rows.append(({x0: a, y: k}, ">", -r))
        # the cost pushes x0 towards the side where the row caps it
        obj[x0] = sig3(10 ** rng.uniform(-9, -5)) * (1 if a > 0 else -1)


def gen_tiny_entries(seed):
    rng = random.Random(seed)
    kind = TINY_KINDS[seed % len(TINY_KINDS)]
    integer = (seed // len(TINY_KINDS)) % 2 == 1
    cols, rows, obj, ranges = [], [], {}, {}
    for part in kind.split("+"):
        _tiny_part(rng, part, integer, cols, rows, obj, ranges)
    # Ordinary columns and rows beside them, met at an anchor.
    motif = len(cols)
    for _ in range(rng.randint(1, 2)):
        t = "I" if integer and rng.random() < 0.5 else "C"
        lo, hi = rng.choice([(-2.0, 2.0), (0.0, 3.0)] if t == "I" else [(-5.0, 5.0), (0.0, 10.0), (0.0, 4.0)])
        cols.append([lo, hi, t])
        obj[len(cols) - 1] = float(rng.choice([-4, -1, 1, 3]))
    plain = [j for j in range(len(cols)) if j >= motif or (cols[j][0] >= -10 and cols[j][1] <= 10)]
    anchor = {j: float(rng.randint(int(max(cols[j][0], -3)), int(min(cols[j][1], 3)))) for j in plain}
    rows += anchored_rows(rng, anchor, plain, rng.randint(1, 2), tight=0.1)
    for j, (lb, ub, t) in enumerate(cols):
        if t in INTEGRAL and j not in ranges:
            ranges[j] = (int(lb), int(ub))
    prob = Problem(cols, rows, {j: c for j, c in obj.items() if c != 0.0}, rng.choice([MIN, MAX]))
    prob.data = dict(kind=kind + (" MILP" if any(t in INTEGRAL for _, _, t in cols) else " LP"), ranges=ranges)
    return prob


def exact_lp(cols, rows, obj, sense):
    """The LP (cols [lb, ub, type], types ignored; rows; linear objective)
    solved over the rationals by a two-phase simplex with Bland's rule:
    ("optimal", value, point), ("infeasible", None, None) or ("unbounded",
    point, ray), values as Fractions.  For small models only."""
    F = Fraction
    # x_j = lb + z, ub - z, or z+ - z-: each column as (offset, [(k, sign)]).
    subst, nz, bound_rows = [], 0, []
    for lb, ub, _ in cols:
        if finite(lb):
            subst.append((F(lb), [(nz, 1)]))
            if finite(ub):
                bound_rows.append((nz, F(ub) - F(lb)))
        elif finite(ub):
            subst.append((F(ub), [(nz, -1)]))
        else:
            subst.append((F(0), [(nz, 1), (nz + 1, -1)]))
            nz += 1
        nz += 1
    # Rows as dicts over z (slacks appended), sides b >= 0.
    A, b = [], []
    nslack = sum(1 for _, s, _ in rows if s != "=") + len(bound_rows)
    width = nz + nslack
    slack = nz
    for coefs, s, rhs in rows:
        r = [F(0)] * width
        side = F(rhs)
        for j, a in coefs.items():
            off, parts = subst[j]
            side -= F(a) * off
            for k, sg in parts:
                r[k] += sg * F(a)
        if s != "=":
            r[slack] = F(1) if s == "<" else F(-1)
            slack += 1
        A.append(r)
        b.append(side)
    for k, span in bound_rows:
        r = [F(0)] * width
        r[k], r[slack] = F(1), F(1)
        slack += 1
        A.append(r)
        b.append(span)
    for i in range(len(A)):
        if b[i] < 0:
            A[i] = [-v for v in A[i]]
            b[i] = -b[i]
    m = len(A)
    c = [F(0)] * width
    const = F(0)
    for j, v in obj.items():
        off, parts = subst[j]
        const += sense * F(v) * off
        for k, sg in parts:
            c[k] += sense * sg * F(v)
    # Tableau with artificials width .. width + m - 1.
    T = [A[i] + [F(1) if k == i else F(0) for k in range(m)] + [b[i]] for i in range(m)]
    basis = [width + i for i in range(m)]
    total = width + m

    def pivot(r, q):
        pv = T[r][q]
        T[r] = [v / pv for v in T[r]]
        for i in range(m):
            if i != r and T[i][q] != 0:
                f = T[i][q]
                T[i] = [vi - f * vr for vi, vr in zip(T[i], T[r])]
        basis[r] = q

    def run(cost, allowed):
        while True:
            red = {q: cost[q] - sum(cost[basis[i]] * T[i][q] for i in range(m)) for q in allowed}
            enter = next((q for q in sorted(allowed) if q not in basis and red[q] < 0), None)
            if enter is None:
                return None
            ratios = [(T[i][-1] / T[i][enter], basis[i], i) for i in range(m) if T[i][enter] > 0]
            if not ratios:
                return enter
            pivot(min(ratios)[2], enter)

    phase1 = [F(0)] * width + [F(1)] * m
    run(phase1, range(total))
    if any(T[i][-1] != 0 for i in range(m) if basis[i] >= width):
        return "infeasible", None, None
    for i in range(m):
        if basis[i] >= width:
            q = next((q for q in range(width) if T[i][q] != 0), None)
            if q is not None:
                pivot(i, q)
    keep = [i for i in range(m) if basis[i] < width]
    T, basis, m = [T[i] for i in keep], [basis[i] for i in keep], len(keep)
    enter = run(c + [F(0)] * (total - width), range(width))
    z = [F(0)] * width
    for i in range(m):
        z[basis[i]] = T[i][-1]
    x = [off + sum(sg * z[k] for k, sg in parts) for off, parts in subst]
    if enter is not None:
        dz = [F(0)] * width
        dz[enter] = F(1)
        for i in range(m):
            dz[basis[i]] = -T[i][enter]
        d = [sum(sg * dz[k] for k, sg in parts) for _, parts in subst]
        return "unbounded", x, d
    return "optimal", sense * (const + sum(c[k] * z[k] for k in range(width))), x


def tiny_entries_oracle(prob):
    """Every value of the integer columns (each within its range, which the
    model's bounds or rows keep it to) an LP solved exactly; an unbounded
    one makes the model unbounded (its ray moves continuous columns only)."""
    ranges = prob.data["ranges"]
    ints = sorted(ranges)
    st, a, b = exact_lp(prob.cols, prob.rows, prob.obj, prob.sense)
    if st == "infeasible":
        return Truth("infeasible", note="LP relaxation infeasible")
    relaxed_ray = b if st == "unbounded" else None
    best = None
    for vals in itertools.product(*[range(ranges[j][0], ranges[j][1] + 1) for j in ints]):
        cols = [list(c) for c in prob.cols]
        for j, v in zip(ints, vals):
            cols[j][0] = cols[j][1] = float(v)
        st, a, b = exact_lp(cols, prob.rows, prob.obj, prob.sense)
        if st != "infeasible" and relaxed_ray is not None:
            # A point of the MILP, and a ray of its relaxation: over
            # rational data the MILP is unbounded (Meyer).
            st, b = "unbounded", relaxed_ray
        if st == "unbounded":
            t = Truth("unbounded", point=[float(v) for v in a], note=f"ray {fmt([float(v) for v in b])}")
            t.ray = [float(v) for v in b]
            return t
        if st == "optimal" and (best is None or prob.sense * a < prob.sense * best[0]):
            best = (a, b)
    if best is None:
        return Truth("infeasible")
    return Truth("optimal", value=float(best[0] + Fraction(prob.objcon)), point=[float(v) for v in best[1]])


# ---------------------------------------------------------------------------
# Matrix entries of 1e-13 to 1e-9 (gen_dropped_entries, dropped_entries_oracle).
# Entries of 1e-12 and less both engines drop whatever threshold they are
# given; those just above it they take but barely see.  A model holds one or
# two parts around a tiny entry a, beside a few ordinary columns and rows:
#   cap    x - a y <= 0 (or = 0) over x in [0, U], y in [0, R] (integer or
#          continuous), the objective pushing x up: x reaches a R, which a
#          model without the entry caps at 0 (a R from 1e-8 U to 10 U, R up
#          to 5e9);
#   lift   a x + y >= b, y >= 0 with a cost, x in [0, U] (integer or
#          continuous; U up to 1e13, a far bound): y falls to b - a U;
#   tie    c x0 + a x1 = h over x0 in [l, u], x1 integer with one far bound
#          (1e6..5e9) and none on the other side, a cost on x0 pulling x1
#          towards its bound (or, with a second bound, away from it), rows on
#          x0 alone (now and then twice the same);
#   side   a t <= -b over a free column t (or one bounded far out) that a row
#          t + k y >= -L leaves room for, or not (|t| from b / a up to 5e9);
#   far    a x0 + k y >= -r over x0 in [-F, F], F from 1e8 to 5e9, with a cost
#          on x0.
# The optimum's values stay below 1e10, where the engines' tolerances hold.
# Every third pair of seeds is solved with Presolve 0 (data["params"]).
# Oracle: branch and bound over the rationals with the exact simplex
# (exact_lp) at each node (every double is a rational, so the answer is the
# model's own); a search past its node budget knows nothing.

DROPPED_KINDS = ("cap", "lift", "tie", "side", "far", "cap+tie", "lift+side", "tie+far")


def _dropped(rng):
    return sig3(10 ** rng.uniform(-13, -9)) * rng.choice([1, -1])


def _dropped_part(rng, kind, integer, cols, rows, obj, unanchored, sense):
    col, ordinary = _column_makers(rng, integer, cols, obj)

    # The cost c on column j that makes the objective prefer larger values
    # of it (dir 1) or smaller ones (dir -1), in the model's sense.
    def push(j, direction, size=1.0):
        obj[j] = obj.get(j, 0.0) - sense * direction * size

    a = _dropped(rng)
    if kind == "cap":
        U = float(rng.choice([1, 2, 5]))
        reach = U * 10 ** rng.uniform(-8, 1)                # a R
        R = sig3(min(reach / abs(a), 5e9))
        yt = "I" if integer and rng.random() < 0.7 else "C"
        x = col(0.0, U)
        y = col(0.0, R, yt) if a > 0 else col(-R, 0.0, yt)
        # x <= a y (or x = a y), written either way round
        s = rng.choice("<<=")
        if rng.random() < 0.5:
            rows.append(({x: 1.0, y: -a}, s, 0.0))
        else:
            rows.append(({x: -1.0, y: a}, {"<": ">", "=": "="}[s], 0.0))
        push(x, 1, float(rng.choice([1, 3])))
    elif kind == "lift":
        b = sig3(10 ** rng.uniform(-1, 0))
        U = sig3(min(b * 10 ** rng.uniform(-1, 1) / abs(a), 1e13))
        xt = "I" if integer and rng.random() < 0.7 else "C"
        x = col(0.0, U, xt) if a > 0 else col(-U, 0.0, xt)
        y = col(0.0, INF if rng.random() < 0.6 else 10.0)
        rows.append(({x: a, y: 1.0}, ">", b))
        push(y, -1)
    elif kind == "tie":
        lo, up = -float(rng.choice([1, 2, 5])), float(rng.choice([1, 4, 10]))
        x0 = col(lo, up)
        F = sig3(10 ** rng.uniform(6, 9.7))
        low = rng.random() < 0.5                        # x1 >= -F, else x1 <= F
        x1 = col(-F, INF, "I") if low else col(-INF, F, "I")
        c = float(rng.choice([1, 2, 3, 5])) * rng.choice([1, -1])
        h = float(rng.choice([-3, -2, -1, 0, 1, 2, 3])) * (1 + (rng.random() < 0.3) * rng.random())
        rows.append(({x0: c, x1: a}, "=", sig3(h) if h else 0.0))
        # an equation pinning x0 would leave x1 a single value, integral or
        # not by less than the tolerances tell apart
        unanchored.add(x0)
        # x0 = (h - a x1) / c: x1 towards its bound raises x0 where a / c
        # has the bound's sign
        towards = 1 if (a / c > 0) == low else -1
        if rng.random() < 0.8:
            push(x0, towards, float(rng.choice([1, 3])))
        else:
            G = sig3(10 ** rng.uniform(6, 9.7))
            cols[x1][1 if low else 0] = G if low else -G
            push(x0, -towards, float(rng.choice([1, 3])))
        bound_row = ({x0: -1.0}, "<", -lo + float(rng.choice([0, 3]))) if rng.random() < 0.5 else \
            ({x0: 1.0}, "<", up + float(rng.choice([0, 1])))
        rows.append(bound_row)
        if rng.random() < 0.5:
            rows.append(bound_row)
    elif kind == "side":
        b = sig3(10 ** rng.uniform(-4, 0))
        M = b / abs(a)                                   # |t| at least this
        if M > 5e8:
            b = sig3(5e8 * abs(a) * rng.uniform(0.01, 1))
            M = b / abs(a)
        side = rng.choice([1, -1])                       # t >= M (1) or t <= -M (-1)
        far = sig3(M * 10 ** rng.uniform(0.2, 1.3)) if rng.random() < 0.3 else INF
        t = col(-far if side < 0 else -INF, far if side > 0 else INF)
        if (a > 0) == (side > 0):
            rows.append(({t: a}, ">", b))
        else:
            rows.append(({t: a}, "<", -b))
        y = ordinary()
        k = float(rng.choice([1, 2, 5]))
        L = sig3(M * (10 ** rng.uniform(0.2, 1.3) if rng.random() < 0.7 else rng.uniform(0.05, 0.7)))
        rows.append(({t: 1.0, y: -k}, "<", L) if side > 0 else ({t: 1.0, y: k}, ">", -L))
    else:  # far
        F = sig3(10 ** rng.uniform(8, 9.7))
        x0 = col(-F, F)
        y = ordinary()
        k = float(rng.choice([1, 10, 1e3]))
        r = sig3(abs(a) * F * rng.uniform(0.1, 0.9))
        rows.append(({x0: a, y: k}, ">", -r))
        # the cost pushes x0 towards the side where the row caps it
        push(x0, -1 if a > 0 else 1, sig3(10 ** rng.uniform(-9, -5)))


def gen_dropped_entries(seed):
    rng = random.Random(seed)
    kind = DROPPED_KINDS[seed % len(DROPPED_KINDS)]
    integer = (seed // len(DROPPED_KINDS)) % 2 == 1
    presolve0 = (seed // (2 * len(DROPPED_KINDS))) % 3 == 2
    sense = rng.choice([MIN, MAX])
    cols, rows, obj, unanchored = [], [], {}, set()
    for part in kind.split("+"):
        _dropped_part(rng, part, integer, cols, rows, obj, unanchored, sense)
    motif = len(cols)
    for _ in range(rng.randint(1, 2)):
        t = "I" if integer and rng.random() < 0.5 else "C"
        lo, hi = rng.choice([(-2.0, 2.0), (0.0, 3.0)] if t == "I" else [(-5.0, 5.0), (0.0, 10.0), (0.0, 4.0)])
        cols.append([lo, hi, t])
        obj[len(cols) - 1] = float(rng.choice([-4, -1, 1, 3]))
    plain = [j for j in range(len(cols))
             if j >= motif or (cols[j][0] >= -10 and cols[j][1] <= 10 and j not in unanchored)]
    anchor = {j: float(rng.randint(int(max(cols[j][0], -3)), int(min(cols[j][1], 3)))) for j in plain}
    rows += anchored_rows(rng, anchor, plain, rng.randint(1, 2), tight=0.1)
    prob = Problem(cols, rows, {j: c for j, c in obj.items() if c != 0.0}, sense)
    prob.data = dict(kind=kind + (" MILP" if any(t in INTEGRAL for _, _, t in cols) else " LP"),
                     params={"Presolve": 0} if presolve0 else {})
    return prob


def _fraction_floor(v):
    return v.numerator // v.denominator


def exact_milp(cols, rows, obj, sense, nodes=400):
    """The MILP (cols [lb, ub, type]) by branch and bound over the
    rationals, each node's LP by exact_lp, depth first: ("optimal", value,
    point), ("infeasible", None, None), ("unbounded", point, ray) where the
    relaxation has a ray and a node an integer point (Meyer: rational
    data), or ("unknown", None, None) past `nodes` nodes."""
    ints = [j for j, c in enumerate(cols) if c[2] in INTEGRAL]
    st, val, pt = exact_lp(cols, rows, obj, sense)
    if st == "infeasible":
        return st, None, None
    ray = pt if st == "unbounded" else None
    best = None
    stack = [[list(c) for c in cols]]
    count = 0
    while stack:
        count += 1
        if count > nodes:
            return "unknown", None, None
        node = stack.pop()
        st, val, pt = exact_lp(node, rows, {} if ray is not None else obj, sense)
        if st == "infeasible":
            continue
        if st == "unbounded":
            return "unknown", None, None
        if best is not None and sense * val >= sense * best[0]:
            continue
        frac = next((j for j in ints if pt[j].denominator != 1), None)
        if frac is None:
            if ray is not None:
                return "unbounded", pt, ray
            best = (val, pt)
            continue
        f = _fraction_floor(pt[frac])
        down, upc = [list(c) for c in node], [list(c) for c in node]
        down[frac][1] = float(f)
        upc[frac][0] = float(f + 1)
        # the nearer side last, so that it is searched first
        nearer_up = pt[frac] - f > Fraction(1, 2)
        stack += [down, upc] if nearer_up else [upc, down]
    if best is None:
        return "infeasible", None, None
    return "optimal", best[0], best[1]


def dropped_entries_oracle(prob):
    """Branch and bound over the rationals (exact_milp)."""
    st, a, b = exact_milp(prob.cols, prob.rows, prob.obj, prob.sense)
    if st == "infeasible":
        return Truth("infeasible")
    if st == "unknown":
        return Truth("unknown", note="the exact search ran out of nodes")
    if st == "unbounded":
        t = Truth("unbounded", point=[float(v) for v in a], note=f"ray {fmt([float(v) for v in b])}")
        t.ray = [float(v) for v in b]
        return t
    return Truth("optimal", value=float(a + Fraction(prob.objcon)), point=[float(v) for v in b])


# Piecewise-linear objective terms and several objectives at small costs:
# models whose costs, piecewise-linear values and objective constants are
# times a factor of 1e-10 to 1e-4 (gen_pwl_small, gen_multiobj_small),
# judged in the units of the model as drawn (prob.data["base"]), where the
# oracle (scipy, every choice of segments, level by level) is exact.  The
# engines hold rows to an absolute 1e-6: a term's rows or a level's kept
# row in the model's units let them drop such an objective whole.  Routes
# in turn: the default one, a callback (SCIP), SCIP itself.

SMALL_KINDS = ("random", "knapsack")


def small_factor(rng):
    return sig3(10 ** rng.uniform(-10, -4))


def _pwl_knapsack(seed):
    """Integer columns in [0, u] under one or two knapsack rows, each of
    one to three of them with a piecewise-linear term through integer
    breakpoints (convex, concave or neither), a continuous y >= 0 that a
    row x_j + y >= c lets make up for a small x_j at a linear cost, and
    linear costs on the others."""
    rng = random.Random(seed)
    n = rng.randint(3, 6)
    u = [rng.randint(2, 5) for _ in range(n)]
    cols = [[0.0, float(v), "I"] for v in u] + [[0.0, INF, "C"]]
    y = n
    rows = []
    for _ in range(rng.randint(1, 2)):
        w = {j: float(rng.randint(1, 9)) for j in range(n)}
        rows.append((w, "<", float(int(rng.uniform(0.3, 0.7) * sum(w[j] * u[j] for j in range(n))))))
    j0 = rng.randrange(n)
    rows.append(({j0: 1.0, y: 1.0}, ">", float(rng.randint(1, u[j0]))))
    pwl = {}
    for j in rng.sample(range(n), rng.randint(1, min(3, n))):
        xs = sorted(rng.sample(range(0, u[j] + 1), rng.randint(2, min(4, u[j] + 1))))
        ys = [float(rng.randint(-6, 6)) for _ in xs]
        pwl[j] = ([float(v) for v in xs], ys)
    obj = {j: float(rng.randint(-4, 4)) for j in range(n) if j not in pwl and rng.random() < 0.7}
    obj[y] = float(rng.randint(1, 3))
    sense = rng.choice([MIN, MAX])
    if sense == MAX:
        obj[y] = -obj[y]
    return Problem(cols, rows, obj, sense, objcon=float(rng.randint(-3, 3)), pwl=pwl)


def gen_pwl_small(seed):
    """gen_pwlobj's models and _pwl_knapsack's with every cost, value and
    constant times a factor of 1e-10..1e-4."""
    kind = SMALL_KINDS[seed % 2]
    base = gen_pwlobj(seed) if kind == "random" else _pwl_knapsack(seed)
    f = small_factor(random.Random(seed * 7 + 3))
    prob = dataclasses.replace(base, obj={j: c * f for j, c in base.obj.items()}, objcon=base.objcon * f,
                               pwl={j: (xs, [v * f for v in ys]) for j, (xs, ys) in base.pwl.items()})
    prob.data = dict(kind=kind, base=base, factor=f, route=ROUTES[(seed // 2) % 3])
    return prob


def pwl_small_oracle(prob):
    """pwl_oracle of the model as drawn (values in its units)."""
    return pwl_oracle(prob.data["base"])


def judge_pwl_small(prob, truth, res):
    """judge in the units of the model as drawn: ObjVal over the factor,
    the point's own objective there."""
    f = prob.data["factor"]
    r = dict(res)
    if r.get("objval") is not None:
        r["objval"] = r["objval"] / f
    v = judge(prob.data["base"], truth, r)
    if v is None:
        return None
    return v[0], f"{prob.data['kind']}, route {prob.data['route']}, costs times {f:g}: {v[1]}"


def _multiobj_knapsack(seed):
    """A knapsack of 8 to 13 binaries with two or three objectives: first
    the value (maximized), then the weight or a random cost, in either
    direction, with tolerances from none to a few units; now and then two
    objectives share the last priority (blended)."""
    rng = random.Random(seed)
    n = rng.randint(8, 13)
    W = [rng.randint(3, 30) for _ in range(n)]
    V = [rng.randint(5, 40) for _ in range(n)]
    rows = [({j: float(W[j]) for j in range(n)}, "<", float(sum(W) // 2))]
    if rng.random() < 0.4:
        rows.append(({j: 1.0 for j in rng.sample(range(n), n // 2)}, "<", float(rng.randint(1, n // 3))))
    sense = rng.choice([MIN, MAX])
    others = [{j: float(W[j]) for j in range(n)}, {j: float(rng.randint(-9, 9)) for j in range(n)}]
    objs = [({j: float(V[j]) for j in range(n)}, 0.0, 9, float(-sense), rng.choice([None, 0.0, 0.0, 2.0, 5.0]),
             rng.choice([None, 0.0, 0.02]))]
    for k in range(rng.randint(1, 2)):
        prio = 5 - k if rng.random() < 0.7 or k == 0 else 5 - k + 1
        objs.append((others[k], float(rng.randint(-5, 5)), prio, float(rng.choice([1, 1, 2, -1])),
                     rng.choice([None, 0.0, 1.0]), rng.choice([None, 0.0, 0.1])))
    if rng.random() < 0.5:
        objs.insert(1, objs.pop(0))   # objective 0 need not be the first level
    return Problem([[0.0, 1.0, "B"] for _ in range(n)], rows, {}, sense, objs=objs)


def gen_multiobj_small(seed):
    """gen_multiobj's models and _multiobj_knapsack's with each priority
    level's costs and constants times its own factor (1e-10..1e-4, now and
    then 1), and each tolerance given in those units (abstol times the
    factor; one left at its default is 1e-6 in the model's units, as the
    parameters say)."""
    kind = SMALL_KINDS[seed % 2]
    base = gen_multiobj(seed) if kind == "random" else _multiobj_knapsack(seed)
    rng = random.Random(seed * 7 + 5)
    factors = {p: (1.0 if rng.random() < 0.25 else small_factor(rng)) for p in sorted({o[2] for o in base.objs})}
    objs, drawn = [], []
    for coefs, const, prio, w, abstol, reltol in base.objs:
        f = factors[prio]
        objs.append(({j: a * f for j, a in coefs.items()}, const * f, prio, w,
                     None if abstol is None else abstol * f, reltol))
        drawn.append((coefs, const, prio, w, MO_DEFAULT_ABSTOL / f if abstol is None else abstol, reltol))
    prob = dataclasses.replace(base, objs=objs)
    prob.data = dict(kind=kind, base=dataclasses.replace(base, objs=drawn), factors=[factors[o[2]] for o in base.objs],
                     route=ROUTES[(seed // 2) % 3])
    return prob


def multiobj_small_oracle(prob):
    """multiobj_oracle of the model as drawn, the default tolerances in its
    units."""
    return multiobj_oracle(prob.data["base"])


def judge_multiobj_small(prob, truth, res):
    """judge_multiobj in the units of the model as drawn: each ObjNVal over
    its objective's factor, ObjVal over objective 0's."""
    fs = prob.data["factors"]
    r = dict(res)
    if r.get("objn") is not None:
        r["objn"] = [v / f for v, f in zip(r["objn"], fs)]
    if r.get("objval") is not None:
        r["objval"] = r["objval"] / fs[0]
    v = judge_multiobj(prob.data["base"], truth, r)
    if v is None:
        return None
    return v[0], (f"{prob.data['kind']}, route {prob.data['route']}, factors "
                  f"{', '.join(f'{f:g}' for f in fs)}: {v[1]}")
