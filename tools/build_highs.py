#!/usr/bin/env python3
"""Fetch, build and cache the pinned HiGHS engine.

The source is the `highspy` source distribution, fetched with pip from the
machine's configured package index and checked against a pinned SHA-256
before it is unpacked (tools/sdist_fetch.py).  Only the static C++
library is built (no executables, tests, examples or Python bindings) and it
is installed into a versioned folder under the user cache, which later builds
reuse.  Prints the install prefix on standard output.
"""
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
from pathlib import Path

from sdist_fetch import fetch_sdist

VERSION = "1.16.0"
SHA256 = "83519368321b1ac0ed508b8562b335928b6fd249e2ab42ff0218491e1486d985"
BUILD_FLAVOUR = "static-release-zlib-1"


def log(msg):
    print(f"[highs] {msg}", file=sys.stderr, flush=True)


def cache_root():
    base = os.environ.get("TAVRIX_HIGHS_CACHE")
    if base:
        return Path(base)
    xdg = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
    return Path(xdg) / "tavrixpy" / f"highs-{VERSION}-{BUILD_FLAVOUR}"


def safe_extract(archive, dest):
    with tarfile.open(archive) as tf:
        root = Path(dest).resolve()
        for member in tf.getmembers():
            target = (root / member.name).resolve()
            if root not in target.parents and target != root:
                raise SystemExit(f"unsafe path in archive: {member.name}")
            if member.issym() or member.islnk():
                raise SystemExit(f"link in archive refused: {member.name}")
        tf.extractall(dest)


def complete_sdist_tree(src):
    """The registry's sdist omits the executable's folder and the pkg-config
    template that the top-level CMake script still names; supply empty ones
    so that the library alone configures."""
    app = src / "app"
    if not (app / "CMakeLists.txt").exists():
        app.mkdir(exist_ok=True)
        (app / "CMakeLists.txt").write_text("# executable not built here\n")
    pc = src / "highs.pc.in"
    if not pc.exists():
        pc.write_text(
            "prefix=@CMAKE_INSTALL_PREFIX@\n"
            "libdir=${prefix}/@CMAKE_INSTALL_LIBDIR@\n"
            "includedir=${prefix}/@CMAKE_INSTALL_INCLUDEDIR@/highs\n\n"
            "Name: HiGHS\nDescription: HiGHS optimization engine\n"
            "Version: @PROJECT_VERSION@\nLibs: -L${libdir} -lhighs\n"
            "Cflags: -I${includedir}\n"
        )


def have_zlib():
    return any(Path(p, "zlib.h").exists() for p in ("/usr/include", "/usr/local/include"))


def main():
    prefix = cache_root() / "install"
    stamp = prefix / ".complete"
    if stamp.exists():
        print(prefix)
        return
    root = cache_root()
    root.mkdir(parents=True, exist_ok=True)
    archive = fetch_sdist("highspy", VERSION, SHA256, root)
    work = Path(tempfile.mkdtemp(prefix="highs-src-", dir=root))
    try:
        safe_extract(archive, work)
        src = work / f"highspy-{VERSION}"
        complete_sdist_tree(src)
        build = work / "build"
        cmake = os.environ.get("CMAKE", shutil.which("cmake") or "cmake")
        jobs = str(os.cpu_count() or 2)
        args = [
            cmake, "-S", str(src), "-B", str(build), "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=Release",
            f"-DCMAKE_INSTALL_PREFIX={prefix}",
            "-DCMAKE_POSITION_INDEPENDENT_CODE=ON",
            "-DBUILD_SHARED_LIBS=OFF",
            "-DBUILD_CXX_EXE=OFF",
            "-DBUILD_TESTING=OFF",
            "-DBUILD_EXAMPLES=OFF",
            "-DBUILD_SHARED_EXTRAS_LIB=OFF",
            "-DPYTHON_BUILD_SETUP=OFF",
            "-DFAST_BUILD=ON",
            f"-DZLIB={'ON' if have_zlib() else 'OFF'}",
        ]
        ninja = shutil.which("ninja")
        if ninja:
            args.append(f"-DCMAKE_MAKE_PROGRAM={ninja}")
        log("configuring")
        subprocess.run(args, check=True, stdout=sys.stderr)
        log(f"building with {jobs} jobs")
        subprocess.run([cmake, "--build", str(build), "-j", jobs], check=True, stdout=sys.stderr)
        subprocess.run([cmake, "--install", str(build)], check=True, stdout=sys.stderr)
        stamp.write_text(VERSION + "\n")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(prefix)


if __name__ == "__main__":
    main()
