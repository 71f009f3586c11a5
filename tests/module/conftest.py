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


def run_python(code, env=None, args=()):
    """Runs `code` in a fresh interpreter; returns the CompletedProcess."""
    full_env = dict(os.environ)
    full_env.pop("TAVRIXPY_ALLOW_DEFAULTENV", None)
    if env:
        full_env.update(env)
    return subprocess.run([sys.executable, *args, "-c", textwrap.dedent(code)], capture_output=True,
                          text=True, env=full_env, timeout=120)
