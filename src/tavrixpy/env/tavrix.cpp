// The module-state class `tavrix` (default environment, exit hook, model
// files) and the module-level functions that act on the default environment.
#include "env/env.h"
#include "env/param_help.h"

namespace tvx {

namespace {

// Looked up by name on each call, so the functions below can be compiled and registered before the
// class is bound.
nb::object cls_tavrix() { return global("tavrix"); }

// An absent variable allows the default environment. Otherwise the stripped text must convert to 0
// or 1: " 1 " gives true and "0" gives false, while "2", "yes" and an empty value raise the error
// at the end.
bool allow_defaultenv() {
  nb::object varname = global("ALLOW_DEFAULTENV_VAR");
  nb::object environ = nb::module_::import_("os").attr("environ");
  if (!nb::cast<bool>(environ.attr("__contains__")(varname))) return true;
  nb::object raw = environ[varname];
  PyObject *v = PyNumber_Long(raw.attr("strip")().ptr());
  if (!v) {
    // A ValueError means that the text is not a number and leads to the message below; any other
    // error is passed on unchanged.
    if (!PyErr_ExceptionMatches(PyExc_ValueError)) raise_pending();
    PyErr_Clear();
  } else {
    long iv = PyLong_AsLong(v);
    Py_DECREF(v);
    if (iv == 0 || iv == 1) return iv == 1;
  }
  raise_tavrix(0, nb::str("Tried to start the default environment, but TAVRIXPY_ALLOW_DEFAULTENV is "
                          "set to an invalid value '") +
                      nb::str(raw) + nb::str("'. It must be either 0 or 1."));
}

// Returns the stored environment if there is one, whatever create says. With create false and
// nothing stored the answer is None, and the permission variable is not consulted. It is read just
// before a new environment is made, so changing it later does not affect one that already exists.
nb::object getdefaultenv(nb::handle cls, nb::object create) {
  nb::object d = cls.attr("_defaultenv");
  if (!d.is_none()) return d;
  if (!PyObject_IsTrue(create.ptr())) return nb::none();
  if (!nb::cast<bool>(cls.attr("_allow_defaultenv")()))
    raise_tavrix(0, "Tried to start the default environment, but TAVRIXPY_ALLOW_DEFAULTENV=0 is set");
  // After tavrix.interactive() the new environment logs to tavrix.log; before it the file name is
  // empty. The flag is read at creation, so setting it later leaves an existing default
  // environment as it was.
  bool interactive = PyObject_IsTrue(cls.attr("_tavrix__interactive").ptr());
  nb::object env = state().Env(na("logfilename") = interactive ? "tavrix.log" : "",
                               na("isDefault") = true);
  // Stored after the constructor has succeeded, so a failed start leaves None behind and the next
  // call tries again.
  cls.attr("_defaultenv") = env;
  return env;
}

// Searches the names of the main script and returns (name, model) pairs, sorted by name as
// inspect.getmembers gives them. A model bound to two names appears twice, and one held just in a
// list or in a function's local variable is not found. Models whose _cmodel is None are left out.
nb::list getmodels(nb::handle) {
  nb::object main = nb::module_::import_("sys").attr("modules")["__main__"];
  nb::object members = nb::module_::import_("inspect").attr("getmembers")(main);
  nb::object Model = global("Model");
  nb::list out;
  for (nb::handle pair : members) {
    nb::object value = nb::borrow(pair)[1];
    if (isinstance_of(value, Model) && !value.attr("_cmodel").is_none()) out.append(pair);
  }
  return out;
}

// Does nothing when no default environment is stored, so repeated calls are harmless. The
// reference is cleared after close() returns; if close() raises, the environment stays stored.
void dispose_default(nb::handle cls) {
  nb::object d = cls.attr("_defaultenv");
  if (d.is_none()) return;
  d.attr("close")();
  cls.attr("_defaultenv") = nb::none();
}

// Runs at interpreter exit. The flag is set first, so that code reached from the close can already
// see that the program is ending.
void cleanup() {
  nb::object cls = cls_tavrix();
  cls.attr("_exiting") = true;
  cls.attr("disposeDefaultEnv")();
}

// Settles the file name first, then the environment, then calls the library. A pattern without a
// match therefore fails before a default environment is started.
nb::object read_model(nb::handle cls, nb::object modelname, nb::object env) {
  modelname = file_name_arg(modelname, "read()");
  if (has_wildcard(modelname)) {
    nb::list matches = nb::borrow<nb::list>(nb::module_::import_("glob").attr("glob")(modelname));
    if (nb::len(matches) == 0) {
      // The name may be bytes at this point, and fsdecode turns it into text that can be joined
      // into the message.
      nb::str name = nb::borrow<nb::str>(nb::module_::import_("os").attr("fsdecode")(modelname));
      nb::print(nb::str("No file matching '") + name + nb::str("' found"));
      raise_tavrix(0, "Unable to read model");
    }
    // Takes the first entry in the order glob returns, which is not sorted; with several matching
    // files the choice can depend on the file system.
    modelname = matches[0];
  }
  if (env.is_none()) env = cls.attr("_getdefaultenv")();
  nb::object cenv = env.attr("_cenv");
  // Checked before env_ptr, which raises for anything that is not a capsule, so that the user is
  // told that the environment was freed.
  if (cenv.is_none()) raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Environment has already been freed");
  XRVenv *e = env_ptr(cenv);
  // The bytes object owns the characters behind c_str(), so it has to outlive the library call
  // below.
  nb::bytes b = to_bytes(modelname);
  XRVmodel *model = nullptr;
  int rc = XRVreadmodel(e, b.c_str(), &model);
  // The text is taken from the environment right after the failing call, before another call on it
  // can replace the message.
  if (rc) raise_tavrix(0, env_errormsg(e));
  if (!model) return nb::none();
  // The constructor gets both the wrapped pointer and the environment object, so the new Model is
  // tied to the environment that read it.
  return global("Model")(na("cmodel") = wrap_ptr(model), na("env") = env);
}

// Prints one line for each pair from _getmodels, such as "m : " followed by the model's own text
// form. The deprecation warning comes first, so a filter that turns warnings into errors stops the
// call before anything is printed.
void models_list(nb::handle cls) {
  nb::module_::import_("warnings").attr("warn")("The models() function is deprecated",
                                                 nb::handle(PyExc_DeprecationWarning));
  nb::list ms = nb::borrow<nb::list>(cls.attr("_getmodels")());
  if (nb::len(ms) == 0) {
    nb::print("No models currently loaded");
    return;
  }
  nb::print("Currently loaded models:");
  for (nb::handle pair : ms) {
    nb::object p = nb::borrow(pair);
    nb::print(nb::str(p[0]) + nb::str(" : ") + nb::str(p[1]));
  }
}

// ---- module functions -------------------------------------------------------------------
const char *kHelpText =
    "\n"
    "  Tavrix shell.  Available top-level commands are:\n"
    "    read(): Read a model from a file (e.g., m = read(\"junk.mps\")\n"
    "            typically followed by m.optimize())\n"
    "    models(): Provide a list of the currently loaded models.\n"
    "    setParam(): Change a parameter setting (e.g., setParam(\"NodeLimit\", 10)).\n"
    "    readParams(): Read parameter settings from a file.\n"
    "    resetParams(): Reset parameters to their default values.\n"
    "    paramHelp(): Get help on a parameter (e.g., paramHelp(\"NodeLimit\")).\n"
    "    writeParams(): Write current parameter settings to a file.\n"
    "    system(): Perform a shell command (e.g., system(\"ls\")).\n"
    "\n"
    "  Additional help on each of these commands may be obtained by typing\n"
    "  \"help(command)\" (e.g., help(setParam)).\n"
    "\n"
    "  Additional commands are also available for the basic objects that are\n"
    "  created and manipulated within the Tavrix optimizer.  More help on these\n"
    "  commands can be obtained by typing:\n"
    "    help(Model)     : the Tavrix model object\n"
    "    help(Var)       : the Tavrix variable object\n"
    "    help(Constr)    : the Tavrix constraint object\n"
    "    help(Batch)     : the Tavrix batch object\n"
    "    help(XRV.attr)  : Tavrix attributes\n"
    "    help(XRV.param) : Tavrix parameters\n"
    "  ";

// The module functions reach their environment through here. The create argument keeps its default
// of true, so the first such call may start the default environment, or raise if that is not
// allowed.
nb::object defenv() { return cls_tavrix().attr("_getdefaultenv")(); }

// Without an argument the shell's command list is printed, otherwise the object's __doc__. An
// object whose __doc__ is None prints the word "None".
void fn_help(nb::object argument) {
  if (argument.is_none()) {
    nb::print(kHelpText);
    return;
  }
  nb::print(nb::str(argument.attr("__doc__")));
}

// The number of matching names decides what is shown. "NodeLimit" matches one parameter and prints
// its help, a pattern with two or more matches prints their names, and no match raises an error.
// None shows the help of ParamConstClass instead, though the default environment is obtained
// before that test.
void fn_paramhelp(nb::object paramname) {
  nb::object env = defenv();
  nb::list names = nb::borrow<nb::list>(env.attr("_paramlist")(paramname));
  if (paramname.is_none()) {
    global("help")(global("ParamConstClass"));
    return;
  }
  if (nb::len(names) >= 2) {
    nb::print(nb::str("Matching parameters: ") + nb::str(names));
    return;
  }
  if (nb::len(names) == 1) {
    nb::object n = names[0];
    if (PyUnicode_Check(n.ptr())) {
      // The lookup uses the name as the environment lists it, not as the user typed it, because
      // tavrix_param_help compares letter case. The UTF-8 pointer belongs to n, which stays alive
      // through the call.
      std::string text = tavrix_param_help(env_ptr(env.attr("_cenv")), PyUnicode_AsUTF8(n.ptr()));
      // An empty text means that the library has no description, and control falls through to the
      // same error as for an unknown name.
      if (!text.empty()) {
        nb::print(text.c_str());
        return;
      }
    }
  }
  raise_tavrix(0, nb::str("No help found for parameter ") + nb::str(paramname));
}

// The command's exit status is dropped; a caller who needs it has to use os.system() directly.
void fn_system(nb::object command) {
  nb::module_::import_("warnings").attr("warn")("tavrixpy.system() is deprecated, use os.system() instead",
                                                 nb::handle(PyExc_DeprecationWarning));
  nb::module_::import_("os").attr("system")(command);
}

}  // namespace

// Builds the class and its starting state, then the module functions that forward to it. No
// environment is created here: that waits for the first call that needs one.
void init_tavrix_class(nb::module_ &m) {
  bind("ALLOW_DEFAULTENV_VAR", nb::str("TAVRIXPY_ALLOW_DEFAULTENV"));
  nb::object cls = make_class("tavrix", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), nullptr);
  // This is the form Python gives to the private name __interactive inside a class called tavrix,
  // and getdefaultenv reads it under the same spelling.
  cls.attr("_tavrix__interactive") = false;
  cls.attr("_defaultenv") = nb::none();
  cls.attr("_exiting") = false;
  class_method(cls, "interactive", [](nb::handle c) { c.attr("_tavrix__interactive") = true; });
  static_method(cls, "_allow_defaultenv", &allow_defaultenv);
  class_method(cls, "_getdefaultenv", &getdefaultenv, na("cls"), na("create") = true);
  class_method(cls, "_getmodels", &getmodels);
  nb::object cleanup_fn = nb::cpp_function(&cleanup, nb::name("_cleanup"));
  // atexit.register returns the function it was given, so _cleanup holds the registered hook
  // itself and can be passed to atexit.unregister. Exit hooks run before the interpreter is taken
  // down, so cleanup can still call Python methods.
  cls.attr("_cleanup") = nb::module_::import_("atexit").attr("register")(cleanup_fn);
  class_method(cls, "version", [](nb::handle) {
    int a = 0, b = 0, c = 0;
    XRVversion(&a, &b, &c);
    return nb::make_tuple(a, b, c);
  });
  // The library answers with a C string; it is wrapped as bytes and converted so that callers get
  // ordinary text.
  class_method(cls, "platform", [](nb::handle) { return from_bytes(nb::bytes(XRVplatform())); });
  class_method(cls, "_iscontainer", [](nb::handle) { return XRVisContainer(); });
  class_method(cls, "read", &read_model, na("cls"), na("modelname"), na("env") = nb::none());
  class_method(cls, "models", &models_list);
  class_method(cls, "disposeDefaultEnv", &dispose_default);
  // The class is kept both in the C++ state and under its module name; cls_tavrix uses the latter.
  state().tavrix = cls;
  bind("tavrix", cls);

  m.def("help", &fn_help, na("argument") = nb::none());
  m.def("paramHelp", &fn_paramhelp, na("paramname") = nb::none(),
        "ROUTINE:\n  paramHelp(paramname)\n\nPURPOSE:\n  Obtain help on a parameter.\n\n"
        "ARGUMENTS:\n  paramname (string): Name of the parameter; the '*' and '?' wildcards\n"
        "    are accepted.  Without an argument, the list of all parameters is shown.\n\n"
        "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  paramHelp(\"NodeLimit\")\n  paramHelp(\"*Cuts\")\n");
  m.def("system", &fn_system, na("command"),
        "ROUTINE:\n  system(command)\n\nPURPOSE:\n  Run a shell command (deprecated).\n\n"
        "ARGUMENTS:\n  command (string): The command to run.\n\nRETURN VALUE:\n  None.\n\n"
        "EXAMPLE:\n  system(\"ls\")\n\nNOTES:\n  Deprecated: use os.system() instead.\n");
  // Forwards to the class method, so read() and tavrix.read() share one implementation and the
  // same handling of wildcards and of env=None.
  m.def("read", [](nb::object filename, nb::object env) { return cls_tavrix().attr("read")(filename, env); },
        na("filename"), na("env") = nb::none(),
        "ROUTINE:\n  read(filename, env=None)\n\nPURPOSE:\n  Read a model from a file.\n\n"
        "ARGUMENTS:\n  filename (string): Name of the model file (MPS or LP, optionally\n"
        "    gzipped); a name with '*' or '?' reads the first matching file.\n"
        "  env (Env, optional): Environment for the new model (default: the default\n"
        "    environment).\n\n"
        "RETURN VALUE:\n  A Model object.\n\nEXAMPLE:\n  m = read(\"afiro.mps\")\n  m.optimize()\n");
  m.def("models", []() { cls_tavrix().attr("models")(); },
        "ROUTINE:\n  models()\n\nPURPOSE:\n  List the models currently loaded (deprecated).\n\n"
        "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  None.\n\nEXAMPLE:\n  models()\n\n"
        "NOTES:\n  Lists the models bound to names of the main script.\n");
  // A model or other object that still uses the default environment is not looked for here; the
  // call goes straight to the class method, which closes the environment.
  m.def("disposeDefaultEnv", []() { cls_tavrix().attr("disposeDefaultEnv")(); },
        "ROUTINE:\n  disposeDefaultEnv()\n\nPURPOSE:\n  Dispose of the default environment.\n\n"
        "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  None.\n\nEXAMPLE:\n  disposeDefaultEnv()\n\n"
        "NOTES:\n  A later call that needs the default environment creates a new one.\n");
}

// Each function asks for the default environment when it is called, not when it is registered, so
// importing the module does not start one. After disposeDefaultEnv() the next call works on a new
// environment.
void init_module_param_functions(nb::module_ &m) {
  m.def("getParamInfo", [](nb::object paramname) {
    // The record is None for an unknown name, which becomes an error here, whereas ParamClass
    // turns the same answer into an AttributeError. The first six items are copied into a plain
    // tuple.
    nb::object rec = defenv().attr("_getParamInfo")(paramname);
    if (rec.is_none()) raise_tavrix(0, nb::str("Unknown parameter '{}'").attr("format")(paramname));
    return nb::make_tuple(rec[0], rec[1], rec[2], rec[3], rec[4], rec[5]);
  }, na("paramname"),
        "ROUTINE:\n  getParamInfo(paramname)\n\nPURPOSE:\n  Retrieve information about a parameter of the default environment.\n\n"
        "ARGUMENTS:\n  paramname (string): Name of the parameter.\n\n"
        "RETURN VALUE:\n  A tuple (name, type, value, minimum, maximum, default).\n\n"
        "EXAMPLE:\n  (name, type, curr, min, max, default) = getParamInfo(\"TimeLimit\")\n");
  // Name matching and the conversion of the value are left to the environment's own setParam, so
  // wildcards and "default" are not treated here.
  m.def("setParam", [](nb::object paramname, nb::object newvalue) {
    defenv().attr("setParam")(paramname, newvalue);
  }, na("paramname"), na("newvalue"),
        "ROUTINE:\n  setParam(paramname, newvalue)\n\nPURPOSE:\n  Set a parameter of the default environment (and of the models of\n"
        "  the main script).\n\n"
        "ARGUMENTS:\n  paramname (string): Name of the parameter; the '*' and '?' wildcards\n"
        "    are accepted when they match exactly one parameter.\n"
        "  newvalue: The new value, or \"default\" to restore the default.\n\n"
        "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  setParam(\"NodeLimit\", 10)\n  setParam(\"Heu*\", 0.5)\n");
  m.def("resetParams", []() { defenv().attr("resetParams")(); },
        "ROUTINE:\n  resetParams()\n\nPURPOSE:\n  Reset all parameters of the default environment (and of the models of\n"
        "  the main script) to their default values.\n\n"
        "ARGUMENTS:\n  None.\n\nRETURN VALUE:\n  None.\n\nEXAMPLE:\n  resetParams()\n");
  m.def("readParams", [](nb::object filename) { defenv().attr("readParams")(filename); }, na("filename"),
        "ROUTINE:\n  readParams(filename)\n\nPURPOSE:\n  Read parameter settings from a file into the default environment.\n\n"
        "ARGUMENTS:\n  filename (string): Name of the parameter file.\n\n"
        "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  readParams(\"params.prm\")\n\n"
        "NOTES:\n  Existing models keep their parameter values.\n");
  // As with readParams, the file name is passed on untouched, and the environment's method deals
  // with its type and with failures to open it.
  m.def("writeParams", [](nb::object filename) { defenv().attr("writeParams")(filename); }, na("filename"),
        "ROUTINE:\n  writeParams(filename)\n\nPURPOSE:\n  Write the non-default parameter settings of the default environment to\n"
        "  a file.\n\n"
        "ARGUMENTS:\n  filename (string): Name of the parameter file.\n\n"
        "RETURN VALUE:\n  None.\n\nEXAMPLE:\n  writeParams(\"params.prm\")\n");
}

}  // namespace tvx
