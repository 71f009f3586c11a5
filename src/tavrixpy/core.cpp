// Module state, library-handle capsules, string conversion and errors.
#include "core.h"

#include <cstring>
#include <limits>
#include <cstdint>
#include <unordered_map>

namespace tvx {

// The first call creates the object and later calls return the same one. A plain static object
// would run its destructor at process exit, when dropping Python references may come after the
// interpreter has shut down.
ModuleState &state() {
  // Never destroyed: the objects are released with the interpreter.
  static auto *s = new ModuleState();
  return *s;
}

// Returns a borrowed reference: the map keeps one reference to each interned string and never
// erases it, so callers must not decref. Never pass a temporary buffer such as c_str(), because a
// later name at the same address would get the earlier name's key.
PyObject *ikey(const char *name) {
  // Names come from string literals and static tables, so their address
  // identifies them: a small direct-mapped cache keyed by address, behind it
  // a map for the rare collision.
  struct Slot {
    const char *ptr;
    PyObject *key;
  };
  static Slot slots[1024];
  // Dropping three bits and masking gives 0 to 1023. Addresses 0x1000 and 0x3000 both land in slot
  // 512 and evict each other, but each still finds its key in the map.
  Slot &slot = slots[(reinterpret_cast<uintptr_t>(name) >> 3) & 1023];
  if (slot.ptr == name) return slot.key;
  static std::unordered_map<const void *, PyObject *> more;
  auto it = more.find(name);
  PyObject *k;
  if (it != more.end()) {
    k = it->second;
  } else {
    k = PyUnicode_InternFromString(name);
    if (!k) raise_pending();
    more.emplace(name, k);
  }
  slot.ptr = name;
  slot.key = k;
  return k;
}

nb::object global(const char *name) {
  PyObject *v = PyDict_GetItemWithError(state().globals.ptr(), ikey(name));
  // A null result with no error set means the name is absent. A failed lookup has its own
  // exception, which must not be turned into a NameError.
  if (!v && PyErr_Occurred()) raise_pending();
  if (!v) raise_py(PyExc_NameError, std::string("name '") + name + "' is not defined");
  return nb::borrow(v);
}

nb::object xrv_attr(const char *name) {
  PyObject *v = PyObject_GetAttr(state().XRV.ptr(), ikey(name));
  if (!v) raise_pending();
  // PyObject_GetAttr returns a new reference, so it is stolen here, while global() borrows from
  // the dict.
  return nb::steal(v);
}
double xrv_double(const char *name) { return nb::cast<double>(xrv_attr(name)); }
int xrv_int(const char *name) { return nb::cast<int>(xrv_attr(name)); }

// ---- capsules ---------------------------------------------------------------------
namespace {
// Context of a capsule whose library object was released: the text of the
// error raised when it is used again.
const char *const kReleasedGeneric = "Object has already been freed";
}  // namespace

// The capsule has no destructor, so dropping it does not free the library object. It also has no
// name, which ptr_of must match by passing nullptr.
nb::object wrap_ptr(void *p) {
  if (!p) return nb::none();
  PyObject *c = PyCapsule_New(p, nullptr, nullptr);
  if (!c) raise_pending();
  return nb::steal(c);
}

void *ptr_of(nb::handle h) {
  if (h.is_none()) return nullptr;
  void *p = PyCapsule_GetPointer(h.ptr(), nullptr);
  if (!p) raise_pending();
  // The pointer stays in the capsule after release, so a non-null context is the only sign that it
  // must not be used. The context is the error text itself.
  if (void *ctx = PyCapsule_GetContext(h.ptr()))
    raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, static_cast<const char *>(ctx));
  return p;
}

// Stores the message pointer without copying it, so the text must outlive the capsule; a string
// literal does. Null handles and objects that are not capsules are ignored.
void mark_released(nb::handle capsule, const char *message) {
  if (capsule.is_valid() && PyCapsule_CheckExact(capsule.ptr()))
    PyCapsule_SetContext(capsule.ptr(),
                         const_cast<char *>(message ? message : kReleasedGeneric));
}

bool is_released(nb::handle capsule) {
  return PyCapsule_CheckExact(capsule.ptr()) && PyCapsule_GetContext(capsule.ptr()) != nullptr;
}

// ---- strings ------------------------------------------------------------------------
namespace {
// Every text handed to the library is a C string: an embedded NUL would cut
// it short without a word, so it is refused, as the attribute setters do.
const char *whole_c_string(PyObject *bytes) {
  const char *c = PyBytes_AS_STRING(bytes);
  // For the four bytes "ab\0c", strlen gives 2 while the size is 4, so the text is refused.
  if (std::strlen(c) != (size_t)PyBytes_GET_SIZE(bytes)) raise_py(PyExc_ValueError, "embedded null byte");
  return c;
}
}  // namespace

nb::bytes to_bytes(nb::handle s) {
  PyObject *fn = PyDict_GetItem(state().globals.ptr(), ikey("_stringtobytes"));
  nb::bytes out;
  // The shortcuts apply only while the module global is still the function saved in the state. If
  // it was replaced, or the argument is neither str nor bytes, the Python function is called
  // instead.
  if (fn && fn == state().stringtobytes.ptr() && PyBytes_Check(s.ptr())) {
    out = nb::borrow<nb::bytes>(s);
  } else if (fn && fn == state().stringtobytes.ptr() && PyUnicode_Check(s.ptr())) {
    PyObject *b = PyUnicode_AsUTF8String(s.ptr());
    if (!b) raise_pending();
    out = nb::steal<nb::bytes>(b);
  } else {
    nb::object r = global("_stringtobytes")(s);
    if (!PyBytes_Check(r.ptr())) raise_py(PyExc_TypeError, "_stringtobytes did not return bytes");
    out = nb::borrow<nb::bytes>(r);
  }
  whole_c_string(out.ptr());
  return out;
}

nb::object file_name_arg(nb::handle filename, const char *call) {
  if (PyUnicode_Check(filename.ptr()) || PyBytes_Check(filename.ptr())) return nb::borrow(filename);
  PyObject *path = PyOS_FSPath(filename.ptr());
  if (!path) {
    // Only a TypeError is reworded to name the call; another exception raised by __fspath__
    // reaches the caller unchanged.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) raise_pending();
    PyErr_Clear();
    raise_py(PyExc_TypeError, std::string(call) + " expects a file name (str, bytes or os.PathLike), not '" +
                                  Py_TYPE(filename.ptr())->tp_name + "'");
  }
  return nb::steal(path);
}

bool has_wildcard(nb::handle name) {
  const bool text = PyUnicode_Check(name.ptr());
  for (const char *w : {"*", "?"}) {
    // The pattern must have the same kind as the name, since a containment test between str and
    // bytes raises TypeError.
    nb::object pattern = text ? nb::object(nb::str(w)) : nb::object(nb::bytes(w));
    const int found = PySequence_Contains(name.ptr(), pattern.ptr());
    if (found < 0) raise_pending();
    if (found) return true;
  }
  return false;
}

// The returned pointer belongs to s on the direct paths, where keep is left untouched, and to keep
// otherwise. The caller must hold both for as long as the text is used.
const char *name_text(nb::handle s, nb::object &keep) {
  PyObject *fn = PyDict_GetItem(state().globals.ptr(), ikey("_stringtobytes"));
  if (fn && fn == state().stringtobytes.ptr()) {
    if (PyUnicode_Check(s.ptr())) {
      Py_ssize_t n = 0;
      // The UTF-8 form is cached inside the str object, so no temporary bytes object is needed.
      const char *c = PyUnicode_AsUTF8AndSize(s.ptr(), &n);
      if (!c) raise_pending();
      if (std::strlen(c) != (size_t)n) raise_py(PyExc_ValueError, "embedded null byte");
      return c;
    }
    if (PyBytes_Check(s.ptr())) return whole_c_string(s.ptr());
  }
  nb::bytes b = to_bytes(s);
  keep = b;
  return PyBytes_AS_STRING(b.ptr());
}

nb::object from_bytes(nb::handle b) { return global("_bytestostring")(b); }

nb::str str_from_lib(const char *s) {
  if (!s) s = "";
  PyObject *r = PyUnicode_DecodeUTF8(s, (Py_ssize_t)std::strlen(s), "strict");
  if (!r) raise_pending();
  return nb::steal<nb::str>(r);
}

// Undecodable bytes become U+FFFD instead of raising. The error message getters use this so that a
// badly encoded message does not hide the library error behind a UnicodeDecodeError.
nb::str str_from_lib_replace(const char *s) {
  if (!s) s = "";
  PyObject *r = PyUnicode_DecodeUTF8(s, (Py_ssize_t)std::strlen(s), "replace");
  if (!r) raise_pending();
  return nb::steal<nb::str>(r);
}

// ---- errors ---------------------------------------------------------------------------
void raise_py(PyObject *type, const std::string &msg) {
  PyErr_SetString(type, msg.c_str());
  // The python_error constructor takes over the pending Python exception, so the error must be set
  // before the throw.
  throw nb::python_error();
}

void raise_tavrix(int code, nb::handle owner) {
  // If building the exception fails, that call throws its own Python error and the lines below are
  // not reached.
  nb::object exc = state().TavrixError(code, owner);
  PyErr_SetObject(state().TavrixError.ptr(), exc.ptr());
  throw nb::python_error();
}

void raise_tavrix(int code, const char *msg) { raise_tavrix(code, nb::str(msg)); }
void raise_tavrix(int code, const std::string &msg) {
  // Passing the size keeps text after an embedded NUL, which the const char overload would cut
  // off.
  raise_tavrix(code, nb::str(msg.c_str(), msg.size()));
}

nb::str env_errormsg(XRVenv *env) { return str_from_lib_replace(XRVgeterrormsg(env)); }
nb::str model_errormsg(XRVmodel *model) { return str_from_lib_replace(XRVgetmerrormsg(model)); }

// ---- classes -----------------------------------------------------------------------------
nb::object make_class(const char *name, nb::handle bases, const char *doc, const char *qualname) {
  nb::dict ns;
  // Set explicitly because type() would otherwise take the module name from the calling Python
  // frame.
  ns["__module__"] = "tavrixpy";
  ns["__qualname__"] = qualname ? qualname : name;
  if (doc) ns["__doc__"] = doc;
  nb::object t = nb::borrow(reinterpret_cast<PyObject *>(&PyType_Type));
  // Calling type with three arguments creates the class, so bases must be a tuple, even for a
  // single base.
  return t(name, bases, ns);
}

void bind(const char *name, nb::handle obj) { state().module.attr(name) = obj; }

}  // namespace tvx

namespace tvx {
// Calls object.__new__ directly, so neither an overridden __new__ nor __init__ of cls runs; the
// caller must set up whatever they would have.
nb::object object_new(nb::handle cls) {
  nb::object obj = nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type));
  return obj.attr("__new__")(cls);
}
// With inf = 1e20, 1e20 and above become infinity, -1e20 and below become -infinity, and 5 is
// unchanged. NaN fails both comparisons and is returned as it is.
double map_inf(double v, double inf) {
  if (v >= inf) return std::numeric_limits<double>::infinity();
  if (v <= -inf) return -std::numeric_limits<double>::infinity();
  return v;
}
}  // namespace tvx

namespace tvx {
std::string pystr(nb::handle obj) {
  nb::object s = nb::steal(PyObject_Str(obj.ptr()));
  if (!s.is_valid()) raise_pending();
  Py_ssize_t n = 0;
  const char *c = PyUnicode_AsUTF8AndSize(s.ptr(), &n);
  if (!c) raise_pending();
  // Copies the text before s is released, since c points into it. The explicit length keeps
  // embedded NULs.
  return std::string(c, (size_t)n);
}
}  // namespace tvx

