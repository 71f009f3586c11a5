// Batch: a batch optimization request.  Its behaviour belongs to the solve
// drivers, which are not built yet: apart from allocation and the release of
// an object that holds no request, every member raises NotImplementedError
// until then.
#include "core.h"

namespace tvx {

namespace {

const char *kBatchDoc =
    "Tavrix batch object.  A batch is an optimization request submitted to a\n"
    "Brastell (see Model.optimizeBatch()).  Commonly used methods:\n"
    "\n"
    "  update(): Query the current state of the batch\n"
    "  abort(): Abort the batch request\n"
    "  retry(): Retry a failed or aborted batch request\n"
    "  discard(): Remove the batch request from the server\n"
    "  getJSONSolution(): Retrieve the solution as a JSON string\n"
    "  writeJSONSolution(filename): Write the solution to a JSON file\n"
    "  dispose(): Free the resources of this object\n"
    "\n"
    "Attributes that can be queried:\n"
    "\n"
    "  BatchErrorCode: Error code of the last failure\n"
    "  BatchErrorMessage: Error message of the last failure\n"
    "  BatchID: Unique identifier of the batch request\n"
    "  BatchStatus: Current status of the batch request (help(XRV) gives a list\n"
    "    of codes)\n";

bool holds_request(nb::handle self) {
  PyObject *v = PyObject_GenericGetAttr(self.ptr(), nb::str("_cbatch").ptr());
  if (!v) {
    PyErr_Clear();
    return false;
  }
  bool held = v != Py_None;
  Py_DECREF(v);
  return held;
}

bool underscore(nb::handle name) {
  return PyUnicode_GetLength(name.ptr()) > 0 && PyUnicode_ReadChar(name.ptr(), 0) == '_';
}

}  // namespace

void init_batch(nb::module_ &) {
  nb::object cls = make_class("Batch", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), kBatchDoc);
  static_method(cls, "__new__", [](nb::handle c, nb::args, nb::kwargs) {
    nb::object self = object_new(c);
    if (PyObject_GenericSetAttr(self.ptr(), nb::str("_cbatch").ptr(), Py_None) < 0) raise_pending();
    return self;
  }, na("cls"), na("args"), na("kwargs"));
  const StubMember first[] = {{"__init__", "self, batchID, env=None", StubKind::Method}};
  define_stubs(cls, "Batch", first);
  method(cls, "__getattr__", [](nb::handle, nb::str name) -> nb::object {
    if (underscore(name))
      raise_py(PyExc_AttributeError, "'Batch' object has no attribute '" + pystr(name) + "'");
    raise_py(PyExc_NotImplementedError, "Batch.__getattr__ is not supported yet");
  }, na("name"));
  method(cls, "__setattr__", [](nb::handle self, nb::str name, nb::object value) {
    if (!underscore(name)) raise_py(PyExc_NotImplementedError, "Batch.__setattr__ is not supported yet");
    if (PyObject_GenericSetAttr(self.ptr(), name.ptr(), value.ptr()) < 0) raise_pending();
  }, na("name"), na("value"));
  // An object that holds no request has nothing to release.
  method(cls, "__del__", [](nb::handle self) {
    if (holds_request(self)) raise_py(PyExc_NotImplementedError, "Batch.__del__ is not supported yet");
  });
  method(cls, "dispose", [](nb::handle self) {
    if (holds_request(self)) raise_py(PyExc_NotImplementedError, "Batch.dispose is not supported yet");
  }, "ROUTINE:\n  dispose()\n\nPURPOSE:\n  Free all resources associated with this Batch object.\n\n"
     "ARGUMENTS:\n  None\n\nRETURN VALUE:\n  None\n\nEXAMPLE:\n  batch.dispose()\n\n"
     "NOTES:\n  This Batch object must not be used after this call.\n");
  const StubMember rest[] = {
      {"close", "self", StubKind::Method},
      {"__enter__", "self", StubKind::Method},
      {"__exit__", "self, exc_type, exc_value, traceback", StubKind::Method},
      {"__eq__", "self, other", StubKind::Method},
      {"__repr__", "self", StubKind::Method},
      {"__dir__", "self", StubKind::Method},
      {"abort", "self", StubKind::Method},
      {"retry", "self", StubKind::Method},
      {"discard", "self", StubKind::Method},
      {"update", "self", StubKind::Method},
      {"getJSONSolution", "self", StubKind::Method},
      {"writeJSONSolution", "self, filename", StubKind::Method},
  };
  define_stubs(cls, "Batch", rest);
  // Equality without a hash: batches are unhashable.
  cls.attr("__hash__") = nb::none();
  state().Batch = cls;
  bind("Batch", cls);
}

}  // namespace tvx
