"""The library's attribute table, read through the C API with a NULL model."""
import ctypes

import pytest

CHAR, INT, DBL, STR = 0, 1, 2, 3
MODEL, VAR, CONSTR, SOS, QCONSTR, GENCONSTR = 0, 1, 2, 3, 4, 5
ERROR_UNKNOWN_ATTRIBUTE = 10004

# Every model and element attribute, in the library's attribute order, with
# the kind of element that owns it.
ATTRS = [
    (MODEL, "NumConstrs NumVars NumSOS NumQConstrs NumGenConstrs NumNZs DNumNZs "
            "NumQNZs NumQCNZs NumIntVars NumBinVars NumPWLObjVars ModelName "
            "ModelSense ObjCon IsMIP IsQP IsQCP IsMultiObj IISMinimal Kappa "
            "KappaExact MaxCoeff MinCoeff MaxBound MinBound MaxObjCoeff "
            "MinObjCoeff MaxRHS MinRHS MaxQCRHS MinQCRHS MaxQCCoeff MinQCCoeff "
            "MaxQCLCoeff MinQCLCoeff MaxQObjCoeff MinQObjCoeff ObjVal ObjBound "
            "ObjBoundC PoolObjBound PoolObjVal MIPGap Runtime Work Status "
            "SolCount IterCount NodeCount BarIterCount FarkasProof NumStart "
            "TuneResultCount Fingerprint ConcurrentWinMethod"),
    (VAR, "LB UB Obj VType VarName X RC Xn BarX Start VarHintVal VarHintPri "
          "BranchPriority Partition VBasis PWLObjCvx PoolIgnore IISLB IISUB "
          "IISLBForce IISUBForce SAObjLow SAObjUp SALBLow SALBUp SAUBLow SAUBUp "
          "UnbdRay PStart PreFixVal VarPreStat VTag"),
    (CONSTR, "Sense RHS ConstrName Pi Slack CBasis IISConstr IISConstrForce "
             "SARHSLow SARHSUp FarkasDual DStart Lazy CTag"),
    (SOS, "IISSOS IISSOSForce"),
    (QCONSTR, "QCSense QCRHS QCName IISQConstr IISQConstrForce QCPi QCSlack QCTag"),
    (GENCONSTR, "GenConstrType GenConstrName IISGenConstr IISGenConstrForce"),
    (GENCONSTR, "FuncPieceError FuncPieceLength FuncPieceRatio FuncPieces FuncNonlinear"),
    (MODEL, "MaxVio BoundVio BoundSVio BoundVioIndex BoundSVioIndex BoundVioSum "
            "BoundSVioSum ConstrVio ConstrSVio ConstrVioIndex ConstrSVioIndex "
            "ConstrVioSum ConstrSVioSum ConstrResidual ConstrSResidual "
            "ConstrResidualIndex ConstrSResidualIndex ConstrResidualSum "
            "ConstrSResidualSum DualVio DualSVio DualVioIndex DualSVioIndex "
            "DualVioSum DualSVioSum DualResidual DualSResidual DualResidualIndex "
            "DualSResidualIndex DualResidualSum DualSResidualSum ComplVio "
            "ComplVioIndex ComplVioSum IntVio IntVioIndex IntVioSum"),
    (VAR, "ObjN"),
    (MODEL, "ObjNCon ObjNPriority ObjNWeight ObjNRelTol ObjNAbsTol ObjNVal ObjNName NumObj"),
    (VAR, "ScenNLB ScenNUB ScenNObj"),
    (CONSTR, "ScenNRHS"),
    (MODEL, "ScenNName"),
    (VAR, "ScenNX"),
    (MODEL, "ScenNObjBound ScenNObjVal NumScenarios"),
]
OWNER = {name: owner for owner, names in ATTRS for name in names.split()}
ORDER = [name for _, names in ATTRS for name in names.split()]
BATCH_NAMES = ["BatchErrorCode", "BatchErrorMessage", "BatchID", "BatchStatus"]


@pytest.fixture(scope="module")
def capi(lib):
    p_int = ctypes.POINTER(ctypes.c_int)
    lib.XRVgetattrinfo.argtypes = [ctypes.c_void_p, ctypes.c_char_p, p_int, p_int, p_int]
    lib.XRVgetattrinfo.restype = ctypes.c_int
    lib.XRVgetnumattributes.argtypes = [ctypes.c_void_p]
    lib.XRVgetnumattributes.restype = ctypes.c_int
    lib.XRVgetattrname.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_char_p)]
    lib.XRVgetattrname.restype = ctypes.c_int
    lib.XRVgetmerrormsg.argtypes = [ctypes.c_void_p]
    lib.XRVgetmerrormsg.restype = ctypes.c_char_p
    return lib


def info(capi, name):
    """(status, type, owner, settable) of `name` for a NULL model."""
    t, o, s = ctypes.c_int(-7), ctypes.c_int(-7), ctypes.c_int(-7)
    raw = name if isinstance(name, bytes) or name is None else name.encode()
    rc = capi.XRVgetattrinfo(None, raw, ctypes.byref(t), ctypes.byref(o), ctypes.byref(s))
    return rc, t.value, o.value, s.value


def test_every_attribute_is_known_with_its_owner(capi):
    assert len(ORDER) == len(set(ORDER)) == 176
    wrong = []
    for name in ORDER:
        rc, typ, owner, settable = info(capi, name)
        if rc != 0 or owner != OWNER[name] or typ not in (CHAR, INT, DBL, STR) \
                or settable not in (0, 1):
            wrong.append((name, rc, typ, owner, settable))
    assert wrong == []


def test_lookup_ignores_letter_case(capi):
    wrong = []
    for name in ORDER:
        expected = info(capi, name)
        for spelling in (name.lower(), name.upper(), name[0].lower() + name[1:]):
            if info(capi, spelling) != expected:
                wrong.append(spelling)
    assert wrong == []


@pytest.mark.parametrize("name,typ,owner,settable", [
    ("NumVars", INT, MODEL, 0),
    ("Status", INT, MODEL, 0),
    ("IsMIP", INT, MODEL, 0),
    ("ModelName", STR, MODEL, 1),
    ("ModelSense", INT, MODEL, 1),
    ("ObjCon", DBL, MODEL, 1),
    ("ObjVal", DBL, MODEL, 0),
    ("IterCount", DBL, MODEL, 0),
    ("NodeCount", DBL, MODEL, 0),
    ("NumStart", INT, MODEL, 1),
    ("LB", DBL, VAR, 1),
    ("VType", CHAR, VAR, 1),
    ("VarName", STR, VAR, 1),
    ("X", DBL, VAR, 0),
    ("Xn", DBL, VAR, 0),
    ("Start", DBL, VAR, 1),
    ("BranchPriority", INT, VAR, 1),
    ("Sense", CHAR, CONSTR, 1),
    ("RHS", DBL, CONSTR, 1),
    ("Pi", DBL, CONSTR, 0),
    ("Slack", DBL, CONSTR, 0),
    ("Lazy", INT, CONSTR, 1),
    ("QCSense", CHAR, QCONSTR, 1),
    ("QCRHS", DBL, QCONSTR, 1),
    ("QCSlack", DBL, QCONSTR, 0),
    ("GenConstrType", INT, GENCONSTR, 0),
    ("FuncPieces", INT, GENCONSTR, 1),
    ("FuncPieceError", DBL, GENCONSTR, 1),
    ("MaxVio", DBL, MODEL, 0),
    ("ObjN", DBL, VAR, 1),
    ("ObjNCon", DBL, MODEL, 1),
    ("ObjNPriority", INT, MODEL, 1),
    ("ObjNVal", DBL, MODEL, 0),
    ("NumObj", INT, MODEL, 1),
    ("ScenNRHS", DBL, CONSTR, 1),
    ("ScenNX", DBL, VAR, 0),
    ("ScenNObjVal", DBL, MODEL, 0),
    ("NumScenarios", INT, MODEL, 1),
])
def test_type_owner_and_settability(capi, name, typ, owner, settable):
    assert info(capi, name) == (0, typ, owner, settable)


def test_naming_families_are_consistent(capi):
    # Names, tags, IIS flags and violation indices each share one form.
    wrong = []
    for name in ORDER:
        rc, typ, owner, settable = info(capi, name)
        if name.endswith(("Name", "Tag")) and (typ, settable) != (STR, 1):
            wrong.append(name)
        if name.startswith("IIS") and name.endswith("Force") and (typ, settable) != (INT, 1):
            wrong.append(name)
        if name.startswith("IIS") and not name.endswith("Force") and (typ, settable) != (INT, 0):
            wrong.append(name)
        if name.endswith("Index") and (typ, owner, settable) != (INT, MODEL, 0):
            wrong.append(name)
        if name.endswith(("Vio", "VioSum", "Residual", "ResidualSum")) and \
                (typ, owner, settable) != (DBL, MODEL, 0):
            wrong.append(name)
    assert wrong == []


@pytest.mark.parametrize("name", ["NoSuchAttribute", "", "ObjVal ", "Obj_Val", "X1"] + BATCH_NAMES)
def test_unknown_name_fails_with_a_text(capi, name):
    assert info(capi, name)[0] == ERROR_UNKNOWN_ATTRIBUTE
    text = capi.XRVgetmerrormsg(None).decode()
    assert text and name.strip() in text


def test_null_name_is_refused(capi):
    assert info(capi, None)[0] != 0


def test_owner_alone_can_be_asked(capi):
    # The module's attribute listing passes NULL for the type and the flag.
    owner = ctypes.c_int(-7)
    assert capi.XRVgetattrinfo(None, b"slack", None, ctypes.byref(owner), None) == 0
    assert owner.value == CONSTR


def test_enumeration_lists_every_attribute_once_in_order(capi):
    count = capi.XRVgetnumattributes(None)
    assert count == len(ORDER)
    names = []
    for i in range(count):
        out = ctypes.c_char_p()
        assert capi.XRVgetattrname(None, i, ctypes.byref(out)) == 0
        names.append(out.value.decode())
    assert names == ORDER
    for i in (-1, count):
        out = ctypes.c_char_p()
        assert capi.XRVgetattrname(None, i, ctypes.byref(out)) != 0
