// Module entry point: multi-phase initialisation (a create step and an exec
// step), the interpreter-version warning, the C-level exports of the two
// trampolines, and the fixed include order in which every class, function and
// module variable is bound.
#include "core.h"
#include "module/interpreter_exit.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifndef TAVRIX_BUILD_PY_MAJOR
#define TAVRIX_BUILD_PY_MAJOR PY_MAJOR_VERSION
#endif
#ifndef TAVRIX_BUILD_PY_MINOR
#define TAVRIX_BUILD_PY_MINOR PY_MINOR_VERSION
#endif

extern "C" int callbackstub(XRVmodel *model, void *cbdata, int where, void *usrdata);

namespace tvx {
void init_extern(nb::module_ &m);
void init_env(nb::module_ &m);
void init_model(nb::module_ &m);
void init_var(nb::module_ &m);
void init_constr(nb::module_ &m);
void init_sos(nb::module_ &m);
void init_qconstr(nb::module_ &m);
void init_genconstr(nb::module_ &m);
void init_multidict(nb::module_ &m);
void init_mvar(nb::module_ &m);
void init_mlinexpr(nb::module_ &m);
void init_mquadexpr(nb::module_ &m);
void init_mconstr(nb::module_ &m);
void init_mqconstr(nb::module_ &m);
void init_mgenconstr(nb::module_ &m);
void init_mfunctions(nb::module_ &m);
void init_util(nb::module_ &m);
void init_column(nb::module_ &m);
void init_batch(nb::module_ &m);
void init_genexpr(nb::module_ &m);
void init_attrconst(nb::module_ &m);
void init_attrutil(nb::module_ &m);
void init_param(nb::module_ &m, const char *doc);
void init_paramconst(nb::module_ &m);
void init_exception(nb::module_ &m);
void init_callback(nb::module_ &m);
void init_errorconst(nb::module_ &m);
void init_statusconst(nb::module_ &m);
void init_tupledict(nb::module_ &m);
void init_tuplelist(nb::module_ &m);
void init_xrv(nb::module_ &m);
void init_tavrix_class(nb::module_ &m);
void init_module_param_functions(nb::module_ &m);
void install_signatures();
void init_linexpr_type(nb::module_ &m);
void init_quadexpr_type(nb::module_ &m);
void init_expr_pickling(nb::module_ &m);
void init_quadexpr_methods(nb::module_ &m);
void init_unpicklers(nb::module_ &m);
void init_tempconstr(nb::module_ &m);
void init_linexpr_methods(nb::module_ &m);
void init_var_ops(nb::module_ &m);
void init_util(nb::module_ &m);
void init_util_index(nb::module_ &m);
void init_quicksum(nb::module_ &m);
const char *param_class_doc();
void hand_engine_paths();

namespace {

// ---- module state ----------------------------------------------------------------
// One per process: the module once it is ready (or while it initialises) and
// the interpreter that first created it.
PyObject *g_module = nullptr;
int64_t g_interp = -1;
bool g_nanobind_ready = false;

// Binds `import name` (or `from mod import name`) in the module namespace.
void bind_import(nb::module_ &m, const char *name) { m.attr(name) = nb::module_::import_(name); }

// ---- include order -------------------------------------------------------------------
// Each step is one source file of the include order; the number is its place.
// A file whose classes live elsewhere gets its step by adding a row here at
// its number (the expression types at 0, tempconstr at 8, linexpr/quadexpr at
// 9 and 10, multidict at 23, attrutil at 25, tupledict and tuplelist at 32
// and 33, the pickle reconstructors at 36).
struct Step {
  int order;
  const char *file;
  void (*run)(nb::module_ &);
};

void step_extern(nb::module_ &m) { init_extern(m); }  // binds os first
void step_model(nb::module_ &m) {
  for (const char *n : {"types", "gc", "itertools", "re", "dis", "numbers"}) bind_import(m, n);
  // The text-stream class: a top-level module StringIO first, else io.
  nb::object cls;
  PyObject *mod = PyImport_ImportModule("StringIO");
  if (mod) {
    PyObject *c = PyObject_GetAttrString(mod, "StringIO");
    Py_DECREF(mod);
    if (c) cls = nb::steal(c);
    else if (!PyErr_ExceptionMatches(PyExc_AttributeError)) raise_pending();
    else {
      // `from StringIO import StringIO` reports a missing name as ImportError.
      PyErr_Clear();
    }
  } else if (PyErr_ExceptionMatches(PyExc_ImportError)) {
    PyErr_Clear();
  } else {
    raise_pending();
  }
  if (!cls.is_valid()) cls = nb::module_::import_("io").attr("StringIO");
  m.attr("XRVStringIO") = cls;
  init_model(m);
}
void step_batch(nb::module_ &m) {
  bind_import(m, "sys");
  init_batch(m);
}
void step_param(nb::module_ &m) { init_param(m, param_class_doc()); }
void step_tupledict(nb::module_ &m) {
  bind_import(m, "warnings");
  init_tupledict(m);
}
void step_tuplelist(nb::module_ &m) {
  bind_import(m, "operator");
  init_tuplelist(m);
}
void step_tavrix(nb::module_ &m) {
  for (const char *n : {"fnmatch", "glob", "inspect", "sys", "logging", "atexit", "warnings"})
    bind_import(m, n);
  m.attr("Iterable") = nb::module_::import_("collections.abc").attr("Iterable");
  init_tavrix_class(m);
}
void step_linexpr(nb::module_ &m) {
  bind_import(m, "math");
  init_linexpr_methods(m);
  init_var_ops(m);
}
void step_util(nb::module_ &m) {
  init_util(m);
  init_util_index(m);
}
void step_quadexpr(nb::module_ &m) {
  bind_import(m, "math");
  init_quadexpr_methods(m);
}
// The two extension types, LinExpr then QuadExpr, with their pickling pair.
void step_expr_types(nb::module_ &m) {
  init_linexpr_type(m);
  init_quadexpr_type(m);
  init_expr_pickling(m);
}

const Step kSteps[] = {
    {0, "linexpr", step_expr_types},
    {1, "extern", step_extern},
    {2, "env", init_env},
    {3, "var", init_var},
    {4, "constr", init_constr},
    {5, "sos", init_sos},
    {6, "qconstr", init_qconstr},
    {7, "genconstr", init_genconstr},
    {8, "tempconstr", init_tempconstr},
    {9, "linexpr", step_linexpr},
    {10, "quadexpr", step_quadexpr},
    {11, "mvar", init_mvar},
    {12, "mlinexpr", init_mlinexpr},
    {13, "mquadexpr", init_mquadexpr},
    {14, "mconstr", init_mconstr},
    {15, "mqconstr", init_mqconstr},
    {16, "mgenconstr", init_mgenconstr},
    {17, "mfunctions", init_mfunctions},
    {18, "util", step_util},
    {19, "column", init_column},
    {20, "model", step_model},
    {21, "batch", step_batch},
    {22, "genexpr", init_genexpr},
    {23, "multidict", init_multidict},
    {24, "attrconst", init_attrconst},
    {25, "attrutil", init_attrutil},
    {26, "param", step_param},
    {27, "paramconst", init_paramconst},
    {28, "exception", init_exception},
    {29, "callback", init_callback},
    {30, "errorconst", init_errorconst},
    {31, "statusconst", init_statusconst},
    {32, "tupledict", step_tupledict},
    {33, "tuplelist", step_tuplelist},
    {34, "xrv", init_xrv},
    {35, "tavrix", step_tavrix},
    {35, "tavrix", init_quicksum},
    {35, "tavrix", init_module_param_functions},
    {36, "tavrixpy", init_unpicklers},
};

// ---- interpreter version ---------------------------------------------------------------
// Warns when the running interpreter is not the one the module was built for.
// Returns -1 when the warning was turned into an exception.
int check_version() {
  char built[16];
  std::snprintf(built, sizeof built, "%d.%d", TAVRIX_BUILD_PY_MAJOR, TAVRIX_BUILD_PY_MINOR);
  const char *rt = Py_GetVersion();
  size_t n = std::strlen(built);
  bool same = std::strncmp(built, rt, n) == 0 && !(rt[n] >= '0' && rt[n] <= '9');
  if (same) return 0;
  // The runtime's short version: up to four characters, stopping before the
  // second point and before anything that is neither a digit nor a point.
  char shortv[5] = {0};
  int points = 0;
  for (int i = 0; i < 4 && rt[i]; ++i) {
    char c = rt[i];
    if (c == '.' && ++points == 2) break;
    if (!(c == '.' || (c >= '0' && c <= '9'))) break;
    shortv[i] = c;
  }
  char msg[200];
  std::snprintf(msg, sizeof msg,
                "compile time version %s of module '%.100s' does not match runtime version %s",
                built, "tavrixpy", shortv);
  return PyErr_WarnEx(PyExc_RuntimeWarning, msg, 1);
}

// ---- C-level exports ---------------------------------------------------------------------
void publish_exports(nb::module_ &m) {
  nb::dict capi;
  PyObject *cb = PyCapsule_New(reinterpret_cast<void *>(&callbackstub),
                               "int (XRVmodel *, void *, int, void *)", nullptr);
  if (!cb) raise_pending();
  capi["callbackstub"] = nb::steal(cb);
  PyObject *lg = PyCapsule_New(reinterpret_cast<void *>(&logcallbackstub), "int (char *, void *)",
                               nullptr);
  if (!lg) raise_pending();
  capi["logcallbackstub"] = nb::steal(lg);
  m.attr("__capi__") = capi;
}

const char *const kBuiltins[] = {
    "object", "property", "staticmethod", "ImportError", "super", "range", "print", "MemoryError",
    "enumerate", "DeprecationWarning", "NotImplemented", "reversed", "min", "NotImplementedError",
    "ValueError", "IndexError", "AttributeError", "AssertionError", "Ellipsis", "max",
    "RuntimeWarning", "all", "zip", "TypeError", "map", "sum", "OverflowError", "KeyError", "chr",
    "__import__", "id"};

// Adds the "init tavrixpy" entry for the failing step to the pending error.
void add_init_traceback(const char *file, int line) {
  std::string fname = std::string("tavrixpy/") + file + ".cpp";
  _PyTraceback_Add("init tavrixpy", fname.c_str(), line);
}

// ---- create and exec steps ------------------------------------------------------------
PyObject *module_create(PyObject *spec, PyModuleDef *) {
  int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (g_interp == -1) {
    g_interp = id;
  } else if (g_interp != id) {
    PyErr_SetString(PyExc_ImportError,
                    "Interpreter change detected - this module can only be loaded into one "
                    "interpreter per process.");
    return nullptr;
  }
  if (g_module) {
    Py_INCREF(g_module);
    return g_module;
  }
  PyObject *name = PyObject_GetAttrString(spec, "name");
  if (!name) return nullptr;
  PyObject *mod = PyModule_NewObject(name);
  Py_DECREF(name);
  if (!mod) return nullptr;
  PyObject *dict = PyModule_GetDict(mod);
  auto copy = [&](const char *from, const char *to, bool none_skips) -> bool {
    PyObject *v = PyObject_GetAttrString(spec, from);
    if (!v) {
      if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
      PyErr_Clear();
      return true;
    }
    int rc = (none_skips && v == Py_None) ? 0 : PyDict_SetItemString(dict, to, v);
    Py_DECREF(v);
    return rc == 0;
  };
  if (!copy("loader", "__loader__", false) || !copy("origin", "__file__", false) ||
      !copy("parent", "__package__", false) ||
      !copy("submodule_search_locations", "__path__", true)) {
    Py_DECREF(mod);
    return nullptr;
  }
  return mod;
}

int module_exec(PyObject *mod) {
  // 1. Re-initialisation.
  if (g_module) {
    if (g_module == mod) return 0;
    PyErr_SetString(PyExc_RuntimeError,
                    "Module 'tavrixpy' has already been imported. Re-initialisation is not "
                    "supported.");
    return -1;
  }
  g_module = mod;
  Py_INCREF(mod);
  auto fail = [&]() {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_ImportError, "init tavrixpy");
    Py_CLEAR(g_module);
    return -1;
  };
  // 2. Namespace and builtins.
  PyObject *builtins = PyImport_ImportModule("builtins");
  if (!builtins) return fail();
  int rc = PyObject_SetAttrString(mod, "__builtins__", builtins);
  if (rc < 0) {
    Py_DECREF(builtins);
    return fail();
  }
  // 3. Interpreter version.
  if (check_version() < 0) {
    Py_DECREF(builtins);
    return fail();
  }
  if (!g_nanobind_ready) {
    nanobind::detail::init(NB_DOMAIN_STR);
    // The module keeps its classes and functions for the life of the
    // process; what is still alive at shutdown is not a leak.
    nb::set_leak_warnings(false);
    g_nanobind_ready = true;
  }
  const char *file = "tavrixpy";
  int line = 0;
  try {
    nb::module_ m = nb::borrow<nb::module_>(mod);
    ModuleState &st = state();
    st.module = m;
    st.globals = nb::borrow<nb::dict>(PyModule_GetDict(mod));
    // 4. Constants are created by the C++ code itself; enter the module in
    // sys.modules unless an entry of that name is there.
    PyObject *modules = PyImport_GetModuleDict();
    if (!PyDict_GetItemString(modules, "tavrixpy") &&
        PyDict_SetItemString(modules, "tavrixpy", mod) < 0)
      raise_pending();
    // 5. The builtins the code uses.
    for (const char *b : kBuiltins) {
      if (!PyObject_HasAttrString(builtins, b)) {
        PyErr_Format(PyExc_NameError, "name '%U' is not defined", nb::str(b).ptr());
        raise_pending();
      }
    }
    Py_CLEAR(builtins);
    // 7. C-level exports, and what the interpreter's exit needs.
    publish_exports(m);
    prepare_interpreter_exit();
    // 8, 9. Types and the module-level code, in include order.
    install_signatures();
    for (const Step &s : kSteps) {
      file = s.file;
      line = s.order;
      s.run(m);
    }
    // 10. Last binding.
    file = "tavrixpy";
    line = 36;
    m.attr("__test__") = nb::dict();
    // 11. Where the engines loaded at run time are (never fails).
    hand_engine_paths();
  } catch (nb::python_error &e) {
    Py_XDECREF(builtins);
    e.restore();
    add_init_traceback(file, line);
    return fail();
  } catch (const std::exception &e) {
    Py_XDECREF(builtins);
    PyErr_SetString(PyExc_ImportError, e.what());
    add_init_traceback(file, line);
    return fail();
  }
  return 0;
}

PyModuleDef_Slot g_slots[] = {
    {Py_mod_create, reinterpret_cast<void *>(&module_create)},
    {Py_mod_exec, reinterpret_cast<void *>(&module_exec)},
    {0, nullptr},
};

PyModuleDef g_def = {
    PyModuleDef_HEAD_INIT, "tavrixpy", nullptr, 0, nullptr, g_slots, nullptr, nullptr, nullptr,
};

}  // namespace
}  // namespace tvx

extern "C" NB_EXPORT PyObject *PyInit_tavrixpy(void) { return PyModuleDef_Init(&tvx::g_def); }
