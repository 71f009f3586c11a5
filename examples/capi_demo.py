"""The solver library on its own: a small LP and a 0/1 knapsack built and
solved through the C API with ctypes, without the Python module.

    max  3x + 2y            subject to  x + y <= 4,  x + 3y <= 6,  x <= 3
    max  sum v_i b_i        subject to  sum w_i b_i <= 10, b binary
"""
import ctypes
import sysconfig

LIB = sysconfig.get_paths()["platlib"] + "/.libs/libzuduroviv110.so"
xrv = ctypes.CDLL(LIB)

c_int_p = ctypes.POINTER(ctypes.c_int)
c_dbl_p = ctypes.POINTER(ctypes.c_double)
vp = ctypes.c_void_p
for name, args in {
    "XRVemptyenvadvinternal": [ctypes.POINTER(vp), ctypes.c_int, ctypes.c_int, ctypes.c_int,
                               ctypes.c_int] + [vp] * 7,
    "XRVstartenv": [vp], "XRVfreeenv": [vp],
    "XRVsetintparam": [vp, ctypes.c_char_p, ctypes.c_int],
    "XRVnewmodel": [vp, ctypes.POINTER(vp), ctypes.c_char_p, ctypes.c_int, c_dbl_p, c_dbl_p,
                    c_dbl_p, ctypes.c_char_p, vp],
    "XRVfreemodel": [vp],
    "XRVaddvars": [vp, ctypes.c_int, ctypes.c_int, c_int_p, c_int_p, c_dbl_p, c_dbl_p, c_dbl_p,
                   c_dbl_p, ctypes.c_char_p, vp],
    "XRVaddconstr": [vp, ctypes.c_int, c_int_p, c_dbl_p, ctypes.c_char, ctypes.c_double,
                     ctypes.c_char_p],
    "XRVsetobjective": [vp, ctypes.c_int, ctypes.c_int, c_int_p, c_dbl_p, ctypes.c_int, c_int_p,
                        c_int_p, c_dbl_p, ctypes.c_double],
    "XRVoptimize": [vp],
    "XRVgetintattr": [vp, ctypes.c_char_p, c_int_p],
    "XRVgetdblattr": [vp, ctypes.c_char_p, c_dbl_p],
    "XRVgetdblattrlist": [vp, ctypes.c_char_p, ctypes.c_int, c_int_p, c_dbl_p],
}.items():
    getattr(xrv, name).argtypes = args
xrv.XRVgeterrormsg.restype = ctypes.c_char_p
xrv.XRVgetmerrormsg.restype = ctypes.c_char_p
xrv.XRVgetmerrormsg.argtypes = [vp]
xrv.XRVfreeenv.restype = None

MAXIMIZE = -1
STATUS = {2: "optimal", 3: "infeasible", 4: "infeasible or unbounded", 5: "unbounded",
          9: "time limit"}


def array(ctype, values):
    return (ctype * len(values))(*values)


def check(status, model=None):
    if status:
        text = xrv.XRVgetmerrormsg(model) if model else b"error"
        raise RuntimeError(f"error {status}: {text.decode()}")


def solve(env, name, obj, ub, vtype, rows):
    """Builds max obj'x over rows [(coefficients, sense, rhs)], solves it and
    returns (status, objective, x)."""
    n = len(obj)
    model = vp()
    check(xrv.XRVnewmodel(env, ctypes.byref(model), name.encode(), 0, None, None, None, None,
                          None))
    try:
        check(xrv.XRVaddvars(model, n, 0, None, None, None, None, None, array(ctypes.c_double, ub),
                             vtype * n, None), model)
        for coef, sense, rhs in rows:
            ind = [j for j, a in enumerate(coef) if a]
            check(xrv.XRVaddconstr(model, len(ind), array(ctypes.c_int, ind),
                                   array(ctypes.c_double, [coef[j] for j in ind]), sense, rhs,
                                   None), model)
        check(xrv.XRVsetobjective(model, MAXIMIZE, n, array(ctypes.c_int, range(n)),
                                  array(ctypes.c_double, obj), 0, None, None, None, 0.0), model)
        check(xrv.XRVoptimize(model), model)
        status = ctypes.c_int()
        check(xrv.XRVgetintattr(model, b"Status", ctypes.byref(status)), model)
        if status.value != 2:
            return STATUS.get(status.value, str(status.value)), None, None
        objval = ctypes.c_double()
        check(xrv.XRVgetdblattr(model, b"ObjVal", ctypes.byref(objval)), model)
        x = (ctypes.c_double * n)()
        check(xrv.XRVgetdblattrlist(model, b"X", n, array(ctypes.c_int, range(n)), x), model)
        return "optimal", objval.value, list(x)
    finally:
        xrv.XRVfreemodel(model)


def main():
    env = vp()
    check(xrv.XRVemptyenvadvinternal(ctypes.byref(env), 0, 11, 0, 1, *([None] * 7)))
    check(xrv.XRVsetintparam(env, b"OutputFlag", 0))
    check(xrv.XRVstartenv(env))
    try:
        status, objval, x = solve(env, "lp", [3.0, 2.0], [1e100, 1e100], b"C",
                                  [([1, 1], b"<", 4.0), ([1, 3], b"<", 6.0), ([1, 0], b"<", 3.0)])
        print(f"LP: {status}, objective {objval:g}, x = {x[0]:g}, y = {x[1]:g}")

        values, weights = [10, 13, 7, 8, 3], [5, 6, 3, 4, 1]
        status, objval, x = solve(env, "knapsack", [float(v) for v in values], [1.0] * 5, b"B",
                                  [(weights, b"<", 10.0)])
        chosen = [i for i, v in enumerate(x) if v > 0.5]
        print(f"Knapsack: {status}, value {objval:g}, items {chosen}, "
              f"weight {sum(weights[i] for i in chosen)}")
    finally:
        xrv.XRVfreeenv(env)


if __name__ == "__main__":
    main()
