// Shared declarations of the Model class's source files.
#pragma once
#include "core.h"
#include "elements/handles.h"

#include <vector>

namespace tvx {

// ---- instance dictionary access -----------------------------------------------
// The model keeps its state in its instance dictionary under the names users
// see (`_cmodel`, `_Model__vars`, ...).  These read and write it directly, so
// that a missing entry never falls through to the attribute routing.
nb::dict inst_dict(nb::handle self);
nb::object inst_get(nb::handle self, const char *name);  // None when missing
// The instance dictionary itself, borrowed (made when missing), and one of its
// entries, borrowed (nullptr when missing): for hot paths that read several
// entries.  Any Python code that runs may replace both.
PyObject *idict(nb::handle self);
PyObject *dict_entry(PyObject *dict, const char *name);
void inst_set(nb::handle self, const char *name, nb::handle value);

// The library model of a Model; raises TavrixError(0, "Model has already
// been freed") for a disposed one.
XRVmodel *model_ptr(nb::handle self);
// The same without the disposed test (None gives nullptr).
XRVmodel *model_ptr_or_null(nb::handle self);
[[noreturn]] void raise_freed();
// A model whose dispose came while a library call held it (the library
// refuses to free a model that a call has claimed: a solve, a submit, a
// file written or read, a copy or derived model, a feasibility relaxation,
// tuning): freed by that call's driver once the library has returned
// (end_claimed_call; model_solve.cpp).
void defer_model_free(XRVmodel *mp);
// The end of a module call around a library call that claims the model for
// its run, with the call's status `rc`: frees the model when it was
// disposed of meanwhile (from another thread, or from Python code the call
// ran: a log line, a callback), and raises the call's error, if any, with
// `owner` (the Model's text is kept when the model goes).  A call refused
// because another held the model (XRV_ERROR_OPTIMIZATION_IN_PROGRESS)
// leaves the free to that one.  Returns true when the model was freed: the
// caller then leaves it alone.
bool end_claimed_call(XRVmodel *mp, int rc, nb::handle owner);

// ---- handle lists (see model_core.cpp) ----------------------------------------------
void model_setup(nb::handle self, bool empty = false);
int model_updatemode(nb::handle self);
void model_update(nb::handle self);
bool model_owns(nb::handle self, nb::handle obj);
nb::list model_list(nb::handle self, const char *name);  // e.g. "_Model__vars"

// Appends a new handle to the model's list of that kind, with the index the
// update mode gives (variables and linear constraints) or -1.
nb::object model_append_handle(nb::handle self, int elemtype);

// Index code of a Var for the library after the ownership check; raises
// TavrixError(ERROR_NOT_IN_MODEL, msg) for a foreign, pending or removed one.
int checked_var_index(nb::handle self, nb::handle var, const char *msg = "Variable not in model");
// The same with the model's capsule already at hand.
int checked_var_index_in(nb::handle self, PyObject *cmodel, PyObject *var,
                         const char *msg = "Variable not in model");

// A new list of n empty places that the cyclic collector does not look at
// until `done()`: collections set off while millions of new objects are put
// into it need not walk the part already filled.  The places must all be
// filled before done() (or the list released).
struct FillingList {
  nb::list list;
  explicit FillingList(Py_ssize_t n) {
    PyObject *l = PyList_New(n);
    if (!l) raise_pending();
    PyObject_GC_UnTrack(l);
    list = nb::steal<nb::list>(l);
  }
  nb::list done() {
    PyObject_GC_Track(list.ptr());
    return list;
  }
};

// isinstance(obj, <the module's class `cls`>); false when the module has no
// such class.
bool is_instance_global(nb::handle obj, const char *cls);
// A Python int (by its __index__) as a C int; OverflowError beyond it.
int as_int32(nb::handle v);
// A number as a C double through its float conversion; anything else, a
// numeric string included, raises TypeError.
double as_double(nb::handle v);

// The common row back end (`Model.__addConstr`) and `Model.addConstr`.
nb::object add_constr_backend(nb::handle self, nb::object expr, nb::object sense, nb::object lower,
                              nb::object upper, nb::object name);

// Model.addConstr, and the function object that the class holds for it.
nb::object add_constr(nb::handle self, nb::object lhs, nb::object sense, nb::object rhs, nb::object name);
nb::handle addconstr_function();

// Element names of bulk building: name[key] (Model.__indexname).
nb::str index_name(nb::handle name, nb::handle index);

// Model.addGenConstrIndicator (model_genconstr.cpp), for addConstr's `>>`
// form without a Python-level call.
nb::object model_add_indicator(nb::handle self, nb::object binvar, nb::object binval, nb::object lhs,
                               nb::object sense, nb::object rhs, nb::object name);

// Index sets of the bulk builders: the key list of `indexes`; the values of
// one keyword per key; flattening of nested value lists.
// Model.setMObjective with the sum-of-squares claim of its quadratic part
// (qsign 1; 0 none), for the objective of an expression that carries one.
void set_mobjective_claimed(nb::handle self, nb::object Q, nb::object c, nb::object constant, nb::object xQ_L,
                            nb::object xQ_R, nb::object xc, nb::object sense, int qsign);

nb::list make_keys(nb::args indexes, std::vector<Py_ssize_t> *ranges = nullptr);
nb::object listify_obj(nb::handle keys, nb::handle kwargs, nb::handle arg, nb::handle dflt);
nb::object flatten(nb::object x);

}  // namespace tvx
