"""Model building and queries through the C API: columns and rows go into
the store at once, removals and coefficient changes wait for the update,
ranges get their slack column at the update, and every refusal leaves the
model as it was."""
import ctypes

import pytest

from capi import (DECLS, ERR_INVALID, ERR_NOT_IN_MODEL, ERR_NULL, ERR_RANGE,
                  INFINITY, dbls, ints)


def nrows(m):
    """Number of rows in the store, found by probing the row query."""
    nz = ctypes.c_size_t()
    n = 0
    while m.lib.XRVXgetconstrs(m.ptr, ctypes.byref(nz), None, None, None, n, 1) == 0:
        n += 1
    return n


def ncols(m):
    nz = ctypes.c_size_t()
    n = 0
    while m.lib.XRVXgetvars(m.ptr, ctypes.byref(nz), None, None, None, n, 1) == 0:
        n += 1
    return n


def test_columns_with_coefficients_reach_existing_rows(newmodel):
    m = newmodel()
    m.addvars(2)
    m.addconstr([(0, 1.0)], b"<", 4)
    m.addconstr([(1, 2.0)], b">", 1)
    # One column into both rows, another (bulk, CSC) into row 1 only.
    m.addvar(obj=1.0, col=[(0, 3.0), (1, -1.0)])
    vbeg, vind, vval = ints([0, 1]), ints([1, 0]), dbls([5.0, 7.0])
    m.check(m.lib.XRVaddvars(m.ptr, 2, 2, vbeg, vind, vval, None, None, None, None, None))
    assert m.row(0) == [(0, 1.0), (2, 3.0), (4, 7.0)]
    assert m.row(1) == [(1, 2.0), (2, -1.0), (3, 5.0)]
    assert m.col(2) == [(0, 3.0), (1, -1.0)]
    assert m.col(4) == [(0, 7.0)]
    assert m.coeff(1, 3) == 5.0 and m.coeff(0, 3) == 0.0
    # The int-count row query gives the same rows in CSR form.
    nz = ctypes.c_int()
    beg, ind, val = ints([0, 0]), ints([0] * 6), dbls([0] * 6)
    m.check(m.lib.XRVgetconstrs(m.ptr, ctypes.byref(nz), beg, ind, val, 0, 2))
    assert nz.value == 6 and list(beg) == [0, 3]
    assert list(ind) == [0, 2, 4, 1, 2, 3]


def test_new_elements_are_usable_before_the_update(newmodel):
    # Update mode 1 (the default): an index is valid as soon as it is handed out.
    m = newmodel()
    m.addvar()
    m.addvar()
    m.addconstr([(0, 1.0), (1, 1.0)], b"<", 1)
    m.addvar(col=[(0, 2.0)])
    assert m.row(0) == [(0, 1.0), (1, 1.0), (2, 2.0)]
    m.update()
    assert m.row(0) == [(0, 1.0), (1, 1.0), (2, 2.0)]


def test_removals_wait_for_the_update_and_renumber(newmodel):
    m = newmodel()
    m.addvars(6)
    for i in range(3):
        m.addconstr([(j, float(10 * i + j)) for j in range(6)], b"<", 1)
    m.update()
    m.check(m.lib.XRVdelvars(m.ptr, 2, ints([1, 4])))
    m.check(m.lib.XRVdelconstrs(m.ptr, 1, ints([1])))
    assert nrows(m) == 3 and ncols(m) == 6          # nothing applied yet
    m.update()
    assert nrows(m) == 2 and ncols(m) == 4
    # Former columns 0, 2, 3, 5 are now 0..3; former row 2 is row 1.
    assert m.row(0) == [(0, 0.0), (1, 2.0), (2, 3.0), (3, 5.0)]
    assert m.row(1) == [(0, 20.0), (1, 22.0), (2, 23.0), (3, 25.0)]
    assert m.col(3) == [(0, 5.0), (1, 25.0)]


def test_removal_of_an_element_added_since_the_update(newmodel):
    m = newmodel()
    m.addvars(3)
    m.update()
    m.addvar(col=[])
    m.addconstr([(3, 1.0), (0, 1.0)], b"=", 2)
    m.check(m.lib.XRVdelvars(m.ptr, 1, ints([3])))      # index handed out in mode 1
    m.update()
    assert ncols(m) == 3 and m.row(0) == [(0, 1.0)]


@pytest.mark.parametrize("mode, lower, upper, slack", [
    (1, 1.0, 3.0, (1.0, 3.0)),          # both finite: expr - s = 0, 1 <= s <= 3
    (1, -1e25, 1e25, (-INFINITY, INFINITY)),  # both infinite: a free slack
    (1, -1e25, 3.0, None),              # one side only: an ordinary row
    (1, 1.0, 1e30, None),
    (0, 1.0, 3.0, None),                # update mode 0: no slack column
])
def test_range_rows(newmodel, mode, lower, upper, slack):
    m = newmodel(UpdateMode=mode)
    m.addvars(2)
    m.update()
    m.addrange([(0, 1.0), (1, 1.0)], lower, upper, b"r")
    m.addvar()          # added after the range: keeps index 2
    m.update()
    if slack is None:
        assert ncols(m) == 3
        assert m.row(0) == [(0, 1.0), (1, 1.0)]
    else:
        assert ncols(m) == 4
        assert m.row(0) == [(0, 1.0), (1, 1.0), (3, -1.0)]
        assert m.col(3) == [(0, -1.0)]


def test_coefficient_changes(newmodel):
    m = newmodel()
    m.addvars(3)
    m.addconstr([(0, 1.0), (1, 2.0)], b"<", 1)
    m.addconstr([(2, 3.0)], b"<", 1)
    m.update()
    cind, vind = ints([0, 0, 0, 1, 1]), ints([0, 1, 2, 2, 2])
    vals = dbls([5.0, 0.0, 7.0, 9.0, 4.0])     # the last change of (1, 2) wins
    m.check(m.lib.XRVchgcoeffs(m.ptr, 5, cind, vind, vals))
    assert m.coeff(0, 0) == 1.0                 # queued until the update
    m.update()
    assert m.row(0) == [(0, 5.0), (2, 7.0)]     # set, removed (zero), added
    assert m.row(1) == [(2, 4.0)]
    assert m.col(2) == [(0, 7.0), (1, 4.0)]


def test_quadratic_rows_sos_and_objective_read_back(newmodel):
    m = newmodel()
    m.addvars(3)
    m.check(m.lib.XRVaddqconstr(m.ptr, 1, ints([2]), dbls([3.0]), 2, ints([0, 0]),
                                ints([0, 1]), dbls([1.0, 2.0]), b"<", 4.0, b"q"))
    m.check(m.lib.XRVaddsos(m.ptr, 2, 5, ints([1, 2]), ints([0, 2]), ints([0, 1, 0, 1, 2]),
                            dbls([1, 2, 1, 2, 3])))
    m.setobj([(0, 1.0)], quad=[(0, 1, 2.0), (2, 2, 1.0)])
    m.update()
    lnz, qnz = ctypes.c_int(), ctypes.c_int()
    li, lv, qr, qc, qv = ints([0]), dbls([0]), ints([0, 0]), ints([0, 0]), dbls([0, 0])
    m.check(m.lib.XRVgetqconstr(m.ptr, 0, ctypes.byref(lnz), li, lv, ctypes.byref(qnz),
                                qr, qc, qv))
    assert (lnz.value, qnz.value) == (1, 2)
    assert (li[0], lv[0]) == (2, 3.0) and list(zip(qr, qc, qv)) == [(0, 0, 1.0), (0, 1, 2.0)]
    n = ctypes.c_int()
    m.check(m.lib.XRVgetsos(m.ptr, ctypes.byref(n), None, None, None, None, 1, 1))
    assert n.value == 3
    typ, beg, ind, wt = ints([0]), ints([9]), ints([0] * 3), dbls([0] * 3)
    m.check(m.lib.XRVgetsos(m.ptr, ctypes.byref(n), typ, beg, ind, wt, 1, 1))
    assert (typ[0], beg[0], list(ind), list(wt)) == (2, 0, [0, 1, 2], [1.0, 2.0, 3.0])
    m.check(m.lib.XRVgetq(m.ptr, ctypes.byref(n), None, None, None))
    assert n.value == 2
    m.check(m.lib.XRVgetq(m.ptr, ctypes.byref(n), qr, qc, qv))
    assert list(zip(qr, qc, qv)) == [(0, 1, 2.0), (2, 2, 1.0)]


@pytest.mark.parametrize("terms, cleaned", [
    ([(3, 1.0), (1, 2.0), (3, 4.0)], [(3, 5.0), (1, 2.0)]),
    ([(0, 1.0), (0, -1.0), (2, 0.0), (5, 1.5)], [(5, 1.5)]),
    ([], []),
    ([(-1, 2.0), (-1, 1.0)], [(-1, 3.0)]),     # indices are not judged here
])
def test_clean2(clib, terms, cleaned):
    n = ctypes.c_int(len(terms))
    ind, val = ints([t[0] for t in terms]), dbls([t[1] for t in terms])
    assert clib.XRVclean2(ctypes.byref(n), ind, val) == 0
    assert list(zip(ind[:n.value], val[:n.value])) == cleaned


def test_clean3_merges_both_orientations(clib):
    terms = [(0, 1, 1.0), (1, 0, 2.0), (2, 2, 1.0), (2, 2, -1.0), (1, 2, 0.5)]
    n = ctypes.c_int(len(terms))
    r, c, v = ints([t[0] for t in terms]), ints([t[1] for t in terms]), dbls([t[2] for t in terms])
    assert clib.XRVclean3(ctypes.byref(n), r, c, v) == 0
    assert list(zip(r[:n.value], c[:n.value], v[:n.value])) == [(0, 1, 3.0), (1, 2, 0.5)]
    assert clib.XRVclean2(None, None, None) == ERR_NULL


def _clean_reference(keys, vals):
    first, out = {}, []
    for k, v in zip(keys, vals):
        if k in first:
            out[first[k]][1] += v
        else:
            first[k] = len(out)
            out.append([k, v])
    return [(k, v) for k, v in out if v != 0.0]


def test_clean_long_lists_match_the_rule(clib):
    # Long lists take the hashed path; consecutive calls must not see each
    # other's indices.
    import random
    rng = random.Random(3)
    for n, span in ((17, 5), (400, 60), (3000, 2000), (40, 1000)):
        idx = [rng.randrange(-3, span) for _ in range(n)]
        val = [float(rng.choice([-2, -1, 1, 2, 0.5])) for _ in range(n)]
        cnt = ctypes.c_int(n)
        ind, v = ints(idx), dbls(val)
        assert clib.XRVclean2(ctypes.byref(cnt), ind, v) == 0
        assert list(zip(ind[:cnt.value], v[:cnt.value])) == _clean_reference(idx, val)

        rows = [rng.randrange(span) for _ in range(n)]
        cols = [rng.randrange(span) for _ in range(n)]
        cnt = ctypes.c_int(n)
        r, c, v = ints(rows), ints(cols), dbls(val)
        assert clib.XRVclean3(ctypes.byref(cnt), r, c, v) == 0
        pairs = [(min(a, b), max(a, b)) for a, b in zip(rows, cols)]
        ref = _clean_reference(pairs, val)
        got = list(zip(r[:cnt.value], c[:cnt.value], v[:cnt.value]))
        assert [((min(a, b), max(a, b)), x) for a, b, x in got] == ref
        # Each survivor keeps the orientation of its first occurrence.
        firsts = {}
        for a, b in zip(rows, cols):
            firsts.setdefault((min(a, b), max(a, b)), (a, b))
        assert all((a, b) == firsts[(min(a, b), max(a, b))] for a, b, _ in got)


NAN = float("nan")


@pytest.mark.parametrize("call, code, text", [
    (lambda L, p: L.XRVaddconstr(p, 1, ints([-1]), dbls([1]), b"<", 1, None),
     ERR_NOT_IN_MODEL, "Variable not in model"),
    (lambda L, p: L.XRVaddconstr(p, 1, ints([2]), dbls([1]), b"<", 1, None),
     ERR_RANGE, "Variable index 2 out of range"),
    (lambda L, p: L.XRVaddconstr(p, 1, ints([0]), dbls([NAN]), b"<", 1, None),
     ERR_INVALID, "NaN"),
    (lambda L, p: L.XRVaddconstr(p, 1, ints([0]), dbls([1]), b"!", 1, None),
     ERR_INVALID, "sense"),
    (lambda L, p: L.XRVaddconstr(p, 2, None, None, b"<", 1, None), ERR_NULL, "NULL"),
    (lambda L, p: L.XRVaddconstr(p, -1, None, None, b"<", 1, None), ERR_INVALID, "Negative"),
    (lambda L, p: L.XRVaddconstr(p, 0, None, None, b"<", 1, b"n" * 256),
     ERR_INVALID, "Name too long"),
    (lambda L, p: L.XRVaddvar(p, 1, ints([0]), dbls([1]), 0, 0, 1, b"C", None),
     ERR_RANGE, "Constraint index 0 out of range"),
    (lambda L, p: L.XRVaddvar(p, 0, None, None, 0, NAN, 1, b"C", None), ERR_INVALID, "NaN"),
    (lambda L, p: L.XRVaddvar(p, 0, None, None, 0, 0, 1, b"Q", None),
     ERR_INVALID, "variable type"),
    (lambda L, p: L.XRVaddvars(p, 2, 1, ints([0, 2]), ints([0]), dbls([1]),
                               None, None, None, None, None), ERR_INVALID, "column start"),
    (lambda L, p: L.XRVaddrangeconstr(p, 1, ints([5]), dbls([1]), 0, 1, None),
     ERR_RANGE, "out of range"),
    (lambda L, p: L.XRVaddqconstr(p, 0, None, None, 1, ints([0]), ints([-1]), dbls([1]),
                                  b"<", 1, None), ERR_NOT_IN_MODEL, "Variable not in model"),
    (lambda L, p: L.XRVaddsos(p, 1, 2, ints([3]), ints([0]), ints([0, 1]), dbls([1, 2])),
     ERR_INVALID, "SOS type"),
    (lambda L, p: L.XRVsetobjective(p, 2, 0, None, None, 0, None, None, None, 0.0),
     ERR_INVALID, "sense"),
    (lambda L, p: L.XRVsetobjective(p, 0, 1, ints([7]), dbls([1]), 0, None, None, None, 0.0),
     ERR_RANGE, "out of range"),
    (lambda L, p: L.XRVchgcoeffs(p, 1, ints([0]), ints([-1]), dbls([1])),
     ERR_NOT_IN_MODEL, "Variable not in model"),
    (lambda L, p: L.XRVdelvars(p, 2, ints([0, 9])), ERR_RANGE, "out of range"),
    (lambda L, p: L.XRVdelconstrs(p, 1, ints([-1])), ERR_NOT_IN_MODEL, "Constraint not in model"),
    (lambda L, p: L.XRVdelsos(p, 1, ints([0])), ERR_RANGE, "SOS index 0"),
    (lambda L, p: L.XRVgetcoeff(p, 0, 0, None), ERR_NULL, "No address"),
    (lambda L, p: L.XRVXgetconstrs(p, ctypes.byref(ctypes.c_size_t()), None, None, None, 0, 1),
     ERR_RANGE, "out of range"),
    (lambda L, p: L.XRVgetsos(p, ctypes.byref(ctypes.c_int()), None, None, None, None, 0, -1),
     ERR_INVALID, "Negative"),
])
def test_refusals_leave_the_model_unchanged(newmodel, call, code, text):
    m = newmodel()
    m.addvars(2)
    m.update()
    assert call(m.lib, m.ptr) == code
    assert text in m.error()
    m.update()
    assert (nrows(m), ncols(m)) == (0, 2)
    assert m.lib.XRVdelvars(m.ptr, 0, None) == 0      # nothing queued either
    m.update()
    assert ncols(m) == 2


# Implemented entry points of this layer, called with NULL and with a freed
# model: every one answers with a status (or nothing, for the void ones).
BUILD_AND_SOLVE = [
    "XRVaddvar", "XRVaddvars", "XRVaddconstr", "XRVaddrangeconstr", "XRVaddqconstr",
    "XRVaddsos", "XRVsetobjective", "XRVchgcoeffs", "XRVdelvars", "XRVdelconstrs",
    "XRVdelsos", "XRVdelqconstrs", "XRVdelgenconstrs", "XRVgetcoeff", "XRVgetconstrs",
    "XRVXgetconstrs", "XRVXgetvars", "XRVgetq", "XRVgetqconstr", "XRVgetsos", "XRVreset",
    "XRVoptimize", "XRVcomputeIIS", "XRVsetcallbackfunc", "XRVsetsignal", "XRVterminate",
    "XRVcbget", "XRVgetcbwhatinfo", "XRVclean2", "XRVclean3", "XRVupdatemodel",
]


def _zero_args(name, first):
    args = []
    for i, t in enumerate(DECLS[name][1]):
        if i == 0:
            args.append(first)
        elif t in ("int", "size_t"):
            args.append(1)
        elif t == "double":
            args.append(0.0)
        elif t == "char":
            args.append(b"<")
        else:
            args.append(None)
    return args


@pytest.mark.parametrize("name", BUILD_AND_SOLVE)
def test_null_and_freed_handles(clib, newmodel, name):
    fn = getattr(clib, name)
    ret = DECLS[name][0]
    result = fn(*_zero_args(name, None))
    if ret == "void":
        assert result is None
    else:
        assert result != 0
        assert clib.XRVgeterrormsg(None)
    if name in ("XRVclean2", "XRVclean3"):
        return                      # their first argument is no handle
    m = newmodel()
    dead = m.ptr
    m.free()
    result = fn(*_zero_args(name, dead))
    if ret != "void":
        assert result != 0


@pytest.mark.parametrize("name", [n for n in BUILD_AND_SOLVE
                                  if DECLS[n][1][:1] == ["XRVmodel*"]])
def test_live_model_with_null_arrays(newmodel, name):
    # Counts of 1 with NULL arrays: refused with a status, never a crash.
    m = newmodel()
    m.addvars(2)
    m.addconstr([(0, 1.0)], b"<", 1)
    m.update()
    fn = getattr(m.lib, name)
    result = fn(*_zero_args(name, m.ptr))
    if DECLS[name][0] != "void" and name not in ("XRVoptimize", "XRVcomputeIIS",
                                                 "XRVreset", "XRVsetcallbackfunc",
                                                 "XRVupdatemodel"):
        assert result != 0 and m.error()
