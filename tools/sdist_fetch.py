"""Pinned source distributions, fetched with pip and kept in a cache folder.

pip's own client does the download, so the package index that pip is
configured with on the machine (its configuration files or environment) is
the one used.  A file is trusted
only when its SHA-256 is the pinned one: a cached archive is checked before
it is reused (a damaged one is fetched again), and a download lands in a
temporary folder beside the cache and is renamed into place only once it
has been checked, so an interrupted download never leaves a file under the
final name.
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path


def log(msg):
    print(f"[fetch] {msg}", file=sys.stderr, flush=True)


def sha256_of(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def pip_download(package, version, dest):
    """The sdist of package==version into the folder `dest`, with pip.

    Only the named package is taken from source; the tools pip needs to read
    its metadata may come as wheels.  Returns the file pip saved."""
    cmd = [sys.executable, "-m", "pip", "download", "--disable-pip-version-check",
           "--no-deps", "--no-binary", package, f"{package}=={version}", "-d", str(dest)]
    log(f"downloading {package}=={version} with pip")
    res = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if res.returncode != 0:
        sys.stderr.write(res.stdout)
        raise SystemExit(f"pip could not download the source of {package}=={version}")
    files = [p for p in Path(dest).iterdir() if p.is_file()]
    if len(files) != 1:
        raise SystemExit(f"pip saved {len(files)} files for {package}=={version}, expected one")
    return files[0]


def fetch_sdist(package, version, sha256, folder):
    """Path of the checked sdist of package==version in `folder`.

    A cached file is reused only when its hash matches; otherwise it is
    removed and the sdist is fetched again."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    archive = folder / f"{package}-{version}.tar.gz"
    if archive.exists():
        got = sha256_of(archive)
        if got == sha256:
            return archive
        log(f"cached {archive.name} is damaged (sha256 {got}): fetching it again")
        archive.unlink()
    tmp = Path(tempfile.mkdtemp(prefix=f".download-{package}-", dir=folder))
    try:
        saved = pip_download(package, version, tmp)
        if not saved.name.endswith(".tar.gz"):
            raise SystemExit(f"pip saved {saved.name}, not a .tar.gz source distribution")
        got = sha256_of(saved)
        if got != sha256:
            raise SystemExit(f"checksum mismatch for {saved.name}: {got}, pinned {sha256}")
        os.replace(saved, archive)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return archive
