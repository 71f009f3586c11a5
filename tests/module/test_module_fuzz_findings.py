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
