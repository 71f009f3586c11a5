// Number conversion shared by the expression code: Python's float() on any
// object, with and without keeping the error it raises.
#pragma once
#include "core.h"

#include <cmath>

namespace tvx {

// A complex number that converts to float only by dropping its imaginary
// part (numpy's complex scalars do, with a warning): Python's complex and
// numpy's complexfloating.  Sets the TypeError float() gives for Python's
// complex and returns true for them.
bool refused_complex(PyObject *o);

// float(value) as Python computes it, except that complex numbers are
// refused (refused_complex).  Returns false with the error pending when the
// conversion raises.
inline bool float_or_error(PyObject *o, double *out) {
  if (PyFloat_CheckExact(o)) {
    *out = PyFloat_AS_DOUBLE(o);
    return true;
  }
  if (PyLong_CheckExact(o)) {
    double d = PyLong_AsDouble(o);
    if (d == -1.0 && PyErr_Occurred()) return false;
    *out = d;
    return true;
  }
  if (!PyFloat_Check(o) && !PyLong_Check(o) && refused_complex(o)) return false;
  PyObject *f = PyNumber_Float(o);
  if (!f) return false;
  *out = PyFloat_AS_DOUBLE(f);
  Py_DECREF(f);
  return true;
}

// float(value), raising what the conversion raises.
inline double to_float(nb::handle o) {
  double d;
  if (!float_or_error(o.ptr(), &d)) raise_pending();
  return d;
}

// The number test of the expression code: true exactly when float(value)
// succeeds; whatever the conversion raises is cleared.
inline bool try_float(nb::handle o, double *out) {
  if (float_or_error(o.ptr(), out)) return true;
  PyErr_Clear();
  return false;
}
inline bool isscalar(nb::handle o) {
  double d;
  return try_float(o, &d);
}

inline bool finite(double d) { return !std::isnan(d) && !std::isinf(d); }

// The pending exception, normalised, with its traceback attached; the error
// indicator is cleared.
nb::object take_error();
// Makes `ctx` the __context__ of the pending exception, as raising inside an
// `except` block that handles `ctx` does.
void chain_pending(nb::handle ctx);
// Raises TavrixError(XRV.ERROR_INVALID_ARGUMENT, msg).
[[noreturn]] void raise_invalid(const char *msg);
[[noreturn]] void raise_invalid(const std::string &msg);
// The same, while the pending exception is handled: that exception becomes
// the new one's context.
[[noreturn]] void raise_invalid_from_pending(const char *msg);

}  // namespace tvx
