// The array routines over matrix objects.  They belong to the matrix
// variable operations, which are not built yet: each raises
// NotImplementedError until then.
#include "core.h"

namespace tvx {
void init_mfunctions(nb::module_ &) {
  define_stub_function("_copy_learr", "obj");
  define_stub_function("_copy_learr_qearr", "obj");
  define_stub_function("_apply_array_manipulation_routine", "numpyfunc, tup");
  define_stub_function("vstack", "tup");
  define_stub_function("hstack", "tup");
  define_stub_function("concatenate", "tup, axis=0");
}
}  // namespace tvx
