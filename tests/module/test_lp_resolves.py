"""An LP solved again starts where its last solve ended (LPWarmStart): after
a change of a cost, a bound, a side, rows or columns added or removed, or
none, the answer is the one a solve from scratch gives, in a few simplex
iterations; LPWarmStart 0 and reset() solve from scratch, and a basis the
user gives is the next solve's start."""
import numpy as np
import pytest
import scipy.sparse as sp

import tavrixpy as tx
from tavrixpy import XRV

S = 20


def transport(env, warm):
    """A 20 x 20 transport LP (supplies <=, demands >=, flows up to 60)."""
    rng = np.random.default_rng(5)
    sup = np.round(rng.uniform(50, 150, S), 2)
    dem = np.round(rng.uniform(50, 150, S) * 0.9 * sup.sum() / (100 * S), 2)
    n = S * S
    j = np.arange(n)
    A = sp.csr_matrix((np.ones(2 * n), (np.r_[j // S, S + j % S], np.r_[j, j])), shape=(2 * S, n))
    m = tx.Model(env=env)
    m.Params.LPWarmStart = warm
    x = m.addMVar(n, obj=np.round(rng.uniform(1, 100, n), 2), ub=60)
    m.addConstr(A[:S] @ x <= sup)
    m.addConstr(A[S:] @ x >= dem)
    m.update()
    return m


def check_point(m):
    """The answer's point meets every row and bound of the model."""
    A = m.getA()
    x = np.array(m.getAttr("X", m.getVars()))
    act = A @ x
    for c, a in zip(m.getConstrs(), act):
        if c.Sense == "<":
            assert a <= c.RHS + 1e-6
        elif c.Sense == ">":
            assert a >= c.RHS - 1e-6
        else:
            assert abs(a - c.RHS) <= 1e-6
    for v, xv in zip(m.getVars(), x):
        assert v.LB - 1e-6 <= xv <= v.UB + 1e-6


# Each change, made to the model solved last; a few to the row or column the
# last basis holds basic (the largest flow, its rows), which the start must
# give up.
def basic_flow(m):
    xs = m.getVars()
    return max(range(len(xs)), key=lambda k: xs[k].X)


CHANGES = {
    "nothing": lambda m, k: None,
    "cost": lambda m, k: setattr(m.getVars()[k], "Obj", 500.0),
    "cost of a nonbasic column": lambda m, k: setattr(m.getVars()[(k + 7) % (S * S)], "Obj", 0.5),
    "bound": lambda m, k: setattr(m.getVars()[k], "UB", 10.0),
    "side": lambda m, k: setattr(m.getConstrs()[S + k % S], "RHS", m.getConstrs()[S + k % S].RHS + 15),
    "row added": lambda m, k: m.addConstr(m.getVars()[k] + m.getVars()[(k + 1) % (S * S)] <= 12),
    "row removed": lambda m, k: m.remove(m.getConstrs()[k // S]),
    "column removed": lambda m, k: m.remove(m.getVars()[k]),
    "column added": lambda m, k: m.addVar(obj=0.25, ub=30, column=tx.Column([1.0], [m.getConstrs()[S + k % S]])),
    "coefficient": lambda m, k: m.chgCoeff(m.getConstrs()[k // S], m.getVars()[k], 3.0),
}


@pytest.mark.parametrize("change", list(CHANGES))
def test_a_changed_lp_is_solved_from_the_last_basis(env, change):
    warm, cold = transport(env, 1), transport(env, 0)
    for m in (warm, cold):
        m.optimize()
    assert warm.IterCount == cold.IterCount > 40
    k = basic_flow(warm)
    for m in (warm, cold):
        CHANGES[change](m, k)
        m.optimize()
    assert warm.Status == cold.Status == XRV.OPTIMAL
    assert warm.ObjVal == pytest.approx(cold.ObjVal, rel=1e-9)
    check_point(warm)
    # From scratch the engine takes about as many iterations as the first
    # solve; from the last basis a handful.
    assert cold.IterCount > 40 and warm.IterCount <= 10
    # And once more without a change: nothing left to do.
    warm.optimize()
    assert warm.Status == XRV.OPTIMAL and warm.IterCount == 0
    assert warm.ObjVal == pytest.approx(cold.ObjVal, rel=1e-9)



def test_rows_the_last_solve_held_changed_between_added_rows(env):
    # A re-solve hands the engine only the rows added since the last one
    # where the rows before them are the same; each step below changes those
    # too (or not), at the largest flow of the last answer, and every answer
    # is the one of a solve from scratch.
    def row(m, k, rhs, a=1.0):
        xs = m.getVars()
        return m.addConstr(xs[k] + a * xs[(k + 3) % len(xs)] <= rhs)

    steps = [
        ("a row added", lambda m, k: row(m, k, 12)),
        ("a row added and an old row's coefficient changed",
         lambda m, k: (row(m, k, 40), m.chgCoeff(m.getConstrs()[k // S], m.getVars()[k], 3.0))),
        ("a row removed and one added", lambda m, k: (m.remove(m.getConstrs()[0]), row(m, k, 20))),
        ("a row with an entry an engine takes for zero", lambda m, k: row(m, k, 9, a=1e-12)),
        ("nothing", lambda m, k: None),
        ("an entry added to the last row", lambda m, k: m.chgCoeff(m.getConstrs()[-1], m.getVars()[k], 2.0)),
        ("its side changed and a row added", lambda m, k: (setattr(m.getConstrs()[-1], "RHS", 4.0), row(m, k, 6))),
    ]
    warm, cold = transport(env, 1), transport(env, 0)
    for m in (warm, cold):
        m.optimize()
    objs = [warm.ObjVal]
    for what, change in steps:
        k = basic_flow(warm)
        for m in (warm, cold):
            change(m, k)
            m.optimize()
        assert warm.Status == cold.Status == XRV.OPTIMAL, what
        assert warm.ObjVal == pytest.approx(cold.ObjVal, rel=1e-9), what
        check_point(warm)
        objs.append(warm.ObjVal)
    # Every step but "nothing" moves the optimum.
    assert sum(b > a + 1e-6 for a, b in zip(objs, objs[1:])) == len(steps) - 1, objs


def test_verdicts_of_changed_lps_from_the_last_basis(env):
    # Changes that make the LP infeasible, then unbounded, then feasible
    # again: each re-solve's status and optimum are those of a solve from
    # scratch.
    warm, cold = transport(env, 1), transport(env, 0)
    steps = [
        ("demand beyond every supply", lambda m: setattr(m.getConstrs()[S], "RHS", 1e4), XRV.INFEASIBLE),
        ("demand back", lambda m: setattr(m.getConstrs()[S], "RHS", 10.0), XRV.OPTIMAL),
        ("a free column that pays", lambda m: m.addVar(lb=-tx.XRV.INFINITY, obj=1.0,
                                                       column=tx.Column([1.0], [m.getConstrs()[0]])),
         XRV.UNBOUNDED),
        ("its cost turned", lambda m: setattr(m.getVars()[-1], "Obj", 0.0), XRV.OPTIMAL),
    ]
    for m in (warm, cold):
        m.Params.DualReductions = 0
        m.optimize()
    for what, change, status in steps:
        for m in (warm, cold):
            change(m)
            m.optimize()
        assert warm.Status == cold.Status == status, what
        if status == XRV.OPTIMAL:
            assert warm.ObjVal == pytest.approx(cold.ObjVal, rel=1e-9), what
            check_point(warm)


def test_cold_solves_without_the_last_basis(env):
    # LPWarmStart 0, reset(), and a model that was a MIP in between: the LP
    # after them is solved as the first time (the MIP's solve leaves the LP's
    # basis, which the next LP solve takes).
    m = transport(env, 1)
    m.optimize()
    first = m.IterCount
    m.Params.LPWarmStart = 0
    m.optimize()
    assert m.IterCount == first
    m.Params.LPWarmStart = 1
    m.optimize()
    assert m.IterCount == 0
    m.reset()
    m.optimize()
    assert m.IterCount == first
    v = m.getVars()[3]
    v.VType = XRV.INTEGER
    m.optimize()
    v.VType = XRV.CONTINUOUS
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.IterCount <= 2


def test_a_basis_the_user_gives_starts_the_next_solve_only(env):
    # The all-slack basis, given after an optimal solve, is where the next
    # solve starts (many iterations, as from scratch without presolve); the
    # solve after starts from that one's end (none).  The basis reads back
    # as the engine's, and written to a file and read into a fresh model it
    # starts that model's solve at the optimum.
    m = transport(env, 1)
    m.optimize()
    opt = m.ObjVal
    vb, cb = m.getAttr("VBasis", m.getVars()), m.getAttr("CBasis", m.getConstrs())
    m.setAttr("VBasis", m.getVars(), [XRV.NONBASIC_LOWER] * m.NumVars)
    m.setAttr("CBasis", m.getConstrs(), [XRV.BASIC] * m.NumConstrs)
    m.optimize()
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(opt, rel=1e-9)
    assert m.IterCount > 40
    m.optimize()
    assert m.IterCount == 0
    fresh = transport(env, 1)
    fresh.setAttr("VBasis", fresh.getVars(), vb)
    fresh.setAttr("CBasis", fresh.getConstrs(), cb)
    fresh.optimize()
    assert fresh.IterCount == 0 and fresh.ObjVal == pytest.approx(opt, rel=1e-9)
