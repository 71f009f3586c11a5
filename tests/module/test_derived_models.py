"""Derived models, each checked by what it must equal: the relaxation bounds
the MIP, the fixed model's LP objective is the MIP's, the dual's optimum is
the primal's, the presolved and linearised models keep the optimum, the
feasibility model has no objective; and convertToFixed keeps the handle
lists in line."""
import pathlib

import pytest

import tavrixpy
from tavrixpy import TavrixError, XRV

INSTANCES = pathlib.Path(__file__).resolve().parents[1] / "data" / "instances"


@pytest.fixture
def knapsack(env):
    """max 8a + 11b + 6c + 4d over 5a + 7b + 4c + 3d <= 14, binaries: the
    MIP optimum is 21 (b, c, d); the relaxation's is 22 (a, b, half of c)."""
    m = tavrixpy.Model("knap", env=env)
    v = [m.addVar(vtype=XRV.BINARY, ub=1, name=n) for n in "abcd"]
    m.addConstr(5 * v[0] + 7 * v[1] + 4 * v[2] + 3 * v[3] <= 14, name="cap")
    m.setObjective(8 * v[0] + 11 * v[1] + 6 * v[2] + 4 * v[3], XRV.MAXIMIZE)
    m.update()
    yield m
    m.dispose()


def test_relaxation_bounds_the_mip(knapsack):
    r = knapsack.relax()
    assert r._uenv is knapsack._uenv
    assert r.IsMIP == 0 and [v.VType for v in r.getVars()] == ["C"] * 4
    r.optimize()
    knapsack.optimize()
    assert knapsack.ObjVal == pytest.approx(21.0)
    assert r.ObjVal == pytest.approx(22.0)
    assert [v.X for v in r.getVars()] == pytest.approx([1, 1, 0.5, 0])


def test_fixed_model_is_the_lp_at_the_mip_solution(knapsack, env):
    with pytest.raises(TavrixError) as e:
        knapsack.fixed()                      # no solution yet
    assert "solution" in str(e.value)
    knapsack.optimize()
    f = knapsack.fixed()
    assert f.IsMIP == 0
    f.optimize()
    assert f.Status == XRV.OPTIMAL
    assert f.ObjVal == pytest.approx(knapsack.ObjVal)
    assert [v.X for v in f.getVars()] == pytest.approx([v.X for v in knapsack.getVars()])
    # An LP: duals exist.
    assert len(f.Pi) == 1


def test_fixed_model_of_a_mixed_model_keeps_its_duals(env):
    # min 3x + 2y + 4z, x + y + z >= 3.5, y integer <= 2: y = 2, x = 1.5;
    # fixed at y = 2 the LP's dual of the row is 3 (x's cost).
    m = tavrixpy.Model(env=env)
    x = m.addVar(name="x")
    y = m.addVar(vtype=XRV.INTEGER, ub=2, name="y")
    z = m.addVar(name="z")
    m.addConstr(x + y + z >= 3.5, name="r")
    m.setObjective(3 * x + 2 * y + 4 * z)
    m.optimize()
    assert m.ObjVal == pytest.approx(8.5)
    f = m.fixed()
    f.optimize()
    assert f.ObjVal == pytest.approx(8.5)
    assert f.getConstrs()[0].Pi == pytest.approx(3.0)


def _lp(env, sense):
    # Every kind of row and bound: x in [-1, 5], y >= 0, z free, w in
    # [1, 1]; rows x + y >= 2, x - z = 1, -4 <= y + z <= 6 (a range),
    # x + w <= 10.
    m = tavrixpy.Model("lp", env=env)
    x = m.addVar(lb=-1, ub=5, name="x")
    y = m.addVar(name="y")
    z = m.addVar(lb=-XRV.INFINITY, name="z")
    w = m.addVar(lb=1, ub=1, name="w")
    m.addConstr(x + y >= 2, name="c1")
    m.addConstr(x - z == 1, name="c2")
    m.addRange(y + z, -4, 6, name="c3")
    m.addConstr(x + w <= 10, name="c4")
    m.setObjective(2 * x + 3 * y + z + w + 0.5, sense)
    return m


@pytest.mark.parametrize("sense", [XRV.MINIMIZE, XRV.MAXIMIZE])
def test_dual_optimum_equals_the_primal(env, sense):
    m = _lp(env, sense)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    d = m.dualize()
    assert d.ModelSense == -sense
    d.optimize()
    assert d.Status == XRV.OPTIMAL
    assert d.ObjVal == pytest.approx(m.ObjVal, abs=1e-7)


def test_dual_refuses_integer_models(knapsack):
    with pytest.raises(TavrixError) as e:
        knapsack.dualize()
    assert e.value.errno == XRV.ERROR_NOT_FOR_MIP


def test_presolved_model_keeps_the_optimum(env):
    m = tavrixpy.read(str(INSTANCES / "afiro.mps"), env)
    p = m.presolve()
    assert p.NumVars < m.NumVars and p.NumConstrs < m.NumConstrs
    p.optimize()
    assert p.ObjVal == pytest.approx(-464.7531428571, rel=1e-7)
    # A model the presolve proves infeasible stays infeasible.
    bad = tavrixpy.Model(env=env)
    x = bad.addVar(ub=1)
    bad.addConstr(x >= 2)
    pb = bad.presolve()
    pb.Params.DualReductions = 0         # the engine settles which one
    pb.optimize()
    assert pb.Status == XRV.INFEASIBLE


@pytest.mark.parametrize("vtype", ["C", "I"])
def test_presolved_model_keeps_an_entry_that_matters(env, vtype):
    # max x, x - 1e-10 y <= 0, x in [0, 1], y in [0, 2e9]: x = 1e-10 * 2e9
    # = 0.2.  Given the engine's own threshold the entry was dropped and the
    # presolved model was empty, its optimum 0.
    m = tavrixpy.Model(env=env)
    x = m.addVar(ub=1)
    y = m.addVar(ub=2e9, vtype=vtype)
    m.addConstr(x - 1e-10 * y <= 0)
    m.setObjective(x + 0, XRV.MAXIMIZE)
    p = m.presolve()
    p.optimize()
    assert p.Status == XRV.OPTIMAL and p.ObjVal == pytest.approx(0.2, rel=1e-9)


@pytest.mark.parametrize("big", [0.0, 1e9], ids=["mip scaling", "beyond lifting"])
def test_presolve_refuses_a_model_whose_entries_the_engine_drops(env, big):
    # max x + z, x - 1e-13 y + big w <= 0 with x in [0, 3] continuous, y in
    # [0, 2e9], w fixed at 0, z integer in [0, 1.5], x + z <= 3.7: x = 2e-4,
    # z = 1.  The MIP presolve multiplies the row by 1 / the coefficient of
    # its continuous column x, where the lifted entry falls back below its
    # threshold; with an entry of 1e9 beside it no power of two lifts the
    # row at all.  Either way its reduced model would have the optimum 1.
    m = tavrixpy.Model(env=env)
    x = m.addVar(ub=3)
    y = m.addVar(ub=2e9)
    w = m.addVar(ub=0)
    z = m.addVar(ub=1.5, vtype="I")
    m.addConstr(x - 1e-13 * y + big * w <= 0)
    m.addConstr(x + z <= 3.7)
    m.setObjective(x + z, XRV.MAXIMIZE)
    with pytest.raises(TavrixError) as e:
        m.presolve()
    assert e.value.errno == XRV.ERROR_NOT_SUPPORTED
    assert "cannot be built" in str(e.value)


@pytest.mark.parametrize("sense, expected", [(XRV.MAXIMIZE, 4.0), (XRV.MINIMIZE, 3.0)])
def test_presolved_model_keeps_the_objective_sense(env, sense, expected):
    # a in [2, 4], a <= 3, objective a + 1: presolve leaves nothing, and the
    # objective constant that remains keeps the model's sense.
    m = tavrixpy.Model(env=env)
    a = m.addVar(lb=2, ub=4, name="a")
    m.addConstr(a <= 3)
    m.setObjective(a + 1, sense)
    p = m.presolve()
    assert p.NumVars == 0 and p.ModelSense == sense
    p.optimize()
    assert p.Status == XRV.OPTIMAL and p.ObjVal == pytest.approx(expected)


def test_presolved_maximisation_keeps_the_optimum(env):
    # max 3x0 + 2x1 + 4x2 + x3 + 7 over integers in [0, 5] with x3 = 2,
    # x0 + 2x1 + 3x2 <= 7.5, x1 + x2 + x3 <= 6, x0 - x2 >= -1: by enumeration
    # x = (4, 0, 1, 2), 26.
    m = tavrixpy.Model(env=env)
    x = m.addVars(4, ub=5, vtype=XRV.INTEGER)
    m.addConstr(x[0] + 2 * x[1] + 3 * x[2] <= 7.5)
    m.addConstr(x[1] + x[2] + x[3] <= 6)
    m.addConstr(x[3] == 2)
    m.addConstr(x[0] - x[2] >= -1)
    m.setObjective(3 * x[0] + 2 * x[1] + 4 * x[2] + x[3] + 7, XRV.MAXIMIZE)
    p = m.presolve()
    assert 0 < p.NumVars < 4
    p.optimize()
    assert p.Status == XRV.OPTIMAL and p.ObjVal == pytest.approx(26.0)


def test_feasibility_model_has_no_objective(knapsack):
    f = knapsack.feasibility()
    assert all(v.Obj == 0 for v in f.getVars()) and f.ObjCon == 0
    f.optimize()
    assert f.ObjVal == 0.0
    x = [v.X for v in f.getVars()]
    assert 5 * x[0] + 7 * x[1] + 4 * x[2] + 3 * x[3] <= 14 + 1e-9


def test_linearized_miqp_is_a_milp_with_the_same_optimum(env):
    # min x^2 - 5x + 3xb - 4b + 6.25 over integer x in [0, 5], binary b:
    # b = 0 gives (x - 2.5)^2 with its least 0.25 at x = 2 or 3; b = 1 gives
    # x^2 - 2x + 2.25 with its least 1.25 at x = 1.
    m = tavrixpy.Model(env=env)
    x = m.addVar(vtype=XRV.INTEGER, ub=5, name="x")
    b = m.addVar(vtype=XRV.BINARY, ub=1, name="b")
    m.setObjective(x * x - 5 * x + 3 * x * b - 4 * b + 6.25)
    lin = m.linearize()
    assert lin.NumQNZs == 0 and lin.IsMIP == 1
    lin.optimize()
    assert lin.ObjVal == pytest.approx(0.25)
    m.optimize()
    assert m.ObjVal == pytest.approx(0.25)


def test_linearize_takes_big_m_from_enforced_bounds(env):
    # Binaries with their default bounds (stored upper bound infinite) and a
    # semicontinuous x in {0} u [2, 5]: min x + 2y - 3b + 4bx over x + y >= 1.
    # By enumeration: x = 0, y = 1, b = 1 gives -1 (x = 2, b = 0: 2).
    m = tavrixpy.Model(env=env)
    x = m.addVar(lb=2, ub=5, vtype=XRV.SEMICONT, name="x")
    y = m.addVar(vtype=XRV.BINARY, name="y")
    b = m.addVar(vtype=XRV.BINARY, name="b")
    m.addConstr(x + y >= 1)
    m.setObjective(x + 2 * y - 3 * b + 4 * b * x)
    lin = m.linearize()
    assert lin.NumQNZs == 0
    assert max(abs(lin.getCoeff(c, v)) for c in lin.getConstrs() for v in lin.getVars()) <= 5
    lin.optimize()
    assert lin.Status == XRV.OPTIMAL and lin.ObjVal == pytest.approx(-1.0)
    # Binaries only: min 3xy + x + 2y over x + y >= 1 is 1 (x = 1, y = 0).
    m = tavrixpy.Model(env=env)
    x = m.addVar(vtype=XRV.BINARY, name="x")
    y = m.addVar(vtype=XRV.BINARY, name="y")
    m.addConstr(x + y >= 1)
    m.setObjective(3 * x * y + x + 2 * y)
    lin = m.linearize()
    lin.optimize()
    assert lin.Status == XRV.OPTIMAL and lin.ObjVal == pytest.approx(1.0)


def test_linearize_keeps_what_has_no_exact_form(env):
    m = tavrixpy.Model(env=env)
    x = m.addVar(lb=-1, ub=1, name="x")
    y = m.addVar(lb=-1, ub=1, name="y")
    m.setObjective(x * x + y * y)
    lin = m.linearize()
    assert lin.NumQNZs == 2


def test_convert_to_fixed_drops_sos_and_keeps_handles(env):
    m = tavrixpy.Model(env=env)
    x = m.addVar(ub=10, name="x")
    y = m.addVar(ub=10, name="y")
    z = m.addVar(ub=10, name="z")
    rows = [m.addConstr(x + y + z <= 12, name=f"r{i}") for i in range(3)]
    sos = m.addSOS(XRV.SOS_TYPE1, [y, z], [1, 2])
    m.setObjective(x + y + 2 * z, XRV.MAXIMIZE)
    m.optimize()
    assert m.ObjVal == pytest.approx(2 + 20)     # z = 10, x = 2, y = 0
    m.convertToFixed()
    assert m.getConstrs() == rows and all(a is c for a, c in zip(m.getConstrs(), rows))
    assert m.getSOSs() == [] and sos._sosno == -2 and m.NumSOS == 0
    assert y.UB == 0 and y.LB == 0                 # zero in the solution, so fixed at zero
    m.optimize()
    assert m.ObjVal == pytest.approx(22.0)


def test_convert_to_fixed_adds_the_rows_of_active_indicators(env):
    # Three rows; an indicator (b = 1 -> x + y <= 3) that becomes a fourth
    # row since b is 1 at the optimum.
    m = tavrixpy.Model(env=env)
    x = m.addVar(ub=10, name="x")
    y = m.addVar(ub=10, name="y")
    b = m.addVar(vtype=XRV.BINARY, ub=1, name="b")
    rows = [m.addConstr(x + y <= 12 + i, name=f"r{i}") for i in range(3)]
    m.addGenConstrIndicator(b, True, x + y <= 3)
    m.setObjective(x + 2 * y + 20 * b, XRV.MAXIMIZE)
    m.optimize()
    # b = 1: y = 3, 6 + 20 = 26; b = 0: y = 10, x = 2, 22.
    assert m.ObjVal == pytest.approx(26.0)
    m.convertToFixed()
    after = m.getConstrs()
    assert len(after) == 4 and all(a is c for a, c in zip(after, rows))
    assert m.getGenConstrs() == [] and after[3].RHS == 3 and m.IsMIP == 0
    m.optimize()
    assert m.ObjVal == pytest.approx(26.0)


def presolve_folding_9e100(m):
    # presolve folds the fixed column's cost times its value, 9e19 x 1e81,
    # into the constant
    m.addVar(lb=9e19, ub=9e19, obj=1e81, name="x")
    m.addVar(ub=1, obj=1, name="y")
    return m.presolve, "the objective constant 8.999999999999999e+100"


def linearize_folding_1_2e100(m):
    # a binary's square is the binary: its quadratic cost joins its linear one
    b = m.addVar(vtype=XRV.BINARY, name="b")
    y = m.addVar(ub=1, name="y")
    m.setObjective(6e99 * b + 6e99 * b * b + y)
    return m.linearize, "the objective coefficient 1.2e+100 of variable 0 ('b')"


@pytest.mark.parametrize("build", [presolve_folding_9e100, linearize_folding_1_2e100],
                         ids=lambda f: f.__name__)
def test_derived_models_refuse_objective_values_they_make_infinite(env, build):
    # Every value given is below the library's infinity (1e100); what the
    # derivation folds together is not.  A presolved model's constant of
    # 9e100 was stored as infinity and solved OPTIMAL with ObjVal inf.
    m = tavrixpy.Model(env=env)
    derive, named = build(m)
    m.update()
    with pytest.raises(TavrixError) as info:
        derive()
    assert info.value.errno == XRV.ERROR_NUMERIC
    assert str(info.value).startswith("Cannot build the ") and named + " is infinite" in str(info.value)
    assert (m.NumVars, m.NumConstrs) == (2, 0)


def test_derived_model_errors_carry_the_environment_text(env):
    m = tavrixpy.Model(env=env)
    m.addVar()
    with pytest.raises(TavrixError) as e:
        m.singleScenarioModel()
    assert "no scenarios" in str(e.value)
    m.dispose()
    with pytest.raises(TavrixError):
        m.relax()


def test_derived_models_inside_a_callback_are_refused_with_a_text(knapsack):
    # The refusal of a model being solved must reach the environment text
    # these methods raise with, not leave an empty or stale one.
    got = {}

    def cb(model, where):
        if where == XRV.Callback.MIPSOL and not got:
            for name in ("relax", "fixed", "feasibility", "linearize", "singleScenarioModel", "copy"):
                try:
                    getattr(model, name)()
                    got[name] = None
                except TavrixError as e:
                    got[name] = (e.errno, str(e))

    knapsack.optimize(cb)
    assert knapsack.ObjVal == pytest.approx(21.0)
    assert set(got) == {"relax", "fixed", "feasibility", "linearize", "singleScenarioModel", "copy"}
    for name, (errno, text) in got.items():
        assert errno == XRV.ERROR_OPTIMIZATION_IN_PROGRESS, name
        assert text.startswith("Cannot ") and text.endswith("is being solved"), name
    assert got["relax"][1] == "Cannot build the relaxation while the model is being solved"
