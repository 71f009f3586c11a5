"""General constraints in the library's store: the two-call read protocol,
NULL arguments, indices and kinds, checked through the C API."""
import ctypes

import pytest

from capi import ERR_INVALID, ERR_NOT_IN_MODEL, ERR_NULL, ints, dbls

ERR_RANGE = 10006


@pytest.fixture
def model(newmodel):
    m = newmodel()
    m.addvars(3, lb=[-1, 0, 0], ub=[1, 4, 1], vtype=b"CCB")
    m.update()
    return m


def test_reads_counts_first_then_arrays(clib, model):
    lib, p = clib, model.ptr
    model.check(lib.XRVaddgenconstrIndicator(p, b"ind", 2, 0, 2, ints([0, 1]), dbls([1.0, -2.0]),
                                             b"<", 3.0))
    model.update()
    n, bv, bval = ctypes.c_int(-7), ctypes.c_int(-7), ctypes.c_int(-7)
    sense, rhs = ctypes.c_char(b"?"), ctypes.c_double(-7)
    model.check(lib.XRVgetgenconstrIndicator(p, 0, ctypes.byref(bv), ctypes.byref(bval),
                                             ctypes.byref(n), None, None, ctypes.byref(sense),
                                             ctypes.byref(rhs)))
    assert (bv.value, bval.value, n.value, sense.value, rhs.value) == (2, 0, 2, b"<", 3.0)
    ind, val = (ctypes.c_int * 2)(), (ctypes.c_double * 2)()
    model.check(lib.XRVgetgenconstrIndicator(p, 0, None, None, None, ind, val, None, None))
    assert list(ind) == [0, 1] and list(val) == [1.0, -2.0]


@pytest.mark.parametrize("call, code", [
    (lambda lib, p: lib.XRVaddgenconstrMax(p, None, 0, 2, None, 0.0), ERR_NULL),
    (lambda lib, p: lib.XRVaddgenconstrMax(p, None, 0, -1, ints([]), 0.0), ERR_INVALID),
    (lambda lib, p: lib.XRVaddgenconstrMax(p, None, 3, 1, ints([1]), 0.0), ERR_RANGE),
    (lambda lib, p: lib.XRVaddgenconstrMax(p, None, -1, 1, ints([1]), 0.0), ERR_NOT_IN_MODEL),
    (lambda lib, p: lib.XRVaddgenconstrMax(p, None, 0, 1, ints([1]), float("nan")), ERR_INVALID),
    (lambda lib, p: lib.XRVaddgenconstrMin(p, None, 0, 1, ints([1]), -1e100), ERR_INVALID),
    (lambda lib, p: lib.XRVaddgenconstrIndicator(p, None, 2, 1, 1, ints([0]), dbls([1]), b"!", 0.0),
     ERR_INVALID),
    (lambda lib, p: lib.XRVaddgenconstrIndicator(p, None, 2, 1, 1, ints([0]), dbls([float("inf")]),
                                                 b"<", 0.0), ERR_INVALID),
    (lambda lib, p: lib.XRVaddgenconstrPWL(p, None, 0, 1, 2, None, dbls([0, 1])), ERR_NULL),
    (lambda lib, p: lib.XRVaddgenconstrPWL(p, None, 0, 1, 2, dbls([0, 1]), dbls([0, float("inf")])),
     ERR_INVALID),
    (lambda lib, p: lib.XRVaddgenconstrPoly(p, None, 0, 1, 0, None, None), ERR_INVALID),
    (lambda lib, p: lib.XRVaddgenconstrAbs(p, b"x" * 300, 0, 1), ERR_INVALID),
])
def test_refused_additions_leave_the_model_alone(clib, model, call, code):
    assert call(clib, model.ptr) == code
    assert model.error()
    model.update()
    assert model.intattr("NumGenConstrs") == 0


def test_readers_check_index_and_kind(clib, model):
    lib, p = clib, model.ptr
    model.check(lib.XRVaddgenconstrExpA(p, None, 0, 1, 2.0, b"FuncPieces=5"))
    a, x, y = ctypes.c_double(), ctypes.c_int(), ctypes.c_int()
    # Readable at once in the store (the module refuses pending handles itself).
    model.check(lib.XRVgetgenconstrExpA(p, 0, ctypes.byref(x), ctypes.byref(y), ctypes.byref(a)))
    assert (x.value, y.value, a.value) == (0, 1, 2.0)
    assert lib.XRVgetgenconstrExp(p, 0, ctypes.byref(x), ctypes.byref(y)) == ERR_INVALID
    assert "EXPA, not EXP" in model.error()
    assert lib.XRVgetgenconstrExpA(p, 1, None, None, None) == ERR_RANGE
    assert lib.XRVgetgenconstrExpA(None, 0, None, None, None) != 0
