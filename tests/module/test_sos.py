"""SOS constraints: Model.addSOS, Model.getSOS and the SOS handle."""
import itertools
import re
import threading
from pathlib import Path

import numpy as np
import pytest

from tavrixpy import SOS, XRV, Model, TavrixError, quicksum, tupledict
from conftest import log_solve, run_python


@pytest.fixture
def xyz(m):
    v = [m.addVar(ub=1, name=n) for n in "xyz"]
    m.update()
    return v


def test_add_and_read_back(m, xyz):
    x, y, z = xyz
    s1 = m.addSOS(XRV.SOS_TYPE1, [x, y, z])
    s2 = m.addSOS(XRV.SOS_TYPE2, (z, x), [3, 1])
    assert isinstance(s1, SOS) and s1._sosno == -1
    with pytest.raises(TavrixError) as e:
        m.getSOS(s1)
    assert (e.value.errno, e.value.message) == (XRV.ERROR_NOT_IN_MODEL, "SOS not in model")
    m.update()
    assert m.NumSOS == 2 and m.getSOSs() == [s1, s2]
    t, vars_, wts = m.getSOS(s1)
    assert (t, wts) == (1, [1.0, 2.0, 3.0])
    assert all(a is b for a, b in zip(vars_, [x, y, z]))
    assert m.getSOS(s2) == (2, [z, x], [3.0, 1.0])


@pytest.mark.parametrize("args, exc, text", [
    (lambda x, y, z: (1, [x, y], [1, 2, 3]), TavrixError, "Length of weight list differs"),
    (lambda x, y, z: (1, ["a", y], [1, 2, 3]), TavrixError, "Length of weight list differs"),
    (lambda x, y, z: (3, [x, y]), TavrixError, "SOS type"),
    (lambda x, y, z: (1, [x, "a"]), TypeError, "a is not a variable"),
    (lambda x, y, z: (1, [x, y], [1, float("nan")]), TavrixError, "NaN"),
    (lambda x, y, z: (1, {1: x, 2: y}), KeyError, None),
    (lambda x, y, z: (1.5, [x, y]), TypeError, None),
])
def test_refusals_add_nothing(m, xyz, args, exc, text):
    with pytest.raises(exc) as e:
        m.addSOS(*args(*xyz))
    if text:
        assert text in str(e.value)
    m.update()
    assert m.NumSOS == 0 and len(m._Model__sos) == 0


def test_members_must_be_indexed_variables_of_this_model(env, m, xyz):
    x, y, z = xyz
    with Model(env=env) as other:
        u = other.addVar()
        other.update()
        with pytest.raises(TavrixError, match="Variable not in model"):
            m.addSOS(1, [x, u])
        s = other.addSOS(1, [u])
        other.update()
        with pytest.raises(TavrixError, match="SOS not in model"):
            m.getSOS(s)
    m.setParam("UpdateMode", 0)
    m.update()
    with pytest.raises(TavrixError, match="Variable not in model"):
        m.addSOS(1, [x, m.addVar()])
    with pytest.raises(TypeError):
        m.getSOS(x)


def test_tupledict_members_and_removal(m, xyz):
    x, y, z = xyz
    s = m.addSOS(1, tupledict({0: y, 1: z}))
    m.update()
    assert m.getSOS(s)[1] == [y, z]
    m.remove(s)
    assert m.getSOS(s)[0] == 1               # pending removal: still readable
    m.update()
    assert m.NumSOS == 0 and s._sosno == -2
    with pytest.raises(TavrixError, match="SOS not in model"):
        m.getSOS(s)


def test_removing_a_member_variable(m, xyz):
    x, y, z = xyz
    s = m.addSOS(2, [x, y, z], [1, 2, 3])
    m.update()
    m.remove(y)
    m.update()
    assert m.getSOS(s) == (2, [x, z], [1.0, 3.0])


def test_attributes_of_the_handle(m, xyz):
    s = m.addSOS(1, xyz)
    m.update()
    assert s.IISSOSForce == -1
    s.IISSOSForce = 1
    m.update()
    assert s.IISSOSForce == 1
    with pytest.raises(AttributeError):
        s.IISSOS


# ---- solving ----------------------------------------------------------------------------

@pytest.mark.parametrize("sostype, expected", [(None, 6.0), (1, 3.0), (2, 4.0)])
@pytest.mark.parametrize("ub", [1.0, XRV.INFINITY], ids=["finite", "infinite"])
def test_sos_changes_the_optimum(m, sostype, expected, ub):
    # max 3x + y + 3z,  x + y + z <= 2,  x, y, z <= 1 (by bound, or by rows):
    # free 6 (x = z = 1); SOS1 3 (one member); SOS2 4 (two neighbours).
    # Finite bounds go to the linear engine, infinite ones to the other; the
    # optimum is the same.
    v = [m.addVar(ub=ub) for _ in range(3)]
    for var in v:
        m.addConstr(var <= 1)
    m.addConstr(v[0] + v[1] + v[2] <= 2)
    m.setObjective(3 * v[0] + v[1] + 3 * v[2], XRV.MAXIMIZE)
    m.update()
    if sostype:
        m.addSOS(sostype, v, [1, 2, 3])
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(expected)
    x = [var.X for var in v]
    nonzero = [i for i, val in enumerate(x) if abs(val) > 1e-6]
    if sostype == 1:
        assert len(nonzero) <= 1
    elif sostype == 2:
        assert len(nonzero) <= 2 and (len(nonzero) < 2 or nonzero[1] - nonzero[0] == 1)


@pytest.mark.parametrize("ub", [1.0, XRV.INFINITY], ids=["finite", "infinite"])
def test_sos2_order_follows_the_weights(m, ub):
    # weights put z between x and y: the neighbours are (x, z) and (z, y),
    # on both engines (an infinite bound sends the set to the global one)
    v = [m.addVar(ub=ub) for _ in range(3)]
    for var in v:
        m.addConstr(var <= 1)
    m.setObjective(3 * v[0] + 3 * v[1] + v[2], XRV.MAXIMIZE)
    m.update()
    m.addSOS(XRV.SOS_TYPE2, v, [1, 3, 2])
    m.optimize()
    assert m.ObjVal == pytest.approx(4.0)
    assert v[0].X * v[1].X == pytest.approx(0.0)


def test_sets_that_constrain_nothing(m):
    # An SOS1 of one member and an SOS2 of two allow every point; the
    # one-member set's variable is fixed at 1 by the norm constraint, which
    # used to bring the global engine's SOS heuristics down.
    x0 = m.addVar(lb=1, ub=4, vtype=XRV.SEMIINT)
    x1 = m.addVar(lb=-2, ub=0, vtype=XRV.INTEGER)
    x2 = m.addVar(lb=-1, ub=3, vtype=XRV.INTEGER)
    x3 = m.addVar(vtype=XRV.INTEGER)
    m.addConstr(-3 * x0 <= -1)
    m.addSOS(XRV.SOS_TYPE1, [x2], [5])
    m.addSOS(XRV.SOS_TYPE2, [x1, x0], [1, 2])
    m.addGenConstrNorm(x2, [x0], 0)
    m.addGenConstrNorm(x3, [x0, x1, x2], XRV.INFINITY)
    m.setObjective(-4 * x0 - 2 * x1 * x3 - x0 * x1 - 3, XRV.MAXIMIZE)
    for _ in range(3):
        m.reset()
        m.optimize()
        # x0 = 4, x1 = -2, so x2 = 1 and x3 = 4: -16 + 16 + 8 - 3
        assert m.Status == XRV.OPTIMAL
        assert m.ObjVal == pytest.approx(5.0)


@pytest.mark.parametrize("bound", [1e8, 1e10, 1e14])
def test_members_with_large_finite_bounds(env, engine, bound):
    # max 3 x2 + 2 x3: x2 = 3 with every other member 0 meets every row and
    # both sets (9).  The engine's bound cuts for type-1 sets cut it off
    # from bounds of 1e8 on (OPTIMAL 0).
    m = Model(env=env)
    x = [m.addVar(-bound, bound), m.addVar(-bound, bound), m.addVar(-bound, bound), m.addVar(0, bound)]
    m.addConstr(x[3] - 2 * x[1] == 0)
    m.addConstr(-2 * x[2] - 2 * x[3] >= -6)
    m.addConstr(3 * x[3] + x[2] <= 4)
    m.addSOS(XRV.SOS_TYPE2, [x[2], x[1]], [5, 3])
    m.addSOS(XRV.SOS_TYPE1, [x[2], x[0], x[3], x[1]], [4, 3, 6, 7])
    m.setObjective(3 * x[2] + 2 * x[3], XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(9.0)
    assert [v.X for v in x] == pytest.approx([0, 0, 3, 0], abs=1e-6)
    m.dispose()



def test_a_set_over_norms_is_solved_within_its_time_limit():
    # x3 = max(|x2|, |x0|, |x1|), x4 = |x3| + |x1|, x5 = |x3|, one of x1, x4,
    # x5, x0 nonzero at most: x3 > 0 would make x4 and x5 nonzero together,
    # so x3 = 0 and every column is 0 (objective 0).  The engine's dives
    # through the set's own branchings never ended at the root, past any
    # time limit; the child is ended after 120 s.
    r = run_python("""
        import tavrixpy as tp
        from tavrixpy import XRV
        INF = XRV.INFINITY
        m = tp.Model(env=tp.Env(params={"OutputFlag": 0}))
        x0 = m.addVar(-3, INF, vtype=XRV.INTEGER)
        x1 = m.addVar(vtype=XRV.BINARY)
        x2 = m.addVar(vtype=XRV.BINARY)
        x3 = m.addVar(-20, 20, vtype=XRV.INTEGER)
        x4 = m.addVar(-INF, INF)
        x5 = m.addVar(-INF, INF)
        m.addGenConstrNorm(x3, [x2, x0, x1], INF)
        m.addGenConstrNorm(x4, [x3, x1], 1)
        m.addGenConstrNorm(x5, [x3], 1)
        m.addSOS(XRV.SOS_TYPE1, [x1, x4, x5, x0], [5, 8, 4, 1])
        m.setObjective(2 * x1 - 4 * x2 - x3 - 2 * x4 + 2 * x2 * x2, XRV.MINIMIZE)
        m.Params.TimeLimit = 10
        m.optimize()
        print(m.Status, m.ObjVal, [v.X for v in m.getVars()])
    """)
    assert r.returncode == 0, r.stderr
    status, obj, point = r.stdout.split(maxsplit=2)
    assert int(status) == XRV.OPTIMAL
    assert float(obj) == pytest.approx(0.0, abs=1e-9)
    assert eval(point) == pytest.approx([0.0] * 6, abs=1e-9)

def sparse_recovery(env, seed, n):
    """Free columns x, integer partners z in [0, 1] with SOS1 {x_i, z_i},
    two-sided rows over the x; maximise the number of z at 1."""
    rng = np.random.default_rng(seed)
    H = rng.choice([-0.25, 0.25], size=(n // 2, n // 2))
    b = rng.normal(0, 0.3, n // 2)
    m = Model(env=env)
    x = m.addVars(n, lb=-XRV.INFINITY)
    z = m.addVars(n, vtype=XRV.INTEGER, ub=1)
    for i in range(n // 2):
        e = quicksum(H[i, j] * x[n // 2 + j] for j in range(n // 2)) + x[i]
        m.addConstr(e <= b[i] + 0.2)
        m.addConstr(e >= b[i] - 0.2)
    for i in range(n):
        m.addSOS(XRV.SOS_TYPE1, [x[i], z[i]])
    m.setObjective(quicksum(z.values()), XRV.MAXIMIZE)
    return m, x, z, H, b


def most_zeros(H, b, n):
    """The largest number of x that can be 0 (every subset left at 0, the
    others free, checked by an LP)."""
    from scipy.optimize import linprog
    h = n // 2
    A = np.hstack([np.eye(h), H])
    for k in range(n, -1, -1):
        for zero in itertools.combinations(range(n), k):
            bounds = [(0, 0) if j in zero else (None, None) for j in range(n)]
            r = linprog(np.zeros(n), A_ub=np.vstack([A, -A]), b_ub=np.concatenate([b + 0.2, -(b - 0.2)]),
                        bounds=bounds, method="highs")
            if r.status == 0:
                return k
    return None


@pytest.mark.parametrize("seed", [0, 1, 5])
def test_sparse_recovery_over_free_columns_is_solved_in_boxes_of_its_own_engine(env, seed, tmp_path):
    # Routed to SCIP (SOS over columns without a finite bound), the boxes
    # ran on HiGHS's binaries per member, whose integrality tolerance let a
    # member of 1.0 stand beside its binary at 0 in a box of 1e5: the
    # point missed an SOS and the answer was SUBOPTIMAL.  Each box is now
    # solved by the route's engine.
    n = 10
    m, x, z, H, b = sparse_recovery(env, seed, n)
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    m.Params.LogFile = str(tmp_path / "log")
    m.Params.TimeLimit = 60
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(most_zeros(H, b, n))
    assert all(abs(x[i].X) <= 1e-6 or z[i].X <= 1e-6 for i in range(n))
    log = (tmp_path / "log").read_text()
    assert "solved by SCIP" in log and "Columns boxed at" in log and "(HiGHS)" not in log


def best_by_supports(n, rows, obj, sets, bounds):
    """The maximum of obj'x over the rows (a'x <= b) and bounds with the SOS
    `sets` [(type, members in order)], by an LP over every support the sets
    allow (scipy); None when no support has a point."""
    from scipy.optimize import linprog
    A, b = np.array([r[0] for r in rows], dtype=float), [r[1] for r in rows]
    best = None
    for k in range(n + 1):
        for support in itertools.combinations(range(n), k):
            x = [1.0 if j in support else 0.0 for j in range(n)]
            if not meets_sets(x, sets):
                continue
            bnds = [bounds[j] if j in support else (0, 0) for j in range(n)]
            r = linprog(-np.array(obj, dtype=float), A_ub=A, b_ub=b, bounds=bnds, method="highs")
            if r.status == 0 and (best is None or -r.fun > best):
                best = -r.fun
    return best


def log_of(m, tmp_path):
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    m.Params.LogFile = str(tmp_path / "log")
    m.optimize()
    return (tmp_path / "log").read_text()


def meets_sets(x, sets, tol=1e-6):
    for t, members in sets:
        on = [k for k, j in enumerate(members) if abs(x[j]) > tol]
        if len(on) > t or (t == 2 and len(on) == 2 and on[1] - on[0] != 1):
            return False
    return True


# Five customers served from two facilities, where most pairs of customers
# may not share a facility (an SOS1 of their two flows): every flow column is
# in three or four exclusion pairs.  Max the value served.
def exclusions():
    n = 10                                                   # x[c, f] at 2 c + f
    rows = [([1.0 if j // 2 == c else 0.0 for j in range(n)], 2.0) for c in range(5)]     # demands
    rows += [([1.0 if j % 2 == f else 0.0 for j in range(n)], 3.0) for f in range(2)]     # capacities
    allowed = {0: {(0, 1), (2, 3)}, 1: {(1, 2), (3, 4)}}
    sets = [(1, [2 * a + f, 2 * b + f]) for f in range(2) for a in range(5) for b in range(a + 1, 5)
            if (a, b) not in allowed[f]]
    return dict(n=n, rows=rows, obj=[3, 2, 4, 1, 5, 2, 2, 4, 1, 3], sets=sets, bounds=[(0, 2)] * n)


EXCLUSIONS = exclusions()


def build(env, model_data):
    m = Model(env=env)
    x = [m.addVar(lb=lo, ub=up) for lo, up in model_data["bounds"]]
    for coefs, rhs in model_data["rows"]:
        m.addConstr(quicksum(a * v for a, v in zip(coefs, x) if a) <= rhs)
    m.setObjective(quicksum(c * v for c, v in zip(model_data["obj"], x)), XRV.MAXIMIZE)
    m.update()
    for t, members in model_data["sets"]:
        m.addSOS(t, [x[j] for j in members], list(range(1, len(members) + 1)))
    return m, x


def test_sets_that_share_their_members_go_to_scip(env, tmp_path):
    # Every flow is in two or three exclusion pairs: SCIP's SOS1 handler
    # searches their conflict graph, and the model goes there.
    m, x = build(env, EXCLUSIONS)
    log = log_of(m, tmp_path)
    assert "solved by SCIP" in log and "type-1 SOS constraints that share their members" in log
    assert m.Status == XRV.OPTIMAL
    d = EXCLUSIONS
    assert m.ObjVal == pytest.approx(best_by_supports(d["n"], d["rows"], d["obj"], d["sets"], d["bounds"]))
    assert meets_sets([v.X for v in x], d["sets"])
    m.dispose()


def test_shared_members_on_highs_without_scip(tmp_path):
    # Where SCIP cannot be loaded the same model is HiGHS's: one binary per
    # member column, whatever number of sets it is in.
    d = EXCLUSIONS
    best = best_by_supports(d["n"], d["rows"], d["obj"], d["sets"], d["bounds"])
    r = run_python(f"""
        import sys
        sys.path.insert(0, {str(Path(__file__).parent)!r})
        import tavrixpy
        from test_sos import EXCLUSIONS, build
        env = tavrixpy.Env(params={{"OutputFlag": 0}})
        m, x = build(env, EXCLUSIONS)
        m.Params.OutputFlag = 1
        m.Params.LogToConsole = 0
        m.Params.LogFile = {str(tmp_path / "log")!r}
        m.optimize()
        print(m.Status, m.ObjVal, *[v.X for v in x])
    """, env={"TAVRIXPY_SCIP_LIBRARY": str(tmp_path / "no-such-library.so")})
    assert r.returncode == 0, r.stderr
    status, obj, *xs = r.stdout.split()
    assert int(status) == XRV.OPTIMAL and float(obj) == pytest.approx(best)
    assert meets_sets([float(v) for v in xs], d["sets"])
    assert "solved by HiGHS" in (tmp_path / "log").read_text()


def test_many_exclusion_pairs_over_few_columns(env):
    # Seven columns in 16 exclusion pairs (SCIP's route): SCIP's presolve
    # round over the members of type-1 sets ended the process here
    # (SIGSEGV), also in SCIP alone.
    bounds = [(0, 20), (-10, 30), (-30, 20), (0, 20), (0, 10), (-10, 20), (0, 40)]
    rows = [([2, -1, 2, 1, 1, 0, 0], 10), ([0, -1, 1, -1, 2, 1, 3], 50), ([1, -1, 0, 0, -1, 2, 0], 30)]
    obj = [-1, 4, 3, -3, -2, 5, 6]
    pairs = [(0, 2), (0, 3), (0, 5), (0, 6), (1, 3), (1, 4), (1, 5), (1, 6), (2, 3), (2, 4), (2, 5), (3, 5),
             (3, 6), (4, 5), (4, 6), (5, 6)]
    d = dict(n=7, rows=rows, obj=obj, sets=[(1, list(p)) for p in pairs], bounds=bounds)
    m, x = build(env, d)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best_by_supports(7, rows, obj, d["sets"], bounds))
    assert meets_sets([v.X for v in x], d["sets"])
    m.dispose()


@pytest.mark.parametrize("sets", [
    [(1, [0, 1, 2]), (1, [2, 3, 4]), (1, [4, 5, 0])],          # a ring of sets, each sharing one member
    [(1, [0, 1, 2, 3]), (1, [1, 2, 4, 5]), (2, [5, 2, 0, 3])],  # type 2 over members of type-1 sets
], ids=["ring", "mixed"])
def test_members_in_several_sets(env, engine, sets):
    # Too few shared members to send the model to SCIP on their own: HiGHS
    # takes it with one binary per type-1 member, SCIP natively.
    d = dict(n=6, rows=[([1, 1, 1, 1, 1, 1], 4), ([1, -1, 1, -1, 1, -1], 1), ([-1, 0, 0, -1, 0, -1], -1)],
             obj=[3, 2, 4, 1, 5, 2], sets=sets, bounds=[(0, 2), (0, 1), (0, 3), (0, 2), (0, 1), (0, 2)])
    m, x = build(env, d)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best_by_supports(d["n"], d["rows"], d["obj"], sets, d["bounds"]))
    assert meets_sets([v.X for v in x], sets)
    m.dispose()


@pytest.mark.parametrize("bound", [3.0, 10.0, 1e4])
@pytest.mark.parametrize("row", ["two columns", "two after presolve"])
def test_member_bounded_by_another_column(env, engine, bound, row):
    # x0 <= x1 through a row of two columns (with x0 + x1 in [4, 4.5] and
    # x1 - x0 <= 2): x0 is in [1, 2.25], x1 nonzero too, so both partners
    # z are 0 and the optimum is x0 = 2.25.  SCIP's strengthened bound cut
    # for the set {x0, z0} took the row's coefficient 1 for x0's bound and
    # called it 1 once the bounds reached 10.  The row may also have a
    # third column that presolve fixes at 0 (w <= 0 alone), which leaves it
    # a row of two only in the presolved problem.
    m = Model(env=env)
    x0, x1 = m.addVar(ub=bound), m.addVar(ub=bound)
    z0 = m.addVar(ub=2, vtype=XRV.INTEGER)
    z1 = m.addVar(ub=1, vtype=XRV.INTEGER)
    m.addConstr(2 * x1 + 2 * x0 >= 8)
    m.addConstr(2 * x1 + 2 * x0 <= 9)
    if row == "two columns":
        m.addConstr(x1 - x0 >= 0)
    else:
        w = m.addVar(ub=5)
        m.addConstr(x1 - x0 + w >= 0)
        m.addConstr(w <= 0)
    m.addConstr(x1 - x0 <= 2)
    m.addSOS(XRV.SOS_TYPE1, [x0, z0], [1, 2])
    m.addSOS(XRV.SOS_TYPE1, [x1, z1], [1, 2])
    m.setObjective(x0 + z0 + z1, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(2.25)
    assert (x0.X, z0.X, z1.X) == pytest.approx((2.25, 0, 0), abs=1e-6)
    m.dispose()


def test_member_aggregated_by_a_row(env):
    # min 3 x0 + 4 x1 + 4 x2 - 3 x3 with x0 = -1 - x3 (x3 integer in
    # [-2, 2]) and at most one of x1, x2, x0 nonzero: x3 = -1, x0 = 0 and
    # x1 = -7/3 (or x2) give -19/3; x0 nonzero gives 9 at best.  SCIP's
    # presolve aggregates x0 into x3, and its bound cuts over the
    # aggregated member cut -19/3 off in the boxes (OPTIMAL -7/3).
    m = Model(env=env)
    x = [m.addVar(lb=-XRV.INFINITY) for _ in range(3)] + [m.addVar(-2, 2, vtype=XRV.INTEGER)]
    m.addConstr(3 * x[0] + 3 * x[3] == -3)
    m.addConstr(-2 * x[2] + 3 * x[0] - x[1] >= 2)
    m.addConstr(3 * x[2] + 3 * x[1] + x[3] >= -8)
    m.addSOS(XRV.SOS_TYPE1, [x[1], x[2], x[0]], [2, 8, 6])
    m.setObjective(3 * x[0] + 4 * x[1] + 4 * x[2] - 3 * x[3])
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(-19 / 3)
    assert x[3].X == pytest.approx(-1) and x[0].X == pytest.approx(0, abs=1e-6)
    m.dispose()


# ---- large sets ----------------------------------------------------------------------------

def one_large_set(env, n, sostype, lb, ub=1.0):
    """max c'x, x in [lb, ub], one set of the type over every x (weights in
    index order); the optimum: ub times the largest c (type 1), or the
    largest sum of two neighbours' c (type 2)."""
    c = np.random.default_rng(n).uniform(1.0, 2.0, n)
    m = Model(env=env)
    x = m.addMVar(n, lb=lb, ub=ub)
    m.update()
    m.addSOS(sostype, x.tolist(), list(range(1, n + 1)))
    m.setObjective(c @ x, XRV.MAXIMIZE)
    return m, x, ub * (c.max() if sostype == 1 else (c[:-1] + c[1:]).max())


@pytest.mark.parametrize("sostype, lb, ub, n, route", [
    (1, 0.0, 1.0, 200_000, "HiGHS"),   # binaries and a tree of selection rows
    (2, 0.0, 1.0, 100_000, "HiGHS"),   # segment binaries, the same tree
    (1, 0.0, 1.0, 50_000, "SCIP"),     # SCIP: binaries and rows
    (1, -1e7, 1.0, 3_000, "SCIP"),     # beyond the big-M limit: indicators in SCIP
    (1, 0.0, 1e7, 2_000, "SCIP"),      # the same above: the relaxation's bound from one row
])
def test_a_large_set_is_solved_within_its_limit(env, monkeypatch, sostype, lb, ub, n, route):
    # HiGHS's presolve took time quadratic in the set's members (minutes at
    # 2e5, past the time limit), then its setup over the clique its probing
    # found (228 s for the SOS2 at 2e5), and so did SCIP's SOS1 handler,
    # which did not come back at all from 1e4 members, then its probing over
    # the binaries' clique.  Members held to 0 by indicators left SCIP's
    # relaxation without the set (a bound of 2,000 times 1e7 here): it
    # branched to any time limit.  TimeLimit 60 is far beyond what the sets'
    # forms need now: the answer is the optimum.  (SCIP's propagation of the
    # indicator form is still quadratic in the set: 5,000 members 7 s.)
    # The SOS2 has 100,000 members: HiGHS's own presolve and root LP over
    # its segment form take 20-25 s there on an idle machine, and 45-58 s at
    # 200,000 (its LP is degenerate: 300,000 dual simplex iterations), too
    # near the limit on a loaded one; the quadratic setup above would still
    # spend a minute at 100,000.
    if route == "SCIP" and lb == 0.0 and ub == 1.0:
        monkeypatch.setenv("TAVRIX_TEST_ENGINE", "SCIP")
    m, x, best = one_large_set(env, n, sostype, lb, ub)
    m.Params.TimeLimit = 60
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best)
    on = np.flatnonzero(np.abs(x.X) > 1e-6)
    assert len(on) <= sostype and (len(on) < 2 or on[1] - on[0] == 1)
    m.dispose()


def test_the_time_limit_holds_over_sos_beside_a_function_constraint(env):
    # SCIP's SOS1 presolve round (bounds tightened through its implication
    # graph) spent 110 s in one call on this model under TimeLimit 3, out of
    # reach of every stop: it is not used beside other kinds either.  (The
    # box of 3e10 around the free columns leaves SCIP's propagation slow:
    # the optimum 0 is not found within the limit.)
    m = Model(env=env)
    inf = XRV.INFINITY
    x1 = m.addVar(lb=-inf, vtype=XRV.INTEGER)
    x3 = m.addVar(ub=20, vtype=XRV.INTEGER)
    x4 = m.addVar(lb=-inf, vtype=XRV.INTEGER)
    x5 = m.addVar(lb=-inf, vtype=XRV.INTEGER)
    x6 = m.addVar(lb=-inf, vtype=XRV.INTEGER)
    a = m.addVar(obj=1)
    b = m.addVar(obj=1)
    m.addConstr(3e9 * x6 - x5 + a - b == -1)
    m.addSOS(XRV.SOS_TYPE1, [x4, x1], [-2, 0])
    m.addGenConstrExp(x3, x4, options="FuncPieces=-1")
    m.Params.TimeLimit = 2
    m.optimize()
    assert m.Status in (XRV.TIME_LIMIT, XRV.OPTIMAL)
    if m.SolCount:
        assert m.ObjVal == pytest.approx(0, abs=1e-6)


@pytest.mark.parametrize("route", ["HiGHS", "SCIP"])
def test_terminate_stops_a_large_set(env, monkeypatch, route):
    # terminate() from the callback's first MIP call, after or in the engine's
    # presolve (which no stop reached: it spent time quadratic in the set's
    # members there): the call returns INTERRUPTED.
    if route == "SCIP":
        monkeypatch.setenv("TAVRIX_TEST_ENGINE", "SCIP")
    m, x, best = one_large_set(env, 200_000 if route == "HiGHS" else 50_000, 1, 0.0)
    # a knapsack row the search has to work on
    w = np.random.default_rng(1).uniform(1.0, 5.0, x.shape[0])
    m.addConstr(w @ x <= 0.5)
    m.Params.TimeLimit = 60
    seen = []

    def stop(model, where):
        if where in (XRV.Callback.MIP, XRV.Callback.MIPSOL, XRV.Callback.MIPNODE) and not seen:
            seen.append(where)
            model.terminate()

    m.optimize(stop)
    assert seen and m.Status == XRV.INTERRUPTED
    m.dispose()


def test_terminate_reaches_the_engines_presolve(env):
    # HiGHS's MIP presolve looked at no interrupt (a set of 10^6 members:
    # seconds in its first pass over the rows and columns, then the setup
    # of the search over what it left).  Its checks now ask: terminate()
    # as its log says it starts ends the solve as its presolve ends (its
    # log says so too), before any search.
    m, x, best = one_large_set(env, 5_000, 1, 0.0)
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    seen, lines = [], []

    def stop(model, where):
        if where == XRV.Callback.MESSAGE:
            lines.append(model.cbGet(XRV.Callback.MSG_STRING))
            if lines[-1].startswith("Presolving model"):
                model.terminate()
        else:
            seen.append(where)

    m.optimize(stop)
    assert m.Status == XRV.INTERRUPTED
    assert any(line.startswith("Presolving model") for line in lines), lines
    assert any(line.startswith("Presolve: Interrupted by user") for line in lines), lines
    assert XRV.Callback.MIP not in seen
    m.dispose()


def scip_log_solve(m, on_line):
    """Solves `m` on SCIP's route (lazy constraints with a callback) with its
    log collected; `on_line(model, line)` sees each line as it comes."""
    m.Params.LazyConstraints = 1
    return log_solve(m, on_line)


def test_terminate_reaches_scips_root_lp(env):
    # SCIP's LP solver looks at its own interrupt only: terminate() while the
    # root LP of a large set's form ran (one iteration a member, 13 s for
    # 50,000) waited for its end.  Without heuristics the root LP follows
    # SCIP's presolve: terminate() half a second after its log ends stops
    # the solve inside that LP.
    n = 50_000
    m, x, best = one_large_set(env, n, 1, 0.0)
    m.Params.Heuristics = 0
    m.Params.TimeLimit = 300
    # Dual reductions settle the set in presolve, before any LP.
    m.Params.DualReductions = 0

    def stop_later(model, line):
        if line.startswith("Presolving Time"):
            threading.Timer(0.5, model.terminate).start()

    lines = scip_log_solve(m, stop_later)
    assert any(line.startswith("Presolving Time") for line in lines), lines
    assert m.Status == XRV.INTERRUPTED
    assert any("[user interrupt]" in line for line in lines), lines
    assert m.IterCount < n          # the root LP was left unfinished
    m.dispose()


def test_terminate_while_scips_model_is_built(env):
    # Building SCIP's model takes seconds for a set of 10^6 members, and
    # looked at no stop.  terminate() as the build says it starts (the line
    # comes from the thread that builds, which waits for the callback): the
    # build ends at its first look at the stops (every 1,024 elements), says
    # how much of the model it made, and SCIP does not start.
    n = 20_000
    m, x, best = one_large_set(env, n, 1, 0.0)

    def stop_at_once(model, line):
        if line.startswith("Building SCIP's model of"):
            model.terminate()

    lines = scip_log_solve(m, stop_at_once)
    made = [int(hit.group(1)) for line in lines
            if (hit := re.match(r"Stopped while SCIP's model was built, with (\d+) of", line))]
    assert made and made[0] < n, lines
    assert m.Status == XRV.INTERRUPTED and m.SolCount == 0
    assert not any(line.startswith("presolving") for line in lines), lines
    m.dispose()


def test_scip_keeps_time_for_freeing_a_large_instance(env):
    # SCIP copies a large instance as its solve starts and frees both
    # copies after it, looking at no limit (a set of 10^6 members: 8 s and
    # 5.7 s, its build 1.8 s): SCIP's time limit keeps room for the
    # freeing, and the log says how much.  Freeing took 1.3 to 3.7 times the
    # build, which three times the build and the copy's own time covered in
    # every case measured: the room kept is at least that (the figures are
    # logged to 0.01 s).  terminate() as it says so ends the solve.
    n = 100_000
    m, x, best = one_large_set(env, n, 1, 0.0)
    m.Params.TimeLimit = 1000

    def stop(model, line):
        if "kept for freeing it" in line:
            model.terminate()

    lines = scip_log_solve(m, stop)
    said = [hit for line in lines if (hit := re.search(
        r"built in ([\d.]+) s and copied in ([\d.]+) s: SCIP gets ([\d.]+) s of the ([\d.]+) s left, "
        r"([\d.]+) s are kept", line))]
    assert len(said) == 1, lines
    build, copy, gets, left, kept = map(float, said[0].groups())
    assert kept >= 3 * build + copy - 0.03 and build > 0.0
    assert abs(gets + kept - left) <= 0.011 and left < 1000
    assert m.Status == XRV.INTERRUPTED
    m.dispose()
