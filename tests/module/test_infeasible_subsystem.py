"""computeIIS through the module: the irreducible infeasible subsystem of a
small infeasible model, checked by hand."""


def test_iis_of_small_infeasible_model(m):
    x = m.addVar(name="x")
    y = m.addVar(name="y")
    a = m.addConstr(x + y >= 5, name="a")
    b = m.addConstr(x <= 1, name="b")
    c = m.addConstr(y <= 1, name="c")
    d = m.addConstr(x - y <= 10, name="d")
    m.computeIIS()
    assert m.IISMinimal == 1
    assert [k.IISConstr for k in (a, b, c, d)] == [1, 1, 1, 0]
