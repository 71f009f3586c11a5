"""MIP solves: optima checked by enumeration or against a known optimum,
each returned point checked against the model, and the statuses of
infeasible and unbounded MIPs.  Among them, answers the engine's presolve
once got wrong with certainty (a maximisation reported OPTIMAL below its
optimum, with a matching bound; a feasible MIP reported INFEASIBLE), and
objective coefficients too large for one engine or the other.  A truly
infeasible MIP stays INFEASIBLE."""

import itertools
import os
import resource

import pytest

import tavrixpy as tx
from tavrixpy import XRV, quicksum

from random_models import build_model, random_mip

INF = float("inf")


def check_point(m, tol=1e-6):
    """Every bound, integrality and row of `m` holds at the solution."""
    for v in m.getVars():
        if not (v.VType in "SN" and v.X == 0):  # semi-continuous/-integer: 0 is allowed
            assert v.LB - tol <= v.X <= v.UB + tol, v.VarName
        if v.VType in "IB":
            assert abs(v.X - round(v.X)) <= 1e-5, v.VarName
    for c in m.getConstrs():
        row = m.getRow(c)
        act = sum(row.getCoeff(k) * row.getVar(k).X for k in range(row.size()))
        assert {"<": act <= c.RHS + tol, ">": act >= c.RHS - tol,
                "=": abs(act - c.RHS) <= tol}[c.Sense], c.ConstrName


def wrong_optimum_model(env):
    m = tx.Model("r", env=env)
    m.Params.MIPGap = 0
    x = [m.addVar(lb=-2.0, ub=INF, vtype="C"), m.addVar(lb=0.0, ub=1.0, vtype="B"),
         m.addVar(lb=-INF, ub=2.0, vtype="I"), m.addVar(lb=-4.0, ub=INF, vtype="C"),
         m.addVar(lb=0.0, ub=3.0, vtype="I"), m.addVar(lb=-INF, ub=-3.0, vtype="C"),
         m.addVar(lb=0.0, ub=0.0, vtype="C"), m.addVar(lb=0.0, ub=1.0, vtype="B"),
         m.addVar(lb=-INF, ub=INF, vtype="C")]
    m.addConstr(3.0 * x[2] + 4.0 * x[3] >= 4.726646026965525)
    m.addConstr(-2.0 * x[1] + 0.7287674602546617 * x[4] + -5.0 * x[6] == 0.18630238076398498)
    m.addConstr(2.0 * x[0] + 2.0 * x[1] + 5.0 * x[2] + 3.469417438539378 * x[7] + 4.0 * x[8]
                == 20.723576373074128)
    m.addConstr(-1.6030416104279113 * x[0] + 4.0 * x[1] + 2.0 * x[2] + 1.0 * x[3] + -5.0 * x[4]
                + 4.0 * x[5] == -17.407191340015626)
    m.addConstr(1.0 * x[1] + 1.571553815846729 * x[5] + -2.0 * x[8] == -11.605332989609273)
    m.addConstr(-4.0 * x[2] + -5.0 * x[3] + 3.0 * x[4] + 1.4748397249561835 * x[5] + -3.0 * x[8]
                == -37.6159103411471)
    m.setObjective(4.0443017223960736 * x[2] + 2.0 * x[3] + 5.0 * x[5] + -4.0 * x[7] + 5.0 * x[8],
                   XRV.MAXIMIZE)
    return m


def wrong_infeasible_model(env):
    m = tx.Model("r", env=env)
    m.Params.MIPGap = 0
    x = [m.addVar(lb=-INF, ub=INF, vtype="C"), m.addVar(lb=0.0, ub=1.0, vtype="B"),
         m.addVar(lb=0.0, ub=1.0, vtype="B"), m.addVar(lb=0.0, ub=0.0, vtype="I"),
         m.addVar(lb=0.0, ub=1.0, vtype="B"), m.addVar(lb=-1.0, ub=-1.0, vtype="I"),
         m.addVar(lb=-INF, ub=4.0, vtype="I"), m.addVar(lb=-INF, ub=4.0, vtype="C"),
         m.addVar(lb=2.0, ub=2.0, vtype="C")]
    m.addConstr(-4.0 * x[0] + -3.0 * x[8] <= 1.30345751324562)
    m.addConstr(2.0 * x[0] + 4.0 * x[1] + 3.0 * x[4] + -1.3491782502380734 * x[5] + 5.0 * x[7]
                == 5.870211371118273)
    m.addConstr(3.0 * x[5] + -3.0 * x[7] <= -2.967973971178648)
    m.addConstr(-4.0 * x[0] + 2.0 * x[6] == -4.395302874703063)
    m.addConstr(-1.0 * x[1] + -4.0 * x[2] + -0.2039163264990389 * x[5] + -1.0 * x[7]
                == -0.6607600102066948)
    m.setObjective(tx.LinExpr(0), XRV.MAXIMIZE)
    return m


def test_optimum_that_presolve_cut_off(env):
    m = wrong_optimum_model(env)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    # A feasible point with objective 14.8140 exists (found without presolve).
    assert m.ObjVal == pytest.approx(14.813959722, abs=1e-6)
    assert m.ObjBound == pytest.approx(m.ObjVal, abs=1e-6)
    check_point(m)


def test_feasible_mip_that_presolve_called_infeasible(env):
    m = wrong_infeasible_model(env)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    check_point(m)


def test_feasible_mip_that_presolve_called_infeasible_beside_a_rejected_point(env):
    # Free integer columns x0, x1, x3 <= 6, x2 >= 0, a continuous x5 >= 0
    # and the rows below: feasible at (1, 7, 9, 6, 0, 2.914e8) (x5 must
    # reach 1.4e8 and more).  HiGHS's search with presolve rejected the
    # points it found (each missing a row by 2.6e-6 once mapped back) and
    # called the MIP infeasible; without presolve it found a point at once.
    m = tx.Model(env=env)
    x = [m.addVar(lb=-INF, vtype="I"), m.addVar(lb=-INF, vtype="I"), m.addVar(vtype="I"),
         m.addVar(lb=-INF, ub=6, vtype="I"), m.addVar(lb=-INF), m.addVar()]
    m.addConstr(x[2] - 5 * x[3] <= -3.5)
    m.addConstr(-5 * x[0] + x[1] + 3 * x[2] + 4 * x[3] >= 36)
    m.addConstr(-5320 * x[1] + 3570 * x[3] + 1.63e-05 * x[5] <= -10569.998)
    m.addConstr(6180 * x[1] - 4820 * x[3] - 1.4e-05 * x[5] <= 10259.998)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    check_point(m)


@pytest.mark.parametrize("presolve", [-1, 0, 1])
def test_infeasible_mip_stays_infeasible(env, presolve):
    m = tx.Model(env=env)
    m.Params.Presolve = presolve
    x = m.addVar(vtype="I", lb=-5, ub=5)
    y = m.addVar(vtype="I", lb=-5, ub=5)
    m.addConstr(2 * x + 2 * y == 1)
    m.setObjective(x + y, XRV.MINIMIZE)
    m.optimize()
    assert m.Status == XRV.INFEASIBLE


# Seeds whose optimal solution missed a row by 1.7e-6 to 7.5e-6 (more than
# FeasibilityTol 1e-6) before solutions were held to the user's tolerances.
@pytest.mark.parametrize("seed", [20, 1351, 1389, 1764, 2749, 2927])
def test_mip_solution_meets_the_feasibility_tolerance(env, seed):
    m = build_model(env, random_mip(seed))
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    check_point(m, tol=1e-6)


# Integer columns with fractional bounds: the engine once returned a point
# off the integers (lb 0.5) and the solve ended NUMERIC.
@pytest.mark.parametrize("lb, x0, obj", [(-0.5, 0.0, 9.525), (0.3, 1.0, 8.451), (0.0, 0.0, 9.525)])
def test_integer_column_with_a_fractional_lower_bound(env, lb, x0, obj):
    m = tx.Model(env=env)
    x = m.addVar(lb=lb, ub=7, vtype="I")
    y = m.addVar(lb=-5)
    m.addConstr(1.338 * x <= 6)
    m.setObjective(-1.074 * x - 1.905 * y, XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert (x.X, y.X) == pytest.approx((x0, -5.0), abs=1e-9)
    assert m.ObjVal == pytest.approx(obj, abs=1e-9)
    check_point(m)


# (type, lb, ub, sense): the optimum of sense * x over the integers (and,
# semi-integer, 0) that the bounds allow, or None when there is none.
@pytest.mark.parametrize("vtype, lb, ub, sense, best", [
    ("I", 0.3, 0.7, XRV.MAXIMIZE, None),
    ("B", 0.3, 0.7, XRV.MAXIMIZE, None),
    ("I", 0.3, 1.7, XRV.MAXIMIZE, 1.0),
    ("I", 0.3, 1.7, XRV.MINIMIZE, 1.0),
    ("I", -INF, 2.5, XRV.MAXIMIZE, 2.0),
    ("I", -3.7, INF, XRV.MINIMIZE, -3.0),
    ("B", -0.5, 0.7, XRV.MAXIMIZE, 0.0),
    ("N", 0.3, 0.7, XRV.MAXIMIZE, 0.0),
    ("N", 2.3, 4.7, XRV.MAXIMIZE, 4.0),
    ("N", 2.3, 4.7, XRV.MINIMIZE, 0.0),
    ("N", -4.7, -2.3, XRV.MINIMIZE, -4.0),
    # Within the integrality tolerance of an integer: that integer.
    ("I", 1.0000001, 2.9999999, XRV.MAXIMIZE, 3.0),
    ("I", 1.0000001, 2.9999999, XRV.MINIMIZE, 1.0),
])
def test_fractional_bounds_of_integer_columns(env, vtype, lb, ub, sense, best):
    m = tx.Model(env=env)
    x = m.addVar(lb=lb, ub=ub, vtype=vtype)
    y = m.addVar(ub=10, vtype="I")
    m.addConstr(x + y <= 20)
    m.setObjective(x + 0.1 * y, sense)
    m.optimize()
    if best is None:
        assert m.Status == XRV.INFEASIBLE
        return
    assert m.Status == XRV.OPTIMAL
    assert x.X == best
    assert m.ObjVal == pytest.approx(best + (1.0 if sense == XRV.MAXIMIZE else 0.0), abs=1e-9)
    assert (x.LB, x.UB) == (lb, ub)  # the user's bounds stay as they were
    check_point(m)



@pytest.mark.parametrize("vtype", [XRV.SEMICONT, XRV.SEMIINT])
@pytest.mark.parametrize("lb, ub", [(5.0, 3.0), (-3.0, -5.0)])
def test_semi_column_whose_nonzero_range_is_empty(env, engine, vtype, lb, ub):
    # x in {0} u [lb, ub] with lb > ub is 0 alone: max x and min x are 0.
    # SCIP's column arrives over [min(lb, 0), max(ub, 0)], as every reader
    # of a semi column's range takes it, and the unit's row keeps it at 0
    # (without it: 3 and -3).  The relaxation keeps those ends, each from the
    # bound on its side; the IIS reads them so (test_infeasible_subsystem).
    for sense in (XRV.MAXIMIZE, XRV.MINIMIZE):
        m = tx.Model(env=env)
        x = m.addVar(lb=lb, ub=ub, vtype=vtype)
        y = m.addVar(ub=10, vtype="I")
        m.addConstr(x + y <= 20)
        m.setObjective(x + 0.1 * y, sense)
        m.optimize()
        assert m.Status == XRV.OPTIMAL
        assert x.X == pytest.approx(0.0, abs=1e-9)
        assert m.ObjVal == pytest.approx(1.0 if sense == XRV.MAXIMIZE else 0.0, abs=1e-9)
        r = m.relax()
        assert (r.getVars()[0].LB, r.getVars()[0].UB) == (min(lb, 0.0), max(ub, 0.0))
        m.dispose()


def _unbounded_mip(m):
    """Six columns, one binary held at 0 by an equality; x4 can fall and x5
    rise without end (x4 - 1, x5 + 0.877 keeps every row and raises the
    objective by 3.79).  The engine's presolve once reduced it to nothing and
    reported 476.46 optimal."""
    lb = [0, -INF, -3, -INF, -INF, -INF]
    ub = [1, 4, 7.100097279843836, 0.02585745774130732, 7.848502860585135, INF]
    vt = ["B", "C", "C", "C", "C", "C"]
    x = [m.addVar(lb=l, ub=u, vtype=t) for l, u, t in zip(lb, ub, vt)]
    A = [[-1.658, -2.839, -3, -2.165, 5, 0],
         [-1.347, 4, -5, -4.223, -4.447, 4],
         [3.529, 4.473, 2.663, -0.642, -4, -4.777],
         [4.683, 0, 0, 0, 0, 0],
         [1, -0.654, -3, 1, 3, 3.419]]
    rhs = [1.5322399805073381, -7, 2, 0, -5]
    for row, sense, b in zip(A, "<><=<", rhs):
        e = tx.quicksum(a * v for a, v in zip(row, x))
        m.addConstr(e <= b if sense == "<" else e >= b if sense == ">" else e == b)
    m.setObjective(tx.quicksum(c * v for c, v in zip([1, 0, -2, 0.446, -3.608, 0.205], x)), XRV.MAXIMIZE)
    return x


@pytest.mark.parametrize("presolve", [-1, 0])
def test_unbounded_mip_reduced_by_presolve_is_unbounded(m, presolve):
    _unbounded_mip(m)
    m.Params.Presolve = presolve
    m.optimize()
    assert m.Status == XRV.UNBOUNDED


def test_bounded_mip_with_free_columns_keeps_its_optimum(m):
    """A MIP with free continuous columns and a finite optimum: the check for
    a direction of unbounded improvement finds none."""
    x = m.addVar(vtype="I", lb=0, ub=5)
    y = m.addVar(lb=-INF)
    z = m.addVar(lb=-INF, ub=INF)
    m.addConstr(y - z <= 1.5)
    m.addConstr(y + z <= 2.5 + x)
    m.addConstr(x + y <= 6.2)
    m.setObjective(y + 2 * x, XRV.MAXIMIZE)
    m.optimize()
    # y <= 2 + x/2 (first two rows) and y <= 6.2 - x: best at x = 5, y = 1.2
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(11.2)
    check_point(m)


def _two_sided_row_mip(m, two_rows):
    """A feasible MIP whose objective grows without end (x6 and x7 free): the
    engine called it infeasible, with presolve and without, when its
    two-sided row was given as two rows.  x = (1, 2, 0, -5, 0, 0, 0.4,
    (1 - 5.8745...) / 2) is a feasible point."""
    x = [m.addVar(1.0, 3.4, vtype="I"), m.addVar(-3.5, 2.0), m.addVar(vtype="B"),
         m.addVar(-INF, 2.1, vtype="I"), m.addVar(0.0, 3.0, vtype="I"),
         m.addVar(-0.3, 3.1, vtype="I"), m.addVar(-INF, INF), m.addVar(-INF, INF)]
    m.addConstr(x[0] - 3 * x[2] + x[4] + x[5] - 2 * x[7] == 5.874518117413775)
    e = -x[2] + x[3] - 4 * x[4] + 4 * x[6] - 4 * x[7]
    if two_rows:
        m.addConstr(e >= 5.936132155521575)
        m.addConstr(e <= 6.936132155521575)
    else:
        m.addRange(e, 5.936132155521575, 6.936132155521575)
    m.addConstr(x[1] - 3 * x[2] + 2 * x[3] - x[4] - x[5] - 4 * x[6] + x[7] <= -5.841627161754591)
    m.setObjective(3 * x[0] + 4 * x[1] + 5 * x[2] - 4 * x[3] + 5 * x[4] - 4 * x[5] + 1.5 * x[6]
                   - 3 * x[7] + 1, XRV.MAXIMIZE)


@pytest.mark.parametrize("two_rows", [True, False])
@pytest.mark.parametrize("presolve", [-1, 0])
def test_feasible_mip_with_unbounded_relaxation_is_unbounded(m, two_rows, presolve):
    _two_sided_row_mip(m, two_rows)
    m.Params.Presolve = presolve
    m.optimize()
    assert m.Status == XRV.UNBOUNDED


def _gcd_free(m):
    # 2x - 2y = 1 has no integer solution, but its relaxation is unbounded
    # along x = y: no search over the integers proves it.
    x = m.addVar(-INF, INF, vtype="I")
    y = m.addVar(-INF, INF, vtype="I")
    m.addConstr(2 * x - 2 * y == 1)
    m.setObjective(x)


def _bounds_rule_out_integers(m):
    # y in [0.2, 0.5] holds no integer; x + z falls without end.
    x = m.addVar(-INF, INF, vtype="I")
    y = m.addVar(0, 0.5, vtype="I")
    z = m.addVar(-INF, INF)
    m.addConstr(y >= 0.2)
    m.setObjective(x + z)


def _relaxation_infeasible(m):
    x = m.addVar(-INF, INF, vtype="I")
    y = m.addVar(-INF, INF)
    m.addConstr(x + y >= 3)
    m.addConstr(x + y <= 2)
    m.setObjective(x)


@pytest.mark.parametrize("build, statuses", [
    (_gcd_free, (XRV.INF_OR_UNBD, XRV.INFEASIBLE)),
    (_bounds_rule_out_integers, (XRV.INFEASIBLE,)),
    (_relaxation_infeasible, (XRV.INFEASIBLE,)),
])
def test_infeasible_mip_with_unbounded_directions(m, build, statuses):
    """Infeasible MIPs whose relaxation has directions of unbounded
    improvement: never UNBOUNDED, INFEASIBLE where it is proved, and the
    search for a point ends without reaching the time limit."""
    build(m)
    m.Params.TimeLimit = 60
    m.optimize()
    assert m.Status in statuses


def test_knapsack_matches_enumeration(m):
    weights = [12, 7, 11, 8, 9, 6]
    values = [24, 13, 23, 15, 16, 11]
    cap = 26
    best = max(
        sum(v for v, b in zip(values, bits) if b)
        for bits in itertools.product([0, 1], repeat=len(weights))
        if sum(w for w, b in zip(weights, bits) if b) <= cap
    )
    x = m.addVars(len(weights), vtype=XRV.BINARY, name="x")
    m.addConstr(quicksum(weights[i] * x[i] for i in range(len(weights))) <= cap)
    m.setObjective(quicksum(values[i] * x[i] for i in range(len(weights))), XRV.MAXIMIZE)
    m.optimize()
    assert m.Status == XRV.OPTIMAL
    assert m.ObjVal == pytest.approx(best)
    chosen = [i for i in range(len(weights)) if x[i].X > 0.5]
    assert sum(weights[i] for i in chosen) <= cap
    assert sum(values[i] for i in chosen) == best
    assert m.IsMIP == 1


@pytest.mark.parametrize("cost", [-1e30, -1e25])
def test_mip_with_huge_objective_coefficients_is_solved_without_crash(env, cost):
    # HiGHS's MIP solver crashed on this model once such coefficients were
    # finite for it: such MIPs go to SCIP.
    m = tx.Model(env=env)
    m.Params.TimeLimit = 5
    m.addVar(lb=0, ub=-5.6, obj=0.5, vtype="S")          # can only be 0
    m.addVar(lb=0, ub=tx.XRV.INFINITY, obj=cost, vtype="N")
    m.addConstr(tx.LinExpr(0) >= 1)                       # no point meets it
    m.optimize()
    assert m.Status == tx.XRV.INFEASIBLE


def test_objective_coefficient_of_two_to_the_63_does_not_hang_scip():
    # SCIP's scaling of an integral objective (a greatest common divisor in
    # 64-bit integers) looped for ever on 2**63; it runs in a child process
    # so that a hang fails the test instead of stopping the suite.
    from conftest import run_python
    proc = run_python("""
        import tavrixpy as tx
        env = tx.Env(params={"OutputFlag": 0, "TimeLimit": 5})
        m = tx.Model(env=env)
        m.addVar(lb=0, ub=3, obj=2.0**63, vtype="I")
        x = m.addVar(lb=0, ub=10, obj=1, vtype="I")
        m.ModelSense = -1
        m.addConstr(x * x <= 4)          # a quadratic row: the model goes to SCIP
        m.optimize()
        print(m.Status, m.ObjVal)
    """)
    assert proc.returncode == 0, proc.stderr
    status, obj = proc.stdout.split()
    assert int(status) == tx.XRV.OPTIMAL
    assert float(obj) == pytest.approx(3 * 2.0**63 + 2, rel=1e-12)


@pytest.mark.parametrize("cpus, threads, workers", [(1, 0, 1), (1, 3, 3)],
                         ids=["default", "given"])
def test_default_thread_count_follows_the_cpus_the_process_may_use(cpus, threads, workers):
    # Threads 0 counts the CPUs of the affinity mask (it was half the
    # hardware threads whatever the mask: four workers on one CPU here).
    from conftest import run_python
    proc = run_python(f"""
        import os, tavrixpy as tx
        os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:{cpus}])
        m = tx.Model()
        m.Params.Threads = {threads}
        x = m.addVars(20, vtype="B")
        m.addConstr(tx.quicksum((3 * i % 7 + 2) * x[i] for i in range(20)) <= 30)
        m.setObjective(tx.quicksum((5 * i % 11 + 1) * x[i] for i in range(20)), tx.XRV.MAXIMIZE)
        m.optimize()
        print("status", m.Status)
    """)
    assert proc.returncode == 0, proc.stderr
    assert f"across {workers} thread" in proc.stdout
    assert f"status {XRV.OPTIMAL}" in proc.stdout


@pytest.mark.skipif(any(resource.getrlimit(r)[0] != resource.RLIM_INFINITY
                        for r in (resource.RLIMIT_AS, resource.RLIMIT_DATA)),
                    reason="the tests run under a limit of address space or data: every pool is tried")
@pytest.mark.skipif(os.environ.get("TAVRIX_SANITIZED") == "1",
                    reason="the sanitizer reserves its shadow memory: no limit of address space fits beside it")
@pytest.mark.parametrize("limit_gb", [None, 64])
def test_the_engine_threads_are_tried_only_where_a_limit_could_stop_them(limit_gb):
    # HiGHS ends the process when a worker of its pool cannot start, so
    # under a limit of address space the library first starts the threads
    # itself, each holding the room a worker takes, beside 256 MB for the
    # solve.  That trial waited 10-40 ms for its threads on a loaded machine
    # (a small MIP's first solve took 1.8 times highspy's); where no limit
    # applies, the pool is made at once.  The trial's reservations show in
    # the process's peak of address space: 0.7 GB for two threads, against
    # 0.14 GB for the pool's worker alone.
    from conftest import run_python
    proc = run_python(f"""
        import resource, tavrixpy as tx
        if {limit_gb} is not None:
            resource.setrlimit(resource.RLIMIT_AS, ({limit_gb} << 30, {limit_gb} << 30))
        def peak():
            for line in open("/proc/self/status"):
                if line.startswith("VmPeak:"):
                    return int(line.split()[1]) << 10
        m = tx.Model()
        m.Params.Threads = 2
        x = m.addVar(ub=4, obj=-1, vtype="I")
        m.addConstr(x <= 3.5)
        m.update()
        before = peak()
        m.optimize()
        print("status", m.Status, m.ObjVal)
        print("grew", (peak() - before) >> 20)
    """)
    assert proc.returncode == 0, proc.stderr
    assert f"status {XRV.OPTIMAL} -3.0" in proc.stdout
    grew = int(proc.stdout.split("grew")[1].split()[0])
    assert (grew >= 256) == (limit_gb is not None), proc.stdout


# An OPTIMAL MIP answer has its objective and bound within the gap asked
# for, on both engines (an engine once called a point optimal at 13 with a
# bound of 1.8e20 and "gap 0%").
@pytest.mark.parametrize("gap, gapabs", [(0.0, 1e-10), (0.05, 1e-10), (0.0, 2.0)])
def test_optimal_mip_has_its_bound_within_the_gap(env, engine, gap, gapabs):
    seen = 0
    for seed in range(100):
        m = build_model(env, random_mip(seed))
        m.Params.MIPGap = gap
        m.Params.MIPGapAbs = gapabs
        m.optimize()
        if m.Status == XRV.OPTIMAL and m.IsMIP:
            seen += 1
            allowed = max(gapabs, gap * max(abs(m.ObjVal), abs(m.ObjBound)), 1e-6 * max(1, abs(m.ObjVal)))
            assert abs(m.ObjVal - m.ObjBound) <= allowed * (1 + 1e-9), seed
            check_point(m, tol=1e-6)
        m.dispose()
    assert seen >= 15


def test_search_without_presolve_of_an_undecided_mip_ends(env):
    # Integer columns without a lower bound under an equality without
    # integer points, and a free column that improves the objective: SCIP's
    # presolve says infeasible or unbounded at once; the search without
    # presolve that tries to settle it never ends, so it has a budget and
    # the verdict stands.
    m = build_model(env, random_mip(35))
    z = m.addVar(lb=-1, ub=1)
    m.addConstr(z * z <= 1)
    m.Params.TimeLimit = 120
    m.optimize()
    assert m.Status == XRV.INF_OR_UNBD
    m.dispose()
