"""Matrix model building: addMVar, addMConstr, comparisons into constraints,
the matrix objective, getA/getQ and attribute arrays, solved for real."""
import numpy as np
import pytest
import scipy.sparse as sp

import tavrixpy as tp
from tavrixpy import XRV


@pytest.fixture
def m():
    model = tp.Model("matrix")
    model.setParam("OutputFlag", 0)
    yield model
    model.dispose()


def test_basic_lp_matrix_form_equals_scalar_optimum(m):
    # x[i,j] - y[i,j] >= i, x[i,j] + y[i,j] >= 0, minimise sum 2x + y:
    # optimum x = i, y = 0, value 2 n sum(i).
    n = 6
    x = m.addMVar(n * n, name="x")
    y = m.addMVar(n * n, name="y")
    rhs = np.repeat(np.arange(n, dtype=float), n)
    c1 = m.addConstr(x - y >= rhs, name="a")
    c2 = m.addConstr(x + y >= 0)
    m.setObjective(np.full(n * n, 2.0) @ x + np.ones(n * n) @ y)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(2 * n * sum(range(n)))
    assert np.allclose(x.X, rhs) and np.allclose(y.X, 0)
    assert c1.shape == (n * n,) and c2.shape == (n * n,)
    assert list(c1.ConstrName[:2]) == ["a[0]", "a[1]"] and c2.ConstrName[0] == ""
    # The rows came in as written: one x and one y term each.
    A = m.getA().toarray()
    assert A.shape == (2 * n * n, 2 * n * n)
    assert np.array_equal(A[: n * n], np.hstack([np.eye(n * n), -np.eye(n * n)]))
    assert np.array_equal(c1.RHS, rhs)


@pytest.mark.parametrize("kind", ["dense", "csr", "coo", "csc"])
def test_addmconstr_operand_kinds_give_same_rows(m, kind):
    A = np.array([[1.0, 2.0, 0.0], [0.0, 3.0, 4.0]])
    Ak = {"dense": A, "csr": sp.csr_matrix(A), "coo": sp.coo_matrix(A), "csc": sp.csc_matrix(A)}[kind]
    x = m.addMVar(3, ub=10)
    mc = m.addMConstr(Ak, x, XRV.LESS_EQUAL, [4.0, 6.0], name="c")
    m.setObjective(x.sum(), XRV.MAXIMIZE)
    m.optimize()
    # x1 = 0 is best: x0 = 4, x2 = 1.5.
    assert m.ObjVal == pytest.approx(5.5)
    assert np.allclose(x.X, [4, 0, 1.5])
    assert np.array_equal(m.getA().toarray(), A)
    assert list(mc.ConstrName) == ["c[0]", "c[1]"]


def test_sparse_and_dense_products_build_the_same_model(m):
    rng = np.random.default_rng(3)
    A = sp.random(20, 15, density=0.2, random_state=4, format="csr")
    b = rng.uniform(1, 2, 20)
    x = m.addMVar(15)
    m.addConstr(A @ x <= b)
    m.addConstr(A.toarray() @ x <= b)
    got = m.getA().toarray()
    assert np.allclose(got[:20], A.toarray()) and np.allclose(got[20:], A.toarray())


def test_transposed_product_and_row_vector_shapes(m):
    x = m.addMVar((3,))
    B = np.arange(6.0).reshape(3, 2)
    e = x @ B                       # x_left form: B' as rows
    assert e._is_compact and e.shape == (2,)
    c = m.addConstr(e >= 1)
    m.update()
    assert np.array_equal(m.getA().toarray(), B.T)
    assert c.shape == (2,) and np.array_equal(c.Sense, [">", ">"])


def test_full_form_comparison_adds_rows_with_names(m):
    x = m.addMVar((2, 3), name="x")
    c = m.addConstr(x <= np.arange(6.0).reshape(2, 3), name="k")
    m.update()
    assert c.shape == (2, 3)
    assert c.ConstrName[1, 2] == "k[1,2]" and c.RHS[1, 2] == 5.0
    assert m.getA().nnz == 6


def test_duplicate_and_unsorted_entries_are_merged(m):
    # A non-canonical matrix (a repeated entry) and variables in decreasing
    # index order: each row is cleaned before it is added.
    x = m.addMVar(3)
    A = sp.coo_matrix(([1.0, 2.0, 5.0], ([0, 0, 0], [1, 1, 2])), shape=(1, 3)).tocsr(copy=False)
    A.has_canonical_format = False
    m.addMConstr(A, x, "<", [1.0])
    m.addMConstr(np.array([[1.0, 0.0, 2.0]]), x[::-1], ">", [0.0])
    m.update()
    got = m.getA().toarray()
    assert np.array_equal(got, [[0, 3, 5], [2, 0, 1]])


@pytest.mark.parametrize("args,message", [
    ((np.ones((2, 3)), "x4", "<", [1, 1]), "Incompatible no. columns in argument 'A'"),
    ((np.ones((2, 3)), "x3", ["<"] * 3, [1, 1]), "Incompatible 'sense' argument length"),
    ((np.ones((2, 3)), "x3", "<", [1, 1, 1]), "Incompatible 'rhs' argument length"),
])
def test_addmconstr_argument_errors_add_nothing(m, args, message):
    x3, x4 = m.addMVar(3), m.addMVar(4)
    A, xs, sense, b = args
    with pytest.raises(tp.TavrixError) as e:
        m.addMConstr(A, x3 if xs == "x3" else x4, sense, b)
    assert e.value.errno == -1 and str(e.value) == message
    m.update()
    assert m.NumConstrs == 0


def test_addmconstr_takes_a_matrix(m):
    x = m.addMVar(2)
    with pytest.raises(TypeError) as e:
        m.addMConstr([[1, 2]], x, "<", [1])
    assert str(e.value) == ("addMConstr: A must be a two-dimensional numpy array or a SciPy sparse matrix, "
                            "not 'list'")
    m.update()
    assert m.NumConstrs == 0


def test_bulk_rows_are_all_or_nothing(m):
    x = m.addMVar(2)
    before = len(m.getConstrs())
    with pytest.raises(tp.TavrixError):
        m.addMConstr(np.array([[1.0, 1.0], [np.nan, 1.0]]), x, "<", [1.0, 2.0])
    with pytest.raises(IndexError):                        # no name for row 2
        m.addMConstr(np.ones((3, 2)), x, "<", [1.0, 1.0, 1.0], name=["a", "b"])
    m.update()
    assert m.NumConstrs == 0 and len(m.getConstrs()) == before


def test_variables_of_another_or_disposed_model_are_refused(m):
    other = tp.Model()
    y = other.addMVar(2)
    with pytest.raises(tp.TavrixError) as e:
        m.addMConstr(np.ones((1, 2)), y, "<", [1.0])
    assert e.value.errno == XRV.ERROR_NOT_IN_MODEL
    with pytest.raises(tp.TavrixError):
        m.addConstr(np.ones((1, 2)) @ y <= 1)
    other.dispose()
    with pytest.raises(tp.TavrixError):
        m.setMObjective(None, np.ones(2), 0.0, xc=y)
    m.update()
    assert m.NumConstrs == 0


def test_addmvar_arguments_broadcast_and_name(m):
    x = m.addMVar((2, 3), lb=[-1, -2, -1], ub=np.array([[5.0], [6.0]]), vtype=["C", "I", "B"], name="x")
    m.update()
    assert np.array_equal(x.LB, [[-1, -2, -1], [-1, -2, -1]])
    assert np.array_equal(x.UB, [[5, 5, 5], [6, 6, 6]])
    assert x.VType.dtype == np.dtype("U1") and list(x.VType[0]) == ["C", "I", "B"]
    assert x.VarName.tolist() == [["x[0,0]", "x[0,1]", "x[0,2]"], ["x[1,0]", "x[1,1]", "x[1,2]"]]
    assert m.addMVar(0).shape == (0,) and m.addMVar((2, 0), lb="junk").shape == (2, 0)
    with pytest.raises(ValueError, match="name argument has incompatible shape"):
        m.addMVar((3, 2), name=np.array([["a"] * 3] * 2))
    z = m.addMVar((), name="z")
    m.update()
    assert z.shape == () and z.VarName == "z"


Z = np.array([[1.0 + 2.0j, 1.0], [0.0, 1.0]])     # complex: the imaginary part must not be dropped
R = np.array([[1.0, 1.0], [0.0, 1.0]])


@pytest.mark.parametrize("name,call", [
    ("addMConstr A", lambda m, x: m.addMConstr(Z, x, "<", [1.0, 1.0])),
    ("addMConstr sparse A", lambda m, x: m.addMConstr(sp.csr_matrix(Z), x, "<", [1.0, 1.0])),
    ("addMConstr b", lambda m, x: m.addMConstr(R, x, "<", np.array([1.0, 1.0j]))),
    ("addMConstr b list", lambda m, x: m.addMConstr(R, x, "<", [np.complex128(1.0), 1.0])),
    ("addMQConstr Q", lambda m, x: m.addMQConstr(Z, None, "<", 1.0, x, x)),
    ("addMQConstr c", lambda m, x: m.addMQConstr(R, np.array([1.0j, 0.0]), "<", 1.0, x, x, x)),
    ("addMQConstr rhs", lambda m, x: m.addMQConstr(R, None, "<", np.complex128(1.0 + 1.0j), x, x)),
    ("setMObjective Q", lambda m, x: m.setMObjective(Z, None, 0.0, x, x)),
    ("setMObjective c", lambda m, x: m.setMObjective(None, np.array([1.0j, 0.0]), 0.0, xc=x)),
    ("setMObjective constant", lambda m, x: m.setMObjective(None, np.ones(2), np.complex64(1.0j), xc=x)),
    ("addMVar lb", lambda m, x: m.addMVar(2, lb=np.array([0.0, 1.0j]))),
    ("addMVar ub", lambda m, x: m.addMVar(2, ub=np.complex128(5.0 + 1.0j))),
    ("addMVar obj", lambda m, x: m.addMVar(2, obj=[1.0, 2.0j])),
    ("matrix product", lambda m, x: m.addConstr(Z @ x <= 1.0)),
    ("sparse product", lambda m, x: m.addConstr(sp.csr_matrix(Z) @ x <= 1.0)),
    ("right side", lambda m, x: m.addConstr(R @ x <= np.array([1.0, 1.0j]))),
    ("quadratic form", lambda m, x: m.addConstr(x @ Z @ x <= 1.0)),
])
def test_complex_numbers_are_refused_and_add_nothing(m, name, call):
    x = m.addMVar(2, ub=3.0, name="x")
    m.setObjective(x.sum(), XRV.MAXIMIZE)
    with pytest.raises(TypeError, match="complex"):
        call(m, x)
    m.update()
    assert (m.NumVars, m.NumConstrs, m.NumQConstrs) == (2, 0, 0)
    m.optimize()                                           # the objective set before stands
    assert m.ObjVal == pytest.approx(6.0)


@pytest.mark.parametrize("shape", [2 ** 63, (0, 2 ** 63), (2, -2 ** 63), 2 ** 31])
def test_addmvar_shape_too_large_is_an_overflow(m, shape):
    with pytest.raises(OverflowError, match="too large"):
        m.addMVar(shape)
    m.update()
    assert m.NumVars == 0


def test_nd_indexed_names():
    f = tp.Model._nd_indexed_names
    assert f("c", (1, 4, 1)) == ["c[0,0,0]", "c[0,1,0]", "c[0,2,0]", "c[0,3,0]"]
    assert f("x", ()) == ["x"] and f("x", (2, 0)) == [] and f("", (2,)) == ["[0]", "[1]"]


def test_attribute_arrays_round_trip(m):
    x = m.addMVar((2, 2))
    c = m.addConstr(x.reshape(-1) <= 3)
    m.update()
    x.UB = 1.5
    x.setAttr("LB", np.array([[0.0, 0.5], [-np.inf, 0.0]]))
    x.VarName = np.array([["a", "b"], ["c", "d"]], dtype=object)
    c.RHS = [1, 2, 3, 4]
    m.update()
    assert np.array_equal(x.UB, np.full((2, 2), 1.5)) and x.LB[1, 0] == -np.inf
    assert x.VarName.tolist() == [["a", "b"], ["c", "d"]]
    assert np.array_equal(c.RHS, [1, 2, 3, 4]) and c.RHS.dtype == np.float64
    with pytest.raises(AttributeError, match="Shape mismatch"):
        x.LB = np.zeros(4)
    with pytest.raises(AttributeError, match="Use scalar or ndarray to set attribute"):
        x.LB = None
    with pytest.raises(AttributeError, match="'tavrixpy.Var' object has no attribute 'ObjVal'"):
        x.ObjVal
    with pytest.raises(AttributeError, match="'tavrixpy.Constr' object has no attribute 'LB'"):
        c.LB
    with pytest.raises(AttributeError, match="cannot be set"):
        x.X = 1.0
    m.setObjective(x.sum(), XRV.MAXIMIZE)
    m.optimize()
    assert m.ObjVal == pytest.approx(1.0 + 1.5 * 3) and c.Slack.shape == (4,)


def test_handles_after_dispose_never_reach_the_library():
    model = tp.Model()
    x = model.addMVar(2)
    c = model.addConstr(x <= 1)
    model.update()
    model.dispose()
    assert list(x._idxarr()) == [-1, -1]
    for h in (x, c):
        with pytest.raises(tp.TavrixError):
            h.getAttr("LB" if h is x else "RHS")
    # Handles made after the model was disposed (from its variables, or a
    # slice) say so too, reading and writing; an empty one has nothing to ask.
    other = tp.Model()
    vs = [other.addVar() for _ in range(3)]
    other.optimize()
    other.dispose()
    late = tp.MVar.fromlist(vs)
    for call in (lambda: late.X, lambda: late[1:].LB, lambda: setattr(late, "LB", 1.0)):
        with pytest.raises(tp.TavrixError, match="Model has already been freed"):
            call()
    assert tp.MVar.fromlist([]).X.shape == (0,)


def test_setmobjective_linear_and_quadratic(m):
    x = m.addMVar(2, lb=-10, ub=10)
    m.setMObjective(np.eye(2), np.array([-2.0, -4.0]), 1.0, xQ_L=x, xQ_R=x, xc=x)
    m.optimize()
    # min x0^2 + x1^2 - 2 x0 - 4 x1 + 1 at (1, 2): 1 - 5 + ... = -4.
    assert m.ObjVal == pytest.approx(-4.0, abs=1e-6)
    Q = m.getQ()
    assert Q.shape == (2, 2) and np.allclose(Q.toarray(), np.eye(2))
    with pytest.raises(tp.TavrixError, match="'c' argument must be a 1-D array"):
        m.setMObjective(None, np.ones((2, 1)), 0.0, xc=x)
    with pytest.raises(tp.TavrixError, match="Incompatible 'c' argument length"):
        m.setMObjective(None, np.ones(3), 0.0, xc=x)
    with pytest.raises(tp.TavrixError, match="Q and x dimensions do not match"):
        m.setMObjective(np.eye(3), None, 0.0, xQ_L=x, xQ_R=x)


def test_infeasible_and_unbounded_matrix_models(m):
    x = m.addMVar(2)
    m.addConstr(np.array([[1.0, 1.0]]) @ x <= -1)
    m.optimize()
    assert m.Status in (XRV.INFEASIBLE, XRV.INF_OR_UNBD)
    u = tp.Model()
    u.setParam("OutputFlag", 0)
    y = u.addMVar(2, lb=-np.inf)
    u.setObjective(np.array([1.0, 0.0]) @ y)
    u.optimize()
    assert u.Status in (XRV.UNBOUNDED, XRV.INF_OR_UNBD)
    u.dispose()


def test_constraint_handle_repr_and_fromlist(m):
    x = m.addMVar(3)
    c = m.addConstr(x >= 0)
    m.update()
    assert repr(c) == "<MConstr (3,)>"
    m.remove(c[1])
    assert repr(c) == "<MConstr (3,) (some removed)>"
    cl = tp.MConstr.fromlist(c.tolist())
    assert cl.shape == (3,) and c[0].item() is cl[0].item()
    with pytest.raises(ValueError, match="MConstr.fromlist expects a list of Constrs, '5' is not valid input"):
        tp.MConstr.fromlist([5])
    empty = tp.MConstr(np.empty(0, dtype=object))
    assert repr(empty) == "<MConstr (0,)>" and empty.getAttr("RHS").shape == (0,)
