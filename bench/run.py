#!/usr/bin/env python3
"""Benchmark runner.

Each ``bench_*.py`` module in this folder defines ``CASES`` (a list of case
names) and ``run_case(name)`` returning a dict of figures.  Every case runs in
a fresh interpreter, so that peak memory is that case's own.  The runner
prints one table per module, and the ratios a module asks for through its
optional ``ratios(results)`` function.

    python bench/run.py                 # every benchmark
    python bench/run.py mainroad        # only bench_mainroad.py
"""
import importlib
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def run_one(module, case):
    code = (
        "import json, resource, sys\n"
        f"sys.path.insert(0, {HERE!r})\n"
        f"import {module} as b\n"
        f"r = b.run_case({case!r})\n"
        "r['peak_rss_mb'] = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0\n"
        "print('@@RESULT@@' + json.dumps(r))\n"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    for line in out.stdout.splitlines():
        if line.startswith("@@RESULT@@"):
            return json.loads(line[len("@@RESULT@@"):])
    sys.stderr.write(out.stdout + out.stderr)
    raise SystemExit(f"{module} {case}: no result")


def fmt(v):
    if isinstance(v, float):
        return f"{v:.3f}"
    return str(v)


def main(argv):
    names = sorted(f[6:-3] for f in os.listdir(HERE) if f.startswith("bench_") and f.endswith(".py"))
    if len(argv) > 1:
        names = [n for n in names if n in argv[1:]]
    sys.path.insert(0, HERE)
    for name in names:
        mod = importlib.import_module("bench_" + name)
        print(f"== {name}: {mod.__doc__.strip().splitlines()[0]}")
        results = {}
        for case in mod.CASES:
            results[case] = run_one("bench_" + name, case)
        keys = []
        for r in results.values():
            for k in r:
                if k not in keys:
                    keys.append(k)
        width = max(len(c) for c in results) + 2
        print("case".ljust(width) + "  ".join(k.rjust(14) for k in keys))
        for case, r in results.items():
            print(case.ljust(width) + "  ".join(fmt(r.get(k, "")).rjust(14) for k in keys))
        if hasattr(mod, "ratios"):
            for label, value in mod.ratios(results):
                print(f"  {label}: {value:.2f}")
        print()


if __name__ == "__main__":
    main(sys.argv)
