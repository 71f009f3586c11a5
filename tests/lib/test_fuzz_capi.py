"""The C API under a seeded fuzzer (fuzz_capi.py): random call sequences over
live, freed, foreign and NULL handles, stale callback data, extreme numbers
and texts, and damaged files for every reader.  Any status is fine; a crash,
an abort, a sanitizer report or a hang is not.

A few thousand calls by default; the knobs of tests/fuzzing.py make it run
for hours."""
import pathlib
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
from fuzzing import check_fuzzer, seeds  # noqa: E402


@pytest.mark.parametrize("seed", seeds([11, 12]))
def test_c_api_survives_random_calls(seed):
    check_fuzzer(HERE / "fuzz_capi.py", "fuzz_capi", seed, calls=1500)
