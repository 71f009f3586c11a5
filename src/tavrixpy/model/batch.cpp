// Batch: a handle on one batch optimization request, opened by its ID.
//
// The class keeps no attribute values of its own: every attribute read asks
// the library, whose batch object holds the cached copy of the request's
// data that update() refreshes.  State lives in the instance dictionary:
// `_cbatch` (the library batch, None until opened and after dispose),
// `_cenv` (the batch's own library environment, source of every error text)
// and `_uenv` (the Env that opened it, kept alive while the batch is open).
#include "model/model_impl.h"

#include <cstring>

namespace tvx {

namespace {

const char *const kFreed = "Batch has already been freed";

PyObject *dict_get(nb::handle self, const char *name) {
  PyObject **dp = _PyObject_GetDictPtr(self.ptr());
  if (!dp || !*dp) return nullptr;
  return PyDict_GetItemWithError(*dp, ikey(name));  // borrowed
}

// The library batch of `self`, or nullptr when it holds none (never opened
// or disposed).  A batch released elsewhere reads as none too.
XRVbatch *batch_or_null(nb::handle self) {
  PyObject *c = dict_get(self, "_cbatch");
  if (!c || c == Py_None) {
    if (PyErr_Occurred()) raise_pending();
    return nullptr;
  }
  nb::handle h(c);
  if (is_released(h)) return nullptr;
  return static_cast<XRVbatch *>(ptr_of(h));
}

XRVbatch *open_batch(nb::handle self) {
  XRVbatch *b = batch_or_null(self);
  if (!b) raise_tavrix(0, kFreed);
  return b;
}

XRVenv *batch_env_or_null(nb::handle self) {
  PyObject *c = dict_get(self, "_cenv");
  if (!c || c == Py_None) {
    if (PyErr_Occurred()) raise_pending();
    return nullptr;
  }
  nb::handle h(c);
  if (is_released(h)) return nullptr;
  return static_cast<XRVenv *>(ptr_of(h));
}

// `name` must be a literal: ikey caches by address.
void set_field(nb::handle self, const char *name, nb::handle value) {
  if (PyObject_GenericSetAttr(self.ptr(), ikey(name), value.ptr()) < 0) raise_pending();
}

bool underscore(nb::handle name) {
  return PyUnicode_GetLength(name.ptr()) > 0 && PyUnicode_ReadChar(name.ptr(), 0) == '_';
}

nb::bytes lower_name(nb::handle name) {
  return to_bytes(name.attr("lower")());
}

// Flags of a batch attribute; AttributeError with the environment's text
// when the library does not take the name.
int attr_flags(nb::handle self, XRVbatch *b, const nb::bytes &uname) {
  int flags = 0;
  int rc = XRVgetbatchattrflags(b, uname.c_str(), &flags);
  if (rc) raise_py(PyExc_AttributeError, pystr(env_errormsg(batch_env_or_null(self))));
  return flags;
}

}  // namespace

nb::object bt::get_attr(nb::handle self, nb::str name) {
  XRVbatch *b = open_batch(self);
  nb::bytes uname = lower_name(name);
  int flags = attr_flags(self, b, uname);
  if ((flags & 15) == 1) {
    int v = 0;
    XRVgetbatchintattr(b, uname.c_str(), &v);
    return nb::int_(v);
  }
  if ((flags & 15) == 3) {
    char *s = nullptr;
    XRVgetbatchstrattr(b, uname.c_str(), &s);
    // The text stays the library's: it is copied, never freed.
    return from_bytes(nb::bytes(s ? s : ""));
  }
  raise_tavrix(XRV_ERROR_INTERNAL, "Unexpected internal error");
}

void bt::set_attr(nb::handle self, nb::str name, nb::handle value) {
  if (underscore(name)) {
    if (PyObject_GenericSetAttr(self.ptr(), name.ptr(), value.ptr()) < 0) raise_pending();
    return;
  }
  XRVbatch *b = open_batch(self);
  nb::bytes uname = lower_name(name);
  int flags = attr_flags(self, b, uname);
  if (flags & 16) raise_py(PyExc_AttributeError, "Attribute '" + pystr(name) + "' cannot be set");
  raise_tavrix(XRV_ERROR_INTERNAL, "Unexpected internal error");
}

void bt::dispose(nb::handle self) {
  nb::object cenv = nb::steal(PyObject_GenericGetAttr(self.ptr(), ikey("_cenv")));
  if (!cenv.is_valid()) PyErr_Clear();
  set_field(self, "_cenv", nb::none());
  set_field(self, "_uenv", nb::none());
  PyObject *c = PyObject_GenericGetAttr(self.ptr(), ikey("_cbatch"));
  if (!c) {
    PyErr_Clear();
    return;
  }
  nb::object cbatch = nb::steal(c);
  if (cbatch.is_none()) return;
  XRVbatch *b = is_released(cbatch) ? nullptr : static_cast<XRVbatch *>(ptr_of(cbatch));
  int rc = XRVfreebatch(b);
  mark_released(cbatch, kFreed);
  if (cenv.is_valid() && !cenv.is_none()) mark_released(cenv, kFreed);
  set_field(self, "_cbatch", nb::none());
  if (rc) raise_tavrix(rc, self);
}

// One request call on the batch; a failure raises TavrixError(status, self).
void bt::request(nb::handle self, RequestFn fn) {
  int rc = fn(open_batch(self));
  if (rc) raise_tavrix(rc, self);
}

nb::object bt::json_solution(nb::handle self) {
  char *s = nullptr;
  int rc = XRVgetbatchjsonsolution(open_batch(self), &s);
  if (rc) raise_tavrix(rc, self);
  PyObject *text = PyUnicode_DecodeUTF8(s ? s : "", s ? (Py_ssize_t)std::strlen(s) : 0, "strict");
  XRVfree(s);
  if (!text) raise_pending();
  return nb::steal(text);
}

// Batch.__new__: a batch that holds no library batch yet.
nb::object bt::new_batch(nb::handle cls, nb::args, nb::kwargs) {
  nb::object self = object_new(cls);
  set_field(self, "_cbatch", nb::none());
  return self;
}

// Batch.__init__: opens the request `batchID` through `env` (the default
// environment for None).
void bt::open_by_id(nb::handle self, nb::object batchID, nb::object env) {
  nb::object sid = nb::str(batchID);
  nb::bytes bid = to_bytes(sid);
  if (env.is_none()) env = state().tavrix.attr("_getdefaultenv")();
  nb::object cenv = env.attr("_cenv");
  if (cenv.is_none()) raise_tavrix(XRV_ERROR_INVALID_ARGUMENT, "Environment has already been freed");
  XRVenv *e = static_cast<XRVenv *>(ptr_of(cenv));
  XRVbatch *b = nullptr;
  int rc = XRVgetbatch(e, bid.c_str(), &b);
  if (rc) raise_tavrix(rc, env);
  set_field(self, "_cbatch", wrap_ptr(b));
  set_field(self, "_cenv", wrap_ptr(XRVgetbatchenv(b)));
  set_field(self, "_uenv", env);
}

// Batch.__eq__: batches are equal when their IDs are.
nb::object bt::equals(nb::handle self, nb::object other) {
  if (!isinstance_of(other, state().Batch)) return nb::bool_(false);
  nb::object a = self.attr("batchID"), b = other.attr("batchID");
  return nb::steal(PyObject_RichCompare(a.ptr(), b.ptr(), Py_EQ));
}

nb::object bt::repr(nb::handle self) {
  PyObject *c = dict_get(self, "_cbatch");
  if (!c || c == Py_None) {
    if (PyErr_Occurred()) raise_pending();
    return nb::str("<tavrixpy.Batch, invalid or closed state>");
  }
  return nb::str("<tavrixpy.Batch, ID {}>").attr("format")(self.attr("BatchID"));
}

// Batch.__dir__: the class's and the instance's names and the library's
// batch attributes, sorted.
nb::object bt::dir(nb::handle self) {
  XRVenv *e = batch_env_or_null(self);
  nb::object names = nb::steal(PySet_New(nullptr));
  nb::object base = nb::steal(PyObject_Dir(reinterpret_cast<PyObject *>(Py_TYPE(self.ptr()))));
  if (!base.is_valid()) raise_pending();
  names.attr("update")(base);
  PyObject **dp = _PyObject_GetDictPtr(self.ptr());
  if (dp && *dp) names.attr("update")(nb::steal(PyDict_Keys(*dp)));
  int n = XRVgetnumbatchattributes(e);
  for (int i = 0; i < n; ++i) {
    char *s = nullptr;
    XRVgetbatchattrname(e, i, &s);
    if (s) names.attr("add")(from_bytes(nb::bytes(s)));
  }
  return nb::module_::import_("builtins").attr("sorted")(names);
}

void bt::write_json_solution(nb::handle self, nb::object filename) {
  nb::bytes name = to_bytes(filename);
  int rc = XRVwritebatchjsonsolution(open_batch(self), name.c_str());
  if (rc) raise_tavrix(rc, self);
}


}  // namespace tvx
