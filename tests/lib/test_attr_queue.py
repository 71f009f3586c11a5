"""Attribute writes queued before an update cost O(1) amortised each: the
queue grows geometrically.  Measured as the bytes the library allocates
for it (a preloaded counter), not as time: 1,500 list writes of 1,000
values queue 1.5 million writes, whose final buffer is about 85 MB; a queue
resized to fit on every call allocates over 60 GB on the way."""
import os
import shutil
import subprocess
import sys
import textwrap

import pytest

from conftest import LIBRARY_PATH

HERE = os.path.dirname(os.path.abspath(__file__))

pytestmark = pytest.mark.skipif(
    os.environ.get("TAVRIX_SANITIZED") == "1",
    reason="the sanitizer's allocator cannot be preloaded over")


@pytest.fixture(scope="module")
def counter(tmp_path_factory):
    cc = shutil.which("cc") or shutil.which("gcc")
    if not cc:
        pytest.skip("no C compiler")
    so = tmp_path_factory.mktemp("alloc") / "alloc_count.so"
    subprocess.run([cc, "-O1", "-shared", "-fPIC", os.path.join(HERE, "alloc_count.c"), "-o", str(so)],
                   check=True)
    return so


def test_queued_list_writes_grow_the_queue_geometrically(counter):
    code = textwrap.dedent(f"""
        import ctypes, sys
        sys.path.insert(0, {HERE!r})
        from capi import typed, new_env, Model, ints, dbls
        lib = typed(ctypes.CDLL({str(LIBRARY_PATH)!r}))
        big = ctypes.CDLL(None).alloc_count_big_bytes
        big.restype = ctypes.c_uint64
        env = new_env(lib)
        m = Model(lib, env)
        m.addvars(1000)
        m.update()
        ind, val = ints(range(1000)), dbls([1.0] * 1000)
        before = big()
        for k in range(1500):
            assert lib.XRVsetdblattrlist(m.ptr, b"UB", 1000, ind, val) == 0
        print(big() - before)
        m.update()
        print(m.dbllist("UB", 3))
    """)
    proc = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=300,
                          env=dict(os.environ, LD_PRELOAD=str(counter)))
    assert proc.returncode == 0, proc.stderr
    allocated, ubs = proc.stdout.splitlines()
    assert ubs == "[1.0, 1.0, 1.0]"
    # Geometric growth allocates about twice the final buffer in all.
    assert int(allocated) < 500e6, int(allocated)
