"""XRV and its holders: values, identities, docstrings and the read-only
guards; the attribute and parameter constants against the library's own
tables."""
import ctypes
import pathlib

import pytest

import tavrixpy
from tavrixpy import XRV, TavrixError

LIB = ctypes.CDLL(str(pathlib.Path(tavrixpy.__file__).parent / ".libs" / "libzuduroviv110.so"))
_vp, _name_out = ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p)
for _fn, _args in {"XRVemptyenvadvinternal": [ctypes.POINTER(_vp)] + [ctypes.c_int] * 4 + [_vp] * 7,
                   "XRVfreeenv": [_vp], "XRVgetnumattributes": [_vp],
                   "XRVgetattrname": [_vp, ctypes.c_int, _name_out],
                   "XRVgetnumbatchattributes": [_vp],
                   "XRVgetbatchattrname": [_vp, ctypes.c_int, _name_out],
                   "XRVgetnumparams": [_vp], "XRVgetparamname": [_vp, ctypes.c_int, _name_out]}.items():
    getattr(LIB, _fn).argtypes = _args
    getattr(LIB, _fn).restype = ctypes.c_int


def _enumerated(count, name_of):
    names = []
    for i in range(count):
        out = ctypes.c_char_p()
        assert name_of(i, ctypes.byref(out)) == 0
        names.append(out.value.decode())
    return names


@pytest.fixture(scope="module")
def library_tables():
    """The library's own lists: model attributes, batch attributes and
    parameters, in the library's order."""
    env = ctypes.c_void_p()
    assert LIB.XRVemptyenvadvinternal(ctypes.byref(env), 0, 11, 0, 1, *[None] * 7) == 0
    try:
        attrs = _enumerated(LIB.XRVgetnumattributes(None), lambda i, p: LIB.XRVgetattrname(None, i, p))
        batch = _enumerated(LIB.XRVgetnumbatchattributes(env),
                            lambda i, p: LIB.XRVgetbatchattrname(env, i, p))
        params = _enumerated(LIB.XRVgetnumparams(env), lambda i, p: LIB.XRVgetparamname(env, i, p))
    finally:
        LIB.XRVfreeenv(env)
    assert attrs and batch and params
    return attrs, batch, params


def test_holders_under_two_names():
    for low, cap, cls in [("attr", "Attr", "AttrConstClass"), ("param", "Param", "ParamConstClass"),
                          ("callback", "Callback", "CallbackClass"), ("error", "Error", "ErrorConstClass"),
                          ("status", "Status", "StatusConstClass")]:
        assert getattr(XRV, low) is getattr(XRV, cap)
        assert type(getattr(XRV, cap)) is getattr(tavrixpy, cls)
    names = list(vars(XRV))
    assert names.index("attr") < names.index("Attr") < names.index("param") < names.index("LOADED")


@pytest.mark.parametrize("name, value", [
    ("OPTIMAL", 2), ("LOADED", 1), ("MEM_LIMIT", 17), ("BATCH_CREATED", 1), ("BATCH_COMPLETED", 5),
    ("LESS_EQUAL", "<"), ("GREATER_EQUAL", ">"), ("EQUAL", "="), ("SEMIINT", "N"), ("SEMICONT", "S"),
    ("MINIMIZE", 1), ("MAXIMIZE", -1), ("SOS_TYPE2", 2), ("GENCONSTR_LOGISTIC", 17),
    ("GENCONSTR_POLY", 8), ("NONBASIC_UPPER", -2), ("MAXINT", 2000000000), ("MAX_NAMELEN", 255),
    ("MAX_STRLEN", 512), ("MAX_TAGLEN", 10240), ("MAX_CONCURRENT", 64), ("DEFAULT_ZR_PORT", 61000),
    ("VERSION_MAJOR", 11), ("VERSION_MINOR", 0), ("VERSION_TECHNICAL", 1),
    ("ERROR_OUT_OF_MEMORY", 10001), ("ERROR_SECURITY", 10032), ("ERROR_NOT_IN_MODEL", 20001),
    ("ERROR_INTERNAL", 20003), ("METHOD_NONE", -1), ("METHOD_AUTO", -1),
    ("METHOD_DETERMINISTIC_CONCURRENT_SIMPLEX", 5), ("PARTITION_EARLY", 16), ("PARTITION_CLEANUP", 1),
    ("PHASE_MIP_IMPROVE", 2), ("FEASRELAX_CARDINALITY", 2), ("VARBRANCH_STRONG", 3),
])
def test_values(name, value):
    v = getattr(XRV, name)
    assert v == value and type(v) is type(value)


def test_numeric_limits_are_floats():
    assert XRV.INFINITY == 1e100 and type(XRV.INFINITY) is float
    assert XRV.UNDEFINED == 1e101 and type(XRV.UNDEFINED) is float


def test_xrv_docstring():
    doc = XRV.__doc__
    assert doc.startswith("\n  Tavrix constants.  Constants defined in this class are as follows:\n\n")
    assert doc.endswith("  (e.g., \"help(XRV.attr)\").\n  ")
    assert "GENCONSTR_PWL GENCONSTR_POLY,\n" in doc
    assert "GENCONSTR_TAN\n" in doc and "LOGISTIC" not in doc


def test_xrv_is_an_unguarded_namespace(monkeypatch):
    monkeypatch.setattr(XRV, "INFINITY", 1e30)
    assert XRV.INFINITY == 1e30
    monkeypatch.setattr(XRV, "NEWNAME", 5, raising=False)
    assert XRV.NEWNAME == 5


@pytest.mark.parametrize("holder, message", [
    (XRV.Attr, "Modifying Tavrix attribute constant not allowed"),
    (XRV.Param, "Modifying Tavrix parameter constant not allowed"),
    (XRV.Status, "Modifying Tavrix status constant not allowed"),
])
@pytest.mark.parametrize("name", ["ObjVal", "TimeLimit", "OPTIMAL", "NewName", "_private"])
def test_guarded_holders_refuse_every_assignment(holder, message, name):
    before = getattr(holder, name, None)
    with pytest.raises(TavrixError) as e:
        setattr(holder, name, 10)
    assert e.value.errno == 0 and e.value.message == message and str(e.value) == message
    with pytest.raises(TavrixError):
        holder.__setattr__(name, 10)
    assert getattr(holder, name, None) == before
    assert vars(holder) == {}


def test_holder_class_itself_is_not_guarded(monkeypatch):
    monkeypatch.setattr(tavrixpy.StatusConstClass, "EXTRA", 99, raising=False)
    assert XRV.Status.EXTRA == 99
    with pytest.raises(AttributeError):
        del XRV.Attr.ObjVal


def test_attribute_names(library_tables):
    attrs, batch, _ = library_tables
    names = [n for n, v in vars(tavrixpy.AttrConstClass).items() if isinstance(v, str) and not n.startswith("__")]
    # every attribute the library knows (the model's, then the batch's) has
    # its constant, and every constant names one of them
    assert names == attrs + batch and all(getattr(XRV.Attr, n) == n for n in names)
    assert names[0] == "NumConstrs" and names[-1] == "BatchStatus"
    assert XRV.Attr.ObjVal == "ObjVal"
    with pytest.raises(AttributeError):
        XRV.Attr.numconstrs
    doc = XRV.Attr.__doc__
    assert "Capitalization is ignored in Tavrix attribute names, so\n  model.numConstrs and model.NumConstrs are equivalent." in doc
    for heading in ["General model attributes (e.g., model.numConstrs):", "Variable attributes (e.g., var.lb):",
                    "Constraint attributes (e.g., constr.sense):", "SOS (e.g., sos.IISSOS):",
                    "Quadratic constraint attributes (e.g., qc.sense):", "GenConstr (e.g., genconstr.IISGenConstr):",
                    "GenConstr (only for function constraints)", "Solution quality (e.g., model.constrVio):",
                    "Multi-objectives", "Multi-scenarios", "Batch Objects"]:
        assert "\n  " + heading + "\n" in doc
    assert "    status: Current status of model (help(XRV) gives a list of codes)\n" in doc
    assert "Variable type (XRV.CONTINUOUS, XRV.BINARY, XRV.INTEGER,\n" in doc


def test_parameter_names_and_overview(library_tables):
    params = library_tables[2]
    names = [n for n, v in vars(tavrixpy.ParamConstClass).items() if isinstance(v, str) and not n.startswith("__")]
    # one constant per parameter of the library, in the library's order
    assert names == params and len(set(names)) == len(params)
    assert all(getattr(XRV.Param, n) == n for n in names)
    assert XRV.Param.Zentor == "Zentor" and XRV.Param.JobID == "JobID"
    with pytest.raises(AttributeError):
        XRV.Param.timelimit
    doc = tavrixpy.ParamConstClass.__doc__
    assert "Tavrix parameters are used to control the optimization process." in doc
    assert "Parameters fall into the following categories:" in doc
    body = doc.split("Parameters fall into the following categories:")[1]
    listed = [l.split(":")[0].strip() for l in body.splitlines() if l.startswith("    ") and not l.startswith("     ")]
    # the overview lists every parameter but the three it leaves out, once
    unlisted = {"DistributedMIPJobs", "CloudHost", "JobID"}
    assert len(set(listed)) == len(listed) and set(listed) == set(params) - unlisted
    assert not unlisted & set(listed)
    assert "    TimeLimit: limits the total time expended (in seconds)\n" in doc
    assert "'*' and '?' wildcards" in doc and "paramHelp('paramname')" in doc
    cls_doc = tavrixpy.ParamClass.__doc__
    assert cls_doc.startswith(
        "\n  Tavrix parameters are used to control the optimization process.  They all\n"
        "  have default values, but their values can be queried or modified through the\n"
        "  Model.Params class (e.g., 'limit = model.Params.nodeLimit',\n"
        "  'model.Params.MIPGap = 0.0').\n")
    other = cls_doc.split("  Other:\n")[1]
    assert other.index("IISMethod:") < other.index("IntegralityFocus:") < other.index("JSONSolDetail:")
    assert "XRV.Param" not in cls_doc and "paramHelp('paramname')" in cls_doc


def test_status_and_error_holders():
    sdoc = tavrixpy.StatusConstClass.__doc__
    lines = sdoc.split("\n")
    assert lines[0] == "" and lines[-1] == "  "
    assert lines[1] == "  Tavrix optimization status codes (e.g., model.status == XRV.OPTIMAL):"
    codes = [l for l in lines if l.startswith("    ")]
    assert len(codes) == 17 and codes[0].startswith("    LOADED:") and codes[-1].startswith("    MEM_LIMIT:")
    edoc = tavrixpy.ErrorConstClass.__doc__
    assert "Tavrix error codes (e.g., exception.errno == XRV.ERROR_OUT_OF_MEMORY):" in edoc
    assert edoc.index("INVALID_PIECEWISE_OBJ:") < edoc.index("NOT_IN_MODEL:") < edoc.index("FAILED_TO_CREATE_MODEL:") < edoc.index("CLOUD:")
    assert XRV.Error.OUT_OF_MEMORY == 10001 and XRV.Error.INTERNAL == 20003
    with pytest.raises(AttributeError):
        XRV.Error.SECURITY
    XRV.Error.NUMERIC = 5                     # the error holder is not guarded
    try:
        assert XRV.error.NUMERIC == 5 and tavrixpy.ErrorConstClass.NUMERIC == 10014
        assert XRV.ERROR_NUMERIC == 10014
    finally:
        del XRV.Error.NUMERIC


def test_callback_codes():
    cb = XRV.Callback
    assert XRV.callback is cb and vars(cb) == {"_CallbackClass__cbfunc": None}
    assert (cb.MIPSOL, cb.MIPSOL_SOL, cb.MIP_OBJBST, cb.IIS_BOUNDGUESS) == (4, 4001, 3000, 9006)
    where = ["POLLING", "PRESOLVE", "SIMPLEX", "MIP", "MIPSOL", "MIPNODE", "MESSAGE", "BARRIER", "MULTIOBJ", "IIS"]
    assert [getattr(cb, w) for w in where] == list(range(10))
    items = [(n, v) for n, v in vars(tavrixpy.CallbackClass).items() if isinstance(v, int)]
    what = items[10:]
    assert len(what) == 54
    group = {"PRE": "PRESOLVE", "SPX": "SIMPLEX", "MSG": "MESSAGE", "RUNTIME": "MESSAGE", "WORK": "MESSAGE"}
    for n, v in what:
        prefix = n.split("_")[0]
        assert v // 1000 == getattr(cb, group.get(prefix, prefix)), n
    doc = tavrixpy.CallbackClass.__doc__
    assert "Callbacks are user methods that are called by the Tavrix solver" in doc
    assert doc.index("POLLING:") < doc.index("BARRIER:") < doc.index("MIP:") < doc.index("MESSAGE:")
    assert doc.index("RUNTIME:") < doc.index("PRE_COLDEL:") < doc.index("IIS_BOUNDGUESS:") < doc.index("MSG_STRING:")
    assert "cbCut(), cbGet(), cbGetNodeRel(), cbGetSolution(), cbSetSolution()" in doc
    cb.MIPSOL = 99                             # not guarded: shadows the class code
    try:
        assert XRV.Callback.MIPSOL == 99 and tavrixpy.CallbackClass.MIPSOL == 4
    finally:
        del cb.MIPSOL


def test_help_shows_docstrings(capsys):
    tavrixpy.help(XRV)
    assert capsys.readouterr().out == XRV.__doc__ + "\n"
