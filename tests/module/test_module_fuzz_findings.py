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
