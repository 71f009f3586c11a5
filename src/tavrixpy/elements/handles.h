// Element handles: Var, Constr, SOS, QConstr and GenConstr.  A handle holds
// the model's library-handle capsule and an index code:
//   n >= 0  the element's index in the library model
//   -1      added and awaiting the next update (or detached by dispose)
//   -2      removed
//   <= -3   removal pending; former index -3 - n
#pragma once
#include "core.h"

namespace tvx {

enum ElementType : int {
  ELEM_MODEL = 0, ELEM_VAR = 1, ELEM_CONSTR = 2, ELEM_SOS = 3, ELEM_QCONSTR = 4, ELEM_GENCONSTR = 5
};

struct Handle {
  nb::object cmodel;  // capsule of the model, or None
  int index = -1;     // index code
};

// The Python object of a handle: a plain extension object, so that millions
// of them stay small and cheap to create.  The instance dictionary is made
// only when an attribute of the instance's own is stored.  Handles made by
// the model are not tracked by the cyclic collector until they get a
// dictionary (only a dictionary can close a cycle through them).
struct HandleObject {
  PyObject_HEAD
  Handle h;
  PyObject *dict;
};

// The index handed to the library for an index code.
inline int cindex_of(int code) { return code >= -2 ? code : -code - 3; }

// The Python types, set when the classes are created.
struct HandleTypes {
  PyTypeObject *var = nullptr, *constr = nullptr, *sos = nullptr, *qconstr = nullptr,
               *genconstr = nullptr;
};
HandleTypes &handle_types();

inline bool is_type_or_sub(PyObject *o, PyTypeObject *t) {
  return Py_TYPE(o) == t || PyType_IsSubtype(Py_TYPE(o), t);
}
inline bool is_var(nb::handle o) { return is_type_or_sub(o.ptr(), handle_types().var); }
inline bool is_constr(nb::handle o) { return is_type_or_sub(o.ptr(), handle_types().constr); }
inline bool is_qconstr(nb::handle o) { return is_type_or_sub(o.ptr(), handle_types().qconstr); }
inline bool is_sos(nb::handle o) { return is_type_or_sub(o.ptr(), handle_types().sos); }
inline bool is_genconstr(nb::handle o) { return is_type_or_sub(o.ptr(), handle_types().genconstr); }
// Any of the five handle classes.
bool is_handle(nb::handle o);

// The handle data of an object known to be a handle (any of the five).
inline Handle *handle_of(nb::handle o) { return &reinterpret_cast<HandleObject *>(o.ptr())->h; }
// The same for an object that may be anything (a method called unbound with
// another object as self): TypeError unless it is a handle.
Handle *checked_handle(nb::handle o);
inline Handle *var_of(nb::handle o) { return handle_of(o); }

// Creates a new handle object of the given element type (ELEM_VAR ...).
nb::object make_handle(int elemtype, nb::handle cmodel, int index);
inline nb::object make_var(nb::handle cmodel, int index) { return make_handle(ELEM_VAR, cmodel, index); }

// Raw model pointer of a handle's capsule (None gives nullptr).
inline XRVmodel *model_of(const Handle &h) { return static_cast<XRVmodel *>(ptr_of(h.cmodel)); }

}  // namespace tvx
