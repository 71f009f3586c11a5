"""Typed attribute getters and setters of the solver library, through ctypes."""
import ctypes
import math

import pytest

INF, UNDEF = 1e100, 1e101
NULL_ARGUMENT = 10002
INVALID_ARGUMENT = 10003
UNKNOWN_ATTRIBUTE = 10004
DATA_NOT_AVAILABLE = 10005
INDEX_OUT_OF_RANGE = 10006

c_int_p = ctypes.POINTER(ctypes.c_int)
c_dbl_p = ctypes.POINTER(ctypes.c_double)
c_str_p = ctypes.POINTER(ctypes.c_char_p)
vp, cs, ci, cd, cc = (ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                      ctypes.c_double, ctypes.c_char)

SIGNATURES = {
    "XRVemptyenvadvinternal": [ctypes.POINTER(vp), ci, ci, ci, ci] + [vp] * 7,
    "XRVstartenv": [vp], "XRVfreeenv": [vp], "XRVsetintparam": [vp, cs, ci],
    "XRVnewmodel": [vp, ctypes.POINTER(vp), cs, ci, c_dbl_p, c_dbl_p, c_dbl_p, cs,
                    ctypes.POINTER(cs)],
    "XRVfreemodel": [vp], "XRVupdatemodel": [vp], "XRVgetenv": [vp],
    "XRVoptimize": [vp], "XRVgetmerrormsg": [vp],
    "XRVaddvar": [vp, ci, c_int_p, c_dbl_p, cd, cd, cd, cc, cs],
    "XRVaddconstr": [vp, ci, c_int_p, c_dbl_p, cc, cd, cs],
    "XRVprefetchattr": [vp, cs],
    "XRVgetintattr": [vp, cs, c_int_p], "XRVgetdblattr": [vp, cs, c_dbl_p],
    "XRVgetstrattr": [vp, cs, c_str_p],
    "XRVsetintattr": [vp, cs, ci], "XRVsetdblattr": [vp, cs, cd],
    "XRVsetstrattr": [vp, cs, cs],
    "XRVgetcharattrelement": [vp, cs, ci, cs],
    "XRVgetintattrelement": [vp, cs, ci, c_int_p],
    "XRVgetdblattrelement": [vp, cs, ci, c_dbl_p],
    "XRVgetstrattrelement": [vp, cs, ci, c_str_p],
    "XRVsetcharattrelement": [vp, cs, ci, cc],
    "XRVsetintattrelement": [vp, cs, ci, ci],
    "XRVsetdblattrelement": [vp, cs, ci, cd],
    "XRVsetstrattrelement": [vp, cs, ci, cs],
    "XRVgetcharattrlist": [vp, cs, ci, c_int_p, cs],
    "XRVgetintattrlist": [vp, cs, ci, c_int_p, c_int_p],
    "XRVgetdblattrlist": [vp, cs, ci, c_int_p, c_dbl_p],
    "XRVgetstrattrlist": [vp, cs, ci, c_int_p, c_str_p],
    "XRVsetcharattrlist": [vp, cs, ci, c_int_p, cs],
    "XRVsetintattrlist": [vp, cs, ci, c_int_p, c_int_p],
    "XRVsetdblattrlist": [vp, cs, ci, c_int_p, c_dbl_p],
    "XRVsetstrattrlist": [vp, cs, ci, c_int_p, ctypes.POINTER(cs)],
}


class Api:
    """The C functions with their signatures, and typed call helpers that
    return (status, value)."""

    def __init__(self, lib):
        for name, args in SIGNATURES.items():
            fn = getattr(lib, name)
            fn.argtypes = args
            fn.restype = vp if name == "XRVgetenv" else (
                cs if name == "XRVgetmerrormsg" else ci)
            setattr(self, name, fn)

    def errmsg(self, m):
        return self.XRVgetmerrormsg(m).decode()

    def get(self, m, name, kind):
        out = {"int": ctypes.c_int, "dbl": ctypes.c_double, "str": ctypes.c_char_p}[kind]()
        fn = getattr(self, f"XRVget{kind}attr")
        rc = fn(m, name.encode(), ctypes.byref(out))
        return rc, (out.value.decode() if kind == "str" and out.value is not None else out.value)

    def elem(self, m, name, kind, i):
        if kind == "char":
            out = ctypes.create_string_buffer(1)
            rc = self.XRVgetcharattrelement(m, name.encode(), i, out)
            return rc, out.raw.decode("latin-1")
        out = {"int": ctypes.c_int, "dbl": ctypes.c_double, "str": ctypes.c_char_p}[kind]()
        rc = getattr(self, f"XRVget{kind}attrelement")(m, name.encode(), i, ctypes.byref(out))
        return rc, (out.value.decode() if kind == "str" and out.value is not None else out.value)

    def getlist(self, m, name, kind, ind):
        n = len(ind)
        idx = (ctypes.c_int * max(n, 1))(*ind)
        if kind == "char":
            out = ctypes.create_string_buffer(max(n, 1))
            rc = self.XRVgetcharattrlist(m, name.encode(), n, idx, out)
            return rc, list(out.raw[:n].decode("latin-1"))
        ctype = {"int": ctypes.c_int, "dbl": ctypes.c_double, "str": ctypes.c_char_p}[kind]
        out = (ctype * max(n, 1))()
        rc = getattr(self, f"XRVget{kind}attrlist")(m, name.encode(), n, idx, out)
        vals = list(out[:n])
        return rc, [v.decode() for v in vals] if kind == "str" else vals

    def set(self, m, name, kind, value):
        if kind == "str":
            value = value.encode()
        return getattr(self, f"XRVset{kind}attr")(m, name.encode(), value)

    def setelem(self, m, name, kind, i, value):
        if kind in ("str", "char"):
            value = value.encode()
        return getattr(self, f"XRVset{kind}attrelement")(m, name.encode(), i, value)

    def setlist(self, m, name, kind, ind, values):
        n = len(ind)
        idx = (ctypes.c_int * max(n, 1))(*ind)
        if kind == "char":
            arr = ctypes.create_string_buffer("".join(values).encode(), max(n, 1))
        elif kind == "str":
            arr = (ctypes.c_char_p * max(n, 1))(*[v.encode() for v in values])
        else:
            ctype = {"int": ctypes.c_int, "dbl": ctypes.c_double}[kind]
            arr = (ctype * max(n, 1))(*values)
        return getattr(self, f"XRVset{kind}attrlist")(m, name.encode(), n, idx, arr)

    def update(self, m):
        assert self.XRVupdatemodel(m) == 0


@pytest.fixture(scope="module")
def api(lib):
    return Api(lib)


@pytest.fixture
def env(api):
    e = ctypes.c_void_p()
    assert api.XRVemptyenvadvinternal(ctypes.byref(e), 0, 11, 0, 1, *[None] * 7) == 0
    assert api.XRVsetintparam(e, b"OutputFlag", 0) == 0
    assert api.XRVstartenv(e) == 0
    yield e
    api.XRVfreeenv(e)


def new_model(api, env, obj, lb, ub, vtype, names, name=b"demo"):
    n = len(obj)
    arr = lambda v: (ctypes.c_double * n)(*v)
    m = ctypes.c_void_p()
    rc = api.XRVnewmodel(env, ctypes.byref(m), name, n, arr(obj), arr(lb), arr(ub),
                         "".join(vtype).encode(),
                         (ctypes.c_char_p * n)(*[s.encode() for s in names]))
    assert rc == 0, api.errmsg(None)
    return m


@pytest.fixture
def model(api, env):
    # x: continuous in [0, 4], y: integer in [-2, 5], z: binary; objective x - 2y.
    m = new_model(api, env, [1.0, -2.0, 0.0], [0.0, -2.0, 0.0], [4.0, 5.0, 1.0],
                  ["C", "I", "B"], ["x", "y", "z"])
    yield m
    api.XRVfreemodel(m)


# ---- reads -----------------------------------------------------------------------


def test_model_scalars_of_a_new_model(api, model):
    expect = [("NumVars", "int", 3), ("NumConstrs", "int", 0), ("NumSOS", "int", 0),
              ("NumNZs", "int", 0), ("DNumNZs", "dbl", 0.0), ("NumIntVars", "int", 2),
              ("NumBinVars", "int", 1), ("IsMIP", "int", 1), ("IsQP", "int", 0),
              ("IsMultiObj", "int", 0), ("ModelSense", "int", 1), ("ObjCon", "dbl", 0.0),
              ("ModelName", "str", "demo"), ("Status", "int", 1), ("SolCount", "int", 0),
              ("NumObj", "int", 0), ("NumScenarios", "int", 0), ("NumStart", "int", 0),
              # ranges over non-zero finite magnitudes
              ("MaxBound", "dbl", 5.0), ("MinBound", "dbl", 1.0),
              ("MaxObjCoeff", "dbl", 2.0), ("MinObjCoeff", "dbl", 1.0),
              ("MaxCoeff", "dbl", 0.0), ("MinRHS", "dbl", 0.0)]
    got = [(name, kind, api.get(model, name, kind)) for name, kind, _ in expect]
    assert got == [(name, kind, (0, value)) for name, kind, value in expect]


def test_element_reads_single_and_list(api, model):
    assert [api.elem(model, "LB", "dbl", j) for j in range(3)] == [(0, 0.0), (0, -2.0), (0, 0.0)]
    assert api.elem(model, "VType", "char", 1) == (0, "I")
    assert api.elem(model, "VarName", "str", 2) == (0, "z")
    # order and repetitions of the index list are kept
    assert api.getlist(model, "UB", "dbl", [2, 0, 2]) == (0, [1.0, 4.0, 1.0])
    assert api.getlist(model, "VType", "char", [0, 1, 2]) == (0, ["C", "I", "B"])
    assert api.getlist(model, "VarName", "str", [1, 0]) == (0, ["y", "x"])
    assert api.getlist(model, "Obj", "dbl", []) == (0, [])


def test_names_ignore_letter_case(api, model):
    assert api.elem(model, "varname", "str", 0) == (0, "x")
    assert api.get(model, "numVARS", "int") == (0, 3)


def test_optional_element_data_defaults(api, model):
    assert api.elem(model, "Start", "dbl", 0) == (0, UNDEF)
    assert api.elem(model, "PStart", "dbl", 0) == (0, UNDEF)
    assert api.elem(model, "IISLBForce", "int", 0) == (0, -1)
    assert api.elem(model, "BranchPriority", "int", 0) == (0, 0)
    assert api.elem(model, "VTag", "str", 0) == (0, "")
    assert api.elem(model, "PWLObjCvx", "int", 0) == (0, 0)


READ_ERRORS = [
    # (call, status, message)
    (lambda a, m: a.get(m, "Foo", "int"), UNKNOWN_ATTRIBUTE, "Unknown attribute 'Foo'"),
    (lambda a, m: a.elem(m, "Foo", "dbl", 0), UNKNOWN_ATTRIBUTE, "Unknown attribute 'Foo'"),
    (lambda a, m: a.get(m, "NumVars", "dbl"), INVALID_ARGUMENT, "holds int values"),
    (lambda a, m: a.elem(m, "LB", "int", 0), INVALID_ARGUMENT, "holds double values"),
    (lambda a, m: a.elem(m, "VType", "str", 0), INVALID_ARGUMENT, "holds char values"),
    (lambda a, m: a.get(m, "LB", "dbl"), INVALID_ARGUMENT, "variable attribute"),
    (lambda a, m: a.elem(m, "NumVars", "int", 0), INVALID_ARGUMENT, "model attribute"),
    (lambda a, m: a.elem(m, "LB", "dbl", 3), INDEX_OUT_OF_RANGE,
     "Index out of range for attribute 'LB'"),
    (lambda a, m: a.elem(m, "LB", "dbl", -1), INDEX_OUT_OF_RANGE,
     "Index out of range for attribute 'LB'"),
    (lambda a, m: a.getlist(m, "UB", "dbl", [0, 7]), INDEX_OUT_OF_RANGE,
     "Index out of range for attribute 'UB'"),
    (lambda a, m: a.elem(m, "RHS", "dbl", 0), INDEX_OUT_OF_RANGE,
     "Index out of range for attribute 'RHS'"),
    (lambda a, m: a.elem(m, "X", "dbl", 0), DATA_NOT_AVAILABLE,
     "Unable to retrieve attribute 'X'"),
    (lambda a, m: a.getlist(m, "RC", "dbl", [0]), DATA_NOT_AVAILABLE,
     "Unable to retrieve attribute 'RC'"),
    (lambda a, m: a.get(m, "ObjVal", "dbl"), DATA_NOT_AVAILABLE,
     "Unable to retrieve attribute 'ObjVal'"),
    (lambda a, m: a.get(m, "BoundVio", "dbl"), DATA_NOT_AVAILABLE,
     "Unable to retrieve attribute 'BoundVio'"),
    (lambda a, m: a.get(m, "IISMinimal", "int"), DATA_NOT_AVAILABLE,
     "Unable to retrieve attribute 'IISMinimal'"),
    (lambda a, m: a.get(m, "ObjNCon", "dbl"), INDEX_OUT_OF_RANGE,
     "ObjNumber 0 is out of range for attribute 'ObjNCon' (NumObj is 0)"),
]


@pytest.mark.parametrize("call, status, text", READ_ERRORS)
def test_read_errors(api, model, call, status, text):
    rc, _ = call(api, model)
    assert rc == status
    assert text in api.errmsg(model)


def test_null_and_dead_handles(api, env):
    out = ctypes.c_int(7)
    assert api.XRVgetintattr(None, b"NumVars", ctypes.byref(out)) == NULL_ARGUMENT
    m = new_model(api, env, [0.0], [0.0], [1.0], ["C"], ["a"])
    assert api.XRVgetintattr(m, None, ctypes.byref(out)) == NULL_ARGUMENT
    assert api.XRVgetintattr(m, b"NumVars", None) == NULL_ARGUMENT
    assert api.XRVgetintattrlist(m, b"VarHintPri", 1, None, None) == NULL_ARGUMENT
    assert api.XRVgetintattrlist(m, b"VarHintPri", -1, None, None) == INVALID_ARGUMENT
    assert api.XRVfreemodel(m) == 0
    # a freed model is refused, not read
    assert api.XRVgetintattr(m, b"NumVars", ctypes.byref(out)) == INVALID_ARGUMENT
    assert api.XRVsetdblattrelement(m, b"LB", 0, 1.0) == INVALID_ARGUMENT
    assert out.value == 7


def test_prefetch(api, model):
    assert api.XRVprefetchattr(model, b"X") == 0
    assert api.XRVprefetchattr(model, b"numvars") == 0
    assert api.XRVprefetchattr(model, b"Foo") == UNKNOWN_ATTRIBUTE
    assert api.errmsg(model) == "Unknown attribute 'Foo'"


# ---- writes -----------------------------------------------------------------------


def test_writes_wait_for_the_update(api, model):
    assert api.setelem(model, "UB", "dbl", 0, 9.0) == 0
    assert api.setelem(model, "VType", "char", 0, "I") == 0
    assert api.setelem(model, "VarName", "str", 0, "first") == 0
    assert api.set(model, "ModelName", "str", "renamed") == 0
    assert api.set(model, "ModelSense", "int", -1) == 0
    assert api.setlist(model, "Obj", "dbl", [2, 1], [7.0, 8.0]) == 0
    before = [api.elem(model, "UB", "dbl", 0), api.elem(model, "VType", "char", 0),
              api.elem(model, "VarName", "str", 0), api.get(model, "ModelName", "str"),
              api.get(model, "ModelSense", "int"), api.getlist(model, "Obj", "dbl", [0, 1, 2])]
    assert before == [(0, 4.0), (0, "C"), (0, "x"), (0, "demo"), (0, 1), (0, [1.0, -2.0, 0.0])]
    api.update(model)
    after = [api.elem(model, "UB", "dbl", 0), api.elem(model, "VType", "char", 0),
             api.elem(model, "VarName", "str", 0), api.get(model, "ModelName", "str"),
             api.get(model, "ModelSense", "int"), api.getlist(model, "Obj", "dbl", [0, 1, 2]),
             api.get(model, "NumIntVars", "int")]
    assert after == [(0, 9.0), (0, "I"), (0, "first"), (0, "renamed"), (0, -1),
                     (0, [1.0, 8.0, 7.0]), (0, 3)]


def test_later_write_wins_and_infinite_bounds_are_capped(api, model):
    assert api.setelem(model, "LB", "dbl", 1, 3.0) == 0
    assert api.setelem(model, "LB", "dbl", 1, -1e300) == 0
    assert api.setlist(model, "UB", "dbl", [0, 1], [math.inf, 1e300]) == 0
    api.update(model)
    assert api.getlist(model, "LB", "dbl", [1]) == (0, [-INF])
    assert api.getlist(model, "UB", "dbl", [0, 1]) == (0, [INF, INF])
    # statistics ignore infinite bounds
    assert api.get(model, "MaxBound", "dbl") == (0, 1.0)


WRITE_ERRORS = [
    (lambda a, m: a.set(m, "NumVars", "int", 4), INVALID_ARGUMENT,
     "Unable to set attribute 'NumVars' (read-only)"),
    (lambda a, m: a.setelem(m, "X", "dbl", 0, 1.0), INVALID_ARGUMENT,
     "Unable to set attribute 'X' (read-only)"),
    (lambda a, m: a.setelem(m, "Foo", "dbl", 0, 1.0), UNKNOWN_ATTRIBUTE,
     "Unknown attribute 'Foo'"),
    (lambda a, m: a.setelem(m, "LB", "int", 0, 1), INVALID_ARGUMENT, "holds double values"),
    (lambda a, m: a.set(m, "ObjCon", "int", 1), INVALID_ARGUMENT, "holds double values"),
    (lambda a, m: a.setelem(m, "VType", "char", 0, "Q"), INVALID_ARGUMENT,
     "Invalid value 'Q' for attribute 'VType'"),
    (lambda a, m: a.setelem(m, "LB", "dbl", 0, math.nan), INVALID_ARGUMENT,
     "Invalid value NaN for attribute 'LB'"),
    (lambda a, m: a.set(m, "ObjCon", "dbl", math.nan), INVALID_ARGUMENT, "NaN"),
    (lambda a, m: a.set(m, "ModelSense", "int", 2), INVALID_ARGUMENT,
     "for attribute 'ModelSense'"),
    (lambda a, m: a.setelem(m, "VBasis", "int", 0, 1), INVALID_ARGUMENT, "'VBasis'"),
    (lambda a, m: a.setelem(m, "VarName", "str", 0, "n" * 256), INVALID_ARGUMENT,
     "too long"),
    (lambda a, m: a.setelem(m, "UB", "dbl", 3, 1.0), INDEX_OUT_OF_RANGE,
     "Index out of range for attribute 'UB'"),
    (lambda a, m: a.setelem(m, "UB", "dbl", -1, 1.0), INDEX_OUT_OF_RANGE,
     "Index out of range for attribute 'UB'"),
    (lambda a, m: a.setelem(m, "Sense", "char", 0, "<"), INDEX_OUT_OF_RANGE,
     "Index out of range for attribute 'Sense'"),
    (lambda a, m: a.set(m, "ObjNWeight", "dbl", 2.0), INDEX_OUT_OF_RANGE,
     "ObjNumber 0 is out of range"),
]


@pytest.mark.parametrize("call, status, text", WRITE_ERRORS)
def test_write_errors_queue_nothing(api, model, call, status, text):
    fp = api.get(model, "Fingerprint", "int")
    assert call(api, model) == status
    assert text in api.errmsg(model)
    api.update(model)
    assert api.get(model, "Fingerprint", "int") == fp
    assert api.getlist(model, "LB", "dbl", [0, 1, 2]) == (0, [0.0, -2.0, 0.0])


def test_list_write_checks_everything_first(api, model):
    # one bad index or one bad value and no entry is written
    assert api.setlist(model, "UB", "dbl", [0, 1, 5], [1.0, 2.0, 3.0]) == INDEX_OUT_OF_RANGE
    assert api.setlist(model, "VType", "char", [0, 1], ["B", "X"]) == INVALID_ARGUMENT
    assert api.setlist(model, "LB", "dbl", [0, 1], [1.0, math.nan]) == INVALID_ARGUMENT
    api.update(model)
    assert api.getlist(model, "UB", "dbl", [0, 1]) == (0, [4.0, 5.0])
    assert api.getlist(model, "VType", "char", [0, 1]) == (0, ["C", "I"])
    assert api.setlist(model, "VarName", "str", [2, 0], ["c", "a"]) == 0
    assert api.setlist(model, "BranchPriority", "int", [1], [5]) == 0
    api.update(model)
    assert api.getlist(model, "VarName", "str", [0, 1, 2]) == (0, ["a", "y", "c"])
    assert api.getlist(model, "BranchPriority", "int", [0, 1, 2]) == (0, [0, 5, 0])


def test_fingerprint_follows_the_model_data(api, env, model):
    rc, fp = api.get(model, "Fingerprint", "int")
    assert rc == 0
    same = new_model(api, env, [1.0, -2.0, 0.0], [0.0, -2.0, 0.0], [4.0, 5.0, 1.0],
                     ["C", "I", "B"], ["other", "names", "here"], name=b"other")
    try:
        assert api.get(same, "Fingerprint", "int") == (0, fp)
    finally:
        api.XRVfreemodel(same)
    assert api.setelem(model, "UB", "dbl", 0, 4.5) == 0
    assert api.get(model, "Fingerprint", "int") == (0, fp)  # not yet applied
    api.update(model)
    assert api.get(model, "Fingerprint", "int")[1] != fp


def set_param(api, model, name, value):
    assert api.XRVsetintparam(api.XRVgetenv(model), name.encode(), value) == 0


def test_multiple_objectives_by_objnumber(api, model):
    assert api.set(model, "NumObj", "int", 2) == 0
    # ObjNumber 1 exists once the queued NumObj is applied, so it may be written now
    set_param(api, model, "ObjNumber", 1)
    assert api.set(model, "ObjNCon", "dbl", 5.0) == 0
    assert api.set(model, "ObjNName", "str", "second") == 0
    assert api.setelem(model, "ObjN", "dbl", 2, 3.0) == 0
    # the objective selected when writing is the one written
    set_param(api, model, "ObjNumber", 0)
    assert api.set(model, "ObjNWeight", "dbl", 0.5) == 0
    api.update(model)
    assert api.get(model, "NumObj", "int") == (0, 2)
    assert api.get(model, "IsMultiObj", "int") == (0, 1)
    # objective 0 is the primary objective: x - 2y
    assert [api.get(model, "ObjNCon", "dbl"), api.get(model, "ObjNWeight", "dbl"),
            api.getlist(model, "ObjN", "dbl", [0, 1, 2])] == [(0, 0.0), (0, 0.5), (0, [1.0, -2.0, 0.0])]
    set_param(api, model, "ObjNumber", 1)
    assert [api.get(model, "ObjNCon", "dbl"), api.get(model, "ObjNName", "str"),
            api.get(model, "ObjNWeight", "dbl"), api.getlist(model, "ObjN", "dbl", [0, 1, 2])] \
        == [(0, 5.0), (0, "second"), (0, 1.0), (0, [0.0, 0.0, 3.0])]
    set_param(api, model, "ObjNumber", 2)
    assert api.get(model, "ObjNCon", "dbl")[0] == INDEX_OUT_OF_RANGE
    assert api.set(model, "ObjNCon", "dbl", 1.0) == INDEX_OUT_OF_RANGE


def test_scenarios_by_scenarionumber(api, model):
    assert api.set(model, "NumScenarios", "int", 2) == 0
    set_param(api, model, "ScenarioNumber", 1)
    assert api.setelem(model, "ScenNUB", "dbl", 0, 2.0) == 0
    assert api.set(model, "ScenNName", "str", "low") == 0
    api.update(model)
    # a value that the scenario does not change reads as UNDEFINED
    assert api.getlist(model, "ScenNUB", "dbl", [0, 1]) == (0, [2.0, UNDEF])
    assert api.get(model, "ScenNName", "str") == (0, "low")
    assert api.setelem(model, "ScenNUB", "dbl", 0, UNDEF) == 0
    api.update(model)
    assert api.getlist(model, "ScenNUB", "dbl", [0]) == (0, [UNDEF])
    set_param(api, model, "ScenarioNumber", 0)
    assert api.get(model, "ScenNName", "str") == (0, "")
    assert api.elem(model, "ScenNX", "dbl", 0)[0] == DATA_NOT_AVAILABLE


def test_start_and_numstart(api, model):
    assert api.setelem(model, "Start", "dbl", 1, 3.0) == 0
    api.update(model)
    assert api.get(model, "NumStart", "int") == (0, 1)
    assert api.getlist(model, "Start", "dbl", [0, 1]) == (0, [UNDEF, 3.0])
    set_param(api, model, "StartNumber", 1)
    assert api.elem(model, "Start", "dbl", 1)[0] == INDEX_OUT_OF_RANGE
    set_param(api, model, "StartNumber", 0)
    assert api.set(model, "NumStart", "int", 2) == INVALID_ARGUMENT
    assert api.set(model, "NumStart", "int", 0) == 0
    api.update(model)
    assert api.get(model, "NumStart", "int") == (0, 0)
    assert api.elem(model, "Start", "dbl", 1) == (0, UNDEF)


def test_write_to_an_element_added_since_the_update(api, model):
    assert api.XRVaddvar(model, 0, None, None, 1.0, 0.0, 2.0, b"C", b"w") == 0
    # not visible to reads before the update, but writable
    assert api.elem(model, "UB", "dbl", 3)[0] == INDEX_OUT_OF_RANGE
    assert api.setelem(model, "UB", "dbl", 3, 7.0) == 0
    assert api.setelem(model, "UB", "dbl", 4, 7.0) == INDEX_OUT_OF_RANGE
    api.update(model)
    assert api.elem(model, "UB", "dbl", 3) == (0, 7.0)
    assert api.elem(model, "VarName", "str", 3) == (0, "w")


def test_solution_attributes_of_a_bounded_lp(api, env):
    # min x - 2y + 0z with x in [0, 4], y in [-1, 5], z in [1, 3]: x = 0, y = 5
    m = new_model(api, env, [1.0, -2.0, 0.0], [0.0, -1.0, 1.0], [4.0, 5.0, 3.0],
                  ["C", "C", "C"], ["x", "y", "z"])
    try:
        assert api.XRVoptimize(m) == 0, api.errmsg(m)
        assert api.get(m, "Status", "int") == (0, 2)
        assert api.get(m, "SolCount", "int")[1] >= 1
        rc, obj = api.get(m, "ObjVal", "dbl")
        assert rc == 0 and obj == pytest.approx(-10.0)
        rc, x = api.getlist(m, "X", "dbl", [0, 1, 2])
        assert rc == 0 and x[:2] == pytest.approx([0.0, 5.0]) and 1.0 <= x[2] <= 3.0
        assert api.get(m, "BoundVio", "dbl") == (0, pytest.approx(0.0, abs=1e-9))
        assert api.get(m, "IntVio", "dbl") == (0, 0.0)
        # a change drops the solution
        assert api.setelem(m, "UB", "dbl", 1, 6.0) == 0
        api.update(m)
        assert api.elem(m, "X", "dbl", 0)[0] == DATA_NOT_AVAILABLE
    finally:
        api.XRVfreemodel(m)
