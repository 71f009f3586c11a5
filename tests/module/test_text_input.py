"""Texts that cannot be handed on whole are refused where they enter: names
that are not UTF-8, and any text with an embedded NUL (the library takes C
strings, which would end at it).  A per-variable list of the wrong length
says what is wrong."""
import os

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
