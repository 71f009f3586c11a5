"""Tuning environments and communication statistics of the library."""
import ctypes

import pytest

from _capi import declare, new_env


@pytest.fixture
def capi(lib):
    return declare(lib)


def test_tune_envs_are_created_on_request_and_discarded(capi):
    env = new_env(capi)
    try:
        capi.XRVsetintparam(env, b"Threads", 3)
        t1 = capi.XRVgettuneenv(env, 1)
        t0 = capi.XRVgettuneenv(env, 0)
        assert t0 and t1 and t0 != t1
        assert capi.XRVgettuneenv(env, 1) == t1               # the same one again
        v = ctypes.c_int()
        assert capi.XRVgetintparam(t0, b"Threads", ctypes.byref(v)) == 0 and v.value == 3
        assert capi.XRVsetintparam(t1, b"Method", 1) == 0
        assert capi.XRVgettuneenv(env, -1) is None
        assert capi.XRVgettuneenv(env, 64) is None
        assert "out of range" in capi.XRVgeterrormsg(env).decode()
        # Freeing a tuning environment directly is refused: its owner frees it.
        capi.XRVfreeenv(t0)
        assert capi.XRVgetintparam(t0, b"Threads", ctypes.byref(v)) == 0
        assert capi.XRVdiscardtuneenvs(env) == 0
        assert capi.XRVgetintparam(t0, b"Threads", ctypes.byref(v)) != 0   # gone
    finally:
        capi.XRVfreeenv(env)


def test_tunemodels_checks_then_refuses(capi):
    env = new_env(capi)
    try:
        assert capi.XRVtunemodels(env, -1, None) == 10003
        assert capi.XRVtunemodels(env, 0, None) == 10003
        bad = (ctypes.c_void_p * 1)(ctypes.c_void_p(12345))
        assert capi.XRVtunemodels(env, 1, bad) == 10003
        assert capi.XRVtunemodels(env, 2, None) == 10002
    finally:
        capi.XRVfreeenv(env)


def test_commstats_are_zero(capi):
    env = new_env(capi)
    try:
        vals = [ctypes.c_double(7.0) for _ in range(6)]
        assert capi.XRVgetcommstats(env, *[ctypes.byref(v) for v in vals]) == 0
        assert [v.value for v in vals] == [0.0] * 6
        assert capi.XRVgetcommstats(None, *[None] * 6) != 0
    finally:
        capi.XRVfreeenv(env)
