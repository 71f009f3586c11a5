"""Quadratic matrix models: objectives x'Qx and least squares in matrix form
solved to the optima of their scalar forms, getQ round trips, quadratic
matrix constraints (compact and element-wise, convex and non-convex) with
their known optima, addMQConstr, and the refusals that leave the model as it
was."""
import numpy as np
import pytest
import scipy.sparse as sp

import tavrixpy as tp
from tavrixpy import XRV


@pytest.fixture
def m(env):
    model = tp.Model(env=env)
    yield model
    model.dispose()


def portfolio_data(n=6, seed=3):
    rng = np.random.default_rng(seed)
    F = rng.normal(size=(n, n))
    return F @ F.T / n + 0.1 * np.eye(n), rng.uniform(0.05, 0.2, size=n)


def test_markowitz_matches_scalar_form(env):
    Sigma, mu = portfolio_data()
    n, r = len(mu), 0.12
    a = tp.Model(env=env)
    x = a.addMVar(n, lb=0.0)
    a.addConstr(x.sum() == 1)
    a.addConstr(mu @ x >= r)
    a.setObjective(x @ Sigma @ x)
    a.optimize()
    b = tp.Model(env=env)
    y = b.addVars(n, lb=0.0)
    b.addConstr(tp.quicksum(y[i] for i in range(n)) == 1)
    b.addConstr(tp.quicksum(mu[i] * y[i] for i in range(n)) >= r)
    b.setObjective(tp.quicksum(Sigma[i, j] * y[i] * y[j] for i in range(n) for j in range(n)))
    b.optimize()
    assert a.Status == b.Status == XRV.OPTIMAL
    assert a.ObjVal == pytest.approx(b.ObjVal, rel=1e-6, abs=1e-9)
    X = x.X
    assert X.sum() == pytest.approx(1.0, abs=1e-6) and mu @ X >= r - 1e-6 and (X >= -1e-9).all()
    assert (x @ Sigma @ x).getValue() == pytest.approx(X @ Sigma @ X) == pytest.approx(a.ObjVal, rel=1e-6)
    a.dispose()
    b.dispose()


def test_least_squares_reaches_lstsq_optimum(m):
    rng = np.random.default_rng(5)
    A = sp.random(30, 8, density=0.4, random_state=7, format="csr") + sp.eye(30, 8)
    b = rng.normal(size=30)
    x = m.addMVar(8, lb=-np.inf)
    r = A @ x - b
    obj = r @ r
    assert obj._is_compact
    m.setObjective(obj)
    m.optimize()
    sol, *_ = np.linalg.lstsq(A.toarray(), b, rcond=None)
    best = np.sum((A @ sol - b) ** 2)
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(best, rel=1e-6)
    assert np.allclose(x.X, sol, atol=1e-5)
    assert obj.getValue() == pytest.approx(best, rel=1e-6)


def test_objective_value_and_getQ_round_trip(m):
    rng = np.random.default_rng(11)
    n = 4
    x = m.addMVar(n, lb=-5, ub=5)
    Q = rng.normal(size=(n, n))  # not symmetric
    Q = Q @ Q.T + np.triu(rng.normal(size=(n, n)), 1)  # convex value, asymmetric matrix
    c = rng.normal(size=n)
    e = x @ Q @ x + c @ x + 2.5
    m.setObjective(e)
    m.update()
    G = m.getQ()
    assert G.shape == (n, n)
    for _ in range(5):
        v = rng.normal(size=n)
        assert v @ G.toarray() @ v == pytest.approx(v @ Q @ v)
    m.optimize()
    X = x.X
    assert m.Status == XRV.OPTIMAL
    assert e.getValue() == pytest.approx(X @ Q @ X + c @ X + 2.5) == pytest.approx(m.ObjVal, rel=1e-6)
    # a constant-free compact objective with several parts, and the model sense
    y = m.addMVar(2, lb=-1, ub=1)
    f = y @ y
    f += x[0:1] @ x[0:1]
    m.setObjective(-f, XRV.MAXIMIZE)
    m.optimize()
    assert m.ObjVal == pytest.approx(0.0, abs=1e-6)


def test_convex_quadratic_matrix_constraint(m):
    c = np.array([3.0, 4.0, 12.0])
    x = m.addMVar(3, lb=-np.inf)
    qc = m.addConstr(x @ x <= 1, name="ball")
    assert isinstance(qc, tp.MQConstr) and qc.shape == ()
    m.setObjective(c @ x, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(13.0, rel=1e-5)
    assert np.allclose(x.X, c / 13.0, atol=1e-4)
    assert m.NumQConstrs == 1 and qc.item().QCName == "ball"


def test_nonconvex_quadratic_matrix_constraint(m):
    x = m.addMVar(3, lb=0.0, ub=1.0)
    m.addConstr(x @ x >= 1)
    m.setObjective(x.sum())
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(1.0, abs=1e-5)
    X = x.X
    assert X @ X >= 1 - 1e-5


def test_elementwise_quadratic_constraints(m):
    b = np.array([1.0, 4.0, 9.0])
    x = m.addMVar(3, lb=-10, ub=10)
    z = m.addMVar(3, lb=0)
    qcs = m.addConstr(x * x + 0.0 * z <= b, name="sq")
    assert isinstance(qcs, tp.MQConstr) and qcs.shape == (3,)
    m.setObjective(x.sum(), XRV.MAXIMIZE)
    m.optimize()
    assert m.ObjVal == pytest.approx(6.0, rel=1e-5) and np.allclose(x.X, [1, 2, 3], atol=1e-4)
    assert list(qcs.QCName) == ["sq[0]", "sq[1]", "sq[2]"]
    assert m.NumQConstrs == 3
    row = m.getQCRow(qcs[1].item())
    assert row.size() == 1 and row.getVar1(0).sameAs(x[1].item())
    empty = m.addConstr(x[0:0] * x[0:0] <= 1)
    assert isinstance(empty, tp.MQConstr) and empty.shape == (0,)
    m.update()
    assert m.NumQConstrs == 3


def test_addMQConstr_terms_and_solve(m):
    xl, xr = m.addMVar(2, ub=1.0), m.addMVar(3, ub=1.0)
    qc = m.addMQConstr(np.ones((2, 3)), None, XRV.LESS_EQUAL, 1.0, xl, xr, name="prod")
    assert isinstance(qc, tp.QConstr)
    m.update()
    row = m.getQCRow(qc)
    assert row.size() == 6 and row.getLinExpr().size() == 0
    c = np.array([1.0, 2.0])
    qc2 = m.addMQConstr(sp.csr_matrix(np.eye(2)), c, ">", np.array([0.5]), xl, xl, xl)
    m.update()
    r2 = m.getQCRow(qc2)
    assert r2.size() == 2 and r2.getLinExpr().size() == 2 and qc2.QCRHS == 0.5
    # (xl0 + xl1)(xr0 + xr1 + xr2) <= 1 with every variable in [0, 1]: at most 1
    m.setObjective(xl.sum() + xr.sum(), XRV.MAXIMIZE)
    m.optimize()
    X, Y = xl.X, xr.X
    assert X.sum() * Y.sum() <= 1 + 1e-5 and X @ X + c @ X >= 0.5 - 1e-5
    # s = xl0 + xl1 in [0, 2], t = the sum of xr in [0, 3], s t <= 1: best s = 1/3, t = 3
    assert m.ObjVal == pytest.approx(10.0 / 3.0, rel=1e-4)
    none = m.addMQConstr(None, None, "<", 1.0)
    m.update()
    assert m.getQCRow(none).size() == 0 and m.NumQConstrs == 3


def test_refusals_leave_the_model_unchanged(m, env):
    x = m.addMVar(3)
    m.update()
    cases = [
        (lambda: m.addMQConstr(np.ones((2, 3)), None, "<", 1.0, x, x), tp.TavrixError, "Q and x dimensions do not match"),
        (lambda: m.addMQConstr(None, np.ones((3, 1)), "<", 1.0, xc=x), tp.TavrixError, "'c' argument must be a 1-D array"),
        (lambda: m.addMQConstr(None, np.ones(2), "<", 1.0, xc=x), tp.TavrixError, "Incompatible 'c' argument length"),
        (lambda: m.addMQConstr(np.array([["a"] * 3] * 3), None, "<", 1.0, x, x), ValueError, None),
        (lambda: m.addMQConstr(np.eye(3), None, "<=", 1.0, x, x), ValueError, None),
        (lambda: m.addMQConstr(np.full((3, 3), np.nan), None, "<", 1.0, x, x), tp.TavrixError, "NaN"),
        (lambda: m.setMObjective(np.ones((3, 2)), None, 0.0, x, x), tp.TavrixError, "Q and x dimensions do not match"),
        (lambda: x @ np.ones((3, 2)) @ x, ValueError, "Mismatching inner dimensions 2 vs. 3"),
        (lambda: m.addConstr(x * x <= np.ones(4)), ValueError, None),
    ]
    for call, exc, text in cases:
        with pytest.raises(exc) as info:
            call()
        if text:
            assert text in str(info.value)
    other = tp.Model(env=env)
    y = other.addMVar(3)
    other.update()
    for call in (lambda: m.addMQConstr(np.eye(3), None, "<", 1.0, y, y),
                 lambda: m.addConstr(y @ y <= 1),
                 lambda: m.addConstr(x * x + y * y <= 1),   # element-wise: one constraint per element
                 lambda: m.setObjective(y @ np.eye(3) @ y)):
        with pytest.raises(tp.TavrixError) as info:
            call()
        assert info.value.errno == tp.XRV.ERROR_NOT_IN_MODEL
    m.update()
    assert m.NumQConstrs == 0 and m.getQConstrs() == [] and m.NumQNZs == 0
    other.dispose()
    q = x @ x
    m.dispose()
    with pytest.raises(tp.TavrixError, match="Model has already been freed"):
        m.addMQConstr(np.eye(3), None, "<", 1.0, x, x)
    with pytest.raises(tp.TavrixError):
        m.addConstr(q <= 1)


# ---- convexity of sums of squares --------------------------------------------------------------

def lsq_data(seed=5, rows=12, cols=5):
    A = sp.random(rows, cols, density=0.5, random_state=seed, format="csr")
    A = A + sp.eye(rows, cols, format="csr")   # full column rank
    return A.tocsr(), np.random.default_rng(seed).normal(size=rows)


def solve_logged(m, tmp_path):
    """Optimizes with the log written to a file; returns the log text."""
    log = tmp_path / "solve.log"
    log.unlink(missing_ok=True)
    m.Params.LogFile = str(log)
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    m.optimize()
    m.Params.LogFile = ""
    return log.read_text()


@pytest.mark.parametrize("form", ["r @ r", "(Ax - b) @ (Ax - b)", "same data, two matrices"])
def test_least_squares_are_convex_by_construction(m, tmp_path, form):
    """The product of a linear expression with itself is solved on its
    sum-of-squares claim (the log says so) to the least-squares optimum."""
    A, b = lsq_data()
    x = m.addMVar(A.shape[1], lb=-np.inf)
    if form == "r @ r":
        r = A @ x - b
        m.setObjective(r @ r)
    elif form == "(Ax - b) @ (Ax - b)":
        m.setObjective((A @ x - b) @ (A @ x - b))
    else:
        m.setObjective((A @ x - b) @ (A.copy() @ x - b))
    text = solve_logged(m, tmp_path)
    assert m.Status == XRV.OPTIMAL
    assert "(a sum of squares)" in text
    best = np.linalg.lstsq(A.toarray(), b, rcond=None)[0]
    assert m.ObjVal == pytest.approx(float(np.sum((A @ best - b) ** 2)), rel=1e-6, abs=1e-8)
    assert np.allclose(x.X, best, atol=1e-5)


def test_a_claimed_objective_that_loses_a_variable_is_tested_again(m, tmp_path):
    A, b = lsq_data()
    x = m.addMVar(A.shape[1], lb=-np.inf)
    m.setObjective((A @ x - b) @ (A @ x - b))
    m.update()
    m.remove(x[0].item())
    text = solve_logged(m, tmp_path)
    assert m.Status == XRV.OPTIMAL and "(a sum of squares)" not in text
    best = np.linalg.lstsq(A.toarray()[:, 1:], b, rcond=None)[0]
    assert m.ObjVal == pytest.approx(float(np.sum((A.toarray()[:, 1:] @ best - b) ** 2)), rel=1e-6)


def _scaled_in_place(A, b, x):
    q = (A @ x - b) @ (A @ x - b)
    q *= -1.0
    return q


def _plus_indefinite(A, b, x):
    q = (A @ x - b) @ (A @ x - b)
    q += x @ np.diag([-100.0] + [0.0] * (A.shape[1] - 1)) @ x
    return q


@pytest.mark.parametrize("build, sense", [
    (_scaled_in_place, XRV.MINIMIZE),
    (lambda A, b, x: -((A @ x - b) @ (A @ x - b)), XRV.MINIMIZE),
    (lambda A, b, x: (A @ x - b) @ (A @ x - b), XRV.MAXIMIZE),
    (_plus_indefinite, XRV.MINIMIZE),
    # (x0 + x1)(x0 - x1) = x0^2 - x1^2: a difference of squares
    (lambda A, b, x: (sp.csr_matrix([[1.0, 1.0] + [0.0] * (A.shape[1] - 2)]) @ x)
     @ (sp.csr_matrix([[1.0, -1.0] + [0.0] * (A.shape[1] - 2)]) @ x), XRV.MINIMIZE),
    # the same variables in another order: x'A'A Px is no square
    (lambda A, b, x: (A @ x) @ (A @ x[::-1]), XRV.MINIMIZE),
])
def test_products_that_are_no_sum_of_squares_are_refused(env, build, sense):
    A, b = lsq_data()
    m = tp.Model(env=env)
    m.Params.NonConvex = 0
    x = m.addMVar(A.shape[1], lb=-10.0, ub=10.0)
    m.setObjective(build(A, b, x), sense)
    with pytest.raises(tp.TavrixError, match="not PSD"):
        m.optimize()
    m.dispose()


def test_a_claimed_objective_replaced_by_an_indefinite_one_is_refused(m):
    A, b = lsq_data()
    m.Params.NonConvex = 0
    x = m.addMVar(A.shape[1], lb=-10.0, ub=10.0)
    m.setObjective((A @ x - b) @ (A @ x - b))
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    m.setObjective(x @ np.diag([1.0, -1.0] + [0.0] * (A.shape[1] - 2)) @ x)
    with pytest.raises(tp.TavrixError, match="not PSD"):
        m.optimize()


def banded_squares(n, seed, rank_deficient=False, scrambled=True, negative=False):
    """Q = B'WB for B with a band of three, diagonal first (well conditioned:
    its rows' polynomials have their roots outside the unit circle; one row
    fewer makes Q singular) and W = I, or W with one -0.3 (then Q has
    one negative eigenvalue by the law of inertia, though every diagonal
    entry stays positive), its variables in a random order: a sparse block
    far from diagonal dominance."""
    rng = np.random.default_rng(seed)
    rows = np.repeat(np.arange(n), 3)
    cols = (np.arange(n)[:, None] + np.arange(3)).reshape(-1)
    vals = np.tile([2.0, 1.5, 0.5], n) * rng.uniform(0.95, 1.05, 3 * n)
    keep = cols < n
    B = sp.csr_matrix((vals[keep], (rows[keep], cols[keep])), shape=(n, n))
    if rank_deficient:
        B = B[:-1]
    w = np.ones(B.shape[0])
    if negative:
        w[n // 2] = -0.3
    Q = (B.T @ sp.diags(w) @ B).tocsr()
    assert Q.diagonal().min() > 0
    if scrambled:
        p = rng.permutation(n)
        Q = Q[p][:, p]
    return Q


@pytest.mark.parametrize("case", ["psd", "psd singular", "indefinite", "indefinite singular", "psd in order"])
def test_sparse_blocks_are_tested_in_their_profile(env, case):
    """Sparse blocks (reordered and factored in their profile) are found
    convex or not as their construction says."""
    convex = case.startswith("psd")
    Q = banded_squares(300, seed=len(case), rank_deficient="singular" in case, scrambled="order" not in case,
                       negative=not convex)
    m = tp.Model(env=env)
    m.Params.NonConvex = 0
    x = m.addMVar(Q.shape[0], lb=-1.0, ub=1.0)
    m.setMObjective(Q, np.ones(Q.shape[0]), 0.0, x, x, x)
    if convex:
        m.optimize()
        assert m.Status == XRV.OPTIMAL
    else:
        with pytest.raises(tp.TavrixError, match="not PSD"):
            m.optimize()
    m.dispose()


def test_a_sparse_block_beyond_the_dense_limit_is_proven_here(env, tmp_path):
    """A banded block of 13,000 variables (more than a dense factorization
    takes) is proven convex in its profile and goes to HiGHS; with one
    negative square it is not (and HiGHS never gets it)."""
    for negative in (False, True):
        Q = banded_squares(13000, seed=1, negative=negative)
        m = tp.Model(env=env)
        x = m.addMVar(Q.shape[0], lb=-1.0, ub=1.0)
        m.setMObjective(Q, None, 0.0, x, x)
        m.Params.TimeLimit = 0
        text = solve_logged(m, tmp_path)
        assert ("solved by HiGHS" in text) == (not negative), text[:300]
        m.dispose()
