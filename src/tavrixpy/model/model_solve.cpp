// Solve drivers: optimize, computeIIS, terminate, and the callback
// trampoline through which the library reaches the user's callback.
#include "model/callback.h"
#include "model/model_impl.h"
#include "module/interpreter_exit.h"

#include <unordered_map>
#include <unordered_set>

namespace tvx {


// Models disposed of while their solve ran: the library refuses to free a
// model it is solving, so the solve's driver frees it once the engine has
// returned.  Exceptions raised by a callback (its user function or the
// dispatcher): kept per model (the Model object) and raised from optimize
// once the engine has returned; the solve is stopped meanwhile, so that no
// answer is reported as if the callback had done its work.  Both tables are
// used with the interpreter lock held.
std::unordered_set<XRVmodel *> &deferred_frees() {
  static auto *s = new std::unordered_set<XRVmodel *>();
  return *s;
}
std::unordered_map<PyObject *, nb::object> &pending_exits() {
  static auto *m = new std::unordered_map<PyObject *, nb::object>();
  return *m;
}

void defer_model_free(XRVmodel *mp) { deferred_frees().insert(mp); }

bool end_claimed_call(XRVmodel *mp, int rc, nb::handle owner) {
  if (rc == XRV_ERROR_OPTIMIZATION_IN_PROGRESS || !deferred_frees().erase(mp)) {
    if (rc) raise_tavrix(rc, owner);
    return false;
  }
  // Disposed of during the call: freed now that the library is done with it.
  nb::object text;
  if (rc) text = PyObject_HasAttrString(owner.ptr(), "_cmodel") ? nb::object(model_errormsg(mp)) : nb::borrow(owner);
  XRVfreemodel(mp);
  if (rc) raise_tavrix(rc, text);
  return true;
}

namespace {

// The Model objects whose optimize or computeIIS runs (used with the
// interpreter lock held).  The callback of a solve lives on its Model
// (`_callback`, read at every callback point), so a second call on the
// same model, from another thread or from inside the callback, must not
// start: it would set `_callback` to its own under the running solve, and
// the first call, finding it changed, would leave its trampoline on the
// library's model, which then called every later solve's missing
// dispatcher.  It is refused as the library refuses it.
std::unordered_set<PyObject *> &running_drivers() {
  static auto *s = new std::unordered_set<PyObject *>();
  return *s;
}

struct DriverClaim {
  PyObject *model;
  explicit DriverClaim(PyObject *m) : model(m) {
    if (!running_drivers().insert(m).second)
      raise_tavrix(XRV_ERROR_OPTIMIZATION_IN_PROGRESS, "The model is already being solved");
  }
  ~DriverClaim() {
    // A thread ended by an interpreter at exit unwinds through here
    // without the interpreter's lock: nothing is touched then.
    if (!must_not_enter_interpreter()) running_drivers().erase(model);
  }
};

}  // namespace

namespace {

// Keeps the pending Python exception for the model's optimize and clears it.
void keep_exception(PyObject *model) {
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  if (tb && value) PyException_SetTraceback(value, tb);
  Py_XDECREF(type);
  Py_XDECREF(tb);
  if (value) pending_exits()[model] = nb::steal(value);
}

}  // namespace

extern "C" int callbackstub(XRVmodel *model, void *cbdata, int where, void *usrdata) {
  (void)model;
  // An interpreter that is ending is not entered: the solve stops.
  if (must_not_enter_interpreter()) return 1;
  int stop = 0;
  const PyGILState_STATE g = take_gil();
  if (usrdata && pending_exits().count(static_cast<PyObject *>(usrdata))) {
    stop = 1;  // stopping: the user's callback is not called again
  } else if (usrdata) {
    nb::object m = nb::borrow(static_cast<PyObject *>(usrdata));
    nb::object data, dispatcher;
    try {
      data = wrap_ptr(cbdata);
      dispatcher = m.attr("_callback");
      dispatch_callback(dispatcher, m, data, nb::int_(where));
    } catch (nb::python_error &e) {
      e.restore();
      keep_exception(m.ptr());
      stop = 1;
    } catch (std::exception &e) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
      keep_exception(m.ptr());
      stop = 1;
    } catch (...) {
      // The interpreter ended this thread inside the callback (a forced
      // unwind): it has no lock to release the objects with.
      if (forced_unwind()) {
        m.release();
        data.release();
        dispatcher.release();
      }
      throw;
    }
  }
  PyGILState_Release(g);
  return stop;
}

// Ctrl-C stops a solve (its status INTERRUPTED, what it found kept) while
// SIGINT has Python's own default handler, which would raise
// KeyboardInterrupt.  Any other choice of the program stands: SIG_IGN (a
// shell's background job) leaves the solve running; SIG_DFL ends the
// process; a handler of its own is called by Python once the interpreter
// runs again (inside the solve's callback when there is one, where it may
// call terminate() or raise, else after the solve), and the solve goes on
// unless that handler stops it: what SIGINT means is the handler's to say,
// as for every other call Python makes.  A handler set outside Python
// (getsignal gives None) is the library's to judge.
//
// The handler is read through the C module (_signal): its Python wrapper
// runs Python code, where an interpreter at exit ends the daemon threads
// that come here, and a thread ended in this module's frames cannot unwind.
void md::arm_interrupt(XRVmodel *mp) {
  nb::object sig = nb::module_::import_("_signal");
  nb::object h = sig.attr("getsignal")(sig.attr("SIGINT"));
  if (h.is_none() || h.is(sig.attr("default_int_handler"))) XRVsetsignal(mp);
}

void md::run_solve(nb::handle self, nb::object callback, SolveFn fn) {
  DriverClaim claim(self.ptr());
  self.attr("update")();
  if (callback.is_none()) {
    inst_set(self, "_callback", nb::none());
  } else {
    if (!PyCallable_Check(callback.ptr())) raise_tavrix(-1, "Callback argument must be a callable");
    inst_set(self, "_callback", global("CallbackClass")(self, callback));
  }
  bool with_cb = !inst_get(self, "_callback").is_none();
  if (with_cb) {
    int rc = XRVsetcallbackfunc(model_ptr(self), &callbackstub, self.ptr());
    if (rc) raise_tavrix(rc, self);
  }
  XRVmodel *mp = model_ptr(self);
  arm_interrupt(mp);
  pending_exits().erase(self.ptr());
  const int status = call_without_gil(mp, [&] { return fn(mp); });
  nb::object exit_exc;
  {
    auto it = pending_exits().find(self.ptr());
    if (it != pending_exits().end()) {
      exit_exc = it->second;
      pending_exits().erase(it);
    }
  }
  auto raise_exit = [&] {
    if (!exit_exc.is_valid()) return;
    PyObject *value = exit_exc.release().ptr();
    PyObject *type = (PyObject *)Py_TYPE(value);
    Py_INCREF(type);
    PyErr_Restore(type, value, PyException_GetTraceback(value));
    raise_pending();
  };
  if (status != XRV_ERROR_OPTIMIZATION_IN_PROGRESS && deferred_frees().erase(mp)) {
    // Disposed of during its solve: freed now that the engine is done.
    XRVfreemodel(mp);
    raise_exit();
    return;
  }
  if (model_ptr_or_null(self) == nullptr) {
    // Disposed of (and freed) between the end of the solve and here.
    raise_exit();
    return;
  }
  if (with_cb) {
    XRVmodel *p = model_ptr_or_null(self);
    nb::object text = nb::str("");
    if (status) text = model_errormsg(p);
    int rc = XRVsetcallbackfunc(p, nullptr, nullptr);
    raise_exit();
    if (rc && !Py_OptimizeFlag) raise_py(PyExc_AssertionError, "");
    if (status) raise_tavrix(status, text);
    return;
  }
  raise_exit();
  if (status) raise_tavrix(status, self);
}

// Model.optimizeBatch: hands the model to the batch queue; the request's ID.
nb::object md::optimize_batch(nb::handle self) {
  self.attr("update")();
  XRVmodel *mp = model_ptr(self);
  arm_interrupt(mp);
  char id[XRV_MAX_STRLEN];
  const int status = call_without_gil(mp, [&] { return XRVoptimizebatch(mp, id); });
  end_claimed_call(mp, status, self);
  return from_bytes(nb::bytes(id));
}

}  // namespace tvx
