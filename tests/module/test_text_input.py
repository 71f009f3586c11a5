"""Texts that cannot be handed on whole are refused where they enter: names
that are not UTF-8, and any text with an embedded NUL (the library takes C
strings, which would end at it).  A per-variable list of the wrong length
says what is wrong."""
import os

import numpy as np
import pytest

import tavrixpy as tx
from tavrixpy import XRV, TavrixError


@pytest.mark.parametrize("add", [
    lambda m: m.addVar(name=b"\xff"),
    lambda m: m.addVar(name=b"a\xc3("),
    lambda m: m.addConstr(m.addVar() >= 1, name=b"\xed\xa0\x80"),   # a surrogate
])
def test_names_that_are_not_utf8_are_refused(env, add):
    m = tx.Model(env=env)
    with pytest.raises(TavrixError, match="not valid UTF-8") as info:
        add(m)
    assert info.value.errno == XRV.ERROR_INVALID_ARGUMENT
    m.update()
    # Nothing unreadable went in: every name reads back.
    assert all(isinstance(v.VarName, str) for v in m.getVars())
    repr(m.getVars()), repr(m.getConstrs())


@pytest.mark.parametrize("call", [
    lambda m: m.getVarByName("a\0zzz"),
    lambda m: m.getConstrByName("c\0"),
    lambda m: m.addVar(name="a\0b"),
    lambda m: m.addVars(2, name=["a\0b", "c"]),
    lambda m: m.addVars(2, name="x\0"),
    lambda m: m.addConstr(m.getVars()[0] >= 0, name="c\0d"),
    lambda m: m.setParam("LogFile", "a\0b"),
    lambda m: m.getAttr("VarName\0x", m.getVars()),
    lambda m: m.write("out\0.lp"),
    lambda m: tx.Model(name="q\0r"),
    lambda m: tx.read("model\0.mps"),
    lambda m: m.addMVar(2, name="a\0b"),
    lambda m: m.addMVar((1, 2), name=[["a", "b\0"]]),
    lambda m: m.addMVar(2, name=np.array(["a\0", "b"], dtype=object)),
    lambda m: m.addMConstr(np.ones((1, 1)), tx.MVar.fromlist(m.getVars()), "<", [1.0], name="r\0s"),
    lambda m: m.addMConstr(np.ones((1, 1)), tx.MVar.fromlist(m.getVars()), "<", [1.0], name=["r\0"]),
])
def test_embedded_nul_is_refused(env, tmp_path, monkeypatch, call):
    monkeypatch.chdir(tmp_path)
    m = tx.Model(env=env)
    x = m.addVar(name="a")
    m.addConstr(x <= 1, name="c")
    m.update()
    with pytest.raises(ValueError, match="embedded null byte"):
        call(m)
    m.update()
    assert [v.VarName for v in m.getVars()] == ["a"]
    assert [c.ConstrName for c in m.getConstrs()] == ["c"]
    assert os.listdir(tmp_path) == []      # no file "a", "out" or "model"


@pytest.mark.parametrize("kwargs, key", [
    ({"lb": [1, 2]}, "lb"),
    ({"ub": [1, 2, 3, 4]}, "ub"),
    ({"obj": []}, "obj"),
    ({"vtype": ["C", "I"]}, "vtype"),
    ({"name": ["a", "b"]}, "name"),
])
def test_addvars_list_of_wrong_length(env, kwargs, key):
    m = tx.Model(env=env)
    with pytest.raises(AssertionError, match=f"'{key}' has \\d+ entries, one per variable \\(3\\)"):
        m.addVars(3, **kwargs)
    m.update()
    assert m.NumVars == 0


def _texts(m, tmp_path):
    """What a refused file could have changed."""
    m.update()
    return ([v.VarName for v in m.getVars()], [c.ConstrName for c in m.getConstrs()],
            m.getAttr("Start", m.getVars()), m.getAttr("VTag", m.getVars()),
            m.Params.LogFile, m.Params.ResultFile, sorted(os.listdir(tmp_path)))


@pytest.mark.parametrize("name, data", [
    ("n.prm", b"LogFile a\0b.log\n"),
    ("n.prm", b'LogFile "a\\x00b.log"\n'),
    ("n.attr", b"VTag x a\0b\n"),
    ("n.attr", b'VTag x "a\\x00b"\n'),
    ("n.attr", b'VTag "x\\x00" b\n'),
    ("n.mst", b"x 1\ny\0 2\n"),
    ("n.mst", b'x 1\n"y\\x00z" 2\n'),
    ("n.sol", b'"x\\x00" 1\n'),
    ("n.bas", b'NAME\n UL "x\\x00"\nENDATA\n'),
    ("n.mst.gz", b"x 1\ny\0 2\n"),
], ids=["prm", "prm-escaped", "attr", "attr-escaped", "attr-escaped-name", "mst", "mst-escaped",
        "sol-escaped", "bas-escaped", "mst-gzip"])
def test_nul_in_a_file_is_refused(env, tmp_path, monkeypatch, name, data):
    """A NUL byte, raw or as the escape \\x00, would cut the name or value it
    is in: the file is refused and the model is as it was (no log file
    named "a", no start, no tag)."""
    import gzip
    monkeypatch.chdir(tmp_path)
    m = tx.Model(env=env)
    x = m.addVar(vtype="I", name="x")
    m.addVar(name="y")
    m.addConstr(x <= 1, name="c")
    before = _texts(m, tmp_path)
    path = tmp_path / name
    path.write_bytes(gzip.compress(data) if name.endswith(".gz") else data)
    with pytest.raises(TavrixError, match="NUL byte") as info:
        m.read(str(path))
    assert info.value.errno == XRV.ERROR_FILE_READ
    path.unlink()
    assert _texts(m, tmp_path) == before


@pytest.mark.parametrize("suffix, escaped", [(".mps", False), (".lp", False), (".xrv", False), (".xrv", True)],
                         ids=["mps", "lp", "xrv", "xrv-escaped"])
def test_nul_in_a_model_file_is_refused(env, tmp_path, suffix, escaped):
    """A raw NUL in a column name of an MPS file would end the name there and
    give a second column "x"; the \\x00 escape of the library's own format
    would do the same.  Both are refused."""
    m = tx.Model(env=env)
    x = m.addVar(name="x")
    xy = m.addVar(name="xy")
    m.addConstr(x + xy <= 1, name="c")
    m.setObjective(x + 2 * xy, XRV.MAXIMIZE)
    path = tmp_path / ("m" + suffix)
    m.write(str(path))
    text = path.read_bytes()
    if escaped:
        bad = text.replace(b'"xy"', b'"x\\x00y"')
    else:
        bad = text.replace(b"xy", b"x\0y")
    assert bad != text
    path.write_bytes(bad)
    with pytest.raises(TavrixError, match="NUL byte"):
        tx.read(str(path), env=env)
