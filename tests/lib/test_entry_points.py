"""Every function of the C header is exported, and the "not supported yet"
stubs answer with a status (and an error text) instead of crashing.

The function list comes from the header itself, the list of stubs from
solverlib/src/core/unsupported.cpp, so these tests follow both files as functions
are added or get their real implementation.
"""
import ctypes
import pathlib
import re

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
HEADER = ROOT / "solverlib" / "include" / "zuduroviv110.h"
STUBS = ROOT / "solverlib" / "src" / "core" / "unsupported.cpp"

XRV_ERROR_NOT_SUPPORTED = 10024
# Stubs whose answer is a count or a yes/no rather than a status: they record
# the error and answer 0.
ANSWER_ZERO = {"XRVgetnumbatchattributes", "XRVisattravailable",
               "XRVismodelfile", "XRVisattrfile"}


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

    def null_args(self, env=None, model=None):
        """Zeros and NULLs; the first handle argument may be a live one."""
        args, first = [], True
        for t in self.params:
            value = {"int": 0, "double": 0.0, "char": b"\0"}.get(t)
            if first and t == "XRVenv*" and env is not None:
                value = env
            if first and t == "XRVmodel*" and model is not None:
                value = model
            if t in ("XRVenv*", "XRVmodel*", "XRVbatch*"):
                first = False
            args.append(value)
        return args


def _declarations():
    text = _strip_comments(HEADER.read_text())
    found = re.findall(r"XRV_API\s+([^;(]*?)\b(XRV\w+)\s*\(([^)]*)\)\s*;", text)
    return {name: Decl(ret, name, params) for ret, name, params in found}


def _stub_names():
    text = _strip_comments(STUBS.read_text())
    return sorted(set(re.findall(r'extern\s+"C"\s+XRV_API\s+[^;{(]*?\b(XRV\w+)\s*\(',
                                 text)))


DECLS = _declarations()
STUB_NAMES = _stub_names()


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


def test_stubs_are_declared():
    # Every stub left (none once all functions are built) is a declared function.
    assert [n for n in STUB_NAMES if n not in DECLS] == []


@pytest.mark.parametrize("name", sorted(DECLS))
def test_exported(lib, name):
    assert hasattr(lib, name), f"{name} is declared but not exported"


@pytest.mark.parametrize("name", STUB_NAMES)
def test_stub_with_null_handles(lib, name):
    fn = _function(lib, name)
    result = fn(*DECLS[name].null_args())
    decl = DECLS[name]
    if decl.ret == "void":
        assert result is None
    elif "*" in decl.ret:
        assert result is None, f"{name} returned a pointer"
    elif name in ANSWER_ZERO:
        assert result == 0
    else:
        assert result == XRV_ERROR_NOT_SUPPORTED
    # Without a live owner the text is the library-wide last error.
    text = _function(lib, "XRVgeterrormsg")
    text.restype = ctypes.c_char_p
    assert text(None) == f"{name} is not supported yet".encode()


def test_out_pointers_cleared(lib):
    # A failing call never leaves a caller's out-handle or out-string as it was.
    sentinel = ctypes.c_void_p(0x1234)
    status = _function(lib, "XRVcopymodeltoenv")(None, None, ctypes.byref(sentinel))
    assert status != 0 and sentinel.value is None
    sentinel = ctypes.c_void_p(0x1234)
    status = _function(lib, "XRVgetjsonsolution")(None, ctypes.byref(sentinel))
    assert status != 0 and sentinel.value is None


@pytest.fixture
def env(lib):
    envp = ctypes.c_void_p()
    status = _function(lib, "XRVemptyenvadvinternal")(
        ctypes.byref(envp), 0, 11, 0, 1, None, None, None, None, None, None, None)
    assert status == 0 and envp.value
    assert _function(lib, "XRVsetintparam")(envp, b"OutputFlag", 0) == 0
    assert _function(lib, "XRVstartenv")(envp) == 0
    yield envp
    _function(lib, "XRVfreeenv")(envp)


@pytest.fixture
def model(lib, env):
    modelp = ctypes.c_void_p()
    status = _function(lib, "XRVnewmodel")(
        env, ctypes.byref(modelp), b"m", 0, None, None, None, None, None)
    assert status == 0 and modelp.value
    yield modelp
    _function(lib, "XRVfreemodel")(modelp)


def _stubs_on(kind):
    return [n for n in STUB_NAMES
            if next((t for t in DECLS[n].params
                     if t in ("XRVenv*", "XRVmodel*", "XRVbatch*", "void*")),
                    None) == kind]


@pytest.mark.parametrize("name", _stubs_on("XRVenv*"))
def test_stub_records_error_on_env(lib, env, name):
    result = _function(lib, name)(*DECLS[name].null_args(env=env))
    if DECLS[name].ret == "int" and name not in ANSWER_ZERO:
        assert result == XRV_ERROR_NOT_SUPPORTED
    text = _function(lib, "XRVgeterrormsg")
    text.restype = ctypes.c_char_p
    assert text(env) == f"{name} is not supported yet".encode()


@pytest.mark.parametrize("name", _stubs_on("XRVmodel*"))
def test_stub_records_error_on_model(lib, model, name):
    result = _function(lib, name)(*DECLS[name].null_args(model=model))
    if DECLS[name].ret == "int" and name not in ANSWER_ZERO:
        assert result == XRV_ERROR_NOT_SUPPORTED
    text = _function(lib, "XRVgetmerrormsg")
    text.restype = ctypes.c_char_p
    assert text(model) == f"{name} is not supported yet".encode()
