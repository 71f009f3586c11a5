"""Batch optimisation: the cost of a submit and the throughput of workers.

Submit: a model with 10^6 nonzeros (20,000 rows of 50 terms over 100,000
columns) is submitted with optimizeBatch, to a Redis server on the loopback
interface and to a directory queue.  The baseline is what a submit cannot do
without: writing the model's file in the library's own format (Model.write
to .xrv, and to .xrv.gz, compressed as a request is) plus one round trip
that carries the request's bytes to the server (a SET of the same size).

Throughput: 100 small MIPs (knapsacks of 30 items) drained by two local
workers, from the first submit to the last completion, against solving the
same models one after another in this process.
"""
import os
import pathlib
import random
import shutil
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "module"))

CASES = ["submit 1M nz redis", "submit 1M nz directory", "100 MIPs redis, 2 workers",
         "100 MIPs directory, 2 workers"]


def big_model(tp, env):
    rng = random.Random(7)
    n, rows, per_row = 100_000, 20_000, 50
    m = tp.Model("big", env)
    x = m.addVars(n, ub=1.0, obj=[rng.random() for _ in range(n)], name="x")
    xs = [x[j] for j in range(n)]
    for _ in range(rows):
        idx = rng.sample(range(n), per_row)
        m.addConstr(tp.LinExpr([rng.uniform(1, 10) for _ in idx], [xs[j] for j in idx]) >= 1)
    m.update()
    xs[0].VTag = "x0"
    return m


def knapsack(tp, env, seed):
    rng = random.Random(seed)
    m = tp.Model("knap", env)
    w = [rng.randint(5, 40) for _ in range(30)]
    x = m.addVars(30, vtype=tp.XRV.BINARY, obj=[rng.randint(5, 60) for _ in range(30)])
    m.ModelSense = tp.XRV.MAXIMIZE
    m.addConstr(tp.LinExpr(w, [x[i] for i in range(30)]) <= sum(w) // 3)
    m.update()
    x[0].VTag = "x0"
    return m


class Queue:
    def __init__(self, kind):
        from batch_queue import RedisServer
        self.kind = kind
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="tavrix-bench-"))
        self.server = None
        if kind == "redis":
            self.server = RedisServer()
            self.manager = f"redis://127.0.0.1:{self.server.port}/1"
        else:
            self.manager = "file://" + str(self.tmp / "queue")

    def close(self):
        from batch_queue import stop_directory_workers
        if self.kind == "directory":
            stop_directory_workers(self.tmp / "queue")
        if self.server:
            self.server.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)


def submit_case(kind):
    import tavrixpy as tp
    from batch_queue import Resp
    q = Queue(kind)
    try:
        env = tp.Env(params={"OutputFlag": 0, "ZRBatchMode": 1, "ZRManager": q.manager, "ZRIdleTimeout": 1})
        t0 = time.perf_counter()
        m = big_model(tp, env)
        r = {"nonzeros": m.NumNZs, "build_s": time.perf_counter() - t0}
        if kind == "directory":
            # The first submit of a directory queue starts its worker; time a
            # submit that finds it running.
            warm = knapsack(tp, env, 0)
            warm.optimizeBatch()
        # Best of five of each timing: the machine may be shared.
        times = []
        for _ in range(5):
            t0 = time.perf_counter()
            bid = m.optimizeBatch()
            times.append(time.perf_counter() - t0)
            tp.Batch(bid, env).discard()   # the worker need not solve it
        r["submit_s"] = min(times)
        if kind == "redis":
            c = Resp(q.server.port, 1)
            # The request's size: submit the same model again and read it back.
            bid2 = m.optimizeBatch()
            size = c.call("HSTRLEN", f"tavrix:batch:req:{bid2}", "model")
            payload = os.urandom(size)
            times = []
            for _ in range(5):
                t0 = time.perf_counter()
                c.call("SET", "bench:payload", payload)
                times.append(time.perf_counter() - t0)
            r["roundtrip_s"] = min(times)
            c.close()
            r["request_mb"] = size / 1e6
        for key, name in (("write_xrv_s", "model.xrv"), ("write_xrv_gz_s", "model.xrv.gz")):
            times = []
            for _ in range(5):
                t0 = time.perf_counter()
                m.write(str(q.tmp / name))
                times.append(time.perf_counter() - t0)
            r[key] = min(times)
        return r
    finally:
        q.close()


def throughput_case(kind):
    import tavrixpy as tp
    from batch_queue import Worker, wait_for
    q = Queue(kind)
    workers = []
    try:
        env = tp.Env(params={"OutputFlag": 0, "ZRBatchMode": 1, "ZRManager": q.manager, "Threads": 1})
        models = [knapsack(tp, env, s) for s in range(100)]
        t0 = time.perf_counter()
        for m in models:
            m.optimize()
        local = time.perf_counter() - t0
        objs = [m.ObjVal for m in models]
        workers = [Worker(q.manager, q.tmp / f"w{i}.log", "--threads", "1") for i in range(2)]
        t0 = time.perf_counter()
        ids = [m.optimizeBatch() for m in models]
        t_submit = time.perf_counter() - t0
        batches = [tp.Batch(i, env) for i in ids]
        for b in batches:
            def done(b=b):
                b.update()
                return b.BatchStatus == tp.XRV.BATCH_COMPLETED
            wait_for(done, timeout=300, interval=0.005)
        wall = time.perf_counter() - t0
        import json
        got = [json.loads(b.getJSONSolution())["SolutionInfo"]["ObjVal"] for b in batches]
        assert all(abs(a - g) < 1e-6 for a, g in zip(objs, got))
        share = [w.text().count(": solved ") for w in workers]
        return {"requests": len(ids), "submit_all_s": t_submit, "drain_s": wall,
                "per_s": len(ids) / wall, "local_serial_s": local, "worker_share": f"{share[0]}/{share[1]}"}
    finally:
        for w in workers:
            w.stop()
        q.close()


def run_case(name):
    kind = "redis" if "redis" in name else "directory"
    return submit_case(kind) if name.startswith("submit") else throughput_case(kind)


def ratios(results):
    out = []
    r = results.get("submit 1M nz redis", {})
    if "roundtrip_s" in r:
        for key, label in (("write_xrv_s", ".xrv"), ("write_xrv_gz_s", ".xrv.gz")):
            out.append((f"redis submit / (write {label} file + one round trip)",
                        r["submit_s"] / (r[key] + r["roundtrip_s"])))
    for k in ("100 MIPs redis, 2 workers", "100 MIPs directory, 2 workers"):
        if k in results:
            out.append((f"{k}: local serial time / drain time", results[k]["local_serial_s"] / results[k]["drain_s"]))
    return out
