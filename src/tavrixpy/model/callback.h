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

}  // namespace tvx
