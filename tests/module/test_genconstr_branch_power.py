"""TAN keeps x on its documented branch, and POW refuses exponents whose
sensitivity the tolerances cannot hold.

TAN: x stays on the branch (k pi - pi/2, k pi + pi/2), 1e-6 inside its
poles, that holds the point of x's own range nearest to 0: in the exact
form (with z free, solved through boxes; with z bounded, directly), in the
approximation HiGHS solves, in a model read back from a file, in the
followers of the single-column check and in the point check.  The expected
points below are derived by hand from that rule.

POW: the exact form takes exponents up to 1000 in magnitude; a larger one
is refused when solved, the same way, with the same kind of text, however
the model came (calls, a model file, a batch request).

The cross-check's random tan models: their oracle agrees with SCIP alone
over the branch written out, and the library's answers with the oracle."""
import math

import pytest

import tavrixpy
from tavrixpy import XRV, TavrixError
from batch_queue import stop_directory_workers, wait_for

INF = XRV.INFINITY
PI2 = math.pi / 2
GAP = 1e-6  # how far inside its poles the branch ends

# x's range and type, a row on x (or None), the sense of "x" as the
# objective, and the optimal x (None: INFEASIBLE).
TAN_CASES = [
    # The range [1, 3] holds the pole pi/2; its point nearest to 0 is 1:
    # x in [1, pi/2 - 1e-6], which x >= 2.2 leaves empty.
    ((1, 3, "C"), (">", 2.2), XRV.MINIMIZE, None),
    ((1, 3, "C"), (">", 2.2), XRV.MAXIMIZE, None),
    ((1, 3, "C"), ("<", 1.2), XRV.MINIMIZE, 1.0),
    ((1, 3, "C"), ("<", 1.2), XRV.MAXIMIZE, 1.2),
    ((1, 3, "C"), None, XRV.MAXIMIZE, PI2 - GAP),
    # Below 0: the point nearest to 0 is -1, on the branch (-pi/2, pi/2).
    ((-3, -1, "C"), None, XRV.MINIMIZE, -PI2 + GAP),
    ((-3, -1, "C"), ("<", -1.4), XRV.MAXIMIZE, -1.4),
    ((-3, -1, "C"), ("<", -1.6), XRV.MAXIMIZE, None),
    # Holding 0 and the pole pi/2.
    ((-1, 2, "C"), None, XRV.MAXIMIZE, PI2 - GAP),
    # From 2: the branch (pi/2, 3 pi/2), whose far pole 3 pi/2 ~ 4.712 lies
    # within [2, 5] but not within [2, 4] (a range without a pole).
    ((2, 5, "C"), None, XRV.MAXIMIZE, 3 * PI2 - GAP),
    ((2, 5, "C"), (">", 4.8), XRV.MINIMIZE, None),
    ((2, 4, "C"), (">", 2.5), XRV.MINIMIZE, 2.5),
    ((2, 4, "C"), (">", 2.5), XRV.MAXIMIZE, 4.0),
    # Without bounds x's range holds 0: a row does not move the branch.
    ((-INF, INF, "C"), (">", 2.2), XRV.MINIMIZE, None),
    ((-INF, 3, "C"), ("<", -1.2), XRV.MAXIMIZE, -1.2),
    # Integers from 2: {2, 3, 4} on (pi/2, 3 pi/2); from 1: only 1 on (-pi/2, pi/2).
    ((2, 5, "I"), None, XRV.MAXIMIZE, 4.0),
    ((1, 5, "I"), None, XRV.MAXIMIZE, 1.0),
    # A semi-continuous column's range holds its 0: (-pi/2, pi/2) leaves 0 only.
    ((2, 4, "S"), None, XRV.MAXIMIZE, 0.0),
]

FORMS = {
    # z free: SCIP over columns without a finite bound (boxes first).
    "exact-free": ((-INF, INF), ""),
    # z bounded: SCIP over the model itself.
    "exact": ((-1e7, 1e7), ""),
    # Pieces solved by HiGHS; FuncMaxVal (1e6) ends them at atan(1e6),
    # within 1e-12 of the branch's end.
    "approximated": ((-1e7, 1e7), "FuncNonlinear=0 FuncPieces=200"),
}


def tan_model(env, xr, row, sense, form):
    m = tavrixpy.Model(env=env)
    lo, hi, vt = xr
    x = m.addVar(lb=lo, ub=hi, vtype={"C": XRV.CONTINUOUS, "I": XRV.INTEGER, "S": XRV.SEMICONT}[vt], name="x")
    zr, options = FORMS[form]
    z = m.addVar(lb=zr[0], ub=zr[1], name="z")
    m.addGenConstrTan(x, z, options=options)
    if row:
        m.addConstr(x >= row[1] if row[0] == ">" else x <= row[1])
    m.setObjective(x + 0.0, sense)
    return m, x, z


def check_tan_answer(m, x, z, want, form):
    if want is None:
        assert m.Status == XRV.INFEASIBLE
        return
    assert m.Status == XRV.OPTIMAL
    assert x.X == pytest.approx(want, abs=1e-6)
    assert m.ObjVal == pytest.approx(want, abs=1e-6)
    if form != "approximated":
        assert z.X == pytest.approx(math.tan(x.X), rel=1e-5, abs=1e-6)


@pytest.mark.parametrize("form", FORMS)
@pytest.mark.parametrize("xr, row, sense, want", TAN_CASES)
def test_tan_keeps_the_documented_branch(env, form, xr, row, sense, want):
    if xr[2] != "C" and form == "exact-free":
        pytest.skip("the integer and semi-continuous cases are covered with z bounded")
    m, x, z = tan_model(env, xr, row, sense, form)
    m.optimize()
    check_tan_answer(m, x, z, want, form)


def test_tan_branch_survives_a_model_file(env, tmp_path):
    # The reproducer's model, written and read back: the branch comes from
    # the bounds the file keeps.
    m, x, z = tan_model(env, (1, 3, "C"), (">", 2.2), XRV.MINIMIZE, "exact-free")
    path = str(tmp_path / "tan.xrv")
    m.write(path)
    r = tavrixpy.read(path, env)
    r.optimize()
    assert r.Status == XRV.INFEASIBLE
    r.getConstrs()[0].RHS = 1.2
    r.getConstrs()[0].Sense = XRV.LESS_EQUAL
    r.ModelSense = XRV.MAXIMIZE
    r.optimize()
    check_tan_answer(r, r.getVarByName("x"), r.getVarByName("z"), 1.2, "exact")


def test_tan_branch_is_not_moved_by_a_constraint_implying_bounds(env):
    # x = max(w1, w2) with w in [2, 3]: x's own range is free, so it keeps
    # to (-pi/2, pi/2), where x >= 2 has no point.
    m = tavrixpy.Model(env=env)
    w = [m.addVar(lb=2, ub=3) for _ in range(2)]
    x = m.addVar(lb=-INF, ub=INF)
    z = m.addVar(lb=-INF, ub=INF)
    m.addGenConstrMax(x, w)
    m.addGenConstrTan(x, z)
    m.setObjective(x + 0.0, XRV.MINIMIZE)
    m.optimize()
    assert m.Status == XRV.INFEASIBLE


@pytest.mark.parametrize("zr", [(-INF, INF), (-100, 100)])
def test_tan_followers_stay_on_the_branch(env, zr):
    # min z over x in [1, 3]: on the branch [1, pi/2 - 1e-6] tan is least
    # at 1; moving x to its bound 3 gives tan(3) = -0.14, a point of another
    # branch, which no check may take for a better one.
    m = tavrixpy.Model(env=env)
    x = m.addVar(lb=1, ub=3)
    z = m.addVar(lb=zr[0], ub=zr[1])
    m.addGenConstrTan(x, z)
    m.setObjective(z + 0.0, XRV.MINIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert x.X == pytest.approx(1.0, abs=1e-6)
    assert m.ObjVal == pytest.approx(math.tan(1.0), rel=1e-6)


def test_tan_start_off_the_branch_is_not_an_answer(env):
    # A start at x = 3, z = tan(3) is a point of another branch: the answer
    # is the branch's own optimum.
    m = tavrixpy.Model(env=env)
    x = m.addVar(lb=1, ub=3)
    z = m.addVar(lb=-100, ub=100)
    m.addGenConstrTan(x, z)
    m.addConstr(x >= 1.4)
    m.setObjective(z + 0.0, XRV.MINIMIZE)
    x.Start, z.Start = 3.0, math.tan(3.0)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert x.X == pytest.approx(1.4, abs=1e-6)
    assert m.ObjVal == pytest.approx(math.tan(1.4), rel=1e-6)


# ---------------------------------------------------------------------------
# Powers

def refusal(a):
    if a == math.floor(a) and abs(a) > 2147483647:
        return ("The model holds a power with the whole exponent %.17g, which SCIP cannot take "
                "(it takes whole exponents up to 2147483647 in magnitude)" % a)
    return ("The model holds a power with the exponent %.17g, whose values SCIP's tolerances cannot hold "
            "(its tolerance of 1e-9 on x moves x^a by a relative 1e-9 |a|; it takes exponents up to 1000 "
            "in magnitude)" % a)


# Exponents refused in the exact form, and accepted ones with the optimum
# of max z = x^a over x in [0, 1] (a > 0: 1 at x = 1) or over [0.999, 1]
# (a < 0: 0.999^a at x = 0.999).
POWERS_REFUSED = [1000.5, -1000.5, 1001, -1001, 1e4, 1e5, 1e8, 2147483647, 2 ** 31, 3e9 + 0.5, -3e9, 1e20]
POWERS_ACCEPTED = [2, 3, 0.5, 7.5, 100, -100.5, 999.5, 1000, -1000]


def power_model(env, a):
    m = tavrixpy.Model(env=env)
    x = m.addVar(lb=0 if a > 0 else 0.999, ub=1, name="x")
    z = m.addVar(lb=-1e9, ub=1e9, name="z")
    m.addGenConstrPow(x, z, a)
    m.setObjective(z + 0.0, XRV.MAXIMIZE)
    return m, x, z


@pytest.mark.parametrize("a", POWERS_REFUSED + POWERS_ACCEPTED)
def test_power_exponents_refused_or_solved(env, tmp_path, a):
    m, x, z = power_model(env, a)
    path = str(tmp_path / "power.xrv")
    m.write(path)
    for model in (m, tavrixpy.read(path, env)):
        if a in POWERS_REFUSED:
            with pytest.raises(TavrixError) as e:
                model.optimize()
            assert (e.value.errno, e.value.message, model.Status) == (XRV.ERROR_NOT_SUPPORTED, refusal(a), XRV.LOADED)
        else:
            model.optimize()
            assert model.Status == XRV.OPTIMAL
            assert model.ObjVal == pytest.approx(1.0 if a > 0 else 0.999 ** a, rel=1e-6)
    # The approximation of any exponent is solved (a breakpoint at x = 1).
    if a in POWERS_REFUSED and a > 0:
        m.Params.FuncNonlinear = 0
        m.optimize()
        assert m.Status == XRV.OPTIMAL
        assert m.ObjVal == pytest.approx(1.0, abs=1e-6)


@pytest.mark.parametrize("a, build, sense, want", [
    # x^1000 over [0, 1.001]: (1.001)^1000 = e^(1000 ln 1.001)
    (1000, lambda m, x, z: m.addConstr(x <= 1.001), XRV.MAXIMIZE, math.exp(1000 * math.log1p(0.001))),
    # least x with x^1000 >= 2: 2^(1/1000)
    (1000, lambda m, x, z: m.addConstr(z >= 2), XRV.MINIMIZE, 2 ** (1 / 1000)),
    # x^-1000 over [0.999, 2]: at most 0.999^-1000 = e^(-1000 ln 0.999)
    (-1000, lambda m, x, z: m.addConstr(x >= 0.999), XRV.MAXIMIZE, math.exp(-1000 * math.log1p(-0.001))),
    # x^999.5 <= 1e9 over [0, 10]: the optimum 1e9, held to 1.2e-9 |a|
    (999.5, lambda m, x, z: None, XRV.MAXIMIZE, 1e9),
])
def test_power_near_the_limit_solved(env, a, build, sense, want):
    m = tavrixpy.Model(env=env)
    x = m.addVar(lb=0, ub=10)
    z = m.addVar(lb=-1e9, ub=1e9)
    m.addGenConstrPow(x, z, a)
    build(m, x, z)
    m.setObjective((x if sense == XRV.MINIMIZE else z) + 0.0, sense)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(want, rel=1.5e-6)
    assert z.X == pytest.approx(x.X ** a, rel=1e-6)


def test_power_refusal_reaches_a_batch_request(tmp_path):
    # A directory queue starts its own worker: the request fails with the
    # error the local solve raises, as for any refused model.
    root = tmp_path / "queue"
    env = tavrixpy.Env(params={"OutputFlag": 0, "ZRBatchMode": 1, "ZRManager": "file://" + str(root),
                               "ZRIdleTimeout": 5})
    try:
        m, x, z = power_model(env, 1e5)
        x.VTag, z.VTag = "x", "z"
        with pytest.raises(TavrixError) as local:
            m.optimize()
        b = tavrixpy.Batch(m.optimizeBatch(), env)

        def settled():
            b.update()
            return b.BatchStatus in (XRV.BATCH_FAILED, XRV.BATCH_COMPLETED)
        wait_for(settled, timeout=30, what="the request settled")
        assert (b.BatchStatus, b.BatchErrorCode, b.BatchErrorMessage) == \
            (XRV.BATCH_FAILED, local.value.errno, local.value.message)
    finally:
        stop_directory_workers(root)


# ---------------------------------------------------------------------------
# The cross-check's class of random tan models (crosscheck_models.gen_tan_branch)

def scip_over_the_branch(prob):
    """SCIP alone (pyscipopt) with each tan's documented branch written
    out: x within it, z cos x = sin x."""
    import pyscipopt as ps
    import crosscheck_models as cm
    m = ps.Model()
    m.hideOutput()
    v = [m.addVar(lb=lb if lb > -cm.INF else None, ub=ub if ub < cm.INF else None, vtype="I" if t == "I" else "C")
         for lb, ub, t in prob.cols]
    for _, x, z, (lo, hi) in prob.gencons:
        m.addCons(v[x] >= lo)
        m.addCons(v[x] <= hi)
        m.addCons(v[z] * ps.cos(v[x]) == ps.sin(v[x]))
    for coefs, s, b in prob.rows:
        e = ps.quicksum(a * v[j] for j, a in coefs.items())
        m.addCons(e <= b if s == "<" else e >= b)
    m.setObjective(ps.quicksum(c * v[j] for j, c in prob.obj.items()),
                   "minimize" if prob.sense == cm.MIN else "maximize")
    m.optimize()
    return m.getStatus(), m.getObjVal() if m.getStatus() == "optimal" else None


def test_tan_class_oracle_and_answers(env):
    import crosscheck_models as cm
    kinds = set()
    for seed in range(60):
        prob = cm.gen_tan_branch(seed)
        truth = cm.tan_branch_oracle(prob)
        kinds.add(truth.kind)
        st, val = scip_over_the_branch(prob)
        assert (truth.kind, st) in (("optimal", "optimal"), ("infeasible", "infeasible")), (seed, truth, st)
        if st == "optimal":
            assert val == pytest.approx(truth.value, rel=1e-6, abs=1e-6), seed
        res = cm.solve_problem(tavrixpy, env, prob, 10)
        if res["status"] == XRV.OPTIMAL:
            assert truth.kind == "optimal" and res["objval"] == pytest.approx(truth.value, rel=1e-5, abs=1e-5), seed
        assert cm.judge(prob, truth, res, 1e-5) is None, (seed, res["status"])
    assert kinds == {"optimal", "infeasible"}
