"""Small random integer models with SOS, semi-integer columns and general
constraints, solved through the linear reformulation (finite bounds) and
through the global engine (the same model with a callback that asks for
lazy constraints), against the optimum found by enumerating every point.

Each general constraint defines its result from earlier columns, so the
enumeration runs over the free columns only and computes the rest.

The second half opens the same models up: columns without a finite bound,
with huge finite bounds, semi-continuous and semi-integer columns without an
upper bound, continuous free columns, and a quadratic objective term.  Their
answers are checked against the integer points of a box around the origin
(a subset of the feasible set): a reported optimum is met by its own point
and beaten by no enumerated point, an infeasible verdict has no enumerated
point, and an unbounded one shows the objective growing with the box.
TAVRIX_CROSSCHECK_MODELS sets how many open models each route solves and
TAVRIX_CROSSCHECK_TIMELIMIT the time limit of each solve; seeds start at
TAVRIX_CROSSCHECK_FIRST (0), so that a long run can be split over processes."""
import itertools
import math
import os
import random

import pytest

import tavrixpy as tx
from tavrixpy import XRV

INF = XRV.INFINITY
SEEDS = range(100)


def pwl_values(xp, yp, x):
    """The values y may take at x (two at a jump); ends continue along the
    end segments, flat where an end is a jump."""
    out = []
    n = len(xp)
    for k in range(n - 1):
        if xp[k] < xp[k + 1] and xp[k] <= x <= xp[k + 1]:
            out.append(yp[k] + (yp[k + 1] - yp[k]) * (x - xp[k]) / (xp[k + 1] - xp[k]))
    if x <= xp[0]:
        s = (yp[1] - yp[0]) / (xp[1] - xp[0]) if xp[1] > xp[0] else 0.0
        out.append(yp[0] + s * (x - xp[0]))
    if x >= xp[-1]:
        s = (yp[-1] - yp[-2]) / (xp[-1] - xp[-2]) if xp[-1] > xp[-2] else 0.0
        out.append(yp[-1] + s * (x - xp[-1]))
    return out


def generate(seed):
    rng = random.Random(seed)
    cols = []      # (lb, ub, vtype, domain for enumeration or None if defined)
    defs = []      # (kind, data, result column)

    def free(lb, ub, vt):
        dom = list(range(int(lb), int(ub) + 1))
        if vt == XRV.SEMIINT:
            dom = sorted(set(dom) | {0})
        cols.append((float(lb), float(ub), vt, dom))

    for _ in range(rng.randint(2, 4)):
        vt = rng.choice([XRV.INTEGER, XRV.INTEGER, XRV.BINARY, XRV.SEMIINT])
        if vt == XRV.BINARY:
            free(0, 1, vt)
        elif vt == XRV.SEMIINT:
            lb = rng.randint(1, 2)
            free(lb, lb + rng.randint(0, 3), vt)
        else:
            lb = rng.randint(-3, 1)
            free(lb, lb + rng.randint(1, 4), vt)

    def result(integral):
        # finite bounds (linear reformulation) or none (global engine)
        if rng.random() < 0.5:
            cols.append((-20.0, 20.0, XRV.INTEGER if integral else XRV.CONTINUOUS, None))
        else:
            cols.append((-INF, INF, XRV.CONTINUOUS, None))
        return len(cols) - 1

    for _ in range(rng.randint(1, 3)):
        kind = rng.choice(["max", "min", "abs", "and", "or", "norm", "pwl"])
        pool = list(range(len(cols)))
        if kind in ("max", "min"):
            ops = rng.sample(pool, rng.randint(1, min(3, len(pool))))
            const = rng.choice([None, float(rng.randint(-2, 3))])
            defs.append((kind, (ops, const), result(True)))
        elif kind == "abs":
            defs.append((kind, rng.choice(pool), result(True)))
        elif kind in ("and", "or"):
            bins = [j for j in pool if cols[j][2] == XRV.BINARY]
            ops = rng.sample(bins, rng.randint(0, len(bins)))
            cols.append((0.0, 1.0, XRV.BINARY, None))
            defs.append((kind, ops, len(cols) - 1))
        elif kind == "norm":
            ops = rng.sample(pool, rng.randint(1, min(3, len(pool))))
            if defs and rng.random() < 0.5:
                ops = sorted(set(ops) | {defs[-1][2]})  # a computed, maybe continuous, operand
            defs.append((kind, (ops, rng.choice([0, 1, INF])), result(True)))
        else:
            j = rng.choice(pool)
            xp = sorted(rng.randint(-3, 4) for _ in range(rng.randint(2, 4)))
            if cols[j][3] is not None and rng.random() < 0.5:
                # a jump at an end point that x's bounds reach
                end = cols[j][0] if rng.random() < 0.5 else cols[j][1]
                xp = sorted(xp[:2] + [end, end])
            xp = [float(v) for k, v in enumerate(xp) if xp[:k].count(v) < 2]
            if len(xp) < 2 or xp[0] == xp[-1]:
                continue
            yp = [float(rng.randint(-4, 4)) for _ in xp]
            defs.append((kind, (j, xp, yp), result(False)))
    n = len(cols)
    # Rows and the indicator hold at one random point, so most models are feasible.
    free = [j for j, c in enumerate(cols) if c[3] is not None]
    at = complete(cols, defs, free, [rng.choice(cols[j][3]) for j in free])[0]
    rows = []
    for _ in range(rng.randint(0, 3)):
        idx = rng.sample(range(n), rng.randint(1, min(3, n)))
        lin = {j: float(rng.choice([-3, -2, -1, 1, 2, 3])) for j in idx}
        s = rng.choice("<<>")
        act = sum(a * at[j] for j, a in lin.items())
        rows.append((lin, s, round(act) + (rng.randint(0, 2) if s == "<" else -rng.randint(0, 2))))
    sos = []
    if rng.random() < 0.6:
        mem = rng.sample(range(n), rng.randint(2, min(4, n)))
        sos.append((rng.choice([1, 2]), mem, [float(w) for w in rng.sample(range(1, 10), len(mem))]))
    ind = []
    bins = [j for j in range(n) if cols[j][2] == XRV.BINARY]
    if bins and rng.random() < 0.6:
        idx = rng.sample(range(n), rng.randint(1, min(3, n)))
        lin = {j: float(rng.choice([-2, -1, 1, 2])) for j in idx}
        s = rng.choice("<>")
        act = sum(a * at[j] for j, a in lin.items())
        ind.append((rng.choice(bins), rng.choice([0, 1]), lin, s, round(act) + (1 if s == "<" else -1)))
    obj = {j: float(rng.randint(-4, 4)) for j in range(n)}
    return cols, defs, rows, sos, ind, obj, rng.choice([XRV.MINIMIZE, XRV.MAXIMIZE])


def meets(lhs, sense, rhs):
    return lhs <= rhs + 1e-9 if sense == "<" else lhs >= rhs - 1e-9 if sense == ">" else abs(lhs - rhs) <= 1e-9


def sos_ok(t, mem, w, p):
    order = [j for _, j in sorted(zip(w, mem))]
    nz = [k for k, j in enumerate(order) if abs(p[j]) > 1e-9]
    return len(nz) <= t and (len(nz) < 2 or nz[1] - nz[0] == 1)


def complete(cols, defs, free, values):
    """The points with the free columns at `values` and every defined
    column computed (a jump of a piecewise-linear function gives two)."""
    points = [dict(zip(free, map(float, values)))]
    for kind, data, r in defs:
        nxt = []
        for p in points:
            if kind in ("max", "min"):
                vals = [p[j] for j in data[0]] + ([data[1]] if data[1] is not None else [])
                outs = [max(vals) if kind == "max" else min(vals)]
            elif kind == "abs":
                outs = [abs(p[data])]
            elif kind in ("and", "or"):
                bits = [p[j] > 0.5 for j in data]
                outs = [float(all(bits) if kind == "and" else any(bits))]
            elif kind == "norm":
                vals = [abs(p[j]) for j in data[0]]
                # A returned point's zeros may carry rounding (-2.2e-16).
                outs = [float(sum(v > 1e-9 for v in vals)) if data[1] == 0 else sum(vals) if data[1] == 1 else max(vals)]
            else:
                outs = pwl_values(data[1], data[2], p[data[0]])
            for v in set(outs):
                q = dict(p)
                q[r] = v
                nxt.append(q)
        points = nxt
    return points


def enumerate_optimum(model, box=None, quad=None):
    """The best objective over the enumerated points (None if there is
    none); columns opened up are enumerated over their integers in
    [-box, box]."""
    cols, defs, rows, sos, ind, obj, sense = model
    free = [j for j, c in enumerate(cols) if c[3] is not None]
    best = None
    for values in itertools.product(*(free_domain(cols[j], box) for j in free)):
        points = complete(cols, defs, free, values)
        for p in points:
            ok = all(lb - 1e-9 <= p[j] <= ub + 1e-9 and (vt == XRV.CONTINUOUS or abs(p[j] - round(p[j])) < 1e-9)
                     for j, (lb, ub, vt, _) in enumerate(cols) if cols[j][3] is None)
            ok = ok and all(meets(sum(a * p[j] for j, a in lin.items()), s, b) for lin, s, b in rows)
            ok = ok and all(sos_ok(t, mem, w, p) for t, mem, w in sos)
            ok = ok and all(abs(p[b] - val) > 0.5 or meets(sum(a * p[j] for j, a in lin.items()), s, r)
                            for b, val, lin, s, r in ind)
            if ok:
                v = sum(a * p[j] for j, a in obj.items()) + (quad[1] * p[quad[0]] ** 2 if quad else 0.0)
                if best is None or (v < best if sense == XRV.MINIMIZE else v > best):
                    best = v
    return best


def build(env, model):
    cols, defs, rows, sos, ind, obj, sense = model
    m = tx.Model(env=env)
    m.Params.MIPGap = 0
    x = [m.addVar(lb=lb, ub=ub, vtype=vt) for lb, ub, vt, _ in cols]
    for kind, data, r in defs:
        if kind == "max":
            m.addGenConstrMax(x[r], [x[j] for j in data[0]], **({} if data[1] is None else {"constant": data[1]}))
        elif kind == "min":
            m.addGenConstrMin(x[r], [x[j] for j in data[0]], **({} if data[1] is None else {"constant": data[1]}))
        elif kind == "abs":
            m.addGenConstrAbs(x[r], x[data])
        elif kind == "and":
            m.addGenConstrAnd(x[r], [x[j] for j in data])
        elif kind == "or":
            m.addGenConstrOr(x[r], [x[j] for j in data])
        elif kind == "norm":
            m.addGenConstrNorm(x[r], [x[j] for j in data[0]], data[1])
        else:
            m.addGenConstrPWL(x[data[0]], x[r], data[1], data[2])
    for lin, s, b in rows:
        e = tx.LinExpr(list(lin.values()), [x[j] for j in lin])
        m.addConstr(e <= b if s == "<" else e >= b if s == ">" else e == b)
    for t, mem, w in sos:
        m.addSOS(t, [x[j] for j in mem], w)
    for b, val, lin, s, r in ind:
        m.addGenConstrIndicator(x[b], val, tx.LinExpr(list(lin.values()), [x[j] for j in lin]), s, r)
    m.setObjective(tx.LinExpr(list(obj.values()), [x[j] for j in obj]), sense)
    return m


@pytest.mark.parametrize("engine", ["default", "global"])
def test_random_models_against_enumeration(env, engine):
    for seed in SEEDS:
        model = generate(seed)
        want = enumerate_optimum(model)
        m = build(env, model)
        if engine == "global":
            m.Params.LazyConstraints = 1
            m.optimize(lambda model, where: None)
        else:
            m.optimize()
        if want is None:
            assert m.Status == XRV.INFEASIBLE, seed
        else:
            assert m.Status == XRV.OPTIMAL, seed
            assert m.ObjVal == pytest.approx(want, abs=1e-6), seed
        m.dispose()


# ---------------------------------------------------------------------------
# Open models: columns without finite bounds on every route.

OPEN_MODELS = int(os.environ.get("TAVRIX_CROSSCHECK_MODELS", "100"))
OPEN_FIRST = int(os.environ.get("TAVRIX_CROSSCHECK_FIRST", "0"))
OPEN_TIME_LIMIT = float(os.environ.get("TAVRIX_CROSSCHECK_TIMELIMIT", "2"))
BOXES = (5, 10)
BIG = (1e18, 1e19, 1e20, 1e21)
SEMI = (XRV.SEMIINT, XRV.SEMICONT)


def free_domain(col, box):
    lb, ub, vt, dom = col
    if dom != "open":
        return dom
    lo, hi = max(lb, -box), min(ub, box)
    d = list(range(math.ceil(lo), math.floor(hi) + 1))
    return sorted(set(d) | {0}) if vt in SEMI else d


def open_model(seed):
    """A model of `generate` with some of its free integer columns opened
    up; also says whether the enumeration covers every feasible point of
    the box (no continuous free column) and the quadratic term, if any."""
    rng = random.Random(100_000 + seed)
    cols, defs, rows, sos, ind, obj, sense = generate(seed)
    cols = list(cols)
    exact = True
    cand = [j for j, c in enumerate(cols) if c[3] is not None and c[2] != XRV.BINARY]
    for j in rng.sample(cand, rng.randint(1, len(cand))) if cand else []:
        lb, ub, vt, _ = cols[j]
        kind = rng.choice(["inf", "inf", "big", "semi", "cont"])
        if kind == "semi":
            vt, lb, ub = rng.choice(SEMI), float(max(lb, 1)), INF
        else:
            far = rng.choice(BIG) if kind == "big" else INF
            side = rng.choice(["lb", "ub", "both"])
            lb = -far if side != "ub" else lb
            ub = far if side != "lb" else ub
            if kind == "cont":
                vt = XRV.CONTINUOUS
        exact = exact and vt not in (XRV.CONTINUOUS, XRV.SEMICONT)
        cols[j] = (lb, ub, vt, "open")
    return (cols, defs, rows, sos, ind, obj, sense), exact


def near(a, b, scale=1.0):
    return abs(a - b) <= 1e-5 * (1.0 + abs(scale))


def point_violations(model, p, quad):
    """What the point p (every column's value) violates in the model."""
    cols, defs, rows, sos, ind, obj, sense = model
    bad = []
    for j, (lb, ub, vt, _) in enumerate(cols):
        v = p[j]
        tol = 1e-5 * (1.0 + abs(v))
        if vt in SEMI and abs(v) <= tol:
            continue
        if not (lb - tol <= v <= ub + tol):
            bad.append(f"column {j} = {v} outside [{lb}, {ub}]")
        if vt != XRV.CONTINUOUS and vt != XRV.SEMICONT and abs(v - round(v)) > 1e-5:
            bad.append(f"column {j} = {v} not integral")
    for kind, data, r in defs:
        want = complete(cols, [(kind, data, r)], list(range(len(cols))), [p[j] for j in range(len(cols))])
        if kind == "pwl" and abs(p[data[0]] - round(p[data[0]])) <= 1e-6:
            # x within the feasibility tolerance of a (whole) breakpoint:
            # the values at the breakpoint count too (both sides of a jump).
            at = [round(p[j]) if j == data[0] else p[j] for j in range(len(cols))]
            want = want + complete(cols, [(kind, data, r)], list(range(len(cols))), at)
        if not any(near(q[r], p[r], q[r]) for q in want):
            bad.append(f"{kind} result {r} = {p[r]}, expected one of {[q[r] for q in want]}")
    for lin, s, b in rows:
        act = sum(a * p[j] for j, a in lin.items())
        scale = sum(abs(a * p[j]) for j, a in lin.items())
        if not meets(act, s, b + (1 if s == "<" else -1) * 1e-5 * (1.0 + scale)):
            bad.append(f"row {lin} {s} {b}: activity {act}")
    for t, mem, w in sos:
        q = {j: (0.0 if abs(p[j]) <= 1e-6 else p[j]) for j in mem}
        if not sos_ok(t, mem, w, q):
            bad.append(f"SOS{t} {mem}: {[p[j] for j in mem]}")
    for b, val, lin, s, r in ind:
        act = sum(a * p[j] for j, a in lin.items())
        scale = sum(abs(a * p[j]) for j, a in lin.items())
        if abs(p[b] - val) < 0.5 and not meets(act, s, r + (1 if s == "<" else -1) * 1e-5 * (1.0 + scale)):
            bad.append(f"indicator on {b}: activity {act} {s} {r}")
    return bad


def judge(model, exact, quad, status, objval, point, env=None):
    """None when the answer agrees with the enumeration, else what is wrong."""
    sense = model[6]
    huge = any(1e15 <= abs(c[k]) < 1e20 for c in model[0] for k in (0, 1))
    if huge or status == "error":
        # Bounds of 1e15 up to 1e20 are refused, naming the first one
        # (from 1e20 on they mean none: the column is an open one).
        refused = status == "error" and "cannot be solved reliably" in objval
        return None if huge and refused else f"status {status} {objval if status == 'error' else ''}"
    better = (lambda a, b: a < b - 1e-6 * (1 + abs(b))) if sense == XRV.MINIMIZE else \
             (lambda a, b: a > b + 1e-6 * (1 + abs(b)))
    small = enumerate_optimum(model, BOXES[0], quad)
    large = enumerate_optimum(model, BOXES[1], quad)
    if status == XRV.OPTIMAL:
        if not math.isfinite(objval) or abs(objval) >= 1e15:
            return f"OPTIMAL with ObjVal {objval}"
        bad = point_violations(model, point, quad)
        if bad:
            return f"OPTIMAL at a point that violates {bad[:3]}"
        obj = model[5]
        # Summed exactly: at bounds of 1e19 a plain sum loses the small terms.
        at = math.fsum([a * point[j] for j, a in obj.items()] + ([quad[1] * point[quad[0]] ** 2] if quad else []))
        if not near(at, objval, objval):
            return f"ObjVal {objval} but the point's objective is {at}"
        if large is not None and better(large, objval):
            return f"OPTIMAL {objval} but a point gives {large}"
    elif status == XRV.INFEASIBLE:
        if large is not None:
            return f"INFEASIBLE but a point gives {large}"
    elif status in (XRV.UNBOUNDED, XRV.INF_OR_UNBD):
        if small is not None and large is not None and not better(large, small) and exact and quad is None:
            # The growth may need a column beyond the box (a semi-integer
            # column three times an open one) or start below a point the box
            # holds: a point of a wider box, found by a solve of the model
            # with every column bounded and checked here, that beats the
            # box optimum shows it.
            wide = boxed_point(env, model, 1000) if env is not None else None
            if wide is None or not better(wide, large):
                return f"{'UNBOUNDED' if status == XRV.UNBOUNDED else 'INF_OR_UNBD'} but the box optimum stays at {large}"
    return None


def boxed_point(env, model, box):
    """The objective of a checked optimum of the model with its open columns
    boxed at +-box (None without one)."""
    cols = [(max(lb, -box), min(ub, box), vt, dom) if dom == "open" else (lb, ub, vt, dom)
            for lb, ub, vt, dom in model[0]]
    m = build(env, (cols,) + tuple(model[1:]))
    try:
        m.Params.TimeLimit = OPEN_TIME_LIMIT
        m.optimize()
        if m.SolCount == 0:
            return None
        p = {j: v.X for j, v in enumerate(m.getVars())}
        if point_violations(model, p, None):
            return None
        return sum(a * p[j] for j, a in model[5].items())
    finally:
        m.dispose()


def solve_open(env, model, route, quad):
    m = build(env, model)
    try:
        m.Params.TimeLimit = OPEN_TIME_LIMIT
        m.update()
        x = m.getVars()
        if quad is not None:
            m.Params.NonConvex = 2
            m.setObjective(m.getObjective() + quad[1] * x[quad[0]] * x[quad[0]], model[6])
        try:
            if route == "global":
                m.Params.LazyConstraints = 1
                m.optimize(lambda model, where: None)
            else:
                m.optimize()
        except tx.TavrixError as e:
            return "error", str(e), None
        if m.Status == XRV.OPTIMAL:
            return m.Status, m.ObjVal, {j: v.X for j, v in enumerate(x)}
        return m.Status, None, None
    finally:
        m.dispose()


def open_quad(seed, model):
    """The quadratic objective term of the quadratic route: (column, coefficient)."""
    rng = random.Random(200_000 + seed)
    frees = [j for j, c in enumerate(model[0]) if c[3] is not None]
    return (rng.choice(frees), float(rng.choice([-2, -1, 1, 2])))


@pytest.mark.parametrize("route", ["default", "global", "quadratic"])
def test_open_models_against_enumeration(env, route):
    wrong, tally = [], {}
    for seed in range(OPEN_FIRST, OPEN_FIRST + OPEN_MODELS):
        model, exact = open_model(seed)
        quad = open_quad(seed, model) if route == "quadratic" else None
        status, objval, point = solve_open(env, model, route, quad)
        tally[status] = tally.get(status, 0) + 1
        verdict = judge(model, exact, quad, status, objval, point, env)
        if verdict:
            wrong.append((seed, verdict))
    print(f"\nopen models, route {route}: {OPEN_MODELS} solved, statuses {tally}, wrong {len(wrong)}")
    for seed, verdict in wrong:
        print(f"  seed {seed}, route {route}: {verdict}")
    assert not wrong, wrong


@pytest.mark.parametrize("seed, route, status", [
    # With a callback, SCIP alone (with or without presolve) called a model
    # unbounded along a free column through a count of nonzeros OPTIMAL
    # -10, a bounded one UNBOUNDED (optimum -34, found by the boxes; SCIP
    # gives no bound of it with or without presolve: the point, SUBOPTIMAL),
    # and OPTIMAL 2.5 where -61 is optimal.
    (1272, "global", XRV.UNBOUNDED),
    (1199, "global", XRV.SUBOPTIMAL),
    (637, "global", XRV.OPTIMAL),
    # A free continuous column under a norm and an indicator, with a
    # callback: SCIP's presolve gave OPTIMAL 16; the optimum is 33.
    (24, "global", XRV.OPTIMAL),
    # Unbounded only through a semi-integer column three times an open one,
    # beyond the enumerated box: the oracle confirms the growth by a solve
    # of a wider box.
    (191, "default", XRV.UNBOUNDED),
    # Columns bounded at 1e18 to 1e21, which engines got wrong every way
    # (OPTIMAL 0 where 16 is feasible, INFEASIBLE where 20 is optimal,
    # OPTIMAL -4 for an unbounded model): refused below 1e20; from 1e20 on
    # the bounds mean none, and the model is solved as an open one.
    (78, "default", "error"),
    (433, "global", XRV.OPTIMAL),
    (1500, "default", "error"),
    (1920, "quadratic", "error"),
])
def test_open_models_found_wrong(env, seed, route, status):
    model, exact = open_model(seed)
    quad = open_quad(seed, model) if route == "quadratic" else None
    got, objval, point = solve_open(env, model, route, quad)
    assert got == status, seed
    assert judge(model, exact, quad, got, objval, point, env) is None


def test_lazy_rows_bound_a_model_with_free_columns(env):
    # Unbounded without the callback's lazy row x <= 5 (x free, objective
    # -x - y, y <= 3, |y| defined): the boxed solves of a callback solve
    # must hold the lazy rows, so the optimum is -8, not UNBOUNDED.
    m = tx.Model(env=env)
    x = m.addVar(lb=-INF, vtype=XRV.INTEGER)
    y = m.addVar(lb=-INF, ub=3)
    m.addConstr(x + y <= 100)
    m.addGenConstrAbs(m.addVar(), y)
    m.setObjective(-x - y + 0)
    m.Params.LazyConstraints = 1

    def cb(model, where):
        if where == XRV.Callback.MIPSOL and model.cbGetSolution([x])[0] > 5 + 1e-6:
            model.cbLazy(x <= 5)

    m.optimize(cb)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-8.0, abs=1e-6)
    assert x.X == pytest.approx(5.0, abs=1e-6)
    m.dispose()
