// Reading the current values of a suspended generator's local variables
// straight from its frame, for the keys of Model.addConstrs.
//
// The interpreter's own way, the frame's f_locals, copies every local into a
// dictionary on each read; with a key read per constraint that dominates
// adding simple rows.  On the interpreter version this file knows (3.11) the
// values are read from the frame's local slots instead; for any other
// version, or a frame that is not a suspended generator's, genframe_* say so
// and the caller reads f_locals.  This file alone sees the interpreter's
// internal frame layout.
#define Py_BUILD_CORE
#include <Python.h>

#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000
#include <internal/pycore_code.h>
#include <internal/pycore_frame.h>
#define TVX_GENFRAME 1
#endif

#include "model/genframe.h"

namespace tvx {

int genframe_slot(PyObject *gen, PyObject *name) {
#ifdef TVX_GENFRAME
  if (!PyGen_CheckExact(gen)) return -1;
  PyCodeObject *code = reinterpret_cast<PyGenObject *>(gen)->gi_code;
  PyObject *names = code->co_localsplusnames;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(names); ++i) {
    int eq = PyUnicode_Compare(PyTuple_GET_ITEM(names, i), name);
    if (eq == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      return -1;
    }
    if (eq == 0) return (int)i;
  }
#else
  (void)gen;
  (void)name;
#endif
  return -1;
}

int genframe_read(PyObject *gen, int slot, PyObject **value) {
#ifdef TVX_GENFRAME
  PyGenObject *g = reinterpret_cast<PyGenObject *>(gen);
  if (g->gi_frame_state != FRAME_SUSPENDED) return -1;
  _PyInterpreterFrame *f = reinterpret_cast<_PyInterpreterFrame *>(g->gi_iframe);
  if (slot < 0 || slot >= g->gi_code->co_nlocalsplus) return -1;
  PyObject *v = f->localsplus[slot];
  const int kind = _PyLocals_GetKind(g->gi_code->co_localspluskinds, slot);
  if (v && (kind & (CO_FAST_CELL | CO_FAST_FREE)) && PyCell_Check(v)) v = PyCell_GET(v);
  *value = v;  // borrowed; NULL for a variable without a value
  return 0;
#else
  (void)gen;
  (void)slot;
  (void)value;
  return -1;
#endif
}

}  // namespace tvx
