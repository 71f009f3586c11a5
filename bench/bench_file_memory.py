"""Peak memory of reading files that inflate to gigabytes, and of a 10^6-column MPS file plain and compressed.

Each case reads one file through the C API (XRVreadmodel for model files,
XRVread into a small model for the others) in a fresh interpreter and
reports the status, the seconds taken and how much the process grew while
reading (`grown_mb`; the runner adds the whole peak, `peak_rss_mb`).  The
files are made once, in a child process, under the temporary folder
(about 120 MB of files; the biggest is 2 GiB inflated).

    python bench/run.py file_memory                 # every case
    python bench/run.py file_memory/sol.xz          # one case

TAVRIX_BENCH_LIBRARY names another build of the library to measure (say, a
copy of an older one); the default is the one installed beside the module.
Reading runs under an address-space limit of 8 GiB (TAVRIX_BENCH_LIMIT_GB),
so that a reader that keeps the whole text fails with "out of memory"
instead of taking the machine's memory from others.
"""
import ctypes
import bz2
import gzip
import importlib.util
import lzma
import os
import pathlib
import resource
import subprocess
import sys
import sysconfig
import tempfile
import time

DIR = pathlib.Path(tempfile.gettempdir()) / "tavrixpy-bench-file-memory"
MIB = 1 << 20
GIB = 1 << 30

# case name: (file name, model the file is read into: None for a model file)
CASES = [
    "sol.xz 1 GiB of 'x 1'",
    "mps.gz one COLUMNS entry repeated",
    "mps.gz QUADOBJ entry repeated",
    "lp.gz one term repeated",
    "lp.gz 25 MiB comment block then a model",
    "lp.gz 70 MiB, comments first",
    "xrv.gz blank lines then a model",
    "mst.gz 2 GiB of 'x 1'",
    "attr.gz one line repeated",
    "bas.gz one line repeated",
    "prm.gz one line repeated",
    "mps 10^6 columns",
    "mps.gz 10^6 columns",
    "mps.xz 10^6 columns",
]

FILES = {
    "sol.xz 1 GiB of 'x 1'": "ones.sol.xz",
    "mps.gz one COLUMNS entry repeated": "entry.mps.gz",
    "mps.gz QUADOBJ entry repeated": "quadobj.mps.gz",
    "lp.gz one term repeated": "term.lp.gz",
    "lp.gz 25 MiB comment block then a model": "commented.lp.gz",
    "lp.gz 70 MiB, comments first": "big.lp.gz",
    "xrv.gz blank lines then a model": "padded.xrv.gz",
    "mst.gz 2 GiB of 'x 1'": "ones.mst.gz",
    "attr.gz one line repeated": "hint.attr.gz",
    "bas.gz one line repeated": "basis.bas.gz",
    "prm.gz one line repeated": "threads.prm.gz",
    "mps 10^6 columns": "wide.mps",
    "mps.gz 10^6 columns": "wide.mps.gz",
    "mps.xz 10^6 columns": "wide.mps.xz",
}

COMPRESS = {".gz": gzip.compress, ".bz2": bz2.compress, ".xz": lzma.compress}


def library_path():
    path = os.environ.get("TAVRIX_BENCH_LIBRARY")
    if path:
        return path
    spec = importlib.util.find_spec("tavrixpy")
    base = (pathlib.Path(spec.origin).parent if spec and spec.origin
            else pathlib.Path(sysconfig.get_paths()["platlib"]))
    return str(base / ".libs" / "libzuduroviv110.so")


def load():
    lib = ctypes.CDLL(library_path())
    lib.XRVgeterrormsg.restype = ctypes.c_char_p
    lib.XRVgetmerrormsg.restype = ctypes.c_char_p
    env = ctypes.c_void_p()
    assert lib.XRVemptyenvadvinternal(ctypes.byref(env), 0, 11, 0, 1, None, None, None, None, None, None,
                                      None) == 0
    lib.XRVsetintparam(env, b"OutputFlag", 0)
    assert lib.XRVstartenv(env) == 0
    return lib, env


# ---- the files ------------------------------------------------------------------------------

def repeated(path, head, unit, total, tail, level=6):
    """`head`, `unit` repeated to about `total` bytes and `tail`, compressed
    by the suffix of `path`: the repeated part is one compressed block of
    64 MiB written as many times as needed (gzip members, bzip2 and xz
    streams follow each other as one text)."""
    comp = COMPRESS[path.suffix]
    block = unit * (64 * MIB // len(unit))
    packed = comp(block) if path.suffix != ".gz" else gzip.compress(block, level)
    with open(path, "wb") as f:
        f.write(comp(head))
        for _ in range(max(1, total // len(block))):
            f.write(packed)
        f.write(comp(tail))


def wide_mps(path):
    """10^6 columns, 1,000 rows, three nonzeros per column (written directly
    in the library's own free MPS layout)."""
    rows = 1000
    with open(path, "w") as f:
        f.write("NAME wide\nROWS\n N obj\n")
        f.write("".join(f" L r{i}\n" for i in range(rows)))
        f.write("COLUMNS\n")
        chunk = []
        for j in range(1_000_000):
            a, b, c = j % rows, (j * 7 + 3) % rows, (j * 13 + 5) % rows
            chunk.append(f" x{j} obj {(j % 17) - 8} r{a} 1\n x{j} r{b} {j % 5 + 1} r{c} -1\n")
            if len(chunk) == 10000:
                f.write("".join(chunk))
                chunk = []
        f.write("".join(chunk))
        f.write("RHS\n" + "".join(f" rhs r{i} {i % 50 + 10}\n" for i in range(rows)))
        f.write("BOUNDS\n" + "".join(f" UP bnd x{j} {j % 9 + 1}\n" for j in range(0, 1_000_000, 3)))
        f.write("ENDATA\n")


def lp_rows(count, terms):
    return "".join(f" c{i}: " + " + ".join(f"{k % 7 + 1} v{(i * terms + k) % 200000}" for k in range(terms))
                   + f" <= {i % 100 + 1}\n" for i in range(count))


def make_files():
    DIR.mkdir(parents=True, exist_ok=True)
    d = DIR
    repeated(d / "ones.sol.xz", b"# solution\n", b"x 1\n", GIB, b"")
    repeated(d / "ones.mst.gz", b"# start\n", b"x 1\n", 2 * GIB, b"")
    repeated(d / "entry.mps.gz", b"NAME bomb\nROWS\n N obj\n L c\nCOLUMNS\n",
             b"    x         c         1\n", GIB, b"RHS\n    rhs       c         1\nENDATA\n")
    repeated(d / "quadobj.mps.gz", b"NAME bomb\nROWS\n N obj\n L c\nCOLUMNS\n    x  c  1\n    y  c  1\nQUADOBJ\n",
             b"    x         y         1\n", 2 * GIB, b"ENDATA\n")
    repeated(d / "term.lp.gz", b"Minimize\n obj: x\nSubject To\n c: x", b" + x", 2 * GIB, b" <= 1\nEnd\n")
    model = ("Minimize\n obj: " + " + ".join(f"v{j}" for j in range(2000)) + "\nSubject To\n"
             + lp_rows(2000, 20) + "End\n").encode()
    comment = b"\\ " + b"a commented-out line of an older model " * 2 + b"\n"
    block = comment * (25 * MIB // len(comment))
    (d / "commented.lp.gz").write_bytes(gzip.compress(block + model))
    # 20 MiB of comments, then about 50 MiB of rows: 0.4 skipped bytes per byte of content.
    big = ("Minimize\n obj: " + " + ".join(f"v{j}" for j in range(200000)) + "\nSubject To\n"
           + lp_rows(120000, 40) + "End\n").encode()
    (d / "big.lp.gz").write_bytes(gzip.compress(comment * (20 * MIB // len(comment)) + big, 6))
    xrv = b'VARS 2\n 0 10 -1 C "x"\n 0 10 -2 C "y"\nCONSTRS 1\n < 4 2 0 1 1 1 "c"\nEND\n'
    repeated(d / "padded.xrv.gz", b"XRVMODEL 1\n", b"\n", 2 * GIB, xrv)
    repeated(d / "hint.attr.gz", b"# attributes\n", b"VarHintVal x 1\n", 2 * GIB, b"")
    repeated(d / "basis.bas.gz", b"NAME bomb\n", b" LL x\n", 2 * GIB, b"ENDATA\n")
    repeated(d / "threads.prm.gz", b"# parameters\n", b"Threads 1\n", 2 * GIB, b"")
    wide_mps(d / "wide.mps")
    text = (d / "wide.mps").read_bytes()
    (d / "wide.mps.gz").write_bytes(gzip.compress(text, 6))
    (d / "wide.mps.xz").write_bytes(lzma.compress(text))
    (d / "done").write_text("")


def ensure_files():
    if (DIR / "done").exists():
        return
    subprocess.run([sys.executable, __file__, "--make"], check=True)


# ---- a case ---------------------------------------------------------------------------------

def run_case(name):
    ensure_files()
    path = DIR / FILES[name]
    limit = int(float(os.environ.get("TAVRIX_BENCH_LIMIT_GB", "8")) * GIB)
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    lib, env = load()
    model = None
    if not name.split()[0].startswith(("mps", "lp", "xrv")):
        # A model of one variable x (and one row, for the basis file).
        model = ctypes.c_void_p()
        assert lib.XRVnewmodel(env, ctypes.byref(model), b"small", 0, None, None, None, None, None) == 0
        lib.XRVaddvar.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_double,
                                  ctypes.c_double, ctypes.c_double, ctypes.c_char, ctypes.c_char_p]
        assert lib.XRVaddvar(model, 0, None, None, 1.0, 0.0, 10.0, b"C", b"x") == 0
        assert lib.XRVupdatemodel(model) == 0
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    t0 = time.perf_counter()
    if model is None:
        out = ctypes.c_void_p()
        rc = lib.XRVreadmodel(env, str(path).encode(), ctypes.byref(out))
        msg = lib.XRVgeterrormsg(env) if rc else b""
    else:
        rc = lib.XRVread(model, str(path).encode())
        msg = lib.XRVgetmerrormsg(model) if rc else b""
    seconds = time.perf_counter() - t0
    grown = (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) / 1024.0
    text = msg.decode(errors="replace").replace(str(DIR) + "/", "")
    return {"file_mb": path.stat().st_size / 1e6, "status": rc, "seconds": seconds, "grown_mb": grown,
            "error": text[:90] or "-"}


if __name__ == "__main__":
    if sys.argv[1:] == ["--make"]:
        make_files()
