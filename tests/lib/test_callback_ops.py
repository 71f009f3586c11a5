"""The library's operations inside a solve callback, through the C API: where
each is accepted, what they refuse (stale or foreign callback data, NaN,
arrays missing) and what they answer."""
import ctypes

from capi import (CALLBACK, CB_MESSAGE, CB_MIP, CB_MIPSOL, CB_POLLING, ERR_DATA_NA, ERR_INVALID,
                  ERR_NULL, INFINITY, OPTIMAL)

ERR_CALLBACK = 10011
UNDEFINED = 1e101


def knapsack(m):
    w, v = [3, 5, 7, 4, 6], [4, 6, 9, 5, 7]
    m.addvars(5, ub=[5.0] * 5, vtype=b"I" * 5)
    m.addconstr([(j, float(w[j])) for j in range(5)], b"<", 41.0)
    m.setobj([(j, float(v[j])) for j in range(5)], sense=-1)


class Recorder:
    """Runs `action(cbdata, where)` at callback points; keeps its results."""

    def __init__(self, m, action):
        self.m, self.action, self.results, self.stale = m, action, [], None
        self.fn = CALLBACK(self.call)

    def call(self, model, cbdata, where, usrdata):
        self.stale = cbdata
        out = self.action(cbdata, where)
        if out is not None:
            self.results.append(out)
        return 0

    def run(self):
        self.m.check(self.m.lib.XRVsetcallbackfunc(self.m.ptr, self.fn, None))
        status = self.m.optimize()
        self.m.check(self.m.lib.XRVsetcallbackfunc(self.m.ptr, None, None))
        return status


def test_solutions_accepted_at_mip_wheres_only(newmodel):
    m = newmodel()
    knapsack(m)
    lib = m.lib

    def action(cbdata, where):
        obj = ctypes.c_double(-7)
        if where in (CB_POLLING, CB_MESSAGE):
            x = (ctypes.c_double * 5)(*[1.0] * 5)
            return ("refused", where, lib.XRVcbsolution(cbdata, x, ctypes.byref(obj)))
        if where == CB_MIP:
            partial = (ctypes.c_double * 5)(UNDEFINED, UNDEFINED, 5.0, UNDEFINED, UNDEFINED)
            rc = lib.XRVcbsolution(cbdata, partial, ctypes.byref(obj))
            nan = (ctypes.c_double * 5)(float("nan"), 0, 0, 0, 0)
            rc_nan = lib.XRVcbsolution(cbdata, nan, ctypes.byref(obj))
            rc_null = lib.XRVcbsolution(cbdata, None, ctypes.byref(obj))
            # Only UNDEFINED itself leaves a column open: a value beyond it
            # (or an infinity) is outside the bounds, the solution infeasible.
            beyond = []
            for big in (1e300, float("inf"), -float("inf")):
                far = (ctypes.c_double * 5)(UNDEFINED, UNDEFINED, big, UNDEFINED, UNDEFINED)
                obj2 = ctypes.c_double(-7)
                beyond.append((lib.XRVcbsolution(cbdata, far, ctypes.byref(obj2)), obj2.value))
            return ("mip", rc, obj.value, rc_nan, rc_null, beyond)
        return None

    rec = Recorder(m, action)
    m.param("OutputFlag", 1)
    m.param("LogToConsole", 0)
    assert rec.run() == OPTIMAL
    refused = [r for r in rec.results if r[0] == "refused"]
    assert refused and all(r[2] == ERR_CALLBACK for r in refused)
    mip = [r for r in rec.results if r[0] == "mip"]
    # x2 = 5 leaves 6 of the capacity: the best completion adds 8 (x0 = 2).
    assert mip[0][1:] == (0, 53.0, ERR_INVALID, ERR_NULL, [(0, -1e100)] * 3)


def test_stale_and_foreign_callback_data(newmodel):
    m, other = newmodel(), newmodel()
    knapsack(m)
    knapsack(other)
    lib = m.lib
    rec = Recorder(m, lambda cbdata, where: None)
    rec.run()
    stale = rec.stale
    obj = ctypes.c_double()
    v = ctypes.c_double()
    assert lib.XRVcbget(stale, CB_MIPSOL, 4002, ctypes.byref(v)) == ERR_INVALID
    assert lib.XRVcbsolution(stale, (ctypes.c_double * 5)(), ctypes.byref(obj)) == ERR_INVALID
    assert lib.XRVcbproceed(stale) == ERR_INVALID
    assert lib.XRVcbstoponemultiobj(m.ptr, stale, 0) == ERR_INVALID
    assert b"valid only during the callback" in lib.XRVgetmerrormsg(None)

    # Another model's callback data; a model with one objective.
    def action(cbdata, where):
        if where == CB_MIPSOL:
            return (lib.XRVcbstoponemultiobj(m.ptr, cbdata, 0), lib.XRVgetmerrormsg(m.ptr),
                    lib.XRVcbstoponemultiobj(other.ptr, cbdata, 0), lib.XRVgetmerrormsg(other.ptr),
                    lib.XRVcbproceed(cbdata))
        return None

    rec = Recorder(other, action)
    rec.run()
    foreign, text, single, single_text, proceed = rec.results[0]
    assert foreign == ERR_INVALID and b"another model" in text
    assert single == ERR_INVALID and b"multi-objective" in single_text
    assert proceed == 0


def test_items_of_other_where_codes(newmodel):
    m = newmodel()
    knapsack(m)
    lib = m.lib

    def action(cbdata, where):
        if where == CB_MIPSOL:
            d, i = ctypes.c_double(), ctypes.c_int()
            return (lib.XRVcbget(cbdata, where, 3001, ctypes.byref(d)),      # MIP_OBJBND
                    lib.XRVcbget(cbdata, CB_MIP, 4002, ctypes.byref(d)),    # where not the callback's
                    lib.XRVcbget(cbdata, where, 4006, ctypes.byref(i)), i.value,
                    lib.XRVcbget(cbdata, where, 4002, None))
        return None

    rec = Recorder(m, action)
    rec.run()
    other_group, wrong_where, rc, count, null = rec.results[0]
    assert (other_group, wrong_where, rc, null) == (ERR_DATA_NA, ERR_INVALID, 0, ERR_NULL)
    assert count >= 1


def test_singular_vectors_arguments(newmodel):
    m = newmodel()
    m.addvars(2, ub=[4.0, 4.0])
    m.addconstr([(0, 1.0), (1, 2.0)], b"<", 6.0)
    m.setobj([(0, 1.0), (1, 1.0)], sense=-1)
    assert m.optimize() == OPTIMAL
    left, right = (ctypes.c_double * 1)(), (ctypes.c_double * 1)()
    assert m.lib.XRVsingularvectors(m.ptr, None, right) == ERR_NULL
    m.check(m.lib.XRVsingularvectors(m.ptr, left, right))
    assert abs(abs(left[0]) - 1) < 1e-12 and right[0] == 1.0
    assert m.lib.XRVsingularvectors(None, left, right) != 0
