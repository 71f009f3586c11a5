"""IIS computation: the subsystem reported for an infeasible LP or MIP is
checked to be infeasible, and to become feasible when any one member is
dropped; members forced in or out by IIS*Force are kept so."""
import pytest

from capi import ERR_IIS_FEASIBLE, INFEASIBLE, INFINITY, OPTIMAL

pytestmark = pytest.mark.usefixtures("attrs")


class Lp:
    """An LP kept in Python so that subsystems of it can be rebuilt."""

    def __init__(self, bounds, rows, vtypes=None):
        self.bounds = bounds            # [(lb, ub)]
        self.rows = rows                # [(terms, sense, rhs)]
        self.vtypes = vtypes or b"C" * len(bounds)

    def build(self, newmodel, keep_rows=None, keep_lb=None, keep_ub=None, **params):
        m = newmodel(DualReductions=0, **params)
        for j, (lb, ub) in enumerate(self.bounds):
            lb = lb if keep_lb is None or keep_lb[j] else -INFINITY
            ub = ub if keep_ub is None or keep_ub[j] else INFINITY
            m.addvar(lb=lb, ub=ub, vtype=self.vtypes[j:j + 1])
        for i, (terms, sense, rhs) in enumerate(self.rows):
            if keep_rows is None or keep_rows[i]:
                m.addconstr(terms, sense, rhs)
        return m


def check_irreducible(lp, newmodel, rows, lbs, ubs):
    """The subsystem is infeasible, and every proper one (one member
    dropped) is feasible."""
    assert lp.build(newmodel, rows, lbs, ubs).optimize() == INFEASIBLE
    members = [("r", i) for i, f in enumerate(rows) if f] + \
              [("l", j) for j, f in enumerate(lbs) if f] + \
              [("u", j) for j, f in enumerate(ubs) if f]
    for kind, k in members:
        r, l, u = list(rows), list(lbs), list(ubs)
        {"r": r, "l": l, "u": u}[kind][k] = 0
        assert lp.build(newmodel, r, l, u).optimize() == OPTIMAL, (kind, k)


def compute_iis(m, lp):
    m.check(m.lib.XRVcomputeIIS(m.ptr))
    n, k = len(lp.bounds), len(lp.rows)
    return m.intlist("IISConstr", k), m.intlist("IISLB", n), m.intlist("IISUB", n)


LPS = {
    # x + y <= 1 and x - y >= 2 with y >= 0.5; the other rows are harmless.
    "rows and a bound": Lp(
        [(0.0, 10.0), (0.5, INFINITY), (0.0, 1.0)],
        [([(0, 1.0), (1, 1.0)], b"<", 1.0),
         ([(2, 1.0)], b"<", 5.0),
         ([(0, 1.0), (1, -1.0)], b">", 2.0),
         ([(0, 1.0), (2, 1.0)], b"<", 20.0)]),
    # Two bounds of one variable alone.
    "crossed bounds": Lp([(0.0, 1.0), (3.0, 2.0)], [([(0, 1.0), (1, 1.0)], b"<", 9.0)]),
    # A chain x0 <= x1 <= x2 <= x0 - 1 among unrelated rows.
    "cycle": Lp(
        [(0.0, INFINITY)] * 4,
        [([(0, 1.0), (1, -1.0)], b"<", 0.0),
         ([(3, 1.0)], b"<", 7.0),
         ([(1, 1.0), (2, -1.0)], b"<", 0.0),
         ([(2, 1.0), (0, -1.0)], b"<", -1.0),
         ([(3, 1.0), (0, 1.0)], b">", 1.0)]),
}


@pytest.mark.parametrize("name", sorted(LPS))
def test_iis_of_an_infeasible_lp_is_irreducible(newmodel, name):
    lp = LPS[name]
    m = lp.build(newmodel)
    rows, lbs, ubs = compute_iis(m, lp)
    assert m.intattr("IISMinimal") == 1
    check_irreducible(lp, newmodel, rows, lbs, ubs)


def test_expected_members(newmodel):
    lp = LPS["rows and a bound"]
    rows, lbs, ubs = compute_iis(lp.build(newmodel), lp)
    assert rows == [1, 0, 1, 0]
    assert lbs == [0, 1, 0] and ubs == [0, 0, 0]


def test_iis_with_a_range_row(newmodel):
    # 2 <= x + y <= 3 with x <= 0.5, y <= 1: the range's slack column and
    # its row take part.
    m = newmodel()
    m.addvar(ub=0.5)
    m.addvar(ub=1.0)
    m.addrange([(0, 1.0), (1, 1.0)], 2.0, 3.0, b"r")
    m.addconstr([(0, 1.0)], b"<", 4.0)
    m.check(m.lib.XRVcomputeIIS(m.ptr))
    assert m.intlist("IISConstr", 2) == [1, 0]
    assert m.intlist("IISUB", 3) == [1, 1, 0]
    assert m.intlist("IISLB", 3) == [0, 0, 1]     # the slack's lower side, 2


def test_feasible_model_has_no_iis(newmodel):
    m = newmodel()
    m.addvar(ub=1.0)
    m.addconstr([(0, 1.0)], b"<", 4.0)
    assert m.lib.XRVcomputeIIS(m.ptr) == ERR_IIS_FEASIBLE
    assert "feasible" in m.error()


MIPS = {
    # The relaxation is infeasible already: its IIS is the MIP's.
    "relaxation infeasible": (
        Lp([(0.0, 5.0), (0.0, 5.0)], [([(0, 1.0), (1, 1.0)], b">", 11.0)], vtypes=b"II"),
        [1], [0, 0], [1, 1]),
    # 3x + 5y = 7 has no point with x, y >= 0 integer (x = -1, y = 2 and
    # x = 4, y = -1 are points once a lower bound goes); the upper bounds and
    # the other row play no part.
    "knapsack without integer points": (
        Lp([(0.0, 10.0), (0.0, 10.0)],
           [([(0, 3.0), (1, 5.0)], b"=", 7.0), ([(0, 1.0), (1, 1.0)], b"<", 20.0)], vtypes=b"II"),
        [1, 0], [1, 1], [0, 0]),
    # An even left side cannot make 5, whatever the bounds.
    "parity": (
        Lp([(0.0, 1.0)] * 3,
           [([(0, 2.0), (1, 4.0), (2, 6.0)], b"=", 5.0), ([(0, 1.0), (1, 1.0)], b"<", 2.0)], vtypes=b"III"),
        [1, 0], [0, 0, 0], [0, 0, 0]),
}


@pytest.mark.parametrize("name", sorted(MIPS))
def test_iis_of_an_infeasible_mip_is_irreducible(newmodel, name):
    lp, rows, lbs, ubs = MIPS[name]
    m = lp.build(newmodel)
    assert compute_iis(m, lp) == (rows, lbs, ubs)
    assert m.intattr("IISMinimal") == 1
    check_irreducible(lp, newmodel, rows, lbs, ubs)


def set_force(m, attr, index, value):
    m.check(m.lib.XRVsetintattrelement(m.ptr, attr.encode(), index, value))


# x <= 1 and x >= 2 conflict, so do y <= 1 and y >= 2; the last row is harmless.
TWO_CONFLICTS = Lp([(-INFINITY, INFINITY)] * 2,
                   [([(0, 1.0)], b"<", 1.0), ([(0, 1.0)], b">", 2.0),
                    ([(1, 1.0)], b"<", 1.0), ([(1, 1.0)], b">", 2.0),
                    ([(0, 1.0), (1, 1.0)], b"<", 100.0)])


@pytest.mark.parametrize("vtypes", [b"CC", b"II"], ids=["LP", "MIP"])
@pytest.mark.parametrize("forces, rows", [
    ({0: 0}, [0, 0, 1, 1, 0]),              # kept out: the other conflict
    ({0: 0, 4: 1}, [0, 0, 1, 1, 1]),        # kept in though not needed
    ({2: 1, 3: 1}, [0, 0, 1, 1, 0]),        # the forced conflict suffices
])
def test_forced_members(newmodel, vtypes, forces, rows):
    lp = Lp(TWO_CONFLICTS.bounds, TWO_CONFLICTS.rows, vtypes=vtypes)
    m = lp.build(newmodel)
    for i, f in forces.items():
        set_force(m, "IISConstrForce", i, f)
    assert compute_iis(m, lp)[0] == rows
    assert m.intattr("IISMinimal") == 1


def test_forced_out_of_every_conflict_is_feasible(newmodel):
    m = TWO_CONFLICTS.build(newmodel)
    set_force(m, "IISConstrForce", 1, 0)
    set_force(m, "IISConstrForce", 3, 0)
    assert m.lib.XRVcomputeIIS(m.ptr) == ERR_IIS_FEASIBLE
    assert "IIS*Force keeps out" in m.error()


def test_forced_bound(newmodel):
    # x + y >= 5 with x, y <= 1: x's lower bound 0, forced in, joins the IIS.
    lp = Lp([(0.0, 1.0), (0.0, 1.0)], [([(0, 1.0), (1, 1.0)], b">", 5.0)], vtypes=b"II")
    m = lp.build(newmodel)
    set_force(m, "IISLBForce", 0, 1)
    assert compute_iis(m, lp) == ([1], [1, 0], [1, 1])
    assert m.intattr("IISMinimal") == 1


def test_feasible_mip_has_no_iis(newmodel):
    lp = Lp([(0.0, 5.0)], [([(0, 2.0)], b"=", 4.0)], vtypes=b"I")
    m = lp.build(newmodel)
    assert m.lib.XRVcomputeIIS(m.ptr) == ERR_IIS_FEASIBLE
    assert "feasible" in m.error()
