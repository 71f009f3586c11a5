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
    """One engine for a behaviour: `route(m)` makes the model `m` one that
    engine solves.  HiGHS takes a model as it is; SCIP gets a convex
    quadratic row z^2 <= 1 on a column z in [-1, 1] of its own, which
    changes no answer (z = 0 meets it)."""

    def __init__(self, name):
        self.name = name

    def route(self, m):
        if self.name == "SCIP":
            z = m.addVar(lb=-1, ub=1)
            m.addConstr(z * z <= 1)

    def __repr__(self):
        return self.name


@pytest.fixture(params=["HiGHS", "SCIP"])
def engine(request):
    """Each engine in turn (Engine): a behaviour tested on both."""
    return Engine(request.param)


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
