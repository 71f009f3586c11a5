"""A seeded fuzzer of the Python module.

Random sequences of model building, solving, querying and file calls, over
handles of live, disposed, foreign (another model's) and pending (not yet
updated) elements, with random and extreme arguments, callbacks that do
random things (dispose the model, terminate, raise, read items), and files
of random or damaged bytes for every reader.  Any Python exception is fine;
a crash or an abort is not.

Run standalone:

    python tests/module/fuzz_module.py --seed 7 --calls 100000
    python tests/module/fuzz_module.py --seed 7 --seconds 3600

The test (test_fuzz_module.py) runs it in a child process, a few thousand
calls by default; TAVRIX_FUZZ_CALLS, TAVRIX_FUZZ_SECONDS and TAVRIX_FUZZ_SEED
change that.
"""
import gzip
import math
import os
import pathlib
import random
import sys
import time

import tavrixpy as tx
from tavrixpy import XRV

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
from fuzzing import fuzz_main  # noqa: E402

ATTRS = ["X", "LB", "UB", "Obj", "VType", "VarName", "RHS", "Sense", "ConstrName", "Pi", "Slack",
         "RC", "Start", "VBasis", "CBasis", "NumVars", "NumConstrs", "ObjVal", "Status", "ModelName",
         "ModelSense", "ObjCon", "Lazy", "VTag", "CTag", "BranchPriority", "PoolIgnore", "IISConstr",
         "QCName", "QCRHS", "GenConstrName", "Xn", "ObjN", "ScenNLB", "Nope", "", "x\0y"]
PARAMS = ["OutputFlag", "MIPGap", "Presolve", "Method", "NodeLimit", "SolutionLimit", "Cutoff",
          "BestObjStop", "IntFeasTol", "FeasibilityTol", "NonConvex", "UpdateMode", "PoolSolutions",
          "ObjNumber", "ScenarioNumber", "StartNumber", "InfUnbdInfo", "DualReductions", "Seed",
          "ConcurrentMIP", "LogToConsole", "Heuristics", "MIPFocus", "Nope"]
NUMBERS = [0, 1, -1, 2, 0.5, 1e100, -1e100, 1e30, -1e30, float("inf"), float("-inf"), float("nan"),
           2**31, -2**31 - 1, 2**63, 1e-300, 7, 3.25]
TEXTS = ["", "x", "c1", "a b", "x\0y", "\u00e9", "n" * 300, "%s", "\udcff", b"\xff", b"ok", "R" * 255]
SUFFIXES = [".mps", ".lp", ".xrv", ".attr", ".sol", ".mst", ".bas", ".json", ".prm", ".mps.gz",
            ".lp.gz", ".hnt", ""]

GOOD_LP = b"""Maximize
 obj: x + 2 y - 3 z
Subject To
 c1: x + y + z <= 10
 c2: x - y >= -2
 c3: y + z = 3
Bounds
 0 <= x <= 4
 y free
General
 z
End
"""


class Fuzzer:
    def __init__(self, seed, work):
        self.rng = random.Random(seed)
        self.work = pathlib.Path(work)
        self.env = tx.Env(params={"OutputFlag": 0, "TimeLimit": 0.3, "TuneTimeLimit": 0.3})
        self.models, self.disposed = [], []
        self.handles = []                 # Var, Constr, ... of any model, any state
        self.exprs = []
        self.calls = 0
        self.trace = os.environ.get("TAVRIX_FUZZ_TRACE") == "1"
        for _ in range(3):
            self.new_model()

    # ---- values ---------------------------------------------------------------
    def pick(self, seq):
        return self.rng.choice(seq)

    def model(self):
        for m in [m for m in self.models if m._cmodel is None]:   # disposed in a callback
            self.models.remove(m)
            self.disposed.append(m)
        if len(self.models) < 2:
            self.new_model()
        if self.rng.random() < 0.9 and self.models:
            return self.pick(self.models)
        if self.disposed:
            return self.pick(self.disposed)
        return self.new_model()

    def var(self):
        vs = [h for h in self.handles if isinstance(h, tx.Var)]
        if vs and self.rng.random() < 0.95:
            # Mostly of live models; some of disposed or other models, or pending.
            live = [v for v in vs if v._cmodel is not None]
            return self.pick(live if live and self.rng.random() < 0.8 else vs)
        v = self.value()
        # Not a list or text: times a huge number, the interpreter itself would
        # allocate without end.
        return v if not isinstance(v, (list, str, bytes)) else None

    def number(self):
        return self.pick(NUMBERS) if self.rng.random() < 0.4 else self.rng.uniform(-10, 10)

    def expr(self):
        r = self.rng.random()
        if r < 0.3 and self.exprs:
            return self.pick(self.exprs)
        try:
            if r < 0.6:
                e = tx.quicksum(self.number() * self.var() for _ in range(self.rng.randint(0, 4)))
            elif r < 0.8:
                e = self.var() * self.var() + self.number() * self.var()
            else:
                e = tx.LinExpr([self.number() for _ in range(2)], [self.var(), self.var()])
        except Exception:
            e = tx.LinExpr(self.number())
        self.exprs.append(e)
        del self.exprs[:-30]
        return e

    def text(self):
        return self.pick(TEXTS + ATTRS + PARAMS)

    def value(self):
        r = self.rng.random()
        if r < 0.2:
            return self.number()
        if r < 0.3:
            return self.text()
        if r < 0.4:
            return None
        if r < 0.55 and self.handles:
            return self.pick(self.handles)
        if r < 0.65:
            return [self.number() for _ in range(self.rng.randint(0, 4))]
        if r < 0.7:
            return {self.rng.randint(0, 3): self.number()}
        if r < 0.8:
            return self.expr()
        if r < 0.85:
            return self.model()
        if r < 0.9:
            import numpy as np
            return np.array([self.number() for _ in range(self.rng.randint(0, 3))])
        return self.pick([XRV.MINIMIZE, XRV.MAXIMIZE, "<", ">", "=", "C", "B", "I", "S", "N"])

    def file_name(self):
        path = self.work / f"m{self.rng.randint(0, 20)}{self.pick(SUFFIXES)}"
        if self.rng.random() < 0.7:
            data = bytearray(GOOD_LP)
            for _ in range(self.rng.randint(0, 5)):
                k = self.rng.randrange(len(data))
                data[k] = self.rng.randint(0, 255)
            data = bytes(data[: self.rng.randint(0, len(data))]) if self.rng.random() < 0.3 else bytes(data)
            if str(path).endswith(".gz"):
                data = gzip.compress(data)
            path.write_bytes(data)
        return str(path)

    # ---- model pool -------------------------------------------------------------
    def new_model(self):
        m = tx.Model("fz", env=self.env)
        m.Params.TimeLimit = 0.3
        self.models.append(m)
        if len(self.models) > 6:
            self.dispose(self.models[0])
        return m

    def dispose(self, m):
        if m in self.models:
            self.models.remove(m)
        m.dispose()
        self.disposed.append(m)
        del self.disposed[:-5]

    def keep(self, obj):
        if isinstance(obj, (tx.Var, tx.Constr, tx.QConstr, tx.SOS, tx.GenConstr)):
            self.handles.append(obj)
        elif isinstance(obj, (list, tuple)):
            for o in obj[:10]:
                self.keep(o)
        elif isinstance(obj, dict):
            for o in list(obj.values())[:10]:
                self.keep(o)
        del self.handles[:-200]

    # ---- the callback -----------------------------------------------------------
    def callback(self, model, where):
        r = self.rng.random()
        if r < 0.05:
            model.terminate()
        elif r < 0.08:
            model.dispose()
        elif r < 0.1:
            raise ValueError("from the callback")
        elif r < 0.3:
            model.cbGet(self.pick([XRV.Callback.RUNTIME, XRV.Callback.MIP_OBJBST, XRV.Callback.MSG_STRING,
                                   XRV.Callback.SPX_ITRCNT, 12345]))
        elif r < 0.4:
            model.cbGetSolution(self.var())
        elif r < 0.5:
            getattr(model, self.pick(["NumVars", "Status", "ObjVal"]))
        elif r < 0.55:
            model.cbLazy(self.expr() <= self.number())

    # ---- operations --------------------------------------------------------------
    def op(self):
        rng = self.rng
        m = self.model()
        k = rng.randrange(28)
        self.last_op = k
        if self.trace:
            print(f"call {self.calls}: operation {k}", flush=True)
        if k == 0:
            self.keep(m.addVar(lb=self.number() if rng.random() < 0.3 else 0.0,
                               ub=self.number() if rng.random() < 0.5 else 10.0,
                               obj=self.number(), vtype=self.pick("CCCIBSN"),
                               name=self.pick(TEXTS) if rng.random() < 0.3 else ""))
        elif k == 1:
            kw = {}
            for key in rng.sample(["lb", "ub", "obj", "vtype", "name"], rng.randint(0, 3)):
                kw[key] = self.value()
            self.keep(m.addVars(rng.choice([0, 1, 3, 5, (2, 2), ["a", "b"]]), **kw))
        elif k == 2:
            self.keep(m.addConstr(self.expr() <= self.number(), name=self.pick(TEXTS)))
        elif k == 3:
            self.keep(m.addLConstr(self.expr(), self.pick(["<", ">", "=", "!"]), self.value()))
        elif k == 4:
            self.keep(m.addRange(self.expr(), self.number(), self.number()))
        elif k == 5:
            self.keep(m.addQConstr(self.var() * self.var() <= self.number()))
        elif k == 6:
            self.keep(m.addSOS(self.pick([1, 2, 3]), [self.var() for _ in range(rng.randint(0, 3))],
                               [self.number() for _ in range(rng.randint(0, 3))]))
        elif k == 7:
            fn = self.pick(["addGenConstrMax", "addGenConstrMin", "addGenConstrAbs", "addGenConstrAnd",
                            "addGenConstrOr", "addGenConstrNorm", "addGenConstrIndicator",
                            "addGenConstrPWL", "addGenConstrPoly", "addGenConstrExp", "addGenConstrSin"])
            args = [self.var()] + [self.value() for _ in range(rng.randint(0, 4))]
            self.keep(getattr(m, fn)(*args))
        elif k == 8:
            m.setObjective(self.expr(), self.pick([XRV.MINIMIZE, XRV.MAXIMIZE, 0, 7]))
        elif k in (9, 10):
            m.update()
        elif k == 11:
            if self.trace:
                # Left behind for a look when the process dies in the solve.
                try:
                    m.write(str(self.work / "last_solved.xrv"))
                    print(f"  params {m.Params.TimeLimit} {m.Params.ConcurrentMIP} "
                          f"{m.NumVars} vars {m.NumIntVars} int {m.NumConstrs} rows", flush=True)
                except Exception:
                    pass
            m.optimize(self.callback if rng.random() < 0.4 else None)
        elif k == 12:
            m.remove(self.value())
        elif k == 13:
            m.setAttr(self.pick(ATTRS), self.value(), self.value())
        elif k == 14:
            m.getAttr(self.pick(ATTRS), self.value())
        elif k == 15:
            h = self.pick(self.handles) if self.handles else self.var()
            if rng.random() < 0.5:
                getattr(h, self.pick(ATTRS))
            else:
                setattr(h, self.pick(ATTRS), self.value())
        elif k == 16:
            m.getVarByName(self.pick(TEXTS))
            m.getConstrByName(self.pick(TEXTS))
        elif k == 17:
            m.chgCoeff(self.value(), self.var(), self.number())
        elif k == 18:
            m.getRow(self.value()) if rng.random() < 0.5 else m.getCol(self.var())
        elif k == 19:
            self.keep(m.getVars() + m.getConstrs())
        elif k == 20:
            name = self.file_name()
            if rng.random() < 0.5:
                m2 = tx.read(name, env=self.env)
                m2.Params.TimeLimit = 0.3
                self.models.append(m2)
            else:
                m.read(name)
        elif k == 21:
            m.write(str(self.work / f"w{rng.randint(0, 9)}{self.pick(SUFFIXES)}"))
        elif k == 22:
            other = getattr(m, self.pick(["copy", "relax", "fixed", "presolve", "feasibility"]))()
            other.Params.TimeLimit = 0.3
            self.models.append(other)
        elif k == 23:
            name = self.pick(PARAMS)
            if name not in ("TimeLimit",):
                m.setParam(name, self.value())
        elif k == 24:
            repr(self.value()), str(self.expr()), repr(m)
        elif k == 25:
            self.dispose(m)
        elif k == 26:
            m.computeIIS()
        elif k == 27:
            e = self.expr()
            op = self.pick(["+", "-", "*", "/", "<=", ">=", "=="])
            other = self.value()
            r = eval(f"e {op} other", {}, {"e": e, "other": other})
            # Sums of sums double in size: the pool keeps small ones only.
            if isinstance(r, (tx.LinExpr, tx.QuadExpr)) and r.size() <= 200:
                self.exprs.append(r)

    def run(self, calls, seconds):
        deadline = time.monotonic() + seconds if seconds else None
        trace = os.environ.get("TAVRIX_FUZZ_TRACE") == "1"
        while (deadline is None and self.calls < calls) or (deadline is not None and time.monotonic() < deadline):
            state = self.rng.getstate()
            if trace:
                print(self.calls, flush=True)
            try:
                self.op()
            except MemoryError:
                print(f"call {self.calls}: out of memory in operation {self.last_op}", flush=True)
            except (Exception, SystemExit) as e:
                if "ut of memory" in str(e):
                    print(f"call {self.calls}: operation {self.last_op}: {e}", flush=True)
            self.calls += 1
            del state
        return self.calls


def main(argv=None):
    fuzz_main("fuzz_module", __doc__.split("\n\n")[0], Fuzzer, calls=2000, memory_gb=4, argv=argv)


if __name__ == "__main__":
    main()
