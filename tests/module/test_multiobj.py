"""Several objectives: Model.setObjectiveN, Model.getObjective and the
ObjN* attributes."""
import pytest

from tavrixpy import XRV, LinExpr, Model, QuadExpr, TavrixError


def terms(le):
    return le.getConstant(), [(le.getVar(i).VarName, le.getCoeff(i)) for i in range(le.size())]


def test_set_and_read_back(m):
    x = m.addVar(name="x")
    y = m.addVar(name="y")
    m.update()
    m.setObjective(2 * x + 1)
    m.setObjectiveN(x + x + 3 * y + 4, 1, priority=2, weight=0.5, abstol=0.1, reltol=0.01, name="second")
    m.setObjectiveN(5.5, 3)
    assert m.NumObj == 0                     # waits for the update
    m.update()
    assert m.NumObj == 4
    assert terms(m.getObjective(1)) == (4.0, [("x", 2.0), ("y", 3.0)])
    assert terms(m.getObjective(3)) == (5.5, [])
    assert terms(m.getObjective(2)) == (0.0, [])      # created in between, empty
    # objective 0 is the primary objective
    assert terms(m.getObjective(0)) == terms(m.getObjective()) == (1.0, [("x", 2.0)])
    m.Params.ObjNumber = 1
    assert (m.ObjNPriority, m.ObjNWeight, m.ObjNAbsTol, m.ObjNRelTol, m.ObjNName, m.ObjNCon) == \
        (2, 0.5, 0.1, 0.01, "second", 4.0)
    assert m.getAttr("ObjN", m.getVars()) == [2.0, 3.0]
    m.Params.ObjNumber = 3
    assert m.getObjective(1) is not None and m.Params.ObjNumber == 3   # restored
    m.Params.ObjNumber = 0
    assert (m.ObjNPriority, m.ObjNWeight, m.ObjNAbsTol, m.ObjNRelTol, m.ObjNName) == (0, 1.0, 1e-6, 0.0, "")


def test_objective_zero_and_the_primary_objective(m):
    x = m.addVar(name="x")
    m.update()
    m.setObjectiveN(3 * x + 2, 0, priority=1)
    m.setObjectiveN(x, 1)
    m.update()
    assert (m.ObjCon, x.Obj) == (2.0, 3.0)
    m.setObjective(x + 7)
    m.update()
    m.Params.ObjNumber = 0
    assert (m.ObjNCon, x.ObjN, m.ObjNPriority) == (7.0, 1.0, 1)
    x.ObjN = 4.0
    m.update()
    assert x.Obj == 4.0


@pytest.mark.parametrize("expr, exc, errno, text", [
    ("quad", TavrixError, -1, "Objective must be linear for multi-objective model"),
    (None, TavrixError, -1, "Unable to convert argument to an expression"),
    ([1, 2], TavrixError, -1, "Unable to convert argument to an expression"),
])
def test_refused_expressions(m, expr, exc, errno, text):
    x = m.addVar()
    m.update()
    if expr == "quad":
        expr = x * x
    with pytest.raises(exc) as e:
        m.setObjectiveN(expr, 1)
    assert (e.value.errno, e.value.message) == (errno, text)
    m.update()
    assert m.NumObj == 0


def test_variables_and_arguments_checked(env, m):
    x = m.addVar()
    m.update()
    with Model(env=env) as other:
        u = other.addVar()
        other.update()
        with pytest.raises(TavrixError) as e:
            m.setObjectiveN(x + u, 1)
        assert (e.value.errno, e.value.message) == (XRV.ERROR_NOT_IN_MODEL, "Variable not in model")
    m.setParam("UpdateMode", 0)
    m.update()
    y = m.addVar()
    with pytest.raises(TavrixError, match="Variable not in model"):
        m.setObjectiveN(y, 1)
    m.update()
    m.setObjectiveN(y, 1)
    for kwargs in [dict(index=-1), dict(index=1, abstol=-1.0), dict(index=1, weight=float("nan"))]:
        with pytest.raises(TavrixError):
            m.setObjectiveN(x, **kwargs)
    with pytest.raises(AttributeError):
        m.setObjectiveN(x, 1, name=None)
    # Index and priority are ints; weight and tolerances numbers (a numeric
    # string is not one).
    for kwargs in [dict(index=1.5), dict(index=1, priority=1.5), dict(index=1, weight="2"),
                   dict(index=1, abstol="0.1"), dict(index=1, reltol=None)]:
        with pytest.raises(TypeError):
            m.setObjectiveN(x, **kwargs)
    m.update()
    assert m.NumObj == 2


def test_get_objective_with_a_bad_index_restores_the_selector(m):
    x = m.addVar()
    m.setObjectiveN(x, 1)
    m.update()
    m.Params.ObjNumber = 1
    with pytest.raises(AttributeError):
        m.getObjective(5)                      # no objective 5
    assert m.Params.ObjNumber == 1
    with pytest.raises(TavrixError):
        m.getObjective(-1)                     # the parameter refuses it
    assert m.Params.ObjNumber == 1


def test_quadratic_objective_read_back(m):
    x = m.addVar(name="x")
    y = m.addVar(name="y")
    m.update()
    m.setObjective(x * x + 2 * x * y + 3 * y + 1)
    m.setObjectiveN(2 * y, 1)
    m.update()
    qe = m.getObjective()
    assert type(qe) is QuadExpr
    assert terms(qe.getLinExpr()) == (1.0, [("y", 3.0)])
    assert [(qe.getVar1(i).VarName, qe.getVar2(i).VarName, qe.getCoeff(i)) for i in range(qe.size())] == \
        [("x", "x", 1.0), ("x", "y", 2.0)]
    assert type(m.getObjective(0)) is QuadExpr
    assert terms(m.getObjective(1)) == (0.0, [("y", 2.0)])


def test_plain_model_objective(m):
    x = m.addVar(name="x")
    y = m.addVar(name="y")
    m.setObjective(2 * x + 0 * y + 3)
    m.update()
    le = m.getObjective()
    assert type(le) is LinExpr and terms(le) == (3.0, [("x", 2.0)])
    m.setObjective(0)
    m.update()
    assert terms(m.getObjective()) == (0.0, [])


# ---- solving ----------------------------------------------------------------------------

def objn_values(m):
    out = []
    for k in range(m.NumObj):
        m.Params.ObjNumber = k
        out.append(m.ObjNVal)
    m.Params.ObjNumber = 0
    return out


@pytest.fixture
def box(m):
    """max over x <= 8, y <= 7, x + y <= 10."""
    x = m.addVar(ub=8, name="x")
    y = m.addVar(ub=7, name="y")
    m.addConstr(x + y <= 10)
    m.ModelSense = XRV.MAXIMIZE
    return x, y


@pytest.mark.parametrize("objectives, expect_xy, expect_vals", [
    # x + y first (any point of x + y = 10), then y - x within that face: (3, 7)
    ([(lambda x, y: x + y, dict(priority=2, abstol=0.0)), (lambda x, y: y - x, dict(priority=1))],
     (3.0, 7.0), [10.0, 4.0]),
    # a 10% degradation of x + y lets y - x reach 7 - 2 = 5 at (2, 7)
    ([(lambda x, y: x + y, dict(priority=2, reltol=0.1)), (lambda x, y: y - x, dict(priority=1))],
     (2.0, 7.0), [9.0, 5.0]),
    # the priorities the other way round: y - x first gives (0, 7), then x + y = 7
    ([(lambda x, y: x + y, dict(priority=1)), (lambda x, y: y - x, dict(priority=2, abstol=0.0))],
     (0.0, 7.0), [7.0, 7.0]),
    # one priority: x + y + 2y blended, optimum (3, 7) with value 24
    ([(lambda x, y: x + y, dict(priority=1, weight=1.0)), (lambda x, y: y, dict(priority=1, weight=2.0))],
     (3.0, 7.0), [10.0, 7.0]),
    # a negative weight: maximize x + y - 2y = x - y, i.e. (8, 0)
    ([(lambda x, y: x + y, dict(priority=1, weight=1.0)), (lambda x, y: y, dict(priority=1, weight=-2.0))],
     (8.0, 0.0), [8.0, 0.0]),
])
def test_hierarchical_and_blended_lp(m, box, objectives, expect_xy, expect_vals):
    x, y = box
    m.update()
    for k, (expr, kwargs) in enumerate(objectives):
        m.setObjectiveN(expr(x, y), k, **kwargs)
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.SolCount >= 1
    assert (x.X, y.X) == pytest.approx(expect_xy, abs=1e-6)
    assert objn_values(m) == pytest.approx(expect_vals, abs=1e-6)
    assert m.ObjVal == pytest.approx(expect_vals[0], abs=1e-6)   # objective 0


def test_hierarchical_mip_by_enumeration(m):
    import itertools
    w = [4, 3, 3, 2, 5]
    v = [5, 4, 4, 3, 6]       # first objective: value, at most capacity 9
    c = [1, 3, 2, 2, 1]       # second objective: a second value
    x = m.addVars(5, vtype=XRV.BINARY)
    m.addConstr(sum(w[i] * x[i] for i in range(5)) <= 9)
    m.ModelSense = XRV.MAXIMIZE
    m.update()
    m.setObjectiveN(sum(v[i] * x[i] for i in range(5)), 0, priority=5, abstol=0.0)
    m.setObjectiveN(sum(c[i] * x[i] for i in range(5)), 1, priority=1)
    m.optimize()
    feasible = [b for b in itertools.product([0, 1], repeat=5) if sum(wi * bi for wi, bi in zip(w, b)) <= 9]
    best1 = max(sum(vi * bi for vi, bi in zip(v, b)) for b in feasible)
    best2 = max(sum(ci * bi for ci, bi in zip(c, b)) for b in feasible
                if sum(vi * bi for vi, bi in zip(v, b)) == best1)
    assert m.Status == XRV.OPTIMAL
    assert objn_values(m) == pytest.approx([best1, best2])
    assert m.IsMIP == 1 and m.ObjVal == pytest.approx(best1)


def test_levels_solved_to_optimality_end_optimal(m):
    # Four objectives in three levels; the last level ends on a point exactly
    # FeasibilityTol off the row that keeps objective 0 (tolerance 0), which
    # the solution check must not take for a miss.  By hand: x0 = 1 (row),
    # x2 = 3, x1 = 1 and x4 = 4.25 up to 5e-7.
    m.Params.MIPGap = 1e-9
    inf = XRV.INFINITY
    x = [m.addVar(0.0, 1.0, vtype=XRV.BINARY), m.addVar(0.3, inf, vtype=XRV.INTEGER),
         m.addVar(1.0, 3.0, vtype=XRV.INTEGER), m.addVar(-1.5, -1.5),
         m.addVar(-0.75, 4.25), m.addVar(0.5, 0.5)]
    m.addConstr(x[0] - 4 * x[5] == -1.0)
    m.ModelSense = XRV.MAXIMIZE
    m.setObjectiveN(3 * x[0] - x[1] + 4 * x[2] + 2 * x[3] + 2 * x[4] - x[5] + 1.0, 0, 3, 1.0, 0.0, 0.0)
    m.setObjectiveN(3 * x[0] - 2 * x[1] - 2 * x[2] + x[3] - 4 * x[4] + 2 * x[5], 1, 2, 1.0, 0.0, 0.1)
    m.setObjectiveN(2 * x[0] + 2 * x[1] - 4 * x[2] + 3 * x[3] - 2 * x[4] + 3 * x[5], 2, 5, -1.0, 1e-06, 0.0)
    m.setObjectiveN(x[0] + 2 * x[1] - 4 * x[2] - 4 * x[3] - x[4] + 3 * x[5], 3, 2, 2.0, 1e-06, 0.0)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert [v.X for v in x] == pytest.approx([1, 1, 3, -1.5, 4.25, 0.5], abs=1e-6)
    assert objn_values(m) == pytest.approx([20.0, -22.5, -19.5, -5.75], abs=1e-5)


def test_each_level_keeps_its_optimum(m):
    # Level 1 (priority 8) minimizes 2 * obj1: -34 (obj1 = -17); level 2
    # minimizes obj0 with obj1 kept at -17: -2 at x = (1, 0, 1, 0, 5)
    # (enumerated below).  HiGHS took the first level's point as a MIP start
    # with the objective of its presolved space (-2) where the point's is 0,
    # and the level's optimum was lost (0 reported).
    import itertools
    inf = XRV.INFINITY
    x = [m.addVar(0.0, 1.0, vtype=XRV.BINARY), m.addVar(0.0, 1.0, vtype=XRV.BINARY),
         m.addVar(-0.7, 2.1, vtype=XRV.INTEGER), m.addVar(0.0, inf, vtype=XRV.INTEGER),
         m.addVar(0.3, 5.1, vtype=XRV.INTEGER)]
    m.addRange(-4.0 * x[2] - 1.0 * x[3], -4.5, 0.0)
    m.addConstr(2.0 * x[2] - 4.0 * x[3] - 3.0 * x[4] >= -16.0)
    m.ModelSense = XRV.MINIMIZE
    obj0 = ([-4.0, 1.0, -2.0, 2.0, 1.0], -1.0)
    obj1 = ([-4.0, 4.0, 0.0, -3.0, -3.0], 2.0)
    m.setObjectiveN(LinExpr(obj0[0], x) + obj0[1], 0, 6, 1.0, 0.0, 0.1)
    m.setObjectiveN(LinExpr(obj1[0], x) + obj1[1], 1, 8, 2.0, 0.0, 0.0)
    m.optimize()
    value = lambda o, p: sum(a * b for a, b in zip(o[0], p)) + o[1]
    points = [p for p in itertools.product([0, 1], [0, 1], range(0, 3), range(0, 6), range(1, 6))
              if -4.5 <= -4 * p[2] - p[3] <= 0 and 2 * p[2] - 4 * p[3] - 3 * p[4] >= -16]
    best1 = min(value(obj1, p) for p in points)
    best0 = min(value(obj0, p) for p in points if value(obj1, p) <= best1 + 1e-9)
    assert (best1, best0) == (-17, -2)
    assert m.Status == XRV.OPTIMAL
    assert objn_values(m) == pytest.approx([best0, best1])


def test_quadratic_objective_zero(m):
    # objective 0: (x-1)^2 + (y-1)^2 first, within 0.25; then maximize x:
    # the disc (x-1)^2 + (y-1)^2 <= 0.25 gives x = 1.5
    x = m.addVar(ub=5, name="x")
    y = m.addVar(ub=5, name="y")
    m.setObjective((x - 1) * (x - 1) + (y - 1) * (y - 1))
    m.update()
    # objective 0 keeps its quadratic terms; this sets its linear part and priority
    m.setObjectiveN(m.getObjective().getLinExpr(), 0, priority=2, abstol=0.25)
    m.setObjectiveN(-x, 1, priority=1)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert (x.X, y.X) == pytest.approx((1.5, 1.0), abs=1e-4)
    assert objn_values(m) == pytest.approx([0.25, -1.5], abs=1e-4)
    # the other order: -x first (x = 5), then the quadratic at y = 1: 16
    m.setObjectiveN(m.getObjective().getLinExpr(), 0, priority=1)
    m.setObjectiveN(-x, 1, priority=2, abstol=0.0)
    m.optimize()
    assert (x.X, y.X) == pytest.approx((5.0, 1.0), abs=1e-4)
    assert m.ObjVal == pytest.approx(16.0, abs=1e-4)


def test_statuses_of_multiobjective_solves(m):
    x = m.addVar(ub=4, name="x")
    y = m.addVar(lb=-XRV.INFINITY, name="y")
    m.update()
    m.setObjectiveN(-x, 0, priority=2)
    m.setObjectiveN(y, 1, priority=1)          # y has no lower bound
    m.Params.DualReductions = 0                # the engine settles which one
    m.optimize()
    assert m.Status == XRV.UNBOUNDED and m.SolCount == 0
    m.addConstr(x + y >= 10)
    m.addConstr(x <= -1)
    m.optimize()
    assert m.Status == XRV.INFEASIBLE and m.SolCount == 0


def test_time_limit_covers_all_levels(m, box):
    x, y = box
    m.update()
    m.setObjectiveN(x + y, 0, priority=2)
    m.setObjectiveN(y - x, 1, priority=1)
    m.setParam("TimeLimit", 0)
    m.optimize()
    assert m.Status == XRV.TIME_LIMIT and m.SolCount == 0
    assert m.Params.TimeLimit == 0                # the caller's value is kept
    m.setParam("TimeLimit", 100)
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.Params.TimeLimit == 100


@pytest.mark.parametrize("U", [1e6, 5.5e10])
def test_a_level_that_maximizes_a_far_bounded_column_reaches_its_bound(m, U):
    # x8 in [0, U] appears only in objective 0, which the last level
    # maximizes (weight -1): x8 = U adds U to it and leaves the row and the
    # higher levels as they are.  At U = 5.5e10 (SCIP: a MIP with a bound
    # of 1e10 or more) that level was answered at x8 = 0 with a gap of 0.
    m.Params.MIPGap = 1e-9
    m.Params.Threads = 1
    lb = [0.5, 0.0, -1.0, -2.0, 0.0, 0.25, -1.0, 1.25, 0.0]
    ub = [0.5, 1.0, -1.0, 0.0, 1.0, 6.75, 1.8, 2.75, U]
    vt = "CBCIBCICC"
    x = [m.addVar(lo, up, vtype=t) for lo, up, t in zip(lb, ub, vt)]
    m.addConstr(3 * x[0] - 4 * x[3] - 2 * x[5] - x[6] + 4 * x[7] == 10.518728593774387)
    c = [[-3.0, -1.0, -2.0, -2.0, 3.0, 3.0, 3.0, -2.0, 1.0], [-2.0, 0.0, -1.0, -4.0, 4.0, -1.0, -4.0, -2.0, 0.0],
         [2.0, -3.0, 2.0, 0.0, 1.0, -4.0, -3.0, 3.0, 0.0]]
    m.setObjectiveN(LinExpr(c[0], x), 0, 5, -1.0, 0.5, 0.1)
    m.setObjectiveN(LinExpr(c[1], x), 1, 6, -1.0, 0.0, 0.0)
    m.setObjectiveN(LinExpr(c[2], x) + 1.0, 2, 9, 1.0, 1e-06, 0.0)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    values = []
    for k in range(3):
        m.Params.ObjNumber = k
        values.append(m.ObjNVal)
    # The higher levels at their optima (found with U = 1e6, where x8 plays
    # no part in them), within the engines' tolerances.
    assert values[2] == pytest.approx(-15.712542812451225, abs=1e-5)
    assert values[1] == pytest.approx(-5.990628703112799, abs=1e-5)
    assert x[8].X == pytest.approx(U)
    assert values[0] == pytest.approx(U + 14.4719, rel=1e-9, abs=1e-3)


# ---- levels whose costs are far below 1 ----------------------------------------------------------

def knapsack_least_weight():
    """14 binaries, sum W x <= CAP: {value: least weight} by dynamic
    programming."""
    import random
    r = random.Random(11)
    W = [r.randint(3, 30) for _ in range(14)]
    V = [r.randint(5, 40) for _ in range(14)]
    cap = sum(W) // 2
    least = {0: 0}
    for w, v in zip(W, V):
        new = dict(least)
        for val, wt in least.items():
            if wt + w <= cap and new.get(val + v, 10**9) > wt + w:
                new[val + v] = wt + w
        least = new
    return W, V, cap, least


@pytest.mark.parametrize("engine_route", ["HiGHS", "SCIP"])
@pytest.mark.parametrize("s", [1e-8, 1e-9])
@pytest.mark.parametrize("abstol, reltol", [(0.0, 0.0), (40.0, 0.0), (0.0, 0.1), (None, 0.0)])
def test_level_of_small_costs_kept_in_the_models_units(m, engine_route, s, abstol, reltol):
    # Maximize s V.x first, then the least weight W.x with the first kept
    # within max(abstol, reltol |value|), both in the model's units (abstol
    # given as so many units of s; None: its default, 1e-6, which lets the
    # level go whole).  The row that kept the first level held its costs of
    # s, and the engines' feasibility tolerance let the second level drop
    # it whole (V.x = 0) at abstol 0.
    W, V, cap, least = knapsack_least_weight()
    best = max(least)
    assert best == 237
    x = m.addVars(len(W), vtype=XRV.BINARY)
    m.addConstr(sum(W[i] * x[i] for i in range(len(W))) <= cap)
    if engine_route == "SCIP":
        m.addQConstr(sum(x[i] * x[i] for i in range(len(W))) <= len(W))
    m.ModelSense = XRV.MAXIMIZE
    m.setObjectiveN(sum(s * V[i] * x[i] for i in range(len(W))), 0, priority=2, reltol=reltol,
                    **({} if abstol is None else dict(abstol=abstol * s)))
    m.setObjectiveN(sum(-W[i] * x[i] for i in range(len(W))), 1, priority=1, abstol=0, reltol=0)
    m.optimize()
    kept = best - max(1e-6 / s if abstol is None else abstol, reltol * best)
    want = min(wt for val, wt in least.items() if val >= kept - 1e-6)
    assert m.Status == XRV.OPTIMAL
    value, weight = objn_values(m)
    assert value / s >= kept - 1e-6 and weight == pytest.approx(-want)
    assert m.ObjVal == pytest.approx(value, rel=1e-12)
