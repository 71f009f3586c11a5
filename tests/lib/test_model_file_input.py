"""What the model readers accept, whichever reader is in use: a file is read
whole or refused, numbers below the library's infinity (1e100) stay the
numbers they are, names are UTF-8 text, and only regular files are read.
"""
import bz2
import ctypes
import gzip
import lzma
import os
import subprocess
import sys
import textwrap

import pytest

from capi import INFINITY, OPTIMAL, Model, typed, new_env
from conftest import LIBRARY_PATH

FILE_READ = 10012
HERE = os.path.dirname(os.path.abspath(__file__))

# min -x1 - 2 x2 over x1 + x2 <= 4, x1 + x3 >= 1, x1 <= 4, x2 <= 3: -7.
FIVE_MPS = """\
NAME          FIVE
ROWS
 N  COST
 L  LIM1
 G  LIM2
COLUMNS
    X1        COST         -1.0   LIM1          1.0
    X1        LIM2          1.0
    X2        COST         -2.0   LIM1          1.0
    X3        LIM2          1.0
RHS
    RHS       LIM1          4.0   LIM2          1.0
BOUNDS
 UP BND       X1            4.0
 UP BND       X2            3.0
ENDATA
"""

FIVE_LP = """\
\\ the same model
Minimize
 COST: - X1 - 2 X2
Subject To
 LIM1: X1 + X2 <= 4
 LIM2: X1 + X3 >= 1
Bounds
 X1 <= 4
 X2 <= 3
End
"""

# max 1e30 x - y over x + y <= 4, x <= 2, -1e22 <= y <= 1e25: x = 2, y = -1e22.
BIG_MPS = """\
NAME          BIG
OBJSENSE
    MAX
ROWS
 N  obj
 L  c1
COLUMNS
    x         obj       1e30         c1        1
    y         obj       -1           c1        1
    z         obj       1            c1        1
RHS
    rhs       c1        4
BOUNDS
 UP bnd       x         2
 UP bnd       y         1e25
 LO bnd       y         -1e22
 UP bnd       z         1e16
ENDATA
"""

BIG_LP = """\
Maximize
 obj: 1e30 x - y + z
Subject To
 c1: x + y + z <= 4
Bounds
 x <= 2
 -1e22 <= y <= 1e25
 z <= 1e16
End
"""


@pytest.fixture(scope="module")
def lib():
    return typed(ctypes.CDLL(str(LIBRARY_PATH)))


@pytest.fixture
def env(lib):
    e = new_env(lib)
    yield e
    lib.XRVfreeenv(e)


def read(lib, env, path):
    """(status, model pointer or None)."""
    m = ctypes.c_void_p()
    rc = lib.XRVreadmodel(env, str(path).encode(), ctypes.byref(m))
    return rc, m.value


def solve(lib, m):
    assert lib.XRVoptimize(m) == 0
    st, obj, n = ctypes.c_int(), ctypes.c_double(), ctypes.c_int()
    lib.XRVgetintattr(m, b"Status", ctypes.byref(st))
    lib.XRVgetdblattr(m, b"ObjVal", ctypes.byref(obj))
    lib.XRVgetintattr(m, b"NumNZs", ctypes.byref(n))
    return st.value, obj.value, n.value


def dbl_list(lib, m, attr, n):
    out = (ctypes.c_double * n)()
    assert lib.XRVgetdblattrlist(m, attr.encode(), n, (ctypes.c_int * n)(*range(n)), out) == 0
    return list(out)


def write(path, text, gz):
    data = text.encode() if isinstance(text, str) else text
    path.write_bytes(gzip.compress(data) if gz else data)


@pytest.mark.parametrize("suffix, text", [(".mps", BIG_MPS), (".lp", BIG_LP)], ids=["mps", "lp"])
def test_large_values_are_read_by_the_rule(lib, env, tmp_path, suffix, text):
    # Bounds from 1e20 on mean none (read as the library's infinity);
    # objective coefficients are numbers; a bound of 1e16 is kept and
    # refused by a solve, naming it.
    path = tmp_path / ("big" + suffix)
    path.write_text(text)
    rc, m = read(lib, env, path)
    assert rc == 0, lib.XRVgeterrormsg(env)
    try:
        assert dbl_list(lib, m, "Obj", 3) == [1e30, -1.0, 1.0]
        assert dbl_list(lib, m, "LB", 3) == [0.0, -1e100, 0.0]
        assert dbl_list(lib, m, "UB", 3) == [2.0, 1e100, 1e16]
        assert lib.XRVoptimize(m) == 10014  # XRV_ERROR_NUMERIC
        assert lib.XRVgetmerrormsg(m).decode().startswith("The upper bound of variable 2 ('z') is 1e+16: ")
    finally:
        lib.XRVfreemodel(m)


@pytest.mark.parametrize("gz", [False, True], ids=["plain", "gzip"])
@pytest.mark.parametrize("suffix, text", [(".mps", FIVE_MPS), (".lp", FIVE_LP)], ids=["mps", "lp"])
def test_cut_files_are_refused(lib, env, tmp_path, suffix, text, gz):
    """Every prefix of a good file either fails to read or is the whole
    model (a prefix missing only trailing blanks)."""
    path = tmp_path / ("cut" + suffix + (".gz" if gz else ""))
    write(path, text, gz)
    rc, m = read(lib, env, path)
    assert rc == 0
    assert solve(lib, m) == (OPTIMAL, -7.0, 4)
    lib.XRVfreemodel(m)
    loaded = []
    for n in range(len(text)):
        write(path, text[:n], gz)
        rc, m = read(lib, env, path)
        if rc == 0:
            loaded.append((n, solve(lib, m)))
            lib.XRVfreemodel(m)
        else:
            assert rc == FILE_READ
    assert all(result == (OPTIMAL, -7.0, 4) for _, result in loaded), loaded
    assert all(n >= len(text.rstrip()) for n, _ in loaded), loaded
    if gz:
        # The compressed stream itself cut short.
        data = gzip.compress(text.encode())
        for n in range(len(data)):
            path.write_bytes(data[:n])
            rc, m = read(lib, env, path)
            assert rc == FILE_READ, n
    else:
        msg = None
        write(path, text[: len(text) // 2], gz)
        assert read(lib, env, path)[0] == FILE_READ
        msg = lib.XRVgeterrormsg(env).decode()
        assert "cut short" in msg


@pytest.mark.parametrize("suffix, text", [
    (".mps", FIVE_MPS.replace("X3 ", "X\xff ")),
    (".mps", FIVE_MPS.replace("LIM2", "L\xc3(M")),
    (".lp", FIVE_LP.replace("X3", "X\xe9")),
], ids=["mps-column", "mps-row", "lp-column"])
def test_names_that_are_not_utf8_are_refused(lib, env, tmp_path, suffix, text):
    path = tmp_path / ("names" + suffix)
    path.write_bytes(text.encode("latin-1"))
    rc, m = read(lib, env, path)
    assert (rc, m) == (FILE_READ, None)
    assert "not valid UTF-8" in lib.XRVgeterrormsg(env).decode()


def test_only_regular_files_are_read(tmp_path):
    """A FIFO, a link to a device and a directory are refused at once; run in
    a child process, so that a reader that blocks fails the test instead of
    hanging it."""
    fifo = tmp_path / "fifo.mps"
    os.mkfifo(fifo)
    rnd = tmp_path / "random.mps"
    os.symlink("/dev/urandom", rnd)
    prm = tmp_path / "fifo.prm"
    os.mkfifo(prm)
    folder = tmp_path / "folder.lp"
    folder.mkdir()
    code = textwrap.dedent(f"""
        import ctypes, sys
        sys.path.insert(0, {HERE!r})
        from capi import typed, new_env
        lib = typed(ctypes.CDLL({str(LIBRARY_PATH)!r}))
        env = new_env(lib)
        for path in {[str(fifo), str(rnd), str(folder)]!r}:
            m = ctypes.c_void_p()
            rc = lib.XRVreadmodel(env, path.encode(), ctypes.byref(m))
            print(rc, m.value, lib.XRVgeterrormsg(env).decode())
        rc = lib.XRVreadparams(env, {str(prm)!r}.encode())
        print(rc, None, lib.XRVgeterrormsg(env).decode())
    """)
    proc = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert proc.returncode == 0, proc.stderr
    lines = proc.stdout.splitlines()
    assert len(lines) == 4
    for line in lines:
        rc, ptr, msg = line.split(None, 2)
        assert (rc, ptr) == (str(FILE_READ), "None")
        assert "not a regular file" in msg


COMPRESS = {".gz": gzip.compress, ".bz2": bz2.compress, ".xz": lzma.compress}


def members(data, count, suffix):
    """`count` compressed streams of `data` one after the other, which the
    tools read as one stream of `count` copies."""
    return COMPRESS[suffix](data) * count


def five_text(lib, env, tmp_path, kind):
    """The model FIVE as a file of `kind` (the .xrv text written by the library)."""
    if kind == ".mps":
        return FIVE_MPS.encode()
    if kind == ".lp":
        return FIVE_LP.encode()
    (tmp_path / "five.mps").write_text(FIVE_MPS)
    rc, m = read(lib, env, tmp_path / "five.mps")
    assert rc == 0
    assert lib.XRVwrite(m, str(tmp_path / "five.xrv").encode()) == 0
    lib.XRVfreemodel(m)
    return (tmp_path / "five.xrv").read_bytes()


@pytest.mark.parametrize("suffix", [".gz", ".bz2", ".xz"])
@pytest.mark.parametrize("kind, filler", [
    (".mps", b" " * 1023 + b"\n"),
    (".mps", b"\n"),
    (".mps", b"* a comment that is said again and again\n"),
    (".lp", b"\\ a commented-out line of an older model\n"),
    (".xrv", b" \t \r\n"),
], ids=["blanks", "line-ends", "mps-comments", "lp-comments", "xrv-blanks"])
def test_filler_that_compresses_very_well_is_read_through(lib, env, tmp_path, suffix, kind, filler):
    """24 MiB of blanks or comments, which compress a thousand times and
    more, before a model: the compressed file reads as the model (the
    readers skip the filler as it is inflated, however much of it there
    is), and the filler alone is refused as a file without its model."""
    block = filler * ((1 << 20) // len(filler))
    path = tmp_path / ("padded" + kind + suffix)
    path.write_bytes(members(block, 24, suffix) + COMPRESS[suffix](five_text(lib, env, tmp_path, kind)))
    rc, m = read(lib, env, path)
    assert rc == 0, lib.XRVgeterrormsg(env)
    assert solve(lib, m) == (OPTIMAL, -7.0, 4)
    lib.XRVfreemodel(m)

    path.write_bytes(members(block, 24, suffix))
    assert read(lib, env, path) == (FILE_READ, None)
    msg = lib.XRVgeterrormsg(env).decode()
    assert ("cut short" if kind != ".xrv" else "no XRVMODEL header") in msg, msg


def read_in_child(path, setup=""):
    """(status, the model's NumNZs or None, how many MiB the process grew
    while reading) of reading `path` in a fresh process; `setup` may build
    a model `m` to read the file into instead."""
    code = textwrap.dedent(f"""
        import ctypes, resource, sys
        sys.path.insert(0, {HERE!r})
        from capi import Model, typed, new_env
        lib = typed(ctypes.CDLL({str(LIBRARY_PATH)!r}))
        env = new_env(lib)
        m = None
    """) + textwrap.dedent(setup) + textwrap.dedent(f"""
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        if m is None:
            out = ctypes.c_void_p()
            rc = lib.XRVreadmodel(env, {str(path)!r}.encode(), ctypes.byref(out))
            nz = ctypes.c_int(-1)
            if rc == 0:
                lib.XRVgetintattr(out, b"NumNZs", ctypes.byref(nz))
            msg = lib.XRVgeterrormsg(env).decode() if rc else ""
        else:
            rc = lib.XRVread(m.ptr, {str(path)!r}.encode())
            nz = ctypes.c_int(-1)
            msg = lib.XRVgetmerrormsg(m.ptr).decode() if rc else ""
        after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        print(rc, nz.value, (after - before) // 1024)
        print(msg)
    """)
    proc = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=300)
    assert proc.returncode == 0, proc.stderr
    head, msg = proc.stdout.split("\n", 1)
    rc, nz, grown = map(int, head.split())
    return rc, nz, grown, msg


ONE_VAR = """
    m = Model(lib, env)
    m.addvars(1, names=["x"])
    lib.XRVupdatemodel(m.ptr)
"""


@pytest.mark.parametrize("name, head, unit, tail, setup, outcome", [
    # A COLUMNS entry said 5 million times: one nonzero, its coefficient summed.
    ("entry.mps.gz", b"NAME E\nROWS\n N obj\n L c\nCOLUMNS\n", b"    x  c  1\n",
     b"RHS\n    rhs  c  1\nENDATA\n", "", (0, 1)),
    ("term.lp.gz", b"Minimize\n obj: x\nSubject To\n c: x", b" + x", b" <= 1\nEnd\n", "", (0, 1)),
    # An SOS that names x 16 million times: x is one member.
    ("sos.lp.gz", b"Minimize\n obj: x + y\nSubject To\n c: x + y >= 1\nSOS\n s1: S1:: ", b"x:1 ",
     b"y:2\nEnd\n", "", (0, 2)),
    ("sos.mps.gz", b"NAME S\nROWS\n N obj\n G c\nCOLUMNS\n x c 1\n y c 1\nRHS\n rhs c 1\nSOS\n S1 SOS s1\n",
     b"    x  1\n", b"    y  2\nENDATA\n", "", (0, 2)),
    # The same in the library's own format (16,777,216 units of "0 1 ", or
    # 11,184,808 of "0 1 1 ", and the tail's record), and a row or the
    # quadratic objective that names x (with y) as often: one entry each.
    ("sos.xrv.gz", b"XRVMODEL 1\nVARS 2\n 0 1 0 C x\n 0 1 0 C y\nCONSTRS 0\nSOS 1\n 1 16777217 ", b"0 1 ",
     b"1 2\nEND\n", "", (0, 0)),
    ("row.xrv.gz", b"XRVMODEL 1\nVARS 2\n 0 1 0 C x\n 0 1 0 C y\nCONSTRS 1\n < 1 16777217 ", b"0 1 ",
     b'1 1 "c"\nEND\n', "", (0, 2)),
    ("qobj.xrv.gz", b"XRVMODEL 1\nVARS 2\n 0 1 0 C x\n 0 1 0 C y\nCONSTRS 0\nQOBJ 11184809 ", b"0 1 1 ",
     b"1 1 1\nEND\n", "", (0, 0)),
    # Counts are the file's word: nothing is kept ahead of the records.
    ("count.xrv.gz", b"XRVMODEL 1\nVARS 1000000000\n", b"\n", b" 0 1 0 C x\nEND\n", "", (FILE_READ, -1)),
    # One line without a line end, longer than any line of the format.
    ("blanks.mps.gz", b"NAME B\n", b" ", b"\nENDATA\n", "", (FILE_READ, -1)),
    # One variable named again and again, past the lines a start can hold.
    ("ones.sol.gz", b"# solution\n", b"x 1\n", b"", ONE_VAR, (FILE_READ, -1)),
], ids=["mps-entry", "lp-term", "lp-sos", "mps-sos", "xrv-sos", "xrv-row", "xrv-qobj", "xrv-count", "mps-line",
        "sol-repeats"])
def test_memory_follows_the_model_not_the_text(tmp_path, name, head, unit, tail, setup, outcome):
    """A file of 64 MiB that compresses to a few hundred KB is read (or
    refused) as it is inflated: the process grows by a few MB, as the model
    (or the values applied) does, never by the text."""
    block = unit * ((8 << 20) // len(unit))
    path = tmp_path / name
    path.write_bytes(gzip.compress(head) + members(block, 8, ".gz") + gzip.compress(tail))
    rc, nz, grown, msg = read_in_child(path, setup)
    assert (rc, nz) == outcome, msg
    assert grown < 48, grown
    if name.endswith(".sol.gz"):
        assert "1000002 lines of values" in msg, msg
    elif rc:
        assert name in msg, msg


def test_files_that_compress_very_well_are_read(lib, env, tmp_path):
    """No legitimate file is taken for a bomb, however well it compresses: a
    model of 1.1 million default variables (18 MB of text, over 400 times
    smaller as gzip) and an MPS file padded to 80 columns."""
    n = 1_100_000
    model = Model(lib, env)
    model.addvars(n)
    path = tmp_path / "many.xrv.gz"
    model.check(lib.XRVwrite(model.ptr, str(path).encode()))
    model.free()
    assert path.stat().st_size * 400 < n * len(' 0 1e+100 0 C ""\n')
    rc, m = read(lib, env, path)
    assert rc == 0, lib.XRVgeterrormsg(env)
    count = ctypes.c_int()
    lib.XRVgetintattr(m, b"NumVars", ctypes.byref(count))
    assert count.value == n
    lib.XRVfreemodel(m)

    cols = 220_000
    lines = ["NAME          PADDED", "ROWS", " N  obj", " L  c", "COLUMNS"]
    lines += [f"    x{j:<8} c         1" for j in range(cols)]
    lines += ["RHS", "    rhs       c         1"]
    text = "".join(line.ljust(80) + "\n" for line in lines) + "ENDATA\n"
    assert len(text) > 16 << 20
    path = tmp_path / "padded.mps.gz"
    path.write_bytes(gzip.compress(text.encode(), 1))
    rc, m = read(lib, env, path)
    assert rc == 0, lib.XRVgeterrormsg(env)
    lib.XRVgetintattr(m, b"NumVars", ctypes.byref(count))
    assert count.value == cols
    lib.XRVfreemodel(m)


@pytest.mark.parametrize("name, data", [
    ("empty.mps.gz", b""),
    ("empty.mps.bz2", b""),
    ("empty.mps.xz", b""),
    ("zlib.mps.gz", __import__("zlib").compress(FIVE_MPS.encode())),
    ("bzip2.mps.gz", bz2.compress(FIVE_MPS.encode())),
    ("gzip.mps.bz2", gzip.compress(FIVE_MPS.encode())),
    ("plain.mps.xz", FIVE_MPS.encode()),
    ("junk-after.mps.gz", gzip.compress(FIVE_MPS.encode()) + b"junk"),
], ids=lambda v: v if isinstance(v, str) else "")
def test_files_that_are_not_streams_of_their_compression_are_refused(lib, env, tmp_path, name, data):
    """A compressed file is a whole stream of the compression its suffix
    names: an empty file is not one (it would read as an empty text)."""
    path = tmp_path / name
    path.write_bytes(data)
    rc, m = read(lib, env, path)
    assert (rc, m) == (FILE_READ, None)
    assert name in lib.XRVgeterrormsg(env).decode()
