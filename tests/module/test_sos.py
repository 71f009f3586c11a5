"""SOS constraints: Model.addSOS, Model.getSOS and the SOS handle."""
import itertools

import numpy as np
import pytest

from tavrixpy import SOS, XRV, Model, TavrixError, quicksum, tupledict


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
