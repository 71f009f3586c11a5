#!/usr/bin/env python3
"""Wrong answers of the engines alone and of the library, model class by
model class.

Each class makes seeded random small models whose right answer an oracle
independent of SCIP knows (tests/module/crosscheck_models.py and below),
solves each with the measurement build (`make measure-build`: each engine's
own answer, build/measure-site) and with the normal build (.venv), and
prints per class the statuses, the wrong answers of each build by kind and
the total solve time of each build:

  OPTIMAL beaten       OPTIMAL, but a checked feasible point is better (or the model is unbounded)
  OPTIMAL bad point    OPTIMAL at a point that breaks the model (or ObjVal is not the point's objective)
  wrong verdict        UNBOUNDED for a bounded (or infeasible) model, INFEASIBLE for a feasible one
  INF_OR_UNBD w/ opt   INF_OR_UNBD for a model with an optimum

and, beside them, TIME_LIMIT ends, refusals (errors), UNBOUNDED answers no
oracle could confirm or refute, and answers better than the oracle's
optimum (oracle disagreements, to look at by hand).

Classes (the columns without a finite bound in each):
  a  convex MIQP, portfolio: binaries switching assets, x >= 0 without an
     upper bound, one free column ret == mu @ x; oracle: every binary
     pattern, the convex QP of each by HiGHS (highspy), points checked
  b  non-convex QCP, pooling: flows without an upper bound, free pool
     qualities; no exact oracle: the LP at each quality of a grid (with a
     local refinement) gives checked feasible points, a checked ray an
     unbounded verdict, caps on every source-product path boundedness
  c  general constraints over free columns (tests/module/test_units_enumerated.py
     and its oracle: enumeration in a box, growth of the box optimum)
  d  semi-continuous / semi-integer columns without an upper bound
  e  SOS1 / SOS2 over free columns
  f  non-convex MIQP with free integer columns (exact enumeration)
  g  MILP with a lazy-constraint callback over free columns (each lazy row
     added once); the model is the rows and every lazy row
  h  convex continuous QCP with free columns; oracle: supporting
     hyperplanes (LP outer approximation by HiGHS) to 1e-9
  i  control: the models of c, d, e, f, g with every bound finite
     (100 to 1e14): never UNBOUNDED
  j  MILPs near the feasibility boundary (generalised assignment with tight
     capacities, knapsack rows), HiGHS route; oracle: every integer point;
     and random MIPs with free columns (tests/module/random_models.py),
     oracle: scipy's MILP without presolve, points checked
  k  LPs near the feasibility boundary (assignment relaxations, random LPs
     with free columns, random MIPs relaxed), HiGHS route; oracle: a
     checked point, Farkas certificate or ray
  l  MIQCPs near the boundary (assignment with a quadratic row on the
     loads, integer points in a ball), SCIP route; every integer point
  m  SOS1 over free columns with integer partners (sparse recovery), the
     default and the lazy route in turn
  n  piecewise-linear objective terms over free columns; oracle: every
     choice of segments (the end segments reaching out) is an LP/MILP
  o  lazy rows that leave no point (against a model row, each other or a
     bound): INFEASIBLE, and no reported solution may break a lazy row
  s  open columns behind big-M coefficients: a column without an upper
     bound must reach K (1e4 to 1e7) for a switch (K u <= w, u integer or
     continuous) to lift the objective, with an SOS1 over the open columns,
     s = max(w, ...), a quadratic row s^2 <= r on another column, or a
     continuous bilinear row K u - u w <= 0 in turn (gen_bigm); oracle:
     every SOS support, max branch and regime of the bilinear row (u = 0
     or w >= K) a MILP by scipy, merged
  t  piecewise-linear objective terms and constraints y = f(w) over open
     columns, breakpoints from 1e4 to 2e9 (gen_pwl_far); oracle: every
     choice of segments an LP
  u  function constraints z = f(x) over x in [L, U] with z free, f(U) from
     1e6 to 1e14 (polynomials of degree 1 and 2, x^k, e^x, 10^x, log x),
     rows z <= V max(x, 0) + f(0), and z <= V max(x, 0) + b alone
     (gen_func_large); oracle: f is increasing, the optimum analytic (never
     UNBOUNDED); objectives to 1e-5 (z may leave f(x) by the engines'
     nonlinear feasibility tolerance)
  v  strictly convex QPs, convex MIQPs and non-convex MIQPs with lazy rows
     whose bounds are +-M, M from 1e10 to 9.9e14, optimum at a point of size
     below 100 (gen_far_qp); oracle without the far bounds: the KKT point
     of every active set, integer patterns within the radius strong
     convexity allows, every integer point of the rows' box
  w  tan over ranges holding a pole (gen_tan_branch): rows on x that cut
     the documented branch away or cut into it, ranges without a pole,
     rows a x + b z <= c, integer x; oracle: each tan alone on its branch,
     the ends of its feasible set and the objective's stationary points in
     closed form (roots bisected), integers enumerated; agrees with
     pyscipopt alone over the branch written out
  x  MILPs whose costs below 1e-6 sit on columns that move 1e6 to 1e9
     (or without a bound), opened or closed by integer switches through
     big-M rows, pairs of them now and then tied (z = w) (gen_tiny_costs);
     oracle: every value of the switches an LP by scipy, each far column in
     units of its range
  y  matrix entries of 1e-9 to 1e-10 (LPs and MILPs) that both engines
     drop by default: a x <= -b over a free or far-bounded column that
     only such a row keeps from infeasibility (or not), K z + a u = 0 over
     a free column u with a cost (bounded through z, or truly unbounded),
     a x0 + k y >= -r over x0 within +-1e8..1e11 (gen_tiny_entries);
     oracle: an exact simplex over the rationals, every value of the
     integer columns (tiny_entries_oracle)
  A  LPs and MILPs with rows of large duals (s >= b at 1e3 to 1e6 a unit)
     beside chains of free columns tied by equations whose costs come to
     1e-10 to 1e-7 a unit along the chain, stopped on its improving side by
     a cap row (in the MILPs with an integer switch that moves it, at a
     cost the tiny costs decide), a far bound (1e6 to 1e9), nothing
     (unbounded), or a bound near 0 (contrast) (gen_large_dual); oracle in
     exact arithmetic: the chains' reach in closed form at every value of
     the switches, the optimum certified by duals of its active rows, an
     unbounded verdict by a ray that meets every row
  H  the models of A with the chains' costs at 1e3 to 3e7 a unit of each
     column (times the chain's ratios) that cancel to 2e-9 to 5e-8 a unit
     along it, dyadic ratios and no offsets, and a binary at cost 1 in no
     row where a MILP has no switch (gen_large_cancel); A's oracle
  B  the models of x with most far columns integer (gen_tiny_int_costs);
     oracle: x's with those columns relaxed, exact there (they meet only
     big-M rows and equations w = z with unit coefficients and whole-number
     data, so each LP's optimum puts them on whole numbers), its point
     rounded and checked
  F  small MIPs (set covers, knapsacks, generalised assignments, random
     MIPs with free columns) with every cost times 1e-10 to 1e-7
     (gen_tiny_mip), solved with MIPGapAbs 0; oracle: the model with its
     costs as drawn (enumeration or scipy), its optimum times the factor;
     judged in those units, relative to the optimum
  Z  matrix entries of 1e-13 to 1e-9 (LPs and MILPs), those of 1e-12 and
     less dropped by both engines whatever threshold they get: x - a y <= 0
     (or = 0) with y reaching far, where a model without the entry caps x
     at 0; a x + y >= b over x reaching b / a; c x0 + a x1 = h tying a
     bounded x0 to an integer x1 with one far bound; and class y's rows
     a t <= -b and a x0 + k y >= -r at these entries; every third pair of
     seeds with Presolve 0 (gen_dropped_entries); oracle: branch and bound
     over the rationals with the exact simplex (dropped_entries_oracle)
  P  piecewise-linear objective terms (the models of n, and knapsacks of
     integer columns with terms through integer breakpoints beside a
     continuous column that makes up for them) with every cost, value and
     constant times 1e-10..1e-4 (gen_pwl_small); oracle: n's, on the model
     as drawn; judged in its units (ObjVal over the factor, and the
     point's own objective there); routes in turn: default, callback, SCIP
  Q  several objectives (the models of q without the far column, and
     knapsacks whose first level maximizes the value) with each level's
     costs times its own factor, 1e-10..1e-4 or now and then 1, abstol
     given in those units or left at its default (1e-6 in the model's
     units) (gen_multiobj_small); oracle: scipy level by level on the
     model as drawn, the default tolerance converted; judged in its units;
     routes in turn as P
  C, D, E, G, M, N, O  the models of c, d, e, g, m, n, o with every open
     bound at +-B, B drawn from [1e10, 9.9e14]: never UNBOUNDED
  L  rows lifted by their small entries: entries of 1e-13..1e-9 on columns
     whose ranges (up to 5e9) let them move their row by 1e-5..5, more than
     the feasibility tolerance (a tenth below 1e-6): c x + a y = h, x + a y
     >= b, sum w x + a y <= b with y held away from 0, x + a1 y1 + a2 y2
     against b, and a y + K x against K m + r with K of 1e4..2e5 and y
     reaching 3e10..3e12; a quarter LPs, the rest MILPs (gen_lifted_rows);
     oracle: branch and bound over the rationals (dropped_entries_oracle)
  K  costs spanning many orders: set covers, knapsacks and generalised
     assignments with every cost times 1e-10..1e-6 beside a cost of 1 (z in
     [0, 1] relaxing a row against its cost, z in no row, or one of the
     model's columns at cost 1), MIPGap and MIPGapAbs 0 (gen_mixed_scale);
     oracle: the model at its costs as drawn, by enumeration or scipy, for
     each value of the unit part (integer data: z < 1 buys nothing); judged
     in the model's units at 1e-6 of the small part
  J  convex MIQPs with an open integer column: min c y + sum (b z + q z^2),
     c from 1e-10 to 1 (six in ten below 1e-6) towards y's open end or
     away, y in no row, capped by a row with a binary, tied to z by a row,
     or passing its cap through an open column v (gen_open_miqp); oracle in
     fractions: a ray on (y, v) where the cost points at an end no row
     holds, else every y of a window around the cap (convexity checked at
     its ends) with z and v in closed form
  I  public MIP instances (--instances) with every cost times s (1e-9,
     1e-7, 1e-6) beside z in [0, 1] at cost 1, in no row or relaxing a row
     drawn from the seed against its cost; MIPGap and MIPGapAbs 0,
     TimeLimit 60; judged against the published optimum times s (plus 1 in
     a maximization with z in no row; with z in a row the published point
     at z = 0 is a checked bound) and every OPTIMAL point checked against
     the instance's rows, bounds and types
  p  small pure-integer QCPs (tests/module/crosscheck_models.py
     gen_int_qcp), every integer point in exact arithmetic; every other
     seed with a continuous column pushed towards a bound of 1e10..9.9e14
  q  several objectives whose last level pushes a column to a bound of
     1e10..9.9e14 (gen_multiobj_far): scipy level by level without it
  S  small convex MIQPs, MIQCPs and QCPs (2..4 columns, bounds about 0,
     Q = B B^T / n), every other one with all costs pushing towards 0 and
     every side holding x = 0, so that its optimum is exactly 0
     (gen_convex_small), at default parameters; oracle: pyscipopt alone
     (the objective through an epigraph column), 0 where the model is
     built so; agreement is OPTIMAL within 1e-5 of an optimum of 0 and
     within the default MIPGap elsewhere (an honest status where pyscipopt
     is optimal counts in the honest column)
  r  equalities over free integers whose coefficients' gcd does not divide
     the side (infeasible, known exactly), beside ones it divides (scipy);
     routes in turn: plain, with a callback, with a quadratic row
  T  the models of H with every equation written as two inequalities, in
     either order, one of them now and then negated (gen_split_cancel);
     H's oracle over the equations as drawn
  1  chains of two to four free columns whose costs of 500..2e4 cancel
     along them to 1e-8..6e-8 a unit, beside bounded columns at ordinary
     costs, open, capped on the improving side by a row with a bounded
     column (an optimum) or on the other side only; each equation as two
     rows: split, reversed (one side negated), the second side last, one
     side times k (1e-3..1e3, of either sign), the sides 1e-7 apart, or a
     slack in [0, 1e-3] on one side (gen_split_chain); oracle: branch and
     bound over the rationals, an optimum over rows 1e-7 apart or with a
     slack not judged (the feasibility tolerance lets the chains' duals
     move it)
  2  the models of 1 with their equations given by the callback, each as
     one == row or as two rows, added once at the first candidate that
     breaks it (gen_lazy_chain)
  W  integer columns bounded at 1e6..1e8 under rows of coefficients 1..3
     whose sides lie 1 to 5 units inside what the bounds allow, beside
     binaries and a continuous column (gen_int_rows_large): a test of a
     side relative to its size passes a whole unit there; oracle: branch
     and bound over the rationals; every row of an OPTIMAL point held to
     1e-6 absolutely, the objective within the default MIPGap
  3  integer columns whose sum lies at 1e3..1e9 under two rows on it (each
     a multiple 1..9 of the sum) one unit apart, with sides that leave no
     integer between them, or with a point (a control), beside rows that
     hold each column within a unit or two of a point near them, a binary
     and a continuous column in no row (gen_unit_apart); oracle: the rows
     divided by their coefficient, sides rounded in, an interval matrix
     whose LP over the rationals is exact; every row of any answer's point
     (whatever its status) held to 1e-6 absolutely, an OPTIMAL within the
     default MIPGap
  4  portfolio MIQPs at MIPGap 0 and 1e-9 (6 to 11 assets, at most 2 to 4
     held, a buy-in of 0.02, the variance as the objective, every fourth
     less a multiple of the return; gen_portfolio_fine); oracle: every
     pattern's convex QP by HiGHS (a's), judged at 1e-6 of the optimum and
     1e-9; pyscipopt alone at the same gap for the line "engine alone"
  U  ordinary models (entries, costs and bounds within 1e-3..1e6): LPs with
     one or ten long rows, transport MIPs with integer flows, set covers,
     convex MIQPs (portfolios with a free return column, and min sum
     w (x - p)^2 with its optimum 0 inside the rows), at default
     parameters; oracle: the engine the model goes to, called directly
     (highspy, pyscipopt), whose status and time the table shows beside
     the library's (the line "engine alone"); judged: the engine's status,
     OPTIMAL within MIPGap 1e-4 of its optimum, and no honest status
  5  ordinary MIPs at MIPGap 0: transport MIPs, set covers with costs
     unrounded or whole, generalised assignments (gen_ordinary_gap0);
     oracle: highspy at mip_rel_gap 0, whose status and time the table
     shows beside the library's ("engine alone"); judged: its status, and
     OPTIMAL within its node tolerance (1e-6) of its answer

d, e, g: every pattern of semi-continuous columns and SOS supports is an
LP/MILP solved by scipy, with a checked ray for unboundedness.

s, u, v, w: the kind of each model (sos/max/quad/bilinear, the function,
qp/miqp/ncmiqp, the tan parts) heads the text of its wrong answers.

The oracles of a, b and h use highspy (HiGHS's Python module, installed
into .venv by `make bench` from bench/requirements.txt); the others use
scipy and numpy only.

Run from the repository root after `make build measure-build`:
  .venv/bin/python tools/crosscheck_classes.py --models 2000 --seed 0 --classes abcdefghijklmnopqrstuvwxyZCDEGMNOABFHSPQ --timelimit 10

The route matrix (--routes): every model of a class solved by the normal
build (`make build` is enough) on each route given, judged by the class's
oracle against the model as made:
  default    the class's own route (as above)
  presolve0  Presolve 0
  lazynoop   LazyConstraints 1 with the class's callback or one that adds
             nothing (a MIP goes to SCIP's lazy route)
  lazyrow    LazyConstraints 1 and one linear row left out of the model and
             added by cbLazy at the first MIPSOL candidate that breaks it by
             more than 1e-6 (the row drawn from the seed among those holding
             an entry below 1e-6 of the row's largest and of 1, where there
             are such, else among all); n/a for a model without linear rows
             (an LP is solved there too: the library sends an LP with
             LazyConstraints 1 and a callback to SCIP, which calls it at
             MIPSOL)
  scip       TAVRIX_TEST_ENGINE=SCIP in the solving process's environment
The table has a row per class and route: models, n/a, the wrong answers by
kind, crashes (a worker that died, its signal named) and hangs (no answer
after 3 TimeLimits + 60 s), refusals (errors), honest answers (limits,
SUBOPTIMAL, NUMERIC, INF_OR_UNBD not judged wrong) and the total solve time;
and a line per class with the models whose routes gave different certain
verdicts (OPTIMAL objectives apart beyond the class's tolerance, OPTIMAL
against INFEASIBLE or UNBOUNDED, INFEASIBLE against UNBOUNDED), each a
fault, with their seeds.  Each model's answer is written as it comes; a
model that kills its worker is recorded as a crash at its seed and route,
and a new worker goes on after it.

Class I reads the instances and their published optima from --instances
(default ~/.cache/tavrixpy/public-mips; never in the repository): .mps or
.lp files, and .solu files with lines "=opt= name value" or "=inf= name".
That folder was made from HiGHS's check/instances (the MIPs of the
mipInstances list in its check/CMakeLists.txt, whose optima went into
highs-mipInstances.solu) and SCIP's check/instances/MIP (with its
check/testset/short.solu): small_mip, flugpl, lseu, egout, gt2, rgn, bell5,
sp150x300d, p0548, dcmulti, blend2, enigma, misc03, MANN_a9.clq,
semicon1, stein27_inf (published infeasible); 96 models.

The matrix for the note (400 models a class, the 96 of I: 51 minutes with
--procs 2; I's routes through SCIP take 6-11 minutes each):
  .venv/bin/python tools/crosscheck_classes.py --routes default,presolve0,lazynoop,lazyrow,scip --classes yZLKJIFxBf --models 400 --procs 4 --timelimit 10 --out build/matrix
Classes U (ordinary models; the engine alone needs highspy and pyscipopt)
and 4 (ordinary portfolios at fine gaps) there too: their honest column is
a fault as well, and the line "engine alone" gives the engines' own time
for the default route's (measured in the judge's process, not beside the
solve: time them one after the other for a ratio); so for class 5 (MIPGap
0), beside highspy at mip_rel_gap 0.
"""
import argparse
import collections
import concurrent.futures
import itertools
import json
import math
import os
import random
import signal
import subprocess
import sys
import time
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "module"))
import crosscheck_models as cm  # noqa: E402
import crosscheck_matrix as cx  # noqa: E402
from crosscheck_models import INF, MIN, MAX, Problem, Truth  # noqa: E402

BUILDS = {"alone": str(ROOT / "build" / "measure-site"), "normal": None}
PYTHON = str(ROOT / ".venv" / "bin" / "python")


# ---------------------------------------------------------------------------
# (a) portfolio MIQP

def gen_portfolio(seed):
    rng = random.Random(seed)
    nr = np.random.default_rng(seed)
    n = rng.randint(3, 6)
    F = np.round(nr.normal(0, 0.1, (2, n)), 2)
    Q = np.round(F.T @ F + np.diag(np.round(nr.uniform(0.005, 0.03, n), 3)), 5)
    mu = np.round(nr.uniform(0.02, 0.15, n), 3)
    u = [rng.choice([1.0, 1.0, 0.6, 0.4]) for _ in range(n)]
    lo = [rng.choice([0.0, 0.0, 0.05, 0.1]) for _ in range(n)]
    K = rng.randint(1, n)
    rmin = round(rng.uniform(mu.min(), mu.max()), 3)
    lam = rng.choice([0.0, 0.0, 0.2, 1.0])
    X, Z, R = list(range(n)), list(range(n, 2 * n)), 2 * n
    cols = [[0.0, INF, "C"] for _ in X] + [[0.0, 1.0, "B"] for _ in Z] + [[-INF, INF, "C"]]
    rows = [({i: 1.0 for i in X}, "=", 1.0)]
    for i in X:
        rows.append(({i: 1.0, Z[i]: -u[i]}, "<", 0.0))
        if lo[i] > 0:
            rows.append(({i: 1.0, Z[i]: -lo[i]}, ">", 0.0))
    rows.append(({z: 1.0 for z in Z}, "<", float(K)))
    rows.append(({R: 1.0, **{i: -float(mu[i]) for i in X}}, "=", 0.0))
    rows.append(({R: 1.0}, ">", rmin))
    q = {}
    for i in X:
        for j in X[i:]:
            q[(i, j)] = float(Q[i, j] if i == j else 2 * Q[i, j])
    prob = Problem(cols, rows, {R: -lam} if lam else {}, MIN, qobj=q,
                default_ub=set(Z) if rng.random() < 0.7 else set())
    prob.data = dict(n=n, Q=Q, mu=mu, u=u, lo=lo, K=K, rmin=rmin, lam=lam)
    return prob


def portfolio_oracle(prob):
    import highspy
    d = prob.data
    n, Q, mu, u, lo, K, rmin, lam = (d[k] for k in ("n", "Q", "mu", "u", "lo", "K", "rmin", "lam"))
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    # HiGHS's QP solver cycles on a few of these (seed 481): capped, and
    # the pattern solved by SLSQP then.
    h.setOptionValue("qp_iteration_limit", 20000)
    h.setOptionValue("time_limit", 5.0)
    inf = highspy.kHighsInf
    idx = np.arange(n, dtype=np.int32)
    h.addVars(n, np.zeros(n), np.full(n, inf))
    h.addRow(1.0, 1.0, n, idx, np.ones(n))
    h.addRow(rmin, inf, n, idx, mu.astype(float))
    h.changeColsCost(n, idx, -lam * mu.astype(float))
    H = 2 * Q
    start, index, value = [], [], []
    for j in range(n):
        start.append(len(index))
        for i in range(j, n):
            index.append(i)
            value.append(H[i, j])
    start.append(len(index))
    h.passHessian(n, len(value), highspy.HessianFormat.kTriangular, np.array(start, dtype=np.int32),
                  np.array(index, dtype=np.int32), np.array(value))
    truths = []
    for z in itertools.product((0, 1), repeat=n):
        if sum(z) > K:
            continue
        lb = np.array([lo[i] * z[i] for i in range(n)])
        ub = np.array([u[i] * z[i] for i in range(n)])
        # Feasible exactly when the bounds admit a budget of 1 and the best
        # return at budget 1 (greedy by mu) reaches rmin.
        if lb.sum() > 1 + 1e-12 or ub.sum() < 1 - 1e-12:
            continue
        x, left = lb.copy(), 1 - lb.sum()
        for i in np.argsort(-mu):
            t = min(ub[i] - x[i], left)
            x[i] += t
            left -= t
        if mu @ x < rmin - 1e-12:
            continue
        h.changeColsBounds(n, idx, lb, ub)
        h.clearSolver()
        h.run()
        if h.getModelStatus() == highspy.HighsModelStatus.kOptimal:
            x = np.array(h.getSolution().col_value)
        else:
            x = slsqp_pattern(Q, mu, lam, rmin, lb, ub, x)
            if x is None:
                truths.append(Truth("unknown", note=f"QP of pattern {z}: {h.getModelStatus()}"))
                continue
        p = list(x) + [float(v) for v in z] + [float(mu @ x)]
        truths.append(Truth("optimal", value=cm.objective(prob, p), point=p, exact=False))
    return cm.combine(prob, truths)


def slsqp_pattern(Q, mu, lam, rmin, lb, ub, x0):
    from scipy.optimize import minimize
    r = minimize(lambda x: x @ Q @ x - lam * mu @ x, x0, jac=lambda x: 2 * Q @ x - lam * mu,
                 bounds=list(zip(lb, ub)), method="SLSQP", options={"ftol": 1e-14, "maxiter": 1000},
                 constraints=[{"type": "eq", "fun": lambda x: x.sum() - 1, "jac": lambda x: np.ones_like(x)},
                              {"type": "ineq", "fun": lambda x: mu @ x - rmin, "jac": lambda x: mu}])
    return np.clip(r.x, lb, ub) if r.success else None


# ---------------------------------------------------------------------------
# (b) pooling QCP

def gen_pooling(seed):
    rng = random.Random(seed)
    ns, npool, nprod = rng.randint(2, 3), rng.choice([1, 1, 2]), 2
    cq = [float(rng.randint(1, 5)) for _ in range(ns)]
    cost = [float(rng.randint(1, 10)) for _ in range(ns)]
    avail = [float(rng.randint(5, 30)) if rng.random() < 0.7 else None for _ in range(ns)]
    pq = [rng.randint(3, 9) / 2 for _ in range(nprod)]
    price = [float(rng.randint(5, 16)) for _ in range(nprod)]
    dem = [float(rng.randint(5, 30)) if rng.random() < 0.7 else None for _ in range(nprod)]
    cols, f, y, z, q = [], {}, {}, {}, {}

    def col(lb, ub):
        cols.append([lb, ub, "C"])
        return len(cols) - 1

    for i in range(ns):
        for p in range(npool):
            f[i, p] = col(0.0, INF)
    for p in range(npool):
        for j in range(nprod):
            y[p, j] = col(0.0, INF)
    for i in range(ns):
        for j in range(nprod):
            if rng.random() < 0.3:
                z[i, j] = col(0.0, INF)
    for p in range(npool):
        q[p] = col(-INF, INF)
    rows, qrows = [], []
    for p in range(npool):
        rows.append(({**{f[i, p]: 1.0 for i in range(ns)}, **{y[p, j]: -1.0 for j in range(nprod)}}, "=", 0.0))
        qrows.append(({(q[p], y[p, j]): -1.0 for j in range(nprod)}, {f[i, p]: cq[i] for i in range(ns)}, "=", 0.0))
    for j in range(nprod):
        lin = {y[p, j]: -pq[j] for p in range(npool)}
        lin.update({z[i, j]: cq[i] - pq[j] for i in range(ns) if (i, j) in z})
        qrows.append(({(q[p], y[p, j]): 1.0 for p in range(npool)}, lin, "<", 0.0))
        if dem[j] is not None:
            rows.append(({**{y[p, j]: 1.0 for p in range(npool)}, **{z[i, j]: 1.0 for i in range(ns) if (i, j) in z}},
                         "<", dem[j]))
    for i in range(ns):
        if avail[i] is not None:
            rows.append(({**{f[i, p]: 1.0 for p in range(npool)}, **{z[i, j]: 1.0 for j in range(nprod) if (i, j) in z}},
                         "<", avail[i]))
    obj = collections.defaultdict(float)
    for (p, j), c in y.items():
        obj[c] += price[j]
    for (i, p), c in f.items():
        obj[c] -= cost[i]
    for (i, j), c in z.items():
        obj[c] += price[j] - cost[i]
    prob = Problem(cols, rows, dict(obj), MAX, qrows=qrows, nonconvex=True)
    # The profit is unbounded exactly when an uncapped product takes a mix
    # of uncapped sources (through a pool, whose quality is free) of a
    # quality within its limit for less than its price: as flows grow, the
    # capped sources' and products' share vanishes.  Single sources and
    # pairs are the vertices of the mixes.
    ray = None
    free_src = [i for i in range(ns) if avail[i] is None]
    for j in range(nprod):
        if dem[j] is not None:
            continue
        mixes = [{i: 1.0} for i in free_src if cq[i] <= pq[j]]
        for i, k in itertools.permutations(free_src, 2):
            if cq[i] <= pq[j] < cq[k]:
                lam = (pq[j] - cq[i]) / (cq[k] - cq[i])
                mixes.append({i: 1 - lam, k: lam})
        for mix in mixes:
            if sum(v * cost[i] for i, v in mix.items()) < price[j] - 1e-9:
                ray = (j, mix)
    prob.data = dict(q=q, f=f, y=y, cq=cq, pq=pq, ray=ray)
    return prob


def fixed_lp(prob, fixed):
    """The LP over the other columns with the columns of `fixed` at their
    values (every quadratic term has a fixed factor): (cols, rows, obj)."""
    rows = list(prob.rows)
    for qt, lin, s, b in prob.qrows:
        coefs = collections.defaultdict(float, lin)
        for (i, j), v in qt.items():
            if i in fixed:
                coefs[j] += v * fixed[i]
            else:
                coefs[i] += v * fixed[j]
        rows.append((dict(coefs), s, b))
    return rows


def pooling_oracle(prob):
    import highspy
    qc = prob.data["q"]
    qcols = [qc[p] for p in sorted(qc)]
    cqs = prob.data["cq"]
    lo, hi = min(cqs), max(cqs)
    n = len(prob.cols)
    fixed0 = {c: lo for c in qcols}
    rows = fixed_lp(prob, fixed0)
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    h.setOptionValue("presolve", "off")
    inf = highspy.kHighsInf
    lbs = np.array([0.0 if c not in qcols else 0.0 for c in range(n)])
    ubs = np.array([inf if c not in qcols else 0.0 for c in range(n)])
    h.addVars(n, lbs, ubs)
    for coefs, s, b in rows:
        idx = np.array(list(coefs), dtype=np.int32)
        h.addRow(b if s in ">=" else -inf, b if s in "<=" else inf, len(idx), idx, np.array(list(coefs.values())))
    h.changeColsCost(n, np.arange(n, dtype=np.int32), np.array([prob.obj.get(j, 0.0) for j in range(n)]))
    h.changeObjectiveSense(highspy.ObjSense.kMaximize)
    nlin = len(prob.rows)
    best = [None, None]
    evidence = []

    def at(qv):
        fixed = dict(zip(qcols, qv))
        for r, (qt, lin, s, b) in enumerate(prob.qrows):
            coefs = collections.defaultdict(float, lin)
            for (i, j), v in qt.items():
                coefs[j] += v * fixed[i]
            for j, v in coefs.items():
                h.changeCoeff(nlin + r, j, v)
        h.run()
        st = h.getModelStatus()
        if st == highspy.HighsModelStatus.kUnbounded and not evidence:
            ok, _, ray = h.getPrimalRay()
            if ok:
                evidence.append((list(qv), list(ray)))
            return math.inf
        if st != highspy.HighsModelStatus.kOptimal:
            return -math.inf
        x = list(h.getSolution().col_value)
        for c, v in fixed.items():
            x[c] = v
        val = cm.objective(prob, x)
        if not cm.violations(prob, x, tol=1e-7) and (best[0] is None or val > best[0]):
            best[0], best[1] = val, x
        return val

    k = len(qcols)
    grid = np.linspace(lo, hi, 101 if k == 1 else 13)
    # A ray of flows needs a pool quality that its sources can mix and its
    # products take, often exactly one source's quality or a product's
    # limit: those are on the grid too.
    special = sorted({float(v) for v in list(cqs) + list(prob.data["pq"]) if lo <= v <= hi})
    axis = sorted(set(grid.tolist()) | set(special))
    vals = {qv: at(qv) for qv in itertools.product(axis, repeat=k)}
    if evidence:
        qv, ray = evidence[0]
        p = [0.0] * n
        for c, v in zip(qcols, qv):
            p[c] = v
        d = np.array(ray)
        gain = sum(prob.obj.get(j, 0.0) * d[j] for j in range(n))
        far = [p[j] + 1e3 * d[j] / max(1e-300, np.abs(d).max()) for j in range(n)]
        if gain > 1e-9 and not cm.violations(prob, p, tol=1e-7) and not cm.violations(prob, far, tol=1e-7):
            if prob.data["ray"] is None:
                return Truth("unknown", note=f"qualities {fmt(qv)}: ray {fmt(ray)} of a model called bounded")
            return Truth("unbounded", point=p, note=f"qualities {fmt(qv)}: ray {fmt(ray)}")
    # Refine around the best grid points by golden sections along each quality.
    step = grid[1] - grid[0]
    for qv in sorted(vals, key=lambda v: -vals[v])[:3]:
        cur = list(qv)
        for _ in range(2):
            for t in range(k):
                a, b = max(lo, cur[t] - step), min(hi, cur[t] + step)
                g = (math.sqrt(5) - 1) / 2
                for _ in range(30):
                    c1, c2 = b - g * (b - a), a + g * (b - a)
                    v1 = at(cur[:t] + [c1] + cur[t + 1:])
                    v2 = at(cur[:t] + [c2] + cur[t + 1:])
                    if v1 >= v2:
                        b = c2
                    else:
                        a = c1
                cur[t] = (a + b) / 2
    if prob.data["ray"] is not None:
        j, mix = prob.data["ray"]
        p = [0.0] * n
        p[qcols[0]] = sum(v * cqs[i] for i, v in mix.items())
        far = list(p)
        for i, v in mix.items():
            far[prob.data["f"][i, 0]] = 1e3 * v
        far[prob.data["y"][0, j]] = 1e3
        if cm.violations(prob, p, tol=1e-7) or cm.violations(prob, far, tol=1e-7) or \
                cm.objective(prob, far) <= cm.objective(prob, p):
            return Truth("unknown", note=f"mix {mix} into product {j}: ray not checked")
        return Truth("unbounded", point=p, note=f"mix {mix} of uncapped sources into uncapped product {j}")
    if best[0] is None:
        return Truth("unknown", note="no checked point")
    return Truth("optimal", value=best[0], point=best[1], exact=False,
                 note="bounded; the optimum from a grid of qualities (not exact)")


def fmt(v):
    return cm.fmt(v)


# ---------------------------------------------------------------------------
# (h) convex continuous QCP: ellipsoids over a few columns, linear rows and
# free columns outside them

def gen_convex_qcp(seed):
    rng = random.Random(seed)
    n = rng.randint(3, 5)
    cols, anchor = [], []
    for _ in range(n):
        pos = rng.random() < 0.25
        cols.append([0.0 if pos else -INF, INF, "C"])
        anchor.append(float(rng.randint(0 if pos else -3, 3)))
    qrows, ell = [], []
    for _ in range(rng.randint(1, 2)):
        S = sorted(rng.sample(range(n), rng.randint(2, min(3, n))))
        G = np.array([[rng.randint(-2, 2) for _ in S] for _ in S], dtype=float)
        M = G.T @ G + rng.randint(1, 2) * np.eye(len(S))
        c = np.array([anchor[j] + rng.randint(-1, 1) for j in S], dtype=float)
        a = np.array([anchor[j] for j in S])
        r = float((a - c) @ M @ (a - c) + rng.randint(0, 6))
        if rng.random() < 0.1:
            r = max(0.5, r - rng.randint(1, 4))
        if r <= 0:
            r = 1.0
        qt = {}
        for u, i in enumerate(S):
            for v in range(u, len(S)):
                qt[(i, S[v])] = float(M[u, v] if u == v else 2 * M[u, v])
        Mc = M @ c
        qrows.append((qt, {j: float(-2 * Mc[u]) for u, j in enumerate(S)}, "<", float(r - c @ M @ c)))
        ell.append((S, M, c, r))
    rows = cm.anchored_rows(rng, anchor, list(range(n)), rng.randint(1, 3), tight=0.1)
    sense = rng.choice([MIN, MAX])
    obj = cm.random_objective(rng, n)
    qobj = {}
    if sense == MIN and rng.random() < 0.3:
        for j in rng.sample(range(n), 2):
            t = rng.randint(-2, 2)
            qobj[(j, j)] = 1.0
            obj[j] = obj.get(j, 0.0) - 2 * t
    prob = Problem(cols, rows, obj, sense, qobj=qobj, qrows=qrows)
    prob.data = dict(ell=ell)
    return prob


def convex_qcp_oracle(prob, iters=400):
    """Supporting hyperplanes: the LP over the rows, the ellipsoids' boxes
    and cuts tangent to each quadratic row at the point where the segment
    from its centre to the LP point leaves it (and to the objective's
    epigraph), until the LP point breaks no quadratic row by 1e-9."""
    import highspy
    n = len(prob.cols)
    ell = prob.data["ell"]
    lb = [c[0] if cm.finite(c[0]) else -math.inf for c in prob.cols]
    ub = [c[1] if cm.finite(c[1]) else math.inf for c in prob.cols]
    for S, M, c, r in ell:
        Mi = np.linalg.inv(M)
        for u, j in enumerate(S):
            w = math.sqrt(r * Mi[u, u]) * (1 + 1e-9) + 1e-9
            lb[j], ub[j] = max(lb[j], c[u] - w), min(ub[j], c[u] + w)
    if any(a > b for a, b in zip(lb, ub)):
        return Truth("infeasible", note="the ellipsoids' boxes do not meet")
    quad = bool(prob.qobj)
    nv = n + quad   # an epigraph column for a quadratic objective
    h = highspy.Highs()
    h.setOptionValue("output_flag", False)
    h.setOptionValue("presolve", "off")
    h.setOptionValue("primal_feasibility_tolerance", 1e-10)
    h.setOptionValue("dual_feasibility_tolerance", 1e-10)
    inf = highspy.kHighsInf
    h.addVars(nv, np.array(lb + [0.0] * quad), np.array([min(v, inf) for v in ub] + [inf] * quad))
    A_rows = []

    def add_row(coefs, s, b):
        idx = np.array(list(coefs), dtype=np.int32)
        h.addRow(b if s in ">=" else -inf, b if s in "<=" else inf, len(idx), idx, np.array(list(coefs.values())))
        A_rows.append((coefs, s, b))

    for coefs, s, b in prob.rows:
        add_row(coefs, s, b)
    # constraint functions g(v) <= 0 with an interior point each
    funcs = []
    for (qt, lin, s, b), (S, M, c, r) in zip(prob.qrows, ell):
        cen = np.zeros(nv)
        cen[S] = c
        funcs.append((qt, lin, b, None, cen))
    if quad:
        # f(x) - t <= 0, the quadratic part of f convex (squares only here)
        cen = np.zeros(nv)
        cen[n] = 1.0
        funcs.append((prob.qobj, {}, 0.0, n, cen))

    def g(f, v):
        qt, lin, b, tcol, _ = f
        val = sum(q * v[i] * v[j] for (i, j), q in qt.items()) + sum(a * v[j] for j, a in lin.items()) - b
        return val - (v[tcol] if tcol is not None else 0.0)

    def grad(f, v):
        qt, lin, b, tcol, _ = f
        gr = np.zeros(nv)
        for (i, j), q in qt.items():
            gr[i] += q * v[j]
            gr[j] += q * v[i]
        for j, a in lin.items():
            gr[j] += a
        if tcol is not None:
            gr[tcol] -= 1
        return gr

    def cut(f, v):
        v0 = f[4]
        # g(v0 + s (v - v0)) = 0 for s in (0, 1]: bisection (g is convex along the segment)
        a, b = 0.0, 1.0
        for _ in range(60):
            mid = (a + b) / 2
            if g(f, v0 + mid * (v - v0)) > 0:
                b = mid
            else:
                a = mid
        w = v0 + b * (v - v0)
        gr = grad(f, w)
        coefs = {j: float(gr[j]) for j in range(nv) if gr[j] != 0}
        if coefs:
            add_row(coefs, "<", float(gr @ w - g(f, w)))

    cost = np.array([prob.obj.get(j, 0.0) for j in range(n)] + [1.0] * quad)
    qcols = sorted({i for i, _ in prob.qobj})
    if quad:
        # Cuts of the epigraph far out (+-1000 on each squared column), so
        # that the LP is bounded along those columns from the start.
        for signs in itertools.product((-1e3, 1e3), repeat=len(qcols)):
            w = np.zeros(nv)
            w[qcols] = signs
            w[n] = g(funcs[-1], w) + sum(prob.qobj[(i, i)] * w[i] ** 2 for i in qcols)
            gr = grad(funcs[-1], w)
            add_row({j: float(gr[j]) for j in range(nv) if gr[j] != 0}, "<", float(gr @ w - g(funcs[-1], w)))
        # the objective's centre: its linear part over the squares' terms
        v0 = funcs[-1][4]
        for (i, _), q in prob.qobj.items():
            v0[i] = -prob.obj.get(i, 0.0) / (2 * q)
        v0[n] = g(funcs[-1], np.where(np.arange(nv) == n, 0.0, v0)) + 1.0
    # First a feasible point (objective 0), then the objective.
    for phase in (0, 1):
        h.changeColsCost(nv, np.arange(nv, dtype=np.int32), cost * phase if phase else np.zeros(nv))
        h.changeObjectiveSense(highspy.ObjSense.kMinimize if prob.sense == MIN or not phase
                               else highspy.ObjSense.kMaximize)
        last = None
        for it in range(iters):
            h.run()
            st = h.getModelStatus()
            if st == highspy.HighsModelStatus.kInfeasible:
                return Truth("infeasible", note=f"outer approximation infeasible ({it} cuts)")
            if st != highspy.HighsModelStatus.kOptimal and phase == 1:
                # The ellipsoids' columns are boxed: the ray moves only free
                # columns outside every quadratic row; checked on the rows.
                # The squared columns of the objective must not move along
                # a ray (the objective would grow on it).
                c = prob.sense * cost
                A, lo_, hi_, lb_, ub_ = cm._arrays([[0.0 if j in qcols else lb[j], 0.0 if j in qcols else ub[j], "C"]
                                                    for j in range(n)] + [[0, INF, "C"]] * quad, A_rows, nv)
                d = cm._ray(c, A, lo_, hi_, lb_, ub_, np.zeros(nv))
                if d is None or feas is None:
                    return Truth("unknown", note="LP unbounded without a checked ray")
                return Truth("unbounded", point=feas, note=f"ray {fmt(d)}")
            if st != highspy.HighsModelStatus.kOptimal:
                return Truth("unknown", note=f"LP {st}")
            v = np.array(h.getSolution().col_value)
            bad = [f for f in funcs if g(f, v) > 1e-9]
            if phase == 0:
                bad = bad[:len(prob.qrows)] if quad else bad
                bad = [f for f in bad if f[3] is None]
            # Done when no quadratic row is broken by 1e-9, or when the LP
            # point stops moving (the LP's own tolerance) within 1e-7.
            if not bad or (last is not None and np.array_equal(v, last) and max(g(f, v) for f in bad) <= 1e-7):
                break
            last = v
            for f in bad:
                cut(f, v)
        else:
            return Truth("unknown", note=f"no convergence in {iters} cuts")
        p = [float(a) for a in v[:n]]
        if phase == 0:
            feas = p
    bad = cm.violations(prob, p, tol=1e-7)
    if bad:
        return Truth("unknown", note=f"oracle point breaks {bad[:2]}")
    return Truth("optimal", value=cm.objective(prob, p), point=p, exact=True, note="outer approximation")


# ---------------------------------------------------------------------------
# (j), (l): near the feasibility boundary, every integer point

def gap_data(rng):
    n, m = rng.randint(5, 8), rng.randint(2, 3)
    w = np.array([[rng.randint(5, 25) for _ in range(m)] for _ in range(n)])
    c = np.array([[rng.randint(1, 20) for _ in range(m)] for _ in range(n)])
    assign = np.array(list(itertools.product(range(m), repeat=n)))        # (m^n, n)
    loads = np.stack([(w[np.arange(n), assign] * (assign == j)).sum(1) for j in range(m)], 1)
    costs = c[np.arange(n), assign].sum(1)
    return n, m, w, c, assign, loads, costs


def gap_problem(n, m, w, c, caps, default_ub):
    X = {(i, j): i * m + j for i in range(n) for j in range(m)}
    cols = [[0.0, 1.0, "B"] for _ in X]
    rows = [({X[i, j]: 1.0 for j in range(m)}, "=", 1.0) for i in range(n)]
    rows += [({X[i, j]: float(w[i, j]) for i in range(n)}, "<", float(caps[j])) for j in range(m) if caps[j] is not None]
    obj = {X[i, j]: float(c[i, j]) for i in range(n) for j in range(m)}
    return Problem(cols, rows, obj, MIN, default_ub=set(X.values()) if default_ub else set()), X


def enum_truth(prob, points, ok, vals, make_point):
    """The exact answer from every integer point (`ok` a mask, `vals`
    their objective values)."""
    if not ok.any():
        return Truth("infeasible", note="no integer point")
    k = int(np.argmin(prob.sense * vals + np.where(ok, 0, np.inf)))
    p = make_point(points[k])
    return Truth("optimal", value=cm.objective(prob, p), point=p)


def gen_gap(seed, quad=False):
    rng = random.Random(seed)
    n, m, w, c, assign, loads, costs = gap_data(rng)
    base = w.sum(0) / m
    need = (loads / base).max(1)
    delta = rng.uniform(-0.06, 0.06)
    caps = [math.floor(base[j] * need.min() * (1 + (abs(delta) + 0.1 if quad else delta))) for j in range(m)]
    ok = (loads <= np.array(caps)).all(1)
    prob, X = gap_problem(n, m, w, c, caps, rng.random() < 0.5)
    sq = (loads.astype(np.int64) ** 2).sum(1)
    if quad:
        rstar = sq[ok].min() if ok.any() else sq.min()
        R = math.floor(rstar * (1 + rng.uniform(-0.05, 0.05)))
        ok = ok & (sq <= R)
        qt = collections.defaultdict(float)
        for j in range(m):
            for i1 in range(n):
                for i2 in range(i1, n):
                    qt[(X[i1, j], X[i2, j])] += float(w[i1, j] * w[i2, j] * (1 if i1 == i2 else 2))
        prob.qrows.append((dict(qt), {}, "<", float(R)))

    def point(a):
        p = [0.0] * len(prob.cols)
        for i in range(n):
            p[X[i, int(a[i])]] = 1.0
        return p

    return prob, enum_truth(prob, assign, ok, costs.astype(float), point)


def gen_knapsack(seed, quad=False):
    rng = random.Random(seed)
    n = rng.randint(4, 6)
    u = [rng.randint(1, 4) for _ in range(n)]
    pts = np.array(list(itertools.product(*[range(v + 1) for v in u])), dtype=np.int64)
    cols = [[0.0, float(v), "I"] for v in u]
    rows, ok = [], np.ones(len(pts), dtype=bool)
    for _ in range(rng.randint(1, 3)):
        a = np.array([rng.randint(2, 15) * rng.choice([1, 1, -1]) for _ in range(n)])
        act = pts @ a
        b = int(rng.randint(int(act.min()), int(act.max())))
        coefs = {j: float(a[j]) for j in range(n)}
        kind = rng.random()
        if kind < 0.4:
            rows.append((coefs, "=", float(b)))
            ok &= act == b
        else:
            wdt = rng.randint(0, 2)
            rows += [(coefs, ">", float(b)), (coefs, "<", float(b + wdt))]
            ok &= (act >= b) & (act <= b + wdt)
    obj = {j: float(rng.randint(-5, 5)) for j in range(n)}
    prob = Problem(cols, rows, obj, rng.choice([MIN, MAX]))
    if quad:
        t = np.array([rng.randint(0, 2 * v) / 2 for v in u])
        d2 = ((pts - t) ** 2).sum(1)
        rstar = d2[ok].min() if ok.any() else d2.min()
        r = rstar * (1 + rng.uniform(-0.1, 0.1)) + rng.choice([0, 0.25, -0.25])
        ok = ok & (d2 <= r + 1e-12)
        prob.qrows.append(({(j, j): 1.0 for j in range(n)}, {j: float(-2 * t[j]) for j in range(n)}, "<",
                           float(r - (t ** 2).sum())))
    vals = pts @ np.array([obj[j] for j in range(n)])
    return prob, enum_truth(prob, pts, ok, vals.astype(float), lambda p: [float(v) for v in p])


def random_mip_problem(seed, relax=False):
    """tests/module/random_models.py's random MIP (free and bounded
    columns of every type, fractional coefficients and sides) as a Problem."""
    import random_models
    cols, rows, obj, sense = random_models.random_mip(seed)
    cols = [[lb if math.isfinite(lb) else -INF, ub if math.isfinite(ub) else INF, "C" if relax else vt]
            for lb, ub, vt in cols]
    rows = [({j: a for j, a in zip(idx, coef)}, s, rhs) for idx, coef, s, rhs in rows]
    return Problem(cols, rows, {j: c for j, c in enumerate(obj) if c}, MIN if sense == 1 else MAX)


def gen_random_mip(seed):
    prob = random_mip_problem(seed)
    return prob, cm.linear_oracle(prob)


# ---------------------------------------------------------------------------
# (k) LPs near the feasibility boundary, answers with certificates

def lp_truth(prob):
    """Feasibility by an elastic LP (a checked point, or a checked Farkas
    combination of the rows), then the optimum or a checked ray."""
    from scipy.optimize import linprog
    n = len(prob.cols)
    A, lo, hi, lb, ub = cm._arrays(prob.cols, prob.rows, n)
    Aub = np.vstack([A[np.isfinite(hi)], -A[np.isfinite(lo)]])
    bub = np.concatenate([hi[np.isfinite(hi)], -lo[np.isfinite(lo)]])
    k = len(bub)
    # min sum s: Aub x - s <= bub
    res = linprog(np.concatenate([np.zeros(n), np.ones(k)]), A_ub=np.hstack([Aub, -np.eye(k)]), b_ub=bub,
                  bounds=list(zip(np.where(np.isfinite(lb), lb, None), np.where(np.isfinite(ub), ub, None)))
                  + [(0, None)] * k, method="highs-ds", options={"presolve": False})
    if res.status != 0:
        return Truth("unknown", note=f"elastic LP {res.message}")
    if res.fun <= 1e-9:
        x = list(res.x[:n])
        if cm.violations(prob, x, tol=1e-8):
            return Truth("unknown", note="elastic point not feasible")
        feas = x
    else:
        y = -np.asarray(res.ineqlin.marginals)
        y = np.where(y > 0, y, 0.0)
        gvec = Aub.T @ y
        rhs = float(y @ bub)
        low = 0.0
        for j in range(n):
            if abs(gvec[j]) <= 1e-9 * (1 + np.abs(y).sum()):
                continue
            end = lb[j] if gvec[j] > 0 else ub[j]
            if not np.isfinite(end):
                return Truth("unknown", note="Farkas combination not checked")
            low += gvec[j] * end
        if low > rhs + 1e-7 * (1 + abs(rhs)):
            return Truth("infeasible", note=f"Farkas: {low:.6g} > {rhs:.6g}")
        return Truth("unknown", note="Farkas combination not checked")
    c = np.array([prob.sense * prob.obj.get(j, 0.0) for j in range(n)])
    res = linprog(c, A_ub=Aub if k else None, b_ub=bub if k else None,
                  bounds=list(zip(np.where(np.isfinite(lb), lb, None), np.where(np.isfinite(ub), ub, None))),
                  method="highs-ds", options={"presolve": False})
    if res.status == 3:
        d = cm._ray(c, A, lo, hi, lb, ub, np.zeros(n))
        if d is None:
            return Truth("unknown", note="unbounded LP without a checked ray")
        return Truth("unbounded", point=feas, note=f"ray {fmt(d)}")
    if res.status != 0:
        return Truth("unknown", note=f"LP {res.message}")
    x = list(res.x)
    if cm.violations(prob, x, tol=1e-8):
        return Truth("unknown", note="LP optimum not feasible")
    return Truth("optimal", value=cm.objective(prob, x), point=x)


def gen_gap_lp(seed):
    from scipy.optimize import linprog
    rng = random.Random(seed)
    n, m = rng.randint(5, 12), rng.randint(2, 4)
    w = np.array([[rng.randint(5, 25) for _ in range(m)] for _ in range(n)])
    c = np.array([[rng.randint(1, 20) for _ in range(m)] for _ in range(n)])
    base = w.sum(0) / m
    # the least capacity factor s of the relaxation: min s, loads <= s base
    nv = n * m + 1
    A_eq = np.zeros((n, nv))
    for i in range(n):
        A_eq[i, i * m:(i + 1) * m] = 1
    A_ub = np.zeros((m, nv))
    for j in range(m):
        for i in range(n):
            A_ub[j, i * m + j] = w[i, j]
        A_ub[j, -1] = -base[j]
    r = linprog(np.eye(nv)[-1], A_ub=A_ub, b_ub=np.zeros(m), A_eq=A_eq, b_eq=np.ones(n),
                bounds=[(0, 1)] * (nv - 1) + [(0, None)], method="highs")
    s = r.fun
    delta = rng.choice([-1, 1]) * rng.uniform(0.002, 0.05)
    caps = [round(base[j] * s * (1 + delta), 4) for j in range(m)]
    prob, _ = gap_problem(n, m, w, c, caps, False)
    prob.cols = [[0.0, 1.0, "C"] for _ in prob.cols]
    return prob


def gen_random_lp(seed):
    rng = random.Random(seed)
    n, m = rng.randint(3, 6), rng.randint(3, 6)
    cols, anchor = [], []
    for _ in range(n):
        kind = rng.choice(["free", "free", "pos", "box"])
        lb, ub = {"free": (-INF, INF), "pos": (0.0, INF), "box": (-5.0, 5.0)}[kind]
        cols.append([lb, ub, "C"])
        anchor.append(float(rng.randint(0 if kind == "pos" else -4, 4)))
    rows = []
    for _ in range(m):
        idx = rng.sample(range(n), rng.randint(2, n))
        coefs = {j: float(rng.randint(-5, 5) or 1) for j in idx}
        act = sum(a * anchor[j] for j, a in coefs.items())
        s = rng.choice("<<>=")
        slack = 0 if rng.random() < 0.5 else rng.randint(1, 3)
        rows.append((coefs, s, act + (slack if s == "<" else -slack if s == ">" else 0)))
    # push one or two tight rows past the anchor: at the boundary
    for r in rng.sample(range(m), rng.randint(1, 2)):
        coefs, s, b = rows[r]
        e = rng.choice([0.5, 1.0, 0.01])
        rows[r] = (coefs, s, b - e if s == "<" else b + e if s == ">" else b + rng.choice([-e, e]))
    return Problem(cols, rows, cm.random_objective(rng, n), rng.choice([MIN, MAX]))


# ---------------------------------------------------------------------------
# (S) small convex nonlinear models near 0, against pyscipopt alone

def gen_convex_small(seed):
    """A convex MIQP, MIQCP or QCP (seed % 3) of 2..4 columns with bounds
    about 0 and Q = B B^T / n; on even seeds every cost pushes towards 0 (c_j
    >= 0 on columns with lb 0, <= 0 on those with ub 0, 0 elsewhere) and
    every side holds x = 0 with room, so that the optimum is exactly 0."""
    rng = random.Random(seed)
    nr = np.random.default_rng(seed)
    kind = ("MIQP", "MIQCP", "QCP")[seed % 3]
    zero = seed % 2 == 0
    n = rng.randint(2, 4)
    lb = [float(rng.choice([-3, -2, -1, 0])) for _ in range(n)]
    ub = [float(rng.choice([0, 1, 2, 3])) for _ in range(n)]
    for j in range(n):
        if lb[j] == ub[j]:
            ub[j] = 1.0
    integ = [kind != "QCP" and rng.random() < 0.5 for _ in range(n)]
    if kind != "QCP" and not any(integ):
        integ[rng.randrange(n)] = True
    cols = [[lb[j], ub[j], "I" if integ[j] else "C"] for j in range(n)]
    # A point of the model the sides hold with room (0 where the optimum is).
    anchor = [0.0] * n if zero else [float(rng.randint(int(lb[j]), int(ub[j]))) for j in range(n)]

    def psd():
        B = nr.normal(0, 1, (n, n))
        return B @ B.T / n

    def quad_terms(M):
        return {(i, j): float(M[i, i] if i == j else 2 * M[i, j]) for i in range(n) for j in range(i, n)}

    def quad_at(M, x):
        return float(np.asarray(x) @ M @ np.asarray(x))

    if zero:
        obj = {j: float(rng.choice([0, 1, 2, 4]) if lb[j] == 0 else -rng.choice([0, 1, 2, 4]) if ub[j] == 0 else 0)
               for j in range(n)}
    else:
        obj = {j: float(rng.randint(-4, 4)) for j in range(n)}
    rows = []
    for _ in range(2):
        a = {j: float(rng.randint(-3, 3)) for j in range(n)}
        rows.append((a, "<", sum(a[j] * anchor[j] for j in range(n)) + rng.randint(1, 6)))
    qrows = []
    if kind != "MIQP":
        for _ in range(rng.randint(1, 2)):
            P = psd()
            q = {j: float(rng.randint(-2, 2)) for j in range(n)}
            rhs = quad_at(P, anchor) + sum(q[j] * anchor[j] for j in range(n)) + rng.choice([1.0, 5.0, 10.0])
            qrows.append((quad_terms(P), q, "<", rhs))
    prob = Problem(cols, rows, obj, MIN, qobj=quad_terms(psd()), qrows=qrows)
    prob.data = dict(kind=kind, zero=zero)
    return prob


def pyscipopt_alone(prob):
    """pyscipopt 6.3 alone over the model (its quadratic objective through
    an epigraph column, as SCIP takes it): Truth "optimal" at its optimum
    (exact, 0, where the model is built with its optimum at 0), else what
    it says."""
    import pyscipopt as ps
    m = ps.Model()
    m.hideOutput()
    m.setParam("limits/time", 60)
    x = [m.addVar(lb=lb, ub=ub, vtype="I" if t == "I" else "C") for lb, ub, t in prob.cols]
    for coefs, s, b in prob.rows:
        m.addCons(ps.quicksum(a * x[j] for j, a in coefs.items()) <= b)
    for q, a, s, r in prob.qrows:
        m.addCons(ps.quicksum(v * x[i] * x[j] for (i, j), v in q.items())
                  + ps.quicksum(c * x[j] for j, c in a.items()) <= r)
    t = m.addVar(lb=None, ub=None)
    m.addCons(ps.quicksum(v * x[i] * x[j] for (i, j), v in prob.qobj.items())
              + ps.quicksum(c * x[j] for j, c in prob.obj.items()) <= t)
    m.setObjective(t, "minimize")
    m.optimize()
    st = m.getStatus()
    if st != "optimal":
        return Truth({"infeasible": "infeasible", "unbounded": "unbounded"}.get(st, "unknown"), note=f"pyscipopt {st}")
    point = [m.getVal(v) for v in x]
    if prob.data["zero"]:
        return Truth("optimal", value=0.0, point=[0.0] * len(x), note=f"0 by construction; pyscipopt {m.getObjVal()!r}")
    return Truth("optimal", value=m.getObjVal(), point=point, exact=False, note="pyscipopt")


# ---------------------------------------------------------------------------
# The classes

class Class:
    objtol = 1e-6
    timelimit = None    # the class's own TimeLimit, for every --timelimit

    def make(self, seed):
        """(model, truth-or-None): truth None means `truth` computes it."""
        raise NotImplementedError

    def truth(self, model, env):
        raise NotImplementedError

    def solve(self, tx, env, model, timelimit):
        return cm.solve_problem(tx, env, model, timelimit)

    def judge(self, model, truth, res, env):
        return cm.judge(model, truth, res, self.objtol)

    def agree(self, model, truth, a, b):
        """Whether two OPTIMAL objectives of the model, from two routes, are
        one answer (--routes' cross-route check), at the judge's tolerance."""
        return abs(a - b) <= self.objtol * (1 + max(abs(a), abs(b)))


class Linear(Class):
    def __init__(self, gen, oracle, objtol=1e-6):
        self.gen, self.oracle, self.objtol = gen, oracle, objtol

    def make(self, seed):
        return self.gen(seed), None

    def truth(self, model, env):
        return self.oracle(model)


class Kinds(Linear):
    """Linear, with the model's kind (prob.data["kind"]) ahead of the text
    of a wrong answer."""

    def judge(self, model, truth, res, env):
        v = cm.judge(model, truth, res, self.objtol)
        return v if v is None else (v[0], f"{model.data['kind']}: {v[1]}")


class WithParams(Linear):
    """Linear, each model solved with the parameters of its
    prob.data["params"] (none: the class's environment)."""

    def solve(self, tx, env, model, timelimit):
        params = model.data.get("params")
        if params:
            env = tx.Env(params={"OutputFlag": 0, **params})
        return cm.solve_problem(tx, env, model, timelimit)


class Precomputed(Class):
    def __init__(self, gens):
        self.gens = gens

    def make(self, seed):
        return self.gens[seed % len(self.gens)](seed)

    def truth(self, model, env):
        raise AssertionError


class LPs(Linear):
    def make(self, seed):
        return [gen_random_lp, gen_gap_lp, lambda s: random_mip_problem(s, relax=True)][seed % 3](seed), None


def near_zeros_as_zeros(p):
    """The point with entries within 1e-6 of zero set to zero."""
    return {j: 0.0 if abs(v) <= 1e-6 else v for j, v in p.items()}


def genconstr_violations(m, p, quad):
    """What the point breaks in the model, as test_units_enumerated sees
    it, but for counts of nonzeros: an entry within 1e-6 of zero counts as
    zero there (the library counts a continuous operand as nonzero from 10
    FeasibilityTol on; the enumeration's points count from 1e-9, and a
    semi-continuous column's zero returned as 1e-9 made a count of 2 look
    wrong)."""
    import test_units_enumerated as tue
    bad = tue.point_violations(m, p, quad)
    if bad and all(b.startswith("norm result") for b in bad) and not tue.point_violations(m, near_zeros_as_zeros(p), quad):
        return []
    return bad


class Genconstr(Class):
    """The existing generator of open models, huge bounds left out (they
    are refused by rule); routes in turn: plain, with a callback, with a
    quadratic objective term."""
    ROUTES = ("default", "global", "quadratic")

    def make(self, seed):
        import test_units_enumerated as tue
        model, exact = tue.open_model(seed)
        cols = [(-INF if abs(lb) in tue.BIG else lb, INF if abs(ub) in tue.BIG else ub, vt, dom)
                for lb, ub, vt, dom in model[0]]
        model = (cols,) + tuple(model[1:])
        route = self.ROUTES[seed % 3]
        return (model, exact, route, tue.open_quad(seed, model) if route == "quadratic" else None), None

    def solve(self, tx, env, model, timelimit):
        import test_units_enumerated as tue
        m, exact, route, quad = model
        t0 = time.perf_counter()
        status, objval, point = tue.solve_open(env, m, route, quad)
        out = {"status": status, "time": time.perf_counter() - t0}
        if status == "error":
            out["error"] = objval
        elif point is not None:
            out.update(objval=objval, x=[point[j] for j in range(len(point))])
        return out

    def truth(self, model, env):
        import test_units_enumerated as tue
        m, exact, route, quad = model
        best = tue.enumerate_optimum(m, tue.BOXES[1], quad)
        return Truth("feasible", value=best, exact=False, note="box point") if best is not None else \
            Truth("unknown", note="no point in the box")

    def judge(self, model, truth, res, env):
        import test_units_enumerated as tue
        m, exact, route, quad = model
        st = res["status"]
        if st == "error":
            return None
        point = dict(enumerate(res["x"])) if "x" in res else None
        v = tue.judge(m, exact, quad, st, res.get("objval"), point, env)
        if v is not None and v.startswith("OPTIMAL at a point") and not genconstr_violations(m, point, quad):
            v = tue.judge(m, exact, quad, st, res.get("objval"), near_zeros_as_zeros(point), env)
        if v is None:
            return None
        for prefix, kind in (("OPTIMAL at a point", cm.BADPOINT), ("ObjVal", cm.BADPOINT),
                             ("OPTIMAL with ObjVal", cm.BADPOINT), ("OPTIMAL", cm.BEATEN),
                             ("INFEASIBLE", cm.VERDICT), ("UNBOUNDED", cm.VERDICT), ("INF_OR_UNBD", cm.INFUNBD)):
            if v.startswith(prefix):
                return kind, f"route {route}: {v}"
        return "other", f"route {route}: {v}"


class IntQCP(Class):
    """Pure-integer QCPs; odd seeds with a far column (a bound from 1e10
    to 9.9e14)."""
    BIGS = (1e10, 3.3e11, 7.1e12, 2.03e13, 4.4e14, 9.9e14)

    def make(self, seed):
        big = self.BIGS[(seed // 2) % len(self.BIGS)] if seed % 2 else None
        return cm.gen_int_qcp(seed, big), None

    def truth(self, model, env):
        return cm.int_qcp_oracle(model)


def level_beaten(v):
    """A level off its optimum (judge_multiobj) counted as a beaten
    OPTIMAL: the table shows only the kinds of cm.KINDS."""
    return (cm.BEATEN, f"{cm.MO_LEVEL}: {v[1]}") if v is not None and v[0] == cm.MO_LEVEL else v


class MultiObjFar(Class):
    BIGS = (1e10, 5.5e10, 2e12, 6.3e13, 9.9e14)
    objtol = 1e-5

    def make(self, seed):
        return cm.gen_multiobj_far(seed, self.BIGS[seed % len(self.BIGS)]), None

    def truth(self, model, env):
        return cm.multiobj_far_oracle(model)

    def judge(self, model, truth, res, env):
        return level_beaten(cm.judge_multiobj(model, truth, res, self.objtol))

    def agree(self, model, truth, a, b):
        return True     # ObjVal is one level's: the levels are judged one by one


class Parity(Class):
    def make(self, seed):
        return cm.gen_parity(seed), None

    def truth(self, model, env):
        return cm.parity_oracle(model)


class ParityRoutes(Parity):
    def make(self, seed):
        prob = cm.gen_parity(seed)
        prob.data["route"] = cm.ROUTES[seed % 3]
        return prob, None

    def solve(self, tx, env, model, timelimit):
        return cm.solve_problem(tx, env, model, timelimit, route=model.data["route"])


class Control(Class):
    """Every bound finite: the models of c, d, e, f, g boxed at +-B."""
    BIGS = (1e2, 1e4, 1e6, 1e9, 1e12, 1e14)

    def make(self, seed):
        big = self.BIGS[(seed // 5) % len(self.BIGS)]
        kind = seed % 5
        if kind == 0:
            import test_units_enumerated as tue
            model, exact, route, quad = CLASSES["c"].make(seed)[0]
            cols = [(max(lb, -big), min(ub, big), vt, dom) for lb, ub, vt, dom in model[0]]
            return ("c", ((cols,) + tuple(model[1:]), exact, route, quad)), None
        gen, oracle = [(cm.gen_semi, cm.linear_oracle), (cm.gen_sos, cm.linear_oracle),
                       (cm.gen_nonconvex_miqp, cm.nonconvex_miqp_oracle), (cm.gen_lazy, cm.linear_oracle)][kind - 1]
        return ("prob", cm.with_bounds(gen(seed), big)), None

    def solve(self, tx, env, model, timelimit):
        if model[0] == "c":
            return CLASSES["c"].solve(tx, env, model[1], timelimit)
        return cm.solve_problem(tx, env, model[1], timelimit)

    def truth(self, model, env):
        if model[0] == "c":
            return CLASSES["c"].truth(model[1], env)
        prob = model[1]
        return (cm.nonconvex_miqp_oracle if prob.nonconvex else cm.linear_oracle)(prob)

    def judge(self, model, truth, res, env):
        st = res["status"]
        if st == cm.UNBOUNDED:
            return cm.VERDICT, "UNBOUNDED for a model whose every column has finite bounds"
        if model[0] == "prob":
            return cm.judge(model[1], truth, res)
        import test_units_enumerated as tue
        m, exact, route, quad = model[1]
        if st == "error":
            return None
        box = tue.enumerate_optimum(m, tue.BOXES[1], quad)
        if st in (cm.INFEASIBLE, cm.INF_OR_UNBD) and box is not None:
            return (cm.VERDICT if st == cm.INFEASIBLE else cm.INFUNBD), f"route {route}: {st} but a point gives {box}"
        if st == cm.OPTIMAL:
            # As test_units_enumerated.judge, without its rule that an
            # optimum of 1e15 or more is wrong (bounds of 1e14 allow it).
            if "x" not in res:
                return cm.BADPOINT, f"route {route}: OPTIMAL without a solution"
            p, val = dict(enumerate(res["x"])), res["objval"]
            bad = genconstr_violations(m, p, quad)
            if bad:
                return cm.BADPOINT, f"route {route}: OPTIMAL {val!r} at a point that violates {bad[:3]}"
            at = math.fsum([a * p[j] for j, a in m[5].items()] + ([quad[1] * p[quad[0]] ** 2] if quad else []))
            if not tue.near(at, val, val):
                return cm.BADPOINT, f"route {route}: ObjVal {val!r} but the point's objective is {at!r}"
            if box is not None and (box < val - 1e-6 * (1 + abs(val)) if m[6] == 1 else box > val + 1e-6 * (1 + abs(val))):
                return cm.BEATEN, f"route {route}: OPTIMAL {val!r} but a point gives {box}"
        return None


def far_bound(seed):
    """A bound drawn from [1e10, 9.9e14], even in its logarithm."""
    r = random.Random(seed * 7 + 3)
    return float(f"{10 ** r.uniform(10, math.log10(9.9e14)):.3g}")


class Edge(Class):
    """Models at the edges of the open-column steps, on the default route
    and on SCIP's lazy route in turn (even and odd seeds); with `far`, every
    infinite bound replaced by +-B, B drawn from [1e10, 9.9e14] (UNBOUNDED
    is then wrong).  Whatever the status, a reported solution must be a
    point of the model and of its lazy rows."""

    def __init__(self, gen, oracle, far=False):
        self.gen, self.oracle, self.far = gen, oracle, far

    def make(self, seed):
        prob = self.gen(seed)
        if self.far:
            prob = cm.with_bounds(prob, far_bound(seed))
        return (prob, ("default", "lazy")[seed % 2]), None

    def solve(self, tx, env, model, timelimit):
        prob, route = model
        return cm.solve_problem(tx, env, prob, timelimit, route=route)

    def truth(self, model, env):
        return self.oracle(model[0])

    def judge(self, model, truth, res, env):
        prob, route = model
        if self.far and res["status"] == cm.UNBOUNDED:
            return cm.VERDICT, f"route {route}: UNBOUNDED for a model whose every column has finite bounds"
        return cm.judge(prob, truth, res) or cm.solutions_meet_model(prob, truth, res)


class TinyMIP(Linear):
    """Every cost below 1e-6: solved with MIPGapAbs 0 (at its default, 1e-10,
    an OPTIMAL may stop a percent from an optimum of 1e-8), judged in the
    units of the costs as drawn."""
    env = None

    def __init__(self):
        super().__init__(cm.gen_tiny_mip, cm.tiny_mip_oracle)

    def solve(self, tx, env, model, timelimit):
        if TinyMIP.env is None:
            TinyMIP.env = tx.Env(params={"OutputFlag": 0, "MIPGapAbs": 0.0})
        return cm.solve_problem(tx, TinyMIP.env, model, timelimit)

    def judge(self, model, truth, res, env):
        return cm.judge_tiny_mip(model, truth, res)

    def agree(self, model, truth, a, b):
        f = model.data["factor"]
        cmax = max([abs(c) for c in model.data["base"].obj.values()] or [0.0])
        return abs(a - b) / f <= 1e-6 * (max(abs(a), abs(b)) / f + cmax)


class SmallCosts(Class):
    """Models whose costs are times a small factor (1e-10..1e-4), solved on
    the route the model names and judged in the units of the model as
    drawn (crosscheck_models: gen_pwl_small, gen_multiobj_small)."""

    def __init__(self, gen, oracle, judge):
        self.gen, self.oracle, self.judge_fn = gen, oracle, judge

    def make(self, seed):
        return self.gen(seed), None

    def truth(self, model, env):
        return self.oracle(model)

    def solve(self, tx, env, model, timelimit):
        return cm.solve_problem(tx, env, model, timelimit, route=model.data["route"])

    def judge(self, model, truth, res, env):
        return level_beaten(self.judge_fn(model, truth, res))

    def agree(self, model, truth, a, b):
        if model.objs:
            return True     # several objectives: the levels are judged one by one
        f = model.data["factor"]
        return abs(a - b) / f <= 1e-6 * (1 + max(abs(a), abs(b)) / f)


class FarGenconstr(Control):
    """The models of c with every open bound at +-B, B drawn from [1e10,
    9.9e14]."""

    def make(self, seed):
        big = far_bound(seed)
        model, exact, route, quad = CLASSES["c"].make(seed)[0]
        cols = [(max(lb, -big), min(ub, big), vt, dom) for lb, ub, vt, dom in model[0]]
        return ("c", ((cols,) + tuple(model[1:]), exact, route, quad)), None


class ConvexSmall(Class):
    """gen_convex_small at default parameters (MIPGap 1e-4, MIPGapAbs
    1e-10); right where OPTIMAL within 1e-5 of an optimum of 0 and within
    the default MIPGap of pyscipopt's elsewhere.  An answer that is not
    OPTIMAL where pyscipopt's is counts as honest: the class agrees on
    every model where that column and the wrong ones are 0."""

    def judge(self, model, truth, res, env):
        return cm.judge(model, truth, res, 1e-5 if model.data["zero"] else 1e-4)

    def agree(self, model, truth, a, b):
        # Each OPTIMAL lies within MIPGap 1e-4 of the optimum: two routes'
        # answers are one where they are within the judge's tolerance.
        return abs(a - b) <= (1e-5 if model.data["zero"] else 1e-4) * (1 + max(abs(a), abs(b)))

    def make(self, seed):
        return gen_convex_small(seed), None

    def truth(self, model, env):
        return pyscipopt_alone(model)

    def solve(self, tx, env, prob, timelimit):
        m = tx.Model(env=env)
        x = [m.addVar(lb=lb, ub=ub, vtype=tx.XRV.INTEGER if t == "I" else tx.XRV.CONTINUOUS) for lb, ub, t in prob.cols]
        for coefs, s, b in prob.rows:
            m.addConstr(tx.quicksum(a * x[j] for j, a in coefs.items()) <= b)
        for q, a, s, r in prob.qrows:
            m.addQConstr(tx.quicksum(v * x[i] * x[j] for (i, j), v in q.items())
                         + tx.quicksum(c * x[j] for j, c in a.items()) <= r)
        m.setObjective(tx.quicksum(v * x[i] * x[j] for (i, j), v in prob.qobj.items())
                       + tx.quicksum(c * x[j] for j, c in prob.obj.items()), tx.XRV.MINIMIZE)
        m.Params.TimeLimit = timelimit
        m.Params.Threads = 1
        t0 = time.perf_counter()
        try:
            m.optimize()
        except tx.TavrixError as e:
            return {"status": "error", "time": time.perf_counter() - t0, "error": str(e)}
        out = {"status": int(m.Status), "time": time.perf_counter() - t0}
        if m.SolCount > 0:
            out.update(objval=m.ObjVal, x=[v.X for v in x])
        m.dispose()
        return out


CLASSES = {
    "a": Linear(gen_portfolio, portfolio_oracle, 1e-5),
    "b": Linear(gen_pooling, pooling_oracle, 1e-5),
    "c": Genconstr(),
    "d": Linear(cm.gen_semi, cm.linear_oracle),
    "e": Linear(cm.gen_sos, cm.linear_oracle),
    "f": Linear(cm.gen_nonconvex_miqp, cm.nonconvex_miqp_oracle),
    "g": Linear(cm.gen_lazy, cm.linear_oracle),
    "h": Linear(gen_convex_qcp, convex_qcp_oracle, 1e-5),
    "i": Control(),
    "j": Precomputed([gen_gap, gen_knapsack, gen_random_mip]),
    "k": LPs(None, lp_truth),
    "l": Precomputed([lambda s: gen_gap(s, True), lambda s: gen_knapsack(s, True)]),
    "m": Edge(cm.gen_sos_partners, cm.linear_oracle),
    "n": Edge(cm.gen_pwlobj, cm.pwl_oracle),
    "o": Edge(cm.gen_lazy_empty, cm.linear_oracle),
    "p": IntQCP(),
    "q": MultiObjFar(),
    "r": ParityRoutes(),
    "s": Kinds(cm.gen_bigm, cm.bigm_oracle),
    "t": Linear(cm.gen_pwl_far, cm.pwl_oracle),
    "u": Kinds(cm.gen_func_large, cm.func_large_oracle, 1e-5),
    "v": Kinds(cm.gen_far_qp, cm.far_qp_oracle),
    "w": Kinds(cm.gen_tan_branch, cm.tan_branch_oracle, 1e-5),
    "x": Linear(cm.gen_tiny_costs, cm.tiny_costs_oracle),
    "y": Linear(cm.gen_tiny_entries, cm.tiny_entries_oracle),
    "Z": WithParams(cm.gen_dropped_entries, cm.dropped_entries_oracle),
    "A": Kinds(cm.gen_large_dual, cm.large_dual_oracle),
    "H": Kinds(cm.gen_large_cancel, cm.large_dual_oracle),
    "B": Linear(cm.gen_tiny_int_costs, cm.tiny_int_costs_oracle),
    "F": TinyMIP(),
    "S": ConvexSmall(),
    "P": SmallCosts(cm.gen_pwl_small, cm.pwl_small_oracle, cm.judge_pwl_small),
    "Q": SmallCosts(cm.gen_multiobj_small, cm.multiobj_small_oracle, cm.judge_multiobj_small),
    "C": FarGenconstr(),
    "D": Edge(cm.gen_semi, cm.linear_oracle, far=True),
    "E": Edge(cm.gen_sos, cm.linear_oracle, far=True),
    "G": Edge(cm.gen_lazy, cm.linear_oracle, far=True),
    "M": Edge(cm.gen_sos_partners, cm.linear_oracle, far=True),
    "N": Edge(cm.gen_pwlobj, cm.pwl_oracle, far=True),
    "O": Edge(cm.gen_lazy_empty, cm.linear_oracle, far=True),
}
TITLES = {
    "a": "convex MIQP portfolio (binaries, free ret)",
    "b": "non-convex QCP pooling (open flows)",
    "c": "general constraints over free columns",
    "d": "semi-cont./semi-int. without upper bound",
    "e": "SOS1/SOS2 over free columns",
    "f": "non-convex MIQP, free integer columns",
    "g": "MILP + lazy callback over free columns",
    "h": "convex continuous QCP, free columns",
    "i": "control: every bound finite (1e2..1e14)",
    "j": "MILP near the boundary (HiGHS)",
    "k": "LP near the boundary (HiGHS)",
    "l": "MIQCP near the boundary (SCIP)",
    "m": "SOS1 over free columns, integer partners",
    "n": "PWL objectives over free columns",
    "o": "lazy rows that leave no point",
    "p": "pure-integer QCP (enumeration), far column",
    "q": "several objectives, far column last level",
    "r": "free-integer equalities without int. point",
    "s": "open columns behind big-M: SOS/max/quad/bil",
    "t": "PWL terms/constraints, breakpoints 1e4..2e9",
    "u": "functions of bounded x, results 1e6..1e14",
    "v": "convex QP/MIQP, ncvx MIQP lazy, bounds 1e10+",
    "w": "tan, ranges holding a pole (branch rule)",
    "x": "MILP, costs below 1e-6 on far columns",
    "y": "LP/MILP, matrix entries of 1e-9 to 1e-10",
    "Z": "LP/MILP, entries of 1e-13 to 1e-9, far reach",
    "A": "LP/MILP, a large dual beside a free column",
    "H": "LP/MILP, free chains, costs 1e3..3e7 cancel",
    "B": "MILP, costs below 1e-6 on integer columns",
    "F": "MIP, every cost below 1e-6",
    "S": "convex MIQP/MIQCP/QCP near 0 vs pyscipopt",
    "P": "PWL objective terms, costs times 1e-10..1e-4",
    "Q": "several objectives, costs times 1e-10..1e-4",
    "C": "c with open bounds at 1e10..9.9e14",
    "D": "d with open bounds at 1e10..9.9e14",
    "E": "e with open bounds at 1e10..9.9e14",
    "G": "g with open bounds at 1e10..9.9e14",
    "M": "m with open bounds at 1e10..9.9e14",
    "N": "n with open bounds at 1e10..9.9e14",
    "O": "o with open bounds at 1e10..9.9e14",
}


# ---------------------------------------------------------------------------
# The classes of the route matrix (tests/module/crosscheck_matrix.py): rows
# lifted by entries of 1e-13..1e-9, costs spanning many orders, MIQPs with
# open integer columns, public MIP instances beside a column at cost 1.

class LiftedRows(Kinds):
    def __init__(self):
        super().__init__(cx.gen_lifted_rows, cm.dropped_entries_oracle)


class MixedScale(Class):
    """Solved with MIPGap and MIPGapAbs 0 (the gap asked is then the
    objective's rounding); judged in the model's units at 1e-6 of the small
    part (crosscheck_matrix.judge_mixed_scale)."""
    env = None

    def make(self, seed):
        return cx.gen_mixed_scale(seed), None

    def truth(self, model, env):
        return cx.mixed_scale_oracle(model)

    def solve(self, tx, env, model, timelimit):
        if MixedScale.env is None:
            MixedScale.env = tx.Env(params={"OutputFlag": 0, "MIPGapAbs": 0.0})
        return cm.solve_problem(tx, MixedScale.env, model, timelimit)

    def judge(self, model, truth, res, env):
        return cx.judge_mixed_scale(model, truth, res)

    def agree(self, model, truth, a, b):
        tol = cx.mixed_scale_tol(model, truth) if truth.kind == "optimal" else \
            1e-6 * model.data["spec"]["factor"] * max(abs(c) for c in model.data["base"].obj.values())
        return abs(a - b) <= 2 * tol + 4e-16 * max(abs(a), abs(b))


class OpenMIQP(Kinds):
    def __init__(self):
        super().__init__(cx.gen_open_miqp, cx.open_miqp_oracle)


INSTANCES = [os.path.expanduser("~/.cache/tavrixpy/public-mips")]


class PublicMIPs(Class):
    """Public MIP instances (--instances), costs times s, a column z at
    cost 1; MIPGap and MIPGapAbs 0, TimeLimit 60 whatever --timelimit says;
    judged against the published optimum times s
    (crosscheck_matrix.judge_instance)."""
    timelimit = 60.0
    arrays = {}

    def count(self):
        return cx.instance_count(INSTANCES[0])

    def make(self, seed):
        return cx.instance_model(INSTANCES[0], seed), None

    def _arrays(self, model):
        import tavrixpy as tx
        key = model["seed"]
        if key not in self.arrays:
            self.arrays.clear()
            self.arrays[key] = cx.instance_arrays(tx, model)
        return self.arrays[key]

    def truth(self, model, env):
        return cx.instance_truth(model, self._arrays(model)["modelsense"])

    def solve(self, tx, env, model, timelimit):
        m, _, _ = cx.build_instance(tx, env, model)
        try:
            m.Params.MIPGap = 0.0
            m.Params.MIPGapAbs = 0.0
            m.Params.TimeLimit = timelimit
            m.Params.Threads = 1
            t0 = time.perf_counter()
            try:
                m.optimize()
            except tx.TavrixError as e:
                return {"status": "error", "time": time.perf_counter() - t0, "error": str(e), "errno": e.errno}
            out = {"status": int(m.Status), "time": time.perf_counter() - t0}
            if m.SolCount > 0:
                out.update(objval=m.ObjVal, x=m.getAttr("X", m.getVars()))
            return out
        finally:
            m.dispose()

    def judge(self, model, truth, res, env):
        return cx.judge_instance(model, self._arrays(model), truth, res)

    def agree(self, model, truth, a, b):
        return abs(a - b) <= 2 * cx.instance_tol(model) + 4e-16 * max(abs(a), abs(b))


class SplitCancel(Kinds):
    def __init__(self):
        super().__init__(cx.gen_split_cancel, cx.split_cancel_oracle)


class SplitChain(Kinds):
    """Routes agree on an optimum over rows 1e-7 apart (or with a slack)
    within 1e-2: the tolerances leave it that far (split_chain_oracle)."""

    def __init__(self, gen):
        super().__init__(gen, cx.split_chain_oracle)

    def agree(self, model, truth, a, b):
        tol = 1e-2 if cx.near_form(model) else self.objtol
        return abs(a - b) <= tol * (1 + max(abs(a), abs(b)))


class IntRowsLarge(Linear):
    """Judged with every row held to 1e-6 absolutely and the objective
    within the default MIPGap (crosscheck_matrix.judge_int_rows_large)."""

    def __init__(self):
        super().__init__(cx.gen_int_rows_large, cm.dropped_entries_oracle)

    def judge(self, model, truth, res, env):
        return cx.judge_int_rows_large(model, truth, res)

    def agree(self, model, truth, a, b):
        return abs(a - b) <= 2 * cx.int_rows_gap(max(abs(a), abs(b))) + 1e-6


class UnitApart(IntRowsLarge):
    """IntRowsLarge's, with every row of any answer's point held to 1e-6
    absolutely (a point that breaks a row is no solution, whatever the
    status: crosscheck_matrix.judge_unit_apart)."""

    def __init__(self):
        Linear.__init__(self, cx.gen_unit_apart, cx.unit_apart_oracle)

    def judge(self, model, truth, res, env):
        return cx.judge_unit_apart(model, truth, res)


CLASSES.update({
    "L": LiftedRows(),
    "K": MixedScale(),
    "J": OpenMIQP(),
    "I": PublicMIPs(),
    "T": SplitCancel(),
    "1": SplitChain(cx.gen_split_chain),
    "2": SplitChain(cx.gen_lazy_chain),
    "W": IntRowsLarge(),
    "3": UnitApart(),
})
TITLES.update({
    "L": "LP/MILP, rows lifted by entries 1e-13..1e-9",
    "K": "MIP, costs times 1e-10..1e-6 beside a cost 1",
    "J": "convex MIQP, open integer y, cost 1e-10..1",
    "I": "public MIPs, costs times s, z at cost 1",
    "T": "H with its equations as two inequalities",
    "1": "chains, equations as two rows in six forms",
    "2": "chains, equations given by cbLazy",
    "W": "MILP, integer rows at 1e6..1e8",
    "3": "MILP, integer rows one unit apart, 1e3..1e9",
})


# ---------------------------------------------------------------------------
# (U) Ordinary models beside the engine alone: entries, costs and bounds
# within 1e-3..1e6, no far bounds and no tiny entries.  Five shapes in turn
# (seed % 5): an LP with one long row (sum x = 1, or >= 1, over 2,000 to
# 20,000 columns in [0, 1], costs integer in [1, 99]); an LP with ten long
# rows (a x >= n, a integer in [1, 9], over 1,000 to 5,000 such columns);
# a transport MIP with integer flows (S sources and sinks, S from 5 to 12,
# supplies and demands in [50, 150], demand at 95 % of supply, costs in [1,
# 100]); a set cover of 20 to 60 rows over 60 to 200 binaries (costs
# integer in [1, 19]); a convex MIQP, a portfolio (8 to 14 assets, at most
# 3 to 5 held, a free return column above a target) on odd seeds of that
# shape, else min sum w (x - p)^2 over 3 integer and 3 continuous columns
# in [-5, 5] with p inside three rows (optimum 0).  The oracle is the engine
# the model goes to, called directly on one thread at the library's default
# gaps: highspy 1.16 for the LPs and MILPs, pyscipopt 6.3 for the MIQPs
# (through an epigraph column); its status and time go into the record.
# Judged: the library's status must be the engine's (an honest status
# counts in the honest column, which must stay 0 here), its OPTIMAL within
# the default MIPGap 1e-4 of the engine's optimum at a point that meets the
# model to 1e-6.

ORDINARY_SHAPES = ("row", "rows10", "transport", "cover", "miqp")


def tagged(prob, data):
    prob.data = data
    return prob


def gen_ordinary(seed):
    rng = np.random.default_rng(seed)
    shape = ORDINARY_SHAPES[seed % 5]
    data = {"shape": shape}
    if shape in ("row", "rows10"):
        n = int(rng.integers(2000, 20001)) if shape == "row" else int(rng.integers(1000, 5001))
        cols = [[0.0, 1.0, "C"] for _ in range(n)]
        c = rng.integers(1, 100, n).astype(float)
        if shape == "row":
            rows = [({j: 1.0 for j in range(n)}, "=" if seed % 2 else ">", 1.0)]
        else:
            a = rng.integers(1, 10, (10, n)).astype(float)
            rows = [({j: float(a[i, j]) for j in range(n)}, ">", float(n)) for i in range(10)]
        return tagged(Problem(cols, rows, {j: float(c[j]) for j in range(n)}, MIN), data)
    if shape == "transport":
        S = int(rng.integers(5, 13))
        sup, dem = rng.uniform(50, 150, S), rng.uniform(50, 150, S)
        dem *= 0.95 * sup.sum() / dem.sum()
        cost = rng.uniform(1, 100, S * S)
        cols = [[0.0, INF, "I"] for _ in range(S * S)]
        rows = [({i * S + k: 1.0 for k in range(S)}, "<", float(sup[i])) for i in range(S)]
        rows += [({i * S + k: 1.0 for i in range(S)}, ">", float(dem[k])) for k in range(S)]
        return tagged(Problem(cols, rows, {j: float(cost[j]) for j in range(S * S)}, MIN), data)
    if shape == "cover":
        m, n = int(rng.integers(20, 61)), int(rng.integers(60, 201))
        A = rng.random((m, n)) < 0.05
        for i in range(m):
            A[i, rng.integers(n)] = True
        c = rng.integers(1, 20, n).astype(float)
        rows = [({int(j): 1.0 for j in np.flatnonzero(A[i])}, ">", 1.0) for i in range(m)]
        return tagged(Problem([[0.0, 1.0, "B"] for _ in range(n)], rows, {j: float(c[j]) for j in range(n)}, MIN),
                      data)
    if (seed // 5) % 2:
        n, K = int(rng.integers(8, 15)), int(rng.integers(3, 6))
        B = rng.normal(0, 0.3, (n, 5))
        Sig = B @ B.T + np.diag(0.02 + 0.05 * rng.random(n))
        mu = 0.02 + 0.1 * rng.random(n)
        X, Z, R = list(range(n)), list(range(n, 2 * n)), 2 * n
        cols = [[0.0, 1.0, "C"] for _ in X] + [[0.0, 1.0, "B"] for _ in Z] + [[-INF, INF, "C"]]
        rows = [({i: 1.0 for i in X}, "=", 1.0), ({R: 1.0, **{i: -float(mu[i]) for i in X}}, "=", 0.0),
                ({R: 1.0}, ">", float(np.sort(mu)[-K - 1])), ({z: 1.0 for z in Z}, "<", float(K))]
        rows += [({i: 1.0, Z[i]: -1.0}, "<", 0.0) for i in X]
        q = {(i, j): float(Sig[i, j] if i == j else 2 * Sig[i, j]) for i in X for j in X[i:]}
        data["kind"] = "portfolio"
        return tagged(Problem(cols, rows, {}, MIN, qobj=q), data)
    a = rng.integers(-3, 4, 3).astype(float)
    p = np.r_[a, np.round(rng.uniform(-2, 2, 3), 3)]
    A = rng.integers(-2, 3, (3, 6)).astype(float)
    rhs = A @ p + np.round(rng.uniform(0, 1.5, 3), 2)
    w = np.round(rng.uniform(0.5, 3, 6), 2)
    cols = [[-5.0, 5.0, "I" if j < 3 else "C"] for j in range(6)]
    rows = [({j: float(A[i, j]) for j in range(6) if A[i, j]}, "<", float(rhs[i])) for i in range(3)]
    # sum w (x - p)^2 = sum w x^2 - 2 w p x + w p^2
    prob = Problem(cols, rows, {j: float(-2 * w[j] * p[j]) for j in range(6)}, MIN,
                   qobj={(j, j): float(w[j]) for j in range(6)}, objcon=float(np.sum(w * p * p)))
    data["kind"] = "lattice"
    return tagged(prob, data)




def ordinary_engine_alone(prob, gap=1e-4):
    """The engine the model goes to, called directly (one thread, the
    library's default tolerances, MIPGap `gap`): Truth with its status's
    kind, its objective, and its status and time in .engine."""
    if prob.qobj:
        import pyscipopt as ps
        m = ps.Model()
        m.hideOutput()
        m.setParam("limits/gap", gap)
        m.setParam("limits/time", 60)
        x = [m.addVar(lb=None if lb <= -INF else lb, ub=None if ub >= INF else ub,
                      vtype="B" if t == "B" else "I" if t == "I" else "C") for lb, ub, t in prob.cols]
        for coefs, s, b in prob.rows:
            e = ps.quicksum(a * x[j] for j, a in coefs.items())
            m.addCons(e <= b if s == "<" else e >= b if s == ">" else e == b)
        t = m.addVar(lb=None, ub=None)
        m.addCons(ps.quicksum(v * x[i] * x[j] for (i, j), v in prob.qobj.items())
                  + ps.quicksum(c * x[j] for j, c in prob.obj.items()) + prob.objcon <= t)
        m.setObjective(t)
        t0 = time.perf_counter()
        m.optimize()
        took = time.perf_counter() - t0
        st = m.getStatus()
        value = m.getObjVal() if m.getNSols() else None
        engine = {"name": "pyscipopt", "status": st, "time": took}
    else:
        import highspy
        h = highspy.Highs()
        h.setOptionValue("output_flag", False)
        for k, v in {"threads": 1, "primal_feasibility_tolerance": 1e-6, "dual_feasibility_tolerance": 1e-7,
                     "mip_feasibility_tolerance": 1e-6, "mip_rel_gap": gap, "mip_abs_gap": 1e-10,
                     "mip_heuristic_effort": 0.05, "random_seed": 0, "time_limit": 60.0}.items():
            h.setOptionValue(k, v)
        inf = highspy.kHighsInf
        n = len(prob.cols)
        h.addVars(n, np.array([lb for lb, _, _ in prob.cols]),
                  np.array([inf if ub >= INF else ub for _, ub, _ in prob.cols]))
        h.changeColsCost(n, np.arange(n, dtype=np.int32), np.array([prob.obj.get(j, 0.0) for j in range(n)]))
        integ = [j for j, (_, _, t) in enumerate(prob.cols) if t in "IB"]
        if integ:
            h.changeColsIntegrality(len(integ), np.array(integ, dtype=np.int32),
                                    np.array([highspy.HighsVarType.kInteger] * len(integ)))
        for coefs, s, b in prob.rows:
            idx = np.array(list(coefs), dtype=np.int32)
            h.addRow(-inf if s == "<" else b, inf if s == ">" else b, len(idx), idx,
                     np.array([coefs[j] for j in coefs]))
        t0 = time.perf_counter()
        h.run()
        took = time.perf_counter() - t0
        ms = h.getModelStatus()
        st = {highspy.HighsModelStatus.kOptimal: "optimal", highspy.HighsModelStatus.kInfeasible: "infeasible",
              highspy.HighsModelStatus.kUnbounded: "unbounded"}.get(ms, h.modelStatusToString(ms))
        value = h.getInfo().objective_function_value if st == "optimal" else None
        engine = {"name": "highspy", "status": st, "time": took}
    kind = st if st in ("optimal", "infeasible", "unbounded") else "unknown"
    truth = Truth(kind, value=value, exact=False, note=f"{engine['name']} {st} in {engine['time']:.3f} s")
    truth.engine = engine
    return truth


class Ordinary(Class):
    """gen_ordinary at default parameters (Threads 1), against the engine
    alone (ordinary_engine_alone)."""
    objtol = 1e-4
    mipgap = None   # the default MIPGap

    def make(self, seed):
        return gen_ordinary(seed), None

    def truth(self, model, env):
        return ordinary_engine_alone(model)

    def solve(self, tx, env, prob, timelimit):
        from tavrixpy import XRV
        vt = {"C": XRV.CONTINUOUS, "I": XRV.INTEGER, "B": XRV.BINARY}
        m = tx.Model(env=env)
        x = [m.addVar(lb=lb, ub=ub, vtype=vt[t]) for lb, ub, t in prob.cols]
        for coefs, s, b in prob.rows:
            m.addLConstr(tx.LinExpr(list(coefs.values()), [x[j] for j in coefs]), s, b)
        e = tx.QuadExpr()
        if prob.qobj:
            e.addTerms(list(prob.qobj.values()), [x[i] for i, _ in prob.qobj], [x[j] for _, j in prob.qobj])
        if prob.obj:
            e.addTerms(list(prob.obj.values()), [x[j] for j in prob.obj])
        e.addConstant(prob.objcon)
        m.setObjective(e, XRV.MINIMIZE)
        m.Params.TimeLimit = timelimit
        m.Params.Threads = 1
        if self.mipgap is not None:
            m.Params.MIPGap = self.mipgap
        t0 = time.perf_counter()
        try:
            m.optimize()
        except tx.TavrixError as err:
            return {"status": "error", "time": time.perf_counter() - t0, "error": str(err)}
        out = {"status": int(m.Status), "time": time.perf_counter() - t0}
        if m.SolCount > 0:
            out.update(objval=m.ObjVal, x=[v.X for v in x])
        m.dispose()
        return out

    def judge(self, model, truth, res, env):
        st, k = res["status"], truth.kind
        if st == cm.OPTIMAL:
            if "x" not in res:
                return cm.BADPOINT, "OPTIMAL without a solution"
            bad = cm.violations(model, res["x"], 1e-6)
            if bad:
                return cm.BADPOINT, f"OPTIMAL {res['objval']!r} at a point that breaks {bad[:3]}"
            at = cm.objective(model, res["x"])
            if abs(at - res["objval"]) > 1e-6 * (1 + abs(at)):
                return cm.BADPOINT, f"ObjVal {res['objval']!r} but the point's objective is {at!r}"
            if k in ("infeasible", "unbounded"):
                return cm.ORACLE, f"OPTIMAL {res['objval']!r} at a checked point; {truth.note}"
            if k == "optimal" and not self.agree(model, truth, res["objval"], truth.value):
                kind = cm.BEATEN if res["objval"] > truth.value else cm.ORACLE
                return kind, f"OPTIMAL {res['objval']!r}; {truth.note}: {truth.value!r}"
        elif st == cm.INFEASIBLE and k != "infeasible":
            return cm.VERDICT, f"INFEASIBLE; {truth.note}"
        elif st == cm.UNBOUNDED and k != "unbounded":
            return cm.VERDICT, f"UNBOUNDED; {truth.note}"
        elif st == cm.INF_OR_UNBD and k == "optimal":
            return cm.INFUNBD, f"INF_OR_UNBD; {truth.note}"
        return None

    def agree(self, model, truth, a, b):
        # Both within MIPGap 1e-4 of the optimum (an LP's to its tolerances).
        return abs(a - b) <= self.objtol * max(1.0, abs(a), abs(b))


CLASSES["U"] = Ordinary()
TITLES["U"] = "ordinary LP/MILP/MIQP vs the engine alone"


# ---------------------------------------------------------------------------
# (5) Ordinary MIPs at MIPGap 0 beside the engine alone at mip_rel_gap 0.
# Shapes (seed % 4): a transport MIP with integer flows (as U's, costs in
# [1, 100] unrounded); a set cover of 20 to 60 rows over 60 to 200 binaries
# with costs in [1, 20) unrounded, or integer in [1, 19] (an objective of
# whole steps); a generalised assignment of 12 to 24 jobs to 3 to 6 agents
# (each job once, weights integer in [5, 25], each agent's capacity 0.9
# to 1.2 times its share of the weights it could take, costs in [1, 50)
# unrounded), which takes a search.  The oracle is highspy 1.16 on one thread with the
# library's default tolerances at mip_rel_gap 0 (ordinary_engine_alone; its
# node tolerance of 1e-6 bounds how far its answer may lie above the
# optimum); its status and time go into the record.  Judged: the engine's
# status, an OPTIMAL at a point that meets the model to 1e-6, within 1e-6
# (and 1e-9 of the objective) of the engine's answer, and no honest status.

ORDINARY_GAP0_SHAPES = ("transport", "cover", "cover-steps", "assignment")


def gen_ordinary_gap0(seed):
    rng = np.random.default_rng(seed)
    shape = ORDINARY_GAP0_SHAPES[seed % 4]
    data = {"shape": shape}
    if shape == "transport":
        prob = gen_ordinary(5 * (seed // 4) + 2)
        prob.data = data
        return prob
    if shape.startswith("cover"):
        m, n = int(rng.integers(20, 61)), int(rng.integers(60, 201))
        A = rng.random((m, n)) < 0.05
        for i in range(m):
            A[i, rng.integers(n)] = True
        c = rng.integers(1, 20, n).astype(float) if shape == "cover-steps" else rng.uniform(1, 20, n)
        rows = [({int(j): 1.0 for j in np.flatnonzero(A[i])}, ">", 1.0) for i in range(m)]
        return tagged(Problem([[0.0, 1.0, "B"] for _ in range(n)], rows, {j: float(c[j]) for j in range(n)}, MIN),
                      data)
    agents, jobs = int(rng.integers(3, 7)), int(rng.integers(12, 25))
    w = rng.integers(5, 26, (agents, jobs)).astype(float)
    cost = rng.uniform(1, 50, (agents, jobs))
    col = lambda a, j: a * jobs + j  # noqa: E731
    rows = [({col(a, j): 1.0 for a in range(agents)}, "=", 1.0) for j in range(jobs)]
    rows += [({col(a, j): float(w[a, j]) for j in range(jobs)}, "<",
              float(np.floor(rng.uniform(0.45, 0.6) * w[a].sum() * 2 / agents))) for a in range(agents)]
    return tagged(Problem([[0.0, 1.0, "B"] for _ in range(agents * jobs)], rows,
                          {col(a, j): float(cost[a, j]) for a in range(agents) for j in range(jobs)}, MIN), data)


class OrdinaryGap0(Ordinary):
    """gen_ordinary_gap0 at MIPGap 0 (Threads 1), against the engine alone
    at mip_rel_gap 0."""
    mipgap = 0.0

    def make(self, seed):
        return gen_ordinary_gap0(seed), None

    def truth(self, model, env):
        return ordinary_engine_alone(model, gap=0.0)

    def agree(self, model, truth, a, b):
        # The engine alone closes nodes within 1e-6 of its incumbent.
        return abs(a - b) <= 1e-6 + 1e-9 * max(abs(a), abs(b))


CLASSES["5"] = OrdinaryGap0()
TITLES["5"] = "ordinary MIPs at MIPGap 0 vs the engine alone"

# (4) Portfolio MIQPs at fine gaps: 6 to 11 assets, at most K (2 to 4)
# held, a buy-in of 0.02 (0.02 z <= x <= z), a budget of 1, a free return
# column above a target, a covariance B B^T + diag (five factors of
# normal(0, 0.3), the diagonal 0.02..0.07) as the objective (its optimum
# about 1e-3..1e-2), every fourth model less 0.05 or 0.2 times the return;
# MIPGap 0 on even seeds, 1e-9 on odd ones (gen_portfolio_fine).  Oracle:
# every pattern of at most K assets, the convex QP of each by HiGHS
# (portfolio_oracle); pyscipopt alone at the same gap (its quadratic
# objective through an epigraph column, default tolerances) gives the time
# beside the library's (the line "engine alone").  Judged: OPTIMAL within
# FeasibilityTol of the optimum (1e-6 of it, and 1e-9: SCIP's epsilon),
# at a point that meets the model.

def gen_portfolio_fine(seed):
    rng = np.random.default_rng(70000 + seed)
    n, K = int(rng.integers(6, 12)), int(rng.integers(2, 5))
    B = rng.normal(0, 0.3, (n, 5))
    Q = B @ B.T + np.diag(0.02 + 0.05 * rng.random(n))
    mu = 0.02 + 0.1 * rng.random(n)
    lam = [0.0, 0.0, 0.0, float(rng.choice([0.05, 0.2]))][seed % 4]
    rmin = float(np.sort(mu)[-K])
    X, Z, R = list(range(n)), list(range(n, 2 * n)), 2 * n
    cols = [[0.0, 1.0, "C"] for _ in X] + [[0.0, 1.0, "B"] for _ in Z] + [[-INF, INF, "C"]]
    rows = [({i: 1.0 for i in X}, "=", 1.0), ({R: 1.0, **{i: -float(mu[i]) for i in X}}, "=", 0.0),
            ({R: 1.0}, ">", rmin), ({z: 1.0 for z in Z}, "<", float(K))]
    rows += [({i: 1.0, Z[i]: -1.0}, "<", 0.0) for i in X] + [({i: 1.0, Z[i]: -0.02}, ">", 0.0) for i in X]
    q = {(i, j): float(Q[i, j] if i == j else 2 * Q[i, j]) for i in X for j in X[i:]}
    prob = Problem(cols, rows, {R: -lam} if lam else {}, MIN, qobj=q)
    gap = 0.0 if seed % 2 == 0 else 1e-9
    prob.data = dict(n=n, Q=Q, mu=mu, u=[1.0] * n, lo=[0.02] * n, K=K, rmin=rmin, lam=lam,
                     params={"MIPGap": gap})
    return prob


class FineGapPortfolio(WithParams):
    """gen_portfolio_fine against every pattern's QP, with pyscipopt alone's
    time beside it."""

    def __init__(self):
        super().__init__(gen_portfolio_fine, portfolio_oracle)

    def truth(self, model, env):
        t = portfolio_oracle(model)
        import pyscipopt as ps
        m = ps.Model()
        m.hideOutput()
        m.setParam("limits/gap", model.data["params"]["MIPGap"])
        m.setParam("limits/absgap", 1e-10)
        m.setParam("limits/time", 60)
        x = [m.addVar(lb=None if lb <= -INF else lb, ub=None if ub >= INF else ub,
                      vtype="B" if v == "B" else "C") for lb, ub, v in model.cols]
        for coefs, sense, b in model.rows:
            e = ps.quicksum(a * x[j] for j, a in coefs.items())
            m.addCons(e <= b if sense == "<" else e >= b if sense == ">" else e == b)
        epi = m.addVar(lb=None, ub=None)
        m.addCons(ps.quicksum(v * x[i] * x[j] for (i, j), v in model.qobj.items())
                  + ps.quicksum(c * x[j] for j, c in model.obj.items()) <= epi)
        m.setObjective(epi)
        t0 = time.perf_counter()
        m.optimize()
        t.engine = {"name": "pyscipopt", "status": m.getStatus(), "time": time.perf_counter() - t0}
        return t

    def judge(self, model, truth, res, env):
        tol = 1e-6 * abs(truth.value) + 1e-9 if truth.value is not None else 1e-9
        return cm.judge(model, truth, res, tol / (1 + abs(truth.value or 0.0)))

    def agree(self, model, truth, a, b):
        # A point within FeasibilityTol of the return row moves the variance
        # by its dual times that (1.7e-6 of it): the judge's allowance for
        # a point better than the oracle's.
        return abs(a - b) <= 1e-5 * max(abs(a), abs(b)) + 1e-9


CLASSES["4"] = FineGapPortfolio()
TITLES["4"] = "portfolio MIQP at MIPGap 0 / 1e-9"

# ---------------------------------------------------------------------------
# Routes (--routes): each model of a class solved on each route by the
# normal build.  "default" is the class's own route; the others change
# every optimize() of the class's solve:
#   presolve0  Presolve 0
#   lazynoop   LazyConstraints 1 and a callback (the class's own, or one that
#              adds nothing): SCIP's lazy route
#   lazyrow    LazyConstraints 1, one linear row of the model (drawn from the
#              seed among the rows holding an entry below 1e-6 of the row's
#              largest and of 1, where there are such, else among all)
#              taken out and added back by cbLazy at the first MIPSOL
#              candidate that breaks it by more than 1e-6; not applicable
#              (n/a) to a model without linear rows
#   scip       TAVRIX_TEST_ENGINE=SCIP in the solving process's environment
# The judge sees the class's model as made (with the row).

ROUTE_NAMES = ("default", "presolve0", "lazynoop", "lazyrow", "scip")


class NotApplicable(Exception):
    pass


def pick_lazy_row(m, seed):
    """(constraint, its columns, coefficients, sense, rhs) of the row the
    lazyrow route moves, or None without linear rows."""
    rows = []
    for c in m.getConstrs():
        if c.Sense not in "<>=":
            continue
        r = m.getRow(c)
        coefs = [r.getCoeff(i) for i in range(r.size())]
        if not any(coefs):
            continue
        rows.append((c, [r.getVar(i) for i in range(r.size())], coefs))
    if not rows:
        return None
    small = [t for t in rows if min(abs(a) for a in t[2] if a) < 1e-6 * max(1.0, max(abs(a) for a in t[2]))]
    pool = small or rows
    c, cols, coefs = pool[random.Random(seed * 7919 + 17).randrange(len(pool))]
    return c, cols, coefs, c.Sense, c.RHS


def install_route(tx, route, state):
    """Wraps Model.optimize for the route; state["active"] turns it on (only
    the class's solve), state["seed"] names the model."""
    from tavrixpy import XRV
    orig = tx.Model.optimize
    moved = {}

    def run(m, callback):
        return orig(m) if callback is None else orig(m, callback)

    def optimize(self, callback=None):
        if not state.get("active"):
            return run(self, callback)
        if route == "presolve0":
            self.Params.Presolve = 0
        elif route == "lazynoop":
            self.Params.LazyConstraints = 1
            if callback is None:
                callback = lambda model, where: None  # noqa: E731
        elif route == "lazyrow":
            # once a model: a second optimize() of it keeps the row out
            # (the reference held keeps its id from a later model)
            if moved.get("model") is not self:
                self.update()
                pick = pick_lazy_row(self, state["seed"])
                if pick is None:
                    raise NotApplicable("no linear row")
                c, cols, coefs, sense, rhs = pick
                self.remove(c)
                self.update()
                moved.clear()
                moved.update(model=self, row=(cols, coefs, sense, rhs, []))
            cols, coefs, sense, rhs, added = moved["row"]
            user = callback
            self.Params.LazyConstraints = 1

            def callback(model, where):
                if user is not None:
                    user(model, where)
                if where == XRV.Callback.MIPSOL and not added:
                    vals = model.cbGetSolution(cols)
                    act = math.fsum(a * v for a, v in zip(coefs, vals))
                    if (act - rhs if sense == "<" else rhs - act if sense == ">" else abs(act - rhs)) > 1e-6:
                        e = tx.LinExpr(coefs, cols)
                        model.cbLazy(e <= rhs if sense == "<" else e >= rhs if sense == ">" else e == rhs)
                        added.append(act)
        return run(self, callback)

    tx.Model.optimize = optimize


def certain(res):
    """A certain verdict of an answer: ("OPTIMAL", value or None),
    ("INFEASIBLE",), ("UNBOUNDED",), or None."""
    st = res.get("status")
    if st == cm.OPTIMAL:
        return ("OPTIMAL", res.get("objval"))
    if st == cm.INFEASIBLE:
        return ("INFEASIBLE",)
    if st == cm.UNBOUNDED:
        return ("UNBOUNDED",)
    return None


def cross_faults(c, model, truth, answers):
    """The routes' certain verdicts in groups that agree (an empty list when
    they all do): OPTIMAL objectives within the class's tolerance
    (Class.agree) agree; OPTIMAL, INFEASIBLE and UNBOUNDED never agree with
    one another.  Each group as "route, route: verdict"."""
    groups = []
    for r, res in answers.items():
        v = certain(res) if res is not None else None
        if v is None:
            continue
        for g in groups:
            w = g[0][1]
            if w[0] == v[0] and (v[0] != "OPTIMAL" or None in (v[1], w[1]) or c.agree(model, truth, v[1], w[1])):
                g.append((r, v))
                break
        else:
            groups.append([(r, v)])
    if len(groups) < 2:
        return []
    return [", ".join(r for r, _ in g) + ": " + g[0][1][0] + ("" if len(g[0][1]) < 2 else f" {g[0][1][1]!r}")
            for g in groups]


# ---------------------------------------------------------------------------
# Workers

def encode(obj):
    if isinstance(obj, Truth):
        out = {"kind": obj.kind, "value": obj.value, "exact": obj.exact, "note": obj.note}
        if getattr(obj, "engine", None):
            out["engine"] = obj.engine  # the engine alone (class U): its status and time
        return out
    return obj


def worker_solve(cls, first, count, timelimit, out, route=None):
    import tavrixpy as tx
    env = tx.Env(params={"OutputFlag": 0})
    c = CLASSES[cls]
    state = {}
    if route not in (None, "default", "scip"):
        install_route(tx, route, state)
    with open(out, "a") as fh:
        for seed in range(first, first + count):
            with open(out + ".cur", "w") as cur:
                cur.write(str(seed))
            model, _ = c.make(seed)
            state.update(active=True, seed=seed)
            try:
                res = c.solve(tx, env, model, c.timelimit or timelimit)
            except NotApplicable as e:
                res = {"status": "n/a", "error": str(e), "time": 0.0}
            except Exception as e:  # a crash of the module is an answer to report
                res = {"status": "exception", "error": f"{type(e).__name__}: {e}", "time": 0.0}
            finally:
                state["active"] = False
            fh.write(json.dumps({"seed": seed, **res}, default=float) + "\n")
            fh.flush()


def worker_judge(cls, first, count, names, results, out, cross=False):
    import tavrixpy as tx
    env = tx.Env(params={"OutputFlag": 0})
    c = CLASSES[cls]
    got = {b: {} for b in names}
    for b, path in zip(names, results):
        with open(path) as fh:
            for line in fh:
                r = json.loads(line)
                got[b][r["seed"]] = r
    with open(out, "w") as fh:
        for seed in range(first, first + count):
            model, truth = c.make(seed)
            if truth is None:
                truth = c.truth(model, env)
            rec = {"seed": seed, "truth": encode(truth)}
            for b in names:
                res = got[b].get(seed, {"status": "missing", "time": 0.0})
                if res["status"] == "hang":
                    v = ("hang", res["error"])
                elif res["status"] in ("missing", "exception"):
                    v = ("crash", res.get("error", "no answer (the process ended)"))
                elif res["status"] == "n/a":
                    v = None
                else:
                    v = c.judge(model, truth, res, env)
                rec[b] = {"status": res["status"], "time": res["time"], "verdict": v,
                          "objval": res.get("objval"), "error": res.get("error")}
            if cross:
                rec["cross"] = cross_faults(c, model, truth, {b: got[b].get(seed) for b in names})
            fh.write(json.dumps(rec, default=float) + "\n")


def ended(rc):
    if rc is not None and rc < 0:
        try:
            return f"process killed by {signal.Signals(-rc).name}"
        except ValueError:
            pass
    return f"process ended with {rc}"


def run_solve(cls, first, count, name, site, route, args, outdir):
    """Solves the chunk's models in worker processes of the build at `site`
    (None: .venv) on `route` into {cls}-{first}-{name}.jsonl, one line a
    model as it is answered; a worker that dies or hangs in a model is
    recorded as such at that model's seed, and a new worker goes on after
    it."""
    path = outdir / f"{cls}-{first}-{name}.jsonl"
    path.unlink(missing_ok=True)
    env = dict(os.environ)
    env.pop("PYTHONPATH", None)
    if site:
        env["PYTHONPATH"] = site
    if route is not None:
        env.pop("TAVRIX_TEST_ENGINE", None)
        if route == "scip":
            env["TAVRIX_TEST_ENGINE"] = "SCIP"
    env["TAVRIX_CROSSCHECK_TIMELIMIT"] = str(args.timelimit)
    limit = CLASSES[cls].timelimit or args.timelimit
    nxt = first
    cur = Path(str(path) + ".cur")
    # A solve that overruns its time limit by far is ended from here.
    hang_after = 3 * limit + 60
    with open(outdir / f"{cls}-{first}-{name}.err", "w") as err:
        while nxt < first + count:
            t0 = time.perf_counter()
            cmd = [PYTHON, __file__, "--worker", "solve", "--classes", cls, "--seed", str(nxt),
                   "--models", str(first + count - nxt), "--timelimit", str(args.timelimit), "--out", str(path),
                   "--instances", INSTANCES[0]]
            if route is not None:
                cmd += ["--route", route]
            proc = subprocess.Popen(cmd, env=env, cwd=ROOT, stdout=subprocess.DEVNULL, stderr=err)
            hung = None
            while proc.poll() is None:
                time.sleep(1)
                try:
                    since = time.time() - cur.stat().st_mtime
                except FileNotFoundError:
                    continue
                if since > hang_after:
                    hung = since
                    proc.kill()
                    proc.wait()
            seen = [json.loads(line)["seed"] for line in open(path)] if path.exists() else []
            nxt = max(seen + [nxt - 1]) + 1
            if nxt < first + count:
                # The process died, or hung, in the solve of seed nxt:
                # recorded, and the run goes on after it.
                with open(path, "a") as fh:
                    fh.write(json.dumps({"seed": nxt, "status": "hang" if hung else "exception",
                                         "time": hung or time.perf_counter() - t0,
                                         "error": f"no answer after {hung:.0f} s (killed)" if hung else
                                         ended(proc.returncode)}) + "\n")
                nxt += 1
    cur.unlink(missing_ok=True)
    return path


def judge_chunk(cls, first, count, names, paths, args, outdir, out, cross=False):
    env = dict(os.environ)
    env.pop("PYTHONPATH", None)
    env.pop("TAVRIX_TEST_ENGINE", None)
    env["TAVRIX_CROSSCHECK_TIMELIMIT"] = str(args.timelimit)
    cmd = [PYTHON, __file__, "--worker", "judge", "--classes", cls, "--seed", str(first), "--models", str(count),
           "--timelimit", str(args.timelimit), "--runs", *names, "--results", *map(str, paths), "--out", str(out),
           "--instances", INSTANCES[0]]
    if cross:
        cmd.append("--cross")
    subprocess.run(cmd, env=env, cwd=ROOT, stdout=subprocess.DEVNULL,
                   stderr=open(outdir / f"{cls}-{first}-judge{'-routes' if cross else ''}.err", "w"), check=True)
    return out


def run_chunk(cls, first, count, args, outdir):
    out = outdir / f"{cls}-{first}-judged.jsonl"
    if args.resume and out.exists() and sum(1 for _ in open(out)) == count:
        return cls, first, out
    paths = []
    for b, site in BUILDS.items():
        if args.rejudge:
            paths.append(outdir / f"{cls}-{first}-{b}.jsonl")
        else:
            paths.append(run_solve(cls, first, count, b, site, None, args, outdir))
    judge_chunk(cls, first, count, list(BUILDS), paths, args, outdir, out)
    return cls, first, out


def complete(path, first, count, keys=()):
    """Whether the records file holds every seed of the chunk (each with
    `keys`)."""
    if not path.exists():
        return False
    seeds = set()
    for line in open(path):
        r = json.loads(line)
        if all(k in r for k in keys):
            seeds.add(r["seed"])
    return seeds >= set(range(first, first + count))


def run_routes(jobs, routes, args, outdir):
    """Solves every chunk on every route (a job each), and judges a chunk
    once its routes are done, with at most --procs processes at a time."""
    procs = max(1, min(4, args.procs))
    t0 = time.time()
    waiting, running, done = {}, {}, 0
    total = len(jobs) * (len(routes) + 1)
    with concurrent.futures.ThreadPoolExecutor(procs) as ex:
        def judge(key):
            cls, first, count = key
            out = outdir / f"{cls}-{first}-routes-judged.jsonl"
            paths = [outdir / f"{cls}-{first}-{r}.jsonl" for r in routes]
            running[ex.submit(judge_chunk, cls, first, count, list(routes), paths, args, outdir, out, True)] = \
                (key, "judge")

        for key in jobs:
            cls, first, count = key
            if args.resume and complete(outdir / f"{cls}-{first}-routes-judged.jsonl", first, count, routes):
                done += len(routes) + 1
                continue
            waiting[key] = set()
            for r in routes:
                path = outdir / f"{cls}-{first}-{r}.jsonl"
                if args.rejudge or (args.resume and complete(path, first, count)):
                    done += 1
                    continue
                waiting[key].add(r)
                running[ex.submit(run_solve, cls, first, count, r, None, r, args, outdir)] = (key, r)
            if not waiting[key]:
                judge(key)
        while running:
            finished, _ = concurrent.futures.wait(list(running), return_when=concurrent.futures.FIRST_COMPLETED)
            for f in finished:
                key, what = running.pop(f)
                f.result()
                done += 1
                print(f"[{time.time() - t0:7.0f} s] {done}/{total}: class {key[0]}, seeds {key[1]}.., {what}",
                      flush=True)
                if what != "judge":
                    waiting[key].discard(what)
                    if not waiting[key]:
                        judge(key)


SHORT = {"OPTIMAL": "OPT", "INFEASIBLE": "INF", "INF_OR_UNBD": "IOU", "UNBOUNDED": "UNB", "TIME_LIMIT": "TL",
         "SUBOPTIMAL": "SUB", "NUMERIC": "NUM", "error": "ERR", "INTERRUPTED": "INT"}
STATUS = {"hang": "HANG", 2: "OPTIMAL", 3: "INFEASIBLE", 4: "INF_OR_UNBD", 5: "UNBOUNDED", 6: "CUTOFF", 9: "TIME_LIMIT",
          11: "INTERRUPTED", 12: "NUMERIC", 13: "SUBOPTIMAL"}


def report(recs_by_class, seeds_shown=4):
    cols = list(cm.KINDS) + ["hang", "crash", cm.UNCONFIRMED, cm.ORACLE]
    short = ["beaten", "bad point", "verdict", "IOU w/opt", "hang", "crash", "UNB unconf", "oracle?"]
    lines = []
    head = f"{'class':<46} {'build':<6} {'models':>6} " + " ".join(f"{k:>10}" for k in short) + \
        f" {'TL':>5} {'honest':>6} {'time s':>8}  statuses"
    lines.append(head)
    lines.append("-" * (len(head) + 30))
    details = []
    for cls in sorted(recs_by_class):
        recs = recs_by_class[cls]
        truth = collections.Counter(r["truth"]["kind"] for r in recs)
        for b in BUILDS:
            st = collections.Counter(STATUS.get(r[b]["status"], str(r[b]["status"])) for r in recs)
            kinds = collections.Counter(r[b]["verdict"][0] for r in recs if r[b]["verdict"])
            t = sum(r[b]["time"] for r in recs)
            stat = " ".join(f"{SHORT.get(k, k)} {v}" for k, v in sorted(st.items()))
            # honest non-answers: SUBOPTIMAL, NUMERIC, and INF_OR_UNBD not judged wrong
            honest = sum(1 for r in recs if STATUS.get(r[b]["status"]) in ("SUBOPTIMAL", "NUMERIC", "INF_OR_UNBD")
                         and not r[b]["verdict"])
            lines.append(f"{(cls + ' ' + TITLES[cls]) if b == 'alone' else '':<46} {b:<6} {len(recs):>6} "
                         + " ".join(f"{kinds.get(k, 0):>10}" for k in cols)
                         + f" {st.get('TIME_LIMIT', 0):>5} {honest:>6} {t:>8.1f}  {stat}")
            for k in cols:
                ex = [(r["seed"], r[b]["verdict"][1]) for r in recs if r[b]["verdict"] and r[b]["verdict"][0] == k]
                if ex:
                    details.append(f"  {cls} {b:<6} {k} ({len(ex)}): seeds {[s for s, _ in ex[:12]]}")
                    for s, msg in ex[:seeds_shown]:
                        details.append(f"      seed {s}: {msg[:300]}")
        lines.append(f"{'':<46} oracle: " + ", ".join(f"{k} {v}" for k, v in sorted(truth.items())))
    return "\n".join(lines + ["", "Examples (seed: what is wrong):"] + details)


# Statuses that are honest where the judge finds nothing wrong: limits,
# SUBOPTIMAL, NUMERIC, and INF_OR_UNBD where the model has no optimum.
HONEST = {7, 8, 9, 10, 11, 12, 13, 4, 15, 16, 17}


def report_routes(recs_by_class, routes, seeds_shown=4):
    """One row per class and route, and per class the models whose routes
    gave different certain verdicts."""
    cols = list(cm.KINDS) + ["crash", "hang", cm.UNCONFIRMED, cm.ORACLE]
    short = ["beaten", "bad point", "verdict", "IOU w/opt", "crash", "hang", "UNB unconf", "oracle?"]
    lines = []
    head = f"{'class':<46} {'route':<9} {'models':>6} {'n/a':>4} " + " ".join(f"{k:>9}" for k in short) + \
        f" {'refused':>7} {'honest':>6} {'time s':>8}  statuses"
    lines.append(head)
    lines.append("-" * (len(head) + 30))
    details, crosses = [], []
    for cls in sorted(recs_by_class):
        recs = recs_by_class[cls]
        truth = collections.Counter(r["truth"]["kind"] for r in recs)
        first = True
        for b in routes:
            rr = [r for r in recs if b in r]
            if not rr:
                continue
            st = collections.Counter(STATUS.get(r[b]["status"], str(r[b]["status"])) for r in rr)
            kinds = collections.Counter(r[b]["verdict"][0] for r in rr if r[b]["verdict"])
            t = sum(r[b]["time"] for r in rr)
            stat = " ".join(f"{SHORT.get(k, k)} {v}" for k, v in sorted(st.items()))
            honest = sum(1 for r in rr if r[b]["status"] in HONEST and not r[b]["verdict"])
            lines.append(f"{(cls + ' ' + TITLES[cls]) if first else '':<46} {b:<9} {len(rr):>6} "
                         f"{st.get('n/a', 0):>4} " + " ".join(f"{kinds.get(k, 0):>9}" for k in cols)
                         + f" {st.get('error', 0):>7} {honest:>6} {t:>8.1f}  {stat}")
            first = False
            for k in cols:
                ex = [(r["seed"], r[b]["verdict"][1]) for r in rr if r[b]["verdict"] and r[b]["verdict"][0] == k]
                if ex:
                    details.append(f"  {cls} {b:<9} {k} ({len(ex)}): seeds {[s for s, _ in ex[:12]]}")
                    for s, msg in ex[:seeds_shown]:
                        details.append(f"      seed {s}: {msg[:300]}")
        cross = [(r["seed"], r["cross"]) for r in recs if r.get("cross")]
        lines.append(f"{'':<46} cross-route: {len(cross)} of {len(recs)} models with different certain verdicts"
                     + (f", seeds {[s for s, _ in cross[:16]]}" if cross else ""))
        lines.append(f"{'':<46} oracle: " + ", ".join(f"{k} {v}" for k, v in sorted(truth.items())))
        alone = [r["truth"]["engine"] for r in recs if r["truth"].get("engine")]
        if alone:
            st = collections.Counter(e["status"] for e in alone)
            lines.append(f"{'':<46} engine alone: {sum(e['time'] for e in alone):.1f} s, "
                         + ", ".join(f"{k} {v}" for k, v in sorted(st.items())))
        if cross:
            crosses.append(f"  {cls} ({len(cross)}): seeds {[s for s, _ in cross[:24]]}")
            for s, pairs in cross[:seeds_shown]:
                crosses.append(f"      seed {s}: {' | '.join(pairs)[:400]}")
    return "\n".join(lines + ["", "Examples (seed: what is wrong):"] + details
                     + ["", "Cross-route faults (seed: routes whose certain verdicts differ):"] + crosses)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--models", type=int, default=200, help="models per class")
    ap.add_argument("--seed", type=int, default=0, help="first seed")
    ap.add_argument("--classes", default="abcdefghijklmnopqrstuvwxyZCDEGMNOABFHSPQ")
    ap.add_argument("--timelimit", type=float, default=10.0, help="TimeLimit of each solve")
    ap.add_argument("--procs", type=int, default=4, help="parallel processes (at most 4)")
    ap.add_argument("--chunk", type=int, default=250, help="models per worker process")
    ap.add_argument("--out", default="build/crosscheck", help="folder for the per-model records")
    ap.add_argument("--report", action="store_true", help="only print the table of the records in --out")
    ap.add_argument("--resume", action="store_true", help="keep the chunks --out holds complete")
    ap.add_argument("--rejudge", action="store_true", help="judge the answers --out holds again (no solves)")
    ap.add_argument("--routes", help="comma-separated routes (" + ",".join(ROUTE_NAMES) + "): each model solved on "
                    "each by the normal build, instead of the two builds on the class's own route")
    ap.add_argument("--instances", default=INSTANCES[0],
                    help="folder of class I's public instances and their .solu files (default %(default)s)")
    ap.add_argument("--worker", choices=["solve", "judge"], help=argparse.SUPPRESS)
    ap.add_argument("--build", help=argparse.SUPPRESS)
    ap.add_argument("--route", help=argparse.SUPPRESS)
    ap.add_argument("--runs", nargs="*", help=argparse.SUPPRESS)
    ap.add_argument("--cross", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--results", nargs="*", help=argparse.SUPPRESS)
    args = ap.parse_args()
    INSTANCES[0] = os.path.abspath(os.path.expanduser(args.instances))
    if args.worker == "solve":
        return worker_solve(args.classes, args.seed, args.models, args.timelimit, args.out, args.route)
    if args.worker == "judge":
        return worker_judge(args.classes, args.seed, args.models, args.runs or list(BUILDS), args.results, args.out,
                            args.cross)
    routes = None
    if args.routes:
        routes = [r.strip() for r in args.routes.split(",") if r.strip()]
        bad = [r for r in routes if r not in ROUTE_NAMES]
        if bad:
            sys.exit(f"unknown routes {bad}: choose from {', '.join(ROUTE_NAMES)}")
    unknown = [c for c in args.classes if c not in CLASSES]
    if unknown:
        sys.exit(f"unknown classes {unknown}")
    outdir = ROOT / args.out
    outdir.mkdir(parents=True, exist_ok=True)

    def models(cls):
        # a class with a fixed number of models (the instances) has no more
        n = args.models
        if hasattr(CLASSES[cls], "count"):
            n = max(0, min(n, CLASSES[cls].count() - args.seed))
        return n

    if not args.report:
        if routes is None and not (ROOT / "build" / "measure-site").is_dir():
            sys.exit("build/measure-site is missing: run `make measure-build` first")
        jobs = [(cls, first, min(args.chunk, args.seed + models(cls) - first)) for cls in args.classes
                for first in range(args.seed, args.seed + models(cls), args.chunk)]
        if routes is not None:
            run_routes(jobs, routes, args, outdir)
        else:
            procs = max(1, min(4, args.procs))
            t0 = time.time()
            with concurrent.futures.ThreadPoolExecutor(procs) as ex:
                futs = [ex.submit(run_chunk, cls, first, count, args, outdir) for cls, first, count in jobs]
                for n, f in enumerate(concurrent.futures.as_completed(futs), 1):
                    cls, first, _ = f.result()
                    print(f"[{time.time() - t0:7.0f} s] {n}/{len(jobs)}: class {cls}, seeds {first}..", flush=True)
    recs = collections.defaultdict(list)
    tail = "-routes-judged.jsonl" if routes is not None else "-judged.jsonl"
    for path in sorted(outdir.glob("*" + tail)):
        if routes is None and path.name.endswith("-routes-judged.jsonl"):
            continue
        cls = path.name.split("-")[0]
        if cls not in args.classes:
            continue
        first = int(path.name.split("-")[1])
        if not args.report and not (args.seed <= first < args.seed + args.models):
            continue
        with open(path) as fh:
            recs[cls] += [json.loads(line) for line in fh]
    print(report(recs) if routes is None else report_routes(recs, routes))


if __name__ == "__main__":
    main()
