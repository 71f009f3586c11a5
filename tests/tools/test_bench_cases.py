"""The project's benchmarks run their cases: a case that stops with an
exception gives no result and stops `bench/run.py` with it."""
import sys
from pathlib import Path

import pytest

BENCH = Path(__file__).resolve().parents[2] / "bench"


@pytest.fixture
def highs_speed():
    sys.path.insert(0, str(BENCH))
    try:
        import bench_highs_speed
        yield bench_highs_speed
    finally:
        sys.path.remove(str(BENCH))


@pytest.mark.parametrize("model, nodes", [("lp-20", None), ("cover-50", None), ("mip-8", float)])
def test_highs_speed_library_sides_give_their_figures(highs_speed, model, nodes):
    # Small versions of the bench's models (its sizes are part of the case
    # name); NodeCount exists for MIPs only.
    for side in ("tavrixpy", "tavrixpy-cb"):
        r = highs_speed.run_case(f"{model} {side}")
        assert r["status"] == 2
        assert r["objval"] > 0
        if nodes is None:
            assert r["nodes"] is None
        else:
            assert isinstance(r["nodes"], nodes) and r["nodes"] >= 0
