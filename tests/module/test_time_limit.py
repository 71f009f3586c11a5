"""TimeLimit is kept on the library's own clock, from the start of optimize.
The engine's clock leaves out parts of its work, and after a stop the engine
spends time that grows with the square of its current dive's depth; on MIPs
with unbounded integers, which it dives into without end, limits of 20 s
became 32 s to 96 s.  The library stops such a dive early enough."""
import time

from tavrixpy import XRV

from random_models import build_model, random_mip


def test_time_limit_holds_on_a_mip_with_unbounded_integers_highs(env):
    # A few columns, unbounded integers: the search never ends on its own
    # (before: 5.4 s for a limit of 4 s, 96 s for 20 s).
    m = build_model(env, random_mip(5014))
    m.Params.TimeLimit = 4
    start = time.monotonic()
    m.optimize()
    wall = time.monotonic() - start
    assert m.Status == XRV.TIME_LIMIT
    assert m.Runtime < 5.0
    assert wall < 5.2


def test_time_limit_holds_in_scip(env):
    m = build_model(env, random_mip(7377))
    z = m.addVar(lb=-1, ub=1)
    m.addConstr(z * z <= 1)      # a quadratic row: the model goes to SCIP
    m.Params.TimeLimit = 2
    m.optimize()
    assert m.Status == XRV.TIME_LIMIT
    assert m.Runtime < 2.5


def test_tuning_keeps_its_time_limit(env):
    # Each trial runs within what is left of TuneTimeLimit: a trial of this
    # endless search used to run without any limit.
    m = build_model(env, random_mip(5014))
    m.Params.TuneTimeLimit = 1
    start = time.monotonic()
    m.tune()
    assert time.monotonic() - start < 8
