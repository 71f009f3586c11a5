"""The callback dispatcher and the cb* methods of the model: what they accept
where, the forms of their arguments and answers, and what they refuse
(outside the callback, on another thread, at the wrong where code, with
foreign variables, wrong lengths or NaN)."""
import math
import threading

import numpy as np
import pytest

import tavrixpy as tx
from tavrixpy import XRV

C = XRV.Callback


def knapsack(env, n=12, scip=False):
    """max sum v x  s.t.  sum w x <= cap, x binary; small and quick."""
    m = tx.Model(env=env)
    w = [(7 * i) % 11 + 3 for i in range(n)]
    v = [(5 * i) % 13 + 4 for i in range(n)]
    x = m.addVars(n, vtype=XRV.BINARY, name="x")
    m.addConstr(tx.quicksum(w[i] * x[i] for i in range(n)) <= sum(w) // 3)
    m.setObjective(tx.quicksum(v[i] * x[i] for i in range(n)), XRV.MAXIMIZE)
    if scip:
        m.Params.PreCrush = 1
    return m, x, w, v


def run_at(m, where, action):
    """Solves m with a callback that runs action(model) at the first callback
    point of `where`; returns what it returned or raised."""
    out = []

    def cb(model, w):
        if w == where and not out:
            try:
                out.append(("ok", action(model)))
            except Exception as e:  # recorded for the test
                out.append(("err", e))

    m.optimize(cb)
    assert out, f"no callback at where {where}"
    return out[0]


# ---- the dispatcher ---------------------------------------------------------------------------

def test_dispatcher_lifecycle(env):
    m, x, _, _ = knapsack(env)
    assert m._callback is None
    with pytest.raises(tx.TavrixError) as info:
        m.optimize(5)
    assert info.value.errno == -1 and str(info.value) == "Callback argument must be a callable"
    assert m._callback is None and m.Status == XRV.LOADED

    seen = []

    def cb(model, where):
        d = model._callback
        seen.append((where, d._sol, d._noderel, d._setsol))
        return "ignored"

    m.optimize(cb)
    d = m._callback
    assert isinstance(d, tx.CallbackClass) and d._n == 12
    assert {C.POLLING, C.MIP, C.MIPSOL} <= {w for w, *_ in seen}
    # Every callback point starts with nothing fetched or pending.
    assert all(s is None and r is None and p is None for _, s, r, p in seen)
    assert d._where == seen[-1][0]                      # kept after the solve
    m.optimize()
    assert m._callback is None and m.Status == XRV.OPTIMAL


def test_vectors_are_fetched_once_per_point_and_dropped_after(env):
    m, x, _, v = knapsack(env)
    rec = []

    def cb(model, where):
        if where == C.MIPSOL:
            a = model.cbGetSolution(x[0])
            cache = model._callback._sol
            b = model.cbGetSolution([x[0], x[1]])
            rec.append((a, b, cache is model._callback._sol, len(cache)))

    m.optimize(cb)
    assert rec and all(a == b[0] and same and n == 12 for a, b, same, n in rec)
    assert m._callback._sol is None and m._callback._noderel is None


# ---- exceptions from the callback ---------------------------------------------------------------

@pytest.mark.parametrize("scip", [False, True], ids=["highs", "scip"])
def test_a_raising_callback_stops_the_solve(env, scip, monkeypatch):
    m, x, _, _ = knapsack(env, scip=scip)
    reported = []
    monkeypatch.setattr("sys.unraisablehook", lambda u: reported.append(u))
    calls = []

    def cb(model, where):
        calls.append(where)
        if where == C.MIPSOL:
            model.cbSetSolution(x[0], 1.0)
            raise KeyError("from the callback")

    with pytest.raises(KeyError, match="from the callback"):
        m.optimize(cb)
    assert not reported
    # Not called again once it raised; the solution it set was not handed on.
    assert calls.index(C.MIPSOL) == len(calls) - 1
    assert m._callback._setsol is not None

    def at_start(model, where):
        raise ValueError("before the search")

    with pytest.raises(ValueError, match="before the search"):
        m.optimize(at_start)
    assert m.Status == XRV.INTERRUPTED and m.SolCount == 0
    # The next solve is a normal one.
    m.optimize(lambda model, where: None)
    assert m.Status == XRV.OPTIMAL


# ---- where the methods may be called ---------------------------------------------------------------

CALLS = {
    "cbGet": lambda m, x: m.cbGet(C.RUNTIME),
    "cbGetSolution": lambda m, x: m.cbGetSolution(x[0]),
    "cbGetNodeRel": lambda m, x: m.cbGetNodeRel(x[0]),
    "cbSetSolution": lambda m, x: m.cbSetSolution(x[0], 1.0),
    "cbUseSolution": lambda m, x: m.cbUseSolution(),
    "cbCut": lambda m, x: m.cbCut(x[0] <= 1),
    "cbLazy": lambda m, x: m.cbLazy(x[0] <= 1),
    "cbProceed": lambda m, x: m.cbProceed(),
    "cbStopOneMultiObj": lambda m, x: m.cbStopOneMultiObj(0),
}


@pytest.mark.parametrize("name", sorted(CALLS))
def test_cb_methods_outside_the_callback_are_refused(env, name):
    m, x, _, _ = knapsack(env)
    with pytest.raises(tx.TavrixError) as never:     # no solve with a callback yet
        CALLS[name](m, x)
    from_thread = []

    def cb(model, where):
        if where == C.MIPSOL and not from_thread:
            def other():
                try:
                    CALLS[name](model, x)
                    from_thread.append(None)
                except tx.TavrixError as e:
                    from_thread.append(e)
            t = threading.Thread(target=other)
            t.start()
            t.join()

    m.optimize(cb)
    after = None
    try:
        CALLS[name](m, x)
    except tx.TavrixError as e:
        after = e
    assert m._callback._setsol is None
    m.optimize()                                     # a solve without a callback drops the dispatcher
    with pytest.raises(tx.TavrixError) as plain:
        CALLS[name](m, x)
    for e in (never.value, from_thread[0], after, plain.value):
        assert isinstance(e, tx.TavrixError) and e.errno == XRV.ERROR_CALLBACK
        assert f"Model.{name}() can only be called from the callback function" in str(e)


WHERE_ERRORS = [
    ("cbGetSolution", C.MIP, "where != XRV.Callback.MIPSOL"),
    ("cbGetNodeRel", C.MIPSOL, "where != XRV.Callback.MIPNODE"),
    ("cbSetSolution", C.POLLING, "where != XRV.Callback.MIP, XRV.Callback.MIPNODE, or XRV.Callback.MIPSOL"),
    ("cbSetSolution", C.MESSAGE, "where != XRV.Callback.MIP, XRV.Callback.MIPNODE, or XRV.Callback.MIPSOL"),
    ("cbUseSolution", C.POLLING, "where != XRV.Callback.MIP, XRV.Callback.MIPNODE, or XRV.Callback.MIPSOL"),
    ("cbCut", C.MIPSOL, "where != XRV.Callback.MIPNODE"),
    ("cbLazy", C.MIP, "where != XRV.Callback.MIPNODE or XRV.Callback.MIPSOL"),
]


@pytest.mark.parametrize("name,where,message", WHERE_ERRORS)
def test_cb_methods_at_the_wrong_where_code(env, name, where, message):
    m, x, _, _ = knapsack(env)
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    kind, e = run_at(m, where, lambda model: CALLS[name](model, x))
    assert kind == "err" and isinstance(e, tx.TavrixError)
    assert e.errno == XRV.ERROR_CALLBACK and str(e) == message


# ---- cbGet -------------------------------------------------------------------------------------------

def test_cbget_types_and_refusals(env):
    m, x, _, v = knapsack(env)
    m.Params.OutputFlag = 1
    m.Params.LogToConsole = 0
    got = {}

    def cb(model, where):
        if where == C.MESSAGE and "msg" not in got:
            got["msg"] = model.cbGet(C.MSG_STRING)
        if where == C.MIPSOL and "sol" not in got:
            got["sol"] = (model.cbGet(C.MIPSOL_OBJ), model.cbGet(C.MIPSOL_SOLCNT), model.cbGetSolution(x))
            for what, errno, text in [(C.MIPSOL_SOL, 0, "Array data requested from cbGet()"),
                                      (C.MIP_NODCNT, XRV.ERROR_DATA_NOT_AVAILABLE, "Callback error"),
                                      (12345, XRV.ERROR_INVALID_ARGUMENT, "Unknown callback item 12345")]:
                with pytest.raises(tx.TavrixError) as info:
                    model.cbGet(what)
                got.setdefault("errors", []).append((info.value.errno, str(info.value)) == (errno, text))
            with pytest.raises(TypeError):
                model.cbGet("MIP_OBJBST")
            with pytest.raises(OverflowError):
                model.cbGet(2 ** 40)

    m.optimize(cb)
    assert isinstance(got["msg"], str) and got["msg"].endswith("\n")
    obj, count, sol = got["sol"]
    assert isinstance(obj, float) and isinstance(count, int) and count >= 1
    assert obj == pytest.approx(sum(v[i] * sol[i] for i in range(12)))
    assert got["errors"] == [True, True, True]


# ---- answers in the form of the argument ------------------------------------------------------------

def test_vector_answers_follow_the_argument(env):
    m = tx.Model(env=env)
    mv = m.addMVar((2, 3), vtype=XRV.BINARY, name="mv")
    y = m.addVars(["a", "b"], vtype=XRV.BINARY, name="y")
    m.addConstr(mv.sum() + y.sum() <= 4)
    m.setObjective(mv.sum() + 2 * y.sum(), XRV.MAXIMIZE)
    got = []

    def cb(model, where):
        if where == C.MIPSOL:
            got.append((model.cbGetSolution(y["a"]), model.cbGetSolution([y["a"], y["b"]]),
                        model.cbGetSolution(y), model.cbGetSolution({"k": y["b"]}), model.cbGetSolution(mv),
                        model.cbGetSolution([mv, mv[0]]), model.cbGetSolution([]), model.cbGetSolution({})))

    m.optimize(cb)
    scalar, lst, td, d, arr, arrs, empty, emptyd = got[-1]
    assert isinstance(scalar, float) and lst == [scalar, lst[1]]
    assert isinstance(td, tx.tupledict) and list(td.keys()) == ["a", "b"] and td["a"] == scalar
    assert isinstance(d, tx.tupledict) and d["k"] == lst[1]
    assert isinstance(arr, np.ndarray) and arr.dtype == np.float64 and arr.shape == (2, 3)
    assert np.array_equal(arrs[0], arr) and np.array_equal(arrs[1], arr[0])
    assert empty == [] and isinstance(emptyd, tx.tupledict) and len(emptyd) == 0
    # The last incumbent is the optimum: the callback saw its values.
    assert arr.sum() + 2 * (lst[0] + lst[1]) == pytest.approx(m.ObjVal)
    assert np.array_equal(arr, mv.X)


def test_map_coldata_to_vars_is_the_plain_mapping(m):
    x = m.addVars(3)
    mv = m.addMVar(2)
    m.update()
    data = [10.0, 11.0, 12.0, 13.0, 14.0]
    assert m._map_coldata_to_vars(data, x[2]) == 12.0
    assert m._map_coldata_to_vars(data, [x[0], x[1]]) == [10.0, 11.0]
    assert list(m._map_coldata_to_vars(data, mv, "d")) == [13.0, 14.0]
    assert dict(tx.Model._map_coldata_to_vars(data, {"p": x[1]})) == {"p": 11.0}


def test_foreign_and_pending_variables_get_no_answer(env):
    m, x, _, _ = knapsack(env)
    other = tx.Model(env=env)
    z = other.addVar()
    other.update()
    errors = []

    def cb(model, where):
        if where == C.MIPSOL and not errors:
            for args in ([z], z, [x[0], z]):
                with pytest.raises(tx.TavrixError) as info:
                    model.cbGetSolution(args)
                errors.append((info.value.errno, str(info.value)))

    m.optimize(cb)
    assert errors == [(0, "Variable not in model")] * 3


# ---- heuristic solutions -----------------------------------------------------------------------------

def small_mip(env):
    """max 4x0 + 6x1 + 9x2 + 5v0 + 7v1 s.t. 3x0 + 5x1 + 7x2 + 4v0 + 6v1 <= 41, integers in [0, 5]."""
    m = tx.Model(env=env)
    x = m.addVars(3, vtype=XRV.INTEGER, ub=5, name="x")
    mv = m.addMVar(2, vtype=XRV.INTEGER, ub=5, name="v")
    m.addConstr(3 * x[0] + 5 * x[1] + 7 * x[2] + 4 * mv[0] + 6 * mv[1] <= 41)
    m.setObjective(4 * x[0] + 6 * x[1] + 9 * x[2] + 5 * mv[0] + 7 * mv[1], XRV.MAXIMIZE)
    return m, x, mv


def test_set_solution_forms_accumulate(env):
    m, x, mv = small_mip(env)
    seen = []

    def cb(model, where):
        if where == C.MIP and not seen:
            model.cbSetSolution(x[0], 3)
            model.cbSetSolution([x[1], x[2]], [1, 1])
            model.cbSetSolution({"a": x[0]}, {"a": 1})           # a later value wins
            model.cbSetSolution(mv, np.array([1, 1]))
            seen.append(list(model._callback._setsol))
            seen.append(model.cbUseSolution())                   # complete and feasible
            seen.append(model._callback._setsol)
            seen.append(model.cbUseSolution())                   # nothing pending
            model.cbSetSolution(mv, np.array([5, 5]))            # partial: completed
            seen.append(model.cbUseSolution())
            model.cbSetSolution([x[0], x[1], x[2]], [5, 5, 5])   # infeasible
            seen.append(model.cbUseSolution())

    m.optimize(cb)
    assert seen[0] == [1, 1, 1, 1, 1]
    assert seen[1] == pytest.approx(31.0) and seen[2] is None and seen[3] is None
    # v = (5, 5) leaves 41 - 50 < 0: no completion either.
    assert seen[4] == -1e100 and seen[5] == -1e100


def test_partial_solution_is_completed(env):
    m, x, mv = small_mip(env)
    got = []

    def cb(model, where):
        if where == C.MIP and not got:
            model.cbSetSolution(x[2], 5)            # 35 of the 41 used: the rest completes it
            got.append(model.cbUseSolution())

    m.optimize(cb)
    # Best completion of x2 = 5: 6 left, best is v0 = 1 (5) or x0 = 2 (8).
    assert got == [pytest.approx(45 + 8)]
    assert m.ObjVal >= got[0] - 1e-9


BAD_SOLUTIONS = [
    ("mvar not ndarray", lambda m, x, mv, z: m.cbSetSolution(mv, [1, 2]), ValueError,
     "'vars' is an MVar; 'solution' must be an ndarray"),
    ("mvar shape", lambda m, x, mv, z: m.cbSetSolution(mv, np.zeros(3)), ValueError,
     "Mismatch between solution shape (3,) and MVar shape (2,)"),
    ("short list", lambda m, x, mv, z: m.cbSetSolution([x[0], x[1]], [1]), ValueError,
     "'vars' has 2 entries but 'solution' has 1"),
    ("long list", lambda m, x, mv, z: m.cbSetSolution([x[0]], [1, 2]), ValueError,
     "'vars' has 1 entries but 'solution' has 2"),
    ("nan", lambda m, x, mv, z: m.cbSetSolution([x[0], x[1]], [1, float("nan")]), tx.TavrixError,
     "Solution value is NaN"),
    ("infinite", lambda m, x, mv, z: m.cbSetSolution(x[0], -math.inf), tx.TavrixError,
     "Solution value is infinite"),
    ("text", lambda m, x, mv, z: m.cbSetSolution(x[0], "1"), TypeError,
     "Solution value must be a real number, not 'str'"),
    ("none in list", lambda m, x, mv, z: m.cbSetSolution([x[0], x[2]], [1, None]), TypeError,
     "Solution value must be a real number, not 'NoneType'"),
    ("complex in dict", lambda m, x, mv, z: m.cbSetSolution({"a": x[0]}, {"a": 1j}), TypeError,
     "Solution value must be a real number, not 'complex'"),
    ("complex array", lambda m, x, mv, z: m.cbSetSolution(mv, np.array([1, 1j])), TypeError,
     "Solution value must be a real number, not 'numpy.complex128'"),
    ("text array", lambda m, x, mv, z: m.cbSetSolution(mv, np.array(["1", "2"])), TypeError,
     "Solution value must be a real number, not 'numpy.str_'"),
    ("foreign", lambda m, x, mv, z: m.cbSetSolution([x[0], z], [1, 1]), tx.TavrixError,
     "Variable not in model"),
    ("missing key", lambda m, x, mv, z: m.cbSetSolution({"a": x[0], "b": x[1]}, {"a": 1}), KeyError, "'b'"),
]


@pytest.mark.parametrize("case,call,exc,text", BAD_SOLUTIONS, ids=[c[0] for c in BAD_SOLUTIONS])
def test_bad_solutions_write_nothing(env, case, call, exc, text):
    m, x, mv = small_mip(env)
    other = tx.Model(env=env)
    z = other.addVar()
    other.update()
    seen = []

    def cb(model, where):
        if where == C.MIP and not seen:
            model.cbSetSolution(x[1], 3)
            before = list(model._callback._setsol)
            with pytest.raises(exc) as info:
                call(model, x, mv, z)
            seen.append((str(info.value), before == model._callback._setsol))

    m.optimize(cb)
    assert seen == [(text, True)]


def test_refused_values_leave_nothing_pending(env):
    m, x, mv = small_mip(env)
    seen = []

    def cb(model, where):
        if where == C.MIP and not seen:
            for bad in ("a", 1j, float("nan"), math.inf):
                with pytest.raises((TypeError, tx.TavrixError)):
                    model.cbSetSolution(x[0], bad)
            seen.append(model._callback._setsol)
            seen.append(model.cbUseSolution())           # nothing to hand over
            model.cbSetSolution(x[0], np.float32(2))     # numbers of any kind are kept as floats
            seen.append(model._callback._setsol[0])

    m.optimize(cb)                                       # the refusals do not stop the solve
    assert seen[:2] == [None, None] and type(seen[2]) is float and seen[2] == 2.0
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(53.0)


@pytest.mark.parametrize("scip", [False, True], ids=["highs", "scip"])
@pytest.mark.parametrize("value", [6.0, 1e99, 1e300, -1e300], ids=["above", "huge", "beyond-undefined", "far-below"])
def test_values_outside_the_bounds_make_the_solution_infeasible(env, scip, value):
    # x2 has upper bound 5: a value beyond it is never clipped to the bound
    # nor read as "no value" (which would let the rest complete it).
    m, x, mv = small_mip(env)
    if scip:
        m.Params.PreCrush = 1
        m.Params.LazyConstraints = 1
    got = []

    def cb(model, where):
        if where in (C.MIP, C.MIPNODE) and not got:
            model.cbSetSolution(x[2], value)
            got.append(model.cbUseSolution())
            model.cbSetSolution(x[2], XRV.UNDEFINED)     # UNDEFINED itself still leaves it open
            got.append(model.cbUseSolution())

    m.optimize(cb)
    assert got[0] == -1e100                              # maximisation: infeasible
    assert got[1] > -1e100
    assert m.Status == XRV.OPTIMAL and m.ObjVal == pytest.approx(53.0)


# ---- cuts and lazy constraints: the forms of a row ---------------------------------------------------

def lazy_model(env):
    """max x + 2y + 3z over integers in [0, 10], solved by SCIP with lazy rows."""
    m = tx.Model(env=env)
    x = m.addVar(vtype=XRV.INTEGER, ub=10, name="x")
    y = m.addVar(vtype=XRV.INTEGER, ub=10, name="y")
    z = m.addVar(vtype=XRV.INTEGER, ub=10, name="z")
    v = m.addMVar(2, vtype=XRV.INTEGER, ub=10, name="v")
    m.setObjective(x + 2 * y + 3 * z + v.sum(), XRV.MAXIMIZE)
    m.Params.LazyConstraints = 1
    return m, x, y, z, v


ROW_FORMS = [
    # the row as the callback adds it, and the same row as a plain constraint
    ("comparison", lambda m, x, y, z, v: m.cbLazy(x + y + z <= 4), lambda m, x, y, z, v: m.addConstr(x + y + z <= 4)),
    ("three arguments", lambda m, x, y, z, v: m.cbLazy(x + y + z, "<", 4),
     lambda m, x, y, z, v: m.addConstr(x + y + z <= 4)),
    ("constant to the right", lambda m, x, y, z, v: m.cbLazy(y + z + 2, XRV.LESS_EQUAL, 5),
     lambda m, x, y, z, v: m.addConstr(y + z <= 3)),
    ("variable on the right", lambda m, x, y, z, v: m.cbLazy(2 * z, ">=", x + y + 1),
     lambda m, x, y, z, v: m.addConstr(2 * z >= x + y + 1)),
    ("sense ignored for a comparison", lambda m, x, y, z, v: m.cbLazy(z <= 3, ">", 100),
     lambda m, x, y, z, v: m.addConstr(z <= 3)),
    ("equality", lambda m, x, y, z, v: m.cbLazy(x + z == 7), lambda m, x, y, z, v: m.addConstr(x + z == 7)),
    ("matrix rows", lambda m, x, y, z, v: m.cbLazy(np.array([[1.0, 1.0], [1.0, -1.0]]) @ v <= np.array([6.0, 1.0])),
     lambda m, x, y, z, v: m.addConstr(np.array([[1.0, 1.0], [1.0, -1.0]]) @ v <= np.array([6.0, 1.0]))),
]


@pytest.mark.parametrize("case,lazy,plain", ROW_FORMS, ids=[c[0] for c in ROW_FORMS])
def test_lazy_row_forms(env, case, lazy, plain):
    m, *vs = lazy_model(env)

    def cb(model, where):
        if where == C.MIPSOL:
            lazy(model, *vs)

    m.optimize(cb)
    ref, *rs = lazy_model(env)
    plain(ref, *rs)
    ref.Params.LazyConstraints = 0
    ref.optimize()
    assert m.Status == ref.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(ref.ObjVal)
    # The answer meets the row.
    check, *cs = lazy_model(env)
    plain(check, *cs)
    check.update()
    for c in check.getConstrs():
        row = check.getRow(c)
        act = sum(row.getCoeff(k) * m.getVars()[row.getVar(k).index].X for k in range(row.size()))
        assert {"<": act <= c.RHS + 1e-6, ">": act >= c.RHS - 1e-6, "=": abs(act - c.RHS) <= 1e-6}[c.Sense]


BAD_ROWS = [
    ("quadratic", lambda m, x, y, z, v, f: m.cbLazy(x * x <= 1), TypeError, "Cannot convert QuadExpr to LinExpr"),
    ("foreign variable", lambda m, x, y, z, v, f: m.cbLazy(x + f <= 1), tx.TavrixError, "Variable not in model"),
    ("nan coefficient", lambda m, x, y, z, v, f: m.cbLazy(tx.LinExpr([float("nan")], [x]) <= 1), tx.TavrixError,
     "Coefficient is Nan or Inf"),
    ("one bad matrix row", lambda m, x, y, z, v, f: m.cbLazy(tx.MLinExpr(np.array([x + y, x + f], dtype=object)) <= 1),
     tx.TavrixError, "Variable not in model"),
    ("no sense", lambda m, x, y, z, v, f: m.cbLazy(x, None, 1), TypeError, None),
    ("empty sense", lambda m, x, y, z, v, f: m.cbLazy(x, "", 1), IndexError, None),
    ("invalid sense", lambda m, x, y, z, v, f: m.cbLazy(x, "!", 1), tx.TavrixError, None),
]


@pytest.mark.parametrize("case,call,exc,text", BAD_ROWS, ids=[c[0] for c in BAD_ROWS])
def test_bad_rows_add_nothing(env, case, call, exc, text):
    m, x, y, z, v = lazy_model(env)
    other = tx.Model(env=env)
    f = other.addVar()
    other.update()
    seen = []

    def cb(model, where):
        if where == C.MIPSOL and not seen:
            with pytest.raises(exc) as info:
                call(model, x, y, z, v, f)
            seen.append(str(info.value))

    m.optimize(cb)
    assert len(seen) == 1 and (text is None or seen[0] == text)
    # Nothing reached the solve: the optimum is that of the plain model.
    assert m.ObjVal == pytest.approx(10 + 20 + 30 + 20)


def test_rows_under_highs_name_the_parameter(env):
    m, x, _, _ = knapsack(env)
    kind, e = run_at(m, C.MIPSOL, lambda model: model.cbLazy(x[0] <= 0))
    assert kind == "err" and e.errno == XRV.ERROR_NOT_SUPPORTED and "LazyConstraints" in str(e)


@pytest.mark.parametrize("scip", [False, True], ids=["highs", "scip"])
def test_proceed_is_accepted_anywhere(env, scip):
    m, x, _, _ = knapsack(env, scip=scip)
    results = []

    def cb(model, where):
        results.append(model.cbProceed())

    m.optimize(cb)
    assert results and set(results) == {None} and m.Status == XRV.OPTIMAL


def test_stop_one_objective_needs_several(env):
    m, x, _, _ = knapsack(env)
    kind, e = run_at(m, C.MIPSOL, lambda model: model.cbStopOneMultiObj(0))
    assert kind == "err" and e.errno == XRV.ERROR_INVALID_ARGUMENT and "multi-objective" in str(e)
    kind, e = run_at(m, C.MIPSOL, lambda model: model.cbStopOneMultiObj(1.5))
    assert kind == "err" and isinstance(e, TypeError)


@pytest.mark.parametrize("scip", [False, True], ids=["HiGHS", "SCIP"])
def test_mipsol_node_count_from_the_first_solution(env, scip):
    # SCIP's first solution comes from its presolving, before any node is
    # explored: MIPSOL_NODCNT raised "Callback error" there.
    m, x, w, v = knapsack(env, scip=scip)
    counts = []

    def cb(model, where):
        if where == C.MIPSOL:
            counts.append(model.cbGet(C.MIPSOL_NODCNT))

    m.optimize(cb)
    best = max(sum(v[i] for i in range(12) if s >> i & 1) for s in range(1 << 12)
               if sum(w[i] for i in range(12) if s >> i & 1) <= sum(w) // 3)
    assert (m.Status, m.ObjVal) == (XRV.OPTIMAL, best)
    assert counts and counts[0] == 0 and counts == sorted(counts)
