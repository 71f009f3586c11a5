"""multidict: one dict of value lists split into keys and value columns."""
import pytest

import tavrixpy
from tavrixpy import multidict, tupledict, tuplelist


def test_example_splits_into_keys_and_columns():
    result = multidict({"key1": [1, 2], "key2": [1, 3], "key3": [1, 4]})
    assert type(result) is list and len(result) == 3
    keys, first, second = result
    assert type(keys) is tuplelist and keys == ["key1", "key2", "key3"]
    assert type(first) is tupledict and first == {"key1": 1, "key2": 1, "key3": 1}
    assert type(second) is tupledict and second == {"key1": 2, "key2": 3, "key3": 4}
    assert list(second.keys()) == ["key1", "key2", "key3"] and second.wild == "*"
    assert keys.select("*") is keys


def test_keyword_and_pairs():
    keys, col = multidict(data=[("a", [5]), ("b", [6])])
    assert keys == ["a", "b"] and col == {"a": 5, "b": 6}


def test_values_are_shared_not_copied():
    obj = object()
    _, col = multidict({"k": [obj]})
    assert col["k"] is obj


@pytest.mark.parametrize("data, columns", [
    ({}, []),
    ({"a": [1, 2, 3], "b": [4, 5]}, [{"a": 1, "b": 4}, {"a": 2, "b": 5}]),
    ({"a": [1, 2], "b": []}, []),
    ({"a": "xy", "b": "zw"}, [{"a": "x", "b": "z"}, {"a": "y", "b": "w"}]),
])
def test_columns(data, columns):
    result = multidict(data)
    assert result[0] == list(data)
    assert result[1:] == columns


@pytest.mark.parametrize("data", [
    {"a": 1, "b": 2},
    {"a": [1, 2], "b": 3},
    {"a": None},
])
def test_unsplittable_values_give_the_whole_data(data):
    keys, whole = multidict(data)
    assert keys == list(data)
    assert type(whole) is tupledict and whole == data


def test_tuple_keys_select_with_wildcards():
    keys, cost = multidict({(1, "a"): [3], (1, "b"): [4], (2, "a"): [5]})
    assert keys.select("*", "a") == [(1, "a"), (2, "a")]
    assert cost.select(1) == [3, 4]


@pytest.mark.parametrize("data, exc, message", [
    ({1: [1], (1, 2): [2]}, ValueError, "Cannot mix scalar and tuple values in a tuplelist"),
    ({(1,): [1], (1, 2): [2]}, ValueError, "All tuples in a tuplelist must be the same length"),
    (5, TypeError, None),
    ([(1, 2, 3)], ValueError, None),
])
def test_errors_reach_the_caller(data, exc, message):
    with pytest.raises(exc, match=message):
        multidict(data)


def test_only_type_errors_are_caught():
    class Bad:
        def __iter__(self):
            raise KeyError("boom")

    with pytest.raises(KeyError):
        multidict({"a": Bad()})


def test_legacy_switch(monkeypatch):
    monkeypatch.setattr(tupledict, "_legacy_tupledict_behavior", True)
    with pytest.warns(DeprecationWarning) as record:
        keys, col = multidict({"b": [1], "a": [2]})
    assert keys == ["b", "a"] and col == {"b": 1, "a": 2}
    assert len(record) == 2


def test_bound_in_the_module():
    assert tavrixpy.multidict.__module__ == "tavrixpy"
