"""Bulk row append (XRVaddconstrs, XRVXaddconstrs): the rows land as given,
in one call, and a refused call adds none of them."""
import ctypes

import pytest

from capi import ERR_INVALID, ERR_NOT_IN_MODEL, ERR_NULL, ERR_RANGE, dbls, ints

NAN = float("nan")


def rows(m, n):
    nz = ctypes.c_int()
    assert m.lib.XRVgetconstrs(m.ptr, ctypes.byref(nz), None, None, None, 0, n) == 0
    beg, ind, val = ints([0] * n), ints([0] * nz.value), dbls([0.0] * nz.value)
    assert m.lib.XRVgetconstrs(m.ptr, ctypes.byref(nz), beg, ind, val, 0, n) == 0
    out = []
    for i in range(n):
        end = beg[i + 1] if i + 1 < n else nz.value
        out.append([(ind[k], val[k]) for k in range(beg[i], end)])
    return out


def charr(s):
    return ctypes.create_string_buffer(s, len(s))


def names(*texts):
    return (ctypes.c_char_p * len(texts))(*texts)


def test_rows_land_as_given_with_names(newmodel):
    m = newmodel()
    m.addvars(3)
    assert m.lib.XRVaddconstrs(m.ptr, 3, 4, ints([0, 2, 2]), ints([0, 2, 1, 0]), dbls([1, 2, 3, 4]),
                               charr(b"<>="), dbls([1, 2, 3]), names(b"a", None, b"c")) == 0
    # 64-bit form, no names.
    assert m.lib.XRVXaddconstrs(m.ptr, 1, 1, (ctypes.c_size_t * 1)(0), ints([2]), dbls([5]),
                                charr(b"<"), dbls([9]), None) == 0
    m.update()
    assert rows(m, 4) == [[(0, 1.0), (2, 2.0)], [], [(1, 3.0), (0, 4.0)], [(2, 5.0)]]
    cname = ctypes.c_char_p()
    got = []
    for i in range(4):
        assert m.lib.XRVgetstrattrelement(m.ptr, b"ConstrName", i, ctypes.byref(cname)) == 0
        got.append(cname.value)
    assert got == [b"a", b"", b"c", b""]
    assert m.dbllist("RHS", 4) == [1, 2, 3, 9]


@pytest.mark.parametrize("args, code, text", [
    ((2, 2, [0, 1], [0, -1], [1, 1], b"<<", [1, 1]), ERR_NOT_IN_MODEL, "Row 1: Variable not in model"),
    ((2, 2, [0, 1], [0, 5], [1, 1], b"<<", [1, 1]), ERR_RANGE, "Row 1: Variable index 5"),
    ((2, 2, [0, 1], [0, 1], [1, NAN], b"<<", [1, 1]), ERR_INVALID, "Row 1: Invalid coefficient: NaN"),
    ((2, 2, [0, 1], [0, 1], [1, 1], b"<!", [1, 1]), ERR_INVALID, "Row 1: Invalid constraint sense"),
    ((2, 2, [0, 1], [0, 1], [1, 1], b"<<", [1, NAN]), ERR_INVALID, "Row 1: Invalid right-hand side"),
    ((2, 2, [0, 3], [0, 1], [1, 1], b"<<", [1, 1]), ERR_INVALID, "invalid row start"),
    ((2, 2, [1, 0], [0, 1], [1, 1], b"<<", [1, 1]), ERR_INVALID, "invalid row start"),
    ((-1, 0, None, None, None, None, None), ERR_INVALID, "Negative"),
    ((1, 0, None, None, None, b"<", [1]), ERR_NULL, "row start"),
])
def test_a_refused_call_adds_no_row(newmodel, args, code, text):
    m = newmodel()
    m.addvars(2)
    n, nz, beg, ind, val, sense, rhs = args
    conv = lambda f, x: None if x is None else f(x)
    rc = m.lib.XRVaddconstrs(m.ptr, n, nz, conv(ints, beg), conv(ints, ind), conv(dbls, val),
                             conv(charr, sense), conv(dbls, rhs), None)
    assert rc == code and text in m.error()
    m.update()
    assert m.intattr("NumConstrs") == 0
