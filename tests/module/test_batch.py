"""Batch optimisation over both queues: a local directory (with the worker
that a submit starts) and a real Redis server started for the session.

Every request is really solved by a worker process; results are checked
against optima found by enumeration."""
import contextlib
import fcntl
import itertools
import json
import os
import random
import shutil
import signal
import struct
import time

import numpy as np
import pytest

import tavrixpy
from tavrixpy import XRV, TavrixError
from batch_queue import RedisServer, Resp, Worker, free_port, stop_directory_workers, wait_for
from conftest import run_python

VALUES = [5, 4, 3, 2]
WEIGHTS = [2, 3, 1, 4]


def knapsack_optimum(cap):
    best = None
    for pick in itertools.product([0, 1], repeat=len(VALUES)):
        if sum(w * p for w, p in zip(WEIGHTS, pick)) <= cap:
            v = sum(v * p for v, p in zip(VALUES, pick))
            if best is None or v > best[0]:
                best = (v, pick)
    return best


def knapsack(env, cap, tags=True):
    m = tavrixpy.Model("knapsack", env)
    x = [m.addVar(vtype=XRV.BINARY, name=f"x{i}") for i in range(len(VALUES))]
    m.setObjective(tavrixpy.quicksum(v * xi for v, xi in zip(VALUES, x)), XRV.MAXIMIZE)
    c = m.addConstr(tavrixpy.quicksum(w * xi for w, xi in zip(WEIGHTS, x)) <= cap, name="cap")
    m.update()
    if tags:
        for i, xi in enumerate(x):
            xi.VTag = f"x{i}"
        c.CTag = "cap"
    return m


def market_split(env, rows=4, cols=30, seed=1):
    """A small binary model that takes the engine minutes to settle."""
    rng = random.Random(seed)
    m = tavrixpy.Model("market", env)
    x = [m.addVar(vtype=XRV.BINARY) for _ in range(cols)]
    for _ in range(rows):
        a = [rng.randint(0, 99) for _ in range(cols)]
        m.addConstr(tavrixpy.quicksum(ai * xi for ai, xi in zip(a, x)) == sum(a) // 2)
    m.update()
    x[0].VTag = "x0"
    return m


NONCONVEX_MPS = """NAME          nonconvex
ROWS
 N  obj
 L  c1
COLUMNS
    x         obj       0              c1        1
    y         obj       0              c1        1
RHS
    rhs       c1        1
BOUNDS
 LO BND       x         -1
 UP BND       x         1
 LO BND       y         -1
 UP BND       y         1
QUADOBJ
    x         y         1
ENDATA
"""


def values(solution):
    data = json.loads(solution)
    return data, {v["VTag"]: v.get("X") for v in data.get("Vars", [])}


def wait_status(batch, statuses, timeout=20):
    def settled():
        batch.update()
        return batch.BatchStatus in statuses
    wait_for(settled, timeout=timeout, what=f"status in {statuses}")
    return batch.BatchStatus


class Queue:
    """One queue for one test, and the workers the test started on it."""

    def __init__(self, kind, tmp_path, server):
        self.kind = kind
        self.server = server
        self.tmp = tmp_path
        self.workers = []
        self.resp = None
        if kind == "directory":
            self.root = tmp_path / "queue"
            self.manager = "file://" + str(self.root)
        else:
            self.db = server.new_db()
            self.port = server.port
            self.manager = f"redis://127.0.0.1:{server.port}/{self.db}"

    def env(self, **params):
        p = {"OutputFlag": 0, "ZRBatchMode": 1, "ZRManager": self.manager, "ZRIdleTimeout": 5}
        p.update(params)
        return tavrixpy.Env(params=p)

    def worker(self, *args, address_space=None, env=None):
        w = Worker(self.manager, self.tmp / f"worker{len(self.workers)}.log", *args, address_space=address_space,
                   env=env)
        self.workers.append(w)
        return w

    def ensure_worker(self):
        """A directory queue starts its own worker on submit; a Redis queue
        needs one started."""
        if self.kind == "redis" and not self.workers:
            self.worker()

    def redis(self):
        """A client of this queue's database (Redis queues only)."""
        if self.resp is None:
            self.resp = Resp(self.port, self.db)
        return self.resp

    def stored(self, bid, name):
        """The bytes a request keeps as its `model` or its `solution`."""
        if self.kind == "directory":
            return (self.root / "requests" / bid / name).read_bytes()
        return self.redis().call("HGET", f"tavrix:batch:req:{bid}", name)

    def store(self, bid, name, data):
        """Replaces (None: removes) what a request keeps as `name`."""
        if self.kind == "directory":
            path = self.root / "requests" / bid / name
            path.unlink() if data is None else path.write_bytes(data)
        elif data is None:
            self.redis().call("HDEL", f"tavrix:batch:req:{bid}", name)
        else:
            self.redis().call("HSET", f"tavrix:batch:req:{bid}", name, data)

    def snapshot(self, bid):
        """What the queue keeps of a request, to be put back by restore()."""
        if self.kind == "directory":
            d = self.root / "requests" / bid
            return {p.name: p.read_bytes() for p in d.iterdir()}
        flat = self.redis().call("HGETALL", f"tavrix:batch:req:{bid}")
        return dict(zip(flat[::2], flat[1::2]))

    def restore(self, bid, saved, queued=False):
        """Puts a request's data back as snapshot() found it (and its queue
        entry, when `queued`)."""
        if self.kind == "directory":
            d = self.root / "requests" / bid
            d.mkdir(mode=0o700, exist_ok=True)
            for name, data in saved.items():
                (d / name).write_bytes(data)
            if queued:
                (self.root / "queue" / f"{1:020d}-{bid}").write_text("")
        else:
            self.redis().call("HSET", f"tavrix:batch:req:{bid}", *[x for kv in saved.items() for x in kv])
            if queued:
                self.redis().call("LPUSH", "tavrix:batch:pending", bid)

    def set_field(self, bid, name, value):
        """Sets one field of a request's state as a store would hold it."""
        if self.kind == "directory":
            path = self.root / "requests" / bid / "state"
            lines = [ln for ln in path.read_text().splitlines() if not ln.startswith(name + " ")]
            path.write_text("\n".join(lines + [f"{name} {value}"]) + "\n")
        else:
            self.redis().call("HSET", f"tavrix:batch:req:{bid}", name, value)

    def put_request(self, bid, model, status=XRV.BATCH_SUBMITTED, solution=None, entry=None):
        """A request written by hand, as an older version of the queue wrote
        it (records bound to no request, a directory queue's solution in
        solution.json), and queued when it is SUBMITTED (a directory queue's
        entry named `entry`)."""
        model = unbound(model)
        if self.kind == "directory":
            d = self.root / "requests" / bid
            d.mkdir(mode=0o700)
            (d / "model").write_bytes(model)
            (d / "state").write_text(f"status {status}\nepoch 1\nattempts 0\nerrcode 0\nworker \nerrmsg \n")
            if solution is not None:
                (d / "solution.json").write_bytes(solution)
            if status == XRV.BATCH_SUBMITTED:
                (self.root / "queue" / (entry or f"{100:020d}-{bid}")).write_text("")
        else:
            fields = ["status", status, "epoch", 1, "errcode", 0, "errmsg", "", "model", model]
            if solution is not None:
                fields += ["solution", solution]
            self.redis().call("HSET", f"tavrix:batch:req:{bid}", *fields)
            if status == XRV.BATCH_SUBMITTED:
                self.redis().call("LPUSH", "tavrix:batch:pending", bid)

    def log(self):
        text = "".join(w.text() for w in self.workers)
        if self.kind == "directory" and (self.root / "worker.log").exists():
            text += (self.root / "worker.log").read_text()
        return text

    def close(self):
        if self.resp is not None:
            self.resp.close()
        for w in self.workers:
            if w.proc.poll() is None:
                w.proc.send_signal(signal.SIGCONT)      # a test may have paused it
            w.signal_stop()
        for w in self.workers:
            w.stop()
        if self.kind == "directory":
            stop_directory_workers(self.root)


@pytest.fixture(scope="session")
def redis_server():
    server = RedisServer()
    yield server
    server.stop()


@pytest.fixture(params=["directory", "redis"])
def queue(request, tmp_path):
    server = request.getfixturevalue("redis_server") if request.param == "redis" else None
    q = Queue(request.param, tmp_path, server)
    yield q
    q.close()


@pytest.fixture
def directory_queue(tmp_path):
    q = Queue("directory", tmp_path, None)
    yield q
    q.close()


def test_submit_solve_and_read_back(queue):
    queue.ensure_worker()
    env = queue.env()
    m = knapsack(env, cap=5)
    # A change still pending at submit is part of the request.
    m.getConstrs()[0].RHS = 6
    bid = m.optimizeBatch()
    assert isinstance(bid, str) and len(bid) == 32 and int(bid, 16) >= 0
    with tavrixpy.Batch(bid, env) as b:
        assert b.BatchID == bid
        assert repr(b) == f"<tavrixpy.Batch, ID {bid}>"
        assert b.BatchStatus in (XRV.BATCH_SUBMITTED, XRV.BATCH_COMPLETED)
        assert wait_status(b, {XRV.BATCH_COMPLETED}) == XRV.BATCH_COMPLETED
        assert (b.batchstatus, b.BATCHSTATUS, b.BatchErrorCode, b.BatchErrorMessage) == (5, 5, 0, "")
        data, x = values(b.getJSONSolution())
        best, pick = knapsack_optimum(6)
        assert data["SolutionInfo"]["Status"] == XRV.OPTIMAL
        assert data["SolutionInfo"]["ObjVal"] == pytest.approx(best)
        assert x == {f"x{i}": pytest.approx(p) for i, p in enumerate(pick)}
        assert data["Constrs"][0]["CTag"] == "cap"
        out = queue.tmp / "sol.json"
        assert b.writeJSONSolution(str(out)) is None
        assert out.read_text() == b.getJSONSolution()
        assert sorted({"BatchID", "BatchStatus", "abort", "_cbatch"} - set(dir(b))) == []
    assert repr(b) == "<tavrixpy.Batch, invalid or closed state>"
    # The log line follows the stored result.
    assert wait_for(lambda: queue.log().count(f"solved {bid}")) == 1


def test_second_process_opens_request_by_id(queue):
    queue.ensure_worker()
    env = queue.env()
    bid = knapsack(env, cap=4).optimizeBatch()
    code = f"""
        import json, time, tavrixpy
        env = tavrixpy.Env(params={{"OutputFlag": 0, "ZRManager": {queue.manager!r}}})
        b = tavrixpy.Batch({bid!r}, env)
        deadline = time.time() + 20
        while b.BatchStatus != tavrixpy.XRV.BATCH_COMPLETED and time.time() < deadline:
            time.sleep(0.02)
            b.update()
        print(b.BatchStatus, json.loads(b.getJSONSolution())["SolutionInfo"]["ObjVal"])
    """
    r = run_python(code)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["5", f"{knapsack_optimum(4)[0]:g}"]


def test_abort_reaches_the_running_solve_retry_and_discard(queue):
    """A long solve is terminated by abort; retry queues it again; discard
    stops it and deletes it.  Meanwhile a request behind it is aborted while
    it waits, retried, and solved once the worker is free."""
    if queue.kind == "redis":
        w = queue.worker()
    env = queue.env()
    hard = market_split(env).optimizeBatch()
    wait_for(lambda: f"took {hard}" in queue.log(), what="the worker to take the long request")
    small = knapsack(env, cap=3).optimizeBatch()
    b = tavrixpy.Batch(hard, env)
    s = tavrixpy.Batch(small, env)
    s.abort()
    assert s.BatchStatus == XRV.BATCH_ABORTED
    s.retry()
    assert s.BatchStatus == XRV.BATCH_SUBMITTED

    assert b.BatchStatus == XRV.BATCH_SUBMITTED
    b.abort()
    assert b.BatchStatus == XRV.BATCH_ABORTED
    wait_for(lambda: f"dropped {hard}" in queue.log(), what="the solve to stop")
    # The worker is free again: the request behind it is solved.
    assert wait_status(s, {XRV.BATCH_COMPLETED}) == XRV.BATCH_COMPLETED
    assert values(s.getJSONSolution())[0]["SolutionInfo"]["ObjVal"] == pytest.approx(knapsack_optimum(3)[0])

    with pytest.raises(TavrixError) as e:
        b.getJSONSolution()
    assert e.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE and "ABORTED" in e.value.message
    b.retry()
    assert b.BatchStatus == XRV.BATCH_SUBMITTED
    wait_for(lambda: queue.log().count(f"took {hard}") == 2, what="the retried request to run")
    with pytest.raises(TavrixError) as e:
        s.retry()                                  # a completed request cannot be retried
    assert e.value.errno == XRV.ERROR_INVALID_ARGUMENT and "COMPLETED" in e.value.message
    b.discard()
    wait_for(lambda: queue.log().count(f"dropped {hard}") == 2, what="the discarded solve to stop")
    assert b.BatchStatus == XRV.BATCH_SUBMITTED     # cached until update
    for call in (b.update, b.abort, b.retry, b.getJSONSolution, b.discard):
        with pytest.raises(TavrixError) as e:
            call()
        assert e.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE
        assert e.value.message == f"Batch request {hard} was discarded; its data is no longer available"
    with pytest.raises(TavrixError) as e:
        tavrixpy.Batch(hard, env)
    assert e.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE


def test_discard_after_reading_the_solution(queue):
    queue.ensure_worker()
    env = queue.env()
    bid = knapsack(env, cap=7).optimizeBatch()
    b = tavrixpy.Batch(bid, env)
    wait_status(b, {XRV.BATCH_COMPLETED})
    assert values(b.getJSONSolution())[0]["SolutionInfo"]["ObjVal"] == pytest.approx(knapsack_optimum(7)[0])
    with pytest.raises(TavrixError) as e:
        b.abort()
    assert e.value.errno == XRV.ERROR_INVALID_ARGUMENT
    assert b.discard() is None
    with pytest.raises(TavrixError) as e:
        b.getJSONSolution()
    assert e.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE
    if queue.kind == "directory":
        assert not (queue.root / "requests" / bid).exists()
    else:
        c = Resp(queue.port, queue.db)
        assert c.call("EXISTS", f"tavrix:batch:req:{bid}") == 0
        c.close()


RANGED_MPS = """NAME          ranged
ROWS
 N  obj
 L  r
 G  g
 E  e
COLUMNS
    x         obj       1.5            r         1
    x         g         1
    y         obj       -1             r         1
    y         g         -1             e         2
    MARKER    'MARKER'  'INTORG'
    z         obj       2              r         1
    z         e         1
    MARKER    'MARKER'  'INTEND'
RHS
    rhs       r         6.5            g         -3
    rhs       e         5
RANGES
    rng       r         7.5
BOUNDS
 LO BND       x         -2
 UP BND       x         3
 MI BND       y
 UP BND       y         4
 UP BND       z         7
ENDATA
"""


def test_same_optimum_as_a_local_solve(directory_queue):
    """What a request carries is the whole model: ranges, bounds, integers,
    the objective constant and sense, names and tags."""
    env = directory_queue.env()
    path = directory_queue.tmp / "ranged.mps"
    path.write_text(RANGED_MPS)
    m = tavrixpy.read(str(path), env)
    m.ModelSense = XRV.MAXIMIZE
    m.ObjCon = 10
    m.update()
    for v in m.getVars():
        v.VTag = v.VarName
    for c in m.getConstrs():
        c.CTag = c.ConstrName
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    local = {v.VarName: v.X for v in m.getVars()}
    b = tavrixpy.Batch(m.optimizeBatch(), env)
    wait_status(b, {XRV.BATCH_COMPLETED})
    data, x = values(b.getJSONSolution())
    assert data["SolutionInfo"]["ObjVal"] == pytest.approx(m.ObjVal)
    assert x == pytest.approx(local)
    assert {c["CTag"] for c in data["Constrs"]} == {"r", "g", "e"}


def test_quadratic_constraint_solved_by_the_worker(directory_queue):
    """A model for the second engine: min x + y on the unit disk."""
    env = directory_queue.env()
    m = tavrixpy.Model("disk", env)
    x = m.addVar(lb=-2, ub=2, name="x")
    y = m.addVar(lb=-2, ub=2, name="y")
    m.setObjective(x + y)
    q = m.addQConstr(x * x + y * y <= 1, name="disk")
    m.update()
    x.VTag, y.VTag, q.QCTag = "x", "y", "disk"
    b = tavrixpy.Batch(m.optimizeBatch(), env)
    wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED})
    assert (b.BatchStatus, b.BatchErrorMessage) == (XRV.BATCH_COMPLETED, "")
    data, v = values(b.getJSONSolution())
    assert data["SolutionInfo"]["ObjVal"] == pytest.approx(-2 ** 0.5, abs=1e-5)
    assert v == pytest.approx({"x": -0.5 ** 0.5, "y": -0.5 ** 0.5}, abs=1e-4)
    assert data["QConstrs"][0]["QCTag"] == "disk"


def test_a_row_of_a_model_file_line_over_16_mib_is_solved(queue):
    """One row of 750,000 terms with long coefficients: its line in the
    model file is over 16 MiB, more than a worker takes as one piece of a
    request.  Every column but x0 is fixed at 0, so the row is x0 / 4 >= 1
    and min sum x is 4 at x0 = 4."""
    queue.ensure_worker()
    env = queue.env()
    n = 750_000
    a = (1 + np.arange(n) % 1000) / 3e7
    a[0] = 0.25
    ub = np.zeros(n)
    ub[0] = 10
    m = tavrixpy.Model("long", env)
    x = m.addMVar(n, ub=ub)
    m.addMConstr(a.reshape(1, n), x, ">", np.array([1.0]))
    m.setObjective(x.sum())
    m.update()
    x[0].VTag, x[n - 1].VTag = "first", "last"
    path = queue.tmp / "long.xrv"
    m.write(str(path))
    with open(path, "rb") as f:
        assert max(len(line) for line in f) > 16 << 20
    path.unlink()
    b = tavrixpy.Batch(m.optimizeBatch(), env)
    wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}, timeout=120)
    assert (b.BatchStatus, b.BatchErrorCode, b.BatchErrorMessage) == (XRV.BATCH_COMPLETED, 0, "")
    data, v = values(b.getJSONSolution())
    assert data["SolutionInfo"]["ObjVal"] == pytest.approx(4.0)
    assert v == pytest.approx({"first": 4.0, "last": 0.0})


def test_killed_worker_request_finished_by_another(queue):
    first = queue.worker()
    env = queue.env(TimeLimit=1)
    bid = market_split(env).optimizeBatch()
    wait_for(lambda: f"took {bid}" in first.text(), what="the first worker to take the request")
    first.kill()                                   # mid-solve: the solve runs for a second
    second = queue.worker()
    b = tavrixpy.Batch(bid, env)
    assert wait_status(b, {XRV.BATCH_COMPLETED}) == XRV.BATCH_COMPLETED
    assert wait_for(lambda: second.count("solved", bid)) == 1 and first.count("solved", bid) == 0
    data, _ = values(b.getJSONSolution())
    assert data["SolutionInfo"]["Status"] == XRV.TIME_LIMIT


def test_two_workers_drain_twenty_requests(queue):
    workers = [queue.worker(), queue.worker()]
    env = queue.env()
    caps = [c % 11 for c in range(20)]
    ids = [knapsack(env, cap).optimizeBatch() for cap in caps]
    assert len(set(ids)) == 20
    batches = [tavrixpy.Batch(i, env) for i in ids]
    for b, cap in zip(batches, caps):
        wait_status(b, {XRV.BATCH_COMPLETED})
        assert values(b.getJSONSolution())[0]["SolutionInfo"]["ObjVal"] == pytest.approx(knapsack_optimum(cap)[0])
    for i in ids:
        assert wait_for(lambda: sum(w.count("solved", i) for w in workers)) == 1
        assert sum(w.count("took", i) for w in workers) == 1


# max z = x^1e10 over x in [0, 10]: a whole exponent SCIP cannot take.
HUGE_POWER_XRV = """XRVMODEL 1
NAME ""
SENSE -1
OBJCON 0
VARS 2
 0 10 0 C "x"
 -1e+100 1e+100 1 C "z"
CONSTRS 0
GENCONSTRS 1
 13 1 0 1 < 1e+10 0 0 -1 -1 -1 -1 0 0 0 "" ""
END
"""


@pytest.mark.parametrize("name, text, params", [
    # min x*y over a box: not convex, which NonConvex=0 refuses.
    ("nonconvex.mps", NONCONVEX_MPS, {"NonConvex": 0}),
    # Refused, where the worker's solve used to end the worker itself.
    ("power.xrv", HUGE_POWER_XRV, {}),
])
def test_failed_solve_reaches_failed_with_its_error(queue, name, text, params):
    queue.ensure_worker()
    env = queue.env(**params)
    path = queue.tmp / name
    path.write_text(text)
    m = tavrixpy.read(str(path), env)
    m.getVars()[0].VTag = "x"
    with pytest.raises(TavrixError) as local:
        m.optimize()
    bid = m.optimizeBatch()
    b = tavrixpy.Batch(bid, env)
    assert wait_status(b, {XRV.BATCH_FAILED, XRV.BATCH_COMPLETED}) == XRV.BATCH_FAILED
    assert b.BatchErrorCode == local.value.errno
    assert b.BatchErrorMessage == local.value.message
    with pytest.raises(TavrixError) as e:
        b.getJSONSolution()
    assert e.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE and "FAILED" in e.value.message
    b.retry()
    assert wait_status(b, {XRV.BATCH_FAILED}) == XRV.BATCH_FAILED


def test_submit_refusals(queue):
    env = queue.env()
    cases = [
        (dict(ZRBatchMode=0), True, XRV.ERROR_INVALID_ARGUMENT, "ZRBatchMode"),
        ({}, False, XRV.ERROR_INVALID_ARGUMENT, "no tags"),
        (dict(ZRManager="http://127.0.0.1:1"), True, XRV.ERROR_INVALID_ARGUMENT, "ZRManager"),
        (dict(ZRManager="file://relative/path"), True, XRV.ERROR_INVALID_ARGUMENT, "absolute"),
        (dict(ZRManager=f"redis://127.0.0.1:{free_port()}"), True, XRV.ERROR_NETWORK, "Unable to reach"),
    ]
    for params, tags, errno, text in cases:
        m = knapsack(env, 5, tags=tags)
        for k, v in params.items():
            m.setParam(k, v)
        with pytest.raises(TavrixError) as e:
            m.optimizeBatch()
        assert e.value.errno == errno and text in e.value.message, (params, e.value.message)
        m.dispose()


def test_open_refusals(queue):
    env = queue.env()
    cases = [
        ("0" * 32, XRV.ERROR_DATA_NOT_AVAILABLE, "No batch request with ID " + "0" * 32),
        ("../../etc/passwd", XRV.ERROR_INVALID_ARGUMENT, "Invalid batch ID"),
        ("A" * 32, XRV.ERROR_INVALID_ARGUMENT, "Invalid batch ID"),
        (12345, XRV.ERROR_INVALID_ARGUMENT, "Invalid batch ID '12345'"),
    ]
    for bid, errno, text in cases:
        with pytest.raises(TavrixError) as e:
            tavrixpy.Batch(bid, env)
        assert e.value.errno == errno and text in e.value.message


def test_redis_credentials(redis_server, tmp_path):
    """A server that wants a login: refused without or with a wrong secret,
    accepted with the right one; the secret shows in no text."""
    c = Resp(redis_server.port)
    c.call("ACL", "SETUSER", "solver", "on", ">s3cr3t-pw", "~*", "&*", "+@all")
    c.call("ACL", "SETUSER", "default", "off")
    try:
        db = redis_server.new_db()
        manager = f"redis://127.0.0.1:{redis_server.port}/{db}"
        base = {"OutputFlag": 0, "ZRBatchMode": 1}
        for params in ({"ZRManager": manager},
                       {"ZRManager": manager, "ZRAPIAccessID": "solver", "ZRAPISecret": "wrong-pw"},
                       {"ZRManager": f"redis://solver:wrong-pw@127.0.0.1:{redis_server.port}/{db}"}):
            env = tavrixpy.Env(params={**base, **params})
            with pytest.raises(TavrixError) as e:
                knapsack(env, 5).optimizeBatch()
            assert e.value.errno == XRV.ERROR_SECURITY
            assert "wrong-pw" not in e.value.message
        env = tavrixpy.Env(params={**base, "ZRManager": manager, "ZRAPIAccessID": "solver",
                                   "ZRAPISecret": "s3cr3t-pw"})
        bid = knapsack(env, 5).optimizeBatch()
        # The worker takes its password from the environment, not its command line.
        os.environ["TAVRIX_ZRAPIACCESSID"], os.environ["TAVRIX_ZRAPISECRET"] = "solver", "s3cr3t-pw"
        try:
            w = Worker(manager, tmp_path / "w.log")
        finally:
            del os.environ["TAVRIX_ZRAPIACCESSID"], os.environ["TAVRIX_ZRAPISECRET"]
        try:
            b = tavrixpy.Batch(bid, env)
            assert wait_status(b, {XRV.BATCH_COMPLETED}) == XRV.BATCH_COMPLETED
        finally:
            w.stop()
        env.writeParams(str(tmp_path / "p.prm"))
        assert "s3cr3t" not in (tmp_path / "p.prm").read_text() + w.text()
    finally:
        c.call("ACL", "SETUSER", "default", "on")
        c.call("ACL", "DELUSER", "solver")
        c.close()


def test_half_written_request_is_never_taken(redis_server, tmp_path):
    """A record left in CREATED (its submitter died before queueing it)
    reads as CREATED and no worker takes it."""
    q = Queue("redis", tmp_path, redis_server)
    try:
        c = Resp(redis_server.port, q.db)
        half = "ab" * 16
        c.call("HSET", f"tavrix:batch:req:{half}", "status", "1", "epoch", "0", "errcode", "0", "errmsg", "")
        q.worker()
        env = q.env()
        b = tavrixpy.Batch(half, env)
        assert b.BatchStatus == XRV.BATCH_CREATED
        done = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
        wait_status(done, {XRV.BATCH_COMPLETED})
        b.update()
        assert b.BatchStatus == XRV.BATCH_CREATED and f"took {half}" not in q.log()
        b.abort()
        assert b.BatchStatus == XRV.BATCH_ABORTED
        c.close()
    finally:
        q.close()


def test_forged_redis_records_read_as_failed(redis_server, tmp_path):
    """A record whose status, epoch or error code is not one the queue
    writes (a status "02", which the queue's scripts did not take for
    SUBMITTED, an epoch past 18 digits or no number), or that has no status,
    reads as FAILED with a text that says so when opened or updated (it was
    refused, so it could be neither discarded nor retried); abort refuses it
    as finished and leaves it as it was (abort and retry once raised the
    server's own error, or changed the record half-way), discard removes
    it, and retry queues it again at an epoch the queue writes; a claimed
    record with a forged status or epoch fails instead of waiting or
    running for ever, and a retry solves it."""
    q = Queue("redis", tmp_path, redis_server)
    try:
        c = Resp(redis_server.port, q.db)
        env = q.env()
        forged = [dict(status="99"), dict(status="0"), dict(status="-2"), dict(status="2x"), dict(status=""),
                  dict(status=" 5"), dict(status="02"), dict(status="5", errcode="1e3"),
                  dict(status="4", errcode="x"), dict(status="5", epoch="x"), dict(status="3", epoch=str(2**63 - 2)),
                  dict(status=None)]
        for i, fields in enumerate(forged):
            bid = f"{i:02x}" * 16
            key = f"tavrix:batch:req:{bid}"
            record = {"status": "5", "epoch": "1", "errcode": "0", "errmsg": "", **fields}
            c.call("HSET", key, *[x for kv in record.items() if kv[1] is not None for x in kv])
            b = tavrixpy.Batch(bid, env)
            assert (b.BatchStatus, b.BatchErrorCode, b.BatchErrorMessage) == (
                XRV.BATCH_FAILED, XRV.ERROR_ZRWORKER, f"Batch request {bid} has a damaged record"), fields
            before = c.call("HGETALL", key)
            with pytest.raises(TavrixError) as e:
                b.abort()
            assert (e.value.errno, e.value.message) == (
                XRV.ERROR_INVALID_ARGUMENT, f"Batch request {bid} has already finished (FAILED); it cannot be aborted")
            assert c.call("HGETALL", key) == before
            b.discard()
            with pytest.raises(TavrixError) as e:
                tavrixpy.Batch(bid, env)
            assert e.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE and "was discarded" in e.value.message
        # Opened while sound, forged afterwards.
        for k, (field, value) in enumerate([("status", "99"), ("epoch", "x"), ("epoch", str(2**63 - 1)),
                                            ("epoch", str(2**63 - 2)), ("status", None), ("errcode", "2147483648")]):
            bid = f"a{k}" * 16
            key = f"tavrix:batch:req:{bid}"
            c.call("HSET", key, "status", "3", "epoch", "1", "errcode", "0", "errmsg", "")
            b = tavrixpy.Batch(bid, env)
            assert b.BatchStatus == XRV.BATCH_ABORTED
            c.call("HSET", key, field, value) if value is not None else c.call("HDEL", key, field)
            before = c.call("HGETALL", key)
            for call in (b.abort, b.getJSONSolution):
                with pytest.raises(TavrixError):
                    call()
                assert c.call("HGETALL", key) == before, (field, value, call)
            b.update()
            assert (b.BatchStatus, b.BatchErrorCode, b.BatchErrorMessage) == (
                XRV.BATCH_FAILED, XRV.ERROR_ZRWORKER, f"Batch request {bid} has a damaged record"), (field, value)
            b.retry()
            assert b.BatchStatus == XRV.BATCH_SUBMITTED, (field, value)
            epoch = c.call("HGET", key, "epoch")
            assert epoch.isdigit() and len(epoch) <= 18, epoch
            assert c.call("LRANGE", "tavrix:batch:pending", 0, -1) == [bid.encode()]
            b.discard()
            assert c.call("LLEN", "tavrix:batch:pending") == 0
        good = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
        model = c.call("HGET", f"tavrix:batch:req:{good.BatchID}", "model")
        claimed = {"cd" * 16: dict(epoch="x"), "ce" * 16: dict(epoch="0"), "cf" * 16: dict(attempts="1.5"),
                   "ca" * 16: dict(status="02"), "cb" * 16: dict(epoch=str(2**63 - 2))}
        for bid, fields in claimed.items():
            record = {"status": "2", "epoch": "1", "errcode": "0", "errmsg": "", "model": unbound(model), **fields}
            c.call("HSET", f"tavrix:batch:req:{bid}", *[x for kv in record.items() for x in kv])
            c.call("LPUSH", "tavrix:batch:pending", bid)
        q.worker()
        for bid, fields in claimed.items():
            # Read as FAILED while it waits (an epoch the queue never
            # writes), then failed by the worker that claims it, at an epoch
            # it can be retried from.
            wait_for(lambda: f"failed {bid}" in q.log(), what=f"the worker to fail {fields}")
            b = tavrixpy.Batch(bid, env)
            assert b.BatchStatus == XRV.BATCH_FAILED, fields
            assert (b.BatchErrorCode, b.BatchErrorMessage) == (
                XRV.ERROR_ZRWORKER, f"Batch request {bid} has a damaged record")
            assert f"took {bid}" not in q.log()
        assert wait_status(good, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED
        b = tavrixpy.Batch("ca" * 16, env)
        b.retry()
        assert wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED, b.BatchErrorMessage
        assert values(b.getJSONSolution())[0]["SolutionInfo"]["ObjVal"] == pytest.approx(knapsack_optimum(5)[0])
        c.close()
    finally:
        q.close()


def unbound(record):
    """A record of this version as the version before wrote it: the same
    pieces, bound to no request (magic TXZ2, no kind, ID or record
    checksum).  Other records are returned as they are."""
    if record[:4] != b"TXZ3":
        return record
    return b"TXZ2" + record[4 + 1 + 32:-8]


def stored(text):
    """A request record holding `text` as the model file, uncompressed."""
    chunks = [text[i:i + (1 << 20)] for i in range(0, len(text), 1 << 20)]
    out = b"TXZ1" + struct.pack("<QI", len(text), len(chunks))
    for c in chunks:
        out += struct.pack("<IIB", len(c), len(c), 0) + c
    return out


M64 = (1 << 64) - 1
P1, P2, P3, P4, P5 = (11400714785074694791, 14029467366897019727, 1609587929392839161, 9650029242287828579,
                      2870177450012600261)


def xxh64(data):
    """XXH64 with seed 0: the checksum of a record, and (its low 32 bits) of a
    Zstandard frame's content.  For the few hundred bytes tests forge."""
    def rotl(x, r):
        return ((x << r) | (x >> (64 - r))) & M64

    def rnd(acc, v):
        return rotl((acc + v * P2) & M64, 31) * P1 & M64

    def word(p, n):
        return int.from_bytes(data[p:p + n], "little")

    n, p = len(data), 0
    if n >= 32:
        v = [(P1 + P2) & M64, P2, 0, -P1 & M64]
        while p + 32 <= n:
            v = [rnd(v[i], word(p + 8 * i, 8)) for i in range(4)]
            p += 32
        h = (rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18)) & M64
        for x in v:
            h = ((h ^ rnd(0, x)) * P1 + P4) & M64
    else:
        h = P5
    h = (h + n) & M64
    while p + 8 <= n:
        h = (rotl(h ^ rnd(0, word(p, 8)), 27) * P1 + P4) & M64
        p += 8
    if p + 4 <= n:
        h = (rotl(h ^ (word(p, 4) * P1 & M64), 23) * P2 + P3) & M64
        p += 4
    for c in data[p:]:
        h = rotl(h ^ (c * P5 & M64), 11) * P1 & M64
    h ^= h >> 33
    h = h * P2 & M64
    h ^= h >> 29
    h = h * P3 & M64
    return h ^ (h >> 32)


def frame(raw, checksum=True):
    """One Zstandard frame of `raw` in raw blocks, with its content size (and
    its content checksum)."""
    out = struct.pack("<IBQ", 0xFD2FB528, 0b11 << 6 | 1 << 5 | checksum << 2, len(raw))
    at = 0
    while True:
        block = raw[at:at + (1 << 17)]
        at += len(block)
        out += struct.pack("<I", (at >= len(raw)) | len(block) << 3)[:3] + block
        if at >= len(raw):
            return out + (struct.pack("<I", xxh64(raw) & 0xFFFFFFFF) if checksum else b"")


def bound(kind, bid, text):
    """A record as this version writes it (TXZ3, with a valid checksum) of
    `kind` (1 a request's model, 2 a solution) holding `text`: what anyone
    who may write to the queue can store."""
    f = frame(text)
    body = b"TXZ3" + bytes([kind]) + bid.encode() + struct.pack("<QIIIB", len(text), 1, len(text), len(f), 1) + f
    return body + struct.pack("<Q", xxh64(body))


def padded(text, gib):
    """A request record of the oldest format (TXZ1) of `text` with `gib` GiB of
    blanks after its first line, in frames of repeated bytes: a record of a
    few kilobytes that a reader takes seconds to read."""
    piece = 16 << 20
    blanks = struct.pack("<IBQ", 0xFD2FB528, 0b11 << 6 | 1 << 5, piece)
    for at in range(0, piece, 1 << 17):
        blanks += struct.pack("<I", (at + (1 << 17) >= piece) | 1 << 1 | (1 << 17) << 3)[:3] + b" "
    head, rest = text.split(b"\n", 1)
    pieces = [head + b"\n"] + [None] * (gib << 6) + [rest]
    out = b"TXZ1" + struct.pack("<QI", len(text) + (gib << 30), len(pieces))
    for p in pieces:
        out += struct.pack("<IIB", piece, len(blanks), 1) + blanks if p is None else \
            struct.pack("<IIB", len(p), len(p), 0) + p
    return out


def test_damaged_requests_fail_and_the_worker_goes_on(redis_server, tmp_path):
    """Records are read from a shared server: a worker refuses damaged ones
    with FAILED and a clear text, and keeps serving."""
    q = Queue("redis", tmp_path, redis_server)
    try:
        env = q.env()
        good = knapsack(env, 5).optimizeBatch()
        c = Resp(redis_server.port, q.db)
        model = c.call("HGET", f"tavrix:batch:req:{good}", "model")
        forged = {"cd" * 16: model[: len(model) // 2],                 # truncated
                  "ef" * 16: b"\x00" * 64,                              # not a model at all
                  "34" * 16: model[:20] + b"\xff" * 16 + model[36:],   # lying sizes
                  # well framed, but a row names a column that does not exist
                  "56" * 16: stored(b'XRVMODEL 1\nVARS 1\n 0 1 1 C "x"\n'
                                    b'CONSTRS 1\n < 1 1 5 1 "c"\nATTR VTag 1\n 0 "x"\nEND\n'),
                  "78" * 16: stored(b'XRVMODEL 1\nVARS 3\n 0 1 1 C "x"\n')}
        for bid, m in forged.items():
            c.call("HSET", f"tavrix:batch:req:{bid}", "status", "2", "epoch", "1", "errcode", "0",
                   "errmsg", "", "model", m)
            c.call("LPUSH", "tavrix:batch:pending", bid)
        # A sound model whose workers died three times already (say it
        # brings them down): it is not handed out a fourth time.
        deadly = "9a" * 16
        c.call("HSET", f"tavrix:batch:req:{deadly}", "status", "2", "epoch", "4", "attempts", "3",
               "errcode", "0", "errmsg", "", "model", unbound(model))
        c.call("LPUSH", "tavrix:batch:pending", deadly)
        q.worker()
        for bid in forged:
            b = tavrixpy.Batch(bid, env)
            assert wait_status(b, {XRV.BATCH_FAILED, XRV.BATCH_COMPLETED}) == XRV.BATCH_FAILED
            assert b.BatchErrorCode == XRV.ERROR_FILE_READ and "damaged" in b.BatchErrorMessage
        assert wait_status(tavrixpy.Batch(good, env), {XRV.BATCH_COMPLETED}) == XRV.BATCH_COMPLETED
        b = tavrixpy.Batch(deadly, env)
        assert wait_status(b, {XRV.BATCH_FAILED, XRV.BATCH_COMPLETED}) == XRV.BATCH_FAILED
        assert (b.BatchErrorCode, b.BatchErrorMessage) == (
            XRV.ERROR_ZRWORKER, "Batch request abandoned: the workers that took it stopped 3 times before it was solved")
        assert f"took {deadly}" not in q.log()
        b.retry()                                    # a retry starts the count again
        assert wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED
        c.close()
    finally:
        q.close()


def test_unreadable_directory_requests_fail_and_the_queue_goes_on(directory_queue):
    """Requests whose model is missing, a directory or a FIFO fail with the
    reason; the worker never blocks on them, serves the requests behind
    them, new submits go through, and SIGTERM stops it."""
    q = directory_queue
    env = q.env()
    w = q.worker()
    first = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    wait_status(first, {XRV.BATCH_COMPLETED})
    model = unbound((q.root / "requests" / first.BatchID / "model").read_bytes())
    # A FIFO in place of a worker's lock file: workers look at it when they
    # reap, submits when they look for a live worker.
    os.mkfifo(q.root / "workers" / "ghost-1-ab.lock")
    broken = {"a1" * 16: None, "b2" * 16: "directory", "c3" * 16: "fifo"}
    good = "d4" * 16
    entries = []
    for bid, kind in [*broken.items(), (good, "file")]:
        d = q.root / "requests" / bid
        d.mkdir(mode=0o700)
        if kind == "directory":
            (d / "model").mkdir()
        elif kind == "fifo":
            os.mkfifo(d / "model")
        elif kind == "file":
            (d / "model").write_bytes(model)
        (d / "state").write_text("status 2\nepoch 1\nattempts 0\nerrcode 0\nworker \nerrmsg \n")
        entries.append(q.root / "queue" / f"{len(entries) + 100:020d}-{bid}")
    for e in entries:                      # oldest first: the broken ones are ahead
        e.write_text("")
    for bid, kind in broken.items():
        b = tavrixpy.Batch(bid, env)
        assert wait_status(b, {XRV.BATCH_FAILED, XRV.BATCH_COMPLETED}) == XRV.BATCH_FAILED
        assert b.BatchErrorCode == XRV.ERROR_FILE_READ
        path = q.root / "requests" / bid / "model"
        assert b.BatchErrorMessage == (
            f"Batch request {bid} cannot be solved: unable to read its model '{path}': "
            + ("No such file or directory" if kind is None else "not a regular file")), kind
    b = tavrixpy.Batch(good, env)
    assert wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED
    assert values(b.getJSONSolution())[0]["SolutionInfo"]["ObjVal"] == pytest.approx(knapsack_optimum(5)[0])
    later = tavrixpy.Batch(knapsack(env, 6).optimizeBatch(), env)
    assert wait_status(later, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED
    assert all(f"took {bid}" not in q.log() for bid in broken)
    wait_for(lambda: not (q.root / "workers" / "ghost-1-ab.lock").exists(),
             what="the FIFO to be reaped as a dead worker's lock")
    w.signal_stop()
    wait_for(lambda: w.proc.poll() is not None, what="the worker to stop on SIGTERM")
    assert w.proc.returncode == 0 and "stopped" in w.text()


@pytest.mark.parametrize("members, delay", [
    (200_000, 1.0),                 # past the model's read, in the solve
    # HiGHS's presolve of this set's form looks at no stop for seconds: the
    # worker leaves the solve behind 2 s after the signal.
    pytest.param(1_000_000, 4.0, marks=pytest.mark.skipif(
        os.environ.get("TAVRIX_SANITIZED") == "1", reason="3 GB of model: too large for the sanitizer's shadow")),
], ids=["200k", "1M"])
def test_sigterm_stops_the_solve_of_a_large_sos(directory_queue, members, delay):
    """SIGTERM while the worker solves a request with one SOS over many
    columns stops the solve and the worker, and the request goes back to
    the queue (the engine's presolve of the set's form took minutes, out of
    reach of every stop)."""
    q = directory_queue
    env = q.env()
    w = q.worker()
    m = tavrixpy.Model("large-sos", env)
    x = m.addMVar(members, ub=1.0)
    m.update()
    m.addSOS(XRV.SOS_TYPE1, x.tolist(), list(range(1, members + 1)))
    m.addConstr(x.sum() <= 0.5)
    m.setObjective(x.sum(), XRV.MAXIMIZE)
    m.update()
    x.tolist()[0].VTag = "x0"
    bid = m.optimizeBatch()
    del m, x
    wait_for(lambda: f"took {bid}" in w.text(), timeout=60, what="the worker to take the request")
    time.sleep(delay)
    w.signal_stop()
    wait_for(lambda: w.proc.poll() is not None, what="the worker to stop on SIGTERM")
    assert w.proc.returncode == 0
    assert any(f"{word} {bid}" in w.text() for word in ("stopped while solving", "stopped while reading", "solved"))
    b = tavrixpy.Batch(bid, env)
    assert b.BatchStatus in (XRV.BATCH_SUBMITTED, XRV.BATCH_COMPLETED)


@pytest.mark.skipif(os.environ.get("TAVRIX_SANITIZED") == "1",
                    reason="the sanitizer's shadow memory does not fit in a limited address space")
def test_huge_directory_request_files_fail_and_the_worker_goes_on(directory_queue):
    """A request's file replaced by a 10 GB sparse file (the worker's address
    space is 1 GB): its model file is longer than the one submitted, and
    fails its request unread; a request written before model sizes were
    recorded fails when the worker runs out of memory reading it; a state
    file longer than a state can be is not read.  The worker goes on and
    solves the request behind them (it died of std::bad_alloc, and so did
    every worker after it)."""
    q = directory_queue
    env = q.env()
    w = q.worker(address_space=1 << 30)
    first = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    wait_status(first, {XRV.BATCH_COMPLETED})
    model = q.tmp / "model"
    model.write_bytes(unbound((q.root / "requests" / first.BatchID / "model").read_bytes()))
    submitted = model.stat().st_size
    huge = q.tmp / "huge"
    with open(huge, "wb") as f:
        f.truncate(10 << 30)
    old_state = "status 2\nepoch 1\nattempts 0\nerrcode 0\nworker \nerrmsg \n"
    cases = {"a1" * 16: "model", "b2" * 16: "model of an older record", "c3" * 16: "state", "d4" * 16: None}
    for n, (bid, broken) in enumerate(cases.items()):
        d = q.root / "requests" / bid
        d.mkdir(mode=0o700)
        (d / "state").write_text(old_state + ("" if broken == "model of an older record" else
                                             f"modelsize {submitted}\n"))
        (d / "model").write_bytes(model.read_bytes())
        if broken:
            (d / broken.split()[0]).unlink()
            (d / broken.split()[0]).symlink_to(huge)
        (q.root / "queue" / f"{n + 100:020d}-{bid}").write_text("")
    try:
        expected = {
            "a1" * 16: (XRV.ERROR_FILE_READ, f"it has {10 << 30} bytes, more than the {submitted} it can have"),
            "b2" * 16: (XRV.ERROR_OUT_OF_MEMORY, "out of memory")}
        for bid, (code, why) in expected.items():
            b = tavrixpy.Batch(bid, env)
            assert wait_status(b, {XRV.BATCH_FAILED, XRV.BATCH_COMPLETED}) == XRV.BATCH_FAILED
            path = q.root / "requests" / bid / "model"
            assert (b.BatchErrorCode, b.BatchErrorMessage) == (
                code, f"Batch request {bid} cannot be solved: unable to read its model '{path}': {why}")
        b = tavrixpy.Batch("d4" * 16, env)
        assert wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED
        assert values(b.getJSONSolution())[0]["SolutionInfo"]["ObjVal"] == pytest.approx(knapsack_optimum(5)[0])
        with pytest.raises(TavrixError) as e:
            tavrixpy.Batch("c3" * 16, env)
        assert e.value.errno == XRV.ERROR_ZRWORKER
        assert str(e.value).endswith(f"state': it has {10 << 30} bytes, more than the 1048576 it can have")
        assert not list((q.root / "queue").glob(f"*-{'c3' * 16}"))   # not taken, and out of the queue
        assert w.proc.poll() is None, w.proc.stderr.read()
    finally:
        huge.unlink()


def test_idle_worker_leaves_and_a_new_submit_starts_another(directory_queue):
    q = directory_queue
    env = q.env(ZRIdleTimeout=0.3)
    first = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    wait_status(first, {XRV.BATCH_COMPLETED})
    wait_for(lambda: "idle; exiting" in q.log(), what="the idle worker to exit")
    assert not list((q.root / "workers").glob("*.lock"))
    second = tavrixpy.Batch(knapsack(env, 6).optimizeBatch(), env)
    assert wait_status(second, {XRV.BATCH_COMPLETED}) == XRV.BATCH_COMPLETED
    assert q.log().count(" started on ") == 2
    assert oct(q.root.stat().st_mode & 0o777) == "0o700"


def test_a_worker_whose_queue_directory_is_removed_leaves_when_idle(directory_queue):
    # The idle timeout runs on while the queue does not answer: such a
    # worker never left.
    q = directory_queue
    w = q.worker("--idle-timeout", "0.3")
    # (The worker may write in it as it goes: removed again until it is gone.)
    wait_for(lambda: shutil.rmtree(q.root, ignore_errors=True) or not q.root.exists(), what="the queue's removal")
    assert w.proc.wait(timeout=20) == 0
    assert w.text().rstrip().endswith("idle, the queue not answering; exiting")


def test_directory_queue_refuses_a_foreign_or_open_directory(tmp_path):
    root = tmp_path / "shared"
    root.mkdir()
    root.chmod(0o777)
    env = tavrixpy.Env(params={"OutputFlag": 0, "ZRBatchMode": 1, "ZRManager": "file://" + str(root)})
    with pytest.raises(TavrixError) as e:
        knapsack(env, 5).optimizeBatch()
    assert e.value.errno == XRV.ERROR_SECURITY and "writable by others" in e.value.message


def test_batch_object_rules(queue):
    queue.ensure_worker()
    env = queue.env()
    bid = knapsack(env, 5).optimizeBatch()
    b = tavrixpy.Batch(bid, env)
    other = tavrixpy.Batch(bid, env)
    assert b == other and b == b and not (b != other)
    assert b != bid and (b == bid) is False
    with pytest.raises(TypeError):
        hash(b)
    with pytest.raises(AttributeError) as e:
        b.BatchStatus = 3
    assert str(e.value) == "Attribute 'BatchStatus' cannot be set"
    with pytest.raises(AttributeError) as e:
        b.NoSuchAttr = 1
    assert str(e.value) == "Unknown batch attribute 'nosuchattr'"
    assert not hasattr(b, "NoSuchAttr") and getattr(b, "nosuch", 7) == 7
    b._mine = 1
    assert b._mine == 1
    other.dispose()
    other.dispose()
    assert repr(other) == "<tavrixpy.Batch, invalid or closed state>"
    with pytest.raises(TavrixError) as e:
        other.BatchStatus
    assert (e.value.errno, e.value.message) == (0, "Batch has already been freed")
    other._after = 2                                      # underscore names still store
    for call in (other.update, other.abort, other.discard, other.retry, other.getJSONSolution,
                 lambda: other.writeJSONSolution("s.json")):
        with pytest.raises(TavrixError) as e:
            call()                                        # refused before the library is called
        assert (e.value.errno, e.value.message) == (0, "Batch has already been freed")
    gone = tavrixpy.Env(params={"OutputFlag": 0})
    gone.dispose()
    with pytest.raises(TavrixError) as e:
        tavrixpy.Batch(bid, gone)
    assert e.value.message == "Environment has already been freed"
    with pytest.raises(ZeroDivisionError):
        with tavrixpy.Batch(bid, env) as inner:
            1 / 0
    assert repr(inner) == "<tavrixpy.Batch, invalid or closed state>"
    half = tavrixpy.Batch.__new__(tavrixpy.Batch)
    assert half._cbatch is None and repr(half) == "<tavrixpy.Batch, invalid or closed state>"
    del half
    wait_status(b, {XRV.BATCH_COMPLETED})
    b.dispose()


# ---- integrity of what the queue stores ------------------------------------

@contextlib.contextmanager
def paused(queue, worker):
    """Holds `worker` stopped.  On a directory queue it is stopped outside
    the queue's lock, which it takes every few milliseconds: stopped inside,
    it would hold every submit."""
    def stopped():
        with open(f"/proc/{worker.proc.pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "T"
    with contextlib.ExitStack() as held:
        if queue.kind == "directory":
            lock = held.enter_context(open(queue.root / "lock", "a"))
            fcntl.flock(lock, fcntl.LOCK_EX)
        worker.proc.send_signal(signal.SIGSTOP)
        wait_for(stopped, what="the worker to stop")
    try:
        yield
    finally:
        worker.proc.send_signal(signal.SIGCONT)


def test_a_changed_byte_of_a_request_fails_it(queue):
    """A request whose stored model has one byte changed, at every offset in
    turn, fails as damaged: the record's checksum covers every byte of it,
    its kind and its request included."""
    env = queue.env()
    w = queue.worker()
    first = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    wait_status(first, {XRV.BATCH_COMPLETED})
    size = len(queue.stored(first.BatchID, "model"))
    changed = {}
    with paused(queue, w):                       # the requests wait while they are changed
        for offset in range(size):
            bid = knapsack(env, 5).optimizeBatch()
            data = bytearray(queue.stored(bid, "model"))
            data[offset] ^= 0x5A
            queue.store(bid, "model", bytes(data))
            changed[bid] = offset
    texts = set()
    for bid, offset in changed.items():
        b = tavrixpy.Batch(bid, env)
        assert wait_status(b, {XRV.BATCH_FAILED, XRV.BATCH_COMPLETED}) == XRV.BATCH_FAILED, offset
        assert b.BatchErrorCode == XRV.ERROR_FILE_READ, offset
        texts.add(b.BatchErrorMessage)
    assert texts == {"The request's model is damaged: it is no record of this queue",      # the magic
                     "The request's model is damaged: its checksum does not match"}


# A request record as the queue wrote it before records carried checksums: a
# knapsack (values OLD_VALUES, weights OLD_WEIGHTS, capacity 10) in one
# Zstandard frame without a content checksum.
OLD_RECORD = (
    "VFhaMYMBAAAAAAAAAQAAAIMBAADpAAAAASi1L/1ggwD9BgCCjSoiQGmsAwDc7dgzhoOymh22xyrnzYaKsWBLtirVGHlGccXXBHuQcdUVzD"
    "MQSYtImtt3GihJSEQMQhG7HkmQs6CgOE9DQBHLXhNI4YHxvuwmvmtsfbknfisYZTlVFLi8YBL8d+Pr7+zu7u2Nvb+uflz1Bb79SpUqp2HZ"
    "OF671wy2FuvGauIjd1eqAZy++h6vFC6rLqehAJnbAY9VxrrcPBA/JlBu3yAeZrJQhBYABxtCYvlQlm9mmfksC9XGytcMQkpm0ArgAy0DLK"
    "A9wAy0AvhAywALaA8wA00Ci6cZ")
OLD_VALUES, OLD_WEIGHTS = [5, 4, 3, 2, 7, 6, 1, 8], [2, 3, 1, 4, 5, 3, 2, 6]


def test_records_stored_before_checksums_still_read(queue, tmp_path):
    """Requests and solutions the queue stored before it checked them, or
    before it bound them to their requests, are read as they are for the
    requests written then: a compressed request without checksums, one
    stored as it is and one with checksums are solved, a plain JSON solution
    is handed out.  A checked record whose version was changed to the oldest
    one is refused, and so is a request written now given records of the
    older formats."""
    import base64
    env = queue.env()
    queue.worker()
    best = max(sum(v for v, p in zip(OLD_VALUES, pick) if p)
               for pick in itertools.product([0, 1], repeat=8)
               if sum(w for w, p in zip(OLD_WEIGHTS, pick) if p) <= 10)
    m = knapsack(env, 5)
    m.write(str(tmp_path / "k.xrv"))
    sound = tavrixpy.Batch(m.optimizeBatch(), env)
    wait_status(sound, {XRV.BATCH_COMPLETED})
    record = queue.stored(sound.BatchID, "model")
    assert record[:4] == b"TXZ3"
    relabelled = bytearray(unbound(record))
    relabelled[3:4] = b"1"
    old_json = b'{"SolutionInfo": {"Status": 2, "ObjVal": 18}, "Vars": [{"VTag": "x0", "X": 1}]}'
    cases = {"a1" * 16: base64.b64decode(OLD_RECORD), "b2" * 16: stored((tmp_path / "k.xrv").read_bytes()),
             "c3" * 16: bytes(relabelled), "e5" * 16: unbound(record)}
    for bid, record in cases.items():
        queue.put_request(bid, record)
    queue.put_request("d4" * 16, b"", status=XRV.BATCH_COMPLETED, solution=old_json)
    b = tavrixpy.Batch("a1" * 16, env)
    assert wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED
    assert json.loads(b.getJSONSolution())["SolutionInfo"]["ObjVal"] == pytest.approx(best) == 18
    b = tavrixpy.Batch("b2" * 16, env)
    assert wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED
    assert json.loads(b.getJSONSolution())["SolutionInfo"]["ObjVal"] == pytest.approx(knapsack_optimum(5)[0])
    b = tavrixpy.Batch("c3" * 16, env)
    assert wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_FAILED
    assert (b.BatchErrorCode, b.BatchErrorMessage) == (
        XRV.ERROR_FILE_READ, "The request's model is damaged: its framing does not hold together")
    assert tavrixpy.Batch("d4" * 16, env).getJSONSolution() == old_json.decode()
    b = tavrixpy.Batch("e5" * 16, env)
    assert wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED
    assert json.loads(b.getJSONSolution())["SolutionInfo"]["ObjVal"] == pytest.approx(knapsack_optimum(5)[0])
    # A request written now takes only records bound to it.
    for older in (base64.b64decode(OLD_RECORD), unbound(record)):
        with paused(queue, queue.workers[0]):
            b = tavrixpy.Batch(m.optimizeBatch(), env)
            queue.store(b.BatchID, "model", older)
        assert wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_FAILED
        assert (b.BatchErrorCode, b.BatchErrorMessage) == (
            XRV.ERROR_FILE_READ, "The request's model is damaged: its format is older than its request")
    done = tavrixpy.Batch(m.optimizeBatch(), env)
    wait_status(done, {XRV.BATCH_COMPLETED})
    queue.store(done.BatchID, "solution", old_json)
    with pytest.raises(TavrixError) as e:
        done.getJSONSolution()
    assert e.value.message.endswith("The stored solution is damaged: its format is older than its request")


@pytest.mark.parametrize("damage", ["changed byte", "first byte made '{'", "last byte", "removed", "a byte added",
                                    "another request's", "its model"])
def test_a_damaged_solution_fails_its_request(queue, damage):
    """A stored solution is checked when it is read: a damaged one, one
    longer than the one stored, another request's solution or a model is
    not handed out, its request becomes FAILED with the reason, and a retry
    solves it again."""
    queue.ensure_worker()
    env = queue.env()
    b = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    # Another request's solution, of no more bytes (the same model).
    other = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    wait_status(b, {XRV.BATCH_COMPLETED})
    wait_status(other, {XRV.BATCH_COMPLETED})
    if len(queue.stored(other.BatchID, "solution")) > len(queue.stored(b.BatchID, "solution")):
        b, other = other, b
    good = b.getJSONSolution()
    data = bytearray(queue.stored(b.BatchID, "solution"))
    size = len(data)
    if damage == "changed byte":
        data[len(data) // 2] ^= 0x01
    elif damage == "first byte made '{'":
        data[0:1] = b"{"
    elif damage == "last byte":
        data[-1] ^= 0x80
    elif damage == "a byte added":
        data += b"\0"
    elif damage == "another request's":
        data = queue.stored(other.BatchID, "solution")
    elif damage == "its model":
        data = queue.stored(b.BatchID, "model")        # shorter than the solution: only its kind differs
    queue.store(b.BatchID, "solution", None if damage == "removed" else bytes(data))
    read = b.getJSONSolution if damage != "last byte" else lambda: b.writeJSONSolution(str(queue.tmp / "s.json"))
    with pytest.raises(TavrixError) as e:
        read()
    # A changed byte inside the compressed data may break it or only its content.
    why = {"changed byte": ("its checksum does not match",), "first byte made '{'": ("it is no record of this queue",),
           "last byte": ("its checksum does not match",), "removed": ("it is missing",),
           "a byte added": (f"it has {size + 1} bytes, more than the {size} it can have",),
           "another request's": (f"it belongs to request {other.BatchID}",),
           "its model": ("it is a request's model, not a stored solution",)}[damage]
    text = e.value.message.split(" has failed: ", 1)[-1]
    assert text in ["The stored solution is damaged: " + w for w in why]
    assert (e.value.errno, e.value.message) == (XRV.ERROR_FILE_READ, f"Batch request {b.BatchID} has failed: {text}")
    assert (b.BatchStatus, b.BatchErrorCode, b.BatchErrorMessage) == (XRV.BATCH_FAILED, XRV.ERROR_FILE_READ, text)
    other = tavrixpy.Batch(b.BatchID, env)
    assert (other.BatchStatus, other.BatchErrorMessage) == (XRV.BATCH_FAILED, text)
    with pytest.raises(TavrixError) as e:
        other.getJSONSolution()
    assert e.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE
    b.retry()
    assert wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED
    assert values(b.getJSONSolution())[1] == values(good)[1]


def test_a_damaged_queue_counter_is_repaired(directory_queue):
    """The counter that names the directory queue's entries is repaired when
    it holds anything the queue does not write there (a negative number,
    the last one of 64 bits, one too long for 64 bits, text, nothing): the
    requests after it are solved, numbered on from the entries present."""
    q = directory_queue
    env = q.env()
    w = q.worker()
    seq = q.root / "seq"
    for text in ["-5\n", "9223372036854775807\n", "99999999999999999999\n", "12x\n", "", "7", None]:
        if text is None:
            seq.unlink()
        else:
            seq.write_text(text)
        b = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
        assert wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED, text
        assert seq.read_text() == "1\n", text          # the queue was empty: numbering starts again
    # Entries waiting: numbering goes on after them, so the queue keeps its order.
    with paused(q, w):
        first = knapsack(env, 5).optimizeBatch()
        (entry,) = (q.root / "queue").iterdir()
        seq.write_text("-5\n")
        second = knapsack(env, 6).optimizeBatch()
        names = sorted(p.name for p in (q.root / "queue").iterdir())
        assert names == [entry.name, f"{int(entry.name[:20]) + 1:020d}-{second}"]
    for bid in (first, second):
        wait_status(tavrixpy.Batch(bid, env), {XRV.BATCH_COMPLETED})
    assert w.text().index(f"took {first}") < w.text().index(f"took {second}")
    # Entries at the end of the range: they are numbered again from 1.
    model = q.stored(first, "model")
    with paused(q, w):
        last = "ee" * 16
        q.put_request(last, model, entry=f"{2**63 - 1:020d}-{last}")
        seq.write_text(f"{2**63 - 1}\n")
        after = knapsack(env, 6).optimizeBatch()
        assert sorted(p.name for p in (q.root / "queue").iterdir()) == [f"{1:020d}-{last}", f"{2:020d}-{after}"]
        assert seq.read_text() == "2\n"
    for bid in (last, after):
        b = tavrixpy.Batch(bid, env)
        assert wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED
    assert w.text().index(f"took {last}") < w.text().index(f"took {after}")


def test_queue_entries_not_run_are_logged(queue):
    """An entry of the queue that a worker takes out without running it (it
    names no request, or one that is unknown, aborted or discarded) is
    logged with the reason; an entry named from a damaged counter by an
    earlier version of the directory queue is still its request's and is
    solved."""
    env = queue.env()
    w = queue.worker()
    model = queue.stored(tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env).BatchID, "model")
    unknown, aborted, gone, odd = "a1" * 16, "b2" * 16, "c3" * 16, "d4" * 16
    with paused(queue, w):
        queue.put_request(aborted, model, status=XRV.BATCH_ABORTED)
        queue.put_request(gone, model)
        tavrixpy.Batch(gone, env).discard()
        queue.put_request(odd, model, entry=f"-{5:019d}-{odd}")
        if queue.kind == "directory":
            foreign = "notes\n.txt"
            (queue.root / "queue" / foreign).write_text("")
            for bid in (unknown, aborted, gone):
                (queue.root / "queue" / f"{50:020d}-{bid}").write_text("")
        else:
            foreign = "not an ID\n"
            for bid in (foreign, unknown, aborted, gone):
                queue.redis().call("LPUSH", "tavrix:batch:pending", bid)
    b = tavrixpy.Batch(odd, env)
    assert wait_status(b, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED
    entry = (lambda bid: f"'{50:020d}-{bid}'") if queue.kind == "directory" else (lambda bid: f"'{bid}'")
    if queue.kind == "directory":
        expected = [": removed 'notes?.txt' from the queue: it names no request",
                    f": dropped {entry(unknown)} from the queue: No batch request with ID {unknown}",
                    f": dropped {entry(gone)} from the queue: Batch request {gone} was discarded; "
                    "its data is no longer available"]
    else:
        expected = [": dropped 'not an ID?' from the queue: no such request",
                    f": dropped {entry(unknown)} from the queue: no such request",
                    f": dropped {entry(gone)} from the queue: the request was discarded"]
    expected.append(f": dropped {entry(aborted)} from the queue: request {aborted} is ABORTED")
    for line in expected:
        wait_for(lambda: line in w.text(), what=line)


def test_a_record_moved_to_another_request_fails_it(queue):
    """Each record is bound to its request and its kind: a waiting request
    given another request's model record, or a solution record as its model,
    fails with the reason and is never solved as that other model; its own
    record put back, a retry solves it."""
    env = queue.env()
    w = queue.worker()
    a = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    wait_status(a, {XRV.BATCH_COMPLETED})
    big = knapsack(env, 6)
    for i, v in enumerate(big.getVars()):
        v.VarName = f"{i}-" + random.Random(i).randbytes(100).hex()   # a model record longer than a solution
    big.update()
    with paused(queue, w):
        b = tavrixpy.Batch(knapsack(env, 6).optimizeBatch(), env)
        c = tavrixpy.Batch(big.optimizeBatch(), env)
        own = queue.stored(b.BatchID, "model")
        moved, solution = queue.stored(a.BatchID, "model"), queue.stored(a.BatchID, "solution")
        assert len(moved) <= len(own) and len(solution) <= len(queue.stored(c.BatchID, "model"))
        queue.store(b.BatchID, "model", moved)
        queue.store(c.BatchID, "model", solution)
    for batch, why in [(b, f"it belongs to request {a.BatchID}"),
                       (c, "it is a stored solution, not a request's model")]:
        assert wait_status(batch, {XRV.BATCH_FAILED, XRV.BATCH_COMPLETED}) == XRV.BATCH_FAILED
        assert (batch.BatchErrorCode, batch.BatchErrorMessage) == (
            XRV.ERROR_FILE_READ, "The request's model is damaged: " + why)
    queue.store(b.BatchID, "model", own)
    b.retry()
    assert wait_status(b, {XRV.BATCH_FAILED, XRV.BATCH_COMPLETED}) == XRV.BATCH_COMPLETED
    assert values(b.getJSONSolution())[0]["SolutionInfo"]["ObjVal"] == pytest.approx(knapsack_optimum(6)[0])


def test_a_discarded_request_stays_discarded(queue):
    """A discarded request whose stored data is put back (a backup restored)
    still answers that it was discarded and is not run; discarding it again
    removes what was put back."""
    env = queue.env()
    w = queue.worker()
    done = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    wait_status(done, {XRV.BATCH_COMPLETED})
    with paused(queue, w):
        waiting = tavrixpy.Batch(knapsack(env, 6).optimizeBatch(), env)
        saved = {b.BatchID: queue.snapshot(b.BatchID) for b in (done, waiting)}
        for b in (done, waiting):
            b.discard()
            queue.restore(b.BatchID, saved[b.BatchID], queued=b is waiting)
    gone = "was discarded; its data is no longer available"
    wait_for(lambda: f"dropped '{queue.kind == 'directory' and f'{1:020d}-' or ''}{waiting.BatchID}'" in w.text(),
             what="the entry put back to be dropped")
    for b in (done, waiting):
        for call in (lambda: tavrixpy.Batch(b.BatchID, env), b.update, b.getJSONSolution, b.retry, b.abort,
                     b.discard):
            with pytest.raises(TavrixError) as e:
                call()
            assert (e.value.errno, e.value.message) == (
                XRV.ERROR_DATA_NOT_AVAILABLE, f"Batch request {b.BatchID} {gone}")
        assert f"took {b.BatchID}" not in w.text() or b is done
        if queue.kind == "directory":
            assert not (queue.root / "requests" / b.BatchID).exists()
        else:
            assert queue.redis().call("EXISTS", f"tavrix:batch:req:{b.BatchID}") == 0


def test_a_damaged_status_or_count_of_attempts_never_waits_for_ever(queue):
    """A finished request whose stored status is changed to SUBMITTED is in
    neither the queue nor a worker's hands: reading its state queues it
    again, and it is solved, never left waiting.  A count of attempts past
    any the queue writes (the largest 32-bit number, one too long for 64
    bits) fails its request as abandoned at its next take, without
    overflowing; one that is no count fails it as damage."""
    env = queue.env()
    w = queue.worker()
    done = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    wait_status(done, {XRV.BATCH_COMPLETED})
    queue.set_field(done.BatchID, "status", 2)
    done.update()
    assert wait_status(done, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}) == XRV.BATCH_COMPLETED
    assert values(done.getJSONSolution())[0]["SolutionInfo"]["ObjVal"] == pytest.approx(knapsack_optimum(5)[0])
    assert w.text().count(f"took {done.BatchID}") == 2
    counts = {"2147483647": XRV.BATCH_FAILED, "9223372036854775807": XRV.BATCH_FAILED,
              "99999999999999999999": XRV.BATCH_FAILED, "-1": None}
    with paused(queue, w):
        ids = {}
        for count in counts:
            b = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
            queue.set_field(b.BatchID, "attempts", count)
            ids[count] = b.BatchID
    damage = "damaged state file" if queue.kind == "directory" else "damaged record"
    for count, status in counts.items():
        bid = ids[count]
        b = tavrixpy.Batch(bid, env)
        assert wait_status(b, {XRV.BATCH_FAILED, XRV.BATCH_COMPLETED}) == XRV.BATCH_FAILED, count
        assert (b.BatchErrorCode, b.BatchErrorMessage) == (XRV.ERROR_ZRWORKER, (
            f"Batch request {bid} has a {damage}" if count == "-1" else
            "Batch request abandoned: the workers that took it stopped 3 times before it was solved")), count
        assert f"took {bid}" not in w.text()
        b.retry()                                           # a retry starts the count again
        assert wait_status(b, {XRV.BATCH_FAILED, XRV.BATCH_COMPLETED}) == XRV.BATCH_COMPLETED, count


@pytest.mark.parametrize("status", ["99", "x", "", "02"])
def test_a_damaged_status_reads_as_failed_and_can_be_discarded_or_retried(queue, status):
    """A request whose stored status is one the queue never writes could
    not be opened, so it could be neither discarded, retried nor aborted
    (docs/batch.md: discard works from any state), and a directory queue's
    worker dropped it from the queue, leaving it so.  It reads as FAILED
    with a text that says so; abort refuses it as finished, retry solves it,
    discard removes it; a worker that meets it waiting fails it with that
    text."""
    env = queue.env()
    w = queue.worker()
    damage = "damaged state file" if queue.kind == "directory" else "damaged record"
    with paused(queue, w):
        bids = [tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env).BatchID for _ in range(3)]
        for bid in bids:
            queue.set_field(bid, "status", status)
        retried, discarded, waiting = (tavrixpy.Batch(bid, env) for bid in bids)
        for b in (retried, discarded):
            assert (b.BatchStatus, b.BatchErrorCode, b.BatchErrorMessage) == (
                XRV.BATCH_FAILED, XRV.ERROR_ZRWORKER, f"Batch request {b.BatchID} has a {damage}")
            with pytest.raises(TavrixError) as e:
                b.abort()
            assert e.value.message == f"Batch request {b.BatchID} has already finished (FAILED); it cannot be aborted"
        retried.retry()
        assert retried.BatchStatus == XRV.BATCH_SUBMITTED
        discarded.discard()
        with pytest.raises(TavrixError) as e:
            tavrixpy.Batch(discarded.BatchID, env)
        assert e.value.errno == XRV.ERROR_DATA_NOT_AVAILABLE and "was discarded" in e.value.message
    assert_optimal_knapsack(retried)
    wait_for(lambda: f"failed {waiting.BatchID}" in w.text(), what="the worker to fail the damaged request")
    waiting.update()
    assert (waiting.BatchStatus, waiting.BatchErrorCode, waiting.BatchErrorMessage) == (
        XRV.BATCH_FAILED, XRV.ERROR_ZRWORKER, f"Batch request {waiting.BatchID} has a {damage}")
    assert f"took {waiting.BatchID}" not in w.text()
    waiting.retry()
    assert_optimal_knapsack(waiting)
    assert discarded.BatchID not in w.text()


def knapsack_text(queue, cap=5):
    """The model file of knapsack(cap), as a request carries it."""
    path = queue.tmp / f"knapsack{cap}.xrv"
    knapsack(queue.env(), cap).write(str(path))
    return path.read_bytes()


def assert_optimal_knapsack(batch, cap=5):
    assert wait_status(batch, {XRV.BATCH_COMPLETED, XRV.BATCH_FAILED}, timeout=300) == XRV.BATCH_COMPLETED, \
        batch.BatchErrorMessage
    assert values(batch.getJSONSolution())[0]["SolutionInfo"]["ObjVal"] == pytest.approx(knapsack_optimum(cap)[0])


@pytest.mark.parametrize("fate", ["aborted", "discarded", "signalled"])
def test_the_test_hold_says_so_and_ends_as_a_solve_does(queue, fate):
    """The hold before each solve that TAVRIX_TEST_WORKER_HOLD asks for (for
    tests of the stops) is written in the log, and an abort, a discard or
    SIGTERM ends it as they end a solve: the worker drops the request, or
    leaves at once and the request goes back to the queue for another
    worker (the hold looked at none of them for its ten minutes)."""
    env = queue.env()
    w = queue.worker(env={"TAVRIX_TEST_WORKER_HOLD": "600"})
    b = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    bid = b.BatchID
    wait_for(lambda: f"holding {bid} for 600 s before its solve (TAVRIX_TEST_WORKER_HOLD)" in w.text(),
             what="the hold's line")
    if fate == "signalled":
        w.signal_stop()
        wait_for(lambda: w.proc.poll() is not None, what="the worker to leave after SIGTERM")
        assert w.proc.returncode == 0
        assert f"stopped while holding {bid}; it goes back to the queue\n" in w.text()
        queue.worker()
        assert_optimal_knapsack(b)
        return
    b.abort() if fate == "aborted" else b.discard()
    wait_for(lambda: f"dropped {bid}: aborted, discarded or handed to another worker\n" in w.text(),
             what="the held request to be dropped")
    assert w.proc.poll() is None
    if fate == "aborted":
        b.update()
        assert b.BatchStatus == XRV.BATCH_ABORTED


@contextlib.contextmanager
def held_up(queue):
    """The queue stops answering: another process holds the directory
    queue's lock, or the Redis server is stopped."""
    if queue.kind == "directory":
        with open(queue.root / "lock", "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            yield
        return
    queue.server.proc.send_signal(signal.SIGSTOP)
    try:
        yield
    finally:
        queue.server.proc.send_signal(signal.SIGCONT)


def test_sigterm_ends_a_worker_that_its_queue_holds_up(queue):
    """A worker whose queue does not answer (it waits for the directory's
    lock, or for a Redis server that stopped) leaves 2 s after SIGTERM all
    the same, and its request goes back to the queue: another worker solves
    it."""
    env = queue.env()
    w = queue.worker(env={"TAVRIX_TEST_WORKER_HOLD": "600"})
    b = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    bid = b.BatchID
    wait_for(lambda: f"holding {bid}" in w.text(), what="the worker to take the request")
    with held_up(queue):
        w.signal_stop()
        wait_for(lambda: w.proc.poll() is not None, timeout=60, what="the worker to leave after SIGTERM")
    assert w.proc.returncode == 0
    assert "stopped (it did not stop within 2 s of the signal)\n" in w.text()
    queue.worker()
    assert_optimal_knapsack(b)


def test_a_long_read_keeps_the_heartbeat(redis_server, tmp_path):
    """A worker reading a request's model for seconds (a small record whose
    text holds a GiB of blanks) keeps its heartbeat: another worker, which
    takes a worker whose heartbeat ran out for dead, does not take the
    request from it.  The request is solved once, at its first epoch (it
    was passed from worker to worker, and failed as abandoned after the
    third)."""
    q = Queue("redis", tmp_path, redis_server)
    try:
        bid = "a1" * 16
        reader = q.worker()
        q.put_request(bid, padded(knapsack_text(q), 1))
        wait_for(lambda: f"took {bid}" in reader.text(), what="the first worker to take the request")
        other = q.worker()
        # Its heartbeat runs out in 1.5 s unless the reader renews it.
        q.redis().call("PEXPIRE", f"tavrix:batch:hb:{reader.name()}", 1500)
        assert_optimal_knapsack(tavrixpy.Batch(bid, q.env()))
        # The result is stored before the worker logs it.
        wait_for(lambda: reader.count("solved", bid), what="the reader's log of its solve")
        assert (reader.count("took", bid), reader.count("solved", bid), other.count("took", bid)) == (1, 1, 0)
        assert [q.redis().call("HGET", f"tavrix:batch:req:{bid}", f) for f in ("epoch", "attempts")] == [b"1", b"1"]
    finally:
        q.close()


def test_sigterm_stops_a_long_read(queue):
    """SIGTERM while a worker reads a request's model for seconds (a small
    record whose text holds a GiB of blanks) stops the read: the worker
    leaves at once, without waiting for the read to end, and the request
    goes back to the queue for another worker."""
    w = queue.worker()
    bid = "a1" * 16
    with paused(queue, w):
        queue.put_request(bid, padded(knapsack_text(queue), 1))
    wait_for(lambda: f"took {bid}" in w.text(), what="the worker to take the request")
    w.signal_stop()
    wait_for(lambda: w.proc.poll() is not None, timeout=120, what="the worker to leave after SIGTERM")
    assert w.proc.returncode == 0
    assert f"stopped while reading {bid}; it goes back to the queue\n" in w.text()
    assert "did not stop" not in w.text()
    queue.worker()
    assert_optimal_knapsack(tavrixpy.Batch(bid, queue.env()))


def test_the_worker_reads_a_model_as_a_file_is_read(queue):
    """A worker reads a request's model with the reader of model files and
    its checks: a text that reading it from a file refuses (a word of 2 MiB)
    fails its request with the same reason."""
    w = queue.worker()
    text = knapsack_text(queue).replace(b'"x0"', b'"' + b"a" * (2 << 20) + b'"')
    path = queue.tmp / "long-word.xrv"
    path.write_bytes(text)
    with pytest.raises(TavrixError) as e:
        tavrixpy.read(str(path))
    why = e.value.message.split(f"'{path}': ", 1)[1]
    assert "longer than 1 MiB" in why
    bid = "a1" * 16
    with paused(queue, w):
        queue.put_request(bid, stored(text))
    b = tavrixpy.Batch(bid, queue.env())
    assert wait_status(b, {XRV.BATCH_FAILED, XRV.BATCH_COMPLETED}) == XRV.BATCH_FAILED
    assert (b.BatchErrorCode, b.BatchErrorMessage) == (XRV.ERROR_FILE_READ, "The request's model is damaged: " + why)


def test_a_running_state_put_back_from_a_backup_is_run_again(queue):
    """A request whose state and running entry are put back as a backup
    taken during its solve had them, while the worker they name lives on,
    idle, is run again (it stayed SUBMITTED for as long as that worker
    lived)."""
    env = queue.env()
    w = queue.worker("--idle-timeout", "0", env={"TAVRIX_TEST_WORKER_HOLD": "1"})
    b = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    bid = b.BatchID
    wait_for(lambda: f"holding {bid}" in w.text(), what="the worker to take the request")
    if queue.kind == "directory":
        files = [queue.root / "requests" / bid / "state", queue.root / "running" / bid]
        backup = {f: f.read_bytes() for f in files}
    else:
        key, proc = f"tavrix:batch:req:{bid}", f"tavrix:batch:proc:{w.name()}"
        backup = {f: queue.redis().call("HGET", key, f) for f in ("status", "epoch", "attempts", "worker")}
        assert queue.redis().call("LRANGE", proc, 0, -1) == [bid.encode()]
    assert_optimal_knapsack(b)
    if queue.kind == "directory":
        for f, data in backup.items():
            f.write_bytes(data)
    else:
        queue.redis().call("HSET", key, *[x for kv in backup.items() for x in kv])
        queue.redis().call("RPUSH", proc, bid)
    b.update()
    assert b.BatchStatus == XRV.BATCH_SUBMITTED
    assert_optimal_knapsack(b)
    assert w.count("took", bid) == 2


def test_a_failure_without_its_code_or_text_reads_as_damage(queue):
    """A FAILED request whose record holds no error code or text (the queue
    stores none so) reads as damaged, with a text, and a retry solves it."""
    queue.ensure_worker()
    env = queue.env()
    b = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    assert_optimal_knapsack(b)
    for field, value in [("status", 4), ("errcode", 0), ("errmsg", "")]:
        queue.set_field(b.BatchID, field, value)
    b.update()
    damage = "damaged state file" if queue.kind == "directory" else "damaged record"
    assert (b.BatchStatus, b.BatchErrorCode, b.BatchErrorMessage) == (
        XRV.BATCH_FAILED, XRV.ERROR_ZRWORKER, f"Batch request {b.BatchID} has a {damage}")
    b.retry()
    assert_optimal_knapsack(b)


@pytest.mark.parametrize("text, why", [
    (b'{"SolutionInfo": {"Status": "\xff\xfe"}}', "its text is not valid UTF-8"),
    (b'{"SolutionInfo": {"Status": 2}}\x00, "Vars": []}',
     "its text is not JSON: byte 0x00 at byte 31, where the end of the text is due"),
    (b"hello", "its text is not JSON: 'h' at byte 0, where a JSON object is due"),
    (b"", "its text is empty"),
    (b'{"Vars": [{"VTag": "x0", "X": 1}]}', "its text is not a JSON solution: it has no SolutionInfo object"),
    (b'{"SolutionInfo": {"Status": 2, "ObjVal": 9, "Extra": [1, -2.5e3, true, null, "\\u00e9"]}}', None),
], ids=["not UTF-8", "NUL", "not JSON", "empty", "no SolutionInfo", "sound"])
def test_a_stored_solution_must_be_a_json_solution(queue, text, why):
    """A solution record bound to its request with a valid checksum (what
    anyone who may write to the queue can store) is handed out only when
    its text is the library's JSON solution; otherwise it fails its request
    like a damaged record (it came back as undecodable bytes, cut at a NUL,
    or as any text at all), and a retry solves it again."""
    queue.ensure_worker()
    env = queue.env()
    b = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    assert_optimal_knapsack(b)
    record = bound(2, b.BatchID, text)
    queue.store(b.BatchID, "solution", record)
    queue.set_field(b.BatchID, "solutionsize" if queue.kind == "directory" else "solsize", len(record))
    if why is None:
        assert b.getJSONSolution() == text.decode()
        return
    with pytest.raises(TavrixError) as e:
        b.getJSONSolution()
    text = "The stored solution is damaged: " + why
    assert (e.value.errno, e.value.message) == (XRV.ERROR_FILE_READ, f"Batch request {b.BatchID} has failed: {text}")
    assert (b.BatchStatus, b.BatchErrorCode, b.BatchErrorMessage) == (XRV.BATCH_FAILED, XRV.ERROR_FILE_READ, text)
    b.retry()
    assert_optimal_knapsack(b)


def test_records_of_a_newer_version_are_left_as_they_are(queue):
    """What a later version of the library writes is not taken for damage: a
    solution record of a later format is refused with a text that says so,
    and its request stays COMPLETED for the clients that read it; a request
    of a later record format, and one whose model record is of a later
    format, are left waiting in the queue for workers that read them (each
    reported once), and the requests behind them are solved."""
    env = queue.env()
    w = queue.worker()
    done = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
    assert_optimal_knapsack(done)
    queue.store(done.BatchID, "solution", b"TXZ4" + queue.stored(done.BatchID, "solution")[4:])
    for _ in range(2):
        with pytest.raises(TavrixError) as e:
            done.getJSONSolution()
        assert (e.value.errno, e.value.message) == (XRV.ERROR_FILE_READ, (
            f"Batch request {done.BatchID} was written by a newer version of the library (its solution is a TXZ4 "
            "record); this version cannot read it"))
        done.update()
        assert done.BatchStatus == XRV.BATCH_COMPLETED
    with paused(queue, w):
        later = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
        queue.set_field(later.BatchID, "records", 4)
        newer_model = tavrixpy.Batch(knapsack(env, 5).optimizeBatch(), env)
        queue.store(newer_model.BatchID, "model", b"TXZ5" + queue.stored(newer_model.BatchID, "model")[4:])
        behind = tavrixpy.Batch(knapsack(env, 6).optimizeBatch(), env)
    assert_optimal_knapsack(behind, 6)
    for b, what in [(later, "record format 4"), (newer_model, "its model is a TXZ5 record")]:
        line = f"left {b.BatchID} in the queue: Batch request {b.BatchID} was written by a newer version of the " \
               f"library ({what}); this version cannot read it\n"
        wait_for(lambda: line in w.text(), what=line)
        b.update()
        assert (b.BatchStatus, w.text().count(line)) == (XRV.BATCH_SUBMITTED, 1)
        if queue.kind == "directory":
            assert list((queue.root / "queue").glob(f"*-{b.BatchID}"))
        else:
            assert queue.redis().call("LPOS", "tavrix:batch:pending", b.BatchID) is not None
