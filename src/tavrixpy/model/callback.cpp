// CallbackClass: the dispatcher between the library's callback trampoline
// and the user's function (its codes and help: callback_bind.cpp).
#include "model/callback.h"
#include "model/model_impl.h"
#include "module/interpreter_exit.h"

#include <vector>

namespace tvx {

std::vector<ActiveDispatch> &active_dispatches() {
  thread_local std::vector<ActiveDispatch> stack;
  return stack;
}

PyObject *active_model(PyObject *dispatcher) {
  for (const ActiveDispatch &a : active_dispatches())
    if (a.dispatcher == dispatcher) return a.model;
  return nullptr;
}

void md::cb_init(nb::handle self, nb::object model, nb::object function) {
  self.attr("_CallbackClass__cbfunc") = function;
  nb::object Model = global("Model");
  if (isinstance_of(model, Model)) self.attr("_n") = model.attr("getAttr")("NumVars");
}

namespace {

// Marks the dispatcher as running the user's function on this thread for
// the lifetime of the object, and the callback data as dead afterwards.
struct ActiveScope {
  nb::handle cbdata;
  ActiveScope(nb::handle dispatcher, nb::handle model, nb::handle data) : cbdata(data) {
    active_dispatches().push_back({dispatcher.ptr(), model.ptr()});
  }
  ~ActiveScope() {
    active_dispatches().pop_back();
    // A thread ended by an interpreter at exit unwinds through here without
    // the interpreter's lock: no Python object is touched then.
    if (must_not_enter_interpreter()) return;
    // The library's data of the point is gone once it returns: a capsule
    // kept by the user must not reach the library again.
    if (!cbdata.is_none())
      mark_released(cbdata, "Callback data is valid only during the callback that received it");
  }
};

}  // namespace

void md::cb_callback(nb::handle self, nb::object model, nb::object cbdata, nb::object where) {
  nb::object none = nb::none();
  self.attr("_cbdata") = cbdata;
  self.attr("_where") = where;
  self.attr("_sol") = none;
  self.attr("_noderel") = none;
  self.attr("_setsol") = none;
  ActiveScope scope(self, model, cbdata);
  nb::object fn = self.attr("_CallbackClass__cbfunc");
  fn(model, where);
  self.attr("_sol") = none;
  self.attr("_noderel") = none;
  self.attr("_solnow")();
}

namespace {
PyObject *g_dispatcher_class = nullptr;   // CallbackClass
PyObject *g_dispatcher_method = nullptr;  // its own `callback`
}  // namespace

void remember_dispatcher(nb::handle cls) {
  g_dispatcher_class = cls.ptr();
  g_dispatcher_method = PyDict_GetItemString(((PyTypeObject *)cls.ptr())->tp_dict, "callback");
}

namespace {

// Whether `dispatcher.callback` is CallbackClass's own, unchanged.
bool own_dispatcher(nb::handle dispatcher) {
  PyTypeObject *t = Py_TYPE(dispatcher.ptr());
  if ((PyObject *)t != g_dispatcher_class || !g_dispatcher_method ||
      PyDict_GetItemString(t->tp_dict, "callback") != g_dispatcher_method)
    return false;
  PyObject *d = PyObject_GenericGetDict(dispatcher.ptr(), nullptr);
  if (!d) {
    PyErr_Clear();
    return false;
  }
  const bool shadowed = PyDict_GetItemString(d, "callback") != nullptr;
  Py_DECREF(d);
  return !shadowed;
}

}  // namespace

void dispatch_callback(nb::handle dispatcher, nb::object model, nb::object cbdata, nb::object where) {
  if (own_dispatcher(dispatcher))
    md::cb_callback(dispatcher, std::move(model), std::move(cbdata), std::move(where));
  else
    dispatcher.attr("callback")(model, cbdata, where);
}

// Hands the pending heuristic solution to the library; its objective value,
// or None when nothing is pending.
nb::object md::cb_solnow(nb::handle self) {
  nb::object pending = self.attr("_setsol");
  if (pending.is_none()) return nb::none();
  // Taken off first: a solution is offered once, also when an entry put
  // there by hand fails to convert.
  self.attr("_setsol") = nb::none();
  const Py_ssize_t n = nb::cast<Py_ssize_t>(self.attr("_n"));
  std::vector<double> x((size_t)n);
  for (Py_ssize_t i = 0; i < n; ++i) {
    nb::object v = pending[nb::int_(i)];
    const double d = PyFloat_AsDouble(v.ptr());
    if (d == -1.0 && PyErr_Occurred()) raise_pending();
    x[(size_t)i] = d;
  }
  void *cbdata = ptr_of(self.attr("_cbdata"));
  double obj = 0.0;
  XRVmodel *mp = nullptr;
  if (PyObject *model = active_model(self.ptr())) mp = model_ptr_or_null(model);
  // Completing a partial solution is a solve of its own: other threads run
  // meanwhile, and a terminate from one of them stops it.
  const int rc = call_without_gil(mp, [&] { return XRVcbsolution(cbdata, x.data(), &obj); });
  if (rc) {
    // The library keeps the text on the model being solved.
    raise_tavrix(rc, mp ? nb::object(model_errormsg(mp)) : nb::object(nb::str(XRVgetmerrormsg(nullptr))));
  }
  return nb::float_(obj);
}


}  // namespace tvx
