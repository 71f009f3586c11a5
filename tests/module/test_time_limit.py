"""TimeLimit is kept on the library's own clock, from the start of optimize.
The engine's clock leaves out parts of its work, and after a stop the engine
spends time that grows with the square of its current dive's depth; on MIPs
with unbounded integers, which it dives into without end, limits of 20 s
became 32 s to 96 s.  The library stops such a dive early enough.  The
searches here never end on their own: what is checked is that the limit
ends them, and says so."""
import re

from tavrixpy import XRV

from random_models import build_model, random_mip


def test_time_limit_holds_on_a_mip_with_unbounded_integers_highs(env):
    # A few columns, unbounded integers: the search never ends on its own
    # (before: 5.4 s for a limit of 4 s, 96 s for 20 s).
    m = build_model(env, random_mip(5014))
    m.Params.TimeLimit = 4
    m.optimize()
    assert m.Status == XRV.TIME_LIMIT


def test_time_limit_holds_in_scip(env):
    m = build_model(env, random_mip(7377))
    z = m.addVar(lb=-1, ub=1)
    m.addConstr(z * z <= 1)      # a quadratic row: the model goes to SCIP
    m.Params.TimeLimit = 2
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
