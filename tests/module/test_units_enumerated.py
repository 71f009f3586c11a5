"""Small random integer models with SOS, semi-integer columns and general
constraints, solved through the linear reformulation (finite bounds) and
through the global engine (the same model with a callback that asks for
lazy constraints), against the optimum found by enumerating every point.

Each general constraint defines its result from earlier columns, so the
enumeration runs over the free columns only and computes the rest."""
import itertools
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
                outs = [float(sum(v > 0 for v in vals)) if data[1] == 0 else sum(vals) if data[1] == 1 else max(vals)]
            else:
                outs = pwl_values(data[1], data[2], p[data[0]])
            for v in set(outs):
                q = dict(p)
                q[r] = v
                nxt.append(q)
        points = nxt
    return points


def enumerate_optimum(model):
    cols, defs, rows, sos, ind, obj, sense = model
    free = [j for j, c in enumerate(cols) if c[3] is not None]
    best = None
    for values in itertools.product(*(cols[j][3] for j in free)):
        points = complete(cols, defs, free, values)
        for p in points:
            ok = all(lb - 1e-9 <= p[j] <= ub + 1e-9 and (vt == XRV.CONTINUOUS or abs(p[j] - round(p[j])) < 1e-9)
                     for j, (lb, ub, vt, _) in enumerate(cols) if cols[j][3] is None)
            ok = ok and all(meets(sum(a * p[j] for j, a in lin.items()), s, b) for lin, s, b in rows)
            ok = ok and all(sos_ok(t, mem, w, p) for t, mem, w in sos)
            ok = ok and all(abs(p[b] - val) > 0.5 or meets(sum(a * p[j] for j, a in lin.items()), s, r)
                            for b, val, lin, s, r in ind)
            if ok:
                v = sum(a * p[j] for j, a in obj.items())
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
            assert m.Status in (XRV.INFEASIBLE, XRV.INF_OR_UNBD), seed
        else:
            assert m.Status == XRV.OPTIMAL, seed
            assert m.ObjVal == pytest.approx(want, abs=1e-6), seed
        m.dispose()
