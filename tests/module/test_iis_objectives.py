"""computeIIS ignores the objective: every kind of objective (constants of
either sign, linear, convex, concave and non-convex quadratic, several
objectives, piecewise-linear terms, one left from an earlier optimize) gives
the IIS of the same model without it, on an LP, a MIP and an integer QCP
whose IIS is known by hand.  Each case runs in a child process, so that a
crash fails its case instead of ending the test run (a negative objective
constant or a non-convex objective once took HiGHS's IIS search for a
feasible one and crashed it)."""
import json

import pytest

from conftest import run_python

# The models; y and z appear in the objectives only.
MODELS = r'''
def lp(m, t=XRV.CONTINUOUS, x0_ub=1):
    # r0 gives x0 = 4 x1 - 10; r1 then reads 7 x1 + 2 x3 >= 18.8, beyond
    # 7 * 2.1 + 2 = 16.7 from the upper bounds of x1 and x3.  x0's bounds
    # leave x1 room up to 2.75 (3.75), which the LP does not need.
    x0 = m.addVar(-3, x0_ub, vtype=t, name="x0")
    x1 = m.addVar(0.7, 2.1, vtype=t, name="x1")
    x3 = m.addVar(-1, 1, vtype=t, name="x3")
    m.addConstr(x0 - 4 * x1 == -10, name="r0")
    m.addConstr(x0 + 3 * x1 + 2 * x3 >= 8.8, name="r1")
    return x0, x1

def mip(m):
    # As lp over integers, x0 up to 5: without x1 <= 2.1, x1 = 3 and x0 = 2
    # meet both rows; without x3 <= 1, x3 = 3 does.
    return lp(m, XRV.INTEGER, 5)

def qcp(m):
    # Integer points of the disc have x + w <= 2 (at (1, 1)); its
    # continuous points reach 2.24.  The bounds play no part.
    x = m.addVar(-5, 5, vtype=XRV.INTEGER, name="x")
    w = m.addVar(-5, 5, vtype=XRV.INTEGER, name="w")
    m.addQConstr(x * x + w * w <= 2.5, name="disc")
    m.addConstr(x + w >= 2.1, name="r")
    return x, w
'''

IIS = {
    "lp": {"r0", "r1", "x1.ub", "x3.ub"},
    "mip": {"r0", "r1", "x1.ub", "x3.ub"},
    "qcp": {"disc", "r"},
}

# Each objective over the model's first two columns (u, v) and the two
# columns of the objective alone (y in [-5, 1], z in [-5, 7]).
OBJECTIVES = {
    "none": "pass",
    "constant -3": "m.setObjective(tp.LinExpr() - 3.0)",
    "constant +3": "m.setObjective(tp.LinExpr() + 3.0)",
    "constant 0": "m.setObjective(tp.LinExpr() + 0.0)",
    "linear": "m.setObjective(-u - v + 3 * z)",
    "linear -3": "m.setObjective(-u - v + 3 * z - 3)",
    "linear -3, maximised": "m.setObjective(u + v - 3, XRV.MAXIMIZE)",
    "max y z": "m.setObjective(y * z, XRV.MAXIMIZE)",
    "min y z": "m.setObjective(y * z)",
    "max u v - 3": "m.setObjective(u * v - 3, XRV.MAXIMIZE)",
    "convex": "m.setObjective(y * y + z * z + u * u)",
    "concave": "m.setObjective(-y * y - 2)",
    "several": ("m.setObjectiveN(u - 3, 0, priority=2)\n"
                "m.setObjectiveN(-v + z - 4, 1, priority=1, weight=-1)\n"
                "m.setObjectiveN(5.5, 2)"),
    "piecewise-linear": ("m.setObjective(tp.LinExpr() - 3.0)\n"
                         "m.setPWLObj(y, [-5, 0, 1], [0, -4, 3])\n"
                         "m.setPWLObj(u, [-10, 0, 10], [5, -1, 7])"),
    "constant -3, after optimize": "m.setObjective(tp.LinExpr() - 3.0)\nm.optimize()\nassert m.Status == XRV.INFEASIBLE",
}

CASE = r'''
import json, sys
import tavrixpy as tp
from tavrixpy import XRV
{models}
m = tp.Model()
m.Params.OutputFlag = 0
u, v = {model}(m)
y = m.addVar(-5, 1, name="y")
z = m.addVar(-5, 7, name="z")
{objective}
m.computeIIS()
got = [x.VarName + ".lb" for x in m.getVars() if x.IISLB] + [x.VarName + ".ub" for x in m.getVars() if x.IISUB]
got += [c.ConstrName for c in m.getConstrs() if c.IISConstr] + [q.QCName for q in m.getQConstrs() if q.IISQConstr]
print(json.dumps({{"members": got, "minimal": m.IISMinimal, "status": m.Status}}))
'''


@pytest.mark.parametrize("objective", OBJECTIVES)
@pytest.mark.parametrize("model", IIS)
def test_the_objective_plays_no_part_in_the_iis(model, objective):
    r = run_python(CASE.format(models=MODELS, model=model, objective=OBJECTIVES[objective]))
    assert r.returncode == 0, r.stderr[-2000:]
    got = json.loads(r.stdout.strip().splitlines()[-1])
    assert set(got["members"]) == IIS[model]
    assert got["minimal"] == 1
    assert got["status"] == 3  # INFEASIBLE
