"""Parameter files: XRVwriteparams writes one `Name value` line per changed
parameter and never a secret; XRVreadparams reads them back, ignores comments
and blank lines, matches names in any letter case, and refuses a bad file as
a whole with the line number in its error text."""
import ctypes

import pytest

from _capi import declare, new_env


@pytest.fixture
def capi(lib):
    return declare(lib)


@pytest.fixture
def env(capi):
    e = new_env(capi)
    yield e
    capi.XRVfreeenv(e)


def errmsg(capi, env):
    return capi.XRVgeterrormsg(env).decode()


def dbl(capi, env, name):
    v = ctypes.c_double()
    assert capi.XRVgetdblparam(env, name.encode(), ctypes.byref(v)) == 0
    return v.value


def int_(capi, env, name):
    v = ctypes.c_int()
    assert capi.XRVgetintparam(env, name.encode(), ctypes.byref(v)) == 0
    return v.value


def string(capi, env, name):
    buf = ctypes.create_string_buffer(512)
    assert capi.XRVgetstrparam(env, name.encode(), buf) == 0
    return buf.value.decode()


def test_write_lists_changed_parameters_and_no_secret(capi, env, tmp_path):
    capi.XRVsetdblparam(env, b"TimeLimit", 60.5)
    capi.XRVsetintparam(env, b"Threads", 4)
    capi.XRVsetstrparam(env, b"ResultFile", b"out dir/result.sol")
    capi.XRVsetstrparam(env, b"ServerPassword", b"hunter2")
    capi.XRVsetstrparam(env, b"CloudSecretKey", b"s3cret-key")
    path = tmp_path / "p.prm"
    assert capi.XRVwriteparams(env, str(path).encode()) == 0
    text = path.read_text()
    lines = [l for l in text.splitlines() if l and not l.startswith("#")]
    # OutputFlag was set to 0 by the fixture.
    assert sorted(lines) == sorted(["OutputFlag 0", "Threads 4", "TimeLimit 60.5",
                                    "ResultFile out dir/result.sol"])
    assert "hunter2" not in text and "s3cret" not in text
    assert "Password" not in text and "Secret" not in text


def test_round_trip_into_a_fresh_environment(capi, env, tmp_path):
    capi.XRVsetdblparam(env, b"MIPGap", 1e-7)
    capi.XRVsetintparam(env, b"Presolve", 2)
    capi.XRVsetdblparam(env, b"Cutoff", -1e100)     # at minus infinity
    capi.XRVsetstrparam(env, b"ResultFile", b' "quoted" #x\\y\t')
    path = tmp_path / "p.prm"
    assert capi.XRVwriteparams(env, str(path).encode()) == 0
    other = new_env(capi)
    try:
        assert capi.XRVreadparams(other, str(path).encode()) == 0, errmsg(capi, other)
        assert dbl(capi, other, "MIPGap") == 1e-7
        assert int_(capi, other, "Presolve") == 2
        assert dbl(capi, other, "Cutoff") == -1e100
        assert string(capi, other, "ResultFile") == ' "quoted" #x\\y\t'
    finally:
        capi.XRVfreeenv(other)


def test_read_comments_case_and_later_lines(capi, env, tmp_path):
    path = tmp_path / "p.prm"
    path.write_text("# a comment\n\n   # indented comment\ntimelimit 10\nTHREADS   3  \n"
                    "TimeLimit 1e+100\nResultFile   a b  \n")
    assert capi.XRVreadparams(env, str(path).encode()) == 0, errmsg(capi, env)
    assert dbl(capi, env, "TimeLimit") == 1e100       # the later line wins
    assert int_(capi, env, "Threads") == 3
    assert string(capi, env, "ResultFile") == "a b"


@pytest.mark.parametrize("content, code, words", [
    ("Threads 2\nNoSuchParam 1\n", 10007, ["NoSuchParam", "line 2"]),
    ("Threads 2\nThreads many\n", 10003, ["Threads", "line 2"]),
    ("Threads 2.5\n", 10003, ["Threads", "line 1"]),
    ("\n\nThreads -4\n", 10008, ["Threads", "line 3"]),
    ("Threads\n", 10003, ["line 1"]),
    ('ResultFile "open\n', 10012, ["ResultFile", "line 1"]),
])
def test_bad_file_changes_nothing(capi, env, tmp_path, content, code, words):
    path = tmp_path / "bad.prm"
    path.write_text(content)
    assert capi.XRVreadparams(env, str(path).encode()) == code
    msg = errmsg(capi, env)
    for w in words:
        assert w in msg
    assert int_(capi, env, "Threads") == 0          # not even the good first line


@pytest.mark.parametrize("content, words", [
    (b"Threads 2\nLogFile a\0b.log\n", ["NUL", "line 2"]),
    (b'Threads 2\nLogFile "a\\x00b.log"\n', ["NUL", "LogFile", "line 2"]),
    (b"Threads 2\nThreads 3\0\n", ["NUL", "line 2"]),
    (b"Threads 2\nResultFile caf\xe9.sol\n", ["UTF-8", "ResultFile", "line 2"]),
    (b'Threads 2\nResultFile "\\xff.sol"\n', ["UTF-8", "ResultFile", "line 2"]),
], ids=["nul", "escaped-nul", "nul-in-number", "latin1", "escaped-byte"])
def test_values_that_are_not_text_are_refused(capi, env, tmp_path, monkeypatch, content, words):
    """A value is handed on as a C string and read back as UTF-8 text: one
    that holds a NUL byte or is not UTF-8 is refused with its line, before
    any file is opened or any setting changed."""
    monkeypatch.chdir(tmp_path)
    (tmp_path / "bad.prm").write_bytes(content)
    assert capi.XRVreadparams(env, b"bad.prm") == 10012
    msg = errmsg(capi, env)
    for w in words:
        assert w in msg
    assert int_(capi, env, "Threads") == 0
    assert string(capi, env, "LogFile") == "" and string(capi, env, "ResultFile") == ""
    assert sorted(p.name for p in tmp_path.iterdir()) == ["bad.prm"]      # no log file "a"
    # The setter refuses such a value too.
    assert capi.XRVsetstrparam(env, b"ResultFile", b"\xff.sol") == 10003
    assert "UTF-8" in errmsg(capi, env)
    assert string(capi, env, "ResultFile") == ""


def test_missing_and_unwritable_files(capi, env, tmp_path):
    assert capi.XRVreadparams(env, str(tmp_path / "none.prm").encode()) == 10012
    assert "none.prm" in errmsg(capi, env)
    assert capi.XRVwriteparams(env, str(tmp_path / "no" / "dir.prm").encode()) == 10013
    assert capi.XRVreadparams(env, None) == 10002
    assert capi.XRVreadparams(None, b"x.prm") != 0


def test_file_name_is_not_expanded(capi, env, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    capi.XRVsetintparam(env, b"Threads", 2)
    assert capi.XRVwriteparams(env, b"$(touch pwned) ~x *.prm") == 0
    assert (tmp_path / "$(touch pwned) ~x *.prm").exists()
    assert not (tmp_path / "pwned").exists()
