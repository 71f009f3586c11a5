"""Objectives whose costs are all far below 1: both engines hold objective
values to absolute tolerances (a dual tolerance of 1e-7, HiGHS's search
prunes within 1e-6 of its incumbent), so such an objective is handed over
scaled up by a power of two and every objective value, bound and dual that
comes back is divided again.  Scaling the objective by a positive factor
keeps the optimal points: the oracle of each model below is the same model
with its costs as they were before the factor."""
import math
import random

import numpy as np

import pytest

from conftest import log_solve, solve_logged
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
        assert "Costs that decide the answer below 0.001: the engine solves the objective times" in text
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


# ---------------------------------------------------------------------------
# Costs that decide nothing beside tiny costs.  A column with cost 1 that
# every optimum keeps at the end of its range (in no row, or in rows that
# never hold it back from there) decides nothing: the scale is taken from
# the costs that do.  The oracle of each model is the cover with its costs
# as drawn, times 1e-9; z is 0 at every optimum (or 1 maximizing with cost
# -1 ... so that z = 0 there too).

def pinned_cover(m, seed, form):
    """set_cover times 1e-9 plus z in [0, 1] with cost 1 (minimizing) or -1
    (maximizing the negated costs): in no row, in a cover row that never
    holds it back (coefficient -1), or covering a row ("penalty": it
    decides, an elastic slack of cost 1)."""
    rnd = random.Random(seed)
    n, rows, k = 60, 40, 6
    sense = XRV.MAXIMIZE if form == "maximizing" else XRV.MINIMIZE
    x = [m.addVar(vtype=XRV.BINARY) for _ in range(n)]
    cover = [m.addConstr(tp.quicksum(x[j] for j in rnd.sample(range(n), k)) >= 1) for _ in range(rows)]
    m.setObjective(tp.quicksum(rnd.randint(10, 100) * 1e-9 * sense * v for v in x), sense)
    z = m.addVar(ub=1, obj=float(sense))
    if form == "held by no row":
        m.chgCoeff(cover[0], z, -1.0)
    elif form == "penalty":
        m.chgCoeff(cover[0], z, 1.0)
    return x, z


@pytest.mark.parametrize("form", ["in no row", "held by no row", "maximizing", "penalty"])
def test_tiny_costs_beside_a_cost_of_1(env, engine, form, tmp_path):
    # Before: OPTIMAL at ten times the optimum, with that bound (HiGHS
    # prunes within 1e-6 of its incumbent; the objective was not scaled
    # because of z's cost).  The penalty decides (a row holds it), and its
    # cost keeps the scale at 1: the engine is then asked again at a scale
    # where it resolves the gap.
    ref = tp.Model(env=env)
    set_cover(ref, 0, 1.0)
    ref.optimize()
    optimum = ref.ObjVal * 1e-9 * (-1 if form == "maximizing" else 1)
    m = tp.Model(env=env)
    x, z = pinned_cover(m, 0, form)
    text = solve_logged(m, tmp_path)
    # z's cost decides nothing: the scale comes from the cover's costs at
    # once.  The penalty's keeps it at 1 for the search's root (the cover's
    # costs move the objective by 1e-7 at most, which the engine resolves):
    # its bound and incumbent then show the gap finer than the engine's
    # resolution, and the objective is scaled to fit it.
    first = text.split("solving again")[0]
    assert ("Costs that decide the answer below 0.001" in first) == (form != "penalty")
    if form == "penalty":
        assert "solving again with the objective times" in text
    assert m.Status == XRV.OPTIMAL
    gap = max(m.Params.MIPGapAbs, m.Params.MIPGap * abs(optimum))
    assert m.ObjVal == pytest.approx(optimum, abs=gap)
    assert abs(m.ObjVal - m.ObjBound) <= gap * (1 + 1e-9)
    assert z.X == pytest.approx(0, abs=1e-9)
    assert m.ObjVal == pytest.approx(m.ObjCon + sum(v.Obj * v.X for v in x + [z]), rel=1e-12)


def test_an_optimum_the_engine_cannot_resolve_is_not_called_optimal(env):
    # A penalty that a row holds, of 2^32 (no scale may take it further),
    # beside costs of 1e-9: HiGHS closes nodes within 1e-6 of its
    # incumbent, so its bound holds only to 1e-6, far more than the gap at
    # an optimum of 2.78e-7.  An absolute allowance of 1e-6 in the gap let
    # this through as OPTIMAL at ten times the optimum.
    ref = tp.Model(env=env)
    set_cover(ref, 0, 1.0)
    ref.optimize()
    optimum = ref.ObjVal * 1e-9
    m = tp.Model(env=env)
    x, z = pinned_cover(m, 0, "penalty")
    z.Obj = 4294967296.0
    m.optimize()
    assert m.Status == XRV.SUBOPTIMAL
    # The bound the costs give over the columns' ranges.
    assert m.ObjBound == 0.0
    assert m.ObjVal >= optimum * (1 - 1e-9)


@pytest.mark.parametrize("kind", ["LP", "MILP", "QP", "QCP", "MIQP"])
def test_costs_below_the_least_normal_double(m, kind):
    # 1e-310 is subnormal: the power of two that puts it near 1 is beyond
    # the doubles, and the engine got costs of infinity (a QP was refused
    # as bad data, SCIP failed making its variables).  2 at x = 0 (the
    # costs move the objective by less than its rounding).
    q = 1e-310
    x = m.addVar(lb=-1, ub=1, vtype=XRV.INTEGER if kind in ("MILP", "MIQP") else XRV.CONTINUOUS)
    y = m.addVar(lb=-1, ub=1)
    if kind in ("LP", "MILP"):
        m.setObjective(q * x + q * y + 2.0)
    elif kind == "QP":
        m.setObjective(q * x * x + 2.0)
    elif kind == "QCP":
        m.addQConstr(x * x + y * y <= 1)
        m.setObjective(q * x + q * y + 2.0)
    else:
        m.setObjective(q * x * x + q * y + 2.0)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == 2.0


def objective_constant_entries(tmp_path):
    """Each way an objective constant of `k` enters a model of x in [0, 10]:
    a callable of (model, x, k)."""
    def lp_file(m, x, k):
        path = tmp_path / "c.lp"
        path.write_text(f"Minimize\n obj: x + {k!r}\nSubject To\n c: x <= 3\nEnd\n")
        return tp.read(str(path))

    def mps_file(m, x, k):
        path = tmp_path / "c.mps"
        path.write_text(f"NAME t\nROWS\n N obj\n L c\nCOLUMNS\n x obj 1 c 1\nRHS\n rhs obj {-k!r} c 3\nENDATA\n")
        return tp.read(str(path))

    def xrv_file(m, x, k):
        m.setObjective(x + 1.0)
        path = tmp_path / "c.xrv"
        m.write(str(path))
        path.write_text(path.read_text().replace("OBJCON 1", f"OBJCON {k!r}"))
        return tp.read(str(path))

    return {
        "setObjective": lambda m, x, k: m.setObjective(x + k),
        "ObjCon": lambda m, x, k: setattr(m, "ObjCon", k),
        "setObjectiveN": lambda m, x, k: m.setObjectiveN(x + k, 0),
        "LP file": lp_file,
        "MPS file": mps_file,
        "model file": xrv_file,
    }


@pytest.mark.parametrize("entry", ["setObjective", "ObjCon", "setObjectiveN", "LP file", "MPS file", "model file"])
def test_an_objective_constant_of_infinity_is_refused(m, tmp_path, entry):
    # 1e100 and beyond is the library's infinity: a constant that large was
    # kept as infinity without a word, and the solve answered OPTIMAL with
    # the objective +infinity.  An objective coefficient that large is
    # refused, and so is the constant, wherever it enters.
    enter = objective_constant_entries(tmp_path)[entry]
    x = m.addVar(ub=10, name="x")
    m.update()
    for k in (1e100, 1e300, -1e100):
        with pytest.raises((tp.TavrixError, AttributeError), match="must be finite|objective constant"):
            enter(m, x, k)
            m.update()
    # Just below it, a number.
    got = enter(m, x, 1e99)
    model = got if isinstance(got, tp.Model) else m
    model.Params.OutputFlag = 0
    model.optimize()
    assert model.Status == XRV.OPTIMAL
    assert model.ObjVal == pytest.approx(1e99, rel=1e-15)


@pytest.mark.parametrize("vtype", [XRV.CONTINUOUS, XRV.INTEGER])
@pytest.mark.parametrize("c, K", [(1.0, -1e99), (1.0, -9.999999999999998e99), (1.0, 9e99), (1.0, -1e50),
                                  (1.0, 1e15), (1e-300, 0.0), (1e-200, 0.0)])
def test_extreme_objectives_on_scip(env, vtype, c, K):
    # x in [0, 10], y in [0, 5], x + y >= 3, x^2 + y^2 <= 200 (SCIP's
    # route), min c x + 2c y + K: by hand the optimum is (3, 0) at 3c + K,
    # as on HiGHS without the quadratic row.  A constant beyond SCIP's
    # infinity (1e98) made it NUMERIC, one of 1e50 let it stop at (10, 5);
    # an absolute gap asked in the units of costs of 1e-300 stopped it
    # before any bound, SUBOPTIMAL at (5, 2.5).  (MIPGapAbs 1e-10 is more
    # than a MIP's whole objective of 1e-299: every point is within it, on
    # both engines; the MIP asks for none here.)
    m = tp.Model(env=env)
    if vtype == XRV.INTEGER:
        m.Params.MIPGapAbs = 0
    x, y = m.addVar(ub=10, vtype=vtype), m.addVar(ub=5)
    m.addConstr(x + y >= 3)
    m.addQConstr(x * x + y * y <= 200)
    m.setObjective(c * x + 2 * c * y + K)
    m.optimize()
    assert (m.Status, m.ObjVal) == (XRV.OPTIMAL, 3 * c + K)
    assert [x.X, y.X] == pytest.approx([3.0, 0.0], abs=1e-9)
    if vtype == XRV.INTEGER:
        assert m.ObjBound == pytest.approx(3 * c + K, rel=1e-12)


def test_limits_beside_a_constant_scip_does_not_hold(env):
    # A constant of 1e15 stays out of SCIP, and every limit handed to it
    # leaves it out too: the objective is 1e15 + 3 at (3, 0), 1e15 + 10 at
    # the first point SCIP finds, (5, 2.5).
    K = 1e15

    def solve(vtype=XRV.INTEGER, **params):
        m = tp.Model(env=env)
        for k, v in params.items():
            m.setParam(k, v)
        x, y = m.addVar(ub=10, vtype=vtype), m.addVar(ub=5)
        m.addConstr(x + y >= 3)
        m.addQConstr(x * x + y * y <= 200)
        m.setObjective(x + 2 * y + K)
        m.optimize()
        return m.Status, m.ObjVal if m.SolCount else None

    assert solve(Cutoff=K + 2.5) == (XRV.CUTOFF, None)
    assert solve(Cutoff=K + 3.5) == (XRV.OPTIMAL, K + 3)
    assert solve(vtype=XRV.CONTINUOUS, Cutoff=K + 2.5) == (XRV.CUTOFF, None)
    status, objval = solve(BestObjStop=K + 20)
    assert status in (XRV.USER_OBJ_LIMIT, XRV.OPTIMAL) and objval <= K + 20
    status, objval = solve(BestBdStop=K + 2)
    assert status in (XRV.USER_OBJ_LIMIT, XRV.OPTIMAL) and objval >= K + 3


def stop_model(env, lb, ub, vt, c, rows):
    m = tp.Model(env=env)
    x = [m.addVar(lb=-XRV.INFINITY if lb[j] is None else lb[j], ub=XRV.INFINITY if ub[j] is None else ub[j],
                  vtype=XRV.CONTINUOUS if vt[j] == "C" else XRV.INTEGER) for j in range(len(c))]
    for idx, a, lo, hi in rows:
        e = tp.LinExpr(a, [x[j] for j in idx])
        if lo is not None:
            m.addConstr(e >= lo)
        if hi is not None:
            m.addConstr(e <= hi)
    m.setObjective(tp.LinExpr(c, x))
    m.Params.MIPGap = 1e-9
    return m


@pytest.mark.parametrize("route", ["HiGHS", "SCIP with a callback"])
def test_stops_on_the_objective_and_the_bound_with_tiny_costs(env, route):
    # Costs of 1e-9..1e-7.  (a) BestObjStop above the optimum -1.3504e-8:
    # the bound came back as SCIP's "no bound" divided by the scale
    # (-1.86e91).  (b) BestBdStop below the optimum 6.88e-7: SCIP's box of
    # the columns without bounds stopped on its own bound, no bound of the
    # model, and the answer had none (status 15, ObjBound -inf).
    a = stop_model(env, [0.0, 1.0, 1.0, -2.0, 1.0, 0.0, 1.0], [1.0, 4.0, 7.0, 4.0, 2.0, 4.0, 3.0], "CIICCII",
                   [-1.688e-09, 0.0, -1.055e-09, 1.688e-09, 0.0, -6.33e-10, 2.11e-10],
                   [[[0, 3, 5, 6], [-1.0, -3.0, -4.0, -3.0], -6.5, None],
                    [[0, 2, 3, 5, 6], [-4.0, 1.0, 4.0, 2.0, -1.0], -5.5, None],
                    [[0, 2, 3, 5, 6], [2.0, -1.0, 5.0, 4.0, 2.0], None, -3.0],
                    [[2, 3, 5, 6], [-3.0, -5.0, 2.0, -1.0], -8.0, None]])
    b = stop_model(env, [-1.0, 0.0, -3.0, 1.0, -3.0], [None, None, 5.0, None, 4.0], "IICII",
                   [1.72e-08, 5.16e-08, 6.88e-08, 1.376e-07, 1.548e-07],
                   [[[0, 4], [-1.0, 1.0], 2.5, None], [[0, 1, 3, 4], [-4.0, -4.0, -5.0, -1.0], None, -37.5]])
    a.Params.BestObjStop = -6.752e-09
    b.Params.BestBdStop = 3.44e-07
    for m in (a, b):
        if route == "HiGHS":
            m.optimize()
        else:
            m.Params.LazyConstraints = 1
            m.optimize(lambda model, where: None)
    assert a.Status in (XRV.USER_OBJ_LIMIT, XRV.OPTIMAL)
    assert a.ObjVal <= -6.752e-09
    assert a.ObjBound <= -1.3504e-08 * (1 - 1e-9)
    assert a.ObjBound == -math.inf or a.ObjBound > -1.0
    assert b.Status in (XRV.USER_OBJ_LIMIT, XRV.OPTIMAL)
    if b.Status == XRV.USER_OBJ_LIMIT:
        assert 3.44e-07 <= b.ObjBound <= 6.88e-07 * (1 + 1e-9)
    else:
        assert b.ObjVal == pytest.approx(6.88e-07, rel=1e-9)


def test_a_tiny_cost_that_decides_nothing_keeps_presolve(m, tmp_path):
    # A column in no row with cost 1e-11 (0 at every optimum) switched the
    # engine's presolve off for the whole MIP: 21 times as slow.
    x = set_cover(m, 0, 1.0)
    z = m.addVar(obj=1e-11)
    text = solve_logged(m, tmp_path)
    assert "solved without presolve" not in text
    assert m.Status == XRV.OPTIMAL
    assert z.X == 0


def test_tiny_costs_over_rooms_the_rows_bound_keep_presolve(m, tmp_path):
    # Lot sizing: production p_t <= 1e4 s_t (a setup s_t of cost 50), stock
    # h_t = h_(t-1) + p_t - d_t, production and stock costing 3e-10 a unit.
    # Without bounds of their own these columns switched the engine's
    # presolve off (2.95 times as slow on a public lot sizing).  The rows
    # bound every room: such a cost moves the objective by 3e-6 at most,
    # which the dual tolerance resolves (1e-10) and presolve may take for
    # zero.  The optimum: one setup, in period 0, and 3e-10 times the units
    # made and kept.
    d = [30, 40, 50, 20]
    p = [m.addVar() for _ in d]
    s = [m.addVar(vtype=XRV.BINARY) for _ in d]
    h = [m.addVar() for _ in d]
    for t in range(len(d)):
        m.addConstr(p[t] <= 1e4 * s[t])
        m.addConstr((h[t - 1] if t else 0) + p[t] - h[t] == d[t])
    m.setObjective(tp.quicksum(50 * v for v in s) + 3e-10 * (tp.quicksum(p) + tp.quicksum(h)))
    text = solve_logged(m, tmp_path)
    assert "solved without presolve" not in text
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(50 + 3e-10 * (140 + 110 + 70 + 20), rel=1e-9)


@pytest.mark.parametrize("form", ["costs over ranges", "whole steps"])
def test_an_optimum_of_0_the_search_resolves_needs_no_second_solve(m, tmp_path, form):
    # At an optimum of 0 the gap is MIPGapAbs, far below HiGHS's resolution
    # of 1e-6; the answer stands without a second solve where the costs
    # over the columns' ranges bound the objective at 0 (costs of 0.5 and
    # 1e-9 on columns from 0 up), or where the objective moves in whole
    # steps (2 x - 3 y over integers).
    if form == "costs over ranges":
        x, y = m.addVar(vtype=XRV.BINARY), m.addVar(ub=10)
        w = m.addVar(vtype=XRV.INTEGER, ub=5)
        m.addConstr(x + y - w >= 0)
        m.setObjective(0.5 * x + 1e-9 * y)
    else:
        x, y = m.addVar(vtype=XRV.INTEGER, ub=3), m.addVar(vtype=XRV.INTEGER, ub=3)
        m.addConstr(2 * x - 3 * y >= 0)
        m.setObjective(2 * x - 3 * y)
    text = solve_logged(m, tmp_path)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == 0.0
    assert "closes nodes within" not in text


# ---------------------------------------------------------------------------
# The engine's resolution against the gap asked: HiGHS closes a node within
# 1e-6 of its incumbent, SCIP within its epsilon (and an objective it holds
# through its epigraph row moves within that row's feasibility tolerance).
# Where the gap asked (MIPGap of the objective, MIPGapAbs, the rounding of
# the objective's terms) is finer, the engine gets its objective at a scale
# that resolves it.

INSTANCES = __import__("pathlib").Path(__file__).resolve().parents[1] / "data" / "instances"


@pytest.mark.parametrize("seed", [2, 24, 31, 34, 54])
def test_near_ties_at_gaps_0_are_exact(env, seed):
    # Set covers of 14 binaries with costs 1..5 plus perturbations of at most
    # 3e-7: HiGHS answered each OPTIMAL 1e-9 to 6.6e-7 above the optimum,
    # four with ObjBound above it, under an allowance of FeasibilityTol
    # times the objective.  The optimum by enumerating all 2^14 points.
    import itertools

    import numpy as np
    n, rows = 14, 12
    rnd = random.Random(seed)
    A = np.zeros((rows, n))
    for i in range(rows):
        for j in rnd.sample(range(n), 3):
            A[i, j] = 1
    c = np.array([rnd.randint(1, 5) + rnd.uniform(-3e-7, 3e-7) for _ in range(n)])
    pts = np.array(list(itertools.product([0, 1], repeat=n)), dtype=float)
    best = float((pts[(pts @ A.T >= 1).all(axis=1)] @ c).min())
    m = tp.Model(env=env)
    x = m.addMVar(n, vtype="B")
    m.addConstr(A @ x >= 1)
    m.setObjective(c @ x)
    m.Params.MIPGap = 0
    m.Params.MIPGapAbs = 0
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, rel=1e-12)
    assert m.ObjBound <= best * (1 + 1e-12)


# Convex models whose optimum is exactly 0 (every cost pushes towards 0,
# Q is positive semidefinite, x = 0 meets every row): SCIP's bound of
# -1.1e-9 beside the objective 0, and a point at 3.16e-7 that its epigraph
# row's tolerance let pass, were SUBOPTIMAL under MIPGapAbs 1e-10.
ZERO_OPTIMA = {
    "MIQCP": dict(lb=[-1.0, 0.0, 0.0], ub=[2.0, 2.0, 3.0], integer=[], c=[0.0, 1.0, 4.0],
                  Q=[[0.0916, 0.1425, -0.0618], [0.1425, 2.4077, 0.7633], [-0.0618, 0.7633, 0.3798]],
                  rows=[([3.0, 2.0, 2.0], 6.0), ([1.0, 0.0, 3.0], 4.0)],
                  qrows=[([[0.106, 0.0186, -0.0387], [0.0186, 1.2836, 0.1895], [-0.0387, 0.1895, 1.0629]],
                          [-2.0, 0.0, 2.0], 10.0)]),
    "MIQP": dict(lb=[-3.0, 0.0, -2.0], ub=[1.0, 2.0, 0.0], integer=[0], c=[0.0, 1.0, -2.0],
                 Q=[[0.9020, 0.0600, -0.4599], [0.0600, 0.1476, 0.0265], [-0.4599, 0.0265, 1.4486]],
                 rows=[([2.0, 0.0, -3.0], 2.0), ([3.0, -2.0, -2.0], 2.0)], qrows=[]),
}


@pytest.mark.parametrize("kind", list(ZERO_OPTIMA))
def test_a_convex_optimum_of_0_is_optimal(env, kind):
    d = ZERO_OPTIMA[kind]
    m = tp.Model(env=env)
    n = len(d["lb"])
    x = [m.addVar(lb=d["lb"][j], ub=d["ub"][j], vtype=XRV.INTEGER if j in d["integer"] else XRV.CONTINUOUS)
         for j in range(n)]
    for a, b in d["rows"]:
        m.addConstr(tp.quicksum(a[j] * x[j] for j in range(n)) <= b)
    for P, q, r in d["qrows"]:
        m.addQConstr(tp.quicksum(P[i][j] * x[i] * x[j] for i in range(n) for j in range(n))
                     + tp.quicksum(q[j] * x[j] for j in range(n)) <= r)
    m.setObjective(tp.quicksum(d["Q"][i][j] * x[i] * x[j] for i in range(n) for j in range(n))
                   + tp.quicksum(d["c"][j] * x[j] for j in range(n)))
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    if kind == "MIQCP":
        # No relaxation before the search (a quadratic row): the run is made
        # again with SCIP's feasibility tolerance at 8e-10, so that the
        # objective's row resolves the gap; its point may leave a bound by
        # that much, which the costs of 1 and 4 make worth -3.6e-9.
        assert -1e-8 <= m.ObjVal <= 1e-10
    else:
        assert m.ObjVal == pytest.approx(0.0, abs=1e-10)
    if kind == "MIQP":
        assert -1e-10 <= m.ObjBound <= 1e-10


@pytest.mark.parametrize("name, optimum, runs", [("egout.mps", 568.1007, 2), ("flugpl.mps", 1201500, 1)])
def test_a_small_optimum_is_scaled_for_at_the_root(tmp_path, env, name, optimum, runs):
    # Each with the constant that puts its optimum at 1e-3: the gap asked,
    # 1e-7, is finer than HiGHS's 1e-6.  egout: the search's root bound and
    # first incumbent show it, and the run stops there to be made once at
    # the scale that fits (a second full solve after the first restarted
    # ten times on lotsize).  flugpl: its objective moves in steps of 30
    # (its overtime columns, continuous, are whole at an optimum: each is
    # capped by rows over integer columns), which the engine resolves.
    m = tp.read(str(INSTANCES / name), env=env)
    m.ObjCon = -optimum + 1e-3
    text = solve_logged(m, tmp_path)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1e-3, abs=1e-7)
    assert m.ObjBound <= m.ObjVal and m.ObjVal - m.ObjBound <= 1e-4 * m.ObjVal
    assert 1 + text.count("solving again") == runs
    if runs == 2:
        assert "more than the least gap an answer between its bound and its incumbent may be asked" in text


def test_small_costs_beside_a_penalty_that_relaxes_a_row(env):
    # 2122.lp with its costs times 1e-6, and z in [0, 1] of cost 1 that
    # relaxes row 24: with the scale from z's cost the engine's search left
    # the other costs unresolved and answered -0.187662351 with ObjBound
    # -0.187651175, below the model's optimal point (2122's own, at z = 0)
    # of -0.187612944.  The small costs are lifted as far as z's allows.
    m = tp.read(str(INSTANCES / "2122.lp"), env=env)
    for v in m.getVars():
        v.Obj = v.Obj * 1e-6
    m.ObjCon = m.ObjCon * 1e-6
    row = m.getConstrs()[24]
    z = m.addVar(ub=1.0, obj=-1.0, column=tp.Column([-1.0], [row]))
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    best = -0.187612944194
    assert m.ObjBound >= best * (1 - 1e-9)
    assert m.ObjVal >= m.ObjBound - 1e-4 * abs(m.ObjBound)


def test_an_unbounded_miqp_with_a_tiny_cost(env):
    # min c y + z + 1000 z^2 over integer y >= -2 in no row: unbounded at any
    # c < 0.  At c = -2.82e-10 SCIP took the cost for zero, bounded the
    # objective at -3 beside its own point at -14.96 (y = 2e12), and that
    # bound moved onto the point made it OPTIMAL.
    for c in (-2.82e-10, -1e-6):
        m = tp.Model(env=env)
        y = m.addVar(lb=-2, vtype=XRV.INTEGER)
        z = m.addVar(lb=-3, ub=3)
        m.setObjective(c * y + z + 1000 * z * z)
        m.Params.TimeLimit = 20
        m.optimize()
        assert m.Status == XRV.UNBOUNDED, c


def test_costs_of_1e_10_beside_a_cost_of_1_at_gaps_0(env, engine):
    # Eight groups of three binaries (one chosen in each) under three
    # knapsack rows; the costs are whole numbers times 1.62e-10, and one
    # column costs -1.  SCIP, whose search prunes within its epsilon of
    # 1e-9, answered OPTIMAL a unit of the small costs (1.62e-10) above the
    # optimum, also at the objective times 8.  The optimum by enumerating
    # the 3^8 choices; an answer short of it must not be called optimal.
    import itertools
    s = 1.62e-10
    costs = [3, 10, None, 3, 17, 16, 20, 5, 14, 17, 11, 1, 14, 12, 19, 2, 12, 2, 16, 12, 19, 1, 13, 8]
    c = [-1.0 if k is None else k * s for k in costs]
    weights = [[16, 22, 5, 18, 15, 9, 9, 22], [14, 13, 12, 13, 25, 22, 11, 22], [10, 8, 17, 21, 17, 6, 9, 11]]
    caps = [41, 42, 41]
    best = min(
        math.fsum(c[3 * g + pick[g]] for g in range(8))
        for pick in itertools.product(range(3), repeat=8)
        if all(sum(w[g] for g in range(8) if pick[g] == k) <= caps[k] for k, w in enumerate(weights)))
    m = tp.Model(env=env)
    x = [m.addVar(vtype=XRV.BINARY) for _ in c]
    for g in range(8):
        m.addConstr(x[3 * g] + x[3 * g + 1] + x[3 * g + 2] == 1)
    for k, w in enumerate(weights):
        m.addConstr(tp.quicksum(w[g] * x[3 * g + k] for g in range(8)) <= caps[k])
    m.setObjective(tp.quicksum(cj * v for cj, v in zip(c, x)))
    m.Params.MIPGap = 0
    m.Params.MIPGapAbs = 0
    m.optimize()
    assert m.Status in (XRV.OPTIMAL, XRV.SUBOPTIMAL)
    point = m.getAttr("X", x)
    assert m.ObjVal == pytest.approx(math.fsum(cj * v for cj, v in zip(c, point)), abs=1e-15)
    if engine.name == "SCIP":
        assert m.Status == XRV.OPTIMAL
    if m.Status == XRV.OPTIMAL:
        assert m.ObjVal == pytest.approx(best, abs=1e-14)
        assert m.ObjBound <= best + 1e-14
    else:
        assert m.ObjVal >= best - 1e-15


# ---------------------------------------------------------------------------
# Ordinary models take one run: a safeguard of the resolution acts only on
# evidence that it can change the answer.

def transport_mip(m, S, seed):
    """A transport MIP with integer flows on `m`: S sources and S sinks,
    supplies and demands in [50, 150], demand at 95 % of supply, costs in
    [1, 100] unrounded.  (x, A, supplies, demands, its optimum): that of the
    LP with the sides rounded inwards to whole numbers, whose matrix, the
    incidence matrix of a bipartite graph, makes its optimal vertex whole."""
    import scipy.optimize
    import scipy.sparse as sp
    rng = np.random.default_rng(seed)
    sup, dem = rng.uniform(50, 150, S), rng.uniform(50, 150, S)
    dem *= 0.95 * sup.sum() / dem.sum()
    cost = rng.uniform(1, 100, S * S)
    j = np.arange(S * S)
    A = sp.csr_matrix((np.ones(2 * S * S), (np.r_[j // S, S + j % S], np.r_[j, j])), shape=(2 * S, S * S))
    x = m.addMVar(S * S, vtype=XRV.INTEGER)
    m.addConstr(A[:S] @ x <= sup)
    m.addConstr(A[S:] @ x >= dem)
    m.setObjective(cost @ x)
    lp = scipy.optimize.linprog(cost, A_ub=sp.vstack([A[:S], -A[S:]]), b_ub=np.r_[np.floor(sup), -np.ceil(dem)],
                                method="highs")
    flows = np.round(lp.x)
    assert (A[:S] @ flows <= sup).all() and (A[S:] @ flows >= dem).all()
    return x, A, sup, dem, math.fsum(cost * flows)


def test_a_bound_before_the_root_lp_makes_no_second_run(env, tmp_path):
    # HiGHS reports its feasibility jump's incumbent beside a dual bound of
    # 0 before its root LP, where the gap asked of an answer near 0 is
    # MIPGapAbs.  The watch took that for evidence and solved the model
    # again with the objective times 16384; its optimum is 16349, where
    # MIPGap asks a gap of 1.6.
    m = tp.Model(env=env)
    S = 20
    x, A, sup, dem, optimum = transport_mip(m, S, 5)
    text = solve_logged(m, tmp_path)
    assert "solving again" not in text
    assert m.Status == XRV.OPTIMAL
    assert abs(m.ObjVal - m.ObjBound) <= 1e-4 * abs(m.ObjVal)
    assert abs(m.ObjVal - optimum) <= 1e-4 * optimum
    X = x.X
    assert (A[:S] @ X <= sup + 1e-6).all() and (A[S:] @ X >= dem - 1e-6).all()


def assignment(m, seed, agents=3, jobs=8):
    """A generalised assignment on `m`: each job to one agent, weights in
    [5, 25], each agent's capacity 0.9 to 1.2 times its share of the weights
    it could take, costs in [1, 50) unrounded.  (x, its optimum by every
    assignment)."""
    import itertools
    rng = np.random.default_rng(seed)
    w = rng.integers(5, 26, (agents, jobs)).astype(float)
    cost = rng.uniform(1, 50, (agents, jobs))
    cap = np.floor(rng.uniform(0.9, 1.2, agents) * w.sum(axis=1) / agents)
    x = m.addMVar((agents, jobs), vtype=XRV.BINARY)
    m.addConstr(x.sum(axis=0) == 1)
    m.addConstr((w * x).sum(axis=1) <= cap)
    m.setObjective((cost * x).sum())
    picks = np.array(list(itertools.product(range(agents), repeat=jobs)))
    load = np.stack([np.where(picks == a, w[a], 0.0).sum(axis=1) for a in range(agents)], axis=1)
    fits = picks[(load <= cap).all(axis=1)]
    best = fits[np.argmin(cost[fits, np.arange(jobs)].sum(axis=1))]
    return x, math.fsum(cost[best[k], k] for k in range(jobs))


@pytest.mark.parametrize("shape", ["transport", "assignment"])
def test_gap_0_takes_one_run_at_the_scale_that_resolves_it(env, tmp_path, shape):
    # At MIPGap 0 every answer is asked MIPGapAbs (1e-10), or the rounding
    # of its terms where coarser (2e-9 at 2e4), finer than the 1e-6 within
    # which HiGHS closes a node: the engine gets the scale that resolves it
    # from the start.  The watch never fired at MIPGap 0, and the bound
    # check solved each model again in full at a larger scale (twice the
    # engine's time alone); the transport MIP's search ends at its root,
    # where no watch can stop it.
    m = tp.Model(env=env)
    if shape == "transport":
        x, _, _, _, optimum = transport_mip(m, 12, 11)
    else:
        x, optimum = assignment(m, 4)
    m.Params.MIPGap = 0
    text = solve_logged(m, tmp_path)
    assert "solving again" not in text
    assert "Every answer is asked a gap finer than the engine resolves" in text
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(optimum, rel=1e-12)
    assert m.ObjBound <= m.ObjVal and m.MIPGap <= 1e-12


@pytest.mark.parametrize("shape", ["transport", "assignment"])
def test_gap_0_on_scip_takes_one_run_at_the_epsilon_that_resolves_it(env, tmp_path, monkeypatch, shape):
    # SCIP closes a node within its epsilon (1e-9) of its incumbent, coarser
    # than the MIPGapAbs every answer is asked at MIPGap 0: the bound check
    # solved each MIP again at 64 times its objective.  Its epsilon goes
    # down to that gap before its search instead.
    monkeypatch.setenv("TAVRIX_TEST_ENGINE", "SCIP")
    m = tp.Model(env=env)
    if shape == "transport":
        x, _, _, _, optimum = transport_mip(m, 12, 11)
    else:
        x, optimum = assignment(m, 4)
    m.Params.MIPGap = 0
    text = solve_logged(m, tmp_path)
    assert "solving again" not in text
    assert "its epsilon is 1.0e-10" in text
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(optimum, rel=1e-12)
    assert m.ObjBound <= m.ObjVal and m.MIPGap <= 1e-12


# Integer columns in [-3, 3] under two rows, costs of 1e-9 beside a cost of
# 1: HiGHS's presolve takes the small costs for nothing ("excessively small
# costs"), reduces the model to empty and calls a point 5.4e-8 (first) and
# 8e-9 (second) above the optimum optimal with that bound.  At MIPGap 0
# that was taken as meeting MIPGapAbs within the engine's 1e-6.
TINY_BESIDE_ONE = [
    ([4e-09, -8e-09, -9e-09, 1.0], [([-3, -4, 0, -1], 0), ([-2, -3, 4, -3], 6)]),
    ([-7e-09, 0.0, 8e-09, 1.0], [([-4, 3, -1, -2], 4), ([3, -1, -2, -2], 4)]),
]


@pytest.mark.parametrize("c, rows", TINY_BESIDE_ONE)
def test_gap_0_asks_mipgapabs_beside_costs_the_presolve_drops(env, engine, c, rows):
    import itertools
    from fractions import Fraction
    points = [p for p in itertools.product(range(-3, 4), repeat=4)
              if all(sum(a[j] * p[j] for j in range(4)) <= b for a, b in rows)]
    optimum = float(min(sum(Fraction(c[j]) * p[j] for j in range(4)) for p in points))
    m = tp.Model(env=env)
    x = [m.addVar(lb=-3, ub=3, vtype=XRV.INTEGER) for _ in range(4)]
    for a, b in rows:
        m.addConstr(tp.quicksum(a[j] * x[j] for j in range(4)) <= b)
    m.setObjective(tp.quicksum(c[j] * x[j] for j in range(4)))
    m.Params.MIPGap = 0
    m.optimize()
    assert m.Status in (XRV.OPTIMAL, XRV.SUBOPTIMAL)
    if engine.name == "HiGHS":
        assert m.Status == XRV.OPTIMAL
    if m.Status == XRV.OPTIMAL:
        assert m.ObjVal == pytest.approx(optimum, abs=1e-10)
        assert m.ObjBound <= optimum + 1e-10


def test_a_root_lp_that_leaves_the_bound_where_it_was_is_no_evidence(env, tmp_path):
    # semicon1 (SCIP's check/instances/MIP) as published: min x1 = x3 + x4
    # with x4 + x5 >= 8.9, x5 - x3 <= 8.9 and x5 = 10 - s, s semi-continuous
    # in [2.8, 10]: x1 >= |x5 - 8.9|, least at s = 0 (1.1; s >= 2.8 leaves
    # 1.7 at least).  HiGHS's root LP left the bound at the 0 its
    # propagation gave beside the incumbent 1.1, where MIPGap asks 1.1e-4:
    # the watch took that for room for answers near 0 and made the run twice.
    m = tp.Model(env=env)
    x1 = m.addVar(lb=-XRV.INFINITY)
    s = m.addVar(lb=2.8, ub=10, vtype=XRV.SEMICONT)
    x3, x4, x5 = m.addVar(), m.addVar(), m.addVar()
    m.addConstr(x1 - x3 - x4 == 0)
    m.addConstr(-x3 + x5 <= 8.9)
    m.addConstr(x4 + x5 >= 8.9)
    m.addConstr(s + x5 == 10)
    m.setObjective(x1)
    text = solve_logged(m, tmp_path, Threads=1)
    assert "solving again" not in text
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1.1, abs=1e-9)
    assert s.X == pytest.approx(0.0, abs=1e-9)


def lattice_model(m, seed):
    """min sum w (x - p)^2 over 3 integer and 3 continuous columns in
    [-5, 5], p a point of the lattice strictly inside three rows: the
    optimum is 0 at p."""
    rng = np.random.default_rng(9500 + seed)
    p = np.r_[rng.integers(-3, 4, 3).astype(float), np.round(rng.uniform(-2, 2, 3), 3)]
    A = rng.integers(-2, 3, (3, 6)).astype(float)
    rhs = A @ p + np.round(rng.uniform(0, 1.5, 3), 2)
    w = np.round(rng.uniform(0.5, 3, 6), 2)
    x = [m.addVar(lb=-5, ub=5, vtype=XRV.INTEGER if i < 3 else XRV.CONTINUOUS) for i in range(6)]
    for r in range(3):
        m.addConstr(tp.quicksum(float(A[r, j]) * x[j] for j in range(6)) <= float(rhs[r]))
    m.setObjective(tp.quicksum(float(w[j]) * (x[j] - float(p[j])) * (x[j] - float(p[j])) for j in range(6)))
    return x, p


@pytest.mark.parametrize("seed", [0, 1, 2, 13])
def test_a_convex_miqp_optimum_of_0_inside_its_rows_is_optimal(env, seed, tmp_path):
    # At the default MIPGapAbs of 1e-10 an optimum of 0 is asked a gap below
    # SCIP's resolution at every scale: these ended SUBOPTIMAL (bounds of
    # -1e-9 to -5e-9 beside objectives of 1e-15), after a second solve at
    # 65536 times the objective, at 15 to 20 times SCIP's own time.
    m = tp.Model(env=env)
    x, p = lattice_model(m, seed)
    text = solve_logged(m, tmp_path)
    assert "solving again" not in text
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(0.0, abs=1e-6)
    assert m.ObjBound <= m.ObjVal
    assert [round(v.X) for v in x[:3]] == list(p[:3])


@pytest.mark.parametrize("case", ["integer data", "costs of 3 digits"])
def test_gap_0_with_an_optimum_of_0_is_optimal(env, case):
    # MIPGap 0 and MIPGapAbs 0: the LP with the integer columns fixed bounds
    # the objective 0 at -7.1e-15 (the rounding of its terms 8 - 7 - 1), and
    # the answer was SUBOPTIMAL with no bound; both engines alone prove it.
    m = tp.Model(env=env)
    if case == "integer data":
        x0 = m.addVar(lb=-2, ub=1)
        x1 = m.addVar(lb=-1, ub=0, vtype=XRV.INTEGER)
        x2 = m.addVar(lb=-1, ub=5, vtype=XRV.INTEGER)
        m.addConstr(x0 + 4 * x1 >= -2)
        m.addConstr(-x1 + x2 <= -0.5)
        m.addConstr(-4 * x1 + 5 * x2 <= -3.5)
        m.setObjective(-7 * x0 - 4 * x1 + x2 + 8)
        at, optimum = [1, 0, -1], 0.0
    else:
        lb, ub = [-3.0, -4.0, 1.0, -2.0], [-2.0, 0.0, 5.0, 0.0]
        x = [m.addVar(lb=lb[j], ub=ub[j], vtype=XRV.INTEGER if j == 2 else XRV.CONTINUOUS) for j in range(4)]
        m.addConstr(5 * x[2] + 2 * x[3] <= 23)
        m.addConstr(3 * x[0] + x[1] - 3 * x[2] - 2 * x[3] >= -21)
        m.setObjective(tp.LinExpr([-0.126, -0.0345, 0.0148, 12.6], x) + 24.9332)
        at, optimum = [-2, 0, 1, -2], -0.126 * -2 + 0.0148 + 12.6 * -2 + 24.9332
    m.Params.MIPGap = 0
    m.Params.MIPGapAbs = 0
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(optimum, abs=1e-12)
    assert [v.X for v in m.getVars()] == pytest.approx(at, abs=1e-9)


def test_a_tight_mipgap_on_a_small_miqp_is_optimal_within_it(env, tmp_path):
    # MIPGap 1e-9 (a gap of 1.5e-9 at the optimum -1.542): SCIP's search
    # resolves its objective to its epsilon, its epigraph row to its
    # feasibility tolerance, a tolerance of the point's row that
    # FeasibilityTol of the objective allows.  Held to the gap asked, the
    # row's 1e-6 sent the model to a second solve at a scale whose node
    # budget ended it SUBOPTIMAL, its bound 1.5e-9 from its point.
    Q = [[1.6897, 0.8856, 0.4303], [0.8856, 0.8745, 0.7886], [0.4303, 0.7886, 1.9349]]
    c = [1.863, 2.351, 1.537]
    m = tp.Model(env=env)
    x = [m.addVar(lb=-2, ub=4, vtype=XRV.INTEGER), m.addVar(lb=-2, ub=6, vtype=XRV.INTEGER), m.addVar(lb=-3, ub=5)]
    m.addConstr(-x[2] <= -0.21)
    m.addConstr(2 * x[0] + 3 * x[1] <= 9.22)
    m.setObjective(tp.quicksum(Q[i][j] * x[i] * x[j] for i in range(3) for j in range(3)) + tp.LinExpr(c, x))
    m.Params.MIPGap = 1e-9
    text = solve_logged(m, tmp_path)
    assert "solving again" not in text
    assert m.Status == XRV.OPTIMAL
    # The optimum by enumerating the integers: x2 at its stationary point,
    # clipped to [0.21, 5].
    best = math.inf
    for a in range(-2, 5):
        for b in range(-2, 7):
            if 2 * a + 3 * b > 9.22:
                continue
            z = min(5.0, max(0.21, -(2 * Q[0][2] * a + 2 * Q[1][2] * b + c[2]) / (2 * Q[2][2])))
            v = [a, b, z]
            best = min(best, sum(Q[i][j] * v[i] * v[j] for i in range(3) for j in range(3)) + sum(map(lambda k: c[k] * v[k], range(3))))
    assert m.ObjVal == pytest.approx(best, abs=1e-6)
    assert m.ObjBound <= m.ObjVal + 1e-9


def test_scip_states_its_epigraph_objective_within_the_rows_tolerance(env):
    # A convex MIQP at default parameters: SCIP holds the objective through
    # its epigraph row, which it keeps to its feasibility tolerance, and it
    # stated -0.7647112532 for a point whose objective is -0.7647126145:
    # 1.4e-6 apart, beyond 1e-6 of the objective, and the answer was
    # SUBOPTIMAL.  The optimum by each integer pattern's convex QP (HiGHS).
    Q = [[2.5162, -0.3337, 0.8355, -0.3136], [-0.3337, 1.1999, 0.2748, -0.0651],
         [0.8355, 0.2748, 2.0963, -0.1301], [-0.3136, -0.0651, -0.1301, 1.439]]
    c = [-1.047, -0.809, -0.039, -2.132]
    bounds = [(-1, 0), (-5, 1), (-4, 2), (0, 2)]
    rows = [({1: -3, 0: 1, 2: 3}, 3.16), ({2: -2, 0: 1}, 3.14), ({2: 2, 3: 3, 0: 2}, 2.57)]

    def build(fixed=None):
        m = tp.Model(env=env)
        x = []
        for j, (lo, up) in enumerate(bounds):
            if fixed is not None and j in (0, 3):
                lo = up = fixed[j]
            x.append(m.addVar(lb=lo, ub=up, vtype=XRV.INTEGER if j in (0, 3) and fixed is None else XRV.CONTINUOUS))
        for a, b in rows:
            m.addConstr(tp.quicksum(v * x[j] for j, v in a.items()) <= b)
        m.setObjective(tp.quicksum(Q[i][j] * x[i] * x[j] for i in range(4) for j in range(4)) + tp.LinExpr(c, x))
        return m

    best = math.inf
    for a in (-1, 0):
        for d in (0, 1, 2):
            q = build({0: a, 3: d})
            q.optimize()
            if q.Status == XRV.OPTIMAL:
                best = min(best, q.ObjVal)
    m = build()
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, abs=1e-4 * abs(best))


def test_an_epigraph_row_left_slack_is_no_contradiction(env):
    # SCIP stated -2015.94498 for a point whose objective is -2016.0615372:
    # its epigraph variable above the objective at its point, which the row
    # allows (its bound -2016.0627 within MIPGap of the point), and the
    # answer was SUBOPTIMAL.  The optimum -2016.0615384 by SCIP alone at
    # MIPGap 0 and a feasibility tolerance of 1e-8.  (The ranges as ranges:
    # stated as two rows each, SCIP's search went another way.)
    lb = [0, 0, 0, 0, 0, -6.43, -3, 0, 0]
    ub = [27, 17, 18, 283, 6.4, 8.67, 18, 10.2, 590]
    c = [-0.487, 0.0632, 62.3, 1.81, 2.32, 77.1, -73.9, -67.9, 0.0301]
    Q = {(7, 7): 0.0150219, (1, 1): 0.2538016, (0, 0): 0.00928, (0, 1): 0.08352, (0, 2): -0.044544,
         (1, 2): -0.200448, (2, 2): 0.0534528, (4, 4): 0.0063, (5, 5): 0.043}
    rows = [([1, 5, 8], [-0.202, 0.692, 0.115], None, 64.03),
            ([0, 1, 3, 6, 8], [-7.72, -54.6, -1.3, -0.628, 8.52], 3440.0, None),
            ([0, 3, 4, 5, 6, 7, 8], [13.4, -59.7, 166.0, 1.34, 0.183, 20.5, -6.6], None, -17640.0),
            ([1, 3], [0.313, 1.07], 270.7, None),
            ([0, 3, 6, 7, 8], [-65.9, -0.318, 0.105, 0.716, -265.0], -148200.0, -132800.0),
            ([3, 4, 5, 8], [-143.0, -6.69, 2.61, -0.426], -38900.0, -38900.0),
            ([0, 1, 2, 3, 7, 8], [-33.5, -17.1, -34.8, -0.678, 1.98, -0.194], -1562.0, None),
            ([2, 3, 6, 7, 8], [-3.02, -2.95, 0.201, -36.0, 5.69], 1916.0, None),
            ([2, 3, 4, 5, 6], [-14.0, -183.0, -12.9, -19.6, -27.9], None, -42630.0),
            ([0, 1, 4, 6, 7, 8], [3.19, -0.124, -5.76, 1.18, -0.178, 16.7], 8327.0, 9343.0),
            ([0, 1, 2, 3, 4, 5, 6, 8], [80.4, 62.1, 6.08, 0.226, 253.0, -80.1, 1.65, 0.496], 1728.0, None),
            ([1, 3, 5, 7], [-7.55, -2.06, -273.0, 0.712], -431.9, None)]
    m = tp.Model(env=env)
    x = [m.addVar(lb=lb[j], ub=ub[j], vtype=XRV.INTEGER if j in (0, 1, 2, 6) else XRV.CONTINUOUS) for j in range(9)]
    for idx, a, lo, hi in rows:
        e = tp.LinExpr(a, [x[j] for j in idx])
        if lo is not None and hi is not None:
            m.addRange(e, lo, hi) if lo < hi else m.addConstr(e == lo)
        elif lo is not None:
            m.addConstr(e >= lo)
        else:
            m.addConstr(e <= hi)
    m.setObjective(tp.quicksum(v * x[i] * x[j] for (i, j), v in Q.items()) + tp.LinExpr(c, x))
    m.Params.Threads = 1
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    optimum = -2016.0615384
    assert m.ObjVal == pytest.approx(optimum, rel=1e-4)
    assert m.ObjBound <= optimum + 1e-6
    at = [v.X for v in x]
    for idx, a, lo, hi in rows:
        act = sum(ai * at[j] for ai, j in zip(a, idx))
        assert (lo is None or act >= lo - 1e-6 * max(1, abs(lo))) and (hi is None or act <= hi + 1e-6 * max(1, abs(hi)))
    assert all(abs(at[j] - round(at[j])) <= 1e-6 for j in (0, 1, 2, 6))


# A portfolio: 8 assets, at most 5 held, a free return column above a
# target, the variance as the objective (about 0.0199).
PORTFOLIO_MU = [0.07803745695914521, 0.021740244830532402, 0.11259441223974401, 0.10107120611636297,
                0.08143886851493512, 0.10073609637640055, 0.0811834112025133, 0.07043584865973106]
PORTFOLIO_Q = {(0, 0): 0.3010174035730343, (0, 1): 0.49657957200237096, (0, 2): 0.30040087453602293,
               (0, 3): 0.22176147684280983, (0, 4): -0.022492561658864287, (0, 5): -0.09264306365994616,
               (0, 6): 0.04002666541884357, (0, 7): 0.38259572525291585, (1, 1): 0.4677537097903113,
               (1, 2): 0.34536175545894904, (1, 3): 0.67066250263149, (1, 4): 0.3944859185453036,
               (1, 5): -0.42665352055444894, (1, 6): -0.059802466162833925, (1, 7): 0.24112933106200057,
               (2, 2): 0.17553625111715937, (2, 3): 0.14114499286935747, (2, 4): 0.025068827499130846,
               (2, 5): -0.06077485835267861, (2, 6): 0.09954095716416514, (2, 7): 0.18440225867809523,
               (3, 3): 0.3812105808668349, (3, 4): 0.4841098175551106, (3, 5): -0.51736273368613,
               (3, 6): -0.15568383732706442, (3, 7): 0.003460973252801006, (4, 4): 0.9776730804179214,
               (4, 5): -0.13521129471416668, (4, 6): -0.36897245013962693, (4, 7): 0.264705481162081,
               (5, 5): 0.34206548568944894, (5, 6): 0.028694682546687944, (5, 7): -0.11745376787807874,
               (6, 6): 0.1268007979190313, (6, 7): 0.02138357922798634, (7, 7): 0.5303850645076056}


def portfolio(env, held=None):
    """The model; with `held` (a set of assets) the convex QP of that
    pattern (the others at 0, no binaries)."""
    m = tp.Model(env=env)
    x = [m.addVar(ub=1 if held is None or i in held else 0) for i in range(8)]
    b = [m.addVar(vtype=XRV.BINARY) for _ in range(8)] if held is None else []
    ret = m.addVar(lb=-XRV.INFINITY)
    m.addConstr(tp.quicksum(x) == 1)
    m.addConstr(ret - tp.LinExpr(PORTFOLIO_MU, x) == 0)
    m.addConstr(ret >= PORTFOLIO_MU[0])
    if held is None:
        m.addConstr(tp.quicksum(b) <= 5)
        for i in range(8):
            m.addConstr(x[i] - b[i] <= 0)
    m.setObjective(tp.quicksum(v * x[i] * x[j] for (i, j), v in PORTFOLIO_Q.items()))
    return m


def portfolio_optimum(env):
    """The least variance over every pattern of at most five assets."""
    import itertools
    best = math.inf
    for k in range(1, 6):
        for held in itertools.combinations(range(8), k):
            q = portfolio(env, set(held))
            q.optimize()
            if q.Status == XRV.OPTIMAL:
                best = min(best, q.ObjVal)
    return best


@pytest.mark.parametrize("presolve", [-1, 0])
def test_a_portfolio_whose_objective_row_leaves_the_gap_is_optimal(env, presolve):
    # SCIP stops at its gap over the objective its epigraph row states, which
    # the row holds to its feasibility tolerance: the objective at its point
    # was 1.33e-4 from its bound at MIPGap 1e-4 (SCIP's own figures 8.7e-5),
    # SUBOPTIMAL.
    best = portfolio_optimum(env)
    m = portfolio(env)
    m.Params.Presolve = presolve
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal - m.ObjBound <= 1e-4 * abs(m.ObjVal)
    assert m.ObjBound <= best + 1e-9
    assert m.ObjVal == pytest.approx(best, rel=1e-4)


@pytest.mark.parametrize("gap", [0.0, 1e-9])
def test_a_portfolio_at_a_fine_gap_is_solved_once_at_its_optimum(env, tmp_path, gap):
    # The objective's row must resolve FeasibilityTol of the objective
    # (2e-8 here): by the objective's scale SCIP cut at its root past the
    # time limit (portfolios of 8 to 11 assets ended TIME_LIMIT up to 91 %
    # above their optimum); by its feasibility tolerance it takes its
    # ordinary search, once.
    best = portfolio_optimum(env)
    m = portfolio(env)
    m.Params.MIPGap = gap
    m.Params.TimeLimit = 60
    text = solve_logged(m, tmp_path)
    assert "solving again" not in text
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, rel=1e-6)
    assert m.ObjBound <= best + 1e-9


def test_a_second_run_stopped_keeps_the_first_runs_answer_and_bound(env):
    # A quadratic row (which the optimum meets) leaves the
    # relaxation without a say before the search: at MIPGap 1e-9 the first
    # run's row resolves 1e-6, more than the gap allows, and the run is made
    # again.  Stopped there, the answer is the first run's point with its
    # bound less its resolution (the second run had no point, and its bound
    # none).
    best = portfolio_optimum(env)
    m = portfolio(env)
    m.update()
    m.addQConstr(tp.quicksum(v * v for v in m.getVars()[:8]) <= 0.6)
    m.Params.MIPGap = 1e-9
    again = []

    def stop_in_second_run(model, line):
        if again:
            model.terminate()
        elif "solving again" in line:
            again.append(line)

    log_solve(m, stop_in_second_run)
    assert again, "the first run was not made again"
    assert m.Status == XRV.INTERRUPTED
    assert m.ObjVal == pytest.approx(best, rel=1e-4)
    assert best - 2e-6 <= m.ObjBound <= best + 1e-9
