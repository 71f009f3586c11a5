"""What the two fuzzers (tests/lib/fuzz_capi.py, tests/module/fuzz_module.py)
and their tests share: the command line, the run in a throw-away folder
under an address-space cap, and the test that runs a fuzzer in a child
process.

Knobs of the tests: TAVRIX_FUZZ_CALLS (calls per seed), TAVRIX_FUZZ_SECONDS
(run each seed this long instead), TAVRIX_FUZZ_SEED (one seed instead of
the default ones)."""
import argparse
import os
import subprocess
import sys
import tempfile


def fuzz_main(name, description, make_fuzzer, calls, memory_gb, argv=None):
    """Runs `make_fuzzer(seed, folder).run(calls, seconds)` from the command line."""
    import faulthandler
    faulthandler.enable()     # a crash shows the call that made it
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--calls", type=int, default=calls)
    ap.add_argument("--seconds", type=float, default=0)
    ap.add_argument("--memory-gb", type=float, default=memory_gb,
                    help="address-space limit: a runaway allocation fails instead of "
                         "exhausting the machine (0: none)")
    args = ap.parse_args(argv)
    if args.memory_gb and os.environ.get("TAVRIX_SANITIZED") != "1":
        import resource
        lim = int(args.memory_gb * (1 << 30))
        resource.setrlimit(resource.RLIMIT_AS, (lim, lim))
    with tempfile.TemporaryDirectory(prefix="tavrix-fuzz-") as work:
        os.chdir(work)
        n = make_fuzzer(args.seed, work).run(args.calls, args.seconds)
        print(f"{name} seed {args.seed}: {n} calls", flush=True)


def seeds(default):
    return [int(os.environ["TAVRIX_FUZZ_SEED"])] if os.environ.get("TAVRIX_FUZZ_SEED") else default


def check_fuzzer(script, name, seed, calls):
    """Runs the fuzzer `script` in a child process and fails the test if it
    dies, with the last calls it made."""
    calls = int(os.environ.get("TAVRIX_FUZZ_CALLS", str(calls)))
    seconds = float(os.environ.get("TAVRIX_FUZZ_SECONDS", "0"))
    cmd = [sys.executable, str(script), "--seed", str(seed), "--calls", str(calls)]
    if seconds:
        cmd += ["--seconds", str(seconds)]
    env = dict(os.environ, TAVRIX_FUZZ_TRACE="1", MALLOC_ARENA_MAX="4")
    proc = subprocess.run(cmd, capture_output=True, text=True, errors="replace", env=env,
                          timeout=seconds + 600)
    tail = "\n".join(proc.stdout.splitlines()[-15:])
    assert proc.returncode == 0, (
        f"seed {seed}: the fuzzer died (status {proc.returncode}); last calls:\n{tail}\n"
        f"{proc.stderr[-5000:]}")
    assert f"{name} seed {seed}:" in proc.stdout
