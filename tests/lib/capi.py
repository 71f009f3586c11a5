"""A thin typed ctypes view of the solver library's C API for the tests.

Every function of the header gets its argument and result types from the
header itself; `Model` bundles the calls the tests make most.
"""
import ctypes
import pathlib
import random
import re

ROOT = pathlib.Path(__file__).resolve().parents[2]
HEADER = ROOT / "solverlib" / "include" / "zuduroviv110.h"

INFINITY = 1e100
NOT_SUPPORTED = 10024

# Status codes and error codes used by the tests.
OPTIMAL, INFEASIBLE, INF_OR_UNBD, UNBOUNDED = 2, 3, 4, 5
CUTOFF, NODE_LIMIT, TIME_LIMIT, INTERRUPTED = 6, 8, 9, 11
ERR_NULL, ERR_INVALID, ERR_DATA_NA, ERR_RANGE = 10002, 10003, 10005, 10006
ERR_IIS_FEASIBLE, ERR_IN_PROGRESS, ERR_Q_NOT_PSD = 10015, 10017, 10020
ERR_NOT_IN_MODEL = 20001

CB_POLLING, CB_SIMPLEX, CB_MIP, CB_MIPSOL, CB_MESSAGE = 0, 2, 3, 4, 6
CB_MIP_OBJBST, CB_MIP_OBJBND, CB_MIP_NODCNT, CB_MIP_SOLCNT = 3000, 3001, 3002, 3003
CB_MIPSOL_SOL, CB_MIPSOL_OBJ, CB_MIPSOL_OBJBST, CB_MIPSOL_SOLCNT = 4001, 4002, 4003, 4006
CB_MSG_STRING, CB_RUNTIME = 6001, 6002

CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p,
                            ctypes.c_int, ctypes.c_void_p)
LOGCALLBACK = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p)

_SCALARS = {"int": ctypes.c_int, "double": ctypes.c_double, "char": ctypes.c_char,
            "size_t": ctypes.c_size_t, "void": None}


def _declarations():
    text = re.sub(r"/\*.*?\*/", " ", HEADER.read_text(), flags=re.S)
    found = re.findall(r"XRV_API\s+([^;(]*?)\b(XRV\w+)\s*\(([^)]*)\)\s*;", text)
    decls = {}
    for ret, name, params in found:
        ret = " ".join(ret.split())
        params = " ".join(params.split())
        types = [] if params in ("", "void") else [
            re.sub(r"\w+$", "", p).replace(" ", "") for p in params.split(",")]
        decls[name] = (ret, types)
    return decls


DECLS = _declarations()


def _ctype(t):
    # Callback pointers too: a CFUNCTYPE object or None both pass.
    if "*" in t or t in ("XRVcallback", "XRVlogcallback"):
        return ctypes.c_void_p
    return _SCALARS[t]


def typed(cdll):
    """Sets restype/argtypes of every declared function on `cdll`."""
    for name, (ret, params) in DECLS.items():
        fn = getattr(cdll, name)
        if ret in ("char *", "char*", "const char *", "const char*"):
            fn.restype = ctypes.c_char_p
        elif "*" in ret:
            fn.restype = ctypes.c_void_p
        else:
            fn.restype = _SCALARS[ret]
        fn.argtypes = [_ctype(t) for t in params]
    return cdll


def ints(values):
    values = list(values)
    return (ctypes.c_int * max(1, len(values)))(*values)


def dbls(values):
    values = list(values)
    return (ctypes.c_double * max(1, len(values)))(*values)


def new_env(lib, **params):
    env = ctypes.c_void_p()
    assert lib.XRVemptyenvadvinternal(ctypes.byref(env), 0, 11, 0, 1,
                                      None, None, None, None, None, None, None) == 0
    params.setdefault("OutputFlag", 0)
    for name, value in params.items():
        set_param(lib, env, name, value)
    assert lib.XRVstartenv(env) == 0
    return env


def set_param(lib, env, name, value):
    if isinstance(value, int):
        rc = lib.XRVsetintparam(env, name.encode(), value)
    else:
        rc = lib.XRVsetdblparam(env, name.encode(), float(value))
    assert rc == 0, lib.XRVgeterrormsg(env)


class Model:
    """One library model with the calls the tests use."""

    def __init__(self, lib, env, name=b"m"):
        self.lib = lib
        self.ptr = ctypes.c_void_p()
        assert lib.XRVnewmodel(env, ctypes.byref(self.ptr), name, 0,
                               None, None, None, None, None) == 0
        self.env = lib.XRVgetenv(self.ptr)

    def free(self):
        if self.ptr:
            assert self.lib.XRVfreemodel(self.ptr) == 0
            self.ptr = None

    def error(self):
        return self.lib.XRVgetmerrormsg(self.ptr).decode()

    def check(self, rc):
        assert rc == 0, (rc, self.error())

    def param(self, name, value):
        set_param(self.lib, self.env, name, value)

    # ---- building
    def addvar(self, lb=0.0, ub=INFINITY, obj=0.0, vtype=b"C", name=None, col=()):
        rows = [r for r, _ in col]
        vals = [v for _, v in col]
        self.check(self.lib.XRVaddvar(self.ptr, len(rows), ints(rows) if rows else None,
                                      dbls(vals) if rows else None, obj, lb, ub, vtype, name))

    def addvars(self, n, lb=None, ub=None, obj=None, vtype=None, names=None):
        arr = lambda f, v: f(v) if v is not None else None
        cn = None
        if names is not None:
            cn = (ctypes.c_char_p * n)(*[s.encode() if s is not None else None for s in names])
        self.check(self.lib.XRVaddvars(self.ptr, n, 0, None, None, None, arr(dbls, obj),
                                       arr(dbls, lb), arr(dbls, ub),
                                       (ctypes.c_char * n)(*vtype) if vtype else None, cn))

    def addconstr(self, terms, sense, rhs, name=None):
        idx = [j for j, _ in terms]
        val = [v for _, v in terms]
        self.check(self.lib.XRVaddconstr(self.ptr, len(idx), ints(idx), dbls(val),
                                         sense, rhs, name))

    def addrange(self, terms, lower, upper, name=None):
        idx = [j for j, _ in terms]
        val = [v for _, v in terms]
        self.check(self.lib.XRVaddrangeconstr(self.ptr, len(idx), ints(idx), dbls(val),
                                              lower, upper, name))

    def setobj(self, lin, sense=0, quad=(), constant=0.0):
        li = [j for j, _ in lin]
        lv = [v for _, v in lin]
        qi = [i for i, _, _ in quad]
        qj = [j for _, j, _ in quad]
        qv = [v for _, _, v in quad]
        self.check(self.lib.XRVsetobjective(self.ptr, sense, len(li), ints(li), dbls(lv),
                                            len(qi), ints(qi), ints(qj), dbls(qv), constant))

    def addqconstr(self, lin, quad, sense, rhs, name=None):
        li = [j for j, _ in lin]
        lv = [v for _, v in lin]
        qi = [i for i, _, _ in quad]
        qj = [j for _, j, _ in quad]
        qv = [v for _, _, v in quad]
        self.check(self.lib.XRVaddqconstr(self.ptr, len(li), ints(li), dbls(lv), len(qi),
                                          ints(qi), ints(qj), dbls(qv), sense, rhs, name))

    def addsos(self, sostype, members, weights=None):
        weights = weights if weights is not None else list(range(1, len(members) + 1))
        self.check(self.lib.XRVaddsos(self.ptr, 1, len(members), ints([sostype]), ints([0]),
                                      ints(members), dbls(weights)))

    def update(self):
        self.check(self.lib.XRVupdatemodel(self.ptr))

    def optimize(self):
        self.check(self.lib.XRVoptimize(self.ptr))
        return self.status()

    # ---- results (attribute reads)
    def intattr(self, name):
        v = ctypes.c_int()
        self.check(self.lib.XRVgetintattr(self.ptr, name.encode(), ctypes.byref(v)))
        return v.value

    def dblattr(self, name):
        v = ctypes.c_double()
        self.check(self.lib.XRVgetdblattr(self.ptr, name.encode(), ctypes.byref(v)))
        return v.value

    def dbllist(self, name, n):
        out = (ctypes.c_double * max(1, n))()
        self.check(self.lib.XRVgetdblattrlist(self.ptr, name.encode(), n, ints(range(n)), out))
        return list(out[:n])

    def intlist(self, name, n):
        out = (ctypes.c_int * max(1, n))()
        self.check(self.lib.XRVgetintattrlist(self.ptr, name.encode(), n, ints(range(n)), out))
        return list(out[:n])

    def status(self):
        return self.intattr("Status")

    def row(self, i):
        nz = ctypes.c_size_t()
        self.check(self.lib.XRVXgetconstrs(self.ptr, ctypes.byref(nz), None, None, None, i, 1))
        beg = (ctypes.c_size_t * 1)()
        ind = (ctypes.c_int * max(1, nz.value))()
        val = (ctypes.c_double * max(1, nz.value))()
        self.check(self.lib.XRVXgetconstrs(self.ptr, ctypes.byref(nz), beg, ind, val, i, 1))
        return list(zip(ind[:nz.value], val[:nz.value]))

    def col(self, j):
        nz = ctypes.c_size_t()
        self.check(self.lib.XRVXgetvars(self.ptr, ctypes.byref(nz), None, None, None, j, 1))
        beg = (ctypes.c_size_t * 1)()
        ind = (ctypes.c_int * max(1, nz.value))()
        val = (ctypes.c_double * max(1, nz.value))()
        self.check(self.lib.XRVXgetvars(self.ptr, ctypes.byref(nz), beg, ind, val, j, 1))
        return list(zip(ind[:nz.value], val[:nz.value]))

    def coeff(self, i, j):
        v = ctypes.c_double()
        self.check(self.lib.XRVgetcoeff(self.ptr, i, j, ctypes.byref(v)))
        return v.value


def attributes_available(lib, env):
    """Whether the attribute getters are built (they come with the
    attribute layer of the library)."""
    m = Model(lib, env)
    try:
        v = ctypes.c_int()
        return lib.XRVgetintattr(m.ptr, b"NumVars", ctypes.byref(v)) != NOT_SUPPORTED
    finally:
        m.free()


# ---- models no engine closes at once -------------------------------------------

def market_split(m, rows=4, cols=30, seed=12345):
    """A market split instance: hard for branch and bound at this size."""
    state = seed
    coef = []
    for _ in range(rows):
        row = []
        for _ in range(cols):
            state = (1103515245 * state + 12345) % 2**31
            row.append((state >> 16) % 100)
        coef.append(row)
    m.addvars(cols, vtype=b"B" * cols)
    for i, row in enumerate(coef):
        m.addconstr([(j, float(a)) for j, a in enumerate(row)], b"=", float(sum(row) // 2))
    m.setobj([(j, 1.0) for j in range(cols)])


def hard_box_qp(m, n=20, seed=1):
    """max sum of random +-x_i x_j over [-1, 1]^n: seconds of spatial branching."""
    rnd = random.Random(seed)
    m.addvars(n, lb=[-1.0] * n, ub=[1.0] * n)
    m.setobj([], sense=-1, quad=[(i, j, rnd.choice([-1.0, 1.0]))
                                 for i in range(n) for j in range(i + 1, n)])
