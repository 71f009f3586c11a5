"""The batch functions of the C API: null and freed handles, the batch
attribute table, and the library-owned strings it returns."""
import ctypes
import time

import pytest

from capi import ERR_DATA_NA, ERR_INVALID, ERR_NULL, ERR_RANGE, Model, new_env

ERR_UNKNOWN_ATTR = 10004
BATCH_NAMES = [b"BatchErrorCode", b"BatchErrorMessage", b"BatchID", b"BatchStatus"]


def test_null_handles_get_a_status(clib):
    out = ctypes.c_void_p(1)
    val = ctypes.c_int(0)
    s = ctypes.c_char_p()
    buf = ctypes.create_string_buffer(512)
    assert clib.XRVgetbatch(None, b"0" * 32, ctypes.byref(out)) == ERR_NULL and out.value is None
    assert clib.XRVgetbatchenv(None) is None
    assert clib.XRVfreebatch(None) == ERR_NULL
    assert clib.XRVgetbatchattrflags(None, b"BatchStatus", ctypes.byref(val)) == ERR_NULL
    assert clib.XRVgetbatchintattr(None, b"BatchStatus", ctypes.byref(val)) == ERR_NULL
    assert clib.XRVgetbatchstrattr(None, b"BatchID", ctypes.byref(s)) == ERR_NULL and s.value is None
    for name in ("XRVabortbatch", "XRVretrybatch", "XRVdiscardbatch", "XRVupdatebatch"):
        assert getattr(clib, name)(None) == ERR_NULL
    assert clib.XRVgetbatchjsonsolution(None, ctypes.byref(s)) == ERR_NULL
    assert clib.XRVwritebatchjsonsolution(None, b"x.json") == ERR_NULL
    assert clib.XRVoptimizebatch(None, buf) == ERR_NULL
    assert b"NULL" in clib.XRVgeterrormsg(None)


def test_attribute_table_answers_for_any_environment(clib, xenv):
    for env in (None, xenv):
        assert clib.XRVgetnumbatchattributes(env) == 4
        names = []
        for i in range(4):
            s = ctypes.c_char_p()
            assert clib.XRVgetbatchattrname(env, i, ctypes.byref(s)) == 0
            names.append(s.value)
        assert names == BATCH_NAMES
        s = ctypes.c_char_p()
        assert clib.XRVgetbatchattrname(env, 4, ctypes.byref(s)) == ERR_RANGE and s.value is None
        assert clib.XRVgetbatchattrname(env, -1, ctypes.byref(s)) == ERR_RANGE


@pytest.fixture
def opened(clib, tmp_path):
    """A completed request on a directory queue, opened through the C API."""
    env = new_env(clib, ZRBatchMode=1, ZRIdleTimeout=0.2)
    assert clib.XRVsetstrparam(env, b"ZRManager", ("file://" + str(tmp_path / "q")).encode()) == 0
    m = Model(clib, env)
    m.addvars(2, obj=[1, 2], ub=[3, 4], vtype=[b"I", b"I"])
    m.update()
    m.check(clib.XRVsetstrattrelement(m.ptr, b"VTag", 1, b"y"))
    m.check(clib.XRVsetintattr(m.ptr, b"ModelSense", -1))
    buf = ctypes.create_string_buffer(512)
    m.check(clib.XRVoptimizebatch(m.ptr, buf))
    batch = ctypes.c_void_p()
    assert clib.XRVgetbatch(env, buf.value, ctypes.byref(batch)) == 0
    yield env, batch, buf.value
    clib.XRVfreebatch(batch)
    m.free()
    clib.XRVfreeenv(env)


def test_attributes_flags_and_a_freed_batch(clib, opened):
    env, batch, bid = opened
    benv = clib.XRVgetbatchenv(batch)
    assert benv and benv != env
    clib.XRVfreeenv(benv)                      # the batch's own: not the caller's to free
    flags = ctypes.c_int()
    for name, expected in ((b"BatchStatus", 17), (b"batcherrorcode", 17), (b"BATCHID", 19),
                           (b"BatchErrorMessage", 19)):
        assert clib.XRVgetbatchattrflags(batch, name, ctypes.byref(flags)) == 0 and flags.value == expected
    assert clib.XRVgetbatchattrflags(batch, b"ObjVal", ctypes.byref(flags)) == ERR_UNKNOWN_ATTR
    assert clib.XRVgeterrormsg(benv) == b"Unknown batch attribute 'ObjVal'"
    s = ctypes.c_char_p()
    assert clib.XRVgetbatchstrattr(batch, b"BatchID", ctypes.byref(s)) == 0 and s.value == bid
    v = ctypes.c_int()
    assert clib.XRVgetbatchintattr(batch, b"BatchID", ctypes.byref(v)) == ERR_INVALID
    # Freed twice, then used: a status each time, never a crash.
    b2 = ctypes.c_void_p()
    assert clib.XRVgetbatch(env, bid, ctypes.byref(b2)) == 0
    assert clib.XRVfreebatch(b2) == 0
    assert clib.XRVfreebatch(b2) == ERR_INVALID
    assert clib.XRVupdatebatch(b2) == ERR_INVALID
    assert clib.XRVgetbatchintattr(b2, b"BatchStatus", ctypes.byref(v)) == ERR_INVALID


def test_freed_batch_handle_never_reaches_a_newer_batch(clib, opened):
    env, batch, bid = opened
    seen = {batch.value}
    v = ctypes.c_int()
    for _ in range(50):
        old = ctypes.c_void_p()
        assert clib.XRVgetbatch(env, bid, ctypes.byref(old)) == 0
        old_env = clib.XRVgetbatchenv(old)
        assert clib.XRVfreebatch(old) == 0
        new = ctypes.c_void_p()
        assert clib.XRVgetbatch(env, bid, ctypes.byref(new)) == 0
        assert new.value not in seen and old.value not in seen
        assert clib.XRVgetbatchintattr(old, b"BatchStatus", ctypes.byref(v)) == ERR_INVALID
        assert clib.XRVupdatebatch(old) == ERR_INVALID
        assert clib.XRVgetbatchenv(old) is None
        assert clib.XRVsetintparam(old_env, b"Threads", 1) == ERR_INVALID
        assert clib.XRVgetbatchintattr(new, b"BatchStatus", ctypes.byref(v)) == 0
        seen.update((old.value, new.value))
        assert clib.XRVfreebatch(new) == 0


def test_json_solution_is_the_library_s_string(clib, opened):
    env, batch, bid = opened
    status = ctypes.c_int()
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        assert clib.XRVupdatebatch(batch) == 0
        clib.XRVgetbatchintattr(batch, b"BatchStatus", ctypes.byref(status))
        if status.value == 5:
            break
        time.sleep(0.02)
    assert status.value == 5
    p = ctypes.c_void_p()
    assert clib.XRVgetbatchjsonsolution(batch, ctypes.byref(p)) == 0
    text = ctypes.string_at(p.value).decode()
    clib.XRVfree(p)
    assert '"VTag": "y", "X": 4' in text and '"ObjVal": 11' in text
    assert clib.XRVdiscardbatch(batch) == 0
    assert clib.XRVgetbatchjsonsolution(batch, ctypes.byref(p)) == ERR_DATA_NA and p.value is None
