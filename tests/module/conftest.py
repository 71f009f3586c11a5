"""Shared fixtures of the module tests."""
import os
import subprocess
import sys
import textwrap

import pytest

import tavrixpy


@pytest.fixture
def env():
    """A started environment that logs nothing."""
    e = tavrixpy.Env(params={"OutputFlag": 0})
    yield e
    e.dispose()


@pytest.fixture
def m(env):
    """A model on `env`, disposed after the test."""
    model = tavrixpy.Model(env=env)
    yield model
    model.dispose()


@pytest.fixture
def no_default_env():
    """Disposes of the default environment before and after the test."""
    tavrixpy.disposeDefaultEnv()
    yield
    tavrixpy.disposeDefaultEnv()


class Engine:
    """One engine for a behaviour.  HiGHS: models are routed as they are.
    SCIP: every model goes to SCIP through the routing's testing hook
    (TAVRIX_TEST_ENGINE=SCIP, docs/architecture.md), the model unchanged,
    so its solve takes the steps it takes on SCIP (a model changed to go
    there, by a quadratic row, would take others)."""

    def __init__(self, name):
        self.name = name

    @property
    def environ(self):
        """The environment variables that select the engine."""
        return {"TAVRIX_TEST_ENGINE": "SCIP"} if self.name == "SCIP" else {}

    def __repr__(self):
        return self.name


@pytest.fixture(params=["HiGHS", "SCIP"])
def engine(request, monkeypatch):
    """Each engine in turn (Engine): a behaviour tested on both.  Every
    model the test solves, in this process or in the interpreters it
    starts, goes to that engine."""
    e = Engine(request.param)
    monkeypatch.delenv("TAVRIX_TEST_ENGINE", raising=False)
    for name, value in e.environ.items():
        monkeypatch.setenv(name, value)
    return e


def solve_logged(m, tmp_path, **params):
    """Solves `m` with these parameters set and its log to a file; the
    log's text."""
    log = tmp_path / "solve.log"
    m.Params.OutputFlag, m.Params.LogToConsole, m.Params.LogFile = 1, 0, str(log)
    for name, value in params.items():
        m.setParam(name, value)
    m.optimize()
    return log.read_text()


def log_solve(m, on_line=None):
    """Solves `m` with its log going to the callback only; `on_line(model,
    line)` sees each line as it comes (it may call terminate()).  Returns
    the log's lines."""
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    lines = []

    def cb(model, where):
        if where == tavrixpy.XRV.Callback.MESSAGE:
            lines.append(model.cbGet(tavrixpy.XRV.Callback.MSG_STRING))
            if on_line is not None:
                on_line(model, lines[-1])

    m.optimize(cb)
    return lines


def _child_env(env):
    full_env = dict(os.environ)
    full_env.pop("TAVRIXPY_ALLOW_DEFAULTENV", None)
    if env:
        full_env.update(env)
    return full_env


def run_python(code, env=None, args=()):
    """Runs `code` in a fresh interpreter; returns the CompletedProcess."""
    return subprocess.run([sys.executable, *args, "-c", textwrap.dedent(code)], capture_output=True,
                          text=True, env=_child_env(env), timeout=120)


def start_python(code, env=None):
    """Starts `code` in a fresh interpreter, its output piped as text;
    returns the Popen."""
    return subprocess.Popen([sys.executable, "-c", textwrap.dedent(code)], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=_child_env(env))
