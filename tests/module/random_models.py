"""Small random MIPs for the tests of MIP answers and limits."""
import random

import tavrixpy as tx
from tavrixpy import XRV

INF = float("inf")


def random_mip(seed):
    """A small random MIP: mixed column types and bounds, rows with integer
    and fractional coefficients, any sense."""
    rng = random.Random(seed)
    n, nrows = rng.randint(3, 10), rng.randint(2, 7)
    cols = []
    for _ in range(n):
        vt = rng.choice("CCIB")
        if vt == "B":
            lb, ub = 0.0, 1.0
        else:
            lb = rng.choice([-INF, 0.0, float(rng.randint(-4, 2))])
            ub = rng.choice([INF, float(rng.randint(2, 6)), 4.0])
            if lb > ub:
                lb, ub = ub, lb
        cols.append((lb, ub, vt))
    rows = []
    for _ in range(nrows):
        idx = rng.sample(range(n), rng.randint(2, min(6, n)))
        coef = [rng.choice([float(rng.randint(-5, 5)) or 1.0, rng.uniform(-5, 5)]) for _ in idx]
        rows.append((idx, coef, rng.choice("<>="), rng.uniform(-20, 20)))
    obj = [rng.choice([0.0, float(rng.randint(-5, 5)), rng.uniform(-5, 5)]) for _ in range(n)]
    return cols, rows, obj, rng.choice([XRV.MINIMIZE, XRV.MAXIMIZE])


def build_model(env, data):
    """The model of `random_mip` data, with MIPGap 0."""
    cols, rows, obj, sense = data
    m = tx.Model(env=env)
    m.Params.MIPGap = 0
    x = [m.addVar(lb=lb, ub=ub, vtype=vt) for lb, ub, vt in cols]
    for idx, coef, s, rhs in rows:
        e = tx.LinExpr(coef, [x[j] for j in idx])
        m.addConstr(e <= rhs if s == "<" else e >= rhs if s == ">" else e == rhs)
    m.setObjective(tx.LinExpr(obj, x), sense)
    return m
