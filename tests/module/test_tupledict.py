"""tupledict: key order, views and iteration, selection, sum and product,
mutation."""
import inspect
import warnings

import pytest

import tavrixpy
from conftest import run_python
from tavrixpy import tupledict, tuplelist

LEGACY = "Python2 legacy behaviour for tupledict is deprecated."


@pytest.fixture
def grid():
    """Keys (i, j), i in 1..2, j in 1..3, value 10*i + j."""
    return tupledict({(i, j): 10 * i + j for i in (1, 2) for j in (1, 2, 3)})


@pytest.fixture
def legacy(monkeypatch):
    monkeypatch.setattr(tupledict, "_legacy_tupledict_behavior", True)


@pytest.fixture
def terms(monkeypatch):
    """Replaces quicksum by a stand-in that lists the terms it is fed."""
    fed = []

    def quicksum(items):
        assert not isinstance(items, (list, tuple))  # fed lazily
        fed.append(list(items))
        return fed[-1]

    monkeypatch.setattr(tavrixpy, "quicksum", quicksum, raising=False)
    return fed


def recorded():
    rec = warnings.catch_warnings(record=True)
    log = rec.__enter__()
    warnings.simplefilter("always")
    return rec, log


# ---- data model ---------------------------------------------------------------------------------

def test_class_and_construction():
    assert tupledict.__mro__ == (tupledict, dict, object)
    assert tupledict.__doc__ == ("\n  Custom Tavrix class: tupledict is a subclass of dict where\n"
                                 "  the keys are a tuplelist.\n  ")
    assert tupledict._legacy_tupledict_behavior is False
    for td in (tupledict({1: 2}), tupledict([(1, 2)]), tupledict(a=1), tupledict({1: 2}, b=3)):
        assert isinstance(td, dict) and td.wild == "*"
    assert tupledict({1: 2}, b=3) == {1: 2, "b": 3}
    assert tupledict() == {} and type(tupledict({1: 2}).copy()) is dict
    with pytest.raises(TypeError):
        tupledict(5)
    with pytest.raises(ValueError):
        tupledict([(1, 2, 3)])


def test_key_order_puts_assigned_keys_first():
    td = tupledict([((1, 1), 10), ((2, 2), 20)])
    td[0, 0] = 30
    assert list(td.keys()) == [(1, 1), (2, 2), (0, 0)]
    assert td._keys_internal() == [(0, 0), (1, 1), (2, 2)]
    assert td.select() == [30, 10, 20]
    assert list(td.subset()) == [(0, 0), (1, 1), (2, 2)]


def test_key_list_is_cached_and_dropped_by_mutation(grid):
    kl = grid._keys_internal()
    assert type(kl) is tuplelist and grid._keys_internal() is kl
    grid[3, 1] = 0
    assert grid._keys_internal() is not kl and len(grid._keys_internal()) == 7


def test_setord_before_selection():
    td = tupledict({"a": 1, "b": 2, "c": 3})
    td.setord(list(reversed(list(td.keys()))))
    assert td.select() == [3, 2, 1]
    assert list(td.keys()) == ["a", "b", "c"]


def test_setord_after_selection_waits_for_a_mutation():
    td = tupledict({"a": 1, "b": 2, "c": 3})
    assert td.select() == [1, 2, 3]
    td.setord(("c", "b", "a"))
    assert td.select() == [1, 2, 3]
    td.pop("zz", None)
    assert td.select() == [3, 2, 1]


def test_setord_repeats_and_foreign_keys():
    td = tupledict({"a": 1, "b": 2, "c": 3})
    td.setord(["c", "x", "a", "c"])  # c ends at 3, b has none (4 + 1)
    assert td._keys_internal() == ["a", "c", "b"]
    before = td._tupledict__pos
    for bad in (5, [[1]]):
        with pytest.raises(TypeError):
            td.setord(bad)
        assert td._tupledict__pos is before


def test_wild_takes_effect_on_rebuild():
    td = tupledict({(1, "*"): 1, (2, "x"): 2})
    assert td.select("*", "x") == [2]
    td.wild = "?"
    assert td.select("*", "x") == [2]          # key list still the old one
    td[3, "y"] = 3
    assert td.select("?", "*") == [1]         # "*" is now a value
    assert td.subset("?", "*").wild == "?"


def test_inconsistent_keys_fail_only_selection():
    td = tupledict({1: "a", (1, 2): "b"})
    assert list(td.keys()) == [1, (1, 2)] and td[1] == "a"
    for op in (td.select, td.subset, td._keys_internal):
        with pytest.raises(ValueError, match="Cannot mix scalar and tuple values in a tuplelist"):
            op()
    assert td._tupledict__keys is None
    del td[1]
    assert td.select() == ["b"]


# ---- views and iteration -------------------------------------------------------------------

def test_views_follow_dictionary_order():
    td = tupledict({"b": 1})
    td["a"] = 2
    assert type(td.keys()).__name__ == "dict_keys"
    assert list(td.keys()) == ["b", "a"] and list(td.values()) == [1, 2]
    assert list(td.items()) == [("b", 1), ("a", 2)] and list(td) == ["b", "a"]
    keys = td.keys()
    td["c"] = 3
    assert list(keys) == ["b", "a", "c"]  # live view


def test_iterators_start_lazily_and_warn():
    td = tupledict({"b": 1})
    td["a"] = 2
    rec, log = recorded()
    try:
        gens = [td.iterkeys(), td.itervalues(), td.iteritems(), iter(td)]
        assert log == []
        assert list(gens[0]) == ["b", "a"]
        assert list(gens[1]) == [1, 2]
        assert list(gens[2]) == [("a", 2), ("b", 1)]  # key order
        assert list(gens[3]) == ["b", "a"]
    finally:
        rec.__exit__(None, None, None)
    assert [str(w.message) for w in log] == [
        "tupledict.iterkeys() is deprecated, use .keys() instead",
        "tupledict.itervalues() is deprecated, use .values() instead",
        "tupledict.iteritems() is deprecated, use .items() instead",
    ]
    assert all(w.category is DeprecationWarning for w in log)


def test_iteritems_takes_a_pattern(grid):
    with pytest.warns(DeprecationWarning):
        assert list(grid.iteritems("*", 2)) == [((1, 2), 12), ((2, 2), 22)]


def test_warning_as_error_comes_at_first_value():
    td = tupledict({1: 2})
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        it = td.iterkeys()
        with pytest.raises(DeprecationWarning):
            next(it)
        with pytest.raises(StopIteration):
            next(it)


def test_removed_key_during_iteritems():
    td = tupledict({1: "a", 2: "b"})
    gen = td._iteritems_internal()
    assert next(gen) == (1, "a")
    dict.__delitem__(td, 2)
    with pytest.raises(KeyError):
        next(gen)


def test_legacy_views(legacy):
    td = tupledict({"b": 1})
    td["a"] = 2
    with pytest.warns(DeprecationWarning, match=LEGACY):
        keys = td.keys()
    assert type(keys) is tuplelist and keys == ["a", "b"]
    with pytest.warns(DeprecationWarning):
        assert td.keys() is keys
        assert td.values() == [2, 1]
        assert td.items() == [("a", 2), ("b", 1)]
        td["c"] = 3
        assert td.keys() is not keys
        empty = tupledict()
        assert empty.keys() == [] and type(empty.keys()) is tuplelist
        assert empty.keys() is not empty.keys()


def test_legacy_switch_read_from_the_class_only():
    td = tupledict({1: 2})
    td._legacy_tupledict_behavior = True

    class Sub(tupledict):
        _legacy_tupledict_behavior = True

    assert type(td.keys()).__name__ == "dict_keys"
    assert type(Sub({1: 2}).keys()).__name__ == "dict_keys"


def test_legacy_iteration_warnings(legacy):
    td = tupledict({"b": 1})
    td["a"] = 2
    rec, log = recorded()
    try:
        assert list(td) == ["a", "b"]
        n_iter = len(log)
        assert list(td.iterkeys()) == ["a", "b"]
    finally:
        rec.__exit__(None, None, None)
    messages = [str(w.message) for w in log]
    assert n_iter == 1 and messages == [
        LEGACY, "tupledict.iterkeys() is deprecated, use .keys() instead", LEGACY]


def test_subclass_keys_override_is_used_by_iteration():
    class Sub(tupledict):
        def keys(self):
            return ["only"]

    s = Sub({"only": 1, "other": 2})
    assert list(s) == ["only"]
    with pytest.warns(DeprecationWarning):
        assert list(s.itervalues()) == [1]


# ---- selection -------------------------------------------------------------------------------

@pytest.mark.parametrize("pattern, expected", [
    ((), [11, 12, 13, 21, 22, 23]),
    ((1, "*"), [11, 12, 13]),
    ((1,), [11, 12, 13]),
    (("*", 2), [12, 22]),
    (([2, 1], 3), [23, 13]),
    (([1, 1], 1), [11, 11]),
    ((9,), []),
])
def test_select(grid, pattern, expected):
    result = grid.select(*pattern)
    assert type(result) is list and result == expected


def test_select_errors(grid):
    with pytest.raises(IndexError, match="2-tuple keys"):
        grid.select(1, 2, 3)


def test_subset(grid):
    sub = grid.subset([2, 1], 1)
    assert type(sub) is tupledict and sub == {(2, 1): 21, (1, 1): 11}
    assert list(sub.keys()) == [(2, 1), (1, 1)] and sub.select() == [21, 11]
    assert sub._tupledict__pos == {(2, 1): 0, (1, 1): 1}
    empty = grid.subset(7)
    assert empty == {} and empty.wild == "*"
    twice = grid.subset([1, 1], 2)
    assert twice == {(1, 2): 12}
    assert grid == {(i, j): 10 * i + j for i in (1, 2) for j in (1, 2, 3)}


def test_subset_of_subclass_is_a_tupledict():
    class Sub(tupledict):
        pass

    s = Sub({(1, 2): 3})
    s.wild = "?"
    sub = s.subset("?", 2)
    assert type(sub) is tupledict and sub == {(1, 2): 3} and sub.wild == "?"


# ---- sum and prod (order and terms, through a stand-in quicksum) ---------------------------

def test_sum_feeds_values_in_selection_order(grid, terms):
    assert grid.sum(1, "*") == [11, 12, 13]
    assert grid.sum(1) == grid.sum(1, "*")
    assert grid.sum([2, 1], 1) == [21, 11]
    assert grid.sum([1, 1], 1) == [11, 11]
    assert grid.sum() == [11, 12, 13, 21, 22, 23]
    assert grid.sum(5) == []


def test_sum_follows_key_order(terms):
    td = tupledict({"x": 1, "y": 2})
    td["z"] = 3
    assert td.sum() == [3, 1, 2]


def test_prod_forms(grid, terms):
    coeffs = {(2, 3): 2, (1, 1): 3, (9, 9): 5}
    # form A: fewer coefficients, no pattern: the coefficient dict's order
    assert grid.prod(coeffs) == [2 * 23, 3 * 11]
    # form B: with a pattern, the key order of the tupledict
    assert grid.prod(coeffs, "*", "*") == [3 * 11, 2 * 23]
    assert grid.prod(coeffs, 2) == [2 * 23]
    # form B: as many entries as the tupledict
    big = {(2, 3): 1, (1, 2): 1, (7, 7): 1, (8, 8): 1, (9, 9): 1, (6, 6): 1}
    assert grid.prod(big) == [12, 23]
    assert grid.prod({"no": 1}) == [] and grid.prod({"no": 1}, "*") == []


def test_prod_with_a_list(terms):
    td = tupledict({0: 10, 1: 20, 2: 30, 3: 40})
    assert td.prod([1, 2, 3]) == [10, 40, 90]
    assert tupledict({(0, 1): 5}).prod([1, 2]) == []


def test_prod_skips_the_key_list(terms):
    td = tupledict({1: 10, (1, 2): 20, 0: 30})  # keys that no key list can hold
    assert td.prod({1: 2}) == [20]
    assert td.prod([1, 1]) == [30, 10]


@pytest.mark.parametrize("d, pattern", [
    ([1, 2], ("*",)), ((1, 2), ()), ("ab", ()), (5, ()), (None, ()),
])
def test_prod_requires_a_dictionary(grid, terms, d, pattern):
    with pytest.raises(TypeError, match="^tupledict.prod requires a dictionary$"):
        grid.prod(d, *pattern)
    assert terms == []


def test_prod_errors(terms):
    td = tupledict({0: 1, 1: 2})
    with pytest.raises(TypeError, match="^Invalid tupledict.prod argument$") as info:
        td.prod(["a", object()])
    assert isinstance(info.value.__context__, TypeError)
    with pytest.raises(TypeError) as info:
        td.prod({0: object()})
    assert "Invalid" not in str(info.value)


def test_sum_and_prod_of_numbers_build_linear_expressions(grid):
    expr = grid.sum(1, "*")
    assert type(expr) is tavrixpy.LinExpr and expr.getConstant() == 36
    assert grid.prod({(1, 1): 2.0}).getConstant() == 22
    assert tupledict({0: 1, 1: 2}).prod([3, 4]).getConstant() == 11


def test_sum_and_prod_of_variables_keep_selection_order():
    v = {(i, j): tavrixpy.Var(None, 3 * i + j) for i in range(2) for j in range(3)}
    td = tupledict(v)
    expr = td.sum("*", [2, 0])
    assert type(expr) is tavrixpy.LinExpr and expr.size() == 4
    # Var == Var builds a constraint: compare by identity.
    assert [id(expr.getVar(k)) for k in range(4)] == [id(v[0, 2]), id(v[1, 2]), id(v[0, 0]), id(v[1, 0])]
    weighted = td.prod({(1, 1): 5.0, (0, 0): 2.0})
    assert [id(weighted.getVar(k)) for k in range(2)] == [id(v[1, 1]), id(v[0, 0])]
    assert [weighted.getCoeff(k) for k in range(2)] == [5.0, 2.0]


def test_empty_selections_give_empty_linear_expressions(grid):
    for expr in (grid.sum(9), grid.prod({(9, 9): 1}), grid.prod({"x": 1}, "*"), tupledict().sum()):
        assert type(expr) is tavrixpy.LinExpr
        assert expr.size() == 0 and expr.getConstant() == 0.0


# ---- mutation ---------------------------------------------------------------------------------

def test_assignment_positions():
    td = tupledict()
    for k in "abc":
        td[k] = 0
    assert td._keys_internal() == ["a", "b", "c"]
    td["a"] = 1
    assert td._keys_internal() == ["b", "c", "a"] and list(td.keys()) == ["a", "b", "c"]
    td["d"] = 0
    assert td._tupledict__pos == {"a": 3, "b": 1, "c": 2, "d": 3}
    assert td._keys_internal() == ["b", "c", "a", "d"]


def test_constructed_keys_come_after_assigned_ones():
    td = tupledict({"a": 1, "b": 2})
    td["c"] = 3
    assert td._keys_internal() == ["c", "a", "b"]
    td.update({"e": 5}, )
    td.update([("d", 4)])
    assert td._keys_internal() == ["c", "a", "b", "e", "d"]


def test_removed_keys_keep_their_position():
    td = tupledict()
    for k in "abc":
        td[k] = 0
    del td["a"]
    td["a"] = 1
    assert td._tupledict__pos["a"] == 3
    td2 = tupledict()
    for k in "abc":
        td2[k] = 0
    td2.pop("a")
    td2.update({"a": 9})
    assert td2._keys_internal() == ["a", "b", "c"]
    td2.clear()
    td2["z"] = 1
    assert td2._tupledict__pos["z"] == 3 and td2 == {"z": 1}


@pytest.mark.parametrize("op, result", [
    (lambda td: td.pop("a"), 1),
    (lambda td: td.pop("zz", "dflt"), "dflt"),
    (lambda td: td.popitem(), ("b", 2)),
    (lambda td: td.update({"c": 3}), None),
    (lambda td: td.clear(), None),
    (lambda td: td.__delitem__("a"), None),
    (lambda td: td.__setitem__("a", 5), None),
])
def test_every_mutator_drops_the_key_list(op, result):
    td = tupledict({"a": 1, "b": 2})
    td.select()
    assert op(td) == result
    assert td._tupledict__keys is None


@pytest.mark.parametrize("op, exc", [
    (lambda td: td.pop("zz"), KeyError),
    (lambda td: tupledict().popitem(), KeyError),
    (lambda td: td.__delitem__("zz"), KeyError),
    (lambda td: td.__setitem__([1], 2), TypeError),
    (lambda td: td.update(a=1), TypeError),
    (lambda td: td.pop("a", default=1), TypeError),
    (lambda td: td.popitem(last=True), TypeError),
    (lambda td: td.popitem(1), TypeError),
    (lambda td: td.update(5), TypeError),
    (lambda td: td.clear(1), TypeError),
])
def test_failed_mutation_changes_nothing(op, exc):
    td = tupledict({"a": 1})
    td["b"] = 2
    keys = td._keys_internal()
    pos = dict(td._tupledict__pos)
    with pytest.raises(exc):
        op(td)
    assert td == {"a": 1, "b": 2} and td._tupledict__pos == pos
    assert td._keys_internal() is keys


def test_keyword_refusal_message():
    with pytest.raises(TypeError, match="unexpected keyword argument 'a'"):
        tupledict().update(a=1)


def test_subclass_clean_override_is_called():
    calls = []

    class Sub(tupledict):
        def clean(self):
            calls.append(1)
            tupledict.clean(self)

    s = Sub({1: 2})
    s[3] = 4
    del s[1]
    s.update({5: 6})
    assert len(calls) == 4


def test_methods_refuse_foreign_self():
    with pytest.raises(TypeError):
        tupledict.select([], 1)
    with pytest.raises(TypeError):
        tupledict.__setitem__([], 1, 2)


def test_signatures_and_docstrings():
    params = inspect.signature(tupledict.select).parameters
    assert list(params) == ["self", "vals"] and params["vals"].kind is inspect.Parameter.VAR_POSITIONAL
    assert list(inspect.signature(tupledict.prod).parameters) == ["self", "d", "vals"]
    assert list(inspect.signature(tupledict.__init__).parameters) == ["self", "args", "kwargs"]
    assert all(getattr(tupledict, name).__doc__ is None
               for name in ("select", "sum", "prod", "subset", "setord", "keys", "update"))
    assert tupledict.select.__qualname__ == "tupledict.select"


# ---- lookups in the results of addVars ------------------------------------------------------
def test_addvars_grid_lookups_follow_the_dictionary(m):
    x = m.addVars(3, 4)
    plain = dict(x)
    assert all(x[k] is v for k, v in plain.items())
    assert x[True, 2] is plain[1, 2] and x[1.0, 2] is plain[1, 2]
    for bad in [(3, 0), (-1, 0), (0, 4), (1,), (1, 2, 3), 1, "a", (1, "2")]:
        with pytest.raises(KeyError):
            x[bad]
    x[1, 2] = "new"
    del x[0, 0]
    assert x[1, 2] == "new" and x[2, 3] is plain[2, 3]
    with pytest.raises(KeyError):
        x[0, 0]
    x.update({(0, 0): 5})
    assert x[0, 0] == 5
    x.clear()
    with pytest.raises(KeyError):
        x[2, 3]

    y = m.addVars(5)
    assert y[4] is list(y.values())[4] and y[True] is y[1]
    with pytest.raises(KeyError):
        y[5]


def test_many_grids_and_reused_addresses(m):
    grids = [m.addVars(2, 3) for _ in range(12)]
    for g in grids:
        assert all(g[k] is v for k, v in dict(g).items())
    for _ in range(30):
        g = m.addVars(2, 3)
        del g
        t = tupledict({(0, 0): "a"})  # may take the freed grid's place
        assert t[0, 0] == "a"
        with pytest.raises(KeyError):
            t[0, 1]


def test_interpreter_exits_cleanly_with_grids_and_recycled_expressions():
    # Tables kept between calls (grids, free lists) must not outlive the
    # interpreter badly: a fresh process ends with status 0.
    r = run_python("""
        import tavrixpy as tp
        m = tp.Model()
        x = m.addVars(20, 30)
        y = m.addVars(40)
        gone = m.addVars(3, 3)
        del gone
        e = tp.quicksum(2 * x[i, j] + y[i] for i in range(20) for j in range(30))
        m.addConstr(e <= 1)
        print("done")
    """)
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == "done"
