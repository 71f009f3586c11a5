"""Model files through the C API: the library's own .xrv format keeps every
part of the store (written, read back and written again gives the same
text), compressed files, and the refusals every file shares (truncated,
malformed, FIFOs, unknown suffixes, a failed write leaving the old file)."""
import ctypes
import os
import pathlib

import pytest

from capi import Model, dbls, ints, new_env, OPTIMAL

ERR_FILE_READ, ERR_FILE_WRITE, ERR_INVALID, ERR_NOT_SUPPORTED = 10012, 10013, 10003, 10024


def readmodel(clib, env, path):
    m = ctypes.c_void_p()
    rc = clib.XRVreadmodel(env, str(path).encode(), ctypes.byref(m))
    return rc, m


def write(m, path):
    return m.lib.XRVwrite(m.ptr, str(path).encode())


def wrap(clib, ptr):
    """A capi.Model over an existing library model."""
    m = Model.__new__(Model)
    m.lib, m.ptr = clib, ptr
    m.env = clib.XRVgetenv(ptr)
    return m


@pytest.fixture
def rich(newmodel):
    """A model with every kind of element the store keeps that the C API
    can build today, awkward names included."""
    m = newmodel(UpdateMode=0)
    m.addvars(6, lb=[0, -1e100, 0, 1, 0, -2], ub=[4, 1e100, 1, 9, 5, 7], obj=[1, -2, 0.1, 3, 0, 1e-7],
              vtype=b"CCBISN", names=["x", "with blank", 'q"uote', "tab\tname", "\u00e9t\u00e9", ""])
    m.addconstr([(0, 1.0), (1, 2.0)], b"<", 4.0, b"c<")
    m.addconstr([(2, -1.5), (3, 1.0)], b">", -1e100, b"c>")
    m.addconstr([(4, 1.0)], b"=", 0.3, None)
    m.addrange([(0, 1.0), (3, 1.0)], -2.0, 5.5, b"rng")
    m.check(m.lib.XRVaddqconstr(m.ptr, 1, ints([0]), dbls([1.0]), 2, ints([0, 1]), ints([0, 2]),
                                dbls([1.0, -0.5]), b"<", 9.0, b"qc"))
    m.check(m.lib.XRVaddsos(m.ptr, 2, 4, ints([1, 2]), ints([0, 2]), ints([0, 4, 1, 3]),
                            dbls([1, 2, 1.5, 2.5])))
    m.setobj([(0, 1.0), (3, -1.0)], sense=-1, quad=[(0, 0, 0.5), (0, 1, 0.25)], constant=1.0 / 3)
    lib = m.lib
    m.check(lib.XRVsetintattr(m.ptr, b"NumScenarios", 2))
    m.update()
    for k, (lb, rhs) in enumerate([(0.5, 3.0), (0.25, 2.0)]):
        m.param("ScenarioNumber", k)
        m.check(lib.XRVsetdblattrelement(m.ptr, b"ScenNLB", 0, lb))
        m.check(lib.XRVsetdblattrelement(m.ptr, b"ScenNRHS", 0, rhs))
        m.check(lib.XRVsetstrattr(m.ptr, b"ScenNName", f"scen {k}".encode()))
    m.param("ScenarioNumber", 0)
    m.check(lib.XRVsetstrattrelement(m.ptr, b"VTag", 1, b"tag one"))
    m.check(lib.XRVsetdblattrelement(m.ptr, b"VarHintVal", 2, 1.0))
    m.check(lib.XRVsetintattrelement(m.ptr, b"BranchPriority", 3, 7))
    m.check(lib.XRVsetdblattrelement(m.ptr, b"Start", 0, 2.0))
    m.check(lib.XRVsetintattrelement(m.ptr, b"Lazy", 0, 1))
    m.check(lib.XRVsetstrattrelement(m.ptr, b"CTag", 1, b"ct"))
    m.check(lib.XRVsetstrattrelement(m.ptr, b"QCTag", 0, b"qt"))
    m.check(lib.XRVsetintattrelement(m.ptr, b"IISSOSForce", 1, 1))
    m.update()
    m.param("TimeLimit", 12.5)
    m.param("MIPGap", 0.1)
    assert lib.XRVsetstrparam(m.env, b"LogFile", b"") == 0
    return m


def test_xrv_round_trip_is_lossless(clib, xenv, rich, tmp_path):
    first, second = tmp_path / "a.xrv", tmp_path / "b.xrv"
    assert write(rich, first) == 0
    rc, ptr = readmodel(clib, xenv, first)
    assert rc == 0, clib.XRVgeterrormsg(xenv)
    back = wrap(clib, ptr)
    try:
        assert write(back, second) == 0
        assert second.read_text(encoding="utf-8") == first.read_text(encoding="utf-8")
        text = first.read_text(encoding="utf-8")
        for part in ("QCONSTRS 1", "SOS 2", "SCENARIOS 2", "RANGES 1", "QOBJ 2", "ATTR VTag 1",
                     '"with blank"', "TimeLimit 12.5", "0.3333333333333333"):
            assert part in text
        # What the store holds is also what the attributes show.
        assert back.intattr("NumVars") == 6 and back.intattr("NumQConstrs") == 1
        assert back.intattr("NumSOS") == 2 and back.intattr("NumScenarios") == 2
        assert back.intattr("ModelSense") == -1
        assert back.dblattr("ObjCon") == 1.0 / 3
        t = ctypes.c_double()
        assert clib.XRVgetdblparam(back.env, b"TimeLimit", ctypes.byref(t)) == 0 and t.value == 12.5
    finally:
        back.free()


def test_general_constraints_objectives_and_pwl_survive(clib, xenv, tmp_path):
    # Sections the C API cannot build yet, written as the writer writes them.
    text = (
        'XRVMODEL 1\nNAME "g"\nSENSE 1\nOBJCON 0\nVARS 3\n'
        ' 0 10 1 C "x"\n 0 10 0 C "y"\n 0 1 0 B "b"\n'
        'CONSTRS 0\n'
        'GENCONSTRS 2\n'
        ' 0 1 -1 1 < 2.5 0 0 -1 -1 -1 -1 1 0 0 0 "" "mx"\n'
        ' 6 2 -1 0 > 3 0 0 -1 -1 -1 -1 1 0 1 1.5 0 "" "ind"\n'
        'OBJN 2\n 1 1 0 1e-06 0 "first" 0\n 0 2 0.1 1e-06 5 "second" 1 1 -1\n'
        'PWLOBJ 1\n 1 3 0 0 1 2 3 3\n'
        'PARAMS 1\nOutputFlag 0\n'
        'END\n')
    src = tmp_path / "g.xrv"
    src.write_text(text)
    rc, ptr = readmodel(clib, xenv, src)
    assert rc == 0, clib.XRVgeterrormsg(xenv)
    m = wrap(clib, ptr)
    try:
        assert m.intattr("NumGenConstrs") == 2 and m.intattr("NumObj") == 2
        assert m.intattr("NumPWLObjVars") == 1
        out = tmp_path / "h.xrv"
        assert write(m, out) == 0
        assert out.read_text() == text
        # MPS and LP cannot hold them: refused, not written in part.
        assert write(m, tmp_path / "g.mps") == ERR_NOT_SUPPORTED
        assert "general constraints" in m.error()
        assert not (tmp_path / "g.mps").exists()
    finally:
        m.free()


@pytest.mark.parametrize("suffix", [".xrv.gz", ".xrv.bz2", ".XRV.xz"])
def test_compressed_round_trip(clib, xenv, rich, tmp_path, suffix):
    path = tmp_path / ("c" + suffix)
    assert write(rich, path) == 0
    assert b"XRVMODEL" not in path.read_bytes()
    rc, ptr = readmodel(clib, xenv, path)
    assert rc == 0, clib.XRVgeterrormsg(xenv)
    m = wrap(clib, ptr)
    assert m.intattr("NumConstrs") == 4
    m.free()


@pytest.mark.parametrize("content, words", [
    ("XRVMODEL 1\nVARS 1\n 0 1 0 C \"x\"\nCONSTRS 0\n", "end of file"),
    ("XRVMODEL 1\nVARS 1\n 0 1 0 C \"x\"\nCONSTRS 1\n < 1 1 3 1 \"c\"\nEND\n", "out of range"),
    ("XRVMODEL 1\nVARS 1\n 0 1 nan C \"x\"\nCONSTRS 0\nEND\n", "NaN"),
    ("XRVMODEL 1\nVARS 1\n 0 1 0 Q \"x\"\nCONSTRS 0\nEND\n", "variable type"),
    ("XRVMODEL 9\nVARS 0\nCONSTRS 0\nEND\n", "version"),
    ("NAME junk\n", "XRVMODEL"),
    ("XRVMODEL 1\nVARS 1\n 0 1 0 C \"\xff\"\nCONSTRS 0\nEND\n", "UTF-8"),
    ("XRVMODEL 1\nVARS 0\nCONSTRS 0\nEND\nEXTRA\n", "after END"),
])
def test_malformed_xrv_files_are_refused(clib, xenv, tmp_path, content, words):
    path = tmp_path / "bad.xrv"
    path.write_bytes(content.encode("latin-1"))
    rc, ptr = readmodel(clib, xenv, path)
    assert rc == ERR_FILE_READ and not ptr
    msg = clib.XRVgeterrormsg(xenv).decode()
    assert words in msg and "bad.xrv" in msg


GEN_HEAD = 'XRVMODEL 1\nVARS 3\n 0 10 1 C "x"\n 0 10 0 C "y"\n 0 1 0 B "b"\nCONSTRS 0\nGENCONSTRS 1\n'


# General constraints that the adding calls refuse, as a file can hold them:
# the solve built engine forms from them (an indicator without its
# variable crashed the process in SCIP's row builder).
@pytest.mark.parametrize("record, words", [
    (' 6 -1 -1 1 < 3 0 0 -1 -1 -1 -1 1 0 1 1 0 "" "i"', "variable index -1 out of range"),
    (' 6 0 -1 1 < 3 0 0 -1 -1 -1 -1 1 1 1 1 0 "" "i"', "the indicator variable is not binary"),
    (' 6 2 -1 2 < 3 0 0 -1 -1 -1 -1 1 0 1 1 0 "" "i"', "invalid trigger value"),
    (' 6 2 -1 1 < 3 0 0 -1 -1 -1 -1 1 0 0 0 "" "i"', "invalid terms"),
    (' 2 0 -1 1 < 0 0 0 -1 -1 -1 -1 0 0 0 "" "a"', "variable index -1 out of range"),
    (' 0 0 -1 1 < -1e100 0 0 -1 -1 -1 -1 0 0 0 "" "m"', "no variable and no finite constant"),
    (' 5 0 -1 1 < 3 0 0 -1 -1 -1 -1 1 1 0 0 "" "n"', "invalid norm"),
    (' 7 1 0 1 < 0 0 0 -1 -1 -1 -1 0 3 0 2 1 3 1 2 3 "" "p"', "invalid breakpoints"),
    (' 7 1 0 1 < 0 0 0 -1 -1 -1 -1 0 1 0 1 1 "" "p"', "invalid breakpoints"),
    (' 12 1 0 1 < 1 0 0 -1 -1 -1 -1 0 0 0 "" "l"', "invalid base"),
    (' 8 1 0 1 < 0 0 0 -1 -1 -1 -1 0 0 0 "" "q"', "invalid coefficients"),
    (' 9 1 0 1 < 0 1 1e15 -1 -1 -1 -1 0 0 0 "" "e"', "invalid FuncPieces"),
    (' 9 1 0 1 < 0 16 0 -1 -1 -1 7 0 0 0 "" "e"', "invalid FuncNonlinear"),
], ids=["indicator without variable", "indicator on a continuous column", "trigger 2",
        "indicator terms without values", "abs without argument", "max of nothing", "norm 3",
        "breakpoints out of order", "one breakpoint", "log base 1", "polynomial without coefficients",
        "pieces out of range", "nonlinear 7"])
def test_general_constraints_the_adding_calls_refuse_are_refused_in_files(clib, xenv, tmp_path, record, words):
    path = tmp_path / "bad.xrv"
    path.write_text(GEN_HEAD + record + "\nEND\n")
    rc, ptr = readmodel(clib, xenv, path)
    assert rc == ERR_FILE_READ and not ptr
    msg = clib.XRVgeterrormsg(xenv).decode()
    assert "general constraint 0: " + words in msg, msg


def test_large_values_round_trip(clib, xenv, newmodel, tmp_path):
    # Finite bounds below 1e20 stay the numbers they are; from 1e20 on they
    # are infinite, 1e100; objective coefficients are numbers up to just
    # below 1e100.
    m = newmodel()
    m.addvars(2, lb=[-1e16, -1e30], ub=[9.9e19, 1e99], obj=[9.999999999999998e99, 1])
    m.update()
    assert write(m, tmp_path / "f.xrv") == 0
    rc, ptr = readmodel(clib, xenv, tmp_path / "f.xrv")
    back = wrap(clib, ptr)
    assert back.dbllist("LB", 2) == [-1e16, -1e100] and back.dbllist("UB", 2) == [9.9e19, 1e100]
    assert back.dbllist("Obj", 2) == [9.999999999999998e99, 1]
    back.free()


def test_truncated_compressed_file_is_refused(clib, xenv, rich, tmp_path):
    path = tmp_path / "t.xrv.gz"
    assert write(rich, path) == 0
    data = path.read_bytes()
    path.write_bytes(data[: len(data) // 2])
    rc, _ = readmodel(clib, xenv, path)
    assert rc == ERR_FILE_READ
    assert "cut short" in clib.XRVgeterrormsg(xenv).decode()


def test_fifos_and_directories_are_refused(clib, xenv, newmodel, tmp_path):
    fifo = tmp_path / "pipe.xrv"
    os.mkfifo(fifo)
    rc, _ = readmodel(clib, xenv, fifo)  # must not block on the pipe
    assert rc == ERR_FILE_READ and "regular file" in clib.XRVgeterrormsg(xenv).decode()
    m = newmodel()
    m.addvars(1)
    assert write(m, fifo) == ERR_FILE_WRITE and "regular file" in m.error()
    (tmp_path / "dir.lp").mkdir()
    assert write(m, tmp_path / "dir.lp") == ERR_FILE_WRITE


def test_failed_write_keeps_the_old_file(clib, newmodel, tmp_path):
    m = newmodel()
    m.addvars(2, names=["a", "b"])
    m.addconstr([(0, 1.0), (1, 1.0)], b"<", 1.0, b"c")
    target = tmp_path / "keep.json"
    target.write_text("old contents")
    # No solve yet: the JSON solution is not available and nothing is written.
    assert write(m, target) == 10005
    assert target.read_text() == "old contents"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["keep.json"]


def test_unknown_suffixes_and_model_files_into_a_model(clib, xenv, newmodel, tmp_path):
    m = newmodel()
    assert write(m, tmp_path / "x.doc") == ERR_INVALID
    assert "Unknown file type" in m.error()
    assert clib.XRVread(m.ptr, str(tmp_path / "x.mps").encode()) == ERR_INVALID
    rc, _ = readmodel(clib, xenv, tmp_path / "x.sol")
    assert rc == ERR_FILE_READ
    for name, model_file, attr_file in [("a.mps", 1, 0), ("a.LP.gz", 1, 0), ("a.xrv.xz", 1, 0),
                                        ("a.attr", 0, 1), ("a.attr.bz2", 0, 1), ("a.sol", 0, 0),
                                        ("mps", 0, 0), ("dir.mps/x", 0, 0)]:
        assert clib.XRVismodelfile(name.encode()) == model_file, name
        assert clib.XRVisattrfile(name.encode()) == attr_file, name


def test_written_model_solves_to_the_same_optimum(clib, xenv, newmodel, tmp_path):
    # max x + 2y + 3z, x + y + z <= 4, x + 3y <= 6, z <= 2.5 (ranged row),
    # y integer: optimum y = 2 (x 0, z 2 by the range) -> 2*2 + 3*2 = 10.
    m = newmodel(UpdateMode=0)
    m.addvars(3, ub=[1e100, 1e100, 1e100], obj=[1, 2, 3], vtype=b"CIC", names=["x", "y", "z"])
    m.addconstr([(0, 1.0), (1, 1.0), (2, 1.0)], b"<", 4.0, b"cap")
    m.addconstr([(0, 1.0), (1, 3.0)], b"<", 6.0, b"c2")
    m.addrange([(2, 1.0)], -1.0, 2.0, b"zr")
    m.setobj([(0, 1.0), (1, 2.0), (2, 3.0)], sense=-1)
    m.update()
    assert m.optimize() == OPTIMAL
    best = m.dblattr("ObjVal")
    assert best == pytest.approx(10.0)
    for suffix in (".xrv", ".mps", ".lp", ".mps.gz"):
        assert write(m, tmp_path / ("m" + suffix)) == 0, m.error()
        rc, ptr = readmodel(clib, xenv, tmp_path / ("m" + suffix))
        assert rc == 0, (suffix, clib.XRVgeterrormsg(xenv))
        back = wrap(clib, ptr)
        assert back.optimize() == OPTIMAL
        assert back.dblattr("ObjVal") == pytest.approx(best), suffix
        back.free()
