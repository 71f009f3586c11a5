# usage: route.py CLASS SEED ROUTE  -- solves one model of a class on a route with the log
import sys, os, json
sys.argv += []
cls, seed, route = sys.argv[1], int(sys.argv[2]), sys.argv[3]
sys.path.insert(0, "tools")
if route == "scip": os.environ["TAVRIX_TEST_ENGINE"] = "SCIP"
import crosscheck_classes as cc
import tavrixpy as tx
c = cc.CLASSES[cls]
model, truth = c.make(seed)
env = tx.Env(params={"OutputFlag": 0})
if truth is None: truth = c.truth(model, env)
print("truth", truth.kind, truth.value)
state = {}
if route not in ("default", "scip"): cc.install_route(tx, route, state)
state.update(active=True, seed=seed)
orig = tx.Model.optimize
def opt(self, *a, **k):
    self.Params.OutputFlag = int(os.environ.get("OUT", "1"))
    return orig(self, *a, **k)
tx.Model.optimize = opt
res = c.solve(tx, env, model, 10)
state["active"] = False
print({k: v for k, v in res.items() if k != "x"}, "x" in res and res["x"])
print("judge", c.judge(model, truth, res, env))
