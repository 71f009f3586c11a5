"""Matrix quadratic expressions: every operator's shape and value checked
against numpy on coefficient tensors (quadratic, linear, constant), the
compact and full forms, sharing and copying, indexing and assignment, sums,
values of solved models, and the refusals."""
import numpy as np
import pytest
import scipy.sparse as sp

import tavrixpy as tp

N = 12  # variables of the model


@pytest.fixture
def m():
    model = tp.Model()
    model.setParam("OutputFlag", 0)
    model.addMVar(N, lb=-10, ub=10)  # indices 0 .. N-1
    model.update()
    yield model
    model.dispose()


def mv(m, start, shape):
    size = int(np.prod(shape))
    return tp.MVar(np.array(m.getVars()[start:start + size], dtype=object).reshape(shape))


# ---- tensors: (Q, C, k) with Q shape + (N, N) symmetrised, C shape + (N,), k shape
def lin(e):
    """(C, k) of an MVar, an MLinExpr or a numeric array."""
    if isinstance(e, tp.MVar):
        C = np.zeros(e.shape + (N,))
        for idx in np.ndindex(e.shape):
            C[idx + (e._vararr[idx]._colno,)] = 1.0
        return C, np.zeros(e.shape)
    if isinstance(e, np.ndarray):
        return np.zeros(e.shape + (N,)), e.astype(float)
    full = e._to_full() if e._is_compact else e
    C, k = np.zeros(full.shape + (N,)), np.zeros(full.shape)
    for idx in np.ndindex(full.shape):
        le = full._learr[idx]
        for t in range(le.size()):
            C[idx + (le.getVar(t)._colno,)] += le.getCoeff(t)
        k[idx] = le.getConstant()
    return C, k


def quad(e):
    """(Q, C, k) of an MQuadExpr, read from its element values (item by item
    on a copy, so the expression keeps its form)."""
    c = e.copy()
    shape = c.shape
    Q, C, k = np.zeros(shape + (N, N)), np.zeros(shape + (N,)), np.zeros(shape)
    full = c._to_full() if c._is_compact else c
    for idx in np.ndindex(shape):
        qe = full[idx].item()
        for t in range(qe.size()):
            i, j = qe.getVar1(t)._colno, qe.getVar2(t)._colno
            Q[idx + (i, j)] += qe.getCoeff(t) / 2
            Q[idx + (j, i)] += qe.getCoeff(t) / 2
        le = qe.getLinExpr()
        for t in range(le.size()):
            C[idx + (le.getVar(t)._colno,)] += le.getCoeff(t)
        k[idx] = le.getConstant()
    return Q, C, k


def emul(a, b):
    """Element-wise product of two linear tensors."""
    (C1, k1), (C2, k2) = a, b
    s = np.broadcast_shapes(k1.shape, k2.shape)
    C1, C2 = np.broadcast_to(C1, s + (N,)), np.broadcast_to(C2, s + (N,))
    k1, k2 = np.broadcast_to(k1, s), np.broadcast_to(k2, s)
    Q = np.einsum("...i,...j->...ij", C1, C2)
    return (Q + np.swapaxes(Q, -1, -2)) / 2, C1 * k2[..., None] + C2 * k1[..., None], k1 * k2


def mmul(a, b):
    """Matrix product of two linear tensors (1-D or 2-D)."""
    (C1, k1), (C2, k2) = a, b
    l1, r1 = k1.ndim == 1, k2.ndim == 1
    if l1:
        C1, k1 = C1[None], k1[None]
    if r1:
        C2, k2 = C2[:, None], k2[:, None]
    Q = np.einsum("ika,kjb->ijab", C1, C2)
    Q = (Q + np.swapaxes(Q, -1, -2)) / 2
    C = np.einsum("ika,kj->ija", C1, k2) + np.einsum("ik,kja->ija", k1, C2)
    k = k1 @ k2
    if r1:
        Q, C, k = Q[:, 0], C[:, 0], k[:, 0]
    if l1:
        Q, C, k = Q[0], C[0], k[0]
    return Q, C, k


def same(got, want):
    for g, w in zip(got, want):
        assert g.shape == w.shape
        assert np.allclose(g, w)


def as_quad(lt):
    C, k = lt
    return np.zeros(k.shape + (N, N)), C, k


# ---- products that give quadratic expressions ---------------------------------------------------
PRODUCT_SHAPES = [((), ()), ((3,), (3,)), ((1,), (3,)), ((2, 1), (1, 3)), ((1, 1), ()), ((1, 1, 1), (1, 1, 1)),
                  ((0, 2), (2,))]


@pytest.mark.parametrize("xs,ys", PRODUCT_SHAPES)
def test_product_of_matrix_variables(m, xs, ys):
    x, y = mv(m, 0, xs), mv(m, 4, ys)
    q = x * y
    s = np.broadcast_shapes(xs, ys)
    assert q.shape == s and q._is_compact == (len(s) < 3 and all(d <= 1 for d in s))
    same(quad(q), emul(lin(x), lin(y)))
    same(quad(y.__rmul__(x)), emul(lin(x), lin(y)))
    if not q._is_compact and q.size:
        qe = q._qearr.flat[0]
        assert qe._coeffs == [1.0] and qe._vars1[0] is np.broadcast_to(x._vararr, s).flat[0]
    sq = x ** 2
    same(quad(sq), emul(lin(x), lin(x)))


def test_product_refusals(m):
    x, y = mv(m, 0, (2,)), mv(m, 2, (3,))
    with pytest.raises(ValueError):
        x * y
    q = mv(m, 0, (3,)) * mv(m, 3, (3,))
    with pytest.raises(TypeError):
        q * q
    with pytest.raises(TypeError):
        q * [1.0]
    with pytest.raises(TypeError):
        2.0 / q


def test_matrix_products_with_variables(m):
    rng = np.random.default_rng(1)
    x, y = mv(m, 0, (3,)), mv(m, 3, (3,))
    A, B = rng.normal(size=(3, 3)), rng.normal(size=(2, 3))
    b, d = rng.normal(size=3), rng.normal(size=2)
    cases = [
        (lambda: x @ y, mmul(lin(x), lin(y)), True),
        (lambda: x @ A @ y, mmul(lin(x @ A), lin(y)), True),
        (lambda: x @ sp.csr_matrix(A) @ y, mmul(lin(x @ A), lin(y)), True),
        (lambda: (A @ x + b) @ (A @ y - b), mmul(lin(A @ x + b), lin(A @ y - b)), True),
        (lambda: y @ (A @ x + b), mmul(lin(y), lin(A @ x + b)), True),
        (lambda: (A @ x + b) @ y, mmul(lin(A @ x + b), lin(y)), True),
        (lambda: x.reshape(3, 1) @ y.reshape(1, 3), mmul(lin(x.reshape(3, 1)), lin(y.reshape(1, 3))), False),
        (lambda: (A @ x + b) @ mv(m, 6, (3, 2)), mmul(lin(A @ x + b), lin(mv(m, 6, (3, 2)))), False),
        (lambda: mv(m, 6, (2, 3)) @ (A @ x + b), mmul(lin(mv(m, 6, (2, 3))), lin(A @ x + b)), False),
        (lambda: mv(m, 6, (1, 3)) @ (A @ x + b), mmul(lin(mv(m, 6, (1, 3))), lin(A @ x + b)), True),
    ]
    for build, want, compact in cases:
        q = build()
        assert isinstance(q, tp.MQuadExpr) and q._is_compact == compact
        same(quad(q), want)


def test_compact_product_parts(m):
    x = mv(m, 0, (3,))
    Q = np.array([[1.0, 2.0, 0.0], [0.0, 3.0, 0.0], [4.0, 0.0, 5.0]])
    q = x @ Q @ x
    (part,) = q._quadparts
    xs, M, ys = part
    assert isinstance(M, sp.coo_matrix) and M.dtype == np.float64
    assert list(xs._vararr) == list(x._vararr) and list(ys._vararr) == list(x._vararr)
    assert xs is not x and ys is not x
    assert np.allclose(M.toarray(), Q.T) or np.allclose(M.toarray(), Q)
    # the value x'Qx is kept exactly (no symmetrisation that changes it)
    same(quad(q), mmul(lin(x @ Q), lin(x)))


def test_elementwise_products_of_expressions(m):
    rng = np.random.default_rng(2)
    x, y = mv(m, 0, (3,)), mv(m, 3, (3,))
    A = rng.normal(size=(3, 3))
    e = A @ x + np.array([1.0, 2.0, 3.0])
    v = m.getVars()[9]
    le = 2.0 * v + 1.5
    cases = [(e * y, emul(lin(e), lin(y))), (y * e, emul(lin(y), lin(e))), (e * e, emul(lin(e), lin(e))),
             (e * v, emul(lin(e), lin(tp.MVar.fromvar(v)))),
             (e * le, emul(lin(e), (np.eye(N)[9] * 2.0, np.array(1.5)))),
             (e[:, None] * y.reshape(1, 3), emul(lin(e[:, None]), lin(y.reshape(1, 3))))]
    for q, want in cases:
        assert isinstance(q, tp.MQuadExpr)
        same(quad(q), want)
    same(lin(e), lin(A @ x + np.array([1.0, 2.0, 3.0])))  # operands keep their values
    assert le.size() == 1
    # a numeric object array holding variables gives quadratic elements
    arr = np.array([v, v, v], dtype=object)
    q = mv(m, 0, (2, 3)) * arr
    same(quad(q), emul(lin(mv(m, 0, (2, 3))), lin(tp.MVar(arr))))


# ---- arithmetic of MQuadExpr -------------------------------------------------------------------
def operands(m):
    x, y = mv(m, 0, (3,)), mv(m, 3, (3,))
    A = np.arange(9.0).reshape(3, 3)
    compact = x @ A @ y + 2.0            # 0-d, compact
    full = x * y + np.array([1.0, 2.0, 3.0])  # (3,), full
    return x, y, A, compact, full


def test_addition_and_subtraction_table(m):
    x, y, A, qc, qf = operands(m)
    z = mv(m, 6, (3,))
    v = m.getVars()[10]
    T = {"qc": quad(qc), "qf": quad(qf)}
    lz = as_quad(lin(z))
    others = [
        (5.0, as_quad((np.zeros(N), np.array(5.0)))),
        (np.arange(3.0), as_quad((np.zeros((3, N)), np.arange(3.0)))),
        (sp.csr_matrix(np.ones((1, 3))), as_quad((np.zeros((1, 3, N)), np.ones((1, 3))))),
        (z, lz),
        (A @ z + 1.0, as_quad(lin(A @ z + 1.0))),
        (v, as_quad((np.eye(N)[10], np.array(0.0)))),
        (2.0 * v + 1.0, as_quad((2.0 * np.eye(N)[10], np.array(1.0)))),
        (v * v + 3.0, (np.outer(np.eye(N)[10], np.eye(N)[10]), np.zeros(N), np.array(3.0))),
        (qf, T["qf"]),
        (qc, T["qc"]),
    ]
    for name, q in (("qc", qc), ("qf", qf)):
        for other, want in others:
            for got, sign in ((q + other, 1.0), (q - other, -1.0)):
                s = np.broadcast_shapes(T[name][2].shape, want[2].shape)
                exp = tuple(np.broadcast_to(a, s + a.shape[T[name][2].ndim:]) +
                            sign * np.broadcast_to(b, s + b.shape[want[2].ndim:]) for a, b in zip(T[name], want))
                same(quad(got), exp)
            if not isinstance(other, (tp.MQuadExpr, tp.QuadExpr)):
                r = other + q if not sp.issparse(other) else q + other
                s = np.broadcast_shapes(T[name][2].shape, want[2].shape)
                exp = tuple(np.broadcast_to(a, s + a.shape[T[name][2].ndim:]) +
                            np.broadcast_to(b, s + b.shape[want[2].ndim:]) for a, b in zip(T[name], want))
                same(quad(r), exp)
        same(quad(q), T[name])  # the operands keep their values
    # reflected subtraction
    same(quad(5.0 - qc), tuple(w for w in (-T["qc"][0], -T["qc"][1], 5.0 - T["qc"][2])))
    # compact stays compact where the shape allows it
    assert (qc + 1.0)._is_compact and (qc + qc)._is_compact and (qc + np.ones((1, 1)))._is_compact
    assert not (qc + np.ones(3))._is_compact
    r = qc + np.ones(3)
    assert len({id(r._qearr[i]) for i in range(3)}) == 3


def test_in_place_addition_keeps_identity_and_shape(m):
    x, y, A, qc, qf = operands(m)
    z = mv(m, 6, (3,))
    want = quad(qf)
    q = qf
    held = q._qearr[0]
    q += 1.0 * z
    q -= 2.0
    q += qc
    q += m.getVars()[11] * m.getVars()[11]
    assert q is qf and q.shape == (3,) and q._qearr[0] is held
    lq = as_quad(lin(z))
    vv = np.outer(np.eye(N)[11], np.eye(N)[11])
    Tc = quad(qc)
    exp = (want[0] + Tc[0] + vv, want[1] + lq[1] + Tc[1], want[2] - 2.0 + Tc[2])
    same(quad(q), exp)
    with pytest.raises(ValueError):
        q += np.ones(4)
    with pytest.raises(ValueError):
        q += np.ones((2, 3))  # would enlarge the expression
    same(quad(q), exp)
    # an MVar operand: += falls back to +, a new object
    before = q
    q += z
    assert q is not before
    # compact += compact appends one copied part
    c = x @ A @ y
    other = x @ np.eye(3) @ y + y @ y
    want_c = tuple(a + b for a, b in zip(quad(c), quad(other)))
    c += other
    assert c._is_compact and len(c._quadparts) == 2 and len(other._quadparts) == 1
    other._quadparts[0][1].data[:] = 0.0
    same(quad(c), want_c)
    c2 = x @ A @ y
    c2 += v_q(m)
    assert not c2._is_compact


def v_q(m):
    v = m.getVars()[11]
    return v * v


def test_scaling_division_and_signs(m):
    x, y, A, qc, qf = operands(m)
    for q in (qc, qf):
        T = quad(q)
        for got, f in [(q * 2.0, 2.0), (2.0 * q, 2.0), (q * np.float64(2.0), 2.0), (q * "2", 2.0), (q / 4, 0.25),
                       (q / "4", 0.25), (-q, -1.0), (+q, 1.0)]:
            same(quad(got), tuple(f * t for t in T))
        assert (q * 2.0)._is_compact == q._is_compact
        with pytest.raises(ZeroDivisionError, match="float division by zero"):
            q / 0
        same(quad(q), T)
    a = np.array([0.0, 1.0, 2.0])
    T = quad(qf)
    same(quad(qf * a), (T[0] * a[:, None, None], T[1] * a[:, None], T[2] * a))
    same(quad(a * qf), (T[0] * a[:, None, None], T[1] * a[:, None], T[2] * a))
    same(quad(qf * sp.csr_matrix(a)), tuple(t[None] for t in (T[0] * a[:, None, None], T[1] * a[:, None], T[2] * a)))
    # the compact expression times an array that does not allow the compact form
    Tc = quad(qc)
    r = qc * np.array([2.0, 4.0])
    assert not r._is_compact and r.shape == (2,)
    same(quad(r), (np.stack([2 * Tc[0], 4 * Tc[0]]), np.stack([2 * Tc[1], 4 * Tc[1]]), np.array([2, 4]) * Tc[2]))
    assert not qc._is_compact  # converted in place, value kept
    same(quad(qc), Tc)
    # in place
    held = qf._qearr[1]
    qf *= np.array([1.0, 2.0, 3.0])
    qf /= 2
    assert qf._qearr[1] is held
    same(quad(qf), (T[0] * np.array([.5, 1, 1.5])[:, None, None], T[1] * np.array([.5, 1, 1.5])[:, None],
                    T[2] * np.array([.5, 1, 1.5])))
    with pytest.raises(ValueError):
        qf *= np.ones((2, 3))
    c = x @ A @ y
    c *= np.array(3.0)
    assert c._is_compact
    same(quad(c), tuple(3 * t for t in quad(x @ A @ y)))
    with pytest.raises(ValueError):
        c *= np.ones(3)
    with pytest.raises(tp.TavrixError, match="Multiplier is Nan or Inf"), np.errstate(invalid="ignore"):
        x * y * np.inf


def test_matrix_products_with_constants(m):
    x, y = mv(m, 0, (3,)), mv(m, 3, (3,))
    q = x * y + np.arange(3.0)
    T = quad(q)
    B = np.array([[1.0, 0.0, 2.0], [0.0, 3.0, 0.0]])
    for got, want in [(q @ B.T, tuple(np.tensordot(B, t, axes=(1, 0)) for t in T)),
                      (B @ q, tuple(np.tensordot(B, t, axes=(1, 0)) for t in T)),
                      (sp.csr_matrix(B) @ q, tuple(np.tensordot(B, t, axes=(1, 0)) for t in T)),
                      (q @ np.ones(3), tuple(t.sum(axis=0) for t in T))]:
        assert not got._is_compact
        same(quad(got), want)
    # zero terms of the product are dropped
    r = q @ np.array([1.0, 0.0, 0.0])
    assert r._qearr[()].size() == 1
    # a compact one-element expression stays compact where the product allows it
    c = mv(m, 0, (1,)) * mv(m, 3, (1,)) + 1.0
    Tc = quad(c)
    r = c @ np.array([[2.0]])
    assert r._is_compact and r.shape == (1,) and c._is_compact
    same(quad(r), tuple(2 * t for t in Tc))
    r = c @ np.array([3.0])
    assert r._is_compact and r.shape == ()
    same(quad(r), tuple(3 * t[0] for t in Tc))
    r = c @ np.ones((1, 3))
    assert not r._is_compact and r.shape == (3,) and not c._is_compact
    same(quad(r), tuple(np.repeat(t, 3, axis=0) for t in Tc))
    with pytest.raises(ValueError, match="Mismatching inner dimensions 3 vs. 4"):
        q @ np.ones(4)
    with pytest.raises(ValueError, match=r"Left operand has not enough dimensions \(0\)"):
        q.sum() @ np.ones(1)
    with pytest.raises(TypeError):
        q @ 2.0
    with pytest.raises(ValueError, match=r"Left operand has too many dimensions \(3\)"):
        (mv(m, 0, (1, 1, 2)) * mv(m, 2, (2,))) @ np.ones((2, 2))
    z = (mv(m, 0, (2, 0)) * mv(m, 0, (0,))) @ np.ones((0, 3))
    assert z.shape == (2, 3) and quad(z)[0].sum() == 0


def test_sum_and_quicksum(m):
    x, y = mv(m, 0, (2, 3)), mv(m, 6, (2, 3))
    q = x * y + np.arange(6.0).reshape(2, 3)
    T = quad(q)
    for axis, red in [(None, (0, 1)), (0, (0,)), (1, (1,)), (-1, (1,)), ((0, 1), (0, 1)), ((), ())]:
        got = q.sum(axis) if axis is not None else q.sum()
        same(quad(got), tuple(t.sum(axis=red) for t in T))
    s = q.sum(axis=0)
    assert s._qearr[0].size() == 2  # terms appended, not merged
    for bad, text in [(2, "2"), ((0, 5), "(0, 5)")]:
        with pytest.raises(tp.TavrixError, match=r"Invalid axis specifications: " + text.replace("(", r"\(").replace(")", r"\)")) as info:
            q.sum(axis=bad)
        assert info.value.errno == -1
    same(quad(tp.quicksum(q)), tuple(t.sum(axis=0) for t in T))
    c = x[0, 0] * y[0, 0]
    assert c._is_compact
    r = c.sum()
    assert not c._is_compact and not r._is_compact
    with pytest.raises(tp.TavrixError):
        c.sum(axis=0)
    e = tp.MQuadExpr.zeros((2, 0)).sum(axis=1)
    assert e.shape == (2,)


def test_indexing_and_assignment(m):
    x, y = mv(m, 0, (3,)), mv(m, 3, (3,))
    v = m.getVars()
    e = x * y + np.array([1.0, 2.0, 3.0])
    r = e[0]
    assert r.shape == () and r._qearr[()] is e._qearr[0] and r._ndle._learr[()] is e._ndle._learr[0]
    r += v[9] * v[9]
    assert e._qearr[0].size() == 2
    view = e[0:2]
    assert view._qearr.base is not None
    cp = e[[0, 1]]
    assert all(cp._qearr[i] is not e._qearr[i] for i in range(2))
    cp += 1.0
    cp._qearr[0].add(v[10] * v[10])
    assert e._qearr[0].size() == 2
    e[0:2] = 0
    assert view._qearr[0].size() == 0 and np.allclose(quad(view)[2], 0)
    q = 2.0 * v[6] * v[7] + 3.0 * v[8] + 1.0
    e[1] = q
    assert e._qearr[1].size() == 1 and e._ndle._learr[1].size() == 1 and e._ndle._learr[1].getConstant() == 1.0
    q += v[0] * v[0]
    assert e._qearr[1].size() == 1
    T = quad(e)
    e[1:] = e[:-1]
    T2 = quad(e)
    assert np.allclose(T2[0][1], T[0][0]) and np.allclose(T2[0][2], T[0][1]) and np.allclose(T2[2][1:], T[2][:-1])
    c = mv(m, 0, (1,)) @ mv(m, 5, (1,))
    assert c._is_compact
    e[0] = c
    assert c._is_compact and e._qearr[0].size() == 1
    e[:] = np.ones(3)
    assert all(e._qearr[i].size() == 0 for i in range(3)) and np.allclose(quad(e)[2], 1.0)
    e[:] = [1, 2, 3]
    assert np.allclose(quad(e)[2], [1, 2, 3])
    for bad, text in [("abc", "<class 'str'>"), ({}, "<class 'dict'>")]:
        with pytest.raises(ValueError) as info:
            e[0] = bad
        assert str(info.value) == "Cannot assign " + text + " to MQuadExpr"
    with pytest.raises(ValueError):
        e[0:0] = 5.0
    with pytest.raises(IndexError):
        e[5]
    c = mv(m, 0, ()) * mv(m, 1, ())
    assert c._is_compact and not c[()]._is_compact and not c._is_compact


def test_copy_clear_normalize_and_flatten(m):
    x, y, A, qc, qf = operands(m)
    for q in (qc, qf):
        T = quad(q)
        c = q.copy()
        assert c._is_compact == q._is_compact
        c += 2.0
        c *= 3.0
        same(quad(q), T)
    c = qf.copy()
    assert all(c._qearr[i] is not qf._qearr[i] for i in range(3))
    three = x @ A @ y
    three += y @ y
    three += x @ x
    assert len(three._quadparts) == 3
    T3 = quad(three)
    cc = three.copy()
    assert len(cc._quadparts) == 1 and len(three._quadparts) == 1
    cc._quadparts[0][1].data[:] = 0.0
    same(quad(three), T3)
    # normalisation merges terms on the same pair, in either order, and drops zeros
    v = m.getVars()
    e = tp.MQuadExpr.zeros(2)
    e._qearr[0].add(2.0 * v[0] * v[1])
    e._qearr[0].add(3.0 * v[1] * v[0])
    e._qearr[1].add(0.0 * v[2] * v[2])
    e._normalize()
    assert e._qearr[0].size() == 1 and e._qearr[0].getCoeff(0) == 5.0 and e._qearr[1].size() == 0
    with pytest.raises(ValueError):
        tp.MQuadExpr._zeros_full((0, 3))._normalize()
    tp.MQuadExpr._zeros_full((0, 3))._flatten()
    # clearing keeps form and shape; the elements themselves are emptied
    el = qf[0]
    qf.clear()
    assert qf.shape == (3,) and el._qearr[()].size() == 0 and np.allclose(quad(qf)[2], 0)
    qc.clear()
    assert qc._is_compact and qc._quadparts == [] and np.allclose(quad(qc)[2], 0)
    with pytest.raises(ValueError):
        tp.MQuadExpr._zeros_full((0,)).clear()


def test_representation_and_constructor(m):
    x, y = mv(m, 0, (3,)), mv(m, 3, (3,))
    for shape, ok in [((), True), ((1,), True), ((1, 1), True), ((0,), True), ((1, 0), True), ((2,), False),
                      ((2, 1), False), ((1, 1, 1), False), ((0, 0, 0), False)]:
        assert tp.MQuadExpr._allows_compact(shape) == ok
    z = tp.MQuadExpr.zeros(3)
    assert not z._is_compact and z._ndle._is_compact and len({id(q) for q in z._qearr}) == 3
    for shape in [(), 1, (1, 1), 0]:
        z = tp.MQuadExpr.zeros(shape)
        assert z._is_compact and z._quadparts == []
    assert not tp.MQuadExpr.zeros((1, 1, 1))._is_compact
    with pytest.raises(AssertionError):
        tp.MQuadExpr()
    with pytest.raises(AssertionError):
        tp.MQuadExpr(quadparts=[], ndle=tp.MLinExpr.zeros(3))
    c = x @ np.eye(3) @ y
    lst = c._quadparts
    assert tp.MQuadExpr(quadparts=lst, ndle=c._ndle)._quadparts is lst
    with pytest.raises(AssertionError):
        tp.MQuadExpr(quadparts=[(x, np.eye(3), y)], ndle=c._ndle)  # not a COO matrix
    text = repr(c)
    assert text.startswith("<MQuadExpr ()  >\n") and "dtype" not in text
    f = x * y
    assert repr(f).startswith("<MQuadExpr (3,)>\n")
    assert f.ndim == 1 and f.size == 3 and f[1].item().size() == 1
    with pytest.raises(ValueError):
        f.item()
    qe = 2.0 * m.getVars()[0] * m.getVars()[1] + 3.0 * m.getVars()[2] + 5.0
    w = tp.MQuadExpr._from_quad_expr(qe)
    assert w.shape == () and w._qearr[()].getLinExpr().size() == 0 and w._ndle._learr[()].size() == 1
    w += 1.0
    assert qe.getLinExpr().getConstant() == 5.0
    assert tp.MQuadExpr._from_mlinexpr(tp.MLinExpr.zeros(4))._qearr.shape == (4,)
    with pytest.raises(TypeError):
        hash(f)
    with pytest.raises(tp.TavrixError, match="Inequality constraints not supported"):
        f != 1
    t = 1.0 <= f
    assert t._sense == ">" and isinstance(t._lhs, tp.MQuadExpr)


def test_quadratic_forms_from_matrices(m):
    x, y, z = mv(m, 0, (3,)), mv(m, 3, (3,)), mv(m, 6, (3,))
    Q = np.array([[1.0, 2.0, 0.0], [0.0, 1.0, 0.0], [3.0, 0.0, 1.0]])
    c = np.array([1.0, -1.0, 2.0])
    q = tp.MQuadExpr._from_quadfun(x, Q, y, c=c, z=z, d=4.0)
    assert q._is_compact
    want = mmul(lin(x @ Q), lin(y))
    same(quad(q), (want[0], want[1] + lin(c @ z)[0], want[2] + 4.0))
    f = tp.MQuadExpr._from_quadfun(x, sp.csr_matrix(Q), y, d=np.ones(2))
    assert not f._is_compact and f.shape == (2,) and f._qearr[0] is not f._qearr[1]
    with pytest.raises(ValueError, match="Mismatching inner dimensions 3 vs. 4"):
        tp.MQuadExpr._from_quadfun(x, np.eye(4), y)


def test_array_routines_with_quadratic_operands(m):
    x, y = mv(m, 0, (3,)), mv(m, 3, (3,))
    q = x * y
    s = tp.vstack((q, x, np.ones(3)))
    assert isinstance(s, tp.MQuadExpr) and s.shape == (3, 3)
    T = quad(s)
    same((T[0][0], T[1][1], T[2][2]), (quad(q)[0], lin(x)[0], np.ones(3)))


# ---- values on solved models ----------------------------------------------------------------------
def test_values_match_numpy_on_solved_model(m):
    x, y = mv(m, 0, (3,)), mv(m, 3, (3,))
    m.addConstr(x == np.array([1.0, -2.0, 3.0]))
    m.addConstr(y == np.array([0.5, 2.0, -1.0]))
    m.optimize()
    X, Y = x.X, y.X
    A = np.arange(9.0).reshape(3, 3)
    c = np.array([1.0, 2.0, 3.0])
    for e, want in [(x @ A @ y + c @ x + 1.0, X @ A @ Y + c @ X + 1.0),
                    (x * y + 2.0 * x, X * Y + 2.0 * X),
                    ((A @ x - c) @ (A @ x - c), (A @ X - c) @ (A @ X - c)),
                    (tp.MQuadExpr.zeros(1), np.zeros(1))]:
        got = e.getValue()
        assert got.dtype == np.float64 and got.shape == np.shape(want) and np.allclose(got, want)
    assert np.shape((x @ y).getValue()) == ()
    assert np.allclose((x @ y).copy().getValue(), X @ Y)
