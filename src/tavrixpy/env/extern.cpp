// String conversion and the log trampoline.
#include "core.h"
#include "module/interpreter_exit.h"

namespace tvx {

namespace {

// Bytes come back as the same object; anything else must offer encode(), or the AttributeError
// reaches the caller.
nb::object stringtobytes(nb::object s) {
  if (PyBytes_Check(s.ptr())) return s;
  return s.attr("encode")("UTF-8");
}

nb::object bytestostring(nb::object b) {
  if (PyBytes_Check(b.ptr())) return b.attr("decode")();
  return b;
}

}  // namespace

void report_unraisable(const char *context, bool set_last) {
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  if (tb && value) PyException_SetTraceback(value, tb);
  // Print the traceback, then hand the same error to the unraisable hook.
  Py_XINCREF(type);
  // PyErr_Restore takes over one reference to each of the three objects, and it is called twice.
  // Without this extra set the second call would hand over objects already released by the print.
  Py_XINCREF(value);
  Py_XINCREF(tb);
  PyErr_Restore(type, value, tb);
  PyErr_PrintEx(set_last ? 1 : 0);
  PyErr_Restore(type, value, tb);
  PyObject *ctx = PyUnicode_FromString(context);
  PyErr_WriteUnraisable(ctx);
  Py_XDECREF(ctx);
}

// The stub takes the GIL itself, so the calling thread need not hold it. It returns 0 on every
// path, and Python errors are reported here instead of travelling into the C caller.
extern "C" int logcallbackstub(char *msg, void *userdata) {
  (void)userdata;
  if (must_not_enter_interpreter()) return 0;  // an interpreter that is ending is not entered
  PyGILState_STATE g = PyGILState_Ensure();
  try {
    nb::object line = nb::steal(PyBytes_FromString(msg ? msg : ""));
    if (!line.is_valid()) raise_pending();
    nb::object text = global("_bytestostring")(line);
    nb::object out = nb::module_::import_("sys").attr("stdout");
    out.attr("write")(text);
    out.attr("flush")();
    nb::str s = nb::borrow<nb::str>(text);
    Py_ssize_t n = PyUnicode_GetLength(s.ptr());
    // Standard output has already received the text unchanged; only the logger's copy loses one
    // final newline, since a logging handler usually adds its own. "Root\n" is logged as "Root",
    // and "\n" as an empty record.
    if (n > 0 && PyUnicode_ReadChar(s.ptr(), n - 1) == '\n')
      text = nb::steal(PyUnicode_Substring(s.ptr(), 0, n - 1));
    if (!state().logger.is_valid())
      state().logger = nb::module_::import_("logging").attr("getLogger")("tavrixpy");
    state().logger.attr("info")(text);
  } catch (nb::python_error &e) {
    // Puts the caught error back as Python's pending error, which is where report_unraisable
    // fetches it from.
    e.restore();
    report_unraisable("tavrixpy.logcallbackstub", false);
  } catch (std::exception &e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
    report_unraisable("tavrixpy.logcallbackstub", false);
  }
  // The Python objects of the try block are destroyed before this point, so their references are
  // dropped while the GIL is still held.
  PyGILState_Release(g);
  return 0;
}

void init_extern(nb::module_ &m) {
  bind("os", nb::module_::import_("os"));
  m.def("_stringtobytes", &stringtobytes, na("string_in"));
  m.def("_bytestostring", &bytestostring, na("bytes_in"));
  state().stringtobytes = m.attr("_stringtobytes");
  state().bytestostring = m.attr("_bytestostring");
}

}  // namespace tvx
