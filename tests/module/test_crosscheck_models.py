"""Seeded random models of the classes that have been answered wrongly,
solved on the default route (HiGHS) and on SCIP's, against oracles that
do not use SCIP (crosscheck_models.py):

- SOS1 / SOS2 and semi-continuous / semi-integer columns without a finite
  bound: every pattern of the discrete choices is an LP or MILP solved by
  scipy, an unbounded answer carries a checked ray;
- MILPs over free columns whose callback adds each lazy row once: the
  answer must meet every lazy row;
- far bounds: the same models bounded at 1e12 and 1e14 are solved right
  (and never called UNBOUNDED), bounds and right-hand sides from 1e15 up
  to 1e20 are refused, and from 1e20 on they mean no bound: the models
  bounded at 1e20 and 1e30 are answered as the models without bounds;
- several objectives by priority: each level against its own optimum
  under the earlier levels kept within their tolerances;
- at the edges of the open columns: SOS1 over free columns with integer
  partners, piecewise-linear objective terms over free columns (every
  choice of segments an LP/MILP), lazy rows that leave no point (the
  answer is INFEASIBLE, and no reported solution breaks a lazy row), and
  these with the other classes at bounds of 1e10 to 9.9e14.
- costs below the engines' dual tolerances: chains of free columns whose
  costs come to 1e-10..1e-7 a unit beside rows with duals of 1e3..1e6
  (oracle in exact arithmetic: the optimum certified by its duals, an
  unbounded verdict by a ray), the same chains with costs of 1e3..3e7
  that cancel to about 1e-8 a unit, far integer columns at costs below 1e-6,
  and small MIPs whose every cost is times 1e-10..1e-7 (judged in the
  units of the costs as drawn);
- piecewise-linear objective terms and several objectives with their
  costs times 1e-10..1e-4, judged in the units of the models as drawn.

The answer of each model is judged (crosscheck_models.judge and
judge_multiobj); TIME_LIMIT and models the oracle cannot settle are
counted, not judged.  Knobs (the same as test_units_enumerated.py's):
TAVRIX_CROSSCHECK_MODELS sets how many models each test solves (its own
default otherwise), TAVRIX_CROSSCHECK_FIRST the first seed (0), so that a
long run can be split over processes, and TAVRIX_CROSSCHECK_TIMELIMIT the
time limit of each solve (10 s)."""
import collections
import dataclasses
import math
import os
from fractions import Fraction

import pytest

import crosscheck_models as cm
import tavrixpy as tx
from tavrixpy import XRV

MODELS = os.environ.get("TAVRIX_CROSSCHECK_MODELS")
FIRST = int(os.environ.get("TAVRIX_CROSSCHECK_FIRST", "0"))
TIME_LIMIT = float(os.environ.get("TAVRIX_CROSSCHECK_TIMELIMIT", "10"))

GENERATORS = {"semi": cm.gen_semi, "sos": cm.gen_sos, "lazy": cm.gen_lazy}


def seeds(default):
    count = int(MODELS) if MODELS is not None else default
    return range(FIRST, FIRST + count)


def check_class(env, label, models, oracle, judge, route, extra=None):
    """Solves each (seed, prob) of `models` on `route`, judges the answer
    against the oracle's; fails listing every wrong answer."""
    statuses, truths, wrong, unjudged = collections.Counter(), collections.Counter(), [], []
    names = cm.status_names()
    results = []
    for seed, prob in models:
        truth = oracle(prob)
        res = cm.solve_problem(tx, env, prob, TIME_LIMIT, route=route)
        st = res["status"]
        statuses[names.get(st, st)] += 1
        truths[truth.kind] += 1
        verdict = judge(prob, truth, res)
        if verdict is None and extra is not None:
            verdict = extra(prob, truth, res)
        if verdict is not None and verdict[0] != cm.UNCONFIRMED:
            wrong.append((seed, route, verdict))
        elif verdict is not None:
            unjudged.append((seed, verdict[1]))
        elif truth.kind == "unknown" or st not in (cm.OPTIMAL, cm.INFEASIBLE, cm.INF_OR_UNBD, cm.UNBOUNDED, "error"):
            unjudged.append((seed, f"{names.get(st, st)}; oracle {truth.kind} {truth.note}"))
        results.append((seed, prob, truth, res))
    print(f"\n{label}, route {route}: {len(results)} models, statuses {dict(statuses)}, "
          f"oracle {dict(truths)}, not judged {len(unjudged)}, wrong {len(wrong)}")
    for seed, text in unjudged:
        print(f"  not judged: seed {seed}: {text}")
    for seed, r, (kind, text) in wrong:
        print(f"  seed {seed}, route {r}: {kind}: {text}")
    assert not wrong, wrong
    return results


# ---------------------------------------------------------------------------
# SOS and semi-continuous columns without a finite bound

@pytest.mark.parametrize("route", ["default", "lazy"])
@pytest.mark.parametrize("kind", ["semi", "sos"])
def test_patterns_over_open_columns(env, kind, route):
    gen = GENERATORS[kind]
    results = check_class(env, kind, [(s, gen(s)) for s in seeds(60)], cm.linear_oracle, cm.judge, route)
    # The seeds reach every verdict (a narrower run may not).
    if MODELS is None:
        assert {r["status"] for _, _, _, r in results} >= {XRV.OPTIMAL, XRV.INFEASIBLE, XRV.UNBOUNDED}


# ---------------------------------------------------------------------------
# Lazy rows added once each by the callback

def test_lazy_rows_added_once_hold_at_the_answer(env):
    # solve_problem's callback adds a lazy row at the first solution that
    # breaks it and never again; judge() fails an OPTIMAL answer whose
    # point breaks any lazy row (and names the rows added).
    results = check_class(env, "lazy rows", [(s, cm.gen_lazy(s)) for s in seeds(80)], cm.linear_oracle,
                          cm.judge, "default")
    if MODELS is None:
        # The lazy rows decide answers: optima that needed rows added.
        assert sum(1 for _, _, _, r in results if r["status"] == XRV.OPTIMAL and r["added"]) >= 10


# ---------------------------------------------------------------------------
# Far bounds: solved up to 1e14, refused from 1e15, none from 1e20

def never_unbounded(prob, truth, res):
    if res["status"] == cm.UNBOUNDED:
        return cm.VERDICT, "UNBOUNDED for a model whose every column has a finite bound"
    if res["status"] == "error":
        return "error", f"refused: {res['error']}"
    return None


@pytest.mark.parametrize("route", ["default", "scip"])
@pytest.mark.parametrize("big", [1e12, 1e14])
def test_bounded_far_out(env, big, route):
    # Each generator in turn (the lazy models go to SCIP on either route).
    kinds = list(GENERATORS)
    models = [(s, cm.with_bounds(GENERATORS[kinds[s % 3]](s), big)) for s in seeds(45)]
    check_class(env, f"bounded at {big:g}", models, cm.linear_oracle, cm.judge, route, never_unbounded)


def huge_bound(prob, value):
    """The first column's bound on value's side set to value (the other
    kept below it)."""
    cols = [list(c) for c in prob.cols]
    lb, ub, t = cols[0]
    if value > 0:
        cols[0] = [min(lb, 0.0), value, t]
    else:
        cols[0] = [value, max(ub, 0.0), t]
    return dataclasses.replace(prob, cols=cols)


def huge_rhs(prob, value):
    """A row x_0 <= value (>= for a negative value) added."""
    return dataclasses.replace(prob, rows=prob.rows + [({0: 1.0}, "<" if value > 0 else ">", value)])


@pytest.mark.parametrize("route", ["default", "scip"])
@pytest.mark.parametrize("big", [1e20, 1e30])
def test_bounds_from_1e20_mean_none(env, big, route):
    # The oracle solves the model with those bounds infinite.
    kinds = list(GENERATORS)
    models = [(s, cm.with_bounds(GENERATORS[kinds[s % 3]](s), big)) for s in seeds(30)]

    def open_oracle(prob):
        inf = float("inf")
        cols = [[-inf if lb <= -1e20 else lb, inf if ub >= 1e20 else ub, t] for lb, ub, t in prob.cols]
        return cm.linear_oracle(dataclasses.replace(prob, cols=cols))
    results = check_class(env, f"bounded at {big:g}", models, open_oracle, cm.judge, route)
    assert all(r["status"] != "error" for _, _, _, r in results)


@pytest.mark.parametrize("route", cm.ROUTES)
@pytest.mark.parametrize("where, value", [
    ("bound", 1e15), ("bound", -1e15), ("bound", 2.5e17), ("bound", -9.99e19), ("rhs", 1e15),
    ("rhs", -3e16), ("rhs", 9.99e19), ("all bounds", 1e15),
])
def test_huge_values_refused(env, where, value, route):
    for seed in range(FIRST, FIRST + 3):
        for kind, gen in GENERATORS.items():
            prob = gen(seed)
            prob = huge_bound(prob, value) if where == "bound" else huge_rhs(prob, value) if where == "rhs" \
                else cm.with_bounds(prob, value)
            res = cm.solve_problem(tx, env, prob, TIME_LIMIT, route=route)
            assert res["status"] == "error", (seed, kind, res["status"])
            assert res["errno"] == XRV.ERROR_NUMERIC, (seed, kind, res["error"])
            assert "cannot be solved reliably" in res["error"] and f"{value:g}" in res["error"], res["error"]


def test_just_below_the_limit_is_solved(env):
    # 9.9e14 is a number like any other: x <= 9.9e14 with max x is solved
    # at the bound.
    prob = cm.Problem([[0.0, 9.9e14, "C"], [-1.0, 1.0, "I"]], [({0: 1.0, 1: 1.0}, ">", 1.0)], {0: 1.0, 1: 1.0}, cm.MAX)
    for route in cm.ROUTES:
        res = cm.solve_problem(tx, env, prob, TIME_LIMIT, route=route)
        assert res["status"] == XRV.OPTIMAL, route
        assert res["objval"] == pytest.approx(9.9e14 + 1, rel=1e-12), route


# ---------------------------------------------------------------------------
# Several objectives, level by level

@pytest.mark.parametrize("route, count", [("default", 100), ("lazy", 40), ("scip", 20)])
def test_multiobjective_levels(env, route, count):
    results = check_class(env, "several objectives", [(s, cm.gen_multiobj(s)) for s in seeds(count)],
                          cm.multiobj_oracle, cm.judge_multiobj, route)
    if MODELS is None:
        # Later levels really move: an earlier objective ends off its
        # level's optimum (within its tolerance) in some models.
        moved = 0
        for _, prob, truth, res in results:
            if truth.kind == "optimal" and res["status"] == XRV.OPTIMAL:
                for members, _, zs in truth.levels[:-1]:
                    moved += any(abs(res["objn"][i] - zs[i][0]) > 0.1 for i in members)
        assert moved >= 3


# ---------------------------------------------------------------------------
# At the edges of the open columns

EDGES = {"sos partners": (cm.gen_sos_partners, cm.linear_oracle), "pwl objective": (cm.gen_pwlobj, cm.pwl_oracle)}


def judge_points(prob, truth, res):
    return cm.judge(prob, truth, res) or cm.solutions_meet_model(prob, truth, res)


@pytest.mark.parametrize("route", ["default", "lazy"])
@pytest.mark.parametrize("kind", list(EDGES))
def test_edge_classes_over_open_columns(env, kind, route):
    gen, oracle = EDGES[kind]
    results = check_class(env, kind, [(s, gen(s)) for s in seeds(25)], oracle, judge_points, route)
    if MODELS is None:
        assert {r["status"] for _, _, _, r in results} >= {XRV.OPTIMAL, XRV.UNBOUNDED}


@pytest.mark.parametrize("route", ["default", "lazy"])
def test_lazy_rows_that_leave_no_point_make_it_infeasible(env, route):
    results = check_class(env, "lazy rows leaving no point", [(s, cm.gen_lazy_empty(s)) for s in seeds(20)],
                          cm.linear_oracle, judge_points, route)
    assert all(t.kind == "infeasible" for _, _, t, _ in results)
    assert [seed for seed, _, _, r in results if r["status"] != XRV.INFEASIBLE] == []


FAR_KINDS = [("semi", cm.gen_semi, cm.linear_oracle), ("sos", cm.gen_sos, cm.linear_oracle),
             ("lazy", cm.gen_lazy, cm.linear_oracle), ("sos partners", cm.gen_sos_partners, cm.linear_oracle),
             ("pwl objective", cm.gen_pwlobj, cm.pwl_oracle), ("lazy empty", cm.gen_lazy_empty, cm.linear_oracle)]


@pytest.mark.parametrize("big", [1e10, 3.7e11, 2e13, 9.9e14])
def test_edge_classes_bounded_from_1e10_to_1e15(env, big):
    for kind, gen, oracle in FAR_KINDS:
        models = [(s, cm.with_bounds(gen(s), big)) for s in seeds(4)]
        for route in ("default", "lazy"):
            check_class(env, f"{kind} bounded at {big:g}", models, oracle,
                        lambda p, t, r: never_unbounded(p, t, r) or judge_points(p, t, r), route)


# Pure-integer QCPs against the enumeration of every integer point; with a
# far column (its optimum near 1e10 to 9.9e14) as well

@pytest.mark.parametrize("route", ["default", "lazy"])
def test_integer_qcps_by_enumeration(env, route):
    results = check_class(env, "integer QCPs", [(s, cm.gen_int_qcp(s)) for s in seeds(60)], cm.int_qcp_oracle,
                          cm.judge, route)
    if MODELS is None:
        assert {r["status"] for _, _, _, r in results} >= {XRV.OPTIMAL, XRV.INFEASIBLE}


@pytest.mark.parametrize("big", [1e10, 3.7e12, 9.9e14])
def test_integer_qcps_with_a_far_column(env, big):
    check_class(env, f"integer QCPs, a column up to {big:g}", [(s, cm.gen_int_qcp(s, big)) for s in seeds(20)],
                cm.int_qcp_oracle, cm.judge, "default", never_unbounded)


# ---------------------------------------------------------------------------
# Several objectives whose last level pushes a column to a far bound

@pytest.mark.parametrize("big", [5.5e10, 2e13])
def test_multiobjective_levels_with_a_far_column(env, big):
    results = check_class(env, f"several objectives, a column up to {big:g}",
                          [(s, cm.gen_multiobj_far(s, big)) for s in seeds(30)], cm.multiobj_far_oracle,
                          cm.judge_multiobj, "default")
    if MODELS is None:
        assert sum(1 for _, _, _, r in results if r["status"] == XRV.OPTIMAL) >= 20


# ---------------------------------------------------------------------------
# Equalities over free integers without an integer point: never UNBOUNDED

@pytest.mark.parametrize("route", cm.ROUTES)
def test_equalities_without_integer_points(env, route):
    results = check_class(env, "parity", [(s, cm.gen_parity(s)) for s in seeds(30)], cm.parity_oracle, cm.judge,
                          route)
    if MODELS is None:
        assert {r["status"] for _, _, _, r in results} & {XRV.INFEASIBLE, XRV.INF_OR_UNBD}
        assert XRV.UNBOUNDED in {r["status"] for _, _, _, r in results}


# ---------------------------------------------------------------------------
# The oracles of the far classes against answers checked by hand

def bigm_model(extra):
    """max x, x <= 5 + y, x <= 7, 1e6 y <= w, y integer, w open, with an
    element on w: the optimum is 7 at y = 2, w = 2e6 (boxes narrower than
    1e6 see 5)."""
    INF = cm.INF
    cols = [[0.0, INF, "C"], [0.0, INF, "I"], [0.0, INF, "C"], [0.0, INF, "C"]]
    rows = [({0: 1.0, 1: -1.0}, "<", 5.0), ({0: 1.0}, "<", 7.0), ({1: 1e6, 2: -1.0}, "<", 0.0)]
    prob = cm.Problem(cols, rows, {0: 1.0}, cm.MAX)
    prob.data = dict(kind=extra, quadbox=[], bilinear=[], scale={2: 1e6})
    if extra == "sos":
        prob.sos = [(1, [2, 3], [1.0, 2.0])]
    elif extra == "max":
        prob.cols[3] = [-INF, INF, "C"]
        prob.gencons = [("max", 3, [2], 0.0)]
    elif extra == "quad":
        prob.cols[3] = [-INF, INF, "C"]
        prob.qrows = [({(3, 3): 1.0}, {}, "<", 4.0)]
        prob.data["quadbox"] = [(3, 2.0)]
    elif extra == "bilinear":
        # x <= 5 + t, t in [0, 2], 1e6 t - t w <= 0: t > 0 only where w >= 1e6
        prob.cols[1] = [0.0, 2.0, "C"]
        prob.rows = [({0: 1.0, 1: -1.0}, "<", 5.0)]
        prob.qrows = [({(1, 2): -1.0}, {1: 1e6}, "<", 0.0)]
        prob.data["bilinear"] = [(1, 2, 1e6)]
    return prob


def pwl_model(xs, ys, constraint):
    """max f(w) over w >= 0, as an objective term or as y = f(w)."""
    if constraint:
        return cm.Problem([[0.0, cm.INF, "C"], [-cm.INF, cm.INF, "C"]], [], {1: 1.0}, cm.MAX,
                          gencons=[("pwl", 0, 1, xs, ys)])
    return cm.Problem([[0.0, cm.INF, "C"]], [], {}, cm.MAX, pwl={0: (xs, ys)})


def pwl_cost_past_end(sense):
    """6.69e-9 w - y, y = f(w) through (1.495e8, -4), (2.99e8, -3), w <= 149499999."""
    return cm.Problem([[-cm.INF, cm.INF, "C"], [-cm.INF, cm.INF, "C"]], [({0: 1.0}, "<", 149499999.0)],
                      {0: 6.69e-9, 1: -1.0}, sense, gencons=[("pwl", 0, 1, [1.495e8, 2.99e8], [-4.0, -3.0])])


def func_model(g, U, row=None, concave=False):
    """max z, z = f(x) (g, None for none), x in [0, U], z free; with row
    (V, b): y = max(x, 0), z <= V y + b."""
    INF = cm.INF
    cols = [[0.0, U, "C"], [-INF, INF, "C"]]
    rows, gencons = [], [g] if g else []
    if row:
        cols.append([-INF, INF, "C"])
        gencons.append(("max", 2, [0], 0.0))
        rows.append(({1: 1.0, 2: -row[0]}, "<", row[1]))
    prob = cm.Problem(cols, rows, {1: 1.0}, cm.MAX, qobj={(0, 0): -1e-9} if concave else {}, gencons=gencons)
    prob.data = dict(kind="fixture", row=row, up=True)
    return prob


def qp_3col(M):
    """min x0^2 + 4 x0 x1 - 2 x0 x2 + 5 x1^2 + 5 x2^2 + x0 - 2.5 x1 - 2 x2 + 2,
    -2 x2 = 4.290567148874362, x1 >= 1.5, the other bounds +-M: x2 is fixed
    by the row, (x0, x1) where the gradient vanishes: -20.47476860."""
    prob = cm.Problem([[-M, M, "C"], [1.5, M, "C"], [-M, M, "C"]], [({2: -2.0}, "=", 4.290567148874362)],
                      {0: 1.0, 1: -2.5, 2: -2.0}, cm.MIN, objcon=2.0,
                      qobj={(0, 0): 1.0, (0, 1): 4.0, (0, 2): -2.0, (1, 1): 5.0, (2, 2): 5.0})
    prob.data = dict(kind="qp", M=M)
    return prob


def miqp_lazy(U):
    """A non-convex MIQP whose rows 1, 2 and 4 are lazy: -37 at (0, 1, 2, 0, 2)."""
    Q = [[0, 2, -2.5], [0, 4, -1.5], [1, 1, -1.0], [1, 2, -0.5], [1, 3, -0.5], [1, 4, -2.5], [2, 0, -2.5],
         [2, 1, -0.5], [2, 2, -3.0], [2, 3, -0.5], [2, 4, -0.5], [3, 1, -0.5], [3, 2, -0.5], [3, 4, -1.5],
         [4, 0, -1.5], [4, 1, -2.5], [4, 2, -0.5], [4, 3, -1.5], [4, 4, -1.0]]
    qobj = {}
    for i, j, v in Q:
        key = (min(i, j), max(i, j))
        qobj[key] = qobj.get(key, 0.0) + v
    rows = [({0: -4.0, 2: -2.0, 3: 3.0, 4: -1.0}, ">", -8.0), ({0: -2.0, 2: 1.0, 3: 2.0}, ">", 2.0),
            ({0: 4.0, 1: 1.0, 2: 4.0, 4: 1.0}, ">", 10.0), ({0: 4.0, 1: 1.0, 2: 4.0, 4: 1.0}, "<", 11.5),
            ({0: 2.0, 1: -1.0, 3: 4.0, 4: 2.0}, "<", 8.0), ({2: 1.0}, ">", 1.3)]
    lazy = [rows[1], rows[2], rows[3], rows[5]]
    prob = cm.Problem([[0.0, 3.0, "I"], [-3.0, U, "I"], [-U, 3.3, "I"], [0.0, 0.0, "C"], [1.7, 5.5, "I"]],
                      [r for r in rows if not any(r is q for q in lazy)], {0: -4.0, 1: 1.0, 2: 2.0, 3: -1.5, 4: -3.0},
                      cm.MIN, qobj=qobj, objcon=-3.0, lazy=lazy, nonconvex=True)
    prob.data = dict(kind="ncmiqp", M=U)
    return prob


@pytest.mark.parametrize("label, prob, oracle, kind, value", [
    ("big-M, SOS1 on the open column", bigm_model("sos"), cm.bigm_oracle, "optimal", 7.0),
    ("big-M, s = max(w, 0)", bigm_model("max"), cm.bigm_oracle, "optimal", 7.0),
    ("big-M, s^2 <= 4", bigm_model("quad"), cm.bigm_oracle, "optimal", 7.0),
    ("big-M, bilinear row", bigm_model("bilinear"), cm.bigm_oracle, "optimal", 7.0),
    ("PWL term rising at 1e6", pwl_model([0, 1e6, 1e6 + 1, 1e6 + 2], [0, 0, 10, 10], False), cm.pwl_oracle,
     "optimal", 10.0),
    ("PWL row rising at 1e6", pwl_model([0, 1e6, 1e6 + 1, 1e6 + 2], [0, 0, 10, 10], True), cm.pwl_oracle,
     "optimal", 10.0),
    ("PWL term, end rising after 1e5", pwl_model([0, 1e5, 1e5 + 1], [0, 0, 1], False), cm.pwl_oracle,
     "unbounded", None),
    ("PWL row, end rising after 1e9", pwl_model([0, 1e9, 1e9 + 1], [0, 0, 1e-3], True), cm.pwl_oracle,
     "unbounded", None),
    # 5 + (6.69e-9 - 1 / 1.495e8) w left of the breakpoints, w <= 149499999
    # and free below: falls without end when minimised
    ("PWL row, cost just past its far end slope, min", pwl_cost_past_end(cm.MIN), cm.pwl_oracle, "unbounded", None),
    ("PWL row, cost just past its far end slope, max", pwl_cost_past_end(cm.MAX), cm.pwl_oracle, "optimal",
     5.000154999998963),
    ("z = 1e9 x + 1", func_model(("poly", 0, 1, [1e9, 1.0]), 10.0), cm.func_large_oracle, "optimal", 1e10 + 1),
    ("z = x^2, x <= 1e5", func_model(("poly", 0, 1, [1.0, 0.0, 0.0]), 1e5), cm.func_large_oracle, "optimal", 1e10),
    ("z = x^10", func_model(("pow", 0, 1, 10.0), 10.0), cm.func_large_oracle, "optimal", 1e10),
    ("z = e^x, x <= 25", func_model(("exp", 0, 1), 25.0), cm.func_large_oracle, "optimal", math.exp(25)),
    ("z = 10^x, x <= 12", func_model(("expa", 0, 1, 10.0), 12.0), cm.func_large_oracle, "optimal", 1e12),
    # x^2 <= 1e6 y + 0 with y = x: the row holds up to x = 1e6
    ("z = x^2 <= 1e6 max(x, 0)", func_model(("poly", 0, 1, [1.0, 0.0, 0.0]), 1e7, (1e6, 0.0)),
     cm.func_large_oracle, "optimal", 1e12),
    ("z <= 1e11 max(x, 0) + 1 - 1e-9 x^2", func_model(None, 10.0, (1e11, 1.0), True), cm.func_large_oracle,
     "optimal", 1e12 + 1 - 1e-7),
    ("convex QP under bounds of 5.21e13", qp_3col(5.21e13), cm.far_qp_oracle, "optimal", -20.474768598),
    ("non-convex MIQP with lazy rows under 4.41e12", miqp_lazy(4.41e12), cm.far_qp_oracle, "optimal", -37.0),
])
def test_far_class_oracles_know_hand_checked_answers(label, prob, oracle, kind, value):
    truth = oracle(prob)
    assert truth.kind == kind, (label, truth)
    if value is not None:
        assert truth.exact and truth.value == pytest.approx(value, rel=1e-9), (label, truth)
    assert not cm.violations(prob, truth.point, tol=1e-9), (label, truth.point)


# ---------------------------------------------------------------------------
# Far data: log z over an operand bounded up to 1e12, convex MIQPs and
# non-convex MIQPs with lazy rows under bounds of 1e10 to 9.9e14 (the other
# kinds of these classes are in test_crosscheck_proofs.py)

def judge_to(objtol):
    return lambda prob, truth, res: cm.judge(prob, truth, res, objtol)


@pytest.mark.parametrize("label, gen, oracle, objtol, count", [
    ("log of an operand bounded far out", lambda s: cm.gen_func_large(s, "log"), cm.func_large_oracle, 1e-5, 15),
    ("convex MIQP, bounds 1e10..9.9e14", lambda s: cm.gen_far_qp(s, "miqp"), cm.far_qp_oracle, 1e-6, 10),
    ("non-convex MIQP, lazy rows, bounds 1e10..9.9e14", lambda s: cm.gen_far_qp(s, "ncmiqp"), cm.far_qp_oracle,
     1e-6, 15),
])
def test_far_classes(env, label, gen, oracle, objtol, count):
    results = check_class(env, label, [(s, gen(s)) for s in seeds(count)], oracle, judge_to(objtol), "default")
    if MODELS is None:
        assert sum(1 for _, _, t, r in results if r["status"] == XRV.OPTIMAL) >= count - 3


# ---------------------------------------------------------------------------
# Costs below the engines' dual tolerances: chains of free columns beside
# rows of large duals (gen_large_dual, oracle in exact arithmetic), far
# integer columns (gen_tiny_int_costs), and MIPs whose every cost is below
# 1e-6 (gen_tiny_mip, judged in the units of the costs as drawn)

def test_large_dual_beside_a_free_column(env):
    # Seeds 8, 11, 16 and 31 are MILPs whose chain's costs, each ordinary,
    # cancel to 4e-10..1e-8 a unit along it, and opening the switch (a
    # farther cap) pays through that rest alone: they were answered OPTIMAL
    # with the switch closed.
    models = [(s, cm.gen_large_dual(s)) for s in seeds(40)]
    results = check_class(env, "large dual beside a free column", models, cm.large_dual_oracle, cm.judge, "default")
    # The oracle certifies every model; the seeds reach both verdicts,
    # MILPs among them.
    assert all(t.kind in ("optimal", "unbounded") and t.exact for _, _, t, _ in results)
    if MODELS is None:
        assert {r["status"] for _, _, _, r in results} >= {XRV.OPTIMAL, XRV.UNBOUNDED}
        assert sum(1 for _, p, _, _ in results if " mip" in p.data["kind"]) >= 8


def test_free_chains_whose_large_costs_cancel(env):
    # Costs of 1e3 to 3e7 a unit that cancel along the chain to 2e-9..5e-8
    # a unit, each cost a few units in the last place of the others: the
    # engines alone answered every unbounded one OPTIMAL (their duals take
    # the rest for zero, and the library's bound took it for rounding).
    # The oracle knows the pair min (1e7 - 1e-8) x - 1e7 z over x = z
    # unbounded.
    pair = cm.Problem([[-cm.INF, cm.INF, "C"]] * 2, [({0: 1.0, 1: -1.0}, "=", 0.0)], {0: 1e7 - 1e-8, 1: -1e7},
                      cm.MIN)
    pair.data = dict(chains=[([0, 1], [Fraction(0)] * 2, [Fraction(1)] * 2)], block_point={})
    assert cm.large_dual_oracle(pair).kind == "unbounded"
    models = [(s, cm.gen_large_cancel(s)) for s in seeds(40)]
    results = check_class(env, "free chains whose large costs cancel", models, cm.large_dual_oracle, cm.judge,
                          "default")
    assert all(t.kind in ("optimal", "unbounded") and t.exact for _, _, t, _ in results)
    if MODELS is None:
        assert sum(1 for _, _, t, _ in results if t.kind == "unbounded") >= 8
        assert sum(1 for _, p, _, _ in results if " mip" in p.data["kind"]) >= 8


def test_tiny_costs_on_far_integer_columns(env):
    results = check_class(env, "tiny costs on far integer columns", [(s, cm.gen_tiny_int_costs(s)) for s in seeds(40)],
                          cm.tiny_int_costs_oracle, cm.judge, "default")
    if MODELS is None:
        # Some optima put a far integer column far out (1e5 or more).
        assert sum(1 for _, p, t, _ in results if t.kind == "optimal" and
                   any(abs(t.point[w]) >= 1e5 for w in p.data["far_int"])) >= 5


def test_mips_whose_every_cost_is_tiny():
    # MIPGapAbs 0: at its default, 1e-10, OPTIMAL may stop a percent short
    # of an optimum of 1e-8.
    env = tx.Env(params={"OutputFlag": 0, "MIPGapAbs": 0.0})
    try:
        results = check_class(env, "every cost below 1e-6", [(s, cm.gen_tiny_mip(s)) for s in seeds(40)],
                              cm.tiny_mip_oracle, cm.judge_tiny_mip, "default")
    finally:
        env.dispose()
    if MODELS is None:
        # Optima of covers, knapsacks and assignments; the random MIPs are
        # mostly infeasible or unbounded.
        assert {p.data["kind"] for _, p, t, r in results if t.kind == "optimal" and r["status"] == XRV.OPTIMAL} \
            >= {"cover", "knapsack", "assignment"}


# ---------------------------------------------------------------------------
# Piecewise-linear objective terms and several objectives with every cost
# times 1e-10..1e-4, judged in the units of the models as drawn; each model
# names its route (default, callback, SCIP)

@pytest.mark.parametrize("label, gen, oracle, judge", [
    ("piecewise-linear terms", cm.gen_pwl_small, cm.pwl_small_oracle, cm.judge_pwl_small),
    ("several objectives", cm.gen_multiobj_small, cm.multiobj_small_oracle, cm.judge_multiobj_small),
])
def test_objectives_at_small_costs(env, label, gen, oracle, judge):
    # Of the first 60 seeds, 21 piecewise-linear models and 16 with several
    # objectives were answered wrongly: the terms' rows and the rows that
    # keep earlier levels held the small costs in the model's units.
    models = [(s, gen(s)) for s in seeds(36)]
    results = []
    for route in cm.ROUTES:
        results += check_class(env, f"{label} at small costs", [(s, p) for s, p in models if p.data["route"] == route],
                               oracle, judge, route)
    if MODELS is None:
        assert sum(1 for _, _, t, r in results if t.kind == "optimal" and r["status"] == XRV.OPTIMAL) >= 28


def hand_large_dual():
    """x - z = 0, x + z >= -2e9, s >= 1, min (1 + 1e-8) x - z + 1e4 s:
    x = z costs 1e-8 a unit, least at x = z = -1e9: 9990."""
    INF = cm.INF
    prob = cm.Problem([[-INF, INF, "C"], [-INF, INF, "C"], [0.0, INF, "C"]],
                      [({0: 1.0, 1: -1.0}, "=", 0.0), ({0: 1.0, 1: 1.0}, ">", -2e9), ({2: 1.0}, ">", 1.0)],
                      {0: 1 + 1e-8, 1: -1.0, 2: 1e4}, cm.MIN)
    prob.data = dict(chains=[([0, 1], [Fraction(0)] * 2, [Fraction(1)] * 2)], block_point={2: Fraction(1)})
    return prob


def hand_far_integers():
    """min -x0 + 1.05e-8 w + 1.84e-8 z, 2.35e7 y <= w, x0 <= 3 y - 1,
    x0 <= 0.5, z = w, w and z integer: y = 1 opens x0 = 0.5 and costs
    2.89e-8 * 2.35e7: 0.17915 (y = 0: 1)."""
    INF = cm.INF
    prob = cm.Problem([[-50.0, INF, "C"], [0.0, INF, "I"], [0.0, 1.0, "I"], [0.0, 8.22e7, "I"]],
                      [({2: 2.35e7, 1: -1.0}, "<", 0.0), ({0: 1.0, 2: -3.0}, "<", -1.0), ({0: 1.0}, "<", 0.5),
                       ({3: 1.0, 1: -1.0}, "=", 0.0)], {0: -1.0, 1: 1.05e-8, 3: 1.84e-8}, cm.MIN)
    prob.data = dict(scale={1: 2.35e7, 3: 8.22e7}, far_int=[1, 3])
    return prob


def hand_tiny_cover():
    """Cover the pairs (0, 1), (1, 2), (2, 3) at costs 3, 5, 4, 2 times
    1e-9: {1, 3} or {0, 2}, 7e-9."""
    base = cm.Problem([[0.0, 1.0, "B"] for _ in range(4)], [({0: 1.0, 1: 1.0}, ">", 1.0),
                      ({1: 1.0, 2: 1.0}, ">", 1.0), ({2: 1.0, 3: 1.0}, ">", 1.0)], {0: 3.0, 1: 5.0, 2: 4.0, 3: 2.0})
    prob = dataclasses.replace(base, obj={j: c * 1e-9 for j, c in base.obj.items()})
    prob.data = dict(kind="cover", base=base, points=None, factor=1e-9)
    return prob


@pytest.mark.parametrize("label, prob, oracle, value", [
    ("chain beside a large dual", hand_large_dual(), cm.large_dual_oracle, 9990.0),
    ("far integer columns tied", hand_far_integers(), cm.tiny_int_costs_oracle, 0.17915),
    ("set cover at costs of 1e-9", hand_tiny_cover(), cm.tiny_mip_oracle, 7e-9),
])
def test_tiny_cost_oracles_know_hand_checked_answers(env, label, prob, oracle, value):
    truth = oracle(prob)
    assert truth.kind == "optimal" and truth.exact, (label, truth)
    assert truth.value == pytest.approx(value, rel=1e-9), (label, truth)
    assert not cm.violations(prob, truth.point, tol=1e-9), (label, truth.point)
    # and the library's answer meets it
    res = cm.solve_problem(tx, env, prob, TIME_LIMIT)
    assert res["status"] == XRV.OPTIMAL and res["objval"] == pytest.approx(value, rel=1e-9), (label, res)
