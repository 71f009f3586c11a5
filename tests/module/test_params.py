"""Parameter access: name matching, ParamInfo, setting with the DEFAULT rule
and the type conversions, files, the parameter object and the change list."""
import math

import pytest

import tavrixpy
from tavrixpy import Env, ParamClass, TavrixError, XRV


def test_paramlist(env):
    names = env._paramlist("*")
    assert all(type(n) is str for n in names)
    assert len(names) == 177 and names[0] == "BarIterLimit" and "Threads" in names
    assert env._paramlist(5) == [] and env._paramlist(None) == []
    assert env._paramlist("threads") == ["threads"]             # exact: the caller's spelling
    assert env._paramlist("heur*") == ["Heuristics"]
    assert env._paramlist("TIME?IMIT") == ["TimeLimit"]
    assert env._paramlist("Tune[MT]*") == ["TuneMetric", "TuneTimeLimit", "TuneTrials", "TuneTargetMIPGap",
                                          "TuneTargetTime"]
    assert env._paramlist("nomatch*") == []


def test_paraminfo(env):
    assert env._getParamInfo("Threads") == ("Threads", int, 0, 0, 1024, 0, 0)
    info = env._getParamInfo("timelimit")
    assert info[0] == "timelimit" and info[1] is float
    assert info[2] == math.inf and info[4] == math.inf and info[5] == math.inf and info[3] == 0.0
    assert env._getParamInfo("Cutoff")[3] == -math.inf
    name, typ, cur, lo, hi, default, flags = env._getParamInfo("LogFile")
    assert (typ, cur, lo, hi, default) == (str, "", "", "", "") and flags & 16
    assert env._getParamInfo("ServerPassword")[6] & 32
    assert env._getParamInfo("Time*") is None and env._getParamInfo("nope") is None
    assert env._getParamInfo("Threads") is not env._getParamInfo("Threads")


def test_infinity_threshold_follows_xrv(env, monkeypatch):
    env.setParam("TimeLimit", 5e30)
    assert env.getParam("TimeLimit") == 5e30
    monkeypatch.setattr(XRV, "INFINITY", 1e30)
    assert env.getParam("TimeLimit") == math.inf


@pytest.mark.parametrize("value, expected", [
    (60, 60.0), (2.5, 2.5), (True, 1.0), ("default", math.inf), ("DeFaUlT", math.inf),
    (math.inf, math.inf), (1e100, math.inf),
])
def test_set_double(env, value, expected):
    env.setParam("TimeLimit", 10)
    env.setParam("TimeLimit", value)
    assert env.getParam("TimeLimit") == expected


@pytest.mark.parametrize("value, exc, msg", [
    ("4", TypeError, "an integer is required"),
    (None, TypeError, "an integer is required"),
    (2 ** 40, OverflowError, "value too large to convert to int"),
])
def test_set_int_conversion_errors(env, value, exc, msg):
    with pytest.raises(exc) as e:
        env.setParam("Threads", value)
    assert str(e.value) == msg
    assert env.getParam("Threads") == 0


def test_set_int_truncates_and_library_refusals(env):
    env.setParam("Threads", 4.7)
    assert env.getParam("Threads") == 4
    env.setParam("Threads", "Default")
    assert env.getParam("Threads") == 0
    with pytest.raises(TavrixError) as e:
        env.setParam("Threads", 5000)
    assert e.value.errno == XRV.ERROR_VALUE_OUT_OF_RANGE and "Threads" in str(e.value)
    with pytest.raises(TypeError):
        env.setParam("TimeLimit", "ten")


@pytest.mark.parametrize("name, value, given, limit", [
    ("BestObjStop", -1e300, "-1e+300", "minimum is -1e+100"),
    ("BestObjStop", 1e300, "1e+300", "maximum is 1e+100"),
    ("TimeLimit", -math.inf, "-inf", "minimum is 0"),
    ("TimeLimit", -1e-300, "-1e-300", "minimum is 0"),
    ("Heuristics", 1.0000001, "1.0000001", "maximum is 1"),
    ("Heuristics", 1 + 2 ** -52, "1.0000000000000002", "maximum is 1"),
    ("Threads", 5000, "5000", "maximum is 1024"),
])
def test_a_refused_value_is_named_as_given(env, name, value, given, limit):
    """The error names the value the caller gave (never the library's
    infinity it stands for, nor a rounding that equals the limit) and the
    limit it breaks; the parameter keeps its value."""
    before = env.getParam(name)
    with pytest.raises(TavrixError) as e:
        env.setParam(name, value)
    assert (e.value.errno, e.value.message) == (
        XRV.ERROR_VALUE_OUT_OF_RANGE, f"Unable to set parameter {name} to value {given} ({limit})")
    assert env.getParam(name) == before


def test_set_string(env, tmp_path):
    env.setParam("ResultFile", "a" * 511)
    assert env.getParam("ResultFile") == "a" * 511
    env.setParam("ResultFile", b"bytes.sol")
    assert env.getParam("ResultFile") == "bytes.sol"
    env.setParam("ResultFile", "default")                # never the text "default"
    assert env.getParam("ResultFile") == ""
    with pytest.raises(AttributeError):
        env.setParam("ResultFile", 5)


def test_patterns(env):
    env.setParam("heur*", 0.5)
    assert env.getParam("Heuristics") == 0.5
    with pytest.raises(TavrixError) as e:
        env.setParam("Pool*", 1)
    assert e.value.errno == 0
    assert str(e.value) == "Multiple matching parameters: ['PoolSearchMode', 'PoolSolutions', 'PoolGap', 'PoolGapAbs']"
    with pytest.raises(TavrixError) as e:
        env.setParam("Nothing*", 1)
    assert str(e.value) == "Unknown parameter 'Nothing*'"
    with pytest.raises(TavrixError) as e:
        env.getParam("Time*")
    assert e.value.errno == 0 and str(e.value) == "Unknown parameter 'Time*'"


def test_reset(env):
    env.setParam("Threads", 3)
    env.resetParams()
    assert env.getParam("Threads") == 0 and env.getParam("OutputFlag") == 1


def test_files_round_trip(env, tmp_path, capsys):
    env.setParam("Threads", 3)
    env.setParam("MIPGap", 0.02)
    env.setParam("ServerPassword", "very-secret")
    path = tmp_path / "p.prm"
    env.setParam("OutputFlag", 1)
    env.writeParams(str(path))
    assert capsys.readouterr().out.endswith("Wrote non-default parameter settings to file " + str(path) + "\n")
    assert "very-secret" not in path.read_text()
    other = Env(params={"OutputFlag": 0})
    try:
        other.readParams(str(path))
        assert other.getParam("Threads") == 3 and other.getParam("MIPGap") == 0.02
        assert other.getParam("ServerPassword") == ""
        with pytest.raises(TavrixError) as e:
            other.readParams(str(tmp_path / "missing.prm"))
        assert e.value.errno == XRV.ERROR_FILE_READ and "missing.prm" in str(e.value)
        with pytest.raises(TavrixError) as e:
            other.writeParams(str(tmp_path / "no" / "dir.prm"))
        assert e.value.errno == XRV.ERROR_FILE_WRITE
    finally:
        other.dispose()


def test_change_list(env):
    p = ParamClass(env)
    assert p._getChangeList() == "Parameter changes: OutputFlag=0"
    env.setParam("OutputFlag", 1)
    assert repr(p) == "<tavrixpy.ParamClass: No parameter changes>"
    env.setParam("TimeLimit", 60)
    env.setParam("Threads", 4)
    env.setParam("ServerPassword", "pw")                 # opaque: never its value
    env.setParam("ObjNumber", 2)                         # silent: never listed
    env.setParam("MIPGap", 1e-5)
    expected = ("Parameter changes: TimeLimit=60.0, MIPGap=1e-05, ServerPassword=(user-defined), "
                "Threads=4")
    assert p._getChangeList() == expected
    assert repr(env) == "<tavrixpy.Env, " + expected + ">"
    env.setParam("TimeLimit", 1e100)
    assert "TimeLimit" not in p._getChangeList()


def test_param_object(env):
    p = ParamClass(env)
    assert vars(p) == {"_ParamClass__env": env}
    p.TimeLimit = 60
    assert p.TimeLimit == 60.0 and p.timelimit == 60.0
    p.TimeLimit = "DEFAULT"
    assert p.TimeLimit == math.inf
    setattr(p, "Heur*", 0.25)
    assert env.getParam("Heuristics") == 0.25
    with pytest.raises(AttributeError) as e:
        getattr(p, "Time*")
    assert str(e.value) == "No parameter named 'Time*'"
    assert not hasattr(p, "NoSuch") and getattr(p, "NoSuch", 7) == 7
    with pytest.raises(TavrixError):
        p.NoSuch = 1
    p._note = "x"
    assert p._note == "x" and vars(p)["_note"] == "x"
    with pytest.raises(IndexError):
        setattr(p, "", 1)
    d = dir(p)
    assert d == sorted(set(d))
    for name in ["_getChangeList", "_ParamClass__env", "__class__", "Threads", "TimeLimit", "_note"]:
        assert d.count(name) == 1


def test_disposed_model_params_do_not_reach_freed_memory(env):
    m = tavrixpy.Model("m", env)
    params = m.Params
    m.dispose()
    with pytest.raises(TavrixError):
        params.Threads
    with pytest.raises(TavrixError):
        params.Threads = 2


def test_param_object_without_constructor(env):
    import copy
    p = ParamClass.__new__(ParamClass)
    with pytest.raises(AttributeError):
        p.Threads
    q = copy.copy(ParamClass(env))
    assert q.Threads == 0 and vars(q) == {"_ParamClass__env": env}
