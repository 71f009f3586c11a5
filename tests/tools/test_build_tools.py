"""The build tools: pinned source distributions fetched with pip and checked,
and the build files agreeing with each other."""
import hashlib
import importlib.util
import io
import re
import sys
import tarfile
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
TOOLS = ROOT / "tools"


def load_tool(name):
    sys.path.insert(0, str(TOOLS))
    try:
        spec = importlib.util.spec_from_file_location(name, TOOLS / f"{name}.py")
        mod = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(mod)
        return mod
    finally:
        sys.path.remove(str(TOOLS))


# A source distribution whose build backend lives in the archive itself, so
# that pip reads its metadata without installing anything.
BACKEND = '''
import os
def get_requires_for_build_wheel(config_settings=None):
    return []
def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    d = os.path.join(metadata_directory, "fetchprobe-1.0.dist-info")
    os.makedirs(d)
    with open(os.path.join(d, "METADATA"), "w") as f:
        f.write("Metadata-Version: 2.1\\nName: fetchprobe\\nVersion: 1.0\\n")
    return "fetchprobe-1.0.dist-info"
'''
PYPROJECT = '''[build-system]
requires = []
build-backend = "backend"
backend-path = ["."]
'''


@pytest.fixture
def local_index(tmp_path, monkeypatch):
    """A folder holding fetchprobe-1.0.tar.gz, made pip's only source through
    pip's own environment settings; returns the archive's SHA-256."""
    links = tmp_path / "links"
    links.mkdir()
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w:gz") as tf:
        for name, text in (("pyproject.toml", PYPROJECT), ("backend.py", BACKEND),
                           ("PKG-INFO", "Metadata-Version: 2.1\nName: fetchprobe\nVersion: 1.0\n")):
            data = text.encode()
            info = tarfile.TarInfo(f"fetchprobe-1.0/{name}")
            info.size = len(data)
            tf.addfile(info, io.BytesIO(data))
    (links / "fetchprobe-1.0.tar.gz").write_bytes(buf.getvalue())
    monkeypatch.setenv("PIP_NO_INDEX", "1")
    monkeypatch.setenv("PIP_FIND_LINKS", str(links))
    return hashlib.sha256(buf.getvalue()).hexdigest()


def leftovers(folder):
    return sorted(p.name for p in folder.iterdir() if p.name != "fetchprobe-1.0.tar.gz")


def test_sdist_fetched_with_pip_checked_and_renamed_into_place(tmp_path, local_index):
    fetch = load_tool("sdist_fetch")
    cache = tmp_path / "cache"
    got = fetch.fetch_sdist("fetchprobe", "1.0", local_index, cache)
    assert got == cache / "fetchprobe-1.0.tar.gz"
    assert fetch.sha256_of(got) == local_index
    assert leftovers(cache) == []


@pytest.mark.parametrize("damage", [b"", None])
def test_damaged_cached_archive_is_fetched_again(tmp_path, local_index, damage):
    fetch = load_tool("sdist_fetch")
    cache = tmp_path / "cache"
    cache.mkdir()
    archive = cache / "fetchprobe-1.0.tar.gz"
    good = (Path(str(tmp_path / "links")) / "fetchprobe-1.0.tar.gz").read_bytes()
    # None: the right archive with one byte changed.
    archive.write_bytes(damage if damage is not None else good[:-1] + bytes([good[-1] ^ 1]))
    assert fetch.fetch_sdist("fetchprobe", "1.0", local_index, cache) == archive
    assert archive.read_bytes() == good
    assert leftovers(cache) == []


def test_download_with_another_hash_leaves_nothing_under_the_final_name(tmp_path, local_index):
    fetch = load_tool("sdist_fetch")
    cache = tmp_path / "cache"
    with pytest.raises(SystemExit, match="checksum mismatch"):
        fetch.fetch_sdist("fetchprobe", "1.0", "0" * 64, cache)
    assert list(cache.iterdir()) == []


def test_no_package_index_address_in_the_repository():
    # The fetch tools use pip, and so the machine's configured index.
    pattern = re.compile(r"pypi\.org|pythonhosted\.org|/simple/|INDEX_URL")
    hits = []
    for path in list(TOOLS.iterdir()) + [ROOT / "Makefile", ROOT / "pyproject.toml",
                                          ROOT / "CMakeLists.txt", ROOT / "solverlib" / "CMakeLists.txt"]:
        if path.is_file():
            for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                if pattern.search(line):
                    hits.append(f"{path.relative_to(ROOT)}:{n}: {line.strip()}")
    assert hits == []


def pins(lines):
    out = {}
    for line in lines:
        m = re.fullmatch(r"\s*([A-Za-z0-9_.-]+)\s*==\s*([^\s;#]+)\s*", line)
        if m:
            out[m.group(1).lower().replace("_", "-")] = m.group(2)
    return out


def test_build_requirements_pinned_to_the_tested_versions():
    text = (ROOT / "pyproject.toml").read_text()
    m = re.search(r"^requires\s*=\s*\[(.*?)\]", text, re.M | re.S)
    build = pins(re.findall(r'"([^"]+)"', m.group(1)))
    dev = pins((ROOT / "requirements-dev.txt").read_text().splitlines())
    assert set(build) == {"scikit-build-core", "nanobind"}
    assert build == {k: dev[k] for k in build}


def test_cmake_minimum_covers_the_features_used():
    # COMMAND_ERROR_IS_FATAL (execute_process) came with CMake 3.19.
    top = (ROOT / "CMakeLists.txt").read_text()
    m = re.search(r"cmake_minimum_required\(VERSION (\d+)\.(\d+)", top)
    used = top + (ROOT / "solverlib" / "CMakeLists.txt").read_text()
    if "COMMAND_ERROR_IS_FATAL" in used:
        assert (int(m.group(1)), int(m.group(2))) >= (3, 19)


def test_files_named_in_the_makefile_exist():
    text = (ROOT / "Makefile").read_text()
    named = set(re.findall(r"\b((?:tests|tools|bench|examples)/[\w/.-]+\.(?:py|sh|cpp))\b", text))
    assert named
    assert sorted(p for p in named if not (ROOT / p).exists()) == []
