#!/usr/bin/env python3
"""Run the test suite against the sanitized build (`make test-asan`).

The library and the module in build/asan-site are built with AddressSanitizer
and UndefinedBehaviorSanitizer; the interpreter is not, so the sanitizer
runtime is preloaded into it (and into every process the tests start).
Python allocates through malloc here, so that leak detection can follow
pointers held by Python objects.  A memory error or undefined behaviour
stops the process that meets it (the test fails).  Leaks are collected from
every process and counted only when an allocation frame lies in the solver
library: the interpreter's, the compilers' and other libraries' own blocks
left at exit (the module's one-time set-up included) are not counted.

Usage: run_sanitized.py SITE_DIR [pytest arguments...]
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile

OURS = ("libzuduroviv110",)


def runtime(name):
    cc = shutil.which("gcc") or shutil.which("cc")
    path = subprocess.run([cc, f"-print-file-name={name}"], capture_output=True, text=True,
                          check=True).stdout.strip()
    if not os.path.isabs(path):
        raise SystemExit(f"sanitizer runtime {name} not found (install the compiler's libasan)")
    return path


def leak_blocks(text):
    """The leak reports of one log, each as its list of lines."""
    blocks, cur = [], None
    for line in text.splitlines():
        if re.match(r"^(Direct|Indirect) leak of ", line):
            cur = [line]
            blocks.append(cur)
        elif cur is not None:
            if line.strip().startswith("#"):
                cur.append(line)
            elif line.strip() == "":
                cur = None
    return blocks


def main():
    site = pathlib.Path(sys.argv[1]).resolve()
    args = sys.argv[2:] or ["tests"]
    logs = pathlib.Path(tempfile.mkdtemp(prefix="tavrix-asan-"))
    env = dict(os.environ)
    env["PYTHONPATH"] = str(site) + (os.pathsep + env["PYTHONPATH"] if env.get("PYTHONPATH") else "")
    # The C++ runtime too: the interpreter does not link it, and the
    # sanitizer's exception interceptors must find it when they start.
    env["LD_PRELOAD"] = " ".join([runtime("libasan.so"), runtime("libstdc++.so")])
    env["PYTHONMALLOC"] = "malloc"
    env["TAVRIX_SANITIZED"] = "1"
    # SCIP is found beside the installed library; this library is elsewhere.
    scip = sorted(pathlib.Path(sysconfig.get_paths()["platlib"], "pyscipopt.libs").glob("libscip*.so*"))
    if scip and "TAVRIXPY_SCIP_LIBRARY" not in env:
        env["TAVRIXPY_SCIP_LIBRARY"] = str(scip[0])
    # intercept_tls_get_addr=0: the runtime of GCC 12 takes a dynamic TLS
    # block that happens to start 16 bytes into a page for a glibc 2.19 block
    # header and records the two words before it as that block's range; the
    # leak scan at exit then read from that range and its tracer crashed
    # ("Tracer caught signal 11" in ScanRangeForPointers, an abort with no
    # report, once in a few runs of the suite).  Without the interceptor the
    # scan still reaches those blocks through each thread's static TLS and
    # its table of dynamic blocks.
    env["ASAN_OPTIONS"] = ":".join([
        "detect_leaks=1", "intercept_tls_get_addr=0", f"log_path={logs}/asan", "abort_on_error=1", "hard_rss_limit_mb=6000",
        "detect_stack_use_after_return=0", "check_initialization_order=1",
        "detect_odr_violation=0", "handle_segv=1", "allow_user_segv_handler=1"])
    # Leak reports never change an exit status: they are judged below.
    env["LSAN_OPTIONS"] = "exitcode=0:max_leaks=0"
    env["UBSAN_OPTIONS"] = f"print_stacktrace=1:halt_on_error=1:log_path={logs}/ubsan"
    # Output is captured at the Python level only: a sanitizer report, written
    # to the process's standard error as the process stops, stays visible.
    proc = subprocess.run([sys.executable, "-m", "pytest", "-p", "no:cacheprovider", "--capture=sys",
                           *args], env=env)

    errors, leaks = [], []
    for log in sorted(logs.iterdir()):
        text = log.read_text(errors="replace")
        if ("ERROR: AddressSanitizer" in text or "AddressSanitizer: hard rss limit" in text
                or "runtime error:" in text):
            errors.append((log.name, text))
        for block in leak_blocks(text):
            if any(o in line for line in block for o in OURS):
                leaks.append((log.name, "\n".join(block)))
    for name, text in errors:
        print(f"\n==== sanitizer report ({name}) ====\n{text[:20000]}")
    for name, block in leaks:
        print(f"\n==== leak in the library ({name}) ====\n{block}")
    print(f"\nsanitized run: pytest status {proc.returncode}, {len(errors)} sanitizer report(s), "
          f"{len(leaks)} leak(s) in the library; logs in {logs}")
    if proc.returncode == 0 and not errors and not leaks:
        shutil.rmtree(logs, ignore_errors=True)
        return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
