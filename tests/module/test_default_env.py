"""The default environment, the TAVRIXPY_ALLOW_DEFAULTENV rule, the exit hook
and the module-level functions."""
import math
import os
import pathlib

import pytest

import tavrixpy
from tavrixpy import Model, TavrixError, XRV, tavrix
from conftest import run_python

AFIRO = pathlib.Path(__file__).resolve().parents[1] / "data" / "instances" / "afiro.mps"


@pytest.mark.parametrize("value", [None, "1", " 1 ", "+1"])
def test_allowed_values(value, no_default_env, monkeypatch):
    if value is None:
        monkeypatch.delenv("TAVRIXPY_ALLOW_DEFAULTENV", raising=False)
    else:
        monkeypatch.setenv("TAVRIXPY_ALLOW_DEFAULTENV", value)
    d = tavrix._getdefaultenv()
    assert d is tavrix._getdefaultenv() and d._default is True and d._user is True
    assert d.getParam("LogFile") == ""


def test_forbidden(no_default_env, monkeypatch):
    monkeypatch.setenv("TAVRIXPY_ALLOW_DEFAULTENV", "0")
    for _ in range(2):
        with pytest.raises(TavrixError) as e:
            tavrix._getdefaultenv()
        assert e.value.errno == 0
        assert str(e.value) == "Tried to start the default environment, but TAVRIXPY_ALLOW_DEFAULTENV=0 is set"
    assert tavrix._defaultenv is None
    for f in (lambda: tavrixpy.setParam("Threads", 1), lambda: tavrixpy.getParamInfo("Threads"),
              lambda: tavrixpy.paramHelp()):
        with pytest.raises(TavrixError):
            f()


@pytest.mark.parametrize("value", ["2", "yes", "1.0", "", " 2 "])
def test_invalid_values(value, no_default_env, monkeypatch):
    monkeypatch.setenv("TAVRIXPY_ALLOW_DEFAULTENV", value)
    with pytest.raises(TavrixError) as e:
        tavrix._getdefaultenv()
    assert str(e.value) == ("Tried to start the default environment, but TAVRIXPY_ALLOW_DEFAULTENV is set "
                            "to an invalid value '" + value + "'. It must be either 0 or 1.")
    assert tavrix._getdefaultenv(create=False) is None       # never reads the variable


def test_variable_read_only_at_creation(no_default_env, monkeypatch):
    monkeypatch.delenv("TAVRIXPY_ALLOW_DEFAULTENV", raising=False)
    d = tavrix._getdefaultenv()
    monkeypatch.setenv("TAVRIXPY_ALLOW_DEFAULTENV", "0")
    assert tavrix._getdefaultenv() is d
    tavrixpy.disposeDefaultEnv()
    with pytest.raises(TavrixError):
        tavrix._getdefaultenv()


def test_dispose_default_writes_its_line(no_default_env, capsys):
    d = tavrix._getdefaultenv()
    capsys.readouterr()
    tavrixpy.disposeDefaultEnv()
    assert capsys.readouterr().out == "Freeing default Tavrix environment\n"
    assert d._cenv is None and tavrix._defaultenv is None
    tavrixpy.disposeDefaultEnv()                               # nothing left: nothing happens
    assert capsys.readouterr().out == ""


def test_library_queries():
    v = tavrix.version()
    assert v == (11, 0, 1) and all(type(x) is int for x in v)
    assert isinstance(tavrix.platform(), str) and tavrix._iscontainer() == 0


def test_help_texts(capsys):
    tavrixpy.help()
    out = capsys.readouterr().out
    assert out.startswith("\n  Tavrix shell.  Available top-level commands are:\n")
    assert out.endswith("    help(XRV.param) : Tavrix parameters\n  \n")
    assert len(out.split("\n")) == 26
    tavrixpy.help(tavrixpy.setParam)
    assert capsys.readouterr().out == tavrixpy.setParam.__doc__ + "\n"
    tavrixpy.help(tavrixpy.help)
    assert capsys.readouterr().out == "None\n"
    for f in ("paramHelp", "system", "read", "models", "disposeDefaultEnv", "getParamInfo", "setParam",
              "resetParams", "readParams", "writeParams"):
        doc = getattr(tavrixpy, f).__doc__
        assert doc.startswith("ROUTINE:") and "PURPOSE:" in doc and "ARGUMENTS:" in doc, f


def test_param_help(capsys, no_default_env):
    tavrixpy.paramHelp("NodeLimit")
    text = capsys.readouterr().out
    assert text.startswith("\n  PARAMETER NAME:\n    NodeLimit\n\n  TYPE:\n    Double\n")
    tavrixpy.paramHelp("NodeL*")
    assert capsys.readouterr().out == text
    tavrixpy.paramHelp("Pool*")
    assert capsys.readouterr().out == ("Matching parameters: ['PoolSearchMode', 'PoolSolutions', "
                                       "'PoolGap', 'PoolGapAbs']\n")
    for name in ("DistributedMIPJobs", "nodelimit", "NoSuch*"):
        with pytest.raises(TavrixError) as e:
            tavrixpy.paramHelp(name)
        assert e.value.errno == 0 and str(e.value) == "No help found for parameter " + name
    tavrixpy.disposeDefaultEnv()
    capsys.readouterr()
    tavrixpy.paramHelp()
    assert capsys.readouterr().out.startswith(tavrixpy.ParamConstClass.__doc__)
    assert tavrix._defaultenv is not None                      # created first


def test_every_parameter_with_a_help_row(capsys, env):
    names = env._paramlist("*")
    missing = []
    for n in names:
        try:
            tavrixpy.paramHelp(n)
        except TavrixError:
            missing.append(n)
    assert sorted(missing) == ["CloudHost", "DistributedMIPJobs", "JobID"]
    assert capsys.readouterr().out.count("PARAMETER NAME:") == 174


def test_system_and_models_warn(capsys, tmp_path):
    with pytest.warns(DeprecationWarning, match=r"tavrixpy.system\(\) is deprecated, use os.system\(\) instead"):
        assert tavrixpy.system("exit 3") is None
    with pytest.warns(DeprecationWarning, match="The models\\(\\) function is deprecated"):
        tavrixpy.models()


def test_module_parameter_functions(no_default_env, tmp_path):
    info = tavrixpy.getParamInfo("TimeLimit")
    assert info == ("TimeLimit", float, math.inf, 0.0, math.inf, math.inf)
    with pytest.raises(TavrixError):
        tavrixpy.getParamInfo("Time*")
    tavrixpy.setParam("Threads", 2)
    assert tavrix._getdefaultenv().getParam("Threads") == 2
    path = tmp_path / "d.prm"
    tavrixpy.writeParams(str(path))
    tavrixpy.resetParams()
    assert tavrix._getdefaultenv().getParam("Threads") == 0
    tavrixpy.readParams(str(path))
    assert tavrix._getdefaultenv().getParam("Threads") == 2


def test_read(no_default_env, env, capsys, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(TavrixError) as e:
        tavrixpy.read("nothing*.mps")
    assert str(e.value) == "Unable to read model"
    assert capsys.readouterr().out == "No file matching 'nothing*.mps' found\n"
    assert tavrix._defaultenv is None                          # no default environment for that
    with pytest.raises(TavrixError) as e:
        tavrixpy.read(str(tmp_path / "missing.mps"), env)
    assert e.value.errno == 0 and "missing.mps" in str(e.value)
    if AFIRO.exists():
        (tmp_path / "afiro.mps").write_bytes(AFIRO.read_bytes())
        m = tavrixpy.read("afi?o.mps", env)
        assert isinstance(m, tavrixpy.Model) and m._cmodel is not None and m._uenv is env
        m.dispose()


MAIN_MODELS = """
    import tavrixpy
    from tavrixpy import tavrix
    tavrixpy.setParam("OutputFlag", 0)
    b = tavrixpy.Model("b")
    a = tavrixpy.Model("a")
    alias = a
    hidden = [tavrixpy.Model("hidden")]
    gone = tavrixpy.Model("gone"); gone.dispose()
    print([n for n, _ in tavrix._getmodels()])
"""


def test_models_of_the_main_module():
    r = run_python(MAIN_MODELS + """
    tavrixpy.setParam("Threads", 3)
    print(a._env.getParam("Threads"), b._env.getParam("Threads"), hidden[0]._env.getParam("Threads"))
    own = tavrixpy.Env(params={"OutputFlag": 0})
    own.setParam("Threads", 5)
    print(a._env.getParam("Threads"))
    a._env.setParam("Threads", 6)                 # a model's own environment pushes nothing
    print(b._env.getParam("Threads"))
    tavrixpy.resetParams()
    print(a._env.getParam("Threads"), b._env.getParam("Threads"))
    """)
    assert r.returncode == 0, r.stderr
    lines = [l for l in r.stdout.split("\n") if l and not l.startswith("Reset all")]
    assert lines == ["['a', 'alias', 'b']", "3 3 0", "3", "3", "0 0"]


def test_exit_hook_closes_main_models_and_writes_nothing(tmp_path):
    log = tmp_path / "run.log"
    # Exit hooks run in reverse order: one registered before the import runs
    # after the module's own, one registered after it runs before.
    r = run_python("""
    import atexit
    atexit.register(lambda: print("after hook:", a._cmodel, hidden[0]._cmodel is not None,
                                  tavrix._exiting, tavrix._defaultenv))
    """ + MAIN_MODELS + f"""
    tavrixpy.setParam("LogFile", {str(log)!r})
    atexit.register(lambda: print("before hook:", a._cmodel is not None))
    """)
    assert r.returncode == 0, r.stderr
    assert "before hook: True" in r.stdout
    assert "after hook: None True True None" in r.stdout
    assert "Freeing default" not in log.read_text()


def test_exit_without_default_env_closes_nothing():
    r = run_python("""
        import atexit
        atexit.register(lambda: print(m._cmodel is not None, tavrix._exiting))
        import tavrixpy
        from tavrixpy import tavrix
        e = tavrixpy.Env(params={"OutputFlag": 0})
        m = tavrixpy.Model("m", e)
    """)
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "True True"


def test_interactive_reset_keeps_the_models_log_file(tmp_path):
    import subprocess, sys, textwrap
    code = textwrap.dedent("""
        import tavrixpy, os
        from tavrixpy import tavrix
        early = tavrix._getdefaultenv()
        tavrix.interactive()
        print(repr(early.getParam("LogFile")))        # an existing one keeps its file
        tavrixpy.disposeDefaultEnv()
        d = tavrix._getdefaultenv()
        m = tavrixpy.Model("m")
        tavrixpy.setParam("Threads", 2)
        tavrixpy.resetParams()
        print(d.getParam("LogFile"), m._env.getParam("LogFile"), m._env.getParam("Threads"))
        print(os.path.exists("tavrix.log"))
    """)
    env = dict(os.environ)
    env.pop("TAVRIXPY_ALLOW_DEFAULTENV", None)
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, cwd=tmp_path, env=env,
                       timeout=120)
    assert r.returncode == 0, r.stderr
    lines = r.stdout.strip().split("\n")
    assert lines[0] == "''" and lines[-2:] == ["tavrix.log tavrix.log 0", "True"]
    assert "Reset all parameters" in (tmp_path / "tavrix.log").read_text()


def test_model_outlives_the_default_environment():
    tavrixpy.disposeDefaultEnv()
    tavrixpy.setParam("OutputFlag", 0)
    m = Model("d")
    x = m.addVar(ub=2)
    m.setObjective(x, XRV.MAXIMIZE)
    tavrixpy.disposeDefaultEnv()
    m.optimize()
    assert m.ObjVal == pytest.approx(2.0)
    assert m.Params.OutputFlag == 0
    m.dispose()
