"""Small random models whose right answer is known without SCIP, for the
cross-checks (tests/module/test_crosscheck_*.py and tools/crosscheck_classes.py).

A model is a `Problem`: columns, linear rows, quadratic rows, SOS, lazy rows
(rows a callback adds once, the first time a solution breaks them) and a
(quadratic) objective, or several linear objectives solved by priority
(`gen_multiobj`, `multiobj_oracle`, `judge_multiobj`).  `build_problem` makes it a tavrixpy model,
`solve_problem` solves it and returns what the solve reported, `violations`
checks a point against the model as stated, and `judge` compares a solve's
answer with an oracle's `Truth`.

The oracles here are exact on the integer part: every pattern of the
discrete choices (semi-continuous columns on or off, the members an SOS
leaves nonzero) is a MILP or an LP solved with scipy's linprog / milp (an
engine other than SCIP), an unbounded answer carries a checked point and a
checked ray, and every point an oracle reports is checked against the
model before it counts."""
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
    if prob.nonconvex:
        m.Params.NonConvex = 2
    return m, x, lin, cmp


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
    return bad


def pwl_value(xs, ys, v):
    """The piecewise-linear function through (xs, ys) at v, continued
    along its end segments."""
    k = 0 if v <= xs[0] else len(xs) - 2 if v >= xs[-1] else max(i for i in range(len(xs) - 1) if xs[i] <= v)
    return ys[k] + (ys[k + 1] - ys[k]) * (v - xs[k]) / (xs[k + 1] - xs[k])


def objective(prob, p):
    return math.fsum([prob.objcon] + [c * p[j] for j, c in prob.obj.items()]
                     + [v * p[i] * p[j] for (i, j), v in prob.qobj.items()]
                     + [pwl_value(xs, ys, p[j]) for j, (xs, ys) in prob.pwl.items()])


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


def _milp(c, A, lo, hi, lb, ub, integ):
    """scipy's HiGHS without presolve (its LP presolve has called feasible
    LPs infeasible, its MIP presolve has missed optima).  A search over
    free integer columns need not end without presolve (an equality
    without integer points): after 5000 nodes, the presolve settles it,
    and the answer is marked inexact (`.inexact`)."""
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


def linear_truth(cols, rows, obj, sense, objcon=0.0):
    """The answer of a linear model (cols [lb, ub, type] with types C and
    I only, rows, linear objective) by scipy: the LP relaxation first (an
    infeasible relaxation proves infeasibility; an unbounded one with a
    feasible integer point proves unboundedness, with a checked ray), then
    the MILP."""
    n = len(cols)
    if any(c[0] > c[1] for c in cols):
        return Truth("infeasible", note="empty bounds")
    if any(t in INTEGRAL for _, _, t in cols) and any(far(lb) or far(ub) for lb, ub, _ in cols):
        return _far_truth(cols, rows, obj, sense, objcon)
    A, lo, hi, lb, ub = _arrays(cols, rows, n)
    c = np.array([sense * obj.get(j, 0.0) for j in range(n)], dtype=float)
    integ = np.array([1 if t in INTEGRAL else 0 for _, _, t in cols])
    relax = _milp(c, A, lo, hi, lb, ub, np.zeros(n))
    if relax.status == 2:
        return Truth("infeasible", note="LP relaxation infeasible")
    if relax.status != 0:
        # Unbounded, or "infeasible or unbounded": a feasibility solve and
        # a ray settle it.
        feas = _milp(np.zeros(n), A, lo, hi, lb, ub, np.zeros(n))
        if feas.status == 2:
            return Truth("infeasible", note="LP relaxation infeasible")
        d = _ray(c, A, lo, hi, lb, ub, integ)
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
    return Truth("optimal", value=sense * float(c @ np.array(p)) + objcon, point=p, exact=not r.inexact)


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


def pattern_truth(prob, patterns):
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
        out.append(linear_truth(cols, prob.rows + prob.lazy, prob.obj, prob.sense, prob.objcon))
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


def linear_oracle(prob):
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
    return pattern_truth(prob, pats)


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


def pwl_oracle(prob):
    """Each piecewise-linear term on one of its segments (the two end
    segments reaching out to the column's bounds): on it the term is
    linear, so every choice of segments is an LP/MILP (linear_oracle's
    patterns of SOS and semi-continuous columns included); merged."""
    terms = sorted(prob.pwl)
    choices = []
    for j in terms:
        xs, ys = prob.pwl[j]
        segs = []
        for k in range(len(xs) - 1):
            a = (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k])
            lo = -INF if k == 0 else xs[k]
            hi = INF if k == len(xs) - 2 else xs[k + 1]
            segs.append((lo, hi, a, ys[k] - a * xs[k]))
        choices.append(segs)
    out = []
    for pick in itertools.product(*choices):
        cols = [list(c) for c in prob.cols]
        obj, objcon, empty = dict(prob.obj), prob.objcon, False
        for j, (lo, hi, a, b) in zip(terms, pick):
            cols[j][0], cols[j][1] = max(cols[j][0], lo), min(cols[j][1], hi)
            empty = empty or cols[j][0] > cols[j][1]
            obj[j] = obj.get(j, 0.0) + a
            objcon += b
        if not empty:
            out.append(linear_oracle(dataclasses.replace(prob, cols=cols, obj=obj, objcon=objcon, pwl={})))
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
