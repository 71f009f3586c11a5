"""ctypes declarations of the library calls the file and tuning tests use."""
import ctypes

c_env = ctypes.c_void_p
c_model = ctypes.c_void_p


def declare(lib):
    """Sets argument and result types on `lib` (idempotent)."""
    sigs = {
        "XRVemptyenvadvinternal": (ctypes.c_int, [ctypes.POINTER(c_env), ctypes.c_int, ctypes.c_int,
                                                  ctypes.c_int, ctypes.c_int] + [ctypes.c_void_p] * 7),
        "XRVstartenv": (ctypes.c_int, [c_env]),
        "XRVfreeenv": (None, [c_env]),
        "XRVgeterrormsg": (ctypes.c_char_p, [c_env]),
        "XRVsetintparam": (ctypes.c_int, [c_env, ctypes.c_char_p, ctypes.c_int]),
        "XRVsetdblparam": (ctypes.c_int, [c_env, ctypes.c_char_p, ctypes.c_double]),
        "XRVsetstrparam": (ctypes.c_int, [c_env, ctypes.c_char_p, ctypes.c_char_p]),
        "XRVgetintparam": (ctypes.c_int, [c_env, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]),
        "XRVgetdblparam": (ctypes.c_int, [c_env, ctypes.c_char_p, ctypes.POINTER(ctypes.c_double)]),
        "XRVgetstrparam": (ctypes.c_int, [c_env, ctypes.c_char_p, ctypes.c_char_p]),
        "XRVreadparams": (ctypes.c_int, [c_env, ctypes.c_char_p]),
        "XRVwriteparams": (ctypes.c_int, [c_env, ctypes.c_char_p]),
        "XRVreadmodel": (ctypes.c_int, [c_env, ctypes.c_char_p, ctypes.POINTER(c_model)]),
        "XRVfreemodel": (ctypes.c_int, [c_model]),
        "XRVgetintattr": (ctypes.c_int, [c_model, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]),
        "XRVtunemodels": (ctypes.c_int, [c_env, ctypes.c_int, ctypes.POINTER(c_model)]),
        "XRVgettuneenv": (c_env, [c_env, ctypes.c_int]),
        "XRVdiscardtuneenvs": (ctypes.c_int, [c_env]),
        "XRVgetcommstats": (ctypes.c_int, [c_env] + [ctypes.POINTER(ctypes.c_double)] * 6),
        "XRVsetlogcallbackfuncenv": (ctypes.c_int, [c_env, ctypes.c_void_p, ctypes.c_void_p]),
    }
    for name, (res, args) in sigs.items():
        f = getattr(lib, name)
        f.restype = res
        f.argtypes = args
    return lib


def new_env(lib, start=True):
    env = c_env()
    assert lib.XRVemptyenvadvinternal(ctypes.byref(env), 0, 11, 0, 1, *([None] * 7)) == 0
    lib.XRVsetintparam(env, b"OutputFlag", 0)
    if start:
        assert lib.XRVstartenv(env) == 0
    return env
