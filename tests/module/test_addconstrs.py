"""Model.addConstrs: constraints from generator expressions, keyed by the
generator's loop variables."""
import pytest

from tavrixpy import XRV, Model, TavrixError, quicksum, tupledict


def names(m, td):
    m.update()
    return {k: c.ConstrName for k, c in td.items()}


def test_keys_follow_the_for_clauses(m):
    I, J = [1, 2], ["a", "b", "c"]
    x = m.addVars(I, J, name="x")
    single = m.addConstrs(x[i, "a"] <= 1 for i in I)
    assert isinstance(single, tupledict) and list(single) == [1, 2]
    both = m.addConstrs((x[i, j] <= 1 for i in I for j in J if j != "b"), name="c")
    assert list(both) == [(1, "a"), (1, "c"), (2, "a"), (2, "c")]
    # the order of the indices in the expression does not matter
    swapped = m.addConstrs((x[i, j] >= 0 for j in J for i in I), name="s")
    assert list(swapped)[:2] == [("a", 1), ("a", 2)]
    arcs = [(1, "a"), (2, "c")]
    unpacked = m.addConstrs(x[i, j] == 0 for (i, j) in arcs)
    assert list(unpacked) == arcs
    assert names(m, both)[(1, "c")] == "c[1,c]"


def test_keys_of_cell_variables(m):
    I, J, K = range(2), range(2), range(3)
    x = m.addVars(I, J, K)
    one = m.addConstrs(quicksum(x[i, j, 0] for j in J) <= 1 for i in I)
    assert list(one) == [0, 1]
    two = m.addConstrs(quicksum(x[i, j, k] for k in K) <= 1 for i in I for j in J)
    assert list(two) == [(0, 0), (0, 1), (1, 0), (1, 1)]


def test_name_forms(m):
    x = m.addVars(["u", "v"], name="x")
    by_key = m.addConstrs((x[k] <= 1 for k in ["u", "v"]), name="_")
    assert names(m, by_key) == {"u": "u", "v": "v"}
    by_dict = m.addConstrs((x[k] <= 2 for k in ["u", "v"]), name={"u": "first"})
    assert names(m, by_dict) == {"u": "first", "v": ""}
    unnamed = m.addConstrs(x[k] <= 3 for k in ["u", "v"])
    assert names(m, unnamed) == {"u": "", "v": ""}


@pytest.mark.parametrize("keys", [[(0, "a"), (1, "b"), (2, "c")], ["u", "v", "w"], [1, 2, 1, 3, 2]])
def test_result_is_what_item_assignment_gives(m, keys):
    x = m.addVar()
    td = m.addConstrs(x <= 1 for k in keys)
    built = tupledict()
    for k in keys:
        built[k] = None
    assert list(td) == list(built)
    assert td._tupledict__pos == built._tupledict__pos
    td["later"] = None                             # a later key comes last
    assert list(td.keys())[-1] == "later"


def test_repeated_keys_and_empty_sums(m):
    x = m.addVars(3)
    rep = m.addConstrs(x[i] <= 1 for i in [1, 1])
    m.update()
    assert len(rep) == 1 and m.NumConstrs == 2 and rep[1] is m.getConstrs()[1]
    S = {0: [0, 1], 1: []}
    td = m.addConstrs(sum(x[j] for j in S[i]) <= 1 for i in S)
    assert set(td) == {0, 1}                     # the empty sum is a True row
    m.update()
    assert m.getRow(td[1]).size() == 0


def test_not_a_generator(m):
    x = m.addVars(2)
    with pytest.raises(KeyError, match="Missing constraint index"):
        m.addConstrs([x[i] <= 1 for i in range(2)])
    gen = (x[i] <= 1 for i in range(2))
    list(gen)
    with pytest.raises(KeyError, match="Missing constraint index"):
        m.addConstrs(gen)
    m.update()
    assert m.NumConstrs == 0


def test_generator_without_loop_variables_and_unhashable_keys(m):
    x = m.addVars(3)

    def gen():
        for i in range(3):
            yield x[i] <= 1

    with pytest.raises(KeyError, match="Missing constraint index"):
        m.addConstrs(gen())
    with pytest.raises(TypeError):
        m.addConstrs(x[k[0]] <= 1 for k in [[0], [1]])
    m.update()
    assert m.NumConstrs == 0


def test_failure_partway_keeps_earlier_rows_and_says_so(m):
    x = m.addVars(3)
    with pytest.raises(TavrixError) as e:
        m.addConstrs((x[i] <= 1 if i < 2 else None) for i in range(3))
    assert "first 2 element(s)" in "".join(getattr(e.value, "__notes__", []))
    m.update()
    # every handle has its row
    assert m.NumConstrs == 2 and len(m.getConstrs()) == 2


def test_range_and_mixed_kinds(m):
    x = m.addVars(2)
    td = m.addConstrs(x[i] == [i, i + 1] for i in range(2))
    m.setObjective(x[0] + x[1], XRV.MAXIMIZE)
    m.optimize()
    assert m.ObjVal == pytest.approx(3.0)
    assert set(td) == {0, 1}


def test_solves_an_assignment(m):
    # 3x3 assignment: cost[i][j]; optimum by enumeration of permutations is 5
    cost = [[4, 1, 3], [2, 0, 5], [3, 2, 2]]
    x = m.addVars(3, 3, vtype=XRV.BINARY)
    m.addConstrs((x.sum(i, "*") == 1 for i in range(3)), name="row")
    m.addConstrs((x.sum("*", j) == 1 for j in range(3)), name="col")
    m.setObjective(quicksum(cost[i][j] * x[i, j] for i in range(3) for j in range(3)))
    m.optimize()
    import itertools
    best = min(sum(cost[i][p[i]] for i in range(3)) for p in itertools.permutations(range(3)))
    assert m.ObjVal == pytest.approx(best)


def test_key_function_and_an_overriding_addconstr(env):
    class Recording(Model):
        seen = []

        def addConstr(self, lhs, sense=None, rhs=None, name=""):
            Recording.seen.append(name)
            return super().addConstr(lhs, name=name)

    with Recording(env=env) as m:
        x = m.addVars(2, 2)
        gen = (x[i, j] <= 1 for i in range(2) for j in range(2))
        keyf = Model._Model__genexpr_key(gen)
        next(gen)
        assert keyf() == (0, 0)
        next(gen)
        assert keyf() == (0, 1)
        td = m.addConstrs((x[i, j] <= 1 for i in range(2) for j in range(2)), name="c")
        assert Recording.seen == ["c[0,0]", "c[0,1]", "c[1,0]", "c[1,1]"]
        assert len(td) == 4
