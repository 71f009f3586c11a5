// Shared declarations of the extension module: the library header, module
// state, library-handle capsules, string conversion and error raising.
#pragma once
#include <nanobind/nanobind.h>
#include <nanobind/stl/string.h>

#include <string>
#include <string_view>

#include "zuduroviv110.h"

namespace nb = nanobind;

namespace tvx {

// ---- module state ------------------------------------------------------------
// Objects created once at import and looked up by the C++ code.
struct ModuleState {
  nb::object module;
  nb::dict globals;        // the module namespace
  nb::object TavrixError;  // exception class
  nb::object Env, Model, Batch, Var, Constr, SOS, QConstr, GenConstr;
  nb::object MVar, MConstr, MQConstr, MGenConstr, MLinExpr, MQuadExpr;
  nb::object LinExpr, QuadExpr, TempConstr, GenExpr, Column;
  nb::object tupledict, tuplelist;
  nb::object XRV;          // constants class; read at call time
  nb::object tavrix;       // module-state class
  nb::object logger;       // logging.getLogger("tavrixpy"), made on first use
  // The conversion functions as first bound, to convert natively while the
  // module attributes still hold them.
  nb::object stringtobytes, bytestostring;
};
ModuleState &state();

// An interned str for a name given as a string literal or another text of
// static storage (cached by address, so repeated lookups of the same name
// create no string object).  Never pass a temporary buffer.
PyObject *ikey(const char *name);

// Looks a name up in the module namespace at call time (as the module's own
// code does, so that a replaced binding takes effect).
nb::object global(const char *name);
// Reads a constant of XRV at call time.
nb::object xrv_attr(const char *name);
double xrv_double(const char *name);
int xrv_int(const char *name);

// ---- library handles -------------------------------------------------------------
// A library object travels as an unnamed capsule without destructor; None
// stands for a null pointer.  A capsule whose object was released by its
// owner is marked dead, so that no freed pointer reaches the library again.
nb::object wrap_ptr(void *p);
// The pointer of a handle (None gives nullptr).  Raises the capsule error for
// a non-capsule and TavrixError for a handle whose object was released.
void *ptr_of(nb::handle h);
template <class T> T *ptr_as(nb::handle h) { return static_cast<T *>(ptr_of(h)); }
// `message` is the text of the TavrixError a later use raises (static storage).
void mark_released(nb::handle capsule, const char *message = nullptr);
bool is_released(nb::handle capsule);

// ---- strings ------------------------------------------------------------------------
// `_stringtobytes` / `_bytestostring` through the module namespace.
nb::bytes to_bytes(nb::handle s);
nb::object from_bytes(nb::handle b);
// A file name argument as Python's own file functions take one: a str or
// bytes as it is, an os.PathLike as os.fspath() gives it; anything else
// raises TypeError saying that `call` expects a file name.
nb::object file_name_arg(nb::handle filename, const char *call);
// Whether file name `name` (str or bytes) holds a '*' or '?' wildcard.
bool has_wildcard(nb::handle name);
// A NUL-terminated UTF-8 text for a name: the str's own UTF-8 buffer when the
// conversion function is the module's own (no copy), otherwise the bytes of
// `_stringtobytes`, kept alive in `keep`.
const char *name_text(nb::handle s, nb::object &keep);
// Decodes a library string (strict UTF-8); nullptr gives "".
nb::str str_from_lib(const char *s);
// Decodes with replacement (error texts).
nb::str str_from_lib_replace(const char *s);

// ---- errors ----------------------------------------------------------------------------
// Raises TavrixError(code, owner) (owner: a str, an Env, a Model, a handle...).
[[noreturn]] void raise_tavrix(int code, nb::handle owner);
[[noreturn]] void raise_tavrix(int code, const char *msg);
[[noreturn]] void raise_tavrix(int code, const std::string &msg);
// Raises a Python exception of the given type with a message.
[[noreturn]] void raise_py(PyObject *type, const std::string &msg);
// Propagates a pending Python error.
[[noreturn]] inline void raise_pending() { throw nb::python_error(); }

// Error text of an environment / a model, decoded with replacement.
nb::str env_errormsg(XRVenv *env);
nb::str model_errormsg(XRVmodel *model);

// ---- classes -------------------------------------------------------------------------
// Creates an ordinary class `name` with the given bases through `type`, with
// `__module__` "tavrixpy", `__qualname__` and the docstring (none if nullptr).
nb::object make_class(const char *name, nb::handle bases, const char *doc,
                      const char *qualname = nullptr);
// Binds `obj` in the module namespace under `name`.
void bind(const char *name, nb::handle obj);

// Prints the pending exception with its traceback (recording it as the last
// exception when `set_last`), hands it to the unraisable hook with `context`
// and clears it: for errors raised where no caller can receive them.
void report_unraisable(const char *context, bool set_last);

// The log trampoline handed to the library.
extern "C" int logcallbackstub(char *msg, void *userdata);

}  // namespace tvx

namespace tvx {
// Defines a method on a class made by make_class.
template <class F, class... Extra>
void method(nb::handle cls, const char *name, F &&f, const Extra &...extra) {
  nb::cpp_function_def(std::forward<F>(f), nb::scope(cls), nb::name(name), nb::is_method(), extra...);
}
// Defines a static method / class method on a class made by make_class.
template <class F, class... Extra>
void static_method(nb::handle cls, const char *name, F &&f, const Extra &...extra) {
  nb::object fn = nb::cpp_function(std::forward<F>(f), nb::scope(cls), nb::name(name), extra...);
  nb::object sm = nb::borrow(reinterpret_cast<PyObject *>(&PyStaticMethod_Type));
  nb::setattr(cls, name, sm(fn));
}
template <class F, class... Extra>
void class_method(nb::handle cls, const char *name, F &&f, const Extra &...extra) {
  nb::object fn = nb::cpp_function(std::forward<F>(f), nb::scope(cls), nb::name(name), extra...);
  nb::object cm = nb::borrow(reinterpret_cast<PyObject *>(&PyClassMethod_Type));
  nb::setattr(cls, name, cm(fn));
}
// A read-only property on a class made by make_class.
template <class F>
void ro_property(nb::handle cls, const char *name, F &&getter, const char *doc = nullptr) {
  nb::object fget = nb::cpp_function(std::forward<F>(getter), nb::is_method());
  nb::object prop = nb::borrow(reinterpret_cast<PyObject *>(&PyProperty_Type));
  nb::setattr(cls, name, doc ? prop(fget, nb::none(), nb::none(), doc) : prop(fget));
}
// object.__new__(cls)
nb::object object_new(nb::handle cls);
// Python's str(), repr() and `isinstance` conveniences.
inline bool isinstance_of(nb::handle obj, nb::handle cls) {
  int r = PyObject_IsInstance(obj.ptr(), cls.ptr());
  if (r < 0) raise_pending();
  return r == 1;
}
// A Python int (or an object with an integer conversion, a float truncated
// toward zero) as a C int: TypeError "an integer is required" without one,
// OverflowError "value too large to convert to int" outside the int range.
int to_c_int(PyObject *o);
// Converts a double read from the library: at or beyond +/-XRV.INFINITY
// becomes +/-inf.
double map_inf(double v, double inf);
}  // namespace tvx

namespace tvx {
// A keyword argument that also accepts None (nanobind refuses None for
// annotated arguments unless told otherwise).
inline nb::arg na(const char *name) { return nb::arg(name).none(); }
}  // namespace tvx

namespace tvx {
// str(obj) as UTF-8.
std::string pystr(nb::handle obj);
}  // namespace tvx

