"""Faults the fuzzers found, each kept as a plain regression test."""
import pytest

import tavrixpy as tx


def test_setattr_with_dicts_of_other_keys_raises(env):
    # A key of the element dict missing from the value dict was looked up
    # where no exception may pass: the process aborted.
    m = tx.Model(env=env)
    x = m.addVars(3)
    m.update()
    with pytest.raises(KeyError):
        m.setAttr("LB", {2: x[2]}, {0: 1.0})
    m.setAttr("LB", {0: x[0], 2: x[2]}, {0: 1.0, 2: 2.0})
    m.update()
    assert [v.LB for v in x.values()] == [1.0, 0.0, 2.0]


@pytest.mark.parametrize("cost", [-1e30, -1e25])
def test_mip_with_huge_objective_coefficients_is_solved_without_crash(env, cost):
    # HiGHS's MIP solver crashed on this model once such coefficients were
    # finite for it: such MIPs go to SCIP.
    m = tx.Model(env=env)
    m.Params.TimeLimit = 5
    m.addVar(lb=0, ub=-5.6, obj=0.5, vtype="S")          # can only be 0
    m.addVar(lb=0, ub=tx.XRV.INFINITY, obj=cost, vtype="N")
    m.addConstr(tx.LinExpr(0) >= 1)                       # no point meets it
    m.optimize()
    assert m.Status in (tx.XRV.INFEASIBLE, tx.XRV.INF_OR_UNBD)


def test_objective_coefficient_of_two_to_the_63_does_not_hang_scip():
    # SCIP's scaling of an integral objective (a greatest common divisor in
    # 64-bit integers) looped for ever on 2**63; it runs in a child process
    # so that a hang fails the test instead of stopping the suite.
    from conftest import run_python
    proc = run_python("""
        import tavrixpy as tx
        env = tx.Env(params={"OutputFlag": 0, "TimeLimit": 5})
        m = tx.Model(env=env)
        m.addVar(lb=0, ub=3, obj=2.0**63, vtype="I")
        x = m.addVar(lb=0, ub=10, obj=1, vtype="I")
        m.ModelSense = -1
        m.addConstr(x * x <= 4)          # a quadratic row: the model goes to SCIP
        m.optimize()
        print(m.Status, m.ObjVal)
    """)
    assert proc.returncode == 0, proc.stderr
    status, obj = proc.stdout.split()
    assert int(status) == tx.XRV.OPTIMAL
    assert float(obj) == pytest.approx(3 * 2.0**63 + 2, rel=1e-12)
