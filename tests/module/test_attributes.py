"""Attribute utilities, handle routing, text forms and identity of the element
handles, over library models built through the C API (ctypes)."""
import copy
import ctypes
import math
import pathlib

import pytest

import tavrixpy
from tavrixpy import Constr, GenConstr, QConstr, SOS, TavrixError, Var

LIB = ctypes.CDLL(str(pathlib.Path(tavrixpy.__file__).parent / ".libs" / "libzuduroviv110.so"))
vp, cs, ci, cd, cc = (ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_double,
                      ctypes.c_char)
c_dbl_p = ctypes.POINTER(ctypes.c_double)
for _name, _args in {
        "XRVemptyenvadvinternal": [ctypes.POINTER(vp), ci, ci, ci, ci] + [vp] * 7,
        "XRVstartenv": [vp], "XRVfreeenv": [vp], "XRVsetintparam": [vp, cs, ci],
        "XRVnewmodel": [vp, ctypes.POINTER(vp), cs, ci, c_dbl_p, c_dbl_p, c_dbl_p, cs,
                        ctypes.POINTER(cs)],
        "XRVfreemodel": [vp], "XRVupdatemodel": [vp], "XRVoptimize": [vp],
        "XRVgetenv": [vp], "XRVgetmerrormsg": [vp], "XRVgeterrormsg": [vp],
        "XRVgetdblattrelement": [vp, cs, ci, c_dbl_p],
        "XRVsetdblattrelement": [vp, cs, ci, cd],
        "XRVaddconstr": [vp, ci, ctypes.POINTER(ci), c_dbl_p, cc, cd, cs]}.items():
    _fn = getattr(LIB, _name)
    _fn.argtypes = _args
    _fn.restype = {"XRVgetenv": vp, "XRVgetmerrormsg": cs, "XRVgeterrormsg": cs}.get(_name, ci)

_capsule = ctypes.pythonapi.PyCapsule_New
_capsule.restype = ctypes.py_object
_capsule.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]

INDEX_OUT_OF_RANGE = 10006


class Lib:
    """A library model owned by a test: its pointer and its capsule."""

    def __init__(self, env, n=3, name=b"m"):
        arr = lambda v: (ctypes.c_double * n)(*v)
        self.ptr = ctypes.c_void_p()
        # x0: continuous [0, 4]; x1: integer [-2, inf); x2...: binary
        lb = [0.0, -2.0] + [0.0] * (n - 2)
        ub = [4.0, 1e100] + [1.0] * (n - 2)
        vtype = ("CI" + "B" * (n - 2)).encode()
        names = (ctypes.c_char_p * n)(*[f"x{j}".encode() for j in range(n)])
        assert LIB.XRVnewmodel(env, ctypes.byref(self.ptr), name, n, arr([1.0] * n), arr(lb),
                               arr(ub), vtype, names) == 0
        self.cap = _capsule(self.ptr.value, None, None)

    def update(self):
        assert LIB.XRVupdatemodel(self.ptr) == 0

    def dbl(self, attr, i):
        v = ctypes.c_double()
        assert LIB.XRVgetdblattrelement(self.ptr, attr.encode(), i, ctypes.byref(v)) == 0
        return v.value

    def set_dbl(self, attr, i, v):
        assert LIB.XRVsetdblattrelement(self.ptr, attr.encode(), i, v) == 0

    def errmsg(self):
        return LIB.XRVgetmerrormsg(self.ptr).decode()

    def set_param(self, name, value):
        assert LIB.XRVsetintparam(LIB.XRVgetenv(self.ptr), name.encode(), value) == 0


class ModelView(tavrixpy.Model):
    """A Model over a library model that the test owns and frees."""
    _typename = "Model"     # as the Model class gives them
    _typeenum = 0

    def __init__(self, cap):
        object.__setattr__(self, "_cmodel", cap)

    def dispose(self):
        pass

    def __del__(self):
        pass


@pytest.fixture(scope="module")
def env():
    e = ctypes.c_void_p()
    assert LIB.XRVemptyenvadvinternal(ctypes.byref(e), 0, 11, 0, 1, *[None] * 7) == 0
    assert LIB.XRVsetintparam(e, b"OutputFlag", 0) == 0
    assert LIB.XRVstartenv(e) == 0
    yield e
    LIB.XRVfreeenv(e)


@pytest.fixture
def lm(env):
    m = Lib(env)
    yield m
    LIB.XRVfreemodel(m.ptr)


@pytest.fixture
def lm2(env):
    m = Lib(env, name=b"other")
    yield m
    LIB.XRVfreemodel(m.ptr)


def add_constr(lm, name=b"c0"):
    ind = (ctypes.c_int * 2)(0, 1)
    val = (ctypes.c_double * 2)(1.0, 1.0)
    assert LIB.XRVaddconstr(lm.ptr, 2, ind, val, b"<", 3.0, name) == 0
    lm.update()


def optimize(lm):
    assert LIB.XRVoptimize(lm.ptr) == 0, lm.errmsg()


# ---- attribute information and error text ---------------------------------------------


def test_getattrinfo(lm):
    v = Var(lm.cap, 0)
    assert tavrixpy._getattrinfo(v, "LB") == (2, 1, 1)
    assert tavrixpy._getattrinfo(obj=v, attrname="vtype") == (0, 1, 1)
    assert tavrixpy._getattrinfo(ModelView(lm.cap), "NumVars") == (1, 0, 0)
    assert tavrixpy._getattrinfo(Var(None, -1), "ConstrName") == (3, 2, 1)
    with pytest.raises(AttributeError) as e:
        tavrixpy._getattrinfo(v, "Foo")
    assert str(e.value) == "'tavrixpy.Var' object has no attribute 'Foo'"
    with pytest.raises(AttributeError) as e:
        tavrixpy._getattrinfo(ModelView(lm.cap), "Foo")
    assert str(e.value) == "'tavrixpy.Model' object has no attribute 'Foo'"
    with pytest.raises(TypeError):
        tavrixpy._getattrinfo(v)


def test_geterrormsg(lm, env):
    assert tavrixpy._geterrormsg(3) == ""
    with pytest.raises(AttributeError):
        Var(lm.cap, 9).LB
    text = lm.errmsg()
    assert text == "Index out of range for attribute 'LB'"
    assert tavrixpy._geterrormsg(Var(lm.cap, 0)) == text
    assert tavrixpy._geterrormsg(ModelView(lm.cap)) == text

    class HoldsEnv:
        _cenv = _capsule(env.value, None, None)
    LIB.XRVsetintparam(env, b"NoSuchParam", 1)
    assert tavrixpy._geterrormsg(HoldsEnv()) == LIB.XRVgeterrormsg(env).decode() != ""

    class Broken:
        @property
        def _cmodel(self):
            raise RuntimeError("no")
    assert tavrixpy._geterrormsg(Broken()) == ""


# ---- single reads ----------------------------------------------------------------------


def test_single_reads_convert_by_type(lm):
    v = Var(lm.cap, 1)
    assert (v.LB, v.UB, v.VType, v.VarName, v.BranchPriority) == (-2.0, math.inf, "I", "x1", 0)
    assert v.getAttr("lb") == v.LB and tavrixpy._getattr(obj=v, attrname="LB") == -2.0
    lm.set_dbl("LB", 0, -1e300)
    lm.set_dbl("Start", 1, 5e100)
    lm.set_dbl("Start", 2, 0.5)
    lm.update()
    assert Var(lm.cap, 0).LB == -math.inf
    # 1e101 (undefined) is kept, anything at or beyond 1e100 is infinite
    assert [Var(lm.cap, j).Start for j in range(3)] == [1e101, math.inf, 0.5]
    mv = ModelView(lm.cap)
    assert (tavrixpy._getattr(mv, "NumVars"), tavrixpy._getattr(mv, "ModelName"),
            tavrixpy._getattr(mv, "ObjCon")) == (3, "m", 0.0)


def test_single_read_failures(lm):
    table = [
        # (handle, name, exception, message)
        (Var(lm.cap, -1), "LB", TavrixError, "Var has not yet been added to the model"),
        (Constr(lm.cap, -2), "RHS", TavrixError, "Constr was removed from the model"),
        (Var(lm.cap, -2), "RHS", TavrixError, "Var was removed from the model"),
        (Var(lm.cap, -2), "Foo", AttributeError, "'tavrixpy.Var' object has no attribute 'Foo'"),
        (Var(lm.cap, 0), "RHS", AttributeError, "'tavrixpy.Var' object has no attribute 'RHS'"),
        (Var(lm.cap, 0), "NumVars", AttributeError,
         "'tavrixpy.Var' object has no attribute 'NumVars'"),
        (Constr(lm.cap, 0), "RHS", AttributeError, "Index out of range for attribute 'RHS'"),
        (Var(lm.cap, 0), "X", AttributeError, "Unable to retrieve attribute 'X'"),
        (ModelView(lm.cap), "ObjVal", AttributeError, "Unable to retrieve attribute 'ObjVal'"),
        (ModelView(lm.cap), "LB", AttributeError,
         "Attribute 'LB' is a variable attribute; it is read per element"),
    ]
    for handle, name, exc, message in table:
        with pytest.raises(exc) as e:
            tavrixpy._getattr(handle, name)
        assert str(e.value) == message, (handle, name)
        if exc is TavrixError:
            assert e.value.errno == 0


def test_pending_removal_reads_the_former_index(lm):
    assert Var(lm.cap, -5).VarName == "x2"
    assert Var(lm.cap, -3).index == 0


# ---- single writes ---------------------------------------------------------------------


def test_single_writes(lm):
    v0, v1, v2 = (Var(lm.cap, j) for j in range(3))
    v0.UB = math.inf
    v1.LB = -math.inf
    v2.Obj = 3                      # an int is accepted for a double
    v0.Start = 1e300                # passed unchanged
    v1.BranchPriority = True        # an int subclass
    v1.VType = "IB"                 # only the first character counts
    assert v0.setAttr("VarName", "first") is None
    assert v0.UB == 4.0             # not applied before the update
    lm.update()
    assert (lm.dbl("UB", 0), lm.dbl("LB", 1), lm.dbl("Obj", 2), lm.dbl("Start", 0)) == \
        (1e100, -1e100, 3.0, 1e300)
    assert (v1.BranchPriority, v1.VType, v0.VarName) == (1, "I", "first")
    mv = ModelView(lm.cap)
    tavrixpy._setattr(mv, "ModelName", "renamed")
    tavrixpy._setattr(mv, "ObjCon", -2.5)
    tavrixpy._setattr(obj=mv, attrname="ModelSense", newval=-1)
    lm.update()
    assert (tavrixpy._getattr(mv, "ModelName"), tavrixpy._getattr(mv, "ObjCon"),
            tavrixpy._getattr(mv, "ModelSense")) == ("renamed", -2.5, -1)


def test_single_write_failures(lm):
    v = Var(lm.cap, 0)
    mv = ModelView(lm.cap)
    table = [
        (v, "BranchPriority", 2.0, AttributeError, "Attribute 'BranchPriority' takes integer value"),
        (v, "VType", 5, AttributeError, "Attribute 'VType' takes character value"),
        (v, "VarName", 5, AttributeError, "Attribute 'VarName' takes string value"),
        (v, "LB", "abc", AttributeError, "Attribute 'LB' takes double value"),
        (v, "LB", None, AttributeError, "Attribute 'LB' takes double value"),
        (v, "X", "anything", AttributeError, "Attribute 'X' cannot be set"),
        (v, "RHS", 1.0, AttributeError, "'tavrixpy.Var' object has no attribute 'RHS'"),
        (v, "Foo", 1.0, AttributeError, "'tavrixpy.Var' object has no attribute 'Foo'"),
        (Var(lm.cap, -1), "X", 1.0, TavrixError, "Var has not yet been added to the model"),
        (Var(lm.cap, -2), "UB", 1.0, TavrixError, "Var was removed from the model"),
        (v, "VType", "", IndexError, "string index out of range"),
        (v, "BranchPriority", 2 ** 40, OverflowError, "value too large to convert to int"),
        (v, "VType", "Q", AttributeError,
         "Invalid value 'Q' for attribute 'VType' (expected one of C, B, I, S, N)"),
        (v, "LB", math.nan, AttributeError, "Invalid value NaN for attribute 'LB'"),
        (mv, "ModelSense", 1.0, AttributeError, "Attribute 'ModelSense' takes integer value"),
        (mv, "ObjCon", "x", AttributeError, "Attribute 'ObjCon' takes double value"),
        (mv, "ObjCon", -math.inf, AttributeError,
         "Invalid value -1e+100 for attribute 'ObjCon' (an objective constant must be finite: values of 1e+100 "
         "and more are infinite)"),
        (mv, "ModelName", b"x", AttributeError, "Attribute 'ModelName' takes string value"),
        # the model branch leaves settability to the library
        (mv, "NumVars", 4, AttributeError, "Unable to set attribute 'NumVars' (read-only)"),
    ]
    for handle, name, value, exc, message in table:
        with pytest.raises(exc) as e:
            tavrixpy._setattr(handle, name, value)
        assert str(e.value) == message, (name, value)
    with pytest.raises(TypeError):      # a numeric str passes the scalar test only
        v.LB = "3"
    with pytest.raises(ValueError):
        v.VarName = "a\0b"
    lm.update()
    assert (v.LB, v.VType, v.VarName) == (0.0, "C", "x0")


# ---- list reads ------------------------------------------------------------------------


def test_list_reads(lm):
    mv = ModelView(lm.cap)
    get = tavrixpy._gettypedattrlist
    assert get(mv, "UB", 2, [2, 2, 0, 1]) == [1.0, 1.0, 4.0, math.inf]
    assert get(mv, "VType", 0, [1, 0]) == ["I", "C"]
    assert get(mv, "VarName", 3, [2, 1]) == ["x2", "x1"]
    assert get(mv, "BranchPriority", 1, (0,)) == [0]
    assert get(obj=mv, attrname="LB", attrtype=2, inputlist=[]) == []
    assert get(mv, "LB", 2.0, [1.9]) == [-2.0]      # codes compare by equality, floats truncate
    lm.set_dbl("Start", 0, 1e100)
    lm.set_dbl("Start", 1, -1e100)
    lm.set_dbl("Start", 2, 7.5)
    lm.update()
    assert get(mv, "Start", 2, [0, 1, 2]) == [math.inf, -math.inf, 7.5]
    assert get(Var(lm.cap, 0), "Start", 2, [0]) == [math.inf]


def test_list_read_index_containers(lm):
    import numpy as np
    mv = ModelView(lm.cap)
    for ind in (np.array([2, 0], dtype=np.int32), np.array([2, 0]), np.array([[2], [0]]).flat,
                np.array([2.0, 0.0])):
        assert tavrixpy._gettypedattrlist(mv, "UB", 2, ind) == [1.0, 4.0]


def test_list_read_failures(lm):
    mv = ModelView(lm.cap)
    with pytest.raises(TavrixError) as e:
        tavrixpy._gettypedattrlist(mv, "UB", 2, [0, -1])
    assert (e.value.errno, e.value.message) == (INDEX_OUT_OF_RANGE,
                                                "Index out of range for attribute 'UB'")
    with pytest.raises(TavrixError) as e:
        tavrixpy._gettypedattrlist(mv, "UB", 1, [0])
    assert e.value.message == "Attribute 'UB' holds double values; it cannot be read as int"
    with pytest.raises(TypeError, match="an integer is required"):
        tavrixpy._gettypedattrlist(mv, "UB", 2, ["0"])
    with pytest.raises(OverflowError, match="value too large to convert to int"):
        tavrixpy._gettypedattrlist(mv, "UB", 2, [2 ** 33])
    with pytest.raises(TavrixError):
        tavrixpy._gettypedattrlist(mv, "UB", 7, [0])


# ---- list writes -----------------------------------------------------------------------


def test_list_writes(lm):
    mv = ModelView(lm.cap)
    put = tavrixpy._settypedattrlist
    # infinities go as the library's, other values unchanged (Start takes
    # any value: objective coefficients must be finite, bounds from 1e20
    # on are infinite)
    assert put(mv, "Start", 2, [0, 1, 2], [math.inf, -math.inf, 1e300]) is None
    put(mv, "BranchPriority", 1, [0, 1], [1.9, -1.9])
    put(mv, "VType", 0, [0, 1], ["B", b"I"])
    put(mv, "VarName", 3, [2, 0, 1], ["c", "a", "b", "unused"])    # extra values are ignored
    put(mv, "LB", 2, [], [])
    put(mv, "LB", 9, [0], [1.0])                   # an unknown type code writes nothing
    lm.update()
    get = tavrixpy._gettypedattrlist
    assert [lm.dbl("Start", j) for j in range(3)] == [1e100, -1e100, 1e300]
    assert get(mv, "BranchPriority", 1, [0, 1]) == [1, -1]
    assert get(mv, "VType", 0, [0, 1]) == ["B", "I"]
    assert get(mv, "VarName", 3, [0, 1, 2]) == ["a", "b", "c"]
    assert get(mv, "LB", 2, [0]) == [0.0]


def test_list_write_arrays(lm):
    import numpy as np
    mv = ModelView(lm.cap)
    tavrixpy._settypedattrlist(mv, "Start", 2, np.array([2, 1]), np.array([np.inf, 0.25]))
    tavrixpy._settypedattrlist(mv, "BranchPriority", 1, np.arange(3, dtype=np.int32),
                               np.array([7, 8, 9]))
    lm.update()
    assert (lm.dbl("Start", 2), lm.dbl("Start", 1)) == (1e100, 0.25)
    assert tavrixpy._gettypedattrlist(mv, "BranchPriority", 1, [0, 1, 2]) == [7, 8, 9]


def test_list_write_failures_write_nothing(lm):
    mv = ModelView(lm.cap)
    put = tavrixpy._settypedattrlist
    table = [
        ("VType", 0, [0], ["BI"], ValueError,
         "only single character unicode strings can be converted to Py_UCS4, got length 2"),
        ("VType", 0, [0], [b"BI"], TypeError, "ord() expected a character, but string of length 2 found"),
        ("VType", 0, [0], [5], TypeError, "ord() expected string of length 1, but int found"),
        ("LB", 2, [0, 1], [1.0], IndexError, None),
        ("LB", 2, [0], ["1"], TypeError, None),
        ("LB", 2, ["a"], [1.0], TypeError, "an integer is required"),
        ("BranchPriority", 1, [0], [2 ** 40], OverflowError, "value too large to convert to int"),
        # every string is converted before the call, also those past the indices
        ("VarName", 3, [0, 1, 2], ["a", "b", "c", 5], AttributeError, None),
        ("VType", 0, [0, 1], ["C", "Q"], AttributeError,
         "Invalid value 'Q' for attribute 'VType' (expected one of C, B, I, S, N)"),
        ("UB", 2, [0, 5], [1.0, 1.0], AttributeError, "Index out of range for attribute 'UB'"),
    ]
    for name, code, ind, values, exc, message in table:
        with pytest.raises(exc) as e:
            put(mv, name, code, ind, values)
        if message is not None:
            assert str(e.value) == message, name
    lm.update()
    get = tavrixpy._gettypedattrlist
    assert get(mv, "VType", 0, [0, 1]) == ["C", "I"]
    assert get(mv, "VarName", 3, [0, 1, 2]) == ["x0", "x1", "x2"]
    assert get(mv, "UB", 2, [0]) == [4.0]


# ---- prefetch --------------------------------------------------------------------------


def test_prefetch(lm):
    # no index test: a handle awaiting update may prefetch
    assert Var(lm.cap, -1).prefetchAttr("LB") is None
    assert tavrixpy._prefetchattr(Var(lm.cap, -2), "X") is None
    with pytest.raises(AttributeError, match="'tavrixpy.Var' object has no attribute 'RHS'"):
        Var(lm.cap, 0).prefetchAttr("RHS")
    assert tavrixpy._prefetchattr(ModelView(lm.cap), "RHS") is None
    with pytest.raises(AttributeError, match="'tavrixpy.Model' object has no attribute 'Foo'"):
        tavrixpy._prefetchattr(ModelView(lm.cap), "Foo")


# ---- routing and listing -----------------------------------------------------------


def test_routing(lm):
    v = Var(lm.cap, 0)
    v._mark = 1
    assert v._mark == 1 and v.__dict__ == {"_mark": 1}
    v._typename = "Other"
    assert v._typename == "Var" and v.__dict__["_typename"] == "Other"
    with pytest.raises(AttributeError, match="'tavrixpy.Var' object has no attribute 'index'"):
        v.index = 3
    with pytest.raises(AttributeError, match="'tavrixpy.Var' object has no attribute 'Foo'"):
        v.Foo = 3
    with pytest.raises(IndexError):
        setattr(v, "", 1)
    assert not hasattr(v, "Foo")
    with pytest.raises(TavrixError):
        hasattr(Var(lm.cap, -1), "LB")
    # reaching getAttr through the instance: a subclass changes attribute syntax
    class Traced(Var):
        def getAttr(self, attrname):
            return ("traced", attrname)
    assert Traced(lm.cap, 0).LB == ("traced", "LB")
    # QConstr and GenConstr have no index property: the name goes to the library
    with pytest.raises(AttributeError, match="'tavrixpy.QConstr' object has no attribute 'index'"):
        QConstr(lm.cap, 0).index


def test_handle_without_fields_fails_without_recursion(lm):
    v = Var(lm.cap, 0)
    try:
        w = copy.copy(v)
    except Exception:
        return          # copying is refused outright: nothing to read
    with pytest.raises(Exception):
        w.LB


def test_dir_lists_the_element_attributes(lm):
    listing = dir(Var(lm.cap, 0))
    assert listing == sorted(set(listing))
    assert {"_cmodel", "_colno", "getAttr", "LB", "VarName", "X"} <= set(listing)
    assert not {"NumVars", "RHS", "ConstrName"} & set(listing)
    assert "RHS" in dir(Constr(lm.cap, 0)) and "QCName" in dir(QConstr(None, -1))


# ---- text forms, hashing and sameness ---------------------------------------------------


def test_var_names_and_representations(lm):
    table = [
        (0, ("x0", False, False), "<tavrix.Var x0>"),
        (-1, ("*Awaiting Model Update*", True, False), "<tavrix.Var *Awaiting Model Update*>"),
        (3, ("*Awaiting Model Update*", True, False), "<tavrix.Var *Awaiting Model Update*>"),
        (-2, ("*Removed*", False, True), "<tavrix.Var *Removed*>"),
        (-4, ("x1", True, True), "<tavrix.Var x1 (Removed)>"),
    ]
    for code, safename, text in table:
        v = Var(lm.cap, code)
        assert (v._safename(), repr(v), str(v)) == (safename, text, text), code
    # detached by dispose: no library call is needed
    assert repr(Var(None, -1)) == "<tavrix.Var *Awaiting Model Update*>"


def test_constraint_representations(lm):
    table = [
        (Constr(lm.cap, -1), "<tavrix.Constr *Awaiting Model Update*>"),
        (Constr(lm.cap, 0), "<tavrix.Constr *Awaiting Model Update*>"),   # beyond NumConstrs
        (Constr(lm.cap, -2), "<tavrix.Constr *Removed*>"),
        (SOS(lm.cap, -1), "<tavrix.SOS *Awaiting Model Update*>"),
        (SOS(lm.cap, -2), "<tavrix.SOS *Removed*>"),
        (SOS(lm.cap, -7), "<tavrix.SOS 4 (Removed)>"),
        (SOS(lm.cap, 3), "<tavrix.SOS 3>"),
        (GenConstr(lm.cap, 0), "<tavrix.GenConstr 0>"),
        (GenConstr(lm.cap, -3), "<tavrix.GenConstr 0 (Removed)>"),
        (GenConstr(None, -1), "<tavrix.GenConstr *Awaiting Model Update*>"),
        (QConstr(lm.cap, -1), "<tavrix.QConstr Not Yet Added>"),
        (QConstr(None, -1), "<tavrix.QConstr Not Yet Added>"),
        (QConstr(lm.cap, -2), "<tavrix.QConstr Deleted>"),
    ]
    assert [repr(h) for h, _ in table] == [text for _, text in table]
    with pytest.raises(AttributeError, match="Index out of range for attribute 'QCName'"):
        repr(QConstr(lm.cap, 0))


def test_constr_with_name(lm):
    add_constr(lm, b"cap")
    assert repr(Constr(lm.cap, 0)) == "<tavrix.Constr cap>"
    assert repr(Constr(lm.cap, -3)) == "<tavrix.Constr cap (Removed)>"
    assert (Constr(lm.cap, 0).RHS, Constr(lm.cap, 0).Sense) == (3.0, "<")


def test_var_hash(lm):
    assert [hash(Var(lm.cap, j)) for j in range(3)] == [0, 1, 2]
    # Two handles of one index collide; the dict then compares them with ==,
    # which builds a constraint whose truth value is refused.
    with pytest.raises(TavrixError):
        {Var(lm.cap, 1): "a"}.get(Var(lm.cap, 1))
    for code, message in [(-1, "Variable has not yet been added to the model"),
                          (3, "Variable has not yet been added to the model"),
                          (-2, "Variable was removed from the model"),
                          (-4, "Variable was removed from the model")]:
        with pytest.raises(TavrixError) as e:
            hash(Var(lm.cap, code))
        assert (e.value.errno, e.value.message) == (0, message)
    # the other handles hash by identity
    c = Constr(lm.cap, 0)
    assert {c: 1}[c] == 1


def test_same_as(lm, lm2):
    v = Var(lm.cap, 1)
    marked = Var(lm.cap, 1)
    marked._seen = True
    table = [
        (v, v, True),
        (v, Var(lm.cap, 1), True),
        (Var(lm.cap, -1), Var(lm.cap, -1), True),
        (v, Var(lm2.cap, 1), False),
        (v, Var(lm.cap, 2), False),
        (v, Constr(lm.cap, 1), False),
        (v, 1, False),
        (v, marked, False),
        (Constr(lm.cap, 0), Constr(lm.cap, 0), True),
        (Constr(lm.cap, 0), Var(lm.cap, 0), False),
        (Constr(lm.cap, 0), Constr(lm2.cap, 0), False),
    ]
    assert [a.sameAs(b) for a, b, _ in table] == [r for _, _, r in table]

    class Sub(Var):
        pass
    assert v.sameAs(Sub(lm.cap, 1))
    assert not hasattr(SOS, "sameAs") and not hasattr(QConstr, "sameAs")


def test_representation_with_a_solution(lm):
    optimize(lm)
    v = Var(lm.cap, 0)
    assert repr(v) == "<tavrix.Var x0 (value {})>".format(v.X)

    class NoValue(Var):
        def getAttr(self, attrname):
            if attrname == "X":
                raise AttributeError("no value")
            return super().getAttr(attrname)
    assert repr(NoValue(lm.cap, 0)) == "<tavrix.Var x0>"
    assert repr(Var(lm.cap, -3)) == "<tavrix.Var x0 (Removed)>"


def test_handles_of_a_freed_model(env):
    # Model.dispose marks the model's capsule as released; borrow the mark
    # from a disposed environment's capsule.
    e = tavrixpy.Env(empty=True)
    cenv = e._cenv
    e.dispose()
    ctx = ctypes.pythonapi.PyCapsule_GetContext
    ctx.restype, ctx.argtypes = ctypes.c_void_p, [ctypes.py_object]
    setctx = ctypes.pythonapi.PyCapsule_SetContext
    setctx.restype, setctx.argtypes = ctypes.c_int, [ctypes.py_object, ctypes.c_void_p]
    lm = Lib(env)
    v = Var(lm.cap, 1)
    assert LIB.XRVfreemodel(lm.ptr) == 0
    assert setctx(lm.cap, ctx(cenv)) == 0
    # no freed pointer reaches the library: every use ends in an exception
    assert not hasattr(v, "Foo")
    assert repr(v) == "<tavrix.Var *Awaiting Model Update*>"
    with pytest.raises(TavrixError):
        v.LB
    with pytest.raises(TavrixError):
        v.UB = 1.0
    with pytest.raises(TavrixError):
        tavrixpy._gettypedattrlist(v, "LB", 2, [0])
    with pytest.raises(TavrixError):
        tavrixpy._settypedattrlist(v, "LB", 2, [0], [1.0])
    with pytest.raises(TavrixError):
        v.prefetchAttr("LB")
    assert isinstance(tavrixpy._geterrormsg(v), str)


@pytest.fixture
def model_env():
    """A module environment (the `env` of this file is a library one)."""
    e = tavrixpy.Env(params={"OutputFlag": 0})
    yield e
    e.dispose()


def test_setattr_with_dicts_of_other_keys_raises(model_env):
    # A key of the element dict missing from the value dict was looked up
    # where no exception may pass: the process aborted.
    m = tavrixpy.Model(env=model_env)
    x = m.addVars(3)
    m.update()
    with pytest.raises(KeyError):
        m.setAttr("LB", {2: x[2]}, {0: 1.0})
    m.setAttr("LB", {0: x[0], 2: x[2]}, {0: 1.0, 2: 2.0})
    m.update()
    assert [v.LB for v in x.values()] == [1.0, 0.0, 2.0]
