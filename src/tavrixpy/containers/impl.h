// Shared internals of the index containers (not for use outside
// containers/).  The containers are ordinary classes derived from `list`
// and `dict`; their own state lives in the instance dictionary under the
// class-private names, so every read of it goes through the checked
// attribute API and copes with whatever a program stored there.
#pragma once
#include <memory>

#include "containers/containers.h"

namespace tvx::cont {

// Interned attribute names, made once at import.
struct Names {
  PyObject *tl_wild, *tl_scalar, *tl_tuplelen, *tl_index, *tl_contents;
  PyObject *tl_prev, *tl_next, *tl_prevc, *tl_nextc;
  PyObject *td_pos, *td_keys, *wild;
  PyObject *select, *extend, *clean, *keys, *items, *keys_internal;
  PyObject *legacy, *star;
  PyObject *empty_tuple;
};
const Names &names();
void init_names();

// ---- small helpers -------------------------------------------------------------------
inline nb::object getf(nb::handle self, PyObject *name) {
  PyObject *r = PyObject_GetAttr(self.ptr(), name);
  if (!r) raise_pending();
  return nb::steal(r);
}
// Reads several fields of one instance through its dictionary, falling
// back on ordinary attribute lookup for a name that is not there.
class Fields {
 public:
  explicit Fields(nb::handle self) : self_(self) {
    PyObject *d = PyObject_GenericGetDict(self.ptr(), nullptr);
    if (d) dict_ = nb::steal(d);
    else PyErr_Clear();
  }
  nb::object operator[](PyObject *name) const {
    if (dict_.is_valid()) {
      PyObject *v = PyDict_GetItemWithError(dict_.ptr(), name);
      if (v) return nb::borrow(v);
      if (PyErr_Occurred()) raise_pending();
    }
    return getf(self_, name);
  }

 private:
  nb::handle self_;
  nb::object dict_;
};
inline void setf(nb::handle self, PyObject *name, nb::handle value) {
  if (PyObject_SetAttr(self.ptr(), name, value.ptr()) < 0) raise_pending();
}
inline bool truth(nb::handle o) {
  int r = PyObject_IsTrue(o.ptr());
  if (r < 0) raise_pending();
  return r == 1;
}
inline nb::object steal_or_raise(PyObject *o) {
  if (!o) raise_pending();
  return nb::steal(o);
}
// Raises KeyError(key), with the key as the single argument also when it
// is a tuple (as a dict lookup does).
[[noreturn]] void raise_keyerror(nb::handle key);
// Raises TypeError "<qualname>() got an unexpected keyword argument '<k>'"
// for the first keyword of a non-empty `kwargs`.
void refuse_kwargs(const char *qualname, nb::handle kwargs);
// A new reference to m[key], or nullptr when the key is missing (a dict, or
// any mapping that raises KeyError for a missing key).
PyObject *map_lookup(nb::handle m, nb::handle key);
void map_store(nb::handle m, nb::handle key, nb::handle value);
// Membership `key in container` through the container's own protocol.
bool contains(nb::handle container, nb::handle key);

// ---- methods in the interpreter's own calling convention ---------------------
// The containers' methods are plain method descriptors (as the
// interpreter's own methods are): the fast calling convention, a text
// signature for introspection, and a check that `self` is an instance of
// the class.  `doc` begins with the text signature, "name($self, ...)\n--\n\n".
void def_method(nb::handle cls, const char *name, PyCFunction fn, int flags, const char *doc);
// A static method of `cls`.
void def_static(nb::handle cls, const char *name, PyCFunction fn, int flags, const char *doc);
// A function bound in the module.
void def_function(const char *name, PyCFunction fn, int flags, const char *doc);
template <class F>
PyCFunction as_cfunc(F *fn) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn));
}
// Runs `f` (which returns an nb::object) for a C entry point: a new
// reference, or nullptr with the Python error set.
template <class F>
PyObject *guarded(F &&f) {
  try {
    return f().release().ptr();
  } catch (nb::python_error &e) {
    e.restore();
  } catch (const std::exception &e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
  }
  return nullptr;
}
// The tuple of `n` arguments of a fast call, and its keywords as a dict.
nb::object args_tuple(PyObject *const *args, Py_ssize_t n);
nb::dict kwargs_dict(PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames);

// Named parameters, each given by position or by keyword; the first
// `required` must be given.
struct Params {
  const char *qualname;
  const char *names[4];
  int count, required;
};
// Binds the arguments of a fast call to `p`; slots of parameters not given
// stay nullptr.
void bind_args(const Params &p, PyObject *const *args, size_t nargsf, PyObject *kwnames, PyObject **out);

using NamedFn = nb::object (*)(nb::handle self, PyObject **args);
using PlainFn = nb::object (*)(nb::handle self);
using VarFn = nb::object (*)(nb::handle self, nb::handle vals);
using AnyFn = nb::object (*)(nb::handle self, nb::handle args, nb::handle kwargs);

// Entry points for the four shapes of method.
template <const Params &P, NamedFn F>
PyObject *named_entry(PyObject *self, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
  return guarded([&] {
    PyObject *a[4] = {};
    bind_args(P, args, nargsf, kwnames, a);
    return F(self, a);
  });
}
template <PlainFn F>
PyObject *plain_entry(PyObject *self, PyObject *) {
  return guarded([&] { return F(self); });
}
template <VarFn F>
PyObject *var_entry(PyObject *self, PyObject *const *args, Py_ssize_t nargs) {
  return guarded([&] { return F(self, args_tuple(args, nargs)); });
}
template <AnyFn F>
PyObject *any_entry(PyObject *self, PyObject *const *args, size_t nargsf, PyObject *kwnames) {
  return guarded([&] {
    Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    return F(self, args_tuple(args, nargs), kwargs_dict(args, nargs, kwnames));
  });
}
constexpr int kNamed = METH_FASTCALL | METH_KEYWORDS;

// ---- tuplelist ---------------------------------------------------------------------------
PyTypeObject *tuplelist_type();
// A new empty tuplelist with the given wildcard, fields set as the
// constructor leaves them for empty data.
nb::object tl_new(nb::handle wild);
// The checked, cache-dropping `extend` of a list batch.
void tl_extend_list(nb::handle self, nb::handle batch);
// `self.select(*args)`: native for the module's own class, through the
// method for a subclass or a foreign object.
nb::object tl_select(nb::handle self, nb::handle args);

// ---- tupledict ---------------------------------------------------------------------------
PyTypeObject *tupledict_type();

// ---- lazily started iterators ------------------------------------------------------
// The body of a generator-like iterator: nothing runs before the first
// request for a value.  `next` returns a new reference, or nullptr at the
// end; errors are raised as C++ exceptions.
struct LazyBody {
  virtual ~LazyBody() = default;
  virtual PyObject *next() = 0;
  virtual int traverse(visitproc visit, void *arg) = 0;
};
nb::object make_lazy(std::unique_ptr<LazyBody> body);
void init_lazy_type();

}  // namespace tvx::cont
