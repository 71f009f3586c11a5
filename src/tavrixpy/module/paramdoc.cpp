// The parameter overviews: the docstring of ParamConstClass (shown by
// paramHelp() and help(XRV.param)) and that of ParamClass, put together from
// the sections of module/docs/param_overview.txt (compiled in).  Both list
// the same groups; they differ in their opening paragraph, in the place of
// the group line of IntegralityFocus, and in the paragraph on naming.
#include <string>
#include <string_view>

#include "module_texts.h"

namespace tvx {

namespace {

std::string_view section(std::string_view name) {
  for (const TextSection &s : param_overview_sections())
    if (s.name == name) return s.text;
  return {};
}

// Docstrings open with a newline and end with the indent of their closing
// line.
std::string docstring(std::initializer_list<std::string_view> sections) {
  std::string doc = "\n";
  for (std::string_view name : sections) doc += section(name);
  return doc + "  ";
}

}  // namespace

const char *param_overview_doc() {
  static const std::string doc =
      docstring({"IntroConst", "GroupsToIntegrality", "IntegralityFocus", "GroupsToOther",
                 "GroupsEnd", "NamingParagraph", "Closing"});
  return doc.c_str();
}

const char *param_class_doc() {
  static const std::string doc =
      docstring({"IntroClass", "GroupsToIntegrality", "GroupsToOther", "IntegralityFocus",
                 "GroupsEnd", "Closing"});
  return doc.c_str();
}

}  // namespace tvx
