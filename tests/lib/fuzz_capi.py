"""A seeded fuzzer of the solver library's C API.

Random sequences of calls of every function of the header, with arguments
drawn from pools of live, freed, foreign and NULL handles, stale callback
data, element indices around the model's counts (pending elements included),
extreme numbers and texts (long, empty, not UTF-8), and files of random or
damaged bytes for every reader.  Arguments stay within the C contract the
header states: arrays are real buffers at least as long as any count passed
with them (huge counts come with NULL arrays only), and the pointers that
the library may free are its own.  Within that contract, any input may be
refused with a status, but none may crash, abort or hang the process.

Run standalone (a crash shows as the process dying; the last lines printed
name the call):

    python tests/lib/fuzz_capi.py --seed 7 --calls 100000
    python tests/lib/fuzz_capi.py --seed 7 --seconds 3600

The test (test_fuzz_capi.py) runs it in a child process, a few thousand
calls by default; TAVRIX_FUZZ_CALLS, TAVRIX_FUZZ_SECONDS and TAVRIX_FUZZ_SEED
change that.
"""
import ctypes
import gzip
import os
import pathlib
import random
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent))

from capi import CALLBACK, DECLS, LOGCALLBACK, typed  # noqa: E402
from conftest import LIBRARY_PATH  # noqa: E402
from fuzzing import fuzz_main  # noqa: E402

BUF = 4096                   # elements of every array handed over
MAX_COUNT = 64               # counts that come with a real array
INT_EDGES = [0, 1, -1, 2, 3, 7, 2**31 - 1, -2**31, 2**30, 2000000000, 1000, 100000]
DBL_EDGES = [0.0, -0.0, 1.0, -1.0, 0.5, 1e100, -1e100, 1e101, 1e30, -1e30, 1e20, 1e-300,
             float("inf"), float("-inf"), float("nan"), 2.0**53, 1e308]
CHARS = [b"<", b">", b"=", b"C", b"B", b"I", b"S", b"N", b"\0", b"\xff", b"x", b" "]
WHERES = list(range(-1, 11))
WHATS = ([1000 + i for i in range(6)] + [2000 + i for i in range(6)] + [3000 + i for i in range(10)]
         + [4000 + i for i in range(10)] + [5000 + i for i in range(11)] + [6000 + i for i in range(5)]
         + [7000 + i for i in range(8)] + [8000 + i for i in range(5)] + [9000 + i for i in range(8)]
         + [0, -1, 99999])
SUFFIXES = [".mps", ".lp", ".xrv", ".attr", ".sol", ".mst", ".bas", ".json", ".ilp", ".prm",
            ".mps.gz", ".lp.gz", ".xrv.gz", ".sol.gz", ".mps.bz2", ".lp.xz", ".txt", ""]
# Parameters the fuzzer leaves alone: limits that keep every solve short,
# and the batch queue (which would start worker processes).
FIXED_PARAMS = ("timelimit", "tunetimelimit", "tunetrials", "zr", "cs", "worker", "server",
                "token", "cloud", "jobid", "poolsearch", "threads")

GOOD_MPS = b"""NAME          FIVE
ROWS
 N  COST
 L  LIM1
 G  LIM2
 E  MYEQN
COLUMNS
    MARKER    'MARKER'  'INTORG'
    X1        COST         1.0   LIM1          1.0
    X1        LIM2         1.0
    MARKER    'MARKER'  'INTEND'
    X2        COST         2.0   LIM1          1.0
    X2        MYEQN       -1.0
    X3        COST        -1.0   MYEQN         1.0
RHS
    RHS       LIM1         4.0   LIM2          1.0
    RHS       MYEQN        7.0
RANGES
    RNG       LIM1         2.5
BOUNDS
 UP BND       X1           4.0
 LO BND       X2          -1.0
 UP BND       X2           1.0
 MI BND       X3
ENDATA
"""

GOOD_LP = b"""\\ small
Maximize
 obj: x + 2 y - 3 z + [ x ^2 + x * y ] / 2
Subject To
 c1: x + y + z <= 10
 c2: x - y >= -2
 r1: -3 <= x + z <= 8
 c3: y + z = 3
Bounds
 0 <= x <= 4
 y free
 z <= 7
General
 z
End
"""


class Fuzzer:
    def __init__(self, seed, workdir):
        self.rng = random.Random(seed)
        self.lib = typed(ctypes.CDLL(str(LIBRARY_PATH)))
        self.work = pathlib.Path(workdir)
        self.keep = []                  # buffers that must outlive a call
        self.envs, self.models = [], []
        self.freed_envs, self.freed_models = [], []
        self.cbdata = []                # callback data seen (stale after the call)
        self.json = []                  # library-allocated texts for XRVfree
        self.names = self._names()
        self.params = self._params()
        self.attrs = self._attrs()
        self.depth = 0
        self.calls = 0
        self.cb = CALLBACK(self._callback)
        self.logcb = LOGCALLBACK(lambda msg, data: 0)
        foreign = (ctypes.c_char * 256)()
        self.keep.append(foreign)
        self.foreign = ctypes.addressof(foreign) + 8
        for _ in range(2):
            self.new_env()
        for _ in range(3):
            self.new_model()

    # ---- pools ------------------------------------------------------------
    def _names(self):
        out = [b"", b"x", b"a b", b"c1", b"X1", b"\xff\xfe", b"\xc3(", b"n" * 300, b"\xed\xa0\x80",
               "\u00e9t\u00e9".encode(), b"R" * 255, b"%s%n%d"]
        return out

    def _params(self):
        n = self.lib.XRVgetnumparams(None)
        env = self.new_env(keep=False)
        names = []
        for i in range(max(0, n)):
            p = ctypes.c_char_p()
            if self.lib.XRVgetparamname(env, i, ctypes.byref(p)) == 0 and p.value:
                names.append(p.value)
        self.lib.XRVfreeenv(env)
        names = [n for n in names if not any(f in n.decode().lower() for f in FIXED_PARAMS)]
        return names or [b"OutputFlag"]

    def _attrs(self):
        n = self.lib.XRVgetnumattributes(None)
        names = []
        for i in range(max(0, n)):
            p = ctypes.c_char_p()
            if self.lib.XRVgetattrname(None, i, ctypes.byref(p)) == 0 and p.value:
                names.append(p.value)
        return names or [b"NumVars"]

    def new_env(self, keep=True):
        env = ctypes.c_void_p()
        if self.lib.XRVemptyenvadvinternal(ctypes.byref(env), 0, 11, 0, 1, *([None] * 7)) != 0:
            return None
        for name, value in ((b"OutputFlag", 0), (b"TuneTrials", 1)):
            self.lib.XRVsetintparam(env, name, value)
        self.lib.XRVsetdblparam(env, b"TimeLimit", 0.3)
        self.lib.XRVsetdblparam(env, b"TuneTimeLimit", 0.3)
        self.lib.XRVstartenv(env)
        if keep:
            self.envs.append(env.value)
        return env.value

    def new_model(self):
        env = self.pick(self.envs) if self.envs else self.new_env()
        m = ctypes.c_void_p()
        n = self.rng.randint(0, 8)
        vt = (ctypes.c_char * max(1, n))(*[self.rng.choice(b"CCCIBSN") for _ in range(n)])
        ub = (ctypes.c_double * max(1, n))(*[self.rng.choice([1.0, 5.0, 1e100, 10.0]) for _ in range(n)])
        if self.lib.XRVnewmodel(env, ctypes.byref(m), b"fz", n, None, None, ub, vt, None) != 0:
            return None
        for name in (b"TimeLimit", b"TuneTimeLimit"):
            self.lib.XRVsetdblparam(self.lib.XRVgetenv(m), name, 0.3)
        self.models.append(m.value)
        return m.value

    def pick(self, seq):
        return self.rng.choice(seq)

    # ---- argument makers ----------------------------------------------------
    def model_arg(self):
        r = self.rng.random()
        if r < 0.75 and self.models:
            return self.pick(self.models)
        if r < 0.85 and self.freed_models:
            return self.pick(self.freed_models)
        if r < 0.9:
            return self.foreign
        if r < 0.95 and self.envs:
            return self.pick(self.envs)          # a handle of another kind
        return None

    def env_arg(self):
        r = self.rng.random()
        if r < 0.6 and self.envs:
            return self.pick(self.envs)
        if r < 0.75 and self.models:
            return self.lib.XRVgetenv(self.pick(self.models))   # a model's own environment
        if r < 0.85 and self.freed_envs:
            return self.pick(self.freed_envs)
        if r < 0.9:
            return self.foreign
        if r < 0.95 and self.models:
            return self.pick(self.models)
        return None

    def int_arg(self, name, with_arrays):
        r = self.rng.random()
        if r < 0.55:
            v = self.rng.randint(-2, 12)
        elif r < 0.75:
            v = self.rng.choice(INT_EDGES)
        else:
            v = self.rng.randint(-100, 100)
        if with_arrays and (v > MAX_COUNT or v < -MAX_COUNT):
            v = self.rng.randint(0, MAX_COUNT)
        if name == "where":
            v = self.pick(WHERES)
        elif name == "what":
            v = self.pick(WHATS)
        return v

    def dbl_arg(self):
        if self.rng.random() < 0.5:
            return self.rng.choice(DBL_EDGES)
        return self.rng.uniform(-100, 100)

    def text(self):
        r = self.rng.random()
        if r < 0.35:
            return self.pick(self.attrs)
        if r < 0.6:
            return self.pick(self.params)
        if r < 0.8:
            return self.pick(self.names)
        return bytes(self.rng.randint(1, 255) for _ in range(self.rng.randint(0, 20)))

    def file_name(self):
        """A file in the work folder: random bytes, a damaged good file, or
        a missing one, under any suffix."""
        suffix = self.pick(SUFFIXES)
        path = self.work / f"f{self.rng.randint(0, 40)}{suffix}"
        r = self.rng.random()
        if r < 0.7:
            if r < 0.25:
                data = bytes(self.rng.randint(0, 255) for _ in range(self.rng.randint(0, 400)))
            else:
                data = bytearray(self.pick([GOOD_MPS, GOOD_LP]))
                for _ in range(self.rng.randint(0, 6)):
                    k = self.rng.randrange(len(data))
                    op = self.rng.random()
                    if op < 0.4:
                        data[k] = self.rng.randint(0, 255)
                    elif op < 0.7:
                        del data[k:k + self.rng.randint(1, 30)]
                    else:
                        data[k:k] = bytes(self.rng.choice(b" 0123456789e+-.\nABCxy") for _ in range(5))
                if self.rng.random() < 0.3:
                    data = data[: self.rng.randint(0, len(data))]
                data = bytes(data)
            if suffix.endswith(".gz"):
                gz = gzip.compress(data)
                data = gz if self.rng.random() < 0.7 else gz[: self.rng.randint(0, len(gz))]
            try:
                path.write_bytes(data)
            except OSError:
                pass
        elif r < 0.8 and path.exists():
            path.unlink()
        return str(path).encode()

    def int_array(self, name, rng_hint):
        a = (ctypes.c_int * BUF)()
        for k in range(BUF if name in ("beg", "vbeg", "cbeg") else 64):
            if name in ("beg", "vbeg", "cbeg"):
                a[k] = k * self.rng.randint(0, 2) if self.rng.random() < 0.95 else self.rng.randint(-3, 200)
            else:
                a[k] = self.rng.randint(-2, rng_hint + 2) if self.rng.random() < 0.9 else self.rng.choice(INT_EDGES)
        return a

    def dbl_array(self):
        a = (ctypes.c_double * BUF)()
        for k in range(64):
            a[k] = self.dbl_arg()
        return a

    def arg(self, t, name, with_arrays, counts_hint):
        rng = self.rng
        if t == "XRVmodel*":
            return self.model_arg()
        if t == "XRVenv*":
            return self.env_arg()
        if t == "XRVbatch*":
            return rng.choice([None, self.foreign])
        if t == "int":
            return self.int_arg(name, with_arrays)
        if t == "size_t":
            return rng.randint(0, 10)
        if t == "double":
            return self.dbl_arg()
        if t == "char":
            return self.pick(CHARS)
        if t in ("XRVcallback",):
            return rng.choice([None, self.cb])
        if t == "XRVlogcallback":
            return rng.choice([None, self.logcb])
        if t == "constchar*":
            if rng.random() < 0.05:
                return None
            if name in ("filename",):
                return self.file_name()
            if name in ("batchid",):
                return rng.choice([b"", b"0" * 32, b"zz", b"f" * 40])
            return self.text()
        if rng.random() < 0.04 and not (t == "void*" and name.startswith("reserved")):
            return None                                     # any pointer may be NULL
        if t == "void*":
            if name == "cbdata":
                pool = self.cbdata + [self.foreign, None]
                return self.pick(pool)
            if name == "ptr":
                if self.json and rng.random() < 0.7:
                    return self.json.pop()
                return None
            if name.startswith("reserved"):
                return None
            buf = (ctypes.c_double * BUF)()
            self.keep.append(buf)
            return ctypes.addressof(buf)
        if t == "int*":
            a = self.int_array(name, counts_hint)
            if name == "lenP":          # a count read by the call: the arrays hold BUF
                a[0] = rng.randint(-2, MAX_COUNT)
            self.keep.append(a)
            return ctypes.addressof(a)
        if t in ("double*",):
            a = self.dbl_array()
            self.keep.append(a)
            return ctypes.addressof(a)
        if t == "size_t*":
            a = (ctypes.c_size_t * BUF)()
            for k in range(64):
                a[k] = k * rng.randint(0, 2)
            self.keep.append(a)
            return ctypes.addressof(a)
        if t == "char*":
            a = (ctypes.c_char * BUF)()
            for k in range(64):
                a[k] = self.pick(CHARS)
            self.keep.append(a)
            return ctypes.addressof(a)
        if t == "char**":
            a = (ctypes.c_char_p * BUF)()
            for k in range(64):
                a[k] = rng.choice([None, self.text(), b"x", b"c1"])
            self.keep.append(a)
            return ctypes.addressof(a)
        if t == "XRVmodel**":
            a = (ctypes.c_void_p * BUF)()
            for k in range(64):
                a[k] = self.model_arg()
            self.keep.append(a)
            return ctypes.addressof(a)
        if t in ("XRVenv**", "XRVbatch**"):
            a = (ctypes.c_void_p * 4)()
            self.keep.append(a)
            return ctypes.addressof(a)
        raise KeyError(t)

    # ---- the callback ---------------------------------------------------------
    def _callback(self, model, cbdata, where, usrdata):
        self.cbdata.append(cbdata)
        if len(self.cbdata) > 20:
            self.cbdata.pop(0)
        if self.depth > 1:
            return 0
        for _ in range(self.rng.randint(0, 3)):
            name = self.rng.choice(["XRVcbget", "XRVgetcbwhatinfo", "XRVcbsolution", "XRVcbcut",
                                    "XRVcblazy", "XRVcbproceed", "XRVterminate", "XRVfreemodel",
                                    "XRVcbstoponemultiobj", "XRVgetintattr", "XRVsetdblattrelement",
                                    "XRVupdatemodel", "XRVoptimize"])
            self.call(name, cbdata_now=cbdata)
        return 1 if self.rng.random() < 0.05 else 0

    # ---- one call -----------------------------------------------------------
    def call(self, name, cbdata_now=None):
        ret, params = DECLS[name]
        names = self._param_names[name]
        with_arrays = any(t.endswith("*") and t not in ("XRVmodel*", "XRVenv*", "XRVbatch*", "constchar*")
                          for t in params)
        hint = 10
        args = []
        for t, pname in zip(params, names):
            if pname == "cbdata" and cbdata_now is not None and self.rng.random() < 0.8:
                args.append(cbdata_now)
            else:
                args.append(self.arg(t, pname, with_arrays, hint))
        fn = getattr(self.lib, name)
        self.depth += 1
        try:
            res = fn(*args)
        finally:
            self.depth -= 1
        self.calls += 1
        self._after(name, params, names, args, res)
        return res

    def _after(self, name, params, names, args, res):
        """Keep the handles a call made or freed."""
        if name == "XRVfreemodel" and res == 0 and args[0] in self.models:
            self.models.remove(args[0])
            self.freed_models.append(args[0])
        elif name in ("XRVgettuneenv", "XRVgetconcurrentenv", "XRVgetmultiobjenv") and res:
            if res not in self.envs:
                self.lib.XRVsetdblparam(res, b"TimeLimit", 0.3)
                self.envs.append(res)
        elif name == "XRVfreeenv" and args[0] in self.envs:
            self.envs.remove(args[0])
            self.freed_envs.append(args[0])
        for t, pname, a in zip(params, names, args):
            if a is None:
                continue
            if t == "XRVmodel**" and pname != "models" and res == 0:
                p = ctypes.c_void_p.from_address(a).value
                if p and p not in self.models:
                    self.models.append(p)
            if t == "XRVenv**" and res == 0:
                p = ctypes.c_void_p.from_address(a).value
                if p and p not in self.envs:
                    self.lib.XRVsetdblparam(p, b"TimeLimit", 0.3)
                    self.envs.append(p)
            if t == "char**" and pname == "jsonP" and res == 0:
                p = ctypes.c_void_p.from_address(a).value
                if p:
                    self.json.append(p)
        if name in ("XRVsetdblparam", "XRVsetintparam", "XRVsetstrparam", "XRVreadparams",
                    "XRVresetparams", "XRVread", "XRVgettuneresult"):
            # Keep every solve short whatever the call changed.
            for e in self.envs + [self.lib.XRVgetenv(m) for m in self.models]:
                if e:
                    self.lib.XRVsetdblparam(e, b"TimeLimit", 0.3)
                    self.lib.XRVsetdblparam(e, b"TuneTimeLimit", 0.3)
                    self.lib.XRVsetintparam(e, b"ZRBatchMode", 0)
        if len(self.models) > 12:
            m = self.models.pop(0)
            if self.lib.XRVfreemodel(m) == 0:
                self.freed_models.append(m)
            else:
                self.models.append(m)
        if len(self.envs) > 6:
            e = self.envs.pop(0)
            self.lib.XRVfreeenv(e)
            self.freed_envs.append(e)
        del self.freed_models[:-20]
        del self.freed_envs[:-20]
        if len(self.keep) > 2000:
            del self.keep[:1000]

    def build_some(self):
        """Adds rows and columns to a model, so that solves have work."""
        if not self.models:
            self.new_model()
            return
        m = self.pick(self.models)
        n = ctypes.c_int()
        self.lib.XRVgetintattr(m, b"NumVars", ctypes.byref(n))
        nv = n.value
        k = self.rng.randint(1, 4)
        vt = (ctypes.c_char * k)(*[self.rng.choice(b"CCIB") for _ in range(k)])
        ub = (ctypes.c_double * k)(*[self.rng.choice([3.0, 10.0, 1e100]) for _ in range(k)])
        obj = (ctypes.c_double * k)(*[self.rng.uniform(-3, 3) for _ in range(k)])
        self.lib.XRVaddvars(m, k, 0, None, None, None, obj, None, ub, vt, None)
        total = nv + k
        for _ in range(self.rng.randint(0, 3)):
            terms = self.rng.sample(range(total), min(total, self.rng.randint(1, 4)))
            ind = (ctypes.c_int * len(terms))(*terms)
            val = (ctypes.c_double * len(terms))(*[self.rng.uniform(-5, 5) for _ in terms])
            self.lib.XRVaddconstr(m, len(terms), ind, val, self.rng.choice(b"<>="),
                                  self.rng.uniform(-10, 10), None)
        if self.rng.random() < 0.5:
            self.lib.XRVupdatemodel(m)

    def run(self, calls, seconds):
        import re
        self._param_names = {}
        header = (HERE.parents[1] / "solverlib" / "include" / "zuduroviv110.h").read_text()
        text = re.sub(r"/\*.*?\*/", " ", header, flags=re.S)
        for ret, name, params in re.findall(r"XRV_API\s+([^;(]*?)\b(XRV\w+)\s*\(([^)]*)\)\s*;", text):
            params = " ".join(params.split())
            self._param_names[name] = [] if params in ("", "void") else [
                re.search(r"(\w+)$", p.strip()).group(1) for p in params.split(",")]
        functions = sorted(DECLS)
        deadline = time.monotonic() + seconds if seconds else None
        trace = os.environ.get("TAVRIX_FUZZ_TRACE") == "1"
        while (deadline is None and self.calls < calls) or (deadline is not None and time.monotonic() < deadline):
            r = self.rng.random()
            if r < 0.15:
                self.build_some()
                continue
            if r < 0.18:
                self.new_model()
                continue
            name = self.pick(functions)
            if trace:
                with open("/proc/self/statm") as f:
                    vm, rss = (int(v) * 4096 >> 20 for v in f.read().split()[:2])
                print(self.calls, name, f"vm {vm}MB rss {rss}MB", flush=True)
            self.call(name)
        return self.calls


def main(argv=None):
    fuzz_main("fuzz_capi", __doc__.split("\n\n")[0], Fuzzer, calls=3000, memory_gb=8, argv=argv)


if __name__ == "__main__":
    main()
