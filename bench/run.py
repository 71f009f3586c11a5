#!/usr/bin/env python3
"""Benchmark runner.

Each ``bench_*.py`` module in this folder defines ``CASES`` (a list of case
names) and ``run_case(name)`` returning a dict of figures.  Every case runs in
a fresh interpreter, so that peak memory is that case's own.  The runner
prints one table per module, and the ratios a module asks for through its
optional ``ratios(results)`` function.

    python bench/run.py                 # every benchmark
    python bench/run.py mainroad        # only bench_mainroad.py
    python bench/run.py scalar/N=100    # its cases whose names hold "N=100"

A module may set ``REPEAT`` (each case then runs that many times, each in a
fresh interpreter, and every figure is the median of the runs) and define
``finish(result)`` to derive figures once the runner has added the peak
memory.
"""
import importlib
import json
import os
import statistics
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


def run_median(mod, case, repeat):
    finish = getattr(mod, "finish", lambda r: r)
    runs = [finish(run_one(mod.__name__, case)) for _ in range(repeat)]
    r = {}
    for k in runs[0]:
        vals = [x.get(k) for x in runs]
        if all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in vals):
            r[k] = statistics.median(vals)
        else:
            r[k] = vals[0]
    return r


def fmt(v):
    if isinstance(v, float):
        return f"{v:.3f}"
    return str(v)


def main(argv):
    names = sorted(f[6:-3] for f in os.listdir(HERE) if f.startswith("bench_") and f.endswith(".py"))
    filters = {}
    for a in argv[1:]:
        mod, _, part = a.partition("/")
        filters.setdefault(mod, []).append(part)
    if filters:
        names = [n for n in names if n in filters]
    sys.path.insert(0, HERE)
    for name in names:
        mod = importlib.import_module("bench_" + name)
        print(f"== {name}: {mod.__doc__.strip().splitlines()[0]}")
        results = {}
        repeat = getattr(mod, "REPEAT", 1)
        parts = [p for p in filters.get(name, []) if p]
        for case in mod.CASES:
            if parts and not any(p in case for p in parts):
                continue
            results[case] = run_median(mod, case, repeat)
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
