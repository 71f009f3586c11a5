// Temporary: Model class placeholder until the model core is built.
#include "core.h"
namespace tvx {
void init_model(nb::module_ &m) {
  nb::object cls = make_class("Model", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))), nullptr);
  state().Model = cls;
  bind("Model", cls);
  (void)m;
}
}  // namespace tvx
