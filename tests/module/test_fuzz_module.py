"""The module under a seeded fuzzer (fuzz_module.py): random building,
solving, querying and file calls over live, disposed, foreign and pending
handles, with extreme arguments, callbacks that dispose, terminate or raise,
and damaged files.  Any Python exception is fine; a crash, an abort, a
sanitizer report or a hang is not.

A few thousand calls by default; the knobs of tests/fuzzing.py make it run
for hours."""
import pathlib
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
from fuzzing import check_fuzzer, seeds  # noqa: E402


@pytest.mark.parametrize("seed", seeds([1, 2]))
def test_module_survives_random_calls(seed):
    check_fuzzer(HERE / "fuzz_module.py", "fuzz_module", seed, calls=2000)
