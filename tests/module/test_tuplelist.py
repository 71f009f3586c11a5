"""tuplelist: checks, wildcard selection with cached indexes, membership,
neighbour maps, mutation and printing."""
import collections
import inspect

import pytest

import tavrixpy
from tavrixpy import tuplelist

MIX = "Cannot mix scalar and tuple values in a tuplelist"
LENGTH = "All tuples in a tuplelist must be the same length"


@pytest.fixture
def pairs():
    return tuplelist([(1, 2), (1, 3), (2, 3), (2, 4)])


# ---- construction and consistency checks ---------------------------------------------------

def test_is_a_real_list_subclass(pairs):
    assert isinstance(pairs, list) and type(pairs) is tuplelist
    assert tuplelist.__mro__ == (tuplelist, list, object)
    assert tuplelist.__module__ == "tavrixpy"
    assert pairs == [(1, 2), (1, 3), (2, 3), (2, 4)]
    assert len(pairs) == 4 and pairs[2] == (2, 3)


def test_constructor_accepts_any_iterable_and_wildcard():
    assert tuplelist(x for x in [(1, 2), (3, 4)]) == [(1, 2), (3, 4)]
    assert tuplelist(data=[1, 2], wild="?") .select("?") == [1, 2]
    assert tuplelist("ab") == ["a", "b"]
    with pytest.raises(TypeError):
        tuplelist(5)


def test_default_data_is_one_shared_list():
    a, b = tuplelist(), tuplelist()
    assert a is not b and a == [] and b == []
    a.append(1)
    assert b == [] and tuplelist() == []


@pytest.mark.parametrize("data, message", [
    ([(1, 2), 3], MIX),
    ([3, (1, 2)], MIX),
    ([(1, 2), (1, 2, 3)], LENGTH),
])
def test_constructor_rejects_inconsistent_members(data, message):
    with pytest.raises(ValueError, match=message):
        tuplelist(data)


def test_named_tuples_are_scalars():
    P = collections.namedtuple("P", "a b")
    tl = tuplelist([P(1, 2), P(3, 4)])
    with pytest.raises(IndexError, match="scalar keys"):
        tl.select(1, 2)
    # A named tuple argument is a set of alternatives, not one value.
    assert tl.select(P(1, 2)) == []
    assert P(3, 4) in tl
    with pytest.raises(ValueError, match=MIX):
        tuplelist([P(1, 2), (3, 4)])


def test_rejected_batch_still_decides_the_mode():
    tl = tuplelist()
    with pytest.raises(ValueError, match=MIX):
        tl.extend([(1, 2), 3])
    assert tl == []
    with pytest.raises(ValueError, match=MIX):
        tl.append(5)
    tl.append((7, 8))
    assert tl == [(7, 8)]


def test_rejected_length_decides_the_length():
    tl = tuplelist()
    with pytest.raises(ValueError, match=LENGTH):
        tl.extend([(1, 2), (1, 2, 3)])
    with pytest.raises(ValueError, match=LENGTH):
        tl.append((1, 2, 3))
    tl.append((1, 2))
    assert tl == [(1, 2)]


@pytest.mark.parametrize("op", [
    lambda tl: tl.append((1, 2)),
    lambda tl: tl.insert(0, (1, 2)),
    lambda tl: tl.extend([4, (1, 2)]),
    lambda tl: tl.__iadd__([(1, 2)]),
])
def test_adding_the_other_kind_changes_nothing(op):
    tl = tuplelist([1, 2, 3])
    index = tl.select(2)
    with pytest.raises(ValueError, match=MIX):
        op(tl)
    assert tl == [1, 2, 3]
    assert tl.select(2) is index  # caches untouched


def test_emptied_list_takes_the_other_kind():
    tl = tuplelist([1, 2])
    del tl[:]
    tl.append((1, 2, 3))
    assert tl.select(1) == [(1, 2, 3)]
    tl.pop()
    tl.extend(["x"])
    assert tl == ["x"]


# ---- selection -------------------------------------------------------------------------------

@pytest.mark.parametrize("args, expected", [
    (("*", 3), [(1, 3), (2, 3)]),
    ((1, "*"), [(1, 2), (1, 3)]),
    ((1,), [(1, 2), (1, 3)]),
    ((2, 4), [(2, 4)]),
    ((5, "*"), []),
    (([2, 1], "*"), [(2, 3), (2, 4), (1, 2), (1, 3)]),
    (([1, 1], "*"), [(1, 2), (1, 3), (1, 2), (1, 3)]),
    (([], "*"), []),
    (("*", [4, 2]), [(2, 4), (1, 2)]),
    (([1, 2], [3]), [(1, 3), (2, 3)]),
    (((2, 1), 3), [(2, 3), (1, 3)]),        # a tuple argument is a set of alternatives
    ((1.0, 2), [(1, 2)]),                   # keys compare by hash and equality
    ((iter([2]), 3), [(2, 3)]),             # any iterable
])
def test_select(pairs, args, expected):
    result = pairs.select(*args)
    assert type(result) is tuplelist
    assert result == expected


def test_select_without_constraint_returns_the_list_itself(pairs):
    assert pairs.select() is pairs
    assert pairs.select("*", "*") is pairs
    assert pairs.select("*") is pairs


def test_select_returns_the_cached_bucket_until_a_change(pairs):
    first = pairs.select(1, "*")
    assert pairs.select(1) is first  # same pattern (0,)
    assert pairs.select([1], "*") is not first and pairs.select([1], "*") == first
    pairs.clean()
    again = pairs.select(1, "*")
    assert again is not first and again == first
    pairs.append((1, 9))
    assert pairs.select(1) == [(1, 2), (1, 3), (1, 9)]


def test_full_pattern_buckets_are_cached_too(pairs):
    bucket = pairs.select(2, 4)
    assert bucket == [(2, 4)] and pairs.select(2, 4) is bucket
    assert pairs.select(1, 3) is pairs.select(1, 3)
    assert bucket.select(2) == [(2, 4)] and type(bucket) is tuplelist


def test_index_build_checks_each_bucket():
    # A named tuple equals the plain tuple with the same fields; placed in
    # one bucket by an unchecked base-list append, they cannot mix.
    P = collections.namedtuple("P", "a b")
    tl = tuplelist([P(1, 2)])
    list.append(tl, (1, 2))
    with pytest.raises(ValueError, match=MIX):
        tl.select(5)


def test_missing_key_gives_a_new_empty_list(pairs):
    a, b = pairs.select(9), pairs.select(9)
    assert a == [] and type(a) is tuplelist and a is not b


@pytest.mark.parametrize("args", [(1, 2, 3), (1, "*", "*"), ("*", "*", "*")])
def test_too_many_indices_for_tuples(pairs, args):
    with pytest.raises(IndexError, match="^Too many indices for tuplelist with 2-tuple keys$"):
        pairs.select(*args)


def test_too_many_indices_through_alternatives(pairs):
    with pytest.raises(IndexError, match="2-tuple keys"):
        pairs.select([1, 2], 2, 3)


def test_scalar_selection():
    tl = tuplelist([1, 2, 2, 3])
    assert tl.select(2) == [2, 2]
    assert tl.select([3, 1]) == [3, 1]
    assert tl.select("*") is tl
    for args in [(2, 3), ("*", "*")]:
        with pytest.raises(IndexError, match="^Too many indices for tuplelist with scalar keys$"):
            tl.select(*args)


def test_strings_are_single_values():
    tl = tuplelist(["ab", "a", "b"])
    assert tl.select("ab") == ["ab"]
    assert tl.select(["ab", "b"]) == ["ab", "b"]


def test_empty_list_accepts_any_arguments():
    tl = tuplelist()
    assert tl.select(1, 2, 3, 4) == []
    assert tl.select() is tl


def test_custom_wildcard():
    tl = tuplelist([(1, 2), ("*", 3)], None)
    assert tl.select(None, 2) == [(1, 2)]
    assert tl.select("*", None) == [("*", 3)]  # "*" is an ordinary value
    bucket = tl.select("*")
    assert bucket.select("*") is bucket          # buckets use the default wildcard


def test_unhashable_arguments_and_fields():
    tl = tuplelist([(1, [2]), (2, [3])])
    assert tl.select(1) == [(1, [2])]
    with pytest.raises(TypeError):
        tl.select("*", 2)  # the field [2] cannot be hashed


def test_members_too_short_for_the_pattern_are_left_out():
    tl = tuplelist([(1, 2), (1, 3)])
    list.__setitem__(tl, 1, (1,))  # unchecked base-list assignment
    tl.clean()
    assert tl.select("*", 2) == [(1, 2)]


def test_self_containing_alternative_raises_instead_of_crashing(pairs):
    a = []
    a.append(a)
    with pytest.raises(RecursionError):
        pairs.select(a)


def test_large_selection_matches_a_plain_scan():
    keys = [(i % 7, i % 11, "k%d" % (i % 5)) for i in range(5000)]
    tl = tuplelist(keys)
    for pattern in [(3, "*", "*"), ("*", 4, "k2"), (1, 2, "*"), ("*", "*", "k0"), ([6, 0], "*", ["k1", "k3"])]:
        expected = []
        alternatives = [p if isinstance(p, list) else [p] for p in pattern]
        for a in alternatives[0]:
            for b in alternatives[1]:
                for c in alternatives[2]:
                    expected += [k for k in keys
                                 if (a == "*" or k[0] == a) and (b == "*" or k[1] == b)
                                 and (c == "*" or k[2] == c)]
        assert tl.select(*pattern) == expected


# ---- membership ----------------------------------------------------------------------------------

def test_membership(pairs):
    assert (1, 2) in pairs and (9, 9) not in pairs
    assert pairs.__contains__((1, 2)) is True and pairs.__contains__(0) is False
    with pytest.raises(TypeError):
        [1, 2] in pairs
    pairs.append((7, 7))
    assert (7, 7) in pairs
    pairs.remove((7, 7))
    assert (7, 7) not in pairs


# ---- neighbours ---------------------------------------------------------------------------------

def test_neighbours():
    tl = tuplelist([1, 2, 3])
    assert (tl.prev(2), tl.next(2), tl.prevc(1), tl.nextc(3)) == (1, 3, 3, 1)
    for query, value in [(tl.prev, 1), (tl.next, 3), (tl.prev, 7)]:
        with pytest.raises(KeyError) as info:
            query(value)
        assert info.value.args == (value,)
    tl.append(4)
    assert tl.nextc(4) == 1 and tl.next(3) == 4
    assert tuplelist([(1, 2), (1, 3)]).prev((1, 3)) == (1, 2)


def test_neighbours_of_one_and_none():
    one = tuplelist([5])
    assert one.prevc(5) == 5 and one.nextc(5) == 5
    for query in (one.prev, one.next):
        with pytest.raises(KeyError):
            query(5)
    empty = tuplelist()
    for query in (empty.prev, empty.next, empty.prevc, empty.nextc):
        with pytest.raises(KeyError) as info:
            query((1, 2))
        assert info.value.args == ((1, 2),)


def test_neighbours_with_duplicates():
    tl = tuplelist([1, 2, 1])
    assert tl.prev(1) == 2 and tl.next(1) == 2
    for query in (tl.prevc, tl.nextc):
        with pytest.raises(KeyError, match="Duplicate values in tupledict"):
            query(2)
    tl2 = tuplelist([1, 1, 2])
    assert tl2.prev(1) == 1 and tl2.prev(2) == 1
    with pytest.raises(KeyError, match="Duplicate values in tupledict"):
        tl2.next(1)


# ---- mutation ---------------------------------------------------------------------------------

def test_mutators_keep_list_semantics():
    tl = tuplelist([1, 2, 3])
    tl.insert(0, 0)
    tl.insert(i=-1, x=9)
    assert tl == [0, 1, 2, 9, 3]
    assert tl.pop() == 3 and tl.pop(0) == 0 and tl.pop(i=1) == 2
    tl.remove(9)
    assert tl == [1]
    tl.extend(x for x in [5, 6])
    del tl[0]
    assert tl == [5, 6]
    tl.__delslice__(0, 1)
    assert tl == [6]


@pytest.mark.parametrize("op, exc", [
    (lambda tl: tuplelist().pop(), IndexError),
    (lambda tl: tl.pop(10), IndexError),
    (lambda tl: tl.remove(99), ValueError),
    (lambda tl: tl.__delitem__(10), IndexError),
    (lambda tl: tl.__delitem__("x"), TypeError),
])
def test_failed_removal_keeps_caches(op, exc):
    tl = tuplelist([1, 2, 3])
    bucket = tl.select(2)
    with pytest.raises(exc):
        op(tl)
    assert tl == [1, 2, 3] and tl.select(2) is bucket


def test_insert_with_bad_index_drops_caches_only():
    tl = tuplelist([1, 2])
    bucket = tl.select(2)
    with pytest.raises(TypeError):
        tl.insert("x", 3)
    assert tl == [1, 2] and tl.select(2) is not bucket


def test_extend_empty_drops_caches():
    tl = tuplelist([1, 2])
    bucket = tl.select(1)
    tl.extend([])
    assert tl.select(1) is not bucket


def test_add_and_iadd():
    a = tuplelist([1, 2], wild="?")
    b = tuplelist([3], wild="!")
    c = a + b
    assert type(c) is tuplelist and c == [1, 2, 3] and c.select("?") is c
    assert a + (x for x in [7]) == [1, 2, 7]
    assert type([0] + a) is list
    with pytest.raises(ValueError, match=MIX):
        a + [(1, 2)]
    assert a == [1, 2]
    with pytest.raises(TypeError):
        a + 5
    same = a
    a += a
    assert a is same and a == [1, 2, 1, 2]


def test_slicing():
    tl = tuplelist([(1, 2), (3, 4), (5, 6), (7, 8)], wild="?")
    plain = tl[1:3]
    assert type(plain) is list and plain == [(3, 4), (5, 6)]
    part = tl.__getslice__(1, 3)
    assert type(part) is tuplelist and part == plain and part.select("?", 4) == [(3, 4)]
    assert part[0] is tl[1]


def test_subclass_methods_are_honoured():
    class Sub(tuplelist):
        def extend(self, L):
            self.seen = list(L)
            tuplelist.extend(self, self.seen)

    s = Sub([(1, 2)])
    assert s.seen == [(1, 2)]
    s += [(3, 4)]
    assert s.seen == [(3, 4)] and s.select(3) == [(3, 4)]
    assert type(s + [(5, 6)]) is tuplelist


def test_methods_refuse_foreign_self():
    with pytest.raises(TypeError):
        tuplelist.select(5, 1)
    with pytest.raises(TypeError):
        tuplelist.append({}, 1)


# ---- printing -----------------------------------------------------------------------------------

def test_print_scalars_and_empty():
    assert repr(tuplelist()) == "[]"
    assert str(tuplelist([1, 2, 3])) == str([1, 2, 3])
    assert repr(tuplelist(["a"])) == "['a']"
    emptied = tuplelist([(1, 2)])
    emptied.pop()
    assert repr(emptied) == "[]"


def test_print_tuples():
    tl = tuplelist([(1, 2), (3, 40)])
    assert repr(tl) == ("<tavrix.tuplelist (2 tuples, 2 values each):\n"
                        " ( 1 , 2  )\n"
                        " ( 3 , 40 )\n"
                        ">")
    assert str(tl) == repr(tl)
    one = tuplelist([("abc", 1.5, None)])
    assert repr(one) == ("<tavrix.tuplelist (1 tuples, 3 values each):\n"
                         " ( abc , 1.5 , None )\n>")
    assert repr(tuplelist([(), ()])) == "<tavrix.tuplelist (2 tuples, 0 values each):\n ( )\n ( )\n>"


def test_isstr():
    class S(str):
        pass
    assert tavrixpy._isstr("a") and tavrixpy._isstr(S("a"))
    assert not tavrixpy._isstr(b"a") and not tavrixpy._isstr(1)


def test_signatures_and_help_texts():
    init = inspect.signature(tuplelist.__init__).parameters
    assert init["data"].default == [] and init["wild"].default == "*"
    assert inspect.signature(tuplelist.pop).parameters["i"].default == -1
    assert list(inspect.signature(tuplelist.insert).parameters) == ["self", "i", "x"]
    for name in ("clean", "select", "__contains__"):
        doc = getattr(tuplelist, name).__doc__
        assert all(section in doc for section in ("ROUTINE", "PURPOSE", "ARGUMENTS", "RETURN VALUE", "EXAMPLE"))
    assert tuplelist.append.__doc__ is None
    assert "select" in tuplelist.__doc__
