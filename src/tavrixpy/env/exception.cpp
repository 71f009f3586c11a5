// TavrixError: the exception class of the module.
#include "core.h"

namespace tvx {

namespace {

// Looks the class up by name at the moment of the call. A name that is not bound in the module yet
// gives false, not an error. The dictionary lends its reference, so nothing is released here.
bool is_instance_of_global(nb::handle obj, const char *cls) {
  PyObject *c = PyDict_GetItemString(state().globals.ptr(), cls);
  if (!c) return false;
  int r = PyObject_IsInstance(obj.ptr(), c);
  if (r < 0) raise_pending();
  return r == 1;
}

// The message is worked out once, at construction, so later calls on the same environment or model
// do not change the text of an error already raised. The checks run from plain text to Env, Batch
// and the model classes, and the first match returns.
void error_init(nb::object self, nb::object errnum, nb::object argument) {
  self.attr("errno") = errnum;
  if (PyUnicode_Check(argument.ptr())) {
    self.attr("_message") = argument;
    return;
  }
  if (is_instance_of_global(argument, "Env")) {
    nb::object cenv = argument.attr("_cenv");
    self.attr("_message") = cenv.is_none() ? nb::str("Failed to create environment")
                                           : env_errormsg(static_cast<XRVenv *>(ptr_of(cenv)));
    return;
  }
  if (is_instance_of_global(argument, "Batch")) {
    nb::object cenv = argument.attr("_cenv");
    self.attr("_message") = cenv.is_none() ? nb::str("Failed to create batch request")
                                           : env_errormsg(static_cast<XRVenv *>(ptr_of(cenv)));
    return;
  }
  static const char *model_owned[] = {"Model", "Var",     "Constr",    "SOS",    "QConstr",
                                      "MVar",  "MConstr", "MQConstr", "GenConstr", "MGenConstr"};
  // Every class in this list reaches its model through _cmodel, so one lookup serves a Var as well
  // as a Model.
  for (const char *cls : model_owned) {
    if (is_instance_of_global(argument, cls)) {
      nb::object cm = argument.attr("_cmodel");
      // A released model's capsule reads as a null model: the library
      // answers with its text for an invalid model.
      XRVmodel *mp = (cm.is_none() || is_released(cm)) ? nullptr : static_cast<XRVmodel *>(ptr_of(cm));
      self.attr("_message") = model_errormsg(mp);
      return;
    }
  }
  // Any other argument: its text form, so that str() of the error works.
  self.attr("_message") = nb::str(argument);
}

}  // namespace

void init_exception(nb::module_ &m) {
  nb::object base = nb::borrow(PyExc_Exception);
  nb::object cls = make_class("TavrixError", nb::make_tuple(base), "Tavrix exception class");
  nb::cpp_function_def([](nb::object self) -> nb::object { return self.attr("_message"); }, nb::scope(cls),
                       nb::name("_get_message"), nb::is_method());
  nb::cpp_function_def([](nb::object self, nb::object message) { self.attr("_message") = message; },
                       nb::scope(cls), nb::name("_set_message"), nb::is_method(), na("message"));
  nb::object property = nb::borrow(reinterpret_cast<PyObject *>(&PyProperty_Type));
  // The property is built from the two functions defined just above, so they must be on the class
  // before this line runs.
  cls.attr("message") = property(cls.attr("_get_message"), cls.attr("_set_message"));
  nb::cpp_function_def(&error_init, nb::scope(cls), nb::name("__init__"), nb::is_method(),
                       na("errno"), na("argument"));
  // Reads the message property, so text assigned to err.message after construction also shows in
  // str(err).
  nb::cpp_function_def([](nb::object self) -> nb::object { return self.attr("message"); }, nb::scope(cls),
                       nb::name("__str__"), nb::is_method());
  state().TavrixError = cls;
  bind("TavrixError", cls);
  (void)m;
}

}  // namespace tvx
