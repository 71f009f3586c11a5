"""Out of memory is an error status, never an abort.

Every exported function catches what escapes its implementation; the cases
here run in a child process with a 4 GB address-space limit, where the
allocations really fail.  The model that a failed call was given stays as
it was and keeps working.
"""
import os
import subprocess
import sys
import textwrap

import pytest

from conftest import LIBRARY_PATH

HERE = os.path.dirname(os.path.abspath(__file__))

pytestmark = pytest.mark.skipif(
    os.environ.get("TAVRIX_SANITIZED") == "1",
    reason="the sanitizer's allocator reports a failed allocation instead of throwing")


def run_limited(body, limit_gb=4):
    code = textwrap.dedent(f"""
        import ctypes, resource, sys
        sys.path.insert(0, {HERE!r})
        from capi import typed, new_env, Model, dbls
        lib = typed(ctypes.CDLL({str(LIBRARY_PATH)!r}))
        env = new_env(lib)
        lim = {limit_gb} << 30
        resource.setrlimit(resource.RLIMIT_AS, (lim, lim))

        def vmsize():
            for line in open("/proc/self/status"):
                if line.startswith("VmSize:"):
                    return int(line.split()[1]) << 10
    """) + textwrap.dedent(body)
    proc = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          timeout=120)
    assert proc.returncode == 0, (proc.returncode, proc.stdout, proc.stderr)
    return proc.stdout


def test_huge_newmodel_and_addvars_report_out_of_memory():
    out = run_limited("""
        m = ctypes.c_void_p()
        rc = lib.XRVnewmodel(env, ctypes.byref(m), b"big", 1 << 30, None, None, None, None, None)
        print("newmodel", rc, m.value, lib.XRVgeterrormsg(env).decode())
        rc = lib.XRVnewmodel(env, ctypes.byref(m), b"big", 2**31 - 1, None, None, None, None, None)
        print("newmodel-max", rc, m.value)

        model = Model(lib, env)
        model.addvar(lb=0, ub=3, obj=-1)
        model.update()
        rc = lib.XRVaddvars(model.ptr, 1 << 28, 0, None, None, None, None, None, None, None, None)
        print("addvars", rc, model.error())
        # The model is as it was before the failed call, and solves.
        model.addvar(lb=0, ub=2, obj=-1)
        model.update()
        print("after", model.intattr("NumVars"), model.optimize(), model.dblattr("ObjVal"))
    """)
    lines = {l.split()[0]: l.split(None, 1)[1] for l in out.splitlines()}
    rc, ptr, *msg = lines["newmodel"].split(None, 2)
    assert (rc, ptr) == ("10001", "None")
    assert "Out of memory" in msg[0]
    rc, ptr = lines["newmodel-max"].split()
    # Beyond the element limit: refused before any allocation.
    assert rc in ("10001", "10010") and ptr == "None"
    rc, msg = lines["addvars"].split(None, 1)
    assert rc == "10001" and "Out of memory" in msg
    assert lines["after"].split() == ["2", "2", "-5.0"]


def test_solve_with_more_threads_than_can_start():
    # Each engine thread reserves its stack: 200 of them do not fit in 2 GB.
    out = run_limited("""
        model = Model(lib, env)
        model.param("Threads", 200)
        model.addvar(lb=0, ub=4, obj=-1)
        model.addconstr([(0, 1.0)], b"<", 3.5)
        print(model.optimize(), model.dblattr("ObjVal"))
    """, limit_gb=2)
    assert out.split() == ["2", "-3.5"]


def test_threads_that_can_start_are_counted_however_they_are_scheduled():
    # On one CPU the threads tried for the engine's pool run late, after one
    # another: a thread that only ran once others had given their memory
    # back was counted as if all had held theirs at once, and the pool made
    # of that count could not start (the process aborted).  Each thread
    # count makes a new pool.  Every thread is tried with the room a worker
    # may take (its stack and a 64 MB allocator arena), and the pool is half
    # of what fits: at most 2 GB / 128 MB of them.
    out = run_limited("""
        import os
        os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
        env2 = new_env(lib, OutputFlag=1, LogToConsole=1)
        for threads in range(200, 20, -5):
            model = Model(lib, env2)
            model.param("Threads", threads)
            model.addvar(lb=0, ub=4, obj=-1)
            model.addconstr([(0, 1.0)], b"<", 3.5)
            print("solved", threads, model.optimize(), model.dblattr("ObjVal"), flush=True)
    """, limit_gb=2)
    solved = [l.split()[1:] for l in out.splitlines() if l.startswith("solved ")]
    assert solved == [[str(t), "2", "-3.5"] for t in range(200, 20, -5)]
    # Every solve was cut, to a size that fits.
    cut = [l.split() for l in out.splitlines() if l.startswith("Not enough resources to start")]
    assert [c[5] for c in cut] == [str(t) for t in range(200, 20, -5)], out
    assert all(1 <= int(c[-1]) <= 16 for c in cut), out


def test_copy_failing_half_way_leaves_nothing_behind():
    # The store fits a second time but its queued changes do not: the copy
    # fails after its store was copied, and gives that memory back.
    out = run_limited("""
        import resource
        import numpy as np

        # A failed allocation may make the C library start an allocator
        # arena of its own to try again in (64 MB that it keeps), depending
        # on where the address space left happens to lie: one arena only.
        M_ARENA_MAX = -8
        assert ctypes.CDLL(None).mallopt(M_ARENA_MAX, 1) == 1

        model = Model(lib, env)
        v0 = vmsize()
        model.check(lib.XRVaddvars(model.ptr, 5_000_000, 0, None, None, None, None, None,
                                   None, None, None))
        model.update()
        v1 = vmsize()
        k = 2_000_000
        ind = np.arange(k, dtype=np.int32)
        val = np.full(k, 7.0)
        model.check(lib.XRVsetdblattrlist(model.ptr, b"UB", k,
                                          ind.ctypes.data_as(ctypes.POINTER(ctypes.c_int)),
                                          val.ctypes.data_as(ctypes.POINTER(ctypes.c_double))))
        v2 = vmsize()
        lim = v2 + (v1 - v0) + (v2 - v1) // 2
        resource.setrlimit(resource.RLIMIT_AS, (lim, lim))
        copy = ctypes.c_void_p()
        rc = lib.XRVcopymodeltoenv(model.ptr, None, ctypes.byref(copy))
        print("copy", rc, copy.value, model.error())
        print("kept", (vmsize() - v2) * 10 // (v1 - v0))
        model.update()
        print("model", model.intattr("NumVars"), model.dbllist("UB", 1)[0])
    """)
    lines = {l.split()[0]: l.split(None, 1)[1] for l in out.splitlines()}
    assert lines["copy"] == "10001 None Out of memory"
    assert lines["kept"] == "0"          # tenths of the store's size
    assert lines["model"].split() == ["5000000", "7.0"]


def test_models_made_and_freed_without_end_keep_the_address_space_they_use():
    # Freed handles' addresses are not given out again, and their address
    # space used to stay taken: about 4 KB a model, so that under a 4 GB
    # limit the 980,000th model could not be made.  With 96 MB to spare the
    # same happened after some 32,000; 150,000 are made here.  A handle
    # kept from the first model is still refused at the end, and a model
    # that lives throughout keeps working.
    out = run_limited("""
        import resource

        M_ARENA_MAX = -8
        assert ctypes.CDLL(None).mallopt(M_ARENA_MAX, 1) == 1
        keep = Model(lib, env)
        keep.addvar(lb=0, ub=2, obj=-1)
        m = ctypes.c_void_p()
        assert lib.XRVnewmodel(env, ctypes.byref(m), b"first", 0, None, None, None, None, None) == 0
        first = m.value
        lib.XRVfreemodel(m)
        lim = vmsize() + (96 << 20)
        resource.setrlimit(resource.RLIMIT_AS, (lim, lim))
        made = 0
        for _ in range(150_000):
            if lib.XRVnewmodel(env, ctypes.byref(m), b"m", 0, None, None, None, None, None):
                break
            lib.XRVfreemodel(m)
            made += 1
        n = ctypes.c_int()
        print("made", made)
        print("stale", lib.XRVgetintattr(ctypes.c_void_p(first), b"NumVars", ctypes.byref(n)))
        keep.update()
        print("kept", keep.optimize(), keep.dblattr("ObjVal"))
    """)
    lines = {l.split()[0]: l.split(None, 1)[1] for l in out.splitlines()}
    assert lines["made"] == "150000"
    assert int(lines["stale"]) != 0
    assert lines["kept"].split() == ["2", "-2.0"]
