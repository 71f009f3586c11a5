"""Models no engine finishes within a test, for the tests of what stops a
solve, and the routes a solve of them can take.

A market split instance (Cornuejols and Dawande): `rows` rows over
10 (rows - 1) binaries, each row's coefficients summing to twice its
right-hand side, the slacks of the rows minimised.  With 4 rows and seed 1
no choice of the binaries meets every row exactly (all 2^30 checked by
meeting in the middle), so no engine can stop early at a zero objective,
and proving the optimum takes branch and bound hours: a test that stops
such a solve can require INTERRUPTED without a race against the solve's
own end.  The child processes of the tests import this file by path."""
import random

import tavrixpy as tx
from tavrixpy import XRV

# The routes a solve can take through the library: the engine, and the
# drivers that solve several times.
ROUTES = ["HiGHS MIP", "SCIP MIQP", "SCIP lazy callback", "multi-objective", "concurrent"]


def market_split(m, rows=4, seed=1, slack_ub=float("inf")):
    """Adds the instance to `m`; returns its binaries."""
    rng = random.Random(seed)
    n = 10 * (rows - 1)
    x = m.addVars(n, vtype=XRV.BINARY)
    s = m.addVars(rows, 2, ub=slack_ub)
    for i in range(rows):
        a = [rng.randrange(100) for _ in range(n)]
        m.addConstr(tx.quicksum(a[j] * x[j] for j in range(n)) + s[i, 0] - s[i, 1] == sum(a) // 2)
    m.setObjective(s.sum())
    return x


def hard_model(m, route, slack_ub=float("inf")):
    """Makes `m` the instance solved by `route`; returns the callback to
    hand to optimize (None for none)."""
    x = market_split(m, slack_ub=slack_ub)
    if route == "SCIP MIQP":
        m.update()
        m.setObjective(m.getObjective() + 0.001 * x[0] * x[1])
    elif route == "SCIP lazy callback":
        m.Params.LazyConstraints = 1
        return lambda model, where: None
    elif route == "multi-objective":
        m.setObjectiveN(x.sum(), 1, priority=-1)
    elif route == "concurrent":
        m.Params.ConcurrentMIP = 2
    return None
