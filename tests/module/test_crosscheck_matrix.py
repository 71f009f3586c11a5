"""The oracles of the route matrix's classes (crosscheck_matrix.py) against
answers checked by hand or by a plain enumeration: a wrong oracle would
call right answers wrong, or let wrong ones pass."""
import collections
import itertools
import math
from fractions import Fraction

import numpy as np
import pytest

import crosscheck_matrix as cx
import crosscheck_models as cm
from crosscheck_models import INF, MAX, MIN, Problem


def lazy_case(case, a):
    """The models of fixups' lazy-row reproducer, the row stated as a row:
    E: max x, x in [-1, 0], y in [0, 5e9], 2x + a y = 1; G: min x + 1e-10 y,
    x in [0, 0.5], y in [0, 8e9], x + a y >= 1; a binary in no row."""
    if case == "E":
        return Problem([[-1.0, 0.0, "C"], [0.0, 5e9, "C"], [0.0, 1.0, "B"]], [({0: 2.0, 1: a}, "=", 1.0)], {0: 1.0}, MAX)
    return Problem([[0.0, 0.5, "C"], [0.0, 8e9, "C"], [0.0, 1.0, "B"]], [({0: 1.0, 1: a}, ">", 1.0)],
                   {0: 1.0, 1: 1e-10}, MIN)


@pytest.mark.parametrize("case, a, kind, value", [
    ("E", 4e-10, "optimal", 0.0),        # y = 1 / a = 2.5e9 at x = 0
    ("E", 1e-10, "infeasible", None),    # y = (1 - 2x) / a >= 1e10 > 5e9
    ("G", 1e-10, "optimal", 1.0),        # x and 1e-10 y buy the row at the same price
    ("G", 1e-9, "optimal", 0.1),         # y = 1e9 at 1e-10 a unit
])
def test_lifted_row_oracle_knows_the_lazy_row_cases(case, a, kind, value):
    t = cm.dropped_entries_oracle(lazy_case(case, a))
    assert t.kind == kind
    if value is not None:
        assert t.value == pytest.approx(value, abs=1e-12)


def test_lifted_rows_hold_entries_that_move_their_row():
    """Most models hold an entry of 1e-13..1e-9 whose column's range moves
    its row by more than 1e-6, and most are MIPs (the lazy routes need one)."""
    lifted = mips = 0
    for seed in range(80):
        p = cx.gen_lifted_rows(seed)
        mips += any(t in cm.INTEGRAL for _, _, t in p.cols)
        for coefs, _, _ in p.rows:
            for j, a in coefs.items():
                lb, ub, _ = p.cols[j]
                if 1e-13 <= abs(a) <= 1e-9 and abs(a) * (ub - lb) > 1e-6:
                    lifted += 1
                    break
    assert lifted >= 70 and 50 <= mips <= 70


def open_miqp(kind, c, cols, rows, obj, spec):
    """A model of gen_open_miqp's shape: y column 0, z column 1 with
    z + 1000 z^2 in the objective (least at z = -1/2000, -1/4000)."""
    prob = Problem(cols, rows, {0: c, 1: 1.0, **obj}, MIN, qobj={(1, 1): 1000.0})
    prob.data = dict(kind=kind, spec=dict(kind=kind, y=0, zs=[1], **spec))
    return prob


Z = [-3.0, 3.0, "C"]
ZMIN = -1 / 4000


@pytest.mark.parametrize("label, prob, kind, value", [
    # the model: any cost towards y's open end makes it unbounded
    ("free, c -2.82e-10", open_miqp("free", -2.82e-10, [[-2.0, INF, "I"], Z], [], {}, dict(sy=1.0, H=0.0)),
     "unbounded", None),
    ("free, c 1e-6", open_miqp("free", 1e-6, [[-2.0, INF, "I"], Z], [], {}, dict(sy=1.0, H=0.0)),
     "optimal", -2e-6 + ZMIN),
    # y - 2 w <= 3, w at cost 1: y = 3 with w = 0 (w = 1 buys 2e-9 for 1)
    ("capped", open_miqp("capped", -1e-9, [[-2.0, INF, "I"], Z, [0.0, 1.0, "B"]], [({0: 1.0, 2: -2.0}, "<", 3.0)],
                         {2: 1.0}, dict(sy=1.0, H=3.0, w=2, k=2.0)), "optimal", -3e-9 + ZMIN),
    # y + z <= 2: y = 2 leaves z its least; y = 3 needs z <= -1 (costs 998)
    ("tied", open_miqp("tied", -1e-9, [[-2.0, INF, "I"], Z], [({0: 1.0, 1: 1.0}, "<", 2.0)], {},
                       dict(sy=1.0, H=2.0, a=1.0)), "optimal", -2e-9 + ZMIN),
    # y - v <= 2, v >= 0 at half of |c|: (y, v) together still gain
    ("escape, cheap", open_miqp("escape", -1e-9, [[-2.0, INF, "I"], Z, [0.0, INF, "C"]],
                                [({0: 1.0, 2: -1.0}, "<", 2.0)], {2: 5e-10}, dict(sy=1.0, H=2.0, v=2)),
     "unbounded", None),
    ("escape, dear", open_miqp("escape", -1e-9, [[-2.0, INF, "I"], Z, [0.0, INF, "C"]],
                               [({0: 1.0, 2: -1.0}, "<", 2.0)], {2: 2e-9}, dict(sy=1.0, H=2.0, v=2)),
     "optimal", -2e-9 + ZMIN),
    # the row caps y from below; the cost points up, where y is open
    ("capped, other end", open_miqp("capped", -1e-9, [[-INF, INF, "I"], Z, [0.0, 1.0, "B"]],
                                    [({0: -1.0, 2: 0.0}, "<", 3.0)], {}, dict(sy=-1.0, H=3.0, w=2, k=0.0)),
     "unbounded", None),
])
def test_open_miqp_oracle_knows_hand_checked_answers(label, prob, kind, value):
    t = cx.open_miqp_oracle(prob)
    assert t.kind == kind, (label, t.note)
    if kind == "optimal":
        assert t.value == pytest.approx(value, rel=1e-12, abs=1e-15)
        assert not cm.violations(prob, t.point, tol=1e-12)
    else:
        assert not cm.violations(prob, t.point, tol=1e-12)
        assert sum(prob.obj.get(j, 0.0) * d for j, d in enumerate(t.ray)) < 0


def test_open_miqp_oracle_against_a_box_and_rays():
    """Generated models: a bounded answer is no worse than any point of y in
    a box of +-80 (past the oracle's window of 30 around the cap) and z_1
    on a grid of its range, the rows checked; an unbounded one has a ray
    the rows allow."""
    for seed in range(64):
        p = cx.gen_open_miqp(seed)
        t = cx.open_miqp_oracle(p)
        assert t.kind in ("optimal", "unbounded", "infeasible"), (seed, t.note)
        if t.kind == "unbounded":
            assert not cm.violations(p, t.point, tol=1e-9), seed
            d = t.ray
            assert p.sense * sum(p.obj.get(j, 0.0) * d[j] for j in range(len(d))) < 0, seed
            for coefs, s, _ in p.rows:
                act = sum(a * d[j] for j, a in coefs.items())
                assert (act <= 0 if s == "<" else act >= 0 if s == ">" else act == 0), seed
            continue
        if t.kind == "optimal":
            assert not cm.violations(p, t.point, tol=1e-9), seed
        zs = p.data["spec"]["zs"]
        lb, ub = p.cols[0][0], p.cols[0][1]
        for yv in range(-80, 81):
            if yv < lb or yv > ub:
                continue
            for w in ((0.0, 1.0) if p.data["spec"].get("w") is not None else (None,)):
                # the rest at z on a grid of its box and v at its least
                pt = list(t.point) if t.point else [0.0] * len(p.cols)
                pt[0] = float(yv)
                if w is not None:
                    pt[p.data["spec"]["w"]] = w
                for zv in np.linspace(p.cols[zs[0]][0], p.cols[zs[0]][1], 13):
                    pt[zs[0]] = float(zv)
                    if p.data["spec"].get("v") is not None:
                        pt[p.data["spec"]["v"]] = max(0.0, p.data["spec"]["sy"] * yv - p.data["spec"]["H"])
                    if cm.violations(p, pt, tol=1e-9):
                        continue
                    assert t.kind == "optimal", (seed, yv)
                    assert p.sense * cm.objective(p, pt) >= p.sense * t.value - 1e-9, (seed, yv, zv)


def mixed_brute_force(prob):
    """The exact optimum over every integer point of the base model, with z
    (if any) at its best value in [0, 1] that the model's rows allow: read
    from the model as stated, not from how it was made."""
    base, points = prob.data["base"], prob.data["points"]
    n = len(base.cols)
    zcol = n if len(prob.cols) > n else None
    pts, _ = points
    F = Fraction
    best = None
    for pt in pts:
        x = [F(int(v)) for v in pt]
        if any(not (lb <= v <= ub) for v, (lb, ub, _) in zip(x, base.cols)):
            continue
        lo, hi = F(0), F(1)
        for coefs, s, b in prob.rows:
            act = sum(F(a) * x[j] for j, a in coefs.items() if j != zcol)
            d = F(coefs.get(zcol, 0.0)) if zcol is not None else F(0)
            room = F(b) - act               # d z (s) room
            if d == 0:
                if not (room >= 0 if s == "<" else room <= 0 if s == ">" else room == 0):
                    lo, hi = F(1), F(0)
            elif s == "=":
                lo, hi = max(lo, room / d), min(hi, room / d)
            elif (s == "<") == (d > 0):
                hi = min(hi, room / d)
            else:
                lo = max(lo, room / d)
        if lo > hi:
            continue
        val = sum(F(prob.obj.get(j, 0.0)) * x[j] for j in range(n))
        if zcol is not None:
            cz = F(prob.obj.get(zcol, 0.0))
            val += cz * (lo if prob.sense * cz > 0 else hi)
        if best is None or prob.sense * val < prob.sense * best:
            best = val
    return best


def test_mixed_scale_oracle_against_every_point():
    """Knapsacks and assignments, each variant: the oracle's optimum (from
    z at 0 and 1, the unit column at each value) is the exact optimum over
    every integer point with z at its least."""
    checked = 0
    for seed in range(27):
        prob = cx.gen_mixed_scale(seed)
        if prob.data["points"] is None:
            continue
        t = cx.mixed_scale_oracle(prob)
        best = mixed_brute_force(prob)
        if best is None:
            assert t.kind == "infeasible", seed
        else:
            assert t.kind == "optimal", (seed, t.note)
            # equal up to ties in the units drawn, which the costs' rounding splits
            assert abs(t.exact_value - best) <= 1e-12 * abs(best), (seed, float(t.exact_value), float(best))
        checked += 1
    assert checked >= 15


def test_mixed_scale_judge_tells_the_small_part():
    """An answer off by one unit of the small costs is wrong even beside a
    cost of 1; the optimum itself, and its ObjVal rounded, are right."""
    for seed in range(27):
        prob = cx.gen_mixed_scale(seed)
        t = cx.mixed_scale_oracle(prob)
        if t.kind != "optimal" or prob.data["spec"]["variant"] != "unitcol":
            continue
        res = {"status": cm.OPTIMAL, "objval": t.value * (1 + 1e-16), "x": t.point}
        assert cx.judge_mixed_scale(prob, t, res) is None, seed
        # the same point, but the answer claims a worse value by a unit
        s = prob.data["spec"]["factor"]
        worse = dict(res, objval=t.value + prob.sense * s)
        assert cx.judge_mixed_scale(prob, t, worse)[0] == cm.BADPOINT, seed


def test_solu_files_and_instance_seeds(tmp_path):
    (tmp_path / "a.solu").write_text("=opt= one 12.5\n=inf= two\n=best= three 4\n")
    (tmp_path / "b.solu").write_text("=opt= one 99\n")       # the first file read wins
    for name in ("one.mps", "two.lp.gz", "three.mps", "four.mps"):
        (tmp_path / name).write_text("")
    assert cx.read_solu(str(tmp_path)) == {"one": ("opt", 12.5), "two": ("inf", None)}
    files = cx.instance_files(str(tmp_path))
    assert [f[0] for f in files] == ["one", "two"]
    assert cx.instance_count(str(tmp_path)) == 12
    seen = {(s["name"], s["scale"], s["variant"]) for s in (cx.instance_model(str(tmp_path), k) for k in range(12))}
    assert len(seen) == 12


def test_instance_judge_on_a_written_instance(tmp_path, env):
    """A small MIP written as a file, its optimum published: the right answer
    passes at every scale and variant; one unit of the model worse, or a
    point that breaks a row, is wrong; INFEASIBLE for it is wrong."""
    import tavrixpy as tx
    from tavrixpy import XRV
    m = tx.Model(env=env)
    x = [m.addVar(vtype=XRV.INTEGER, ub=4, obj=c) for c in (-5, -4, -3)]
    m.addConstr(2 * x[0] + 3 * x[1] + x[2] <= 5)
    m.addConstr(4 * x[0] + x[1] + 2 * x[2] <= 11)
    m.write(str(tmp_path / "knap.mps"))
    m.dispose()
    # best: x = (1, 0, 3): -14 (every point of the box enumerated)
    best = min(-5 * a - 4 * b - 3 * c for a, b, c in itertools.product(range(5), repeat=3)
               if 2 * a + 3 * b + c <= 5 and 4 * a + b + 2 * c <= 11)
    assert best == -14
    (tmp_path / "k.solu").write_text("=opt= knap -14\n")
    for seed in range(cx.instance_count(str(tmp_path))):
        spec = cx.instance_model(str(tmp_path), seed)
        arr = cx.instance_arrays(tx, spec)
        truth = cx.instance_truth(spec, arr["modelsense"])
        s = spec["scale"]
        point = [1.0, 0.0, 3.0, 0.0]
        right = {"status": cm.OPTIMAL, "objval": -14 * s, "x": point}
        assert cx.judge_instance(spec, arr, truth, right) is None
        worse = {"status": cm.OPTIMAL, "objval": -13 * s, "x": [2.0, 0.0, 1.0, 0.0]}
        assert cx.judge_instance(spec, arr, truth, worse)[0] == cm.BEATEN
        broken = {"status": cm.OPTIMAL, "objval": -16 * s, "x": [2.0, 0.0, 2.0, 0.0]}
        assert cx.judge_instance(spec, arr, truth, broken)[0] == cm.BADPOINT
        assert cx.judge_instance(spec, arr, truth, {"status": cm.INFEASIBLE})[0] == cm.VERDICT
        assert math.isclose(cx.instance_objective(arr, point), -14 * s, rel_tol=1e-15)


def test_split_equations_keep_the_models_points_and_its_oracle():
    """Each equation of gen_large_cancel's model is two rows whose sides
    meet (the same points), and the oracle over the equations as drawn
    agrees with H's on the same seed; the seeds reach both verdicts."""
    kinds = set()
    for seed in range(30):
        split, joined = cx.gen_split_cancel(seed), cm.gen_large_cancel(seed)
        assert not any(s == "=" for _, s, _ in split.rows)
        equations = [r for r in joined.rows if r[1] == "="]
        assert len(split.rows) == len(joined.rows) + len(equations)
        for coefs, _, b in equations:
            sides = [(s, v) if c == coefs else ({">": "<", "<": ">"}[s], -v)
                     for c, s, v in split.rows if c in (coefs, {j: -a for j, a in coefs.items()})]
            assert sorted(sides) == [("<", b), (">", b)]
        t, h = cx.split_cancel_oracle(split), cm.large_dual_oracle(joined)
        assert (t.kind, t.value) == (h.kind, h.value)
        kinds.add(t.kind)
    assert kinds == {"optimal", "unbounded"}


def test_split_chains_and_their_oracle():
    """Every form of the chain's equations is drawn, none as one == row;
    the chain with its equations as rows is unbounded exactly where the
    oracle says so, along the chain's ray (checked by hand below), and the
    lazy models are the same models with the equations moved to the
    callback (the same verdict)."""
    forms, kinds = set(), set()
    for seed in range(36):
        split, lazy = cx.gen_split_chain(seed), cx.gen_lazy_chain(seed)
        assert not any(s == "=" for _, s, _ in split.rows)
        assert lazy.lazy and not any(len(c) == 2 and all(j >= 2 for j in c) for c, _, _ in lazy.rows)
        forms.update(split.data["kind"].split()[1].split("+"))
        t, u = cx.split_chain_oracle(split), cx.split_chain_oracle(lazy)
        kinds.add(t.kind)
        if t.kind == "unbounded":
            assert u.kind == "unbounded" and cm.exact_ray(split.cols, split.rows, split.obj, split.sense, t.ray)
        if t.kind == "optimal":
            assert (u.kind, u.value) == (t.kind, t.value)
        assert (t.kind == "unbounded") == split.data["kind"].startswith(("open", "backcapped"))
    assert forms == set(cx.SPLIT_FORMS) and {"optimal", "unbounded", "unknown"} <= kinds


def test_a_split_chain_by_hand():
    """min (c + 1e-8) x - c y over free x = y (two rows) and x + x0 <= 100,
    x0 in [0, 1]: the chain falls 1e-8 a unit as x -> -inf: unbounded;
    with the cap x + x0 >= -100 instead it stops at x = -101:
    -101e-8 + ... by hand."""
    c = 754.492
    cols = [[0.0, 1.0, "C"], [-INF, INF, "C"], [-INF, INF, "C"]]
    eq = [({1: 1.0, 2: -1.0}, ">", 0.0), ({1: 1.0, 2: -1.0}, "<", 0.0)]
    obj = {1: c + 1e-8, 2: -c}
    t = cm.dropped_entries_oracle(Problem(cols, eq + [({1: 1.0, 0: 1.0}, "<", 100.0)], obj, MIN))
    assert t.kind == "unbounded"
    t = cm.dropped_entries_oracle(Problem(cols, eq + [({1: 1.0, 0: 1.0}, ">", -100.0)], obj, MIN))
    rest = Fraction(c + 1e-8) - Fraction(c)
    assert t.kind == "optimal" and t.value == pytest.approx(float(-101 * rest), rel=1e-9)


def test_int_rows_large_oracle_and_judge_by_hand():
    """max n + b, n integer in [0, U], b binary, n <= U - 1: U at n = U - 1.
    A point that breaks the row by a unit is wrong at any size, an OPTIMAL
    within the default MIPGap is not, and one beyond it is."""
    U = 1e7
    prob = Problem([[0.0, U, "I"], [0.0, 1.0, "B"]], [({0: 1.0}, "<", U - 1)], {0: 1.0, 1: 1.0}, MAX)
    prob.data = dict(kind="cap")
    t = cm.dropped_entries_oracle(prob)
    assert (t.kind, t.value) == ("optimal", U)
    judge = lambda x: cx.judge_int_rows_large(prob, t, {"status": cm.OPTIMAL, "objval": x[0] + x[1], "x": x})
    assert judge([U, 1.0])[0] == cm.BADPOINT
    assert judge([U - 1, 1.0]) is None
    assert judge([U - 2, 1.0]) is None                   # 1e-7 of the optimum
    assert judge([0.999 * U, 1.0])[0] == cm.BEATEN      # 1e-3 of it
    for seed in range(12):
        p = cx.gen_int_rows_large(seed)
        assert all(1e6 <= ub <= 1e8 for _, ub, t in p.cols if t == "I")
        assert cm.dropped_entries_oracle(p).kind == "optimal"


def unit_apart_brute_force(prob):
    """The optimum over every integer point of the box (None: no point)."""
    ints = [j for j, c in enumerate(prob.cols) if c[2] in cm.INTEGRAL]
    best = None
    for vals in itertools.product(*(range(int(prob.cols[j][0]), int(prob.cols[j][1]) + 1) for j in ints)):
        p = [0.0] * len(prob.cols)
        for j, v in zip(ints, vals):
            p[j] = float(v)
        if any(cm.row_violation(c, s, b, p) > 0 for c, s, b in prob.rows):
            continue
        # the continuous column at its better bound
        for j, (lb, ub, t) in enumerate(prob.cols):
            if t == "C":
                p[j] = ub if prob.sense * prob.obj.get(j, 0.0) < 0 else lb
        val = cm.objective(prob, p)
        best = val if best is None or prob.sense * val < prob.sense * best else best
    return best


@pytest.mark.parametrize("rows, kind", [
    # x0 + x1 >= 11 and <= 10: the sides cross
    ([({0: 1.0, 1: 1.0}, ">", 11.0), ({0: 1.0, 1: 1.0}, "<", 10.0)], "infeasible"),
    # 3 s >= 31 and 2 s <= 21: s in [10.33, 10.5], no integer
    ([({0: 3.0, 1: 3.0}, ">", 31.0), ({0: 2.0, 1: 2.0}, "<", 21.0)], "infeasible"),
    # 7 s >= 70 and s <= 11, x1 held at 6..7 by 5 x1 in [30, 35]
    ([({0: 7.0, 1: 7.0}, ">", 70.0), ({0: 1.0, 1: 1.0}, "<", 11.0), ({1: 5.0}, ">", 30.0), ({1: 5.0}, "<", 35.0)],
     "optimal"),
    # s <= 10 and s >= 10 with x0 <= 3 (4 x0 <= 13): x1 >= 7
    ([({0: 1.0, 1: 1.0}, "<", 10.0), ({0: 1.0, 1: 1.0}, ">", 10.0), ({0: 4.0}, "<", 13.0)], "optimal"),
])
@pytest.mark.parametrize("sense", [MIN, MAX])
def test_unit_apart_oracle_against_every_point(rows, kind, sense):
    """Small models of gen_unit_apart's shape (x0 in [-3, 12], x1 in [0, 12],
    a binary and a continuous column in no row): the oracle's verdict and
    optimum are those of every integer point."""
    prob = Problem([[-3.0, 12.0, "I"], [0.0, 12.0, "I"], [0.0, 1.0, "B"], [0.0, 10.0, "C"]], rows,
                   {0: -5.0, 1: 3.0, 2: 1.0, 3: -2.0}, sense)
    t = cx.unit_apart_oracle(prob)
    best = unit_apart_brute_force(prob)
    assert t.kind == kind and (best is None) == (kind == "infeasible")
    if best is not None:
        assert t.value == best
        assert not cm.violations(prob, t.point, tol=1e-12)


def test_unit_apart_models_and_judge():
    """The generated sums lie at 1e3..1e9; "apart" and "between" models have
    no point (the rounded sides cross), most controls one; the judge calls
    a point a unit off a row wrong whatever the status, and an honest
    status or INFEASIBLE right on a model without points."""
    kinds = collections.Counter()
    for seed in range(24):
        p = cx.gen_unit_apart(seed)
        assert 1e3 / 2 <= abs(p.data["S"]) <= 2e9
        t = cx.unit_apart_oracle(p)
        kinds[p.data["kind"], t.kind] += 1
        if p.data["kind"] != "control":
            assert t.kind == "infeasible", seed
            assert cx.judge_unit_apart(p, t, {"status": cm.INFEASIBLE}) is None
            assert cx.judge_unit_apart(p, t, {"status": 12}) is None   # NUMERIC: honest
        elif t.kind == "optimal":
            assert cx.judge_unit_apart(p, t, {"status": cm.OPTIMAL, "objval": t.value, "x": t.point}) is None
    assert kinds["control", "optimal"] >= 4
    prob = Problem([[0.0, 3e7, "I"], [0.0, 3e7, "I"]], [({0: 1.0, 1: 1.0}, ">", 38241274.0),
                                                         ({0: 1.0, 1: 1.0}, "<", 38241273.0)], {0: 1.0, 1: 1.0}, MAX)
    prob.data = dict(kind="apart")
    t = cx.unit_apart_oracle(prob)
    for status in (cm.OPTIMAL, 13):    # OPTIMAL, SUBOPTIMAL
        res = {"status": status, "objval": 38241274.0, "x": [8241274.0, 3e7]}
        assert cx.judge_unit_apart(prob, t, res)[0] == cm.BADPOINT
