"""XRVreadmodel: MPS and LP files, plain or gzipped, read through HiGHS into
a new model.  A small helper program prints what the library's store holds
after the read, so the tests check columns, rows, ranges, types, names and
the objective exactly, on files small enough to check by hand."""
import ctypes
import gzip
import math
import pathlib
import shutil
import subprocess

import pytest

from _capi import declare, new_env
from conftest import LIBRARY_PATH

ROOT = pathlib.Path(__file__).resolve().parents[2]
INSTANCES = ROOT / "tests" / "data" / "instances"

SMALL_MPS = """\
NAME          SMALL
OBJSENSE
    MAX
ROWS
 N  obj
 L  c1
 G  c2
 E  c3
 L  r4
COLUMNS
    x         obj       1.0          c1        1.0
    x         c2        1.0          r4        1.0
    MARKER    'MARKER'  'INTORG'
    y         obj       2.0          c1        1.0
    y         c3        1.0
    MARKER    'MARKER'  'INTEND'
    z         obj       -1.0         c2        2.0
    z         r4        3.0
RHS
    RHS       obj       -5.0
    RHS       c1        4.0          c2        1.0
    RHS       c3        2.0          r4        6.0
RANGES
    RNG       r4        4.0
BOUNDS
 UP BND       x         3.0
 UP BND       y         10.0
 MI BND       z
ENDATA
"""

SMALL_LP = """\
Minimize
 obj: 2 x + 3 y + [ 2 x ^2 + 4 x * y + 6 y ^2 ] / 2
Subject To
 c1: x + y >= 1
Bounds
 0 <= x <= 4
 y free
End
"""


@pytest.fixture(scope="module")
def dump(tmp_path_factory):
    cxx = shutil.which("c++") or shutil.which("g++")
    if not cxx or not LIBRARY_PATH.exists():
        pytest.skip("no C++ compiler or library")
    exe = tmp_path_factory.mktemp("dump") / "store_dump"
    subprocess.run([cxx, "-std=c++20", "-O0", "-I", str(ROOT / "solverlib" / "include"),
                    "-I", str(ROOT / "solverlib" / "src"), str(pathlib.Path(__file__).with_name("store_dump.cpp")),
                    "-o", str(exe), str(LIBRARY_PATH), f"-Wl,-rpath,{LIBRARY_PATH.parent}"],
                   check=True)

    def run(path):
        out = subprocess.run([str(exe), str(path)], check=True, capture_output=True, text=True).stdout
        facts = {"var": [], "row": [], "q": []}
        for line in out.splitlines():
            key, _, rest = line.partition(" ")
            if key in facts:
                facts[key].append(rest.split(" "))
            else:
                facts[key] = rest
        return facts
    return run


def write(path, text, gz=False):
    if gz:
        with gzip.open(path, "wt") as f:
            f.write(text)
    else:
        path.write_text(text)
    return path


@pytest.mark.parametrize("gz", [False, True])
def test_small_mps(dump, tmp_path, gz):
    f = dump(write(tmp_path / ("small.mps.gz" if gz else "small.mps"), SMALL_MPS, gz))
    assert f["status"] == "0"
    assert f["name"] in ("SMALL", "small")     # the NAME section or the file name
    assert f["sense"] == "-1"
    assert float(f["objcon"]) == 5.0                    # RHS on the objective row is minus the constant
    vars_ = {v[0]: (float(v[1]), float(v[2]), float(v[3]), v[4]) for v in f["var"]}
    assert vars_["x"] == (0.0, 3.0, 1.0, "C")
    assert vars_["y"] == (0.0, 10.0, 2.0, "I")
    assert vars_["z"] == (-1e100, 1e100, -1.0, "C")
    # The range row r4 (6 - 4 <= x + 3 z <= 6) got its range column last.
    assert [v[0] for v in f["var"]] == ["x", "y", "z", "Rgr4"]
    assert vars_["Rgr4"] == (0.0, 4.0, 0.0, "C")
    rows = {r[0]: (r[1], float(r[2]), sorted(r[3:])) for r in f["row"]}
    assert rows["c1"] == ("<", 4.0, ["0:1", "1:1"])
    assert rows["c2"] == (">", 1.0, ["0:1", "2:2"])
    assert rows["c3"] == ("=", 2.0, ["1:1"])
    assert rows["r4"] == ("=", 2.0, ["0:1", "2:3", "3:-1"])
    assert f["visible"] == "4 4"                       # applied by the update


@pytest.mark.parametrize("gz", [False, True])
def test_lp_with_quadratic_objective(dump, tmp_path, gz):
    f = dump(write(tmp_path / ("q.lp.gz" if gz else "q.lp"), SMALL_LP, gz))
    assert f["status"] == "0", f.get("error")
    vars_ = {v[0]: (float(v[1]), float(v[2]), float(v[3])) for v in f["var"]}
    assert vars_ == {"x": (0.0, 4.0, 2.0), "y": (-1e100, 1e100, 3.0)}
    rows = {r[0]: (r[1], float(r[2])) for r in f["row"]}
    assert rows == {"c1": (">", 1.0)}
    # [2 x^2 + 4 xy + 6 y^2] / 2 is x^2 + 2 xy + 3 y^2 as library terms.
    idx = {v[0]: i for i, v in enumerate(f["var"])}
    terms = {(int(a), int(b)): float(c) for a, b, c in f["q"]}
    x, y = idx["x"], idx["y"]
    assert terms == {(x, x): 1.0, (min(x, y), max(x, y)): 2.0, (y, y): 3.0}


def test_afiro_shape(dump):
    f = dump(INSTANCES / "afiro.mps")
    assert f["status"] == "0"
    assert (len(f["var"]), len(f["row"])) == (32, 27)
    assert all(v[0] for v in f["var"]) and all(r[0] for r in f["row"])


@pytest.mark.parametrize("name, content, code", [
    ("model.txt", "x", 10012),          # unknown kind
    ("missing.mps", None, 10012),
    ("broken.mps", "ROWS\n Q c1\nCOLUMNS\n x c1 one\nENDATA\n", 10012),
])
def test_refusals(lib, tmp_path, name, content, code):
    capi = declare(lib)
    env = new_env(capi)
    try:
        path = tmp_path / name
        if content is not None:
            path.write_text(content)
        model = ctypes.c_void_p(1)
        assert capi.XRVreadmodel(env, str(path).encode(), ctypes.byref(model)) == code
        assert not model.value
        assert name in capi.XRVgeterrormsg(env).decode()
        empty = new_env(capi, start=False)
        assert capi.XRVreadmodel(empty, str(INSTANCES / "afiro.mps").encode(), ctypes.byref(model)) == 10003
        capi.XRVfreeenv(empty)
    finally:
        capi.XRVfreeenv(env)


def test_tunemodels_ranks_settings_and_restores_the_model(lib):
    capi = declare(lib)
    path = INSTANCES / "afiro.mps"
    env = new_env(capi)
    try:
        model = ctypes.c_void_p()
        assert capi.XRVreadmodel(env, str(path).encode(), ctypes.byref(model)) == 0
        arr = (ctypes.c_void_p * 1)(model)
        assert capi.XRVtunemodels(env, 1, arr) == 0
        count, status = ctypes.c_int(), ctypes.c_int()
        assert capi.XRVgetintattr(model, b"TuneResultCount", ctypes.byref(count)) == 0
        assert count.value >= 1  # the baseline at least
        # The trials leave no solution behind: the model is as it was.
        assert capi.XRVgetintattr(model, b"Status", ctypes.byref(status)) == 0
        assert status.value == 1
        capi.XRVfreemodel(model)
    finally:
        capi.XRVfreeenv(env)
