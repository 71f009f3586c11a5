"""Env: life cycle, representation, messages, communication statistics and
tuning environments."""
import gc

import pytest

import tavrixpy
from tavrixpy import Env, TavrixError


def test_env_starts_and_disposes():
    e = Env(params={"OutputFlag": 0})
    assert (e._user, e._empty, e._default) == (True, False, False)
    assert repr(e) == "<tavrixpy.Env, Parameter changes: OutputFlag=0>"
    e.dispose()
    assert e._cenv is None
    assert repr(e) == "<tavrixpy.Env, invalid or closed state>"
    e.dispose()                                          # a second dispose does nothing
    e.close()


def test_plain_env_has_no_changes(capsys):
    e = Env()
    try:
        assert repr(e) == "<tavrixpy.Env, No parameter changes>"
    finally:
        e.dispose()


def test_empty_env_messages_and_start(capsys):
    e = Env(empty=True)
    assert e._empty is True
    e._message("hello")
    assert capsys.readouterr().out == "hello\n"        # OutputFlag 1: printed directly
    e.setParam("OutputFlag", 0)
    e._message("quiet")
    assert capsys.readouterr().out == ""
    e.setParam("OutputFlag", 1)
    assert e.start() is e and e._empty is False
    e._message("through the log")
    assert capsys.readouterr().out == "through the log\n"   # via the log trampoline
    e.dispose()


def test_params_applied_before_start_and_errors_propagate():
    with pytest.raises(TavrixError) as err:
        Env(params={"OutputFlag": 0, "NoSuchParameter": 1})
    assert err.value.errno == 0 and str(err.value) == "Unknown parameter 'NoSuchParameter'"

    class Items:
        def items(self):
            return [("outputflag", 0), ("Threads", 2)]
    e = Env(params=Items())
    try:
        assert e.getParam("Threads") == 2 and e.getParam("OutputFlag") == 0
    finally:
        e.dispose()


def test_bad_logfilename_raises_and_env_is_released():
    with pytest.raises(AttributeError):
        Env(logfilename=None)
    gc.collect()


def test_wrapping_env_never_frees(env):
    w = Env(cenv=env._cenv)
    assert w._cenv is env._cenv and w._user is False and w._empty is False
    w.dispose()
    w.close()
    assert w._cenv is env._cenv
    assert env.getParam("OutputFlag") == 0              # still alive


def test_context_manager_disposes_also_on_error():
    with Env(params={"OutputFlag": 0}) as e:
        assert e._cenv is not None
    assert e._cenv is None
    with pytest.raises(KeyError):
        with Env(params={"OutputFlag": 0}) as e2:
            raise KeyError("x")
    assert e2._cenv is None


def test_isdefault_with_empty_never_becomes_default(capsys):
    e = Env(isDefault=True, empty=True)
    e.start()
    assert e._default is False
    e.dispose()
    assert "Freeing default" not in capsys.readouterr().out


def test_commstats(env):
    stats = env._getCommStats()
    assert list(stats) == ["recvtime", "recvbytes", "recvmsgs", "sendtime", "sendbytes", "sendmsgs"]
    assert all(type(v) is float and v == 0.0 for v in stats.values())


def test_tune_envs(env):
    with pytest.raises(TavrixError) as e:
        env.getTuneEnv(-1)
    assert e.value.errno == -1 and str(e.value) == "Environment number must be non-negative"
    assert env.getTuneEnv(64) is None                    # the library has no such environment
    with pytest.raises(OverflowError):
        env.getTuneEnv(2 ** 40)
    t0 = env.getTuneEnv(0.9)                             # a float is truncated
    t1 = env.getTuneEnv(1)
    assert isinstance(t0, Env) and t0._user is False
    t1.setParam("Method", 1)
    assert t1.getParam("Method") == 1 and env.getParam("Method") == -1
    again = env.getTuneEnv(1)
    assert again._cenv is not t1._cenv and again.getParam("Method") == 1
    assert env.discardTuneEnvs() is None
    # A discarded tuning environment is never reached again.
    for tune in (t0, t1, again):
        with pytest.raises(TavrixError):
            tune.getParam("Method")
        with pytest.raises(TavrixError):
            tune.setParam("Method", 0)
    # New ones can be had after the discard.
    assert env.getTuneEnv(0).getParam("Method") == -1


def test_tune_envs_released_with_their_owner():
    owner = Env(params={"OutputFlag": 0})
    t = owner.getTuneEnv(0)
    owner.dispose()
    with pytest.raises(TavrixError):
        t.getParam("Threads")


def small_lp(env):
    m = tavrixpy.Model("m", env)
    x = m.addVar(ub=4)
    y = m.addVar(ub=3)
    m.addConstr(x + 2 * y <= 8)
    m.setObjective(x + y, tavrixpy.XRV.MAXIMIZE)
    return m


def test_tunemodels_keeps_settings_on_the_models(env):
    m = small_lp(env)
    m.setParam("TimeLimit", 100)
    env.tuneModels([m])
    assert m.TuneResultCount >= 1
    # Parameters and solution state are those from before the tuning run.
    assert m.Params.TimeLimit == 100 and m.Status == tavrixpy.XRV.LOADED
    m.optimize()
    assert m.ObjVal == pytest.approx(6.0)
    with pytest.raises(TavrixError):
        env.tuneModels([])                               # a count of 0 reaches the library
    with pytest.raises(TypeError):
        env.tuneModels(5)
    with pytest.raises(AttributeError):
        env.tuneModels([object()])
    m.dispose()


def test_tunemodels_sizes_from_a_snapshot(env):
    m = small_lp(env)

    class Lying(list):
        def __len__(self):
            return 1000                                  # more than it yields

    class Growing:
        def __len__(self):
            return 1

        def __iter__(self):
            return iter([m] * 50)                         # more than its length
    env.tuneModels(Lying([m]))                              # one model tuned
    with pytest.raises(TavrixError) as e:
        env.tuneModels(Growing())                           # all fifty passed on, no overflow
    assert e.value.errno == tavrixpy.XRV.ERROR_DUPLICATES
    m.dispose()


@pytest.mark.parametrize("call", [
    lambda e: e.getParam("Threads"),
    lambda e: e.setParam("Threads", 1),
    lambda e: e.resetParams(),
    lambda e: e.readParams("x.prm"),
    lambda e: e.writeParams("x.prm"),
    lambda e: e._paramlist("*"),
    lambda e: e._getParamInfo("Threads"),
    lambda e: e._getCommStats(),
    lambda e: e.getTuneEnv(0),
    lambda e: e.discardTuneEnvs(),
    lambda e: e.tuneModels([]),
])
def test_calls_on_a_disposed_env_raise(call, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    e = Env(params={"OutputFlag": 0})
    e.dispose()
    with pytest.raises(TavrixError) as err:
        call(e)
    assert err.value.errno == -1 and str(err.value) == "Invalid Environment"
    assert not (tmp_path / "x.prm").exists()


def test_env_made_without_constructor_is_refused():
    e = Env.__new__(Env)
    assert e._cenv is None
    with pytest.raises(TavrixError):
        e.getParam("Threads")
    with pytest.raises(TavrixError) as err:
        e.start()
    assert str(err.value) == "Failed to create environment"
