"""Piecewise-linear objective terms: Model.setPWLObj and Model.getPWLObj."""
import itertools
import random

import numpy as np
import pytest

from tavrixpy import XRV, LinExpr, Model, TavrixError


def test_set_and_read_back(m):
    v = m.addVar(name="v")
    w = m.addVar(name="w")
    m.update()
    m.setPWLObj(v, [1, 2, 3], [1, 2, 4])
    m.setPWLObj(w, np.array([0.0, 1.0]), (2.0, 2.5))
    assert m.getPWLObj(v) == []                # waits for the update
    m.update()
    pts = m.getPWLObj(v)
    assert pts == [(1.0, 1.0), (2.0, 2.0), (3.0, 4.0)]
    assert all(type(a) is float and type(b) is float for a, b in pts)
    assert m.getPWLObj(w) == [(0.0, 2.0), (1.0, 2.5)]
    assert m.NumPWLObjVars == 2
    assert (v.PWLObjCvx, w.PWLObjCvx) == (1, 1)
    m.setPWLObj(v, [], [])                     # no points: no term
    m.setPWLObj(w, [0, 1, 2], [0, 1, 0])
    m.update()
    assert m.getPWLObj(v) == [] and w.PWLObjCvx == 0 and m.NumPWLObjVars == 1


@pytest.mark.parametrize("x, y, errno, text", [
    ([1, 2], [1], -1, "Arguments x and y must have the same length"),
    ([2, 1, 3], [0, 0, 0], XRV.ERROR_INVALID_PIECEWISE_OBJ, "non-decreasing"),
    ([1, 2], [0, float("nan")], XRV.ERROR_INVALID_PIECEWISE_OBJ, "finite"),
    ([0, 0, 1], [0, 1, 2], XRV.ERROR_INVALID_PIECEWISE_OBJ, "jumps"),
    ([0, 1, 1, 1, 2], [0, 1, 2, 3, 4], XRV.ERROR_INVALID_PIECEWISE_OBJ, "more than two"),
])
def test_refused_breakpoints(m, x, y, errno, text):
    v = m.addVar()
    m.update()
    with pytest.raises(TavrixError) as e:
        m.setPWLObj(v, x, y)
    assert e.value.errno == errno and text in e.value.message
    m.update()
    assert m.getPWLObj(v) == []


def test_variable_checks(env, m):
    v = m.addVar()
    with pytest.raises(TavrixError) as e:
        m.setPWLObj("v", [1], [1])
    assert (e.value.errno, e.value.message) == (-1, "First argument must be a Var")
    with pytest.raises(TavrixError, match="First argument must be a Var"):
        m.getPWLObj(None)
    # numbered under UpdateMode 1, but not counted until the update
    m.setPWLObj(v, [0, 1], [0, 1])
    with pytest.raises(TavrixError, match="Variable not in model"):
        m.getPWLObj(v)
    m.update()
    assert len(m.getPWLObj(v)) == 2
    with Model(env=env) as other:
        u = other.addVar()
        other.update()
        with pytest.raises(TavrixError, match="Variable not in model"):
            m.setPWLObj(u, [0, 1], [0, 1])
        with pytest.raises(TavrixError, match="Variable not in model"):
            m.getPWLObj(u)
    # a number where a number belongs, as setAttr and addVar ask
    for xs, ys in [([0, None], [0, 1]), ([0, "1"], [0, 1]), ([0, 1], "ab")]:
        with pytest.raises(TypeError, match="must be real number"):
            m.setPWLObj(v, xs, ys)
    assert len(m.getPWLObj(v)) == 2


def test_removed_variable_loses_its_term(m):
    a = m.addVar()
    b = m.addVar()
    m.update()
    m.setPWLObj(b, [0, 1], [3, 4])
    m.update()
    m.remove(a)
    assert m.getPWLObj(b) == [(0.0, 3.0), (1.0, 4.0)]
    m.update()
    assert m.getPWLObj(b) == [(0.0, 3.0), (1.0, 4.0)] and b._colno == 0


# ---- solving ----------------------------------------------------------------------------

def pwl(xs, ys, t):
    """f(t) of breakpoints xs, ys, continued along the end pieces."""
    if t <= xs[0]:
        k = 0
    elif t >= xs[-1]:
        k = len(xs) - 2
    else:
        k = max(i for i in range(len(xs) - 1) if xs[i] <= t)
        while xs[k + 1] == xs[k]:
            k += 1
    return ys[k] + (ys[k + 1] - ys[k]) * (t - xs[k]) / (xs[k + 1] - xs[k])


F = ([0, 2, 4, 6], [4, 1, 2, 6])         # convex
G = ([0, 1, 3, 5], [0, 3, 4, 2])         # concave


@pytest.mark.parametrize("pts, sense, lb, ub", [
    (F, XRV.MINIMIZE, 0, 6),
    (F, XRV.MINIMIZE, 3, 6),
    (F, XRV.MINIMIZE, -XRV.INFINITY, XRV.INFINITY),
    (G, XRV.MAXIMIZE, 0, 5),
    (G, XRV.MAXIMIZE, 3.5, 10),
])
def test_convex_terms_solve_as_an_lp(m, pts, sense, lb, ub):
    x = m.addVar(lb=lb, ub=ub)
    m.update()
    m.setPWLObj(x, *pts)
    m.ModelSense = sense
    m.optimize()
    lo, hi = max(lb, -10), min(ub, 10)
    cands = [lo, hi] + [p for p in pts[0] if lo <= p <= hi]
    values = [pwl(*pts, c) for c in cands]
    best = min(values) if sense == XRV.MINIMIZE else max(values)
    assert m.Status == XRV.OPTIMAL and m.IsMIP == 0
    assert m.ObjVal == pytest.approx(best)
    assert pwl(*pts, x.X) == pytest.approx(best)


def test_term_beside_linear_terms_and_rows(m):
    # min f(x) + y + 0.5 x  s.t.  x + y >= 5: the candidates are the
    # breakpoints of f and the kink of the row at x = 5
    x = m.addVar(ub=6, obj=0.5)
    y = m.addVar(obj=1.0)
    c = m.addConstr(x + y >= 5)
    m.update()
    m.setPWLObj(x, *F)
    m.optimize()
    best = min(pwl(*F, t) + max(0.0, 5 - t) + 0.5 * t for t in [0, 2, 4, 5, 6])
    assert m.ObjVal == pytest.approx(best)
    assert pwl(*F, x.X) + y.X + 0.5 * x.X == pytest.approx(best)
    assert x.X + y.X >= 5 - 1e-9
    assert c.Pi == pytest.approx(1.0)           # y is the marginal way to meet the row
    assert m.NumVars == 2


def test_unbounded_convex_term(m):
    x = m.addVar(lb=-XRV.INFINITY)
    m.update()
    m.setPWLObj(x, [0, 1], [0, -1])             # decreasing without end
    m.Params.DualReductions = 0                 # the engine settles which one
    m.optimize()
    assert m.Status == XRV.UNBOUNDED


@pytest.mark.parametrize("s", [1.0, 1e-9])
@pytest.mark.parametrize("term_first", [False, True])
def test_term_of_a_priority_level(m, s, term_first):
    # objective 0 = s f(x) (convex), objective 1 = -y, x + y <= 4.  Term
    # last: y = 4 first would force x = 0 (f = 4); with abstol 2 on
    # objective 1, y >= 2 and x in [0, 2] gives f(2) = 1.  Term first (abstol
    # 0): f(2) = 1, then y = 2 is the most the row that keeps f at 1 leaves
    # (at s = 1e-9 it holds the term's column in the term's units).
    x = m.addVar(ub=6)
    y = m.addVar(ub=4)
    m.addConstr(x + y <= 4)
    m.update()
    m.setPWLObj(x, F[0], [v * s for v in F[1]])
    m.setObjectiveN(LinExpr(), 0, priority=3 if term_first else 1, abstol=0.0)
    m.setObjectiveN(-y, 1, priority=2, abstol=2.0)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(1.0 * s)
    assert (x.X, y.X) == pytest.approx((2.0, 2.0))


H = ([-2, 0, 1, 3, 4], [3, -1, 2, 0, 1])          # neither convex nor concave
J = ([0, 1, 1, 2, 3], [2, 1, -1, 0, 3])           # a jump at x = 1


@pytest.mark.parametrize("pts, sense, lb, ub", [
    (H, XRV.MINIMIZE, -3, 5),
    (H, XRV.MAXIMIZE, -3, 5),
    (G, XRV.MINIMIZE, 0, 5),                       # concave, minimized
    (F, XRV.MAXIMIZE, 1, 5),                       # convex, maximized
    (J, XRV.MINIMIZE, 0, 3),
    (J, XRV.MAXIMIZE, 0.5, 1.5),
    # no finite bound: the range comes from rows
    (H, XRV.MINIMIZE, -XRV.INFINITY, XRV.INFINITY),
    (H, XRV.MAXIMIZE, -XRV.INFINITY, XRV.INFINITY),
])
def test_nonconvex_terms_by_breakpoint_enumeration(m, pts, sense, lb, ub):
    x = m.addVar(lb=lb, ub=ub)
    m.addConstr(x >= -3)
    m.addConstr(x <= 5)
    m.update()
    m.setPWLObj(x, *pts)
    m.ModelSense = sense
    m.optimize()
    lo, hi = max(lb, -3), min(ub, 5)
    cands = [lo, hi] + [p for p in pts[0] if lo <= p <= hi]
    # at a jump f takes either of its two values
    values = [pwl(*pts, c) for c in cands] + [y for p, y in zip(*pts) if lo <= p <= hi]
    best = min(values) if sense == XRV.MINIMIZE else max(values)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best, abs=1e-6)
    assert lo - 1e-6 <= x.X <= hi + 1e-6
    assert m.NumVars == 1 and m.NumConstrs == 2 and m.NumGenConstrs == 0


# ---- non-convex terms over columns without a finite bound ----------------------------------------

@pytest.mark.parametrize("U, want", [(XRV.INFINITY, None), (1e4, 1e4 - 3), (1e6, 1e6 - 3)])
def test_nonconvex_term_beside_a_column_growing_without_bound(m, U, want):
    # max x2 - 3 + f(x0), x0 integer >= 0, x1 binary, x2 in [0, U]: the
    # rows force x0 = 1, x1 = 0 (f(1) = 0) and leave x2 free upwards, so
    # without U the objective grows without bound.  It was called OPTIMAL
    # at the box's edge (99997); the term's column t = f(x0) stands still
    # along the ray, which the ray proof now sees.
    x = [m.addVar(0, XRV.INFINITY, vtype=XRV.INTEGER), m.addVar(vtype=XRV.BINARY), m.addVar(0, U)]
    m.addConstr(x[0] - 2 * x[1] - x[2] <= 1.5)
    m.addConstr(-3 * x[0] - 2 * x[1] == -3)
    m.addConstr(2 * x[0] - 4 * x[1] >= 2)
    m.setObjective(x[2] - 3.0, XRV.MAXIMIZE)
    m.setPWLObj(x[0], [0.0, 0.4, 0.8, 1.0], [-4.0, -4.0, 1.0, 0.0])
    m.optimize()
    if want is None:
        assert m.Status == XRV.UNBOUNDED
    else:
        assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(want)
        assert [v.X for v in x] == pytest.approx([1, 0, U])


@pytest.mark.parametrize("M", [XRV.INFINITY, 1e6])
def test_nonconvex_term_falling_left_of_its_first_point(m, M):
    # min -2 + f1(x1) + f2(x2) + f0(x0), x2 integer <= 3.3 bounded below by
    # -M: f2 has slope 40 left of its first point, so the objective falls
    # like 40 x2 (x2 = -1000 gives -40004.5): UNBOUNDED without M, the
    # optimum at x2 = -M with it.
    x = [m.addVar(vtype=XRV.BINARY), m.addVar(vtype=XRV.BINARY), m.addVar(-M, 3.3, vtype=XRV.INTEGER)]
    m.addConstr(-3 * x[0] >= -3.0)
    m.addConstr(x[0] + x[2] <= 2.0)
    m.setObjective(LinExpr() - 2.0, XRV.MINIMIZE)
    m.setPWLObj(x[1], [0.0, 1.0, 1.0, 2.0], [0.0, -4.0, 5.0, -6.0])
    m.setPWLObj(x[2], [0.0, 0.1, 4.0], [-1.0, 3.0, -1.0])
    m.setPWLObj(x[0], [-1.0, -0.6, 1.0], [-1.0, 1.0, 5.0])
    m.optimize()
    if M >= XRV.INFINITY:
        assert m.Status == XRV.UNBOUNDED
    else:
        assert m.Status == XRV.OPTIMAL
        assert x[2].X == pytest.approx(-M)
        assert m.ObjVal == pytest.approx(-2 - 4 + pwl([0.0, 0.1, 4.0], [-1.0, 3.0, -1.0], -M) - 1)


@pytest.mark.parametrize("L", [1e6, 1e10, 1.62e13])
def test_nonconvex_terms_with_a_far_bound_reach_the_optimum(m, L):
    # Five integer columns, x0 in [-L, -1.5], two rows that keep x0 within
    # [-5.9, -1.5]; the optimum -15 at (-4, -3, 1, 2, 2) (checked by
    # enumerating the integer points the rows allow).  From bounds of 1e10
    # on it was OPTIMAL -2.70: the terms' forms stretched over x0's bound.
    lb = [-L, -3.0, 0.7, -2.0, 1.7]
    ub = [-1.5, -0.6, 5.1, 2.8, 3.7]
    x = [m.addVar(lo, up, vtype=XRV.INTEGER) for lo, up in zip(lb, ub)]
    m.addRange(4 * x[0] - 3 * x[1] - 3 * x[2] + 4 * x[3] + 2 * x[4], 1.0, 5.0)
    m.addConstr(4 * x[0] + x[1] <= -11.0)
    m.setObjective(3 * x[1] + x[4] + 3.0, XRV.MINIMIZE)
    terms = {2: ([0.0, 0.5, 3.6, 3.7, 5.0], [-1.0, -2.0, -2.0, 4.0, 5.0]),
             0: ([-3.0, -2.5, -2.2, -2.0], [-3.0, 2.0, 0.0, 3.0]),
             3: ([-2.0, -0.7, 2.0], [-0.5, -1.0, 4.0])}
    for j, pts in terms.items():
        m.setPWLObj(x[j], *pts)
    m.optimize()

    def value(p):
        return 3 * p[1] + p[4] + 3 + sum(pwl(*pts, p[j]) for j, pts in terms.items())

    best = min(value(p) for p in itertools.product(range(-6, -1), range(-3, 0), range(1, 6), range(-2, 3),
                                                    range(2, 4))
               if 1 <= 4 * p[0] - 3 * p[1] - 3 * p[2] + 4 * p[3] + 2 * p[4] <= 5 and 4 * p[0] + p[1] <= -11)
    assert best == pytest.approx(-15)
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(best)
    assert value([v.X for v in x]) == pytest.approx(best)


# ---- terms whose slopes and values are far below 1 -----------------------------------------------

def small_slopes_model(m, s, variant):
    """min s y + f(x), f through (0, 0), (2, -2s), (4, 2s) (convex),
    x in [0, 4], y >= 0, x + y >= 3: by the breakpoints of
    f(x) + s max(0, 3 - x) (x = 0, 2, 3, 4 give 3s, -s, 0, 2s) the optimum
    is -s at (2, 1)."""
    x = m.addVar(ub=4, vtype=XRV.INTEGER if variant == "MILP" else XRV.CONTINUOUS)
    y = m.addVar()
    m.addConstr(x + y >= 3)
    if variant == "SCIP":
        m.addQConstr(y * y <= 100)
    m.setObjective(s * y)
    m.setPWLObj(x, [0, 2, 4], [0, -2 * s, 2 * s])
    return x, y, ([0, 2, 4], [0, -2 * s, 2 * s])


@pytest.mark.parametrize("variant", ["LP", "MILP", "SCIP"])
@pytest.mark.parametrize("s", [1e-7, 1e-8, 1e-10])
def test_convex_term_with_small_slopes(m, variant, s):
    # The term's rows held its slopes in the model's units, which the
    # engines' feasibility tolerance absorbed: OPTIMAL -4s at (4, 0), whose
    # own objective is 2s.
    x, y, pts = small_slopes_model(m, s, variant)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert (x.X, y.X) == pytest.approx((2, 1), abs=1e-6)
    assert m.ObjVal == pytest.approx(-s, rel=1e-6)
    assert m.ObjVal == pytest.approx(s * y.X + pwl(*pts, x.X), rel=1e-9, abs=0)


K = ([0, 1, 1, 2, 3], [0, 2, -1, 0, -3])        # rises to a jump at x = 1, non-convex


@pytest.mark.parametrize("s", [1.0, 1e-9])
@pytest.mark.parametrize("pts, sense, ub, want_x, want", [
    # min s y + g(x), g through (0,0),(1,-1),(2,1),(3,-3) times s, x + y >= 2.5:
    # the breakpoints and the row's kink give 2.5, 0.5, 1.5, -1, -3
    (([0, 1, 2, 3], [0, -1, 1, -3]), XRV.MINIMIZE, 3, 3, -3.0),
    # max over x in [0, 2] of K: 2 at x = 1, the value left of the jump
    (K, XRV.MAXIMIZE, 2, 1, 2.0),
    # min of K over [0, 2]: -1 at x = 1, the value right of the jump
    (K, XRV.MINIMIZE, 2, 1, -1.0),
])
def test_nonconvex_terms_at_any_scale(m, s, pts, sense, ub, want_x, want):
    # Stated as the general constraint t = f(x): at s = 1e-9 OPTIMAL 1.5s at
    # (0, 2.5), own objective 2.5s, where -3s is optimal.  ObjVal is the
    # reported point's own objective; at a jump, the value the solve took.
    xs, ys = pts[0], [v * s for v in pts[1]]
    x = m.addVar(ub=ub)
    y = m.addVar()
    if pts is not K:
        m.addConstr(x + y >= 2.5)
        m.setObjective(s * y)
    m.ModelSense = sense
    m.setPWLObj(x, xs, ys)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert x.X == pytest.approx(want_x, abs=1e-6)
    assert m.ObjVal == pytest.approx(want * s, rel=1e-6)
    if pts is not K:
        assert m.ObjVal == pytest.approx(s * y.X + pwl(xs, ys, x.X), rel=1e-9, abs=0)


def test_small_values_of_fixed_columns_are_feasible(m):
    # Every cost and value times 1.057e-7, two columns fixed at breakpoints
    # of their terms: called INFEASIBLE; by the model's own scale (costs as
    # drawn, f = 1) the optimum is -13.5385 (enumerated below).
    f = 1.057e-7
    lb = [0.0, 0.0, 0.0, -3.0, -3.5, 0.0, 0.0]
    ub = [1.0, 1.0, 4.8, -3.0, -3.5, 1.0, 1.0]
    vt = [XRV.BINARY, XRV.BINARY, XRV.INTEGER, XRV.CONTINUOUS, XRV.CONTINUOUS, XRV.BINARY, XRV.BINARY]
    x = [m.addVar(lb=lb[j], ub=ub[j], vtype=vt[j]) for j in range(7)]
    m.addConstr(4 * x[0] - 2 * x[3] - 4 * x[4] + x[5] + 3 * x[6] <= 20)
    c = [-5.0, 0.0, 0.0, 0.0, 4.0, -1.0, 2.0]
    m.setObjective(LinExpr([v * f for v in c], x) + 3.0 * f)
    t3 = ([-4.0, -3.2, -3.0], [-3.0, 2.0, -5.0])
    t2 = ([-1.0, -0.8, 3.0, 3.4, 6.0], [1.5, 2.0, 6.0, 5.0, -6.0])
    m.setPWLObj(x[3], t3[0], [v * f for v in t3[1]])
    m.setPWLObj(x[2], t2[0], [v * f for v in t2[1]])
    m.optimize()

    def value(p):
        return sum(a * b for a, b in zip(c, p)) + 3.0 + pwl(*t3, p[3]) + pwl(*t2, p[2])

    best = min(value((b0, b1, k, -3.0, -3.5, b5, b6))
               for b0, b1, b5, b6 in itertools.product([0, 1], repeat=4) for k in range(5)
               if 4 * b0 + 6 + 14 + b5 + 3 * b6 <= 20)
    assert best == pytest.approx(-13.538461538, rel=1e-9)
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal / f == pytest.approx(best, rel=1e-6)
    assert value([v.X for v in x]) == pytest.approx(best, rel=1e-6)


def test_a_stopped_solve_reports_each_points_own_objective(env):
    # Convex terms over integer columns, stopped at the first solution: the
    # terms' columns sit anywhere above their values there (by up to 1.6
    # in all, in 6 of these 12 models), and ObjVal and PoolObjVal were
    # those columns' sum.  They are each point's own objective.
    for seed in range(12):
        rnd = random.Random(seed)
        m = Model(env=env)
        x = [m.addVar(ub=10, vtype=XRV.INTEGER) for _ in range(8)]
        for _ in range(4):
            m.addConstr(LinExpr([rnd.randint(1, 9) for _ in x], x) >= rnd.randint(20, 60))
        terms = []
        for v in x:
            slopes = sorted(rnd.uniform(-3, 5) for _ in range(3))
            ys = [0.0]
            for k, w in enumerate((3, 3, 4)):
                ys.append(ys[-1] + slopes[k] * w)
            terms.append(([0, 3, 6, 10], ys))
            m.setPWLObj(v, *terms[-1])
        m.Params.SolutionLimit = 1
        m.optimize()
        assert m.SolCount >= 1, seed
        for k in range(m.SolCount):
            m.Params.SolutionNumber = k
            own = sum(pwl(*t, v.Xn) for t, v in zip(terms, x))
            assert m.PoolObjVal == pytest.approx(own, rel=1e-9, abs=1e-9), (seed, k)
        assert m.ObjVal == pytest.approx(sum(pwl(*t, v.X) for t, v in zip(terms, x)), rel=1e-9, abs=1e-9), seed
        assert m.ObjBound <= m.ObjVal + 1e-9, seed
        m.dispose()


@pytest.mark.parametrize("route", ["HiGHS", "SCIP"])
@pytest.mark.parametrize("c, status", [(9.17e-8, XRV.UNBOUNDED), (9.2e-8, XRV.OPTIMAL)])
def test_linear_term_beside_a_cost_of_its_column(m, route, c, status):
    # min c x0 + x2 + f(x0), f one line of slope -2 / 2.18e7 = -9.174e-8,
    # x0 >= 0 without an upper bound, x2 >= 1: at c = 9.17e-8 x0 costs
    # -4.3e-11 a unit in all, and the model is unbounded; at 9.2e-8 the
    # optimum is 1 + f(0) = 0 at x0 = 0.  Through the term's own row the
    # engines took -4.3e-11 for zero (OPTIMAL, SUBOPTIMAL).
    x0 = m.addVar()
    x2 = m.addVar()
    m.addConstr(x2 >= 1)
    if route == "SCIP":
        m.addQConstr(x2 * x2 <= 100)
    m.setObjective(c * x0 + x2)
    m.setPWLObj(x0, [-1.09e7, 1.09e7], [0, -2])
    m.optimize()
    assert m.Status == status
    if status == XRV.OPTIMAL:
        assert m.ObjVal == pytest.approx(0.0, abs=1e-9)
        assert x0.X == pytest.approx(0.0, abs=1e-6)


def end_slope_cancels_cost(m, c):
    """min c x0 + x2 + f(x0), f convex with slopes -5e-7 and then
    -9.174e-8 from 0 on, x0 >= 0 without an upper bound, x2 >= 1."""
    x0 = m.addVar()
    x2 = m.addVar()
    m.addConstr(x2 >= 1)
    m.setObjective(c * x0 + x2)
    m.setPWLObj(x0, [-1e7, 0, 1.09e7], [5, 0, -1])


def small_last_slope(m, c):
    """max 2 y + c x + f(x), f concave with slopes 0.1 and then 5.58e-8
    from x = 10 on, x >= 0 without an upper bound; y = g(w), w in
    [0, 1e7], g falling by 0.4 a unit there: y = g(0) = 4 - 0.4 * 779990."""
    x = m.addVar()
    y = m.addVar(lb=-XRV.INFINITY)
    w = m.addVar(ub=1e7)
    m.addGenConstrPWL(w, y, [-3.71e6, -7.8e5, -7.8e5 + 10], [-6, 8, 4])
    m.setObjective(2 * y + c * x, XRV.MAXIMIZE)
    m.setPWLObj(x, [0, 10, 8.96e7], [3, 4, 9])


def large_last_slope(m, c):
    """min y + c x + f(x), f with slopes 7.06e-9, 0.3, 5.8e-9 and 4 at
    its end, x >= 0; y = g(w) >= 1: f is least at x = 0, -9 + 1 in all."""
    x = m.addVar()
    y = m.addVar(lb=-XRV.INFINITY)
    w = m.addVar(lb=-5.26e5)
    m.addConstr(y >= 1)
    m.addGenConstrPWL(w, y, [-263000, -262999, -262998], [-1, 8, 4])
    m.setObjective(y + c * x)
    m.setPWLObj(x, [0, 9.92e8, 9.92e8 + 10, 1.684759608e9, 1.684759609e9], [-9, -2, 1, 5, 9])


@pytest.mark.parametrize("route", ["HiGHS", "SCIP"])
@pytest.mark.parametrize("build, c, status, value", [
    # -4.3e-11 a unit along the last segment: unbounded (HiGHS: SUBOPTIMAL)
    (end_slope_cancels_cost, 9.17e-8, XRV.UNBOUNDED, None),
    (end_slope_cancels_cost, 9.2e-8, XRV.OPTIMAL, 1.0),
    # 5.58e-8 a unit without end: unbounded (HiGHS: SUBOPTIMAL; OPTIMAL
    # beside another general constraint of a far model)
    (small_last_slope, 0.0, XRV.UNBOUNDED, None),
    # -4.4e-8 a unit beyond x = 10: there, 4 - 1e-6, beside 2 g(0)
    (small_last_slope, -1e-7, XRV.OPTIMAL, 2 * (4 - 0.4 * 779990) + 4 - 1e-6),
    # stated against its last segment, the term's small slopes are left as
    # differences of 4 to the engine, which took x = 9.92e8 (8e-9 a unit)
    (large_last_slope, 1.01e-9, XRV.OPTIMAL, -8.0),
])
def test_term_along_its_end_segment(m, route, build, c, status, value):
    build(m, c)
    if route == "SCIP":
        z = m.addVar(ub=1)
        m.addQConstr(z * z <= 1)
    m.optimize()
    assert m.Status == status
    if value is not None:
        assert m.ObjVal == pytest.approx(value, rel=1e-7, abs=1e-7)
