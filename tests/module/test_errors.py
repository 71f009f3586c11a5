"""TavrixError and the library's error texts; the log trampoline and the
string conversions; the errors of the main paths (building, solving) and
arguments refused before the library is called."""
import ctypes
import io
import logging
import sys

import pytest

import tavrixpy
from tavrixpy import Env, Model, TavrixError, XRV


def test_error_with_a_text():
    e = TavrixError(-1, "Environment number must be non-negative")
    assert e.errno == -1 and e.message == str(e) == "Environment number must be non-negative"
    assert isinstance(e, Exception) and e.args == (-1, "Environment number must be non-negative")
    e.message = "changed"
    assert str(e) == "changed" and e.errno == -1
    assert TavrixError.__doc__ == "Tavrix exception class"
    k = TavrixError(errno=3, argument="kw")
    assert (k.errno, k.message) == (3, "kw")


def test_error_with_other_arguments_keeps_their_text():
    # The text form of the argument is the message, so str() always works.
    e = TavrixError(5, 7)
    assert e.errno == 5 and str(e) == "7"
    assert str(TavrixError(0, None)) == "None"


def test_error_texts_of_owners(env):
    with pytest.raises(TavrixError) as err:
        env.setParam("Threads", 99999)
    assert err.value.errno == XRV.ERROR_VALUE_OUT_OF_RANGE
    text = str(err.value)
    assert "Threads" in text
    assert str(TavrixError(1, env)) == text               # read again from the library
    gone = Env(params={"OutputFlag": 0})
    gone.dispose()
    assert str(TavrixError(1, gone)) == "Failed to create environment"
    assert str(TavrixError(1, Env.__new__(Env))) == "Failed to create environment"
    b = tavrixpy.Batch.__new__(tavrixpy.Batch)
    b._cenv = None
    assert str(TavrixError(1, b)) == "Failed to create batch request"


def test_model_owned_objects_share_the_model_text(env):
    m = tavrixpy.Model("m", env)
    text = str(TavrixError(1, m))
    import numpy as np
    mc = tavrixpy.MConstr(np.empty(0, dtype=object))
    mc._cmodel = m._cmodel
    assert str(TavrixError(1, mc)) == text
    m.dispose()
    assert isinstance(str(TavrixError(1, m)), str)       # a disposed model reads as none


def test_invalid_utf8_in_error_text_is_replaced(env, tmp_path):
    bad = tmp_path / "bad\xff.prm".encode("latin-1").decode("utf-8", "surrogateescape")
    with pytest.raises(TavrixError) as err:
        env.readParams(bytes(bad))
    assert "\ufffd" in str(err.value)


def test_string_conversions():
    b = b"abc"
    assert tavrixpy._stringtobytes("abc") == b"abc" and tavrixpy._stringtobytes(b) is b
    assert tavrixpy._bytestostring(b"abc") == "abc" and tavrixpy._bytestostring(5) == 5
    with pytest.raises(AttributeError):
        tavrixpy._stringtobytes(None)
    with pytest.raises(UnicodeEncodeError):
        tavrixpy._stringtobytes("\ud800")
    with pytest.raises(UnicodeDecodeError):
        tavrixpy._bytestostring(b"\xff")


LOGFUNC = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p, ctypes.c_void_p)


def logstub():
    get = ctypes.pythonapi.PyCapsule_GetPointer
    get.restype = ctypes.c_void_p
    get.argtypes = [ctypes.py_object, ctypes.c_char_p]
    return LOGFUNC(get(tavrixpy.__capi__["logcallbackstub"], b"int (char *, void *)"))


@pytest.mark.parametrize("line, logged", [
    (b"one line\n", "one line"),
    (b"crlf\r\n", "crlf\r"),
    (b"two\n\n", "two\n"),
    (b"no newline", "no newline"),
    (b"", ""),
])
def test_log_trampoline(line, logged, caplog, monkeypatch):
    out = io.StringIO()
    monkeypatch.setattr(sys, "stdout", out)
    with caplog.at_level(logging.INFO, logger="tavrixpy"):
        assert logstub()(line, None) == 0
    assert out.getvalue() == line.decode()
    assert [r.getMessage() for r in caplog.records if r.name == "tavrixpy"] == [logged]
    assert all(r.levelno == logging.INFO for r in caplog.records)


def test_log_trampoline_reports_bad_lines(caplog, monkeypatch, capsys):
    seen = []
    monkeypatch.setattr(sys, "unraisablehook", lambda u: seen.append(u))
    out = io.StringIO()
    monkeypatch.setattr(sys, "stdout", out)
    with caplog.at_level(logging.INFO, logger="tavrixpy"):
        assert logstub()(b"bad \xff line\n", None) == 0
    assert out.getvalue() == "" and not [r for r in caplog.records if r.name == "tavrixpy"]
    assert len(seen) == 1 and seen[0].exc_type is UnicodeDecodeError
    assert seen[0].object == "tavrixpy.logcallbackstub"
    assert "UnicodeDecodeError" in capsys.readouterr().err


def test_library_log_lines_reach_stdout_and_logger(caplog, capsys):
    with caplog.at_level(logging.INFO, logger="tavrixpy"):
        e = Env()
        e._message("a message")
        e.dispose()
    assert "a message\n" in capsys.readouterr().out
    assert "a message" in [r.getMessage() for r in caplog.records]


def test_errors_of_the_main_paths(m, env):
    x = m.addVar()
    other = Model(env=env)
    z = other.addVar()
    with pytest.raises(TavrixError) as e:
        m.addConstr(x + z <= 1)
    assert (e.value.errno, str(e.value)) == (XRV.ERROR_NOT_IN_MODEL, "Variable not in model")
    with pytest.raises(TavrixError) as e:
        m.addConstr(None)
    assert e.value.errno == XRV.ERROR_INVALID_ARGUMENT
    with pytest.raises(TavrixError) as e:
        m.setObjective(None)
    assert (e.value.errno, str(e.value)) == (-1, "Unable to convert argument to an expression")
    with pytest.raises(TavrixError) as e:
        m.optimize(5)
    assert (e.value.errno, str(e.value)) == (-1, "Callback argument must be a callable")
    with pytest.raises(TypeError):
        m.addVars(3, LB=1)
    other.dispose()


def test_reset_converts_clearall_like_any_int_argument(m):
    x = m.addVar(ub=2, obj=-1)
    m.optimize()
    for bad, error in [("a", TypeError), (None, TypeError), ([1], TypeError), (2 ** 40, OverflowError)]:
        with pytest.raises(error):
            m.reset(bad)
        assert m.Status == XRV.OPTIMAL and x.X == 2.0     # refused before the library is called
    m.reset(1)
    assert m.Status == XRV.LOADED


def test_unreadable_files_name_the_file(env, tmp_path):
    # The library's code for a file it cannot read is XRV.ERROR_FILE_READ;
    # read() raises its text with errno 0 (docs/files.md).
    missing = str(tmp_path / "no_such_file.mps")
    with pytest.raises(TavrixError) as e:
        tavrixpy.read(missing, env=env)
    assert (e.value.errno, str(e.value)) == (
        0, "Unable to open file '%s' for reading: No such file or directory" % missing)
    m = Model(env=env)
    with pytest.raises(TavrixError) as e:
        m.read(str(tmp_path / "no_such_file.mst"))
    assert e.value.errno == XRV.ERROR_FILE_READ and "no_such_file.mst" in str(e.value)
    m.dispose()


def test_objective_coefficients_must_be_numbers(m):
    # addVar refuses an infinite objective coefficient; so does every
    # attribute that writes one (x.Obj = inf ended an LP OPTIMAL with ObjVal
    # inf), and nothing is written.  An infinity given to an attribute is
    # the library's, 1e100.
    x = m.addVar(ub=1, obj=2)
    m.update()
    with pytest.raises(TavrixError) as e:
        m.addVar(obj=float("inf"))
    assert (e.value.errno, str(e.value)) == (
        XRV.ERROR_INVALID_ARGUMENT,
        "Invalid objective coefficient inf (an objective coefficient must be finite: values of 1e+100 and more are "
        "infinite)")
    for value, text in [(float("inf"), "Invalid value 1e+100 for attribute 'Obj'"),
                        (-float("inf"), "Invalid value -1e+100 for attribute 'Obj'"),
                        (float("nan"), "Invalid value NaN for attribute 'Obj'")]:
        with pytest.raises(AttributeError) as e:
            x.Obj = value
        assert str(e.value).startswith(text)
        with pytest.raises(AttributeError):
            m.setAttr("Obj", [x], [value])
    m.NumObj = 2
    m.Params.ObjNumber = 1
    with pytest.raises(AttributeError, match="'ObjN' [(]an objective coefficient must be finite"):
        x.ObjN = -float("inf")
    m.NumObj = 1
    m.ModelSense = XRV.MAXIMIZE
    m.optimize()
    assert (m.Status, m.ObjVal, x.Obj) == (XRV.OPTIMAL, 2, 2)


def test_refusals_name_the_value_given(m):
    # A text names the value as given, in full: not the infinity the
    # library takes it for ("+infinity" for 1.2345678912e100), nor a
    # rounding of it ("1.23457e+25").
    x = m.addVar(name="x")
    m.update()
    for call, text in [
        (lambda: x.setAttr("Obj", 1.2345678912e100), "Invalid value 1.2345678912e+100 for attribute 'Obj'"),
        (lambda: m.setAttr("ObjCon", -1.5e300), "Invalid value -1.5e+300 for attribute 'ObjCon'"),
        (lambda: m.setObjective(x + 1e300), "Invalid value 1e+300 for the objective constant"),
        (lambda: x.setAttr("LB", 1.2345678912e25), "Invalid value 1.2345678912e+25 for attribute 'LB'"),
        (lambda: x.setAttr("UB", -1.0000000000000002e20), "Invalid value -1.0000000000000002e+20 for attribute 'UB'"),
        (lambda: m.addVar(lb=1.2345678912e25), "Invalid lower bound 1.2345678912e+25 of variable 1"),
        (lambda: m.addVar(obj=-1.2345678912e100), "Invalid objective coefficient -1.2345678912e+100"),
        (lambda: m.addGenConstrMax(x, [], constant=1.2345678912e25),
         "Invalid constant 1.2345678912e+25 of MAX constraint"),
        (lambda: m.setPWLObj(x, [0.0, 1e-90, 1.0], [0.0, 1e11, 1e11]), "the slope 1e+101 between breakpoints 0 and 1"),
        (lambda: m.setParam("BestObjStop", -1e300), "Unable to set parameter BestObjStop to value -1e+300"),
    ]:
        with pytest.raises((TavrixError, AttributeError)) as e:
            call()
            m.update()
        assert text in str(e.value), str(e.value)
    m.update()
    assert (m.NumVars, m.NumGenConstrs, x.Obj, x.LB, x.UB, m.ObjCon) == (1, 0, 0.0, 0.0, float("inf"), 0.0)
