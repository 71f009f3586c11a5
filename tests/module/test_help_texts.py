"""The fixed help texts, compared byte for byte with the copy in
golden/help_texts.json: paramHelp() of every parameter, the parameter and
attribute overviews, the attribute constants and the general-constraint
method docs.

After a deliberate change of a text, rewrite the copy with
`python tests/module/test_help_texts.py` and review its diff.
"""
import contextlib
import io
import json
import pathlib
import sys

import tavrixpy

GOLDEN = pathlib.Path(__file__).resolve().parent / "golden" / "help_texts.json"


def _printed(fn, *args):
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        try:
            fn(*args)
        except tavrixpy.TavrixError as e:
            return "error %d: %s" % (e.errno, e)
    return out.getvalue()


def current_texts():
    """Every text under a key; dictionaries keep their order in the file."""
    env = tavrixpy.Env(params={"OutputFlag": 0})
    try:
        names = env._paramlist("*")
        m = tavrixpy.Model(env=env)
        methods = sorted(n for n in dir(tavrixpy.Model)
                         if n.startswith(("addGenConstr", "getGenConstr")))
        docs = {n: getattr(tavrixpy.Model, n).__doc__ for n in methods}
        m.dispose()
    finally:
        env.dispose()
    tavrixpy.disposeDefaultEnv()
    param_help = {n: _printed(tavrixpy.paramHelp, n) for n in names}
    tavrixpy.disposeDefaultEnv()
    attrs = [(n, v) for n, v in vars(tavrixpy.AttrConstClass).items()
             if isinstance(v, str) and not n.startswith("__")]
    return {
        "paramHelp": param_help,
        "ParamConstClass": tavrixpy.ParamConstClass.__doc__,
        "ParamClass": tavrixpy.ParamClass.__doc__,
        "AttrConstClass": tavrixpy.AttrConstClass.__doc__,
        "attribute constants": [list(a) for a in attrs],
        "general-constraint methods": docs,
    }


def _golden():
    return json.loads(GOLDEN.read_text(encoding="utf-8"))


def test_param_help_of_every_parameter():
    want, have = _golden()["paramHelp"], current_texts()["paramHelp"]
    assert list(have) == list(want)
    for name in want:
        assert have[name] == want[name], name


def test_overviews_constants_and_method_docs():
    want, have = _golden(), current_texts()
    for key in ("ParamConstClass", "ParamClass", "AttrConstClass", "attribute constants",
                "general-constraint methods"):
        assert have[key] == want[key], key


if __name__ == "__main__":
    GOLDEN.write_text(json.dumps(current_texts(), indent=1, ensure_ascii=False) + "\n",
                      encoding="utf-8")
    sys.exit(0)
