"""The library's parameter table, read and changed through the C API, and the
module's parameter help texts checked against it."""
import ctypes
import json
import math
import pathlib
import re

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
HELP_SOURCE = ROOT / "tests" / "module" / "golden" / "help_texts.json"

INT, DBL, STR = 1, 2, 3
SILENT, OPAQUE = 16, 32
INF = 1e100
MAXINT = 2000000000
ERROR_UNKNOWN_PARAMETER = 10007
ERROR_VALUE_OUT_OF_RANGE = 10008

# Every parameter name, in the order in which the library lists them.
NAMES = """
BarIterLimit Cutoff IterationLimit MemLimit NodeLimit SoftMemLimit SolutionLimit
TimeLimit WorkLimit BestObjStop BestBdStop
BarConvTol BarQCPConvTol FeasibilityTol IntFeasTol MarkowitzTol MIPGap MIPGapAbs
OptimalityTol PSDTol
InfUnbdInfo LPWarmStart NetworkAlg NormAdjust ObjScale PerturbValue Quad ScaleFlag
Sifting SiftMethod SimplexPricing SolutionTarget
BarCorrectors BarHomogeneous BarOrder Crossover CrossoverBasis QCPDual
BranchDir DegenMoves ConcurrentJobs ConcurrentMIP Disconnected DistributedMIPJobs
Heuristics ImproveStartGap ImproveStartNodes ImproveStartTime MinRelNodes MIPFocus
MIQCPMethod NLPHeur NodefileDir NodefileStart NodeMethod NonConvex NoRelHeurTime
NoRelHeurWork OBBT PartitionPlace PumpPasses RINS SolFiles SolutionNumber
SubMIPNodes Symmetry VarBranch ZeroObjNodes
TuneCriterion TuneJobs TuneDynamicJobs TuneMetric TuneOutput TuneResults
TuneTimeLimit TuneTrials TuneCleanup TuneTargetMIPGap TuneTargetTime
PoolSearchMode PoolSolutions PoolGap PoolGapAbs
BQPCuts Cuts CliqueCuts CoverCuts FlowCoverCuts FlowPathCuts GUBCoverCuts
ImpliedCuts InfProofCuts MIPSepCuts MIRCuts ModKCuts NetworkCuts ProjImpliedCuts
PSDCuts LiftProjectCuts MixingCuts RelaxLiftCuts RLTCuts StrongCGCuts SubMIPCuts
ZeroHalfCuts CutAggPasses CutPasses GomoryPasses
WorkerPassword WorkerPool Zentor ServerPassword ServerTimeout ZRRouter ZRGroup
ZRPriority ZRQueueTimeout ZRTLSInsecure ZRAppName ZRClientLog ZRIdleTimeout
CloudAccessID CloudSecretKey CloudPool CloudHost JobID ZRAPIAccessID ZRAPISecret
ZRAuthToken ZRBatchMode ZRManager UserName
AggFill Aggregate DisplayInterval DualReductions FeasRelaxBigM FuncMaxVal
FuncNonlinear FuncPieceError FuncPieceLength FuncPieceRatio FuncPieces IISMethod
IntegralityFocus JSONSolDetail LazyConstraints LogFile LogToConsole Method
ConcurrentMethod NumericFocus MultiObjMethod MultiObjPre IgnoreNames ObjNumber
OutputFlag PreCrush PreDepRow PreDual PrePasses PreQLinearize Presolve
PreSOS1BigM PreSOS1Encoding PreSOS2BigM PreSOS2Encoding PreSparsify PreMIQCPForm
Record ResultFile ScenarioNumber Seed StartNodeLimit StartNumber Threads
UpdateMode
""".split()

# ZRManager: a batch manager's URL may carry a password.
SECRETS = {"WorkerPassword", "ServerPassword", "CloudSecretKey", "ZRAPISecret",
           "ZRAuthToken", "ZRManager"}
CUT_LEVELS = [n for n in NAMES if n.endswith("Cuts") and n != "Cuts"]


class Lib:
    """The parameter functions of the library with their C signatures."""

    def __init__(self, cdll):
        c_int, c_dbl, c_char_p, c_void_p = (ctypes.c_int, ctypes.c_double,
                                            ctypes.c_char_p, ctypes.c_void_p)
        ip, dp = ctypes.POINTER(c_int), ctypes.POINTER(c_dbl)
        sigs = {
            "XRVemptyenvadvinternal": (c_int, [ctypes.POINTER(c_void_p), c_int, c_int,
                                               c_int, c_int] + [c_void_p] * 7),
            "XRVfreeenv": (None, [c_void_p]),
            "XRVgeterrormsg": (c_char_p, [c_void_p]),
            "XRVgetnumparams": (c_int, [c_void_p]),
            "XRVgetparamname": (c_int, [c_void_p, c_int, ctypes.POINTER(c_char_p)]),
            "XRVgetparamtype": (c_int, [c_void_p, c_char_p]),
            "XRVgetparamflags": (c_int, [c_void_p, c_char_p, ip]),
            "XRVgetparamdescription": (c_int, [c_void_p, c_char_p,
                                               ctypes.POINTER(c_char_p)]),
            "XRVgetintparaminfo": (c_int, [c_void_p, c_char_p, ip, ip, ip, ip]),
            "XRVgetdblparaminfo": (c_int, [c_void_p, c_char_p, dp, dp, dp, dp]),
            "XRVgetstrparaminfo": (c_int, [c_void_p, c_char_p, c_char_p, c_char_p]),
            "XRVgetlongstrparam": (c_int, [c_void_p, c_char_p, c_char_p, c_int, ip]),
            "XRVsetintparam": (c_int, [c_void_p, c_char_p, c_int]),
            "XRVsetdblparam": (c_int, [c_void_p, c_char_p, c_dbl]),
            "XRVsetstrparam": (c_int, [c_void_p, c_char_p, c_char_p]),
            "XRVresetparams": (c_int, [c_void_p]),
            "XRVwriteparams": (c_int, [c_void_p, c_char_p]),
        }
        for name, (res, args) in sigs.items():
            fn = getattr(cdll, name)
            fn.restype, fn.argtypes = res, args
            setattr(self, name[3:], fn)


class Env:
    """An environment with helpers that raise on a non-zero status."""

    def __init__(self, lib):
        self.lib = lib
        self.h = ctypes.c_void_p()
        rc = lib.emptyenvadvinternal(ctypes.byref(self.h), 0, 11, 0, 1,
                                     *([None] * 7))
        assert rc == 0 and self.h.value

    def error(self):
        return self.lib.geterrormsg(self.h).decode()

    def check(self, rc):
        assert rc == 0, (rc, self.error())

    def type(self, name):
        return self.lib.getparamtype(self.h, name.encode())

    def flags(self, name):
        f = ctypes.c_int(-1)
        self.check(self.lib.getparamflags(self.h, name.encode(), ctypes.byref(f)))
        return f.value

    def info(self, name):
        """(type, current, minimum, maximum, default) of the parameter."""
        t = self.type(name)
        if t == INT:
            v = [ctypes.c_int() for _ in range(4)]
            self.check(self.lib.getintparaminfo(self.h, name.encode(),
                                                *map(ctypes.byref, v)))
        elif t == DBL:
            v = [ctypes.c_double() for _ in range(4)]
            self.check(self.lib.getdblparaminfo(self.h, name.encode(),
                                                *map(ctypes.byref, v)))
        else:
            assert t == STR, (name, t)
            default = ctypes.create_string_buffer(512)
            self.check(self.lib.getstrparaminfo(self.h, name.encode(), None, default))
            cur = ctypes.create_string_buffer(512)
            n = ctypes.c_int(-1)
            self.check(self.lib.getlongstrparam(self.h, name.encode(), cur, 512,
                                                ctypes.byref(n)))
            assert n.value == len(cur.value)
            return t, cur.value.decode(), None, None, default.value.decode()
        return (t,) + tuple(x.value for x in v)


@pytest.fixture(scope="module")
def clib(lib):
    # A handle of our own, so that the prototypes set here stay local.
    return Lib(ctypes.CDLL(lib._name))


@pytest.fixture
def env(clib):
    e = Env(clib)
    yield e
    clib.freeenv(e.h)


# ---- the table itself ----------------------------------------------------------

def test_names_count_and_order(env, clib):
    assert len(NAMES) == 177 and len(set(NAMES)) == 177
    assert clib.getnumparams(env.h) == 177
    got = []
    for i in range(177):
        p = ctypes.c_char_p()
        env.check(clib.getparamname(env.h, i, ctypes.byref(p)))
        got.append(p.value.decode())
    assert got == NAMES
    p = ctypes.c_char_p()
    assert clib.getparamname(env.h, 177, ctypes.byref(p)) != 0
    assert clib.getparamname(env.h, -1, ctypes.byref(p)) != 0


def test_every_parameter_is_consistent(env):
    """Each name has a type, reads without error, starts at its default, and
    its default lies in its range."""
    for name in NAMES:
        t, cur, lo, hi, default = env.info(name)
        assert cur == default, name
        if t == STR:
            assert default == "", name
        else:
            assert lo <= default <= hi, name
            assert lo < hi, name


def test_lookup_ignores_letter_case(env):
    for name in NAMES:
        t = env.type(name)
        assert env.type(name.lower()) == t
        assert env.type(name.upper()) == t
    env.check(env.lib.setintparam(env.h, b"tHrEaDs", 3))
    assert env.info("THREADS")[1] == 3
    assert env.info("Threads")[1] == 3


@pytest.mark.parametrize("name", ["NoSuchParam", "TimeLimi", "TimeLimitX", "",
                                  "Time Limit", "TimeLimit\u00e9"])
def test_unknown_names(env, name):
    raw = name.encode()
    assert env.type(name) < 0
    f = ctypes.c_int()
    assert env.lib.getparamflags(env.h, raw, ctypes.byref(f)) == ERROR_UNKNOWN_PARAMETER
    assert env.lib.setintparam(env.h, raw, 1) == ERROR_UNKNOWN_PARAMETER
    assert env.lib.setdblparam(env.h, raw, 1.0) == ERROR_UNKNOWN_PARAMETER
    assert env.lib.setstrparam(env.h, raw, b"x") == ERROR_UNKNOWN_PARAMETER
    assert env.error()


# (name, type, minimum, maximum, default)
FIXED = [
    ("NodeLimit", DBL, 0.0, INF, INF),
    ("TimeLimit", DBL, 0.0, INF, INF),
    ("IterationLimit", DBL, 0.0, INF, INF),
    ("Threads", INT, 0, 1024, 0),
    ("Cuts", INT, -1, 3, -1),
    ("Presolve", INT, -1, 2, -1),
    ("Method", INT, -1, 5, -1),
    ("BarHomogeneous", INT, -1, 1, -1),
    ("BarOrder", INT, -1, 1, -1),
    ("MIPFocus", INT, 0, 3, 0),
    ("SimplexPricing", INT, -1, 3, -1),
    ("VarBranch", INT, -1, 3, -1),
    ("PartitionPlace", INT, 0, 31, 15),
    ("ObjNumber", INT, 0, MAXINT, 0),
    ("Seed", INT, 0, MAXINT, 0),
    ("SolutionLimit", INT, 1, MAXINT, MAXINT),
    ("UpdateMode", INT, 0, 1, 1),
    ("OutputFlag", INT, 0, 1, 1),
    ("LogToConsole", INT, 0, 1, 1),
    ("FeasibilityTol", DBL, 1e-9, 1e-2, 1e-6),
    ("OptimalityTol", DBL, 1e-9, 1e-2, 1e-6),
    ("IntFeasTol", DBL, 1e-9, 1e-1, 1e-5),
    ("MIPGap", DBL, 0.0, INF, 1e-4),
    ("MIPGapAbs", DBL, 0.0, INF, 1e-10),
] + [(n, INT, -1, 2, -1) for n in CUT_LEVELS]


@pytest.mark.parametrize("name,typ,lo,hi,default", FIXED)
def test_fixed_ranges(env, name, typ, lo, hi, default):
    assert env.info(name) == (typ, default, lo, hi, default)


def test_string_parameters_default_empty(env):
    for name in ["LogFile", "ResultFile", "NodefileDir", "SolFiles", "ZRManager"]:
        assert env.info(name) == (STR, "", None, None, "")


def test_flags(env):
    for name in NAMES:
        f = env.flags(name)
        assert f & ~(SILENT | OPAQUE) == 0, name
        # Every credential is opaque, nothing else is, and no opaque
        # parameter is silent (its change is listed without its value).
        assert bool(f & OPAQUE) == (name in SECRETS), name
        if f & OPAQUE:
            assert not f & SILENT, name
    for name in ["LogFile", "ObjNumber", "SolutionNumber", "ScenarioNumber",
                 "StartNumber"]:
        assert env.flags(name) & SILENT, name
    for name in ["TimeLimit", "Threads", "OutputFlag", "UpdateMode", "MIPGap"]:
        assert env.flags(name) == 0, name


# ---- setting and resetting --------------------------------------------------------

@pytest.mark.parametrize("name,value,setter", [
    ("Threads", 4, "int"),
    ("Threads", 1024, "int"),
    ("CliqueCuts", 2, "int"),
    ("Cuts", 3, "int"),
    ("Presolve", 0, "dbl"),        # an integer parameter set through a double
    ("TimeLimit", 60.0, "dbl"),
    ("TimeLimit", 0.0, "dbl"),
    ("NodeLimit", 10.0, "int"),    # a double parameter set through an int
    ("MIPGap", 0.5, "dbl"),
    ("FeasibilityTol", 1e-9, "dbl"),
    ("ZRAppName", "my app", "str"),
])
def test_set_within_range(env, name, value, setter):
    raw = name.encode()
    if setter == "int":
        rc = env.lib.setintparam(env.h, raw, int(value))
    elif setter == "dbl":
        rc = env.lib.setdblparam(env.h, raw, value)
    else:
        rc = env.lib.setstrparam(env.h, raw, value.encode())
    env.check(rc)
    assert env.info(name)[1] == value


@pytest.mark.parametrize("name,value", [
    ("Threads", -1), ("Threads", 1025), ("CliqueCuts", 3), ("CliqueCuts", -2),
    ("Cuts", 4), ("Method", 6), ("UpdateMode", 2), ("PartitionPlace", 32),
    ("SolutionLimit", 0), ("TimeLimit", -1.0), ("FeasibilityTol", 1e-10),
    ("FeasibilityTol", 0.02), ("IntFeasTol", 0.5), ("MIPGap", -1e-9),
])
def test_set_out_of_range(env, name, value):
    before = env.info(name)[1]
    if isinstance(value, int):
        rc = env.lib.setintparam(env.h, name.encode(), value)
    else:
        rc = env.lib.setdblparam(env.h, name.encode(), value)
    assert rc == ERROR_VALUE_OUT_OF_RANGE
    assert name in env.error()
    assert env.info(name)[1] == before


def test_infinity_sets_the_largest_value(env):
    # Restoring a default of 1e100 hands the library an infinity.
    env.check(env.lib.setdblparam(env.h, b"TimeLimit", 10.0))
    env.check(env.lib.setdblparam(env.h, b"TimeLimit", math.inf))
    assert env.info("TimeLimit")[1] == INF
    env.check(env.lib.setdblparam(env.h, b"Cutoff", -math.inf))
    assert env.info("Cutoff")[1] == -INF


def test_reset_restores_every_default(env):
    changes = [("setintparam", b"Threads", 8), ("setintparam", b"UpdateMode", 0),
               ("setintparam", b"OutputFlag", 0), ("setintparam", b"ObjNumber", 5),
               ("setdblparam", b"TimeLimit", 5.0), ("setdblparam", b"MIPGap", 0.1),
               ("setstrparam", b"ZRAppName", b"app"),
               ("setstrparam", b"CloudSecretKey", b"k")]
    for fn, name, value in changes:
        env.check(getattr(env.lib, fn)(env.h, name, value))
    env.check(env.lib.resetparams(env.h))
    for name in NAMES:
        info = env.info(name)
        assert info[1] == info[4], name


def test_secrets_stay_out_of_parameter_files(env, tmp_path):
    env.check(env.lib.setstrparam(env.h, b"CloudSecretKey", b"hunter2-secret"))
    env.check(env.lib.setstrparam(env.h, b"ZRAuthToken", b"tok-123456"))
    env.check(env.lib.setintparam(env.h, b"Threads", 2))
    path = tmp_path / "p.prm"
    env.check(env.lib.writeparams(env.h, str(path).encode()))
    text = path.read_text()
    assert "Threads" in text
    assert "hunter2-secret" not in text and "tok-123456" not in text


# ---- descriptions -----------------------------------------------------------------

DESCRIPTIONS = ROOT / "solverlib" / "src" / "params" / "param_descriptions.txt"


def test_description_sections_name_parameters_in_table_order():
    heads = re.findall(r"^\[(\w+)\]$", DESCRIPTIONS.read_text(), flags=re.M)
    assert heads == [n for n in NAMES if n not in ("DistributedMIPJobs", "CloudHost", "JobID")]


def test_descriptions(env):
    def description(name):
        p = ctypes.c_char_p(b"stale")
        rc = env.lib.getparamdescription(env.h, name.encode(), ctypes.byref(p))
        return rc, p.value

    texts = {n: description(n) for n in NAMES}
    assert all(rc == 0 for rc, _ in texts.values())
    absent = sorted(n for n, (_, t) in texts.items() if t is None)
    assert absent == ["CloudHost", "DistributedMIPJobs", "JobID"]
    assert texts["PreMIQCPForm"][1] == b""
    # Any letter case finds the description; text without a trailing newline.
    assert description("threads") == texts["Threads"]
    assert texts["Threads"][1] == (b"Specifies the number of threads that are used for "
                                   b"parallel MIP search.")
    assert texts["CliqueCuts"][1].startswith(
        b"Specify the level of aggressiveness of clique cut generation.\n\nValue 0 ")
    rc, text = description("NoSuchParam")
    assert rc == ERROR_UNKNOWN_PARAMETER and text is None
    assert "NoSuchParam" in env.error()


# ---- the module's help texts agree with the table -------------------------------

def _help_texts():
    """Row name -> help text, as paramHelp() prints them (without print's
    newline), from the stored copy that tests/module/test_help_texts.py
    compares with the module's output."""
    printed = json.loads(HELP_SOURCE.read_text(encoding="utf-8"))["paramHelp"]
    return {name: text[:-1] for name, text in printed.items()
            if not text.startswith("error ")}


HELP = _help_texts() if HELP_SOURCE.exists() else {}
NO_VALUES = {"FuncMaxVal", "FuncNonlinear", "FuncPieceError", "FuncPieceLength",
             "FuncPieceRatio", "FuncPieces"}


def test_help_rows_cover_the_documented_names():
    assert set(HELP) == set(NAMES) - {"DistributedMIPJobs", "CloudHost", "JobID"}


@pytest.mark.parametrize("name,text", [
    ("NodeLimit",
     "\n  PARAMETER NAME:\n    NodeLimit\n\n  TYPE:\n    Double\n\n  PURPOSE:\n"
     "    Terminate after the specified number of nodes have been explored in a\n"
     "    branch-and-cut search.\n\n  VALUES:\n    Minimum : 0\n"
     "    Maximum : 1e100\n    Default : 1e100\n  "),
    ("Threads",
     "\n  PARAMETER NAME:\n    Threads\n\n  TYPE:\n    Integer\n\n  PURPOSE:\n"
     "    Specifies the number of threads that are used for parallel MIP search.\n"
     "\n  VALUES:\n    Minimum : 0\n    Maximum : 1024\n    Default : 0\n  "),
    ("LogFile",
     "\n  PARAMETER NAME:\n    LogFile\n\n  TYPE:\n    String\n\n  PURPOSE:\n"
     "    Specifies the name of Tavrix log file.\n\n  VALUES:\n"
     "    Default : \"\"\n  "),
    ("CliqueCuts",
     "\n  PARAMETER NAME:\n    CliqueCuts\n\n  TYPE:\n    Integer\n\n  PURPOSE:\n"
     "    Specify the level of aggressiveness of clique cut generation.\n\n"
     "  VALUES:\n    Minimum : -1\n    Maximum :  2\n    Default : -1\n\n"
     "  NOTES:\n"
     "    Value 0 disables clique cuts.  Level 1 applies them conservatively,\n"
     "    while level 2 applies them aggressively.  The default -1 value is an\n"
     "    automatic setting.\n  "),
])
def test_help_telling_rows(name, text):
    assert HELP[name] == text


def test_help_texts_agree_with_the_table(env):
    words = {INT: "Integer", DBL: "Double", STR: "String"}
    with_notes = {"OBBT", "NetworkAlg", "CutAggPasses", "CutPasses", "GomoryPasses"} | {
        n for n in NAMES if n.endswith("Cuts")}
    for name, text in HELP.items():
        t, _, lo, hi, default = env.info(name)
        heads = re.findall(r"\n  ([A-Z ]+):\n", text)
        expected = ["PARAMETER NAME", "TYPE"]
        expected += [] if name == "PreMIQCPForm" else ["PURPOSE"]
        expected += [] if name in NO_VALUES else ["VALUES"]
        expected += ["NOTES"] if name in with_notes else []
        assert heads == expected, name
        assert text.startswith("\n  PARAMETER NAME:\n    %s\n\n  TYPE:\n    %s\n"
                               % (name, words[t])), name
        assert text.endswith("\n  ") and not text.endswith("\n\n  "), name
        values = dict(re.findall(r"\n    (Minimum|Maximum|Default) : (.*)", text))
        if name in NO_VALUES:
            assert values == {}, name
        elif t == STR:
            assert values == {"Default": '"%s"' % default}, name
        else:
            signed = min(lo, hi, default) < 0
            for key, want in (("Minimum", lo), ("Maximum", hi), ("Default", default)):
                shown = values[key]
                if signed and want >= 0:
                    # Unsigned values line up with signed ones.
                    assert shown.startswith(" "), (name, key, shown)
                    shown = shown[1:]
                assert re.fullmatch(r"-?[0-9.]+(e-?[1-9][0-9]*)?", shown), (name, shown)
                assert float(shown) == pytest.approx(want, rel=1e-12), (name, key)
