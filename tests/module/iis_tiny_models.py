"""Small LPs and MILPs whose rows hold entries of 1e-13 to 1e-9, for
computeIIS, and an exact check of the subsystems it returns
(tests/module/test_infeasible_subsystem.py, tools/crosscheck_iis.py).

A model is one to three independent motifs over columns of their own, and
now and then an ordinary block of rows over bounded columns beside them:
  side      a x + k y <= -r, y in [0, Y], x free or bounded on the side the
            row needs it at r / |a| times 2..20 (a point) or 0.05..0.5 (none)
  equation  k y + a x = b, y in [0, Y], b beyond y's reach by d, x bounded
            at d / |a| times 2..20 or 0.05..0.5 (x integer, or y)
  cap       a x >= r, x bounded at r / |a| times 2..20 or 0.05..0.5
  push      a x + k y <= r, y in [0, Y], x held by its bound at r / |a|
            times 0.05..0.5 (a point) or 2..20 (none) on the side where the
            row bites: the engines, without the entry, see a point
  pair      z (+ w) <= -c or <= c, z, w >= 0: the independent pair
The far column of side, equation, cap and push now and then also has an
ordinary entry, in a row x - u <= 0 over a free u (no change of points), so
that it cannot be scaled apart.
Each motif is infeasible (the pair at -c, the others at the short factor)
or not; most models have at least one infeasible motif, a few have none.

The check reads every double as the rational it is: a subsystem (the rows
and the finite bounds the IIS names; the columns' types kept) is feasible
when an exact simplex over the rationals (crosscheck_models.exact_lp),
branching on integer columns, finds a point.  Judged: an IIS must be
infeasible; with IISMinimal 1, the subsystem without any one of its members
must be feasible; a model without a point must get an IIS, and a model
with one the error that says it is feasible (10015)."""
import collections
import math
import random
import time
from fractions import Fraction

from crosscheck_models import INF, exact_lp, finite, sig3

MOTIFS = ("side", "equation", "cap", "push", "pair")


def _tiny(rng):
    return sig3(10 ** rng.uniform(-13, -9)) * rng.choice([1, -1])


def _far(v):
    # below the magnitude from which the library refuses bounds (1e15)
    return min(sig3(v), 9.9e14)


def _factor(rng, good):
    return 10 ** rng.uniform(math.log10(2), math.log10(20)) if good else rng.uniform(0.05, 0.5)


def _motif(rng, kind, good, integer, cols, rows):
    def col(lb, ub, t="C"):
        cols.append([lb, ub, t])
        return len(cols) - 1

    def kind_of():
        return "I" if integer and rng.random() < 0.5 else "C"

    if kind == "side":
        a, k = _tiny(rng), float(rng.choice([1, 2, 5]))
        r = sig3(10 ** rng.uniform(-1, 1))
        y = col(0.0, float(rng.choice([1, 3])), kind_of())
        # the row needs a x <= -r: x <= -r / a for a > 0, x >= r / |a| for a < 0
        if good and rng.random() < 0.4:
            x = col(-INF, INF, kind_of())
        else:
            far = _far(r / abs(a) * _factor(rng, good))
            other = INF if rng.random() < 0.7 else far
            x = col(-far, other, kind_of()) if a > 0 else col(-other, far, kind_of())
        if rng.random() < 0.5:
            rows.append(({x: a, y: k}, "<", -r))
        else:
            rows.append(({x: -a, y: -k}, ">", r))
    elif kind == "equation":
        a, k = _tiny(rng), float(rng.choice([1, 3, 7]))
        Y = float(rng.choice([1, 2, 5]))
        d = sig3(10 ** rng.uniform(-1, 1))
        xint = integer and rng.random() < 0.6
        y = col(0.0, Y, "I" if integer and not xint and rng.random() < 0.5 else "C")
        b = k * Y + d if rng.random() < 0.5 else -d
        # a x = b - k y: |a x| at least d, on the sign of b
        far = _far(d / abs(a) * _factor(rng, good))
        other = INF if rng.random() < 0.6 else far
        up = (b > 0) == (a > 0)              # x must be large and positive
        x = col(-other, far, "I" if xint else "C") if up else col(-far, other, "I" if xint else "C")
        rows.append(({y: k, x: a}, "=", b))
    elif kind == "cap":
        a, r = _tiny(rng), float(rng.choice([0.5, 1, 3]))
        far = _far(r / abs(a) * _factor(rng, good))
        other = INF if rng.random() < 0.7 else 10.0
        # a x >= r: x >= r / a for a > 0 (bounded above), x <= -r / |a| for a < 0
        x = col(-other, far, kind_of()) if a > 0 else col(-far, other, kind_of())
        rows.append(({x: a}, ">", r))
    elif kind == "push":
        a, k = _tiny(rng), float(rng.choice([1, 2, 5]))
        r = sig3(10 ** rng.uniform(-1, 1))
        y = col(0.0, float(rng.choice([1, 3])), kind_of())
        # a x >= a * bound: the row bites at x's bound (x >= L for a > 0)
        near = _far(r / abs(a) * _factor(rng, not good))
        other = INF if rng.random() < 0.7 else _far(near * 10)
        x = col(near, other, kind_of()) if a > 0 else col(-other, -near, kind_of())
        rows.append(({x: a, y: k}, "<", r))
    else:  # pair
        c = float(rng.choice([0.5, 1, 2]))
        z = col(0.0, rng.choice([INF, 4.0]), kind_of())
        terms = {z: 1.0}
        if rng.random() < 0.4:
            terms[col(0.0, INF, kind_of())] = float(rng.choice([1, 2]))
        rows.append((terms, "<", -c if not good else c))
    if kind != "pair" and rng.random() < 0.3:
        u = col(-INF, INF)
        rows.append(({x: 1.0, u: -1.0}, "<", 0.0))


def gen_iis_tiny(seed):
    """(cols, rows, kinds): cols [lb, ub, type] ("C" or "I"), rows ({j: a},
    "<" | ">" | "=", rhs), kinds the motifs with their roles."""
    rng = random.Random(seed)
    integer = seed % 2 == 1
    feasible = rng.random() < 0.1
    cols, rows, kinds = [], [], []
    count = rng.randint(1, 3)
    bad = set() if feasible else {rng.randrange(count)}
    for i in range(count):
        kind = rng.choice(MOTIFS[:4]) if i == 0 else rng.choice(MOTIFS)
        good = i not in bad and not (not feasible and rng.random() < 0.2)
        _motif(rng, kind, good, integer, cols, rows)
        kinds.append(kind + ("" if good else "!"))
    if rng.random() < 0.4:
        base = len(cols)
        for _ in range(rng.randint(1, 2)):
            cols.append([0.0, float(rng.choice([3, 5])), "I" if integer and rng.random() < 0.5 else "C"])
        own = list(range(base, len(cols)))
        anchor = {j: float(rng.randint(0, 3)) for j in own}
        for _ in range(rng.randint(1, 2)):
            coefs = {j: float(rng.choice([-2, -1, 1, 2])) for j in own if rng.random() < 0.8} or {own[0]: 1.0}
            s = rng.choice("<>=")
            act = sum(v * anchor[j] for j, v in coefs.items())
            rows.append((coefs, s, act + (1.0 if s == "<" else -1.0 if s == ">" else 0.0)))
    return cols, rows, kinds


# ---------------------------------------------------------------------------
# Exact feasibility

def exact_feasible(cols, rows, nodes=200):
    """Whether the rows and bounds (every float read as the rational it
    is) have a point whose integer columns are integers: an exact simplex
    at each node, branching on a fractional integer column, nodes taken
    breadth first; None beyond `nodes` nodes."""
    queue = collections.deque([[list(c) for c in cols]])
    seen = 0
    while queue:
        seen += 1
        if seen > nodes:
            return None
        c = queue.popleft()
        if any(finite(lb) and finite(ub) and Fraction(lb) > Fraction(ub) for lb, ub, _ in c):
            continue
        st, _, point = exact_lp(c, rows, {}, 1)
        if st == "infeasible":
            continue
        j = next((j for j, (_, _, t) in enumerate(c) if t in "IB" and point[j].denominator != 1), None)
        if j is None:
            return True
        low = math.floor(point[j])
        down = [list(v) for v in c]
        up = [list(v) for v in c]
        down[j][1] = low if not finite(c[j][1]) else min(Fraction(c[j][1]), low)
        up[j][0] = low + 1 if not finite(c[j][0]) else max(Fraction(c[j][0]), low + 1)
        queue += [down, up]
    return False


def subsystem(cols, rows, members):
    """The subsystem of the members (("row", i), ("lb", j), ("ub", j)):
    bounds not named are infinite, rows not named left out."""
    sub = [[lb if ("lb", j) in members else -INF, ub if ("ub", j) in members else INF, t]
           for j, (lb, ub, t) in enumerate(cols)]
    return sub, [r for i, r in enumerate(rows) if ("row", i) in members]


def build(tx, env, cols, rows):
    m = tx.Model(env=env)
    xs = [m.addVar(lb=lb, ub=ub, vtype=t, name=f"x{j}") for j, (lb, ub, t) in enumerate(cols)]
    for i, (coefs, s, b) in enumerate(rows):
        m.addLConstr(tx.LinExpr([(a, xs[j]) for j, a in coefs.items()]), s, b, name=f"r{i}")
    m.update()
    return m


def iis_members(m):
    got = {("row", i) for i, c in enumerate(m.getConstrs()) if c.IISConstr}
    for j, v in enumerate(m.getVars()):
        if v.IISLB:
            got.add(("lb", j))
        if v.IISUB:
            got.add(("ub", j))
    return got


def judge_iis(tx, env, cols, rows):
    """(verdict, text, seconds of computeIIS): verdict "right", "honest" (an infeasible IIS not
    marked minimal; for a model with a point, an error other than 10015),
    "wrong" or "unknown" (the check's branching ran out)."""
    truth = exact_feasible(cols, rows)
    if truth is None:
        return "unknown", "the model's feasibility is not known", 0.0
    m = build(tx, env, cols, rows)
    t0 = time.perf_counter()
    try:
        m.computeIIS()
    except tx.TavrixError as e:
        spent = time.perf_counter() - t0
        if truth:
            return ("right" if e.errno == 10015 else "honest"), f"feasible model: error {e.errno}", spent
        return "wrong", f"infeasible model: error {e.errno} {e}", spent
    spent = time.perf_counter() - t0
    members = iis_members(m)
    minimal = m.IISMinimal
    m.dispose()
    if truth:
        return "wrong", f"feasible model: IIS {sorted(members)}", spent
    feas = exact_feasible(*subsystem(cols, rows, members))
    if feas is None:
        return "unknown", f"IIS {sorted(members)}: its feasibility is not known", spent
    if feas:
        return "wrong", f"feasible IIS {sorted(members)} (IISMinimal {minimal})", spent
    if not minimal:
        return "honest", f"IIS {sorted(members)}, IISMinimal 0", spent
    for e in sorted(members):
        if exact_feasible(*subsystem(cols, rows, members - {e})) is False:
            return "wrong", f"IIS {sorted(members)} marked minimal, infeasible without {e}", spent
    return "right", f"IIS {sorted(members)}", spent
