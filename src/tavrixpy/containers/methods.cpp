// Binding of the containers' methods as plain method descriptors, and the
// binding of fast-call arguments to named parameters.
#include "containers/impl.h"

namespace tvx::cont {

namespace {

// Every PyMethodDef lives as long as the process: descriptors point into it.
PyMethodDef *new_def(const char *name, PyCFunction fn, int flags, const char *doc) {
  // The definition keeps the name and doc pointers as given and is not freed, so callers must pass
  // text that lives as long as the process too, such as string literals.
  return new PyMethodDef{name, fn, flags, doc};
}

}  // namespace

void def_method(nb::handle cls, const char *name, PyCFunction fn, int flags, const char *doc) {
  nb::object descr = steal_or_raise(
      PyDescr_NewMethod(reinterpret_cast<PyTypeObject *>(cls.ptr()), new_def(name, fn, flags, doc)));
  // Setting the attribute on the type, rather than writing into its dictionary, also refreshes the
  // matching type slot: defining "__setitem__" this way makes x[k] = v reach it.
  if (PyObject_SetAttrString(cls.ptr(), name, descr.ptr()) < 0) raise_pending();
}

void def_static(nb::handle cls, const char *name, PyCFunction fn, int flags, const char *doc) {
  // Bound to the class, so that its qualified name is the class's.
  nb::object fnobj = steal_or_raise(PyCFunction_NewEx(new_def(name, fn, flags, doc), cls.ptr(), nullptr));
  nb::object sm = steal_or_raise(PyStaticMethod_New(fnobj.ptr()));
  if (PyObject_SetAttrString(cls.ptr(), name, sm.ptr()) < 0) raise_pending();
}

void def_function(const char *name, PyCFunction fn, int flags, const char *doc) {
  nb::object fnobj = steal_or_raise(PyCFunction_NewEx(new_def(name, fn, flags, doc), nullptr, nb::str("tavrixpy").ptr()));
  bind(name, fnobj);
}

nb::object args_tuple(PyObject *const *args, Py_ssize_t n) {
  nb::object t = steal_or_raise(PyTuple_New(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    // PyTuple_SET_ITEM takes over a reference while the call's arguments are borrowed, hence the
    // increment.
    Py_INCREF(args[i]);
    PyTuple_SET_ITEM(t.ptr(), i, args[i]);
  }
  return t;
}

nb::dict kwargs_dict(PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
  nb::dict kw;
  if (!kwnames) return kw;
  // Keyword values follow the positional ones in `args`: with nargs = 2 and the names (x, y), x is
  // args[2] and y is args[3].
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(kwnames); ++i)
    if (PyDict_SetItem(kw.ptr(), PyTuple_GET_ITEM(kwnames, i), args[nargs + i]) < 0) raise_pending();
  return kw;
}

void bind_args(const Params &p, PyObject *const *args, size_t nargsf, PyObject *kwnames, PyObject **out) {
  const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  // A method with one required parameter that is called with two has nargs = 2 > 1 and reports
  // "takes 2 positional arguments but 3 were given".
  if (nargs > p.count) {
    // Counted with the instance, as the interpreter counts them.
    if (p.required == p.count)
      PyErr_Format(PyExc_TypeError, "%s() takes %d positional argument%s but %zd were given", p.qualname,
                   p.count + 1, p.count ? "s" : "", nargs + 1);
    else
      PyErr_Format(PyExc_TypeError, "%s() takes from %d to %d positional arguments but %zd were given",
                   p.qualname, p.required + 1, p.count + 1, nargs + 1);
    raise_pending();
  }
  // `out` receives borrowed pointers and must arrive filled with nullptr: the test for a repeated
  // argument and the one for a missing parameter both read nullptr as not given.
  for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject *name = PyTuple_GET_ITEM(kwnames, k);
    int slot = -1;
    for (int i = 0; i < p.count; ++i)
      if (PyUnicode_CompareWithASCIIString(name, p.names[i]) == 0) slot = i;
    if (slot < 0) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", p.qualname, name);
      raise_pending();
    }
    if (out[slot]) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", p.qualname, p.names[slot]);
      raise_pending();
    }
    out[slot] = args[nargs + k];
  }
  // Runs after the keywords, since they may fill required slots too. The first gap in declaration
  // order is the one reported.
  for (int i = 0; i < p.required; ++i)
    if (!out[i]) {
      PyErr_Format(PyExc_TypeError, "%s() missing 1 required positional argument: '%s'", p.qualname, p.names[i]);
      raise_pending();
    }
}

}  // namespace tvx::cont
