"""Seeded random models whose optimum lies where a narrower box, a far
bound or a large coefficient hides it, solved on the default route (and
SCIP's lazy route for the piecewise-linear ones), against oracles that do
not use SCIP (crosscheck_models.py):

- open columns behind big-M coefficients: a column without an upper bound
  must reach K (1e4 to 1e7) for a switch to lift the objective, with an
  SOS1 over the open columns, s = max(w, ...), a quadratic row on another
  column or a continuous bilinear row (gen_bigm, bigm_oracle);
- piecewise-linear objective terms and constraints whose breakpoints lie
  from 1e4 to 2e9 (gen_pwl_far, pwl_oracle);
- function constraints z = f(x) over a bounded x with results from 1e6 to
  1e14, z free: never UNBOUNDED (gen_func_large, func_large_oracle);
- strictly convex QPs whose bounds are +-M, M from 1e10 to 9.9e14,
  optimum at a point of size below 100 (gen_far_qp, far_qp_oracle);
- the hand-checked models of these kinds (test_crosscheck_models.py's
  fixtures), solved.

The knobs are test_crosscheck_models.py's (TAVRIX_CROSSCHECK_MODELS,
TAVRIX_CROSSCHECK_FIRST, TAVRIX_CROSSCHECK_TIMELIMIT)."""
import pytest

import crosscheck_models as cm
import tavrixpy as tx
from tavrixpy import XRV
from test_crosscheck_models import (MODELS, TIME_LIMIT, bigm_model, check_class, func_model, judge_to,
                                    miqp_lazy, pwl_model, qp_3col, seeds)


@pytest.mark.parametrize("kind", cm.BIGM_KINDS)
def test_open_columns_behind_big_m(env, kind):
    results = check_class(env, f"big-M switches, {kind}", [(s, cm.gen_bigm(s, kind)) for s in seeds(24)],
                          cm.bigm_oracle, cm.judge, "default")
    if MODELS is None:
        # Some optima open a switch: an open column at 1e4 or more.
        opened = [s for s, p, t, _ in results if t.kind == "optimal" and
                  any(abs(t.point[w]) >= 1e4 for w in p.data["scale"])]
        assert len(opened) >= 3, opened


@pytest.mark.parametrize("route", ["default", "lazy"])
def test_piecewise_linear_with_far_breakpoints(env, route):
    results = check_class(env, "PWL, breakpoints 1e4..2e9", [(s, cm.gen_pwl_far(s)) for s in seeds(30)],
                          cm.pwl_oracle, cm.judge, route)
    if MODELS is None:
        assert {t.kind for _, _, t, _ in results} >= {"optimal", "unbounded"}


@pytest.mark.parametrize("kind", [k for k in cm.FUNC_KINDS if k != "log"])
def test_large_results_of_bounded_operands(env, kind):
    check_class(env, f"z = f(x) large, {kind}", [(s, cm.gen_func_large(s, kind)) for s in seeds(10)],
                cm.func_large_oracle, judge_to(1e-5), "default")


def test_convex_qps_under_far_bounds(env):
    check_class(env, "convex QP, bounds 1e10..9.9e14", [(s, cm.gen_far_qp(s, "qp")) for s in seeds(20)],
                cm.far_qp_oracle, cm.judge, "default")


@pytest.mark.parametrize("label, prob, value", [
    ("big-M, SOS1 on the open column", bigm_model("sos"), 7.0),
    ("big-M, s = max(w, 0)", bigm_model("max"), 7.0),
    ("big-M, s^2 <= 4", bigm_model("quad"), 7.0),
    ("big-M, bilinear row", bigm_model("bilinear"), 7.0),
    ("PWL term rising at 1e6", pwl_model([0, 1e6, 1e6 + 1, 1e6 + 2], [0, 0, 10, 10], False), 10.0),
    ("PWL row rising at 1e6", pwl_model([0, 1e6, 1e6 + 1, 1e6 + 2], [0, 0, 10, 10], True), 10.0),
    ("PWL term, end rising after 1e5", pwl_model([0, 1e5, 1e5 + 1], [0, 0, 1], False), None),
    ("z = 1e9 x + 1", func_model(("poly", 0, 1, [1e9, 1.0]), 10.0), 1e10 + 1),
    ("z = x^10", func_model(("pow", 0, 1, 10.0), 10.0), 1e10),
    ("z = 10^x, x <= 12", func_model(("expa", 0, 1, 10.0), 12.0), 1e12),
    ("z <= 1e11 max(x, 0) + 1 - 1e-9 x^2", func_model(None, 10.0, (1e11, 1.0), True), 1e12 + 1 - 1e-7),
    ("convex QP under bounds of 5.21e13", qp_3col(5.21e13), -20.474768598),
    ("non-convex MIQP with lazy rows under 4.41e12", miqp_lazy(4.41e12), -37.0),
])
def test_hand_checked_far_models(env, label, prob, value):
    res = cm.solve_problem(tx, env, prob, TIME_LIMIT)
    if value is None:
        assert res["status"] == XRV.UNBOUNDED, (label, res)
        return
    assert res["status"] == XRV.OPTIMAL, (label, res)
    assert res["objval"] == pytest.approx(value, rel=1e-6), (label, res)
    assert not cm.violations(prob, res["x"]), (label, res["x"])
