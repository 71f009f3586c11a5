// The three matrix constraint classes share their construction and shape
// members; each file defines its class through this helper.
#pragma once
#include "core.h"

namespace tvx {
struct MConstrSpec {
  const char *cls;        // class name
  const char *doc;        // docstring, or nullptr
  const char *field;      // the object array: _constrarr / _qconstrarr
  const char *ctorarg;    // constructor argument name
  const char *listarg;    // argument name of fromlist
  const char *countname;  // _numrows / _numqconstrs, or nullptr
  int typeenum;           // ElementType of the elements
  bool prefetch;          // has prefetchAttr
};
nb::object define_mconstr_class(const MConstrSpec &spec);
}  // namespace tvx
