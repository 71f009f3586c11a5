"""Shared fixtures of the solver library's own tests (called through ctypes)."""
import ctypes
import importlib.util
import pathlib
import sysconfig

import pytest

# The library is installed beside the module, in .libs (found where the
# module would be imported from, without importing it).
_spec = importlib.util.find_spec("tavrixpy")
LIBRARY_PATH = ((pathlib.Path(_spec.origin).parent if _spec and _spec.origin
                 else pathlib.Path(sysconfig.get_paths()["platlib"]))
                / ".libs" / "libzuduroviv110.so")


@pytest.fixture(scope="session")
def lib():
    """The built solver library as a ctypes.CDLL."""
    if not LIBRARY_PATH.exists():
        pytest.fail(f"solver library not built: {LIBRARY_PATH} not found (run `make build`)")
    return ctypes.CDLL(str(LIBRARY_PATH))


@pytest.fixture(scope="session")
def clib(lib):
    """The library with every function typed from the header (a handle of
    its own, so that other tests' argtypes do not interfere)."""
    from capi import typed
    return typed(ctypes.CDLL(str(LIBRARY_PATH)))


@pytest.fixture
def xenv(clib):
    """A started environment with output off."""
    from capi import new_env
    env = new_env(clib)
    yield env
    clib.XRVfreeenv(env)


@pytest.fixture
def newmodel(clib, xenv):
    """Factory of models on `xenv`, freed after the test."""
    from capi import Model
    made = []

    def make(**params):
        m = Model(clib, xenv)
        for name, value in params.items():
            m.param(name, value)
        made.append(m)
        return m

    yield make
    for m in made:
        m.free()


@pytest.fixture(scope="session")
def attrs(clib):
    """For tests that read results: the attribute getters answer."""
    from capi import attributes_available, new_env
    env = new_env(clib)
    try:
        assert attributes_available(clib, env), "the attribute getters answer NOT_SUPPORTED"
    finally:
        clib.XRVfreeenv(env)
