#!/usr/bin/env python3
"""Fetch and cache the pinned hiredis C client.

The source comes from the package registry's `hiredis` source distribution,
which carries the C client under vendor/hiredis; it is checked against a
pinned SHA-256 before it is unpacked.  Only the C files the library compiles
are kept, in a versioned folder under the user cache that later builds
reuse.  Prints that folder on standard output.
"""
import hashlib
import os
import re
import shutil
import sys
import tarfile
import tempfile
import urllib.parse
import urllib.request
from pathlib import Path

VERSION = "3.2.1"          # of the Python package; it carries hiredis 1.3.0
SHA256 = "5a5f64479bf04dd829fe7029fad0ea043eac4023abc6e946668cbbec3493a78d"
INDEX = os.environ.get("HIREDIS_INDEX_URL", "https://pypi.org/simple/hiredis/")
KEEP = ("alloc.c", "alloc.h", "fmacros.h", "hiredis.c", "hiredis.h", "net.c", "net.h",
        "read.c", "read.h", "sds.c", "sds.h", "sdsalloc.h", "sockcompat.c",
        "sockcompat.h", "win32.h", "async.c", "async.h", "async_private.h",
        "dict.c", "dict.h", "COPYING")
LAYOUT = "2"               # bump when KEEP changes


def log(msg):
    print(f"[hiredis] {msg}", file=sys.stderr, flush=True)


def cache_root():
    base = os.environ.get("TAVRIX_HIREDIS_CACHE")
    if base:
        return Path(base)
    xdg = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
    return Path(xdg) / "tavrixpy" / f"hiredis-py-{VERSION}-{LAYOUT}"


def find_sdist_url():
    req = urllib.request.Request(INDEX, headers={"Accept": "text/html"})
    with urllib.request.urlopen(req, timeout=120) as resp:
        page = resp.read().decode("utf-8", "replace")
    name = f"hiredis-{VERSION}.tar.gz"
    for href in re.findall(r'href="([^"]+)"', page):
        if href.split("#")[0].rsplit("/", 1)[-1] == name:
            return urllib.parse.urljoin(INDEX, href.split("#")[0])
    raise SystemExit(f"{name} not found on {INDEX}")


def download(dest):
    url = find_sdist_url()
    log(f"downloading {url}")
    h = hashlib.sha256()
    with urllib.request.urlopen(url, timeout=300) as resp, open(dest, "wb") as out:
        while True:
            chunk = resp.read(1 << 20)
            if not chunk:
                break
            h.update(chunk)
            out.write(chunk)
    if h.hexdigest() != SHA256:
        os.unlink(dest)
        raise SystemExit(f"checksum mismatch for {url}: {h.hexdigest()}")


def main():
    root = cache_root()
    src = root / "src"
    stamp = src / ".complete"
    if stamp.exists():
        print(src)
        return
    root.mkdir(parents=True, exist_ok=True)
    archive = root / f"hiredis-{VERSION}.tar.gz"
    if not archive.exists():
        download(archive)
    else:
        digest = hashlib.sha256(archive.read_bytes()).hexdigest()
        if digest != SHA256:
            archive.unlink()
            raise SystemExit(f"cached {archive} does not match its checksum; removed, run again")
    work = Path(tempfile.mkdtemp(prefix="hiredis-", dir=root))
    try:
        prefix = f"hiredis-{VERSION}/vendor/hiredis/"
        out = work / "src"
        out.mkdir()
        with tarfile.open(archive) as tf:
            for member in tf.getmembers():
                name = member.name
                if not name.startswith(prefix) or name[len(prefix):] not in KEEP:
                    continue
                if not member.isfile():
                    raise SystemExit(f"unexpected entry in archive: {name}")
                data = tf.extractfile(member).read()
                (out / name[len(prefix):]).write_bytes(data)
        missing = [f for f in KEEP if not (out / f).exists()]
        if missing:
            raise SystemExit(f"archive lacks {missing}")
        (out / ".complete").write_text(VERSION + "\n")
        if src.exists():
            shutil.rmtree(src)
        out.rename(src)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(src)


if __name__ == "__main__":
    main()
