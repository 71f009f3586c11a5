"""Every function of the C header is exported, and a failing call clears the
out-handles it was given.

The function list comes from the header itself, so these tests follow it as
functions are added.
"""
import ctypes
import pathlib
import re

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
HEADER = ROOT / "solverlib" / "include" / "zuduroviv110.h"


def _strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


class Decl:
    """One function declaration of the header: name, return type, and the
    C type of each parameter."""

    def __init__(self, ret, name, params):
        self.ret = " ".join(ret.split())
        self.name = name
        params = " ".join(params.split())
        self.params = [] if params in ("", "void") else [
            re.sub(r"\w+$", "", p).replace(" ", "") for p in params.split(",")]

    def ctypes_signature(self):
        def ctype(t):
            if "*" in t or t in ("XRVcallback", "XRVlogcallback"):
                return ctypes.c_void_p
            return {"int": ctypes.c_int, "double": ctypes.c_double,
                    "char": ctypes.c_char}[t]
        restype = None if self.ret == "void" else (
            ctypes.c_void_p if "*" in self.ret else ctype(self.ret))
        return restype, [ctype(t) for t in self.params]


def _declarations():
    text = _strip_comments(HEADER.read_text())
    found = re.findall(r"XRV_API\s+([^;(]*?)\b(XRV\w+)\s*\(([^)]*)\)\s*;", text)
    return {name: Decl(ret, name, params) for ret, name, params in found}


DECLS = _declarations()


def _function(lib, name):
    fn = getattr(lib, name)
    fn.restype, fn.argtypes = DECLS[name].ctypes_signature()
    return fn


def test_header_parsed():
    assert len(DECLS) >= 170
    assert "XRVXgetvars" in DECLS and "XRVsetobjective" in DECLS
    assert DECLS["XRVnewmodel"].params[:2] == ["XRVenv*", "XRVmodel**"]
    assert len(DECLS["XRVnewmodel"].params) == 9
    assert len(DECLS["XRVemptyenvadvinternal"].params) == 12


@pytest.mark.parametrize("name", sorted(DECLS))
def test_exported(lib, name):
    assert hasattr(lib, name), f"{name} is declared but not exported"


def test_out_pointers_cleared(lib):
    # A failing call never leaves a caller's out-handle or out-string as it was.
    sentinel = ctypes.c_void_p(0x1234)
    status = _function(lib, "XRVcopymodeltoenv")(None, None, ctypes.byref(sentinel))
    assert status != 0 and sentinel.value is None
    sentinel = ctypes.c_void_p(0x1234)
    status = _function(lib, "XRVgetjsonsolution")(None, ctypes.byref(sentinel))
    assert status != 0 and sentinel.value is None


def test_freed_handles_never_reach_a_newer_object(clib):
    """A freed model or environment handle stays refused while new ones are
    made, whatever memory they get: no handle is given out twice."""
    from capi import ERR_INVALID, Model, new_env

    env = new_env(clib)
    seen_models, seen_envs = set(), {env.value}
    for i in range(200):
        stale = Model(clib, env, name=b"old%d" % i)
        stale_env = stale.env
        ptr = stale.ptr.value
        stale.free()
        fresh = Model(clib, env, name=b"new%d" % i)
        s = ctypes.c_char_p()
        assert clib.XRVgetstrattr(ptr, b"ModelName", ctypes.byref(s)) == ERR_INVALID and s.value is None
        assert b"freed" in clib.XRVgeterrormsg(None)
        assert clib.XRVsetintparam(stale_env, b"Threads", 1) == ERR_INVALID
        assert clib.XRVgetstrattr(fresh.ptr, b"ModelName", ctypes.byref(s)) == 0 and s.value == b"new%d" % i
        assert fresh.ptr.value not in seen_models and fresh.env not in seen_envs
        seen_models.update((ptr, fresh.ptr.value))
        seen_envs.update((stale_env, fresh.env))
        fresh.free()
        # A user environment freed and made again.
        old = new_env(clib)
        old_ptr = old.value
        clib.XRVfreeenv(old)
        new = new_env(clib)
        assert clib.XRVsetintparam(old_ptr, b"Threads", 1) == ERR_INVALID
        assert clib.XRVstartenv(old_ptr) == ERR_INVALID
        assert new.value not in seen_envs and old_ptr not in seen_envs
        seen_envs.update((old_ptr, new.value))
        clib.XRVfreeenv(new)
    clib.XRVfreeenv(env)
