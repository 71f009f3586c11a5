"""Reduced costs within the engine's dual tolerance over columns that move
far: HiGHS takes a reduced cost below its tolerance as zero, and over a
column that moves 1e8 that moves the objective by units.  HiGHS solves with
its own dual tolerance (tighter than OptimalityTol's default), a MILP whose
continuous columns have costs below it with a tenth of the smallest, and an
OPTIMAL answer stands only where a bound that holds whatever the
tolerances (the duals' objective with each reduced cost of the wrong sign
times its column's room) meets the objective; otherwise it is solved again
with a tighter tolerance.  Every optimum below is worked out by hand."""
import pathlib
from fractions import Fraction

import pytest

import tavrixpy
from conftest import solve_logged
from tavrixpy import XRV

I = XRV.INFINITY
INSTANCES = pathlib.Path(__file__).resolve().parents[1] / "data" / "instances"
# What an answer without a proof of its optimum may be.
HONEST = (XRV.UNBOUNDED, XRV.SUBOPTIMAL, XRV.INF_OR_UNBD)


def switch_model(m, cw, cz, form="row", wub=I):
    """min -x0 + cw w + cz z: y = 1 lets x0 rise to 0.5 but lifts w to
    2.35e7; z = w (a row or z = |w|), z <= 8.22e7.  With y = 0, x0 = -1 and
    w = z = 0."""
    x0 = m.addVar(lb=-50)
    w = m.addVar(ub=wub)
    y = m.addVar(ub=1, vtype=XRV.INTEGER)
    z = m.addVar(ub=8.22e7)
    m.addConstr(2.35e7 * y - w <= 0)
    m.addConstr(x0 - 3 * y <= -1)
    m.addConstr(x0 <= 0.5)
    if form == "row":
        m.addConstr(z - w == 0)
    elif form == "row3":
        # z = w through a row of three columns (u is 0): the costs' rest
        # along it is no cost of one column, nor of an equation of two.
        u = m.addVar(lb=0, ub=0)
        m.addConstr(z - w + u == 0)
    else:
        m.addGenConstrAbs(z, w)
    m.setObjective(-x0 + cw * w + cz * z)
    return [x0, w, y, z]


@pytest.mark.parametrize("form, wub", [("row", I), ("row", 1e9), ("abs", I)])
def test_costs_below_the_tolerance_over_far_columns(m, form, wub):
    # Costs 1.05e-7 and 1.84e-7: at a dual tolerance of 1e-6 HiGHS called
    # 23.2558 optimal (w = z at 8.22e7).  y = 1 costs -0.5 + 2.89e-7 *
    # 2.35e7 = 6.29; y = 0 gives 1.
    x = switch_model(m, 1.05e-7, 1.84e-7, form, wub)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1.0, abs=1e-6)
    assert m.ObjBound == pytest.approx(1.0, abs=1e-6)
    assert [v.X for v in x] == pytest.approx([-1, 0, 0, 0], abs=1e-6)


def test_optimality_tol_keeps_its_default(m):
    assert m.Params.OptimalityTol == 1e-6


def test_a_switch_whose_far_columns_cost_less_than_the_tolerance(m):
    # Costs -1.09e-8 on x2 <= 4.44e8 and 1.07e-7 / 9.85e-8 on x3 = x4:
    # HiGHS at its own tolerance answered 0 (every switch off).  Best:
    # y0 = 1, y1 = 2: 2 - 1.09e-8 * 4.44e8 + (9.85e-8 + 1.07e-7) * 2.62e6
    # - 0.362 = -2.66319 (the other seven switch values give at most 0).
    y0, y1 = m.addVar(ub=3, vtype=XRV.INTEGER), m.addVar(ub=3, vtype=XRV.INTEGER)
    x2, x3, x4 = m.addVar(ub=4.44e8), m.addVar(), m.addVar(ub=5.22e7)
    x5 = m.addVar(lb=-10)
    m.addConstr(x2 - 2.49e8 * y1 <= 0)
    m.addConstr(1.31e6 * y1 - x3 <= 0)
    m.addConstr(x4 - 1.13e7 * y0 <= 0)
    m.addConstr(x4 - x3 == 0)
    m.addConstr(x5 - y0 <= 0)
    m.addConstr(x5 <= 0.362)
    m.setObjective(2 * y0 - 1.09e-8 * x2 + 9.85e-8 * x3 + 1.07e-7 * x4 - x5)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-2.66319, abs=1e-6)
    assert [y0.X, y1.X, x2.X, x3.X, x5.X] == pytest.approx([1, 2, 4.44e8, 2.62e6, 0.362], rel=1e-9, abs=1e-6)


def test_a_milp_whose_fixed_lp_shows_the_answer_unproven(m, tmp_path):
    # Costs 1 and -(1 - 5e-8) on w = z: each far above the tolerance, their
    # sum below it.  HiGHS alone answered 3.61 (w = z = 8.22e7); with y = 1
    # fixed, the LP's duals bound the objective at 0.675, and the second
    # run finds it: y = 1, w = z = 2.35e7, -0.5 + 5e-8 * 2.35e7 = 0.675
    # (y = 0 gives 1).  (Tied by an equation of the two alone, the rest is
    # seen before the solve: a row of three columns hides it.)
    x = switch_model(m, 1.0, -(1 - 5e-8), form="row3")
    text = solve_logged(m, tmp_path)
    assert "the duals of its LP with the integer columns fixed bound it only at" in text
    assert "solving again with a dual tolerance of 1e-09" in text
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(0.675, abs=1e-6)
    assert [v.X for v in x] == pytest.approx([0.5, 2.35e7, 1, 2.35e7], rel=1e-9)


@pytest.mark.parametrize("apart", [0.0, 1e-13])
def test_a_milp_whose_fixed_lp_beats_the_answer_within_the_gap(m, apart):
    # min 1170000.000000042 x0 + 1170000 x1 + 0.491 y + 1372000 u - 686000 w
    # + 31600 v with x0 + x1 = 0 as two inequalities, -x0 - 8.37e6 y <=
    # 2.41e7, u = w / 2, w in [-4.4e7, 3], v in [2, 7]: x0 falls at 4.2e-8 a
    # unit to -2.41e7 (y = 0; y = 1 adds 0.491 for a fall of 0.35), u, w
    # cost nothing along u = w / 2, v = 2: 63200 - 1.012 = 63198.98998.
    # Without presolve HiGHS stopped its root LP 6e6 units short, OPTIMAL
    # 0.26 above (within the gap) with its bound there: the LP at y = 0
    # finds the end of the chain, and the bound goes no further than it.
    # Sides 1e-13 apart are an equation to the engines' presolve as well
    # (their epsilon is relative): the optimum moves by 1e-7 at most.
    x0, x1 = m.addVar(lb=-I), m.addVar(lb=-I)
    y = m.addVar(ub=1, vtype=XRV.INTEGER)
    u, w, v = m.addVar(lb=-I), m.addVar(lb=-4.4e7, ub=3), m.addVar(lb=-I)
    m.addConstr(x0 + x1 >= 0)
    m.addConstr(-x0 - x1 >= -apart)
    m.addConstr(-x0 - 8.37e6 * y <= 2.41e7)
    m.addConstr(u - 0.5 * w >= 0)
    m.addConstr(u - 0.5 * w <= apart)
    m.addConstr(v >= 2)
    m.addConstr(v <= 7)
    m.setObjective(1170000.000000042 * x0 + 1170000 * x1 + 0.491 * y + 1371999.9999999881 * u - 686000 * w
                   + 31600 * v)
    for presolve in (-1, 0):
        m.Params.Presolve = presolve
        m.reset()
        m.optimize()
        assert m.Status == XRV.OPTIMAL
        assert m.ObjVal == pytest.approx(63198.98998065, abs=1e-6)
        assert m.ObjBound <= m.ObjVal + 1e-6
        assert [x0.X, y.X, v.X] == pytest.approx([-2.41e7, 0, 2], rel=1e-9)
    # The fixed LP's point leads the pool, which still holds at most
    # PoolSolutions, within PoolGap of the best (it held one more).
    m.Params.Presolve = 0
    for pool, gap, count in [(1, XRV.INFINITY, 1), (2, XRV.INFINITY, 2), (10, 1e-6, 1)]:
        m.Params.PoolSolutions, m.Params.PoolGap = pool, gap
        m.reset()
        m.optimize()
        assert (m.Status, m.SolCount) == (XRV.OPTIMAL, count)
        objs = []
        for k in range(count):
            m.Params.SolutionNumber = k
            objs.append(m.PoolObjVal)
        assert objs == sorted(objs) and objs[0] == m.ObjVal


@pytest.mark.parametrize("s", [1, -1])
def test_an_lp_whose_duals_do_not_prove_its_optimum(m, tmp_path, s):
    # w >= 2.35e7 + x, z = w <= 8.22e7, min w - (1 - 5e-8) z - x over x in
    # [-1, 1]: the objective is 5e-8 w - x, least at x = 1, w = 23500001:
    # 0.17500005.  Without presolve HiGHS answered 3.11 (w at 8.22e7), its
    # duals proving no bound.  With s = -1 the same model in -w and -z,
    # whose bound of 0 is an upper one: the reduced costs of the wrong sign
    # now meet that side.
    if s > 0:
        w, z = m.addVar(), m.addVar(ub=8.22e7)
    else:
        w, z = m.addVar(lb=-I, ub=0), m.addVar(lb=-8.22e7, ub=0)
    x = m.addVar(lb=-1, ub=1)
    m.addConstr(s * w >= 2.35e7 + x)
    m.addConstr(z - w == 0)
    m.setObjective(s * (w - (1 - 5e-8) * z) - x)
    text = solve_logged(m, tmp_path, Presolve=0)
    assert "its duals bound it only at" in text
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(0.17500005, abs=1e-7)
    assert [w.X, x.X] == pytest.approx([s * 23500001, 1], rel=1e-9)


def test_piecewise_linear_slopes_below_the_tolerance(m):
    # max x1 - 1.34e-7 x0 - x3, x1 = f(x0), x3 = g(x2) over x0, x2 >= 0 (the
    # functions' columns without finite bounds: SCIP's route).  g's first
    # slopes are -2.6e-8 and 1e-8: at SCIP's own tolerance, 1e-7, it
    # stopped at g's breakpoint of value -5 (11.5).  f falls from x0 = 0 on,
    # so x0 = 0, x1 = 6.5; g is least, -10, at x2 = 4.97e8: 16.5.
    x0, x2 = m.addVar(), m.addVar()
    x1, x3 = m.addVar(lb=-I), m.addVar(lb=-I)
    m.addGenConstrPWL(x0, x1, [-3.74e7, 3.74e7, 7.48e7], [7.0, 6.0, -5.0])
    m.addGenConstrPWL(x2, x3, [0.0, 4.97e8, 9.94e8, 994000001.0], [3.0, -10.0, -5.0, 0.0])
    m.setObjective(x1 - 1.34e-7 * x0 - x3, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(16.5, abs=1e-6)
    assert [x0.X, x2.X, x3.X] == pytest.approx([0, 4.97e8, -10], rel=1e-9, abs=1e-6)


def test_an_unbounded_model_whose_engine_ray_follows_the_linear_form(m):
    # max -x1 - 8.28e-7 x0 with x1 = f(x0), f through (-6.04e6, 6) and
    # (6.04e6, -6) and on along that line: the objective rises by 1.65e-7 a
    # unit of x0 without end.  At HiGHS's own tolerance the engine calls it
    # unbounded, and its ray over the function's linear form was no ray of
    # the model; the ray along x0 with x1 following is.
    x0, x1 = m.addVar(), m.addVar(lb=-I)
    m.addGenConstrPWL(x0, x1, [-6.04e6, 6.04e6], [6.0, -6.0])
    m.setObjective(-x1 - 8.28e-7 * x0, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.UNBOUNDED


def test_a_large_dual_elsewhere_is_no_scale_for_a_reduced_cost(m):
    # x = y free, x + y >= -2e9, s >= 1 at 1e4 a unit: min (1 + 1e-8) x - y
    # + 1e4 s is 1e-8 x + 1e4 s, least at x = y = -1e9, s = 1: 9990.
    # Without presolve the primal simplex stopped at x = 0 (10000), x's
    # reduced cost 1e-8 then passing for noise beside the dual 1e4.
    x, y, s = m.addVar(lb=-I), m.addVar(lb=-I), m.addVar()
    m.addConstr(x - y == 0)
    m.addConstr(x + y >= -2e9)
    m.addConstr(s >= 1)
    m.setObjective((1 + 1e-8) * x - y + 1e4 * s)
    m.Params.Presolve, m.Params.Method = 0, 0
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(9990, abs=1e-6)
    assert [x.X, y.X, s.X] == pytest.approx([-1e9, -1e9, 1], rel=1e-9)


def test_duals_mended_where_a_column_has_no_room(m):
    # w1 + x >= 1, w2 - x >= 1: w1 + w2 >= 2, and min 1e6 (w1 + w2) - 5e-8 x
    # moves x up as far as w1 >= -1e8 lets it: x = 1e8 + 1,
    # 2e6 - 5e-8 (1e8 + 1) = 1999994.99999995.  The engine stopped at x =
    # -1 (2000000.00000005), its duals leaving w2 a reduced cost of -5e-8
    # without room; mended, they bound the objective at the optimum.
    w1, w2, x = m.addVar(lb=-1e8), m.addVar(), m.addVar(lb=-I)
    m.addConstr(w1 + x >= 1)
    m.addConstr(w2 - x >= 1)
    m.setObjective(1e6 * w1 + 1e6 * w2 - 5e-8 * x)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1999994.99999995, abs=1e-7)


def test_an_unbounded_lp_whose_ray_costs_1e_10_a_unit_is_not_optimal(m):
    # Along x1 += 0.5, x2 += 1 the first row moves away from its side, the
    # second keeps its activity (-0.5 + 0.5), and the objective changes by
    # 1e-12 * 0.5 - 1e-10 = -9.95e-11 a unit: unbounded.  With s >= 1 at
    # 1e4 a unit beside it, HiGHS's OPTIMAL 9999.99 once passed the dual
    # bound check.
    x0 = m.addVar(lb=-1e8, ub=1e8, obj=1e-10)
    x1, x2 = m.addVar(lb=-I, obj=1e-12), m.addVar(lb=-I, obj=-1e-10)
    s = m.addVar(obj=1e4)
    m.addConstr(-7 * x2 <= 4845540.0)
    m.addConstr(-x1 + 0.5 * x2 + 1e-5 * x0 <= -815324.0)
    m.addConstr(s >= 1.0)
    m.optimize()
    assert m.Status != XRV.OPTIMAL
    assert m.Status in (XRV.UNBOUNDED, XRV.SUBOPTIMAL, XRV.INF_OR_UNBD)


@pytest.mark.parametrize("c", [1e9, 1e10, 1e12, 1e15])
def test_a_large_cost_bounded_by_its_own_rounding(m, c):
    # min c x + y, x + y >= 3 over [0, 10]^2: the row's dual 1 and reduced
    # costs c - 1 and 0 prove 3 at (0, 3).  The rounding of c - 1 counts
    # against x's lower bound 0 only, where it weighs nothing.
    x, y = m.addVar(ub=10), m.addVar(ub=10)
    m.addConstr(x + y >= 3)
    m.setObjective(c * x + y)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(3)


@pytest.mark.parametrize("vtype", [XRV.INTEGER, XRV.CONTINUOUS])
def test_costs_below_the_tolerance_on_integer_columns(m, vtype):
    # The switch model with w and z of that type and costs 1.05e-8 and
    # 1.84e-8: y = 1 gives -0.5 + 2.89e-8 * 2.35e7 = 0.17915 (y = 0: 1).
    # With w, z integer HiGHS answered 1.87558 at w = z = 8.22e7.
    x = switch_model(m, 1.05e-8, 1.84e-8)
    x[1].VType = x[3].VType = vtype
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(0.17915, abs=1e-6)
    assert [v.X for v in x] == pytest.approx([0.5, 2.35e7, 1, 2.35e7], rel=1e-9)


def test_a_milp_unbounded_along_far_columns_tied_by_an_equation(m, tmp_path):
    # f1 += t, f2 += 0.53 / 0.85 t keeps every row and changes the objective
    # by -5.99e-10 + 3.76e-10 * 0.53 / 0.85 = -3.6455e-10 a unit: the MILP is
    # unbounded.  HiGHS called it optimal at -9.01 (bound alike); the LP with
    # its integer columns fixed has the ray.
    y = m.addVar(0, 2, vtype=XRV.INTEGER)
    f1, f2, f3 = m.addVar(lb=-I), m.addVar(), m.addVar(ub=2.72e7)
    x4, x5 = m.addVar(-3, 4), m.addVar(-2, 3)
    m.addConstr(7.15e7 * y - f1 <= 0)
    m.addConstr(2.15e9 * y - f2 <= 0)
    m.addConstr(1.05e6 * y - f3 <= 0)
    m.addConstr(0.53 * f1 - 0.85 * f2 == 0)
    m.addConstr(-2 * y + 3 * x5 <= 1.5)
    # w's cost of 4e6, which a row holds, keeps the tiny costs from being
    # lifted into what the engine resolves (model_scale.h,
    # kLiftedCostCeiling): the engine meets them at its tolerances.
    w = m.addVar(ub=1)
    m.addConstr(w + y >= 0)
    m.setObjective(y - 5.99e-10 * f1 + 3.76e-10 * f2 + 7.9e-10 * f3 + x4 - 3 * x5 + 4e6 * w)
    # (At MIPGap 1e-6 the gap asked is within the engine's resolution; at
    # 1e-9 it is not, and the model is solved again at a scale where the
    # costs count, which finds it unbounded before this check.)
    text = solve_logged(m, tmp_path, MIPGap=1e-6)
    assert m.Status == XRV.UNBOUNDED
    assert "the LP with its integer columns fixed has an improving ray" in text


@pytest.mark.parametrize("B", [1e4, 0.0])
def test_costs_that_cancel_along_an_equation_to_a_tiny_rest(m, B):
    # x = z, so (1 + 1e-8) x - z costs 1e-8 a unit of the pair, least at the
    # cap x = z = -1e8 (1 + y): y = 0 gives B - 1, y = 1 gives B - 2 + 0.5.
    # Each cost is ordinary; HiGHS took the rest for zero and kept y = 0.
    x, z = m.addVar(lb=-I), m.addVar(lb=-I)
    y, s = m.addVar(vtype=XRV.BINARY), m.addVar()
    m.addConstr(x - z == 0)
    m.addConstr(x + z + 2e8 * y >= -2e8)
    m.addConstr(s >= 1)
    m.setObjective((1 + 1e-8) * x - z + 0.5 * y + B * s)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(B - 1.5, abs=1e-6)
    assert y.X == pytest.approx(1)


def test_an_integer_and_a_continuous_column_tied_by_an_equation(m):
    # z = w: -1.23e-7 w + 1.33e-7 z costs 1e-8 a unit of the pair, each cost
    # above the tenth of it the engine was given.  7.87e7 y <= z <= 7.94e6
    # keeps y at 0, and then x = -10: -50 at w = z = 0 (the answer was
    # -49.9206 at w = z = 7.94e6).
    y = m.addVar(vtype=XRV.BINARY)
    w = m.addVar(ub=7.94e6, vtype=XRV.INTEGER)
    z, x = m.addVar(ub=1.45e8), m.addVar(lb=-10, ub=5)
    m.addConstr(7.87e7 * y - z <= 0)
    m.addConstr(z - w == 0)
    m.addConstr(x - 2 * y <= 1)
    m.setObjective(-1.23e-7 * w + 1.33e-7 * z + 5 * x)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-50, abs=1e-6)
    assert [w.X, z.X] == pytest.approx([0, 0], abs=1e-6)


def test_a_rest_below_the_tightest_tolerance_solved_without_presolve(m, tmp_path):
    # x0 = 1 + 0.296 x1: 6.756756758040541 x0 - 2 x1 costs 3.8e-10 a unit of
    # x1 (plus a constant), below what the engine's tolerances resolve.  The
    # cap -x0 - x1 - 3.04e8 y <= 4.61e8 stops x1 from below at
    # -(4.61e8 + 3.04e8 y + 1) / 1.296; y (0, 1 or 2) costs 0.0267 and moves
    # the cap by 3.04e8 / 1.296 units of x1, worth 3.8e-10 * 2.35e8 = 0.089:
    # y = 2.  The engine's presolve took the rest for zero (y = 0).
    x0, x1 = m.addVar(lb=-I), m.addVar(lb=-I)
    y = m.addVar(ub=2, vtype=XRV.INTEGER)
    m.addConstr(x0 - 0.296 * x1 == 1)
    m.addConstr(-x0 - x1 - 3.04e8 * y <= 4.61e8)
    # w's cost of 4e6, which a row holds, keeps the rest from being lifted
    # into what the engine resolves (model_scale.h, kLiftedCostCeiling).
    w = m.addVar(ub=1)
    m.addConstr(w + y >= 0)
    m.setObjective(6.756756758040541 * x0 - 2 * x1 + 0.0267 * y + 4e6 * w)
    text = solve_logged(m, tmp_path)
    assert "Costs below what the engine's tolerances resolve: solved without presolve" in text
    assert m.Status == XRV.OPTIMAL
    assert y.X == pytest.approx(2)
    # The best of y = 0, 1, 2 in closed form.
    rest = 6.756756758040541 * 0.296 - 2

    def at(yv):
        x1v = -(4.61e8 + 3.04e8 * yv + 1) / 1.296
        return 6.756756758040541 * (1 + 0.296 * x1v) - 2 * x1v + 0.0267 * yv

    assert rest > 0
    assert m.ObjVal == pytest.approx(min(at(0), at(1), at(2)), abs=1e-6)


@pytest.mark.parametrize("cx, cz, presolve, milp", [
    (1e3 - 1e-8, -1e3, -1, False),
    (1e5 - 1e-8, -1e5, -1, False),
    (1e7 - 1e-8, -1e7, -1, False),
    (1e7 - 1e-8, -1e7, 0, False),
    (3e7 - 5e-8, -3e7, -1, False),
    (1e7 - 1e-8, -1e7, -1, True),
])
def test_free_columns_whose_large_costs_cancel_to_a_tiny_rest(m, tmp_path, cx, cz, presolve, milp):
    # min cx x + cz z over x = z, both free: along x = z = t the objective
    # changes by cx + cz a unit, in exact arithmetic -1e-8 to -4.8e-8 (a few
    # units in the last place of the costs): unbounded.  No duals make both
    # reduced costs 0, and the engine at 1e-7 called 0 optimal with duals
    # whose bound stood only by taking that rest for rounding.  (The MILP
    # adds a binary at cost 1 in no row.)
    assert Fraction(cx) + Fraction(cz) < 0
    x, z = m.addVar(lb=-I), m.addVar(lb=-I)
    m.addConstr(x - z == 0)
    obj = cx * x + cz * z
    if milp:
        obj += m.addVar(vtype=XRV.BINARY)
    m.setObjective(obj)
    text = solve_logged(m, tmp_path, Presolve=presolve)
    assert m.Status in HONEST
    if not milp:
        # The bound that stood by an allowance alone was put to a run that
        # resolves the rest.
        assert "taken for rounding: solving again with a dual tolerance" in text


def test_a_free_chain_beside_a_large_dual_whose_costs_cancel(m, tmp_path):
    # f2 = f3 = t, f4 = t + 1 meets every row for t large (the last row only
    # bounds f4 below) and changes the objective by 10000 - 1 -
    # 9999.0000000499 = -4.99e-8 a unit: unbounded.  The answer was OPTIMAL
    # -9995.0000000499, with x0 = 2 and s = 0.
    x0, s = m.addVar(lb=-1, ub=2), m.addVar()
    f2, f3, f4 = m.addVar(lb=-I), m.addVar(lb=-I), m.addVar(lb=-I)
    m.addConstr(s + x0 >= 1)
    m.addConstr(f2 - f3 == 0)
    m.addConstr(f3 - f4 == -1)
    m.addConstr(3 * x0 + 1e-5 * f4 >= -6)
    m.setObjective(4 * x0 + 48000 * s + 10000 * f2 - f3 - 9999.0000000499 * f4)
    assert Fraction(10000) - 1 - Fraction(9999.0000000499) < 0
    text = solve_logged(m, tmp_path)
    assert "taken for rounding: solving again" in text
    assert m.Status in HONEST
    if m.SolCount:
        # what the answer holds is a point of the model
        assert s.X + x0.X >= 1 - 1e-6 and f2.X == pytest.approx(f3.X) and f3.X - f4.X == pytest.approx(-1)


def test_a_public_lp_whose_duals_leave_the_engines_rounding(env, tmp_path):
    # perold (netlib): the engine's duals leave reduced costs of up to
    # 7.5e-13 over columns without room that no mended duals make 0, within
    # 1e-11 of their own terms: the rounding of its arithmetic, below any
    # dual tolerance the engine takes, and the optimum stands as it is.
    mp = tavrixpy.read(str(INSTANCES / "perold.mps"), env)
    try:
        text = solve_logged(mp, tmp_path)
        assert mp.Status == XRV.OPTIMAL
        assert mp.ObjVal == pytest.approx(-9380.7552782, rel=1e-8)
        assert "solving again" not in text and "not proven" not in text
    finally:
        mp.dispose()


def test_a_row_gives_a_column_without_bounds_its_room(m, tmp_path):
    # x >= 0 costs -5e-11, below every dual tolerance the engine takes, and
    # only the row x + y <= 1e5 (y >= 0) keeps it from rising: the engine
    # left it at 0, the row without a dual.  The row caps x at 1e5, so the
    # duals bound the objective at 1000 - 5e-6, within what an optimum may
    # miss: 1000 at (1, 0, 0) stands on the first run (the optimum is
    # 1000 - 5e-6 at x = 1e5).  Without the cap no duals of either run
    # bound it.
    s, x, y = m.addVar(), m.addVar(), m.addVar()
    m.addConstr(s >= 1)
    m.addConstr(x + y <= 1e5)
    m.setObjective(1e3 * s - 5e-11 * x)
    text = solve_logged(m, tmp_path, Presolve=0)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1000 - 5e-6, abs=1e-5)
    assert "solving again" not in text


def test_a_chain_whose_rest_the_engines_presolve_loses(m, tmp_path):
    # x0 = x1 = -x2, x2 = x3 / 2, all free: along (-0.5, -0.5, 0.5, 1) the
    # objective rises by 2e-9 a unit in exact arithmetic, costs of 8.5e6 to
    # 2.5e7 cancelling: unbounded.  The engine's presolve, which sums the
    # costs of the columns it substitutes, lost the rest at every
    # tolerance; without it the run at a tenth of the rest finds it.
    c = [-16940000.000000004, -25410000.0, -25410000.0, -8470000.0]
    assert sum(Fraction(ci) * Fraction(di) for ci, di in zip(c, [-0.5, -0.5, 0.5, 1])) > 0
    x = [m.addVar(lb=-I) for _ in range(4)]
    s = m.addVar()
    m.addConstr(x[0] - x[1] == 0)
    m.addConstr(x[1] + x[2] == 0)
    m.addConstr(x[2] - 0.5 * x[3] == 0)
    m.addConstr(s >= 3)
    m.setObjective(sum(ci * xi for ci, xi in zip(c, x)) - 6150 * s, XRV.MAXIMIZE)
    text = solve_logged(m, tmp_path)
    assert "and without presolve" in text
    assert m.Status in HONEST


def test_a_capped_chain_the_tighter_run_cannot_settle(m, tmp_path):
    # x0 = x1 / 2, 2 x1 - x0 <= 5.7e8: costs of 2.2e7 leave 1.24e-9 a unit
    # of x1 upwards, to the cap at x1 = 3.8e8 (the optimum 4176.460974216461
    # in exact arithmetic, with s = 2).  The run at a tenth of that rest
    # ended without a verdict (the costs' own rounding is 4e-9): the answer
    # stands unproven at its point, not NUMERIC.
    x0, x1, s = m.addVar(lb=-I), m.addVar(lb=-I), m.addVar()
    m.addConstr(x0 - 0.5 * x1 == 0)
    m.addConstr(2 * x1 - x0 <= 5.7e8)
    m.addConstr(x1 >= -1.28e8)
    m.addConstr(s >= 2)
    m.setObjective(-22440000.00000002 * x0 + 11220000.0 * x1 + 2090 * s)
    solve_logged(m, tmp_path)
    assert m.Status in (XRV.OPTIMAL, XRV.SUBOPTIMAL)
    assert m.ObjVal == pytest.approx(4176.460974216461, rel=1e-12)
    assert [x0.X, x1.X, s.X] == pytest.approx([1.9e8, 3.8e8, 2])


def test_an_unbounded_lp_the_tighter_run_calls_infeasible_or_unbounded(m, tmp_path):
    # x0 + x1 = 2, x1 - 0.529 x2 = -1, all free: x1 rises without end
    # (x0 and x2 follow), and -3.65e-8 x1 falls with it: unbounded.  The
    # engine at 1e-7 answered 12920 optimal; its duals bound nothing, and
    # the run at 1e-9 calls the model infeasible or unbounded without a
    # point.  The answer's point is one of the model: with the ray the
    # unbounded proof finds, UNBOUNDED (it was SUBOPTIMAL).
    x = [m.addVar(lb=-I) for _ in range(3)]
    s = m.addVar()
    m.addConstr(x[0] + x[1] == 2)
    m.addConstr(x[1] - 0.529 * x[2] == -1)
    m.addConstr(s >= 2)
    m.addConstr(s <= 7)
    m.setObjective(-3.65e-8 * x[1] + 6460 * s)
    text = solve_logged(m, tmp_path)
    assert "the verdict needs its proof" in text
    assert "an improving ray of it, both checked" in text
    assert m.Status == XRV.UNBOUNDED
    # the answer's point, a point of the model
    assert x[0].X + x[1].X == pytest.approx(2) and 2 - 1e-6 <= s.X <= 7 + 1e-6
