// AttrConstClass: the read-only namespace of attribute names.  The names are
// the library's (its model attribute table, then its batch attributes, in
// their order), the docstring is module/docs/attr_overview.txt (compiled in).
#include <string>

#include "core.h"
#include "module/holders.h"
#include "module_texts.h"

namespace tvx {

void init_attrconst(nb::module_ &m) {
  // Docstrings open with a newline and end with the indent of their closing
  // line.
  static const std::string doc = "\n" + std::string(attr_overview_text()) + "  ";
  nb::object cls = make_holder_class("AttrConstClass", doc.c_str(),
                                     "Modifying Tavrix attribute constant not allowed");
  auto add = [&](const char *name) {
    if (name) nb::setattr(cls, name, nb::str(name));
  };
  for (int i = 0, n = XRVgetnumattributes(nullptr); i < n; ++i) {
    char *name = nullptr;
    if (XRVgetattrname(nullptr, i, &name) == 0) add(name);
  }
  for (int i = 0, n = XRVgetnumbatchattributes(nullptr); i < n; ++i) {
    char *name = nullptr;
    if (XRVgetbatchattrname(nullptr, i, &name) == 0) add(name);
  }
  bind("AttrConstClass", cls);
  (void)m;
}

}  // namespace tvx
