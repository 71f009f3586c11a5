// Introspection of the C++-bound functions and methods: `__signature__`,
// `__defaults__` and `__kwdefaults__` built from the argument names and
// default values that each binding declares (nanobind's `__nb_signature__`),
// so that `inspect.signature()` and `help()` show the signatures the module
// documents.  Annotations are left out: the bindings take plain objects.
#include "core.h"

#include <string>
#include <vector>

namespace tvx {

namespace {

// One parameter as read from the signature text. A default is held in one of two forms,
// default_index or literal, never both; with -1 and an empty literal the parameter has none.
struct ParsedArg {
  std::string name;
  int kind;              // inspect.Parameter kinds: 0 pos-only ... 4 var-keyword
  int default_index;     // index into the defaults tuple, or -1
  std::string literal;   // a default written out in the signature text
};

// Splits the text between the outer parentheses at top-level commas.
std::vector<std::string> split_args(const std::string &s) {
  std::vector<std::string> out;
  int depth = 0;
  std::string cur;
  for (char c : s) {
    // One depth counter serves all three bracket kinds, so commas inside annotations do not split:
    // "a: dict[str, int], b" gives "a: dict[str, int]" and "b".
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  // Empty text yields no piece at all, so a function without parameters gives an empty list.
  if (!cur.empty()) out.push_back(cur);
  for (auto &a : out) {
    // A piece of blanks only becomes an empty string, which parse() skips.
    size_t b = a.find_first_not_of(' ');
    size_t e = a.find_last_not_of(' ');
    a = (b == std::string::npos) ? std::string() : a.substr(b, e - b + 1);
  }
  return out;
}

// AttributeError makes the property look absent, so hasattr() and getattr() with a default treat
// it as a missing attribute instead of failing.
[[noreturn]] void no_signature() { raise_py(PyExc_AttributeError, "__signature__"); }

// Parses the one overload of a function; raises AttributeError when there is
// none or several, or when the text has an unexpected form.
std::vector<ParsedArg> parse(nb::handle func, nb::object *defaults) {
  PyObject *raw = PyObject_GetAttrString(func.ptr(), "__nb_signature__");
  if (!raw) {
    // The lookup's own error is dropped so that the caller sees the one AttributeError for every
    // unusable signature.
    PyErr_Clear();
    no_signature();
  }
  nb::object sigs = nb::steal(raw);
  if (!PyTuple_Check(sigs.ptr()) || PyTuple_GET_SIZE(sigs.ptr()) != 1) no_signature();
  nb::object entry = nb::borrow(PyTuple_GET_ITEM(sigs.ptr(), 0));
  // Of the overload's entry, item 0 is the signature text and item 2 the tuple of default values;
  // item 1, the docstring, is read by declared_doc().
  std::string text = nb::cast<std::string>(entry[0]);
  *defaults = entry[2];
  size_t open = text.find('(');
  if (open == std::string::npos) no_signature();
  int depth = 0;
  size_t close = std::string::npos;
  // Finds the parenthesis that matches the first one, not merely the next. In "def f(a, b=\0)"
  // open is 5 and close is 13, which leaves the seven characters "a, b=\0" to split.
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(' || text[i] == '[' || text[i] == '{') ++depth;
    if (text[i] == ')' || text[i] == ']' || text[i] == '}') {
      if (--depth == 0) {
        close = i;
        break;
      }
    }
  }
  if (close == std::string::npos) no_signature();
  std::vector<ParsedArg> args;
  bool kwonly = false;
  for (const std::string &a : split_args(text.substr(open + 1, close - open - 1))) {
    if (a.empty()) continue;
    if (a == "/") {
      // The slash comes after the parameters it governs, so those already collected are changed to
      // positional-only.
      for (auto &p : args) p.kind = 0;
      continue;
    }
    if (a == "*") {
      kwonly = true;
      continue;
    }
    // Kind 1 (positional or keyword) holds until a star has been seen, kind 3 (keyword-only) after
    // it.
    ParsedArg p{"", kwonly ? 3 : 1, -1, ""};
    size_t start = 0;
    // Tested before the single star, which would match this prefix too.
    if (a.rfind("**", 0) == 0) {
      p.kind = 4;
      start = 2;
    } else if (a[0] == '*') {
      p.kind = 2;
      start = 1;
      // Named parameters after *args can be passed by keyword only, just as after a bare star.
      kwonly = true;
    }
    size_t end = a.find_first_of(":= |", start);
    p.name = a.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!p.name.empty() && p.name.back() == ' ') p.name.pop_back();
    if (end != std::string::npos) {
      size_t eq = a.find('=', end);
      if (eq != std::string::npos) {
        std::string d = a.substr(eq + 1);
        size_t b = d.find_first_not_of(' ');
        d = b == std::string::npos ? std::string() : d.substr(b);
        // A backslash and a number refer to the defaults tuple: "b: int = \1" gives index 1. Other
        // text, as in "b=5", is kept as a literal.
        if (d.size() > 1 && d[0] == '\\')
          p.default_index = std::stoi(d.substr(1));
        else
          p.literal = d;
      }
    }
    args.push_back(p);
  }
  return args;
}

bool has_default(const ParsedArg &a) { return a.default_index >= 0 || !a.literal.empty(); }

nb::object default_value(const nb::object &defaults, const ParsedArg &a) {
  // literal_eval accepts plain Python literals and runs no code; an expression of another kind
  // raises.
  if (!a.literal.empty())
    return nb::module_::import_("ast").attr("literal_eval")(nb::str(a.literal.c_str()));
  int idx = a.default_index;
  // An index that the tuple does not cover is reported as a missing signature, not read out of
  // range.
  if (idx < 0 || defaults.is_none() || idx >= (int)nb::len(defaults)) no_signature();
  return defaults[idx];
}

// Turns the parsed arguments into an inspect.Signature. With drop_first the first parameter is
// left out, as Python does for self on a bound method.
nb::object signature_of(nb::handle func, bool drop_first) {
  nb::object defaults;
  std::vector<ParsedArg> args = parse(func, &defaults);
  nb::object inspect = nb::module_::import_("inspect");
  nb::object Parameter = inspect.attr("Parameter");
  // The marker inspect uses for "no default". None cannot stand for it, being a valid default
  // itself.
  nb::object empty = Parameter.attr("empty");
  nb::list params;
  for (size_t i = drop_first ? 1 : 0; i < args.size(); ++i) {
    const ParsedArg &a = args[i];
    nb::object def = has_default(a) ? default_value(defaults, a) : empty;
    params.append(Parameter(nb::str(a.name.c_str()), nb::int_(a.kind), nb::arg("default") = def));
  }
  return inspect.attr("Signature")(params);
}

// Follows Python's rule for __defaults__: only parameters that can be passed by position count,
// and None stands for no defaults. f(a, b=1, *, c=2) gives (1,).
nb::object defaults_of(nb::handle func) {
  nb::object defaults;
  std::vector<ParsedArg> args = parse(func, &defaults);
  nb::list out;
  for (const ParsedArg &a : args)
    if ((a.kind == 0 || a.kind == 1) && has_default(a)) out.append(default_value(defaults, a));
  if (nb::len(out) == 0) return nb::none();
  return nb::tuple(out);
}

// The keyword-only counterpart of defaults_of(): f(a, b=1, *, c=2) gives {"c": 2}.
nb::object kwdefaults_of(nb::handle func) {
  nb::object defaults;
  std::vector<ParsedArg> args = parse(func, &defaults);
  nb::dict out;
  for (const ParsedArg &a : args)
    if (a.kind == 3 && has_default(a)) out[a.name.c_str()] = default_value(defaults, a);
  if (nb::len(out) == 0) return nb::none();
  return out;
}

// `__doc__` of a binding is the docstring it was given, or None: nanobind
// would otherwise make one up from the signature.  Its function types answer
// `__doc__` in their attribute lookup, so the lookup is wrapped.
getattrofunc g_func_getattro = nullptr, g_meth_getattro = nullptr, g_bound_getattro = nullptr;

// Returns a new reference, or nullptr. After nullptr the caller must check PyErr_Occurred() to
// tell a failed lookup from a function with several overloads.
PyObject *declared_doc(PyObject *func) {
  PyObject *sigs = PyObject_GetAttrString(func, "__nb_signature__");
  if (!sigs) return nullptr;
  PyObject *result = nullptr;
  if (PyTuple_Check(sigs) && PyTuple_GET_SIZE(sigs) == 1) {
    PyObject *entry = PyTuple_GET_ITEM(sigs, 0);
    if (PyTuple_Check(entry) && PyTuple_GET_SIZE(entry) >= 2) {
      result = PyTuple_GET_ITEM(entry, 1);
      // The item is only borrowed from the tuple, so it needs its own reference before sigs is
      // released.
      Py_INCREF(result);
    }
  }
  Py_DECREF(sigs);
  return result;  // nullptr without error: several overloads, keep nanobind's text
}

bool is_doc(PyObject *name) {
  return PyUnicode_Check(name) && PyUnicode_CompareWithASCIIString(name, "__doc__") == 0;
}

// The lookup of __nb_signature__ in declared_doc() comes back through this slot, but under another
// name, so it goes straight to the saved one and does not recurse.
PyObject *func_getattro(PyObject *self, PyObject *name) {
  if (is_doc(name)) {
    if (PyObject *d = declared_doc(self)) return d;
    if (PyErr_Occurred()) return nullptr;
  }
  return g_func_getattro(self, name);
}

// Separate from func_getattro because a slot receives only the object and the name, and each type
// has its own saved lookup.
PyObject *meth_getattro(PyObject *self, PyObject *name) {
  if (is_doc(name)) {
    if (PyObject *d = declared_doc(self)) return d;
    if (PyErr_Occurred()) return nullptr;
  }
  return g_meth_getattro(self, name);
}

PyObject *bound_getattro(PyObject *self, PyObject *name) {
  if (is_doc(name)) {
    PyObject *func = PyObject_GetAttrString(self, "__func__");
    if (!func) return nullptr;
    // The underlying function answers through its own wrapped lookup, so a bound method shows the
    // same docstring. A failure is passed on as nullptr with the error set.
    PyObject *d = PyObject_GetAttr(func, name);
    Py_DECREF(func);
    return d;
  }
  return g_bound_getattro(self, name);
}

void wrap_getattro(nb::handle type, getattrofunc *saved, getattrofunc replacement) {
  auto *tp = reinterpret_cast<PyTypeObject *>(type.ptr());
  // Wrapping twice would save the replacement as the original, and the lookup would then call
  // itself without end.
  if (tp->tp_getattro == replacement) return;
  *saved = tp->tp_getattro;
  tp->tp_getattro = replacement;
  // Required after changing a slot directly, since Python caches attribute lookups per type.
  PyType_Modified(tp);
}

// Calls Python's property with a getter alone, so the attribute cannot be assigned on instances.
void set_property(nb::handle type, const char *name, nb::object getter) {
  nb::object prop = nb::borrow(reinterpret_cast<PyObject *>(&PyProperty_Type))(getter);
  if (PyObject_SetAttrString(type.ptr(), name, prop.ptr()) < 0) raise_pending();
}

}  // namespace

void install_signatures() {
  static bool done = false;
  if (done) return;
  // These samples exist only to reach nanobind's function, method and bound-method types through
  // Py_TYPE. The integer is just something to bind the method to.
  nb::object plain = nb::cpp_function([](nb::handle) {});
  nb::object meth = nb::cpp_function([](nb::handle) {}, nb::is_method());
  nb::object bound = meth.attr("__get__")(nb::int_(0));
  nb::handle tfunc = reinterpret_cast<PyObject *>(Py_TYPE(plain.ptr()));
  nb::handle tmeth = reinterpret_cast<PyObject *>(Py_TYPE(meth.ptr()));
  nb::handle tbound = reinterpret_cast<PyObject *>(Py_TYPE(bound.ptr()));
  for (nb::handle t : {tfunc, tmeth}) {
    set_property(t, "__signature__",
                 nb::cpp_function([](nb::handle f) { return signature_of(f, false); }));
    set_property(t, "__defaults__", nb::cpp_function([](nb::handle f) { return defaults_of(f); }));
    set_property(t, "__kwdefaults__",
                 nb::cpp_function([](nb::handle f) { return kwdefaults_of(f); }));
  }
  // The bound type forwards to its function and drops the first parameter.
  set_property(tbound, "__signature__", nb::cpp_function([](nb::handle b) {
                 return signature_of(nb::borrow(b).attr("__func__"), true);
               }));
  wrap_getattro(tfunc, &g_func_getattro, &func_getattro);
  wrap_getattro(tmeth, &g_meth_getattro, &meth_getattro);
  wrap_getattro(tbound, &g_bound_getattro, &bound_getattro);
  // Set last, so a run that threw can be repeated: properties are set anew and lookups already
  // wrapped are skipped.
  done = true;
}

}  // namespace tvx
