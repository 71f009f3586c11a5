"""The C API under a seeded fuzzer (fuzz_capi.py): random call sequences over
live, freed, foreign and NULL handles, stale callback data, extreme numbers
and texts, and damaged files for every reader.  Any status is fine; a crash,
an abort, a sanitizer report or a hang is not.

A few thousand calls by default.  TAVRIX_FUZZ_CALLS (calls per seed),
TAVRIX_FUZZ_SECONDS (run each seed this long instead) and TAVRIX_FUZZ_SEED
(one seed instead of the default ones) make it run for hours."""
import os
import pathlib
import subprocess
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
SEEDS = [int(os.environ["TAVRIX_FUZZ_SEED"])] if os.environ.get("TAVRIX_FUZZ_SEED") else [11, 12]
CALLS = int(os.environ.get("TAVRIX_FUZZ_CALLS", "1500"))
SECONDS = float(os.environ.get("TAVRIX_FUZZ_SECONDS", "0"))


@pytest.mark.parametrize("seed", SEEDS)
def test_c_api_survives_random_calls(seed):
    cmd = [sys.executable, str(HERE / "fuzz_capi.py"), "--seed", str(seed), "--calls", str(CALLS)]
    if SECONDS:
        cmd += ["--seconds", str(SECONDS)]
    env = dict(os.environ, TAVRIX_FUZZ_TRACE="1", MALLOC_ARENA_MAX="4")
    timeout = (SECONDS or 0) + 600
    proc = subprocess.run(cmd, capture_output=True, text=True, errors="replace", env=env,
                          timeout=timeout)
    tail = "\n".join(proc.stdout.splitlines()[-15:])
    assert proc.returncode == 0, (
        f"seed {seed}: the fuzzer died (status {proc.returncode}); last calls:\n{tail}\n"
        f"{proc.stderr[-3000:]}")
    assert f"fuzz_capi seed {seed}:" in proc.stdout
