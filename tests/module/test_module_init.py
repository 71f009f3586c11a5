"""Importing the module: what it defines, what it refuses, and what it leaves
alone (no environment, no numpy), each in a fresh interpreter."""
import inspect
import types

import pytest

import tavrixpy
from tavrixpy import Model
from conftest import run_python


def test_fresh_import_defines_only():
    r = run_python("""
        import sys, warnings
        warnings.simplefilter("error")
        import tavrixpy
        assert "numpy" not in sys.modules and "scipy" not in sys.modules
        assert tavrixpy.tavrix._defaultenv is None
        assert tavrixpy.tavrix._exiting is False
        print("ok")
    """)
    assert r.returncode == 0, r.stderr
    assert r.stdout == "ok\n"                       # nothing else printed, no warning


def test_reimport_returns_the_same_module_and_one_exit_hook():
    r = run_python("""
        import atexit, sys
        import tavrixpy
        first = tavrixpy
        n1 = atexit._ncallbacks()
        del sys.modules["tavrixpy"]
        import tavrixpy
        assert tavrixpy is first and tavrixpy.XRV is first.XRV
        assert atexit._ncallbacks() == n1
        print("ok")
    """)
    assert r.returncode == 0, r.stderr


def test_second_interpreter_is_refused():
    r = run_python("""
        import tavrixpy, _testcapi, os, tempfile
        out = tempfile.mktemp()
        sub = ("try:\\n    import tavrixpy\\n    res = 'imported'\\n"
               "except ImportError as e:\\n    res = 'ImportError: ' + str(e)\\n"
               "open(%r, 'w').write(res)\\n" % out)
        _testcapi.run_in_subinterp(sub)
        print(open(out).read())
    """)
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == ("ImportError: Interpreter change detected - this module can only be "
                                "loaded into one interpreter per process.")


@pytest.mark.parametrize("stringio_module, expected", [
    (None, "io"),
    ("class StringIO:\n    pass\n", "StringIO"),
    ("x = 1\n", "io"),
])
def test_text_stream_class(tmp_path, stringio_module, expected):
    if stringio_module is not None:
        (tmp_path / "StringIO.py").write_text(stringio_module)
    r = run_python(f"""
        import sys
        sys.path.insert(0, {str(tmp_path)!r})
        import io, tavrixpy
        print("io" if tavrixpy.XRVStringIO is io.StringIO else tavrixpy.XRVStringIO.__module__)
    """)
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == expected


def test_star_import_binds_public_names():
    r = run_python("""
        import builtins
        from tavrixpy import *
        names = ["Env", "Model", "XRV", "TavrixError", "MVar", "MLinExpr", "Column", "Batch", "GenExpr",
                 "abs_", "all_", "any_", "norm", "vstack", "concatenate", "ParamClass", "tavrix",
                 "os", "sys", "math", "types", "gc", "itertools", "re", "dis", "numbers", "warnings",
                 "operator", "fnmatch", "glob", "inspect", "logging", "atexit", "XRVStringIO",
                 "Iterable", "ALLOW_DEFAULTENV_VAR", "read", "setParam", "paramHelp", "models"]
        missing = [n for n in names if n not in globals()]
        assert not missing, missing
        assert help is not builtins.help and help.__module__ == "tavrixpy"
        assert "_isscalar" not in globals() and "__test__" not in globals()
        print("ok")
    """)
    assert r.returncode == 0, r.stderr


def test_module_variables():
    assert tavrixpy.__test__ == {}
    assert tavrixpy.ALLOW_DEFAULTENV_VAR == "TAVRIXPY_ALLOW_DEFAULTENV"
    from collections.abc import Iterable
    assert tavrixpy.Iterable is Iterable
    assert tavrixpy.all_ is tavrixpy.and_ and tavrixpy.any_ is tavrixpy.or_
    assert tavrixpy.all_.__name__ == "and_" and tavrixpy.any_.__name__ == "or_"
    import io
    assert tavrixpy.XRVStringIO is io.StringIO
    assert not hasattr(tavrixpy, "__all__")


def test_c_level_exports():
    capi = tavrixpy.__capi__
    assert sorted(capi) == ["callbackstub", "logcallbackstub"]
    assert type(capi["callbackstub"]).__name__ == "PyCapsule"
    assert "int (XRVmodel *, void *, int, void *)" in repr(capi["callbackstub"])
    assert "int (char *, void *)" in repr(capi["logcallbackstub"])


def test_class_shapes():
    assert tavrixpy.MGenConstr.__bases__ == (object,) and tavrixpy.MGenConstr.__doc__ is None
    assert isinstance(tavrixpy.Env.__dict__["__new__"], staticmethod)
    assert isinstance(tavrixpy.Batch.__dict__["__new__"], staticmethod)
    for name in ["Env", "Model", "XRV", "tavrix", "MVar", "Batch", "GenExprMax", "Column",
                 "ParamClass", "TavrixError", "CallbackClass"]:
        cls = getattr(tavrixpy, name)
        assert type(cls) is type and cls.__module__ == "tavrixpy" and cls.__qualname__ == name
        assert not hasattr(cls, "__orig_bases__")
    for sub in ["GenExprAbs", "GenExprAnd", "GenExprOr", "GenExprMax", "GenExprMin", "GenExprNorm"]:
        cls = getattr(tavrixpy, sub)
        assert cls.__bases__ == (tavrixpy.GenExpr,) and cls.__doc__ is None
    assert tavrixpy.MVar.__array_priority__ == 100 and type(tavrixpy.MVar.__array_priority__) is int
    assert tavrixpy.MLinExpr._keep_compact == 1 and type(tavrixpy.MLinExpr._keep_compact) is int
    assert not hasattr(tavrixpy.MConstr, "__array_priority__") and not hasattr(tavrixpy.MVar, "_keep_compact")
    for cls in (tavrixpy.MVar, tavrixpy.MLinExpr, tavrixpy.MQuadExpr, tavrixpy.GenExpr, tavrixpy.Batch):
        assert cls.__hash__ is None


@pytest.mark.parametrize("func, text", [
    (lambda t: t.setParam, "(paramname, newvalue)"),
    (lambda t: t.help, "(argument=None)"),
    (lambda t: t.read, "(filename, env=None)"),
    (lambda t: t.Env.__init__, "(self, logfilename='', empty=False, params=None, cenv=None, isDefault=False)"),
    (lambda t: t.Env, "(*args, **kwargs)"),
    (lambda t: t.tavrix.read, "(modelname, env=None)"),
    (lambda t: t.tavrix._getdefaultenv, "(create=True)"),
    (lambda t: t.MVar.reshape, "(self, *shape, order='C')"),
    (lambda t: t.MVar.fromlist, "(varlist)"),
    (lambda t: t.MConstr.fromlist, "(constrlist)"),
    (lambda t: t.MQuadExpr._from_quadfun, "(x, Q, y, c=None, z=None, d=None)"),
    (lambda t: t.concatenate, "(tup, axis=0)"),
    (lambda t: t.max_, "(*args, constant=None)"),
    (lambda t: t._matmul_shape, "(shape_left, shape_right, do_raise=False)"),
    (lambda t: t._broadcast_shapes, "(*args)"),
    (lambda t: t.ParamClass.__setattr__, "(self, name, value)"),
    (lambda t: t.Column.__init__, "(self, coeffs=None, constrs=None)"),
])
def test_signatures(func, text):
    f = func(tavrixpy)
    assert str(inspect.signature(f)) == text


def test_signature_of_bound_method_and_defaults(env):
    assert str(inspect.signature(env.setParam)) == "(paramname, newval)"
    assert tavrixpy.Column.__init__.__defaults__ == (None, None)
    assert tavrixpy.max_.__kwdefaults__ == {"constant": None}
    assert tavrixpy.MVar.diagonal.__defaults__ == (0, 0, 1)
    assert tavrixpy.setParam.__defaults__ is None
    assert tavrixpy.setParam.__module__ == "tavrixpy"
    assert tavrixpy.MVar.reshape.__qualname__ == "MVar.reshape"
    assert tavrixpy.Env._Env__setone.__qualname__ == "Env.__setone"
    assert str(inspect.signature(tavrixpy.Env._Env__setone)) == "(self, paraminfo, newval)"


def test_model_members_in_definition_order():
    import inspect
    members = [k for k in vars(Model) if k not in ("__module__", "__doc__", "__dict__", "__weakref__")]
    assert len(members) == 155
    assert members[:4] == ["__new__", "__init__", "__dir__", "__del__"]
    assert members[-1] == "_Model__getupdatemode"
    assert str(inspect.signature(Model.addRange)) == "(self, expr, lower, upper, name='')"
    listify = Model._Model__listify(2, [(5, "a"), (6, "b")])
    assert listify.index == [(0, 5, "a"), (0, 6, "b"), (1, 5, "a"), (1, 6, "b")] and listify.len == 4
