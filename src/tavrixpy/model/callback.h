// The callback dispatcher's record of the callback points being served: a
// `cb*` method is meaningful only while the user's function of its solve
// runs, on the thread that runs it.
#pragma once
#include "core.h"

#include <vector>

namespace tvx {

struct ActiveDispatch {
  PyObject *dispatcher;  // the CallbackClass instance
  PyObject *model;       // the Model passed to the user's function
};

// The dispatches running on this thread, innermost last (a callback may
// solve another model whose callback then runs inside it).
std::vector<ActiveDispatch> &active_dispatches();

// The model of a dispatcher that is running on this thread, else nullptr.
PyObject *active_model(PyObject *dispatcher);

// Hands one callback point to the model's dispatcher: to the module's own
// CallbackClass.callback directly, to any other through its `callback`
// attribute.  Called directly, no binding layer lies between the library
// and the user's function: a thread that the interpreter ends inside that
// function (at exit) unwinds through here, and a binding layer's frames
// cannot let that pass (module/interpreter_exit.h).
void dispatch_callback(nb::handle dispatcher, nb::object model, nb::object cbdata, nb::object where);

// Records CallbackClass and its own `callback` (at import).
void remember_dispatcher(nb::handle cls);

}  // namespace tvx
