// Help texts of the general-constraint builders and readers: the sections of
// model/docs/genconstr_methods.txt (compiled in), one a method.
#include "module_texts.h"

namespace tvx {

// The help text of `method`, or nullptr.
const char *genconstr_doc(const char *method) {
  for (const TextSection &s : genconstr_method_docs())
    if (s.name == method) return s.text.data();  // NUL-terminated
  return nullptr;
}

}  // namespace tvx
