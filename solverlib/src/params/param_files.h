// The text of parameter files, shared by the parameter files themselves and
// the parameter section of the library's own model files (docs/files.md).
#pragma once
#include "core/internal.h"

#include <string>
#include <string_view>
#include <vector>

namespace xrv {

// One "Name value" line per parameter that differs from its default, in the
// library's parameter order; opaque parameters (secrets) are never listed.
std::string changed_params_text(const XRVenv *env);

// The settings of a parameter text, read one line at a time: every line is
// checked as it comes, and the settings are applied together at the end,
// all or none.  What is kept is one setting per parameter (a later line for
// the same parameter wins), however long the text.
class ParamText {
 public:
  // `source` names the text in errors (e.g. "parameter file 'x.prm'").
  ParamText(XRVenv *env, std::string source);
  ~ParamText();
  // Checks the line numbered `lineno`.  On a bad line it records an error
  // on the environment naming the line and the source, and returns its
  // status.
  int line(std::string_view text, int lineno);
  // Applies the settings read, in the order of their lines.
  int apply();

 private:
  struct Setting;
  XRVenv *env_;
  std::string source_;
  std::vector<Setting> settings_;  // one per parameter
  long long lines_ = 0;            // setting lines read
};

}  // namespace xrv
