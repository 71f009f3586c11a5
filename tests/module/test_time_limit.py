"""TimeLimit is kept on the library's own clock, from the start of optimize.
The engine's clock leaves out parts of its work, and after a stop the engine
spends time that grows with the square of its current dive's depth; on MIPs
with unbounded integers, which it dives into without end, limits of 20 s
became 32 s to 96 s.  The library stops such a dive early enough.  The
searches here never end on their own: what is checked is that the limit
ends them, and says so.  A limit of zero ends a solve before it starts."""
import re

import pytest

from tavrixpy import XRV, quicksum

from random_models import build_model, random_mip


def _to_scip(m):
    z = m.addVar(lb=-1, ub=1)
    m.addConstr(z * z <= 1)      # a quadratic row: the model goes to SCIP


# A few columns, unbounded integers: the search never ends on its own
# (before, on HiGHS: 5.4 s for a limit of 4 s, 96 s for 20 s).
@pytest.mark.parametrize("seed, route, limit", [
    pytest.param(5014, None, 4, id="HiGHS"),
    pytest.param(7377, _to_scip, 2, id="SCIP"),
])
def test_time_limit_holds_on_a_mip_with_unbounded_integers(env, seed, route, limit):
    m = build_model(env, random_mip(seed))
    if route:
        route(m)
    m.Params.TimeLimit = limit
    m.optimize()
    assert m.Status == XRV.TIME_LIMIT


def test_tuning_keeps_its_time_limit(env, tmp_path):
    # Each trial runs within what is left of TuneTimeLimit: a trial of this
    # endless search used to run without any limit.  Every trial is stopped
    # by its limit.
    m = build_model(env, random_mip(5014))
    log = tmp_path / "tune.log"
    m.Params.TuneTimeLimit = 1
    m.Params.TuneOutput = 2
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    m.Params.LogFile = str(log)
    m.tune()
    text = log.read_text()
    settings = re.findall(r"^Tuning: setting (\d+) of (\d+): (.*)$", text, re.M)
    tried = int(re.search(r"^Tuning: (\d+) settings tried", text, re.M).group(1))
    assert 1 <= tried == len(settings) <= text.count("Time limit reached")
    assert all(rest.startswith("1 of 1 models unsolved") for *_, rest in settings)


def test_time_limit_zero(m):
    x = m.addVars(50, ub=1)
    m.addConstr(quicksum(x.values()) <= 10)
    m.setObjective(quicksum(x.values()), XRV.MAXIMIZE)
    m.setParam("TimeLimit", 0)
    m.optimize()
    assert m.Status == XRV.TIME_LIMIT
