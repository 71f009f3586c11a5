"""Objectives whose costs are all far below 1: both engines hold objective
values to absolute tolerances (a dual tolerance of 1e-7, HiGHS's search
prunes within 1e-6 of its incumbent), so such an objective is handed over
scaled up by a power of two and every objective value, bound and dual that
comes back is divided again.  Scaling the objective by a positive factor
keeps the optimal points: the oracle of each model below is the same model
with its costs as they were before the factor."""
import random

import pytest

from conftest import solve_logged
from tavrixpy import XRV

import tavrixpy as tp


def set_cover(m, seed, factor, n=60, rows=40, k=6):
    """A set cover of n binaries and `rows` rows of k, costs 10..100 times
    `factor`."""
    rnd = random.Random(seed)
    x = [m.addVar(vtype=XRV.BINARY) for _ in range(n)]
    for _ in range(rows):
        m.addConstr(tp.quicksum(x[j] for j in rnd.sample(range(n), k)) >= 1)
    m.setObjective(tp.quicksum(rnd.randint(10, 100) * factor * v for v in x))
    return x


def transport(m, factor, seed=3, size=6):
    """A transport LP (supplies cap the columns, demands bound them below),
    costs 1..100 times `factor`."""
    rnd = random.Random(seed)
    sup = [rnd.uniform(50, 150) for _ in range(size)]
    dem = [rnd.uniform(50, 150) for _ in range(size)]
    k = 0.95 * sum(sup) / sum(dem)
    dem = [d * k for d in dem]
    x = {(i, j): m.addVar() for i in range(size) for j in range(size)}
    for i in range(size):
        m.addConstr(tp.quicksum(x[i, j] for j in range(size)) <= sup[i])
    for j in range(size):
        m.addConstr(tp.quicksum(x[i, j] for i in range(size)) >= dem[j])
    m.setObjective(tp.quicksum(rnd.uniform(1, 100) * factor * v for v in x.values()))
    return x


@pytest.mark.parametrize("seed", [0, 1, 2])
def test_a_mip_with_every_cost_below_the_tolerances(env, engine, seed):
    # HiGHS answered seed 0 OPTIMAL at 2.943e-6 with that bound, ten times
    # the optimum; SCIP seed 1 at 3.79e-7 for 3.05e-7.
    ref = tp.Model(env=env)
    set_cover(ref, seed, 1.0)
    ref.optimize()
    assert ref.Status == XRV.OPTIMAL
    m = tp.Model(env=env)
    x = set_cover(m, seed, 1e-9)
    m.Params.MIPGap = 0
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(ref.ObjVal * 1e-9, rel=1e-9)
    assert m.ObjBound == pytest.approx(ref.ObjVal * 1e-9, rel=1e-9)
    assert m.MIPGap <= 1e-9
    assert sum(v.Obj * v.X for v in x) == pytest.approx(m.ObjVal, rel=1e-9)


def test_an_lp_with_every_cost_below_the_tolerances(env, engine, tmp_path):
    # The rows that cap a column are its room in the dual bound: HiGHS left
    # this LP 20 % above its optimum at 1e-7, with wrong-signed reduced
    # costs over columns without an upper bound.
    ref = tp.Model(env=env)
    transport(ref, 1.0)
    ref.optimize()
    m = tp.Model(env=env)
    x = transport(m, 1e-8)
    text = solve_logged(m, tmp_path)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(ref.ObjVal * 1e-8, rel=1e-9)
    if engine.name == "HiGHS":
        assert "Costs all below 0.001: the engine solves the objective times" in text
        # Duals and reduced costs in the model's units.
        assert m.Pi == pytest.approx([p * 1e-8 for p in ref.Pi], rel=1e-6, abs=1e-20)
        rc = [v.RC for v in x.values()]
        assert rc == pytest.approx([r * 1e-8 for r in ref.RC], rel=1e-6, abs=1e-18)


def test_bounds_and_targets_in_the_models_units(env):
    # The callback's bound, BestObjStop and MIPGapAbs are the model's, the
    # engine solving the objective times 2^k (a cover whose search takes a
    # few nodes: optimum 1047 unscaled).
    m = tp.Model(env=env)
    set_cover(m, 0, 1e-9, n=150, rows=120, k=5)
    bounds = []

    def cb(model, where):
        if where == XRV.Callback.MIP:
            bounds.append(model.cbGet(XRV.Callback.MIP_OBJBND))

    m.optimize(cb)
    optimum = m.ObjVal
    assert optimum == pytest.approx(1.047e-6, rel=1e-9)
    finite = [b for b in bounds if abs(b) < 1e30]
    assert finite and all(b <= optimum * (1 + 1e-9) for b in finite)
    assert max(finite) > optimum / 10

    m.reset()
    m.Params.BestObjStop = 1.2e-6
    m.optimize()
    assert m.Status in (XRV.USER_OBJ_LIMIT, XRV.OPTIMAL)
    assert m.ObjVal <= 1.2e-6

    m.reset()
    m.Params.BestObjStop = -XRV.INFINITY
    m.Params.MIPGap = 0
    m.Params.MIPGapAbs = 1e-7
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal - m.ObjBound <= 1e-7 * (1 + 1e-9)
    assert m.ObjVal <= optimum + 1e-7


def test_an_lp_with_costs_of_1e_8_by_hand(env, engine):
    # min 1e-8 x + 3e-8 y, x + y >= 4, x <= 1: x = 1, y = 3: 1e-7; the
    # row's dual 3e-8, x's reduced cost -2e-8.
    m = tp.Model(env=env)
    x, y = m.addVar(ub=1), m.addVar()
    c = m.addConstr(x + y >= 4)
    m.setObjective(1e-8 * x + 3e-8 * y)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1e-7, rel=1e-12)
    assert [x.X, y.X] == pytest.approx([1, 3])
    if engine.name == "HiGHS":
        assert c.Pi == pytest.approx(3e-8, rel=1e-9)
        assert x.RC == pytest.approx(-2e-8, rel=1e-9)
