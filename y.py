import sys, os
sys.path.insert(0, "tests/module")
import crosscheck_models as cm
import tavrixpy as tx
seed = int(sys.argv[1])
p = cm.gen_tiny_entries(seed)
t = cm.tiny_entries_oracle(p)
print(p.data if hasattr(p, "data") else "", "truth", t.kind, repr(t.value))
print("cols", p.cols); print("rows", p.rows); print("obj", p.obj, "sense", p.sense)
env = tx.Env(params={"OutputFlag": int(os.environ.get("OUT", "1"))})
r = cm.solve_problem(tx, env, p, 10)
print({k: v for k, v in r.items()})
