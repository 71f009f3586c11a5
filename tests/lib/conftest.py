"""Shared fixtures of the solver library's own tests (called through ctypes)."""
import ctypes
import pathlib
import sysconfig

import pytest

# The library is installed beside the module, in .libs under site-packages.
LIBRARY_PATH = (pathlib.Path(sysconfig.get_paths()["platlib"]) / ".libs"
                / "libzuduroviv110.so")


@pytest.fixture(scope="session")
def lib():
    """The built solver library as a ctypes.CDLL; skips when not built."""
    if not LIBRARY_PATH.exists():
        pytest.skip(f"solver library not built: {LIBRARY_PATH} not found")
    return ctypes.CDLL(str(LIBRARY_PATH))
