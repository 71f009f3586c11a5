"""Classes of the route matrix (tools/crosscheck_classes.py --routes) that
crosscheck_models.py does not hold: their generators, oracles and judges.

- gen_lifted_rows: rows whose entries of 1e-13..1e-9 on far columns move
  them by more than the feasibility tolerance over those columns' ranges
  (the library lifts such rows), now and then beside entries of 1e4..2e5;
  oracle: branch and bound over the rationals
  (crosscheck_models.dropped_entries_oracle).
- gen_mixed_scale: small pure-integer MIPs with every cost times 1e-10..1e-6
  beside a cost of 1: a column z in [0, 1] that relaxes a row, a z in no
  row, or one of the model's own columns at cost 1; oracle: the model at
  its costs as drawn (every integer point, or scipy), once for each value
  the unit part can take (integer data: a row relaxed by z < 1 keeps its
  integer points).
- gen_open_miqp: convex MIQPs min c y + sum (b z + q z^2) with y integer and
  open on one side or both, c from 1e-10 to 1 (mostly below 1e-6), in no
  row or behind a row that caps it, ties it to z, or lets an open column
  v carry it further; oracle in exact arithmetic: a ray argument on
  (y, v), else every y of a window (checked to hold the minimum by
  convexity) with z and v in closed form.
- public MIP instances with every cost times s beside a column z in [0, 1]
  at cost 1 (instance_* helpers; the instances and their published optima
  come from a folder outside the repository).
- gen_split_cancel: crosscheck_models.gen_large_cancel's free chains with
  every equation written as two inequalities (in either order, now and
  then one of them negated); its oracle (large_dual_oracle) over the
  equations as drawn.
- gen_split_chain, gen_lazy_chain: chains of free columns whose costs
  of 500..2e4 cancel along them to 1e-8..6e-8 a unit, tied by equations
  written as two rows in every form (split, reversed, the second side
  last, one side times k, sides 1e-7 apart, a bounded slack on one side),
  or given by the callback; oracle: branch and bound over the rationals
  (split_chain_oracle).
- gen_int_rows_large: integer columns bounded at 10^6..10^8 under rows of
  small integer coefficients whose sides sit a few units inside what the
  bounds allow, beside binaries and a continuous column; oracle: branch and
  bound over the rationals, judged with every row held to 1e-6 absolutely
  (judge_int_rows_large).
- gen_unit_apart: integer columns whose sum S lies at 10^3..10^9 under two
  rows on that sum one unit apart (no point), sides that leave no integer
  between them, or a point (a control), beside rows that hold each column
  within a unit or two of a point near them; oracle: the rows divided by
  their coefficient with their sides rounded in, a totally unimodular
  system whose LP over the rationals is exact (unit_apart_oracle); every
  row of any answer's point held to 1e-6 absolutely (judge_unit_apart).
"""
import dataclasses
import math
import os
import random
import re
from fractions import Fraction

import numpy as np

import crosscheck_models as cm
from crosscheck_models import INF, MIN, MAX, Problem, Truth, sig3


# ---------------------------------------------------------------------------
# Rows lifted by their small entries.  A row holds one or two entries a of
# 1e-13..1e-9 on columns y of range R, |a| R from 1e-5 to 5 (a tenth of the
# models: below 1e-6, where dropping them is within the tolerance), beside
# ordinary entries on small columns x:
#   eq     c x + a y = h, h met at a point of x and y inside their ranges;
#          without the entry, c x = h may have no point in x's range
#   cover  x + a y >= b over x in [0, U] (b up to U + 1.2 |a| R), y's
#          cost from 0 to 1e-7: y's unit buys |a| of the row for its cost
#   cap    sum w x + a y <= b, y held away from 0 (y >= f R): the entry
#          takes f |a| R of the capacity that the x's would use
#   pair   x + a1 y1 + a2 y2 (<, >, =) b, the entries of either sign
#   wide   a y + K x (<, >) K m + r, K of 1e4..2e5 on a small x, a of
#          1e-12..2e-10 on y reaching 3e10..3e12 (a y up to a few
#          thousand), y's cost 0, tiny or 1 (the shape of the models that
#          crashed under Presolve 0)
# Ordinary columns and anchored rows beside them; one model in four is an
# LP, the others hold integer columns (the lazy routes need a MIP).  Values
# stay below 1e10 but in the wide rows.

LIFT_KINDS = ("eq", "cover", "cap", "pair", "wide")


def _lift_entry(rng):
    """(a, R): an entry of 1e-13..1e-9 and a range R <= 5e9 over which it
    moves its row by 1e-5..5 (a tenth: below 1e-6)."""
    a = sig3(10 ** rng.uniform(-13, -9)) * rng.choice([1, -1])
    if rng.random() < 0.1:
        reach = 10 ** rng.uniform(-9, -6.5)
    else:
        reach = 10 ** rng.uniform(-5, math.log10(5))
    R = sig3(min(max(reach / abs(a), 10.0), 5e9))
    return a, R


def _lift_part(rng, kind, integer, cols, rows, obj, sense):
    def col(lb, ub, t="C"):
        cols.append([lb, ub, t])
        return len(cols) - 1

    def xtype():
        return "I" if integer and rng.random() < 0.6 else "C"

    # a cost on j that makes the objective prefer larger values (dir 1)
    def push(j, direction, size=1.0):
        obj[j] = obj.get(j, 0.0) - sense * direction * size

    def ycost(y, direction):
        r = rng.random()
        if r < 0.4:
            return
        push(y, direction, sig3(10 ** rng.uniform(-10, -7)))

    if kind == "eq":
        lo, up = rng.choice([(-1.0, 0.0), (0.0, 2.0), (-2.0, 2.0)])
        x = col(lo, up, xtype())
        a, R = _lift_entry(rng)
        # y continuous: an integer y would leave the equation one point,
        # integral or not by less than the tolerances tell apart
        y = col(0.0, R) if a > 0 else col(-R, 0.0)
        c = float(rng.choice([1, 2, 3])) * rng.choice([1, -1])
        xt = float(rng.randint(int(lo), int(up)))
        yt = cols[y][0] + R * rng.uniform(0.1, 0.9)
        rows.append(({x: c, y: a}, "=", c * xt + a * yt))
        push(x, rng.choice([1, -1]), float(rng.choice([1, 2])))
        ycost(y, rng.choice([1, -1]))
    elif kind == "cover":
        U = float(rng.choice([0.5, 1, 2]))
        x = col(0.0, U, xtype() if U >= 1 else "C")
        a, R = _lift_entry(rng)
        y = col(0.0, R) if a > 0 else col(-R, 0.0)
        # b past U by up to 1.2 times the entry's reach: x falls by what y buys
        b = sig3(U * rng.uniform(0.2, 1.0) + abs(a) * R * rng.uniform(0.0, 1.2))
        rows.append(({x: 1.0, y: a}, ">", b))
        push(x, -1, 1.0)
        ycost(y, -1 if a > 0 else 1)
    elif kind == "cap":
        k = rng.randint(1, 3)
        xs = [col(0.0, float(rng.choice([1, 2, 3])), xtype()) for _ in range(k)]
        w = {j: float(rng.randint(1, 5)) for j in xs}
        a, R = _lift_entry(rng)
        f = rng.uniform(0.2, 1.0)
        y = col(sig3(f * R), R) if a > 0 else col(-R, -sig3(f * R))
        b = sig3(sum(w[j] * cols[j][1] for j in xs) * rng.uniform(0.3, 0.8) + abs(a) * f * R * rng.uniform(0, 1))
        rows.append(({**w, y: a}, "<", b))
        for j in xs:
            push(j, 1, float(rng.randint(1, 4)))
        ycost(y, -1 if a > 0 else 1)
    elif kind == "wide":
        # a y + K x <= K m + r beside entries K of 1e4..2e5 on small
        # integers, y reaching 3e10..3e12 (a y up to a few thousand)
        K = sig3(10 ** rng.uniform(4, 5.3))
        x = col(-2.0, 2.0, "I" if integer else "C")
        a = sig3(10 ** rng.uniform(-12, -9.7)) * rng.choice([1, -1])
        R = sig3(10 ** rng.uniform(10.5, 12.5))
        y = col(0.0, R) if rng.random() < 0.5 else col(-R, 0.0)
        m = rng.randint(-2, 2)
        r = sig3(abs(a) * R * rng.uniform(-0.5, 0.5))
        sn = rng.choice("<>")
        rows.append(({y: a, x: K}, sn, sig3(K * m + r)))
        push(x, rng.choice([1, -1]), float(rng.choice([1, 2])))
        if rng.random() < 0.5:
            push(y, rng.choice([1, -1]), 1.0 if rng.random() < 0.3 else sig3(10 ** rng.uniform(-10, -7)))
    else:  # pair
        x = col(0.0, float(rng.choice([1, 2, 4])), xtype())
        ys, coefs = [], {x: 1.0}
        act = float(rng.randint(0, int(cols[x][1])))
        for _ in range(2):
            a, R = _lift_entry(rng)
            y = col(0.0, R) if rng.random() < 0.5 else col(-R, 0.0)
            coefs[y] = a
            yt = cols[y][0] + (cols[y][1] - cols[y][0]) * rng.uniform(0.1, 0.9)
            act += a * yt
            ys.append(y)
        s = rng.choice("<>=")
        rows.append((coefs, s, act if s == "=" else sig3(act + rng.uniform(-1, 1))))
        push(x, rng.choice([1, -1]), 1.0)
        for y in ys:
            ycost(y, rng.choice([1, -1]))


def gen_lifted_rows(seed):
    rng = random.Random(seed)
    kind = LIFT_KINDS[seed % len(LIFT_KINDS)]
    integer = (seed // len(LIFT_KINDS)) % 4 != 3
    sense = rng.choice([MIN, MAX])
    cols, rows, obj = [], [], {}
    parts = [kind] if rng.random() < 0.75 else [kind, rng.choice(LIFT_KINDS)]
    for part in parts:
        _lift_part(rng, part, integer, cols, rows, obj, sense)
    motif = len(cols)
    for _ in range(rng.randint(1, 2)):
        t = "I" if integer and rng.random() < 0.6 else "C"
        lo, hi = rng.choice([(-2.0, 2.0), (0.0, 3.0)] if t == "I" else [(-5.0, 5.0), (0.0, 4.0)])
        cols.append([lo, hi, t])
        obj[len(cols) - 1] = float(rng.choice([-3, -1, 1, 2]))
    if integer and not any(t in cm.INTEGRAL for _, _, t in cols):
        cols[motif][2] = "I"
    # anchored rows over the ordinary columns and the small x's of the parts
    plain = [j for j in range(len(cols)) if cols[j][0] >= -10 and cols[j][1] <= 10]
    anchor = {j: float(rng.randint(int(math.ceil(cols[j][0])), int(math.floor(cols[j][1])))) for j in plain}
    rows += cm.anchored_rows(rng, anchor, plain, rng.randint(1, 2), tight=0.1)
    prob = Problem(cols, rows, {j: c for j, c in obj.items() if c != 0.0}, sense)
    prob.data = dict(kind="+".join(parts) + (" MILP" if integer else " LP"))
    return prob


# ---------------------------------------------------------------------------
# Costs spanning many orders: a small pure-integer MIP (crosscheck_models'
# set covers, knapsacks, generalised assignments, integer data) with every
# cost times s, 1e-10..1e-6, beside a cost of 1:
#   row      z in [0, 1] relaxes one row (a x <= b + z, a x >= b - z, or an
#            equation either way), at cost 1 against it: at integer points a
#            x is integral, so z < 1 buys nothing and z = 0 unless the row
#            must give (z = 1)
#   pinned   z in [0, 1] in no row with cost 1 (a minimization leaves it at
#            0, a maximization takes it to 1)
#   unitcol  one of the model's columns at cost 1 (or -1) in its rows
# The oracle solves the model at its costs as drawn for each value the unit
# part can take (z at 0 and 1, the column at each of its values) and adds
# the unit part: value = s V + unit.  The solves set MIPGap and MIPGapAbs
# to 0, so the gap asked is only the rounding of the objective; the judge
# allows 1e-6 of the small part (its optimum and its largest cost, as
# judge_tiny_mip) and a few units in the last place of the whole.

MIXED_KINDS = ("cover", "knapsack", "assignment")
MIXED_VARIANTS = ("row", "pinned", "unitcol")


def gen_mixed_scale(seed):
    kind = MIXED_KINDS[seed % len(MIXED_KINDS)]
    variant = MIXED_VARIANTS[(seed // len(MIXED_KINDS)) % len(MIXED_VARIANTS)]
    base, points = cm._tiny_mip_base(seed, kind)
    rng = random.Random(seed * 7 + 4)
    s = sig3(10 ** rng.uniform(-10, -6))
    n = len(base.cols)
    cols = [list(c) for c in base.cols]
    rows = list(base.rows)
    obj = {j: c * s for j, c in base.obj.items()}
    spec = dict(kind=kind, variant=variant, factor=s)
    if variant in ("row", "pinned"):
        cols.append([0.0, 1.0, "C"])
        z = n
        if variant == "row":
            r = rng.randrange(len(rows))
            coefs, sn, b = rows[r]
            # z loosens the row: a x - z <= b, a x + z >= b, a x +- z = b
            dz = -1.0 if sn == "<" else 1.0 if sn == ">" else rng.choice([1.0, -1.0])
            rows[r] = ({**coefs, z: dz}, sn, b)
            obj[z] = float(base.sense)          # against it: z = 0 unless the row must give
            spec.update(row=r, dz=dz)
        else:
            obj[z] = 1.0
        spec["z"] = z
    else:
        j = rng.randrange(n)
        cu = float(rng.choice([1, -1]))
        obj[j] = cu
        spec.update(unit=j, cu=cu)
    prob = Problem(cols, rows, obj, base.sense)
    prob.data = dict(kind=f"{kind} {variant}", base=base, points=points, spec=spec)
    return prob


def _base_optimum(base, points, fix=None, relax=None):
    """(value, point) of the model at its costs as drawn, with the columns
    of `fix` ({j: v}) fixed and the row `relax` ((r, delta): its side moved
    by delta) moved; None where it has no point."""
    rows = list(base.rows)
    if relax is not None:
        r, d = relax
        coefs, sn, b = rows[r]
        rows[r] = (coefs, sn, b + d)
    if points is not None:
        pts, _ = points
        ok = np.ones(len(pts), dtype=bool)
        for coefs, sn, b in rows:
            act = pts[:, list(coefs)] @ np.array(list(coefs.values()))
            ok &= (act <= b + 1e-9) if sn == "<" else (act >= b - 1e-9) if sn == ">" else (np.abs(act - b) <= 1e-9)
        for j, v in (fix or {}).items():
            ok &= pts[:, j] == v
        for j, (lb, ub, _) in enumerate(base.cols):
            ok &= (pts[:, j] >= lb) & (pts[:, j] <= ub)
        if not ok.any():
            return None
        c = np.array([base.obj.get(j, 0.0) for j in range(len(base.cols))])
        vals = pts @ c
        k = int(np.argmin(base.sense * vals + np.where(ok, 0, np.inf)))
        p = [float(v) for v in pts[k]]
        return cm.objective(base, p), p
    cols = [list(c) for c in base.cols]
    for j, v in (fix or {}).items():
        cols[j][0] = cols[j][1] = float(v)
    t = cm.linear_oracle(dataclasses.replace(base, cols=cols, rows=rows))
    if t.kind == "infeasible":
        return None
    if t.kind != "optimal" or not t.exact:
        raise ValueError(f"base model: {t.kind} {t.note}")
    # integer data: the optimum is a whole number; scipy's point is rounded
    p = [float(round(v)) for v in t.point]
    return cm.objective(base, p), p


def mixed_scale_oracle(prob):
    base, points, spec = prob.data["base"], prob.data["points"], prob.data["spec"]
    s = spec["factor"]
    n = len(base.cols)
    F = Fraction
    cands = []     # (exact value, point)
    try:
        if spec["variant"] in ("row", "pinned"):
            z = spec["z"]
            for zv in (0, 1):
                relax = None
                if spec["variant"] == "row" and zv:
                    # dz z moved to the side: a x <= b + 1, a x >= b - 1, a x = b -+ 1
                    relax = (spec["row"], -spec["dz"])
                got = _base_optimum(base, points, relax=relax)
                if got is not None:
                    v, p = got
                    cands.append((F(s) * F(v) + F(prob.obj[z]) * zv, p + [float(zv)]))
        else:
            j, cu = spec["unit"], spec["cu"]
            lb, ub = int(base.cols[j][0]), int(base.cols[j][1])
            for v in range(lb, ub + 1):
                got = _base_optimum(base, points, fix={j: v})
                if got is not None:
                    val, p = got
                    cands.append((F(s) * (F(val) - F(base.obj.get(j, 0.0)) * v) + F(cu) * v, p))
    except ValueError as e:
        return Truth("unknown", note=str(e))
    if not cands:
        return Truth("infeasible", note="no integer point at any value of the unit part")
    # the best value in the units drawn (ties there differ by the costs'
    # rounding only), valued at the model's own costs
    _, p = min(cands, key=lambda t: prob.sense * t[0])
    if cm.violations(prob, p, tol=1e-9):
        return Truth("unknown", note="oracle point breaks the model")
    t = Truth("optimal", value=cm.objective(prob, p), point=p, note="each value of the unit part")
    t.exact_value = sum(F(c) * F(p[j]) for j, c in prob.obj.items())
    return t


def judge_exact(prob, truth, res, tol):
    """crosscheck_models.judge with an absolute tolerance `tol` on the
    objective (and ObjVal against its point's objective), for objectives
    whose parts differ by many orders."""
    st = res["status"]
    if st == "error":
        return None
    k = truth.kind
    if st == cm.OPTIMAL:
        if "x" not in res:
            return cm.BADPOINT, "OPTIMAL without a solution (SolCount 0)"
        p, val = res["x"], res["objval"]
        bad = cm.violations(prob, p)
        if bad:
            return cm.BADPOINT, f"OPTIMAL {val!r} at a point that breaks {bad[:3]}"
        at = cm.objective(prob, p)
        ulps = 4e-16 * math.fsum(abs(c * p[j]) for j, c in prob.obj.items())
        if abs(at - val) > tol + ulps:
            return cm.BADPOINT, f"ObjVal {val!r} but the point's objective is {at!r}"
        if k == "unbounded":
            return cm.BEATEN, f"OPTIMAL {val!r} for an unbounded model ({truth.note})"
        if k == "infeasible":
            return cm.ORACLE, f"OPTIMAL {val!r} at a checked point; the oracle says infeasible ({truth.note})"
        if truth.value is not None:
            gap = prob.sense * (at - truth.value)
            if gap > tol + ulps:
                return cm.BEATEN, (f"OPTIMAL {val!r} (its point {at!r}) but a checked point gives "
                                   f"{truth.value!r}: {gap:.3g} off, tolerance {tol + ulps:.3g}")
            if k == "optimal" and truth.exact and -gap > tol + ulps:
                return cm.ORACLE, f"OPTIMAL {val!r} (its point {at!r}), better than the oracle's {truth.value!r}"
        return None
    return cm.judge(prob, truth, res)


def mixed_scale_tol(prob, truth):
    """1e-6 of the small part: its optimum and its largest cost, in the
    model's units (judge_tiny_mip's rule)."""
    spec, base = prob.data["spec"], prob.data["base"]
    s = spec["factor"]
    cmax = max(abs(c) for c in base.obj.values())
    small = abs(truth.value - sum(prob.obj[j] * truth.point[j] for j in (spec.get("z"), spec.get("unit"))
                                  if j is not None)) / s if truth.value is not None else 0.0
    return 1e-6 * s * (small + cmax)


def judge_mixed_scale(prob, truth, res):
    v = judge_exact(prob, truth, res, mixed_scale_tol(prob, truth) if truth.kind == "optimal" else 0.0)
    if v is None:
        return None
    spec = prob.data["spec"]
    return v[0], f"{prob.data['kind']}, costs times {spec['factor']:g}: {v[1]}"


# ---------------------------------------------------------------------------
# MIQPs with open integer columns:
#   min c y + cv v + cw w + sum_j (b_j z_j + q_j z_j^2)
# (a maximization holds the negated objective), y integer with one or no
# finite bound, z_j in small boxes, q_j of 1..1000, c of 1e-10..1 (six in
# ten below 1e-6) either way; and, by kind,
#   free     y in no row (the reproducer's model: the cost towards an open
#            end makes it unbounded, however small)
#   capped   sy y - k w <= H: a row caps y's open end, w binary (k 0..3)
#   tied     sy y + a z_1 <= H: the cap moves with z_1
#   escape   sy y - v <= H, v >= 0 at cost cv (0, or below or above |c|):
#            y passes the cap by v's units
# Oracle (exact, in fractions): the model is unbounded when y's cost
# points at an open end that no row holds (or whose row v lets pass at a
# cost below |c|), and a point exists; else the minimum over every y of a
# window around the cap or y's finite end (for each w), z and v in closed
# form; the objective is convex in y for each w, so a window whose outer
# neighbours are no better holds the minimum.

OPEN_MIQP_KINDS = ("free", "capped", "tied", "escape")


def gen_open_miqp(seed):
    rng = random.Random(seed)
    kind = OPEN_MIQP_KINDS[seed % len(OPEN_MIQP_KINDS)]
    sense = rng.choice([MIN, MAX])
    side = rng.choice(["up", "up", "down", "free"])       # y's open end(s)
    lo = float(rng.choice([-2, 0, -5]))
    cols = [[lo, INF, "I"] if side == "up" else [-INF, -lo, "I"] if side == "down" else [-INF, INF, "I"]]
    y = 0
    # mostly below the engines' tolerances (1e-10..1e-6), now and then up to 1
    mag = sig3(10 ** (rng.uniform(-10, -6) if rng.random() < 0.6 else rng.uniform(-6, 0)))
    # towards an open end (up: -1 in a minimization) in six models of ten
    up = side == "up" or (side == "free" and rng.random() < 0.5)
    towards_open = rng.random() < 0.6
    c = mag * (-1 if up == towards_open else 1)
    nz = rng.randint(1, 2)
    zs, lin, quad = [], {y: c}, {}
    for _ in range(nz):
        l, u = rng.choice([(-3.0, 3.0), (-1.0, 2.0), (0.0, 5.0)])
        cols.append([l, u, "C"])
        j = len(cols) - 1
        zs.append(j)
        lin[j] = float(rng.choice([-3, -2, -1, 1, 2, 3]))
        quad[(j, j)] = float(rng.choice([1, 10, 1000]))
    rows = []
    sy = 1.0 if up else -1.0                               # the row caps the end c prefers (or the upper one)
    H = float(rng.randint(-2, 6))
    spec = dict(kind=kind, y=y, zs=zs, sy=sy, H=H)
    if kind == "capped":
        cols.append([0.0, 1.0, "B"])
        w = len(cols) - 1
        k = float(rng.randint(0, 3))
        lin[w] = float(rng.choice([0, 1, 2]))
        rows.append(({y: sy, w: -k}, "<", H))
        spec.update(w=w, k=k)
    elif kind == "tied":
        a = float(rng.choice([1, 2, -1]))
        rows.append(({y: sy, zs[0]: a}, "<", H))
        spec.update(a=a)
    elif kind == "escape":
        cols.append([0.0, INF, "C"])
        v = len(cols) - 1
        cv = rng.choice([0.0, sig3(mag * rng.uniform(0.1, 0.9)), sig3(mag * rng.uniform(1.5, 10))])
        if cv:
            lin[v] = cv
        rows.append(({y: sy, v: -1.0}, "<", H))
        spec.update(v=v)
    if sense == MAX:
        lin = {j: -a for j, a in lin.items()}
        quad = {jj: -q for jj, q in quad.items()}
    prob = Problem(cols, rows, {j: a for j, a in lin.items() if a}, sense, qobj=quad)
    prob.data = dict(kind=f"{kind} y {side}, c {c:.3g}", spec=spec)
    return prob


def _quad_min(b, q, lo, hi):
    """argmin of b z + q z^2 (q > 0) over [lo, hi] (fractions; None ends
    open)."""
    z = -b / (2 * q)
    if lo is not None and z < lo:
        z = lo
    if hi is not None and z > hi:
        z = hi
    return z


def open_miqp_oracle(prob):
    F = Fraction
    spec = prob.data["spec"]
    y, zs, sy, H = spec["y"], spec["zs"], F(spec["sy"]), F(spec["H"])
    kind = spec["kind"]
    # the objective as a minimization
    lin = {j: F(prob.sense) * F(a) for j, a in prob.obj.items()}
    quad = {j: F(prob.sense) * F(q) for (j, _), q in prob.qobj.items()}
    c = lin.get(y, F(0))
    ly, uy = prob.cols[y][0], prob.cols[y][1]
    ly = None if not cm.finite(ly) else int(ly)
    uy = None if not cm.finite(uy) else int(uy)
    w, v = spec.get("w"), spec.get("v")
    cv = lin.get(v, F(0)) if v is not None else None

    def best(yv, wv):
        """(value, point) of the rest at y = yv (and w = wv), or None."""
        p = [F(0)] * len(prob.cols)
        p[y] = F(yv)
        val = c * yv
        for j in zs:
            lo, hi = F(prob.cols[j][0]), F(prob.cols[j][1])
            if kind == "tied" and j == zs[0]:
                a = F(spec["a"])
                # a z <= H - sy y
                bound = (H - sy * yv) / a
                if a > 0:
                    hi = min(hi, bound)
                else:
                    lo = max(lo, bound)
                if lo > hi:
                    return None
            p[j] = _quad_min(lin.get(j, F(0)), quad[j], lo, hi)
            val += lin.get(j, F(0)) * p[j] + quad[j] * p[j] ** 2
        if kind == "capped":
            p[w] = F(wv)
            val += lin.get(w, F(0)) * wv
            if sy * yv - F(spec["k"]) * wv > H:
                return None
        if kind == "escape":
            p[v] = max(F(0), sy * yv - H)
            val += cv * p[v]
        return val, p

    # Rays along y's open ends (v moves with y where the row needs it).
    rays = []
    if uy is None:
        rays.append(1)
    if ly is None:
        rays.append(-1)
    improving = []
    for d in rays:
        if kind == "free" or sy * d <= 0 or kind == "tied" and sy * d <= 0:
            gain = c * d
        elif kind == "escape":
            gain = c * d + cv
        else:
            gain = None                                  # capped, or tied: the row stops y
        if gain is not None and gain < 0:
            improving.append(d)
    # A window of y: around the cap where a row holds y, else y's finite end.
    centre = int(H * sy) if kind != "free" else (ly if ly is not None else uy if uy is not None else 0)
    lo_w, hi_w = centre - 30, centre + 30
    if ly is not None:
        lo_w, hi_w = max(lo_w, ly), max(hi_w, ly)
    if uy is not None:
        lo_w, hi_w = min(lo_w, uy), min(hi_w, uy)
    wvals = (0, 1) if kind == "capped" else (0,)
    found = None
    for wv in wvals:
        vals = {}
        for yv in range(lo_w - 1, hi_w + 2):
            if (ly is not None and yv < ly) or (uy is not None and yv > uy):
                continue
            got = best(yv, wv)
            if got is not None:
                vals[yv] = got
        inside = [yv for yv in vals if lo_w <= yv <= hi_w]
        if not inside:
            if vals:
                return Truth("unknown", note="points only outside the window")
            continue
        k = min(inside, key=lambda t: vals[t][0])
        if not improving:
            # convexity in y: the window's outer neighbours no better
            for yv in (lo_w - 1, hi_w + 1):
                if yv in vals and vals[yv][0] < vals[k][0]:
                    return Truth("unknown", note=f"window [{lo_w}, {hi_w}] does not hold the minimum")
        if found is None or vals[k][0] < found[0]:
            found = vals[k]
    if found is None:
        return Truth("infeasible", note="no point")
    p = [float(t) for t in found[1]]
    if improving:
        d = improving[0]
        ray = [0.0] * len(prob.cols)
        ray[y] = float(d)
        if kind == "escape" and sy * d > 0:
            ray[v] = 1.0
        t = Truth("unbounded", point=p, note=f"ray {cm.fmt(ray)}")
        t.ray = ray
        return t
    return Truth("optimal", value=float(F(prob.sense) * found[0]), point=p, note="window in closed form")


# ---------------------------------------------------------------------------
# Public MIP instances beside a column z in [0, 1] at cost 1, every cost
# times s.  The folder holds the instance files (.mps, .lp, gzipped or
# not) and .solu files of published optima, one line each in SCIP's form
# "=opt= name value" or "=inf= name".  Variants:
#   pinned  z in no row with cost 1: the optimum is s times the published
#           one, plus 1 in a maximization (z at 1)
#   row     z relaxes one row (a x - z <= b, a x + z >= b, or an equation
#           either way), at cost 1 against it: the published optimal point
#           with z = 0 gives s times the published optimum, which an
#           OPTIMAL may beat only through z > 0

INSTANCE_SCALES = (1e-9, 1e-7, 1e-6)
INSTANCE_VARIANTS = ("pinned", "row")


def read_solu(folder):
    """{name: ("opt", value) | ("inf", None)} from the folder's .solu files."""
    out = {}
    for f in sorted(os.listdir(folder)):
        if not f.endswith(".solu"):
            continue
        for line in open(os.path.join(folder, f)):
            m = re.match(r"\s*=(opt|inf|best)=\s+(\S+)\s*(\S*)", line)
            if m and m.group(1) in ("opt", "inf"):
                out.setdefault(m.group(2), ("opt", float(m.group(3))) if m.group(1) == "opt" else ("inf", None))
    return out


def instance_files(folder):
    """[(name, path, published)] of the folder's instances with a
    published answer, by name."""
    solu = read_solu(folder)
    out = []
    for f in sorted(os.listdir(folder)):
        name = re.sub(r"\.(mps|lp)(\.gz)?$", "", f)
        if name != f and name in solu:
            out.append((name, os.path.join(folder, f), solu[name]))
    return out


def instance_model(folder, seed):
    """The seed's (instance, scale, variant): seeds run over the variants,
    then the scales, then the instances."""
    files = instance_files(folder)
    if not files:
        raise ValueError(f"no instance with a published answer in {folder}")
    v = INSTANCE_VARIANTS[seed % 2]
    s = INSTANCE_SCALES[(seed // 2) % len(INSTANCE_SCALES)]
    name, path, pub = files[(seed // (2 * len(INSTANCE_SCALES))) % len(files)]
    return dict(name=name, path=path, published=pub, scale=s, variant=v, seed=seed)


def instance_count(folder):
    return len(instance_files(folder)) * 2 * len(INSTANCE_SCALES)


def build_instance(tx, env, spec):
    """The instance with its costs times s and z: (model, its columns, z).
    The row z relaxes is drawn from the seed among the rows."""
    m = tx.read(spec["path"], env=env)
    m.update()
    s = spec["scale"]
    xs = m.getVars()
    objs = m.getAttr("Obj", xs)
    m.setAttr("Obj", xs, [c * s for c in objs])
    m.ObjCon = m.ObjCon * s
    sense = m.ModelSense
    if spec["variant"] == "pinned":
        z = m.addVar(lb=0.0, ub=1.0, obj=1.0, name="z_pinned")
    else:
        cons = m.getConstrs()
        r = cons[random.Random(spec["seed"] * 31 + 7).randrange(len(cons))]
        sn = r.Sense
        dz = -1.0 if sn == "<" else 1.0 if sn == ">" else random.Random(spec["seed"]).choice([1.0, -1.0])
        z = m.addVar(lb=0.0, ub=1.0, obj=float(sense), name="z_relax", column=tx.Column([dz], [r]))
    m.update()
    return m, xs, z


def instance_arrays(tx, spec):
    """What the judge checks a point against: the instance as read, its
    costs times s, z appended (the arrays of cm.Problem, as numpy)."""
    import tavrixpy
    env = tavrixpy.Env(params={"OutputFlag": 0})
    m, xs, z = build_instance(tx, env, spec)
    try:
        allv = m.getVars()
        A = m.getA().tocsr()
        cons = m.getConstrs()
        sense = np.array([c.Sense for c in cons])
        rhs = np.array(m.getAttr("RHS", cons), dtype=float)
        lb = np.array(m.getAttr("LB", allv), dtype=float)
        ub = np.array(m.getAttr("UB", allv), dtype=float)
        vt = np.array(m.getAttr("VType", allv))
        obj = np.array(m.getAttr("Obj", allv), dtype=float)
        return dict(A=A, sense=sense, rhs=rhs, lb=lb, ub=ub, vtype=vt, obj=obj, objcon=m.ObjCon,
                    modelsense=m.ModelSense, z=z.index)
    finally:
        m.dispose()


def instance_violations(arr, x, tol=1e-5):
    """What the point breaks: bounds, integrality (types I, B; S, N off or
    within bounds), rows, with crosscheck_models.violations' tolerances."""
    x = np.asarray(x, dtype=float)
    bad = []
    if not np.all(np.isfinite(x)):
        return ["a value that is no number"]
    vt, lb, ub = arr["vtype"], arr["lb"], arr["ub"]
    slack = tol * (1 + np.abs(x))
    semi = np.isin(vt, ["S", "N"]) & (np.abs(x) <= 1e-6)
    out = ~semi & ((x < lb - slack) | (x > ub + slack))
    for j in np.nonzero(out)[0][:3]:
        bad.append(f"column {j} = {x[j]!r} outside [{lb[j]}, {ub[j]}]")
    frac = np.isin(vt, ["I", "B", "N"]) & ~semi & (np.abs(x - np.round(x)) > tol)
    for j in np.nonzero(frac)[0][:3]:
        bad.append(f"column {j} = {x[j]!r} not integral")
    A = arr["A"]
    act = A @ x
    scale = abs(A) @ np.abs(x)
    room = tol * (1 + scale)
    s, b = arr["sense"], arr["rhs"]
    broken = ((s == "<") & (act > b + room)) | ((s == ">") & (act < b - room)) | ((s == "=") & (np.abs(act - b) > room))
    for i in np.nonzero(broken)[0][:3]:
        bad.append(f"row {i} {s[i]} {b[i]}: activity {act[i]!r}")
    return bad


def instance_objective(arr, x):
    F = Fraction
    return float(sum(F(float(c)) * F(float(v)) for c, v in zip(arr["obj"], x) if c) + F(arr["objcon"]))


def instance_tol(spec):
    """1e-6 of the published optimum (at least of 1), times s: the
    published optima have 6 to 12 digits."""
    pub = spec["published"][1] or 0.0
    return 1e-6 * spec["scale"] * max(1.0, abs(pub))


def instance_truth(spec, modelsense):
    kind, pub = spec["published"]
    s = spec["scale"]
    if kind == "inf":
        if spec["variant"] == "pinned":
            return Truth("infeasible", note="published infeasible")
        return Truth("unknown", note="published infeasible; z may relax it")
    if spec["variant"] == "pinned":
        return Truth("optimal", value=s * pub + (1.0 if modelsense == MAX else 0.0), exact=True,
                     note=f"published {pub!r} times {s:g}")
    return Truth("feasible", value=s * pub, exact=False, note=f"published {pub!r} times {s:g}, z = 0")


def judge_instance(spec, arr, truth, res):
    st = res["status"]
    tol = instance_tol(spec)
    sense = arr["modelsense"]
    what = f"{spec['name']} {spec['variant']}, costs times {spec['scale']:g}"
    if st == "error":
        return None
    if st == cm.OPTIMAL:
        if "x" not in res:
            return cm.BADPOINT, f"{what}: OPTIMAL without a solution"
        x, val = res["x"], res["objval"]
        bad = instance_violations(arr, x)
        if bad:
            return cm.BADPOINT, f"{what}: OPTIMAL {val!r} at a point that breaks {bad[:3]}"
        at = instance_objective(arr, x)
        ulps = 1e-15 * float(np.abs(arr["obj"] * np.asarray(x)).sum())
        if abs(at - val) > tol + ulps:
            return cm.BADPOINT, f"{what}: ObjVal {val!r} but the point's objective is {at!r}"
        if truth.kind == "infeasible":
            return cm.ORACLE, f"{what}: OPTIMAL {val!r} at a checked point of an instance published infeasible"
        if truth.value is not None:
            gap = sense * (at - truth.value)
            if gap > tol + ulps:
                return cm.BEATEN, (f"{what}: OPTIMAL {val!r} (its point {at!r}) but the published optimum gives "
                                   f"{truth.value!r}: {gap / spec['scale']:.4g} off in its units")
            zv = x[arr["z"]]
            if -gap > tol + ulps and (truth.kind == "optimal" or zv <= 1e-9):
                return cm.ORACLE, (f"{what}: OPTIMAL {val!r} (its point {at!r}, z {zv!r}), better than the "
                                   f"published {truth.value!r}")
        return None
    if st == cm.INFEASIBLE and truth.kind in ("optimal", "feasible"):
        return cm.VERDICT, f"{what}: INFEASIBLE for a feasible model ({truth.note})"
    if st == cm.UNBOUNDED and truth.kind in ("optimal", "feasible", "infeasible"):
        return cm.VERDICT, f"{what}: UNBOUNDED for a model whose columns the published answer bounds ({truth.note})"
    if st == cm.INF_OR_UNBD and truth.kind in ("optimal", "feasible"):
        return cm.INFUNBD, f"{what}: INF_OR_UNBD for a feasible bounded model"
    return None


# ---------------------------------------------------------------------------
# Equations written as two inequalities: the free chains of
# gen_large_cancel (costs of 1e3..3e7 that cancel to 2e-9..5e-8 a unit
# along them), each equation x_i - a x_(i+1) = 0 stated as a >= row and a
# <= row, in either order, one of them now and then negated (-x_i + a
# x_(i+1) <= 0 for x_i - a x_(i+1) >= 0).  An engine's presolve joins such
# rows into the equation, and sums the costs along it.

def gen_split_cancel(seed):
    prob = cm.gen_large_cancel(seed)
    rng = random.Random(seed * 31 + 7)
    rows = []
    for coefs, s, b in prob.rows:
        if s != "=":
            rows.append((coefs, s, b))
            continue
        pair = [(dict(coefs), ">", b), (dict(coefs), "<", b)]
        if rng.random() < 0.3:
            k = rng.randrange(2)
            c, t, v = pair[k]
            pair[k] = ({j: -a for j, a in c.items()}, "<" if t == ">" else ">", -v)
        if rng.random() < 0.5:
            pair.reverse()
        rows += pair
    prob.data["joined"] = prob.rows
    prob.rows = rows
    prob.data["kind"] = prob.data["kind"] + " split"
    return prob


def split_cancel_oracle(prob):
    """large_dual_oracle over the model with its equations as one row each
    (the same set of points: its certificates take an equation's dual of
    either sign)."""
    joined = dataclasses.replace(prob, rows=prob.data["joined"])
    joined.data = prob.data
    return cm.large_dual_oracle(joined)


# ---------------------------------------------------------------------------
# Equations of a chain of free columns in the forms of two rows an engine's
# presolve may or may not join (gen_split_chain): x_i - a_i x_(i+1) = h_i
# (a from 1, 0.5, 2, 3, -1; h from -2..2) over two to four free columns
# whose costs of 500 to 2e4 (times small whole numbers) cancel along the
# chain to 1e-8..6e-8 a unit, beside bounded columns (integer or not) at
# ordinary costs; the chain open (unbounded), capped on its improving side
# by a row with a bounded column (x_j + x0 against a side 1e2..1e6 along
# it: an optimum), or capped on the other side only (unbounded).  Each
# equation as
#   split     x >= h beside x <= h          reversed  the <= side negated
#   last      the <= side after every row   scaled    the >= side times k
#                                                     (1e-3, -1, 1e3, 2.5, -0.5)
#   near      the sides 1e-7 apart          slack     a slack in [0, 1e-3]
#                                                     on the >= side
# one form a model (by seed), a third of its equations in another; with
# `lazy` (gen_lazy_chain) the equations are given by the callback instead,
# each as one == row or as two rows, added once at the first candidate
# that breaks it by more than 1e-6.  Oracle: branch and bound over the
# rationals (dropped_entries_oracle) on the model with the equations as
# drawn; over rows 1e-7 apart or with a slack, below the feasibility
# tolerance of 1e-6 that points are held to, the chains' duals move the
# optimum within the tolerances, and only its unbounded verdicts are
# judged (split_chain_oracle).

SPLIT_FORMS = ("split", "reversed", "last", "scaled", "near", "slack")


def gen_split_chain(seed, lazy=False):
    rng = random.Random(seed * 37 + 11)
    cols, rows, obj, last, lazy_rows = [], [], {}, [], []

    def col(lb=-INF, ub=INF, t="C"):
        cols.append([lb, ub, t])
        return len(cols) - 1

    x0 = col(float(rng.randint(-3, 0)), float(rng.randint(1, 3)), rng.choice("CII"))
    y = col(float(rng.randint(-2, 0)), float(rng.randint(1, 5)), rng.choice("CIB"))
    if cols[y][2] == "B":
        cols[y][:2] = [0.0, 1.0]
    obj[x0], obj[y] = float(rng.randint(-5, 5)), float(rng.randint(-5, 5))
    rows.append(({x0: float(rng.choice([1, 2]))}, ">", float(rng.randint(-6, -1))))
    k = rng.choice([2, 2, 3, 4])
    xs = [col() for _ in range(k)]
    a = [rng.choice([1.0, 1.0, 0.5, 2.0, 3.0, -1.0]) for _ in range(k - 1)]
    h = [float(rng.randint(-2, 2)) for _ in range(k - 1)]
    d, o = [Fraction(1)] * k, [Fraction(0)] * k
    for i in reversed(range(k - 1)):
        d[i], o[i] = Fraction(a[i]) * d[i + 1], Fraction(a[i]) * o[i + 1] + Fraction(h[i])
    C = sig3(10 ** rng.uniform(2.7, 4.3))
    eps = sig3(10 ** rng.uniform(-8, -7.2)) * rng.choice([1, -1])
    cs = [0.0] + [C * rng.choice([-2, -1, 1, 2, 3]) for _ in range(k - 1)]
    cs[0] = (eps - sum(cs[i] * float(d[i]) for i in range(1, k))) / float(d[0])
    if sum(Fraction(c) * di for c, di in zip(cs, d)) == 0:
        cs[0] = math.nextafter(cs[0], math.inf)
    for x, c in zip(xs, cs):
        obj[x] = c
    g = sum(Fraction(c) * di for c, di in zip(cs, d))
    dirn = -1 if g > 0 else 1                 # the way t improves a minimization
    kind = rng.choice(["open", "capped", "capped", "backcapped"])
    if kind != "open":
        j = rng.randrange(k)
        side = dirn if kind == "capped" else -dirn
        at = side * Fraction(sig3(10 ** rng.uniform(2, 6))) / abs(d[j])
        P = sig3(float(o[j] + d[j] * at))
        rows.append(({xs[j]: 1.0, x0: 1.0}, "<" if d[j] * side > 0 else ">", P))
    sense = MIN
    if rng.random() < 0.3:
        sense, obj = MAX, {j: -v for j, v in obj.items()}
    main = SPLIT_FORMS[seed % len(SPLIT_FORMS)]
    forms = set()
    for i in range(k - 1):
        coefs, b = {xs[i]: 1.0, xs[i + 1]: -a[i]}, h[i]
        if lazy:
            forms.add("lazy")
            if rng.random() < 0.5:
                lazy_rows.append((coefs, "=", b))
            else:
                lazy_rows += [(dict(coefs), ">", b), (dict(coefs), "<", b)]
            continue
        form = main if rng.random() < 2 / 3 else rng.choice(SPLIT_FORMS)
        forms.add(form)
        ge, le = (dict(coefs), ">", b), (dict(coefs), "<", b)
        if form == "reversed":
            pair = [ge, ({j: -v for j, v in coefs.items()}, ">", -b)]
        elif form == "scaled":
            f = rng.choice([1e-3, -1.0, 1e3, 2.5, -0.5])
            pair = [({j: f * v for j, v in coefs.items()}, ">" if f > 0 else "<", f * b), le]
        elif form == "near":
            pair = [ge, (dict(coefs), "<", b + 1e-7)]
        elif form == "slack":
            s_ = col(0.0, 1e-3)
            pair = [({**coefs, s_: 1.0}, ">", b), le]
        elif form == "last":
            pair = [ge]
            last.append(le)
        else:
            pair = [ge, le]
        if rng.random() < 0.5:
            pair.reverse()
        rows += pair
    prob = Problem(cols, rows + last, obj, sense, lazy=lazy_rows)
    prob.data = dict(kind=kind + " " + "+".join(sorted(forms)) + (" mip" if any(c[2] != "C" for c in cols) else ""))
    return prob


def gen_lazy_chain(seed):
    return gen_split_chain(seed, lazy=True)


def near_form(prob):
    return any(f in prob.data["kind"] for f in ("near", "slack"))


def split_chain_oracle(prob):
    """dropped_entries_oracle over the model with its lazy rows as rows; an
    optimum over rows 1e-7 apart or with a slack is unknown (above)."""
    t = cm.dropped_entries_oracle(dataclasses.replace(prob, rows=prob.rows + prob.lazy, lazy=[]))
    if near_form(prob) and t.kind == "optimal":
        return cm.Truth("unknown", note=f"rows apart by less than the tolerances (exactly {t.value!r})")
    return t


# ---------------------------------------------------------------------------
# Integer rows at 10^6..10^8: max (or min) over integer columns n_j in
# [0, U_j], U_j from 10^6 to 10^8, with rows of coefficients 1..3 whose
# sides lie 1..5 units inside what the bounds allow, so that the optimum
# sits a few units from the bounds:
#   cap     n_j <= U_j - o
#   pair    n_j + n_k <= U_j + U_k - o
#   scaled  a n_j + n_k <= a U_j + U_k - o (the side not a multiple of a)
#   switch  n_j + m b <= U_j - o + m - 1 (b binary: b = 1 costs units of n_j)
#   mixed   n_j + z <= U_j - o + f, z continuous in [0, 10]
#   floor   n_j - n_k >= o - U_k (n_j held up by n_k)
# A test of a side relative to its magnitude (SCIP's, 1e-6 of it) passes a
# miss of a whole unit there.  Oracle: exact branch and bound over the
# rationals; the judge holds every row to 1e-6 absolutely.

INT_ROW_KINDS = ("cap", "pair", "scaled", "switch", "mixed", "floor")


def gen_int_rows_large(seed):
    rng = random.Random(seed)
    k = rng.randint(1, 3)
    cols, rows, obj = [], [], {}
    U = [float(int(10 ** rng.uniform(6, 8))) for _ in range(k)]
    for u in U:
        cols.append([0.0, u, "I"])
        obj[len(cols) - 1] = float(rng.choice([1, 1, 2, 3]))
    bins = []
    for _ in range(rng.randint(1, 2)):
        cols.append([0.0, 1.0, "B"])
        bins.append(len(cols) - 1)
        obj[bins[-1]] = float(rng.choice([1, 2, 3]))
    z = None
    if rng.random() < 0.5:
        cols.append([0.0, 10.0, "C"])
        z = len(cols) - 1
        obj[z] = 0.5
    kinds = [INT_ROW_KINDS[seed % len(INT_ROW_KINDS)]] + rng.sample(INT_ROW_KINDS, rng.randint(0, 2))
    for kind in kinds:
        j = rng.randrange(k)
        o = float(rng.randint(1, 5))
        other = rng.choice([i for i in range(k) if i != j]) if k > 1 else None
        if kind == "pair" and other is not None:
            rows.append(({j: 1.0, other: 1.0}, "<", U[j] + U[other] - o))
        elif kind == "scaled" and other is not None:
            a = float(rng.choice([2, 3]))
            rows.append(({j: a, other: 1.0}, "<", a * U[j] + U[other] - o - 0.5 * (a - 1)))
        elif kind == "switch":
            m = float(rng.randint(2, 4))
            rows.append(({j: 1.0, rng.choice(bins): m}, "<", U[j] - o + m - 1))
        elif kind == "mixed" and z is not None:
            rows.append(({j: 1.0, z: 1.0}, "<", U[j] - o + rng.choice([0.25, 0.5, 2.5])))
        elif kind == "floor" and other is not None:
            rows.append(({j: 1.0, other: -1.0}, ">", o - U[other]))
            rows.append(({other: 1.0}, "<", U[other] - o))
        else:
            kind = "cap"
            rows.append(({j: 1.0}, "<", U[j] - o))
    kind = "+".join(dict.fromkeys(kinds))
    sense = MAX
    if rng.random() < 0.3:
        sense, obj = MIN, {j: -c for j, c in obj.items()}
    prob = Problem(cols, rows, obj, sense)
    prob.data = dict(kind=kind)
    return prob


def int_rows_gap(value):
    """The default MIPGap at an optimum of `value` (0 without one)."""
    return 1e-4 * abs(value) if value is not None else 0.0


def row_broken(prob, p):
    """The first row that the point p breaks by more than 1e-6 absolutely
    (and the rounding of its sum), as text; None where every row holds."""
    for coefs, s, b in prob.rows:
        terms = [a * p[j] for j, a in coefs.items()]
        act = math.fsum(terms)
        slack = 1e-6 + 1e-14 * max([abs(b)] + [abs(t) for t in terms])
        if s == "<" and act > b + slack or s == ">" and act < b - slack or s == "=" and abs(act - b) > slack:
            return f"{coefs} {s} {b!r} by {abs(act - b):.3g}"
    return None


def judge_int_rows_large(prob, truth, res):
    """Every row of an OPTIMAL answer's point held to 1e-6 absolutely (and
    the rounding of its sum): a unit off is wrong at any size; then
    judge_exact within the default MIPGap (1e-4 of the optimum), which an
    OPTIMAL may use."""
    broken = row_broken(prob, res["x"]) if res["status"] == cm.OPTIMAL and "x" in res else None
    if broken:
        return cm.BADPOINT, f"{prob.data['kind']}: OPTIMAL {res['objval']!r} at a point that breaks {broken}"
    v = judge_exact(prob, truth, res, int_rows_gap(truth.value))
    return v if v is None else (v[0], f"{prob.data['kind']}: {v[1]}")


# ---------------------------------------------------------------------------
# Integer rows one unit apart: k = 2 or 3 integer columns x_j around a point
# p (each p_j of 10^3 / k .. 10^9 / k, now and then all negative, within bounds
# [0, U_j] or [-U_j, U_j] that cover it), and the sum s = x_0 + .. + x_{k-1}
# near S = sum(p) + o (o in -2..2) under two rows, each a multiple c of 1..9
# of the sum (or of a range of consecutive columns' sum, for the anchors):
#   apart     c1 s >= c1 (S + 1) and c2 s <= c2 S: no point, even in the
#             relaxation (the sides cross)
#   between   c1 s >= c1 S + 1 and c2 s <= c2 (S + 1) - 1, c1, c2 >= 2: the
#             relaxation has points, the integers none (s lies strictly
#             between S and S + 1)
#   control   c1 s >= c1 S and c2 s <= c2 (S + r), r in 0..2: a point
#             where the bounds and anchors allow one
# beside anchors: a row c x_j within [c L, c (L + w)] (w in 0..2) around
# p_j, now and then one-sided, and now and then one over x_0 + x_1.  A
# binary and a continuous column in [0, 10] in no row, costs of -9..9 on
# all, minimized or maximized.  The matrix over the integer columns is an
# interval matrix (each row a range of consecutive columns): divided by its
# c, each row's sides rounded in, it is totally unimodular with integer
# sides and bounds, and its LP over the rationals has an integral optimum
# (or none): the oracle.  A test of a side relative to its size (SCIP's)
# passes a miss of a whole unit from 10^6 on.

UNIT_APART_KINDS = ("apart", "between", "control")


def gen_unit_apart(seed):
    rng = random.Random(seed)
    kind = UNIT_APART_KINDS[seed % 3]
    k = rng.randint(2, 3)
    size = 10 ** rng.uniform(3, 9)
    sign = -1 if rng.random() < 0.2 else 1
    p, cols = [], []
    for _ in range(k):
        v = sign * int(size / k * rng.uniform(0.5, 1.5))
        U = float(int(abs(v) * rng.uniform(1.0, 1.5)) + rng.randint(0, 3))
        p.append(v)
        cols.append([-U if v < 0 or rng.random() < 0.2 else 0.0, U, "I"])
    S = sum(p) + rng.randint(-2, 2)
    rows = []
    c1, c2 = float(rng.randint(1, 9)), float(rng.randint(1, 9))
    times = lambda c: {j: c for j in range(k)}  # noqa: E731
    if kind == "apart":
        pair = [(times(c1), ">", c1 * (S + 1)), (times(c2), "<", c2 * S)]
    elif kind == "between":
        c1, c2 = float(rng.randint(2, 9)), float(rng.randint(2, 9))
        pair = [(times(c1), ">", c1 * S + 1), (times(c2), "<", c2 * (S + 1) - 1)]
    else:
        pair = [(times(c1), ">", c1 * S), (times(c2), "<", c2 * (S + rng.randint(0, 2)))]
    rng.shuffle(pair)
    rows += pair
    for j in range(k):
        if rng.random() < 0.6:
            c, w = float(rng.randint(1, 9)), rng.randint(0, 2)
            L = p[j] + rng.randint(-2, 1)
            if rng.random() < 0.7:
                rows.append(({j: c}, ">", c * L))
            if rng.random() < 0.7:
                rows.append(({j: c}, "<", c * (L + w)))
    if rng.random() < 0.3:
        c = float(rng.randint(1, 9))
        rows.append(({0: c, 1: c}, "<" if rng.random() < 0.5 else ">", c * (p[0] + p[1] + rng.randint(-1, 1))))
    cols += [[0.0, 1.0, "B"], [0.0, 10.0, "C"]]
    obj = {j: float(rng.choice([-9, -7, -5, -3, -1, 1, 2, 3, 5, 9])) for j in range(k + 2)}
    prob = Problem(cols, rows, obj, MIN if rng.random() < 0.5 else MAX)
    prob.data = dict(kind=kind, S=S, k=k)
    return prob


def unit_apart_rounded(prob):
    """The model with each row over integer columns divided by its (common)
    coefficient and its sides rounded in: the same integer points, and an
    interval matrix of 0s and 1s."""
    rows = []
    for coefs, s, b in prob.rows:
        c = Fraction(next(iter(coefs.values())))
        assert all(Fraction(a) == c for a in coefs.values()) and all(prob.cols[j][2] in cm.INTEGRAL for j in coefs)
        side = Fraction(b) / c
        if c < 0:
            s = {"<": ">", ">": "<"}.get(s, s)
        side = math.ceil(side) if s == ">" else math.floor(side) if s == "<" else side
        rows.append(({j: 1.0 for j in coefs}, s, float(side)))
    return dataclasses.replace(prob, rows=rows)


def unit_apart_oracle(prob):
    """Exact: the LP over the rationals of the rounded rows (totally
    unimodular, integer sides and bounds) has an integral optimum where the
    model has one (crosscheck_models.dropped_entries_oracle, whose root LP
    then settles it)."""
    return cm.dropped_entries_oracle(unit_apart_rounded(prob))


def judge_unit_apart(prob, truth, res):
    """Every row of any answer's point (whatever its status) held to 1e-6
    absolutely, and the rounding of its sum: a point that breaks a row is
    no solution; then judge_exact at the default MIPGap."""
    broken = row_broken(prob, res["x"]) if "x" in res else None
    if broken:
        return cm.BADPOINT, f"{prob.data['kind']}: status {res['status']} ObjVal {res.get('objval')!r} at a point " \
                            f"that breaks {broken}"
    v = judge_exact(prob, truth, res, int_rows_gap(truth.value))
    return v if v is None else (v[0], f"{prob.data['kind']}: {v[1]}")
