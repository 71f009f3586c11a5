"""Progress callbacks are delivered: a simplex solve calls back at SIMPLEX,
a barrier solve at BARRIER, a branch-and-bound search at MIP, each with the
counts of its where-code readable (the first report of a solve always gets
through; later ones at most every 50 ms)."""
import collections
import ctypes
import random

import pytest

from capi import CALLBACK, OPTIMAL

CB_SIMPLEX, CB_MIP, CB_BARRIER = 2, 3, 7
SPX_ITRCNT, MIP_NODCNT, BARRIER_ITRCNT = 2000, 3002, 7001


def lp(m, n=200, seed=1):
    rng = random.Random(seed)
    m.addvars(n, obj=[rng.uniform(-1, 0) for _ in range(n)])
    m.update()
    for _ in range(n):
        m.addconstr([(j, rng.uniform(0.1, 1)) for j in rng.sample(range(n), 30)], b"<",
                    rng.uniform(10, 20))


def mip(m, n=40, seed=2):
    rng = random.Random(seed)
    m.addvars(n, obj=[-rng.randint(5, 30) for _ in range(n)], vtype=b"I" * n, ub=[3.0] * n)
    m.update()
    for _ in range(6):
        m.addconstr([(j, float(rng.randint(3, 20))) for j in range(n)], b"<", 100.0)


@pytest.mark.parametrize("build, method, where, what, ctype", [
    (lp, 1, CB_SIMPLEX, SPX_ITRCNT, ctypes.c_double),
    (lp, 2, CB_BARRIER, BARRIER_ITRCNT, ctypes.c_int),
    (mip, -1, CB_MIP, MIP_NODCNT, ctypes.c_double),
], ids=["simplex", "barrier", "mip"])
def test_progress_callbacks_are_delivered(newmodel, attrs, build, method, where, what, ctype):
    m = newmodel(Method=method)
    build(m)
    seen = collections.Counter()
    values, errors = [], []

    def call(model, cbdata, w, usrdata):
        seen[w] += 1
        if w == where:
            v = ctype()
            rc = m.lib.XRVcbget(cbdata, w, what, ctypes.byref(v))
            (values if rc == 0 else errors).append(v.value if rc == 0 else rc)
        return 0

    fn = CALLBACK(call)
    m.check(m.lib.XRVsetcallbackfunc(m.ptr, fn, None))
    assert m.optimize() == OPTIMAL
    assert seen[where] >= 1, dict(seen)
    assert not errors
    assert all(v >= 0 for v in values)
