#!/usr/bin/env python3
"""computeIIS over small LPs and MILPs whose rows hold entries of 1e-13 to
1e-9 (tests/module/iis_tiny_models.py: a row with a tiny entry on a free or
far column, an equation tying a bounded column to a far one, a x >= r over
x bounded near r / a, beside an independent infeasible pair), each IIS
checked in exact arithmetic: infeasible by itself, and feasible without any
one member where IISMinimal is 1.  Prints the counts of right, honest
(IISMinimal 0, or an error other than 10015 for a model with a point) and
wrong answers, LPs and MILPs apart, with the time of computeIIS, and the
wrong ones.

Run with the interpreter of the build to measure, from the repository root:
  .venv/bin/python tools/crosscheck_iis.py --models 400 --seed 0
"""
import argparse
import collections
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "module"))
import iis_tiny_models as im  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--models", type=int, default=400)
    ap.add_argument("--seed", type=int, default=0)
    ap.add_argument("--timelimit", type=float, default=60.0)
    ap.add_argument("--quiet", action="store_true", help="counts only")
    args = ap.parse_args()
    import tavrixpy as tx
    env = tx.Env(params={"OutputFlag": 0, "TimeLimit": args.timelimit})
    counts = collections.defaultdict(collections.Counter)
    spent = collections.Counter()
    wrong = []
    for seed in range(args.seed, args.seed + args.models):
        cols, rows, kinds = im.gen_iis_tiny(seed)
        kind = "MILP" if any(t == "I" for _, _, t in cols) else "LP"
        verdict, text, seconds = im.judge_iis(tx, env, cols, rows)
        spent[kind] += seconds
        counts[kind][verdict] += 1
        if verdict == "wrong":
            wrong.append(f"seed {seed} ({kind}, {' '.join(kinds)}): {text}")
    for kind in sorted(counts):
        c = counts[kind]
        print(f"{kind}: {sum(c.values())} models: right {c['right']}, honest {c['honest']}, wrong {c['wrong']}, "
              f"unknown {c['unknown']}; {spent[kind]:.1f} s")
    if not args.quiet:
        for w in wrong:
            print(w)


if __name__ == "__main__":
    main()
