"""Matrix linear expressions: shapes, broadcasting and values checked against
numpy on the coefficient tensors, the compact and full forms, term order,
in-place operators, indexing and assignment, sums, and the array routines."""
import numpy as np
import pytest
import scipy.sparse as sp

import tavrixpy as tp

N = 12  # variables of the model


@pytest.fixture
def m():
    model = tp.Model()
    model.setParam("OutputFlag", 0)
    model.addMVar(N)                # indices 0 .. N-1
    model.update()
    yield model
    model.dispose()


def var_tensor(x):
    """The coefficient tensor of an MVar: shape + (N,), one-hot."""
    C = np.zeros(x.shape + (N,))
    for idx in np.ndindex(x.shape):
        C[idx + (x._vararr[idx]._colno,)] = 1.0
    return C


def tensor(e):
    """(coefficients shape + (N,), constants shape) of an MLinExpr, read
    element by element from a full copy (the expression is not changed)."""
    full = e._to_full() if e._is_compact else e
    arr = full._learr
    C, k = np.zeros(arr.shape + (N,)), np.zeros(arr.shape)
    for idx in np.ndindex(arr.shape):
        le = arr[idx]
        for t in range(le.size()):
            C[idx + (le.getVar(t)._colno,)] += le.getCoeff(t)
        k[idx] = le.getConstant()
    return C, k


def mvars(m, shape):
    v = m.getVars()
    size = int(np.prod(shape))
    start = np.random.default_rng(len(shape) + size).integers(0, N - size + 1)
    return tp.MVar(np.array(v[start:start + size], dtype=object).reshape(shape))


# (shape of x, shape of a): every operator must give numpy's broadcast shape
# and numpy's values; the compact column says which form the product keeps.
CASES = [((3,), (3,), True), ((3,), (), True), ((), (5,), True), ((1, 3), (3,), True),
         ((3, 1), (1, 4), False), ((2, 3), (3,), False), ((4,), (1,), True)]


@pytest.mark.parametrize("xs,as_,compact", CASES)
def test_elementwise_operators_match_numpy(m, xs, as_, compact):
    x = mvars(m, xs)
    a = np.arange(1.0, 1.0 + np.prod(as_)).reshape(as_)
    C = var_tensor(x)
    for expr, want_C, want_k in [
        (x * a, C * a[..., None], np.zeros(np.broadcast_shapes(xs, as_))),
        (a * x, C * a[..., None], np.zeros(np.broadcast_shapes(xs, as_))),
        (x + a, np.broadcast_to(C, np.broadcast_shapes(xs, as_) + (N,)), np.broadcast_to(a, np.broadcast_shapes(xs, as_))),
        (a - x, np.broadcast_to(-C, np.broadcast_shapes(xs, as_) + (N,)), np.broadcast_to(a, np.broadcast_shapes(xs, as_))),
        (x / a, C / a[..., None], np.zeros(np.broadcast_shapes(xs, as_))),
    ]:
        got_C, got_k = tensor(expr)
        assert expr.shape == np.broadcast_shapes(xs, as_)
        assert np.allclose(got_C, want_C) and np.allclose(got_k, want_k)
    assert (x * a)._is_compact == compact


@pytest.mark.parametrize("As,xs,compact", [((2, 3), (3,), True), ((3,), (3,), True), ((2, 3), (3, 1), True),
                                           ((1, 3), (3, 4), False), ((2, 3), (3, 4), False), ((3,), (3, 4), False)])
@pytest.mark.parametrize("kind", ["dense", "sparse"])
def test_matrix_products_match_numpy(m, As, xs, compact, kind):
    A = np.arange(1.0, 1.0 + np.prod(As)).reshape(As)
    A[..., 0] = 0.0
    x = mvars(m, xs)
    C = var_tensor(x)
    Aop = A if kind == "dense" or A.ndim == 1 else sp.csr_matrix(A)
    e = Aop @ x
    want = np.tensordot(A, C, axes=([A.ndim - 1], [0]))
    got, k = tensor(e)
    assert e.shape == want.shape[:-1] and e._is_compact == compact
    assert np.allclose(got, want) and not k.any()
    # The left product: x' A' gives the transposed value.
    if len(xs) == 1:
        e2 = x @ Aop.T
        assert np.allclose(tensor(e2)[0], np.tensordot(A, C, axes=([A.ndim - 1], [0])))


def test_products_with_matrix_of_wrong_size(m):
    x = mvars(m, (4,))
    with pytest.raises(ValueError, match="Mismatching inner dimensions 3 vs. 4"):
        np.ones((2, 3)) @ x
    with pytest.raises(ValueError, match="Input operand does not have enough dimensions"):
        x @ 3
    with pytest.raises(ValueError, match="Left operand has too many dimensions \\(3\\)"):
        np.ones((2, 2, 4)) @ x
    with pytest.raises(TypeError):
        x @ [1, 2, 3, 4]


def test_compact_sum_keeps_one_part_and_term_order(m):
    x, y = mvars(m, (3,)), mvars(m, (3,))
    e = 2 * x + y - 1
    assert e._is_compact and len(e._matmulparts) == 1
    A, xv, b = e._extract_Axb()
    assert A.shape == (3, 6) and np.array_equal(b, [-1, -1, -1])
    first = e._to_full()._learr[0]
    # x's term first, then y's; nothing merged.
    assert [first.getVar(t) for t in range(first.size())] == [x._vararr[0], y._vararr[0]]
    d = x - x
    assert d._to_full()._learr[1].size() == 2 and np.allclose(tensor(d)[0], 0)
    # One-element side repeated over the other's rows.
    s = mvars(m, ())
    r = (s * 1.0) + x
    assert r.shape == (3,) and r._is_compact
    assert np.allclose(tensor(r)[0], var_tensor(s)[None, :] + var_tensor(x))


def test_shapes_that_cannot_stay_compact(m):
    x3, x31 = mvars(m, (3,)), mvars(m, (3, 1))
    e = x3 + x31
    assert e.shape == (3, 3) and not e._is_compact
    assert np.allclose(tensor(e)[0], var_tensor(x3)[None, :, :] + var_tensor(x31))
    with pytest.raises(ValueError):
        mvars(m, (2,)) + x3


def test_inplace_operators_keep_the_object(m):
    x = mvars(m, (3,))
    e = tp.MLinExpr.zeros(3)
    same = e
    e += 2 * x
    e -= x
    e *= np.array([1.0, 2.0, 3.0])
    e /= 2
    e += 1.5
    assert e is same and e._is_compact
    C, k = tensor(e)
    assert np.allclose(C, var_tensor(x) * np.array([0.5, 1.0, 1.5])[:, None]) and np.allclose(k, 1.5)
    with pytest.raises(tp.TavrixError, match="Multiplier is infinite or NaN"):
        e *= np.array([1.0, np.inf, 1.0])
    f = e._to_full()
    with pytest.raises(tp.TavrixError, match="Multiplier is Nan or Inf"):
        f *= np.nan
    with pytest.raises(ZeroDivisionError):
        e / 0
    with pytest.raises(ValueError):
        e += np.ones(4)


def test_elements_of_a_full_expression_are_shared_by_views(m):
    x = mvars(m, (2, 2))
    e = x + 0.0               # 2-D: full form
    assert not e._is_compact
    row = e[0]
    row[1] = 5.0              # assignment into the view reaches e
    assert e[0, 1].item().getConstant() == 5.0 and e[0, 1].item().size() == 0
    e[1, 0] += x[0, 0]
    assert np.allclose(tensor(e[1, 0])[0], var_tensor(x[1, 0]) + var_tensor(x[0, 0]))
    e[1] = e[0]               # a copy of the source is taken first
    assert np.allclose(tensor(e[1])[1], [0.0, 5.0])
    with pytest.raises(ValueError, match="Cannot assign <class 'str'> to MLinExpr"):
        e[0, 0] = "abc"
    adv = e[[0, 1]]            # advanced indexing: independent copies
    adv[0, 0] = 9.0
    assert e[0, 0].item().getConstant() == 0.0


def test_sums_follow_numpy_axes(m):
    x = mvars(m, (2, 3))
    e = 2 * x - 1
    for axis, ax in ((None, (0, 1)), (0, 0), (1, 1), (-1, 1), ((0, 1), (0, 1)), ((), ())):
        s = e.sum(axis=axis)
        C, k = tensor(s)
        assert np.allclose(C, (2 * var_tensor(x)).sum(axis=ax))
        assert np.allclose(k, np.full((2, 3), -1.0).sum(axis=ax))
    xs = x.sum(axis=1)
    assert xs.shape == (2,) and np.allclose(tensor(xs)[0], var_tensor(x).sum(axis=1))
    with pytest.raises(tp.TavrixError, match="Invalid axis specifications: \\(0, 5\\)") as err:
        x.sum(axis=(0, 5))
    assert err.value.errno == -1
    with pytest.raises(TypeError):
        x.sum(axis=1.0)


def test_values_after_a_solve(m):
    x = m.addMVar(3, lb=[1, 2, 3], ub=[1, 2, 3])
    e = np.array([[1.0, 1.0, 0.0], [0.0, 2.0, 1.0]]) @ x + np.array([10.0, 20.0])
    full = (x.reshape(1, 3) + np.zeros((2, 1)))
    m.setObjective(x.sum())
    m.optimize()
    assert np.allclose(e.getValue(), [13, 27]) and e._is_compact
    assert np.allclose(full.getValue(), [[1, 2, 3], [1, 2, 3]])
    assert np.allclose(x.X, [1, 2, 3])


def test_unary_comparisons_and_refusals(m):
    x = mvars(m, (3,))
    e = x + 1
    neg = -e
    assert neg._is_compact and np.allclose(tensor(neg)[0], -var_tensor(x))
    pos = +e
    pos += 1
    assert np.allclose(tensor(e)[1], 1.0)
    t = 5 <= e
    assert t._sense == ">" and t._rhs == 0.0 and np.allclose(tensor(t._lhs)[1], -4.0)
    for bad in (lambda: e != 0, lambda: x != x):
        with pytest.raises(tp.TavrixError, match="Inequality constraints not supported"):
            bad()
    with pytest.raises(TypeError):
        hash(e)
    with pytest.raises(tp.TavrixError, match="MVar can only be raised to a power of two"):
        x ** 3
    assert isinstance(x * x, tp.MQuadExpr) and isinstance(e @ x, tp.MQuadExpr)


@pytest.mark.parametrize("full", [False, True], ids=["compact", "full"])
def test_complex_operands_are_refused_not_truncated(m, full):
    x = mvars(m, (2,))
    b = np.array([1.0, 2.0 + 1.0j])
    e = np.ones((2, 2)) @ x + 1.0
    if full:
        e._convert_to_full()
    kept = tensor(e)
    calls = [lambda: x + b, lambda: b + x, lambda: x - b, lambda: x * b, lambda: b * x, lambda: x / b,
             lambda: e + b, lambda: b - e, lambda: e * b, lambda: e + sp.csr_matrix(b),
             lambda: e * np.complex64(2.0 + 1.0j), lambda: x * x * b, lambda: (x * x) + b]
    for call in calls:
        with pytest.raises(TypeError):
            call()
    for inplace in (lambda t: t.__iadd__(b), lambda t: t.__imul__(b), lambda t: t.__setitem__(0, 1.0j)):
        with pytest.raises(TypeError):
            inplace(e)
    assert all(np.array_equal(a, k) for a, k in zip(tensor(e), kept))   # nothing changed
    v = m.getVars()[0]
    for call in (lambda: v * np.complex128(2.0), lambda: 2.0 * v + np.complex64(1.0j),
                 lambda: m.addVar(lb=np.complex128(1.0)), lambda: m.setAttr("UB", [v], [np.complex128(1.0)])):
        with pytest.raises(TypeError):
            call()


def test_array_routines(m):
    x, y = mvars(m, (2, 3)), mvars(m, (1, 3))
    v = tp.vstack((x, y))
    assert isinstance(v, tp.MVar) and v.shape == (3, 3) and v._vararr[2, 1] is y._vararr[0, 1]
    assert tp.hstack([mvars(m, (2,)), mvars(m, (3,))]).shape == (5,)
    assert tp.concatenate([x, mvars(m, (2, 1))], axis=1).shape == (2, 4)
    z = mvars(m, (3,))
    mixed = tp.vstack([z, np.ones(3)])
    assert isinstance(mixed, tp.MLinExpr) and mixed.shape == (2, 3) and not mixed._is_compact
    C, k = tensor(mixed)
    assert np.allclose(C[0], var_tensor(z)) and np.allclose(k, [[0, 0, 0], [1, 1, 1]])
    c = m.addConstr(z >= 0)
    assert isinstance(tp.vstack([c, c]), tp.MConstr)
    for bad in ([z, c], [z, [1, 2, 3]]):
        with pytest.raises(ValueError, match="Invalid types for array manipulation routine"):
            tp.vstack(bad)


def test_mvar_construction_and_printing(m):
    v = m.getVars()
    with pytest.warns(DeprecationWarning, match="use MVar.fromvar instead"):
        assert tp.MVar(v[0]).shape == (1,)
    x = tp.MVar.fromlist([[v[0], v[1]], [v[2], v[3]]])
    assert x.shape == (2, 2) and x.T._vararr[0, 1] is v[2]
    assert repr(x).startswith("<MVar (2, 2)>\narray([[") and "dtype" not in repr(x)
    fresh = tp.Model()
    fresh.setParam("UpdateMode", 0)
    y = fresh.addMVar(2)
    assert repr(y).startswith("<MVar (2,) *awaiting update*>")
    fresh.dispose()
    assert repr(tp.MLinExpr.zeros(2)).startswith("<MLinExpr (2,) >\n")
